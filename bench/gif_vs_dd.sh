#!/bin/bash
# The GIF parser at parse speed 1 against reading the file, both from the page cache: a frame of anim.gif repeated
# into a GIF of 568 MB (670,000 frames of delay 10, in a scratch folder made here and removed at the end), then the
# best of three runs of `dd` and of `trelvox` (every block and data sub-block is walked as the data arrive). Target:
# trelvox at most two times dd, and a peak memory that does not grow with the file (the largest resident size of a
# run on the whole file and on a tenth of it, side by side).
#   bench/gif_vs_dd.sh [build dir]
set -euo pipefail
build=${1:-build}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
make_gif() {
    python3 - "$1" "$2" <<'PY'
import sys
data = open("tests/fixtures/anim.gif", "rb").read()
# The header, logical screen and loop extension run to the first graphic control extension; one frame is a
# graphic control extension and its image, up to the next one.
first = data.index(b"\x21\xF9\x04")
second = data.index(b"\x21\xF9\x04", first + 1)
frame = data[first:second]
with open(sys.argv[1], "wb") as out:
    out.write(data[:first])
    for _ in range(int(sys.argv[2])):
        out.write(frame)
    out.write(b"\x3B")
PY
}
make_gif "$scratch/big.gif" 670000
make_gif "$scratch/small.gif" 67000
ls -l "$scratch/big.gif"
cat "$scratch/big.gif" > /dev/null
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
peak_kb() {
    /usr/bin/time -f "%M" "$@" 2>&1 > /dev/null | tail -1
}
dd_time=$(best dd if="$scratch/big.gif" of=/dev/null bs=64k)
parse_time=$(best "$build/cli/trelvox" "$scratch/big.gif")
echo "dd $dd_time s, trelvox $parse_time s, ratio $(echo "scale=2; $parse_time / $dd_time" | bc)"
echo "peak memory: $(peak_kb "$build/cli/trelvox" "$scratch/small.gif") KB for 57 MB, $(peak_kb "$build/cli/trelvox" "$scratch/big.gif") KB for 568 MB"
