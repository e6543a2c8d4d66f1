// The kinds of text the speed of unbrace is measured on, made the same way
// on every run and every platform (own generator, no std distributions).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum class bench_input { sparse, one_line, dense, source, program, unbalanced };

struct bench_random {
    std::uint64_t state;
    // splitmix64
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15u);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
        return z ^ (z >> 31);
    }
    // A whole number from low to high, both included.
    int between(int low, int high) {
        return low + static_cast<int>(next() % static_cast<std::uint64_t>(high - low + 1));
    }
};

inline void append_words(std::string& text, bench_random& random, int length) {
    static constexpr std::string_view letters = "etaoinshrdlucmfwypvbgkqjxz_=;(),*+-0123456789";
    for (int i = 0; i < length; ++i) {
        const bool blank = i > 0 && random.between(0, 5) == 0;
        text += blank ? ' ' : letters[random.next() % letters.size()];
    }
}

// Source-like lines of 10 to 80 bytes; a short note on one line in ten; now
// and then a nested span over several lines.
inline void append_sparse(std::string& text, bench_random& random) {
    const int kind = random.between(0, 99);
    append_words(text, random, random.between(10, 60));
    if (kind < 10) {
        text += " {";
        append_words(text, random, random.between(3, 15));
        text += '}';
    } else if (kind == 10) {
        text += " {";
        for (int line = random.between(2, 6); line > 0; --line) {
            text += '\n';
            append_words(text, random, random.between(10, 60));
            if (line == 2) {
                text += "{nested}";
            }
        }
        text += '}';
    }
    text += '\n';
}

// One endless line with a short span every 40 to 60 bytes.
inline void append_one_line(std::string& text, bench_random& random) {
    append_words(text, random, random.between(34, 54));
    text += '{';
    append_words(text, random, 4);
    text += '}';
}

// Lines of 20 to 60 bytes, a span every 5 to 10 bytes.
inline void append_dense(std::string& text, bench_random& random) {
    const std::size_t line_start = text.size();
    const int line_length = random.between(20, 60);
    while (text.size() - line_start < static_cast<std::size_t>(line_length)) {
        const int stretch = random.between(5, 10);
        const int inside = random.between(1, stretch - 3);
        append_words(text, random, stretch - inside - 2);
        text += '{';
        append_words(text, random, inside);
        text += '}';
    }
    text += '\n';
}

// Source-like text that lies mostly inside spans: long comments of 4 to 40
// lines, some holding nested spans, one of them over lines; code lines
// between, now and then with a short span; and now and then a stray '}' (a
// closing brace with no opening one, as in "} else {"), after which the text
// lies below depth 0 for a few lines until a '{' of its own brings it back.
inline void append_source(std::string& text, bench_random& random) {
    const int kind = random.between(0, 99);
    if (kind < 15) {
        text += '{';
        const int lines = random.between(4, 40);
        for (int line = 0; line < lines; ++line) {
            text += '\n';
            append_words(text, random, random.between(20, 70));
            const int inner = random.between(0, 19);
            if (inner == 0) {
                text += " {nested {deeper} note}";
            } else if (inner == 1 && line + 3 < lines) {
                text += " {";
                for (int more = random.between(1, 3); more > 0; --more, ++line) {
                    text += '\n';
                    append_words(text, random, random.between(20, 70));
                }
                text += '}';
            }
        }
        text += "}\n";
    } else if (kind < 17) {
        text += "}\n";
        for (int line = random.between(1, 6); line > 0; --line) {
            append_words(text, random, random.between(10, 60));
            text += '\n';
        }
        text += "{\n";
    } else {
        append_words(text, random, random.between(10, 60));
        if (kind < 30) {
            text += " {";
            append_words(text, random, random.between(3, 15));
            text += '}';
        }
        text += '\n';
    }
}

// A whole number drawn from a distribution given by its quantiles: points
// of (share of the draws, in millionths, and the value there), in order,
// the first at share 0 and the last at 1000000; between two points the
// value goes in a straight line, and two points at one share make a step.
// Integers only, so that every platform draws the same.
struct quantile {
    int share;
    int value;
};

template <std::size_t n>
int draw(bench_random& random, const quantile (&points)[n]) {
    const int u = static_cast<int>(random.next() % 1000000);
    for (std::size_t i = 1; i < n; ++i) {
        if (u < points[i].share) {
            const quantile& low = points[i - 1];
            const quantile& high = points[i];
            return low.value + static_cast<int>(static_cast<long long>(high.value - low.value) *
                                                (u - low.share) / (high.share - low.share));
        }
    }
    return points[n - 1].value;
}

// Whether a draw of one in a million falls below chance (in millionths).
inline bool happens(bench_random& random, int chance) {
    return static_cast<int>(random.next() % 1000000) < chance;
}

// The shape of program text, as measured on real source files: line
// lengths without the line feed (blank lines among them), the length of a
// span that stays on its line, braces included, and the number of lines a
// span over lines touches. bench/README.md gives the figures the generated
// text has.
constexpr quantile program_line_lengths[] = {
    {0, 0},        {80000, 0},    {80000, 2},    {200000, 13}, {350000, 22},
    {500000, 31},  {650000, 41},  {800000, 54},  {900000, 68}, {950000, 80},
    {990000, 108}, {999000, 220}, {1000000, 500}};
constexpr quantile program_span_lengths[] = {{0, 2},        {100000, 8},   {300000, 20},
                                             {500000, 31},  {700000, 45},  {850000, 70},
                                             {950000, 115}, {990000, 190}, {1000000, 320}};
constexpr quantile program_span_lines[] = {
    {0, 2},      {350000, 2},  {350000, 3},  {550000, 3},  {550000, 4},  {650000, 5},
    {750000, 7}, {850000, 11}, {900000, 15}, {950000, 28}, {980000, 50}, {1000000, 110}};

// How often things happen in program text, in millionths: per line, a span
// over lines, the start of a run of lines with spans on them, and a stray
// brace in the unbalanced kind; per run, that it has more than one line;
// per line of a run, a second span; per span, a nested one.
constexpr int program_long_span_chance = 13500;
constexpr int program_span_run_chance = 27000;
constexpr int program_stray_brace_chance = 1000;
constexpr int program_long_run_chance = 400000;
constexpr int program_second_span_chance = 400000;
constexpr int program_nested_in_short_chance = 5000;
constexpr int program_nested_in_long_chance = 60000;

// What a line of program text carries on to the next: the indent in tabs,
// and in the unbalanced kind whether a stray '}' has taken the text below
// depth 0.
struct program_state {
    int indent = 0;
    bool below_zero = false;
    int span_lines = 0; // lines of a run of lines with spans still to come
};

// The tabs that begin a line.
inline void append_indent(std::string& text, int tabs) {
    text.append(static_cast<std::size_t>(tabs), '\t');
}

// A span on one line, of length bytes with its braces; now and then with a
// nested one.
inline void append_short_span(std::string& text, bench_random& random, int length) {
    text += '{';
    const int inside = length - 2;
    if (inside >= 6 && happens(random, program_nested_in_short_chance)) {
        const int nested = random.between(2, inside - 2);
        const int before = random.between(0, inside - nested);
        append_words(text, random, before);
        text += '{';
        append_words(text, random, nested - 2);
        text += '}';
        append_words(text, random, inside - nested - before);
    } else {
        append_words(text, random, inside);
    }
    text += '}';
}

// A line of program text with a span over lines opening at its end, the
// lines inside it, and the line it closes on.
inline void append_long_span(std::string& text, bench_random& random, program_state& state) {
    const int lines = draw(random, program_span_lines);
    const bool nested = happens(random, program_nested_in_long_chance);
    const int nested_line = random.between(0, lines - 2); // 0: the line it opens on
    append_indent(text, state.indent);
    append_words(text, random, random.between(1, 40));
    text += " {";
    for (int line = 0; line + 1 < lines; ++line) {
        if (line > 0) {
            text += '\n';
            const int length = draw(random, program_line_lengths);
            append_indent(text, length == 0 ? 0 : state.indent + 1);
            append_words(text, random, length);
        }
        if (nested && line == nested_line) {
            // Now and then a chain of nested spans, to depth 6 at most.
            const int depth = happens(random, 150000) ? random.between(3, 6) : 2;
            for (int d = 2; d <= depth; ++d) {
                text += " {";
                append_words(text, random, random.between(2, 12));
            }
            text.append(static_cast<std::size_t>(depth - 1), '}');
        }
    }
    text += '\n';
    append_indent(text, state.indent);
    append_words(text, random, random.between(0, 6));
    text += '}';
    append_words(text, random, random.between(0, 20));
    text += '\n';
}

// One line of program text, or a span over lines with its lines. Lines
// with spans come in runs now and then, as in a table of values. In the
// unbalanced kind, now and then a stray '}' takes the text below depth 0
// for a long stretch (as the rest of a file with one '}' too many lies),
// until a stray '{' brings it back.
inline void append_program(std::string& text, bench_random& random, program_state& state,
                           bool unbalanced) {
    if (happens(random, 100000)) {
        state.indent += state.indent == 0   ? 1
                        : state.indent == 5 ? -1
                                            : random.between(0, 1) * 2 - 1;
    }
    if (unbalanced && happens(random, program_stray_brace_chance)) {
        append_indent(text, state.indent);
        text += state.below_zero ? "{\n" : "}\n";
        state.below_zero = !state.below_zero;
        return;
    }
    if (state.span_lines == 0 && happens(random, program_long_span_chance)) {
        append_long_span(text, random, state);
        return;
    }
    if (state.span_lines == 0 && happens(random, program_span_run_chance)) {
        state.span_lines = happens(random, program_long_run_chance) ? random.between(2, 8) : 1;
    }
    const int length = draw(random, program_line_lengths);
    if (length == 0 && state.span_lines == 0) {
        text += '\n';
        return;
    }
    const int room = length - state.indent;
    append_indent(text, state.indent);
    if (state.span_lines > 0) {
        --state.span_lines;
        const int spans = happens(random, program_second_span_chance) ? 2 : 1;
        int left = room;
        for (int i = 0; i < spans; ++i) {
            const int span = draw(random, program_span_lengths);
            const int before =
                left > span ? random.between(0, (left - span) / (spans - i)) : random.between(0, 4);
            append_words(text, random, before);
            append_short_span(text, random, span);
            left -= before + span;
        }
        append_words(text, random, left > 0 ? left : random.between(0, 4));
    } else {
        append_words(text, random, room > 1 ? room : 1);
    }
    text += '\n';
}

inline std::string make_bench_input(bench_input kind, std::size_t size) {
    std::string text;
    text.reserve(size + 1024);
    bench_random random{static_cast<std::uint64_t>(kind) + 1};
    program_state program;
    while (text.size() < size) {
        switch (kind) {
        case bench_input::sparse:
            append_sparse(text, random);
            break;
        case bench_input::one_line:
            append_one_line(text, random);
            break;
        case bench_input::dense:
            append_dense(text, random);
            break;
        case bench_input::source:
            append_source(text, random);
            break;
        case bench_input::program:
        case bench_input::unbalanced:
            append_program(text, random, program, kind == bench_input::unbalanced);
            break;
        }
    }
    text.resize(size);
    return text;
}
