#include "parsers/image/File_Xmp.h"

#include "Base64.h"
#include "Xml_Tokenizer.h"

#include <algorithm>
#include <cstring>

namespace orbicle {

namespace {

using vosk::Xml_Scanner;
using vosk::Xml_Span;

// A packet file is held whole before it is read; larger files are not taken for one.
constexpr std::uint64_t Xmp_Maximum_File_Size = 0x4000000;

struct Source_Type {
    const char* Code;
    const char16_t* Description;
};

// IPTC NewsCodes digital source type vocabulary.
constexpr const char* Digital_Source_Type_Prefix = "http://cv.iptc.org/newscodes/digitalsourcetype/";
constexpr Source_Type Digital_Source_Type_Table[] = {
    {"digitalCapture", u"Digital capture sampled from real life"},
    {"computationalCapture", u"Multi-frame computational capture sampled from real life"},
    {"negativeFilm", u"Digitised from a transparent negative"},
    {"positiveFilm", u"Digitised from a transparent positive"},
    {"print", u"Digitised from a non-transparent medium"},
    {"humanEdits", u"Human-edited media"},
    {"compositeWithTrainedAlgorithmicMedia", u"Edited using Generative AI"},
    {"algorithmicallyEnhanced", u"Algorithmically-altered media"},
    {"digitalCreation", u"Digital creation"},
    {"dataDrivenMedia", u"Data-driven media"},
    {"trainedAlgorithmicMedia", u"Created using Generative AI"},
    {"algorithmicMedia", u"Pure algorithmic media"},
    {"screenCapture", u"Screen capture"},
    {"virtualRecording", u"Virtual event recording"},
    {"composite", u"Composite of elements"},
    {"compositeCapture", u"Composite of captured elements"},
    {"compositeSynthetic", u"Composite including generative AI elements"},
};

// PDF/A identification schema of ISO 19005.
constexpr const char* Pdfaid_Schema = "http://www.aiim.org/pdfa/ns/id/";

vosk::WideString Wide(const std::string& text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

void Append_Bytes(void* output, const char* bytes, std::size_t count) {
    static_cast<std::string*>(output)->append(bytes, count);
}

std::string Decoded(const Xml_Span& span) {
    std::string text;
    vosk::Xml_Decode_Entities(&text, span, &Append_Bytes);
    return text;
}

std::string Name_Of(const Xml_Span& span) {
    return std::string(span.Data ? span.Data : "", span.Length);
}

bool Is(const Xml_Span& span, const char* text) {
    return vosk::Xml_Span_Compare_Text(span, text) == 0;
}

bool Begins(const Xml_Span& span, const char* prefix) {
    const std::size_t count = std::strlen(prefix);
    return span.Length >= count && vosk::Xml_Span_Compare_Bytes(span, prefix, count) == 0;
}

struct Picture_Property {
    const char* Name;
    const char* Label;
    const char16_t* Type;
};

constexpr Picture_Property Picture_Properties[] = {
    {"GDepth:Data", "Extended XMP / GDepth Data", u"Depth"},
    {"GDepth:Confidence", "Extended XMP / GDepth Confidence", u"Confidence"},
    {"GImage:Data", "Extended XMP / GImage Data", u"Image"},
};

struct List_Property {
    const char* Name;
    const char* List;
};

constexpr List_Property Dublin_Core_Lists[] = {
    {"dc:title", "rdf:Alt"},   {"dc:description", "rdf:Alt"}, {"dc:subject", "rdf:Bag"},
    {"dc:creator", "rdf:Seq"}, {"dc:rights", "rdf:Alt"},
};

} // namespace

File_Xmp::File_Xmp() {
    Parser_Label = "XMP";
}

bool File_Xmp::Test_File_Header() {
    const std::uint64_t start = std::min(Buffer_Cursor, Buffer_Length);
    const std::uint64_t held = Buffer_Length - start;
    const std::uint8_t* bytes = Buffer_Data + start;
    if (!Is_Sub_Parser) {
        // As for every XML trial: data whose first byte after a byte-order mark and blanks is not "<" is refused at
        // once instead of being held whole, and so is a file too large to hold.
        std::uint64_t first = held >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF ? 3 : 0;
        while (first < held &&
               (bytes[first] == ' ' || bytes[first] == '\t' || bytes[first] == '\r' || bytes[first] == '\n'))
            ++first;
        if (first < held && bytes[first] != '<') {
            Reject_Parser("XMP");
            return false;
        }
        if ((Source_Size != No_Value && Source_Size > Xmp_Maximum_File_Size) || held > Xmp_Maximum_File_Size) {
            Reject_Parser("XMP");
            return false;
        }
    }
    if (Hold_For_More_Data ||
        (!Is_Sub_Parser && (Source_Size == No_Value || Source_Offset + Buffer_Length < Source_Size))) {
        Mark_Element_Waiting();
        return false;
    }
    if (held > 0xFFFFFFFFu) {
        Reject_Parser("XMP");
        return false;
    }

    Xml_Scanner scanner;
    scanner.Init(bytes, static_cast<std::uint32_t>(held));
    Xml_Span name;
    bool recognised = scanner.Enter_Element() <= 0 && scanner.Next_Element(name) == 0;
    if (recognised && Begins(name, "?xpacket begin="))
        recognised = scanner.Enter_Element() <= 0 && scanner.Next_Element(name) == 0;
    recognised = recognised && Is(name, "x:xmpmeta") && scanner.Enter_Element() == 0 &&
                 scanner.Next_Element(name) == 0 && Is(name, "rdf:RDF");
    if (!recognised) {
        Reject_Parser("XMP");
        return false;
    }
    Accept_Parser("XMP");

    if (scanner.Enter_Element() != 0) {
        Compose_Fields();
        return true;
    }
    // Incomplete data inside an attribute or a text ends the reading at once; between elements it ends the
    // document as its end would.
    Xml_Span item;
    while (scanner.Next_Element(item) == 0) {
        if (!Is(item, "rdf:Description")) continue;
        Xml_Span attribute, value;
        for (;;) {
            const int got = scanner.Next_Attribute(attribute, value);
            if (got == 1) return true;
            if (got != 0) break;
            const std::string text = Decoded(value);
            bool picture = false;
            if (Is(attribute, "GCamera:RelitInputImageData")) {
                Parse_Extended_Picture(text, "Extended XMP / GCamera", u"Relit Input Image");
                picture = true;
            }
            for (const Picture_Property& property : Picture_Properties)
                if (!picture && Is(attribute, property.Name)) {
                    Parse_Extended_Picture(text, property.Label, property.Type);
                    picture = true;
                }
            if (picture) continue;
            if (Is(attribute, "xmlns:pdfaid")) {
                Pdfaid_Namespace = text;
            } else if (Is(attribute, "pdfaid:part")) {
                Pdfaid_Part = text;
            } else if (Is(attribute, "pdfaid:conformance")) {
                Pdfaid_Conformance = text;
            } else if (Begins(attribute, "exif:")) {
                if (Is(attribute, "exif:DateTimeOriginal"))
                    Fill_Field_By_Name(StreamKind::General, 0, "Recorded_Date", Wide(text));
                else if (Is(attribute, "exif:DateTimeDigitized"))
                    Fill_Field_By_Name(StreamKind::General, 0, "Mastered_Date", Wide(text));
            } else if (Begins(attribute, "GIMP:")) {
                if (Is(attribute, "GIMP:Platform"))
                    Fill_Field_By_Name(StreamKind::General, 0, "Encoded_OperatingSystem_Name", Wide(text));
                else if (Is(attribute, "GIMP:Version"))
                    Gimp_Version = text;
            } else if (Begins(attribute, "hdrgm:")) {
                // Gain-map values are read only for a creator that collects them.
            } else if (Begins(attribute, "pdf:")) {
                Parse_Pdf(Name_Of(attribute), text);
            } else if (Begins(attribute, "photoshop:")) {
                Parse_Photoshop(Name_Of(attribute), text);
            } else if (Begins(attribute, "xmp:")) {
                Parse_Xmp_Basic(Name_Of(attribute), text);
            } else if (Begins(attribute, "Iptc4xmpExt:")) {
                Parse_Iptc4xmpExt(Name_Of(attribute), text);
            }
        }
        if (scanner.Enter_Element() != 0) continue;

        Xml_Span child;
        while (scanner.Next_Element(child) == 0) {
            const List_Property* list = nullptr;
            for (const List_Property& row : Dublin_Core_Lists)
                if (Is(child, row.Name)) list = &row;
            if (list) {
                if (scanner.Enter_Element() != 0) continue;
                Xml_Span container;
                while (scanner.Next_Element(container) == 0) {
                    if (!Is(container, list->List) || scanner.Enter_Element() != 0) continue;
                    Xml_Span entry;
                    while (scanner.Next_Element(entry) == 0) {
                        if (!Is(entry, "rdf:li")) continue;
                        Xml_Span entry_value;
                        const int got = scanner.Get_Value(entry_value);
                        if (got == 1) return true;
                        if (got == 0) Fill_Dublin_Core(list->Name, Decoded(entry_value));
                    }
                }
                continue;
            }
            const Picture_Property* picture = nullptr;
            for (const Picture_Property& property : Picture_Properties)
                if (Is(child, property.Name)) picture = &property;
            const bool text_property = picture || Is(child, "pdfaid:part") || Is(child, "pdfaid:conformance") ||
                                       Begins(child, "photoshop:") || Begins(child, "xmp:") ||
                                       Begins(child, "Iptc4xmpExt:");
            // Container directories and gain-map lists are read only for a creator that collects them.
            if (!text_property) continue;
            const std::string child_name = Name_Of(child);
            Xml_Span child_value;
            const int got = scanner.Get_Value(child_value);
            if (got == 1) return true;
            if (got != 0) continue;
            const std::string text = Decoded(child_value);
            if (picture)
                Parse_Extended_Picture(text, picture->Label, picture->Type);
            else if (child_name == "pdfaid:part")
                Pdfaid_Part = text;
            else if (child_name == "pdfaid:conformance")
                Pdfaid_Conformance = text;
            else if (child_name.rfind("photoshop:", 0) == 0)
                Parse_Photoshop(child_name, text);
            else if (child_name.rfind("xmp:", 0) == 0)
                Parse_Xmp_Basic(child_name, text);
            else
                Parse_Iptc4xmpExt(child_name, text);
        }
    }
    Compose_Fields();
    return true;
}

void File_Xmp::Compose_Fields() {
    if (Query_Field_By_Name(StreamKind::General, 0, "Encoded_Application").Encode_Utf8() == "GIMP" &&
        !Gimp_Version.empty())
        Fill_Field_By_Name(StreamKind::General, 0, "Encoded_Application", Wide("GIMP " + Gimp_Version), true);
    if (!Pdfaid_Namespace.empty()) {
        std::string profile;
        if (Pdfaid_Namespace == Pdfaid_Schema) {
            profile = "A";
            if (!Pdfaid_Part.empty()) {
                profile += '-' + Pdfaid_Part;
                if (!Pdfaid_Conformance.empty()) {
                    std::string conformance = Pdfaid_Conformance;
                    if (conformance.size() == 1 && conformance[0] >= 'A' && conformance[0] <= 'Z')
                        conformance[0] = static_cast<char>(conformance[0] - 'A' + 'a');
                    profile += conformance;
                }
            }
        } else {
            profile = Pdfaid_Namespace;
        }
        Fill_Field_By_Name(StreamKind::General, 0, "Format_Profile", Wide(profile));
    }
}

void File_Xmp::Fill_Dublin_Core(const std::string& name, const std::string& text) {
    const char* field = name == "dc:title"         ? "Title"
                        : name == "dc:description" ? "Description"
                        : name == "dc:subject"     ? "Subject"
                        : name == "dc:creator"     ? "Producer"
                                                   : "Copyright";
    Fill_Field_By_Name(StreamKind::General, 0, field, Wide(text));
}

void File_Xmp::Parse_Pdf(const std::string& name, const std::string& text) {
    const char* field = name == "pdf:Description" ? "Description"
                        : name == "pdf:Keywords"  ? "Keywords"
                        : name == "pdf:Producer"  ? "Encoded_Library"
                                                  : nullptr;
    if (field && Query_Field_By_Name_Ref(StreamKind::General, 0, field).empty())
        Fill_Field_By_Name(StreamKind::General, 0, field, Wide(text));
}

void File_Xmp::Parse_Photoshop(const std::string& name, const std::string& text) {
    if (name == "photoshop:Credit")
        Fill_Field_By_Name(StreamKind::General, 0, "Copyright", Wide(text));
    else if (name == "photoshop:DateCreated")
        Take_Create_Date(text);
}

void File_Xmp::Take_Create_Date(const std::string& text) {
    const vosk::WideString date = Wide(text);
    if (date > Latest_Create_Date) Latest_Create_Date = date;
    if (Latest_Create_Date > Modify_Date)
        Fill_Field_By_Name(StreamKind::General, 0, "Encoded_Date", Latest_Create_Date, true);
}

void File_Xmp::Parse_Xmp_Basic(const std::string& name, const std::string& text) {
    if (name == "xmp:CreateDate") {
        Take_Create_Date(text);
    } else if (name == "xmp:ModifyDate") {
        Modify_Date = Wide(text);
        if (Modify_Date > Latest_Create_Date)
            Fill_Field_By_Name(StreamKind::General, 0, "Encoded_Date", Modify_Date, true);
    } else if (name == "xmp:CreatorTool") {
        Fill_Field_By_Name(StreamKind::General, 0, "Encoded_Application", Wide(text));
    } else if (name == "xmp:Description") {
        Fill_Field_By_Name(StreamKind::General, 0, "Description", Wide(text), true);
    } else if (name == "xmp:Keywords") {
        Fill_Field_By_Name(StreamKind::General, 0, "Keywords", Wide(text), true);
    } else if (name == "xmp:Producer") {
        Fill_Field_By_Name(StreamKind::General, 0, "Encoded_Library", Wide(text), true);
    }
}

void File_Xmp::Parse_Iptc4xmpExt(const std::string& name, const std::string& text) {
    if (name != "Iptc4xmpExt:DigitalSourceType") return;
    std::string value = text;
    if (value.size() > 7 && value.rfind("https://", 0) == 0) value.erase(4, 1);
    Fill_Field_By_Name(StreamKind::General, 0, "DigitalSourceType", Wide(value));
    Set_Field_Options(StreamKind::General, 0, "DigitalSourceType", "N NTY");
    vosk::WideString description = Wide(value);
    const std::string prefix = Digital_Source_Type_Prefix;
    for (const Source_Type& row : Digital_Source_Type_Table)
        if (value == prefix + row.Code) {
            description = vosk::WideString(row.Description);
            break;
        }
    Fill_Field_By_Name(StreamKind::General, 0, "DigitalSourceType/String", description);
    Set_Field_Options(StreamKind::General, 0, "DigitalSourceType/String", "Y NTN");
}

void File_Xmp::Parse_Extended_Picture(const std::string& base64, const char* label, const char16_t* type) {
    const std::string picture = vosk::Decode_Base64(base64);
    const std::uint8_t* saved_data = Buffer_Data;
    const std::uint64_t saved_offset = Source_Offset, saved_length = Buffer_Length, saved_cursor = Buffer_Cursor,
                        saved_read = Element_Read_Offset, saved_size = Element_Data_Size;
    Buffer_Data = reinterpret_cast<const std::uint8_t*>(picture.data());
    Source_Offset = 0;
    Buffer_Cursor = 0;
    Element_Read_Offset = 0;
    Buffer_Length = Element_Data_Size = picture.size();
    Parse_Attached_Picture(label, vosk::WideString(), vosk::WideString(type), vosk::WideString(), false);
    Buffer_Data = saved_data;
    Source_Offset = saved_offset;
    Buffer_Length = saved_length;
    Buffer_Cursor = saved_cursor;
    Element_Read_Offset = saved_read;
    Element_Data_Size = saved_size;
}

void File_Xmp::Parse_Whole_Buffer() {
    const std::uint64_t held = Buffer_Length - std::min(Buffer_Cursor, Buffer_Length);
    if (Trace_Active && Is_Sub_Parser && !Packet_Traced_By_Creator)
        Skip_Text_UTF8(held, "XMP metadata");
    else
        Element_Read_Offset = held;
    Request_Finish();
}

} // namespace orbicle
