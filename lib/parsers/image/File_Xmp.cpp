/*
 * Reads an XMP packet, either a file of its own or a block handed over by another parser, and
 * turns its properties into fields of the General stream. The whole packet is needed at once:
 * Test_File_Header recognises it and, in the same call, walks x:xmpmeta, rdf:RDF and each
 * rdf:Description, first its attributes and then its child elements. Small handlers chosen by name
 * prefix fill the fields directly, while values that depend on one another are kept as members
 * until Compose_Fields joins them. Container items and gain-map numbers go to structures reached
 * through pointers, and are passed over when these are null. Parse_Whole_Buffer afterwards has
 * only to consume the bytes.
 */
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

// Code is the last part of the vocabulary URI. Parse_Iptc4xmpExt puts the prefix below before it
// and compares the whole string.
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

// Output callback for the entity decoder; output is the std::string given to it as first argument.
// It appends, so text delivered in several pieces is joined in order.
void Append_Bytes(void* output, const char* bytes, std::size_t count) {
    static_cast<std::string*>(output)->append(bytes, count);
}

// Copies a value with its entity references resolved: "A &amp; B" in the packet gives "A & B".
// Property values have to pass through here before they are compared or stored.
std::string Decoded(const Xml_Span& span) {
    std::string text;
    vosk::Xml_Decode_Entities(&text, span, &Append_Bytes);
    return text;
}

// Copies a name as it stands, without decoding. The null test is needed because a std::string must
// not be built from a null pointer.
std::string Name_Of(const Xml_Span& span) {
    return std::string(span.Data ? span.Data : "", span.Length);
}

// Names are compared as written, prefix included; the namespace URI bound to the prefix is not
// looked up.
bool Is(const Xml_Span& span, const char* text) {
    return vosk::Xml_Span_Compare_Text(span, text) == 0;
}

// The length is tested first, so that a span shorter than the prefix is not read past its end.
bool Begins(const Xml_Span& span, const char* prefix) {
    const std::size_t count = std::strlen(prefix);
    return span.Length >= count && vosk::Xml_Span_Compare_Bytes(span, prefix, count) == 0;
}

// A property whose value is a Base64 picture, with the label and type that Parse_Extended_Picture
// passes on.
struct Picture_Property {
    const char* Name;
    const char* Label;
    const char16_t* Type;
};

// Looked up both among the attributes of a description and among its child elements.
constexpr Picture_Property Picture_Properties[] = {
    {"GDepth:Data", "Extended XMP / GDepth Data", u"Depth"},
    {"GDepth:Confidence", "Extended XMP / GDepth Confidence", u"Confidence"},
    {"GImage:Data", "Extended XMP / GImage Data", u"Image"},
};

// A property element and the one RDF container read inside it; entries in another kind of
// container are passed over.
struct List_Property {
    const char* Name;
    const char* List;
};

constexpr List_Property Dublin_Core_Lists[] = {
    {"dc:title", "rdf:Alt"},   {"dc:description", "rdf:Alt"}, {"dc:subject", "rdf:Bag"},
    {"dc:creator", "rdf:Seq"}, {"dc:rights", "rdf:Alt"},
};

// The five per-channel gain-map properties that are also written as lists.
constexpr const char* Hdrgm_Channel_Lists[] = {"hdrgm:GainMapMin", "hdrgm:GainMapMax", "hdrgm:Gamma", "hdrgm:OffsetSDR",
                                               "hdrgm:OffsetHDR"};

std::uint32_t Item_Number(const std::string& text) {
    return Wide(text).Parse_Int32u(10, vosk::WideString::Option_Rounded);
}

// The role of an item of the Android device container, from its data URI; empty for an unknown URI.
const char* Semantic_Of_Data_Uri(const std::string& uri) {
    if (uri == "primary_image") return "Primary";
    if (uri == "android/original_image") return "Original";
    if (uri == "android/depthmap") return "Depth";
    if (uri == "android/confidencemap") return "Confidence";
    return "";
}

// The attribute names of one directory form, with the prefix of its item namespace.
struct Directory_Form {
    const char* Item_Element;
    const char* Prefix; // "Item:" or "Item_1_:"
    bool Device;        // Android device container: the data URI gives the semantic, only three attributes
};

// Calls the reader for each element named item_name in rdf:Seq / rdf:li (both with content) of the entered
// directory; answers 1 when the data ended inside a value.
template <typename Reader>
int For_Each_Directory_Item(Xml_Scanner& scanner, const char* item_name, bool item_needs_content, Reader&& read) {
    // Each successful Enter_Element goes one level down, and the loop under it runs until
    // Next_Element answers other than 0; the loop around it then goes on with the next sibling. An
    // element that is not wanted is passed over simply by not entering it.
    Xml_Span seq;
    while (scanner.Next_Element(seq) == 0) {
        if (!Is(seq, "rdf:Seq") || scanner.Enter_Element() != 0) continue;
        Xml_Span li;
        while (scanner.Next_Element(li) == 0) {
            if (!Is(li, "rdf:li") || scanner.Enter_Element() != 0) continue;
            Xml_Span element;
            while (scanner.Next_Element(element) == 0) {
                if (!Is(element, item_name)) continue;
                if (item_needs_content) {
                    // 1 means that the data ended. Any other answer but 0 means an item without
                    // content, which is still reported, with false, so that it keeps its place in
                    // the list.
                    const int entered = scanner.Enter_Element();
                    if (entered == 1) return 1;
                    if (read(entered == 0) == 1) return 1;
                } else if (read(true) == 1) {
                    return 1;
                }
            }
        }
    }
    return 0;
}

// A directory whose items carry their fields as attributes (the directory element has been entered).
int Read_Attribute_Items(Xml_Scanner& scanner, const Directory_Form& form, std::vector<Xmp_Container_Item>& items) {
    const std::string prefix = form.Prefix;
    return For_Each_Directory_Item(scanner, form.Item_Element, false, [&](bool) {
        Xmp_Container_Item item;
        Xml_Span attribute, value;
        for (;;) {
            // 0 gives an attribute, 1 means that the data ended inside one, and any other answer
            // ends the attribute list. On 1 the item begun here is dropped, while those before it
            // stay in the list.
            const int got = scanner.Next_Attribute(attribute, value);
            if (got == 1) return 1;
            if (got != 0) break;
            const std::string name = Name_Of(attribute);
            // Other attributes on the element are ignored. With the prefix "Item:", the name
            // "Item:Length" leaves the field "Length".
            if (name.rfind(prefix, 0) != 0) continue;
            const std::string field = name.substr(prefix.size());
            const std::string text = Decoded(value);
            if (field == "Mime")
                item.Mime = text;
            else if (field == "Length")
                item.Length = Item_Number(text);
            else if (form.Device && field == "DataURI")
                item.Semantic = Semantic_Of_Data_Uri(text);
            else if (!form.Device && field == "Semantic")
                item.Semantic = text;
            else if (!form.Device && field == "Label")
                item.Label = text;
            else if (!form.Device && field == "Padding")
                item.Padding = Item_Number(text);
            else if (!form.Device && field == "URI")
                item.URI = text;
        }
        // Added even if no known attribute was found, so that the list keeps the order and count
        // of the directory's items.
        items.push_back(item);
        return 0;
    });
}

// The Android device container's second form: each rdf:value holds the fields as child elements.
int Read_Value_Items(Xml_Scanner& scanner, std::vector<Xmp_Container_Item>& items) {
    return For_Each_Directory_Item(scanner, "rdf:value", true, [&](bool has_content) {
        Xmp_Container_Item item;
        if (has_content) {
            Xml_Span child;
            while (scanner.Next_Element(child) == 0) {
                const bool mime = Is(child, "Item_1_:Mime"), length = Is(child, "Item_1_:Length"),
                           uri = Is(child, "Item_1_:DataURI");
                if (!mime && !length && !uri) continue;
                Xml_Span value;
                const int got = scanner.Get_Value(value);
                if (got == 1) return 1;
                // A field element without a value counts as empty text; only data that end inside
                // the value stop the reading.
                const std::string text = got == 0 ? Decoded(value) : std::string();
                if (mime)
                    item.Mime = text;
                else if (length)
                    item.Length = Item_Number(text);
                else
                    item.Semantic = Semantic_Of_Data_Uri(text);
            }
        }
        items.push_back(item);
        return 0;
    });
}

// A directory element of the description (not yet entered); answers 1 when the data ended inside a value.
int Read_Container_Directory(Xml_Scanner& scanner, const Xml_Span& name, std::vector<Xmp_Container_Item>& items) {
    // Container and Device look for the same names and differ only in the flag: in the device
    // container the meaning of an item comes from its data URI, and Label, Padding and URI are not
    // read.
    static constexpr Directory_Form Container{"Container:Item", "Item:", false};
    static constexpr Directory_Form Container_1{"Container_1_:Item", "Item_1_:", false};
    static constexpr Directory_Form Device{"Container:Item", "Item:", true};
    if (scanner.Enter_Element() != 0) return 0;
    if (Is(name, "Container:Directory")) return Read_Attribute_Items(scanner, Container, items);
    if (Is(name, "Container_1_:Directory")) return Read_Attribute_Items(scanner, Container_1, items);
    // What is left is the device container, which holds the directory one level further down. The
    // name of that inner element tells the two forms apart: Container:Directory has its fields in
    // attributes, Container_1_:Directory in rdf:value elements.
    Xml_Span child;
    while (scanner.Next_Element(child) == 0) {
        int got = 0;
        if (Is(child, "Container:Directory")) {
            if (scanner.Enter_Element() == 0) got = Read_Attribute_Items(scanner, Device, items);
        } else if (Is(child, "Container_1_:Directory")) {
            if (scanner.Enter_Element() == 0) got = Read_Value_Items(scanner, items);
        }
        if (got == 1) return 1;
    }
    return 0;
}

} // namespace

File_Xmp::File_Xmp() {
    Parser_Label = "XMP";
}

// Recognises the packet and reads it completely in the same call. False means rejected or not yet
// decided; true means accepted and read, though perhaps only up to a value that was cut off. A
// sub-parser skips the early tests, since its creator has already singled out the packet.
bool File_Xmp::Test_File_Header() {
    // The start is clamped to the buffer length, so that the subtraction below cannot wrap.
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
        // If only a byte-order mark and blanks are held so far, first equals held and nothing is
        // decided yet.
        if (first < held && bytes[first] != '<') {
            Reject_Parser("XMP");
            return false;
        }
        // The limit is 64 MiB. The bytes held are tested as well as the file size, because the
        // size may be unknown.
        if ((Source_Size != No_Value && Source_Size > Xmp_Maximum_File_Size) || held > Xmp_Maximum_File_Size) {
            Reject_Parser("XMP");
            return false;
        }
        // A document of another root is refused at its start, before it is held whole.
        vosk::Xml_Root look;
        if (!Look_Xml_Root(look)) return false;
        // Only the name without its prefix is tested at this stage; the full x:xmpmeta is required
        // once the packet is held whole.
        if (look.Local_Name() != "xmpmeta") {
            Reject_Parser("XMP");
            return false;
        }
    }
    // A file is read once the buffer reaches its end: with 4096 bytes held of a file of 10000 this
    // waits. A sub-parser waits only while it is told that more data will come.
    if (Hold_For_More_Data ||
        (!Is_Sub_Parser && (Source_Size == No_Value || Source_Offset + Buffer_Length < Source_Size))) {
        Mark_Element_Waiting();
        return false;
    }
    // The scanner takes a 32-bit length, and the cast below would cut a larger one. A file is
    // already limited to 64 MiB, so this concerns sub-parsers.
    if (held > 0xFFFFFFFFu) {
        Reject_Parser("XMP");
        return false;
    }

    Xml_Scanner scanner;
    scanner.Init(bytes, static_cast<std::uint32_t>(held));
    Xml_Span name;
    // Unlike in the readers below, a negative answer of Enter_Element is accepted here: the node
    // passed last may be an instruction or a comment, which has no child elements to enter.
    bool recognised = scanner.Enter_Element() <= 0 && scanner.Next_Element(name) == 0;
    // The packet is XML: the packet wrapper, an XML declaration, comments and other processing instructions may
    // come before its root (ghostscript writes an "adobe-xap-filters" instruction after the wrapper).
    while (recognised && name.Length != 0 && (name.Data[0] == '?' || name.Data[0] == '!'))
        recognised = scanner.Enter_Element() <= 0 && scanner.Next_Element(name) == 0;
    // The order counts: x:xmpmeta has to be entered before its first child is asked for, and that
    // child must be rdf:RDF.
    recognised = recognised && Is(name, "x:xmpmeta") && scanner.Enter_Element() == 0 &&
                 scanner.Next_Element(name) == 0 && Is(name, "rdf:RDF");
    if (!recognised) {
        Reject_Parser("XMP");
        return false;
    }
    Accept_Parser("XMP");

    // An rdf:RDF that cannot be entered has no descriptions, but the packet is still accepted.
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
            // On 1 the fields already filled remain, but Compose_Fields is not run, so values kept
            // for it are not written. Any other answer but 0 means that the attributes are
            // finished and the child elements come next.
            const int got = scanner.Next_Attribute(attribute, value);
            if (got == 1) return true;
            if (got != 0) break;
            const std::string text = Decoded(value);
            bool picture = false;
            // This picture is looked for as an attribute only, so it is not in the table, whose
            // properties are also read as child elements.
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
            // The namespace declaration is read like any other attribute, because its URI decides
            // in Compose_Fields whether the profile is PDF/A. Part and conformance are only
            // stored, since the three may come in any order.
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
                // The version is kept back because it belongs behind the application name, which
                // comes from xmp:CreatorTool and may be read later.
                if (Is(attribute, "GIMP:Platform"))
                    Fill_Field_By_Name(StreamKind::General, 0, "Encoded_OperatingSystem_Name", Wide(text));
                else if (Is(attribute, "GIMP:Version"))
                    Gimp_Version = text;
            } else if (Begins(attribute, "hdrgm:")) {
                // An attribute holds a single value, which counts as channel 0; values for several
                // channels come as lists in child elements.
                Parse_Hdrgm(Name_Of(attribute), text, 0);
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
        // The attributes have to be read before this, as entering moves the scanner on to the
        // content. A description written with attributes alone ends here.
        if (scanner.Enter_Element() != 0) continue;

        Xml_Span child;
        while (scanner.Next_Element(child) == 0) {
            // The child elements are tried in turn as Dublin Core lists, container directories,
            // gain-map lists and plain text properties. Each of the first three ends with
            // continue, so an element is handled once.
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
                        // Each entry with a value is filled separately, so a dc:subject of three
                        // entries makes three calls. An entry without a value is left out.
                        const int got = scanner.Get_Value(entry_value);
                        if (got == 1) return true;
                        if (got == 0) Fill_Dublin_Core(list->Name, Decoded(entry_value));
                    }
                }
                continue;
            }
            if (Is(child, "Container:Directory") || Is(child, "Container_1_:Directory") ||
                Is(child, "Device:Container")) {
                // The pointer is tested first: without a list to fill, the directory is not
                // entered and the scan goes on with the next element.
                if (Container_Items && Read_Container_Directory(scanner, child, *Container_Items) == 1) return true;
                continue;
            }
            const char* channel_list = nullptr;
            for (const char* name : Hdrgm_Channel_Lists)
                if (Is(child, name)) channel_list = name;
            if (channel_list) {
                if (scanner.Enter_Element() != 0) continue;
                Xml_Span container;
                while (scanner.Next_Element(container) == 0) {
                    if (!Is(container, "rdf:Seq") || scanner.Enter_Element() != 0) continue;
                    Xml_Span entry;
                    // Counted anew for each rdf:Seq, since the position of an entry is its channel
                    // number.
                    std::size_t channel = 0;
                    while (scanner.Next_Element(entry) == 0) {
                        if (!Is(entry, "rdf:li")) continue;
                        Xml_Span entry_value;
                        const int got = scanner.Get_Value(entry_value);
                        if (got == 1) return true;
                        // An entry without a value still uses up a channel: with entries 1.0,
                        // nothing and 1.2, the last one goes to channel 2 and not to channel 1.
                        Parse_Hdrgm(channel_list, got == 0 ? Decoded(entry_value) : std::string(), channel++);
                    }
                }
                continue;
            }
            const Picture_Property* picture = nullptr;
            for (const Picture_Property& property : Picture_Properties)
                if (Is(child, property.Name)) picture = &property;
            // Decided before the value is fetched, so that Get_Value is not called for elements no
            // handler wants.
            const bool text_property = picture || Is(child, "pdfaid:part") || Is(child, "pdfaid:conformance") ||
                                       Begins(child, "pdf:") || Begins(child, "photoshop:") || Begins(child, "xmp:") ||
                                       Begins(child, "Iptc4xmpExt:");
            if (!text_property) continue;
            const std::string child_name = Name_Of(child);
            Xml_Span child_value;
            const int got = scanner.Get_Value(child_value);
            if (got == 1) return true;
            if (got != 0) continue;
            const std::string text = Decoded(child_value);
            // The same handlers serve the attribute form, so a property gives the same field
            // however the packet writes it. The last branch needs no test, because text_property
            // leaves only Iptc4xmpExt: names for it.
            if (picture)
                Parse_Extended_Picture(text, picture->Label, picture->Type);
            else if (child_name == "pdfaid:part")
                Pdfaid_Part = text;
            else if (child_name == "pdfaid:conformance")
                Pdfaid_Conformance = text;
            else if (child_name.rfind("pdf:", 0) == 0)
                Parse_Pdf(child_name, text);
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

// Joins the values that could not be written when they were read, because their parts may come in
// any order and from different descriptions. It runs once, after the last description.
void File_Xmp::Compose_Fields() {
    // With the version 2.10.30, "GIMP" becomes "GIMP 2.10.30". An application name that is not
    // exactly "GIMP" keeps its own text.
    if (Query_Field_By_Name(StreamKind::General, 0, "Encoded_Application").Encode_Utf8() == "GIMP" &&
        !Gimp_Version.empty())
        Fill_Field_By_Name(StreamKind::General, 0, "Encoded_Application", Wide("GIMP " + Gimp_Version), true);
    if (!Pdfaid_Namespace.empty()) {
        std::string profile;
        // Part 2 with conformance B gives "A-2b", part 4 alone gives "A-4", and without a part the
        // profile is just "A", whatever the conformance. Any other namespace URI is itself written
        // as the profile.
        if (Pdfaid_Namespace == Pdfaid_Schema) {
            profile = "A";
            if (!Pdfaid_Part.empty()) {
                profile += '-' + Pdfaid_Part;
                if (!Pdfaid_Conformance.empty()) {
                    std::string conformance = Pdfaid_Conformance;
                    // Only a single capital letter is changed to lower case; longer values are
                    // appended as they are.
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
    // The pdf: properties only fill gaps: a value already taken from another property is kept.
    // Names without a field are ignored.
    if (field && Query_Field_By_Name_Ref(StreamKind::General, 0, field).empty())
        Fill_Field_By_Name(StreamKind::General, 0, field, Wide(text));
}

// The creation date goes through Take_Create_Date, so that it competes with xmp:CreateDate instead
// of simply adding a second date.
void File_Xmp::Parse_Photoshop(const std::string& name, const std::string& text) {
    if (name == "photoshop:Credit")
        Fill_Field_By_Name(StreamKind::General, 0, "Copyright", Wide(text));
    else if (name == "photoshop:DateCreated")
        Take_Create_Date(text);
}

// Encoded_Date is to hold the latest of the creation and modification dates, in whatever order
// they are read. Dates are compared as text, which follows time for ISO 8601 dates of the same
// layout. With a creation date 2020-01-05 and a modification date 2021-03-02, the second one
// remains. If both are equal, the one read first has already been written; an empty date is
// greater than nothing and writes nothing.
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
        // Stored even if it is the earlier date, because a creation date read later is compared
        // with it.
        Modify_Date = Wide(text);
        if (Modify_Date > Latest_Create_Date)
            Fill_Field_By_Name(StreamKind::General, 0, "Encoded_Date", Modify_Date, true);
    } else if (name == "xmp:CreatorTool") {
        Fill_Field_By_Name(StreamKind::General, 0, "Encoded_Application", Wide(text));
    } else if (name == "xmp:Description") {
        // Unlike the pdf: properties of the same names, these three are written without asking
        // whether the field already has a value.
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
    // The URI itself is the description until a row matches, so an unknown source type is still
    // shown.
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

// Parse_Attached_Picture reads from this parser's own buffer, so the buffer state is pointed at
// the decoded picture for the call and put back afterwards. The decoded string must live until
// then, and no return may be added in between, or Buffer_Data would be left pointing at freed
// memory.
void File_Xmp::Parse_Extended_Picture(const std::string& base64, const char* label, const char16_t* type) {
    const std::string picture = vosk::Decode_Base64(base64);
    const std::uint8_t* saved_data = Buffer_Data;
    const std::uint64_t saved_offset = Source_Offset, saved_length = Buffer_Length, saved_cursor = Buffer_Cursor,
                        saved_read = Element_Read_Offset, saved_size = Element_Data_Size;
    Buffer_Data = reinterpret_cast<const std::uint8_t*>(picture.data());
    // Offsets and cursor start at 0 and both lengths are the picture's size, so that the picture
    // looks like one whole element at the start of a file.
    Source_Offset = 0;
    Buffer_Cursor = 0;
    Element_Read_Offset = 0;
    Buffer_Length = Element_Data_Size = picture.size();
    Parse_Attached_Picture(label, vosk::WideString(), vosk::WideString(type), vosk::WideString(), false);
    // The scan in Test_File_Header goes on in the packet after this, and Parse_Whole_Buffer later
    // works out the packet's length from these members, so all six have to be restored.
    Buffer_Data = saved_data;
    Source_Offset = saved_offset;
    Buffer_Length = saved_length;
    Buffer_Cursor = saved_cursor;
    Element_Read_Offset = saved_read;
    Element_Data_Size = saved_size;
}

void File_Xmp::Parse_Hdrgm(const std::string& name, const std::string& text, std::size_t channel) {
    // The per-channel arrays are indexed with channel, so entries after the third are dropped.
    // Without a structure to fill, the gain-map properties are ignored.
    if (!Gain_Map_Values || channel >= 3) return;
    gm_data& values = *Gain_Map_Values;
    // Set by the second entry of a list, so a list of one entry, like an attribute, does not mark
    // the map as multichannel and fills index 0 only.
    if (channel > 0) values.Is_Multichannel = 1;
    // A function and not a value, so that the text is converted only for numeric properties;
    // Version is kept as text.
    const auto number = [&text] { return Wide(text).Parse_Float32(); };
    if (name == "hdrgm:Version")
        values.Version = text;
    else if (name == "hdrgm:BaseRenditionIsHDR")
        values.BaseRenditionIsHDR = text == "True" ? 1 : 0;
    else if (name == "hdrgm:HDRCapacityMin")
        values.HDRCapacityMin = number();
    else if (name == "hdrgm:HDRCapacityMax")
        values.HDRCapacityMax = number();
    else if (name == "hdrgm:GainMapMin")
        values.GainMapMin[channel] = number();
    else if (name == "hdrgm:GainMapMax")
        values.GainMapMax[channel] = number();
    else if (name == "hdrgm:Gamma")
        values.Gamma[channel] = number();
    else if (name == "hdrgm:OffsetSDR")
        values.OffsetSDR[channel] = number();
    else if (name == "hdrgm:OffsetHDR")
        values.OffsetHDR[channel] = number();
}

// The properties were read in Test_File_Header, so the bytes are only consumed here. They are
// written to the trace as text for a sub-parser whose creator has not done so already; otherwise
// the read offset is simply moved to the end.
void File_Xmp::Parse_Whole_Buffer() {
    const std::uint64_t held = Buffer_Length - std::min(Buffer_Cursor, Buffer_Length);
    if (Trace_Active && Is_Sub_Parser && !Packet_Traced_By_Creator)
        Skip_Text_UTF8(held, "XMP metadata");
    else
        Element_Read_Offset = held;
    Request_Finish();
}

} // namespace orbicle
