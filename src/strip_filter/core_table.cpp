// The table of cores, and the choice of one: the first that fits the
// processor running this, looked for once a run.
#include "cores.h"

#if UNBRACE_AVX2_CORE
#include <cpuid.h>
#endif

namespace {

bool fits_any_processor() {
    return true;
}

#if UNBRACE_AVX2_CORE
// The register state the system saves and restores for each program (XCR0)
// holds all of components, as the system says where it manages that state
// (OSXSAVE). A processor may have the instructions while the system leaves
// their registers off, and then they fault; the processor's own flags do
// not tell.
bool system_keeps_state(unsigned components) {
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0 || (ecx & bit_OSXSAVE) == 0) {
        return false;
    }
    unsigned low = 0;
    unsigned high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (low & components) == components;
}

// XCR0's bits 1, the SSE registers, and 2, the upper halves of the AVX ones.
constexpr unsigned avx_state = 0x06;

// What core_avx2.cpp is built for.
bool fits_avx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
           __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("pclmul") &&
           __builtin_cpu_supports("popcnt") && system_keeps_state(avx_state);
}

#endif

#if UNBRACE_AVX512_CORE
// And bits 5, the mask registers, 6, the upper halves of zmm0 to zmm15, and
// 7, zmm16 to zmm31.
constexpr unsigned avx512_state = 0xe6;

// What core_avx512.cpp is built for: what core_avx2.cpp is, and AVX-512 F,
// BW and VBMI2. (The build has the AVX2 core wherever it has this one.)
bool fits_avx512() {
    return fits_avx2() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vbmi2") && system_keeps_state(avx512_state);
}
#endif

#define UNBRACE_NAME_OF(core) #core
#define UNBRACE_NAME(core) UNBRACE_NAME_OF(core)

const filter_core& first_fitting() {
    for (std::size_t i = 0; i + 1 < built_core_count; ++i) {
        if (built_cores[i].fits()) {
            return built_cores[i];
        }
    }
    return built_cores[built_core_count - 1];
}

} // namespace

extern const filter_core built_cores[] = {
#if UNBRACE_AVX512_CORE
    {"avx512", fits_avx512, avx512::strip_block, avx512::strip_crlf_block},
#endif
#if UNBRACE_AVX2_CORE
    {"avx2", fits_avx2, avx2::strip_block, avx2::strip_crlf_block},
#endif
    {UNBRACE_NAME(UNBRACE_BASELINE_CORE), fits_any_processor, UNBRACE_BASELINE_CORE::strip_block,
     UNBRACE_BASELINE_CORE::strip_crlf_block},
};

extern const std::size_t built_core_count = sizeof built_cores / sizeof built_cores[0];

const filter_core& chosen_core() {
    static const filter_core& chosen = first_fitting();
    return chosen;
}
