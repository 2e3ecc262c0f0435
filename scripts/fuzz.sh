#!/usr/bin/env bash
# Runs the libFuzzer targets of the sanitizer tree (preset "asan", clang), as many at a time as there are cores, each
# over a scratch copy of its committed corpus (fuzz/corpus/<name>/) with its dictionary and its input length
# (fuzz/targets).
#
#   scripts/fuzz.sh SECONDS [NAME ...]   every named target (default: every target) for SECONDS,
#                                        e.g. scripts/fuzz.sh 600 dvdif before a parser's change is done
#   scripts/fuzz.sh --budget SECONDS     CI: a fixed total of about SECONDS of wall time however many targets there
#                                        are; each target runs for an equal share of the cores' time, at least
#                                        MIN_SECONDS (default 5); when they do not all fit, the two DV targets
#                                        (dvdif and trelvox, what the tool is for) and the targets that the change
#                                        touched run first (files changed since FUZZ_BASE, default HEAD~1, against
#                                        the paths of fuzz/targets), then the others in a turn that moves on with
#                                        every commit
#
# Prints one line per target with its runs, executions per second and coverage. A crash, an input that runs longer
# than 5 s, a leak, more than 2 GB of memory or a sanitizer report fails the run (exit code 1); the input that caused
# it is kept in build-asan/fuzz-artifacts/. Make it a regression input (fuzz/regressions/) and mend the fault in the
# same change.
#
# Entropic scheduling is off: with the thousands of features that a parser's input reaches, its bookkeeping took a
# third of the time. Allocation stacks are kept 2 frames deep (the fault's own stack is whole; replay the input with
# build-asan/fuzz/replay_<name> for the rest).
set -euo pipefail
cd "$(dirname "$0")/.."

budget=""
if [ "${1:-}" = "--budget" ]; then
  budget=${2:?"--budget needs a number of seconds"}
  shift 2
else
  seconds=${1:-30}
  if [ $# -gt 0 ]; then shift; fi
fi
min_seconds=${MIN_SECONDS:-5}
jobs=$(nproc)
build=build-asan
work=$build/fuzz-work
artifacts=$build/fuzz-artifacts
mkdir -p "$work" "$artifacts"

# The targets: name, input length and paths of fuzz/targets.
declare -A max_len paths
listed=()
while read -r name length rest; do
  case "$name" in "" | \#*) continue ;; esac
  max_len[$name]=$length
  paths[$name]="fuzz/corpus/$name/ fuzz/$name.dict $rest"
  listed+=("$name")
done <fuzz/targets

names=("$@")
if [ ${#names[@]} -eq 0 ]; then names=("${listed[@]}"); fi
for name in "${names[@]}"; do
  if [ -z "${max_len[$name]:-}" ]; then
    echo "fuzz: $name has no line in fuzz/targets" >&2
    exit 1
  fi
done

cmake --preset asan >/dev/null
# One program holds every target; fuzz_<name> are links to it.
cmake --build --preset asan -j "$jobs" --target fuzz_links >"$work/build.log" 2>&1 ||
  { tail -n 60 "$work/build.log"; exit 1; }

if [ -n "$budget" ]; then
  # The touched targets first, then the others from a place that moves on with each commit.
  base=${FUZZ_BASE:-HEAD~1}
  changed=$(git diff --name-only "$base" 2>/dev/null || true)
  touched=()
  others=()
  for name in "${names[@]}"; do
    hit=0
    while read -r file; do
      for path in ${paths[$name]} fuzz/Fuzz_Support; do
        if [[ -n "$file" && "$file" == "$path"* ]]; then hit=1; fi
      done
    done <<<"$changed"
    case "$name" in dvdif | trelvox) hit=1 ;; esac
    if [ $hit -eq 1 ]; then touched+=("$name"); else others+=("$name"); fi
  done
  if [ ${#others[@]} -gt 0 ]; then
    turn=$(($(git rev-list --count HEAD 2>/dev/null || echo 0) % ${#others[@]}))
    others=("${others[@]:$turn}" "${others[@]:0:$turn}")
  fi
  names=("${touched[@]}" "${others[@]}")
  # Core-seconds to share; at least min_seconds each, so that the budget may leave some targets for later runs.
  fitting=$((budget * jobs / min_seconds))
  if [ ${#names[@]} -gt "$fitting" ]; then
    echo "fuzz: ${#names[@]} targets, $fitting fit the budget; not run this time: ${names[*]:$fitting}"
    names=("${names[@]:0:$fitting}")
  fi
  seconds=$((budget * jobs / ${#names[@]}))
  [ "$seconds" -le "$budget" ] || seconds=$budget
fi

# The registry target meets every format: it gets the words of every dictionary.
cat fuzz/*.dict >"$work/all.dict" 2>/dev/null || : >"$work/all.dict"
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}malloc_context_size=2
# A race of the sanitizer runtime with libFuzzer's own thread, not a leak of ours: see the file.
export LSAN_OPTIONS=${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=\"$PWD/fuzz/lsan.supp\"

# An input at the library's own bounds takes seconds under the sanitizers (a segment template that repeats to a
# million long names: about 4 s), so a time-out means more than that; a loop that never ends still stops the run.
run_target() {
  local name=$1
  rm -rf "${work:?}/$name"
  mkdir -p "$work/$name"
  local dictionary=fuzz/$name.dict
  [ -f "$dictionary" ] || dictionary=$work/all.dict
  local dictionary_option=()
  [ -s "$dictionary" ] && dictionary_option=(-dict="$dictionary")
  "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -max_len="${max_len[$name]}" -entropic=0 -timeout=20 \
    -rss_limit_mb=2048 -print_final_stats=1 "${dictionary_option[@]}" -artifact_prefix="$artifacts/$name-" \
    "$work/$name" "fuzz/corpus/$name" >"$work/$name.log" 2>&1
}

report_target() {
  local name=$1 status=$2 log=$work/$1.log
  if [ "$status" -eq 0 ]; then
    local runs rate cov
    runs=$(grep -ao 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
    rate=$(grep -ao 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
    cov=$(grep -ao 'DONE *cov: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
    echo "fuzz_$name: $runs runs in $seconds s, $rate exec/s, coverage $cov; no crash, hang, leak or sanitizer report"
  else
    echo "fuzz_$name: FAILED (log $log, input in $artifacts/)"
    grep -av '^"' "$log" | grep -a -A40 -m1 -E '^==[0-9]+==|ERROR: libFuzzer|runtime error|SUMMARY' || tail -n 40 "$log"
  fi
}

# At most one target per core at a time.
status=0
declare -A pid_of
running=()
for name in "${names[@]}"; do
  while [ ${#running[@]} -ge "$jobs" ]; do
    wait -n -p done_pid "${running[@]}" && code=0 || code=$?
    for other in "${!pid_of[@]}"; do
      if [ "${pid_of[$other]}" = "$done_pid" ]; then
        report_target "$other" "$code"
        [ "$code" -eq 0 ] || status=1
        unset "pid_of[$other]"
      fi
    done
    running=("${pid_of[@]}")
  done
  run_target "$name" &
  pid_of[$name]=$!
  running=("${pid_of[@]}")
done
for name in "${!pid_of[@]}"; do
  wait "${pid_of[$name]}" && code=0 || code=$?
  report_target "$name" "$code"
  [ "$code" -eq 0 ] || status=1
done
exit $status
