// The SSE2 core's primitives, 16 bytes at a time: what every x86-64
// processor has. SSE2 has no byte shuffle, so kept runs leave by copies.
#pragma once

#include <cstdint>

#include <emmintrin.h>

#include "bit_ops.h"

namespace UNBRACE_CORE {
namespace {

using vector = __m128i;
constexpr unsigned vector_size = 16;
constexpr bool plain_copy_first = false;
constexpr bool compress_every_piece = false;

inline vector load(const char* p) {
    return _mm_loadu_si128(reinterpret_cast<const vector*>(p));
}

inline void store(char* p, vector v) {
    _mm_storeu_si128(reinterpret_cast<vector*>(p), v);
}

inline vector bytes_equal(vector v, char c) {
    return _mm_cmpeq_epi8(v, _mm_set1_epi8(c));
}

inline vector either(vector a, vector b) {
    return _mm_or_si128(a, b);
}

// The bytes set in a and not in b.
inline vector but_not(vector a, vector b) {
    return _mm_andnot_si128(b, a);
}

inline vector lowest(vector a, vector b) {
    return _mm_min_epu8(a, b);
}

inline std::uint32_t bits_of(vector v) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(v));
}

} // namespace
} // namespace UNBRACE_CORE

#include "kept_runs.h"
#include "vector_masks.h"

namespace UNBRACE_CORE {
namespace {

// Without POPCNT, counting bits calls a library routine: the runs go one
// after another, which measured faster than placing them by count
// (bench/README.md, "Measured choices").
inline char* move_kept(const char* p, std::uint64_t keep, std::uint64_t starts, char* o) {
    return copy_runs_one_after_another(p, keep, starts, o);
}

} // namespace
} // namespace UNBRACE_CORE
