#include "output_file.h"

#include <array>
#include <cctype>
#include <random>

#include "interrupt_cleanup.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "wide_name.h"
#else
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// NAME.unfinished-XXXXXX: plainly this output's, and plainly not it.
std::string temporary_name_for(const std::string& name, std::mt19937& random) {
    static constexpr char letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string temporary = name + ".unfinished-";
    for (int i = 0; i < 6; ++i) {
        temporary += letters[random() % (sizeof letters - 1)];
    }
    return temporary;
}

constexpr int creation_tries = 100; // each name a new random one

// What each system does its own way.
enum class creation { made, exists, failed };

// Creates the file called temporary, never opening what exists nor
// following a link, with input's permission bits less the umask, and opens a
// text stream on it. Nothing is left behind unless it is made.
creation create_new(const std::string& temporary, std::FILE* input, std::FILE*& stream);

// Waits until what the stream wrote is on the disk.
bool sync_to_disk(std::FILE* stream);

// Renames temporary over name, in one step.
bool put_in_place(const std::string& temporary, const std::string& name);

void remove_temporary(const std::string& name);

// open_output's common path: a new temporary file beside out.name.
bool open_temporary(output_file& out, std::FILE* input);

} // namespace

#ifdef _WIN32

namespace {

HANDLE open_existing(const std::string& name) {
    // Backup semantics let a folder be opened too; links are followed.
    return CreateFileW(wide_name(name).c_str(), 0,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool identity_of(HANDLE h, BY_HANDLE_FILE_INFORMATION& info) {
    return h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h, &info) != 0;
}

// Windows has no permission bits to copy.
creation create_new(const std::string& temporary, std::FILE*, std::FILE*& stream) {
    // CREATE_NEW never opens what exists, a link included. Sharing deletion
    // lets the console handler remove it while it is open.
    const HANDLE h = CreateFileW(wide_name(temporary).c_str(), GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return GetLastError() == ERROR_FILE_EXISTS ? creation::exists : creation::failed;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_TEXT);
    if (fd == -1) {
        CloseHandle(h);
    } else if ((stream = _fdopen(fd, "w")) == nullptr) {
        _close(fd);
    }
    if (stream == nullptr) {
        remove_temporary(temporary);
        return creation::failed;
    }
    return creation::made;
}

bool sync_to_disk(std::FILE* stream) {
    return _commit(_fileno(stream)) == 0;
}

bool put_in_place(const std::string& temporary, const std::string& name) {
    return MoveFileExW(wide_name(temporary).c_str(), wide_name(name).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

void remove_temporary(const std::string& name) {
    DeleteFileW(wide_name(name).c_str()); // the run has failed already
}

} // namespace

bool is_input_file(std::FILE* input, const std::string& name) {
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

bool open_output(output_file& out, const std::string& name, std::FILE* input) {
    out = output_file{name, std::string(), nullptr};
    const DWORD attributes = GetFileAttributesW(wide_name(name).c_str());
    if (is_windows_device_name(name) ||
        (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)) {
        return false;
    }
    return open_temporary(out, input);
}

#else

namespace {

bool is_fifo_or_device(mode_t mode) {
    return S_ISFIFO(mode) || S_ISCHR(mode) || S_ISBLK(mode);
}

// A FIFO or device the user named as the output is written in place.
bool open_in_place(output_file& out) {
    const int fd = open(out.name.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (fd == -1) {
        return false;
    }
    if (fstat(fd, &st) != 0 || !is_fifo_or_device(st.st_mode) ||
        (out.stream = fdopen(fd, "w")) == nullptr) {
        close(fd);
        return false;
    }
    return true;
}

creation create_new(const std::string& temporary, std::FILE* input, std::FILE*& stream) {
    // The input's permission bits; open takes the umask off. Set-id and
    // sticky bits are not copied, as cp does not.
    struct stat source {};
    const mode_t mode = fstat(fileno(input), &source) == 0 ? source.st_mode & 0777 : 0600;
    const int fd =
        open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd == -1) {
        return errno == EEXIST ? creation::exists : creation::failed;
    }
    if ((stream = fdopen(fd, "w")) == nullptr) {
        close(fd);
        remove_temporary(temporary);
        return creation::failed;
    }
    return creation::made;
}

// A file system that cannot sync says EINVAL or ENOTSUP: there is nothing
// to wait for then.
bool sync_to_disk(std::FILE* stream) {
    return fsync(fileno(stream)) == 0 || errno == EINVAL || errno == ENOTSUP;
}

bool put_in_place(const std::string& temporary, const std::string& name) {
    return std::rename(temporary.c_str(), name.c_str()) == 0;
}

void remove_temporary(const std::string& name) {
    unlink(name.c_str()); // the run has failed already
}

} // namespace

bool is_input_file(std::FILE* input, const std::string& name) {
    struct stat a {};
    struct stat b {};
    return fstat(fileno(input), &a) == 0 && stat(name.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

bool open_output(output_file& out, const std::string& name, std::FILE* input) {
    out = output_file{name, std::string(), nullptr};
    struct stat existing {};
    if (lstat(name.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode)) {
            return false;
        }
        if (is_fifo_or_device(existing.st_mode)) {
            return open_in_place(out);
        }
    }
    return open_temporary(out, input);
}

#endif

namespace {

bool open_temporary(output_file& out, std::FILE* input) {
    std::random_device device;
    std::mt19937 random(device());
    for (int i = 0; i < creation_tries; ++i) {
        std::string temporary = temporary_name_for(out.name, random);
        switch (create_new(temporary, input, out.stream)) {
        case creation::exists:
            continue;
        case creation::failed:
            return false;
        case creation::made:
            out.temporary_name = std::move(temporary);
            remove_on_interrupt(out.temporary_name.c_str());
            return true;
        }
    }
    return false;
}

} // namespace

bool finish_output(output_file& out) {
    // Synced before the rename, so that after a power cut the name holds the
    // old output or the new one, not an empty file. A FIFO or device written
    // in place has nothing to sync.
    const bool written =
        std::fflush(out.stream) == 0 && (out.temporary_name.empty() || sync_to_disk(out.stream));
    const bool closed = std::fclose(out.stream) == 0;
    out.stream = nullptr;
    if (!written || !closed) {
        abandon_output(out);
        return false;
    }
    if (out.temporary_name.empty()) {
        return true; // written in place
    }
    if (!put_in_place(out.temporary_name, out.name)) {
        abandon_output(out);
        return false;
    }
    forget_on_interrupt();
    out.temporary_name.clear();
    return true;
}

void abandon_output(output_file& out) {
    if (out.stream != nullptr) {
        std::fclose(out.stream); // the run has failed already
        out.stream = nullptr;
    }
    if (!out.temporary_name.empty()) {
        remove_temporary(out.temporary_name);
        forget_on_interrupt();
        out.temporary_name.clear();
    }
}

bool is_windows_device_name(std::string_view path) {
    const std::size_t slash = path.find_last_of(":/\\");
    std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    last = last.substr(0, last.find('.'));
    while (!last.empty() && last.back() == ' ') {
        last.remove_suffix(1); // Windows drops trailing blanks: "NUL .strip" is NUL
    }
    std::string upper;
    for (const char c : last) {
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") {
        return true;
    }
    if (upper.size() < 4 || (upper.compare(0, 3, "COM") != 0 && upper.compare(0, 3, "LPT") != 0)) {
        return false;
    }
    // A digit 1 to 9, or the superscripts ¹ ² ³ in UTF-8.
    const std::string_view number = std::string_view(upper).substr(3);
    static constexpr std::array<std::string_view, 3> superscripts = {"\xc2\xb9", "\xc2\xb2",
                                                                     "\xc2\xb3"};
    if (number.size() == 1) {
        return number[0] >= '1' && number[0] <= '9';
    }
    for (const std::string_view s : superscripts) {
        if (number == s) {
            return true;
        }
    }
    return false;
}
