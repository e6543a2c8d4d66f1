// The NEON core's primitives, 16 bytes at a time on 64-bit ARM, bytes
// moved by tbl.
#pragma once

#include <cstdint>

#include <arm_neon.h>

#include "bit_ops.h"

namespace UNBRACE_CORE {
namespace {

using vector = uint8x16_t;
constexpr unsigned vector_size = 16;

// Without movemask, each mask of a piece costs four gathers of bits; the
// plain test needs one.
constexpr bool plain_copy_first = true;
constexpr bool compress_every_piece = false;

inline vector load(const char* p) {
    return vld1q_u8(reinterpret_cast<const std::uint8_t*>(p));
}

inline void store(char* p, vector v) {
    vst1q_u8(reinterpret_cast<std::uint8_t*>(p), v);
}

inline vector bytes_equal(vector v, char c) {
    return vceqq_u8(v, vdupq_n_u8(static_cast<std::uint8_t>(c)));
}

inline vector either(vector a, vector b) {
    return vorrq_u8(a, b);
}

// The bytes set in a and not in b.
inline vector but_not(vector a, vector b) {
    return vbicq_u8(a, b);
}

inline vector lowest(vector a, vector b) {
    return vminq_u8(a, b);
}

// NEON has no movemask: each byte keeps the one bit of its place in its
// half, and pairwise additions gather the halves into two bytes.
inline std::uint32_t bits_of(vector v) {
    static constexpr std::uint8_t places[16] = {1, 2, 4, 8, 16, 32, 64, 128,
                                                1, 2, 4, 8, 16, 32, 64, 128};
    vector t = vandq_u8(v, vld1q_u8(places));
    t = vpaddq_u8(t, t);
    t = vpaddq_u8(t, t);
    t = vpaddq_u8(t, t);
    return vgetq_lane_u16(vreinterpretq_u16_u8(t), 0);
}

// Sixteen bytes, tbl's width.
using lane = uint8x16_t;

inline lane load_lane(const void* p) {
    return vld1q_u8(static_cast<const std::uint8_t*>(p));
}

inline void store_lane(char* p, lane v) {
    vst1q_u8(reinterpret_cast<std::uint8_t*>(p), v);
}

inline lane join_halves(const std::uint8_t* low, const std::uint8_t* high) {
    return vcombine_u8(vld1_u8(low), vld1_u8(high));
}

inline lane shuffle(lane v, lane places) {
    return vqtbl1q_u8(v, places);
}

} // namespace
} // namespace UNBRACE_CORE

#include "compaction.h"
#include "kept_runs.h"
#include "vector_masks.h"

namespace UNBRACE_CORE {
namespace {

// Past a few runs, shuffles; fewer go one after another.
inline char* move_kept(const char* p, std::uint64_t keep, std::uint64_t starts, char* o) {
    if (__builtin_expect(__builtin_popcountll(starts) > few_runs, 0)) {
        return compact_piece(p, keep, o);
    }
    return copy_runs_one_after_another(p, keep, starts, o);
}

} // namespace
} // namespace UNBRACE_CORE
