// VC-3 frames: the compression-ID table (SMPTE ST 2019-1 and the DNxHR IDs, whose size follows the picture), the
// element boundary with the frame-size trailers of containers, the frame header (prefix, coding controls, image
// geometry, compression ID, time code, user data), frame counting and timing, the demux framing, the stream fill,
// and the captions of the Nexio user data.
#include "parsers/video/vc3/File_Vc3.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "parsers/shared/Stream_Parsers.h"

#include <cmath>
#include <string>

namespace orbicle {

namespace {

// Smallest header size accepted. Parse_Header_Fields rejects a smaller declared size, and
// Test_Element_Header uses the same number both as the least data to hold and to tell padding from
// a further frame.
constexpr std::uint64_t Vc3_Minimum_Header = 640;
// Frame_Size_At_Cursor reads bytes 24 to 43 directly from the buffer, so its callers check for
// this many bytes first.
constexpr std::uint64_t Vc3_Geometry_Bytes = 44; // up to the compression ID

// One row per compression ID. Known selects the source of the description: true means the geometry
// columns below are authoritative, false means they are zero or empty and the frame header must be
// used. Frame_Size and Suffix are used in both cases.
struct Vc3_Id_Row {
    std::uint32_t Id;
    std::uint32_t Frame_Size;
    const char* Suffix;
    bool Known;          // described from the table, not from the header
    std::uint16_t Width; // 0: none
    std::uint16_t Height;
    std::uint8_t Bit_Depth;
    bool Interlaced;
    const char* Colour_Space;
    const char* Chroma; // empty: none
};

constexpr Vc3_Id_Row Vc3_Id_Rows[] = {
    {1235, 917504, "HQX", true, 1920, 1080, 10, false, "YUV", "4:2:2"},
    {1237, 606208, "SQ", true, 1920, 1080, 8, false, "YUV", "4:2:2"},
    {1238, 917504, "HQ", true, 1920, 1080, 8, false, "YUV", "4:2:2"},
    {1241, 917504, "HQX", true, 1920, 1080, 10, true, "YUV", "4:2:2"},
    {1242, 606208, "SQ", true, 1920, 1080, 8, true, "YUV", "4:2:2"},
    {1243, 917504, "HQ", true, 1920, 1080, 8, true, "YUV", "4:2:2"},
    {1244, 606208, "", false, 0, 0, 0, false, "", ""},
    {1250, 458752, "HQX", true, 1280, 720, 10, false, "YUV", "4:2:2"},
    {1251, 458752, "HQ", true, 1280, 720, 8, false, "YUV", "4:2:2"},
    {1252, 303104, "SQ", true, 1280, 720, 8, false, "YUV", "4:2:2"},
    {1253, 188416, "LB", true, 1920, 1080, 8, false, "YUV", "4:2:2"},
    // No width in the table: the width of the HD family is given (it is the only one).
    {1256, 1835008, "444", true, 1920, 1080, 10, false, "RGB", ""},
    {1258, 212992, "", true, 960, 720, 8, false, "YUV", "4:2:2"},
    {1259, 417792, "", true, 1440, 1080, 8, false, "YUV", "4:2:2"},
    {1260, 417792, "", true, 1440, 1080, 8, true, "YUV", "4:2:2"},
    {1270, 1835008, "444", false, 0, 0, 0, false, "", ""},
    {1271, 917504, "HQX", false, 0, 0, 0, false, "", ""},
    {1272, 917504, "HQ", false, 0, 0, 0, false, "", ""},
    {1273, 606208, "SQ", false, 0, 0, 0, false, "", ""},
    {1274, 188416, "LB", false, 0, 0, 0, false, "", ""},
};

// Returns a pointer into the constant table, or null for an ID that is not listed, so each caller
// tests the result before using it.
const Vc3_Id_Row* Vc3_Find_Row(std::uint32_t id) {
    for (const Vc3_Id_Row& row : Vc3_Id_Rows)
        if (row.Id == id) return &row;
    return nullptr;
}

// This table and the scan order table are indexed by the same 2-bit field/frame code. Codes 2 and
// 3 are both interlaced and differ only in field order; codes 0 and 1 give no scan order.
constexpr const char* Vc3_Field_Frame_Names[4] = {"", "Progressive", "Interlaced", "Interlaced"};
constexpr const char* Vc3_Scan_Order_Names[4] = {"", "", "TFF", "BFF"};
// The polarity is opposite to that of the scan type table below: here a set bit means progressive,
// there it means interlaced. The two tables must not be merged.
constexpr const char* Vc3_Ffe_Names[2] = {"Interlaced", "Progressive"};
constexpr const char* Vc3_Scan_Type_Names[2] = {"Progressive", "Interlaced"};
constexpr const char* Vc3_Colour_Volume_Names[4] = {"BT.709", "BT.2020 non-constant", "BT.2020 constant", ""};
constexpr const char* Vc3_Colour_Format_Names[2] = {"YUV", "RGB"};
constexpr const char* Vc3_Sub_Sampling_Names[4] = {"4:2:2", "4:2:0", "4:4:4", ""};

// Gives 0 for codes outside 1 to 3; the result goes to the trace and to the BitDepth field when
// the header is the source.
std::uint8_t Vc3_Bit_Depth_Of_Code(std::uint8_t code) {
    switch (code) {
    case 1:
        return 8;
    case 2:
        return 10;
    case 3:
        return 12;
    default:
        return 0;
    }
}

std::uint32_t Vc3_Be32(const std::uint8_t* b) {
    // The bytes are widened before the shift because a byte of 0x80 or more shifted left by 24 as
    // a signed int would not fit.
    return static_cast<std::uint32_t>(b[0]) << 24 | static_cast<std::uint32_t>(b[1]) << 16 |
           static_cast<std::uint32_t>(b[2]) << 8 | b[3];
}

std::uint16_t Vc3_Be16(const std::uint8_t* b) {
    return static_cast<std::uint16_t>(b[0] << 8 | b[1]);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Compression-ID lookups

std::uint32_t Get_Vc3_Frame_Size(std::uint32_t compression_id, std::uint32_t samples_per_line,
                                 std::uint32_t lines_per_frame) {
    const Vc3_Id_Row* row = Vc3_Find_Row(compression_id);
    // A size of 0 means unknown; callers then either reject the stream or fall back to the
    // container's block.
    if (!row) return 0;
    // Below 1270 the size is fixed by the ID alone, so the picture dimensions are ignored, even
    // for 1244, whose geometry comes from the header.
    if (compression_id < 1270) return row->Frame_Size;
    // DNxHR: the base size of 1920 x 1088 (8160 macroblocks) scaled to the picture, rounded to 4096 bytes.
    const std::uint64_t macroblocks = ((samples_per_line + 15ULL) / 16) * ((lines_per_frame + 15ULL) / 16);
    // The product is 64-bit because the macroblock count is. Example for ID 1272 at 1280 x 720: 80
    // * 45 = 3600 macroblocks, 917504 * 3600 / 8160 = 404781, which the next step rounds to 99 *
    // 4096 = 405504. At 1920 x 1080 the count is 120 * 68 = 8160 and the base size comes back
    // unchanged.
    std::uint64_t size = row->Frame_Size * macroblocks / 8160;
    size = (size + 2048) / 4096 * 4096;
    // Small pictures round down to 0 or 4096, so two 4096-byte units are the floor. The floor also
    // keeps 0 free to mean unknown.
    if (size < 8192) size = 8192;
    // Extreme 16-bit dimensions can push the scaled size past 32 bits; this reports unknown rather
    // than a truncated size that would misplace the next frame.
    return size > 0xFFFFFFFFULL ? 0 : static_cast<std::uint32_t>(size);
}

std::uint16_t Get_Vc3_Width(std::uint32_t compression_id) {
    const Vc3_Id_Row* row = Vc3_Find_Row(compression_id);
    // 0 covers both an unlisted ID and a listed one whose geometry is left to the header, so a
    // caller can't tell the two apart from this value.
    return row && row->Known ? row->Width : 0;
}

std::uint16_t Get_Vc3_Height(std::uint32_t compression_id) {
    const Vc3_Id_Row* row = Vc3_Find_Row(compression_id);
    return row && row->Known ? row->Height : 0;
}

std::uint8_t Get_Vc3_Bit_Depth(std::uint32_t compression_id) {
    const Vc3_Id_Row* row = Vc3_Find_Row(compression_id);
    return row && row->Known ? row->Bit_Depth : 0;
}

const char* Get_Vc3_Colour_Space(std::uint32_t compression_id) {
    const Vc3_Id_Row* row = Vc3_Find_Row(compression_id);
    // Returns an empty string instead of null, so the result can be used as text without a check.
    return row && row->Known ? row->Colour_Space : "";
}

// Joins a family prefix, '@' and the table suffix; either side may be empty. 1235 gives "HD@HQX",
// 1274 gives "RI@LB", 1258 gives "HD@" because its suffix is empty, and an ID outside both ranges
// gives "@".
std::string Get_Vc3_Profile(std::uint32_t compression_id) {
    std::string text;
    if (compression_id >= 1235 && compression_id <= 1260)
        text = "HD";
    else if (compression_id >= 1270 && compression_id <= 1275)
        text = "RI";
    text += '@';
    if (const Vc3_Id_Row* row = Vc3_Find_Row(compression_id)) text += row->Suffix;
    return text;
}

// ---------------------------------------------------------------------------------------------------------------
// Life cycle

File_Vc3::File_Vc3() {
    Parser_Label = "VC-3";
    Value_Origin = 1;
    Uses_Container_Timing = true;
}

File_Vc3::~File_Vc3() = default;

void File_Vc3::Handle_Discontinuity() {
    // The caption parser exists only once Parse_User_Data has met captions. It keeps state across
    // frames, so it has to be told about a jump too.
    if (Caption_Parser) Caption_Parser->Resync_After_Jump();
}

void File_Vc3::Declare_Streams() {
    // A value of 0 is left alone and makes the frame-count condition of the fill true from the
    // start. Otherwise one frame is enough inside a container and two are wanted for a raw stream;
    // Parse_User_Data may raise the target later.
    if (Frames_To_Parse != 0) Frames_To_Parse = Is_Sub_Parser ? 1 : 2;
}

// ---------------------------------------------------------------------------------------------------------------
// Element boundary and size

// The 4-byte frame-size trailer that a container puts after a block of frames: skipped (traced "Frame size?").
bool File_Vc3::Skip_Container_Trailer() {
    if (!Is_Sub_Parser || Buffer_Cursor > Buffer_Length || Buffer_Length - Buffer_Cursor != 4) return false;
    const std::uint32_t value = Vc3_Be32(Buffer_Data + Buffer_Cursor);
    // The 4 bytes count as a trailer only when the data before them is a whole number of frames of
    // that size. Three frames of 917504 bytes put the cursor at 2752512, which 917504 divides. The
    // zero test must come first, as it protects the modulo.
    if (value == 0 || Buffer_Cursor % value != 0) return false;
    Skip_UInt32_BE("Frame size?");
    return true;
}

bool File_Vc3::Test_Element_Header() {
    if (Skip_Container_Trailer()) {
        // Count_Frame fills only on a frame that reaches the end of the buffer. With a trailer
        // behind the last frame that condition never holds, so the pending fill is done here.
        if (!Is_Filled() && Frame_Count >= Frames_To_Parse) Run_Fill("VC-3");
        // Count_Frame advances both counters together, so they are equal only while no frame of an
        // earlier block has been counted. The field therefore describes the first block, and needs
        // a video stream to exist already.
        if (Frame_Count == Frames_In_Block && Count_Streams(StreamKind::Video) != 0)
            Fill_Field_By_Name_UInt64(StreamKind::Video, 0, "FramesPerContainerBlock", Frames_In_Block, 10, true);
        return true;
    }
    if (Buffer_Cursor > Buffer_Length || Buffer_Length - Buffer_Cursor < Vc3_Minimum_Header) return false;
    // Padding after the frames of a container's block.
    if (Is_Sub_Parser && Frame_Count != 0 && Vc3_Be32(Buffer_Data + Buffer_Cursor) < Vc3_Minimum_Header) {
        if (!Is_Filled() && Frame_Count >= Frames_To_Parse) Run_Fill("VC-3");
        // Consumes the rest of the buffer, so no frame is looked for inside the padding.
        Element_Read_Offset = Buffer_Length - Buffer_Cursor;
        return true;
    }
    return true;
}

// The frame size of the header at the cursor (at least 44 bytes held); 0 when unknown.
std::uint64_t File_Vc3::Frame_Size_At_Cursor() {
    const std::uint8_t* b = Buffer_Data + Buffer_Cursor;
    const std::uint16_t lines = Vc3_Be16(b + 24);
    const std::uint16_t samples = Vc3_Be16(b + 26);
    // Bit 2 of byte 34 is the source scan type that Parse_Header_Fields reads as
    // Interlaced_Source.
    const bool interlaced = (b[34] >> 2) & 1;
    const std::uint32_t id = Vc3_Be32(b + 40);
    // An interlaced header counts the lines of one field: 540 stands for a 1080-line picture,
    // hence the doubling before the size is scaled.
    return Get_Vc3_Frame_Size(id, samples, interlaced ? 2U * lines : lines);
}

void File_Vc3::Read_Element_Header() {
    if (Buffer_Length - Buffer_Cursor < Vc3_Geometry_Bytes) {
        Mark_Element_Waiting();
        return;
    }
    std::uint64_t size = Frame_Size_At_Cursor();
    // Must stop once a description is held. Parse_Header copies the held values after this point,
    // so overwriting the ID here would hide a change of ID from its comparison.
    if (!Description_Held) Compression_Id = Vc3_Be32(Buffer_Data + Buffer_Cursor + 40);
    if (size == 0) {
        if (!Is_Sub_Parser) {
            Reject_Parser("VC-3");
            return;
        }
        // Inside a container the block bounds the data, so a frame of unknown size takes all that
        // is left. A raw stream has no such bound and is rejected above.
        size = Buffer_Length - Buffer_Cursor;
    }
    Set_Header_Code_Named(0, "Frame");
    Set_Header_Size(size);
}

// ---------------------------------------------------------------------------------------------------------------
// Frame header

void File_Vc3::Read_Element_Payload() {
    // Once the fill is done, headers and user data are no longer parsed; frames are only skipped
    // and counted. This also ends the feeding of captions.
    if (Is_Filled()) {
        Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Data");
        Count_Frame();
        return;
    }
    Parse_Header();
    // Parse_Header may have rejected the stream, and a rejected frame must not be counted or
    // accepted.
    if (Is_Finished()) return;
    if (Is_Element_Usable()) Count_Frame();
}

void File_Vc3::Parse_Header() {
    // Copies just the header-values base of this object, so that the fields can be overwritten by
    // the parse and then compared or put back.
    const Vc3_Header_Values held = *this;
    Parse_Header_Fields();
    if (Is_Finished()) return;
    if (!Description_Held) {
        // The description is fixed by the first frame that parses completely with version 1 to 3.
        // Until then each frame may replace the values.
        Description_Held = Is_Element_Usable() && Header_Version >= 1 && Header_Version <= 3;
        return;
    }
    // From here on the held description wins. A frame that differs is reported if it was readable,
    // and in either case the held values are restored, so that the fill still describes the first
    // good frame.
    if (static_cast<const Vc3_Header_Values&>(*this) == held) return;
    if (Is_Element_Usable())
        Add_Conformance_Message("VC-3 Header",
                                "Frame header differs from the first one (version " + std::to_string(Header_Version) +
                                    ", compression ID " + std::to_string(Compression_Id) + ")",
                                0);
    static_cast<Vc3_Header_Values&>(*this) = held;
}

void File_Vc3::Parse_Header_Fields() {
    // Consumes what remains of the element on the early exits and does nothing when no bytes are
    // left, which keeps the subtraction from wrapping.
    const auto rest = [this](const char* name) {
        if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, name);
    };
    Push_Element_Named("Header");
    Push_Element_Named("Header Prefix");
    std::uint32_t header_size = 0;
    Read_UInt32_BE(header_size, "HS, Header Size");
    if (Is_Element_Usable() && header_size < Vc3_Minimum_Header) {
        // Two pops match the two open trace elements, the prefix and the header around it. The
        // version exit further down needs one, since the prefix is closed by then.
        Pop_Element();
        Pop_Element();
        Reject_Parser("VC-3");
        rest("Data");
        return;
    }
    Frame_Header_Size = header_size;
    Read_UInt8(Header_Version, "HVN, Header Version Number");
    Pop_Element();
    // The layout below is applied up to version 3 only. For a later version the rest is skipped as
    // plain data and the header fields keep their earlier values.
    if (Header_Version > 3) {
        Pop_Element();
        rest("Data");
        return;
    }

    Push_Element_Named("Coding Control A");
    Begin_BitReading();
    std::uint8_t field_frame = 0;
    Skip_MarkBit_0();
    Skip_MarkBit_0();
    Skip_MarkBit_0();
    Read_Bit_Flag(Variable_Bit_Rate, "VBR, Variable Bitrate Encoding");
    Skip_MarkBit_0();
    Skip_MarkBit_0();
    Read_Bits_UInt8(2, field_frame, "FFC, Field/Frame Count");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Vc3_Field_Frame_Names[field_frame & 3]);
    Skip_MarkBit_1();
    Skip_MarkBit_0();
    Skip_Bit_Flag("MACF, Macroblock Adaptive Control flag");
    Read_Bit_Flag(Crc_Flag, "CRCF, CRC flag");
    for (int k = 0; k < 4; ++k)
        Skip_MarkBit_0();
    Skip_MarkBit_1();
    Skip_MarkBit_0();
    Skip_MarkBit_1();
    Skip_MarkBit_0();
    Skip_MarkBit_0();
    Read_Bit_Flag(Premultiplied_Alpha, "PMA, Pre-multiplied Alpha");
    Read_Bit_Flag(Lossless_Alpha, "LLA, Lossless Alpha flag");
    Read_Bit_Flag(Alpha, "ALP, Alpha flag");
    End_BitReading();
    Pop_Element();
    // 255 marks "not read yet". The first usable value is kept for the scan order, even if later
    // frames carry another code.
    if (Is_Element_Usable() && First_Field_Frame_Count == 255) First_Field_Frame_Count = field_frame & 3;

    Skip_Bytes(16, "Reserved");

    Push_Element_Named("Image Geometry");
    Read_UInt16_BE(Active_Lines, "Active lines-per-frame");
    Read_UInt16_BE(Samples_Per_Line, "Samples-per-line");
    Begin_BitReading();
    std::uint8_t c1 = 0, n1 = 0;
    for (int k = 0; k < 4; ++k)
        Skip_MarkBit_0();
    Read_Bits_UInt8(2, c1, "PARC1, Pixel Aspect Ratio C1");
    Read_Bits_UInt8(2, n1, "PARN1, Pixel Aspect Ratio N1");
    End_BitReading();
    Skip_UInt16_BE("Number of active lines");
    std::uint8_t c0 = 0, n0 = 0;
    Read_UInt8(c0, "PARC0, Pixel Aspect Ratio C0");
    Read_UInt8(n0, "PARN0, Pixel Aspect Ratio N0");
    // Each ratio term has 10 bits, split into 2 high bits here and a low byte read later. High
    // bits 1 with low byte 4 give 1 * 256 + 4 = 260.
    Par_C = static_cast<std::uint16_t>(c1 << 8 | c0);
    Par_N = static_cast<std::uint16_t>(n1 << 8 | n0);
    Begin_BitReading();
    Read_Bits_UInt8(3, Bit_Depth_Code, "Sample bit depth");
    if (Trace_Active) Trace_FieldInfo_Add_UInt8(Vc3_Bit_Depth_Of_Code(Bit_Depth_Code), " bits");
    Skip_MarkBit_1();
    Skip_MarkBit_1();
    Skip_MarkBit_0();
    Skip_MarkBit_0();
    Skip_MarkBit_0();
    Skip_MarkBit_1();
    Skip_MarkBit_0();
    Skip_MarkBit_0();
    Skip_MarkBit_0();
    Skip_MarkBit_1();
    Read_Bit_Flag(Interlaced_Source, "Source scan type");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Vc3_Scan_Type_Names[Interlaced_Source ? 1 : 0]);
    Skip_MarkBit_0();
    Skip_MarkBit_0();
    End_BitReading();
    Skip_Bytes(5, "Reserved");
    Pop_Element();

    std::uint32_t id = 0;
    Read_UInt32_BE(id, "Compression ID");
    // An ID from a truncated element is dropped, leaving the one Read_Element_Header took from the
    // buffer.
    if (Is_Element_Usable()) Compression_Id = id;

    Push_Element_Named("Coding Control B");
    Begin_BitReading();
    bool ffe = false;
    Read_Bit_Flag(ffe, "FFE, Field/Frame Count");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Vc3_Ffe_Names[ffe ? 1 : 0]);
    Read_Bits_UInt8(2, Sub_Sampling, "SSC, Sub Sampling Control");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Vc3_Sub_Sampling_Names[Sub_Sampling & 3]);
    Skip_MarkBit_0();
    Skip_MarkBit_0();
    Read_Bits_UInt8(2, Colour_Volume, "CLR, Color Volume");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Vc3_Colour_Volume_Names[Colour_Volume & 3]);
    bool clf = false;
    Read_Bit_Flag(clf, "CLF, Color Format");
    // Kept as a number because it indexes the colour format names; 0 is YUV, the only case for
    // which Populate_Streams reports subsampling from the header.
    Colour_Format = clf ? 1 : 0;
    if (Trace_Active) Trace_FieldInfo_Add_Text(Vc3_Colour_Format_Names[Colour_Format]);
    End_BitReading();
    Pop_Element();
    Skip_Bytes(3, "Reserved");

    Parse_Time_Code();
    Skip_Bytes(38, "Reserved");
    Parse_User_Data();
    Skip_Bytes(3, "Reserved");
    Skip_Bytes(9, "ToDo");
    // The scan indices run to the header size; the payload to the last 4 bytes.
    const std::uint64_t payload_end = Element_Data_Size >= 4 ? Element_Data_Size - 4 : 0;
    if (Element_Read_Offset < Frame_Header_Size && Element_Read_Offset < payload_end)
        Skip_Bytes(std::min<std::uint64_t>(Frame_Header_Size, payload_end) - Element_Read_Offset, "ToDo");
    Pop_Element();
    if (Element_Read_Offset < payload_end) Skip_Bytes(payload_end - Element_Read_Offset, "Data");
    // Normally the last 4 bytes, named after the CRC flag of coding control A. In an element
    // shorter than 4 bytes payload_end is 0, and whatever is unread goes here.
    if (Element_Read_Offset < Element_Data_Size)
        Skip_Bytes(Element_Data_Size - Element_Read_Offset, Crc_Flag ? "CRC" : "Signature");
}

void File_Vc3::Parse_Time_Code() {
    Push_Element_Named("Time Code");
    Begin_BitReading();
    bool present = false, last = false;
    Read_Bit_Flag(present, "TCP, Time Code Present");
    for (int k = 0; k < 6; ++k)
        Skip_MarkBit_0();
    // The flag is expected in the first bit of the byte, but some streams set the last bit
    // instead. It is peeked at, and accepted only when the first bit is clear; either branch then
    // consumes exactly that one bit.
    Peek_Bit_Flag(last);
    if (!present && last) {
        Read_Bit_Flag(present, "TCP, Time Code Present (wrong order)");
    } else {
        Skip_MarkBit_0();
    }
    if (!present) {
        End_BitReading();
        // The time code field takes 8 bytes whether present or not. Skipping them keeps the
        // following fields at the same offsets on both paths.
        Skip_Bytes(8, "Junk");
        Pop_Element();
        return;
    }
    std::uint8_t frames_units = 0, frames_tens = 0, seconds_units = 0, seconds_tens = 0;
    std::uint8_t minutes_units = 0, minutes_tens = 0, hours_units = 0, hours_tens = 0;
    bool drop_frame = false;
    Skip_Bits_UInt8(4, "Binary Group 1");
    Read_Bits_UInt8(4, frames_units, "Units of Frames");
    Skip_Bits_UInt8(4, "Binary Group 2");
    Skip_Bit_Flag("Color Frame");
    Read_Bit_Flag(drop_frame, "Drop Frame");
    Read_Bits_UInt8(2, frames_tens, "Tens of Frames");
    Skip_Bits_UInt8(4, "Binary Group 3");
    Read_Bits_UInt8(4, seconds_units, "Units of Seconds");
    Skip_Bits_UInt8(4, "Binary Group 4");
    Skip_Bit_Flag("Field ID");
    Read_Bits_UInt8(3, seconds_tens, "Tens of Seconds");
    Skip_Bits_UInt8(4, "Binary Group 5");
    Read_Bits_UInt8(4, minutes_units, "Units of Minutes");
    Skip_Bits_UInt8(4, "Binary Group 6");
    Skip_Bit_Flag("Unused");
    Read_Bits_UInt8(3, minutes_tens, "Tens of Minutes");
    Skip_Bits_UInt8(4, "Binary Group 7");
    Read_Bits_UInt8(4, hours_units, "Units of Hours");
    Skip_Bits_UInt8(4, "Binary Group 8");
    Skip_Bits_UInt8(2, "Unused");
    Read_Bits_UInt8(2, hours_tens, "Tens of Hours");
    End_BitReading();
    Pop_Element();
    // Keeps the first time code whose digits are plausible. Frames and hours tens come from 2 bits
    // and are at most 3, so they always give a digit and aren't tested. A bad code leaves the
    // string empty, so a later frame can still supply it.
    if (Is_Element_Usable() && First_Time_Code.empty() && frames_units < 10 && seconds_units < 10 &&
        minutes_units < 10 && hours_units < 10 && seconds_tens < 6 && minutes_tens < 6) {
        const auto digit = [](std::uint8_t value) { return static_cast<char>('0' + value); };
        First_Time_Code = {digit(hours_tens),   digit(hours_units),   ':',
                           digit(minutes_tens), digit(minutes_units), ':',
                           digit(seconds_tens), digit(seconds_units), drop_frame ? ';' : ':',
                           digit(frames_tens),  digit(frames_units)};
    }
}

void File_Vc3::Parse_User_Data() {
    Push_Element_Named("User Data");
    std::uint8_t label = 0;
    Begin_BitReading();
    Read_Bits_UInt8(4, label, "User Data Label");
    Skip_MarkBit_0();
    Skip_MarkBit_0();
    Skip_MarkBit_0();
    Skip_MarkBit_1();
    End_BitReading();
    // Every branch below must consume exactly this many bytes, as the reserved fields that follow
    // are found by position.
    constexpr std::uint64_t payload_size = 260;
    if (label == 0) {
        Skip_Bytes(payload_size, "Reserved");
    } else if (label == 8) {
        const std::uint64_t start = Element_Read_Offset;
        // Guards the direct reads from the payload: the two marker bytes at 186 and 187, and the
        // 73 bytes handed to the caption parser, which end at offset 258.
        const bool whole = Getter_Bytes_Left() > payload_size;
        const std::uint8_t* payload = Getter_Position();
        if (whole && payload[186] == 0x96 && payload[187] == 0x69) {
            Skip_Bytes(186, "Nexio private data?");
            // Created at the first captions and kept for later frames. The factory result is
            // tested again below, so without a parser the bytes are still consumed.
            if (!Caption_Parser) {
                Caption_Parser = Make_Cdp_Parser();
                if (Caption_Parser) {
                    Start_Sub_Parser(Caption_Parser.get());
                    // Captions are read only until the fill, so the usual target of one or two
                    // frames would end them almost at once. The higher target keeps user data
                    // parsed for longer.
                    Frames_To_Parse = 300;
                }
            }
            if (Caption_Parser && !Caption_Parser->Is_Finished()) {
                Set_Caption_Aspect_Ratio(*Caption_Parser, 16.0 / 9);
                Feed_Sub_Parser(Caption_Parser.get(), payload + 186, 73);
            }
            // Sets the offset from the block's start rather than relying on the sub-parser. 186 +
            // 73 plus the final byte make the 260 of the field.
            Element_Read_Offset = start + 186 + 73;
            Skip_Bytes(1, "Nexio private data?");
        } else {
            Skip_Bytes(payload_size, "Nexio private data?");
        }
    } else {
        Skip_Bytes(payload_size, "Reserved for future use");
    }
    Pop_Element();
}

// ---------------------------------------------------------------------------------------------------------------
// Counters, timing, acceptance and fill

void File_Vc3::Count_Frame() {
    // Runs once per frame, parsed or skipped. Timing is updated before the fill below because
    // Populate_Streams derives the frame rate from the duration set here.
    ++Frame_Count;
    ++Frames_In_Block;
    if (Frame_Number != No_Value) ++Frame_Number;
    if (Frame_Rate > 0) {
        // Nanoseconds per frame, rounded to nearest: 25 gives 40000000 and 29.97 gives 33366700. A
        // known frame rate takes precedence over the container's duration.
        const std::uint64_t duration = static_cast<std::uint64_t>(std::floor(1000000000.0 / Frame_Rate + 0.5));
        Timing_Current.Duration = duration;
        if (Timing_Current.DTS != No_Value) Timing_Current.DTS += duration;
        Timing_Current.PTS = Timing_Current.DTS;
    } else if (Timing_Current.Duration == No_Value) {
        // With neither a frame rate nor a duration, the time of the next frame can't be derived,
        // so both stamps become unknown rather than repeat the old value.
        Timing_Current.PTS = Timing_Current.DTS = No_Value;
    } else {
        // The division must happen once per block, or each further frame would shrink the duration
        // again. With a 120 ms block of 2752512 bytes and frames of 917504, 3 frames give 40 ms
        // each; a 4-byte trailer is lost in the integer division.
        if (Frames_In_Block == 1) {
            // The container's duration is that of its block: shared over the frames of the block (at least one).
            const std::uint64_t frames = Element_Data_Size != 0 ? Buffer_Length / Element_Data_Size : 0;
            Timing_Current.Duration /= frames != 0 ? frames : 1;
        }
        if (Timing_Current.DTS != No_Value) Timing_Current.DTS += Timing_Current.Duration;
        Timing_Current.PTS = Timing_Current.DTS;
    }
    if (!Is_Accepted()) Accept_Parser("VC-3");
    // Waits for the last frame in the buffer even if enough frames were counted. When a trailer or
    // padding follows that frame, Test_Element_Header does the fill instead.
    if (!Is_Filled() && Frame_Count >= Frames_To_Parse && Buffer_Cursor + Element_Data_Size >= Buffer_Length) {
        Run_Fill("VC-3");
        const float speed =
            Per_File_Config ? Per_File_Config->Get_File_ParseSpeed() : Global_Config::Instance().Get_ParseSpeed();
        // Stops early only for a raw stream at less than full parse speed. Inside a container the
        // parser goes on, so that later blocks are still counted and timed.
        if (!Is_Sub_Parser && speed < 1.0F) Request_Finish("VC-3");
    }
    if (Trace_Active && Trace_Level >= 1) Trace_ElementInfo_Add_UInt64(Frame_Count - 1, "Frame");
}

// ---------------------------------------------------------------------------------------------------------------
// Frame framing of the demux output

bool File_Vc3::Is_Frame_Complete() {
    // The same trailer test as in Skip_Container_Trailer, but without consuming anything: the 4
    // bytes count as complete and no demux output is made for them.
    if (Is_Sub_Parser && Buffer_Cursor <= Buffer_Length && Buffer_Length - Buffer_Cursor == 4) {
        const std::uint32_t value = Vc3_Be32(Buffer_Data + Buffer_Cursor);
        if (value != 0 && Buffer_Cursor % value == 0) return true;
    }
    if (Buffer_Cursor > Buffer_Length || Buffer_Length - Buffer_Cursor < Vc3_Geometry_Bytes) return false;
    std::uint64_t size = Frame_Size_At_Cursor();
    if (size == 0) {
        if (!Is_Sub_Parser) {
            Reject_Parser("VC-3");
            return false;
        }
        size = Buffer_Length - Buffer_Cursor;
    }
    // At the end of a source of known size no more data can come, so a last frame cut short is let
    // through instead of being waited for.
    const bool input_ended = Source_Size != No_Value && Source_Offset + Buffer_Length >= Source_Size;
    if (size > Buffer_Length - Buffer_Cursor && !input_ended) return false;
    // The end is clipped to the buffer, which matters for that cut-short frame. It has to be set
    // before the flush.
    Frame_Check_Offset = static_cast<std::int64_t>(std::min(Buffer_Cursor + size, Buffer_Length));
    Flush_Demux_Data(true);
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Stream fill and captions

void File_Vc3::Populate_Streams() {
    constexpr StreamKind V = StreamKind::Video;
    if (Count_Streams(V) == 0) Create_Stream(V);
    Fill_Field_By_Name_Text(V, 0, "Format", "VC-3");
    Fill_Field_By_Name_Text(V, 0, "BitRate_Mode", Variable_Bit_Rate ? "VBR" : "CBR");
    // Same doubling as in Frame_Size_At_Cursor, so that the size and the reported height refer to
    // the whole frame, not to one field.
    const std::uint32_t lines = Interlaced_Source ? 2U * Active_Lines : Active_Lines;
    const std::uint32_t frame_size = Get_Vc3_Frame_Size(Compression_Id, Samples_Per_Line, lines);
    // A fixed frame size gives a bit rate only when the rate is constant and known: 917504 * 8 *
    // 25 = 183500800 bits per second.
    if (!Variable_Bit_Rate && Frame_Rate > 0 && frame_size != 0)
        Fill_Field_By_Name_Float(V, 0, "BitRate", frame_size * 8.0 * Frame_Rate, 0);
    Fill_Field_By_Name_String(V, 0, "Format_Version", "Version " + std::to_string(Header_Version));
    Fill_Field_By_Name_String(V, 0, "Format_Profile", Get_Vc3_Profile(Compression_Id));
    // The second condition tests for an empty name: codes 0 and 1 have no field order, so the
    // field is then left out.
    if (First_Field_Frame_Count != 255 && *Vc3_Scan_Order_Names[First_Field_Frame_Count & 3])
        Fill_Field_By_Name_Text(V, 0, "ScanOrder", Vc3_Scan_Order_Names[First_Field_Frame_Count & 3]);
    const Vc3_Id_Row* row = Vc3_Find_Row(Compression_Id);
    // For these IDs the table overrides the header for geometry, depth, scan type and colour, and
    // pixels are reported as square.
    if (row && row->Known) {
        if (row->Width) Fill_Field_By_Name_UInt16(V, 0, "Width", row->Width);
        if (row->Height) Fill_Field_By_Name_UInt16(V, 0, "Height", row->Height);
        if (row->Bit_Depth) Fill_Field_By_Name_UInt8(V, 0, "BitDepth", row->Bit_Depth);
        Fill_Field_By_Name_Text(V, 0, "ScanType", Vc3_Scan_Type_Names[row->Interlaced ? 1 : 0]);
        Fill_Field_By_Name_Text(V, 0, "ColorSpace", row->Colour_Space);
        if (std::string(row->Colour_Space) == "YUV") Fill_Field_By_Name_Text(V, 0, "ChromaSubsampling", row->Chroma);
        Fill_Field_By_Name_Float(V, 0, "PixelAspectRatio", 1.0, 3);
    } else if (Header_Version <= 3) {
        Fill_Field_By_Name_UInt16(V, 0, "Width", Samples_Per_Line);
        Fill_Field_By_Name_UInt32(V, 0, "Height", lines);
        Fill_Field_By_Name_UInt8(V, 0, "BitDepth", Vc3_Bit_Depth_Of_Code(Bit_Depth_Code));
        Fill_Field_By_Name_Text(V, 0, "ScanType", Vc3_Scan_Type_Names[Interlaced_Source ? 1 : 0]);
        std::string colour_space = Vc3_Colour_Format_Names[Colour_Format & 1];
        // Alpha extends both descriptions: "YUV" becomes "YUVA" and "4:2:2" becomes "4:2:2:4".
        if (Alpha) colour_space += 'A';
        Fill_Field_By_Name_String(V, 0, "ColorSpace", colour_space);
        if (Colour_Format == 0) {
            std::string chroma = Vc3_Sub_Sampling_Names[Sub_Sampling & 3];
            if (Alpha) chroma += ":4";
            Fill_Field_By_Name_String(V, 0, "ChromaSubsampling", chroma);
        }
        // Both terms must be set: a zero N would divide by zero, and a zero C would report a ratio
        // of 0.
        if (Par_C != 0 && Par_N != 0)
            Fill_Field_By_Name_Float(V, 0, "PixelAspectRatio", static_cast<double>(Par_C) / Par_N, 3);
    }
    if (!First_Time_Code.empty()) Fill_Field_By_Name_String(V, 0, "TimeCode_FirstFrame", First_Time_Code);
    // The duration is already that of a single frame, because Count_Frame has shared out the
    // block's: 40000000 ns gives 25.000. The zero test protects the division.
    if (Timing_Current.Duration != No_Value && Timing_Current.Duration != 0)
        Fill_Field_By_Name_Float(V, 0, "FrameRate", 1000000000.0 / static_cast<double>(Timing_Current.Duration), 3);
}

void File_Vc3::Conclude_Streams() {
    // Nothing is imported unless the caption parser has recognised its data, so stray marker bytes
    // in user data add no text stream.
    if (!Caption_Parser || !Caption_Parser->Is_Accepted() || Caption_Parser->Is_Finished()) return;
    Finish_Sub_Parser(Caption_Parser.get());
    constexpr StreamKind T = StreamKind::Text;
    for (std::uint64_t i = 0; i < Caption_Parser->Count_Streams(T); ++i) {
        // Adds text streams until index i exists, as the import writes to the same index it reads
        // from. If a stream can't be created, the rest of the import, law rating and title
        // included, is abandoned.
        while (Count_Streams(T) <= i)
            if (Create_Stream(T) == No_Value) return;
        Import_Stream(*Caption_Parser, T, i, i);
        // Puts the carrier in front of the muxing mode found by the caption parser, so the text
        // shows the whole path to the captions.
        vosk::WideString muxing = u"VC-3 / Nexio user data / ";
        muxing += Caption_Parser->Query_Field_By_Name(T, i, "MuxingMode");
        Fill_Field_By_Name(T, i, "MuxingMode", muxing, true);
    }
    const vosk::WideString rating = Caption_Parser->Query_Field_By_Name(StreamKind::General, 0, "LawRating");
    if (!rating.empty()) Fill_Field_By_Name(StreamKind::General, 0, "LawRating", rating, true);
    const vosk::WideString title = Caption_Parser->Query_Field_By_Name(StreamKind::General, 0, "Title");
    // A title already present is kept; the one from the captions only fills a gap.
    if (!title.empty() && Query_Field_By_Name_Ref(StreamKind::General, 0, "Title").empty())
        Fill_Field_By_Name(StreamKind::General, 0, "Title", title);
}

} // namespace orbicle
