/*
 * Finds H.263 pictures in a byte stream, reads their headers and reports size, pixel aspect ratio
 * and a few constant video properties. Find_Sync and Check_Sync put the cursor on a picture start,
 * Read_Element_Header measures the picture up to the next start code, and Read_Element_Payload
 * reads the header bits and counts the picture. Format values reach the members only after the
 * whole header has proved usable, and Populate_Streams takes them from there. Until the streams
 * are filled a fault sets the count back to zero, so acceptance needs Frames_To_Parse counted
 * pictures with no fault between them.
 */
#include "parsers/video/h263/File_H263.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"

namespace orbicle {

namespace {

// Compared in Reset_Picture_Count with the stream position: past this point, a fault while no
// picture is counted takes away the whole error budget.
constexpr std::uint64_t H263_Detection_Limit = 0x100000; // 1 MiB

// A null Name marks a code without a size of its own; Width and Height are then 0, which
// Populate_Streams takes as "leave the field out".
struct H263_Source_Format {
    const char* Name;
    std::uint16_t Width;
    std::uint16_t Height;
};

// Indexed by the 3-bit source format, so all eight codes need an entry. Code 6 is the custom
// format, whose size comes from the header, and code 7 announces the extended PTYPE.
constexpr H263_Source_Format H263_Source_Formats[8] = {
    {nullptr, 0, 0},    {"sub-QCIF", 128, 96}, {"QCIF", 176, 144}, {"CIF", 352, 288},
    {"4CIF", 704, 576}, {"16CIF", 1408, 1152}, {nullptr, 0, 0},    {nullptr, 0, 0},
};

// Start code, temporal reference, the two fixed bits of PTYPE and a source format that is not 0.
bool Is_Picture_Start(const std::uint8_t* b) {
    // Reads five bytes, so callers must have checked that they are there. The low two bits of b[2]
    // and the high six of b[3] are the temporal reference and may hold anything. Example: 00 00 80
    // 02 08 passes with temporal reference 0 and source format (0x08 & 0x1C) >> 2 = 2, QCIF.
    return b[0] == 0 && b[1] == 0 && (b[2] & 0xFC) == 0x80 && (b[3] & 0x03) == 0x02 && (b[4] & 0x1C) != 0;
}

// Pixel aspect ratio codes of the custom picture format (ITU-T H.263, Table 5).
constexpr std::uint8_t H263_Par[6][2] = {{0, 0}, {1, 1}, {12, 11}, {10, 11}, {16, 11}, {40, 33}};

} // namespace

File_H263::File_H263() {
    Parser_Label = "H.263";
    Set_Trace_Layer(8);
    Must_Synchronise = true;
    Stream_Id_Mode = 1;
    Detection_Limit = H263_Detection_Limit;
    Error_Budget_Multiplier = 2;
    // While this is false, a picture with no start code after it waits for more data unless the
    // source has ended; see Read_Element_Header.
    Blocks_Are_Whole = false;
    Frame_Count_Counts_Frames = true;
    Value_Origin = 1;
}

// The first picture after a jump becomes the new reference for the order check; compared with the
// one before the jump it could be refused as out of order. The picture count is kept.
void File_H263::Handle_Discontinuity() {
    Temporal_Reference_Seen = false;
}

void File_H263::Declare_Video_Stream(File__Analyze& parser) {
    parser.Create_Stream(StreamKind::Video);
}

void File_H263::Declare_Streams() {
    Declare_Video_Stream(*this);
}

void File_H263::Populate_Streams() {
    Fill_Field_By_Name(StreamKind::General, 0, "Format_Version", u"H.263");
    Fill_Field_By_Name(StreamKind::Video, 0, "Format", u"H.263");
    Fill_Field_By_Name(StreamKind::Video, 0, "Codec", u"H.263");
    // The mask keeps the index inside the eight entries. Code 6 has no size in the table and takes
    // the one kept from the last custom picture format.
    std::uint16_t width = H263_Source_Formats[Source_Format & 7].Width;
    std::uint16_t height = H263_Source_Formats[Source_Format & 7].Height;
    if (Source_Format == 6) {
        width = Custom_Width;
        height = Custom_Height;
    }
    if (width) Fill_Field_By_Name_UInt16(StreamKind::Video, 0, "Width", width);
    if (height) Fill_Field_By_Name_UInt16(StreamKind::Video, 0, "Height", height);
    Fill_Field_By_Name(StreamKind::Video, 0, "ColorSpace", u"YUV");
    Fill_Field_By_Name(StreamKind::Video, 0, "ChromaSubsampling", u"4:2:0");
    Fill_Field_By_Name_UInt8(StreamKind::Video, 0, "BitDepth", 8);
    // Both halves must be non-zero: 0:0 stands for a ratio the header did not give in a known
    // form, and the test also prevents a division by zero. The default 12:11 gives about 1.091.
    if (Pixel_Aspect_Ratio_Width && Pixel_Aspect_Ratio_Height)
        Fill_Field_By_Name_Float(StreamKind::Video, 0, "PixelAspectRatio",
                                 static_cast<double>(Pixel_Aspect_Ratio_Width) / Pixel_Aspect_Ratio_Height, 3);
}

// Leaves the cursor on a picture start and returns true, or returns false with fewer than five
// bytes untested, which are tried again when more data is there. The first loop condition keeps
// the unsigned subtraction from wrapping.
bool File_H263::Find_Sync() {
    while (Buffer_Cursor <= Buffer_Length && Buffer_Length - Buffer_Cursor >= 5) {
        const std::uint8_t* b = Buffer_Data + Buffer_Cursor;
        // A start code needs zeros in its first two bytes. A non-zero b[1] rules out a start both
        // here and one byte further on, so two bytes can be passed at once.
        if (b[1] != 0)
            Buffer_Cursor += 2;
        else if (Is_Picture_Start(b))
            return true;
        else
            ++Buffer_Cursor;
    }
    return false;
}

void File_H263::Reset_Picture_Count() {
    // Has to come before the count is cleared: a fault after counted pictures leaves the budget
    // alone, and only one with nothing counted beyond the limit empties it.
    if (Frame_Count == 0 && Buffer_Cursor + Bytes_Consumed_Total > Detection_Limit) Error_Budget = 0;
    if (!Is_Filled()) Frame_Count = 0;
}

// False means that fewer than five bytes are left or that no new picture start was found. On a
// mismatch the count is reset, and the search restarts one byte further on.
bool File_H263::Check_Sync() {
    if (Buffer_Cursor > Buffer_Length || Buffer_Length - Buffer_Cursor <= 4) return false;
    if (Is_Picture_Start(Buffer_Data + Buffer_Cursor)) return true;
    Reset_Picture_Count();
    Mark_Data_Untrusted("Sync issue");
    ++Buffer_Cursor;
    In_Sync = false;
    if (Is_Finished() || !Find_Sync()) return false;
    In_Sync = true;
    return true;
}

void File_H263::Begin_Synced_Parsing() {
    // A value set beforehand is kept. Otherwise 8 pictures are read at a speed of 0.3 or more;
    // below that, 1 in a sub parser and 2 in a parser of its own.
    if (Frames_To_Parse == 0) {
        const float speed =
            Per_File_Config ? Per_File_Config->Get_File_ParseSpeed() : Global_Config::Instance().Get_ParseSpeed();
        Frames_To_Parse = speed >= 0.3F ? 8 : Is_Sub_Parser ? 1 : 2;
    }
    Pixel_Aspect_Ratio_Width = 12;
    Pixel_Aspect_Ratio_Height = 11;
    Temporal_Reference_Seen = false;
}

std::uint64_t File_H263::Find_Next_Picture_Start(std::uint64_t from) const {
    // Every second byte is tested for zero; a start code has two zero bytes, so one of them is hit.
    const std::uint8_t* b = Buffer_Data;
    // Only the 22-bit start code is tested here, not the bits after it. Example: from 10 with a
    // start code at 13, the test at i = 14 finds b[14] and b[13] zero and b[15] in 0x80..0x83, and
    // returns 13. The check i > from keeps b[i - 1] from reaching back before the range.
    for (std::uint64_t i = from; i + 2 < Buffer_Length; i += 2) {
        if (b[i] != 0) continue;
        if (i > from && b[i - 1] == 0 && (b[i + 1] & 0xFC) == 0x80) return i - 1;
        if (b[i + 1] == 0 && (b[i + 2] & 0xFC) == 0x80) return i;
    }
    return No_Value;
}

void File_H263::Read_Element_Header() {
    const std::uint64_t element = Source_Offset + Buffer_Cursor;
    // The search begins behind the picture's own start code, which would otherwise be found again
    // and give a size of 0.
    std::uint64_t from = Buffer_Cursor + 3;
    // Positions are kept as source offsets because Source_Offset and the cursor can change between
    // calls. The saved position is used only for the same element and only if it lies in the
    // present buffer.
    if (End_Search_Element == element && End_Search_Position > element + 3 &&
        End_Search_Position - Source_Offset < Buffer_Length)
        from = End_Search_Position - Source_Offset;
    const std::uint64_t next = Find_Next_Picture_Start(from);
    std::uint64_t size = 0;
    if (next != No_Value) {
        size = next - Buffer_Cursor;
    } else if (Blocks_Are_Whole || (Source_Size != No_Value && Source_Offset + Buffer_Length >= Source_Size)) {
        size = Buffer_Length - Buffer_Cursor;
    } else {
        // The end of the picture is not in the buffer yet: wait, and go on searching from here next time.
        End_Search_Element = element;
        // Steps back three bytes, the length the search has to see, so that a start code cut by
        // the end of the buffer is found next time.
        End_Search_Position = Source_Offset + (Buffer_Length > from + 3 ? Buffer_Length - 3 : from);
        Mark_Element_Waiting();
        return;
    }
    End_Search_Element = No_Value;
    Set_Header_Code_Named(0, "Frame");
    Set_Header_Size(size);
}

void File_H263::Read_Element_Payload() {
    Element_Stack[Element_Depth].Extent_Complete = true;
    std::uint8_t temporal_reference = 0, source_format = 0;
    Begin_BitReading();
    Skip_Bits_UInt32(22, "Picture Start Code (PSC)");
    Read_Bits_UInt8(8, temporal_reference, "Temporal Reference (TR)");
    if (!Temporal_Reference_Seen) {
        Temporal_Reference_Previous = temporal_reference;
        Temporal_Reference_Seen = true;
    } else {
        // ITU-T H.263 5.1.2: TR counts the pictures of a 29.97 Hz clock, modulo 256, skipped ones included; a
        // low-rate stream steps by 10 (3 pictures per second) or more. Any step forward up to half the range is in
        // order; after a picture that is not, the next one starts the count again.
        const std::uint8_t forward = static_cast<std::uint8_t>(temporal_reference - Temporal_Reference_Previous);
        // The 8-bit subtraction handles the wrap: from 250 to 4 gives 10, in order; from 20 to 10
        // gives 246, out of order. A repeated value gives 0 and is refused too.
        if (forward == 0 || forward > 127) {
            End_BitReading();
            Reset_Picture_Count();
            Mark_Data_Untrusted("Out of Order");
            Temporal_Reference_Seen = false;
            return;
        }
        Temporal_Reference_Previous = temporal_reference;
    }
    Skip_MarkBit_1();
    Skip_MarkBit_0();
    Skip_Bit_Flag("Split screen indicator");
    Skip_Bit_Flag("Document camera indicator");
    Skip_Bit_Flag("Full Picture Freeze Release");
    Read_Bits_UInt8(3, source_format, "Source Format");
    if (Trace_Active && H263_Source_Formats[source_format].Name)
        Trace_FieldInfo_Add_Text(H263_Source_Formats[source_format].Name);
    // Work on copies: a header that is cut short or names no usable format must not change the
    // members.
    std::uint8_t par_width = Pixel_Aspect_Ratio_Width, par_height = Pixel_Aspect_Ratio_Height;
    std::uint16_t custom_width = Custom_Width, custom_height = Custom_Height;
    bool full_plusptype = false;
    if (source_format != 7) {
        Skip_Bit_Flag("Picture Coding Type");
        Skip_Bit_Flag("Unrestricted Motion Vector mode");
        Skip_Bit_Flag("Syntax-based Arithmetic Coding mode");
        Skip_Bit_Flag("Advanced Prediction mode");
        Skip_Bit_Flag("PB-frames mode");
        par_width = 12;
        par_height = 11;
    } else {
        std::uint8_t ufep = 0;
        Read_Bits_UInt8(3, ufep, "Update Full Extended PTYPE (UFEP)");
        // The temporal reference of such a picture has already become the reference for the next
        // one.
        if (ufep > 1) {
            // A picture of a later edition of the syntax: not understood, not counted.
            End_BitReading();
            if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Unknown");
            return;
        }
        std::uint8_t extended = 0;
        if (ufep == 1) {
            Read_Bits_UInt8(3, extended, "Source Format");
            for (const char* name :
                 {"Custom PCF", "Unrestricted Motion Vector (UMV) mode", "Syntax-based Arithmetic Coding (SAC) mode",
                  "Advanced Prediction (AP) mode", "Advanced INTRA Coding (AIC) mode", "Deblocking Filter (DF) mode",
                  "Slice Structured (SS) mode", "Reference Picture Selection (RPS) mode",
                  "Independent Segment Decoding (ISD) mode", "Alternative INTER VLC (AIV) mode",
                  "Modified Quantization (MQ) mode"})
                Skip_Bit_Flag(name);
            Skip_MarkBit_1();
            Skip_MarkBit_0();
            Skip_MarkBit_0();
            Skip_MarkBit_0();
        }
        Skip_Bits_UInt8(3, "Picture Type Code");
        Skip_Bit_Flag("Reference Picture Resampling (RPR) mode");
        Skip_Bit_Flag("Reduced-Resolution Update (RRU) mode");
        Skip_Bit_Flag("Rounding Type (RTYPE)");
        Skip_MarkBit_0();
        Skip_MarkBit_0();
        Skip_MarkBit_1();
        bool cpm = false;
        Read_Bit_Flag(cpm, "CPM");
        if (cpm) Skip_Bits_UInt8(2, "PSBI");
        if (ufep == 1) {
            if (extended == 6) {
                std::uint8_t code = 0;
                std::uint16_t pwi = 0, phi = 0;
                Read_Bits_UInt8(4, code, "Pixel Aspect Ratio Code");
                Read_Bits_UInt16(9, pwi, "Picture Width Indication");
                if (Trace_Active) Trace_FieldInfo_Add_String(std::to_string((pwi + 1) * 4) + " pixels");
                Skip_MarkBit_1();
                Read_Bits_UInt16(9, phi, "Picture Height Indication");
                if (Trace_Active) Trace_FieldInfo_Add_String(std::to_string(phi * 4) + " pixels");
                // Only the width is coded less one: an indication of 87 gives (87 + 1) * 4 = 352,
                // while a height indication of 72 gives 72 * 4 = 288. The largest width, 2048,
                // fits in 16 bits.
                custom_width = static_cast<std::uint16_t>((pwi + 1) * 4);
                custom_height = static_cast<std::uint16_t>(phi * 4);
                if (code == 15) {
                    Read_Bits_UInt8(8, par_width, "PAR Width");
                    Read_Bits_UInt8(8, par_height, "PAR Height");
                } else {
                    // Codes 6 to 14 have no table entry and give 0:0, like code 0, so no ratio is
                    // reported.
                    par_width = code < 6 ? H263_Par[code][0] : 0;
                    par_height = code < 6 ? H263_Par[code][1] : 0;
                }
            } else {
                par_width = 12;
                par_height = 11;
            }
            source_format = extended;
            full_plusptype = true;
        } else {
            // UFEP 0: the format of the last picture with a full PLUSPTYPE holds.
            source_format = Extended_Source_Format;
        }
    }
    End_BitReading();
    if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Other data");
    if (!Is_Element_Usable()) return;
    // Refuses UFEP 0 before any full PLUSPTYPE, where the format is still 0, as well as extended
    // codes 0 and 7. Code 6 also needs a custom width.
    const bool named = (source_format >= 1 && source_format <= 5) || (source_format == 6 && custom_width != 0);
    if (!named) {
        Reset_Picture_Count();
        Mark_Data_Untrusted("Source_Format");
        return;
    }
    Source_Format = source_format;
    Custom_Width = custom_width;
    Custom_Height = custom_height;
    if (full_plusptype) Extended_Source_Format = source_format;
    Pixel_Aspect_Ratio_Width = par_width;
    Pixel_Aspect_Ratio_Height = par_height;
    if (Trace_Level >= 1) Trace_ElementInfo_Add_UInt64(Frame_Count + 1);
    ++Frame_Count;
    // Pictures go on being counted after the fill, but acceptance and the finish request are not
    // repeated.
    if (!Is_Filled() && Frame_Count >= Frames_To_Parse) {
        Accept_Parser("H.263");
        Request_Finish("H.263");
    }
}

} // namespace orbicle
