#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz", clang) and runs every target at the same time for a fixed time,
# each over a scratch copy of its committed corpus (fuzz/corpus/<name>/) with its dictionary.
#
#   scripts/fuzz.sh [seconds per target, default 30] [target name ...]   e.g. scripts/fuzz.sh 600 dvdif
#
# Prints one line per target. A crash, an input that runs longer than 5 s, a leak, more than 2 GB of memory or a
# sanitizer report fails the run (exit code 1); the input that caused it is kept in build-libfuzzer/artifacts/.
# Make it a regression input (fuzz/regressions/) and mend the fault in the same change.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
if [ $# -gt 0 ]; then shift; fi

build=build-libfuzzer
work=$build/fuzz-work
artifacts=$build/artifacts
cmake --preset fuzz >/dev/null
mkdir -p "$work" "$artifacts"
cmake --build --preset fuzz -j "$(nproc)" >"$work/build.log" 2>&1 || { tail -n 60 "$work/build.log"; exit 1; }

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for program in "$build"/fuzz/fuzz_*; do
    if [ -x "$program" ]; then names+=("${program##*/fuzz_}"); fi
  done
fi
if [ ${#names[@]} -eq 0 ]; then
  echo "fuzz: no fuzz target was built" >&2
  exit 1
fi

# The registry target meets every format: it gets the words of every dictionary.
cat fuzz/*.dict >"$work/all.dict" 2>/dev/null || : >"$work/all.dict"

pids=()
for name in "${names[@]}"; do
  rm -rf "${work:?}/$name"
  mkdir -p "$work/$name"
  dictionary=fuzz/$name.dict
  [ -f "$dictionary" ] || dictionary=$work/all.dict
  dictionary_option=()
  [ -s "$dictionary" ] && dictionary_option=(-dict="$dictionary")
  "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -print_final_stats=1 \
    "${dictionary_option[@]}" -artifact_prefix="$artifacts/$name-" "$work/$name" "fuzz/corpus/$name" \
    >"$work/$name.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!names[@]}"; do
  name=${names[$i]}
  log=$work/$name.log
  if wait "${pids[$i]}"; then
    runs=$(grep -ao 'Done [0-9]* runs' "$log" | tail -n 1 | grep -o '[0-9]*' || echo 0)
    echo "fuzz_$name: $runs runs in $seconds s, no crash, no hang, no sanitizer report"
  else
    status=1
    echo "fuzz_$name: FAILED (log $log, input in $artifacts/)"
    grep -av '^"' "$log" | grep -a -A40 -m1 -E '^==[0-9]+==|ERROR: libFuzzer|runtime error|SUMMARY' || tail -n 40 "$log"
  fi
done
exit $status
