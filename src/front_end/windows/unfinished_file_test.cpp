// Windows: the unfinished output is marked for deletion from the moment it
// is made until it takes its name, so that nothing is left when the run
// fails or the process is ended from outside (TerminateProcess, as Task
// Manager's End task and taskkill /F do), which runs no handler.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "end_to_end.h"
#include "output_file.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

class unfinished_file : public testing::Test {
  protected:
    void SetUp() override {
        root = fresh_test_folder("unfinished_file");
        work = root / "work";
        fs::create_directories(work);
    }

    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    std::vector<std::string> listing() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(work)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // The size of the unfinished file in the work folder, or -1 while
    // there is none.
    long long unfinished_size() const {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(work, error)) {
            if (entry.path().filename().string().find(".unfinished-") != std::string::npos) {
                const auto size = entry.file_size(error);
                return error ? 0 : static_cast<long long>(size);
            }
        }
        return -1;
    }

    fs::path root;
    fs::path work;
};

TEST_F(unfinished_file, a_failed_rename_leaves_the_earlier_output_and_nothing_else) {
    // A folder planted at the output's name once the run has begun: the
    // rename fails, the mark goes back on, and closing removes the file.
    write_file(work / "notes.txt", "input\n");
    std::FILE* input = std::fopen((work / "notes.txt").string().c_str(), "rb");
    ASSERT_NE(input, nullptr);
    output_file out;
    const std::string name = (work / "notes.strip").string();
    ASSERT_TRUE(open_output(out, name.c_str(), input));
    EXPECT_GE(std::fputs("new", out.stream), 0);
    fs::create_directories(work / "notes.strip" / "inside");
    EXPECT_FALSE(finish_output(out));
    std::fclose(input);
    EXPECT_EQ(listing(), (std::vector<std::string>{"notes.strip", "notes.txt"}));
    EXPECT_TRUE(fs::is_directory(work / "notes.strip"));
}

// Another program's hold on a file: each way of opening it that keeps the
// final rename from replacing it, whatever that program shares.
struct hold_case {
    const char* what;
    DWORD access;
    DWORD share;
};
const hold_case holds[] = {
    {"read, sharing nothing", GENERIC_READ, 0},
    {"read, sharing reading", GENERIC_READ, FILE_SHARE_READ},
    {"write, sharing everything", GENERIC_WRITE,
     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
    {"delete, sharing everything", DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
};

HANDLE hold(const fs::path& file, const hold_case& how) {
    return CreateFileW(file.wstring().c_str(), how.access, how.share, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST_F(unfinished_file, an_output_another_program_has_open_is_refused_before_the_work) {
    write_file(work / "notes.txt", "input\n");
    write_file(work / "notes.strip", "earlier\n");
    std::FILE* input = std::fopen((work / "notes.txt").string().c_str(), "rb");
    ASSERT_NE(input, nullptr);
    const std::string name = (work / "notes.strip").string();
    for (const hold_case& how : holds) {
        const HANDLE held = hold(work / "notes.strip", how);
        ASSERT_NE(held, INVALID_HANDLE_VALUE) << how.what;
        output_file out;
        EXPECT_FALSE(open_output(out, name.c_str(), input)) << how.what;
        EXPECT_TRUE(out.held_by_another) << how.what;
        CloseHandle(held);
        EXPECT_EQ(listing(), (std::vector<std::string>{"notes.strip", "notes.txt"})) << how.what;
    }
    // Let go, it is replaced as any output.
    output_file out;
    ASSERT_TRUE(open_output(out, name.c_str(), input));
    EXPECT_FALSE(out.held_by_another);
    EXPECT_TRUE(finish_output(out));
    std::fclose(input);
}

TEST_F(unfinished_file, an_output_opened_during_the_run_is_named_as_held) {
    write_file(work / "notes.txt", "input\n");
    std::FILE* input = std::fopen((work / "notes.txt").string().c_str(), "rb");
    ASSERT_NE(input, nullptr);
    const std::string name = (work / "notes.strip").string();
    for (const hold_case& how : holds) {
        write_file(work / "notes.strip", "earlier\n");
        output_file out;
        ASSERT_TRUE(open_output(out, name.c_str(), input)) << how.what;
        EXPECT_GE(std::fputs("new", out.stream), 0);
        const HANDLE held = hold(work / "notes.strip", how);
        ASSERT_NE(held, INVALID_HANDLE_VALUE) << how.what;
        EXPECT_FALSE(finish_output(out)) << how.what;
        EXPECT_TRUE(out.held_by_another) << how.what;
        CloseHandle(held);
        EXPECT_EQ(read_file(work / "notes.strip"), "earlier\n") << how.what;
        EXPECT_EQ(listing(), (std::vector<std::string>{"notes.strip", "notes.txt"})) << how.what;
    }
    std::fclose(input);
}

// Starts unbrace on the file input, its standard output going to
// console_file and its standard input empty: its process, or null.
HANDLE start_unbrace(const fs::path& input, const fs::path& console_file) {
    const HANDLE in = inheritable_file("NUL", false);
    const HANDLE out = inheritable_file(console_file, true);
    HANDLE process = nullptr;
    if (in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE) {
        const std::u8string name = input.u8string();
        process = start_program(
            unbrace_argv(unbrace_binary(), {std::string(name.begin(), name.end())}), in, out);
    }
    for (const HANDLE h : {in, out}) {
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
        }
    }
    return process;
}

// The text each run strips, and what it gives: big enough that a run is
// often caught part way.
std::string big_input() {
    std::string text;
    while (text.size() < (32u << 20)) {
        text += "line{note}\r\n";
    }
    return text;
}

// Each run either finishes (status 0, the new output whole) or is ended
// (status 1, as given, the earlier output kept, or the new one whole where
// it had its name already: TerminateProcess cannot wait); never is
// anything else left in the folder.
TEST_F(unfinished_file, a_run_ended_from_outside_leaves_nothing_behind) {
    const std::string text = big_input();
    std::string stripped;
    for (std::size_t at = 0; at < text.size(); at += 12) {
        stripped += "line\r\n";
    }
    stripped += "\r\n";
    write_file(work / "big.txt", text);
    std::mt19937 random(29);
    int caught = 0;
    int finished = 0;
    const int runs = 24;
    for (int run = 0; run < runs; ++run) {
        write_file(work / "big.strip", "earlier\n");
        const HANDLE process = start_unbrace(work / "big.txt", root / "console");
        ASSERT_NE(process, nullptr) << "error " << GetLastError();
        // Half the runs are ended once the new file has bytes, the rest at a
        // random moment from the start to past the end.
        bool with_a_file = false;
        if (run % 2 == 0) {
            for (int wait = 0; wait < 20000; ++wait) {
                if (unfinished_size() > 0) {
                    with_a_file = true;
                    break;
                }
                if (WaitForSingleObject(process, 1) == WAIT_OBJECT_0) {
                    break;
                }
            }
        } else {
            Sleep(random() % 250);
            with_a_file = unfinished_size() > 0;
        }
        TerminateProcess(process, 1);
        ASSERT_EQ(WaitForSingleObject(process, 20000), WAIT_OBJECT_0);
        DWORD status = 99;
        GetExitCodeProcess(process, &status);
        CloseHandle(process);
        const std::string output = read_file(work / "big.strip");
        const bool done = status == 0;
        finished += done;
        caught += with_a_file && !done;
        EXPECT_TRUE(done || status == 1) << "run " << run << ", status " << status;
        EXPECT_TRUE(output == stripped || (!done && output == "earlier\n"))
            << "run " << run << ", status " << status << ", " << output.size() << " bytes";
        EXPECT_EQ(listing(), (std::vector<std::string>{"big.strip", "big.txt"})) << "run " << run;
    }
    std::printf("%d of %d runs ended with an unfinished file, %d finished\n", caught, runs,
                finished);
    EXPECT_GT(caught, 0) << "no run was ended part way";
}

} // namespace
