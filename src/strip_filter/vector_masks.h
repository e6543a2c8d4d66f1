// A piece's masks and copies from vector operations, for the cores that
// have them (SSE2, AVX2, NEON). Their primitives file includes this after
// defining vector, vector_size, load, store, bytes_equal, either, but_not,
// lowest and bits_of.
#pragma once

#include <cstdint>

#include "piece.h"

namespace UNBRACE_CORE {
namespace {

inline piece_masks masks_of_piece(const char* p) {
    piece_masks m{0, 0, 0, 0};
    vector least = load(p); // each place's least byte over the piece: zero for a NUL
    for (unsigned i = 0; i < piece_size; i += vector_size) {
        const vector v = load(p + i);
        const vector closes = bytes_equal(v, '}');
        m.braces |= std::uint64_t(bits_of(either(bytes_equal(v, '{'), closes))) << i;
        m.closes |= std::uint64_t(bits_of(closes)) << i;
        m.line_feeds |= std::uint64_t(bits_of(bytes_equal(v, '\n'))) << i;
        least = lowest(least, v);
    }
    m.nuls = bits_of(bytes_equal(least, '\0'));
    return m;
}

inline std::uint64_t mask_of_byte(const char* p, char c) {
    std::uint64_t mask = 0;
    for (unsigned i = 0; i < piece_size; i += vector_size) {
        mask |= std::uint64_t(bits_of(bytes_equal(load(p + i), c))) << i;
    }
    return mask;
}

inline void line_break_masks(const char* p, std::uint64_t& break_crs,
                             std::uint64_t& lone_line_feeds) {
    break_crs = mask_of_byte(p, '\r') & mask_of_byte(p + 1, '\n');
    lone_line_feeds = mask_of_byte(p, '\n') & ~mask_of_byte(p - 1, '\r');
}

// The braces of v.
inline vector braces_of(vector v) {
    return either(bytes_equal(v, '{'), bytes_equal(v, '}'));
}

// The line feeds of v that no CR stands before; before holds the bytes
// one place earlier.
inline vector lone_line_feeds(vector v, vector before) {
    return but_not(bytes_equal(v, '\n'), bytes_equal(before, '\r'));
}

// The copy is made whatever the bytes: a store costs less than a branch.
template <bool crlf>
inline bool copy_plain_piece(const char* p, char* out) {
    vector v = load(p);
    store(out, v);
    vector odd = braces_of(v);
    if (crlf) {
        odd = either(odd, lone_line_feeds(v, load(p - 1)));
    }
    vector least = v;
    for (unsigned i = vector_size; i < piece_size; i += vector_size) {
        v = load(p + i);
        store(out + i, v);
        odd = either(odd, braces_of(v));
        if (crlf) {
            odd = either(odd, lone_line_feeds(v, load(p + i - 1)));
        }
        least = lowest(least, v);
    }
    return bits_of(either(odd, bytes_equal(least, '\0'))) == 0;
}

// One copy of 64 whatever n: a fixed length leaves no branch to guess wrong.
inline void copy_run(char* out, const char* src, unsigned) {
    for (unsigned i = 0; i < piece_size; i += vector_size) {
        store(out + i, load(src + i));
    }
}

} // namespace
} // namespace UNBRACE_CORE
