#include "output_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "input_file.h"
#include "test_files.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// A folder of the test's own, with an input file open for reading.
class output_file_in_folder : public testing::Test {
  protected:
    void SetUp() override {
        folder = fresh_test_folder("output_file");
        write_file(folder / "notes.txt", "input\n");
        input = std::fopen((folder / "notes.txt").string().c_str(), "r");
        ASSERT_NE(input, nullptr);
    }

    void TearDown() override {
        if (input != nullptr) {
            std::fclose(input);
        }
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    std::string path(const char* name) const {
        return (folder / name).string();
    }

    // Writes text through a new output called name and finishes it.
    bool write_output(const std::string& name, const std::string& text) {
        output_file out;
        if (!open_output(out, name.c_str(), input)) {
            return false;
        }
        const bool wrote = std::fputs(text.c_str(), out.stream) >= 0;
        return finish_output(out) && wrote;
    }

    std::vector<std::string> listing() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path folder;
    std::FILE* input = nullptr;
};

// Whether folder lets a file be made without a name (Linux's O_TMPFILE).
bool takes_unnamed_files(const fs::path& folder) {
#ifdef O_TMPFILE
    const int fd = open(folder.string().c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (fd != -1) {
        close(fd);
        return true;
    }
#endif
    (void)folder;
    return false;
}

TEST_F(output_file_in_folder, appears_only_when_finished) {
    write_file(path("notes.strip"), "earlier\n");
    output_file out;
    ASSERT_TRUE(open_output(out, path("notes.strip").c_str(), input));
    std::fputs("new", out.stream);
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
        EXPECT_EQ(during[1].rfind("notes.strip.unfinished-", 0), 0u) << during[1];
    }
    ASSERT_TRUE(finish_output(out));
    EXPECT_EQ(read_file(path("notes.strip")), "new");
    EXPECT_EQ(listing(), (std::vector<std::string>{"notes.strip", "notes.txt"}));
}

TEST_F(output_file_in_folder, a_name_too_long_for_its_temporary_still_works) {
    // NAME.strip fits; NAME.strip.unfinished-XXXXXX would not: in the
    // folder's 255 bytes, and on Windows in the 259 characters of a path
    // (Wine keeps that limit whatever the manifest says).
#ifdef _WIN32
    const std::size_t room = 250 - (folder.string().size() + 1);
#else
    const std::size_t room = 250;
#endif
    const std::string last = std::string(room - 6, 'n') + ".strip";
    for (const bool existed : {false, true}) {
        if (existed) {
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
    EXPECT_EQ(listing(), (std::vector<std::string>{"notes.strip", "notes.txt"}));
}

#ifndef _WIN32
// Where no file can be opened any more, that is what it says, not that the
// output cannot be made: the limit on open files set to those open now.
TEST_F(output_file_in_folder, says_when_no_more_files_can_be_open) {
    struct rlimit before {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    const int next = dup(0);
    ASSERT_NE(next, -1);
    close(next);
    struct rlimit limit = before;
    limit.rlim_cur = static_cast<rlim_t>(next);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    output_file out;
    const bool opened = open_output(out, path("notes.strip").c_str(), input);
    const int error = out.error;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &before), 0);
    EXPECT_FALSE(opened);
    EXPECT_EQ(open_failure_of(error), open_failure::too_many_open_files) << "errno " << error;
    EXPECT_EQ(listing(), (std::vector<std::string>{"notes.txt"}));
}
#endif

TEST_F(output_file_in_folder, knows_its_input_by_any_name) {
    EXPECT_TRUE(is_input_file(input, path("notes.txt").c_str()));
    EXPECT_FALSE(is_input_file(input, path("missing.strip").c_str()));
    write_file(path("other.strip"), "input\n");
    EXPECT_FALSE(is_input_file(input, path("other.strip").c_str())) << "same text, another file";
    std::error_code no_link;
    fs::create_hard_link(folder / "notes.txt", folder / "hard.strip", no_link);
    if (!no_link) {
        EXPECT_TRUE(is_input_file(input, path("hard.strip").c_str()));
    }
}

#ifndef _WIN32

TEST_F(output_file_in_folder, replaces_a_planted_link_and_leaves_what_it_led_to) {
    write_file(path("victim.rc"), "precious\n");
    fs::create_symlink("victim.rc", folder / "sym.strip");
    fs::create_hard_link(folder / "victim.rc", folder / "hard.strip");
    for (const char* name : {"sym.strip", "hard.strip"}) {
        ASSERT_TRUE(write_output(path(name), "new\n")) << name;
        EXPECT_FALSE(fs::is_symlink(folder / name)) << name;
        EXPECT_EQ(read_file(path(name)), "new\n") << name;
        EXPECT_EQ(read_file(path("victim.rc")), "precious\n") << "written through " << name;
    }
    EXPECT_EQ(fs::hard_link_count(folder / "victim.rc"), 1u);
}

TEST_F(output_file_in_folder, takes_the_input_permission_bits_less_the_umask) {
    struct mode_case {
        mode_t input;
        mode_t umask_bits;
        mode_t expected;
    };
    const mode_case cases[] = {
        {0600, 022, 0600}, {0644, 022, 0644},  {0664, 002, 0664},
        {0666, 077, 0600}, {04755, 022, 0755}, {0444, 022, 0444},
    };
    write_file(path("notes.strip"), "earlier, readable by all\n");
    fs::permissions(folder / "notes.strip", fs::perms(0644));
    for (const mode_case& c : cases) {
        ASSERT_EQ(chmod(path("notes.txt").c_str(), c.input), 0);
        const mode_t saved = umask(c.umask_bits);
        const bool wrote = write_output(path("notes.strip"), "new\n");
        umask(saved);
        ASSERT_TRUE(wrote);
        struct stat st {};
        ASSERT_EQ(stat(path("notes.strip").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.expected)
            << std::oct << c.input << " less " << c.umask_bits;
    }
}

TEST_F(output_file_in_folder, writes_a_fifo_of_the_users_own_in_place) {
    ASSERT_EQ(mkfifo(path("pipe.strip").c_str(), 0600), 0);
    // The reader opens first, so the writer's open does not wait.
    const int reader = open(path("pipe.strip").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    output_file out;
    ASSERT_TRUE(open_output(out, path("pipe.strip").c_str(), input));
    EXPECT_TRUE(out.in_place);
    std::fputs("through the pipe", out.stream);
    EXPECT_TRUE(finish_output(out));
    char got[64] = {};
    EXPECT_EQ(read(reader, got, sizeof got), 16);
    EXPECT_STREQ(got, "through the pipe");
    close(reader);
    EXPECT_TRUE(fs::is_fifo(folder / "pipe.strip"));
    EXPECT_EQ(listing(), (std::vector<std::string>{"notes.txt", "pipe.strip"}));
}

TEST_F(output_file_in_folder, replaces_a_fifo_another_user_made_unread) {
    // Only root can give a FIFO to another user.
    ASSERT_EQ(mkfifo(path("pipe.strip").c_str(), 0600), 0);
    if (geteuid() != 0 || chown(path("pipe.strip").c_str(), 65534, 65534) != 0) {
        GTEST_SKIP() << "not root: cannot make another user's FIFO";
    }
    const int reader = open(path("pipe.strip").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(write_output(path("pipe.strip"), "private\n"));
    char got[64] = {};
    EXPECT_LE(read(reader, got, sizeof got), 0) << "the planted FIFO got " << got;
    close(reader);
    EXPECT_TRUE(fs::is_regular_file(folder / "pipe.strip"));
    EXPECT_EQ(read_file(path("pipe.strip")), "private\n");
}

TEST_F(output_file_in_folder, knows_its_input_through_a_fifo) {
    ASSERT_EQ(mkfifo(path("pipe.strip").c_str(), 0600), 0);
    const int end = open(path("pipe.strip").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(end, 0);
    std::FILE* fifo = fdopen(end, "r");
    ASSERT_NE(fifo, nullptr);
    EXPECT_TRUE(is_input_file(fifo, path("pipe.strip").c_str()));
    EXPECT_FALSE(is_input_file(input, path("pipe.strip").c_str()));
    std::fclose(fifo);
}

#endif

} // namespace
