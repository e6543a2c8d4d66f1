/*
 * Passes both open streams to strip_braces and returns its result unchanged.
 */
#include "text_files.h"

strip_result strip_text_file(std::FILE* in, std::FILE* out) {
    return strip_braces(in, out);
}
