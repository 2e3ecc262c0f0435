#!/usr/bin/env bash
# A full parse of AC-3 and of E-AC-3 with EMDF containers against ffprobe listing the packets of the same file, both
# from the page cache, in one run:
#   - AC-3: the 7 syncframes of tests/fixtures/ac3-51.ac3 repeated to at least 1 GiB;
#   - E-AC-3: one 1536-byte syncframe (bsid 16, 5.1, six blocks) holding an EMDF container with a JOC payload of 16
#     objects and an object audio metadata payload, its CRC set, repeated to at least 1 GiB (made here: no encoder
#     writes EMDF).
# Per file: the best of three runs of `print_report JSON ParseSpeed=1` (every syncframe synchronised, its CRC
# checked, its bit stream information and EMDF container read), of `ffprobe -v error -show_packets -of compact` and
# of `dd bs=64k`; the ratio library / ffprobe (target: at most 0.5). The peak memory of the library on a tenth of the
# file and on the whole shows that it does not grow with the length.
#
#   bench/ac3_vs_ffprobe.sh [print_report] [scratch folder]
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build/tests/print_report}
scratch=${2:-${TMPDIR:-/tmp}}
for tool in ffprobe python3 bc; do
  if ! command -v "$tool" >/dev/null; then
    echo "ac3_vs_ffprobe: $tool is needed" >&2
    exit 1
  fi
done
if [ ! -x "$program" ]; then
  echo "ac3_vs_ffprobe: no program $program (build the default tree first, or name it)" >&2
  exit 1
fi
folder=$(mktemp -d "$scratch/ac3-vs-ffprobe-XXXXXX")
trap 'rm -rf "$folder"' EXIT

python3 - "$folder" tests/fixtures/ac3-51.ac3 <<'EOF'
import sys

folder, fixture = sys.argv[1], sys.argv[2]
SIZE = 1 << 30


class Bits:
    def __init__(self):
        self.value, self.count = 0, 0

    def put(self, value, width):
        self.value = (self.value << width) | (value & ((1 << width) - 1))
        self.count += width

    def variable(self, value, n):
        groups = []
        while True:
            groups.append(value & ((1 << n) - 1))
            value >>= n
            if value == 0:
                break
            value -= 1
        for k, group in enumerate(reversed(groups)):
            self.put(group, n)
            self.put(1 if k + 1 < len(groups) else 0, 1)

    def data(self):
        pad = (8 - self.count % 8) % 8
        return (self.value << pad).to_bytes((self.count + pad) // 8, "big")


def crc16(data):
    crc = 0
    for byte in data:
        crc ^= byte << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x8005) & 0xFFFF if crc & 0x8000 else (crc << 1) & 0xFFFF
    return crc


def joc(objects):
    w = Bits()
    w.put(0, 3)  # joc_dmx_config_idx
    w.put(objects - 1, 6)  # joc_num_objects_bits
    w.put(0, 3)  # joc_ext_config_idx
    w.put(0, 3)
    w.put(0, 5)
    w.put(0, 10)
    for _ in range(objects):
        w.put(1, 1)
    return w.data()


def oamd(object_count_bits):
    w = Bits()
    w.put(0, 2)  # oa_md_version_bits
    w.put(object_count_bits, 5)
    w.put(1, 1)  # dynamic objects only
    w.put(1, 1)  # LFE present
    return w.data()


def emdf(payloads):
    body = Bits()
    body.put(0, 2)  # emdf_version
    body.put(0, 3)  # key_id
    for ident, data in payloads:
        body.put(ident, 5)
        body.put(0, 6)
        body.variable(len(data), 8)
        for byte in data:
            body.put(byte, 8)
    body.put(0, 5)
    body.put(1, 2)
    body.put(0, 2)
    body.put(0xA5, 8)
    data = body.data()
    return bytes([0x58, 0x38, len(data) >> 8, len(data) & 0xFF]) + data


def eac3_frame(container, words=768):
    w = Bits()
    w.put(0x0B77, 16)
    w.put(0, 2)  # independent
    w.put(0, 3)  # substream 0
    w.put(words - 1, 11)
    w.put(0, 2)  # 48 kHz
    w.put(3, 2)  # six blocks
    w.put(7, 3)  # 3/2
    w.put(1, 1)  # LFE
    w.put(16, 5)  # bsid
    w.put(31, 5)  # dialnorm
    w.put(0, 3)  # compre, mixmdate, infomdate
    w.put(0, 1)  # addbsie
    frame = bytearray(w.data() + container)
    frame += bytes(words * 2 - len(frame))
    crc = crc16(frame[2:-2])
    frame[-2:] = bytes([crc >> 8, crc & 0xFF])
    return bytes(frame)


def write(path, pattern):
    copies = -(-SIZE // len(pattern))
    block = pattern * max(1, (1 << 22) // len(pattern))
    with open(path, "wb") as out:
        left = copies
        per_block = len(block) // len(pattern)
        while left > 0:
            n = min(per_block, left)
            out.write(block[: n * len(pattern)])
            left -= n


write(f"{folder}/big.ac3", open(fixture, "rb").read())
write(f"{folder}/big.eac3", eac3_frame(emdf([(14, joc(16)), (11, oamd(15))])))
EOF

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

printf '%-5s %6s | %8s %8s %8s | %7s %7s | %s\n' file MB dd_s lib_s ffp_s lib/ffp lib/dd "peak KiB (tenth, whole)"
for name in ac3 eac3; do
  file=$folder/big.$name
  tenth=$folder/tenth.$name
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
  printf '%-5s %6d | %8.3f %8.3f %8.3f | %7.2f %7.2f | %s\n' "$name" $(($(stat -c %s "$file") / 1000000)) \
    "$dd_time" "$lib_time" "$probe_time" "$(echo "$lib_time / $probe_time" | bc -l)" \
    "$(echo "$lib_time / $dd_time" | bc -l)" "$memory"
  rm -f "$tenth"
done
echo "target: lib/ffp at most 0.50"
