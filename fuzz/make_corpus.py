#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets (fuzz/corpus/<target>/) from the DV, movie, RIFF, MXF and Matroska
fixtures of tests/fixtures, a few small Matroska files of its own, a few caption byte pairs and PCM tracks of its
own.

A seed holds only the blocks that reach the code, not whole frames: the start of a frame (header, subcode, VAUX and
the first audio and video blocks of DIF sequence 0) followed by the start of the next frame, so that a frame ends and
its analysis runs; the audio blocks that carry the AAUX packs, picked out of their sequence; damage (STA codes, null
blocks, audio error codes) written into those blocks or cut from the damaged fixture. Every seed fits the input length of its target (fuzz/targets). Each
seed ends with the 16-byte trailer of Fuzz_Support.h: flags, choice, seek method, reserved, seek value (u32 LE), four
buffer sizes (u16 LE, 0 = the rest of the source). Run it from anywhere: python3 fuzz/make_corpus.py
"""
import base64
import functools
import os
import shutil
import subprocess
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "..", "tests", "fixtures")

BLOCK = 80
SEQUENCE = 12000
PAL_CHANNEL = 144000   # 12 DIF sequences of 150 blocks of 80 bytes (625/50)
NTSC_CHANNEL = 120000  # 10 DIF sequences (525/60)

QUICK, NO_ANALYSIS, SEEK, TRACE, T1, T2, T3, NOT_SEEKABLE = (1 << b for b in range(8))
ROAD_FORCED, ROAD_FILE_DV, ROAD_FILE_BIN = 0x10, 0x20, 0x30

# Blocks of DIF sequence 0 from the frame's start: header, 2 subcode, 3 VAUX, then audio and video blocks (an audio
# block and its 15 video blocks in turn). The AAUX packs of an even sequence are in audio blocks 3 to 6 (blocks 54,
# 70, 86 and 102: source, source control, recording date, recording time).
FRAME_START = 28        # audio block 0, its 15 video blocks, audio block 1 and 5 video blocks
NEXT_FRAME_START = 22   # audio block 0 and its 15 video blocks
AAUX_BLOCKS = (54, 70, 86, 102)


def fixture(name):
    with open(os.path.join(FIXTURES, name), "rb") as f:
        return f.read()


def blocks(data, frame_size, frame, count, sequence=0, first=0):
    start = frame * frame_size + sequence * SEQUENCE + first * BLOCK
    return bytearray(data[start:start + count * BLOCK])


def two_frame_starts(data, frame_size, frame=0):
    """The start of a frame and the start of the next one."""
    return blocks(data, frame_size, frame, FRAME_START) + blocks(data, frame_size, frame + 1, NEXT_FRAME_START)


def every_pack(data, frame_size):
    """The blocks of a frame that carry packs (header, subcode, VAUX, the AAUX audio blocks) with one video block,
    then the start of the next frame."""
    picked = blocks(data, frame_size, 0, 8)
    for b in AAUX_BLOCKS:
        picked += blocks(data, frame_size, 0, 1, first=b)
    return picked + blocks(data, frame_size, 1, 6)


def set_sta(cut, first_block, last_block, sta):
    """STA of the video blocks first_block..last_block of the cut (the high nibble of byte 3)."""
    for b in range(first_block, last_block + 1):
        if cut[b * BLOCK] >> 5 == 4:
            cut[b * BLOCK + 3] = (cut[b * BLOCK + 3] & 0x0F) | (sta << 4)
    return cut


def hdr_element(reader, payload):
    """An element of the HDR metadata target: reader byte, length byte, payload."""
    return bytes([reader, len(payload)]) + payload


def st2094_payload(windows=1, tone_mapping=True, anchors=9, peak=False, version=1):
    """SMPTE ST 2094-40 from application_version on (the bit layout of the HDR metadata tests)."""
    bits = []

    def put(value, count):
        bits.extend((value >> i) & 1 for i in range(count - 1, -1, -1))
    put(version, 8)
    put(windows, 2)
    for _ in range(1, windows):
        for _ in range(6):
            put(100, 16)
        put(0, 8)
        for _ in range(3):
            put(100, 16)
        put(0, 1)
    put(0, 27)
    put(peak, 1)
    if peak:
        put(2, 5)
        put(2, 5)
        put(0xF, 16)
    for _ in range(windows):
        for _ in range(4):
            put(40000, 17)
        put(9, 4)
        for percentage in (1, 5, 10, 25, 50, 75, 90, 95, 99):
            put(percentage, 7)
            put(100000, 17)
        put(0, 10)
    put(0, 1)
    for _ in range(windows):
        put(tone_mapping, 1)
        if tone_mapping:
            put(2048, 12)
            put(2048, 12)
            put(anchors, 4)
            for _ in range(anchors):
                put(512, 10)
    put(0, 1)
    bits.extend([0] * (-len(bits) % 8))
    return bytes(int("".join(map(str, bits[i:i + 8])), 2) for i in range(0, len(bits), 8))


def rpu_bytes(profile=1, disable_residual=True, el_spatial=False, nlq_method=0, first=(), second=(), break_crc=False):
    """A Dolby Vision RPU laid out as the RPU writer of the tests (tests/support/Rpu_Writer.h) lays it out."""
    bits = []

    def put(value, count):
        bits.extend((value >> i) & 1 for i in range(count - 1, -1, -1))

    def ue(value):
        width = (value + 1).bit_length()
        put(0, width - 1)
        put(value + 1, width)

    def align():
        while len(bits) % 8:
            bits.append(0)

    def blocks(items):
        ue(len(items))
        if items:
            align()
        for length, level, fields in items:
            ue(length)
            put(level, 8)
            used = 0
            for value, count in fields:
                put(value, count)
                used += count
            put(0, length * 8 - used)

    put(2, 6), put(0, 11), put(profile, 4), put(0, 4), put(1, 1), put(0, 1), put(0, 2), ue(23), put(1, 2), put(0, 1)
    ue(2), ue(2), ue(4), put(0, 1), put(0, 3), put(el_spatial, 1), put(disable_residual, 1), put(1, 1), put(0, 1)
    ue(0), ue(0), ue(0)
    for _ in range(3):
        ue(0), put(0, 10), put(1023, 10)
    if not disable_residual:
        put(nlq_method, 3), put(0, 10), put(1023, 10)
    ue(0), ue(0)
    for _ in range(3):
        ue(0), ue(0), put(0, 1)
        for i in range(2):
            ue(0 if i == 0 else 1)
            put(0, 23)
    if not disable_residual:
        for _ in range(3):
            put(64, 10), ue(1), put(0, 23)
            if nlq_method == 0:
                ue(0), put(0, 23), ue(0), put(0, 23)
    ue(0), ue(0), ue(1)
    for _ in range(9):
        put(0x2000, 16)
    put(0, 96)
    for _ in range(9):
        put(0x1000, 16)
    put(0xFFFF, 16), put(0, 64), put(12, 5), put(2, 2), put(0, 2), put(1, 2), put(62, 12), put(3079, 12), put(42, 10)
    blocks(list(first))
    if second:
        blocks(list(second))
    align()
    data = bytes(int("".join(map(str, bits[i:i + 8])), 2) for i in range(0, len(bits), 8))
    crc = 0xFFFFFFFF
    for byte in data:
        crc ^= byte << 24
        for _ in range(8):
            crc = ((crc << 1) ^ 0x04C11DB7 if crc & 0x80000000 else crc << 1) & 0xFFFFFFFF
    return data + struct.pack(">I", crc ^ (1 if break_crc else 0)) + b"\x80"


def dv_element(kind, payload):
    """An element of the Dolby Vision target: kind byte, 16-bit length, payload."""
    return bytes([kind]) + struct.pack(">H", len(payload)) + payload


def dolbyvision_seeds():
    level5 = (7, 5, ((10, 13), (10, 13), (140, 13), (140, 13)))
    level6 = (8, 6, ((1000, 16), (50, 16), (1200, 16), (400, 16)))
    level8 = (25, 8, ((1, 8),))
    level9 = (17, 9, ((2, 8),))
    level254 = (2, 254, ((0, 8), (2, 8)))
    config = bytes([1, 0, 0x10, 0x35, 0x10]) + bytes(19)
    return {
        "profile8-blocks": dv_element(0, rpu_bytes(first=(level5, level6), second=(level8, level9, level254))) +
        dv_element(0, rpu_bytes(first=(level6,))) + dv_element(2, config) + trailer(),
        "profile7-fel-traced": dv_element(3, b"") + dv_element(0, rpu_bytes(disable_residual=False, el_spatial=True)) +
        dv_element(0, rpu_bytes(disable_residual=False, el_spatial=True, break_crc=True)) + trailer(flags=TRACE),
        "av1-emdf": dv_element(5, rpu_bytes(first=(level6,)) + b"\x00") + dv_element(0x82, config[:6]) + trailer(),
    }


def hdr_metadata_seeds():
    p3 = struct.pack(">8H2I", 13250, 34500, 7500, 3000, 34000, 16000, 15635, 16450, 10000000, 50)
    av1 = struct.pack(">8H2I", 17367, 45220, 9830, 3932, 44564, 20972, 20493, 21561, 256000, 82)
    absent = struct.pack(">8H2I", *([0xFFFF] * 8), 0xFFFFFFFF, 0xFFFFFFFF)
    return {
        "mastering-and-levels": hdr_element(0, p3) + hdr_element(2, struct.pack(">2H", 1000, 400)) +
        hdr_element(0x82, struct.pack(">2I", 10000000, 4000000)) + trailer(),
        "av1-units-traced": hdr_element(1, av1) + hdr_element(0, absent) + trailer(flags=TRACE),
        "ambient": hdr_element(3, struct.pack(">IHH", 3140000, 15635, 16450)) +
        hdr_element(3, struct.pack(">IHHH", 3140000, 15638, 16450, 0)) + trailer(flags=TRACE),
        "st2094-profiles": hdr_element(4, st2094_payload()) + hdr_element(4, st2094_payload(tone_mapping=False)) +
        trailer(flags=TRACE, sizes=(40, 0, 0, 0)),
        "st2094-windows": hdr_element(4, st2094_payload(windows=3, anchors=15, peak=True)) +
        hdr_element(4, st2094_payload(version=2)) + trailer(flags=TRACE),
    }


# Opus, Vorbis, Speex and CELT (Fuzz_Xiph_Audio.cpp): the header packets of the Ogg fixtures, one packet per buffer as
# Ogg hands them over (the Vorbis setup without its packet type byte, which Ogg reads), the "dOps" and IAMF forms of
# the Opus header, and a CELT header with its comment packet.
def ogg_packets(data, count):
    packets, pending, at = [], b"", 0
    while at + 27 <= len(data) and data[at:at + 4] == b"OggS" and len(packets) < count:
        segments = data[at + 26]
        lacing = data[at + 27:at + 27 + segments]
        at += 27 + segments
        for size in lacing:
            pending += data[at:at + size]
            at += size
            if size < 255:
                packets.append(pending)
                pending = b""
    return packets[:count]


def xiph_audio_seeds():
    def fed(packets, choice, flags=0):
        sizes = [len(p) for p in packets[:4]] + [0] * (4 - min(4, len(packets)))
        return b"".join(packets) + trailer(flags=flags, choice=choice, sizes=tuple(sizes))
    opus = ogg_packets(fixture("opus2.ogg"), 3)
    quad = ogg_packets(fixture("opus-quad.ogg"), 3)
    vorbis = ogg_packets(fixture("vorbis.ogg"), 3)
    speex = ogg_packets(fixture("speex.ogg"), 3)
    head = opus[0]
    dops = bytes([0, head[9]]) + head[10:12][::-1] + head[12:16][::-1] + head[16:18][::-1] + head[18:19]
    celt = b"CELT    " + b"0.11.1".ljust(20, b"\0") + struct.pack("<8I", 0x80000008, 60, 48000, 2, 256, 128, 0, 0)
    celt_comment = struct.pack("<I", 26) + b"CELT 0.11.1 (bitstream 11)" + struct.pack("<II", 1, 3) + b"A=1"
    return {
        "opus-ogg": fed([opus[0], opus[2]], 0, TRACE),
        "opus-quad": fed([quad[0], quad[2]], 0, QUICK),
        "opus-dops": fed([dops, opus[2]], 4, TRACE),
        "opus-iamf": fed([dops, opus[2], opus[2]], 8, TRACE),
        "vorbis": fed([vorbis[0], vorbis[2][1:]], 1, TRACE),
        "speex": fed([speex[0], speex[1], speex[2]], 2, TRACE),
        "celt": fed([celt, celt_comment], 3, TRACE),
    }


# IAMF (Fuzz_Iamf.cpp): OBU streams as the tests' writer makes them (tests/support/Iamf_Writer.h), as a file and as
# an "iacb" record followed by samples.
def iamf_seeds():
    def leb(value):
        out = b""
        while True:
            byte = value & 0x7F
            value >>= 7
            out += bytes([byte | (0x80 if value else 0)])
            if not value:
                return out

    def obu(kind, body, flag=False):
        return bytes([kind << 3 | (2 if flag else 0)]) + leb(len(body)) + body

    def definition(pid, duration=960, constant=960):
        return leb(pid) + leb(48000) + b"\0" + leb(duration) + leb(constant)

    sequence = obu(31, b"iamf\0\1")
    opus_config = b"\1\2" + struct.pack(">HIHB", 312, 48000, 0, 0)
    configs = {
        "opus": obu(0, leb(1) + b"Opus" + leb(960) + b"\0\0" + opus_config),
        "flac": obu(0, leb(1) + b"fLaC" + leb(4096) + b"\0\0" + b"\x80\0\0\x22" + bytes(34)),
        "ipcm": obu(0, leb(1) + b"ipcm" + leb(64) + b"\0\0" + b"\1\x18" + struct.pack(">I", 48000)),
        "mp4a": obu(0, leb(1) + b"mp4a" + leb(1024) + b"\0\0" + b"\x04\x0f\x40\x15" + bytes(11) + b"\x05\x02\x11\x90"),
    }
    layers = bytes([2 << 5, 1 << 4, 1, 1, 2 << 4 | 0xC, 1, 1, 0, 1, 0])
    channel = obu(1, leb(10) + b"\0" + leb(1) + leb(2) + leb(0) + leb(1) + leb(1) + leb(2) + definition(7) + layers)
    scene = obu(1, leb(11) + b"\x20" + leb(1) + leb(1) + leb(2) + leb(0) + leb(0) + b"\4\4\0\1\2\3")
    objects = obu(1, leb(12) + b"\x40" + leb(1) + leb(1) + leb(3) + leb(0) + leb(1) + b"\2")
    gain = definition(20) + b"\0\0"
    mix = obu(2, leb(1) + leb(0) + leb(1) + leb(1) + leb(10) + b"\0" + leb(0) + gain + definition(21) + b"\0\0" +
              leb(1) + b"\x80\x1b" + bytes(4) + b"\xfe\0\1\1\xe8\0" + leb(2) + b"\x80\0" +
              b"\0" + leb(2) + b"\0\0", True)
    blocks = obu(3, leb(7) + leb(5) + b"\x10\x20") + obu(3, leb(20) + leb(0) + b"\xff\0")
    tags = obu(24, leb(2) + b"\1title\0Tone\0")
    frames = b"".join(obu(6 + k % 3, b"\xfc\1\2") for k in range(6)) + obu(5, leb(40) + b"x")
    descriptors = sequence + configs["opus"] + channel + scene + objects + mix + tags
    seeds = {"opus-file": descriptors + blocks + frames + trailer(flags=TRACE),
             "opus-quick": descriptors + frames + trailer(flags=QUICK)}
    for name in ("flac", "ipcm", "mp4a"):
        seeds[name + "-file"] = sequence + configs[name] + channel + frames + trailer(flags=TRACE)
    record = b"\1" + leb(len(descriptors)) + descriptors
    samples = frames[:15]
    seeds["iacb-record"] = bytes([len(record)]) + record + samples + \
        trailer(flags=TRACE, choice=1, sizes=(len(samples), 0, 0, 0))
    return seeds


def iab_seeds():
    """Seeds of the IAB target (Fuzz_Iab.cpp): wrapped IA frames as the tests' writer makes them
    (tests/support/Iab_Writer.h): a bed, objects, a bed remap and PCM data, Plex escapes, another version, one
    element per buffer (whole, as MXF feeds it) and a stream cut across buffers (T1)."""
    class Bits:
        def __init__(self):
            self.value, self.count = 0, 0

        def put(self, value, count):
            self.value, self.count = (self.value << count) | (value & ((1 << count) - 1)), self.count + count

        def plex(self, bits, value, escapes=0):
            done = 0
            while bits < 32 and (value >= (1 << bits) - 1 or done < escapes):
                self.put((1 << bits) - 1, bits)
                bits *= 2
                done += 1
            self.put(value, bits)

        def data(self):
            pad = -self.count % 8
            return (self.value << pad).to_bytes((self.count + pad) // 8, "big")

    def plex8(value):
        if value < 0xFF:
            return bytes([value])
        if value < 0xFFFF:
            return b"\xff" + struct.pack(">H", value)
        return b"\xff\xff\xff" + struct.pack(">I", value)

    def element(ident, body):
        return plex8(ident) + plex8(len(body)) + body

    def bed(channels, escapes=0):
        b = Bits()
        b.put(0, 1)
        b.plex(4, len(channels), escapes)
        for ident in channels:
            b.plex(4, ident)
            b.plex(8, 1)
            b.put(0, 3)
        b.put(0x180, 10)
        return element(0x10, plex8(1) + b.data() + b"\0" + plex8(0))

    def obj(blocks=8):
        b = Bits()
        b.put(0, 2)
        for i in range(blocks):
            if i:
                b.put(0, 1)
                continue
            b.put(0, 2)
            b.put(1, 3)
            b.put(0x4000, 16)
            b.put(0x4000, 16)
            b.put(0, 16)
            b.put(0, 2)
            b.put(1, 2)
            b.put(0, 6)
        return element(0x40, plex8(2) + plex8(3) + b.data() + b"\x80desc\0" + plex8(0))

    def remap():
        b = Bits()
        b.plex(4, 2)
        b.plex(4, 2)
        for i in range(8):
            if i:
                b.put(0, 1)
                continue
            for _ in range(2):
                b.plex(4, 0)
                b.put(0, 4)
        return element(0x20, plex8(1) + b"\0" + b.data())

    def frame(elements, rate=0, version=1):
        body = bytes([version, 0x10 | rate]) + plex8(0) + plex8(len(elements)) + b"".join(elements)
        return element(0x08, body)

    def wrapped(frame_bytes):
        return b"\1" + bytes(4) + b"\2" + struct.pack(">I", len(frame_bytes)) + frame_bytes

    first = wrapped(frame([bed([0, 4, 2, 13, 6, 10]), remap(), obj(), obj(), element(0x400, plex8(3) + bytes(8))], 9))
    second = wrapped(frame([bed(list(range(8)), 1), element(0x123, b"ab"), obj(2)], 6))
    other = wrapped(frame([obj()], 0, 2))
    return {
        "frames-whole": first + second + trailer(sizes=(len(first), len(second), 0, 0)),
        "frames-traced": first + other + trailer(flags=TRACE, sizes=(len(first), len(other), 0, 0)),
        "stream-cut": first + second + trailer(flags=T1 | QUICK, sizes=(17, 40, 0, 0)),
        "escapes": second + trailer(flags=TRACE),
    }


def mga_seeds():
    """Seeds of the MGA target (Fuzz_Mga.cpp): frames of PCM, fill and metadata sections with plain and gzip S-ADM
    payloads (short and long BER tags), invalid lengths, one frame per buffer (whole, as MXF feeds it) and a stream
    cut across buffers (T1)."""
    document = (b'<?xml version="1.0"?><frame version="ITU-R_BS.2125-1"><frameHeader><frameFormat '
                b'frameFormatID="FF_00000001" start="00:00:00.00000" duration="00:00:00.02000" type="full"/>'
                b'</frameHeader><audioFormatExtended version="ITU-R_BS.2076-2"><audioProgramme '
                b'audioProgrammeID="APR_1001" audioProgrammeName="Main"/><audioTrackUID UID="ATU_00000001"/>'
                b'</audioFormatExtended></frame>')

    def section(ident, payload):
        return b"\0" + bytes([ident]) + struct.pack(">I", len(payload)) + payload

    def sadm(fmt, data, long_tag=False):
        value = b"\1" + bytes([fmt]) + data
        tag = b"\x81\x12" if long_tag else b"\x12"
        length = bytes([len(value)]) if len(value) < 0x80 else b"\x82" + struct.pack(">H", len(value))
        return section(2, tag + length + value)

    def frame(sections):
        return bytes([len(sections)]) + b"".join(sections)

    gz = zlib.compressobj(9, zlib.DEFLATED, 31)
    gzipped = gz.compress(document) + gz.flush()
    plain = frame([section(0, bytes(16)), sadm(0, document), section(255, b"fill")])
    zipped = frame([section(1, b"pack"), sadm(1, gzipped, True), section(7, b"x")])
    bad = frame([section(2, b"\x89\x02ab"), section(2, b"\x12\x01a"), sadm(2, b"skip")])
    return {
        "plain-and-gzip": plain + zipped + trailer(sizes=(len(plain), len(zipped), 0, 0)),
        "traced": zipped + bad + trailer(flags=TRACE, sizes=(len(zipped), len(bad), 0, 0)),
        "stream-cut": plain + zipped + trailer(flags=T1, sizes=(9, 100, 0, 0)),
        "empty-frames": bytes(5) + trailer(flags=QUICK, sizes=(1, 1, 1, 1)),
    }


def executable_seeds():
    """Seeds of the executables target: the fixtures and built forms (choice % 3: 0 MZ, 1 ELF, 2 Mach-O; bit 7
    traces, which inflates the Cargo Auditable data)."""
    import struct as st
    dos = b"MZ" + bytes(58) + st.pack("<I", 64) + b"DOS program"
    rsrc_loop = bytes(14) + st.pack("<HHII", 0, 1, 1, 0x80000000)
    universal = (st.pack(">IIIIIII", 0xCAFEBABE, 2, 0x01000007, 3, 64, 64, 6) + st.pack(">IIIII", 0x0100000C, 0, 128, 64, 3)).ljust(64, b"\0")
    thin = lambda cpu: st.pack("<IIIIIIII", 0xFEEDFACF, cpu, 0, 1, 0, 0, 0, 0).ljust(64, b"x")
    universal += thin(0x01000007) + thin(0x0100000C)
    sbat = fixture("pe-sbat.exe")
    return {
        "pe-exe": fixture("pe-x86_64.exe") + trailer(choice=0),
        "pe-dll": fixture("pe-x86_64.dll") + trailer(choice=0),
        "pe-cet": fixture("pe-cet.exe") + trailer(choice=0),
        "pe-sbat-traced": sbat + trailer(choice=0x80),
        "pe-sbat-split": sbat + trailer(choice=0, sizes=(700, 1500, 0, 0)),
        "pe-rsrc-loop": fixture("pe-x86_64.exe")[:0x600] + rsrc_loop + trailer(choice=0x80),
        "dos": dos + trailer(choice=0),
        "elf-exec": fixture("elf-exec") + trailer(choice=1),
        "elf-be": b"\x7fELF\x01\x02\x01" + bytes(9) + b"\0\x02\0\xf3\0\0\0\x01" + bytes(40) + trailer(choice=0x81),
        "macho-arm64": fixture("macho-arm64.o") + trailer(choice=2),
        "macho-universal": universal + trailer(choice=0x82),
    }



def rar_block(kind, flags, fields):
    return struct.pack("<HBHH", 0, kind, flags, 7 + len(fields)) + fields


def rar_file(flags, name, pack_size, high=b""):
    return rar_block(0x74, flags, struct.pack("<IIBIIBBHI", pack_size, pack_size, 3, 0, 0, 29, 0x33, len(name), 0) + high + name)


def archive_built_forms():
    """Archives no installed tool writes, and the forms of the other signature parsers (the registry's seeds too)."""
    rar = (b"Rar!\x1a\x07\x00" + rar_block(0x73, 0, bytes(6)) + rar_file(0, b"a.txt", 4) + b"data" +
           rar_file(0x0200, b"b\0c\0", 0) + rar_file(0x0100, b"big", 4, struct.pack("<II", 1, 0)) + b"data" +
           rar_block(0x7B, 0, b""))
    return {
        "rar": rar,
        "7z": b"7z\xbc\xaf\x27\x1c" + bytes(26),
        "ace": bytes(7) + b"**ACE**" + bytes(20),
        "midi": b"MThd" + bytes(28),
        "shorten": b"ajkg\x02" + bytes(27),
    }


def archive_seeds():
    """Seeds of the archives target: the first byte picks the parser (0 ZIP, 1 tar, 2 RAR, 3 minor formats,
    4 gzip, 5 bzip2, 6 7-Zip, 7 ACE), then the source and its trailer."""
    built = archive_built_forms()
    names = fixture("names.zip")
    zip64 = names[:-22] + b"PK\x06\x06" + struct.pack("<QHHIIQQQQ", 44, 0x0314, 45, 0, 0, 2, 2, 0, 0) + \
        b"PK\x06\x07" + struct.pack("<IQI", 0, len(names) - 22, 1) + names[-22:]
    ustar = fixture("ustar.tar")
    return {
        "zip-names": b"\0" + names + trailer(),
        "zip-names-split": b"\0" + names + trailer(sizes=(30, 100, 0, 0)),
        "zip-comment": b"\0" + fixture("comment.zip") + trailer(flags=0x08),
        "zip-zip64": b"\0" + zip64 + trailer(flags=0x08),
        "zip-z64": b"\0" + fixture("z64.zip") + trailer(),
        "tar-ustar": b"\1" + ustar + trailer(flags=0x08),
        "tar-ustar-quick": b"\1" + ustar + trailer(flags=0x01),
        "tar-gnu-longname": b"\1" + fixture("gnu-longname.tar") + trailer(flags=0x08),
        "tar-pax-longname": b"\1" + fixture("pax-longname.tar") + trailer(flags=0x08, sizes=(600, 0, 0, 0)),
        "tar-v7": b"\1" + fixture("v7.tar") + trailer(),
        "rar": b"\2" + built["rar"] + trailer(flags=0x08),
        "other-midi": b"\3" + built["midi"] + trailer(),
        "other-shorten": b"\3" + built["shorten"] + trailer(),
        "other-gzip": b"\3" + fixture("k.gz") + trailer(),
        "gzip": b"\4" + fixture("k.gz") + trailer(flags=0x08),
        "bzip2": b"\5" + fixture("k.bz2") + trailer(),
        "7z": b"\6" + built["7z"] + trailer(),
        "ace": b"\7" + built["ace"] + trailer(flags=0x08),
    }


def both16(value):
    return struct.pack("<H", value) + struct.pack(">H", value)


def both32(value):
    return struct.pack("<I", value) + struct.pack(">I", value)


def iso_record(location, length, directory, identifier):
    record = struct.pack("<BB", 0, 0) + struct.pack("<I", location) + struct.pack(">I", location) + \
        struct.pack("<I", length) + struct.pack(">I", length) + bytes([126, 12, 15, 23, 53, 20, 0]) + \
        bytes([2 if directory else 0, 0, 0]) + struct.pack("<H", 1) + struct.pack(">H", 1) + bytes([len(identifier)]) + identifier
    if len(record) % 2:
        record += b"\0"
    return bytes([len(record)]) + record[1:]


def iso_image(files):
    """A small ISO 9660 image as tests/support/Iso_Writer.h writes it: descriptors at sectors 16 and 17, the root
    at 18, VIDEO_TS at 19, the files from 20 on."""
    sector = 2048
    placed, next_sector = [], 20
    for name, data in files:
        placed.append((name, data, next_sector))
        next_sector += max(1, (len(data) + sector - 1) // sector)
    image = bytearray(next_sector * sector)
    pvd = b"\x01CD001\x01\x00" + b"LINUX".ljust(32) + b"TAPE12".ljust(32) + bytes(8) + both32(next_sector) + \
        bytes(32) + both16(1) * 2 + both16(2048) + both32(10) + bytes(16) + \
        iso_record(18, sector, True, b"\0") + b" " * 128 + b"P".ljust(128) + b" " * 128 + b"APP".ljust(128) + \
        b"COPY.TXT".ljust(37) + b" " * 74 + b"2003040512304567\x22" * 2 + (b"0" * 16 + b"\0") * 2 + b"\x01"
    image[16 * sector:16 * sector + len(pvd)] = pvd
    image[17 * sector:17 * sector + 8] = b"\xffCD001\x01\x00"
    root = iso_record(18, sector, True, b"\0") + iso_record(18, sector, True, b"\1") + iso_record(19, sector, True, b"VIDEO_TS")
    image[18 * sector:18 * sector + len(root)] = root
    video_ts = iso_record(19, sector, True, b"\0") + iso_record(18, sector, True, b"\1") + \
        b"".join(iso_record(at, len(data), False, name) for name, data, at in placed)
    image[19 * sector:19 * sector + len(video_ts)] = video_ts
    for name, data, at in placed:
        image[at * sector:at * sector + len(data)] = data
    return bytes(image)


def iso9660_seeds():
    """Seeds of the iso9660 target: the head of the genisoimage image and images with VIDEO_TS files."""
    vob = fixture("dvd-ac3.vob")[:16384]
    udf = bytearray(65536 + 2048)
    udf[32768:32776] = b"\0BEA01\x01\0"
    udf[65536] = 1
    udf[65536 + 24] = 8  # the volume identifier's d-string: compression ID, characters, bytes used
    udf[65536 + 25:65536 + 30] = b"TITLE"
    udf[65536 + 55] = 6
    return {
        "genisoimage-head": fixture("plain-iso-head.iso") + trailer(flags=0x08),
        "dvd-title-set": iso_image([(b"VTS_01_0.IFO;1", vob[:4096]), (b"VTS_01_1.VOB;1", vob)]) + trailer(flags=0x08),
        "dvd-split": iso_image([(b"VTS_01_0.IFO;1", vob[:2048]), (b"VTS_02_0.IFO;1", vob[:4096])]) + trailer(sizes=(33000, 4000, 0, 0)),
        "udf": bytes(udf) + trailer(),
    }


def trailer(flags=0, choice=0, seek_method=0, seek_value=0, sizes=(0, 0, 0, 0)):
    return struct.pack("<BBBBI4H", flags, choice, seek_method, 0, seek_value, *sizes)

# MPEG-H 3D Audio (Fuzz_Mpegh3da.cpp): MHAS packets as the tests' writer makes them
# (tests/support/Mpegh3da_Writer.h): a configuration with extensions, audio scene information, frames and the other
# packet types, as a file and as an "mhaC" record followed by access units.
def mpegh3da_seeds():
    class Bits:
        def __init__(self):
            self.bits = []
        def put(self, value, count):
            self.bits += [(value >> (count - 1 - i)) & 1 for i in range(count)]
        def escaped(self, value, n1, n2, n3):
            max1 = (1 << n1) - 1
            if value < max1:
                return self.put(value, n1)
            self.put(max1, n1)
            value -= max1
            max2 = (1 << n2) - 1
            if n3 == 0 or value < max2:
                return self.put(value, n2)
            self.put(max2, n2)
            self.put(value - max2, n3)
        def data(self):
            padded = self.bits + [0] * (-len(self.bits) % 8)
            return bytes(int("".join(map(str, padded[i:i + 8])), 2) for i in range(0, len(padded), 8))

    def packet(kind, label, payload):
        b = Bits()
        b.escaped(kind, 3, 8, 8)
        b.escaped(label, 2, 8, 32)
        b.escaped(len(payload), 11, 24, 24)
        return b.data() + payload

    def config(extensions=()):
        b = Bits()
        b.put(11, 8); b.put(3, 5); b.put(1, 3); b.put(0, 2)
        b.put(0, 2); b.put(6, 6)                 # reference layout: CICP 6
        b.put(1, 5)                              # two signal groups
        b.put(0, 3); b.escaped(5, 5, 8, 16); b.put(0, 1)  # 6 channels as the reference
        b.put(1, 3); b.escaped(7, 5, 8, 16)      # 8 objects
        b.escaped(2, 4, 8, 16); b.put(0, 1)      # three elements
        b.put(0, 2); b.put(0, 4)                 # SCE
        b.put(1, 2); b.put(0, 4); b.put(1, 2); b.put(0, 2)  # CPE, qceIndex 1, no shifts
        b.put(3, 2); b.escaped(5, 4, 8, 16); b.escaped(1, 4, 8, 16); b.put(0, 2)  # OBJ_METADATA
        b.put(0b01000, 5); b.put(0, 3)
        b.put(1 if extensions else 0, 1)
        if extensions:
            b.escaped(len(extensions) - 1, 2, 4, 8)
            for kind, payload_bits in extensions:
                b.escaped(kind, 4, 8, 16)
                b.escaped((len(payload_bits) + 7) // 8, 4, 8, 16)
                b.bits += payload_bits + [0] * (-len(payload_bits) % 8)
        return b.data()

    compatible = Bits(); compatible.put(1, 4); compatible.put(0, 4); compatible.put(12, 8); compatible.put(14, 8)
    downmix = Bits(); downmix.put(2, 2); downmix.put(0, 1); downmix.put(3, 3); downmix.put(1, 1); downmix.put(0, 5)
    scene = Bits()
    scene.put(1, 1); scene.put(1, 1); scene.put(9, 8)  # main stream, scene ID 9
    scene.put(1, 7)                                    # one group
    scene.put(1, 7); scene.put(3, 2); scene.put(0, 2); scene.put(2, 7); scene.put(1, 1); scene.put(0, 7)
    scene.put(1, 5); scene.put(1, 5); scene.put(1, 1); scene.put(0, 5); scene.put(1, 7); scene.put(1, 7)
    scene.put(1, 5); scene.put(0, 5); scene.put(1, 5); scene.put(0, 4); scene.put(1, 7); scene.put(0, 1)
    description = Bits()
    description.put(0, 7); description.put(1, 7); description.put(0, 4)
    for c in b"eng":
        description.put(c, 8)
    description.put(3, 8)
    for c in b"Main":
        description.put(c, 8)
    scene.put(1, 4); scene.put(0, 4); scene.put(len(description.data()), 16)
    scene.bits += description.bits + [0] * (-len(description.bits) % 8)
    scene.put(0, 7)
    cfg = config([(7, compatible.bits), (1, downmix.bits), (3, scene.bits)])
    frame = packet(2, 1, bytes(range(16)))
    T1, QUICK, TRACE = 0x10, 0x01, 0x08
    record = b"\x01\x0b\x06" + struct.pack(">H", len(cfg)) + cfg
    return {
        "mhas": packet(6, 0, b"\xa5") + packet(1, 1, cfg) + packet(3, 0, scene.data()) + frame + frame + trailer(),
        "mhas-quick": packet(1, 0, config()) + frame + trailer(flags=QUICK | TRACE),
        "mhas-others": packet(1, 0, config()) + packet(8, 0, b"\x01") + packet(14, 0, b"\x80\x10") +
                       packet(17, 0, b"\xa0\x10") + packet(20, 0, b"abcd") + packet(9, 0, b"\0\0") + trailer(flags=TRACE),
        "mhac-record": record + frame + trailer(choice=1, sizes=(len(record), 20, 0, 0)),
    }


def aac_seeds():
    """Seeds of the AAC target (Fuzz_Aac.cpp): the first frames of the ADTS and LOAS fixtures in the modes that find
    them, as a sub-parser and at quick parse speed, an ADIF header, HE-AAC wave headers, and AudioSpecificConfigs
    (LC, hierarchical and explicit SBR and PS, an explicit frequency, unparseable types) each followed by access
    units, one buffer each; program configurations, the low-delay, lossless and speech configurations, and the
    multichannel and LOAS fixtures of the configuration syntax."""
    T1, T2, T3, QUICK, TRACE = 0x10, 0x20, 0x40, 0x01, 0x08
    adts = fixture("aac.adts")
    latm = fixture("aac.latm")
    def frames(data, count, length_of):
        out, at = b"", 0
        for _ in range(count):
            size = length_of(data[at:at + 6])
            out += data[at:at + size]
            at += size
        return out
    def adts_length(h):
        return ((h[3] & 3) << 11) | (h[4] << 3) | (h[5] >> 5)
    adts4 = frames(adts, 4, adts_length)
    latm4 = frames(latm, 4, lambda h: (((h[1] & 0x1F) << 8) | h[2]) + 3)
    lc = bytes.fromhex("1210")
    access_units = bytes(range(0x21, 0x21 + 60)) * 2
    def asc_seed(asc, flags=0, seek_value=0):
        return asc + access_units + trailer(flags=flags, choice=1, seek_value=seek_value,
                                            sizes=(len(asc), 60, 60, 0))
    adif = b"ADIF" + bytes.fromhex("10FA000000") + bytes.fromhex("0530400000") + access_units
    def bits_of(fields):
        value, count = 0, 0
        for field, width in fields:
            value, count = (value << width) | field, count + width
        value <<= (-count) % 8
        return value.to_bytes((count + 7) // 8, "big")
    # ELD (31 + 7), 48 kHz, mono: low-delay SBR with one header, one extension of 2 bytes, the end.
    eld = bits_of([(31, 5), (7, 6), (3, 4), (1, 4), (0, 4), (1, 1), (0, 2), (0x5400, 16), (1, 4), (2, 4),
                   (0xABCD, 16), (0, 4)])
    # ALS (31 + 4), 48 kHz, stereo: the ALS identifier, 2 channels, a WAVE header of 44 bytes.
    wave = b"RIFF" + struct.pack("<I", 36) + b"WAVEfmt " + struct.pack("<IHHIIHH", 16, 1, 2, 44100, 176400, 4, 16) + \
        b"data" + struct.pack("<I", 0)
    als = bits_of([(31, 5), (4, 6), (3, 4), (2, 4), (0, 5)]) + b"ALS\x00" + struct.pack(">IIH", 44100, 1000, 1) + \
        bytes([0x24, 0x07, 0xFF, 0, 0, 0, 0, 0]) + struct.pack(">II", len(wave), 0) + wave
    # Every raw data block walked (the choice's second digit odd): the first frames of each ADTS fixture.
    WALK = 7
    walked = {}
    for name in ("aac-lc-20", "aac-lc-51", "aac-pce-51", "aac-pns", "aac-main", "aac-ltp", "aac-lc-24k-mono"):
        walked["walk-" + name] = frames(fixture(name + ".aac"), 3, adts_length) + trailer(choice=4 + WALK)
    # Blocks of a 24 kHz mono core: a silent SCE, a fill element with SBR (header 5, 9, 0 at 48 kHz: 16 high
    # bands, 4 noise bands, one envelope and one noise floor in time direction), END.
    silent_sce = [(0, 3), (0, 4), (100, 8), (0, 11), (0, 3)]
    def sbr_payload(header, extension):
        fields = [(13, 4), (1 if header else 0, 1)]
        if header:
            fields += [(1, 1), (5, 4), (9, 4), (0, 3), (0, 2), (0, 2)]
        fields += [(0, 1), (0, 4), (1, 1), (3, 2), (0, 8), (0, 32), (0, 4), (0, 1)] + extension
        return bits_of(fields)
    def he_block(payload):
        count = [(len(payload), 4)] if len(payload) < 15 else [(15, 4), (len(payload) - 14, 8)]
        block = bits_of(silent_sce + [(6, 3)] + count + [(b, 8) for b in payload] + [(7, 3)])
        return b"\xFF\xF1\x58\x40" + bytes([((len(block) + 7) >> 3) & 0xFF, (((len(block) + 7) & 7) << 5) | 0x1F,
                                               0xFC]) + block
    ps_header = [(1, 1), (2, 4), (2, 2), (1, 1), (1, 1), (2, 3), (0, 9)]
    ps_data = [(1, 1), (1, 4), (2, 2), (0, 6)]
    esbr = [(1, 1), (1, 4), (3, 2), (0, 6)]
    he_aac = {
        "walk-he-aac": b"".join(he_block(sbr_payload(h, [(0, 1)])) for h in (True, False, False)) +
        trailer(choice=4 + WALK),
        "walk-he-aac-v2": b"".join(he_block(sbr_payload(h, ps_header if h else ps_data)) for h in (True, False, False)) +
        trailer(choice=4 + WALK, flags=TRACE),
        "walk-esbr": b"".join(he_block(sbr_payload(h, esbr)) for h in (True, False)) + trailer(choice=4 + WALK),
    }
    return {
        "adts-found": adts4 + trailer(),
        "adts-mode-split": adts4 + trailer(choice=4, sizes=(100, 250, 7, 0)),
        "adts-sub-quick": adts4 + trailer(flags=T1 | QUICK, choice=4, sizes=(400, 0, 0, 0)),
        "adts-traced": adts4[:800] + trailer(flags=TRACE, choice=4),
        "loas-found": latm4 + trailer(),
        "loas-mode-sub": latm4 + trailer(flags=T1, choice=5, sizes=(200, 300, 0, 0)),
        "adif": adif + trailer(),
        "wave-adts": bytes([1, 0, 0x29, 0, 0, 0, 0, 0, 0, 0, 0, 0]) + adts4 + trailer(choice=6, sizes=(12, 0, 0, 0)),
        "wave-asc": bytes([0, 0, 0x29, 0, 0, 0, 0, 0, 0, 0, 0, 0]) + lc + access_units +
        trailer(choice=6, sizes=(14, 60, 60, 0)),
        "asc-lc": asc_seed(lc),
        "asc-m4a-explicit-no-sbr": asc_seed(bytes.fromhex("119056E500"), flags=TRACE),
        "asc-he-aac": asc_seed(bytes.fromhex("2B098800")),
        "asc-ps": asc_seed(bytes.fromhex("EB098800")),
        "asc-explicit-sbr-ps": asc_seed(bytes.fromhex("1410") + bytes.fromhex("56E52AA480")),
        "asc-explicit-frequency": asc_seed(bytes.fromhex("178009C404")),
        "asc-crosscheck": asc_seed(lc, flags=T2 | T3, seek_value=48000),
        "asc-type-40": asc_seed(bytes.fromhex("F9064012")),
        "asc-usac": asc_seed(bytes.fromhex("F951AB00")),
        "asc-er-ep2": asc_seed(bytes.fromhex("8990") + bytes.fromhex("8040C0000C8180")),
        "payload-raw": access_units + trailer(choice=2, sizes=(60, 60, 0, 0)),
        "asc-pce-lavc": asc_seed(bytes.fromhex("118004C844002000C4044C617663"), flags=TRACE),
        "asc-960": asc_seed(bytes.fromhex("1214")),
        "asc-eld": asc_seed(eld, flags=TRACE),
        "asc-als-wave": asc_seed(als, flags=TRACE),
        "asc-celp": asc_seed(bits_of([(8, 5), (3, 4), (1, 4), (0b1100000, 7)])),
        "asc-parametric": asc_seed(bits_of([(26, 5), (3, 4), (1, 4), (0b110, 3), (0, 29), (0, 2)])),
        "adts-pce-51": frames(fixture("aac-pce-51.aac"), 3, adts_length) + trailer(choice=4),
        "loas-lc-20": fixture("aac-lc-20.latm")[:1200] + trailer(choice=5),
        "walk-loas-lc-20": fixture("aac-lc-20.latm")[:1200] + trailer(choice=5 + WALK),
        "walk-asc-pce-lavc": asc_seed(bytes.fromhex("118004C844002000C4044C617663"))[:-12] +
        trailer(choice=1 + WALK, sizes=(14, 60, 60, 0)),
        **walked,
        **he_aac,
    }

def mpeg4v_seeds():
    """Seeds of the MPEG-4 Visual target: the fixtures of three encoders cut to 16 KiB (with the choices of the
    target: whole frames of a container, frames without a layer, demux frames, the MP4 frame limit) and small streams
    of a studio layer, a layer of every optional group, groups of VOPs and camera user data."""
    cut = 16384
    bf2 = fixture("m4v-bf2-10.m4v")[:cut]
    def sc(code, payload=b""):
        return b"\x00\x00\x01" + bytes([code]) + payload
    vop = sc(0xB6, b"\x10\x60\xd1\x82" + bytes(12))
    studio = sc(0xB0, b"\xe2") + sc(0xB5, b"\x41") + sc(0x00) + \
        sc(0x20, bytes.fromhex("00020112845e00438040000800040002000080005c")) + sc(0xB6, b"\xff" * 16) * 2
    camera = b"CamTim: 2012-03-04T05:06:07Z\r\nFrmRate: 29.97\r\nTimStamp: 1500\r\nCamPos: 000001000200003S\r\n"
    camera = camera.ljust(130, b" ")
    header = bf2[:bf2.find(b"\x00\x00\x01\xb3")]
    timed = sc(0x00) + header[header.find(b"\x00\x00\x01\x20"):] + sc(0xB3, b"\x00\x10\x07") + vop + \
        sc(0xB3, b"\x00\x11\x07") + vop
    return {
        "m4v-bf2": bf2 + trailer(),
        "m4v-bf2-whole-frames": bf2 + trailer(choice=0x01, sizes=(1200, 3000, 0, 0)),
        "m4v-bf2-without-layer": bf2[len(header):] + trailer(choice=0x03, sizes=(1500, 2500, 0, 0)),
        "m4v-bf2-demux": bf2 + trailer(choice=0x04, sizes=(7, 1000, 0, 0)),
        "m4v-bf2-descriptor": header + trailer(choice=0x09),
        "m4v-qpel": fixture("m4v-qpel-10.m4v")[:cut] + trailer(flags=QUICK),
        "xvid": fixture("xvid-10.m4v")[:cut] + trailer(choice=0x10),
        "studio": studio + trailer(flags=TRACE),
        "camera-and-timing": header + sc(0xB2, camera) + sc(0xB2, b"XviD build=2005x10x07") + timed + trailer(flags=TRACE),
    }
def audio_file_seeds():
    """Seeds of the MPEG audio and FLAC targets: a few frames of the fixtures with one tag each, the tags the tag
    mix-in reads at the end of a file, and the FLAC forms of the containers (Ogg header, headerless, IAMF)."""
    vbr, cbr, l2, mpa25 = fixture("vbr.mp3"), fixture("cbr-id3.mp3"), fixture("l2.mp2"), fixture("mpa25.mp3")
    id3v1 = cbr[-128:]
    def ape(items, header):
        def head(flags):
            return b"APETAGEX" + struct.pack("<IIII", 2000 if header else 1000, len(items) + 32, 1, flags) + bytes(8)
        return (head(0xA0000000) if header else b"") + items + head(0x80000000)
    lyrics_body = b"LYRICSBEGININD0000211" + b"words"
    lyrics = lyrics_body + b"%06d" % len(lyrics_body) + b"LYRICS200"
    frames = cbr[37:37 + 1254]
    mpega = {
        "vbr-xing-lame": vbr[:1500] + trailer(),
        "cbr-id3-both": cbr[:37 + 1254] + id3v1 + trailer(flags=QUICK),
        "ape-lyrics-id3v1": frames + ape(b"\x05\0\0\0\0\0\0\0Title\0Hello", True) + lyrics + id3v1 + trailer(),
        "ape-footer-lyrics3": frames + ape(b"x" * 20, False) + b"LYRICSBEGINwordsLYRICSEND" + trailer(flags=QUICK),
        "l2-sub": l2[:1881] + trailer(flags=T1, sizes=(627, 627, 627, 0)),
        "mpa25-delay-risky": bytes(100) + mpa25[:900] + trailer(flags=T2 | T3),
        "garbage-gap": frames[:836] + b"\x55" * 40 + frames[836:] + trailer(flags=TRACE),
    }
    flac_file = fixture("flac-hello.flac")
    blocks, at = [], 4
    while True:
        size = int.from_bytes(flac_file[at + 1:at + 4], "big")
        blocks.append(flac_file[at:at + 4 + size])
        last = flac_file[at] & 0x80
        at += 4 + size
        if last:
            break
    first_frame = flac_file[at:at + 600]
    def final(block):
        return bytes([block[0] | 0x80]) + block[1:]
    info, comment = blocks[0], blocks[1]
    picture_file = fixture("flacpic.flac")
    picture, at = b"", 4
    while at + 4 <= len(picture_file):
        kind, size = picture_file[at] & 0x7F, int.from_bytes(picture_file[at + 1:at + 4], "big")
        if kind == 6:
            picture = picture_file[at:at + 4 + size]
        if picture_file[at] & 0x80:
            break
        at += 4 + size
    flac = {
        "file-comment": b"fLaC" + info + final(comment) + first_frame + trailer(),
        "file-picture-id3v1": b"fLaC" + info + final(picture) + first_frame + id3v1 + trailer(flags=QUICK),
        "ogg-header": b"\x7fFLAC\x01\x00\x00\x01fLaC" + final(info) + trailer(flags=T1),
        "headerless": final(info) + first_frame[:200] + trailer(flags=T2, sizes=(38, 200, 0, 0)),
        "iamf": final(info) + trailer(flags=T3),
        "id3v2-not-flac": cbr[:37] + b"fLaX" + bytes(64) + trailer(),
    }
    return mpega, flac


def chunked_audio_seeds():
    """Seeds of the caf, dsdiff and audio_headers targets: one header or a few chunks each."""
    be = lambda value, size: value.to_bytes(size, "big")
    le = lambda value, size: value.to_bytes(size, "little")

    def caf_chunk(kind, payload):
        return kind + be(len(payload), 8) + payload
    caf_head = b"caff" + be(1, 2) + be(0, 2)
    desc = lambda fmt, bpp, fpp, ch, bits: caf_chunk(b"desc", struct.pack(">d", 44100.0) + fmt + be(0, 4) + be(bpp, 4) +
                                                     be(fpp, 4) + be(ch, 4) + be(bits, 4))
    alac = be(4096, 4) + bytes([0, 16, 40, 10, 14, 2, 0, 255]) + be(0, 4) + be(1411200, 4) + be(44100, 4)
    chan = be(24, 4) + b"chan" + be(0, 4) + be((101 << 16) | 2, 4) + be(0, 8)
    pakt = caf_chunk(b"pakt", be(44, 8) + be(44100, 8) + be(2112, 4) + be(576, 4) + b"\x10\x10\x10")
    caf = {
        "pcm-head": fixture("caf-pcm-head.caf") + trailer(),
        "alac-wrapped": caf_head + desc(b"alac", 0, 4096, 2, 0) +
                        caf_chunk(b"kuki", be(12, 4) + b"frmaalac" + be(36, 4) + b"alac" + be(0, 4) + alac) +
                        caf_chunk(b"data", b"\x20" * 64) + pakt + trailer(),
        "alac-chan-split": caf_head + desc(b"alac", 0, 4096, 2, 0) + caf_chunk(b"kuki", alac + chan) +
                           caf_chunk(b"info", be(2, 4) + b"artist\0Someone\0title\0Tune") + trailer(sizes=(20, 7, 0, 0)),
        "data-unknown-size-pipe": caf_head + desc(b"lpcm", 4, 1, 2, 16) + b"data" + b"\xFF" * 8 + bytes(64) +
                                  trailer(flags=0x80),
        "uuid-free-v2": b"caff" + be(2, 2) + be(0, 2) + caf_chunk(b"uuid", bytes(20)) + trailer(),
    }

    def dd_chunk(kind, payload):
        return kind + be(len(payload), 8) + payload + (b"\0" if len(payload) % 2 else b"")
    form = lambda content: b"FRM8" + be(4 + len(content), 8) + b"DSD " + content
    prop = lambda content: dd_chunk(b"PROP", b"SND " + content)
    comment = lambda kind, ref, text: (be(2024, 2) + bytes([1, 2, 3, 4]) + be(kind, 2) + be(ref, 2) + be(len(text), 4) +
                                       text + (b"\0" if len(text) % 2 else b""))
    fver = dd_chunk(b"FVER", bytes([1, 5, 0, 0]))
    props = (dd_chunk(b"FS  ", be(2822400, 4)) + dd_chunk(b"CHNL", be(6, 2) + b"MLFTMRGTC   LFE LS  RS  ") +
             dd_chunk(b"CMPR", b"DSD \x0enot compressed\0") + dd_chunk(b"ABSS", be(1, 2) + bytes([2, 3]) + be(7, 4)) +
             dd_chunk(b"LSCO", be(4, 2)))
    dsdiff = {
        "dsd": form(fver + prop(props) + dd_chunk(b"COMT", be(2, 2) + comment(3, 1, b"Lab") + comment(7, 2, b"Tape")) +
                    dd_chunk(b"DIIN", dd_chunk(b"DITI", be(3, 4) + b"Abc\0") + dd_chunk(b"DIAR", be(2, 4) + b"Me")) +
                    dd_chunk(b"DSD ", b"\x55" * 128)) + trailer(),
        "dst-split": form(prop(dd_chunk(b"CMPR", b"DST \0\0")) +
                          dd_chunk(b"DST ", dd_chunk(b"FRTE", be(75, 4) + be(75, 2)) + dd_chunk(b"DSTF", bytes(33))) +
                          dd_chunk(b"ID3 ", b"ID3\3\0\0" + be(0, 4))) + trailer(sizes=(16, 5, 0, 0)),
        "truncated-odd": form(prop(dd_chunk(b"ODD ", b"abc") + dd_chunk(b"CHNL", be(2, 2) + b"SLFTSRG")) +
                              dd_chunk(b"COMT", be(50, 2) + comment(1, 2, b"x")))[:-3] + trailer(flags=0x80),
    }

    def dsf_chunk(kind, payload):
        return kind + le(12 + len(payload), 8) + payload
    fmt = dsf_chunk(b"fmt ", le(1, 4) + le(0, 4) + le(2, 4) + le(2, 4) + le(2822400, 4) + le(1, 4) + le(256, 8) +
                    le(4096, 4) + le(0, 4))
    tag = b"ID3\3\0\0" + be(15, 4) + b"TIT2" + be(5, 4) + b"\0\0\0Tune"
    data = dsf_chunk(b"data", b"\x69" * 64)
    dsf = dsf_chunk(b"DSD ", le(28 + len(fmt) + len(data) + len(tag), 8) + le(28 + len(fmt) + len(data), 8)) + fmt + data + tag
    amr_frames = lambda kinds: b"".join(bytes([k << 3 | 4]) + b"\x5a" * ([13, 14, 16, 18, 20, 21, 27, 32, 9, 9, 9, 9, 1, 1, 1, 1][k] - 1)
                                        for k in kinds)
    au = lambda start, size, fmt, text=b"": (b".snd" + be(start, 4) + be(size, 4) + be(fmt, 4) + be(8000, 4) + be(1, 4) +
                                             text).ljust(start, b"\0")
    aptx = (b"Feature".ljust(60, b"\0") + b"*ENGL".ljust(8, b"\0") + b"none".ljust(7, b"\0") + bytes([1]) + le(0, 2) +
            le(3, 2) + le(1357, 2) + le(5, 2) + bytes([0, 0x10, 0, 0, 0x50, 0, 0x30, 1]))
    twin = lambda chunks: b"TWIN" + b"97012000" + be(len(chunks), 4) + chunks
    tchunk = lambda kind, payload: kind + be(len(payload), 4) + payload
    it = (b"IMPM" + b"Song".ljust(26, b"\0") + bytes(2) + le(2, 2) * 4 + bytes([0x14, 2, 0x14, 2]) + le(1, 2) + le(0, 2) +
          bytes([0x80, 0x30, 6, 0x8C, 0x80, 0]) + bytes(11) + b"\x20" * 128 + bytes(26))
    mod = b"Module".ljust(20, b"\0") + b"".join(b"Sample".ljust(22, b"\0") + bytes(8) for _ in range(31)) + bytes(130) + b"6chN"
    s3m = (b"Tune".ljust(28, b"\0") + b"\x1a\x10\0\0" + le(3, 2) * 3 + le(0, 2) + bytes([0x13, 0x20]) + le(2, 2) + b"SCRM" +
           bytes([0x40, 6, 0x7d, 0x30, 0x10, 0xfc]) + bytes(10) + bytes(32) + bytes(15))
    xm = (b"Extended Module: " + b"  My Song ".ljust(20, b" ") + b"\x1a" + b"FastTracker v2.00".ljust(20, b" ") +
          bytes([4, 1]) + le(276, 4) + le(10, 2) + le(0, 2) + le(8, 2) + le(12, 2) + le(5, 2) + le(1, 2) + le(6, 2) +
          le(125, 2) + bytes(256))
    audio_headers = {
        "dsf": dsf + trailer(choice=0),
        "dsf-split": dsf + trailer(choice=0, sizes=(30, 60, 0, 0)),
        "amr-nb": b"#!AMR\n" + amr_frames([7] * 20 + [8, 12, 7]) + trailer(choice=1),
        "amr-wb-mc": b"#!AMR-WB_MC1.0\n" + amr_frames([1, 2]) + trailer(choice=1),
        "amr-track": trailer(choice=1, flags=0x10),
        "au-annotated": au(40, 100, 3, b"Notes") + bytes(100) + trailer(choice=2),
        "au-beyond": au(24, 16000, 23)[:4] + be(100000, 4) + au(24, 16000, 23)[8:] + trailer(choice=2),
        "amv": b"RIFF\x10\0\0\0AMV LIST" + trailer(choice=3),
        "aptx100": aptx + bytes(64) + trailer(choice=4),
        "twinvq": twin(tchunk(b"COMM", be(1, 4) + be(48, 4) + be(44, 4) + be(0, 4)) + tchunk(b"NAME", b"Song") +
                       tchunk(b"AUTH", b"Me") + b"DATA" + be(99, 4) + tchunk(b"COMT", b"Late")) + trailer(choice=5),
        "it": it + trailer(choice=6),
        "mod": mod + bytes(16) + trailer(choice=7),
        "s3m": s3m + trailer(choice=8),
        "xm": xm + trailer(choice=9),
        "midi": b"MThd\0\0\0\x06\0\x01\0\x02\0\x60" + trailer(choice=10),
    }
    return {"caf": caf, "dsdiff": dsdiff, "audio_headers": audio_headers}


def lossless_seeds():
    """Seeds of the WavPack target (the start of the fixture's first block, written blocks with channel, encoder, DSD,
    rate and MD5 sub-blocks, a block that declares 4 GiB, a Matroska frame of two blocks after its codec private
    data) and of the target of the other lossless and tagged audio files (one header each, the trailer's choice
    picking the parser)."""
    def le(value, size):
        return value.to_bytes(size, "little")
    def sub(sub_id, data):
        words, odd = (len(data) + 1) // 2, len(data) % 2
        return bytes([(0x80 if words > 255 else 0) | (0x40 if odd else 0) | sub_id]) + (
            le(words, 3) if words > 255 else bytes([words])) + data + (b"\0" if odd else b"")
    def block(index, flags, subs):
        return b"wvpk" + le(24 + len(subs), 4) + le(0x410, 2) + b"\0\0" + le(44100, 4) + le(index, 4) + le(
            22050, 4) + le(flags, 4) + le(0, 4) + subs
    stereo = 0x1 | 0x800 | 0x1000 | 9 << 23
    audio = sub(0x0A, b"\x33" * 32)
    described = (sub(0x0D, b"\x06" + le(0x3F, 3)) + sub(0x25, le(0x20002, 3) + b"\x04") + sub(0x26, bytes(range(16))) +
                 sub(0x07, b"\x01\x02") + audio)
    frame = (le(22050, 4) + le(0x1 | 0x800 | 9 << 23, 4) + le(0, 4) + le(len(audio), 4) + audio + le(0x5 | 0x1000, 4) +
             le(0, 4) + le(len(audio) + 5, 4) + sub(0x27, le(12345, 3) + b"\0") + audio)
    wvpk = {
        "fixture-block-start": fixture("wv.wv")[:3000] + trailer(),
        "described-blocks": block(0, stereo | 0x8, described) + block(22050, stereo | 0x8, described) + trailer(),
        "dsd-rate": block(0, stereo | 0x80000000, sub(0x0E, b"\x06\0\0") + audio) + block(
            22050, stereo | 0x80000000, audio) + trailer(flags=QUICK),
        "huge-then-blocks": b"wvpk\xff\xff\xff\xff" + bytes(40) + block(0, stereo, audio) + block(22050, stereo, audio) +
        trailer(sizes=(30, 60, 0, 0)),
        "padding-ape-tag": block(0, stereo, b"\x4b\x00\x00" + audio) + b"APETAGEX" + le(2000, 4) + le(40, 4) + le(
            1, 4) + le(0x80000000, 4) + bytes(8) + bytes(8) + trailer(flags=TRACE),
        "matroska-frames": b"\x10\x04" + frame + frame + trailer(flags=T1, sizes=(2, len(frame), len(frame), 0)),
    }
    def choice(n):
        return trailer(choice=n)
    ape_new = (b"MAC " + le(3990, 2) + bytes(30) + bytes(16) + le(2000, 2) + le(0, 2) + le(73728, 4) + le(44100, 4) +
               le(1, 4) + le(16, 2) + le(2, 2) + le(44100, 4))
    ape_old = (b"MACF" + le(3850, 2) + le(4000, 2) + le(0, 2) + le(2, 2) + le(44100, 4) + le(44, 4) + le(0, 4) +
               le(2, 4) + le(100, 4) + le(0, 4) + le(3, 4) + b"R" * 44 + b"S" * 12)
    id3 = b"ID3\x03\0\0\0\0\0\x14" + bytes(20)
    ape_tag = b"APETAGEX" + le(2000, 4) + le(52, 4) + le(1, 4) + le(0x80000000, 4) + bytes(8) + b"\5\0\0\0\0\0\0\0Title\0Hello"
    tak_info = b"\0" + bytes([1 << 6]) + le(11025, 4) + le(16 * 38100, 3) + b"\x0a" + bytes(3)
    wave = b"RIFF" + le(36, 4) + b"WAVEfmt " + le(16, 4) + le(1, 2) + le(2, 2) + le(44100, 4) + le(176400, 4) + le(
        4, 2) + le(16, 2) + b"data" + le(0, 4)
    def tak_block(kind, payload):
        return bytes([kind]) + le(len(payload), 3) + payload
    def sv8(key, payload):
        return key + bytes([3 + len(payload)]) + payload
    headers = {
        "ape-new": ape_new + bytes(64) + ape_tag + choice(0),
        "ape-old": ape_old + bytes(64) + choice(0),
        "als-behind-id3": id3 + b"ALS\0" + (44100).to_bytes(4, "big") + (44100).to_bytes(4, "big") + b"\0\1\x04" +
        bytes(64) + choice(1),
        "mpc-sv7": b"MP+\x07" + le(100, 4) + le(0, 2) + b"\xa0\0" + bytes(12) + bytes([115]) + bytes(64) + choice(2),
        "mpc-sv8": b"MPCK" + sv8(b"EI", b"\x60\1\1\7") + sv8(b"SH", bytes(4) + b"\x08\x64\0\x20\x10") +
        b"AP\x83" + bytes(128) + choice(3),
        "tak": b"tBaK" + tak_block(1, tak_info) + tak_block(4, b"\1\3\2\x12") + tak_block(
            3, le(44, 3) + le(0, 3) + wave + bytes(3)) + tak_block(2, le(1, 2) + b"\0\0" + bytes(5) + bytes(3)) +
        tak_block(0, b"") + bytes(64) + choice(4),
        "la": b"LA04" + le(176400, 4) + b"WAVE" + le(16, 4) + b"fmt " + le(16, 4) + le(1, 2) + le(2, 2) + le(44100, 4) +
        le(176400, 4) + le(4, 2) + le(16, 2) + le(88200, 4) + b"\0" + le(0, 4) + bytes(64) + choice(5),
        "rkau": b"RKA7" + le(176400, 4) + le(44100, 4) + b"\2\x10\0\1" + bytes(64) + choice(6),
        "tta": fixture("tta.tta")[:600] + choice(7),
        "openmg": id3 + b"EA3\1\0\x60" + bytes(26) + b"\1" + (1 << 13 | 2 << 10 | 0x17F).to_bytes(3, "big") + bytes(
            60) + bytes(64) + choice(8),
    }
    return wvpk, headers


def vc1_seeds():
    """Seeds of the VC-1 target: advanced-profile streams (a sequence header of every optional group, entry points,
    progressive, interlaced and two-field frames with pulldown flags) read as a file, as whole frames, cut for the
    demux output and with a frame limit of 1; and the 4-byte WMV3 header followed by frames."""
    def bits_of(fields):
        bits = []
        for value, count in fields:
            bits += [(value >> (count - 1 - i)) & 1 for i in range(count)]
        bits += [0] * (-len(bits) % 8)
        return bytes(int("".join(map(str, bits[i:i + 8])), 2) for i in range(0, len(bits), 8))
    def sc(code, payload=b""):
        return b"\x00\x00\x01" + bytes([code]) + payload
    def sequence(interlace, pulldown, every):
        fields = [(3, 2), (3, 3), (1, 2), (0, 3), (0, 5), (0, 1), (959, 12), (539, 12), (pulldown, 1),
                  (interlace, 1), (every, 1), (0, 1), (0, 1), (0, 1)]
        if every:
            fields += [(1, 1), (1919, 14), (1079, 14), (1, 1), (15, 4), (16, 8), (15, 8), (1, 1), (0, 1), (3, 8),
                       (2, 4), (1, 1), (1, 24), (1, 1), (2, 5), (0, 4), (3, 4), (0x1234, 16), (4095, 16),
                       (0x1234, 16), (99, 16)]
        else:
            fields += [(0, 1), (0, 1), (1, 1), (1, 1), (959, 16), (0, 1), (0, 1)]
        return sc(0x0F, bits_of(fields + [(1, 1)]))
    def entry(buckets):
        fields = [(0, 1), (1, 1), (0, 1), (0, 1), (1, 1), (0, 1), (1, 1), (0, 2), (1, 1), (0, 1), (1, 2)]
        fields += [(0x80, 8)] * buckets + [(1, 1), (959, 12), (539, 12), (0, 1), (1, 1), (5, 3), (1, 1), (2, 3),
                                            (1, 1)]
        return sc(0x0E, bits_of(fields))
    def frame(fields, size=40):
        return sc(0x0D, bits_of(fields + [(1, 1)]) + b"\x5a" * size)
    progressive = sequence(0, 0, 0) + entry(0) + frame([(6, 3)]) + frame([(0, 1)]) * 3 + frame([(2, 2)], 5000) + \
        frame([(15, 4)]) + sc(0x0A) + sc(0x1F, b"user")
    pulldown = sequence(1, 1, 1) + entry(2)
    for k in range(12):
        pulldown += frame([(0, 1), (0 if k else 6, 1 if k else 3), (0xA5, 8), (1 if k % 4 < 2 else 0, 1), (k % 2, 1)])
    pulldown += frame([(1, 1), (1, 1), (5, 3), (0xA5, 8), (1, 1), (0, 1)]) + frame([(1, 1), (0, 1), (14, 4), (1, 1), (0, 1)])
    wmv3 = bits_of([(1, 2), (0, 2), (7, 3), (31, 5), (0x21, 6), (1, 2), (0x11, 5), (1, 2), (0, 2), (0, 1), (1, 1),
                    (1, 1)])
    return {
        "progressive": progressive + trailer(),
        "progressive-whole-frames": progressive + trailer(choice=0x01, sizes=(30, 60, 60, 0)),
        "progressive-demux": progressive + trailer(choice=0x04, sizes=(7, 100, 0, 0)),
        "progressive-limit-1": progressive + trailer(flags=QUICK, choice=0x08),
        "pulldown": pulldown + trailer(flags=TRACE),
        "pulldown-whole-frames": pulldown + trailer(choice=0x01, sizes=(40, 9, 50, 0)),
        "wmv3": wmv3 + b"\x80\x12\x34\x56" * 8 + trailer(choice=0x02, sizes=(4, 32, 0, 0)),
        "not-vc1": sc(0x0F, b"\x80\xff") + sc(0x0D, b"\xff" * 30) + trailer(flags=TRACE),
    }


def vc3_seeds():
    """Seeds of the VC-3 target: the first frames of the DNxHR fixture (a file, blocks of a container with and
    without a frame-size trailer, demux frames) and header-only frames of other IDs with a time code, Nexio user
    data and alpha."""
    lb = fixture("dnxhr-lb-3.dnxhd")
    frame = lb[:8192]
    def header(cid, size, lines=1080, samples=1920, tc=b"", label=0, user=b"", flags7=0xA0):
        f = bytearray(size)
        f[0:5] = b"\x00\x00\x02\x80\x03"
        f[5], f[6], f[7] = 0x01, 0x80, flags7
        f[24:28] = struct.pack(">HH", lines, samples)
        f[33], f[34] = 0x38, 0x88
        f[40:44] = struct.pack(">I", cid)
        f[44] = 0x80
        if tc:
            f[48] = 0x80
            f[49:57] = tc
        f[95] = label << 4 | 1
        f[96:96 + len(user)] = user
        return bytes(f)
    nexio = b"\x11" * 186 + b"\x96\x69" + b"\x22" * 71 + b"\x33"
    return {
        "dnxhr-file": lb[:16384] + trailer(),
        "dnxhr-blocks": frame * 2 + b"\x00\x00\x20\x00" + trailer(choice=0x0B, sizes=(16388, 0, 0, 0)),
        "dnxhr-demux": lb[:16384] + trailer(choice=0x04, sizes=(5000, 0, 0, 0)),
        "hd-timecode": header(1238, 1400, tc=bytes([0, 4, 0, 0, 0, 0, 1, 0])) + trailer(choice=0x01, flags=TRACE),
        "nexio": header(1271, 8192, lines=540, samples=960, label=8, user=nexio) + trailer(choice=0x01),
        "alpha-unknown": header(1236, 2000, flags7=0xA1) + trailer(choice=0x03),
    }


def mpegv_seeds():
    """Seeds of the MPEG video target: the fixtures cut to 8 KiB (with the choices of the target: whole frames of a
    container, macroblocks, demux frames) and small streams whose pictures carry every kind of user data. 8 KiB
    holds the headers and the first slices of each first picture, as 16 KiB held more of its slices; fuzzing from
    these reaches more edges in the same time."""
    cut = 8192
    m2v = fixture("m2v-pal-16x9-21.m2v")[:cut]
    def sc(code, payload=b""):
        return b"\x00\x00\x01" + bytes([code]) + payload
    sequence = m2v[:12]    # 720x576, 16:9, 25 frames per second
    extension = m2v[12:22]  # Main@Main, progressive, 4:2:0
    gop = sc(0xB8, bytes.fromhex("00080000"))
    coding = sc(0xB5, bytes.fromhex("8ffff3418000"))
    def picture(reference, kind, user_data=b""):
        word = (reference << 22) | (kind << 19) | (0xFFFF << 3)
        header = sc(0x00, struct.pack(">I", word) + (b"\x70" if kind in (2, 3) else b""))
        return header + coding + user_data + sc(0x01, b"\x12\x34\x56")
    cc = sc(0xB2, b"GA94\x03\x42\xff\xfc\x94\x2c\xfd\x80\x80\xff")
    user_data = picture(2, 1, cc) + picture(0, 3, cc + sc(0xB2, b"\x43\x43\x01\xf8\x8a\x12\x34")) + \
        picture(1, 3, cc + sc(0xB2, b"\x03\x81\x11") + sc(0xB2, b"\x03\x82\x22")) + \
        picture(5, 2, sc(0xB2, b"DTG1\x41\xf8") + sc(0xB2, b"GA94\x06\x1f\x00\x10")) + \
        picture(3, 3, sc(0xB2, b"encoded by TMPGEnc (ver. 2.5)") + sc(0xB2, b"build 1234")) + \
        picture(4, 3, cc) + sc(0xBA, bytes(10)) + sc(0xB8, b"\x10\x00") + sc(0xB7)
    stream = sequence + extension + gop + user_data
    return {
        "mpeg2": m2v + trailer(),
        "mpeg2-whole-frames": m2v + trailer(choice=0x01, sizes=(1200, 3000, 0, 0)),
        "mpeg2-macroblocks": m2v[:6000] + trailer(choice=0x02),
        "mpeg2-demux-small-buffers": m2v + trailer(choice=0x10, sizes=(7, 1000, 0, 0)),
        "mpeg2-must-continue": m2v + trailer(flags=QUICK, choice=0x0C),
        "mpeg1": fixture("m1v-cif-10.m1v")[:cut] + trailer(),
        "hdv": fixture("hdv-1080i-3.m2v")[:cut] + trailer(choice=0x02),
        "pulldown": fixture("pulldown-ntsc.m2v")[:cut] + trailer(),
        "user-data": stream + trailer(flags=T1 | T2),
        "user-data-traced": stream[:150] + trailer(flags=T1 | TRACE),
        "user-data-whole-frames": stream + trailer(flags=T1, choice=0x01),
    }


def small_container_seeds():
    """Seeds of the PMP, WTV, DPG, SKM and SWF targets: headers written here, the SWF and WTV fixtures cut small."""
    def le32(*values):
        return struct.pack("<%dI" % len(values), *values)
    pmp = {
        "version-1": b"pmpm" + le32(1, 0, 25, 320, 240, 1, 2997, 1, 0, 2, 0, 44100) + trailer(),
        "version-2": b"pmpm" + le32(2) + bytes(40) + trailer(),
        "cut": b"pmpm" + le32(1, 1, 25) + trailer(sizes=(5, 3, 0, 0)),
    }
    wtv_file = fixture("mpeg2-mp2.wtv")
    wtv = {"head": wtv_file[:600] + trailer(), "trace": wtv_file[:200] + trailer(flags=TRACE),
           "small-buffers": wtv_file[:300] + trailer(sizes=(7, 9, 0, 0))}

    def dpg_file(audio_offset, audio_size, video_offset, video_size, body=b""):
        return b"DPG0" + le32(24, 0x1800, 32000, 0, audio_offset, audio_size, video_offset, video_size) + body
    mp2_like = b"\xff\xfd\x94\x00" + bytes(200)
    m1v_like = b"\x00\x00\x01\xb3\x10\x00\xc0\x13" + bytes(100)
    dpg_whole = dpg_file(36, len(mp2_like), 36 + len(mp2_like), len(m1v_like), mp2_like + m1v_like)
    dpg = {"whole": dpg_whole + trailer(), "trace": dpg_whole + trailer(flags=TRACE),
           "wrapping": dpg_file(0xFFFFFF00, 0x200, 36, 10, bytes(10)) + trailer(),
           "small-buffers": dpg_whole + trailer(sizes=(40, 13, 7, 0))}

    def skm_tag(body, tag_type=9):
        return le32(0) + bytes([tag_type]) + struct.pack(">I", len(body))[1:] + bytes(7) + body
    m4v_like = b"\x00\x00\x01\xb0\x01\x00\x00\x01\xb5\x89\x13" + bytes(60)
    skm = {"tags": b"DMSKM" + skm_tag(m4v_like) + skm_tag(m4v_like) + b"\x00\x00\x01\x00" + trailer(),
           "trace": b"DMSKM" + skm_tag(m4v_like) + trailer(flags=TRACE),
           "last-four": b"DMSKM\x00\x00\x01\x00" + trailer()}

    swf_file = fixture("flv-mp3.swf")
    swf_body = swf_file[8:3000]
    cws = b"CWS" + swf_file[3:4] + le32(8 + len(swf_body)) + zlib.compress(swf_body)
    swf = {"plain": swf_file[:3000] + trailer(), "compressed": cws + trailer(),
           "trace": swf_file[:1500] + trailer(flags=TRACE), "small-buffers": swf_file[:2000] + trailer(sizes=(9, 13, 0, 0)),
           "sprite": swf_file[:21] + b"\xff\x09" + le32(12) + b"\x01\x00\x01\x00\x84\x04\x0f\x2e\x40\x04\x00\x00" +
           trailer()}
    nut_file = fixture("mpeg4-mp2.nut")
    nut = {"head": nut_file[:3000] + trailer(), "trace": nut_file[:1500] + trailer(flags=TRACE),
           "small-buffers": nut_file[:2000] + trailer(sizes=(11, 7, 0, 0)),
           "single-code-groups": nut_file[:25] + b"\x4e\x4d\x7a\x56\x1f\x5f\x04\xad\x40" + b"\x03\x02\x10\x01\x01\x19" +
           b"\x00\x04\x00\x00\x00\x01" * 9 + bytes(4) + trailer()}
    probes = {"nut-probe": nut_file[:2000] + trailer(), "pmp-probe": pmp["version-1"], "wtv-probe": wtv["head"], "dpg-probe": dpg["whole"],
              "skm-probe": skm["tags"], "swf-probe": swf_file[:2000] + trailer()}
    return pmp, wtv, dpg, skm, swf, nut, probes



def nsv_seeds():
    """Seeds of the NSV target: headers and frames written here, and StarDiva blocks (the target's first flag)."""
    def le(value, size):
        return value.to_bytes(size, "little")

    def header(metadata=b"", toc=(), tail=b"", body=0, header_size=0):
        size = header_size or 28 + len(metadata) + 4 * len(toc) + len(tail)
        content = metadata + b"".join(le(t, 4) for t in toc) + tail
        return (b"NSVf" + le(size, 4) + le(size + body, 4) + le(1000, 4) + le(len(metadata), 4) + le(len(toc), 4) +
                le(len(toc), 4) + content + bytes(size - 28 - len(content)))

    def frame_body(video, audio, aux=b"", chunks=0):
        return le((len(aux) + len(video)) << 4 | chunks, 3) + le(len(audio), 2) + aux + video + audio

    def sync(video, audio, vid=b"XVID", aud=b"PCM ", rate=25):
        return b"NSVs" + vid + aud + le(320, 2) + le(240, 2) + bytes([rate]) + le(40, 2) + frame_body(video, audio)

    pcm = bytes([16, 2]) + le(44100, 2) + bytes(8)
    frames = (b"\xef\xbe" + frame_body(b"v" * 8, pcm) + sync(b"v" * 8, pcm) +
              b"\xef\xbe" + frame_body(b"v", b"a", le(4, 2) + b"ABCD" + b"data", 1) + sync(b"v", b"a", b"H264", b"MP3 ", 0x81))
    with_header = header(b"TITLE='Talk' Aspect=\"1.333\" Artist|X|", (0, 64), b"TOC2" + le(0, 4) + le(1, 4), len(frames)) + frames
    nsv = {
        "header-and-frames": with_header + trailer(),
        "small-buffers": with_header + trailer(sizes=(5, 17, 3, 0)),
        "frames-only": b"junkN" + frames + trailer(flags=QUICK),
        "trace": header(b"a='b'", (0,)) + sync(b"v", b"a", b"NONE", b"AAC ") + b"\xef\xbe" + frame_body(b"", b"a") + trailer(flags=TRACE),
        "huge-header": header(header_size=0xFFFFFF00)[:64] + trailer(),
    }

    def star_diva(lines, width=4, compact=False, record=b""):
        out = bytes.fromhex("4a4c1a00") + bytes(4)
        for time, _, _, _ in lines:
            out += time + b"\0"
        kinds = [k for _, _, k, _ in lines]
        out += bytes((9 | (9 << 4 if i + 1 < len(lines) else 0)) for i in range(0, len(lines), 2))
        if compact:
            out += bytes(5)
        else:
            out += b"".join((o & (1 << 8 * width) - 1).to_bytes(width, "little") for _, o, _, _ in lines)
        out += bytes((kinds[i] | (kinds[i + 1] << 4 if i + 1 < len(kinds) else 0)) for i in range(0, len(kinds), 2))
        if compact:
            out += bytes(5)
        out += b"".join(t + b"\0" for _, _, k, t in lines if k != 3)
        if 3 in kinds:
            out += bytes(len(lines)) + b"".join(t + b"\0" for _, _, k, t in lines if k == 3)
        stats = len(out)
        out += b"\x80\xb0metadata[time:S,offset:I,typ:I,data:S,speaker:S]\x81"
        out += b"\x91\xb1" if compact else b"\0\0" + (b"\0" if width == 4 else b"")
        footer = len(out)
        out += (0x80000000).to_bytes(4, "big") + footer.to_bytes(4, "big") + \
            (0x80000000 | (footer - stats)).to_bytes(4, "big") + stats.to_bytes(4, "big")
        out = out[:4] + len(out).to_bytes(4, "big") + out[8:]
        return out + record

    record = (b"Council".ljust(81, b"\0") + bytes(81) + b"Hall".ljust(81, b"\0") + bytes(12) + b"24.12.2019 09:30:00" +
              bytes(6) + b"24.12.2019 11:00:00" + bytes(5) + bytes(16) + b"name.nsv".ljust(256 - 15, b"\0"))[:512]
    lines = [(b"10:00:00", 0, 1, b"Pause on"), (b"10:05:00", 300000, 1, b"Pause off"), (b"10:06:00", 360000, 13, b"12 :Opening"),
             (b"10:07:00", 420000, 3, b"Speaker A")]
    nsv["stardiva-full"] = star_diva(lines) + trailer(flags=T1)
    nsv["stardiva-16bit"] = star_diva([(b"10:00:00", -1, 2, b"Late")], 2) + trailer(flags=T1)
    nsv["stardiva-compact-record"] = star_diva(lines[2:3], compact=True, record=record) + trailer(flags=T1 | T2)
    return nsv, {"nsv-probe": with_header + trailer()}


def cc_parity(byte):
    """A 7-bit byte with its odd-parity bit (CEA-608)."""
    byte &= 0x7F
    return byte if bin(byte).count("1") % 2 else byte | 0x80


def cc_pairs(pairs):
    return bytes(cc_parity(b) for pair in pairs for b in pair)


def xds_packet(data):
    """An XDS packet as pairs, its checksum making the 7-bit sum 0."""
    data = list(data) + [(128 - sum(data) % 128) % 128]
    return [(data[i], data[i + 1]) for i in range(0, len(data), 2)]


def asf_object(first8, payload, size=None):
    """An ASF object: 16 GUID bytes (the first 8 as given, then the rest of the Data GUID or filler) and its size."""
    tail = bytes.fromhex("A6D900AA0062CE6C") if first8 == "3626B2758E66CF11" else b"\x11" * 8
    return bytes.fromhex(first8) + tail + struct.pack("<Q", len(payload) + 24 if size is None else size) + payload


def asf_file(packet_size=256, header_extra=b"", packets=3, data_size=None, property_flags=0x5D, multiple=False,
             picture=False):
    """A small ASF file of its own: File Properties, an audio and a video stream, an Extended Stream Properties object
    with the time stamp extension, a few descriptors (with picture, a "WM/Picture" of a few bytes too), then a Data
    object of fixed-size packets."""
    file_properties = asf_object("A1DCAB8C47A9CF11", b"\0" * 16 + struct.pack("<QQQQQQIIII", 0, 0, 0, 20000000,
                                 20000000, 100, 2, packet_size, packet_size, 128000))
    audio = struct.pack("<HHIIHHH", 0x161, 2, 44100, 16000, 4096, 16, 10) + b"\1" * 10
    audio = asf_object("9107DCB7B7A9CF11", bytes.fromhex("409E69F84D5BCF11") + b"\0" * 24 + b"\0" * 8 +
                       struct.pack("<IIHI", len(audio), 0, 2, 0) + audio)
    video = struct.pack("<IIBHIIIHH4sIIIII", 64, 48, 2, 44, 44, 64, 48, 1, 24, b"WMV3", 0, 0, 0, 0, 0) + b"\x4e\x29\x1a\x01"
    video = asf_object("9107DCB7B7A9CF11", bytes.fromhex("C0EF19BC4D5BCF11") + b"\0" * 24 + b"\0" * 8 +
                       struct.pack("<IIHI", len(video), 0, 1, 0) + video)
    extended = struct.pack("<QQI6IIHHQHH", 0, 0, 300000, 0, 0, 0, 0, 0, 0, 0, 1, 0, 400000, 0, 1) + \
        bytes.fromhex("B7BE3511393A8A47") + b"\0" * 8 + struct.pack("<HI", 0xFFFF, 0)
    header_extension = asf_object("B503BF5F2EA9CF11", b"\0" * 18 + struct.pack("<I", 0) +
                                  asf_object("CBA5E61472C63243", extended))
    name = "WM/Track\0".encode("utf-16-le")
    entries = struct.pack("<H", len(name)) + name + struct.pack("<HHI", 3, 4, 4)
    if picture:
        picture_name = "WM/Picture\0".encode("utf-16-le")
        value = (bytes([3]) + struct.pack("<I", 8) + "image/png\0".encode("utf-16-le") + "Front\0".encode("utf-16-le") +
                 b"\x89PNG\r\n\x1a\n")
        entries += struct.pack("<H", len(picture_name)) + picture_name + struct.pack("<HH", 1, len(value)) + value
    descriptors = asf_object("40A4D0D207E3D211", struct.pack("<H", 2 if picture else 1) + entries)
    children = [file_properties, header_extension, audio, video, descriptors]
    header = asf_object("3026B2758E66CF11", struct.pack("<IBB", len(children), 1, 2) + b"".join(children) + header_extra)
    body = b""
    for k in range(packets):
        stream = 1 + k % 2
        replicated = struct.pack("<II", 100, 40 * k) + (b"\0" * 42 if stream == 1 else b"")
        payload = bytes([stream, k, 0, 0, 0, 0, len(replicated)]) + replicated
        head = bytes([0x82, 0, 0, 0x11 if multiple else 0x10, property_flags])
        if multiple:
            chunk = payload + struct.pack("<H", 30) + b"v" * 30
            packet = head + struct.pack("<HIH", 0, 0, 0) + bytes([0x82]) + chunk + chunk
        else:
            packet = head + struct.pack("<HIH", 0, 0, 0) + payload + b"v" * 60
        pad = max(packet_size - len(packet), 0)
        packet = packet[:5] + struct.pack("<H", pad) + packet[7:] + b"\0" * pad
        body += packet
    data = asf_object("3626B2758E66CF11", b"\0" * 16 + struct.pack("<QBB", packets, 1, 1) + body, data_size)
    return header + data


def wm_seeds():
    both = fixture("asf-wmv2-wma2.asf")
    audio_only = fixture("asf-wma2-only.asf")
    return {
        "wmv2-wma2-start": both[:821 + 50 + 2 * 3200] + trailer(),
        "wmv2-wma2-small-buffers": both[:821 + 50 + 3200] + trailer(sizes=(500, 60, 7, 0)),
        "wmv2-wma2-quick": both[:821 + 50 + 2 * 3200] + trailer(flags=T3),
        "wma2-only": audio_only[:821 + 50 + 2 * 3200] + trailer(flags=T1),
        "wmv2-wma2-trace": both[:900] + trailer(flags=TRACE),
        "writer-two-streams": asf_file() + trailer(flags=T2),
        "writer-picture": asf_file(picture=True) + trailer(),
        "writer-multiple-payloads": asf_file(multiple=True) + trailer(flags=T1),
        "writer-length-type-0": asf_file(property_flags=0x4D) + trailer(),
        "writer-small-data-size": asf_file(data_size=100) + b"\0" * 2000 + trailer(),
        "writer-packet-size-0": asf_file(packet_size=0, packets=1) + trailer(),
        "writer-timecode-index": asf_file() + asf_object("D03FB73C4A0C0348", struct.pack("<IHI", 0, 1, 1) +
                                 struct.pack("<HHIHQ", 1, 0, 1, 0, 0) + struct.pack("<II", 0x01020304, 0)) + trailer(),
    }



# HEVC (Fuzz_Hevc.cpp): the start of each encoded stream (16 KiB); the parameter sets of one of them in an "hvcC"
# record, in the older layout of Matroska and of FLV and followed by an "lhvC" record, each followed by
# length-prefixed units; units of the types read only from the start (Dolby Vision RPU and enhancement layer,
# unspecified types). Trailer bits: T1 record form (choice bits 0-1: hvcC, Matroska, FLV, hvcC then lhvC), T2 whole
# frames; choice bit 2 the file reader's way.
def av1_seeds(max_len):
    """Seeds of the AV1 target (Fuzz_Av1.cpp): the starts of the OBU fixtures in the low-overhead form, as Annex B
    (each temporal unit wrapped), as whole frames and behind an av1C record; writer-made metadata OBUs (light levels,
    mastering display, HDR10+, an EMDF container, scalability with a structure, a time code) and damaged sizes."""
    def leb(value):
        out = b""
        while True:
            byte = value & 0x7F
            value >>= 7
            out += bytes([byte | (0x80 if value else 0)])
            if not value:
                return out

    def obus(data):
        found, at = [], 0
        while at < len(data):
            header = data[at]
            size_at = at + 1 + ((header >> 2) & 1)
            size, shift, o = 0, 0, size_at
            while o < len(data):
                size |= (data[o] & 0x7F) << shift
                shift += 7
                o += 1
                if not data[o - 1] & 0x80:
                    break
            found.append(data[at:o + size])
            at = o + size
        return found

    def annex_b(data, limit):
        out, unit = b"", []
        for obu in obus(data) + [b"\x12\x00"]:
            if obu[0] >> 3 == 2 and unit:
                # The size field is kept: obu_size then agrees with the Annex B size.
                frame = b"".join(leb(len(o)) + o for o in unit)
                tu = leb(len(frame)) + frame
                if len(out) + len(tu) + 16 > limit:
                    break
                out += leb(len(tu)) + tu
                unit = []
            unit.append(obu)
        return out

    def metadata(kind, body, trailing=True):
        payload = leb(kind) + body + (b"\x80" if trailing else b"")
        return b"\x2A" + leb(len(payload)) + payload

    cut = max_len - 16
    seeds = {}
    for name in ("av1-21", "av1-hdr10", "av1-pq10-grain"):
        data = fixture(name + ".obu")
        seeds[name] = data[:cut] + trailer(choice=1)
        seeds[name + "-quick"] = data[:cut] + trailer(flags=QUICK, choice=1)
        seeds[name + "-annexb"] = annex_b(data, max_len) + trailer(choice=0)
    stream = obus(fixture("av1-21.obu"))
    head = b"".join(stream[:2])
    frames = [o for o in stream if o[0] >> 3 == 6][:4]
    seeds["whole-frames"] = head + frames[0][:600] + b"\x12\x00" + frames[1][:300] + trailer(
        choice=2, sizes=(len(head) + 600, 302, 0, 0))
    record = b"\x81\x00\x0C\x00" + stream[1]
    seeds["av1c"] = bytes([len(record)]) + record + b"\x12\x00" + frames[1][:300] + trailer(choice=3)
    mdcv = struct.pack(">6H2HII", 44564, 20972, 17367, 45220, 9830, 3932, 20493, 21561, 256000, 82)
    st2094 = bytes([1, 0x40]) + b"\0" * 40
    emdf = bytes([0x1B, 0xE3, 0x02, 0x08]) + bytes(range(8)) + b"\x00\x40\xA5"
    meta = (metadata(1, struct.pack(">HH", 1000, 400)) + metadata(2, mdcv) +
            metadata(4, b"\xB5\x00\x3C\x00\x01\x04" + st2094, False) +
            metadata(4, b"\xB5\x00\x3B\x00\x00\x08\x00" + emdf, False) +
            metadata(4, b"\xB5\x58\x90\x01\x80\x00", False) + metadata(4, b"\xFF\xB5\x00\x3C", False) +
            metadata(3, b"\x0E\xF0\x01\x60\x01\x20\x00\x01\x02\x10\x01") + metadata(3, b"\x28") +
            metadata(5, b"\x04\x01\xA5\x06\x00\x10", False))
    seeds["metadata"] = head + meta + frames[0][:200] + trailer(flags=TRACE, choice=1)
    seeds["metadata-whole"] = head + meta + trailer(choice=2)
    seeds["bad-sizes"] = (b"\x12\x80\x80\x80\x80\x80\x80\x80\x80\x01" + head +
                          b"\x80\x80\x80\x80\x80\x80\x80\x01" + trailer(choice=0))
    return seeds


def apv_seeds():
    """Seeds of the APV target (Fuzz_Apv.cpp): writer-made access units (frames with their tiles, colour description,
    an access unit information, metadata with mastering display and light levels, filler, an unknown unit), as a
    file, as MP4 samples and behind an APVDecoderConfigurationRecord; damaged sizes and tile geometry."""
    def pbu(kind, payload):
        return struct.pack(">IB", len(payload) + 4, kind) + b"\x00\x01\x00" + payload

    def frame_info(chroma=2, width=1920, height=1080):
        return bytes([33, 123, 0x40]) + width.to_bytes(3, "big") + height.to_bytes(3, "big") + \
            bytes([chroma << 4 | 2, 0, 0])

    def frame(chroma=2, tile_w=120, tile_h=68, colour=False, tiles=1):
        bits = "1" + format(9, "08b") + format(16, "08b") + format(9, "08b") + "0" if colour else "0"
        components = {0: 1, 2: 3, 3: 3, 4: 4}.get(chroma, 0)
        if components:
            bits += "0" + format(tile_w, "020b") + format(tile_h, "020b") + "0" + "0" * 8
        bits += "0" * (-len(bits) % 8)
        header = frame_info(chroma) + b"\x00" + int(bits, 2).to_bytes(len(bits) // 8, "big")
        size = 2 + 2 + 5 * components + 1
        tile = struct.pack(">HH", size, 0) + struct.pack(">" + "I" * components, *([3] * components)) + \
            b"\x20" * components + b"\x00" + b"\x55" * (3 * components)
        return pbu(1, header + (struct.pack(">I", len(tile)) + tile) * tiles)

    def au(*pbus):
        body = b"aPv1" + b"".join(pbus)
        return struct.pack(">I", len(body)) + body

    mdcv = struct.pack(">8HII", 13250, 34500, 7500, 3000, 34000, 16000, 15635, 16450, 10000000, 50)
    meta_body = bytes([5, len(mdcv)]) + mdcv + bytes([6, 4]) + struct.pack(">HH", 1000, 400) + \
        bytes([170, 18]) + b"u" * 18 + bytes([10, 2, 0xFF, 0xFF])
    metadata = pbu(66, struct.pack(">I", len(meta_body)) + meta_body)
    au_info = pbu(65, b"\x00\x01\x01\x00\x01\x00" + frame_info() + b"\x00")
    record = b"\x01\x01\x01\x01\x02" + bytes([33, 123, 2]) + struct.pack(">II", 1920, 1080) + b"\x22\x00" + \
        b"\x09\x10\x09\x00"
    stream = au(au_info, metadata, frame(colour=True), pbu(67, b"\xFF" * 4), pbu(40, b"\x01\x02")) + \
        au(frame(tile_h=67, tiles=2)) + au(frame())
    return {
        "stream": stream + trailer(flags=TRACE),
        "stream-quick": stream + trailer(flags=QUICK),
        "samples": stream[4:] + trailer(choice=1),
        "record": bytes([len(record)]) + record + au(frame())[4:] + trailer(choice=3),
        "odd-tiles": au(frame(tile_w=15)) + au(frame(chroma=1, tiles=2)) + au(frame(tile_w=16, tile_h=8)) +
        trailer(flags=TRACE),
        "bad-sizes": au(pbu(66, struct.pack(">I", 0x7FFFFFFF) + b"\x05\xFF")) + struct.pack(">I", 0xFFFFFFF0) +
        b"aPv1" + trailer(),
    }


def av2_seeds():
    """Seeds of the AV2 target (Fuzz_Av2.cpp): streams of OBUs made from payloads of the test writer
    (tests/support/Obu_Writer.h; no encoder writes AV2 yet): sequence headers (plain, with layers and film grain,
    monochrome single picture), a content interpretation (colour, chroma positions, timing), a metadata group (a
    cancelled unit, light levels, mastering display, ICC, user data), short metadata, tile groups, a multistream
    decoder operation; size-prefixed, as MP4 samples and behind a configuration record."""
    def leb(value):
        out = b""
        while True:
            byte = value & 0x7F
            value >>= 7
            out += bytes([byte | (0x80 if value else 0)])
            if not value:
                return out

    def obu(kind, payload, prefixed=True):
        unit = bytes([(kind & 31) << 2]) + payload
        return leb(len(unit)) + unit if prefixed else unit

    seq = bytes.fromhex("8476007f83bf821b840000323000000801001040")
    seq_layers = bytes.fromhex("8476031fe0efe086e2004000032300000080100114")
    seq_mono = bytes.fromhex("8675ff077f04372002208010")
    ci = bytes.fromhex("b40122012b000003e90000ea60d0")
    group = bytes.fromhex("00040101010604000003e801900206180000ae1451ec43d7b0a426660f5c500d54390003e800000000520706"
                          "040000000000000a06140000010101010101010101010101010101010101010180")
    tile = b"\x80\x11\x22\x33"
    msdo = bytes([0, 0, 0x10, 0, 0, 0, 0, 0, 0, 0x40])
    stream = (obu(2, b"") + obu(1, seq) + obu(24, ci) + obu(9, group) + obu(8, b"\x00\x01\x03\xe8\x01\x90\x80") +
              obu(20, msdo) + obu(4, tile) + obu(7, b"\x40\x00") + obu(4, tile) + obu(12, b"\x00"))
    samples = [obu(1, seq_layers, False), obu(24, ci, False), obu(4, tile, False), obu(4, tile, False)]
    record = b"\x81\x00\x0C\x00" + obu(1, seq_mono)
    return {
        "stream": stream + trailer(flags=TRACE),
        "stream-quick": stream * 3 + trailer(flags=QUICK),
        "layers": obu(2, b"") + obu(1, seq_layers) + obu(4, tile) * 2 + trailer(),
        "samples": b"".join(samples) + trailer(choice=1, sizes=tuple(len(s) for s in samples)),
        "whole": stream + trailer(choice=2, sizes=(40, 60, 0, 0)),
        "record": bytes([len(record)]) + record + obu(4, tile) + trailer(choice=3),
        "bad": obu(2, b"") + obu(1, seq) + obu(9, b"\x00\xe8\x07") + b"\xff\xff\xff\xff\xff\xff\xff\xff\x01" +
        trailer(flags=TRACE),
    }


def hevc_seeds(max_len):
    def units(data):
        found, starts = [], []
        o = 0
        while True:
            o = data.find(b"\0\0\x01", o)
            if o < 0:
                break
            starts.append(o + 3)
            o += 3
        for k, start in enumerate(starts):
            end = starts[k + 1] - 3 if k + 1 < len(starts) else len(data)
            found.append(data[start:end].rstrip(b"\0"))
        return found

    def nal_type(unit):
        return (unit[0] >> 1) & 0x3F

    cut = max_len - 16
    seeds = {}
    for name in ("hevc-1080p", "hevc-hdr10", "hevc-422i", "hevc-tff"):
        data = fixture(name + ".hevc")[:cut]
        seeds[name] = data + trailer()
        seeds[name + "-file"] = data + trailer(flags=QUICK, choice=4)
    seeds["hevc-1080p-whole"] = fixture("hevc-1080p.hevc")[:cut] + trailer(flags=T2, sizes=(4096, 4096, 0, 0))

    stream = units(fixture("hevc-1080p.hevc"))
    vps = next(u for u in stream if nal_type(u) == 32)
    sps = next(u for u in stream if nal_type(u) == 33)
    pps = next(u for u in stream if nal_type(u) == 34)
    sei = next(u for u in stream if nal_type(u) == 39)[:256]
    pictures = [u[:768] for u in stream if nal_type(u) < 32][:6]
    prefixed = b"".join(struct.pack(">I", len(u)) + u for u in pictures)

    def array(type_, items):
        return bytes([0x80 | type_]) + struct.pack(">H", len(items)) + b"".join(
            struct.pack(">H", len(u)) + u for u in items)

    def hvcc(layered=False):
        head = b"\x01"
        if not layered:
            head += bytes([0x01]) + bytes.fromhex("60000000") + bytes.fromhex("900000000000") + bytes([120])
        head += b"\xF0\x00\xFC"
        if not layered:
            head += b"\xFD\xF8\xF8\x00\x00"
        head += b"\x0F"
        arrays = [array(32, [vps]), array(33, [sps]), array(34, [pps])] + ([] if layered else [array(39, [sei])])
        return head + bytes([len(arrays)]) + b"".join(arrays)

    def legacy(flv):
        def listed(items):
            return b"".join(struct.pack(">H", len(u)) + u for u in items)
        body = b"\x01\x00\x00\x00\xFF"
        if flv:
            body += bytes([0xE2]) + listed([vps, sps])
        else:
            body += bytes([0xE1]) + listed([vps]) + bytes([0xE1]) + listed([sps])
        return body + b"\x01" + listed([pps])

    record = hvcc()
    seeds["hvcc"] = record + prefixed + trailer(flags=T1 | T2, sizes=(len(record), 0, 0, 0))
    for choice, body in ((1, legacy(False)), (2, legacy(True))):
        seeds["legacy-%d" % choice] = body + prefixed + trailer(flags=T1 | T2, choice=choice,
                                                                  sizes=(len(body), 0, 0, 0))
    layered = hvcc(True)
    seeds["lhvc"] = record + layered + prefixed + trailer(flags=T1 | T2, choice=3,
                                                           sizes=(len(record), len(layered), 0, 0))
    extra = [b"\x7C\x01\x19" + bytes(range(40)), b"\x7E\x01" + b"\x4E\x01\x04\x02\xAA\xBB\x80",
             b"\x60\x01\x10\x20", b"\x46\x01\x50\x80\x80"]
    seeds["types"] = b"".join(b"\0\0\x01" + u for u in [vps, sps, pps] + extra + pictures[:2]) + trailer()
    return seeds


# AVC (Fuzz_Avc.cpp): the start of each encoded stream (16 KiB); the parameter sets of one of them in a decoder
# configuration record followed by length-prefixed units; SEI units of each kind the parser reads, between the sets
# and a slice. Trailer bits: T1 record form (choice bit 0: without the version byte), T2 whole frames, T3 transcoding
# demux; choice bit 1 undecodable frames, bit 2 the file reader's way.
def avc_seeds(max_len):
    def units(data):
        found, starts = [], []
        o = 0
        while True:
            o = data.find(b"\0\0\x01", o)
            if o < 0:
                break
            starts.append(o + 3)
            o += 3
        for k, start in enumerate(starts):
            end = starts[k + 1] - 3 if k + 1 < len(starts) else len(data)
            found.append(data[start:end].rstrip(b"\0"))
        return found

    def annex_b(items):
        return b"".join(b"\0\0\x01" + item for item in items)

    def message(payload_type, payload):
        size = len(payload)
        return bytes([payload_type]) + b"\xFF" * (size // 255) + bytes([size % 255]) + payload

    def sei(*messages):
        return b"\x06" + b"".join(messages) + b"\x80"

    cut = max_len - 16
    seeds = {}
    for name in ("avc-1080p", "avc-vfr", "avc-mbaff", "avc-cbr", "avc-intra"):
        data = fixture(name + ".h264")[:cut]
        seeds[name] = data + trailer()
        seeds[name + "-file"] = data + trailer(flags=QUICK, choice=4)
    seeds["avc-1080p-whole"] = fixture("avc-1080p.h264")[:cut] + trailer(flags=T2, sizes=(4096, 4096, 0, 0))

    stream = units(fixture("avc-1080p.h264"))
    sps = next(u for u in stream if u[0] & 0x1F == 7)
    pps = next(u for u in stream if u[0] & 0x1F == 8)
    idr = next(u for u in stream if u[0] & 0x1F == 5)[:1024]
    slices = [u[:512] for u in stream if u[0] & 0x1F == 1][:4]
    record = bytes([sps[1], sps[2], sps[3], 0xFF, 0xE1]) + struct.pack(">H", len(sps)) + sps + b"\x01" + \
        struct.pack(">H", len(pps)) + pps
    prefixed = b"".join(struct.pack(">I", len(u)) + u for u in [idr] + slices)
    seeds["avcc"] = b"\x01" + record + prefixed + trailer(flags=T1 | T2, sizes=(len(record) + 1, 0, 0, 0))
    seeds["avcc-mp4"] = record + prefixed + trailer(flags=T1 | T2 | T3, choice=1, sizes=(len(record), 0, 0, 0))

    cc_data = b"\xB5\x00\x31GA94\x03\xC2\xFF" + b"\xFC\x94\x20" * 2 + b"\xFF"
    afd = b"\xB5\x00\x31DTG1\x41\xF9"
    bar = b"\xB5\x00\x31GA94\x06\xCF\xC0\x14\xC4\x24\xFF"
    mdpm = bytes.fromhex("17EE8C60F84D11D98CD60800200C9A66") + b"MDPM\x04" + \
        b"\x18\x12\x20\x11\x09\x19\x28\x10\x11\x12\xE0\x01\x08\x00\x00\xE4HDR-"
    x264 = bytes.fromhex("DC45E9BDE6D948B7962CD820D923EEEF") + \
        b"x264 - core 148 r2795 aaa9aa8 - H.264/MPEG-4 AVC codec - options: cabac=1 ref=3 bitrate=5000\0"
    mastering = struct.pack(">8HII", 8500, 39850, 6550, 2300, 35400, 14600, 15635, 16450, 10000000, 50)
    messages = {"cc": sei(message(4, cc_data)), "afd": sei(message(4, afd)), "bar": sei(message(4, bar)),
                "mdpm": sei(message(5, mdpm)), "x264": sei(message(5, x264)),
                "hdr": sei(message(137, mastering), message(144, b"\x03\xE8\x01\x90")),
                "transfer": sei(message(147, b"\x12")), "recovery": sei(message(6, b"\x80\x80")), "aud": b"\x09\xF0"}
    for name, unit in messages.items():
        seeds["sei-" + name] = annex_b([sps, pps, unit, idr[:200]] + [s[:64] for s in slices]) + trailer()
    return seeds


# Caption carriers of video user data. The CEA-708 target reads records of cc_type, aspect-ratio selector and two
# bytes; the transport, SCTE 20 and AFD targets read payloads, each a length byte and its bytes.
DTVCC_ONE_CAPTION = bytes([0x06, 0x29, 0x98, 0x20, 0x00, 0x00, 0x01, 0x1F, 0x00, 0x48, 0x49, 0x00])
CC_POP_ON_HI = [(0x14, 0x20), (0x14, 0x20), (0x14, 0x70), (0x14, 0x70), (0x48, 0x49), (0x14, 0x2F), (0x14, 0x2F)]


def dtvcc_packet(blocks):
    data = b"\0" + blocks
    if len(data) % 2:
        data += b"\0"
    code = len(data) // 2
    return bytes([0 if code == 64 else code]) + data[1:]


def service_block(service, commands):
    if service < 7:
        return bytes([service << 5 | len(commands)]) + commands
    return bytes([7 << 5 | len(commands), service]) + commands


def dtvcc_records(packet, aspect=0):
    records = b""
    for at in range(0, len(packet) - 1, 2):
        records += bytes([3 if at == 0 else 2, aspect if at == 0 else 0]) + packet[at:at + 2]
    return records


def cc_data(pairs, process=True):
    data = bytes([(0x40 if process else 0) | len(pairs), 0xFF])
    for cc_type, b1, b2 in pairs:
        data += bytes([0xFC | cc_type, b1, b2])
    return data + b"\xFF"


def length_prefixed(payloads):
    return b"".join(bytes([len(p)]) + p for p in payloads)


def reverse_bits(byte):
    return int(f"{byte:08b}"[::-1], 2)


def scte20_payload(pairs, vbi=True):
    bits = "1000000" + ("1" if vbi else "0")
    if vbi:
        bits += f"{len(pairs):05b}"
        for field, b1, b2 in pairs:
            bits += "00" + f"{field:02b}" + f"{21:05b}" + f"{reverse_bits(b1):08b}" + f"{reverse_bits(b2):08b}" + "1"
    bits += "0000"
    bits += "0" * (-len(bits) % 8)
    return bytes(int(bits[k:k + 8], 2) for k in range(0, len(bits), 8))


def caption_carrier_seeds():
    window = bytes([0x98, 0x20, 0x00, 0x00, 0x01, 0x1F, 0x00])
    commands = window + b"AB\rC\x10\x25\x10\x2C\x7F\xA9\x08\x0e\x8a\x01\x89\x01\x8b\x01"
    commands_2 = bytes([0x92, 0x01, 0x02, 0x97, 0x41, 0x42, 0x43, 0x44]) + b"X\x0c\x88\x01\x8c\x01Y"
    relative = bytes([0x99, 0x20, 0x80 | 99, 50, 0x62, 0x09, 0x00]) + b"Z"
    big = dtvcc_packet(service_block(1, window) + service_block(2, b"A" * 30) + service_block(3, b"B" * 30) +
                       service_block(4, b"C" * 30) + service_block(5, b"D" * 25))
    eia708 = {
        "one-caption": dtvcc_records(DTVCC_ONE_CAPTION) + trailer(),
        "one-caption-16-9": dtvcc_records(DTVCC_ONE_CAPTION, aspect=2) + trailer(flags=T3),
        "commands": dtvcc_records(dtvcc_packet(service_block(1, commands))) +
        dtvcc_records(dtvcc_packet(service_block(1, commands_2))) + trailer(flags=TRACE),
        "relative-window-extended-service": dtvcc_records(dtvcc_packet(service_block(20, relative)), aspect=7) +
        trailer(flags=T1, choice=2),
        "discard-and-128-byte-packet": bytes([3, 0, 0x06, 0x29, 4, 0, 0, 0]) + dtvcc_records(big) +
        trailer(flags=SEEK),
        "before-first-start": bytes([2, 0, 0x98, 0x20]) + dtvcc_records(DTVCC_ONE_CAPTION, aspect=6) +
        trailer(flags=QUICK),
    }
    dtvcc_pairs = [(3 if at == 0 else 2, DTVCC_ONE_CAPTION[at], DTVCC_ONE_CAPTION[at + 1])
                   for at in range(0, len(DTVCC_ONE_CAPTION), 2)]
    field_1 = [(0, cc_parity(a), cc_parity(b)) for a, b in CC_POP_ON_HI]
    dtvcc_transport = {
        "one-caption": length_prefixed([cc_data(dtvcc_pairs)]) + trailer(),
        "cea608-and-cea708": length_prefixed([cc_data([p, q]) for p, q in zip(field_1, dtvcc_pairs)]) +
        trailer(flags=TRACE, choice=1 | 8),
        "dvd": length_prefixed([bytes([0x80 | 2]) + bytes([0xFE, cc_parity(a), cc_parity(b), 0xFF, 0x80, 0x80])
                                for a, b in CC_POP_ON_HI]) + trailer(choice=2),
        "stream-mode-service-map": length_prefixed([cc_data([]), bytes([0x40 | 1, 0xFF, 0xFA, 0, 0, 0xFF])]) +
        trailer(flags=T1 | T3 | SEEK),
        "not-processed": length_prefixed([cc_data(dtvcc_pairs, process=False)]) + trailer(flags=T2 | QUICK),
    }
    scte20 = {
        "frame-top-first": length_prefixed([scte20_payload([(1, cc_parity(a), cc_parity(b))])
                                            for a, b in CC_POP_ON_HI]) + trailer(choice=3 | 8),
        "field-pictures": length_prefixed([scte20_payload([(2, cc_parity(a), cc_parity(b))])
                                           for a, b in CC_POP_ON_HI]) + trailer(flags=TRACE, choice=2),
        "progressive": length_prefixed([scte20_payload([(3, 0x94, 0x20)] * 3)]) + trailer(choice=3 | 4),
        "no-vbi-stream-mode": length_prefixed([scte20_payload([], vbi=False) + b"\x12"]) + trailer(flags=T2),
        "no-picture-yet": length_prefixed([scte20_payload([(1, 0x94, 0x20)])]) + trailer(flags=T1 | SEEK),
    }
    afdbardata = {
        "a53-16-9": length_prefixed([b"\x41\xF8", b"\x41\xFA"]) + trailer(choice=1 | 4),
        "a53-no-flag": length_prefixed([b"\x01"]) + trailer(choice=1),
        "bar-data": length_prefixed([bytes([0xCF, 0xC0, 40, 0xC2, 0x18])]) + trailer(choice=2 | 8),
        "st2016-pillarbox": length_prefixed([bytes([9 << 3 | 4, 0, 0, 0x30, 0xC0, 100, 0xC2, 0x6C])]) +
        trailer(flags=TRACE, choice=3 | 8),
        "quick": length_prefixed([b"\x41\xF9", b"\x41\xF8"]) + trailer(flags=QUICK, choice=1),
        "unknown-kind": length_prefixed([b"\x41\xF8"]) + trailer(choice=0),
    }
    return {"eia708": eia708, "dtvcc_transport": dtvcc_transport, "scte20": scte20, "afdbardata": afdbardata}


def cdp_packet(pairs=(), services=(), length=0, frame_rate=4, time_code=False, cc_count=None, bad_checksum=False):
    """A caption distribution packet: pairs are (cc_type, byte 1, byte 2), services (digital, number or field,
    wide); padded with 0xFF up to length; the last byte makes the byte sum 0 modulo 256."""
    body = b""
    if time_code:
        body += b"\x71\xC1\x80\x80\x00"
    body += bytes([0x72, 0xE0 | ((len(pairs) if cc_count is None else cc_count) & 0x1F)])
    for cc_type, b1, b2 in pairs:
        body += bytes([0xFC | cc_type, b1, b2])
    if services:
        body += bytes([0x73, 0xF0 | len(services)])
        for digital, number, wide in services:
            body += bytes([0x80 | number]) + b"eng"
            body += bytes([0xC0 | number if digital else 0x7E | number, 0x3F | (0x40 if wide else 0), 0xFF])
    if length > 7 + len(body) + 4:
        body += b"\xFF" * (length - 7 - len(body) - 4)
    packet = bytes([0x96, 0x69, 7 + len(body) + 4, frame_rate << 4 | 0x0F, 0x43, 0, 1]) + body + b"\x74\x00\x01"
    return packet + bytes([((256 - sum(packet) % 256) + (1 if bad_checksum else 0)) % 256])


def caption_file_seeds():
    """Seeds of the caption distribution packet, SubRip/WebVTT and SCC targets: the helper's packets (T1: each
    buffer a "ccdp" box), and the text fixtures and cuts of them."""
    pop_on = [(0, cc_parity(a), cc_parity(b)) for a, b in
              ((0x14, 0x20), (0x14, 0x20), (0x14, 0x70), (0x14, 0x70), (0x48, 0x49), (0x14, 0x2F), (0x14, 0x2F))]
    dtvcc = bytes([0x06, 0x29, 0x98, 0x20, 0x00, 0x00, 0x01, 0x1F, 0x00, 0x48, 0x49, 0x00])
    dtvcc_pairs = [(3 if k == 0 else 2, dtvcc[k], dtvcc[k + 1]) for k in range(0, len(dtvcc), 2)]
    field_2 = [(1, cc_parity(a), cc_parity(b)) for a, b in ((0x15, 0x20), (0x15, 0x20), (0x48, 0x49), (0x15, 0x2F))]
    services = cdp_packet(services=((False, 1, False), (True, 1, True), (True, 5, False)))
    box = lambda packet: struct.pack(">I", len(packet) + 8) + b"ccdp" + packet
    first, second = cdp_packet(pop_on, length=73), cdp_packet(dtvcc_pairs, time_code=True)
    cdp = {
        "field-1-pop-on": first + cdp_packet(field_2, frame_rate=7) + trailer(),
        "dtvcc-and-services": services + second + cdp_packet() + trailer(flags=TRACE),
        "ccdp-boxes": box(first) + box(second) + trailer(flags=T1, sizes=(len(first) + 8, len(second) + 8, 0, 0)),
        "short-and-bad": b"\x96\x69\x00\x96\x69\x05\xFC\x00" + cdp_packet(pop_on, bad_checksum=True)
        + cdp_packet(pop_on[:2], cc_count=20) + b"\x96" + trailer(flags=QUICK, sizes=(9, 0, 0, 0)),
    }
    srt, vtt, s2 = fixture("s.srt"), fixture("s.vtt"), fixture("s2.srt")
    subrip = {
        "s.srt": srt + trailer(),
        "s.vtt": vtt + trailer(flags=SEEK, sizes=(40, 0, 0, 0)),
        "s2.srt": s2 + trailer(flags=QUICK),
        "bom-and-cut": b"\xEF\xBB\xBF" + srt[:70] + trailer(flags=TRACE),
        "arrows": b"WEBVTT\n\nNOTE x\n\n" + b"--> -->\n" * 8 + b"\n1:2 --> 62.5s align:start\nx\n" + trailer(),
        "overlap": b"1\n00:00:00,000 --> 00:00:10,000\na\n\n2\n00:00:05,000 --> 00:00:15,000\nb\nc\n\n"
        b"3\n00:00:05,000 --> 00:00:15,000\nd\n\n4\n00:00:02,000 --> 00:00:01,000\ne\n" + trailer(),
    }
    cc, cc_lf = fixture("cc.scc"), fixture("cc-lf.scc")
    scc = {
        "cc.scc": cc + trailer(),
        "cc-lf.scc": cc_lf + trailer(flags=SEEK),
        "two-services": b"Scenarist_SCC V1.0\r\n\r\n00:00:00:27\t9420 9420 c849 942f\r\n\r\n"
        b"00:00:00;02\t1c20 1c20 c849 1c2f\r\n\r\n\r\n\r\n\r\n\r\n00:0\tzz\r\n" + trailer(flags=TRACE),
        "cut": cc[:60] + trailer(),
    }
    return {"cdp": cdp, "subrip": subrip, "scc": scc}


def subtitle_seeds():
    """Seeds of the subtitle targets: the TTML fixture as a file and as MP4 samples (T1), documents of frame rates,
    profiles, head metadata and offset times, DVB PES data fields, PGS and RLE payloads, timed-text samples (T1: a
    chapter track, the seek value as DTS), Kate and CMML packets, and the first lines of the other text formats."""
    ttml = fixture("sub.ttml")
    doc = (b'<?xml version="1.0"?><tt xmlns="http://www.w3.org/ns/ttml" ttp:frameRate="25" '
           b'ttp:frameRateMultiplier="1000 1001" ittp:aspectRatio="16 9" ttp:timeBase="media"><head><metadata>'
           b'<smpte:information m608:captionService="F2C1CC" mode="Preserved"/><rosetta:format>X</rosetta:format>'
           b'</metadata></head><body><div begin="00:00:01:00"><p begin="00:00:01:12" end="00:00:02:00">a<br/>b</p>'
           b'<p begin="5s" dur="00:00:01.5">  c   d </p><p>e</p></div><div><p begin="00:00:09.000">f</p></div>'
           b'</body></tt>')
    ttml_seeds = {
        "sub.ttml": ttml + trailer(),
        "samples": ttml + doc + trailer(flags=T1, sizes=(len(ttml), len(doc), 0, 0)),
        "rates-and-head": doc + trailer(flags=TRACE),
        "bad-times": b'<tt><body><div><p begin="1e400s" end="99:99:99.9999999999">&lt;p<span>x</span></p>'
        b'<p begin="00:00:01;29" end="00:00:00:00"/></div></body></tt>' + trailer(),
    }
    def segment(kind, page, body):
        return bytes([0x0F, kind]) + struct.pack(">HH", page, len(body)) + body
    page = segment(0x10, 1, bytes([5, 4, 0, 0, 0, 10, 0, 20]))
    region = segment(0x11, 1, bytes([0, 8, 2, 208, 0, 80, 8, 0, 0, 0, 0, 1, 0x40, 0x10, 0, 0x20, 1, 2]))
    pes = b"\x20\x00" + page + region + segment(0x80, 1, b"") + b"\xFF"
    dvb = {
        "pes": pes + pes + trailer(sizes=(len(pes), 0, 0, 0)),
        "cut": b"\x20\x00\x10" + pes[:20] + b"\x0F\x10\x00\x01\xFF\xFF" + trailer(flags=QUICK),
    }
    pgs = {"display-sets": bytes([0x16, 0, 0x13, 0, 0, 0, 0, 0, 0, 0, 0x80, 0, 0]) * 4 + trailer(sizes=(13, 0, 0, 0))}
    rle = {"subpicture": bytes(range(64)) + trailer()}
    sample = lambda text: struct.pack(">H", len(text)) + text
    intro = sample(b"Intro") + struct.pack(">I", 12) + b"styl" + bytes(4)
    timed_text = {
        "text": sample(b"Hello") + trailer(),
        "chapters": intro + sample(b"") + trailer(flags=T1, seek_value=90000, sizes=(len(intro), 0, 0, 0)),
    }
    kate_header = b"\x80kate\0\0\0" + bytes([0, 0, 0, 1, 0, 0, 0, 0]) + bytes(16) + b"en".ljust(16, b"\0") + \
        b"SUB".ljust(16, b"\0")
    kate = {"header": kate_header + b"\x81x" + trailer(sizes=(len(kate_header), 0, 0, 0))}
    cmml_header = b"CMML\0\0\0\0" + bytes(21)
    head = b"<head><title>Talk</title></head>"
    cmml = {"head-and-clip": cmml_header + head + b"<clip id='a'>" +
            trailer(sizes=(len(cmml_header), len(head), 0, 0))}
    def text_file(lines, end=b"\n"):
        text = b"".join(line + end for line in lines)
        return text + b"Dialogue: filler" * ((600 - len(text)) // 16 + 1)
    other = {
        "sub.ass": fixture("sub.ass") + trailer(),
        "ssa-cr": text_file([b"[Script Info]", b"ScriptType: v4.00", b"[V4 Styles]"], b"\r") + trailer(),
        "captions-inc": text_file([b"*Timecode type: PAL/EBU", b"", b"00:00:01:00 00:00:02:00"]) + trailer(),
        "cpc-utf16": b"\xFF\xFE" + "".join(c + "\0" for c in text_file([b"~CPC12345~x", b"00:00:01:00"])
                                          .decode()).encode("latin-1") + trailer(),
    }
    return {"ttml": ttml_seeds, "dvbsubtitle": dvb, "pgs": pgs, "rle": rle, "timedtext": timed_text,
            "kate": kate, "cmml": cmml, "othertext": other}


def teletext_seeds():
    """Seeds of the teletext and subtitle distribution packet targets, made as the teletext writer of the tests
    makes them: raw lines (page headers with control bits, rows, junk and special packets), DVB data fields (T1:
    each buffer one PES data field, bits reversed, a truncated unit), and chains of packets."""
    hamming = [0x15, 0x02, 0x49, 0x5E, 0x64, 0x73, 0x38, 0x2F, 0xD0, 0xC7, 0x8C, 0x9B, 0xA1, 0xB6, 0xFD, 0xEA]
    def parity(text, count):
        out = b""
        for k in range(count):
            c = ord(text[k]) if k < len(text) else 0x20
            out += bytes([c | (0x80 if bin(c).count("1") % 2 == 0 else 0)])
        return out
    def line(magazine, packet, data):
        out = b"\x55\x55\x27" + bytes([hamming[(magazine & 7) | (packet & 1) << 3], hamming[packet >> 1]]) + data
        return (out + parity("", 45))[:45]
    def header(magazine, page, c4=0, c6=0, c7=0, subset=0, text=""):
        nibbles = [page & 0xF, page >> 4, 0, c4 << 3, 0, c6 << 3, c7, ((subset >> 2) & 1) << 1 | ((subset >> 1) & 1) << 2 | (subset & 1) << 3]
        return line(magazine, 0, bytes(hamming[n] for n in nibbles) + parity(text, 32))
    def row(magazine, number, text):
        return line(magazine, number, parity(text, 40))
    def reverse(b):
        return int("{:08b}".format(b)[::-1], 2)
    def unit(data, unit_id=3):
        return bytes([unit_id, 0x2C, 0xE0]) + bytes(reverse(b) for b in data[2:45])
    page = header(0, 0x88, c4=1, c6=1) + row(0, 20, "HELLO WORLD") + header(0, 0x88, c6=1)
    mixed = (row(1, 1, "junk") + header(1, 0xFF) + row(1, 2, "FF") + header(1, 0x00, subset=4, text="TOP") +
             row(1, 1, "#@[") + row(1, 27, "special") + header(2, 0x23, c7=1, subset=5, text="X") + row(2, 3, "abc"))
    field = b"\x10" + unit(header(0, 0x88, c6=1)) + unit(row(0, 20, "DVB"), 2) + unit(row(0, 20, "DVB"))
    teletext = {
        "page-events": page * 2 + trailer(flags=TRACE),
        "junk-and-subsets": mixed + trailer(sizes=(50, 45, 7, 0)),
        "not-at-start": b"\x00" + page + trailer(),
        "dvb-field": field + b"\x03\x2C\x00" + trailer(flags=T1 | TRACE, sizes=(len(field) + 3, 0, 0, 0)),
        "dvb-fields": field * 3 + trailer(flags=T1, sizes=(len(field), len(field), 0, 0)),
    }
    def sdp_packet(lines, descriptors, sequence=0):
        body = bytes([0x02]) + bytes(descriptors) + lines + bytes([0x74, sequence >> 8, sequence & 0xFF, 0])
        return b"\x51\x15" + bytes([3 + len(body)]) + body
    two = sdp_packet(header(0, 0x88, c4=1, c6=1) + row(0, 20, "SDP"), [0x15, 0x95, 0, 0, 0])
    empty = sdp_packet(b"", [0, 0, 0, 0, 0], 1)
    short = b"\x51\x15\x20\x02\x15\x00\x00\x00\x00" + row(0, 1, "cut")[:20]
    sdp = {
        "five-packets": two + empty + two + empty + two + trailer(flags=TRACE),
        "short-chain": two + empty + trailer(),
        "bad-lengths": b"\x51\x15\x08" + two + b"\x51\x15\x00" + empty + short + trailer(sizes=(40, 0, 0, 0)),
    }
    return {"teletext": teletext, "sdp": sdp}


def ancillary_seeds():
    """Seeds of the ARIB caption, ancillary data and VBI line targets, made as the ancillary writer of the tests
    makes them: ARIB data groups (management, statements with control codes, escapes, macros and CSI sequences), a
    CCIS block and B37 packets; ST 291 packets in both word widths, with sync words and checksums, ST 2038 packets
    with stuffing; line-21, VITC and teletext lines of 720 samples and pathological lines."""
    import math

    def crc16(data):
        crc = 0
        for b in data:
            crc ^= b << 8
            for _ in range(8):
                crc = ((crc << 1) ^ 0x1021) & 0xFFFF if crc & 0x8000 else (crc << 1) & 0xFFFF
        return crc

    def group(gid, data):
        head = bytes([gid << 2, 0, 0, len(data) >> 8, len(data) & 0xFF]) + data
        return head + struct.pack(">H", crc16(head))

    def u24(value):
        return struct.pack(">I", value)[1:]

    def management(languages):
        out = b"\x3F" + bytes([len(languages)])
        for k, lang in enumerate(languages):
            out += bytes([k << 5 | 0x10]) + lang + b"\x0F"
        return out + u24(0)

    def statement(units):
        return b"\x3F" + u24(len(units)) + units

    def unit(parameter, data):
        return b"\x1F" + bytes([parameter]) + u24(len(data)) + data

    pes = b"\x80\xFF\xF0"
    jpn = group(0, management([b"jpn"]))
    text = (b"\xA2\x30\x21\x0E\x41\x0F\x19\x21\x1D\x60\x7D\x7A\x7D\x78\x9B\x31\x3B\x32\x53\x1B\x24\x29\x20\x41"
            b"\x1B\x7C\x1B\x6E\x90\x20\x41\x1C\x41\x42\x95\x01\x20\x7F\xF7")
    arib = {
        "statement": pes + jpn + group(1, statement(unit(0x20, text))) + trailer(flags=TRACE),
        "two-languages": pes + group(0, management([b"jpn", b"por"])) + group(2, statement(unit(0x20, b"AB"))) +
                         group(1, statement(unit(0x35, b"xyz") + unit(0x20, b"\xA2\x30"))) + trailer(),
        "ccis": b"CCIS\x02\x3F" + bytes(10) + pes + jpn + group(1, statement(unit(0x20, b"\x41\xB0\xA1"))) +
                trailer(choice=1, sizes=(16, 0, 0, 0)),
        "b37": (b"\x00\x00\x00\x28\xCC\x01\x00\x00\x00" + bytes(5) + b"\x3A\xC0" + b"\x47\x1F\xFF\x10" +
                bytes(184) + bytes(4)).ljust(256, b"\x00") + trailer(choice=2),
        # A caption data field that is no transport packet (no sync byte): passed over.
        "b37-no-sync": (b"\x00\x00\x00\x28\xCC\x01\x00\x00\x00" + bytes(5) + b"\x3A\xBC" +
                        b"\xFF" * 188).ljust(256, b"\x00") + trailer(choice=2),
    }

    def parity(value):
        b8 = bin(value).count("1") & 1
        return b8 | (0 if b8 else 2)

    def anc(did, sdid, words, ten_bit=False, checksum=True, sync=False):
        out = b""
        values = ([0x00, 0xFF, 0xFF] if sync else []) + [did, sdid, len(words)] + list(words)
        if checksum:
            values.append((did + sdid + len(words) + sum(words)) & 0xFF)
        for v in values:
            out += bytes([v]) + (bytes([parity(v)]) if ten_bit else b"")
        return out

    def st2038(line, did, sdid, words):
        bits = []
        def put(value, count):
            bits.extend((value >> k) & 1 for k in range(count - 1, -1, -1))
        def word(value):
            put(parity(value) ^ 3, 2)
            put(value, 8)
        put(0, 7)
        put(line, 11)
        put(0, 12)
        for v in [did, sdid, len(words)] + list(words) + [(did + sdid + len(words) + sum(words)) & 0xFF]:
            word(v)
        while len(bits) % 8:
            bits.append(1)
        return bytes(int("".join(map(str, bits[k:k + 8])), 2) for k in range(0, len(bits), 8))

    cdp = bytes.fromhex("9669") + bytes([0x13, 0x4F, 0x43, 0, 0, 0x72, 0xE2, 0xFC, 0x94, 0x20, 0xFC, 0x94, 0x2F,
                                        0x74, 0, 0])
    cdp += bytes([(256 - sum(cdp)) & 0xFF])
    packets = (anc(0x61, 0x01, cdp) + anc(0x61, 0x02, b"\x95\x94\x20\x94\x2F") + anc(0x41, 0x05, bytes(8)) +
               anc(0x64, 0x64, b"abcd") + anc(0x44, 0x44, bytes(32)) + anc(0x90, 0x01, b"ab") +
               anc(0x60, 0x60, bytes(16)) + anc(0x45, 0x09, b"ab") + anc(0x43, 0x05, b"") +
               anc(0x43, 0x02, b"\x51\x15") + anc(0x5F, 0xD0, bytes(20)))
    ancillary = {
        "word-layout": packets + trailer(flags=T2, choice=0x38),
        "queued-captions": packets + trailer(flags=T2 | TRACE, choice=0x04, sizes=(40, 30, 20, 0)),
        "ten-bit": anc(0x61, 0x02, b"\x95\x94\x20", ten_bit=True) + anc(0x50, 0x01, b"ab", ten_bit=True) +
                   trailer(flags=T1 | T2, choice=0xB8),
        "synchronised": b"\x12" + anc(0x64, 0x64, b"abcd", sync=True) + anc(0x62, 0x01, b"c", sync=True) +
                        b"\x00\xFF" + trailer(flags=T2 | T3, choice=0x42),
        "st2038": st2038(9, 0x61, 0x02, b"\x95\x94\x20") + b"\xFF" * 5 + st2038(11, 0x64, 0x64, b"abcd") +
                  trailer(flags=T1 | T2, choice=0x03),
        "one-packet-checksum": anc(0x50, 0x01, b"ab") + trailer(choice=0x80),
    }

    black, white, n = 16, 228, 720
    def line21(first, second):
        line = [black] * n
        c, p = 40, 26
        for x in range(int(c - p / 2), int(c + 6.5 * p)):
            line[x] = int(round(122 + 106 * math.cos(2 * math.pi * (x - c) / p)))
        bits = [1] + [(first >> k) & 1 for k in range(8)] + [(second >> k) & 1 for k in range(8)]
        for j, bit in enumerate(bits):
            centre = c + (9 + j) * p
            for x in range(int(centre - p / 2), int(centre + p / 2)):
                line[x] = white if bit else black
        return bytes(line)

    def vitc(frames):
        word = frames % 10 | (frames // 10) << 8 | 1 << 48
        data = [(word >> b) & 1 for b in range(64)] + [0] * 8
        check = 1
        for b in range(64):
            if data[b]:
                check ^= 1 << ((b % 8 + 10 * (b // 8) + 2) % 8)
        for q in range(8):
            if (check >> q) & 1:
                data[64 + (q + 6) % 8] = 1
        bits = []
        for g in range(9):
            bits += [1, 0] + data[g * 8:g * 8 + 8]
        line = [black] * n
        for j, bit in enumerate(bits):
            for x in range(40 + j * 7, 47 + j * 7):
                line[x] = 200 if bit else black
        return bytes(line)

    def teletext(data45, start=12.4, step=1.95):
        bits = [(data45[k // 8] >> (k % 8)) & 1 for k in range(360)]
        line = []
        for x in range(n):
            position = (x - start) / step
            level = 0
            if -1 <= position < 360:
                left = math.floor(position)
                a = bits[left] if left >= 0 else 0
                b = bits[left + 1] if left + 1 < 360 else 0
                level = a + (b - a) * (position - left)
            line.append(int(round(black + (white - black) * level)))
        return bytes(line)

    def odd(c):
        return c | (0 if bin(c).count("1") % 2 else 0x80)
    page_line = b"\x55\x55\x27\x02\x15" + bytes(odd(ord(c)) for c in "VBI TEXT".ljust(40))
    vbi = {
        "line21": line21(0x94, 0x20) + line21(odd(ord("H")), odd(ord("I"))) + trailer(choice=0x41),
        "vitc-both-fields": vitc(4) + vitc(5) + trailer(flags=T1, choice=0x51, sizes=(720, 720, 0, 0)),
        "teletext": teletext(page_line) + teletext(page_line[:44] + b"x") + trailer(choice=0x61, sizes=(720, 0, 0, 0)),
        "pathological": bytes(720) + bytes([0, 255] * 360) + bytes(k * 255 // 719 for k in range(720)) +
                        b"\xFF" + trailer(flags=T1, choice=0x01, sizes=(720, 720, 720, 1)),
    }
    return {"aribstdb24b37": arib, "ancillary": ancillary, "vbi": vbi}


def n19_seeds():
    """Seeds of the EBU STL target, made as the EBU STL writer of the tests makes them: a GSI block and TTI blocks
    (contiguous and with a gap, two blocks of one subtitle, invalid time code bytes, teletext rows), the quick parse
    and a cut block."""
    def gsi(**changes):
        fields = [("CPN", 0, 3, "850"), ("DFC", 3, 8, "STL25.01"), ("DSC", 11, 1, "0"), ("CCT", 12, 2, "00"),
                  ("LC", 14, 2, "09"), ("OPT", 16, 32, "Title"), ("CD", 224, 6, "230415"), ("RN", 236, 2, "05"),
                  ("TNS", 243, 5, "00004"), ("MNC", 251, 2, "40"), ("MNR", 253, 2, "23"), ("TCS", 255, 1, "1"),
                  ("TCP", 256, 8, "10000000"), ("CO", 274, 3, "gbr")]
        block = bytearray(b" " * 1024)
        for code, offset, size, default in fields:
            value = changes.get(code, default).encode("latin-1")[:size].ljust(size, b" ")
            block[offset:offset + size] = value
        return bytes(block)
    def tti(tci, tco, text, vp=20, jc=2, ebn=255):
        return (bytes([0, 0, 1, ebn, 0]) + bytes(tci) + bytes(tco) + bytes([vp, jc, 0]) +
                text[:112].ljust(112, b"\x8F"))
    blocks = (tti((10, 0, 0, 0), (10, 0, 2, 0), b"One\x8ATwo", ebn=0) + tti((10, 0, 0, 0), (10, 0, 2, 0), b"\xC2e") +
              tti((10, 0, 4, 0), (10, 0, 6, 0), b"  centred  ", jc=2) + tti((10, 70, 99, 0), (255, 255, 255, 255), b"bad"))
    return {"n19": {
        "subtitles": gsi() + blocks + trailer(flags=TRACE),
        "teletext-drop-frame": gsi(DSC="1", MNR="00", DFC="STL29.01", CCT="01") + blocks + trailer(),
        "code-zero-quick": gsi(DFC="STL00.01", TCS="0") + blocks + trailer(flags=QUICK),
        "cut": gsi(MNC="99", MNR="99") + blocks[:200] + trailer(sizes=(600, 100, 0, 0)),
    }}


def pac_seeds():
    """Seeds of the PAC target, made as the PAC writer of the tests makes them: the signature and packets with
    information ("LANG: RUS", also in the RUS code page), FRAME, plain, attribute, UTF-8 and 16-bit runs, a line
    without its marker, escapes at the last bytes, empty packets and a footer."""
    signature = b"\x01" + bytes(19)
    def packet(kind, frame, start, end, content, sub=0x60):
        def tc(t):
            return struct.pack("<HH", t[0] * 100 + t[1], t[2] * 100 + t[3])
        return struct.pack("<BHB", kind, frame, sub) + tc(start) + tc(end) + struct.pack("<H", len(content)) + content
    def lines(*texts):
        return b"\x0A" + b"".join(b"\xFE\x02\x00" + t for t in texts)
    t1, t2, t3 = (10, 0, 1, 0), (10, 0, 2, 24), (10, 0, 3, 0)
    info = packet(0, 0, (0, 0, 0, 0), (0, 0, 0, 8), lines(b"LANG: RUS", b"TITLE: Test", b"STORY: 7"))
    coded = packet(0, 0, (0, 0, 0, 0), (0, 0, 0, 8), lines(b"\xB7\x41\xB9\xB0\x25 GRK", b"Key\x25 v"))
    runs = lines(b"abc\xE9", b"x\x1FC1yz", b"\x1F\xEF\xBB\xBF\xC3\xA9\xFFt.q", b"\x1FW16.A\x00B\x00", b"<i>x</i>")
    return {"pac": {
        "information-and-runs": signature + info + packet(0, 1, t1, t2, runs) + packet(0, 2, t2, t3, lines(b"FRAME 0100"))
        + packet(0xFF, 0, (0, 0, 0, 0), (0, 0, 0, 0), b"", 0) + trailer(flags=TRACE),
        "numbered-from-1": signature + packet(0, 1, t1, t2, lines(b"a")) + packet(0, 2, t2, t3, b"")
        + packet(0, 2, t2, t3, lines(b"b")) + trailer(),
        "coded-label": signature + coded + packet(0, 1, t1, t2, lines(b"\xB7\xB9")) + trailer(flags=NOT_SEEKABLE),
        "no-marker-and-cut-escapes": signature + packet(0, 0, t1, t2, lines(b"one") + b"\x05zz")
        + packet(0, 1, t2, t3, lines(b"x\x1F")) + packet(0, 2, t2, t3, lines(b"\x1FW16")) + trailer(flags=QUICK),
    }}


def read_max_len():
    lengths = {}
    with open(os.path.join(HERE, "targets")) as f:
        for line in f:
            fields = line.split()
            if fields and not fields[0].startswith("#"):
                lengths[fields[0]] = int(fields[1])
    return lengths


def video_frame_seeds():
    """Seeds of the AVS, AVS3, H.263, YUV4MPEG2, FLIC, HDR Vivid and intra-frame targets: writer-made AVS and AVS3
    elements (sequence headers, pictures, extensions, user data, slices), the starts of the H.263 and YUV4MPEG2
    fixtures, FLI and FLC headers, the hand-written HDR Vivid documents, and one frame of each intra codec (the first
    byte picks the parser of Fuzz_Intra_Frames.cpp)."""
    class Bits:
        def __init__(self):
            self.text = ""

        def put(self, value, count):
            self.text += format(value, "0%db" % count) if count else ""

        def ue(self, value):
            code = format(value + 1, "b")
            self.text += "0" * (len(code) - 1) + code

        def finish(self):
            self.text += "1"
            self.text += "0" * (-len(self.text) % 8)
            return int(self.text, 2).to_bytes(len(self.text) // 8, "big")

    def sc(code, payload=b""):
        return b"\x00\x00\x01" + bytes([code]) + payload

    def avs_sequence(progressive=1, level=0x22):
        b = Bits()
        for value, count in ((0x20, 8), (level, 8), (progressive, 1), (720, 14), (576, 14), (1, 2), (1, 3), (2, 4),
                             (3, 4), (62500, 18), (1, 1), (0, 12), (0, 1), (1, 1), (1024, 18), (0, 3)):
            b.put(value, count)
        return sc(0xB0, b.finish())

    def avs_picture(progressive=1, tff=0):
        b = Bits()
        for value, count in ((0xFFFF, 16), (0, 1), (0, 8), (progressive, 1)):
            b.put(value, count)
        if not progressive:
            b.put(1, 1)
        for value, count in ((tff, 1), (0, 1), (1, 1), (30, 6), (0, 4), (1, 1)):
            b.put(value, count)
        return sc(0xB3, b.finish())

    def avs3_sequence(lists=1):
        b = Bits()
        for value, count in ((0x22, 8), (0x44, 8), (1, 1), (0, 3), (1, 1), (1920, 14), (1, 1), (1080, 14), (1, 2),
                             (2, 3), (2, 3), (1, 1), (1, 4), (3, 4), (1, 1), (62500, 18), (1, 1), (0, 12), (0, 2),
                             (1, 1), (1024, 18), (1, 1), (3, 4), (0, 1), (1, 1), (1, 1)):
            b.put(value, count)
        b.ue(lists)
        for _ in range(min(lists, 64)):
            b.ue(0)
        b.ue(0)
        b.ue(0)
        for value, count in ((4, 3), (0, 2), (0, 2), (0, 3), (0, 3), (0, 3), (0, 2), (1, 1), (0, 1), (0, 7), (0, 4),
                             (0, 1), (0, 2), (1, 1), (0, 1), (0, 1), (0, 5), (0, 3), (0, 2)):
            b.put(value, count)
        return sc(0xB0, b.finish())

    def avs3_picture():
        b = Bits()
        for value, count in ((0xFFFFFFFF, 32), (0, 1), (0, 8), (1, 1), (1, 1), (0, 1), (0, 1), (0x55, 8)):
            b.put(value, count)
        return sc(0xB3, b.finish())

    def avs3_extension(fields):
        b = Bits()
        for value, count in fields:
            b.put(value, count)
        return sc(0xB5, b.finish())

    slice_ = sc(0x01, b"\x55" * 200)
    avs = avs_sequence() + sc(0xB2, b"AVS Encoder 2.1" + bytes(4))
    avs += b"".join(avs_picture() + slice_ for _ in range(6))
    avs_i = avs_sequence(0) + b"".join(avs_picture(0, 1) + slice_ for _ in range(4)) + sc(0xB1)
    display = avs3_extension([(2, 4), (0, 3), (0, 1), (1, 1), (9, 8), (16, 8), (8, 8), (1920, 14), (1, 1),
                              (1080, 14), (0, 1)])
    mastering = avs3_extension([(10, 4)] + [(v, 16) if i % 2 == 0 else (1, 1) for i, v in
                                            enumerate(x for k in range(12) for x in (1000 + k, 1))] + [(0, 16)])
    hdr = sc(0xB5, bytes([0x55, 0xAA])) + sc(0xB5, bytes([0x54, 0xAA]))
    avs3 = avs3_sequence() + display + mastering + hdr
    avs3 += b"".join(avs3_picture() + sc(0x00, b"\x55" * 200) + sc(0x80, b"\x66" * 30) for _ in range(6))

    seeds = {}
    seeds["avsv"] = {
        "progressive": avs + trailer(),
        "interlaced-split": avs_i + trailer(flags=TRACE, sizes=(7, 100, 0, 0)),
        "blocks": avs + trailer(flags=0x30, sizes=(300, 250, 0, 0)),
        "quick": avs + sc(0xC0, bytes(8)) + trailer(flags=0x01),
    }
    seeds["avs3v"] = {
        "extensions": avs3 + trailer(flags=TRACE),
        "split": avs3 + trailer(sizes=(5, 64, 0, 0)),
        "blocks": avs3 + trailer(flags=0x30, sizes=(500, 300, 0, 0)),
        "clamped-lists": avs3_sequence(100000) + avs3_sequence() + avs3_picture() + slice_ + trailer(),
    }
    h263 = fixture("h263-qcif-10.h263")
    h263p = fixture("h263p-320x240-10.h263")
    seeds["h263"] = {
        "qcif": h263[:8000] + trailer(flags=0x01),
        "qcif-split": h263[:6000] + trailer(flags=TRACE, sizes=(7, 1000, 0, 0)),
        "plus": h263p[:8000] + trailer(),
        "blocks": h263p[:6000] + trailer(flags=0x30, sizes=(1900, 1900, 0, 0)),
    }
    y4m = fixture("y4m-422-tff-3.y4m")
    seeds["y4m"] = {
        "fixture": y4m[:300] + trailer(),
        "pal": b"YUV4MPEG2 W720 H576 F25:1 Ip A128:117 C420jpeg\nFRAME\n" + bytes(64) + trailer(),
        "odd": b"YUV4MPEG2 W2000000 H16 F0:0 A1 Ixy C420mpeg2 X\n" + trailer(sizes=(5, 0, 0, 0)),
    }

    def flic(kind, frames, bits, delay):
        head = struct.pack("<IHHHHHHI", 1128, kind, frames, 320, 200, bits, 3, delay)
        head += bytes(18) + struct.pack("<HH", 1, 1)
        return head + bytes(128 - len(head)) + b"\x5A" * 64

    seeds["flic"] = {
        "flc": flic(0xAF12, 250, 8, 40) + trailer(),
        "fli": flic(0xAF11, 100, 24, 5) + trailer(flags=TRACE),
        "other": flic(0xAF13, 1, 15, 0) + trailer(),
        "short": flic(0xAF12, 1, 8, 1)[:100] + trailer(),
    }
    vivid_folder = os.path.join(HERE, "..", "tests", "fixtures", "hdrvivid")
    seeds["hdrvividmetadata"] = {}
    for name in sorted(os.listdir(vivid_folder)):
        with open(os.path.join(vivid_folder, name), "rb") as f:
            document = f.read()
        seeds["hdrvividmetadata"][name] = document + trailer()
        seeds["hdrvividmetadata"]["block-" + name] = document + trailer(flags=0x10)

    theora = fixture("theora-3.ogv")
    theora_id = theora[theora.find(b"\x80theora"):][:42]
    cfhd = fixture("cfhd-1.avi")
    cfhd_frame = cfhd[cfhd.find(b"00dc") + 8:][:7192]
    aic = struct.pack(">HIHHHHH", 0x0116, 30, 640, 480, 640, 480, 0) + bytes([0x30, 0]) + bytes(6) + b"abcdef"
    canopus = b"INFO" + struct.pack("<6I", 24, 0, 0, 4, 3, 0)[:20] + b"FIEL" + struct.pack("<II", 4, 2) + b"UVC\x07"
    seeds["intra_frames"] = {
        "huffyuv-record": bytes([0, 4]) + bytes([0x00, 0x71, 0x25, 0x01]) + b"\x22" * 32 + trailer(flags=0x30),
        "huffyuv-frames": bytes([1]) + b"\x22" * 32 + trailer(sizes=(8, 8, 0, 0)),
        "cineform": bytes([2]) + cfhd_frame + trailer(),
        "canopus": bytes([3]) + canopus + trailer(flags=0x01),
        "fraps": bytes([4]) + b"\x02\x00\x00\x40" + bytes(4) + b"FPSx" + bytes(12) + trailer(),
        "lagarith": bytes([5]) + bytes([3]) + b"\x11" * 16 + trailer(),
        "aic": bytes([6]) + aic + trailer(),
        "theora": bytes([7]) + theora_id + b"\x81theora" + bytes(20) + trailer(sizes=(42, 0, 0, 0)),
    }
    return seeds

def usac_seeds():
    """Seeds of the USAC target (Fuzz_Usac.cpp): AudioSpecificConfigs of type 42 (mono, stereo with SBR and MPEG
    Surround 2-1-2, an explicit channel mapping with an LFE, AudioPreRoll with fill elements, uniDrc and loudness
    configurations with a stream identifier) each followed by three access units of one size, with and without the
    MP4 sample tables of the trailer."""
    T1, T2, TRACE = 0x10, 0x20, 0x08
    def bits_of(fields):
        value, count = 0, 0
        for field, width in fields:
            value, count = (value << width) | field, count + width
        value <<= (-count) % 8
        return value.to_bytes((count + 7) // 8, "big")
    def escaped(value, n1, n2, n3):
        max1 = (1 << n1) - 1
        if value < max1:
            return [(value, n1)]
        value -= max1
        max2 = (1 << n2) - 1
        if n3 == 0 or value < max2:
            return [(max1, n1), (value, n2)]
        return [(max1, n1), (max2, n2), (value - max2, n3)]
    def byte_fields(data):
        return [(b, 8) for b in data]
    sbr_config = [(0, 3), (5, 4), (9, 4), (0, 2)]
    def usac_config(core, channels, elements, extensions=(), positions=()):
        f = [(3, 5), (core, 3), (channels, 5)]
        if channels == 0:
            f += escaped(len(positions), 5, 8, 16) + [(p, 5) for p in positions]
        f += escaped(len(elements) - 1, 4, 8, 16)
        for kind, ext_type, config in elements:
            f.append((kind, 2))
            if kind == 0:
                f.append((0, 2))
                if core >= 2:
                    f += sbr_config
            elif kind == 1:
                f.append((0, 2))
                if core >= 2:
                    # stereoConfigIndex 1 and its Mps212Config (bsFreqRes 2, TSD shaping)
                    f += sbr_config + [(1, 2), (2, 3), (0, 3), (3, 2), (0, 2), (1, 1), (0, 1), (0, 1)]
            elif kind == 3:
                f += escaped(ext_type, 4, 8, 16) + escaped(len(config), 4, 8, 16) + [(0, 1), (0, 1)]
                f += byte_fields(config)
        f.append((1 if extensions else 0, 1))
        if extensions:
            f += escaped(len(extensions) - 1, 2, 4, 8)
            for ext_type, payload in extensions:
                f += escaped(ext_type, 4, 8, 16) + escaped(len(payload), 4, 8, 16) + byte_fields(payload)
        return f
    def asc(fields, channels):
        return bits_of([(31, 5), (10, 6), (3, 4), (channels, 4)] + fields)
    def seed(config, frames, flags=0, seek_method=0, seek_value=0, choice=0):
        size = max(len(f) for f in frames)
        units = b"".join(f + bytes(size - len(f)) for f in frames)
        return config + units + trailer(flags=flags, choice=choice, seek_method=seek_method, seek_value=seek_value,
                                        sizes=(len(config), size, size, size))
    loudness = bits_of([(0, 6), (1, 6), (0, 6), (0, 7), (1, 1), (100, 12), (0, 1), (1, 4), (1, 4), (137, 8),
                        (1, 4), (3, 2), (0, 1)])
    drc_ext = [(0, 1), (1, 1), (0, 3), (2, 6)]
    for set_id, effect in ((0, 1), (1, 2)):
        drc_ext += [(set_id, 6), (0, 4), (0, 4), (0, 1), (effect, 16), (0, 1), (0, 1), (0, 1), (0, 1), (0, 1)]
    drc_ext += [(0, 1), (0, 1)]
    drc_bits = sum(w for _, w in drc_ext)
    uni_drc = bits_of([(1, 1), (47000, 18), (0, 7), (0, 1), (0, 3), (0, 6), (0, 7), (0, 1), (1, 1), (2, 4),
                       (3, 4), (drc_bits - 1, 7)] + drc_ext + [(0, 4)])
    mono = usac_config(1, 1, [(0, 0, b"")])
    stereo = usac_config(3, 2, [(1, 0, b"")])
    lfe = usac_config(1, 0, [(0, 0, b""), (2, 0, b"")], positions=(2, 3))
    preroll_cfg = usac_config(1, 1, [(3, 3, b""), (3, 0, b"")])
    drc = usac_config(3, 1, [(0, 0, b""), (3, 4, uni_drc)], extensions=((7, b"\x02\x01"), (2, loudness),
                                                                       (0, b"\xA5\xA5")))
    noise = bytes(range(0x31, 0x31 + 24))
    inner = bits_of([(1, 1), (0, 1), (0, 1)])
    preroll = bits_of(escaped(len(bits_of(preroll_cfg)), 4, 4, 8) + byte_fields(bits_of(preroll_cfg)) +
                      [(0, 2)] + escaped(1, 2, 4, 0) + escaped(len(inner), 16, 16, 0) + byte_fields(inner))
    preroll_frame = bits_of([(1, 1), (1, 1), (0, 1), (len(preroll), 8)] + byte_fields(preroll) + [(0, 1)])
    plain = bits_of([(1, 1), (0, 1), (0, 1)])
    dependent = bits_of([(0, 1), (0, 1), (0, 1)])
    # Two silent single channel elements (max_sfb 0), long then eight short windows: read to their end.
    pair = usac_config(1, 8, [(0, 0, b""), (0, 0, b"")])
    def silent(independent, short):
        window = [(2, 2), (0, 1), (0, 4), (0x7F, 7)] if short else [(0, 2), (0, 1), (0, 6)]
        return [(0, 1), (0, 1), (100, 8)] + window + ([] if independent else [(0, 1)]) + [(0, 1)]
    silent_frames = [bits_of([(1, 1)] + silent(True, False) + silent(True, True)),
                     bits_of([(0, 1)] + silent(False, True) + silent(False, False)),
                     bits_of([(0, 1)] + silent(False, False) + silent(False, False))]
    return {
        "silent-sce": seed(asc(pair, 0), silent_frames, flags=T1, seek_value=0x0000_0130),
        "mono": seed(asc(mono, 1), [b"\x80" + noise, noise, noise]),
        # Spectral data decoded with the tables of the target (odd choice): five bands of a long window.
        "mono-spectra": seed(asc(mono, 1), [bits_of([(1, 1), (0, 2), (100, 8), (0, 3), (5, 6), (0, 4)]) + noise,
                                            bits_of([(0, 1), (0, 2), (100, 8), (0, 3), (5, 6), (0, 4), (0, 1)]) +
                                            noise, noise], choice=1),
        "mono-escapes": seed(asc(mono, 1), [bits_of([(1, 1), (0, 2), (100, 8), (0, 3), (20, 6), (0, 4)]) + noise,
                                            noise, noise], choice=3),
        "stereo-sbr-mps": seed(asc(stereo, 2), [b"\x80" + noise, noise, noise], flags=T1, seek_method=3,
                               seek_value=0x0001_2234),
        "lfe-mapping": seed(asc(lfe, 0), [b"\x80" + noise, noise, noise], flags=TRACE),
        "preroll": seed(asc(preroll_cfg, 1), [preroll_frame, plain, dependent], flags=T1 | T2, seek_method=1,
                        seek_value=0x0002_2231),
        "drc-loudness": seed(asc(drc, 1), [b"\x80" + noise, noise, noise], flags=T2 | TRACE),
    }


def adm_seeds():
    """Seeds of the ADM target (Fuzz_Adm.cpp): a small reference document whole and in 7-byte buffers, the same as
    a sub-parser with a document size and chna tracks (T1), an ebuCore wrapper with two format elements, an S-ADM
    frame root without version, a document with unknown, repeated and malformed pieces, and documents that declare
    every profile."""
    def channel(number, label):
        return (b'<audioChannelFormat audioChannelFormatID="AC_0001100%d" audioChannelFormatName="C%d" '
                b'typeLabel="0001" typeDefinition="DirectSpeakers"><audioBlockFormat '
                b'audioBlockFormatID="AB_0001100%d_00000001"><speakerLabel>%s</speakerLabel>'
                b'<position coordinate="azimuth">30.0</position><position coordinate="elevation">0.0</position>'
                b'</audioBlockFormat></audioChannelFormat>' % (number, number, number, label))
    body = (b'<audioProgramme audioProgrammeID="APR_1001" audioProgrammeName="Main" audioProgrammeLanguage="en">'
            b'<audioProgrammeLabel language="eng">Main mix</audioProgrammeLabel>'
            b'<audioContentIDRef>ACO_1001</audioContentIDRef></audioProgramme>'
            b'<audioContent audioContentID="ACO_1001" audioContentName="Dialog">'
            b'<audioObjectIDRef>AO_1001</audioObjectIDRef><dialogue dialogueContentKind="2">1</dialogue></audioContent>'
            b'<audioObject audioObjectID="AO_1001" audioObjectName="Stereo"><audioPackFormatIDRef>AP_00011001'
            b'</audioPackFormatIDRef><audioTrackUIDRef>ATU_00000001</audioTrackUIDRef></audioObject>'
            b'<audioPackFormat audioPackFormatID="AP_00011001" audioPackFormatName="Stereo" typeLabel="0001">'
            b'<audioChannelFormatIDRef>AC_00011001</audioChannelFormatIDRef>'
            b'<audioChannelFormatIDRef>AC_00011002</audioChannelFormatIDRef></audioPackFormat>' +
            channel(1, b"M+030") + channel(2, b"M-030") +
            b'<audioTrackUID UID="ATU_00000001" sampleRate="48000" bitDepth="24"><audioChannelFormatIDRef>'
            b'AC_00011001</audioChannelFormatIDRef></audioTrackUID>')
    reference = b'<?xml version="1.0"?><audioFormatExtended version="ITU-R_BS.2076-2">' + body + \
        b'</audioFormatExtended>'
    ebucore = (b'<ebuCoreMain xmlns="urn:ebu:metadata-schema:ebuCore_2016"><coreMetadata><format>'
               b'<audioFormatExtended version="ITU-R_BS.2076-1">' + body[:300] + b'</audioFormatExtended></format>'
               b'<format><audioFormatExtended>' + body + b'</audioFormatExtended></format></coreMetadata></ebuCoreMain>')
    frame = (b'<frame><frameHeader><frameFormat frameFormatID="FF_00000001" start="00:00:00.00000" '
             b'duration="00:00:00.02000" type="full"/></frameHeader><audioFormatExtended>' + body +
             b'</audioFormatExtended></frame>')
    odd = (b'\xEF\xBB\xBF<audioFormatExtended version="ITU-R_BS.2076-9x"><audioProgramme foo="1" '
           b'audioProgrammeName="a" audioProgrammeName="b"><foo/><!-- c --><foo/><audioContentIDRef x="1">'
           b'ACO_0005</audioContentIDRef></audioProgramme><audioPackFormat audioPackFormatID="AP_0001100">'
           b'<audioChannelFormatIDRef>ac_0001100a</audioChannelFormatIDRef></audioPackFormat>'
           b'<audioTrack trackID="70000"/><audioObject audioObjectID="AO_1001"><gain>1</gain><unknown><a><b>'
           b'</b></a></unknown></audioObject>')
    # Blocks of the three channel types with every block, gain, matrix and value check reached, the later blocks
    # dropped while read in pieces.
    jump = b'<jumpPosition interpolationLength="0.005208">1</jumpPosition>'
    polar = b'<position coordinate="azimuth">10</position><position coordinate="elevation">0</position>'
    cartesian = (b'<cartesian>1</cartesian><position coordinate="X">-1</position><position coordinate="Y">-1</position>'
                 b'<position coordinate="Z">0</position>')
    def block(channel, counter, attributes, children):
        return (b'<audioBlockFormat audioBlockFormatID="AB_%s_%08X" %s>%s</audioBlockFormat>' %
                (channel, counter, attributes, children))
    times = b'rtime="00:00:00.00000" duration="00:00:00.00400"'
    checks = (b'<?xml version="1.0"?><audioFormatExtended version="ITU-R_BS.2076-2">'
              b'<audioProgramme audioProgrammeID="APR_1001" audioProgrammeName="Atmos_Master"><loudnessMetadata>'
              b'<loudnessRange>3</loudnessRange></loudnessMetadata><audioProgrammeReferenceScreen><screenWidth X="2 "/>'
              b'</audioProgrammeReferenceScreen></audioProgramme>'
              b'<audioChannelFormat audioChannelFormatID="AC_00031001" audioChannelFormatName="O" typeLabel="0003">' +
              block(b"00031001", 1, times, jump + polar + b'<gain gainUnit="dB">10.5</gain><importance>0</importance>'
                    b'<width>2</width><objectDivergence azimuthRange="nan">0,5</objectDivergence>') +
              block(b"00031001", 2, times, jump + cartesian + b'<width>0.2</width><diffuse>0.5</diffuse>'
                    b'<channelLock>2</channelLock><zoneExclusion><zone minX="-1" maxX="1" minY="-1" maxY="0.8387" '
                    b'minZ="-0.499" maxZ="0.499">ZM4</zone></zoneExclusion>') +
              block(b"00031001", 2, times, jump + b'<cartesian>01</cartesian>' + polar) +
              b'</audioChannelFormat>'
              b'<audioChannelFormat audioChannelFormatID="AC_00011001" audioChannelFormatName="RoomCentricLeft" '
              b'typeLabel="0001">' + block(b"00011001", 1, b'', b'<speakerLabel>RC_R</speakerLabel>' + cartesian) +
              b'</audioChannelFormat>'
              b'<audioChannelFormat audioChannelFormatID="AC_00021001" audioChannelFormatName="M" typeLabel="0002">' +
              block(b"00021001", 1, b'', b'<matrix><coefficient gain="10.01">AC_00011001</coefficient><coefficient '
                    b'gainUnit="DB" gain="x">AC_00011001</coefficient></matrix>') +
              b'</audioChannelFormat><profileList>' +
              b'<profile profileName="AdvSS Emission" profileVersion="1" profileLevel="1">x</profile>' * 3 +
              b'</profileList></audioFormatExtended>')
    # Every profile declared and a Dolby Atmos master programme, so that every profile check runs.
    profiles = (b'<profileList><profile profileName="AdvSS Emission S-ADM Profile" profileVersion="1" '
                b'profileLevel="1">ITU-R BS.[ADM-NGA-EMISSION]-0</profile><profile profileName="Advanced sound '
                b'system: ADM and S-ADM Profile for emission" profileVersion="1" profileLevel="3">ITU-R '
                b'BS.[ADM-NGA-EMISSION]-0</profile><profile profileName="Dolby E ADM and S-ADM Profile for '
                b'emission" profileVersion="1" profileLevel="2">x</profile></profileList>')
    every_profile = (b'<audioFormatExtended version="ITU-R_BS.2076-2">' + body.replace(b'"Main"', b'"Atmos_Master"') +
                     b'<audioProgramme audioProgrammeID="APR_1002" audioProgrammeName="Programme 1 (a)" '
                     b'audioProgrammeLanguage="EN"/><audioObject audioObjectID="AO_1003" start="x" interact="1">'
                     b'<audioTrackUIDRef>ATU_00000001</audioTrackUIDRef><positionOffset>1</positionOffset>'
                     b'</audioObject><audioPackFormat audioPackFormatID="AP_00021001" typeLabel="0002">'
                     b'<audioChannelFormatIDRef>AC_00021001</audioChannelFormatIDRef><inputPackFormatIDRef>'
                     b'AP_00011001</inputPackFormatIDRef><outputPackFormatIDRef>AP_00010802</outputPackFormatIDRef>'
                     b'</audioPackFormat>' + profiles + b'</audioFormatExtended>')
    custom_profiles = (b'<ebuCoreMain xmlns="urn:other"><coreMetadata><format><audioFormatExtended>' + body +
                       b'</audioFormatExtended><audioFormatCustom><audioFormatCustomSet><admInformation><profile '
                       b'profileName="MPEG-H" profileVersion="1" profileID="11" levelID="3"/><profile '
                       b'profileName="Dolby Atmos Master ADM Profile" profileVersion="1"/></admInformation>'
                       b'</audioFormatCustomSet></audioFormatCustom></format></coreMetadata></ebuCoreMain>')
    # S-ADM frames with every frame-header piece (profiles, timing, types, transport tracks, unknown children), two
    # frames in two buffers as a carrier hands them; Dolby E metadata with every segment kind and odd values.
    sadm_header = (b'<?xml version="1.0"?><frame version="ITU-R_BS.2125-1"><frameHeader x="1"><profileList><profile '
                   b'profileName="AdvSS Emission S-ADM Profile" profileVersion="1" profileLevel="2">p</profile>'
                   b'</profileList><frameFormat frameFormatID="FF_00000001" start="00:00:00.00000" '
                   b'duration="00:00:00.02000" type="divided" timeReference="local" flowID="f" odd="1">'
                   b'<changedIDs>AO_1001</changedIDs><chunkAdmElement/><!-- c --></frameFormat>'
                   b'<transportTrackFormat transportID="TP_0001" numTracks="2" numIDs="x"><audioTrack trackID="1">'
                   b'<audioTrackUIDRef>ATU_00000001</audioTrackUIDRef></audioTrack><audioTrack trackID="01">'
                   b'<audioTrackUIDRef>ATU_00000000</audioTrackUIDRef><audioTrackUIDRef>ATU_00000001'
                   b'</audioTrackUIDRef></audioTrack></transportTrackFormat></frameHeader><audioFormatExtended '
                   b'version="ITU-R_BS.2076-2">' + body[:400] + b'</audioFormatExtended></frame>')
    sadm_frames = sadm_header + sadm_header.replace(b'type="divided"', b'type="full"')
    dbmd = (b'<?xml version="1.0"?><frame version="ITU-R_BS.2125-1"><audioFormatCustom><audioFormatCustomSet><dbmd>'
            b'<metadataSegment ID="1"><dolbyE ID="0"><programConfig>7</programConfig><frameRateCode>9'
            b'</frameRateCode><smpteTimeCode>10:00</smpteTimeCode></dolbyE></metadataSegment>'
            b'<metadataSegment ID="03"><ac3Program ID="8"><programInfo><acMod>1</acMod><bsMod>0</bsMod><lfeOn>1'
            b'</lfeOn></programInfo><dialNorm>-1</dialNorm><dialNorm>40</dialNorm><langCode exists="1"><langCod>'
            b'200</langCod></langCode><audioProdInfo exists="0"><mixLevel>1</mixLevel><roomTyp>4</roomTyp>'
            b'</audioProdInfo><extBsi1e exists="1"><dMixMod>4</dMixMod></extBsi1e><extBsi2e exists="2">'
            b'<adConvTyp>2</adConvTyp></extBsi2e><compr1 exists="1"></compr1><dynRng1 exists="0">9</dynRng1>'
            b'<programDescriptionText>' + b'd' * 40 + b'</programDescriptionText></ac3Program></metadataSegment>'
            b'<metadataSegment ID="11"><encodeParameters ID="0"><hpFOn a="1">2</hpFOn></encodeParameters>'
            b'</metadataSegment></dbmd></audioFormatCustomSet></audioFormatCustom></frame>')
    return {
        "block-checks": checks + trailer(sizes=(61, 0, 0, 0)),
        "every-profile": every_profile + trailer(),
        "custom-profiles": custom_profiles + trailer(sizes=(33, 0, 0, 0)),
        "reference": reference + trailer(),
        "reference-pieces": reference + trailer(sizes=(7, 7, 7, 7)),
        "sub-parser-chna": reference + trailer(flags=T1, choice=2, seek_value=len(reference), sizes=(100, 0, 0, 0)),
        "ebucore": ebucore + trailer(sizes=(64, 0, 0, 0)),
        "frame": frame + trailer(),
        "odd": odd + trailer(flags=TRACE),
        "sadm-frames": sadm_frames + trailer(flags=T1, seek_value=len(sadm_frames), sizes=(len(sadm_header), 0, 0, 0)),
        "dbmd": dbmd + trailer(sizes=(97, 0, 0, 0)),
    }


def dolbye_seeds():
    """Seeds of the Dolby E target (Fuzz_DolbyE.cpp): short frames of 16-, 20- and 24-bit words, plain and keyed,
    with a time code, a description, AC-3 metadata and evolution data, as a raw stream (even choice) and frame by
    frame as the burst parser feeds them (odd choice, a guard band from the seek value)."""
    def frame(depth, keyed=False, config=0, rate=3, sizes=3, description=0x02, ac3=1, evolution=True):
        bits = []
        def put(value, count):
            bits.extend((value >> (count - 1 - i)) & 1 for i in range(count))
        def words_of(field_bits):
            padded = field_bits + [0] * (-len(field_bits) % depth)
            return [int("".join(map(str, padded[i:i + depth])), 2) for i in range(0, len(padded), depth)]
        channels = 8 if config <= 10 or config >= 22 else 6 if config <= 17 else 4
        programs = [2, 3, 2, 3, 4, 5, 4, 5, 6, 7, 8, 1, 2, 3, 3, 4, 5, 6, 1, 2, 3, 4, 1, 1][config]
        def metadata(size):
            bits.clear()
            put(0, 4); put(size, 10); put(config, 6); put(rate, 4); put(rate, 4); put(0, 16)
            for value, count in ((0, 10), (0, 2), (1, 4), (0, 9), (0, 3), (0, 4), (0, 9), (0, 3), (0, 4), (0, 10),
                                 (1, 2), (2, 4)):
                put(value, count)
            put(1 if evolution else 0, 1); put(0, 7)
            for _ in range(channels):
                put(sizes, 10)
            if rate < 6 or rate > 8:
                put(0, 8)
            put((20 * channels + depth - 1) // depth, 8)
            for _ in range(programs):
                put(description, 8); put(0, 2)
            for _ in range(channels):
                put(0, 25)
            if ac3:
                put(ac3, 4); put(programs * 99 + programs, 12)
                for _ in range(programs):
                    put(18, 5); put(0, 3); put(7, 3); put(0, 2); put(1, 2); put(0, 2); put(1, 1); put(27, 5)
                    put(0, 9); put(1, 1); put(10, 5); put(1, 2); put(0, 2); put(0x3FFFFFFF, 30); put(0, 6)
                    put(1, 1); put(3, 8); put(1, 1); put(0x80808080, 32)
                for _ in range(programs):
                    put(0, 1)
            put(0, 4)
            if evolution:
                put(1, 4); put(6 * programs, 12)
                for _ in range(programs):
                    put(0x21, 6)
                put(0, 4)
            return words_of(list(bits))
        size = len(metadata(0))
        meta = metadata(size) + [1]
        key = 0x5A5A5A & ((1 << depth) - 1)
        sync = {16: 0x078E, 20: 0x0788E, 24: 0x07888E}[depth] | (1 if keyed else 0)
        words = [sync]
        def segment(content):
            if keyed:
                words.append(key)
                content = [w ^ key for w in content]
            words.extend(content)
        segment(meta)
        for _ in range(2):
            segment([3] * (sizes * (channels // 2)) + [2])
            segment([3] * (sizes * (channels - channels // 2)) + [2])
            if _ == 0:
                segment([4])
        bits.clear()
        for _ in range(2 * channels):
            put(0x155, 10)
        segment(words_of(list(bits)) + [5])
        out = []
        for w in words:
            out.extend((w >> (depth - 1 - i)) & 1 for i in range(depth))
        out += [0] * (-len(out) % 8)
        return bytes(int("".join(map(str, out[i:i + 8])), 2) for i in range(0, len(out), 8))
    class W:
        def __init__(self):
            self.bits = []
        def put(self, value, count):
            self.bits.extend((value >> (count - 1 - i)) & 1 for i in range(count))
        def var(self, value, n):
            groups = []
            while value >= 1 << n:
                groups.append(value & ((1 << n) - 1))
                value = (value >> n) - 1
            groups.append(value)
            for i in range(len(groups) - 1, -1, -1):
                self.put(groups[i], n)
                self.put(1 if i else 0, 1)
        def align(self):
            self.bits += [0] * (-len(self.bits) % 8)
        def data(self):
            self.align()
            return bytes(int("".join(map(str, self.bits[i:i + 8])), 2) for i in range(0, len(self.bits), 8))
    def oamd(objects=2):
        e = W()
        e.put(0, 2); e.put(0, 3); e.put(0, 8); e.put(1, 1)
        for j in range(6 + objects):
            e.put(0, 1); e.put(2, 2); e.put(j, 6); e.put(1, 1)
            if j >= 6:
                e.put(31, 6); e.put(0, 6); e.put(0, 5); e.put(0, 1); e.put(0, 8)
            e.put(0, 1)
        w = W()
        w.put(0, 2); w.put(6 + objects - 1, 5); w.put(0, 1); w.put(5, 4); w.put(0, 3); w.put(1, 1); w.put(0xF, 10)
        w.put(objects - 1, 5); w.put(0, 1); w.put(1, 4); w.put(1, 4)
        size = (1 + len(e.bits) + 7) // 8
        w.var(size - 1, 4); w.put(0, 1)
        w.bits += e.bits + [0] * (size * 8 - 1 - len(e.bits))
        return w.data()
    def mgi(objects=2, description=b"Main"):
        w = W()
        w.put(3, 2); w.var(2, 2); w.put(0, 1); w.put(1, 1); w.put(0, 1); w.put(1, 1); w.align()
        w.put(0x1234, 16); w.put(0, 4); w.put(objects, 7); w.put(1, 4)
        for a in range(objects):
            w.var(1, 2); w.put(1 if a == 0 else 0, 2)
            start = len(w.bits)
            w.var(7, 3); w.put(0, 4); w.put(63, 6); w.put(62, 6); w.put(0, 6); w.put(0, 5); w.put(0, 1); w.put(1, 2)
            w.put(0, 1); w.put(0, 8 - (len(w.bits) - start) % 8)
        w.var(1, 2); w.var(1, 2); w.var(1, 2); w.put(63, 6); w.put(0, 2)
        w.var(0, 2); w.var(3, 2); w.var(1, 3)
        for a in range(objects):
            w.put(1, 1); w.put(1, 2)
        w.put(1, 1); w.put(0, 2); w.put(0, 1)
        for i in range(objects + 1):
            w.put(i, 4); w.put(1, 1); w.put(i % 8, 3)
        w.align()
        w.var(0, 5); w.var(0, 5); w.var(9 + 8 * len(description), 7); w.put(0, 3); w.put(1, 1); w.put(len(description), 5)
        for c in description:
            w.put(c, 8)
        return w.data()
    def guard_band(payloads, escape=0):
        evo = W()
        evo.put(0, 2); evo.put(0, 3)
        for kind, data in payloads:
            evo.put(kind, 5); evo.put(1, 5); evo.var(len(data), 8)
            for c in data:
                evo.put(c, 8)
        evo.put(0, 5); evo.put(0, 4)
        body = evo.data()
        return b"\x58\x38" + struct.pack(">HBH", escape, 0xBB, len(body)) + body + b"\x12\x34"
    seeds = {}
    ed2 = guard_band([(11, oamd()), (13, mgi())])
    seeds["raw-20-ed2"] = (frame(20) + ed2) * 2 + trailer()
    seeds["bursts-24-ed2-escaped"] = (frame(24) + guard_band([(13, mgi())], escape=0x1ABC)) + trailer(choice=1, seek_value=960)
    for depth in (16, 20, 24):
        plain, keyed = frame(depth), frame(depth, keyed=True)
        seeds[f"raw-{depth}"] = plain * 2 + trailer()
        seeds[f"raw-{depth}-keyed"] = keyed * 2 + trailer(choice=2)
        seeds[f"bursts-{depth}"] = plain * 2 + trailer(choice=1, seek_value=960, sizes=(len(plain),) * 2 + (0, 0))
    seeds["raw-timecode-form"] = frame(20, config=11, ac3=2, evolution=False) * 2 + trailer()
    seeds["raw-50fps-keyed"] = frame(24, keyed=True, config=18, rate=6, description=0) * 2 + trailer(flags=0x08)
    seeds["bursts-huge-guard-band"] = frame(20, keyed=True) + trailer(flags=0x10, choice=3, seek_value=7)
    return seeds


def dolbyaudiometadata_seeds():
    """Seeds of the Dolby audio metadata target (Fuzz_DolbyAudioMetadata.cpp): chunks with the Dolby Atmos metadata
    and supplemental segments (automatic and manual trims, render modes), an unknown version, a skipped segment,
    sizes beyond the data and below a segment's layout, and the Base64 XML wrapper (odd choice)."""
    import base64
    def segment(kind, payload, size=None):
        return bytes([kind]) + struct.pack("<H", len(payload) if size is None else size) + payload + b"\x5a"
    atmos = (bytes(32) + b"Renderer".ljust(64, b"\0") + bytes([2, 5, 1]) + bytes(12) + bytes([5, 0xFE, 1]) +
             struct.pack("<I", 1050000) + bytes(21) + bytes([0x21]) + bytes(12) + bytes([6]) + bytes(15))
    manual = bytes([0]) + struct.pack("<fff", -1.5, 2.0, 0.0) + bytes([0xFF, 0x40])
    supplemental = (struct.pack("<IH", 0xF8726FBD, 3) + b"\0" + bytes([1]) + bytes(14) + manual +
                    (bytes([1]) + bytes(14)) * 7 + bytes(3) + bytes([1, 1, 7]))
    def chunk(segments, version=0x01000006):
        return struct.pack("<I", version) + b"".join(segments) + b"\0"
    full = chunk([segment(3, bytes(20)), segment(9, atmos), segment(10, supplemental)])
    wrapped = (b'<?xml version="1.0"?>\n<Base64DbmdWrapper>' +
               base64.b64encode(b"dbmd" + struct.pack("<I", len(full)) + full) + b"</Base64DbmdWrapper>\n")
    return {
        "chunk": full + trailer(),
        "chunk-linked": full + trailer(flags=0x30),
        "version-2": chunk([segment(9, atmos)], 0x02000000) + trailer(),
        "short-sizes": chunk([segment(9, atmos[:100]), segment(10, supplemental, 4000)]) + trailer(),
        "empty-segments": chunk([segment(10, b"", 0), segment(9, b"", 65535)]) + trailer(),
        "wrapped": wrapped + trailer(choice=1),
        "wrapped-other-name": wrapped.replace(b"ZGJtZA", b"ZGJtZQ") + trailer(choice=1),
    }


def pbcore_niso_described(described, hostile):
    return described([
        (0x80, b"FileName=scan"), (0, b"FileExtension=tif"), (0, b"Format=TIFF"), (0, b"FileSize=12.5"),
        (0, b"Recorded_Date=2010-05-06 12:00:00 UTC"), (0, b"Encoded_Date=" + hostile), (0, b"Media/UUID=" + hostile),
        (0, b"Copyright=" + hostile), (0, b"Encoded_Application_Name=" + hostile),
        (0x85, b"Format=Raw"), (5, b"Width=64"), (5, b"Height=48"), (5, b"ColorSpace=RGB"), (5, b"BitDepth=264"),
        (5, b"Density_X=72.000"), (5, b"Density_Y=0.5"), (5, b"Density_Unit=dpi"),
        (5, b"Format_Settings_Endianness=Little"), (5, b"Encoded_Date=2021:03:04 05:06:07"),
        (0x85, b"ColorSpace=" + hostile), (5, b"BitDepth=" + hostile), (5, b"Density_X=" + hostile),
        (0x82, b"ID=1"), (2, b"Channel(s)=2"), (2, b"ChannelLayout=" + hostile), (2, b"Language=xx"),
        (2, b"Default=Yes"), (2, b"Extra_Field=" + hostile),
        (0x83, b"Format=EIA-608"), (0x86, b"Format=TimeCode"),
    ]) + trailer(flags=T2)


def write_corpus(target, seeds, max_len):
    folder = os.path.join(HERE, "corpus", target)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for name, data in seeds.items():
        if len(data) > max_len:
            raise SystemExit(f"{target}/{name}: {len(data)} bytes, more than the target's {max_len}")
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


# Movies (QuickTime / MP4): the box tree of a movie fixture is kept as it is, but each DV sample shrinks to a few of
# its blocks (the sample sizes and chunk offsets are rewritten to match) and every other chunk to at most
# OTHER_CHUNK bytes, so that a whole movie with every track fits the target's input length.
MOVIE_CONTAINERS = {b"moov", b"trak", b"mdia", b"minf", b"stbl", b"edts", b"dinf", b"tref", b"gmhd"}
OTHER_CHUNK = 64


def parse_boxes(data):
    """[type, payload] for a leaf, [type, [children]] for a container box."""
    boxes, o = [], 0
    while o + 8 <= len(data):
        size, kind = struct.unpack(">I4s", data[o:o + 8])
        header = 8
        if size == 1:
            size, header = struct.unpack(">Q", data[o + 8:o + 16])[0], 16
        elif size == 0:
            size = len(data) - o
        body = data[o + header:o + size]
        boxes.append([kind, parse_boxes(body) if kind in MOVIE_CONTAINERS else bytes(body)])
        o += size
    return boxes


def late_track_headers(data):
    """The movie with each track header moved after the track's other boxes (the movie box keeps its size)."""
    top = parse_boxes(data)
    for trak in (b for b in find(top, b"moov")[1] if b[0] == b"trak"):
        trak[1] = [b for b in trak[1] if b[0] != b"tkhd"] + [b for b in trak[1] if b[0] == b"tkhd"]
    return b"".join(box_bytes(b) for b in top)


def box_bytes(box):
    kind, body = box
    if isinstance(body, list):
        body = b"".join(box_bytes(b) for b in body)
    return struct.pack(">I4s", 8 + len(body), kind) + body


def find(boxes, *path):
    for box in boxes:
        if box[0] == path[0]:
            return box if len(path) == 1 else find(box[1], *path[1:])
    return None


def chunk_layout(stbl):
    """The offsets of the chunks, and the sizes of the samples of each chunk."""
    offsets_box = find(stbl, b"stco") or find(stbl, b"co64")
    wide = offsets_box[0] == b"co64"
    count = struct.unpack(">I", offsets_box[1][4:8])[0]
    offsets = [struct.unpack(">Q" if wide else ">I", offsets_box[1][8 + i * (8 if wide else 4):][:8 if wide else 4])[0]
               for i in range(count)]
    stsz = find(stbl, b"stsz")[1]
    constant, samples = struct.unpack(">II", stsz[4:12])
    sizes = [constant] * samples if constant else list(struct.unpack(f">{samples}I", stsz[12:12 + 4 * samples]))
    stsc = find(stbl, b"stsc")[1]
    entries = [struct.unpack(">III", stsc[8 + 12 * i:20 + 12 * i]) for i in range(struct.unpack(">I", stsc[4:8])[0])]
    per_chunk = []
    for c in range(count):
        per_chunk.append(next(e[1] for e in reversed(entries) if e[0] <= c + 1))
    chunks, s = [], 0
    for n in per_chunk:
        chunks.append(sizes[s:s + n])
        s += n
    return offsets, chunks, constant != 0


def shrink_movie(data, dv_sample, moov_first=True, compressed=False, keep_sizes=False, mdat_limit=None):
    """The movie with each DV sample replaced by dv_sample(sample bytes) (keep_sizes: the sample tables unchanged,
    the media data cut to mdat_limit bytes), the movie box first or last, compressed or not."""
    top = parse_boxes(data)
    moov = find(top, b"moov")
    all_offsets = sorted(o for trak in moov[1] if trak[0] == b"trak"
                         for o in chunk_layout(find(trak[1], b"mdia", b"minf", b"stbl")[1])[0])
    mdat_end = next(len(data) if b[0] == b"mdat" else 0 for b in [find(top, b"mdat")])
    mdat_end = len(data) if all_offsets and all_offsets[-1] < len(data) else mdat_end
    # The new chunks of every track, in the file order of the original chunks.
    pieces = []
    for trak in (b for b in moov[1] if b[0] == b"trak"):
        stbl = find(trak[1], b"mdia", b"minf", b"stbl")
        offsets, chunks, constant = chunk_layout(stbl[1])
        is_dv = find(stbl[1], b"stsd")[1][12:16] in (b"dvc ", b"dvcp", b"dvpp", b"dv5n", b"dv5p", b"dvh5", b"dvh6")
        new_sizes = []
        for offset, samples in zip(offsets, chunks):
            if is_dv and not keep_sizes:
                body, o = b"", offset
                for size in samples:
                    sample = dv_sample(data[o:o + size])
                    new_sizes.append(len(sample))
                    body += sample
                    o += size
            elif is_dv:
                body = data[offset:offset + sum(samples)]
            else:
                following = [x for x in all_offsets if x > offset]
                body = data[offset:min(following[0] if following else mdat_end, offset + OTHER_CHUNK)]
            pieces.append((offset, stbl, body))
        if is_dv and not keep_sizes:
            stsz = find(stbl[1], b"stsz")
            if len(set(new_sizes)) == 1 and constant:
                stsz[1] = stsz[1][:4] + struct.pack(">II", new_sizes[0], len(new_sizes))
            else:
                stsz[1] = stsz[1][:4] + struct.pack(f">II{len(new_sizes)}I", 0, len(new_sizes), *new_sizes)
    pieces.sort(key=lambda p: p[0])
    media = b"".join(p[2] for p in pieces)
    if mdat_limit is not None:
        media = media[:mdat_limit]

    def set_offsets(mdat_start):
        position = mdat_start
        new = {}
        for offset, stbl, body in pieces:
            new.setdefault(id(stbl), (stbl, []))[1].append(position)
            position += len(body)
        for stbl, positions in new.values():
            box = find(stbl[1], b"stco") or find(stbl[1], b"co64")
            form = ">Q" if box[0] == b"co64" else ">I"
            box[1] = box[1][:8] + b"".join(struct.pack(form, p) for p in positions)

    def movie_box():
        if not compressed:
            return box_bytes(moov)
        plain = box_bytes(moov)
        packed = zlib.compress(plain, 9)
        cmov = [b"cmov", [[b"dcom", b"zlib"], [b"cmvd", struct.pack(">I", len(plain)) + packed]]]
        return box_bytes([b"moov", [cmov]])

    head = b"".join(box_bytes(b) for b in top if b[0] in (b"ftyp", b"wide"))
    if moov_first:
        set_offsets(len(head) + len(movie_box()) + 8)
        return head + movie_box() + box_bytes([b"mdat", media])
    set_offsets(len(head) + 8)
    return head + box_bytes([b"mdat", media]) + movie_box()


# RIFF files (AVI, WAVE): the chunk tree of a fixture is kept, JUNK chunks are dropped, each DV chunk shrinks to a
# few of its blocks and every other movi chunk or data area to at most OTHER_CHUNK bytes; idx1 is written again to
# match, relative to the "movi" code as ffmpeg writes it.
RIFF_LISTS = {b"RIFF", b"LIST", b"RF64", b"BW64"}


def parse_chunks(data):
    """[id, list type, [children]] for a list or form, [id, None, payload] for a chunk."""
    chunks, o = [], 0
    while o + 8 <= len(data):
        kind, size = struct.unpack("<4sI", data[o:o + 8])
        if size == 0xFFFFFFFF:
            size = len(data) - o - 8  # RF64 sizes: to the end
        body = data[o + 8:o + 8 + size]
        if kind in RIFF_LISTS:
            chunks.append([kind, body[:4], parse_chunks(body[4:])])
        else:
            chunks.append([kind, None, bytes(body)])
        o += 8 + size + (size & 1)
    return chunks


def chunk_bytes(chunk):
    kind, list_type, body = chunk
    if list_type is not None:
        body = list_type + b"".join(chunk_bytes(c) for c in body)
    return struct.pack("<4sI", kind, len(body)) + body + (b"\0" if len(body) & 1 else b"")


def is_dv_chunk(kind):
    return kind[2:] in (b"dc", b"db", b"__")


def shrink_avi(data, dv_chunk, frames=None, type1=False):
    """The AVI with JUNK dropped, each DV chunk replaced by dv_chunk(chunk bytes) (the first frames only when
    frames is given), other movi chunks cut to OTHER_CHUNK bytes and idx1 rebuilt. type1: the DV stream becomes an
    interleaved stream ("iavs", chunks "00__", a 32-byte format of the first frame's packs) and the others go."""
    top = parse_chunks(data)

    def walk(chunks, in_movi):
        out = []
        kept_dv = 0
        for chunk in chunks:
            kind, list_type, body = chunk
            if kind == b"JUNK":
                continue
            if list_type is not None:
                out.append([kind, list_type, walk(body, list_type == b"movi")])
            elif in_movi and is_dv_chunk(kind):
                if frames is not None and kept_dv >= frames:
                    continue
                kept_dv += 1
                out.append([b"00__" if type1 else kind, None, dv_chunk(body)])
            elif in_movi and kind != b"idx1":
                if not type1:
                    out.append([kind, None, body[:OTHER_CHUNK]])
            else:
                out.append([kind, None, body])
        return out

    top = walk(top, False)
    form = top[0]
    hdrl = next(c for c in form[2] if c[1] == b"hdrl")
    if type1:
        first_frame = next(c for c in parse_chunks(data)[0][2] if c[1] == b"movi")[2][0][2]
        packs = b"".join(first_frame[3 * BLOCK + 3 + 5 * i + 1:3 * BLOCK + 3 + 5 * i + 5] for i in range(2))
        aaux = first_frame[54 * BLOCK + 3 + 1:54 * BLOCK + 3 + 5] + first_frame[70 * BLOCK + 3 + 1:70 * BLOCK + 3 + 5]
        dvinfo = aaux + bytes(8) + packs + bytes(8)
        strls = [c for c in hdrl[2] if c[1] == b"strl"]
        strh = next(c for c in strls[0][2] if c[0] == b"strh")
        strh[2] = b"iavs" + strh[2][4:]
        for c in strls[0][2]:
            if c[0] == b"strf":
                c[2] = dvinfo
        hdrl[2] = [c for c in hdrl[2] if c[1] != b"strl" or c is strls[0]]
    # idx1 again, relative to the "movi" code.
    movi_at = 12
    for c in form[2]:
        if c[1] == b"movi":
            break
        movi_at += len(chunk_bytes(c))
    entries, o = [], movi_at + 12
    movi = next(c for c in form[2] if c[1] == b"movi")
    for c in movi[2]:
        entries.append(struct.pack("<4sIII", c[0], 0x10 if is_dv_chunk(c[0]) else 0, o - (movi_at + 8), len(c[2])))
        o += len(chunk_bytes(c))
    for c in form[2]:
        if c[0] == b"idx1":
            c[2] = b"".join(entries)
    return b"".join(chunk_bytes(c) for c in top)


def shrink_wave(data, keep=256):
    """The WAVE-family file with its data chunk cut to keep bytes (RIFF and RF64 sizes written again)."""
    top = parse_chunks(data)
    form = top[0]
    for c in form[2]:
        if c[0] == b"data" and len(c[2]) > keep:
            c[2] = c[2][:keep]
        if c[0] == b"ds64":
            riff_size = 4 + sum(len(chunk_bytes(x)) for x in form[2])
            c[2] = struct.pack("<QQ", riff_size, min(keep, struct.unpack("<Q", c[2][8:16])[0])) + c[2][16:]
    out = b"".join(chunk_bytes(c) for c in top)
    if form[0] in (b"RF64", b"BW64"):
        out = out[:4] + struct.pack("<I", 0xFFFFFFFF) + out[8:]
    return out


def shrink_wave64(data, keep=256):
    """The Wave64 file with its data chunk cut to keep bytes (64-bit sizes written again)."""
    out, o = b"", 40
    while o + 24 <= len(data):
        size = struct.unpack("<Q", data[o + 16:o + 24])[0]
        body = data[o + 24:o + size]
        if data[o:o + 4] == b"data":
            body = body[:keep]
        padded = (24 + len(body) + 7) // 8 * 8
        out += data[o:o + 16] + struct.pack("<Q", 24 + len(body)) + body + bytes(padded - 24 - len(body))
        o += (size + 7) // 8 * 8
    return data[:16] + struct.pack("<Q", 40 + len(out)) + data[24:40] + out


# MXF files: the KLV elements of a fixture are kept in file order, fill items are dropped, each DV element shrinks to
# a few of its blocks and every other essence element to at most OTHER_CHUNK bytes (the first edit units only when
# frames is given); the partition packs' offsets and byte counts, the index segments' edit unit byte count and
# element deltas and the random index pack are written again to match. Lengths keep the BER form of the fixture
# (ffmpeg writes 4-byte forms, 83h) unless ber_bytes asks for another.
def klv_kind(key):
    if key[4:8] == b"\x01\x01\x01\x02" and key[8:13] == b"\x03\x01\x02\x10\x01":
        return "fill"
    if key[4:6] == b"\x01\x02" and key[8:12] == b"\x0d\x01\x03\x01":
        return "dv" if key[12] == 0x18 else "essence"
    if key[4:6] == b"\x02\x05" and key[8:13] == b"\x0d\x01\x02\x01\x01":
        return {2: "partition", 3: "partition", 4: "partition", 5: "primer", 0x11: "rip"}.get(key[13], "other")
    if key[5] == 0x53 and key[8:15] == b"\x0d\x01\x02\x01\x01\x10\x01":
        return "index"
    if key[5] == 0x53 and key[8:14] == b"\x0d\x01\x01\x01\x01\x01":
        return "metadata"
    if key[4:6] == b"\x02\x05" and key[8:15] == b"\x0d\x01\x03\x01\x04\x01\x01":
        return "system"
    return "other"


def parse_klv(data):
    """[key, BER length bytes after the first (0: the one-byte form), value] in file order."""
    elements, o = [], 0
    while o + 17 <= len(data):
        key, first = data[o:o + 16], data[o + 16]
        n = first & 0x7F if first >= 0x80 else 0
        size = int.from_bytes(data[o + 17:o + 17 + n], "big") if first >= 0x80 else first
        elements.append([bytes(key), n, bytes(data[o + 17 + n:o + 17 + n + size])])
        o += 17 + n + size
    return elements


def klv_bytes(key, n, value):
    if n == 0 and len(value) >= 0x80:
        n = (len(value).bit_length() + 7) // 8
    length = bytes([len(value)]) if n == 0 else bytes([0x80 | n]) + len(value).to_bytes(n, "big")
    return key + length + value


def local_tags(value):
    """(offset of the item's value, tag, size) of the items of a local set with 2-byte tags and lengths."""
    items, o = [], 0
    while o + 4 <= len(value):
        tag, size = struct.unpack(">HH", value[o:o + 4])
        items.append((o + 4, tag, size))
        o += 4 + size
    return items


def rip_value(key, n, entries):
    """The value of a random index pack: the (BodySID, offset) entries, then the size of the whole pack."""
    body = b"".join(struct.pack(">IQ", sid, offset) for sid, offset in entries)
    return body + struct.pack(">I", len(klv_bytes(key, n, body + bytes(4))))


def shrink_mxf(data, dv_element, frames=None, ber_bytes=None):
    """The MXF file with fill items dropped, each DV element replaced by dv_element(element value), other essence
    elements cut to OTHER_CHUNK bytes, the first frames edit units only when frames is given, and the offsets and
    byte counts written again."""
    elements, units = [], 0
    for key, n, value in parse_klv(data):
        kind = klv_kind(key)
        if kind == "fill":
            continue
        if kind == "system":
            units += 1
        if frames is not None and units > frames and kind in ("system", "dv", "essence", "other"):
            continue
        if kind == "dv":
            value = dv_element(value)
        elif kind == "essence":
            value = value[:OTHER_CHUNK]
        elements.append([key, n if ber_bytes is None else ber_bytes, value, kind])

    def layout():
        positions, o = [], 0
        for key, n, value, kind in elements:
            positions.append(o)
            o += len(klv_bytes(key, n, value))
        return positions

    # Element sizes do not change below (values keep their sizes), so one layout serves.
    positions = layout()
    partitions = [i for i, e in enumerate(elements) if e[3] == "partition"]
    footer = next((positions[i] for i in partitions if elements[i][0][13] == 4), 0)
    for p_index, i in enumerate(partitions):
        value = bytearray(elements[i][2])
        end = partitions[p_index + 1] if p_index + 1 < len(partitions) else len(elements)
        header_bytes = sum(len(klv_bytes(*elements[j][:3])) for j in range(i + 1, end)
                           if elements[j][3] in ("primer", "metadata"))
        index_bytes = sum(len(klv_bytes(*elements[j][:3])) for j in range(i + 1, end) if elements[j][3] == "index")
        this, previous, footer_field, header_count, index_count = struct.unpack(">QQQQQ", value[8:48])
        value[8:48] = struct.pack(">QQQQQ", positions[i], positions[partitions[p_index - 1]] if p_index else 0,
                                  footer if footer_field else 0, header_bytes if header_count else 0,
                                  index_bytes if index_count else 0)
        elements[i][2] = bytes(value)
    # The edit unit: from one system item to the next, the offsets of its elements from its start.
    systems = [i for i, e in enumerate(elements) if e[3] == "system"]
    unit_sizes = {positions[b] - positions[a] for a, b in zip(systems, systems[1:])}
    deltas = []
    if systems:
        deltas = [0] + [positions[j] - positions[systems[0]]
                        for j in range(systems[0] + 1, systems[1] if len(systems) > 1 else len(elements))
                        if elements[j][3] in ("dv", "essence")]
    for e in elements:
        if e[3] != "index":
            continue
        value = bytearray(e[2])
        for at, tag, size in local_tags(value):
            if tag == 0x3F05 and size == 4 and len(unit_sizes) == 1 and struct.unpack(">I", value[at:at + 4])[0]:
                value[at:at + 4] = struct.pack(">I", unit_sizes.pop())
            if tag == 0x3F09 and size >= 8:
                count, length = struct.unpack(">II", value[at:at + 8])
                if length == 6 and count == len(deltas) and size == 8 + 6 * count:
                    for k, delta in enumerate(deltas):
                        value[at + 8 + 6 * k + 2:at + 8 + 6 * k + 6] = struct.pack(">I", delta)
        e[2] = bytes(value)
    news = [positions[i] for i in partitions]
    for e in elements:
        if e[3] == "rip":
            entries = [struct.unpack(">IQ", e[2][12 * k:12 * k + 12]) for k in range((len(e[2]) - 4) // 12)]
            e[2] = rip_value(e[0], e[1], [(sid, news[k] if k < len(news) else offset)
                                          for k, (sid, offset) in enumerate(entries)])
    return b"".join(klv_bytes(*e[:3]) for e in elements)


def mxf_footer_alone(data):
    """The footer partition pack and the random index pack of an MXF file, as a file of their own: the footer at
    offset 0, the random index pack pointing at it."""
    elements = [e for e in parse_klv(data) if klv_kind(e[0]) in ("partition", "rip")][-2:]
    footer = bytearray(elements[0][2])
    footer[8:32] = struct.pack(">QQQ", 0, 0, 0)
    rip = klv_bytes(elements[1][0], elements[1][1], rip_value(elements[1][0], elements[1][1], [(0, 0)]))
    return klv_bytes(elements[0][0], elements[0][1], bytes(footer)) + rip


# Matroska: the element tree of a fixture is kept, each DV frame shrinks to a few of its blocks and every other
# frame (and attached file) to at most OTHER_CHUNK bytes; the sizes, the CRC-32 values and the positions of the
# SeekHead and the Cues are written again. Size fields keep the length the muxer gave them.
MK_MASTERS = {0x1A45DFA3, 0x18538067, 0x114D9B74, 0x4DBB, 0x1549A966, 0x1654AE6B, 0xAE, 0xE0, 0xE1, 0x55B0, 0x6D80,
              0x6240, 0x5034, 0x41E4, 0x1F43B675, 0xA0, 0x1C53BB6B, 0xBB, 0xB7, 0x1941A469, 0x61A7, 0x1043A770,
              0x45B9, 0xB6, 0x80, 0x1254C367, 0x7373, 0x63C0, 0x67C8}
MK_SEGMENT, MK_CLUSTER, MK_CRC32 = 0x18538067, 0x1F43B675, 0xBF
DV_FRAME_SIZES = (PAL_CHANNEL, NTSC_CHANNEL)


def mk_vint(value, length=0):
    if length == 0:
        length = 1
        while length < 8 and value >= (1 << (7 * length)) - 1:
            length += 1
    if value >= (1 << (7 * length)) - 1:
        raise ValueError("value too large for its length")
    return (value | (1 << (7 * length))).to_bytes(length, "big")


def mk_open_size(length=1):
    return ((1 << (8 * length - length + 1)) - 1 | (1 << (7 * length))).to_bytes(length, "big")


def mk_id(element):
    return element.to_bytes((element.bit_length() + 7) // 8, "big")


def mk_element(element, payload, size_length=0):
    return mk_id(element) + mk_vint(len(payload), size_length) + payload


def mk_read_vint(data, o, keep_marker=False):
    first = data[o]
    length = 9 - first.bit_length() if first else 9
    value = first if keep_marker else first & (0xFF >> length)
    for b in data[o + 1:o + length]:
        value = value << 8 | b
    return value, length


def parse_ebml(data):
    """[id, size length, payload or [children]] in file order (sizes as declared, no open sizes)."""
    nodes, o = [], 0
    while o < len(data):
        element, id_length = mk_read_vint(data, o, keep_marker=True)
        size, size_length = mk_read_vint(data, o + id_length)
        body = data[o + id_length + size_length:o + id_length + size_length + size]
        nodes.append([element, size_length, parse_ebml(body) if element in MK_MASTERS else bytes(body)])
        o += id_length + size_length + size
    return nodes


def ebml_bytes(node):
    element, size_length, body = node
    if isinstance(body, list):
        if body and body[0][0] == MK_CRC32 and len(body[0][2]) == 4:
            rest = b"".join(ebml_bytes(n) for n in body[1:])
            body = mk_element(MK_CRC32, struct.pack("<I", zlib.crc32(rest))) + rest
        else:
            body = b"".join(ebml_bytes(n) for n in body)
    needed = len(mk_vint(len(body)))
    return mk_element(element, body, max(size_length, needed))


def mk_walk(nodes):
    for node in nodes:
        yield node
        if isinstance(node[2], list):
            yield from mk_walk(node[2])


def shrink_mk(data, dv_frame, other=OTHER_CHUNK):
    """The Matroska file with each DV frame replaced by dv_frame(frame), other frames and attached files cut to
    other bytes, and the sizes, CRC-32 values, SeekHead and Cues positions written again."""
    nodes = parse_ebml(data)
    segment = next(n for n in nodes if n[0] == MK_SEGMENT)
    old, o = [], 0
    for child in segment[2]:
        old.append(o)
        o += len(ebml_bytes(child))
    for node in mk_walk(segment[2]):
        if node[0] in (0xA3, 0xA1):
            _, track_length = mk_read_vint(node[2], 0)
            head, frame = node[2][:track_length + 3], node[2][track_length + 3:]
            node[2] = head + (dv_frame(frame) if len(frame) in DV_FRAME_SIZES else frame[:other])
        elif node[0] == 0x465C:
            node[2] = node[2][:other]
    new, o = {}, 0
    for child, at in zip(segment[2], old):
        new[at] = o
        o += len(ebml_bytes(child))
    for node in mk_walk(segment[2]):
        if node[0] in (0x53AC, 0xF1):  # SeekPosition, CueClusterPosition: same byte count, new offset
            value = int.from_bytes(node[2], "big")
            node[2] = new.get(value, value).to_bytes(len(node[2]), "big")
    return b"".join(ebml_bytes(n) for n in nodes)


# Small Matroska files of our own for the layouts the fixtures do not have.
def mk_uint(element, value, n=0):
    return mk_element(element, value.to_bytes(n or max(1, (value.bit_length() + 7) // 8), "big"))


def mk_crc(element, children, size_length=0, flip=0):
    return mk_element(element, mk_element(MK_CRC32, struct.pack("<I", zlib.crc32(children) ^ flip)) + children,
                      size_length)


def mk_header(doc_type=b"matroska", max_size_length=8):
    return mk_element(0x1A45DFA3, mk_uint(0x4286, 1) + mk_uint(0x42F7, 1) + mk_uint(0x42F2, 4) +
                      mk_uint(0x42F3, max_size_length) + mk_element(0x4282, doc_type) + mk_uint(0x4287, 4) +
                      mk_uint(0x4285, 2))


def mk_track(number, kind, codec, private=None, extra=b"", private_first=False):
    body = mk_uint(0xD7, number) + mk_uint(0x73C5, number, 8) + mk_uint(0x83, kind)
    cp = mk_element(0x63A2, private) if private is not None else b""
    body += (cp if private_first else b"") + mk_element(0x86, codec) + extra + (b"" if private_first else cp)
    return mk_element(0xAE, body)


def mk_bitmap_info(width, height, code, bit_count=24):
    return struct.pack("<IiiHH4sIiiII", 40, width, height, 1, bit_count, code, width * height * 3, 0, 0, 0, 0)


def mk_block(track, timecode, frames, lacing=0, key=True, simple=True):
    head = mk_vint(track) + struct.pack(">hB", timecode, (0x80 if key and simple else 0) | lacing << 1)
    if lacing:
        head += bytes([len(frames) - 1])
        if lacing == 1:
            for f in frames[:-1]:
                head += b"\xff" * (len(f) // 255) + bytes([len(f) % 255])
        elif lacing == 3:
            head += mk_vint(len(frames[0]))
            for a, b in zip(frames[1:-1], frames):
                n = 1
                while abs(len(a) - len(b)) > (1 << (7 * n - 1)) - 1:
                    n += 1
                head += mk_vint(len(a) - len(b) + (1 << (7 * n - 1)) - 1, n)
    return mk_element(0xA3 if simple else 0xA1, head + b"".join(frames))


def mk_dv_file(frames, doc_type=b"matroska", tracks_last=False, segment_size=None, junk=b"", open_clusters=False,
               track_extra=b"", flip=0, extra_tracks=b"", extra_clusters=b"", max_size_length=8, strip=0,
               info_extra=b""):
    """DV frames (one per Cluster) in a file of our own: SeekHead (with Tracks), Info, Tracks, Clusters; Tracks after
    the Clusters when tracks_last; the Segment's size given (0) or exact; junk after each Cluster; strip bytes of
    each frame removed by header stripping."""
    info = mk_crc(0x1549A966, mk_uint(0x2AD7B1, 1000000) + mk_element(0x4489, struct.pack(">d", 40.0 * len(frames))) +
                  info_extra)
    compression = b""
    if strip:
        compression = mk_element(0x6D80, mk_element(0x6240, mk_element(0x5034, mk_uint(0x4254, 3) +
                                                                        mk_element(0x4255, frames[0][:strip]))))
    tracks = mk_crc(0x1654AE6B, mk_track(1, 1, b"V_MS/VFW/FOURCC", mk_bitmap_info(720, 576, b"dvsd"),
                                         mk_uint(0x23E383, 40000000) + compression + track_extra) + extra_tracks)
    clusters = b""
    for k, frame in enumerate(frames):
        children = mk_uint(0xE7, 40 * k) + mk_block(1, 0, [frame[strip:]])
        crc = mk_element(MK_CRC32, struct.pack("<I", zlib.crc32(children) ^ (flip if k == 0 else 0)))
        clusters += (mk_id(MK_CLUSTER) + mk_open_size() + crc + children if open_clusters
                     else mk_element(MK_CLUSTER, crc + children)) + junk
    clusters += extra_clusters

    def seek_head(tracks_at):
        return mk_element(0x114D9B74, mk_element(0x4DBB, mk_element(0x53AB, mk_id(0x1654AE6B)) +
                                                 mk_uint(0x53AC, tracks_at, 4)))

    head = len(seek_head(0))
    if tracks_last:
        payload = seek_head(head + len(info) + len(clusters)) + info + clusters + tracks
    else:
        payload = seek_head(head + len(info)) + info + tracks + clusters
    size = mk_vint(len(payload) if segment_size is None else segment_size, 8)
    return mk_header(doc_type, max_size_length) + mk_id(MK_SEGMENT) + size + payload


def mk_t35_cluster(frame, payloads):
    """A Cluster of one BlockGroup per payload: the frame in a Block of track 1, the payload in a BlockMore of
    BlockAddID 4 (ITU-T T.35)."""
    groups = b""
    for n, payload in enumerate(payloads):
        more = mk_element(0xA6, mk_uint(0xEE, 4) + mk_element(0xA5, payload))
        groups += mk_element(0xA0, mk_block(1, 40 * n, [frame], simple=False) + mk_element(0x75A1, more))
    return mk_element(0x1F43B675, mk_uint(0xE7, 0) + groups)


def mk_simple_tag(name, value, nested=b""):
    return mk_element(0x67C8, mk_element(0x45A3, name) + mk_element(0x4487, value) + nested)


def mk_tag(simple_tags, track_uid=0, targets_last=False, target_extra=b""):
    """A Tag: its Targets (TagTrackUID when not 0) before the SimpleTags, or after them when targets_last."""
    targets = mk_element(0x63C0, (mk_uint(0x63C5, track_uid) if track_uid else b"") + target_extra)
    return mk_element(0x7373, simple_tags + targets if targets_last else targets + simple_tags)


def mk_colour(primary_r_x=(0.68, 0.70), luminance=(1000.0, 0.005), colour_range=1):
    """A Colour element with its codes and a MasteringMetadata (PrimaryRChromaticityX repeated as given)."""
    mastering = b"".join(mk_element(0x55D1, struct.pack(">f", x)) for x in primary_r_x)
    for element, value in ((0x55D2, 0.32), (0x55D3, 0.265), (0x55D4, 0.69), (0x55D5, 0.15), (0x55D6, 0.06),
                           (0x55D7, 0.3127), (0x55D8, 0.329)):
        mastering += mk_element(element, struct.pack(">f", value))
    mastering += mk_element(0x55D9, struct.pack(">d", luminance[0])) + mk_element(0x55DA, struct.pack(">f", luminance[1]))
    return mk_element(0x55B0, mk_uint(0x55B1, 9) + mk_uint(0x55B9, colour_range) + mk_uint(0x55BA, 16) +
                      mk_uint(0x55BB, 9) + mk_uint(0x55BC, 1000) + mk_uint(0x55BD, 400) + mk_element(0x55D0, mastering))


def fragmented_movie(data, fragments, keep):
    """The first fragments of a fragmented movie, each sample cut to its first keep bytes (the track fragment
    header's default size and base offset follow)."""
    out, o, kept = b"", 0, 0
    while o + 8 <= len(data) and kept < fragments:
        size, kind = struct.unpack(">I4s", data[o:o + 8])
        body = data[o + 8:o + size]
        if kind == b"moof":
            moof_offset = len(out)
            body = bytearray(body)
            p = 0
            while p + 8 <= len(body):
                child_size, child = struct.unpack(">I4s", body[p:p + 8])
                if child == b"traf":
                    tfhd = p + 8
                    flags = struct.unpack(">I", body[tfhd + 8:tfhd + 12])[0] & 0xFFFFFF
                    field = tfhd + 16
                    if flags & 0x01:
                        struct.pack_into(">Q", body, field, moof_offset)
                        field += 8
                    field += 4 * (bool(flags & 0x02) + bool(flags & 0x08))
                    if flags & 0x10:
                        struct.pack_into(">I", body, field, keep)
                p += child_size
            body = bytes(body)
        elif kind == b"mdat":
            body = body[:keep]
            kept += 1
        out += struct.pack(">I4s", 8 + len(body), kind) + body
        o += size
    return out


def first_blocks(count):
    return lambda sample: sample[:count * BLOCK]


def both_channels(count, channel_size):
    """The first blocks of both channels of a 50 Mbit/s frame."""
    return lambda sample: sample[:count * BLOCK] + sample[channel_size:channel_size + count * BLOCK]


# GXF: the packets of a fixture, each media packet's DV frame cut to its first blocks and only the first frames kept
# (the packet lengths are rewritten); time-code blocks and UMF data built here.
def gxf_packet(kind, payload):
    return b"\0\0\0\0\1" + bytes([kind]) + struct.pack(">I", 16 + len(payload)) + b"\0\0\0\0\xe1\xe2" + payload


def shrink_gxf(data, cut, frames):
    out, o, kept = b"", 0, 0
    while o + 16 <= len(data):
        kind, length = data[o + 5], struct.unpack(">I", data[o + 6:o + 10])[0]
        payload = data[o + 16:o + length]
        if kind == 0xBF:
            if kept >= frames:
                o += length
                continue
            kept += 1
            payload = payload[:16] + cut(payload[16:])
        elif kind == 0xFC:
            payload = payload[:8 + 4 * frames]  # the entries of the frames kept
        out += gxf_packet(kind, payload)
        o += length
    return out


def gxf_time_code_block(words):
    block = bytearray(4096)
    for index, (h, m, s, f) in words:
        block[index * 8:index * 8 + 8] = bytes([f % 10, f // 10, s % 10, s // 10, m % 10, m // 10, h % 10, h // 10])
        block[4032 + index // 8] |= 1 << (index % 8)
    return bytes(block)


def gxf_with_time_code(data):
    """The map and the first media packet of the fixture, then a time-code media packet of track 1."""
    block = gxf_time_code_block([(3, (10, 0, 0, 0)), (7, (10, 0, 0, 1))])
    tc = gxf_packet(0xBF, bytes([0x88, 0xC1]) + b"\0" * 14 + block)
    return data[:data.index(b"\0\0\0\0\1\xbf")] + tc + data[data.index(b"\0\0\0\0\1\xbf"):]


def lxf_header(version, kind, stamp, duration, fields):
    body = struct.pack("<II", kind, 0)
    body += struct.pack("<II", stamp, duration) if version == 0 else struct.pack("<QQ", stamp, duration)
    body += fields
    size = 16 + len(body) + 4 + (4 if version == 1 else 0)
    head = b"LEITCH\0\0" + struct.pack("<II", version, size) + body
    total = sum(struct.unpack("<%dI" % (len(head) // 4), head)) & 0xFFFFFFFF
    return head + struct.pack("<I", (-total) & 0xFFFFFFFF) + (b"\0" * 4 if version == 1 else b"")


def lxf_file(version, pictures, vbi=b"", audio=None, extended=b""):
    disk = bytearray(120)
    disk[40] = 4
    fields = struct.pack("<III", 1 if extended else 0, 120, len(extended)) if extended else struct.pack("<II", 0, 120)
    out = lxf_header(version, 2, 0, 0, fields + b"\0" * 12) + bytes(disk) + extended
    duration = 28800
    for k, picture in enumerate(pictures):
        bits = 4 | 1 << 4 | 1 << 11 | 25 << 14 | (0 if k == 0 else 2) << 22
        fields = struct.pack("<I", bits)[:3] + b"\0" + struct.pack("<IIIII", len(picture), 0, len(vbi), 0, 0)
        out += lxf_header(version, 0, k * duration, duration, fields) + vbi + picture
        if audio:
            fields = (struct.pack("<II", 0, 2) if version == 0 else b"") + struct.pack("<III", 16 | 16 << 6, 3, len(audio))
            fields += b"\0" * (4 if version == 0 else 12)
            out += lxf_header(version, 1, k * duration, duration, fields) + audio + audio
    return out


# Ogg and RealMedia: the ffmpeg fixtures cut to the input length, a Xiph-laced block and length-prefixed packets for
# the two framings of other containers, and the RealVideo and RealAudio headers alone as Matroska hands them over.
def ogg_rm_seeds(max_len):
    keep = max_len - 16
    ogg = {name: fixture(name)[:keep] + trailer(flags=0x01 if i % 2 else 0)
           for i, name in enumerate(("vorbis-10s.ogg", "opus.ogg", "flac.oga", "theora-vorbis.ogv"))}
    vorbis_id = b"\x01vorbis" + bytes(4) + b"\x02" + (44100).to_bytes(4, "little") + bytes(12) + b"\xb8\x01"
    comment = b"\x03vorbis" + (3).to_bytes(4, "little") + b"abc" + (1).to_bytes(4, "little") + \
        (6).to_bytes(4, "little") + b"TITLE=" + b"\x01"
    setup = b"\x05vorbis" + bytes(8)
    ogg["laced"] = bytes([2, len(vorbis_id), len(comment)]) + vorbis_id + comment + setup + trailer(choice=1)
    ogg["sized"] = b"".join(len(p).to_bytes(2, "big") + p for p in (vorbis_id, comment, setup)) + trailer(choice=2)
    ogg["riff-continue"] = fixture("vorbis-10s.ogg")[:keep] + trailer(flags=0x10)
    rm = {name: fixture(name)[:keep] + trailer(flags=0x01 if i else 0)
          for i, name in enumerate(("rv10-ra144.rm", "rv20-ac3.rm"))}
    real = fixture("rv10-ra144.rm")
    video = real.index(b"VIDO") - 4
    rm["video-header"] = real[video:video + int.from_bytes(real[video:video + 4], "big")] + trailer(choice=1)
    audio = real.index(b".ra\xfd")
    rm["audio-header"] = real[audio:audio + 80] + trailer(choice=2)
    return ogg, rm


def package_seeds():
    """Seeds of the DCP and XDCAM targets: documents written here. A DCP seed is the document read, a zero byte and
    its companion (the asset map, or the packing list of an asset map); the trailer's choice picks the reader."""
    head = b'<?xml version="1.0" encoding="UTF-8"?>\n'
    am_smpte = b"http://www.smpte-ra.org/schemas/429-9/2007/AM"
    am_interop = b"http://www.digicine.com/PROTO-ASDCP-AM-20040311#"

    def uuid(n):
        return b"urn:uuid:00000000-0000-0000-0000-%012d" % n

    def asset_map(assets, ns=am_smpte):
        text = head + b'<AssetMap xmlns="' + ns + b'"><Creator>M</Creator><IssueDate>2024-05-06T07:08:09</IssueDate>'
        text += b"<Issuer>S</Issuer><AssetList>"
        for ident, paths, packing_list in assets:
            text += b"<Asset><Id>" + ident + b"</Id>" + (b"<PackingList>true</PackingList>" if packing_list else b"")
            text += b"<ChunkList>" + b"".join(b"<Chunk><Path>" + p + b"</Path></Chunk>" for p in paths)
            text += b"</ChunkList></Asset>"
        return text + b"</AssetList></AssetMap>\n"

    def packing_list(assets, ns=b"http://www.smpte-ra.org/schemas/2067-2/2016/PKL"):
        text = head + b'<PackingList xmlns="' + ns + b'"><AssetList>'
        for ident, kind, name in assets:
            text += b"<Asset><Id>" + ident + b"</Id><Type>" + kind + b"</Type><OriginalFileName>" + name
            text += b"</OriginalFileName></Asset>"
        return text + b"</AssetList></PackingList>\n"

    def resource(track, entry=b"0", duration=b"2", encoding=b""):
        return (b"<Resource><EditRate>25 1</EditRate><EntryPoint>" + entry + b"</EntryPoint><SourceDuration>" +
                duration + b"</SourceDuration>" + (b"<SourceEncoding>" + encoding + b"</SourceEncoding>"
                                                    if encoding else b"") +
                b"<TrackFileId>" + track + b"</TrackFileId></Resource>")

    def imf_cpl(segments, before=b""):
        text = (head + b'<CompositionPlaylist xmlns="http://www.smpte-ra.org/schemas/2067-3/2016" '
                b'xmlns:cc="http://www.smpte-ra.org/schemas/2067-2/2013"><EditRate>25 1</EditRate>' + before +
                b"<SegmentList>")
        for sequences in segments:
            text += b"<Segment><SequenceList>" + sequences + b"</SequenceList></Segment>"
        return text + b"</SegmentList></CompositionPlaylist>\n"

    def sequence(element, ident, resources):
        return (b"<cc:" + element + b"><Id>" + ident + b"</Id><ResourceList>" + b"".join(resources) +
                b"</ResourceList></cc:" + element + b">")

    def dcp_cpl(reels, ns=b"http://www.smpte-ra.org/schemas/429-7/2006/CPL"):
        text = head + b'<CompositionPlaylist xmlns="' + ns + b'"><ReelList>'
        for reel in reels:
            text += b"<Reel><AssetList>" + b"".join(b"<" + e + b"><Id>" + i + b"</Id></" + e + b">" for e, i in reel)
            text += b"</AssetList></Reel>"
        return text + b"</ReelList></CompositionPlaylist>\n"

    time_code = (b"<CompositionTimecode><TimecodeDropFrame>1</TimecodeDropFrame><TimecodeRate>30</TimecodeRate>"
                 b"<TimecodeStartAddress>01:00:00:00</TimecodeStartAddress></CompositionTimecode>")
    descriptors = (b'<EssenceDescriptorList><EssenceDescriptor><Id>' + uuid(50) + b'</Id><m:RGBADescriptor '
                   b'xmlns:m="urn:m"><m:SubDescriptors><m:JPEG2000PictureSubDescriptor><m:Rsiz>1298</m:Rsiz>'
                   b'</m:JPEG2000PictureSubDescriptor></m:SubDescriptors></m:RGBADescriptor></EssenceDescriptor>'
                   b'</EssenceDescriptorList>')
    track_map = asset_map([(uuid(1), [b"CPL.xml"], False), (uuid(2), [b"PKL.xml"], True),
                           (uuid(3), [b"track.mxf"], False), (uuid(4), [b"file:///etc/hostname"], False)])
    pkl = packing_list([(uuid(1), b"text/xml", b"CPL.xml"), (uuid(3), b"application/mxf", b"track.mxf")])
    cpl = imf_cpl([sequence(b"MainImageSequence", uuid(10), [resource(uuid(3), encoding=uuid(50)),
                                                              resource(uuid(4), b"-1", b"x")]) +
                   sequence(b"MainAudioSequence", uuid(11), [resource(uuid(3))]),
                   sequence(b"MainImageSequence", uuid(12), [resource(uuid(3), b"1", b"1")]) +
                   sequence(b"MainAudioSequence", uuid(13), [resource(uuid(3))])], time_code + descriptors)
    dcp = dcp_cpl([[(b"MainPicture", uuid(3)), (b"MainSound", uuid(4))], [(b"MainPicture", uuid(3))]])
    dv = fixture("pal-clean-10.dv")[:30 * BLOCK]
    PKL, AM, CPL = 0, 1, 2
    dcp_seeds = {
        "pkl-imf": pkl + b"\0" + track_map + trailer(choice=PKL),
        "pkl-references-open": pkl + b"\0" + track_map + trailer(flags=T1, choice=PKL),
        "am-smpte": track_map + b"\0" + pkl + trailer(choice=AM),
        "am-interop-split": asset_map([(uuid(1), [b"CPL.xml"], False), (uuid(2), [b"file://PKL.xml"], True)],
                                      am_interop) + b"\0" + pkl + trailer(choice=AM, sizes=(60, 100, 0, 0)),
        "cpl-imf": cpl + b"\0" + track_map + trailer(choice=CPL),
        "cpl-imf-track": cpl + b"\0" + dv + trailer(flags=T1 | T2, choice=CPL),
        "cpl-dcp": dcp + b"\0" + track_map + trailer(choice=CPL),
        "cpl-interop": dcp_cpl([[(b"MainPicture", uuid(3))]], b"http://www.digicine.com/PROTO-ASDCP-CPL-20040511#") +
                       trailer(choice=CPL, flags=TRACE),
        "truncated": cpl[:300] + trailer(choice=CPL),
        "other-root": head + b'<CompositionList xmlns="urn:x"/>' + trailer(choice=CPL),
    }
    side_file = (head + b'<NonRealTimeMeta xmlns="urn:schemas-professionalDisc:nrt"><Duration value="3"/>'
                 b'<LtcChangeTable tcFps="25"/><CreationDate value="2024-01-02T03:04:05+09:00"/>'
                 b'<LastUpdate value="2024-01-03T03:04:05+09:00"/><Device manufacturer="Sony" modelName="PDW"/>'
                 b'</NonRealTimeMeta>\n')
    xdcam = {
        "side-file": side_file + trailer(),
        "side-file-media": side_file + trailer(flags=T1),
        "side-file-mp4-quick": side_file + trailer(flags=T1 | T2 | QUICK),
        "no-root": head + b"<Other/>" + trailer(),
    }
    return dcp_seeds, xdcam



def ac3_crc(data):
    """CRC-16 of generator 0x8005, initial 0, most significant bit first (AC-3 and E-AC-3 syncframes)."""
    crc = 0
    for byte in data:
        crc ^= byte << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x8005) & 0xFFFF if crc & 0x8000 else (crc << 1) & 0xFFFF
    return crc


def ac3_seeds():
    """Two or three frames of each AC-3 family fixture, and E-AC-3 frames built here with an EMDF container."""
    class Bits:
        def __init__(self):
            self.bits = []

        def put(self, value, count):
            self.bits += [(value >> (count - 1 - i)) & 1 for i in range(count)]

        def variable(self, value, n):
            groups = []
            while value >= 1 << n:
                groups.append(value & ((1 << n) - 1))
                value = (value >> n) - 1
            groups.append(value)
            for i in range(len(groups) - 1, -1, -1):
                self.put(groups[i], n)
                self.put(1 if i else 0, 1)

        def data(self):
            bits = self.bits + [0] * (-len(self.bits) % 8)
            return bytes(int("".join(map(str, bits[i:i + 8])), 2) for i in range(0, len(bits), 8))

    def emdf(payloads):
        body = Bits()
        body.put(0, 5)
        for payload_id, payload in payloads:
            body.put(payload_id, 5)
            body.put(0, 6)
            body.variable(len(payload), 8)
            for byte in payload:
                body.put(byte, 8)
        body.put(0, 5)
        body.put(1, 2)
        body.put(0, 2)
        body.put(0xA5, 8)
        data = body.data()
        return b"\x58\x38" + struct.pack(">H", len(data)) + data

    def eac3(strmtyp=0, words=256, acmod=7, chanmap=None, addbsi=b"", tail=b""):
        b = Bits()
        b.put(0x0B77, 16)
        b.put(strmtyp, 2)
        b.put(0, 3)
        b.put(words - 1, 11)
        b.put(0, 2)
        b.put(3, 2)
        b.put(acmod, 3)
        b.put(1, 1)
        b.put(16, 5)
        b.put(27, 5)
        b.put(0, 1)
        if strmtyp == 1:
            b.put(chanmap is not None, 1)
            if chanmap is not None:
                b.put(chanmap, 16)
        b.put(0, 2)
        b.put(bool(addbsi), 1)
        if addbsi:
            b.put(len(addbsi) - 1, 6)
            for byte in addbsi:
                b.put(byte, 8)
        frame = bytearray(b.data() + tail)
        frame += bytes(words * 2 - len(frame))
        frame[-2:] = struct.pack(">H", ac3_crc(frame[2:-2]))
        return bytes(frame)

    ac3 = fixture("ac3-51.ac3")
    eac3_file = fixture("eac3-51.eac3")
    stamp = bytes([1, 0x10, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3 << 2, 0, 0])
    joc = bytes([0x01, 0xE0, 0x00, 0x00, 0xFF, 0xFF])
    oamd = bytes([0x3C, 0xC0])
    atmos = eac3(addbsi=b"\x01\x10", tail=emdf([(14, joc), (11, oamd)]))
    dependent = eac3(strmtyp=1, words=128, acmod=2, chanmap=0x0200)
    dac3 = bytes([0x10, 0x3D, 0xE0])
    dec3 = bytes([0x0C, 0x00, 0x20, 0x0F, 0x00, 0x01, 0x10])
    dmlp = bytes([0x97, 0xC0, 0x0F, 0x18, 0xFE, 0x00, 0x00, 0x00, 0x00])
    thd = fixture("thd-51.thd")
    return {
        "ac3-two-frames": ac3[:2 * 1792] + trailer(),
        "ac3-swab": fixture("ac3-51-swab.ac3")[:2 * 1792] + trailer(sizes=(1000, 0, 0, 0)),
        "ac3-time-stamps": stamp + ac3[:1792] + stamp + ac3[1792:2 * 1792] + trailer(flags=QUICK),
        "ac3-ignore-crc": ac3[:2 * 1792] + trailer(flags=T1),
        "ac3-fill-after-two": ac3[:3 * 1792] + trailer(choice=1),
        "ac3-dac3": dac3 + ac3[:1792] + trailer(choice=2, sizes=(3, 0, 0, 0)),
        "eac3-two-frames": eac3_file[:2 * 1536] + trailer(flags=TRACE),
        "eac3-dec3": dec3 + eac3_file[:1536] + trailer(choice=3, sizes=(7, 0, 0, 0)),
        "eac3-dependent": (eac3() + dependent) * 2 + trailer(),
        "eac3-atmos": atmos * 2 + trailer(flags=TRACE),
        "eac3-sub-parser": atmos + eac3() + trailer(choice=5),
        "truehd": thd[:3000] + trailer(),
        "truehd-dmlp": bytes([len(dmlp)]) + dmlp + thd[:2000] + trailer(choice=4),
        "mlp": fixture("mlp-20.mlp")[:3000] + trailer(flags=QUICK),
    }


def ac4_seeds():
    """Seeds of the AC-4 target: ac4_syncframe streams (0xAC40, 0xAC41 with its CRC, frame_size 0xFFFF) around
    tables of contents of bitstream versions 0 and 2: channel-coded, object and A-JOC groups, content types with
    language tags, two presentations, a substream index table, frames that are not I-frames."""
    class Bits:
        def __init__(self):
            self.bits = []

        def put(self, value, count):
            self.bits += [(value >> (count - 1 - i)) & 1 for i in range(count)]

        def variable(self, value, n):
            groups = []
            while value >= 1 << n:
                groups.append(value & ((1 << n) - 1))
                value = (value >> n) - 1
            groups.append(value)
            for i in range(len(groups) - 1, -1, -1):
                self.put(groups[i], n)
                self.put(1 if i else 0, 1)

        def data(self):
            bits = self.bits + [0] * (-len(self.bits) % 8)
            return bytes(int("".join(map(str, bits[i:i + 8])), 2) for i in range(0, len(bits), 8))

    # channel_mode prefix codes of ETSI TS 103 190-2 (value: bits, length).
    modes = {1: (0b10, 2), 4: (0b1110, 4), 9: (0b1111100, 7), 12: (0b11111101, 8)}

    def emdf_info(b):
        b.put(0, 2 + 3 + 1 + 2 + 2)

    def content(b, classifier, language):
        b.put(1, 1)
        b.put(classifier, 3)
        b.put(1, 1)
        b.put(0, 1)
        b.put(len(language), 6)
        for byte in language:
            b.put(byte, 8)

    def toc_v2(iframe=True, groups=(("chan", 4, b"eng"),), presentations=((0, 1),), sizes=(100, 2000),
               payload=bytes(16), first_substream=0):
        b = Bits()
        b.put(2, 2)
        b.put(0, 10)
        b.put(0, 1)
        b.put(1, 1)
        b.put(1, 4)
        b.put(iframe, 1)
        if not iframe:
            return b.data() + bytes(16)
        b.put(len(presentations) == 1, 1)
        if len(presentations) != 1:
            b.put(1, 1)
            b.variable(len(presentations) - 2, 2)
        b.put(0, 1)  # b_payload_base
        b.put(1, 1)  # b_program_id
        b.put(0x1234, 16)
        b.put(0, 1)
        for index, (group, version) in enumerate(presentations):
            b.put(1, 1)  # b_single_substream_group
            b.put((1 << version) - 1, version)
            b.put(0, 1)
            b.put(0, 3)  # mdcompat
            b.put(1, 1)
            b.variable(index + 3, 2)
            b.put(0, 1)  # b_multiplier
            emdf_info(b)
            b.put(0, 1)  # b_presentation_filter
            b.put(group, 3)
            b.put(0, 2)
            b.put(0, 2)
            b.put(index, 2)
        for kind, mode, language in groups:
            b.put(1, 1)  # b_substreams_present
            b.put(0, 1)
            b.put(1, 1)  # b_single_substream
            b.put(kind == "chan", 1)
            if kind == "chan":
                b.put(*modes[mode])
                if mode == 12:
                    b.put(0b1111, 4)
            else:
                b.put(0, 1)  # b_oamd_substream
                b.put(kind == "ajoc", 1)
                if kind == "ajoc":
                    b.put(1, 1)
                    b.put(1, 1)  # b_static_dmx
                    b.put(0, 1)
                    b.put(0, 4)
                    b.put(1, 1)  # b_dyn_objects_only
                else:
                    b.put(0, 3)
                    b.put(0, 1)
                    b.put(0b1110, 4)  # b_bed_objects, b_bed_start, b_ch_assign_code
                    b.put(3, 3)
            b.put(0, 1)
            b.put(0, 1)
            if kind == "chan" and 7 <= mode <= 10:
                b.put(0, 1)
            b.put(1, 1)
            b.put(first_substream, 2)
            if language:
                content(b, 0, language)
            else:
                b.put(0, 1)
        b.put(len(sizes), 2)  # n_substreams
        for size in sizes:
            b.put(size >= 1024, 1)
            b.put(size & 1023, 10)
            if size >= 1024:
                b.variable(size >> 10, 2)
        return b.data() + payload

    def toc_v0():
        b = Bits()
        b.put(0, 2)
        b.put(0, 10)
        b.put(0, 1)
        b.put(1, 1)
        b.put(0, 4)
        b.put(1, 1)
        b.put(1, 1)  # b_single_presentation
        b.put(1, 1)  # b_payload_base
        b.put(31, 5)
        b.variable(0, 3)
        b.put(1, 1)  # b_single_substream
        b.put(0, 1)
        b.put(0, 3)
        b.put(0, 1)
        b.put(1, 1)  # b_multiplier
        emdf_info(b)
        b.put(0b10, 2)
        b.put(0, 1)
        b.put(0, 1)
        content(b, 4, b"fr\xe9")
        b.put(0b11, 2)
        b.put(1, 2)
        b.put(0, 2)
        b.put(1, 2)
        b.put(0, 1)
        return b.data() + bytes(8)

    def frame(raw, crc=False, extended=False):
        head = b"\xac\x41" if crc else b"\xac\x40"
        head += b"\xff\xff" + len(raw).to_bytes(3, "big") if extended else len(raw).to_bytes(2, "big")
        data = head + raw
        if crc:
            data += struct.pack(">H", ac3_crc(data[2:]))
        return data

    def presentation_substream():
        # Additional data with the Atmos bit, loudness of every kind, no DRC, stereo downmix coefficients of 5.1.
        b = Bits()
        b.put(1, 1)
        b.put(0, 4)
        b.put(0, -len(b.bits) % 8)
        b.put(0x80, 8)
        b.put(16, 7)  # dialnorm_bits
        b.put(1, 1)   # b_further_loudness_info
        b.put(0, 2)
        b.put(2, 4)   # loud_prac_type
        b.put(1, 1)
        b.put(1, 3)
        b.put(0, 1)
        for value in (824, 900):  # loudrelgat, loudspchgat (with its practice type)
            b.put(1, 1)
            b.put(value, 11)
        b.put(1, 3)
        b.put(0, 3)
        b.put(1, 1)
        b.put(1000, 11)  # max_truepk
        b.put(0, 1)      # b_prgmbndy
        b.put(1, 1)
        b.put(105, 10)   # lra
        b.put(0, 3)
        b.put(0, 4)      # b_loudmntry, b_max_loudmntry, b_rtllcomp, b_extension
        b.put(1, 5)      # drc_metadata_size_value: b_drc_present alone
        b.put(0, 2)
        b.put(0, 1)      # b_associated
        b.put(1, 1)      # b_stereo_dmx_coeff
        b.put(2, 3)
        b.put(7, 3)
        b.put(0, 1)
        b.put(1, 1)
        b.put(10, 5)     # lfe_mixgain
        b.put(1, 2)
        b.put(0, 16)
        return b.data()

    def audio_substream():
        # Four bytes of audio data; dialogue with its maximum gain; one EMDF payload.
        b = Bits()
        b.put(4, 15)
        b.put(0, 1)
        b.put(0x33333333, 32)
        b.put(0, 1)  # b_more_basic_metadata
        b.put(1, 1)  # b_dialog
        b.put(1, 1)
        b.put(2, 2)
        b.put(0, 3)
        b.put(1, 7)  # tools_metadata_size
        b.put(0, 2)
        b.put(1, 1)  # b_emdf_payloads_substream
        b.put(1, 5)
        b.put(0b00001, 5)
        b.variable(2, 8)
        b.put(0xABCD, 16)
        b.put(0, 5)
        return b.data()

    def dsi():
        # Version 1 record of bitstream version 2; one 5.1 presentation of one group with a language.
        b = Bits()
        b.put(1, 3)
        b.put(2, 7)
        b.put(1, 1)
        b.put(1, 4)
        b.put(1, 9)
        b.put(0, 1 + 66)
        b.put(0, -len(b.bits) % 8)
        body = Bits()
        body.put(31, 5)
        body.put(0, 3 + 1 + 4 + 5 + 10)
        body.put(1, 1)
        body.put(4, 5)
        body.put(0x3F, 24)
        body.put(0, 2)
        body.put(0b101, 3)
        body.put(1, 8)
        body.put(0, 3)
        body.put(0x3F, 24)
        body.put(1, 1)
        body.put(0, 3)
        body.put(1, 1)
        body.put(3, 6)
        for byte in b"eng":
            body.put(byte, 8)
        body.put(0, 4)
        body.put(0, -len(body.bits) % 8)
        body.put(0, 8)
        data = body.data()
        return b.data() + bytes([1, len(data)]) + data

    pres = presentation_substream()
    audio = audio_substream()
    with_substreams = frame(toc_v2(sizes=(len(pres), len(audio)), payload=pres + audio, first_substream=1))
    record = dsi()
    raw = toc_v2(sizes=(len(pres), len(audio)), payload=pres + audio, first_substream=1)
    base = frame(toc_v2())
    return {
        "ac4-substreams": with_substreams * 4 + trailer(flags=TRACE),
        "ac4-substreams-sub-parser": with_substreams + trailer(choice=3),
        "ac4-dsi": record + raw * 2 + trailer(flags=TRACE, choice=4, sizes=(len(record), len(raw), len(raw), 0)),
        "ac4-dsi-no-iframe": record + toc_v2(iframe=False) + trailer(choice=4, sizes=(len(record), 0, 0, 0)),
        "ac4-v2-51": base * 4 + trailer(flags=TRACE),
        "ac4-crc": frame(toc_v2(), crc=True) * 4 + trailer(),
        "ac4-extended-size": frame(toc_v2(), crc=True, extended=True) * 3 + trailer(choice=2),
        "ac4-v0-language": frame(toc_v0()) * 4 + trailer(flags=TRACE),
        "ac4-objects": frame(toc_v2(groups=(("ajoc", 0, b""), ("obj", 0, b"qad")), presentations=((0, 2), (1, 1))))
                       * 4 + trailer(flags=QUICK),
        "ac4-immersive-stereo": frame(toc_v2(groups=(("chan", 9, b""),), presentations=((0, 2),))) * 2 +
                                trailer(choice=1),
        "ac4-714-sub-parser": frame(toc_v2(groups=(("chan", 12, b""),))) + trailer(choice=3),
        "ac4-non-iframes": frame(toc_v2(iframe=False)) * 2 + base * 3 + frame(toc_v2(iframe=False)) + trailer(),
    }


def crc16_ccitt(data):
    crc = 0xFFFF
    for byte in data:
        crc ^= byte << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021 if crc & 0x8000 else crc << 1) & 0xFFFF
    return crc


class Msb_Bits:
    def __init__(self):
        self.bits = []

    def put(self, value, count):
        self.bits += [(value >> (count - 1 - i)) & 1 for i in range(count)]

    def data(self):
        bits = self.bits + [0] * (-len(self.bits) % 8)
        return bytes(int("".join(map(str, bits[i:i + 8])), 2) for i in range(0, len(bits), 8))


def dts_seeds():
    """Seeds of the DTS target: core frames of the fixtures in the four packings, an extension substream frame with
    an LBR asset behind a core frame, a DTS-HD file (header chunks, STRMDATA, footer), a core frame whose payload
    carries an XCh block, and an object marker closed by its CRC."""
    core = fixture("dts-51.dts")
    frame = core[:1884]
    def pack14(data, little):
        out = b""
        for at in range(0, len(data) - len(data) % 7, 7):
            bits = int.from_bytes(data[at:at + 7], "big")
            for k in range(4):
                word = (bits >> (42 - 14 * k)) & 0x3FFF
                word |= 0xC000 if word & 0x2000 else 0
                out += word.to_bytes(2, "little" if little else "big")
        return out
    def substream(asset):
        body = Msb_Bits()
        body.put(1, 1)          # static fields
        body.put(2, 2)          # 48 kHz reference clock
        body.put(3, 3)          # 2048 samples
        body.put(0, 1)
        body.put(0, 3)          # one presentation
        body.put(0, 3)          # one asset
        body.put(1, 1)          # ActiveExSSMask
        body.put(1, 8)          # ActiveAssetMask
        body.put(0, 1)          # no mix metadata
        body.put(len(asset) - 1, 16)
        descriptor = Msb_Bits()
        for value, count in ((0, 3), (0, 1), (0, 1), (0, 1), (23, 5), (12, 4), (5, 8), (1, 1), (0, 1), (1, 1),
                             (3, 2), (0x000F, 16), (0, 3)):
            descriptor.put(value, count)
        size = (9 + len(descriptor.bits) + 7) // 8
        body.put(size - 1, 9)
        body.bits += descriptor.bits + [0] * (size * 8 - 9 - len(descriptor.bits))
        header_size = 5 + (3 + 8 + 16 + len(body.bits) + 7) // 8 + 2
        head = Msb_Bits()
        head.put(0x64582025, 32)
        head.put(0, 8)
        head.put(0, 2)
        head.put(0, 1)
        head.put(header_size - 1, 8)
        head.put(header_size + len(asset) - 1, 16)
        head.bits += body.bits
        data = head.data().ljust(header_size - 2, b"\0")
        return data + struct.pack(">H", crc16_ccitt(data[5:])) + asset
    def chunk(name, payload):
        return name + struct.pack(">Q", len(payload)) + payload
    lbr = substream(b"\x0A\x80\x19\x21" + bytes(28))
    dtshd = (chunk(b"DTSHDHDR", struct.pack(">IBIBHBB", 0, 0x80, 172800000, 3, 0x09, 1, 0)) +
             chunk(b"AUPR-HDR", struct.pack(">BH", 0, 1) + (48000).to_bytes(3, "big") +
                   struct.pack(">IH", 2, 512) + (1024).to_bytes(5, "big") + struct.pack(">HH", 15, 0) + b"\0\0") +
             chunk(b"CORESSMD", (48000).to_bytes(3, "big") + struct.pack(">HHI", 1413, 15, 1884)) +
             chunk(b"EXTSS_MD", (10).to_bytes(3, "big") + (20).to_bytes(3, "big") + b"\0\x40") +
             chunk(b"STRMDATA", core[:2 * 1884]) + chunk(b"BUILDVER", b"seed\0") +
             chunk(b"FILEINFO", b"\x03ab\0\0") + chunk(b"TIMECODE", bytes(29)))
    header = bytearray(frame[:16])
    header[10] = (header[10] & 0x0F) | 0x10  # descriptor 0, Extended Coding
    xch = bytearray(header) + bytes(0x11 + k % 7 for k in range(16, 1784)) + bytes(100)
    xch[1784:1788] = b"\x5A\x5A\x5A\x5A"
    xch[1788] = 99 >> 2
    xch[1789] = (99 & 3) << 6 | 1 << 2
    block = b"\xF1\x40\x00\xD3" + bytes(12)
    block += struct.pack(">H", crc16_ccitt(block))
    marker = bytearray(frame)
    marker[1600:1600 + len(block) + 6] = block + b"\x03\x34\x38\x8C\x4F\x00"
    return {
        "core-two-frames": core[:2 * 1884] + trailer(),
        "core-swab": fixture("dts-51-swab.dts")[:3 * 1884] + trailer(choice=1),
        "core-14le": fixture("dts-cd.wav")[44:44 + 3 * 2048] + trailer(choice=2),
        "core-14be": pack14(fixture("dts-1792.dts")[:3 * 1792], False) + trailer(flags=0x01),
        "core-lbr-substream": (frame + lbr) * 2 + trailer(flags=0x08),
        "substream-sub-parser": lbr * 3 + trailer(choice=3),
        "dtshd-file": dtshd + trailer(sizes=(100, 0, 0, 0)),
        "core-xch": bytes(xch) * 3 + trailer(),
        "object-marker": bytes(marker) * 2 + trailer(flags=0x08),
    }


def dtsuhd_seeds():
    """Seeds of the DTS-UHD target: full-channel-mix streams (a sync frame and non-sync frames) with the 5.1 layout,
    an IMAX Enhanced mask and a half-length audio chunk, the same as the MP4 parser's sub-parser, a frame whose
    table fails its CRC, and a stream inside a DTS-HD file."""
    def variable(bits, value, widths):
        base = 0
        for k, width in enumerate(widths):
            size = 1 << width
            if value < base + (size if width else 1) or k == 3:
                bits.put((0, 2, 6, 7)[k], (1, 2, 3, 3)[k])
                if width:
                    bits.put(value - base, width)
                return
            base += size
    def frame(sync, layout=3, mask=0, chunk_id=0, audio=64, break_crc=False):
        metadata = b""
        if sync:
            m = Msb_Bits()
            m.put(1, 8)
            variable(m, 0, (0, 2, 4, 4))
            m.put(0, 4)
            m.put(1, 1)
            m.put(16, 6)
            m.put(0, 2)
            m.put(0, 6)
            m.put(0, 3)
            m.put(layout, 4)
            if layout == 14:
                m.put(mask, 16)
            metadata = m.data()
        guess = 16
        while True:
            b = Msb_Bits()
            b.put(0x40411BF2 if sync else 0x71C442E8, 32)
            variable(b, guess - 1, (5, 8, 10, 12))
            if sync:
                b.put(1, 1)
                for value, count in ((0, 2), (0, 3), (2, 2), (0, 1), (0, 2)):
                    b.put(value, count)
                variable(b, len(metadata), (6, 9, 12, 15))
                variable(b, chunk_id, (2, 4, 6, 8))
            variable(b, audio, (9, 11, 13, 16))
            ftoc = b.data()
            size = len(ftoc) + (2 if sync else 0)
            if size == guess:
                break
            guess = size
        if sync:
            ftoc += struct.pack(">H", crc16_ccitt(ftoc) ^ (0x5A if break_crc else 0))
        return ftoc + metadata + bytes(audio)
    def stream(**fields):
        return frame(True, **fields) + frame(False) * 3
    def chunk(name, payload):
        return name + struct.pack(">Q", len(payload)) + payload
    plain = stream()
    dtshd = (chunk(b"DTSHDHDR", struct.pack(">IBIBHBB", 0, 0x80, 0, 3, 0x10, 1, 0)) + chunk(b"STRMDATA", plain) +
             chunk(b"BUILDVER", b"seed\0"))
    return {
        "full-channel-mix": plain + trailer(),
        "imax": stream(layout=14, mask=0x2F) + trailer(flags=0x08),
        "half-chunk": stream(chunk_id=3) + trailer(flags=0x01),
        "sub-parser": plain + trailer(choice=1, sizes=(len(frame(True)), len(frame(False)), 0, 0)),
        "bad-crc": frame(True, break_crc=True) + plain + trailer(),
        "dtshd-file": dtshd + trailer(),
    }


def dat_seeds():
    """Seeds of the DAT target: one or two 5822-byte frames (5760 audio bytes, seven subcode packs with their XOR
    parity, the sub-id and the main-id): clean 48 kHz and 44.1 kHz frames, time code and date packs, a parity error,
    problem codes and a frame cut short."""
    def pack(pid, data52):
        raw = ((pid << 52 | data52) << 8).to_bytes(8, "big")
        return raw[:7] + bytes([functools.reduce(lambda a, b: a ^ b, raw[:7])])
    def bcd(v):
        return (v // 10) << 4 | v % 10
    def time_pack(pid, h, m, s, f, pro=False, xrate=0):
        data = 1 if pro else 0
        data = (data << 19) | ((xrate << 11) if pro else 0x0101)
        for v in (h, m, s, f):
            data = data << 8 | bcd(v)
        return pack(pid, data)
    def date_pack(y, mo, d, h, mi, s):
        data = 5
        for v in (y, mo, d, h, mi, s):
            data = data << 8 | bcd(v)
        return pack(5, data)
    def frame(packs=(), sampfreq=0, program=1, numpacks=0, ipf=0, fmtid=0, emphasis=0, parity_error=None):
        slots = list(packs) + [pack(0, 0)] * (7 - len(packs))
        if parity_error is not None:
            slots[parity_error] = slots[parity_error][:7] + bytes([slots[parity_error][7] ^ 1])
        subid = (0 << 28 | (program >> 8 & 15) << 20 | numpacks << 16 | (program >> 4 & 15) << 12 |
                 (program & 15) << 8 | ipf)
        mainid = fmtid << 14 | emphasis << 12 | sampfreq << 10
        return bytes(range(256)) * 22 + bytes(128) + b"".join(slots) + struct.pack(">IH", subid, mainid)
    tc = [time_pack(2, 1, 2, 3, 4), date_pack(95, 7, 14, 10, 30, 0)]
    return {
        "two-frames-48k": frame() + frame(program=2) + trailer(flags=T1),
        "time-code-date": frame(tc) + frame([time_pack(2, 1, 2, 3, 5), tc[1]], ipf=0xC0) + trailer(flags=TRACE),
        "pro-time-code-44k": frame([time_pack(1, 0, 0, 0, 29, pro=True, xrate=2)], sampfreq=1) +
        frame([time_pack(1, 0, 0, 1, 2, pro=True, xrate=2)], sampfreq=1) + trailer(sizes=(1000, 0, 0, 0)),
        "parity-error": frame(tc, parity_error=0) + frame(tc, numpacks=8) + trailer(flags=QUICK),
        "problem-codes": frame(fmtid=1, program=0x9) + frame(program=0x10, emphasis=3, sampfreq=3) + trailer(),
        "cut-frame": frame(tc) + frame()[:3000] + trailer(flags=T2),
    }


def aes3_lpcm_seeds():
    """Seeds of the AES3 and LPCM target: the setting byte, then packets (one per buffer, sizes in the trailer) of
    each class: SMPTE ST 302 (16-bit stereo and 24-bit 6-channel), SMPTE ST 331 elements, Blu-ray and DVD LPCM
    headers, PS2 "SShd"/"SSbd" and the ADPCM identifiers."""
    def st302(size, channels_code, bits_code):
        group = bits_code + 5
        body = bytes((k * 37) & 0xFF for k in range(size))
        return struct.pack(">HB B", size, channels_code << 6, bits_code << 4) + body
    def st331(periods, valid):
        return bytes([0x80, periods & 0xFF, periods >> 8, valid]) + bytes((k * 11) & 0xFF for k in range(32 * periods))
    ps2_header = b"SShd" + struct.pack("<7I", 24, 16, 48000, 2, 512, 0, 0)
    ps2_body = b"SSbd" + struct.pack("<I", 1536000) + bytes(200)
    return {
        "st302-16-stereo": bytes([0]) + st302(1920, 0, 0) * 2 + trailer(choice=0, sizes=(1924, 0, 0, 0)),
        "st302-24-six": bytes([0]) + st302(21 * 20, 2, 2) + st302(100, 2, 2) + trailer(choice=0, flags=T1 | T2,
                                                                                      sizes=(424, 0, 0, 0)),
        "st331-24-four": bytes([3]) + st331(20, 0x0F) + trailer(choice=1, flags=T1),
        "st331-unknown-partial": bytes([0]) + st331(3, 0xFF) + bytes(7) + trailer(choice=1),
        "bd-lpcm": bytes([0]) + bytes.fromhex("03C03140") + bytes(960) + bytes.fromhex("03C05140") + bytes(10) +
        trailer(choice=2, sizes=(964, 0, 0, 0)),
        "dvd-lpcm-20": bytes([0]) + bytes.fromhex("000000004101") + bytes(2000) + bytes(3) +
        trailer(choice=3, flags=T1, sizes=(2006, 0, 0, 0)),
        "ps2": bytes([0]) + ps2_header + ps2_body + trailer(choice=4, flags=TRACE, sizes=(32, 0, 0, 0)),
        "ps2-body-first": bytes([0]) + ps2_body + ps2_header + trailer(choice=4),
        "adpcm-unisys": bytes([6]) + trailer(choice=5),
        "adpcm-ima4": bytes([2]) + bytes(40) + trailer(choice=5, flags=T1),
    }


def disc_seeds():
    """Seeds of the Blu-ray and DVD-Video targets (Fuzz_Bdmv.cpp, Fuzz_Dvdv.cpp), laid out as the test writers
    tests/support/Bdmv_Writer.h and Ifo_Writer.h lay them out: a playlist with two play items (video, audio and
    PGS entries), a type 8 sub-path, marks and a sub-path extension, also opening its clips; a clip with a ProgramInfo
    and a second one in its extension data; an index with HDMV and BD-J objects and an AVCHD index extension 48
    bytes after its extension data; movie objects declaring more commands than they hold; a playlist read by the
    folder case; a title set of two chains (programs, cells, audio and sub-picture controls), read with a size, without
    one and with itself as its video object; a video manager."""
    T1, T2, T3 = 0x10, 0x20, 0x40
    u8, u16, u32 = (lambda v: struct.pack(">B", v)), (lambda v: struct.pack(">H", v)), (lambda v: struct.pack(">I", v))

    def text(value, size):
        return value[:size].ljust(size, b"\0")

    def structure(kind, sections):
        addresses, position, body = {}, 40, b""
        for index, content in sections:
            addresses[index] = position
            position += 4 + len(content)
            body += u32(len(content)) + content
        return kind + b"0200" + b"".join(u32(addresses.get(i, 0)) for i in range(1, 9)) + body

    def sub_play_item(clip):
        body = clip + b"M2TS" + u32(0) + u8(0) + u32(0) + u32(90000) + u16(0) + u32(0)
        return u16(len(body)) + body

    def play_item(clip, out, entries):
        stn = u16(0) + bytes(12)
        for pid, coding, attributes, language in entries:
            block = (u8(coding) + attributes + language).ljust(5, b"\0")
            stn += u8(9) + u8(1) + u16(pid) + bytes(6) + u8(len(block)) + block
        body = clip + b"M2TS" + bytes(3) + u32(0) + u32(out) + bytes(12) + u16(len(stn)) + stn
        return u16(len(body)) + body

    video, audio, pgs = (0x1011, 0x1B, b"\x63", b""), (0x1100, 0x81, b"\x31", b"eng"), (0x1200, 0x90, b"", b"fra")
    sub_path = u8(0) + u8(8) + u16(0) + u16(1) + sub_play_item(b"00002")
    playlist_section = (u16(0) + u16(2) + u16(1) + play_item(b"00001", 90000, [video, audio, pgs]) +
                        play_item(b"00002", 45000, [video]) + u32(len(sub_path)) + sub_path)
    marks = u16(3) + b"".join(u8(0) + u8(kind) + u16(0) + u32(time) + u16(0) + u32(0)
                              for kind, time in ((1, 900000), (2, 1800000), (1, 2250000)))
    extension_body = u8(0) + u8(8) + u8(0) + u16(0) + u8(1) + sub_play_item(b"00002")
    extensions = u16(1) + u32(len(extension_body)) + extension_body
    block = u32(len(extensions)) + extensions
    playlist_extension = u32(0) + bytes(3) + u8(1) + u16(2) + u16(2) + u32(24) + u32(len(block)) + block
    playlist = structure(b"MPLS", [(0, bytes(16)), (1, playlist_section), (2, marks), (3, playlist_extension)])

    def program_info(streams):
        out = u8(0) + u8(1) + u32(0) + u16(0x100) + u8(len(streams)) + u8(0)
        for pid, coding, attributes in streams:
            out += u16(pid) + u8(1 + len(attributes)) + u8(coding) + attributes
        return out

    second = program_info([(0x1201, 0x90, b"deu")])
    clip_extension = u32(0) + bytes(3) + u8(1) + u16(2) + u16(5) + u32(24) + u32(4 + len(second)) + \
        u32(len(second)) + second
    clip = structure(b"HDMV", [(0, bytes(8)), (2, program_info([(0x1011, 0x1B, b"\x63\x30"),
                                                                 (0x1100, 0x81, b"\x31fra"),
                                                                 (0x1200, 0x92, b"\0eng")])),
                               (5, clip_extension)])

    def index_object(kind, playback, reference):
        tail = text(reference, 5) + u8(0) if kind == 2 else u16(int(reference)) + u32(0)
        return u32(kind << 30) + u16(playback << 14) + tail

    indexes = (index_object(1, 0, b"1") + index_object(2, 3, b"00000") + u16(2) + index_object(2, 2, b"00001") +
               index_object(1, 1, b"7"))
    idex = (b"IDEX" + u32(0) + u32(358) + u32(366) + bytes(24) + u32(306) + bytes(50) + u8(6) + text(b"Camera", 255) +
            u32(4) + u32(0) + u32(4) + u32(0) + u32(41) + u32(0) + bytes(24) + u8(1) + bytes(12))
    index_extension = u32(0) + bytes(3) + u8(1) + u32(0x00010001) + u32(48) + u32(len(idex)) + bytes(24) + idex
    index = structure(b"INDX", [(0, bytes(34)), (1, indexes), (2, index_extension)])
    objects = u32(0) + u16(2) + u16(0xE000) + u16(2) + b"\x11" * 24 + u16(0) + u16(1000)
    movie_objects = structure(b"MOBJ", [(0, objects)])
    folder_playlist = structure(b"MPLS", [(0, bytes(16)), (1, u16(0) + u16(1) + u16(0) +
                                                              play_item(b"00001", 162000000, [video, audio]))])
    bdmv = {
        "playlist": playlist + trailer(),
        "playlist-opens-clips": playlist + trailer(flags=T1),
        "clip": clip + trailer(choice=1),
        "index": index + trailer(choice=2),
        "movie-objects": movie_objects + trailer(choice=3),
        "folder": folder_playlist + trailer(flags=T1, choice=4),
    }

    def bcd(value):
        return (value // 10) << 4 | value % 10

    def time(seconds):  # 25 frames per second
        return bytes([bcd(seconds // 3600), bcd(seconds // 60 % 60), bcd(seconds % 60), 0x40])

    def chain(first_sector):
        out = bytearray(236)
        out[2], out[3] = 2, 2
        out[4:8] = time(20)
        out[12], out[14] = 0x80, 0x81  # audio streams 0 and 1
        out[28], out[29] = 0x80, 3     # sub-picture 0, Wide number 3
        out[230:232], out[232:234], out[234:236] = u16(236), u16(238), u16(238 + 48)
        out += bytes([1, 2])
        for cell in range(2):
            out += u32(0) + time(10) + u32(first_sector + 10 * cell) + u32(0) + u32(0) + u32(first_sector + 10 * cell + 9)
        for cell in range(2):
            out += bytes([0, 1, 0, cell + 1])
        return bytes(out)

    def audio_record(coding, resolution, sampling, channels, language, application, extension, last):
        return bytes([coding << 5 | 1 << 2 | application, resolution << 6 | sampling << 4 | channels]) + \
            text(language, 3) + bytes([extension, 0, last])

    def information_file(manager):
        header = bytearray(2048)
        header[0:12] = b"DVDVIDEO-VMG" if manager else b"DVDVIDEO-VTS"
        header[32:34] = u16(0x0011)
        at = 256 if manager else 512
        header[at:at + 2] = u16(0x5000)
        header[at + 2:at + 4] = u16(2)
        header[at + 4:at + 12] = audio_record(0, 0, 0, 1, b"en", 0, 0, 0)
        header[at + 12:at + 20] = audio_record(6, 0, 1, 5, b"iw", 1, 3, 0x30)
        header[at + 84:at + 86] = u16(1)
        header[at + 86:at + 92] = bytes([1, 0]) + b"fr\0" + bytes([1])
        tables = b""
        if manager:
            header[196:200] = u32(1)
        else:
            header[204:208] = u32(1)
            chains = chain(0) + chain(100)
            table = u16(2) + u16(0) + u32(16 + len(chains) - 1) + u32(0x81000000) + u32(16) + chains
            tables = table.ljust(2048, b"\0")
        header[28:32] = u32(1 if manager else len(tables) // 2048)
        return bytes(header) + (tables or bytes(2048))

    title_set = information_file(False)
    dvdv = {
        "title-set": title_set + trailer(),
        "title-set-unsized": title_set + trailer(flags=T3),
        "title-set-with-object": title_set + trailer(flags=T2),
        # The same object slot filled with the information file's own bytes (an odd choice).
        "title-set-with-own-bytes-as-object": title_set + trailer(flags=T2, choice=1),
        "manager": information_file(True) + trailer(flags=T1),
    }
    return {"bdmv": bdmv, "dvdv": dvdv}


def manifest_seeds():
    """The DASH, HLS and small XML manifest targets: the documents ffmpeg writes and documents of our own, an HLS one
    followed (after a zero byte) by the companion the target writes beside it: a key file, a variant. The other
    targets' references open on the fixtures' media that they write."""
    mpd = lambda body: b'<?xml version="1.0"?>\n<MPD xmlns="urn:mpeg:dash:schema:mpd:2011">' + body + b'</MPD>\n'
    dashmpd = {
        "ffmpeg-numbered": fixture("dash-numbered/manifest.mpd") + trailer(),
        "ffmpeg-timeline": fixture("dash-timeline/manifest.mpd") + trailer(flags=TRACE),
        "ffmpeg-single": fixture("dash-single/manifest.mpd") + trailer(sizes=(100, 0, 0, 0)),
        "probed-open": mpd(b'<Period><AdaptationSet mimeType="video/mp4"><SegmentTemplate initialization="init.mp4" '
                           b'media="$Number$.m4s"/><Representation id="1"/></AdaptationSet></Period>') +
                       trailer(flags=T1),
        "timeline-tokens": mpd(b'<BaseURL></BaseURL><BaseURL>./</BaseURL><Period><AdaptationSet><SegmentTemplate '
                               b'media="$RepresentationID$_$Number%03d$_$Time$$$.m4s" startNumber="0"><SegmentTimeline>'
                               b'<S t="5" d="2" r="1"/><S d="3" r="-1"/></SegmentTimeline></SegmentTemplate>'
                               b'<Representation id="a" bandwidth="9"><SegmentList><Initialization sourceURL="a.mp4"/>'
                               b'<SegmentURL media="a.mp4" mediaRange="0-9"/><SegmentURL media="a.mp4" '
                               b'mediaRange="10-19"/></SegmentList></Representation></AdaptationSet><Representation '
                               b'mimeType="audio/mp4"><SegmentInfo><Url sourceURL="a.mp4"/></SegmentInfo>'
                               b'</Representation></Period>') + trailer(flags=T1),
        "other-namespace": mpd(b"").replace(b'2011"', b'2011 "') + trailer(),
        # A numbered template of the presentation's length, past the files that are there, then probed on.
        "presentation-count": mpd(b'<Period><AdaptationSet mimeType="video/mp4"><SegmentTemplate media="$Number$.m4s" '
                                  b'duration="2" timescale="3"/><Representation id="1"/></AdaptationSet></Period>')
                              .replace(b'2011">', b'2011" mediaPresentationDuration="P0DT0H0M2.5S">') +
                              trailer(flags=T1),
    }
    key = fixture("hls-aes/list.m3u8.key")
    hls = {
        "ffmpeg-media": fixture("hls-media/list.m3u8") + trailer(),
        "ffmpeg-master": fixture("hls-master/master.m3u8") + trailer(flags=TRACE),
        "aes-written-vector": fixture("hls-aes/list.m3u8") + b"\0" + key + trailer(),
        "segments-open": b"#EXTM3U\n#EXT-X-MEDIA-SEQUENCE:3\n#EXTINF:1,\na.ts\na.ts\n#EXTINF:1,\nb.ts\n" +
                         trailer(flags=T1),
        "variant-opens": b'#EXTM3U\r\n#EXT-X-STREAM-INF:BANDWIDTH=1,CODECS="a,b"\r\n#c\r\nv.m3u8\r\n' + b"\0" +
                         b"#EXTM3U\n#EXTINF:1,\na.ts\n" + trailer(flags=T1),
        "key-rotation": b'#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI="k1",IV=0x1\n#EXTINF:1,"\na.ts\n'
                        b'#EXT-X-KEY:METHOD=AES-128,URI="k2"\nb.ts\n' + b"\0" + key[:15] + trailer(),
        "ffmpeg-fmp4": fixture("hls-fmp4/a.m3u8") + trailer(),
        # An initialization segment of the map tag, and a segment that is not there between two that are.
        "map-and-missing-segment": b'#EXTM3U\n#EXTINF:1,\nb.ts\n#EXT-X-MAP:URI="a.ts",BYTERANGE="9@0"\n'
                                   b'#EXTINF:1,\nmissing.ts\n#EXT-X-MAP:URI="b.ts"\nb.ts\n' + trailer(flags=T1),
    }
    HDS, ISM, DXW = 0, 1, 2
    manifest_xml = {
        "hds-ffmpeg": fixture("hds/index.f4m") + trailer(choice=HDS),
        "hds-base-open": b'<?xml version="1.0"?><manifest xmlns="http://ns.adobe.com/f4m/1.0"><BaseURL></BaseURL>'
                         b'<media url="a"/><media/></manifest>' + trailer(flags=T1, choice=HDS),
        "ism-switch": b'<?xml version="1.0"?><smil><body><switch><video src="a.ismv"><param name="trackID" value="1"/>'
                      b'</video><audio src="a.ismv"/><textstream src="c.ismt"/><image src="i"/></switch><switch/>'
                      b'</body></smil>' + trailer(flags=T1, choice=ISM),
        "dxw-clips": b'<?xml version="1.0" encoding="UTF-8" ?>\r\n<indexFile xmlns="urn:digimetrics-xml-wrapper">\r\n'
                     b' <clip source="main" file="a.dv" type="video" default_timecode="01:00:00:00" />\r\n'
                     b' <clip file="b.srt" type="data" />\r\n <clip framerate="25"><frame file="a.dv"/>'
                     b'<frame file="b.srt"/></clip>\r\n</indexFile>\r\n' + trailer(flags=T1, choice=DXW),
        "dxw-other-root": b'<?xml version="1.0"?><indexFile xmlns="urn:other"><clip file="a"/></indexFile>' +
                          trailer(choice=DXW),
    }
    return dashmpd, hls, manifest_xml


def frame_codec_seeds():
    """Seeds of the frame parsers a container feeds (Fuzz_Ffv1.cpp, Fuzz_Vp8.cpp, Fuzz_Vp9.cpp, Fuzz_ProRes.cpp,
    Fuzz_Dirac.cpp): the FFV1 AVI fixtures' records and frames (with and without sample decoding, at their picture
    size and unknown), the first frames of the VP8 and VP9 IVF fixtures, the "vpcC" of the MP4 fixture and a
    Matroska feature list, writer-made ProRes frames (progressive, interlaced, RAW) with "ACLR" atoms, and Dirac
    units of the VC-2 fixture with a custom sequence header."""
    QUICK, TRACE = 0x01, 0x08

    def avi_video(name):
        data = fixture(name)
        at = data.find(b"strf")
        strf_size = struct.unpack("<I", data[at + 4:at + 8])[0]
        record = data[at + 8 + 40:at + 8 + strf_size]
        frames, o = [], data.find(b"movi")
        while True:
            o = data.find(b"00dc", o + 4)
            if o < 0:
                break
            size = struct.unpack("<I", data[o + 4:o + 8])[0]
            if 0 < size <= len(data) - o - 8:
                frames.append(data[o + 8:o + 8 + size])
        return record, frames

    def ivf_frames(name, count):
        data, out, o = fixture(name), [], 32
        while o + 12 <= len(data) and len(out) < count:
            size = struct.unpack("<I", data[o:o + 4])[0]
            out.append(data[o + 12:o + 12 + size])
            o += 12 + size
        return out

    def sizes_of(parts):
        return tuple(list(len(p) for p in parts[:4]) + [0] * (4 - min(4, len(parts))))

    # The samples are decoded in small pictures (their cost is the picture's area); the 352 by 288 frames are parsed
    # with the size unknown.
    ffv1 = {}
    for name, width, height in (("ffv1-v3-rice-gray.avi", 64, 48), ("ffv1-v3-rice-32.avi", 32, 32),
                                ("ffv1-v3-rice.avi", 0, 0)):
        record, frames = avi_video(name)
        frames = frames[:2] if name.endswith("gray.avi") else frames[:1]
        body = bytes([len(record)]) + record + b"".join(frames)
        if width:
            for decode in (0, 1):
                # One frame decoded is enough: every frame of these files is a key frame.
                kept = frames[:1] if decode else frames
                ffv1[f"{name}-decode{decode}"] = (bytes([len(record)]) + record + b"".join(kept) +
                                                  trailer(choice=2 | decode, seek_value=width | height << 16,
                                                          sizes=sizes_of(kept)))
        if not name.endswith("32.avi"):
            ffv1[f"{name}-unknown-size"] = body + trailer(choice=3, sizes=sizes_of(frames))
    record, frames = avi_video("ffv1-v1-range-32.avi")
    ffv1["v1-range-decode"] = frames[0] + trailer(choice=1, seek_value=32 | 32 << 16)
    record, frames = avi_video("ffv1-v1-range.avi")
    ffv1["v1-range-quick"] = frames[0] + trailer(flags=QUICK | TRACE)

    vp8_frames = ivf_frames("vp8-3.ivf", 3)
    vp8 = {"frames": b"".join(vp8_frames) + trailer(sizes=sizes_of(vp8_frames)),
           "image": vp8_frames[0] + trailer(choice=1),
           "inter-first": b"".join(vp8_frames[1:]) + trailer(flags=TRACE, sizes=sizes_of(vp8_frames[1:]))}

    vp9_frames = ivf_frames("ivf-vp9-30.ivf", 3)
    mp4 = fixture("vp9-10bit-3.mp4")
    at = mp4.find(b"vpcC")
    vpcc = mp4[at + 8:at - 4 + struct.unpack(">I", mp4[at - 4:at])[0]]
    features = bytes([1, 1, 2, 2, 1, 20, 3, 1, 10, 9, 2, 0, 0, 4, 1, 1])
    vp9 = {"frames": b"".join(vp9_frames) + trailer(sizes=sizes_of(vp9_frames)),
           "all-frames": b"".join(vp9_frames[1:]) + trailer(flags=TRACE, sizes=sizes_of(vp9_frames[1:])),
           "vpcc": bytes([len(vpcc)]) + vpcc + vp9_frames[1] + trailer(choice=3, flags=QUICK),
           "features": bytes([len(features)]) + features + vp9_frames[0] + trailer(choice=2, flags=QUICK)}
    frames_444 = ivf_frames("vp9-444-3.ivf", 1)
    vp9["444"] = frames_444[0] + trailer(flags=QUICK)

    def prores(name=b"icpf", frame_type=0, matrices=3, header_size=148, pic_hdr=0x40, slices=(6, 6), tail=b"",
               codes=(1, 1, 1), alpha=2):
        header = struct.pack(">HH4sHH", header_size, 0, b"Lavc", 64, 32)
        if name == b"icpf":
            header += bytes([2 << 6 | 3 << 4 | frame_type << 2, 0, *codes, alpha, 0, matrices])
            header += b"\x04" * 64 * bin(matrices).count("1")
        else:
            header += bytes(max(0, header_size - len(header)))
        body = b""
        if name == b"icpf":
            for _ in range(1 if frame_type == 0 else 2):
                size = (pic_hdr >> 3) + (1 if pic_hdr & 7 else 0)
                table = b"".join(struct.pack(">H", s) for s in slices)
                data = b"".join(b"\x33" * s for s in slices)
                head = struct.pack(">BIHB", pic_hdr, size + len(table) + len(data), len(slices), 0x22)
                body += head + bytes(max(0, size - len(head))) + table + data
        frame = name + header + body + tail
        return struct.pack(">I", len(frame) + 4) + frame

    aclr = struct.pack(">I", 24) + b"ACLRACLRnclc" + bytes([0, 0, 0, 2]) + bytes(4)
    pr = {"progressive": prores() * 2 + trailer(sizes=(len(prores()),) * 2 + (0, 0)),
          "interlaced-tail": prores(frame_type=1, tail=b"\x00\x00\x01") + trailer(flags=TRACE),
          "raw": prores(name=b"prrf", header_size=40) + trailer(),
          "short-header": prores(pic_hdr=0x38, matrices=0) + trailer(flags=TRACE),
          "aclr": bytes([len(aclr) + 28]) + aclr + struct.pack(">I", 28) + b"ACLRACLRnclc" + bytes(12) + prores() +
          trailer(choice=1)}

    drc = fixture("vc2-2.drc")
    units = drc[:43]
    eos = b"BBCD\x10" + struct.pack(">II", 13, 21405)
    dirac = {"vc2-units": units + drc[43:43 + 200] + trailer(),
             "vc2-eos": units + b"BBCD\xe8" + struct.pack(">II", 13, 18) + eos + trailer(flags=TRACE),
             "ogg-flag": units + eos + units + b"BBCD\x08" + struct.pack(">II", 20, 25) + b"p" * 7 + eos +
             trailer(choice=1, sizes=(30, 11, 0, 0))}
    return {"ffv1": ffv1, "vp8": vp8, "vp9": vp9, "prores": pr, "dirac": dirac}


def tags_seeds():
    """Seeds of the audio tag target (Fuzz_Tags.cpp): the first byte chooses the parser (0 ID3v2, 1 ID3v1, 2 APE,
    3 Lyrics3, 4 Lyrics3 v2, 5 to 7 Vorbis comments, the stream kinds in the upper bits), the rest is one tag, cut
    from the fixtures or written as the test writer writes them."""
    def be32(v):
        return struct.pack(">I", v)

    def sync_safe(v):
        return bytes([v >> 21 & 0x7F, v >> 14 & 0x7F, v >> 7 & 0x7F, v & 0x7F])

    def frame(version, fid, payload, flags=0, size=None):
        size = len(payload) if size is None else size
        if version == 2:
            return fid + be32(size)[1:] + payload
        return fid + (sync_safe(size) if version == 4 else be32(size)) + struct.pack(">H", flags) + payload

    def id3v2(version, frames, flags=0):
        return b"ID3" + bytes([version, 0, flags]) + sync_safe(len(frames)) + frames

    def vorbis(vendor, comments):
        return (struct.pack("<I", len(vendor)) + vendor + struct.pack("<I", len(comments)) +
                b"".join(struct.pack("<I", len(c)) + c for c in comments))

    mp3 = fixture("id3v23.mp3")
    apic = fixture("id3v24-apic.mp3")
    wv = fixture("apetag.wv")
    png = fixture("cover.png")
    opus = fixture("opus-chapters.opus")
    tags_at = opus.find(b"OpusTags")
    opus_tags = opus[tags_at + 8:tags_at + 8 + 200]
    opus_tags = opus_tags[:opus_tags.find(b"Part 2") + 6] if b"Part 2" in opus_tags else opus_tags
    flac = fixture("picture.flac")
    picture = flac[flac.find(b"\x00\x00\x00\x03\x00\x00\x00\x09image/png"):][:142]
    lyrics2 = b"LYRICSBEGIN" + b"IND00002" + b"11" + b"EAR00006Artist"
    lyrics2 += b"%06d" % len(lyrics2) + b"LYRICS200"
    return {
        "id3v23": b"\0" + mp3[:117],
        "id3v24-apic": b"\0" + apic[:235],
        "id3v22": b"\0" + id3v2(2, frame(2, b"TT2", b"\0Song") + frame(2, b"PIC", b"\0JPG\x03D\0" + png)),
        "unsynchronised": b"\0" + id3v2(3, frame(3, b"TIT2", b"\0A\xff\0B\xff\0CDEFG", size=10), 0x80),
        "data-length": b"\0" + id3v2(4, frame(4, b"TIT2", sync_safe(5) + b"\0Song", 0x0003), 0x40),
        "id3v1": b"\1" + mp3[-128:],
        "id3v1-extended": b"\1" + b"TAG+" + b"Long".ljust(180, b"\0") + bytes(43) + mp3[-128:],
        "ape": b"\2" + wv[1216:],
        "ape-cover": b"\2" + struct.pack("<II", 10 + len(png), 2) + b"Cover Art (Front)\0front.png\0" + png,
        "lyrics3": b"\3" + b"LYRICSBEGINla laLYRICSEND",
        "lyrics3v2": b"\4" + lyrics2,
        "opus-tags": b"\x0d" + opus_tags,
        "vorbis-pictures": b"\x05" + vorbis(b"Xiph.Org libVorbis I 20020717", [
            b"METADATA_BLOCK_PICTURE=" + base64.b64encode(picture), b"COVERART=" + base64.b64encode(png),
            b"COVERARTMIME=image/png", b"COVERARTFILELINK=x/y.jpg", b"ARTIST=A", b"ARTIST=B", b"PERFORMER=C",
            b"CHAPTER001=00:00:00.000", b"CHAPTER001NAME=Intro"]),
    }


# Image files and documents of subsystem 24 (Fuzz_Pdf.cpp, Fuzz_WebP.cpp, Fuzz_Gif.cpp, Fuzz_SphericalVideo.cpp,
# Fuzz_PropertyList.cpp): a PDF built here (catalog, XMP metadata stream, information dictionary, an incremental
# update) and exiftool's update of ghostscript's (a section of three subsections), the WebP and GIF fixtures, a GIF
# with an XMP packet and one cut short, a spherical-video document and a property list; whole and in small buffers.
def image_document_seeds():
    xmp = (b'<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">'
           b'<rdf:Description rdf:about="" xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title><rdf:Alt>'
           b'<rdf:li xml:lang="x-default">T</rdf:li></rdf:Alt></dc:title></rdf:Description></rdf:RDF></x:xmpmeta>')
    pdf = bytearray(b"%PDF-1.7\n%\xE2\xE3\xCF\xD3\n")
    offsets = {}

    def obj(number, body):
        offsets[number] = len(pdf)
        pdf.extend(b"%d 0 obj\n%s\nendobj\n" % (number, body))

    def table(first, count, trailer_keys):
        at = len(pdf)
        pdf.extend(b"xref\n%d %d\n" % (first, count))
        for number in range(first, first + count):
            pdf.extend(b"%010d 00000 n\r\n" % offsets[number] if number in offsets else b"0000000000 65535 f\r\n")
        pdf.extend(b"trailer\n<< %s >>\nstartxref\n%d\n%%%%EOF\n" % (trailer_keys, at))
        return at

    obj(5, b"<< /Producer (p) >>")
    obj(1, b"<< /Type /Catalog /Metadata 3 0 R >>")
    obj(3, b"<< /Type /Metadata /Subtype /XML /Length %d >>\nstream\n%s\nendstream" % (len(xmp), xmp))
    first = table(0, 6, b"/Size 6 /Root 1 0 R /Info 5 0 R")
    single = bytes(pdf)
    obj(3, b"<< /Length 2 >>\nstream\nxx\nendstream")
    table(3, 1, b"/Size 6 /Root 1 0 R /Prev %d" % first)
    pdf_seeds = {"document": single + trailer(),
                 "document-buffers": single + trailer(sizes=(64, 64, 64, 0)),
                 "update": bytes(pdf) + trailer(flags=0x08),
                 "update-subsections": fixture("gs-update.pdf") + trailer()}

    webp = {}
    for name in ("ll_alpha.webp", "lossy.webp", "anim.webp"):
        webp[name] = fixture(name) + trailer()
    webp["anim-buffers"] = fixture("anim.webp") + trailer(sizes=(40, 100, 7, 0))
    # An XMP application extension with its magic trailer, then an image, as exiftool writes it.
    gif_xmp = (b"GIF89a" + struct.pack("<HH", 64, 48) + b"\0\0\x31" + b"\x21\xff\x0bXMP DataXMP" + xmp +
               b"\x01" + bytes(range(255, -1, -1)) + b"\0" + b"\x21\xf9\x04\0\x0a\0\0\0" +
               b"\x2c" + struct.pack("<HHHH", 0, 0, 64, 48) + b"\0\x02\x02\x55\x55\0\x3b")
    gif = {"still": fixture("still.gif") + trailer(),
           "noloop-buffers": fixture("noloop.gif") + trailer(flags=0x08, sizes=(100, 7, 300, 0)),
           "xmp": gif_xmp + trailer(),
           "cut": fixture("noloop.gif")[:700] + trailer()}
    spherical_document = (b'<?xml version="1.0"?><rdf:SphericalVideo xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"'
                          b' xmlns:GSpherical="http://ns.google.com/videos/1.0/spherical/">'
                          b"<GSpherical:Spherical>true</GSpherical:Spherical>"
                          b"<GSpherical:ProjectionType>equirectangular</GSpherical:ProjectionType>"
                          b"<GSpherical:StereoMode>left-right</GSpherical:StereoMode></rdf:SphericalVideo>")
    plist = (b'<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict><key>cast</key><array><dict>'
             b"<key>name</key><string>A</string></dict></array><key>directors</key><array><dict><key>name</key>"
             b"<string>B</string><key>id</key><string>1</string></dict></array><key>studio</key><string>S</string>"
             b"</dict></plist>")
    return {"pdf": pdf_seeds, "webp": webp, "gif": gif,
            "sphericalvideo": {"file": spherical_document + trailer(),
                               "track-box": spherical_document + trailer(choice=1)},
            "propertylist": {"item": plist + trailer(), "item-pieces": plist + trailer(sizes=(50, 50, 0, 0))}}


# DPX, Cineon and OpenEXR (Fuzz_Dpx.cpp, Fuzz_Exr.cpp): the headers of the ffmpeg fixtures with the start of their
# image data, a Cineon header of both byte orders, and an OpenEXR header with a time code, a rate and long names.
def dpx_exr_seeds():
    dpx = {"dpx16le-head": fixture("dpx16le.dpx")[:2400] + trailer(),
           "dpx16be-buffers": fixture("dpx16be.dpx")[:2400] + trailer(sizes=(28, 100, 1600, 0)),
           "dpx10-quick": fixture("dpx10.dpx")[:2400] + trailer(flags=QUICK)}
    for little in (False, True):
        order = "<" if little else ">"
        cineon = bytearray(2048 + 64)
        struct.pack_into(order + "IIIIII", cineon, 0, 0x802A5FD7, 2048, 1024, 1024, 0, len(cineon))
        cineon[24:28] = b"V4.5"
        cineon[193] = 2
        struct.pack_into(order + "II", cineon, 200, 2048, 1556)
        cineon[820:842] = b"2001:02:03\0\0" + b"04:05:06"
        dpx["cineon-le" if little else "cineon-be"] = bytes(cineon) + trailer()

    def attribute(name, kind, value):
        return name + b"\0" + kind + b"\0" + struct.pack("<I", len(value)) + value

    header = (attribute(b"compression", b"compression", b"\x03") +
              attribute(b"displayWindow", b"box2i", struct.pack("<4i", 0, 0, 1919, 1079)) +
              attribute(b"framesPerSecond", b"rational", struct.pack("<II", 24000, 1001)) +
              attribute(b"timeCode", b"timecode", struct.pack("<II", 0x01020344, 0)) +
              attribute(b"comments", b"string", b"seed") + attribute(b"n" * 40, b"int", b"\0" * 4))
    exr = {"zip16": fixture("zip16.exr") + trailer(),
           "rle-head-buffers": fixture("rle.exr")[:1200] + trailer(sizes=(9, 40, 300, 0)),
           "long-names": b"\x76\x2F\x31\x01\x02\x04\0\0" + header + b"\0" + bytes(64) + trailer(),
           "quick": fixture("zip16.exr") + trailer(flags=QUICK)}
    return {"dpx": dpx, "exr": exr}


# Small image formats (Fuzz_Bmp.cpp, Fuzz_Ico.cpp, Fuzz_Tga.cpp, Fuzz_Pcx.cpp, Fuzz_Dds.cpp, Fuzz_Bpg.cpp,
# Fuzz_ArriRaw.cpp, Fuzz_AmigaIcon.cpp): the ffmpeg fixtures whole and in small buffers; DDS, BPG, ARRIRAW and
# Amiga icons built here (no Debian tool writes them).
def small_image_seeds():
    def be16(value):
        return struct.pack(">H", value)

    def be32(value):
        return struct.pack(">I", value)

    dds = (b"DDS " + struct.pack("<7I", 124, 0x1007, 48, 64, 2048, 0, 1) + bytes(44) +
           struct.pack("<2I", 32, 4) + b"DXT1" + bytes(20) + struct.pack("<I", 0x1000) + bytes(16) + bytes(64))
    disk_object = (be16(0xE310) + be16(1) + be32(0) + be16(0) * 2 + be16(48) + be16(22) + be16(0) * 3 +
                   be32(0x1000) + be32(0) + be32(0) * 3 + be16(0) + be32(1) + bytes([3, 0]) + be32(0) +
                   be32(0x4000) + be32(0) * 2 + be32(0) + be32(0) + be32(4096))
    image = be16(0) * 2 + be16(48) + be16(22) + be16(2) + be32(1) + bytes([3, 0]) + be32(0)
    tool_types = be32(8) + be32(10) + b"IM1=BA1xy\0"
    glow_body = (b"ICON" + b"FACE" + be32(6) + bytes([0x2F, 0x2F, 0, 0, 0, 0]) + b"IMAG" + be32(10) +
                 bytes([0, 0, 0, 1, 0, 8, 0, 0, 0, 0]))
    glow = b"FORM" + be32(len(glow_body)) + glow_body
    icon = disk_object + image + bytes(264) + tool_types + glow
    return {
        "bmp": {"b1": fixture("b1.bmp") + trailer(),
                "b16-buffers": fixture("b16.bmp") + trailer(flags=0x08, sizes=(20, 7, 100, 0))},
        "ico": {"two": fixture("two.ico") + trailer(), "two-buffers": fixture("two.ico") + trailer(sizes=(5, 16, 3, 0))},
        "tga": {"gray": fixture("tgray.tga") + trailer(),
                "pal-buffers": fixture("tpal.tga") + trailer(flags=0x08, sizes=(18, 100, 7, 0))},
        "pcx": {"p1": fixture("p1.pcx") + trailer(), "p8-buffers": fixture("p8.pcx") + trailer(sizes=(60, 100, 7, 0))},
        "dds": {"dxt1": dds + trailer(), "dxt1-buffers": dds + trailer(sizes=(9, 100, 7, 0))},
        "bpg": {"header": b"BPG\xfb\x20\x10\x87\x00\x30" + bytes(40) + trailer(),
                "header-buffers": b"BPG\xfb\x62\x30\x40\x30" + bytes(40) + trailer(sizes=(1, 1, 1, 0))},
        "arriraw": {"frame": b"ARRI\x12\x34\x56\x78" + bytes(200) + trailer(),
                    "frame-buffers": b"ARRI\x12\x34\x56\x78" + bytes(200) + trailer(flags=0x08, sizes=(3, 50, 0, 0))},
        "amigaicon": {"icon": icon + trailer(), "icon-buffers": icon + trailer(sizes=(10, 100, 7, 0))},
    }


def main():
    pal_file = fixture("pal-clean-10.dv")
    ntsc_file = fixture("ntsc-clean-10.dv")
    damaged_file = fixture("pal-damaged-25.dv")
    dv50_file = fixture("dv50-ntsc-4.dv")

    pal = two_frame_starts(pal_file, PAL_CHANNEL)
    ntsc = two_frame_starts(ntsc_file, NTSC_CHANNEL)
    pal_packs = every_pack(pal_file, PAL_CHANNEL)
    ntsc_packs = every_pack(ntsc_file, NTSC_CHANNEL)
    # STA A in the 15 video blocks after audio block 0, STA 7 in the 5 after audio block 1.
    pal_sta = set_sta(set_sta(two_frame_starts(pal_file, PAL_CHANNEL), 7, 21, 0xA), 23, 27, 0x7)
    # Four null blocks among the video blocks.
    pal_null = two_frame_starts(pal_file, PAL_CHANNEL)
    pal_null[10 * BLOCK:14 * BLOCK] = bytes(4 * BLOCK)
    # Frame 12 of the damaged file: audio code 0x8000 in every audio block of DIF sequence 0.
    pal_audio = two_frame_starts(damaged_file, PAL_CHANNEL, frame=12)
    ffmpeg_pal = two_frame_starts(fixture("ffmpeg-pal-3.dv"), PAL_CHANNEL)
    ffmpeg_ntsc = blocks(fixture("ffmpeg-ntsc-3.dv"), NTSC_CHANNEL, 0, 40)
    # 50 Mbit/s 525/60: the starts of both channels of a frame (channel 1 begins after the 10 sequences of
    # channel 0), then the start of the next frame.
    dv50 = (blocks(dv50_file, 2 * NTSC_CHANNEL, 0, 15) + blocks(dv50_file, 2 * NTSC_CHANNEL, 0, 15, sequence=10) +
            blocks(dv50_file, 2 * NTSC_CHANNEL, 1, 15))
    ffmpeg_dv50 = blocks(fixture("ffmpeg-dv50-3.dv"), 2 * PAL_CHANNEL, 0, 40)
    # VAUX block 0 of the first DIF sequence: its packs as a container hands them over, 4-byte payloads.
    vaux = pal_file[3 * BLOCK + 3:3 * BLOCK + 78]
    payloads = b"".join(vaux[i + 1:i + 5] for i in range(0, 75, 5))
    # Line 21 caption pairs with odd parity: a control code of caption channel 1 (0x14 0x2C), "HI", then null pairs.
    captions = bytes([0x94, 0x2C, 0xC8, 0x49, 0x80, 0x80, 0x94, 0x2F, 0x80, 0x80])
    # The same as closed-caption pack payloads: field 1 pair, then field 2 pair (null).
    caption_packs = b"".join(captions[i:i + 2] + b"\x80\x80" for i in range(0, len(captions), 2))
    not_dv = b"RIFF\x24\x00\x00\x00WAVEfmt " + bytes(range(64))
    # Caption sequences of the decoder's target: control pairs sent twice, as broadcasters send them.
    cc_pop_on = cc_pairs([(0x14, 0x20)] * 2 + [(0x14, 0x70)] * 2 + [(ord("H"), ord("I")), (0x11, 0x37)] +
                         [(0x14, 0x2F)] * 2 + [(0x14, 0x2E)] * 2 + [(0x14, 0x2C)] * 2)
    cc_roll_up = cc_pairs([(0x14, 0x25)] * 2 + [(0x14, 0x70)] * 2 + [(ord("A"), ord("B")), (0x11, 0x2E)] +
                          [(0x14, 0x2D)] * 2 + [(ord("C"), ord("D")), (0x14, 0x21)] + [(0x14, 0x2D)] * 2 +
                          [(0x14, 0x26)] * 2 + [(ord("E"), 0), (0x17, 0x22), (0x14, 0x24)])
    cc_paint_on = cc_pairs([(0x14, 0x29)] * 2 + [(0x14, 0x6B)] * 2 + [(ord("P"), ord("O")), (0x12, 0x26)] +
                           [(0x14, 0x50)] * 2 + [(ord("Q"), 0)] + [(0x14, 0x2C)] * 2)
    cc_text_mode = cc_pairs([(0x14, 0x2A)] * 2 + [(ord("T"), ord("1"))] + [(0x14, 0x2D)] * 2 +
                            [(0x1C, 0x2B)] * 2 + [(ord("T"), ord("2"))] + [(0x14, 0x20)])
    cc_xds = cc_pairs(xds_packet([0x01, 0x05, 0x48, 0x65, 0x0F]) + xds_packet([0x05, 0x01, ord("N"), ord("B"), 0x0F]) +
                      [(0x01, 0x03), (ord("N"), ord("e")), (0x14, 0x20), (0x02, 0x03), (ord("w"), ord("s")),
                       (0x0F, 0x1D)])

    dvdif = {
        "pal-frame-starts": pal + trailer(),
        "pal-small-buffers": pal + trailer(sizes=(1000, 80, 7, 0)),
        "pal-quick-no-analysis": pal[:NEXT_FRAME_START * BLOCK] + trailer(flags=QUICK | NO_ANALYSIS),
        "pal-packs": pal_packs + trailer(),
        "ntsc-frame-starts": ntsc + trailer(),
        "ntsc-packs": ntsc_packs + trailer(sizes=(400, 0, 0, 0)),
        # The trace of the header and the first subcode block (sources up to Max_Traced_Source bytes).
        "pal-trace": pal[:2 * BLOCK] + trailer(flags=TRACE),
        "pal-sta": pal_sta + trailer(sizes=(3000, 0, 0, 0)),
        "pal-null-blocks": pal_null + trailer(),
        "pal-audio-errors": pal_audio + trailer(flags=NOT_SEEKABLE),
        "ffmpeg-pal-frame-starts": ffmpeg_pal + trailer(),
        "ffmpeg-ntsc-seek": ffmpeg_ntsc + trailer(flags=SEEK, seek_method=3, seek_value=1),
        "dv50-channels": dv50 + trailer(),
        "ffmpeg-dv50-seek": ffmpeg_dv50 + trailer(flags=SEEK, seek_method=0, seek_value=BLOCK * 30),
        "pal-block-cut": pal[:40 * BLOCK + 33] + trailer(sizes=(512, 80, 7, 0)),
        "container-packs": payloads + trailer(flags=T1, choice=0x60),
        "container-caption-packs": caption_packs + trailer(flags=T1, choice=0x65),
    }
    registry = {
        "pal-frame-starts-probe": pal + trailer(),
        "ntsc-frame-starts-trials": ntsc + trailer(flags=ROAD_FILE_BIN),
        "pal-packs-file-dv": pal_packs + trailer(flags=ROAD_FILE_DV),
        "pal-sta-file-dv": pal_sta + trailer(flags=ROAD_FILE_DV),
        "dv50-probe-buffers": dv50 + trailer(sizes=(2000, 333, 65535, 0)),
        "ffmpeg-pal-forced": ffmpeg_pal + trailer(flags=ROAD_FORCED, choice=0),
        "pal-audio-quick": pal_audio + trailer(flags=QUICK | SEEK, seek_method=1, seek_value=5000),
        # Choice 1: the second name whose parser is built ("CEA-608", after "DvDif").
        "caption-pairs-forced": captions * 4 + trailer(flags=ROAD_FORCED, choice=1),
        "not-dv": not_dv + trailer(),
    }
    eia608 = {
        "caption-pairs": captions * 3 + trailer(),
        "caption-pairs-field-2": captions + trailer(flags=T1, choice=1, sizes=(2, 1, 3, 0)),
        "null-pairs-then-captions": bytes([0x80, 0x80]) * 8 + captions + trailer(flags=TRACE),
        "parity-errors": bytes([0x14, 0x2C, 0x48, 0x49]) + captions + trailer(flags=QUICK),
        # One pair per buffer, as the carriers feed them.
        "pop-on": cc_pop_on + trailer(sizes=(2, 2, 2, 2)),
        "pop-on-channel-2-stream-mode": cc_pairs(
            [(0x1C, 0x20)] * 2 + [(0x1C, 0x50)] * 2 + [(ord("C"), ord("2")), (0x13, 0x37)] + [(0x1C, 0x2F)] * 2) +
        trailer(flags=T2, choice=4, sizes=(2, 2, 2, 2)),
        "roll-up": cc_roll_up + trailer(flags=T1, sizes=(2, 2, 2, 2)),
        "roll-up-top-rows": cc_pairs([(0x14, 0x27)] * 2 + [(0x11, 0x60)] * 2 + [(ord("A"), ord("B"))] +
                                     [(0x14, 0x2D)] * 2) + trailer(flags=TRACE),
        "paint-on": cc_paint_on + trailer(sizes=(2, 2, 2, 2)),
        "text-mode": cc_text_mode + trailer(flags=T3, sizes=(2, 2, 2, 2)),
        "xds": cc_xds + trailer(flags=T1 | TRACE, sizes=(2, 2, 2, 2)),
        "field-2-learned-then-jump": cc_pairs([(0x15, 0x20)] * 2 + [(0x14, 0x70)] * 2 + [(ord("F"), ord("2"))] +
                                              [(0x15, 0x2F)] * 2 + [(0x15, 0x25), (ord("x"), 0)]) +
        trailer(flags=SEEK, sizes=(4, 6, 0, 0)),
    }
    # The report target: the choice byte gives the verbosity, 10 - choice % 11 tenths (0: every frame), and the Final
    # Cut version, 3 + choice / 11 % 3; T2 asks for the own XML report, T3 for a Final Cut report; the seek value
    # gives the sink's piece size (1 + its low 14 bits); T1 drops the text report's header and footer.
    trelvox = {
        "pal-every-line": pal + trailer(),
        "pal-packs-xml": pal_packs + trailer(flags=T2),
        "pal-sta-small-pieces": pal_sta + trailer(choice=5, seek_value=99),
        "pal-null-blocks-plain": pal_null + trailer(flags=T1, choice=1, sizes=(3000, 0, 0, 0)),
        "pal-audio-errors-xml": pal_audio + trailer(flags=T2, choice=7, seek_value=10),
        "ntsc-final-cut-3": ntsc + trailer(flags=T3, choice=2, seek_value=0x4000),
        "pal-sta-final-cut-4": pal_sta + trailer(flags=T3, choice=11),
        "dv50-final-cut-5-xml-flag": dv50 + trailer(flags=T2 | T3, choice=22),
        "ffmpeg-dv50-unseekable": ffmpeg_dv50 + trailer(flags=NOT_SEEKABLE),
        "not-dv": not_dv + trailer(),
    }
    pal_movie_file = fixture("ffmpeg-pal-3.mov")
    pal_movie = shrink_movie(pal_movie_file, first_blocks(NEXT_FRAME_START), moov_first=False)
    pal_movie_first = shrink_movie(pal_movie_file, first_blocks(NEXT_FRAME_START))
    mpeg4 = {
        # ffmpeg's layout: file type, media data, movie box with a DV track and a time-code track.
        "pal-movie-last": pal_movie + trailer(),
        "pal-movie-first-small-buffers": pal_movie_first + trailer(sizes=(500, 80, 7, 0)),
        "pal-compressed-movie": shrink_movie(pal_movie_file, first_blocks(NEXT_FRAME_START), moov_first=False,
                                             compressed=True) + trailer(),
        "pal-seek-frame": pal_movie_first + trailer(flags=SEEK, seek_method=3, seek_value=2),
        "pal-demux-md5": pal_movie + trailer(flags=T1 | T2),
        "pal-unseekable-quick": pal_movie_first + trailer(flags=NOT_SEEKABLE | QUICK),
        # The trace of the file type box and the start of the movie box.
        "pal-trace": pal_movie_first[:144] + trailer(flags=TRACE),
        # DV with an interleaved sound track (chunks of the sound cut short).
        "ntsc-sound": shrink_movie(fixture("ntsc-pcm-6.mov"), first_blocks(8)) + trailer(),
        "ntsc-sound-demux": shrink_movie(fixture("ntsc-pcm-6.mov"), first_blocks(8)) + trailer(flags=T1),
        "dv50-channels": shrink_movie(fixture("ffmpeg-dv50-3.mov"), both_channels(10, PAL_CHANNEL)) + trailer(),
        # One sample of another duration in the time-to-sample table.
        "ntsc-stts": shrink_movie(fixture("ntsc-clean-10-stts.mov"), first_blocks(8)) + trailer(),
        # Whole samples in the tables, the media data cut after 40 blocks.
        "ntsc-cut-media-referenced": shrink_movie(fixture("ffmpeg-ntsc-3.mov"), None, keep_sizes=True,
                                                  mdat_limit=40 * BLOCK) + trailer(flags=T3),
        "h264-no-dv": fixture("h264-no-dv.mov") + trailer(),
        # DV in movie fragments: an empty movie box, then one fragment per frame.
        "ntsc-fragments": fragmented_movie(fixture("ntsc-clean-10-frag.mov"), 3, 8 * BLOCK) + trailer(),
        # A time-code track referenced by the video (drop frame, 01:00:00;00), read first; and 24-bit PCM in six
        # channels (channel splitting, then PCM).
        "ntsc-time-code": shrink_movie(fixture("ntsc-tc-6.mov"), first_blocks(8)) + trailer(),
        "ntsc-time-code-quick": shrink_movie(fixture("ntsc-tc-6.mov"), first_blocks(8)) + trailer(flags=QUICK),
        "pcm-24-six-channels": shrink_movie(fixture("pcm24-6ch.mov"), None) + trailer(),
        # Track headers after the media boxes: the records made before them move to their track IDs.
        "ntsc-time-code-late-headers": late_track_headers(shrink_movie(fixture("ntsc-tc-6.mov"), first_blocks(8)))
        + trailer(),
    }
    # ffmpeg's movies of codec configuration boxes and descriptors ("avcC", "esds", "hvcC", "dac3", "dfLa", "dOps",
    # "av1C", "vpcC", QuickTime ProRes and MPEG-2 entries), their samples cut short.
    for name in ("h264-aac.mp4", "hevc-ac3.mp4", "flac.mp4", "opus.mp4", "av1.mp4", "vp9.mp4", "prores.mov",
                 "mpeg2.mov"):
        mpeg4["config-" + name.replace(".", "-")] = shrink_movie(fixture(name), None) + trailer()
    # The same movies with more boxes in a sample entry: colour, HDR, layered and Dolby Vision configuration in the
    # video entry, channel layouts and the DTS, IAMF and MPEG-H configurations in the audio entry.
    def with_entry_boxes(data, handler, extra):
        top = parse_boxes(data)
        for trak in (b for b in find(top, b"moov")[1] if b[0] == b"trak"):
            if find(trak[1], b"mdia", b"hdlr")[1][8:12] != handler:
                continue
            stsd = find(trak[1], b"mdia", b"minf", b"stbl", b"stsd")
            entry_size = struct.unpack(">I", stsd[1][8:12])[0]
            entry = stsd[1][8:8 + entry_size] + extra
            stsd[1] = stsd[1][:8] + struct.pack(">I", len(entry)) + entry[4:] + stsd[1][8 + entry_size:]
        return b"".join(box_bytes(b) for b in top)
    def leaf(kind, body):
        return struct.pack(">I4s", 8 + len(body), kind) + body
    video_extra = (leaf(b"colr", b"prof" + b"\0" * 16) + leaf(b"colr", b"nclx" + struct.pack(">HHHB", 9, 16, 9, 0x80)) +
                   leaf(b"mdcv", struct.pack(">8HII", 13250, 34500, 7500, 3000, 34000, 16000, 15635, 16450,
                                             10000000, 50)) +
                   leaf(b"amve", struct.pack(">IHH", 3140000, 15635, 16450)) +
                   leaf(b"lhvC", b"\x01" + b"\0" * 22) + leaf(b"dvvC", bytes([1, 0, 0x10, 0x35, 0x10]) + b"\0" * 19) +
                   leaf(b"fiel", b"\x02\x0e") + leaf(b"pasp", struct.pack(">II", 4, 3)))
    audio_extra = (leaf(b"chnl", b"\0\0\0\0\x01\x00\x00\x7e\x00\x2d\x10") +
                   leaf(b"ddts", struct.pack(">IIIB", 48000, 0, 0, 24) + bytes([0, 0x24, 0, 0, 0, 0x0F, 0, 0])) +
                   leaf(b"udts", bytes([0, 0x00]) + struct.pack(">I", 0x3F) + bytes([0xA0, 0x80, 0x12, 0x34])) +
                   leaf(b"iacb", b"\x01\x00") + leaf(b"mhaC", b"\x01\x0d\x00\x00"))
    h264_aac_movie = shrink_movie(fixture("h264-aac.mp4"), None, moov_first=False)
    # ffmpeg's movies of an iTunes item list, QuickTime user-data texts, Nero chapters with a chapter track and 3GPP
    # timed text, their samples cut short.
    for name in ("meta.mp4", "meta.mov", "chap.mp4", "sub.mp4"):
        mpeg4["metadata-" + name.replace(".", "-")] = shrink_movie(fixture(name), None) + trailer()
    # Keyed QuickTime metadata (a date, an aspect ratio and a colour decision list) and the sample-group tables.
    def full(kind, body, version=0):
        return leaf(kind, bytes([version, 0, 0, 0]) + body)
    keyed = full(b"meta", full(b"hdlr", b"\0" * 4 + b"mdta" + b"\0" * 12) +
                 full(b"keys", struct.pack(">I", 3) + leaf(b"mdta", b"date_recorded") +
                      leaf(b"mdta", b"DisplayAspectRatio") + leaf(b"mdta", b"com.apple.proapps.color.asc-cdl")) +
                 leaf(b"ilst", leaf(struct.pack(">I", 1), leaf(b"data", struct.pack(">II", 1, 0) + b"2021:05:04 10:00:00")) +
                      leaf(struct.pack(">I", 2), leaf(b"data", struct.pack(">II", 1, 0) + b"16:9")) +
                      leaf(struct.pack(">I", 3), leaf(b"data", struct.pack(">II", 0, 0) + b"\0" * 44))))
    groups = (full(b"ctts", struct.pack(">III", 1, 1, 3)) + full(b"sbgp", b"roll" + struct.pack(">IIIII", 2, 10, 1, 5, 2)) +
              full(b"sgpd", b"roll" + struct.pack(">IIhh", 2, 2, -1, 2), 1) +
              full(b"subs", struct.pack(">IIHHBBI", 1, 1, 1, 100, 0, 0, 0)))
    mpeg4["metadata-keyed-and-groups"] = (leaf(b"moov", leaf(b"udta", keyed) + leaf(b"trak", leaf(b"mdia", leaf(
        b"minf", leaf(b"stbl", groups))))) + trailer())
    mpeg4["config-video-entry-boxes"] = with_entry_boxes(h264_aac_movie, b"vide", video_extra) + trailer()
    mpeg4["config-audio-entry-boxes"] = with_entry_boxes(h264_aac_movie, b"soun", audio_extra) + trailer()
    # The small boxes that the dispatcher reads itself: an alias record naming the media's file with tagged items and
    # the Avid path atom in the track, the movie's metadata box of the ISO form with an XML child, a colour table,
    # and after the movie the item boxes of a top-level metadata box and the trace-only file-level boxes.
    def alias_record(name, items):
        tail = struct.pack(">HB", 0, 4) + b"Disk" + b"\0" * 23 + struct.pack(">IHHI", 0, 0, 0, 0)
        tail += bytes([len(name)]) + name + b"\0" * (99 - len(name))
        for kind, data in items:
            tail += struct.pack(">HH", kind, len(data)) + data + b"\0" * (len(data) % 2)
        tail += struct.pack(">HH", 0xFFFF, 0)
        return struct.pack(">IHH", 0, 8 + len(tail), 2) + tail
    def small_boxes_movie(data):
        top = parse_boxes(data)
        moov = find(top, b"moov")
        trak = find(moov[1], b"trak")
        minf = find(trak[1], b"mdia", b"minf")
        alis = leaf(b"alis", b"\0\0\0\0" + alias_record(b"clip.dv", [(0, b"media"), (14, b"\0\2\0a\0b")]))
        dinf = find(minf[1], b"dinf")
        dinf[1] = [[b"dref", b"\0" * 4 + struct.pack(">I", 1) + alis]]
        unknown = b"\0" * 12
        minf[1].append([b"code", unknown + leaf(b"sean", unknown + leaf(b"RU*A", unknown + b"avid/clip.mxf"))])
        hdlr = leaf(b"hdlr", b"\0" * 8 + b"mp7t" + b"\0" * 13)
        moov[1].append([b"meta", b"\0" * 4 + hdlr + leaf(b"xml ", b"\0" * 4 + b"<a/>")])
        moov[1].append([b"ctab", struct.pack(">IHH", 0, 0, 1) + b"\0" * 16])
        ipco = leaf(b"ipco", leaf(b"pasp", struct.pack(">II", 1, 1)) + leaf(b"lsel", b"\0\1") +
                    leaf(b"rloc", b"\0" * 12))
        meta = (b"\0" * 4 + leaf(b"pitm", b"\1\0\0\0" + struct.pack(">I", 1)) + leaf(b"iref", b"\1\0\0\0") +
                leaf(b"grpl", leaf(b"altr", b"\0" * 4 + struct.pack(">III", 1, 1, 1))) + leaf(b"iprp", ipco))
        tail = (leaf(b"meta", meta) + leaf(b"pdin", b"\0" * 4 + struct.pack(">II", 1000, 2)) +
                leaf(b"pnot", struct.pack(">IH", 0, 0) + b"PICT" + b"\0\1") + leaf(b"RDVS", b"abcd"))
        return b"".join(box_bytes(b) for b in top) + tail
    # Image files: an AVIF still, a JPEG 2000 file, a HEIF grid of four tiles with a thumbnail, and a video entry
    # whose projection mesh is deflated.
    mpeg4["image-avif"] = fixture("still-64.avif") + trailer()
    mpeg4["image-jp2"] = fixture("still-64x48.jp2") + trailer()
    def infe(item, kind, protection=0):
        return leaf(b"infe", b"\2\0\0\0" + struct.pack(">HH", item, protection) + kind + b"n\0")
    def dref(kind, source, targets):
        return leaf(kind, struct.pack(">HH", source, len(targets)) + b"".join(struct.pack(">H", t) for t in targets))
    grid_items = infe(1, b"grid") + b"".join(infe(i, b"hvc1") for i in range(2, 7))
    grid_iloc = b"\1\0\0\0\x44\0" + struct.pack(">H", 6) + b"".join(
        struct.pack(">HHHHII", i, 0, 0, 1, 8 * i, 8) for i in range(1, 7))
    grid_props = leaf(b"ipco", leaf(b"ispe", b"\0" * 4 + struct.pack(">II", 128, 128)) +
                      leaf(b"ispe", b"\0" * 4 + struct.pack(">II", 64, 64)) + leaf(b"irot", b"\1") +
                      leaf(b"imir", b"\1") + leaf(b"pixi", b"\0" * 4 + b"\3\x08\x08\x08") +
                      leaf(b"auxC", b"\0" * 4 + b"urn:mpeg:hevc:2015:auxid:1\0"))
    grid_ipma = leaf(b"ipma", b"\0" * 4 + struct.pack(">I", 6) + b"\0\1\1\x81" + b"".join(
        struct.pack(">H", i) + b"\3\2\3\4" for i in range(2, 6)) + b"\0\6\2\5\6")
    grid_meta = (b"\0" * 4 + leaf(b"hdlr", b"\0" * 8 + b"pict" + b"\0" * 13) + leaf(b"pitm", b"\0" * 4 + b"\0\1") +
                 leaf(b"iinf", b"\0" * 4 + struct.pack(">H", 6) + grid_items) +
                 leaf(b"iref", b"\0" * 4 + dref(b"dimg", 1, [2, 3, 4, 5]) + dref(b"thmb", 6, [3])) +
                 leaf(b"idat", b"0123456789") + leaf(b"iprp", grid_props + grid_ipma) + leaf(b"iloc", grid_iloc))
    mpeg4["image-grid"] = (leaf(b"ftyp", b"heic\0\0\0\0mif1heic") + leaf(b"meta", grid_meta) +
                           leaf(b"mdat", bytes(range(64))) + trailer())
    mesh = leaf(b"mesh", struct.pack(">I", 1) + struct.pack(">f", 0.5) + struct.pack(">I", 2) + b"\x04\0" +
                struct.pack(">IBBI", 1, 0, 0, 2) + b"\x20")
    deflate = zlib.compressobj(9, zlib.DEFLATED, -15)
    mesh_packed = deflate.compress(mesh) + deflate.flush()
    spherical = (leaf(b"st3d", b"\0" * 4 + b"\2") + leaf(b"sv3d", leaf(b"proj", leaf(
        b"prhd", b"\0" * 16) + leaf(b"mshp", b"\0" * 8 + b"dfl8" + mesh_packed))) +
        leaf(b"sinf", leaf(b"frma", b"avc1") + leaf(b"schm", b"\0\0\0\1cenc\0\1\0\0urn")))
    mpeg4["spatial-mesh"] = with_entry_boxes(h264_aac_movie, b"vide", spherical) + trailer()
    # A minimized image box: an 8 x 4 AV1 image of orientation 6 with a gain map, a 4-byte av1C and 10 bytes.
    def bits_of(fields):
        value, count = 0, 0
        for field_value, width in fields:
            value, count = value << width | field_value, count + width
        pad = -count % 8
        return (value << pad).to_bytes((count + pad) // 8, "big")
    mini_header = bits_of([(0, 2), (0, 5), (1, 1), (0, 3), (1, 2), (5, 3), (0, 1), (7, 7), (3, 7), (0, 2), (0, 1),
                           (1, 1), (3, 7), (1, 7), (2, 8), (0, 1), (0, 2), (0, 2), (0, 2), (0, 6), (0, 6), (0, 1),
                           (0, 2), (0, 10), (0, 15), (4, 3), (9, 15)])
    mpeg4["image-mini"] = (leaf(b"ftyp", b"mif3avif") + leaf(b"mini", mini_header + b"\x81\0\x0c\0" + b"a" * 10) +
                           trailer())
    mpeg4["other-files"] = (leaf(b"cdat", b"\x94\x20\x94\x20\xc1\xc2") + leaf(b"cdt2", b"\x94\x20\xc1") +
                            leaf(b"sidx", b"\0" * 4 + b"\0" * 16 + struct.pack(">HH", 0, 3) + b"\0" * 12) +
                            leaf(b"pckg", b"data") + trailer())
    mpeg4["small-boxes"] = small_boxes_movie(pal_movie) + trailer()
    # MPEG-4 descriptors as an "esds" or "iods" box holds them (Fuzz_Mpeg4_Descriptors.cpp): the target's choice is
    # the caller's stream kind (1 video, 2 audio). A descriptor is a tag, a size 7 bits a byte, a body.
    def descr(tag, body, long_size=False):
        size = bytes([0x80, 0x80, 0x80, len(body)]) if long_size else bytes([len(body)])
        return bytes([tag]) + size + body
    def decoder_config(object_type, stream_type, children=b"", max_rate=0, avg_rate=0):
        return descr(4, bytes([object_type, stream_type << 2 | 1]) + b"\0\x10\0" +
                     struct.pack(">II", max_rate, avg_rate) + children)
    def es_descr(children, flags=0):
        return descr(3, struct.pack(">HB", 1, flags) + children)
    sl_predefined = descr(6, b"\x02")
    sl_custom = descr(6, bytes([0, 0xFF]) + struct.pack(">II", 90000, 0) + bytes([33, 0, 8, 0, 0, 4, 0, 0]) +
                      bytes([1]) + struct.pack(">IHH", 90000, 3600, 3600) + b"\0" * 8)
    h264_aac = fixture("h264-aac.mp4")
    esds_at = h264_aac.find(b"esds")
    esds_size = struct.unpack(">I", h264_aac[esds_at - 4:esds_at])[0]
    mpeg4_descriptors = {
        "ffmpeg-aac-esds": h264_aac[esds_at + 8:esds_at - 4 + esds_size] + trailer(choice=2),
        "aac-main-cbr": es_descr(decoder_config(0x66, 5, descr(5, b"\x0A\x10"), 4116, 4096) + sl_predefined) +
        trailer(choice=2),
        "aac-long-sizes-kept": es_descr(decoder_config(0x40, 5, descr(5, b"\x12\x10", True), 4117, 4096) +
                                        sl_custom) + trailer(flags=T1 | T2, choice=2),
        "mpeg-video-urls": es_descr(decoder_config(0x6E, 4) + sl_predefined, flags=0xE0) + trailer(choice=1),
        "visual-vol": es_descr(decoder_config(0x20, 4, descr(5, b"\0\0\x01\xB0\x01\0\0\x01\xB5\x09")) +
                               sl_predefined) + trailer(choice=1),
        "ac3-vorbis-3gpp2": es_descr(decoder_config(0xA5, 5)) + es_descr(decoder_config(0xDD, 5)) +
        es_descr(decoder_config(0xA2, 5)) + trailer(choice=2),
        "specific-info-alone": descr(5, b"\x12\x10") + trailer(choice=2),
        "iod-es-id-inc": descr(0x10, struct.pack(">H", 0x004F) + b"\xFF\xFF\x29\xFF\xFF" +
                               descr(0x0E, struct.pack(">I", 1))) + trailer(flags=SEEK),
        "object-descriptor-stream-deep": descr(1, struct.pack(">H", 0x001F) + es_descr(decoder_config(1, 1))) +
        trailer(flags=T3 | TRACE),
        "padding-and-oversized": b"\0\0" + descr(3, b"\0\x01\0" + b"\x04\x7F\x40") + trailer(choice=2),
    }
    # QuickTime time-code samples: the settings and time-to-sample entries (Fuzz_Mpeg4_TimeCode.cpp) before the
    # frame counts. 10:00:00:00 at 12800 / 512 (25 frames a second) as one sample standing for 25 frames; drop
    # frame at 30000 / 1001 counting on with a jump; a 25-frame time code on a 50-frame track (multiplier 2); a
    # negative value; no rate at all; the settings as the configuration text of a referenced file.
    def tc_settings(frames, flags, multiplier, offset, scale, duration, media_scale, seconds):
        return (bytes([frames, flags, multiplier, offset]) + struct.pack(">IIH", scale, duration, media_scale) +
                bytes([seconds, seconds]))
    def tc_stts(*entries):
        entries = list(entries) + [(0, 0)] * (4 - len(entries))
        return b"".join(struct.pack(">HH", c, d) for c, d in entries)
    def counts(*values):
        return b"".join(struct.pack(">I", v & 0xFFFFFFFF) for v in values)
    mpeg4_timecode = {
        "pal-stripped": tc_settings(25, 0, 1, 0, 12800, 512, 12800, 1) + tc_stts((1, 12800)) + counts(900000) +
        trailer(),
        "ntsc-drop-jump": tc_settings(30, 1, 1, 0, 30000, 1001, 30000, 1) + tc_stts((4, 1001)) +
        counts(1078920, 1078921, 1078923, 1078924) + trailer(flags=T1, sizes=(4, 0, 0, 0)),
        "multiplier-two": tc_settings(25, 0, 2, 0, 50, 1, 50, 1) + tc_stts((4, 1)) + counts(5, 5, 6, 6) +
        trailer(flags=T1, sizes=(4, 8, 0, 0)),
        "negative": tc_settings(25, 2, 1, 0, 0, 0, 0, 1) + tc_stts() + counts(-1) + trailer(),
        "no-rate-quick": tc_settings(0, 4, 0, 3, 0, 0, 0, 0) + tc_stts((0, 0)) + counts(10, 11, 13) + b"\x01\x02" +
        trailer(flags=T2),
        "referenced-config-last": tc_settings(30, 1, 1, 0, 0, 0, 0, 2) + tc_stts((2, 1001)) + counts(107892, 107893) +
        trailer(flags=T3 | SEEK, seek_value=4, sizes=(4, 0, 0, 0)),
    }
    registry["pal-movie-probe"] = shrink_movie(pal_movie_file, first_blocks(8)) + trailer()
    pal_avi_file = fixture("avi2-pal-3.avi")
    pal_avi = shrink_avi(pal_avi_file, first_blocks(NEXT_FRAME_START))
    riff = {
        # ffmpeg's type-2 layout: header list, movi with the DV and sound chunks interleaved, idx1.
        "avi2-pal": pal_avi + trailer(),
        "avi2-pal-small-buffers": pal_avi + trailer(sizes=(700, 80, 7, 0)),
        "avi2-pal-md5-demux": pal_avi + trailer(flags=T1 | T2),
        "avi2-pal-unseekable-quick": pal_avi + trailer(flags=NOT_SEEKABLE | QUICK),
        "avi2-pal-trace": pal_avi[:200] + trailer(flags=TRACE),
        "avi2-ntsc": shrink_avi(fixture("avi2-ntsc-3.avi"), first_blocks(NEXT_FRAME_START)) + trailer(),
        "avi2-dv50": shrink_avi(fixture("avi2-dv50-3.avi"), both_channels(10, PAL_CHANNEL)) + trailer(),
        "avi2-damaged": shrink_avi(fixture("avi2-pal-damaged-13.avi"), first_blocks(16), frames=4) + trailer(),
        # Type 1: one interleaved stream with the DV packs in its format.
        "avi1-pal": shrink_avi(pal_avi_file, first_blocks(NEXT_FRAME_START), type1=True) + trailer(),
        "wav-s24-2ch": shrink_wave(fixture("wav-s24-2ch.wav")) + trailer(),
        "wav-5.1-demux-rate": shrink_wave(fixture("wav-5.1.wav"), 600) + trailer(flags=T3 | SEEK, choice=24,
                                                                                  seek_method=2, seek_value=1000),
        "wav-rf64": shrink_wave(fixture("wav-rf64.wav")) + trailer(),
        "wav-bext": shrink_wave(fixture("wav-bext.wav")) + trailer(),
        "wave64": shrink_wave64(fixture("wave64.w64")) + trailer(),
        "aiff": fixture("aiff-s16-2ch.aiff")[:600] + trailer(),
        "aifc": fixture("aifc-f32.aiff")[:600] + trailer(),
        "wav-info": fixture("wav-info.wav")[:44] + fixture("wav-info.wav")[-60:] + trailer(),
        "avi-tags": b"RIFF" + struct.pack("<I", 4 + 120) + b"AVI " +
        b"cset" + struct.pack("<I", 8) + struct.pack("<HHHH", 932, 0, 0, 0) +
        b"MD5 " + struct.pack("<I", 16) + bytes(range(16)) +
        b"JUNK" + struct.pack("<I", 16) + b"odmldmlh" + bytes(8) +
        b"LIST" + struct.pack("<I", 20) + b"Tdat" + b"tc_A" + struct.pack("<I", 8) + b"01:02:03" +
        b"LIST" + struct.pack("<I", 24) + b"INFO" + b"IGNR" + struct.pack("<I", 4) + b"Rock" +
        b"ISMP" + struct.pack("<I", 3) + b"1:0\0" + trailer(),
        "wav-w3di": fixture("wav-info.wav")[:44] + b"Song\0Band\0Rec\0x\0Rock\0Nice\0" + struct.pack("<I", 3) +
        struct.pack("<I", 45) + b"W3DI" + trailer(),
    }
    ivf_vp9 = fixture("ivf-vp9-30.ivf")
    ivf = {
        "vp9": ivf_vp9[:1500] + trailer(),
        "vp8": fixture("ivf-vp8-10.ivf")[:1500] + trailer(),
        "av1": fixture("ivf-av1-10.ivf") + trailer(),
        "unknown-code": ivf_vp9[:8] + b"ABCD" + ivf_vp9[12:400] + trailer(),
        "huge-frame": ivf_vp9[:32] + b"\xff\xff\xff\xff" + bytes(20) + trailer(),
        "small-buffers": ivf_vp9[:600] + trailer(sizes=(40, 13, 7, 0)),
        "trace": ivf_vp9[:200] + trailer(flags=TRACE),
    }
    registry["ivf-probe"] = ivf_vp9[:300] + trailer()

    # CD-XA: a header, then sectors of sync, header, sub-header, 2324 bytes of user data and EDC.
    def cdxa_file(user_data, short_last=False):
        sectors = b""
        for at in range(0, len(user_data), 2324):
            part = user_data[at:at + 2324]
            sectors += b"\0" + b"\xff" * 10 + b"\0" + b"\1" * 4 + bytes(8) + part
            if len(part) == 2324 or not short_last:
                sectors += bytes(2324 - len(part)) + bytes(4)
        return (b"RIFF" + struct.pack("<I", len(sectors) + 36) + b"CDXA" + b"fmt " + struct.pack("<I", 16) + bytes(6) +
                b"XA" + struct.pack("<II", 1, 0) + b"data" + struct.pack("<I", len(sectors)) + sectors)
    cdxa_dv = fixture("pal-damaged-25.dv")[:PAL_CHANNEL]
    cdxa_whole = cdxa_file(cdxa_dv[:4 * 2324])
    cdxa = {
        "dv": cdxa_whole + trailer(),
        "dv-short-last": cdxa_file(cdxa_dv[:4 * 2324 + 100], short_last=True) + trailer(),
        "dv-small-buffers": cdxa_whole + trailer(sizes=(700, 2352, 7, 0)),
        "garbage-sector": cdxa_whole[:44 + 2352] + bytes(2352) + cdxa_whole[44 + 2352:] + trailer(),
        "trace": cdxa_whole[:3000] + trailer(flags=TRACE),
        "nested": cdxa_file(cdxa_whole[:4 * 2324 + 44]) + trailer(),
    }
    registry["cdxa-probe"] = cdxa_whole[:4000] + trailer()

    # FLV: the start of the fixtures (header, script data, first tags), and tags built here.
    flv_mp3 = fixture("flv-flv1-mp3.flv")
    flv_avc = fixture("flv-h264-aac.flv")

    def flv_tag(kind, body, time=0, previous=0):
        return struct.pack(">IB", previous, kind) + struct.pack(">I", len(body))[1:] + \
            struct.pack(">I", time & 0xFFFFFF)[1:] + bytes([time >> 24]) + bytes(3) + body

    flv_header = b"FLV\x01\x05" + struct.pack(">I", 9)
    amf_deep = b"\x02\x00\x0aonMetaData" + b"\x0a\x00\x00\x00\x01" * 70 + b"\x05"
    flv = {
        "flv1-mp3": flv_mp3[:3000] + trailer(),
        "h264-aac": flv_avc[:3000] + trailer(),
        "mp3-tail": flv_mp3[:1200] + flv_mp3[-800:] + trailer(),
        "deep-script": flv_header + flv_tag(18, amf_deep) + struct.pack(">I", 11 + len(amf_deep)) + trailer(),
        "long-string": flv_header + flv_tag(18, b"\x02\xff\xff" + bytes(40)) + trailer(),
        "garbage-sizes": flv_header + b"\xff\xff\xff\xff" + flv_mp3[13:900] + trailer(),
        "small-buffers": flv_mp3[:1500] + trailer(sizes=(40, 13, 7, 0)),
        "trace": flv_mp3[:800] + trailer(flags=TRACE),
    }
    registry["flv-probe"] = flv_mp3[:600] + trailer()
    registry["id3v23-mp3"] = fixture("id3v23.mp3") + trailer()
    for name, data in archive_built_forms().items():
        registry["archive-" + name] = data + trailer()
    for name in ("names.zip", "ustar.tar", "k.gz", "k.bz2"):
        registry["archive-" + name] = fixture(name) + trailer()
    registry["opus-chapters"] = fixture("opus-chapters.opus") + trailer()
    registry["avi2-pal-probe"] = shrink_avi(pal_avi_file, first_blocks(8)) + trailer()
    pal_mxf_file = fixture("mxf-dv25-pal-3.mxf")
    tc_mxf_file = fixture("mxf-dv25-tc-3.mxf")
    pal_mxf = shrink_mxf(pal_mxf_file, first_blocks(12), frames=2)
    pal_mxf_elements = parse_klv(pal_mxf_file)
    first_dv = next(e for e in pal_mxf_elements if klv_kind(e[0]) == "dv")
    index_end = sum(len(klv_bytes(*e)) for e in
                    pal_mxf_elements[:1 + [klv_kind(e[0]) for e in pal_mxf_elements].index("index")])
    mxf = {
        # ffmpeg's layout as written: header partition, fill, primer, fill, the header-metadata sets and the index
        # segment (fill items kept), then nothing.
        "pal-header-metadata": pal_mxf_file[:index_end] + trailer(),
        # One DV element alone, its start kept under a length that fits it.
        "pal-dv-element": klv_bytes(first_dv[0], 3, first_dv[2][:FRAME_START * BLOCK]) + trailer(),
        # The footer partition and the random index pack pointing at it.
        "pal-footer-rip": mxf_footer_alone(pal_mxf_file) + trailer(),
        # A whole file: header, 2 edit units (system item, DV start, audio start), footer, random index pack.
        "pal-whole": pal_mxf + trailer(),
        "pal-whole-small-buffers": pal_mxf + trailer(sizes=(700, 80, 7, 0)),
        "pal-whole-md5-demux": pal_mxf + trailer(flags=T1 | T2),
        "pal-whole-unseekable-quick": pal_mxf + trailer(flags=NOT_SEEKABLE | QUICK),
        "pal-header-only": pal_mxf + trailer(flags=T3),
        "pal-seek-frame": pal_mxf + trailer(flags=SEEK, seek_method=3, seek_value=1),
        # The trace of the header partition pack and the start of the primer.
        "pal-trace": pal_mxf[:300] + trailer(flags=TRACE),
        # Every length in the 8-byte BER form.
        "pal-ber-8": shrink_mxf(pal_mxf_file, first_blocks(8), frames=2, ber_bytes=8) + trailer(),
        "ntsc-whole": shrink_mxf(fixture("mxf-dv25-ntsc-3.mxf"), first_blocks(12), frames=2) + trailer(),
        "dv50-channels": shrink_mxf(fixture("mxf-dv50-pal-3.mxf"), both_channels(6, PAL_CHANNEL), frames=2)
        + trailer(),
        # A copied DV50 525/60 stream with a drop-frame time code, and a copied damaged DV25 one.
        "dv50-ntsc-timecode": shrink_mxf(fixture("dv50-ntsc-4.mxf"), both_channels(6, NTSC_CHANNEL), frames=3)
        + trailer(),
        "pal-damaged": shrink_mxf(fixture("pal-damaged-25.mxf"), first_blocks(8), frames=4) + trailer(),
        # Written to a pipe: an open incomplete header partition without the footer's offset.
        "pal-piped-unseekable": shrink_mxf(fixture("mxf-dv25-piped-3.mxf"), first_blocks(12), frames=3)
        + trailer(flags=NOT_SEEKABLE),
        # Time-code components in the material and the source package (10:00:00:00 at 25), the CDCI descriptor
        # straight under the source package: the whole road, and the header metadata alone.
        "tc-whole": shrink_mxf(tc_mxf_file, first_blocks(12), frames=3) + trailer(),
        "tc-header-only": shrink_mxf(tc_mxf_file, first_blocks(12), frames=3) + trailer(flags=T3),
    }
    # OP-Atom: the header up to the clip-wrapped DV element (cut), then an index segment with entries, a System
    # Scheme 1 element with a time-code array, a DM segment, and a random index pack with many entries.
    atom_file = fixture("mxf-dv25-opatom-5.mxf")
    atom_elements = parse_klv(atom_file)
    atom_dv = next(e for e in atom_elements if klv_kind(e[0]) == "dv")
    atom_head = atom_file[:atom_file.index(atom_dv[0])]

    def tag(t, v):
        return struct.pack(">HH", t, len(v)) + v

    index_key = bytes.fromhex("060E2B34025301010D01020101100100")
    entries = b"".join(bytes([0, 0, 0x80 if k == 0 else 0x30]) + struct.pack(">Q", k * 144000) for k in range(5))
    index = klv_bytes(index_key, 0, tag(0x3F0B, struct.pack(">II", 25, 1)) + tag(0x3F0C, struct.pack(">Q", 0)) +
                      tag(0x3F0D, struct.pack(">Q", 5)) + tag(0x3F05, struct.pack(">I", 0)) +
                      tag(0x3F08, b"\x00") + tag(0x3F0A, struct.pack(">II", 5, 11) + entries))
    system_scheme = klv_bytes(bytes.fromhex("060E2B34025301010D01030114020100"), 0,
                              tag(0x0102, struct.pack(">II", 2, 8) + bytes.fromhex("00000001" "00000000") * 2))
    dm_segment = klv_bytes(bytes.fromhex("060E2B34025301010D01010101014100"), 0, tag(0x3C0A, bytes(range(16))) + tag(0x6102, struct.pack(">IIII", 2, 4, 2, 3)) +
                           tag(0x0202, struct.pack(">Q", 5)))
    rip_key = bytes.fromhex("060E2B34020501010D01020101110100")
    rip_value = b"".join(struct.pack(">IQ", 1, k * 4096) for k in range(80))
    rip = klv_bytes(rip_key, 4, rip_value + struct.pack(">I", 20 + len(rip_value) + 4))
    mxf["opatom-header-dv"] = atom_head + klv_bytes(atom_dv[0], 8, atom_dv[2][:FRAME_START * BLOCK]) + trailer()
    mxf["opatom-index-systemscheme-dm-rip"] = atom_head + index + system_scheme + dm_segment + rip + trailer()
    mxf["opatom-seek-time"] = atom_head + index + trailer(flags=SEEK, seek_method=2, seek_value=80000000)
    # Sub-descriptor sets found through a primer (MCA labels, ADM channel mappings, a RIFF chunk definition naming
    # stream 3 "axml", mastering display values), then a generic stream partition of BodySID 3 holding a tiny ADM
    # document.
    def set_key(b14, b15=0):
        return bytes.fromhex("060E2B34025301010D010101010100") [:14] + bytes([b14, b15])

    def element(low):
        return bytes.fromhex("060E2B340101010E") + low.to_bytes(8, "big")

    dynamic = [(0x8000 + k, element(low)) for k, low in enumerate((
        0x0103070101000000, 0x0301010203150000, 0x0402030801000000, 0x0402030802000000, 0x0402030903000000,
        0x0402030904000000, 0x0402030905000000, 0x0420040101010000, 0x0601010406100000, 0x04010602010A0000))]
    primer = klv_bytes(bytes.fromhex("060E2B34020501010D01020101050100"), 0,
                       struct.pack(">II", len(dynamic), 18) + b"".join(struct.pack(">H", t) + ul for t, ul in dynamic))
    uid = lambda n: bytes([n]) * 16
    sub_sets = (
        klv_bytes(set_key(0x48), 0, tag(0x3C0A, uid(1)) + tag(0x3D03, struct.pack(">II", 48000, 1)) +
                  tag(0x3D07, struct.pack(">I", 2)) + tag(0x3D09, struct.pack(">I", 192000)) +
                  tag(0x8008, struct.pack(">II", 3, 16) + uid(2) + uid(3) + uid(4))) +
        klv_bytes(set_key(0x6B), 0, tag(0x8000, bytes.fromhex("060E2B340401010D0301010100000000")) +
                  tag(0x8001, struct.pack(">I", 5) + b"en-US") + tag(0x3C0A, uid(2))) +
        klv_bytes(set_key(0x81, 0x0D), 0, tag(0x3C0A, uid(3)) + tag(0x8002, struct.pack(">I", 3)) + tag(0x8003, b"axml")) +
        klv_bytes(set_key(0x81, 0x0E), 0, tag(0x3C0A, uid(4)) + tag(0x8004, struct.pack(">II", 1, 16) + uid(5))) +
        klv_bytes(set_key(0x81, 0x0F), 0, tag(0x3C0A, uid(5)) + tag(0x8005, struct.pack(">I", 1)) +
                  tag(0x8006, "ATU_00000001".encode("utf-16-be"))) +
        klv_bytes(set_key(0x51), 0, tag(0x3C0A, uid(6)) + tag(0x8009, b"\x48") +
                  tag(0x8007, struct.pack(">6H", 1, 2, 3, 4, 5, 6))))
    header = primer + sub_sets

    def partition(kind, status, body_sid, header_bytes):
        value = struct.pack(">HHIQQQQQIQI", 1, 3, 1, 0, 0, 0, header_bytes, 0, 0, 0, body_sid) + bytes(16) + \
            struct.pack(">II", 0, 16)
        return klv_bytes(bytes.fromhex("060E2B34020501010D010201010" + kind) + bytes([status, 0]), 0, value)

    adm = b'<?xml version="1.0"?><ebuCoreMain><coreMetadata><format><audioFormatExtended version="ITU-R_BS.2076-2">' \
        b'<audioProgramme audioProgrammeID="APR_1001"/></audioFormatExtended></format></coreMetadata></ebuCoreMain>'
    generic = partition("3", 0x11, 3, 0) + klv_bytes(bytes.fromhex("060E2B34010101050D01050900000000"), 0, adm)
    mxf["sub-descriptors-generic-stream"] = partition("2", 0x04, 0, len(header)) + header + generic + trailer()
    # AS-11 Core, Segmentation and UK DPP frameworks on a DM track (primer-mapped items), then lens and camera
    # unit acquisition sets repeated for three frames.
    as11_items = [(0x8100 + k, element(low)) for k, low in enumerate((
        0x0D01070B01010101, 0x0D01070B01010105, 0x0D01070B0101010A, 0x0D01070B02010101, 0x0D01070B02010102,
        0x0D0C010101010900, 0x0D0C010101010B00, 0x0D0C010101011500, 0x0D0C010101012400))]
    as11_primer = klv_bytes(bytes.fromhex("060E2B34020501010D01020101050100"), 0,
                            struct.pack(">II", len(as11_items), 18) +
                            b"".join(struct.pack(">H", t) + ul for t, ul in as11_items))
    dm_key = bytes.fromhex("060E2B34025301010D01010101014100")
    as11_sets = (
        klv_bytes(bytes.fromhex("060E2B34025301010D01070B01010100"), 0,
                  tag(0x8100, "Test".encode("utf-16-be")) + tag(0x8101, b"\x03") + tag(0x810A, b"\x01\x02") +
                  tag(0x3C0A, uid(0x21))) +
        klv_bytes(bytes.fromhex("060E2B34025301010D01070B02010100"), 0,
                  tag(0x3C0A, uid(0x22)) + tag(0x8103, struct.pack(">H", 1)) + tag(0x8104, struct.pack(">H", 1))) +
        klv_bytes(bytes.fromhex("060E2B34025301010D0C010101010000"), 0,
                  tag(0x3C0A, uid(0x23)) + tag(0x8105, struct.pack(">II", 16, 9)) + tag(0x8106, b"\x03") +
                  tag(0x8107, struct.pack(">Q", 0)) + tag(0x8108, "a@b.c".encode("utf-16-be"))) +
        b"".join(klv_bytes(dm_key, 0, tag(0x3C0A, uid(0x30 + k)) + tag(0x6101, uid(0x21 + k)) +
                           tag(0x0202, struct.pack(">Q", 250))) for k in range(3)))
    acquisition = b"".join(
        klv_bytes(bytes.fromhex("060E2B34025301010C02010101010000"), 0,
                  tag(0x8000, struct.pack(">H", 0x8000 >> (k // 2))) + tag(0x8001, b"\x10\x05") +
                  tag(0x8007, b"Zoom") + tag(0x8009, b"\x80\x00\x01")) +
        klv_bytes(bytes.fromhex("060E2B34025301010C02010102010000"), 0,
                  tag(0x8106, struct.pack(">II", 24000, 1001)) + tag(0x8103, struct.pack(">H", 4)) +
                  tag(0x8117, struct.pack(">II", 10, 2) + bytes(20)) +
                  tag(0x8118, struct.pack(">II", 9, 8) + bytes(72)))
        for k in range(3))
    as11_header = as11_primer + as11_sets
    mxf["as11-acquisition"] = partition("2", 0x04, 0, len(as11_header)) + as11_header + acquisition + trailer()
    # Camera metadata: an Identification naming the camera, the camera metadata set (binary header, look), clip
    # sets, a descriptive framework and a JSON set of the maker's private family (primer-mapped items), then the
    # user-defined acquisition set with its lens record for two frames.
    def ber_item(t, v):
        return struct.pack(">H", t) + (bytes([len(v)]) if len(v) < 0x80 else b"\x82" + struct.pack(">H", len(v))) + v

    def maker(low):
        return bytes.fromhex("060E2B34010101FF") + low.to_bytes(8, "big")

    camera_items = [(0x8200 + k, maker(low)) for k, low in enumerate((
        0x0F01040101010100, 0x0F01050203010102, 0x0F01050204010100, 0x0E1701020A060000, 0x0E17010201070000,
        0x0E17010212010000, 0x0E17010209010000, 0x0E17010209070000, 0x0E1701020F010000, 0x0E17010210010000,
        0x0E17010210020000, 0x0E17010210030000, 0x0E1701020A040000))]
    camera_primer = klv_bytes(bytes.fromhex("060E2B34020501010D01020101050100"), 0,
                              struct.pack(">II", len(camera_items), 18) +
                              b"".join(struct.pack(">H", t) + ul for t, ul in camera_items))
    header = bytearray(b"\xff" * 4096)
    header[0:8] = b"ARRI\x12\x34\x56\x78"
    for offset, value in ((116, struct.pack("<I", 800)), (200, struct.pack("<I", 4)), (396, struct.pack("<I", 20000)),
                          (884, struct.pack("<I", 1)), (964, struct.pack("<H", 300)), (1432, b"a:1;b;c:\0"),
                          (2192, struct.pack("<I", 1) + b"Main".ljust(32, b"\0") + struct.pack("<4H", 1, 2, 3, 4))):
        header[offset:offset + len(value)] = value
    look = struct.pack(">I", 24) + b"LOOK" + struct.pack(">HHIff", 1, 0, 1024, 1.0, 0.0)
    video = struct.pack(">IHH", 84, 2, 0) + struct.pack(">19f", *range(19)) + struct.pack(">H", 3) + b"Rec"
    json = b'{"model":"X1","items":[{"key":"Lens.FocalLength","value":"35"}],"lensSqueezeFactor":"4/3"}'
    utf16 = lambda text: text.encode("utf-16-be")
    private = lambda low: bytes.fromhex("060E2B34021301010F01040201010100")[:8] + low.to_bytes(8, "big")
    camera_sets = (
        klv_bytes(bytes.fromhex("060E2B34025301010D01010101013000"), 0,
                  tag(0x3C0A, uid(0x40)) + tag(0x3C02, utf16("ALEXA Mini"))) +
        klv_bytes(private(0x0F01040201010100), 0,
                  ber_item(0x3C0A, uid(0x41)) + ber_item(0x8200, bytes(header)) + ber_item(0x8201, look) +
                  ber_item(0x8202, video)) +
        klv_bytes(private(0x0E1701020A000000), 0,
                  ber_item(0x3C0A, uid(0x42)) + ber_item(0x8203, struct.pack(">II3f", 3, 4, 1.0, 2.0, 0.5)) +
                  ber_item(0x8204, struct.pack(">II", 1, 16) + uid(0x43)) +
                  ber_item(0x820C, struct.pack(">II", 1, 16) + uid(0x44))) +
        klv_bytes(private(0x0E17010212000000), 0, ber_item(0x3C0A, uid(0x43)) + ber_item(0x8205, utf16("Table"))) +
        klv_bytes(private(0x0E17010209000000), 0,
                  ber_item(0x3C0A, uid(0x44)) + ber_item(0x8206, struct.pack(">I", 4096)) + ber_item(0x8207, uid(0x45))) +
        klv_bytes(private(0x0E1701020F000000), 0,
                  ber_item(0x3C0A, uid(0x46)) + ber_item(0x8208, struct.pack(">II", 1, 16) + uid(0x47))) +
        klv_bytes(private(0x0E17010210000000), 0,
                  ber_item(0x8209, utf16("Lens Device")) + ber_item(0x820A, utf16("application/json")) +
                  ber_item(0x820B, json) + ber_item(0x3C0A, uid(0x47))))
    # Focus, aperture, aperture scale (T 2.8 + 3/10), focal length 35, hyperfocal, near and far (infinite)
    # distances, field of view, entrance pupil (-57) and zoom, each behind its mark bits.
    words = struct.pack(">14H", 0x4040, 0x5252, 0x424A, 0x9C83, 0x4063, 0x4040, 0x4040, 0x4040, 0x4040, 0x7F7F,
                        0x7F7F, 0x4140, 0x6079, 0x404A)
    lens_record = b"C" + words + b"S" + b"SN1234567" + b"\r\n"
    udam = b"".join(
        klv_bytes(bytes.fromhex("060E2B34025301010C0201017F010000"), 0,
                  tag(0xE000, bytes.fromhex("966908004678031C20500000F0C01181")) +
                  tag(0xE101, struct.pack(">II", 4096, 2160)) + tag(0xE103, struct.pack(">H", 0x0103)) +
                  tag(0xE203, b"\x01") + tag(0xE201, lens_record) + tag(0xE10B, bytes(8) + bytes.fromhex("0E06040101010508")))
        for k in range(2))
    camera_header = camera_primer + camera_sets
    mxf["camera-metadata"] = partition("2", 0x04, 0, len(camera_header)) + camera_header + udam + trailer()
    registry["mxf-pal-probe"] = shrink_mxf(pal_mxf_file, first_blocks(8), frames=1)[:4096 - 16] + trailer()

    # Matroska.
    pal_mkv_file = fixture("ffmpeg-pal-3.mkv")
    pal_mkv = shrink_mk(pal_mkv_file, first_blocks(12))
    dv = [f[:12 * BLOCK] for f in (pal_file[:PAL_CHANNEL], pal_file[PAL_CHANNEL:2 * PAL_CHANNEL])]
    pcm_track = mk_track(2, 2, b"A_PCM/INT/LIT", extra=mk_element(0xE1, mk_element(0xB5, struct.pack(">d", 48000.0)) +
                                                                   mk_uint(0x9F, 2) + mk_uint(0x6264, 16)))
    laced = (mk_block(2, 0, [bytes(300), bytes(2), bytes(64)], lacing=1) +
             mk_block(2, 10, [bytes(64)] * 3, lacing=2) + mk_block(2, 20, [bytes(300), bytes(2), bytes(5)], lacing=3) +
             mk_element(0xA0, mk_block(2, 30, [bytes(64)], simple=False) + mk_uint(0x9B, 40)))
    laced_cluster = mk_crc(MK_CLUSTER, mk_uint(0xE7, 80) + laced)
    extensible = struct.pack("<HHIIHHHHI", 0xFFFE, 2, 48000, 192000, 4, 16, 22, 16, 3) + \
        struct.pack("<H", 1) + b"\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71"
    acm_track = mk_track(3, 2, b"A_MS/ACM", extensible, private_first=True)
    mapping = mk_element(0x41E4, mk_uint(0x41F0, 4) + mk_element(0x41E7, b"dvcC") + mk_element(0x41ED, bytes(24)))
    big_attachment = (mk_id(0x1941A469) + mk_vint(17 * 1024 * 1024 + 40) + mk_id(0x61A7) +
                      mk_vint(17 * 1024 * 1024 + 33) + mk_element(0x466E, b"big.bin") + mk_id(0x465C) +
                      mk_vint(17 * 1024 * 1024) + bytes(16))
    tags = (mk_tag(mk_simple_tag(b"TIMECODE", b"00:00:00:00") +
                   mk_simple_tag(b"ARTIST", b"A", mk_simple_tag(b"ORIGINAL", b"O")) +
                   mk_simple_tag(b"COMMENT", b"c", mk_simple_tag(b"URL", b"u")) +
                   mk_simple_tag(b"SAMPLE", b"s", mk_simple_tag(b"TITLE", b"t") + mk_simple_tag(b"PART_NUMBER", b"3")) +
                   mk_simple_tag(b"CREATION_TIME", b"2020-01-02T03:04:05Z") + mk_simple_tag(b"HANDLER_NAME", b"Handler")) +
            mk_tag(mk_simple_tag(b"DURATION", b"00:00:00.120000000\0\0\0") + mk_simple_tag(b"ENCODER", b"Lavc dvvideo") +
                   mk_simple_tag(b"ENCODER", b"Lavc dvvideo 2"), track_uid=1, targets_last=True) +
            mk_tag(mk_simple_tag(b"AERMS_OF_USE", b"x"), target_extra=mk_uint(0x63C4, 7)))

    def statistics(date, track_uid=1):
        listed = b"BPS DURATION  NUMBER_OF_FRAMES NUMBER_OF_BYTES SOURCE_ID "
        stats = [(b"_STATISTICS_TAGS", listed), (b"_STATISTICS_WRITING_APP", b"app"), (b"BPS", b"28800000"),
                 (b"DURATION", b"00:00:00.041708333"), (b"NUMBER_OF_FRAMES", b"1"), (b"NUMBER_OF_BYTES", b"144000"),
                 (b"SOURCE_ID", b"010102")]
        if date:
            stats.insert(2, (b"_STATISTICS_WRITING_DATE_UTC", date))
        return mk_tag(b"".join(mk_simple_tag(n, v) for n, v in stats), track_uid=track_uid)
    # 2020-01-01 00:00:00 UTC in nanoseconds since 2001-01-01.
    date_utc = mk_element(0x4461, struct.pack(">q", 599616000 * 1000000000))
    video = mk_uint(0xB0, 720) + mk_uint(0xBA, 576)
    durations = b"".join(mk_crc(MK_CLUSTER, mk_uint(0xE7, 40 * (k + 1)) + mk_element(
        0xA0, mk_block(1, 0, [dv[0][:2 * BLOCK]], simple=False) + mk_uint(0x9B, d)))
        for k, d in enumerate((40, 41, 43)))
    def brinemold_data(element, data, stored=False):
        return mk_element(element, mk_vint(0) + data if stored else mk_vint(len(data)) + zlib.compress(data))
    mask = bytes((k * 7 + 3) & 0xFF for k in range(len(dv[0])))
    brinemold = mk_header(b"brinemold") + mk_element(0x207273, mk_element(0xF0, b"Brinemold") + mk_element(0xF1, b"1")) + \
        mk_element(0x207274, brinemold_data(0x81, dv[0]) + brinemold_data(0x83, mask) +
                   brinemold_data(0x91, b"frame0001.dpx") + brinemold_data(0x90, b"plain.wav", stored=True) +
                   mk_element(0xA0, mk_vint(0) + bytes(range(16))) + mk_element(0xA0, mk_vint(1) + b"x")) + \
        b"".join(mk_element(0x207262, brinemold_data(0x83, bytes((a - b) & 0xFF for a, b in zip(dv[0], mask))) +
                            brinemold_data(0x91, b"\x01") + brinemold_data(0x82, b"tail")) for _ in range(12)) + \
        mk_element(0x207274, mk_element(0x81, mk_vint(1 << 40) + zlib.compress(b"abc")) +
                   mk_element(0x85, mk_vint(100) + b"not zlib"))
    brinemold_nested = mk_header(b"brinemold")
    for level in range(5):
        brinemold_nested = mk_header(b"brinemold") + mk_element(0x207273, brinemold_data(0x90, b"level%d" % level) +
                                                                brinemold_data(0x85, brinemold_nested))
    mk = {
        # ffmpeg's layout: SeekHead, Void, Info, Tracks, Tags, one Cluster per DV frame, Cues; CRC-32 first in each.
        "pal-whole": pal_mkv + trailer(),
        "pal-whole-small-buffers": pal_mkv + trailer(sizes=(700, 80, 7, 0)),
        "pal-whole-md5-demux": pal_mkv + trailer(flags=T1 | T2),
        "pal-whole-unseekable-quick": pal_mkv + trailer(flags=NOT_SEEKABLE | QUICK),
        "pal-speed-0": pal_mkv + trailer(flags=T3),
        "pal-seek": pal_mkv + trailer(flags=SEEK, seek_method=3, seek_value=1),
        "pal-trace": pal_mkv[:1500] + trailer(flags=TRACE),
        # The file cut in its first Cluster.
        "pal-cut": pal_mkv_file[:8192 - 16] + trailer(),
        "ntsc-whole": shrink_mk(fixture("ffmpeg-ntsc-3.mkv"), first_blocks(12)) + trailer(),
        "dv-pcm": shrink_mk(fixture("dv-pcm-3.mkv"), first_blocks(8)) + trailer(),
        "dv-meta": shrink_mk(fixture("dv-meta.mkv"), first_blocks(8)) + trailer(),
        "vp9-opus": shrink_mk(fixture("vp9-opus.webm"), first_blocks(1), other=40) + trailer(),
        # The end of a WebM file: no EBML magic to synchronise on.
        "vp9-opus-tail": fixture("vp9-opus.webm")[-(4096 - 16):] + trailer(),
        # Files of our own: Tracks after the Clusters (found through the SeekHead), a Segment of size 0 with junk
        # after every Cluster, open-size Clusters, a damaged CRC-32, header stripping, laced PCM blocks, a
        # WAVE_FORMAT_EXTENSIBLE record before its CodecID, a BlockAdditionMapping, an attached file larger than the
        # input, EBMLMaxSizeLength 4 with bytes below 0x10 between the elements, DocType "webm".
        "tracks-after-clusters": mk_dv_file(dv, tracks_last=True) + trailer(),
        "tracks-after-clusters-quick": mk_dv_file(dv, tracks_last=True) + trailer(flags=QUICK),
        "segment-size-zero-junk": mk_dv_file(dv, segment_size=0, junk=b"\x00\x00\x00\x05") + trailer(),
        "open-clusters": mk_dv_file(dv, open_clusters=True) + trailer(),
        "crc-flipped": mk_dv_file(dv, flip=0x10) + trailer(flags=TRACE),
        "header-stripping": mk_dv_file(dv, strip=4) + trailer(),
        "laced-pcm": mk_dv_file(dv[:1], extra_tracks=pcm_track, extra_clusters=laced_cluster) + trailer(),
        "acm-mapping": mk_dv_file(dv[:1], extra_tracks=acm_track, track_extra=mapping) + trailer(),
        "large-attachment": mk_dv_file(dv[:1], extra_clusters=big_attachment) + trailer(),
        "max-size-length-4": mk_dv_file(dv, max_size_length=4, junk=bytes(range(16))) + trailer(),
        "webm": mk_dv_file(dv, doc_type=b"webm") + trailer(flags=QUICK),
        # Tags: a file-level TIMECODE and nested ARTIST/ORIGINAL, COMMENT/URL, SAMPLE/TITLE; a track's DURATION
        # padded with NUL bytes and SimpleTags placed before their Targets; a Tag aimed at a chapter only.
        "tags": mk_dv_file(dv[:1], extra_clusters=mk_element(0x1254C367, tags)) + trailer(flags=TRACE),
        # Statistics tags as muxers write them, with a writing date before the Info's DateUTC (not trusted) and
        # after a trusted one; a list with a doubled and a trailing blank.
        "statistics-tags": mk_dv_file(dv[:1], info_extra=date_utc,
                                      extra_clusters=mk_element(0x1254C367, statistics(b"2019-12-31 00:00:00") +
                                                                statistics(b"2020-01-01 00:00:00", 2))) + trailer(),
        "statistics-tags-trusted": mk_dv_file(dv[:1], extra_clusters=mk_element(0x1254C367, statistics(b""))) +
        trailer(),
        # Colour with mastering display values (PrimaryRChromaticityX twice, the first one out of range) and
        # FieldOrder 9; a Range 0 with FieldOrder 6; BlockGroups of three distinct BlockDuration values.
        "colour-mastering": mk_dv_file(dv[:1], track_extra=mk_element(0xE0, video + mk_colour((1.5, 0.68)) +
                                                                      mk_uint(0x9D, 9))) + trailer(flags=TRACE),
        "colour-range-0-vfr": mk_dv_file(dv[:1], track_extra=mk_element(0xE0, video + mk_colour(colour_range=0) +
                                                                        mk_uint(0x9D, 6)),
                                         extra_clusters=durations) + trailer(),
        # Many small SimpleTags in one Tag.
        "many-simple-tags": mk_dv_file(dv[:1], extra_clusters=mk_element(0x1254C367, mk_tag(
            b"".join(mk_simple_tag(b"K%d" % k, b"v") for k in range(300))))) + trailer(),
        # Brinemold data, traced: a compressed DV header, a mask base and its addition, file names, hashes, more
        # blocks than are decoded, a hostile "Size", and embedded Brinemold files nested in one another.
        "brinemold": brinemold + trailer(flags=TRACE),
        "brinemold-nested": brinemold_nested + trailer(flags=TRACE),
        "brinemold-untraced": brinemold + trailer(),
        # ITU-T T.35 BlockAdditionals: HDR10+ (SMPTE ST 2094-40 application 4) and HDR Vivid, then both cut short,
        # beside a mastering display.
        "t35-hdr": mk_dv_file(dv[:1], track_extra=mk_element(0xE0, video + mk_colour()),
                              extra_clusters=mk_t35_cluster(dv[0], [
                                  bytes.fromhex("b5003c000104") + st2094_payload(),
                                  bytes.fromhex("26000400050110020030040000"),
                                  bytes.fromhex("b5003c000104") + st2094_payload()[:9],
                                  bytes.fromhex("2600040005011002")])) + trailer(flags=TRACE),
    }

    # PCM: the container's settings (Fuzz_Pcm.cpp) before the track's data. Codec text 1 (WAVE PCM), 3 (floating
    # point), a WAVE extensible identifier, "SMPTE ST 337"; silence and a ramp; 20-bit data repacked for demux;
    # packets queued as an unpacketizing container feeds them; no channel count; an incomplete sample frame.
    def pcm_settings(codec, order_sign, bits, channels, rate, frames=16, significant=0):
        return bytes([codec, order_sign, bits, significant, channels]) + struct.pack("<I", rate)[:3] + bytes([frames])
    ramp = bytes(k & 0xFF for k in range(1200))
    pcm = {
        "wave-16-stereo": pcm_settings(1, 0, 16, 2, 48000) + ramp + trailer(sizes=(400, 0, 0, 0)),
        "wave-16-silence": pcm_settings(1, 0, 16, 2, 48000) + bytes(1200) + trailer(),
        "wave-8-quick": pcm_settings(1, 0, 8, 1, 8000) + ramp + trailer(flags=QUICK),
        "float-guid": pcm_settings(3, 0, 32, 2, 44100) + ramp + trailer(sizes=(100, 7, 0, 0)),
        "smpte-337-six": pcm_settings(14, 2 | 4, 24, 6, 48000, frames=2) + ramp + trailer(),
        "twenty-bit-16": pcm_settings(0, 2, 20, 2, 48000) + ramp[:1003] + trailer(flags=T1),
        "twenty-bit-24": pcm_settings(0, 2, 20, 0, 48000) + ramp[:1001] + trailer(flags=T2),
        "unpacketized": pcm_settings(1, 0, 16, 2, 48000, frames=3) + ramp + trailer(flags=T1 | T3,
                                                                                     sizes=(300, 200, 100, 0)),
        "no-channels-zero-fill": pcm_settings(6, 0, 16, 0, 0, frames=0) + ramp[:501] + trailer(flags=SEEK,
                                                                                                 seek_value=1000),
        "significant-bits-trace": pcm_settings(16, 1 | 8, 24, 2, 96000, significant=20) + ramp[:99] +
        trailer(flags=TRACE),
    }

    # SMPTE ST 337: the settings byte (Fuzz_SmpteSt0337.cpp) before the stream. Two bursts of each spdif fixture
    # (AC-3: 776 bytes every 6144, MPEG audio: 1160 every 4608) brought together with short zero guard bands; the
    # AC-3 ones also rewritten into 24-bit little-endian and 32-bit big-endian words of 16-bit data.
    def two_bursts(data, period, size, gap=64):
        return data[:size] + bytes(gap) + data[period:period + size] + bytes(gap)
    def widen(stream, layout):
        words = [stream[k:k + 2] for k in range(0, len(stream) - 1, 2)]
        if layout == "24L":
            return b"".join(b"\0" + w for w in words)
        return b"".join(b"\0\0" + w[::-1] for w in words)
    ac3 = two_bursts(fixture("ac3.spdif"), 6144, 776)
    mp2 = two_bursts(fixture("mp2.spdif"), 4608, 1160)
    smptest0337 = {
        "ac3-16-le": bytes([0]) + ac3 + trailer(),
        "ac3-16-le-aligned-sub": bytes([0x20 | 1 | 2 << 3]) + ac3 + trailer(flags=T1, sizes=(500, 300, 0, 0)),
        "mp2-16-le-split": bytes([0]) + mp2 + trailer(sizes=(13, 700, 0, 0)),
        "ac3-24-le": bytes([3 | 2 << 3]) + widen(ac3, "24L") + trailer(flags=QUICK),
        "ac3-32-be": bytes([0]) + widen(ac3, "32B") + trailer(flags=TRACE),
        "ac3-seek": bytes([0]) + ac3 + trailer(flags=SEEK, seek_method=2, seek_value=1000),
    }
    # P2 clip side files: the card the tests write, with its metadata and essences, and malformed forms.
    def p2_clip(essences, metadata=b"", head=b'<?xml version="1.0" encoding="UTF-8"?>\n'):
        return (head + b"<P2Main><ClipContent><ClipName>0001AB</ClipName>"
                b"<GlobalClipID>060A2B340101010501010D43130000000001AB</GlobalClipID>"
                b"<Duration>300</Duration><EditUnit>1001/30000</EditUnit><EssenceList>" + essences +
                b"</EssenceList><ClipMetadata>" + metadata + b"</ClipMetadata></ClipContent></P2Main>\n")
    p2_video = b"<Video><VideoFormat>MXF</VideoFormat><Codec>DV25_411</Codec><FrameRate>59.94i</FrameRate></Video>"
    p2_audio = b"<Audio><AudioFormat>MXF</AudioFormat><SamplingRate>48000</SamplingRate></Audio>"
    p2_metadata = (b"<Access><CreationDate>2024-01-02T03:04:05+09:00</CreationDate>"
                   b"<LastUpdateDate>2024-01-03T03:04:05+09:00</LastUpdateDate></Access>"
                   b"<Device><Manufacturer>Panasonic</Manufacturer><ModelName>AJ-PX</ModelName></Device>"
                   b"<Shoot><StartDate>2024-01-02T03:04:05+09:00</StartDate><Location><Longitude>139.7</Longitude>"
                   b"<Latitude>35.6</Latitude></Location></Shoot>"
                   b"<Scenario><ProgramName>News</ProgramName><SceneNo.>12</SceneNo.><TakeNo.>3</TakeNo.></Scenario>"
                   b"<News><Reporter>R</Reporter><Purpose>P</Purpose><Object>O</Object></News>")
    p2 = {
        "card": p2_clip(p2_video + p2_audio * 3, p2_metadata) + trailer(),
        "card-essences-open": p2_clip(p2_video + p2_audio, p2_metadata) + trailer(flags=T1),
        "card-local-split": p2_clip(p2_video + p2_audio * 2) + trailer(flags=T2, sizes=(40, 100, 0, 0)),
        "utf16": p2_clip(p2_video, head=b"").decode().encode("utf-16") + trailer(),
        "no-p2main": b'<?xml version="1.0"?>\n<Other><ClipContent/></Other>\n' + trailer(),
        "truncated": p2_clip(p2_video + p2_audio)[:200] + trailer(),
    }
    gxf_pal = shrink_gxf(fixture("gxf-pal-damaged-13.gxf"), first_blocks(NEXT_FRAME_START), 3)
    gxf_ntsc = shrink_gxf(fixture("gxf-ntsc-df-3.gxf"), first_blocks(NEXT_FRAME_START), 4)
    gxf = {
        "pal-damaged": gxf_pal + trailer(),
        "pal-small-buffers": gxf_pal + trailer(sizes=(700, 80, 7, 0)),
        "pal-demux-quick": gxf_pal + trailer(flags=T1 | T3),
        "pal-trace": gxf_pal[:400] + trailer(flags=TRACE),
        "pal-seek-frame": gxf_pal + trailer(flags=SEEK, seek_method=3, seek_value=1),
        "pal-seek-time": gxf_pal + trailer(flags=SEEK, seek_method=2, seek_value=40000000),
        "pal-junk-first": b"\0\1\0\0\0\0\1" + gxf_pal + trailer(),
        "pal-time-code-block": gxf_with_time_code(shrink_gxf(fixture("gxf-pal-damaged-13.gxf"), first_blocks(8), 1)) + trailer(),
        "ntsc-pcm-merge": gxf_ntsc + trailer(flags=T2),
    }
    registry["gxf-probe"] = gxf_pal[:3000] + trailer()
    pal_frames = fixture("pal-damaged-25.dv")
    pictures = [pal_frames[k * PAL_CHANNEL:k * PAL_CHANNEL + NEXT_FRAME_START * BLOCK] for k in range(3)]
    rate_info = bytearray(16)
    rate_info[0] = 4
    extended = b"\0\0\0\0" + bytes([16]) + bytes(rate_info) + b"\0\0" + bytes([4]) + "ab".encode("utf-16-le")
    lxf = {
        "v1-dv": lxf_file(1, pictures) + trailer(),
        "v0-dv-rate": lxf_file(0, pictures, extended=extended) + trailer(),
        "v1-small-buffers": lxf_file(1, pictures) + trailer(sizes=(500, 60, 7, 0)),
        "v1-vbi-audio": lxf_file(1, pictures[:2], vbi=bytes([2, 1, 9, 0]) + b"\0" * 16, audio=b"\0" * 96) + trailer(flags=T1),
        "v1-quick": lxf_file(1, pictures) + trailer(flags=T3),
        "v1-trace": lxf_file(1, pictures[:1])[:400] + trailer(flags=TRACE),
        "v1-seek": lxf_file(1, pictures) + trailer(flags=SEEK, seek_method=2, seek_value=40000000),
    }
    registry["lxf-probe"] = lxf_file(1, pictures[:1]) + trailer()
    # Transport streams: the small-picture ffmpeg fixtures (64x48, where a picture is a few packets) cut to 16 KiB
    # in their three framings (choice: 0 188, 1 192, 2 204 bytes; 4 the "No PAT/PMT" form), a trace and a real-time
    # run. 16 KiB holds the tables, the first GOP and a few dozen audio frames of each stream, and reaches what 64 KiB
    # of the larger fixtures reached (their first picture took most of it) at a quarter of the cost of an input.
    # Each is then thinned to 12 KiB: the PID with the most packets gives up its last one until the rest fits, so
    # every stream that starts in the 16 KiB keeps its first PES packets (the muxer writes a stream's first audio
    # packets after most of the first GOP, past a plain 12 KiB cut) and each PID's packets stay whole and in order.
    # The thinned seeds reach within 1 % of the edges of the 16 KiB ones, and fuzzing from them reaches more edges
    # in the same time, each input costing about seven tenths.
    ts_window = 16384
    ts_cut = 12288

    def ts_pid(packet):
        return ((packet[1] & 0x1F) << 8) | packet[2]

    def ts_cut_of(data, size=188, prefix=0):
        """The packets of size bytes (the PID at prefix + 1) of data's first ts_window bytes, thinned to ts_cut."""
        window = [data[k:k + size] for k in range(0, min(len(data), ts_window) - size + 1, size)]
        by_pid = {}
        for index, packet in enumerate(window):
            by_pid.setdefault(ts_pid(packet[prefix:]), []).append(index)
        for _ in range(len(window) - ts_cut // size):
            by_pid[max(by_pid, key=lambda pid: (len(by_pid[pid]), pid))].pop()
        return b"".join(window[index] for index in sorted(i for indexes in by_pid.values() for i in indexes))

    plain_ts = fixture("ts-small-mpeg2-mp2.ts")
    ts_204 = b"".join(plain_ts[k:k + 188] + bytes(16) for k in range(0, len(plain_ts) - 187, 188))
    mpegts = {
        "plain": ts_cut_of(plain_ts) + trailer(),
        "bdav": ts_cut_of(fixture("bdav-small.m2ts"), 192, 4) + trailer(choice=1),
        "plain-204": ts_cut_of(ts_204, 204) + trailer(choice=2),
        "two-programs-realtime": ts_cut_of(fixture("ts-small-2prog.ts")) + trailer(flags=T1),
        "cbr-no-tables": ts_cut_of(fixture("ts-small-cbr.ts")) + trailer(choice=4),
        "wrap-small-buffers": ts_cut_of(fixture("ts-small-wrap.ts")) + trailer(sizes=(700, 188, 7, 0)),
        "plain-trace": plain_ts[:188 * 24] + trailer(flags=TRACE),
        "h264-ac3-aac-eac3": ts_cut_of(fixture("ts-small-h264-ac3-aac-eac3.ts")) + trailer(),
        "hevc-dvb": ts_cut_of(fixture("ts-small-hevc-dvb.ts")) + trailer(),
    }
    # The PES routing: the audio PID's packets scrambled from the 20th packet on, and the tables removed (read by
    # the "No PAT/PMT" form only).
    ts_packets = [plain_ts[k:k + 188] for k in range(0, len(plain_ts) - 187, 188)]
    mpegts["scrambled"] = ts_cut_of(b"".join(
        packet[:3] + bytes([packet[3] | 0x80]) + packet[4:] if k >= 20 and ts_pid(packet) == 0x101 else packet
        for k, packet in enumerate(ts_packets))) + trailer()
    mpegts["two-programs-duplicate"] = fixture("ts-small-2prog.ts")[:ts_window // 2] + trailer(flags=T2)
    mpegts["no-pat-pmt"] = ts_cut_of(b"".join(packet for packet in ts_packets
                                              if ts_pid(packet) not in (0x0000, 0x0011, 0x1000))) + trailer(choice=4)

    # Program streams: the small-picture ffmpeg fixtures cut to 12 KiB (six DVD packs; every stream of each has
    # started), the bare PES stream, DVD sub-stream headers (0x80 with an AC-3 sync, 0xA0 LPCM, 0x20 subpicture,
    # FF A0), and small buffers.
    def pes(stream_id, payload, pts=None):
        header = b"\x80\x80\x05" + bytes([0x21 | ((pts >> 29) & 0x0E), (pts >> 22) & 0xFF, ((pts >> 14) & 0xFE) | 1,
                                            (pts >> 7) & 0xFF, ((pts << 1) & 0xFE) | 1]) if pts is not None \
            else b"\x80\x00\x00"
        return b"\x00\x00\x01" + bytes([stream_id]) + struct.pack(">H", len(header) + len(payload)) + header + payload
    ps_pack = b"\x00\x00\x01\xba\x44\x00\x04\x00\x04\x01\x01\x89\xc3\xf8"
    ps_cut = 12288
    ps_mpeg2 = fixture("ps-small-mpeg2.vob")
    bare_pes = b""
    at = 0
    while at + 6 <= min(len(ps_mpeg2), ps_cut):
        stream_id = ps_mpeg2[at + 3]
        size = 14 + (ps_mpeg2[at + 13] & 7) if stream_id == 0xBA else 6 + struct.unpack(">H", ps_mpeg2[at + 4:at + 6])[0]
        if stream_id in (0xC0, 0xE0):
            bare_pes += ps_mpeg2[at:at + size]
        at += size
    sub_streams = ps_pack + pes(0xBD, b"\x80\x02\x00\x01" + b"\x00" * 3 + b"\x0b\x77" + bytes(16), 48120) + \
        pes(0xBD, b"\xa0\x00\x00\x00\x00\x00\x80" + bytes(16), 48120) + pes(0xBD, b"\x20" + bytes(8)) + \
        pes(0xBD, b"\xff\xa0\x12\x34" + bytes(8)) + pes(0xBF, bytes(16)) + b"\x00\x00\x01\xbe\x04\x00" + b"\xff" * 1024 + \
        b"\x00\x00\x01\xb9"
    mpegps = {
        "mpeg1": fixture("ps-small-mpeg1.mpg")[:ps_cut] + trailer(),
        "mpeg2": ps_mpeg2[:ps_cut] + trailer(),
        "dvd-ac3": fixture("dvd-small-ac3.vob")[:ps_cut] + trailer(flags=TRACE),
        "dvd-lpcm-small-buffers": fixture("dvd-small-lpcm.vob")[:ps_cut] + trailer(sizes=(1000, 7, 0, 0)),
        "bare-pes": bare_pes + trailer(),
        "sub-streams": sub_streams + trailer(),
        "sub-streams-referenced": sub_streams + trailer(flags=T1 | TRACE),
    }
    # Extension streams: 0x72 packets beside the core streams 0x71 and 0x76 they may extend.
    def extension_pes(extension_id, payload):
        return b"\x00\x00\x01\xfd" + struct.pack(">H", 6 + len(payload)) + b"\x80\x01\x03\x01\x81" + \
            bytes([extension_id]) + payload
    # SL-packetized streams: a bare PES stream of stream_id 0xFA read with an SL configuration (target flag 2) whose
    # layout the choice picks.
    sl_packets = b"".join(pes(0xFA, bytes([0x80 | k, 0x40, k, 0x12, 0x34]) + bytes(12), 90000 + 1920 * k) for k in range(4))
    mpegps["sl-start-end"] = sl_packets + trailer(flags=T2, choice=0x13)
    mpegps["sl-idle-padding-ocr"] = sl_packets + trailer(flags=T2 | TRACE, choice=0xEC)
    mpegps["sl-null-header"] = sl_packets + trailer(flags=T2, choice=0x00)
    mpegps["extension-streams"] = ps_pack + extension_pes(0x71, bytes(16)) + extension_pes(0x72, bytes(16)) + \
        extension_pes(0x76, b"\x0b\x77" + bytes(8)) + extension_pes(0x72, bytes(8)) + \
        b"\x00\x00\x01\xbe\x04\x00" + b"\xff" * 1024 + trailer(flags=TRACE)

    # Sections: a mode byte (bit 0 program stream map; bits 1-2 the PID) and one payload unit whose CRCs the target
    # rewrites.
    def section(table_id, extension, body, long_form=True):
        if not long_form:
            return bytes([table_id]) + struct.pack(">H", 0x7000 | len(body)) + body
        head = bytes([table_id]) + struct.pack(">HHBBB", 0xB000 | (len(body) + 9), extension, 0xC1, 0, 0)
        return head + body + bytes(4)
    pat = section(0x00, 1, struct.pack(">HHHH", 0, 0xE010, 1, 0xE100))
    es_descriptors = b"\x05\x04HDMV" + b"\x0a\x04eng\x00" + b"\x7d\x00" + b"\xfe\x01\x00"
    pmt = section(0x02, 1, struct.pack(">HH", 0xE101, 0xF006) + b"\x05\x04CUEI" +
                  struct.pack(">BHH", 0x02, 0xE101, 0xF000 | len(es_descriptors)) + es_descriptors +
                  struct.pack(">BHH", 0x86, 0xE102, 0xF000) + struct.pack(">BHH", 0x20, 0xE103, 0xF000))
    mpeg_psi = {
        "pat": bytes([0, 0]) + pat + b"\xff" * 8 + trailer(),
        "pmt": bytes([2, 0]) + pmt + b"\xff" * 8 + trailer(flags=TRACE),
        "two-sections": bytes([0, 0]) + pat + section(0xA0, 7, b"user") + b"\xff" + trailer(),
        "network-sdt-tdt": bytes([4, 0]) + section(0x42, 1, bytes(8)) + section(0x70, 0, bytes(5), False) +
        trailer(),
        "pointer-and-split": bytes([0, 3, 1, 2, 3]) + pat + trailer(sizes=(5, 3, 0, 0)),
        "program-stream-map": bytes([1]) + struct.pack(">BBH", 0xBC, 0x80, 0) + es_descriptors + bytes(4) +
        trailer(),
    }
    # Service information: DVB network, service, event and time tables, ATSC guide tables, each on its PID (mode
    # bits 1-3), with the descriptors they carry.
    def loop12(body):
        return struct.pack(">H", 0xF000 | len(body)) + body
    def loop10(body):
        return struct.pack(">H", 0xFC00 | len(body)) + body
    def mss(text):
        return b"\x01eng\x02\x00\x00" + bytes([len(text)]) + text + b"\x00\x3f\x02\x00A"
    nit_entry = struct.pack(">HH", 5, 0x0001) + loop12(b"\x41\x03\x10\x01\x01" + b"\x43\x0b\x01\x17\x57\x25\x01\x92" +
                                                   b"\x80\x00\x00\x00\x00")
    service_descriptors = b"\x48\x08\x01\x03Lab\x02Tv" + b"\x5d\x0afre\x03Lab\x02Un"
    sdt_entry = struct.pack(">HB", 1, 0xFC) + struct.pack(">H", 0x8000 | len(service_descriptors)) + service_descriptors
    short_event = b"\x4d\x0b" + b"fre" + b"\x04News" + b"\x02Hi" + b"\x54\x02\x20\x00"
    eit_event = struct.pack(">HH", 1, 49273) + b"\x12\x45\x00\x01\x45\x30" + struct.pack(">H", 0x8000 | len(short_event)) + \
        short_event
    offsets = b"\x58\x0dFRA\x02\x01\x00" + bytes(5) + b"\x00\x00"
    mgt_entry = struct.pack(">HHBIH", 0x0100, 0xFD00, 0xE0, 0, 0xF000) + struct.pack(">HHBIH", 0x0004, 0xFE00, 0xE0, 0, 0xF000)
    vct_channel = "KABC".encode("utf-16-be") + bytes(6) + b"\xf1\xc4\x01\x04" + bytes(4) + struct.pack(">HH", 1, 3) + \
        b"\x0d\xc2\x00\x10" + loop10(b"\xa0" + bytes([len(mss(b"Seven"))]) + mss(b"Seven") + b"\x81\x03\x08\x3c\x0f")
    atsc_event = struct.pack(">HI", 0xC005, 1000000000) + b"\xc0\x0e\x8d" + bytes([len(mss(b"News"))]) + mss(b"News") + \
        loop10(b"\x86\x07\xe1eng\xc1\x3f\xff")
    mpeg_psi.update({
        "dvb-nit": bytes([4, 0]) + section(0x40, 1, loop12(b"\x40\x06FFmpeg") + loop12(nit_entry)) + trailer(flags=TRACE),
        "dvb-sdt": bytes([8, 0]) + section(0x42, 1, sdt_entry) + section(0x46, 2, sdt_entry) + trailer(),
        "dvb-eit": bytes([10, 0]) + section(0x4E, 1, struct.pack(">HHBB", 5, 1, 0, 0x4E) + eit_event) +
        section(0x50, 1, struct.pack(">HHBB", 5, 1, 0, 0x50) + eit_event) + trailer(flags=TRACE),
        "dvb-tdt-tot": bytes([6, 0]) + section(0x70, 0, b"\xc0\x79\x12\x45\x00", False) +
        section(0x73, 0, b"\xc0\x79\x12\x45\x01" + loop12(offsets) + bytes(4), False) + trailer(),
        "atsc-base": bytes([12, 0]) + section(0xC7, 0, b"\x00" + struct.pack(">H", 2) + mgt_entry + b"\xf0\x00") +
        section(0xC8, 1, b"\x00\x01" + vct_channel + b"\xfc\x00") +
        section(0xCD, 0, b"\x00" + struct.pack(">I", 1000000000) + b"\x12\x60\x00") +
        section(0xCA, 1, b"\x00\x00" + mss(b"US") + b"\x01\x00" + mss(b"Age") + b"\xe1\x00" + mss(b"G") + b"\x00" +
                mss(b"General") + b"\xfc\x00") + trailer(flags=TRACE),
        "atsc-guide": bytes([14, 0]) + section(0xCB, 0x10, b"\x00\x01" + atsc_event) +
        section(0xCC, 0x1234, b"\x00\x00\x10\x00\x14" + mss(b"Late")) +
        section(0xD6, 0x0000, b"\x01\x00\x10\x01" + atsc_event) + trailer(),
    })
    # SCTE 35 splice information on the PMT PID (mode 2), whose program keeps segmentation states: time_signal with
    # a segmentation descriptor, splice_insert with components, an encrypted section with stuffing, and a
    # splice_schedule without length (0xFFF).
    def splice(command_type, command, descriptors=b"", encrypted=False, command_length=None):
        length = len(command) if command_length is None else command_length
        body = bytes([0, 0x80 if encrypted else 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xF0 | (length >> 8), length & 0xFF,
                      command_type]) + command + struct.pack(">H", len(descriptors)) + descriptors
        return section(0xFC, 0, body + (b"\xff\xff" + bytes(4) if encrypted else b"") + bytes(4), False)
    segmentation = b"\x02\x0fCUEI\x00\x00\x00\x05\x7f\xbf\x00\x00\x30\x00\x00"
    segmentation_end = b"\x02\x16CUEI\x00\x00\x00\x05\x7f\x3f\x01\x11\x00\x01\x02\x03\x04\x00\x00\x31\x00\x00"
    mpeg_psi["scte35-time-signal"] = bytes([2, 0]) + splice(0x06, b"\xfe\x00\x00\x10\x00", segmentation) + \
        splice(0x06, b"\x7f", segmentation_end) + b"\xff" + trailer(flags=TRACE)
    mpeg_psi["scte35-insert"] = bytes([2, 0]) + splice(0x05, b"\x00\x00\x00\x09\x7f\x3f\x02\x11\xfe\x00\x00\x00\x00"
                                                        b"\x22\x7f\x80\x00\x00\x00\x00\x00\x01\x00\x00") + trailer()
    mpeg_psi["scte35-encrypted-schedule"] = bytes([2, 0]) + splice(0x00, b"", segmentation, encrypted=True) + \
        splice(0x04, bytes(16), segmentation, command_length=0xFFF) + trailer()

    # Camera-metadata JSON documents: objects, arrays, the key/value form, escapes, bounds and broken texts.
    camera_json = {
        "camera-device": b'{"model":"X1","lens":{"focus":2.5,"iris":null},"flags":[true,false,1e3,],"a":{}}',
        "items": b'{"items":[{"key":"Lens.FocalLength","value":"35"},{"key":"Iris","value":2.8}]}',
        "escapes": b'["\\u00e9","\\ud83d\\ude00","\\ud83dx","\\ud83d","a\\u0000b","\\n\\"\\/"]',
        "deep": b"[" * 16 + b"1" + b"]" * 16 + b"," + b"{\"a\":" * 17 + b"1" + b"}" * 17,
        "long-string": b'["' + b"a" * 1025 + b'","' + b"b" * 1024 + b'"]',
        "broken": b'[1,,2]{"a":1,"b":}',
    }
    camera_json = {name: text + trailer() for name, text in camera_json.items()}
    # Descriptor loops: table_id, loop flags, stream_type, PID low byte, then the loop.
    mpeg_descriptors = {
        "pmt-es": bytes([0x02, 1, 0x02, 0x01]) + es_descriptors + trailer(flags=TRACE),
        "sdt": bytes([0x42, 2, 0, 0]) + b"\x48\x05\x01\x00\x02ab" + b"\x7d\x01\x00" + trailer(),
        "vct": bytes([0xC8, 2, 0, 0]) + b"\x81\x03abc" + b"\x0a\x00" + trailer(),
        "splice": bytes([0xFC, 0, 0, 0]) + b"\x02\x04CUEI\x03\x00" + trailer(),
        "truncated-last": bytes([0x02, 1, 0x1B, 0]) + b"\x0a\x04eng\x00\x05\x09XY" + trailer(),
        "pmt-es-systems": bytes([0x02, 1, 0x02, 0x01]) + b"\x02\x03\x20\x48\x5f" + b"\x02\x01\x1c" +
        b"\x06\x01\x02" + b"\x07\x04\x01\x00\x40\x02" + b"\x08\x04\x00\x04\x00\x21" + b"\x0b\x02\x81\x40" +
        b"\x0f\x04DVBx" + b"\x10\x06\xc0\x00\x01\xc0\x00\x02" + b"\x11\x01\x01" + b"\x2f\x04\x01\x09ab" +
        trailer(flags=TRACE),
    }
    # The decoded descriptors of the elementary streams, each whole and cut short, in a PMT elementary-stream loop
    # (stream_type 0x06), and the DVB ones again in an SDT, where they store nothing.
    def dsc(tag, body):
        return bytes([tag, len(body)]) + body
    decoded_descriptors = {
        "avc": dsc(0x28, bytes([100, 0, 40, 0xFF])),
        "avc-timing": dsc(0x2A, bytes([0x01, 0x00, 0, 0, 0, 1, 0, 0x10, 0x7A, 0xC0, 0, 0, 0x03, 0xE9, 0xE0])),
        "hevc": dsc(0x38, bytes([0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 153, 0x80, 0x20, 0x40])),
        "vvc": dsc(0x39, bytes([0x03, 1, 0, 0, 0, 0, 0, 83, 0x80, 0x82, 0x21, 0x42])),
        "dolby-vision": dsc(0xB0, bytes([1, 0, 0x10, 0x34, 0x01, 0x00, 0x10]) + bytes(17)),
        "hevc-timing": dsc(0x3F, bytes([3, 0x01, 0x7F, 0, 0, 0, 1, 0, 0x10, 0x7A, 0xC0, 0, 0, 0, 1])),
        "mpegh": dsc(0x3F, bytes([8, 11, 0xFF, 0xC6])),
        "jpeg-xs-mdm": dsc(0x3F, bytes([20, 0, 7, 0x80, 4, 0x38, 0, 0, 0x13, 0x88, 0x82, 0, 0, 60, 0x80, 0x90,
                                        0x35, 0x40, 0x20, 0x80, 0, 0, 0, 1, 0, 9, 16, 9, 0x80, 0x40]) +
                       bytes([0x33, 0xC2, 0x86, 0xC4, 0x1D, 0x4C, 0x0B, 0xB8, 0x84, 0xD0, 0x3E, 0x80, 0x3D, 0x13,
                              0x40, 0x42, 0x00, 0x98, 0x96, 0x80, 0x00, 0x00, 0x00, 0x32, 0x03, 0xE8, 0x01, 0x90])),
        "extension-other": dsc(0x3F, bytes([9, 1, 2])) + dsc(0x3F, bytes([21])),
        "ebp": dsc(0xE9, bytes([0x14, 0x0A, 0xFC, 0x81, 0xC0, 0xAF, 0xC8, 0x80]) + bytes(8) + bytes([0, 0, 0])),
        "arib": dsc(0xFD, b"\x00\x08\x01") + dsc(0xC1, b"\xff\x01") + dsc(0xDE, b"\xff\x01") +
        dsc(0xC8, b"\x01") + dsc(0xFC, b"\x01") + dsc(0xAA, b"\x01") + dsc(0x52, b"\x01"),
        "teletext": dsc(0x56, b"ger\x10\x88ger\x09\x00") + dsc(0x56, b"ger\x29\x00"),
        "subtitling": dsc(0x59, b"eng\x10\x00\x01\x00\x01fre\x20\x00\x02\x00\x02"),
        "local-time-offset": dsc(0x58, b"FRA\x02\x01\x00\xc0\x79\x12\x00\x00\x02\x00"),
        "ac3": dsc(0x6A, b"\xf0\xc2\x08\x01\x02"),
        "eac3": dsc(0x7A, b"\xff\x42\x10\x01\x02\x03\x04\x05"),
        "dts": dsc(0x7B, bytes(5)),
        "aac": dsc(0x7C, b"\x50\x80\x01\x02"),
        "dvb-extensions": dsc(0x7F, b"\x06\x85spa") + dsc(0x7F, b"\x08\x01eng\x15\xc3\xa9") +
        dsc(0x7F, b"\x0f\x04") + dsc(0x7F, b"\x15\xc0\x11\x11") + dsc(0x7F, b"\x20\x01"),
        "preselections": dsc(0x7F, b"\x19\x18\x00\x00\x2b\x0f" + b"eng" + b"\x02\x41\x07\x01\x02\x03\x03abc"),
        "dvb-text-pages": b"".join(dsc(0x7F, b"\x08\x01eng" + text) for text in
                                   (b"\x05\xdd", b"\x10\x00\x02\xa1", b"\x10\x00", b"\x11\x00\x41",
                                    b"\x1f\x01\x41", b"\x01\xc0", b"\x1f")),
    }
    for name, loop in decoded_descriptors.items():
        mpeg_descriptors["pmt-" + name] = bytes([0x02, 1, 0x06, 0x02]) + loop + trailer()
        cut = bytes([loop[0], max(loop[1] - 1, 0)]) + loop[2:2 + max(loop[1] - 1, 0)]
        mpeg_descriptors["pmt-" + name + "-cut"] = bytes([0x02, 1, 0x06, 0x02]) + cut + trailer()
    mpeg_descriptors["sdt-dvb-audio"] = bytes([0x42, 2, 0, 0]) + decoded_descriptors["ac3"] + \
        decoded_descriptors["teletext"] + decoded_descriptors["dvb-extensions"] + trailer()
    mpeg_descriptors["pmt-empty-payloads"] = bytes([0x02, 1, 0x06, 0x02]) + b"".join(
        bytes([tag, 0]) for tag in (0x28, 0x2A, 0x38, 0x39, 0x3F, 0xB0, 0xE9, 0xFD, 0xC1, 0xDE, 0x56, 0x58, 0x59,
                                    0x6A, 0x7A, 0x7B, 0x7C, 0x7F)) + trailer(flags=TRACE)
    # Transport streams whose PMT carries them: a PAT, the PMT with one stream per group and a PES packet each.
    def ts_packets_of(pid, payload, start=True):
        out = b""
        counter = 0
        while payload or start:
            chunk, payload = payload[:184], payload[184:]
            out += bytes([0x47, (0x40 if start else 0) | pid >> 8, pid & 0xFF, 0x10 | counter]) + \
                chunk + b"\xff" * (184 - len(chunk))
            counter = (counter + 1) & 15
            start = False
        return out
    def crc_section(table_id, extension, body):
        head = bytes([table_id]) + struct.pack(">HHBBB", 0xB000 | (len(body) + 9), extension, 0xC1, 0, 0)
        return head + body + struct.pack(">I", mpeg_crc32(head + body))
    def mpeg_crc32(data):
        crc = 0xFFFFFFFF
        for byte in data:
            crc ^= byte << 24
            for _ in range(8):
                crc = (crc << 1) ^ 0x04C11DB7 if crc & 0x80000000 else crc << 1
            crc &= 0xFFFFFFFF
        return crc
    def pmt_stream(stream_type, pid, loop):
        return struct.pack(">BHH", stream_type, 0xE000 | pid, 0xF000 | len(loop)) + loop
    pnm = section(0xC1, 0, b"\x00eng\x00\x01\x00\x00\x00\x00" + b"\x04\x00\x02Hi" + b"\x02\x40\x41\xe1\x02\x3f\x00" +
                  bytes(4), False)
    pnm_crc = struct.pack(">I", mpeg_crc32(pnm[:-4]))
    pnm = pnm[:-4]
    mpeg_psi["pnm-nit-sit"] = bytes([4, 0]) + pnm + pnm_crc + \
        section(0x40, 1, loop12(b"") + loop12(b"")) + section(0x7F, 0, loop12(b"") + struct.pack(">HH", 1, 0x8005) +
                                                               b"\x63\x03\xc0\x61\xa8") + trailer()
    for name, groups in (("video-codecs", ("avc", "hevc", "vvc", "dolby-vision", "mpegh", "jpeg-xs-mdm")),
                         ("dvb-streams", ("teletext", "subtitling", "ac3", "eac3", "aac", "dvb-extensions",
                                          "preselections", "ebp", "arib"))):
        streams = b"".join(pmt_stream(0x06, 0x101 + k, decoded_descriptors[group]) for k, group in enumerate(groups))
        body = struct.pack(">HH", 0xE101, 0xF000) + streams
        stream = ts_packets_of(0, b"\x00" + crc_section(0x00, 1, struct.pack(">HH", 1, 0xE100))) + \
            ts_packets_of(0x100, b"\x00" + crc_section(0x02, 1, body))
        for k in range(len(groups)):
            stream += ts_packets_of(0x101 + k, b"\x00\x00\x01\xbd\x00\x20\x80\x00\x00" + bytes(29))
        while len(stream) < 188 * 20:
            stream += bytes([0x47, 0x1F, 0xFF, 0x10]) + b"\xff" * 184
        mpegts["pmt-" + name] = stream + trailer()
    # An SL-packetized stream (stream_type 0x12) whose SL descriptor names ES_ID 5 of the program's initial object
    # descriptor: a Vorbis identification header in length-prefixed packets and the "null SL packet header".
    vorbis = b"\x01vorbis" + bytes(4) + b"\x02\x80\xbb\x00\x00" + bytes(12) + b"\xb8\x01"
    decoder = dsc(0x04, b"\xdd\x15" + bytes(11) + dsc(0x05, bytes([0, len(vorbis)]) + vorbis))
    iod = dsc(0x1D, b"\x02\x09" + dsc(0x02, b"\x00\x4f\xff\xff\xfe\xff\xff" +
                                      dsc(0x03, b"\x00\x05\x00" + decoder + dsc(0x06, b"\x01"))))
    body = struct.pack(">HH", 0xE101, 0xF000 | len(iod)) + iod + pmt_stream(0x12, 0x101, dsc(0x1E, b"\x00\x05"))
    stream = ts_packets_of(0, b"\x00" + crc_section(0x00, 1, struct.pack(">HH", 1, 0xE100))) + \
        ts_packets_of(0x100, b"\x00" + crc_section(0x02, 1, body))
    for k in range(3):
        stream += ts_packets_of(0x101, b"\x00\x00\x01\xfa\x00\x09\x80\x00\x00\x00\x04" + bytes([k]) * 4)
    while len(stream) < 188 * 20:
        stream += bytes([0x47, 0x1F, 0xFF, 0x10]) + b"\xff" * 184
    mpegts["pmt-sl-iod"] = stream + trailer()
    wm = wm_seeds()
    registry["wm-probe"] = wm["writer-two-streams"]
    max_len = read_max_len()
    # Writing application, library and device names (Fuzz_Encoded_Fields.cpp): the General fields in the target's
    # order, separated by zero bytes (application, its company, name, version and display text; library, company,
    # name, version; device company, name, model, version; copyright, comment, description, lens maker).
    def names(*fields):
        return b"\0".join(field.encode() for field in fields)
    encoded_fields = {
        "iphone-version": names("14.2", "", "", "", "", "", "", "", "", "Apple", "", "iPhone 12"),
        "pentax": names("", "", "K-1", "", "", "", "", "", "", "", "", "PENTAX K-1"),
        "hmd-nokia": names("", "", "", "", "", "", "", "", "", "HMD Global", "Nokia 7.2"),
        "google-hdr": names("HDR+ 1.0.199571065z", "", "", "", "", "", "", "", "", "Google"),
        "gimp-comment": names("", "", "", "", "", "", "", "", "", "", "", "", "", "", "Created with GIMP"),
        "library-version": names("", "", "", "", "", "[<encoded by FFmpeg 4.2.1>]", "", "", "", "", "", "", "",
                                 "x264"),
        "maker-suffixes": names("Sony Camera App 1.2", "", "", "", "", "", "", "", "", "Samsung Techwin Co., Ltd.",
                                "", "SM-G960F", "", "", "", "", "NIKON CORPORATION"),
        "samsung-firmware": names("G960FXXU2BRJ3", "", "", "", "", "", "", "", "", "SAMSUNG"),
        "canon-kiss": names("", "CANON INC.", "EOS Kiss X9", "", "", "", "", "", "", "(C) 2014 CANON",
                            "", "Canon EOS KISS X90 DIGITAL CAMERA"),
        "nested": names("[" * 200 + "(R)" * 100 + " Series" * 50 + "]" * 200, "", "V1.2 Foo + Bar 1.0"),
    }

    # External-metadata merge (Fuzz_External_Metadata.cpp): the CSV table, a zero byte, the XML template.
    external_csv = b"FileName;Title;Empty;Creator\r\nclip.dv;First;;Ann\r\nclip.dv;Second;y;Cid\r\n"
    external_metadata = {
        "ebucore": external_csv + b"\0<ebucore:ebuCoreMain><ebucore:coreMetadata><t a=\"%Creator%\">%Title%</t>"
                   b"<ebucore:format/><c><e>%Empty%</e><f>%Title%</f></c></ebucore:coreMetadata></ebucore:ebuCoreMain>",
        "lf-literal": b"FileName;X\nclip.dv;\"a;b\"\n\0<r><x>%X%</x><y>%%x%</y><z>%a%</z><!-- c --></r>",
        "no-row": b"FileName;X\r\nother.dv;1\r\n\0<r/>",
        "broken": external_csv + b"\0<r><s></r>",
    }

    # URL texts (Fuzz_Url_Parts.cpp): one URL per seed.
    url_parts = {
        "all-parts": b"HTTP://user:pass@Example.com:8080/a/b%20c/d.dv?x=1&y=%41#frag",
        "at-in-path": b"http://host/a/b@c.dv",
        "hash-without-query": b"https://host/p#f",
        "ipv6-port": b"http://user@[::1]:80/x?q",
        "s3-secret": b"http://AKIAIOSFODNN7EXAMPLE:wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY@"
                     b"examplebucket.s3.amazonaws.com/test+file.txt",
        "escapes": b"ftp://u%3Aa:p%40ss@h/%e2%82%ac%2?%zz=&==#%",
        "utf8": "sftp://h/caf\u00e9 \u20ac".encode(),
    }
    ogg, rm = ogg_rm_seeds(max_len["ogg"])
    dcp, xdcam_clip = package_seeds()
    pmp, wtv, dpg, skm, swf, nut, small_probes = small_container_seeds()
    registry.update(small_probes)
    registry.update({"mz-probe": fixture("pe-x86_64.dll") + trailer(), "elf-probe": fixture("elf-exec") + trailer(),
                     "macho-probe": fixture("macho-arm64.o") + trailer()})
    nsv, nsv_probes = nsv_seeds()
    registry.update(nsv_probes)
    hdr_metadata = hdr_metadata_seeds()
    dolbyvision = dolbyvision_seeds()
    avc = avc_seeds(max_len["avc"])
    hevc = hevc_seeds(max_len["hevc"])
    av1 = av1_seeds(max_len["av1"])
    apv = apv_seeds()
    av2 = av2_seeds()
    mpegv = mpegv_seeds()
    aac = aac_seeds()
    usac = usac_seeds()
    mpeg4v = mpeg4v_seeds()
    vc1 = vc1_seeds()
    vc3 = vc3_seeds()
    mpega, flac = audio_file_seeds()
    for target, seeds in (("mpegv", mpegv), ("mpeg4v", mpeg4v), ("vc1", vc1), ("vc3", vc3), ("hdr_metadata", hdr_metadata), ("dolbyvision", dolbyvision), ("dvdif", dvdif), ("registry", registry), ("eia608", eia608), ("trelvox", trelvox),
                          ("mpeg4", mpeg4), ("riff", riff), ("mxf", mxf), ("mk", mk), ("pcm", pcm),
                          ("smptest0337", smptest0337), ("adm", adm_seeds()), ("aac", aac), ("usac", usac), ("ac3", ac3_seeds()), ("ac4", ac4_seeds()), ("dts", dts_seeds()), ("dtsuhd", dtsuhd_seeds()), ("dolbyaudiometadata", dolbyaudiometadata_seeds()), ("dolbye", dolbye_seeds()), ("p2_clip", p2), ("mpeg4_timecode", mpeg4_timecode),
                          ("gxf", gxf), ("lxf", lxf), ("mpegts", mpegts), ("mpegps", mpegps), ("mpeg_psi", mpeg_psi),
                          ("mpeg_descriptors", mpeg_descriptors), ("wm", wm), ("mpeg4_descriptors", mpeg4_descriptors),
                          ("ogg", ogg), ("rm", rm), ("encoded_fields", encoded_fields), ("ivf", ivf),
                          ("cdxa", cdxa), ("pmp", pmp), ("wtv", wtv), ("dpg", dpg), ("skm", skm), ("swf", swf), ("executables", executable_seeds()),
                          ("archives", archive_seeds()), ("iso9660", iso9660_seeds()),
                          ("nsv", nsv),
                          ("nut", nut), ("flv", flv), ("avc", avc), ("hevc", hevc), ("av1", av1), ("apv", apv), ("av2", av2), ("external_metadata", external_metadata),
                          ("camera_json", camera_json), ("dcp", dcp), ("xdcam_clip", xdcam_clip),
                          ("url_parts", url_parts), ("dat", dat_seeds()), ("aes3_lpcm", aes3_lpcm_seeds()),
                          ("mpega", mpega), ("flac", flac), ("tags", tags_seeds()), ("iamf", iamf_seeds()), ("iab", iab_seeds()), ("mga", mga_seeds()), ("mpegh3da", mpegh3da_seeds()), ("xiph_audio", xiph_audio_seeds()),
                          *chunked_audio_seeds().items(), *zip(("wvpk", "lossless_headers"), lossless_seeds()),
                          *caption_carrier_seeds().items(),
                          *caption_file_seeds().items(), *subtitle_seeds().items(),
                          *teletext_seeds().items(), *ancillary_seeds().items(), *n19_seeds().items(), *pac_seeds().items(),
                          *zip(("dashmpd", "hls", "manifest_xml"), manifest_seeds())):
        write_corpus(target, seeds, max_len[target])
    for target, seeds in disc_seeds().items():
        write_corpus(target, seeds, max_len[target])
    for target, seeds in frame_codec_seeds().items():
        write_corpus(target, seeds, max_len[target])

    # The library's reports: the target composes one form an input, the trailer's choice byte picking it
    # (REPORT_FORMS: the length of its table of forms), so each registry seed is written under three choices spread
    # over the table, and each described seed under the choices of the forms it was made for. One seed also carries a
    # template line.
    REPORT_FORMS = 33
    def with_choice(data, choice):
        return data[:-15] + bytes([choice]) + data[-14:]
    report_forms = {}
    for i, (name, data) in enumerate(registry.items()):
        for k in range(3):
            choice = (i + 11 * k) % REPORT_FORMS
            report_forms[f"{name}-form{choice}"] = with_choice(data, choice)
    report_forms["template"] = b"%Format%[ (%Width%)]$if(%Height%,h,\\(none\\))\n\n" + \
        next(iter(registry.values())) + trailer(flags=T1)
    # An XML report read back whose Audio stream carries ADM and ED2 fields for the graph, one count far too large.
    graph_fields = (b"<extra><Programme0><Name>Main (x)</Name><LinkedTo_Content_Pos>0 + 1-2 + 7</LinkedTo_Content_Pos>"
                    b"</Programme0><Content0><Name>A / B</Name><LinkedTo_Object_Pos>0</LinkedTo_Object_Pos></Content0>"
                    b"</extra>")
    report_forms["graph-read-back"] = (
        b"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Orbicle version=\"2.0\"><media ref=\"g.xml\">"
        b"<track type=\"General\"><FileExtension>xml</FileExtension></track><track type=\"Audio\"><Format>IAB</Format>"
        b"<NumberOfProgrammes>1</NumberOfProgrammes><NumberOfContents>1</NumberOfContents>"
        b"<NumberOfObjects>1000000000000</NumberOfObjects>" + graph_fields + b"</track></media></Orbicle>\n" + trailer())
    # A described analysis (T2): a line per field, its first byte the stream kind (bit 7: a new stream), for the
    # EBUCore forms: AS-11 programme metadata, a time code, acquisition data and values that no document may hold.
    def described(lines):
        return b"\n".join(bytes([kind]) + text for kind, text in lines) + b"\n"
    hostile = "a--b<c&d\x01e-".encode("utf-8")
    report_forms["ebucore-described"] = described([
        (0x80, b"FileName=clip"), (0, b"FileExtension=mxf"), (0, b"Duration=3723500"), (0, b"Title=" + hostile),
        (0x81, b"Format=MPEG Video"), (1, b"Format_Version=Version 2"), (1, b"Format_Profile=Main@High 1440"),
        (1, b"FrameRate=29.970"), (1, b"FrameRate_Num=30000"), (1, b"FrameRate_Den=1001"),
        (1, b"DisplayAspectRatio=1.778"), (1, b"DisplayAspectRatio/String=16:9"),
        (0x82, b"Format=MPEG Audio"), (2, b"Format_Version=Version 1"), (2, b"Format_Profile=Layer 2"),
        (0x83, b"Format=" + hostile),
        (0x84, b"Format=AS-11 Core"), (4, b"ProgrammeTitle=" + hostile), (4, b"EpisodeTitleNumber=4"),
        (0x84, b"Format=AS-11 UKDPP"), (4, b"LineUpStart=" + hostile), (4, b"IdentClockStart=10:00:00:00"),
        (4, b"TotalProgrammeDuration=00:30:00:00"), (4, b"SigningPresent=Yes"),
        (0x84, b"Format=AS-11 Segmentation"), (4, b"PartTotal=2"), (4, b"1=10:00:00:00 + 00:10:00:00 = 10:10:00:00"),
        (0x84, b"Type=Time code"), (4, b"ID=1-Material"), (4, b"TimeCode_FirstFrame=" + hostile),
        (0x84, b"Format=Acquisition Metadata"), (4, b"FrameRate=25"), (4, b"IrisFNumber_Values=2.8 / 4.0"),
        (4, b"IrisFNumber_FrameCounts=10 / 18446744073709551615"), (4, b"WhiteBalance_Values=5600"),
        (4, b"WhiteBalance_FrameCounts=100"),
    ]) + trailer(flags=T2)
    # A described DVD-Video structure for the MPEG-7 forms: two titles with their lists of streams, layouts of any
    # words, identifiers with many "-", GOP texts, dates, languages and service kinds.
    report_forms["mpeg7-described"] = described([
        (0x80, b"Format=DVD Video"), (0, b"FileName=VIDEO_TS"), (0, b"Recorded_Date=2009-05-12 10:11:12.345 UTC"),
        (0, b"Encoded_Date=1--2- - 0"), (0, b"Director=" + hostile), (0, b"IsTruncated=Yes"),
        (0x81, b"Format=MPEG Video"), (1, b"ID=224-1-2-3--"), (1, b"Format_Settings_GOP=M=--, N=" + hostile),
        (1, b"Gop_OpenClosed=Open"), (1, b"ChromaSubsampling=4:2:0 4:2:2"), (1, b"FrameRate_Mode=VFR"),
        (0x82, b"Format=MPEG Audio"), (2, b"ChannelLayout=C L R Lss Rss LFE"), (2, b"Language=" + hostile),
        (0x82, b"Format=AC-3"), (2, b"ChannelLayout=M M M Lscr X --"), (2, b"ServiceKind=HI-ME"),
        (2, b"ID=189-128-5"), (0x83, b"Format=EIA-608"), (3, b"Forced=Yes"), (3, b"Language=--"),
        (0x86, b"Source=VIDEO_TS\\VTS_01_0.IFO"), (6, b"List (Audio)=1 / 0 / 18446744073709551615 / -"),
        (6, b"List (Subtitles 4/3)=0"), (6, b"Delay=-5"), (6, b"FrameCount=99999999999999999999"),
        (6, b"FrameRate=1e300"), (0x86, b"Source=VTS_03_0.IFO"), (6, b"Duration=18446744073709551615"),
    ]) + trailer(flags=T2)
    # For the FIMS forms: the AVC flags, the UK DPP and caption flags, a metadata stream, hostile values in comments.
    report_forms["fims-described"] = described([
        (0x80, b"Format=MXF"), (0, b"ID=" + hostile), (0, b"Encoded_Date=2020-01-01 10:00:00 UTC"),
        (0, b"Duration=" + hostile), (0x81, b"Format=AVC"), (1, b"ScanType=MBAFF"), (1, b"Format_Settings_CABAC=Yes"),
        (1, b"BitRate_Maximum=" + hostile), (1, b"FrameRate=" + hostile), (1, b"DisplayAspectRatio/String=:9"),
        (0x81, b"Format=" + hostile), (0x82, b"ID=2 / 3"), (2, b"Format_Version=" + hostile),
        (0x83, b"Format=EIA-608"), (3, b"CodecID=" + hostile),
        (0x84, b"Format=AS-11 UKDPP"), (4, b"FpaPass=Yes"), (4, b"AudioLoudnessStandard=" + hostile),
        (4, b"OpenCaptionsPresent=No"), (0x84, b"Format=AS-11 Core"), (4, b"ClosedCaptionsPresent=Yes"),
        (4, b"AudioTrackLayout=" + hostile), (0x84, b"Type=Metadata"), (4, b"ID=" + hostile), (4, b"Title=" + hostile),
    ]) + trailer(flags=T2)
    # Still images, dates and extra fields for the PBCore and NISO forms, with the same values no document may hold.
    report_forms["pbcore-niso-described"] = pbcore_niso_described(described, hostile)
    # The forms each seed was made for: Graph_Dot; EBUCore (XML and JSON); MPEG-7; FIMS; NISO and PBCore.
    for name, choices in (("graph-read-back", [10]), ("ebucore-described", range(11, 21)),
                          ("mpeg7-described", range(21, 26)), ("fims-described", range(26, 29)),
                          ("pbcore-niso-described", range(29, 33))):
        data = report_forms.pop(name)
        for choice in choices:
            report_forms[f"{name}-form{choice}"] = with_choice(data, choice)
    write_corpus("report_forms", report_forms, max_len["report_forms"])

    # Dolby Vision metadata documents: the hand-written fixtures, whole and in buffers of 64 bytes.
    dv_xml = {}
    dv_folder = os.path.join(HERE, "..", "tests", "fixtures", "dolbyvision")
    for name in sorted(os.listdir(dv_folder)):
        with open(os.path.join(dv_folder, name), "rb") as f:
            document = f.read()
        dv_xml[name] = document + trailer()
        if name.startswith("mdf-"):
            dv_xml["split-" + name] = document + trailer(sizes=(64, 64, 64, 0))
    write_corpus("dolbyvisionmetadata", dv_xml, max_len["dolbyvisionmetadata"])

    for target, target_seeds in image_document_seeds().items():
        write_corpus(target, target_seeds, max_len[target])

    for target, target_seeds in dpx_exr_seeds().items():
        write_corpus(target, target_seeds, max_len[target])

    for target, target_seeds in small_image_seeds().items():
        write_corpus(target, target_seeds, max_len[target])

    for target, target_seeds in video_frame_seeds().items():
        write_corpus(target, target_seeds, max_len[target])

    # The XML report read back: the XML reports of the fixtures, printed by the test tree's print_report (built
    # with the default preset); without it the committed seeds stay.
    printer = os.environ.get("PRINT_REPORT", os.path.join(HERE, "..", "build", "tests", "print_report"))
    if os.path.exists(printer):
        obxml = {}
        for name in sorted(os.listdir(os.path.join(HERE, "..", "tests", "fixtures"))):
            if name == "README":
                continue
            report = subprocess.run([printer, "XML", "https=0" if len(obxml) % 2 else "https=1",
                                     os.path.join("tests", "fixtures", name)], check=True, capture_output=True,
                                    cwd=os.path.join(HERE, "..")).stdout
            if len(report) <= max_len["obxml"]:
                obxml[name + ".xml"] = report
        write_corpus("obxml", obxml, max_len["obxml"])


if __name__ == "__main__":
    main()
