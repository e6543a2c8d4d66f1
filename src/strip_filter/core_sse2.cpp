// The kernel built for SSE2, which every x86-64 processor has.
#define UNBRACE_CORE sse2

#include "primitives_sse2.h"
#include "strip_kernel.h"
