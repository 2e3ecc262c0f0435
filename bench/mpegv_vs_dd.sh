#!/bin/bash
# The MPEG video parser at parse speed 1 against reading the file, both from the page cache: m2v-pal-16x9-21.m2v
# concatenated 3100 times into a 700 MB elementary stream (kept in the folder given, default /tmp), then the best of
# three runs of `dd` and of `trelvox` (ParseSpeed 1: every picture header, extension and user data and the first
# slice of every picture are read, the other slices are passed over by the start-code search; it reports no DV
# stream). Target: trelvox at most three times dd.
#   bench/mpegv_vs_dd.sh [build dir] [scratch folder]
set -euo pipefail
build=${1:-build}
scratch=${2:-/tmp}
stream="$scratch/trelvox-mpegv-big.m2v"
if [ ! -s "$stream" ]; then
    for _ in $(seq 3100); do cat tests/fixtures/m2v-pal-16x9-21.m2v; done > "$stream"
fi
ls -l "$stream"
cat "$stream" > /dev/null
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
dd_time=$(best dd if="$stream" of=/dev/null bs=64k)
parse_time=$(best "$build/cli/trelvox" "$stream")
echo "dd $dd_time s, trelvox $parse_time s, ratio $(echo "scale=2; $parse_time / $dd_time" | bc)"
