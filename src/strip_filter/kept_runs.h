// The two ways the kept runs of a piece leave it by copies: each placed by
// the count of kept bytes before it, where a core counts bits in one
// instruction, or each after the one before. They call the core's copy_run,
// which piece.h declares, so a primitives file may include this before it
// defines it; its move_kept picks one.
#pragma once

#include <cstdint>

#include "bit_ops.h"
#include "piece.h"

namespace UNBRACE_CORE {
namespace {

// Up to this many kept runs in a piece are copied one by one; more are
// compacted where the core can (measured with strip_filter_benchmark).
constexpr int few_runs = 3;

// Copies the run of a piece that starts at the lowest of starts, and clears
// that bit. The run goes where the count of kept bytes before it says, so
// that it waits on no run before it. Where starts is empty, the copy starts
// at 64 and lands past the kept bytes.
inline void copy_next_run(const char* p, std::uint64_t keep, std::uint64_t& starts, char* o) {
    const unsigned start = bit_or_64(starts);
    copy_run(o + __builtin_popcountll(bits_below(keep, start)), p + start, piece_size);
    starts &= starts - 1;
}

// Copies the kept runs of a piece, starts marking the first byte of each,
// each placed by count. The piece first goes out as it stands, which puts a
// run at its start in place; two copies follow whatever the runs, so that a
// piece with fewer takes no branch on how many.
inline char* copy_runs_placed_by_count(const char* p, std::uint64_t keep, std::uint64_t starts,
                                       char* o) {
    copy_run(o, p, piece_size);
    starts &= ~std::uint64_t(1);
    copy_next_run(p, keep, starts, o);
    copy_next_run(p, keep, starts, o);
    while (__builtin_expect(starts != 0, 0)) {
        copy_next_run(p, keep, starts, o);
    }
    return o + __builtin_popcountll(keep);
}

// The same where counting bits may take a library call: the runs are
// counted once, and each goes after the one before. At least few_runs
// copies, so that a piece with fewer runs takes no branch on how many: a
// missing run is one of length zero.
inline char* copy_runs_one_after_another(const char* p, std::uint64_t keep, std::uint64_t starts,
                                         char* o) {
    // The byte past each run; none for a run that reaches the piece's end,
    // whose end, like that of a missing run, is then 64.
    std::uint64_t ends = ~keep & (keep << 1);
    const int runs = __builtin_popcountll(starts);
    const int copies = runs > few_runs ? runs : few_runs;
    for (int i = 0; i < copies; ++i) {
        const unsigned start = bit_or_64(starts);
        const unsigned end = bit_or_64(ends);
        copy_run(o, p + start, end - start);
        o += end - start;
        starts &= starts - 1;
        ends &= ends - 1;
    }
    return o;
}

} // namespace
} // namespace UNBRACE_CORE
