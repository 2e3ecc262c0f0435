/*
 * Describes a Lagarith video stream from the first byte of a frame. The first buffer that reads
 * without error accepts the parser, creates the video stream and fills in what the type byte
 * tells; a request to finish then follows. An empty buffer changes nothing, so a later one can
 * still decide.
 */
#include "parsers/video/intra/File_Lagarith.h"

namespace orbicle {

File_Lagarith::File_Lagarith() {
    Parser_Label = "Lagarith";
    Blocks_Are_Whole = true; // one frame per buffer
    Value_Origin = 1;
}

void File_Lagarith::Populate_Streams() {
    Create_Stream(StreamKind::Video);
    Fill_Field_By_Name(StreamKind::Video, 0, "Format", u"Lagarith");
}

void File_Lagarith::Parse_Whole_Buffer() {
    if (Element_Data_Size == 0) return;
    std::uint8_t type = 0;
    Read_UInt8(type, "version");
    if (Is_Element_Usable() && Element_Read_Offset < Element_Data_Size)
        Skip_Bytes(Element_Data_Size - Element_Read_Offset, "data");
    const bool usable = Is_Element_Usable();
    // The buffer counts as consumed even when the read failed, so usability is taken just before
    // this.
    Element_Read_Offset = Element_Data_Size;
    if (usable && !Is_Accepted()) {
        Accept_Parser();
        Run_Fill();
        const char16_t* space = nullptr;
        const char16_t* subsampling = nullptr;
        bool eight_bits = false;
        // Type 3 gives YUV, 4:2:2 and 8 bits; type 6 gives RGB with no bit depth. An unlisted type
        // still leaves a Lagarith stream, without these fields.
        switch (type) {
        case 2:
        case 4:
            space = u"RGB";
            eight_bits = true;
            break;
        case 3:
            space = u"YUV";
            subsampling = u"4:2:2";
            eight_bits = true;
            break;
        case 5:
            space = u"Y";
            break;
        case 6:
        case 7:
            space = u"RGB";
            break;
        case 8:
        case 9:
            space = u"RGBA";
            break;
        case 10:
        case 11:
            space = u"YUV";
            subsampling = u"4:2:0";
            eight_bits = true;
            break;
        default:
            break;
        }
        if (space) Fill_Field_By_Name(StreamKind::Video, 0, "ColorSpace", space);
        if (subsampling) Fill_Field_By_Name(StreamKind::Video, 0, "ChromaSubsampling", subsampling);
        if (eight_bits) Fill_Field_By_Name_UInt8(StreamKind::Video, 0, "BitDepth", 8);
    }
    Request_Finish();
}

} // namespace orbicle
