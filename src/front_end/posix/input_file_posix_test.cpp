// Opening the input where only POSIX systems can show it: a want of open
// files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "input_file.h"
#include "open_files_limit.h"
#include "test_files.h"

namespace {

// No file can be opened any more: that is the system's want, not the file's.
TEST(open_input, says_so_when_no_more_files_can_be_open) {
    const std::filesystem::path folder = fresh_test_folder("input_file");
    const std::string text = (folder / "notes.txt").string();
    write_file(text, "text\n");
    struct rlimit before {};
    ASSERT_TRUE(allow_no_more_open_files(before));
    open_failure why = open_failure::the_file;
    std::FILE* in = open_input(text.c_str(), why);
    ASSERT_TRUE(allow_open_files_again(before));
    EXPECT_EQ(in, nullptr);
    EXPECT_EQ(why, open_failure::too_many_open_files);
    if (in != nullptr) {
        std::fclose(in);
    }
    std::filesystem::remove_all(folder);
}

} // namespace
