// Runs the built unbrace as front_end_test.cpp does, for the faults that only
// a POSIX system lets a test cause with ease: limits, signals, permissions,
// other users, FIFOs and devices.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/personality.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include "end_to_end_posix.h"

namespace {

TEST_F(front_end, says_when_the_output_folder_is_not_writable) {
    std::vector<std::string> as_user;
    if (!as_nobody_where_root(root, as_user, binary)) {
        GTEST_SKIP() << "as root, cannot run unbrace as nobody here";
    }
    fs::create_directories("locked");
    write_file("locked/notes.txt", sample);
    fs::permissions("locked", fs::perms::owner_read | fs::perms::owner_exec |
                                  fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    const run_result r = run({"locked/notes.txt"}, "", {.before = as_user});
    fs::permissions("locked", fs::perms::owner_all);
    EXPECT_EQ(r.console,
              as_written("Output file is locked/notes.strip\nCannot create locked/notes.strip\n"));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(read_file("locked/notes.txt"), sample);
}

TEST_F(front_end, a_failed_write_keeps_the_earlier_output) {
    // A file size limit makes writes fail, at the first block or part way,
    // rather than end the process by SIGXFSZ. It must leave room for the
    // console file.
    struct limit_case {
        long limit_in_bytes;
        std::string input;
    };
    const limit_case cases[] = {
        {512, std::string(3 << 20, 'x')},
        {16 * 512, std::string(200000, 'x')},
    };
    for (const limit_case& c : cases) {
        write_file("notes.txt", c.input);
        write_file("notes.strip", "earlier output\n");
        const run_result r = run({"notes.txt"}, "", {.file_size_bytes = c.limit_in_bytes});
        const std::string what = std::to_string(c.input.size()) + " bytes in";
        EXPECT_EQ(r.console, as_written("Output file is notes.strip\nCannot write notes.strip\n"))
            << what;
        EXPECT_EQ(r.status, 2) << what;
        EXPECT_EQ(read_file("notes.strip"), "earlier output\n") << what;
        EXPECT_EQ(read_file("notes.txt"), c.input) << what;
        EXPECT_EQ(work_listing(), (std::vector<std::string>{"notes.strip", "notes.txt"})) << what;
    }
}

TEST_F(front_end, writes_a_device_in_place_and_says_when_it_is_full) {
    // Only root may make a device node; /dev/full itself may not be renamed.
    if (::geteuid() != 0 || ::mknod("notes.strip", S_IFCHR | 0666, makedev(1, 7)) != 0) {
        GTEST_SKIP() << "cannot make a device node here";
    }
    if (std::FILE* device = std::fopen("notes.strip", "w")) {
        std::fclose(device);
    } else {
        GTEST_SKIP() << "device nodes do not open here (a nodev mount)";
    }
    // Outputs of one byte, a few bytes, and many blocks: each failure is
    // seen, the last one only when the stream is flushed.
    for (const std::string& input : {std::string(), sample, std::string(3 << 20, 'x')}) {
        write_file("notes.txt", input);
        const run_result r = run({"notes.txt"});
        EXPECT_EQ(r.console, as_written("Output file is notes.strip\nCannot write notes.strip\n"))
            << input.size() << " bytes in";
        EXPECT_EQ(r.status, 2) << input.size() << " bytes in";
        EXPECT_EQ(fs::status("notes.strip").type(), fs::file_type::character) << "device replaced";
        EXPECT_EQ(work_listing(), (std::vector<std::string>{"notes.strip", "notes.txt"}));
    }
}

TEST_F(front_end, replaces_a_planted_link_and_leaves_what_it_led_to) {
    write_file("report.txt", sample);
    write_file("victim.rc", "precious\n");
    for (const char* how : {"symbolic link", "hard link"}) {
        fs::remove("report.strip");
        std::error_code not_made;
        if (how[0] == 's') {
            fs::create_symlink("victim.rc", "report.strip", not_made);
        } else {
            fs::create_hard_link("victim.rc", "report.strip", not_made);
        }
        ASSERT_FALSE(not_made) << how << ": " << not_made.message();
        const run_result r = run({"report.txt"});
        EXPECT_EQ(r.console, "Output file is report.strip\n") << how;
        EXPECT_EQ(r.status, 0) << how;
        EXPECT_FALSE(fs::is_symlink("report.strip")) << how;
        EXPECT_EQ(read_file("report.strip"), sample_stripped) << how;
        EXPECT_EQ(read_file("victim.rc"), "precious\n") << "written through: " << how;
    }
    // A failing run leaves the planted link, and the file it leads to, alone.
    fs::remove("report.strip");
    fs::create_symlink("victim.rc", "report.strip");
    write_file("report.txt", std::string(3 << 20, 'x'));
    const run_result r = run({"report.txt"}, "", {.file_size_bytes = 512});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(fs::is_symlink("report.strip"));
    EXPECT_EQ(read_file("victim.rc"), "precious\n");
}

TEST_F(front_end, gives_the_output_the_input_permission_bits_less_the_umask) {
    struct mode_case {
        fs::perms input;
        int umask_bits;
        fs::perms expected;
    };
    const mode_case cases[] = {
        {fs::perms(0600), 022, fs::perms(0600)},
        {fs::perms(0640), 022, fs::perms(0640)},
        {fs::perms(0666), 027, fs::perms(0640)},
    };
    write_file("private.txt", sample);
    for (const mode_case& c : cases) {
        write_file("private.strip", "earlier\n");
        fs::permissions("private.strip", fs::perms(0644));
        fs::permissions("private.txt", c.input);
        const run_result r = run({"private.txt"}, "", {.umask_bits = c.umask_bits});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(fs::status("private.strip").permissions(), c.expected)
            << std::oct << static_cast<int>(c.input) << " less " << c.umask_bits;
    }
}

TEST_F(front_end, two_runs_at_once_leave_one_whole_output) {
    // Both write notes.strip; whichever renames last wins, whole.
    const std::string a(4 << 20, 'a');
    const std::string b(4 << 20, 'b');
    write_file("notes.txt", a);
    write_file("notes.md", b);
    for (int round = 0; round < 3; ++round) {
        const pid_t first = start_unbrace(binary, {"notes.txt"}, "/dev/null");
        const pid_t second = start_unbrace(binary, {"notes.md"}, "/dev/null");
        ASSERT_GT(first, 0);
        ASSERT_GT(second, 0);
        ASSERT_EQ(exit_status(wait_for(first)), 0) << "notes.txt";
        ASSERT_EQ(exit_status(wait_for(second)), 0) << "notes.md";
        const std::string out = read_file("notes.strip");
        EXPECT_TRUE(out == a + "\n" || out == b + "\n") << "a mix of " << out.size() << " bytes";
        EXPECT_EQ(work_listing(),
                  (std::vector<std::string>{"notes.md", "notes.strip", "notes.txt"}));
    }
}

TEST_F(front_end, refuses_a_fifo_named_like_its_own_output) {
    ASSERT_EQ(::mkfifo("p.strip", 0600), 0);
    const fs::path console = root / "io" / "stdout";
    const pid_t pid = start_unbrace(binary, {"p.strip"}, console);
    ASSERT_GT(pid, 0);
    feed_fifo("p.strip", "a{b}c\n", pid);
    const int status = exit_status(wait_for(pid));
    EXPECT_EQ(read_file(console),
              "Output file is p.strip\nOutput file p.strip is the input file\n");
    EXPECT_EQ(status, 2);
    EXPECT_EQ(work_listing(), std::vector<std::string>{"p.strip"});
}

TEST_F(front_end, a_signal_part_way_keeps_the_earlier_output) {
    // The input is a FIFO that this test feeds and holds open; once a
    // megabyte has gone in, more than the pipe holds, unbrace is surely
    // mid-run, its new file made, when the signal comes.
    ASSERT_EQ(::mkfifo("big.txt", 0600), 0);
    const bool unnamed = takes_unnamed_files(root / "work");
    std::vector<int> signals = ending_signals();
    signals.push_back(SIGKILL);
    for (const int s : signals) {
        const std::string which = std::string("signal ") + std::to_string(s);
        write_file("big.strip", "earlier complete output\n");
        const pid_t pid = start_unbrace(binary, {"big.txt"}, root / "io" / "stdout");
        ASSERT_GT(pid, 0);
        const int fd = open_fifo_to_write("big.txt", pid);
        ASSERT_NE(fd, -1) << which << ": unbrace never opened big.txt, said "
                          << read_file(root / "io" / "stdout");
        std::FILE* feed = ::fdopen(fd, "w");
        ASSERT_NE(feed, nullptr);
        std::signal(SIGPIPE, SIG_IGN); // should unbrace be gone already
        const std::string text(1 << 20, 't');
        EXPECT_EQ(std::fwrite(text.data(), 1, text.size(), feed), text.size()) << which;
        std::fflush(feed);
        ::kill(pid, s);
        int raw = 0;
        ASSERT_EQ(::waitpid(pid, &raw, 0), pid);
        std::fclose(feed);
        EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == s) << which << ", raw status " << raw;
        const std::string output = read_file("big.strip");
        EXPECT_TRUE(output == "earlier complete output\n")
            << which << ": " << output.size() << " bytes";
        const std::vector<std::string> left = names_after(root / "work", "big.strip");
        if (s == SIGKILL && !unnamed) {
            // Nothing can clean up after SIGKILL: where the file needs a
            // name from the start, it stays, by a name that says what it is.
            for (const std::string& name : left) {
                EXPECT_EQ(name.rfind("big.strip.unfinished-", 0), 0u) << name;
                fs::remove(name);
            }
        } else {
            EXPECT_TRUE(left.empty()) << which << " left " << left.front();
        }
    }
}

TEST_F(front_end, a_signal_at_any_moment_gives_one_of_two_outcomes) {
    // Either the earlier output and a failing status, or the new output and
    // status 0; never a leftover, whenever the signal strikes.
    write_file("n.txt", "new{x}\n");
    const int runs = std::getenv("UNBRACE_TEST_WRAPPER") == nullptr ? 300 : 20;
    std::uint32_t x = 2463534242u;
    int finished = 0;
    for (int i = 0; i < runs; ++i) {
        write_file("n.strip", "earlier\n");
        const pid_t pid = start_unbrace(binary, {"n.txt"}, root / "io" / "stdout");
        ASSERT_GT(pid, 0);
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        std::this_thread::sleep_for(std::chrono::microseconds(x % 4000));
        ::kill(pid, SIGTERM);
        int raw = 0;
        ASSERT_EQ(::waitpid(pid, &raw, 0), pid);
        const std::string out = read_file("n.strip");
        const bool done = WIFEXITED(raw) && WEXITSTATUS(raw) == 0;
        finished += done;
        EXPECT_EQ(out, done ? "new\n\n" : "earlier\n") << "run " << i << ", raw status " << raw;
        EXPECT_EQ(work_listing(), (std::vector<std::string>{"n.strip", "n.txt"})) << "run " << i;
    }
    std::printf("%d of %d runs finished before the signal\n", finished, runs);
}

TEST_F(front_end, refuses_a_name_too_long_for_its_folder_before_reading_a_byte) {
    // The input is a FIFO that this test holds open and never writes: a run
    // that read before it refused would wait as long as it is held.
    const std::string stem(250, 'q');
    const std::string output = stem + ".strip";
    ASSERT_EQ(::mkfifo((stem + ".txt").c_str(), 0600), 0);
    const fs::path console = root / "io" / "stdout";
    const pid_t pid = start_unbrace(binary, {stem + ".txt"}, console);
    ASSERT_GT(pid, 0);
    const int feed = open_fifo_to_write(stem + ".txt", pid);
    ASSERT_NE(feed, -1) << "unbrace never opened the FIFO, said " << read_file(console);
    int raw = 0;
    bool ended = false;
    for (int tries = 0; tries < 2000 && !ended; ++tries) {
        ended = ::waitpid(pid, &raw, WNOHANG) == pid;
        if (!ended) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ::close(feed);
    if (!ended) {
        raw = wait_for(pid);
    }
    EXPECT_TRUE(ended) << "still waiting for its input";
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 2) << "raw status " << raw;
    EXPECT_EQ(read_file(console), "Output file is " + output + "\nCannot create " + output + "\n");
    EXPECT_EQ(work_listing(), std::vector<std::string>{stem + ".txt"});
}

TEST_F(front_end, strips_an_input_that_is_a_pipe) {
    ASSERT_EQ(::mkfifo("pipe.txt", 0600), 0);
    const fs::path console = root / "io" / "stdout";
    const pid_t pid = start_unbrace(binary, {"pipe.txt"}, console);
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(feed_fifo("pipe.txt", "a{b}c\n", pid)) << "unbrace never opened pipe.txt";
    const int status = exit_status(wait_for(pid));
    EXPECT_EQ(read_file(console), "Output file is pipe.strip\n");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read_file("pipe.strip"), "ac\n\n");
}

TEST_F(front_end, says_when_reading_fails_and_keeps_the_earlier_output) {
    // Reading a process's own memory from offset zero fails with an I/O error.
    if (!fs::exists("/proc/self/mem")) {
        GTEST_SKIP() << "no /proc/self/mem on this system";
    }
    fs::create_symlink("/proc/self/mem", "memory.txt");
    const run_result r = run({"memory.txt"});
    EXPECT_EQ(r.console, as_written("Output file is memory.strip\nCannot read memory.txt\n"));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(work_listing(), std::vector<std::string>{"memory.txt"});
    write_file("memory.strip", "earlier\n");
    EXPECT_EQ(run({"memory.txt"}).status, 2);
    EXPECT_EQ(read_file("memory.strip"), "earlier\n");
}

TEST_F(front_end, a_huge_word_at_the_prompt_is_no_file_in_bounded_memory) {
    // Far longer than any file name; under a memory limit that the word
    // would not fit in, unless a wrapper (valgrind) or AddressSanitizer,
    // built into unbrace as into this test, needs the address space itself.
#ifdef __SANITIZE_ADDRESS__
    const bool limited = false;
#else
    const bool limited = std::getenv("UNBRACE_TEST_WRAPPER") == nullptr;
#endif
    const long long bytes = limited ? 300000000 : 3000000;
    const fs::path console = root / "io" / "stdout";
    piped_run typing =
        open_pipe_to({}, console, binary, {.address_space_kib = limited ? 100000 : 0});
    ASSERT_NE(typing.to, nullptr);
    // Typed until all is in, or until unbrace stops reading and the pipe
    // breaks.
    const std::string chunk(1 << 16, 'n');
    for (long long left = bytes; left > 0;) {
        const std::size_t n = static_cast<std::size_t>(std::min<long long>(left, chunk.size()));
        if (std::fwrite(chunk.data(), 1, n, typing.to) != n) {
            break;
        }
        left -= static_cast<long long>(n);
    }
    EXPECT_EQ(exit_status(close_pipe(typing)), 1);
    const std::string shown = read_file(console);
    EXPECT_EQ(shown, "Strip what file? No File " + std::string(128 * 1024, 'n') + "\n");
    EXPECT_TRUE(work_listing().empty());
}

TEST_F(front_end, failing_to_show_a_message_is_a_failure) {
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full on this system";
    }
    write_file("notes.txt", sample);
    EXPECT_EQ(run_program(unbrace_argv(unbrace_binary(), {"notes.txt"}), "/dev/null", "/dev/full"),
              2);
}

TEST_F(front_end, says_the_output_name_before_the_work) {
    // The input is a FIFO this test holds open: the name must be out, also
    // to a file, while unbrace still waits for the text.
    ASSERT_EQ(::mkfifo("slow.txt", 0600), 0);
    const fs::path console = root / "io" / "stdout";
    const pid_t pid = start_unbrace(binary, {"slow.txt"}, console);
    ASSERT_GT(pid, 0);
    std::FILE* feed = std::fopen("slow.txt", "w");
    ASSERT_NE(feed, nullptr);
    bool said = false;
    for (int tries = 0; tries < 1000 && !said; ++tries) {
        said = read_file(console) == "Output file is slow.strip\n";
        if (!said) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    std::fputs("a{b}c\n", feed);
    std::fclose(feed);
    int raw = 0;
    ASSERT_EQ(::waitpid(pid, &raw, 0), pid);
    EXPECT_TRUE(said);
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << "raw status " << raw;
    EXPECT_EQ(read_file("slow.strip"), "ac\n\n");
}

TEST_F(front_end, a_broken_console_ends_the_run_before_the_output_is_touched) {
    // A pipe whose reader is gone: SIGPIPE ends the run, or, with SIGPIPE
    // ignored, the failed write does.
    write_file("p.txt", sample);
    write_file("p.strip", "earlier\n");
    struct broken_case {
        const char* what;
        bool by_signal;
    };
    for (const broken_case c :
         {broken_case{"SIGPIPE at its default", true}, broken_case{"SIGPIPE ignored", false}}) {
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        ::close(ends[0]);
        const pid_t pid =
            start_unbrace(binary, {"p.txt"}, "", {.pipe_signal_ignored = !c.by_signal}, ends[1]);
        ::close(ends[1]);
        ASSERT_GT(pid, 0);
        int raw = 0;
        ASSERT_EQ(::waitpid(pid, &raw, 0), pid);
        if (c.by_signal) {
            EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == SIGPIPE) << "raw status " << raw;
        } else {
            EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 2) << "raw status " << raw;
        }
        EXPECT_EQ(read_file("p.strip"), "earlier\n") << c.what;
        EXPECT_EQ(work_listing(), (std::vector<std::string>{"p.strip", "p.txt"})) << c.what;
    }
}

TEST_F(front_end, runs_within_small_stack_and_memory_limits) {
    // A wrapper (valgrind) or AddressSanitizer needs the room itself.
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer needs the address space";
#endif
    if (std::getenv("UNBRACE_TEST_WRAPPER") != nullptr) {
        GTEST_SKIP() << "the wrapper needs the room";
    }
    const std::string input = std::string(1 << 20, 'x') + "{y}\n";
    write_file("n.txt", input);
    const run_result small_stack = run({"n.txt"}, "", {.stack_kib = 192});
    EXPECT_EQ(small_stack.status, 0);
    EXPECT_EQ(small_stack.console, "Output file is n.strip\n");
    EXPECT_EQ(read_file("n.strip"), std::string(1 << 20, 'x') + "\n\n");
    // Under every address-space limit, stepped finely from where the
    // dynamic loader cannot start it to where it has room to spare (where
    // memory runs out differs between releases and C libraries), the run
    // ends in one of three ways: the output written; a message and status
    // 2, the earlier output kept; or no start at all (the loader's 127).
    // Never an abort, a word on standard error from unbrace itself, a "No
    // File" for a file that is there, a wrong output or a leftover. Each
    // outcome is met on the way.
    const std::string stripped = std::string(1 << 20, 'x') + "\n\n";
    const fs::path errors = root / "io" / "stderr";
    const std::string memory = "Not enough memory to strip n.txt\n";
    std::string bands; // the outcomes met, by limit, for the failure message
    std::string last_outcome;
    bool written = false;
    bool said = false;
    bool not_started = false;
    for (int kib = 1024; kib <= 12000; kib += 16) {
        write_file("n.strip", "earlier\n");
        const run_result r =
            run({"n.txt"}, "", {.address_space_kib = kib, .errors_to = errors.string()});
        const std::string what = "ulimit -v " + std::to_string(kib);
        const std::string error_text = read_file(errors);
        std::string outcome = "something else";
        if (r.status == 0) {
            outcome = "written";
            written = true;
            EXPECT_EQ(r.console, "Output file is n.strip\n") << what;
            EXPECT_EQ(read_file("n.strip"), stripped) << what;
            EXPECT_EQ(error_text, "") << what;
        } else if (r.status == 2) {
            outcome = "not enough memory";
            said = true;
            EXPECT_TRUE(r.console == memory || r.console == "Output file is n.strip\n" + memory)
                << what << ": said " << r.console;
            EXPECT_EQ(read_file("n.strip"), "earlier\n") << what;
            EXPECT_EQ(error_text, "") << what;
        } else if (r.status == 127 && r.console.empty()) {
            outcome = "not started";
            not_started = true;
            EXPECT_EQ(read_file("n.strip"), "earlier\n") << what;
        } else {
            ADD_FAILURE() << what << ": status " << r.status << ", said " << r.console
                          << ", and on standard error " << error_text;
        }
        if (outcome != last_outcome) {
            bands += " " + std::to_string(kib) + ": " + outcome + ";";
            last_outcome = outcome;
        }
        EXPECT_EQ(work_listing(), (std::vector<std::string>{"n.strip", "n.txt"})) << what;
        if (written && kib >= 9000) {
            break; // room to spare from here on
        }
    }
    EXPECT_TRUE(written && said && not_started) << "outcomes by limit, in KiB:" << bands;
}

// A path to /bin/true exactly as long as binary, made under folder (a link,
// and folders where it is long): started by it with the same arguments, a
// plain C program has the kernel copy as many bytes onto its stack as
// unbrace has. Relative to from; empty where it cannot be made.
std::string true_as_long_as(const std::string& binary, const fs::path& folder,
                            const fs::path& from) {
    std::string path = fs::relative(folder, from).string() + "/";
    fs::path made = folder;
    while (path.size() < binary.size() && binary.size() - path.size() > 255) {
        path += std::string(100, 'd') + "/";
        made /= std::string(100, 'd');
        fs::create_directories(made);
    }
    if (path.size() >= binary.size()) {
        return "";
    }
    const std::string last(binary.size() - path.size(), 't');
    std::error_code not_made;
    fs::create_symlink("/bin/true", made / last, not_made);
    return not_made ? "" : path + last;
}

// The kernel places a new stack a random distance, up to 8 KiB (on
// x86-64; a page elsewhere), below its top, and counts its size in pages.
// With that placement turned off for the runs a test starts, each run
// ends the same way every time, and a variable of growing length in the
// environment moves the stack down as the placement would.
class fixed_stack_placement {
  public:
    fixed_stack_placement() {
        const int persona = ::personality(0xffffffff);
        turned_off = persona != -1 &&
                     ::personality(static_cast<unsigned long>(persona) | ADDR_NO_RANDOMIZE) != -1;
        if (turned_off) {
            saved = persona;
        }
    }
    ~fixed_stack_placement() {
        if (turned_off) {
            ::personality(static_cast<unsigned long>(saved));
        }
        ::unsetenv("UNBRACE_STACK_PLACE");
    }
    fixed_stack_placement(const fixed_stack_placement&) = delete;
    fixed_stack_placement& operator=(const fixed_stack_placement&) = delete;

    // Moves the next runs' stacks down by about bytes.
    static void move_down(int bytes) {
        ::setenv("UNBRACE_STACK_PLACE", std::string(static_cast<std::size_t>(bytes), 'p').c_str(),
                 1);
    }

    bool turned_off = false;

  private:
    int saved = 0;
};

// At every stack limit at which a plain C program (/bin/true, started as
// unbrace is) starts at every place the kernel may put its stack, unbrace
// ends, at each of those places, in one of the three promised ways: the
// output written; a message and status 2, the earlier output kept; or no
// start at all (127). Never a crash, and never anything left but the
// earlier output or the new one, whole.
TEST_F(front_end, ends_as_promised_at_every_stack_limit_a_plain_program_starts_in) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer needs stack of its own";
#endif
    if (std::getenv("UNBRACE_TEST_WRAPPER") != nullptr) {
        GTEST_SKIP() << "the wrapper needs stack of its own";
    }
    const std::string plain = true_as_long_as(binary, root / "io", root / "work");
    if (plain.empty()) {
        GTEST_SKIP() << "cannot start /bin/true by a path as long as " << binary;
    }
    const fixed_stack_placement fixed;
    if (!fixed.turned_off) {
        GTEST_SKIP() << "cannot turn off the stack's random placement here";
    }
    // Several blocks, braces, NULs and lines, so that every path of the
    // filter runs.
    std::string input;
    std::string stripped;
    for (int i = 0; input.size() < (300u << 10); ++i) {
        input += "kept text {a note " + std::to_string(i) + "} more\n";
        stripped += "kept text  more\n";
        if (i % 100 == 0) {
            input += "cut here";
            input += '\0';
            input += "{ not seen\n";
            stripped += "cut here\n";
        }
    }
    stripped += "\n";
    write_file("n.txt", input);
    const fs::path errors = root / "io" / "stderr";
    const long page_kib = ::sysconf(_SC_PAGESIZE) / 1024;
    const int places = static_cast<int>(std::max(8L, page_kib)) * 1024;
    const std::vector<std::string> plain_argv = {plain, "n.txt"};
    int limits_passed = 0;
    long first_passed = 0;
    for (long kib = 2 * page_kib; kib <= 256 && limits_passed < 3; kib += page_kib) {
        bool plain_starts = true;
        for (int place = 0; place < places && plain_starts; place += 16) {
            fixed_stack_placement::move_down(place);
            plain_starts = run_program(plain_argv, "/dev/null", "/dev/null",
                                       {.stack_kib = kib, .errors_to = errors.string()}) == 0;
        }
        if (!plain_starts) {
            continue;
        }
        first_passed = first_passed == 0 ? kib : first_passed;
        ++limits_passed; // from the third on, room to spare
        for (int place = 0; place < places; place += 16) {
            fixed_stack_placement::move_down(place);
            write_file("n.strip", "earlier\n");
            const run_result r =
                run({"n.txt"}, "", {.stack_kib = kib, .errors_to = errors.string()});
            const std::string what =
                "ulimit -s " + std::to_string(kib) + ", stack " + std::to_string(place) + " down";
            const std::string output = read_file("n.strip");
            const std::string error_text = read_file(errors);
            if (r.status == 0) {
                EXPECT_EQ(r.console, "Output file is n.strip\n") << what;
                EXPECT_TRUE(output == stripped) << what << ": " << output.size() << " bytes";
                EXPECT_EQ(error_text, "") << what;
            } else if (r.status == 2) {
                EXPECT_NE(r.console.find('\n'), std::string::npos) << what << ": no message";
                EXPECT_EQ(output, "earlier\n") << what;
                EXPECT_EQ(error_text, "") << what;
            } else if (r.status != 127 || !r.console.empty()) {
                ADD_FAILURE() << what << ": status " << r.status << ", said " << r.console
                              << ", and on standard error " << error_text;
            }
            EXPECT_EQ(work_listing(), (std::vector<std::string>{"n.strip", "n.txt"})) << what;
            if (testing::Test::HasFailure()) {
                return; // one place tells; thousands would only repeat it
            }
        }
    }
    ASSERT_GT(limits_passed, 0) << "/bin/true never started at every place, up to 256 KiB";
    std::printf("/bin/true started at every place from %ld KiB on\n", first_passed);
}

// A run that cannot open one more file says so, whichever it was opening,
// and leaves the earlier output as it was: under every limit on open files
// from where the loader cannot start it to where it has all it needs.
TEST_F(front_end, says_when_no_more_files_can_be_open) {
    if (std::getenv("UNBRACE_TEST_WRAPPER") != nullptr) {
        GTEST_SKIP() << "the wrapper needs files of its own";
    }
    write_file("n.txt", "a{b}\n");
    const fs::path errors = root / "io" / "stderr";
    bool written = false;
    bool said = false;
    for (int files = 1; files <= 32; ++files) {
        write_file("n.strip", "earlier\n");
        const run_result r =
            run({"n.txt"}, "", {.open_files = files, .errors_to = errors.string()});
        const std::string what = "ulimit -n " + std::to_string(files);
        if (r.status == 0) {
            written = true;
            EXPECT_EQ(r.console, "Output file is n.strip\n") << what;
            EXPECT_EQ(read_file("n.strip"), "a\n\n") << what;
            EXPECT_EQ(read_file(errors), "") << what;
        } else if (r.status == 2) {
            said = true;
            EXPECT_EQ(r.console, "Output file is n.strip\nToo many open files to strip n.txt\n")
                << what;
            EXPECT_EQ(read_file("n.strip"), "earlier\n") << what;
            EXPECT_EQ(read_file(errors), "") << what;
        } else {
            EXPECT_TRUE(r.status == 127 && r.console.empty())
                << what << ": status " << r.status << ", said " << r.console;
            EXPECT_EQ(read_file("n.strip"), "earlier\n") << what;
        }
        EXPECT_EQ(work_listing(), (std::vector<std::string>{"n.strip", "n.txt"})) << what;
    }
    EXPECT_TRUE(written && said);
}

TEST_F(front_end, writes_every_name_the_file_system_holds) {
    // NAME.strip fits where NAME.strip.unfinished-XXXXXX would not: a last
    // part of 250 bytes, and a whole path of 4090, as new and as existing
    // outputs.
    std::string deep;
    for (int i = 0; i < 19; ++i) {
        deep += std::string(200, 'd') + "/";
    }
    deep += std::string(60, 'e') + "/";
    fs::create_directories(deep);
    const std::string names[] = {std::string(244, 'n'), deep + std::string(204, 'p')};
    for (const std::string& stem : names) {
        write_file(stem + ".txt", sample);
        for (const bool existed : {false, true}) {
            const std::string what = std::to_string((stem + ".strip").size()) + " bytes, " +
                                     (existed ? "existing" : "new");
            const run_result r = run({stem + ".txt"});
            EXPECT_EQ(r.status, 0) << what;
            EXPECT_EQ(r.console, "Output file is " + stem + ".strip\n") << what;
            EXPECT_EQ(read_file(stem + ".strip"), sample_stripped) << what;
        }
        const fs::path folder = fs::path(stem).parent_path();
        const std::string last = fs::path(stem).filename().string();
        std::vector<std::string> left = names_after(folder.empty() ? "." : folder, last);
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{last + ".strip", last + ".txt"}));
    }
}

TEST_F(front_end, leaves_what_it_may_not_replace_before_the_work) {
    // In a sticky folder another user's NAME.strip, a file or a FIFO, may
    // be replaced only by root; anyone else is told before the work. The
    // input never ends, so work begun would never end either.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "not root: cannot give files to another user";
    }
    std::vector<std::string> as_user;
    if (!as_nobody_where_root(root, as_user, binary)) {
        GTEST_SKIP() << "cannot run unbrace as nobody here";
    }
    fs::create_directories("shared");
    fs::permissions("shared", fs::perms(01777));
    fs::create_symlink("/dev/zero", "shared/endless.txt");
    write_file("shared/endless.strip", "root's\n");
    std::vector<std::string> limited_as_user = {"timeout", "60"};
    limited_as_user.insert(limited_as_user.end(), as_user.begin(), as_user.end());
    const run_result file = run({"shared/endless.txt"}, "", {.before = limited_as_user});
    EXPECT_EQ(file.console,
              "Output file is shared/endless.strip\nCannot create shared/endless.strip\n");
    EXPECT_EQ(file.status, 2);
    EXPECT_EQ(read_file("shared/endless.strip"), "root's\n");
    fs::remove("shared/endless.strip");
    ASSERT_EQ(::mkfifo("shared/endless.strip", 0666), 0);
    const run_result fifo = run({"shared/endless.txt"}, "", {.before = limited_as_user});
    EXPECT_EQ(fifo.console,
              "Output file is shared/endless.strip\nCannot create shared/endless.strip\n");
    EXPECT_EQ(fifo.status, 2);
    EXPECT_TRUE(fs::is_fifo("shared/endless.strip"));
}

TEST_F(front_end, never_writes_a_private_text_into_another_users_fifo) {
    // Root's own run replaces a FIFO that nobody planted, and the planted
    // reader gets nothing.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "not root: cannot make another user's FIFO";
    }
    fs::create_directories("shared");
    fs::permissions("shared", fs::perms(01777));
    write_file("shared/sec.txt", "secret{x}\n");
    fs::permissions("shared/sec.txt", fs::perms(0600));
    ASSERT_EQ(::mkfifo("shared/sec.strip", 0666), 0);
    ASSERT_EQ(::chown("shared/sec.strip", 65534, 65534), 0);
    const int planted_reader = ::open("shared/sec.strip", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(planted_reader, 0);
    const run_result r = run({"shared/sec.txt"});
    char got[64] = {};
    const ssize_t stolen = ::read(planted_reader, got, sizeof got);
    ::close(planted_reader);
    EXPECT_EQ(r.status, 0);
    EXPECT_LE(stolen, 0) << "the planted reader got " << got;
    EXPECT_TRUE(fs::is_regular_file("shared/sec.strip"));
    EXPECT_EQ(read_file("shared/sec.strip"), "secret\n\n");
    EXPECT_EQ(fs::status("shared/sec.strip").permissions(), fs::perms(0600));
}

} // namespace
