// Dolby E metadata in ADM documents (the "dbmd" element: metadata segments of Dolby E parameters, AC-3 programme
// parameters as in the bit stream information of ATSC A/52, and encoder parameters), and the checks of plain
// unsigned decimal values against a range or a list that its numeric fields go through. Every value finding is an
// error of the Dolby E emission profile.
#include "Adm_Numbers.h"
#include "Adm_State.h"

#include <string>

namespace orbicle {

// Judges the values of the dbmd element while the document is being read. Read_Dbmd walks the
// element and hands each metadataSegment to Read_Element; the Check_ methods of Adm_State then
// look at the last stored item of a kind in Kinds. That makes the order of calls matter: a check
// has to run before another item of its kind is added. Numeric texts end up in Check_Range or
// Check_Element_List, which leave the stored values as they are and add a message to the item for
// each finding.
const std::uint8_t Program_Config_Values[5] = {4, 0, 6, 11, 19};

namespace {

bool Dbmd_Name_Is(const vosk::Xml_Span& span, const char* text) {
    return vosk::Xml_Span_Compare_Text(span, text) == 0;
}

constexpr std::size_t Longest_Description = 32; // bytes of programDescriptionText

// The name goes in twice, first as the path of the finding and then as the subject of its
// sentence. For dialNorm with the text 40 the message starts with ":dialNorm:dialNorm element
// value" and ends with "is not permitted, permitted value is 0 to 31".
std::string Value_Message(const char* name, bool attribute, const std::string& text, const std::string& rest) {
    return std::string(":") + name + ":" + name + (attribute ? " attribute value " : " element value ") +
           In_Quotes(text) + " " + rest;
}

void Check_Range(const std::string& text, std::uint64_t min, std::uint64_t max, Adm_Item& item, const char* name,
                 Adm_Constraint_Set set, bool attribute) {
    // The number has 32 bits and the limits 64, so a max above the 32-bit range works as "no upper
    // limit".
    std::uint32_t number = 0;
    if (!Adm_Read_Decimal(text, number)) {
        Add_Message(item, Error, Value_Message(name, attribute, text, "is malformed"), set);
        return;
    }
    // A max below min switches the range test off: with min 1 and max 0 a text only has to be a
    // readable number.
    if (max < min || (number >= min && number <= max)) return;
    std::string permitted = "is not permitted, permitted value is " + std::to_string(min);
    // With equal limits the message names a single value, as for the segment ID of a dolbyE:
    // "permitted value is 1".
    if (min != max) permitted += " to " + std::to_string(max);
    Add_Message(item, Error, Value_Message(name, attribute, text, permitted), set);
}

bool Present(const Adm_Item& item, std::size_t index) {
    // The bit, not the text, tells whether an attribute was given, so one given with an empty text
    // still counts as present. The limit of 64 comes first because shifting a 64-bit integer by 64
    // or more is undefined.
    return index < 64 && index < item.Attributes.size() && ((item.Present_Attributes >> index) & 1);
}

const std::vector<std::string>& Row(const Adm_Item& item, std::size_t row) {
    return Texts_Of(item, row);
}

// The same row number picks the name in the schema and the texts in the item. The row numbers
// written out in the checks below therefore depend on the order of the schema's Elements; if that
// order changes, they test the wrong element without any sign of it.
const char* Row_Name(Adm_Kind kind, std::size_t row) {
    return Adm_Schema[kind].Elements[row].Name;
}

// The attribute "ID" or "exists" (index 0) of an item, tested when present.
void Check_First_Attribute(Adm_Item& item, Adm_Kind kind, std::uint64_t min, std::uint64_t max) {
    if (Present(item, 0))
        Check_Attribute_Range(item.Attributes[0], min, max, item, Adm_Schema[kind].Attributes[0].Name, DolbyE_Emission);
}

// Rows first to last of an item, each value against min to max.
void Check_Rows(Adm_Item& item, Adm_Kind kind, std::size_t first, std::size_t last, std::uint64_t min,
                std::uint64_t max) {
    for (std::size_t row = first; row <= last; ++row)
        Check_Element_Range(Row(item, row), min, max, item, Row_Name(kind, row), DolbyE_Emission);
}

} // namespace

void Check_Attribute_Range(const std::string& text, std::uint64_t min, std::uint64_t max, Adm_Item& item,
                           const char* name, Adm_Constraint_Set set) {
    Check_Range(text, min, max, item, name, set, true);
}

void Check_Element_Range(const std::vector<std::string>& values, std::uint64_t min, std::uint64_t max, Adm_Item& item,
                         const char* name, Adm_Constraint_Set set, bool last_only) {
    // An element that did not occur gives no message here; these checks judge values, not
    // presence.
    if (values.empty()) return;
    // With last_only, earlier values go untested: for the values 9 and 3 against 0 to 5, only the
    // 3 is looked at and nothing is reported.
    if (last_only) {
        Check_Range(values.back(), min, max, item, name, set, false);
        return;
    }
    for (const std::string& text : values)
        Check_Range(text, min, max, item, name, set, false);
}

void Check_Element_List(const std::vector<std::string>& values, Permitted_List list, Adm_Item& item, const char* name,
                        Adm_Constraint_Set set) {
    // The first entry of a list is its length and the values follow from index 1.
    // Program_Config_Values starts with 4, so 0, 6, 11 and 19 are permitted and the 4 itself is
    // not. A null or zero-length list turns the check off.
    const std::uint8_t count = list ? list[0] : 0;
    if (count == 0) return;
    // Built once, before the values are looked at, since each rejected value quotes the same text,
    // here "0, 6, 11, 19".
    std::string permitted;
    for (std::uint8_t i = 1; i <= count; ++i)
        permitted += (i > 1 ? ", " : "") + std::to_string(list[i]);
    for (const std::string& text : values) {
        std::uint32_t number = 0;
        if (!Adm_Read_Decimal(text, number)) {
            Add_Message(item, Error, Value_Message(name, false, text, "is malformed"), set);
            return;
        }
        bool found = false;
        for (std::uint8_t i = 1; i <= count; ++i)
            found = found || number == list[i];
        if (!found)
            Add_Message(item, Error,
                        Value_Message(name, false, text, "is not permitted, permitted values are " + permitted), set);
    }
}

// Returns -1 when the element is finished or passed over. A positive result from a reader is
// passed up at once, before Leave_Children and the closing checks have run; a call that finds
// Is_New_Element unset goes on with the dbmd item already there instead of adding a second one.
int Adm_State::Read_Dbmd() {
    if (Is_New_Element) {
        if (!Has_Room()) return -1; // passed over with its content
        // Makes sure that a frame item exists before the dbmd item is added, also when none has
        // been stored so far.
        if (Kinds[Kind_frame].Items.empty()) Add_Item(Kind_frame);
        Add_Item(Kind_dbmd);
        // Depths from Levels upward share the last slot, which keeps the index inside the table.
        const std::size_t level = Depth < Levels ? Depth : Levels - 1;
        Reported_Element_Names[level].clear();
    } else if (Kinds[Kind_dbmd].Items.empty()) {
        return -1;
    }
    int result;
    while ((result = Next_Attribute()) == 0) {
        // The attributes of dbmd are not judged.
    }
    if (result > 0) return result;
    Enter_Children();
    while ((result = Next_Element()) == 0) {
        if (!Dbmd_Name_Is(Name, "metadataSegment")) continue; // other children: passed over without a message
        // A result of zero or less needs no handling here, because the loop condition overwrites
        // it with the next Next_Element.
        result = Read_Element(Kind_metadataSegment, Kind_dbmd, 0, true);
        if (result > 0) return result;
    }
    if (result > 0) return result;
    Leave_Children();
    // Reached only when the children have been read to the end, so the element check sees the
    // complete set of segments.
    Check_Elements(*this, Kind_dbmd);
    Lift_Child_Messages(*this, Kind_dbmd);
    return -1;
}

void Adm_State::Check_DolbyE() {
    std::vector<Adm_Item>& segments = Kinds[Kind_metadataSegment].Items;
    std::vector<Adm_Item>& items = Kinds[Kind_dolbyE].Items;
    if (items.empty()) return;
    // The permitted segment ID depends on what the segment holds, so it is tested from the child:
    // 1 for dolbyE, 3 for ac3Program and 11 for encodeParameters. The last segment is taken as the
    // parent.
    if (!segments.empty()) Check_First_Attribute(segments.back(), Kind_metadataSegment, 1, 1);
    Adm_Item& item = items.back();
    Check_First_Attribute(item, Kind_dolbyE, 0, 0);
    Check_Element_List(Row(item, 0), Program_Config_Values, item, Row_Name(Kind_dolbyE, 0), DolbyE_Emission);
    Check_Element_Range(Row(item, 1), 1, 5, item, Row_Name(Kind_dolbyE, 1), DolbyE_Emission);
    // The time code is not a plain number, so it bypasses the range checks and is judged by
    // whether Time_Of can make a known value of it.
    for (const std::string& text : Row(item, 2))
        if (!Time_Of(text).Is_Known_Value())
            Add_Message(item, Error, Value_Message("smpteTimeCode", false, text, "is malformed"), DolbyE_Emission);
}

void Adm_State::Check_Ac3Program() {
    std::vector<Adm_Item>& segments = Kinds[Kind_metadataSegment].Items;
    std::vector<Adm_Item>& items = Kinds[Kind_ac3Program].Items;
    if (items.empty()) return;
    if (!segments.empty()) Check_First_Attribute(segments.back(), Kind_metadataSegment, 3, 3);
    Adm_Item& item = items.back();
    Check_First_Attribute(item, Kind_ac3Program, 0, 7);
    // Rows 11 and 12 are not tested here but in Check_Compression, which also needs the "exists"
    // attribute of compr1 or dynRng1.
    Check_Rows(item, Kind_ac3Program, 1, 3, 0, 3);  // cMixLev, surMixLev, dSurMod
    Check_Rows(item, Kind_ac3Program, 4, 4, 0, 31); // dialNorm
    Check_Rows(item, Kind_ac3Program, 5, 6, 0, 1);  // copyRightB, origBs
    // The size counts bytes, not characters: 31 ASCII letters and one two-byte UTF-8 character
    // make 33 and are reported.
    for (const std::string& text : Row(item, 13))
        if (text.size() > Longest_Description)
            Add_Message(item, Error,
                        Value_Message("programDescriptionText", false, text,
                                      "length is more than " + std::to_string(Longest_Description)),
                        DolbyE_Emission);
}

namespace {

// compr1 and dynRng1: "exists", then the last value kept in the ac3Program (list 11 or 12) when the element says
// it exists or carries a value.
void Check_Compression(Adm_State& state, Adm_Kind kind, std::size_t row) {
    std::vector<Adm_Item>& items = state.Kinds[kind].Items;
    if (items.empty()) return;
    Adm_Item& item = items.back();
    Check_First_Attribute(item, kind, 0, 1);
    std::vector<Adm_Item>& programs = state.Kinds[Kind_ac3Program].Items;
    // Without an "exists" attribute the value is not judged at all.
    if (programs.empty() || !Present(item, 0)) return;
    const std::vector<std::string>& values = Row(programs.back(), row);
    // An "exists" of 0 does not excuse a value that is there: with a last value of 7 the range
    // test still runs and reports it.
    if (item.Attributes[0] != "1" && (values.empty() || values.back().empty())) return;
    // The value is stored in the ac3Program, so the message goes to that item, while a bad
    // "exists" is reported on the compr1 or dynRng1 item.
    Check_Element_Range(values, 0, 5, programs.back(), Row_Name(Kind_ac3Program, row), DolbyE_Emission, true);
}

} // namespace

void Adm_State::Check_Compr1() {
    Check_Compression(*this, Kind_compr1, 11);
}

void Adm_State::Check_DynRng1() {
    Check_Compression(*this, Kind_dynRng1, 12);
}

// The value tests of the other dbmd elements, as each closes.
void Adm_State::Check_Dbmd_Element(Adm_Kind kind) {
    std::vector<Adm_Item>& items = Kinds[kind].Items;
    if (items.empty()) return;
    Adm_Item& item = items.back();
    switch (kind) {
    case Kind_dolbyE:
        Check_DolbyE();
        break;
    case Kind_ac3Program:
        Check_Ac3Program();
        break;
    case Kind_encodeParameters:
        if (!Kinds[Kind_metadataSegment].Items.empty())
            Check_First_Attribute(Kinds[Kind_metadataSegment].Items.back(), Kind_metadataSegment, 11, 11);
        Check_First_Attribute(item, kind, 0, 7);
        Check_Rows(item, kind, 0, 5, 0, 1);
        break;
    case Kind_programInfo:
        // The only range in this switch, apart from the segment ID, that does not start at 0: a
        // text of 1 is reported with "permitted value is 2 to 7".
        Check_Rows(item, kind, 0, 0, 2, 7);
        Check_Rows(item, kind, 1, 1, 0, 7);
        Check_Rows(item, kind, 2, 2, 0, 1);
        break;
    case Kind_langCode:
        Check_First_Attribute(item, kind, 0, 1);
        Check_Rows(item, kind, 0, 0, 0, 127);
        break;
    case Kind_audioProdInfo:
        Check_First_Attribute(item, kind, 0, 1);
        Check_Rows(item, kind, 0, 0, 0, 31);
        Check_Rows(item, kind, 1, 1, 0, 3);
        break;
    case Kind_extBsi1e:
        Check_First_Attribute(item, kind, 0, 1);
        Check_Rows(item, kind, 0, 3, 0, 7);
        Check_Rows(item, kind, 4, 4, 0, 3);
        break;
    case Kind_extBsi2e:
        Check_First_Attribute(item, kind, 0, 1);
        Check_Rows(item, kind, 0, 1, 0, 3);
        Check_Rows(item, kind, 2, 2, 0, 1);
        break;
    default:
        break;
    }
}

} // namespace orbicle
