#!/usr/bin/env bash
# Builds unbrace and runs its whole test suite: the release build, the
# filter's SSE2-only and portable builds, and the Windows build under Wine
# where the MinGW-w64 cross compiler and Wine are installed.
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc 2>/dev/null || echo 2)

run_suite() { # preset, then any ctest options
    local preset=$1
    shift
    echo "== $preset"
    cmake --preset "$preset" -DUNBRACE_WARNINGS_AS_ERRORS=ON >/dev/null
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
    run_suite windows
else
    echo "== windows: SKIPPED, the Windows suite needs the MinGW-w64 cross compiler and Wine:"
    echo "   sudo apt-get install g++-mingw-w64-x86-64-posix wine64"
fi
