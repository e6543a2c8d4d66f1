// The AVX2 core's primitives, 32 bytes at a time, with BMI, BMI2, PCLMUL
// and POPCNT beside: the bits of masks counted and cleared in one
// instruction each, and bytes moved by pshufb.
#pragma once

#include <cstdint>

#include <immintrin.h>

#include "bit_ops.h"

namespace UNBRACE_CORE {
namespace {

using vector = __m256i;
constexpr unsigned vector_size = 32;
constexpr bool plain_copy_first = false;
constexpr bool compress_every_piece = false;

inline vector load(const char* p) {
    return _mm256_loadu_si256(reinterpret_cast<const vector*>(p));
}

inline void store(char* p, vector v) {
    _mm256_storeu_si256(reinterpret_cast<vector*>(p), v);
}

inline vector bytes_equal(vector v, char c) {
    return _mm256_cmpeq_epi8(v, _mm256_set1_epi8(c));
}

inline vector either(vector a, vector b) {
    return _mm256_or_si256(a, b);
}

// The bytes set in a and not in b.
inline vector but_not(vector a, vector b) {
    return _mm256_andnot_si256(b, a);
}

inline vector lowest(vector a, vector b) {
    return _mm256_min_epu8(a, b);
}

inline std::uint32_t bits_of(vector v) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(v));
}

// Sixteen bytes, the width of pshufb's table lookup.
using lane = __m128i;

inline lane load_lane(const void* p) {
    return _mm_loadu_si128(static_cast<const lane*>(p));
}

inline void store_lane(char* p, lane v) {
    _mm_storeu_si128(reinterpret_cast<lane*>(p), v);
}

inline lane join_halves(const std::uint8_t* low, const std::uint8_t* high) {
    return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const lane*>(low)),
                              _mm_loadl_epi64(reinterpret_cast<const lane*>(high)));
}

inline lane shuffle(lane v, lane places) {
    return _mm_shuffle_epi8(v, places);
}

} // namespace
} // namespace UNBRACE_CORE

#include "compaction.h"
#include "kept_runs.h"
#include "vector_masks.h"

namespace UNBRACE_CORE {
namespace {

// Past a few runs, moving the kept bytes by shuffles costs the same
// whatever their number, and beats a copy for each. Its branch is marked
// unlikely, so that the copies of fewer runs, placed by count, fall
// through and the compaction is laid out past them: that measured faster
// where many pieces get here and hardly slower where few do
// (bench/README.md, "Measured choices").
inline char* move_kept(const char* p, std::uint64_t keep, std::uint64_t starts, char* o) {
    if (__builtin_expect(__builtin_popcountll(starts) > few_runs, 0)) {
        return compact_piece(p, keep, o);
    }
    return copy_runs_placed_by_count(p, keep, starts, o);
}

} // namespace
} // namespace UNBRACE_CORE
