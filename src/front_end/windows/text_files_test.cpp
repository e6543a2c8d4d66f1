#include "text_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "reference_strip.h"
#include "test_files.h"

using namespace std::string_literals;

namespace {

// What the C runtime's own text mode gives: the file read in text mode,
// stripped by the model, and written in text mode.
std::string through_the_c_runtime(const std::string& file, const std::string& scratch) {
    std::string text;
    if (std::FILE* in = std::fopen(file.c_str(), "rt")) {
        char buffer[4096];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;) {
            text.append(buffer, got);
        }
        std::fclose(in);
    }
    const std::string stripped = reference_strip(text);
    if (std::FILE* out = std::fopen(scratch.c_str(), "wt")) {
        std::fwrite(stripped.data(), 1, stripped.size(), out);
        std::fclose(out);
    }
    return read_file(scratch);
}

std::string through_strip_text_file(const std::string& file, const std::string& output) {
    std::FILE* in = std::fopen(file.c_str(), "rb");
    std::FILE* out = std::fopen(output.c_str(), "wb");
    EXPECT_TRUE(in != nullptr && out != nullptr);
    if (in != nullptr && out != nullptr) {
        EXPECT_EQ(strip_text_file(in, out), strip_result::ok);
    }
    if (in != nullptr) {
        std::fclose(in);
    }
    if (out != nullptr) {
        std::fclose(out);
    }
    return read_file(output);
}

// Random bytes heavy in CR, LF, CR CR LF and Ctrl-Z, with braces and NULs.
std::string tricky_bytes(std::mt19937& random, std::size_t size, bool with_ctrl_z) {
    static const std::string parts[] = {
        "\r",  "\n", "\r\n", "\r\r\n", "a",
        "{b}", "{",  "}",    "\0"s,    "cdefghijklmnopqrstuvwxyz0123456789",
        "\x1a"};
    std::string bytes;
    while (bytes.size() < size) {
        const std::size_t pick = random() % (with_ctrl_z ? 11 : 10);
        bytes += pick == 10 && random() % 8 != 0 ? "x" : parts[pick];
    }
    return bytes;
}

// Whole files, small ones and ones whose tricky bytes fall about the end of
// the first block of 128 KiB, read and written as the C runtime's text mode
// does it, byte for byte.
TEST(strip_text_file, gives_what_the_c_runtime_text_mode_gives) {
    const std::filesystem::path folder = fresh_test_folder("text_files");
    const std::string file = (folder / "in.txt").string();
    const std::string scratch = (folder / "runtime.strip").string();
    const std::string output = (folder / "in.strip").string();
    const std::size_t block = 128 * 1024;
    std::mt19937 random(11);
    for (int round = 0; round < 120; ++round) {
        std::string bytes;
        if (round % 40 == 39) {
            // Many blocks, in order.
            bytes = tricky_bytes(random, 3 * 1024 * 1024 + random() % 5000, false);
        } else if (round % 2 == 0) {
            bytes = tricky_bytes(random, random() % 3000, round % 6 == 0);
        } else {
            // Plain CR LF lines up to a few bytes either side of the block's
            // end, then the tricky bytes.
            const std::size_t before = block - 8 + random() % 16;
            while (bytes.size() < before) {
                bytes += "line{note}\r\n";
            }
            bytes.resize(before);
            bytes += tricky_bytes(random, 1 + random() % 40, round % 3 == 0);
        }
        write_file(file, bytes);
        ASSERT_EQ(through_strip_text_file(file, output), through_the_c_runtime(file, scratch))
            << "round " << round << ", " << bytes.size() << " bytes";
    }
    std::filesystem::remove_all(folder);
}

// A failed write reaches the caller: the first block's, whether it is the
// only one or more follow.
TEST(strip_text_file, says_so_when_writing_fails) {
    const std::filesystem::path folder = fresh_test_folder("text_files");
    const std::string file = (folder / "in.txt").string();
    const std::string output = (folder / "read_only.strip").string();
    write_file(output, "");
    for (const std::size_t size : {std::size_t{10}, std::size_t{3} * 1024 * 1024}) {
        std::string text;
        while (text.size() < size) {
            text += "line{note}\r\n";
        }
        write_file(file, text);
        std::FILE* in = std::fopen(file.c_str(), "rb");
        std::FILE* out = std::fopen(output.c_str(), "rb"); // not open for writing
        ASSERT_TRUE(in != nullptr && out != nullptr);
        EXPECT_EQ(strip_text_file(in, out), strip_result::write_failed) << size << " bytes";
        std::fclose(in);
        std::fclose(out);
    }
    std::filesystem::remove_all(folder);
}

} // namespace
