#include "strip_filter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

#include "filter_cores.h"
#include "reference_strip.h"
#include "test_files.h"

using namespace std::string_literals;

namespace {

const strip_case strip_cases[] = {
    {"line_gains_final_line_feed", "abc\n", "abc\n\n"},
    {"no_final_line_feed", "abc", "abc\n"},
    {"empty_input_is_one_record", "", "\n"},
    {"span_inside_line", "a{b}c\n", "ac\n\n"},
    {"nested_span", "a{b{c}d}e", "ae\n"},
    {"deeply_nested", "x{{{{a}}}}y{{}}z", "xyz\n"},
    {"line_of_only_a_note_stays_empty", "{note}\ntext\n", "\ntext\n\n"},
    {"span_across_lines_drops_inner_lines", "x{\nhidden\n}y\n", "x\ny\n\n"},
    {"unclosed_span_hides_the_rest", "a{b\nc\n", "a\n"},
    {"unmatched_close_is_written", "a}b{c", "a}{c\n"},
    {"below_zero_carries_over_lines", "a}\nb\n{c\n", "a}\n{c\n\n"},
    {"below_zero_needs_as_many_opens", "}}{x{y", "}{y\n"},
    {"line_closing_a_span_with_nothing_after", "x{\n}\ny", "x\ny\n"},
    {"span_closed_then_text_on_same_line", "{a\nb}c\n", "\nc\n\n"},
    {"blank_lines_outside_stay", "a\n\nb", "a\n\nb\n"},
    {"many_blank_lines_outside_stay", "a\n\n\n\n", "a\n\n\n\n\n"},
    {"blank_lines_inside_vanish", "a{\n\n\n}b", "a\nb\n"},
    {"nul_cuts_rest_of_line", "ab\0cd{\nxy\n"s, "ab\nxy\n\n"},
    {"nul_hides_a_close_brace", "{\n\0}\n}x"s, "\nx\n"},
    {"nul_at_end_of_input", "ab\0"s, "ab\n"},
    {"nul_in_span_line_ends_at_its_line_feed", "a{\nb\0}\n}c"s, "a\nc\n"},
    {"carriage_returns_pass_through", "a\r\n{b}\r\nc{\r\n}\r\n", "a\r\n\r\nc\n\r\n\n"},
    {"lone_carriage_return", "\r", "\r\n"},
    {"high_bytes_pass_through", "\xff{\x80}\xfe\t", "\xff\xfe\t\n"},
    // Each a byte one above a brace or a line feed, just after one: where
    // bytes are compared a word at a time, a borrow from the match may mark
    // the byte above it too.
    {"bytes_one_above_a_special_are_text", "a{b}|c\n\013{z}d\n", "a|c\n\013d\n\n"},
    // Where a piece's bytes are tested as seven-bit ones first, a high byte
    // must not hide the byte after it.
    {"high_bytes_just_before_specials", "a\200{b\200}c\377{\377}\200\nd", "a\200c\377\200\nd\n"},
    {"text_after_span_on_a_later_line", "a{b\nc}d\ne", "a\nd\ne\n"},
    // What the line keeps lies in pieces before the one with its line feed.
    {"line_feed_kept_for_text_pieces_before_it",
     "{\n}" + std::string(80, 'k') + "{" + std::string(70, 'x') + "\n}z",
     "\n" + std::string(80, 'k') + "\nz\n"},
};

// The model gives what the table says, so that the tests that hold the
// cores to the model hold them to the table too.
TEST(strip_model, gives_what_the_table_says) {
    for (const strip_case& c : strip_cases) {
        EXPECT_EQ(reference_strip(c.input), c.expected) << c.name;
    }
}

// Each case by each core.
class strip_table : public for_each_core<std::tuple<filter_core, strip_case>> {};

TEST_P(strip_table, gives_the_same_output_in_one_block_and_in_tiny_blocks) {
    const strip_case& c = std::get<1>(GetParam());
    for (const std::size_t block :
         {std::size_t{1} << 20, std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}}) {
        EXPECT_EQ(strip_in_blocks(core(), line_breaks::lf, c.input, block), c.expected)
            << "block size " << block;
    }
}

// The wide paths work on pieces of 64 bytes and need 64 more behind them,
// so each case is also run shifted across two pieces, with plain text after
// it long enough for those paths to take it.
TEST_P(strip_table, gives_the_same_output_wherever_it_stands_in_a_piece) {
    const strip_case& c = std::get<1>(GetParam());
    for (std::size_t offset = 0; offset <= 130; ++offset) {
        const std::string input = std::string(offset, 'x') + c.input + std::string(300, 'y');
        const std::string expected = reference_strip(input);
        for (const std::size_t block : {std::size_t{1} << 20, std::size_t{129}, std::size_t{200}}) {
            ASSERT_EQ(strip_in_blocks(core(), line_breaks::lf, input, block), expected)
                << "offset " << offset << " block " << block;
        }
    }
}

// Named CORE__CASE: the memcheck entries pick a core's tests by that.
INSTANTIATE_TEST_SUITE_P(cases, strip_table,
                         testing::Combine(every_core(), testing::ValuesIn(strip_cases)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "__" +
                                    std::get<1>(info.param).name;
                         });

// The rest by each core.
class strip_block_core : public for_each_core<filter_core> {};

INSTANTIATE_TEST_SUITE_P(cores, strip_block_core, every_core(),
                         [](const auto& info) { return std::string(info.param.name); });

// Pieces with many kept runs are compacted sixteen bytes to a store, each
// half of eight by a table of its own; each pattern, repeated past several
// pieces and started at every place of a piece, puts kept runs at every
// position of a half.
TEST_P(strip_block_core, keeps_fragmented_pieces_exact) {
    const std::string patterns[] = {
        "k{}",                                 // one kept, two dropped
        "kk{x}",                               // two kept, three dropped
        "}x{",                                 // as fine as the rules allow: kept, dropped, kept
        "kkkkkkk{}",                           // runs just short of a group
        "kkkkkkkkk{}",                         // runs just past a group
        "kkkkkkkkkkkkkkkk{xxxxxxxxxxxxxx}k{}", // a group wholly kept, then wholly dropped
        "k{}\n{\n}k\n",                        // line feeds kept and dropped among the runs
        "{a\nb}c{d}e\n{}\n",                   // lines that begin inside a span
    };
    for (const std::string& pattern : patterns) {
        std::string body;
        while (body.size() < 400) {
            body += pattern;
        }
        ASSERT_NO_FATAL_FAILURE(expect_the_model_at_every_place(
            body, "tail\n", {std::size_t{1} << 20, std::size_t{200}},
            strip_by(core(), line_breaks::lf), reference_strip));
    }
}

// Random text over the bytes that matter, checked against the model at
// random block sizes, finds the state mix-ups a table misses.
TEST_P(strip_block_core, agrees_with_the_model_on_random_text) {
    std::mt19937 random(20261222);
    const char alphabet[] = {'a', 'b', '{', '}', '\n', '\0', '\r'};
    for (int round = 0; round < 2000; ++round) {
        std::string input(random() % 200, ' ');
        for (char& c : input) {
            c = alphabet[random() % sizeof alphabet];
        }
        const std::size_t block = 1 + random() % 40;
        ASSERT_EQ(strip_in_blocks(core(), line_breaks::lf, input, block), reference_strip(input))
            << "round " << round << " block " << block;
    }
}

// Longer random text, with runs of plain bytes between the specials so that
// pieces take every path: plain, simple spans, and byte by byte.
TEST_P(strip_block_core, agrees_with_the_model_on_long_random_text) {
    std::mt19937 random(42);
    const std::string fillers[] = {"a",   "bc",
                                   "{",   "}",
                                   "\n",  std::string(1, '\0'),
                                   "{x}", "{{y}}",
                                   "}z{", std::string(70, 'p'),
                                   "\r\n"};
    const std::size_t weights[] = {30, 20, 8, 8, 6, 1, 6, 2, 1, 3, 2};
    std::discrete_distribution<std::size_t> pick(std::begin(weights), std::end(weights));
    for (int round = 0; round < 300; ++round) {
        std::string input;
        const std::size_t length = 100 + random() % 3000;
        while (input.size() < length) {
            input += fillers[pick(random)];
        }
        const std::string expected = reference_strip(input);
        for (const std::size_t block :
             {std::size_t{1} << 16, std::size_t{128}, std::size_t{127 + random() % 300}}) {
            ASSERT_EQ(strip_in_blocks(core(), line_breaks::lf, input, block), expected)
                << "round " << round << " block " << block;
        }
    }
}

TEST_P(strip_block_core, deep_and_negative_depths_cross_pieces) {
    const std::string deep = std::string(300, '{') + std::string(200, 'h') + std::string(299, '}') +
                             "still hidden\n" + "}shown\n" + std::string(200, 's');
    const std::string negative = std::string(1, 'a') + std::string(150, '}') +
                                 std::string(200, 'h') + std::string(150, '{') + "b\n" +
                                 std::string(200, 't');
    for (const std::string& input : {deep, negative}) {
        const std::string expected = reference_strip(input);
        EXPECT_EQ(strip_in_blocks(core(), line_breaks::lf, input, 1 << 16), expected);
        EXPECT_EQ(strip_in_blocks(core(), line_breaks::lf, input, 131), expected);
    }
    // The first line began outside, so it keeps its line break.
    EXPECT_EQ(reference_strip(deep), "\nshown\n" + std::string(200, 's') + "\n");
}

// Texts whose spans, depths below 0 and NUL-cut lines run over many
// pieces, which the filter passes by counting braces alone, not byte by
// byte; each started at every place of a piece, so that the braces that
// bring depth back to 0, and the line feeds after them, fall at each end of
// a piece.
std::string repeated(const std::string& part, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += part;
    }
    return text;
}

const std::string long_span_texts[] = {
    // A span over many lines, then over a long line that kept text before it.
    "kept{" + repeated("inner line\n", 40) + "}after\n" + "line{" + std::string(300, 'h') +
        "\nstill inside}shown\n",
    // NULs inside a span: the '}' after one on its line does not count.
    "a{" + std::string(300, 'h') + '\0' + std::string(100, 'h') + "}" + std::string(200, 'h') +
        "\n" + std::string(300, 'i') + "\n}b\n",
    // A NUL, then a long line whose braces do not count.
    "ab" + std::string(1, '\0') + std::string(300, '{') + "}\nc{d}e\n",
    // Depth 2 and 4, each piece holding fewer '}'s than the depth, then as
    // many.
    "{{" + std::string(130, 'h') + "}" + std::string(60, 'h') + "}k" + std::string(100, 'k'),
    "{{{{" + repeated(std::string(60, 'h') + "}", 3) + std::string(60, 'h') + "}shown\n",
    // Nested spans inside a span, none of them bringing depth to 0.
    "{" + repeated(std::string(40, 'h') + "{n{m}o}\n", 12) + "}k\n",
    // Below 0 over many pieces, across lines: one '{' a piece, too few to
    // bring depth back until the third.
    "a}}}" + repeated(std::string(50, 'h') + "\n", 5) + "{" + std::string(100, 'h') + "{" +
        std::string(100, 'h') + "{shown\n" + std::string(100, 't'),
    // Below 0 with '}'s driving it further down among the lines.
    "a}" + repeated(std::string(70, 'h') + "}\n", 6) + repeated("{", 7) + "shown\n",
};

TEST_P(strip_block_core, long_spans_agree_with_the_model_at_every_place) {
    for (const std::string& text : long_span_texts) {
        ASSERT_NO_FATAL_FAILURE(expect_the_model_at_every_place(
            text, std::string(200, 't'),
            {std::size_t{1} << 20, std::size_t{131}, std::size_t{200}, std::size_t{1000}},
            strip_by(core(), line_breaks::lf), reference_strip));
    }
}

// Depths whose low 32 bits are zero: a path that kept depth in fewer bits
// would take them for depth 0 and write what is hidden.
TEST_P(strip_block_core, keeps_depth_in_64_bits) {
    const std::string text = std::string(200, 'h') + "{a}\n}b{c\n" + std::string(200, 'h');
    for (const std::int64_t depth : {std::int64_t{1} << 32, -(std::int64_t{1} << 32)}) {
        for (const std::size_t block : {std::size_t{1} << 16, std::size_t{1}, std::size_t{130}}) {
            strip_state state;
            state.depth = depth;
            state.emit_line_break = false;
            EXPECT_EQ(strip_in_blocks(core(), line_breaks::lf, text, block, state), "")
                << "depth " << depth << " block " << block;
            EXPECT_EQ(state.depth, depth) << "block " << block;
        }
    }
}

TEST_P(strip_block_core, a_long_line_is_handled_whole) {
    std::string line;
    for (int i = 0; i < 100000; ++i) {
        line += "word{note}";
    }
    line += "{open\nhidden\n}tail";
    std::string expected(400000, ' ');
    for (int i = 0; i < 100000; ++i) {
        expected.replace(i * 4, 4, "word");
    }
    expected += "\ntail\n";
    EXPECT_EQ(strip_in_blocks(core(), line_breaks::lf, line, 1 << 16), expected);
    EXPECT_EQ(strip_in_blocks(core(), line_breaks::lf, line, 4093), expected);
}

// The cores the build put in the table, best first, as the build lists
// them: the choice below can only be right if none is missing.
TEST(built_cores, are_the_cores_the_build_names) {
    std::string names;
    for (std::size_t i = 0; i < built_core_count; ++i) {
        names.append(i == 0 ? "" : " ").append(built_cores[i]->name);
    }
    EXPECT_EQ(names, UNBRACE_BUILT_CORES);
}

// What this processor has and its system keeps the registers of, read here
// by CPUID and XCR0 and not by the filter's own means: whether the AVX2
// core's instructions may run (AVX2, BMI1, BMI2, PCLMUL, POPCNT; the SSE
// and AVX state), and the AVX-512 core's (those, and AVX-512 F, BW and
// VBMI2; the mask and zmm state too).
struct wide_sets {
    bool avx2 = false;
    bool avx512 = false;
};

wide_sets wide_sets_of_this_processor() {
    wide_sets has;
#if defined(__x86_64__)
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
    if (__get_cpuid_max(0, nullptr) < 7) {
        return has;
    }
    __cpuid_count(1, 0, eax, ebx, ecx, edx);
    const unsigned leaf_1_ecx = ecx;
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    const unsigned leaf_7_ebx = ebx;
    const unsigned leaf_7_ecx = ecx;
    unsigned xcr0 = 0;
    if ((leaf_1_ecx & bit_OSXSAVE) != 0) {
        unsigned high = 0;
        __asm__("xgetbv" : "=a"(xcr0), "=d"(high) : "c"(0));
    }
    const auto all = [](unsigned word, unsigned bits) { return (word & bits) == bits; };
    has.avx2 = all(leaf_1_ecx, bit_AVX | bit_PCLMUL | bit_POPCNT) &&
               all(leaf_7_ebx, bit_AVX2 | bit_BMI | bit_BMI2) && all(xcr0, 0x06);
    has.avx512 = has.avx2 && all(leaf_7_ebx, bit_AVX512F | bit_AVX512BW) &&
                 all(leaf_7_ecx, bit_AVX512VBMI2) && all(xcr0, 0xe6);
#endif
    return has;
}

bool table_has(const char* name) {
    for (std::size_t i = 0; i < built_core_count; ++i) {
        if (std::string(built_cores[i]->name) == name) {
            return true;
        }
    }
    return false;
}

// A run takes the best core this processor has: the AVX-512 one where its
// sets are there, else the AVX2 one where its are, else the baseline, the
// table's last.
TEST(chosen_core, is_the_best_this_processor_has) {
    ASSERT_GT(built_core_count, 0u);
    const wide_sets has = wide_sets_of_this_processor();
    std::string best = built_cores[built_core_count - 1]->name;
    if (has.avx512 && table_has("avx512")) {
        best = "avx512";
    } else if (has.avx2 && table_has("avx2")) {
        best = "avx2";
    }
    EXPECT_EQ(chosen_core().name, best)
        << "this processor has the AVX2 sets: " << has.avx2 << ", the AVX-512 ones: " << has.avx512;
}

// The choice from the features alone, whatever this processor has: each
// core where all it needs is there, never where one thing is missing; the
// baseline where nothing is.
TEST(first_fitting, takes_a_core_only_where_all_it_needs_is_there) {
    const filter_core& baseline = *built_cores[built_core_count - 1];
    EXPECT_EQ(baseline.needs, 0u);
    EXPECT_EQ(&first_fitting(0), &baseline);
    for (std::size_t i = 0; i < built_core_count; ++i) {
        const filter_core& core = *built_cores[i];
        EXPECT_EQ(&first_fitting(core.needs), &core) << core.name;
        for (cpu_features bit = 1; bit != 0; bit <<= 1) {
            if ((core.needs & bit) != 0) {
                const filter_core& without = first_fitting(core.needs & ~bit);
                EXPECT_GT(&without, &core) << core.name << " chosen without feature bit " << bit;
            }
        }
    }
}

// Streams for strip_braces: a temporary file holding text, read back whole.
std::FILE* stream_holding(const std::string& text) {
    std::FILE* f = std::tmpfile();
    if (f != nullptr) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::rewind(f);
    }
    return f;
}

std::string contents_of(std::FILE* f) {
    std::rewind(f);
    std::string text;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        text.append(buffer, got);
    }
    return text;
}

TEST(strip_braces, strips_a_stream_larger_than_its_blocks) {
    std::mt19937 random(7);
    std::string input;
    while (input.size() < 1000000) {
        const int kind = random() % 10;
        input += kind == 0 ? "{a note}" : kind == 1 ? "{\nspan\n" : kind == 2 ? "}" : "text\n";
    }
    std::FILE* in = stream_holding(input);
    std::FILE* out = std::tmpfile();
    ASSERT_TRUE(in != nullptr && out != nullptr);
    EXPECT_EQ(strip_braces(in, out), strip_result::ok);
    EXPECT_EQ(contents_of(out), reference_strip(input));
    std::fclose(in);
    std::fclose(out);
}

// Failing streams need files of their own: each test gets a folder of its
// own, named after the process and the test so that runs by other users or
// at the same time never meet, and removed whatever the outcome.
class strip_braces_failing : public testing::Test {
  protected:
    void SetUp() override {
        folder = fresh_test_folder("strip_filter");
    }

    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::FILE* open_in_folder(const char* name, const char* mode) {
        return std::fopen((folder / name).string().c_str(), mode);
    }

    std::filesystem::path folder;
};

TEST_F(strip_braces_failing, stops_and_says_so_when_reading_fails) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows's C library gives no error for reading a write-only stream";
#endif
    std::FILE* in = open_in_folder("write_only", "w"); // reading it fails at once
    std::FILE* out = std::tmpfile();
    ASSERT_TRUE(in != nullptr && out != nullptr);
    EXPECT_EQ(strip_braces(in, out), strip_result::read_failed);
    std::fclose(in);
    std::fclose(out);
}

TEST_F(strip_braces_failing, says_so_when_writing_fails) {
    std::FILE* in = stream_holding("text{note}\n");
    std::FILE* created = open_in_folder("read_only", "w");
    ASSERT_TRUE(in != nullptr && created != nullptr);
    std::fclose(created);
    std::FILE* out = open_in_folder("read_only", "r"); // writing it fails
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(strip_braces(in, out), strip_result::write_failed);
    std::fclose(in);
    std::fclose(out);
}

#ifndef _WIN32
TEST(strip_braces, says_so_when_the_disk_is_full) {
    std::FILE* out = std::fopen("/dev/full", "w");
    if (out == nullptr) {
        GTEST_SKIP() << "no /dev/full on this system";
    }
    std::FILE* in = stream_holding("one line\n");
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(strip_braces(in, out), strip_result::write_failed);
    std::fclose(in);
    std::fclose(out);
}
#endif

} // namespace
