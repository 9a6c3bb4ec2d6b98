#!/usr/bin/env bash
# Writes tests/test-costs.txt from CTest's record of the last test run in build/test: every test
# that took at least two seconds, longest first. Run it after scripts/test.sh when tests were added
# or their times changed a lot; CTest then starts the long tests first.
set -euo pipefail
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
record="$source_dir/build/test/Testing/Temporary/CTestCostData.txt"
[ -f "$record" ] || { echo "No test run recorded in $record" >&2; exit 1; }
{
    echo "# <test> <seconds>: how long each longer test took in a CI run (scripts/update-test-costs.sh)."
    awk '$0 == "---" { exit } NF == 3 && $3 >= 2 { printf "%s %.0f\n", $1, $3 }' "$record" | sort -k2,2nr -k1,1
} > "$source_dir/tests/test-costs.txt.new"
mv "$source_dir/tests/test-costs.txt.new" "$source_dir/tests/test-costs.txt"
