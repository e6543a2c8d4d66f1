// Opening the file to strip, and why opening a file failed.
#pragma once

#include <cstdio>

// Why a file could not be opened: the file's own doing (it is missing, not
// readable by this user, a folder, a name the system refuses, a loop of
// links) or the system's want of memory or of open files.
enum class open_failure { the_file, out_of_memory, too_many_open_files };

// The failure that error, an errno value, tells of; on Windows
// system_error, the system's own code (_doserrno), where not 0, tells
// more.
open_failure open_failure_of(int error, unsigned long system_error = 0);

// Opens name for reading, on Windows in binary (text_files.h says how its
// text is read). Null, with why set, when it cannot be opened or is a
// folder, which some systems let fopen open.
std::FILE* open_input(const char* name, open_failure& why);
