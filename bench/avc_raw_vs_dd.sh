#!/usr/bin/env bash
# Manual check of the AVC parser on a raw stream: trelvox (parse speed 1: every start code is found and every
# parameter set, SEI and slice header read; it reports no DV stream) on tests/fixtures/avc-1080p.h264 repeated
# 10,000 times (25 pictures of 1920x1080 each time, 1 GB) against dd reading the same file with 64 KiB blocks, both
# from the page cache, in paired runs (dd, then trelvox, seven times); prints the median wall and CPU time of each,
# the median of the paired ratios (target at most 4) and the maximum resident size. With --perf, a profile of a run
# on the first 100 MB (call graphs unwound with DWARF) gives the share of the emulation-prevention handling: the
# samples of reading a unit outside its payload reader (the search for 00 00 03 and the copy without it).
# With --default-speed the library's own default parse speed is timed instead (print_report JSON, default
# build/tests/print_report): the head of the stream parsed, the rest counted by its start codes; target at most 1.5.
# The file is made in a temporary folder (FOLDER, or /dev/shm when it has room) and removed at the end.
#
#   bench/avc_raw_vs_dd.sh [--perf] [--default-speed] [program, default build/cli/trelvox]
set -euo pipefail
cd "$(dirname "$0")/.."
with_perf=0
program=build/cli/trelvox
form=()
target=4
for argument in "$@"; do
  case "$argument" in
    --perf) with_perf=1 ;;
    --default-speed) program=build/tests/print_report form=(JSON) target=1.5 ;;
    *) program=$argument ;;
  esac
done
[ -x "$program" ] || { echo "avc_raw_vs_dd: no program $program (build first, or name it)" >&2; exit 1; }
fixture=tests/fixtures/avc-1080p.h264
runs=7
base=${FOLDER:-}
if [ -z "$base" ]; then
  base=/tmp
  if [ -d /dev/shm ] && [ "$(df -Pk /dev/shm | awk 'NR == 2 { print $4 }')" -gt 4000000 ]; then base=/dev/shm; fi
fi
folder=$(mktemp -d "$base/avc-raw.XXXXXX")
trap 'rm -rf "$folder"' EXIT
raw=$folder/big.h264
for _ in $(seq 10000); do cat "$fixture"; done >"$raw"
sync "$raw"

# Wall and CPU seconds of one run (to the millisecond), the output thrown away: "wall cpu".
timed() {
  local TIMEFORMAT="%3R %3U %3S"
  # trelvox ends with status 1 (no DV stream): the time counts all the same.
  { time "$@" >/dev/null 2>&1; } 2>"$folder/time.txt" || true
  awk '{ printf "%s %.3f\n", $1, $2 + $3 }' "$folder/time.txt"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

cat "$raw" >/dev/null
echo "program: $program, $(stat -c %s "$raw") bytes of AVC in $folder"
: >"$folder/pairs.txt"
for _ in $(seq "$runs"); do
  read -r w1 c1 < <(timed dd if="$raw" of=/dev/null bs=64k)
  read -r w2 c2 < <(timed "$program" "${form[@]}" "$raw")
  echo "$w1 $c1 $w2 $c2" >>"$folder/pairs.txt"
done
printf '%-16s wall %6.3f s  cpu %6.3f s\n' "dd bs=64k" "$(awk '{ print $1 }' "$folder/pairs.txt" | median)" \
  "$(awk '{ print $2 }' "$folder/pairs.txt" | median)"
printf '%-16s wall %6.3f s  cpu %6.3f s\n' "$(basename "$program")" "$(awk '{ print $3 }' "$folder/pairs.txt" | median)" \
  "$(awk '{ print $4 }' "$folder/pairs.txt" | median)"
printf '%-16s wall %6.2f    cpu %6.2f    (median of the %d paired ratios, target at most %s)\n' "$(basename "$program") / dd" \
  "$(awk '{ print ($1 > 0 ? $3 / $1 : 0) }' "$folder/pairs.txt" | median)" \
  "$(awk '{ print ($2 > 0 ? $4 / $2 : 0) }' "$folder/pairs.txt" | median)" "$runs" "$target"
/usr/bin/time -f "%M" -o "$folder/rss.txt" "$program" "${form[@]}" "$raw" >/dev/null 2>&1 || true
echo "maximum resident size  $(cat "$folder/rss.txt" | tail -1) kB"

if [ "$with_perf" = 1 ] && command -v perf >/dev/null; then
  head -c 100000000 "$raw" >"$folder/part.h264"
  perf record -q -F 2000 --call-graph dwarf,16384 -o "$folder/perf.data" "$program" "$folder/part.h264" \
    >/dev/null 2>&1 || true
  # A sample is the emulation prevention's when the nearest parser function on its stack is File_Avc::Read_Nal_Unit
  # (its own code, and the searches and copies it calls), not a payload reader.
  perf script -i "$folder/perf.data" -F ip,sym 2>/dev/null | python3 -c '
import sys
samples, stack = [], []
for line in sys.stdin:
    if not line.strip():
        if stack: samples.append(stack)
        stack = []
    else:
        stack.append(line.strip())
if stack: samples.append(stack)
ours = 0
for stack in samples:
    owner = next((f for f in stack if "File_Avc::" in f or "File__Analyze::" in f), "")
    ours += "File_Avc::Read_Nal_Unit" in owner
print("perf: emulation prevention %.1f %% of %d samples" % (100.0 * ours / max(len(samples), 1), len(samples)))'
  perf report -q -i "$folder/perf.data" --no-children --percent-limit 2 --stdio -g none 2>/dev/null | head -12
fi
