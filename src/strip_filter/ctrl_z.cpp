#include "ctrl_z.h"

#include <cstring>

#if defined(__SSE2__)
#define UNBRACE_CORE ctrl_z_sse2
#include "primitives_sse2.h"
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
    using namespace ctrl_z_sse2;
    for (; size - at >= 64; at += 64) {
        const char* const p = bytes + at;
        const vector found =
            either(either(bytes_equal(load(p), ctrl_z), bytes_equal(load(p + 16), ctrl_z)),
                   either(bytes_equal(load(p + 32), ctrl_z), bytes_equal(load(p + 48), ctrl_z)));
        if (bits_of(found) != 0) {
            break;
        }
    }
#endif
    const void* const found = std::memchr(bytes + at, ctrl_z, size - at);
    return found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - bytes)
                            : size;
}
