// The output-file cases only POSIX systems have: a limit on open files,
// planted links, permission bits, FIFOs and other users' files.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "input_file.h"
#include "open_files_limit.h"
#include "output_file.h"
#include "output_file_fixture.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

// Where no file can be opened any more, that is what it says, not that the
// output cannot be made: the limit on open files set to those open now.
TEST_F(output_file_in_folder, says_when_no_more_files_can_be_open) {
    struct rlimit before {};
    ASSERT_TRUE(allow_no_more_open_files(before));
    output_file out;
    const bool opened = open_output(out, path("notes.strip").c_str(), input);
    const int error = out.error;
    // The limit goes back before any check, since listing the folder takes a descriptor of its
    // own.
    ASSERT_TRUE(allow_open_files_again(before));
    EXPECT_FALSE(opened);
    EXPECT_EQ(open_failure_of(error), open_failure::too_many_open_files) << "errno " << error;
    // A failed open leaves the folder as it was, with neither the output nor a temporary file in
    // it.
    EXPECT_EQ(listing(), (std::vector<std::string>{"notes.txt"}));
}

// Both names lead to victim.rc, one as a symbolic link and one as a second name of the same file.
// The new output is a file of its own that takes over the name, so nothing is written through
// either.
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
    // The count was 2 while hard.strip shared the file; writing in place would have left it so.
    EXPECT_EQ(fs::hard_link_count(folder / "victim.rc"), 1u);
}

TEST_F(output_file_in_folder, takes_the_input_permission_bits_less_the_umask) {
    struct mode_case {
        mode_t input;
        mode_t umask_bits;
        mode_t expected;
    };
    // Set-id bits are dropped first, then the umask: 04755 becomes 0755, from which 022 takes
    // nothing, while 0666 less 077 leaves 0600.
    const mode_case cases[] = {
        {0600, 022, 0600}, {0644, 022, 0644},  {0664, 002, 0664},
        {0666, 077, 0600}, {04755, 022, 0755}, {0444, 022, 0444},
    };
    // An output already there with 0644 shows that the bits come from the input and not from the
    // file replaced: the first case must end at 0600.
    write_file(path("notes.strip"), "earlier, readable by all\n");
    fs::permissions(folder / "notes.strip", fs::perms(0644));
    for (const mode_case& c : cases) {
        ASSERT_EQ(chmod(path("notes.txt").c_str(), c.input), 0);
        // The umask belongs to the whole process, so it is put back before an assertion can leave
        // the test.
        const mode_t saved = umask(c.umask_bits);
        const bool wrote = write_output(path("notes.strip"), "new\n");
        umask(saved);
        ASSERT_TRUE(wrote);
        struct stat st {};
        ASSERT_EQ(stat(path("notes.strip").c_str(), &st), 0);
        // The mask 07777 keeps the set-id and sticky bits in view, so a copied 04000 would fail
        // here.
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
    // The text may sit in the stream's buffer until this closes it, so the read comes after; the
    // non-blocking reader would not wait for it.
    EXPECT_TRUE(finish_output(out));
    char got[64] = {};
    // "through the pipe" is 16 bytes; the zeros after them in got end the string.
    EXPECT_EQ(read(reader, got, sizeof got), 16);
    EXPECT_STREQ(got, "through the pipe");
    close(reader);
    EXPECT_TRUE(fs::is_fifo(folder / "pipe.strip"));
    EXPECT_EQ(listing(), (std::vector<std::string>{"notes.txt", "pipe.strip"}));
}

TEST_F(output_file_in_folder, replaces_a_fifo_another_user_made_unread) {
    // Only root can give a FIFO to another user.
    ASSERT_EQ(mkfifo(path("pipe.strip").c_str(), 0600), 0);
    // Even root, who may replace any file, must not write into this FIFO: look_at_output compares
    // its owner with the effective user.
    if (geteuid() != 0 || chown(path("pipe.strip").c_str(), 65534, 65534) != 0) {
        GTEST_SKIP() << "not root: cannot make another user's FIFO";
    }
    const int reader = open(path("pipe.strip").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(write_output(path("pipe.strip"), "private\n"));
    char got[64] = {};
    // The reader still holds the old FIFO after its name is taken. It reads 0 with no writer, or
    // -1 if one is open but silent; more than 0 means the text leaked.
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
    // Device and inode are compared through stat, which does not open the FIFO and so cannot wait
    // for a writer.
    EXPECT_TRUE(is_input_file(fifo, path("pipe.strip").c_str()));
    EXPECT_FALSE(is_input_file(input, path("pipe.strip").c_str()));
    std::fclose(fifo);
}

} // namespace
