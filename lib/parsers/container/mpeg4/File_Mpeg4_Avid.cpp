// Avid atoms of a video sample entry (alpha coding, colour sampling, field ordering, progressive flag and
// resolution coding), as Avid's QuickTime codecs write them after the image description. They are read for the
// trace; the field count of the resolution atom gives the scan type.
#include "parsers/container/mpeg4/File_Mpeg4.h"

namespace orbicle {

namespace {

// Any count other than 1 or 2 gives null, not an empty text, so the callers test the pointer
// before they add to the trace or fill a field: 2 gives "Interlaced", 0 or 3 gives nothing.
const char* Fields_Text(std::uint32_t fields) {
    return fields == 1 ? "Progressive" : fields == 2 ? "Interlaced" : nullptr;
}

} // namespace

// The five box methods call this straight after labelling the element. It consumes two
// four-character codes, 8 bytes, so their own fields start at payload offset 8.
void File_Mpeg4::Read_Avid_Tag_Version() {
    Skip_CharCode4("Tag");
    Skip_CharCode4("Version");
}

void File_Mpeg4::Box_AALP() {
    Label_Element("Avid Alpha Coding Type");
    Read_Avid_Tag_Version();
    std::uint32_t types = 0;
    Read_UInt32_BE(types, "Number of types");
    std::uint64_t count = types;
    // The count is a 32-bit number from the file. It is limited by the bytes left, at 4 bytes for
    // a code, before it drives the loop, or a huge value in a tiny box would keep the loop
    // turning.
    Clamp_Count_To_Element(count, Getter_Bytes_Left(), 4, "Number_of_types");
    for (std::uint64_t k = 0; k < count; ++k)
        Skip_CharCode4("Encoding type");
}

void File_Mpeg4::Box_ACLR() {
    Label_Element("Avid Color Sampling Type");
    Read_Avid_Tag_Version();
    Skip_UInt32_BE("YUV range");
    Skip_UInt32_BE("Reserved");
}

void File_Mpeg4::Box_AORD() {
    Label_Element("Avid Ordering Type");
    Read_Avid_Tag_Version();
    Skip_UInt32_BE("Field structure ordering");
    Skip_UInt32_BE("Field time ordering");
    Skip_UInt32_BE("Field display ordering");
    Skip_UInt32_BE("Byte ordering");
    Skip_UInt32_BE("Reserved");
}

void File_Mpeg4::Box_APRG() {
    Label_Element("Avid Progressive Type");
    Read_Avid_Tag_Version();
    std::uint32_t fields = 0;
    Read_UInt32_BE(fields, "Number of fields");
    if (const char* text = Fields_Text(fields)) Trace_FieldInfo_Add_Text(text);
    Skip_UInt32_BE("Reserved");
}

void File_Mpeg4::Box_ARES() {
    Label_Element("Avid Resolution Coding Type");
    Read_Avid_Tag_Version();
    Skip_UInt32_BE("Compression ID");
    Skip_UInt32_BE("Field width");
    Skip_UInt32_BE("Field height");
    std::uint32_t fields = 0;
    Read_UInt32_BE(fields, "Number of fields");
    if (const char* text = Fields_Text(fields)) Trace_FieldInfo_Add_Text(text);
    Skip_UInt32_BE("Number of black lines");
    Skip_UInt32_BE("Video format");
    Skip_UInt32_BE("Compression table ID");
    Skip_UInt32_BE("Render min scale factor (part 1)");
    Skip_UInt32_BE("Render min scale factor (part 2)");
    Skip_UInt32_BE("Render min scale factor (part 3)");
    Skip_Text_ISO_8859_1(32, "Name");
    Skip_Text_ISO_8859_1(32, "Format");

    // The box belongs to the video stream made last, at index videos - 1. With no video stream
    // that subtraction would wrap around in 64 bits, hence the test for zero below.
    const std::uint64_t videos = Count_Streams(StreamKind::Video);
    if (const char* text = Fields_Text(fields); text && videos != 0)
        Fill_Field_By_Name(StreamKind::Video, videos - 1, "ScanType", vosk::WideString().Decode_Utf8(text), true);
}

} // namespace orbicle
