#!/usr/bin/env bash
# Manual check of what a Blu-ray folder costs: trelvox on a disc folder whose BDMV folder holds COUNT playlists
# (default 2,000, one play item each, of lengths that differ) against trelvox on the same COUNT playlist files given
# one by one, both from the page cache. The folder measures every playlist alone and analyses the longest one again:
# the target is at most twice the time of the single analyses. The maximum resident size of the folder run with
# COUNT playlists and with COUNT / 10 shows whether memory grows with the number of playlists (it should not: each
# playlist's analysis ends once its duration is read). Prints the best of three wall times of each, the ratio and the
# two resident sizes. The files are made in a temporary folder and removed at the end.
#
#   bench/bdmv_folder_vs_playlists.sh [COUNT] [trelvox program, default build/cli/trelvox]
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-2000}
program=${2:-build/cli/trelvox}
[ -x "$program" ] || { echo "bdmv_folder_vs_playlists: no program $program (build first, or name it)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A disc of n playlists (PLAYLIST/00000.mpls ...), with its index and movie object files, so that the folder's
# listing stands for the disc.
make_disc() { # folder count
  python3 - "$1" "$2" <<'PY'
import os, struct, sys
root, count = sys.argv[1], int(sys.argv[2])
bdmv = os.path.join(root, "BDMV")
for sub in ("PLAYLIST", "CLIPINF", "STREAM"):
    os.makedirs(os.path.join(bdmv, sub), exist_ok=True)
def structure(kind, sections):
    addresses, position, body = {}, 40, b""
    for index, content in sections:
        addresses[index] = position
        position += 4 + len(content)
        body += struct.pack(">I", len(content)) + content
    head = kind + b"0200" + b"".join(struct.pack(">I", addresses.get(i, 0)) for i in range(1, 9))
    return head + body
for n in range(count):
    entry = struct.pack(">BBHHHHB", 9, 1, 0x1011, 0, 0, 0, 5) + bytes([0x1B, 0x63]) + b"eng"
    stn = struct.pack(">H", 0) + bytes(12) + entry
    item = b"%05d" % (n % 100) + b"M2TS" + bytes(3) + struct.pack(">II", 0, 45000 * (60 + n % 997)) + bytes(12)
    item += struct.pack(">H", len(stn)) + stn
    playlist = struct.pack(">HHH", 0, 1, 0) + struct.pack(">H", len(item)) + item
    with open(os.path.join(bdmv, "PLAYLIST", "%05d.mpls" % n), "wb") as f:
        f.write(structure(b"MPLS", [(0, bytes(16)), (1, playlist)]))
with open(os.path.join(bdmv, "index.bdmv"), "wb") as f:
    f.write(structure(b"INDX", [(0, bytes(34))]))
with open(os.path.join(bdmv, "MovieObject.bdmv"), "wb") as f:
    f.write(structure(b"MOBJ", [(0, bytes(6))]))
PY
}

best() { # best wall time of three runs, in seconds
  local best_time=
  for _ in 1 2 3; do
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    best_time=$(echo "$end - $start" | bc -l | awk -v b="$best_time" '{ if (b == "" || $1 < b) print $1; else print b }')
  done
  echo "$best_time"
}
resident() { # maximum resident size of one run, in kB
  /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1
}

make_disc "$work/Disc" "$count"
make_disc "$work/Small" $((count / 10))
cat "$work"/Disc/BDMV/PLAYLIST/* >/dev/null # into the page cache

folder_time=$(best "$program" --verbosity=10 "$work/Disc")
single_time=$(best "$program" --verbosity=10 "$work"/Disc/BDMV/PLAYLIST/*.mpls)
ratio=$(echo "$folder_time / $single_time" | bc -l)
printf 'folder of %d playlists %.3f s, the playlists one by one %.3f s, ratio %.2f (target at most 2)\n' \
  "$count" "$folder_time" "$single_time" "$ratio"
printf 'maximum resident size: %s kB with %d playlists, %s kB with %d\n' \
  "$(resident "$program" --verbosity=10 "$work/Disc")" "$count" \
  "$(resident "$program" --verbosity=10 "$work/Small")" $((count / 10))
