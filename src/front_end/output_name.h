// The naming rule: notes.txt is stripped into notes.strip.
#pragma once

#include <string>
#include <string_view>

// The input name up to its first '.', unless that '.' is its first
// character, followed by ".strip". Only the first '.' counts, even inside a
// directory part, so ./data.txt gives ./data.txt.strip.
std::string derive_output_name(std::string_view input_name);
