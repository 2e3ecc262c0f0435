/*
 * Describes the video from a codec configuration record, with the container's bit count and height
 * filling in for older versions. Parse_Config_Record has to run before the first frame, because
 * Parse_Codec_Header stops filling fields once Frame_Count is non-zero. Parse_Whole_Buffer does
 * not decode frames: it skips and counts them, and accepts the stream as version 1 if no record
 * did so earlier.
 */
#include "parsers/video/intra/File_HuffYuv.h"

#include <string>

namespace orbicle {

namespace {

// Version 3 chroma subsampling by horizontal and vertical chroma shift.
const char16_t* HuffYuv_Subsampling(std::uint8_t h_shift, std::uint8_t v_shift) {
    // The key holds the horizontal shift in the high digit and the vertical one in the low digit:
    // shifts 1 and 0 give 0x10, chroma halved in width only.
    switch (h_shift << 4 | v_shift) {
    case 0x00:
        return u"4:4:4";
    case 0x10:
        return u"4:2:2";
    case 0x11:
        return u"4:2:0";
    case 0x20:
        return u"4:1:1";
    case 0x21:
        return u"4:1:0";
    case 0x22:
        return u"4:1:0 (4x4)";
    default:
        return u"";
    }
}

} // namespace

File_HuffYuv::File_HuffYuv() {
    Parser_Label = "HuffYUV";
    Set_Trace_Layer(8);
    Blocks_Are_Whole = true; // one frame per buffer
    Value_Origin = 1;
}

void File_HuffYuv::Declare_Streams() {
    Create_Stream(StreamKind::Video);
    Fill_Field_By_Name(StreamKind::Video, 0, "Format", u"HuffYUV");
}

void File_HuffYuv::Parse_Config_Record() {
    // The record is the whole buffer handed over.
    const std::uint64_t saved_cursor = Buffer_Cursor;
    // Parse_Codec_Header looks ahead in the buffer relative to this cursor, so it must point at
    // the start of the record; the caller's position is restored at the end.
    Buffer_Cursor = 0;
    Parse_Codec_Header();
    if (!Is_Finished()) {
        if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Unknown");
        if (Is_Element_Usable()) Accept_Parser("HuffYUV");
    }
    Buffer_Cursor = saved_cursor;
}

void File_HuffYuv::Parse_Codec_Header() {
    const std::uint64_t size = Element_Data_Size;
    if (size < 4) {
        Reject_Parser("HuffYUV");
        return;
    }
    // The version must be known before the bits are read, as it decides their layout. A non-zero
    // fourth byte means 3; otherwise a record of exactly 4 bytes means 1 and a longer one 2. The
    // size check above keeps this look-ahead inside the record.
    const std::uint8_t version = Buffer_Data[Buffer_Cursor + 3] != 0 ? 3 : size == 4 ? 1 : 2;
    std::uint8_t bpp_override = 0, bit_depth = 0, v_shift = 0, h_shift = 0, interlace = 0;
    bool alpha = false, rgb = false, chroma = false;
    Push_Element_Named("method");
    Begin_BitReading();
    Skip_Bit_Flag("unknown");
    Skip_Bit_Flag("decorrelate");
    Skip_Bits_UInt8(6, "predictor");
    End_BitReading();
    Pop_Element();
    Begin_BitReading();
    // Both branches consume 8 bits, so the flags that follow start at the same position in each
    // version.
    if (version < 3) {
        Read_Bits_UInt8(8, bpp_override, "bpp_override");
    } else {
        Read_Bits_UInt8(4, bit_depth, "bit_depth");
        // The depth is stored minus one: a stored 9 means 10 bits, and the 4-bit field reaches 16.
        if (Trace_Active) Trace_FieldInfo_Add_String(std::to_string(bit_depth + 1) + " bits");
        Read_Bits_UInt8(2, v_shift, "chroma_v_shift");
        Read_Bits_UInt8(2, h_shift, "chroma_h_shift");
    }
    Skip_Bit_Flag("unknown");
    Skip_Bit_Flag("context");
    Read_Bits_UInt8(2, interlace, "interlace");
    if (version == 3) {
        Skip_Bit_Flag("unknown");
        Read_Bit_Flag(alpha, "alpha");
        Read_Bit_Flag(rgb, "rgb");
        // The bit is read in either case to keep the position; only its trace label depends on
        // rgb.
        Read_Bit_Flag(chroma, rgb ? "unused" : "chroma");
        Skip_Bits_UInt8(7, "unused");
        Skip_Bit_Flag("version 3+ indicator");
    } else {
        Skip_Bits_UInt8(4, "unknown");
        Skip_Bits_UInt8(8, "zero");
    }
    End_BitReading();
    if (Frame_Count != 0) return; // the description comes from the record that precedes the frames

    // Version 1 records follow the version 2 rules: the container's bit count tells the colour space.
    if (version < 3) {
        // A non-zero value in the record replaces the container's bit count, and the switch below
        // works on the result.
        if (bpp_override != 0) Container_BitCount = bpp_override;
        Fill_Field_By_Name_UInt8(StreamKind::Video, 0, "BitDepth", 8);
    } else {
        Fill_Field_By_Name_UInt8(StreamKind::Video, 0, "BitDepth", static_cast<std::uint8_t>(bit_depth + 1));
    }
    vosk::WideString version_text = u"Version ";
    version_text += vosk::Make_WideString_Int64u(version);
    Fill_Field_By_Name(StreamKind::Video, 0, "Format_Version", version_text);
    if (version < 3) {
        const char16_t* space = u"";
        const char16_t* subsampling = u"";
        // Clearing the low three bits rounds down to a multiple of 8, so 12 is handled as 8 and 20
        // as 16.
        switch (Container_BitCount & ~7U) {
        case 8:
            space = u"YUV";
            subsampling = u"4:2:0";
            break;
        case 16:
            space = u"YUV";
            subsampling = u"4:2:2";
            break;
        case 24:
            space = u"RGB";
            break;
        case 32:
            space = u"RGBA";
            break;
        default:
            break;
        }
        Fill_Field_By_Name(StreamKind::Video, 0, "ColorSpace", space);
        Fill_Field_By_Name(StreamKind::Video, 0, "ChromaSubsampling", subsampling);
    } else {
        // The rgb flag is tested first; with neither flag set the picture is luma only, "Y".
        vosk::WideString space = rgb ? u"RGB" : chroma ? u"YUV" : u"Y";
        if (alpha) space += u'A';
        vosk::WideString subsampling = chroma ? HuffYuv_Subsampling(h_shift, v_shift) : u"";
        // Alpha adds a fourth figure, as in "4:2:2:4"; the test avoids a bare ":4" when there is
        // no subsampling text.
        if (alpha && !subsampling.empty()) subsampling += u":4";
        Fill_Field_By_Name(StreamKind::Video, 0, "ColorSpace", space);
        Fill_Field_By_Name(StreamKind::Video, 0, "ChromaSubsampling", subsampling);
    }
    if (interlace == 1)
        Fill_Field_By_Name(StreamKind::Video, 0, "ScanType", u"Interlaced");
    else if (interlace == 2)
        Fill_Field_By_Name(StreamKind::Video, 0, "ScanType", u"Progressive");
    else if (version < 3 && Container_Height != 0)
        Fill_Field_By_Name(StreamKind::Video, 0, "ScanType", Container_Height > 288 ? u"Interlaced" : u"Progressive");
}

void File_HuffYuv::Parse_Whole_Buffer() {
    if (Element_Data_Size == 0) return;
    Skip_Bytes(Element_Data_Size, "Data");
    // Reaching a frame unaccepted means no configuration record was accepted before it, which is
    // taken as version 1.
    if (!Is_Accepted()) {
        Accept_Parser("HuffYUV");
        Fill_Field_By_Name(StreamKind::Video, 0, "Format_Version", u"Version 1");
    }
    ++Frame_Count;
    Request_Finish("HuffYUV");
}

} // namespace orbicle
