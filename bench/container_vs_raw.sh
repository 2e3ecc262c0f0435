#!/usr/bin/env bash
# Manual check of what a container costs: trelvox --verbosity=10 on 5,000 DV frames (200 copies of
# tests/fixtures/pal-damaged-25.dv, 720 MB) rewrapped by ffmpeg into a QuickTime movie, an AVI file (type 2), an
# MXF file (OP1a, frame wrapped), a Matroska file (one SimpleBlock per frame, a CRC-32 in every Cluster), a GXF
# file or an LXF file (header version 1, written by build/tests/make_lxf, the test writer, as ffmpeg has no muxer),
# against the same frames as a raw DV file and against dd reading the wrapped file, all three from the page cache,
# in the same run. Prints the best of three wall times of each, the two ratios and the maximum resident size of the
# two trelvox runs, with the targets: QuickTime, MXF and Matroska at most 1.25 times raw, AVI, GXF and LXF at most
# 1.2 times; at
# most 4 times dd;
# the wrapped file within 1 MB of the raw file's memory. The two reports must be equal apart from the file name. For
# AVI it also counts the bytes trelvox reads (the movi payload is read once) and, with --opendml, checks a remux of
# 1.1 GB, which ffmpeg writes as OpenDML (indx, ix00, AVIX), for as many frame lines as its raw DV. Needs ffmpeg (and
# strace for the byte count); the files are made in a temporary folder and removed at the end.
#
#   bench/container_vs_raw.sh mov|avi|mxf|mkv|gxf|lxf [--opendml] [trelvox program, default build/cli/trelvox]
set -euo pipefail
cd "$(dirname "$0")/.."
format=${1:?"container_vs_raw: name the container, mov, avi, mxf or mkv"}
shift
opendml=0
if [ "${1:-}" = "--opendml" ]; then
  opendml=1
  shift
fi
program=${1:-build/cli/trelvox}
fixture=tests/fixtures/pal-damaged-25.dv
muxer=$format
case "$format" in
  mov) target_raw=1.25 ;;
  avi) target_raw=1.2 ;;
  mxf) target_raw=1.25 ;;
  mkv)
    target_raw=1.25
    muxer=matroska
    ;;
  gxf | lxf) target_raw=1.2 ;;
  *)
    echo "container_vs_raw: $format is none of mov, avi, mxf, mkv, gxf and lxf" >&2
    exit 1
    ;;
esac
if [ ! -x "$program" ]; then
  echo "container_vs_raw: no program $program (build first, or name it)" >&2
  exit 1
fi
if ! command -v ffmpeg >/dev/null; then
  echo "container_vs_raw: ffmpeg is needed to make the wrapped file" >&2
  exit 1
fi

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
raw=$folder/big.dv
wrapped=$folder/big.$format
for _ in $(seq 200); do cat "$fixture"; done >"$raw"
if [ "$format" = lxf ]; then
  "$(dirname "$program")/../tests/make_lxf" "$raw" "$wrapped" 1
else
  ffmpeg -v error -f dv -i "$raw" -map 0:v -c:v copy -f "$muxer" "$wrapped"
fi

# Wall time in seconds of one run, the output thrown away.
wall() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

# The best of three runs.
best() {
  local best_time="" t
  for _ in 1 2 3; do
    t=$(wall "$@")
    if [ -z "$best_time" ] || [ "$(echo "$t < $best_time" | bc -l)" = 1 ]; then best_time=$t; fi
  done
  echo "$best_time"
}

max_rss_kb() {
  /usr/bin/time -v "$program" --verbosity=10 "$1" >/dev/null 2>"$folder/time.txt"
  awk -F': ' '/Maximum resident set size/ { print $2 }' "$folder/time.txt"
}

# The page cache holds both files before anything is timed.
cat "$raw" "$wrapped" >/dev/null

"$program" --verbosity=10 --footer "$raw" | sed "s|$raw|NAME|g" >"$folder/raw.txt"
"$program" --verbosity=10 --footer "$wrapped" | sed "s|$wrapped|NAME|g" >"$folder/wrapped.txt"
if ! cmp -s "$folder/raw.txt" "$folder/wrapped.txt"; then
  echo "container_vs_raw: the $format report differs from the raw file's" >&2
  diff "$folder/raw.txt" "$folder/wrapped.txt" | head -20 >&2
  exit 1
fi

dd_time=$(best dd if="$wrapped" of=/dev/null bs=64k)
raw_time=$(best "$program" --verbosity=10 "$raw")
wrapped_time=$(best "$program" --verbosity=10 "$wrapped")
raw_rss=$(max_rss_kb "$raw")
wrapped_rss=$(max_rss_kb "$wrapped")

echo "program: $program ($(stat -c %s "$wrapped") bytes of $format, $(stat -c %s "$raw") of raw DV)"
printf 'dd (%s)            %6.3f s\n' "$format" "$dd_time"
printf 'trelvox raw DV      %6.3f s  %8s kB max RSS\n' "$raw_time" "$raw_rss"
printf 'trelvox %s         %6.3f s  %8s kB max RSS\n' "$format" "$wrapped_time" "$wrapped_rss"
printf '%s / raw           %6.2f (target at most %s)\n' "$format" "$(echo "$wrapped_time / $raw_time" | bc -l)" "$target_raw"
printf '%s / dd            %6.2f (target at most 4)\n' "$format" "$(echo "$wrapped_time / $dd_time" | bc -l)"
printf 'RSS %s - raw       %6d kB (target at most 1024)\n' "$format" "$((wrapped_rss - raw_rss))"

if [ "$format" = avi ] && command -v strace >/dev/null; then
  # Bytes read from the file: the movi payload once, and a little more for the headers and the index. Every
  # thread's reads count (the read-ahead reads on threads of its own, through a descriptor of its own), one file of
  # calls per thread so that none is split in two.
  strace -ff -y -e trace=read,pread64 -o "$folder/reads" "$program" --verbosity=10 "$wrapped" >/dev/null 2>&1
  read_bytes=$(cat "$folder"/reads.* | awk -v file="<$(realpath "$wrapped")>" \
    'index($0, file) { n = $NF; if (n ~ /^[0-9]+$/) sum += n } END { print sum + 0 }')
  printf 'bytes read          %d of %d (%.3f times the file)\n' "$read_bytes" "$(stat -c %s "$wrapped")" \
    "$(echo "$read_bytes / $(stat -c %s "$wrapped")" | bc -l)"
fi

if [ "$opendml" = 1 ] && [ "$format" = avi ]; then
  # 7,650 frames (1.1 GB): past 1 GiB ffmpeg writes OpenDML indexes and an AVIX form.
  rm -f "$wrapped"
  for _ in $(seq 106); do cat "$fixture"; done >>"$raw"
  ffmpeg -v error -f dv -i "$raw" -map 0:v -c:v copy -f avi "$wrapped"
  raw_lines=$("$program" --verbosity=10 "$raw" | grep -c "^ *[0-9]" || true)
  wrapped_lines=$("$program" --verbosity=10 "$wrapped" | grep -c "^ *[0-9]" || true)
  echo "OpenDML remux: $(stat -c %s "$wrapped") bytes, $wrapped_lines frame lines (raw DV: $raw_lines)"
  [ "$raw_lines" = "$wrapped_lines" ] || { echo "container_vs_raw: the OpenDML remux lost frames" >&2; exit 1; }
fi
