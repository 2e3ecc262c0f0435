#!/usr/bin/env bash
# Manual check of the HEVC parser on a raw stream: trelvox (parse speed 1: every start code is found and every
# parameter set, SEI and slice segment header read; the DV parser's trial comes first; it reports no DV stream) on
# tests/fixtures/hevc-1080p.hevc repeated to over 1 GB (25 pictures of 1920x1080 each time) against dd
# reading the same file with 64 KiB blocks, both from the page cache, in paired runs (dd, then trelvox, seven
# times); prints the median wall and CPU time of each, the median of the paired ratios (target at most 4) and the
# maximum resident size. With --default-speed the library's own default parse speed is timed instead (print_report
# JSON, default build/tests/print_report): the head of the stream parsed, the rest counted by its start codes; target
# at most 1.5. The file is made in a temporary folder (FOLDER, or /dev/shm when it has room) and removed at the end.
#
#   bench/hevc_raw_vs_dd.sh [--default-speed] [program, default build/cli/trelvox]
set -euo pipefail
cd "$(dirname "$0")/.."
program=build/cli/trelvox
form=()
target=4
for argument in "$@"; do
  case "$argument" in
    --default-speed) program=build/tests/print_report form=(JSON) target=1.5 ;;
    *) program=$argument ;;
  esac
done
[ -x "$program" ] || { echo "hevc_raw_vs_dd: no program $program (build first, or name it)" >&2; exit 1; }
fixture=tests/fixtures/hevc-1080p.hevc
runs=7
base=${FOLDER:-}
if [ -z "$base" ]; then
  base=/tmp
  if [ -d /dev/shm ] && [ "$(df -Pk /dev/shm | awk 'NR == 2 { print $4 }')" -gt 4000000 ]; then base=/dev/shm; fi
fi
folder=$(mktemp -d "$base/hevc-raw.XXXXXX")
trap 'rm -rf "$folder"' EXIT
raw=$folder/big.hevc
# The fixture doubled until the file passes 1 GB (a cat per copy would take minutes).
cp "$fixture" "$raw"
while [ "$(stat -c %s "$raw")" -lt 1000000000 ]; do cat "$raw" "$raw" >"$raw.2" && mv "$raw.2" "$raw"; done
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
echo "program: $program, $(stat -c %s "$raw") bytes of HEVC in $folder"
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

