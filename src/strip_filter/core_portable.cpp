// The kernel built in plain C++, for any processor.
#define UNBRACE_CORE portable

#include "cores.h"
#include "primitives_portable.h"
#include "strip_kernel.h"

namespace portable {

std::size_t strip_block(strip_state& state, const char* in, std::size_t size, char* out) {
    return strip_block_here(state, in, size, out);
}

} // namespace portable
