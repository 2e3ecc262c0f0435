#!/usr/bin/env bash
# A full parse of DTS against ffprobe listing the packets of the same file, both from the page cache, in one run:
#   - 16-bit: the 19 core frames of tests/fixtures/dts-51.dts repeated to at least 1 GiB;
#   - 14-bit: the same frames repacked into 14-bit little-endian words (as CD-audio DTS carries them; every frame
#     is converted to 16-bit form before it is read), repeated to at least 1 GiB.
# Per file: the best of three runs of `print_report JSON ParseSpeed=1` (every frame synchronised, measured, converted
# when 14-bit, its header read and its duration counted), of `ffprobe -v error -show_packets -of compact` and of
# `dd bs=64k`; the ratio library / ffprobe (target: at most 0.5). The peak memory of the library on a tenth of the
# file and on the whole shows that it does not grow with the length (the converted frame's block is allocated once
# per stream).
#
#   bench/dts_vs_ffprobe.sh [print_report] [scratch folder]
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build/tests/print_report}
scratch=${2:-${TMPDIR:-/tmp}}
for tool in ffprobe python3 bc; do
  if ! command -v "$tool" >/dev/null; then
    echo "dts_vs_ffprobe: $tool is needed" >&2
    exit 1
  fi
done
if [ ! -x "$program" ]; then
  echo "dts_vs_ffprobe: no program $program (build the default tree first, or name it)" >&2
  exit 1
fi
folder=$(mktemp -d "$scratch/dts-vs-ffprobe-XXXXXX")
trap 'rm -rf "$folder"' EXIT

python3 - "$folder" tests/fixtures/dts-51.dts <<'PYTHON'
import sys

folder, fixture = sys.argv[1], sys.argv[2]
SIZE = 1 << 30


def pack14(data):
    out = bytearray()
    for at in range(0, len(data) - len(data) % 7, 7):
        bits = int.from_bytes(data[at:at + 7], "big")
        for k in range(4):
            word = (bits >> (42 - 14 * k)) & 0x3FFF
            word |= 0xC000 if word & 0x2000 else 0
            out += word.to_bytes(2, "little")
    return bytes(out)


def write(path, pattern):
    copies = -(-SIZE // len(pattern))
    block = pattern * max(1, (1 << 22) // len(pattern))
    per_block = len(block) // len(pattern)
    with open(path, "wb") as out:
        left = copies
        while left > 0:
            n = min(per_block, left)
            out.write(block[: n * len(pattern)])
            left -= n


stream = open(fixture, "rb").read()
write(f"{folder}/big16.dts", stream)
# A 14-bit frame fills whole groups of 7 bytes: each 1884-byte frame is padded to 1890 bytes (270 groups) and its
# frame size field (14 bits from bit 46) says so.
def padded(frame):
    bits = int.from_bytes(frame, "big")
    shift = len(frame) * 8 - 60
    bits = (bits & ~(0x3FFF << shift)) | ((1890 - 1) << shift)
    return bits.to_bytes(len(frame), "big") + bytes(6)


frames = [padded(stream[k:k + 1884]) for k in range(0, len(stream), 1884)]
write(f"{folder}/big14.dts", b"".join(pack14(frame) for frame in frames))
PYTHON

wall() {
  local TIMEFORMAT="%R"
  { time "$@" >/dev/null 2>&1; } 2>&1
}
best() {
  local best_time=999999 t
  for _ in 1 2 3; do
    t=$(wall "$@")
    best_time=$(echo "$t $best_time" | awk '{ print ($1 < $2) ? $1 : $2 }')
  done
  echo "$best_time"
}

printf '%-6s %6s | %8s %8s %8s | %7s %7s | %s\n' file MB dd_s lib_s ffp_s lib/ffp lib/dd "peak KiB (tenth, whole)"
for name in big16 big14; do
  file=$folder/$name.dts
  tenth=$folder/tenth-$name.dts
  head -c $(($(stat -c %s "$file") / 10)) "$file" >"$tenth"
  cat "$file" >/dev/null
  dd_time=$(best dd if="$file" of=/dev/null bs=64k)
  lib_time=$(best "$program" JSON ParseSpeed=1 "$file")
  probe_time=$(best ffprobe -v error -show_packets -of compact "$file")
  memory="-"
  if [ -x /usr/bin/time ]; then
    tenth_peak=$(/usr/bin/time -f %M "$program" JSON ParseSpeed=1 "$tenth" 2>&1 >/dev/null | tail -1)
    whole_peak=$(/usr/bin/time -f %M "$program" JSON ParseSpeed=1 "$file" 2>&1 >/dev/null | tail -1)
    memory="$tenth_peak, $whole_peak"
  fi
  printf '%-6s %6d | %8.3f %8.3f %8.3f | %7.2f %7.2f | %s\n' "$name" $(($(stat -c %s "$file") / 1000000)) \
    "$dd_time" "$lib_time" "$probe_time" "$(echo "$lib_time / $probe_time" | bc -l)" \
    "$(echo "$lib_time / $dd_time" | bc -l)" "$memory"
  rm -f "$tenth"
done
echo "target: lib/ffp at most 0.50"
