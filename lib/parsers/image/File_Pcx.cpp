/*
 * Recognises a PCX image by its first four bytes, then reads the fixed header in file order and
 * reports one image stream from it. The header test only rejects or lets through; acceptance waits
 * until the parse has checked the picture window against the line size. Pixel data is never
 * decoded.
 */
#include "parsers/image/File_Pcx.h"

#include "WideString.h"

#include <cstdint>

namespace orbicle {

namespace {

// The header is 128 bytes; the test asks for two more, so that a file of a bare header is not taken.
constexpr std::uint64_t Test_Size = 130;

const char16_t* Version_Name(std::uint8_t version) {
    switch (version) {
    case 0:
        return u"Paintbrush v2.5";
    case 2:
        return u"Paintbrush v2.8 with palette information";
    case 3:
        return u"Paintbrush v2.8 without palette information";
    case 4:
        return u"Paintbrush/Windows";
    case 5:
        return u"Paintbrush v3.0+";
    // Version 1 lands here: the header test lets through every value up to 5, but this table has
    // no name for it.
    default:
        return u"";
    }
}

} // namespace

File_Pcx::File_Pcx() {
    Parser_Label = "PCX";
}

bool File_Pcx::Test_File_Header() {
    // The subtraction is unsigned, so a cursor at or past the end must give 0 rather than wrap to
    // a huge count.
    const std::uint64_t held = Buffer_Length > Buffer_Cursor ? Buffer_Length - Buffer_Cursor : 0;
    // Too few bytes is not a mismatch: it returns false without rejecting, unlike the signature
    // check below.
    if (held < Test_Size) return false;
    const std::uint8_t* bytes = Buffer_Data + Buffer_Cursor;
    const std::uint8_t bits = bytes[3];
    if (bytes[0] != 0x0A || bytes[1] > 5 || bytes[2] != 1 || (bits != 1 && bits != 4 && bits != 8 && bits != 24)) {
        Reject_Parser("PCX");
        return false;
    }
    return true;
}

void File_Pcx::Parse_Whole_Buffer() {
    if (Is_Filled()) {
        Skip_Bytes(Getter_Bytes_Left(), "Image data");
        return;
    }
    std::uint16_t left = 0, upper = 0, right = 0, lower = 0, horizontal = 0, vertical = 0, bytes_per_line = 0;
    std::uint8_t version = 0, bits = 0;
    Skip_UInt8("Manufacturer");
    Read_UInt8(version, "Version");
    Skip_UInt8("EncodingScheme");
    Read_UInt8(bits, "Bits Per Pixel");
    Read_UInt16_LE(left, "Left margin of image");
    Read_UInt16_LE(upper, "Upper margin of image");
    Read_UInt16_LE(right, "Right margin of image");
    Read_UInt16_LE(lower, "Lower margin of image");
    Read_UInt16_LE(horizontal, "Horizontal Resolution");
    Read_UInt16_LE(vertical, "Vertical Resolution");
    Skip_Bytes(48, "Palette");
    Skip_UInt8("Reserved");
    Skip_UInt8("ColorPlanes");
    Read_UInt16_LE(bytes_per_line, "BytesPerLine");
    Skip_UInt16_LE("PaletteType");
    Skip_UInt16_LE("Horizontal Screen Size");
    Skip_UInt16_LE("Vertical Screen Size");
    Skip_Bytes(56, "Filler");
    // Stands before the first use of the values read, so that a failed read neither accepts nor
    // rejects the file.
    if (!Is_Element_Usable()) return;

    // The window is inclusive: right - left + 1 pixels across. A scan line of one plane holds the width's bits,
    // so 1-bit and 4-bit images have fewer bytes per line than pixels.
    const std::int64_t width = static_cast<std::int64_t>(right) - left + 1;
    const std::int64_t height = static_cast<std::int64_t>(lower) - upper + 1;
    // For 640 pixels at 1 bit, 80 bytes per line give 640 bits and pass; 79 give 632 and are
    // rejected. The 64-bit operands keep a reversed window negative instead of wrapping.
    if (right <= left || lower <= upper || static_cast<std::int64_t>(bytes_per_line) * 8 < width * bits) {
        Reject_Parser("PCX");
        return;
    }
    Accept_Parser("PCX");
    // Comes before the fill calls, which all address image stream 0.
    Create_Stream(StreamKind::Image);
    Fill_Field_By_Name(StreamKind::Image, 0, "Format", u"PCX");
    Fill_Field_By_Name(StreamKind::Image, 0, "Format_Version", vosk::WideString(Version_Name(version)));
    Fill_Field_By_Name_Int64(StreamKind::Image, 0, "Width", width);
    Fill_Field_By_Name_Int64(StreamKind::Image, 0, "Height", height);
    Fill_Field_By_Name_UInt8(StreamKind::Image, 0, "BitDepth", bits);
    Fill_Field_By_Name(StreamKind::Image, 0, "DPI",
                       vosk::Make_WideString_Int64u(vertical) + vosk::WideString(u" x ") +
                           vosk::Make_WideString_Int64u(horizontal));
    Request_Finish("PCX");
    // What follows is not read, at any parse speed.
    if (!Is_Finished() && Source_Size != No_Value) Jump_From_End(0);
}

} // namespace orbicle
