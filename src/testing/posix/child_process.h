// Starting a program on POSIX, no shell between: posix_spawn, its standard
// input and output set by file actions. posix_spawn rather than fork: a
// forked child of a test run under qemu-user may spin before it gets to exec.
// Only a stack, address-space or open-files limit, which would starve the
// spawn itself in the test's process, and a standard error of its own are
// set in a forked child.
#pragma once

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "start_options.h"

constexpr bool on_windows = false;

// What waitpid gives as the exit status; -1 when a signal ended it.
inline int exit_status(int raw) {
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// The signals a test sends to end unbrace: every kind whose default action
// ends a process, but the faults a program causes itself.
inline std::vector<int> ending_signals() {
    std::vector<int> signals = {SIGHUP,  SIGINT,  SIGQUIT, SIGPIPE,   SIGALRM, SIGTERM,
                                SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF, SIGABRT};
#ifdef SIGRTMIN
    signals.push_back(SIGRTMIN);
    if (std::getenv("UNBRACE_TEST_WRAPPER") == nullptr) {
        signals.push_back(SIGRTMAX); // valgrind keeps this one for itself
    }
#endif
    return signals;
}

// The signals a child starts with at their default action, as from a
// terminal: those the tests send, and SIGXFSZ.
inline sigset_t default_signals(const start_options& how) {
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int s : ending_signals()) {
        sigaddset(&defaults, s);
    }
    sigaddset(&defaults, SIGXFSZ);
    if (how.pipe_signal_ignored) {
        sigdelset(&defaults, SIGPIPE); // left ignored, as the test has it
    }
    return defaults;
}

inline void set_limit(int resource, rlim_t value) {
    const struct rlimit limit = {value, value};
    if (::setrlimit(resource, &limit) != 0) {
        ::_exit(126);
    }
}

// The forked child: the limits, the signals, standard input and output,
// then the program; only calls that are safe between fork and exec.
[[noreturn]] inline void exec_limited(char* const argv[], int in_fd, int out_fd,
                                      const start_options& how, const sigset_t& defaults) {
    if (how.stack_kib > 0) {
        set_limit(RLIMIT_STACK, static_cast<rlim_t>(how.stack_kib) * 1024);
    }
    if (how.address_space_kib > 0) {
        set_limit(RLIMIT_AS, static_cast<rlim_t>(how.address_space_kib) * 1024);
    }
    if (how.file_size_bytes > 0) {
        set_limit(RLIMIT_FSIZE, static_cast<rlim_t>(how.file_size_bytes));
    }
    if (how.umask_bits >= 0) {
        ::umask(static_cast<mode_t>(how.umask_bits));
    }
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    for (int s = 1; s < NSIG; ++s) {
        if (sigismember(&defaults, s) == 1) {
            ::sigaction(s, &default_action, nullptr);
        }
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (::dup2(in_fd, 0) == -1 || ::dup2(out_fd, 1) == -1) {
        ::_exit(126);
    }
    if (!how.errors_to.empty()) {
        const int errors = ::open(how.errors_to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (errors == -1 || ::dup2(errors, 2) == -1) {
            ::_exit(126);
        }
        if (errors != 2) {
            ::close(errors);
        }
    }
    // Last: every descriptor above is had by now.
    if (how.open_files > 0) {
        set_limit(RLIMIT_NOFILE, static_cast<rlim_t>(how.open_files));
    }
    ::execvp(argv[0], argv);
    ::_exit(127);
}

// posix_spawn with the file size limit and the umask the test's own for the
// moment of the spawn, which the child takes with it; nothing is written
// meanwhile, and both are the test's again after.
inline pid_t spawn(char* const argv[], int in_fd, int out_fd, const start_options& how,
                   const sigset_t& defaults) {
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, in_fd, 0);
    posix_spawn_file_actions_adddup2(&files, out_fd, 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    struct rlimit file_size {};
    const bool limited = how.file_size_bytes > 0 && ::getrlimit(RLIMIT_FSIZE, &file_size) == 0;
    if (limited) {
        const struct rlimit lowered = {static_cast<rlim_t>(how.file_size_bytes),
                                       file_size.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    const mode_t mask = how.umask_bits >= 0 ? ::umask(static_cast<mode_t>(how.umask_bits)) : 0;
    pid_t pid = -1;
    const int failed = ::posix_spawnp(&pid, argv[0], &files, &attributes, argv, environ);
    if (how.umask_bits >= 0) {
        ::umask(mask);
    }
    if (limited) {
        ::setrlimit(RLIMIT_FSIZE, &file_size);
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    return failed == 0 ? pid : -1;
}

// Starts how.before and argv, found on PATH, with in_fd and out_fd as its
// standard input and output and the test's standard error; the signals a
// test sends at their default actions, none blocked; no core files. Gives
// its pid, or -1 when it could not start.
inline pid_t start_program(const std::vector<std::string>& argv, int in_fd, int out_fd,
                           const start_options& how = {}) {
    std::vector<std::string> words = how.before;
    words.insert(words.end(), argv.begin(), argv.end());
    std::vector<char*> pointers;
    for (std::string& word : words) {
        pointers.push_back(word.data());
    }
    pointers.push_back(nullptr);
    // A program that died early must fail the test, not end it by SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    // No core files from the signals that make them, from the test or any
    // program it starts.
    struct rlimit core {};
    if (::getrlimit(RLIMIT_CORE, &core) == 0 && core.rlim_cur != 0) {
        core.rlim_cur = 0;
        ::setrlimit(RLIMIT_CORE, &core);
    }
    const sigset_t defaults = default_signals(how);
    if (how.stack_kib == 0 && how.address_space_kib == 0 && how.open_files == 0 &&
        how.errors_to.empty()) {
        return spawn(pointers.data(), in_fd, out_fd, how, defaults);
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        exec_limited(pointers.data(), in_fd, out_fd, how, defaults);
    }
    return pid;
}

// Waits for the child pid: its raw status, as waitpid gives it.
inline int wait_for(pid_t pid) {
    int raw = 0;
    while (::waitpid(pid, &raw, 0) == -1) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return raw;
}

// Runs argv, as start_program starts it, reading the file input, writing
// the file output (made or emptied), and waits for it. Gives its exit
// status, -1 when a signal ended it, 127 when it did not start.
inline int run_program(const std::vector<std::string>& argv, const std::filesystem::path& input,
                       const std::filesystem::path& output, const start_options& how = {}) {
    const int in = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    const pid_t pid = in != -1 && out != -1 ? start_program(argv, in, out, how) : -1;
    for (const int fd : {in, out}) {
        if (fd != -1) {
            ::close(fd);
        }
    }
    return pid > 0 ? exit_status(wait_for(pid)) : 127;
}

// A program started with a pipe for its standard input: to, the end the
// test writes; pid, -1 when it did not start.
struct piped_run {
    std::FILE* to = nullptr;
    pid_t pid = -1;
};

// Starts argv as start_program does, its standard output going to the file
// output, its standard input a pipe from the test.
inline piped_run start_piped(const std::vector<std::string>& argv,
                             const std::filesystem::path& output, const start_options& how = {}) {
    piped_run p;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return p;
    }
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    p.pid = out != -1 ? start_program(argv, ends[0], out, how) : -1;
    ::close(ends[0]);
    if (out != -1) {
        ::close(out);
    }
    p.to = ::fdopen(ends[1], "w");
    return p;
}

// Ends the program's input and waits for it: its raw status, as waitpid
// gives it.
inline int close_pipe(piped_run& p) {
    if (p.to != nullptr) {
        std::fclose(p.to);
        p.to = nullptr;
    }
    return p.pid > 0 ? wait_for(p.pid) : -1;
}
