#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <string_view>

#include "output_file_system.h"
#include "output_name.h"
#include "wide_name.h"

namespace {

HANDLE open_existing(const char* name) {
    // Backup semantics let a folder be opened too; links are followed.
    return CreateFileW(wide_name(name).c_str(), 0,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool identity_of(HANDLE h, BY_HANDLE_FILE_INFORMATION& info) {
    return h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h, &info) != 0;
}

} // namespace

std::size_t folder_part_length(const char* name) {
    const std::string_view path(name);
    const std::size_t separator = path.find_last_of("/\\");
    if (separator != std::string_view::npos) {
        return separator + 1;
    }
    return path.size() >= 2 && path[1] == ':' ? 2 : 0; // a drive's current folder: C:notes.strip
}

const char* folder_prefix(const output_file& out) {
    return out.folder;
}

bool is_input_file(std::FILE* input, const char* name) {
    BY_HANDLE_FILE_INFORMATION a{};
    BY_HANDLE_FILE_INFORMATION b{};
    const HANDLE in = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(input)));
    const HANDLE other = open_existing(name);
    const bool same = identity_of(in, a) && identity_of(other, b) &&
                      a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
                      a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
    if (other != INVALID_HANDLE_VALUE) {
        CloseHandle(other);
    }
    return same;
}

// Windows has no FIFOs to write in place, and a device's name would
// swallow the text. A folder is refused, and so is a link or junction to
// one: MoveFileExW cannot replace it, and removing it first is not safe
// where the removal may reach the folder it leads to (Wine's
// RemoveDirectoryW removes the target).
existing look_at_output(output_file& out) {
    const DWORD attributes = GetFileAttributesW(wide_name(out.name).c_str());
    const bool folder =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return is_windows_device_name(out.name) || folder ? existing::refused : existing::replace;
}

bool create_unnamed(output_file&, std::FILE*) {
    return false;
}

// Windows has no permission bits to copy.
creation create_named(output_file& out, const char* temporary, std::FILE*) {
    // CREATE_NEW never opens what exists, a link included. Sharing deletion
    // lets the console handler remove it while it is open.
    const HANDLE h = CreateFileW(wide_name(temporary).c_str(), GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return GetLastError() == ERROR_FILE_EXISTS ? creation::exists : creation::failed;
    }
    // Binary: text_files.cpp writes each line feed as CR LF itself.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
    if (fd == -1) {
        CloseHandle(h);
    } else if ((out.stream = _fdopen(fd, "wb")) == nullptr) {
        _close(fd);
    }
    if (out.stream == nullptr) {
        DeleteFileW(wide_name(temporary).c_str());
        return creation::failed;
    }
    return creation::made;
}

bool sync_to_disk(std::FILE* stream) {
    return _commit(_fileno(stream)) == 0;
}

bool place_output(output_file& out) {
    const bool closed = std::fclose(out.stream) == 0;
    out.stream = nullptr;
    return closed && MoveFileExW(wide_name(out.temporary_name).c_str(), wide_name(out.name).c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

void remove_temporary(const output_file& out) {
    DeleteFileW(wide_name(out.temporary_name).c_str()); // the run has failed already
}

void close_folder(output_file&) {}
