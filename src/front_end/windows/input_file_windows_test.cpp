// Why a file could not be opened, as Windows tells it: beside errno, the
// system's own code.
#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>

#include "input_file.h"

namespace {

struct failure_case {
    int error;
    unsigned long system_error;
    open_failure expected;
};

// The C runtime maps some of the system's codes to errno values that say
// nothing (EINVAL); the system's own code decides.
TEST(open_failure_of, takes_the_systems_own_code) {
    const failure_case cases[] = {
        {ENOENT, ERROR_FILE_NOT_FOUND, open_failure::the_file},
        {ENOENT, ERROR_PATH_NOT_FOUND, open_failure::the_file},
        {EACCES, ERROR_ACCESS_DENIED, open_failure::the_file},
        {EACCES, ERROR_SHARING_VIOLATION, open_failure::the_file},
        {EINVAL, ERROR_INVALID_NAME, open_failure::the_file},
        {ENOMEM, ERROR_NOT_ENOUGH_MEMORY, open_failure::out_of_memory},
        {EINVAL, ERROR_OUTOFMEMORY, open_failure::out_of_memory},
        {EINVAL, ERROR_NO_SYSTEM_RESOURCES, open_failure::out_of_memory},
        {EINVAL, ERROR_NONPAGED_SYSTEM_RESOURCES, open_failure::out_of_memory},
        {EINVAL, ERROR_COMMITMENT_LIMIT, open_failure::out_of_memory},
        {ENOMEM, ERROR_NOT_ENOUGH_QUOTA, open_failure::out_of_memory},
        {EMFILE, ERROR_TOO_MANY_OPEN_FILES, open_failure::too_many_open_files},
        {EMFILE, 0, open_failure::too_many_open_files},
    };
    for (const failure_case& c : cases) {
        EXPECT_EQ(open_failure_of(c.error, c.system_error), c.expected)
            << "errno " << c.error << ", system error " << c.system_error;
    }
}

} // namespace
