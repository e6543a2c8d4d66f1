#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h> // getentropy, getpid

#include "interrupt_cleanup.h"
#include "output_file_system.h"

namespace {

bool is_fifo_or_device(mode_t mode) {
    return S_ISFIFO(mode) || S_ISCHR(mode) || S_ISBLK(mode);
}

// The input's permission bits; open takes the umask off. Set-id and sticky
// bits are not copied, as cp does not.
mode_t mode_for(std::FILE* input) {
    struct stat source {};
    return fstat(fileno(input), &source) == 0 ? source.st_mode & 0777 : 0600;
}

// In a sticky folder (/tmp, say) only the owner of a file, or of the
// folder, may replace it.
bool may_replace(int folder, const struct stat& file) {
    struct stat st {};
    const uid_t user = geteuid();
    return file.st_uid == user || user == 0 ||
           (fstat(folder, &st) == 0 && ((st.st_mode & S_ISVTX) == 0 || st.st_uid == user));
}

// A FIFO or device the user made and named as the output is written in
// place; found is what was looked at, which it must still be once open.
bool open_in_place(output_file& out, const struct stat& found) {
    const int fd = openat(out.system.folder_fd, out.last_part, O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (fd == -1) {
        out.error = errno;
        return false;
    }
    if (fstat(fd, &st) != 0 || st.st_dev != found.st_dev || st.st_ino != found.st_ino ||
        st.st_uid != geteuid()) {
        close(fd);
        return false;
    }
    if ((out.stream = fdopen(fd, "w")) == nullptr) {
        out.error = errno;
        close(fd);
        return false;
    }
    return true;
}

// The name through which an open, unnamed file can be linked, in a buffer
// of its own. Written by hand: snprintf's formatting took more stack than
// any other call of a run, the loader's included, and a run must fit in
// any stack a plain C program starts in.
struct link_name {
    char text[sizeof "/proc/self/fd/" + 3 * sizeof(int)];
};
link_name link_of(int fd) {
    static constexpr char prefix[] = "/proc/self/fd/";
    link_name link;
    char digits[3 * sizeof(int)];
    int count = 0;
    auto value = static_cast<unsigned>(fd); // a descriptor open: not negative
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    std::memcpy(link.text, prefix, sizeof prefix - 1);
    char* at = link.text + sizeof prefix - 1;
    while (count > 0) {
        *at++ = digits[--count];
    }
    *at = '\0';
    return link;
}

creation link_as(int fd, int folder, const char* name) {
    if (linkat(AT_FDCWD, link_of(fd).text, folder, name, AT_SYMLINK_FOLLOW) == 0) {
        return creation::made;
    }
    return errno == EEXIST ? creation::exists : creation::failed;
}

creation link_kept_as(output_file& out, const char* temporary, void* kept) {
    return link_as(*static_cast<int*>(kept), out.system.folder_fd, temporary);
}

// The unnamed file, open as kept, takes the output's name: at once where
// that is free, else by a temporary name renamed over it.
bool name_unnamed(output_file& out, int kept) {
    switch (link_as(kept, out.system.folder_fd, out.last_part)) {
    case creation::made:
        if (close(kept) == 0) {
            return true;
        }
        unlinkat(out.system.folder_fd, out.last_part, 0); // it was free before
        return false;
    case creation::exists:
        if (name_new_file(out, link_kept_as, &kept)) {
            return close(kept) == 0 && renameat(out.system.folder_fd, out.temporary_name,
                                                out.system.folder_fd, out.last_part) == 0;
        }
        break;
    case creation::failed:
        break;
    }
    close(kept);
    return false;
}

// A reading of a clock that only moves forward, in nanoseconds.
std::uint64_t clock_ticks() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u +
           static_cast<std::uint64_t>(now.tv_nsec);
}

} // namespace

std::size_t folder_part_length(const char* name) {
    const char* const slash = std::strrchr(name, '/');
    return slash == nullptr ? 0 : static_cast<std::size_t>(slash - name) + 1;
}

const char* folder_prefix(const output_file&) {
    return ""; // relative to the open folder: no path grows too long
}

bool is_input_file(std::FILE* input, const char* name) {
    struct stat a {};
    struct stat b {};
    return fstat(fileno(input), &a) == 0 && stat(name, &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

existing look_at_output(output_file& out) {
#ifdef O_PATH
    const int flags = O_PATH | O_DIRECTORY | O_CLOEXEC; // a folder it may not list will do
#else
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif
    out.system.folder_fd = open(out.folder[0] == '\0' ? "." : out.folder, flags);
    struct stat st {};
    if (out.system.folder_fd == -1) {
        out.error = errno;
        return existing::refused;
    }
    // The name the output takes at the end must be one this folder holds:
    // known now, before the work, not from the final link or rename. Its
    // length is the folder's own limit; anything else the system refuses
    // in a name, looking it up says.
    const long longest = fpathconf(out.system.folder_fd, _PC_NAME_MAX);
    if (longest > 0 && std::strlen(out.last_part) > static_cast<std::size_t>(longest)) {
        out.error = ENAMETOOLONG;
        return existing::refused;
    }
    if (fstatat(out.system.folder_fd, out.last_part, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) {
            return existing::replace; // nothing there
        }
        out.error = errno;
        return existing::refused;
    }
    if (S_ISDIR(st.st_mode)) {
        return existing::refused;
    }
    // Another user's FIFO is theirs to read: never written, only replaced.
    if (is_fifo_or_device(st.st_mode) && st.st_uid == geteuid()) {
        return open_in_place(out, st) ? existing::written_in_place : existing::refused;
    }
    return may_replace(out.system.folder_fd, st) ? existing::replace : existing::refused;
}

bool create_unnamed(output_file& out, std::FILE* input) {
#ifdef O_TMPFILE
    const int fd =
        openat(out.system.folder_fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode_for(input));
    if (fd == -1) {
        return false; // a file system without it: a named file then
    }
    // Named, once finished, through a descriptor of its own, kept past the
    // stream's close, which must succeed first: had now, so that a run
    // short of descriptors fails before the work. Without /proc it could
    // never be named. A named file then, in each case.
    const int kept = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    struct stat st {};
    if (kept == -1 || stat(link_of(fd).text, &st) != 0 ||
        (out.stream = fdopen(fd, "w")) == nullptr) {
        out.error = errno;
        if (kept != -1) {
            close(kept);
        }
        close(fd);
        return false;
    }
    out.system.kept_fd = kept;
    return true;
#else
    (void)out;
    (void)input;
    return false;
#endif
}

creation create_named(output_file& out, const char* temporary, std::FILE* input) {
    const int fd = openat(out.system.folder_fd, temporary,
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode_for(input));
    if (fd == -1) {
        out.error = errno;
        return errno == EEXIST ? creation::exists : creation::failed;
    }
    if ((out.stream = fdopen(fd, "w")) == nullptr) {
        out.error = errno;
        close(fd);
        unlinkat(out.system.folder_fd, temporary, 0);
        return creation::failed;
    }
    return creation::made;
}

// A file system that cannot sync says EINVAL or ENOTSUP: there is nothing
// to wait for then.
bool sync_to_disk(std::FILE* stream) {
    return fsync(fileno(stream)) == 0 || errno == EINVAL || errno == ENOTSUP;
}

bool place_output(output_file& out) {
    if (!out.unnamed) {
        const bool closed = std::fclose(out.stream) == 0;
        out.stream = nullptr;
        return closed && renameat(out.system.folder_fd, out.temporary_name, out.system.folder_fd,
                                  out.last_part) == 0;
    }
    // An unnamed file is named through the descriptor kept for it, past
    // the stream's close, which must succeed first.
    const int kept = out.system.kept_fd;
    out.system.kept_fd = -1;
    const bool closed = std::fclose(out.stream) == 0;
    out.stream = nullptr;
    if (!closed) {
        close(kept);
        return false;
    }
    return name_unnamed(out, kept);
}

void remove_temporary(const output_file& out) {
    unlinkat(out.system.folder_fd, out.temporary_name, 0); // the run has failed already
}

void close_folder(output_file& out) {
    if (out.system.kept_fd != -1) {
        close(out.system.kept_fd); // an unnamed file abandoned: gone with it
        out.system.kept_fd = -1;
    }
    if (out.system.folder_fd != -1) {
        close(out.system.folder_fd);
        out.system.folder_fd = -1;
    }
}

std::uint64_t random_bits() {
    std::uint64_t bits = 0;
    if (getentropy(&bits, sizeof bits) == 0) {
        return bits;
    }
    return mixed_bits(clock_ticks(), static_cast<std::uint64_t>(getpid()));
}

void remove_new_file_on_interrupt(const output_file& out) {
    remove_on_interrupt(out.system.folder_fd, out.temporary_name);
}
