// How the end-to-end harness starts a program besides its arguments; each
// system's child_process.h (posix/, windows/) takes it.
#pragma once

#include <string>
#include <vector>

// How a program starts besides its arguments. Left as they are, it has the
// test's own limits, umask and standard error. The limits, the umask,
// SIGPIPE and standard error hold on POSIX only.
struct start_options {
    std::vector<std::string> before = {}; // a program that starts it, as timeout 60: its words
    long stack_kib = 0;                   // RLIMIT_STACK in KiB, as ulimit -s; 0 for the test's
    long address_space_kib = 0;           // RLIMIT_AS in KiB, as ulimit -v; 0 for the test's
    long file_size_bytes = 0;             // RLIMIT_FSIZE in bytes; 0 for the test's
    long open_files = 0;                  // RLIMIT_NOFILE, as ulimit -n; 0 for the test's
    std::string errors_to = {};           // a file made for its standard error; empty: the test's
    int umask_bits = -1;                  // as umask; -1 for the test's
    bool pipe_signal_ignored = false;     // SIGPIPE ignored, as by trap '' PIPE
};
