#include <cerrno>

#include <io.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <windows.h>

#include "input_file_system.h"
#include "wide_name.h"

// The C runtime maps some of the system's codes for a want of memory or of
// handles to errno values that say nothing (EINVAL): the system's own code
// decides.
open_failure refined_by_system_error(open_failure errno_says, unsigned long system_error) {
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
    default:
        return errno_says;
    }
}

// Binary: the filter takes CR LF text as it stands, and
// windows/text_files.cpp ends it at a Ctrl-Z. By the wide name, which
// reaches every name the system has.
std::FILE* open_input(const char* name, open_failure& why) {
    errno = 0;
    _doserrno = 0;
    const wide_name wide(name);
    if (!wide.whole()) {
        why = open_failure::out_of_memory;
        return nullptr;
    }
    std::FILE* in = _wfopen(wide.c_str(), L"rb");
    if (in == nullptr) {
        why = open_failure_of(errno, _doserrno);
        return nullptr;
    }
    struct _stat64 st {};
    if (_fstat64(_fileno(in), &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFDIR) {
        std::fclose(in);
        why = open_failure::the_file;
        return nullptr;
    }
    return in;
}
