#!/usr/bin/env bash
# An ADM document of 16 Objects channel formats with 20,000 blocks each (about 110 MB) read, checked and described
# through the list interface with the ADM parser forced (build/bench/Adm_Read_Tool), against
# `xmllint --stream --noout` reading the same file, both from the page cache, in one run. Best of three runs each;
# the ratio library / xmllint (target: at most 1). Then the peak memory of the library on that document against the
# same document with a tenth of the blocks (target: less than 10 % apart, judged blocks being dropped).
#
#   bench/adm_vs_xmllint.sh [Adm_Read_Tool] [scratch folder] [blocks per channel format]
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build/bench/Adm_Read_Tool}
scratch=${2:-${TMPDIR:-/tmp}}
blocks=${3:-20000}
for tool in xmllint python3 /usr/bin/time; do
  if ! command -v "$tool" >/dev/null; then
    echo "adm_vs_xmllint: $tool is needed" >&2
    exit 1
  fi
done
if [ ! -x "$program" ]; then
  echo "adm_vs_xmllint: no program $program (build the default tree first, or name it)" >&2
  exit 1
fi
folder=$(mktemp -d "$scratch/adm-vs-xmllint-XXXXXX")
trap 'rm -rf "$folder"' EXIT
file="$folder/objects.xml"
small="$folder/objects-small.xml"

write_document() { # file, blocks per channel format
  python3 bench/write_adm_objects.py "$1" "$2"
}
write_document "$file" "$blocks"
write_document "$small" $((blocks / 10))
size=$(stat -c %s "$file")
cat "$file" >/dev/null

best() { # command... : the best elapsed time of three runs
  local best_time=""
  for _ in 1 2 3; do
    /usr/bin/time -f "%e" -o "$folder/time" "$@" >"$folder/out" 2>/dev/null
    read -r elapsed <"$folder/time"
    if [ -z "$best_time" ] || python3 -c "import sys; sys.exit(0 if $elapsed < $best_time else 1)"; then
      best_time=$elapsed
    fi
  done
  echo "$best_time"
}

library_time=$(best "$program" "$file")
xmllint_time=$(best xmllint --stream --noout "$file")
"$program" "$file"
/usr/bin/time -f "%M" -o "$folder/peak" "$program" "$file" >/dev/null
read -r peak <"$folder/peak"
/usr/bin/time -f "%M" -o "$folder/peak" "$program" "$small" >/dev/null
read -r small_peak <"$folder/peak"
python3 - "$size" "$library_time" "$xmllint_time" "$peak" "$small_peak" "$blocks" <<'PY'
import sys
size, library, xmllint = int(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3])
peak, small_peak, blocks = int(sys.argv[4]), int(sys.argv[5]), int(sys.argv[6])
print("document %.1f MB; library %.2f s, xmllint --stream %.2f s: ratio %.2f (target at most 1)"
      % (size / 1e6, library, xmllint, library / max(xmllint, 0.01)))
print("peak memory %.1f MB with %d blocks per channel format, %.1f MB with %d: %+.1f %% (target below 10 %%)"
      % (peak / 1e3, blocks, small_peak / 1e3, blocks // 10, 100.0 * (peak - small_peak) / max(small_peak, 1)))
PY
