// input_stats FILE: the shape of a text as the filter sees it, to check a
// generated input against the text it stands for (bench/README.md): the
// share of bytes outside spans and below depth 0, the top-level spans per
// KiB and their lengths, how many cross lines and how many hold a nested
// '{', the greatest depth, the lengths of lines, the lines that begin with
// a tab, and the pieces of 64 bytes that hold a brace or lie wholly inside
// a span. Depth goes by the filter's rule: a '}' lowers it even at 0.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct span_shape {
    std::size_t length; // bytes, both braces included
    std::size_t lines;  // lines it touches
    bool nested;
};

// The value below which share of the sorted values lie.
std::size_t percentile(const std::vector<std::size_t>& sorted, double share) {
    if (sorted.empty()) {
        return 0;
    }
    const auto at = static_cast<std::size_t>(share * static_cast<double>(sorted.size() - 1));
    return sorted[at];
}

double mean(const std::vector<std::size_t>& values) {
    double sum = 0;
    for (const std::size_t v : values) {
        sum += static_cast<double>(v);
    }
    return values.empty() ? 0 : sum / static_cast<double>(values.size());
}

double share(std::size_t part, std::size_t whole) {
    return whole == 0 ? 0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: input_stats FILE\n");
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (!file.eof() && file.fail()) {
        std::fprintf(stderr, "input_stats: cannot read %s\n", argv[1]);
        return 1;
    }

    std::vector<span_shape> spans;
    std::vector<std::size_t> line_lengths;
    std::vector<bool> in_span(text.size(), false);
    std::size_t below_zero = 0;
    std::size_t tab_lines = 0;
    long long depth = 0;
    long long deepest = 0;
    std::size_t span_start = 0;
    std::size_t span_lines = 1;
    bool span_nested = false;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i == line_start && c == '\t') {
            ++tab_lines;
        }
        if (c == '\n') {
            line_lengths.push_back(i - line_start);
            line_start = i + 1;
            span_lines += depth > 0;
        }
        if (c == '{') {
            if (depth == 0) {
                span_start = i;
                span_lines = 1;
                span_nested = false;
            } else if (depth > 0) {
                span_nested = true;
            }
            ++depth;
            deepest = std::max(deepest, depth);
        }
        if (depth > 0) {
            in_span[i] = true;
        } else if (depth < 0) {
            ++below_zero;
        }
        if (c == '}') {
            --depth;
            if (depth == 0) {
                spans.push_back({i + 1 - span_start, span_lines, span_nested});
            }
        }
    }
    if (line_start < text.size()) {
        line_lengths.push_back(text.size() - line_start);
    }

    std::size_t inside = 0;
    for (const bool b : in_span) {
        inside += b;
    }
    std::vector<std::size_t> lengths;
    std::vector<std::size_t> crossing_lines;
    std::size_t nested = 0;
    for (const span_shape& s : spans) {
        lengths.push_back(s.length);
        if (s.lines > 1) {
            crossing_lines.push_back(s.lines);
        }
        nested += s.nested;
    }
    std::sort(lengths.begin(), lengths.end());
    std::sort(crossing_lines.begin(), crossing_lines.end());
    std::sort(line_lengths.begin(), line_lengths.end());

    std::size_t pieces = 0;
    std::size_t with_brace = 0;
    std::size_t wholly_inside = 0;
    for (std::size_t at = 0; at + 64 <= text.size(); at += 64) {
        ++pieces;
        bool brace = false;
        bool all_inside = true;
        for (std::size_t i = at; i < at + 64; ++i) {
            brace |= text[i] == '{' || text[i] == '}';
            all_inside &= in_span[i];
        }
        with_brace += brace;
        wholly_inside += all_inside;
    }

    const double kib = static_cast<double>(text.size()) / 1024;
    std::printf("bytes: %zu\n", text.size());
    std::printf("outside spans: %.1f%% of bytes (below depth 0: %.1f%%)\n",
                share(text.size() - inside - below_zero, text.size()),
                share(below_zero, text.size()));
    std::printf("top-level spans: %.2f per KiB\n",
                kib == 0 ? 0 : static_cast<double>(spans.size()) / kib);
    std::printf("span length: median %zu, mean %.1f, p90 %zu, p99 %zu\n", percentile(lengths, 0.5),
                mean(lengths), percentile(lengths, 0.9), percentile(lengths, 0.99));
    std::printf("spans over lines: %.1f%%, lines: median %zu, mean %.1f\n",
                share(crossing_lines.size(), spans.size()), percentile(crossing_lines, 0.5),
                mean(crossing_lines));
    std::printf("spans holding a nested '{': %.2f%%; greatest depth %lld\n",
                share(nested, spans.size()), deepest);
    std::printf("line length: median %zu, mean %.1f, p99 %zu; lines beginning with a tab: %.1f%%\n",
                percentile(line_lengths, 0.5), mean(line_lengths), percentile(line_lengths, 0.99),
                share(tab_lines, line_lengths.size()));
    std::printf("pieces of 64 bytes: %.1f%% hold a brace, %.1f%% lie wholly inside a span\n",
                share(with_brace, pieces), share(wholly_inside, pieces));
    return 0;
}
