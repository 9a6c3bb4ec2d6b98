#!/usr/bin/env bash
# Builds the tests and the fuzz targets together with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer (build/sanitize) and runs them all. Not part of the test command:
# the instrumented build takes far longer than the plain one on a small machine.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

orvanel_install_packages lld
orvanel_fetch_fonts
# The fuzz option instruments every library for both sanitizers; with the tests left on, one
# build serves the test programs and the fuzz targets.
orvanel_build sanitize all -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_FLAGS_DEBUG="-O1 -gline-tables-only" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only" \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld \
    -DORVANEL_TEST_BUILD=ON -DORVANEL_BUILD_TESTS=ON -DORVANEL_BUILD_FUZZERS=ON

# Qt keeps allocations for the life of the process that the leak checker cannot tell from leaks.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd "$ORVANEL_SOURCE_DIR/build/sanitize" && ctest --output-on-failure --parallel "$ORVANEL_JOBS" --timeout 1200)
echo "All tests passed under AddressSanitizer and UndefinedBehaviorSanitizer"
