// strip_block built with AVX2, for the processors that have it.
#include "strip_core.h"

std::size_t strip_block_avx2(strip_state& state, const char* in, std::size_t size, char* out) {
    return strip_block_here(state, in, size, out);
}
