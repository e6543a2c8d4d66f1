// run_filter CORE KIND MIB [crlf]: filters MIB mebibytes of generated text
// of one kind once with one core of the table, a block at a time, each
// block first copied into a block buffer as a run of unbrace reads it; with
// crlf, the same text with CR LF line breaks through the CR LF filter. For
// counting what the filter does under valgrind (bench/count_per_piece.sh):
// it prints the bytes in and out, and does nothing else worth counting.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "bench_inputs.h"
#include "cores.h"

namespace {

constexpr std::size_t block = 128 * 1024;

bool kind_named(std::string_view name, bench_input& kind) {
    static constexpr struct {
        std::string_view name;
        bench_input kind;
    } kinds[] = {{"sparse", bench_input::sparse},   {"one_line", bench_input::one_line},
                 {"dense", bench_input::dense},     {"source", bench_input::source},
                 {"program", bench_input::program}, {"unbalanced", bench_input::unbalanced}};
    for (const auto& k : kinds) {
        if (k.name == name) {
            kind = k.kind;
            return true;
        }
    }
    return false;
}

const filter_core* core_named(std::string_view name) {
    for (std::size_t i = 0; i < built_core_count; ++i) {
        if (built_cores[i]->name == name) {
            return built_cores[i];
        }
    }
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    const bool crlf = argc == 5 && std::strcmp(argv[4], "crlf") == 0;
    bench_input kind{};
    const filter_core* const core = argc >= 4 ? core_named(argv[1]) : nullptr;
    if ((argc != 4 && !crlf) || core == nullptr || !kind_named(argv[2], kind)) {
        std::fprintf(stderr, "usage: run_filter CORE KIND MIB [crlf]\n");
        return 2;
    }
    if (!fits(*core)) {
        std::fprintf(stderr, "run_filter: this processor lacks the %s core\n", core->name);
        return 1;
    }
    std::string text = make_bench_input(kind, std::strtoull(argv[3], nullptr, 10) << 20);
    if (crlf) {
        std::string with_crs;
        with_crs.reserve(text.size() + text.size() / 16);
        for (const char c : text) {
            if (c == '\n') {
                with_crs += '\r';
            }
            with_crs += c;
        }
        text.swap(with_crs);
    }
    std::vector<char> in(block);
    std::vector<char> out(2 * block + 1);
    strip_state state;
    std::size_t written = 0;
    for (std::size_t at = 0; at < text.size(); at += block) {
        const std::size_t size = std::min(block, text.size() - at);
        std::memcpy(in.data(), text.data() + at, size);
        written += crlf ? core->strip_crlf_block(state, in.data(), size, out.data())
                        : core->strip_block(state, in.data(), size, out.data());
    }
    std::printf("%zu bytes in, %zu out\n", text.size(), written);
    return 0;
}
