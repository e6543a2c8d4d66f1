/*
 * Checks the two line-end translations against simpler ways of getting the same answer. Reading is
 * compared with a byte-at-a-time model, itself held to texts written out by hand; random bytes are
 * then cut into blocks of many sizes, so that a CR and its LF often fall in different blocks.
 * Writing is compared with a plain replacement of each LF. On Windows a file passed through the C
 * runtime's text mode judges both directions. The random generators have fixed seeds, so a failing
 * round comes back on the next run.
 */
#include "crlf_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "test_files.h"

namespace {

// What a text stream reads, the plain way: CR LF as LF, up to a Ctrl-Z.
std::string text_read(const std::string& bytes) {
    std::string text;
    for (std::size_t i = 0; i < bytes.size() && bytes[i] != '\x1a'; ++i) {
        // The size check stands before the look at the next byte, and keeps a CR in the last
        // place. Of CR CR LF the first CR stays, since a CR follows it, and the second goes.
        if (bytes[i] != '\r' || i + 1 == bytes.size() || bytes[i + 1] != '\n') {
            text += bytes[i];
        }
    }
    return text;
}

// crlf_to_lf over bytes cut into blocks of the given sizes in turn, a held
// CR put before the next block, as the Windows front end reads.
std::string read_in_blocks(const std::string& bytes, const std::vector<std::size_t>& sizes) {
    crlf_reading reading;
    std::string text;
    std::size_t at = 0;
    // Empty bytes still make one call, with size 0 and at_end true. At least one of sizes must be
    // above zero, or at would never move.
    for (std::size_t i = 0; !reading.ended; ++i) {
        const std::size_t size = std::min(sizes[i % sizes.size()], bytes.size() - at);
        // Read held_cr before the call, which resets it. With blocks of one byte, "a\r\n" goes in
        // as "a", then "\r", which is held and writes nothing, then "\r\n", which gives "\n".
        std::string block(reading.held_cr ? 1 : 0, '\r');
        block.append(bytes, at, size);
        at += size;
        std::string read(block.size(), '\0');
        // The last block has at_end true, so no CR is still held when the loop leaves.
        read.resize(
            crlf_to_lf(reading, block.data(), block.size(), at == bytes.size(), read.data()));
        text += read;
        if (at == bytes.size()) {
            break;
        }
    }
    return text;
}

// Each byte may be an LF and take two, so out starts at twice the size and is then cut to the
// count returned.
std::string written(const std::string& text) {
    std::string out(2 * text.size(), '\0');
    out.resize(lf_to_crlf(text.data(), text.size(), out.data()));
    return out;
}

// Random bytes heavy in CR, LF, CR CR LF and Ctrl-Z.
std::string tricky_bytes(std::mt19937& random, std::size_t size, bool with_ctrl_z) {
    // The 20-letter part is longer than a vector piece of sixteen, so some pieces hold no line end
    // at all.
    static const std::string parts[] = {"\r",  "\n", "\r\n", "\r\r\n", "a", "bcdefghijklmnopqrstu",
                                        "\x1a"};
    std::string bytes;
    while (bytes.size() < size) {
        const std::size_t pick = random() % (with_ctrl_z ? 7 : 6);
        // Seven in eight picks of Ctrl-Z become "x", so that the text often runs on for a while
        // before it ends. The last part may carry the result up to 19 bytes past size.
        bytes += pick == 6 && random() % 8 != 0 ? "x" : parts[pick];
    }
    return bytes;
}

TEST(crlf_to_lf, reads_as_a_text_stream) {
    struct text_case {
        const char* name;
        std::string bytes;
        std::string text;
    };
    // A hex escape takes in every hex digit after it, so what follows \x1a in these strings must
    // not be one: '{' and '\n' end it, a 'c' would not.
    const text_case cases[] = {
        {"crlf", "a\r\nb\r\n", "a\nb\n"},
        {"lone_cr", "a\rb", "a\rb"},
        {"cr_cr_lf", "a\r\r\nb", "a\r\nb"},
        {"cr_at_the_end", "a\r", "a\r"},
        {"ctrl_z_ends_it", "ab\x1a{c\r\nd", "ab"},
        {"cr_before_ctrl_z", "a\r\x1a\n", "a\r"},
        {"only_line_ends", "\r\n\r\n\n\r", "\n\n\n\r"},
        {"long_plain_run", std::string(100, 'x') + "\r\n" + std::string(40, 'y'),
         std::string(100, 'x') + "\n" + std::string(40, 'y')},
        {"pairs_at_every_place",
         [] {
             std::string b;
             for (int i = 0; i < 40; ++i) {
                 b += std::string(i, 'p') + "\r\n" + std::string(i % 7, 'q') + "\r";
             }
             return b;
         }(),
         [] {
             std::string t;
             for (int i = 0; i < 40; ++i) {
                 t += std::string(i, 'p') + "\n" + std::string(i % 7, 'q') + "\r";
             }
             return t;
         }()},
    };
    for (const text_case& c : cases) {
        EXPECT_EQ(read_in_blocks(c.bytes, {1 << 20}), c.text) << c.name;
        EXPECT_EQ(text_read(c.bytes), c.text) << c.name << " (the model)";
    }
}

TEST(crlf_to_lf, gives_the_same_wherever_blocks_are_cut) {
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        const std::string bytes = tricky_bytes(random, 1 + random() % 300, round % 4 == 0);
        const std::string whole = text_read(bytes);
        for (std::size_t size = 1; size <= 70; ++size) {
            // The sizes are taken in turn: 50 gives blocks of 50, 3, 17, 50 and so on. Blocks of
            // 48 bytes or more reach the vector loop where it is built, the shorter ones the byte
            // loop.
            ASSERT_EQ(read_in_blocks(bytes, {size, 1 + size % 3, 17}), whole)
                << "round " << round << ", blocks of " << size;
        }
    }
}

TEST(lf_to_crlf, matches_the_plain_way_on_any_text) {
    std::mt19937 random(5);
    for (int round = 0; round < 2000; ++round) {
        const std::string text = tricky_bytes(random, random() % 400, false);
        std::string plain;
        for (const char c : text) {
            plain += c == '\n' ? std::string("\r\n") : std::string(1, c);
        }
        ASSERT_EQ(written(text), plain) << "round " << round;
    }
}

TEST(lf_to_crlf, writes_each_line_feed_as_cr_lf) {
    EXPECT_EQ(written(""), "");
    // A CR already before an LF is not merged with the new one: "\r\n" is written as "\r\r\n".
    EXPECT_EQ(written("a\nb\r\n\n"), "a\r\nb\r\r\n\r\n");
    // 87 bytes: the vector loop, where built, takes three pieces without an LF and stops at 48,
    // with 39 left. The CR it puts after each piece must be overwritten by what comes next.
    const std::string line = std::string(70, 'k') + "\n" + std::string(15, 'm') + "\n";
    std::string expected = std::string(70, 'k') + "\r\n" + std::string(15, 'm') + "\r\n";
    EXPECT_EQ(written(line), expected);
}

#ifdef _WIN32

// The C runtime's own text mode, through a file: what the translation must
// give byte for byte.
TEST(crlf_text, matches_the_c_runtime_text_mode) {
    const std::filesystem::path folder = fresh_test_folder("crlf_text");
    const std::string file = (folder / "bytes").string();
    std::mt19937 random(11);
    for (int round = 0; round < 100; ++round) {
        const std::string bytes = tricky_bytes(random, 1 + random() % 5000, round % 3 == 0);
        write_file(file, bytes);
        std::string by_runtime;
        if (std::FILE* in = std::fopen(file.c_str(), "rt")) {
            char buffer[4096];
            for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;) {
                by_runtime.append(buffer, got);
            }
            std::fclose(in);
        }
        for (const std::size_t size : {std::size_t(1), std::size_t(2), std::size_t(63),
                                       std::size_t(64), std::size_t(4096)}) {
            ASSERT_EQ(read_in_blocks(bytes, {size}), by_runtime)
                << "round " << round << ", blocks of " << size;
        }
        if (std::FILE* out = std::fopen(file.c_str(), "wt")) {
            std::fwrite(by_runtime.data(), 1, by_runtime.size(), out);
            // Closing writes out what the stream still buffers, so it has to come before the file
            // is read back.
            std::fclose(out);
        }
        ASSERT_EQ(written(by_runtime), read_file(file)) << "round " << round;
    }
    std::filesystem::remove_all(folder);
}

#endif

} // namespace
