#!/bin/sh
# Runs a program with its wall clock running at another rate than its monotonic clock, as on a
# machine whose time sync is slewing the clock:  run-with-wall-clock-rate.sh 1.02 program [arguments]
# The wall clock (time, gettimeofday, CLOCK_REALTIME, what QDateTime and Date.now() read) starts at
# the real time and runs at the given rate; the monotonic clock (QElapsedTimer, timers) is untouched.
# Where libfaketime cannot run the program, it says so in a line the tests' rows take for a skip.
set -u
rate=$1
shift
# A program built with AddressSanitizer (its runtime's __asan_init is in it) cannot take libfaketime:
# the two wrap clock_gettime and call each other without end as the program starts.
if grep -qF __asan_init "$1"; then
    echo "Skipped: libfaketime cannot run $1, which is built with AddressSanitizer"
    exit 0
fi
library=
for candidate in /usr/lib/*/faketime/libfaketimeMT.so.1 /usr/lib/faketime/libfaketimeMT.so.1; do
    if [ -f "$candidate" ]; then
        library=$candidate
        break
    fi
done
if [ -z "$library" ]; then
    echo "libfaketime is not installed (Debian package faketime)" >&2
    exit 1
fi
# The library must take hold, or the run would prove nothing.
year=$(FAKETIME="@2001-02-03 04:05:06" LD_PRELOAD="$library" date -u +%Y)
if [ "$year" != 2001 ]; then
    echo "libfaketime did not take hold of the wall clock ($library)" >&2
    exit 1
fi
export FAKETIME="+0 x$rate" DONT_FAKE_MONOTONIC=1 LD_PRELOAD="$library${LD_PRELOAD:+:$LD_PRELOAD}"
exec "$@"
