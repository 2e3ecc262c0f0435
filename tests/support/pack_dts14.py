#!/usr/bin/env python3
"""Repacks a 16-bit big-endian DTS stream into 14-bit words: every 7 bytes (56 bits) become four 16-bit words of
14 bits each, the top two bits of a word copying its bit 13, as CD-audio DTS carries the stream in PCM samples.

usage: pack_dts14.py input.dts output.s16 [le|be]
"""
import sys


def pack(data, little_endian):
    out = bytearray()
    for at in range(0, len(data) - len(data) % 7, 7):
        bits = int.from_bytes(data[at:at + 7], "big")
        for k in range(4):
            word = (bits >> (42 - 14 * k)) & 0x3FFF
            if word & 0x2000:
                word |= 0xC000
            out += word.to_bytes(2, "little" if little_endian else "big")
    return bytes(out)


if __name__ == "__main__":
    source = open(sys.argv[1], "rb").read()
    order = sys.argv[3] if len(sys.argv) > 3 else "le"
    open(sys.argv[2], "wb").write(pack(source, order == "le"))
