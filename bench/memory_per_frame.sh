#!/usr/bin/env bash
# Manual check of what trelvox keeps per analysed frame: the maximum resident size of a run over 5,000 frames and
# over 50,000 frames, as text and as --xml, and the growth per frame between the two. What the front-end keeps per
# frame is a 24-byte record plus the error text of the frames that have one, and the reports go out as they are
# made; the target is at most 64 bytes per frame for both outputs.
#
#   bench/memory_per_frame.sh [build folder, default build]
#
# The two files (200 and 2,000 copies of tests/fixtures/pal-damaged-25.dv, 0.7 GB and 7.2 GB) are made in a
# temporary folder and removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
program=$build/cli/trelvox
fixture=tests/fixtures/pal-damaged-25.dv
if [ ! -x "$program" ]; then
  echo "memory_per_frame: no program $program (build first, or name the build folder)" >&2
  exit 1
fi

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT

fixture_bytes=$(stat -c %s "$fixture")
needed_kb=$(((fixture_bytes * 2200) / 1024 + 65536))
free_kb=$(df -Pk "$folder" | awk 'NR == 2 { print $4 }')
if [ "$free_kb" -lt "$needed_kb" ]; then
  echo "memory_per_frame: $((needed_kb / 1024)) MB needed in $folder, only $((free_kb / 1024)) MB free" >&2
  exit 1
fi

small=$folder/frames-5000.dv
large=$folder/frames-50000.dv
for _ in $(seq 200); do cat "$fixture"; done >"$small"
for _ in $(seq 10); do cat "$small"; done >"$large"

# Maximum resident size in kB of one run; the report goes nowhere.
max_rss_kb() {
  /usr/bin/time -v "$program" "$@" >/dev/null 2>"$folder/time.txt" || {
    # A file that was opened ends with 0; anything else is worth seeing.
    echo "memory_per_frame: trelvox $* failed" >&2
    cat "$folder/time.txt" >&2
    exit 1
  }
  awk -F': ' '/Maximum resident set size/ { print $2 }' "$folder/time.txt"
}

echo "program: $program"
printf '%-8s %14s %14s %16s\n' output "5k max RSS" "50k max RSS" "bytes per frame"
for output in text xml; do
  options=(--verbosity=10)
  [ "$output" = xml ] && options+=(--xml)
  rss_small=$(max_rss_kb "${options[@]}" "$small")
  rss_large=$(max_rss_kb "${options[@]}" "$large")
  per_frame=$(((rss_large - rss_small) * 1024 / 45000))
  printf '%-8s %11s kB %11s kB %16s\n' "$output" "$rss_small" "$rss_large" "$per_frame"
done
