#!/bin/bash
# The MPEG audio parser at parse speed 1 against reading the file, both from the page cache: the 40 frames of
# cbr-id3.mp3 (its ID3v2 and ID3v1 tags cut off) repeated into a 1 GiB MPEG audio stream (kept in the folder given,
# default /tmp), then the best of three runs of `dd` and of `trelvox` (ParseSpeed 1: every frame is synchronised,
# its header read and counted; it reports no DV stream). Target: trelvox at most four times dd. The peak memory of a
# tenth of the stream and of the whole one shows that it does not grow with the stream.
#   bench/mpega_vs_dd.sh [build dir] [scratch folder]
set -euo pipefail
build=${1:-build}
scratch=${2:-/tmp}
stream="$scratch/trelvox-mpega-big.mp3"
tenth="$scratch/trelvox-mpega-tenth.mp3"
frames="$scratch/trelvox-mpega-frames.mp3"
# 17300 bytes: a 37-byte ID3v2 tag, 17135 bytes of frames, a 128-byte ID3v1 tag.
tail -c +38 tests/fixtures/cbr-id3.mp3 | head -c 17135 > "$frames"
block="$scratch/trelvox-mpega-block.mp3"
if [ ! -s "$stream" ]; then
    for _ in $(seq 100); do cat "$frames"; done > "$block"
    for _ in $(seq 627); do cat "$block"; done > "$stream.part"
    mv "$stream.part" "$stream"
fi
if [ ! -s "$tenth" ]; then
    head -c $((17135 * 6270)) "$stream" > "$tenth"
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
