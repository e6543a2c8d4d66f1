// The builds of the kernel, each in a file and a namespace of its own, and
// the table a run chooses one from. The baseline core (core_sse2.cpp on
// x86-64, core_neon.cpp on 64-bit ARM, core_portable.cpp elsewhere, the
// build choosing one and naming it UNBRACE_BASELINE_CORE) runs on every
// processor of its kind; on x86-64 the AVX2 core (core_avx2.cpp) and the
// AVX-512 core (core_avx512.cpp) stand beside it. Each does what
// strip_block and strip_crlf_block do.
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
namespace avx512 {
std::size_t strip_block(strip_state& state, const char* in, std::size_t size, char* out);
std::size_t strip_crlf_block(strip_state& state, const char* in, std::size_t size, char* out);
} // namespace avx512
namespace neon {
std::size_t strip_block(strip_state& state, const char* in, std::size_t size, char* out);
std::size_t strip_crlf_block(strip_state& state, const char* in, std::size_t size, char* out);
} // namespace neon
namespace portable {
std::size_t strip_block(strip_state& state, const char* in, std::size_t size, char* out);
std::size_t strip_crlf_block(strip_state& state, const char* in, std::size_t size, char* out);
} // namespace portable

// One core: its name, whether the processor running this has what it needs
// (and the system has enabled it), and its two filters.
struct filter_core {
    const char* name;
    bool (*fits)();
    std::size_t (*strip_block)(strip_state& state, const char* in, std::size_t size, char* out);
    std::size_t (*strip_crlf_block)(strip_state& state, const char* in, std::size_t size,
                                    char* out);
};

// The cores this build has, best first; the last, the baseline, fits every
// processor the build runs on.
extern const filter_core built_cores[];
extern const std::size_t built_core_count;

// The first core of the table that fits, found on the first call and kept
// for the rest of the run.
const filter_core& chosen_core();
