// What the POSIX-only end-to-end tests share besides end_to_end.h: unbrace
// started and left running (to signal it, or to feed a FIFO it reads), run
// as another user, and the names it may leave.
#pragma once

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "end_to_end.h"

// Root may write anywhere, so as root a test runs unbrace as nobody: a copy
// of it in the test's own folder, as the build tree may lie where nobody
// cannot reach (a clone in /root, say), and a wrapper such as valgrind
// would then fail to start it. Gives the words of the program that drops
// to nobody, none when not root; false when that cannot be done here.
inline bool as_nobody_where_root(const fs::path& root, std::vector<std::string>& as_user,
                                 std::string& binary) {
    as_user.clear();
    if (::geteuid() != 0) {
        return true;
    }
    as_user = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    const fs::perms reachable = fs::perms::owner_all | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec;
    const fs::path bin = root / "bin";
    fs::create_directories(bin);
    fs::copy_file(unbrace_binary(), bin / "unbrace", fs::copy_options::overwrite_existing);
    for (const fs::path& p : {root, root / "work", bin, bin / "unbrace"}) {
        fs::permissions(p, reachable);
    }
    binary = (bin / "unbrace").string();
    // Not started, or not reaching the copy: setpriv is missing, or nobody
    // cannot get there.
    const start_options as_nobody{.before = as_user};
    return run_program({"test", "-x", binary}, "/dev/null", "/dev/null", as_nobody) == 0;
}

// Starts unbrace on args with every signal a test sends at its default
// action, as from a terminal, its standard input empty and its console
// output going to console_file, or with console_fd set, there instead.
// Returns its pid, or -1.
inline pid_t start_unbrace(const std::string& binary, const std::vector<std::string>& args,
                           const fs::path& console_file, const start_options& how = {},
                           int console_fd = -1) {
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int out = console_fd != -1 ? console_fd
                                     : ::open(console_file.c_str(),
                                              O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    const pid_t pid =
        in != -1 && out != -1 ? start_program(unbrace_argv(binary, args), in, out, how) : -1;
    for (const int fd : {in, console_fd != -1 ? -1 : out}) {
        if (fd != -1) {
            ::close(fd);
        }
    }
    return pid;
}

// The FIFO at fifo opened to write, blocking, once the running pid opens it
// to read; -1 when pid ends first, or after 20 seconds, so that a reader
// that never comes fails the test rather than hang it.
inline int open_fifo_to_write(const fs::path& fifo, pid_t pid) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < give_up) {
        // Without a reader, a FIFO opened so fails at once.
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd != -1) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            return fd;
        }
        siginfo_t ended{};
        if (::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 ||
            ended.si_pid != 0) {
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return -1;
}

// Writes text into the FIFO at fifo once the running pid opens it to read,
// and closes it: the end of its input. True when written.
inline bool feed_fifo(const fs::path& fifo, const std::string& text, pid_t pid) {
    const int fd = open_fifo_to_write(fifo, pid);
    if (fd == -1) {
        return false;
    }
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return written;
}

// The names in folder that start with prefix and are not exactly it.
inline std::vector<std::string> names_after(const fs::path& folder, const std::string& prefix) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0) {
            names.push_back(name);
        }
    }
    return names;
}
