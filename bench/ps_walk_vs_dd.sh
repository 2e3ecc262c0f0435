#!/bin/bash
# The program-stream walk at parse speed 1 against reading the file, both from the page cache: ps-mpeg2.vob looped
# into a 1 GiB program stream (ffmpeg, run by hand; the file is kept in the folder given, default /tmp), then the
# best of three runs of `dd` and of `trelvox` (which reads every start code and PES header with its time stamps,
# passing over the payloads; it reports no DV stream). Target: trelvox at most four times dd.
#   bench/ps_walk_vs_dd.sh [build dir] [scratch folder]
set -euo pipefail
build=${1:-build}
scratch=${2:-/tmp}
ps="$scratch/trelvox-ps-walk.vob"
if [ ! -s "$ps" ]; then
    ffmpeg -loglevel error -y -stream_loop -1 -i tests/fixtures/ps-mpeg2.vob -map 0 -c copy -t 13000 \
        -muxrate 10080000 -f vob "$ps"
fi
ls -l "$ps"
cat "$ps" > /dev/null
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
dd_time=$(best dd if="$ps" of=/dev/null bs=64k)
walk_time=$(best "$build/cli/trelvox" "$ps")
echo "dd $dd_time s, trelvox $walk_time s, ratio $(echo "scale=2; $walk_time / $dd_time" | bc)"
