/*
 * Derives colour space and bit depth from the version byte that opens a frame, and skips the rest.
 * Everything is settled in one pass over the first non-empty buffer, after which the parser asks
 * to finish, whether or not it accepted the data.
 */
#include "parsers/video/intra/File_Fraps.h"

namespace orbicle {

File_Fraps::File_Fraps() {
    Parser_Label = "Fraps";
    Blocks_Are_Whole = true; // one frame per buffer
    Value_Origin = 1;
}

void File_Fraps::Populate_Streams() {
    Create_Stream(StreamKind::Video);
    Fill_Field_By_Name(StreamKind::Video, 0, "Format", u"Fraps");
}

void File_Fraps::Parse_Whole_Buffer() {
    if (Element_Data_Size == 0) return;
    std::uint8_t version = 0, flags = 0;
    Read_UInt8(version, "version");
    Skip_UInt16_LE("unknown");
    Read_UInt8(flags, "flags");
    // This flag lengthens the header from 4 to 8 bytes, which shifts the fields after it.
    if (flags & 0x40) Skip_UInt32_LE("unknown");
    // Version 3 is left out, so such a frame is consumed but not accepted.
    const bool known = version <= 2 || version == 4;
    if ((version == 2 || version == 4) && Element_Data_Size > 8 && Is_Element_Usable()) {
        Skip_CharCode4("FPSx");
        Skip_UInt32_LE("offset to the Y plane (minus 8)");
        Skip_UInt32_LE("offset to the U plane (minus 8)");
        Skip_UInt32_LE("offset to the V plane (minus 8)");
    }
    if (Is_Element_Usable() && Element_Read_Offset < Element_Data_Size)
        Skip_Bytes(Element_Data_Size - Element_Read_Offset, "data");
    // Taken before the read offset is forced to the end, so it reflects the reads themselves.
    const bool usable = Is_Element_Usable();
    Element_Read_Offset = Element_Data_Size;
    if (known && usable && !Is_Accepted()) {
        Accept_Parser();
        Run_Fill();
        Fill_Field_By_Name(StreamKind::Video, 0, "ColorSpace", version == 1 ? u"RGB" : u"YUV");
        // For the other YUV versions the subsampling is left unset.
        if (version == 0) Fill_Field_By_Name(StreamKind::Video, 0, "ChromaSubsampling", u"4:2:0");
        Fill_Field_By_Name_UInt8(StreamKind::Video, 0, "BitDepth", 8);
    }
    Request_Finish();
}

} // namespace orbicle
