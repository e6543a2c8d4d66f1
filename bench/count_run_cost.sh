#!/usr/bin/env bash
# What one run on a 7-byte file costs beside dd's, in counts that do not
# move with the machine's load: the shared libraries it needs, the
# relocations the loader does (LD_DEBUG=statistics, every symbol bound at
# start-up), its system calls
# (strace -c, where strace is installed) and the instructions it runs, the
# loader's included (valgrind's cachegrind).
#   bench/count_run_cost.sh      UNBRACE names another unbrace to count
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/release

cmake --preset release >/dev/null
cmake --build --preset release --target unbrace >/dev/null
unbrace=$(realpath "${UNBRACE:-$build/unbrace}")
dd=$(command -v dd)

. "$root/bench/timing.sh"
enter_bench_folder
printf 'ab{c}d\n' >tiny.txt

libraries() {
    readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | paste -sd ' ' -
}
relocations() { # all at start-up, as dd does not always end through exit
    LD_BIND_NOW=1 LD_DEBUG=statistics "$@" 2>&1 >/dev/null | sed -n 's/.*[^l] number of relocations: //p'
}
system_calls() { # all of them, then rt_sigaction's
    strace -f -c -o calls.txt "$@" >/dev/null 2>&1
    awk '$NF == "total" { t = $(NF - 2) } $NF == "rt_sigaction" { s = $4 } END { print t, s + 0 }' calls.txt
}
instructions() {
    valgrind --tool=cachegrind --cache-sim=no --cachegrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
        sed -n 's/.*I *refs: *//p' | tr -d ,
}

unbrace_run=("$unbrace" tiny.txt)
dd_run=("$dd" if=tiny.txt of=tiny.dd bs=128K)
printf '| one run, 7-byte file | dd | unbrace |\n|---|---|---|\n'
printf '| shared libraries | %s | %s |\n' "$(libraries "$dd")" "$(libraries "$unbrace")"
printf '| relocations | %s | %s |\n' "$(relocations "${dd_run[@]}")" "$(relocations "${unbrace_run[@]}")"
if command -v strace >/dev/null; then
    read -r dd_calls dd_signals < <(system_calls "${dd_run[@]}")
    read -r ub_calls ub_signals < <(system_calls "${unbrace_run[@]}")
    printf '| system calls | %s | %s |\n| of them rt_sigaction | %s | %s |\n' \
        "$dd_calls" "$ub_calls" "$dd_signals" "$ub_signals"
else
    echo "(no strace: system calls not counted)"
fi
if command -v valgrind >/dev/null; then
    printf '| instructions | %s | %s |\n' "$(instructions "${dd_run[@]}")" "$(instructions "${unbrace_run[@]}")"
else
    echo "(no valgrind: instructions not counted)"
fi
