// The builds of the kernel, one a core, each in a file and a namespace of
// its own (core_NAME.cpp, built by CMakeLists.txt's unbrace_core), and the
// table a run chooses one from. Each core's kernel makes its own row
// (strip_kernel.h): its name, what it needs of the processor (cpu_features.h)
// and its two filters, which do what strip_block and strip_crlf_block do.
#pragma once

#include <cstddef>

#include "cpu_features.h"
#include "strip_filter.h"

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
extern const filter_core* const built_cores[];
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
