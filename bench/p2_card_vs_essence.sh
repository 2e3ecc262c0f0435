#!/usr/bin/env bash
# Manual check of what a P2 card costs: trelvox --verbosity=10 on a card whose clip 0001AB has as video essence
# 5,000 DV frames (200 copies of tests/fixtures/pal-damaged-25.dv, 720 MB), against trelvox on the essence file
# itself, both from the page cache, in the same run. The essence is read once, through the clip's side file: the
# target is at most 1.2 times the essence alone. Prints the best of three wall times of each and the ratio, and
# checks that the two reports are equal apart from the file name. The files are made in a temporary folder and
# removed at the end.
#
#   bench/p2_card_vs_essence.sh [trelvox program, default build/cli/trelvox]
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build/cli/trelvox}
fixture=tests/fixtures/pal-damaged-25.dv
if [ ! -x "$program" ]; then
  echo "p2_card_vs_essence: build $program first" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
card=$work/CARD/CONTENTS
mkdir -p "$card/CLIP" "$card/VIDEO" "$card/AUDIO"
essence=$card/VIDEO/0001AB.MXF
for _ in $(seq 200); do cat "$fixture"; done >"$essence"
cat >"$card/CLIP/0001AB.XML" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<P2Main><ClipContent><ClipName>0001AB</ClipName><Duration>5000</Duration><EditUnit>1/25</EditUnit>
<EssenceList><Video><FrameRate>50i</FrameRate></Video></EssenceList></ClipContent></P2Main>
XML
cat "$essence" >/dev/null # into the page cache

best() { # best wall time of three runs, in seconds
  local best_time=
  for _ in 1 2 3; do
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    best_time=$(echo "$end - $start" | bc -l | awk -v b="$best_time" '{ if (b == "" || $1 < b) print $1; else print b }')
  done
  echo "$best_time"
}

essence_time=$(best "$program" --verbosity=10 "$essence")
card_time=$(best "$program" --verbosity=10 "$work/CARD")
ratio=$(echo "$card_time / $essence_time" | bc -l)
printf 'essence %.3f s, card %.3f s, ratio %.2f (target at most 1.2)\n' "$essence_time" "$card_time" "$ratio"
"$program" --verbosity=10 "$essence" | sed "s|$essence|<source>|g" >"$work/essence.txt"
"$program" --verbosity=10 "$work/CARD" | sed "s|$card/CLIP/0001AB.XML|<source>|g" >"$work/card.txt"
if cmp -s "$work/essence.txt" "$work/card.txt"; then echo "reports equal"; else echo "reports differ" >&2; exit 1; fi
awk -v r="$ratio" 'BEGIN { exit !(r <= 1.2) }' || { echo "ratio above 1.2" >&2; exit 1; }
