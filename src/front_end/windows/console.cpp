#include <cstdio>

#include <windows.h>

#include "console_system.h"

namespace {

// The console behind a standard handle, or null when it is redirected.
HANDLE console_of(DWORD which) {
    const HANDLE h = GetStdHandle(which);
    DWORD mode = 0;
    return h != INVALID_HANDLE_VALUE && h != nullptr && GetConsoleMode(h, &mode) ? h : nullptr;
}

bool is_continuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xc0) == 0x80;
}

bool write_units(HANDLE out, const wchar_t* units, std::size_t size) {
    while (size > 0) {
        DWORD done = 0;
        if (!WriteConsoleW(out, units, static_cast<DWORD>(size), &done, nullptr) || done == 0) {
            return false;
        }
        units += done;
        size -= done;
    }
    return true;
}

// Characters, not bytes in some code page: the console shows them as typed.
// A piece at a time through a fixed buffer, each piece cut between two
// characters, each line feed as CR LF, as a text stream would.
bool write_to_console(HANDLE out, std::string_view text) {
    constexpr std::size_t piece = 4096;
    wchar_t units[piece];        // no byte gives more than one unit
    wchar_t with_crs[2 * piece]; // nor more than two with its CR
    while (!text.empty()) {
        std::size_t size = text.size() < piece ? text.size() : piece;
        while (size < text.size() && size > piece - 4 && is_continuation(text[size])) {
            --size; // not inside a character
        }
        const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(size), units,
                                          static_cast<int>(piece));
        if (n <= 0) {
            return false;
        }
        std::size_t made = 0;
        for (int i = 0; i < n; ++i) {
            if (units[i] == L'\n') {
                with_crs[made++] = L'\r';
            }
            with_crs[made++] = units[i];
        }
        if (!write_units(out, with_crs, made)) {
            return false;
        }
        text.remove_prefix(size);
    }
    return true;
}

// Reads what was typed, up to typed_units UTF-16 units, into t.typed as
// UTF-8; false at the end of the input. A high surrogate at the end waits
// for its pair, read next.
bool read_typed(console_state& t, HANDLE in) {
    wchar_t units[console_state::typed_units + 1];
    std::size_t size = 0;
    if (t.held_high_surrogate != 0) {
        units[size++] = t.held_high_surrogate;
        t.held_high_surrogate = 0;
    }
    DWORD got = 0;
    if (!ReadConsoleW(in, units + size, static_cast<DWORD>(console_state::typed_units), &got,
                      nullptr) ||
        got == 0) {
        return false;
    }
    size += got;
    // Ctrl-Z typed at the start of a line ends the input, as in a text stream.
    if (t.at_line_start && units[0] == L'\x1a') {
        return false;
    }
    t.at_line_start = units[size - 1] == L'\n';
    if (size > 1 && units[size - 1] >= 0xd800 && units[size - 1] < 0xdc00) {
        t.held_high_surrogate = units[--size];
    }
    const int n = WideCharToMultiByte(CP_UTF8, 0, units, static_cast<int>(size), t.typed,
                                      static_cast<int>(sizeof t.typed), nullptr, nullptr);
    t.typed_size = n > 0 ? static_cast<std::size_t>(n) : 0;
    t.next_byte = 0;
    return t.typed_size > 0;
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
        if (c.system.next_byte == c.system.typed_size && !read_typed(c.system, in)) {
            return EOF;
        }
        return static_cast<unsigned char>(c.system.typed[c.system.next_byte++]);
    }
    return std::getchar();
}
