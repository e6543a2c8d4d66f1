#!/usr/bin/env bash
# Builds unbrace and runs its whole test suite: the release build, the
# filter's SSE2-only and portable builds, and the Windows build under Wine
# where the MinGW-w64 cross compiler and Wine are installed.
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc 2>/dev/null || echo 2)

run_suite() {
    echo "== $1"
    cmake --preset "$1" -DUNBRACE_WARNINGS_AS_ERRORS=ON >/dev/null
    cmake --build --preset "$1" --parallel "$jobs"
    ctest --preset "$1" --parallel "$jobs"
}

for preset in release sse2 portable; do
    run_suite "$preset"
done

wine=/usr/lib/wine/wine64
if command -v x86_64-w64-mingw32-g++-posix >/dev/null && [ -x "$wine" ]; then
    # Set up Wine's prefix once, before tests start it side by side.
    WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= "$wine" cmd /c exit 0 >/dev/null 2>&1 || true
    run_suite windows
else
    echo "== windows: SKIPPED, the Windows suite needs the MinGW-w64 cross compiler and Wine:"
    echo "   sudo apt-get install g++-mingw-w64-x86-64-posix wine64"
fi
