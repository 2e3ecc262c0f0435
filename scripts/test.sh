#!/usr/bin/env bash
# The README's test command and CI's entry point (.ci/run). Stages:
#   setup   the Debian packages (scripts/setup.sh)
#   checks  no source includes a layer above its own or a sibling parser family (scripts/check_layers.py); no two
#           sources of a folder keep the same file-local name (scripts/check_unity_names.py: the sanitizer tree
#           compiles a folder's sources together); every test file keeps its code in a namespace of its own
#           (scripts/check_test_namespaces.py); every library, command and benchmark source compiles on its own
#           with g++, warning-free (scripts/check_sources.sh --record: a source whose text passed before, as
#           scripts/check_sources_passed.txt records, is not compiled again; the run writes that file anew, for
#           the commit)
#   build   the sanitizer tree: clang with AddressSanitizer and UndefinedBehaviorSanitizer, warnings as errors, the
#           libraries compiled in groups of a folder's sources, the test suite, the fuzz replay programs and the
#           libFuzzer targets (preset "asan")
#   tests   the test suite in that tree, the replays of the fuzz corpus and of fuzz/regressions/ included; no test
#           found is a failure
#   fuzz    the libFuzzer targets that fit a fixed total time of the cores (scripts/fuzz.sh --budget FUZZ_BUDGET,
#           default 25 s, at least 5 s a target): the two DV targets and those the change touched every time, the
#           others in turn
# At the end, also after a failure, the time of each stage and the total.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

times=()
started=$SECONDS
print_times() {
  local status=$?
  echo "---- time (${jobs} cores)"
  local line
  for line in "${times[@]}"; do echo "$line"; done
  printf '%-7s %5d s\n' total $((SECONDS - started))
  return $status
}
trap print_times EXIT
stage() {
  local name=$1 begin=$SECONDS
  shift
  echo "---- $name"
  "$@"
  times+=("$(printf '%-7s %5d s' "$name" $((SECONDS - begin)))")
}

checks() {
  python3 scripts/check_layers.py --self-test
  python3 scripts/check_unity_names.py --self-test
  python3 scripts/check_test_namespaces.py
  scripts/check_sources.sh --record
}
build() {
  cmake --preset asan >/dev/null
  cmake --build --preset asan -j "$jobs"
}
tests() {
  # A clean tree has no record of test times, and ctest would start the longest tests last, where they alone keep
  # the cores busy at the end: tests/ctest_costs.txt names the longest ones so that they start first. Refresh it
  # with the 40 highest costs of build-asan/Testing/Temporary/CTestCostData.txt after a full run.
  if [ ! -e build-asan/Testing/Temporary/CTestCostData.txt ]; then
    mkdir -p build-asan/Testing/Temporary
    cp tests/ctest_costs.txt build-asan/Testing/Temporary/CTestCostData.txt
  fi
  # Twice as many tests as cores: some wait on pipes and timers.
  ctest --preset asan -j $((2 * jobs)) >build-asan/ctest.log 2>&1 || { cat build-asan/ctest.log; return 1; }
  tail -n 3 build-asan/ctest.log
}

stage setup scripts/setup.sh
stage checks checks
stage build build
stage tests tests
stage fuzz scripts/fuzz.sh --budget "${FUZZ_BUDGET:-25}"
