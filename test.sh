#!/usr/bin/env bash
# Builds the test tree (AddressSanitizer and UndefinedBehaviorSanitizer) and
# runs every test. No display is needed: Qt runs on its offscreen platform.
#
# Before building, tools/check_layers.sh fails on any include that the layer
# order of src/layers.txt forbids, naming its file and line, and
# tools/check_packages.sh on any module a CMake tree requires that no
# package of scripts/packages.txt provides.
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure-packages.sh
tools/check_layers.sh
tools/check_packages.sh
# Line tables (-g1) are enough for the sanitizers' reports and halve what
# the compiler writes for the large objects.
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g1 -O1" "-DCMAKE_C_FLAGS_DEBUG=-g1 -O1" -DHV_SANITIZE=ON -DHV_TESTS=ON >/dev/null
cmake --build build/test
export QT_QPA_PLATFORM=offscreen
# The leak checker's own record of dynamically loaded libraries' thread
# storage (the video and GL libraries are opened on first use) can hold a
# range that is not there, and its scan at exit then crashes after every
# test has passed. Those blocks are heap blocks the checker reaches through
# the thread's own storage anyway, so the record is switched off.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:intercept_tls_get_addr=0
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/test --output-on-failure -j "$(nproc)" "$@"
