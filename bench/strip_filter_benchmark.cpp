// The filter core over in-memory text of each kind, beside memcpy of the same
// buffer and the plain model of the rule, in bytes per second, and the CR LF
// filter over the same text with CR LF line breaks. UNBRACE_BENCH_MIB sets
// the size (default 64).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_inputs.h"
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

// strip_block over the text, or with crlf strip_crlf_block over its CR LF
// form, a block at a time.
template <bool crlf>
void strip_text(benchmark::State& state, bench_input kind) {
    const std::string& input = crlf ? crlf_input_of(kind) : input_of(kind);
    std::vector<char> out(crlf ? 2 * block + 1 : block);
    for (auto _ : state) {
        strip_state filter;
        std::size_t written = 0;
        for (std::size_t at = 0; at < input.size(); at += block) {
            const std::size_t size = std::min(block, input.size() - at);
            written += crlf ? strip_crlf_block(filter, input.data() + at, size, out.data())
                            : strip_block(filter, input.data() + at, size, out.data());
            benchmark::DoNotOptimize(out.data());
        }
        benchmark::DoNotOptimize(written);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

void strip(benchmark::State& state, bench_input kind) {
    strip_text<false>(state, kind);
}

void strip_crlf(benchmark::State& state, bench_input kind) {
    strip_text<true>(state, kind);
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

} // namespace

BENCHMARK_MAIN();
