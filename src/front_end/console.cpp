/*
 * A failed write or flush sets a flag that stays set, so console_finish reports earlier losses as
 * well as its own.
 */
#include <cstdio>

#include "console_system.h"

void write_bytes(console& c, std::string_view text) {
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) {
        c.failed = true;
    }
}

void console_flush(console& c) {
    if (std::fflush(stdout) != 0) {
        c.failed = true;
    }
}

bool console_finish(console& c) {
    console_flush(c);
    return !c.failed && !std::ferror(stdout);
}
