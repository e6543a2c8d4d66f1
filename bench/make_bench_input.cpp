// make_bench_input KIND MIB FILE: writes MIB mebibytes of text of one kind
// (sparse, one_line, dense, source, program or unbalanced) to FILE, the same
// bytes on every run.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bench_inputs.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(
            stderr,
            "usage: make_bench_input sparse|one_line|dense|source|program|unbalanced MIB FILE\n");
        return 2;
    }
    const std::string_view name = argv[1];
    bench_input kind;
    if (name == "sparse") {
        kind = bench_input::sparse;
    } else if (name == "one_line") {
        kind = bench_input::one_line;
    } else if (name == "dense") {
        kind = bench_input::dense;
    } else if (name == "source") {
        kind = bench_input::source;
    } else if (name == "program") {
        kind = bench_input::program;
    } else if (name == "unbalanced") {
        kind = bench_input::unbalanced;
    } else {
        std::fprintf(stderr, "make_bench_input: unknown kind %s\n", argv[1]);
        return 2;
    }
    const std::size_t size = std::strtoull(argv[2], nullptr, 10) << 20;
    const std::string text = make_bench_input(kind, size);
    std::FILE* out = std::fopen(argv[3], "wb");
    if (out == nullptr || std::fwrite(text.data(), 1, text.size(), out) != text.size() ||
        std::fclose(out) != 0) {
        std::fprintf(stderr, "make_bench_input: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
