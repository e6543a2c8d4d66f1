#!/bin/sh
# Installs a build into a fresh prefix, strips a file with the installed
# unbrace, renders the installed manual page with every warning on, and
# finds the licence and the changelog as they are in the source.
#   install_test.sh BUILD_DIR      exit 77: skipped (no man)
set -eu
build=$1
source=$(cd "$(dirname "$0")/.." && pwd)
command -v man >/dev/null || { echo "no man to render the page"; exit 77; }
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

mkdir "$prefix/work"
cd "$prefix/work"
printf 'keep{drop}\n{note}\n' >notes.txt
said=$("$prefix/bin/unbrace" notes.txt)
[ "$said" = "Output file is notes.strip" ] || { echo "unbrace said: $said"; exit 1; }
printf 'keep\n\n\n' >expected
cmp notes.strip expected

page=$prefix/share/man/man1/unbrace.1.gz
[ -f "$page" ] || { echo "no page at $page"; exit 1; }
warnings=$(man --warnings=all -l "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || { echo "man warns: $warnings"; exit 1; }
MANWIDTH=200 man -l "$page" | grep -q "Strip what file?" || { echo "the page lacks the prompt"; exit 1; }
docs=$prefix/share/doc/unbrace
for f in LICENSE CHANGELOG.md; do
    cmp "$source/$f" "$docs/$f" || { echo "$f is not installed as it is in the source"; exit 1; }
done
# Debian's forms of them are the .deb's alone.
extra=$(ls "$docs" | grep -vxE 'LICENSE|CHANGELOG.md' || true)
[ -z "$extra" ] || { echo "installed beside them: $extra"; exit 1; }
echo "installed unbrace, its page, licence and changelog work"
