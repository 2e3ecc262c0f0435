/*
 * Checks the fixed header at the start of each frame and describes the video from the size and
 * field information in it. Read_Element_Header validates the fields and stores them in members,
 * Populate_Streams turns those members into stream fields, and Read_Element_Payload skips the
 * picture data, counts the frame and accepts the stream. The header must therefore be read before
 * the streams are populated.
 */
#include "parsers/video/intra/File_Aic.h"

namespace orbicle {

namespace {

constexpr std::uint16_t Aic_Sync = 0x0116;
constexpr std::uint32_t Aic_Header_Size = 24;

} // namespace

File_Aic::File_Aic() {
    Blocks_Are_Whole = true; // one frame per buffer
    Value_Origin = 1;
}

void File_Aic::Populate_Streams() {
    Create_Stream(StreamKind::Video);
    Fill_Field_By_Name(StreamKind::Video, 0, "Format", u"AIC");
    Fill_Field_By_Name_UInt16(StreamKind::Video, 0, "Width", Width);
    Fill_Field_By_Name_UInt16(StreamKind::Video, 0, "Height", Height);
    Fill_Field_By_Name_UInt8(StreamKind::Video, 0, "BitDepth", 8);
    // Values other than 0 and 3 leave ScanType unset.
    if (Field_Frame_Info == 0)
        Fill_Field_By_Name(StreamKind::Video, 0, "ScanType", u"Progressive");
    else if (Field_Frame_Info == 3)
        Fill_Field_By_Name(StreamKind::Video, 0, "ScanType", u"Interlaced");
}

void File_Aic::Read_Element_Header() {
    // Fields go into locals first, so a rejected header leaves the members untouched.
    std::uint16_t sync = 0, width = 0, height = 0;
    std::uint32_t size = 0;
    std::uint8_t info = 0;
    Read_UInt16_BE(sync, "Sync");
    Read_UInt32_BE(size, "Size");
    Read_UInt16_BE(width, "Width");
    Read_UInt16_BE(height, "Height");
    Skip_UInt16_BE("Width again?");
    Skip_UInt16_BE("Height again?");
    Skip_UInt16_BE("Unknown");
    Begin_BitReading();
    Read_Bits_UInt8(4, info, "field/Frame info?");
    Skip_Bits_UInt8(4, "Unknown");
    Skip_Bits_UInt8(4, "Unknown");
    Skip_Bits_UInt8(4, "Unknown");
    End_BitReading();
    Skip_UInt24_BE("Unknown");
    Skip_UInt24_BE("Unknown");
    const std::uint64_t held = Buffer_Length - Buffer_Cursor;
    // Size counts the header too, hence the minimum of 24, and must equal the bytes held: a
    // 1000-byte buffer read from its start needs Size 1000.
    if (!Is_Element_Usable() || sync != Aic_Sync || size < Aic_Header_Size || size != held) {
        Reject_Parser("AIC");
        Set_Header_Size(held);
        return;
    }
    Width = width;
    Height = height;
    Field_Frame_Info = info;
    Set_Header_Code_Named(0, "Frame");
    Set_Header_Size(size);
}

void File_Aic::Read_Element_Payload() {
    if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Data");
    if (!Is_Element_Usable()) return;
    ++Frame_Count;
    // No_Value marks an unknown frame number; incrementing it would turn the marker into a false
    // number.
    if (Frame_Number != No_Value) ++Frame_Number;
    if (!Is_Filled()) {
        Accept_Parser("AIC");
        Request_Finish("AIC");
    }
}

} // namespace orbicle
