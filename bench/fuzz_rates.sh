#!/usr/bin/env bash
# Executions per second of each fuzz target of the sanitizer tree on its committed corpus, beside a reference that
# runs at the same time on another core: a trivial libFuzzer target (it copies its input and sums it) built with
# the same sanitizers. On a shared machine the reference's rate says how fast the cores ran while a target was
# measured; compare the targets' rates with it, not only with each other.
#
#   bench/fuzz_rates.sh [SECONDS] [NAME ...]   every target (default) or the named ones, SECONDS each (default 10)
#
# Options as scripts/fuzz.sh runs them (input length of fuzz/targets, dictionary, -entropic=0), over a scratch copy
# of the corpus; prints one line per target: name, its exec/s, the reference's exec/s at the same time. Build the
# programs first (cmake --build --preset asan --target fuzz_links).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
if [ $# -gt 0 ]; then shift; fi
build=build-asan
work=$(mktemp -d /tmp/fuzz_rates_XXXXXX)
trap 'rm -rf "$work"' EXIT

cat >"$work/reference.cpp" <<'CPP'
#include <cstddef>
#include <cstdint>
#include <vector>
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> copy(data, data + size);
    unsigned sum = 0;
    for (std::uint8_t byte : copy)
        sum += byte;
    return sum == 0xFFFFFFFFu;
}
CPP
clang++ -O2 -fsanitize=fuzzer,address,undefined "$work/reference.cpp" -o "$work/reference"

declare -A max_len
listed=()
while read -r name length rest; do
  case "$name" in "" | \#*) continue ;; esac
  max_len[$name]=$length
  listed+=("$name")
done <fuzz/targets
names=("$@")
if [ ${#names[@]} -eq 0 ]; then names=("${listed[@]}"); fi

cat fuzz/*.dict >"$work/all.dict" 2>/dev/null || : >"$work/all.dict"
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}malloc_context_size=2
# A race of the sanitizer runtime with libFuzzer's own thread, not a leak of ours: see the file.
export LSAN_OPTIONS=${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=\"$PWD/fuzz/lsan.supp\"
rate_of() { grep -ao 'stat::average_exec_per_sec: *[0-9]*' "$1" | grep -o '[0-9]*$' || echo 0; }

printf '%-20s %10s %10s\n' target exec/s reference
for name in "${names[@]}"; do
  mkdir -p "$work/$name" "$work/reference-corpus"
  cp -r "fuzz/corpus/$name/." "$work/$name/" 2>/dev/null || true
  dictionary=fuzz/$name.dict
  [ -f "$dictionary" ] || dictionary=$work/all.dict
  dictionary_option=()
  [ -s "$dictionary" ] && dictionary_option=(-dict="$dictionary")
  "$work/reference" -max_total_time="$seconds" -max_len="${max_len[$name]}" -print_final_stats=1 \
    "$work/reference-corpus" >"$work/reference.log" 2>&1 &
  reference=$!
  "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -max_len="${max_len[$name]}" -entropic=0 -timeout=20 \
    -rss_limit_mb=2048 -print_final_stats=1 "${dictionary_option[@]}" -artifact_prefix="$work/$name-" \
    "$work/$name" >"$work/$name.log" 2>&1 || echo "$name: the run failed (see a scripts/fuzz.sh run)" >&2
  wait "$reference" || true
  printf '%-20s %10s %10s\n' "$name" "$(rate_of "$work/$name.log")" "$(rate_of "$work/reference.log")"
  rm -rf "${work:?}/$name" "$work/reference-corpus"
done
