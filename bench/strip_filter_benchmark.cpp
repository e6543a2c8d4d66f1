// The filter over in-memory text of each kind, beside memcpy of the same
// blocks, a scan that only finds the bytes the filter looks for (the
// yardstick: what one processor core does with the same bytes) and the
// plain model of the rule, in bytes per second, and the CR LF filter over
// the same text with CR LF line breaks, beside memcpy and the scan of those
// bytes: strip and strip_crlf by the core the run chooses, strip/CORE and
// strip_crlf/CORE by each core of the table the processor has.
//
// As in a run of unbrace, each block of the text is first copied into a
// block buffer, where read() would leave it, and filtered (or scanned)
// there; only that is timed, the copy beside it in the row's copy_GiB/s.
// The filter so reads text in the cache whatever the input's size, and
// each block is text the branch predictor has not seen for the whole input
// before it: text that comes round again within less would be learnt, and
// the figure would lie. UNBRACE_BENCH_MIB sets the size (default 64).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

// Each made when first asked for, so that a run of one benchmark makes one.
const std::string& input_of(bench_input kind) {
    static std::string inputs[6];
    std::string& input = inputs[static_cast<int>(kind)];
    if (input.empty()) {
        input = make_bench_input(kind, bench_size());
    }
    return input;
}

// The same text with each LF as CR LF, as a Windows text file has it.
const std::string& crlf_input_of(bench_input kind) {
    static std::string inputs[6];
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

// A block buffer and the output block after it, as strip_filter.cpp lays
// them out: page-aligned, on the heap.
struct block_buffers {
    std::vector<char> storage;
    char* in;
    char* out;

    explicit block_buffers(std::size_t out_size) : storage(block + out_size + 4096) {
        const auto at = reinterpret_cast<std::uintptr_t>(storage.data());
        in = storage.data() + (4096 - at % 4096) % 4096;
        out = in + block;
    }
};

using clock_type = std::chrono::steady_clock;

double seconds_between(clock_type::time_point from, clock_type::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// Runs work over the text a block per iteration, in order, from the start
// again after its end (then first is set): each block copied into the block
// buffer, work timed on it alone (the benchmark's manual time), the copy
// apart; or with copy_only, the copy timed and no work.
template <bool copy_only = false, typename block_work>
void over_blocks(benchmark::State& state, const std::string& text, block_buffers& buffers,
                 block_work work) {
    std::size_t at = 0;
    std::uint64_t bytes = 0;
    double copy_seconds = 0;
    for (auto _ : state) {
        if (at >= text.size()) {
            at = 0;
        }
        const std::size_t size = std::min(block, text.size() - at);
        const clock_type::time_point copy_start = clock_type::now();
        std::memcpy(buffers.in, text.data() + at, size);
        benchmark::ClobberMemory();
        const clock_type::time_point start = clock_type::now();
        if (!copy_only) {
            work(buffers.in, size, at == 0);
        }
        const clock_type::time_point end = clock_type::now();
        state.SetIterationTime(copy_only ? seconds_between(copy_start, start)
                                         : seconds_between(start, end));
        copy_seconds += seconds_between(copy_start, start);
        at += size;
        bytes += size;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["copy_GiB/s"] =
        copy_seconds > 0 ? static_cast<double>(bytes) / copy_seconds / (1 << 30) : 0;
}

using block_filter = std::size_t (*)(strip_state& state, const char* in, std::size_t size,
                                     char* out);

// A strip_block over the text, or with crlf a strip_crlf_block over its CR
// LF form, a block at a time.
template <bool crlf>
void strip_text(benchmark::State& state, bench_input kind, block_filter filter_block) {
    const std::string& input = crlf ? crlf_input_of(kind) : input_of(kind);
    block_buffers buffers(crlf ? 2 * block + 1 : block);
    strip_state filter;
    over_blocks(state, input, buffers, [&](const char* in, std::size_t size, bool first) {
        if (first) {
            filter = strip_state{};
        }
        benchmark::DoNotOptimize(filter_block(filter, in, size, buffers.out));
        benchmark::ClobberMemory();
    });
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

// The copy alone: the same blocks, each copied into the block buffer.
template <bool crlf>
void copy_text(benchmark::State& state, bench_input kind) {
    const std::string& input = crlf ? crlf_input_of(kind) : input_of(kind);
    block_buffers buffers(block);
    over_blocks<true>(state, input, buffers, [](const char*, std::size_t, bool) {});
}

void copy(benchmark::State& state, bench_input kind) {
    copy_text<false>(state, kind);
}

void copy_crlf(benchmark::State& state, bench_input kind) {
    copy_text<true>(state, kind);
}

// The scan: the '{'s, '}'s, NULs and LFs of each piece of 64 bytes found as
// bit masks and their bits counted, with the widest vectors the processor
// has, as the filter reads its input; a tail of fewer than 64 bytes byte by
// byte.
std::uint64_t count_tail(const char* p, std::size_t n) {
    std::uint64_t count = 0;
    for (std::size_t i = 0; i < n; ++i) {
        count += p[i] == '{' || p[i] == '}' || p[i] == '\0' || p[i] == '\n';
    }
    return count;
}

std::uint64_t scan_plain(const char* p, std::size_t n) {
    std::uint64_t count = 0;
    std::size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        std::uint64_t opens = 0, closes = 0, nuls = 0, line_feeds = 0;
        for (unsigned j = 0; j < 64; ++j) {
            opens |= std::uint64_t(p[i + j] == '{') << j;
            closes |= std::uint64_t(p[i + j] == '}') << j;
            nuls |= std::uint64_t(p[i + j] == '\0') << j;
            line_feeds |= std::uint64_t(p[i + j] == '\n') << j;
        }
        count += static_cast<std::uint64_t>(
            __builtin_popcountll(opens) + __builtin_popcountll(closes) +
            __builtin_popcountll(nuls) + __builtin_popcountll(line_feeds));
    }
    return count + count_tail(p + i, n - i);
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) inline std::uint64_t mask_of_avx2(const char* p, char c) {
    const __m256i b = _mm256_set1_epi8(c);
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    return std::uint64_t(std::uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, b)))) |
           std::uint64_t(std::uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, b)))) << 32;
}

__attribute__((target("avx2,popcnt"))) std::uint64_t scan_avx2(const char* p, std::size_t n) {
    std::uint64_t count = 0;
    std::size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        count += static_cast<std::uint64_t>(
            _mm_popcnt_u64(mask_of_avx2(p + i, '{')) + _mm_popcnt_u64(mask_of_avx2(p + i, '}')) +
            _mm_popcnt_u64(mask_of_avx2(p + i, '\0')) + _mm_popcnt_u64(mask_of_avx2(p + i, '\n')));
    }
    return count + count_tail(p + i, n - i);
}

__attribute__((target("avx512bw,popcnt"))) std::uint64_t scan_avx512(const char* p, std::size_t n) {
    std::uint64_t count = 0;
    std::size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        const __m512i v = _mm512_loadu_si512(p + i);
        count += static_cast<std::uint64_t>(
            _mm_popcnt_u64(_mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('{'))) +
            _mm_popcnt_u64(_mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('}'))) +
            _mm_popcnt_u64(_mm512_cmpeq_epi8_mask(v, _mm512_setzero_si512())) +
            _mm_popcnt_u64(_mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('\n'))));
    }
    return count + count_tail(p + i, n - i);
}
#endif

struct scan_loop {
    std::uint64_t (*scan)(const char* p, std::size_t n);
    const char* name;
};

#if defined(__x86_64__)
// Whether the table's core called name fits here: its check also asks
// whether the system keeps the wider registers' state.
bool core_fits(const char* name) {
    for (std::size_t i = 0; i < built_core_count; ++i) {
        if (std::strcmp(built_cores[i]->name, name) == 0) {
            return fits(*built_cores[i]);
        }
    }
    return false;
}
#endif

scan_loop best_scan() {
#if defined(__x86_64__)
    if (core_fits("avx512")) {
        return {scan_avx512, "avx512bw"};
    }
    if (core_fits("avx2")) {
        return {scan_avx2, "avx2"};
    }
#endif
    return {scan_plain, "plain"};
}

template <bool crlf>
void scan_text(benchmark::State& state, bench_input kind) {
    const std::string& input = crlf ? crlf_input_of(kind) : input_of(kind);
    const scan_loop loop = best_scan();
    block_buffers buffers(block);
    over_blocks(state, input, buffers, [&](const char* in, std::size_t size, bool) {
        benchmark::DoNotOptimize(loop.scan(in, size));
    });
    state.SetLabel(loop.name);
}

void scan_only(benchmark::State& state, bench_input kind) {
    scan_text<false>(state, kind);
}

void scan_only_crlf(benchmark::State& state, bench_input kind) {
    scan_text<true>(state, kind);
}

// Each input's row, the filter beside the copy and the scan of its bytes.
#define UNBRACE_BENCH_INPUT(kind)                                                                  \
    BENCHMARK_CAPTURE(plain_rule, kind, bench_input::kind)->Unit(benchmark::kMillisecond);         \
    BENCHMARK_CAPTURE(copy, kind, bench_input::kind)->UseManualTime();                             \
    BENCHMARK_CAPTURE(scan_only, kind, bench_input::kind)->UseManualTime();                        \
    BENCHMARK_CAPTURE(strip, kind, bench_input::kind)->UseManualTime();                            \
    BENCHMARK_CAPTURE(copy_crlf, kind, bench_input::kind)->UseManualTime();                        \
    BENCHMARK_CAPTURE(scan_only_crlf, kind, bench_input::kind)->UseManualTime();                   \
    BENCHMARK_CAPTURE(strip_crlf, kind, bench_input::kind)->UseManualTime()

UNBRACE_BENCH_INPUT(sparse);
UNBRACE_BENCH_INPUT(one_line);
UNBRACE_BENCH_INPUT(dense);
UNBRACE_BENCH_INPUT(source);
UNBRACE_BENCH_INPUT(program);
UNBRACE_BENCH_INPUT(unbalanced);

// strip and strip_crlf by each core the processor has, named after it.
void register_each_core() {
    const struct {
        const char* name;
        bench_input kind;
    } inputs[] = {{"sparse", bench_input::sparse},   {"one_line", bench_input::one_line},
                  {"dense", bench_input::dense},     {"source", bench_input::source},
                  {"program", bench_input::program}, {"unbalanced", bench_input::unbalanced}};
    for (std::size_t i = 0; i < built_core_count; ++i) {
        const filter_core& core = *built_cores[i];
        if (!fits(core)) {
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
                })->UseManualTime();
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
