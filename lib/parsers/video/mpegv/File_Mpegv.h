// File_Mpegv: the parser of MPEG-1 video (ISO/IEC 11172-2) and MPEG-2 video (ISO/IEC 13818-2) elementary streams,
// as a raw file or as the video track of a container.
//
// It finds the 00 00 01 start codes, reads the sequence header, its extensions, the group of pictures and the
// picture headers, counts and times the pictures, follows the GOP time codes and the GOP pattern, takes captions,
// active format description and encoder names out of user data, walks the macroblocks for the trace when asked, and
// describes one Video stream. A table of 256 start codes says which elements are still wanted; the others are
// passed over by the start-code search alone.
//
// Files: File_Mpegv.cpp (start codes, synchronisation, quick parse, demux framing), File_Mpegv_Headers.cpp (sequence
// header, extensions, group of pictures, picture header), File_Mpegv_UserData.cpp (user data, captions, AFD, the
// temporal-reference table), File_Mpegv_Pictures.cpp (picture accounting and timing), File_Mpegv_Fill.cpp (stream
// fill and finish), File_Mpegv_Macroblocks.cpp with Mpegv_Vlc_Tables.cpp (slices and macroblocks for the trace).
#pragma once

#include "framework/File__Analyze.h"

#include "WideString.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orbicle {

// One picture slot of the current groups of pictures: the picture's flags and the caption data that waits to be
// handed over in presentation order.
struct Temporal_Reference_Entry {
    std::vector<std::uint8_t> A53_Payload;                  // cc_data bytes of this picture, appended as they come
    bool A53_Released = false;                              // the A/53 payload was handed over (and freed)
    std::vector<std::vector<std::uint8_t>> Scte20_Payloads; // one per SCTE 20 user data of this picture
    std::vector<bool> Scte20_Parsed;                        // one per SCTE 20 payload, set once fed
    std::uint8_t Picture_Coding_Type = 0xFF;
    std::uint8_t Picture_Structure = 0xFF;
    bool Has_Picture_Header = false;
    bool Has_Picture_Coding_Extension = false;
    bool Progressive_Frame = false;
    bool Top_Field_First = false;
    bool Repeat_First_Field = false;
};

class File_Mpegv : public File__Analyze {
public:
    File_Mpegv();
    ~File_Mpegv() override;

    // ---- Set by the creator after construction, before the first byte ----
    bool Gop_Time_Codes_Unusable = false; // RIFF/AVI: the GOP time codes give no time code, delay or duration
    // The container's ancillary-data parser slot (GXF, LXF, MXF): captions and AFD carried beside the video are fed
    // through it once per picture; an empty slot gets a parser that the container owns from then on.
    std::unique_ptr<File__Analyze>* Ancillary_Slot = nullptr;
    bool Init_Data_Out_Of_Band = false;   // MXF, QuickTime/MP4: sequence headers are not repeated in the stream
    std::uint64_t Frames_Before_Fill = 0; // pictures parsed before the stream is filled; 0: chosen at synchronisation

    // Called by the MXF container before its second pass: user data is wanted again and no quick-parse jump is
    // made, so that the captions it went back for are read.
    void Enable_User_Data_Second_Pass();

    // ---- Overrides ----
    void Handle_Discontinuity() override;
    void Declare_Streams() override;
    void Populate_Streams() override;
    void Refresh_Streams() override;
    void Conclude_Streams() override;
    bool Find_Sync() override;
    bool Check_Sync() override;
    void Begin_Synced_Parsing() override;
    bool Test_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;
    void Check_Quick_Parse_Progress() override;
    bool Is_Frame_Complete() override;

    // ---- Start-code table: per start-code value, what makes the element worth parsing ----
    static constexpr std::uint8_t Want_Payload = 1;
    static constexpr std::uint8_t Want_First_Time_Stamp = 2;
    static constexpr std::uint8_t Want_Last_Time_Stamp = 4;
    std::array<std::uint8_t, 256> Wanted{};

    // ---- Configuration copies ----
    std::uint64_t Variable_Gop_Occurrences = 4;
    bool Variable_Gop_Give_Up = false;
    std::uint64_t Init_Data_Not_Repeated_Occurrences = No_Value; // all ones: never
    bool Init_Data_Not_Repeated_Give_Up = false;
    bool Macroblocks_Parse = false;

    // ---- Sequence state (sequence header and its extensions) ----
    std::uint16_t Horizontal_Size_Value = 0;
    std::uint16_t Vertical_Size_Value = 0;
    std::uint8_t Horizontal_Size_Extension = 0;
    std::uint8_t Vertical_Size_Extension = 0;
    std::uint8_t Aspect_Ratio_Information = 0;
    std::uint8_t Frame_Rate_Code = 0;
    std::uint32_t First_Bit_Rate_Value = 0;
    bool Bit_Rate_Constant = false;
    std::uint16_t Bit_Rate_Extension = 0;
    std::uint16_t Vbv_Buffer_Size_Value = 0;
    std::uint8_t Vbv_Buffer_Size_Extension = 0;
    std::string Intra_Matrix_Text;     // 128 upper-case hexadecimal digits of the first matrix met
    std::string Non_Intra_Matrix_Text; // the same for the non-intra matrix
    bool Load_Intra_Matrix = false;
    bool Load_Non_Intra_Matrix = false;
    std::uint8_t Mpeg_Version = 1; // 2 once an extension start code is parsed
    bool Profile_Escape = false;
    std::uint8_t Profile_And_Level = 0;
    std::uint8_t Profile = 0xFF;
    std::uint8_t Level = 0xFF;
    bool Progressive_Sequence = true;
    std::uint8_t Chroma_Format = 1;
    bool Low_Delay = false;
    std::uint8_t Frame_Rate_Extension_N = 0;
    std::uint8_t Frame_Rate_Extension_D = 0;
    std::uint8_t Video_Format = 5;
    bool Colour_Description = false;
    std::uint8_t Colour_Primaries = 0xFF;
    std::uint8_t Transfer_Characteristics = 0xFF;
    std::uint8_t Matrix_Coefficients = 0xFF;
    std::uint16_t Display_Horizontal_Size = 0;
    std::uint16_t Display_Vertical_Size = 0;
    std::uint8_t Intra_Dc_Precision = 0xFF;
    double Working_Frame_Rate = 0;
    std::uint64_t Frame_Duration = 0; // nanoseconds, of frame_rate_code

    // ---- Picture state ----
    std::uint16_t Temporal_Reference = 0;
    std::uint8_t Picture_Coding_Type = 0xFF;
    std::uint8_t Previous_Picture_Coding_Type = 0xFF;
    std::uint16_t Vbv_Delay = 0;
    std::uint8_t Picture_Structure = 3;
    bool Top_Field_First = false;
    bool Repeat_First_Field = false;
    bool Progressive_Frame = true;

    // Pictures counted by this parser (the framework's Frame_Count moves with it, but a container may set that
    // one to its own count before each block).
    std::uint64_t Pictures_Counted = 0;
    // A source of unknown size left before its end: its pictures and time codes so far do not time the stream.
    bool Left_Before_End = false;

    // ---- Timing state (nanoseconds; all ones: unknown) ----
    std::uint16_t Last_Temporal_Reference = 0xFFFF;
    // The largest temporal_reference of the group of pictures that holds the largest presentation time stamp (a
    // shorter last group does not take that of the longer groups before it).
    std::uint16_t Largest_Temporal_Reference = 0;
    std::uint16_t Gop_Largest_Temporal_Reference = 0; // of the current group of pictures
    bool Largest_PTS_In_Current_Gop = false;
    std::uint16_t I_Temporal_Reference = 0;
    std::uint64_t I_Presentation_Time = No_Value;
    std::uint64_t I_Picture_Count = 0;
    std::uint64_t I_Frame_Number = No_Value;
    bool First_I_Picture_Seen = false;
    std::uint64_t Header_PTS = No_Value;              // the presentation time stamp at the last picture header
    std::uint64_t Largest_PTS = No_Value;             // largest presentation time stamp seen
    std::uint16_t Largest_PTS_Temporal_Reference = 0; // the temporal_reference at that time stamp
    std::uint64_t Largest_DTS = No_Value;
    std::uint64_t Presentation_Frame_Number = No_Value; // frame number in presentation order
    // Time codes: seconds of day and picture number; all ones and 0xFF: unknown.
    std::uint64_t Gop_Time_Code_Seconds = No_Value;
    std::uint8_t Gop_Time_Code_Pictures = 0xFF;
    std::uint64_t Earliest_Time_Code_Seconds = No_Value;
    std::uint8_t Earliest_Time_Code_Pictures = 0xFF;
    std::uint64_t Last_Time_Code_Seconds = No_Value;
    std::uint8_t Last_Time_Code_Pictures = 0xFF;
    bool Gop_Time_Code_Valid = false;
    // A GOP time code not after the one before it (joined clips; an end window earlier than the start): the time
    // codes do not time the stream. Kept across jumps, as is the previous time code (seconds x 256 + pictures).
    bool Gop_Time_Codes_Restarted = false;
    std::uint64_t Previous_Gop_Time_Code = No_Value;
    // Where the stream was filled: bytes from the start of the source and pictures counted (the rate of the head).
    std::uint64_t Fill_Offset = 0;
    std::uint64_t Fill_Pictures = 0;
    bool First_Gop_Seen = false;
    bool First_Gop_Drop_Frame = false;
    bool First_Gop_Closed = false;
    bool First_Gop_Broken_Link = false;
    std::string Time_Code_First_Frame;
    std::uint64_t Closed_Gop_Count = 0;
    std::uint64_t Open_Gop_Count = 0;
    // Counts per picture kind.
    std::uint64_t Progressive_Frame_Count = 0;
    std::uint64_t Top_Field_First_Count = 0;
    std::uint64_t Bottom_Field_First_Count = 0;
    std::uint64_t Field_Picture_Count = 0;
    std::uint64_t Frame_Picture_Count = 0;
    std::uint64_t B_Picture_Count = 0;
    bool Field_Pair_Toggle = false;
    bool Second_Field = false; // the current picture is the second field of a pair (slice accounting)
    // GOP pattern: the picture-type letters since the last I picture, and a count per distinct pattern.
    std::string Gop_Pattern;
    std::map<std::string, std::uint64_t> Gop_Pattern_Counts;
    std::uint64_t Gop_Pattern_Others = 0; // patterns counted beyond the distinct ones kept
    std::uint64_t I_Pictures_Without_Init_Data = 0;
    bool Sequence_Header_Seen = false;
    bool Sequence_Extension_Seen = false;
    bool Sequence_Header_Parsed = false;
    bool First_Slice_Handled = false;

    // ---- Temporal-reference table and captions ----
    std::vector<std::unique_ptr<Temporal_Reference_Entry>> Temporal_References;
    std::uint64_t Temporal_References_Offset = 0;
    std::uint64_t A53_Reorder_Position = 0;
    std::uint64_t Scte20_Reorder_Position = 0;
    std::uint64_t Caption_Bytes_Held = 0; // A/53 and SCTE 20 payloads waiting in the table
    std::uint64_t Dropped_Slots = 0;      // slots dropped from the front of the table since it was cleared
    // The display-order clock of the captions: the presentation time and the frame number of the first slot of the
    // group of pictures of the first picture after a start or a jump, and that slot's place in display order
    // (dropped slots included).
    std::uint64_t Group_Start_Presentation_Time() const;
    bool Caption_Clock_Set = false;
    std::uint64_t Caption_Clock = No_Value;
    std::uint64_t Caption_Clock_Frame = No_Value;
    std::uint64_t Caption_Clock_Slot = 0;
    // The clock's first start: a carrier that gives no frame numbers (MPEG-TS, MPEG-PS, a raw stream) has them
    // counted from the stream's first picture, after a jump from the clock's time since then.
    std::uint64_t Caption_Origin_Time = No_Value;
    std::uint64_t Caption_Origin_Frame = No_Value;
    // Caption slots in list order: A/53, DVD, SCTE 20.
    enum Caption_Slot { Slot_A53 = 0, Slot_Dvd = 1, Slot_Scte20 = 2, Slot_Count = 3 };
    std::array<std::unique_ptr<File__Analyze>, Slot_Count> Caption_Parsers;
    std::array<std::uint64_t, Slot_Count> Caption_First_Text{}; // index of the slot's first Text stream here
    std::unique_ptr<File__Analyze> Dtg1_Afd_Parser;
    std::unique_ptr<File__Analyze> A53_Bar_Data_Parser;
    std::unique_ptr<File__Analyze> Ancillary_Afd_Parser;
    bool A53_Captions_Present = false;
    bool Dvd_Captions_Present = false;
    bool Scte20_Present = false;
    bool Ancillary_Captions_Present = false;
    // Encoder texts.
    vosk::WideString Library_Text;
    vosk::WideString Library_Name;
    vosk::WideString Library_Version;

    // ---- Synchronisation, quick parse and demux framing ----
    std::uint64_t Head_Window = 0x100000;
    std::uint64_t Tail_Window = 0x100000;
    std::uint64_t End_Search_Element = No_Value; // source position of the element whose end is searched
    std::uint64_t End_Search_Position = 0;       // source position where that search goes on
    bool Demux_In_Picture = false;

    // ---- Macroblock state (trace only) ----
    std::array<std::array<std::uint8_t, 2>, 2> F_Code{}; // [s][t]
    bool Frame_Pred_Frame_Dct = false;
    bool Concealment_Motion_Vectors = false;
    bool Intra_Vlc_Format = false;
    std::uint8_t Spatial_Temporal_Weight_Code_Table_Index = 0;
    bool Scalable_Extension_Present = false;
    std::uint8_t Blocks_Per_Macroblock = 6;
    std::uint8_t Macroblock_Type = 0;
    std::uint8_t Frame_Motion_Type = 0xFF;
    std::uint8_t Field_Motion_Type = 0xFF;
    std::uint8_t Spatial_Temporal_Weight_Code = 0;
    std::uint16_t Coded_Block_Pattern = 0;
    std::uint64_t Macroblock_Counter = No_Value;

    // The caption payload limits (bytes held in the table; the table's entry bound).
    static constexpr std::uint64_t Caption_Bytes_Limit = 0x100000;
    static constexpr std::uint64_t Temporal_References_Limit = 2048;

private:
    // Element handlers (File_Mpegv_Headers.cpp).
    void Parse_Sequence_Header();
    void Parse_Extension();
    void Parse_Group_Of_Pictures();
    void Parse_Picture_Header();
    bool Consume_Trailing_Zeros(); // the common tail: false ("Size error") when a non-zero byte follows
    // Picture accounting (File_Mpegv_Pictures.cpp).
    void Register_Picture();
    void Count_Picture_Coding_Extension();
    void Handle_Gop_Time_Code(std::uint8_t hours, std::uint8_t minutes, std::uint8_t seconds, std::uint8_t pictures,
                              bool drop_frame, bool closed_gop, bool broken_link);
    void Parse_Slice();
    void Account_First_Slice();
    void Send_Picture_Event();
    // User data and captions (File_Mpegv_UserData.cpp).
    void Parse_User_Data();
    void Parse_User_Data_Dtvcc();
    void Parse_User_Data_Scte20();
    void Parse_User_Data_Afd();
    void Parse_User_Data_Text();
    void Parse_Ancillary_Data();
    Temporal_Reference_Entry* Get_Temporal_Reference_Entry(std::uint64_t index);
    void Trim_Temporal_Reference_Entries();
    void Clear_Temporal_Reference_Entries();
    void Release_A53_Captions(std::uint64_t index);
    void Release_Scte20_Captions(std::uint64_t index);
    void Feed_Caption_Parser(File__Analyze& parser, std::uint64_t index, const std::uint8_t* data, std::uint64_t size,
                             bool with_offsets);
    double Caption_Aspect_Ratio() const;
    void Set_Captions_Found();
    void Import_Afd_Streams();
    void Finish_Caption_Parsers();
    // Stream fill (File_Mpegv_Fill.cpp).
    void Want_Caption_Elements();
    void Fill_Scan_Type();
    void Fill_Time_Code();
    void Fill_Hdv_Name();
    // Macroblocks (File_Mpegv_Macroblocks.cpp).
    void Parse_Slice_Macroblocks();
    void Parse_Macroblock();
    void Parse_Motion_Vectors(std::uint8_t s);
    void Parse_Motion_Vector(std::uint8_t r, std::uint8_t s);
    void Parse_Block(std::uint8_t number);
    // Core (File_Mpegv.cpp).
    bool Find_Element_End(std::uint64_t& size);
    void Jump_To_Tail_Window();
    // Before acceptance: the start codes that may follow (the slices 0x01-0xAF with with_slices).
    void Expect_Codes(std::initializer_list<std::uint8_t> codes, bool with_slices);
};

// Names of the code tables of ISO/IEC 13818-2 (empty texts for the codes without a name).
const char* Get_Mpegv_Profile_Name(std::uint8_t profile);
const char* Get_Mpegv_Level_Name(std::uint8_t level);
const char* Get_Mpegv_Chroma_Format_Name(std::uint8_t chroma_format);
const char* Get_Mpegv_Video_Format_Name(std::uint8_t video_format);
const char* Get_Mpegv_Extension_Name(std::uint8_t identifier);
const char* Get_Mpegv_Picture_Structure_Name(std::uint8_t picture_structure);
const char* Get_Mpegv_Picture_Coding_Type_Name(std::uint8_t picture_coding_type);
// The 4-bit code tables: MPEG-1 pel aspect ratio, MPEG-2 display aspect ratio, frame rate; 0 for codes not listed.
float Get_Mpegv_Pixel_Aspect_Ratio(std::uint8_t code);
float Get_Mpegv_Display_Aspect_Ratio(std::uint8_t code);
double Get_Mpegv_Frame_Rate(std::uint8_t code);

} // namespace orbicle
