#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test through CTest: the unit and
# end-to-end tests, then the fuzz targets for a few seconds each (built with clang).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

orvanel_install_packages
orvanel_fetch_fonts
# Assertions on, optimiser and debug information off: every test program links the static area
# libraries, and with debug information the test folder grows past 12 GB, more than a CI runner's
# disk may hold. Build a folder of your own with -DCMAKE_BUILD_TYPE=Debug to debug a test. The QML
# is compiled to byte code only: its C++ form would be most of the build and is no faster unoptimised.
# Built with clang and its precompiled headers: a cold build of the test folder took 753 s that way
# and 1023 s with GCC (8 jobs); the program that scripts/run.sh starts is built with GCC.
orvanel_build test all -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG=-O0 -DCMAKE_CXX_FLAGS_DEBUG=-O0 \
    -DORVANEL_TEST_BUILD=ON -DORVANEL_BUILD_BENCHMARKS=ON -DORVANEL_QML_AOT=OFF

(cd "$ORVANEL_SOURCE_DIR/build/test" && ctest --output-on-failure --parallel "$ORVANEL_JOBS" --timeout 600)

# Built after the tests, not beside them: sharing the processors slows every test about as much as
# the fuzz build takes on its own.
if [ -d "$ORVANEL_SOURCE_DIR/fuzz" ] && command -v clang++ >/dev/null 2>&1; then
    orvanel_build fuzz orvanel_fuzzers -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DORVANEL_BUILD_TESTS=OFF -DORVANEL_BUILD_FUZZERS=ON
    (cd "$ORVANEL_SOURCE_DIR/build/fuzz" && ctest --output-on-failure -L fuzz --parallel "$ORVANEL_JOBS")
fi
echo "All tests passed"
