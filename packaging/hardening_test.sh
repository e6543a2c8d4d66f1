#!/bin/sh
# hardening-check on unbrace: yes to all but two. Control-flow marking no
# Debian 12 program can carry (cmake/hardening.cmake); fortification the
# compiler has nothing to do for in unbrace, whose only calls that could be
# fortified write into blocks of a size it cannot see. That the build
# fortifies shows in a program built with the same flags whose call can be
# (src/testing/fortify_probe.cpp).
#   hardening_test.sh UNBRACE PROBE      exit 77: skipped (no hardening-check)
set -eu
command -v hardening-check >/dev/null || { echo "no hardening-check (Debian: devscripts)"; exit 77; }
# Newer hardening-check (Debian 13) also asks for branch protection, an
# arm64 marking no x86-64 program has and the arm64 build does not carry.
skip_branch=
hardening-check --help 2>&1 | grep -q -- --nobranchprotection && skip_branch=--nobranchprotection
hardening-check --nocfprotection --nofortify $skip_branch "$1"
hardening-check "$2" | grep "Fortify Source functions: yes" ||
    { hardening-check "$2"; echo "nothing fortified in $2"; exit 1; }
