// Generic checks of ADM items against the schema (multiplicity per rule set, uniqueness, long and empty values,
// names the schema does not know), the identifier forms and references of ITU-R BS.2076, and the type and format
// labels with the terms they stand for.
#include "Adm_State.h"

#include "WideString.h"

#include <array>
#include <cstring>
#include <set>

namespace orbicle {

namespace {

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// For well-formed text, a UTF-8 byte count is never below the UTF-16 unit count. The long-value
// checks therefore compare the byte size first and call this only when that exceeds 64, which
// spares the decoding for ordinary short values.
std::size_t Utf16_Length(const std::string& text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide.size();
}

// Has to stay constexpr, because Is_Hex_Digits builds its look-up table from it at compile time.
// The result -1 is what marks a character as no digit, so 0 remains a proper value.
constexpr int Hex_Value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The value of count hexadecimal digits from start; -1 when one of them is not a digit or the text is shorter.
long Hex_Number(const std::string& text, std::size_t start, std::size_t count) {
    // The start is tested before the subtraction, since text.size() - start is unsigned and would
    // wrap to a huge number when start lies past the end.
    if (start > text.size() || text.size() - start < count) return -1;
    // The calls in this file ask for at most four digits, so the result stays within 0xFFFF and
    // cannot overflow a long. A count of zero yields 0, not -1.
    long value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const int digit = Hex_Value(text[start + i]);
        if (digit < 0) return -1;
        value = value * 16 + digit;
    }
    return value;
}

// Attribute slot 0 is taken as the identifier. The static empty string lets an item without
// attributes return a reference too. The reference otherwise points into the item, so it lasts
// only as long as that attribute is left in place.
const std::string& Id_Of(const Adm_Item& item) {
    static const std::string empty;
    return item.Attributes.empty() ? empty : item.Attributes[0];
}

// Masks of the audioBlockFormat sub-elements by the type of the channel format that holds the block: the digits
// are the masks of the general, Dolby Atmos master, AdvSS emission and Dolby E emission rule sets.
constexpr const char* Block_Masks[3][24] = {
    // DirectSpeakers
    {"3777", "3757", "1777", "1777", "1777", "7317", "4777", "1777", "1777", "1777", "1777", "1777",
     "1777", "3777", "1777", "1777", "1777", "1777", "1777", "1777", "1777", "1777", "1777", "1777"},
    // Matrix
    {"3757", "3757", "3557", "3557", "3557", "7317", "1777", "3567", "3557", "6137", "1777", "1777",
     "1777", "1777", "1777", "1777", "1777", "1777", "1777", "1777", "1777", "1777", "1777", "1777"},
    // Objects
    {"3777", "3757", "3777", "3557", "3557", "1777", "7677", "1777", "1777", "1777", "3757", "3757",
     "3757", "3777", "7317", "7317", "3577", "3757", "7117", "7117", "7117", "7117", "7117", "3557"},
};

// The same masks as numbers, read once per block row instead of through the texts.
using Block_Mask_Table = std::array<std::array<std::array<std::uint8_t, 4>, 24>, 3>;
// In each mask bit 0 admits absence, bit 1 a single occurrence and bit 2 several. The text "3757"
// thus becomes 3, 7, 5, 7: the third set (5 = binary 101) admits none or several but not exactly
// one. Building the table as a constant also turns an index outside the texts into a compile
// error.
constexpr Block_Mask_Table Block_Mask_Values = [] {
    Block_Mask_Table table{};
    for (std::size_t type = 0; type < 3; ++type)
        for (std::size_t row = 0; row < 24; ++row)
            for (std::size_t set = 0; set < 4; ++set)
                table[type][row][set] = static_cast<std::uint8_t>(Block_Masks[type][row][set] - '0');
    return table;
}();

// Block types 0 to 2 (DirectSpeakers, Matrix, Objects) have their own masks. The other types, and
// 255 for an unknown one, fall back to the rules of the schema. The condition must stay the same
// as in Mask_Of_All_Sets, or the quick test and the test per set would judge different masks.
std::uint32_t Mask_Of(Adm_Kind kind, std::size_t row, std::uint32_t set, std::uint8_t block_type) {
    if (kind == Kind_audioBlockFormat && block_type <= 2 && row < 24) return Block_Mask_Values[block_type][row][set];
    return Adm_Multiplicity_Mask(Adm_Schema[kind].Elements[row].Rules, set);
}

// The occurrences that the four rule sets all admit: a row whose occurrence is among them needs no test per set.
constexpr std::array<std::array<std::uint8_t, 24>, 3> Block_Mask_All_Sets = [] {
    // The AND keeps just the bits that are set in all four masks. For "3757" that is 3 & 7 & 5 & 7
    // = 1, so an absent element passes at once, while a present one goes on to the loop over the
    // sets.
    std::array<std::array<std::uint8_t, 24>, 3> table{};
    for (std::size_t type = 0; type < 3; ++type)
        for (std::size_t row = 0; row < 24; ++row)
            table[type][row] =
                static_cast<std::uint8_t>(Block_Mask_Values[type][row][0] & Block_Mask_Values[type][row][1] &
                                          Block_Mask_Values[type][row][2] & Block_Mask_Values[type][row][3]);
    return table;
}();

std::uint32_t Mask_Of_All_Sets(Adm_Kind kind, std::size_t row, std::uint8_t block_type) {
    if (kind == Kind_audioBlockFormat && block_type <= 2 && row < 24) return Block_Mask_All_Sets[block_type][row];
    const std::uint32_t rules = Adm_Schema[kind].Elements[row].Rules;
    // The rules hold one group of four bits per set, so shifting by 4, 8 and 12 lines the groups
    // up for the AND, and 0xF drops what lies above the lowest group.
    return rules & (rules >> 4) & (rules >> 8) & (rules >> 12) & 0xF;
}

// Rows whose empty content Check_Elements does not report. They are positions in the element
// tables of the schema, so reordering those tables means changing the numbers here.
bool Skips_Empty_Test(Adm_Kind kind, std::size_t row) {
    return (kind == Kind_audioProgrammeReferenceScreen && row <= 1) || (kind == Kind_audioBlockFormat && row == 4) ||
           (kind == Kind_ac3Program && (row == 11 || row == 12));
}

// Identifier attribute names in messages: UID for a track UID, else the element name followed by "ID".
std::string Ref_Element(Adm_Kind target) {
    if (target == Kind_audioTrackUID) return "audioTrackUIDRef";
    return Get_Element_Name(Adm_Schema[target].Name) + "IDRef";
}
std::string Id_Attribute(Adm_Kind target) {
    if (target == Kind_audioTrackUID) return "UID";
    return Get_Element_Name(Adm_Schema[target].Name, true) + "ID";
}

// Upper-case hexadecimal letters from position on turned to lower case.
} // namespace

// With a count of zero the answer is true as long as start is not past the end of the text. Both
// letter cases are accepted, and the start is tested first for the same wrap-around reason as in
// Hex_Number.
bool Is_Hex_Digits(const std::string& text, std::size_t start, std::size_t count) {
    // Every identifier of a document is read through here: one table look-up per character.
    static constexpr std::array<bool, 256> hex = [] {
        std::array<bool, 256> table{};
        for (int c = 0; c < 256; ++c)
            table[static_cast<std::size_t>(c)] = Hex_Value(static_cast<char>(c)) >= 0;
        return table;
    }();
    if (start > text.size() || text.size() - start < count) return false;
    const char* digits = text.data() + start;
    // The cast to unsigned char matters where char is signed: a byte such as 0xC3 from UTF-8 text
    // would otherwise become a negative value and index outside the table.
    for (std::size_t i = 0; i < count; ++i)
        if (!hex[static_cast<unsigned char>(digits[i])]) return false;
    return true;
}

// Works on the newest item of the kind, so it has to run before another item of that kind is
// added. The counters hold how often each attribute was seen, in the order of the schema's
// attribute table, the same order as the item's values. Check_Labels depends on the presence bits
// set here.
void Check_Attributes(Adm_State& state, Adm_Kind kind, const std::vector<std::uint64_t>& counters) {
    const Adm_Kind_Info& info = Adm_Schema[kind];
    Adm_Kind_Items& items = state.Kinds[kind];
    if (!info.Attributes || items.Items.empty()) return;
    Adm_Item& item = items.Items.back();
    const std::uint64_t p = items.Items.size() - 1;
    // The shortest of the three lists limits the loop, so no index can run past the item's values,
    // the counters or the schema rows.
    const std::size_t slots = std::min(std::min(item.Attributes.size(), counters.size()), info.Attribute_Count);
    for (std::size_t i = 0; i < slots; ++i) {
        const Adm_Field_Info& row = info.Attributes[i];
        const std::uint64_t n = counters[i];
        if (n > 1)
            Add_Message(item, Error,
                        ":" + Get_Element_Name(info.Name) + std::to_string(p) + ":" + Get_Element_Name(row.Name) + ":" +
                            row.Name + " attribute shall be unique",
                        General);
        // A repeated attribute counts as present once here, because the repetition has already
        // been reported above. Three occurrences therefore give the uniqueness message and are
        // then tested like a single one.
        const std::uint32_t occurrence = n ? 1 : 0;
        // A typeLabel or typeDefinition that is present although rule set 1 does not admit it
        // skips the multiplicity messages of all four sets. Check_Labels judges the values of type
        // labels and definitions with more specific messages.
        const bool label_rules =
            n && !(Adm_Multiplicity_Mask(row.Rules, 1) & 2) &&
            (std::strcmp(row.Name, "typeLabel") == 0 || std::strcmp(row.Name, "typeDefinition") == 0);
        const std::uint32_t all_sets = row.Rules & (row.Rules >> 4) & (row.Rules >> 8) & (row.Rules >> 12);
        // Only a row that fails the combined mask is tested set by set, giving one message for
        // each set that refuses it. The 0x80 bit marks the index as an attribute: attribute 3 is
        // stored as 0x83, whereas Check_Elements stores element row 3 as 3.
        if (!label_rules && !(all_sets & (1U << occurrence)))
            for (std::uint32_t set = 0; set < 4; ++set)
                if (!(Adm_Multiplicity_Mask(row.Rules, set) & (1U << occurrence)))
                    Add_Coded_Message(item, Error, static_cast<std::uint8_t>(0x80 | i), n ? Present : Not_Present, 0,
                                      static_cast<Adm_Constraint_Set>(set));
        if (!n) continue;
        // The presence mask has 64 bits, and shifting by 64 or more would be undefined, so later
        // attributes get no bit.
        if (i < 64) item.Present_Attributes |= std::uint64_t(1) << i;
        const std::string& v = item.Attributes[i];
        // The limit counts UTF-16 units, and 64 is still accepted. Forty two-byte letters make 80
        // bytes and reach the decoding, but are only 40 units and give no warning.
        if (v.size() > 64) {
            if (Utf16_Length(v) > 64)
                Add_Item_Message(item, Warning, kind, p,
                                 std::string(":") + row.Name + ":" + row.Name + " attribute value " + Quoted(v) +
                                     " is long",
                                 General);
        } else if (v.empty()) {
            Add_Item_Message(item, Warning, kind, p,
                             std::string(":") + row.Name + ":" + row.Name + " attribute is present but empty", General);
        }
    }
}

// Like Check_Attributes, this looks at the newest item of the kind. For a block format the
// permitted counts depend on the type of the enclosing channel, so the facts of the last channel
// must already hold that type when a block is checked.
void Check_Elements(Adm_State& state, Adm_Kind kind) {
    const Adm_Kind_Info& info = Adm_Schema[kind];
    Adm_Kind_Items& items = state.Kinds[kind];
    if (items.Items.empty()) return;
    std::uint8_t block_type = 255;
    if (kind == Kind_audioBlockFormat) block_type = state.Last_Channel_Facts().Type;
    Adm_Item& item = items.Items.back();
    const std::uint64_t p = items.Items.size() - 1;
    const std::size_t rows = std::min(item.Elements.size(), info.Element_Count);
    for (std::size_t j = 0; j < rows; ++j) {
        const Adm_Field_Info& row = info.Elements[j];
        const std::size_t m = item.Elements[j].size();
        // Counts are folded into the three cases of the masks: none, one, and 2 for any larger
        // number. Five occurrences thus test bit 2, the same bit as two.
        const std::uint32_t occurrence = m <= 1 ? static_cast<std::uint32_t>(m) : 2;
        // With the masks "3757" and one occurrence, the tested bit is 2: the combined mask 1
        // fails, and the loop then reports only the third set, whose mask is 5. The count passed
        // along is capped at 255 because it is stored in a byte.
        if (!(Mask_Of_All_Sets(kind, j, block_type) & (1U << occurrence)))
            for (std::uint32_t set = 0; set < 4; ++set)
                if (!(Mask_Of(kind, j, set, block_type) & (1U << occurrence)))
                    Add_Coded_Message(item, Error, static_cast<std::uint8_t>(j),
                                      occurrence == 0   ? Not_Present
                                      : occurrence == 1 ? Present
                                                        : Count_Not_Permitted,
                                      static_cast<std::uint8_t>(m > 255 ? 255 : m),
                                      static_cast<Adm_Constraint_Set>(set));
        for (const std::string& v : item.Elements[j]) {
            if (v.size() >= 65 && Utf16_Length(v) >= 65)
                Add_Item_Message(
                    item, Warning, kind, p,
                    std::string(":") + row.Name + ":" + row.Name + " element value " + Quoted(v) + " is long", General);
            else if (v.empty() && kind != Kind_frame && !Skips_Empty_Test(kind, j))
                Add_Item_Message(item, Warning, kind, p,
                                 std::string(":") + row.Name + ":" + row.Name + " element is present but empty",
                                 General);
        }
    }
}

namespace {

void Report_Unknown(Adm_Kind kind, std::uint64_t number, const std::string& name, Adm_Item& item,
                    const char* sub_element, const char* what) {
    // The span only borrows the bytes of the name, which stays alive for the whole call. The name
    // arrives as it stood in the XML, so entities are resolved before it is shown in a message.
    vosk::Xml_Span span{name.data(), static_cast<std::uint32_t>(name.size()), vosk::Xml_Span::Flag_Needs_Decoding};
    std::string decoded;
    // The callback appends instead of assigning, so text delivered in several pieces is joined. It
    // has no capture and gets the target string through the out pointer.
    vosk::Xml_Decode_Entities(&decoded, span, [](void* out, const char* bytes, std::size_t count) {
        static_cast<std::string*>(out)->append(bytes, count);
    });
    // For number 2 and an attribute foo without a sub-element, the message is the element name
    // followed by 2 and then :GeneralCompliance:"foo" attribute is not part of specs.
    std::string message = ":" + Get_Element_Name(Adm_Schema[kind].Name) + std::to_string(number);
    if (sub_element) message += std::string(":") + sub_element;
    message += ":GeneralCompliance:" + Quoted(decoded) + " " + what + " is not part of specs";
    Add_Message(item, Warning, message, General);
}

} // namespace

void Report_Unknown_Attribute(Adm_State&, Adm_Kind kind, std::uint64_t number, const std::string& name, Adm_Item& item,
                              const char* sub_element) {
    Report_Unknown(kind, number, name, item, sub_element, "attribute");
}

void Report_Unknown_Element(Adm_State&, Adm_Kind kind, std::uint64_t number, const std::string& name, Adm_Item& item) {
    Report_Unknown(kind, number, name, item, nullptr, "element");
}

// Returns true when the identifier is malformed, so callers read a false result as permission to
// use fixed positions in the text. A message is added, to the newest item of the list, only when
// both a non-empty list and a location are given; otherwise the call is a plain query.
bool Check_ID_Form(const Adm_State&, const std::string& t, Adm_Kind kind, Adm_Kind_Items* items, const char* location) {
    const char* prefix = Adm_Schema[kind].Id_Prefix ? Adm_Schema[kind].Id_Prefix : "";
    const std::size_t h = std::strlen(prefix);
    const std::uint8_t form = Adm_Id_Form(kind);
    // Bits 0x02 and 0x10 each ask for a first group of eight digits and bit 0x01 for one of four.
    // Bits 2 and 3 pick the length of the second group: 0x04 gives 2, 0x08 gives 4 and both
    // together give 8.
    const std::size_t code_l1 = (form & 0x12) ? 8 : (form & 0x01) ? 4 : 0;
    static constexpr std::size_t second_lengths[4] = {0, 2, 4, 8};
    const std::size_t code_l2 = second_lengths[(form >> 2) & 3];
    std::size_t l1 = code_l1;
    std::size_t l2 = code_l2;
    if (!l1 && !l2) l2 = t.size() > h + 1 ? t.size() - h - 1 : 0;
    // The groups of a frame identifier can vary in length, so the text itself decides: no
    // underscore at position 11 means a first group of 11 digits, and an underscore third from the
    // end means a second group of two. The length test keeps both positions inside the text.
    if (kind == Kind_frameFormat && t.size() >= 14) {
        if (t[11] != '_') l1 = 11;
        if (t[t.size() - 3] == '_') l2 = 2;
    }
    // Each group that is present costs its digits plus one underscore. A two-letter prefix with
    // groups of eight and two digits gives 2 + 9 + 3 = 14, as in AT_00031001_01.
    const std::size_t expected = h + (l1 ? l1 + 1 : 0) + (l2 ? l2 + 1 : 0);
    // The length is compared first, so the positions read afterwards lie inside the text. Keep
    // this order when adding conditions.
    bool valid = t.size() == expected && t.compare(0, h, prefix) == 0 && t[h] == '_' && Is_Hex_Digits(t, h + 1, l1);
    if (valid && l2) valid = t[h + 1 + l1] == '_' && Is_Hex_Digits(t, h + 2 + l1, l2);
    if (valid || !items || !location || items->Items.empty()) return !valid;

    // The placeholders describe the form in the schema. For the prefix AT with groups of eight and
    // two digits the text reads "AT_yyyyxxxx_zz form, yyyyxxxx and zz being hexadecimal digits".
    std::string first;
    if (form & 0x02) first += "yyyyxxxx";
    if (form & 0x01) first += "wwww";
    if (form & 0x10) first += "vvvvvvvv";
    const std::string second(code_l2, 'z');
    const bool both = !first.empty() && !second.empty();
    std::string where(location);
    const std::size_t colon = where.find(':');
    // The item's index goes in front of the first colon: with five items in the list, a location
    // a:b becomes a4:b.
    if (colon != std::string::npos) where.insert(colon, std::to_string(items->Items.size() - 1));
    std::string message = ":" + where + ":" + Quoted(t) + " is not a valid form (" + prefix + "_" + first +
                          (both ? "_" : "") + second + " form, " + first + (both ? " and " : "") + second +
                          " being hexadecimal digits)";
    items->Items.back().Messages[Error][General].push_back(message);
    return true;
}

// Applies the narrower value ranges of the Dolby Atmos master set, and does nothing for other
// documents. Malformed identifiers are left out here, because the substrings below rely on the
// positions that Check_ID_Form has confirmed.
void Check_ID_Values(Adm_State& state, Adm_Kind kind, std::uint64_t number) {
    if (!state.Atmos_Master || number >= state.Kinds[kind].Items.size()) return;
    Adm_Item& item = state.Kinds[kind].Items[number];
    const std::string& id = Id_Of(item);
    if (Check_ID_Form(state, id, kind)) return;
    const std::size_t h = std::strlen(Adm_Schema[kind].Id_Prefix);
    // The message head ends in the bare name, and each message continues with "ID attribute". For
    // a track UID, "U" therefore gives ":UID:UID attribute".
    const std::string e = kind == Kind_audioTrackUID ? "U" : Get_Element_Name(Adm_Schema[kind].Name, true);
    const std::string head = ":" + e + "ID:" + e;
    const std::uint8_t form = Adm_Id_Form(kind);
    if (form & 0x02) {
        const std::string xxxx = id.substr(h + 5, 4);
        // A leading zero covers everything up to 0FFF, so together with the exact text 1000 this
        // refuses all values below 1001 without converting the digits.
        if (xxxx[0] == '0' || xxxx == "1000")
            Add_Item_Message(item, Error, kind, number,
                             head + "ID attribute xxxx value " + Quoted(xxxx) +
                                 " is not permitted, permitted values are \"1001\" to \"FFFF\"",
                             Atmos_Master_1_0);
    }
    if (form & 0x01) {
        const std::string wwww = id.substr(h + 1, 4);
        const long v = Hex_Number(wwww, 0, 4);
        std::string low = "1001";
        std::string high = "FFFF";
        // Objects may use 1001 to 1080, or 100b to 1080 when their type is 2, the index of
        // "Objects" in Type_Names. That type comes from the referenced pack format, so the pack
        // formats must have been read before this check.
        if (kind == Kind_audioObject) {
            high = "1080";
            if (Get_Item_Type(state, kind, number) == 2) low = "100b";
        } else if (kind == Kind_audioProgramme) {
            high = "1001";
        }
        const long low_value = Hex_Number(low, 0, 4);
        const long high_value = Hex_Number(high, 0, 4);
        // An item is tested only while its index fits into the number of permitted values. For
        // 1001 to 1080 the difference is 127, so items 0 to 127 are tested; from 100b it is 117.
        // For programmes it is 0, so only the first one is held to 1001.
        if (static_cast<long>(number) <= high_value - low_value && (v < low_value || v > high_value))
            Add_Item_Message(item, Error, kind, number,
                             head + "ID attribute wwww value " + Quoted(wwww) + " is not permitted" +
                                 (low == "100b" ? " due to the Objects typed object" : "") + ", permitted values are " +
                                 Quoted(low) + " to " + Quoted(high),
                             Atmos_Master_1_0);
    }
    if ((form & 0x04) && !(form & 0x08)) {
        // Position 12 is the two-letter prefix, an underscore, eight digits and the second
        // underscore: 2 + 1 + 8 + 1.
        const std::string zz = id.substr(12, 2);
        if (zz != "01")
            Add_Item_Message(item, Error, kind, number,
                             head + "ID attribute zz value " + Quoted(zz) +
                                 " is not permitted, permitted value is \"01\"",
                             Atmos_Master_1_0);
    }
    if ((form & 0x10) && id.compare(h + 1, 8, "00000000") == 0)
        Add_Item_Message(item, Error, kind, number,
                         head + "ID attribute vvvvvvvv value \"00000000\" is not permitted, permitted values are "
                                "\"00000001\" to \"FFFFFFFF\"",
                         Atmos_Master_1_0);
}

// Checks each reference in one sub-element list of an item against the items of the target kind.
// Those are looked up in the state, so the target items must already be there, or valid references
// would be reported as unmatched.
void Check_IDRefs(Adm_State& state, Adm_Kind source, std::uint64_t number, std::size_t list, Adm_Kind target) {
    if (number >= state.Kinds[source].Items.size()) return;
    Adm_Item& item = state.Kinds[source].Items[number];
    // Nothing referenced, nothing to resolve (most tracks of a sparse track list).
    if (list >= item.Elements.size() || item.Elements[list].empty()) return;
    const std::size_t h = Adm_Schema[target].Id_Prefix ? std::strlen(Adm_Schema[target].Id_Prefix) : 0;
    const std::uint8_t target_form = Adm_Id_Form(target);
    const std::string ref_name = Ref_Element(target);
    // Keeps an unknown common definition value from being reported twice within one list.
    // References that cannot be resolved are reported each time they occur.
    std::set<long> reported;
    const std::vector<std::string> references = item.Elements[list]; // messages may be added to the item
    for (const std::string& r : references) {
        // A track format and its stream format, and a stream format and its channel format, are
        // expected to share their yyyyxxxx digits. AT_00031001_01 referring to AS_00031002 is
        // reported, because 00031001 and 00031002 differ. Both identifiers must be well formed
        // first, as the digits are read from position 3, after a two-letter prefix and an
        // underscore.
        if ((source == Kind_audioTrackFormat && target == Kind_audioStreamFormat) ||
            (source == Kind_audioStreamFormat && target == Kind_audioChannelFormat)) {
            const std::string& own = Id_Of(item);
            if (!Check_ID_Form(state, own, source) && !Check_ID_Form(state, r, target) &&
                own.compare(3, 8, r, 3, 8) != 0) {
                std::string text = ":" + ref_name + ":" + ref_name + " subelement with yyyyxxxx value " +
                                   Quoted(r.substr(3, 8)) + " not same as " + Id_Attribute(source) +
                                   " attribute yyyyxxxx value " + Quoted(own.substr(3, 8));
                // In an Atmos master the mismatch is an error rather than a warning. The message
                // stays in the General list, so the name of the constraint set is appended to the
                // text by hand.
                if (state.Atmos_Master) text += Constraint_Suffixes[Atmos_Master_1_0];
                Add_Item_Message(item, state.Atmos_Master ? Error : Warning, source, number, text, General);
            }
        }
        // The starting value lies above the common definition range, so a reference whose digits
        // cannot be read goes on to the look-up instead of being taken for a common definition.
        long v = 65535;
        if ((target_form & 0x02) && r.size() >= h + 5) {
            const long x = Hex_Number(r, h + 5, std::min<std::size_t>(4, r.size() - h - 5));
            if (x >= 0) v = x;
        }
        if ((target_form & 0x01) && r.size() >= h + 1) {
            const long w = Hex_Number(r, h + 1, std::min<std::size_t>(4, r.size() - h - 1));
            if (w >= 0) v = w;
        }
        // Values below 0x1000 stand for common definitions, which need not appear in the document.
        // They are compared with the highest known number for the target and never looked up:
        // AP_00010002 gives 2 and stops here, while AP_00031001 gives 0x1001 and must match an
        // item.
        if (v < 0x1000) {
            if (static_cast<std::uint32_t>(v) > Adm_Common_Definition_Limit(target) && reported.insert(v).second)
                Add_Item_Message(item, Warning, source, number,
                                 ":" + ref_name + ":" + ref_name + " value " + Quoted(r) + " is not a known value",
                                 General);
            continue;
        }
        bool resolved = state.Find_Item(target, r) != Adm_State::No_Item;
        const std::size_t underscore = r.rfind('_');
        // Second chance after the plain look-up: a reference with nothing but zeros after its last
        // underscore, such as ATU_00000000, is accepted without any item, and otherwise the part
        // after that underscore is tried alone.
        if (!resolved && underscore != std::string::npos)
            resolved = r.find_first_not_of('0', underscore + 1) == std::string::npos ||
                       state.Find_Item(target, r, Adm_State::Id_Match::Hex_From_Last_Underscore) != Adm_State::No_Item;
        if (!resolved)
            Add_Item_Message(item, Error, source, number,
                             ":" + ref_name + ":" + ref_name + " value " + Quoted(r) + " shall match the " +
                                 Id_Attribute(target) + " attribute of an " +
                                 Get_Element_Name(Adm_Schema[target].Name) + " element",
                             General);
    }
}

namespace {

// Label and Definition are positions in the item's attribute list and must follow the order of the
// schema. Note that the definition comes before the label for pack and channel formats. Is_Type
// selects Type_Names rather than Format_Names.
struct Label_Entry {
    Adm_Kind Kind;
    std::size_t Label;
    std::size_t Definition;
    bool Is_Type;
};
// Check_Labels picks a row by its position and does not compare the row's kind with the kind it is
// given, so the order here is part of what its callers rely on.
constexpr Label_Entry Label_Entries[5] = {{Kind_audioTrack, 1, 2, false},
                                          {Kind_audioPackFormat, 3, 2, true},
                                          {Kind_audioChannelFormat, 3, 2, true},
                                          {Kind_audioTrackFormat, 4, 5, false},
                                          {Kind_audioStreamFormat, 4, 5, false}};
// The position plus one is the label value: "Objects" at index 2 corresponds to 0003.
// Get_Item_Type returns the index itself, which also selects the row of Block_Masks, so the order
// must not change.
constexpr const char* Type_Names[5] = {"DirectSpeakers", "Matrix", "Objects", "HOA", "Binaural"};
constexpr const char* Format_Names[1] = {"PCM"};

} // namespace

// Compares label, definition and identifier with each other. The variable v carries the term
// number through the steps: taken from the label if that is readable, else from the definition,
// and -1 if neither gives one. Check_Attributes must have run on the item before, since presence
// is read from its bits.
void Check_Labels(Adm_State& state, Adm_Kind kind, std::uint64_t n, std::size_t entry_index) {
    if (entry_index >= 5 || n >= state.Kinds[kind].Items.size()) return;
    const Label_Entry& entry = Label_Entries[entry_index];
    Adm_Item& p = state.Kinds[kind].Items[n];
    if (entry.Definition >= p.Attributes.size() || entry.Label >= p.Attributes.size()) return;
    const char* const* table = entry.Is_Type ? Type_Names : Format_Names;
    // This is the length of the chosen table and bounds each access to it, so it has to change
    // together with Type_Names or Format_Names.
    const long c = entry.Is_Type ? 5 : 1;
    // Made once: the check runs for every track of a long track list.
    static const std::string names[4] = {"typeLabel", "typeDefinition", "formatLabel", "formatDefinition"};
    const std::string& ln = names[entry.Is_Type ? 0 : 2];
    const std::string& dn = names[entry.Is_Type ? 1 : 3];
    // Presence comes from the recorded bits and not from the text, so an attribute that is present
    // but empty is still checked: an empty label is reported as an invalid form.
    const bool has_l = (p.Present_Attributes >> entry.Label) & 1;
    const bool has_d = (p.Present_Attributes >> entry.Definition) & 1;
    const std::string& l = p.Attributes[entry.Label];
    const std::string& d = p.Attributes[entry.Definition];
    long v = -1;
    if (has_l) {
        if (l.size() == 4 && Is_Hex_Digits(l, 0, 4)) {
            v = Hex_Number(l, 0, 4);
            if (v <= c) {
                // The lower bound keeps a label of 0000 from reading the table at index -1.
                if (has_d && v >= 1 && d != table[v - 1])
                    Add_Item_Message(p, Error, kind, n,
                                     ":" + dn + ":" + dn + " attribute value " + Quoted(d) + " shall be " +
                                         Quoted(table[v - 1]) + " in order to match the term corresponding to " + ln +
                                         " attribute value " + Quoted(l),
                                     General);
            } else {
                Add_Item_Message(p, Warning, kind, n,
                                 ":" + ln + ":" + ln + " attribute value " + Quoted(l) + " is not a known value",
                                 General);
            }
            if (state.Atmos_Master && (entry.Is_Type ? (v != 1 && v != 3) : v != 1))
                Add_Item_Message(p, Error, kind, n,
                                 ":" + ln + ":" + ln + " attribute value " + Quoted(l) +
                                     (entry.Is_Type ? " is not permitted, permitted values are \"0001\" or \"0003\""
                                                    : " is not permitted, permitted value is \"0001\""),
                                 Atmos_Master_1_0);
        } else {
            Add_Item_Message(p, Error, kind, n,
                             ":" + ln + ":" + ln + " attribute value " + Quoted(l) +
                                 " is not a valid form (yyyy form, yyyy being hexadecimal digits)",
                             General);
        }
    }
    if (has_d) {
        long found = -1;
        for (long i = 0; i < c; ++i)
            if (d == table[i]) found = i + 1;
        if (found > 0) {
            // A contradiction is reported from both sides. With label 0001 and definition
            // "Objects", the block above says the definition shall be "DirectSpeakers", and this
            // one says the label shall be "0003".
            if (v >= 0 && v != found) {
                char digits[24];
                std::snprintf(digits, sizeof(digits), "%04lx", found);
                Add_Item_Message(p, Error, kind, n,
                                 ":" + ln + ":" + ln + " attribute value " + Quoted(l) + " shall be " + Quoted(digits) +
                                     " in order to match the term corresponding to " + dn + " attribute value " +
                                     Quoted(d),
                                 General);
            } else if (v < 0) {
                // Without a usable label the definition supplies the number for the identifier
                // test at the end.
                v = found;
            }
        } else {
            Add_Item_Message(p, Warning, kind, n,
                             ":" + dn + ":" + dn + " attribute value " + Quoted(d) + " is not a known value", General);
        }
        // The text is tested rather than the number found, so in an Atmos master an unknown
        // definition gets this error in addition to the warning above.
        if (state.Atmos_Master && (entry.Is_Type ? (d != "DirectSpeakers" && d != "Objects") : d != "PCM"))
            Add_Item_Message(p, Error, kind, n,
                             ":" + dn + ":" + dn + " attribute value " + Quoted(d) +
                                 (entry.Is_Type ? " is not permitted, permitted values are \"DirectSpeakers\" or "
                                                  "\"Objects\""
                                                : " is not permitted, permitted value is \"PCM\""),
                             Atmos_Master_1_0);
    }
    // The first four digits of a pack or channel format identifier repeat its type: AP_00031001
    // carries 0003, which contradicts a typeLabel of 0001. The test needs a known number and a
    // well-formed identifier, because the digits are cut out by position.
    if (entry.Is_Type && v >= 0 && (Adm_Id_Form(kind) & 0x02) && !Check_ID_Form(state, Id_Of(p), kind)) {
        const std::size_t h = std::strlen(Adm_Schema[kind].Id_Prefix);
        const std::string yyyy = Id_Of(p).substr(h + 1, 4);
        // A label is compared as text, as both sides are written with four digits. When only the
        // definition is present, the digits are converted and compared with the number found for
        // it.
        const bool disagrees = has_l ? l != yyyy : (has_d && Hex_Number(yyyy, 0, 4) != v);
        if (disagrees) {
            const std::string et = Get_Element_Name(Adm_Schema[kind].Name, true);
            Add_Item_Message(p, Error, kind, n,
                             ":" + et + "ID:" + et + "ID attribute yyyy value " + Quoted(yyyy) + " does not match " +
                                 (has_l ? ln + " " + Quoted(l) : dn + " " + Quoted(d)),
                             General);
        }
    }
}

// Gives the zero-based type, or 255 when it is unknown. The label is asked first, then the
// definition, then the digits of the identifier. An object has no label of its own and takes the
// type of its pack format.
std::uint8_t Get_Item_Type(const Adm_State& state, Adm_Kind kind, std::uint64_t n) {
    if (n >= state.Kinds[kind].Items.size()) return 255;
    const Adm_Item& item = state.Kinds[kind].Items[n];
    for (const Label_Entry& entry : Label_Entries) {
        if (entry.Kind != kind) continue;
        static const std::string none;
        const std::string& l = entry.Label < item.Attributes.size() ? item.Attributes[entry.Label] : none;
        const std::string& d = entry.Definition < item.Attributes.size() ? item.Attributes[entry.Definition] : none;
        // A well-formed label settles the matter alone: 0003 gives 2, and 0009 gives 255 even if
        // the definition or the identifier names a known type.
        if (l.size() == 4 && Is_Hex_Digits(l, 0, 4)) {
            const long v = Hex_Number(l, 0, 4) - 1;
            return v >= 0 && v <= 4 ? static_cast<std::uint8_t>(v) : 255;
        }
        for (std::uint8_t i = 0; i < 5 && !d.empty(); ++i)
            if (d == Type_Names[i]) return i;
        if ((Adm_Id_Form(kind) & 0x02) && !Check_ID_Form(state, Id_Of(item), kind)) {
            const std::size_t h = std::strlen(Adm_Schema[kind].Id_Prefix);
            // Digits of 0000 become -1 after the subtraction and are returned as 255, like any
            // number above 5.
            const long v = Hex_Number(Id_Of(item), h + 1, 4) - 1;
            if (v >= -1) return v >= 0 && v <= 4 ? static_cast<std::uint8_t>(v) : 255;
        }
        return 255;
    }
    // The first sub-element list of an object is read as its pack format references, and the first
    // one that resolves decides, even when its own type is unknown. The recursion ends after one
    // level, because pack formats have a row in Label_Entries and return from the loop above.
    if (kind == Kind_audioObject && !item.Elements.empty())
        for (const std::string& ref : item.Elements[0]) {
            const std::size_t k = state.Find_Item(Kind_audioPackFormat, ref);
            if (k != Adm_State::No_Item) return Get_Item_Type(state, Kind_audioPackFormat, k);
        }
    return 255;
}

} // namespace orbicle
