// What the filter needs to know about a piece of 64 bytes, as bit masks (bit
// i for byte i), and the copies that move the bytes it keeps. On x86-64
// SSE2 works 16 bytes at a time, and AVX2 32 where this is built for it;
// elsewhere, or with UNBRACE_PORTABLE_FILTER, plain loops give the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if (defined(__x86_64__) || defined(_M_X64)) && !defined(UNBRACE_PORTABLE_FILTER)
#define UNBRACE_SSE2 1
#include <immintrin.h>
#else
#define UNBRACE_SSE2 0
#endif

// Internal linkage: this header is built once for each instruction set.
namespace {

constexpr unsigned piece_size = 64;

struct piece_masks {
    std::uint64_t braces; // '{' and '}'
    std::uint64_t closes; // '}'
    std::uint64_t line_feeds;
    std::uint64_t nuls;
};

#if UNBRACE_SSE2

inline __m128i load16(const char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline void store16(char* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

inline std::uint64_t bits_of(__m128i v, unsigned shift) {
    return std::uint64_t(unsigned(_mm_movemask_epi8(v))) << shift;
}

#if defined(__AVX2__)

inline __m256i load32(const char* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

inline std::uint64_t bits_of(__m256i v, unsigned shift) {
    return std::uint64_t(unsigned(_mm256_movemask_epi8(v))) << shift;
}

inline piece_masks masks_of_piece(const char* p) {
    piece_masks m{0, 0, 0, 0};
    for (unsigned i = 0; i < piece_size; i += 32) {
        const __m256i v = load32(p + i);
        const __m256i closes = _mm256_cmpeq_epi8(v, _mm256_set1_epi8('}'));
        m.braces |=
            bits_of(_mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('{')), closes), i);
        m.closes |= bits_of(closes, i);
        m.line_feeds |= bits_of(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('\n')), i);
        m.nuls |= bits_of(_mm256_cmpeq_epi8(v, _mm256_setzero_si256()), i);
    }
    return m;
}

inline bool copy_plain_piece(const char* p, char* out) {
    __m256i special = _mm256_setzero_si256();
    for (unsigned i = 0; i < piece_size; i += 32) {
        const __m256i v = load32(p + i);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), v);
        const __m256i braces = _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('{')),
                                               _mm256_cmpeq_epi8(v, _mm256_set1_epi8('}')));
        special = _mm256_or_si256(
            special, _mm256_or_si256(braces, _mm256_cmpeq_epi8(v, _mm256_setzero_si256())));
    }
    return _mm256_testz_si256(special, special) != 0;
}

inline void copy_run(char* out, const char* src, unsigned) {
    for (unsigned i = 0; i < piece_size; i += 32) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), load32(src + i));
    }
}

#else

inline piece_masks masks_of_piece(const char* p) {
    piece_masks m{0, 0, 0, 0};
    for (unsigned i = 0; i < piece_size; i += 16) {
        const __m128i v = load16(p + i);
        const __m128i closes = _mm_cmpeq_epi8(v, _mm_set1_epi8('}'));
        m.braces |= bits_of(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('{')), closes), i);
        m.closes |= bits_of(closes, i);
        m.line_feeds |= bits_of(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')), i);
        m.nuls |= bits_of(_mm_cmpeq_epi8(v, _mm_setzero_si128()), i);
    }
    return m;
}

// Copies the 64 bytes at p to out if none is a brace or a NUL, and says
// whether it did.
inline bool copy_plain_piece(const char* p, char* out) {
    __m128i special = _mm_setzero_si128();
    for (unsigned i = 0; i < piece_size; i += 16) {
        const __m128i v = load16(p + i);
        store16(out + i, v);
        const __m128i braces = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('{')),
                                            _mm_cmpeq_epi8(v, _mm_set1_epi8('}')));
        special =
            _mm_or_si128(special, _mm_or_si128(braces, _mm_cmpeq_epi8(v, _mm_setzero_si128())));
    }
    return _mm_movemask_epi8(special) == 0;
}

// Copies n bytes, n at most 64, as one copy of 64: it may read and write up
// to 64 bytes past where the n end, so the caller must have that room on both
// sides.
// A fixed length leaves no branch to guess wrong.
inline void copy_run(char* out, const char* src, unsigned) {
    for (unsigned i = 0; i < piece_size; i += 16) {
        store16(out + i, load16(src + i));
    }
}

#endif // __AVX2__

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

inline unsigned lowest_bit(std::uint64_t mask) {
    return static_cast<unsigned>(__builtin_ctzll(mask));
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

// The bits of mask from bit i up; none when i is 64.
inline std::uint64_t bits_from(std::uint64_t mask, unsigned i) {
    return i < 64 ? mask & (~std::uint64_t(0) << i) : 0;
}

} // namespace
