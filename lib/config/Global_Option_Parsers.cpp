/*
 * Turns the text values of configuration options into stored settings, and turns several settings
 * back into text or lists of accepted values. The caller passes in the settings to change, and the
 * tables of accepted names here are constant. Parsers that can refuse a value answer an empty text
 * on success and a message on failure. The profile parsers collect into a local result first, so a
 * refused list leaves the old setting in place. The template and trace options depend on each
 * other: XML output with a trace level set selects the trace format, whichever option comes first.
 */
#include "config/Global_Option_Parsers.h"

#include "config/Mpeg4_Audio_Profiles.h"

#include "WideStringList.h"

#include <array>
#include <cstddef>
#include <limits>
#include <string_view>
#include <vector>

namespace orbicle {

namespace {

using vosk::WideString;
using vosk::WideStringList;
using vosk::WideStringTable;

// Splits at every separator, keeping empty items; an empty text has no item. Option values are plain lists: no
// quoting.
std::vector<WideString> Split_Items(const WideString& text, char16_t separator) {
    std::vector<WideString> items;
    if (text.empty()) return items;
    std::size_t start = 0;
    for (;;) {
        // "a,,b" gives three items with an empty one in the middle, and "a," gives two, the last
        // one empty. Callers that count items, such as Apply_CustomMapping, rely on this.
        std::size_t end = text.find(separator, start);
        if (end == WideString::npos) {
            items.emplace_back(text.substr(start));
            return items;
        }
        items.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
}

WideString Join_Items(const std::vector<WideString>& items, const WideString& separator) {
    WideString joined;
    for (std::size_t index = 0; index < items.size(); ++index) {
        // The separator goes between items only, so an empty list gives an empty text and a single
        // item comes back unchanged.
        if (index) joined += separator;
        joined += items[index];
    }
    return joined;
}

WideString Lowered(const WideString& text) {
    WideString lowered(text);
    lowered.Convert_To_Lower();
    return lowered;
}

// The UTF-8 form of the whole text: WideString::Encode_Utf8 stops at a zero unit, which would let a value cut
// short at an embedded zero pass for a valid one.
std::string Utf8_Of(const WideString& text) {
    std::string bytes;
    std::size_t start = 0;
    for (;;) {
        std::size_t zero = text.find(u'\0', start);
        // Each stretch between zero units is encoded by itself and the zero is put back after it.
        // Without this, "cmfc" followed by a zero and more text would be accepted by
        // Apply_Mp4Profile as plain "cmfc".
        bytes +=
            WideString(text.substr(start, zero == WideString::npos ? WideString::npos : zero - start)).Encode_Utf8();
        if (zero == WideString::npos) return bytes;
        bytes.push_back('\0');
        start = zero + 1;
    }
}

std::string Ascii_Lower(std::string text) {
    // Only the bytes of A to Z change, so the bytes of multi-byte UTF-8 characters pass through
    // untouched.
    for (char& byte : text)
        if (byte >= 'A' && byte <= 'Z') byte = static_cast<char>(byte - 'A' + 'a');
    return text;
}

int Hex_Value(char16_t unit) {
    if (unit >= u'0' && unit <= u'9') return unit - u'0';
    if (unit >= u'a' && unit <= u'f') return unit - u'a' + 10;
    if (unit >= u'A' && unit <= u'F') return unit - u'A' + 10;
    // The negative answer marks a unit that is no digit; Read_Digits stops on it.
    return -1;
}

// Reads up to max_digits digits of the base (8 or 16) from the position; answers the count read.
std::size_t Read_Digits(const WideString& text, std::size_t position, std::size_t max_digits, int base,
                        std::uint32_t& value) {
    value = 0;
    std::size_t count = 0;
    while (count < max_digits && position + count < text.size()) {
        int digit = Hex_Value(text[position + count]);
        // A digit too large for the base ends the number like any other character: in base 8, "18"
        // reads as 1 with a count of 1. Callers ask for at most four hexadecimal or three octal
        // digits, so the value stays within 65535 and fits one char16_t.
        if (digit < 0 || digit >= base) break;
        value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
        ++count;
    }
    return count;
}

// Template cells "file://NAME" become the file's text, with CR LF and then LF written as the four characters
// \r\n, so that the template stays one cell.
void Read_Template_Files(WideStringTable& inform) {
    static constexpr std::u16string_view File_Prefix = u"file://";
    for (WideStringList& row : inform) {
        // Only the second cell of a row can name a file. The row length is tested first, since
        // shorter rows have no such cell.
        if (row.size() < 2 || row[1].compare(0, File_Prefix.size(), File_Prefix) != 0) continue;
        WideString text = Read_Option_File(WideString(row[1].substr(File_Prefix.size())));
        // CR LF must be replaced before LF. The other way round, the LF of each pair would be
        // taken alone and its CR left behind in the cell. The text written in the first pass holds
        // no real line feed, so the second pass does not touch it.
        text.Replace_Text(u"\r\n", u"\\r\\n", 0, WideString::Option_All);
        text.Replace_Text(u"\n", u"\\r\\n", 0, WideString::Option_All);
        row[1] = text;
    }
}

// One accepted value of an encoding option and the bits it sets.
struct Encoding_Value {
    const char16_t* Name;
    std::uint64_t Bits;
};

// Sets the bits under mask from one whole, case-insensitive value and leaves the other bits alone.
// An empty value clears the masked bits. An unknown value changes nothing and answers
// "Unsupported".
template <std::size_t Count>
WideString Apply_Encoding(const WideString& value, std::uint64_t& flags, std::uint64_t mask,
                          const std::array<Encoding_Value, Count>& accepted) {
    WideString lowered = Lowered(value);
    if (lowered.empty()) {
        flags &= ~mask;
        return {};
    }
    for (const Encoding_Value& entry : accepted)
        if (lowered == entry.Name) {
            // The mask is cleared before the new bits go in, so values replace each other and do
            // not add up: "zlib" after "zlib+base64" leaves only the zlib bit set.
            flags = (flags & ~mask) | entry.Bits;
            return {};
        }
    return u"Unsupported";
}

// The reverse of Apply_Encoding for the two compression pairs. The texts must stay equal to the
// accepted names, so that an answer can be given back as an option value.
WideString Compression_Text(std::uint64_t flags, std::uint64_t zlib, std::uint64_t base64) {
    bool has_zlib = (flags & zlib) != 0, has_base64 = (flags & base64) != 0;
    if (has_zlib && has_base64) return u"zlib+base64";
    if (has_zlib) return u"zlib";
    if (has_base64) return u"base64";
    return {};
}

// The index of a name here is cast to StreamKind in Apply_Parameter_Visibility, so the order has
// to follow that enumeration.
constexpr std::array<const char16_t*, StreamKind_Count> Stream_Kind_Names = {
    u"General", u"Video", u"Audio", u"Text", u"Other", u"Image", u"Menu",
};

constexpr std::size_t Index_Of_Column(Format_Column column) {
    return static_cast<std::size_t>(column);
}

// An array and not a pointer, so that sizeof gives its length: 23 bytes with the closing zero, 22
// without it.
constexpr char Adm_Profile_Urn_Prefix[] = "urn:ebu:tech:3392:1.0:";

// The delivery and conformance profiles that the MXF and SMPTE ST 337 parsers check, in list order.
constexpr std::array<const char*, 18> Mxf_Profile_Names = {
    "ARD_ZDF",           "ARD_ZDF_HDF-01a",   "ARD_ZDF_HDF-01b",   "ARD_ZDF_HDF-02a", "ARD_ZDF_HDF-02b",
    "ARD_ZDF_HDF-03a",   "ARD_ZDF_HDF-03b",   "ARD_ZDF_SDF-01",    "ARD_ZDF_SDF-02",  "ARD_ZDF_XDF-01",
    "ARD_ZDF_XDF-02",    "SMPTE_ST_2067-2",   "SMPTE_ST_2067-204", "SMPTE_ST_2067-5", "SMPTE_ST_337_2008",
    "SMPTE_ST_337_2015", "SMPTE_ST_337_2016", "SMPTE_ST_337_2019",
};

// Profile names compare upper-cased without "-" and "_": "smpte-st-2067-2" is "SMPTE_ST_2067-2".
std::string Normalized_Mxf_Profile(std::string_view name) {
    std::string normalized;
    for (char byte : name) {
        // "SMPTE_ST_2067-2" becomes "SMPTEST20672". The names in the list stay distinct in this
        // form, so a match is unique; a new name has to keep that true.
        if (byte == '-' || byte == '_') continue;
        normalized.push_back(byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : byte);
    }
    return normalized;
}

// The USAC profile option names code 0, 254 and 255 itself; the other codes by their profile-and-level text.
std::string Usac_Profile_Name(unsigned code) {
    switch (code) {
    case 0:
        return "No Profile";
    case 254:
        return "Unspecified";
    case 255:
        return "No Audio";
    default:
        return Build_Mpeg4_Audio_Profile_Level_Text(static_cast<std::uint8_t>(code));
    }
}

} // namespace

// ---- C escapes ----

WideString Unescape_CString(const WideString& text) {
    // Units that are not part of an escape are copied. No input is refused: a backslash that
    // starts no known escape stays in the result.
    WideString result;
    result.reserve(text.size());
    std::size_t index = 0;
    while (index < text.size()) {
        char16_t unit = text[index];
        // A backslash at the very end has no next unit to look at, so it is copied like a normal
        // character.
        if (unit != u'\\' || index + 1 == text.size()) {
            result.push_back(unit);
            ++index;
            continue;
        }
        char16_t next = text[index + 1];
        // Zero means that no simple escape was found. This works because none of the simple
        // escapes yields zero; the escape for a zero unit, a backslash and 0, is read further down
        // as an octal number.
        char16_t simple = 0;
        switch (next) {
        case u'"':
        case u'\'':
        case u'?':
        case u'\\':
            simple = next;
            break;
        case u'a':
            simple = 7;
            break;
        case u'b':
            simple = 8;
            break;
        case u'f':
            simple = 12;
            break;
        case u'n':
            simple = 10;
            break;
        case u'r':
            simple = 13;
            break;
        case u't':
            simple = 9;
            break;
        case u'v':
            simple = 11;
            break;
        default:
            break;
        }
        if (simple) {
            result.push_back(simple);
            index += 2;
            continue;
        }
        std::uint32_t value = 0;
        std::size_t digits = 0;
        // After x at most two digits are read, and after u or U at most four. So \x41B gives "AB":
        // 41 is the letter A and the B is ordinary text.
        if (next == u'x')
            digits = Read_Digits(text, index + 2, 2, 16, value);
        else if (next == u'u' || next == u'U')
            digits = Read_Digits(text, index + 2, 4, 16, value);
        if (digits) {
            result.push_back(static_cast<char16_t>(value));
            index += 2 + digits;
            continue;
        }
        if (next != u'x' && next != u'u' && next != u'U') {
            // Octal digits follow the backslash directly, so reading starts at index + 1 and not +
            // 2. \101 is 64 + 0 + 1 = 65, the letter A, and in \1012 the final 2 is ordinary text.
            digits = Read_Digits(text, index + 1, 3, 8, value);
            if (digits) {
                result.push_back(static_cast<char16_t>(value));
                index += 1 + digits;
                continue;
            }
        }
        // Not an escape: the backslash stays and the next character is read normally.
        result.push_back(u'\\');
        // Only the backslash is consumed, so \q stays as it is, and \x without a digit keeps both
        // its characters.
        ++index;
    }
    return result;
}

// ---- Output template and trace ----

void Apply_Inform(const WideStringTable& table, Output_Template_Settings settings) {
    // The first cell selects the action. "Details" changes the trace settings and keeps the stored
    // template; otherwise the table becomes the new template, unless it only names a trace format.
    // The settings struct is passed by value, so its members must refer to the caller's data for
    // these changes to last.
    const WideString first = table.Get_Cell(0, 0);
    if (first == u"Details") {
        Apply_Trace_Level(WideStringTable(table.Get_Cell(0, 1)), settings.Trace_Level, settings.Trace_Modificators);
    } else {
        // With a trace asked for, these templates name the trace format and leave the output template alone.
        if (settings.Trace_Level != 0.0F && first == u"XML") {
            settings.Trace_Format = Global_Config::Trace_Format_Xml;
            return;
        }
        if (settings.Trace_Level != 0.0F && first == u"MICRO_XML") {
            settings.Trace_Format = Global_Config::Trace_Format_Micro_Xml;
            return;
        }
        // Any template that gets this far also resets the trace format: KEXML gives the XML trace
        // and everything else the tree. Apply_Trace_Level_Option has to allow for this.
        settings.Trace_Format = first == u"KEXML" ? Global_Config::Trace_Format_Xml : Global_Config::Trace_Format_Tree;
        // The whole table is compared, not just its first cell, so a longer template that merely
        // starts with "Summary" is stored as given.
        if (table.Join_Text() == u"Summary")
            Load_Summary_Templates(settings.Inform);
        else
            settings.Inform = table;
    }
    Read_Template_Files(settings.Inform);
}

// A table of one cell is a numeric level. Any other table, an empty one included, sets the
// modificators and leaves the level as it was.
void Apply_Trace_Level(const WideStringTable& table, float& trace_level, std::uint32_t& trace_modificators) {
    if (table.size() == 1 && table[0].size() == 1) {
        trace_level = table[0][0].Parse_Float32();
        // A level given while no modificator is set turns all of them on; a choice made earlier is
        // kept.
        if (trace_modificators == 0) trace_modificators = ~std::uint32_t(0);
        return;
    }
    // The list form starts from zero, so modificators set earlier are dropped. Rows of another
    // shape or name are skipped, and when Container1 is repeated the last row wins.
    trace_modificators = 0;
    for (const WideStringList& row : table) {
        if (row.size() != 2 || row[0] != u"Container1") continue;
        if (row[1].Parse_Int64u() != 0)
            trace_modificators |= Global_Config::Trace_Modificator_Container1;
        else
            trace_modificators &= ~Global_Config::Trace_Modificator_Container1;
    }
}

void Apply_Trace_Level_Option(const WideStringTable& table, Output_Template_Settings settings) {
    Apply_Trace_Level(table, settings.Trace_Level, settings.Trace_Modificators);
    // The joined text is copied before Apply_Inform empties the template, as it is still needed to
    // choose the trace format.
    const WideString joined = settings.Inform.Join_Text();
    if (joined == u"KEXML") settings.Trace_Format = Global_Config::Trace_Format_Xml;
    if (joined == u"XML" || joined == u"KEXML") {
        Apply_Inform(WideStringTable(), settings);
        // This must come after Apply_Inform, which sets the tree format when it is given an empty
        // table. Set earlier, the XML choice would be lost.
        settings.Trace_Format = Global_Config::Trace_Format_Xml;
    } else if (joined == u"MICRO_XML") {
        Apply_Inform(WideStringTable(), settings);
        settings.Trace_Format = Global_Config::Trace_Format_Micro_Xml;
    }
}

void Apply_Inform_Replace(const WideStringTable& table, WideStringTable& inform_replace) {
    const WideStringTable rows(table); // the same table may be given twice
    // The key is looked up in column 0 and its column 1 is overwritten, so a later row with the
    // same key wins. Rows without exactly two cells are ignored.
    for (const WideStringList& row : rows)
        if (row.size() == 2) inform_replace.Get_Cell_By_Key(row[0], 0, 1) = row[1];
}

// ---- Output and input encodings ----

WideString Apply_Cover_Data(const WideString& value, std::uint64_t& output_flags) {
    static constexpr std::array<Encoding_Value, 1> Accepted = {{{u"base64", Global_Config::Output_Cover_Data_Base64}}};
    return Apply_Encoding(value, output_flags, Global_Config::Output_Cover_Data_Base64, Accepted);
}

WideString Apply_Mesh_Vertex_Data(const WideString& value, std::uint64_t& output_flags) {
    static constexpr std::array<Encoding_Value, 1> Accepted = {{{u"1", Global_Config::Output_Mesh_Vertex_Data}}};
    return Apply_Encoding(value, output_flags, Global_Config::Output_Mesh_Vertex_Data, Accepted);
}

WideString Apply_Inform_Compress(const WideString& value, std::uint64_t& compression_flags) {
    static constexpr std::uint64_t Zlib = Global_Config::Compress_Output_Zlib;
    static constexpr std::uint64_t Base64 = Global_Config::Compress_Output_Base64;
    static constexpr std::array<Encoding_Value, 3> Accepted = {{
        {u"zlib", Zlib},
        {u"base64", Base64},
        {u"zlib+base64", Zlib | Base64},
    }};
    // The mask holds both output bits, so setting one method alone also removes the other. The
    // input bits can share the same flags word, as they are not in this mask.
    return Apply_Encoding(value, compression_flags, Zlib | Base64, Accepted);
}

WideString Apply_Input_Compressed(const WideString& value, std::uint64_t& compression_flags) {
    static constexpr std::uint64_t Zlib = Global_Config::Compress_Input_Zlib;
    static constexpr std::uint64_t Base64 = Global_Config::Compress_Input_Base64;
    static constexpr std::array<Encoding_Value, 3> Accepted = {{
        {u"zlib", Zlib},
        {u"base64", Base64},
        {u"zlib+base64", Zlib | Base64},
    }};
    return Apply_Encoding(value, compression_flags, Zlib | Base64, Accepted);
}

WideString Cover_Data_Text(std::uint64_t output_flags) {
    return (output_flags & Global_Config::Output_Cover_Data_Base64) ? WideString(u"base64") : WideString();
}

WideString Mesh_Vertex_Data_Text(std::uint64_t output_flags) {
    return (output_flags & Global_Config::Output_Mesh_Vertex_Data) ? WideString(u"1") : WideString(u"0");
}

WideString Inform_Compress_Text(std::uint64_t compression_flags) {
    return Compression_Text(compression_flags, Global_Config::Compress_Output_Zlib,
                            Global_Config::Compress_Output_Base64);
}

WideString Input_Compressed_Text(std::uint64_t compression_flags) {
    return Compression_Text(compression_flags, Global_Config::Compress_Input_Zlib,
                            Global_Config::Compress_Input_Base64);
}

// ---- Field visibility ----

WideString Apply_Parameter_Visibility(const WideString& value, char16_t letter,
                                      const Field_Definitions_Access& definitions) {
    // The flags column: first character the default text view, fifth the XML and JSON outputs.
    static constexpr std::size_t Flags_Length = 5;
    // Items are applied one by one, so those before an unknown item keep their new visibility
    // although the call answers an error.
    for (const WideString& item : Split_Items(value, u',')) {
        // The first underscore ends the kind, so later ones belong to the field:
        // "General_Format_String" is field "Format_String" of kind "General". Both parts are
        // compared with their case.
        std::size_t underscore = item.find(u'_');
        WideString kind_name = underscore == WideString::npos ? item : WideString(item.substr(0, underscore));
        WideString field_name = underscore == WideString::npos ? item : WideString(item.substr(underscore + 1));
        std::size_t kind = 0;
        while (kind < StreamKind_Count && kind_name != Stream_Kind_Names[kind])
            ++kind;
        if (kind == StreamKind_Count) return item + u" is unknown";
        WideStringTable& table = definitions(static_cast<StreamKind>(kind));
        std::uint64_t row = table.Find_Row(field_name, Index_Of(InfoColumn::Name));
        if (row == WideStringTable::No_Index) return item + u" is unknown";
        WideStringList& cells = table[row];
        if (cells.size() > Index_Of(InfoColumn::Flags)) {
            WideString& flags = cells[Index_Of(InfoColumn::Flags)];
            // The cell is brought to exactly five characters, which makes both writes below valid.
            // The three characters between the first and the fifth keep their value, or become
            // blanks if the cell was shorter.
            flags.resize(Flags_Length, u' ');
            flags[0] = letter;
            flags[Flags_Length - 1] = letter;
        }
    }
    return {};
}

// ---- Profile constraints ----

std::string Apply_AdmProfile(const WideString& value, Global_Config::Adm_Profile_Setting& adm_profile) {
    static constexpr std::size_t Prefix_Length = sizeof(Adm_Profile_Urn_Prefix) - 1;
    // Each call starts from these values and not from the current setting, so an empty value
    // restores them. If two items set the same member, the later one wins.
    Global_Config::Adm_Profile_Setting result{0, 0xFF, 0xFF};
    for (const WideString& wide_item : Split_Items(Lowered(value), u',')) {
        const std::string item = Utf8_Of(wide_item);
        if (item == "auto") {
            result.Auto = 1;
        } else if (item == "itu-r_bs.2076-0" || item == "itu-r_bs.2076-1" || item == "itu-r_bs.2076-2") {
            // The last character is the version digit, so "itu-r_bs.2076-2" stores 2. The exact
            // comparisons above limit it to 0, 1 or 2.
            result.Version = static_cast<std::uint8_t>(item.back() - '0');
        } else if (item.size() > Prefix_Length && item.compare(0, Prefix_Length, Adm_Profile_Urn_Prefix) == 0 &&
                   item[Prefix_Length] >= '1' && item[Prefix_Length] <= '4') {
            // EBU Tech 3392 profile URN: only the profile digit counts, a version suffix after it is not read.
            result.Profile = static_cast<std::uint8_t>(item[Prefix_Length] - '0');
        } else {
            return "Unknown ADM profile " + item;
        }
    }
    adm_profile = result;
    return {};
}

std::string Apply_Mp4Profile(const WideString& value, std::string& mp4_profile) {
    // Every CMAF brand asks for the same checks: the MP4 parser looks for "cmfc" only.
    std::string result;
    for (const WideString& wide_item : Split_Items(value, u',')) {
        const std::string item = Utf8_Of(wide_item);
        if (item != "cmfc" && item != "cmff" && item != "cmfl" && item != "cmfs" && item != "cmaf")
            return "Unknown MP4 profile " + item;
        result += "cmfc";
    }
    // Reached only when every item was accepted. An empty value has no items and so clears the
    // setting.
    mp4_profile = result;
    return {};
}

std::string Apply_MxfProfile(const WideString& value, std::string& mxf_profile) {
    std::string result;
    for (const WideString& wide_item : Split_Items(value, u',')) {
        const std::string item = Utf8_Of(wide_item);
        // Both sides of the comparison are normalized, but the spelling from the list is what gets
        // stored. Later readers of the setting thus see one form, however the user wrote the name.
        const std::string normalized = Normalized_Mxf_Profile(item);
        const char* match = nullptr;
        for (const char* name : Mxf_Profile_Names)
            if (Normalized_Mxf_Profile(name) == normalized) {
                match = name;
                break;
            }
        if (!match) return "Unknown MXF profile " + item;
        if (!result.empty()) result += ',';
        result += match;
    }
    const std::size_t first_337 = result.find("SMPTE_ST_337_");
    // The second search starts one character after the first hit, so it finds only a further
    // edition. The check runs on the finished list, where the spelling is already uniform.
    if (first_337 != std::string::npos && result.find("SMPTE_ST_337_", first_337 + 1) != std::string::npos)
        return "Only one SMPTE ST 337 edition can be requested";
    mxf_profile = result;
    return {};
}

std::string Apply_UsacProfile(const WideString& value, std::uint8_t& usac_profile) {
    const std::string wanted = Ascii_Lower(Utf8_Of(value));
    // An empty value selects 255, the same code that "No Audio" gives.
    if (wanted.empty()) {
        usac_profile = 255;
        return {};
    }
    // The name is found by building the text of each code in turn. If two codes had the same text,
    // the lower one would be chosen.
    for (unsigned code = 0; code <= 255; ++code) {
        const std::string name = Usac_Profile_Name(code);
        if (!name.empty() && Ascii_Lower(name) == wanted) {
            usac_profile = static_cast<std::uint8_t>(code);
            return {};
        }
    }
    return "Unknown USAC profile " + wanted;
}

WideString AdmProfile_List(const WideString& line_separator) {
    std::vector<WideString> items;
    for (char digit = '1'; digit <= '4'; ++digit) {
        WideString item;
        item.Decode_Utf8(std::string(Adm_Profile_Urn_Prefix) + digit);
        items.push_back(item);
    }
    return Join_Items(items, line_separator);
}

WideString Mp4Profile_List() {
    return u"CMAF";
}

WideString MxfProfile_List(const WideString& line_separator) {
    std::vector<WideString> items;
    for (const char* name : Mxf_Profile_Names)
        items.push_back(WideString().Decode_Utf8(name));
    return Join_Items(items, line_separator);
}

WideString UsacProfile_List(const WideString& line_separator) {
    std::vector<WideString> items{WideString(u"No Profile")};
    // Codes 0, 254 and 255 are written out around this loop, which keeps the list in code order.
    // Their texts must equal those of Usac_Profile_Name, as Apply_UsacProfile compares against
    // these. Codes without a text are left out.
    for (unsigned code = 1; code <= 253; ++code) {
        const std::string name = Usac_Profile_Name(code);
        if (!name.empty()) items.push_back(WideString().Decode_Utf8(name));
    }
    items.emplace_back(u"Unspecified");
    items.emplace_back(u"No Audio");
    return Join_Items(items, line_separator);
}

WideString Profile_List(const WideString& line_separator) {
    return Join_Items({WideString(u"ADM"), WideString(u"MP4"), WideString(u"USAC")}, line_separator);
}

// ---- Conformance and collections ----

WideString Apply_Conformance_Limit(const WideString& value, std::int64_t& conformance_limit) {
    // "inf" in any case is stored as -1.
    if (Lowered(value) == u"inf") {
        conformance_limit = -1;
        return {};
    }
    const std::int64_t limit = value.Parse_Int64s();
    // A result of 0 counts only when the text is exactly "0", which tells a real zero from a text
    // with no number in it; "00" is refused as well. The old limit stays on failure.
    if (limit == 0 && value != u"0") return u"Invalid Conformance_Limit value";
    conformance_limit = limit;
    return {};
}

void Apply_Collection_Trigger(const WideString& value, std::int64_t& collection_trigger) {
    // The test for an empty value must come first, because back() needs at least one character.
    if (!value.empty() && value.back() == u'x') {
        // A count of frames, stored negative; the reading stops at the "x".
        const std::int64_t frames = value.Parse_Int64s();
        // "5x" is stored as -5. The smallest 64-bit number has no positive counterpart, so
        // negating it would overflow; the largest one is used in its place.
        collection_trigger =
            frames == std::numeric_limits<std::int64_t>::min() ? std::numeric_limits<std::int64_t>::max() : -frames;
        return;
    }
    // Seconds to milliseconds in 32-bit float arithmetic, truncated; clamped so that no conversion overflows.
    const float milliseconds = value.Parse_Float32() * 1000.0F;
    // 2 to the power 63 is exact as a float, while the largest int64 is not. The upper test
    // therefore includes the bound itself, and the lower one does not, since -2^63 still fits.
    constexpr float Two_To_63 = 9223372036854775808.0F;
    // Only NaN differs from itself. It has to be caught here, because it would fail both range
    // tests and reach the cast. An ordinary value such as "1.5" ends up as 1500.
    if (milliseconds != milliseconds)
        collection_trigger = 0;
    else if (milliseconds >= Two_To_63)
        collection_trigger = std::numeric_limits<std::int64_t>::max();
    else if (milliseconds < -Two_To_63)
        collection_trigger = std::numeric_limits<std::int64_t>::min();
    else
        collection_trigger = static_cast<std::int64_t>(milliseconds);
}

// An empty value means the same as "supported", and an unknown one leaves the setting unchanged.
WideString Apply_Collection_Display(const WideString& value, std::int32_t& collection_display) {
    const WideString lowered = Lowered(value);
    if (lowered == u"never")
        collection_display = 0;
    else if (lowered == u"needed")
        collection_display = 1;
    else if (lowered == u"supported" || lowered.empty())
        collection_display = 2;
    else if (lowered == u"always")
        collection_display = 3;
    else
        return u"Unknown Collection_Display value";
    return {};
}

// ---- Custom output mappings and external metadata ----

void Apply_CustomMapping(const WideString& value, Custom_Mapping_Table& custom_mapping) {
    const std::vector<WideString> items = Split_Items(value, u',');
    // "a,b,c" stores c under a and then b, replacing an earlier entry for that pair. "a,b," also
    // has three items and stores an empty text. Any other count is ignored without a message.
    if (items.size() == 3) custom_mapping[items[0]][items[1]] = items[2];
}

void Apply_ExternalMetadata(const WideString& value, WideString& external_metadata, const WideString& line_separator) {
    // A single line is added below the text already stored. A value with a line break replaces
    // everything, and an empty value clears it.
    if (!external_metadata.empty() && !value.empty() && value.find_first_of(u"\r\n") == WideString::npos) {
        external_metadata += line_separator;
        external_metadata += value;
    } else {
        external_metadata = value;
    }
}

// ---- Extension filter of folder expansion ----

std::set<WideString> Compute_Known_Extensions(const WideString& parse_only_known_extensions,
                                              Format_List_Table& formats) {
    // An empty setting gives an empty set. Otherwise the set joins the extensions named in the
    // setting with those of the format list, which are used after a leading "1" or when a list
    // item starts with + or -.
    std::set<WideString> result;
    const WideString& setting = parse_only_known_extensions;
    if (setting.empty()) return result;

    bool builtin = false;
    WideString rest = setting;
    if (setting == u"1") {
        builtin = true;
        rest.clear();
    } else if (setting.size() >= 2 && setting[0] == u'1' && (setting[1] == u',' || setting[1] == u';')) {
        builtin = true;
        // The "1" and its separator are cut off and the rest is read as a list of its own, so
        // "1,abc,def" gives the built-in extensions plus abc and def.
        rest = setting.substr(2);
    }

    WideString kind_letters;
    std::set<WideString> excluded;
    if (!rest.empty()) {
        const std::size_t separator = rest.find_first_of(u",;");
        if (separator == WideString::npos) {
            result.insert(rest);
        } else {
            // The first separator found serves for the whole list; the other character is not
            // split at.
            for (const WideString& item : Split_Items(rest, rest[separator])) {
                if (!item.empty() && item[0] == u'+') {
                    // The letters of all + items are collected in one text, and a format is taken
                    // if its kind contains at least one of them. Without such an item, formats of
                    // every kind are taken.
                    kind_letters += item.substr(1);
                    builtin = true;
                } else if (!item.empty() && item[0] == u'-') {
                    // Exclusions act only on the built-in extensions below. An extension also
                    // named without a sign stays in the result, whatever the order of the items.
                    excluded.insert(WideString(item.substr(1)));
                    builtin = true;
                } else {
                    result.insert(item);
                }
            }
        }
    }

    if (builtin) {
        for (const auto& [name, row] : formats.Get_Table()) {
            // Rows too short to have an Extensions cell are skipped. The same test has to cover
            // the read of the Kind cell, so Kind must not come after Extensions.
            if (row.size() <= Index_Of_Column(Format_Column::Extensions)) continue;
            const WideString& kind = row[Index_Of_Column(Format_Column::Kind)];
            if (!kind_letters.empty() && kind.find_first_of(kind_letters) == WideString::npos) continue;
            for (const WideString& extension : Split_Items(row[Index_Of_Column(Format_Column::Extensions)], u' '))
                if (!extension.empty() && !excluded.count(extension)) result.insert(extension);
        }
    }
    return result;
}

WideString Join_Known_Extensions(const std::set<WideString>& extensions) {
    // The set is sorted, so the text does not depend on the order in which the extensions were
    // given.
    return Join_Items(std::vector<WideString>(extensions.begin(), extensions.end()), u",");
}

} // namespace orbicle
