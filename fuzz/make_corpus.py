#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets (fuzz/corpus/<target>/) from the DV fixtures of tests/fixtures
and a few caption byte pairs.

A seed holds only the blocks that reach the code, not whole frames: the start of a frame (header, subcode, VAUX and
the first audio and video blocks of DIF sequence 0) followed by the start of the next frame, so that a frame ends and
its analysis runs; the audio blocks that carry the AAUX packs, picked out of their sequence; damage (STA codes, null
blocks, audio error codes) written into those blocks or cut from the damaged fixture. Every seed fits the input length of its target (fuzz/targets). Each
seed ends with the 16-byte trailer of Fuzz_Support.h: flags, choice, seek method, reserved, seek value (u32 LE), four
buffer sizes (u16 LE, 0 = the rest of the source). Run it from anywhere: python3 fuzz/make_corpus.py
"""
import os
import shutil
import struct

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


def trailer(flags=0, choice=0, seek_method=0, seek_value=0, sizes=(0, 0, 0, 0)):
    return struct.pack("<BBBBI4H", flags, choice, seek_method, 0, seek_value, *sizes)


def read_max_len():
    lengths = {}
    with open(os.path.join(HERE, "targets")) as f:
        for line in f:
            fields = line.split()
            if fields and not fields[0].startswith("#"):
                lengths[fields[0]] = int(fields[1])
    return lengths


def write_corpus(target, seeds, max_len):
    folder = os.path.join(HERE, "corpus", target)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for name, data in seeds.items():
        if len(data) > max_len:
            raise SystemExit(f"{target}/{name}: {len(data)} bytes, more than the target's {max_len}")
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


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
    max_len = read_max_len()
    for target, seeds in (("dvdif", dvdif), ("registry", registry), ("eia608", eia608), ("trelvox", trelvox)):
        write_corpus(target, seeds, max_len[target])


if __name__ == "__main__":
    main()
