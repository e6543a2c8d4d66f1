#!/usr/bin/env bash
# Times unbrace beside a plain copy (dd), tr -d '{}' and the getline/putc
# baseline on the generated inputs, and prints medians and ratios.
#   bench/compare.sh [MIB]      MIB per input, 256 by default; RUNS=11
# Inputs and outputs live in a tmpfs folder (/dev/shm), so the input is in
# memory and writing costs no disk.
#
# The commands run in turn, round after round (dd, unbrace, tr, baseline,
# dd, unbrace, ...), after three rounds to warm up; each round gives one
# ratio of each pair of commands, and the figure is the median of those
# ratios across the rounds: on a shared machine one command's time drifts
# between blocks of runs, so times taken in blocks do not give a ratio that
# holds. Each command writes a new file, the outputs of the round before
# removed, untimed, as in compare_windows.sh: a run writing beside an
# earlier output of its size now and then took far longer.
set -euo pipefail
mib=${1:-256}
runs=${RUNS:-11}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/release

[ -x /usr/bin/time ] || { echo "compare.sh needs GNU time: sudo apt-get install time" >&2; exit 1; }

cmake --preset release >/dev/null
cmake --build --preset release --target unbrace make_bench_input baseline_unbrace >/dev/null

. "$root/bench/timing.sh"
enter_bench_folder

printf '| input (%s MiB) | dd | unbrace | unbrace ÷ dd | tr -d | tr ÷ dd | baseline | baseline ÷ unbrace | unbrace peak RSS |\n' "$mib"
printf '|---|---|---|---|---|---|---|---|---|\n'
for kind in sparse one_line dense source program unbalanced; do
    in=$kind.txt
    "$build/bench/make_bench_input" "$kind" "$mib" "$in"
    : >"$kind.times"
    for round in $(seq -2 "$runs"); do # three rounds to warm up, then the measured ones
        rm -f "$kind.dd" "$kind.strip" "$kind.tr" "$kind.baseline"
        dd=$(elapsed_ms dd if="$in" of="$kind.dd" bs=128K)
        ub=$(elapsed_ms "$build/unbrace" "$in")
        tr=$(elapsed_ms sh -c "tr -d '{}' < $in > $kind.tr")
        bl=$(elapsed_ms "$build/bench/baseline_unbrace" "$in" "$kind.baseline")
        [ "$round" -ge 1 ] && echo "$dd $ub $tr $bl" >>"$kind.times"
    done
    cmp -s "$kind.strip" "$kind.baseline" || { echo "unbrace and the baseline disagree on $kind" >&2; exit 1; }
    rss=$(/usr/bin/time -f %M "$build/unbrace" "$in" 2>&1 >/dev/null)
    column() { awk -v c="$1" '{ print $c }' "$kind.times" | median; }
    ratio() { awk -v a="$1" -v b="$2" '{ print $a / $b }' "$kind.times" | median; }
    awk -v k="$kind" -v dd="$(column 1)" -v ub="$(column 2)" -v tr="$(column 3)" -v bl="$(column 4)" \
        -v ub_dd="$(ratio 2 1)" -v tr_dd="$(ratio 3 1)" -v bl_ub="$(ratio 4 2)" -v rss="$rss" 'BEGIN {
        printf "| %s | %.1f ms | %.1f ms | %.2f | %.1f ms | %.2f | %.1f ms | %.1f | %.1f MiB |\n",
            k, dd, ub, ub_dd, tr, tr_dd, bl, bl_ub, rss / 1024 }'
    # Gigabytes left in tmpfs slowed the next input's runs unevenly.
    rm -f "$kind".*
done
