// The kernel built for AVX-512 F, BW and VBMI2, with AVX2, BMI, BMI2, PCLMUL
// and POPCNT, for the processors that have them.
#define UNBRACE_CORE avx512

#include "primitives_avx512.h"
#include "strip_kernel.h"
