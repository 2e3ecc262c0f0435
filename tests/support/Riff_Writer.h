// RIFF writer for the tests: chunks, lists and forms; AVI files wrapping DV frames (type 1 "iavs" and type 2
// "vids"/"dvsd", old index "idx1", OpenDML 1.02 indexes and "AVIX" continuation forms, as Microsoft's AVI RIFF
// reference and the OpenDML AVI File Format Extensions describe them); WAVE-family chunks (EBU Tech 3285 "bext",
// EBU Tech 3306 RF64 "ds64", ITU-R BS.2088 BW64 "chna", "axml", "bxml").
//
// Everything returns byte strings. All numbers are little-endian unless a name says otherwise. Functions throw
// std::invalid_argument when a four-character code does not have four bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace riff_writer {

// ---- Bytes ----

std::string Le16(uint16_t value);
std::string Le32(uint32_t value);
std::string Le64(uint64_t value);
std::string Be16(uint16_t value);
std::string Be32(uint32_t value);
// The four bytes of a code, checked.
std::string Fourcc(std::string_view code4);

// ---- Chunks ----

// id, 32-bit size of the payload, payload, and a pad byte (0) when the payload is odd and pad is set. Throws
// std::length_error when the payload does not fit a 32-bit size.
std::string Chunk(std::string_view id4, std::string_view payload, bool pad = true);
// The same with any declared size, whatever the payload holds (hostile sizes, 0xFFFFFFFF of RF64).
std::string Chunk_With_Size(std::string_view id4, uint32_t declared_size, std::string_view payload, bool pad = false);
// "LIST" or "RIFF" (or "RF64", "BW64") + size + type + children (already whole chunks, padded as they should be).
std::string List(std::string_view list_or_form_id4, std::string_view type4, std::string_view children);
std::string List_With_Size(std::string_view list_or_form_id4, uint32_t declared_size, std::string_view type4,
                           std::string_view children);
// A movi chunk id: the stream number as two decimal digits, then the two type characters ("00dc", "11wb").
std::string Stream_Chunk_Id(unsigned stream, std::string_view type2);

// Where a chunk lies in a file.
struct Chunk_Location {
    uint64_t Offset = 0; // of its id
    uint32_t Size = 0;   // declared payload size
    std::string Id;      // the chunk id; for a list or form its id ("LIST", "RIFF", ...)
    std::string Type;    // list and form type ("movi", "AVI "), empty for a plain chunk
    unsigned Level = 0;  // 0 for a form at the top of the file
    uint64_t Payload_Offset() const { return Offset + 8; }
};

// Walks the whole chunk tree (forms and LISTs are entered, pad bytes assumed) and answers every chunk, list or
// form whose id or list type is id4, in file order. Stops quietly at the first chunk that does not fit.
std::vector<Chunk_Location> Find_Chunks(std::string_view file, std::string_view id4);

// ---- AVI structures (payloads) ----

std::string Avih_Payload(uint32_t microsec_per_frame, uint32_t max_bytes_per_sec, uint32_t flags, uint32_t total_frames,
                         uint32_t streams, uint32_t suggested_buffer_size, uint32_t width, uint32_t height);
// AVIF_ flags of avih.
constexpr uint32_t Avif_Has_Index = 0x10;
constexpr uint32_t Avif_Is_Interleaved = 0x100;

// BITMAPINFOHEADER, 40 bytes.
std::string Bitmap_Info_Header(uint32_t width, uint32_t height, std::string_view compression4, uint16_t bit_count = 24,
                               uint32_t size_image = 0);
// WAVEFORMATEX: 16 bytes (PCMWAVEFORMAT) without extra; with extra, cbSize = extra's size and extra follows. A
// given cb_size is written instead of extra's size (and forces the cbSize field even without extra).
std::string Wave_Format_Ex(uint16_t format_tag, uint16_t channels, uint32_t sampling_rate, uint32_t avg_bytes_per_sec,
                           uint16_t block_align, uint16_t bits_per_sample, std::string_view extra = {},
                           std::optional<uint16_t> cb_size = std::nullopt);
// PCM (tag 1): block align and byte rate from the channels and bits; 16 bytes, or 18 with cb_size.
std::string Wave_Format_Pcm(uint16_t channels, uint32_t sampling_rate, uint16_t bits_per_sample, bool cb_size = false);
// KSDATAFORMAT_SUBTYPE_PCM, {00000001-0000-0010-8000-00AA00389B71}, as stored.
std::string Ksdataformat_Subtype_Pcm();
// WAVE_FORMAT_EXTENSIBLE (tag 0xFFFE, cbSize 22): 40 bytes. valid_bits 0: the container's bits.
std::string Wave_Format_Extensible(uint16_t channels, uint32_t sampling_rate, uint16_t bits_per_sample,
                                   uint32_t channel_mask, uint16_t valid_bits = 0,
                                   std::string_view sub_format16 = Ksdataformat_Subtype_Pcm());

// The DV pack payload (PC1-PC4, the 4 bytes after the type byte) of the first pack of that type found in the
// frame: 0x50 / 0x51 in the audio blocks, 0x60 / 0x61 in the VAUX blocks (IEC 61834-4); second_half looks only
// in the second half of the DIF sequences (the second audio channel pair). No value when absent.
std::optional<std::array<uint8_t, 4>> Dv_Pack_Payload(std::string_view frame, uint8_t pack_type,
                                                      bool second_half = false);
// DVINFO, 32 bytes: AAUX source, AAUX source control, the same two of the second half of the DIF sequences,
// VAUX source, VAUX source control, two reserved words (0). Packs not found are written as 0xFFFFFFFF.
std::string Dvinfo_Payload(std::string_view frame);

// vprp (OpenDML): the frame's size and aspect ratio, then fields entries of height / fields lines each, no
// offsets. refresh_rate: frames per second rounded (as common muxers write it); video_standard 0 unknown, 1 PAL,
// 2 NTSC.
std::string Vprp_Payload(uint32_t width, uint32_t height, uint32_t refresh_rate, uint32_t fields = 1,
                         uint16_t aspect_x = 4, uint16_t aspect_y = 3, uint32_t video_standard = 0);
std::string Dmlh_Payload(uint32_t grand_frames);

struct Idx1_Entry {
    std::string Id;        // chunk id
    uint32_t Flags = 0x10; // AVIIF_KEYFRAME
    uint32_t Offset = 0;   // of the chunk's id: from the "movi" type code, or absolute
    uint32_t Size = 0;     // payload size
};
std::string Idx1_Payload(const std::vector<Idx1_Entry>& entries);

// OpenDML index of indexes ("indx" in a strl): LongsPerEntry 4, IndexSubType 0, IndexType 0.
struct Super_Index_Entry {
    uint64_t Offset = 0;   // absolute, of the standard index chunk's id
    uint32_t Size = 0;     // of the standard index chunk, header included
    uint32_t Duration = 0; // in stream ticks

    bool operator==(const Super_Index_Entry&) const = default;
};
// entries_in_use: a given value is written instead of the entry count (hostile tests).
std::string Super_Index_Payload(std::string_view chunk_id4, const std::vector<Super_Index_Entry>& entries,
                                std::optional<uint32_t> entries_in_use = std::nullopt);
// OpenDML standard index ("ix00"): LongsPerEntry 2, IndexSubType 0, IndexType 1.
struct Standard_Index_Entry {
    uint32_t Offset = 0; // from BaseOffset to the chunk's payload (8 bytes after its id)
    uint32_t Size = 0;   // payload size; bit 31 set: not a key frame
};
std::string Standard_Index_Payload(std::string_view chunk_id4, uint64_t base_offset,
                                   const std::vector<Standard_Index_Entry>& entries,
                                   std::optional<uint32_t> entries_in_use = std::nullopt);

// ---- AVI files ----

// One stream: its strl and its chunks.
struct Avi_Stream {
    // strh
    std::string Type = "vids";    // fccType
    std::string Handler = "dvsd"; // fccHandler, four bytes
    uint32_t Flags = 0;
    uint16_t Priority = 0;
    uint16_t Language = 0;
    uint32_t Initial_Frames = 0;
    uint32_t Scale = 1;
    uint32_t Rate = 25;
    uint32_t Start = 0;
    std::optional<uint32_t> Length; // default: the chunk count, or the payload bytes / Sample_Size
    uint32_t Suggested_Buffer_Size = 0;
    uint32_t Quality = 0xFFFFFFFF;
    uint32_t Sample_Size = 0;
    std::array<int16_t, 4> Frame = {0, 0, 0, 0}; // rcFrame: left, top, right, bottom
    std::optional<std::string> Strh;             // given: this strh payload instead of the fields above

    std::optional<std::string> Format = std::string(); // strf payload (empty: an empty strf); none: no strf
    std::string Vprp;                                  // vprp payload; empty: no vprp
    std::string Name;                                  // strn text (a NUL is added); empty: no strn
    std::string Extra_Strl_Chunks;                     // whole chunks appended to the strl

    // movi chunks, ids Stream_Chunk_Id(stream number, Chunk_Type). An empty chunk is written with size 0 and
    // indexed with size 0: a dropped frame.
    std::string Chunk_Type = "dc";
    std::vector<std::string> Chunks;
    bool Key_Frames = true; // index flags; false: idx1 flags 0, bit 31 in standard index sizes
};

struct Avi_Layout {
    std::string Form_Type = "AVI "; // of the first form ("ON2f" for such files)

    // avih. Defaults: 1000000 x Scale / Rate of stream 0 rounded; the chunk count of stream 0 in the first form;
    // the stream count; HasIndex when an idx1 or OpenDML index is written, IsInterleaved when Interleaved; the
    // width and height of stream 0's BITMAPINFOHEADER ("vids", or "iavs" of 72 bytes).
    std::optional<uint32_t> Microsec_Per_Frame;
    std::optional<uint32_t> Total_Frames;
    std::optional<uint32_t> Streams_Count;
    std::optional<uint32_t> Avih_Flags;
    uint32_t Max_Bytes_Per_Sec = 0;
    uint32_t Suggested_Buffer_Size = 0;
    std::optional<uint32_t> Width;
    std::optional<uint32_t> Height;
    std::optional<std::string> Avih; // given: this avih payload instead

    // Chunk order in movi. Interleaved: chunk j of a stream of n chunks comes at time j / n, streams in order at
    // equal times (3 video and 6 audio chunks give V A A V A A V A A). Not interleaved: all chunks of stream 0,
    // then all of stream 1, ... Chunk_Order, when given, lists the stream of each chunk in file order (its count
    // of each stream must equal the stream's chunk count).
    bool Interleaved = true;
    std::vector<unsigned> Chunk_Order;

    // "rec " lists: each holds the chunks from one chunk of stream 0 to the next.
    bool Rec_Lists = false;
    std::optional<uint32_t> Junk_Between_Chunks; // a JUNK chunk of this payload size after each movi chunk
    std::optional<uint32_t> Junk_Before_Movi;    // a JUNK chunk of this payload size before the first movi
    bool Pad_Odd_Chunks = true;                  // false: no pad byte after odd-sized chunks anywhere

    // idx1, at the end of the first form, over the chunks of the first form.
    enum class Index { None, Relative, Absolute };
    Index Idx1 = Index::Relative;
    bool Idx1_Rec_Entries = false; // an entry "rec " (flags 1, AVIIF_LIST) for each rec list
    // Damage, applied in this order: the entries reversed (offsets run backwards); the offset of the second
    // entry moved into the middle of its chunk's payload; the offset of the last entry moved past the end of the
    // file. Idx1_Edit, when given, has the last word on the entries.
    bool Idx1_Backwards = false;
    bool Idx1_Into_Middle = false;
    bool Idx1_Past_End = false;
    std::function<void(std::vector<Idx1_Entry>&)> Idx1_Edit;

    // Forms: Frames_Per_Form chunks of stream 0 per form (0: one form), the forms after the first one "AVIX",
    // each with one movi list; every form begins at a chunk of stream 0.
    size_t Frames_Per_Form = 0;
    // OpenDML: an "indx" index of indexes in every strl, one standard index "ix" + stream number per stream at
    // the end of each movi list, and "odml"/"dmlh" in hdrl.
    bool Open_Dml = false;
    // dmlh GrandFrames: default the chunk count of stream 0; given: written even without Open_Dml.
    std::optional<uint32_t> Dmlh_Grand_Frames;

    // Raw chunks: appended to hdrl; after hdrl in the first form (an INFO list, ...); at the end of the first form
    // (after idx1); after all forms (a second "AVI " form, a trailer).
    std::string Extra_Hdrl_Chunks;
    std::string Extra_Before_Movi;
    std::string Extra_End_Of_First_Form;
    std::string Extra_After_Forms;
};

// Where Build_Avi_File put things, absolute file offsets.
struct Avi_Map {
    std::vector<std::vector<uint64_t>> Chunk_Offsets; // [stream][chunk]: offset of the chunk id
    std::vector<uint64_t> Form_Offsets;               // each "RIFF" form
    std::vector<uint64_t> Movi_Offsets;               // each "movi" type code
    std::optional<uint64_t> Idx1_Offset;              // of the "idx1" id
};

struct Avi_File {
    std::string Bytes;
    Avi_Map Map;
};

// Any streams, numbered from 0 in order. Throws std::invalid_argument for a Chunk_Order that does not match the
// chunk counts and std::length_error when something does not fit 32 bits.
Avi_File Build_Avi_Streams_File(const std::vector<Avi_Stream>& streams, const Avi_Layout& layout = {});
std::string Build_Avi_Streams(const std::vector<Avi_Stream>& streams, const Avi_Layout& layout = {});

// DV in AVI.
enum class Avi_Dv_Type {
    Type_2,    // stream 00 "vids" / "dvsd" with a 40-byte BITMAPINFOHEADER, chunks "00dc"
    Type_1,    // stream 00 "iavs" / "dvsd" with a 32-byte DVINFO of the first frame's packs, chunks "00__"
    Type_1_72, // the same with a 72-byte format: a 40-byte BITMAPINFOHEADER, then DVINFO
};

struct Avi_Options : Avi_Layout {
    Avi_Dv_Type Type = Avi_Dv_Type::Type_2;
    // Defaults from the first non-empty frame: 720 x 576, 25 / 1 for 625/50; 720 x 480, 30000 / 1001 for 525/60;
    // "dvsd", or "dv50" for frames of 50 Mbit/s (twice the size). The strh and strf fields are those a common
    // muxer writes for DV (SizeImage width x height x 3, Quality -1, rcFrame the picture).
    std::optional<std::string> Dv_Handler; // strh fccHandler and BITMAPINFOHEADER compression
    std::optional<uint32_t> Rate;
    std::optional<uint32_t> Scale;
    std::optional<uint32_t> Length; // strh Length of the DV stream
    bool Vprp = false;              // a vprp in the DV strl

    // Stream 01: PCM "auds" (16-byte format; strh Scale 1, Rate the sampling rate, SampleSize the block
    // alignment), chunks "01wb". Pcm_Chunks given: those; otherwise one chunk per frame holding the samples of that
    // frame (zeros; 7680 bytes a frame at 48000 Hz, 2 x 16 bits, 25 fps; 1601 or 1602 samples at 30000 / 1001).
    bool Pcm_Audio = false;
    uint16_t Pcm_Channels = 2;
    uint32_t Pcm_Sampling_Rate = 48000;
    uint16_t Pcm_Bits = 16;
    std::vector<std::string> Pcm_Chunks;

    // Streams after the DV stream (and the PCM stream).
    std::vector<Avi_Stream> Extra_Streams;
};

// The streams Build_Avi writes, to be edited and given to Build_Avi_Streams. An empty frame is a dropped frame.
std::vector<Avi_Stream> Dv_Avi_Streams(const std::vector<std::string>& frames, const Avi_Options& options = {});
// The Avi_Layout part of the options, Width, Height and Suggested_Buffer_Size from the DV frames unless given.
Avi_Layout Dv_Avi_Layout(const std::vector<std::string>& frames, const Avi_Options& options = {});
Avi_File Build_Avi_File(const std::vector<std::string>& frames, const Avi_Options& options = {});
std::string Build_Avi(const std::vector<std::string>& frames, const Avi_Options& options = {});

// DV bytes cut into frames of frame_size (a last partial frame is kept as it is).
std::vector<std::string> Split_Frames(std::string_view dv, size_t frame_size);
// A whole file; throws std::runtime_error when it cannot be read.
std::string Read_File(const std::string& path);

// ---- WAVE family ----

// "RIFF" form of type "WAVE" holding the chunks.
std::string Build_Wave(const std::vector<std::string>& chunks);
// form_id4 "RIFF", "RF64" or "BW64" with any declared size (0xFFFFFFFF for RF64 and BW64).
std::string Build_Wave_Form(std::string_view form_id4, uint32_t declared_size, const std::vector<std::string>& chunks);

// ds64: riffSize, dataSize, sampleCount, then tableLength and the table when the table is not empty or
// table_length is given (a given table_length is written instead of the entry count).
struct Ds64_Table_Entry {
    std::string Id;
    uint64_t Size = 0;
};
std::string Ds64_Chunk(uint64_t riff_size, uint64_t data_size, uint64_t sample_count,
                       const std::vector<Ds64_Table_Entry>& table = {},
                       std::optional<uint32_t> table_length = std::nullopt);
// An RF64 (or BW64) file: form size 0xFFFFFFFF, ds64 first (riffSize the true form size, dataSize the data's
// size, sampleCount as given), then the chunks, then "data" of size 0xFFFFFFFF holding data.
std::string Build_Rf64(const std::vector<std::string>& chunks, std::string_view data, uint64_t sample_count,
                       std::string_view form_id4 = "RF64");

std::string Fact_Chunk(uint32_t sample_count);
std::string Data_Chunk(std::string_view samples);

struct Bext {
    std::string Description;          // 256 bytes
    std::string Originator;           // 32
    std::string Originator_Reference; // 32
    std::string Origination_Date;     // 10, "yyyy-mm-dd"
    std::string Origination_Time;     // 8, "hh:mm:ss"
    uint64_t Time_Reference = 0;      // samples since midnight
    uint16_t Version = 1;
    std::array<uint8_t, 64> Umid{}; // written from version 1 on (zeros before)
    // Hundredths, written in version 2; 0x7FFF: not given.
    int16_t Loudness_Value = 0x7FFF;
    int16_t Loudness_Range = 0x7FFF;
    int16_t Max_True_Peak_Level = 0x7FFF;
    int16_t Max_Momentary_Loudness = 0x7FFF;
    int16_t Max_Short_Term_Loudness = 0x7FFF;
    std::string Coding_History; // after the 602 fixed bytes
};
std::string Bext_Chunk(const Bext& bext);
// A SMPTE 330M UMID of 64 bytes: universal label, length byte 0x13 (basic: 32 bytes used, the rest zero) or 0x33
// (extended: all 64), then an instance number and a material number of counting bytes.
std::array<uint8_t, 64> Make_Umid(bool extended);

struct Chna_Entry {
    uint16_t Track_Index = 1;
    std::string Uid = "ATU_00000001";         // 12 bytes
    std::string Track_Ref = "AT_00031001_01"; // 14
    std::string Pack_Ref = "AP_00031001";     // 11
};
// numTracks: default the number of different track indexes; numUIDs: default the entry count.
std::string Chna_Chunk(const std::vector<Chna_Entry>& entries, std::optional<uint16_t> num_tracks = std::nullopt,
                       std::optional<uint16_t> num_uids = std::nullopt);
std::string Axml_Chunk(std::string_view xml);
// Version, then the XML compressed by zlib into a gzip stream (deflateInit2, window bits 31).
std::string Bxml_Chunk(std::string_view xml, uint16_t version = 1);
std::string Gzip(std::string_view data);

} // namespace riff_writer
