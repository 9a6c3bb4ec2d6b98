#!/bin/sh
# Stands in for xdg-open: records how many arguments it got and each one on its own line.
{ printf '%s\n' "$#"; printf '%s\n' "$@"; } >> "$ORVANEL_TEST_OPENER_LOG"
