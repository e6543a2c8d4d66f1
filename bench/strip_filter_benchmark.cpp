// The filter over in-memory text of each kind, beside memcpy of the same
// buffer and the plain model of the rule, in bytes per second, and the CR LF
// filter over the same text with CR LF line breaks: strip and strip_crlf by
// the core the run chooses, strip/CORE and strip_crlf/CORE by each core of
// the table the processor has. UNBRACE_BENCH_MIB sets the size (default 64).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_inputs.h"
#include "cores.h"
#include "reference_strip.h"
#include "strip_filter.h"

namespace {

constexpr std::size_t block = 128 * 1024;

std::size_t bench_size() {
    const char* mib = std::getenv("UNBRACE_BENCH_MIB");
    return (mib != nullptr ? std::strtoull(mib, nullptr, 10) : 64) << 20;
}

const std::string& input_of(bench_input kind) {
    static const std::string inputs[] = {make_bench_input(bench_input::sparse, bench_size()),
                                         make_bench_input(bench_input::one_line, bench_size()),
                                         make_bench_input(bench_input::dense, bench_size())};
    return inputs[static_cast<int>(kind)];
}

// The same text with each LF as CR LF, as a Windows text file has it.
const std::string& crlf_input_of(bench_input kind) {
    static std::string inputs[3];
    std::string& crlf = inputs[static_cast<int>(kind)];
    if (crlf.empty()) {
        for (const char c : input_of(kind)) {
            if (c == '\n') {
                crlf += '\r';
            }
            crlf += c;
        }
    }
    return crlf;
}

using block_filter = std::size_t (*)(strip_state& state, const char* in, std::size_t size,
                                     char* out);

// A strip_block over the text, or with crlf a strip_crlf_block over its CR
// LF form, a block at a time.
template <bool crlf>
void strip_text(benchmark::State& state, bench_input kind, block_filter filter_block) {
    const std::string& input = crlf ? crlf_input_of(kind) : input_of(kind);
    std::vector<char> out(crlf ? 2 * block + 1 : block);
    for (auto _ : state) {
        strip_state filter;
        std::size_t written = 0;
        for (std::size_t at = 0; at < input.size(); at += block) {
            const std::size_t size = std::min(block, input.size() - at);
            written += filter_block(filter, input.data() + at, size, out.data());
            benchmark::DoNotOptimize(out.data());
        }
        benchmark::DoNotOptimize(written);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

void strip(benchmark::State& state, bench_input kind) {
    strip_text<false>(state, kind, strip_block);
}

void strip_crlf(benchmark::State& state, bench_input kind) {
    strip_text<true>(state, kind, strip_crlf_block);
}

// The rule written plainly, record by record: what the filter is measured
// against.
void plain_rule(benchmark::State& state, bench_input kind) {
    const std::string& input = input_of(kind);
    for (auto _ : state) {
        benchmark::DoNotOptimize(reference_strip(input));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

void copy(benchmark::State& state, bench_input kind) {
    const std::string& input = input_of(kind);
    std::vector<char> out(block);
    for (auto _ : state) {
        for (std::size_t at = 0; at < input.size(); at += block) {
            const std::size_t size = std::min(block, input.size() - at);
            std::memcpy(out.data(), input.data() + at, size);
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

BENCHMARK_CAPTURE(plain_rule, sparse, bench_input::sparse)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(plain_rule, one_line, bench_input::one_line)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(plain_rule, dense, bench_input::dense)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(copy, sparse, bench_input::sparse)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(strip, sparse, bench_input::sparse)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(copy, one_line, bench_input::one_line)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(strip, one_line, bench_input::one_line)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(copy, dense, bench_input::dense)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(strip, dense, bench_input::dense)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(strip_crlf, sparse, bench_input::sparse)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(strip_crlf, one_line, bench_input::one_line)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(strip_crlf, dense, bench_input::dense)->Unit(benchmark::kMillisecond);

// strip and strip_crlf by each core the processor has, named after it.
void register_each_core() {
    const struct {
        const char* name;
        bench_input kind;
    } inputs[] = {{"sparse", bench_input::sparse},
                  {"one_line", bench_input::one_line},
                  {"dense", bench_input::dense}};
    for (std::size_t i = 0; i < built_core_count; ++i) {
        const filter_core& core = built_cores[i];
        if (!core.fits()) {
            std::fprintf(stderr, "the %s core is not timed: this processor lacks it\n", core.name);
            continue;
        }
        for (const bool crlf : {false, true}) {
            for (const auto& input : inputs) {
                const std::string name =
                    std::string(crlf ? "strip_crlf/" : "strip/") + core.name + "/" + input.name;
                const bench_input kind = input.kind;
                benchmark::RegisterBenchmark(name.c_str(), [&core, crlf,
                                                            kind](benchmark::State& state) {
                    if (crlf) {
                        strip_text<true>(state, kind, core.strip_crlf_block);
                    } else {
                        strip_text<false>(state, kind, core.strip_block);
                    }
                })->Unit(benchmark::kMillisecond);
            }
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    register_each_core();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
