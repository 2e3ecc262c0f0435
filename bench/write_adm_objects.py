#!/usr/bin/env python3
# Writes an ADM document of 16 Objects channel formats with BLOCKS audio blocks each (about 4.3 kB per block over
# the 16 formats: 20,000 blocks make about 86 MB, 14,600 about 63 MB).
#
#   bench/write_adm_objects.py FILE BLOCKS
import sys

blocks = int(sys.argv[2])
with open(sys.argv[1], "w") as out:
    out.write('<?xml version="1.0" encoding="UTF-8"?>\n<audioFormatExtended version="ITU-R_BS.2076-2">\n')
    out.write('<audioPackFormat audioPackFormatID="AP_00031001" audioPackFormatName="Objects" typeLabel="0003">\n')
    for c in range(16):
        out.write('<audioChannelFormatIDRef>AC_000310%02X</audioChannelFormatIDRef>\n' % (c + 1))
    out.write('</audioPackFormat>\n')
    for c in range(16):
        out.write('<audioChannelFormat audioChannelFormatID="AC_000310%02X" audioChannelFormatName="Object %d" '
                  'typeLabel="0003" typeDefinition="Objects">\n' % (c + 1, c + 1))
        for b in range(blocks):
            out.write('<audioBlockFormat audioBlockFormatID="AB_000310%02X_%08X" rtime="%02d:%02d:%02d.00000" '
                      'duration="00:00:00.02000"><position coordinate="azimuth">%d.0</position>'
                      '<position coordinate="elevation">0.0</position><position coordinate="distance">1.0'
                      '</position></audioBlockFormat>\n'
                      % (c + 1, b + 1, b // 180000, b // 3000 % 60, b // 50 % 60, b % 360 - 180))
        out.write('</audioChannelFormat>\n')
    out.write('</audioFormatExtended>\n')
