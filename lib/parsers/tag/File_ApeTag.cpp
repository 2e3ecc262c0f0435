/*
 * Turns an APE tag into fields and pictures. The optional header block is consumed once; after
 * that each element has its header read to find its size and its payload read to fill a field. The
 * element header leaves the key, the binary flag and the footer flag in members, and the payload
 * step works from those, so the two steps must stay paired. An item is either a text value, mapped
 * through the key table or the special cases after it, or a cover that goes to the picture code. A
 * block with the preamble in the place of an item ends the parse.
 */
#include "parsers/tag/File_ApeTag.h"

#include "parsers/tag/File_Id3v2.h"

#include <cstring>

namespace orbicle {

namespace {
// Header and footer take the same 32 bytes: 8 of preamble, four numbers of 4 bytes and 8 reserved.
constexpr std::uint64_t Block_Size = 32;

// Cover items; the row is the picture type.
const char* const Cover_Keys[] = {
    "Cover Art (Other)",
    "Cover Art (Png Icon)",
    "Cover Art (Icon)",
    "Cover Art (Front)",
    "Cover Art (Back)",
    "Cover Art (Leaflet)",
    "Cover Art (Media)",
    "Cover Art (Lead Artist)",
    "Cover Art (Artist)",
    "Cover Art (Conductor)",
    "Cover Art (Band)",
    "Cover Art (Composer)",
    "Cover Art (Lyricist)",
    "Cover Art (Recording Location)",
    "Cover Art (During Recording)",
    "Cover Art (During Performance)",
    "Cover Art (Video Capture)",
    "Cover Art (Fish)",
    "Cover Art (Illustration)",
    "Cover Art (Band Logotype)",
    "Cover Art (Publisher Logotype)",
};

struct Key_Field {
    const char* Key;
    const char* Field;
};

// Keys stand here in capitals because the item's key is raised to capitals before the search.
// Several keys may lead to one field, as ARTIST and BAND both do to Performer.
const Key_Field General_Keys[] = {
    {"ALBUM", "Album"},
    {"ALBUM ARTIST", "Album/Performer"},
    {"ARTIST", "Performer"},
    {"BAND", "Performer"},
    {"AUTHOR", "WrittenBy"},
    {"COMMENT", "Comment"},
    {"COMMENTS", "Comment"},
    {"COMPOSER", "Composer"},
    {"CONTENTGROUP", "Genre"},
    {"GENRE", "Genre"},
    {"CONTENT GROUP DESCRIPTION", "Title"},
    {"TITLE", "Title"},
    {"COPYRIGHT", "Copyright"},
    {"DISCSUBTITLE", "Part"},
    {"ENCODEDBY", "EncodedBy"},
    {"LABEL", "Label"},
    {"LYRICS", "Lyrics"},
    {"UNSYNCEDLYRICS", "Lyrics"},
    {"LYRICIST", "Lyricist"},
    {"ORIGARTIST", "Original/Performer"},
    {"ORIGINAL ARTIST(S)/PERFORMER(S)", "Original/Performer"},
    {"ORIGINAL ALBUM/MOVIE/SHOW TITLE", "Original/Album"},
    {"PUBLISHER", "Publisher"},
    {"WWW", "Title/Url"},
    {"YEAR", "Recorded_Date"},
    {"DATE", "Recorded_Date"},
};
} // namespace

// Serves the header and the footer alike, as their layouts are equal. The values are only traced;
// none of them steers the parse.
void File_ApeTag::Read_Header_Fields() {
    Skip_CharCode8("Preamble");
    Skip_UInt32_LE("Version");
    Skip_UInt32_LE("Size");
    Skip_UInt32_LE("Count");
    std::uint32_t flags = 0;
    Read_UInt32_LE(flags, "Flags");
    Skip_Flag_Bit(flags, 0, "Read Only");
    Skip_Flag_Bit(flags, 1, "Binary");
    Skip_Flag_Bit(flags, 2, "Locator of external stored information");
    Skip_Flag_Bit(flags, 29, "Is the header");
    Skip_Flag_Bit(flags, 30, "Contains a footer");
    Skip_Flag_Bit(flags, 31, "Contains a header");
    Skip_UInt64_LE("Reserved");
}

void File_ApeTag::Read_File_Header() {
    // Without the preamble nothing is consumed, and the first item starts right here.
    if (Getter_Bytes_Left() >= 8 && std::memcmp(Getter_Position(), "APETAGEX", 8) == 0) Read_Header_Fields();
    if (!Is_Element_Usable()) return;
    Accept_Parser("ApeTag");
    // The language and gain items fill Audio stream 0, so it is created before any item is read.
    Create_Stream(StreamKind::Audio);
}

bool File_ApeTag::Test_Element_Header() {
    // Every tag element is followed by the footer or is the footer, so 32 bytes can be asked for
    // even before a short item. This also keeps the 8-byte compare and the two 4-byte reads of the
    // item header inside the buffer.
    return Getter_Bytes_Left() >= Block_Size;
}

void File_ApeTag::Read_Element_Header() {
    if (std::memcmp(Getter_Position(), "APETAGEX", 8) == 0) {
        Footer = true;
        Set_Header_Code_Named(0, "File Footer");
        // Only the size is set here; the payload step reads the 32 bytes.
        Set_Header_Size(Block_Size);
        return;
    }
    Footer = false;
    std::uint32_t length = 0, flags = 0;
    Read_UInt32_LE(length, "Length");
    Read_UInt32_LE(flags, "Flags");
    Binary = (flags & 0x2) != 0;
    // The key's zero byte is looked for only inside the bytes given.
    const std::uint8_t* bytes = Getter_Position();
    const std::uint64_t left = Getter_Bytes_Left();
    const void* zero = std::memchr(bytes, 0, left);
    if (!zero) return Mark_Element_Waiting();
    const std::uint64_t key_size = static_cast<const std::uint8_t*>(zero) - bytes;
    Read_Bytes_AsString(key_size, Key, "Key");
    Skip_UInt8("0x00");
    if (!Is_Element_Usable()) return;
    vosk::WideString name;
    name.Decode_Utf8(Key);
    Set_Header_Code_Named_Wide(0, name);
    // A value longer than what is left of the tag ends with the tag.
    const std::uint64_t header = Element_Read_Offset;
    const std::uint64_t room = Getter_Bytes_Left();
    if (length > room) {
        Add_Conformance_Message("GeneralCompliance", "Item " + Key + " is longer than the tag", 1);
        length = static_cast<std::uint32_t>(room);
    }
    // With the key "Title" and a value of 7 bytes, the header is 4 + 4 + 5 + 1 = 14 bytes and the
    // element 21.
    Set_Header_Size(header + length);
}

void File_ApeTag::Read_Element_Payload() {
    const StreamKind G = StreamKind::General, A = StreamKind::Audio;
    if (Footer) {
        Read_Header_Fields();
        Request_Finish("ApeTag");
        return;
    }

    vosk::WideString value;
    if (Binary && Key.size() > 10 && Key.compare(0, 11, "Cover Art (") == 0) {
        const std::uint8_t* bytes = Getter_Position();
        const std::uint64_t left = Getter_Bytes_Left();
        const void* zero = std::memchr(bytes, 0, left);
        // The picture's file name ends at a zero byte, and the image follows that byte.
        const std::uint64_t name_size = zero ? static_cast<const std::uint8_t*>(zero) - bytes : left;
        vosk::WideString file_name;
        Read_Text_UTF8(name_size, file_name, "Filename");
        Trace_ElementInfo_Add_WideString(file_name);
        Skip_UInt8("zero");
        vosk::WideString type;
        // The key itself stays as the type when no row matches. "Cover Art (Front)" is row 3 and
        // becomes "Cover".
        type.Decode_Utf8(Key);
        for (std::size_t row = 0; row < std::size(Cover_Keys); ++row)
            if (Key == Cover_Keys[row]) type.Decode_Utf8(Get_Id3v2_PictureType_Name(static_cast<std::uint8_t>(row)));
        Parse_Attached_Picture("APEv2", file_name, type, vosk::WideString(), true);
    } else {
        Read_Text_UTF8(Getter_Bytes_Left(), value, "Value");
        Trace_ElementInfo_Add_WideString(value);
    }
    if (!Is_Element_Usable()) return;

    std::string key = Key;
    // Only ASCII letters change, so the bytes of longer UTF-8 characters in a key stay whole.
    for (char& c : key)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (const Key_Field& entry : General_Keys) {
        if (key != entry.Key) continue;
        Fill_Field_By_Name(G, 0, entry.Field, value);
        return;
    }
    if (key == "DISC" || key == "DISK" || key == "TRACK") {
        const bool track = key == "TRACK";
        // Splits at the first slash: "3/12" gives position 3 and total 12. Without a slash the
        // whole value is the position.
        const std::size_t slash = value.find(u'/');
        if (slash != vosk::WideString::npos) {
            Fill_Field_By_Name(G, 0, track ? "Track/Position_Total" : "Part/Position_Total",
                               vosk::WideString(value.substr(slash + 1)));
            Fill_Field_By_Name(G, 0, track ? "Track/Position" : "Part/Position",
                               vosk::WideString(value.substr(0, slash)));
        } else {
            Fill_Field_By_Name(G, 0, track ? "Track/Position" : "Part/Position", value);
        }
    } else if (key == "LANGUAGE") {
        Fill_Field_By_Name(A, 0, "Language", value);
    } else if (key == "MP3GAIN_MINMAX") {
        Fill_Field_By_Name(A, 0, "MP3Gain, Min/Max", value);
    } else if (key == "MP3GAIN_UNDO") {
        Fill_Field_By_Name(A, 0, "MP3Gain, Undo", value);
    } else if (key == "REPLAYGAIN_TRACK_GAIN") {
        Fill_Field_By_Name_Float(A, 0, "ReplayGain_Gain", value.Parse_Float64(), 2, true);
    } else if (key == "REPLAYGAIN_TRACK_PEAK") {
        Fill_Field_By_Name_Float(A, 0, "ReplayGain_Peak", value.Parse_Float64(), 6, true);
    } else if (!(Binary && key.compare(0, 11, "COVER ART (") == 0)) {
        // An unknown key becomes the name of its field, in capitals. The condition keeps covers
        // out of General.
        Fill_Field_By_Name(G, 0, key.c_str(), value);
    }
}

} // namespace orbicle
