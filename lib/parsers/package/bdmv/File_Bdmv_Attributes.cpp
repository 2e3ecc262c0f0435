// Stream coding types and the coded attributes that follow them in a playlist's stream number table and in a clip's
// ProgramInfo: format, picture size and rate, aspect ratio, channels, sampling rate, language.
#include "parsers/package/bdmv/File_Bdmv.h"

#include <array>

namespace orbicle {

namespace {

using vosk::WideString;

// Turns the codes of a stream entry into the fields of a stream. Each reading method takes its
// codes in stored order, traces their meaning and, once the element proves usable, passes them on
// with Stream_Coding_Type, which has to be set beforehand. The playlist methods ask for a new
// stream for each usable entry, while the clip methods do so only when Last_Stream_Kind is None.
// The lookups answer 0 or empty text for a code without a meaning here, and the matching field is
// then left out.
struct Video_Format {
    const char* Trace_Name;
    // Zero in either dimension means unknown and leaves that field unfilled.
    std::uint32_t Width;
    std::uint32_t Height;
    // Empty rather than null when there is nothing to say, because Fill_Video_Entry looks at the
    // first character without a null test.
    const char* Interlacement;
    const char* Standard;
};

// By the 4-bit video format code; codes 0 and 8 to 15 say nothing.
constexpr std::array<Video_Format, 8> Video_Formats = {{
    {"", 0, 0, "", ""},
    {"480i", 720, 480, "Interlaced", "NTSC"},
    {"576i", 720, 576, "Interlaced", "PAL"},
    {"480p", 720, 480, "PPF", "NTSC"},
    {"1080i", 1920, 1080, "Interlaced", ""},
    {"720p", 1280, 720, "PPF", ""},
    {"1080p", 1920, 1080, "PPF", ""},
    {"576p", 720, 576, "PPF", "PAL"},
}};

// Codes past the table share row 0: code 6 gives the 1080p row, code 9 the row with no name and no
// size.
const Video_Format& Video_Format_Of(std::uint32_t code) {
    return code < Video_Formats.size() ? Video_Formats[code] : Video_Formats[0];
}

// Code 5 has no rate here and gives 0, like 0 and everything above 7.
float Frame_Rate_Of(std::uint32_t code) {
    switch (code) {
    case 1:
        return 23.976F;
    case 2:
        return 24;
    case 3:
        return 25;
    case 4:
        return 29.97F;
    case 6:
        return 50;
    case 7:
        return 59.94F;
    default:
        return 0;
    }
}

// Ratios are rounded to three decimals, the precision they are filled with: code 3 is 16:9, or
// 1.778. Codes 0 and 1 give 0.
float Aspect_Ratio_Of(std::uint32_t code) {
    switch (code) {
    case 2:
        return 1.333F;
    case 3:
        return 1.778F;
    case 4:
        return 2.21F;
    default:
        return 0;
    }
}

// Only codes 1 and 3 give a count. Another code, such as 6, is traced as 0 channels and fills no
// "Channel(s)".
std::uint32_t Channel_Count_Of(std::uint32_t code) {
    return code == 1 ? 1 : code == 3 ? 2 : 0;
}

// Codes 1, 12 and 14 all report 48000, so the rate does not tell which of them was stored.
std::uint32_t Sampling_Rate_Of(std::uint32_t code) {
    switch (code) {
    case 1:
    case 12:
    case 14:
        return 48000;
    case 4:
        return 96000;
    case 5:
        return 192000;
    default:
        return 0;
    }
}

// Separates coding types that share the name "DTS": 0x85 and 0xA2 become "HD", 0x86 "MA", and 0x82
// keeps the bare name.
const char* Audio_Profile_Of(std::uint8_t coding_type) {
    switch (coding_type) {
    case 0x85:
    case 0xA2:
        return "HD";
    case 0x86:
        return "MA";
    default:
        return "";
    }
}

WideString Utf8(const char* text) {
    WideString value;
    value.Decode_Utf8(text);
    return value;
}

WideString Attribute_Number(std::uint64_t value) {
    return vosk::Make_WideString_Int64u(value);
}

} // namespace

// The result is a literal and never null, so callers may convert it unchecked. A type added here
// also needs a case in Get_Bdmv_Coding_Type_Kind if it is to make a stream.
const char* Get_Bdmv_Coding_Type_Name(std::uint8_t coding_type) {
    switch (coding_type) {
    case 0x01:
        return "MPEG-1 Video";
    case 0x02:
        return "MPEG-2 Video";
    case 0x03:
        return "MPEG-1 Audio";
    case 0x04:
        return "MPEG-2 Audio";
    case 0x1B:
    case 0x20:
        return "AVC";
    case 0x80:
        return "PCM";
    case 0x81:
        return "AC-3";
    case 0x82:
    case 0x85:
    case 0x86:
    case 0xA2:
        return "DTS";
    case 0x83:
        return "TrueHD";
    case 0x84:
    case 0xA1:
        return "E-AC-3";
    case 0x90:
        return "PGS";
    case 0x91:
        return "Interactive";
    case 0x92:
        return "Subtitle";
    case 0xEA:
        return "VC-1";
    default:
        return "";
    }
}

// Having a name does not imply having a stream: 0x91 is named "Interactive" but falls to None
// here.
StreamKind Get_Bdmv_Coding_Type_Kind(std::uint8_t coding_type) {
    switch (coding_type) {
    case 0x01:
    case 0x02:
    case 0x1B:
    case 0x20:
    case 0xEA:
        return StreamKind::Video;
    case 0x03:
    case 0x04:
    case 0x80:
    case 0x81:
    case 0x82:
    case 0x83:
    case 0x84:
    case 0x85:
    case 0x86:
    case 0xA1:
    case 0xA2:
        return StreamKind::Audio;
    case 0x90:
    case 0x92:
        return StreamKind::Text;
    default:
        return StreamKind::None;
    }
}

namespace {

// The fields of a Video stream made from an entry's attributes.
void Fill_Video_Entry(File__Analyze& parser, std::uint8_t coding_type, std::uint32_t format_code,
                      std::uint32_t rate_code) {
    const std::uint64_t position = parser.Create_Stream(StreamKind::Video);
    // No stream was created, so there is no position to fill.
    if (position == No_Value) return;
    const Video_Format& format = Video_Format_Of(format_code);
    parser.Fill_Field_By_Name(StreamKind::Video, position, "Format", Utf8(Get_Bdmv_Coding_Type_Name(coding_type)));
    if (format.Width) parser.Fill_Field_By_Name(StreamKind::Video, position, "Width", Attribute_Number(format.Width));
    if (format.Height)
        parser.Fill_Field_By_Name(StreamKind::Video, position, "Height", Attribute_Number(format.Height));
    if (*format.Interlacement)
        parser.Fill_Field_By_Name(StreamKind::Video, position, "Interlacement", Utf8(format.Interlacement));
    if (*format.Standard) parser.Fill_Field_By_Name(StreamKind::Video, position, "Standard", Utf8(format.Standard));
    const float rate = Frame_Rate_Of(rate_code);
    // Three decimals keep 23.976 distinct from 24.
    if (rate != 0) parser.Fill_Field_By_Name_Float32(StreamKind::Video, position, "FrameRate", rate, 3);
}

void Fill_Audio_Entry(File__Analyze& parser, std::uint8_t coding_type, std::uint32_t channel_code,
                      std::uint32_t rate_code) {
    const std::uint64_t position = parser.Create_Stream(StreamKind::Audio);
    if (position == No_Value) return;
    parser.Fill_Field_By_Name(StreamKind::Audio, position, "Format", Utf8(Get_Bdmv_Coding_Type_Name(coding_type)));
    const char* profile = Audio_Profile_Of(coding_type);
    // Most coding types have no profile, and the field is then not created at all.
    if (*profile) parser.Fill_Field_By_Name(StreamKind::Audio, position, "Format_Profile", Utf8(profile));
    if (const std::uint32_t channels = Channel_Count_Of(channel_code))
        parser.Fill_Field_By_Name(StreamKind::Audio, position, "Channel(s)", Attribute_Number(channels));
    if (const std::uint32_t rate = Sampling_Rate_Of(rate_code))
        parser.Fill_Field_By_Name(StreamKind::Audio, position, "SamplingRate", Attribute_Number(rate));
}

} // namespace

// One byte holds both codes. Format 6 with rate 1, for example, makes a 1920 by 1080 stream,
// "PPF", at 23.976.
void File_Bdmv::Read_STN_Video_Attributes() {
    std::uint32_t format = 0, rate = 0;
    Begin_BitReading();
    Read_Bits_UInt32(4, format, "format");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Video_Format_Of(format).Trace_Name);
    Read_Bits_UInt32(4, rate, "frame_rate");
    if (Trace_Active) Trace_FieldInfo_Add_Float32(Frame_Rate_Of(rate));
    End_BitReading();
    // Tested after the last read, so an entry that is cut short creates no stream from codes left
    // at zero.
    if (Is_Element_Usable()) Fill_Video_Entry(*this, Stream_Coding_Type, format, rate);
}

// One byte again: layout 3 with rate 5 makes a stream of 2 channels at 192000 Hz.
void File_Bdmv::Read_STN_Audio_Attributes() {
    std::uint32_t channels = 0, rate = 0;
    Begin_BitReading();
    Read_Bits_UInt32(4, channels, "channel_layout");
    if (Trace_Active) Trace_FieldInfo_Add_UInt32(Channel_Count_Of(channels), " channels");
    Read_Bits_UInt32(4, rate, "sampling_rate");
    if (Trace_Active) Trace_FieldInfo_Add_UInt32(Sampling_Rate_Of(rate), " Hz");
    End_BitReading();
    if (Is_Element_Usable()) Fill_Audio_Entry(*this, Stream_Coding_Type, channels, rate);
}

// Four 4-bit fields fill two bytes; the reserved one has to be consumed for bit reading to end on
// a byte boundary.
void File_Bdmv::Read_Clip_Video_Attributes() {
    std::uint32_t format = 0, rate = 0, aspect = 0;
    Begin_BitReading();
    Read_Bits_UInt32(4, format, "Format");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Video_Format_Of(format).Trace_Name);
    Read_Bits_UInt32(4, rate, "Frame rate");
    if (Trace_Active) Trace_FieldInfo_Add_Float32(Frame_Rate_Of(rate));
    Read_Bits_UInt32(4, aspect, "Aspect ratio");
    if (Trace_Active) Trace_FieldInfo_Add_Float32(Aspect_Ratio_Of(aspect));
    Skip_Bits_UInt8(4, "Reserved");
    End_BitReading();
    // A stream that is already there is kept as it is: the coded attributes serve only when none
    // has been made.
    if (!Is_Element_Usable() || Last_Stream_Kind != StreamKind::None) return;
    Fill_Video_Entry(*this, Stream_Coding_Type, format, rate);
    const float ratio = Aspect_Ratio_Of(aspect);
    // Checked again because Fill_Video_Entry may have made no stream. The ratio adds what the size
    // cannot tell: 720 by 480 is 1.5 in pixels, yet code 3 means it is shown at 1.778.
    if (ratio != 0 && Last_Stream_Kind == StreamKind::Video && Last_Stream_Position != No_Value)
        Fill_Field_By_Name_Float32(StreamKind::Video, Last_Stream_Position, "DisplayAspectRatio", ratio, 3, true);
}

// Takes one byte of codes and three of language. Unlike the video method, it goes on when a stream
// already exists, since the language is still wanted there.
void File_Bdmv::Read_Clip_Audio_Attributes() {
    std::uint32_t channels = 0, rate = 0;
    Begin_BitReading();
    Read_Bits_UInt32(4, channels, "Channel layout");
    if (Trace_Active) Trace_FieldInfo_Add_UInt32(Channel_Count_Of(channels), " channels");
    Read_Bits_UInt32(4, rate, "Sampling Rate");
    if (Trace_Active) Trace_FieldInfo_Add_UInt32(Sampling_Rate_Of(rate), " Hz");
    End_BitReading();
    WideString language;
    Read_Text_UTF8(3, language, "Language");
    if (Trace_Active) Trace_ElementInfo_Add_WideString(language);
    if (!Is_Element_Usable()) return;
    if (Last_Stream_Kind == StreamKind::None) Fill_Audio_Entry(*this, Stream_Coding_Type, channels, rate);
    // Deliberately not an else: it also serves the stream that the line above has just made. A
    // last stream of another kind gets no language.
    if (Last_Stream_Kind == StreamKind::Audio && Last_Stream_Position != No_Value)
        Fill_Field_By_Name(StreamKind::Audio, Last_Stream_Position, "Language", language);
}

// There are no format codes to read here, so a new stream gets its format from the coding type
// alone.
void File_Bdmv::Read_Clip_Text_Attributes() {
    // This type has one more byte ahead of the language, 4 in all instead of 3; left unread, it
    // would shift the language by one character.
    if (Stream_Coding_Type == 0x92) Skip_UInt8("Unknown");
    WideString language;
    Read_Text_UTF8(3, language, "Language");
    if (Trace_Active) Trace_ElementInfo_Add_WideString(language);
    if (!Is_Element_Usable()) return;
    if (Last_Stream_Kind == StreamKind::None) {
        // On failure the position is No_Value and the format is not filled.
        const std::uint64_t position = Create_Stream(StreamKind::Text);
        if (position != No_Value)
            Fill_Field_By_Name(StreamKind::Text, position, "Format",
                               Utf8(Get_Bdmv_Coding_Type_Name(Stream_Coding_Type)));
    }
    // Reached both for a stream made just above and for one that existed before, as with audio.
    if (Last_Stream_Kind == StreamKind::Text && Last_Stream_Position != No_Value)
        Fill_Field_By_Name(StreamKind::Text, Last_Stream_Position, "Language", language);
}

} // namespace orbicle
