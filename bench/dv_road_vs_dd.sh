#!/usr/bin/env bash
# Manual check of the DV road end to end: trelvox --verbosity=10 on 5,000 DV frames (200 copies of
# tests/fixtures/pal-damaged-25.dv, 720 MB) against dd reading the same file with 64 KiB blocks, both from the page
# cache, in paired runs (dd, then trelvox, seven times), and again with the file dropped from the page cache before
# each run (a copy on the disk, build/bench/Page_Cache_Tool evict: posix_fadvise DONTNEED), where a program that only
# adds up the words it reads (bench/read_and_add.c) is timed against dd as well; prints the median wall and CPU time
# of each, the median of the paired ratios (target at most 1.0, warm and evicted), the maximum resident size,
# and, with strace, the size queries (fstat and the like) per MiB read (target at most one). With container names (mov
# avi mxf mkv), the same frames rewrapped by ffmpeg (-c copy) are timed in pairs with the raw file as well (target at
# most 1.25 times the raw run). With --perf, perf record shows the share of memmove and memcpy. The files are made in
# a temporary folder (FOLDER, or /dev/shm when it has room; the evicted copy in DISK_FOLDER, default /var/tmp) and
# removed at the end.
#
#   bench/dv_road_vs_dd.sh [--perf] [mov avi mxf mkv ...] [trelvox program, default build/cli/trelvox]
set -euo pipefail
cd "$(dirname "$0")/.."
with_perf=0
containers=()
program=build/cli/trelvox
for argument in "$@"; do
  case "$argument" in
    --perf) with_perf=1 ;;
    mov | avi | mxf | mkv) containers+=("$argument") ;;
    *) program=$argument ;;
  esac
done
[ -x "$program" ] || { echo "dv_road_vs_dd: no program $program (build first, or name it)" >&2; exit 1; }
fixture=tests/fixtures/pal-damaged-25.dv
page_cache_tool=build/bench/Page_Cache_Tool
runs=7

base=${FOLDER:-}
if [ -z "$base" ]; then
  base=/tmp
  if [ -d /dev/shm ] && [ "$(df -Pk /dev/shm | awk 'NR == 2 { print $4 }')" -gt 4000000 ]; then base=/dev/shm; fi
fi
folder=$(mktemp -d "$base/dv-road.XXXXXX")
trap 'rm -rf "$folder"' EXIT
raw=$folder/big.dv
for _ in $(seq 200); do cat "$fixture"; done >"$raw"
# Written back before anything is timed: pages under writeback slow the first runs down.
sync "$raw"

# Wall and CPU seconds of one run (to the millisecond), the output thrown away: "wall cpu".
timed() {
  local TIMEFORMAT="%3R %3U %3S"
  { time "$@" >/dev/null 2>&1; } 2>"$folder/time.txt"
  awk '{ printf "%s %.3f\n", $1, $2 + $3 }' "$folder/time.txt"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Paired runs of two commands given as strings: the medians of each and of the ratios of the pairs. With EVICT set
# to a file, that file is dropped from the page cache before each run.
paired() {
  local first=$1 second=$2 label_first=$3 label_second=$4
  : >"$folder/pairs.txt"
  for _ in $(seq "$runs"); do
    [ -n "${EVICT:-}" ] && "$page_cache_tool" evict "$EVICT"
    read -r w1 c1 < <(timed $first)
    [ -n "${EVICT:-}" ] && "$page_cache_tool" evict "$EVICT"
    read -r w2 c2 < <(timed $second)
    echo "$w1 $c1 $w2 $c2" >>"$folder/pairs.txt"
  done
  printf '%-22s wall %6.3f s  cpu %6.3f s\n' "$label_first" "$(awk '{ print $1 }' "$folder/pairs.txt" | median)" \
    "$(awk '{ print $2 }' "$folder/pairs.txt" | median)"
  printf '%-22s wall %6.3f s  cpu %6.3f s\n' "$label_second" "$(awk '{ print $3 }' "$folder/pairs.txt" | median)" \
    "$(awk '{ print $4 }' "$folder/pairs.txt" | median)"
  printf '%-22s wall %6.2f    cpu %6.2f    (median of the %d paired ratios)\n' "$label_second / $label_first" \
    "$(awk '{ print ($1 > 0 ? $3 / $1 : 0) }' "$folder/pairs.txt" | median)" \
    "$(awk '{ print ($2 > 0 ? $4 / $2 : 0) }' "$folder/pairs.txt" | median)" "$runs"
}

cat "$raw" >/dev/null
echo "program: $program, $(stat -c %s "$raw") bytes of DV in $folder"
paired "dd if=$raw of=/dev/null bs=64k" "$program --verbosity=10 $raw" "dd bs=64k" "trelvox"
if [ -x "$page_cache_tool" ]; then
  # A file in memory (/dev/shm) cannot be dropped: a copy on the disk of /var/tmp (DISK_FOLDER) is.
  disk=$(mktemp -d "${DISK_FOLDER:-/var/tmp}/dv-road.XXXXXX")
  trap 'rm -rf "$folder" "$disk"' EXIT
  cp "$raw" "$disk/big.dv"
  sync "$disk/big.dv"
  echo "--- evicted before each run ($disk)"
  EVICT=$disk/big.dv paired "dd if=$disk/big.dv of=/dev/null bs=64k" "$program --verbosity=10 $disk/big.dv" \
    "dd bs=64k" "trelvox"
  # What looking at every byte costs beside the disk, whoever does it: a program that only adds up the words it
  # reads (bench/read_and_add.c).
  if cc -O2 -o "$folder/read_and_add" bench/read_and_add.c; then
    EVICT=$disk/big.dv paired "dd if=$disk/big.dv of=/dev/null bs=64k" "$folder/read_and_add $disk/big.dv" \
      "dd bs=64k" "read and add"
  fi
  rm -rf "$disk"
else
  echo "dv_road_vs_dd: no $page_cache_tool, the evicted runs are left out" >&2
fi
/usr/bin/time -f "%M" -o "$folder/rss.txt" "$program" --verbosity=10 "$raw" >/dev/null
echo "maximum resident size  $(cat "$folder/rss.txt") kB"

if command -v strace >/dev/null; then
  strace -f -c -o "$folder/strace.txt" "$program" --verbosity=10 "$raw" >/dev/null
  queries=$(awk '$NF ~ /^(fstat|newfstatat|statx|fstatat64|stat)$/ { n += $(NF - 1) } END { print n + 0 }' \
    "$folder/strace.txt")
  mib=$(($(stat -c %s "$raw") / 1048576))
  printf 'size queries           %d for %d MiB (%.3f per MiB, target at most 1)\n' "$queries" "$mib" \
    "$(echo "$queries / $mib" | bc -l)"
fi

if [ "$with_perf" = 1 ] && command -v perf >/dev/null; then
  perf record -q -o "$folder/perf.data" "$program" --verbosity=10 "$raw" >/dev/null 2>&1
  echo "perf: the largest shares, and every memmove or memcpy above 0.1 %"
  perf report -q -i "$folder/perf.data" --no-children --percent-limit 0.1 --stdio 2>/dev/null |
    awk 'NR <= 8 || /mem(move|cpy)/'
fi

for format in "${containers[@]}"; do
  command -v ffmpeg >/dev/null || { echo "dv_road_vs_dd: ffmpeg is needed to make the wrapped files" >&2; exit 1; }
  muxer=$format
  [ "$format" = mkv ] && muxer=matroska
  wrapped=$folder/big.$format
  ffmpeg -v error -f dv -i "$raw" -map 0:v -c:v copy -f "$muxer" "$wrapped"
  sync "$wrapped"
  cat "$wrapped" >/dev/null
  echo "--- $format ($(stat -c %s "$wrapped") bytes)"
  paired "$program --verbosity=10 $raw" "$program --verbosity=10 $wrapped" "trelvox raw" "trelvox $format"
  if command -v strace >/dev/null; then
    strace -f -c -o "$folder/strace.txt" "$program" --verbosity=10 "$wrapped" >/dev/null
    queries=$(awk '$NF ~ /^(fstat|newfstatat|statx|fstatat64|stat)$/ { n += $(NF - 1) } END { print n + 0 }' \
      "$folder/strace.txt")
    echo "size queries           $queries"
  fi
  rm -f "$wrapped"
done
