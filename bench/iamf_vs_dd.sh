#!/bin/bash
# The IAMF parser at parse speed 1 against reading the file, both from the page cache: a 1 GiB OBU stream as the
# tests' writer lays it out (sequence header, an Opus configuration, a two-layer channel-based element with a
# recon-gain definition, a mix presentation, then temporal units of a recon-gain and a mix-gain parameter block and
# two audio frames of FRAME_BYTES each (default 320: 20 ms of a 128 kb/s Opus substream), repeated; kept in the
# folder given, default /tmp), then the best of three runs of `dd` and of
# `trelvox` (every OBU header and every parameter block read, audio frames passed over by their size; it reports no
# DV stream), and the largest resident size of one trelvox run against one over a sixteenth of the file. Target:
# trelvox at most four times dd, and a resident size that does not grow with the file.
#   bench/iamf_vs_dd.sh [build dir] [scratch folder]
set -euo pipefail
build=${1:-build}
scratch=${2:-/tmp}
frame_bytes=${FRAME_BYTES:-320}
stream="$scratch/trelvox-iamf-big-$frame_bytes.iamf"
small="$scratch/trelvox-iamf-small-$frame_bytes.iamf"
if [ ! -s "$stream" ]; then
    python3 - "$stream" "$small" "$frame_bytes" <<'PY'
import struct, sys

def leb(value):
    out = b""
    while True:
        byte = value & 0x7F
        value >>= 7
        out += bytes([byte | (0x80 if value else 0)])
        if not value:
            return out

def obu(kind, body):
    return bytes([kind << 3]) + leb(len(body)) + body

def definition(pid):
    return leb(pid) + leb(48000) + b"\0" + leb(960) + leb(960)

head = obu(31, b"iamf\0\1")
head += obu(0, leb(1) + b"Opus" + leb(960) + b"\0\0" + b"\1\2" + struct.pack(">HIHB", 312, 48000, 0, 0))
layers = bytes([2 << 5, 1 << 4, 1, 1, 2 << 4 | 4, 1, 1])
head += obu(1, leb(10) + b"\0" + leb(1) + leb(2) + leb(0) + leb(1) + leb(1) + leb(2) + definition(7) + layers)
head += obu(2, leb(1) + leb(0) + leb(1) + leb(1) + leb(10) + b"\0" + leb(0) + definition(20) + b"\0\0" +
            definition(21) + b"\0\0" + leb(1) + b"\x80\0" + bytes(4))
unit = obu(3, leb(7) + leb(5) + b"\x10\x20") + obu(3, leb(20) + leb(0) + b"\xff\0")
unit += obu(6, bytes(int(sys.argv[3]))) + obu(7, bytes(int(sys.argv[3])))
block = unit * 4096
for path, size in ((sys.argv[1], 1 << 30), (sys.argv[2], 1 << 26)):
    with open(path, "wb") as f:
        f.write(head)
        written = len(head)
        while written + len(block) <= size:
            f.write(block)
            written += len(block)
PY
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
    for file in "$small" "$stream"; do
        /usr/bin/time -f "$(basename "$file"): largest resident size %M KiB" "$build/cli/trelvox" "$file" > /dev/null || true
    done
fi
