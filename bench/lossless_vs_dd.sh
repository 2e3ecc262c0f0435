#!/bin/bash
# The WavPack and True Audio parsers at parse speed 1 against reading the file, both from the page cache: a 1 GiB
# file of WavPack blocks written here (16-bit stereo 44.1 kHz blocks of 22050 samples, each with a 64 KiB audio
# sub-block) and a 1 GiB True Audio file (the header of tests/fixtures/tta.tta followed by its audio repeated), kept
# in the folder given (default /tmp); then the best of three runs of `dd` and of `trelvox` for each. WavPack reads
# its first blocks and its last 512 KiB, True Audio its header and the end tags. Target: trelvox at most four times
# dd. The peak memory of a tenth of each file and of the whole one shows that it does not grow with the file.
#   bench/lossless_vs_dd.sh [build dir] [scratch folder]
set -euo pipefail
build=${1:-build}
scratch=${2:-/tmp}
size=$((1024 * 1024 * 1024))
wv="$scratch/trelvox-lossless-big.wv"
tta="$scratch/trelvox-lossless-big.tta"
if [ ! -s "$wv" ]; then
    python3 - "$wv.part" "$size" <<'PY'
import struct, sys
path, size = sys.argv[1], int(sys.argv[2])
audio = b"\x0a\x80\x00\x40" + bytes(range(256)) * 256  # sub-block 0x0A of 0x4000 words
flags = 0x1 | 0x800 | 0x1000 | 9 << 23
with open(path, "wb") as f:
    written, index = 0, 0
    while written < size:
        block = b"wvpk" + struct.pack("<IHBBIIIII", 24 + len(audio), 0x410, 0, 0, 0xFFFFFFFF, index, 22050, flags,
                                      0) + audio
        f.write(block)
        written += len(block)
        index += 22050
PY
    mv "$wv.part" "$wv"
fi
if [ ! -s "$tta" ]; then
    body=$(mktemp "$scratch/trelvox-tta-body.XXXXXX")
    tail -c +23 tests/fixtures/tta.tta | head -c 22455 > "$body"
    head -c 22 tests/fixtures/tta.tta > "$tta.part"
    for _ in $(seq 47820); do cat "$body"; done >> "$tta.part"
    rm -f "$body"
    truncate -s "$size" "$tta.part"
    mv "$tta.part" "$tta"
fi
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
for file in "$wv" "$tta"; do
    ls -l "$file"
    cat "$file" > /dev/null
    dd_time=$(best dd if="$file" of=/dev/null bs=64k)
    parse_time=$(best "$build/cli/trelvox" "$file")
    echo "$(basename "$file"): dd $dd_time s, trelvox $parse_time s, ratio $(echo "scale=3; $parse_time / $dd_time" | bc)"
    if [ -x /usr/bin/time ]; then
        tenth="$scratch/trelvox-lossless-tenth.${file##*.}"
        head -c $((size / 10)) "$file" > "$tenth"
        for one in "$tenth" "$file"; do
            /usr/bin/time -f "peak memory %M KiB: $one" "$build/cli/trelvox" "$one" > /dev/null || true
        done
        rm -f "$tenth"
    fi
done
