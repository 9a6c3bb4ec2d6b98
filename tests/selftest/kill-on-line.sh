#!/bin/sh
# Kills a process with SIGKILL once a line of FILE starts with PREFIX: the line's last word is
# the process id. Used as the feeder of a self-test run to end a core in the middle of it.
#   kill-on-line.sh FILE PREFIX
file=$1
prefix=$2
while :; do
    pid=$(grep -F -- "$prefix" "$file" 2>/dev/null | head -n 1 | awk '{ print $NF }')
    case "$pid" in
        ''|*[!0-9]*) sleep 0.1 ;;
        *) kill -9 "$pid"; exit 0 ;;
    esac
done
