# Sourced by the bench scripts.

# The median of the numbers on standard input.
median() {
    sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# Milliseconds that the command takes, its output discarded. The shell's own
# start of a command, under a millisecond, is the same for every command.
elapsed_ms() {
    local start=$EPOCHREALTIME
    "$@" >/dev/null 2>&1
    local end=$EPOCHREALTIME
    echo "$start $end" | awk '{ printf "%.3f\n", ($2 - $1) * 1000 }'
}

# Makes a new folder in tmpfs (/dev/shm, else TMPDIR or /tmp), where input
# and output cost no disk, removed when the script ends, and enters it.
# Names are relative there: unbrace cuts its output name at the first dot
# of the path.
enter_bench_folder() {
    local base=/dev/shm
    [ -d "$base" ] && [ -w "$base" ] || base=${TMPDIR:-/tmp}
    bench_folder=$(mktemp -d "$base/unbrace-bench-XXXXXX")
    trap 'rm -rf "$bench_folder"' EXIT
    cd "$bench_folder"
}
