/*
 * Recognises HDR Vivid XML documents and copies a few of their values into the video fields.
 * Test_File_Header does all the work: it turns away files that are too large or begin differently,
 * waits until the buffer holds the whole file, then scans the top-level elements. A global data
 * root is walked by Walk_Level, which follows a table of parent and child names; a frame data root
 * is only declared. A scanner result of 1 ends the walk at each level, and fields filled before it
 * stay.
 */
#include "parsers/video/File_HdrVividMetadata.h"

#include "Xml_Tokenizer.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace orbicle {

namespace {

constexpr std::uint64_t HdrVivid_Maximum_File_Size = 0x4000000; // 64 MiB, as the other XML documents
// The table's longest path, from Meta down to EncodingInfo, uses depths 1 to 5, so the limit only
// matters if deeper rows are added.
constexpr unsigned HdrVivid_Maximum_Depth = 8;

// One row of the table that guides Walk_Level. A name counts only under its Parent, so the same
// name at another level is passed over.
struct HdrVivid_Child {
    int Parent; // the level whose child it is
    const char* Name;
    int Enters;        // the level entered, -1 for a leaf
    const char* Field; // a leaf's Video field, null: read and not used
};

// Levels as numbers: 0 Meta, 1 BasicInfo, 2 OutputStructure, 3 Video, 4 Track, 5 EncodingInfo.
constexpr HdrVivid_Child HdrVivid_Children[] = {
    {0, "BasicInfo", 1, nullptr},
    {1, "HdrVividProfile", -1, "HDR_Format_Profile"},
    {0, "Version", -1, "HDR_Format_Version"},
    {0, "OutputStructure", 2, nullptr},
    {2, "Video", 3, nullptr},
    {3, "Track", 4, nullptr},
    {4, "EncodingInfo", 5, nullptr},
    {5, "ColorPrimaries", -1, "colour_primaries"},
    {5, "SignalRange", -1, "colour_range"},
    {5, "TransferCharacteristics", -1, "transfer_characteristics"},
    {5, "ColorSpace", -1, nullptr},
};

// Callback for Xml_Decode_Entities. The output must be a std::string; text is appended, so a value
// delivered in several pieces comes out whole.
void HdrVivid_Append(void* output, const char* bytes, std::size_t count) {
    static_cast<std::string*>(output)->append(bytes, count);
}

bool HdrVivid_Is_Blank(std::uint8_t c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

// Tells whether the bytes can be the start of such a document, skipping a byte order mark, blanks,
// comments, processing instructions and declarations before the root. When the bytes run out
// before the answer is certain, it returns true with undecided set.
bool HdrVivid_Can_Begin(const std::uint8_t* bytes, std::uint64_t size, bool& undecided) {
    undecided = false;
    std::uint64_t p = 0;
    if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) p = 3;
    const std::string_view text(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
    for (;;) {
        while (p < size && HdrVivid_Is_Blank(bytes[p]))
            ++p;
        if (p == size) {
            undecided = true;
            return true;
        }
        if (bytes[p] != '<') return false;
        ++p;
        if (p == size) {
            undecided = true;
            return true;
        }
        const char* end_mark = nullptr;
        // Comments must be tested before the plain '!' case: they begin with it too, and a '>'
        // inside one must not end it.
        if (text.substr(p, 3) == "!--")
            end_mark = "-->";
        else if (bytes[p] == '?')
            end_mark = "?>";
        else if (bytes[p] == '!')
            end_mark = ">";
        if (end_mark) {
            const std::size_t end = text.find(end_mark, static_cast<std::size_t>(p));
            if (end == std::string_view::npos) {
                undecided = true;
                return true;
            }
            p = end + std::strlen(end_mark);
            continue;
        }
        // The first element: its name, or the part of it that the bytes hold.
        std::uint64_t q = p;
        while (q < size && !HdrVivid_Is_Blank(bytes[q]) && bytes[q] != '>' && bytes[q] != '/')
            ++q;
        const std::string_view name = text.substr(static_cast<std::size_t>(p), static_cast<std::size_t>(q - p));
        for (const std::string_view root : {std::string_view("HDRVividMeta"), std::string_view("UWAFrameData")}) {
            // A name cut off by the end of the bytes only has to be a prefix: "<HDRV" gives true
            // and undecided, while "<HDRV>" gives false.
            if (q == size ? root.starts_with(name) : root == name) {
                undecided = q == size;
                return true;
            }
        }
        return false;
    }
}

void File_HdrVividMetadata::Declare_Hdr_Vivid(const char16_t* kind) {
    Accept_Parser("HdrVividMeta");
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"HDR Vivid Metadata");
    // The top-level loop may meet more than one matching root, so existing streams are reused
    // instead of created again.
    if (Count_Streams(StreamKind::Video) == 0) Create_Stream(StreamKind::Video);
    Fill_Field_By_Name(StreamKind::Video, 0, "HDR_Format", u"HDR Vivid Metadata");
    if (Count_Streams(StreamKind::Other) == 0) Create_Stream(StreamKind::Other);
    Fill_Field_By_Name(StreamKind::Other, 0, "Format", kind);
}

// Handles the children of one level and calls itself for those that have children of their own. It
// returns 1 when the whole scan must stop and 0 when this level is done, after which the caller
// goes on with the next sibling.
int File_HdrVividMetadata::Walk_Level(vosk::Xml_Scanner& scanner, Level level, unsigned depth) {
    vosk::Xml_Span name;
    for (;;) {
        const int result = scanner.Next_Element(name);
        if (result == 1) return 1;
        if (result != 0) return 0;
        const HdrVivid_Child* child = nullptr;
        // The rows hold levels as plain numbers, so the values of Level must stay in step with the
        // table.
        for (const HdrVivid_Child& row : HdrVivid_Children)
            if (row.Parent == static_cast<int>(level) && vosk::Xml_Span_Compare_Text(name, row.Name) == 0) {
                child = &row;
                break;
            }
        if (!child) continue; // passed over with its content by the next call
        if (child->Enters >= 0) {
            if (depth >= HdrVivid_Maximum_Depth) continue;
            const int entered = scanner.Enter_Element();
            if (entered == 1) return 1;
            // An element that cannot be entered is left behind, and the scan goes on with its next
            // sibling.
            if (entered != 0) continue;
            if (Walk_Level(scanner, static_cast<Level>(child->Enters), depth + 1) == 1) return 1;
            continue;
        }
        vosk::Xml_Span value;
        const int got = scanner.Get_Value(value);
        if (got == 1) return 1;
        if (got != 0 || !child->Field) continue;
        std::string text;
        vosk::Xml_Decode_Entities(&text, value, &HdrVivid_Append);
        // An empty element fills nothing.
        if (!text.empty()) Fill_Field_By_Name_String(StreamKind::Video, 0, child->Field, text);
    }
}

bool File_HdrVividMetadata::Test_File_Header() {
    if (!Is_Sub_Parser) {
        // When the source size is unknown, neither this limit nor the wait for the whole file
        // applies, and the buffer is scanned as it is.
        if (Source_Size != No_Value && Source_Size > HdrVivid_Maximum_File_Size) {
            Reject_Parser();
            return false;
        }
        // What the buffer holds must be able to begin such a document: other files cost one buffer.
        bool undecided = false;
        if (!HdrVivid_Can_Begin(Buffer_Data, Buffer_Length, undecided)) {
            Reject_Parser();
            return false;
        }
        if (Source_Size != No_Value && Buffer_Length < Source_Size) {
            // Raises the limit so that a file of the permitted size can be gathered; std::max
            // keeps a larger limit that is already set. The scan below starts only once the buffer
            // holds the whole file.
            Maximum_Element_Size = std::max<std::uint64_t>(Maximum_Element_Size, HdrVivid_Maximum_File_Size);
            Mark_Element_Waiting();
            return false;
        }
    }
    vosk::Xml_Scanner scanner;
    // The scanner takes a 32-bit length, so a longer buffer is cut to that range rather than
    // having its size wrap.
    if (scanner.Init(Buffer_Data, static_cast<std::uint32_t>(std::min<std::uint64_t>(Buffer_Length, 0xFFFFFFFFu))) != 0)
        return true;
    vosk::Xml_Span name;
    for (;;) {
        const int result = scanner.Next_Element(name);
        if (result == 1) return true;
        if (result != 0) {
            // No more elements at the top level: the whole buffer counts as used.
            Buffer_Cursor = Buffer_Length;
            return true;
        }
        if (vosk::Xml_Span_Compare_Text(name, "HDRVividMeta") == 0) {
            Declare_Hdr_Vivid(u"HDR Vivid Global Data");
            const int entered = scanner.Enter_Element();
            if (entered == 1) return false;
            if (entered == 0 && Walk_Level(scanner, Level::Meta, 1) == 1) return true;
        } else if (vosk::Xml_Span_Compare_Text(name, "UWAFrameData") == 0) {
            // This root is not entered; the next call of Next_Element passes over its content.
            Declare_Hdr_Vivid(u"HDR Vivid Frame Data");
        }
    }
}

} // namespace orbicle
