/*
 * Opens the input and sorts a failed open into one of three causes. open_input clears the error
 * codes, tries the open, and passes what a failure left behind to open_failure_of. A stream that
 * did open goes through is_folder before the caller, who must close it, gets it.
 */
#include "input_file.h"

#include <cerrno>

#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#include <stdlib.h>
#include <windows.h>

#include "windows/wide_name.h"
#endif

namespace {

// Asks about the open stream, not the name, so the answer is for the very file opened; a failed
// query counts as no folder.
bool is_folder(std::FILE* f) {
#ifdef _WIN32
    struct _stat64 st {};
    return _fstat64(_fileno(f), &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFDIR;
#else
    struct stat st {};
    return fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode);
#endif
}

} // namespace

open_failure open_failure_of(int error, unsigned long system_error) {
#ifdef _WIN32
    // Looked at before errno: EINVAL with ERROR_OUTOFMEMORY gives out_of_memory, where EINVAL
    // alone would give the_file.
    switch (system_error) {
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_NOT_ENOUGH_QUOTA:
    case ERROR_NO_SYSTEM_RESOURCES:
    case ERROR_NONPAGED_SYSTEM_RESOURCES:
    case ERROR_PAGED_SYSTEM_RESOURCES:
    case ERROR_WORKING_SET_QUOTA:
    case ERROR_PAGEFILE_QUOTA:
    case ERROR_COMMITMENT_LIMIT:
        return open_failure::out_of_memory;
    case ERROR_TOO_MANY_OPEN_FILES:
        return open_failure::too_many_open_files;
    // Any other code, 0 included, leaves the choice to errno.
    default:
        break;
    }
#else
    (void)system_error;
#endif
    switch (error) {
    case ENOMEM:
        return open_failure::out_of_memory;
    case EMFILE:
    case ENFILE:
        return open_failure::too_many_open_files;
    default:
        return open_failure::the_file;
    }
}

std::FILE* open_input(const char* name, open_failure& why) {
    errno = 0;
#ifdef _WIN32
    _doserrno = 0;
    const wide_name wide(name);
    if (!wide.whole()) {
        why = open_failure::out_of_memory;
        return nullptr;
    }
    std::FILE* in = _wfopen(wide.c_str(), L"rb"); // text_files.cpp translates
    if (in == nullptr) {
        why = open_failure_of(errno, _doserrno);
        return nullptr;
    }
#else
    std::FILE* in = std::fopen(name, "r");
    if (in == nullptr) {
        why = open_failure_of(errno);
        return nullptr;
    }
#endif
    if (is_folder(in)) {
        std::fclose(in);
        why = open_failure::the_file;
        return nullptr;
    }
    // why is left as the caller set it.
    return in;
}
