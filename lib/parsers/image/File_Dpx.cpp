/*
 * Describes DPX and Cineon pictures, alone or in a sequence, by cycling through up to five
 * sections per file: generic header, industry header, user data, padding and image data.
 * Test_File_Header takes the format and the byte order from the magic number. The generic header
 * yields the section sizes, Read_Element_Header hands out each section as an element, and
 * End_Section moves Section_Index to the next one that is not empty. When a cycle ends the sizes
 * are cleared, so the next file starts at its generic header. Frame_Count, raised with the image
 * data, keeps later generic headers from filling their fields again.
 */
#include "parsers/image/File_Dpx.h"

#include "config/Analysis_Config.h"
#include "framework/Normalise_Date.h"

#include <cmath>
#include <cstring>

namespace orbicle {

namespace {

// The magic is read as a big-endian number whatever the file's order, so the constant that matches
// also tells the byte order.
constexpr std::uint32_t Dpx_Magic_Dpx_Be = 0x53445058;    // "SDPX"
constexpr std::uint32_t Dpx_Magic_Dpx_Le = 0x58504453;    // "XPDS"
constexpr std::uint32_t Dpx_Magic_Cineon_Be = 0x802A5FD7; // Kodak Cineon 4.5
constexpr std::uint32_t Dpx_Magic_Cineon_Le = 0xD75F2A80;

// Bytes needed to find a generic header's own length (offset 24 for DPX, 8 for Cineon).
constexpr std::uint64_t Dpx_Header_Probe_Size = 28;
// All bits set marks a header field that was left undefined. It must be replaced before it enters
// a sum of sizes.
constexpr std::uint32_t Dpx_Undefined_32 = 0xFFFFFFFF;
constexpr std::uint64_t Dpx_Maximum_Buffer = 0x4000000; // a whole file of a sequence is held for whole-file demux
// Both generic headers reserve room for eight element descriptions, however many are in use.
constexpr std::uint64_t Dpx_Maximum_Image_Elements = 8;

// One number serves as Section_Index, as the index into Dpx_Section_Sizes and as the element code,
// so the order must stay that of the sections in the file.
enum Dpx_Section : std::uint64_t {
    Dpx_Generic = 0,
    Dpx_Industry = 1,
    Dpx_User = 2,
    Dpx_Padding = 3,
    Dpx_Image_Data = 4,
    Dpx_Section_Count = 5
};

const char* Dpx_Orientation_Name(std::uint16_t value) {
    static const char* const Names[] = {
        "Left to right, Top to bottom", "Right to left, Top to bottom", "Left to right, Bottom to top",
        "Right to left, Bottom to top", "Top to bottom, Left to right", "Top to bottom, Right to left",
        "Bottom to top, Left to right", "Bottom to top, Right to left", "Reserved for future use",
    };
    // Values from 8 up share the last entry, so the index stays inside the table for any 16-bit
    // value.
    return Names[value < 8 ? value : 8];
}

// SMPTE ST 268, image element descriptor.
const char* Dpx_Descriptor_Name(std::uint8_t value) {
    static const char* const Single[] = {
        "User defined (or unspecified single component)",
        "Red (R)",
        "Green (G)",
        "Blue (B)",
        "Alpha (matte)",
        "",
        "Luma (Y)",
        "Color Difference (CB, CR, subsampled by two)",
        "Depth (Z)",
        "Composite video",
    };
    static const char* const User_Defined[] = {
        "User-defined 2-component element", "User-defined 3-component element", "User-defined 4-component element",
        "User-defined 5-component element", "User-defined 6-component element", "User-defined 7-component element",
        "User-defined 8-component element",
    };
    // The table covers codes 0 to 9. The range tests after the switch work only in ascending
    // order: 60 is caught by the test for 100, 120 by the one for 150.
    if (value < 10) return Single[value];
    if (value < 50) return "Reserved for future single components";
    switch (value) {
    case 50:
        return "R,G,B";
    case 51:
        return "R,G,B, Alpha (A)";
    case 52:
        return "A, B, G, R";
    case 100:
        return "CB, Y, CR, Y (4:2:2) ---- based on SMPTE 125M";
    case 101:
        return "CB, Y, A, CR, Y, A (4:2:2:4)";
    case 102:
        return "CB, Y, CR (4:4:4)";
    case 103:
        return "CB, Y, CR, A (4:4:4:4)";
    default:
        break;
    }
    if (value < 100) return "Reserved for future RGB ++ formats";
    if (value < 150) return "Reserved for future CBYCR ++ formats";
    // Codes 150 to 156 stand for 2 to 8 components: 152 takes entry 2, the 4-component element.
    // The test before this one guarantees at least 150, so the index is not negative.
    if (value < 157) return User_Defined[value - 150];
    return "Reserved for future formats";
}

// This is the short form for the ColorSpace field, while Dpx_Descriptor_Name serves the trace.
// Codes without a short name give an empty text.
const char* Dpx_Descriptor_ColorSpace(std::uint8_t value) {
    switch (value) {
    case 1:
        return "R";
    case 2:
        return "G";
    case 3:
        return "B";
    case 4:
        return "A";
    case 6:
        return "Y";
    case 7:
        return "UV";
    case 8:
        return "Z";
    case 50:
        return "RGB";
    case 51:
    case 52:
        return "RGBA";
    case 100:
    case 102:
    case 103:
        return "YUV";
    case 101:
        return "YUVA";
    default:
        return "";
    }
}

const char* Dpx_Packing_Name(std::uint16_t value) {
    switch (value) {
    case 0:
        return "Packed";
    case 1:
        return "Filled A";
    case 2:
        return "Filled B";
    default:
        return "";
    }
}

const char* Dpx_Encoding_Name(std::uint16_t value) {
    switch (value) {
    case 0:
        return "Raw";
    case 1:
        return "RLE";
    default:
        return "";
    }
}

const char* Dpx_Video_Signal_Standard_Name(std::uint8_t value) {
    switch (value) {
    case 0:
        return "Undefined";
    case 1:
        return "NTSC";
    case 2:
        return "PAL";
    case 3:
        return "PAL-M";
    case 4:
        return "SECAM";
    case 50:
        return "YCBCR ITU-R 601-5 525-line, 2:1 interlace, 4:3 aspect ratio";
    case 51:
        return "YCBCR ITU-R 601-5 625-line, 2:1 interlace, 4:3 aspect ratio";
    case 100:
        return "YCBCR ITU-R 601-5 525-line, 2:1 interlace, 16:9 aspect ratio";
    case 101:
        return "YCBCR ITU-R 601-5 625-line, 2:1 interlace, 16:9 aspect ratio";
    case 150:
        return "YCBCR 1050-line, 2:1 interlace, 16:9 aspect ratio";
    case 151:
        return "YCBCR 1125-line, 2:1 interlace, 16:9 aspect ratio (SMPTE 274M)";
    case 152:
        return "YCBCR 1250-line, 2:1 interlace, 16:9 aspect ratio";
    case 153:
        return "YCBCR 1125-line, 2:1 interlace, 16:9 aspect ratio (SMPTE 240M)";
    case 200:
        return "YCBCR 525-line, 1:1 progressive, 16:9 aspect ratio";
    case 201:
        return "YCBCR 625-line, 1:1 progressive, 16:9 aspect ratio";
    case 202:
        return "YCBCR 750-line, 1:1 progressive, 16:9 aspect ratio (SMPTE 296M)";
    case 203:
        return "YCBCR 1125-line, 1:1 progressive, 16:9 aspect ratio (SMPTE 274M)";
    default:
        break;
    }
    // Reached only by codes without a name of their own. Each test relies on the one before it: 60
    // falls under component video, 154 under high-definition interlace.
    if (value < 50) return "Reserved for other composite video";
    if (value < 100) return "Reserved for future component video";
    if (value < 150) return "Reserved for future widescreen";
    if (value < 200) return "Reserved for future high-definition interlace";
    return "Reserved for future high-definition progressive";
}

// Tells only how samples of this depth are coded, for the trace. The BitDepth field gets the
// number itself, even when this says "invalid".
const char* Dpx_Bit_Depth_Name(std::uint8_t value) {
    switch (value) {
    case 1:
    case 8:
    case 10:
    case 12:
    case 16:
        return "integer";
    case 32:
        return "IEEE floating point (R32)";
    case 64:
        return "IEEE floating point (R64)";
    default:
        return "invalid";
    }
}

// Works directly on buffer bytes, for values needed before the element reads start. Each byte is
// widened to 32 unsigned bits first, so the shift by 24 cannot reach a sign bit.
std::uint32_t Dpx_Read_32(const std::uint8_t* bytes, bool little_endian) {
    if (little_endian)
        return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
               static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
           static_cast<std::uint32_t>(bytes[2]) << 8 | static_cast<std::uint32_t>(bytes[3]);
}

bool Dpx_In_Range(char c, char low, char high) {
    return c >= low && c <= high;
}

vosk::WideString Dpx_Wide(const std::string& text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

} // namespace

// Codes without a name give an empty text. This table and the colorimetric one differ: 2, 3, 11
// and 12 have a name only as transfer characteristics.
const char* Get_Dpx_Transfer_Name(std::uint8_t code) {
    switch (code) {
    case 1:
        return "Printing density";
    case 2:
        return "Linear";
    case 3:
        return "Logarithmic";
    case 5:
        return "SMPTE 274M";
    case 6:
        return "BT.709";
    case 7:
        return "BT.601 PAL";
    case 8:
        return "BT.601 NTSC";
    case 9:
        return "Composite NTSC";
    case 10:
        return "Composite PAL";
    case 11:
        return "Z (depth) - linear";
    case 12:
        return "Z (depth) - homogeneous";
    case 13:
        return "ADX";
    default:
        return "";
    }
}

const char* Get_Dpx_Colorimetric_Name(std::uint8_t code) {
    switch (code) {
    case 1:
        return "Printing density";
    case 5:
        return "SMPTE 274M";
    case 6:
        return "BT.709";
    case 7:
        return "BT.601 PAL";
    case 8:
        return "BT.601 NTSC";
    case 9:
        return "Composite NTSC";
    case 10:
        return "Composite PAL";
    case 13:
        return "ADX";
    default:
        return "";
    }
}

// Expects the form "yyyy:mm:dd:hh:mm:ss" in the first 19 characters and ignores what follows them.
// It checks the shape, not the calendar.
bool Is_Dpx_DateTime(const std::string& text) {
    if (text.size() < 19) return false;
    // These positions may hold any digit. The remaining digits are the tens of month, day, hour,
    // minute and second, which have tighter limits below.
    for (const std::size_t at : {0, 1, 2, 3, 6, 9, 12, 15, 18})
        if (!Dpx_In_Range(text[at], '0', '9')) return false;
    for (const std::size_t at : {4, 7, 10, 13, 16})
        if (text[at] != ':') return false;
    return Dpx_In_Range(text[5], '0', '1') && Dpx_In_Range(text[8], '0', '3') && Dpx_In_Range(text[11], '0', '2') &&
           Dpx_In_Range(text[14], '0', '5') && Dpx_In_Range(text[17], '0', '5');
}

// Turns "2004:01:02:03:04:05:+0100" into "2004-01-02T03:04:05+01:00". A text that is not of the
// expected form gives an empty result, which Fill_Encoded_Date takes as no date.
std::string Dpx_DateTime_To_Iso(const std::string& text) {
    if (!Is_Dpx_DateTime(text)) return std::string();
    std::string iso = text.substr(0, 19);
    iso[4] = '-';
    iso[7] = '-';
    iso[10] = 'T';
    if (text.size() > 20) {
        // The zone may follow the seconds directly or after one more colon, which is dropped. It
        // ends at the first NUL or at the end of the text.
        const std::size_t start = text[19] == ':' ? 20 : 19;
        std::size_t end = text.find('\0', start);
        if (end == std::string::npos) end = text.size();
        iso += text.substr(start, end - start);
    }
    // Date and time take 19 characters, and a sign with two hour digits takes 3 more. Position 22
    // is therefore where the minutes start: "+0100" becomes "+01:00", and a bare "+01" gets ":00"
    // added.
    if (iso.size() > 22)
        iso.insert(22, 1, ':');
    else if (iso.size() == 22 && (iso[19] == '+' || iso[19] == '-'))
        iso += ":00";
    return iso;
}

File_Dpx::File_Dpx() {
    Parser_Label = "DPX";
    Value_Origin = 1;
}

void File_Dpx::Handle_Discontinuity() {
    // After a jump, the frame number is derived again from the place in the sequence.
    Set_Frame_From_Sequence_Offset();
}

std::int64_t File_Dpx::Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t) {
    return Seek_In_File_Sequence(method, value);
}

bool File_Dpx::Is_Frame_Complete() {
    // Whole buffers are demuxed as frames only for a stand-alone sequence of more than one file.
    if (!Is_Sub_Parser && Per_File_Config && Per_File_Config->File_Names.size() > 1)
        return Demux_Whole_Buffer_As_Frame();
    return true;
}

bool File_Dpx::Test_File_Header() {
    const std::uint64_t held = Buffer_Length > Buffer_Cursor ? Buffer_Length - Buffer_Cursor : 0;
    // With fewer than 4 bytes nothing can be decided, so this is no rejection.
    if (held < 4) return false;
    const std::uint32_t magic = Dpx_Read_32(Buffer_Data + Buffer_Cursor, false);
    if (magic != Dpx_Magic_Dpx_Be && magic != Dpx_Magic_Dpx_Le && magic != Dpx_Magic_Cineon_Be &&
        magic != Dpx_Magic_Cineon_Le) {
        Reject_Parser();
        return false;
    }
    // The magic matched, but the header's own length may lie as far as byte 28.
    // Read_Element_Header needs it, so acceptance waits for those bytes.
    if (held < Dpx_Header_Probe_Size) return false;
    Section_Index = Dpx_Generic;
    // Format and byte order are settled before the parser is accepted: Declare_Streams reports the
    // byte order, and the multi-byte reads of all sections depend on it.
    Is_Dpx = magic == Dpx_Magic_Dpx_Be || magic == Dpx_Magic_Dpx_Le;
    Little_Endian = magic == Dpx_Magic_Dpx_Le || magic == Dpx_Magic_Cineon_Le;
    Accept_Parser();
    return true;
}

void File_Dpx::Declare_Streams() {
    StreamKind kind = StreamKind::Image;
    std::uint64_t files = 0;
    // A sub-parser always describes an Image and looks for no sequence; stream size and frame
    // count are also left out for it.
    if (!Is_Sub_Parser) {
        Detect_File_Sequence(24, vosk::WideString(), false);
        files = Per_File_Config ? Per_File_Config->File_Names.size() : 0;
        if (files > 1 || (Per_File_Config && Per_File_Config->Get_File_IsReferenced())) kind = StreamKind::Video;
    }
    Create_Stream(kind);
    if (!Is_Sub_Parser) {
        if (Source_Size != No_Value) Fill_Field_By_Name_UInt64(kind, 0, "StreamSize", Source_Size);
        // A referenced single file is Video too, but one file gives no frame count.
        if (kind == StreamKind::Video && files > 1) Fill_Field_By_Name_UInt64(kind, 0, "FrameCount", files);
    }
    Maximum_Element_Size = Dpx_Maximum_Buffer;
    const char16_t* const order = Little_Endian ? u"Little" : u"Big";
    Fill_Field_By_Name(kind, 0, "Format_Settings_Endianness", order);
    Fill_Field_By_Name(kind, 0, "Format_Settings", order);
}

// In a sequence this is the end of the file being read, not that of all files. It can still be
// No_Value when the source size is unknown, so callers test for that before calculating with it.
std::uint64_t File_Dpx::Current_File_End() const {
    if (Per_File_Config && Per_File_Config->File_Current_End_Offset != No_Value)
        return Per_File_Config->File_Current_End_Offset;
    return Source_Size;
}

void File_Dpx::Read_Element_Header() {
    Set_Header_Code(Section_Index);
    // The image data is skipped by a jump, whatever its size.
    // Only the generic and industry headers are read field by field; the user data, the padding and the image
    // data are skipped by a jump, whatever their size.
    Payload_Must_Be_Whole = Section_Index < Dpx_User;
    // The sizes are known once the generic header of this file was parsed. While the table is
    // empty, the section at hand is the generic header, whose length must be found in its own
    // bytes.
    if (!Dpx_Section_Sizes.empty()) {
        Set_Header_Size(Dpx_Section_Sizes[Section_Index]);
        return;
    }
    if (Buffer_Length - Buffer_Cursor < Dpx_Header_Probe_Size) {
        Mark_Element_Waiting();
        return;
    }
    const std::uint8_t* const bytes = Buffer_Data + Buffer_Cursor;
    // DPX keeps the length of the generic header at byte 24, Cineon at byte 8. Nothing is consumed
    // here, so the payload starts at the magic number.
    std::uint32_t size = Dpx_Read_32(bytes + (Is_Dpx ? 24 : 8), Little_Endian);
    // An undefined length is replaced by the offset to the image data, which both formats hold at
    // byte 4. The element then takes in everything before the image.
    if (size == Dpx_Undefined_32) size = Dpx_Read_32(bytes + 4, Little_Endian);
    Set_Header_Size(size);
}

void File_Dpx::Read_Element_Payload() {
    switch (Current_Element_Code) {
    case Dpx_Generic:
        if (Is_Dpx)
            Parse_Generic_Header();
        else
            Parse_Cineon_Generic_Header();
        break;
    case Dpx_Industry:
        if (Is_Dpx) {
            Parse_Industry_Header();
        } else {
            Label_Element("Motion picture industry specific header");
            Push_Element_Named("Motion-picture film information");
            // The names are unknown here, but the sizes add up: 4 + 8 + 32 + 8 + 32 + 200 + 740 =
            // 1024 bytes for the whole section.
            for (int k = 0; k < 4; ++k)
                Skip_UInt8("?");
            Skip_U32("?");
            Skip_U32("?");
            Skip_Text_UTF8(32, "?");
            Skip_U32("?");
            Skip_U32("?");
            Skip_Text_UTF8(32, "?");
            Skip_Text_UTF8(200, "?");
            Skip_Bytes(740, "Reserved for future use");
            Pop_Element();
        }
        break;
    case Dpx_User:
        Label_Element("User defined header");
        // The user section need not be whole in the buffer, so besides its stated size the held
        // data must also cover the 32 bytes of the identification.
        if (Is_Dpx && Section_Size() >= 32 && Element_Data_Size >= 32) {
            Skip_Text_UTF8(32, "User identification");
            Skip_Bytes(Section_Size() - 32, "User defined");
        } else {
            Skip_Bytes(Section_Size(), "Unknown");
        }
        break;
    case Dpx_Padding:
        Label_Element("Padding");
        Skip_Bytes(Section_Size(), "Padding");
        break;
    case Dpx_Image_Data:
        Parse_Image_Data();
        break;
    default:
        break;
    }
    // Runs after each section, also after a header that could not be used; this is what moves the
    // cycle on.
    End_Section();
}

// Prefers the size taken from the generic header to the element's own data size, which serves only
// while the table has no entry for the section.
std::uint64_t File_Dpx::Section_Size() const {
    return Section_Index < Dpx_Section_Sizes.size() ? Dpx_Section_Sizes[Section_Index] : Element_Data_Size;
}

void File_Dpx::End_Section() {
    // Sections of size 0 are passed over: with no user data and no padding, the industry header is
    // followed directly by the image data. An empty table means that the generic header gave no
    // usable sizes, and the cycle ends right there.
    if (!Dpx_Section_Sizes.empty()) {
        for (std::uint64_t next = Section_Index + 1; next < Dpx_Section_Count; ++next)
            if (Dpx_Section_Sizes[next] != 0) {
                Section_Index = next;
                return;
            }
    }
    // The cycle of this file is over: the next generic header, if any, is that of the next file.
    Dpx_Section_Sizes.clear();
    Section_Index = Dpx_Generic;
    // Filling runs once, at the end of the first cycle; later files of a sequence skip it.
    if (!Is_Filled()) Run_Fill();
    // The section that ended may stop short of the file's end, for example when the sizes were
    // refused or data follow the image. The next generic header is expected at the start of the
    // next file, so the gap has to be jumped.
    const std::uint64_t end = Current_File_End();
    const std::uint64_t start = Source_Offset + Buffer_Cursor;
    const std::uint64_t size = Element_Stack[Element_Depth].End_Offset > start
                                   ? Element_Stack[Element_Depth].End_Offset - start
                                   : Element_Data_Size;
    // The second test keeps the subtraction from wrapping. Without a known end, or when the
    // section already reaches it, no jump is made.
    if (end != No_Value && start <= end && size < end - start) Jump_To_Offset(end);
}

// Checks the lengths from a generic header against each other before they are used. With an image
// offset of 8192, a generic header of 1664, an industry header of 384 and no user data, the
// headers take 2048 bytes, 6144 are padding, and the image data run from 8192 to the total.
bool File_Dpx::Set_Section_Sizes(std::uint64_t image_offset, std::uint64_t generic, std::uint64_t industry,
                                 std::uint64_t user, std::uint64_t total) {
    // Summed in 64 bits: three 32-bit lengths whose sum wraps must not pass for a small one.
    const std::uint64_t headers = generic + industry + user;
    // The headers must end before the image data and the image data must start within the file.
    // Both subtractions below depend on this, as they would wrap otherwise. On failure the table
    // stays empty.
    if (image_offset < headers || image_offset > total) return false;
    Dpx_Section_Sizes = {image_offset, industry, user, image_offset - headers, total - image_offset};
    return true;
}

// The creation date in General and in the image's stream, spelt the one way the General dates are stored.
void File_Dpx::Fill_Encoded_Date(StreamKind kind, const std::string& iso) {
    if (iso.empty()) return;
    Fill_Field_By_Name_String(StreamKind::General, 0, "Encoded_Date", iso);
    std::string text = iso;
    // When the normaliser returns true with an empty text, the image's stream gets no date.
    if (Normalize_Date_Text(text) && text.empty()) return;
    Fill_Field_By_Name_String(kind, 0, "Encoded_Date", text);
}

void File_Dpx::Fill_Version(std::string version) {
    if (version.size() > 2 && version[0] == 'V' && version[1] >= '0' && version[2] <= '9') version.insert(1, "ersion ");
    const StreamKind kind = Last_Stream_Kind;
    Fill_Field_By_Name_String(kind, 0, "Format_Version", version);
    Fill_Field_By_Name_String(StreamKind::General, 0, "Format_Version", version);
}

// Reads the whole DPX generic header in file order: 768 bytes of file information, 640 of image
// information and 256 of source information, 1664 in all. The fields are read one after another
// without seeking, so a wrong size in one skip would shift all that follow.
void File_Dpx::Parse_Generic_Header() {
    Label_Element("Generic section header");
    std::uint32_t image_offset = 0, total = 0, generic = 0, industry = 0, user = 0;
    std::string version, date, creator, project, copyright;
    std::uint16_t orientation = 0, elements = 0;
    std::uint32_t width = 0, height = 0, pixel_h = 0, pixel_v = 0;

    Push_Element_Named("File information");
    Skip_Text_ISO_8859_1(4, "Magic number");
    Read_U32(image_offset, "Offset to image data");
    Read_Padded_Text(8, version, "Version number of header format");
    Read_U32(total, "Total image file size");
    Skip_U32("Ditto Key");
    Read_U32(generic, "Generic section header length");
    Read_U32(industry, "Industry specific header length");
    Read_U32(user, "User-defined header length");
    Skip_Text_UTF8(100, "FileName");
    Read_Padded_Text(24, date, "Creation Date");
    Read_Padded_Text(100, creator, "Creator");
    Read_Padded_Text(200, project, "Project");
    Read_Padded_Text(200, copyright, "Right to use or copyright statement");
    Skip_U32("Encryption key");
    Skip_Bytes(104, "Reserved for future use");
    Pop_Element();

    Push_Element_Named("Image information");
    Read_U16(orientation, "Image orientation");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Dpx_Orientation_Name(orientation));
    Read_U16(elements, "Number of image elements");
    // The count comes from the file, and the header has only eight places: 20 is read as 8. The
    // trace still shows the value as stored.
    const std::uint64_t count = elements > Dpx_Maximum_Image_Elements ? Dpx_Maximum_Image_Elements : elements;
    Read_U32(width, "Pixels per line");
    Read_U32(height, "Lines per image element");
    for (std::uint64_t k = 0; k < count; ++k)
        Parse_Image_Element();
    // Unused places are still present in the header, 72 bytes each. With one element in use, 504
    // bytes are skipped, so the reserved field is found at its fixed position.
    if (count < Dpx_Maximum_Image_Elements) Skip_Bytes((Dpx_Maximum_Image_Elements - count) * 72, "Padding");
    Skip_Bytes(52, "Reserved for future use");
    Pop_Element();

    Push_Element_Named("Image source information");
    Skip_U32("X Offset");
    Skip_U32("Y Offset");
    Skip_F32("X center");
    Skip_F32("Y center");
    Skip_U32("X original size");
    Skip_U32("Y original size");
    Skip_Text_UTF8(100, "Source image filename");
    Skip_Text_UTF8(24, "Source image date/time");
    Skip_Text_UTF8(32, "Input device name");
    Skip_Text_UTF8(32, "Input device serial number");
    Push_Element_Named("Border validity");
    Skip_U16("XL border");
    Skip_U16("XR border");
    Skip_U16("YT border");
    Skip_U16("YB border");
    Pop_Element();
    Read_U32(pixel_h, "Pixel ratio : horizontal");
    Read_U32(pixel_v, "Pixel ratio : vertical");
    Push_Element_Named("Additional source image information");
    Skip_F32("X scanned size");
    Skip_F32("Y scanned size");
    Skip_Bytes(20, "Reserved for future use");
    Pop_Element();
    Pop_Element();

    // Leaving here keeps the section table empty, so End_Section closes the cycle of this file.
    if (!Is_Element_Usable()) return;
    // The generic header is the first element of the file and has no header bytes of its own, so
    // its start is the start of the file.
    const std::uint64_t start = Source_Offset + Buffer_Cursor;
    std::uint64_t file_size = total;
    const std::uint64_t end = Current_File_End();
    // The real size wins over the stated one: if the header says 8000 and the file has 12000
    // bytes, the image data are taken to reach 12000. The stated total is used only when the end
    // is unknown.
    if (end != No_Value && end >= start && end - start != file_size) file_size = end - start;
    // With an undefined length, the size that Read_Element_Header gave this element is used.
    // Undefined industry and user lengths count as absent sections.
    const std::uint64_t generic_size = generic == Dpx_Undefined_32 ? Element_Data_Size : generic;
    if (!Set_Section_Sizes(image_offset, generic_size, industry == Dpx_Undefined_32 ? 0 : industry,
                           user == Dpx_Undefined_32 ? 0 : user, file_size))
        return;
    // The sizes above are needed for every file, the fields below only once. Filling them again
    // for each file of a sequence would repeat their values.
    if (Frame_Count != 0) return;

    // Declare_Streams created either an Image or a Video stream, so the kind is looked up instead
    // of assumed.
    const StreamKind kind = Last_Stream_Kind;
    Fill_Encoded_Date(kind, Dpx_DateTime_To_Iso(date));
    if (!creator.empty()) {
        Fill_Field_By_Name(StreamKind::General, 0, "Encoded_Library", Dpx_Wide(creator));
        Fill_Field_By_Name(kind, 0, "Encoded_Library", Dpx_Wide(creator));
    }
    if (!project.empty()) Fill_Field_By_Name(StreamKind::General, 0, "Project", Dpx_Wide(project));
    if (!copyright.empty()) Fill_Field_By_Name(StreamKind::General, 0, "Copyright", Dpx_Wide(copyright));
    Fill_Field_By_Name(kind, 0, "Format", u"DPX");
    Fill_Version(version);
    Fill_Field_By_Name_UInt32(kind, 0, "Width", width);
    Fill_Field_By_Name_UInt32(kind, 0, "Height", height);
    // Stays at 1, square pixels, when either number is zero or undefined. Otherwise 16 over 15
    // gives about 1.067.
    float ratio = 1;
    if (pixel_v != 0 && pixel_h != Dpx_Undefined_32 && pixel_v != Dpx_Undefined_32 && pixel_h != 0)
        ratio = static_cast<float>(pixel_h) / static_cast<float>(pixel_v);
    Fill_Field_By_Name_Float32(kind, 0, "PixelAspectRatio", ratio, 3);
}

// Reads one description of 72 bytes, the size that Parse_Generic_Header also counts for each
// unused place. It is called once per element in use, so with several elements each one fills the
// fields in turn.
void File_Dpx::Parse_Image_Element() {
    Push_Element_Named("image element");
    std::uint32_t sign = 0;
    std::uint8_t descriptor = 0, transfer = 0, colorimetric = 0, bit_depth = 0;
    std::uint16_t packing = 0, encoding = 0;
    Read_U32(sign, "Data sign");
    if (Trace_Active) Trace_FieldInfo_Add_Text(sign ? "signed" : "unsigned");
    Skip_U32("Reference low data code value");
    Skip_F32("Reference low quantity represented");
    Skip_U32("Reference high data code value");
    Skip_F32("Reference high quantity represented");
    Read_UInt8(descriptor, "Descriptor");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Dpx_Descriptor_Name(descriptor));
    Read_UInt8(transfer, "Transfer characteristic");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Dpx_Transfer_Name(transfer));
    Read_UInt8(colorimetric, "Colorimetric specification");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Dpx_Colorimetric_Name(colorimetric));
    Read_UInt8(bit_depth, "Bit depth");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Dpx_Bit_Depth_Name(bit_depth));
    Read_U16(packing, "Packing");
    if (Trace_Active) Trace_FieldInfo_Add_Text(packing > 7 ? "invalid" : Dpx_Packing_Name(packing));
    Read_U16(encoding, "Encoding");
    if (Trace_Active) Trace_FieldInfo_Add_Text(encoding > 7 ? "invalid" : Dpx_Encoding_Name(encoding));
    Skip_U32("Offset to data");
    Skip_U32("End-of-line padding");
    Skip_U32("End-of-image padding");
    Skip_Text_UTF8(32, "Description of image element");
    Pop_Element();

    // For later files of a sequence the element is still read and traced, but fills nothing.
    if (!Is_Element_Usable() || Frame_Count != 0) return;
    const StreamKind kind = Last_Stream_Kind;
    Fill_Field_By_Name_Text(kind, 0, "ColorSpace", Dpx_Descriptor_ColorSpace(descriptor));
    // Only the two descriptors with 4:2:2 sampling are given a subsampling; for the others the
    // text passed is empty.
    Fill_Field_By_Name_Text(kind, 0, "ChromaSubsampling", descriptor == 100 || descriptor == 101 ? "4:2:2" : "");
    Fill_Field_By_Name_UInt8(kind, 0, "BitDepth", bit_depth);
    Fill_Field_By_Name(kind, 0, "colour_description_present", u"Yes");
    Fill_Field_By_Name_Text(kind, 0, "colour_primaries", Get_Dpx_Colorimetric_Name(colorimetric));
    Fill_Field_By_Name_Text(kind, 0, "transfer_characteristics", Get_Dpx_Transfer_Name(transfer));
    // Values above 7 are traced as invalid and not reported. Those from 3 to 7 pass this test but
    // have no name, so the text is empty. The encoding below is treated the same way.
    if (packing < 8) {
        Fill_Field_By_Name_Text(kind, 0, "Format_Settings", Dpx_Packing_Name(packing));
        Fill_Field_By_Name_Text(kind, 0, "Format_Settings_Packing", Dpx_Packing_Name(packing));
    }
    if (encoding < 8) Fill_Field_By_Name_Text(kind, 0, "Format_Compression", Dpx_Encoding_Name(encoding));
}

// The two blocks take 256 and 128 bytes, 384 in all. Only the frame rate reaches a field;
// interlace and signal standard are read for the trace.
void File_Dpx::Parse_Industry_Header() {
    Label_Element("Industry specific header");
    float frame_rate = 0;
    std::uint8_t interlace = 0, standard = 0;

    Push_Element_Named("Motion-picture film information");
    Skip_Text_ISO_8859_1(2, "Film mfg. ID code");
    Skip_Text_ISO_8859_1(2, "Film type");
    Skip_Text_ISO_8859_1(2, "Offset in perfs");
    Skip_Text_ISO_8859_1(6, "Prefix");
    Skip_Text_ISO_8859_1(4, "Count");
    Skip_Text_ISO_8859_1(32, "Format - e.g. Academy");
    Skip_U32("Frame position in sequence");
    Skip_U32("Sequence length (frames)");
    Skip_U32("Held count (1 = default)");
    Read_F32(frame_rate, "Frame rate of original (frames/s)");
    Skip_F32("Shutter angle of camera in degrees");
    Skip_Text_UTF8(32, "Frame identification - e.g. keyframe");
    Skip_Text_UTF8(100, "Slate information");
    Skip_Bytes(56, "Reserved for future use");
    Pop_Element();

    Push_Element_Named("Television information");
    Skip_U32("SMPTE time code");
    Skip_U32("SMPTE user bits");
    Read_UInt8(interlace, "Interlace");
    if (Trace_Active) Trace_FieldInfo_Add_Text(interlace ? "2:1 interlace" : "noninterlaced");
    Skip_UInt8("Field number");
    Read_UInt8(standard, "Video signal standard");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Dpx_Video_Signal_Standard_Name(standard));
    Skip_UInt8("Zero");
    for (const char* name :
         {"Horizontal sampling rate (Hz)", "Vertical sampling rate (Hz)", "Temporal sampling rate or frame rate (Hz)",
          "Time offset from sync to first pixel (ms)", "Gamma", "Black level code value", "Black gain", "Breakpoint",
          "Reference white level code value", "Integration time (s)"})
        Skip_F32(name);
    Skip_Bytes(76, "Reserved for future use");
    Pop_Element();

    // An undefined rate has all bits set, which reads as not a number.
    // Every file of a sequence may tell the rate; the first one that does holds it (a field filled again would
    // list the value once per file).
    if (Is_Element_Usable() && frame_rate != 0 && !std::isnan(frame_rate) &&
        Query_Field_By_Name_Ref(Last_Stream_Kind, 0, "FrameRate").empty())
        Fill_Field_By_Name_Float32(Last_Stream_Kind, 0, "FrameRate", frame_rate, 3);
}

void File_Dpx::Parse_Image_Data() {
    Label_Element("Image Data");
    // Uses the size from the generic header, as the data need not be in the buffer; the skip
    // passes over them unread.
    Skip_Bytes(Section_Size(), "Data");
    // Counted here and not at the header, so the frame count is still 0 while the headers of the
    // first file are parsed and their fields are filled.
    ++Frame_Count;
    if (Frame_Number != No_Value) ++Frame_Number;
    // Below full parse speed the first picture is enough, and the rest of a sequence is left out.
    if (Per_File_Config && Per_File_Config->Get_File_ParseSpeed() < 1) Request_Finish("DPX");
}

// The Cineon header has another field order and other field sizes than the DPX one, but goes
// through the same section table. Its parts take 192, 488, 32 and 312 bytes, 1024 in all.
void File_Dpx::Parse_Cineon_Generic_Header() {
    Label_Element("Generic section header");
    std::uint32_t image_offset = 0, generic = 0, industry = 0, user = 0, total = 0;
    std::string version, date, time;
    std::uint8_t orientation = 0, elements = 0;

    Push_Element_Named("File information");
    Skip_U32("Magic number");
    Read_U32(image_offset, "Offset to image data");
    Read_U32(generic, "Generic section header length");
    Read_U32(industry, "Industry specific header length");
    Read_U32(user, "User-defined header length");
    Read_U32(total, "Total image file size");
    Read_Padded_Text(8, version, "Version number of header format");
    Skip_Text_UTF8(100, "FileName");
    Read_Padded_Text(12, date, "Creation Date");
    Read_Padded_Text(12, time, "Creation Time");
    Skip_Bytes(36, "Reserved for future use");
    Pop_Element();

    Push_Element_Named("Image information");
    Read_UInt8(orientation, "Image orientation");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Dpx_Orientation_Name(orientation));
    Read_UInt8(elements, "Number of image elements");
    // The element count is a single byte here, limited to eight in the same way as for DPX.
    const std::uint64_t count = elements > Dpx_Maximum_Image_Elements ? Dpx_Maximum_Image_Elements : elements;
    Skip_U16("Unused");
    for (std::uint64_t k = 0; k < count; ++k) {
        std::uint32_t width = 0, height = 0;
        Push_Element_Named("image element");
        Skip_UInt8("Designator - Byte 0");
        Skip_UInt8("Designator - Byte 1");
        Skip_UInt8("Bits per pixel");
        Skip_UInt8("Unused");
        Read_U32(width, "Pixels per line");
        Read_U32(height, "Lines per image element");
        Skip_F32("Minimum data value");
        Skip_F32("Minimum quantity represented");
        Skip_F32("Maximum data value");
        Skip_F32("Maximum quantity represented");
        Pop_Element();
        // Channels are elements of their own (three for RGB), each of the picture's size: the first one tells it.
        if (Is_Element_Usable() && Frame_Count == 0 && Query_Field_By_Name_Ref(Last_Stream_Kind, 0, "Width").empty()) {
            Fill_Field_By_Name_UInt32(Last_Stream_Kind, 0, "Width", width);
            Fill_Field_By_Name_UInt32(Last_Stream_Kind, 0, "Height", height);
        }
    }
    // A Cineon element description takes 28 bytes: for RGB, with three elements in use, 5 × 28 =
    // 140 bytes are skipped.
    if (count < Dpx_Maximum_Image_Elements) Skip_Bytes((Dpx_Maximum_Image_Elements - count) * 28, "Padding");
    for (const char* name :
         {"White point - x", "White point - y", "Red primary chromaticity - x", "Red primary chromaticity - u",
          "Green primary chromaticity - x", "Green primary chromaticity - y", "Blue primary chromaticity - x",
          "Blue primary chromaticity - y"})
        Skip_F32(name);
    Skip_Text_UTF8(200, "Label text");
    Skip_Bytes(28, "Reserved for future use");
    Pop_Element();

    Push_Element_Named("Image Data Format Information");
    Skip_UInt8("Data interleave");
    Skip_UInt8("Packing");
    Skip_UInt8("Data signed or unsigned");
    Skip_UInt8("Image sense");
    Skip_U32("End of line padding");
    Skip_U32("End of channel padding");
    Skip_Bytes(20, "Reserved for future use");
    Push_Element_Named("Image Origination Information");
    Skip_U32("X offset");
    Skip_U32("Y offset");
    Skip_Text_UTF8(100, "FileName");
    Read_Padded_Text(12, date, "Creation Date");
    Read_Padded_Text(12, time, "Creation Time");
    Skip_Text_UTF8(64, "Input device");
    Skip_Text_UTF8(32, "Input device model number");
    Skip_Text_UTF8(32, "Input device serial number");
    Skip_F32("X input device pitch");
    Skip_F32("Y input device pitch");
    Skip_F32("Image gamma of capture device");
    Skip_Bytes(40, "Reserved for future use");
    Pop_Element();
    Pop_Element();

    // As for DPX, leaving before the sizes are set makes End_Section finish with this file.
    if (!Is_Element_Usable()) return;
    const std::uint64_t start = Source_Offset + Buffer_Cursor;
    std::uint64_t file_size = total;
    const std::uint64_t end = Current_File_End();
    if (end != No_Value && end >= start && file_size >= end - start) file_size = end - start;
    // Refused sizes leave the table empty, and the fields below are then not filled either.
    if (!Set_Section_Sizes(image_offset, generic, industry, user, file_size)) return;
    if (Frame_Count != 0) return;

    const StreamKind kind = Last_Stream_Kind;
    // Date and time are separate texts in Cineon. Joined by a colon, "1995:03:04" and "10:20:30"
    // give the 19 characters that Is_Dpx_DateTime expects; if one of them is empty, the result is
    // no date.
    Fill_Encoded_Date(kind, Dpx_DateTime_To_Iso(date + ':' + time));
    Fill_Field_By_Name(kind, 0, "Format", u"Cineon");
    Fill_Version(version);
}

// This and the next helpers choose the byte order from Little_Endian, set once from the magic
// number. Header fields of more than one byte must be read through them, as a direct big-endian
// read would garble files of the other order.
void File_Dpx::Read_U16(std::uint16_t& out, const char* name) {
    if (Little_Endian)
        Read_UInt16_LE(out, name);
    else
        Read_UInt16_BE(out, name);
}

void File_Dpx::Read_U32(std::uint32_t& out, const char* name) {
    if (Little_Endian)
        Read_UInt32_LE(out, name);
    else
        Read_UInt32_BE(out, name);
}

void File_Dpx::Skip_U16(const char* name) {
    if (Little_Endian)
        Skip_UInt16_LE(name);
    else
        Skip_UInt16_BE(name);
}

void File_Dpx::Skip_U32(const char* name) {
    if (Little_Endian)
        Skip_UInt32_LE(name);
    else
        Skip_UInt32_BE(name);
}

void File_Dpx::Read_F32(float& out, const char* name) {
    if (Little_Endian)
        Read_Float32_LE(out, name);
    else
        Read_Float32_BE(out, name);
}

void File_Dpx::Skip_F32(const char* name) {
    // Reads the value like any other float and drops it, so the byte order stays in one place.
    float ignored = 0;
    Read_F32(ignored, name);
}

// Consumes a text field of fixed width, exactly count bytes, and returns only the part before the
// first NUL. The field after it is therefore found at its place however short the text is.
void File_Dpx::Read_Padded_Text(std::uint64_t count, std::string& out, const char* name) {
    const std::uint64_t length = Count_Bytes_Before_Nul(count);
    Read_Bytes_AsString(length, out, name);
    std::uint64_t rest = count - length;
    // Zero padding is passed over silently by moving the read offset. For "V1.0" in 8 bytes the
    // text takes 4 and this loop the other 4. The test for bytes left comes before the byte is
    // looked at, so a cut-off field does not read past the data.
    while (rest != 0 && Getter_Bytes_Left() != 0 && *Getter_Position() == 0) {
        ++Element_Read_Offset;
        --rest;
    }
    // Padding that is not all zero is shown in the trace from its first other byte on: after
    // "V1.0", a NUL and "abc", the last 3 bytes are skipped here.
    if (rest != 0) Skip_Bytes(rest, "(Unknown)");
}

} // namespace orbicle
