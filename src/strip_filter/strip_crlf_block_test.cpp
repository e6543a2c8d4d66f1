#include "strip_filter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "filter_cores.h"
#include "reference_strip.h"

using namespace std::string_literals;

namespace {

const strip_case crlf_cases[] = {
    {"span_inside_a_line", "a{b}c\r\nd\r\n", "ac\r\nd\r\n\r\n"},
    {"lone_line_feed_goes_out_as_cr_lf", "a\nb", "a\r\nb\r\n"},
    {"lone_cr_is_text", "a\rb\r\n", "a\rb\r\n\r\n"},
    {"cr_before_a_line_break", "a\r\r\nb", "a\r\r\nb\r\n"},
    {"cr_at_the_end_is_text", "a\r", "a\r\r\n"},
    {"cr_at_the_end_of_a_span", "{a\r", "\r\n"},
    {"line_of_only_a_note_stays_empty", "{note}\r\ntext\r\n", "\r\ntext\r\n\r\n"},
    {"lines_inside_a_span_vanish_with_their_cr_lf", "x{\r\nhidden\r\n}y\r\n", "x\r\ny\r\n\r\n"},
    {"line_break_inside_a_span_kept_for_its_line", "ab{c\r\nd}e", "ab\r\ne\r\n"},
    {"cr_of_a_line_break_is_no_text", "{a\r\n}\r\nb", "\r\nb\r\n"},
    {"nul_cuts_the_line_up_to_its_cr_lf", "ab\0c\r\nd"s, "ab\r\nd\r\n"},
    {"nul_cuts_a_lone_cr", "a\0\rb\r\nc"s, "a\r\nc\r\n"},
    {"only_line_breaks", "\r\n\n\r\n", "\r\n\r\n\r\n\r\n"},
    {"cr_lf_after_a_close", "{x}\r\n{y}\n", "\r\n\r\n\r\n"},
    // A byte one above a brace, an LF or a CR, just after one (see the LF
    // table).
    {"bytes_one_above_a_special_are_text", "a\r\n\x0b{z}|\r\x0c\nb", "a\r\n\x0b|\r\x0c\r\nb\r\n"},
    // A high byte just before a CR, an LF or a brace (see the LF table).
    {"high_bytes_just_before_specials", "a\200\r\nb\200\n{\200}c", "a\200\r\nb\200\r\nc\r\n"},
};

// The model gives what the table says, so that the tests that hold the
// cores to the model hold them to the table too.
TEST(strip_crlf_model, gives_what_the_table_says) {
    for (const strip_case& c : crlf_cases) {
        EXPECT_EQ(reference_strip_crlf(c.input), c.expected) << c.name;
    }
}

// Each case by each core.
class strip_crlf_table : public for_each_core<std::tuple<filter_core, strip_case>> {};

TEST_P(strip_crlf_table, gives_what_the_text_stream_way_gives) {
    const strip_case& c = std::get<1>(GetParam());
    for (const std::size_t block :
         {std::size_t{1} << 20, std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}}) {
        EXPECT_EQ(strip_in_blocks(core(), line_breaks::crlf, c.input, block), c.expected)
            << "block size " << block;
    }
}

// Each case at every place across two pieces of 64, with CR LF lines
// around it long enough for the wide paths to take them.
TEST_P(strip_crlf_table, gives_the_same_wherever_it_stands_in_a_piece) {
    const strip_case& c = std::get<1>(GetParam());
    for (std::size_t offset = 0; offset <= 130; ++offset) {
        std::string before;
        for (std::size_t i = 0; i < offset; ++i) {
            before += i % 37 == 36 ? '\r' : i % 37 == 35 ? '\n' : 'x';
        }
        const std::string input =
            before + c.input + std::string(100, 'y') + "\r\n" + std::string(200, 'z');
        const std::string expected = reference_strip_crlf(input);
        for (const std::size_t block : {std::size_t{1} << 20, std::size_t{129}, std::size_t{200}}) {
            ASSERT_EQ(strip_in_blocks(core(), line_breaks::crlf, input, block), expected)
                << "offset " << offset << " block " << block;
        }
    }
}

// Named CORE__CASE: the memcheck entries pick a core's tests by that.
INSTANTIATE_TEST_SUITE_P(cases, strip_crlf_table,
                         testing::Combine(every_core(), testing::ValuesIn(crlf_cases)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "__" +
                                    std::get<1>(info.param).name;
                         });

// The rest by each core.
class strip_crlf_block_core : public for_each_core<filter_core> {};

INSTANTIATE_TEST_SUITE_P(cores, strip_crlf_block_core, every_core(),
                         [](const auto& info) { return std::string(info.param.name); });

// Each pattern repeated over several pieces and started at every place of
// a piece: line breaks of both kinds kept and dropped among kept runs, so
// that CR LF pairs straddle pieces, and lone LFs fall where a CR must be
// added on every path.
TEST_P(strip_crlf_block_core, keeps_line_breaks_exact_at_every_place) {
    const std::string patterns[] = {
        "text\r\n",              // plain CR LF lines
        "text\n",                // lone LFs, each given its CR
        "k{}\r\n{\r\n}k\n",      // breaks kept and dropped among runs
        "{a\r\nb}c{d}e\n{}\r\n", // lines that begin inside a span
        "a\r\r\n\rb\n\r",        // CRs that are text beside breaks
        "\n\r\n\n\n{x}\n",       // mostly line breaks: the output outgrows the input
    };
    for (const std::string& pattern : patterns) {
        std::string body;
        while (body.size() < 400) {
            body += pattern;
        }
        ASSERT_NO_FATAL_FAILURE(expect_the_model_at_every_place(
            body, "tail\r\n", {std::size_t{1} << 20, std::size_t{200}, std::size_t{131}},
            strip_by(core(), line_breaks::crlf), reference_strip_crlf));
    }
}

// Spans and depths below 0 over many pieces, which the filter passes by
// counting braces alone, with CR LF line breaks, lone LFs and CRs that are
// text; each started at every place of a piece, so that a CR LF pair
// falls across two pieces, and two blocks, on every path.
TEST_P(strip_crlf_block_core, long_spans_keep_line_breaks_exact_at_every_place) {
    std::string many_lines;
    for (int i = 0; i < 30; ++i) {
        many_lines += i % 3 == 0 ? "inner\n" : i % 3 == 1 ? "in\rner\r\n" : "inner line\r\n";
    }
    const std::string texts[] = {
        "kept{" + many_lines + "}after\r\n",
        // A line that kept text, then a span over pieces without a line break.
        "line{" + std::string(300, 'h') + "\r\nstill}shown\r\n" + "line{" + std::string(300, 'h') +
            "\nstill}shown\n",
        "a{" + std::string(200, 'h') + '\0' + std::string(100, 'h') + "}\r\n" + many_lines +
            "}b\r\n",
        "ab" + std::string(1, '\0') + std::string(300, '{') + "\r\nc\r\n",
        "a}}" + many_lines + "{" + std::string(100, 'h') + "{shown\r\n",
        "{{{" + std::string(100, 'h') + "}" + many_lines + "}" + std::string(100, 'h') + "}k\r\n",
    };
    for (const std::string& text : texts) {
        ASSERT_NO_FATAL_FAILURE(expect_the_model_at_every_place(
            text, std::string(200, 't'),
            {std::size_t{1} << 20, std::size_t{131}, std::size_t{200}, std::size_t{1000}},
            strip_by(core(), line_breaks::crlf), reference_strip_crlf));
    }
}

// Random text heavy in CR, LF, CR CR LF, braces and NULs, with long plain
// runs so that pieces take every path, checked against the model wherever
// the blocks are cut.
TEST_P(strip_crlf_block_core, agrees_with_the_model_on_random_text) {
    std::mt19937 random(20261223);
    const std::string fillers[] = {"a",
                                   "bc",
                                   "{",
                                   "}",
                                   "\r\n",
                                   "\n",
                                   "\r",
                                   "\r\r\n",
                                   "{x}",
                                   "}z{",
                                   std::string(1, '\0'),
                                   std::string(70, 'p')};
    const std::size_t weights[] = {30, 20, 8, 8, 10, 4, 3, 2, 6, 1, 1, 3};
    std::discrete_distribution<std::size_t> pick(std::begin(weights), std::end(weights));
    for (int round = 0; round < 400; ++round) {
        std::string input;
        const std::size_t length = random() % 3000;
        while (input.size() < length) {
            input += fillers[pick(random)];
        }
        const std::string expected = reference_strip_crlf(input);
        for (const std::size_t block : {std::size_t{1} << 16, std::size_t{1 + random() % 40},
                                        std::size_t{127 + random() % 300}}) {
            ASSERT_EQ(strip_in_blocks(core(), line_breaks::crlf, input, block), expected)
                << "round " << round << " block " << block;
        }
    }
}

} // namespace
