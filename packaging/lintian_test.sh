#!/bin/sh
# Packs a build's .deb in a scratch folder and has lintian check it as
# strictly as it can: any tag fails, information and pedantic ones too. A
# tag that is right for this package would be overridden in the package
# itself, with its reason (lintian's override file).
#   lintian_test.sh CPACK BUILD_DIR      exit 77: skipped (no lintian)
set -eu
cpack=$1
build=$2
command -v lintian >/dev/null || { echo "no lintian to check the package"; exit 77; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch" >/dev/null
lintian --pedantic -I --fail-on error,warning,info,pedantic "$scratch"/*.deb
echo "lintian passes $(cd "$scratch" && ls ./*.deb)"
