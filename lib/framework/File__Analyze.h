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
#include "Xml_Tokenizer.h"

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tinyxml2 {
class XMLDocument;
}

namespace vosk {
class Smpte_Timecode;
}

namespace orbicle {

struct Caption_Service_Map;
struct MpegTs_Sub_Stream;

struct TraceNode;
class Nested_Analysis;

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
    TraceNode* Trace_Node = nullptr;     // owned by the parser; made while tracing is on, when the level first opens
};

class Extra_Field_Index; // framework/Extra_Field_Index.h

// The element codes a parser accepts next. Codes below 256 (every start code and NAL type) sit in a bit table,
// so that the sets a video parser rebuilds at each picture cost no allocation; larger codes go to a sorted list.
class Frame_Code_Set {
public:
    void insert(std::uint64_t code) {
        if (code < Table_Bits) {
            std::uint64_t& word = Low_Codes[code >> 6];
            const std::uint64_t bit = std::uint64_t{1} << (code & 63);
            if ((word & bit) == 0) {
                word |= bit;
                ++Code_Count;
            }
            return;
        }
        const auto at = std::lower_bound(High_Codes.begin(), High_Codes.end(), code);
        if (at != High_Codes.end() && *at == code) return;
        High_Codes.insert(at, code);
        ++Code_Count;
    }
    bool contains(std::uint64_t code) const {
        if (code < Table_Bits) return (Low_Codes[code >> 6] >> (code & 63) & 1) != 0;
        return std::binary_search(High_Codes.begin(), High_Codes.end(), code);
    }
    void clear() {
        Low_Codes = {};
        High_Codes.clear();
        Code_Count = 0;
    }
    std::size_t size() const { return Code_Count; }
    bool empty() const { return Code_Count == 0; }

private:
    static constexpr std::uint64_t Table_Bits = 256;
    std::array<std::uint64_t, Table_Bits / 64> Low_Codes{};
    std::vector<std::uint64_t> High_Codes;
    std::size_t Code_Count = 0;
};

// Mastering display values (parsers/video/Hdr_Metadata.h).
struct Mastering_Display_Values;
struct DolbyVision_Collected_Metadata;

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

    // The storage of a parser: the block of the parser deleted last is kept for the next parser that fits in it.
    // Every parser tried on a file is built after the one before it is gone; a fresh block for each is filled by a
    // checked build's allocator and lies on pages never touched before, since that allocator holds freed blocks
    // back for a while.
    // A block gives the alignment of new and no more: clang refuses a parser aligned beyond it (the sanitizer tree
    // builds every parser with clang).
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, std::align_val_t alignment) = delete;
    static void operator delete(void* object, std::size_t size) noexcept;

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
    // Holds the whole XML document (up to 64 MiB; a shorter hold waits for more bytes) and answers its text as
    // UTF-8 from the first "<": the held bytes themselves, or `converted` for a UTF-16 document. False while the
    // document is not all there, or when it was refused (the parser is then rejected).
    bool Hold_Xml_Text(std::string& converted, std::string_view& text);
    // The root element of the XML document that the held bytes begin with, from its first bytes, without holding
    // the whole document or building a tree; the parsers tried on one source share the look. True once found;
    // false while more bytes are needed (the element waits), or when the bytes are no document (no "<" first, or no
    // element after the prolog: the parser is then rejected). The loader's own limits are the loader's.
    bool Look_Xml_Root(vosk::Xml_Root& root);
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
    // Copies the held bytes that the reader lent (Held_Bytes_Lent) into Saved_Bytes, before the reader lets go of
    // the memory they lie in.
    void Keep_Lent_Bytes();
    // The held bytes are no longer lent (copied, parsed in place or dropped): the reader's memory may go.
    void Forget_Lent_Bytes() {
        Held_Bytes_Lent = false;
        Held_Bytes_Keeper.reset();
    }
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
    void Take_Packet_Stamp();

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
    // A container's finishing resets a sub-parser it stopped feeding (its Resync_After_Jump), which the parsers
    // below it see as no discontinuity of the stream.
    void Reset_For_Finishing(File__Analyze& sub);
    void Set_Frame_From_Sequence_Offset();

    // ---- Sub-parser feeding ----
    void Start_Sub_Parser_With_Size(File__Analyze* sub, std::uint64_t size);
    void Start_Sub_Parser(File__Analyze* sub);
    // Answers the sub-parser's status word afterwards, 0 for a null sub-parser.
    std::uint32_t Start_And_Finish_Sub_Parser(File__Analyze* sub);
    void Feed_Sub_Parser(File__Analyze* sub, const std::uint8_t* data, std::uint64_t size, bool with_offsets = true,
                         double ratio = 1.0);
    void Feed_Config_Record_To_Sub_Parser(File__Analyze* sub, std::uint64_t size);
    // Gives a sub-parser the time stamps (ns, all ones: none) of the packet whose payload it is fed next. A PES
    // packet's PTS and DTS are those of the first access unit that begins in it (ISO/IEC 13818-1 2.4.3.7): for a
    // sub-parser that steps its frames' times (Stamp_Starts_First_Frame), the frames that begin in bytes held from
    // earlier packets keep the times it runs on, and the stamp starts the first frame after them.
    void Stamp_Sub_Parser(File__Analyze& sub, std::uint64_t pts, std::uint64_t dts);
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
    // The 8-bit form: the count widened, clamped and reported as above, its low byte stored back.
    void Clamp_Count_To_Element_8(std::uint8_t& count, std::uint64_t available, std::uint64_t item_size,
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
    // The same, the value moved into the table where it is stored as it is (a text made for the fill).
    void Fill_Field(StreamKind kind, std::uint64_t position, std::uint64_t index, vosk::WideString&& value,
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
    void Fill_Field_By_Name(StreamKind kind, std::uint64_t position, const char* name, vosk::WideString&& value,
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
    // A bool given where the radix or the decimals go is the replace flag put one place too early: refused.
    template <typename Value, std::same_as<bool> Flag>
    void Fill_Field_By_Name_UInt8(StreamKind, std::uint64_t, const char*, Value, Flag) = delete;
    template <typename Value, std::same_as<bool> Flag>
    void Fill_Field_By_Name_UInt16(StreamKind, std::uint64_t, const char*, Value, Flag) = delete;
    template <typename Value, std::same_as<bool> Flag>
    void Fill_Field_By_Name_Int32(StreamKind, std::uint64_t, const char*, Value, Flag) = delete;
    template <typename Value, std::same_as<bool> Flag>
    void Fill_Field_By_Name_Int64(StreamKind, std::uint64_t, const char*, Value, Flag) = delete;
    template <typename Value, std::same_as<bool> Flag>
    void Fill_Field_By_Name_Float(StreamKind, std::uint64_t, const char*, Value, Flag) = delete;
    template <typename Value, std::same_as<bool> Flag>
    void Fill_Field_By_Name_UInt32(StreamKind, std::uint64_t, const char*, Value, Flag) = delete;
    template <typename Value, std::same_as<bool> Flag>
    void Fill_Field_By_Name_UInt64(StreamKind, std::uint64_t, const char*, Value, Flag) = delete;
    template <typename Value, std::same_as<bool> Flag>
    void Fill_Field_By_Name_Float32(StreamKind, std::uint64_t, const char*, Value, Flag) = delete;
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
    // A time in milliseconds as HH:MM:SS.mmm: of the element itself, or of the field read last.
    void Trace_ElementInfo_Add_Milliseconds(std::uint64_t milliseconds);
    void Trace_FieldInfo_Add_Milliseconds(std::uint64_t milliseconds);

    // position No_Value: append. Answers the new stream's position.
    std::uint64_t Create_Stream(StreamKind kind, std::uint64_t position = No_Value);
    // count streams of the kind from position on (appended with No_Value), as as many calls of Create_Stream would
    // make them, in a time linear in the streams of the kind (their counts and positions are written once). made:
    // how many were made (fewer at the limit of streams of one kind). Answers the first one's position.
    std::uint64_t Create_Streams(StreamKind kind, std::uint64_t position, std::uint64_t count, std::uint64_t& made);
    // From Defer_Stream_Numbers to Number_Deferred_Streams, the streams made are numbered (their counts and kind
    // positions written) once, at the end, for each kind from the first position that changed: a caller that makes
    // streams a few at a time over a long loop (the merge of many referenced results) costs the streams it makes,
    // not the streams already there at each step.
    void Defer_Stream_Numbers();
    void Number_Deferred_Streams();
    bool Stream_Numbers_Are_Deferred() const { return Stream_Numbers_Deferred; }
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
    // The name index of the extra-field tables, made on first use: rows of an extra-field table by name, kept in step
    // by the notifications of the fills that add or erase a row.
    Extra_Field_Index& Extra_Field_Rows();
    // The next lookup makes the index again (the tables may have moved or changed).
    void Forget_Extra_Field_Index();
    // Distance from a Video colour field to its "_Source" companion: 0, 1 or 2.
    static std::uint64_t Source_Field_Offset(std::uint64_t index);
    bool Import_Stream(File__Analyze& source, StreamKind kind, std::uint64_t source_position,
                       std::uint64_t target_position, bool overwrite = false);
    std::uint64_t Import_All_Streams(File__Analyze& source, bool overwrite = false);
    // The completion pass over all streams, run once by Run_Finishing of an accepted parser.
    void Complete_Streams();

    // ---- File sequences, finished analyses and attached pictures ----
    // Appends the numbered files that continue the name of the last file of the analysis's list (clip0001.dpx,
    // clip0002.dpx ...), so that the reader reads them as one input; a run shorter than minimum_count stays a
    // single file unless the file is referenced. extension: used in place of the name's own when not empty.
    // no_delay: the first number gives no Video "Delay". Runs again for each call, from the last name.
    void Detect_File_Sequence(std::uint64_t minimum_count, const vosk::WideString& extension, bool no_delay);
    // Copies every stream of a finished analysis by field name, replacing, creating the missing streams; the
    // General name, format, size and date fields of this parser's own file stay. Answers the analysis's number of
    // streams of all kinds.
    std::uint64_t Import_Streams_From_Analysis(Nested_Analysis& analysis);
    // Copies the filled fields (bookkeeping rows left out) of one stream of a finished analysis into this parser's
    // stream target (pending fields when it does not exist yet), replacing. Always true.
    bool Import_Stream_Fields_From_Analysis(Nested_Analysis& analysis, StreamKind kind, std::uint64_t source_position,
                                            std::uint64_t target_position);
    // A picture carried as the rest of the current element: classifies it from its description, fills the
    // General cover fields when it is a cover, has every image parser try it and describes it as a new Image
    // stream. source_name: the carrier ("ID3v2 APIC" ...), may be null.
    void Parse_Attached_Picture(const char* source_name, const vosk::WideString& description,
                                const vosk::WideString& type_name, const vosk::WideString& mime_type, bool cover);

    // ---- HDR metadata readers (parsers/video/Hdr_Metadata.cpp) ----
    // SMPTE ST 2086 mastering display colour volume at the element position: three primaries, the white point,
    // the maximum and the minimum luminance. alternate_units: the AV1 units (1/65536, 1/256 and 1/16384).
    void Parse_Mastering_Display_Colour_Volume(vosk::WideString& primaries_text, vosk::WideString& luminance_text,
                                               bool alternate_units);
    // MaxCLL and MaxFALL: 16-bit values with divisor 1, else 32-bit values divided by the divisor and rounded.
    void Parse_Content_Light_Level(vosk::WideString& maxcll_text, vosk::WideString& maxfall_text,
                                   std::uint32_t divisor);
    // The two mastering display texts of values read by the caller; nothing when primaries_text is set. In the
    // alternate units the chromaticities of the values are converted in place.
    void Format_Mastering_Display_Text(vosk::WideString& primaries_text, vosk::WideString& luminance_text,
                                       Mastering_Display_Values& values, bool alternate_units);
    // SMPTE ST 2094-40 (HDR10+) from application_version on; the caller zeroes the outputs.
    void Parse_St2094_App4_Metadata(std::uint8_t& application_version, bool& compatible, bool& tone_mapping_flag);
    // The 8-byte ambient viewing environment record; true when the element is usable afterwards (the outputs are
    // then set).
    bool Read_Ambient_Viewing_Record(double& illuminance, vosk::WideString& illuminance_text,
                                     vosk::WideString& chromaticity_text);

    // ---- Dolby Vision metadata (parsers/video/DolbyVision_*.cpp) ----
    // One RPU at the bit reader's position (byte-aligned); end_bits: bits of the reader behind it. The record takes
    // the RPU's values only when the RPU is accepted (usable and its CRC-32 sound).
    void Parse_DolbyVision_Rpu(DolbyVision_Collected_Metadata& record, std::uint64_t end_bits);
    // The Dolby Vision fields of Video stream 0 from the record, once per record. source_kind: 0 HEVC, 1 AV1,
    // 2 Dolby Vision XML metadata.
    void Fill_DolbyVision_Metadata(DolbyVision_Collected_Metadata& record, std::uint8_t source_kind);
    // The configuration record of the current element into the last Video stream, or into field_map when given.
    // descriptor_form: the transport-stream descriptor.
    void Parse_DolbyVision_Configuration(bool descriptor_form,
                                         std::map<std::string, vosk::WideString>* field_map = nullptr);
    // Compares a container's nine HDR texts with those of the stream it carries, records mismatches and writes
    // the merged texts into the Video stream at position.
    void Crosscheck_DolbyVision_Configuration(std::uint64_t position, const vosk::WideString (&container)[9],
                                              const vosk::WideString (&stream)[9],
                                              const vosk::WideString& stream_colour_range,
                                              const vosk::WideString& stream_matrix_coefficients);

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
    // Set while a container writes the mean rate of a variable-rate video stream, which no standard rate stands for.
    bool Suppress_FrameRate_Snap = false;
    // Audio stream position -> a container's estimate of the stream's bit rate (the rate of the part it read), for
    // the completion's estimate of a lone video stream's rate only: a variable-rate sound with no rate of its own.
    std::map<std::uint64_t, double> Audio_BitRate_Estimates;

    // ---- Stream completion ----
    // The passes that Complete_Streams runs (File__Analyze_Complete.cpp, Complete_*.cpp). Every step derives a
    // value only into an empty field unless it says otherwise, so a second run leaves its results unchanged.
    // One pass of per-stream completion: the common step on every stream, then the per-kind steps.
    void Complete_Each_Stream();
    // The display companions of every field of every stream (Complete_Field), fields appended meanwhile included.
    void Complete_All_Fields();
    void Complete_Stream_Common(StreamKind kind, std::uint64_t position);
    void Complete_General_Stream(std::uint64_t position);
    void Complete_Video_Stream(std::uint64_t position);
    void Complete_Audio_Stream(std::uint64_t position);
    void Complete_Text_Stream(std::uint64_t position);
    void Complete_Image_Stream(std::uint64_t position);
    // General totals from the other streams and the file: duration, overhead, overall bit rate and its mode,
    // frame rate and count; then titles and genres.
    void Complete_General_Overall();
    void Complete_Title_And_Genre();
    // The file's size says nothing of the rate of what it describes (a playlist of other files): no overall bit
    // rate, and no duration, is derived from it.
    bool Size_Describes_No_Content = false;
    // The writing application, library and device fields of a General stream as company, name, version and model,
    // with their one-line texts (Encoded_Fields.cpp).
    void Complete_Encoded_Application(std::uint64_t position);
    // Writes an instant of an audio clock into the field "name" of Audio stream 0 with its companions at the
    // associated video rate. point_kind: 1 start point (rounded down to a frame), 2 other (rounded up);
    // drop_frame: 1 for drop-frame counting; sampling_rate: 0 when unknown.
    void Fill_TimeCode_Companions(const char* name, const vosk::Smpte_Timecode& timecode, float frame_rate,
                                  std::uint8_t drop_frame, std::uint8_t point_kind, std::uint32_t sampling_rate);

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
    // Whether the completion of a defined row would change nothing: an empty size, rate or duration, or an empty
    // measured or yes/no row whose text form is empty too.
    bool Completion_Is_Idle(StreamKind kind, std::uint64_t position, std::uint64_t index);
    // Stores a container's codec identifier in CodecID and fills the format and descriptive fields that the
    // container family's codec table gives for it (family: Global_Config::Container_Matroska ... Container_Riff);
    // lookup_kind None searches the table of the stream's own kind. File__Analyze_CodecId.cpp.
    void Apply_CodecID_Table(const vosk::WideString& identifier, StreamKind kind, std::uint64_t position,
                             std::size_t family, StreamKind lookup_kind = StreamKind::None);

    // ---- Getters ----
    // Every getter reads the current element at Buffer_Data[Buffer_Cursor + Element_Read_Offset] and never past
    // the element (Element_Data_Size) nor past the held bytes. Too few bytes or bits go through
    // Mark_Data_Untrusted("Size is wrong") and leave 0 (false, an empty text). Read_ stores, traces and advances;
    // Skip_ traces and advances; Peek_ only stores. Names are the trace titles. Definitions in
    // File__Analyze_Get_*.cpp and File__Analyze_Trace_Fields.cpp.

    // Byte-stream integers. Inline: untraced, a read is one bounds test, one decode and one addition.
    void Read_UInt8(std::uint8_t& out, const char* name) { Get_Read<1, 1, true>(out, name, 255); }
    void Read_UInt16_BE(std::uint16_t& out, const char* name) { Get_Read<2, 2, true>(out, name, 255); }
    void Read_UInt24_BE(std::uint32_t& out, const char* name) { Get_Read<3, 3, true>(out, name, 24); }
    void Read_UInt32_BE(std::uint32_t& out, const char* name) { Get_Read<4, 4, true>(out, name, 255); }
    void Read_UInt40_BE(std::uint64_t& out, const char* name) { Get_Read<5, 5, true>(out, name, 255); }
    void Read_UInt48_BE(std::uint64_t& out, const char* name) { Get_Read<6, 6, true>(out, name, 255); }
    void Read_UInt56_BE(std::uint64_t& out, const char* name) { Get_Read<7, 7, true>(out, name, 255); }
    void Read_UInt64_BE(std::uint64_t& out, const char* name) { Get_Read<8, 8, true>(out, name, 255); }
    void Read_UInt128_BE(vosk::Unsigned128& out, const char* name);
    void Read_UInt16_LE(std::uint16_t& out, const char* name) { Get_Read<2, 2, false>(out, name, 255); }
    void Read_UInt24_LE(std::uint32_t& out, const char* name) { Get_Read<3, 3, false>(out, name, 255); }
    void Read_UInt32_LE(std::uint32_t& out, const char* name) { Get_Read<4, 4, false>(out, name, 255); }
    void Read_UInt64_LE(std::uint64_t& out, const char* name) { Get_Read<8, 8, false>(out, name, 255); }
    void Read_UInt128_LE(vosk::Unsigned128& out, const char* name);
    // Both-byte-order numbers: the little-endian copy is read, the big-endian copy after it passed over.
    void Read_UInt16_LEBE(std::uint16_t& out, const char* name) { Get_Read<4, 2, false>(out, name, 255); }
    void Read_UInt32_LEBE(std::uint32_t& out, const char* name) { Get_Read<8, 4, false>(out, name, 255); }

    void Skip_UInt8(const char* name) { Get_Skip<1, 1, true, std::uint8_t>(name, 255); }
    void Skip_UInt16_BE(const char* name) { Get_Skip<2, 2, true, std::uint16_t>(name, 255); }
    void Skip_UInt24_BE(const char* name) { Get_Skip<3, 3, true, std::uint32_t>(name, 24); }
    void Skip_UInt32_BE(const char* name) { Get_Skip<4, 4, true, std::uint32_t>(name, 255); }
    void Skip_UInt40_BE(const char* name) { Get_Skip<5, 5, true, std::uint64_t>(name, 255); }
    void Skip_UInt48_BE(const char* name) { Get_Skip<6, 6, true, std::uint64_t>(name, 255); }
    void Skip_UInt56_BE(const char* name) { Get_Skip<7, 7, true, std::uint64_t>(name, 255); }
    void Skip_UInt64_BE(const char* name) { Get_Skip<8, 8, true, std::uint64_t>(name, 255); }
    void Skip_UInt128_BE(const char* name);
    void Skip_UInt16_LE(const char* name) { Get_Skip<2, 2, false, std::uint16_t>(name, 255); }
    void Skip_UInt24_LE(const char* name) { Get_Skip<3, 3, false, std::uint32_t>(name, 24); }
    void Skip_UInt32_LE(const char* name) { Get_Skip<4, 4, false, std::uint32_t>(name, 255); }
    void Skip_UInt40_LE(const char* name) { Get_Skip<5, 5, false, std::uint64_t>(name, 255); }
    void Skip_UInt48_LE(const char* name) { Get_Skip<6, 6, false, std::uint64_t>(name, 255); }
    void Skip_UInt56_LE(const char* name) { Get_Skip<7, 7, false, std::uint64_t>(name, 255); }
    void Skip_UInt64_LE(const char* name) { Get_Skip<8, 8, false, std::uint64_t>(name, 255); }
    void Skip_UInt128_LE(const char* name);
    void Skip_UInt16_LEBE(const char* name) { Get_Skip<4, 2, false, std::uint16_t>(name, 255); }
    void Skip_UInt32_LEBE(const char* name) { Get_Skip<8, 4, false, std::uint32_t>(name, 255); }

    void Peek_UInt8(std::uint8_t& out) { Get_Peek<1, true>(out); }
    void Peek_UInt16_BE(std::uint16_t& out) { Get_Peek<2, true>(out); }
    void Peek_UInt24_BE(std::uint32_t& out) { Get_Peek<3, true>(out); }
    void Peek_UInt32_BE(std::uint32_t& out) { Get_Peek<4, true>(out); }
    void Peek_UInt40_BE(std::uint64_t& out) { Get_Peek<5, true>(out); }
    void Peek_UInt48_BE(std::uint64_t& out) { Get_Peek<6, true>(out); }
    void Peek_UInt64_BE(std::uint64_t& out) { Get_Peek<8, true>(out); }
    void Peek_UInt32_LE(std::uint32_t& out) { Get_Peek<4, false>(out); }

    // Floating point, fixed point (integer_bits of 32 are a two's-complement integer part), GUID, UUID and
    // character codes (big-endian numbers, traced as the text of their bytes).
    void Read_Float16_BE(float& out, const char* name);
    void Read_Float32_BE(float& out, const char* name);
    void Skip_Float32_BE(const char* name);
    void Read_Float32_LE(float& out, const char* name);
    void Read_Float64_BE(double& out, const char* name);
    void Read_Float80_BE(double& out, const char* name);
    void Read_FixedPoint32_BE(std::uint8_t integer_bits, float& out, const char* name);
    void Skip_FixedPoint32_BE(std::uint8_t integer_bits, const char* name);
    void Read_Guid(vosk::Unsigned128& out, const char* name);
    void Skip_Guid(const char* name);
    void Read_Uuid(vosk::Unsigned128& out, const char* name);
    void Skip_Uuid(const char* name);
    void Read_CharCode1(std::uint8_t& out, const char* name);
    void Read_CharCode2(std::uint16_t& out, const char* name);
    void Read_CharCode3(std::uint32_t& out, const char* name);
    void Read_CharCode4(std::uint32_t& out, const char* name);
    void Read_CharCode5(std::uint64_t& out, const char* name);
    void Read_CharCode6(std::uint64_t& out, const char* name);
    void Read_CharCode8(std::uint64_t& out, const char* name);
    void Read_CharCode12(vosk::Unsigned128& out, const char* name); // high half: bytes 0-3, low half: bytes 4-11
    void Skip_CharCode1(const char* name) { Skip_CharCode(1, name); }
    void Skip_CharCode2(const char* name) { Skip_CharCode(2, name); }
    void Skip_CharCode3(const char* name) { Skip_CharCode(3, name); }
    void Skip_CharCode4(const char* name) { Skip_CharCode(4, name); }
    void Skip_CharCode5(const char* name) { Skip_CharCode(5, name); }
    void Skip_CharCode8(const char* name) { Skip_CharCode(8, name); }

    // Bit windows: Begin_ attaches a reader to the rest of the current element (capped at the held bytes), End_
    // detaches it and moves Element_Read_Offset past the bytes consumed (a partly read byte counts as consumed).
    // Bit_Reader.Underrun tells a parser that a direct reader operation asked for more bits than were left.
    void Begin_BitReading();
    void End_BitReading();
    void Begin_BitReading_LE();
    void End_BitReading_LE();

    // Bit getters, most significant bit first (count: 1-8, 1-16, 1-32, 1-64).
    void Read_Bits_UInt8(std::uint8_t count, std::uint8_t& out, const char* name);
    void Read_Bits_UInt16(std::uint8_t count, std::uint16_t& out, const char* name);
    void Read_Bits_UInt32(std::uint8_t count, std::uint32_t& out, const char* name);
    void Read_Bits_UInt64(std::uint8_t count, std::uint64_t& out, const char* name);
    void Read_Bits_UInt32_NoSizeInfo(std::uint8_t count, std::uint32_t& out, const char* name);
    void Skip_Bits_UInt8(std::uint8_t count, const char* name);
    void Skip_Bits_UInt16(std::uint8_t count, const char* name);
    void Skip_Bits_UInt32(std::uint8_t count, const char* name);
    void Skip_Bits_UInt64(std::uint8_t count, const char* name);
    void Peek_Bits_UInt8(std::uint8_t count, std::uint8_t& out);
    void Peek_Bits_UInt16(std::uint8_t count, std::uint16_t& out);
    void Peek_Bits_UInt32(std::uint8_t count, std::uint32_t& out);
    void Read_Bit_Flag(bool& out, const char* name);
    void Skip_Bit_Flag(const char* name);
    void Peek_Bit_Flag(bool& out);
    // Unread bits are left in the window of Begin_BitReading.
    bool Has_More_Bits() const;
    void Skip_Bits(std::uint64_t count, const char* name);

    // Bit getters, least significant bit first (Bit_Reader_Le).
    void Read_BitsLE_UInt8(std::uint8_t count, std::uint8_t& out, const char* name);
    void Read_BitsLE_UInt16(std::uint8_t count, std::uint16_t& out, const char* name);
    void Read_BitsLE_UInt32(std::uint8_t count, std::uint32_t& out, const char* name);
    void Read_BitLE_Flag(bool& out, const char* name);
    void Skip_BitsLE_UInt8(std::uint8_t count, const char* name);
    void Skip_BitsLE_UInt16(std::uint8_t count, const char* name);
    void Skip_BitsLE_UInt32(std::uint8_t count, const char* name);
    void Skip_BitLE_Flag(const char* name);
    void Skip_BitsLE(std::uint64_t count, const char* name);

    // Mark bits: a bit that differs from the expected value is traced under that value's title, then marks the
    // element untrusted ("Mark bit is wrong") or, for the warn-only forms, only adds a warning to the trace.
    void Skip_MarkBit_0() { Skip_MarkBit(false, false); }
    void Skip_MarkBit_0_WarnOnly() { Skip_MarkBit(false, true); }
    void Skip_MarkBit_1() { Skip_MarkBit(true, false); }
    void Skip_MarkBit_1_WarnOnly() { Skip_MarkBit(true, true); }

    // Flags of a value already read, traced in a nameless level of their own (not in the XML trace formats).
    void Read_Flag_Bit(std::uint64_t value, std::uint8_t bit, bool& out, const char* name);
    void Skip_Flag_Bit(std::uint64_t value, std::uint8_t bit, const char* name);
    void Read_Flag_Value_UInt8(std::uint64_t value, std::uint8_t& out, const char* name);
    void Skip_Flag_Value_UInt64(std::uint64_t value, const char* name);

    // Variable-length numbers and codes. The EBML and variable-size getters work on the byte position; the
    // Exp-Golomb and code getters inside a window opened with Begin_BitReading. Vlc_Table and Vlc_Code:
    // framework/Vlc_Table.h.
    void Read_EbmlInteger_UInt64(std::uint64_t& out, const char* name);
    void Read_EbmlInteger_Int64(std::int64_t& out, const char* name);
    void Read_VariableSize_UInt64(std::uint64_t& out, const char* name);
    void Skip_VariableSize_UInt64(const char* name);
    // LEB128 (AV1, AV2, IAMF): 7 bits a byte, least significant group first, at most 8 bytes. A value that does not
    // end within them or within the element gives 0 with "Size is wrong".
    void Read_Leb128(std::uint64_t& out, const char* name);
    // The whole payload of the current element (EBML documents) as one big-endian unsigned number of 1 to 8 or 16
    // bytes, shown as the field "Data" and as the element's info; other sizes are skipped as "Data". Nothing is
    // returned: the value is only shown.
    void Read_Element_UInt_BE();
    // out: the index in the table's Codes of the code read.
    void Read_Vlc(const struct Vlc_Table& table, std::uint64_t& out, const char* name);
    void Read_Vlc_BitByBit(const struct Vlc_Code* codes, std::uint64_t& out, const char* name);
    void Read_ExpGolomb_Unsigned(std::uint32_t& out, const char* name);
    void Skip_ExpGolomb_Unsigned(const char* name);
    void Read_ExpGolomb_Signed(std::int32_t& out, const char* name);
    void Skip_ExpGolomb_Signed(const char* name);
    void Read_InterleavedExpGolomb_Unsigned(std::uint32_t& out, const char* name);
    void Skip_InterleavedExpGolomb_Unsigned(const char* name);

    // Texts of count bytes, decoded into out (its old content replaced).
    void Read_Text_ISO_6937(std::uint64_t count, vosk::WideString& out, const char* name);
    void Read_Text_ISO_8859_1(std::uint64_t count, vosk::WideString& out, const char* name);
    void Skip_Text_ISO_8859_1(std::uint64_t count, const char* name);
    void Read_Text_ISO_8859_2(std::uint64_t count, vosk::WideString& out, const char* name);
    void Read_Text_ISO_8859_5(std::uint64_t count, vosk::WideString& out, const char* name);
    void Read_Text_ISO_8859_9(std::uint64_t count, vosk::WideString& out, const char* name);
    void Read_Text_Local(std::uint64_t count, vosk::WideString& out, const char* name);
    void Skip_Text_Local(std::uint64_t count, const char* name);
    void Read_Text_MacRoman(std::uint64_t count, vosk::WideString& out, const char* name);
    void Read_Text_UTF16(std::uint64_t count, vosk::WideString& out, const char* name);
    void Read_Text_UTF16BE(std::uint64_t count, vosk::WideString& out, const char* name);
    void Skip_Text_UTF16BE(std::uint64_t count, const char* name);
    void Read_Text_UTF16LE(std::uint64_t count, vosk::WideString& out, const char* name);
    void Skip_Text_UTF16LE(std::uint64_t count, const char* name);
    void Read_Text_UTF8(std::uint64_t count, vosk::WideString& out, const char* name);
    void Peek_Text_UTF8(std::uint64_t count, vosk::WideString& out);
    void Skip_Text_UTF8(std::uint64_t count, const char* name);

    // Byte runs.
    void Read_Bytes_AsString(std::uint64_t count, std::string& out, const char* name);
    void Peek_Bytes_AsString(std::uint64_t count, std::string& out);
    // A skip to exactly the end of the element is accepted even when its last bytes are not held.
    void Skip_Bytes(std::uint64_t count, const char* name);
    void Skip_Bytes_AsHex(std::uint8_t count, const char* name);
    void Skip_PascalText_Local(const char* name);
    // Bytes before the first zero byte within count and the element; no trace, no advance, no failure.
    std::uint64_t Count_Bytes_Before_Nul(std::uint64_t count) const;

    // Hands the unread rest of the current element to a sub-parser and marks it consumed.
    void Feed_Element_Rest_To_Sub_Parser(File__Analyze* sub);

    // Trace fields: a node titled name under the current element, at the read position (inside a bit window,
    // the byte where a field of width bits began; 255 = natural width). Made only while tracing is active, the
    // level above 0, the layer selected and the element trusted.
    void Trace_Field_Add_Bool(std::string_view name, bool value, std::uint8_t width = 255);
    void Trace_Field_Add_UInt8(std::string_view name, std::uint8_t value, std::uint8_t width = 255);
    void Trace_Field_Add_UInt16(std::string_view name, std::uint16_t value, std::uint8_t width = 255);
    void Trace_Field_Add_Int32(std::string_view name, std::int32_t value, std::uint8_t width = 255);
    void Trace_Field_Add_UInt32(std::string_view name, std::uint32_t value, std::uint8_t width = 255);
    void Trace_Field_Add_UInt64(std::string_view name, std::uint64_t value, std::uint8_t width = 255);
    void Trace_Field_Add_UInt128(std::string_view name, const vosk::Unsigned128& value, std::uint8_t width = 255);
    void Trace_Field_Add_Float32(std::string_view name, float value, std::uint8_t width = 255);
    void Trace_Field_Add_Float64(std::string_view name, double value, std::uint8_t width = 255);
    void Trace_Field_Add_Text(std::string_view name, const char* value, std::uint8_t width = 255);
    void Trace_Field_Add_String(std::string_view name, const std::string& value, std::uint8_t width = 255);
    void Trace_Field_Add_WideString(std::string_view name, const vosk::WideString& value, std::uint8_t width = 255);
    void Trace_Field_Add_WideString_Alt(std::string_view name, const vosk::WideString& value,
                                        std::uint8_t width = 255) {
        Trace_Field_Add_WideString(name, value, width);
    }
    void Trace_Field_Add_Guid(std::string_view name, const vosk::Unsigned128& value);
    void Trace_Field_Add_Uuid(std::string_view name, const vosk::Unsigned128& value);
    // One character per byte (U+0000 to U+00FF); a zero byte does not end the text.
    void Trace_Field_Add_CharCode(std::string_view name, const std::uint8_t* bytes, std::uint8_t count);

    // Element information (trace level 1 or more), attached to the current element's own node. The text form
    // marks the element as holding an error when the value is "NOK" or the label "Error".
    void Trace_ElementInfo_Add_UInt8(std::uint8_t value, const char* label = nullptr, std::uint8_t option = 3);
    void Trace_ElementInfo_Add_Int8(std::int8_t value, const char* label = nullptr, std::uint8_t option = 3);
    void Trace_ElementInfo_Add_UInt16(std::uint16_t value, const char* label = nullptr, std::uint8_t option = 3);
    void Trace_ElementInfo_Add_UInt32(std::uint32_t value, const char* label = nullptr, std::uint8_t option = 3);
    void Trace_ElementInfo_Add_UInt64(std::uint64_t value, const char* label = nullptr, std::uint8_t option = 3);
    void Trace_ElementInfo_Add_UInt128(const vosk::Unsigned128& value, const char* label = nullptr,
                                       std::uint8_t option = 3);
    void Trace_ElementInfo_Add_Float64(double value, const char* label = nullptr, std::uint8_t option = 3);
    void Trace_ElementInfo_Add_String(const std::string& value, const char* label = nullptr, std::uint8_t option = 3);
    void Trace_ElementInfo_Add_Text(const char* value, const char* label = nullptr, std::uint8_t option = 3);

    // Field information (tracing active, element trusted, level above 0.7), attached to the field read last, or
    // to the element when it has none.
    void Trace_FieldInfo_Add_UInt8(std::uint8_t value, const char* label = nullptr, std::uint8_t option = 3);
    void Trace_FieldInfo_Add_UInt16(std::uint16_t value, const char* label = nullptr, std::uint8_t option = 3);
    void Trace_FieldInfo_Add_UInt32(std::uint32_t value, const char* label = nullptr, std::uint8_t option = 3);
    void Trace_FieldInfo_Add_UInt64(std::uint64_t value, const char* label = nullptr, std::uint8_t option = 3);
    void Trace_FieldInfo_Add_Int8(std::int8_t value, const char* label = nullptr, std::uint8_t option = 3);
    void Trace_FieldInfo_Add_Int16(std::int16_t value, const char* label = nullptr, std::uint8_t option = 3);
    void Trace_FieldInfo_Add_Int32(std::int32_t value, const char* label = nullptr, std::uint8_t option = 3);
    void Trace_FieldInfo_Add_Float32(float value, const char* label = nullptr, std::uint8_t option = 3);

    // "255 (0xFF)": decimal, then upper-case hexadecimal without leading zeros.
    static vosk::WideString Format_UInt8_DecimalHex(std::uint8_t value);
    static vosk::WideString Format_UInt16_DecimalHex(std::uint16_t value);
    static vosk::WideString Format_UInt64_DecimalHex(std::uint64_t value);

protected:
    // Bytes a getter may still read: up to the element's end, capped at the held bytes.
    std::uint64_t Getter_Bytes_Left() const {
        const std::uint64_t held = Buffer_Cursor < Buffer_Length ? Buffer_Length - Buffer_Cursor : 0;
        const std::uint64_t end = Element_Data_Size < held ? Element_Data_Size : held;
        return Element_Read_Offset < end ? end - Element_Read_Offset : 0;
    }
    const std::uint8_t* Getter_Position() const { return Buffer_Data + Buffer_Cursor + Element_Read_Offset; }
    static std::string_view Getter_Name(const char* name) { return name ? std::string_view(name) : std::string_view(); }
    template <unsigned Bytes, bool Big_Endian> static std::uint64_t Getter_Decode(const std::uint8_t* bytes) {
        std::uint64_t value = 0;
        for (unsigned i = 0; i < Bytes; ++i)
            value |= static_cast<std::uint64_t>(bytes[i]) << (8 * (Big_Endian ? Bytes - 1 - i : i));
        return value;
    }
    void Trace_Field_Add_Number(std::string_view name, std::uint8_t value, std::uint8_t width) {
        Trace_Field_Add_UInt8(name, value, width);
    }
    void Trace_Field_Add_Number(std::string_view name, std::uint16_t value, std::uint8_t width) {
        Trace_Field_Add_UInt16(name, value, width);
    }
    void Trace_Field_Add_Number(std::string_view name, std::uint32_t value, std::uint8_t width) {
        Trace_Field_Add_UInt32(name, value, width);
    }
    void Trace_Field_Add_Number(std::string_view name, std::uint64_t value, std::uint8_t width) {
        Trace_Field_Add_UInt64(name, value, width);
    }
    // Size: bytes the field takes; Bytes: bytes of the copy that is decoded (the first of the field).
    template <unsigned Size, unsigned Bytes, bool Big_Endian, typename T>
    void Get_Read(T& out, const char* name, std::uint8_t width) {
        if (Getter_Bytes_Left() < Size) [[unlikely]] {
            Mark_Data_Untrusted("Size is wrong");
            out = 0;
            return;
        }
        out = static_cast<T>(Getter_Decode<Bytes, Big_Endian>(Getter_Position()));
        if (Trace_Active) [[unlikely]]
            Trace_Field_Add_Number(Getter_Name(name), out, width);
        Element_Read_Offset += Size;
    }
    template <unsigned Size, unsigned Bytes, bool Big_Endian, typename T>
    void Get_Skip(const char* name, std::uint8_t width) {
        if (Getter_Bytes_Left() < Size) [[unlikely]] {
            Mark_Data_Untrusted("Size is wrong");
            return;
        }
        if (Trace_Active) [[unlikely]]
            Trace_Field_Add_Number(Getter_Name(name),
                                   static_cast<T>(Getter_Decode<Bytes, Big_Endian>(Getter_Position())), width);
        Element_Read_Offset += Size;
    }
    template <unsigned Size, bool Big_Endian, typename T> void Get_Peek(T& out) {
        if (Getter_Bytes_Left() < Size) [[unlikely]] {
            Mark_Data_Untrusted("Size is wrong");
            out = 0;
            return;
        }
        out = static_cast<T>(Getter_Decode<Size, Big_Endian>(Getter_Position()));
    }
    // The field node of a trace field, appended under the current element; null when no field is recorded.
    TraceNode* Trace_Field_Create(std::string_view name, std::uint8_t width);
    bool Trace_FieldInfo_Allowed() const;
    // Appends the item to the field read last (or to the element); takes ownership.
    void Trace_FieldInfo_Append(struct TraceInfo* info);
    void Trace_ElementInfo_Append(struct TraceInfo* info);
    void Trace_Bit_Count_Info(std::uint64_t count);
    void Skip_CharCode(std::uint8_t bytes, const char* name);
    void Skip_MarkBit(bool expected, bool warn_only);
    void Read_EbmlInteger(std::uint64_t& out, std::int64_t* signed_out, const char* name);
    void Read_VariableSize(std::uint64_t* out, const char* name);
    // The value read (0 on failure); a skip with tracing off only consumes the code.
    std::int64_t Read_ExpGolomb(bool is_signed, bool skip, const char* name);
    void Read_Flag_Traced(bool value, const char* name);
    // Text of count bytes in a character set of File__Analyze_Get_Text.cpp; out null: a skip.
    void Get_Text(std::uint8_t charset, std::uint64_t count, vosk::WideString* out, const char* name);

public:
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
    // A container's stamp (Stamp_Sub_Parser) waiting for the first element that begins at Packet_Stamp_At (a position
    // in the held bytes: where the packet's payload begins) or later; all ones: none.
    std::uint64_t Packet_Stamp_Pts = No_Value;
    std::uint64_t Packet_Stamp_Dts = No_Value;
    std::uint64_t Packet_Stamp_At = No_Value;
    bool Stamp_Starts_First_Frame = false; // Stamp_Sub_Parser holds stamps back (a parser stepping frame times)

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
    // The frame counter counts frames of the parser's one stream, so that the completion may take it as that
    // stream's frame count; true as well for an elementary-stream parser (Value_Origin 1). A container whose counter
    // counts tags, packets or elements leaves it false.
    bool Frame_Count_Counts_Frames = false;
    std::uint64_t Frame_Count_Before = 0;
    std::uint64_t Frames_In_Block = 0;
    std::uint64_t Field_Count = 0;
    std::uint64_t Field_Count_Before = 0;
    std::uint64_t Fields_In_Block = 0;
    std::uint64_t Frame_Number = No_Value; // counted from the start of the source, frames not parsed included
    std::uint64_t Import_Frame_Number = No_Value;

    bool Blocks_Are_Whole = false;      // a container feeds whole frames
    bool Uses_Container_Timing = false; // takes the PES time stamps of its container before each block
    bool Caption_Data_Seen = false;     // a video parser found caption data (a container widens its window once)
    bool Needs_Time_Stamps = false;     // the parser reads the time stamps its feeder gives (caption parsers)
    // Where the packets of a packetising container (PES) begin: whether the container tells (Pes_Start_Available)
    // and whether the block being parsed begins a packet (Pes_Start_Value).
    bool Pes_Start_Available = false;
    bool Pes_Start_Value = false;
    bool Payload_Encrypted = false; // the container declares the data of this parser encrypted
    // The container hands its packets one per buffer and the demux output is cut into frames
    // ("File_Demux_Unpacketize"): a stream parser demuxes its own frames, a container waits for whole packets.
    bool Demux_Unpacketize = false;
    // Set by a transport stream before each block it feeds (not owned): the caption services its descriptors
    // declare, read by caption parsers, and the sub-streams (teletext pages and the like), read by teletext parsers.
    const Caption_Service_Map* Caption_Services_Declared = nullptr;
    const std::map<std::uint16_t, MpegTs_Sub_Stream>* Sub_Streams_Declared = nullptr;
    bool In_Sync = false;
    bool Resync_Pending = false; // a jump happened; the next synchronisation does not count skipped bytes
    bool Jumped_Forward = false; // a jump passed bytes that were not parsed: the frame counter is not the stream's
    // A synchronisation check ran out of data while it passed over elements it does not want: the bytes up to the
    // next synchronisation were not lost, and are not counted as out of sync.
    bool Sync_Search_Interrupted = false;
    bool Quick_Parse_Done = false;
    std::uint64_t Fill_Byte_Limit = No_Value; // bytes read before the fill; all ones: no limit (captions lift it)
    std::uint8_t Timing_Mode = 0;             // 1: the parser derives its own frame times (MPEG video)
    std::uint32_t Stream_Id_Mode = 0;         // 1: the parser's own stream id is unknown when the input opens

    // Values and options addressed to streams that do not exist yet, per StreamKind 0 to 7. Key: the field
    // index in decimal, or the field name for fills by name.
    std::array<std::vector<std::pair<vosk::WideString, vosk::WideString>>, 8> Pending_Fields;
    std::array<std::map<std::string, std::string>, 8> Pending_Field_Options;
    std::unique_ptr<Extra_Field_Index> Extra_Field_Names;

    // Trace settings, copied from Global_Config at construction.
    float Trace_Level = 0;
    std::uint32_t Trace_Layer_Mask = 0;
    std::int32_t Trace_Format = 0; // 0 tree, 1 CSV, 2 XML, 3 compact XML
    std::uint8_t Demux_Option = 0;
    vosk::WideString Line_Separator;

    std::uint32_t Value_Origin = 0; // 0 container, 1 stream, 2 container extra data

    bool Payload_Must_Be_Whole = true; // parse an element only when all of it is held
    bool File_Header_Pending = true;
    // The bytes held when Look_Xml_Root last found the root's start tag cut: it looks again once twice as many are.
    std::uint64_t Xml_Look_Held = 0;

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
    // Of those, bytes a container handed over that are not the stream's in the file: configuration records, and
    // the bytes it puts back before frames that are stored without them.
    std::uint64_t Bytes_Not_In_Stream = 0;
    // The parser filled the exact size of its one stream itself (bytes it read that are not the stream's left
    // out): a full parse keeps that size instead of counting every byte read.
    bool Stream_Size_Counted = false;
    // Where the count stopped when the rest of an element was passed by a jump: the bytes from there to the
    // block where parsing resumes are the element's and are counted then (No_Value: none pending).
    std::uint64_t Passed_Element_From = No_Value;
    std::uint64_t Bytes_Before_First_Sync = 0;
    std::uint64_t Last_Sync_Position = 0;
    std::uint64_t Junk_Bytes = 0;
    std::uint64_t Out_Of_Sync_Bytes = 0;

    // Bytes kept from earlier input.
    std::unique_ptr<std::uint8_t[]> Saved_Bytes;
    std::uint64_t Saved_Bytes_Size = 0;
    std::uint64_t Saved_Bytes_Capacity = 0;
    // The Saved_Bytes_Size held bytes lie at Buffer_Data, where the reader fed them, in memory it keeps readable and
    // unwritten until it feeds the bytes that follow them or asks for them to be copied (Keep_Lent_Bytes); they are
    // not in Saved_Bytes. Only between two buffers of a top-level parser fed from the file's read-ahead.
    bool Held_Bytes_Lent = false;
    std::shared_ptr<const void> Held_Bytes_Keeper;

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
    // Whether this parser traces: tested in its innermost loops, it is a byte rather than a bool, so that in the
    // sanitizer tree each test is one comparison instead of a check of the stored value and then the test.
    std::uint8_t Trace_Active = 0;
    std::uint32_t Trace_Layer_Bits = 0xFFFFFFFFu;
    std::uint64_t Trace_Depth_Base = 0;

    std::array<Element_Level, Element_Stack_Size> Element_Stack; // held in the parser: no allocation per parser
    // The levels below it have their trace node; while none is to be made (no trace), the stack's size.
    std::uint64_t Trace_Nodes_End = Element_Stack_Size;
    Frame_Code_Set Expected_Frames;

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
    // A container that wants only the streams' configuration: a stream parser skips its frames and asks to finish.
    // Copied into sub-parsers, as Inherited_Flag_B is.
    bool Skip_Frame_Data = false;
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
    // The stream counts of the kind, and the kind positions of its streams from first on.
    void Number_Streams(StreamKind kind, std::uint64_t first);
    // Create_Streams makes several streams, or a caller deferred the numbering: it waits for the last.
    bool Stream_Numbers_Deferred = false;
    // While the numbering waits: per kind, the first position to number again (No_Value: none).
    std::array<std::uint64_t, StreamKind_Count> Numbering_From = Numbering_From_None();
    static constexpr std::array<std::uint64_t, StreamKind_Count> Numbering_From_None() {
        std::array<std::uint64_t, StreamKind_Count> none{};
        none.fill(No_Value);
        return none;
    }
    // The fills of a value: movable, when not null, is the value itself, which the fill may move from.
    void Fill_Field_Value(StreamKind kind, std::uint64_t position, std::uint64_t index, const vosk::WideString& value,
                          vosk::WideString* movable, bool replace);
    void Fill_Field_By_Name_Value(StreamKind kind, std::uint64_t position, const char* name,
                                  const vosk::WideString& value, vosk::WideString* movable, bool replace);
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
    void Make_Trace_Nodes();
    void Delete_Trace_Nodes();
    void Trace_Untrusted_Field(const char* reason, std::uint64_t position);
    void Write_Trace_Output();
};

} // namespace orbicle
