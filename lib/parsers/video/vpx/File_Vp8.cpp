// VP8 frame tag and key frame header, RFC 6386 section 9.1.
#include "parsers/video/vpx/File_Vp8.h"

namespace orbicle {

// Reads the frame tag of each VP8 buffer and, on a key frame, the start code and size that
// describe the stream. The first key frame with usable data accepts the parser and fills width and
// height on the newest stream of Stream_Kind_To_Create. Inter frames that come earlier are
// consumed without being counted, and the parse asks to finish once Frames_To_Parse frames are
// counted.
File_Vp8::File_Vp8() {
    Parser_Label = "VP8";
    Set_Trace_Layer(8);
    Value_Origin = 1;
    Blocks_Are_Whole = true; // one frame per buffer
}

void File_Vp8::Declare_Streams() {
    const std::uint64_t position = Create_Stream(Stream_Kind_To_Create);
    Fill_Field_By_Name(Stream_Kind_To_Create, position, "Format", u"VP8");
    Fill_Field_By_Name(Stream_Kind_To_Create, position, "Codec", u"VP8");
    Fill_Field_By_Name_UInt8(Stream_Kind_To_Create, position, "BitDepth", 8);
    Fill_Field_By_Name(Stream_Kind_To_Create, position, "ColorSpace", u"YUV");
}

void File_Vp8::Parse_Whole_Buffer() {
    if (Getter_Bytes_Left() == 0) return;
    bool inter_frame = false;
    // The tag is 24 bits read from the lowest up, 1 + 3 + 1 + 19, so a key frame's start code
    // begins at byte 3.
    Begin_BitReading_LE();
    Read_BitLE_Flag(inter_frame, "frame type");
    Skip_BitsLE_UInt8(3, "version number");
    Skip_BitLE_Flag("show_frame flag");
    Skip_BitsLE_UInt32(19, "size of the first data partition");
    End_BitReading_LE();
    if (!inter_frame) {
        std::uint32_t start_code = 0;
        Read_UInt24_BE(start_code, "start code");
        if (start_code != 0x9D012A) {
            Mark_Data_Untrusted("start code");
            Element_Read_Offset = Element_Data_Size;
            return;
        }
        std::uint16_t width = 0, height = 0;
        Read_UInt16_LE(width, "width");
        Read_UInt16_LE(height, "height");
        if (Is_Element_Usable() && !Is_Accepted()) {
            Accept_Parser();
            // The top two bits of each are the upscaling of the display, not the size.
            const std::uint64_t position = Count_Streams(Stream_Kind_To_Create) - 1;
            // For example a stored 0x4500 gives 0x0500, 1280 pixels, with an upscaling code of 1
            // dropped.
            Fill_Field_By_Name_UInt16(Stream_Kind_To_Create, position, "Width", width & 0x3FFF);
            Fill_Field_By_Name_UInt16(Stream_Kind_To_Create, position, "Height", height & 0x3FFF);
        }
    }
    if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "(Data)");
    Element_Read_Offset = Element_Data_Size;
    if (inter_frame && Frame_Count == 0) return; // frames before the first key frame
    if (!Is_Element_Usable()) return;
    ++Frame_Count;
    if (Frame_Count >= Frames_To_Parse) Request_Finish();
}

} // namespace orbicle
