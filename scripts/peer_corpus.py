#!/usr/bin/env python3
"""Writes the corpus that scripts/peer_check.py compares: short files made by Debian's ffmpeg in every container it
writes for a format the library names, with the extensions its muxers give.

    scripts/peer_corpus.py [--ffmpeg PATH] [--list] [FOLDER]

Without FOLDER a new temporary folder is made (mkdtemp) and its name printed; an existing FOLDER gets the files that
are not there yet. Then

    scripts/peer_check.py --quiet FOLDER        (one line a file and the total)
    scripts/peer_check.py FOLDER                (every difference listed under its file)
    rm -r FOLDER                                (the corpus is about 120 MB; nothing of it is committed)

Every file lasts about two seconds (25 fps test pattern, 48 kHz tones); the pictures are small where the format allows
any size. A file whose encoder or muxer this ffmpeg lacks is reported and left out; the exit code is 1 when any
was. --list prints the names and command lines without running them.
"""

import argparse
import os
import shlex
import shutil
import subprocess
import sys
import tempfile

SECONDS = "2"


def video(size="320x240", rate="25"):
    return ["-f", "lavfi", "-i", f"testsrc2=size={size}:rate={rate}:duration={SECONDS}"]


def audio(rate="48000", channels=2):
    tones = "|".join(f"sin({440 + 220 * c}*2*PI*t)*0.5" for c in range(channels))
    return ["-f", "lavfi", "-i", f"aevalsrc={tones}:s={rate}:d={SECONDS}"]


V = video()
A = audio()
AV = V + A
PAL = video("720x576")
NTSC = video("720x480", "30000/1001")
QCIF = video("176x144")
CIF = video("352x288")
HD = video("1920x1080")

# (file name, ffmpeg arguments after the global ones): the inputs, the codecs and the muxer's options.
CORPUS = [
    # QuickTime / MP4 and their brands.
    ("mp4-h264-aac.mp4", AV + ["-c:v", "libx264", "-c:a", "aac"]),
    ("mp4-hevc-aac.mp4", AV + ["-c:v", "libx265", "-x265-params", "log-level=error", "-c:a", "aac"]),
    ("mp4-mpeg4-mp3.mp4", AV + ["-c:v", "mpeg4", "-c:a", "libmp3lame"]),
    ("mp4-av1-opus.mp4", AV + ["-c:v", "libaom-av1", "-cpu-used", "8", "-c:a", "libopus"]),
    ("mov-prores-pcm.mov", AV + ["-c:v", "prores_ks", "-c:a", "pcm_s16le"]),
    ("mov-dnxhr-pcm24.mov", AV + ["-c:v", "dnxhd", "-profile:v", "dnxhr_lb", "-c:a", "pcm_s24le"]),
    ("mov-mjpeg-alaw.mov", AV + ["-c:v", "mjpeg", "-c:a", "pcm_alaw"]),
    ("mov-dv-pcm.mov", PAL + A + ["-c:v", "dvvideo", "-pix_fmt", "yuv420p", "-c:a", "pcm_s16le"]),
    ("mov-qtrle.mov", V + ["-c:v", "qtrle"]),
    ("mov-h264-aac-timecode.mov", AV + ["-c:v", "libx264", "-c:a", "aac", "-timecode", "10:00:00:00"]),
    ("3gp-h263-aac.3gp", QCIF + audio("16000", 1) + ["-c:v", "h263", "-c:a", "aac", "-b:a", "32k"]),
    ("3g2-mpeg4-aac.3g2", QCIF + audio("16000", 1) + ["-c:v", "mpeg4", "-c:a", "aac", "-b:a", "32k"]),
    ("ipod-aac.m4a", A + ["-c:a", "aac", "-f", "ipod"]),
    ("ipod-alac.m4a", A + ["-c:a", "alac", "-f", "ipod"]),
    ("ipod-h264.m4v", AV + ["-c:v", "libx264", "-c:a", "aac", "-f", "ipod"]),
    ("psp-h264-aac.psp", AV + ["-c:v", "libx264", "-c:a", "aac", "-f", "psp"]),
    ("f4v-h264-aac.f4v", AV + ["-c:v", "libx264", "-c:a", "aac"]),
    ("ismv-h264-aac.ismv", AV + ["-c:v", "libx264", "-c:a", "aac"]),
    ("mp4-fragmented.mp4", AV + ["-c:v", "libx264", "-c:a", "aac", "-movflags", "frag_keyframe+empty_moov"]),
    # Matroska and WebM.
    ("mkv-h264-flac.mkv", AV + ["-c:v", "libx264", "-c:a", "flac"]),
    ("mkv-mpeg2-ac3.mkv", AV + ["-c:v", "mpeg2video", "-c:a", "ac3"]),
    ("mkv-ffv1-pcm.mkv", AV + ["-c:v", "ffv1", "-c:a", "pcm_s16le"]),
    ("mkv-theora-vorbis.mkv", AV + ["-c:v", "libtheora", "-c:a", "libvorbis"]),
    ("mkv-hevc-eac3.mkv", AV + ["-c:v", "libx265", "-x265-params", "log-level=error", "-c:a", "eac3"]),
    ("mkv-dv.mkv", PAL + ["-c:v", "dvvideo", "-pix_fmt", "yuv420p"]),
    ("mka-opus.mka", A + ["-c:a", "libopus"]),
    ("webm-vp8-vorbis.webm", AV + ["-c:v", "libvpx", "-c:a", "libvorbis"]),
    ("webm-vp9-opus.webm", AV + ["-c:v", "libvpx-vp9", "-deadline", "realtime", "-c:a", "libopus"]),
    ("webm-av1-opus.webm", AV + ["-c:v", "libaom-av1", "-cpu-used", "8", "-c:a", "libopus"]),
    # AVI.
    ("avi-mpeg4-mp3.avi", AV + ["-c:v", "mpeg4", "-c:a", "libmp3lame"]),
    ("avi-mjpeg-pcm.avi", AV + ["-c:v", "mjpeg", "-c:a", "pcm_s16le"]),
    ("avi-dv.avi", PAL + A + ["-c:v", "dvvideo", "-pix_fmt", "yuv420p", "-c:a", "pcm_s16le"]),
    ("avi-h264-ac3.avi", AV + ["-c:v", "libx264", "-c:a", "ac3"]),
    ("avi-huffyuv-pcm.avi", AV + ["-c:v", "huffyuv", "-c:a", "pcm_s16le"]),
    ("avi-msmpeg4-mp2.avi", AV + ["-c:v", "msmpeg4", "-c:a", "mp2"]),
    # MXF.
    ("mxf-mpeg2-pcm.mxf", AV + ["-c:v", "mpeg2video", "-c:a", "pcm_s16le"]),
    ("mxf-dnxhr-pcm.mxf", AV + ["-c:v", "dnxhd", "-profile:v", "dnxhr_lb", "-c:a", "pcm_s24le"]),
    ("mxf-dv.mxf", PAL + A + ["-c:v", "dvvideo", "-pix_fmt", "yuv420p", "-c:a", "pcm_s16le"]),
    ("mxf-h264-intra.mxf", V + ["-c:v", "libx264", "-x264-params", "keyint=1", "-pix_fmt", "yuv422p10le",
                                "-profile:v", "high422"]),
    ("mxf-d10.mxf", PAL + audio(channels=1) + [
        "-vf", "pad=720:608:0:32", "-c:v", "mpeg2video", "-pix_fmt", "yuv422p", "-g", "1", "-b:v", "30M",
        "-minrate", "30M", "-maxrate", "30M", "-bufsize", "1200000", "-rc_init_occupancy", "1200000", "-flags",
        "+ildct+low_delay", "-intra_vlc", "1", "-non_linear_quant", "1", "-dc", "10", "-ps", "1", "-qmin", "1",
        "-qmax", "12", "-top", "1", "-c:a", "pcm_s16le", "-f", "mxf_d10"]),
    ("mxf-opatom-dnxhd.mxf", HD + ["-c:v", "dnxhd", "-b:v", "120M", "-pix_fmt", "yuv422p", "-f", "mxf_opatom"]),
    ("mxf-opatom-pcm.mxf", audio(channels=1) + ["-c:a", "pcm_s24le", "-f", "mxf_opatom"]),
    # MPEG transport streams.
    ("ts-mpeg2-mp2.ts", AV + ["-c:v", "mpeg2video", "-c:a", "mp2"]),
    ("ts-h264-aac.ts", AV + ["-c:v", "libx264", "-c:a", "aac"]),
    ("ts-hevc-ac3.ts", AV + ["-c:v", "libx265", "-x265-params", "log-level=error", "-c:a", "ac3"]),
    ("ts-h264-eac3.m2t", AV + ["-c:v", "libx264", "-c:a", "eac3"]),
    ("ts-mpeg2-ac3.mts", AV + ["-c:v", "mpeg2video", "-c:a", "ac3"]),
    ("ts-h264-aac.m2ts", AV + ["-c:v", "libx264", "-c:a", "aac"]),
    ("ts-mp2-only.ts", A + ["-c:a", "mp2"]),
    ("ts-h264-opus.ts", AV + ["-c:v", "libx264", "-c:a", "libopus"]),
    # MPEG program streams.
    ("ps-mpeg1-mp2.mpg", AV + ["-c:v", "mpeg1video", "-c:a", "mp2"]),
    ("ps-mpeg2-ac3.vob", PAL + A + ["-c:v", "mpeg2video", "-c:a", "ac3", "-f", "vob"]),
    ("ps-mpeg2-mp2.dvd", PAL + A + ["-c:v", "mpeg2video", "-c:a", "mp2", "-f", "dvd"]),
    ("ps-svcd.vob", video("480x576") + audio("44100") + ["-c:v", "mpeg2video", "-c:a", "mp2", "-f", "svcd"]),
    ("ps-vcd.mpg", video("352x288") + audio("44100") + ["-c:v", "mpeg1video", "-c:a", "mp2", "-f", "vcd"]),
    ("ps-mpeg2-pcm.mpeg", PAL + A + ["-c:v", "mpeg2video", "-c:a", "pcm_dvd", "-f", "dvd"]),
    # Flash.
    ("flv-flv1-mp3.flv", AV + ["-c:v", "flv", "-c:a", "libmp3lame", "-ar", "44100"]),
    ("flv-h264-aac.flv", AV + ["-c:v", "libx264", "-c:a", "aac"]),
    ("swf-flv1-mp3.swf", AV + ["-c:v", "flv", "-c:a", "libmp3lame", "-ar", "44100"]),
    ("swf-mjpeg.swf", V + ["-c:v", "mjpeg"]),
    # Windows Media, RealMedia, NUT, GXF, WTV, DV.
    ("asf-wmv2-wma.wmv", AV + ["-c:v", "wmv2", "-c:a", "wmav2"]),
    ("asf-msmpeg4-wma.asf", AV + ["-c:v", "msmpeg4", "-c:a", "wmav1"]),
    ("asf-wma.wma", A + ["-c:a", "wmav2"]),
    ("rm-rv10-ac3.rm", AV + ["-c:v", "rv10", "-c:a", "ac3"]),
    ("rm-rv20-ac3.rm", AV + ["-c:v", "rv20", "-c:a", "ac3"]),
    ("ra-144.ra", audio("8000", 1) + ["-c:a", "real_144"]),
    ("nut-mpeg4-pcm.nut", AV + ["-c:v", "mpeg4", "-c:a", "pcm_s16le"]),
    ("nut-ffv1-flac.nut", AV + ["-c:v", "ffv1", "-c:a", "flac"]),
    ("gxf-mpeg2-pcm.gxf", PAL + audio(channels=1) + ["-c:v", "mpeg2video", "-c:a", "pcm_s16le"]),
    ("wtv-mpeg2-mp2.wtv", AV + ["-c:v", "mpeg2video", "-c:a", "mp2"]),
    ("dv-pal.dv", PAL + A + ["-c:v", "dvvideo", "-pix_fmt", "yuv420p", "-c:a", "pcm_s16le"]),
    ("dv-ntsc.dv", NTSC + A + ["-c:v", "dvvideo", "-pix_fmt", "yuv411p", "-c:a", "pcm_s16le"]),
    # Ogg.
    ("ogv-theora-vorbis.ogv", AV + ["-c:v", "libtheora", "-c:a", "libvorbis"]),
    ("ogv-theora.ogv", V + ["-c:v", "libtheora"]),
    ("ogg-vorbis.ogg", A + ["-c:a", "libvorbis"]),
    ("ogg-flac.oga", A + ["-c:a", "flac"]),
    ("ogg-opus.opus", A + ["-c:a", "libopus"]),
    ("ogg-speex.spx", audio("16000", 1) + ["-c:a", "libspeex"]),
    # Raw video streams.
    ("raw.h264", V + ["-c:v", "libx264"]),
    ("raw.264", V + ["-c:v", "libx264", "-profile:v", "baseline"]),
    ("raw.hevc", V + ["-c:v", "libx265", "-x265-params", "log-level=error"]),
    ("raw.h265", V + ["-c:v", "libx265", "-x265-params", "log-level=error:keyint=10"]),
    ("raw.m2v", V + ["-c:v", "mpeg2video"]),
    ("raw-mpeg1.m1v", V + ["-c:v", "mpeg1video", "-f", "mpeg1video"]),
    ("raw.m4v", V + ["-c:v", "mpeg4"]),
    ("raw.h263", QCIF + ["-c:v", "h263"]),
    ("raw.h261", QCIF + ["-c:v", "h261"]),
    ("raw.drc", V + ["-c:v", "vc2", "-b:v", "2M", "-f", "dirac"]),
    ("raw.vc2", V + ["-c:v", "vc2", "-b:v", "2M", "-f", "dirac"]),
    ("raw.obu", V + ["-c:v", "libaom-av1", "-cpu-used", "8", "-f", "obu"]),
    ("ivf-vp8.ivf", V + ["-c:v", "libvpx"]),
    ("ivf-vp9.ivf", V + ["-c:v", "libvpx-vp9", "-deadline", "realtime"]),
    ("raw.y4m", V + ["-pix_fmt", "yuv420p"]),
    ("raw.mjpeg", V + ["-c:v", "mjpeg", "-f", "mjpeg"]),
    # Audio files and raw audio streams.
    ("wav-s16.wav", A + ["-c:a", "pcm_s16le"]),
    ("wav-s24-6ch.wav", audio(channels=6) + ["-c:a", "pcm_s24le"]),
    ("wav-f32.wav", A + ["-c:a", "pcm_f32le"]),
    ("wav-rf64.wav", A + ["-c:a", "pcm_s16le", "-rf64", "always"]),
    ("w64-s16.w64", A + ["-c:a", "pcm_s16le"]),
    ("aiff-s16.aiff", A + ["-c:a", "pcm_s16be"]),
    ("aiff-c-alaw.afc", A + ["-c:a", "pcm_alaw", "-f", "aiff"]),
    ("aiff-c-s24.aifc", A + ["-c:a", "pcm_s24be", "-f", "aiff"]),
    ("au-mulaw.au", audio("8000", 1) + ["-c:a", "pcm_mulaw"]),
    ("au-alaw.au", audio("8000", 1) + ["-c:a", "pcm_alaw"]),
    ("au-s16.au", A + ["-c:a", "pcm_s16be"]),
    ("au-s24.au", A + ["-c:a", "pcm_s24be"]),
    ("au-f32.au", A + ["-c:a", "pcm_f32be"]),
    ("caf-s16.caf", A + ["-c:a", "pcm_s16le"]),
    ("caf-alac.caf", A + ["-c:a", "alac"]),
    ("raw.flac", A + ["-c:a", "flac"]),
    ("raw.mp3", A + ["-c:a", "libmp3lame"]),
    ("raw.mp2", A + ["-c:a", "mp2"]),
    ("raw-mp2.m2a", A + ["-c:a", "mp2", "-f", "mp2"]),
    ("raw.aac", A + ["-c:a", "aac"]),
    ("raw.adts", A + ["-c:a", "aac", "-f", "adts"]),
    ("raw.ac3", A + ["-c:a", "ac3"]),
    ("raw.eac3", A + ["-c:a", "eac3"]),
    ("raw.dts", A + ["-c:a", "dca", "-strict", "-2"]),
    ("raw.thd", A + ["-c:a", "truehd", "-strict", "-2"]),
    ("raw.mlp", A + ["-c:a", "mlp", "-strict", "-2"]),
    ("raw.wv", A + ["-c:a", "wavpack"]),
    ("raw.tta", A + ["-c:a", "tta"]),
    ("raw.latm", A + ["-c:a", "aac", "-f", "latm"]),
]

# Subtitle files ffmpeg converts from a small SubRip text of our own.
SUBRIP = "1\n00:00:00,500 --> 00:00:01,500\nFirst line\n\n2\n00:00:02,000 --> 00:00:03,000\nSecond line\n\n"
SUBTITLE_FILES = [
    ("subtitles.srt", ["-c:s", "srt"]),
    ("subtitles.vtt", ["-c:s", "webvtt"]),
    ("subtitles.ass", ["-c:s", "ass"]),
    ("subtitles.ttml", ["-c:s", "ttml", "-f", "ttml"]),
    ("mkv-h264-srt.mkv", None),
    ("mp4-h264-mov_text.mp4", None),
]


def command(ffmpeg, name, arguments, folder):
    return [ffmpeg, "-nostdin", "-hide_banner", "-loglevel", "error", "-y"] + arguments + [
        "-t", SECONDS, os.path.join(folder, name)]


def subtitle_command(ffmpeg, name, arguments, source, folder):
    target = os.path.join(folder, name)
    if arguments is not None:
        return [ffmpeg, "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-i", source] + arguments + [target]
    codec = "srt" if name.endswith(".mkv") else "mov_text"
    return [ffmpeg, "-nostdin", "-hide_banner", "-loglevel", "error", "-y"] + V + [
        "-i", source, "-map", "0:v", "-map", "1:s", "-c:v", "libx264", "-c:s", codec, "-t", SECONDS, target]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("folder", nargs="?", help="where the files go (default: a new temporary folder)")
    parser.add_argument("--ffmpeg", default=shutil.which("ffmpeg"), help="ffmpeg (default: from the PATH)")
    parser.add_argument("--list", action="store_true", help="print the command lines only")
    arguments = parser.parse_args()
    if not arguments.ffmpeg:
        sys.exit("peer_corpus: ffmpeg not found")
    folder = arguments.folder or (tempfile.mkdtemp(prefix="peer-corpus-") if not arguments.list else "FOLDER")
    if not arguments.list:
        os.makedirs(folder, exist_ok=True)

    source = os.path.join(folder, ".subtitles-source.srt")
    jobs = [(name, command(arguments.ffmpeg, name, args, folder)) for name, args in CORPUS]
    jobs += [(name, subtitle_command(arguments.ffmpeg, name, args, source, folder)) for name, args in SUBTITLE_FILES]
    if arguments.list:
        for name, line in jobs:
            print(f"{name}: {shlex.join(line)}")
        return 0

    with open(source, "w", encoding="utf-8") as text:
        text.write(SUBRIP)
    failed = []
    for name, line in jobs:
        if os.path.exists(os.path.join(folder, name)):
            continue
        result = subprocess.run(line, capture_output=True, check=False)
        if result.returncode != 0:
            failed.append(name)
            message = result.stderr.decode("utf-8", "replace").strip().splitlines()
            print(f"peer_corpus: {name} not made: {message[-1] if message else 'ffmpeg failed'}", file=sys.stderr)
            try:
                os.remove(os.path.join(folder, name))
            except FileNotFoundError:
                pass
    os.remove(source)
    print(f"{folder}: {len(jobs) - len(failed)} files")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
