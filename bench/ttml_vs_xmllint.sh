#!/usr/bin/env bash
# A TTML document of 200,000 paragraphs of two lines (about 24 MB) described through the list interface, without an
# event callback (build/bench/Ttml_Read_Tool), against `xmllint --noout` parsing the same file, both from the page
# cache, in one run. Best of three runs each; the ratio library / xmllint (target: at most 3) and the library's peak
# memory against the document's size (target: below 4 times).
#
#   bench/ttml_vs_xmllint.sh [Ttml_Read_Tool] [scratch folder]
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build/bench/Ttml_Read_Tool}
scratch=${2:-${TMPDIR:-/tmp}}
for tool in xmllint python3 /usr/bin/time; do
  if ! command -v "$tool" >/dev/null; then
    echo "ttml_vs_xmllint: $tool is needed" >&2
    exit 1
  fi
done
if [ ! -x "$program" ]; then
  echo "ttml_vs_xmllint: no program $program (build the default tree first, or name it)" >&2
  exit 1
fi
folder=$(mktemp -d "$scratch/ttml-vs-xmllint-XXXXXX")
trap 'rm -rf "$folder"' EXIT
file="$folder/captions.ttml"

python3 - "$file" <<'PY'
import sys

def stamp(ms):
    return "%02d:%02d:%02d.%03d" % (ms // 3600000, ms // 60000 % 60, ms // 1000 % 60, ms % 1000)

with open(sys.argv[1], "w") as out:
    out.write('<?xml version="1.0" encoding="utf-8"?>\n<tt xmlns="http://www.w3.org/ns/ttml" '
              'xmlns:ttp="http://www.w3.org/ns/ttml#parameter" ttp:frameRate="25" xml:lang="en">\n'
              '<body>\n<div>\n')
    for k in range(200000):
        start = k * 2000
        out.write('<p begin="%s" end="%s"><span>Line %d of the text</span><br/>the second line</p>\n'
                  % (stamp(start), stamp(start + 1800), k))
    out.write('</div>\n</body>\n</tt>\n')
PY
size=$(stat -c %s "$file")
cat "$file" >/dev/null

best() { # command... : the best elapsed time of three runs, and the peak memory (KiB) of the best
  local best_time="" best_memory=""
  for _ in 1 2 3; do
    /usr/bin/time -f "%e %M" -o "$folder/time" "$@" >"$folder/out" 2>/dev/null
    read -r elapsed memory <"$folder/time"
    if [ -z "$best_time" ] || python3 -c "import sys; sys.exit(0 if $elapsed < $best_time else 1)"; then
      best_time=$elapsed
      best_memory=$memory
    fi
  done
  echo "$best_time $best_memory"
}

read -r library_time library_memory < <(best "$program" "$file")
read -r xmllint_time _ < <(best xmllint --noout "$file")
"$program" "$file"
python3 - "$size" "$library_time" "$library_memory" "$xmllint_time" <<'PY'
import sys
size, library, memory, xmllint = int(sys.argv[1]), float(sys.argv[2]), int(sys.argv[3]) * 1024, float(sys.argv[4])
print("document %.1f MB; library %.2f s, xmllint %.2f s: ratio %.2f (target 3); peak memory %.1f MB, %.2f times the "
      "document (target below 4)" % (size / 1e6, library, xmllint, library / xmllint, memory / 1e6, memory / size))
PY
