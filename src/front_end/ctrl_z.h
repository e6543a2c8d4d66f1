// Where a Windows text stream ends: at the first Ctrl-Z (0x1A), nothing
// after it read. windows/text_files.cpp cuts each block it reads there; the
// scan is plain bytes, built and tested on every system.
#pragma once

#include <cstddef>

// How many of the size bytes at bytes come before the first Ctrl-Z: size
// where there is none.
std::size_t bytes_before_ctrl_z(const char* bytes, std::size_t size);
