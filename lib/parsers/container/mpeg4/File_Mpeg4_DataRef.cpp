// Where a track's media lie and the small headers of tracks that are neither sound nor picture: the data reference
// with its alias, resource alias, location and name entries (ISO/IEC 14496-12 8.7.2; Apple's Mac OS alias record,
// "Alias Manager" of Inside Macintosh), the generic, time-code and hint media headers, and the Avid atoms below the
// media information and the input map. The alias record and the "RU*A" atom name the file that holds the track's
// media; the name is kept as written (folder and file joined with "/"), and whether it may be opened is decided by
// the referenced-files resolver, which confines it to the movie's own folder.
#include "parsers/container/mpeg4/File_Mpeg4.h"

#include "WideString.h"

#include <string>

namespace orbicle {

namespace {

// Field widths and lengths of a version-2 alias record.
constexpr std::uint8_t Volume_Name_Maximum = 27;
constexpr std::uint8_t File_Name_Maximum = 99;
// The file-name area is 63 bytes; a longer name overlays the fixed fields that follow it.
constexpr std::uint8_t File_Name_Area = 63;
constexpr std::uint16_t Tag_End = 0xFFFF;

struct Alias_Fixed_Field {
    std::uint8_t Start; // from the first byte of the file name
    std::uint8_t Width;
    const char* Name;
};

constexpr Alias_Fixed_Field Alias_Fixed_Fields[] = {
    {63, 4, "file number"},       {67, 4, "file created mac local date"}, {71, 4, "file type name"},
    {75, 4, "file creator name"}, {79, 2, "next level up from alias"},    {81, 2, "next level down to target"},
    {83, 4, "volume attributes"}, {87, 2, "volume file system ID"},       {89, 10, "Reserved"},
};

const char* Alias_Tag_Name(std::uint16_t type) {
    switch (type) {
    case 0:
        return "Directory Name";
    case 1:
        return "Directory IDs";
    case 2:
        return "Absolute Path";
    case 3:
        return "AppleShare Zone Name";
    case 4:
        return "AppleShare Server Name";
    case 5:
        return "AppleShare User Name";
    case 6:
        return "Driver Name";
    case 9:
        return "Revised AppleShare info";
    case 10:
        return "AppleRemoteAccess dialup info";
    case 14:
        return "file name (Unicode)?";
    case 15:
        return "volume name (Unicode)?";
    default:
        return nullptr;
    }
}

} // namespace

void File_Mpeg4::Box_dref() {
    Label_Element("Data Reference");
    if (Wait_For_Leading_Bytes(8)) return;
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    Skip_UInt32_BE("entry_count");
}

void File_Mpeg4::Box_alis() {
    Label_Element("Alias");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    bool internal = false;
    Read_Flag_Bit(flags, 0, internal, "IsInternal");
    if (internal) return;

    Push_Element_Named("Mac OS Alias Record");
    vosk::WideString directory, file;
    Read_Alias_Record(directory, file);
    Pop_Element();
    Skip_Box_Rest("Padding");

    if (!Is_Element_Usable()) return;
    Mpeg4_Track& track = Track(Track_ID_Current);
    if (!track.External_File_Name.empty()) return;
    vosk::WideString name = directory;
    if (!name.empty()) name += u'/';
    name += file;
    track.External_File_Name = std::move(name);
}

void File_Mpeg4::Read_Alias_Record(vosk::WideString& directory, vosk::WideString& file) {
    const std::uint64_t record_start = Element_Read_Offset;
    std::uint16_t record_size = 0, record_version = 0;
    Skip_UInt32_BE("user type name/app creator code");
    Read_UInt16_BE(record_size, "record size");
    Read_UInt16_BE(record_version, "record version");
    if (record_version != 2) {
        Skip_Box_Rest("unknown");
        return;
    }
    std::uint16_t kind = 0;
    Read_UInt16_BE(kind, "alias kind");
    Trace_FieldInfo_Add_Text(kind ? "directory" : "file");
    std::uint8_t volume_length = 0;
    Read_UInt8(volume_length, "volume name string length");
    if (volume_length > Volume_Name_Maximum) volume_length = Volume_Name_Maximum;
    Skip_Text_UTF8(volume_length, "volume name string");
    if (volume_length < Volume_Name_Maximum)
        Skip_Bytes(Volume_Name_Maximum - volume_length, "volume name string padding");
    Skip_UInt32_BE("volume created mac local date");
    Skip_UInt16_BE("file system type");
    Skip_UInt16_BE("drive type");
    Skip_UInt32_BE("parent directory ID");
    std::uint8_t name_length = 0;
    Read_UInt8(name_length, "file name string length");
    if (name_length > File_Name_Maximum) name_length = File_Name_Maximum;
    Read_Text_UTF8(name_length, file, "file name string");

    // The fixed fields that a long name does not overlay; the gap before the first of them is padding.
    bool first = true;
    for (const Alias_Fixed_Field& field : Alias_Fixed_Fields) {
        if (name_length > field.Start) continue;
        if (first && field.Start > name_length)
            Skip_Bytes(field.Start - name_length,
                       name_length < File_Name_Area ? "file name string padding" : "file name string padding (hack)");
        first = false;
        if (field.Width == 2)
            Skip_UInt16_BE(field.Name);
        else if (field.Width == 4)
            Skip_UInt32_BE(field.Name);
        else
            Skip_Bytes(field.Width, field.Name);
    }
    if (first && name_length < File_Name_Maximum)
        Skip_Bytes(File_Name_Maximum - name_length, "file name string padding (hack)");

    // Tagged items up to the record's end, which may not lie beyond the box.
    std::uint64_t record_end = record_start + record_size;
    if (record_end > Element_Data_Size) record_end = Element_Data_Size;
    while (Element_Read_Offset < record_end && Is_Element_Usable()) {
        std::uint16_t type = 0, size = 0;
        Peek_UInt16_BE(type);
        const char* name = Alias_Tag_Name(type);
        if (name)
            Push_Element_Named(name);
        else
            Push_Element_Named(std::to_string(type).c_str());
        Skip_UInt16_BE("type");
        Read_UInt16_BE(size, "size");
        if (type == Tag_End) {
            if (record_end > Element_Read_Offset) Skip_Bytes(record_end - Element_Read_Offset, "Padding");
            Pop_Element();
            break;
        }
        if (type == 0) {
            Read_Text_UTF8(size, directory, "Data");
        } else if (type == 14 || type == 15) {
            // The Unicode names: a count of UTF-16 units before them.
            std::uint16_t count = 0;
            Peek_UInt16_BE(count);
            if (static_cast<std::uint32_t>(count) * 2 + 2 == size) {
                Skip_UInt16_BE("size2");
                if (type == 14)
                    Read_Text_UTF16BE(count * 2U, file, "Data");
                else
                    Skip_Text_UTF16BE(count * 2U, "Data");
            } else {
                Skip_Text_UTF8(size, "Data");
            }
        } else {
            Skip_Text_UTF8(size, "Data");
        }
        if (size % 2) Skip_Bytes(1, "Padding");
        Pop_Element();
    }
}

void File_Mpeg4::Box_rsrc() {
    Label_Element("Resource alias");
    Skip_UInt32_BE("Flags");
}

void File_Mpeg4::Box_url_() {
    Label_Element("Data Location");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    Skip_Text_UTF8(Getter_Bytes_Left(), "location");
}

void File_Mpeg4::Box_urn_() {
    Label_Element("Data Name");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    Skip_Text_UTF8(Getter_Bytes_Left(), "name TODO location after null string");
}

void File_Mpeg4::Box_gmin() {
    Label_Element("Generic Media Info");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    Skip_UInt16_BE("Graphics mode");
    Skip_UInt16_BE("Opcolor (red)");
    Skip_UInt16_BE("Opcolor (green)");
    Skip_UInt16_BE("Opcolor (blue)");
    Skip_UInt16_BE("Balance");
    Skip_UInt16_BE("Reserved");
}

void File_Mpeg4::Box_tcmi() {
    Label_Element("TimeCode Media Information");
    const std::uint64_t payload_size = Element_Data_Size;
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    bool visual = false;
    Read_Flag_Bit(flags, 0, visual, "IsVisual");
    Skip_UInt16_BE("Text font");
    std::uint16_t face = 0;
    Read_UInt16_BE(face, "Text face");
    Skip_Flag_Bit(face, 0, "Bold");
    Skip_Flag_Bit(face, 1, "Italic");
    Skip_Flag_Bit(face, 2, "Underline");
    Skip_Flag_Bit(face, 3, "Outline");
    Skip_Flag_Bit(face, 4, "Shadow");
    Skip_Flag_Bit(face, 5, "Condense");
    Skip_Flag_Bit(face, 6, "Extend");
    // Some writers store the text size as 16.16: the font name then ends the box exactly after a size byte at 24.
    // A leaf is held whole, so the byte at 24 is in the buffer.
    const std::uint8_t* payload = Buffer_Data + Buffer_Cursor;
    if (payload_size > 24 && payload[24] + 25U == payload_size)
        Skip_FixedPoint32_BE(16, "Text size");
    else
        Skip_UInt16_BE("Text size");
    Skip_UInt16_BE("Text color (red)");
    Skip_UInt16_BE("Text color (green)");
    Skip_UInt16_BE("Text color (blue)");
    Skip_UInt16_BE("Background color (red)");
    Skip_UInt16_BE("Background color (green)");
    Skip_UInt16_BE("Background color (blue)");
    std::uint8_t font_name_size = 0;
    Read_UInt8(font_name_size, "Font name size");
    Skip_Text_UTF8(font_name_size, "Font name");
    if (Is_Element_Usable()) Track(Track_ID_Current).TimeCode_Is_Visual = visual;
}

void File_Mpeg4::Box_minf_hint() {
    Label_Element("Hint");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    Skip_UInt16_BE("Maximum packet delivery unit");
    Skip_UInt16_BE("Average packet delivery unit");
    Skip_UInt32_BE("Maximum bit rate");
    Skip_UInt32_BE("Average bit rate");
    Skip_UInt32_BE("Reserved");
}

void File_Mpeg4::Box_hmhd() {
    if (Last_Stream_Kind == StreamKind::None) {
        Create_Stream(StreamKind::Other);
        Fill_Field_By_Name(StreamKind::Other, Last_Stream_Position, "Type", u"Hint");
        Mpeg4_Track& track = Track(Track_ID_Current);
        track.Stream_Kind = StreamKind::Other;
        track.Stream_Pos = Last_Stream_Position;
    }
    Label_Element("Hint Media Header");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    Skip_UInt16_BE("maxPDUsize");
    Skip_UInt16_BE("avgPDUsize");
    Skip_UInt32_BE("maxbitrate");
    Skip_UInt32_BE("avgbitrate");
    Skip_UInt32_BE("reserved");
}

void File_Mpeg4::Box_code_sean() {
    Label_Element("sean (found in Avid?)");
    if (Wait_For_Leading_Bytes(12)) return;
    Skip_UInt32_BE("Unknown");
    Skip_UInt32_BE("Unknown");
    Skip_UInt32_BE("Unknown");
}

void File_Mpeg4::Box_RUx2AA() {
    Label_Element("RU*A (found in Avid?)");
    Skip_UInt32_BE("Unknown");
    Skip_UInt32_BE("Unknown");
    Skip_UInt32_BE("Unknown");
    vosk::WideString path;
    Read_Text_UTF8(Getter_Bytes_Left(), path, "Path?");
    if (Is_Element_Usable()) Track(Track_ID_Current).External_File_Name = std::move(path);
}

void File_Mpeg4::Box_dtst() {
    Skip_UInt32_BE("Unknown");
    Skip_UInt32_BE("Unknown");
    Skip_UInt32_BE("Unknown");
    Skip_CharCode4("Unknown");
}

void File_Mpeg4::Box_obid() {
    Label_Element("Object ID");
    Skip_UInt32_BE("Object ID");
}

} // namespace orbicle
