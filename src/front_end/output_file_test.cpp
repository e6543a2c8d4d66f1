#include "output_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "test_files.h"

#ifndef _WIN32
#include <fcntl.h>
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
        if (!open_output(out, name, input)) {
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

TEST_F(output_file_in_folder, appears_only_when_finished) {
    write_file(path("notes.strip"), "earlier\n");
    output_file out;
    ASSERT_TRUE(open_output(out, path("notes.strip"), input));
    std::fputs("new", out.stream);
    std::fflush(out.stream);
    EXPECT_EQ(read_file(path("notes.strip")), "earlier\n") << "seen half-written";
    EXPECT_EQ(fs::path(out.temporary_name).parent_path(), folder) << "not beside the output";
    EXPECT_EQ(fs::path(out.temporary_name).filename().string().rfind("notes.strip.", 0), 0u);
    ASSERT_TRUE(finish_output(out));
    EXPECT_EQ(read_file(path("notes.strip")), "new");
    EXPECT_EQ(listing(), (std::vector<std::string>{"notes.strip", "notes.txt"}));
}

TEST_F(output_file_in_folder, abandoned_leaves_the_earlier_output_and_nothing_else) {
    write_file(path("notes.strip"), "earlier\n");
    output_file out;
    ASSERT_TRUE(open_output(out, path("notes.strip"), input));
    std::fputs("partial", out.stream);
    abandon_output(out);
    EXPECT_EQ(read_file(path("notes.strip")), "earlier\n");
    EXPECT_EQ(listing(), (std::vector<std::string>{"notes.strip", "notes.txt"}));
}

TEST_F(output_file_in_folder, cannot_be_had_where_no_file_can_be_made) {
    fs::create_directory(folder / "notes.strip");
    output_file out;
    EXPECT_FALSE(open_output(out, path("notes.strip"), input)) << "a folder";
    EXPECT_FALSE(open_output(out, path("missing/notes.strip"), input)) << "no such folder";
    EXPECT_EQ(listing(), (std::vector<std::string>{"notes.strip", "notes.txt"}));
}

TEST_F(output_file_in_folder, knows_its_input_by_any_name) {
    EXPECT_TRUE(is_input_file(input, path("notes.txt")));
    EXPECT_FALSE(is_input_file(input, path("missing.strip")));
    write_file(path("other.strip"), "input\n");
    EXPECT_FALSE(is_input_file(input, path("other.strip"))) << "same text, another file";
    std::error_code no_link;
    fs::create_hard_link(folder / "notes.txt", folder / "hard.strip", no_link);
    if (!no_link) {
        EXPECT_TRUE(is_input_file(input, path("hard.strip")));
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

TEST_F(output_file_in_folder, writes_a_fifo_in_place) {
    ASSERT_EQ(mkfifo(path("pipe.strip").c_str(), 0600), 0);
    // The reader opens first, so the writer's open does not wait.
    const int reader = open(path("pipe.strip").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    output_file out;
    ASSERT_TRUE(open_output(out, path("pipe.strip"), input));
    EXPECT_TRUE(out.temporary_name.empty());
    std::fputs("through the pipe", out.stream);
    EXPECT_TRUE(finish_output(out));
    char got[64] = {};
    EXPECT_EQ(read(reader, got, sizeof got), 16);
    EXPECT_STREQ(got, "through the pipe");
    close(reader);
    EXPECT_TRUE(fs::is_fifo(folder / "pipe.strip"));
    EXPECT_EQ(listing(), (std::vector<std::string>{"notes.txt", "pipe.strip"}));
}

TEST_F(output_file_in_folder, knows_its_input_through_a_fifo) {
    ASSERT_EQ(mkfifo(path("pipe.strip").c_str(), 0600), 0);
    const int end = open(path("pipe.strip").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(end, 0);
    std::FILE* fifo = fdopen(end, "r");
    ASSERT_NE(fifo, nullptr);
    EXPECT_TRUE(is_input_file(fifo, path("pipe.strip")));
    EXPECT_FALSE(is_input_file(input, path("pipe.strip")));
    std::fclose(fifo);
}

#endif

TEST(is_windows_device_name, knows_the_reserved_names_in_any_case) {
    const char* devices[] = {
        "aux.strip",   "AUX.strip",     "nul.strip",        "Con.strip",   "prn",
        "com1.strip",  "COM9.strip",    "lpt1.strip",       "LpT9.strip",  "com\xc2\xb9.strip",
        "lpt\xc2\xb3", "sub/aux.strip", "C:\\x\\nul.strip", "C:nul.strip", "nul .strip",
    };
    for (const char* name : devices) {
        EXPECT_TRUE(is_windows_device_name(name)) << name;
    }
    const char* files[] = {
        "auxiliary.strip", "com0.strip",        "com10.strip",   "lpt.strip",
        "con_.strip",      "notes.strip",       "aux.d/x.strip", "nul/x.strip",
        "xnul.strip",      "com\xc2\xb4.strip", ".strip",        "",
    };
    for (const char* name : files) {
        EXPECT_FALSE(is_windows_device_name(name)) << name;
    }
}

} // namespace
