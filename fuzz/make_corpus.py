#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets (fuzz/corpus/<target>/) from the DV fixtures of tests/fixtures
and a few caption byte pairs.

Each seed is a cut of a fixture (whole first frames, a damaged frame, a few DIF sequences) followed by the
16-byte trailer of Fuzz_Support.h: flags, choice, seek method, reserved, seek value (u32 LE), four buffer sizes
(u16 LE, 0 = the rest of the source). Run it from anywhere: python3 fuzz/make_corpus.py
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "..", "tests", "fixtures")

PAL_FRAME = 144000   # 12 DIF sequences of 150 blocks of 80 bytes (625/50)
NTSC_FRAME = 120000  # 10 DIF sequences (525/60)
SEQUENCE = 12000

QUICK, NO_ANALYSIS, SEEK, TRACE, T1, T2, T3, NOT_SEEKABLE = (1 << b for b in range(8))
ROAD_FORCED, ROAD_FILE_DV, ROAD_FILE_BIN = 0x10, 0x20, 0x30


def cut(name, offset, length):
    with open(os.path.join(FIXTURES, name), "rb") as f:
        f.seek(offset)
        return f.read(length)


def trailer(flags=0, choice=0, seek_method=0, seek_value=0, sizes=(0, 0, 0, 0)):
    return struct.pack("<BBBBI4H", flags, choice, seek_method, 0, seek_value, *sizes)


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def main():
    pal = cut("pal-clean-10.dv", 0, PAL_FRAME)
    ntsc = cut("ntsc-clean-10.dv", 0, NTSC_FRAME)
    # Frame 3 of the damaged file: 30 video blocks with STA A in DIF sequence 2.
    pal_sta = cut("pal-damaged-25.dv", 3 * PAL_FRAME, PAL_FRAME)
    # Frame 20: ten null blocks at block positions 1000-1009; frame 12: audio error codes.
    pal_null = cut("pal-damaged-25.dv", 20 * PAL_FRAME, PAL_FRAME)
    pal_audio = cut("pal-damaged-25.dv", 12 * PAL_FRAME, 2 * SEQUENCE)
    ffmpeg_pal = cut("ffmpeg-pal-3.dv", 0, PAL_FRAME)
    ffmpeg_ntsc = cut("ffmpeg-ntsc-3.dv", 0, 3 * SEQUENCE)
    # 50 Mbit/s 525/60: the two channels of one frame.
    dv50 = cut("dv50-ntsc-4.dv", 0, 2 * NTSC_FRAME)
    ffmpeg_dv50 = cut("ffmpeg-dv50-3.dv", 0, 2 * SEQUENCE)
    # VAUX block 0 of the first DIF sequence: its packs as a container hands them over, 4-byte payloads.
    vaux = cut("pal-clean-10.dv", 3 * 80 + 3, 75)
    payloads = b"".join(vaux[i + 1:i + 5] for i in range(0, 75, 5))
    # Line 21 caption pairs with odd parity: a control code of caption channel 1 (0x14 0x2C), "HI", then null pairs.
    captions = bytes([0x94, 0x2C, 0xC8, 0x49, 0x80, 0x80, 0x94, 0x2F, 0x80, 0x80])
    # The same as closed-caption pack payloads: field 1 pair, then field 2 pair (null).
    caption_packs = b"".join(captions[i:i + 2] + b"\x80\x80" for i in range(0, len(captions), 2))

    dvdif = {
        "pal-frame": pal + trailer(),
        "pal-frame-small-buffers": pal + trailer(sizes=(4096, 1000, 80, 12000)),
        "pal-frame-quick-no-analysis": pal + trailer(flags=QUICK | NO_ANALYSIS, sizes=(65535, 0, 0, 0)),
        "ntsc-frame": ntsc + trailer(),
        "ntsc-sequence-trace": ntsc[:16000] + trailer(flags=TRACE | NO_ANALYSIS),
        "pal-sta-frame": pal_sta + trailer(sizes=(30000, 0, 0, 0)),
        "pal-null-blocks-frame": pal_null + trailer(),
        "pal-audio-errors": pal_audio + trailer(flags=NOT_SEEKABLE),
        "ffmpeg-pal-frame": ffmpeg_pal + trailer(),
        "ffmpeg-ntsc-sequences": ffmpeg_ntsc + trailer(flags=SEEK, seek_method=3, seek_value=1),
        "dv50-frame": dv50 + trailer(),
        "ffmpeg-dv50-sequences": ffmpeg_dv50 + trailer(flags=SEEK, seek_method=0, seek_value=SEQUENCE),
        "pal-sequence-cut": pal[:SEQUENCE + 333] + trailer(sizes=(512, 80, 7, 0)),
        "container-packs": payloads + trailer(flags=T1, choice=0x60),
        "container-caption-packs": caption_packs + trailer(flags=T1, choice=0x65),
    }
    registry = {
        "pal-frame-probe": pal + trailer(),
        "ntsc-frame-trials": ntsc + trailer(flags=ROAD_FILE_BIN),
        "pal-sta-file-dv": pal_sta + trailer(flags=ROAD_FILE_DV),
        "dv50-probe-buffers": dv50 + trailer(sizes=(20000, 333, 65535, 0)),
        "ffmpeg-pal-forced": ffmpeg_pal[:3 * SEQUENCE] + trailer(flags=ROAD_FORCED, choice=0),
        "pal-audio-quick": pal_audio + trailer(flags=QUICK | SEEK, seek_method=1, seek_value=5000),
        # Choice 1: the second name whose parser is built ("CEA-608", after "DvDif").
        "caption-pairs-forced": captions * 4 + trailer(flags=ROAD_FORCED, choice=1),
        "not-dv": b"RIFF\x24\x00\x00\x00WAVEfmt " + bytes(range(64)) + trailer(),
    }
    eia608 = {
        "caption-pairs": captions * 3 + trailer(),
        "caption-pairs-field-2": captions + trailer(flags=T1, choice=1, sizes=(2, 1, 3, 0)),
        "null-pairs-then-captions": bytes([0x80, 0x80]) * 8 + captions + trailer(flags=TRACE),
        "parity-errors": bytes([0x14, 0x2C, 0x48, 0x49]) + captions + trailer(flags=QUICK),
    }
    # The report target: the choice byte gives the verbosity, 10 - choice % 11 tenths (0: every frame); the seek
    # value the sink's piece size (1 + its low 14 bits); T1 drops the text report's header and footer.
    trelvox = {
        "pal-frame-every-line": pal + trailer(),
        "pal-sta-frame-small-pieces": pal_sta + trailer(choice=5, seek_value=99),
        "pal-null-blocks-frame-plain": pal_null + trailer(flags=T1, choice=1, sizes=(30000, 0, 0, 0)),
        "pal-audio-errors-quiet": pal_audio + trailer(choice=7, seek_value=10),
        "ntsc-frame-one-byte-pieces": ntsc + trailer(choice=2, seek_value=0x4000),
        "ffmpeg-dv50-sequences": ffmpeg_dv50 + trailer(flags=NOT_SEEKABLE),
        "not-dv": b"RIFF\x24\x00\x00\x00WAVEfmt " + bytes(range(64)) + trailer(),
    }
    for name, data in dvdif.items():
        write("dvdif", name, data)
    for name, data in registry.items():
        write("registry", name, data)
    for name, data in eia608.items():
        write("eia608", name, data)
    for name, data in trelvox.items():
        write("trelvox", name, data)


if __name__ == "__main__":
    main()
