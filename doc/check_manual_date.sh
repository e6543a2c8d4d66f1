#!/usr/bin/env bash
# Holds the manual page's date to its last change: the date in its .TH
# line must be no earlier than the day of the last commit that changed
# doc/unbrace.1 (its author's date, which a rebase keeps). Skipped (77)
# where there is no history to read: no git, not a clone, or a shallow one.
#
# Usage: check_manual_date.sh [SOURCE_ROOT], the root being this file's
# folder's parent when not given.
set -euo pipefail
root=${1:-$(dirname "$0")/..}
cd "$root"
page=doc/unbrace.1

if ! command -v git >/dev/null || ! git rev-parse --git-dir >/dev/null 2>&1 ||
    [ "$(git rev-parse --is-shallow-repository)" = true ]; then
    echo "$page: no history to read the last change from" >&2
    exit 77
fi
dated=$(sed -n 's/^\.TH [^ ]* [^ ]* \([0-9-]*\) .*/\1/p' "$page")
changed=$(git log -1 --format=%as -- "$page")
if [ -z "$dated" ]; then
    echo "$page: its .TH line gives no date" >&2
    exit 1
fi
if [ -n "$changed" ] && [[ $dated < $changed ]]; then
    echo "$page: dated $dated, but changed on $changed: give it that date" >&2
    exit 1
fi
