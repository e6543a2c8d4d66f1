// Runs the built unbrace as front_end_test.cpp does, for what only Windows
// has: an output that another program holds open cannot be replaced.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "end_to_end.h"

namespace {

// Both tests expect this line right after the one naming the output, along with exit status 2.
const std::string held = "Cannot replace h.strip: another program has it open\n";

TEST_F(front_end, says_before_the_work_that_another_program_has_the_output_open) {
    write_file("h.txt", sample);
    write_file("h.strip", "earlier\n");
    struct hold_case {
        const char* what;
        DWORD access;
        DWORD share;
    };
    // The two cases are opposite extremes of sharing. Even the second is refused: held_by_another
    // opens with a share mode of 0, which conflicts with a handle that has write access, whatever
    // that handle shares.
    const hold_case cases[] = {
        {"reading, sharing nothing", GENERIC_READ, 0},
        {"writing, sharing everything", GENERIC_WRITE,
         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
    };
    for (const hold_case& c : cases) {
        const HANDLE h = CreateFileW(L"h.strip", c.access, c.share, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << c.what;
        const run_result r = run({"h.txt"});
        // Closed before the checks, since under the first case's share mode read_file could not
        // open h.strip.
        CloseHandle(h);
        EXPECT_EQ(r.console, as_written("Output file is h.strip\n" + held)) << c.what;
        EXPECT_EQ(r.status, 2) << c.what;
        EXPECT_EQ(read_file("h.strip"), "earlier\n") << c.what;
        // The refusal comes before create_named, so no unfinished file appears beside the two.
        EXPECT_EQ(work_listing(), (std::vector<std::string>{"h.strip", "h.txt"})) << c.what;
    }
}

// The size of the unfinished file in the work folder, or -1 while there is
// none.
long long unfinished_size() {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(".", error)) {
        if (entry.path().filename().string().find(".unfinished-") != std::string::npos) {
            const auto size = entry.file_size(error);
            // A file that vanishes between the listing and this call counts as 0 bytes, which the
            // caller treats as not begun, like -1.
            return error ? 0 : static_cast<long long>(size);
        }
    }
    return -1;
}

TEST_F(front_end, says_so_when_another_program_opens_the_output_during_the_run) {
    // Opened once the run's new file has bytes; a run that finishes first
    // is tried again.
    std::string text;
    // 32 MiB in lines of 12 bytes, about 2.8 million of them, to leave time between the first
    // bytes written and the final rename.
    while (text.size() < (32u << 20)) {
        text += "line{note}\r\n";
    }
    write_file("h.txt", text);
    const fs::path console = root / "io" / "stdout";
    bool caught = false;
    for (int run = 0; run < 5 && !caught; ++run) {
        // Written anew each round, because a run that succeeded has replaced it with stripped
        // text.
        write_file("h.strip", "earlier\n");
        write_file(root / "io" / "stdin", "");
        const HANDLE in = inheritable_file(root / "io" / "stdin", false);
        ASSERT_NE(in, INVALID_HANDLE_VALUE);
        const HANDLE out = inheritable_file(console, true);
        ASSERT_NE(out, INVALID_HANDLE_VALUE);
        const HANDLE process = start_program(unbrace_argv(binary, {"h.txt"}), in, out);
        CloseHandle(in);
        CloseHandle(out);
        ASSERT_NE(process, nullptr);
        bool begun = false;
        for (int wait = 0; wait < 20000 && !begun; ++wait) {
            begun = unfinished_size() > 0;
            // The wait is both the pause between two looks and the notice that the process has
            // ended, after which no file would appear.
            if (!begun && WaitForSingleObject(process, 1) == WAIT_OBJECT_0) {
                break;
            }
        }
        // Without FILE_SHARE_DELETE the rename over h.strip fails for as long as this handle is
        // open, so it is closed only after the process has ended.
        const HANDLE h = CreateFileW(L"h.strip", GENERIC_READ, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        const int status = wait_for(process);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
        }
        if (status == 0) {
            continue; // renamed before it was held
        }
        caught = true;
        // Bytes were seen before the hold, so the failure came from place_output and not from the
        // look at the start.
        EXPECT_TRUE(begun) << "failed before the work";
        EXPECT_EQ(read_file(console), as_written("Output file is h.strip\n" + held));
        EXPECT_EQ(status, 2);
        EXPECT_EQ(read_file("h.strip"), "earlier\n");
        EXPECT_EQ(work_listing(), (std::vector<std::string>{"h.strip", "h.txt"}));
    }
    EXPECT_TRUE(caught) << "every run finished before the output was held";
}

} // namespace
