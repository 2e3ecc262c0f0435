#!/usr/bin/env bash
# Manual check of the VC-3 parser on a raw stream: trelvox (parse speed 1: every frame is sized from its header;
# after the fill frames are passed over whole; it reports no DV stream) on tests/fixtures/dnxhr-lb-3.dnxhd repeated
# 30,000 times (90,000 frames of 8192 bytes, 737 MB) against dd reading the same file with 64 KiB blocks, both from
# the page cache, in paired runs (dd, then trelvox, seven times); prints the median wall and CPU time of each, the
# median of the paired ratios (target at most 2) and the maximum resident size.
# The file is made in a temporary folder (FOLDER, or /dev/shm when it has room) and removed at the end.
#
#   bench/vc3_raw_vs_dd.sh [trelvox program, default build/cli/trelvox]
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build/cli/trelvox}
[ -x "$program" ] || { echo "vc3_raw_vs_dd: no program $program (build first, or name it)" >&2; exit 1; }
fixture=tests/fixtures/dnxhr-lb-3.dnxhd
runs=7
base=${FOLDER:-}
if [ -z "$base" ]; then
  base=/tmp
  if [ -d /dev/shm ] && [ "$(df -Pk /dev/shm | awk 'NR == 2 { print $4 }')" -gt 4000000 ]; then base=/dev/shm; fi
fi
folder=$(mktemp -d "$base/vc3-raw.XXXXXX")
trap 'rm -rf "$folder"' EXIT
raw=$folder/big.dnxhd
# 100 copies, then 300 copies of those: one cat per copy would take minutes.
for _ in $(seq 100); do cat "$fixture"; done >"$folder/block.dnxhd"
for _ in $(seq 300); do cat "$folder/block.dnxhd"; done >"$raw"
rm "$folder/block.dnxhd"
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
echo "program: $program, $(stat -c %s "$raw") bytes of VC-3 in $folder"
: >"$folder/pairs.txt"
for _ in $(seq "$runs"); do
  read -r w1 c1 < <(timed dd if="$raw" of=/dev/null bs=64k)
  read -r w2 c2 < <(timed "$program" "$raw")
  echo "$w1 $c1 $w2 $c2" >>"$folder/pairs.txt"
done
printf '%-16s wall %6.3f s  cpu %6.3f s\n' "dd bs=64k" "$(awk '{ print $1 }' "$folder/pairs.txt" | median)" \
  "$(awk '{ print $2 }' "$folder/pairs.txt" | median)"
printf '%-16s wall %6.3f s  cpu %6.3f s\n' "trelvox" "$(awk '{ print $3 }' "$folder/pairs.txt" | median)" \
  "$(awk '{ print $4 }' "$folder/pairs.txt" | median)"
printf '%-16s wall %6.2f    cpu %6.2f    (median of the %d paired ratios, target at most 2)\n' "trelvox / dd" \
  "$(awk '{ print ($1 > 0 ? $3 / $1 : 0) }' "$folder/pairs.txt" | median)" \
  "$(awk '{ print ($2 > 0 ? $4 / $2 : 0) }' "$folder/pairs.txt" | median)" "$runs"
/usr/bin/time -f "%M" -o "$folder/rss.txt" "$program" "$raw" >/dev/null 2>&1 || true
echo "maximum resident size  $(cat "$folder/rss.txt" | tail -1) kB"
