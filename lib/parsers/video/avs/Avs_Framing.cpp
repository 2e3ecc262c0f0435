#include "parsers/video/avs/Avs_Framing.h"

#include "Byte_Scan.h"

namespace orbicle {

namespace {

bool Is_Prefix(const std::uint8_t* bytes) {
    return bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 1;
}

bool Input_Ended(const File__Analyze& parser) {
    return parser.Source_Size != No_Value && parser.Source_Offset + parser.Buffer_Length >= parser.Source_Size;
}

} // namespace

void Avs_Framing::Reset_Wanted() {
    Wanted.fill(false);
    Wanted[0xB0] = true;
    Want_Range(0xB9, 0xFF);
}

void Avs_Framing::Want_Range(std::uint8_t first, std::uint8_t last) {
    for (unsigned code = first; code <= last; ++code)
        Wanted[code] = true;
}

bool Avs_Framing::Find_Sync(File__Analyze& parser) {
    if (parser.Find_Start_Code(false) && parser.Buffer_Length - parser.Buffer_Cursor >= 4) return true;
    return false;
}

bool Avs_Framing::Check_Sync(File__Analyze& parser, const char* message) {
    if (parser.Buffer_Cursor > parser.Buffer_Length || parser.Buffer_Length - parser.Buffer_Cursor < 3) return false;
    if (!Is_Prefix(parser.Buffer_Data + parser.Buffer_Cursor)) {
        parser.In_Sync = false;
        return true;
    }
    while (parser.Buffer_Length - parser.Buffer_Cursor >= 4 && Is_Prefix(parser.Buffer_Data + parser.Buffer_Cursor)) {
        // Before acceptance the search stays within the detection limit (a file of another format).
        if (!parser.Is_Accepted() && !parser.Is_Sub_Parser &&
            parser.Buffer_Cursor + parser.Bytes_Consumed_Total >= parser.Detection_Limit) {
            parser.Reject_Parser();
            return false;
        }
        if (Wanted[parser.Buffer_Data[parser.Buffer_Cursor + 3]]) return true;
        parser.Buffer_Cursor += 4;
        if (!parser.Find_Start_Code(false)) {
            parser.In_Sync = false;
            parser.Sync_Search_Interrupted = true;
            return false;
        }
    }
    if (parser.Buffer_Length - parser.Buffer_Cursor == 3) return false;
    parser.Mark_Data_Untrusted(message);
    return Find_Sync(parser);
}

std::uint8_t Avs_Framing::Read_Element_Header(File__Analyze& parser, bool may_end_at_buffer_end) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::uint8_t start_code = 0;
    parser.Skip_UInt24_BE("synchro");
    parser.Read_UInt8(start_code, "start_code");
    if (!parser.Is_Element_Usable()) {
        parser.Mark_Element_Waiting();
        return start_code;
    }
    const std::uint64_t element = parser.Source_Offset + parser.Buffer_Cursor;
    std::uint64_t from = parser.Buffer_Cursor + 4;
    if (End_Search_Element == element && End_Search_Position > element + 4 &&
        End_Search_Position - parser.Source_Offset < parser.Buffer_Length)
        from = End_Search_Position - parser.Source_Offset;
    const std::uint8_t* end = parser.Buffer_Data + parser.Buffer_Length;
    const std::uint8_t* found = vosk::Find_Start_Code_Prefix(parser.Buffer_Data + from, end);
    std::uint64_t size = 0;
    if (found != end) {
        size = static_cast<std::uint64_t>(found - parser.Buffer_Data) - parser.Buffer_Cursor;
    } else if (may_end_at_buffer_end || Input_Ended(parser)) {
        size = parser.Buffer_Length - parser.Buffer_Cursor;
    } else {
        // The last two bytes may begin a prefix that the next data completes.
        End_Search_Element = element;
        End_Search_Position =
            parser.Source_Offset + (parser.Buffer_Length > from + 2 ? parser.Buffer_Length - 2 : from);
        parser.Mark_Element_Waiting();
        return start_code;
    }
    End_Search_Element = No_Value;
    const char name[3] = {Digits[start_code >> 4], Digits[start_code & 0x0F], 0};
    parser.Set_Header_Code_Named(start_code, name);
    parser.Set_Header_Size(size);
    return start_code;
}

void Avs_Framing::Skip_Zero_Tail(File__Analyze& parser) {
    const std::uint64_t end = parser.Get_Element_End_In_Buffer(0);
    std::uint64_t zeros = 0;
    const std::uint8_t* bytes = parser.Buffer_Data + parser.Buffer_Cursor;
    while (parser.Element_Read_Offset + zeros < end && bytes[parser.Element_Read_Offset + zeros] == 0)
        ++zeros;
    if (zeros) parser.Skip_Bytes(zeros, "Padding");
    if (parser.Element_Read_Offset < end) parser.Mark_Data_Untrusted("Size error");
}

void Avs_Framing::Unattended_Element(File__Analyze& parser) {
    if (parser.Frame_Count == 0 && parser.Buffer_Cursor + parser.Bytes_Consumed_Total > parser.Detection_Limit)
        parser.Error_Budget = 0;
    parser.Mark_Data_Untrusted("Unattended element");
}

void Avs_Framing::Skip_Trailing_One_Bit(File__Analyze& parser) {
    if (parser.Has_More_Bits()) parser.Skip_MarkBit_1_WarnOnly();
}

const char16_t* Get_Avs_Chroma_Format_Name(std::uint8_t code) {
    return code == 1 ? u"4:2:0" : code == 2 ? u"4:2:2" : u"";
}

const char16_t* Get_Avs_Video_Format_Name(std::uint8_t code) {
    static constexpr const char16_t* Names[8] = {u"Component", u"PAL", u"NTSC", u"SECAM", u"MAC", u"", u"", u""};
    return Names[code & 7];
}

float Get_Avs_Aspect_Ratio(std::uint8_t code) {
    static constexpr float Ratios[5] = {0.0F, 1.0F, 4.0F / 3.0F, 16.0F / 9.0F, 2.21F};
    return code < 5 ? Ratios[code] : 0.0F;
}

void Fill_Avs_Aspect_Ratio(File__Analyze& parser, std::uint8_t code, std::uint16_t width, std::uint16_t height,
                           std::uint16_t display_width, std::uint16_t display_height) {
    if (code == 1) {
        parser.Fill_Field_By_Name_Float(StreamKind::Video, 0, "PixelAspectRatio", 1.0, 3);
        return;
    }
    const float ratio = Get_Avs_Aspect_Ratio(code);
    if (code == 0 || ratio == 0.0F) return;
    if (display_width != 0 && display_height != 0) {
        if (height == 0) return;
        const double dar =
            ratio * (static_cast<double>(width) / height) / (static_cast<double>(display_width) / display_height);
        parser.Fill_Field_By_Name_Float(StreamKind::Video, 0, "DisplayAspectRatio", dar, 3, true);
    } else {
        parser.Fill_Field_By_Name_Float(StreamKind::Video, 0, "DisplayAspectRatio", ratio, 3, true);
    }
}

void Fill_Avs_Scan_Type(File__Analyze& parser, const Avs_Picture_Counts& counts, bool progressive_sequence) {
    if (counts.Pictures == 0 || (counts.Progressive != 0 && counts.Progressive != counts.Pictures)) return;
    if (progressive_sequence || counts.Progressive == counts.Pictures) {
        parser.Fill_Field_By_Name(StreamKind::Video, 0, "ScanType", u"Progressive");
        parser.Fill_Field_By_Name(StreamKind::Video, 0, "Interlacement", u"PPF");
        return;
    }
    parser.Fill_Field_By_Name(StreamKind::Video, 0, "ScanType", u"Interlaced");
    if ((counts.Top_Field_First != 0) != (counts.Bottom_Field_First != 0)) {
        const char16_t* order = counts.Top_Field_First ? u"TFF" : u"BFF";
        parser.Fill_Field_By_Name(StreamKind::Video, 0, "ScanOrder", order);
        parser.Fill_Field_By_Name(StreamKind::Video, 0, "Interlacement", order);
    } else {
        parser.Fill_Field_By_Name(StreamKind::Video, 0, "Interlacement", u"Interlaced");
    }
}

} // namespace orbicle
