// Small media files of the fixtures that a package target writes under names its documents refer to, so that such
// a file is one its format's parser takes at once and the target's time goes to the document and to the resolver;
// where a target keeps the input's own bytes as a referenced file, they go under other names, for the files that no
// parser may take. The bytes are read from tests/fixtures when the build is configured (fuzz/CMakeLists.txt).
#pragma once

#include <cstddef>
#include <cstdint>

namespace trelvox_fuzz {

struct Media_Bytes {
    const std::uint8_t* Data;
    std::size_t Size;
};

extern const Media_Bytes Dv_Clip;           // ffmpeg-ntsc-3.dv, its first 2,000 bytes (25 DIF blocks)
extern const Media_Bytes Ismv_Movie;        // ism-a.ismv, its "ftyp" and "moov": a video and an audio track, no sample
extern const Media_Bytes Mp4_Audio_Init;    // dash-numbered/init-1.m4s, the initialization of an AAC track
extern const Media_Bytes Mp4_Audio_Segment; // dash-numbered/chunk-1-00005.m4s, a media segment of that track
extern const Media_Bytes Mp4_Video_Init;    // dash-numbered/init-0.m4s, the initialization of an AVC track
extern const Media_Bytes Mxf_Header;        // mxf-mpeg2-422-2.mxf, its header partition (6,144 bytes)
extern const Media_Bytes Srt_Cues;          // s.srt
extern const Media_Bytes Ts_Segment;        // hls-media/seg000.ts, its first 20 packets (SDT, PAT, PMT, then video)

} // namespace trelvox_fuzz
