#!/bin/bash
# The MPEG-H 3D Audio parser at parse speed 1 against reading the file, both from the page cache: a 1 GiB MHAS
# stream (a configuration packet with a loudness extension every 50 frames, that is every second at 48 kHz and
# 1024 samples per frame, then frame packets of FRAME_BYTES each, default 768, repeated; kept in the folder given,
# default /tmp), then the best of three runs of `dd` and of Mpegh3da_Read_Tool (every packet header read, every
# configuration read, frames passed over by their size). Target: the parse at most four times dd.
#   bench/mpegh3da_vs_dd.sh [build dir] [scratch folder]
set -euo pipefail
build=${1:-build}
scratch=${2:-/tmp}
frame_bytes=${FRAME_BYTES:-768}
stream="$scratch/trelvox-mpegh3da-big-$frame_bytes.mhas"
if [ ! -s "$stream" ]; then
    python3 - "$stream" "$frame_bytes" <<'PY'
import sys

class Bits:
    def __init__(self):
        self.bits = []
    def put(self, value, count):
        self.bits += [(value >> (count - 1 - i)) & 1 for i in range(count)]
    def escaped(self, value, n1, n2, n3):
        max1 = (1 << n1) - 1
        if value < max1:
            return self.put(value, n1)
        self.put(max1, n1)
        value -= max1
        max2 = (1 << n2) - 1
        if n3 == 0 or value < max2:
            return self.put(value, n2)
        self.put(max2, n2)
        self.put(value - max2, n3)
    def data(self):
        padded = self.bits + [0] * (-len(self.bits) % 8)
        return bytes(int("".join(map(str, padded[i:i + 8])), 2) for i in range(0, len(padded), 8))

def packet(kind, label, payload):
    b = Bits()
    b.escaped(kind, 3, 8, 8)
    b.escaped(label, 2, 8, 32)
    b.escaped(len(payload), 11, 24, 24)
    return b.data() + payload

c = Bits()
c.put(11, 8); c.put(3, 5); c.put(1, 3); c.put(0, 2); c.put(0, 2); c.put(6, 6)
c.put(0, 5); c.put(0, 3); c.escaped(5, 5, 8, 16); c.put(0, 1)
c.escaped(3, 4, 8, 16); c.put(0, 1)
for element in (0, 1, 0, 2):
    c.put(element, 2)
    if element == 0:
        c.put(0, 4)
    elif element == 1:
        c.put(0, 4); c.put(0, 2); c.put(0, 1); c.put(0, 1)
c.put(1, 1); c.escaped(0, 2, 4, 8)
loudness = Bits()
loudness.put(1, 6); loudness.put(0, 2); loudness.put(0, 6); loudness.put(0, 7); loudness.put(0, 2)
loudness.put(1, 4); loudness.put(1, 4); loudness.put(100, 8); loudness.put(1, 4); loudness.put(3, 2); loudness.put(0, 2)
c.escaped(2, 4, 8, 16); c.escaped((len(loudness.bits) + 7) // 8, 4, 8, 16)
c.bits += loudness.bits + [0] * (-len(loudness.bits) % 8)
second = packet(1, 1, c.data()) + b"".join(packet(2, 1, bytes(int(sys.argv[2]))) for _ in range(50))
block = second * 64
with open(sys.argv[1], "wb") as f:
    written = 0
    while written + len(block) <= 1 << 30:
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
"$build/bench/Mpegh3da_Read_Tool" "$stream"
dd_time=$(best dd if="$stream" of=/dev/null bs=64k)
parse_time=$(best "$build/bench/Mpegh3da_Read_Tool" "$stream")
echo "dd $dd_time s, parser $parse_time s, ratio $(echo "scale=2; $parse_time / $dd_time" | bc)"
