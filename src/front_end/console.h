// The console: standard input for the answer to the prompt, standard output
// for the prompt and the messages. Text is UTF-8 (on POSIX systems, bytes as
// they come). A Windows console shows and takes characters as typed;
// redirected, the bytes pass as they are, in text mode. Nothing here
// allocates: text goes out straight or through fixed buffers.
#pragma once

#include <cstddef>
#include <string_view>

struct console {
    bool failed = false; // some output never arrived
    // Read from a Windows console, in UTF-8, and not yet handed out: the
    // bytes of up to typed_units UTF-16 units, three bytes each at most,
    // and a surrogate pair's four.
    static constexpr std::size_t typed_units = 1024;
    char typed[3 * typed_units + 4];
    std::size_t typed_size = 0;
    std::size_t next_byte = 0;     // in typed
    bool at_line_start = true;     // what is typed next starts a line
    wchar_t held_high_surrogate{}; // ended the last piece read; its pair comes next
};

// Writes text to standard output.
void console_write(console& c, std::string_view text);

// Makes what was written visible now, before the program waits.
void console_flush(console& c);

// The next byte of standard input, or EOF at its end.
int console_read_byte(console& c);

// Flushes standard output: true when all output arrived.
bool console_finish(console& c);
