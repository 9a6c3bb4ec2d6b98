#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it (under Xvfb when there is no display).
# Arguments are passed on to the program.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

orvanel_install_packages
orvanel_fetch_fonts
orvanel_build run all -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANEL_BUILD_TESTS=OFF

program="$ORVANEL_SOURCE_DIR/build/run/bin/orvanel"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$program" "$@"
fi
echo "No display: starting under Xvfb"
exec xvfb-run -a -s "-screen 0 1920x1080x24" "$program" "$@"
