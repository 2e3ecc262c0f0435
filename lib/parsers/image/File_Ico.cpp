/*
 * Recognises Windows icon and cursor files from their header and directory alone and describes one
 * Image stream per directory entry. The header gives the type and the number of entries to come;
 * the element methods then take one 16-byte entry at a time and add up the data sizes the entries
 * declare. The last entry decides: the parser accepts only if the directory's end plus that sum is
 * exactly the source size. The streams are filled from the collected entries.
 */
#include "parsers/image/File_Ico.h"

namespace orbicle {

namespace {

constexpr std::uint16_t Type_Icon = 1;
constexpr std::uint16_t Type_Cursor = 2;
constexpr std::uint64_t Entry_Size = 16;

} // namespace

File_Ico::File_Ico() {
    Parser_Label = "ICO";
}

bool File_Ico::Test_File_Header() {
    const std::uint64_t held = Buffer_Length > Buffer_Cursor ? Buffer_Length - Buffer_Cursor : 0;
    // Too few bytes to tell: false without a rejection leaves the question open.
    if (held < 4) return false;
    const std::uint8_t* bytes = Buffer_Data + Buffer_Cursor;
    const std::uint16_t type = static_cast<std::uint16_t>(bytes[2] | bytes[3] << 8);
    if (bytes[0] != 0 || bytes[1] != 0 || (type != Type_Icon && type != Type_Cursor)) {
        Reject_Parser("ICO");
        return false;
    }
    return true;
}

void File_Ico::Read_File_Header() {
    Skip_UInt16_LE("Reserved");
    Read_UInt16_LE(Type, "Type");
    Read_UInt16_LE(Remaining_Count, "Count");
    if (!Is_Element_Usable()) return; // the header is read again with more data
    // A directory without entries describes nothing; the count would wrap at the first entry.
    if (Remaining_Count == 0) Reject_Parser("ICO");
}

void File_Ico::Read_Element_Header() {
    Set_Header_Code_Named(0, "Directory");
    Set_Header_Size(Entry_Size);
}

void File_Ico::Read_Element_Payload() {
    // Once the directory is complete, what follows is the images' data.
    if (Is_Accepted()) return;
    Ico_Entry entry;
    const bool cursor = Type != Type_Icon;
    Read_UInt8(entry.Width, "Width");
    Read_UInt8(entry.Height, "Height");
    Skip_UInt8("Colour count");
    Skip_UInt8("Reserved");
    Skip_UInt16_LE(cursor ? "X hotspot" : "Colour planes");
    Read_UInt16_LE(entry.Bits_Per_Pixel, cursor ? "Y hotspot" : "Bits per pixel");
    Read_UInt32_LE(entry.Size, "Size of the bitmap data");
    Read_UInt32_LE(entry.Offset, "Offset of the bitmap data");
    if (Element_Read_Offset < Entry_Size && Is_Element_Usable()) Mark_Data_Untrusted("Size is wrong");
    if (!Is_Element_Usable()) return;

    Entries.push_back(entry);
    Total_Data_Size += entry.Size;
    // Buffer_Cursor still stands at the entry's start. For one entry of 1000 bytes, entry_end is 6
    // + 16 = 22 and the source must hold 1022 bytes. The sum is compared with the source size
    // before it is subtracted from it, so that the subtraction cannot wrap.
    const std::uint64_t entry_end = Source_Offset + Buffer_Cursor + Entry_Size;
    if (Source_Size == No_Value || entry.Offset > Source_Size || Total_Data_Size > Source_Size ||
        entry_end > Source_Size - Total_Data_Size) {
        Reject_Parser("ICO");
        return;
    }
    if (--Remaining_Count != 0) return;
    if (entry_end + Total_Data_Size == Source_Size) {
        Accept_Parser("ICO");
        Request_Finish("ICO");
        // What follows is not read, at any parse speed.
        if (!Is_Finished() && Source_Size != No_Value) Jump_From_End(0);
    } else {
        Reject_Parser("ICO");
    }
}

void File_Ico::Populate_Streams() {
    Fill_Field_By_Name(StreamKind::General, 0, "Format", Type == Type_Icon ? u"ICO" : u"CUR");
    for (const Ico_Entry& entry : Entries) {
        const std::uint64_t image = Create_Stream(StreamKind::Image);
        // The directory has one byte per dimension, so 0 stands for 256.
        Fill_Field_By_Name_UInt16(StreamKind::Image, image, "Width", entry.Width ? entry.Width : 256);
        Fill_Field_By_Name_UInt16(StreamKind::Image, image, "Height", entry.Height ? entry.Height : 256);
        // For a cursor this member holds a hotspot coordinate, which must not be shown as a bit
        // depth.
        if (Type == Type_Icon) Fill_Field_By_Name_UInt16(StreamKind::Image, image, "BitDepth", entry.Bits_Per_Pixel);
        Fill_Field_By_Name_UInt32(StreamKind::Image, image, "StreamSize", entry.Size);
    }
}

} // namespace orbicle
