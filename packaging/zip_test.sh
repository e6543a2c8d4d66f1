#!/bin/sh
# Packs a Windows build's zip in a scratch folder and finds in it, side by
# side, the program, the manual page, the licence and the changelog, these
# as the source has them with CR LF line ends.
#   zip_test.sh CPACK BUILD_DIR      exit 77: skipped (no unzip)
set -eu
cpack=$1
build=$2
source=$(cd "$(dirname "$0")/.." && pwd)
command -v unzip >/dev/null || { echo "no unzip to open the zip"; exit 77; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$cpack" --config "$build/CPackConfig.cmake" -B "$scratch" >/dev/null
mkdir "$scratch/unpacked"
(cd "$scratch/unpacked" && unzip -q "$scratch"/*.zip)
names=$(cd "$scratch/unpacked" && find . -type f | LC_ALL=C sort | tr '\n' ' ')
[ "$names" = "./CHANGELOG.txt ./LICENSE.txt ./unbrace.exe ./unbrace.txt " ] ||
    { echo "the zip holds: $names"; exit 1; }
for f in LICENSE:LICENSE.txt CHANGELOG.md:CHANGELOG.txt; do
    sed 's/$/\r/' "$source/${f%%:*}" | cmp - "$scratch/unpacked/${f##*:}" ||
        { echo "${f##*:} is not ${f%%:*} with CR LF line ends"; exit 1; }
done
echo "the zip holds unbrace.exe, its page, licence and changelog"
