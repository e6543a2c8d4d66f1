// What console.cpp shares with each system's console file
// (posix/console.cpp, windows/console.cpp), the build choosing one.
#pragma once

#include <string_view>

#include "console.h"

// Writes text to standard output as bytes, through stdio.
void write_bytes(console& c, std::string_view text);
