#include "strip_filter.h"

#include <cstring>

#include "byte_scan.h"

std::size_t strip_block(strip_state& state, const char* in, std::size_t size, char* out) {
    const char* p = in;
    const char* const end = in + size;
    char* o = out;
    while (p < end) {
        if (state.skipping_to_line_end) {
            const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
            if (lf == nullptr) {
                break;
            }
            p = static_cast<const char*>(lf);
            state.skipping_to_line_end = false;
        } else if (state.depth == 0) {
            // Outside any span bytes are copied; once the record has written
            // something its line feed is copied like any other byte.
            const char* stop = copy_to_special(p, end, o, !state.emit_line_break);
            if (stop > p) {
                o += stop - p;
                state.emit_line_break = true;
            }
            p = stop;
        } else {
            // Inside a span (or below zero) nothing is written, so a line feed
            // matters only to a record that still owes one.
            p = find_special(p, end, state.emit_line_break);
        }
        if (p == end) {
            break;
        }
        switch (*p++) {
        case '\n':
            if (state.emit_line_break) {
                *o++ = '\n';
            }
            state.emit_line_break = state.depth == 0;
            break;
        case '\0':
            state.skipping_to_line_end = true;
            break;
        case '{':
            if (++state.depth == 0) {
                *o++ = '{';
                state.emit_line_break = true;
            }
            break;
        default: // '}'
            if (state.depth == 0) {
                *o++ = '}';
                state.emit_line_break = true;
            }
            --state.depth;
            break;
        }
    }
    return static_cast<std::size_t>(o - out);
}

std::size_t strip_end(const strip_state& state, char* out) {
    if (!state.emit_line_break) {
        return 0;
    }
    *out = '\n';
    return 1;
}

namespace {

constexpr std::size_t block_size = 128 * 1024;

bool write_all(std::FILE* out, const char* data, std::size_t size) {
    return size == 0 || std::fwrite(data, 1, size, out) == size;
}

} // namespace

strip_result strip_braces(std::FILE* in, std::FILE* out) {
    strip_state state;
    char in_block[block_size];
    char out_block[block_size];
    for (;;) {
        const std::size_t got = std::fread(in_block, 1, block_size, in);
        if (got < block_size && std::ferror(in)) {
            return strip_result::read_failed;
        }
        const std::size_t made = strip_block(state, in_block, got, out_block);
        if (!write_all(out, out_block, made)) {
            return strip_result::write_failed;
        }
        if (got < block_size) {
            break;
        }
    }
    const std::size_t made = strip_end(state, out_block);
    if (!write_all(out, out_block, made) || std::fflush(out) != 0) {
        return strip_result::write_failed;
    }
    return strip_result::ok;
}
