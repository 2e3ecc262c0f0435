// The in-memory model of an ADM document and the private state of File_Adm: a flat store of element occurrences,
// one item list per element kind, in document order. A parent records each child occurrence as one text in the
// matching sub-element list (the child's text, or Element_Marker for a child whose own item carries its content);
// items never point at each other, they name each other by identifier.
//
// The readers walk the document with a restartable cursor: the scanner keeps the byte position, the state keeps
// the name of the element open at each nesting level, so that a reader interrupted by the end of a buffer is run
// again from the root on the next buffer and replays the remembered names down to where the data ended.
#pragma once

#include "Adm_Schema.h"

#include "Smpte_Timecode.h"
#include "Xml_Tokenizer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace orbicle {

enum Adm_Severity : std::uint8_t { Error, Warning, Info };
enum Adm_Constraint_Set : std::uint8_t {
    General,
    Atmos_Master_1_0,
    AdvSS_Emission,
    DolbyE_Emission,
    Atmos_Master_1_1,
    Adm_Constraint_Set_Count
};
// The wording of a coded message, built only when it is rendered.
enum Coded_Text : std::uint8_t { Not_Present, Present, Count_Not_Permitted, Value_Malformed, Value_Not_Permitted };

// The one-character text (code 0) that a parent stores for a child whose own item carries its content.
extern const std::string Element_Marker;
// Appended to the rendered text of every message of a constraint set.
extern const char* const Constraint_Suffixes[Adm_Constraint_Set_Count];

// A message: a path message (":" location, then text) or a coded message (a zero byte, then the code bytes).
using Adm_Message = std::string;
using Message_Lists = std::array<std::vector<Adm_Message>, Adm_Constraint_Set_Count>;

// The messages of one item by severity and constraint set. Most items never get one: the lists are made on the
// first write, so an item stays small.
class Message_Store {
public:
    using Table = std::array<Message_Lists, 3>;

    Message_Store() = default;
    Message_Store(const Message_Store& other)
        : Data(other.Data ? std::make_unique<Table>(*other.Data) : nullptr), Written(other.Written) {}
    Message_Store& operator=(const Message_Store& other) {
        if (this != &other) {
            Data = other.Data ? std::make_unique<Table>(*other.Data) : nullptr;
            Written = other.Written;
        }
        return *this;
    }
    Message_Store(Message_Store&&) noexcept = default;
    Message_Store& operator=(Message_Store&&) noexcept = default;

    // Every change of a list goes through here.
    Message_Lists& operator[](std::size_t severity) {
        if (!Data) Data = std::make_unique<Table>();
        Written = true;
        return (*Data)[severity];
    }
    const Message_Lists& operator[](std::size_t severity) const { return Lists()[severity]; }
    bool Empty() const { return !Data; }
    // Every list was emptied by the caller.
    void Mark_Emptied() { Written = false; }
    // The lists themselves, for a caller that empties them; none when every list is known to be empty (nothing was
    // written since they were last emptied).
    Table* Written_Lists() { return Written ? Data.get() : nullptr; }
    // Empties every list and keeps their room (an item taken again for a new element). Lists not written since
    // they were last emptied are empty already.
    void Clear() {
        if (Data && Written)
            for (Message_Lists& lists : *Data)
                for (std::vector<Adm_Message>& list : lists)
                    list.clear();
        Written = false;
    }
    Table::const_iterator begin() const { return Lists().begin(); }
    Table::const_iterator end() const { return Lists().end(); }

private:
    const Table& Lists() const {
        static const Table empty{};
        return Data ? *Data : empty;
    }
    std::unique_ptr<Table> Data;
    bool Written = false;
};

struct Adm_Item {
    std::vector<std::string> Attributes;
    std::uint64_t Present_Attributes = 0;
    std::vector<std::vector<std::string>> Elements;
    Message_Store Messages;

    const std::string& First_Element_Value(std::size_t list) const;
};

struct Adm_Kind_Items {
    // Items of a long run (blocks and their children) are dropped one by one and their places taken again at
    // once: a few dropped items are kept and reused, so that a block costs no allocation of its lists.
    static constexpr std::size_t Spares_Kept = 64;

    std::vector<Adm_Item> Items;
    std::uint64_t Attribute_Count = 0;
    std::uint64_t Element_Count = 0;
    std::vector<Adm_Item> Spares;

    Adm_Item& Add_Item();
    // Removes the last count items (all of them when there are fewer); answers how many went.
    std::size_t Remove_Last(std::size_t count);
};

// A value of the blocks of one channel format that changed from the block before: the block's position among
// the kept blocks of its channel format (0 the first, 1 any later one) and the texts.
struct Block_Value_Record {
    std::uint64_t Block_Index = 0;
    std::vector<std::string> Texts;
};

// The loudspeakers of a room-centric Dolby Atmos bed: channel name, speaker label and cartesian position.
struct Room_Centric_Speaker {
    const char* Channel_Name;
    const char* Speaker_Label;
    float X, Y, Z;
};
extern const Room_Centric_Speaker Room_Centric_Speakers[12];

struct Adm_Profile_Record {
    std::string Texts[4]; // profileName, profileVersion, profileID, levelID
};

class Adm_State {
public:
    static constexpr std::size_t Levels = 16;
    // Items of all kinds together that the model holds; an element that would add one more is skipped with its
    // content and the document counts as partly parsed.
    static constexpr std::uint64_t Maximum_Items = 262144;

    Adm_State();

    void Reset_For_Frame();

    // ---- Cursor: 0 an item, -1 the end of what is walked, positive: the buffer ended ----
    int Next_Element();
    int Next_Attribute();
    int Read_Element_Text();
    void Enter_Children();
    void Leave_Children();

    // ---- Readers: -1 the element is complete, positive: the buffer ended inside it ----
    int Read_Document(const std::uint8_t* buffer, std::uint32_t size);
    int Read_Format();
    int Read_AudioFormatExtended();

    // ---- Checks of a programme, content or object element once it is complete, and of a language attribute
    // (the last item of the kind) ----
    void Check_Programme();
    void Check_Content();
    void Check_Object();
    void Check_Language_Code(Adm_Kind kind, std::size_t attribute);

    std::uint64_t Item_Count() const { return Stored_Items; }
    void Recount_Items();
    // Items removed from their kinds by the caller no longer count.
    void Forget_Items(std::uint64_t count) { Stored_Items -= std::min(count, Stored_Items); }
    // One more item may be stored; when not, the document becomes partly parsed.
    bool Has_Room();
    Adm_Item& Add_Item(Adm_Kind kind);
    std::string Decoded_Name() const;
    std::string Decoded_Value() const;
    // The decoded value written over the text (its room kept).
    void Decode_Value_Into(std::string& text) const;

    vosk::Xml_Scanner Scanner;
    bool Scanner_Started = false;
    vosk::Xml_Span Name;
    vosk::Xml_Span Value;
    std::array<std::string, Levels> Depth_Names;
    std::array<std::set<std::string>, Levels> Reported_Element_Names;
    std::uint8_t Depth = 0;
    std::uint8_t Known_Depth = 0;
    std::uint8_t Is_New_Element = 0;
    std::uint8_t Enter_Pending = 0;
    std::uint8_t Needs_More_Data = 0;
    std::uint64_t* Buffer_Size_Hint = nullptr;
    std::uint8_t Is_Sub_Parser = 0;

    std::array<Adm_Kind_Items, Adm_Kind_Count> Kinds;

    // ---- Items by identifier (attribute 0), for the resolution of ID references: the index of a kind is made at
    // its first look-up after Forget_Id_Index, over items whose identifiers do not change until the next one ----
    static constexpr std::size_t No_Item = ~std::size_t(0);
    // How an identifier is compared: as written, or with the letters A to F after its first (or from its last)
    // "_" in lower case, as hexadecimal digits are compared.
    enum class Id_Match : std::uint8_t { Exact, Hex_After_First_Underscore, Hex_From_Last_Underscore };
    // The position of the first item of the kind whose identifier matches id; No_Item when none does.
    std::size_t Find_Item(Adm_Kind kind, const std::string& id, Id_Match match = Id_Match::Exact) const;
    // Every item of the kind whose identifier is id as written, in document order.
    const std::vector<std::size_t>& Find_Items(Adm_Kind kind, const std::string& id) const;
    void Forget_Id_Index();

    std::string Adm_Version_Text;
    std::string Sadm_Version_Text;
    std::uint8_t Adm_Version = 0;
    std::uint8_t Sadm_Version = 255;
    std::uint8_t Atmos_Master = 0;
    std::uint32_t EbuCore_Version = 0;
    std::uint8_t EbuCore_Schema_Other = 0;
    std::uint8_t Partial_Parsing = 0;
    std::vector<Adm_Profile_Record> AdmInformation_Profiles;
    // The profiles in force for the checks and the publication of one stream fill.
    std::uint8_t Has_AdvSS_Emission = 0;
    std::uint8_t Has_DolbyE_Emission = 0;
    std::vector<std::uint8_t> Profile_Versions;
    std::vector<std::uint8_t> Profile_Levels;
    std::vector<std::uint8_t> Loudness_Parents;
    std::vector<std::uint64_t> Dropped_Block_Counts;
    std::array<std::array<std::vector<std::string>, Adm_Constraint_Set_Count>, 3> Message_Values;
    std::array<std::vector<std::uint64_t>, Levels> Attribute_Counts;
    // The attribute checks of the element open at each level ran: an element visited again after a buffer ended
    // inside it is not judged twice.
    std::array<bool, Levels> Attributes_Checked{};

    struct Id_Index {
        bool Made = false;
        std::size_t Item_Count = 0; // the items it was made over
        std::unordered_map<std::string, std::vector<std::size_t>> Exact;
        std::unordered_map<std::string, std::size_t> After_First_Underscore;
        std::unordered_map<std::string, std::size_t> From_Last_Underscore;
    };
    mutable std::array<Id_Index, Adm_Kind_Count> Id_Indexes;
    Id_Index& Index_Of_Kind(Adm_Kind kind) const;

    // ---- Block, gain and value checks: run by the element reader at the start, after a value child, at the end
    // of an element; each works on the last item of the kinds it reads ----
    void Check_Value_Child(Adm_Kind kind, Adm_Kind parent);
    void Check_Element_End(Adm_Kind kind, Adm_Kind parent);
    void Drop_Previous_Block();
    void Check_Block_Format();
    void Check_Channel_Format_End();
    // What every block of the last channel format compares with: its type and the yyyyxxxx part of its identifier
    // (empty when the identifier is malformed). A channel format's attributes are complete before its first block,
    // so they are worked out once per channel format item.
    struct Channel_Facts {
        std::uint64_t Serial = 0; // Channel_Serial of the item; 0 never worked out
        std::uint64_t Count = 0;  // channel format items then
        std::uint8_t Type = 255;
        bool Id_Valid = false;
        std::string Yyyyxxxx;
    };
    const Channel_Facts& Last_Channel_Facts();
    // The identifier of the block whose form the reader checked last, and the answer: the block's own check
    // compares the same text.
    std::string Block_Id_Checked;
    bool Block_Id_Malformed = true; // the empty text has no identifier form
    vosk::Smpte_Timecode Read_Time_Attribute(Adm_Kind kind, std::uint8_t attribute);
    vosk::Smpte_Timecode Check_Block_Start_Time(std::uint8_t attribute);
    vosk::Smpte_Timecode Check_Block_Duration(std::uint8_t attribute);
    void Check_Block_Continuity(std::uint8_t attribute, vosk::Smpte_Timecode& previous_end,
                                const vosk::Smpte_Timecode& start, const vosk::Smpte_Timecode& duration);
    void Check_Block_End_Against_Frames(std::uint8_t attribute, const vosk::Smpte_Timecode& previous_end);
    void Check_DirectSpeakers_Subelements(Adm_Item& block, const std::vector<std::size_t>& allowed);
    void Check_Block_Gain();
    void Check_Coefficient();
    void Record_Matrix_Coefficients();
    void Check_LoudnessMetadata(Adm_Kind parent_kind);
    void Check_ObjectDivergence();
    void Check_ScreenWidth();
    void Check_ProfileList();
    void Check_ZoneExclusion();

    // ---- S-ADM frame header: the reader, and the checks run as its frameFormat and transportTrackFormat close
    // (each works on the last item of its kind) ----
    int Read_Frame_Header();
    void Finish_Frame_Format();
    void Check_Transport_Track_Format();
    // Summary fields of the S-ADM frames, written by the stream fill one per entry; kept across frames.
    std::map<std::string, std::string> Extra_Fields;
    float Frame_Duration_Sum = 0;   // seconds, of the first valid frame durations (at most 5)
    float Frame_Duration_Count = 0; // durations in the sum

    // ---- Dolby E metadata ("dbmd"): the reader, and the value tests run as its elements close (each works on the
    // last item of its kind and on the last metadataSegment and ac3Program items) ----
    int Read_Dbmd();
    void Check_DolbyE();
    void Check_Ac3Program();
    void Check_Compr1();
    void Check_DynRng1();
    void Check_Dbmd_Element(Adm_Kind kind);

    // Kept across blocks, channel formats and S-ADM frames (not emptied by Reset_For_Frame but
    // Is_Local_Time_Reference).
    vosk::Smpte_Timecode Previous_Block_End;
    vosk::Smpte_Timecode Previous_Block_Local_End;
    std::uint8_t Is_Local_Time_Reference = 0;
    // 0 none yet, 2 polar, 3 cartesian (the first Objects block that had one), 1 an inconsistency was reported.
    std::uint8_t Object_Coordinate_System = 0;
    std::vector<std::vector<Block_Value_Record>> Output_Channel_Records; // per channel format, at most 256
    std::vector<std::vector<Block_Value_Record>> Coefficient_Records;    // per channel format, at most 256
    std::vector<std::string> Matrix_Coefficients;                        // of the matrix being read
    std::set<std::string> Matrix_Coefficient_Set;

private:
    int Read_Element(Adm_Kind kind, Adm_Kind parent, std::size_t parent_list, bool container);
    int Read_Text_Child(Adm_Kind kind, std::size_t list);
    void Move_Profiles(Adm_Kind list_target, Adm_Kind profile_target);
    int Read_Custom_Sets(bool in_format);

    std::uint64_t Stored_Items = 0;
    bool Frame_Version_Seen = false;
    // Counts every channel format item made, so that the facts of an earlier item are never taken for a new one.
    std::uint64_t Channel_Serial = 0;
    Channel_Facts Channel_Facts_Cache;
    // Per kind, the row of the child element found last (see Find_Element).
    std::array<std::uint16_t, Adm_Kind_Count> Element_Row_Hints{};

public:
    std::uint32_t Replayed_Levels = 0; // levels replayed in the current walk
};

// ---- Conformance messages ----
void Add_Message(Adm_Item& item, Adm_Severity severity, Adm_Message message, Adm_Constraint_Set set);
void Add_Coded_Message(Adm_Item& item, Adm_Severity severity, std::uint8_t index, Coded_Text kind, std::uint8_t value,
                       Adm_Constraint_Set set);
void Add_Coded_Value_Message(Adm_Item& item, Adm_Severity severity, std::uint8_t index, Coded_Text kind,
                             Adm_State& state, const std::string& value, Adm_Constraint_Set set);
// number all ones: no number.
void Add_Item_Message(Adm_Item& item, Adm_Severity severity, Adm_Kind kind, std::uint64_t number,
                      const std::string& text, Adm_Constraint_Set set);
std::string Get_Element_Name(const char* short_name, bool track = false);
void Lift_Child_Messages(Adm_State& state, Adm_Kind kind);
struct Render_Lists {
    std::array<std::vector<std::string>, 3> Keys;
    std::array<std::vector<std::string>, 3> Texts;
    std::array<std::uint64_t, 3> Counters{};
};
void Render_Item_Messages(const Adm_State& state, Adm_Kind kind, std::uint64_t number, const char* short_name,
                          Render_Lists& lists, bool warnings_are_errors, bool advss, bool dolby_e);

// ---- Checks ----
void Check_Attributes(Adm_State& state, Adm_Kind kind, const std::vector<std::uint64_t>& counters);
void Check_Elements(Adm_State& state, Adm_Kind kind);
void Report_Unknown_Attribute(Adm_State& state, Adm_Kind kind, std::uint64_t number, const std::string& name,
                              Adm_Item& item, const char* sub_element);
void Report_Unknown_Element(Adm_State& state, Adm_Kind kind, std::uint64_t number, const std::string& name,
                            Adm_Item& item);
// true when the text does NOT have the identifier form of the kind; with items and a location, a malformed text
// is also reported on the last item.
bool Check_ID_Form(const Adm_State& state, const std::string& text, Adm_Kind kind, Adm_Kind_Items* items = nullptr,
                   const char* location = nullptr);
void Check_ID_Values(Adm_State& state, Adm_Kind kind, std::uint64_t number);
void Check_IDRefs(Adm_State& state, Adm_Kind source, std::uint64_t number, std::size_t list, Adm_Kind target);
// entry: 0 audioTrack, 1 audioPackFormat, 2 audioChannelFormat, 3 audioTrackFormat, 4 audioStreamFormat.
void Check_Labels(Adm_State& state, Adm_Kind kind, std::uint64_t number, std::size_t entry);
// 0 DirectSpeakers, 1 Matrix, 2 Objects, 3 HOA, 4 Binaural, 255 not determinable.
std::uint8_t Get_Item_Type(const Adm_State& state, Adm_Kind kind, std::uint64_t number);
bool Is_Hex_Digits(const std::string& text, std::size_t start, std::size_t count);
// The text in double quotes, as the messages show values.
inline std::string In_Quotes(const std::string& text) {
    return "\"" + text + "\"";
}
// The texts of one row of an item (none when the row was never filled).
inline const std::vector<std::string>& Texts_Of(const Adm_Item& item, std::size_t row) {
    static const std::vector<std::string> empty;
    return row < item.Elements.size() ? item.Elements[row] : empty;
}
// A time attribute's text as a clock value (not a known value when malformed). The form of nearly every time of a
// document, "hh:mm:ss.fffff" with one to nine fraction digits, is read digit by digit into the same value that the
// general reader makes of it; every other text goes to the general reader.
inline vosk::Smpte_Timecode Time_Of(const std::string& text) {
    const std::size_t n = text.size();
    const char* p = text.data();
    const auto digit = [p](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(p[i]) - '0'); };
    if (n >= 10 && n <= 18 && p[2] == ':' && p[5] == ':' && p[8] == '.' && digit(0) < 10 && digit(1) < 10 &&
        digit(3) < 10 && digit(4) < 10 && digit(6) < 10 && digit(7) < 10) {
        std::uint32_t fraction = 0;
        std::uint32_t scale = 1;
        bool digits = true;
        for (std::size_t i = 9; i < n && digits; ++i) {
            digits = digit(i) < 10;
            fraction = fraction * 10 + digit(i);
            scale *= 10;
        }
        if (digits)
            return vosk::Smpte_Timecode::Construct_From_Fields(digit(0) * 10 + digit(1), digit(3) * 10 + digit(4),
                                                               digit(6) * 10 + digit(7), fraction, scale - 1,
                                                               vosk::Smpte_Timecode::Flag_Fraction_Form);
    }
    return vosk::Smpte_Timecode::Construct_From_Text(p, n, 0, 0, false);
}
// Two times differ unless neither is a known value, or both hold the same clock and the same fraction of a second.
bool Adm_Times_Differ(const vosk::Smpte_Timecode& a, const vosk::Smpte_Timecode& b);

// ---- Value ranges of plain unsigned decimal integers ----
// A count byte N, then N permitted values (0 to 255); a count of 0 is no list.
using Permitted_List = const std::uint8_t*;
extern const std::uint8_t Program_Config_Values[5];
// One message per failing text: malformed (not exactly a decimal form), or outside min to max (no range test when
// max is below min).
void Check_Attribute_Range(const std::string& text, std::uint64_t min, std::uint64_t max, Adm_Item& item,
                           const char* name, Adm_Constraint_Set set);
void Check_Element_Range(const std::vector<std::string>& values, std::uint64_t min, std::uint64_t max, Adm_Item& item,
                         const char* name, Adm_Constraint_Set set, bool last_only = false);
// The list stops at the first malformed text.
void Check_Element_List(const std::vector<std::string>& values, Permitted_List list, Adm_Item& item, const char* name,
                        Adm_Constraint_Set set);

// ---- Profiles and whole-document checks ----
// The text of the first fields (1 to 4) of a profile record.
std::string Build_Profile_Text(const Adm_Profile_Record& record, std::size_t fields);
// The profile records, flags and profile messages of the document.
void Detect_Profiles(Adm_State& state);
// The checks that count, compare and follow items once the whole document is read.
void Check_Cross_Items(Adm_State& state, float container_duration);
// The row (0 to 11) of the room-centric speaker whose channel name is the name, or -1.
int Get_Room_Centric_Index(const std::string& name);
bool Is_Allowed_Bed_Order(const std::vector<int>& rows);
// The channel format IDs of a common-definition pack number; empty when the number is not allocated.
std::vector<std::string> Get_Common_Pack_Channels(std::uint16_t pack);

} // namespace orbicle
