#!/usr/bin/env bash
# A numbered DPX sequence of 2,000 files described whole, against ffprobe counting its frames, both from the page
# cache, in one run: ffmpeg writes the sequence (10-bit planar RGB, testsrc at a small frame size: the work per file
# is that of reading its headers and jumping over its data, whatever the frame size), then the best of three runs of
# `print_report JSON ParseSpeed=1 File_TestContinuousFileNames=1` on the first file and of
# `ffprobe -v error -count_frames -f image2 -i f%04d.dpx -show_entries stream=nb_read_frames`; the ratio library /
# ffprobe (target: at most 2). The peak memory of the library on the first 200 files and on all 2,000 shows that it
# does not grow with the number of files.
#
#   bench/dpx_sequence_vs_ffprobe.sh [print_report] [scratch folder] [frame size]
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build/tests/print_report}
scratch=${2:-${TMPDIR:-/tmp}}
size=${3:-320x240}
for tool in ffmpeg ffprobe bc; do
  if ! command -v "$tool" >/dev/null; then
    echo "dpx_sequence_vs_ffprobe: $tool is needed" >&2
    exit 1
  fi
done
if [ ! -x "$program" ]; then
  echo "dpx_sequence_vs_ffprobe: no program $program (build the default tree first, or name it)" >&2
  exit 1
fi
folder=$(mktemp -d "$scratch/dpx-sequence-XXXXXX")
trap 'rm -rf "$folder"' EXIT

ffmpeg -v error -f lavfi -i "testsrc=size=$size:rate=24" -frames:v 2000 -pix_fmt gbrp10le -fflags +bitexact \
  -flags +bitexact "$folder/f%04d.dpx"
mkdir "$folder/tenth"
for n in $(seq -f %04g 1 200); do ln "$folder/f$n.dpx" "$folder/tenth/f$n.dpx"; done
cat "$folder"/*.dpx >/dev/null

best() {
  local best_time=999999 start end
  for _ in 1 2 3; do
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    best_time=$(echo "$end - $start" | bc | awk -v b="$best_time" '{print ($1 < b) ? $1 : b}')
  done
  echo "$best_time"
}

describe=("$program" JSON ParseSpeed=1 File_TestContinuousFileNames=1)
"${describe[@]}" "$folder/f0001.dpx" | grep -o '"FrameCount":"[0-9]*"' | head -n 1
library=$(best "${describe[@]}" "$folder/f0001.dpx")
peer=$(best ffprobe -v error -count_frames -f image2 -i "$folder/f%04d.dpx" -show_entries stream=nb_read_frames)
echo "2000 files of $size: library $library s, ffprobe $peer s, ratio $(echo "scale=2; $library / $peer" | bc)"
for set in "$folder/tenth" "$folder"; do
  /usr/bin/time -f "peak memory %M KiB: $set" "${describe[@]}" "$set/f0001.dpx" >/dev/null
done
