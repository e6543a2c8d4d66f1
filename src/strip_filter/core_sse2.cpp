// The kernel built for SSE2, which every x86-64 processor has.
#define UNBRACE_CORE sse2

#include "cores.h"
#include "primitives_sse2.h"
#include "strip_kernel.h"

namespace sse2 {

std::size_t strip_block(strip_state& state, const char* in, std::size_t size, char* out) {
    return strip_block_here<false>(state, in, size, out);
}

std::size_t strip_crlf_block(strip_state& state, const char* in, std::size_t size, char* out) {
    return strip_block_here<true>(state, in, size, out);
}

} // namespace sse2
