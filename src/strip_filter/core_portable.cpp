// The kernel built in plain C++, for any processor.
#define UNBRACE_CORE portable

#include "primitives_portable.h"
#include "strip_kernel.h"
