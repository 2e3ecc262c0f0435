#!/usr/bin/env bash
# A 300 MB tar of three members of 100 MB of random bytes (GNU tar), described by `trelvox --verbosity=10` (parse
# speed 1: every member header is read, the members' data passed over by their sizes; it reports no DV stream)
# against `dd bs=64k` reading the same file, both from the page cache, in seven paired runs (dd, then trelvox):
# the medians of the wall time of each and of the paired ratios. Target: at most 2.
#
#   bench/tar_vs_dd.sh [trelvox program, default build/cli/trelvox]
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build/cli/trelvox}
runs=7
[ -x "$program" ] || { echo "tar_vs_dd: no program $program (build first, or name it)" >&2; exit 1; }
command -v tar >/dev/null || { echo "tar_vs_dd: tar is needed" >&2; exit 1; }
base=/tmp
if [ -d /dev/shm ] && [ "$(df -Pk /dev/shm | awk 'NR == 2 { print $4 }')" -gt 1000000 ]; then base=/dev/shm; fi
folder=$(mktemp -d "$base/tar-vs-dd.XXXXXX")
trap 'rm -rf "$folder"' EXIT
mkdir "$folder/members"
for member in one two three; do
  head -c 100000000 /dev/urandom >"$folder/members/$member.bin"
done
tar -C "$folder/members" -cf "$folder/three.tar" one.bin two.bin three.bin
rm -rf "$folder/members"
sync "$folder/three.tar"
cat "$folder/three.tar" >/dev/null

# Wall seconds of one run, the output thrown away.
timed() {
  local TIMEFORMAT="%3R"
  { time "$@" >/dev/null 2>&1; } 2>"$folder/time.txt"
  cat "$folder/time.txt"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

: >"$folder/pairs"
for _ in $(seq "$runs"); do
  dd_time=$(timed dd if="$folder/three.tar" of=/dev/null bs=64k)
  tar_time=$(timed "$program" --verbosity=10 "$folder/three.tar")
  echo "$dd_time $tar_time" >>"$folder/pairs"
done
echo "tar of $(stat -c %s "$folder/three.tar") bytes, $runs pairs (medians)"
printf 'dd bs=64k  %6.3f s\ntrelvox    %6.3f s\nratio      %6.2f   (target at most 2)\n' \
  "$(awk '{ print $1 }' "$folder/pairs" | median)" "$(awk '{ print $2 }' "$folder/pairs" | median)" \
  "$(awk '{ print ($1 > 0 ? $2 / $1 : 0) }' "$folder/pairs" | median)"
