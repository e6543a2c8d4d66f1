// The kernel built for NEON, which every 64-bit ARM processor has.
#define UNBRACE_CORE neon

#include "cores.h"
#include "primitives_neon.h"
#include "strip_kernel.h"

namespace neon {

std::size_t strip_block(strip_state& state, const char* in, std::size_t size, char* out) {
    return strip_block_here<false>(state, in, size, out);
}

std::size_t strip_crlf_block(strip_state& state, const char* in, std::size_t size, char* out) {
    return strip_block_here<true>(state, in, size, out);
}

} // namespace neon
