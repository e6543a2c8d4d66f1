#!/usr/bin/env bash
# Builds unbrace and runs its whole test suite: the release build, the
# filter's SSE2-only and portable builds, the Windows builds (the core chosen
# at run time, and SSE2 only) under Wine where the MinGW-w64 cross compiler and
# Wine are installed, the 64-bit ARM builds (NEON, and portable) under
# qemu-user where the aarch64 cross compiler and qemu are installed, and the
# portable core on a big-endian processor (IBM Z, s390x) and on RISC-V
# (riscv64) under qemu-user where their cross compilers are installed.
# JOBS=N sets how many builds and tests run at once.
set -euo pipefail
cd "$(dirname "$0")"
./install_requirements.sh tests
# JOBS, where set, is the number of parallel build and test jobs; else one
# a processor. Wine fails a test process now and then from outside it: no
# more than six tests at once there.
wine_jobs=6
if [ -n "${JOBS:-}" ]; then
    case $JOBS in
    *[!0-9]* | 0*)
        echo "run_tests.sh: JOBS must be a whole number above 0, not '$JOBS'" >&2
        exit 2
        ;;
    esac
    jobs=$JOBS
    if [ "$jobs" -lt "$wine_jobs" ]; then
        wine_jobs=$jobs
    fi
else
    jobs=$(nproc 2>/dev/null || echo 2)
fi

run_suite() { # preset, then any ctest options
    local preset=$1
    shift
    echo "== $preset"
    cmake --preset "$preset" -DUNBRACE_WARNINGS_AS_ERRORS=ON -DUNBRACE_REQUIRE_TESTS=ON >/dev/null
    cmake --build --preset "$preset" --parallel "$jobs"
    ctest --preset "$preset" --parallel "$jobs" "$@"
}

run_suite release
# The other filter builds differ from release only in the filter: memcheck
# has nothing new to say about them.
run_suite sse2 --label-exclude memcheck
run_suite portable --label-exclude memcheck

wine=/usr/lib/wine/wine64
if command -v x86_64-w64-mingw32-g++-posix >/dev/null && [ -x "$wine" ]; then
    # Set up Wine's prefix once, before tests start it side by side.
    WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= "$wine" cmd /c exit 0 >/dev/null 2>&1 || true
    # Wine now and then fails a test process from outside it (an empty
    # result) about once in a few hundred: fewer tests at once, and a second
    # try for a test that failed; one that fails twice fails the suite.
    run_suite windows --parallel "$wine_jobs" --repeat until-pass:2
    run_suite windows-sse2 --parallel "$wine_jobs" --repeat until-pass:2
else
    echo "== windows: SKIPPED, the Windows suite needs the MinGW-w64 cross compiler and Wine"
fi

if command -v aarch64-linux-gnu-g++ >/dev/null && command -v qemu-aarch64 >/dev/null; then
    run_suite aarch64
    # Speed under qemu means nothing: the benchmark only has to run, once,
    # at a tiny size.
    if [ -x build/aarch64/bench/strip_filter_benchmark ]; then
        echo "== aarch64 benchmark, one tiny run"
        UNBRACE_BENCH_MIB=1 qemu-aarch64 -L /usr/aarch64-linux-gnu \
            build/aarch64/bench/strip_filter_benchmark --benchmark_min_time=0.01 >/dev/null
    else
        echo "== aarch64 benchmark: SKIPPED, it needs Google Benchmark for arm64"
    fi
    run_suite aarch64-portable
else
    echo "== aarch64: SKIPPED, the 64-bit ARM suite needs the aarch64 cross compiler and qemu-user"
fi

# The portable core is the filter of every other processor: tried where the
# byte order is big-endian (s390x), and on RISC-V.
for target in s390x riscv64; do
    if command -v "$target-linux-gnu-g++" >/dev/null && command -v "qemu-$target" >/dev/null; then
        run_suite "$target"
    else
        echo "== $target: SKIPPED, its suite needs the $target cross compiler and qemu-user"
    fi
done
