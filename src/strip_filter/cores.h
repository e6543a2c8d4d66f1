// The builds of the kernel that strip_block chooses between, each in a file
// and a namespace of its own: the baseline core (core_sse2.cpp on x86-64,
// core_neon.cpp on 64-bit ARM, core_portable.cpp elsewhere, the build
// choosing one and naming it UNBRACE_BASELINE_CORE), and on x86-64 the AVX2
// core beside it (core_avx2.cpp), for processors with AVX2, BMI, BMI2,
// PCLMUL and POPCNT. Each does what strip_block and strip_crlf_block do.
#pragma once

#include <cstddef>

#include "strip_filter.h"

namespace sse2 {
std::size_t strip_block(strip_state& state, const char* in, std::size_t size, char* out);
std::size_t strip_crlf_block(strip_state& state, const char* in, std::size_t size, char* out);
} // namespace sse2
namespace avx2 {
std::size_t strip_block(strip_state& state, const char* in, std::size_t size, char* out);
std::size_t strip_crlf_block(strip_state& state, const char* in, std::size_t size, char* out);
} // namespace avx2
namespace neon {
std::size_t strip_block(strip_state& state, const char* in, std::size_t size, char* out);
std::size_t strip_crlf_block(strip_state& state, const char* in, std::size_t size, char* out);
} // namespace neon
namespace portable {
std::size_t strip_block(strip_state& state, const char* in, std::size_t size, char* out);
std::size_t strip_crlf_block(strip_state& state, const char* in, std::size_t size, char* out);
} // namespace portable
