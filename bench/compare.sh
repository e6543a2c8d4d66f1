#!/usr/bin/env bash
# Times unbrace beside a plain copy (dd), tr -d '{}' and the getline/putc
# baseline on three generated inputs, and prints medians and ratios to dd.
#   bench/compare.sh [MIB]      MIB per input, 256 by default; RUNS=11
# Inputs and outputs live in a tmpfs folder (/dev/shm), so the input is in
# memory and writing costs no disk.
set -euo pipefail
mib=${1:-256}
runs=${RUNS:-11}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/release

if ! command -v hyperfine >/dev/null; then
    if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq hyperfine >/dev/null ||
            { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq hyperfine >/dev/null; }
    else
        echo "compare.sh needs hyperfine: sudo apt-get install hyperfine" >&2
        exit 1
    fi
fi
[ -x /usr/bin/time ] || { echo "compare.sh needs GNU time: sudo apt-get install time" >&2; exit 1; }

cmake --preset release >/dev/null
cmake --build --preset release --target unbrace make_bench_input baseline_unbrace >/dev/null

base=/dev/shm
[ -d "$base" ] && [ -w "$base" ] || base=${TMPDIR:-/tmp}
dir=$(mktemp -d "$base/unbrace-bench-XXXXXX")
trap 'rm -rf "$dir"' EXIT
# Relative names: unbrace cuts its output name at the first dot of the path.
cd "$dir"

median_ms() { # CSV file, command name
    awk -F, -v name="$2" '$1 == name { printf "%.1f", $4 * 1000 }' "$1"
}

printf '| input (%s MiB) | dd | unbrace | unbrace ÷ dd | tr -d | tr ÷ dd | baseline | baseline ÷ unbrace | unbrace peak RSS |\n' "$mib"
printf '|---|---|---|---|---|---|---|---|---|\n'
for kind in sparse one_line dense; do
    in=$kind.txt
    "$build/bench/make_bench_input" "$kind" "$mib" "$in"
    hyperfine -N --style none --warmup 2 --runs "$runs" --export-csv "$kind.csv" \
        -n dd "dd if=$in of=$kind.dd bs=128K" \
        -n unbrace "$build/unbrace $in" \
        -n tr "sh -c 'tr -d {} < $in > $kind.tr'" \
        -n baseline "$build/bench/baseline_unbrace $in $kind.baseline" >/dev/null
    cmp -s "$kind.strip" "$kind.baseline" || { echo "unbrace and the baseline disagree on $kind" >&2; exit 1; }
    rss=$(/usr/bin/time -f %M "$build/unbrace" "$in" 2>&1 >/dev/null)
    dd_ms=$(median_ms "$kind.csv" dd)
    ub_ms=$(median_ms "$kind.csv" unbrace)
    tr_ms=$(median_ms "$kind.csv" tr)
    bl_ms=$(median_ms "$kind.csv" baseline)
    awk -v k="$kind" -v dd="$dd_ms" -v ub="$ub_ms" -v tr="$tr_ms" -v bl="$bl_ms" -v rss="$rss" 'BEGIN {
        printf "| %s | %.1f ms | %.1f ms | %.2f | %.1f ms | %.2f | %.1f ms | %.1f | %.1f MiB |\n",
            k, dd, ub, ub / dd, tr, tr / dd, bl, bl / ub, rss / 1024 }'
done
