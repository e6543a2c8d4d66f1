// The kinds of text the speed of unbrace is measured on, made the same way
// on every run and every platform (own generator, no std distributions).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum class bench_input { sparse, one_line, dense, source };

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

inline std::string make_bench_input(bench_input kind, std::size_t size) {
    std::string text;
    text.reserve(size + 1024);
    bench_random random{static_cast<std::uint64_t>(kind) + 1};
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
        }
    }
    text.resize(size);
    return text;
}
