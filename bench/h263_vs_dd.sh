#!/bin/bash
# The H.263 parser at parse speed 1 against reading the file, both from the page cache: h263-qcif-10.h263
# concatenated 48000 times into a 700 MB stream (kept in the folder given, default /tmp), then the best of three runs
# of `dd` and of `trelvox` (ParseSpeed 1: every picture header is read, the picture data is passed over by the search
# for the next picture start; it reports no DV stream). Target: trelvox at most three times dd.
#   bench/h263_vs_dd.sh [build dir] [scratch folder]
set -euo pipefail
build=${1:-build}
scratch=${2:-/tmp}
stream="$scratch/trelvox-h263-big.h263"
if [ ! -s "$stream" ]; then
    for _ in $(seq 48000); do cat tests/fixtures/h263-qcif-10.h263; done > "$stream"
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
