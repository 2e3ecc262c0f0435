// A QuickTime / ISO base media file writer for tests. Box primitives follow the box header of ISO/IEC 14496-12
// (32-bit size and code, size 1 with a 64-bit size, full boxes with version and flags, "uuid" boxes with their
// 16-byte extended type); the movie builder wraps raw DV frames, one per sample, into a QuickTime movie laid out
// as Apple's QuickTime File Format documentation describes it. Its defaults follow the structure a common muxer
// writes for DV (ftyp "qt  ", "wide", mdat then moov, one video track, movie time scale 1000); its options
// reproduce the variants met in the field, and its hooks let tests add unknown or damaged boxes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trelvox_test {

// Big-endian appenders.
void Put_U8(std::string& out, uint8_t value);
void Put_U16(std::string& out, uint16_t value);
void Put_U24(std::string& out, uint32_t value); // the low 24 bits
void Put_U32(std::string& out, uint32_t value);
void Put_U64(std::string& out, uint64_t value);
// Four bytes of a box code or brand, any bytes ("dvc ", "url ", "\xA9nam"); throws std::invalid_argument unless
// code4 holds exactly four bytes.
void Put_Code(std::string& out, std::string_view code4);
// A Pascal string: a length byte, then the text. With field_size, zero-padded to that many bytes (length byte
// included; the text is cut to fit).
void Put_Pascal(std::string& out, std::string_view text, size_t field_size = 0);

// Four-character codes as text and as the big-endian number of their bytes ("moov" <-> 0x6D6F6F76).
std::string Box_Code(uint32_t code);
uint32_t Box_Code_Value(std::string_view code4);

// Whole boxes. Box throws std::length_error when the box does not fit a 32-bit size; Box64 always writes size
// field 1 followed by the 64-bit size.
std::string Box(std::string_view code4, std::string_view payload);
std::string Box64(std::string_view code4, std::string_view payload);
std::string Full_Box(std::string_view code4, uint8_t version, uint32_t flags, std::string_view payload);
std::string Uuid_Box(const std::array<uint8_t, 16>& uuid, std::string_view payload);

// Where a box lies in a byte string.
struct Box_Location {
    size_t Offset = 0;      // of its size field
    size_t Header_Size = 0; // 8, 16 with a 64-bit size, 16 more for a "uuid" box
    uint64_t Size = 0;      // of the whole box
    size_t Payload_Offset() const { return Offset + Header_Size; }
    size_t End() const { return Offset + static_cast<size_t>(Size); }
};

// The box at a path of codes separated by '/', each looked up among the boxes of its parent's payload, e.g.
// "moov/trak[1]/mdia/minf/stbl/stsz" (a bracketed index picks among boxes of the same code, from 0). Only plain
// containers can be passed through (not stsd, dref or meta, whose children follow fields of their own). Size 0
// runs to the end of the parent. No value when a box is missing or a size on the way does not fit.
std::optional<Box_Location> Find_Box(std::string_view data, std::string_view path);

// A movie box holding the given movie box compressed: cmov > dcom "zlib" + cmvd (the inflated size, then the zlib
// stream).
std::string Compress_Moov(const std::string& moov);

// ---- DV movies ----

struct Ftyp_Box {
    std::string Major_Brand = "qt  ";
    uint32_t Minor_Version = 0x200;
    std::vector<std::string> Compatible_Brands = {"qt  "};
};

struct Stts_Entry {
    uint32_t Count = 0;
    uint32_t Duration = 0; // media time scale units
};

struct Edit_Entry {
    uint32_t Duration = 0;   // movie time scale units
    int32_t Media_Time = 0;  // -1: an empty edit
    uint32_t Rate = 0x10000; // 16.16
};

// A PCM audio track: stereo 16-bit little-endian samples ("sowt") at 48000 Hz unless changed, media time scale =
// sample rate, one sample per channel group (stsz of constant size Channels x 2, stts of duration 1), as QuickTime
// writes uncompressed sound. One audio chunk per video chunk.
struct Pcm_Audio_Track {
    // Audio bytes per video frame: each chunk holds those of the video chunk it goes with. 7680: 1920 stereo
    // 16-bit samples, 48000 Hz at 25 frames per second.
    uint32_t Bytes_Per_Video_Frame = 7680;
    // Given: the audio samples of each chunk (one entry per video chunk) instead of Bytes_Per_Video_Frame.
    std::vector<uint32_t> Chunk_Samples;
    // Chunk i right after video chunk i (V0 A0 V1 A1 ...); false: every audio chunk after every video chunk.
    bool Interleaved = true;
    std::string Sample_Entry_Code = "sowt";
    uint16_t Channels = 2;
    uint16_t Bits_Per_Sample = 16;  // the sound description's sample size; a sample is Channels x this / 8 bytes
    uint32_t Sample_Rate = 48000;   // below 65536 (16.16 in the sound description); also the media time scale
    std::string Sample_Entry_Boxes; // appended to the sound description ("chan", ...)
    std::string Handler_Name = "SoundHandler";
    uint16_t Alternate_Group = 1;
    std::string Data; // given: the audio bytes, of the size the chunks hold; otherwise a byte ramp
    // Given: coded samples of these sizes (listed in stsz, Data holds them all, Chunk_Samples or one chunk counts
    // them), each of Sample_Duration media units, in place of Channels x 2-byte samples.
    std::vector<uint32_t> Sample_Sizes;
    uint32_t Sample_Duration = 1;
};

// An IAMF track: sample entry "iamf" with an "iacb" box holding the configuration OBUs, one sample per temporal
// unit (each of frame_samples at 48000 Hz), all in one chunk.
Pcm_Audio_Track Iamf_Audio_Track(const std::string& config_obus, const std::vector<std::string>& samples,
                                 uint32_t frame_samples = 960);

// A QuickTime time-code track: sample entry "tmcd" and one 4-byte sample holding the frame count of the first
// frame; the video track refers to it through tref/tmcd. Its track ID is the next free one, its sample comes
// first in mdat.
struct Timecode_Track {
    uint32_t Flags = 0;                     // 1 drop frame, 2 24-hour maximum, 4 negative times allowed, 8 counter
    std::optional<uint32_t> Time_Scale;     // default: the video's media time scale
    std::optional<uint32_t> Frame_Duration; // default: the video's first sample duration
    uint8_t Number_Of_Frames = 25;          // frames per second, rounded up
    uint32_t Start_Frame = 0;               // the sample
    std::string Handler_Name = "TimeCodeHandler";
    uint16_t Language = 0;
};

struct Dv_Movie_Options {
    // Video samples: the DV bytes cut in samples of Frame_Size (or of Sample_Sizes when given; their sum must be
    // the DV size), one sample description.
    uint32_t Frame_Size = 144000;
    std::vector<uint32_t> Sample_Sizes;
    std::string Sample_Entry_Code = "dvcp";
    uint16_t Width = 720;
    uint16_t Height = 576;
    std::string Compressor_Name = "DV/DVCPRO - PAL"; // up to 31 bytes
    std::string Vendor = "appl";                     // 4 bytes; empty writes 0
    uint32_t Temporal_Quality = 0x200;
    uint32_t Spatial_Quality = 0x200;
    std::string Sample_Entry_Boxes; // appended to the image description ("pasp", "fiel", "colr", ...)
    uint32_t Tkhd_Flags = 3;        // track enabled, in movie

    // File layout.
    std::optional<Ftyp_Box> Ftyp = Ftyp_Box{}; // none: no ftyp (older QuickTime files)
    bool Wide_Box = true;                      // "wide" before mdat
    bool Mdat_64 = false;                      // mdat with a 64-bit size, in place of wide + 32-bit header
    bool Moov_First = false;                   // moov before mdat

    // Timing. Stts empty: one entry, every sample of Sample_Duration. 12800 / 512 is 25 frames per second in
    // the time scale such muxers pick for 1/25; 30000 / 1001 for 525/60.
    uint32_t Movie_Time_Scale = 1000;
    uint32_t Media_Time_Scale = 12800;
    uint32_t Sample_Duration = 512;
    std::vector<Stts_Entry> Stts;
    // Default: the stts total in mdhd, converted to the movie time scale rounding up in tkhd, the longest track
    // in mvhd.
    std::optional<uint64_t> Mvhd_Duration;
    std::optional<uint64_t> Tkhd_Duration;
    std::optional<uint64_t> Mdhd_Duration;
    bool Version_1_Headers = false; // mvhd, tkhd, mdhd of version 1 (64-bit times); also when a value needs it
    uint16_t Language = 0x7FFF;     // mdhd of the video and audio tracks (0x7FFF: no language given)
    std::string Handler_Name = "VideoHandler";
    std::string Data_Reference_Code = "alis"; // the self-contained data reference (flags 1) and its data handler
    bool Edit_Lists = false;                  // each track: one edit of its whole duration
    std::vector<Edit_Entry> Video_Edit_List;  // the video track's edits, over Edit_Lists

    // Sample table.
    uint32_t Samples_Per_Chunk = 1; // the last chunk may hold fewer
    bool Use_Co64 = false;
    bool Stts_Before_Stsd = false;    // stts, stsd, stsc, stsz, chunk offsets
    bool Sample_Sizes_Listed = false; // stsz with one size per sample (always with Sample_Sizes)

    // Further video tracks after the first, each a copy of it (track IDs 2, 3 ...) reading the same samples.
    uint32_t Video_Track_Copies = 0;

    std::optional<Pcm_Audio_Track> Audio;   // track after the video tracks
    std::optional<Timecode_Track> Timecode; // track after the others

    // moov > cmov > dcom "zlib" + cmvd (uncompressed size, then the zlib stream of the whole moov box). Before
    // mdat, a "free" box may follow it: the chunk offsets change the compressed size they depend on.
    bool Compressed_Header = false;

    // Raw bytes: after the video stbl's boxes, after the video trak's boxes, after moov's traks, right after
    // ftyp, at the end of the file.
    std::string Extra_Stbl_Boxes;
    std::string Extra_Track_Boxes;
    std::string Extra_Moov_Boxes;
    std::string Extra_Top_Level_Boxes_Before;
    std::string Extra_Top_Level_Boxes_After;
};

// 525/60 DV at 25 Mbit/s: "dvc ", 720 x 480, 120000-byte frames, 30000 / 1001.
Dv_Movie_Options Ntsc_Dv_Movie_Options();

// Where the builder put things, absolute file offsets.
struct Dv_Movie_Layout {
    std::vector<uint64_t> Sample_Offsets; // each DV sample
    std::vector<uint64_t> Chunk_Offsets;  // video chunk offsets, as in stco / co64
    std::vector<uint64_t> Audio_Chunk_Offsets;
    std::optional<uint64_t> Timecode_Sample_Offset;
    uint64_t Mdat_Offset = 0;
    uint64_t Mdat_Size = 0;
    uint64_t Moov_Offset = 0;
    uint64_t Moov_Size = 0; // as stored: the cmov form when compressed
};

struct Dv_Movie {
    std::string Bytes;
    Dv_Movie_Layout Layout;
};

// Throws std::invalid_argument for options that cannot describe the DV bytes (sizes that do not add up, codes
// that are not four bytes, offsets past 32 bits without co64).
Dv_Movie Build_Dv_Movie(const std::string& dv, const Dv_Movie_Options& options = {});
std::string Make_Dv_Movie(const std::string& dv, const Dv_Movie_Options& options = {});

// ---- Compressed audio movies ----

// An ISO base media file of one sound track whose samples are given whole (access units of a compressed
// format): ftyp, mdat with every sample in one chunk, then moov. The sample entry is a sound description of
// version 0 followed by Sample_Entry_Boxes ("esds" ...).
struct Mp4_Audio_Movie_Options {
    std::vector<std::string> Samples;
    std::string Sample_Entry_Code = "mp4a";
    std::string Sample_Entry_Boxes;
    uint16_t Channels = 2;
    uint32_t Sample_Rate = 48000;              // also the media time scale
    uint32_t Sample_Duration = 1024;           // when Stts is empty: one entry for every sample
    std::vector<Stts_Entry> Stts;              //
    std::optional<std::vector<uint32_t>> Stss; // sync sample numbers from 1; none: no "stss"
    std::string Stbl_Boxes;                    // appended to the sample table ("sgpd", "sbgp" ...)
    std::string Major_Brand = "mp42";
};
std::string Make_Mp4_Audio_Movie(const Mp4_Audio_Movie_Options& options);

} // namespace trelvox_test
