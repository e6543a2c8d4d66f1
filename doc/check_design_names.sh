#!/usr/bin/env bash
# Holds doc/design.md to the code: every file it names exists, and every
# name of the project it puts in backticks (a lower-case name with an
# underscore, such as strip_block or __builtin_cpu_supports, and every
# UNBRACE_ name) stands somewhere in the code, the build or the scripts.
# A name or a file renamed or removed without the document shows here.
#
# Files: a path (any word with a slash, in backticks or not) must end a
# path of the tree; a file name in backticks must be some file's name. In
# both NAME stands for any name (core_NAME.cpp), a leading _ for the start
# of a name (_avx2.h after primitives_sse2.h), and an absolute path is the
# system's. Names of the C++ library (std::) and of system headers (<...>)
# are not the project's.
#
# Usage: check_design_names.sh [SOURCE_ROOT], the root being this file's
# folder's parent when not given.
set -euo pipefail
root=${1:-$(dirname "$0")/..}
cd "$root"
doc=doc/design.md

# Where names count: everything but the documents and the build trees.
places=(src bench fuzz cmake packaging .ci CMakeLists.txt CMakePresets.json ./*.sh)
names=$(grep -rhoIE --exclude-dir=corpus '[A-Za-z_][A-Za-z0-9_]*' "${places[@]}" | sort -u)
files=$(find . \( -path ./build -o -path ./.git \) -prune -o -print | sed 's|^\./||')

failures=0
fail() {
    echo "$doc: $1" >&2
    failures=$((failures + 1))
}

has_name() {
    grep -qxF -- "$1" <<<"$names"
}

# Whether a path or file name, as the document writes it, is in the tree.
in_tree() {
    local wanted=${1%/} path
    wanted=${wanted//NAME/*}
    if [[ $wanted == _* ]]; then
        wanted="*$wanted"
    fi
    while IFS= read -r path; do
        # shellcheck disable=SC2053 # wanted is a pattern
        if [[ /$path == */$wanted ]]; then
            return 0
        fi
    done <<<"$files"
    return 1
}

# The text on one line, so that a span in backticks may cross a line break.
text=$(tr '\n' ' ' <"$doc")

# Every path, in backticks or not, but a system header's.
while IFS= read -r path; do
    path=${path%.}
    case $path in
    '' | /*) continue ;;
    esac
    in_tree "$path" || fail "names $path, which is not in the tree"
done < <(sed -E 's/<[A-Za-z0-9_./]+>//g' <<<"$text" |
    grep -oE '[A-Za-z0-9_.*-]*/[A-Za-z0-9_./*-]*' | sort -u)

# Every span in backticks: a file name, or the names in it.
# shellcheck disable=SC2016 # the backticks are the document's
in_backticks='`[^`]+`'
file_name='^[A-Za-z0-9_.*-]+\.(h|cpp|sh|cmake|txt|md|1|rc|manifest|json|in)$'
while IFS= read -r span; do
    span=${span#\`}
    span=${span%\`}
    if [[ $span == */* || $span == \<*\> ]]; then
        continue # a path, checked above, or a system header
    fi
    if [[ $span =~ $file_name ]]; then
        in_tree "$span" || fail "names the file $span, which is not in the tree"
        continue
    fi
    while IFS= read -r name; do
        has_name "$name" || fail "names \`$name\`, which is nowhere in the code"
    done < <(sed -E 's/std::[A-Za-z0-9_:]*//g' <<<"$span" |
        grep -oE '_*[a-z][a-z0-9]*(_[a-z0-9]+)+|UNBRACE_[A-Z0-9_]*[A-Z0-9]' | sort -u)
done < <(grep -oE "$in_backticks" <<<"$text" | sort -u)

if [ "$failures" -gt 0 ]; then
    echo "$doc: $failures names or files no longer true" >&2
    exit 1
fi
