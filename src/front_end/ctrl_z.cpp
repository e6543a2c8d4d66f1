#include "ctrl_z.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr char ctrl_z = '\x1a';

} // namespace

std::size_t bytes_before_ctrl_z(const char* bytes, std::size_t size) {
    std::size_t at = 0;
#if defined(__SSE2__)
    // Sixty-four bytes to a test: the C runtime's memchr that MinGW links
    // goes a byte at a time under Wine, many times slower (bench/README.md,
    // "Measured choices").
    const __m128i wanted = _mm_set1_epi8(ctrl_z);
    for (; size - at >= 64; at += 64) {
        const char* const p = bytes + at;
        __m128i found = _mm_setzero_si128();
        for (int i = 0; i < 64; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            found = _mm_or_si128(found, _mm_cmpeq_epi8(v, wanted));
        }
        if (_mm_movemask_epi8(found) != 0) {
            break;
        }
    }
#endif
    // memchr wants a real buffer even for no bytes.
    const void* const found = at < size ? std::memchr(bytes + at, ctrl_z, size - at) : nullptr;
    return found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - bytes)
                            : size;
}
