// Starting a program on Windows, no shell between: CreateProcessW, with a
// command line its C runtime splits back into the same arguments, and
// handles for its standard input and output.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <io.h>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "start_options.h"

constexpr bool on_windows = true;

inline int exit_status(int raw) {
    return raw;
}

inline std::wstring wide(const std::string& utf8) {
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) {
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
    }
    return w;
}

// One argument as the C runtime takes it apart again: in quotes when it is
// empty or holds a blank, a tab or a quote; a quote as \"; backslashes
// doubled where a quote follows them, the closing one too, and as they are
// elsewhere.
inline std::wstring command_line_word(const std::wstring& word) {
    if (!word.empty() && word.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        return word;
    }
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : word) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, L'\\');
    return quoted + L"\"";
}

inline std::wstring command_line(const std::vector<std::string>& words) {
    std::wstring line;
    for (const std::string& word : words) {
        line += (line.empty() ? L"" : L" ") + command_line_word(wide(word));
    }
    return line;
}

// Starts how.before and argv, found as CreateProcessW finds a program, with
// in and out (inheritable) as its standard input and output and the test's
// standard error. Gives its process handle, or null when it could not start.
// Limits, the umask, SIGPIPE and a standard error of its own are POSIX's:
// asked for here, it fails.
inline HANDLE start_program(const std::vector<std::string>& argv, HANDLE in, HANDLE out,
                            const start_options& how = {}) {
    if (how.stack_kib != 0 || how.address_space_kib != 0 || how.file_size_bytes != 0 ||
        how.open_files != 0 || !how.errors_to.empty() || how.umask_bits != -1 ||
        how.pipe_signal_ignored) {
        return nullptr;
    }
    std::vector<std::string> words = how.before;
    words.insert(words.end(), argv.begin(), argv.end());
    std::wstring line = command_line(words);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &started)) {
        return nullptr;
    }
    CloseHandle(started.hThread);
    return started.hProcess;
}

// Waits for the process and closes its handle: its exit code.
inline int wait_for(HANDLE process) {
    DWORD code = 127;
    if (WaitForSingleObject(process, INFINITE) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(process, &code)) {
        code = 127;
    }
    CloseHandle(process);
    return static_cast<int>(code);
}

inline HANDLE inheritable_file(const std::filesystem::path& path, bool for_writing) {
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileW(path.c_str(), for_writing ? GENERIC_WRITE : GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherited,
                       for_writing ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Runs argv, as start_program starts it, reading the file input, writing
// the file output (made or emptied), and waits for it. Gives its exit code,
// 127 when it did not start.
inline int run_program(const std::vector<std::string>& argv, const std::filesystem::path& input,
                       const std::filesystem::path& output, const start_options& how = {}) {
    const HANDLE in = inheritable_file(input, false);
    const HANDLE out = inheritable_file(output, true);
    HANDLE process = nullptr;
    if (in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE) {
        process = start_program(argv, in, out, how);
    }
    for (const HANDLE h : {in, out}) {
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
        }
    }
    return process != nullptr ? wait_for(process) : 127;
}

// A program started with a pipe for its standard input: to, the end the
// test writes, in text mode; process, null when it did not start.
struct piped_run {
    std::FILE* to = nullptr;
    HANDLE process = nullptr;
};

// Starts argv as start_program does, its standard output going to the file
// output, its standard input a pipe from the test.
inline piped_run start_piped(const std::vector<std::string>& argv,
                             const std::filesystem::path& output, const start_options& how = {}) {
    piped_run p;
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inherited, 0)) {
        return p;
    }
    // The child holds only the end it reads, so closing ours ends its input.
    SetHandleInformation(write_end, HANDLE_FLAG_INHERIT, 0);
    const HANDLE out = inheritable_file(output, true);
    if (out != INVALID_HANDLE_VALUE) {
        p.process = start_program(argv, read_end, out, how);
        CloseHandle(out);
    }
    CloseHandle(read_end);
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(write_end), _O_WRONLY);
    p.to = fd != -1 ? _fdopen(fd, "w") : nullptr;
    return p;
}

// Ends the program's input and waits for it: its exit code.
inline int close_pipe(piped_run& p) {
    if (p.to != nullptr) {
        std::fclose(p.to);
        p.to = nullptr;
    }
    const HANDLE process = p.process;
    p.process = nullptr;
    return process != nullptr ? wait_for(process) : 127;
}
