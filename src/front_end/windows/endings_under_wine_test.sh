#!/usr/bin/env bash
# Under Wine, how a run of unbrace.exe ends when the process is told to end
# from outside or a write fails. Wine hands SIGINT to the console handler as
# Ctrl-C; SIGTERM, SIGHUP and SIGKILL end the process as TerminateProcess
# does, running no handler.
#   endings_under_wine_test.sh CASE UNBRACE_EXE WINE
# CASE: ctrl_c_at_the_first_message, ctrl_c_part_way, ended_from_outside_part_way,
# ends_at_any_moment, a_failed_write_says_so.
set -euo pipefail
case_name=$1
exe=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
wine=$3
export WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= LC_ALL=C.UTF-8
set -m # runs started in the background take SIGINT as from a terminal

# What Wine's process gives its parent for STATUS_CONTROL_C_EXIT
# (0xC000013A), the status of Ctrl-C on Windows: its low byte.
ctrl_c_status=58

folder=$(mktemp -d "${TMPDIR:-/tmp}/unbrace_endings_XXXXXX")
trap 'rm -rf "$folder"' EXIT
mkdir "$folder/work"
cd "$folder/work"
console=$folder/console
failures=0

fail() {
    echo "FAIL ($case_name): $*"
    failures=$((failures + 1))
}

# The work folder's names on one line. Wine's server removes a file marked
# for deletion as it sees the process gone, a moment after the parent may:
# an unfinished file gets that moment.
listing() {
    local tries=0
    while ls -A | grep -q '\.unfinished-' && [ $tries -lt 50 ]; do
        sleep 0.1
        tries=$((tries + 1))
    done
    ls -A | tr '\n' ' '
}

# Starts unbrace.exe on big.txt, its console output going to $console; sets pid.
start_run() {
    : >"$console"
    "$wine" "$exe" big.txt >"$console" 2>/dev/null </dev/null &
    pid=$!
}

# Waits for the run and sets status; a run that has not ended 20 s after
# it was told to is a failure, and is killed.
end_of_run() {
    local tries=0
    while kill -0 "$pid" 2>/dev/null && [ $tries -lt 200 ]; do
        sleep 0.1
        tries=$((tries + 1))
    done
    if kill -0 "$pid" 2>/dev/null; then
        fail "the run did not end"
        kill -KILL "$pid"
    fi
    status=0
    wait "$pid" || status=$?
}

# Checks that big.strip holds the earlier output, the run failed, and
# nothing else is left.
expect_earlier_kept() { # what ended the run
    [ "$status" -ne 0 ] || fail "$1: status 0, the output not replaced"
    [ "$(cat big.strip)" = earlier ] || fail "$1: big.strip holds $(wc -c <big.strip) other bytes"
    local left
    left=$(listing)
    [ "$left" = "big.strip big.txt " ] || fail "$1: left $left"
}

# A FIFO as the input, fed and held open by this script on descriptor 3:
# the run stops part way, its new file made, until the feed ends.
start_on_a_fifo() {
    rm -f big.txt
    mkfifo big.txt
    echo earlier >big.strip
    start_run
    exec 3>big.txt # waits for unbrace.exe to open it
}

feed_a_megabyte() {
    head -c 1048576 /dev/zero | tr '\0' 't' >&3
}

wait_for_the_first_message() {
    local tries=0
    until grep -q "Output file is" "$console" || [ $tries -ge 3000 ]; do
        sleep 0.01
        tries=$((tries + 1))
    done
}

# 48 MB of CR LF lines, each with a note: a run of a good part of a second.
make_a_big_input() {
    awk 'BEGIN { for (i = 0; i < 4000000; i++) printf "line{note}\r\n" }' >big.txt
}

case $case_name in
ctrl_c_at_the_first_message)
    # Then the run is making its file, where a handler that waited for it
    # hung it now and then: twenty runs, Ctrl-C as soon as the message shows.
    make_a_big_input
    for run in $(seq 1 20); do
        echo earlier >big.strip
        start_run
        until grep -q "Output file is" "$console"; do sleep 0.001; done
        kill -INT "$pid"
        end_of_run
        [ "$status" -eq "$ctrl_c_status" ] || fail "run $run: status $status, not $ctrl_c_status"
        expect_earlier_kept "run $run, Ctrl-C"
    done
    ;;
ctrl_c_part_way)
    start_on_a_fifo
    wait_for_the_first_message
    feed_a_megabyte
    kill -INT "$pid"
    end_of_run
    exec 3>&-
    [ "$status" -eq "$ctrl_c_status" ] || fail "status $status, not $ctrl_c_status"
    expect_earlier_kept "Ctrl-C"
    ;;
ended_from_outside_part_way)
    for signal in TERM HUP KILL; do
        start_on_a_fifo
        feed_a_megabyte
        kill -s "$signal" "$pid"
        end_of_run
        exec 3>&-
        expect_earlier_kept "SIG$signal"
    done
    ;;
ends_at_any_moment)
    # Status 0 and the new output whole, or another status and the earlier
    # output; never a leftover, whenever Ctrl-C or SIGTERM comes once
    # unbrace.exe runs. SIGTERM, like TerminateProcess, cannot wait: once the
    # new output has its name, it may still end the run with its status.
    # (Before unbrace.exe runs, while Wine loads it, Ctrl-C ends the process
    # with Wine's own status 0, nothing touched.)
    make_a_big_input
    expected=$folder/expected
    sed 's/{note}//' big.txt >"$expected"
    printf '\r\n' >>"$expected"
    finished=0
    for run in $(seq 1 16); do
        signal=INT
        [ $((run % 2)) -eq 0 ] || signal=TERM
        echo earlier >big.strip
        start_run
        wait_for_the_first_message
        sleep "0.0$(printf '%02d' $((RANDOM % 80)))"
        kill -s "$signal" "$pid" 2>/dev/null || true
        end_of_run
        if [ "$status" -eq 0 ]; then
            finished=$((finished + 1))
            cmp -s big.strip "$expected" || fail "run $run, SIG$signal: status 0, big.strip not the new output"
            left=$(listing)
            [ "$left" = "big.strip big.txt " ] || fail "run $run: left $left"
        elif [ "$signal" = TERM ] && cmp -s big.strip "$expected"; then
            left=$(listing)
            [ "$left" = "big.strip big.txt " ] || fail "run $run: left $left"
        else
            expect_earlier_kept "run $run, SIG$signal, status $status"
        fi
    done
    echo "$finished of 16 runs finished before the signal"
    ;;
a_failed_write_says_so)
    # A file size limit, its signal ignored as Wine inherits it: the write
    # fails part way, and the run says so.
    awk 'BEGIN { for (i = 0; i < 500000; i++) printf "a line of text with no braces\r\n" }' >big.txt
    echo earlier >big.strip
    status=0
    (
        trap '' XFSZ
        ulimit -f 4096
        exec "$wine" "$exe" big.txt >"$console" 2>/dev/null </dev/null
    ) || status=$?
    [ "$status" -eq 2 ] || fail "status $status, not 2"
    [ "$(cat "$console")" = "$(printf 'Output file is big.strip\r\nCannot write big.strip\r')" ] ||
        fail "console: $(cat "$console")"
    expect_earlier_kept "a failed write"
    ;;
*)
    echo "no case $case_name" >&2
    exit 2
    ;;
esac
[ "$failures" -eq 0 ]
