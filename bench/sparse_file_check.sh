#!/usr/bin/env bash
# Manual check of a large source with nothing in it: trelvox on a sparse file of zeros (4 GB by default) must end
# without a crash, in bounded memory, and its report must name the file with no frame. Prints the report, the exit
# code, the wall time and the maximum resident set size. The file is made in a temporary folder and removed. With a
# third argument, the file begins with the bytes of that file (a few DV frames) and the zeros follow: the whole
# size is then read, and the zeros after the last whole frame belong to no frame (its frames are reported, exit
# code 0). Without it the file holds no DV: it is reported without frames, told on the error output, exit code 1.
#
#   bench/sparse_file_check.sh [trelvox program, default build/cli/trelvox] [size for truncate, default 4G] [head]
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build/cli/trelvox}
size=${2:-4G}
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
if [ $# -ge 3 ]; then cp "$3" "$folder/zeros.dv"; fi
truncate -s "$size" "$folder/zeros.dv"

code=0
/usr/bin/time -v "$program" --header --footer "$folder/zeros.dv" >"$folder/report.txt" 2>"$folder/time.txt" || code=$?
echo "--- report"
cat "$folder/report.txt"
echo "--- exit code $code"
grep -E 'Elapsed \(wall clock\)|Maximum resident set size' "$folder/time.txt"
if grep -q 'Command terminated by signal' "$folder/time.txt"; then
  grep 'Command terminated by signal' "$folder/time.txt"
  exit 1
fi
