#!/usr/bin/env python3
"""Compares what the library says of media files with what ffprobe says of them: a developer's check, not a test.

    scripts/peer_check.py [--print-report PATH] [--ffprobe PATH] [--quiet] FILE_OR_FOLDER...

Each file (a folder: its files, recursively, in name order) is described by the library (`print_report JSON`, built
by the default preset as build/tests/print_report) and by `ffprobe -show_format -show_streams`. For the fields both
tools give, each value is counted as agreeing, differing, or missing on one side: the General format (through a
small table of names), duration (within 1 % or one frame), overall bit rate (within 1 %), the number of video, audio
and text streams, and per stream (the n-th of a kind against the n-th of that kind) the format, codec ID, width,
height, display aspect ratio, frame rate, frame count, sampling rate, channels, bit depth, language and title, and
the first time code of the file. Every difference and every missing value is listed under its file; a line per
file and a total give the counts. Without ffprobe on the PATH, only the library's values are listed.

The exit code is 0 when every file could be described by the library, else 1; differences do not change it.
scripts/peer_corpus.py writes a corpus of short files over the containers ffmpeg writes (see its first lines).
"""

import argparse
import json
import math
import os
import shutil
import subprocess
import sys
from fractions import Fraction

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_PRINT_REPORT = os.path.join(os.path.dirname(HERE), "build", "tests", "print_report")

# ffprobe's format names (the first of its list is enough) and the General "Format" values that mean the same.
FORMAT_NAMES = {
    "mov": {"MPEG-4", "QuickTime", "HEIF"},
    "matroska": {"Matroska", "WebM"},
    "avi": {"AVI"},
    "mxf": {"MXF"},
    "mxf_d10": {"MXF"},
    "mpegts": {"MPEG-TS", "BDAV", "MPEG-TS 188+16"},
    "mpeg": {"MPEG-PS"},
    "mpegvideo": {"MPEG Video"},
    "h263": {"H.263"},
    "h264": {"AVC"},
    "hevc": {"HEVC"},
    "flv": {"Flash Video"},
    "asf": {"Windows Media"},
    "wav": {"Wave", "RF64", "BW64"},
    "w64": {"Wave64"},
    "aiff": {"AIFF"},
    "ogg": {"Ogg"},
    "rm": {"RealMedia"},
    "ivf": {"IVF"},
    "dv": {"DV"},
    "swf": {"ShockWave"},
    "nut": {"Nut"},
    "gxf": {"GXF"},
    "wtv": {"WTV"},
    "flac": {"FLAC"},
    "mp3": {"MPEG Audio"},
    "aac": {"ADTS", "AAC"},
    "ac3": {"AC-3"},
    "eac3": {"E-AC-3"},
    "truehd": {"MLP FBA"},
    "mlp": {"MLP"},
    "spdif": {"SMPTE ST 337"},
    "jpeg_pipe": {"JPEG"},
    "j2k_pipe": {"JPEG 2000"},
    "png_pipe": {"PNG"},
    "image2": {"JPEG", "JPEG 2000", "PNG", "DPX", "EXR", "TGA"},
    "bmp_pipe": {"Bitmap"},
    "dpx_pipe": {"DPX"},
    "exr_pipe": {"EXR"},
    "gif": {"GIF"},
    "pcx_pipe": {"PCX"},
    "tiff_pipe": {"TIFF"},
    "webp_pipe": {"WebP"},
    "srt": {"SubRip"},
    "webvtt": {"WebVTT"},
    "scc": {"SCC"},
    "loas": {"LATM"},
    "obu": {"AV1"},
    "av1": {"AV1"},
    "dash": {"DASH MPD"},
    "hls": {"HLS"},
    "wv": {"WavPack"},
    "yuv4mpegpipe": {"YUV4MPEG2"},
}

# ffprobe's codec names and the stream "Format" values that mean the same.
CODEC_NAMES = {
    "h264": {"AVC"},
    "rawvideo": {"YUV", "RGB"},
    "hevc": {"HEVC"},
    "mpeg1video": {"MPEG Video"},
    "mpeg2video": {"MPEG Video"},
    "mpeg4": {"MPEG-4 Visual"},
    "msmpeg4v2": {"MS-MPEG4 v2"},
    "msmpeg4v3": {"MS-MPEG4 v3"},
    "dnxhd": {"VC-3"},
    "qtrle": {"RLE"},
    "dvvideo": {"DV"},
    "mjpeg": {"JPEG"},
    "ra_144": {"VSELP"},
    "jpeg2000": {"JPEG 2000"},
    "prores": {"ProRes"},
    "vp8": {"VP8"},
    "vp9": {"VP9"},
    "av1": {"AV1"},
    "theora": {"Theora"},
    "wmv1": {"WMV1"},
    "wmv2": {"WMV2"},
    "wmv3": {"VC-1"},
    "vc1": {"VC-1"},
    "flv1": {"Sorenson Spark", "H.263"},
    "h263": {"H.263"},
    "rv10": {"RealVideo 1"},
    "rv20": {"RealVideo 2"},
    "ffv1": {"FFV1"},
    "png": {"PNG"},
    "pcm_alaw": {"G.711"},
    "pcm_mulaw": {"G.711"},
    "mp1": {"MPEG Audio"},
    "mp2": {"MPEG Audio"},
    "mp3": {"MPEG Audio"},
    "aac": {"AAC"},
    "ac3": {"AC-3"},
    "eac3": {"E-AC-3"},
    "dts": {"DTS"},
    "truehd": {"MLP FBA"},
    "flac": {"FLAC"},
    "opus": {"Opus"},
    "vorbis": {"Vorbis"},
    "wmav1": {"WMA"},
    "wmav2": {"WMA"},
    "real_144": {"VSELP"},
    "cook": {"Cooker"},
    "mov_text": {"Timed Text"},
    "subrip": {"SubRip", "UTF-8"},
    "ass": {"ASS"},
    "dvd_subtitle": {"RLE"},
    "dvb_subtitle": {"DVB Subtitle"},
    "eia_608": {"EIA-608"},
    "aac_latm": {"AAC"},
    "webvtt": {"WebVTT"},
    "hdmv_pgs_subtitle": {"PGS"},
    "ttml": {"TTML"},
}

# ISO 639-2 codes (bibliographic and terminology) of the common languages and the ISO 639-1 codes of the same.
LANGUAGES = {
    "eng": "en", "fra": "fr", "fre": "fr", "deu": "de", "ger": "de", "spa": "es", "ita": "it", "por": "pt",
    "nld": "nl", "dut": "nl", "jpn": "ja", "zho": "zh", "chi": "zh", "rus": "ru", "ara": "ar", "kor": "ko",
    "pol": "pl", "swe": "sv", "nor": "no", "dan": "da", "fin": "fi", "ces": "cs", "cze": "cs", "hun": "hu",
    "tur": "tr", "ell": "el", "gre": "el", "heb": "he", "hin": "hi",
}

TRACK_KINDS = (("video", "Video"), ("audio", "Audio"), ("subtitle", "Text"))


class Counts:
    def __init__(self):
        self.agree = 0
        self.differ = 0
        self.missing_library = 0
        self.missing_ffprobe = 0

    def add(self, other):
        self.agree += other.agree
        self.differ += other.differ
        self.missing_library += other.missing_library
        self.missing_ffprobe += other.missing_ffprobe

    def text(self):
        return (f"{self.agree} agree, {self.differ} differ, {self.missing_library} missing in the library, "
                f"{self.missing_ffprobe} missing in ffprobe")


def number(text):
    try:
        value = float(text)
    except (TypeError, ValueError):
        return None
    return value if math.isfinite(value) else None


def ratio(text):
    """ "25/1", "4:3", "1.333" as a number; None for "0/0", "N/A" or nothing."""
    if text is None:
        return None
    text = str(text).replace(":", "/")
    try:
        value = Fraction(text)
    except (ValueError, ZeroDivisionError):
        return None
    return float(value) if value != 0 else None


def library_report(print_report, path):
    result = subprocess.run([print_report, "JSON", path], capture_output=True, check=False)
    if result.returncode != 0:
        return None
    try:
        media = json.loads(result.stdout.decode("utf-8", "replace")).get("media")
    except json.JSONDecodeError:
        return None
    if not media:
        return None
    tracks = media.get("track", [])
    return tracks if isinstance(tracks, list) else [tracks]


# ffprobe may wait for ever on some inputs (a manifest whose segments it keeps asking for): it gets this long.
FFPROBE_SECONDS = 120


def ffprobe_report(ffprobe, path):
    try:
        result = subprocess.run([ffprobe, "-v", "error", "-of", "json", "-show_format", "-show_streams", path],
                                capture_output=True, check=False, timeout=FFPROBE_SECONDS)
    except subprocess.TimeoutExpired:
        return None
    if result.returncode != 0:
        return None
    try:
        return json.loads(result.stdout.decode("utf-8", "replace"))
    except json.JSONDecodeError:
        return None


class File_Check:
    def __init__(self, name):
        self.name = name
        self.counts = Counts()
        self.lines = []

    def compare(self, label, ours, theirs, same):
        """Counts one field; ours and theirs are None when a side does not give it (neither: not counted)."""
        if ours is None and theirs is None:
            return
        if ours is None:
            self.counts.missing_library += 1
            self.lines.append(f"  missing in the library: {label} (ffprobe {theirs})")
        elif theirs is None:
            self.counts.missing_ffprobe += 1
            self.lines.append(f"  missing in ffprobe: {label} (library {ours})")
        elif same(ours, theirs):
            self.counts.agree += 1
        else:
            self.counts.differ += 1
            self.lines.append(f"  differ: {label}: library {ours}, ffprobe {theirs}")


def equal_text(a, b):
    return str(a).strip() == str(b).strip()


def within(tolerance):
    def same(a, b):
        x, y = number(a), number(b)
        return x is not None and y is not None and abs(x - y) <= tolerance * max(abs(x), abs(y))
    return same


def same_language(ours, theirs):
    a, b = str(ours).lower(), str(theirs).lower()
    return LANGUAGES.get(a, a) == LANGUAGES.get(b, b) or a.split("-")[0] == LANGUAGES.get(b, b)


def kept(value):
    """A value of ffprobe that says something."""
    if value is None or value in ("N/A", "unknown", "und", "0/0", ""):
        return None
    return value


def check_file(path, print_report, ffprobe):
    check = File_Check(path)
    tracks = library_report(print_report, path)
    if tracks is None:
        check.lines.append("  the library could not describe the file")
        return check, False
    by_kind = {}
    for track in tracks:
        by_kind.setdefault(track.get("@type"), []).append(track)
    general = (by_kind.get("General") or [{}])[0]
    # A still picture is an Image stream here and a video stream of one frame for ffprobe, whose duration, bit rate
    # and frame rate are those of its picture demuxer's default rate: the picture is compared as the video stream,
    # without them.
    still = not by_kind.get("Video") and bool(by_kind.get("Image"))
    if still:
        by_kind["Video"] = by_kind["Image"]
    probe = ffprobe_report(ffprobe, path) if ffprobe else None
    if probe is None:
        if ffprobe:
            check.lines.append("  ffprobe could not describe the file")
        for kind, items in by_kind.items():
            check.lines.append(f"  {kind}: {len(items)}")
        return check, True

    format_ = probe.get("format", {})
    streams = [s for s in probe.get("streams", []) if not s.get("disposition", {}).get("attached_pic")]

    # General.
    probe_format = kept(format_.get("format_name"))
    if probe_format:
        names = set()
        for name in probe_format.split(","):
            names |= FORMAT_NAMES.get(name, set())
        check.compare("General format", general.get("Format"), probe_format,
                      lambda ours, theirs: ours in names or ours.lower() in theirs.lower().split(","))
    videos = [s for s in streams if s.get("codec_type") == "video"]
    frame_rate = None
    for video in videos:
        frame_rate = ratio(kept(video.get("avg_frame_rate"))) or ratio(kept(video.get("r_frame_rate")))
        if frame_rate:
            break

    def same_duration(ours, theirs):
        x, y = number(ours), number(theirs)
        if x is None or y is None:
            return False
        return abs(x - y) <= max(0.01 * max(x, y), 1 / frame_rate if frame_rate else 0) + 1e-6

    if not still:
        check.compare("General duration", general.get("Duration"), kept(format_.get("duration")), same_duration)
        check.compare("General overall bit rate", general.get("OverallBitRate"), kept(format_.get("bit_rate")),
                      within(0.01))
    for probe_kind, kind in TRACK_KINDS:
        ours = len(by_kind.get(kind, []))
        theirs = sum(1 for s in streams if s.get("codec_type") == probe_kind)
        check.compare(f"{kind} streams", ours if ours or theirs else None, theirs if ours or theirs else None,
                      equal_text)

    # Streams, the n-th of a kind against the n-th.
    for probe_kind, kind in TRACK_KINDS:
        ours_list = by_kind.get(kind, [])
        theirs_list = [s for s in streams if s.get("codec_type") == probe_kind]
        for index in range(min(len(ours_list), len(theirs_list))):
            ours, theirs = ours_list[index], theirs_list[index]
            label = f"{kind} {index}"
            tags = {k.lower(): v for k, v in (theirs.get("tags") or {}).items()}
            codec = kept(theirs.get("codec_name"))
            check.compare(f"{label} format", ours.get("Format"), codec,
                          lambda o, t: o in CODEC_NAMES.get(t, set()) or o.lower() == t.lower() or
                          (t.startswith("pcm_") and o == "PCM"))
            tag = kept(theirs.get("codec_tag_string"))
            if tag and "[" in tag:
                tag = None  # a numeric tag ffprobe cannot print
            # The library names an MPEG-4 sample entry with its object type ("mp4a-40-2"), ffprobe by its code.
            check.compare(f"{label} codec ID", ours.get("CodecID") if tag else None, tag,
                          lambda o, t: o.strip().lower() == t.strip().lower() or
                          o.strip().lower().startswith(t.strip().lower() + "-"))
            check.compare(f"{label} width", ours.get("Width"), kept(theirs.get("width")), equal_text)
            check.compare(f"{label} height", ours.get("Height"), kept(theirs.get("height")), equal_text)
            check.compare(f"{label} display aspect ratio", ours.get("DisplayAspectRatio"),
                          kept(theirs.get("display_aspect_ratio")),
                          lambda o, t: ratio(o) is not None and ratio(t) is not None and
                          abs(ratio(o) - ratio(t)) <= 0.01)
            if kind == "Video" and not still:
                rate = kept(theirs.get("avg_frame_rate")) or kept(theirs.get("r_frame_rate"))
                check.compare(f"{label} frame rate", ours.get("FrameRate"), rate,
                              lambda o, t: number(o) is not None and ratio(t) is not None and
                              abs(number(o) - ratio(t)) <= 0.001 * ratio(t) + 0.0005)
                check.compare(f"{label} frame count", ours.get("FrameCount"), kept(theirs.get("nb_frames")),
                              equal_text)
            if kind == "Audio":
                check.compare(f"{label} sampling rate", ours.get("SamplingRate"), kept(theirs.get("sample_rate")),
                              within(0))
                check.compare(f"{label} channels", ours.get("Channels"), kept(theirs.get("channels")), equal_text)
            depth = kept(theirs.get("bits_per_raw_sample")) or kept(theirs.get("bits_per_sample"))
            if depth in (0, "0"):
                depth = None
            check.compare(f"{label} bit depth", ours.get("BitDepth"), depth, equal_text)
            check.compare(f"{label} language", ours.get("Language"), kept(tags.get("language")), same_language)
            check.compare(f"{label} title", ours.get("Title"), kept(tags.get("title")), equal_text)

    # The first time code of the file.
    ours_timecode = None
    for track in tracks:
        if track.get("TimeCode_FirstFrame"):
            ours_timecode = track["TimeCode_FirstFrame"]
            break
    theirs_timecode = kept((format_.get("tags") or {}).get("timecode"))
    if theirs_timecode is None:
        for stream in probe.get("streams", []):
            theirs_timecode = kept((stream.get("tags") or {}).get("timecode"))
            if theirs_timecode:
                break
    check.compare("time code", ours_timecode, theirs_timecode, equal_text)
    return check, True


def files_of(names):
    for name in names:
        if os.path.isdir(name):
            for folder, subfolders, files in os.walk(name):
                subfolders[:] = sorted(d for d in subfolders if not d.startswith("."))
                for file in sorted(files):
                    if not file.startswith("."):
                        yield os.path.join(folder, file)
        else:
            yield name


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("names", nargs="+", metavar="FILE_OR_FOLDER")
    parser.add_argument("--print-report", default=DEFAULT_PRINT_REPORT, help="the library's report tool")
    parser.add_argument("--ffprobe", default=shutil.which("ffprobe"), help="ffprobe (default: from the PATH)")
    parser.add_argument("--quiet", action="store_true", help="only the line of each file and the total")
    arguments = parser.parse_args()
    if not os.access(arguments.print_report, os.X_OK):
        sys.exit(f"peer_check: {arguments.print_report} not found (build the default preset first)")
    if not arguments.ffprobe:
        print("peer_check: ffprobe not found, only the library's values are listed")

    total = Counts()
    files = 0
    all_described = True
    for path in files_of(arguments.names):
        check, described = check_file(path, arguments.print_report, arguments.ffprobe)
        all_described = all_described and described
        files += 1
        total.add(check.counts)
        print(f"{path}: {check.counts.text()}")
        if not arguments.quiet:
            for line in check.lines:
                print(line)
    print(f"Total ({files} files): {total.text()}")
    return 0 if all_described else 1


if __name__ == "__main__":
    sys.exit(main())
