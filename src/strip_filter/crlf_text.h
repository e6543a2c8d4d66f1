// Text with CR LF line ends, as a Windows text stream reads and writes it,
// turned into the single line feeds the filter deals in and back, a block
// at a time. Bytes only: the front end owns the files.
#pragma once

#include <cstddef>

// What reading carries from one block to the next.
struct crlf_reading {
    bool held_cr = false; // the last block ended in a CR, which the next byte decides
    bool ended = false;   // a Ctrl-Z ended the text
};

// Writes the size bytes at bytes, read in binary, to text as a text stream
// reads them, and returns how many it wrote, at most size: each CR LF
// becomes LF, a CR not followed by LF stays, and a Ctrl-Z (0x1A) ends the
// text, nothing after it kept. A CR at the end of the block is held back
// unless at_end says no byte follows; the caller puts it before the next
// block. Once ended, the caller reads no more.
std::size_t crlf_to_lf(crlf_reading& reading, const char* bytes, std::size_t size, bool at_end,
                       char* text);

// Writes the size bytes at text to out as a text stream writes them, each
// LF as CR LF, and returns how many it wrote; out has room for 2 * size.
std::size_t lf_to_crlf(const char* text, std::size_t size, char* out);
