#!/usr/bin/env python3
"""Puts A/53 cc_data (GA94 user data) into every picture of an MPEG-2 video elementary stream, for the caption
fixtures: one CEA-608 field-1 pair per picture in display order (a pop-on "HI", shown by the sixth picture), and a
CEA-708 packet (service 1: DefineWindow 0 visible, 2 rows of 32 columns, "H", "I") in the first picture shown.

    add_a53_captions.py IN.m2v OUT.m2v
"""
import re
import sys

def parity(b):
    return b | (0x80 if bin(b).count('1') % 2 == 0 else 0)
pop = [(0x14,0x20),(0x14,0x20),(0x14,0x70),(0x14,0x70),(ord('H'),ord('I')),(0x14,0x2F),(0x14,0x2F)]
dtvcc = bytes([0x06,0x29,0x98,0x20,0x00,0x00,0x01,0x1F,0x00,0x48,0x49,0x00])
def cc_data(index):
    pairs = []
    a, b = pop[index] if index < len(pop) else (0, 0)
    pairs.append((0xFC, parity(a), parity(b)))
    if index == 0:
        for k in range(0, len(dtvcc), 2):
            pairs.append((0xFF if k == 0 else 0xFE, dtvcc[k], dtvcc[k + 1]))
    out = bytes([0x40 | len(pairs), 0xFF])
    for p in pairs: out += bytes(p)
    return out + b'\xff'
src = open(sys.argv[1], 'rb').read()
starts = [m.start() for m in re.finditer(b'\x00\x00\x01', src)]
out = bytearray(); last = 0; gop_base = 0; pictures = 0; pending = None
for i, at in enumerate(starts):
    code = src[at + 3]
    if code == 0xB8: gop_base = pictures
    if code == 0x00:
        tref = (src[at + 4] << 2) | (src[at + 5] >> 6)
        pending = gop_base + tref; pictures += 1
    elif code == 0xB5 and pending is not None and (src[at + 4] >> 4) == 8:
        end = starts[i + 1] if i + 1 < len(starts) else len(src)
        out += src[last:end]; last = end
        out += b'\x00\x00\x01\xb2GA94\x03' + cc_data(pending)
        pending = None
out += src[last:]
open(sys.argv[2], 'wb').write(out)
