#!/bin/bash
# The AV1 parser at parse speed 1 against reading the file, both from the page cache: av1-21.obu concatenated 14000
# times into a 708 MB low-overhead OBU stream (kept in the folder given, default /tmp), then the best of three runs
# of `dd` and of `trelvox` (ParseSpeed 1: every OBU header, sequence header and the start of every frame header are
# read, tile data is passed over by its size; it reports no DV stream). Target: trelvox at most two times dd.
#   bench/av1_vs_dd.sh [build dir] [scratch folder]
set -euo pipefail
build=${1:-build}
scratch=${2:-/tmp}
stream="$scratch/trelvox-av1-big.obu"
if [ ! -s "$stream" ]; then
    for _ in $(seq 14000); do cat tests/fixtures/av1-21.obu; done > "$stream"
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
