// The console: standard input for the answer to the prompt, standard output
// for the prompt and the messages. Text is UTF-8 (on POSIX systems, bytes as
// they come). A Windows console shows and takes characters as typed;
// redirected, the bytes pass as they are, in text mode. Nothing here
// allocates: text goes out straight or through fixed buffers.
#pragma once

#include <string_view>

#include "console_state.h" // the system's own: posix/ or windows/

struct console {
    bool failed = false;  // some output never arrived
    console_state system; // what the system's own file keeps
};

// Writes text to standard output.
void console_write(console& c, std::string_view text);

// Makes what was written visible now, before the program waits.
void console_flush(console& c);

// The next byte of standard input, or EOF at its end.
int console_read_byte(console& c);

// Flushes standard output: true when all output arrived.
bool console_finish(console& c);
