#!/bin/sh
# The ThreadSanitizer run: builds a tree with clang and -fsanitize=thread, then runs under it the core tests (the
# list, its callbacks and its threads among them; the seeks of another thread into running analyses of every kind of
# source once more, five times over, for more interleavings), the framework tests, and trelvox on DV in MOV, AVI and
# Matroska (at full parse speed, so that the file reader reads ahead on its threads). Stops at the first report.
#
#   scripts/tsan_check.sh [TREE]     TREE defaults to build-tsan in the repository; JOBS (default 8) compile jobs
#
# The tree is kept for another run; delete it when done (it takes a few gigabytes).
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
tree=${1:-$root/build-tsan}

cmake -S "$root" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_FLAGS="-fsanitize=thread" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread" \
    -DTRELVOX_BENCH=OFF >/dev/null
cmake --build "$tree" -j "${JOBS:-8}" --target test_core test_framework trelvox

# halt_on_error: a report fails the step that made it.
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
export TSAN_OPTIONS

"$tree/tests/test_core"
"$tree/tests/test_core" --gtest_filter='Sources/SeekFromAnotherThread.*' --gtest_repeat=5 >/dev/null
"$tree/tests/test_framework"
for fixture in dv-in-mov.mov dv-in-avi.avi dv-in-matroska.mkv avi2-pal-damaged-13.avi dv50-ntsc-4.mov; do
    echo "trelvox $fixture"
    "$tree/cli/trelvox" --Header --Footer "$root/tests/fixtures/$fixture" >/dev/null
done
echo "ThreadSanitizer: no report"
