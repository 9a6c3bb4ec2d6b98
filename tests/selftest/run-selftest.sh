#!/bin/sh
# Runs the program as one self-test and checks what it leaves: its exit code, the images it should
# have written (a PNG of the given size), files it must not write and a line it must print.
#
# run-selftest.sh [--exit-code N] [--xvfb SCREEN [--openbox]] [--png FILE WIDTHxHEIGHT]... [--absent FILE]...
#                 [--output TEXT] [--fixtures MAKER MOCK_CORE] [--fixture KIND PATH]...
#                 [--env NAME=VALUE]... [--contains FILE TEXT]... [--before ARGUMENT]...
#                 [--check COMMAND]... [--feeder COMMAND] [--program-roots] -- PROGRAM [ARGUMENTS...]
#
# With --before, PROGRAM runs first with those arguments on the same storage roots and must end
# with 0 (a run that leaves what the checked run starts from). Each --check COMMAND runs with sh in
# the working folder after the run and must succeed. A --feeder COMMAND runs with sh in the working
# folder beside the run (it may follow the run's standard error in "stderr.txt") and is ended when
# the run is over.
#
# Before the run, MAKER (orvanel_selftest_fixtures) makes each fixture in the working folder. In
# the arguments, the --env values and the --contains texts "@WORK@" stands for the working folder. --contains checks
# that a file (an SQLite database is dumped first) holds a text once the run is over.
#
# Meant to run inside tests/run-isolated.sh: the storage roots go into scratch folders below the
# working folder, or with --program-roots stay unset, so the program chooses its own. The program runs on the offscreen platform, or with --xvfb on a display of its own
# (tests/run-on-xvfb.sh, so entries run side by side) with the xcb platform; --openbox runs
# the openbox window manager on it first, for the runs that maximise or minimise the window.
set -u
expected=0
screen=
openbox=
pngs=
absent=
output=
maker=
mock_core=
fixtures=
contains=
before=
checks=
feeder=
program_roots=
newline='
'
while [ $# -gt 0 ]; do
    case "$1" in
        --fixtures) maker=$2; mock_core=$3; shift 3 ;;
        --fixture) fixtures="$fixtures $2:$3"; shift 3 ;;
        --env) export "$(printf '%s' "$2" | sed "s|@WORK@|$PWD|g")"; shift 2 ;;
        --contains) contains="$contains
$2	$3"; shift 3 ;;
        --exit-code) expected=$2; shift 2 ;;
        --xvfb) screen=$2; shift 2 ;;
        --openbox) openbox=1; shift ;;
        --png) pngs="$pngs $2:$3"; shift 3 ;;
        --absent) absent="$absent $2"; shift 2 ;;
        --output) output=$2; shift 2 ;;
        --before) before="$before$2$newline"; shift 2 ;;
        --check) checks="$checks$2$newline"; shift 2 ;;
        --feeder) feeder=$2; shift 2 ;;
        --program-roots) program_roots=1; shift ;;
        --) shift; break ;;
        *) echo "run-selftest: unknown option $1" >&2; exit 2 ;;
    esac
done

# Every mock core the runs start notes its process id here (a row may name a file of its own).
: "${ORVANEL_MOCK_PID_FILE:=$PWD/mock-pids}"
export ORVANEL_MOCK_PID_FILE

if [ -z "$program_roots" ]; then
    for root in config state cache library cores; do
        mkdir -p "roots/$root" || exit 1
    done
    export ORVANEL_CONFIG_ROOT="$PWD/roots/config" ORVANEL_STATE_ROOT="$PWD/roots/state" \
           ORVANEL_CACHE_ROOT="$PWD/roots/cache" ORVANEL_LIBRARY_ROOT="$PWD/roots/library" \
           ORVANEL_CORE_DATA_ROOT="$PWD/roots/cores"
fi
export QT_QUICK_BACKEND=software

for fixture in $fixtures; do
    "$maker" "${fixture%%:*}" "$PWD/${fixture#*:}" "$mock_core" || exit 1
done
# "@WORK@" in an argument is the working folder.
count=$#
while [ "$count" -gt 0 ]; do
    argument=$(printf '%s' "$1" | sed "s|@WORK@|$PWD|g")
    shift
    set -- "$@" "$argument"
    count=$((count - 1))
done

if [ -n "$openbox" ] && ! command -v openbox >/dev/null; then
    echo "run-selftest: openbox is not installed" >&2
    exit 1
fi

xvfb=$(cd "$(dirname "$0")/.." && pwd)/run-on-xvfb.sh
launch() {
    if [ -n "$screen" ]; then
        "$xvfb" ${openbox:+--openbox} -screen 0 "$screen" -- "$@"
    else
        QT_QPA_PLATFORM=offscreen "$@"
    fi
}

if [ -n "$before" ]; then
    (
        IFS=$newline
        set -f
        # shellcheck disable=SC2086 # one argument per line
        launch "$1" $(printf '%s' "$before" | sed "s|@WORK@|$PWD|g") 2>before-stderr.txt
    )
    before_status=$?
    cat before-stderr.txt >&2
    if [ "$before_status" -ne 0 ]; then
        echo "run-selftest: the preceding run ended with $before_status" >&2
        exit 1
    fi
fi

: >stderr.txt
feeder_pid=
if [ -n "$feeder" ]; then
    sh -c "exec $(printf '%s' "$feeder" | sed "s|@WORK@|$PWD|g")" &
    feeder_pid=$!
fi
launch "$@" 2>stderr.txt
status=$?
if [ -n "$feeder_pid" ]; then
    kill "$feeder_pid" 2>/dev/null
    wait "$feeder_pid" 2>/dev/null
fi
cat stderr.txt >&2

failed=0
fail() {
    echo "run-selftest: $*" >&2
    failed=1
}

[ "$status" -eq "$expected" ] || fail "exit code $status, expected $expected"

# No mock core outlives the run that started it, whether it passed or failed: one still closing
# gets three seconds; one left after that is killed and fails the run. A process counts as that
# core only while it runs a program of the working folder or the mock core itself, so a process
# id taken again by another process is never touched.
mock_core_running() {
    program=$(readlink "/proc/$1/exe" 2>/dev/null) || return 1
    case "$program" in
        "$PWD"/*|*/orvanel_mock_core) return 0 ;;
    esac
    return 1
}
if [ -s "$ORVANEL_MOCK_PID_FILE" ]; then
    for pid in $(cat "$ORVANEL_MOCK_PID_FILE"); do
        tries=0
        while mock_core_running "$pid" && [ "$tries" -lt 30 ]; do
            sleep 0.1
            tries=$((tries + 1))
        done
        if mock_core_running "$pid"; then
            kill -9 "$pid" 2>/dev/null
            fail "mock core $pid outlived the run"
        fi
    done
fi

# The PNG signature, then the width and height of its header chunk (big-endian).
png_size() {
    set -- $(od -An -tu1 -N24 "$1")
    [ $# -eq 24 ] && [ "$1 $2 $3 $4 $5 $6 $7 $8" = "137 80 78 71 13 10 26 10" ] || return 1
    echo "$(( (${17} << 24) + (${18} << 16) + (${19} << 8) + ${20} ))x$(( (${21} << 24) + (${22} << 16) + (${23} << 8) + ${24} ))"
}
for check in $pngs; do
    file=${check%%:*}
    size=${check#*:}
    if [ ! -f "$file" ]; then
        fail "no image $file"
    else
        actual=$(png_size "$file") || actual="not a PNG"
        [ "$actual" = "$size" ] || fail "$file is $actual, expected $size"
    fi
done
for file in $absent; do
    [ ! -e "$file" ] || fail "$file should not exist"
done
if [ -n "$output" ] && ! grep -qF -- "$output" stderr.txt; then
    fail "no line with: $output"
fi
printf '%s\n' "$contains" | while IFS='	' read -r file text; do
    [ -n "$file" ] || continue
    text=$(printf '%s' "$text" | sed "s|@WORK@|$PWD|g")
    if [ ! -f "$file" ]; then
        echo "run-selftest: no file $file" >&2
        exit 1
    fi
    if [ "$(head -c 15 "$file")" = "SQLite format 3" ]; then
        sqlite3 "$file" .dump
    else
        cat "$file"
    fi | grep -qF -- "$text" || { echo "run-selftest: $file does not hold: $text" >&2; exit 1; }
done || failed=1
printf '%s' "$checks" | while IFS= read -r command; do
    [ -n "$command" ] || continue
    sh -c "$command" >&2 || { echo "run-selftest: check failed: $command" >&2; exit 1; }
done || failed=1
exit $failed
