#!/usr/bin/env bash
# Installs what is needed, builds the tree twice (sanitizers, then the normal build) and runs the test suite in both;
# between the two, every libFuzzer target runs for 30 seconds (scripts/fuzz.sh), and a crash fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs" >build-asan-ctest.log 2>&1 || { cat build-asan-ctest.log; exit 1; }
tail -n 3 build-asan-ctest.log
scripts/fuzz.sh 30
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs"
ctest --preset default -j "$jobs"
