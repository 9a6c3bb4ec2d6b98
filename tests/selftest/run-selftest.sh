#!/bin/sh
# Runs the program as one self-test and checks what it leaves: its exit code, the images it should
# have written (a PNG of the given size), files it must not write and a line it must print.
#
# run-selftest.sh [--exit-code N] [--xvfb SCREEN] [--png FILE WIDTHxHEIGHT]... [--absent FILE]...
#                 [--output TEXT] -- PROGRAM [ARGUMENTS...]
#
# Meant to run inside tests/run-isolated.sh: the storage roots go into scratch folders below the
# working folder. The program runs on the offscreen platform, or with --xvfb on a display of its own
# (xvfb-run -a picks a free one, so entries run side by side) with the xcb platform.
set -u
expected=0
screen=
pngs=
absent=
output=
while [ $# -gt 0 ]; do
    case "$1" in
        --exit-code) expected=$2; shift 2 ;;
        --xvfb) screen=$2; shift 2 ;;
        --png) pngs="$pngs $2:$3"; shift 3 ;;
        --absent) absent="$absent $2"; shift 2 ;;
        --output) output=$2; shift 2 ;;
        --) shift; break ;;
        *) echo "run-selftest: unknown option $1" >&2; exit 2 ;;
    esac
done

for root in config state cache library cores; do
    mkdir -p "roots/$root" || exit 1
done
export ORVANEL_CONFIG_ROOT="$PWD/roots/config" ORVANEL_STATE_ROOT="$PWD/roots/state" \
       ORVANEL_CACHE_ROOT="$PWD/roots/cache" ORVANEL_LIBRARY_ROOT="$PWD/roots/library" \
       ORVANEL_CORE_DATA_ROOT="$PWD/roots/cores"
export QT_QUICK_BACKEND=software

if [ -n "$screen" ]; then
    export QT_QPA_PLATFORM=xcb
    xvfb-run -a -s "-screen 0 $screen" "$@" 2>stderr.txt
else
    export QT_QPA_PLATFORM=offscreen
    "$@" 2>stderr.txt
fi
status=$?
cat stderr.txt >&2

failed=0
fail() {
    echo "run-selftest: $*" >&2
    failed=1
}

[ "$status" -eq "$expected" ] || fail "exit code $status, expected $expected"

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
exit $failed
