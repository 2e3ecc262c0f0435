#!/usr/bin/env bash
# Installs the build tree BUILD into a fresh prefix, builds the consumer project beside this script against it with
# COMPILER, and runs the installed command and the consumer on SAMPLE.
#   check_install.sh BUILD COMPILER SAMPLE
set -euo pipefail
build=$1 compiler=$2 sample=$3
scratch=$(mktemp -d "${TMPDIR:-/tmp}/trelvox-install.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
cmake_dir=$scratch/prefix/lib/cmake/OrbicleLib
for installed in bin/trelvox include/orbicle/core/AnalysisList.h include/orbicle/config/Stream_Kind.h \
                 include/orbicle/WideString.h lib/cmake/OrbicleLib/OrbicleLibConfig.cmake \
                 lib/cmake/OrbicleLib/OrbicleLibConfigVersion.cmake; do
  [ -e "$scratch/prefix/$installed" ] || { echo "not installed: $installed" >&2; exit 1; }
done
# The installed programs and libraries carry no debug information (the build tree keeps it).
for installed in bin/trelvox lib/liborbicle.a lib/libvosk.a; do
  if readelf -S -W "$scratch/prefix/$installed" | grep -q '\.debug_info'; then
    echo "installed with debug information: $installed" >&2; exit 1
  fi
done
# The version file takes every 1.x from the consumer's 1.4 on, and no other major version.
printf '%s\n' 'string(REPLACE "." ";" parts "${PACKAGE_FIND_VERSION}")' \
  'list(GET parts 0 PACKAGE_FIND_VERSION_MAJOR)' \
  'include("${version_file}")' \
  'if(NOT PACKAGE_VERSION_COMPATIBLE STREQUAL expected)' \
  '  message(FATAL_ERROR "version ${PACKAGE_VERSION}, asked for ${PACKAGE_FIND_VERSION}: compatible ${PACKAGE_VERSION_COMPATIBLE}")' \
  'endif()' >"$scratch/check_version.cmake"
for asked in 1.4:TRUE 1.0:TRUE 1.9:FALSE 2.0:FALSE 0.9:FALSE; do
  cmake -Dversion_file="$cmake_dir/OrbicleLibConfigVersion.cmake" -DPACKAGE_FIND_VERSION="${asked%%:*}" \
        -Dexpected="${asked##*:}" -P "$scratch/check_version.cmake"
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
