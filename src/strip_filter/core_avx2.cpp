// The kernel built for AVX2, BMI, BMI2, PCLMUL and POPCNT (unbrace_core
// gives this file their flags), for the processors that have them.
#include "cpu_features.h"

namespace UNBRACE_CORE {
constexpr cpu_features needs = cpu::avx2 | cpu::bmi1 | cpu::bmi2 | cpu::pclmul | cpu::popcnt;
} // namespace UNBRACE_CORE

#include "primitives_avx2.h"
#include "strip_kernel.h"
