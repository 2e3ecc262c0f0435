// File__Analyze: the base class of every format parser.
//
// A reader (or a parent parser) prepares a parser with Open_Input and hands it the source in blocks through
// Feed_Buffer. The buffer core keeps the unparsed tail of each block, hashes and decrypts input when asked, and
// runs the element loop, which calls the parser's virtual operations for synchronisation, the file header,
// element headers and element payloads, with the element stack bracketing every element. The parser reports
// its progress only through Status_Word (accepted, filled, updated, finished) and asks for another input
// position only through Goto_Offset.
//
// Members are public: readers, parent parsers (sub-parser feeding) and the stream-completion pass read and set
// them directly, as the framework does.
#pragma once

#include "config/Stream_Kind.h"
#include "framework/Aes128.h"
#include "framework/Conformance_Store.h"
#include "framework/File__Base.h"

#include "Bit_Reader.h"
#include "Digest.h"
#include "WideString.h"
#include "WideStringList.h"
#include "WideStringTable.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tinyxml2 {
class XMLDocument;
}

namespace orbicle {

struct TraceNode;

// The timing of a frame as a parser sees it; positions and times are all ones when unknown, times in ns.
struct Frame_Timing {
    std::uint64_t Applies_Until = No_Value; // buffer position up to which this record is current
    std::uint64_t PCR = No_Value;
    std::uint64_t PTS = No_Value;
    std::uint64_t DTS = No_Value;
    std::uint64_t Duration = No_Value;
    std::uint64_t Flags = 0;

    void Reset() { *this = Frame_Timing(); }
};

// One level of the element stack.
struct Element_Level {
    std::uint64_t Code = 0;              // as the parser declares it (0 unknown)
    std::uint64_t End_Offset = No_Value; // source position where the level ends
    bool Waiting = false;                // waits for more bytes; the loop rereads the element later
    bool Untrusted = false;              // the level's data cannot be trusted
    bool Extent_Complete = false;        // the level's extent is settled and held
    TraceNode* Trace_Node = nullptr;     // owned by the parser; exists only while tracing is on
};

// Cache of the name index of one extra-field table (see Find_Extra_Field_Row).
struct Extra_Field_Index_Cache {
    const vosk::WideStringTable* Table = nullptr;
    const vosk::WideStringList* First_Row = nullptr;
    std::uint64_t Row_Count = 0;
    std::map<vosk::WideString, std::uint64_t> Rows; // name -> first row of that name
};

class File__Analyze : public File__Base {
public:
    // Status_Word bits.
    static constexpr std::uint32_t Status_Accepted = 1;
    static constexpr std::uint32_t Status_Filled = 2;
    static constexpr std::uint32_t Status_Updated = 4;
    static constexpr std::uint32_t Status_Finished = 8; // finished without accepted: rejected
    static constexpr std::uint32_t Status_Update_Reasons = 0xFFFF0000u;

    static constexpr std::size_t Element_Stack_Size = 64;
    static constexpr std::size_t Stream_Id_Capacity = 16;
    static constexpr std::size_t Saved_Bytes_Minimum = 0x8000;               // 32 KiB
    static constexpr std::uint64_t Default_Maximum_Element_Size = 0x1000000; // 16 MiB

    // Frame-time selectors of Trace_Frame_Times and its siblings.
    static constexpr std::uint8_t Frame_Time_PTS = 1;
    static constexpr std::uint8_t Frame_Time_DTS = 2;

    File__Analyze();
    ~File__Analyze() override;

    // ---- Virtual operations (after the eleven of File__Base), in slot order ----
    virtual void Declare_Streams();
    virtual void Populate_Streams();
    virtual void Refresh_Streams();
    virtual void Conclude_Streams();
    virtual bool Find_Sync();
    virtual bool Check_Sync();
    virtual void Begin_Synced_Parsing();
    virtual void Parse_Config_Record();
    virtual void Load_Parse_Options();
    virtual void Finish_Buffer();
    // method 0 byte offset, 1 fraction of the source in 1/10000; answers 1 done, 2 beyond the end, -1 unsupported.
    virtual std::int64_t Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t id);
    virtual bool Test_File_Header();
    virtual void Read_File_Header();
    virtual bool Test_Element_Header();
    virtual void Read_Element_Header();
    virtual void Read_Element_Payload();
    virtual void Check_Quick_Parse_Progress();
    virtual bool Needs_Second_Pass();
    virtual bool Is_Frame_Complete();
    // Codes of the open element levels, "0x" upper-case hexadecimal joined by blanks.
    virtual void Describe_Element_Path(std::string& text);

    // ---- Parse state ----
    void Accept_Parser(const char* label = nullptr);
    void Accept_Parser_Traced(const char* label);
    void Run_Fill(const char* label = nullptr);
    static void Run_Fill_Of(File__Analyze* parser);
    void Run_Update();
    void Run_Update_If_Accepted();
    static void Run_Update_Of(File__Analyze* parser);
    void Request_Finish(const char* label = nullptr);
    void Request_Finish_Traced(const char* label);
    void Run_Finishing(const char* label = nullptr);
    void Finish_Sub_Parser(File__Analyze* sub);
    void Reject_Parser(const char* label = nullptr);
    void Finalize_Input(bool keep_buffer = false);
    void Save_Resume_Point();
    void Reset_Buffer_State();
    bool Is_Not_Other_Container();
    bool Load_Xml_Buffer(tinyxml2::XMLDocument& document, bool reject_on_error = true);
    bool Set_Trace_Layer(std::uint64_t bit = No_Value);
    void Mark_Data_Untrusted(const char* reason);
    void Mark_Data_Untrusted_Forward(const char* reason) { Mark_Data_Untrusted(reason); }

    bool Is_Accepted() const { return (Status_Word & Status_Accepted) != 0; }
    bool Is_Filled() const { return (Status_Word & Status_Filled) != 0; }
    bool Is_Updated() const { return (Status_Word & Status_Updated) != 0; }
    bool Is_Finished() const { return (Status_Word & Status_Finished) != 0; }

    // ---- Buffer core ----
    void Open_Input(std::uint64_t source_size);
    // A size of 0 parses what is held once more (end of the data).
    void Feed_Buffer(const std::uint8_t* data, std::uint64_t size);
    void Set_Source_Offset(std::uint64_t offset);
    void Call_Load_Parse_Options() { Load_Parse_Options(); }
    bool Run_Pass_Over_Buffer();

    // ---- Element loop and synchronisation ----
    bool Run_File_Header_Step();
    bool Run_Element_Step();
    bool Run_Header_Step();
    bool Run_Payload_Step();
    bool Run_Sync_Step();
    bool Check_Sync_Step();
    void Start_Second_Pass();
    bool Find_Start_Code(bool leading_zero);
    void Trace_Frame_Times(std::int64_t ticks, std::uint8_t which);
    void Clear_Frame_Times(std::uint8_t which);
    void Copy_Frame_Times(File__Analyze* target, std::uint8_t which);
    void Set_Frame_Times_From_Ticks(std::int64_t ticks, std::uint8_t which);

    // ---- Element stack and element headers ----
    void Push_Element();
    void Push_Element_Named(const char* name);
    void Push_Element_Named_Wide(const vosk::WideString& name);
    bool Check_Level_Room();
    void Pop_Element();
    void Pop_Element_Retitled(const vosk::WideString& name);
    std::uint64_t Read_Level_Code(std::uint64_t level) const;
    bool Is_Element_Complete() const { return Element_Stack[Element_Depth].Extent_Complete; }
    bool Awaits_More_Data() const { return Element_Stack[Element_Depth].Waiting; }
    bool Is_Element_Usable() const {
        return !Element_Stack[Element_Depth].Waiting && !Element_Stack[Element_Depth].Untrusted;
    }
    bool Element_Has_Data_Left() const;
    std::uint64_t Get_Element_End_In_Buffer(std::uint64_t levels_up = 0) const;
    TraceNode* Get_Level_Trace_Node(std::uint64_t level) const;
    void Mark_Element_Waiting() { Element_Stack[Element_Depth].Waiting = true; }
    void Mark_Element_As_Container() { Payload_Has_Children = true; }
    void Suppress_Element();
    void Unsuppress_Element();
    void Keep_Element_Only_If_Error();
    void Drop_SubNodes_Unless_Error();
    void Set_Header_Code(std::uint64_t code);
    void Set_Header_Code_Named(std::uint64_t code, const char* name);
    void Set_Header_Code_Named_Wide(std::uint64_t code, const vosk::WideString& name);
    void Set_Header_Size(std::uint64_t size);
    void Label_Element_Wide(const vosk::WideString& name);
    void Trace_Banner_Add(const char* text);
    void Trace_Parser_Info(const char* text);
    void Add_Header_Level_Info(const vosk::WideString& text);
    void Adopt_Sub_Parser_Trace(File__Analyze* sub);

    // ---- Jumps, seeks and resynchronisation ----
    void Jump_To_Offset(std::uint64_t offset, const char* label = nullptr);
    void Jump_To_Offset_Named(std::uint64_t offset, const std::string& label);
    void Jump_From_End(std::uint64_t distance, const char* label = nullptr);
    std::int64_t Seek_In_File_Sequence(std::uint64_t method, std::uint64_t value);
    std::int64_t Request_Seek(std::uint64_t method, std::uint64_t value, std::uint64_t id);
    void Resync_After_Jump();
    void Set_Frame_From_Sequence_Offset();

    // ---- Sub-parser feeding ----
    void Start_Sub_Parser_With_Size(File__Analyze* sub, std::uint64_t size);
    void Start_Sub_Parser(File__Analyze* sub);
    // Answers the sub-parser's status word afterwards, 0 for a null sub-parser.
    std::uint32_t Start_And_Finish_Sub_Parser(File__Analyze* sub);
    void Feed_Sub_Parser(File__Analyze* sub, const std::uint8_t* data, std::uint64_t size, bool with_offsets = true,
                         double ratio = 1.0);
    void Feed_Config_Record_To_Sub_Parser(File__Analyze* sub, std::uint64_t size);
    void Adopt_Sub_Parser_Trace_If_Any(File__Analyze* sub);

    // ---- Conformance messages ----
    // level: 0 error, 1 warning, 2 info; kind None = the store's stream.
    void Add_Conformance_Message(const std::string& field_name, const std::string& text, std::uint8_t level,
                                 StreamKind kind = StreamKind::None, std::uint64_t position = 0);
    void Flush_Frame_Conformance(bool outside_frame);
    void Publish_Conformance(StreamKind kind, std::uint64_t position);
    // prefix null: Parser_Label; suffix null: none.
    std::string Make_Conformance_Field_Name(const char* prefix, const char* suffix) const;
    // Records each (text, id) pair of the list, attached to the stream whose "ID" is the id, without position.
    void Add_Conformance_List_Messages(const std::string& field_name, const std::string& prefix,
                                       const Conformance_Message_List& list, std::uint8_t level);

    // ---- Data-error, truncation and synchronisation-loss reports ----
    // A sentence (text with a blank) goes to "GeneralCompliance"; a coded error "AREA-name:detail" to the field
    // "AREA name" with the text "name".
    void Report_Parse_Error(const std::string& text);
    // The same, with the "Error" trace item added at any trace level.
    void Report_Parse_Error_Traced(const std::string& text);
    // Data ran out before the end of the syntax (unless the element ends with the source); prefix null: label.
    void Report_Out_Of_Data(const char* prefix = nullptr);
    // The source is shorter than its headers announce (expected No_Value: unknown); top-level parsers only.
    void Report_Truncated_File(std::uint64_t expected_size, bool at_least = false, const char* prefix = nullptr);
    // Lowers a count read from the input to what the available bytes can hold, and reports it when it does.
    void Clamp_Count_To_Element(std::uint64_t& count, std::uint64_t available, std::uint64_t item_size,
                                const char* suffix);
    // Durations in milliseconds; prefix null: none.
    void Report_Duration_Shortfall(std::uint64_t actual_ms, std::uint64_t expected_ms, const char* prefix = nullptr);
    // count: bytes skipped to find the synchronisation again; zeroed: they were all zero.
    void Report_Sync_Loss(const char* prefix, std::uint64_t count, bool zeroed);
    void Add_Expected_Frame(std::uint64_t value);
    void Clear_Expected_Frames();
    // True when Current_Element_Code is one of the expected frames; otherwise the element is untrusted.
    bool Check_Frame_Order();

    // ---- Demux output and event records ----
    // Zeroes the record and fills the common 312-byte head from the parser's state.
    void Init_Event_Record(void* record, std::uint32_t code, std::uint64_t size) const;
    void Emit_Demux_Event(const std::uint8_t* data, std::uint64_t size, std::uint8_t content_type = 0);
    void Flush_Demux_Data(bool frame_flag);
    void Drop_Demux_Data();
    bool Demux_Whole_Buffer_As_Frame();
    void Clear_Trace_Details();

    // ---- Field fill and stream management ----
    // (Stream tables, field fill with its derived rules, field options, trace info adders, stream creation,
    // queries, clearing and import.)
    void Fill_Field(StreamKind kind, std::uint64_t position, std::uint64_t index, const vosk::WideString& value,
                    bool replace = false);
    void Fill_Field_UInt8(StreamKind kind, std::uint64_t position, std::uint64_t index, std::uint8_t value,
                          std::uint8_t radix = 10, bool replace = false);
    void Fill_Field_UInt16(StreamKind kind, std::uint64_t position, std::uint64_t index, std::uint16_t value,
                           std::uint8_t radix = 10, bool replace = false);
    void Fill_Field_Int32(StreamKind kind, std::uint64_t position, std::uint64_t index, std::int32_t value,
                          std::uint8_t radix = 10, bool replace = false);
    void Fill_Field_UInt32(StreamKind kind, std::uint64_t position, std::uint64_t index, std::uint32_t value,
                           std::uint8_t radix = 10, bool replace = false);
    void Fill_Field_UInt64(StreamKind kind, std::uint64_t position, std::uint64_t index, std::uint64_t value,
                           std::uint8_t radix = 10, bool replace = false);
    void Fill_Field_Int64(StreamKind kind, std::uint64_t position, std::uint64_t index, std::int64_t value,
                          std::uint8_t radix = 10, bool replace = false);
    void Fill_Field_Float(StreamKind kind, std::uint64_t position, std::uint64_t index, double value,
                          std::uint8_t decimals = 3, bool replace = false);
    // length No_Value: zero-terminated.
    void Fill_Field_Text(StreamKind kind, std::uint64_t position, std::uint64_t index, const char* bytes,
                         std::uint64_t length = No_Value, bool is_utf8 = true, bool replace = false);
    void Fill_Field_Wide_Text(StreamKind kind, std::uint64_t position, std::uint64_t index, const char16_t* text,
                              std::uint64_t length = No_Value, bool replace = false);
    void Fill_Field_String(StreamKind kind, std::uint64_t position, std::uint64_t index, const std::string& text,
                           bool replace = false);
    void Fill_Field_String_Charset(StreamKind kind, std::uint64_t position, std::uint64_t index,
                                   const std::string& text, bool is_utf8, bool replace = false);
    void Fill_Field_By_Name(StreamKind kind, std::uint64_t position, const char* name, const vosk::WideString& value,
                            bool replace = false);
    void Fill_Field_By_Name_UInt8(StreamKind kind, std::uint64_t position, const char* name, std::uint8_t value,
                                  std::uint8_t radix = 10, bool replace = false);
    void Fill_Field_By_Name_UInt16(StreamKind kind, std::uint64_t position, const char* name, std::uint16_t value,
                                   std::uint8_t radix = 10, bool replace = false);
    void Fill_Field_By_Name_Int32(StreamKind kind, std::uint64_t position, const char* name, std::int32_t value,
                                  std::uint8_t radix = 10, bool replace = false);
    void Fill_Field_By_Name_Int64(StreamKind kind, std::uint64_t position, const char* name, std::int64_t value,
                                  std::uint8_t radix = 10, bool replace = false);
    void Fill_Field_By_Name_Float(StreamKind kind, std::uint64_t position, const char* name, double value,
                                  std::uint8_t decimals = 3, bool replace = false);
    void Fill_Field_By_Name_UInt32(StreamKind kind, std::uint64_t position, const char* name, std::uint32_t value,
                                   std::uint8_t radix = 10, bool replace = false);
    void Fill_Field_By_Name_UInt64(StreamKind kind, std::uint64_t position, const char* name, std::uint64_t value,
                                   std::uint8_t radix = 10, bool replace = false);
    void Fill_Field_By_Name_Float32(StreamKind kind, std::uint64_t position, const char* name, float value,
                                    std::uint8_t decimals = 3, bool replace = false);
    void Fill_Field_By_Name_Text(StreamKind kind, std::uint64_t position, const char* name, const char* bytes,
                                 std::uint64_t length = No_Value, bool is_utf8 = true, bool replace = false);
    void Fill_Field_By_Name_String(StreamKind kind, std::uint64_t position, const char* name, const std::string& text,
                                   bool replace = false);
    void Fill_Field_By_Name_String_Charset(StreamKind kind, std::uint64_t position, const char* name,
                                           const std::string& text, bool is_utf8, bool replace = false);
    void Fill_Field_By_Name_If_Changed(StreamKind kind, std::uint64_t position, const char* name,
                                       const vosk::WideString& value, bool replace = false);
    void Fill_Field_By_Name_List(StreamKind kind, std::uint64_t position, const char* name,
                                 const vosk::WideStringList& values, const vosk::WideStringList& notes);
    // Fills the value (options "N NFY") and its "/String" form, the value translated with the measure ("Y NFN").
    void Fill_Field_By_Name_With_Text(StreamKind kind, std::uint64_t position, const char* name,
                                      const vosk::WideString& value, const vosk::WideString& measure,
                                      bool replace = false);

    static std::uint64_t Get_Generic_Field_Index(StreamKind kind, std::int32_t generic_number);
    void Set_Field_Options(StreamKind kind, std::uint64_t position, const char* name, const char* options);
    void Reset_Pending_Fields();

    void Label_Element(const char* name);
    void Trace_FieldInfo_Add_Text(const char* value, const char* label = nullptr, std::uint8_t option = 3);
    void Trace_FieldInfo_Add_String(std::string value, const char* label = nullptr, std::uint8_t option = 3);
    void Trace_FieldInfo_Add_WideString(vosk::WideString value, const char* label = nullptr, std::uint8_t option = 3);
    void Trace_ElementInfo_Add_WideString(vosk::WideString value, const char* label = nullptr, std::uint8_t option = 3);

    // position No_Value: append. Answers the new stream's position.
    std::uint64_t Create_Stream(StreamKind kind, std::uint64_t position = No_Value);
    std::uint64_t Remove_Stream(StreamKind kind, std::uint64_t position);
    void Fill_StreamCount(StreamKind kind);
    void Clear_Streams_Of_Kind(StreamKind kind);
    void Clear_All_Streams();
    vosk::WideString Query_Field_By_Index(StreamKind kind, std::uint64_t position, std::uint64_t index,
                                          InfoColumn info = InfoColumn::Value);
    vosk::WideString Query_Field_By_Name(StreamKind kind, std::uint64_t position, const char* name,
                                         InfoColumn info = InfoColumn::Value);
    const vosk::WideString& Query_Field_By_Index_Ref(StreamKind kind, std::uint64_t position, std::uint64_t index,
                                                     InfoColumn info = InfoColumn::Value);
    const vosk::WideString& Query_Field_By_Name_Ref(StreamKind kind, std::uint64_t position, const char* name,
                                                    InfoColumn info = InfoColumn::Value);
    void Clear_Field(StreamKind kind, std::uint64_t position, std::uint64_t index);
    void Clear_Field_By_Name(StreamKind kind, std::uint64_t position, const char* name);
    // Row of an extra-field table by name (all ones: none), through the Extra_Field_Index cache, which the two
    // notifications keep in step when a row is added or erased.
    std::uint64_t Find_Extra_Field(const vosk::WideStringTable& table, const vosk::WideString& name);
    void Extra_Field_Inserted(const vosk::WideStringTable& table, std::uint64_t row);
    void Extra_Field_Removed(const vosk::WideStringTable& table, std::uint64_t row, const vosk::WideString& name);
    // Distance from a Video colour field to its "_Source" companion: 0, 1 or 2.
    static std::uint64_t Source_Field_Offset(std::uint64_t index);
    bool Import_Stream(File__Analyze& source, StreamKind kind, std::uint64_t source_position,
                       std::uint64_t target_position, bool overwrite = false);
    std::uint64_t Import_All_Streams(File__Analyze& source, bool overwrite = false);
    // The completion pass over all streams, run once by Run_Finishing of an accepted parser.
    void Complete_Streams();

    // The next bit of Bit_Reader without consuming it; false (and the element untrusted) when none is left.
    bool Peek_Next_Bit();
    // Writes repaired bytes at the offset of a copy of the source named like it with ".Fixed" appended.
    bool Write_Fixed_File_Copy(std::uint64_t offset, const std::uint8_t* bytes, std::uint64_t size);

    // Derived field rules, run by the fill after it stored a value.
    void Run_Derived_Rules_Common(StreamKind kind, std::uint64_t position, std::uint64_t index,
                                  const vosk::WideString& value, bool replace);
    void Run_Derived_Rules_Top_Level(StreamKind kind, std::uint64_t position, std::uint64_t index,
                                     const vosk::WideString& value, bool replace);
    // The standard rate (23.976, 25, 29.97 ...) whose narrow window holds the rate, else the rate itself.
    static double Round_FrameRate_To_Standard(double rate);
    void Correct_Avc_BitRate(std::uint64_t position, std::uint64_t index);
    void Round_Audio_BitRate_To_Standard(std::uint64_t position, std::uint64_t index);
    // Pixel aspect ratio and "/String" name from a display aspect ratio just stored (all ones: no such field).
    void Derive_From_DisplayAspectRatio(const vosk::WideString& value, StreamKind kind, std::uint64_t position,
                                        std::uint64_t width_index, std::uint64_t height_index, std::uint64_t par_index,
                                        std::uint64_t dar_index);
    // Display aspect ratio from a pixel aspect ratio just stored.
    void Derive_DisplayAspectRatio(const vosk::WideString& value, StreamKind kind, std::uint64_t position,
                                   std::uint64_t width_index, std::uint64_t height_index, std::uint64_t par_index,
                                   std::uint64_t dar_index);
    bool Suppress_BitRate_Correction = false; // set while a container writes exact video bit rates of its own

    // ---- Display forms and normalisation ----
    // Per-field completion: writes the readable companions of one field (its "/String" forms, the texts of
    // enumerated values, the bit-rate mode, the encoding application and library lines), never the field itself.
    // The index counts the definition rows first, then the stream's extra fields. Completion_Display.cpp.
    void Complete_Field(StreamKind kind, std::uint64_t position, std::uint64_t index);
    void Complete_YesNo_Field(StreamKind kind, std::uint64_t position, std::uint64_t index);
    void Complete_Duration_Field(StreamKind kind, std::uint64_t position, std::uint64_t index);
    void Complete_Size_Field(StreamKind kind, std::uint64_t position, std::uint64_t index);
    void Complete_Rate_Field(StreamKind kind, std::uint64_t position, std::uint64_t index);
    void Complete_Measured_Field(StreamKind kind, std::uint64_t position, std::uint64_t index);
    // Stores a container's codec identifier in CodecID and fills the format and descriptive fields that the
    // container family's codec table gives for it (family: Global_Config::Container_Matroska ... Container_Riff);
    // lookup_kind None searches the table of the stream's own kind. File__Analyze_CodecId.cpp.
    void Apply_CodecID_Table(const vosk::WideString& identifier, StreamKind kind, std::uint64_t position,
                             std::size_t family, StreamKind lookup_kind = StreamKind::None);

    // ---- Getters ----

    // ---- Members ----
    std::string Parser_Label; // display name: trace banners and the parser-selected event

    // Stream-id path, copied into every event record.
    std::uint64_t Stream_Id_Count = 1;
    std::uint64_t Stream_Ids[Stream_Id_Capacity] = {};
    std::uint8_t Stream_Id_Widths[Stream_Id_Capacity] = {};
    std::uint8_t Stream_Id_Formats[Stream_Id_Capacity] = {};

    std::uint8_t Demux_Level_Mask = 1; // 1 frame, 2 container, 4 elementary
    std::uint8_t Demux_Frame_Flag = 0;
    std::uint8_t Frame_Check_Active = 0; // ask Is_Frame_Complete before each element
    std::uint8_t Demux_Restart_Flag = 1;
    std::int64_t Frame_Check_Offset = 0;
    std::uint64_t Frame_Check_From = 0; // bytes parsed from which the frame-completeness check applies

    vosk::WideString Sub_Source_Name; // a sub-parser's name in events (its parent's)
    std::uint8_t Import_Flag = 0;     // used by stream import
    std::uint64_t Container_Clock_Rate = 0;
    std::uint64_t Stream_Clock_Rate = 0;

    Frame_Timing Timing_Current; // the frame being parsed
    Frame_Timing Timing_Pending; // supplied by a container for the next block it feeds
    Frame_Timing Timing_Next;    // becomes current once the parse passes its Applies_Until

    // Offset map: source positions of the pieces this parser's buffer was assembled from.
    std::vector<std::uint64_t> Offset_Map_Source;
    std::vector<std::uint64_t> Offset_Map_Buffer;
    std::uint64_t Offset_Map_Index = No_Value;

    // Raw copy of the payload handed to a sub-parser with a size ratio other than 1.
    std::unique_ptr<std::uint8_t[]> Sub_Copy_Buffer;
    std::uint64_t Sub_Copy_Size = 0;
    std::uint64_t Sub_Copy_Capacity = 0;

    std::uint64_t First_PTS = No_Value;
    std::uint64_t Import_Time_Reference = No_Value; // used by field fill and stream import

    std::uint64_t Frame_Count = 0;
    std::uint64_t Frame_Count_Before = 0;
    std::uint64_t Frames_In_Block = 0;
    std::uint64_t Field_Count = 0;
    std::uint64_t Field_Count_Before = 0;
    std::uint64_t Fields_In_Block = 0;
    std::uint64_t Frame_Number = No_Value; // counted from the start of the source, frames not parsed included
    std::uint64_t Import_Frame_Number = No_Value;

    bool Blocks_Are_Whole = false; // a container feeds whole frames
    bool In_Sync = false;
    bool Resync_Pending = false; // a jump happened; the next synchronisation does not count skipped bytes
    bool Quick_Parse_Done = false;

    // Values and options addressed to streams that do not exist yet, per StreamKind 0 to 7. Key: the field
    // index in decimal, or the field name for fills by name.
    std::array<std::vector<std::pair<vosk::WideString, vosk::WideString>>, 8> Pending_Fields;
    std::array<std::map<std::string, std::string>, 8> Pending_Field_Options;
    Extra_Field_Index_Cache Extra_Field_Index;

    // Trace settings, copied from Global_Config at construction.
    float Trace_Level = 0;
    std::uint32_t Trace_Layer_Mask = 0;
    std::int32_t Trace_Format = 0; // 0 tree, 1 CSV, 2 XML, 3 compact XML
    std::uint8_t Demux_Option = 0;
    vosk::WideString Line_Separator;

    std::uint32_t Value_Origin = 0; // 0 container, 1 stream, 2 container extra data

    bool Payload_Must_Be_Whole = true; // parse an element only when all of it is held
    bool File_Header_Pending = true;

    std::int64_t Error_Budget = -1;
    std::uint64_t Error_Budget_Multiplier = 1;

    std::uint64_t Element_Depth = 0;       // index of the innermost open level
    std::uint64_t Pending_Level_Skips = 0; // pushes refused for depth, absorbed by the matching pops

    bool Payload_Has_Children = false;
    std::uint64_t Current_Element_Code = 0;
    std::uint64_t Element_Read_Offset = 0; // bytes consumed inside the current element
    std::uint64_t Element_Data_Size = 0;   // bytes of the current element available in the buffer

    const std::uint8_t* Buffer_Data = nullptr; // not owned
    std::uint64_t Buffer_Length = 0;
    std::uint64_t Bytes_Consumed_Total = 0; // source bytes parsed before Buffer_Data[0]
    std::uint64_t Bytes_Before_First_Sync = 0;
    std::uint64_t Last_Sync_Position = 0;
    std::uint64_t Junk_Bytes = 0;
    std::uint64_t Out_Of_Sync_Bytes = 0;

    // Bytes kept from earlier input.
    std::unique_ptr<std::uint8_t[]> Saved_Bytes;
    std::uint64_t Saved_Bytes_Size = 0;
    std::uint64_t Saved_Bytes_Capacity = 0;

    std::uint64_t Buffer_Cursor = 0; // position of the parse in the held buffer
    std::uint64_t Buffer_Cursor_Saved = 0;
    std::uint64_t Minimum_Buffer_Size = 0;
    std::uint64_t Maximum_Element_Size = Default_Maximum_Element_Size;
    std::uint64_t Detection_Limit = 0;
    std::uint64_t Detection_Limit_Full = 0;
    std::uint64_t Header_Level = 0; // level of the element whose header is being read

    vosk::Msb_Bit_Reader Bit_Reader;
    vosk::BitStream_LE Bit_Reader_Le;
    std::uint64_t Bit_Reader_Start_Bits = 0; // 0 when no bit reading is active

    std::uint64_t Header_Size = 0;

    bool Trace_Hide_Sub_Parsers = false;
    bool Trace_Active = false;
    std::uint32_t Trace_Layer_Bits = 0xFFFFFFFFu;
    std::uint64_t Trace_Depth_Base = 0;

    std::vector<Element_Level> Element_Stack; // exactly Element_Stack_Size records
    std::set<std::uint64_t> Expected_Frames;

    // Where a second pass restarts.
    std::uint64_t Resume_Level = 0;
    std::uint64_t Resume_Offset = 0;
    std::vector<std::uint64_t> Resume_Codes;
    std::vector<std::uint64_t> Resume_Ends;

    std::uint32_t Status_Word = 0;

    bool Must_Continue = false;    // refuses to finish or jump
    bool Must_Synchronise = false; // must find sync before each element
    bool Propagate_By_Id = false;
    bool Accept_Without_Pause = false;
    bool Inherited_Flag_A = false; // copied into sub-parsers
    bool Inherited_Flag_B = false;

    std::uint64_t Pending_Frame_Number = No_Value; // frame number to take after the next jump

    // Input decryption (AES-128-CBC).
    std::unique_ptr<Aes128_Decryptor> Aes_Key_Schedule;
    std::unique_ptr<std::uint8_t[]> Aes_Iv; // 16 bytes: the running chaining value
    std::unique_ptr<std::uint8_t[]> Decrypted_Buffer;
    std::uint64_t Decrypted_Capacity = 0;

    // Input hashing.
    std::unique_ptr<vosk::Digest_Set> Hasher;
    std::uint64_t Hashed_Until = 0;
    std::uint64_t Hash_Skip_Until = 0; // skip target reached by reading instead of seeking (0 = none)

    std::unique_ptr<Conformance_Store> Conformance;

private:
    // A kept-bytes block up to this size stays allocated for the next tail.
    static constexpr std::uint64_t Saved_Bytes_Keep_Limit = 0x100000;

    float Parse_Speed() const;
    bool Is_Paused() const;
    void Send_Event(void* record, std::uint64_t size, const File__Analyze* key);
    bool Close_And_Restore_Begin();
    void Close_And_Restore_End(bool closed);
    // The banner "first second" at the parent level; the text is built only when a banner can be recorded.
    void Banner_At_Parent(std::string_view first, std::string_view second);
    void Banner_Here(std::string_view first, std::string_view second);
    void Store_Label(const char* label);
    void Close_All_Levels();
    std::uint64_t Read_Position() const { return Source_Offset + Buffer_Cursor + Element_Read_Offset; }
    std::uint64_t Bit_Reader_Bytes_Read() const { return (Bit_Reader_Start_Bits - Bit_Reader.Bits_Remaining) / 8; }

    // Buffer core.
    void Keep_Bytes(const std::uint8_t* from, std::uint64_t count);
    void Shift_Buffer(std::uint64_t consumed);
    void Complete_Hashing();
    bool Start_Decryption();
    bool Decrypt_Input(const std::uint8_t*& data, std::uint64_t size);

    // Element loop.
    void Consume_File_Header_Bytes();
    bool Quick_Parse_Check();
    void Note_Synchronised();
    bool Frame_Check_Or_Pause_Stops();
    bool Push_Level(bool inherit_waiting);

    // Trace tree of the element stack.
    void Trace_Open_Level(bool named);
    void Trace_Measure_Level();
    void Trace_Close_Level(Element_Level& child, Element_Level& parent);
    void Trace_Retitle_Level(const vosk::WideString& name);
    void Trace_Place_Element(std::uint64_t position, std::uint64_t end);
    void Clear_Node(Element_Level& level);
    void Set_Node_Title(Element_Level& level, const char* title);
    void Finish_Header_Nodes(std::uint64_t header_size);
    void Pass_Suppression_To_Parent();
    void Create_Trace_Nodes();
    void Delete_Trace_Nodes();
    void Trace_Untrusted_Field(const char* reason, std::uint64_t position);
    void Write_Trace_Output();
};

} // namespace orbicle
