#!/usr/bin/env bash
# Manual check of what the QuickTime wrapper costs: trelvox --verbosity=10 on a 720 MB movie (5,000 DV frames, 200
# copies of tests/fixtures/pal-damaged-25.dv rewrapped by ffmpeg) against the same frames as a raw DV file and
# against dd reading the movie, all three from the page cache, in the same run. Prints the best of three wall times
# of each, the two ratios (targets: movie at most 1.25 times raw, at most 4 times dd) and the maximum resident size
# of the two trelvox runs (target: the movie within 1 MB of the raw file). The two reports must be equal apart from
# the file name. Needs ffmpeg to make the movie; the files are made in a temporary folder and removed at the end.
#
#   bench/movie_vs_raw.sh [trelvox program, default build/cli/trelvox]
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build/cli/trelvox}
fixture=tests/fixtures/pal-damaged-25.dv
if [ ! -x "$program" ]; then
  echo "movie_vs_raw: no program $program (build first, or name it)" >&2
  exit 1
fi
if ! command -v ffmpeg >/dev/null; then
  echo "movie_vs_raw: ffmpeg is needed to make the movie" >&2
  exit 1
fi

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
raw=$folder/big.dv
movie=$folder/big.mov
for _ in $(seq 200); do cat "$fixture"; done >"$raw"
ffmpeg -v error -stream_loop 199 -i "$fixture" -map 0:v -c:v copy -f mov "$movie"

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
cat "$raw" "$movie" >/dev/null

"$program" --verbosity=10 --footer "$raw" | sed "s|$raw|NAME|g" >"$folder/raw.txt"
"$program" --verbosity=10 --footer "$movie" | sed "s|$movie|NAME|g" >"$folder/movie.txt"
if ! cmp -s "$folder/raw.txt" "$folder/movie.txt"; then
  echo "movie_vs_raw: the movie's report differs from the raw file's" >&2
  diff "$folder/raw.txt" "$folder/movie.txt" | head -20 >&2
  exit 1
fi

dd_time=$(best dd if="$movie" of=/dev/null bs=64k)
raw_time=$(best "$program" --verbosity=10 "$raw")
movie_time=$(best "$program" --verbosity=10 "$movie")
raw_rss=$(max_rss_kb "$raw")
movie_rss=$(max_rss_kb "$movie")

echo "program: $program ($(stat -c %s "$movie") bytes of movie, $(stat -c %s "$raw") of raw DV)"
printf 'dd (movie)          %6.3f s\n' "$dd_time"
printf 'trelvox raw DV      %6.3f s  %8s kB max RSS\n' "$raw_time" "$raw_rss"
printf 'trelvox movie       %6.3f s  %8s kB max RSS\n' "$movie_time" "$movie_rss"
printf 'movie / raw         %6.2f (target at most 1.25)\n' "$(echo "$movie_time / $raw_time" | bc -l)"
printf 'movie / dd          %6.2f (target at most 4)\n' "$(echo "$movie_time / $dd_time" | bc -l)"
printf 'RSS movie - raw     %6d kB (target at most 1024)\n' "$((movie_rss - raw_rss))"
