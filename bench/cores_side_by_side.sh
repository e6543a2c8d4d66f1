#!/usr/bin/env bash
# The filter in memory by each core the processor has, on each input, LF
# and CR LF, beside the copy of the same blocks: strip_filter_benchmark
# with every benchmark run once a round, in a new random order each round
# (--benchmark_enable_random_interleaving), ROUNDS rounds (9 by default).
# Speeds are medians of the rounds; each ratio is the median of the
# per-round ratios, the two figures of a round taken minutes apart at most.
#   bench/cores_side_by_side.sh [MIB]      MIB per input, 64 by default
# BENCHMARK names another strip_filter_benchmark (the release build's by
# default).
set -euo pipefail
mib=${1:-64}
rounds=${ROUNDS:-9}
root=$(cd "$(dirname "$0")/.." && pwd)
benchmark=${BENCHMARK:-}
if [ -z "$benchmark" ]; then
    (cd "$root" && cmake --preset release >/dev/null &&
        cmake --build --preset release --target strip_filter_benchmark >/dev/null)
    benchmark=$root/build/release/bench/strip_filter_benchmark
fi

runs=$(mktemp)
trap 'rm -f "$runs"' EXIT
# The cores in the table's order, best first, and the inputs, as the
# benchmark lists them.
"$benchmark" --benchmark_list_tests=true --benchmark_filter='^(strip|copy)/' 2>/dev/null |
    awk -F/ '$1 == "strip" && NF == 4 && !seen[$2]++ { print "core", $2 }
             $1 == "copy" { print "input", $2 }' >"$runs"
UNBRACE_BENCH_MIB=$mib "$benchmark" --benchmark_filter='^(copy|copy_crlf|strip|strip_crlf)/[a-z0-9_]+/' \
    --benchmark_repetitions="$rounds" --benchmark_enable_random_interleaving=true \
    --benchmark_min_time=0.2 --benchmark_report_aggregates_only=false 2>/dev/null |
    awk '$1 ~ /\/manual_time$/ && $0 ~ /bytes_per_second=/ {
            v = $0; sub(/.*bytes_per_second=/, "", v); sub(/ .*/, "", v)
            g = v + 0; if (v ~ /M\/s$/) g /= 1024; if (v ~ /k\/s$/) g /= 1048576; if (v ~ /T\/s$/) g *= 1024
            name = $1; sub(/\/manual_time$/, "", name); print name, g }' >>"$runs"

# One table for each line break: each core's speed, the chosen core's (the
# first) over each other's, and for CR LF the chosen core's CR LF over its
# LF.
awk -v rounds="$rounds" '
    function median(list, n,    i, j, t, a) {
        for (i = 1; i <= n; ++i) a[i] = list[i]
        for (i = 2; i <= n; ++i) for (j = i; j > 1 && a[j - 1] > a[j]; --j) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
        return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    function speed(name,    i, l) { for (i = 1; i <= seen[name]; ++i) l[i] = run[name, i]; return median(l, seen[name]) }
    function ratio(a, b,    i, n, l) {
        n = seen[a] < seen[b] ? seen[a] : seen[b]
        for (i = 1; i <= n; ++i) l[i] = run[a, i] / run[b, i]
        return median(l, n)
    }
    $1 == "core" { core[++cores] = $2; next }
    $1 == "input" { input[++inputs] = $2; next }
    { run[$1, ++seen[$1]] = $2 }
    END {
        for (b = 1; b <= 2; ++b) {
            filter = b == 1 ? "strip" : "strip_crlf"; copy = b == 1 ? "copy" : "copy_crlf"
            printf "\n%s, GiB/s (medians of %d rounds), and %s over each other core (medians of the per-round ratios):\n\n", b == 1 ? "LF" : "CR LF", rounds, core[1]
            printf "| input | copy |"
            for (c = 1; c <= cores; ++c) printf " %s |", core[c]
            for (c = 2; c <= cores; ++c) printf " %s ÷ %s |", core[1], core[c]
            if (b == 2) printf " %s CR LF ÷ LF |", core[1]
            printf "\n|---|---|"
            for (c = 1; c <= 2 * cores - 1; ++c) printf "---|"
            if (b == 2) printf "---|"
            printf "\n"
            for (i = 1; i <= inputs; ++i) {
                printf "| %s | %.1f |", input[i], speed(copy "/" input[i])
                for (c = 1; c <= cores; ++c) printf " %.2f |", speed(filter "/" core[c] "/" input[i])
                for (c = 2; c <= cores; ++c) printf " %.2f |", ratio(filter "/" core[1] "/" input[i], filter "/" core[c] "/" input[i])
                if (b == 2) printf " %.2f |", ratio("strip_crlf/" core[1] "/" input[i], "strip/" core[1] "/" input[i])
                printf "\n"
            }
        }
    }' "$runs"
