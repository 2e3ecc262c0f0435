// EBML writer for the tests: variable-size integers, elements of any identifier with any size length or the open
// size, CRC-32 elements (IEEE 802.3, as zlib computes it) correct or damaged, SimpleBlock and Block with Xiph, fixed
// and EBML lacing, header stripping, the codec-private records of the "V_MS/VFW/FOURCC" and "A_MS/ACM" tracks, and
// small whole Matroska files: DV frames wrapped as common muxers wrap them (one SimpleBlock per frame, a CRC-32 first
// in every level-1 element), with the odd layouts real files have (junk between elements, a Segment of size 0,
// Tracks after the Clusters listed in a SeekHead, a large attachment whose bytes the test does not hold). A walk reads
// the element tree of bytes back.
//
// Everything returns byte strings. Identifiers are given as stored, marker bits included (0x1A45DFA3, 0xA3).
// Numbers are big-endian, except in the RIFF records and the CRC-32 value, which are little-endian. Functions throw
// std::invalid_argument when a value does not fit the form asked for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ebml_writer {

// ---- Identifiers (as stored) ----
namespace id {
inline constexpr std::uint32_t Ebml = 0x1A45DFA3;
inline constexpr std::uint32_t EbmlVersion = 0x4286;
inline constexpr std::uint32_t EbmlReadVersion = 0x42F7;
inline constexpr std::uint32_t EbmlMaxIdLength = 0x42F2;
inline constexpr std::uint32_t EbmlMaxSizeLength = 0x42F3;
inline constexpr std::uint32_t DocType = 0x4282;
inline constexpr std::uint32_t DocTypeVersion = 0x4287;
inline constexpr std::uint32_t DocTypeReadVersion = 0x4285;
inline constexpr std::uint32_t Void = 0xEC;
inline constexpr std::uint32_t Crc32 = 0xBF;

inline constexpr std::uint32_t Segment = 0x18538067;
inline constexpr std::uint32_t SeekHead = 0x114D9B74;
inline constexpr std::uint32_t Seek = 0x4DBB;
inline constexpr std::uint32_t SeekId = 0x53AB;
inline constexpr std::uint32_t SeekPosition = 0x53AC;

inline constexpr std::uint32_t Info = 0x1549A966;
inline constexpr std::uint32_t TimecodeScale = 0x2AD7B1;
inline constexpr std::uint32_t Duration = 0x4489;
inline constexpr std::uint32_t DateUtc = 0x4461;
inline constexpr std::uint32_t Title = 0x7BA9;
inline constexpr std::uint32_t MuxingApp = 0x4D80;
inline constexpr std::uint32_t WritingApp = 0x5741;
inline constexpr std::uint32_t SegmentUid = 0x73A4;

inline constexpr std::uint32_t Tracks = 0x1654AE6B;
inline constexpr std::uint32_t TrackEntry = 0xAE;
inline constexpr std::uint32_t TrackNumber = 0xD7;
inline constexpr std::uint32_t TrackUid = 0x73C5;
inline constexpr std::uint32_t TrackType = 0x83;
inline constexpr std::uint32_t FlagDefault = 0x88;
inline constexpr std::uint32_t FlagLacing = 0x9C;
inline constexpr std::uint32_t Language = 0x22B59C;
inline constexpr std::uint32_t Name = 0x536E;
inline constexpr std::uint32_t CodecId = 0x86;
inline constexpr std::uint32_t CodecPrivate = 0x63A2;
inline constexpr std::uint32_t DefaultDuration = 0x23E383;
inline constexpr std::uint32_t Video = 0xE0;
inline constexpr std::uint32_t PixelWidth = 0xB0;
inline constexpr std::uint32_t PixelHeight = 0xBA;
inline constexpr std::uint32_t DisplayWidth = 0x54B0;
inline constexpr std::uint32_t DisplayHeight = 0x54BA;
inline constexpr std::uint32_t Audio = 0xE1;
inline constexpr std::uint32_t SamplingFrequency = 0xB5;
inline constexpr std::uint32_t Channels = 0x9F;
inline constexpr std::uint32_t BitDepth = 0x6264;
inline constexpr std::uint32_t ContentEncodings = 0x6D80;
inline constexpr std::uint32_t ContentEncoding = 0x6240;
inline constexpr std::uint32_t ContentEncodingOrder = 0x5031;
inline constexpr std::uint32_t ContentEncodingScope = 0x5032;
inline constexpr std::uint32_t ContentEncodingType = 0x5033;
inline constexpr std::uint32_t ContentCompression = 0x5034;
inline constexpr std::uint32_t ContentCompAlgo = 0x4254;
inline constexpr std::uint32_t ContentCompSettings = 0x4255;
inline constexpr std::uint32_t BlockAdditionMapping = 0x41E4;
inline constexpr std::uint32_t BlockAddIdValue = 0x41F0;
inline constexpr std::uint32_t BlockAddIdName = 0x41A4;
inline constexpr std::uint32_t BlockAddIdType = 0x41E7;
inline constexpr std::uint32_t BlockAddIdExtraData = 0x41ED;

inline constexpr std::uint32_t Cluster = 0x1F43B675;
inline constexpr std::uint32_t Timecode = 0xE7;
inline constexpr std::uint32_t SimpleBlock = 0xA3;
inline constexpr std::uint32_t BlockGroup = 0xA0;
inline constexpr std::uint32_t Block = 0xA1;
inline constexpr std::uint32_t BlockDuration = 0x9B;
inline constexpr std::uint32_t ReferenceBlock = 0xFB;

inline constexpr std::uint32_t Cues = 0x1C53BB6B;
inline constexpr std::uint32_t CuePoint = 0xBB;
inline constexpr std::uint32_t CueTime = 0xB3;
inline constexpr std::uint32_t CueTrackPositions = 0xB7;
inline constexpr std::uint32_t CueTrack = 0xF7;
inline constexpr std::uint32_t CueClusterPosition = 0xF1;

inline constexpr std::uint32_t Attachments = 0x1941A469;
inline constexpr std::uint32_t AttachedFile = 0x61A7;
inline constexpr std::uint32_t FileName = 0x466E;
inline constexpr std::uint32_t FileMimeType = 0x4660;
inline constexpr std::uint32_t FileData = 0x465C;
inline constexpr std::uint32_t FileUid = 0x46AE;

inline constexpr std::uint32_t Chapters = 0x1043A770;
inline constexpr std::uint32_t EditionEntry = 0x45B9;
inline constexpr std::uint32_t ChapterAtom = 0xB6;
inline constexpr std::uint32_t ChapterUid = 0x73C4;
inline constexpr std::uint32_t ChapterTimeStart = 0x91;
inline constexpr std::uint32_t ChapterTimeEnd = 0x92;
inline constexpr std::uint32_t ChapterDisplay = 0x80;
inline constexpr std::uint32_t ChapString = 0x85;

inline constexpr std::uint32_t Tags = 0x1254C367;
inline constexpr std::uint32_t Tag = 0x7373;
inline constexpr std::uint32_t Targets = 0x63C0;
inline constexpr std::uint32_t SimpleTag = 0x67C8;
inline constexpr std::uint32_t TagName = 0x45A3;
inline constexpr std::uint32_t TagString = 0x4487;
} // namespace id

// ---- Bytes ----
std::string Be(std::uint64_t value, unsigned bytes);
std::string Le16(std::uint16_t value);
std::string Le32(std::uint32_t value);

// ---- Variable-size integers ----
// The value in length bytes (1 to 8), length marker included; 0: the shortest length whose value bits are not all
// ones (all ones is the open size). Throws when the value does not fit.
std::string Vint(std::uint64_t value, unsigned length = 0);
// The open ("unknown") size of that length: all value bits set.
std::string Open_Size(unsigned length = 1);
// A signed value of EBML lacing: value + (2^(7n-1) - 1) in n bytes; the shortest n unless given.
std::string Vint_Signed(std::int64_t value, unsigned length = 0);
// The identifier's bytes (1 to 4, from its marker).
std::string Id(std::uint32_t id);

// ---- Elements ----
// Identifier, size (size_length 0: the shortest form) and payload.
std::string Element(std::uint32_t id, std::string_view payload, unsigned size_length = 0);
// The same with any declared size, whatever the payload holds (hostile sizes, a size whose bytes do not follow).
std::string Element_With_Size(std::uint32_t id, std::uint64_t declared_size, std::string_view payload,
                              unsigned size_length = 0);
// An element of open size (all value bits of the size set) followed by the payload.
std::string Open_Element(std::uint32_t id, std::string_view payload, unsigned size_length = 1);
// Unsigned integer in the fewest bytes (one for 0) unless bytes is given.
std::string Uint(std::uint32_t id, std::uint64_t value, unsigned bytes = 0);
std::string Sint(std::uint32_t id, std::int64_t value, unsigned bytes = 8);
std::string Float64(std::uint32_t id, double value);
std::string Float32(std::uint32_t id, float value);
std::string Text(std::uint32_t id, std::string_view text);
// A Void element of exactly total_size bytes (at least 2).
std::string Void(std::size_t total_size);
// Bytes that cannot begin an element (0x00 unless given).
std::string Junk(std::size_t count, char byte = 0);

// ---- CRC-32 ----
// CRC-32 of IEEE 802.3 (reflected 0xEDB88320, preset and final complement all ones), as zlib's crc32.
std::uint32_t Crc32(std::string_view bytes);
// The CRC-32 element (BF 84 + value little-endian) over the bytes it covers; flip_bit (0-31), when given, flips
// that bit of the stored value.
std::string Crc32_Element(std::string_view covered, std::optional<unsigned> flip_bit = std::nullopt);
// A master element whose payload is a CRC-32 element over the children, then the children.
std::string Master_With_Crc32(std::uint32_t id, std::string_view children, unsigned size_length = 0,
                              std::optional<unsigned> flip_bit = std::nullopt);

// ---- Blocks ----
enum class Lacing_Kind : std::uint8_t { None = 0, Xiph = 1, Fixed = 2, Ebml = 3 };

struct Block_Layout {
    std::uint64_t Track = 1;
    std::int16_t Timecode = 0;
    bool Key_Frame = true;    // SimpleBlock flag bit 7 (a Block writes 0 there)
    bool Invisible = false;   // bit 3
    bool Discardable = false; // bit 0
    Lacing_Kind Lacing = Lacing_Kind::None;
    std::vector<std::string> Frames; // one frame without lacing; fixed lacing wants frames of one size
    unsigned Track_Length = 0;       // bytes of the track number (0: the shortest)
};
// The lacing part: frame count minus 1 and the sizes of every frame but the last (nothing for Lacing_Kind::None).
std::string Lacing_Header(Lacing_Kind lacing, const std::vector<std::string>& frames);
// Track number, 16-bit time code, flags, lacing part and frames.
std::string Block_Payload(const Block_Layout& block, bool simple_block = true);
std::string Simple_Block(const Block_Layout& block, unsigned size_length = 0);
// BlockGroup holding a Block, then a BlockDuration when given.
std::string Block_Group(const Block_Layout& block, std::optional<std::uint64_t> duration = std::nullopt);

// ---- Track descriptions ----
// ContentEncodings with one ContentEncoding (order 0, scope 1, type 0) and ContentCompression: ContentCompAlgo
// algo, ContentCompSettings when not empty. Algo 3 with the stripped bytes is header stripping.
std::string Content_Compression(std::uint64_t algo, std::string_view settings = {});
// The frame as stored with header stripping: the prefix removed (it must be the frame's beginning).
std::string Strip_Header(std::string_view frame, std::size_t prefix_size);
// BlockAdditionMapping: BlockAddIDValue, BlockAddIDName (when not empty), BlockAddIDType (a four-character code, 0
// when empty), BlockAddIDExtraData (when not empty).
std::string Block_Addition_Mapping(std::uint64_t value, std::string_view type4, std::string_view extra_data = {},
                                   std::string_view name = {});

// BITMAPINFOHEADER, 40 bytes (then extra); height positive (bottom-up as written).
std::string Bitmap_Info_Header(std::uint32_t width, std::uint32_t height, std::string_view compression4,
                               std::uint16_t bit_count = 24, std::uint32_t size_image = 0, std::string_view extra = {});
// WAVEFORMATEX: 18 bytes with cbSize = extra's size (or cb_size), then extra.
std::string Wave_Format_Ex(std::uint16_t format_tag, std::uint16_t channels, std::uint32_t sampling_rate,
                           std::uint32_t avg_bytes_per_sec, std::uint16_t block_align, std::uint16_t bits_per_sample,
                           std::string_view extra = {}, std::optional<std::uint16_t> cb_size = std::nullopt);
// PCM (tag 1) with block align and byte rate from channels and bits.
std::string Wave_Format_Pcm(std::uint16_t channels, std::uint32_t sampling_rate, std::uint16_t bits_per_sample);
// A format tag in the standard base GUID, as stored (tag little-endian, then 00 00 00 00 10 00 80 00 00 AA 00 38 9B
// 71).
std::string Sub_Format_Guid(std::uint16_t tag);
// WAVE_FORMAT_EXTENSIBLE (tag 0xFFFE, cbSize 22), 40 bytes. valid_bits 0: the container's bits.
std::string Wave_Format_Extensible(std::uint16_t channels, std::uint32_t sampling_rate, std::uint16_t bits_per_sample,
                                   std::uint32_t channel_mask, std::uint16_t valid_bits = 0,
                                   std::string_view sub_format16 = {});

struct Track_Layout {
    std::uint64_t Number = 1;
    std::optional<std::uint64_t> Uid = 1;
    std::uint64_t Type = 1; // 1 video, 2 audio, 17 subtitle
    std::string Codec_Id = "V_MS/VFW/FOURCC";
    std::optional<std::string> Codec_Private;
    std::optional<std::uint64_t> Default_Duration; // nanoseconds
    std::string Language = "und";                  // empty: none
    // Video: written when Width is not 0.
    std::uint32_t Width = 0, Height = 0;
    // Audio: written when Sampling_Rate is not 0.
    double Sampling_Rate = 0;
    std::uint64_t Channels = 0, Bit_Depth = 0;
    bool Codec_Private_First = false; // CodecPrivate before CodecID
    std::string Extra;                // whole elements appended to the TrackEntry
};
std::string Track_Entry(const Track_Layout& track);

// ---- Top-level pieces ----
// EBML header: EBMLVersion 1, EBMLReadVersion 1, EBMLMaxIDLength 4, EBMLMaxSizeLength max_size_length, DocType,
// DocTypeVersion, DocTypeReadVersion.
std::string Ebml_Header(std::string_view doc_type = "matroska", std::uint64_t version = 4,
                        std::uint64_t read_version = 2, std::uint64_t max_size_length = 8);
// SeekHead entries: identifier (as stored) and position from the Segment's payload.
std::string Seek_Head(const std::vector<std::pair<std::uint32_t, std::uint64_t>>& entries, bool crc32 = false);
struct Info_Layout {
    std::uint64_t Timecode_Scale = 1000000;
    std::optional<double> Duration; // in Timecode_Scale units
    std::string Muxing_App = "Lavf", Writing_App = "Lavf";
    std::string Title;
    std::optional<std::int64_t> Date_Utc;   // nanoseconds from 2001-01-01T00:00:00 UTC
    std::optional<std::string> Segment_Uid; // 16 bytes
};
std::string Info(const Info_Layout& info, bool crc32 = false);
// A 16-byte SegmentUID element (bytes 0x01 to 0x10 unless given).
std::string Segment_Uid(std::string_view uid16 = {});
// A DateUTC element (8-byte signed nanoseconds from 2001-01-01).
std::string Date_Utc(std::int64_t nanoseconds);
// A Segment of the payload; size_length 8 as common muxers write it. Segment_Of_Size_Zero declares size 0 (in
// size_length bytes) and is followed by the payload all the same.
std::string Segment(std::string_view payload, unsigned size_length = 8);
std::string Segment_Of_Size_Zero(std::string_view payload, unsigned size_length = 8);
// A Cluster: Timecode, then the blocks (whole elements).
std::string Cluster(std::uint64_t timecode, std::string_view blocks, bool crc32 = false, unsigned size_length = 0);
// An Attachments element with one AttachedFile whose FileData holds data.
std::string Attachment(std::string_view name, std::string_view mime_type, std::string_view data, std::uint64_t uid = 1);
// The beginning of an Attachments element whose FileData declares data_size bytes: everything up to the first data
// byte. The data (data_size bytes) must follow.
std::string Attachment_Head(std::string_view name, std::string_view mime_type, std::uint64_t data_size,
                            std::uint64_t uid = 1);

// ---- DV in Matroska ----
struct Dv_Matroska_Options {
    std::string Doc_Type = "matroska";
    std::uint64_t Default_Duration = 40000000; // 40000000 (625/50) or 33366666 (525/60)
    std::uint32_t Width = 720, Height = 576;
    std::string Fourcc = "dvsd";
    bool Crc32 = true;                  // a CRC-32 first in every level-1 element
    unsigned Frames_Per_Cluster = 1;    // SimpleBlocks per Cluster
    bool Cues = true;                   // Cues after the Clusters, listed in the SeekHead
    bool Tracks_After_Clusters = false; // Tracks after the Clusters (and Cues), listed in the SeekHead
    bool Segment_Size_Zero = false;     // Segment declared with size 0 (8 bytes)
    bool Open_Segment = false;          // Segment of open size (8 bytes)
    bool Open_Clusters = false;         // Clusters of open size
    std::string Before_Segment;         // bytes between the EBML header and the Segment (junk)
    std::string Between_Clusters;       // bytes after every Cluster (junk)
    std::string Extra_Tracks;           // whole TrackEntry elements after the DV track
    std::string Extra_Track_Entry;      // elements appended to the DV TrackEntry
    std::string Extra_Clusters;         // whole Cluster elements after the DV Clusters
    std::string Extra_Segment;          // whole level-1 elements at the end of the Segment
    Info_Layout Info;
};
// Raw DV frames wrapped as common muxers do: EBML header, Segment (8-byte size), SeekHead, Void, Info, Tracks (one
// "V_MS/VFW/FOURCC" track 1 with a 40-byte BITMAPINFOHEADER of the code, BitCount 24, DefaultDuration), one
// Cluster per frame (Timecode = frame time in milliseconds, one key-frame SimpleBlock of relative time 0), Cues.
std::string Dv_Matroska(const std::vector<std::string>& frames, const Dv_Matroska_Options& options = {});
// The frames of a raw DV stream (the last partial frame dropped).
std::vector<std::string> Split_Frames(std::string_view raw, std::size_t frame_size);

// ---- Reading back ----
struct Element_Location {
    std::uint64_t Offset = 0; // of the identifier
    std::uint32_t Id = 0;     // as stored
    unsigned Header_Size = 0;
    std::uint64_t Size = 0; // payload size (the rest of the parent for an open size)
    bool Open_Size = false;
    unsigned Level = 0; // 0 for the top level
    std::uint64_t Payload_Offset() const { return Offset + Header_Size; }
    std::uint64_t End() const { return Offset + Header_Size + Size; }
};
// Walks the element tree (the known master elements are entered) in file order. Stops quietly at the first
// element that does not fit its parent; bytes below 0x10 (junk: they cannot begin an identifier) are stepped over.
std::vector<Element_Location> Walk(std::string_view file);
// The elements of that identifier, in file order.
std::vector<Element_Location> Find(std::string_view file, std::uint32_t id);
// True when every CRC-32 element holds the CRC-32 of the rest of its parent's payload.
bool Crc32_All_Correct(std::string_view file);

} // namespace ebml_writer
