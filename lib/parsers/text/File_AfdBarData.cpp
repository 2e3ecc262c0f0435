// Active format description (ATSC A/53 "DTG1" and SMPTE ST 2016-3) and bar data (ATSC A/53 "GA94" type 6 and SMPTE
// ST 2016-3): a 4-bit active_format code, named from the picture's aspect ratio, and the four optional bar
// extents.
#include "parsers/text/File_AfdBarData.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"

namespace orbicle {

namespace {

// Decodes one active-format or bar-data payload per buffer and describes the active format in
// Video stream 0. Parse_Whole_Buffer picks the layout from Format_Kind, and the two bit readers
// fill Current, which replaces Last once the payload proves usable. The first usable payload
// accepts the parser and triggers the fill; Populate_Streams works from Last, so it does not see a
// half-read payload. Bar extents stay in Current and Last and are not written to the stream. The
// name tables return null for codes they do not know, and callers then leave the text out.
const char* Afd_Trace_Name(std::uint8_t active_format) {
    switch (active_format) {
    case 2:
    case 3:
        return "Not recommended";
    case 4:
        return "Aspect ratio greater than 16:9";
    case 8:
        return "4:3 full frame image / 16:9 full frame image";
    case 9:
        return "4:3 full frame image / 4:3 pillarbox image";
    case 10:
        return "16:9 letterbox image / 16:9 full frame image";
    case 11:
        return "14:9 letterbox image / 14:9 pillarbox image";
    case 13:
        return "4:3 full frame image, alternative 14:9 center / 4:3 pillarbox image, alternative 14:9 center";
    case 14:
        return "16:9 letterbox image, alternative 14:9 center / 16:9 full frame image, alternative 14:9 center";
    case 15:
        return "16:9 letterbox image, alternative 4:3 center / 16:9 full frame image, alternative 4:3 center";
    default:
        return nullptr;
    }
}

// The name of an active format in a picture of that aspect ratio (0 4:3, 1 16:9); null when it has none.
const char* Afd_Name(std::uint8_t active_format, std::uint8_t aspect_ratio) {
    // Every ratio other than 1 is named as 4:3 here, so the caller has to rule out the unknown
    // value 0xFF first, as Populate_Streams does. Code 9, for example, gives "Pillarbox 4:3 image"
    // for ratio 1 and "Full frame 4:3 image" for ratio 0.
    const bool wide = aspect_ratio == 1;
    switch (active_format) {
    case 2:
        return "Letterbox 16:9 image (top)";
    case 3:
        return wide ? "Pillarbox 14:9 image (top)" : "Letterbox 14:9 image (top)";
    case 4:
        return "Letterbox image with an aspect ratio greater than 16:9";
    case 8:
        return wide ? "Full frame 16:9 image" : "Full frame 4:3 image";
    case 9:
        return wide ? "Pillarbox 4:3 image" : "Full frame 4:3 image";
    case 10:
        return "Letterbox 16:9 image";
    case 11:
        return wide ? "Pillarbox 14:9 image" : "Letterbox 14:9 image";
    case 13:
        return "Full frame 4:3 image, with alternative 14:9 center";
    case 14:
        return "Letterbox 16:9 image, with alternative 14:9 center";
    case 15:
        return "Letterbox 16:9 image, with alternative 4:3 center";
    default:
        return nullptr;
    }
}

// The per-file setting wins; the global one applies when the parser has no configuration of its
// own.
float Afd_Parse_Speed(const Analysis_Config* config) {
    return config ? config->Get_File_ParseSpeed() : Global_Config::Instance().Get_ParseSpeed();
}

} // namespace

File_AfdBarData::File_AfdBarData() {
    Parser_Label = "AfdBarData";
    // A creator that tests these flags, as File_Ancillary::Give_Timing does for its own parsers,
    // passes on the frame number and time stamps when either is set.
    Uses_Container_Timing = true;
    Needs_Time_Stamps = true;
}

File_AfdBarData::~File_AfdBarData() = default;

void File_AfdBarData::Parse_Whole_Buffer() {
    if (Getter_Bytes_Left() == 0) return; // the end of the carrier's data
    const std::uint64_t held = Getter_Bytes_Left();
    // Reset for each payload, so a value the payload lacks reads as all ones instead of carrying
    // over from the previous one.
    Current = Afd_Values();
    bool usable = true;
    switch (Format_Kind) {
    case 1:
        usable = Read_Active_Format();
        break;
    case 2:
        usable = Read_Bar_Data();
        break;
    // This form holds one byte of active format, two reserved bytes and then the bar data. Each
    // part is read only if the one before it was usable, since a short read would shift the rest.
    case 3:
        usable = Read_Active_Format();
        if (usable) {
            Skip_Bytes(2, "Reserved");
            usable = Is_Element_Usable();
        }
        if (usable) usable = Read_Bar_Data();
        break;
    default:
        if (held != 0) Skip_Bytes(held, "Unknown");
        Element_Read_Offset = Element_Data_Size;
        return;
    }
    // Whatever the readers left is consumed, even after a failed read, so that trailing bytes are
    // not taken for another payload.
    Element_Read_Offset = Element_Data_Size;
    if (!usable || !Is_Element_Usable()) return;
    // Populate_Streams reads Last, so this has to come before Run_Fill.
    Last = Current;
    if (!Is_Accepted()) {
        Accept_Parser("AfdBarData");
        Run_Fill("AfdBarData");
    }
    // Below full speed one usable payload is enough; at speed 1 or more, parsing goes on and Last
    // follows the newest payload.
    if (Afd_Parse_Speed(Per_File_Config) < 1) Request_Finish("AfdBarData");
}

bool File_AfdBarData::Read_Active_Format() {
    Push_Element_Named("Active Format Description");
    // Stays 0xFF when the A/53 flag is off; the payload is still usable, but counts as having no
    // active format.
    std::uint8_t active_format = 0xFF;
    Begin_BitReading();
    // One byte: a zero bit, four bits of code, one bit of ratio, two zero bits. 0x44 is 0 1000 1
    // 00, so code 8 in a 16:9 picture.
    if (Format_Kind == 3) {
        std::uint8_t aspect_ratio = 0;
        Skip_MarkBit_0_WarnOnly();
        Read_Bits_UInt8(4, active_format, "active_format");
        if (Trace_Active)
            if (const char* name = Afd_Trace_Name(active_format)) Trace_FieldInfo_Add_Text(name);
        Read_Bits_UInt8(1, aspect_ratio, "aspect_ratio");
        if (Trace_Active) Trace_FieldInfo_Add_Text(aspect_ratio ? "16:9" : "4:3");
        Skip_MarkBit_0_WarnOnly();
        Skip_MarkBit_0_WarnOnly();
        Current.Aspect_Ratio = aspect_ratio;
    } else {
        // One byte, then a second one only if the flag is set. 0x41 0xFA has the flag on and gives
        // code 10; 0x01 has it off and ends there. This form carries no ratio, so
        // Current.Aspect_Ratio stays 0xFF.
        bool active_format_flag = false;
        Skip_MarkBit_0();
        Read_Bit_Flag(active_format_flag, "active_format_flag");
        for (int k = 0; k < 5; ++k)
            Skip_MarkBit_0_WarnOnly();
        Skip_MarkBit_1_WarnOnly();
        if (active_format_flag) {
            for (int k = 0; k < 4; ++k)
                Skip_MarkBit_1_WarnOnly();
            Read_Bits_UInt8(4, active_format, "active_format");
            if (Trace_Active)
                if (const char* name = Afd_Trace_Name(active_format)) Trace_FieldInfo_Add_Text(name);
        }
    }
    End_BitReading();
    const bool usable = Is_Element_Usable();
    if (usable) Current.Active_Format = active_format;
    Pop_Element();
    return usable;
}

bool File_AfdBarData::Read_Bar_Data() {
    Push_Element_Named("bar_data");
    bool top = false, bottom = false, left = false, right = false;
    Begin_BitReading();
    Read_Bit_Flag(top, "top_bar_flag");
    Read_Bit_Flag(bottom, "bottom_bar_flag");
    Read_Bit_Flag(left, "left_bar_flag");
    Read_Bit_Flag(right, "right_bar_flag");
    for (int k = 0; k < 4; ++k)
        if (Format_Kind == 3)
            Skip_MarkBit_0_WarnOnly();
        else
            Skip_MarkBit_1_WarnOnly();
    // A present extent takes 16 bits, two marker bits and a 14-bit number; an absent one takes
    // none. The largest number is 16383, so a real extent cannot be mistaken for the absent value
    // 0xFFFF.
    const auto value = [this](bool present, std::uint16_t& out, const char* name) {
        if (!present) return;
        Skip_MarkBit_1();
        Skip_MarkBit_1();
        std::uint16_t read = 0;
        Read_Bits_UInt16(14, read, name);
        out = read;
    };
    // The order of these four calls is the order in the bit stream.
    value(top, Current.Top_Bar_End, "line_number_end_of_top_bar");
    value(bottom, Current.Bottom_Bar_Start, "line_number_start_of_bottom_bar");
    value(left, Current.Left_Bar_End, "pixel_number_end_of_left_bar");
    value(right, Current.Right_Bar_Start, "pixel_number_start_of_right_bar");
    // With no bar flagged, two reserved 16-bit words stand in the place of a pair of extents.
    if (!top && !bottom && !left && !right) {
        for (int k = 0; k < 2; ++k) {
            Skip_MarkBit_1_WarnOnly();
            Skip_MarkBit_1_WarnOnly();
            Skip_Bits_UInt16(14, "reserved");
        }
    }
    End_BitReading();
    const bool usable = Is_Element_Usable();
    Pop_Element();
    return usable;
}

void File_AfdBarData::Populate_Streams() {
    Create_Stream(StreamKind::Video);
    // Bar data alone (kind 2) ends here, leaving a Video stream without an active format.
    if (Last.Active_Format == 0xFF) return;
    Fill_Field_By_Name_UInt8(StreamKind::Video, 0, "ActiveFormatDescription", Last.Active_Format);
    std::uint8_t aspect_ratio = Last.Aspect_Ratio;
    // The payload's own ratio takes precedence over the one the creator knows. If both are
    // unknown, only the numeric code is reported, without name or muxing mode.
    if (aspect_ratio == 0xFF) aspect_ratio = Frame_Aspect_Class;
    if (aspect_ratio > 1) return;
    Last.Aspect_Ratio = aspect_ratio;
    if (Last.Active_Format != 0)
        if (const char* name = Afd_Name(Last.Active_Format, aspect_ratio))
            Fill_Field_By_Name_Text(StreamKind::Video, 0, "ActiveFormatDescription/String", name, std::size_t(-1),
                                    true);
    if (Format_Kind == 1) Fill_Field_By_Name(StreamKind::Video, 0, "ActiveFormatDescription_MuxingMode", u"A/53");
    if (Format_Kind == 3)
        Fill_Field_By_Name(StreamKind::Video, 0, "ActiveFormatDescription_MuxingMode", u"SMPTE ST 2016-3");
}

} // namespace orbicle
