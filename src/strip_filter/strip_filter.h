// The brace-stripping filter: copies text and leaves out every span from a
// '{' to its matching '}', braces included. Knows nothing of file names or
// the console; the caller owns both streams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// What the filter carries from one block of input to the next. A record is
// one line of input without its line feed.
struct strip_state {
    std::int64_t depth = 0;            // open braces; negative after an unmatched '}'
    bool emit_line_break = true;       // the current record ends with a line feed
    bool skipping_to_line_end = false; // a NUL cut the current record short
    bool held_cr = false;              // CR LF text: a CR ended the last block, the next byte tells
                                       // whether it began a line break
};

// Filters size bytes of input into out, which has room for size bytes (no
// byte of input yields more than one byte of output). Returns the number of
// bytes written. Blocks may be cut anywhere: the output is the same as for
// the whole input at once. Each call takes the best core for the processor
// anew (chosen_core, cores.h); strip_braces takes it once.
std::size_t strip_block(strip_state& state, const char* in, std::size_t size, char* out);

// Ends the input: writes the last record's line feed, if it has one, into
// out (room for one byte). Returns the number of bytes written.
std::size_t strip_end(const strip_state& state, char* out);

// The same for text whose line break is CR LF, as a Windows text stream has
// it, taking the bytes as they are in the file: a CR LF is one line break,
// and goes out as CR LF wherever a line feed would; a CR not before an LF is
// text, and a lone LF is a line break, which goes out as CR LF too. So out
// has room for 2 * size + 1 bytes, and strip_crlf_end's for 3. The output
// is what stripping the text that a text stream reads and writing it
// through one gives.
std::size_t strip_crlf_block(strip_state& state, const char* in, std::size_t size, char* out);
std::size_t strip_crlf_end(strip_state& state, char* out);

enum class line_breaks { lf, crlf };

enum class strip_result { ok, read_failed, write_failed, out_of_memory };

// Reads in to its end and writes the stripped text to out. Stops at the first
// read or write error and says which, or, before reading, when its blocks
// cannot be had. Closes neither stream.
strip_result strip_braces(std::FILE* in, std::FILE* out);

// The two streams as the filter meets them where the front end reads and
// writes them itself (on Windows, where a text stream ends at a Ctrl-Z):
// read fills up to size bytes and returns how many, 0 only at the end of
// the input or on a failure, which then sets failed; write takes all size
// bytes or returns false.
struct text_streams {
    void* context;
    std::size_t (*read)(void* context, char* into, std::size_t size, bool& failed);
    bool (*write)(void* context, const char* data, std::size_t size);
};

// The same over text_streams, the text's line breaks as given.
strip_result strip_braces(const text_streams& streams, line_breaks breaks);
