/*
 * Recognises a TGA image from its header fields alone, then goes to the end of the file to see
 * whether a footer is there. The first call of Parse_Whole_Buffer goes through Read_Header, which
 * accepts or rejects and continues into Read_Tail; once accepted, later calls go straight to
 * Read_Tail, which may have jumped or be waiting for bytes. The header members feed
 * Populate_Streams, while Version is settled by Read_Tail and written by Conclude_Streams.
 */
#include "parsers/image/File_Tga.h"

#include <algorithm>
#include <cstring>

namespace orbicle {

namespace {

constexpr std::uint64_t Tga_Header_Size = 18;
constexpr std::uint64_t Footer_Size = 26;
// The array's own terminator is the zero byte, so sizeof gives the 18 bytes that are compared in
// Read_Tail.
constexpr char Footer_Signature[] = "TRUEVISION-XFILE."; // followed by a zero byte: 18 bytes
// Data that a plausible image leaves beside its pixels (identifier, colour map, extension area, footer): a file
// larger than its raw pixels by more than this is not a TGA image.
constexpr std::uint64_t Largest_Overhead = 4369;

bool Is_Depth(std::uint8_t bits) {
    return bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

} // namespace

vosk::WideString Get_Tga_Image_Type_Name(std::uint8_t image_type) {
    switch (image_type) {
    case 1:
        return u"Color-mapped";
    case 2:
    case 3:
        return u"Raw";
    case 9:
        return u"Color-mapped + RLE";
    case 10:
    case 11:
        return u"RLE";
    case 32:
    case 33:
        return u"Huffman";
    default:
        return {};
    }
}

File_Tga::File_Tga() {
    Parser_Label = "TGA";
}

bool File_Tga::Test_File_Header() {
    const std::uint64_t held = Buffer_Length > Buffer_Cursor ? Buffer_Length - Buffer_Cursor : 0;
    if (held < Tga_Header_Size) return false;
    const std::uint8_t* bytes = Buffer_Data + Buffer_Cursor;
    // A cheap refusal on image type and pixel depth, before the identifier has arrived;
    // Read_Header does the strict checks.
    if (bytes[2] == 0 || bytes[16] > 32) {
        Reject_Parser("TGA");
        return false;
    }
    // Waits for the identifier as well, so that Read_Header can read it in the same pass: a length
    // byte of 10 asks for 28 bytes.
    return held >= Tga_Header_Size + bytes[0];
}

void File_Tga::Parse_Whole_Buffer() {
    if (Is_Accepted())
        Read_Tail();
    else
        Read_Header();
}

void File_Tga::Read_Header() {
    Push_Element_Named("Tga File Header");
    Read_UInt8(Id_Length, "ID Length");
    Read_UInt8(Color_Map_Type, "Color Map Type");
    Read_UInt8(Image_Type, "Image Type");
    if (Trace_Active) Trace_ElementInfo_Add_WideString(Get_Tga_Image_Type_Name(Image_Type));
    Pop_Element();
    Push_Element_Named("Color Map Specification");
    Read_UInt16_LE(First_Entry_Index, "First Entry Index");
    Read_UInt16_LE(Color_Map_Length, "Color map Length");
    Read_UInt8(Color_Map_Entry_Size, "Color map Entry Size");
    Pop_Element();
    Push_Element_Named("Image Specification");
    Skip_UInt16_LE("X-origin of Image");
    Skip_UInt16_LE("Y-origin of Image");
    Read_UInt16_LE(Image_Width, "Image Width");
    Read_UInt16_LE(Image_Height, "Image Height");
    Read_UInt8(Pixel_Depth, "Pixel Depth");
    Read_UInt8(Image_Descriptor, "Image Descriptor");
    // The three groups take 3, 5 and 10 bytes. Any other offset means that a read fell short, and
    // the members must not be judged.
    const bool usable = Is_Element_Usable() && Element_Read_Offset == Tga_Header_Size;
    Pop_Element();
    if (!usable) return;

    bool valid = false;
    // Types 1 and 9 need a colour map, the other accepted types must have none; a type not listed
    // stays invalid.
    switch (Image_Type) {
    case 1:
    case 9:
        valid = Color_Map_Type == 1;
        break;
    case 2:
    case 3:
    case 10:
    case 11:
        valid = Color_Map_Type == 0;
        break;
    default:
        break;
    }
    if (Color_Map_Type == 1)
        valid = valid && (Color_Map_Entry_Size == 15 || Color_Map_Entry_Size == 16 || Color_Map_Entry_Size == 24 ||
                          Color_Map_Entry_Size == 32);
    else
        valid = valid && First_Entry_Index == 0 && Color_Map_Length == 0 && Color_Map_Entry_Size == 0;
    valid = valid && Is_Depth(Pixel_Depth);
    // 100 x 50 pixels of 24 bits are 15000 raw bytes, so a file of up to 19369 bytes passes. A
    // compressed file smaller than its raw pixels passes as well. Sizes up to the overhead skip
    // the test, which also keeps the subtraction from wrapping.
    if (valid && Source_Size != No_Value && Source_Size > Largest_Overhead) {
        const std::uint64_t raw = static_cast<std::uint64_t>(Pixel_Depth / 8) * Image_Width * Image_Height;
        valid = raw >= Source_Size - Largest_Overhead;
    }
    if (!valid) {
        Reject_Parser("TGA");
        return;
    }
    Accept_Parser("TGA");

    Push_Element_Named("Image/Color Map Data");
    Read_Text_Local(Id_Length, Image_Id, "Image ID");
    if (Color_Map_Type == 1) {
        // Entries of 15 bits take 2 bytes.
        const std::uint64_t map = static_cast<std::uint64_t>(Color_Map_Length) * ((Color_Map_Entry_Size + 7) / 8);
        Skip_Bytes(std::min(map, Getter_Bytes_Left()), "Color Map Data");
    }
    Pop_Element();
    Read_Tail();
}

// Can run several times for one file, so the position is worked out afresh from the current buffer
// and what has been read of it.
void File_Tga::Read_Tail() {
    const std::uint64_t position = Source_Offset + Buffer_Cursor + Element_Read_Offset;
    const std::uint64_t held = Getter_Bytes_Left();
    if (Source_Size != No_Value) {
        // The footer, when there is one, ends the file: jump to it.
        if (Source_Size < position || Source_Size - position < Footer_Size) {
            Skip_Bytes(held, "Image Data");
            return;
        }
        // Bytes between here and the footer. In a file of 1000 bytes read up to 18 this is 956:
        // with 982 bytes held they are skipped and 26 remain, with 500 held the parser jumps to
        // offset 974 and the next call finds a distance of 0.
        const std::uint64_t footer = Source_Size - Footer_Size - position;
        if (footer > held) {
            Skip_Bytes(held, "Image Data");
            Jump_To_Offset(Source_Size - Footer_Size);
            return;
        }
        if (footer != 0) Skip_Bytes(footer, "Image Data");
    }
    // Too few bytes to decide on a footer: wait for more, unless the parse has already finished.
    // Version then stays as it was.
    if (Getter_Bytes_Left() < Footer_Size) {
        if (!Is_Finished()) Mark_Element_Waiting();
        return;
    }
    const std::uint8_t* end = Getter_Position() + Getter_Bytes_Left();
    // The signature is compared backwards from the end of the held bytes, since with an unknown
    // size there may still be image data before the footer.
    if (std::memcmp(end - sizeof Footer_Signature, Footer_Signature, sizeof Footer_Signature) == 0) {
        Version = 2;
        Skip_Bytes(Getter_Bytes_Left() - Footer_Size, "Image Data");
        Push_Element_Named("File Footer");
        Skip_UInt32_LE("Extension Area Offset");
        Skip_UInt32_LE("Developer Directory Offset");
        Skip_Text_Local(16, "Signature");
        Skip_UInt8("Reserved Character");
        Skip_UInt8("Binary Zero String Terminator");
        Pop_Element();
    } else {
        Version = 1;
        Skip_Bytes(Getter_Bytes_Left(), "Image Data");
    }
    // With an unknown size the end of this buffer need not be the end of the file, so no finish is
    // requested and another call may still find the footer.
    if (Source_Size != No_Value) Request_Finish("TGA");
}

void File_Tga::Populate_Streams() {
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"TGA");
    if (!Image_Id.empty()) Fill_Field_By_Name(StreamKind::General, 0, "Title", Image_Id);
    Create_Stream(StreamKind::Image);
    Fill_Field_By_Name(StreamKind::Image, 0, "Format", Get_Tga_Image_Type_Name(Image_Type));
    const char16_t* colour_space = u"";
    switch (Image_Type) {
    case 1:
    case 2:
    case 9:
    case 10:
    case 32:
    case 33:
        colour_space = u"RGB";
        break;
    case 3:
    case 11:
        colour_space = u"Y";
        break;
    default:
        break;
    }
    Fill_Field_By_Name(StreamKind::Image, 0, "ColorSpace", vosk::WideString(colour_space));
    Fill_Field_By_Name_UInt8(StreamKind::Image, 0, "CodecID", Image_Type);
    Fill_Field_By_Name_UInt16(StreamKind::Image, 0, "Width", Image_Width);
    Fill_Field_By_Name_UInt16(StreamKind::Image, 0, "Height", Image_Height);
    Fill_Field_By_Name_UInt8(StreamKind::Image, 0, "BitDepth", Pixel_Depth);
}

// A file too short for a footer after its header leaves Version at 0 and gets no version field.
void File_Tga::Conclude_Streams() {
    if (Version != 0)
        Fill_Field_By_Name(StreamKind::General, 0, "Format_Version",
                           vosk::WideString(u"Version ") + vosk::Make_WideString_Int64u(Version));
}

} // namespace orbicle
