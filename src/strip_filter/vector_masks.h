// A piece's masks and copies from vector operations, for the cores that
// have them (SSE2, AVX2, NEON). Their primitives file includes this after
// defining vector, vector_size, load, store, bytes_equal, either, lowest
// and bits_of.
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

// The braces of v.
inline vector braces_of(vector v) {
    return either(bytes_equal(v, '{'), bytes_equal(v, '}'));
}

// The copy is made whatever the bytes: a store costs less than a branch.
inline bool copy_plain_piece(const char* p, char* out) {
    vector v = load(p);
    store(out, v);
    vector braces = braces_of(v);
    vector least = v;
    for (unsigned i = vector_size; i < piece_size; i += vector_size) {
        v = load(p + i);
        store(out + i, v);
        braces = either(braces, braces_of(v));
        least = lowest(least, v);
    }
    return bits_of(either(braces, bytes_equal(least, '\0'))) == 0;
}

// One copy of 64 whatever n: a fixed length leaves no branch to guess wrong.
inline void copy_run(char* out, const char* src, unsigned) {
    for (unsigned i = 0; i < piece_size; i += vector_size) {
        store(out + i, load(src + i));
    }
}

} // namespace
} // namespace UNBRACE_CORE
