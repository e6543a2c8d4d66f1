// The kernel built for AVX2, BMI, BMI2, PCLMUL and POPCNT, for the
// processors that have them.
#define UNBRACE_CORE avx2

#include "primitives_avx2.h"
#include "strip_kernel.h"
