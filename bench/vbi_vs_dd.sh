#!/bin/bash
# The VBI line decoder against reading the same bytes: an hour of synthesised lines at 25 frames per second, four
# lines of 720 samples per frame (line-21 captions, VITC on both fields, teletext; 259 MB, kept in the folder given,
# default a new folder under /tmp), then the best of three runs of `dd` and of the decoder fed line by line
# (build/bench/Vbi_Lines_Tool parse), both from the page cache. Target: the decoder at most three times dd.
#   bench/vbi_vs_dd.sh [build dir] [scratch folder]
set -euo pipefail
build=${1:-build}
scratch=${2:-$(mktemp -d /tmp/trelvox-vbi.XXXXXX)}
lines="$scratch/vbi-hour.bin"
if [ ! -s "$lines" ]; then
    "$build/bench/Vbi_Lines_Tool" write "$lines"
fi
ls -l "$lines"
cat "$lines" > /dev/null
best() {
    local best_time=999999
    for _ in 1 2 3; do
        local start end
        start=$(date +%s.%N)
        "$@" > /dev/null 2>&1 || true
        end=$(date +%s.%N)
        best_time=$(echo "$end - $start" | bc | awk -v b="$best_time" '{print ($1 < b) ? $1 : b}')
    done
    echo "$best_time"
}
"$build/bench/Vbi_Lines_Tool" parse "$lines"
dd_time=$(best dd if="$lines" of=/dev/null bs=64k)
parse_time=$(best "$build/bench/Vbi_Lines_Tool" parse "$lines")
echo "dd $dd_time s, VBI decoder $parse_time s, ratio $(echo "scale=2; $parse_time / $dd_time" | bc)"
