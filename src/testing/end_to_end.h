// What the end-to-end tests share: running the built unbrace (UNBRACE_BINARY)
// through the system's shell, in a fresh folder of each test's own, and
// reading what it left: the console text, the exit status, the files.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "test_files.h"

#ifndef _WIN32
#include <csignal>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// What differs between the shells that std::system and popen hand a command
// to: sh here, cmd.exe on Windows.
#ifdef _WIN32
constexpr bool on_windows = true;

std::string quoted(const std::string& word) {
    return "\"" + word + "\"";
}

// cmd.exe /c drops the first and the last quote of a line that starts with one.
std::string shell_line(const std::string& command) {
    return "\"" + command + "\"";
}

int exit_status(int raw) {
    return raw;
}

// Text as a text stream writes it: each line feed as CR LF.
std::string as_written(const std::string& text) {
    std::string crlf;
    for (const char c : text) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    return crlf;
}

std::FILE* open_pipe_to(const std::string& command) {
    return _popen(shell_line(command).c_str(), "w");
}

int close_pipe(std::FILE* pipe) {
    return _pclose(pipe);
}

std::string unbrace_binary() {
    // A cross build run under Wine names it by its Unix path; Wine's Z:
    // drive is the Unix root.
    const std::string path = UNBRACE_BINARY;
    return path.front() == '/' ? "Z:" + path : path;
}
#else
constexpr bool on_windows = false;

std::string quoted(const std::string& word) {
    std::string q = "'";
    for (const char c : word) {
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return q + "'";
}

std::string shell_line(const std::string& command) {
    return command;
}

int exit_status(int raw) {
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

std::string as_written(const std::string& text) {
    return text;
}

std::FILE* open_pipe_to(const std::string& command) {
    // A program that died early must fail the test, not kill it.
    std::signal(SIGPIPE, SIG_IGN);
    return ::popen(command.c_str(), "w");
}

int close_pipe(std::FILE* pipe) {
    return ::pclose(pipe);
}

std::string unbrace_binary() {
    return UNBRACE_BINARY;
}
#endif

// The command that runs the unbrace at binary: its path, after the wrapper
// (valgrind, say) that UNBRACE_TEST_WRAPPER may name.
std::string unbrace_command(const std::string& binary = unbrace_binary()) {
    const char* wrapper = std::getenv("UNBRACE_TEST_WRAPPER");
    return (wrapper != nullptr ? std::string(wrapper) + " " : std::string()) + quoted(binary);
}

struct run_result {
    int status;
    std::string console;
};

class front_end : public testing::Test {
  protected:
    void SetUp() override {
        root = fresh_test_folder("front_end");
        fs::create_directories(root / "work");
        fs::create_directories(root / "io");
        saved_directory = fs::current_path();
        fs::current_path(root / "work");
    }

    void TearDown() override {
        fs::current_path(saved_directory);
        fs::remove_all(root);
    }

    // Runs unbrace in the work folder with console_input as its standard
    // input; prefix is shell text put before the command (limits, traps).
    run_result run(const std::vector<std::string>& args, const std::string& console_input = "",
                   const std::string& prefix = "") {
        write_file(root / "io" / "stdin", console_input);
        std::string command = prefix + unbrace_command(binary);
        for (const std::string& arg : args) {
            command.append(" ").append(quoted(arg));
        }
        command.append(" < ").append(quoted((root / "io" / "stdin").string()));
        command.append(" > ").append(quoted((root / "io" / "stdout").string()));
        const int raw = std::system(shell_line(command).c_str());
        return {exit_status(raw), read_file(root / "io" / "stdout")};
    }

    // The names in the work folder, so a test can see nothing was created.
    std::vector<std::string> work_listing() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(root / "work")) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path root;
    fs::path saved_directory;
    std::string binary = unbrace_binary(); // the unbrace that run() starts
};

// A name in UTF-8 as a path. On Windows a plain string would be taken in
// another code page; elsewhere names are bytes, whatever they hold.
fs::path path_of(const std::string& name) {
#ifdef _WIN32
    return fs::path(std::u8string(name.begin(), name.end()));
#else
    return fs::path(name);
#endif
}

// Writes the file called name, making its folders.
void put_file(const std::string& name, const std::string& text) {
    const fs::path path = path_of(name);
    if (path.has_parent_path()) {
        fs::create_directories(path.parent_path());
    }
    write_file(path, text);
}

#ifndef _WIN32

// Root may write anywhere, so as root a test runs unbrace as nobody: a copy
// of it in the test's own folder, as the build tree may lie where nobody
// cannot reach (a clone in /root, say), and a wrapper such as valgrind
// would then fail to start it. Gives the shell text that drops to nobody,
// empty when not root; false when that cannot be done here.
bool as_nobody_where_root(const fs::path& root, std::string& as_user, std::string& binary) {
    as_user.clear();
    if (::geteuid() != 0) {
        return true;
    }
    if (std::system("command -v setpriv > /dev/null") != 0) {
        return false;
    }
    as_user = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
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
    const std::string test_line = as_user + "test -x " + quoted(bin.string() + "/unbrace");
    return std::system(test_line.c_str()) == 0;
}

// The signals a test sends to end unbrace: every kind whose default action
// ends a process, but the faults a program causes itself.
std::vector<int> ending_signals() {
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

// Starts unbrace on args with every signal at its default action, as from a
// terminal, its console output going to console_file. Returns its pid, or
// -1. posix_spawn, as std::system uses, rather than fork: a forked child of
// a test run under qemu-user may spin before it gets to exec.
// With console_fd set, the console output goes there instead; prefix is
// shell text put before the command.
pid_t start_unbrace(const std::string& binary, const std::vector<std::string>& args,
                    const fs::path& console_file, const std::string& prefix = "",
                    int console_fd = -1) {
    // No core files from the signals that make them.
    std::string command = "ulimit -c 0; " + prefix + "exec " + unbrace_command(binary);
    for (const std::string& arg : args) {
        command.append(" ").append(quoted(arg));
    }
    command.append(" < /dev/null");
    if (console_fd == -1) {
        command.append(" > ").append(quoted(console_file.string()));
    }
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    if (console_fd != -1) {
        posix_spawn_file_actions_adddup2(&files, console_fd, 1);
    }
    posix_spawnattr_t attributes;
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int s : ending_signals()) {
        sigaddset(&defaults, s);
    }
    sigaddset(&defaults, SIGXFSZ);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    std::string sh = "sh";
    std::string dash_c = "-c";
    char* argv[] = {sh.data(), dash_c.data(), command.data(), nullptr};
    pid_t pid = -1;
    const int failed = ::posix_spawn(&pid, "/bin/sh", &files, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    return failed == 0 ? pid : -1;
}

// Whether folder lets a file be made without a name (Linux's O_TMPFILE):
// there not even SIGKILL leaves an unfinished file.
bool takes_unnamed_files(const fs::path& folder) {
#ifdef O_TMPFILE
    const int fd = ::open(folder.string().c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (fd != -1) {
        ::close(fd);
        return true;
    }
#endif
    (void)folder;
    return false;
}

// The names in folder that start with prefix and are not exactly it.
std::vector<std::string> names_after(const fs::path& folder, const std::string& prefix) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0) {
            names.push_back(name);
        }
    }
    return names;
}

#endif

} // namespace
