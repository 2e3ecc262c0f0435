// Metadata boxes: the handler that names the scheme of a "meta" box, the QuickTime key table ("keys", scheme
// "mdta") and the item list ("ilst"), whose items hold a typed value in a "data" box (QuickTime File Format,
// "Metadata"; the iTunes scheme "mdir" adds free-form items named by "mean" and "name"). Values become General
// fields named by the item's code or key; a few keys and items are turned into other fields, and raw colour-look
// and camera audio values of keyed metadata are decoded (Parse_Look_Metadata).
#include "parsers/container/mpeg4/File_Mpeg4.h"

#include "Byte_Order.h"
#include "parsers/shared/Stream_Parsers.h"

#include <algorithm>
#include <cstdlib>
#include <span>
#include <string_view>

namespace orbicle {

namespace {

using vosk::Four_CC;

constexpr std::uint32_t Day_Code = 0xA9646179; // the item "©day"

// Supplies a label for the trace only. Decoding is chosen by the separate switch in Box_data,
// which also handles kinds that have no label here, such as 71. An unlisted kind gives an empty
// string, never null.
const char* Data_Kind_Name(std::uint32_t kind) {
    switch (kind) {
    case 0:
        return "Binary";
    case 1:
        return "UTF8";
    case 2:
        return "UTF16";
    case 3:
        return "Mac String";
    case 14:
        return "Jpeg";
    case 21:
        return "Signed Integer";
    case 22:
        return "Unsigned Integer";
    case 23:
        return "Float 32";
    case 24:
        return "Float 64";
    default:
        return "";
    }
}

// One row of a lookup table. The number is held as text because Box_data has already formatted
// integers as decimal text by the time a table is searched.
struct Number_Text {
    std::string_view Number;
    const char16_t* Text;
};

// A number that is not listed here is reported as "Unknown Type" by Fill_Itunes_Metadata, so a
// missing row loses the number itself.
constexpr Number_Text Content_Types[] = {
    {"0", u"Movie"},      {"1", u"Music"},    {"2", u"Audiobook"}, {"5", u"Whacked Bookmark"}, {"6", u"Music Video"},
    {"9", u"Short Film"}, {"10", u"TV Show"}, {"11", u"Booklet"},  {"14", u"Ringtone"},        {"21", u"Podcast"},
};

// iTunes store front numbers.
constexpr Number_Text Store_Countries[] = {
    {"143441", u"United States"},
    {"143442", u"France"},
    {"143443", u"Germany"},
    {"143444", u"United Kingdom"},
    {"143445", u"Austria"},
    {"143446", u"Belgium"},
    {"143447", u"Finland"},
    {"143448", u"Greece"},
    {"143449", u"Ireland"},
    {"143450", u"Italy"},
    {"143451", u"Luxembourg"},
    {"143452", u"Netherlands"},
    {"143453", u"Portugal"},
    {"143454", u"Spain"},
    {"143455", u"Canada"},
    {"143456", u"Sweden"},
    {"143457", u"Norway"},
    {"143458", u"Denmark"},
    {"143459", u"Switzerland"},
    {"143460", u"Australia"},
    {"143461", u"New Zealand"},
    {"143462", u"Japan"},
    {"143463", u"Hong Kong"},
    {"143464", u"Singapore"},
    {"143466", u"South Korea"},
    {"143467", u"India"},
    {"143468", u"Mexico"},
    {"143469", u"Russia"},
    {"143470", u"Taiwan"},
    {"143471", u"Vietnam"},
    {"143473", u"Malaysia"},
    {"143474", u"Philippines"},
    {"143475", u"Thailand"},
    {"143476", u"Indonesia"},
    {"143479", u"Saudi Arabia"},
    {"143480", u"Turkey"},
    {"143481", u"United Arab Emirates"},
    {"143482", u"Hungary"},
    {"143483", u"Chile"},
    {"143485", u"Panama"},
    {"143487", u"Romania"},
    {"143488", u"Maldives"},
    {"143489", u"Czech Republic"},
    {"143492", u"Ukraine"},
    {"143494", u"Croatia"},
    {"143495", u"Costa Rica"},
    {"143498", u"Qatar"},
    {"143501", u"Colombia"},
    {"143502", u"Venezuela"},
    {"143503", u"Brazil"},
    {"143504", u"Guatemala"},
    {"143505", u"Argentina"},
    {"143506", u"El Salvador"},
    {"143507", u"Peru"},
    {"143508", u"Dominican Republic"},
    {"143509", u"Ecuador"},
    {"143510", u"Honduras"},
    {"143511", u"Jamaica"},
    {"143512", u"Nicaragua"},
    {"143513", u"Paraguay"},
    {"143514", u"Uruguay"},
    {"143516", u"Egypt"},
    {"143520", u"Lithuania"},
    {"143526", u"Bulgaria"},
    {"143529", u"Kenya"},
    {"143539", u"The Bahamas"},
    {"143541", u"Barbados"},
    {"143553", u"Guyana"},
    {"143555", u"Belize"},
    {"143556", u"Bolivia"},
    {"143558", u"Iceland"},
    {"143565", u"Belarus"},
    {"143583", u"Fiji Islands"},
    {"143597", u"Papua New Guinea"},
};

// Linear search by exact text: "1" matches but "01" does not. Returns null when nothing matches,
// and each caller picks its own fallback. The returned text points into the static table, so
// nobody has to free it.
const char16_t* Find_Text(std::span<const Number_Text> table, const std::string& number) {
    for (const Number_Text& entry : table)
        if (entry.Number == number) return entry.Text;
    return nullptr;
}

// Keys whose raw values are colour-look or camera audio settings.
constexpr std::string_view Look_Keys[] = {
    "com.apple.proapps.color.asc-cdl",     "com.arri.camera.look.lut3d",
    "com.arri.camera.look.lut3d_with_cdl", "com.arri.camera.look.information",
    "com.arri.camera.look.video_param",    "com.arri.camera.look.video_param_with_target_colorspace",
    "com.arri.camera.audio.Configuration",
};

// The match is exact and case-sensitive. An empty key, which Box_data passes along for an item
// number outside the key table, is not a look key.
bool Is_Look_Key(const std::string& key) {
    return std::find(std::begin(Look_Keys), std::end(Look_Keys), key) != std::end(Look_Keys);
}

// Splits at the first " / ".
std::pair<vosk::WideString, vosk::WideString> Split_Slash(const vosk::WideString& text) {
    // Only the first separator counts, so "a / b / c" gives "a" and "b / c". The 3 added below is
    // the length of the separator. Without a separator the whole text is the first part and the
    // second is empty.
    const std::size_t at = text.find(u" / ");
    if (at == vosk::WideString::npos) return {text, {}};
    return {vosk::WideString(text.substr(0, at)), vosk::WideString(text.substr(at + 3))};
}

bool Starts_With(const vosk::WideString& text, std::u16string_view prefix) {
    return text.size() >= prefix.size() && std::u16string_view(text).substr(0, prefix.size()) == prefix;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Handler, keys and items

void File_Mpeg4::Box_meta_hdlr() {
    Label_Element("Metadata Header");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    Skip_UInt32_BE("Type (Quicktime)");
    std::uint32_t type = 0;
    Read_CharCode4(type, "Metadata type");
    // The scheme is replaced only after a good read, so a truncated header does not overwrite the
    // earlier value with the zero that the local variable starts with.
    if (Is_Element_Usable()) Meta_Handler_Type = type;
    // Manufacturer, flags and flags mask take 4 bytes each, 12 in total. A shorter remainder
    // cannot hold them and is skipped as one block. With exactly 12 bytes the component name is
    // simply empty.
    if (Getter_Bytes_Left() < 12) {
        Skip_Box_Rest("Unknown");
        return;
    }
    Skip_CharCode4("Manufacturer");
    Skip_UInt32_BE("Component reserved flags");
    Skip_UInt32_BE("Component reserved flags mask");
    Skip_Text_UTF8(Getter_Bytes_Left(), "Component type name");
}

// Reads only the header of the key table; the keys themselves are added by Box_mdta. The stored
// count is skipped, because item numbers are checked against the size of Meta_Keys instead.
void File_Mpeg4::Box_meta_keys() {
    Label_Element("Keys");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    if (Meta_Handler_Type == Four_CC("mdta"))
        Skip_UInt32_BE("Count");
    else
        Mark_Data_Untrusted("Bad meta type");
}

void File_Mpeg4::Box_mdta() {
    Label_Element("Name");
    if (Meta_Handler_Type != Four_CC("mdta")) {
        Mark_Data_Untrusted("Bad meta type");
        return;
    }
    std::string key;
    Read_Bytes_AsString(Getter_Bytes_Left(), key, "Value");
    // The order of arrival is what gives a key its number: the third key lands in Meta_Keys[2] and
    // is looked up by the item whose code is 3. Sorting the list or removing duplicates would
    // break that link.
    if (Is_Element_Usable()) Meta_Keys.push_back(std::move(key));
}

void File_Mpeg4::Box_ilst_xxxx() {
    Label_Element("Element");
    // Forgets the name of the previous item, so that a free-form item without its own "name" box
    // does not inherit it.
    Ilst_Item_Name.clear();
}

// The value is shown in the trace but not kept, so free-form items are told apart by their "name"
// alone.
void File_Mpeg4::Box_mean() {
    Label_Element("Mean");
    Skip_UInt32_BE("Unknown");
    Skip_Text_UTF8(Getter_Bytes_Left(), "Value");
}

void File_Mpeg4::Box_ilst_xxxx_name() {
    Label_Element("Name");
    Skip_UInt32_BE("Unknown");
    // Fill_Itunes_Metadata uses this name while the "data" box is being parsed, so it takes effect
    // only if "name" comes before "data" in the item.
    Read_Bytes_AsString(Getter_Bytes_Left(), Ilst_Item_Name, "Value");
}

// Turns one typed value into text, then hands it to the fill routine for the current scheme.
// Pictures, part and track positions, genre numbers and look values are finished inside the switch
// and return early, so they are handled the same way under every scheme that reaches them.
void File_Mpeg4::Box_data() {
    Label_Element("Data");
    // The item's identity is the code of the enclosing box, one level up, not that of "data"
    // itself. Under "mdta" this code is a number, under the other schemes it is four characters.
    const auto code = static_cast<std::uint32_t>(Read_Level_Code(Element_Depth - 1));
    std::uint32_t kind = 0;
    Read_UInt32_BE(kind, "Kind");
    Trace_FieldInfo_Add_Text(Data_Kind_Name(kind));
    Skip_UInt32_BE("Language");
    // Part and track positions are binary structures whatever kind the file declares, so they are
    // forced onto the binary path.
    if (code == Four_CC("disk") || code == Four_CC("trkn")) kind = 0;

    // The key of a keyed item: its code is the 1-based key number.
    std::string key;
    const bool keyed = Meta_Handler_Type == Four_CC("mdta");
    // The bounds check matters because the code comes straight from the file. With two keys, codes
    // 1 and 2 are valid, while 0 or 3 leaves the key empty.
    if (keyed && code != 0 && code <= Meta_Keys.size()) key = Meta_Keys[code - 1];

    // Taken after the 8 bytes of kind and language, so this is the size of the value alone. It
    // selects the integer width and the number of array elements below.
    const std::uint64_t left = Getter_Bytes_Left();
    vosk::WideString value;
    switch (kind) {
    case 0:
        if (code == Four_CC("covr")) {
            Parse_Attached_Picture("moov-meta-covr", {}, u"Cover", {}, true);
            return;
        }
        if (code == Four_CC("disk") || code == Four_CC("trkn")) {
            const bool disk = code == Four_CC("disk");
            std::uint16_t position = 0, total = 0;
            Skip_UInt16_BE("Reserved");
            Read_UInt16_BE(position, "Position");
            Read_UInt16_BE(total, "Total");
            // The structure comes with or without trailing padding. Of 8 bytes, the three fields
            // above use 6 and the last 2 are skipped here; of 6 bytes, nothing remains.
            if (Getter_Bytes_Left() == 2) Skip_UInt16_BE("Reserved");
            if (!Is_Element_Usable()) return;
            // Zero means the number is not given, so no field is made. A track stored as 3 of 0
            // fills the position and leaves out the total.
            if (position)
                Fill_Field_By_Name_UInt16(StreamKind::General, 0, disk ? "Part/Position" : "Track/Position", position,
                                          10, true);
            if (total)
                Fill_Field_By_Name_UInt16(StreamKind::General, 0, disk ? "Part/Position_Total" : "Track/Position_Total",
                                          total, 10, true);
            return;
        }
        if (code == Four_CC("gnre")) {
            // Checked before reading, because a genre of any other size cannot be taken as one
            // 16-bit number.
            if (left != 2) {
                Skip_Box_Rest("Data");
                return;
            }
            std::uint16_t genre = 0;
            Read_UInt16_BE(genre, "Genre");
            // ID3v1 genre numbers, from 1.
            if (Is_Element_Usable() && genre != 0)
                Fill_Field_By_Name_UInt16(StreamKind::General, 0, "Genre", static_cast<std::uint16_t>(genre - 1));
            return;
        }
        if (keyed && Is_Look_Key(key)) {
            Parse_Look_Metadata(key);
            return;
        }
        Skip_Box_Rest("To decode!");
        value = u"(Binary)";
        break;
    case 1:
    case 3:
        // Only the UTF-8 form of the date item goes through date formatting. It needs the raw
        // bytes, which is why it is read separately from other text.
        if (kind == 1 && code == Day_Code) {
            std::string bytes;
            Read_Bytes_AsString(left, bytes, "Value");
            value.Format_Date_From_Text(bytes.data(), bytes.size());
        } else {
            Read_Text_UTF8(left, value, "Value");
        }
        break;
    case 2:
        value = u"UTF-16 encoding not yet supported";
        break;
    case 13:
    case 14:
        // An image is extracted only for the cover item. In other items it is merely noted as
        // binary.
        if (code == Four_CC("covr")) {
            Parse_Attached_Picture("moov-meta-covr", {}, u"Cover", {}, true);
            return;
        }
        value = u"(Binary)";
        break;
    case 21:
    case 76:
    case 22:
    case 77: {
        const bool is_signed = kind == 21 || kind == 76;
        std::uint64_t number = 0;
        switch (left) {
        case 1: {
            std::uint8_t v = 0;
            Read_UInt8(v, "Value");
            // The cast to a signed type of the same width comes first so that the sign extends to
            // 64 bits. The byte 0xFF becomes -1 when signed and stays 255 when unsigned. The wider
            // cases follow the same pattern.
            number = is_signed ? static_cast<std::uint64_t>(static_cast<std::int8_t>(v)) : v;
            break;
        }
        case 2: {
            std::uint16_t v = 0;
            Read_UInt16_BE(v, "Value");
            number = is_signed ? static_cast<std::uint64_t>(static_cast<std::int16_t>(v)) : v;
            break;
        }
        case 4: {
            std::uint32_t v = 0;
            Read_UInt32_BE(v, "Value");
            number = is_signed ? static_cast<std::uint64_t>(static_cast<std::int32_t>(v)) : v;
            break;
        }
        case 8:
            Read_UInt64_BE(number, "Value");
            break;
        default:
            value = u"Unknown kind of integer value!";
            break;
        }
        // Repeats the accepted widths so that the message set for other sizes is kept. A 3-byte
        // integer, for example, would otherwise be replaced by "0".
        if (left == 1 || left == 2 || left == 4 || left == 8)
            value = is_signed ? vosk::WideString().Format_Int64s(static_cast<std::int64_t>(number))
                              : vosk::Make_WideString_Int64u(number);
        break;
    }
    case 23: {
        float number = 0;
        Read_Float32_BE(number, "Data");
        value.Format_Float32(number, 3);
        break;
    }
    case 24: {
        double number = 0;
        Read_Float64_BE(number, "Data");
        value.Format_Float64(number, 3);
        break;
    }
    case 71:
        // An array of 32-bit floats joined by commas without spaces, each with three decimals. The
        // division rounds down, so 16 bytes give four numbers and 18 bytes also give four. An
        // empty array gives an empty text.
        for (std::uint64_t i = 0; i < left / 4; ++i) {
            float number = 0;
            Read_Float32_BE(number, "Element");
            if (i) value += u',';
            value += vosk::WideString().Format_Float32(number, 3);
        }
        break;
    default:
        value = u"Unknown kind of value!";
        break;
    }
    // Stops here if a read above failed, so a half-read or default value never reaches the fields.
    if (!Is_Element_Usable()) return;

    if (Meta_Handler_Type == Four_CC("meta")) {
        std::string name;
        Map_Ilst_Code_Name(name, code);
        if (!name.empty()) Fill_Field_By_Name(StreamKind::General, 0, name.c_str(), value, true);
    } else if (keyed) {
        // Keyed items carry only a number, so without the key table they cannot be named. The
        // trace gets a marker and the value is dropped.
        if (Meta_Keys.empty()) {
            if (Trace_Active) {
                Push_Element_Named("Keys atom is missing!");
                Pop_Element();
            }
            return;
        }
        std::string name;
        // An out-of-range number leaves the name empty, and Fill_Keyed_Metadata ignores an empty
        // name.
        if (code != 0 && code <= Meta_Keys.size()) Map_Metadata_Key_Name(name, key);
        Fill_Keyed_Metadata(name, std::move(value));
    } else if (Meta_Handler_Type == Four_CC("mdir")) {
        Fill_Itunes_Metadata(code, std::move(value));
    }
}

// Receives the name after mapping, so it tests both raw keys and names already translated by
// Map_Metadata_Key_Name. Some values are kept in members instead of becoming fields here. A name
// with no branch of its own is used directly as the field name.
void File_Mpeg4::Fill_Keyed_Metadata(const std::string& name, vosk::WideString value) {
    if (name.empty()) return;
    // Turns "2012:05:01 10:00:00" into "2012-05-01 10:00:00" and leaves the colons of the time
    // alone. The length test comes first because positions 4 and 7 are then read without further
    // checks.
    if (name == "Recorded_Date" && value.size() > 9 && value[4] == u':' && value[7] == u':') value[4] = value[7] = u'-';
    const auto add = [this, &value](const char* field) { Fill_Field_By_Name(StreamKind::General, 0, field, value); };
    if (name == "com.apple.quicktime.version" || name == "com.apple.quicktime.player.version") {
        // Keeps only the part before the first space: "7.6.6 (1709)" gives "7.6.6".
        const std::size_t space = value.find(u' ');
        Quicktime_Version_Text =
            space == vosk::WideString::npos ? vosk::WideString() : vosk::WideString(value.substr(0, space));
    } else if (name == "com.apple.quicktime.comment") {
        Fill_Field_By_Name(StreamKind::General, 0, "Comment", value, true);
    } else if (name == "com.apple.quicktime.description") {
        Fill_Field_By_Name(StreamKind::General, 0, "Description", value, true);
    } else if (name == "com.apple.quicktime.creationdate") {
        add("Recorded_Date");
    } else if (name == "com.apple.quicktime.location.ISO6709" || name == "location" || name == "location-eng") {
        add("Recorded_Location");
    } else if (name == "com.apple.quicktime.make" || name == "com.android.manufacturer") {
        add("Encoded_Hardware_CompanyName");
    } else if (name == "com.apple.quicktime.model" || name == "com.android.model") {
        add("Encoded_Hardware_Name");
    } else if (name == "com.apple.quicktime.software") {
        add("Encoded_Application_Name");
    } else if (name == "Encoded_With") {
        // Avoids entering the same application name twice when it is already present.
        if (Query_Field_By_Name_Ref(StreamKind::General, 0, "Encoded_Application_Name") != value)
            add("Encoded_Application_Name");
    } else if (name == "com.apple.finalcutstudio.media.uuid") {
        add("Media/UUID");
    } else if (name == "com.apple.finalcutstudio.media.history.uuid") {
        add("Media/History/UUID");
    } else if (name == "com.android.capture.fps") {
        // Only remembered here; no field is filled from this branch.
        Capture_Fps_Text = value;
    } else if (name == "com.android.version") {
        Fill_Field_By_Name(StreamKind::General, 0, "Encoded_OperatingSystem_CompanyName", u"Google");
        Fill_Field_By_Name(StreamKind::General, 0, "Encoded_OperatingSystem_Name", u"Android");
        add("Encoded_OperatingSystem_Version");
    } else if (name == "com.universaladid.idregistry" || name == "com.universaladid.idvalue") {
        const bool registry = name == "com.universaladid.idregistry";
        const char* field = registry ? "UniversalAdID_Registry" : "UniversalAdID_Value";
        add(field);
        Set_Field_Options(StreamKind::General, 0, field, "N NTY");
        // The registry and the identifier arrive as separate items in either order. The first
        // finds the other half empty and stops; the second builds the combined text. Registry
        // "REG" and value "A1" give "A1 (REG)" both ways round.
        const vosk::WideString other =
            Query_Field_By_Name(StreamKind::General, 0, registry ? "UniversalAdID_Value" : "UniversalAdID_Registry");
        if (!other.empty()) {
            const vosk::WideString& id = registry ? other : value;
            const vosk::WideString& from = registry ? value : other;
            vosk::WideString text = id;
            text += u" (";
            text += from;
            text += u')';
            Fill_Field_By_Name(StreamKind::General, 0, "UniversalAdID/String", text, true);
            Set_Field_Options(StreamKind::General, 0, "UniversalAdID/String", "Y NTN");
        }
    } else if (name == "DisplayAspectRatio") {
        // The text is stored unchanged first and replaced only if it is a usable ratio: "16:9"
        // becomes "1.778", while "1.85" has no colon and stays as it is.
        Display_Aspect_Ratio_Text = value;
        const std::size_t colon = value.find(u':');
        if (colon != vosk::WideString::npos) {
            const std::string text = value.Encode_Utf8();
            const double width = std::strtod(text.substr(0, text.find(':')).c_str(), nullptr);
            const double height = std::strtod(text.substr(text.find(':') + 1).c_str(), nullptr);
            // A ratio of zero height is kept as written.
            if (height != 0) Display_Aspect_Ratio_Text = vosk::WideString().Format_Float64(width / height, 3);
        }
    } else {
        Fill_Field_By_Name(StreamKind::General, 0, name.c_str(), value, true);
    }
}

// Some items describe the audio encoder and are moved to an audio stream, others have their codes
// turned into words. Clearing the name is the signal that an item is finished and must not also be
// filled as a General field at the end.
void File_Mpeg4::Fill_Itunes_Metadata(std::uint32_t code, vosk::WideString value) {
    std::string name;
    if (code == Four_CC("----")) {
        if (Ilst_Item_Name == "iTunMOVI" && Element_Data_Size > 8) {
            // A property list of the movie's people and studio.
            if (std::unique_ptr<File__Analyze> plist = Make_PropertyList_Parser()) {
                // Box_data has already read the value as text, but the property list parser needs
                // the original bytes. The 8 skips the kind and language words, and the size test
                // above ensures that something follows them.
                const std::uint8_t* const body = Buffer_Data + Buffer_Cursor + 8;
                Start_Sub_Parser(plist.get());
                Feed_Sub_Parser(plist.get(), body, Element_Data_Size - 8);
                Finish_Sub_Parser(plist.get());
                Import_Stream(*plist, StreamKind::General, 0, 0, true);
            }
            // The item ends here even if no property list parser was available, so the raw XML
            // never becomes a field.
            return;
        }
        Map_Metadata_Key_Name(name, Ilst_Item_Name);
    } else {
        Map_Ilst_Code_Name(name, code);
    }

    const std::uint64_t audio = Last_Stream_Position;
    // The remembered position is used as an audio index, so it is checked against the number of
    // audio streams first. Without a match the encoder details are dropped, as the name is cleared
    // either way.
    const bool has_audio = audio < Count_Streams(StreamKind::Audio);
    if (name == "Encoded_Application" && Starts_With(value, u"Nero AAC codec")) {
        const auto [library, version] = Split_Slash(value);
        if (has_audio) {
            Fill_Field_By_Name(StreamKind::Audio, audio, "Encoded_Library_Name", library, true);
            Fill_Field_By_Name(StreamKind::Audio, audio, "Encoded_Library_Version", version, true);
        }
        name.clear();
    } else if (name == "cdec" && Starts_With(value, u"ndaudio ")) {
        const auto [version, settings] = Split_Slash(value);
        if (has_audio) {
            Fill_Field_By_Name(StreamKind::Audio, audio, "Encoded_Library_Name", u"Nero AAC codec", true);
            // The length test is needed even though the prefix was matched: in "ndaudio / x" the
            // space belongs to the separator, leaving 7 characters, and substr(8) would throw.
            Fill_Field_By_Name(StreamKind::Audio, audio, "Encoded_Library_Version",
                               vosk::WideString(version.size() > 8 ? version.substr(8) : std::u16string()), true);
            Fill_Field_By_Name(StreamKind::Audio, audio, "Encoded_Library_Settings", settings, true);
        }
        name.clear();
    } else if (name == "Compilation" || name == "HDVideo" || name == "iTunesU" || name == "Podcast") {
        // These are flags: "1" becomes "Yes" and anything else an empty value.
        value = value == u"1" ? vosk::WideString(u"Yes") : vosk::WideString();
    } else if (name == "BPM") {
        if (value == u"0") value.clear();
    } else if (name == "ContentType") {
        const char16_t* text = Find_Text(Content_Types, value.Encode_Utf8());
        value = text ? text : u"Unknown Type";
        Fill_Field_By_Name(StreamKind::General, 0, "ContentType", value);
    } else if (name == "AppleStoreAccountType") {
        value = value == u"0" ? u"iTunes" : u"AOL";
        Fill_Field_By_Name(StreamKind::General, 0, "ServiceName", value);
    } else if (name == "Rating") {
        // Any value other than "0" and "2" counts as explicit, so both "1" and "4" give
        // "Explicit".
        value = value == u"0" ? u"None" : value == u"2" ? u"Clean" : u"Explicit";
    } else if (name == "AppleStoreCountry") {
        // An unlisted store keeps its number as the value, unlike an unlisted content type.
        if (const char16_t* country = Find_Text(Store_Countries, value.Encode_Utf8())) value = country;
    } else if (name == "DISCSUBTITLE") {
        // Stored under "Part" instead of its own name, which is then cleared to prevent a second
        // field.
        Fill_Field_By_Name(StreamKind::General, 0, "Part", value);
        name.clear();
    }
    if (name.empty()) return;
    Trace_ElementInfo_Add_String(name);
    // Skips a value the field already holds, including one filled by a branch above. An emptied
    // value, such as a BPM of "0", likewise adds nothing to an empty field.
    if (Query_Field_By_Name_Ref(StreamKind::General, 0, name.c_str()) != value)
        Fill_Field_By_Name(StreamKind::General, 0, name.c_str(), value);
}

} // namespace orbicle
