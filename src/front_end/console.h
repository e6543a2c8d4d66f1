// The console: standard input for the answer to the prompt, standard output
// for the prompt and the messages. Text is UTF-8 (on POSIX systems, bytes as
// they come). A Windows console shows and takes characters as typed;
// redirected, the bytes pass as they are, in text mode.
#pragma once

#include <string>
#include <string_view>

struct console {
    bool failed = false;       // some output never arrived
    std::string typed;         // read from a Windows console, not yet handed out
    std::size_t next_byte = 0; // in typed
};

// Writes text to standard output.
void console_write(console& c, std::string_view text);

// Makes what was written visible now, before the program waits.
void console_flush(console& c);

// The next byte of standard input, or EOF at its end.
int console_read_byte(console& c);

// Flushes standard output: true when all output arrived.
bool console_finish(console& c);
