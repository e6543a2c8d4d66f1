#include <algorithm>
#include <cstdio>

#include <windows.h>

#include "console_system.h"
#include "wide_name.h"

namespace {

// The console behind a standard handle, or null when it is redirected.
HANDLE console_of(DWORD which) {
    const HANDLE h = GetStdHandle(which);
    DWORD mode = 0;
    return h != INVALID_HANDLE_VALUE && h != nullptr && GetConsoleMode(h, &mode) ? h : nullptr;
}

std::string utf8(std::wstring_view w) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr,
                        nullptr);
    return s;
}

// Characters, not bytes in some code page: the console shows them as typed.
bool write_to_console(HANDLE out, std::string_view text) {
    std::wstring w;
    for (const wchar_t ch : wide_name(text)) {
        if (ch == L'\n') {
            w += L'\r'; // as a text stream would
        }
        w += ch;
    }
    for (std::size_t at = 0; at < w.size();) {
        DWORD done = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(w.size() - at, 16384));
        if (!WriteConsoleW(out, w.data() + at, chunk, &done, nullptr) || done == 0) {
            return false;
        }
        at += done;
    }
    return true;
}

// One line as typed, in UTF-8; empty at the end of input.
std::string read_console_line(HANDLE in) {
    std::wstring line;
    wchar_t buffer[1024];
    DWORD got = 0;
    while (ReadConsoleW(in, buffer, 1024, &got, nullptr) && got > 0) {
        line.append(buffer, got);
        if (line.back() == L'\n') {
            break;
        }
    }
    // Ctrl-Z typed at the start of a line ends the input, as in a text stream.
    if (!line.empty() && line.front() == L'\x1a') {
        line.clear();
    }
    return utf8(line);
}

} // namespace

void console_write(console& c, std::string_view text) {
    if (const HANDLE out = console_of(STD_OUTPUT_HANDLE)) {
        std::fflush(stdout); // keep the order of anything already buffered
        if (!write_to_console(out, text)) {
            c.failed = true;
        }
        return;
    }
    write_bytes(c, text);
}

int console_read_byte(console& c) {
    if (const HANDLE in = console_of(STD_INPUT_HANDLE)) {
        if (c.next_byte == c.typed.size()) {
            c.typed = read_console_line(in);
            c.next_byte = 0;
            if (c.typed.empty()) {
                return EOF;
            }
        }
        return static_cast<unsigned char>(c.typed[c.next_byte++]);
    }
    return std::getchar();
}
