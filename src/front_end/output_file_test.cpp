/*
 * Drives the output file through open, write and then finish or abandon, in a scratch folder that
 * starts with just the input, notes.txt. Each case compares the output's text and the folder's
 * whole listing, so a stray temporary file fails it as surely as wrong text does. The remaining
 * cases cover names that cannot be opened and telling the input apart from other files.
 */
#include "output_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "input_file.h"
#include "output_file_fixture.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

// The cases only POSIX systems have are in posix/output_file_posix_test.cpp.

TEST_F(output_file_in_folder, appears_only_when_finished) {
    write_file(path("notes.strip"), "earlier\n");
    output_file out;
    ASSERT_TRUE(open_output(out, path("notes.strip").c_str(), input));
    std::fputs("new", out.stream);
    // Pushes the text out of stdio's buffer; otherwise the next check would pass even if the
    // stream were writing straight into notes.strip.
    std::fflush(out.stream);
    EXPECT_EQ(read_file(path("notes.strip")), "earlier\n") << "seen half-written";
    // Without a name where the folder allows it, else by one that says what
    // it is, beside the output.
    EXPECT_EQ(out.unnamed, takes_unnamed_files(folder));
    const std::vector<std::string> during = listing();
    if (out.unnamed) {
        EXPECT_EQ(during, (std::vector<std::string>{"notes.strip", "notes.txt"}));
    } else {
        ASSERT_EQ(during.size(), 3u);
        // Index 1 relies on name order: notes.strip, then notes.strip.unfinished-..., then
        // notes.txt.
        EXPECT_EQ(during[1].rfind("notes.strip.unfinished-", 0), 0u) << during[1];
    }
    ASSERT_TRUE(finish_output(out));
    EXPECT_EQ(read_file(path("notes.strip")), "new");
    EXPECT_EQ(listing(), (std::vector<std::string>{"notes.strip", "notes.txt"}));
}

TEST_F(output_file_in_folder, a_name_too_long_for_its_temporary_still_works) {
    // NAME.strip fits; NAME.strip.unfinished-XXXXXX would not.
    const std::size_t room = room_for_a_name_in(folder);
    // The six bytes of .strip fill the name to exactly room: with room 255, 249 n's and 6 make
    // 255, and the 18 of .unfinished-XXXXXX would overflow it.
    const std::string last = std::string(room - 6, 'n') + ".strip";
    for (const bool existed : {false, true}) {
        if (existed) {
            // The first pass left "new" here; without this reset the second would pass even if
            // nothing were written.
            write_file(folder / last, "earlier\n");
        }
        EXPECT_TRUE(write_output((folder / last).string(), "new")) << "existed: " << existed;
        EXPECT_EQ(read_file(folder / last), "new");
        EXPECT_EQ(listing(), (std::vector<std::string>{last, "notes.txt"}));
    }
}

TEST_F(output_file_in_folder, abandoned_leaves_the_earlier_output_and_nothing_else) {
    write_file(path("notes.strip"), "earlier\n");
    output_file out;
    ASSERT_TRUE(open_output(out, path("notes.strip").c_str(), input));
    std::fputs("partial", out.stream);
    abandon_output(out);
    EXPECT_EQ(read_file(path("notes.strip")), "earlier\n");
    EXPECT_EQ(listing(), (std::vector<std::string>{"notes.strip", "notes.txt"}));
}

TEST_F(output_file_in_folder, cannot_be_had_where_no_file_can_be_made) {
    fs::create_directory(folder / "notes.strip");
    output_file out;
    EXPECT_FALSE(open_output(out, path("notes.strip").c_str(), input)) << "a folder";
    EXPECT_EQ(open_failure_of(out.error), open_failure::the_file) << "a folder";
    EXPECT_FALSE(open_output(out, path("missing/notes.strip").c_str(), input)) << "no such folder";
    EXPECT_EQ(open_failure_of(out.error), open_failure::the_file) << "no such folder";
    // notes.strip is the folder made above, so neither refused open left anything.
    EXPECT_EQ(listing(), (std::vector<std::string>{"notes.strip", "notes.txt"}));
}

TEST_F(output_file_in_folder, knows_its_input_by_any_name) {
    EXPECT_TRUE(is_input_file(input, path("notes.txt").c_str()));
    EXPECT_FALSE(is_input_file(input, path("missing.strip").c_str()));
    write_file(path("other.strip"), "input\n");
    EXPECT_FALSE(is_input_file(input, path("other.strip").c_str())) << "same text, another file";
    std::error_code no_link;
    // With an error_code, a file system that has no hard links skips the check instead of
    // throwing.
    fs::create_hard_link(folder / "notes.txt", folder / "hard.strip", no_link);
    if (!no_link) {
        EXPECT_TRUE(is_input_file(input, path("hard.strip").c_str()));
    }
}

} // namespace
