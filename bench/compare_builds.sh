#!/usr/bin/env bash
# Compares the filter of two builds in memory: strip_filter_benchmark of
# each, run in turn on each input (A B, then B A, ...), and the median of
# the per-pair speed ratios.
#   bench/compare_builds.sh BEFORE AFTER [PAIRS]
# BEFORE and AFTER are strip_filter_benchmark binaries (say, of a clone at an
# older commit and of this tree); PAIRS is 9 by default. Each run takes the
# best of three repetitions, so that a moment's load on a shared machine does
# not decide it. UNBRACE_BENCH_MIB sets the input size (64 by default);
# FILTERS the benchmarks compared ("strip", the LF filter, by default;
# "strip strip_crlf" for both line breaks).
set -euo pipefail
[ $# -ge 2 ] || { sed -n '2,11p' "$0" >&2; exit 2; }
before=$1
after=$2
pairs=${3:-9}
filters=${FILTERS:-strip}
export UNBRACE_BENCH_MIB=${UNBRACE_BENCH_MIB:-64}

speed() { # binary benchmark/input: GiB/s (Google Benchmark counts in 1024s), best of three
    "$1" --benchmark_filter="^$2(/manual_time)?\$" --benchmark_min_time=0.1 --benchmark_repetitions=3 \
        --benchmark_report_aggregates_only=false 2>/dev/null |
        awk -v name="$2" '$1 == name || $1 == name "/manual_time" { v = $0; sub(/.*bytes_per_second=/, "", v); sub(/ .*/, "", v); sub("bytes_per_second=", "", v); g = v + 0; if (v ~ /M\/s$/) g /= 1024; if (v ~ /k\/s$/) g /= 1048576; if (g > best) best = g }
            END { print best }'
}

. "$(dirname "$0")/timing.sh"

times=$(mktemp)
trap 'rm -f "$times"' EXIT

printf '| benchmark | before | after | after ÷ before, median of %s pairs |\n|---|---|---|---|\n' "$pairs"
for kind in $(for f in $filters; do for i in sparse one_line dense source program unbalanced; do echo "$f/$i"; done; done); do
    : >"$times"
    for pair in $(seq 1 "$pairs"); do
        if [ $((pair % 2)) = 1 ]; then
            a=$(speed "$before" "$kind")
            b=$(speed "$after" "$kind")
        else
            b=$(speed "$after" "$kind")
            a=$(speed "$before" "$kind")
        fi
        echo "$a $b" >>"$times"
    done
    awk -v k="$kind" -v a="$(awk '{ print $1 }' "$times" | median)" -v b="$(awk '{ print $2 }' "$times" | median)" \
        -v r="$(awk '{ print $2 / $1 }' "$times" | median)" \
        'BEGIN { printf "| %s | %.2f GiB/s | %.2f GiB/s | %.2f |\n", k, a, b, r }'
done
