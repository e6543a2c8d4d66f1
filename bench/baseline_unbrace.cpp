// The straightforward build of the rule, kept only as a speed baseline:
// getline for each line, putc for each byte. baseline_unbrace IN OUT
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Copies the text outside braces, carrying the nesting depth from line to line; a record gets its
// line break if depth was zero at its start or at some byte in it.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: baseline_unbrace IN OUT\n");
        return 2;
    }
    std::FILE* in = std::fopen(argv[1], "r");
    std::FILE* out = std::fopen(argv[2], "w");
    if (in == nullptr || out == nullptr) {
        std::fprintf(stderr, "baseline_unbrace: cannot open\n");
        return 1;
    }
    char* line = nullptr;
    std::size_t capacity = 0;
    std::int64_t depth = 0;
    bool more = true;
    while (more) {
        const ssize_t length = getline(&line, &capacity, in);
        // What follows the last line feed, even nothing, is a final record: "a\n" gives "a\n\n".
        more = length > 0 && line[length - 1] == '\n';
        const ssize_t record = length < 0 ? 0 : length - (more ? 1 : 0);
        bool emit_line_break = depth == 0;
        for (ssize_t i = 0; i < record && line[i] != '\0'; ++i) {
            const char c = line[i];
            if (c == '{') {
                ++depth;
            }
            // Testing between the two counts drops both braces of a span; a stray '}' at depth 0
            // is written, then hides what follows at depth -1.
            if (depth == 0) {
                std::putc(c, out);
                emit_line_break = true;
            }
            if (c == '}') {
                --depth;
            }
        }
        if (emit_line_break) {
            std::putc('\n', out);
        }
    }
    std::free(line);
    return std::fclose(out) == 0 && std::fclose(in) == 0 ? 0 : 1;
}
