// The kernel built in plain C++, for any processor.
#include "cpu_features.h"

namespace UNBRACE_CORE {
constexpr cpu_features needs = 0;
} // namespace UNBRACE_CORE

#include "primitives_portable.h"
#include "strip_kernel.h"
