#include <cstdio>

#include "console_system.h"

// Names are bytes here: the console's text passes as it is.
void console_write(console& c, std::string_view text) {
    write_bytes(c, text);
}

int console_read_byte(console&) {
    return std::getchar();
}
