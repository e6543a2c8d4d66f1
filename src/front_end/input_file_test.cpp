#include "input_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "test_files.h"

namespace {

struct failure_case {
    int error;
    unsigned long system_error;
    open_failure expected;
};

// What the file causes is the file's; a want of memory or of open files is
// the system's, whatever the file.
TEST(open_failure_of, tells_the_file_from_the_system) {
    const failure_case cases[] = {
        {ENOENT, 0, open_failure::the_file},
        {EACCES, 0, open_failure::the_file},
        {EISDIR, 0, open_failure::the_file},
        {ENAMETOOLONG, 0, open_failure::the_file},
        {ENOTDIR, 0, open_failure::the_file},
        {ELOOP, 0, open_failure::the_file},
        {EINVAL, 0, open_failure::the_file},
        {0, 0, open_failure::the_file},
        {ENOMEM, 0, open_failure::out_of_memory},
        {EMFILE, 0, open_failure::too_many_open_files},
        {ENFILE, 0, open_failure::too_many_open_files},
    };
    for (const failure_case& c : cases) {
        EXPECT_EQ(open_failure_of(c.error, c.system_error), c.expected)
            << "errno " << c.error << ", system error " << c.system_error;
    }
}

// The Windows system's own codes are in windows/input_file_windows_test.cpp.

// From the file's side, as open_input meets it; a want of open files is in
// posix/input_file_posix_test.cpp.
TEST(open_input, says_why_it_cannot_open) {
    const std::filesystem::path folder = fresh_test_folder("input_file");
    const std::string text = (folder / "notes.txt").string();
    write_file(text, "text\n");
    open_failure why = open_failure::out_of_memory;
    std::FILE* in = open_input(text.c_str(), why);
    EXPECT_NE(in, nullptr);
    if (in != nullptr) {
        std::fclose(in);
    }
    for (const std::string& name : {(folder / "missing.txt").string(), folder.string(),
                                    (folder / "notes.txt" / "below").string()}) {
        why = open_failure::out_of_memory;
        EXPECT_EQ(open_input(name.c_str(), why), nullptr) << name;
        EXPECT_EQ(why, open_failure::the_file) << name;
    }
    std::filesystem::remove_all(folder);
}

} // namespace
