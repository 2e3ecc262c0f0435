/*
 * Reads PNG, MNG and JNG files chunk by chunk and turns what the chunks say into stream fields.
 * Test_File_Header settles the signature and the stream kind, then Read_Element_Header and
 * Read_Element_Payload run for each chunk, the latter passing the data without its CRC to one
 * handler per chunk type. The handlers share Stream_Kind, the animation totals and Image_Size, a
 * running byte count of the chunks that belong to the image, where a negative value means unknown.
 * Compressed texts and profiles go through Inflate_Rest, which holds one budget for the whole
 * analysis; embedded formats go to sub-parsers whose streams are imported here. Conclude_Streams
 * runs on the finished totals, so duration, frame rate, gain-map data and stream size are filled
 * there and not in the handlers.
 */
#include "parsers/image/File_Png.h"

#include "config/Analysis_Config.h"
#include "parsers/shared/Colour_Names.h"
#include "parsers/shared/Stream_Parsers.h"
#include "parsers/image/File_Icc.h"
#include "parsers/image/File_Jpeg.h"
#include "parsers/image/File_Xmp.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>

namespace orbicle {

namespace {

// First four signature bytes as a big-endian number. The other four bytes are the same for the
// three formats and are compared separately in Test_File_Header.
constexpr std::uint32_t Png_Signature_Png = 0x89504E47;
constexpr std::uint32_t Png_Signature_Mng = 0x8A4D4E47;
constexpr std::uint32_t Png_Signature_Jng = 0x8B4A4E47;

// Inflation bounds: the first output buffer, the largest text and profile, and what one analysis inflates in all
// (the texts are held again as wide-character fields).
constexpr std::uint64_t Png_Inflate_First_Buffer = 0x10000;
constexpr std::uint64_t Png_Inflate_Text_Limit = 0x4000000;
constexpr std::uint64_t Png_Inflate_Profile_Limit = 0x1000000;
// Two texts that reach the text limit use this up entirely. The error message in Inflate_Rest
// spells the value out in decimal, so the two must change together.
constexpr std::uint64_t Png_Inflate_Analysis_Limit = 0x8000000;

// Packs a four-letter chunk name in file byte order, so the result compares directly with the type
// that Read_Element_Header reads: "IHDR" gives 0x49484452. Being constexpr, it can serve as a case
// label, and the array parameter makes a literal of any other length fail to compile. The casts
// through unsigned char keep a negative char from spreading its sign over the higher bytes.
constexpr std::uint32_t Png_Code(const char (&text)[5]) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[3]));
}

// Trace labels of the known chunks, and whether a chunk adds to the image's size.
struct Png_Chunk_Entry {
    std::uint32_t Code;
    const char* Label;
    // False for metadata around the image and also for JDAT, whose handler adds its own size;
    // setting it to true there would count that chunk twice. The IDAT entry's flag is not
    // consulted, because that chunk is handled before the flag is read.
    bool Counted;
};

constexpr Png_Chunk_Entry Png_Chunks[] = {
    {Png_Code("IHDR"), "Image header", true},
    {Png_Code("IDAT"), "Image data", true},
    {Png_Code("IEND"), "Image trailer", true},
    {Png_Code("PLTE"), "Palette table", true},
    {Png_Code("JHDR"), "JNG header", true},
    {Png_Code("JDAT"), "JNG data", false},
    {Png_Code("MHDR"), "MNG header", true},
    {Png_Code("MEND"), "MNG trailer", true},
    {Png_Code("acTL"), "Animation Control Chunk", false},
    {Png_Code("fcTL"), "Frame Control Chunk", true},
    {Png_Code("fdAT"), "Frame Data Chunk", true},
    {Png_Code("bKGD"), "Background color", true},
    {Png_Code("cHRM"), "Primary chromaticities and white point", true},
    {Png_Code("cICP"), "Coding-independent code points", true},
    {Png_Code("cLLI"), "Content Light Level Information", true},
    {Png_Code("cLLi"), "Content Light Level Information", true},
    {Png_Code("caBX"), "JUMBF", false},
    {Png_Code("caNv"), "Canvas", true},
    {Png_Code("eXIf"), "Exchangeable Image File (Exif) Profile", false},
    {Png_Code("gAMA"), "Gamma", true},
    {Png_Code("gdAT"), "Gain map image data", false},
    {Png_Code("gmAP"), "Gain map metadata", false},
    {Png_Code("hIST"), "Image histogram", true},
    {Png_Code("iCCP"), "Embedded ICC profile", true},
    {Png_Code("iTXt"), "International textual data", false},
    {Png_Code("mDCV"), "Mastering Display Color Volume", true},
    {Png_Code("mDCv"), "Mastering Display Color Volume", true},
    {Png_Code("pHYs"), "Physical pixel dimensions", true},
    {Png_Code("sBIT"), "Significant bits", true},
    {Png_Code("sPLT"), "Suggested palette", true},
    {Png_Code("sRGB"), "Standard RGB color space", true},
    {Png_Code("tEXt"), "Textual data", false},
    {Png_Code("tIME"), "Time stamp information", false},
    {Png_Code("tRNS"), "Transparency", true},
    {Png_Code("vpAg"), "Virtual page", true},
    {Png_Code("zTXt"), "Compressed textual data", false},
};

// Returns null for a chunk that is not in the table; the caller then decides by the case of the
// first letter of the type.
const Png_Chunk_Entry* Png_Find_Chunk(std::uint32_t code) {
    for (const Png_Chunk_Entry& entry : Png_Chunks)
        if (entry.Code == code) return &entry;
    return nullptr;
}

// Gives an empty string for the values the format does not define (1, 5 and above 6). The result
// goes to the trace only; the fields are built from the number.
const char* Png_Colour_Type_Name(std::uint8_t type) {
    switch (type) {
    case 0:
        return "Greyscale";
    case 2:
        return "Truecolour";
    case 3:
        return "Indexed-colour";
    case 4:
        return "Greyscale with alpha";
    case 6:
        return "Truecolour with alpha";
    default:
        return "";
    }
}

const char* Png_Rendering_Intent_Name(std::uint8_t intent) {
    switch (intent) {
    case 0:
        return "Perceptual";
    case 1:
        return "Relative colorimetric";
    case 2:
        return "Saturation";
    case 3:
        return "Absolute colorimetric";
    default:
        return "";
    }
}

// Returns -1 for anything that is not a hexadecimal digit, line breaks included, so a caller has
// to step over separators first.
int Png_Hex_Value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Keeps only the last two decimal digits: 7 gives "07", 123 would give "23". Parse_tIME checks its
// ranges before calling, so nothing is cut there.
vosk::WideString Png_Two_Digits(unsigned value) {
    vosk::WideString text;
    text += static_cast<char16_t>(u'0' + value / 10 % 10);
    text += static_cast<char16_t>(u'0' + value % 10);
    return text;
}

// Renames of the textual keywords whose meaning a General field already has.
const char* Png_Keyword_Field(const std::string& keyword) {
    if (keyword == "Author") return "Performer";
    if (keyword == "Creation Time") return "Encoded_Date";
    if (keyword == "Software") return "Encoded_Application";
    return nullptr;
}

} // namespace

// Needs the bit depth as stored in the file: colour type 3 with depth 4 gives "Indexed-4".
// Parse_IHDR therefore calls it before it raises the depth of palette images to 8. An undefined
// colour type gives an empty text.
std::string Build_Png_Packing_Text(std::uint8_t colour_type, std::uint8_t bit_depth) {
    switch (colour_type) {
    case 0:
    case 2:
    case 4:
    case 6:
        return "Linear";
    case 3:
        return "Indexed-" + std::to_string(bit_depth);
    default:
        return std::string();
    }
}

// Decodes exactly count bytes or returns an empty string, never a partial result. Line breaks are
// accepted between byte pairs but not inside one. For example "\n4578\n69" with count 3 has length
// 8, passes the size test (3 <= 4) and gives "Exi". Data after the last wanted byte is ignored.
std::string Decode_Hex_Profile_Data(const char* text, std::uint64_t length, std::uint64_t count) {
    std::string out;
    // Two digits are needed per byte, so this bounds the count by the text really present before
    // memory is reserved for it.
    if (count > length / 2) return out;
    out.reserve(count);
    std::uint64_t position = 0;
    while (out.size() < count) {
        while (position < length && text[position] == '\n')
            ++position;
        // The position never passes the length, as the loop above stops there and each step of 2
        // follows this test, so the unsigned subtraction cannot wrap.
        if (length - position < 2) return std::string();
        const int high = Png_Hex_Value(text[position]);
        const int low = Png_Hex_Value(text[position + 1]);
        if (high < 0 || low < 0) return std::string();
        out += static_cast<char>(high << 4 | low);
        position += 2;
    }
    return out;
}

File_Png::File_Png() {
    Parser_Label = "PNG";
    Set_Trace_Layer(8);
    Value_Origin = 1;
}

void File_Png::Handle_Discontinuity() {
    Set_Frame_From_Sequence_Offset();
}

std::int64_t File_Png::Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t) {
    return Seek_In_File_Sequence(method, value);
}

// Only a top-level parser working on several files hands its buffer on as a frame; a single image
// or a nested one reports completion at once.
bool File_Png::Is_Frame_Complete() {
    if (!Is_Sub_Parser && Per_File_Config && Per_File_Config->File_Names.size() > 1)
        return Demux_Whole_Buffer_As_Frame();
    return true;
}

// Fewer than eight bytes return false without a rejection, while eight bytes that do not match
// reject the parser. Nothing is consumed here; Read_File_Header steps over the signature.
bool File_Png::Test_File_Header() {
    if (Buffer_Cursor > Buffer_Length || Buffer_Length - Buffer_Cursor < 8) return false;
    const std::uint8_t* const bytes = Buffer_Data + Buffer_Cursor;
    static constexpr std::uint8_t Tail[4] = {0x0D, 0x0A, 0x1A, 0x0A};
    const std::uint32_t signature = static_cast<std::uint32_t>(bytes[0]) << 24 |
                                    static_cast<std::uint32_t>(bytes[1]) << 16 |
                                    static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
    if (std::memcmp(bytes + 4, Tail, 4) != 0 ||
        (signature != Png_Signature_Png && signature != Png_Signature_Mng && signature != Png_Signature_Jng)) {
        Reject_Parser("PNG");
        return false;
    }
    // The count starts with the eight signature bytes. With an IHDR chunk of 13 data bytes it
    // becomes 8 + 25 = 33.
    Image_Size = 8;
    if (signature == Png_Signature_Mng) Stream_Kind = StreamKind::Video;
    Signature = signature;
    Accept_Parser("PNG");
    Fill_Field_By_Name(StreamKind::General, 0, "Format",
                       signature == Png_Signature_Png   ? u"PNG"
                       : signature == Png_Signature_Mng ? u"MNG"
                                                        : u"JNG");
    return true;
}

void File_Png::Read_File_Header() {
    Skip_UInt32_BE("Signature");
    Skip_UInt32_BE("ByteOrder");
}

// A nested parser just creates its stream and leaves file sequences to its creator. At the top
// level, several files, or one that is referenced by another, are described as video, and the
// number of files becomes the frame count. Stream_Kind has to be final before Create_Stream, since
// the handlers fill the stream by that kind.
void File_Png::Declare_Streams() {
    if (Is_Sub_Parser) {
        Create_Stream(Stream_Kind);
        return;
    }
    Detect_File_Sequence(24, vosk::WideString(), false);
    const std::uint64_t files = Per_File_Config ? Per_File_Config->File_Names.size() : 0;
    if (files > 1 || (Per_File_Config && Per_File_Config->Get_File_IsReferenced())) Stream_Kind = StreamKind::Video;
    Create_Stream(Stream_Kind);
    if (files > 1) Fill_Field_By_Name_UInt64(StreamKind::Video, 0, "FrameCount", files);
}

// Below full parse speed, reaching the end of the first file ends the analysis, so the remaining
// files of a sequence are not walked. Without a configuration or file sizes there is no end to
// compare with, and nothing happens.
void File_Png::Finish_Buffer() {
    if (!Per_File_Config || Per_File_Config->Get_File_ParseSpeed() >= 1 || Per_File_Config->File_Sizes.empty()) return;
    if (Source_Offset + Buffer_Cursor >= Per_File_Config->File_Sizes.front()) Request_Finish("PNG");
}

// Fills what is known only after the last chunk. The order matters little between the three parts,
// but each of them relies on handlers having run: Parse_fcTL for the animation, Parse_gmAP for the
// gain map, Count_Chunk and its companions for the size.
void File_Png::Conclude_Streams() {
    if (Animated && Count_Streams(Stream_Kind) != 0) {
        // Total_Duration is in seconds and the field in milliseconds. Two frames with delays 1/10
        // and 1/5 give 300 ms, and rates of 10 and 5, which differ and so are reported as VFR with
        // minimum 5 and maximum 10.
        Fill_Field_By_Name_Float(Stream_Kind, 0, "Duration", Total_Duration * 1000, 3);
        Fill_Field_By_Name_UInt32(Stream_Kind, 0, "FrameCount", Frame_Total);
        if (FrameRate_Min == FrameRate_Max) {
            Fill_Field_By_Name_Float(Stream_Kind, 0, "FrameRate", FrameRate_Min, 3);
            Fill_Field_By_Name(Stream_Kind, 0, "FrameRate_Mode", u"CFR");
        } else {
            Fill_Field_By_Name(Stream_Kind, 0, "FrameRate_Mode", u"VFR");
            Fill_Field_By_Name_Float(Stream_Kind, 0, "FrameRate_Minimum", FrameRate_Min, 3);
            Fill_Field_By_Name_Float(Stream_Kind, 0, "FrameRate_Maximum", FrameRate_Max, 3);
        }
    }

    if (GainMap_Parser) {
        std::uint64_t target = 0;
        // Searches backwards, so the gain-map image added last receives the metadata; the
        // decrement inside the condition lets the unsigned index reach 0 without wrapping. If no
        // image has that type, stream 0 is the target.
        for (std::uint64_t k = Count_Streams(StreamKind::Image); k-- > 0;)
            if (Query_Field_By_Name_Ref(StreamKind::Image, k, "Type") == u"Gain map") {
                target = k;
                break;
            }
        if (target < Count_Streams(StreamKind::Image) && GainMap_Parser->Count_Streams(StreamKind::Image) != 0)
            Import_Stream(*GainMap_Parser, StreamKind::Image, 0, target, true);
        GainMap_Parser.reset();
    }

    // A negative size means that some chunk could not be attributed or measured, and then no
    // StreamSize is filled.
    if (Image_Size < 0) return;
    const auto size = static_cast<std::uint64_t>(Image_Size);
    if (Stream_Kind == StreamKind::Video) {
        if (!Is_Sub_Parser && Source_Size != No_Value && Per_File_Config && !Per_File_Config->File_Sizes.empty() &&
            Count_Streams(StreamKind::Video) != 0) {
            // For a sequence, the bytes of the first file that are not image data are taken as the
            // overhead of every file. With 10 files totalling 10000 bytes, a first file of 1000
            // and a counted size of 900, the result is 10000 - 10 * 100 = 9000. The two
            // comparisons below keep both subtractions from going under zero.
            const std::uint64_t first = Per_File_Config->File_Sizes.front();
            const std::uint64_t files = Per_File_Config->File_Sizes.size();
            if (size <= first && (first - size) <= Source_Size / files)
                Fill_Field_By_Name_UInt64(StreamKind::Video, 0, "StreamSize", Source_Size - files * (first - size), 10,
                                          true);
        }
    } else if ((Is_Sub_Parser || Source_Size != No_Value) && Count_Streams(StreamKind::Image) != 0) {
        Fill_Field_By_Name_UInt64(StreamKind::Image, 0, "StreamSize", size, 10, true);
    }
}

void File_Png::Count_Chunk() {
    // Adds the data plus 12 bytes for the length, type and CRC, four bytes each. Once the size is
    // negative it stays so, which keeps "unknown" from turning back into a number.
    if (Image_Size >= 0) Image_Size += static_cast<std::int64_t>(Chunk_Length) + 12;
}

// The length in the file covers the data only, so 12 is added for the whole chunk; the payload
// that follows therefore still has the CRC at its end. Chunk_Length keeps the plain length for
// Count_Chunk and Parse_IDAT.
void File_Png::Read_Element_Header() {
    std::uint32_t length = 0, type = 0;
    Read_UInt32_BE(length, "Length");
    Read_CharCode4(type, "Chunk Type");
    // An incomplete length or type sets nothing but the waiting mark, so Chunk_Length keeps its
    // old value until the whole header can be read.
    if (!Is_Element_Usable()) {
        Mark_Element_Waiting();
        return;
    }
    Chunk_Length = length;
    // Image data need not be held: the walk jumps over what is not in the buffer.
    Payload_Must_Be_Whole = type != Png_Code("IDAT");
    Set_Header_Code_Named_Wide(type, vosk::WideString().Format_Code4(type));
    Set_Header_Size(static_cast<std::uint64_t>(length) + 12);
}

void File_Png::Read_Element_Payload() {
    const auto type = static_cast<std::uint32_t>(Current_Element_Code);
    const Png_Chunk_Entry* const entry = Png_Find_Chunk(type);
    if (Trace_Active && entry) {
        Trace_ElementInfo_Add_String(entry->Label);
        if (type == Png_Code("eXIf")) Trace_ElementInfo_Add_String("Exif");
    }
    // Leaves before the CRC handling below, because an IDAT payload may be only partly in the
    // buffer and its last four bytes there need not be the CRC.
    if (type == Png_Code("IDAT")) {
        Parse_IDAT();
        return;
    }

    // The handlers see the chunk's data without its CRC.
    const std::uint64_t crc = Element_Data_Size >= 4 ? 4 : 0;
    Element_Data_Size -= crc;
    // For a chunk missing from the table, the tested bit is the one that makes the first letter
    // lower case, which marks a chunk as ancillary in PNG. An unknown critical type such as "ABCD"
    // is counted as image; an unknown "abCD" makes the size unknown, since it cannot be told
    // whether it belongs to the image.
    bool counted = entry ? entry->Counted : (type & 0x20000000) == 0;
    if (!entry && !counted) Image_Size = -1;
    switch (type) {
    case Png_Code("IHDR"):
        Parse_IHDR();
        break;
    case Png_Code("MHDR"):
        Parse_MHDR();
        break;
    case Png_Code("JDAT"):
        Parse_JDAT();
        break;
    case Png_Code("acTL"):
        Parse_acTL();
        break;
    case Png_Code("fcTL"):
        Parse_fcTL();
        break;
    case Png_Code("fdAT"):
        Skip_UInt32_BE("sequence_number");
        if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "frame_data");
        break;
    case Png_Code("gmAP"):
        Parse_gmAP();
        break;
    case Png_Code("gdAT"):
        Parse_gdAT();
        break;
    case Png_Code("tEXt"):
        // The argument is a set of two flags that Parse_Textual explains: 0 is plain text, 1
        // compressed text, 3 the international layout, which may be compressed.
        Parse_Textual(0);
        break;
    case Png_Code("zTXt"):
        Parse_Textual(1);
        break;
    case Png_Code("iTXt"):
        Parse_Textual(3);
        break;
    case Png_Code("eXIf"):
        Parse_eXIf();
        break;
    case Png_Code("caBX"):
        Parse_caBX();
        break;
    case Png_Code("iCCP"):
        // A profile name without its end is not part of the image.
        if (!std::memchr(Getter_Position(), 0, Getter_Bytes_Left())) counted = false;
        Parse_iCCP();
        break;
    case Png_Code("cICP"):
        Parse_cICP();
        break;
    case Png_Code("cLLI"):
    case Png_Code("cLLi"):
        Parse_cLLI();
        break;
    case Png_Code("mDCV"):
    case Png_Code("mDCv"):
        Parse_mDCV();
        break;
    case Png_Code("gAMA"):
        Parse_gAMA();
        break;
    case Png_Code("pHYs"):
        Parse_pHYs();
        break;
    case Png_Code("sBIT"):
        Parse_sBIT();
        break;
    case Png_Code("sRGB"):
        Parse_sRGB();
        break;
    case Png_Code("tIME"):
        Parse_tIME();
        break;
    default:
        break;
    }
    // Whatever a handler did not read is skipped here, so handlers may return early on a problem.
    // A handler that feeds a sub-parser must move Element_Read_Offset itself, or its data would be
    // traced again as unknown.
    if (Element_Read_Offset < Element_Data_Size && type != Png_Code("tIME"))
        Skip_Bytes(Element_Data_Size - Element_Read_Offset, "(Unknown)");
    if (counted) Count_Chunk();
    // The CRC becomes readable again only after the handler and the skip above are done. Until
    // then Getter_Bytes_Left had to end at the data, because many handlers take all that is left.
    Element_Data_Size += crc;
    // Surplus tIME bytes are stepped over without a trace entry, so that the CRC skip below still
    // lands on the last four bytes of the chunk.
    if (type == Png_Code("tIME") && Element_Read_Offset + crc < Element_Data_Size)
        Element_Read_Offset = Element_Data_Size - crc;
    if (crc) Skip_UInt32_BE("CRC");
}

void File_Png::Parse_IHDR() {
    std::uint32_t width = 0, height = 0;
    std::uint8_t depth = 0, colour = 0, compression = 0;
    Read_UInt32_BE(width, "Width");
    Read_UInt32_BE(height, "Height");
    Read_UInt8(depth, "Bit depth");
    Read_UInt8(colour, "Colour type");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Png_Colour_Type_Name(colour));
    Read_UInt8(compression, "Compression method");
    Skip_UInt8("Filter method");
    Skip_UInt8("Interlace method");
    // The seven fields take 13 bytes; a longer header is marked before the usability test that
    // guards the fields.
    if (Is_Element_Usable() && Element_Read_Offset < Element_Data_Size) Mark_Data_Untrusted("Size is wrong");
    // Is_Filled keeps a further image header from filling the same stream again.
    if (!Is_Element_Usable() || Is_Filled()) return;

    const StreamKind kind = Stream_Kind;
    if (Count_Streams(kind) == 0) Create_Stream(kind);
    // Uses the stored depth, so it must come before the depth is changed for palettes. A 4-bit
    // palette image ends up with packing "Indexed-4" and a BitDepth of 8.
    const std::string packing = Build_Png_Packing_Text(colour, depth);
    Fill_Field_By_Name_String(kind, 0, "Format_Settings_Packing", packing);
    Fill_Field_By_Name_String(kind, 0, "Format_Settings", packing);
    // In an MNG file this header belongs to an embedded image; the size of the whole picture comes
    // from Parse_MHDR.
    if (Signature != Png_Signature_Mng) {
        Fill_Field_By_Name_UInt32(kind, 0, "Width", width);
        Fill_Field_By_Name_UInt32(kind, 0, "Height", height);
    }
    if (colour == 3) depth = 8; // palette entries are 8-bit
    if (colour == 0 || colour == 2 || colour == 3 || colour == 4 || colour == 6) {
        // In the colour type, bit 2 means colour and bit 4 alpha: 0 gives "Y", 4 gives "YA", 2 and
        // 3 give "RGB", 6 gives "RGBA". The test above keeps undefined types, such as 5, from
        // getting a made-up name.
        vosk::WideString space = (colour & 2) ? u"RGB" : u"Y";
        if (colour & 4) space += u"A";
        Fill_Field_By_Name(kind, 0, "ColorSpace", space);
    }
    Fill_Field_By_Name_UInt8(kind, 0, "BitDepth", depth);
    // Square pixels are only the default, so a ratio that is already present is kept.
    if (Query_Field_By_Name_Ref(kind, 0, "PixelAspectRatio").empty())
        Fill_Field_By_Name_Float(kind, 0, "PixelAspectRatio", 1.0, 3);
    if (compression == 0) Fill_Field_By_Name(kind, 0, "Format_Compression", u"Deflate");
    Run_Fill("PNG");
}

void File_Png::Parse_IDAT() {
    // Read by Parse_acTL: an animation control chunk counts only when it comes before the image
    // data.
    Image_Data_Seen = true;
    const std::uint64_t held = Getter_Bytes_Left();
    // Skips what the buffer holds of the data, while Count_Chunk uses the stored Chunk_Length, so
    // the size comes out right even if most of the data was never loaded.
    Skip_Bytes(std::min<std::uint64_t>(Chunk_Length, held), "Data");
    Count_Chunk();
    const StreamKind kind = Last_Stream_Kind;
    // Names the format only when the current stream has none, so an existing value such as "APNG"
    // stays.
    if (kind != StreamKind::General && Count_Streams(kind) != 0 && Query_Field_By_Name_Ref(kind, 0, "Format").empty()) {
        Fill_Field_By_Name(kind, 0, "Format", u"PNG");
        Fill_Field_By_Name(kind, 0, "Codec", u"PNG");
    }
    // Further files of a sequence: the first file described them, the rest of this one is counted unread.
    if (Per_File_Config && Per_File_Config->Get_File_ParseSpeed() < 1 && Signature != Png_Signature_Jng &&
        Per_File_Config->File_Names_Pos > 1) {
        // Going back by the header size gives the chunk's start, and its whole length is added to
        // that. A chunk starting at 100 with 1000 data bytes ends at 1112; in a file of 5000 bytes
        // the other 3888 are then added to the size unread. If the end is unknown, or lies before
        // the chunk's end, the size becomes unknown.
        const std::uint64_t chunk_end = Source_Offset + Buffer_Cursor - Header_Size + Chunk_Length + 12ULL;
        const std::uint64_t end = Is_Sub_Parser ? Source_Offset + Buffer_Length : Source_Size;
        if (end == No_Value || end < chunk_end)
            Image_Size = -1;
        else if (Image_Size >= 0)
            Image_Size += static_cast<std::int64_t>(end - chunk_end);
        Request_Finish("PNG");
    }
}

// Gives an MNG its size from the file-level header, since Parse_IHDR leaves Width and Height out
// for this signature. A frame count of 0 gives no count and is not filled.
void File_Png::Parse_MHDR() {
    std::uint32_t width = 0, height = 0, ticks = 0, frames = 0, play_time = 0;
    Read_UInt32_BE(width, "Width");
    Read_UInt32_BE(height, "Height");
    Read_UInt32_BE(ticks, "Ticks per second");
    Skip_UInt32_BE("Nominal layer count");
    Read_UInt32_BE(frames, "Nominal frame count:");
    Read_UInt32_BE(play_time, "Nominal play time:");
    Skip_UInt32_BE("Simplicity profile");
    if (Is_Element_Usable() && Element_Read_Offset < Element_Data_Size) Mark_Data_Untrusted("Size is wrong");
    if (!Is_Element_Usable()) return;
    if (Count_Streams(StreamKind::Video) == 0) Create_Stream(StreamKind::Video);
    Fill_Field_By_Name_UInt32(StreamKind::Video, 0, "Width", width);
    Fill_Field_By_Name_UInt32(StreamKind::Video, 0, "Height", height);
    if (frames != 0) Fill_Field_By_Name_UInt32(StreamKind::Video, 0, "FrameCount", frames);
}

// Runs a JPEG parser, told to use this parser's stream kind, over the data and merges its stream
// into stream 0. The chunk is not in the counted set because its size is taken from the JPEG
// parser instead of the chunk length.
void File_Png::Parse_JDAT() {
    File_Jpeg jpeg;
    jpeg.Image_StreamKind = Stream_Kind;
    const std::uint64_t size = Getter_Bytes_Left();
    Start_Sub_Parser_With_Size(&jpeg, size);
    Feed_Sub_Parser(&jpeg, Getter_Position(), size);
    Element_Read_Offset = Element_Data_Size;
    Start_And_Finish_Sub_Parser(&jpeg);
    if (Count_Streams(Stream_Kind) == 0) Create_Stream(Stream_Kind);
    if (jpeg.Count_Streams(Stream_Kind) != 0) Import_Stream(jpeg, Stream_Kind, 0, 0, true);
    // The imported StreamSize covers the JPEG alone. It is moved into Image_Size with the 12 bytes
    // of chunk framing (500 becomes 512) and then cleared, so that Conclude_Streams can fill the
    // total. If the JPEG parser gave no size, the total is unknown too.
    const vosk::WideString jpeg_size = Query_Field_By_Name(Stream_Kind, 0, "StreamSize");
    if (jpeg_size.empty()) {
        Image_Size = -1;
    } else {
        if (Image_Size >= 0) Image_Size += static_cast<std::int64_t>(jpeg_size.Parse_Int64u()) + 12;
        Clear_Field_By_Name(Stream_Kind, 0, "StreamSize");
    }
}

// Turns a still image into an animation. The chunk has an effect only in a PNG and only before the
// image data; otherwise the file stays described as a still image. From here on Stream_Kind is
// video, so later handlers fill the new stream.
void File_Png::Parse_acTL() {
    std::uint32_t plays = 0;
    Skip_UInt32_BE("num_frames");
    Read_UInt32_BE(plays, "num_plays");
    if (Is_Element_Usable() && Element_Read_Offset < Element_Data_Size) Mark_Data_Untrusted("Size is wrong");
    if (!Is_Element_Usable() || Image_Data_Seen || Signature != Png_Signature_Png) return;
    if (Stream_Kind == StreamKind::Image) {
        Stream_Kind = StreamKind::Video;
        Create_Stream(StreamKind::Video);
        if (Count_Streams(StreamKind::Image) != 0) {
            // These are the fields that Parse_IHDR fills. A field added there must be added here
            // as well, or it is lost when the image stream is removed. The copy has to come before
            // Remove_Stream.
            for (const char* name : {"Format_Settings_Packing", "Format_Settings", "Width", "Height", "ColorSpace",
                                     "BitDepth", "PixelAspectRatio", "Format_Compression"})
                Fill_Field_By_Name(StreamKind::Video, 0, name, Query_Field_By_Name(StreamKind::Image, 0, name));
            Remove_Stream(StreamKind::Image, 0);
        }
    }
    Animated = true;
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"APNG", true);
    Fill_Field_By_Name(Stream_Kind, 0, "Format", u"APNG", true);
    // A play count of 0 means endless repetition in APNG.
    if (plays == 0)
        Fill_Field_By_Name(Stream_Kind, 0, "RepeatCount", u"Unlimited");
    else
        Fill_Field_By_Name_UInt32(Stream_Kind, 0, "RepeatCount", plays);
}

// Adds one frame to the totals that Conclude_Streams reports. Frames are counted from these chunks
// and not from the number announced in acTL.
void File_Png::Parse_fcTL() {
    std::uint16_t delay_num = 0, delay_den = 0;
    Skip_UInt32_BE("sequence_number");
    Skip_UInt32_BE("width");
    Skip_UInt32_BE("height");
    Skip_UInt32_BE("x_offset");
    Skip_UInt32_BE("y_offset");
    Read_UInt16_BE(delay_num, "delay_num");
    Read_UInt16_BE(delay_den, "delay_den");
    Skip_UInt8("dispose_op");
    Skip_UInt8("blend_op");
    if (!Is_Element_Usable()) return;
    ++Frame_Total;
    double rate = 0;
    // A zero delay adds no duration and has no finite rate; the test also avoids dividing by zero.
    // A delay of 1 with denominator 0 gives a rate of 100 and 0.01 s.
    if (delay_num != 0) {
        const double den = delay_den == 0 ? 100 : delay_den; // a zero denominator stands for 1/100 s
        rate = den / delay_num;
        Total_Duration += delay_num / den;
    }
    // A minimum of 0 stands for "not set yet", so the first frame's rate is taken whatever its
    // value.
    if (FrameRate_Min == 0 || FrameRate_Min > rate) FrameRate_Min = rate;
    if (rate > FrameRate_Max) FrameRate_Max = rate;
}

// Feeds and finishes the metadata parser now but keeps it, because the gain-map image it describes
// may not exist yet; Conclude_Streams imports its result. A later gmAP chunk replaces an earlier
// one.
void File_Png::Parse_gmAP() {
    // Gain-map metadata (ISO 21496-1) kept for the gain-map image of a later gdAT chunk.
    GainMap_Parser = Make_GainMap_Parser(false);
    if (!GainMap_Parser) return;
    const std::uint64_t size = Getter_Bytes_Left();
    Start_Sub_Parser_With_Size(GainMap_Parser.get(), size);
    Feed_Sub_Parser(GainMap_Parser.get(), Getter_Position(), size);
    Element_Read_Offset = Element_Data_Size;
    Start_And_Finish_Sub_Parser(GainMap_Parser.get());
}

// The data is a complete PNG of its own, read by a second File_Png. Its image goes into a new
// stream that is marked first, as Conclude_Streams finds the target of the gain-map metadata by
// this Type.
void File_Png::Parse_gdAT() {
    const std::uint64_t position = Create_Stream(StreamKind::Image);
    if (position == No_Value) return;
    Fill_Field_By_Name(StreamKind::Image, position, "Type", u"Gain map");
    // The nested image takes a level of the stream path; the framework refuses it past the deepest level.
    File_Png nested;
    const std::uint64_t size = Getter_Bytes_Left();
    Start_Sub_Parser_With_Size(&nested, size);
    Feed_Sub_Parser(&nested, Getter_Position(), size);
    Element_Read_Offset = Element_Data_Size;
    Start_And_Finish_Sub_Parser(&nested);
    if (nested.Count_Streams(StreamKind::Image) != 0) Import_Stream(nested, StreamKind::Image, 0, position, true);
    // A metadata parser that the nested image still holds is taken over only if this image has
    // none, so the outer metadata wins.
    if (nested.GainMap_Parser && !GainMap_Parser) GainMap_Parser = std::move(nested.GainMap_Parser);
}

// Inflates the rest of the element into out and always consumes that rest, whatever happens. It
// returns false only when the budget was spent before the call; an inflater that cannot start
// still gives true with empty output, and damaged or cut data gives true with the part decoded so
// far. Callers therefore cannot take true as proof of a whole text.
bool File_Png::Inflate_Rest(std::uint64_t limit, std::string& out) {
    out.clear();
    const std::uint64_t left = Getter_Bytes_Left();
    if (Inflated_Total >= Png_Inflate_Analysis_Limit) {
        // The flag limits the error to one report however many compressed chunks follow.
        if (!Inflate_Budget_Reported) {
            Inflate_Budget_Reported = true;
            Report_Parse_Error("PNG compressed chunks inflate to more than 134217728 bytes, the rest are skipped");
        }
        Skip_Bytes(left, "(Compressed)");
        return false;
    }
    // The rest of the budget can be smaller than the caller's limit: with 120 MiB already
    // inflated, a text gets 8 MiB instead of 64. The test above guarantees that at least one byte
    // is left.
    limit = std::min(limit, Png_Inflate_Analysis_Limit - Inflated_Total);
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        Skip_Bytes(left, "(Compressed)");
        return true;
    }
    const std::uint8_t* input = Getter_Position();
    std::uint64_t input_left = left;
    out.resize(static_cast<std::size_t>(std::min(Png_Inflate_First_Buffer, limit)));
    std::uint64_t produced = 0;
    for (;;) {
        // zlib counts its input in an unsigned int, so longer input is handed over in slices of at
        // most 1 GiB.
        const auto chunk = static_cast<uInt>(std::min<std::uint64_t>(input_left, 0x40000000));
        stream.next_in = const_cast<Bytef*>(input);
        stream.avail_in = chunk;
        // Set anew on each round, because the resize at the end of the loop may have moved the
        // buffer.
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        stream.avail_out = static_cast<uInt>(out.size() - produced);
        const int result = inflate(&stream, Z_NO_FLUSH);
        input += chunk - stream.avail_in;
        input_left -= chunk - stream.avail_in;
        produced = out.size() - stream.avail_out;
        // Both the regular end of the stream and an error leave the loop here; the bytes produced
        // before it are kept in either case.
        if (result != Z_OK) break;
        // Room left in the output means that the inflater ran out of input. The next slice is
        // given if there is one.
        if (stream.avail_out != 0) {
            if (stream.avail_in == 0 && input_left == 0) break; // input ended before the stream did
            continue;
        }
        // A full buffer at the limit cuts the output there. Below it the buffer grows fourfold: 64
        // KiB, 256 KiB, 1 MiB and so on up to 64 MiB for a text, so a small text never costs the
        // full limit.
        if (produced >= limit) break;
        out.resize(static_cast<std::size_t>(std::min(4 * produced, limit)));
    }
    inflateEnd(&stream);
    out.resize(static_cast<std::size_t>(produced));
    // Charged with the bytes really produced, cut or damaged streams included, so many small
    // chunks add up against the same budget.
    Inflated_Total += produced;
    Skip_Bytes(left, "(Compressed)");
    return true;
}

// Reads the three textual chunks with one routine. Flag 1 means that a compression method byte is
// present, flag 2 the international layout with a compression flag, language tag, translated
// keyword and UTF-8 text. The keyword becomes the name of a General field unless it announces an
// XMP packet or a raw profile, which go to sub-parsers.
void File_Png::Parse_Textual(std::uint8_t flags) {
    // Gives the distance from the current read position to the next zero byte, so it has to be
    // called again after each read. No_Value means that no terminator is left in the chunk, and
    // the rest is then skipped as a problem.
    const auto find_zero = [this]() -> std::uint64_t {
        const void* zero = std::memchr(Getter_Position(), 0, Getter_Bytes_Left());
        return zero ? static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(zero) - Getter_Position()) : No_Value;
    };
    std::uint64_t length = find_zero();
    if (length == No_Value) {
        Skip_Bytes(Getter_Bytes_Left(), "(Problem)");
        return;
    }
    vosk::WideString keyword, language, text;
    Read_Text_ISO_8859_1(length, keyword, "Keyword");
    Skip_UInt8("Null separator");
    std::uint8_t method = 0;
    if (flags & 1) {
        if (flags & 2) {
            std::uint8_t compressed = 0;
            Read_UInt8(compressed, "Compression flag");
            // Uncompressed international text drops flag 1, so the text below is read directly.
            // The method byte is still present in that case and is read all the same.
            if (compressed == 0) flags &= ~1U;
        }
        Read_UInt8(method, "Compression method");
    }
    if (flags & 2) {
        length = find_zero();
        if (length == No_Value) {
            Skip_Bytes(Getter_Bytes_Left(), "(Problem)");
            return;
        }
        Read_Text_ISO_8859_1(length, language, "Language tag");
        Skip_UInt8("Null separator");
        length = find_zero();
        if (length == No_Value) {
            Skip_Bytes(Getter_Bytes_Left(), "(Problem)");
            return;
        }
        Skip_Text_ISO_8859_1(length, "Translated keyword");
        Skip_UInt8("Null separator");
    }
    if (!(flags & 1)) {
        if (flags & 2)
            Read_Text_UTF8(Getter_Bytes_Left(), text, "Text string");
        else
            Read_Text_ISO_8859_1(Getter_Bytes_Left(), text, "Text string");
    } else if (method == 0) {
        // Text from Inflate_Rest may be empty or cut at a limit; it is decoded with the same
        // character set as the uncompressed form of the chunk.
        std::string bytes;
        Inflate_Rest(Png_Inflate_Text_Limit, bytes);
        if (flags & 2)
            text.Decode_Utf8(bytes);
        else
            text.Decode_Latin1_Range(bytes.data(), 0, bytes.size());
        if (Trace_Active && !text.empty()) Trace_FieldInfo_Add_WideString(text);
    } else {
        Skip_Bytes(Getter_Bytes_Left(), "(Compressed)");
    }
    if (!Is_Element_Usable()) return;

    std::string name = keyword.Encode_Utf8();
    if (name.empty()) return; // no field without a name
    // Renaming comes before the tests on the name, so these see the field name and not always the
    // keyword.
    if (const char* renamed = Png_Keyword_Field(name)) name = renamed;
    // A comment "Created with Tool 2" becomes Encoded_Application "Tool 2"; 13 is the length of
    // the removed prefix.
    if (name == "Comment" && text.compare(0, 13, u"Created with ") == 0) {
        name = "Encoded_Application";
        text.erase(0, 13);
    }
    if (name == "XML:com.adobe.xmp") {
        const std::string packet = text.Encode_Utf8();
        File_Xmp xmp;
        xmp.Packet_Traced_By_Creator = true;
        Start_Sub_Parser_With_Size(&xmp, packet.size());
        Feed_Sub_Parser(&xmp, reinterpret_cast<const std::uint8_t*>(packet.data()), packet.size(), false);
        Start_And_Finish_Sub_Parser(&xmp);
        Unsuppress_Element();
        Import_Stream(xmp, StreamKind::General, 0, 0);
        // The packet has been parsed into fields, so its raw text must not be filled as a value
        // under the keyword.
        text.clear();
    } else if (name.size() >= 17 && name.compare(0, 17, "Raw profile type ") == 0) {
        // 17 is the length of the prefix: "Raw profile type exif" passes "exif" as the type. The
        // text is cleared afterwards, as the hexadecimal dump is not a useful value.
        Parse_Raw_Profile(text.Encode_Utf8(), name.substr(17));
        text.clear();
    } else if (!language.empty()) {
        // Keeps the language visible in the value: "fr" and "Bonjour" give "(fr)Bonjour".
        text = u"(" + language + u")" + text;
    }
    Fill_Field_By_Name(StreamKind::General, 0, name.c_str(), text);
}

// Decodes a profile stored as hexadecimal text and hands it to a parser chosen by the type in the
// keyword; the type line inside the text is stepped over without being compared. Any departure
// from the layout drops the profile without an error.
void File_Png::Parse_Raw_Profile(const std::string& text, const std::string& type) {
    // "\n" type "\n" decimal byte count "\n" hexadecimal data, as image tools write them.
    if (text.empty() || text[0] != '\n') return;
    std::size_t position = text.find('\n', 1);
    // Without a second line break the position becomes the end of the text, where strtoul finds no
    // digits, so the test on end below returns.
    position = position == std::string::npos ? text.size() : position + 1;
    const char* const start = text.c_str() + position;
    char* end = nullptr;
    const auto count = static_cast<std::uint32_t>(std::strtoul(start, &end, 10));
    // strtoul accepts blanks before the number, which pad it in such texts, but the number must be
    // followed directly by a line break.
    if (end == start || *end != '\n') return;
    const auto hex_start = static_cast<std::size_t>(end - text.c_str()) + 1;
    const std::uint64_t hex_length = text.size() - hex_start;
    if (count > hex_length / 2) return;
    std::string bytes = Decode_Hex_Profile_Data(text.data() + hex_start, hex_length, count);
    if (bytes.empty()) return;
    std::size_t skip = 0;
    // The Exif data proper starts after this six-byte prefix. The string is built with an explicit
    // length because the literal contains zero bytes, at which the usual constructor would stop.
    if (bytes.size() >= 6 && bytes.compare(0, 6, std::string("Exif\0\0", 6)) == 0) skip = 6;

    // Photoshop resources ("8bim", and "iptc" data that begin with "8BIM") and IPTC-IIM datasets ("iptc") have no
    // parser in this build: their profiles are decoded and left.
    std::unique_ptr<File__Analyze> sub;
    if (type == "APP1" || type == "exif")
        sub = Make_Exif_Parser(false);
    else if (type == "icc" || type == "icm")
        sub = std::make_unique<File_Icc>();
    else if (type == "xmp")
        sub = std::make_unique<File_Xmp>();
    // A type with no parser ends here, after decoding, and leaves no fields.
    if (!sub) return;
    const auto* const data = reinterpret_cast<const std::uint8_t*>(bytes.data()) + skip;
    const std::uint64_t size = bytes.size() - skip;
    Start_Sub_Parser_With_Size(sub.get(), size);
    Feed_Sub_Parser(sub.get(), data, size, false);
    Start_And_Finish_Sub_Parser(sub.get());
    Import_Metadata_Streams(*sub);
}

// Merges the result of a metadata parser: its General fields go into stream 0, its first image
// describes the main image, and its further images, such as thumbnails, get streams of their own.
// If the main description is video, an image stream is created to take the first one. When no more
// streams can be created, the remaining images are dropped.
void File_Png::Import_Metadata_Streams(File__Analyze& sub) {
    if (sub.Count_Streams(StreamKind::General) != 0) Import_Stream(sub, StreamKind::General, 0, 0);
    const std::uint64_t images = sub.Count_Streams(StreamKind::Image);
    if (images == 0) return;
    if (Count_Streams(StreamKind::Image) == 0) Create_Stream(StreamKind::Image);
    Import_Stream(sub, StreamKind::Image, 0, 0);
    for (std::uint64_t k = 1; k < images; ++k) {
        const std::uint64_t position = Create_Stream(StreamKind::Image);
        if (position == No_Value) break;
        Import_Stream(sub, StreamKind::Image, k, position);
    }
}

// The chunk holds the Exif data directly, so unlike Parse_Raw_Profile it has no text to decode and
// looks for no prefix. If there is no parser, the unread data is skipped by Read_Element_Payload.
void File_Png::Parse_eXIf() {
    std::unique_ptr<File__Analyze> exif = Make_Exif_Parser(false);
    if (!exif) return;
    const std::uint64_t size = Getter_Bytes_Left();
    Start_Sub_Parser_With_Size(exif.get(), size);
    Feed_Sub_Parser(exif.get(), Getter_Position(), size);
    Element_Read_Offset = Element_Data_Size;
    Start_And_Finish_Sub_Parser(exif.get());
    Import_Metadata_Streams(*exif);
}

void File_Png::Parse_caBX() {
    std::unique_ptr<File__Analyze> c2pa = Make_C2pa_Parser();
    if (!c2pa) return;
    const std::uint64_t size = Getter_Bytes_Left();
    Start_Sub_Parser_With_Size(c2pa.get(), size);
    Feed_Sub_Parser(c2pa.get(), Getter_Position(), size);
    Element_Read_Offset = Element_Data_Size;
    Start_And_Finish_Sub_Parser(c2pa.get());
    // General is merged into the existing stream 0 separately from Import_All_Streams, which deals
    // with the sub-parser's streams as a whole.
    if (c2pa->Count_Streams(StreamKind::General) != 0) Import_Stream(*c2pa, StreamKind::General, 0, 0);
    Import_All_Streams(*c2pa, true);
}

// The chunk is a zero-terminated name, a method byte and the compressed profile.
// Read_Element_Payload looks for the same terminator before the call and leaves a chunk without it
// out of the image size.
void File_Png::Parse_iCCP() {
    const void* zero = std::memchr(Getter_Position(), 0, Getter_Bytes_Left());
    if (!zero) {
        Skip_Bytes(Getter_Bytes_Left(), "(Problem)");
        return;
    }
    Skip_Bytes(static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(zero) - Getter_Position()), "Profile name");
    Skip_UInt8("Null separator");
    std::uint8_t method = 0;
    Read_UInt8(method, "Compression method");
    if (method != 0) {
        Skip_Bytes(Getter_Bytes_Left(), "ICC profile");
        return;
    }
    std::string profile;
    // False means that the budget is spent. A profile that is merely damaged or cut still goes on
    // to the ICC parser with the bytes that were decoded.
    if (!Inflate_Rest(Png_Inflate_Profile_Limit, profile)) return;
    // The profile describes the stream created last; while that is only the General stream, the
    // kind of this image is used and the stream is created below if needed.
    const StreamKind kind = Last_Stream_Kind == StreamKind::General ? Stream_Kind : Last_Stream_Kind;
    std::unique_ptr<File__Analyze> icc = Make_Icc_Parser(kind);
    if (!icc) return;
    Start_Sub_Parser_With_Size(icc.get(), profile.size());
    Feed_Sub_Parser(icc.get(), reinterpret_cast<const std::uint8_t*>(profile.data()), profile.size(), false);
    Start_And_Finish_Sub_Parser(icc.get());
    if (icc->Count_Streams(kind) != 0) {
        if (Count_Streams(kind) == 0) Create_Stream(kind);
        Import_Stream(*icc, kind, 0, 0, true);
    }
}

void File_Png::Parse_cICP() {
    std::uint8_t primaries = 0, transfer = 0, matrix = 0, full = 0;
    Read_UInt8(primaries, "Colour Primaries");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Colour_Primaries_Name(primaries));
    Read_UInt8(transfer, "Transfer Function");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Transfer_Characteristics_Name(transfer));
    Read_UInt8(matrix, "Matrix Coefficients");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Matrix_Coefficients_Name(matrix));
    Read_UInt8(full, "Video Full Range Flag");
    // The name lookup takes the flag plus one, so 0 and 1 in the file are looked up as 1 and 2.
    if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Colour_Range_Name(full + 1U));
    if (!Is_Element_Usable() || Last_Stream_Kind == StreamKind::General) return;
    const StreamKind kind = Last_Stream_Kind;
    const std::uint64_t position = Last_Stream_Position;
    // A code without a name is filled as its decimal number, so a value unknown to the tables is
    // still reported, for example "200".
    const auto name_or_code = [](const char* name, std::uint8_t code) {
        return name && *name ? std::string(name) : std::to_string(code);
    };
    Fill_Field_By_Name(kind, position, "colour_description_present", u"Yes");
    Fill_Field_By_Name_String(kind, position, "colour_primaries",
                              name_or_code(Get_Colour_Primaries_Name(primaries), primaries));
    Fill_Field_By_Name_String(kind, position, "transfer_characteristics",
                              name_or_code(Get_Transfer_Characteristics_Name(transfer), transfer));
    Fill_Field_By_Name_String(kind, position, "matrix_coefficients",
                              name_or_code(Get_Matrix_Coefficients_Name(matrix), matrix));
    vosk::WideString space;
    space.Decode_Utf8(Get_Colour_Space_From_Matrix(matrix));
    // The matrix may imply another colour space than the one Parse_IHDR derived from the colour
    // type; an equal value is not filled a second time.
    if (space != Query_Field_By_Name_Ref(kind, position, "ColorSpace"))
        Fill_Field_By_Name(kind, position, "ColorSpace", space);
    Fill_Field_By_Name_String(kind, position, "colour_range", Get_Colour_Range_Name(full + 1U));
}

// The shared parser reads the chunk and formats both texts. Nothing is filled while only the
// General stream exists, as these fields describe a picture.
void File_Png::Parse_mDCV() {
    vosk::WideString primaries, luminance;
    Parse_Mastering_Display_Colour_Volume(primaries, luminance, false);
    if (!Is_Element_Usable() || Last_Stream_Kind == StreamKind::General) return;
    const StreamKind kind = Last_Stream_Kind;
    const std::uint64_t position = Last_Stream_Position;
    Fill_Field_By_Name(kind, position, "HDR_Format", u"SMPTE ST 2086");
    Fill_Field_By_Name(kind, position, "HDR_Format_Compatibility", u"HDR10");
    Fill_Field_By_Name(kind, position, "MasteringDisplay_ColorPrimaries", primaries);
    Fill_Field_By_Name(kind, position, "MasteringDisplay_Luminance", luminance);
}

void File_Png::Parse_cLLI() {
    vosk::WideString maxcll, maxfall;
    Parse_Content_Light_Level(maxcll, maxfall, 10000);
    if (!Is_Element_Usable() || Last_Stream_Kind == StreamKind::General) return;
    Fill_Field_By_Name(Last_Stream_Kind, Last_Stream_Position, "MaxCLL", maxcll);
    Fill_Field_By_Name(Last_Stream_Kind, Last_Stream_Position, "MaxFALL", maxfall);
}

void File_Png::Parse_gAMA() {
    std::uint32_t gamma = 0;
    Read_UInt32_BE(gamma, "Gamma");
    if (!Is_Element_Usable() || Count_Streams(Stream_Kind) == 0) return;
    // The file stores the value times 100000: 45455 is reported as 0.455.
    Fill_Field_By_Name_Float(Stream_Kind, 0, "Gamma", gamma / 100000.0, 3);
}

// Only the ratio of the two densities matters, so the unit is not needed. 2000 pixels per unit
// across and 1000 down make each pixel half as wide as it is high, a ratio of 0.5. A zero density
// is ignored, which also avoids dividing by zero.
void File_Png::Parse_pHYs() {
    std::uint32_t x = 0, y = 0;
    Read_UInt32_BE(x, "Pixels per unit, X axis");
    Read_UInt32_BE(y, "Pixels per unit, Y axis");
    Skip_UInt8("Unit specifier");
    if (!Is_Element_Usable() || x == 0 || y == 0 || Count_Streams(Stream_Kind) == 0) return;
    // A display ratio filled earlier would not match the new pixel ratio, so it is removed first.
    Clear_Field_By_Name(Stream_Kind, 0, "DisplayAspectRatio");
    Fill_Field_By_Name_Float32(Stream_Kind, 0, "PixelAspectRatio", static_cast<float>(y) / static_cast<float>(x), 3,
                               true);
}

// The chunk has one byte per channel. Collecting them in a set shows whether they agree: 10, 10,
// 10 leaves one value, which replaces the BitDepth from the image header, while 5, 6, 5 leaves two
// and changes nothing. An empty chunk leaves none and is ignored too.
void File_Png::Parse_sBIT() {
    std::set<std::uint8_t> values;
    while (Getter_Bytes_Left() != 0 && Is_Element_Usable()) {
        std::uint8_t value = 0;
        Read_UInt8(value, "Significant bits");
        values.insert(value);
    }
    if (!Is_Element_Usable() || values.size() != 1 || Count_Streams(Stream_Kind) == 0) return;
    Fill_Field_By_Name_UInt8(Stream_Kind, 0, "BitDepth", *values.begin(), 10, true);
}

void File_Png::Parse_sRGB() {
    std::uint8_t intent = 0;
    Read_UInt8(intent, "Rendering intent");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Png_Rendering_Intent_Name(intent));
    if (!Is_Element_Usable() || Count_Streams(Stream_Kind) == 0) return;
    // The chunk carries only an intent, but its presence declares the sRGB colour space; the three
    // codes are looked up in the same tables that Parse_cICP uses.
    Fill_Field_By_Name_String(Stream_Kind, 0, "colour_primaries", Get_Colour_Primaries_Name(1));
    Fill_Field_By_Name_String(Stream_Kind, 0, "transfer_characteristics", Get_Transfer_Characteristics_Name(13));
    Fill_Field_By_Name_String(Stream_Kind, 0, "matrix_coefficients", Get_Matrix_Coefficients_Name(0));
}

// Fills the date only when the parts are in range, the year being taken as it is. The day is
// checked against 31 whatever the month, and seconds up to 61 leave room for leap seconds. 2024,
// 3, 5, 7, 8, 9 gives "2024-03-05T07:08:09Z"; PNG defines this time as UTC, hence the "Z".
void File_Png::Parse_tIME() {
    std::uint16_t year = 0;
    std::uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
    Read_UInt16_BE(year, "Year");
    Read_UInt8(month, "Month");
    Read_UInt8(day, "Day");
    Read_UInt8(hour, "Hour");
    Read_UInt8(minute, "Minute");
    Read_UInt8(second, "Second");
    if (!Is_Element_Usable() || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 60 ||
        second > 61)
        return;
    vosk::WideString date = vosk::Make_WideString_Int64u(year);
    date += u"-" + Png_Two_Digits(month) + u"-" + Png_Two_Digits(day) + u"T" + Png_Two_Digits(hour) + u":" +
            Png_Two_Digits(minute) + u":" + Png_Two_Digits(second) + u"Z";
    Fill_Field_By_Name(StreamKind::General, 0, "Encoded_Date", date);
}

} // namespace orbicle
