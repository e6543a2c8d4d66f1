// What the processor running this has, and the system lets programs use,
// of what the filter's cores need: a small set of bits. detect_cpu_features
// finds them; which file defines it is the build's choice:
// cpu_features_glibc.cpp, where the C library has already asked the
// processor at start-up and keeps its findings; cpu_features_cpuid.cpp,
// which asks the processor itself, elsewhere on x86-64;
// cpu_features_none.cpp where no core needs anything beyond the baseline.
#pragma once

#include <cstdint>

using cpu_features = std::uint32_t;

// Each bit is set only where the system also keeps the registers' state
// for each program (XCR0): a processor may have the instructions while the
// system leaves their registers off, and then they fault.
namespace cpu {
enum : cpu_features {
    avx2 = 1u << 0,
    bmi1 = 1u << 1,
    bmi2 = 1u << 2,
    pclmul = 1u << 3,
    popcnt = 1u << 4,
    avx512f = 1u << 5,
    avx512bw = 1u << 6,
    avx512vbmi2 = 1u << 7,
};
} // namespace cpu

// Asks once a call, all of the bits at a time.
cpu_features detect_cpu_features();
