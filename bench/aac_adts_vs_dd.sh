#!/bin/bash
# The AAC parser at parse speed 1 against reading the file, both from the page cache: aac.adts concatenated 6000
# times into a 100 MB ADTS stream (kept in the folder given, default /tmp), then the best of three runs of `dd` and
# of `trelvox` (ParseSpeed 1: every frame is synchronised, its headers read and its size counted, and, the stream
# being filled at its end, every raw data block walked; it reports no DV stream). Target: trelvox at most four times
# dd (set before the blocks were walked; bench/aac_walk_vs_ffmpeg.sh measures the walk and the parse without it).
# The peak memory of a tenth of the stream and of the whole one shows that it does not grow with the stream.
#   bench/aac_adts_vs_dd.sh [build dir] [scratch folder]
set -euo pipefail
build=${1:-build}
scratch=${2:-/tmp}
stream="$scratch/trelvox-aac-big.adts"
tenth="$scratch/trelvox-aac-tenth.adts"
if [ ! -s "$stream" ]; then
    for _ in $(seq 6000); do cat tests/fixtures/aac.adts; done > "$stream"
fi
if [ ! -s "$tenth" ]; then
    head -c $((16716 * 600)) "$stream" > "$tenth"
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
if [ -x /usr/bin/time ]; then
    for file in "$tenth" "$stream"; do
        /usr/bin/time -f "peak memory %M KiB: $file" "$build/cli/trelvox" "$file" > /dev/null || true
    done
fi
