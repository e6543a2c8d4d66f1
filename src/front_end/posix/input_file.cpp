/*
 * Opens the input for reading, turning a failed open's errno, or a folder found under the name,
 * into a reason beside the null returned.
 */
#include <cerrno>

#include <sys/stat.h>

#include "input_file_system.h"

// errno says it all here.
open_failure refined_by_system_error(open_failure errno_says, unsigned long) {
    return errno_says;
}

std::FILE* open_input(const char* name, open_failure& why) {
    errno = 0;
    std::FILE* in = std::fopen(name, "r");
    if (in == nullptr) {
        why = open_failure_of(errno);
        return nullptr;
    }
    // A folder can open for reading and fail only at the first read, so the open descriptor itself
    // is checked.
    struct stat st {};
    if (fstat(fileno(in), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(in);
        why = open_failure::the_file;
        return nullptr;
    }
    return in;
}
