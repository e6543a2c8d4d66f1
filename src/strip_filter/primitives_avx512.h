// The AVX-512 core's primitives, a whole piece of 64 bytes to a register:
// compares give the masks straight into mask registers, and vpcompressb
// (VBMI2) gathers a piece's kept bytes in one instruction, however many
// runs they make. BMI, BMI2, PCLMUL and POPCNT as for AVX2.
#pragma once

#include <cstdint>

#include <immintrin.h>

#include "bit_ops.h"
#include "piece.h"

namespace UNBRACE_CORE {
namespace {

constexpr bool plain_copy_first = false;
constexpr bool compress_every_piece = true;

inline __m512i load_piece(const char* p) {
    return _mm512_loadu_si512(p);
}

inline void store_piece(char* p, __m512i v) {
    _mm512_storeu_si512(p, v);
}

inline std::uint64_t bytes_equal(__m512i v, char c) {
    return _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(c));
}

inline piece_masks masks_of_piece(const char* p) {
    const __m512i v = load_piece(p);
    const std::uint64_t closes = bytes_equal(v, '}');
    // In a general register from the start: GCC otherwise moves it out of
    // its mask register again at each of its uses.
    std::uint64_t line_feeds = bytes_equal(v, '\n');
    __asm__("" : "+r"(line_feeds));
    return piece_masks{bytes_equal(v, '{') | closes, closes, line_feeds,
                       _mm512_testn_epi8_mask(v, v)};
}

// Compared into mask registers: from the bytes tested around the piece,
// the CR LF filter's masks cost it a fifth of its time.
inline void line_break_masks(const char* p, std::uint64_t& break_crs,
                             std::uint64_t& lone_line_feeds) {
    const __mmask64 crs = _mm512_cmpeq_epi8_mask(load_piece(p), _mm512_set1_epi8('\r'));
    break_crs = _mm512_mask_cmpeq_epi8_mask(crs, load_piece(p + 1), _mm512_set1_epi8('\n'));
    lone_line_feeds =
        _mm512_mask_cmpneq_epi8_mask(_mm512_cmpeq_epi8_mask(load_piece(p), _mm512_set1_epi8('\n')),
                                     load_piece(p - 1), _mm512_set1_epi8('\r'));
}

inline std::uint64_t mask_of_byte(const char* p, char c) {
    return bytes_equal(load_piece(p), c);
}

// One copy of 64 whatever n: a fixed length leaves no branch to guess wrong.
inline void copy_run(char* out, const char* src, unsigned) {
    store_piece(out, load_piece(src));
}

// The kept bytes gathered in a register and stored whole, whatever the
// runs: storing the compressed bytes straight to memory (vpcompressb to
// memory) is many times slower on some processors (AMD Zen 4).
inline char* move_kept(const char* p, std::uint64_t keep, std::uint64_t, char* o) {
    store_piece(o, _mm512_maskz_compress_epi8(keep, load_piece(p)));
    return o + __builtin_popcountll(keep);
}

} // namespace
} // namespace UNBRACE_CORE
