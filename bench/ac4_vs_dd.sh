#!/bin/bash
# The AC-4 parser at parse speed 1 against reading the file, both from the page cache: an I-frame and 23 other
# frames (sync word 0xAC41, so that every frame's CRC is checked; about 1 KiB each, a 5.1 presentation of bitstream
# version 2 and its substream) repeated into a stream of at least 1 GiB (kept in the folder given, default /tmp, removed with -r), then
# the best of three runs of `dd` and of `trelvox` (ParseSpeed 1: every frame is synchronised, its CRC checked and
# its table of contents read as far as the I-frame flag, the I-frames' to the end). Target: trelvox at most four
# times dd. The peak memory of a tenth of the stream and of the whole one shows that it does not grow. With
# AC4_HALF_RATE=1 the stream runs at 100 frames per second with a half-rate presentation: its substream is collected
# over two frames (the table of contents of the second, not an I-frame, is read too).
#   [AC4_HALF_RATE=1] bench/ac4_vs_dd.sh [build dir] [scratch folder] [-r]
set -euo pipefail
build=${1:-build}
scratch=${2:-/tmp}
half=${AC4_HALF_RATE:-0}
stream="$scratch/trelvox-ac4-big$half.ac4"
tenth="$scratch/trelvox-ac4-tenth$half.ac4"
if [ ! -s "$stream" ]; then
    python3 - "$stream" "$half" <<'PY'
import sys

half = sys.argv[2] == "1"

def bits_to_bytes(bits):
    bits = bits + [0] * (-len(bits) % 8)
    return bytes(int("".join(map(str, bits[i:i + 8])), 2) for i in range(0, len(bits), 8))

def put(bits, value, count):
    bits += [(value >> (count - 1 - i)) & 1 for i in range(count)]

def toc(iframe):
    # Bitstream version 2; one presentation (version 0: no presentation substream) of one group holding one 5.1
    # substream (TS 103 190-2 channel_mode 1110); one substream without size. Every frame carries the whole table
    # of contents: the parser reads those of the frames that complete a half-rate substream.
    b = []
    rate = ((1, 1), (0, 1)) if half else ((0, 1),)  # b_frame_rate_fraction, _is_4 at 100 fps; else b_multiplier
    for value, count in ((2, 2), (0, 10), (0, 1), (1, 1), (10 if half else 1, 4), (iframe, 1),
                         (1, 1), (0, 1), (0, 1),                   # one presentation, no payload base, no program id
                         (1, 1), (0, 1), (0, 3), (0, 1)) + rate + (  # one group, version 0, mdcompat, no id
                         (0, 10), (0, 1), (0, 3), (0, 1), (0, 1),  # emdf_info, no filter, group 0, no extras
                         (0, 1), (0, 1), (0, 2),                   # b_alternative, b_pres_ndot, substream_index
                         (1, 1), (0, 1), (1, 1), (1, 1), (0b1110, 4), (0, 1), (0, 1), (1, 1), (0, 2), (0, 1),
                         (1, 2), (0, 1)):                          # n_substreams 1 without size
        put(b, value, count)
    return bits_to_bytes(b)

def substream():
    # No audio data; basic and extended metadata empty; a tools block of one bit (no dialogue enhancement); no EMDF.
    b = []
    for value, count in ((0, 15), (0, 1), (0, 1), (0, 3), (1, 7), (0, 1), (0, 1), (0, 1)):
        put(b, value, count)
    return bits_to_bytes(b)

def crc16(data):
    crc = 0
    for byte in data:
        crc ^= byte << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x8005) & 0xFFFF if crc & 0x8000 else (crc << 1) & 0xFFFF
    return crc

def frame(iframe):
    raw = toc(iframe) + substream()
    raw += bytes(1000 - len(raw))
    data = b"\xac\x41" + len(raw).to_bytes(2, "big") + raw
    return data + crc16(data[2:]).to_bytes(2, "big")

block = frame(1) + frame(0) * 23
chunk = block * 512
with open(sys.argv[1] + ".part", "wb") as out:
    written = 0
    while written < (1 << 30):
        out.write(chunk)
        written += len(chunk)
PY
    mv "$stream.part" "$stream"
fi
if [ ! -s "$tenth" ]; then
    head -c $(( $(stat -c %s "$stream") / 10 / 24072 * 24072 )) "$stream" > "$tenth"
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
if [ "${3:-}" = "-r" ]; then rm -f "$stream" "$tenth"; fi
