// Where the C library keeps no findings of its own (older glibc, MinGW,
// other C libraries): the compiler's runtime asks the processor, and XCR0
// tells what register state the system saves and restores for each
// program, where CPUID's OSXSAVE says the system manages it.
#include <cpuid.h>

#include "cpu_features.h"

namespace {

// XCR0, or 0 where the system does not manage the register state.
unsigned long long kept_state() {
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0 || (ecx & bit_OSXSAVE) == 0) {
        return 0;
    }
    unsigned low = 0;
    unsigned high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (static_cast<unsigned long long>(high) << 32) | low;
}

// XCR0's bits 1, the SSE registers, and 2, the upper halves of the AVX
// ones; and for AVX-512 bits 5, the mask registers, 6, the upper halves of
// zmm0 to zmm15, and 7, zmm16 to zmm31.
constexpr unsigned long long avx_state = 0x06;
constexpr unsigned long long avx512_state = 0xe6;

} // namespace

cpu_features detect_cpu_features() {
    __builtin_cpu_init();
    const unsigned long long state = kept_state();
    const bool avx = (state & avx_state) == avx_state;
    const bool avx512 = (state & avx512_state) == avx512_state;
    const struct {
        bool present;
        cpu_features bit;
    } features[] = {
        {avx && __builtin_cpu_supports("avx2"), cpu::avx2},
        {__builtin_cpu_supports("bmi") != 0, cpu::bmi1},
        {__builtin_cpu_supports("bmi2") != 0, cpu::bmi2},
        {__builtin_cpu_supports("pclmul") != 0, cpu::pclmul},
        {__builtin_cpu_supports("popcnt") != 0, cpu::popcnt},
        {avx512 && __builtin_cpu_supports("avx512f"), cpu::avx512f},
        {avx512 && __builtin_cpu_supports("avx512bw"), cpu::avx512bw},
        {avx512 && __builtin_cpu_supports("avx512vbmi2"), cpu::avx512vbmi2},
    };
    cpu_features found = 0;
    for (const auto& f : features) {
        found |= f.present ? f.bit : 0;
    }
    return found;
}
