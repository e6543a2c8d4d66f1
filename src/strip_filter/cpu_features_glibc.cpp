// The C library (glibc 2.33 and later) asked the processor at start-up,
// read XCR0 and keeps what is usable: "active" here means both the
// processor has it and the system enabled it. Asking again would cost a
// CPUID each, several microseconds apiece in a virtual machine.
#include <sys/platform/x86.h>

#include "cpu_features.h"

cpu_features detect_cpu_features() {
    const struct {
        bool active;
        cpu_features bit;
    } features[] = {
        {CPU_FEATURE_ACTIVE(AVX2), cpu::avx2},
        {CPU_FEATURE_ACTIVE(BMI1), cpu::bmi1},
        {CPU_FEATURE_ACTIVE(BMI2), cpu::bmi2},
        {CPU_FEATURE_ACTIVE(PCLMULQDQ), cpu::pclmul},
        {CPU_FEATURE_ACTIVE(POPCNT), cpu::popcnt},
        {CPU_FEATURE_ACTIVE(AVX512F), cpu::avx512f},
        {CPU_FEATURE_ACTIVE(AVX512BW), cpu::avx512bw},
        {CPU_FEATURE_ACTIVE(AVX512_VBMI2), cpu::avx512vbmi2},
    };
    cpu_features found = 0;
    for (const auto& f : features) {
        found |= f.active ? f.bit : 0;
    }
    return found;
}
