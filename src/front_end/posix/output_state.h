// What an output_file keeps on POSIX systems: the output's folder, open,
// so that every name after it is relative to it, and an unnamed file's
// own descriptor, to name it by (posix/output_file.cpp).
#pragma once

struct output_state {
    int folder_fd = -1; // the folder; the output's names are in it
    int kept_fd = -1;   // an unnamed file's, past its stream's close
};
