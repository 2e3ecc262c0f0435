#!/bin/bash
# The walk of every AAC raw data block against a full decode and against reading the file, all from the page
# cache: a minute of pink noise encoded at 128 kbit/s in ADTS (ffmpeg, once), repeated into at least 1 GiB (kept in
# the folder given, default /tmp); then the best of three runs of
#   - `ffmpeg -v error -i FILE -f null -` (a full decode),
#   - the library with ParseSpeed 1 and "File_Macroblocks_Parse" 1 (every block walked to its last codeword),
#   - the library with ParseSpeed 1 and "File_Macroblocks_Parse" -1 (every frame synchronised and counted, no
#     block walked; at parse speed 1 the default 0 walks every block too, the stream being filled at its end),
#   - `dd bs=64k`.
# Targets: the walk at most half the decode, the plain parse at most four times dd.
#   bench/aac_walk_vs_ffmpeg.sh [build dir] [scratch folder]
set -euo pipefail
build=${1:-build}
scratch=${2:-/tmp}
minute="$scratch/trelvox-aac-pink-minute.aac"
stream="$scratch/trelvox-aac-pink-1g.aac"
report="$build/tests/print_report"
if [ ! -s "$minute" ]; then
    ffmpeg -v error -y -f lavfi -i anoisesrc=color=pink:sample_rate=48000:seed=1 -t 60 -ac 2 -c:a aac -b:a 128k \
        -fflags +bitexact -flags:a +bitexact -f adts "$minute"
fi
if [ ! -s "$stream" ]; then
    size=$(stat -c %s "$minute")
    count=$(( (1073741824 + size - 1) / size ))
    for _ in $(seq "$count"); do cat "$minute"; done > "$stream"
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
# The walk must see every block: its frame count is the file's.
"$report" "Audio;%FrameCount% %Errors%" ParseSpeed=1 File_Macroblocks_Parse=1 "$stream"; echo
decode_time=$(best ffmpeg -v error -i "$stream" -f null -)
walk_time=$(best "$report" "Audio;%FrameCount%" ParseSpeed=1 File_Macroblocks_Parse=1 "$stream")
parse_time=$(best "$report" "Audio;%FrameCount%" ParseSpeed=1 File_Macroblocks_Parse=-1 "$stream")
dd_time=$(best dd if="$stream" of=/dev/null bs=64k)
echo "decode $decode_time s, walk $walk_time s, ratio $(echo "scale=3; $walk_time / $decode_time" | bc)"
echo "dd $dd_time s, parse $parse_time s, ratio $(echo "scale=2; $parse_time / $dd_time" | bc)"
