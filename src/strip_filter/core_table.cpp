// The table of cores, and the choice of one: the first whose needs the
// processor running this has.
#include "cores.h"

// built_cores.def, which the build writes, names the build's cores, best
// first, each as UNBRACE_BUILT_CORE(NAME); each core's kernel defines its
// row, NAME::row.
#define UNBRACE_BUILT_CORE(core)                                                                   \
    namespace core {                                                                               \
    extern const filter_core row;                                                                  \
    }
#include "built_cores.def"
#undef UNBRACE_BUILT_CORE

#define UNBRACE_BUILT_CORE(core) &core::row,
extern const filter_core* const built_cores[] = {
#include "built_cores.def"
};
#undef UNBRACE_BUILT_CORE

extern const std::size_t built_core_count = sizeof built_cores / sizeof built_cores[0];

const filter_core& first_fitting(cpu_features has) {
    for (std::size_t i = 0; i + 1 < built_core_count; ++i) {
        if (fits(*built_cores[i], has)) {
            return *built_cores[i];
        }
    }
    return *built_cores[built_core_count - 1];
}

const filter_core& chosen_core() {
    return first_fitting(detect_cpu_features());
}
