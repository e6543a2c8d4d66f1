#include <algorithm>
#include <memory>
#include <new>

#include "crlf_text.h"
#include "text_files.h"

namespace {

// Text goes in and out in pieces of this much, through scratch blocks: one
// the bytes are read into, one of twice the size for writing, room for a
// CR before every LF.
constexpr std::size_t piece = 64 * 1024;

struct crlf_files {
    std::FILE* in;
    std::FILE* out;
    char* read_scratch;  // piece bytes
    char* write_scratch; // 2 * piece bytes
    crlf_reading reading;
    bool input_read = false; // fread met the end of the file
};

// Gives what a text stream would read, never 0 before the end: a block of
// nothing but a held CR reads on.
std::size_t read_crlf(void* context, char* into, std::size_t size, bool& failed) {
    crlf_files& f = *static_cast<crlf_files*>(context);
    size = std::min(size, piece);
    std::size_t kept = 0;
    while (kept == 0 && !f.reading.ended && !f.input_read) {
        const std::size_t held = f.reading.held_cr ? 1 : 0;
        f.read_scratch[0] = '\r'; // the held CR, written over where there is none
        const std::size_t got = std::fread(f.read_scratch + held, 1, size - held, f.in);
        if (got < size - held) {
            if (std::ferror(f.in)) {
                failed = true;
                return 0;
            }
            f.input_read = true;
        }
        kept = crlf_to_lf(f.reading, f.read_scratch, held + got, f.input_read, into);
    }
    return kept;
}

bool write_crlf(void* context, const char* data, std::size_t size) {
    const crlf_files& f = *static_cast<const crlf_files*>(context);
    for (std::size_t at = 0; at < size; at += piece) {
        const std::size_t made = lf_to_crlf(data + at, std::min(piece, size - at), f.write_scratch);
        if (std::fwrite(f.write_scratch, 1, made, f.out) != made) {
            return false;
        }
    }
    return true;
}

} // namespace

strip_result strip_text_file(std::FILE* in, std::FILE* out) {
    const std::unique_ptr<char[]> scratch(new (std::nothrow) char[3 * piece]);
    if (!scratch) {
        return strip_result::out_of_memory;
    }
    crlf_files files{in, out, scratch.get(), scratch.get() + piece, crlf_reading{}, false};
    const strip_result result = strip_braces(text_streams{&files, read_crlf, write_crlf});
    if (result == strip_result::ok && std::fflush(out) != 0) {
        return strip_result::write_failed;
    }
    return result;
}
