// A build whose only core is the baseline, which runs on every processor
// of its kind: nothing to ask.
#include "cpu_features.h"

cpu_features detect_cpu_features() {
    return 0;
}
