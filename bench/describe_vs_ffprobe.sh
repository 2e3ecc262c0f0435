#!/usr/bin/env bash
# What describing a large file costs: the library's report (`print_report JSON`, default parse speed) against
# `ffprobe -show_format -show_streams` on the same file of at least 500 MB, for MP4, QuickTime, Matroska with small
# and with large frames, WebM, AVI, MXF OP1a, MPEG-TS, MPEG-PS, FLV, ASF and Ogg. Each file is made by ffmpeg (run
# by hand: short sources encoded once, then repeated with -stream_loop and -c copy) in one temporary folder, measured
# and removed before the next is made. Per file:
#   - warm: both programs in paired runs from the page cache (7 pairs), the medians and the median of the ratios,
#     of wall time and of processor time (on a busy machine the wall time also holds the waits for a processor);
#   - evicted: the same with the file dropped from the page cache before each run (3 pairs; bench/Page_Cache_Tool,
#     posix_fadvise DONTNEED);
#   - read: the bytes of the file each program read, counted as the file's pages in the page cache after a run on
#     the evicted file with the system's read-ahead turned off for the program (bench/no_read_ahead.c, loaded with
#     LD_PRELOAD), and, as "cached", the same with read-ahead (what the system read for it).
# Goals: the library at most 1.0 times ffprobe's time, warm and evicted, and at most 32 MiB read per file.
#
#   bench/describe_vs_ffprobe.sh [--reports DIR] [--before PRINT_REPORT] [--formats "mp4 mkv-large ..."]
#                                [print_report] [Page_Cache_Tool]
#
# --reports keeps each file's JSON report in DIR (FORMAT.json); --before also measures another build's print_report
# (the ratios and bytes read of "before" columns, its reports as FORMAT.before.json). Needs ffmpeg, ffprobe, cc and a
# default build (build/tests/print_report, build/bench/Page_Cache_Tool).
set -euo pipefail
cd "$(dirname "$0")/.."
reports=""
before=""
formats="mp4 mov mkv-small mkv-large webm avi mxf ts ps flv asf ogg"
while [ $# -gt 0 ]; do
  case "$1" in
    --reports)
      reports=$(realpath "$2")
      mkdir -p "$reports"
      shift 2
      ;;
    --formats)
      formats=$2
      shift 2
      ;;
    --before)
      before=$(realpath "$2")
      shift 2
      ;;
    *) break ;;
  esac
done
program=${1:-build/tests/print_report}
page_cache=${2:-build/bench/Page_Cache_Tool}
for tool in ffmpeg ffprobe cc bc; do
  if ! command -v "$tool" >/dev/null; then
    echo "describe_vs_ffprobe: $tool is needed" >&2
    exit 1
  fi
done
for file in "$program" "$page_cache"; do
  if [ ! -x "$file" ]; then
    echo "describe_vs_ffprobe: no program $file (build the default tree first, or name it)" >&2
    exit 1
  fi
done

folder=$(mktemp -d /tmp/describe-vs-ffprobe-XXXXXX)
trap 'rm -rf "$folder"' EXIT
cc -O2 -shared -fPIC -o "$folder/no_read_ahead.so" bench/no_read_ahead.c -ldl

# Sources, ten seconds each, encoded once when a format first needs them. Noise keeps the frames large.
picture() { echo "testsrc2=size=$1:rate=25,noise=alls=12:allf=t"; }
tone="sine=frequency=440:sample_rate=48000"
source_of() {
  local name=$1 file
  case "$name" in
    h264) file=$folder/h264.mp4 ;;
    mpeg2) file=$folder/mpeg2.mkv ;;
    mpeg2-intra) file=$folder/mpeg2-intra.mkv ;;
    vp8) file=$folder/vp8.webm ;;
    mpeg4) file=$folder/mpeg4.avi ;;
    wmv) file=$folder/wmv.asf ;;
    theora) file=$folder/theora.ogg ;;
  esac
  if [ ! -s "$file" ]; then
    local encode=(ffmpeg -v error -y -f lavfi -i "$(picture 1280x720)" -f lavfi -i "$tone" -t 10)
    case "$name" in
      h264) "${encode[@]}" -c:v libx264 -preset ultrafast -qp 14 -g 50 -c:a aac -b:a 192k "$file" ;;
      mpeg2) "${encode[@]}" -c:v mpeg2video -b:v 45M -maxrate 45M -bufsize 10M -g 12 -c:a mp2 -b:a 192k "$file" ;;
      mpeg2-intra)
        ffmpeg -v error -y -f lavfi -i "$(picture 1920x1080)" -f lavfi -i "$tone" -t 10 -c:v mpeg2video -b:v 110M \
          -maxrate 115M -minrate 100M -bufsize 20M -g 1 -c:a mp2 -b:a 192k "$file"
        ;;
      vp8) "${encode[@]}" -c:v libvpx -deadline realtime -cpu-used 8 -b:v 40M -c:a libvorbis "$file" ;;
      mpeg4) "${encode[@]}" -c:v mpeg4 -q:v 2 -g 50 -c:a mp2 -b:a 192k "$file" ;;
      wmv) "${encode[@]}" -c:v wmv2 -b:v 40M -c:a wmav2 -b:a 192k "$file" ;;
      theora) "${encode[@]}" -c:v libtheora -q:v 10 -c:a libvorbis "$file" ;;
    esac
  fi
  echo "$file"
}

# The file of a format, at least 520 MB: its source repeated, remuxed (sound converted where the format asks).
make_file() {
  local format=$1 source out muxer extra=()
  case "$format" in
    mp4) source=$(source_of h264) muxer=mp4 ;;
    mov) source=$(source_of h264) muxer=mov extra=(-c:a pcm_s16le) ;;
    mkv-small) source=$(source_of mpeg2) muxer=matroska ;;
    mkv-large) source=$(source_of mpeg2-intra) muxer=matroska ;;
    webm) source=$(source_of vp8) muxer=webm ;;
    avi) source=$(source_of mpeg4) muxer=avi ;;
    mxf) source=$(source_of mpeg2) muxer=mxf extra=(-c:a pcm_s16le) ;;
    ts) source=$(source_of mpeg2) muxer=mpegts ;;
    ps) source=$(source_of mpeg2) muxer=vob ;;
    flv) source=$(source_of h264) muxer=flv ;;
    asf) source=$(source_of wmv) muxer=asf ;;
    ogg) source=$(source_of theora) muxer=ogg ;;
    *)
      echo "describe_vs_ffprobe: unknown format $format" >&2
      exit 1
      ;;
  esac
  out=$folder/big.$format
  local size loops
  size=$(stat -c %s "$source")
  loops=$(((520000000 + size - 1) / size))
  if [ "$format" = mxf ]; then
    # The MXF muxer takes the repeated source's time stamps only once they run on, as a transport stream has them.
    ffmpeg -v error -y -stream_loop $((loops - 1)) -i "$source" -map 0 -c copy -f mpegts "$folder/loop.ts"
    ffmpeg -v error -y -i "$folder/loop.ts" -map 0 -c copy "${extra[@]}" -f "$muxer" "$out"
    rm -f "$folder/loop.ts"
  else
    ffmpeg -v error -y -stream_loop $((loops - 1)) -i "$source" -map 0 -c copy "${extra[@]}" -f "$muxer" "$out"
  fi
  echo "$out"
}

# Wall time and processor time (user and system) in seconds of one run, the output thrown away.
wall() {
  local TIMEFORMAT="%R %U %S"
  { time "$@" >/dev/null 2>&1; } 2>&1 | awk '{ print $1, $2 + $3 }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Bytes of the file read by one run on the evicted file; with "plain", read-ahead stays on.
bytes_read() {
  local file=$1 mode=$2
  shift 2
  "$page_cache" evict "$file"
  if [ "$mode" = plain ]; then
    "$@" >/dev/null 2>&1
  else
    LD_PRELOAD=$folder/no_read_ahead.so "$@" >/dev/null 2>&1
  fi
  "$page_cache" resident "$file"
}

mib() { echo "scale=1; $1 / 1048576" | bc -l; }

# Paired runs of a library program and ffprobe on the file: "warm_lib warm_probe warm_ratio warm_cpu_ratio cold_lib
# cold_probe cold_ratio" (medians; the processor-time ratio of the warm runs shows what a busy machine's waits hide).
paired() {
  local file=$1 library=("$2" JSON "$1") probe=(ffprobe -v error -show_format -show_streams "$1")
  local lib_times="" probe_times="" ratios="" cpu_ratios="" l lc p pc answer=""
  cat "$file" >/dev/null
  for _ in 1 2 3 4 5 6 7; do
    read -r l lc < <(wall "${library[@]}")
    read -r p pc < <(wall "${probe[@]}")
    lib_times+="$l"$'\n' probe_times+="$p"$'\n' ratios+="$(echo "$l / $p" | bc -l)"$'\n'
    cpu_ratios+="$(echo "$lc / $pc" | bc -l)"$'\n'
  done
  answer="$(printf '%s' "$lib_times" | median) $(printf '%s' "$probe_times" | median) $(printf '%s' "$ratios" | median)"
  answer+=" $(printf '%s' "$cpu_ratios" | median)"
  lib_times="" probe_times="" ratios=""
  for _ in 1 2 3; do
    "$page_cache" evict "$file"
    read -r l _ < <(wall "${library[@]}")
    "$page_cache" evict "$file"
    read -r p _ < <(wall "${probe[@]}")
    lib_times+="$l"$'\n' probe_times+="$p"$'\n' ratios+="$(echo "$l / $p" | bc -l)"$'\n'
  done
  echo "$answer $(printf '%s' "$lib_times" | median) $(printf '%s' "$probe_times" | median)" \
    "$(printf '%s' "$ratios" | median)"
}

header=$(printf '%-10s %5s | %7s %7s %5s %5s | %7s %7s %5s | %7s %7s | %7s %7s' format MB lib_warm ffp_warm ratio cpu \
  lib_evi ffp_evi ratio lib_MiB ffp_MiB lib_ra ffp_ra)
[ -n "$before" ] && header+=$(printf ' | %6s %6s %7s' b_warm b_evi b_MiB)
echo "$header"
for format in $formats; do
  file=$(make_file "$format")
  if [ -n "$reports" ]; then "$program" JSON "$file" >"$reports/$format.json"; fi
  read -r warm_lib warm_probe warm_ratio warm_cpu cold_lib cold_probe cold_ratio < <(paired "$file" "$program")
  lib_read=$(bytes_read "$file" exact "$program" JSON "$file")
  probe_read=$(bytes_read "$file" exact ffprobe -v error -show_format -show_streams "$file")
  lib_cached=$(bytes_read "$file" plain "$program" JSON "$file")
  probe_cached=$(bytes_read "$file" plain ffprobe -v error -show_format -show_streams "$file")
  line=$(printf '%-10s %5d | %7.3f %7.3f %5.2f %5.2f | %7.3f %7.3f %5.2f | %7.1f %7.1f | %7.1f %7.1f' "$format" \
    $(($(stat -c %s "$file") / 1000000)) "$warm_lib" "$warm_probe" "$warm_ratio" "$warm_cpu" "$cold_lib" "$cold_probe" \
    "$cold_ratio" "$(mib "$lib_read")" "$(mib "$probe_read")" "$(mib "$lib_cached")" "$(mib "$probe_cached")")
  if [ -n "$before" ]; then
    if [ -n "$reports" ]; then "$before" JSON "$file" >"$reports/$format.before.json"; fi
    read -r _ _ b_warm _ _ _ b_cold < <(paired "$file" "$before")
    b_read=$(bytes_read "$file" exact "$before" JSON "$file")
    line+=$(printf ' | %6.2f %6.2f %7.1f' "$b_warm" "$b_cold" "$(mib "$b_read")")
  fi
  echo "$line"
  rm -f "$file"
done
echo "goals: ratio at most 1.00 warm and evicted (lib_evi against ffp_evi); lib_MiB at most 32 (lib_ra, ffp_ra:"
echo "the same with the system's read-ahead; cpu: the processor-time ratio of the warm runs)"
