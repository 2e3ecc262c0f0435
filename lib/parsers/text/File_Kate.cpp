/*
 * Reads the identification packet of a Kate stream, describes it as one Text stream and then asks
 * to finish. Each packet becomes one element. The payload method reads the fixed header while the
 * parser is not accepted and skips the packet once it is, so acceptance is the state that
 * separates the two paths.
 */
#include "parsers/text/File_Kate.h"

#include "WideString.h"

#include <cstring>
#include <string>

namespace orbicle {

namespace {

// The name of a category; any other category is shown as written.
const char16_t* Kate_Category_Name(const vosk::WideString& category) {
    // Codes are compared exactly, case included, so "sub" finds no name and null is returned.
    static const struct {
        const char16_t* Code;
        const char16_t* Name;
    } Names[] = {
        {u"CC", u"Closed caption"},
        {u"SUB", u"Subtitles"},
        {u"TAD", u"Textual audio descriptions"},
        {u"KTV", u"Karaoke"},
        {u"TIK", u"Ticker text"},
        {u"AR", u"Active regions"},
        {u"NB", u"Semantic annotations"},
        {u"META", u"Metadata, mostly machine-readable"},
        {u"TRX", u"Transcript"},
        {u"LRC", u"Lyrics"},
        {u"LIN", u"Linguistic markup"},
        {u"CUE", u"Cue points"},
        {u"K-SLD-I", u"Slides, as images"},
        {u"K-SLD-T", u"Slides, as text"},
    };
    for (const auto& entry : Names)
        if (category == entry.Code) return entry.Name;
    return nullptr;
}

} // namespace

File_Kate::File_Kate() {
    Parser_Label = "Kate";
    Blocks_Are_Whole = true;
}

File_Kate::~File_Kate() = default;

// One Ogg packet per element.
void File_Kate::Read_Element_Header() {
    Set_Header_Code_Named(0, "Packet");
    Set_Header_Size(Element_Data_Size);
}

void File_Kate::Read_Element_Payload() {
    if (Is_Accepted()) {
        Skip_Bytes(Getter_Bytes_Left(), "Data");
        return;
    }
    Label_Element("Identification");
    std::uint8_t major = 0;
    std::uint8_t minor = 0;
    std::uint8_t headers = 0;
    std::uint8_t encoding = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    // The fields up to the texts fill 32 bytes, so the language starts at byte 32 and the category
    // at byte 48. Each skip is needed to keep that position.
    Skip_UInt8("Signature");
    Skip_Bytes(7, "Signature");
    Skip_UInt8("Reserved");
    Read_UInt8(major, "version major");
    Read_UInt8(minor, "version minor");
    Read_UInt8(headers, "num headers");
    Read_UInt8(encoding, "text encoding");
    Skip_UInt8("directionality");
    Skip_UInt8("Reserved");
    Skip_UInt8("granule shift");
    Skip_UInt32_LE("Reserved");
    Read_UInt16_LE(width, "cw sh + canvas width");
    Read_UInt16_LE(height, "ch sh + canvas height");
    Skip_UInt32_LE("granule rate numerator");
    Skip_UInt32_LE("granule rate denominator");
    // Two 16-byte texts, each up to its first zero byte.
    vosk::WideString texts[2];
    const char* names[2] = {"Language", "Category"};
    for (int k = 0; k < 2; ++k) {
        // The text is taken straight from the buffer, so its 16 bytes must be known to be there
        // first.
        if (Getter_Bytes_Left() < 16) {
            Skip_Bytes(16, names[k]); // "Size is wrong"
            break;
        }
        const char* bytes = reinterpret_cast<const char*>(Buffer_Data + Buffer_Cursor + Element_Read_Offset);
        // A text that fills its 16 bytes has no zero byte, so the search is bounded.
        const std::size_t length = strnlen(bytes, 16);
        texts[k].Decode_Utf8_Range(bytes, 0, length);
        Skip_Bytes(16, names[k]);
    }
    // A header cut short leaves the parser unaccepted and creates no stream.
    if (!Is_Element_Usable()) return;

    Accept_Parser("Kate");
    const std::uint64_t position = Create_Stream(StreamKind::Text);
    Fill_Field_By_Name(StreamKind::Text, position, "Format", u"Kate");
    Fill_Field_By_Name(StreamKind::Text, position, "Codec", u"Kate");
    Fill_Field_By_Name(StreamKind::Text, position, "Language", texts[0]);
    const char16_t* category = Kate_Category_Name(texts[1]);
    Fill_Field_By_Name(StreamKind::Text, position, "Language_More", category ? vosk::WideString(category) : texts[1]);
    Request_Finish();
}

} // namespace orbicle
