// What a console keeps between calls on POSIX systems: nothing; stdio's
// buffers are all (posix/console.cpp).
#pragma once

struct console_state {};
