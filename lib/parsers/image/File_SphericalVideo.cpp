/*
 * Looks for an rdf:SphericalVideo element in the bytes held and turns it into a spatial Video
 * stream, all within the header test, so no separate payload step follows. On its own the parser
 * first checks the start of the data and the root name, then waits for the complete document; as a
 * sub-parser it skips those checks and scans at once. An outer loop searches for the element and
 * an inner loop turns its children into fields. A scanner result below zero means nothing is left
 * at that level, one above zero stops the parse and keeps the fields filled so far.
 */
#include "parsers/image/File_SphericalVideo.h"

#include "parsers/shared/Stereo_Mode_Names.h"

#include "Xml_Tokenizer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

namespace orbicle {

namespace {

using vosk::Xml_Scanner;
using vosk::Xml_Span;

// Callback for Xml_Decode_Entities: output must point to a std::string, and each decoded piece is
// added to what it already holds.
void Append_Decoded_Text(void* output, const char* bytes, std::size_t count) {
    static_cast<std::string*>(output)->append(bytes, count);
}

struct Stereo_Mode {
    const char* Value;
    std::uint64_t Code; // Matroska StereoMode
};

// "mono" (0) fills nothing; values not listed are shown as they are.
constexpr Stereo_Mode Stereo_Modes[] = {{"mono", 0}, {"left-right", 1}, {"top-bottom", 3}};

constexpr const char* Namespace_Prefix = "GSpherical:";

} // namespace

File_SphericalVideo::File_SphericalVideo() {
    Parser_Label = "Spherical Video";
}

bool File_SphericalVideo::Test_File_Header() {
    const std::uint64_t start = std::min(Buffer_Cursor, Buffer_Length);
    if (!Is_Sub_Parser) {
        // As every XML trial: data whose first byte after a byte-order mark and blanks is not "<" is refused at
        // once; a document is read only when the whole file is held.
        std::uint64_t first = start;
        if (Buffer_Length - first >= 3 && std::memcmp(Buffer_Data + first, "\xEF\xBB\xBF", 3) == 0) first += 3;
        // strchr also finds the terminating zero of its own list, so a zero byte has to be
        // excluded or it would pass as a blank.
        while (first < Buffer_Length && std::strchr(" \t\r\n", Buffer_Data[first]) && Buffer_Data[first] != 0)
            ++first;
        if (first < Buffer_Length && Buffer_Data[first] != '<') {
            Reject_Parser("Spherical Video");
            return false;
        }
        // The root is looked at before the whole file is held: a document of another root is refused at its start.
        vosk::Xml_Root look;
        if (!Look_Xml_Root(look)) return false;
        if (look.Name != "rdf:SphericalVideo") {
            Reject_Parser("Spherical Video");
            return false;
        }
        // Returning false without a rejection asks for more data. With an unknown size this wait
        // is impossible, so the scan goes ahead with what is held.
        if (Source_Size != No_Value && Source_Offset + Buffer_Length < Source_Size) return false;
    }
    // The scanner takes a 32-bit length; capping here keeps a larger buffer from wrapping to a
    // small count.
    const std::uint64_t held =
        std::min<std::uint64_t>(Buffer_Length - start, std::numeric_limits<std::uint32_t>::max());
    Xml_Scanner scanner;
    if (scanner.Init(Buffer_Data + start, static_cast<std::uint32_t>(held)) > 0) return false;

    Xml_Span name;
    for (;;) {
        const int result = scanner.Next_Element(name);
        if (result < 0) {
            Element_Read_Offset = held;
            return true;
        }
        if (result > 0) return true;
        if (vosk::Xml_Span_Compare_Text(name, "rdf:SphericalVideo") != 0) continue;

        Accept_Parser("Spherical Video");
        Fill_Field_By_Name(StreamKind::General, 0, "Format", u"Spherical Video");
        Create_Stream(StreamKind::Video);
        Fill_Field_By_Name(StreamKind::Video, 0, "Spatial", u"Yes", true);
        Fill_Field_By_Name(StreamKind::Video, 0, "Spatial Format", u"Spherical Video");
        if (scanner.Enter_Element() > 0) return false;
        for (;;) {
            Xml_Span child;
            const int next = scanner.Next_Element(child);
            if (next < 0) break;
            if (next > 0) return true;
            Xml_Span text;
            const int got = scanner.Get_Value(text);
            if (got > 0) return true;
            // A child without text gives no field, but the children after it are still read.
            if (got < 0 || text.Length == 0) continue;
            std::string value;
            vosk::Xml_Decode_Entities(&value, text, &Append_Decoded_Text);
            std::string child_name(child.Data ? child.Data : "", child.Length);
            // "GSpherical:ProjectionType" becomes "ProjectionType" here and ends as the field
            // "Spatial ProjectionType".
            if (child_name.compare(0, std::strlen(Namespace_Prefix), Namespace_Prefix) == 0)
                child_name.erase(0, std::strlen(Namespace_Prefix));
            vosk::WideString wide;
            wide.Decode_Utf8(value);
            if (child_name == "StereoMode") {
                const Stereo_Mode* mode = nullptr;
                for (const Stereo_Mode& entry : Stereo_Modes)
                    if (value == entry.Value) mode = &entry;
                // "mono" leaves both multi-view fields unset. "left-right" gives a count of 2 and
                // the layout name of code 1; an unlisted value also gives 2, with its own text as
                // the layout.
                if (mode && mode->Code == 0) continue;
                Fill_Field_By_Name(StreamKind::Video, 0, "MultiView_Count", u"2");
                if (mode) {
                    vosk::WideString layout;
                    layout.Decode_Utf8(Get_StereoMode_Name(mode->Code));
                    Fill_Field_By_Name(StreamKind::Video, 0, "MultiView_Layout", layout);
                } else {
                    Fill_Field_By_Name(StreamKind::Video, 0, "MultiView_Layout", wide);
                }
                continue;
            }
            // Works byte by byte, so a character of two UTF-8 bytes becomes two underscores.
            for (char& c : child_name)
                if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) c = '_';
            Fill_Field_By_Name(StreamKind::Video, 0, ("Spatial " + child_name).c_str(), wide);
        }
    }
}

} // namespace orbicle
