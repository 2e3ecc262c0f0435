#!/usr/bin/env bash
# An ADM document of 4,096 objects and 4,096 track UIDs (each object naming one UID, one content naming every object),
# declaring the AdvSS and Dolby E emission profiles and named as a Dolby Atmos master, so that every check across
# items runs: read, checked and described through the list interface with the ADM parser forced
# (build/bench/Adm_Read_Tool). Best of three runs from the page cache; the checks must end in seconds.
#
#   bench/adm_document_checks.sh [Adm_Read_Tool] [scratch folder]
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build/bench/Adm_Read_Tool}
scratch=${2:-${TMPDIR:-/tmp}}
for tool in python3 /usr/bin/time; do
  if ! command -v "$tool" >/dev/null; then
    echo "adm_document_checks: $tool is needed" >&2
    exit 1
  fi
done
if [ ! -x "$program" ]; then
  echo "adm_document_checks: no program $program (build the tree with TRELVOX_BENCH=ON, or name it)" >&2
  exit 1
fi
folder=$(mktemp -d "$scratch/adm-document-checks-XXXXXX")
trap 'rm -rf "$folder"' EXIT
file="$folder/objects.xml"

python3 - "$file" <<'PY'
import sys

count = 4096
with open(sys.argv[1], "w") as out:
    out.write('<?xml version="1.0" encoding="UTF-8"?>\n<audioFormatExtended version="ITU-R_BS.2076-2">\n')
    out.write('<audioProgramme audioProgrammeID="APR_1001" audioProgrammeName="Atmos_Master">'
              '<audioContentIDRef>ACO_1001</audioContentIDRef></audioProgramme>\n')
    out.write('<audioContent audioContentID="ACO_1001" audioContentName="Content 1">\n')
    for i in range(count):
        out.write('<audioObjectIDRef>AO_%04X</audioObjectIDRef>\n' % (0x1001 + i))
    out.write('</audioContent>\n')
    for i in range(count):
        out.write('<audioObject audioObjectID="AO_%04X" audioObjectName="Object %d">'
                  '<audioPackFormatIDRef>AP_00031001</audioPackFormatIDRef>'
                  '<audioTrackUIDRef>ATU_%08X</audioTrackUIDRef></audioObject>\n' % (0x1001 + i, i, i + 1))
    out.write('<audioPackFormat audioPackFormatID="AP_00031001" audioPackFormatName="Objects" typeLabel="0003">'
              '<audioChannelFormatIDRef>AC_00031001</audioChannelFormatIDRef></audioPackFormat>\n')
    out.write('<audioChannelFormat audioChannelFormatID="AC_00031001" audioChannelFormatName="Object" '
              'typeLabel="0003"><audioBlockFormat audioBlockFormatID="AB_00031001_00000001">'
              '<position coordinate="azimuth">0</position><position coordinate="elevation">0</position>'
              '</audioBlockFormat></audioChannelFormat>\n')
    for i in range(count):
        out.write('<audioTrackUID UID="ATU_%08X" sampleRate="48000" bitDepth="24">'
                  '<audioChannelFormatIDRef>AC_00031001</audioChannelFormatIDRef>'
                  '<audioPackFormatIDRef>AP_00031001</audioPackFormatIDRef></audioTrackUID>\n' % (i + 1))
    out.write('<profileList><profile profileName="AdvSS Emission S-ADM Profile" profileVersion="1" '
              'profileLevel="2">ITU-R BS.[ADM-NGA-EMISSION]-0</profile><profile profileName="Dolby E ADM and '
              'S-ADM Profile for emission" profileVersion="1" profileLevel="1">Dolby E ADM and S-ADM Profile for '
              'emission</profile></profileList>\n')
    out.write('</audioFormatExtended>\n')
PY
size=$(stat -c %s "$file")
cat "$file" >/dev/null

best=""
for _ in 1 2 3; do
  /usr/bin/time -f "%e %M" -o "$folder/time" "$program" "$file" >"$folder/out" 2>/dev/null
  read -r elapsed memory <"$folder/time"
  if [ -z "$best" ] || python3 -c "import sys; sys.exit(0 if $elapsed < ${best% *} else 1)"; then
    best="$elapsed $memory"
  fi
done
python3 - "$size" $best <<'PY'
import sys
size, elapsed, memory = int(sys.argv[1]), float(sys.argv[2]), int(sys.argv[3])
print("document %.1f MB, 4,096 objects and track UIDs: read, checked and described in %.2f s, peak %.0f MB"
      % (size / 1e6, elapsed, memory / 1024))
PY
