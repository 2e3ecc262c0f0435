#!/usr/bin/env bash
# Manual check of the FFV1 parser through Matroska: trelvox (parse speed 1: every frame is split into its slices and
# every slice's CRC is checked; it reports no DV stream) on a 1080p FFV1 file of about 730 MB with 16 slices per
# frame and slice CRCs, against dd reading the same file with 64 KiB blocks (target at most 3), and with sample
# decoding on ("--File_Macroblocks_Parse=1", every sample of every slice decoded) against ffprobe -show_frames,
# which decodes every frame (target at most 2). Both from the page cache, in paired runs, five times each; prints
# the medians of the wall and CPU times and of the paired ratios.
# The file is made with ffmpeg in a temporary folder (FOLDER, or /dev/shm when it has room) and removed at the end
# (the noise keeps testsrc from compressing to 46 KB a frame).
#
#   bench/ffv1_vs_dd.sh [trelvox program, default build/cli/trelvox]
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build/cli/trelvox}
[ -x "$program" ] || { echo "ffv1_vs_dd: no program $program (build first, or name it)" >&2; exit 1; }
runs=${RUNS:-5}
base=${FOLDER:-}
if [ -z "$base" ]; then
  base=/tmp
  if [ -d /dev/shm ] && [ "$(df -Pk /dev/shm | awk 'NR == 2 { print $4 }')" -gt 2000000 ]; then base=/dev/shm; fi
fi
folder=$(mktemp -d "$base/ffv1-big.XXXXXX")
trap 'rm -rf "$folder"' EXIT
file=$folder/big-ffv1.mkv
ffmpeg -nostdin -loglevel error -f lavfi -i "testsrc=size=1920x1080:rate=25,noise=alls=40:allf=t" -t 8 \
  -pix_fmt yuv422p10le -c:v ffv1 -level 3 -slicecrc 1 -slices 16 "$file"
sync "$file"

timed() {
  local TIMEFORMAT="%3R %3U %3S"
  { time "$@" >/dev/null 2>&1; } 2>"$folder/time.txt" || true
  awk '{ printf "%s %.3f\n", $1, $2 + $3 }' "$folder/time.txt"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
report() { # label, pairs file, target
  printf '%-28s wall %6.3f s  cpu %6.3f s\n' "$1 (reference)" "$(awk '{ print $1 }' "$2" | median)" \
    "$(awk '{ print $2 }' "$2" | median)"
  printf '%-28s wall %6.3f s  cpu %6.3f s\n' "$1 (trelvox)" "$(awk '{ print $3 }' "$2" | median)" \
    "$(awk '{ print $4 }' "$2" | median)"
  printf '%-28s wall %6.2f    cpu %6.2f    (median of the paired ratios, target at most %s)\n' "$1 ratio" \
    "$(awk '{ print ($1 > 0 ? $3 / $1 : 0) }' "$2" | median)" \
    "$(awk '{ print ($2 > 0 ? $4 / $2 : 0) }' "$2" | median)" "$3"
}

cat "$file" >/dev/null
echo "program: $program, $(stat -c %s "$file") bytes of FFV1 in Matroska in $folder"
: >"$folder/crc.txt"
: >"$folder/decode.txt"
for _ in $(seq "$runs"); do
  read -r w1 c1 < <(timed dd if="$file" of=/dev/null bs=64k)
  read -r w2 c2 < <(timed "$program" "$file")
  echo "$w1 $c1 $w2 $c2" >>"$folder/crc.txt"
  read -r w1 c1 < <(timed ffprobe -v error -show_frames "$file")
  read -r w2 c2 < <(timed "$program" --File_Macroblocks_Parse=1 "$file")
  echo "$w1 $c1 $w2 $c2" >>"$folder/decode.txt"
done
report "slice CRCs vs dd" "$folder/crc.txt" 3
report "decoding vs ffprobe" "$folder/decode.txt" 2
