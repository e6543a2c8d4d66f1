#!/usr/bin/env bash
# Builds the packages twice, from two clones of this commit in folders of
# different lengths, a few seconds apart, and compares them byte for byte:
# the binaries, the .deb and the Windows zip, their checksum files and every
# file inside them. Names each file that differs; exit 1 if any does.
#   packaging/check_reproducible.sh
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
scratch=$(mktemp -d /tmp/unbrace-reproducible-XXXXXX)
trap 'rm -rf "$scratch"' EXIT

presets=(release)
command -v x86_64-w64-mingw32-g++-posix >/dev/null && presets+=(windows)

build() { # folder
    git clone -q "$top" "$1"
    for preset in "${presets[@]}"; do
        (cd "$1" && cmake --preset "$preset" >/dev/null &&
            cmake --build --preset "$preset" --parallel "$jobs" >/dev/null)
    done
    (cd "$1/build/release" && cpack -G DEB >/dev/null)
    if [ -d "$1/build/windows" ]; then
        (cd "$1/build/windows" && cpack >/dev/null)
    fi
}
build "$scratch/a"
sleep 2
build "$scratch/a-folder-with-a-longer-name/b"

status=0
compare() { # path inside a build, the same in both
    if ! cmp -s "$scratch/a/$1" "$scratch/a-folder-with-a-longer-name/b/$1"; then
        echo "differs: $1"
        status=1
    fi
}
unpacked() { # clone, package: what it holds, unpacked into clone/unpacked/
    local into=$1/unpacked/$(basename "$2")
    mkdir -p "$into"
    case $2 in
    *.deb) (cd "$into" && ar x "$1/$2" && mkdir data control && tar -xzf data.tar.gz -C data &&
        tar -xzf control.tar.gz -C control) ;;
    *.zip) (cd "$into" && unzip -q "$1/$2") ;;
    esac
}
cd "$scratch/a"
packages=$(ls build/release/*.deb build/windows/*.zip 2>/dev/null || true)
for f in build/release/unbrace build/windows/unbrace.exe $packages; do
    [ -e "$f" ] || continue
    compare "$f"
    [ "$f" = build/release/unbrace ] || [ "$f" = build/windows/unbrace.exe ] || compare "$f.sha256"
done
for p in $packages; do
    unpacked "$scratch/a" "$p"
    unpacked "$scratch/a-folder-with-a-longer-name/b" "$p"
    (cd "$scratch/a" && find "unpacked/$(basename "$p")" -type f | sort) | while read -r f; do
        cmp -s "$scratch/a/$f" "$scratch/a-folder-with-a-longer-name/b/$f" || echo "differs: $f"
    done | tee "$scratch/inner"
    [ -s "$scratch/inner" ] && status=1
done
if [ $status = 0 ]; then
    echo "the same from both clones:"
    (cd "$scratch/a" && sha256sum build/release/unbrace build/windows/unbrace.exe $packages 2>/dev/null)
fi
exit $status
