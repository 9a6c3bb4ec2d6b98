#!/bin/sh
# Runs one test program with a private HOME, XDG folders and working folder, removed afterwards,
# so tests never read or write the real user's settings and can run in parallel.
set -u
scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvanel-test.XXXXXX") || exit 1
mkdir -p "$scratch/home" "$scratch/config" "$scratch/data" "$scratch/cache" "$scratch/state" "$scratch/run" "$scratch/work"
chmod 700 "$scratch/run"
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" \
       XDG_CACHE_HOME="$scratch/cache" XDG_STATE_HOME="$scratch/state" XDG_RUNTIME_DIR="$scratch/run"
# The build's job count (scripts/common.sh) is no setting of the program's: a test that lists the
# variables a core inherits would find it.
unset ORVANEL_CONFIG_ROOT ORVANEL_STATE_ROOT ORVANEL_CACHE_ROOT ORVANEL_LIBRARY_ROOT \
      ORVANEL_CORE_DATA_ROOT ORVANEL_PORTABLE_ROOT APPIMAGE ORVANEL_JOBS
cd "$scratch/work" || exit 1
"$@"
status=$?
cd / && rm -rf "$scratch"
exit $status
