#!/usr/bin/env bash
# Counts what the filter does for each piece of 64 bytes, in figures that do
# not move with the machine's load: the instructions and the simulated
# branch mispredicts (valgrind's cachegrind with --branch-sim=yes, a simple
# predictor, not the processor's) of each core valgrind runs (AVX2, SSE2,
# portable) on each generated input, LF and CR LF; and for the AVX-512
# core, which valgrind cannot run, the operations and cycles llvm-mca-19
# reckons for one piece of its compress loop on Zen 5 (-mcpu=znver5), all
# branches taken as foretold.
#   bench/count_per_piece.sh [MIB]      MIB of each input, 4 by default
# Needs valgrind and, for the AVX-512 rows, Debian's llvm-19
# (./install_requirements.sh bench).
set -euo pipefail
mib=${1:-4}
root=$(cd "$(dirname "$0")/.." && pwd)
inputs="sparse one_line dense source program unbalanced"

command -v valgrind >/dev/null || { echo "count_per_piece.sh needs valgrind: ./install_requirements.sh bench" >&2; exit 1; }

cd "$root"
cmake --preset release >/dev/null
cmake --build --preset release --target run_filter strip_filter >/dev/null
# The portable core is a build of its own.
portable=$root/build/count-portable
cmake -S "$root" -B "$portable" -DCMAKE_BUILD_TYPE=Release -DUNBRACE_PORTABLE_FILTER=ON \
    -DBUILD_TESTING=OFF >/dev/null
cmake --build "$portable" --target run_filter >/dev/null

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Instructions and mispredicts per piece of one core's functions (those of
# its namespace) on one input: "INSTRUCTIONS MISPREDICTS".
count() { # run_filter core kind [crlf]
    local binary=$1 core=$2
    shift 2
    local bytes
    bytes=$(valgrind --tool=cachegrind --cache-sim=no --branch-sim=yes \
        --cachegrind-out-file="$scratch/out" "$binary" "$core" "$1" "$mib" "${@:2}" 2>/dev/null |
        awk '{ print $1 }')
    cg_annotate --threshold=0 --show-percs=no --auto=no "$scratch/out" 2>/dev/null |
        awk -v core="$core" -v bytes="$bytes" '
        $1 ~ /^[0-9,]+$/ && $6 ~ ("^[^:]*:" core "::") {
            for (i = 1; i <= 5; ++i) gsub(",", "", $i)
            ir += $1; mispredicts += $3 + $5
        }
        END { pieces = bytes / 64; printf "%.1f %.3f\n", ir / pieces, mispredicts / pieces }'
}

# The AVX-512 core's compress loop in strip_block or strip_crlf_block: the
# shortest loop around a vpcompressb that also holds the prefetch, through
# llvm-mca: "OPERATIONS CYCLES" per piece.
mca() { # function name
    local object=$root/build/release/CMakeFiles/strip_filter.dir/src/strip_filter/core_avx512.cpp.o
    objdump -d --no-show-raw-insn -C "$object" | awk -v fn="avx512::$1(" '
        function hex(s,    v, i) { v = 0; for (i = 1; i <= length(s); ++i) v = v * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1; return v }
        /^[0-9a-f]+ </ { inside = index($0, fn) > 0; next }
        inside && /^ *[0-9a-f]+:/ {
            split($0, part, "\t"); at = part[1]; gsub(/[ :]/, "", at); at = hex(at)
            text = part[2]; for (i = 3; i in part; ++i) text = text " " part[i]
            sub(/ *<.*/, "", text); sub(/ *#.*/, "", text)
            n++; addr[n] = at; code[n] = text
        }
        END {
            best_from = -1
            for (c = 1; c <= n; ++c) {
                if (code[c] !~ /^vpcompressb/) continue
                for (j = c + 1; j <= n; ++j) {
                    if (code[j] !~ /^j/) continue
                    target = code[j]; sub(/^[a-z]+ +/, "", target); target = hex(target)
                    if (target > addr[c]) continue
                    prefetch = 0
                    for (k = 1; k <= n; ++k) if (addr[k] >= target && addr[k] <= addr[j] && code[k] ~ /^prefetch/) prefetch = 1
                    if (prefetch && (best_from < 0 || addr[j] - target < best_to - best_from)) { best_from = target; best_to = addr[j] }
                }
            }
            for (k = 1; k <= n; ++k)
                if (addr[k] >= best_from && addr[k] <= best_to && code[k] !~ /^(j|nop|xchg +%ax,%ax)/) print code[k]
        }' >"$scratch/loop.s"
    llvm-mca-19 -mcpu=znver5 -iterations=100 "$scratch/loop.s" |
        awk '/^Total Cycles:/ { cycles = $3 } /^Total uOps:/ { uops = $3 } END { printf "%.0f %.1f\n", uops / 100, cycles / 100 }'
}

echo "Per piece of 64 bytes, $mib MiB of each input (cachegrind):"
echo
echo "| input | core | LF instructions | LF mispredicts | CR LF instructions | CR LF mispredicts |"
echo "|---|---|---|---|---|---|"
for kind in $inputs; do
    for core in avx2 sse2 portable; do
        binary=$root/build/release/bench/run_filter
        [ "$core" = portable ] && binary=$portable/bench/run_filter
        read -r lf_ir lf_miss <<<"$(count "$binary" "$core" "$kind")"
        read -r crlf_ir crlf_miss <<<"$(count "$binary" "$core" "$kind" crlf)"
        echo "| $kind | $core | $lf_ir | $lf_miss | $crlf_ir | $crlf_miss |"
    done
done

echo
if command -v llvm-mca-19 >/dev/null; then
    echo "The AVX-512 core's compress loop, one piece (llvm-mca-19 -mcpu=znver5):"
    echo
    echo "| filter | operations | cycles |"
    echo "|---|---|---|"
    read -r uops cycles <<<"$(mca strip_block)"
    echo "| LF | $uops | $cycles |"
    read -r uops cycles <<<"$(mca strip_crlf_block)"
    echo "| CR LF | $uops | $cycles |"
else
    echo "The AVX-512 rows need llvm-mca-19 (Debian's llvm-19): ./install_requirements.sh bench"
fi
