/*
 * Walks a Photoshop file section by section, with Section_State telling the header and payload
 * readers what comes next. The file header leads to colour mode data, image resources, layers and
 * image data. The payload reader moves the state on, except that the resources container is left
 * by the next header read at section level. Blocks inside that container go to a handler chosen by
 * resource ID. If the state is already Section_Resources at the start, the file header is passed
 * over and bare resource blocks are read.
 */
#include "parsers/image/File_Psd.h"

#include "parsers/image/File_Iim.h"

#include "Byte_Order.h"

#include <algorithm>
#include <cstring>

namespace orbicle {

namespace {

struct Resource_Name {
    std::uint16_t Id;
    const char* Name;
};

// Image resource IDs of the Adobe Photoshop file format.
constexpr Resource_Name Resource_Names[] = {
    {1000, "Number of channels, rows, columns, depth, and mode"},
    {1001, "Macintosh print manager print info record"},
    {1002, "Macintosh page format"},
    {1003, "Indexed color table"},
    {1005, "Resolution info"},
    {1006, "Names of the alpha channels"},
    {1007, "Display info"},
    {1008, "Caption"},
    {1009, "Border"},
    {1010, "Background color"},
    {1011, "Print flags"},
    {1012, "Grayscale and multichannel halftoning"},
    {1013, "Color halftoning"},
    {1014, "Duotone halftoning"},
    {1015, "Grayscale and multichannel transfer function"},
    {1016, "Color transfer functions"},
    {1017, "Duotone transfer functions"},
    {1018, "Duotone image"},
    {1019, "Black and white values for the dot range"},
    {1021, "EPS options"},
    {1022, "Quick Mask"},
    {1024, "Layer state"},
    {1025, "Working path"},
    {1026, "Layers group"},
    {1028, "IPTC-NAA"},
    {1029, "Image mode"},
    {1030, "JPEG quality"},
    {1032, "Grid and guides"},
    {1033, "Thumbnail"},
    {1034, "Copyright flag"},
    {1035, "URL"},
    {1036, "Thumbnail (new)"},
    {1037, "Global Angle"},
    {1038, "Color samplers"},
    {1039, "ICC Profile"},
    {1040, "Watermark"},
    {1041, "ICC Untagged Profile"},
    {1042, "Effects visible"},
    {1043, "Spot Halftone"},
    {1044, "Document-specific IDs seed number"},
    {1045, "Alpha Names"},
    {1046, "Indexed color table count"},
    {1047, "Transparency Index"},
    {1049, "Global altitude"},
    {1050, "Slices"},
    {1051, "Workflow URL"},
    {1052, "Jump To XPEP"},
    {1053, "Alpha Identifiers"},
    {1054, "URL List"},
    {1057, "Version Info"},
    {1058, "Exif data 1"},
    {1059, "Exif data 3"},
    {1060, "XMP metadata"},
    {1061, "Caption digest"},
    {1062, "Print scale"},
    {1064, "Pixel aspect ratio"},
    {1065, "Layer comps"},
    {1066, "Alternate Duotone colors"},
    {1067, "Alternate Spot colors"},
    {1069, "Layer selection IDs"},
    {1070, "HDR toning"},
    {1071, "Print info"},
    {1072, "Layer groups enabled ID"},
    {1073, "Color samplers (new)"},
    {1074, "Measurement scale"},
    {1075, "Timeline"},
    {1076, "Sheet disclosure"},
    {1077, "Display info (new)"},
    {1078, "Onion skins"},
    {1080, "Count"},
    {1082, "Print"},
    {1083, "Print style"},
    {1084, "Macintosh NSPrintInfo"},
    {1085, "Windows DEVMODE"},
    {1086, "Auto save file path"},
    {1087, "Auto save format"},
    {1088, "Path selection state"},
    {2000, "Path"},
    {2999, "Name of clipping path"},
    {3000, "Origin path info"},
    {4000, "Plug-in"},
    {7000, "Image Ready variables"},
    {7001, "Image Ready data sets"},
    {7002, "Image Ready default selected state"},
    {7003, "Image Ready 7 rollover expanded state"},
    {7004, "Image Ready rollover expanded state"},
    {7005, "Image Ready save layer settings"},
    {7006, "Image Ready version"},
    {8000, "Lightroom workflow"},
    {10000, "Print flags (new)"},
};

} // namespace

// Codes without a case, such as 5 and 6, give an empty string, which Read_File_Header then passes
// on as the colour space.
vosk::WideString Get_Psd_Color_Mode_Name(std::uint16_t code) {
    switch (code) {
    case 0:
        return vosk::WideString(u"Bitmap");
    case 1:
        return vosk::WideString(u"Grayscale");
    case 2:
        return vosk::WideString(u"Indexed");
    case 3:
        return vosk::WideString(u"RGB");
    case 4:
        return vosk::WideString(u"CMYK");
    case 7:
        return vosk::WideString(u"Multichannel");
    case 8:
        return vosk::WideString(u"Duotone");
    case 9:
        return vosk::WideString(u"Lab");
    default:
        return {};
    }
}

// Folds the two ID ranges onto their first row before the linear search: 2005 is looked up as 2000
// and gives "Path", while 2999 keeps its own row. An ID without a row is named by its hexadecimal
// digits.
std::string Get_Psd_Resource_Name(std::uint16_t id) {
    std::uint16_t key = id;
    if (id >= 2001 && id <= 2998) key = 2000; // path information
    if (id >= 4001 && id <= 4999) key = 4000; // plug-in resources
    for (const Resource_Name& row : Resource_Names)
        if (row.Id == key) return row.Name;
    // Formats the original id; key can differ from it only when it was folded onto a row that
    // exists.
    return vosk::WideString().Format_Hex4(id).Encode_Utf8();
}

File_Psd::File_Psd() {
    Parser_Label = "PSD";
}

// Needs the four signature bytes and the two version bytes. With fewer held it returns false
// without rejecting, so a short buffer is not taken for a foreign format. Bare resource blocks
// carry no such signature and pass at once.
bool File_Psd::Test_File_Header() {
    if (Section_State == Section_Resources) return true;
    const std::uint64_t held = Buffer_Length > Buffer_Cursor ? Buffer_Length - Buffer_Cursor : 0;
    if (held < 6) return false;
    const std::uint8_t* bytes = Buffer_Data + Buffer_Cursor;
    // Big-endian: the bytes 00 02 give version 2, which is reported as PSB.
    const std::uint16_t version = static_cast<std::uint16_t>(bytes[4] << 8 | bytes[5]);
    if (std::memcmp(bytes, "8BPS", 4) != 0 || (version != 1 && version != 2)) {
        Reject_Parser("PSD");
        return false;
    }
    return true;
}

void File_Psd::Read_File_Header() {
    if (Section_State == Section_Resources) return;
    std::uint16_t version = 0, depth = 0, mode = 0;
    std::uint32_t height = 0, width = 0;
    Skip_CharCode4("Signature");
    Read_UInt16_BE(version, "Version");
    Skip_Bytes(6, "Reserved");
    Skip_UInt16_BE("channels");
    Read_UInt32_BE(height, "Height");
    Read_UInt32_BE(width, "Width");
    Read_UInt16_BE(depth, "Depth");
    Read_UInt16_BE(mode, "Color Mode");
    const vosk::WideString mode_name = Get_Psd_Color_Mode_Name(mode);
    if (Trace_Active) Trace_FieldInfo_Add_WideString(mode_name);
    // A header that could not be read in full creates no stream and leaves the state unchanged, so
    // nothing is filled from partly read values.
    if (!Is_Element_Usable()) return;
    Accept_Parser("PSD");
    const std::uint64_t image = Create_Stream(StreamKind::Image);
    Fill_Field_By_Name(StreamKind::Image, image, "Format", version == 1 ? u"PSD" : u"PSB");
    Fill_Field_By_Name_UInt16(StreamKind::Image, image, "Format_Version", version);
    Fill_Field_By_Name(StreamKind::Image, image, "ColorSpace", mode_name);
    Fill_Field_By_Name_UInt32(StreamKind::Image, image, "Width", width);
    Fill_Field_By_Name_UInt32(StreamKind::Image, image, "Height", height);
    Fill_Field_By_Name_UInt16(StreamKind::Image, image, "BitDepth", depth);
    Section_State = Section_Colour_Mode;
}

// Size of an element that runs to the end of the input, counted from the current position. The
// source size is used when it is known and lies beyond that position; otherwise only the held
// bytes count.
std::uint64_t File_Psd::Rest_Of_Input() const {
    const std::uint64_t position = Source_Offset + Buffer_Cursor;
    const std::uint64_t held = Buffer_Length > Buffer_Cursor ? Buffer_Length - Buffer_Cursor : 0;
    const std::uint64_t rest = Source_Size != No_Value && Source_Size > position ? Source_Size - position : held;
    // An element may not be smaller than the header bytes already read from it.
    return rest > Element_Read_Offset ? rest : Element_Read_Offset;
}

// Sets the size of the next element according to the section. The three length-prefixed sections
// share one layout, image data takes all the rest, and a resource block has a header of its own
// with ID, name and size. In an unexpected state the rest of the input becomes one last element.
void File_Psd::Read_Element_Header() {
    // The image-resources section (a container) has ended when a header is read at the section level again.
    if (!Is_Sub_Parser && Section_State == Section_Resources && Header_Level == 1) Section_State = Section_Layers;
    // Resource blocks are read whole; the sections need not be held.
    Payload_Must_Be_Whole = Section_State == Section_Resources;
    // Reset for every header, so that only a resource block can set it and the section payloads
    // lose no byte to padding.
    Resource_Padding = 0;
    switch (Section_State) {
    case Section_Colour_Mode:
    case Section_Resources_Header:
    case Section_Layers: {
        std::uint32_t size = 0;
        Read_UInt32_BE(size, "Size");
        // The stored size leaves out its own four bytes, so a stored 0 still makes a 4-byte
        // element. Widening first keeps a size near the 32-bit maximum from wrapping round.
        Set_Header_Size(4 + static_cast<std::uint64_t>(size));
        return;
    }
    case Section_Image_Data:
        Set_Header_Size(Rest_Of_Input());
        return;
    case Section_Resources:
        break;
    default:
        Stop_Here = true;
        Set_Header_Size(Rest_Of_Input());
        return;
    }

    std::uint32_t signature = 0;
    Read_CharCode4(signature, "Signature");
    if (!Is_Element_Usable()) return;
    if (signature != vosk::Four_CC("8BIM")) {
        // Not a resource block: nothing after it is read.
        Stop_Here = true;
        Set_Header_Size(Rest_Of_Input());
        return;
    }
    std::uint16_t id = 0;
    std::uint8_t name_length = 0;
    std::uint32_t size = 0;
    Read_UInt16_BE(id, "Resource ID");
    Read_UInt8(name_length, "Name");
    if (name_length) Skip_Text_Local(name_length, "Name");
    // The name with its length byte is padded to an even length. An empty name ends at offset 7 (4
    // + 2 + 1) and takes a padding byte; a 3-character name ends at 10 and takes none.
    if (Element_Read_Offset % 2) Skip_UInt8("Padding");
    Read_UInt32_BE(size, "Size");
    if (!Is_Element_Usable()) return;
    // The stored size does not count the byte that evens out odd data: a size of 5 gives a padding
    // of 1, and the element spans 6 bytes after its header.
    Resource_Padding = size % 2;
    Set_Header_Code_Named(id, Get_Psd_Resource_Name(id).c_str());
    Set_Header_Size(Element_Read_Offset + size + Resource_Padding);
}

// Consumes the element sized by Read_Element_Header and advances the section. Stop_Here is tested
// first because it overrides the state: the rest is skipped and parsing ends.
void File_Psd::Read_Element_Payload() {
    if (Stop_Here) {
        Section_State = Section_Done;
        // The minimum keeps the unsigned subtraction from going below zero when the read offset is
        // already past the end.
        Skip_Bytes(Get_Element_End_In_Buffer() - std::min(Element_Read_Offset, Get_Element_End_In_Buffer()),
                   "(Unknown)");
        Request_Finish("PSD");
        return;
    }
    // The padding byte is hidden from the resource handlers by shrinking the element, since
    // several of them read up to Element_Data_Size. It is given back after the switch. An element
    // too small to hold it is left as it is.
    const std::uint64_t padding = Resource_Padding <= Element_Data_Size ? Resource_Padding : 0;
    Element_Data_Size -= padding;
    switch (Section_State) {
    case Section_Colour_Mode:
        Label_Element("Color mode data");
        Skip_Bytes(Get_Element_End_In_Buffer() - Element_Read_Offset, "(Data)");
        Section_State = Section_Resources_Header;
        break;
    case Section_Resources_Header:
        Label_Element("Image resources");
        Section_State = Section_Resources;
        // Nothing is skipped here: as a container, the section has its content read as elements of
        // their own, each with a resource block header.
        Mark_Element_As_Container();
        break;
    case Section_Resources:
        Parse_Image_Resource();
        break;
    case Section_Layers:
        Label_Element("Layer and mask information");
        Skip_Bytes(Get_Element_End_In_Buffer() - Element_Read_Offset, "(Data)");
        Section_State = Section_Image_Data;
        break;
    case Section_Image_Data:
        Label_Element("Image data");
        Skip_Bytes(Get_Element_End_In_Buffer() - Element_Read_Offset, "(Data)");
        Section_State = Section_Done;
        Request_Finish("PSD");
        break;
    default:
        Request_Finish("PSD");
        break;
    }
    if (padding) {
        Element_Data_Size += padding;
        // Reached only when the handler stopped exactly at the end of the data; if it stopped
        // earlier, the padding byte is not read on its own.
        if (Element_Read_Offset + padding == Element_Data_Size) Skip_UInt8("Alignment");
    }
}

// Runs with the padding already taken off, so Element_Data_Size is the end of the real data. IDs
// without a case are skipped whole.
void File_Psd::Parse_Image_Resource() {
    switch (Current_Element_Code) {
    case 1028: { // IPTC-NAA record
        File_Iim iim;
        Start_Sub_Parser(&iim);
        Feed_Element_Rest_To_Sub_Parser(&iim);
        Finish_Sub_Parser(&iim);
        // The General stream and the first Image stream go to index 0. Further images use the
        // current stream count as target index, one past the last, so they do not land on existing
        // streams.
        Import_Stream(iim, StreamKind::General, 0, 0);
        Import_Stream(iim, StreamKind::Image, 0, 0);
        for (std::uint64_t k = 1; k < iim.Count_Streams(StreamKind::Image); ++k)
            Import_Stream(iim, StreamKind::Image, k, Count_Streams(StreamKind::Image));
        return;
    }
    case 1030:
        Parse_Jpeg_Quality();
        return;
    case 1033:
    case 1036:
        Parse_Thumbnail();
        return;
    case 1034:
        Skip_UInt8("Copyright Flag");
        return;
    case 1035:
        Parse_Url();
        return;
    case 1057:
        Parse_Version_Info();
        return;
    case 1061:
        Skip_Bytes_AsHex(16, "Digest");
        return;
    default:
        Skip_Bytes(Element_Data_Size - Element_Read_Offset, "(Data)");
        return;
    }
}

// The quality is a signed number stored in 16 bits: FFFC is -4 and is traced as 0, while 8 is
// traced as 12. Both values are only traced and fill no field.
void File_Psd::Parse_Jpeg_Quality() {
    std::uint16_t quality = 0, format = 0;
    Read_UInt16_BE(quality, "Quality");
    if (Trace_Active && Trace_Level > 0.7F)
        Trace_FieldInfo_Add_Int32(static_cast<std::int16_t>(quality) + 4); // the 0 to 12 quality scale
    Read_UInt16_BE(format, "Format");
    if (Trace_Active) {
        const char* name = format == 0        ? "Standard"
                           : format == 1      ? "Optimized"
                           : format == 0x0101 ? "Progressive"
                                              : nullptr;
        if (name) Trace_FieldInfo_Add_Text(name);
    }
    if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "(Unknown)");
}

// Steps over the fixed 28-byte header (six 32-bit and two 16-bit values), after which the embedded
// picture starts.
void File_Psd::Parse_Thumbnail() {
    Skip_UInt32_BE("Format");
    Skip_UInt32_BE("Width");
    Skip_UInt32_BE("Height");
    Skip_UInt32_BE("Widthbytes");
    Skip_UInt32_BE("Total size");
    Skip_UInt32_BE("Size after compression");
    Skip_UInt16_BE("Bits per pixel");
    Skip_UInt16_BE("Number of planes");
    if (!Is_Element_Usable()) return;
    // Bare resource blocks never pass through Read_File_Header, so the streams may not exist yet
    // when the picture is attached.
    if (Count_Streams(StreamKind::General) == 0) Create_Stream(StreamKind::General);
    if (Count_Streams(StreamKind::Image) == 0) Create_Stream(StreamKind::Image);
    Parse_Attached_Picture(Is_Sub_Parser ? "PSD" : nullptr, vosk::WideString(), vosk::WideString(u"Thumbnail"),
                           vosk::WideString(), false);
}

void File_Psd::Parse_Url() {
    const std::uint64_t size = Element_Data_Size - Element_Read_Offset;
    std::string url;
    Read_Bytes_AsString(size, url, "URL");
    // Fewer bytes than requested mean the element is cut short; the check that follows then
    // decides whether the URL is still stored.
    if (url.size() < size) Mark_Data_Untrusted("Size is wrong");
    if (!Is_Element_Usable()) return;
    vosk::WideString text;
    text.Decode_Utf8(url);
    // Bare resource blocks have no stream of their own before this one.
    if (Count_Streams(StreamKind::General) == 0) Create_Stream(StreamKind::General);
    Fill_Field_By_Name(StreamKind::General, 0, "URL", text);
}

// The two names have variable length, so each must be stepped over correctly for the file version
// after them to be found.
void File_Psd::Parse_Version_Info() {
    const auto skip_name = [this](const char* length_name, const char* name) {
        std::uint32_t length = 0;
        Read_UInt32_BE(length, length_name);
        // The length counts UTF-16 units of two bytes. The product is formed in 64 bits because a
        // length of 80000000 hexadecimal would double to 0 in 32 bits and pass the check below.
        const std::uint64_t bytes = 2 * static_cast<std::uint64_t>(length);
        // Compares with what is left of the element, taken as 0 when the offset is already at or
        // past the end, so an oversized name is never skipped.
        if (bytes > Element_Data_Size - std::min(Element_Read_Offset, Element_Data_Size)) {
            Mark_Data_Untrusted("Size is wrong");
            return;
        }
        Skip_Text_UTF16BE(bytes, name);
    };
    Skip_UInt32_BE("version");
    Skip_UInt8("hasRealMergedData");
    skip_name("writer name length", "writer name");
    skip_name("reader name length", "reader name");
    Skip_UInt32_BE("file version");
}

} // namespace orbicle
