// File_Mk: the parser of EBML files whose DocType is "matroska", "webm" or "brinemold": Matroska and WebM media
// files. The framework reads each element's identifier and size (File_Mk.cpp) and hands the payload to the
// dispatch over the Matroska element tree (File_Mk_Tree.cpp); blocks are cut into frames and fed to each track's
// sub-parser, chosen from its CodecID (File_Mk_Blocks.cpp) and set up from its CodecPrivate
// (File_Mk_CodecPrivate.cpp); CRC-32 elements are checked as the bytes they cover arrive (File_Mk_Crc32.cpp);
// attachments, chapters and the segment's small elements are read in File_Mk_Segment.cpp; at the end the tracks'
// streams are finished (File_Mk_Finish.cpp). A DV track reaches File_DvDif through the block path.
#pragma once

#include "framework/File__Analyze.h"
#include "parsers/shared/Stereo_Mode_Names.h"

#include "WideString.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orbicle {

// One track of the file, by TrackNumber.
struct Mk_Track {
    Mk_Track() = default;
    Mk_Track(Mk_Track&&) = default;
    Mk_Track& operator=(Mk_Track&&) = default;
    Mk_Track(const Mk_Track&) = delete;
    Mk_Track& operator=(const Mk_Track&) = delete;

    std::vector<std::uint64_t> TimeCodes; // block times in ticks, at most 129
    std::uint64_t TimeCode_Min = No_Value;
    std::uint64_t TrackUID = No_Value;
    std::unique_ptr<File__Analyze> Parser;
    orbicle::StreamKind StreamKind = orbicle::StreamKind::None;
    std::uint64_t StreamPos = 0;
    std::uint64_t Block_Count = 0;
    std::uint64_t Blocks_Fed = 0;    // blocks handed to the parser
    std::uint64_t Cluster_Bytes = 0; // bytes of the track's blocks read
    // The blocks read with their times: the bytes after their headers, the last block's apart, and the first and
    // last times in ticks (none: No_Value).
    std::uint64_t Timed_Bytes = 0;
    std::uint64_t Timed_Last_Bytes = 0;
    std::uint64_t Timed_First = No_Value;
    std::uint64_t Timed_Last = No_Value;
    // The bytes of the frames of the blocks read, while none was laced (a laced block makes them unknown).
    std::uint64_t Unlaced_Frame_Bytes = 0;
    bool Laced = false;
    bool Opus = false; // "A_OPUS": a block is an Opus packet
    std::uint32_t AvgBytesPerSec = 0;
    float DisplayAspectRatio = 0;
    double FrameRate = 0;
    bool Parse_Frames = true;
    bool Collect_TimeCodes = false;
    bool Read_Block_Times = false;
    // Bit 0 FlagHearingImpaired, 1 FlagVisualImpaired, 2 FlagTextDescriptions, 3 FlagOriginal, 4 FlagCommentary,
    // 5 FlagDefault, 6 FlagForced.
    std::uint32_t Flags = 0;
    std::int32_t ContentCompAlgo = -1; // 0 zlib, 1 bzlib, 2 lzo1x, 3 header stripping
    std::unique_ptr<std::uint8_t[]> ContentCompSettings;
    std::uint64_t ContentCompSettings_Size = 0;
    std::map<std::string, vosk::WideString> Infos; // field name -> value, filled into the stream at the end
    std::uint64_t DefaultDuration = 0;
    std::map<std::uint64_t, std::uint64_t> BlockDuration_Counts; // BlockDuration value -> occurrences
    std::uint64_t PixelCropBottom = 0;
    std::uint64_t PixelCropLeft = 0;
    std::uint64_t PixelCropRight = 0;
    std::uint64_t PixelCropTop = 0;
    // SMPTE ST 2086 values as stored: chromaticities x 50000 (G, B, R x and y, white point), luminances x 10000.
    std::array<std::uint32_t, 8> MasteringDisplay_Primaries = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                                                               0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    std::array<std::uint32_t, 2> MasteringDisplay_Luminance = {0xFFFFFFFFu, 0xFFFFFFFFu};
    std::map<std::uint64_t, std::unique_ptr<File__Analyze>> BlockAdditionMappings; // BlockAddIDValue -> parser
    std::uint64_t Trace_Block_Count = 0;
    // A DV track whose parser runs the error analysis, which needs every frame: its blocks do not count towards
    // Cluster_Bytes_Per_Track.
    bool Frames_For_Analysis = false;
    // A ProRes track: Matroska stores its frames without the frame atom's size and "icpf" that begin a frame.
    bool ProRes_Frames = false;
};

// The target of a Tag: a TrackUID, then a BlockAddIDValue; 0 in a member: not restricted; all ones: not known yet
// (the SimpleTags of a Tag met before its Targets).
struct Tag_Target {
    std::uint64_t TrackUID = 0;
    std::uint64_t BlockAddIDValue = 0;
    auto operator<=>(const Tag_Target&) const = default;
};

// SOURCE_ID statistics values ("00" or "01" and four hexadecimal digits): the identifier in decimal, the same with
// its hexadecimal form, and the medium it names. Any other value gives itself, itself and an empty name.
vosk::WideString Build_SourceId_Text(const vosk::WideString& value);
vosk::WideString Build_SourceId_String(const vosk::WideString& value);
vosk::WideString Get_SourceMedium_Name(const vosk::WideString& value);

// One entry of a SeekHead: the identifier (marker removed) and the absolute position.
struct Mk_Seek_Entry {
    std::uint64_t SeekID = 0;
    std::uint64_t Position = 0;
    bool Reported = false; // its position was found wrong and reported
};

// A projection type's name ("Rectangular", "Equirectangular", "Cubemap", "Mesh" for 0 to 3), else its number.
std::string Get_Projection_Type_Name(std::uint64_t value);

// A pending check of a CRC-32 element (IEEE 802.3, as Matroska specifies it), one per level of the parent.
struct Mk_Crc32_Check {
    std::uint64_t Value_Offset = 0;       // absolute offset of the element's 4-byte value
    std::uint64_t Data_Begin = 0;         // first covered byte: the byte after the CRC-32 element
    std::uint64_t Data_End = 0;           // end of the parent element; 0: no pending check
    std::uint64_t Fed_To = 0;             // covered bytes fed so far end here
    std::uint32_t Computed = 0xFFFFFFFFu; // running register, complemented at the end
    std::uint32_t Expected = 0;           // the stored value (little-endian)
};

// The CRC-32 register after the bytes (no final complement).
std::uint32_t Crc32_Update(std::uint32_t crc_register, const std::uint8_t* bytes, std::uint64_t size);
// The one bit index i (bit i mod 8 of byte i / 8) whose flip gives the data the expected CRC-32, with the byte as
// it is now in byte; all ones when no single flip or more than one does.
std::uint64_t Crc32_Find_Single_Bit_Error(const std::uint8_t* bytes, std::uint64_t size, std::uint32_t expected,
                                          std::uint8_t& byte);
// Replaces the value of the first information item equal to old_text of the node, then of its sub-nodes depth
// first; false when there is none.
bool Replace_Trace_Info_Text(TraceNode* node, const std::string& old_text, const std::string& new_text);

// Nested analyses run for the trace of embedded files (attached files, Brinemold file headers) stop at this depth
// on a thread; the counter holds those open on this thread, the one being run included.
constexpr std::uint64_t Mk_Trace_Nesting_Max = 16;
extern thread_local std::uint64_t Mk_Trace_Nesting;
struct Mk_Trace_Nesting_Scope {
    Mk_Trace_Nesting_Scope() { ++Mk_Trace_Nesting; }
    ~Mk_Trace_Nesting_Scope() { --Mk_Trace_Nesting; }
    Mk_Trace_Nesting_Scope(const Mk_Trace_Nesting_Scope&) = delete;
    Mk_Trace_Nesting_Scope& operator=(const Mk_Trace_Nesting_Scope&) = delete;
};

class Mk_Crc32_Helper;

class File_Mk : public File__Analyze {
public:
    File_Mk();
    ~File_Mk() override;

    // ---- Framework operations ----
    void Handle_Discontinuity() override;
    void Parse_Whole_Buffer() override;
    void Conclude_Streams() override;
    bool Find_Sync() override;
    std::int64_t Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t id) override;
    bool Test_Element_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;

    // ---- Element tree, navigation (File_Mk.cpp, File_Mk_Tree.cpp) ----
    // Element codes as read, length marker removed, and the codes of the stretches that are not elements.
    static constexpr std::uint64_t Code_Ebml = 0x0A45DFA3;
    static constexpr std::uint64_t Code_Segment = 0x08538067;
    static constexpr std::uint64_t Code_SeekHead = 0x014D9B74;
    static constexpr std::uint64_t Code_Info = 0x0549A966;
    static constexpr std::uint64_t Code_Tracks = 0x0654AE6B;
    static constexpr std::uint64_t Code_Cluster = 0x0F43B675;
    static constexpr std::uint64_t Code_Cues = 0x0C53BB6B;
    static constexpr std::uint64_t Code_SimpleBlock = 0x23;
    static constexpr std::uint64_t Code_Block = 0x21;
    static constexpr std::uint64_t Code_Crc32 = 0x3F;
    static constexpr std::uint64_t Code_Void = 0x6C;
    static constexpr std::uint64_t Code_Junk_Run = 0xFFFFFFFF;
    static constexpr std::uint64_t Code_Invalid_Byte = 0;
    static constexpr std::uint64_t Code_Lace = 0xFFFFFFFFFFFFFFFE;
    // The Segment navigation (first Cluster, return after a late Tracks element, jumps after the fill): a jump
    // to an offset outside the current Segment or already jumped to is not made. True when the jump is pending.
    bool Jump_In_Segment(std::uint64_t offset);
    // Bytes of the current element's payload, held or not.
    std::uint64_t Payload_Size() const;
    // The source ends before end, and all of it up to its end is held.
    bool Source_Ends_Before(std::uint64_t end) const;
    // The SimpleBlock or Block whose header was just read runs past the end of the source, which is held.
    bool Block_Cut = false;
    // Value readers: the whole payload of the current element, added as element info.
    std::uint64_t Read_UInteger();
    vosk::Unsigned128 Read_UInteger128();
    double Read_Float();
    vosk::WideString Read_Utf8();
    vosk::WideString Read_Ascii();
    void Read_Utf8_Traced();
    void Skip_Void();
    void Skip_Junk();
    // Info and Tracks met again: skipped unless needed; the counter is increased unless the element waits.
    void Skip_Repeated_Info(std::uint64_t& counter);

    // ---- Blocks, lacing, codec selection, codec-private records (File_Mk_Blocks.cpp, File_Mk_CodecPrivate.cpp) ----
    void Create_Track_Parser();
    void Apply_Pcm_Settings();
    void Replay_Pending_CodecPrivate();
    // The CodecPrivate element of a TrackEntry: kept until the CodecID is known, or read at once.
    void Read_CodecPrivate_Element();
    void Read_Block_Header();
    // A block that the end of the source cuts: true when its track is a DV track under the error analysis, whose
    // partial last frame is handed over as far as it goes (the analysis reports it with its missing blocks).
    bool Cut_Block_Is_Analysed() const;
    void Hand_Frame_To_Track();
    // The codec-private record of the track of TrackNumber_Current, at the element position.
    void Read_CodecPrivate();
    void Read_CodecPrivate_WaveFormatEx();
    void Read_CodecPrivate_WaveFormatExtensible(std::uint16_t bits_per_sample);
    void Read_CodecPrivate_BitmapInfoHeader();
    // Lace bookkeeping: laces of 0 bytes are counted and passed over; the end of the last lace ends the block.
    void Pass_Over_Empty_Laces();
    void Next_Lace();
    // Below ParseSpeed 1, the frames read of one track end with this many bytes of its blocks, as they end with
    // the frame counts.
    static constexpr std::uint64_t Cluster_Bytes_Per_Track = 0x1000000; // 16 MiB
    // The fill once the frames read are enough; below ParseSpeed 1 the parser then leaves the Clusters of the
    // Segment (Jump_After_Fill). from: the end of the current block or the start of the current Cluster.
    void Fill_After_Frames(std::uint64_t from);
    // A file of sound alone, Opus among it, of at most Cluster_Bytes_Per_Track: its Clusters are read to their end
    // at every speed, for the count and the size of its Opus packets (its header gives neither a rate nor a count).
    bool Reads_Sound_To_End() const;
    // After the fill below ParseSpeed 1: the next SeekHead target after from, else the Segment end.
    void Jump_After_Fill(std::uint64_t from);
    // Below ParseSpeed 1: a Cluster met at position, before the fill once a track's blocks reached
    // Cluster_Bytes_Per_Track, or after the fill in the Segment the parser left, is not read; true when it is
    // passed over (jumped or skipped).
    bool Pass_Over_Cluster(std::uint64_t position);

    // ---- CRC-32 checking and repair (File_Mk_Crc32.cpp); stream finishing (File_Mk_Finish.cpp) ----
    void Read_Crc32_Element();
    void Update_Crc32_Checks();
    // The CRC-32 of a whole block covered by a pending check starts on the helper thread as the block's payload is
    // read, and its register is taken when the payload has been read: the check then has the block fed.
    void Start_Crc32_Ahead();
    void Finish_Crc32_Ahead();
    void Abandon_Crc32_And_Jump(std::uint64_t offset);
    // The pending checks get no verdict (marked "Not tested" in the trace).
    void Abandon_Crc32_Checks();
    // Feeds the bytes [begin, end) of the held buffer to the pending checks and completes those they finish.
    void Feed_Crc32_Checks(std::uint64_t begin, std::uint64_t end);
    void Complete_Crc32_Check(std::uint64_t index);
    // Looks for the one flipped bit of the covered data in the source and writes it back in the repaired copy;
    // node: where the check's trace information is, or null.
    void Repair_Crc32_Check(const Mk_Crc32_Check& check, TraceNode* node);
    // Writes repaired bytes into "<source name>.Fixed", which the first repair of the analysis creates; a copy
    // that already existed is never written. False when nothing was written.
    bool Write_Repaired_Bytes(std::uint64_t offset, const std::uint8_t* bytes, std::uint64_t size);
    // Finishing of one track, in ascending TrackNumber.
    void Conclude_Track(std::uint64_t number, Mk_Track& track);
    void Import_Track_Parser(Mk_Track& track);
    void Import_BlockAddition_Parsers(std::uint64_t number, Mk_Track& track);

    // ---- Attachments, chapters and segment elements (File_Mk_Segment.cpp) ----
    // One ChapterDisplay: the title of a chapter in one language.
    struct Mk_ChapterDisplay {
        vosk::WideString Language;
        vosk::WideString Text;
        bool LanguageIETF_Seen = false; // a ChapLanguageIETF was stored; a ChapLanguage no longer replaces it
    };
    // One ChapterAtom; nested atoms are kept in the same flat list of their edition.
    struct Mk_ChapterAtom {
        std::uint64_t TimeStart = No_Value; // nanoseconds; all ones: no ChapterTimeStart
        std::vector<Mk_ChapterDisplay> Displays;
    };
    // The atom and the display being read; null outside them (a chapter value met before its parents).
    Mk_ChapterAtom* Current_ChapterAtom();
    Mk_ChapterDisplay* Current_ChapterDisplay();
    // Values of the first segment only: the element is usable and at most one Info element was seen.
    bool Takes_First_Segment_Values() const;
    // An analysis of the attached file's bytes for the trace, its trace tree moved under the current element.
    void Trace_Attached_File(const std::uint8_t* bytes, std::uint64_t size);
    void Send_Attachment_Event(const std::uint8_t* bytes, std::uint64_t size);
    void Read_DateUTC();
    void Read_SegmentUID();
    void Begin_TrackEntry();
    void Read_SamplingFrequency();
    void Read_ContentCompAlgo();
    void Read_ContentCompSettings();
    void Create_BlockAddition_Parser();
    void Begin_Cluster();
    void Read_FileName();
    void Read_FileData();
    void Begin_ChapterAtom();
    void Begin_ChapterDisplay();
    void Read_ChapLanguage();
    void Read_ChapLanguageIETF();
    void Read_ChapString();
    void Read_ChapterTimeStart();

    // ---- Tags, statistics tags and frame-rate mode, colour (File_Mk_Tags.cpp) ----
    void Begin_Tag();
    void Begin_Targets();
    void Begin_SimpleTag();
    void Read_TagTrackUID();
    void Read_TagBlockAddIDValue();
    void Read_TagName();
    void Read_TagString();
    void Store_SimpleTag();
    void Flush_Tag_Target();
    // Global tags into the General stream.
    void Conclude_Global_Tags();
    // The track's own tags into its stream, after its statistics tags; true when it has statistics tags.
    bool Conclude_Track_Tags(Mk_Track& track, double& statistics_frame_rate);
    // Rewrites the statistics tags of one tag set: trusted values under the library's names, others under
    // "FromStats_" names. Gives the statistics frame rate, 0 when there is none.
    double Conclude_Statistics_Tags(Mk_Track& track, std::map<vosk::WideString, vosk::WideString>& tags);
    // "FrameRate_Mode" of a Video track, and its frame rate measured from the block times when it can be.
    void Conclude_Frame_Rate_Mode(Mk_Track& track, double statistics_frame_rate);
    void Read_Colour_Code(const char* field);
    void Read_Range();
    void Read_Content_Light_Level(const char* field);
    void Read_Chromaticity(std::size_t index);
    void Read_Luminance(std::size_t index);
    void Read_FieldOrder();
    // ITU-T T.35 metadata of a BlockAdditional (File_Mk_Hdr.cpp): HDR Vivid and SMPTE ST 2094-40, kept in Hdr_Fields.
    void Read_BlockAdditional();
    void Parse_HdrVivid();
    void Parse_St2094_App4();
    // The mastering display of a Video track into Hdr_Fields, then Hdr_Fields into Video stream 0.
    void Conclude_Hdr_Fields(Mk_Track& track);
    // BlockAddIDExtraData of a BlockAdditionMapping: the Dolby Vision configuration record of a "dvcC" or "dvvC"
    // mapping into the track's Video stream; other data are passed over.
    void Read_BlockAddIDExtraData();

    // ---- Brinemold reversibility data, decoded for the trace only (File_Mk_Brinemold.cpp) ----
    struct Brinemold_Bytes {
        std::unique_ptr<std::uint8_t[]> Bytes;
        std::uint64_t Size = 0;
    };
    // The element's buffer state while a decompressed payload stands in its place.
    struct Brinemold_Saved_State {
        const std::uint8_t* Buffer_Data = nullptr;
        std::uint64_t Buffer_Length = 0;
        std::uint64_t Buffer_Cursor = 0;
        std::uint64_t Source_Offset = 0;
        std::uint64_t Element_Read_Offset = 0;
        std::uint64_t Element_Data_Size = 0;
        std::uint64_t End_Offset = 0;
        bool Swapped = false;
    };
    // Reads "Size" and the rest of the payload; with tracing on, the payload (decompressed when "Size" is not 0,
    // then put through the mask) takes the place of the element's bytes until End_Brinemold_Payload. base: the
    // mask base this element sets (addition false) or adds to (addition true); null for no mask. False when
    // nothing is to be traced (tracing off, decompression refused or failed).
    bool Decompress_Brinemold_Payload(Brinemold_Bytes* base, bool addition);
    void End_Brinemold_Payload();
    bool Brinemold_Payload_Held();
    void Begin_Brinemold_Block();
    void Read_Brinemold_BeforeData();
    void Read_Brinemold_Masked_BeforeData(Brinemold_Bytes* base, bool addition);
    void Read_Brinemold_Data();
    void Read_Brinemold_FileName();
    void Read_Brinemold_Masked_FileName(Brinemold_Bytes* base, bool addition);
    void Read_Brinemold_FileHash();
    void Read_Brinemold_Library_Text(const char* name);
    void Start_Brinemold_Track();
    // Analyses the rest of the payload as a file of its own and shows its trace under the element.
    void Trace_Brinemold_Embedded_File();

    // ---- Members ----
    std::map<std::uint64_t, Mk_Track> Tracks;
    std::vector<Mk_Seek_Entry> Seek_Entries;
    std::uint64_t* Buffer_Size_Hint = nullptr;
    std::uint64_t Tracks_To_Parse = 0;
    std::unique_ptr<std::uint8_t[]> CodecPrivate_Pending; // a CodecPrivate met before its CodecID
    std::uint64_t CodecPrivate_Pending_Size = 0;
    vosk::WideString CodecID_Current;
    std::uint32_t CodecID_Family = 0; // 0 Matroska, 3 RIFF codec table
    std::uint64_t TrackType_Current = No_Value;
    bool LanguageIETF_Seen = false;
    std::uint64_t BlockAddIDType_Current = No_Value;
    std::uint64_t BlockAddID_Current = No_Value;
    // HDR fields of the file by Video field index: slot 0 from SMPTE ST 2094-40 metadata, 1 from HDR Vivid
    // metadata, 2 from the mastering display of the Colour element.
    std::map<std::uint64_t, std::array<vosk::WideString, 3>> Hdr_Fields;
    std::uint8_t Junk_Byte_Max = 0; // highest first byte that cannot begin an element
    std::uint64_t DocTypeVersion_Value = 0;
    std::uint64_t TimecodeScale = 1000000;
    double Segment_Duration = 0; // in TimecodeScale units
    std::uint64_t TrackNumber_Current = No_Value;
    std::uint64_t DisplayWidth_Current = 0;
    std::uint64_t DisplayHeight_Current = 0;
    std::uint32_t AvgBytesPerSec_Current = 0;
    std::uint64_t Cluster_Timecode = 0;
    std::uint64_t Info_Count = 0;   // Info elements of the file
    std::uint64_t Tracks_Count = 0; // Tracks elements of the current Segment
    std::uint64_t Segment_Payload_Begin = 0;
    std::uint64_t Segment_End = 0;
    std::uint64_t Return_After_Tracks = 0; // first Cluster to come back to after a late Tracks element; 0: none
    std::uint64_t Tracks_End = 0;
    bool First_Cluster_Seen = false;
    std::uint64_t BlockDuration_Pending = No_Value;
    std::uint64_t BlockGroup_TrackNumber = No_Value;
    std::vector<std::uint64_t> Lace_Sizes;
    std::uint64_t Lace_Index = 0;
    std::uint64_t Demux_Pending_TrackNumber = No_Value;
    std::uint64_t Brinemold_Block_Count = 0;
    bool Trace_Resume_Pending = false;
    Brinemold_Bytes Brinemold_BeforeData_Base; // the track's last MaskBaseBeforeData, decompressed
    Brinemold_Bytes Brinemold_FileName_Base;   // the track's last MaskBaseFileName, decompressed
    Brinemold_Bytes Brinemold_Payload;         // the decompressed payload read in place of the element's bytes
    Brinemold_Saved_State Brinemold_Saved;
    std::uint64_t Cluster_Trace_Count = 0;
    std::uint64_t CuePoint_Trace_Count = 0;
    std::uint64_t Seek_Trace_Count = 0;
    std::uint64_t Junk_Search_Offset = 0;          // where the search for the end of a junk run goes on
    std::set<std::uint64_t> Navigation_Targets;    // offsets the Segment navigation already jumped to
    std::uint64_t Cluster_Bytes_Most = 0;          // the largest Cluster_Bytes of a track, but Frames_For_Analysis
    std::uint64_t First_Cluster_Offset = No_Value; // of the current Segment
    // Below ParseSpeed 1, the end of the Segment whose Clusters the parser left after the fill; 0: none.
    std::uint64_t Fill_Segment_End = 0;
    // Below ParseSpeed 1, the fill left blocks of the Segment unread: its parsers did not see every frame.
    bool Clusters_Left_Unread = false;
    // The SeekHead entry the jump after the fill went to: the element it names must begin there.
    Mk_Seek_Entry Seek_Landing{0, No_Value, false};
    std::uint64_t Lace_Unread = 0;            // bytes after the last frame of a fixed-laced block, read with that frame
    std::vector<Mk_Crc32_Check> Crc32_Checks; // by the level of the CRC-32 element minus 1
    std::uint64_t Crc32_Fed_Up_To = 0;        // end of an element read on through the next buffers
    std::uint64_t Crc32_Feed_Resume = 0;      // where the next buffer must begin for that reading to go on
    std::unique_ptr<Mk_Crc32_Helper> Crc32_Helper; // started at the first block that it checks
    bool Crc32_Helper_Refused = false;
    // The block whose CRC-32 the helper runs: the check's level and value offset, the bytes, the element's end.
    bool Crc32_Ahead_Posted = false;
    std::uint64_t Crc32_Ahead_Index = 0;
    std::uint64_t Crc32_Ahead_Value_Offset = 0;
    std::uint64_t Crc32_Ahead_Begin = 0;
    std::uint64_t Crc32_Ahead_End = 0;
    std::uint64_t Crc32_Ahead_Element_End = 0;
    std::vector<std::vector<Mk_ChapterAtom>> Editions; // one list of atoms per EditionEntry
    std::uint64_t Edition_Current = 0;
    std::uint64_t ChapterAtom_Current = 0;
    std::uint64_t ChapterDisplay_Current = 0;
    std::string AttachedFile_Name; // UTF-8, values of the current AttachedFile
    std::string AttachedFile_MimeType;
    std::string AttachedFile_Description;
    std::uint64_t Clusters_Seen = 0;                                         // Cluster elements of the file
    std::map<Tag_Target, std::map<vosk::WideString, vosk::WideString>> Tags; // target -> name -> value
    std::uint64_t Tag_TrackUID = No_Value;
    std::uint64_t Tag_BlockAddIDValue = No_Value;
    vosk::WideString Tag_String_Current;          // a TagString not stored yet
    std::vector<vosk::WideString> Tag_Name_Stack; // one TagName per SimpleTag level
};

} // namespace orbicle
