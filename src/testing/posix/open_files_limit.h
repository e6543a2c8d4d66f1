// For the tests of a want of open files: the limit on open files set to
// those open now, so that the next open fails, and set back after.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

// Sets the limit, keeping the one before in before; false where it cannot.
inline bool allow_no_more_open_files(struct rlimit& before) {
    if (getrlimit(RLIMIT_NOFILE, &before) != 0) {
        return false;
    }
    const int next = dup(0); // the lowest descriptor free now
    if (next == -1) {
        return false;
    }
    close(next);
    struct rlimit limit = before;
    limit.rlim_cur = static_cast<rlim_t>(next);
    return setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

inline bool allow_open_files_again(const struct rlimit& before) {
    return setrlimit(RLIMIT_NOFILE, &before) == 0;
}
