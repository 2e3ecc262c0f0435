/*
 * Reads the RIFF chunks of a WebP file as a tree: the RIFF form at depth 1, the file's chunks at
 * depth 2 and the picture chunks of an animation frame at depth 3. Read_Element_Header names and
 * sizes each element, Read_Element_Payload passes depths 2 and 3 to Parse_Chunk, and that calls
 * the picture and metadata readers. Frame_Count links them: it stays 0 for a still picture and is
 * raised by each usable ANMF before the frame's own picture chunk is read. Conclude_Streams then
 * adds what depends on several chunks: frame totals, alpha and the ICC profile.
 */
#include "parsers/image/File_WebP.h"

#include "parsers/shared/Stream_Parsers.h"
#include "parsers/image/File_Icc.h"
#include "parsers/image/File_Xmp.h"

#include "WideString.h"

#include <cstring>

namespace orbicle {

namespace {

// Packs four characters with the first in the highest byte, so "RIFF" gives 0x52494646. The
// parameter type takes in the terminating zero, so a name of any other length does not compile;
// short names need their blank, as in "VP8 ".
constexpr std::uint32_t Code(const char (&text)[5]) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[0])) << 24 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[1])) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[2])) << 8 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[3]));
}

// The first byte of VP8L data (WebP lossless bitstream specification, 3.2).
constexpr std::uint8_t Vp8l_Signature = 0x2F;

} // namespace

File_WebP::File_WebP() {
    Parser_Label = "WebP";
    // Chunks are read as their data arrive: the picture chunks wait on their own, the RIFF chunk holds them all.
    Payload_Must_Be_Whole = false;
}

File_WebP::~File_WebP() = default;

bool File_WebP::Test_File_Header() {
    // The test keeps the unsigned subtraction from wrapping when the cursor lies at or past the
    // end of the buffer.
    const std::uint64_t held = Buffer_Length > Buffer_Cursor ? Buffer_Length - Buffer_Cursor : 0;
    // Twelve bytes hold "RIFF", the size and "WEBP". With fewer, the data are neither accepted nor
    // rejected here.
    if (held < 12) return false;
    const std::uint8_t* bytes = Buffer_Data + Buffer_Cursor;
    if (std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WEBP", 4) != 0) {
        Reject_Parser("WebP");
        return false;
    }
    Accept_Parser();
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"WebP");
    return true;
}

void File_WebP::Read_Element_Header() {
    std::uint32_t name = 0, size = 0;
    Read_CharCode4(name, "Name");
    Read_UInt32_LE(size, "Size");
    // An odd chunk is followed by a padding byte, unless the file ends before it.
    const std::uint64_t position = Source_Offset + Buffer_Cursor + Element_Read_Offset;
    // Bytes from the end of the size field to the end of the file, taken before the RIFF form name
    // is read. An unknown file size counts as room enough, so an odd chunk is then taken as
    // padded.
    const std::uint64_t left =
        Source_Size == No_Value ? No_Value : (Source_Size > position ? Source_Size - position : 0);
    Chunk_Padding = (size & 1) != 0 && size < left;
    // A chunk of size 5 with more than 5 bytes left gets data_size 6 and an element size of 14,
    // header included; with exactly 5 left it has no padding and the element size is 13.
    std::uint64_t data_size = size;
    if (Chunk_Padding) ++data_size;
    std::uint32_t code = name;
    // The RIFF size already counts these four bytes, so the element size below stays data_size +
    // 8. The element takes the form name as its code, which is why the payload step looks for
    // "WEBP" and not "RIFF".
    if (name == Code("RIFF")) Read_CharCode4(code, "Real Name");
    if (!Is_Element_Usable()) return;
    Set_Header_Size(data_size + 8);
    vosk::WideString text;
    text.Format_Code4(code);
    Set_Header_Code_Named_Wide(code, text);
}

void File_WebP::Read_Element_Payload() {
    // The padding byte is taken off the element size while the chunk is read, so that readers
    // asking for the bytes left do not take it for data. Each way out below has to put it back.
    const bool padded = Chunk_Padding && Is_Element_Complete() && Element_Data_Size != 0;
    if (padded) --Element_Data_Size;

    if (Element_Depth == 1) {
        if (Current_Element_Code == Code("WEBP"))
            Mark_Element_As_Container();
        else
            Skip_Bytes(Getter_Bytes_Left(), "Unknown");
    } else if (Element_Depth == 2) {
        Parse_Chunk(false);
    } else if (Element_Depth == 3) {
        Parse_Chunk(true);
    }
    // A waiting chunk will be read again and a container still has its children to come, so in
    // both cases the full size is restored and the padding is not consumed yet.
    if (Awaits_More_Data() || Payload_Has_Children) {
        if (padded) ++Element_Data_Size;
        return;
    }

    if (padded) {
        ++Element_Data_Size;
        // The padding is skipped only if the chunk was read up to it; after a reader that stopped
        // early the next byte would still be chunk data.
        if (Element_Read_Offset + 1 == Element_Data_Size) Skip_UInt8("Alignment");
    }
}

// Handles one chunk, either of the file or of a frame. In a frame only ALPH, VP8 and VP8L are read
// and the rest is skipped, so an ANMF inside an ANMF does not count as a frame.
void File_WebP::Parse_Chunk(bool inside_frame) {
    const std::uint32_t code = static_cast<std::uint32_t>(Current_Element_Code);
    const bool complete = Is_Element_Complete();
    const bool picture = code == Code("ALPH") || code == Code("VP8 ") || code == Code("VP8L");
    if (inside_frame && !picture) {
        Skip_Bytes(Getter_Bytes_Left(), "Unknown");
        return;
    }
    if (code == Code("ANMF")) {
        Mark_Element_As_Container();
        // The frame header takes 16 bytes: five 3-byte numbers and one byte of flags. Only these
        // are waited for, since the picture chunks after them are separate child elements.
        if (Getter_Bytes_Left() < 16 && !complete) {
            Mark_Element_Waiting();
            return;
        }
        std::uint32_t duration = 0;
        Skip_UInt24_LE("Frame X");
        Skip_UInt24_LE("Frame Y");
        Skip_UInt24_LE("Frame Width minus 1");
        Skip_UInt24_LE("Frame Height minus 1");
        Read_UInt24_LE(duration, "Frame Duration");
        Begin_BitReading();
        Skip_Bits_UInt8(6, "Reserved");
        Skip_Bit_Flag("Blending method");
        Skip_Bit_Flag("Disposal method");
        End_BitReading();
        if (!Is_Element_Usable()) return;
        // The first frame creates the Video stream and sets the duration to compare with.
        // Durations 40, 40, 100 leave Constant_Frame_Duration at 40, 40 and then 0; a later 40
        // differs from 0, so it stays 0.
        if (Frame_Count == 0) {
            Create_Stream(StreamKind::Video);
            Constant_Frame_Duration = duration;
        } else if (duration != Constant_Frame_Duration) {
            Constant_Frame_Duration = 0;
        }
        ++Frame_Count;
        Total_Duration += duration;
        return;
    }
    const bool known = picture || code == Code("VP8X") || code == Code("ANIM") || code == Code("ICCP") ||
                       code == Code("EXIF") || code == Code("XMP ");
    if (!known) {
        Skip_Bytes(Getter_Bytes_Left(), "Unknown");
        return;
    }
    // The chunks below are read in one go and so wait until they are whole; unknown ones were
    // skipped above without waiting.
    if (!complete) {
        Mark_Element_Waiting();
        return;
    }
    if (code == Code("VP8X")) {
        Begin_BitReading();
        Skip_Bits_UInt8(2, "Reserved");
        Skip_Bit_Flag("ICC profile");
        Skip_Bit_Flag("Alpha");
        Skip_Bit_Flag("EXIF metadata");
        Skip_Bit_Flag("XMP metadata");
        Skip_Bit_Flag("Animation");
        End_BitReading();
        Skip_UInt24_LE("Reserved");
        Skip_UInt24_LE("Canvas Width minus 1");
        Skip_UInt24_LE("Canvas Height minus 1");
    } else if (code == Code("ANIM")) {
        Skip_UInt32_LE("Background color");
        Skip_UInt16_LE("Loop count");
    } else if (code == Code("ALPH")) {
        Skip_Bytes(Getter_Bytes_Left(), "(Not parsed)");
        // Only noted here: the colour space to extend is not known until the picture data have
        // been read.
        Alpha_Seen = true;
    } else if (code == Code("ICCP")) {
        // The profile comes before the picture data, when no Image stream exists to take it, so
        // the parser is kept as a member. Its options must be set before it is started.
        Icc_Parser = std::make_unique<File_Icc>();
        Icc_Parser->Stream_Kind = StreamKind::Image;
        Icc_Parser->No_ColorSpace = true;
        Start_Sub_Parser(Icc_Parser.get());
        Feed_Element_Rest_To_Sub_Parser(Icc_Parser.get());
        Start_And_Finish_Sub_Parser(Icc_Parser.get());
    } else if (code == Code("EXIF")) {
        Skip_Bytes(Getter_Bytes_Left(), "EXIF metadata");
    } else if (code == Code("XMP ")) {
        Parse_XMP();
    } else if (code == Code("VP8 ")) {
        Parse_VP8();
    } else {
        Parse_VP8L();
    }
}

void File_WebP::Parse_VP8() {
    // No frame so far means a still picture, whose stream is created here; in an animation ANMF
    // has already created the Video stream. The kind is read after that, so that it names the
    // right stream.
    if (Frame_Count == 0) Create_Stream(StreamKind::Image);
    const StreamKind kind = Last_Stream_Kind;
    std::unique_ptr<File__Analyze> vp8 = Make_Vp8_Parser(kind);
    const std::uint64_t size = Getter_Bytes_Left();
    if (vp8) {
        Start_Sub_Parser(vp8.get());
        Feed_Sub_Parser(vp8.get(), Getter_Position(), size);
        Finish_Sub_Parser(vp8.get());
    }
    // The sub-parser was fed from the buffer, or there is none; either way this parser's own
    // position has to be moved past the data.
    Element_Read_Offset += size;
    // Frame_Count is 0 for a still picture and 1 in the first frame. Later frames are parsed but
    // add nothing to the stream.
    if (vp8 && Is_Element_Usable() && Frame_Count < 2) {
        Import_Stream(*vp8, kind, 0, 0, true);
        // The parser of one frame of an animation, read whole, gives that frame's size: not the stream's.
        if (kind == StreamKind::Video) Clear_Field_By_Name(kind, 0, "StreamSize");
    }
}

void File_WebP::Parse_VP8L() {
    if (Frame_Count == 0) Create_Stream(StreamKind::Image);
    std::uint8_t signature = 0;
    Read_UInt8(signature, "signature");
    if (signature != Vp8l_Signature) {
        Mark_Data_Untrusted("Invalid VP8L signature");
        return;
    }
    std::uint16_t width = 0, height = 0;
    bool alpha = false;
    std::uint8_t version = 0;
    // The four fields fill exactly 32 bits (14 + 14 + 1 + 3), lowest bit first. Sizes are stored
    // less one, so 799 means a width of 800.
    Begin_BitReading_LE();
    Read_BitsLE_UInt16(14, width, "image_width minus 1");
    Read_BitsLE_UInt16(14, height, "image_height minus 1");
    Read_BitLE_Flag(alpha, "alpha_is_used");
    Read_BitsLE_UInt8(3, version, "version_number");
    End_BitReading_LE();
    Skip_Bytes(Getter_Bytes_Left(), version == 0 ? "(Not parsed)" : "(Unsupported)");
    if (!Is_Element_Usable() || Frame_Count >= 2) return;
    const StreamKind kind = Last_Stream_Kind;
    Fill_Field_By_Name(kind, 0, "Format", u"WebP");
    Fill_Field_By_Name(kind, 0, "Format_Version",
                       vosk::WideString(u"Version ") + vosk::WideString().Format_Int32u(version));
    Fill_Field_By_Name_UInt32(kind, 0, "Width", static_cast<std::uint32_t>(width) + 1);
    Fill_Field_By_Name_UInt32(kind, 0, "Height", static_cast<std::uint32_t>(height) + 1);
    Fill_Field_By_Name_UInt8(kind, 0, "BitDepth", 8);
    Fill_Field_By_Name(kind, 0, "Compression_Mode", u"Lossless");
    Fill_Field_By_Name(kind, 0, "ColorSpace", alpha ? u"RGBA" : u"RGB");
}

void File_WebP::Parse_XMP() {
    File_Xmp xmp;
    Start_Sub_Parser(&xmp);
    Feed_Element_Rest_To_Sub_Parser(&xmp);
    Finish_Sub_Parser(&xmp);
    Import_Stream(xmp, StreamKind::General, 0, 0, true);
}

void File_WebP::Conclude_Streams() {
    const StreamKind kind = Last_Stream_Kind;
    if (kind == StreamKind::Video) {
        Fill_Field_By_Name_UInt64(StreamKind::Video, 0, "FrameCount", Frame_Count, 10, true);
        Fill_Field_By_Name(StreamKind::Video, 0, "FrameRate_Mode", Constant_Frame_Duration != 0 ? u"CFR" : u"VFR",
                           true);
        Fill_Field_By_Name_UInt64(StreamKind::Video, 0, "Duration", Total_Duration, 10, true);
    }
    // ALPH accompanies picture data that carry no alpha of their own, so "YUV" becomes "YUVA". An
    // empty colour space or one already ending in A, such as "RGBA", is left alone.
    if (Alpha_Seen && (kind == StreamKind::Video || kind == StreamKind::Image)) {
        const vosk::WideString color_space = Query_Field_By_Name(kind, 0, "ColorSpace");
        if (!color_space.empty() && color_space.back() != u'A')
            Fill_Field_By_Name(kind, 0, "ColorSpace", color_space + vosk::WideString(u"A"), true);
    }
    // Merged at this point because the Image stream now exists. An animation takes nothing from
    // the profile.
    if (kind == StreamKind::Image && Icc_Parser) Import_Stream(*Icc_Parser, StreamKind::Image, 0, 0, true);
    Icc_Parser.reset();
}

} // namespace orbicle
