// The naming rule: notes.txt is stripped into notes.strip; and which names
// Windows keeps for its devices.
#pragma once

#include <cstddef>
#include <string_view>

// What derive_output_name adds to the part of the name it keeps, with the
// NUL that ends the name.
constexpr std::size_t output_suffix_size = sizeof ".strip";

// The input name up to its first '.', unless that '.' is its first
// character, followed by ".strip". Only the first '.' counts, even inside a
// directory part, so ./data.txt gives ./data.txt.strip. Written into into,
// with room for input_name.size() + output_suffix_size bytes, as a C
// string; returns its length. Allocates nothing.
std::size_t derive_output_name(std::string_view input_name, char* into);

// True when Windows takes path for a device (CON, NUL, COM1, ...), which
// swallows what is written to it: its last part, after any drive, up to
// its first '.' or ':' and less trailing blanks, is a device's name. Used
// on Windows only, where such an output is refused.
bool is_windows_device_name(std::string_view path);
