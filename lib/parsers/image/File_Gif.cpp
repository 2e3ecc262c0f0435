/*
 * Walks a GIF as a state machine whose stage survives from one buffer to the next.
 * Parse_Whole_Buffer calls the reader of the current stage until one lacks data or the stage is
 * Done; each reader tests that its unit is held before it consumes a byte, then sets the stage
 * that follows. Labels lead to extension or image sub-blocks, and a zero-sized sub-block leads
 * back to labels. Extension_Label and the application identifier are remembered between
 * sub-blocks, because they decide what the next one means. Fill_Streams runs once, at the trailer,
 * at an unknown label or where the data end early.
 */
#include "parsers/image/File_Gif.h"

#include "parsers/image/File_Xmp.h"

#include <algorithm>
#include <cstring>

namespace orbicle {

namespace {

constexpr std::uint8_t Extension_Introducer = 0x21;
constexpr std::uint8_t Image_Separator = 0x2C;
constexpr std::uint8_t Trailer = 0x3B;
constexpr std::uint8_t Graphic_Control_Label = 0xF9;
constexpr std::uint8_t Application_Label = 0xFF;
// The characters are packed with the first one in the highest byte, to be compared as one number
// with what the big-endian reads of the application block return.
constexpr std::uint64_t Identifier_Netscape = 0x4E45545343415045; // "NETSCAPE"
constexpr std::uint32_t Code_Netscape = 0x322E30;                 // "2.0"
constexpr std::uint64_t Identifier_Xmp = 0x584D502044617461;      // "XMP Data"
constexpr std::uint32_t Code_Xmp = 0x584D50;                      // "XMP"
// The XMP packet of a GIF ends with a 257-byte "magic trailer" (0x01, 0xFF down to 0x00) that lets a decoder
// reading it as data sub-blocks find the block terminator (XMP specification part 3, 1.1.2).
constexpr std::uint64_t Xmp_Magic_Trailer_Size = 257;

// The low three bits hold the exponent less one, and a colour takes three bytes: 0 gives 2 colours
// or 6 bytes, 7 gives 256 colours or 768 bytes. Callers must test bit 0x80 first, since it tells
// whether there is a table at all.
std::uint64_t Color_Table_Size(std::uint8_t flags) {
    return 3ULL << ((flags & 0x07) + 1);
}

} // namespace

File_Gif::File_Gif() {
    Parser_Label = "GIF";
}

bool File_Gif::Test_File_Header() {
    const std::uint64_t held = Buffer_Length > Buffer_Cursor ? Buffer_Length - Buffer_Cursor : 0;
    // Too few bytes is no verdict: the parser answers false without rejecting.
    if (held < 3) return false;
    if (std::memcmp(Buffer_Data + Buffer_Cursor, "GIF", 3) != 0) {
        Reject_Parser("GIF");
        return false;
    }
    return true;
}

// Each step reads one whole unit (the header, a block label, an image descriptor, a data sub-block, an XMP packet)
// or answers false when the buffer does not hold all of it yet; the bytes of the unit not read wait for the next
// buffer.
void File_Gif::Parse_Whole_Buffer() {
    // The end of the data, before the trailer, is a file cut short (a partial download).
    const bool at_end = Source_Size != No_Value && Source_Offset + Buffer_Length >= Source_Size;
    // At the end of the data even an empty buffer goes on, so that a file without a trailer still
    // gets its streams below.
    if (Buffer_Cursor >= Buffer_Length && !at_end) return;
    for (;;) {
        bool read = false;
        switch (Current_Stage) {
        case Stage::Header:
            read = Read_Header(at_end);
            break;
        case Stage::Label:
            read = Read_Label();
            break;
        case Stage::Extension_Blocks:
        case Stage::Image_Blocks:
            read = Read_Sub_Block();
            break;
        case Stage::Xmp_Packet:
            read = Read_Xmp_Packet();
            break;
        case Stage::Done:
            break;
        }
        if (!read || Current_Stage == Stage::Done) break;
    }
    // A file that ends inside the header is left out, as its screen size has not been read. In any
    // other stage the unread rest is skipped and the streams are filled from what was gathered so
    // far.
    if (at_end && Current_Stage != Stage::Done && Current_Stage != Stage::Header) {
        Skip_Bytes(Getter_Bytes_Left(), "(Unknown)");
        Fill_Streams(true);
    }
    // The readers advance only the element offset. It is moved into the buffer cursor once, here,
    // and cleared so that the same bytes are not counted twice on the next call.
    Buffer_Cursor += Element_Read_Offset;
    Element_Read_Offset = 0;
    if (Current_Stage != Stage::Done && Buffer_Cursor < Buffer_Length) Mark_Element_Waiting();
}

// At the end of the data the logical screen is enough: the colour table is read as far as it goes.
bool File_Gif::Read_Header(bool at_end) {
    // 13 bytes are the 6 of signature and version and the 7 of the logical screen; the flags are
    // the fifth byte of the latter, hence index 10.
    if (Getter_Bytes_Left() < 13) return false;
    const std::uint8_t flags = Getter_Position()[10];
    // The table size is needed before anything is read, so the flags are peeked at here and only
    // walked through for the trace further down.
    std::uint64_t table = (flags & 0x80) ? Color_Table_Size(flags) : 0;
    if (Getter_Bytes_Left() - 13 < table) {
        if (!at_end) return false;
        table = Getter_Bytes_Left() - 13;
    }

    Push_Element_Named("Header");
    Skip_Text_ISO_8859_1(3, "Header");
    Read_Text_UTF8(3, Version, "Version");
    Pop_Element();
    Push_Element_Named("Logical Screen");
    Read_UInt16_LE(Screen_Width, "Logical Screen Width");
    Read_UInt16_LE(Screen_Height, "Logical Screen Height");
    Begin_BitReading();
    Skip_Bit_Flag("Global Color Table Flag");
    Skip_Bits_UInt8(3, "Color Resolution");
    Skip_Bit_Flag("Sort Flag to Global Color Table");
    Skip_Bits_UInt8(3, "Size of Global Color Table");
    if (Trace_Active) Trace_FieldInfo_Add_UInt64(1ULL << ((flags & 0x07) + 1));
    End_BitReading();
    Skip_UInt8("Background Color Index");
    Read_UInt8(Pixel_Aspect_Ratio, "Pixel Aspect Ratio");
    Pop_Element();
    if (table != 0) {
        Push_Element_Named("Global Color Table");
        if (Trace_Active) {
            for (std::uint64_t k = 0; k < table; k += 3)
                Skip_Bytes_AsHex(3, "RGB Triplet");
        } else {
            Skip_Bytes(table, "Global Color Table");
        }
        Pop_Element();
    }
    Current_Stage = Stage::Label;
    return true;
}

bool File_Gif::Read_Label() {
    if (Getter_Bytes_Left() == 0) return false;
    // The label is only peeked at, so an extension whose second byte is not held yet can be tried
    // again from its first byte.
    const std::uint8_t label = *Getter_Position();
    if (label == Extension_Introducer) {
        if (Getter_Bytes_Left() < 2) return false;
        Push_Element_Named("Extension");
        Trace_ElementInfo_Add_Text("Extension Introducer");
        Skip_UInt8("Label");
        Read_UInt8(Extension_Label, "Extension Label");
        Pop_Element();
        Current_Stage = Stage::Extension_Blocks;
        return true;
    }
    if (label == Image_Separator) return Read_Image_Descriptor();
    if (label == Trailer) {
        Skip_UInt8("Trailer");
    } else {
        // An unknown label gives no length to step over, so the rest of the buffer is skipped and
        // reading ends as it does at the trailer, without a truncation report.
        Skip_UInt8("Label");
        Skip_Bytes(Getter_Bytes_Left(), "Unknown");
    }
    Fill_Streams(false);
    return true;
}

bool File_Gif::Read_Image_Descriptor() {
    // 11 bytes are the separator, the 9 of the descriptor and the LZW code size that follows the
    // colour table. The flags are the last byte of the descriptor, index 9.
    if (Getter_Bytes_Left() < 11) return false;
    const std::uint8_t flags = Getter_Position()[9];
    const std::uint64_t table = (flags & 0x80) ? Color_Table_Size(flags) : 0;
    // The local table must be held as well, because the descriptor, table and code size are read
    // in one go with no stage between them.
    if (Getter_Bytes_Left() - 11 < table) return false;

    Push_Element_Named("Table-Based Image");
    Trace_ElementInfo_Add_Text("Image Separator");
    Skip_UInt8("Label");
    Push_Element_Named("Image Descriptor");
    Skip_UInt16_LE("Image Left Position");
    Skip_UInt16_LE("Image Top Position");
    Skip_UInt16_LE("Image Width");
    Skip_UInt16_LE("Image Height");
    Begin_BitReading();
    Skip_Bit_Flag("Local Color Table Flag");
    Skip_Bit_Flag("Interlace Flag");
    Skip_Bit_Flag("Sort Flag");
    Skip_Bit_Flag("Reserved");
    Skip_Bit_Flag("Reserved");
    Skip_Bits_UInt8(3, "Size of Local Color Table");
    if (Trace_Active) Trace_FieldInfo_Add_UInt64(1ULL << ((flags & 0x07) + 1));
    End_BitReading();
    Pop_Element();
    if (table != 0) {
        Push_Element_Named("Local Color Table");
        if (Trace_Active) {
            for (std::uint64_t k = 0; k < table; k += 3)
                Skip_Bytes_AsHex(3, "RGB Triplet");
        } else {
            Skip_Bytes(table, "Local Color Table");
        }
        Pop_Element();
    }
    Skip_UInt8("LZW Minimum Code Size");
    Pop_Element();
    Current_Stage = Stage::Image_Blocks;
    return true;
}

bool File_Gif::Read_Sub_Block() {
    if (Getter_Bytes_Left() == 0) return false;
    const std::uint8_t size = *Getter_Position();
    // The size byte is not part of its own count, so a sub-block needs size + 1 bytes, 256 at
    // most. The test above for an empty buffer keeps the subtraction from wrapping.
    if (Getter_Bytes_Left() - 1 < size) return false;
    if (size == 0) {
        Skip_UInt8("Block Terminator");
        Current_Stage = Stage::Label;
        return true;
    }
    Skip_UInt8("Block Size");
    if (Current_Stage == Stage::Image_Blocks) {
        Skip_Bytes(size, "Data Values");
        return true;
    }
    // Each branch from here on must consume exactly the size it tested for (here 1 + 2 + 1), or
    // the next data byte would be taken for a block size.
    if (Extension_Label == Graphic_Control_Label && size == 4) {
        std::uint16_t delay = 0;
        if (Trace_Active) Trace_FieldInfo_Add_Text("Graphic Control Extension");
        Skip_UInt8("Flags");
        Read_UInt16_LE(delay, "Delay Time");
        Skip_UInt8("Transparent Color Index");
        // Frames are counted by graphic control blocks, not by image descriptors, so an image
        // without such a block adds nothing.
        ++Frame_Count;
        Delay_Sum += delay;
    } else if (Extension_Label == Application_Label && size == 11) {
        Read_CharCode8(Application_Identifier, "Application Identifier");
        Read_UInt24_BE(Application_Code, "Application Authentication Code");
        // The XMP packet is not cut into sub-blocks, so its first character must not be read as a
        // size; the stage changes before the next step.
        if (Application_Identifier == Identifier_Xmp && Application_Code == Code_Xmp) Current_Stage = Stage::Xmp_Packet;
    } else if (Extension_Label == Application_Label && size == 3 && Application_Identifier == Identifier_Netscape &&
               Application_Code == Code_Netscape) {
        std::uint8_t id = 0;
        Read_UInt8(id, "Sub-block ID");
        // The loop count has its own id; a block with another id has its two remaining bytes
        // skipped and leaves Loop_Count alone.
        if (id == 1) {
            std::uint16_t loop = 0;
            Read_UInt16_LE(loop, "Loop count");
            Loop_Count = loop;
        } else {
            Skip_UInt16_LE("(Unknown)");
        }
    } else {
        Skip_Bytes(size, "Data Values");
    }
    return true;
}

// The packet runs to the magic trailer, whose last byte is the first zero byte after the application block.
bool File_Gif::Read_Xmp_Packet() {
    const std::uint8_t* bytes = Getter_Position();
    const std::uint64_t left = Getter_Bytes_Left();
    // The search restarts at the first packet byte with each new buffer, since nothing is consumed
    // until the zero is found. The whole packet is therefore held at once.
    const std::uint8_t* zero = static_cast<const std::uint8_t*>(std::memchr(bytes, 0, static_cast<std::size_t>(left)));
    if (!zero) return false;
    const std::uint64_t span = static_cast<std::uint64_t>(zero - bytes) + 1;
    // The second bound matters when a zero comes early: the full trailer length is skipped below
    // in any case, so it must be held.
    if (left < std::max(span, Xmp_Magic_Trailer_Size)) return false;
    if (span > Xmp_Magic_Trailer_Size) {
        // With the first zero at index 1256 the span is 1257 bytes, which leaves a packet of 1000
        // bytes before the trailer.
        const std::uint64_t packet = span - Xmp_Magic_Trailer_Size;
        File_Xmp xmp;
        Start_Sub_Parser(&xmp);
        Feed_Sub_Parser(&xmp, bytes, packet);
        Finish_Sub_Parser(&xmp);
        Import_Stream(xmp, StreamKind::General, 0, 0);
        Skip_Bytes(packet, "XMP packet");
    }
    Skip_Bytes(Xmp_Magic_Trailer_Size, "Trailer");
    // The block terminator of the extension is still to come; Read_Sub_Block reads it as a
    // sub-block of size 0 and returns to the labels.
    Current_Stage = Stage::Extension_Blocks;
    return true;
}

void File_Gif::Fill_Streams(bool cut_short) {
    Current_Stage = Stage::Done;
    Accept_Parser("GIF");
    // The delays decide the kind: several frames whose delays are all 0 make an image, without
    // duration or frame count.
    const StreamKind kind = Delay_Sum != 0 ? StreamKind::Video : StreamKind::Image;
    Create_Stream(kind);
    if (kind == StreamKind::Video) {
        // Hundredths of a second times 10 are milliseconds: a sum of 250 gives 2500.
        Fill_Field_By_Name_Float32(kind, 0, "Duration", static_cast<float>(Delay_Sum) * 10.0F, 3);
        Fill_Field_By_Name_UInt64(kind, 0, "FrameCount", Frame_Count);
    }
    Fill_Field_By_Name_UInt16(kind, 0, "Width", Screen_Width);
    Fill_Field_By_Name_UInt16(kind, 0, "Height", Screen_Height);
    Fill_Field_By_Name(kind, 0, "Format", u"GIF");
    Fill_Field_By_Name(kind, 0, "Format_Profile", Version);
    Fill_Field_By_Name(kind, 0, "Codec", vosk::WideString(u"GIF") + Version);
    // A stored 0 means that no ratio is given. Otherwise 49 gives (49 + 15) / 64 = 1, square
    // pixels.
    if (Pixel_Aspect_Ratio != 0)
        Fill_Field_By_Name_Float32(kind, 0, "PixelAspectRatio", (Pixel_Aspect_Ratio + 15) / 64.0F, 3);
    // A stored 0 means endless repetition, which is why -1 and not 0 marks a file without a loop
    // count; in that case no field is filled.
    if (Loop_Count == 0)
        Fill_Field_By_Name(kind, 0, "RepeatCount", u"Unlimited");
    else if (Loop_Count > 0)
        Fill_Field_By_Name_Int64(kind, 0, "RepeatCount", Loop_Count);
    // At least the trailer is missing.
    if (cut_short) Report_Truncated_File(Source_Offset + Buffer_Length + 1, true, "GIF");
    Request_Finish("GIF");
    // What follows the trailer is not read, at any parse speed.
    if (!Is_Finished()) Jump_From_End(0);
}

} // namespace orbicle
