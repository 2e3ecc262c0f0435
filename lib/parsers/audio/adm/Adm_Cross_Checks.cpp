// Checks of an ADM document that need the whole document: element counts per delivery profile, unique and reserved
// identifiers, references, programme durations, bed channel orders (Dolby Atmos master), the common-definition
// channels of ITU-R BS.2094-1 behind matrix packs, and the numbering rules of the Dolby E emission profile.
//
// Lookups go through maps built once per call, so the cost grows with the number of items and references, not with
// their product.
#include "Adm_Numbers.h"
#include "Adm_State.h"

#include "Smpte_Timecode.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace orbicle {

namespace {

// The comparisons of channel and coefficient references that the pack checks make, at most.
constexpr std::uint64_t Maximum_Pack_Tests = 1ULL << 24;

// ---- Tables ----

// Element counts per kind (audioProgramme to audioStreamFormat); 0: no limit.
struct Count_Limits {
    // Each array has one figure per kind, read at kind minus Kind_audioProgramme, so the columns
    // must follow the order of the enumeration from Kind_audioProgramme to Kind_audioStreamFormat.
    // A kind added or moved in that range shifts the columns of all five arrays.
    std::uint32_t AdvSS_Level1[8];
    std::uint32_t AdvSS_Level2[8];
    std::uint32_t Atmos[8];
    // A minimum only bites once a kind has at least one item: Check_Counts reports a count from 1
    // to minimum - 1 and stays silent about an empty kind.
    std::uint32_t DolbyE_Minimum[8];
    std::uint32_t DolbyE_Maximum[8];
};
// The five rows fill the fields in their declared order: two AdvSS levels, Atmos, then the Dolby E
// minimum and maximum. A 0 in the minimum row also switches the test off, because no count is
// below 0.
constexpr Count_Limits Profile_Count_Limits = {
    {8, 16, 48, 32, 32, 32, 0, 0}, {16, 28, 84, 56, 56, 56, 0, 0}, {1, 123, 123, 123, 128, 128, 128, 128},
    {0, 0, 0, 0, 0, 2, 0, 0},      {4, 4, 4, 0, 0, 8, 0, 0},
};

// Sub-element counts of the AdvSS emission profile, levels 1 and 2.
struct Sub_Element_Limit {
    Adm_Kind Kind;
    // The index of the sub-element. It selects the texts through Texts_Of and the printed name
    // through Adm_Schema, so both must number the elements of a kind alike.
    std::size_t Element;
    std::uint32_t Level1;
    std::uint32_t Level2;
};
// A kind may have several rows, and a kind without a row is not limited. With 17 texts, element 1
// of an audioObject breaks the level 1 limit of 16 but stays within the 28 of level 2.
constexpr Sub_Element_Limit Sub_Element_Limits[] = {
    {Kind_audioProgramme, 0, 4, 8}, {Kind_audioProgramme, 1, 16, 28}, {Kind_audioProgramme, 5, 16, 28},
    {Kind_audioContent, 0, 4, 8},   {Kind_audioObject, 1, 16, 28},    {Kind_audioObject, 2, 12, 24},
    {Kind_audioObject, 3, 4, 8},    {Kind_audioObject, 4, 15, 27},    {Kind_audioObject, 11, 8, 16},
};

// The bed layouts a Dolby Atmos master admits (2.0, 3.0, 5.0, 5.1, 7.0, 7.1, 7.0.2, 7.1.2), as rows of
// Room_Centric_Speakers.
const std::vector<int> Bed_Channel_Orders[] = {
    {0, 1},
    {0, 1, 2},
    {0, 1, 2, 10, 11},
    {0, 1, 2, 3, 10, 11},
    {0, 1, 2, 4, 5, 6, 7},
    {0, 1, 2, 3, 4, 5, 6, 7},
    {0, 1, 2, 4, 5, 6, 7, 8, 9},
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
};

// The channels of the common-definition packs 1 to 37 of ITU-R BS.2094-1, channel numbers in hexadecimal. The
// second text is the pack with bit 11 set, where it differs.
constexpr const char* Common_Pack_Channels[37][2] = {
    {"3", nullptr},
    {"1 2", nullptr},
    {"1 2 3 4 5 6", nullptr},
    {"1 2 3 4 5 6 d f", nullptr},
    {"1 2 3 4 5 6 d f 10 12", nullptr},
    {"1 2 3 4 5 6 d f 10 12 15", nullptr},
    {"3 1 2 22 23 a b 1c 1d 28 20 21", "3 1 2 d f a b 5 6 28 20 21"},
    {"1 2 3 4 a b 1c 1d 22 23 1e 1f 24 25", "1 2 3 4 a b 5 6 d f 10 12 24 25"},
    {"18 19 3 20 1c 1d 1 2 9 21 a b 22 23 e c 1e 1f 13 14 11 15 16 17",
     "1 2 3 20 5 6 7 8 9 21 a b d f e c 10 12 13 14 11 15 16 17"},
    {"1 2 3", nullptr},
    {"1 2 3 9", nullptr},
    {"1 2 3 5 6", nullptr},
    {"1 2 3 4 5 6 9", nullptr},
    {"1 2 3 4 5 6 26 27", "7 8 3 4 5 6 1 2"},
    {"1 2 3 4 a b 1c 1d", "1 2 3 4 a b 5 6"},
    {"18 19 3 1c 1d 1 2 9 a b 22 23 e c 1e 1f 13 14 11 15 16 17",
     "1 2 3 5 6 7 8 9 a b d f e c 10 12 13 14 11 15 16 17"},
    {"1 2 3 4 5 6 a b 1a 1b d f e 10 12 13 14 1e 1f", "0"},
    {"1 2 3 4 5 6 24 25", nullptr},
    {"1 2 3 4 5 6 13 14", nullptr},
    {"1 2 3 4 5 6 13 14 24 25", nullptr},
    {"1 2 3 4 5 6 d f 10 12 24 25", nullptr},
    {"1 2 3 4 a b 1c 1d 13 14", "1 2 3 4 a b 5 6 13 14"},
    {"1 2 3 4 a b 1c 1d 22 23 1e 1f", "1 2 3 4 a b 5 6 d f 10 12"},
    {"1 2 3 4 a b 1c 1d 18 19 22 23 1e 1f", "1 2 3 4 a b 5 6 18 19 d f 10 12"},
    {"1 2 3 4 a b 1c 1d 18 19 22 23 13 14 1e 1f", "1 2 3 4 a b 5 6 18 19 d f 13 14 10 12"},
    {"18 19 3 20 1c 1d 1 2 9 21 a b 22 23 e c 1e 1f 13 14 11 15 16 17",
     "18 19 3 20 5 6 1 2 9 21 a b d f e c 10 12 13 14 11 15 16 17"},
    {"1 2 3 a b 1c 1d", "1 2 3 a b 5 6"},
    {"1 2 3 5 6 d f", nullptr},
    {"1 2 3 5 6 13 14", nullptr},
    {"1 2 3 5 6 d f 10 12", nullptr},
    {"1 2 3 a b 1c 1d 22 23 1e 1f", "1 2 3 a b 5 6 d f 10 12"},
    {"1 2 5 6 d f 10 12", nullptr},
    {"1 2 3 4 5 6 d f 10 12 c", nullptr},
    {"1 2 3 4 5 6 d f 10 12 c e", nullptr},
    {"1 2 3 4 5 6 29 2a d f 10 12", nullptr},
    {"1 2 3 4 5 6 29 2a d f 10 12 c e", nullptr},
    {"3 1 2 5 6 e d f 10 12 15 2b 2c", "3 1 2 5 6 e d f 10 12 15 16 17"},
};

// The common-definition packs (low byte of 0x100bb or 0x108bb) a Matrix pack may take as input or output under
// the AdvSS emission profile.
constexpr std::uint8_t Permitted_Matrix_Inputs[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x09, 0x0a, 0x0c,
                                                    0x0f, 0x10, 0x17, 0x1b, 0x1c, 0x1e, 0x1f};
constexpr std::uint8_t Permitted_Matrix_Outputs[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x09, 0x0f, 0x17};

// ---- Helpers ----

const std::string& Text_Of(const Adm_Item& item, std::size_t index) {
    // The result is a reference, so the fallback has to outlive the call and is therefore static.
    // An attribute that was not stored and one that is empty both read as empty text; callers that
    // must tell them apart ask Is_Present.
    static const std::string empty;
    return index < item.Attributes.size() ? item.Attributes[index] : empty;
}

// The item keeps no more messages of this severity and set: a message need not be written.
bool Is_Full(Adm_Item& item, Adm_Severity severity, Adm_Constraint_Set set) {
    // This turns true at ten stored messages. The matrix loops of Check_Packs ask it before they
    // join the long location strings, which would otherwise be built for each failing coefficient
    // only to be discarded.
    return item.Messages[severity][set].size() > 9;
}

bool Is_Present(const Adm_Item& item, std::size_t attribute) {
    // The presence flags are bits of one integer. The range test comes first because a shift by 64
    // or more is undefined in C++; such an attribute counts as absent.
    return attribute < 64 && ((item.Present_Attributes >> attribute) & 1);
}

std::string Hex4(std::uint64_t value) {
    // Only the low 16 bits are printed, in upper case and padded to four digits: 0x1001 gives 1001
    // and 10 gives 000A. The mask also guarantees that the text fits the buffer.
    char digits[8];
    std::snprintf(digits, sizeof(digits), "%04X", static_cast<unsigned>(value & 0xFFFF));
    return digits;
}

std::string Format_Hex_Digits_Lower(std::uint64_t value, int digits) {
    // The digits argument is a minimum width: short values get leading zeros, longer ones are not
    // cut. Sixteen digits and the terminator are the most a 64-bit value needs at the widths used
    // here, 2 and 4. The lower case matters, since the results are compared as text with
    // identifiers from the document.
    char text[24];
    std::snprintf(text, sizeof(text), "%0*llx", digits, static_cast<unsigned long long>(value));
    return text;
}

// The hexadecimal digits from start, at most count, up to the first character that is not one; 0 when none.
std::uint64_t Hex_Field(const std::string& text, std::size_t start, std::size_t count) {
    // Text that ends early or a start past its end is harmless and gives the digits found so far,
    // or 0. In AP_00010003, four digits from position 3 give 1 and four from position 7 give 3.
    // Callers ask for at most 8 digits, so the value cannot overflow.
    std::uint64_t value = 0;
    for (std::size_t i = start; i < text.size() && i - start < count; ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;
        value = value * 16 + static_cast<std::uint64_t>(digit);
    }
    return value;
}

std::string Element_Name(Adm_Kind kind) {
    const char* name = Adm_Schema[kind].Name;
    return Get_Element_Name(name);
}

bool Well_Formed(const Adm_State& state, const std::string& id, Adm_Kind kind) {
    // Check_ID_Form reports a problem, so its answer is inverted. Callers ask this before they cut
    // an identifier at a fixed position, because std::string::substr throws when the start lies
    // past the end.
    return !Check_ID_Form(state, id, kind);
}

// The type of every item of the kind (0 DirectSpeakers, 1 Matrix, 2 Objects, 3 HOA, 4 Binaural, 255 unknown).
std::vector<std::uint8_t> Types_Of(const Adm_State& state, Adm_Kind kind) {
    // The result runs parallel to the items of the kind: entry i belongs to item i. It has to be
    // built again if items are added or removed.
    std::vector<std::uint8_t> types(state.Kinds[kind].Items.size());
    for (std::size_t i = 0; i < types.size(); ++i)
        types[i] = Get_Item_Type(state, kind, i);
    return types;
}

// The position of the first item of each identifier, and of all items of each identifier.
std::unordered_map<std::string, std::size_t> First_Positions(const std::vector<Adm_Item>& items) {
    std::unordered_map<std::string, std::size_t> positions;
    // emplace leaves an existing key alone, so when several items share an identifier the earliest
    // one wins. Items without an identifier share the empty key.
    for (std::size_t i = 0; i < items.size(); ++i)
        positions.emplace(Text_Of(items[i], 0), i);
    return positions;
}
std::unordered_map<std::string, std::vector<std::size_t>> All_Positions(const std::vector<Adm_Item>& items) {
    // Positions are appended in document order, so each list is ascending. Keeping duplicates lets
    // the pack checks look at every channel format that carries a referenced identifier, not just
    // the first.
    std::unordered_map<std::string, std::vector<std::size_t>> positions;
    for (std::size_t i = 0; i < items.size(); ++i)
        positions[Text_Of(items[i], 0)].push_back(i);
    return positions;
}

void Add_Count_Message(Adm_Item& item, const std::string& location, const std::string& name, std::uint64_t count,
                       const char* bound, std::uint64_t limit, Adm_Constraint_Set set) {
    // The location must bring its own leading colon and item number. An object 3 with 11 track
    // references gives ":audioObject3:audioTrackUIDRef:audioTrackUIDRef element count 11 is not
    // permitted, max is 10".
    Add_Message(item, Error,
                location + ":" + name + ":" + name + " element count " + std::to_string(count) + " is not permitted, " +
                    bound + " is " + std::to_string(limit),
                set);
}

// ---- Steps ----

void Check_Counts(Adm_State& state, Adm_Kind kind) {
    std::vector<Adm_Item>& items = state.Kinds[kind].Items;
    const std::uint64_t n = items.size();
    const std::string name = Element_Name(kind);
    // The message is attached to the first item over the limit. With a limit of 48 and 50 items,
    // that is items[48], and the text gives 50 as the count. The test m < n is also what keeps
    // that index inside the list, and m of 0 means no limit.
    const auto maximum = [&](std::uint64_t m, Adm_Constraint_Set set) {
        if (m > 0 && m < n)
            Add_Message(items[m], Error,
                        ":" + name + std::to_string(m) + ":GeneralCompliance:" + name + " element count " +
                            std::to_string(n) + " is not permitted, max is " + std::to_string(m),
                        set);
    };
    if (kind >= Kind_audioProgramme && kind <= Kind_audioStreamFormat) {
        const std::size_t k = kind - Kind_audioProgramme;
        if (state.Has_AdvSS_Emission)
            for (const std::uint8_t level : state.Profile_Levels) {
                // The levels are tested independently, so a document that declares both gets a
                // message for each limit it exceeds. Other level numbers have no limits here.
                if (level == 1) maximum(Profile_Count_Limits.AdvSS_Level1[k], AdvSS_Emission);
                if (level == 2) maximum(Profile_Count_Limits.AdvSS_Level2[k], AdvSS_Emission);
            }
        if (state.Atmos_Master) maximum(Profile_Count_Limits.Atmos[k], Atmos_Master_1_0);
        if (state.Has_DolbyE_Emission) {
            const std::uint64_t m = Profile_Count_Limits.DolbyE_Minimum[k];
            // One item where two are required is reported on the last item, which exists because n
            // is at least 1. The position in the text is that of the last place before the minimum
            // is reached: 1 for a minimum of 2.
            if (n >= 1 && n < m)
                Add_Message(items.back(), Error,
                            ":" + name + std::to_string(m - 1) + ":GeneralCompliance:" + name + " element count " +
                                std::to_string(n) + " is not permitted, min is " + std::to_string(m),
                            DolbyE_Emission);
            maximum(Profile_Count_Limits.DolbyE_Maximum[k], DolbyE_Emission);
        }
    }
    if (!state.Has_DolbyE_Emission) return;
    if (kind == Kind_audioObject)
        for (std::size_t i = 0; i < items.size(); ++i) {
            // Both ends of the range are permitted, so 2 and 6 pass while 0, 1 and 7 are reported.
            // An object without track references is therefore an error under this profile.
            const std::size_t c = Texts_Of(items[i], 5).size();
            if (c < 2 || c > 6)
                Add_Message(items[i], Error,
                            ":audioObject" + std::to_string(i) + ":GeneralCompliance:audioTrackUIDRef element count " +
                                std::to_string(c) + " is not permitted, min is 2 and max is 6",
                            DolbyE_Emission);
        }
    if (kind == Kind_transportTrackFormat)
        for (Adm_Item& item : items) {
            const std::size_t c = Texts_Of(item, 0).size();
            if (c < 2 || c > 8)
                Add_Message(item, Error,
                            ":transportTrackFormat0:GeneralCompliance:audioTrack element count " + std::to_string(c) +
                                " is not permitted, min is 2 and max is 8",
                            DolbyE_Emission);
        }
    if (kind == Kind_metadataSegment) {
        // Sub-elements in the order they are examined: dolbyE, ac3Program, encodeParameters.
        static constexpr const char* names[3] = {"dolbyE", "ac3Program", "encodeParameters"};
        // Messages are gathered first because all of them go to the first segment, and that
        // segment may have to be created before anything can be attached to it. A document passes
        // only if each of the three sub-elements sits in exactly one segment and no segment holds
        // two of them.
        std::vector<std::string> messages;
        bool seen[3] = {false, false, false};
        for (std::size_t s = 0; s < items.size(); ++s) {
            const std::string at = ":metadataSegment" + std::to_string(s) + ":GeneralCompliance:";
            bool in_segment = false;
            for (std::size_t x = 0; x < 3; ++x) {
                const std::size_t c = Texts_Of(items[s], x).size();
                if (!c) continue;
                // The second kind found in a segment ends the examination of that segment. With
                // dolbyE and ac3Program together, dolbyE is checked for repetition, ac3Program
                // gives only this message, and encodeParameters is not looked at.
                if (in_segment) {
                    messages.push_back(at + "only one of encodeParameters, ac3Program, dolbyE is permitted");
                    break;
                }
                in_segment = true;
                if (x >= 1 && c >= 9)
                    messages.push_back(at + names[x] + " element count " + std::to_string(c) +
                                       " is not permitted, max is 8");
                // At this point seen describes earlier segments only, because the loop that
                // updates it runs after this one. Updating it here would not hurt a single kind,
                // but the separate loop also records kinds that the break above skipped.
                if (seen[x])
                    messages.push_back(
                        at + "only one metadataSegment element with encodeParameters, ac3Program, dolbyE is permitted");
            }
            // What a segment holds is not missing, even when the segment holds too much.
            for (std::size_t x = 0; x < 3; ++x)
                if (!Texts_Of(items[s], x).empty()) seen[x] = true;
        }
        // Only after the last segment is it known what is missing. A document without any segment
        // gets three messages here, one for each name.
        for (std::size_t x = 0; x < 3; ++x)
            if (!seen[x])
                messages.push_back(std::string(":metadataSegment:GeneralCompliance:") + names[x] + " is missing");
        // An empty list always produces the three missing messages, and front() on an empty vector
        // is undefined. The item added here gives them a place; items is a reference to the same
        // list and so sees it.
        if (!messages.empty() && items.empty()) state.Add_Item(Kind_metadataSegment);
        for (const std::string& message : messages)
            Add_Message(items.front(), Error, message, DolbyE_Emission);
    }
}

void Check_Unique_Ids(Adm_State& state, Adm_Kind kind) {
    std::vector<Adm_Item>& items = state.Kinds[kind].Items;
    // The track UID is the one kind whose identifier attribute is called plain UID. The others are
    // named after the element, as in audioObjectID.
    const std::string a = kind == Kind_audioTrackUID ? "UID" : Element_Name(kind) + "ID";
    std::unordered_set<std::string> remembered;
    std::unordered_set<std::string> reserved;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string id = Text_Of(items[i], 0);
        // This test has to come before the one for reserved identifiers. An object with tracks
        // reserves its own identifier as well, so a plain duplicate is in both sets and should be
        // reported as a duplicate, under the general rules.
        if (remembered.count(id)) {
            Add_Item_Message(items[i], Error, kind, i,
                             ":" + a + ":" + a + " value " + In_Quotes(id) + " shall be unique", General);
        } else if (reserved.count(id)) {
            Add_Item_Message(items[i], Error, kind, i,
                             ":" + a + ":" + a + " value " + In_Quotes(id) +
                                 " is not permitted due to the ID of the DirectSpeakers typed object",
                             Atmos_Master_1_0);
        } else {
            remembered.insert(id);
            const std::size_t t = Texts_Of(items[i], 5).size();
            // An object AO_1001 with three track references reserves AO_1001, AO_1002 and AO_1003,
            // so a later object AO_1002 is reported and AO_1004 is accepted. Only objects further
            // down the list are affected, since the set grows while the list is walked. Without a
            // well-formed identifier there is no number to count from.
            if (state.Atmos_Master && kind == Kind_audioObject && t >= 1 && Well_Formed(state, id, kind)) {
                // The object's track UIDs take the identifiers that follow its own; 65,536 are all there are.
                const std::uint64_t v = Hex_Field(id, 3, 4);
                // The sum wraps at 16 bits: AO_fffe with three tracks reserves fffe, ffff and
                // 0000. Beyond 65,536 steps the same identifiers would only come round again, so
                // the second bound limits the work for very long lists.
                for (std::uint64_t j = 0; j < t && j < 0x10000; ++j)
                    reserved.insert("AO_" + Format_Hex_Digits_Lower((v + j) & 0xFFFF, 4));
            }
        }
        // The value checks run for every item, including those just reported as duplicate or
        // reserved.
        Check_ID_Values(state, kind, i);
    }
}

void Check_References(Adm_State& state) {
    struct Reference_Row {
        Adm_Kind Source;
        // The index of the sub-element of Source whose texts are the references, as Texts_Of takes
        // it. Target is the kind whose identifiers those texts must name.
        std::size_t List;
        Adm_Kind Target;
    };
    // Each row is one kind of link, so a new reference element needs a row here to be resolved,
    // along with the array size. Objects and packs have rows that point back to their own kind,
    // for nested and complementary references.
    static constexpr Reference_Row rows[22] = {
        {Kind_audioProgramme, 1, Kind_audioContent},
        {Kind_audioProgramme, 5, Kind_alternativeValueSet},
        {Kind_audioContent, 1, Kind_audioObject},
        {Kind_audioContent, 4, Kind_alternativeValueSet},
        {Kind_audioObject, 0, Kind_audioPackFormat},
        {Kind_audioObject, 1, Kind_audioObject},
        {Kind_audioObject, 4, Kind_audioObject},
        {Kind_audioObject, 5, Kind_audioTrackUID},
        {Kind_audioPackFormat, 0, Kind_audioChannelFormat},
        {Kind_audioPackFormat, 1, Kind_audioPackFormat},
        {Kind_audioPackFormat, 3, Kind_audioPackFormat},
        {Kind_audioPackFormat, 4, Kind_audioPackFormat},
        {Kind_audioPackFormat, 5, Kind_audioPackFormat},
        {Kind_audioPackFormat, 6, Kind_audioPackFormat},
        {Kind_audioTrackUID, 1, Kind_audioTrackFormat},
        {Kind_audioTrackUID, 2, Kind_audioChannelFormat},
        {Kind_audioTrackUID, 3, Kind_audioPackFormat},
        {Kind_audioTrackFormat, 0, Kind_audioStreamFormat},
        {Kind_audioStreamFormat, 0, Kind_audioChannelFormat},
        {Kind_audioStreamFormat, 1, Kind_audioPackFormat},
        {Kind_audioStreamFormat, 2, Kind_audioTrackFormat},
        {Kind_audioTrack, 0, Kind_audioTrackUID},
    };
    for (std::size_t entry = 0; entry < 5; ++entry) {
        // The position in this array is passed on to Check_Labels as entry, so the order is part
        // of the contract between the two. This loop stands before the early return below, so
        // labels are checked for partial documents too.
        static constexpr Adm_Kind label_kinds[5] = {Kind_audioTrack, Kind_audioPackFormat, Kind_audioChannelFormat,
                                                    Kind_audioTrackFormat, Kind_audioStreamFormat};
        for (std::size_t i = 0; i < state.Kinds[label_kinds[entry]].Items.size(); ++i)
            Check_Labels(state, label_kinds[entry], i, entry);
    }
    // With partial parsing, or without an audioFormatExtended element, the targets need not be
    // among the items. Resolving references then would report sound ones as broken.
    if (state.Partial_Parsing || state.Kinds[Kind_audioFormatExtended].Items.empty()) return;
    for (const Reference_Row& row : rows)
        for (std::size_t i = 0; i < state.Kinds[row.Source].Items.size(); ++i)
            Check_IDRefs(state, row.Source, i, row.List, row.Target);
}

// The number of the identifier of item i (4 hexadecimal digits from the position) must follow the item's place.
void Check_Id_Number(Adm_State& state, Adm_Kind kind, std::size_t i, std::size_t from, Adm_Constraint_Set set) {
    // The from argument is where the four digits begin: 4 for programmes and contents, 3 for
    // objects, whose prefix is one letter shorter.
    Adm_Item& item = state.Kinds[kind].Items[i];
    const std::string& id = Text_Of(item, 0);
    // Numbering starts at 1001 hexadecimal: item 0 must have 1001, item 1 must have 1002 and item
    // 9 must have 100a. The comparison is numeric, so either case of the digits passes. A
    // malformed identifier is left out, as its digits have no reliable place.
    if (!Well_Formed(state, id, kind) || Hex_Field(id, from, 4) == i + 0x1001) return;
    const std::string name = Element_Name(kind);
    Add_Message(item, Error,
                ":" + name + std::to_string(i) + ":" + name + "ID:" + name + "ID attribute wwww value " +
                    In_Quotes(id.substr(from)) + " is not permitted, permitted value is " + In_Quotes(Hex4(i + 0x1001)),
                set);
}

void Check_Sub_Element_Counts(Adm_State& state, Adm_Kind kind, std::size_t i) {
    if (!state.Has_AdvSS_Emission) return;
    Adm_Item& item = state.Kinds[kind].Items[i];
    const std::string location = ":" + Element_Name(kind) + std::to_string(i);
    // Each declared level is judged on its own. A programme with 30 audioContentIDRef elements
    // under both levels gets two messages, one for the limit of 16 and one for 28.
    for (const std::uint8_t level : state.Profile_Levels) {
        if (level != 1 && level != 2) continue;
        for (const Sub_Element_Limit& limit : Sub_Element_Limits) {
            if (limit.Kind != kind) continue;
            const std::uint32_t m = level == 1 ? limit.Level1 : limit.Level2;
            const std::size_t c = Texts_Of(item, limit.Element).size();
            if (c > m)
                Add_Count_Message(item, location, Adm_Schema[kind].Elements[limit.Element].Name, c, "max", m,
                                  AdvSS_Emission);
        }
    }
}

void Check_Programmes(Adm_State& state, float container_duration, double& programme_duration) {
    std::vector<Adm_Item>& programmes = state.Kinds[Kind_audioProgramme].Items;
    // This output is the duration of the first programme and goes on to Check_Objects. It stays 0
    // when there is no programme or its end time is not valid, and 0 tells the object checks to
    // skip their comparison.
    programme_duration = 0;
    for (std::size_t i = 0; i < programmes.size(); ++i) {
        Adm_Item& item = programmes[i];
        const std::string& start_text = Text_Of(item, 3);
        const std::string& end_text = Text_Of(item, 4);
        // Not const, because the start is subtracted from it in place to turn the end time into a
        // duration.
        vosk::Smpte_Timecode end = Time_Of(end_text);
        double d = 0;
        if (end.Is_Valid()) {
            const vosk::Smpte_Timecode start = Time_Of(start_text);
            // Without a valid start the end time itself serves as the duration, as if the
            // programme began at zero. A start of 10 s and an end of 100 s give 90 s.
            if (start.Is_Valid()) end.Subtract(start);
            d = end.Get_Seconds();
            if (i == 0) programme_duration = d;
        }
        Check_Sub_Element_Counts(state, Kind_audioProgramme, i);
        const std::string at = ":audioProgramme" + std::to_string(i);
        if (state.Atmos_Master) {
            const double c = container_duration;
            // A deviation of 0.2 percent is tolerated. For a content of 1000 s the programme must
            // last more than 998 s and less than 1002 s. A zero on either side means that the
            // duration is not known, and then nothing is compared.
            if (c != 0 && d != 0 && (d <= 0.998 * c || d >= 1.002 * c)) {
                char seconds[48];
                std::snprintf(seconds, sizeof(seconds), "%.3f", c);
                Add_Message(item, Error,
                            at + ":end:start attribute value " + In_Quotes(start_text) + " and end attribute value " +
                                In_Quotes(end_text) + " don't match content duration " + seconds + " s",
                            Atmos_Master_1_0);
            }
            const std::size_t refs = Texts_Of(item, 1).size();
            if (refs > 123) Add_Count_Message(item, at, "audioContentIDRef", refs, "max", 123, Atmos_Master_1_0);
        }
        if (state.Has_DolbyE_Emission) Check_Id_Number(state, Kind_audioProgramme, i, 4, DolbyE_Emission);
    }
}

void Check_Contents(Adm_State& state) {
    std::vector<Adm_Item>& contents = state.Kinds[Kind_audioContent].Items;
    const std::vector<Adm_Item>& dialogues = state.Kinds[Kind_dialogue].Items;
    // The dialogue items of all contents lie in one list, while the texts are kept per content.
    // This counter joins the two: if content 0 has two dialogues, the first dialogue of content 1
    // is dialogues[2]. It must therefore advance with every text and never restart.
    std::size_t dialogue_running = 0;
    for (std::size_t i = 0; i < contents.size(); ++i) {
        const std::string at = ":audioContent" + std::to_string(i);
        const std::vector<std::string>& texts = Texts_Of(contents[i], 3);
        for (std::size_t j = 0; j < texts.size(); ++j, ++dialogue_running) {
            if (!state.Atmos_Master) continue;
            const std::string where = at + ":dialogue" + std::to_string(j);
            if (texts[j] != "2")
                Add_Message(contents[i], Error,
                            where + ":dialogue element value " + In_Quotes(texts[j]) +
                                " is not permitted, permitted value is \"2\"",
                            Atmos_Master_1_0);
            // A dialogue without a matching item, or without the attribute, yields empty text.
            // That differs from "0" and is reported, so the attribute is in effect mandatory for
            // an Atmos master.
            const std::string mixed =
                dialogue_running < dialogues.size() ? Text_Of(dialogues[dialogue_running], 2) : std::string();
            if (mixed != "0")
                Add_Message(contents[i], Error,
                            where + ":dialogue@mixedContentKind attribute value " + In_Quotes(mixed) +
                                " is not permitted, permitted value is \"0\"",
                            Atmos_Master_1_0);
        }
        Check_Sub_Element_Counts(state, Kind_audioContent, i);
        if (state.Atmos_Master || state.Has_DolbyE_Emission) {
            Check_Id_Number(state, Kind_audioContent, i, 4, Atmos_Master_1_0);
            Check_Id_Number(state, Kind_audioContent, i, 4, DolbyE_Emission);
        }
    }
}

struct Lookups {
    // Positions in this table and in Channels are indexes into the item lists, valid only as long
    // as those lists keep their order and length. With duplicate identifiers it gives the first
    // pack.
    std::unordered_map<std::string, std::size_t> First_Pack;
    std::unordered_map<std::string, std::vector<std::size_t>> Channels;
    // Parallel to the pack items, as Channel_Types is to the channel formats. The numbers are
    // those of Types_Of.
    std::vector<std::uint8_t> Pack_Types;
    std::vector<std::uint8_t> Channel_Types;
    // The identifiers that some audioContent refers to directly. Objects reached only through
    // other objects are not in it.
    std::unordered_set<std::string> Top_Level_Objects;
    // The number of objects that use each track UID. An object that names the same UID twice
    // counts once.
    std::unordered_map<std::string, std::uint64_t> Track_Uid_Uses;
};

std::uint8_t Object_Type(const Adm_Item& object, const Lookups& lookups) {
    // The first reference that resolves decides the type; later packs are not considered.
    // References without a matching pack are skipped, and an object with no resolvable pack has
    // type 255, which no limit applies to.
    for (const std::string& reference : Texts_Of(object, 0)) {
        const auto found = lookups.First_Pack.find(reference);
        if (found != lookups.First_Pack.end()) return lookups.Pack_Types[found->second];
    }
    return 255;
}

void Check_Objects(Adm_State& state, const Lookups& lookups, double programme_duration) {
    std::vector<Adm_Item>& objects = state.Kinds[Kind_audioObject].Items;
    const std::vector<Adm_Item>& packs = state.Kinds[Kind_audioPackFormat].Items;
    // This counts pack items by identifier, so two packs that share one count as two. The type is
    // read from the raw label or definition attribute, either of which is enough.
    std::unordered_map<std::string, std::uint64_t> objects_packs;
    for (std::size_t k = 0; k < packs.size(); ++k)
        if (Text_Of(packs[k], 3) == "0003" || Text_Of(packs[k], 2) == "Objects") ++objects_packs[Text_Of(packs[k], 0)];
    const std::vector<Adm_Item>& programmes = state.Kinds[Kind_audioProgramme].Items;
    std::uint64_t pointing_to_objects = 0;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        Adm_Item& item = objects[i];
        const std::string at = ":audioObject" + std::to_string(i);
        const std::size_t c = Texts_Of(item, 5).size();
        if (state.Atmos_Master && c >= 1) {
            const std::uint8_t type = Object_Type(item, lookups);
            // Ten is the width of the largest admitted bed, 7.1.2, and a dynamic object carries a
            // single channel. Other types, and objects whose pack cannot be found, pass without a
            // limit.
            if ((type == 0 && c >= 11) || (type == 2 && c >= 2))
                Add_Count_Message(item, at, "audioTrackUIDRef", c, "max", type == 0 ? 10 : 1, Atmos_Master_1_0);
        }
        const std::string& start = Text_Of(item, 2);
        const std::string& start_time = Text_Of(item, 3);
        // The two spellings of the attribute are compared as text and only when both are given, so
        // the same time written with a different number of decimals also gives the warning.
        if (!start.empty() && !start_time.empty() && start != start_time)
            Add_Message(item, Warning, at + ":start:startTime attribute should be same as start attribute", General);
        Check_Sub_Element_Counts(state, Kind_audioObject, i);
        // Top level means that a content refers to the object. The two loops below write one
        // message for each offending element rather than one for the object.
        if (state.Has_AdvSS_Emission && !lookups.Top_Level_Objects.count(Text_Of(item, 0))) {
            for (std::size_t k = 0; k < Texts_Of(item, 9).size(); ++k)
                Add_Message(item, Error,
                            at + ":positionOffset:positionOffset element is present but this is not a top-level "
                                 "audioObject",
                            AdvSS_Emission);
            for (std::size_t k = 0; k < Texts_Of(item, 11).size(); ++k)
                Add_Message(item, Error,
                            at + ":alternativeValueSet:alternativeValueSet element is present but this is not a "
                                 "top-level audioObject",
                            AdvSS_Emission);
        }
        const std::string& interact = Text_Of(item, 7);
        // Built before the profile tests because the Atmos and the Dolby E rules both use it, each
        // under its own constraint set.
        const std::string interact_message = at + ":interact:interact attribute value " + In_Quotes(interact) +
                                             " is not permitted, permitted value is \"0\"";
        if (state.Atmos_Master) {
            if (!Is_Present(item, 2) && !Is_Present(item, 3))
                Add_Message(item, Error, at + ":start:start attribute is not present", Atmos_Master_1_0);
            // Either spelling satisfies the presence test above, and start takes precedence when
            // both hold text. Empty text is not judged for its value here.
            const std::string& start_text = start.empty() ? start_time : start;
            if (!start_text.empty() && start_text != "00:00:00.00000")
                Add_Message(item, Error,
                            at + ":start:start attribute value " + In_Quotes(start_text) +
                                " is not permitted, permitted value is \"00:00:00.00000\"",
                            Atmos_Master_1_0);
            // A programme duration of 0 means unknown, and an object duration that cannot be read
            // becomes 0 as well. Both cases skip the comparison, which otherwise has the same 0.2
            // percent tolerance as the one for programmes.
            if (programme_duration != 0 && Is_Present(item, 4)) {
                const vosk::Smpte_Timecode duration = Time_Of(Text_Of(item, 4));
                const double d = duration.Is_Valid() ? duration.Get_Seconds() : 0;
                if (d != 0 && (d <= 0.998 * programme_duration || d >= 1.002 * programme_duration))
                    Add_Message(item, Error,
                                at + ":duration:duration attribute value " + In_Quotes(Text_Of(item, 4)) +
                                    " doesn't match programme start attribute value " +
                                    In_Quotes(programmes.empty() ? std::string() : Text_Of(programmes[0], 3)) +
                                    " and end attribute value " +
                                    In_Quotes(programmes.empty() ? std::string() : Text_Of(programmes[0], 4)),
                                Atmos_Master_1_0);
            }
            if (!interact.empty() && interact != "0") Add_Message(item, Error, interact_message, Atmos_Master_1_0);
            const std::string& ducking = Text_Of(item, 8);
            if (!ducking.empty() && ducking != "1")
                Add_Message(item, Error,
                            at + ":disableDucking:disableDucking attribute value " + In_Quotes(ducking) +
                                " is not permitted, permitted value is \"1\"",
                            Atmos_Master_1_0);
        }
        if (state.Has_DolbyE_Emission && !interact.empty() && interact != "0")
            Add_Message(item, Error, interact_message, DolbyE_Emission);
        for (const std::string& reference : Texts_Of(item, 0)) {
            const auto found = objects_packs.find(reference);
            // The sum runs over references, not over distinct packs: two objects that point to the
            // same Objects pack add 2. The total is compared with 118 after the loop, so one
            // message covers the whole document.
            if (found != objects_packs.end()) pointing_to_objects += found->second;
        }
        if (state.Has_DolbyE_Emission) Check_Id_Number(state, Kind_audioObject, i, 3, DolbyE_Emission);
    }
    if (state.Atmos_Master && pointing_to_objects > 118 && !objects.empty())
        Add_Message(
            objects.front(), Error,
            ":audioObject:audioObject pointing to audioChannelFormat@typeDefinition==\"Objects\" element count " +
                std::to_string(pointing_to_objects) + " is not permitted, max is 118",
            Atmos_Master_1_0);
}

bool Is_Permitted(std::uint8_t value, const std::uint8_t* list, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        if (list[i] == value) return true;
    return false;
}

void Check_Packs(Adm_State& state, const Lookups& lookups) {
    std::vector<Adm_Item>& packs = state.Kinds[Kind_audioPackFormat].Items;
    std::vector<Adm_Item>& channels = state.Kinds[Kind_audioChannelFormat].Items;
    const std::vector<Adm_Item>& uids = state.Kinds[Kind_audioTrackUID].Items;

    // The comparisons below multiply lists of references with each other: a document built for it could ask for
    // billions of them, so they stop after a fixed amount, with one message.
    std::uint64_t work = 0;
    // Each call takes one unit of a budget shared by all loops of this method. The call number
    // 16,777,216 is the last to return true. From then on work stays above the maximum, which lets
    // later code tell that results are incomplete.
    const auto spend = [&work]() { return ++work <= Maximum_Pack_Tests; };

    // The channel formats that the track UIDs of each pack name, for the packs that Matrix packs take or give.
    std::unordered_set<std::string> matrix_packs;
    // Only packs that a Matrix pack lists as input (list 5) or output (list 6) need their channels
    // collected. Leaving the others out keeps the tables small, and with no Matrix pack the loop
    // over the track UIDs does not run at all.
    for (std::size_t i = 0; i < packs.size(); ++i)
        if (lookups.Pack_Types[i] == 1)
            for (const std::size_t list : {std::size_t(5), std::size_t(6)})
                for (const std::string& pack : Texts_Of(packs[i], list))
                    matrix_packs.insert(pack);
    std::unordered_map<std::string, std::unordered_set<std::string>> uid_channels;
    for (std::size_t u = 0; u < uids.size() && !matrix_packs.empty(); ++u) {
        // The set drops repeated pack references within one UID, so the channel list is not
        // multiplied by them. Both calls must return a reference to the same list, since the begin
        // and end of two copies would not form a range.
        const std::unordered_set<std::string> uid_packs(Texts_Of(uids[u], 3).begin(), Texts_Of(uids[u], 3).end());
        for (const std::string& pack : uid_packs) {
            if (!matrix_packs.count(pack)) continue;
            for (const std::string& channel : Texts_Of(uids[u], 2))
                if (spend()) uid_channels[pack].insert(channel);
        }
    }
    // Every pack that some object refers to, needed further down for the rule that an Objects pack
    // must be in use.
    std::unordered_set<std::string> object_packs;
    for (const Adm_Item& object : state.Kinds[Kind_audioObject].Items)
        for (const std::string& pack : Texts_Of(object, 0))
            object_packs.insert(pack);
    static const std::unordered_set<std::string> no_channels;
    // The explicit return type keeps this a reference, so the sets are not copied on each lookup.
    // An unknown pack yields the shared empty set, which must stay unmodified.
    const auto channels_of = [&uid_channels](const std::string& pack) -> const std::unordered_set<std::string>& {
        const auto found = uid_channels.find(pack);
        return found == uid_channels.end() ? no_channels : found->second;
    };
    const auto channel_positions = [&lookups](const std::string& id) -> const std::vector<std::size_t>& {
        // Returned by reference, so it has to be static. A reference to an unknown channel gives
        // an empty list, and the loops over it simply do nothing.
        static const std::vector<std::size_t> none;
        const auto found = lookups.Channels.find(id);
        return found == lookups.Channels.end() ? none : found->second;
    };

    std::uint64_t objects_packs = 0;
    for (std::size_t i = 0; i < packs.size(); ++i) {
        Adm_Item& pack = packs[i];
        const std::string at = ":audioPackFormat" + std::to_string(i);
        const std::uint8_t type = lookups.Pack_Types[i];
        const std::vector<std::string>& refs = Texts_Of(pack, 0);
        const std::size_t c = refs.size();
        if (state.Atmos_Master && c >= 1) {
            if ((type == 0 && c >= 11) || (type == 2 && c >= 2))
                Add_Message(pack, Error,
                            at + ":audioChannelFormatIDRef:audioChannelFormatIDRef subelement count " +
                                std::to_string(c) + " is not permitted, max is " + (type == 0 ? "10" : "1"),
                            Atmos_Master_1_0);
            if (type == 0) {
                // The channel names are turned into rows of the speaker table in reference order.
                // Rows 0 1 2 3 10 11 are accepted as 5.1, while the same rows in another order are
                // not. An unknown name becomes -1, which no layout contains, so it makes the order
                // fail.
                std::vector<int> rows;
                std::string names;
                for (const std::string& ref : refs)
                    for (const std::size_t k : channel_positions(ref)) {
                        // This leaves only the inner loop; the outer one goes on, but each further
                        // attempt fails in the same way because the budget stays spent.
                        if (!spend()) break;
                        const std::string& name = Text_Of(channels[k], 1);
                        rows.push_back(Get_Room_Centric_Index(name));
                        if (!names.empty()) names += ' ';
                        names += name;
                    }
                // Once the budget is used up, rows may lack channels. Judging the order then could
                // report a correct bed, so the test is dropped; the warning at the end says that
                // not everything was checked.
                if (work <= Maximum_Pack_Tests && !Is_Allowed_Bed_Order(rows))
                    Add_Message(pack, Error,
                                at + ":audioChannelFormatIDRef:audioChannelFormatIDRef order " + In_Quotes(names) +
                                    " is not permitted",
                                Atmos_Master_1_0);
            }
        }
        if (type == 2) ++objects_packs;

        const std::vector<std::string>& inputs = Texts_Of(pack, 5);
        const std::vector<std::string>& outputs = Texts_Of(pack, 6);
        if (type == 1) {
            for (const std::string& in : inputs) {
                // The channels that track UIDs connect with this input pack. If no UID names the
                // pack the set is empty, and every coefficient is then reported.
                const std::unordered_set<std::string>& expected = channels_of(in);
                for (const std::string& ref : refs)
                    for (const std::size_t k : channel_positions(ref)) {
                        // The records are kept by channel position, and their list can be shorter
                        // than the list of channels. A channel past its end has no coefficients to
                        // check.
                        if (k >= state.Coefficient_Records.size()) continue;
                        for (const Block_Value_Record& record : state.Coefficient_Records[k])
                            for (std::size_t t = 0; t < record.Texts.size() && spend(); ++t)
                                if (!expected.count(record.Texts[t]) && !Is_Full(channels[k], Error, AdvSS_Emission))
                                    Add_Message(channels[k], Error,
                                                ":audioChannelFormat" + std::to_string(k) + ":audioBlockFormat" +
                                                    std::to_string(record.Block_Index) + ":matrix0:coefficient" +
                                                    std::to_string(t) + ":coefficient value " +
                                                    In_Quotes(record.Texts[t]) +
                                                    " is not in corresponding inputPackFormatIDRef " + In_Quotes(in),
                                                AdvSS_Emission);
                    }
            }
            for (const std::string& out : outputs) {
                // A copy on purpose: identifiers from the common definitions may be inserted
                // below. Through a reference they would end up in the collected sets or in the
                // shared empty one and change the outcome for later packs.
                std::unordered_set<std::string> expected = channels_of(out);
                bool unallocated = false;
                // When no track UID describes the output pack, the standard's definition stands
                // in. The prefix restricts this to type 0001 with a first pack digit of 0, which
                // leaves three digits to read. AP_00010003 gives pack 3 and thereby AC_00010001 to
                // AC_00010006.
                if (expected.empty() && Well_Formed(state, out, Kind_audioPackFormat) &&
                    out.compare(0, 8, "AP_00010") == 0) {
                    for (const std::string& id :
                         Get_Common_Pack_Channels(static_cast<std::uint16_t>(Hex_Field(out, 8, 4))))
                        expected.insert(id);
                    // True for numbers the table does not cover, such as AP_00010026, which is
                    // pack 38 and one past the last. There is nothing to compare with in that
                    // case, so an information message replaces the errors.
                    unallocated = expected.empty();
                }
                for (const std::string& ref : refs)
                    for (const std::size_t k : channel_positions(ref)) {
                        if (k >= state.Output_Channel_Records.size()) continue;
                        for (const Block_Value_Record& record : state.Output_Channel_Records[k]) {
                            const std::string block = ":audioChannelFormat" + std::to_string(k) + ":audioBlockFormat" +
                                                      std::to_string(record.Block_Index);
                            for (std::size_t t = 0; t < record.Texts.size() && spend(); ++t) {
                                // The severity and set asked about must be the ones used by the
                                // message that would follow. Otherwise a channel full of errors
                                // would suppress the information message, or the reverse.
                                if (expected.count(record.Texts[t]) || Is_Full(channels[k], unallocated ? Info : Error,
                                                                               unallocated ? General : AdvSS_Emission))
                                    continue;
                                if (unallocated) {
                                    Add_Message(channels[k], Info,
                                                block + ":outputChannelFormatIDRef0:outputChannelFormatIDRef value " +
                                                    In_Quotes(out.substr(7)) + " is not allocated in ITU-R BS.2094-1",
                                                General);
                                    // The finding concerns the pack and not the single reference,
                                    // so one message per block is enough.
                                    break;
                                }
                                Add_Message(channels[k], Error,
                                            block + ":matrix0:outputChannelFormatIDRef" + std::to_string(t) +
                                                ":Value " + In_Quotes(record.Texts[t]) +
                                                " is not in corresponding outputPackFormatIDRef " + In_Quotes(out),
                                            AdvSS_Emission);
                            }
                        }
                    }
            }
        }

        if (state.Has_AdvSS_Emission) {
            if (type == 1) {
                if (inputs.empty()) Add_Coded_Message(pack, Error, 5, Not_Present, 0, AdvSS_Emission);
                if (outputs.empty()) Add_Coded_Message(pack, Error, 6, Not_Present, 0, AdvSS_Emission);
                // Only the first input and the first output are compared. The emptiness tests
                // protect the access to element 0.
                if (!inputs.empty() && !outputs.empty() && inputs[0] == outputs[0])
                    Add_Message(pack, Error,
                                at + ":outputPackFormatIDRef0:outputPackFormatIDRef is same as "
                                     "inputPackFormatIDRef",
                                AdvSS_Emission);
                const auto judge = [&](const std::vector<std::string>& list, const char* name,
                                       const std::uint8_t* permitted, std::size_t count) {
                    // The rule applies to the first reference. A missing one was reported above,
                    // and a malformed one has no number to judge.
                    if (list.empty() || !Well_Formed(state, list[0], Kind_audioPackFormat)) return;
                    const std::uint64_t number = Hex_Field(list[0], 3, 8);
                    // Eight digits from position 3 hold type and pack number together, so
                    // AP_00010003 is 0x10003. The second range is the same packs with bit 11 set.
                    // Packs outside both ranges are the document's own and are not restricted.
                    const bool common =
                        (number >= 0x10000 && number <= 0x100FF) || (number >= 0x10800 && number <= 0x108FF);
                    // The low byte is the same with and without bit 11, so one list serves both
                    // ranges. AP_0001000a and AP_0001080a pass as input and are refused as output.
                    if (common && !Is_Permitted(static_cast<std::uint8_t>(number & 0xFF), permitted, count))
                        Add_Message(pack, Error, at + ":" + name + "0:" + name + " " + list[0] + " is not permitted",
                                    AdvSS_Emission);
                };
                judge(inputs, "inputPackFormatIDRef", Permitted_Matrix_Inputs, sizeof(Permitted_Matrix_Inputs));
                judge(outputs, "outputPackFormatIDRef", Permitted_Matrix_Outputs, sizeof(Permitted_Matrix_Outputs));
            } else {
                if (inputs.size() == 1) Add_Coded_Message(pack, Error, 5, Present, 0, AdvSS_Emission);
                if (outputs.size() == 1) Add_Coded_Message(pack, Error, 6, Present, 0, AdvSS_Emission);
            }
            // An Objects pack that no audioObject names has no effect on the content, and the
            // profile does not admit it. The test reads the type label itself, not the derived
            // type.
            if (Text_Of(pack, 3) == "0003" && !object_packs.count(Text_Of(pack, 0)))
                Add_Message(pack, Error,
                            at + ":GeneralCompliance:this audioPackFormat is not referenced by any audioObject",
                            AdvSS_Emission);
            if (c >= 25)
                Add_Message(pack, Error,
                            ":audioPackFormat:audioChannelFormatIDRef24:audioChannelFormatIDRef element count " +
                                std::to_string(c) + " is not permitted, max is 24",
                            AdvSS_Emission);
        }
    }
    // Tells the reader that silence about the remaining references does not mean they are correct.
    // It is written once, on the first pack, however many loops were cut short.
    if (work > Maximum_Pack_Tests && !packs.empty())
        Add_Message(packs.front(), Warning,
                    ":audioPackFormat0:GeneralCompliance:references of the packs are not all checked, more than " +
                        std::to_string(Maximum_Pack_Tests) + " comparisons",
                    General);
    if (state.Atmos_Master && objects_packs > 118 && !packs.empty())
        Add_Message(packs.front(), Error,
                    ":audioPackFormat0:GeneralCompliance:audioPackFormat@typeDefinition==\"Objects\" element count " +
                        std::to_string(objects_packs) + " is not permitted, max is 118",
                    Atmos_Master_1_0);
}

void Check_Channels(Adm_State& state, const Lookups& lookups) {
    std::vector<Adm_Item>& channels = state.Kinds[Kind_audioChannelFormat].Items;
    // Counts every mention, so a pack that lists the same channel twice adds 2. It is filled only
    // for the AdvSS emission profile, the only place that reads it.
    std::unordered_map<std::string, std::uint64_t> pack_references;
    if (state.Has_AdvSS_Emission)
        for (const Adm_Item& pack : state.Kinds[Kind_audioPackFormat].Items)
            for (const std::string& ref : Texts_Of(pack, 0))
                ++pack_references[ref];
    for (std::size_t i = 0; i < channels.size(); ++i) {
        Adm_Item& channel = channels[i];
        const std::string at = ":audioChannelFormat" + std::to_string(i);
        const std::uint8_t type = lookups.Channel_Types[i];
        const std::size_t blocks = Texts_Of(channel, 0).size();
        if (state.Has_AdvSS_Emission) {
            // A Matrix channel may have one block. The coded message carries the count in a single
            // byte, so larger counts are shown as 255 instead of wrapping round: 256 would
            // otherwise become 0.
            if (type == 1 && blocks >= 2)
                Add_Coded_Message(channel, Error, 0, Count_Not_Permitted,
                                  static_cast<std::uint8_t>(blocks > 255 ? 255 : blocks), AdvSS_Emission);
            const auto found = pack_references.find(Text_Of(channel, 0));
            const std::uint64_t r = found == pack_references.end() ? 0 : found->second;
            // Exactly one reference is required, so an unused channel (0) is reported as well as a
            // shared one (2 or more).
            if (r != 1)
                Add_Message(channel, Error,
                            at + ":GeneralCompliance:this audioChannelFormat is referenced by " + std::to_string(r) +
                                " audioPackFormat",
                            AdvSS_Emission);
        }
        if (!state.Atmos_Master) continue;
        if (type == 0) {
            const std::string& name = Text_Of(channel, 1);
            // A name that is absent altogether is not reported here, whereas a name that is
            // present but empty is, since no speaker row matches it.
            if (Is_Present(channel, 1) && Get_Room_Centric_Index(name) < 0)
                Add_Message(channel, Error,
                            at + ":audioChannelFormatName:audioChannelFormatName " + In_Quotes(name) +
                                " is not permitted",
                            Atmos_Master_1_0);
            // Blocks that were not stored still count: one stored and four dropped make five. The
            // list of dropped counts may be shorter than the list of channels, and a channel past
            // its end has none.
            const std::uint64_t total =
                blocks + (i < state.Dropped_Block_Counts.size() ? state.Dropped_Block_Counts[i] : 0);
            if (total != 1)
                Add_Message(channel, Error,
                            at + ":audioBlockFormat1:GeneralCompliance:audioBlockFormat subelement count " +
                                std::to_string(total) + " is not permitted, max is 1",
                            Atmos_Master_1_0);
        }
        if (!Texts_Of(channel, 1).empty())
            Add_Message(channel, Warning, at + ":frequency:frequency element should not be present", Atmos_Master_1_0);
    }
}

void Check_Track_Uids(Adm_State& state, const Lookups& lookups) {
    std::vector<Adm_Item>& uids = state.Kinds[Kind_audioTrackUID].Items;
    for (std::size_t i = 0; i < uids.size(); ++i) {
        Adm_Item& uid = uids[i];
        // The place of the UID counted from 1, which is also the number its identifier should
        // carry.
        const std::uint64_t g = i + 1;
        const std::string at = ":audioTrackUID" + std::to_string(i);
        struct Number_Rule {
            std::size_t Attribute;
            const char* Name;
            double First;
            double Second;
            Adm_Constraint_Set Set;
        };
        // Two values are allowed for each attribute, and a rule with one permitted value repeats
        // it, as bitDepth does with 24. The two rules report under different constraint sets.
        static constexpr Number_Rule rules[2] = {{1, "sampleRate", 48000, 96000, Atmos_Master_1_0},
                                                 {2, "bitDepth", 24, 24, Atmos_Master_1_1}};
        for (const Number_Rule& rule : rules) {
            if (!Is_Present(uid, rule.Attribute)) continue;
            const std::string& text = Text_Of(uid, rule.Attribute);
            const std::string start = at + ":" + rule.Name + ":" + rule.Name + " attribute value " + In_Quotes(text);
            double value = 0;
            // Text that is no number is a general error whatever the profile. The permitted values
            // matter only for an Atmos master and are compared as numbers, not as text. An absent
            // attribute was skipped above.
            if (text.empty() || !Adm_Read_Double(text, value))
                Add_Message(uid, Error, start + " is malformed", General);
            else if (state.Atmos_Master && value != rule.First && value != rule.Second)
                Add_Message(uid, Error, start + " is not permitted", rule.Set);
        }

        const std::vector<std::string>& channel_refs = Texts_Of(uid, 2);
        const std::vector<std::string>& pack_refs = Texts_Of(uid, 3);
        if (state.Has_AdvSS_Emission) {
            const auto found = lookups.Track_Uid_Uses.find(Text_Of(uid, 0));
            const std::uint64_t u = found == lookups.Track_Uid_Uses.end() ? 0 : found->second;
            // Uses are counted per object, so this means that at least two different objects share
            // the track.
            if (u > 1)
                Add_Message(uid, Error,
                            at + ":GeneralCompliance:this audioTrackUID is used " + std::to_string(u) + " times",
                            AdvSS_Emission);
            // References are examined only for UIDs that some object uses; an unused UID gets no
            // messages from this block.
            if (u >= 1) {
                for (const std::string& ref : channel_refs) {
                    if (!Well_Formed(state, ref, Kind_audioChannelFormat)) continue;
                    // The four digits after the prefix are the type: 1 is DirectSpeakers and 3 is
                    // Objects, the only two the profile admits for a track.
                    const std::uint64_t xxxx = Hex_Field(ref, 3, 4);
                    if (xxxx != 1 && xxxx != 3)
                        Add_Message(uid, Error,
                                    at + ":audioChannelFormatIDRef:audioChannelFormatIDRef attribute xxxx value " +
                                        In_Quotes(ref.substr(3, 4)) +
                                        " is not permitted, permitted values are \"0001\" or \"0003\"",
                                    AdvSS_Emission);
                    if (ref[7] == '0' && Hex_Field(ref, 7, 4) > 0x28)
                        Add_Message(uid, Info,
                                    at + ":audioChannelFormatIDRef:audioChannelFormatIDRef attribute yyyy value " +
                                        In_Quotes(ref.substr(7, 4)) + " is not allocated in ITU-R BS.2094-1",
                                    General);
                }
                for (const std::string& ref : pack_refs) {
                    if (!Well_Formed(state, ref, Kind_audioPackFormat)) continue;
                    const std::uint64_t xxxx = Hex_Field(ref, 3, 4);
                    if (xxxx != 1 && xxxx != 3)
                        Add_Message(uid, Error,
                                    at + ":audioPackFormatIDRef:audioPackFormatIDRef attribute xxxx value " +
                                        In_Quotes(ref.substr(3, 4)) +
                                        " is not permitted, permitted values are \"0001\" or \"0003\"",
                                    AdvSS_Emission);
                }
            }
        }

        const std::string& id = Text_Of(uid, 0);
        const bool well_formed = Well_Formed(state, id, Kind_audioTrackUID);
        // Shared by the two profiles below. The identifier is cut only when well formed, since a
        // shorter one would make substr throw, and the message is not used in that case. The first
        // UID is expected to end in 00000001.
        const std::string uid_message = at + ":UID:UID attribute vvvvvvvv value " +
                                        In_Quotes(well_formed ? id.substr(4) : std::string()) +
                                        " is not permitted, permitted value is " + In_Quotes("0000" + Hex4(g));
        // The Atmos rule looks at the last four digits and the Dolby E rule below at all eight.
        // ATU_00010001 as the first UID passes here, because 0001 is 1, but fails there, because
        // 00010001 is not.
        if (state.Atmos_Master && well_formed && Hex_Field(id, 8, 4) != g)
            Add_Message(uid, Error, uid_message, Atmos_Master_1_0);
        if (!state.Has_DolbyE_Emission) continue;
        if (well_formed && Hex_Field(id, 4, 8) != g) Add_Message(uid, Error, uid_message, DolbyE_Emission);
        for (const std::string& ref : channel_refs) {
            if (!Well_Formed(state, ref, Kind_audioChannelFormat)) continue;
            const std::uint64_t xxxx = Hex_Field(ref, 3, 4);
            // Clearing bit 11 treats the alternative numbering like the ordinary one: 0801 is
            // judged as 1 and 0806 as 6, so both series of six channels pass.
            const std::uint64_t yyyy = Hex_Field(ref, 7, 4) & ~std::uint64_t(0x800);
            if (xxxx == 1 && (yyyy < 1 || yyyy > 6))
                Add_Message(uid, Error,
                            at + ":audioChannelFormatIDRef:audioChannelFormatIDRef attribute yyyy value " +
                                In_Quotes(ref.substr(7, 4)) + " is not permitted, permitted value is " +
                                In_Quotes(Hex4(g)) + " or " + In_Quotes(Hex4(i + 0x801)),
                            DolbyE_Emission);
            if (xxxx == 3)
                Add_Message(uid, Error,
                            at + ":audioChannelFormatIDRef:audioChannelFormatIDRef attribute xxxx value " +
                                In_Quotes(ref.substr(3, 4)) + " is not permitted, permitted value is \"0001\"",
                            DolbyE_Emission);
        }
        for (const std::string& ref : pack_refs) {
            if (!Well_Formed(state, ref, Kind_audioPackFormat)) continue;
            const std::uint64_t xxxx = Hex_Field(ref, 3, 4);
            const std::uint64_t yyyy = Hex_Field(ref, 7, 4) & ~std::uint64_t(0x800);
            // With bit 11 cleared, 0002 and 0802 both count as pack 2, and 0003 and 0803 as pack
            // 3. In the table above these are the two-channel and the six-channel layout.
            if (xxxx == 1 && yyyy != 2 && yyyy != 3)
                Add_Message(uid, Error,
                            at + ":audioPackFormatIDRef:audioPackFormatIDRef attribute yyyy value " +
                                In_Quotes(ref.substr(7, 4)) +
                                " is not permitted, permitted values are \"0002\" or \"0003\"",
                            DolbyE_Emission);
            if (xxxx == 3)
                Add_Message(uid, Error,
                            at + ":audioPackFormatIDRef:audioPackFormatIDRef attribute xxxx value " +
                                In_Quotes(ref.substr(3, 4)) + " is not permitted, permitted value is \"0001\"",
                            DolbyE_Emission);
        }
    }
}

void Check_Transport_Tracks(Adm_State& state) {
    std::vector<Adm_Item>& transports = state.Kinds[Kind_transportTrackFormat].Items;
    // Every track UID of the document counts, whether or not an object or a transport track uses
    // it. The same number is compared with each transport track format.
    const std::uint64_t count = state.Kinds[Kind_audioTrackUID].Items.size();
    for (std::size_t i = 0; i < transports.size(); ++i) {
        if (!Is_Present(transports[i], 3)) continue;
        const std::string& text = Text_Of(transports[i], 3);
        // A plain decimal number: digits only, no leading zero.
        if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos ||
            (text.size() > 1 && text[0] == '0'))
            continue;
        // Nineteen digits reach at most 9,999,999,999,999,999,999, which is below 2 to the power
        // of 64, and other characters were excluded above. std::stoull therefore cannot throw
        // here. Dropping the length test would let longer numbers raise std::out_of_range.
        const std::uint64_t n = std::stoull(text);
        // The announced number may exceed the UIDs present but must not fall short of them: with 6
        // UIDs, 6 and 8 pass and 5 is reported.
        if (n < count)
            Add_Message(transports[i], Error,
                        ":transportTrackFormat" + std::to_string(i) + ":numIDs:numIDs attribute value " + text +
                            " is less than audioTrackUID element count " + std::to_string(count),
                        AdvSS_Emission);
    }
}

} // namespace

int Get_Room_Centric_Index(const std::string& name) {
    // The match is exact, including case. The row returned is the number that the bed layouts are
    // written in, so the order of the speaker table and those layouts have to change together.
    for (int row = 0; row < 12; ++row)
        if (name == Room_Centric_Speakers[row].Channel_Name) return row;
    return -1;
}

bool Is_Allowed_Bed_Order(const std::vector<int>& rows) {
    for (const std::vector<int>& order : Bed_Channel_Orders)
        if (rows == order) return true;
    return false;
}

std::vector<std::string> Get_Common_Pack_Channels(std::uint16_t pack) {
    // Bit 11 selects the alternative channel list and is no part of the pack number. For 0x80e the
    // number is 14 and the second list applies, which starts with AC_00010007 and AC_00010008.
    const bool second = (pack & 0x800) != 0;
    const std::uint16_t number = static_cast<std::uint16_t>(pack & ~0x800);
    std::vector<std::string> ids;
    // Guards the table index, which is the number less one: 0 would reach before the first entry.
    // Any other high bit makes the number exceed 37 and also gives an empty list, which callers
    // read as not allocated.
    if (number < 1 || number > 37) return ids;
    // Packs whose second text is null have the same channels in both numberings, so the first text
    // serves for both.
    const char* text = Common_Pack_Channels[number - 1][second && Common_Pack_Channels[number - 1][1] ? 1 : 0];
    const char* end = text + std::strlen(text);
    while (text < end) {
        unsigned channel = 0;
        // from_chars stops at the space after the number and returns that place, where the next
        // round continues. The table texts must hold nothing but hexadecimal digits and spaces: at
        // any other character nothing would be consumed and the loop would not end.
        const auto parsed = std::from_chars(text, end, channel, 16);
        ids.push_back("AC_000100" + Format_Hex_Digits_Lower(channel, 2));
        text = parsed.ptr;
        while (text < end && *text == ' ')
            ++text;
    }
    return ids;
}

void Check_Cross_Items(Adm_State& state, float container_duration) {
    // The frame root.
    if (state.Kinds[Kind_frame].Items.empty()) state.Add_Item(Kind_frame);
    // The frame item exists from here on, so the later calls of front() and back() on that list
    // are valid even for a document without a frame.
    Check_Elements(state, Kind_frame);
    if (state.Sadm_Version != 255 && state.Kinds[Kind_frameHeader].Items.empty())
        Add_Coded_Message(state.Kinds[Kind_frame].Items.back(), Error, 0, Not_Present, 0, General);

    // Counts and identifiers, kind by kind.
    for (std::size_t k = 0; k < Adm_Kind_Count; ++k) {
        const auto kind = static_cast<Adm_Kind>(k);
        if (kind == Kind_audioTrack) continue;
        // This step can add a metadataSegment item, one of the reasons why the kinds are gone
        // through before any lookup table is built.
        Check_Counts(state, kind);
        if ((kind >= Kind_audioProgramme && kind <= Kind_audioStreamFormat) || kind == Kind_alternativeValueSet)
            Check_Unique_Ids(state, kind);
    }

    Check_References(state);

    // The first version of the profile requires ADM version 3. The rule is not applied when the
    // document has no audioFormatExtended element, as there is then no ADM content for the version
    // to describe.
    if (state.Has_AdvSS_Emission && state.Adm_Version != 3 && !state.Kinds[Kind_audioFormatExtended].Items.empty())
        for (const std::uint8_t version : state.Profile_Versions)
            if (version == 1)
                Add_Message(state.Kinds[Kind_frame].Items.front(), Error,
                            ":GeneralCompliance:ADM version " + std::to_string(state.Adm_Version) +
                                " is not permitted, permitted version is 3",
                            AdvSS_Emission);

    // The tables hold positions and parallel lists, so from here to the end the pack and channel
    // lists must not grow, shrink or be reordered.
    Lookups lookups;
    const std::vector<Adm_Item>& packs = state.Kinds[Kind_audioPackFormat].Items;
    lookups.First_Pack = First_Positions(packs);
    lookups.Channels = All_Positions(state.Kinds[Kind_audioChannelFormat].Items);
    lookups.Pack_Types = Types_Of(state, Kind_audioPackFormat);
    lookups.Channel_Types = Types_Of(state, Kind_audioChannelFormat);
    for (const Adm_Item& content : state.Kinds[Kind_audioContent].Items)
        for (const std::string& ref : Texts_Of(content, 1))
            lookups.Top_Level_Objects.insert(ref);
    for (const Adm_Item& object : state.Kinds[Kind_audioObject].Items) {
        // The set removes repeats within one object, so the count says how many objects use a
        // track and not how often it is written.
        std::unordered_set<std::string> distinct(Texts_Of(object, 5).begin(), Texts_Of(object, 5).end());
        for (const std::string& ref : distinct)
            ++lookups.Track_Uid_Uses[ref];
    }

    double programme_duration = 0;
    // Has to run before Check_Objects, which compares object durations with the programme duration
    // set here. The remaining steps share only the lookups, which they do not modify.
    Check_Programmes(state, container_duration, programme_duration);
    Check_Contents(state);
    Check_Objects(state, lookups, programme_duration);
    Check_Packs(state, lookups);
    Check_Channels(state, lookups);
    Check_Track_Uids(state, lookups);
    Check_Transport_Tracks(state);
}

} // namespace orbicle
