/*
 * Waits until both headers are in the buffer, reads them in one go and fills a single Image
 * stream; palette and pixels are skipped. The first word of the DIB header is its own size, and
 * that size selects between the OS/2 layouts and the Windows one, which grows from version to
 * version. The reported depth and colour space come from the palette, the channel masks or the bit
 * count, depending on the header.
 */
#include "parsers/image/File_Bmp.h"

#include "WideString.h"

#include <algorithm>
#include <cstdlib>

namespace orbicle {

namespace {

constexpr std::uint64_t File_Header_Size = 14;
// The largest header layout read field by field; larger headers are read with it and the rest skipped.
constexpr std::uint64_t Largest_Known_Header = 124;
// BITMAPINFOHEADER: the bit fields of compression 3 (three masks) or 6 (four) follow it.
constexpr std::uint64_t Info_Header_Size = 40;
// Room for four 32-bit masks, the larger of the two tables.
constexpr std::uint64_t Largest_Mask_Table = 16;
constexpr std::uint32_t Compression_Bit_Fields = 3;
constexpr std::uint32_t Compression_Alpha_Bit_Fields = 6;

// Each turn clears the lowest set bit, so the loop runs once per set bit: 0xF800 takes 5 turns.
unsigned Bit_Count(std::uint32_t value) {
    unsigned count = 0;
    for (; value != 0; value &= value - 1)
        ++count;
    return count;
}

// Returns null for codes from 6 up, so callers test the result before they build a WideString from
// it.
const char16_t* Compression_Name(std::uint32_t compression) {
    static constexpr const char16_t* Names[] = {u"Raw", u"RLE8", u"RLE4", u"Bit field", u"JPEG", u"PNG"};
    return compression < 6 ? Names[compression] : nullptr;
}

} // namespace

File_Bmp::File_Bmp() {
    Parser_Label = "BMP";
}

bool File_Bmp::Test_File_Header() {
    const std::uint64_t held = Buffer_Length > Buffer_Cursor ? Buffer_Length - Buffer_Cursor : 0;
    // A buffer that is too short is not rejected; only wrong letters are.
    if (held < 2) return false;
    if (Buffer_Data[Buffer_Cursor] != 'B' || Buffer_Data[Buffer_Cursor + 1] != 'M') {
        Reject_Parser("BMP");
        return false;
    }
    return true;
}

void File_Bmp::Parse_Whole_Buffer() {
    if (Is_Filled()) {
        Skip_Bytes(Getter_Bytes_Left(), "Image data");
        return;
    }
    // Both headers are read from one buffer: wait until it holds them, or the data end.
    const std::uint64_t left = Getter_Bytes_Left();
    const bool at_end = Source_Size != No_Value && Source_Offset + Buffer_Length >= Source_Size;
    if (!at_end) {
        // The file header and the 4-byte size of the DIB header, the least that tells how much
        // more is needed.
        std::uint64_t wanted = File_Header_Size + 4;
        if (left >= wanted) {
            const std::uint8_t* dib = Getter_Position() + File_Header_Size;
            // The top byte is widened to unsigned before its shift, so a value of 0x80 or more
            // does not end up in the sign bit of an int.
            const std::uint32_t size = static_cast<std::uint32_t>(dib[0] | dib[1] << 8 | dib[2] << 16) |
                                       static_cast<std::uint32_t>(dib[3]) << 24;
            // A header size of 40 asks for 14 + 40 + 16 = 70 bytes, a size of 200 for 14 + 124 =
            // 138.
            wanted = File_Header_Size + std::min<std::uint64_t>(size, Largest_Known_Header);
            if (size == Info_Header_Size) wanted += Largest_Mask_Table; // the bit fields that may follow it
        }
        if (left < wanted) {
            Mark_Element_Waiting();
            return;
        }
    }

    std::uint32_t size = 0, data_offset = 0;
    Push_Element_Named("File header");
    Skip_CharCode2("Magic");
    Read_UInt32_LE(size, "Size");
    Skip_UInt16_LE("Reserved");
    Skip_UInt16_LE("Reserved");
    Read_UInt32_LE(data_offset, "Offset of data");
    // Taken while the file header element is still open, then acted on after it is closed.
    const bool usable = Is_Element_Usable();
    Pop_Element();
    if (!usable) return;
    // A source read from a pipe has no size to compare with yet.
    if (size != 0xFFFFFFFF && Source_Size != No_Value && size != Source_Size) {
        // With a known source size, a stored size other than 0xFFFFFFFF has to match it exactly.
        // This backs up the two-letter magic before the parser is accepted.
        Reject_Parser("BMP");
        return;
    }
    Accept_Parser("BMP");
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"Bitmap");
    Create_Stream(StreamKind::Image);

    std::uint32_t header_size = 0;
    Push_Element_Named("DIB header");
    // Only peeks, because both header methods consume the size again as their first field.
    Peek_UInt32_LE(header_size);
    switch (header_size) {
    case 12:
        Trace_ElementInfo_Add_Text("OS/2 1.x BITMAPCOREHEADER");
        Parse_Os2_Header(1);
        break;
    case 40:
        Trace_ElementInfo_Add_Text("BITMAPINFOHEADER");
        Parse_Info_Header(1, data_offset);
        break;
    case 52:
        Trace_ElementInfo_Add_Text("BITMAPV2INFOHEADER");
        Parse_Info_Header(2, data_offset);
        break;
    case 56:
        Trace_ElementInfo_Add_Text("BITMAPV3INFOHEADER");
        Parse_Info_Header(3, data_offset);
        break;
    case 64:
        Trace_ElementInfo_Add_Text("OS/2 2.x BITMAPCOREHEADER");
        Parse_Os2_Header(2);
        break;
    case 108:
        Trace_ElementInfo_Add_Text("BITMAPV4HEADER");
        Parse_Info_Header(4, data_offset);
        break;
    default:
        // Headers of 124 bytes or more share the version 5 layout. A smaller size without a case
        // of its own reads no fields, and the Image stream stays without a size.
        if (header_size >= Largest_Known_Header) {
            Trace_ElementInfo_Add_Text(header_size == Largest_Known_Header ? "BITMAPV5HEADER" : "BITMAPV?HEADER");
            Parse_Info_Header(5, data_offset);
        }
        break;
    }
    Pop_Element();

    // What the buffer holds of the rest: further header data (palette, masks, profile), then the pixel data.
    const std::uint64_t position = Element_Read_Offset;
    const std::uint64_t held = Getter_Bytes_Left();
    // Nothing is skipped if the headers already reach the pixel data, and the skip is cut to what
    // the buffer holds.
    if (position < data_offset) Skip_Bytes(std::min<std::uint64_t>(data_offset - position, held), "Other header data");
    Skip_Bytes(Getter_Bytes_Left(), "Image data");
    Request_Finish("BMP");
    // What follows is not read, at any parse speed.
    if (!Is_Finished() && Source_Size != No_Value) Jump_From_End(0);
}

// Type 1 has 16-bit dimensions and ends after the bit count, 12 bytes in all. Type 2 has 32-bit
// dimensions and 48 further bytes, which makes 64.
void File_Bmp::Parse_Os2_Header(std::uint8_t type) {
    std::uint32_t width = 0, height = 0;
    std::uint16_t bits = 0;
    Skip_UInt32_LE("Size");
    if (type == 1) {
        std::uint16_t width16 = 0, height16 = 0;
        Read_UInt16_LE(width16, "Width");
        Read_UInt16_LE(height16, "Height");
        width = width16;
        height = height16;
    } else {
        Read_UInt32_LE(width, "Width");
        Read_UInt32_LE(height, "Height");
    }
    Skip_UInt16_LE("Color planes");
    Read_UInt16_LE(bits, "Bits per pixel");
    if (Is_Element_Usable()) {
        // Below 8 bits the pixels index a palette of 8-bit components.
        if (bits < 8) bits = 8;
        Fill_Field_By_Name_UInt32(StreamKind::Image, 0, "Width", width);
        Fill_Field_By_Name_UInt32(StreamKind::Image, 0, "Height", height);
        Fill_Field_By_Name_UInt16(StreamKind::Image, 0, "BitDepth", bits);
        Fill_Field_By_Name(StreamKind::Image, 0, "ColorSpace", u"RGB");
    }
    if (type == 1) return;
    for (const char* name :
         {"Compression", "ImageDataSize", "XResolution", "YResolution", "ColorsUsed", "ColorsImportant"})
        Skip_UInt32_LE(name);
    for (const char* name : {"Units", "Reserved", "Recording", "Rendering"})
        Skip_UInt16_LE(name);
    for (const char* name : {"Size1", "Size2", "ColorEncoding", "Identifier"})
        Skip_UInt32_LE(name);
}

// Reads the 40 bytes shared by the versions, then what each one adds: three masks make 52 bytes,
// alpha 56, the colour space and gamma values 108, the profile fields 124.
void File_Bmp::Parse_Info_Header(std::uint8_t version, std::uint32_t data_offset) {
    std::uint32_t width = 0, height_bits = 0, compression = 0, palette = 0;
    std::uint16_t bits = 0;
    Skip_UInt32_LE("Size");
    Read_UInt32_LE(width, "Width");
    // Read as raw bits; the sign is applied later, where a negative value marks rows stored from
    // the top.
    Read_UInt32_LE(height_bits, "Height");
    Skip_UInt16_LE("Color planes");
    Read_UInt16_LE(bits, "Bits per pixel");
    Read_UInt32_LE(compression, "Compression method");
    if (Trace_Active && Compression_Name(compression))
        Trace_FieldInfo_Add_WideString(vosk::WideString(Compression_Name(compression)));
    Skip_UInt32_LE("Image size");
    Skip_UInt32_LE("Horizontal resolution");
    Skip_UInt32_LE("Vertical resolution");
    Read_UInt32_LE(palette, "Number of colors in the color palette");
    Skip_UInt32_LE("Number of important colors used");

    // Recorded before the masks are read, so that a mask table cut short does not suppress the
    // width, height and other fields already obtained.
    const bool fixed_part = Is_Element_Usable();

    // The channel masks: in the header from version 2 (alpha from version 3), after a BITMAPINFOHEADER and before
    // the pixels for the bit-field compressions.
    const bool bit_fields = compression == Compression_Bit_Fields || compression == Compression_Alpha_Bit_Fields;
    std::uint32_t red = 0, green = 0, blue = 0, alpha = 0;
    bool masks_read = false;
    const std::uint64_t mask_bytes = compression == Compression_Alpha_Bit_Fields ? 16 : 12;
    // Masks behind a version 1 header are read only if they end before the pixels. With the cursor
    // at 14 + 40 = 54 and 12 mask bytes, data_offset must be at least 66. Testing data_offset >=
    // Element_Read_Offset first keeps the subtraction from wrapping.
    const bool masks_after = version == 1 && bit_fields && fixed_part && Getter_Bytes_Left() >= mask_bytes &&
                             data_offset >= Element_Read_Offset && data_offset - Element_Read_Offset >= mask_bytes;
    // Version 2 has no alpha mask, so alpha keeps its zero and the colour space can only become
    // RGB.
    if (version >= 2 || masks_after) {
        Read_UInt32_LE(red, "Red Channel bit mask");
        Read_UInt32_LE(green, "Green Channel bit mask");
        Read_UInt32_LE(blue, "Blue Channel bit mask");
        if (version >= 3 || (masks_after && compression == Compression_Alpha_Bit_Fields))
            Read_UInt32_LE(alpha, "Alpha Channel bit mask");
        masks_read = Is_Element_Usable();
    }

    if (fixed_part) {
        std::uint16_t depth = bits;
        const char16_t* colour_space = u"";
        // At 8 bits or fewer the pixels index a colour table of 8-bit components, present even with a count of 0
        // (which then means 2^bits entries).
        if (palette != 0 || (bits != 0 && bits <= 8)) {
            // A 4-bit image is thus reported with a depth of 8, not 4.
            depth = 8;
            colour_space = u"RGB";
        } else if (compression == Compression_Bit_Fields || (bit_fields && masks_read)) {
            // The masks say which bits of a pixel hold each channel: 5-6-5 gives 16 bits, 8-8-8-8 with alpha 32.
            depth = 0;
            // If the masks were not read or a colour mask is zero, depth stays 0, which leaves
            // BitDepth out below, and the colour space stays empty.
            if (masks_read && red != 0 && green != 0 && blue != 0) {
                // The masks are merged before counting, so a shared bit counts once: 0xF800,
                // 0x07E0 and 0x001F merge to 0xFFFF, which has 16 bits.
                depth = static_cast<std::uint16_t>(Bit_Count(red | green | blue | alpha));
                colour_space = alpha != 0 ? u"RGBA" : u"RGB";
            }
        } else if (bits == 24) {
            colour_space = u"RGB";
        } else if (bits == 32) {
            colour_space = u"RGBA";
        }
        // 64-bit: the height -2^31 is 2^31 high, top down.
        const std::int64_t height = static_cast<std::int32_t>(height_bits);
        Fill_Field_By_Name_UInt32(StreamKind::Image, 0, "Width", width);
        Fill_Field_By_Name_UInt64(StreamKind::Image, 0, "Height", static_cast<std::uint64_t>(std::llabs(height)));
        // Stored bits of 0xFFFFFC18 are -1000: the height is written as 1000 and the row order is
        // noted here.
        if (height < 0) Fill_Field_By_Name(StreamKind::Image, 0, "Method", u"Top down");
        if (depth != 0) Fill_Field_By_Name_UInt16(StreamKind::Image, 0, "BitDepth", depth);
        // A compression without a name is written as its number, so the field still tells which
        // code was found.
        const vosk::WideString format = Compression_Name(compression) ? vosk::WideString(Compression_Name(compression))
                                                                      : vosk::Make_WideString_Int64u(compression);
        Fill_Field_By_Name(StreamKind::Image, 0, "Format", format);
        Fill_Field_By_Name(StreamKind::Image, 0, "Codec", format);
        Fill_Field_By_Name(StreamKind::Image, 0, "ColorSpace", vosk::WideString(colour_space));
    }

    // Ten values and three gammas of 4 bytes each add 52 bytes, taking the header from 56 to 108.
    if (version >= 4) {
        for (int k = 0; k < 10; ++k)
            Skip_UInt32_LE("Color Space endpoints");
        Skip_UInt32_LE("Red Gamma");
        Skip_UInt32_LE("Green Gamma");
        Skip_UInt32_LE("Blue Gamma");
    }
    // Four more values complete the 124 bytes. Anything a longer header holds after them is
    // skipped by Parse_Whole_Buffer, up to data_offset.
    if (version >= 5) {
        Skip_UInt32_LE("Intent");
        Skip_UInt32_LE("ProfileData");
        Skip_UInt32_LE("ProfileSize");
        Skip_UInt32_LE("Reserved");
    }
}

} // namespace orbicle
