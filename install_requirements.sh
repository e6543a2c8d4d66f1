#!/usr/bin/env bash
# install_requirements.sh build|package|tests|bench
# Installs, on Debian or Ubuntu, the packages that are missing for building
# unbrace (build), for building it and making its Debian package (package),
# for all that and running every test suite and CI's checks (tests), or for
# building it and running every script in bench/ (bench).
# Where all is there it installs nothing and asks no one. Runs apt-get
# through sudo when not root; where it cannot install, it prints the one
# command that would and stops.
set -euo pipefail

build=(cmake g++ make) # the presets use Unix Makefiles
package=("${build[@]}"
    dpkg-dev file) # cpack -G DEB: the .deb's library dependencies
tests=("${package[@]}"
    libgtest-dev googletest libbenchmark-dev   # GoogleTest, Google Benchmark
    valgrind clang libclang-rt-dev             # memcheck; the fuzzer
    strace                                     # bench/count_run_cost.sh
    man-db groff-base time util-linux git
    unzip                                      # packaging/check_reproducible.sh
    lintian devscripts                         # the .deb checked; hardening-check
    g++-mingw-w64-x86-64-posix wine64          # the Windows build, run under Wine
    g++-aarch64-linux-gnu qemu-user            # the 64-bit ARM build, run under qemu
    libbenchmark-dev:arm64                     # its benchmark, through multiarch
    g++-s390x-linux-gnu g++-riscv64-linux-gnu) # big-endian IBM Z and RISC-V, under qemu
bench=("${build[@]}"
    libbenchmark-dev time   # strip_filter_benchmark; compare.sh's peak memory
    valgrind llvm-19)       # count_per_piece.sh: cachegrind, llvm-mca-19

case "${1:-}" in
build) wanted=("${build[@]}") ;;
package) wanted=("${package[@]}") ;;
tests) wanted=("${tests[@]}") ;;
bench) wanted=("${bench[@]}") ;;
*)
    echo "usage: $0 build|package|tests|bench" >&2
    exit 2
    ;;
esac

if ! command -v dpkg-query >/dev/null || ! command -v apt-get >/dev/null; then
    # Not Debian or Ubuntu: the README says what to install by hand.
    if [ "$1" = build ] && command -v cmake >/dev/null && command -v c++ >/dev/null; then
        exit 0
    fi
    echo "install_requirements.sh: no apt-get here; install what the README's Quick start names" >&2
    exit 0
fi

# Installed for the right architecture: this machine's (or all), or the one
# after the colon.
native=$(dpkg --print-architecture)
installed() { # package[:architecture]
    local name=${1%%:*} arch=$native
    [ "$name" = "$1" ] || arch=${1##*:}
    dpkg-query -W -f='${db:Status-Abbrev}${Architecture}\n' "$name" 2>/dev/null |
        grep -qE "^ii ($arch|all)\$"
}
missing=()
for p in "${wanted[@]}"; do
    installed "$p" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

foreign=()
for p in "${missing[@]}"; do
    case "$p" in
    *:*) foreign+=("${p##*:}") ;;
    esac
done
steps=""
for arch in $(printf '%s\n' "${foreign[@]}" | sort -u); do
    dpkg --print-foreign-architectures | grep -qx "$arch" || steps+="dpkg --add-architecture $arch && "
done
steps+="apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends ${missing[*]}"

if [ "$(id -u)" = 0 ]; then
    as_root=(sh -c)
elif command -v sudo >/dev/null; then
    as_root=(sudo sh -c) # asks for a password at a terminal, fails without one
else
    echo "install_requirements.sh: missing ${missing[*]}; as root, run:" >&2
    echo "  sh -c '$steps'" >&2
    exit 1
fi
echo "installing: ${missing[*]}"
if ! "${as_root[@]}" "$steps"; then
    echo "install_requirements.sh: the install failed; as root, run:" >&2
    echo "  sh -c '$steps'" >&2
    exit 1
fi
