#include "parsers/video/File_Theora.h"

namespace orbicle {

File_Theora::File_Theora() {
    Blocks_Are_Whole = true; // one packet per buffer
}

void File_Theora::Read_Element_Header() {
    Set_Header_Code_Named(0, "Theora");
    Set_Header_Size(Element_Data_Size);
}

void File_Theora::Read_Element_Payload() {
    if (!Is_Accepted()) {
        Parse_Identification();
        return;
    }
    Label_Element("Setup");
    Skip_Bytes(Element_Data_Size, "Unknown");
    Request_Finish();
}

// The identification header of the Theora specification, section 6.2.
void File_Theora::Parse_Identification() {
    Label_Element("Identification");
    std::uint32_t version = 0, width = 0, height = 0, frn = 0, frd = 0, parn = 0, pard = 0, nombr = 0;
    std::uint8_t shift = 0;
    Skip_UInt8("Signature");
    Skip_Text_UTF8(6, "Signature");
    Read_UInt24_BE(version, "Version");
    const bool known = (version & 0x030200) == 0x030200;
    if (known) {
        Skip_UInt16_BE("FMBW");
        Skip_UInt16_BE("FMBH");
        Read_UInt24_BE(width, "PICW");
        Read_UInt24_BE(height, "PICH");
        Skip_UInt8("PICX");
        Skip_UInt8("PICY");
        Read_UInt32_BE(frn, "FRN");
        Read_UInt32_BE(frd, "FRD");
        Read_UInt24_BE(parn, "PARN");
        Read_UInt24_BE(pard, "PARD");
        Skip_UInt8("CS");
        Read_UInt24_BE(nombr, "NOMBR");
        Begin_BitReading();
        Skip_Bits_UInt8(6, "QUAL");
        Read_Bits_UInt8(5, shift, "KFGSHIFT");
        Skip_Bits_UInt8(2, "PF");
        Skip_Bits_UInt8(3, "Reserved");
        End_BitReading();
    }
    if (Element_Read_Offset < Element_Data_Size && Is_Element_Usable())
        Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Unknown");
    if (!Is_Element_Usable()) return;
    Accept_Parser("Theora");
    Create_Stream(StreamKind::Video);
    Fill_Field_By_Name(StreamKind::Video, 0, "Format", u"Theora");
    Fill_Field_By_Name(StreamKind::Video, 0, "Codec", u"Theora");
    if (!known) return;
    Version = version;
    Granule_Shift = shift;
    Frame_Rate_Numerator = frn;
    Frame_Rate_Denominator = frd;
    if (frn && frd)
        Fill_Field_By_Name_Float(StreamKind::Video, 0, "FrameRate", static_cast<float>(frn) / static_cast<float>(frd),
                                 3);
    const float pixel_aspect = parn && pard ? static_cast<float>(parn) / static_cast<float>(pard) : 1.0F;
    Fill_Field_By_Name_UInt32(StreamKind::Video, 0, "Width", width);
    Fill_Field_By_Name_UInt32(StreamKind::Video, 0, "Height", height);
    if (height)
        Fill_Field_By_Name_Float(StreamKind::Video, 0, "DisplayAspectRatio",
                                 static_cast<float>(width) / static_cast<float>(height) * pixel_aspect, 3, true);
    if (nombr) Fill_Field_By_Name_UInt32(StreamKind::Video, 0, "BitRate_Nominal", nombr);
}

// Theora specification, section A.2.3: a granule position is the number of the last key frame shifted left by
// KFGSHIFT, plus the frames since it. From version 3.2.1 on the numbers count frames from 1, so the sum is the count
// of frames; before it they count from 0.
std::uint64_t File_Theora::Frames_At_Granule(std::uint64_t granule) const {
    if (Version == 0 || granule == No_Value) return No_Value;
    // KFGSHIFT has 5 bits: the two parts fit 64 bits together, with room for one more frame.
    const std::uint64_t frames = (granule >> Granule_Shift) + (granule & ((std::uint64_t{1} << Granule_Shift) - 1));
    return Version >= 0x030201 ? frames : frames + 1;
}

} // namespace orbicle
