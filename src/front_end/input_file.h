// Opening the file to strip.
#pragma once

#include <cstdio>
#include <string>

// Opens name for reading, on Windows in binary (text_files.h translates the
// text); null when it cannot be opened or is a folder, which some systems
// let fopen open.
std::FILE* open_input(const std::string& name);
