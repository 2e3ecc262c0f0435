// Checks of the audioBlockFormat elements of a channel format (ITU-R BS.2076 with the Dolby Atmos master and AdvSS
// emission constraints): times and their continuity, the sub-elements each channel type admits, positions in
// polar or cartesian form, room-centric speaker positions, extents, identifier counters. Once a block is judged
// and a later one starts, the earlier block goes (its messages move into the channel format first), so a channel
// with thousands of blocks keeps two block items at most.
#include "Adm_Numbers.h"
#include "Adm_State.h"

#include "WideString.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace orbicle {

// Checks an audioBlockFormat as soon as it is the last block item of the last channel format, and
// adds messages to the block, to its divergence children or to the channel. Check_Element_End
// leads to Check_Block_Format, which takes one Block_Context and then works through times, simple
// values, the identifier, the speaker label, the coordinate system, positions and extents; later
// steps build on the label row and system found earlier. Children are found by counting back from
// the end of the item list of their kind, so items have to be added in document order and removed
// from the tail. State carried from block to block includes the previous ends, the dropped counts
// and the coordinate system of Objects blocks. Drop_Previous_Block keeps the first block of a
// channel and counts those it removes, so block positions stay right. Check_Channel_Format_End
// compares the last end with the frames.
const Room_Centric_Speaker Room_Centric_Speakers[12] = {
    {"RoomCentricLeft", "RC_L", -1, 1, 0},
    {"RoomCentricRight", "RC_R", 1, 1, 0},
    {"RoomCentricCenter", "RC_C", 0, 1, 0},
    {"RoomCentricLFE", "RC_LFE", -1, 1, -1},
    {"RoomCentricLeftSideSurround", "RC_Lss", -1, 0, 0},
    {"RoomCentricRightSideSurround", "RC_Rss", 1, 0, 0},
    {"RoomCentricLeftRearSurround", "RC_Lrs", -1, -1, 0},
    {"RoomCentricRightRearSurround", "RC_Rrs", 1, -1, 0},
    {"RoomCentricLeftTopSurround", "RC_Lts", -1, 0, 1},
    {"RoomCentricRightTopSurround", "RC_Rts", 1, 0, 1},
    {"RoomCentricLeftSurround", "RC_Ls", -1, -0.36397f, 0},
    {"RoomCentricRightSurround", "RC_Rs", 1, -0.36397f, 0},
};

namespace {

// Name and inclusive range of one polar coordinate. The place in the array is the number
// Polar_Index returns, and also the bit number in the masks of Check_Block_Format, so both orders
// have to stay the same.
struct Polar_Coordinate {
    const char* Name;
    float Minimum;
    float Maximum;
};
constexpr Polar_Coordinate Polar_Coordinates[3] = {{"azimuth", -180, 180}, {"elevation", -90, 90}, {"distance", 0, 1}};

// audioBlockFormat attributes and sub-elements by their schema index.
constexpr std::uint8_t Attribute_Id = 0;
constexpr std::uint8_t Attribute_Initialize = 5;
// Rows are passed to Texts_Of, which gives the texts of one sub-element of the block. The extent
// check reaches height and depth as Row_Width + 1 and + 2, so those three rows have to stay next
// to each other.
constexpr std::size_t Row_Gain = 0, Row_Importance = 1, Row_Jump = 2, Row_Headphone = 4, Row_Speaker_Label = 5,
                      Row_Position = 6, Row_Output_Channel = 7, Row_Width = 10, Row_Cartesian = 13, Row_Diffuse = 14,
                      Row_Channel_Lock = 15, Row_Divergence = 16, Row_Zone_Exclusion = 17;
// Set in a message code to say that the index is an attribute: attribute 1 becomes 0x81. The
// divergence checks write 0x80 and 0x81 directly for attributes 0 and 1.
constexpr std::uint8_t Attribute_Bit = 0x80;
// Upper limit of output channel records per channel format; later changes are no longer stored,
// which bounds memory for a channel whose value changes in block after block.
constexpr std::size_t Output_Records_Kept = 256;

// Undetermined means neither range set can be applied: position values, divergence attributes and
// extents then go unchecked.
enum Coordinate_System { Undetermined, Polar, Cartesian };

// Presence is a bit of its own, so an attribute written with an empty value still counts as
// present. The bound of 64 keeps the shift defined.
bool Attribute_Present(const Adm_Item& item, std::size_t index) {
    return index < 64 && ((item.Present_Attributes >> index) & 1);
}

// Returns a reference, so the fallback has to be a static string that outlives the call.
const std::string& Attribute_Text(const Adm_Item& item, std::size_t index) {
    static const std::string empty;
    return index < item.Attributes.size() ? item.Attributes[index] : empty;
}

// The child items of the last item of a kind under one of its rows: the last n items of the child kind.
std::size_t First_Child(const Adm_State& state, const Adm_Item& parent, std::size_t row, Adm_Kind child,
                        std::size_t& count) {
    // Works only while the parent is the last of its kind and its children are the newest items.
    // With 5 position items and 3 position texts in the block, count is 3 and the first child is
    // item 2. The minimum keeps the subtraction from wrapping when fewer items than texts exist.
    const std::size_t items = state.Kinds[child].Items.size();
    count = std::min(Texts_Of(parent, row).size(), items);
    return items - count;
}

// The block under check and what it depends on.
struct Block_Context {
    // Channel and Block are set together or both stay null, so testing Block is enough. They point
    // into the item vectors and are valid only until an item of either kind is added or removed.
    Adm_Item* Channel = nullptr;
    Adm_Item* Block = nullptr;
    std::uint64_t Channel_Number = 0;
    std::uint64_t Kept = 0;  // K: blocks the channel format holds, this one included
    std::uint64_t Index = 0; // k: position of the block among all blocks of its channel format
    // 0 is DirectSpeakers and 2 is Objects in the checks below; 255 matches neither, so an empty
    // context triggers no rule of a type.
    std::uint8_t Type = 255;
};

// Describes the newest block under the newest channel format. It has to be taken again after items
// are added or removed.
Block_Context Current_Block(Adm_State& state) {
    Block_Context context;
    std::vector<Adm_Item>& channels = state.Kinds[Kind_audioChannelFormat].Items;
    std::vector<Adm_Item>& blocks = state.Kinds[Kind_audioBlockFormat].Items;
    if (channels.empty() || blocks.empty()) return context;
    context.Channel_Number = channels.size() - 1;
    context.Channel = &channels.back();
    context.Block = &blocks.back();
    context.Kept = Texts_Of(*context.Channel, 0).size();
    const std::uint64_t dropped = context.Channel_Number < state.Dropped_Block_Counts.size()
                                      ? state.Dropped_Block_Counts[context.Channel_Number]
                                      : 0;
    // Blocks already removed still count towards the position. With 2 held and 3 dropped the index
    // is 2 + 3 - 1 = 4; the conditional keeps an empty channel at 0 instead of wrapping.
    context.Index = context.Kept + dropped - (context.Kept + dropped ? 1 : 0);
    context.Type = state.Last_Channel_Facts().Type;
    return context;
}

// One constant serves every frame rate: in Adm_Times_Differ zero frames multiply to 0 whatever the
// other frame count is, so a time differs from it only if one of its own fields is not 0.
const vosk::Smpte_Timecode& Zero_Time() {
    static const vosk::Smpte_Timecode zero = vosk::Smpte_Timecode::Construct_From_Fields(0, 0, 0, 0, 0, 0);
    return zero;
}

// Lets identifiers be compared without regard to the case of their hex digits: "0003100A" and
// "0003100a" become equal. Letters outside A to F stay as they are.
std::string Lower_Hex_Letters(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Reads hex in either case: "0000001a" gives 1 * 16 + 10 = 26. Any other character counts as digit
// 0, so the form has to be checked beforehand. The caller passes 8 digits, which cannot overflow
// 64 bits.
std::uint64_t Counter_Of(const std::string& text) {
    std::uint64_t value = 0;
    for (const char c : text) {
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : 0;
        value = value * 16 + static_cast<std::uint64_t>(digit);
    }
    return value;
}

// A coordinate value as written in messages: no decimals for a whole number, five otherwise.
std::string Coordinate_Text(float value) {
    // Gives "-1" for -1 and "-0.36397" for -0.36397. The cast needs a value that fits long long;
    // the caller formats coordinates only after none was marked faulty.
    const bool whole = static_cast<float>(static_cast<long long>(value)) == value;
    return vosk::Make_WideString_Float32(value, whole ? 0 : 5).Encode_Utf8();
}

std::string Fixed_Six(float value) {
    // The longest finite float needs a sign, 39 digits, a point and 6 decimals, so 64 characters
    // hold it. -180 is written as "-180.000000".
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    return text;
}

// The result indexes Polar_Coordinates and numbers the bits of the masks; -1 means the name is not
// polar, so it must be tested before either use.
int Polar_Index(const std::string& name) {
    static constexpr std::string_view names[3] = {"azimuth", "elevation", "distance"};
    for (int q = 0; q < 3; ++q)
        if (name == names[q]) return q;
    return -1;
}

// Accepts one upper-case letter only. The result indexes the array of X, Y and Z values and
// numbers the mask bits; -1 stands for any other name.
int Cartesian_Index(const std::string& name) {
    if (name.size() != 1) return -1;
    return name[0] == 'X' ? 0 : name[0] == 'Y' ? 1 : name[0] == 'Z' ? 2 : -1;
}

} // namespace

// Compares frames as fractions of a second, so times written with different frame counts can be
// equal. Frame 12 with Frame_Max 24 and frame 24 with Frame_Max 49 agree: 12 * 50 = 600 and 24 *
// 25 = 600. Two unknown times do not differ.
bool Adm_Times_Differ(const vosk::Smpte_Timecode& a, const vosk::Smpte_Timecode& b) {
    if (!a.Is_Known_Value() && !b.Is_Known_Value()) return false;
    if (a.Hours() != b.Hours() || a.Minutes() != b.Minutes() || a.Seconds() != b.Seconds()) return true;
    // Below 2^32 times 2^32 at most: no overflow.
    return static_cast<std::uint64_t>(a.Frames()) * (static_cast<std::uint64_t>(b.Frame_Max()) + 1) !=
           static_cast<std::uint64_t>(b.Frames()) * (static_cast<std::uint64_t>(a.Frame_Max()) + 1);
}

// Works out the type and identifier of the last channel format once, and not again for each of its
// blocks. The returned reference is to the cache itself, so a call made after another channel has
// begun overwrites what earlier callers hold.
const Adm_State::Channel_Facts& Adm_State::Last_Channel_Facts() {
    const std::vector<Adm_Item>& channels = Kinds[Kind_audioChannelFormat].Items;
    Channel_Facts& facts = Channel_Facts_Cache;
    if (channels.empty()) {
        facts = Channel_Facts();
        return facts;
    }
    // Serial and count together tell whether the cached facts still belong to the last channel. A
    // change to its attributes that alters neither would not be noticed.
    if (facts.Serial == Channel_Serial && facts.Count == channels.size()) return facts;
    facts.Serial = Channel_Serial;
    facts.Count = channels.size();
    facts.Type = Get_Item_Type(*this, Kind_audioChannelFormat, channels.size() - 1);
    const std::string& id = Attribute_Text(channels.back(), 0);
    // Check_ID_Form returns true for a malformed identifier, hence the negation. Only a
    // well-formed one is cut: "AC_00031001" gives "00031001".
    facts.Id_Valid = !Check_ID_Form(*this, id, Kind_audioChannelFormat);
    facts.Yyyyxxxx = facts.Id_Valid ? id.substr(3, 8) : std::string();
    return facts;
}

// An absent attribute gives a default timecode and no message, because whether it is required
// depends on the caller. A malformed one gets its message here, so callers only need to test the
// result and stay silent.
vosk::Smpte_Timecode Adm_State::Read_Time_Attribute(Adm_Kind kind, std::uint8_t attribute) {
    std::vector<Adm_Item>& items = Kinds[kind].Items;
    if (items.empty() || !Attribute_Present(items.back(), attribute)) return {};
    const std::string& text = Attribute_Text(items.back(), attribute);
    const vosk::Smpte_Timecode value = Time_Of(text);
    if (!value.Is_Valid())
        Add_Coded_Value_Message(items.back(), Error, static_cast<std::uint8_t>(attribute | Attribute_Bit),
                                Value_Malformed, *this, text, General);
    return value;
}

namespace {

// Start times (rtime, lstart) and durations (duration, lduration) of the last block: presence by channel type and
// time reference, the form, and what the value must be.
vosk::Smpte_Timecode Check_Block_Time(Adm_State& state, const Block_Context& context, std::uint8_t attribute,
                                      bool start) {
    if (!context.Block) return {};
    Adm_Item& block = *context.Block;
    const char* name = Adm_Schema[Kind_audioBlockFormat].Attributes[attribute].Name;
    const bool local = attribute == 3 || attribute == 4;
    // Attributes 3 and 4 belong to the local time reference, 1 and 2 to the other one. With
    // Is_Local_Time_Reference at 0, attribute 1 is applicable and attribute 3 gets a message if it
    // is present.
    const bool applicable = local == (state.Is_Local_Time_Reference != 0);
    // An S-ADM block with this attribute set to "1" must not carry times, so below it is excused
    // from having them and gets a message if it does.
    const bool initializing = state.Sadm_Version != 255 && Attribute_Text(block, Attribute_Initialize) == "1";
    const auto code = static_cast<std::uint8_t>(attribute | Attribute_Bit);
    // Absence is reported only for an Objects block that should have this attribute under the time
    // reference in use. The default timecode returned then keeps the block out of the continuity
    // check.
    if (!Attribute_Present(block, attribute)) {
        if (applicable && context.Type == 2 && !initializing)
            Add_Coded_Message(block, Error, code, Not_Present, 0, AdvSS_Emission);
        return {};
    }
    if (!applicable || initializing)
        Add_Coded_Message(block, Error, code, Present, 0, General);
    else if (context.Type != 2)
        Add_Coded_Message(block, Error, code, Present, 0, AdvSS_Emission);
    // Read only once presence is settled. The reader has already reported a malformed value, so
    // the line after returns without a second message.
    const vosk::Smpte_Timecode value = state.Read_Time_Attribute(Kind_audioBlockFormat, attribute);
    if (!value.Is_Valid()) return value;
    // The message head is made only for a value that gets a message: most blocks get none.
    const auto head = [name] { return std::string(":") + name + ":" + name + " attribute value "; };
    // Kept is 1 only for the first block of a channel, since Drop_Previous_Block never goes below
    // one held block. Its start is compared with the start of each frameFormat, and separately
    // with 0.
    if (start && context.Kept == 1) {
        for (const Adm_Item& frame : state.Kinds[Kind_frameFormat].Items) {
            const vosk::Smpte_Timecode frame_start = Time_Of(Attribute_Text(frame, 1));
            if (frame_start.Is_Valid() && Adm_Times_Differ(frame_start, value))
                Add_Message(block, Error, head() + "does not match the frameFormat start attribute value",
                            AdvSS_Emission);
        }
        if (Adm_Times_Differ(value, Zero_Time())) Add_Message(block, Error, head() + "is not 0", AdvSS_Emission);
    }
    if (!start) {
        // A duration of exactly 0 is let through before the lower bound applies: 0 ms gets no
        // message, 3 ms does.
        const std::int64_t ms = value.Get_Milliseconds();
        if (ms != 0 && ms < 5)
            Add_Message(block, Error, head() + "is not permitted, permitted values are 0 or > 5 ms", AdvSS_Emission);
    }
    return value;
}

// The continuity of the start with the end of the block before.
void Check_Continuity(const Block_Context& context, std::uint8_t attribute, vosk::Smpte_Timecode& previous_end,
                      const vosk::Smpte_Timecode& start, const vosk::Smpte_Timecode& duration) {
    if (!context.Block) return;
    // The first block of a channel is left out because previous_end still holds the end of the
    // channel before it. An invalid time on either side also skips the comparison, as it has had
    // its own message or was absent.
    if (context.Kept != 1 && previous_end.Is_Valid() && start.Is_Valid() && Adm_Times_Differ(previous_end, start)) {
        // Blocks that follow each other with a gap get it one after the other: the text of each attribute (rtime
        // or lstart) is made once.
        const auto text_of = [](std::uint8_t index) {
            const char* name = Adm_Schema[Kind_audioBlockFormat].Attributes[index].Name;
            return std::string(":") + name + ":" + name +
                   " attribute value does not match the previous audioBlockFormat";
        };
        static const std::string texts[2] = {text_of(1), text_of(3)};
        Add_Message(*context.Block, Error,
                    attribute == 1   ? texts[0]
                    : attribute == 3 ? texts[1]
                                     : text_of(attribute),
                    AdvSS_Emission);
    }
    // Stays at its default unless both start and duration are usable and their sum succeeds.
    vosk::Smpte_Timecode end;
    if (start.Is_Valid() && duration.Is_Valid()) {
        end = start;
        if (end.Add(duration) != 0) end = vosk::Smpte_Timecode();
    }
    // Overwritten for each block, even with a default timecode. Keeping the older end would
    // compare the next block with one that is not its direct predecessor.
    previous_end = end;
}

} // namespace

// These three entry points look up the context on each call and then use the same helpers as
// Check_Block_Format, which shares a single context among all its checks.
vosk::Smpte_Timecode Adm_State::Check_Block_Start_Time(std::uint8_t attribute) {
    return Check_Block_Time(*this, Current_Block(*this), attribute, true);
}

vosk::Smpte_Timecode Adm_State::Check_Block_Duration(std::uint8_t attribute) {
    return Check_Block_Time(*this, Current_Block(*this), attribute, false);
}

// The caller has to pass the same previous_end for block after block: it is read as the end of the
// last block and then replaced by the end of this one.
void Adm_State::Check_Block_Continuity(std::uint8_t attribute, vosk::Smpte_Timecode& previous_end,
                                       const vosk::Smpte_Timecode& start, const vosk::Smpte_Timecode& duration) {
    Check_Continuity(Current_Block(*this), attribute, previous_end, start, duration);
}

// Meant for the time after the last block of a channel was checked, when previous_end is that
// block's end. The attribute only names the duration in the message, which goes to the last block
// item. If the last duration was absent or malformed there is nothing to compare.
void Adm_State::Check_Block_End_Against_Frames(std::uint8_t attribute, const vosk::Smpte_Timecode& previous_end) {
    std::vector<Adm_Item>& blocks = Kinds[Kind_audioBlockFormat].Items;
    if (!previous_end.Is_Valid() || blocks.empty()) return;
    const char* name = Adm_Schema[Kind_audioBlockFormat].Attributes[attribute].Name;
    for (const Adm_Item& frame : Kinds[Kind_frameFormat].Items) {
        vosk::Smpte_Timecode end = Time_Of(Attribute_Text(frame, 1));
        const vosk::Smpte_Timecode duration = Time_Of(Attribute_Text(frame, 2));
        // A frame without a usable start and duration has no end to compare with and is passed
        // over; the other frames are still compared.
        if (!end.Is_Valid() || !duration.Is_Valid()) continue;
        if (end.Add(duration) != 0) end = vosk::Smpte_Timecode();
        if (Adm_Times_Differ(end, previous_end))
            Add_Message(blocks.back(), Error,
                        std::string(":") + name + ":" + name +
                            " attribute value does not match the frameFormat start+duration attribute value",
                        AdvSS_Emission);
    }
}

void Adm_State::Check_DirectSpeakers_Subelements(Adm_Item& block, const std::vector<std::size_t>& allowed) {
    const Adm_Kind_Info& info = Adm_Schema[Kind_audioBlockFormat];
    // Starts at row 5, so rows 0 to 4, gain and jumpPosition among them, are not judged here. With
    // the caller's list of rows 13, 5 and 6, a block holding a width (row 10) gets the message
    // "width subelement is present".
    for (std::size_t row = 5; row < 24 && row < info.Element_Count; ++row) {
        if (Texts_Of(block, row).empty() || std::find(allowed.begin(), allowed.end(), row) != allowed.end()) continue;
        Add_Message(block, Error,
                    std::string(":GeneralConformance:") + info.Elements[row].Name + " subelement is present", General);
    }
}

// Has to run when the block is complete with its children and still the last item. The steps
// depend on their order: label_row is found before the positions are matched against it, and the
// coordinate system is settled before positions, divergences and extents are checked.
void Adm_State::Check_Block_Format() {
    const Block_Context context = Current_Block(*this);
    if (!context.Block) return;
    Adm_Item& channel = *context.Channel;
    Adm_Item& block = *context.Block;
    const std::uint8_t type = context.Type;
    const std::uint64_t k = context.Index;
    const Channel_Facts& facts = Last_Channel_Facts();
    const bool channel_id_valid = facts.Id_Valid;
    // Refers into the channel facts cache. It remains valid for the whole method because no
    // channel format is added in between.
    const std::string& y = facts.Yyyyxxxx;

    // Times.
    // The block's context serves all its checks: nothing below adds or removes items.
    const vosk::Smpte_Timecode start = Check_Block_Time(*this, context, 1, true);
    const vosk::Smpte_Timecode length = Check_Block_Time(*this, context, 2, false);
    // Version 255 is treated as a document that is not S-ADM, where this attribute has no place.
    if (Sadm_Version == 255 && Attribute_Present(block, Attribute_Initialize))
        Add_Coded_Message(block, Error, Attribute_Initialize | Attribute_Bit, Present, 0, General);
    const vosk::Smpte_Timecode local_start = Check_Block_Time(*this, context, 3, true);
    const vosk::Smpte_Timecode local_length = Check_Block_Time(*this, context, 4, false);
    // Both time pairs move on with each block. The pair that is not in use yields default
    // timecodes, so its previous end stays unusable and it causes no message.
    Check_Continuity(context, 1, Previous_Block_End, start, length);
    Check_Continuity(context, 3, Previous_Block_Local_End, local_start, local_length);

    // The room-centric row of the channel name (DirectSpeakers).
    int name_row = -1;
    // Stays -1 when the channel does not carry one of the twelve room-centric names. The speaker
    // label is then checked against the table alone and not against the channel name.
    if (type == 0 && Attribute_Present(channel, 1))
        for (int r = 0; r < 12 && name_row < 0; ++r)
            if (Attribute_Text(channel, 1) == Room_Centric_Speakers[r].Channel_Name) name_row = r;

    // Compared as text, not as a number, so a value such as "1.0" also gets the message.
    for (std::size_t i = 0; i < Texts_Of(block, Row_Channel_Lock).size(); ++i) {
        const std::string& v = Texts_Of(block, Row_Channel_Lock)[i];
        if (v != "0" && v != "1")
            Add_Message(block, Error,
                        ":channelLock" + std::to_string(i) + ":GeneralCompliance:channelLock element value " + v +
                            " is not permitted, permitted value are \"0\" or \"1\"",
                        General);
    }

    for (std::size_t i = 0; i < Texts_Of(block, Row_Diffuse).size(); ++i) {
        const std::string& v = Texts_Of(block, Row_Diffuse)[i];
        const std::string head = ":diffuse" + std::to_string(i) + ":GeneralCompliance:diffuse element value \"" + v;
        // The tests go from general to specific and each value gets one message at most: 1.5
        // breaks the general range, while 0.5 is within it and is reported only against the Atmos
        // master rule.
        float d = 0;
        if (!Adm_Read_Float(v, d))
            Add_Message(block, Error, head + "\" is malformed", General);
        else if (d < 0 || d > 1)
            Add_Message(block, Error, head + "\" is not permitted, permitted values are [0 - 1]", General);
        else if (d != 0 && d != 1)
            Add_Message(block, Error, head + "\" is not permitted, permitted values are 0 or 1", Atmos_Master_1_0);
    }

    const std::vector<std::string>& gains = Texts_Of(block, Row_Gain);
    // Filled before the importance loop, which needs it. If several gains are not 0 the last one
    // is kept; malformed gains have had their message and are not considered.
    const std::string* non_zero_gain = nullptr;
    std::size_t non_zero_position = 0;
    for (std::size_t i = 0; i < gains.size(); ++i) {
        float g = 0;
        if (!Adm_Read_Float(gains[i], g)) {
            Add_Message(block, Error, ":gain:gain attribute value " + In_Quotes(gains[i]) + " is malformed", General);
        } else if (g != 0) {
            non_zero_gain = &gains[i];
            non_zero_position = i;
        }
    }

    for (const std::string& v : Texts_Of(block, Row_Importance)) {
        float m = 0;
        if (!Adm_Read_Float(v, m)) {
            Add_Message(block, Error, ":importance:importance element value " + In_Quotes(v) + " is malformed",
                        General);
        } else if (m < 0 || m > 10) {
            Add_Message(block, Error,
                        ":importance:importance element value " + In_Quotes(v) +
                            " is not permitted, permitted values are [0 - 10]",
                        General);
        } else if (m == 0) {
            if (gains.empty())
                Add_Message(block, Error, ":gain element is not present", Atmos_Master_1_0);
            else if (non_zero_gain)
                Add_Message(block, Error,
                            ":gain" + std::to_string(non_zero_position) + ":gain element value " +
                                In_Quotes(*non_zero_gain) +
                                " is not permitted, permitted value is 0 due to importance element value not 0",
                            Atmos_Master_1_0);
        }
    }

    const std::vector<std::string>& jumps = Texts_Of(block, Row_Jump);
    for (std::size_t i = 0; i < jumps.size(); ++i)
        if (jumps[i] != "0" && jumps[i] != "1")
            Add_Message(block, Error,
                        ":jumpPosition" + std::to_string(i) + ":GeneralCompliance:jumpPosition element value " +
                            jumps[i] + " is not permitted, permitted value are \"0\" or  \"1\"",
                        General);
    // Objects blocks need at least one jumpPosition and DirectSpeakers blocks may have one at
    // most, so the two counts are judged by channel type.
    if (jumps.empty() && type == 2)
        Add_Message(block, Error, ":jumpPosition:jumpPosition element is not present", Atmos_Master_1_0);
    if (jumps.size() > 1 && type == 0)
        Add_Message(block, Error,
                    ":GeneralCompliance:jumpPosition subelement count " + std::to_string(jumps.size()) +
                        " is not permitted, max is 1",
                    Atmos_Master_1_0);
    if (!jumps.empty() && type == 2) {
        std::size_t count = 0;
        // Only the first jumpPosition of the block has its interpolationLength checked.
        const std::size_t first = First_Child(*this, block, Row_Jump, Kind_jumpPosition, count);
        if (count) {
            const Adm_Item& jump = Kinds[Kind_jumpPosition].Items[first];
            if (!Attribute_Present(jump, 0)) {
                Add_Message(block, Error, ":jumpPosition0:interpolationLength attribute is not present",
                            Atmos_Master_1_0);
            } else {
                const std::string& x = Attribute_Text(jump, 0);
                const std::string head =
                    ":jumpPosition0:interpolationLength:interpolationLength attribute value " + In_Quotes(x);
                float length_value = 0;
                if (!Adm_Read_Float(x, length_value))
                    Add_Message(block, Error, head + " is malformed", General);
                else if (length_value != (k == 0 ? 0.0f : 0.005208f))
                    Add_Message(block, Error,
                                head + " is not permitted, permitted value is " + (k == 0 ? "0" : "0.005208"),
                                Atmos_Master_1_0);
            }
        }
    }

    // Presence is tested here against the Atmos master rules, apart from the emission rules in
    // Check_Block_Time, so one attribute can get a message under each set.
    if (type == 0) {
        if (Attribute_Present(block, 1))
            Add_Message(block, Error, ":rtime:rtime attribute is present", Atmos_Master_1_0);
        if (Attribute_Present(block, 2))
            Add_Message(block, Error, ":duration:duration attribute is present", Atmos_Master_1_0);
    } else if (type == 2) {
        if (!Attribute_Present(block, 1))
            Add_Message(block, Error, ":rtime:rtime attribute is not present", Atmos_Master_1_0);
        if (!Attribute_Present(block, 2))
            Add_Message(block, Error, ":duration:duration attribute is not present", Atmos_Master_1_0);
    }

    // The identifier: its yyyyxxxx part is the channel format's, its counter the block's position from 1 (from 0
    // in an S-ADM channel whose first block initialises).
    const std::string& d = Attribute_Text(block, Attribute_Id);
    // The outcome is reused when this same text was the last one checked. True means malformed,
    // and then neither the channel part nor the counter is looked at, since the fixed offsets
    // below need a well-formed identifier.
    if (!(d == Block_Id_Checked ? Block_Id_Malformed : Check_ID_Form(*this, d, Kind_audioBlockFormat))) {
        if (channel_id_valid) {
            // In "AB_00031001_00000001" the 8 characters from 3 are the channel part "00031001"
            // and the 8 from 12 are the counter "00000001".
            const std::string z = d.substr(3, 8);
            if (Lower_Hex_Letters(z) != Lower_Hex_Letters(y)) {
                // This message goes to the channel format and not the block, so its text has to
                // name both the channel and the block position.
                const std::string text =
                    ":audioChannelFormat" + std::to_string(context.Channel_Number) + ":audioBlockFormat" +
                    std::to_string(k) + ":audioBlockFormatID:audioBlockFormatID attribute with yyyyxxxx value " +
                    In_Quotes(z) + " not same as audioChannelFormatID attribute yyyyxxxx value " + In_Quotes(y);
                if (Atmos_Master)
                    Add_Message(channel, Error, text, Atmos_Master_1_0);
                else
                    Add_Message(channel, Warning, text, General);
            }
        }
        const std::vector<Adm_Item>& blocks = Kinds[Kind_audioBlockFormat].Items;
        // Counting back by the number of held blocks gives the first block of this channel. It is
        // still there for a late block because Drop_Previous_Block does not remove it, so its
        // initialize attribute can be read.
        const std::size_t first_block = blocks.size() - std::min<std::size_t>(context.Kept, blocks.size());
        const std::uint64_t base = Sadm_Version != 255 && first_block < blocks.size() &&
                                           Attribute_Text(blocks[first_block], Attribute_Initialize) == "1"
                                       ? 0
                                       : 1;
        // When the first block initialises, only that block has its counter checked, against 0.
        // Otherwise each block is checked: k = 26 expects 27, written "0000001b".
        if (base == 1 || k == 0) {
            const std::uint64_t expected = k + base;
            if (Counter_Of(d.substr(12, 8)) != expected) {
                char counter[24];
                // The mask keeps the suggested counter to 8 hex digits, the width the identifier
                // has room for.
                std::snprintf(counter, sizeof counter, "%08llx",
                              static_cast<unsigned long long>(expected & 0xFFFFFFFFu));
                Add_Message(block, Error,
                            ":audioBlockFormatID:audioBlockFormatID attribute value " + In_Quotes(d) + " shall be " +
                                In_Quotes(d.substr(0, 12) + counter) + " in order to match the audioBlockFormat index",
                            General);
            }
        }
    }

    // DirectSpeakers: what the block may hold, and its speaker label.
    int label_row = -1;
    if (type == 0) {
        Check_DirectSpeakers_Subelements(block, {Row_Cartesian, Row_Speaker_Label, Row_Position});
        const std::vector<std::string>& labels = Texts_Of(block, Row_Speaker_Label);
        if (labels.empty()) {
            Add_Message(block, Error, ":speakerLabel:speakerLabel element is not present", General);
        } else {
            // If there are several labels the last one counts.
            const std::string& s = labels.back();
            for (int r = 0; r < 12 && label_row < 0; ++r)
                if (s == Room_Centric_Speakers[r].Speaker_Label) label_row = r;
            if (label_row < 0)
                Add_Message(block, Error, ":speakerLabel:speakerLabel element value " + s + " is not permitted",
                            Atmos_Master_1_0);
            else if (name_row >= 0 && label_row != name_row)
                Add_Message(block, Error,
                            ":speakerLabel:speakerLabel element value " + s + " is not permitted, permitted value is " +
                                Room_Centric_Speakers[name_row].Speaker_Label,
                            Atmos_Master_1_0);
        }
    }

    // The positions in use: a coordinate and no bound.
    std::size_t position_count = 0;
    const std::size_t first_position = First_Child(*this, block, Row_Position, Kind_position, position_count);
    // Holds pointers to strings inside the state and their two coordinate indexes, so names are
    // compared only once. The pointers hold while no item or text is added or removed; the list is
    // cleared at the start of the next call before it is used again.
    struct Used_Position {
        std::size_t Number;
        const std::string* Coordinate;
        const std::string* Value;
        int Cartesian; // Cartesian_Index of the coordinate
        int Polar;     // Polar_Index of the coordinate
    };
    // The list of every block: its room is kept from one block to the next.
    thread_local std::vector<Used_Position> used;
    used.clear();
    // Position item j and position text j describe the same element: the item carries the
    // attributes, the text the value.
    for (std::size_t j = 0; j < position_count; ++j) {
        const Adm_Item& position = Kinds[Kind_position].Items[first_position + j];
        if (Attribute_Present(position, 0) && !Attribute_Present(position, 1) &&
            j < Texts_Of(block, Row_Position).size())
            used.push_back({j, &Attribute_Text(position, 0), &Texts_Of(block, Row_Position)[j],
                            Cartesian_Index(Attribute_Text(position, 0)), Polar_Index(Attribute_Text(position, 0))});
    }
    const auto not_unique = [&block](const std::string& a) {
        Add_Message(block, Error, ":coordinate:coordinate@position=" + In_Quotes(a) + " element is not unique",
                    General);
    };

    Coordinate_System system = Undetermined;
    const std::vector<std::string>& cartesian = Texts_Of(block, Row_Cartesian);
    if (cartesian.empty()) {
        // Without a cartesian element the system is inferred from the coordinate names. The bit
        // masks make a repeated name count once.
        std::uint32_t cartesian_set = 0, polar_set = 0;
        std::size_t cartesian_count = 0, polar_count = 0;
        for (const Used_Position& p : used) {
            const int c = p.Cartesian;
            const int q = p.Polar;
            if (c >= 0) {
                if (cartesian_set & (1U << c))
                    not_unique(*p.Coordinate);
                else
                    ++cartesian_count;
                cartesian_set |= 1U << c;
            } else if (q >= 0) {
                if (polar_set & (1U << q))
                    not_unique(*p.Coordinate);
                else
                    ++polar_count;
                polar_set |= 1U << q;
            }
        }
        // The larger set of names wins. X, Y, Z and azimuth count 3 against 1 and give Cartesian,
        // together with a message about the absent element. A tie of one or more gives Polar, and
        // no known names leave it undetermined.
        if (polar_count < cartesian_count) {
            Add_Message(block, Error, ":cartesian:cartesian element is not present",
                        type == 2 ? General : Atmos_Master_1_0);
            system = Cartesian;
        } else {
            system = polar_count ? Polar : Undetermined;
        }
        if (type == 2 && system == Polar)
            Add_Message(block, Error, ":position:position element use polar attributes", Atmos_Master_1_0);
    } else {
        // The last cartesian element decides. A malformed value or one above 1 leaves the system
        // undetermined, so the checks that depend on it are skipped instead of running with a
        // guess.
        const std::string& t = cartesian.back();
        std::uint32_t value = 0;
        if (!Adm_Read_Decimal(t, value)) {
            Add_Message(block, Error, ":cartesian:cartesian element value " + In_Quotes(t) + " is malformed", General);
        } else if (value > 1) {
            Add_Message(block, Error,
                        ":cartesian:cartesian element value " + In_Quotes(t) +
                            " is not permitted, permitted values are 0 or 1",
                        General);
        } else if (value == 0) {
            // 0 is well formed but not accepted for an Atmos master, so it gets a message and the
            // block is still checked as polar.
            Add_Message(block, Error, ":cartesian:cartesian element value is not 1", Atmos_Master_1_0);
            system = Polar;
        } else {
            system = Cartesian;
        }
    }

    std::size_t divergence_count = 0;
    const std::size_t first_divergence =
        First_Child(*this, block, Row_Divergence, Kind_objectDivergence, divergence_count);
    if (system == Polar) {
        std::uint32_t noted = 0;
        for (const Used_Position& p : used) {
            const int q = p.Polar;
            // A name from outside the polar set has no range, and -1 must not reach the shift or
            // the array index below.
            if (q < 0) {
                Add_Message(block, Error,
                            ":position" + std::to_string(p.Number) + ":coordinate:coordinate attribute " +
                                In_Quotes(*p.Coordinate) + " is present",
                            General);
                continue;
            }
            if (noted & (1U << q)) not_unique(*p.Coordinate);
            noted |= 1U << q;
            // The message head is made only for a value that gets a message.
            const auto head = [&p] {
                return ":position" + std::to_string(p.Number) + ":GeneralCompliance:position element value " +
                       In_Quotes(*p.Value);
            };
            float v = 0;
            if (!Adm_Read_Float(*p.Value, v))
                Add_Message(block, Error, head() + " is malformed", General);
            else if (v < Polar_Coordinates[q].Minimum || v > Polar_Coordinates[q].Maximum)
                Add_Message(block, Error,
                            head() + " is not permitted, permitted values are [" +
                                Fixed_Six(Polar_Coordinates[q].Minimum) + " - " +
                                Fixed_Six(Polar_Coordinates[q].Maximum) + "]",
                            General);
        }
        // Runs over azimuth and elevation only: distance may be left out.
        for (int q = 0; q < 2; ++q)
            if (!(noted & (1U << q)))
                Add_Message(block, Error,
                            ":position" + std::to_string(q) + ":coordinate:coordinate==" +
                                In_Quotes(Polar_Coordinates[q].Name) + " element is not present",
                            General);
        // In polar form a divergence needs attribute 0 and must not have attribute 1; the
        // Cartesian branch asks for the reverse. The messages go to the divergence item itself.
        for (std::size_t i = 0; i < divergence_count; ++i) {
            Adm_Item& divergence = Kinds[Kind_objectDivergence].Items[first_divergence + i];
            if (!Attribute_Present(divergence, 0)) Add_Coded_Message(divergence, Error, 0x80, Not_Present, 0, General);
            if (Attribute_Present(divergence, 1)) Add_Coded_Message(divergence, Error, 0x81, Present, 0, General);
        }
    } else if (system == Cartesian) {
        std::uint32_t noted = 0;
        // A coordinate that is not written keeps the value 0 for the table search below. X = -1
        // and Y = 1 without Z therefore matches the row of RC_L.
        float values[3] = {0, 0, 0};
        // Set for a malformed or out-of-range value. The position is then not compared with the
        // speaker table, as that would add a second message with the same cause.
        bool faulty = false;
        for (const Used_Position& p : used) {
            const int c = p.Cartesian;
            if (c < 0) {
                Add_Message(block, Error,
                            ":position" + std::to_string(p.Number) + ":coordinate:coordinate attribute " +
                                In_Quotes(*p.Coordinate) + " is present",
                            General);
                continue;
            }
            if (noted & (1U << c)) not_unique(*p.Coordinate);
            noted |= 1U << c;
            if (!Adm_Read_Float(*p.Value, values[c])) {
                Add_Message(block, Error, ":position:position element value " + In_Quotes(*p.Value) + " is malformed",
                            General);
                faulty = true;
            } else if (values[c] < -1 || values[c] > 1) {
                Add_Message(block, Error,
                            ":position" + std::to_string(p.Number) +
                                ":coordinate:coordinate=" + In_Quotes(*p.Coordinate) + " element value " +
                                In_Quotes(*p.Value) + " is not permitted, permitted values are [-1,1]",
                            General);
                faulty = true;
            }
        }
        // X and Y are required, Z is not.
        for (int c = 0; c < 2; ++c)
            if (!(noted & (1U << c)))
                Add_Message(block, Error,
                            std::string(":position:coordinate:coordinate==\"") + (c ? "Y" : "X") +
                                "\" element is not present",
                            General);
        // label_row is set only for DirectSpeakers blocks with a known label, so Objects blocks
        // never come in here.
        if (!faulty && label_row >= 0) {
            // Finds the first row with exactly these coordinates. X = 1, Y = 1, Z = 0 gives row 1,
            // so a block labelled RC_L gets a message naming RC_R. The position -1, -1, 0 gives
            // row 6, and the line after the loop turns it into row 10 if the label is RC_Ls.
            int matched = -1;
            for (int r = 0; r < 12 && matched < 0; ++r)
                if (Room_Centric_Speakers[r].X == values[0] && Room_Centric_Speakers[r].Y == values[1] &&
                    Room_Centric_Speakers[r].Z == values[2])
                    matched = r;
            // Rear and plain surrounds share their position.
            if ((matched == 6 && label_row == 10) || (matched == 7 && label_row == 11)) matched = label_row;
            const std::string head = ":position:position@coordinate=\"X\" \"Y\" \"Z\" element value \"" +
                                     Coordinate_Text(values[0]) + "\" \"" + Coordinate_Text(values[1]) + "\" \"" +
                                     Coordinate_Text(values[2]);
            if (matched < 0)
                Add_Message(block, Error, head + "\" is not valid", Atmos_Master_1_0);
            else if (matched != label_row)
                Add_Message(block, Error,
                            head + "\" so " + In_Quotes(Room_Centric_Speakers[matched].Speaker_Label) +
                                " does not match corresponding speakerLabel element value " +
                                In_Quotes(Room_Centric_Speakers[label_row].Speaker_Label),
                            Atmos_Master_1_0);
        }
        for (std::size_t i = 0; i < divergence_count; ++i) {
            Adm_Item& divergence = Kinds[Kind_objectDivergence].Items[first_divergence + i];
            if (Attribute_Present(divergence, 0)) Add_Coded_Message(divergence, Error, 0x80, Present, 0, General);
            if (!Attribute_Present(divergence, 1)) Add_Coded_Message(divergence, Error, 0x81, Not_Present, 0, General);
        }
    }

    // Extent: width, height and depth together, the same value, within range.
    if (system != Undetermined) {
        static constexpr const char* extent_names[3] = {"width", "height", "depth"};
        const std::string* first_extent = nullptr;
        bool differ_reported = false;
        int present = 0;
        for (std::size_t e = 0; e < 3; ++e) {
            // Each extent is looked up by its offset from width; if an element is repeated its
            // last text is used.
            const std::vector<std::string>& values = Texts_Of(block, Row_Width + e);
            if (values.empty()) continue;
            ++present;
            const std::string& t = values.back();
            // The first text that is not empty is the reference. The comparison is on text, so "1"
            // and "1.0" count as different, and a difference is reported once per block.
            if (!first_extent) {
                if (!t.empty()) first_extent = &t;
            } else if (t != *first_extent && !differ_reported) {
                Add_Message(block, Error, ":GeneralCompliance:width/height/depth element values are not same",
                            Atmos_Master_1_0);
                differ_reported = true;
            }
            // Width and height are angles up to 360 in polar form; depth, and all three in
            // Cartesian form, go up to 1. A width of 45 passes in a polar block and gets a message
            // in a Cartesian one.
            const int maximum = system == Cartesian || e == 2 ? 1 : 360;
            const std::string name = extent_names[e];
            const std::string head = ":" + name + ":" + name + " element value " + In_Quotes(t);
            float v = 0;
            if (!Adm_Read_Float(t, v))
                Add_Message(block, Error, head + " is malformed", General);
            else if (v < 0 || v > static_cast<float>(maximum))
                Add_Message(block, Error,
                            head + " is not permitted, permitted values are [0," + std::to_string(maximum) + "]",
                            General);
        }
        // The three extents have to come together: none or all three give no message here.
        if (present == 1 || present == 2)
            Add_Message(block, Error, ":GeneralCompliance:width/height/depth element values are not all present",
                        Atmos_Master_1_0);
    }

    // One coordinate system for all Objects blocks, reported once for the life of the parser.
    if (type == 2) {
        const int s = system == Polar ? 2 : system == Cartesian ? 3 : 0;
        // 0 means no system is known yet, 2 polar, 3 cartesian, and 1 that the difference was
        // reported. A polar block followed by a Cartesian one goes from 2 to a message and then 1,
        // after which neither branch runs. Once a system is known, an undetermined block (0)
        // counts as different too.
        if (Object_Coordinate_System == 0) {
            Object_Coordinate_System = static_cast<std::uint8_t>(s);
        } else if (Object_Coordinate_System >= 2 && s != Object_Coordinate_System) {
            Add_Message(block, Error,
                        ":cartesian:cartesian element values are not consistant between audioBlockFormat elements",
                        AdvSS_Emission);
            Object_Coordinate_System = 1;
        }
    }

    // The list is enlarged before the reference below is taken, because a resize could move the
    // records.
    if (Output_Channel_Records.size() < Kinds[Kind_audioChannelFormat].Items.size())
        Output_Channel_Records.resize(Kinds[Kind_audioChannelFormat].Items.size());
    std::vector<Block_Value_Record>& records = Output_Channel_Records[context.Channel_Number];
    const std::vector<std::string>& outputs = Texts_Of(block, Row_Output_Channel);
    // A record is added only when the output channel texts differ from those of the last record,
    // so a run of blocks with equal values takes one entry. The number stored is the place among
    // the held blocks, Kept - 1, and not the index k.
    if ((records.empty() || records.back().Texts != outputs) && records.size() < Output_Records_Kept)
        records.push_back({context.Kept ? context.Kept - 1 : 0, outputs});

    // Comes last so that messages just added to children, such as the divergence items, are
    // included.
    Lift_Child_Messages(*this, Kind_audioBlockFormat);
}

// The guard requires a block in this channel: without one the previous ends would still be those
// of an earlier channel. Attributes 2 and 4 name the duration of each time pair; the pair not in
// use has no valid end and is passed over.
void Adm_State::Check_Channel_Format_End() {
    std::vector<Adm_Item>& channels = Kinds[Kind_audioChannelFormat].Items;
    if (!channels.empty() && !Texts_Of(channels.back(), 0).empty() && !Kinds[Kind_audioBlockFormat].Items.empty()) {
        Check_Block_End_Against_Frames(2, Previous_Block_End);
        Check_Block_End_Against_Frames(4, Previous_Block_Local_End);
    }
    Lift_Child_Messages(*this, Kind_audioChannelFormat);
}

// Removes the last block and its children from the tails of their lists, so it has to be called
// before the new block adds items of its own. With fewer than two blocks held it does nothing,
// which leaves the first block of each channel in place.
void Adm_State::Drop_Previous_Block() {
    std::vector<Adm_Item>& channels = Kinds[Kind_audioChannelFormat].Items;
    std::vector<Adm_Item>& blocks = Kinds[Kind_audioBlockFormat].Items;
    if (channels.empty() || channels.back().Elements.empty() || channels.back().Elements[0].size() < 2 ||
        blocks.empty())
        return;
    // A reference to the item that is removed near the end; the counts of its children have to be
    // read from it before that.
    const Adm_Item& previous = blocks.back();
    static constexpr std::pair<std::size_t, Adm_Kind> children[] = {{Row_Gain, Kind_gain},
                                                                    {Row_Headphone, Kind_headphoneVirtualise},
                                                                    {Row_Position, Kind_position},
                                                                    {Row_Jump, Kind_jumpPosition},
                                                                    {Row_Channel_Lock, Kind_channelLock},
                                                                    {Row_Divergence, Kind_objectDivergence}};
    // Every item goes through Add_Item and the count follows each removal: no recount of all the kinds per block.
    std::size_t removed = 0;
    for (const auto& [row, kind] : children)
        removed += Kinds[kind].Remove_Last(Texts_Of(previous, row).size());
    Adm_Kind_Items& exclusion_items = Kinds[Kind_zoneExclusion];
    const std::vector<Adm_Item>& exclusions = exclusion_items.Items;
    // The zones hang from the zoneExclusion items, so they are added up from those while the items
    // still exist. Two exclusions with 3 and 2 zones take 5 zones off the tail.
    const std::size_t z = std::min(Texts_Of(previous, Row_Zone_Exclusion).size(), exclusions.size());
    std::size_t zones = 0;
    for (std::size_t i = exclusions.size() - z; i < exclusions.size(); ++i)
        zones += Texts_Of(exclusions[i], 0).size();
    removed += Kinds[Kind_zone].Remove_Last(zones);
    removed += exclusion_items.Remove_Last(z);
    // These two kinds are emptied completely and not by the count of one block, so their sizes
    // have to be added before the clear.
    removed += Kinds[Kind_matrix].Items.size() + Kinds[Kind_coefficient].Items.size();
    Kinds[Kind_matrix].Items.clear();
    Kinds[Kind_coefficient].Items.clear();

    Lift_Child_Messages(*this, Kind_audioChannelFormat);
    // The text entry in the channel and the block item go together. Kept is the number of these
    // entries, and a mismatch would send first_block in Check_Block_Format to the wrong item.
    channels.back().Elements[0].pop_back();
    removed += Kinds[Kind_audioBlockFormat].Remove_Last(1);
    if (Dropped_Block_Counts.size() < channels.size()) Dropped_Block_Counts.resize(channels.size(), 0);
    // Makes up for the entry just removed: the sum of held and dropped blocks, from which the
    // block index comes, stays the same.
    ++Dropped_Block_Counts[channels.size() - 1];
    // Gets the total of all kinds removed above. Items left out of it would remain in the running
    // count.
    Forget_Items(removed);
}

// Picks the check for a single element by its kind. A gain is checked here only under an
// audioBlockFormat; kinds not listed need nothing.
void Adm_State::Check_Value_Child(Adm_Kind kind, Adm_Kind parent) {
    switch (kind) {
    case Kind_gain:
        if (parent == Kind_audioBlockFormat) Check_Block_Gain();
        break;
    case Kind_coefficient:
        Check_Coefficient();
        break;
    case Kind_objectDivergence:
        Check_ObjectDivergence();
        break;
    case Kind_screenWidth:
        Check_ScreenWidth();
        break;
    case Kind_compr1:
        Check_Compr1();
        break;
    case Kind_dynRng1:
        Check_DynRng1();
        break;
    default:
        break;
    }
}

// Picks the check that needs an element together with its children, so it has to be called after
// those are in the state. Loudness metadata is checked only under a programme or a content, and
// the group of kinds from dolbyE to extBsi2e shares one check that is told the kind.
void Adm_State::Check_Element_End(Adm_Kind kind, Adm_Kind parent) {
    switch (kind) {
    case Kind_audioChannelFormat:
        Check_Channel_Format_End();
        break;
    case Kind_audioBlockFormat:
        Check_Block_Format();
        break;
    case Kind_matrix:
        Record_Matrix_Coefficients();
        break;
    case Kind_zoneExclusion:
        Check_ZoneExclusion();
        break;
    case Kind_profileList:
        Check_ProfileList();
        break;
    case Kind_loudnessMetadata:
        if (parent == Kind_audioProgramme || parent == Kind_audioContent) Check_LoudnessMetadata(parent);
        break;
    case Kind_frameFormat:
        Finish_Frame_Format();
        break;
    case Kind_transportTrackFormat:
        Check_Transport_Track_Format();
        break;
    case Kind_dolbyE:
    case Kind_ac3Program:
    case Kind_encodeParameters:
    case Kind_programInfo:
    case Kind_langCode:
    case Kind_audioProdInfo:
    case Kind_extBsi1e:
    case Kind_extBsi2e:
        Check_Dbmd_Element(kind);
        break;
    default:
        break;
    }
}

} // namespace orbicle
