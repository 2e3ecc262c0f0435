#!/usr/bin/env bash
# A stand-alone ADM document of about 63 MB (16 Objects channel formats of 14,600 blocks, bench/write_adm_objects.py)
# described as a user's file is, every parser tried in turn (`print_report JSON FILE`), against the same report with
# the ADM parser forced (`print_report JSON File_ForceParser=Adm FILE`), both from the page cache, in paired runs
# (forced, then tried, seven times): the medians of the wall time and of the maximum resident size of each, and the
# medians of the paired ratios. Target: at most 1.5 in time and in memory (the XML trials before the ADM parser's look
# at the document's root element and refuse it at its start, none holding or parsing it).
#
#   bench/adm_trials_vs_forced.sh [print_report] [scratch folder] [blocks per channel format]
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build/tests/print_report}
scratch=${2:-${TMPDIR:-/tmp}}
blocks=${3:-14600}
runs=7
for tool in python3 /usr/bin/time; do
  if ! command -v "$tool" >/dev/null; then
    echo "adm_trials_vs_forced: $tool is needed" >&2
    exit 1
  fi
done
if [ ! -x "$program" ]; then
  echo "adm_trials_vs_forced: no program $program (build the default tree first, or name it)" >&2
  exit 1
fi
folder=$(mktemp -d "$scratch/adm-trials-XXXXXX")
trap 'rm -rf "$folder"' EXIT
file="$folder/objects.xml"
python3 bench/write_adm_objects.py "$file" "$blocks"
cat "$file" >/dev/null

# Wall seconds and maximum resident kilobytes of one run: "wall kB".
measured() {
  /usr/bin/time -f "%e %M" -o "$folder/time" "$@" >"$folder/out" 2>/dev/null
  cat "$folder/time"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

: >"$folder/pairs"
for _ in $(seq "$runs"); do
  read -r forced_time forced_memory < <(measured "$program" JSON File_ForceParser=Adm "$file")
  read -r tried_time tried_memory < <(measured "$program" JSON "$file")
  echo "$forced_time $forced_memory $tried_time $tried_memory" >>"$folder/pairs"
done
"$program" "JSON" "$file" | grep -q '"Format": *"ADM"' || echo "adm_trials_vs_forced: the document was not read as ADM" >&2
echo "document $(stat -c %s "$file") bytes, $runs pairs (medians)"
printf 'forced  %7.2f s  %8d kB\n' "$(awk '{ print $1 }' "$folder/pairs" | median)" \
  "$(awk '{ print $2 }' "$folder/pairs" | median)"
printf 'tried   %7.2f s  %8d kB\n' "$(awk '{ print $3 }' "$folder/pairs" | median)" \
  "$(awk '{ print $4 }' "$folder/pairs" | median)"
printf 'ratio   %7.2f    %8.2f     (tried / forced, target at most 1.5 each)\n' \
  "$(awk '{ print ($1 > 0 ? $3 / $1 : 0) }' "$folder/pairs" | median)" \
  "$(awk '{ print ($2 > 0 ? $4 / $2 : 0) }' "$folder/pairs" | median)"
