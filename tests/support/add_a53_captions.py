#!/usr/bin/env python3
"""Puts A/53 cc_data (GA94 user data) into every picture of an MPEG-2 video elementary stream, for the caption
fixtures: one CEA-608 field-1 pair per picture, the pair of a picture chosen by its place in display order, so that
an encoder copying the captions of each decoded picture keeps them on their frame.

Programs:
  hi     (the default) a pop-on "HI", shown by the sixth picture, and a CEA-708 packet (service 1: DefineWindow 0
         visible, 2 rows of 32 columns, "H", "I") in the first picture shown.
  hello  pop-on captions with every control code sent twice: RCL at frame 20, "HELLO WORLD" on row 14, shown by
         EOC at frame 44; RCL at frame 80, "BYE", shown by EOC at frame 100; EDM at frame 150 (frames counted from
         0 in display order; the other pictures carry the null pair 0x80 0x80).
  long   a pop-on caption every 90 frames for the whole stream: RCL at frame 90 k + 20, "CAPTION k" on row 14,
         shown by EOC at frame 90 k + 44 (k from 0); EDM 30 frames after the last EOC that fits the stream.

    add_a53_captions.py [--program hi|hello] IN.m2v OUT.m2v
"""
import argparse
import re

def parity(b):
    return b | (0x80 if bin(b).count('1') % 2 == 0 else 0)

RCL, PAC_ROW_14, EOC, EDM = (0x14, 0x20), (0x14, 0x70), (0x14, 0x2F), (0x14, 0x2C)

def text_pairs(text):
    text += '\0' * (len(text) % 2)
    return [(ord(text[k]), ord(text[k + 1])) for k in range(0, len(text), 2)]

def hi_program():
    pop = [RCL, RCL, PAC_ROW_14, PAC_ROW_14, (ord('H'), ord('I')), EOC, EOC]
    return {frame: pair for frame, pair in enumerate(pop)}

def hello_program():
    program = {}
    def put(frame, pairs):
        for k, pair in enumerate(pairs):
            program[frame + k] = pair
    put(20, [RCL, RCL, PAC_ROW_14, PAC_ROW_14] + text_pairs('HELLO WORLD'))
    put(44, [EOC, EOC])
    put(80, [RCL, RCL, PAC_ROW_14, PAC_ROW_14] + text_pairs('BYE'))
    put(100, [EOC, EOC])
    put(150, [EDM, EDM])
    return program

def long_program(pictures):
    program = {}
    def put(frame, pairs):
        for k, pair in enumerate(pairs):
            program[frame + k] = pair
    last_eoc = None
    for k in range((pictures - 80) // 90 + 1):
        base = 90 * k
        if base + 46 + 30 + 2 > pictures: break
        put(base + 20, [RCL, RCL, PAC_ROW_14, PAC_ROW_14] + text_pairs('CAPTION %d' % k))
        put(base + 44, [EOC, EOC])
        last_eoc = base + 44
    if last_eoc is not None: put(last_eoc + 30, [EDM, EDM])
    return program

DTVCC = bytes([0x06,0x29,0x98,0x20,0x00,0x00,0x01,0x1F,0x00,0x48,0x49,0x00])

def cc_data(program, with_dtvcc, index):
    a, b = program.get(index, (0, 0))
    pairs = [(0xFC, parity(a), parity(b))]
    if with_dtvcc and index == 0:
        for k in range(0, len(DTVCC), 2):
            pairs.append((0xFF if k == 0 else 0xFE, DTVCC[k], DTVCC[k + 1]))
    out = bytes([0x40 | len(pairs), 0xFF])
    for p in pairs: out += bytes(p)
    return out + b'\xff'

def main():
    options = argparse.ArgumentParser()
    options.add_argument('--program', choices=['hi', 'hello', 'long'], default='hi')
    options.add_argument('source')
    options.add_argument('target')
    arguments = options.parse_args()
    src = open(arguments.source, 'rb').read()
    if arguments.program == 'long':
        program = long_program(src.count(b'\x00\x00\x01\x00'))
    else:
        program = hi_program() if arguments.program == 'hi' else hello_program()
    with_dtvcc = arguments.program == 'hi'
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
            out += b'\x00\x00\x01\xb2GA94\x03' + cc_data(program, with_dtvcc, pending)
            pending = None
    out += src[last:]
    open(arguments.target, 'wb').write(out)

if __name__ == '__main__':
    main()
