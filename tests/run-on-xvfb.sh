#!/bin/sh
# Runs a command on a virtual X display of its own, with the xcb platform:
#
# run-on-xvfb.sh [--openbox] [XVFB ARGUMENTS...] -- COMMAND [ARGUMENTS...]
#
# Xvfb takes the first free display number itself and writes it to a descriptor once it accepts
# connections, so commands that run side by side never race for one (picking a free number first
# and starting the server after can collide). --openbox starts the openbox window manager on the
# display first, for commands that maximise or minimise windows. Ends with the command's status.
set -u
manager_wanted=
if [ "${1:-}" = "--openbox" ]; then
    manager_wanted=1
    shift
fi
server_arguments=
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    server_arguments="$server_arguments $1"
    shift
done
if [ $# -lt 2 ]; then
    echo "run-on-xvfb: usage: run-on-xvfb.sh [--openbox] [XVFB ARGUMENTS...] -- COMMAND [ARGUMENTS...]" >&2
    exit 2
fi
shift

folder=$(mktemp -d "${TMPDIR:-/tmp}/run-on-xvfb.XXXXXX") || exit 1
# shellcheck disable=SC2086 # the server's arguments are words
Xvfb -displayfd 3 $server_arguments -nolisten tcp 3>"$folder/display" 2>"$folder/log" &
server=$!
waited=0
while [ ! -s "$folder/display" ]; do
    if ! kill -0 "$server" 2>/dev/null || [ "$waited" -ge 300 ]; then
        echo "run-on-xvfb: Xvfb did not start" >&2
        cat "$folder/log" >&2
        kill "$server" 2>/dev/null
        rm -rf "$folder"
        exit 1
    fi
    sleep 0.1
    waited=$((waited + 1))
done
DISPLAY=":$(head -n 1 "$folder/display")"
export DISPLAY QT_QPA_PLATFORM=xcb

manager=
if [ -n "$manager_wanted" ]; then
    # The window manager first; the command once it has taken the screen.
    openbox >/dev/null 2>&1 &
    manager=$!
    sleep 1
fi
"$@"
status=$?
[ -z "$manager" ] || kill "$manager" 2>/dev/null
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
rm -rf "$folder"
exit $status
