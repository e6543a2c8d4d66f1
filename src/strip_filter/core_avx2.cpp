// The kernel built for AVX2, BMI, BMI2, PCLMUL and POPCNT, for the
// processors that have them.
#define UNBRACE_CORE avx2

#include "cores.h"
#include "primitives_avx2.h"
#include "strip_kernel.h"

namespace avx2 {

std::size_t strip_block(strip_state& state, const char* in, std::size_t size, char* out) {
    return strip_block_here<false>(state, in, size, out);
}

std::size_t strip_crlf_block(strip_state& state, const char* in, std::size_t size, char* out) {
    return strip_block_here<true>(state, in, size, out);
}

} // namespace avx2
