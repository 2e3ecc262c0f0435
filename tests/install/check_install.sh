#!/usr/bin/env bash
# Installs the build tree BUILD into a fresh prefix, builds the consumer project beside this script against it with
# COMPILER, and runs the installed command and the consumer on SAMPLE.
#   check_install.sh BUILD COMPILER SAMPLE
set -euo pipefail
build=$1 compiler=$2 sample=$3
scratch=$(mktemp -d "${TMPDIR:-/tmp}/trelvox-install.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
for installed in bin/trelvox include/orbicle/core/AnalysisList.h include/orbicle/config/Stream_Kind.h \
                 include/orbicle/WideString.h lib/cmake/OrbicleLib/OrbicleLibConfig.cmake; do
  [ -e "$scratch/prefix/$installed" ] || { echo "not installed: $installed" >&2; exit 1; }
done
# Only the list interface's headers: nothing of the library's inside.
headers=$(find "$scratch/prefix/include" -type f | wc -l)
[ "$headers" -eq 3 ] || { echo "installed $headers headers, expected 3" >&2; exit 1; }
"$scratch/prefix/bin/trelvox" "$sample" >"$scratch/trelvox.txt"
grep -q "01:23:47;28" "$scratch/trelvox.txt" || { cat "$scratch/trelvox.txt" >&2; exit 1; }
CCACHE_DISABLE=1 cmake -S "$(dirname "$0")/consumer" -B "$scratch/consumer" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_PREFIX_PATH="$scratch/prefix" >/dev/null
cmake --build "$scratch/consumer" >/dev/null
output=$("$scratch/consumer/consumer" "$sample")
echo "$output"
[ "$output" = "DV 90" ] || { echo "expected \"DV 90\"" >&2; exit 1; }
