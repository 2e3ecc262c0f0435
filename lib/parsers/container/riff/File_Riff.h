// File_Riff: the parser of files built of RIFF-style chunks: AVI (with its OpenDML "AVIX" continuation), WAVE,
// RF64, BW64 and Wave64, and the recognised smaller forms.
//
// The framework reads chunk headers (File_Riff_Header.cpp) and hands each chunk to the dispatcher
// (File_Riff_Dispatch.cpp), which walks the fixed chunk tree of every form and calls the handler of each chunk. In
// AVI the header list describes the streams and gives each its sub-parsers (File_Riff_Avi_Header.cpp); the first
// pass passes the movi lists over and reads the indexes; the second pass goes back to the first movi list and
// feeds every chunk to its stream's parsers in file order (File_Riff_Movi.cpp). The WAVE family has its own chunk
// handlers (File_Riff_Wave.cpp); data areas too large for one buffer are read in pieces. At the end the streams
// are completed from the container's knowledge and their parsers' results (File_Riff_Finish.cpp).
//
// Files: File_Riff.cpp (object, input start, discontinuities, whole buffers, seeking, second pass, chunk path),
// File_Riff_Header.cpp (chunk headers, data areas read in pieces), File_Riff_Dispatch.cpp (chunk tree and the
// small chunks it reads itself), File_Riff_Avi_Header.cpp (avih, strh, strf, vprp), File_Riff_Streams.cpp (the
// parsers a stream format gives its stream, PCM candidates), File_Riff_Movi.cpp (movi lists, chunk routing,
// indexes), File_Riff_Wave.cpp (fmt, ds64, fact, data, bext, chna, axml, bxml), File_Riff_Finish.cpp (stream
// finishing); the speaker-mask texts are parsers/shared/Wave_Speaker_Masks; the stream parsers are made by
// parsers/shared/Stream_Parsers.cpp.
#pragma once

#include "framework/File__Analyze.h"

#include "WideString.h"
#include "WideStringList.h"

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace orbicle {

// Which handler receives the pieces of a data area.
enum class Riff_Kind : std::uint8_t {
    None = 0,
    Avi = 1,
    Wave = 2, // set when a WAVE "data" chunk is met
    Aiff = 3, // AIFF or AIFF-C
    Rmp3 = 4,
    Axml = 5, // axml read in pieces
};

// One stream of the file. An AVI stream key holds the two characters of the stream number in its high 16 bits
// ("00dc" belongs to the key "00\0\0"); 0xFFFFFFFF is the key of the WAVE or RMP3 audio stream.
struct Riff_Stream {
    Riff_Stream() = default;
    Riff_Stream(Riff_Stream&&) = default;
    Riff_Stream& operator=(Riff_Stream&&) = default;
    Riff_Stream(const Riff_Stream&) = delete;
    Riff_Stream& operator=(const Riff_Stream&) = delete;

    std::vector<std::unique_ptr<File__Analyze>> Parsers; // candidates side by side, or the one parser
    std::uint32_t Type_Code = 0;                         // strh fccType
    std::uint32_t Handler_Code = 0;                      // strh fccHandler
    std::uint32_t Scale = 0;
    std::uint32_t Rate = 0;
    std::uint32_t Start = 0;
    std::uint32_t Length = 0;
    std::uint32_t Compression = 0; // audio format tag or video compression code
    StreamKind Stream_Kind = StreamKind::None;
    std::uint64_t Stream_Pos = 0;
    std::uint32_t Avg_Bytes_Per_Sec = 0;
    std::uint64_t Chunk_Count = 0; // chunks met in movi
    std::uint64_t Chunks_Fed = 0;  // of those, the chunks handed to the parsers
    std::uint64_t Indexed_Chunk_Count = 0;
    std::uint64_t Indexed_Size = 0;
    std::uint64_t Indexed_Duration = 0; // in Scale / Rate units
    bool Searching = true;              // the payload is still wanted
    bool Is_Mpeg4_Visual = false;
    bool Chunks_Are_Frames = true;
    bool Parsers_Are_Candidates = false;
};

// A chunk known from an index: its stream key (0 unknown) and payload size (0: not a chunk to read).
struct Riff_Index_Entry {
    std::uint32_t Stream_Key = 0;
    std::uint64_t Size = 0;
};

class File_Riff : public File__Analyze {
public:
    File_Riff();
    ~File_Riff() override;

    // ---- Framework operations ----
    void Start_Input(std::uint64_t source_size) override;
    void Handle_Discontinuity() override;
    void Parse_Whole_Buffer() override;
    void Conclude_Streams() override;
    std::int64_t Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t id) override;
    bool Test_Element_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;
    bool Needs_Second_Pass() override;
    void Describe_Element_Path(std::string& text) override;

    // ---- Shared by the handlers (File_Riff.cpp) ----
    // The record of a stream key, created with the defaults when missing.
    Riff_Stream& Stream_Record(std::uint32_t key) { return Streams[key]; }
    // Fills "TimeCode_FirstFrame" and "TimeCode_Source" of every Video stream when the time code is not empty.
    void Fill_Video_Timecode(const vosk::WideString& source, const vosk::WideString& timecode);
    // The key of the n-th "strl" list (n from 0): "0" + n / 10, "0" + n % 10, two zero bytes.
    static std::uint32_t Stream_Key_Of_Number(std::uint32_t n);
    // A byte or frame count worked out from a header's rates, rounded half up: 0 for a value that is not positive,
    // No_Value for one that no 64-bit count holds (rates of a damaged header).
    static std::uint64_t Round_Half_Up(double value);
    // Goes to an absolute position: the hash resume position when a hash is computed in the second pass, else a
    // jump.
    void Go_To_Position(std::uint64_t offset);
    // The current list is passed over whole: none of its children is read (the framework goes to its end).
    void Pass_Over_Element();

    // ---- AVI headers and stream formats (File_Riff_Avi_Header.cpp) ----
    void Parse_Avi_Main_Header();
    void Parse_Avi_Stream_Header();
    void Parse_Stream_Format();
    void Parse_Stream_Format_Audio();
    // The parser of a coded audio stream, chosen by the format the RIFF codec table gives its format tag.
    void Create_Coded_Audio_Parsers(Riff_Stream& stream, std::uint64_t pos, const vosk::WideString& format,
                                    std::uint16_t format_tag);
    void Parse_Audio_Options_Aac(bool heaac_wave_info);
    void Parse_Audio_Format_Extensible(std::uint16_t bits_per_sample);
    void Parse_Audio_Options_Vorbis();
    void Parse_Stream_Format_Dv();
    void Parse_Stream_Format_Midi();
    void Parse_Stream_Format_Text();
    void Parse_Stream_Format_Video();
    void Parse_Avi_Video_Properties();

    // ---- Stream parsers (File_Riff_Streams.cpp) ----
    void Create_Pcm_Parsers(Riff_Stream& stream, std::uint16_t channels, std::uint16_t bits_per_sample,
                            std::uint16_t valid_bits_per_sample, std::uint32_t sampling_rate, std::uint8_t endianness);
    void Start_Stream_Parsers();
    // The candidates a PCM-tagged stream is given, in trial order (Create_Pcm_Parsers makes them).
    enum class Pcm_Candidate : std::uint8_t { Dts, SmpteSt0337, ChannelSplitting, Pcm };
    static std::vector<Pcm_Candidate> Pcm_Candidates(std::uint16_t channels, std::uint16_t bits_per_sample,
                                                     std::uint32_t sampling_rate);

    // ---- movi lists and indexes (File_Riff_Movi.cpp) ----
    void Begin_Movi_List();
    void Parse_Movi_Chunk();
    void Jump_To_Next_Wanted_Chunk();
    void Parse_Avi_Old_Index();
    void Parse_Avi_Index();
    void Parse_Avi_Standard_Index(std::uint32_t entries_in_use, std::uint32_t chunk_id);
    void Parse_Avi_Index_Of_Indexes(std::uint32_t entries_in_use, std::uint32_t chunk_id);
    // A movi chunk read in pieces: where its area ends (0: none) and the stream its pieces go to.
    std::uint64_t Movi_Piece_End = 0;
    std::uint32_t Movi_Piece_Key = 0;

    // ---- WAVE family (File_Riff_Wave.cpp) ----
    void Parse_Wave_Format();
    void Parse_Ds64();
    void Parse_Fact();
    void Parse_Wave_Data();
    void Parse_Bext();
    void Parse_Chna();
    void Parse_Axml();
    void Feed_Wave_Data();
    void Feed_Rmp3_Data();
    void Feed_Axml_Piece();

    // ---- AIFF chunks and tag chunks (File_Riff_Tags.cpp) ----
    void Parse_Aiff_Common();
    void Parse_Aiff_Comments();
    void Parse_Aiff_Sound_Data();
    void Parse_Aiff_Text();
    void Parse_Regional_Settings();
    void Parse_Google_Metadata();
    void Parse_Id3_Tag(bool version_2);
    void Parse_Info_Item();
    void Parse_Avi_Junk();
    void Parse_Md5();
    void Parse_Adobe_Timecode();
    void Parse_Exif_Item();
    void Parse_Trailing_Tags();

    // ---- Members ----
    std::map<std::uint32_t, Riff_Stream> Streams;
    std::uint32_t Current_Stream_Key = 0;
    std::map<std::uint64_t, Riff_Index_Entry> Chunk_Index; // by file offset of the chunk header
    std::map<std::uint64_t, Riff_Index_Entry>::iterator Chunk_Index_Cursor = Chunk_Index.end();
    std::map<std::uint64_t, std::uint32_t> Index_Chunk_Positions; // standard indexes announced, by offset
    std::uint64_t Interleave_Stream0_First = 0;
    std::uint64_t Interleave_Stream0_Second = 0;
    std::uint64_t Interleave_Stream1_First = 0;
    std::uint64_t Interleave_Stream1_Second = 0;
    std::vector<std::pair<std::uint32_t, std::uint64_t>> Chunk_Sizes_64; // ds64 table: chunk id, size
    vosk::WideString Ismp_Timecode;
    vosk::WideString Adobe_Timecode_A;
    vosk::WideString Adobe_Timecode_O;
    vosk::WideStringList Md5_List;
    std::unique_ptr<File__Analyze> Dolby_Metadata_Parser;
    std::unique_ptr<File__Analyze> Axml_Parser;
    std::unique_ptr<File__Analyze> Adm_Parser;
    std::unique_ptr<File__Analyze> Header_Dv_Parser;
    File__Analyze* Whole_Buffer_Parser = nullptr;    // not owned
    File__Analyze** Ancillary_Parser_Slot = nullptr; // not owned
    std::uint64_t Ds64_Data_Size = No_Value;
    std::uint64_t Ds64_Sample_Count = No_Value;
    std::uint64_t Pad_Bytes = 0;
    std::uint64_t Data_Begin = No_Value;
    std::uint64_t Data_End = 0; // 0: no data area
    std::uint32_t Avg_Bytes_Per_Sec = 0;
    std::uint16_t Block_Align = 0;
    std::uint32_t Sampling_Rate = 0;
    std::uint16_t Bits_Per_Sample = 0;
    double Premiere_Pixel_Aspect = 0;
    double Demux_Rate = 0;
    double Avih_Frame_Rate = 0;
    std::uint32_t Avih_Total_Frames = 0;
    std::uint32_t Dmlh_Grand_Frames = 0;
    std::uint64_t Movi_Base_Offset = No_Value;
    std::uint64_t Movi_Total_Size = 0;
    std::uint64_t Bext_Time_Reference = No_Value;
    std::uint32_t Smv_Block_Size = 0;
    std::uint32_t Smv_Frame_Count = 0;
    std::uint8_t Open_Stream_Count = 0;
    std::uint8_t Video_Header_Form = 0;
    std::uint8_t Audio_Header_Form = 0;
    bool Rec_Lists_Present = false;
    bool Vprp_One_Field = false; // "vprp" declared one field per frame
    bool Old_Index_Wanted = true;
    bool Big_Endian = false;
    bool Wave64 = false;
    bool Rf64 = false;
    bool Bw64 = false;
    bool Wave_Size_Overflow = false;
    bool Odd_Chunks_Unpadded = false;
    bool Odd_Padding_Tested = false;
    bool Second_Pass = false;
    Riff_Kind Kind = Riff_Kind::None;
    std::uint32_t Ancillary_Line = 0xFFFFFFFF;
    std::uint64_t* Buffer_Size_Hint = nullptr; // not owned
    std::uint32_t Data_Chunk_Code = 0;         // code of the chunk whose data area is read in pieces

    // ---- Chunk dispatch (File_Riff_Dispatch.cpp) ----
    // True when the current chunk lies whole in the buffer; otherwise it waits for more data, or, larger than the
    // maximum element size, is passed over with "Block is too big".
    bool Wait_For_Whole_Chunk();
    // Skips the rest of the current chunk under a field name, after labelling the element when a label is given.
    void Skip_Chunk(const char* label, const char* name);

private:
    void Dispatch_Level_1(std::uint32_t form);
    void Dispatch_Form(std::uint64_t level);
    void Dispatch_Avi(std::uint64_t level, bool continuation);
    void Dispatch_Info(std::uint64_t level, std::uint64_t item_level);
    void Dispatch_Wave(std::uint64_t level);
    void Accept_Simple_Form(const char* name);
    void Begin_Stream_List();
    void Parse_Premiere_PrmA();
    void Parse_Stream_Name();
    void Parse_Odml_Header();
    void Parse_Indx_Child();
    void Parse_Midi_Header();
    void Parse_Cmp4_Jpeg();
    void Parse_Rmp3_Data();
    void Parse_C2pa();
    void Parse_Associated_Data();
    void Parse_Cue_Points();
    void Parse_Dolby_Metadata();
    void Parse_Mpeg_Audio_Extension();
    // The small forms (File_Riff_Forms.cpp).
    void Parse_Cdda_Format();
    void Parse_Cmp4_Header();
    void Parse_Cmp4_Adpcm();
    void Parse_Qlcm_Format();
    void Parse_Smv_Header();
    void Parse_Smv_Block();
    void Parse_Midi_Track();
    void Parse_Divx_Menu();
    void Parse_Ancillary_Form();
    void Dispatch_Ancillary_Form();
    void Parse_Junk();
};

} // namespace orbicle
