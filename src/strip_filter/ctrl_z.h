// Where a Windows text stream ends: at the first Ctrl-Z (0x1A), nothing
// after it read. Bytes only: the front end owns the files.
#pragma once

#include <cstddef>

// How many of the size bytes at bytes come before the first Ctrl-Z: size
// where there is none.
std::size_t bytes_before_ctrl_z(const char* bytes, std::size_t size);
