// The builds of the kernel, each in a file and a namespace of its own, and
// the table a run chooses one from. The baseline core (core_sse2.cpp on
// x86-64, core_neon.cpp on 64-bit ARM, core_portable.cpp elsewhere, the
// build choosing one and naming it UNBRACE_BASELINE_CORE) runs on every
// processor of its kind; on x86-64 the AVX2 core (core_avx2.cpp) and the
// AVX-512 core (core_avx512.cpp) stand beside it. Each does what
// strip_block and strip_crlf_block do, and says what it needs of the
// processor (cpu_features.h): what its file is built for.
#pragma once

#include <cstddef>

#include "cpu_features.h"
#include "strip_filter.h"

namespace sse2 {
std::size_t strip_block(strip_state& state, const char* in, std::size_t size, char* out);
std::size_t strip_crlf_block(strip_state& state, const char* in, std::size_t size, char* out);
} // namespace sse2
namespace avx2 {
constexpr cpu_features needs = cpu::avx2 | cpu::bmi1 | cpu::bmi2 | cpu::pclmul | cpu::popcnt;
std::size_t strip_block(strip_state& state, const char* in, std::size_t size, char* out);
std::size_t strip_crlf_block(strip_state& state, const char* in, std::size_t size, char* out);
} // namespace avx2
namespace avx512 {
constexpr cpu_features needs = avx2::needs | cpu::avx512f | cpu::avx512bw | cpu::avx512vbmi2;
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

// One core: its name, what it needs of the processor (none for the
// baseline), and its two filters.
struct filter_core {
    const char* name;
    cpu_features needs;
    std::size_t (*strip_block)(strip_state& state, const char* in, std::size_t size, char* out);
    std::size_t (*strip_crlf_block)(strip_state& state, const char* in, std::size_t size,
                                    char* out);
};

// The cores this build has, best first; the last, the baseline, needs
// nothing and so fits every processor the build runs on.
extern const filter_core built_cores[];
extern const std::size_t built_core_count;

inline bool fits(const filter_core& core, cpu_features has) {
    return (core.needs & ~has) == 0;
}

// Whether the processor running this has what core needs, asking it (or
// the C library) again.
inline bool fits(const filter_core& core) {
    return fits(core, detect_cpu_features());
}

// The first core of the table that has, fits.
const filter_core& first_fitting(cpu_features has);

// The core for this processor: the first of the table that fits. Asks
// each call; a run asks once, as strip_braces starts, and keeps it.
const filter_core& chosen_core();
