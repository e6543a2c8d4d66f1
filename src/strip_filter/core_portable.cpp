// The kernel built in plain C++, for any processor.
#define UNBRACE_CORE portable

#include "cores.h"
#include "primitives_portable.h"
#include "strip_kernel.h"

namespace portable {

std::size_t strip_block(strip_state& state, const char* in, std::size_t size, char* out) {
    return strip_block_here<false>(state, in, size, out);
}

std::size_t strip_crlf_block(strip_state& state, const char* in, std::size_t size, char* out) {
    return strip_block_here<true>(state, in, size, out);
}

} // namespace portable
