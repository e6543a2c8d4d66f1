#!/usr/bin/env bash
# The fixed cost of a run, as a source tree meets it: unbrace one process a
# file on a batch of program-sized files and on a 7-byte file, beside
# dd bs=128K and cp on the same files, the three in turn round after round
# (bench/batch_bench.cpp starts each process itself), in a tmpfs folder.
#   bench/compare_batch.sh [FILES]      2000 files by default; RUNS=11
# UNBRACE names another unbrace to time (another build's, say).
set -euo pipefail
files=${1:-2000}
runs=${RUNS:-11}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/release

[ -x /usr/bin/time ] || { echo "compare_batch.sh needs GNU time: sudo apt-get install time" >&2; exit 1; }

cmake --preset release >/dev/null
cmake --build --preset release --target unbrace batch_bench >/dev/null
unbrace=$(realpath "${UNBRACE:-$build/unbrace}")

. "$root/bench/timing.sh"
enter_bench_folder
"$build/bench/batch_bench" "$unbrace" "$files" "$runs"
