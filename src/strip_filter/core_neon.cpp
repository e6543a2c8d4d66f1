// The kernel built for NEON, which every 64-bit ARM processor has.
#include "cpu_features.h"

namespace UNBRACE_CORE {
constexpr cpu_features needs = 0;
} // namespace UNBRACE_CORE

#include "primitives_neon.h"
#include "strip_kernel.h"
