// The table of cores, and the choice of one: the first whose needs the
// processor running this has.
#include "cores.h"

#define UNBRACE_NAME_OF(core) #core
#define UNBRACE_NAME(core) UNBRACE_NAME_OF(core)

extern const filter_core built_cores[] = {
#if UNBRACE_AVX512_CORE
    {"avx512", avx512::needs, avx512::strip_block, avx512::strip_crlf_block},
#endif
#if UNBRACE_AVX2_CORE
    {"avx2", avx2::needs, avx2::strip_block, avx2::strip_crlf_block},
#endif
    {UNBRACE_NAME(UNBRACE_BASELINE_CORE), 0, UNBRACE_BASELINE_CORE::strip_block,
     UNBRACE_BASELINE_CORE::strip_crlf_block},
};

extern const std::size_t built_core_count = sizeof built_cores / sizeof built_cores[0];

const filter_core& first_fitting(cpu_features has) {
    for (std::size_t i = 0; i + 1 < built_core_count; ++i) {
        if (fits(built_cores[i], has)) {
            return built_cores[i];
        }
    }
    return built_cores[built_core_count - 1];
}

const filter_core& chosen_core() {
    return first_fitting(detect_cpu_features());
}
