/*
 * Reads the header of an OpenEXR image, or of each image in a numbered sequence, and fills the
 * General fields and those of one Image or Video stream. After the magic number and the version
 * field, the rest is taken as elements: named attributes up to an empty name, then the image data
 * as one element that is skipped. Test_Element_Header measures the name and type, and
 * Read_Element_Header and Read_Element_Payload rely on those lengths, so the three must run in
 * that order for each element. When another file follows, File_Header_Next sends the same methods
 * back to a version field.
 */
#include "parsers/image/File_Exr.h"

#include "config/Analysis_Config.h"

#include <cstring>

namespace orbicle {

namespace {

constexpr std::uint32_t Exr_Magic = 0x762F3101;
constexpr std::uint64_t Exr_File_Header_Size = 8;
// Attribute names and type names: 31 bytes, or 255 with the file's long-name flag.
constexpr std::uint64_t Exr_Short_Name_Maximum = 31;
constexpr std::uint64_t Exr_Long_Name_Maximum = 255;
constexpr std::uint64_t Exr_Maximum_Buffer = 0x4000000; // a whole file of a sequence is held for whole-file demux
// Marks a name whose closing zero byte is not in the buffer yet. It is larger than both name
// limits, so it cannot be mistaken for a permitted length.
constexpr std::uint64_t Exr_Not_Held = ~std::uint64_t(0);

// OpenEXR file layout, header compression attribute.
const char* Exr_Compression_Name(std::uint8_t value) {
    static const char* const Names[] = {"raw", "RLE", "ZIPS", "ZIP", "PIZ", "PXR24", "B44", "B44A"};
    // Values of 8 and above give an empty text, which keeps the table lookup in range.
    return value < 8 ? Names[value] : "";
}

} // namespace

File_Exr::File_Exr() {
    Parser_Label = "EXR";
    Value_Origin = 1;
}

void File_Exr::Handle_Discontinuity() {
    Set_Frame_From_Sequence_Offset();
}

std::int64_t File_Exr::Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t) {
    return Seek_In_File_Sequence(method, value);
}

// Only a top-level parser whose configuration lists more than one file hands its frames to the
// whole-buffer demux; otherwise there is nothing to wait for.
bool File_Exr::Is_Frame_Complete() {
    if (!Is_Sub_Parser && Per_File_Config && Per_File_Config->File_Names.size() > 1)
        return Demux_Whole_Buffer_As_Frame();
    return true;
}

// With fewer than 4 bytes held it returns false without rejecting, so the format stays undecided.
// Only four bytes that differ from the magic number reject the parser.
bool File_Exr::Test_File_Header() {
    if (Buffer_Cursor > Buffer_Length || Buffer_Length - Buffer_Cursor < 4) return false;
    const std::uint8_t* const bytes = Buffer_Data + Buffer_Cursor;
    const std::uint32_t magic = static_cast<std::uint32_t>(bytes[0]) << 24 |
                                static_cast<std::uint32_t>(bytes[1]) << 16 | static_cast<std::uint32_t>(bytes[2]) << 8 |
                                bytes[3];
    if (magic != Exr_Magic) {
        Reject_Parser();
        return false;
    }
    Accept_Parser();
    return true;
}

// A sub-parser gets a plain Image stream and no sequence search. At top level the stream is Video
// when the configuration lists several files or marks the file as referenced, otherwise Image; a
// missing configuration counts as zero files. FrameCount is the number of files, so a referenced
// single file gets none.
void File_Exr::Declare_Streams() {
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"EXR");
    if (Is_Sub_Parser) {
        Create_Stream(StreamKind::Image);
    } else {
        Detect_File_Sequence(24, vosk::WideString(), false);
        const std::uint64_t files = Per_File_Config ? Per_File_Config->File_Names.size() : 0;
        const StreamKind kind = files > 1 || (Per_File_Config && Per_File_Config->Get_File_IsReferenced())
                                    ? StreamKind::Video
                                    : StreamKind::Image;
        Create_Stream(kind);
        if (Source_Size != No_Value) Fill_Field_By_Name_UInt64(kind, 0, "StreamSize", Source_Size);
        if (kind == StreamKind::Video && files > 1) Fill_Field_By_Name_UInt64(kind, 0, "FrameCount", files);
    }
    Maximum_Element_Size = Exr_Maximum_Buffer;
}

void File_Exr::Read_File_Header() {
    Parse_Version_And_Flags();
}

// Consumes exactly the 8 bytes of Exr_File_Header_Size: 4 of magic number, 1 of version, 3 of
// flags. Long_Names is kept as a member because it sets the name limit for the attributes that
// follow.
void File_Exr::Parse_Version_And_Flags() {
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    Skip_UInt32_BE("Magic number");
    Read_UInt8(version, "Version field");
    Read_UInt24_LE(flags, "Flags");
    bool single_tile = false, non_image = false, multipart = false;
    Read_Flag_Bit(flags, 1, single_tile, "Single tile");
    Read_Flag_Bit(flags, 2, Long_Names, "Long name");
    Read_Flag_Bit(flags, 3, non_image, "Non-image");
    Read_Flag_Bit(flags, 4, multipart, "Multipart");
    if (!Is_Element_Usable()) return;

    // Later files of a sequence come through here too; the format fields are filled from the first
    // one only.
    if (Frame_Count == 0) {
        vosk::WideString text(u"Version ");
        text += vosk::Make_WideString_Int64u(version);
        Fill_Field_By_Name(StreamKind::General, 0, "Format_Version", text);
        Fill_Field_By_Name(Last_Stream_Kind, 0, "Format", u"EXR");
        Fill_Field_By_Name(Last_Stream_Kind, 0, "Format_Version", text);
        Fill_Field_By_Name(Last_Stream_Kind, 0, "Format_Profile", single_tile ? u"Tile" : u"Line");
        if (non_image) Fill_Field_By_Name(StreamKind::General, 0, "Deep", u"Yes");
        if (multipart) Fill_Field_By_Name(StreamKind::General, 0, "Multipart", u"Yes");
    }
    ++Frame_Count;
    if (Frame_Number != No_Value) ++Frame_Number;
    // Where the current file ends in the source. It gives the image data its size and later tells
    // whether another file follows.
    End_Offset = Per_File_Config && Per_File_Config->File_Current_End_Offset != No_Value
                     ? Per_File_Config->File_Current_End_Offset
                     : Source_Size;
}

// Returns the length without the closing zero. With the limit of 31, a 31-byte name gives 31,
// while a 32nd non-zero byte stops the count at 32, which callers refuse as too long. Counting
// never goes further, so a damaged name cannot cause a scan of the whole buffer.
std::uint64_t File_Exr::Count_Name_Bytes(std::uint64_t offset) const {
    const std::uint64_t maximum = Long_Names ? Exr_Long_Name_Maximum : Exr_Short_Name_Maximum;
    std::uint64_t count = 0;
    while (offset + count < Buffer_Length) {
        if (Buffer_Data[offset + count] == 0) return count;
        if (++count > maximum) return count;
    }
    return Exr_Not_Held;
}

bool File_Exr::Test_Element_Header() {
    if (File_Header_Next) return Buffer_Length - Buffer_Cursor >= Exr_File_Header_Size;
    const std::uint64_t maximum = Long_Names ? Exr_Long_Name_Maximum : Exr_Short_Name_Maximum;
    Name_Length = Count_Name_Bytes(Buffer_Cursor);
    // A name or type longer than allowed ends the reading of attributes: nothing after it is trusted.
    if (Name_Length == Exr_Not_Held || Name_Length > maximum) return false;
    // An empty name closes the attribute list; no type or size follows it, so Type_Length is left
    // as it was.
    if (Name_Length == 0) return true;
    Type_Length = Count_Name_Bytes(Buffer_Cursor + Name_Length + 1);
    if (Type_Length == Exr_Not_Held || Type_Length > maximum) return false;
    // The 4-byte size and at least one byte of the value are held.
    return Buffer_Length - Buffer_Cursor > Name_Length + Type_Length + 6;
}

void File_Exr::Read_Element_Header() {
    if (File_Header_Next) {
        Set_Header_Code_Named(1, "File Header");
        Set_Header_Size(Exr_File_Header_Size);
        return;
    }
    if (Name_Length == 0) {
        Set_Header_Code_Named(0, "Image data");
        // Offset tables and pixels are jumped over, whatever their size.
        Payload_Must_Be_Whole = false;
        // The element runs from the empty name's zero byte to the end of the current file: with an
        // end of 1000000 and a position of 400 it is 999600 bytes. Without a usable end it covers
        // just the bytes held.
        const std::uint64_t position = Source_Offset + Buffer_Cursor;
        Set_Header_Size(End_Offset != No_Value && End_Offset > position ? End_Offset - position
                                                                        : Buffer_Length - Buffer_Cursor);
        return;
    }
    // Must be set again for each attribute, since the image data of a previous file turned it off.
    Payload_Must_Be_Whole = true;
    std::uint32_t size = 0;
    Read_Bytes_AsString(Name_Length, Attribute_Name, "name");
    Skip_UInt8("zero");
    Read_Bytes_AsString(Type_Length, Attribute_Type, "type");
    Skip_UInt8("zero");
    Read_UInt32_LE(size, "size");
    vosk::WideString title;
    title.Decode_Latin1(Attribute_Name.c_str());
    Set_Header_Code_Named_Wide(0, title);
    // The size covers name, type, zeros and value: a one-byte "compression" attribute of type
    // "compression" gives 11 + 11 + 6 + 1 = 29. The sum is made in 64 bits, so a huge value size
    // does not wrap.
    Set_Header_Size(Name_Length + Type_Length + 6 + static_cast<std::uint64_t>(size));
}

// Both must match; a known name with another type is skipped like an unknown attribute.
bool File_Exr::Is_Attribute(const char* name, const char* type) const {
    return Attribute_Name == name && Attribute_Type == type;
}

void File_Exr::Read_Element_Payload() {
    const std::uint64_t size = Element_Data_Size - Element_Read_Offset;
    if (File_Header_Next) {
        File_Header_Next = false;
        Parse_Version_And_Flags();
        return;
    }
    if (Name_Length == 0) {
        Skip_Bytes(size, "data");
        // All attributes of the file have been read by now. The fill runs once, at the first image
        // data reached.
        if (!Is_Filled()) Run_Fill();
        if (Per_File_Config && Per_File_Config->Get_File_ParseSpeed() < 1) {
            Request_Finish();
            return;
        }
        // The next file of a sequence begins with its own version field.
        if (End_Offset != No_Value && Source_Size != No_Value && End_Offset < Source_Size)
            File_Header_Next = true;
        else
            Request_Finish();
        return;
    }

    const StreamKind kind = Last_Stream_Kind;
    if (Is_Attribute("channels", "chlist")) {
        Parse_Channel_List();
    } else if (Is_Attribute("comments", "string")) {
        vosk::WideString value;
        Read_Text_UTF8(size, value, "value");
        if (Is_First_Image()) Fill_Field_By_Name(StreamKind::General, 0, "Comment", value);
    } else if (Is_Attribute("compression", "compression") && size == 1) {
        Parse_Compression();
    } else if (Is_Attribute("dataWindow", "box2i") && size == 16) {
        // The data window is stepped over without being kept; Width and Height come from the
        // display window.
        Skip_UInt32_LE("xMin");
        Skip_UInt32_LE("yMin");
        Skip_UInt32_LE("xMax");
        Skip_UInt32_LE("yMax");
    } else if (Is_Attribute("displayWindow", "box2i") && size == 16) {
        std::uint32_t x_min = 0, y_min = 0, x_max = 0, y_max = 0;
        Read_UInt32_LE(x_min, "xMin");
        Read_UInt32_LE(y_min, "yMin");
        Read_UInt32_LE(x_max, "xMax");
        Read_UInt32_LE(y_max, "yMax");
        // The corners are signed; a window whose maximum is below its minimum has no size.
        const auto width =
            static_cast<std::int64_t>(static_cast<std::int32_t>(x_max)) - static_cast<std::int32_t>(x_min) + 1;
        const auto height =
            static_cast<std::int64_t>(static_cast<std::int32_t>(y_max)) - static_cast<std::int32_t>(y_min) + 1;
        if (Is_Element_Usable() && Is_First_Image()) {
            if (width > 0) Fill_Field_By_Name_Int64(kind, 0, "Width", width);
            if (height > 0) Fill_Field_By_Name_Int64(kind, 0, "Height", height);
        }
    } else if (Is_Attribute("framesPerSecond", "rational") && size == 8) {
        std::uint32_t numerator = 0, denominator = 0;
        Read_UInt32_LE(numerator, "n");
        Read_UInt32_LE(denominator, "d");
        // Every file of a sequence may tell the rate; the first one that does holds it (a field filled again
        // would list the value once per file).
        if (Is_Element_Usable() && denominator != 0 && Query_Field_By_Name_Ref(kind, 0, "FrameRate").empty())
            Fill_Field_By_Name_Float32(kind, 0, "FrameRate",
                                       static_cast<float>(numerator) / static_cast<float>(denominator), 3);
    } else if (Is_Attribute("pixelAspectRatio", "float") && size == 4) {
        float ratio = 0;
        Read_Float32_LE(ratio, "value");
        if (Is_Element_Usable() && Is_First_Image())
            Fill_Field_By_Name_Float32(kind, 0, "PixelAspectRatio", ratio == 0 ? 1.0F : ratio, 3);
    } else if (Is_Attribute("timeCode", "timecode") && size == 8) {
        Parse_Time_Code();
    } else {
        Skip_Bytes(size, "value");
    }
}

void File_Exr::Parse_Channel_List() {
    // The list ends with a single zero byte, which the + 1 leaves unread. Channels "B", "G" and
    // "R" take 18 bytes each (name, zero, 16 fixed), so a 55-byte value stops at offset 54.
    while (Element_Read_Offset + 1 < Element_Data_Size) {
        Push_Element_Named("channel");
        const std::uint64_t length = Count_Bytes_Before_Nul(Element_Data_Size - Element_Read_Offset);
        std::string name;
        Read_Bytes_AsString(length, name, "name");
        if (Trace_Level >= 1 && Trace_Active) Trace_ElementInfo_Add_String(name);
        // Steps over the name's closing zero, but never past the end of the element.
        if (Element_Read_Offset < Element_Data_Size) ++Element_Read_Offset;
        Skip_UInt32_LE("pixel type");
        Skip_UInt8("pLinear");
        Skip_UInt24_LE("reserved");
        Skip_UInt32_LE("xSampling");
        Skip_UInt32_LE("ySampling");
        Pop_Element();
        if (!Is_Element_Usable()) break;
    }
}

void File_Exr::Parse_Compression() {
    std::uint8_t value = 0;
    Read_UInt8(value, "value");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Exr_Compression_Name(value));
    if (Is_Element_Usable() && Is_First_Image())
        Fill_Field_By_Name_Text(Last_Stream_Kind, 0, "Format_Compression", Exr_Compression_Name(value));
}

void File_Exr::Parse_Time_Code() {
    std::uint32_t w = 0;
    Read_UInt32_LE(w, "timeAndFlags");
    Skip_UInt32_LE("userData");
    if (!Is_Element_Usable()) return;
    // SMPTE ST 12-1 binary groups as OpenEXR stores them: units and tens of each component.
    const auto component = [w](unsigned units_at, unsigned tens_at, unsigned tens_bits, std::uint32_t invalid) {
        const std::uint32_t units = w >> units_at & 0x0F;
        const std::uint32_t tens = w >> tens_at & ((1u << tens_bits) - 1);
        return units > 9 ? invalid : units + 10 * tens;
    };
    const std::uint32_t hours = component(24, 28, 2, 0xFFFFFFFF);
    const std::uint32_t minutes = component(16, 20, 3, 255);
    const std::uint32_t seconds = component(8, 12, 3, 255);
    const std::uint32_t frames = component(0, 4, 2, 0xFFFFFFFF);
    std::uint8_t flags = 0;
    if (w & 0x40) flags |= vosk::Smpte_Timecode::Flag_Drop_Frame;
    if (w & 0x8000) flags |= vosk::Smpte_Timecode::Flag_Field_Counting;
    const vosk::Smpte_Timecode timecode =
        vosk::Smpte_Timecode::Construct_From_Fields(hours, minutes, seconds, frames, 99, flags);
    const std::string text = timecode.Format_Text();
    // The first file's time code is the sequence's start.
    if (!text.empty() && Query_Field_By_Name_Ref(Last_Stream_Kind, 0, "TimeCode").empty())
        Fill_Field_By_Name_String(Last_Stream_Kind, 0, "TimeCode", text);
}

} // namespace orbicle
