// Text, subtitle and timed-metadata sample entries: the QuickTime text description ("text"), the 3GPP timed-text
// entry (3GPP TS 26.245, "tx3g" with its font table), the XML subtitle entry (ISO/IEC 14496-30, "stpp") and the
// QuickTime timed-metadata entry ("mebx", a table of keys, each a declaration and a data type).
#include "parsers/container/mpeg4/File_Mpeg4.h"

#include "Byte_Order.h"
#include "config/Global_Config.h"
#include "parsers/shared/Stream_Parsers.h"

#include <algorithm>
#include <cstring>

namespace orbicle {

namespace {

using vosk::Four_CC;

// The data types of the well-known namespace (QuickTime File Format, "Well-known types").
struct Data_Type_Name {
    std::uint32_t Value;
    const char* Name;
};

constexpr Data_Type_Name Data_Type_Names[] = {
    {0, "reserved"},
    {1, "UTF-8"},
    {2, "UTF-16"},
    {3, "S/JIS"},
    {4, "UTF-8 sort"},
    {5, "UTF-16 sort"},
    {13, "JPEG"},
    {14, "PNG"},
    {21, "BE Signed Integer"},
    {22, "BE Unsigned Integer"},
    {23, "BE Float32"},
    {24, "BE Float64"},
    {27, "BMP"},
    {28, "QuickTime Metadata atom"},
    {65, "8-bit Signed Integer"},
    {66, "BE 16-bit Signed Integer"},
    {67, "BE 32-bit Signed Integer"},
    {70, "BE PointF32"},
    {71, "BE DimensionsF32"},
    {72, "BE RectF32"},
    {74, "BE 64-bit Signed Integer"},
    {75, "8-bit Unsigned Integer"},
    {76, "BE 16-bit Unsigned Integer"},
    {77, "BE 32-bit Unsigned Integer"},
    {78, "BE 64-bit Unsigned Integer"},
    {79, "AffineTransformF64"},
};

const char* Data_Type_Text(std::uint32_t value) {
    for (const Data_Type_Name& entry : Data_Type_Names)
        if (entry.Value == value) return entry.Name;
    return "";
}

} // namespace

bool File_Mpeg4::Skip_Entry_Of_TimeCode_Track() {
    if (!Track(Track_ID_Current).TimeCode) return false;
    Skip_Box_Rest("Data (time code with other sample descriptions in the same track is not supported)");
    return true;
}

void File_Mpeg4::Add_Text_Parser(std::unique_ptr<File__Analyze> parser) {
    if (!parser) return;
    Mpeg4_Track& track = Track(Track_ID_Current);
    track.Parsers.push_back(std::move(parser));
    Start_Track_Parsers(track);
}

// ---------------------------------------------------------------------------------------------------------------
// QuickTime text sample description

void File_Mpeg4::Box_text() {
    if (Skip_Entry_Of_TimeCode_Track()) return;
    Label_Element("Text (Apple)");
    Skip_UInt32_BE("Reserved");
    Skip_UInt16_BE("Reserved");
    Skip_UInt16_BE("Data reference index");
    std::uint32_t flags = 0;
    Read_UInt32_BE(flags, "Display flags");
    Skip_Flag_Bit(flags, 1, "Don't auto scale");
    Skip_Flag_Bit(flags, 3, "Use movie background color");
    Skip_Flag_Bit(flags, 5, "Scroll in");
    Skip_Flag_Bit(flags, 6, "Scroll out");
    Skip_Flag_Bit(flags, 7, "Horizontal scroll");
    Skip_Flag_Bit(flags, 8, "Reverse scroll");
    Skip_Flag_Bit(flags, 9, "Continuous scroll");
    Skip_Flag_Bit(flags, 12, "Drop shadow");
    Skip_Flag_Bit(flags, 13, "Anti-alias");
    Skip_Flag_Bit(flags, 14, "Key text");
    Skip_UInt32_BE("Text justification");
    Skip_UInt16_BE("Background color (Red)");
    Skip_UInt16_BE("Background color (Green)");
    Skip_UInt16_BE("Background color (Blue)");
    Push_Element_Named("Default text box");
    Skip_UInt16_BE("top");
    Skip_UInt16_BE("left");
    Skip_UInt16_BE("bottom");
    Skip_UInt16_BE("right");
    Pop_Element();
    Skip_UInt64_BE("Reserved");
    Skip_UInt16_BE("Font number");
    std::uint16_t face = 0;
    Read_UInt16_BE(face, "Font face");
    Skip_Flag_Bit(face, 0, "Bold");
    Skip_Flag_Bit(face, 1, "Italic");
    Skip_Flag_Bit(face, 2, "Underline");
    Skip_Flag_Bit(face, 3, "Outline");
    Skip_Flag_Bit(face, 4, "Shadow");
    Skip_Flag_Bit(face, 5, "Condense");
    Skip_Flag_Bit(face, 6, "Extend");
    Skip_UInt8("Reserved");
    Skip_UInt8("Reserved");
    Skip_UInt16_BE("Foreground color (Red)");
    Skip_UInt16_BE("Foreground color (Green)");
    Skip_UInt16_BE("Foreground color (Blue)");
    std::uint8_t name_size = 0;
    Read_UInt8(name_size, "Text name size");
    Skip_Text_UTF8(name_size, "Text name");
    if (!Is_Element_Usable() || Last_Stream_Kind == StreamKind::None) return;

    const StreamKind kind = Last_Stream_Kind;
    const std::uint64_t position = Last_Stream_Position;
    Apply_CodecID_Table(u"text", kind, position, Global_Config::Container_Mpeg4, kind);
    Fill_Field_By_Name(kind, position, "Codec", u"text", true);
    Fill_Field_By_Name(kind, position, "Format", u"Timed Text", true);
    Add_Text_Parser(Make_TimedText_Parser(Track(Track_ID_Current).Is_Chapter_Track));
}

// ---------------------------------------------------------------------------------------------------------------
// 3GPP timed text

void File_Mpeg4::Box_tx3g() {
    if (Skip_Entry_Of_TimeCode_Track()) return;
    Label_Element("Text");
    // Some writers give the text box four 8-bit values; the font table then starts 4 bytes earlier.
    const std::uint8_t* const payload = Buffer_Data + Buffer_Cursor;
    const bool short_text_box = Getter_Bytes_Left() > 42 && std::memcmp(payload + 38, "ftab", 4) == 0;

    Skip_UInt32_BE("Reserved");
    Skip_UInt16_BE("Reserved");
    Skip_UInt16_BE("Data reference index");
    std::uint32_t flags = 0;
    Read_UInt32_BE(flags, "displayFlags");
    Skip_Flag_Bit(flags, 5, "Scroll in");
    Skip_Flag_Bit(flags, 6, "Scroll out");
    Skip_Flag_Bit(flags, 7, "Horizontal scroll");
    Skip_Flag_Bit(flags, 8, "Reverse scroll");
    Skip_Flag_Bit(flags, 10, "Continuous karaoke");
    Skip_Flag_Bit(flags, 17, "write text vertically");
    Skip_Flag_Bit(flags, 18, "fill text region");
    Skip_Flag_Bit(flags, 29, "vertical placement");
    Skip_Flag_Bit(flags, 30, "some samples are forced");
    Skip_Flag_Bit(flags, 31, "all samples are forced");
    Skip_UInt8("horizontal-justification");
    Skip_UInt8("vertical-justification");
    Skip_UInt8("background-color-rgba (red)");
    Skip_UInt8("background-color-rgba (green)");
    Skip_UInt8("background-color-rgba (blue)");
    Skip_UInt8("background-color-rgba (alpha)");
    Push_Element_Named("default-text-box");
    for (const char* side : {"top", "left", "bottom", "right"}) {
        if (short_text_box)
            Skip_UInt8(side);
        else
            Skip_UInt16_BE(side);
    }
    Pop_Element();
    Push_Element_Named("default-style");
    Skip_UInt16_BE("startChar");
    Skip_UInt16_BE("endChar");
    Skip_UInt16_BE("font-ID");
    Skip_UInt8("face-style-flags");
    Skip_UInt8("font-size");
    Skip_UInt8("text-color-rgba (red)");
    Skip_UInt8("text-color-rgba (green)");
    Skip_UInt8("text-color-rgba (blue)");
    Skip_UInt8("text-color-rgba (alpha)");
    Pop_Element();
    if (!Is_Element_Usable() || Last_Stream_Kind == StreamKind::None) return;

    const StreamKind kind = Last_Stream_Kind;
    const std::uint64_t position = Last_Stream_Position;
    Apply_CodecID_Table(u"tx3g", kind, position, Global_Config::Container_Mpeg4, kind);
    Mpeg4_Track& track = Track(Track_ID_Current);
    track.Forced_Some = (flags >> 30) & 1;
    track.Forced_All = (flags >> 31) & 1;
    Fill_Field_By_Name(kind, position, "Codec", u"tx3g", true);
    Fill_Field_By_Name(kind, position, "Format", u"Timed Text", true);
    Add_Text_Parser(Make_TimedText_Parser(track.Is_Chapter_Track));
}

void File_Mpeg4::Box_ftab() {
    Label_Element("Font table");
    // A 15-byte table is only taken as one when it reads as one font of a 10-byte name.
    if (Getter_Bytes_Left() == 15) {
        const std::uint8_t* const payload = Buffer_Data + Buffer_Cursor;
        if (vosk::Read_UInt16_BE(payload) != 1 || vosk::Read_UInt16_BE(payload + 4) != 10) {
            Skip_Box_Rest("Unknown");
            return;
        }
    }
    std::uint16_t declared = 0;
    Read_UInt16_BE(declared, "entry-count");
    std::uint64_t count = declared;
    Clamp_Count_To_Element(count, Getter_Bytes_Left(), 3, "entry_count");
    for (std::uint64_t i = 0; i < count && Is_Element_Usable(); ++i) {
        Skip_UInt16_BE("font-ID");
        std::uint8_t length = 0;
        Read_UInt8(length, "font-name-length");
        Skip_Text_UTF8(length, "font-name");
    }
}

// ---------------------------------------------------------------------------------------------------------------
// XML subtitles

void File_Mpeg4::Box_stpp() {
    if (Skip_Entry_Of_TimeCode_Track()) return;
    Label_Element("Subtitle (stpp)");
    Skip_UInt32_BE("Reserved");
    Skip_UInt16_BE("Reserved");
    Skip_UInt16_BE("Data reference index");
    std::string name_space;
    Read_Bytes_AsString(Count_Bytes_Before_Nul(Getter_Bytes_Left()), name_space, "namespace");
    if (Getter_Bytes_Left()) Skip_UInt8("zero");
    for (const char* name : {"schema_location", "image_mime_type"}) {
        Skip_Text_UTF8(Count_Bytes_Before_Nul(Getter_Bytes_Left()), name);
        if (Getter_Bytes_Left()) Skip_UInt8("zero");
    }
    if (!Is_Element_Usable() || Last_Stream_Kind == StreamKind::None) return;

    const StreamKind kind = Last_Stream_Kind;
    const std::uint64_t position = Last_Stream_Position;
    Apply_CodecID_Table(u"stpp", kind, position, Global_Config::Container_Mpeg4, kind);
    Fill_Field_By_Name(kind, position, "Codec", u"stpp", true);
    // SMPTE-TT, or a document of the W3C TTML namespace itself.
    if (name_space.find("smpte-tt") == std::string::npos && name_space.find("w3.org/ns/ttml") == std::string::npos)
        return;
    Fill_Field_By_Name(kind, position, "Format", u"TTML", true);
    Add_Text_Parser(Make_Ttml_Parser());
}

// ---------------------------------------------------------------------------------------------------------------
// QuickTime timed metadata

void File_Mpeg4::Box_mebx() {
    if (Skip_Entry_Of_TimeCode_Track()) return;
    Mpeg4_Track& track = Track(Track_ID_Current);
    if (Last_Stream_Kind != StreamKind::Other) {
        Create_Stream(StreamKind::Other);
        track.Stream_Kind = StreamKind::Other;
        track.Stream_Pos = Last_Stream_Position;
    }
    const vosk::WideString code_text =
        vosk::WideString().Format_Code4(static_cast<std::uint32_t>(Current_Element_Code));
    Apply_CodecID_Table(code_text, StreamKind::Other, Last_Stream_Position, Global_Config::Container_Mpeg4,
                        StreamKind::Other);
    Label_Element("Timed Metadata Sample");
    Skip_UInt48_BE("Reserved");
    Skip_UInt16_BE("Data reference index");
    Mark_Element_As_Container();
}

void File_Mpeg4::Box_keys_xxxx_keyd() {
    Skip_CharCode4("key_namespace");
    std::string value;
    Read_Bytes_AsString(Getter_Bytes_Left(), value, "key_value");
    if (!Is_Element_Usable()) return;
    vosk::WideString name;
    name.Decode_Utf8(value);
    Fill_Field_By_Name(Last_Stream_Kind, Last_Stream_Position, "Key", name);
}

void File_Mpeg4::Box_PHDR_keyd() {
    Skip_CharCode4("key_namespace");
    Skip_Bytes(Getter_Bytes_Left(), "key_value");
    // Each sample is a series of boxes; the Dolby Vision metadata parser is fed the body of its "PHDR" box.
    Mpeg4_Track& track = Track(Track_ID_Current);
    track.Sample_Box_Type = Four_CC("PHDR");
    std::unique_ptr<File__Analyze> parser = Make_DolbyVisionMetadata_Parser();
    if (!parser) return;
    const std::uint64_t code = Current_Element_Code;
    Current_Element_Code = Track_ID_Current;
    Start_Sub_Parser(parser.get());
    Current_Element_Code = code;
    track.Parsers.push_back(std::move(parser));
    Media_Data_Wanted = true;
}

void File_Mpeg4::Box_dtyp() {
    std::uint32_t name_space = 0;
    Read_UInt32_BE(name_space, "datatype_namespace");
    if (name_space == 0) {
        std::uint32_t type = 0;
        Read_UInt32_BE(type, "datatype_array");
        Trace_FieldInfo_Add_Text(Data_Type_Text(type));
    } else if (name_space == 1) {
        Skip_Text_UTF8(Getter_Bytes_Left(), "datatype_array");
    } else {
        Skip_Box_Rest("datatype_array");
    }
}

} // namespace orbicle
