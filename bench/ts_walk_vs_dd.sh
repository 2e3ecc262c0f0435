#!/bin/bash
# The transport-stream walk at parse speed 1 against reading the file, both from the page cache: ts-cbr.ts looped
# into a 1 GiB transport stream (ffmpeg, run by hand; the file is kept in the folder given, default /tmp), then the
# best of three runs of `dd` and of `trelvox` (which reads every packet header and parses the tables, PES starts
# and PCRs, and each PES PID's packets go through its own PES parser; it reports no DV stream). Target: trelvox at
# most four times dd.
#   bench/ts_walk_vs_dd.sh [build dir] [scratch folder]
set -euo pipefail
build=${1:-build}
scratch=${2:-/tmp}
ts="$scratch/trelvox-ts-walk.ts"
if [ ! -s "$ts" ]; then
    ffmpeg -loglevel error -y -stream_loop -1 -i tests/fixtures/ts-cbr.ts -map 0 -c copy -t 5800 -muxrate 1500000 \
        -f mpegts "$ts"
fi
ls -l "$ts"
cat "$ts" > /dev/null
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
dd_time=$(best dd if="$ts" of=/dev/null bs=64k)
walk_time=$(best "$build/cli/trelvox" "$ts")
echo "dd $dd_time s, trelvox $walk_time s, ratio $(echo "scale=2; $walk_time / $dd_time" | bc)"
