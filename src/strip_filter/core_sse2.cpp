// The kernel built for SSE2, which every x86-64 processor has.
#include "cpu_features.h"

namespace UNBRACE_CORE {
constexpr cpu_features needs = 0;
} // namespace UNBRACE_CORE

#include "primitives_sse2.h"
#include "strip_kernel.h"
