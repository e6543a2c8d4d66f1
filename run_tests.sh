#!/usr/bin/env bash
# Builds unbrace and runs its whole test suite.
set -euo pipefail
cd "$(dirname "$0")"
cmake --preset release -DUNBRACE_WARNINGS_AS_ERRORS=ON
cmake --build --preset release --parallel
ctest --preset release --parallel "$(nproc 2>/dev/null || echo 2)"
