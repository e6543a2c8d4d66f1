#!/usr/bin/env bash
# Times unbrace.exe under Wine beside a binary-mode and a text-mode stdio
# copy in 128 KiB blocks (bench/stdio_copy.cpp, the same build), on CR LF
# versions of the generated inputs and of a 7-byte file, and prints medians
# and ratios, and the peak resident memory of Wine's process for the binary
# copy and for unbrace.exe.
#   bench/compare_windows.sh [MIB]      MIB per input, 256 by default; RUNS=7
# UNBRACE_EXE names another unbrace.exe to time (an older build, say).
# As compare.sh: in a tmpfs folder, the commands in turn round after round
# after two rounds to warm up, each ratio the median of the per-round ones.
# Each command writes a new file, the outputs of the round before removed,
# untimed: a run that wrote beside an earlier output of its size now and
# then took much more system time, which drowned the comparison
# (bench/README.md).
set -euo pipefail
mib=${1:-256}
runs=${RUNS:-7}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || { echo "compare_windows.sh needs Wine: ./install_requirements.sh tests" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "compare_windows.sh needs GNU time: sudo apt-get install time" >&2; exit 1; }
export WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= LC_ALL=C.UTF-8

cmake --preset release >/dev/null
cmake --build --preset release --target unbrace make_bench_input >/dev/null
cmake --preset windows -DUNBRACE_BENCHMARKS=ON >/dev/null
cmake --build --preset windows --target unbrace stdio_copy >/dev/null
exe=${UNBRACE_EXE:-$root/build/windows/unbrace.exe}
copy=$root/build/windows/bench/stdio_copy.exe

. "$root/bench/timing.sh"
enter_bench_folder

# A Wine process that lives through the runs, reading a FIFO this script
# holds open until it ends. Without one, Wine now and then stopped its
# prefix's own processes as a run ended, and the next run waited for that
# (bench/README.md).
mkfifo keep_wine_up
"$wine" cmd <keep_wine_up >/dev/null 2>&1 &
exec 4>keep_wine_up

printf '| input (%s MiB, CR LF) | binary copy | unbrace.exe | unbrace ÷ binary | text copy | text ÷ binary | binary copy peak RSS | unbrace.exe peak RSS |\n' "$mib"
printf '|---|---|---|---|---|---|---|---|\n'
for kind in sparse one_line dense source program unbalanced tiny; do
    if [ "$kind" = tiny ]; then # 7 bytes: the fixed cost of a run
        printf 'ab{c}d\n' >"$kind.lf"
    else
        "$root/build/release/bench/make_bench_input" "$kind" "$mib" "$kind.lf"
    fi
    "$root/build/release/unbrace" "$kind.lf" >/dev/null # $kind.strip: the text, LF line ends
    perl -pe 's/\n/\r\n/' "$kind.strip" >"$kind.expected"
    perl -pe 's/\n/\r\n/' "$kind.lf" >"$kind.txt"
    rm -f "$kind.lf" "$kind.strip"
    : >"$kind.times"
    rounds=$runs
    [ "$kind" = tiny ] && rounds=$((3 * runs)) # short runs, so more of them
    for round in $(seq -1 "$rounds"); do # two rounds to warm up, then the measured ones
        rm -f "$kind.bin" "$kind.strip" "$kind.text"
        bin=$(elapsed_ms "$wine" "$copy" binary "$kind.txt" "$kind.bin")
        ub=$(elapsed_ms "$wine" "$exe" "$kind.txt")
        tx=$(elapsed_ms "$wine" "$copy" text "$kind.txt" "$kind.text")
        [ "$round" -ge 1 ] && echo "$bin $ub $tx" >>"$kind.times"
    done
    cmp -s "$kind.strip" "$kind.expected" || { echo "unbrace.exe gave other bytes than text mode on $kind" >&2; exit 1; }
    rm -f "$kind.bin" "$kind.strip"
    rss_bin=$(/usr/bin/time -f %M "$wine" "$copy" binary "$kind.txt" "$kind.bin" 2>&1 >/dev/null | tail -n 1)
    rss_ub=$(/usr/bin/time -f %M "$wine" "$exe" "$kind.txt" 2>&1 >/dev/null | tail -n 1)
    column() { awk -v c="$1" '{ print $c }' "$kind.times" | median; }
    ratio() { awk -v a="$1" -v b="$2" '{ print $a / $b }' "$kind.times" | median; }
    awk -v k="$kind" -v bin="$(column 1)" -v ub="$(column 2)" -v tx="$(column 3)" \
        -v ub_bin="$(ratio 2 1)" -v tx_bin="$(ratio 3 1)" -v rss_bin="$rss_bin" -v rss_ub="$rss_ub" 'BEGIN {
        printf "| %s | %.1f ms | %.1f ms | %.2f | %.1f ms | %.2f | %.1f MiB | %.1f MiB |\n",
            k, bin, ub, ub_bin, tx, tx_bin, rss_bin / 1024, rss_ub / 1024 }'
    rm -f "$kind".*
done
