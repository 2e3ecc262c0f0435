#!/usr/bin/env bash
# Manual check of what reading a URL costs: trelvox --verbosity=10 on 5,000 DV frames (200 copies of
# tests/fixtures/pal-damaged-25.dv, 720 MB) served over HTTP on 127.0.0.1 from the page cache, against the sum of
# curl fetching the same URL to /dev/null and trelvox on the local file, all in the same run. Prints the best of
# three wall times of each and the ratio, with the target: the URL at most 1.2 times the sum. The two reports must
# be equal apart from the name. The server is Python's http.server (a plain read needs no byte ranges); the file is
# made in a temporary folder and removed at the end.
#
#   bench/url_vs_local.sh [trelvox program, default build/cli/trelvox]
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build/cli/trelvox}
fixture=tests/fixtures/pal-damaged-25.dv
for tool in python3 curl; do
  command -v "$tool" >/dev/null || { echo "url_vs_local: $tool is needed" >&2; exit 1; }
done
[ -x "$program" ] || { echo "url_vs_local: no program $program (build first)" >&2; exit 1; }

scratch=$(mktemp -d)
server=""
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

for _ in $(seq 200); do cat "$fixture"; done >"$scratch/big.dv"
cat "$scratch/big.dv" >/dev/null # into the page cache

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server --bind 127.0.0.1 --directory "$scratch" "$port" >/dev/null 2>&1 &
server=$!
url="http://127.0.0.1:$port/big.dv"
for _ in $(seq 50); do
  curl -s -o /dev/null -r 0-0 "$url" && break
  sleep 0.1
done

best() { # best wall time in seconds of three runs of the command
  local best_time="" start end elapsed
  for _ in 1 2 3; do
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    elapsed=$(echo "$end - $start" | bc)
    if [ -z "$best_time" ] || [ "$(echo "$elapsed < $best_time" | bc)" = 1 ]; then best_time=$elapsed; fi
  done
  echo "$best_time"
}

fetch=$(best curl -s -o /dev/null "$url")
local_time=$(best "$program" --verbosity=10 "$scratch/big.dv")
url_time=$(best "$program" --verbosity=10 "$url")
ratio=$(echo "scale=3; $url_time / ($fetch + $local_time)" | bc)
echo "curl to /dev/null:      ${fetch} s"
echo "trelvox, local file:    ${local_time} s"
echo "trelvox, URL:           ${url_time} s"
echo "URL / (curl + local):   ${ratio} (target at most 1.2)"

"$program" --verbosity=10 "$scratch/big.dv" | sed "s|$scratch/big.dv|<source>|g" >"$scratch/local.txt"
"$program" --verbosity=10 "$url" | sed "s|$url|<source>|g" >"$scratch/url.txt"
if cmp -s "$scratch/local.txt" "$scratch/url.txt"; then
  echo "reports: equal apart from the name"
else
  echo "reports: DIFFERENT" >&2
  exit 1
fi
