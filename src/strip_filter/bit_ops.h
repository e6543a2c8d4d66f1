// Operations on the 64-bit masks. Where the core is built with BMI, BMI2 or
// PCLMUL, one instruction does what a few would.
#pragma once

#include <cstdint>

#if defined(__BMI__) || defined(__BMI2__) || defined(__PCLMUL__)
#include <immintrin.h>
#endif

namespace UNBRACE_CORE {
namespace {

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

// The bits of mask below bit i; all of them when i is 64.
inline std::uint64_t bits_below(std::uint64_t mask, unsigned i) {
#if defined(__BMI2__)
    return _bzhi_u64(mask, i);
#else
    return i < 64 ? mask & ((std::uint64_t(1) << i) - 1) : mask;
#endif
}

// The bits of mask from bit i up; none when i is 64.
inline std::uint64_t bits_from(std::uint64_t mask, unsigned i) {
    return i < 64 ? mask & (~std::uint64_t(0) << i) : 0;
}

// The number of bits set. Without POPCNT, GCC calls a library routine for
// it; a few shifts and one multiplication cost less, and take no call.
inline unsigned count_bits(std::uint64_t x) {
#if defined(__POPCNT__) || defined(__aarch64__)
    return static_cast<unsigned>(__builtin_popcountll(x));
#else
    x -= (x >> 1) & 0x5555555555555555u;
    x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
    x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fu;
    return static_cast<unsigned>((x * 0x0101010101010101u) >> 56);
#endif
}

// Bit i of the result is the parity of bits 0 to i of x: the carry-less
// product of x and all ones, or a few shifts.
inline std::uint64_t prefix_xor(std::uint64_t x) {
#if defined(__PCLMUL__)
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

} // namespace
} // namespace UNBRACE_CORE
