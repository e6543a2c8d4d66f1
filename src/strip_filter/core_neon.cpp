// The kernel built for NEON, which every 64-bit ARM processor has.
#define UNBRACE_CORE neon

#include "primitives_neon.h"
#include "strip_kernel.h"
