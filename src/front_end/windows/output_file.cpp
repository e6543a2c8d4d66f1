#include <fcntl.h>
#include <io.h>
#include <process.h> // _getpid
#include <windows.h>

#include <cstdlib>
#include <cstring>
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

// The mark that has the system remove the file when its last handle
// closes, however the process ends. Unlike FILE_FLAG_DELETE_ON_CLOSE it can
// be lifted.
bool mark_for_deletion(HANDLE h, bool marked) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = marked;
    return SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition) !=
           0;
}

// Gives the open file h the name name, replacing what is there. The name
// is taken as the file calls take one, from the current folder; the
// string ends with a NUL, past FileNameLength, as the call reads it so.
bool rename_open_file(HANDLE h, const char* name) {
    const wide_name wide(name);
    if (!wide.whole()) {
        return false;
    }
    const std::size_t bytes = std::wcslen(wide.c_str()) * sizeof(wchar_t);
    const std::size_t size = sizeof(FILE_RENAME_INFO) + bytes + sizeof(wchar_t);
    FILE_RENAME_INFO* const rename = static_cast<FILE_RENAME_INFO*>(std::calloc(1, size));
    if (rename == nullptr) {
        return false;
    }
    rename->ReplaceIfExists = TRUE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(bytes);
    std::memcpy(rename->FileName, wide.c_str(), bytes);
    const bool renamed =
        SetFileInformationByHandle(h, FileRenameInfo, rename, static_cast<DWORD>(size)) != 0;
    std::free(rename);
    return renamed;
}

// The longest last part, in UTF-16 units, that the volume of the output's
// folder holds; 0 where the system does not say. The folder is opened by
// its part of the name and ".", as an empty part names no file; the name
// is made in out.temporary_name, which has room and is not yet in use.
DWORD longest_last_part(output_file& out) {
    char* const folder = out.temporary_name;
    const std::size_t size = std::strlen(out.folder);
    std::memcpy(folder, out.folder, size);
    std::memcpy(folder + size, ".", 2);
    const HANDLE h = open_existing(folder);
    out.temporary_name[0] = '\0';
    DWORD longest = 0;
    if (h != INVALID_HANDLE_VALUE) {
        if (GetVolumeInformationByHandleW(h, nullptr, 0, nullptr, &longest, nullptr, nullptr, 0) ==
            0) {
            longest = 0;
        }
        CloseHandle(h);
    }
    return longest;
}

DWORD utf16_length(const char* utf8) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    return n > 0 ? static_cast<DWORD>(n - 1) : 0;
}

// Whether another program has the file at name open, so that the rename
// over it would fail: an open that shares nothing meets a sharing
// violation then, whatever that program shares. DELETE access, as the
// rename's own; a link is looked at itself, as the rename replaces it.
bool held_by_another(const char* name) {
    const HANDLE h = CreateFileW(wide_name(name).c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return GetLastError() == ERROR_SHARING_VIOLATION;
    }
    CloseHandle(h);
    return false;
}

HANDLE handle_of(std::FILE* stream) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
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
    const HANDLE in = handle_of(input);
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
// one: the rename cannot replace it, and removing it first is not safe
// where the removal may reach the folder it leads to (Wine's
// RemoveDirectoryW removes the target). So is a name the final rename
// would meet refused: longer than the volume holds, one the system will
// not look up, or a file another program has open.
existing look_at_output(output_file& out) {
    if (is_windows_device_name(out.name)) {
        return existing::refused;
    }
    const wide_name name(out.name);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    const DWORD why = GetLastError();
    const DWORD longest = longest_last_part(out);
    if (longest != 0 && utf16_length(out.last_part) > longest) {
        return existing::refused;
    }
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        // Nothing there; or a folder that may not be listed, where making
        // the file will tell.
        if (why == ERROR_FILE_NOT_FOUND || why == ERROR_ACCESS_DENIED) {
            return existing::replace;
        }
        out.held_by_another = why == ERROR_SHARING_VIOLATION;
        return existing::refused;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return existing::refused;
    }
    out.held_by_another = held_by_another(out.name);
    return out.held_by_another ? existing::refused : existing::replace;
}

bool create_unnamed(output_file&, std::FILE*) {
    return false;
}

// Windows has no permission bits to copy. The new file is marked for
// deletion at once, so that it goes whenever the process ends before
// place_output, by a console event or from outside (TerminateProcess, Task
// Manager's End task, taskkill /F), which runs no handler.
creation create_named(output_file& out, const char* temporary, std::FILE*) {
    // CREATE_NEW never opens what exists, a link included. DELETE access for
    // the mark and the rename; no sharing of it, so no one else renames or
    // removes the file while it is written.
    const HANDLE h =
        CreateFileW(wide_name(temporary).c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return GetLastError() == ERROR_FILE_EXISTS ? creation::exists : creation::failed;
    }
    if (!mark_for_deletion(h, true)) {
        CloseHandle(h);
        DeleteFileW(wide_name(temporary).c_str());
        return creation::failed;
    }
    // Binary: text_files.cpp writes each line feed as CR LF itself. From
    // here on, closing the handle removes the file.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
    if (fd == -1) {
        CloseHandle(h);
    } else if ((out.stream = _fdopen(fd, "wb")) == nullptr) {
        _close(fd);
    }
    return out.stream != nullptr ? creation::made : creation::failed;
}

bool sync_to_disk(std::FILE* stream) {
    return _commit(_fileno(stream)) == 0;
}

// The mark is lifted and the file renamed by the same handle, the run
// holding console events across the two steps; should the rename fail, the
// mark goes back on. Once renamed the output is replaced, whatever comes
// after: the flush only asks that the new name reach the disk, as
// MOVEFILE_WRITE_THROUGH does.
bool place_output(output_file& out) {
    const HANDLE h = handle_of(out.stream);
    if (!mark_for_deletion(h, false)) {
        return false; // still marked
    }
    if (!rename_open_file(h, out.name)) {
        out.held_by_another = held_by_another(out.name); // opened since the run began
        if (!mark_for_deletion(h, true)) {
            std::fclose(out.stream); // the run has failed already
            out.stream = nullptr;
            DeleteFileW(wide_name(out.temporary_name).c_str());
        }
        return false;
    }
    FlushFileBuffers(h);
    std::fclose(out.stream);
    out.stream = nullptr;
    return true;
}

// Closing the stream removed the file: it is marked for deletion but in
// place_output, which puts the mark back or removes the file itself.
void remove_temporary(const output_file&) {}

void close_folder(output_file&) {}

// The C runtime's rand_s loads advapi32 at its first call, which slows
// every small run (bench/README.md, "Measured choices"): the mixed bits
// serve.
std::uint64_t random_bits() {
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return mixed_bits(static_cast<std::uint64_t>(now.QuadPart),
                      static_cast<std::uint64_t>(_getpid()));
}

// The file's mark for deletion removes it however the process ends.
void remove_new_file_on_interrupt(const output_file&) {}
