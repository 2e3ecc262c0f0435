// ISO 9660 (ECMA-119) images: the volume recognition area at byte 32,768, the primary volume descriptor, the
// directory records; ISO 13346 (ECMA-167, UDF) images by their beginning-extended-area descriptor and the volume
// descriptors that the anchor at sector 256 points to (or the one at byte 65,536 of an image without it).
// DVD-Video files (VIDEO_TS/*.IFO and the first VOB of each kept title set) are analysed by inner analyses, fed one
// logical block at a time from inside the image.
#include "parsers/archive/File_Iso9660.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace orbicle {

namespace {

// The rows of a stream that stream creation keeps ("Count" to "FirstPacketOrder"), not copied between streams.
constexpr std::uint64_t Iso_Bookkeeping_Rows = 9;
// Both codes have bit 31 set, which neither a one-byte descriptor type nor a 16-bit tag can have,
// so Read_Element_Header tests that bit alone to tell blocks of directories and files from volume
// descriptors.
constexpr std::uint32_t Code_Directory = 0x80000000;
constexpr std::uint32_t Code_File = 0x80000001;
constexpr std::uint64_t Volume_Area = 32768;
constexpr std::uint64_t Udf_Descriptor_Area = 65536;
// ECMA-167 3/8.4.2.1: an anchor volume descriptor pointer is at sector 256 of every volume (UDF 2.2.3).
constexpr std::uint32_t Udf_Anchor_Sector = 256;
// An image of known size is sent to the anchor only if it holds this many bytes from there on: at
// least 524,288 + 512 = 524,800 bytes.
constexpr std::uint64_t Udf_Anchor_Size = 512;
// Sectors 0 to 15 are the system area and sector 16 the first volume descriptor: no extent starts there.
constexpr std::uint64_t First_Extent_Byte = 17 * 2048;
// The walk reads at most this many directories and keeps at most this many entries.
constexpr std::uint64_t Maximum_Directories = 65536;
// Counts named records over all directories together, not per directory.
constexpr std::uint64_t Maximum_Entries = 262144;
// The inner analyses look for a format in the first MiB of each file.
constexpr std::uint64_t Inner_Detection_Limit = 0x100000;
// An inner analysis asks for at most this many jumps inside one file.
constexpr std::uint64_t Maximum_Seeks_Per_File = 4096;
// GMT offsets in quarter hours: UTC-12:00 to UTC+13:00.
constexpr int Earliest_Offset = -48;
constexpr int Latest_Offset = 52;

// All eight bytes must match, the leading type byte included, so an ISO 9660 image is taken only
// when the descriptor at byte 32,768 is the primary one (type 1).
constexpr std::uint8_t Udf_Signature[8] = {0x00, 'B', 'E', 'A', '0', '1', 0x01, 0x00};
constexpr std::uint8_t Iso_Signature[8] = {0x01, 'C', 'D', '0', '0', '1', 0x01, 0x00};

// Strips the space padding of fixed-width fields at both ends. A field of spaces alone gives an
// empty string, because the second loop stops where the first one ended.
vosk::WideString Trimmed(const vosk::WideString& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && text[begin] == u' ')
        ++begin;
    while (end > begin && text[end - 1] == u' ')
        --end;
    return text.substr(begin, end - begin);
}

// Pads with one zero: 5 gives "05", 30 stays "30".
vosk::WideString Two_Digits(unsigned value) {
    std::string text = std::to_string(value);
    if (text.size() < 2) text.insert(0, 1, '0');
    vosk::WideString out;
    out.Decode_Utf8(text);
    return out;
}

// "README.TXT;1" is recorded as "README.TXT"; a bare ";" or a name made only of ";1" stays whole.
vosk::WideString Without_Version(const vosk::WideString& name) {
    // The last semicolon counts, so an earlier one stays part of the name.
    const std::size_t semicolon = name.rfind(u';');
    if (semicolon == vosk::WideString::npos || semicolon == 0 || semicolon + 1 == name.size()) return name;
    // A suffix with anything but digits is no version number: "A;B2" is returned whole.
    for (std::size_t k = semicolon + 1; k < name.size(); ++k)
        if (name[k] < u'0' || name[k] > u'9') return name;
    return name.substr(0, semicolon);
}

// The size test comes first because the unsigned subtraction would wrap for a text shorter than
// the ending.
bool Ends_With(const vosk::WideString& text, std::u16string_view end) {
    return text.size() >= end.size() && std::u16string_view(text).substr(text.size() - end.size()) == end;
}

// ECMA-167 1/7.2.12 and the OSTA CS0 character set (UDF 2.1.1, 2.1.3): a d-string's first byte is its compression
// ID (8: one byte per character, 16: two bytes, most significant first) and its last byte the count of bytes used,
// the ID included.
vosk::WideString Udf_Dstring(const std::string& bytes) {
    vosk::WideString text;
    if (bytes.size() < 2) return text;
    // Capped at the index of the last byte, so that the count byte is not taken for text. In a
    // 32-byte field with ID 8 and a last byte of 6, the characters are bytes 1 to 5.
    const std::size_t used = std::min<std::size_t>(static_cast<std::uint8_t>(bytes.back()), bytes.size() - 1);
    const std::uint8_t id = static_cast<std::uint8_t>(bytes[0]);
    if (id == 8) {
        for (std::size_t k = 1; k < used; ++k)
            text += static_cast<char16_t>(static_cast<std::uint8_t>(bytes[k]));
    } else if (id == 16) {
        // Stops before an incomplete pair: with 6 bytes used, the pairs at 1 and 3 are read and
        // byte 5 is dropped.
        for (std::size_t k = 1; k + 1 < used; k += 2)
            text += static_cast<char16_t>(static_cast<std::uint8_t>(bytes[k]) << 8 |
                                          static_cast<std::uint8_t>(bytes[k + 1]));
    }
    // Still empty for any other compression ID and for a count of 0 or 1.
    return text;
}

bool Is_Directory(const Directory_Entry& entry) {
    return (entry.File_Flags & 0x02) != 0;
}

} // namespace

File_Iso9660::File_Iso9660() {
    Parser_Label = "ISO 9660";
}

File_Iso9660::~File_Iso9660() = default;

// Joins the parts as they were read, without checking month, day or time. An empty year or one
// beginning with 0 counts as no date and gives an empty string. The year 2004 with offset 4 ends
// up as "2004-03-09 14:05:07.00+01:00".
vosk::WideString File_Iso9660::Format_Date(const vosk::WideString& year, const vosk::WideString& month,
                                           const vosk::WideString& day, const vosk::WideString& hour,
                                           const vosk::WideString& minute, const vosk::WideString& second,
                                           const vosk::WideString& hundredths, std::int8_t offset) {
    if (year.empty() || year[0] == u'0') return {};
    vosk::WideString text = year;
    text += u'-';
    text += month;
    text += u'-';
    text += day;
    text += u' ';
    text += hour;
    text += u':';
    text += minute;
    text += u':';
    text += second;
    text += u'.';
    text += hundredths;
    // The offset byte is signed: west of UTC is negative; values outside the zones leave the time without one.
    if (offset == 0) {
        text += u'Z';
    } else if (offset >= Earliest_Offset && offset <= Latest_Offset) {
        // The sign is written separately, so hours and minutes come from the magnitude: offset -14
        // is 14 quarters, 14 / 4 = 3 hours and 15 * 2 = 30 minutes, giving "-03:30".
        const unsigned quarters = static_cast<unsigned>(offset < 0 ? -offset : offset);
        text += offset < 0 ? u'-' : u'+';
        text += Two_Digits(quarters / 4);
        text += u':';
        text += Two_Digits(15 * (quarters % 4));
    }
    return text;
}

void File_Iso9660::Read_File_Header() {
    // Both signatures lie behind the system area, so nothing is consumed or decided until 32,776
    // bytes are at hand.
    if (Getter_Bytes_Left() < Volume_Area + 8) {
        Mark_Element_Waiting();
        return;
    }
    const std::uint8_t* signature = Getter_Position() + Volume_Area;
    if (std::memcmp(signature, Udf_Signature, 8) == 0) {
        Udf_Mode = true;
    } else if (std::memcmp(signature, Iso_Signature, 8) != 0) {
        Reject_Parser("ISO 9660");
        return;
    }
    Skip_Bytes(Volume_Area, "System area");
    Accept_Parser("ISO 9660");
    // The default until a primary volume descriptor states another size. It has to be set before
    // the anchor's byte position is computed from it below.
    Logical_Block_Size = 2048;
    Current_Analysis.reset();
    // Zero means that volume descriptors are being read; Code_Directory and Code_File replace it
    // as the walk goes on.
    Block_Code = 0;
    Saved_Trace = Trace_Active;
    // ISO 9660 needs no jump: the skip above ended exactly at its first volume descriptor.
    if (!Udf_Mode) return;
    // The ISO 13346 descriptors are found through the anchor; an image too short for one may hold them right after
    // the recognition sequence, at byte 65,536.
    const std::uint64_t anchor = std::uint64_t(Udf_Anchor_Sector) * Logical_Block_Size;
    // With an unknown size the anchor is tried. The size is compared with the anchor's position
    // first, so the subtraction cannot wrap.
    if (Source_Size != No_Value && (Source_Size < anchor || Source_Size - anchor < Udf_Anchor_Size)) {
        Udf_Place = Udf_Stage::Fixed_Place;
        Jump_To_Offset(Udf_Descriptor_Area);
    } else {
        Udf_Place = Udf_Stage::Anchor;
        Jump_To_Offset(anchor);
    }
}

// This value stands for images without analysed DVD files; Conclude_Streams replaces it when
// information files were kept.
void File_Iso9660::Declare_Streams() {
    Fill_Field_By_Name(StreamKind::General, 0, "Format", Udf_Mode ? u"ISO 13346" : u"ISO 9660");
}

// Cuts the image into elements of one logical block, the last one shortened to the end of the
// source. Descriptors give their own code in their first bytes; blocks of directories and files
// have no header, so their code comes from Block_Code and the whole block is payload.
void File_Iso9660::Read_Element_Header() {
    std::uint64_t size = Logical_Block_Size;
    const std::uint64_t position = Source_Offset + Buffer_Cursor;
    if (Source_Size != No_Value && Source_Size > position && Source_Size - position < size)
        size = Source_Size - position;
    if (Block_Code == Code_File && position < File_End) {
        // A file's bytes go to its analysis as the buffer holds them, whole blocks at a time, not block by block.
        const std::uint64_t held = Buffer_Cursor < Buffer_Length ? Buffer_Length - Buffer_Cursor : 0;
        // Limited by what is left of the file and by what the buffer holds, then rounded down to
        // whole blocks: 10,000 bytes held with 2,048-byte blocks give an element of 8,192. A span
        // no longer than one block leaves the size as it was.
        std::uint64_t span = std::min(File_End - position, held);
        if (span > Logical_Block_Size) span -= span % Logical_Block_Size;
        if (span > size) size = span;
    }
    // Returns before any read: the first byte of such a block already belongs to a directory
    // record or to file data.
    if (Block_Code & 0x80000000) {
        Set_Header_Code_Named(Block_Code, Block_Code == Code_Directory ? "Directory" : "File");
        Set_Header_Size(size);
        return;
    }
    char name[8];
    if (Udf_Mode) {
        std::uint16_t tag = 0;
        // Kept for Udf_Descriptor, which needs the start of the block to tell whether another
        // descriptor fits into the sequence.
        Udf_Descriptor_Start = position;
        Read_UInt16_LE(tag, "Tag Identifier");
        Skip_UInt16_LE("Descriptor Version");
        Skip_UInt8("Tag Checksum");
        Skip_UInt8("Reserved");
        Skip_UInt16_LE("Tag Serial Number");
        Skip_UInt16_LE("Descriptor CRC");
        Skip_UInt16_LE("Descriptor CRC Length");
        // Udf_Descriptor compares this with 256 before it believes an anchor.
        Read_UInt32_LE(Udf_Tag_Location, "Tag Location");
        std::snprintf(name, sizeof name, "%04X", tag);
        Set_Header_Code_Named(tag, name);
    } else {
        std::uint8_t type = 0;
        Read_UInt8(type, "Volume Descriptor Type");
        Skip_Text_Local(5, "Standard Identifier");
        Skip_UInt8("Volume Descriptor Version");
        Skip_UInt8("Unused field");
        std::snprintf(name, sizeof name, "%02X", type);
        Set_Header_Code_Named(type, name);
    }
    Set_Header_Size(size);
}

// Control moves on from here: each handler either jumps to the next block of interest, lets the
// next block follow, or ends the parse. On the ISO 9660 side, any descriptor type other than 1
// ends it.
void File_Iso9660::Read_Element_Payload() {
    if (Udf_Mode) {
        Udf_Descriptor();
        return;
    }
    switch (Current_Element_Code) {
    case 1:
        Primary_Volume_Descriptor();
        break;
    case Code_Directory:
        Directory_Block();
        break;
    case Code_File:
        File_Block();
        break;
    default:
        End_Parsing();
    }
}

// Every way out of the walk goes through here. Title_Selection switches the trace off for the
// video objects, and it has to be restored before the finishing step runs.
void File_Iso9660::End_Parsing() {
    if (Trace_Suspended) {
        Trace_Active = Saved_Trace;
        Trace_Suspended = false;
    }
    Run_Finishing();
}

// Reads the 17-byte form: sixteen digits as text and one offset byte. The bytes are consumed even
// when the caller drops the result, which keeps the fields that follow in place.
vosk::WideString File_Iso9660::Date_Time(const char* name) {
    Push_Element_Named(name);
    vosk::WideString year, month, day, hour, minute, second, hundredths;
    std::uint8_t offset = 0;
    Read_Text_Local(4, year, "Year");
    Read_Text_Local(2, month, "Month");
    Read_Text_Local(2, day, "Day");
    Read_Text_Local(2, hour, "Hour");
    Read_Text_Local(2, minute, "Minute");
    Read_Text_Local(2, second, "Second");
    Read_Text_Local(2, hundredths, "Hundredths");
    Read_UInt8(offset, "Offset (1/4)");
    // The offset is read unsigned and reinterpreted as signed here: 0xF0 becomes -16, four hours
    // west, "-04:00".
    const vosk::WideString text =
        Format_Date(year, month, day, hour, minute, second, hundredths, static_cast<std::int8_t>(offset));
    if (Trace_Active && !text.empty()) Trace_ElementInfo_Add_WideString(text);
    Pop_Element();
    return text;
}

// Reads the fields in their fixed order, so each skip matters for the position of the next one.
// Besides the texts for the General stream it yields two things the walk depends on: the logical
// block size and, through the root's directory record, the first pending directory.
void File_Iso9660::Primary_Volume_Descriptor() {
    Label_Element("Primary Volume Descriptor");
    vosk::WideString title, publisher, application, copyright;
    std::uint32_t space_size = 0;
    std::uint16_t block_size = 0;
    Skip_Text_Local(32, "System Identifier");
    Read_Text_Local(32, title, "Volume Identifier");
    Skip_Bytes(8, "Unused field");
    Read_UInt32_LEBE(space_size, "Volume Space Size");
    Skip_Bytes(32, "Unused field");
    Skip_UInt16_LEBE("Volume Set Size");
    Skip_UInt16_LEBE("Volume Sequence Number");
    Read_UInt16_LEBE(block_size, "Logical Block Size");
    // Every later sector number is multiplied by this size, so an odd value is reported and the
    // default of 2,048 stays. A descriptor cut short is not reported as having a wrong size.
    if (block_size == 512 || block_size == 1024 || block_size == 2048) {
        Logical_Block_Size = block_size;
    } else if (Is_Element_Usable()) {
        Report_Parse_Error("Logical Block Size " + std::to_string(block_size) +
                           " is not 512, 1024 or 2048; 2048 is used");
    }
    if (Trace_Active)
        Trace_FieldInfo_Add_String(std::to_string(std::uint64_t(space_size) * Logical_Block_Size) + " bytes");
    Skip_UInt32_LEBE("Path Table Size");
    Skip_UInt32_LE("Location of Occurrence of Type L Path Table");
    Skip_UInt32_LE("Location of Optional Occurrence of Type L Path Table");
    Skip_UInt32_BE("Location of Occurrence of Type M Path Table");
    Skip_UInt32_BE("Location of Optional Occurrence of Type M Path Table");
    // Must follow the block size, since the check of the root's extent turns its sector into a
    // byte position. It sets Root_Sector and queues the root.
    Directory_Record("Directory Record for Root Directory", 34);
    Skip_Text_Local(128, "Volume Set Identifier");
    Read_Text_Local(128, publisher, "Publisher Identifier");
    Skip_Text_Local(128, "Data Preparer Identifier");
    Read_Text_Local(128, application, "Application Identifier");
    Read_Text_Local(37, copyright, "Copyright File Identifier");
    Skip_Text_Local(37, "Abstract File Identifier");
    Skip_Text_Local(37, "Bibliographic File Identifier");
    // The one date of the four that is kept; the others are read for the trace and to move on.
    const vosk::WideString created = Date_Time("Volume Creation Date and Time");
    Date_Time("Volume Modification Date and Time");
    Date_Time("Volume Expiration Date and Time");
    Date_Time("Volume Effective Date and Time");
    Skip_UInt8("File Structure Version");

    Fill_Field_By_Name(StreamKind::General, 0, "Title", Trimmed(title));
    Fill_Field_By_Name(StreamKind::General, 0, "Publisher", Trimmed(publisher));
    Fill_Field_By_Name(StreamKind::General, 0, "Encoded_Application", Trimmed(application));
    Fill_Field_By_Name(StreamKind::General, 0, "Copyright", Trimmed(copyright));
    Fill_Field_By_Name(StreamKind::General, 0, "Encoded_Date", created);

    // Happens when the root record lacks the directory flag, was cut short, or points to an extent
    // that Extent_Usable refuses. The fields filled above remain.
    if (Pending_Directories.empty()) {
        End_Parsing();
        return;
    }
    // Set before the jump, so that the next header is taken as a directory block and not as a
    // descriptor.
    Block_Code = Code_Directory;
    Jump_To_Offset(std::uint64_t(*Pending_Directories.begin()) * Logical_Block_Size);
}

// Runs as three stages. The anchor gives the place of the descriptor sequence; if it is missing or
// unusable, the fixed place is looked at once; in the sequence, descriptors follow block by block
// until a logical volume descriptor, an unlisted tag or the end of the extent.
void File_Iso9660::Udf_Descriptor() {
    const std::uint64_t tag = Current_Element_Code;
    switch (Udf_Place) {
    case Udf_Stage::Anchor:
        // The tag alone is not enough: an anchor also has to name the sector it lies in, which
        // rules out other data that happens to begin with 2.
        if (tag == 2 && Udf_Tag_Location == Udf_Anchor_Sector)
            Udf_Anchor();
        else
            Udf_Look_At_Fixed_Place();
        return;
    // One descriptor is looked at here and the parse ends whatever it was, so a failed fallback
    // cannot lead back to another search.
    case Udf_Stage::Fixed_Place:
        if (tag == 1) Udf_Primary_Volume_Descriptor();
        End_Parsing();
        return;
    case Udf_Stage::Sequence:
        break;
    }
    // ECMA-167 3/8.4.2: the sequence holds one descriptor per block and ends with a terminating descriptor (8).
    switch (tag) {
    // Reading goes on after the primary descriptor, because a logical volume descriptor further on
    // may hold the preferred title.
    case 1:
        Udf_Primary_Volume_Descriptor();
        break;
    // The preferred title has been looked for, so the rest of the sequence is not needed.
    case 6:
        Udf_Logical_Volume_Descriptor();
        End_Parsing();
        return;
    // These tags are passed over, and the next block of the sequence is read.
    case 2:
    case 3:
    case 4:
    case 5:
    case 7:
        break;
    default:
        End_Parsing();
        return;
    }
    // Ends when no further block starts inside the extent. For a sequence from 65,536 to 98,304,
    // the descriptor at 96,256 has exactly 2,048 bytes left and is the last. The first comparison
    // keeps the subtraction from wrapping.
    if (Udf_Descriptor_Start >= Udf_Sequence_End || Udf_Sequence_End - Udf_Descriptor_Start <= Logical_Block_Size)
        End_Parsing();
}

// The stage changes together with the jump, as Udf_Descriptor judges the next block by the stage
// alone.
void File_Iso9660::Udf_Look_At_Fixed_Place() {
    Udf_Place = Udf_Stage::Fixed_Place;
    Jump_To_Offset(Udf_Descriptor_Area);
}

void File_Iso9660::Udf_Anchor() {
    Label_Element("Anchor Volume Descriptor Pointer");
    std::uint32_t length = 0, location = 0;
    Read_UInt32_LE(length, "Main Volume Descriptor Sequence Extent (Length)");
    Read_UInt32_LE(location, "Main Volume Descriptor Sequence Extent (Location)");
    Skip_UInt32_LE("Reserve Volume Descriptor Sequence Extent (Length)");
    Skip_UInt32_LE("Reserve Volume Descriptor Sequence Extent (Location)");
    // The extent check comes last because it reports an error when it fails; an anchor cut short
    // or with a length below one block falls back without that report.
    if (!Is_Element_Usable() || length < Logical_Block_Size ||
        !Extent_Usable(location, "Main volume descriptor sequence")) {
        Udf_Look_At_Fixed_Place();
        return;
    }
    const std::uint64_t start = std::uint64_t(location) * Logical_Block_Size;
    Udf_Place = Udf_Stage::Sequence;
    // The end is in bytes, like Udf_Descriptor_Start: location 32 and length 32,768 give 65,536 to
    // 98,304.
    Udf_Sequence_End = start + length;
    Jump_To_Offset(start);
}

// ECMA-167 3/10.6: the logical volume identifier is the name a volume is shown by (UDF 2.2.4.3); it replaces the
// primary volume descriptor's identifier when it holds one.
void File_Iso9660::Udf_Logical_Volume_Descriptor() {
    Label_Element("Logical Volume Descriptor");
    std::string identifier;
    Skip_UInt32_LE("Volume Descriptor Sequence Number");
    Skip_Bytes(64, "Descriptor Character Set");
    Read_Bytes_AsString(128, identifier, "Logical Volume Identifier");
    Skip_UInt32_LE("Logical Block Size");
    Skip_Bytes(32, "Domain Identifier");
    // A descriptor cut short must not replace a title found earlier with a partial one.
    if (!Is_Element_Usable()) return;
    // Trimmed before the test for empty, so an identifier made of spaces does not displace the
    // primary descriptor's title.
    const vosk::WideString title = Trimmed(Udf_Dstring(identifier));
    if (Trace_Active) Trace_FieldInfo_Add_WideString(title);
    if (!title.empty()) Fill_Field_By_Name(StreamKind::General, 0, "Title", title, true);
}

void File_Iso9660::Udf_Primary_Volume_Descriptor() {
    Label_Element("Primary Volume Descriptor");
    std::string identifier;
    Skip_UInt32_LE("Volume Descriptor Sequence Number");
    Skip_UInt32_LE("Primary Volume Descriptor Number");
    Read_Bytes_AsString(32, identifier, "Volume Identifier");
    const vosk::WideString title = Udf_Dstring(identifier);
    if (Trace_Active) Trace_FieldInfo_Add_WideString(title);
    Skip_UInt16_LE("Volume Sequence Number");
    Skip_UInt16_LE("Maximum Volume Sequence Number");
    Skip_UInt16_LE("Interchange Level");
    Skip_UInt16_LE("Maximum Interchange Level");
    Skip_UInt32_LE("Character Set List");
    Skip_UInt32_LE("Maximum Character Set List");
    Skip_Bytes(128, "Volume Set Identifier");
    Skip_Bytes(64, "Descriptor Character Set");
    Skip_Bytes(64, "Explanatory Character Set");
    Skip_Bytes(8, "Volume Abstract");
    Skip_Bytes(8, "Volume Copyright Notice");
    Skip_Bytes(32, "Application Identifier");
    Skip_Bytes(12, "Recording Date and Time");
    Skip_Bytes(32, "Implementation Identifier");
    Skip_Bytes(64, "Implementation Use");
    Skip_UInt32_LE("Predecessor Volume Descriptor Sequence Location");
    Skip_UInt16_LE("Flags");
    Skip_Bytes(22, "Reserved");
    // A title already present stays, so when several primary descriptors come in one sequence, the
    // first that supplied a title wins. The logical volume descriptor does not ask and overwrites.
    if (Query_Field_By_Name_Ref(StreamKind::General, 0, "Title").empty())
        Fill_Field_By_Name(StreamKind::General, 0, "Title", Trimmed(title));
}

// Checks where an extent starts, not how long it is; Start_File cuts the length of files. The
// limit is in bytes, so the lowest usable sector depends on the block size: 34,816 is sector 17
// with 2,048-byte blocks and sector 68 with 512-byte blocks. A refusal is reported here, so
// callers just skip the extent.
bool File_Iso9660::Extent_Usable(std::uint32_t location, const char* what) {
    const std::uint64_t start = std::uint64_t(location) * Logical_Block_Size;
    if (start >= First_Extent_Byte && (Source_Size == No_Value || start < Source_Size)) return true;
    Report_Parse_Error(std::string(what) + " extent at sector " + std::to_string(location) +
                       " is outside the image or inside its volume descriptors, not used");
    return false;
}

// Reads one record, files it under the directory being read and queues it if it is a directory
// itself. A fixed size other than 0 marks the root's record inside the primary volume descriptor;
// records in directory blocks pass 0 and are measured by their own length byte.
void File_Iso9660::Directory_Record(const char* name, std::uint64_t fixed_size) {
    const std::uint64_t start = Element_Read_Offset;
    std::uint8_t length = 0;
    // Peeked, not read, because the same byte is consumed as the record's first field below.
    Peek_UInt8(length);
    std::uint64_t end = start + length;
    // Inside the descriptor the record has a fixed place, so a length byte of 0 or above 33 gives
    // way to the fixed size: with 200 the record still ends 34 bytes on, where the Volume Set
    // Identifier begins.
    if (fixed_size && (length == 0 || length > 33)) end = start + fixed_size;
    Push_Element_Named(name);
    Directory_Entry entry;
    std::uint8_t identifier_length = 0;
    Skip_UInt8("Length of Directory Record");
    Skip_UInt8("Extended Attribute Record Length");
    Read_UInt32_LEBE(entry.Location, "Location of Extent");
    if (Trace_Active) {
        char text[24];
        std::snprintf(text, sizeof text, "0x%llX",
                      static_cast<unsigned long long>(std::uint64_t(entry.Location) * Logical_Block_Size));
        Trace_FieldInfo_Add_Text(text);
    }
    Read_UInt32_LEBE(entry.Data_Length, "Data Length");
    Skip_Bytes(7, "Recording Date and Time");
    Read_UInt8(entry.File_Flags, "File Flags");
    Skip_Flag_Bit(entry.File_Flags, 1, "Directory");
    Skip_UInt8("File Unit Size");
    Skip_UInt8("Interleave Gap Size");
    Skip_UInt16_LEBE("Volume Sequence Number");
    Read_UInt8(identifier_length, "Length of File Identifier");
    // A truncated record is dropped before its extent or name can be used.
    if (!Is_Element_Usable()) {
        Pop_Element();
        return;
    }
    std::uint8_t first = 0;
    if (identifier_length == 1) Peek_UInt8(first);
    // A one-byte identifier of 0 or 1 stands for the directory itself or its parent. The name
    // stays empty, which keeps the record out of Directory_Table below.
    if (Is_Directory(entry) && identifier_length == 1 && first <= 1) {
        Skip_UInt8("File Identifier");
        if (Trace_Active) Trace_FieldInfo_Add_Text("(Root)");
    } else {
        std::uint64_t count = identifier_length;
        const std::uint64_t left = Getter_Bytes_Left();
        // A length running past the element is reported and cut, since the loop below reads the
        // bytes directly.
        if (count > left) {
            Report_Parse_Error("Length of File Identifier not valid");
            count = left;
        }
        const std::uint8_t* bytes = Getter_Position();
        bool wide = false;
        // The record does not say how its name is encoded. An even length with a zero byte or a
        // byte from 0x80 up is taken as UTF-16: 00 41 00 42 reads as "AB". The 12 bytes of
        // "README.TXT;1" contain neither and are read as one byte per character.
        if (count % 2 == 0)
            for (std::uint64_t k = 0; k < count && !wide; ++k)
                wide = bytes[k] == 0 || bytes[k] >= 0x80;
        if (wide)
            Read_Text_UTF16BE(count, entry.Name, "File Identifier");
        else
            Read_Text_ISO_8859_1(count, entry.Name, "File Identifier");
        // The trace shows the name as recorded; the version is removed afterwards for the lookups.
        if (Trace_Active) Trace_ElementInfo_Add_WideString(entry.Name);
        entry.Name = Without_Version(entry.Name);
    }
    // The length byte may claim more than the block holds, so the end is cut to it. What lies
    // between the name and that end is skipped, and the next record starts at the right byte.
    const std::uint64_t block_end = Element_Read_Offset + Getter_Bytes_Left();
    if (end > block_end) end = block_end;
    if (Element_Read_Offset < end) Skip_Bytes(end - Element_Read_Offset, "Padding");
    Pop_Element();

    const std::uint64_t block_start = Source_Offset + Buffer_Cursor;
    // The sector of the block being read is the key: all records of one directory block gather
    // under it, and a directory's own entry leads to them through its Location.
    const std::uint32_t sector = static_cast<std::uint32_t>(block_start / Logical_Block_Size);
    if (!entry.Name.empty()) {
        // The return also leaves directories above the limit unqueued. The flag keeps the report
        // to one, though the remaining records still pass through here.
        if (Entry_Count >= Maximum_Entries) {
            if (!Walk_Limit_Reported)
                Report_Parse_Error("More than " + std::to_string(Maximum_Entries) +
                                   " directory entries, the rest is ignored");
            Walk_Limit_Reported = true;
            return;
        }
        ++Entry_Count;
        Directory_Table[sector].push_back(entry);
    }
    if (Is_Directory(entry)) {
        // The record inside the primary volume descriptor is the root's.
        if (fixed_size) Root_Sector = entry.Location;
        // Directories may refer to themselves, their parents or each other, so a sector already
        // read or waiting is not queued again; without this the walk could go round for ever. The
        // extent check is last because it reports.
        if (Done_Directories.count(entry.Location) == 0 && Pending_Directories.count(entry.Location) == 0 &&
            Extent_Usable(entry.Location, "Directory"))
            Pending_Directories.insert(entry.Location);
    }
}

// Reads the records of one block and then chooses the next step. The position in the source gives
// the sector, the same value that was queued.
void File_Iso9660::Directory_Block() {
    Label_Element("Directory");
    const std::uint32_t sector = static_cast<std::uint32_t>((Source_Offset + Buffer_Cursor) / Logical_Block_Size);
    // Moved from pending to done before the records are read, so the directory's record for itself
    // finds its sector done and is not queued.
    Pending_Directories.erase(sector);
    Done_Directories.insert(sector);
    while (Getter_Bytes_Left() != 0 && Is_Element_Usable()) {
        std::uint8_t length = 0;
        Peek_UInt8(length);
        // Records have a nonzero length, so a zero here means that the rest of the block is
        // filler.
        if (length == 0) {
            Skip_Bytes(Getter_Bytes_Left(), "Padding");
            break;
        }
        const std::uint64_t before = Element_Read_Offset;
        Directory_Record("Directory Record", 0);
        // Stops the loop if a record consumed nothing, as the same bytes would be read again
        // without end.
        if (Element_Read_Offset == before) break;
    }
    Next_Directory_Or_Search();
}

// Keeps the walk going until no directory waits. At the limit the waiting ones are dropped, not
// the result: the search for DVD files then works with the directories read so far.
void File_Iso9660::Next_Directory_Or_Search() {
    if (!Pending_Directories.empty() && Done_Directories.size() >= Maximum_Directories) {
        Report_Parse_Error("More than " + std::to_string(Maximum_Directories) + " directories, the rest is ignored");
        Pending_Directories.clear();
    }
    if (!Pending_Directories.empty()) {
        Jump_To_Offset(std::uint64_t(*Pending_Directories.begin()) * Logical_Block_Size);
        return;
    }
    Dvd_Video_Search();
}

// Gives the records filed under a root entry named exactly VIDEO_TS, or null if the entry is
// something else or nothing was filed under its sector. The result points into Directory_Table and
// is no copy.
const std::vector<Directory_Entry>* File_Iso9660::Video_Ts_Entries(const Directory_Entry& root_entry) const {
    if (root_entry.Name != u"VIDEO_TS" || !Is_Directory(root_entry)) return nullptr;
    const auto found = Directory_Table.find(root_entry.Location);
    return found == Directory_Table.end() ? nullptr : &found->second;
}

// Runs once the directory walk is over, because it relies on both the root's records and those of
// VIDEO_TS being in the table. It queues the usable information files and starts the first;
// without any, the parse ends with the image's own fields.
void File_Iso9660::Dvd_Video_Search() {
    const auto root = Directory_Table.find(Root_Sector);
    if (root != Directory_Table.end())
        for (const Directory_Entry& root_entry : root->second)
            if (const auto* entries = Video_Ts_Entries(root_entry))
                for (const Directory_Entry& entry : *entries)
                    if (entry.Name.size() >= 4 && Ends_With(entry.Name, u".IFO") && !Is_Directory(entry) &&
                        Extent_Usable(entry.Location, "File")) {
                        // This path is used as the queue key, as the name under which the analysis
                        // is stored, and later as the Source of its streams.
                        vosk::WideString key(u"VIDEO_TS/");
                        key += entry.Name;
                        Ifo_Queue.emplace(key, entry);
                    }
    if (Ifo_Queue.empty()) {
        End_Parsing();
        return;
    }
    Start_File(Ifo_Queue.begin()->second);
}

// Points the walk at one file. For location 300 and length 5,000 with 2,048-byte blocks, the file
// runs from byte 614,400 to 619,400. The jump counter starts again for each file.
void File_Iso9660::Start_File(const Directory_Entry& entry) {
    Block_Code = Code_File;
    File_Start = std::uint64_t(entry.Location) * Logical_Block_Size;
    File_End = File_Start + entry.Data_Length;
    File_Seeks = 0;
    // A file running past the end of the image is cut there.
    if (Source_Size != No_Value && File_End > Source_Size) File_End = Source_Size;
    Jump_To_Offset(File_Start);
}

// Feeds one stretch of the current file to its inner analysis, then follows a jump it asks for,
// waits for more, or closes the file and starts the next. Information files are handled first;
// video objects follow once Title_Selection has filled their queue.
void File_Iso9660::File_Block() {
    Label_Element("File");
    // An empty Vob_Queue means that the information files are still being read. Both references
    // are chosen once, at the top, so result and queue belong together for the whole call.
    Analysis_Map& done = Vob_Queue.empty() ? Ifo_Analyses : Vob_Analyses;
    auto& queue = Vob_Queue.empty() ? Ifo_Queue : Vob_Queue;
    if (queue.empty()) {
        End_Parsing();
        return;
    }
    // A copy, as the queue entry is erased before the end of this method.
    const vosk::WideString key = queue.begin()->first;
    const std::uint64_t position = Source_Offset + Buffer_Cursor;
    // True on a file's first stretch only: the analysis is kept across calls and moved away when
    // the file is closed.
    if (!Current_Analysis && !Nesting_Refused) {
        // An image may contain files that are images again, so the depth is limited. The refusal
        // is remembered, and the branch for a missing analysis then empties the queue.
        if (Nested_File_Depth() >= Maximum_Nested_File_Depth) {
            Report_Parse_Error("Disc images nest too deep, the files inside are not analysed");
            Nesting_Refused = true;
        } else {
            Current_Analysis = Make_Nested_Analysis();
        }
        if (Current_Analysis) {
            // The inner analysis gets the image's own parse speed when one is configured, and the
            // file's length after any cut, not the image's.
            Analysis_Config& options = Current_Analysis->Options();
            options.Set_File_FormatDetection_MaximumOffset(Inner_Detection_Limit);
            options.Set_File_IsReferenced(true);
            if (Per_File_Config) options.Set_File_ParseSpeed(Per_File_Config->Get_File_ParseSpeed());
            Current_Analysis->Start_Buffer_Feed_At_Offset(File_End - File_Start, 0);
        }
        if (Trace_Active) Trace_ElementInfo_Add_WideString(key);
    }
    if (!Current_Analysis) {
        // Without an inner analysis the files cannot be read: the image's own fields stay.
        queue.clear();
        End_Parsing();
        return;
    }

    std::uint64_t size = Getter_Bytes_Left();
    // Only bytes of the file are fed, not the filler of its last block: with 5,000 bytes, the
    // block at offset 4,096 feeds 904. An empty file feeds none.
    if (position < File_End && File_End - position < size) size = File_End - position;
    if (position >= File_End) size = 0;
    // Taken before the skip, which moves past these bytes.
    const std::uint8_t* data = Getter_Position();
    Skip_Bytes(Getter_Bytes_Left(), "Data");
    File__Analyze* inner = nullptr;
    std::uint64_t seek = No_Value;
    {
        const Nested_File_Scope scope;
        // The inner analysis counts from the start of its file, so the image position is converted
        // here and its jump requests are converted back below.
        Current_Analysis->Set_Parser_Offset(position - File_Start);
        if (size) Current_Analysis->Feed_Buffer(data, size);
        seek = Current_Analysis->Get_Seek_Request();
        inner = Current_Analysis->Result_Parser();
    }
    if (Trace_Level != 0 && inner) Adopt_Sub_Parser_Trace_If_Any(inner);

    const std::uint64_t block_end = position + Element_Data_Size;
    // A jump to 4,096 in a file starting at 614,400 goes to 618,496. A request at or past the
    // file's end is not followed, and because it differs from No_Value, the file is closed below.
    if (seek != No_Value && seek < File_End - File_Start) {
        if (++File_Seeks <= Maximum_Seeks_Per_File) {
            Jump_To_Offset(File_Start + seek);
            return;
        }
        Report_Parse_Error("More than " + std::to_string(Maximum_Seeks_Per_File) +
                           " jumps inside one file of the image, the file ends there");
    }
    // At full speed the inner parser must have finished; at lower speeds it is enough that its
    // fields are filled.
    const bool whole_file =
        (Per_File_Config ? Per_File_Config->Get_File_ParseSpeed() : Global_Config::Instance().Get_ParseSpeed()) >= 1;
    const bool inner_done = inner && (whole_file ? inner->Is_Finished() : inner->Is_Filled());
    // More data is awaited only while the parser is not done, asked for no jump and the file has
    // bytes left. Otherwise the file is closed, also after too many jumps.
    if (!inner_done && seek == No_Value && block_end < File_End) return;

    {
        const Nested_File_Scope scope;
        if (inner) inner->Finalize_Input();
    }
    // The move leaves Current_Analysis empty, which makes the next file's first stretch create a
    // new one. Input has to be finalized before this.
    done[key] = std::move(Current_Analysis);
    queue.erase(queue.begin());
    if (!queue.empty()) {
        Start_File(queue.begin()->second);
        return;
    }
    // The last video object ends the parse; the last information file leads to the choice of
    // titles.
    if (&queue == &Vob_Queue) {
        End_Parsing();
        return;
    }
    Title_Selection();
}

// Drops the information files of short titles and queues the first video object of the remaining
// title sets. The trace is off from here until End_Parsing restores it.
void File_Iso9660::Title_Selection() {
    Saved_Trace = Trace_Active;
    Trace_Active = false;
    Trace_Suspended = true;
    // A single information file is kept whatever its duration.
    if (Ifo_Analyses.size() > 1) {
        // Gives 0 when there is no parser or when the duration is missing, not a number, not
        // positive or beyond the limit; such a file is dropped below unless no selection takes
        // place.
        const auto duration_of = [](Nested_Analysis& analysis) -> std::uint64_t {
            File__Analyze* parser = analysis.Result_Parser();
            if (!parser) return 0;
            const std::string text = parser->Query_Field_By_Name(StreamKind::General, 0, "Duration").Encode_Utf8();
            const double value = std::strtod(text.c_str(), nullptr);
            return value > 0 && value < 1.8e19 ? static_cast<std::uint64_t>(std::llround(value)) : 0;
        };
        const std::int64_t trigger = Global_Config::Instance().Get_Collection_Trigger();
        std::uint64_t threshold = 0;
        // A negative trigger is relative to the longest title: with -5 and a longest duration of
        // 7,200,000, the threshold is 1,440,000. Zero or a positive trigger is itself the
        // threshold.
        if (trigger < 0) {
            std::uint64_t longest = 0;
            for (auto& [key, analysis] : Ifo_Analyses)
                longest = std::max(longest, duration_of(*analysis));
            // Without any duration there is nothing to compare, so all information files are kept
            // and no video object is read.
            if (longest == 0) {
                End_Parsing();
                return;
            }
            // Negated in unsigned arithmetic: the lowest trigger does not overflow.
            threshold = longest / (std::uint64_t(0) - static_cast<std::uint64_t>(trigger));
        } else {
            threshold = static_cast<std::uint64_t>(trigger);
        }
        for (auto it = Ifo_Analyses.begin(); it != Ifo_Analyses.end();) {
            const std::uint64_t duration = duration_of(*it->second);
            // A duration of 0 is dropped even if the threshold is 0. Erasing returns the next
            // iterator, so the loop advances in one branch or the other.
            if (duration == 0 || duration < threshold)
                it = Ifo_Analyses.erase(it);
            else
                ++it;
        }
    }
    const auto root = Directory_Table.find(Root_Sector);
    for (const auto& [key, analysis] : Ifo_Analyses) {
        // The 14 is the nine characters of "VIDEO_TS/" plus the five of "0.IFO". From
        // "VIDEO_TS/VTS_01_0.IFO" the seven characters "VTS_01_" remain, and "VTS_01_1.VOB" is
        // looked for. "VIDEO_TS.IFO" lacks the ending and is passed over.
        if (key.size() < 14 || key.compare(0, 9, u"VIDEO_TS/") != 0 || !Ends_With(key, u"0.IFO")) continue;
        const vosk::WideString prefix = key.substr(9, key.size() - 14);
        vosk::WideString wanted = prefix;
        wanted += u"1.VOB";
        if (root == Directory_Table.end()) continue;
        for (const Directory_Entry& root_entry : root->second)
            if (const auto* entries = Video_Ts_Entries(root_entry))
                for (const Directory_Entry& entry : *entries)
                    if (!Is_Directory(entry) && entry.Name == wanted && Extent_Usable(entry.Location, "File")) {
                        vosk::WideString vob_key(u"VIDEO_TS/");
                        vob_key += entry.Name;
                        Vob_Queue.emplace(vob_key, entry);
                    }
    }
    // The information files' results are still merged when no video object was found.
    if (Vob_Queue.empty()) {
        End_Parsing();
        return;
    }
    Start_File(Vob_Queue.begin()->second);
}

// Merges the inner results into the image's streams: first all information files, then the
// matching video objects on top. Without information files the image's own fields stay as they
// are.
void File_Iso9660::Conclude_Streams() {
    if (Ifo_Analyses.empty()) return;
    constexpr StreamKind Kinds[] = {StreamKind::Video, StreamKind::Audio, StreamKind::Text,
                                    StreamKind::Other, StreamKind::Image, StreamKind::Menu};
    // Saved before the import into the General stream, which may bring the inner file's size;
    // image_fields puts it back.
    vosk::WideString file_size = Query_Field_By_Name(StreamKind::General, 0, "FileSize");
    if (file_size.empty() && Source_Size != No_Value) file_size.Decode_Utf8(std::to_string(Source_Size));
    File__Analyze* first = Ifo_Analyses.begin()->second->Result_Parser();
    if (first) Import_Stream(*first, StreamKind::General, 0, 0, true);
    // The Format is queried after the import, so the text behind the slash is the one standing in
    // the General stream at that point.
    vosk::WideString format(u"ISO 9660 / ");
    format += Query_Field_By_Name(StreamKind::General, 0, "Format");
    // The image's own size and format, set again once every import is done.
    const auto image_fields = [&] {
        Fill_Field_By_Name(StreamKind::General, 0, "Format", format, true);
        Fill_Field_By_Name(StreamKind::General, 0, "FileSize", file_size, true);
        Clear_Field_By_Name(StreamKind::General, 0, "OverallBitRate");
    };

    // For each information file, the number of streams of each kind before its import, which is
    // also where its own streams begin in the merged result.
    std::vector<std::array<std::uint64_t, 6>> counts_before;
    for (auto& [key, analysis] : Ifo_Analyses) {
        std::array<std::uint64_t, 6> before{};
        for (std::size_t k = 0; k < 6; ++k)
            before[k] = Count_Streams(Kinds[k]);
        // Stored before the test for a missing parser, so that the rows stay in step with
        // Ifo_Analyses.
        counts_before.push_back(before);
        File__Analyze* inner = analysis->Result_Parser();
        if (!inner) continue;
        Import_All_Streams(*inner);
        for (std::size_t k = 0; k < 6; ++k)
            for (std::uint64_t p = before[k]; p < Count_Streams(Kinds[k]); ++p)
                Fill_Field_By_Name(Kinds[k], p, "Source", key);
        // The Menu's stream lists count streams of this IFO file: they move to the merged numbering.
        constexpr const char* Lists[5] = {"Audio", "Subtitles 4/3", "Subtitles Wide", "Subtitles Letterbox",
                                          "Subtitles Pan&Scan"};
        // Streams from this index on came from the current file, so menus imported earlier are not
        // renumbered twice.
        for (std::uint64_t p = before[5]; p < Count_Streams(StreamKind::Menu); ++p)
            for (std::size_t l = 0; l < 5; ++l) {
                const std::string name = std::string("List (") + Lists[l] + ")";
                const std::string list = Query_Field_By_Name(StreamKind::Menu, p, name.c_str()).Encode_Utf8();
                if (list.empty()) continue;
                const StreamKind kind = l == 0 ? StreamKind::Audio : StreamKind::Text;
                // Bounds the numbers that are accepted. If earlier files brought two audio
                // streams, base is 2 and the list "0 / 1" becomes "2 / 3".
                const std::uint64_t inner_count = inner->Count_Streams(kind);
                const std::uint64_t base = before[l == 0 ? 1 : 2];
                std::string out;
                std::size_t at = 0;
                for (bool first_item = true;; first_item = false) {
                    const std::size_t next = list.find(" / ", at);
                    const std::string item = list.substr(at, next == std::string::npos ? std::string::npos : next - at);
                    if (!first_item) out += " / ";
                    char* end = nullptr;
                    const unsigned long long n = std::strtoull(item.c_str(), &end, 10);
                    // An item that is not a plain number or is out of range is left empty while
                    // its separator stays, so the other items keep their places in the list.
                    if (!item.empty() && end && *end == 0 && n < inner_count) out += std::to_string(n + base);
                    if (next == std::string::npos) break;
                    at = next + 3;
                }
                vosk::WideString value;
                value.Decode_Utf8(out);
                Fill_Field_By_Name(StreamKind::Menu, p, name.c_str(), value, true);
            }
    }
    // The pairing below goes by order alone, which means something only if each information file
    // kept has a video object.
    if (Ifo_Analyses.size() != Vob_Analyses.size()) {
        image_fields();
        return;
    }
    // The title set's first video object completes its information file's streams by the rule of a VIDEO_TS folder
    // read on its own: the object's values replace the information file's, field by field, except the languages
    // and the durations of the program chains, which the information file gives.
    std::size_t pair = 0;
    // The row is taken before any skip, so a video object without a result does not shift the ones
    // after it.
    for (auto& [key, analysis] : Vob_Analyses) {
        const std::array<std::uint64_t, 6>& before = counts_before[pair++];
        if (!analysis || !analysis->Result_Parser()) continue;
        for (std::size_t k = 0; k < 6; ++k)
            for (std::uint64_t i = 0; i < analysis->Get_Stream_Count(Kinds[k]); ++i) {
                const std::uint64_t position = before[k] + i;
                // Video objects complete existing streams and add none.
                if (position >= Count_Streams(Kinds[k])) break;
                // Read before the loop overwrites them and written back after it, if they had a
                // value.
                const vosk::WideString language = Query_Field_By_Name(Kinds[k], position, "Language");
                const vosk::WideString duration = Query_Field_By_Name(Kinds[k], position, "Duration");
                const vosk::WideString source = Query_Field_By_Name(Kinds[k], position, "Source");
                for (std::uint64_t f = Iso_Bookkeeping_Rows; f < analysis->Get_Stream_Count(Kinds[k], i); ++f) {
                    const std::string name =
                        analysis->Get_Field_By_Index(Kinds[k], i, f, InfoColumn::Name).Encode_Utf8();
                    const vosk::WideString value = analysis->Get_Field_By_Index(Kinds[k], i, f, InfoColumn::Value);
                    if (name.empty() || value == u"N/A") continue;
                    // An empty value is skipped if the target is empty or lacks the field; where
                    // the target has a value, the empty one goes on to the overwrite.
                    if (value.empty() && Query_Field_By_Name(Kinds[k], position, name.c_str()).empty()) continue;
                    Fill_Field_By_Name(Kinds[k], position, name.c_str(), value, true);
                }
                for (const auto& [name, value] :
                     {std::pair{"Language", &language}, {"Duration", &duration}, {"Source", &source}})
                    if (!value->empty()) Fill_Field_By_Name(Kinds[k], position, name, *value, true);
            }
    }
    // Last, so that no import or overwrite above can replace the image's format and size.
    image_fields();
}

} // namespace orbicle
