#!/usr/bin/env bash
# A SubRip file of 300,000 cues (about 25 MB: two-line cues, every tenth overlapping the next) read by the library
# with its statistics and every caption text event sent to a callback that only counts them
# (build/bench/SubRip_Events_Tool), against ffprobe probing the same file, both from the page cache, in one run.
# Best of three runs each; the ratio library / ffprobe (target: at most 0.5) and the library's peak memory against
# the file size (target: at most 4 times).
#
#   bench/subrip_vs_ffprobe.sh [SubRip_Events_Tool] [scratch folder]
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build/bench/SubRip_Events_Tool}
scratch=${2:-${TMPDIR:-/tmp}}
for tool in ffprobe python3 /usr/bin/time; do
  if ! command -v "$tool" >/dev/null; then
    echo "subrip_vs_ffprobe: $tool is needed" >&2
    exit 1
  fi
done
if [ ! -x "$program" ]; then
  echo "subrip_vs_ffprobe: no program $program (build the default tree first, or name it)" >&2
  exit 1
fi
folder=$(mktemp -d "$scratch/subrip-vs-ffprobe-XXXXXX")
trap 'rm -rf "$folder"' EXIT
file="$folder/cues.srt"

python3 - "$file" <<'PY'
import sys

def stamp(ms):
    return "%02d:%02d:%02d,%03d" % (ms // 3600000, ms // 60000 % 60, ms // 1000 % 60, ms % 1000)

with open(sys.argv[1], "w", newline="\r\n") as out:
    for k in range(300000):
        start = k * 2000
        end = start + (2500 if k % 10 == 0 else 1800)
        out.write("%d\n%s --> %s\nLine %d of the subtitle text\n"
                  "<i>second line</i>\n\n" % (k + 1, stamp(start), stamp(end), k))
PY
size=$(stat -c %s "$file")
cat "$file" >/dev/null

best() { # command... : the best elapsed time of three runs, and the peak memory (KiB) of the best
  local best_time="" best_memory=""
  for _ in 1 2 3; do
    /usr/bin/time -f "%e %M" -o "$folder/time" "$@" >"$folder/out" 2>/dev/null
    read -r elapsed memory <"$folder/time"
    if [ -z "$best_time" ] || python3 -c "import sys; sys.exit(0 if $elapsed < $best_time else 1)"; then
      best_time=$elapsed
      best_memory=$memory
    fi
  done
  echo "$best_time $best_memory"
}

read -r library_time library_memory < <(best "$program" "$file")
read -r ffprobe_time _ < <(best ffprobe -v error -show_format -show_streams "$file")
"$program" "$file"
python3 - "$size" "$library_time" "$library_memory" "$ffprobe_time" <<'PY'
import sys
size, library, memory, ffprobe = int(sys.argv[1]), float(sys.argv[2]), int(sys.argv[3]) * 1024, float(sys.argv[4])
print("file %.1f MB; library %.2f s, ffprobe %.2f s: ratio %.2f (target 0.5); peak memory %.1f MB, %.2f times the "
      "file (target 4)" % (size / 1e6, library, ffprobe, library / ffprobe, memory / 1e6, memory / size))
PY
