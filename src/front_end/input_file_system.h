// What each system does its own way for input_file.cpp, beside
// open_input, which each defines: posix/input_file.cpp and
// windows/input_file.cpp, the build choosing one.
#pragma once

#include "input_file.h"

// The failure that system_error, the system's own code, tells of where it
// tells more than errno; errno_says elsewhere, and where it is 0.
open_failure refined_by_system_error(open_failure errno_says, unsigned long system_error);
