// What a console keeps between calls on Windows (windows/console.cpp):
// what was read from a Windows console, in UTF-8, and not yet handed out,
// the bytes of up to typed_units UTF-16 units, three bytes each at most,
// and a surrogate pair's four.
#pragma once

#include <cstddef>

struct console_state {
    static constexpr std::size_t typed_units = 1024;
    char typed[3 * typed_units + 4];
    std::size_t typed_size = 0;
    std::size_t next_byte = 0;     // in typed
    bool at_line_start = true;     // what is typed next starts a line
    wchar_t held_high_surrogate{}; // ended the last piece read; its pair comes next
};
