// What the filter needs to know about a piece of 64 bytes, as bit masks (bit
// i for byte i), and the copies that move the bytes it keeps. On x86-64
// SSE2 works 16 bytes at a time, and AVX2 32 where this is built for it; on
// 64-bit ARM, NEON works 16 at a time; elsewhere, or with
// UNBRACE_PORTABLE_FILTER, plain loops give the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if (defined(__x86_64__) || defined(_M_X64)) && !defined(UNBRACE_PORTABLE_FILTER)
#define UNBRACE_SSE2 1
#define UNBRACE_VECTORS 1
#include <immintrin.h>
#elif defined(__aarch64__) && !defined(UNBRACE_PORTABLE_FILTER)
#define UNBRACE_SSE2 0
#define UNBRACE_VECTORS 1
#include <arm_neon.h>
#else
#define UNBRACE_SSE2 0
#define UNBRACE_VECTORS 0
#endif

// Internal linkage: this header is built once for each instruction set.
namespace {

constexpr unsigned piece_size = 64;

struct piece_masks {
    std::uint64_t braces; // '{' and '}'
    std::uint64_t closes; // '}'
    std::uint64_t line_feeds;
    std::uint64_t nuls; // not zero if the piece holds a NUL; SIMD builds
                        // do not say where
};

#if UNBRACE_VECTORS

// The few vector operations the filter needs, at the widest width this
// build has: 32 bytes with AVX2, 16 with SSE2 or NEON.
#if defined(__aarch64__)
using vector = uint8x16_t;
constexpr unsigned vector_size = 16;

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
#elif defined(__AVX2__)
using vector = __m256i;
constexpr unsigned vector_size = 32;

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

inline vector lowest(vector a, vector b) {
    return _mm256_min_epu8(a, b);
}

inline std::uint32_t bits_of(vector v) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(v));
}
#else
using vector = __m128i;
constexpr unsigned vector_size = 16;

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

inline vector lowest(vector a, vector b) {
    return _mm_min_epu8(a, b);
}

inline std::uint32_t bits_of(vector v) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(v));
}
#endif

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

// Copies the 64 bytes at p to out (the plain loops below only where the
// copy stands), and says whether none is a brace or a NUL, that is whether
// the copy stands; where it does not, the caller writes over it.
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

// Copies n bytes, n at most 64, as one copy of 64: it may read and write up
// to 64 bytes past where the n end, so the caller must have that room on both
// sides. A fixed length leaves no branch to guess wrong.
inline void copy_run(char* out, const char* src, unsigned) {
    for (unsigned i = 0; i < piece_size; i += vector_size) {
        store(out + i, load(src + i));
    }
}

#else

inline piece_masks masks_of_piece(const char* p) {
    piece_masks m{0, 0, 0, 0};
    for (unsigned i = 0; i < piece_size; ++i) {
        const char c = p[i];
        m.braces |= std::uint64_t(c == '{' || c == '}') << i;
        m.closes |= std::uint64_t(c == '}') << i;
        m.line_feeds |= std::uint64_t(c == '\n') << i;
        m.nuls |= std::uint64_t(c == '\0') << i;
    }
    return m;
}

inline bool copy_plain_piece(const char* p, char* out) {
    for (unsigned i = 0; i < piece_size; ++i) {
        if (p[i] == '{' || p[i] == '}' || p[i] == '\0') {
            return false;
        }
    }
    std::memcpy(out, p, piece_size);
    return true;
}

inline void copy_run(char* out, const char* src, unsigned n) {
    std::memcpy(out, src, n);
}

#endif

// Compaction: the kept bytes of a piece moved together by table-driven byte
// shuffles, sixteen at a time, whatever the number of runs. Built where a
// byte shuffle exists: the AVX2 build (pshufb) and NEON (tbl).
#if defined(__AVX2__) || (defined(__aarch64__) && UNBRACE_VECTORS)
#define UNBRACE_COMPACTION 1

// For each 8-bit mask, the places of its set bits in order, counted from
// first, then places past any vector, which the shuffles turn into zero
// bytes.
struct shuffle_table {
    std::uint8_t places[256][8];
};

constexpr shuffle_table make_shuffle_table(std::uint8_t first) {
    shuffle_table t{};
    for (unsigned mask = 0; mask < 256; ++mask) {
        unsigned k = 0;
        for (unsigned bit = 0; bit < 8; ++bit) {
            if ((mask >> bit) & 1) {
                t.places[mask][k++] = static_cast<std::uint8_t>(first + bit);
            }
        }
        while (k < 8) {
            t.places[mask][k++] = 0x80;
        }
    }
    return t;
}

// For the low and the high half of 16 bytes.
inline constexpr shuffle_table low_places = make_shuffle_table(0);
inline constexpr shuffle_table high_places = make_shuffle_table(8);

// For each 8-bit mask of the bytes kept in the low half of 16, the places
// that close the gap after them: the high half's kept bytes, gathered at
// its start, follow at once. Found by the mask itself, so that finding it
// waits on no count.
struct gap_table {
    std::uint8_t places[256][16];
};

constexpr gap_table make_gap_table() {
    gap_table t{};
    for (unsigned mask = 0; mask < 256; ++mask) {
        const unsigned k = static_cast<unsigned>(__builtin_popcount(mask));
        for (unsigned i = 0; i < 16; ++i) {
            const unsigned from = i < k ? i : i - k + 8;
            t.places[mask][i] = static_cast<std::uint8_t>(from < 16 ? from : 0x80);
        }
    }
    return t;
}

inline constexpr gap_table gap_places = make_gap_table();

// The bits of keep for bytes 8 * group to 8 * group + 7.
inline unsigned kept_in(std::uint64_t keep, unsigned group) {
    return static_cast<std::uint8_t>(keep >> (8 * group));
}

// Sixteen bytes, the shuffle's width on both.
#if defined(__aarch64__)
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
#else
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
#endif

// Writes the bytes of the 16 at p whose bits are set in the low 16 of keep
// (bit i for byte i) to out, in order, and returns the end of them. Each
// half is gathered by its own table, then a second shuffle closes the gap
// between them, so that the 16 take one store. Writes 16 bytes whatever
// their number.
inline char* compact_16(const char* p, std::uint64_t keep, char* out) {
    const unsigned low = kept_in(keep, 0);
    const unsigned high = kept_in(keep, 1);
    const lane grouped =
        shuffle(load_lane(p), join_halves(low_places.places[low], high_places.places[high]));
    store_lane(out, shuffle(grouped, load_lane(gap_places.places[low])));
    return out + __builtin_popcount(static_cast<std::uint16_t>(keep));
}

// The same for a whole piece of 64 bytes, keep having a bit for each.
inline char* compact_piece(const char* p, std::uint64_t keep, char* out) {
    for (unsigned i = 0; i < piece_size; i += 16) {
        out = compact_16(p + i, keep >> i, out);
    }
    return out;
}

#else
#define UNBRACE_COMPACTION 0
#endif

inline unsigned lowest_bit(std::uint64_t mask) {
    return static_cast<unsigned>(__builtin_ctzll(mask));
}

// The lowest set bit, or 64 when there is none.
inline unsigned bit_or_64(std::uint64_t mask) {
#if defined(__BMI__)
    return static_cast<unsigned>(_tzcnt_u64(mask));
#else
    return mask != 0 ? lowest_bit(mask) : 64;
#endif
}

// Bit i of the result is the parity of bits 0 to i of x.
inline std::uint64_t prefix_xor(std::uint64_t x) {
#if defined(__PCLMUL__) && UNBRACE_SSE2
    // Carry-less multiplication by all ones is exactly that sum.
    const __m128i product =
        _mm_clmulepi64_si128(_mm_set_epi64x(0, static_cast<long long>(x)), _mm_set1_epi8(-1), 0);
    return static_cast<std::uint64_t>(_mm_cvtsi128_si64(product));
#else
    for (unsigned shift = 1; shift < 64; shift *= 2) {
        x ^= x << shift;
    }
    return x;
#endif
}

#if defined(__BMI2__)
// The bits of mask below bit i; all of them when i is 64.
inline std::uint64_t bits_below(std::uint64_t mask, unsigned i) {
    return _bzhi_u64(mask, i);
}
#endif

// The bits of mask from bit i up; none when i is 64.
inline std::uint64_t bits_from(std::uint64_t mask, unsigned i) {
    return i < 64 ? mask & (~std::uint64_t(0) << i) : 0;
}

} // namespace
