/*
 * Recognises a Dolby Vision XML document by its root element, reads it through a tinyxml2 tree and
 * fills the General, Video and Other streams. Test_File_Header drives everything: it picks the
 * elements to read from the root's name and the version, accepts the document, then hands children
 * to the parse methods. Those share one Run_State, whose shot range and summary are turned into
 * fields only after the parsing passes are over. Conformance checks run last. The free functions
 * above it compare element names without their namespace prefix and read numbers and lists out of
 * text.
 */
#include "parsers/video/dolbyvision/File_DolbyVisionMetadata.h"

#include "Byte_Order.h"
#include "WideString.h"

#include <tinyxml2.h>

#include <climits>
#include <cstring>
#include <string>

namespace orbicle {

namespace {

bool Is_Xml_Blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Returns a pointer into the given name, so the result lives only as long as that string. The cut
// is at the last colon: "a:Track" gives "Track".
const char* Local_Name(const char* name) {
    if (!name) return "";
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

} // namespace

bool Xml_Local_Name_Is(const tinyxml2::XMLElement* element, const char* name) {
    return element && std::strcmp(Local_Name(element->Name()), name) == 0;
}

// Looks at direct children only. Null in gives null out, so lookups can be chained without testing
// each step, as Test_File_Header does with global and its Track.
const tinyxml2::XMLElement* Xml_First_Child_Named(const tinyxml2::XMLElement* element, const char* name) {
    if (!element) return nullptr;
    for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
        if (Xml_Local_Name_Is(child, name)) return child;
    return nullptr;
}

const tinyxml2::XMLElement* Xml_Next_Sibling_Named(const tinyxml2::XMLElement* element, const char* name) {
    if (!element) return nullptr;
    for (const tinyxml2::XMLElement* next = element->NextSiblingElement(); next; next = next->NextSiblingElement())
        if (Xml_Local_Name_Is(next, name)) return next;
    return nullptr;
}

// Text that is null or all blanks gives an empty string: begin then reaches end and the second
// loop does not run.
std::string Trim_Xml_Text(const char* text) {
    if (!text) return {};
    std::size_t begin = 0;
    std::size_t end = std::strlen(text);
    while (begin < end && Is_Xml_Blank(text[begin]))
        ++begin;
    while (end > begin && Is_Xml_Blank(text[end - 1]))
        --end;
    return std::string(text + begin, end - begin);
}

// Runs of spaces and commas count as one separator, so "0.68, 0.32" gives two numbers. Tabs and
// line breaks do not separate here, unlike in Split_On_Whitespace. Each piece adds one entry,
// whatever it holds.
std::vector<double> Parse_Number_List(const char* text) {
    std::vector<double> numbers;
    if (!text) return numbers;
    const char* p = text;
    while (*p) {
        while (*p == ' ' || *p == ',')
            ++p;
        if (!*p) break;
        const char* begin = p;
        while (*p && *p != ' ' && *p != ',')
            ++p;
        vosk::WideString piece;
        piece.Decode_Utf8(std::string(begin, p));
        numbers.push_back(piece.Parse_Float64());
    }
    return numbers;
}

std::vector<std::string> Split_On_Whitespace(const std::string& text) {
    std::vector<std::string> pieces;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && Is_Xml_Blank(text[i]))
            ++i;
        // Trailing blanks end the text here; without this test they would add an empty last piece.
        if (i == text.size()) break;
        const std::size_t begin = i;
        while (i < text.size() && !Is_Xml_Blank(text[i]))
            ++i;
        pieces.emplace_back(text, begin, i - begin);
    }
    return pieces;
}

// Reads leading blanks, one optional sign and digits, then stops at the first other character:
// "5.1.0" gives 5. Text without leading digits, or null, gives 0.
long long Leading_Integer(const char* text) {
    if (!text) return 0;
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        // The limit is tested before the multiplication, since signed overflow would be undefined.
        // With digit 8, a value above (LLONG_MAX - 8) / 10 could not take another digit.
        const int digit = *p - '0';
        // Saturates like the C library's reading.
        if (value > (LLONG_MAX - digit) / 10) return negative ? LLONG_MIN : LLONG_MAX;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

// Only the leading number counts, so "4.0.2" is known while "3.1" and an empty version (read as 0)
// are not.
bool Is_Known_Major_Version(const std::string& version) {
    const long long major = Leading_Integer(version.c_str());
    return major == 2 || major == 4 || major == 5 || major == 6;
}

// Finds the root name in the raw bytes, for a document tinyxml2 could not parse. It steps over a
// UTF-8 byte order mark, blanks and leading "<?" or "<!" constructs, and keeps every read below
// size.
bool Root_Is_DolbyLabsMDF(const std::uint8_t* buffer, std::size_t size) {
    std::size_t p = 0;
    if (size > 2 && buffer[0] == 0xEF && buffer[1] == 0xBB && buffer[2] == 0xBF) p = 3;
    for (;;) {
        while (p < size && Is_Xml_Blank(char(buffer[p])))
            ++p;
        if (p + 1 < size && buffer[p] == '<' && (buffer[p + 1] == '?' || buffer[p + 1] == '!')) {
            while (p < size && buffer[p] != '>')
                ++p;
            if (p == size) return false;
            ++p;
            continue;
        }
        break;
    }
    if (p >= size || buffer[p] != '<') return false;
    ++p;
    const std::size_t begin = p;
    while (p < size && !Is_Xml_Blank(char(buffer[p])) && buffer[p] != '/' && buffer[p] != '>')
        ++p;
    // The copy supplies the terminating null that Local_Name and strcmp need.
    std::string name(reinterpret_cast<const char*>(buffer) + begin, p - begin);
    return std::strcmp(Local_Name(name.c_str()), "DolbyLabsMDF") == 0;
}

// Leaves version as it was when the child or its text is absent, so a value found earlier
// survives.
void Read_Version_Child(const tinyxml2::XMLElement* root, std::string& version) {
    const tinyxml2::XMLElement* child = Xml_First_Child_Named(root, "Version");
    if (child && child->GetText()) version = child->GetText();
}

// Widens the covered range by one shot. Shots 0+48 and 48+24 leave Lowest_Start at 0 and
// Highest_End at 72, from which Test_File_Header derives a FrameCount of 72.
void Shot_Range::Add_Shot(std::uint64_t start, std::uint64_t duration) {
    Starts.insert(start);
    if (start < Lowest_Start) Lowest_Start = start;
    const std::uint64_t end = start + duration; // modulo 2^64, as the ranges are compared
    if (end > Highest_End) Highest_End = end;
}

File_DolbyVisionMetadata::File_DolbyVisionMetadata() {
    Parser_Label = "DolbyVisionMetadata";
    Value_Origin = 2;
}

void File_DolbyVisionMetadata::Add_Message(const std::string& field_name, const std::string& text, std::uint8_t level) {
    Add_Conformance_Message(field_name, text, level);
}

bool File_DolbyVisionMetadata::Test_File_Header() {
    if (!Is_Sub_Parser) Value_Origin = 0;
    // The root is looked at before the document is held and parsed: any other document is refused at its start.
    vosk::Xml_Root look;
    if (!Look_Xml_Root(look)) return false;
    const std::string_view local = look.Local_Name();
    if (local != "DolbyLabsMDF" && local != "DolbyVisionGlobalDataGSP" && local != "DolbyVisionIntegratedData" &&
        local != "DolbyVisionIntegratedWrapper" && local != "DolbyVisionGlobalData" &&
        local != "DolbyVisionFrameData") {
        Reject_Parser("DolbyVisionMetadata");
        return false;
    }
    // Whitespace is preserved, so element text can arrive with the blanks and line breaks around
    // it.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (!Load_Xml_Buffer(document, false)) {
        // A load that fails without a document error returns without rejecting. A real parse error
        // goes on: a DolbyLabsMDF root is still accepted, with basic fields and a message, and
        // other roots are rejected.
        if (!document.Error()) return false;
        if (!Root_Is_DolbyLabsMDF(Buffer_Data, Buffer_Length)) {
            Reject_Parser("DolbyVisionMetadata");
            return false;
        }
        Accept_Parser("DolbyVisionMetadata");
        Fill_Field_By_Name(StreamKind::General, 0, "Format", u"Dolby Vision Metadata");
        Create_Stream(StreamKind::Video);
        Fill_Field_By_Name(StreamKind::Video, 0, "HDR_Format", u"Dolby Vision Metadata");
        Create_Stream(StreamKind::Other);
        Fill_Field_By_Name(StreamKind::Other, 0, "Format", u"Dolby Vision MDF");
        Add_Message("DolbyVision XML", "XML is malformed (line " + std::to_string(document.ErrorLineNum()) + ")", 0);
        // The offset is what remains after the cursor; the comparison keeps the unsigned
        // subtraction from wrapping.
        Element_Read_Offset = Buffer_Length > Buffer_Cursor ? Buffer_Length - Buffer_Cursor : 0;
        Request_Finish("DolbyVisionMetadata");
        return true;
    }

    const tinyxml2::XMLElement* root = document.RootElement();
    if (!root) {
        Reject_Parser("DolbyVisionMetadata");
        return false;
    }
    // These three are slots for elements whose children are read later, and they need not match
    // their names: for a wrapper or a frame data root, track holds the DolbyVisionFrameData
    // element.
    const tinyxml2::XMLElement* global_data = nullptr;
    const tinyxml2::XMLElement* track = nullptr;
    const tinyxml2::XMLElement* frame_data = nullptr;
    const char16_t* layout = nullptr;
    bool read_version_child = false;
    float canvas_aspect_ratio = 0;
    const bool root_is_mdf = Xml_Local_Name_Is(root, "DolbyLabsMDF");
    if (Xml_Local_Name_Is(root, "DolbyVisionGlobalDataGSP")) {
        layout = u"Dolby Vision Global Data GSP";
        track = Xml_First_Child_Named(root, "Track");
        read_version_child = true;
    } else if (Xml_Local_Name_Is(root, "DolbyVisionIntegratedData")) {
        layout = u"Dolby Vision Integrated Data";
        const tinyxml2::XMLElement* global = Xml_First_Child_Named(root, "DolbyVisionGlobalData");
        track = Xml_First_Child_Named(global, "Track");
        frame_data = Xml_First_Child_Named(root, "DolbyVisionFrameData");
        read_version_child = true;
        const tinyxml2::XMLElement* canvas = Xml_First_Child_Named(global, "CanvasAspectRatio");
        if (canvas && canvas->GetText())
            canvas_aspect_ratio = vosk::WideString().Decode_Utf8(canvas->GetText()).Parse_Float32();
    } else if (Xml_Local_Name_Is(root, "DolbyVisionIntegratedWrapper")) {
        global_data = Xml_First_Child_Named(root, "DolbyVisionGlobalData");
        track = Xml_First_Child_Named(root, "DolbyVisionFrameData");
        layout = track         ? u"Dolby Vision Frame Data"
                 : global_data ? u"Dolby Vision Global Data"
                               : u"Dolby Vision Integrated Wrapper";
    } else if (Xml_Local_Name_Is(root, "DolbyVisionGlobalData")) {
        layout = u"Dolby Vision Global Data";
        global_data = root;
    } else if (Xml_Local_Name_Is(root, "DolbyVisionFrameData")) {
        layout = u"Dolby Vision Frame Data";
        track = root;
        read_version_child = true;
    } else if (root_is_mdf) {
        layout = u"Dolby Vision MDF";
    } else {
        Reject_Parser("DolbyVisionMetadata");
        return false;
    }

    std::string version;
    if (read_version_child) Read_Version_Child(root, version);
    // Later sources win: the Version child, then the root's attribute, then the attributes of the
    // filled slots. For an MDF root the slots are still empty here, and its Version child, read
    // further down, overrides the attribute.
    if (const char* attribute = root->Attribute("version")) version = attribute;
    for (const tinyxml2::XMLElement* slot : {global_data, track, frame_data})
        if (slot)
            if (const char* attribute = slot->Attribute("version")) version = attribute;

    const tinyxml2::XMLElement* output = nullptr;
    const tinyxml2::XMLElement* revision = nullptr;
    const char* missing_path = nullptr;
    if (root_is_mdf) {
        Read_Version_Child(root, version);
        for (const tinyxml2::XMLElement* child = root->FirstChildElement(); child;
             child = child->NextSiblingElement()) {
            if (Xml_Local_Name_Is(child, "RevisionHistory")) {
                // The loop runs to the end on purpose, so the last Revision is the one kept.
                for (const tinyxml2::XMLElement* r = Xml_First_Child_Named(child, "Revision"); r;
                     r = Xml_Next_Sibling_Named(r, "Revision"))
                    revision = r;
            } else if (Xml_Local_Name_Is(child, "Outputs")) {
                output = Xml_First_Child_Named(child, "Output");
                if (const tinyxml2::XMLElement* video = Xml_First_Child_Named(output, "Video"))
                    track = Xml_First_Child_Named(video, "Track");
            }
        }
    }

    const bool version6 = !version.empty() && Leading_Integer(version.c_str()) >= 6;
    std::vector<const tinyxml2::XMLElement*> tracks;
    if (version6) {
        // From version 6 on, tracks are taken directly under the root. Clearing the slots and
        // output turns off the older reading paths below, leaving the work to Parse_Track_List.
        global_data = track = frame_data = nullptr;
        output = nullptr;
        for (const tinyxml2::XMLElement* t = Xml_First_Child_Named(root, "Track"); t;
             t = Xml_Next_Sibling_Named(t, "Track"))
            tracks.push_back(t);
        if (tracks.empty()) {
            if (!root_is_mdf) {
                Reject_Parser("DolbyVisionMetadata");
                return false;
            }
            missing_path = "Track";
        }
    } else if (root_is_mdf) {
        if (!output) missing_path = "Outputs/Output";
    } else if (!global_data && !track && !frame_data) {
        Reject_Parser("DolbyVisionMetadata");
        return false;
    }

    // Every rejection lies above this point, so no stream is created for a refused document.
    Accept_Parser("DolbyVisionMetadata");
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"Dolby Vision Metadata");
    Create_Stream(StreamKind::Video);
    Fill_Field_By_Name(StreamKind::Video, 0, "HDR_Format", u"Dolby Vision Metadata");
    Create_Stream(StreamKind::Other);
    Fill_Field_By_Name(StreamKind::Other, 0, "Format", layout);
    if (!version.empty()) Fill_Field_By_Name_String(StreamKind::Video, 0, "HDR_Format_Version", version);
    if (canvas_aspect_ratio != 0)
        Fill_Field_By_Name_Float32(StreamKind::Video, 0, "DisplayAspectRatio", canvas_aspect_ratio, 3);

    Run_State run;
    // Both conditions together leave only major version 6; a 7 gets no cm_version here.
    if (version6 && root_is_mdf && Is_Known_Major_Version(version)) run.Summary.cm_version = u"4.0";
    if (output) {
        if (!version.empty()) run.Summary.cm_version = version[0] == '2' ? u"2.9" : u"4.0";
        Parse_Output_And_Revision(output, revision, track, run);
    }

    for (const tinyxml2::XMLElement* slot : {global_data, track, frame_data}) {
        if (!slot) continue;
        for (const tinyxml2::XMLElement* child = slot->FirstChildElement(); child;
             child = child->NextSiblingElement()) {
            // Shots under other roots are skipped entirely, rather than passed on as global data.
            if (Xml_Local_Name_Is(child, "Shot")) {
                if (root_is_mdf) Parse_Shot(child, run);
            } else {
                Parse_Global_Data_Child(child, run);
            }
        }
    }
    if (version6) Parse_Track_List(Track_Parse_Context(&tracks, this, &run.Shots, &run.Summary, root_is_mdf));

    if (!run.Shots.Starts.empty()) {
        run.Summary.scene_refresh_count = std::int32_t(run.Shots.Starts.size());
        // Shot ends are computed modulo 2^64, so the highest end may not exceed the lowest start;
        // FrameCount is then left out.
        if (run.Shots.Highest_End > run.Shots.Lowest_Start)
            Fill_Field_By_Name_UInt64(StreamKind::Video, 0, "FrameCount",
                                      run.Shots.Highest_End - run.Shots.Lowest_Start);
    }
    // Must precede Fill_DolbyVision_Metadata, which takes the summary as it stands: shots without
    // Level5 contribute the image's own ratio.
    if (run.Some_Shot_Without_Level5 && run.Image_Aspect_Ratio > 0)
        Add_Distinct(run.Summary.aspect_ratios, run.Image_Aspect_Ratio);
    if (!missing_path) Fill_DolbyVision_Metadata(run.Summary, 2);

    const bool schema_ran = Check_Schema(root, version);
    // Reached only for MDF roots, as output and missing_path are set for no others. A version 6
    // document that has tracks skips this and gets the track consistency check instead.
    if (output || missing_path) {
        Check_Version_And_Structure(root, track, version, schema_ran);
        if (missing_path && Is_Known_Major_Version(version))
            Add_Message("DolbyVision Structure", std::string(missing_path) + " element is missing", 0);
    }
    if (version6) Check_Track_Consistency(root);

    // The whole document is read.
    Element_Read_Offset = Buffer_Length > Buffer_Cursor ? Buffer_Length - Buffer_Cursor : 0;
    Request_Finish("DolbyVisionMetadata");
    return true;
}

} // namespace orbicle
