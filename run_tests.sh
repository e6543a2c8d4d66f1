#!/usr/bin/env bash
# Builds unbrace and runs its whole test suite: the release build, then the
# filter's SSE2-only and portable builds, which must give the same results.
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc 2>/dev/null || echo 2)
for preset in release sse2 portable; do
    echo "== $preset"
    cmake --preset "$preset" -DUNBRACE_WARNINGS_AS_ERRORS=ON >/dev/null
    cmake --build --preset "$preset" --parallel "$jobs"
    ctest --preset "$preset" --parallel "$jobs"
done
