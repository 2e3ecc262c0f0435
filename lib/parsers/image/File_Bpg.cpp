/*
 * Recognises a BPG picture by its four magic bytes and describes it from the few header bytes
 * after them. Parse_Whole_Buffer first measures the two variable-length sizes without consuming
 * anything, so the header is then parsed in one pass over one buffer. Small lookup tables turn the
 * bit fields into display names, and one Image stream is filled only when the header could be
 * read. After that the parser asks to finish and passes over the rest of the data.
 */
#include "parsers/image/File_Bpg.h"

#include <cstring>

namespace orbicle {

namespace {

constexpr std::uint8_t Bpg_Magic[4] = {'B', 'P', 'G', 0xFB};
constexpr std::uint64_t Fixed_Size = 6; // the magic and the two bytes of bit fields
// A size takes up to 8 bytes of 7 bits; a ninth is read before a longer one is refused.
constexpr std::uint64_t Longest_Size_Bytes = 9;

// Codes 0, 3 and 4 all give "YUV" here; Primaries_Name is what tells them apart.
const char16_t* Colour_Space_Name(std::uint8_t colour_space) {
    static constexpr const char16_t* Names[] = {u"YUV", u"RGB", u"YCgCo", u"YUV", u"YUV"};
    return colour_space < 5 ? Names[colour_space] : u"";
}

const char16_t* Primaries_Name(std::uint8_t colour_space) {
    switch (colour_space) {
    case 0:
        return u"BT.601";
    case 3:
        return u"BT.709";
    case 4:
        return u"BT.2020";
    default:
        return u"";
    }
}

// Bytes that the variable-size number at bytes takes, at most Longest_Size_Bytes; 0 when the held bytes end first.
std::uint64_t Size_Length(const std::uint8_t* bytes, std::uint64_t held) {
    // The top bit of a byte says that another one follows, so 0x85 0x00 takes 2 bytes. Nine bytes
    // that all have it set give 9, not 0, so an overlong number does not keep the caller waiting
    // for more data.
    for (std::uint64_t count = 0; count < held && count < Longest_Size_Bytes; ++count)
        if (!(bytes[count] & 0x80)) return count + 1;
    return held < Longest_Size_Bytes ? 0 : Longest_Size_Bytes;
}

} // namespace

vosk::WideString Get_Bpg_Pixel_Format_Name(std::uint8_t pixel_format) {
    // Codes 4 and 5 share their names with 1 and 2, so the code cannot be recovered from the text.
    static constexpr const char16_t* Names[] = {u"Grayscale", u"4:2:0", u"4:2:2", u"4:4:4", u"4:2:0", u"4:2:2"};
    return pixel_format < 6 ? vosk::WideString(Names[pixel_format]) : vosk::WideString();
}

File_Bpg::File_Bpg() {
    Parser_Label = "BPG";
}

bool File_Bpg::Test_File_Header() {
    const std::uint64_t held = Buffer_Length > Buffer_Cursor ? Buffer_Length - Buffer_Cursor : 0;
    // Too few bytes to decide: this returns false without rejecting. Only four held bytes that
    // differ from the magic reject the parser.
    if (held < 4) return false;
    if (std::memcmp(Buffer_Data + Buffer_Cursor, Bpg_Magic, sizeof Bpg_Magic) != 0) {
        Reject_Parser("BPG");
        return false;
    }
    return true;
}

void File_Bpg::Parse_Whole_Buffer() {
    // The header was handled in an earlier buffer; without this exit its bytes would be looked for
    // again in the data.
    if (Is_Filled()) {
        Skip_Bytes(Getter_Bytes_Left(), "Data");
        return;
    }
    // The header is read from one buffer: wait until it holds it, or the data end.
    const bool at_end = Source_Size != No_Value && Source_Offset + Buffer_Length >= Source_Size;
    const std::uint64_t held = Getter_Bytes_Left();
    if (!at_end) {
        const std::uint8_t* bytes = Getter_Position();
        // The test against Fixed_Size keeps the subtraction from wrapping. A width length of 0
        // forces the height length to 0 as well, so one test below covers both.
        const std::uint64_t width = held > Fixed_Size ? Size_Length(bytes + Fixed_Size, held - Fixed_Size) : 0;
        const std::uint64_t height =
            width != 0 ? Size_Length(bytes + Fixed_Size + width, held - Fixed_Size - width) : 0;
        if (height == 0) {
            Mark_Element_Waiting();
            return;
        }
    }

    std::uint8_t pixel_format = 0, bit_depth_minus_8 = 0, colour_space = 0;
    std::uint64_t width = 0, height = 0;
    Push_Element_Named("File header");
    Skip_CharCode4("Magic");
    Begin_BitReading();
    Read_Bits_UInt8(3, pixel_format, "pixel_format");
    if (Trace_Active) Trace_FieldInfo_Add_WideString(Get_Bpg_Pixel_Format_Name(pixel_format));
    Skip_Bit_Flag("Alpha1 Present Flag");
    Read_Bits_UInt8(4, bit_depth_minus_8, "bit_depth_minus_8");
    Read_Bits_UInt8(4, colour_space, "color_space");
    if (Trace_Active) {
        Trace_FieldInfo_Add_WideString(vosk::WideString(Colour_Space_Name(colour_space)));
        Trace_FieldInfo_Add_WideString(vosk::WideString(Primaries_Name(colour_space)));
    }
    Skip_Bit_Flag("Extension Present Flag");
    Skip_Bit_Flag("Alpha2 Present Flag");
    Skip_Bit_Flag("limited_range_flag");
    Skip_Bit_Flag("Reserved");
    End_BitReading();
    Read_VariableSize_UInt64(width, "Picture Width");
    Read_VariableSize_UInt64(height, "Picture Height");
    // At the data end the wait above is skipped, so a cut-off header can get this far; it then
    // creates no stream.
    const bool usable = Is_Element_Usable();
    Pop_Element();
    if (usable) {
        Accept_Parser("BPG");
        Create_Stream(StreamKind::Image);
        Fill_Field_By_Name_UInt64(StreamKind::Image, 0, "Width", width);
        Fill_Field_By_Name_UInt64(StreamKind::Image, 0, "Height", height);
        Fill_Field_By_Name(StreamKind::Image, 0, "Format", u"BPG");
        Fill_Field_By_Name(StreamKind::Image, 0, "ChromaSubsampling", Get_Bpg_Pixel_Format_Name(pixel_format));
        Fill_Field_By_Name(StreamKind::Image, 0, "ColorSpace", vosk::WideString(Colour_Space_Name(colour_space)));
        Fill_Field_By_Name(StreamKind::Image, 0, "colour_primaries", vosk::WideString(Primaries_Name(colour_space)));
        // The header stores the depth less 8: a stored 2 means 10 bits. Four bits hold at most 15,
        // so the sum stays within 23.
        Fill_Field_By_Name_UInt8(StreamKind::Image, 0, "BitDepth", static_cast<std::uint8_t>(bit_depth_minus_8 + 8));
        Fill_Field_By_Name(StreamKind::Image, 0, "Codec", u"BPG");
    }
    Request_Finish("BPG");
    // What follows is not read, at any parse speed.
    if (!Is_Finished() && Source_Size != No_Value) Jump_From_End(0);
}

} // namespace orbicle
