// The kernel built for AVX-512 F, BW and VBMI2, with AVX2, BMI, BMI2, PCLMUL
// and POPCNT (unbrace_core gives this file their flags), for the processors
// that have them.
#include "cpu_features.h"

namespace UNBRACE_CORE {
constexpr cpu_features needs = cpu::avx2 | cpu::bmi1 | cpu::bmi2 | cpu::pclmul | cpu::popcnt |
                               cpu::avx512f | cpu::avx512bw | cpu::avx512vbmi2;
} // namespace UNBRACE_CORE

#include "primitives_avx512.h"
#include "strip_kernel.h"
