// Stripping one open file into another as the system's text streams have
// them. On Windows both are open in binary, the filter takes the CR LF
// line breaks of a text stream itself, the text ending at a Ctrl-Z
// (windows/text_files.cpp); elsewhere bytes pass as they are
// (posix/text_files.cpp).
#pragma once

#include <cstdio>

#include "strip_filter.h"

strip_result strip_text_file(std::FILE* in, std::FILE* out);
