// MPEG-7 documents (ISO/IEC 15938-5, multimedia description schemes, version 2 schema of 2004, and the library's
// extended schema): description metadata, the content of the file or the collection of a DVD-Video structure, the
// media format with the coding of every stream, transcoding hints, creation information, classification and media
// time.
#include "output/export/Export_Mpeg7.h"

#include "output/Mpeg_Video_Profiles.h"
#include "output/Output_Node.h"
#include "output/Output_Writers.h"
#include "output/Report_Forms.h"
#include "output/export/Mpeg7_Terms.h"

#include "config/Global_Config.h"
#include "core/Orbicle_Internal.h"

#include "WideStringTable.h"

#include <cmath>
#include <memory>
#include <set>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace orbicle {

namespace {

using vosk::WideString;

// The composer puts this on the root as xmlns:xsi. Without that declaration the xsi:type and
// xsi:schemaLocation attributes written further down would use an undeclared prefix, and the
// document would not be namespace-well-formed.
constexpr char Mpeg7_Schema_Instance_Namespace[] = "http://www.w3.org/2001/XMLSchema-instance";
// The composer gives the root either this namespace or the extended one, both as the default
// namespace and under the mpeg7 prefix, and repeats it in xsi:schemaLocation. The three have to
// agree, so they are all taken from one string there.
constexpr char Mpeg7_Namespace[] = "urn:mpeg:mpeg7:schema:2004";
constexpr char Mpeg7_Extended_Namespace[] = "urn:mpeg:mpeg7-extended:schema:2023";
// ISO's publicly available standards site keeps the 2004 schema.
constexpr char Mpeg7_Schema_Host_Path[] = "standards.iso.org/ittf/PubliclyAvailableStandards/MPEG-7_schema_files/"
                                          "mpeg7-v2.xsd";
constexpr char16_t Mpeg7_Extended_Schema_Path[] = u"/mpeg7/mpeg7-v2-extended.xsd";

// Owns the node tree while a report is composed: the root goes to Output_Node::Delete when the
// scope ends, also when an exception leaves it. It must not be copied, because each copy would
// delete the same root again.
struct Mpeg7_Tree {
    Output_Node* Node = nullptr;
    ~Mpeg7_Tree() { Output_Node::Delete(Node); }
};

// Element names, comments and attribute values are assembled as narrow UTF-8 strings, while field
// values arrive as wide text. The rendered document is decoded back to wide text once, at the end
// of the composer.
std::string Mpeg7_U8(const WideString& text) {
    return text.Encode_Utf8();
}

// A field by name; empty for a stream the analysis does not have.
WideString Mpeg7_Field(Orbicle_Internal& analysis, StreamKind kind, std::uint64_t stream, const char16_t* name) {
    // Callers ask for stream 0 of a kind without first checking that the file has one, for
    // instance the video delay of an audio file. This bound turns such a request into an empty
    // text, which they treat as a missing field.
    if (stream >= analysis.Get_Stream_Count(kind)) return {};
    return analysis.Get_Field_By_Name(kind, stream, name);
}

std::uint64_t Mpeg7_Row(StreamKind kind, const char16_t* name) {
    // The Append_Child_From_Field calls take a field by its row number, not by its name, so the
    // names used in this exporter are translated here.
    return Global_Config::Instance().Get_Field_Definitions(kind)->Find_Row(name, 0);
}

// An unsigned decimal number, rounded; a negative or unreadable text counts 0.
std::uint64_t Mpeg7_Unsigned(const WideString& text) {
    // The sign is tested before the unsigned parse. Callers use the resulting 0 as "no usable
    // value": a zero count or rate suppresses a duration, and a zero channel count suppresses the
    // AudioChannels element.
    if (text.empty() || text[0] == u'-') return 0;
    return text.Parse_Int64u();
}

// A non-negative value rounded to the nearest count, held within 64 bits.
std::uint64_t Mpeg7_Rounded_Count(double value) {
    // Written as a negated comparison so that a NaN also ends here; "value <= 0.0" would let it
    // through to the integer conversion below.
    if (!(value > 0.0)) return 0;
    // The bound is the largest double below 2 to the 64th. Converting a double outside the
    // target's range is undefined behaviour in C++, so values from here up are held at the maximum
    // instead of being cast.
    if (value >= 18446744073709549568.0) return ~std::uint64_t(0);
    // Halves round up: 2.5 gives 3 and 2.4 gives 2.
    return static_cast<std::uint64_t>(std::floor(value + 0.5));
}

// A substring test, so a field that holds more than the wanted word still matches.
bool Mpeg7_Has(const WideString& text, std::u16string_view part) {
    return text.find(part) != WideString::npos;
}

// A path with "/" for every "\".
WideString Mpeg7_Slashed(WideString path) {
    // The path is taken by value and changed in place, so the caller's text stays as it was.
    for (char16_t& unit : path)
        if (unit == u'\\') unit = u'/';
    return path;
}

// A node with no name whose text the XML writer writes as a comment.
void Mpeg7_Comment(Output_Node& parent, const std::string& text) {
    Output_Node* comment = parent.Append_Child(std::string());
    comment->Comment_Out_Text = text;
}

// ---- Colour sampling ----

struct Mpeg7_Component {
    const char* Name;
    // Offsets and periods are kept as text, so the attributes show exactly these digits and no
    // number formatting or locale can change them.
    const char* Offset_H;
    const char* Offset_V;
    const char* Period_H;
    const char* Period_V;
};

// The two fields of an interlaced YUV frame; the red difference of the second field has its periods the other way
// round, as the scheme's templates give them.
constexpr Mpeg7_Component Mpeg7_Field_Components[2][3] = {
    {{"Luminance", "0.0", "0.0", "1.0", "2.0"},
     {"ChrominanceBlueDifference", "0.0", "0.5", "2.0", "4.0"},
     {"ChrominanceRedDifference", "0.0", "0.5", "2.0", "4.0"}},
    {{"Luminance", "0.0", "1.0", "1.0", "2.0"},
     {"ChrominanceBlueDifference", "0.0", "2.5", "2.0", "4.0"},
     {"ChrominanceRedDifference", "0.0", "2.5", "4.0", "2.0"}},
};

// Appends one ColorSampling element with its lattice and the two fields of the table above. The
// name becomes a mpeg7:Name child in the extended schema; in the standard one it is attached as a
// trailing comment.
void Mpeg7_Append_Color_Sampling(Output_Node& coding, const char* name, bool extended) {
    Output_Node* sampling = coding.Append_Child("mpeg7:ColorSampling");
    if (extended)
        sampling->Append_Child_Text("mpeg7:Name", name);
    else
        sampling->Trailing_Comment = name;
    Output_Node* lattice = sampling->Append_Child("mpeg7:Lattice");
    lattice->Append_Attribute("height", "720");
    lattice->Append_Attribute("width", "486");
    for (int field = 0; field < 2; ++field) {
        Output_Node* node = sampling->Append_Child("mpeg7:Field");
        // Both orders follow the table's first index, so row 0 describes the field that is first
        // in time and in position, and row 1 the second.
        node->Append_Attribute("temporalOrder", field ? "1" : "0");
        node->Append_Attribute("positionalOrder", field ? "1" : "0");
        for (const Mpeg7_Component& component : Mpeg7_Field_Components[field]) {
            Output_Node* element = node->Append_Child("mpeg7:Component");
            element->Append_Child_Text("mpeg7:Name", component.Name);
            Output_Node* offset = element->Append_Child("mpeg7:Offset");
            offset->Append_Attribute("horizontal", component.Offset_H);
            offset->Append_Attribute("vertical", component.Offset_V);
            Output_Node* period = element->Append_Child("mpeg7:Period");
            period->Append_Attribute("horizontal", component.Period_H);
            period->Append_Attribute("vertical", component.Period_V);
        }
    }
}

// An attribute from a field, only when the text is not empty.
void Mpeg7_Attribute(Output_Node& node, const char* name, const WideString& value) {
    if (!value.empty()) node.Append_Attribute_Wide(name, value);
}

// Language and encryption of a visual or audio coding, and the comment that hides a later coding in the standard
// schema.
void Mpeg7_Append_Language_Encryption(Output_Node& coding, Orbicle_Internal& analysis, StreamKind kind,
                                      std::uint64_t stream, bool extended) {
    const WideString language = Mpeg7_Field(analysis, kind, stream, u"Language");
    if (!language.empty()) {
        // In the standard schema a coding after the first is itself turned into a comment at the
        // end of this function. XML comments cannot be nested, so such a coding carries the
        // language as a plain element, while the first one, which stays live, carries it as a
        // comment. The extended form needs just the comment, since the classification holds the
        // language with a reference to the stream.
        if (extended || stream == 0)
            Mpeg7_Comment(coding, "Language: " + Mpeg7_U8(language));
        else
            coding.Append_Child_Wide("mpeg7:language", language);
    }
    const WideString encryption = Mpeg7_Field(analysis, kind, stream, u"Encryption");
    if (!encryption.empty()) {
        // The extended schema has an element for this. In the standard schema the element appears
        // just in codings that are commented out as a whole; the first, live coding gets a comment
        // instead.
        if (extended || stream != 0)
            coding.Append_Child_Wide("mpeg7:Encryption", encryption);
        else
            Mpeg7_Comment(coding, "Encryption: " + Mpeg7_U8(encryption));
    }
    if (!extended && stream != 0) coding.Comment_Out_Text = "More than 1 track";
}

// The digit just before the first occurrence of the word; 0 when there is none.
std::uint32_t Mpeg7_Digit_Before(const WideString& text, std::u16string_view word) {
    // The words passed in start with a blank, so the unit before the match is the digit itself: in
    // "3 front" the word " front" is found at 1 and the unit at 0 gives 3. A single digit is read,
    // and anything else there counts as 0.
    const std::size_t at = text.find(word);
    if (at == WideString::npos || at == 0) return 0;
    // The test for position 0 above keeps this index from wrapping when the text begins with the
    // word.
    const char16_t unit = text[at - 1];
    return unit >= u'0' && unit <= u'9' ? static_cast<std::uint32_t>(unit - u'0') : 0;
}

// ---- Creation information ----

struct Mpeg7_Creator_Row {
    // Name of the General field that supplies the creator; a row whose field is empty writes
    // nothing.
    const char16_t* Field;
    // Null means that the role is not a fixed term: Mpeg7_Append_Creation then builds the address
    // from Mpeg7_Extended_Urn_Prefix.
    const char* Role;
    // Written as the xsi:type of the Agent element, which tells a schema-aware reader whether a
    // group of persons or an organisation is named.
    const char* Agent;
};

// The order of the rows is the order of the Creator elements in the document. A field is not
// split: its whole text becomes the name of one agent.
constexpr Mpeg7_Creator_Row Mpeg7_Creators[] = {
    {u"WrittenBy", "urn:mpeg:mpeg7:cs:RoleCS:2001:AUTHOR", "PersonGroupType"},
    {u"Performer", "urn:mpeg:mpeg7:cs:RoleCS:2001:PERFORMER", "PersonGroupType"},
    {u"ExecutiveProducer", "urn:mpeg:mpeg7:cs:RoleCS:2001:EXECUTIVE-PRODUCER", "PersonGroupType"},
    {u"Producer", "urn:mpeg:mpeg7:cs:RoleCS:2001:PRODUCER", "PersonGroupType"},
    {u"Director", "urn:mpeg:mpeg7:cs:RoleCS:2001:PRODUCER", "PersonGroupType"},
    {u"Composer", "urn:mpeg:mpeg7:cs:RoleCS:2001:COMPOSER", "PersonGroupType"},
    {u"CostumeDesigner", "urn:mpeg:mpeg7:cs:RoleCS:2001:COSTUME-SUPERVISOR", "PersonGroupType"},
    {u"ProductionDesigner", "urn:mpeg:mpeg7:cs:RoleCS:2001:PRODUCTION-DESIGNER", "PersonGroupType"},
    {u"Publisher", "urn:mpeg:mpeg7:cs:RoleCS:2001:PUBLISHER", "PersonGroupType"},
    {u"DistributedBy", "urn:mpeg:mpeg7:cs:RoleCS:2001:DISTRIBUTOR", "PersonGroupType"},
    {u"Label", nullptr, "OrganizationType"}, // the library's own role, RECORD-LABEL
};

// The gate of Mpeg7_Append_Creation: the creation block is written when at least one of these
// General fields has text.
constexpr const char16_t* Mpeg7_Creation_Fields[] = {
    u"Movie",         u"Part",         u"Part/Position",       u"Track",           u"Track/Position", u"Album",
    u"Recorded_Date", u"Encoded_Date", u"Encoded_Application", u"Encoded_Library", u"Producer",       u"Performer",
};

// If one of these has text, the titles are written from the fields. If none has, and the whole
// file is described, the file name serves as the title.
constexpr const char16_t* Mpeg7_Title_Fields[] = {u"Movie", u"Track",         u"Track/Position",
                                                  u"Part",  u"Part/Position", u"Album"};

// "03" of a path ending "VTS_03_0.IFO" is "3"; empty when the path names no title set.
WideString Mpeg7_Title_Set(const WideString& source) {
    const std::size_t begin = source.find(u"VTS_");
    if (begin == WideString::npos) return {};
    // The search for the ending starts after the four units of "VTS_", so the length computed
    // below cannot wrap. A name such as "VIDEO_TS.IFO" has no "VTS_" and has already returned
    // empty.
    const std::size_t end = source.find(u"_0.IFO", begin + 4);
    if (end == WideString::npos) return {};
    WideString number = source.substr(begin + 4, end - begin - 4);
    // Just a leading zero of a two-character number is dropped, so "10" stays "10".
    if (number.size() == 2 && number[0] == u'0') number.erase(0, 1);
    return number;
}

// Pads but never cuts: 7 gives "07", 12 gives "12" and 123 gives "123".
std::string Mpeg7_Two_Digits(std::uint64_t number) {
    std::string text = std::to_string(number);
    if (text.size() == 1) text.insert(0, 1, '0');
    return text;
}

// Adds a CreationCoordinates element of its own for each date, so the recorded and the encoded
// date stand side by side. The label tells them apart, as the TimePoint itself does not say which
// one it is.
void Mpeg7_Append_Date(Output_Node& creation, const WideString& value, const char* label) {
    Output_Node* date = creation.Append_Child("mpeg7:CreationCoordinates")->Append_Child("mpeg7:Date");
    const WideString point = Normalize_Mpeg7_Date(value);
    if (Is_Valid_Mpeg7_Date(point)) {
        Mpeg7_Comment(*date, label);
        date->Append_Child_Wide("mpeg7:TimePoint", point);
    } else {
        // A text that does not have the shape of a date is kept for the reader, but the whole Date
        // element is commented out so that it does not appear as a live TimePoint.
        date->Append_Child_Wide("mpeg7:TimePoint", point);
        date->Comment_Out_Text = std::string(label) + ", invalid input";
    }
}

// The streams a content description covers: all of them, or those of one collection entry.
struct Mpeg7_Selection {
    // Either Mpeg7_No_Entry, for the whole file, or a zero-based menu index. The same number also
    // selects the video: entry 2 covers video stream 2 and no other.
    std::uint64_t Entry = Mpeg7_No_Entry;
    // Numbers read from the menu's lists, compared with zero-based stream indexes just as they
    // stand. The sets stay empty, and are not consulted, when the whole file is described.
    std::set<std::uint64_t> Audio;
    std::set<std::uint64_t> Text;

    bool Video_Selected(std::uint64_t stream) const { return Entry == Mpeg7_No_Entry || stream == Entry; }
    bool Audio_Selected(std::uint64_t stream) const { return Entry == Mpeg7_No_Entry || Audio.count(stream) != 0; }
    bool Text_Selected(std::uint64_t stream) const { return Entry == Mpeg7_No_Entry || Text.count(stream) != 0; }
};

// Adds the numbers of a list separated by " / " to the set. For "1 / 2" the items start at 0 and
// 4; after the second, start becomes 8, beyond the size of 5, and the loop ends. Empty items are
// skipped, so an empty list adds nothing instead of adding stream 0.
void Mpeg7_Add_List(std::set<std::uint64_t>& set, const WideString& list) {
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(u" / ", start);
        if (end == WideString::npos) end = list.size();
        const WideString item = list.substr(start, end - start);
        if (!item.empty()) set.insert(item.Parse_Int64u());
        // Steps over the three units of the separator. After the last item this passes the end of
        // the list, which is what stops the loop.
        start = end + 3;
    }
}

// Reads which audio and text streams one menu lists. The four subtitle lists go into one set, so a
// stream that is named in several of them is still described once.
Mpeg7_Selection Mpeg7_Select(Orbicle_Internal& analysis, std::uint64_t entry) {
    Mpeg7_Selection selection;
    selection.Entry = entry;
    if (entry == Mpeg7_No_Entry) return selection;
    Mpeg7_Add_List(selection.Audio, Mpeg7_Field(analysis, StreamKind::Menu, entry, u"List (Audio)"));
    for (const char16_t* name : {u"List (Subtitles 4/3)", u"List (Subtitles Wide)", u"List (Subtitles Letterbox)",
                                 u"List (Subtitles Pan&Scan)"})
        Mpeg7_Add_List(selection.Text, Mpeg7_Field(analysis, StreamKind::Menu, entry, name));
    return selection;
}

// Returns the first direct child with that element name, or null; the node still belongs to its
// parent. The classification uses it to join a CreationInformation element that the creation step
// may already have added.
Output_Node* Mpeg7_Find_Child(Output_Node& parent, const std::string& name) {
    for (Output_Node* child : parent.Child_List)
        if (child && child->Element_Name == name) return child;
    return nullptr;
}

// Writes titles, creators, dates and tools, in that order, or nothing at all when no gate field
// has text. Must run before Mpeg7_Append_Classification, which looks for the CreationInformation
// element added here. For a collection entry the titles come from the menu's number and source,
// and the tools are left out.
void Mpeg7_Append_Creation(Output_Node& content, Orbicle_Internal& analysis, std::uint64_t entry) {
    const auto general = [&](const char16_t* name) { return Mpeg7_Field(analysis, StreamKind::General, 0, name); };
    bool wanted = false;
    for (const char16_t* name : Mpeg7_Creation_Fields)
        wanted = wanted || !general(name).empty();
    if (!wanted) return;

    Output_Node* creation = content.Append_Child("mpeg7:CreationInformation")->Append_Child("mpeg7:Creation");
    // A collection entry can be titled from its number alone, so it takes the title branch even
    // when no title field has text.
    bool titles = entry != Mpeg7_No_Entry;
    for (const char16_t* name : Mpeg7_Title_Fields)
        titles = titles || !general(name).empty();
    const std::string part_type = std::string(Mpeg7_Extended_Urn_Prefix) + ":cs:TitleTypeCS:2009:PART";
    const std::string track_type = std::string(Mpeg7_Extended_Urn_Prefix) + ":cs:TitleTypeCS:2009:TRACK";
    if (titles) {
        if (entry == Mpeg7_No_Entry) {
            creation->Append_Child_From_Field_With_Attribute(analysis, StreamKind::General, 0,
                                                             Mpeg7_Row(StreamKind::General, u"Movie"), "mpeg7:Title",
                                                             "type", "main");
        } else {
            // The visible number starts at 1: entry 0 becomes "Title 01".
            creation->Append_Child_With_Attribute("mpeg7:Title", "Title " + Mpeg7_Two_Digits(entry + 1), "type",
                                                  "main");
            // The entry's source file names its title set; the last menu's source supplies the
            // number after the slash. With "VTS_03_0.IFO" here and "VTS_07_0.IFO" in the last menu
            // the part title reads "3/7". If the last source names no set, just "3" is written.
            const WideString source = Mpeg7_Field(analysis, StreamKind::Menu, entry, u"Source");
            const WideString set = Mpeg7_Title_Set(source);
            if (!set.empty()) {
                const std::uint64_t menus = analysis.Get_Stream_Count(StreamKind::Menu);
                WideString part = set;
                // menus - 1 cannot wrap: a title set was read from the menu at entry, so there is
                // at least one menu.
                const WideString last = Mpeg7_Title_Set(Mpeg7_Field(analysis, StreamKind::Menu, menus - 1, u"Source"));
                if (!last.empty()) part += u"/" + last;
                creation->Append_Child_With_Attribute_WideValue("mpeg7:Title", part, "type", part_type);
                // The rank of this entry among the menus that share its source. If menus 1, 2 and
                // 3 have the same source and entry is 2, menus 1 and 2 raise the rank to 2 and the
                // total is 3, which gives "2/3".
                std::uint64_t rank = 0;
                std::uint64_t total = 0;
                for (std::uint64_t menu = 0; menu < menus; ++menu)
                    if (Mpeg7_Field(analysis, StreamKind::Menu, menu, u"Source") == source) {
                        ++total;
                        if (menu <= entry) ++rank;
                    }
                creation->Append_Child_With_Attribute("mpeg7:Title", std::to_string(rank) + "/" + std::to_string(total),
                                                      "type", track_type);
            }
        }
        creation->Append_Child_From_Field_With_Attribute(analysis, StreamKind::General, 0,
                                                         Mpeg7_Row(StreamKind::General, u"Track"), "mpeg7:Title",
                                                         "type", "songTitle");
        // Position and total are joined as "3/12". A total without a position writes nothing, and
        // a position without a total stands alone.
        for (const auto& [position, total, type] :
             {std::tuple{u"Part/Position", u"Part/Position_Total", &part_type},
              std::tuple{u"Track/Position", u"Track/Position_Total", &track_type}}) {
            WideString value = general(position);
            if (value.empty()) continue;
            const WideString of = general(total);
            if (!of.empty()) value += u"/" + of;
            creation->Append_Child_With_Attribute_WideValue("mpeg7:Title", value, "type", *type);
        }
        creation->Append_Child_From_Field_With_Attribute(analysis, StreamKind::General, 0,
                                                         Mpeg7_Row(StreamKind::General, u"Album"), "mpeg7:Title",
                                                         "type", "albumTitle");
    } else if (entry == Mpeg7_No_Entry) {
        // With no title field at all, the file name with its extension is the title, so the
        // creation block still identifies the content.
        WideString name = general(u"FileName");
        const WideString extension = general(u"FileExtension");
        if (!extension.empty()) name += u"." + extension;
        creation->Append_Child_Wide("mpeg7:Title", name);
    }

    for (const Mpeg7_Creator_Row& row : Mpeg7_Creators) {
        const WideString value = general(row.Field);
        if (value.empty()) continue;
        Output_Node* creator = creation->Append_Child("mpeg7:Creator");
        creator->Append_Child("mpeg7:Role")
            ->Append_Attribute("href", row.Role
                                           ? std::string(row.Role)
                                           : std::string(Mpeg7_Extended_Urn_Prefix) + ":cs:RoleCS:2009:RECORD-LABEL");
        Output_Node* agent = creator->Append_Child("mpeg7:Agent");
        agent->Append_Attribute("xsi:type", row.Agent);
        agent->Append_Child_Wide("mpeg7:Name", value);
    }

    const WideString recorded = general(u"Recorded_Date");
    if (!recorded.empty()) Mpeg7_Append_Date(*creation, recorded, "Recorded date");
    const WideString encoded = general(u"Encoded_Date");
    if (!encoded.empty()) Mpeg7_Append_Date(*creation, encoded, "Encoded date");

    // Tools are left out of single collection entries; the composer writes the application once,
    // on the collection itself.
    if (entry != Mpeg7_No_Entry) return;
    // Each tool gets a CreationTool element of its own. The comment inside says what kind of tool
    // the name stands for, which the markup alone would not show.
    const auto tool = [&](const char* comment, const WideString& name) {
        Output_Node* node = creation->Append_Child("mpeg7:CreationTool")->Append_Child("mpeg7:Tool");
        Mpeg7_Comment(*node, comment);
        node->Append_Child_Wide("mpeg7:Name", name);
    };
    // The producer appears twice: as a creator in the loop above and here as a tool.
    const WideString producer = general(u"Producer");
    if (!producer.empty()) tool("Producer", producer);
    const WideString application = general(u"Encoded_Application");
    const WideString library = general(u"Encoded_Library");
    // The library is a substitute for the application: if both are known, just the application is
    // written.
    if (!application.empty())
        tool("Writing application", application);
    else if (!library.empty())
        tool("Writing library", library);
}

// Languages and service kinds of the streams of one kind. The two vectors have one element per
// stream and run in parallel, so a stream index can be used directly in either.
struct Mpeg7_Languages {
    std::vector<WideString> Language;
    std::vector<std::string> Word; // service-kind words
    // Set when at least one stream has a real language or a known service kind. The "und" filler
    // does not set it, so a kind without information writes nothing.
    bool Any = false;
};

Mpeg7_Languages Mpeg7_Read_Languages(Orbicle_Internal& analysis, StreamKind kind, bool service_kinds) {
    Mpeg7_Languages languages;
    const std::uint64_t count = analysis.Get_Stream_Count(kind);
    for (std::uint64_t stream = 0; stream < count; ++stream) {
        WideString language = analysis.Get_Field_By_Name(kind, stream, u"Language");
        if (!language.empty()) languages.Any = true;
        // "und" is the ISO 639 code for an undetermined language. It fills the gap so that, once
        // one stream has information, the others of its kind are listed too and the order still
        // matches the streams.
        languages.Language.push_back(language.empty() ? WideString(u"und") : language);
        const char* word =
            service_kinds
                ? Get_Mpeg7_Service_Kind_Word(analysis.Get_Field_By_Name(kind, stream, u"ServiceKind").Encode_Utf8())
                : nullptr;
        if (word) languages.Any = true;
        // An empty word stands for "no known service kind", which spares the users of the vector a
        // null test.
        languages.Word.push_back(word ? word : "");
    }
    return languages;
}

// Lists the languages of the selected streams. In the extended schema each element refers by key
// to the coding it belongs to; the standard form has no such reference, so there the order of the
// elements links them to the streams.
void Mpeg7_Append_Classification(Output_Node& content, Orbicle_Internal& analysis, bool extended,
                                 const Mpeg7_Selection& selection) {
    const Mpeg7_Languages video = Mpeg7_Read_Languages(analysis, StreamKind::Video, false);
    const Mpeg7_Languages audio = Mpeg7_Read_Languages(analysis, StreamKind::Audio, true);
    const Mpeg7_Languages text = Mpeg7_Read_Languages(analysis, StreamKind::Text, true);
    // Leaves before any element is created, so that no empty Classification appears.
    if (!video.Any && !audio.Any && !text.Any) return;

    // Joins the element from the creation step if there is one. It is missing when no creation
    // field had text, and then it is created here.
    Output_Node* information = Mpeg7_Find_Child(content, "mpeg7:CreationInformation");
    if (!information) information = content.Append_Child("mpeg7:CreationInformation");
    Output_Node* classification = information->Append_Child("mpeg7:Classification");
    const std::uint64_t entry = selection.Entry;

    if (video.Any)
        for (std::uint64_t stream = 0; stream < video.Language.size(); ++stream) {
            if (!selection.Video_Selected(stream)) continue;
            if (extended) {
                Output_Node* node = classification->Append_Child_Wide("mpeg7:Language", video.Language[stream]);
                Append_Mpeg7_Stream_Key(*node, true, "visual", stream, entry);
            } else {
                // Visual languages are comments in the standard form. As plain Language elements
                // they would be mixed up with the audio languages that follow, because nothing
                // there says which stream is meant.
                Mpeg7_Comment(*classification, "visual " + std::to_string(stream + 1) +
                                                   " language: " + Mpeg7_U8(video.Language[stream]));
            }
        }
    if (audio.Any)
        for (std::uint64_t stream = 0; stream < audio.Language.size(); ++stream) {
            if (!selection.Audio_Selected(stream)) continue;
            if (!extended && (video.Any || audio.Language.size() >= 2))
                Mpeg7_Comment(*classification, "below is audio languages with same order as in MediaFormat");
            Output_Node* node = classification->Append_Child_Wide("mpeg7:Language", audio.Language[stream]);
            if (extended) {
                Append_Mpeg7_Stream_Key(*node, true, "audio", stream, entry);
                if (!audio.Word[stream].empty()) node->Append_Attribute("type", audio.Word[stream]);
            }
        }
    if (text.Any)
        for (std::uint64_t stream = 0; stream < text.Language.size(); ++stream) {
            if (!selection.Text_Selected(stream)) continue;
            // Subtitles have an element name of their own, so in contrast to audio and video they
            // need no comment to tell them apart.
            Output_Node* node = classification->Append_Child_Wide("mpeg7:CaptionLanguage", text.Language[stream]);
            if (!analysis.Get_Field_By_Name(StreamKind::Text, stream, u"Forced").empty())
                node->Append_Attribute("closed", "false");
            if (extended) {
                Append_Mpeg7_Stream_Key(*node, true, "textual", stream, entry);
                if (!text.Word[stream].empty()) node->Append_Attribute("type", text.Word[stream]);
            }
        }
}

// ---- Document ----

// Test A: what the 2004 schema cannot hold at all. Test B: what it holds only in comments.
bool Mpeg7_Needs_Extended(Orbicle_Internal& analysis) {
    // Mode 1 of the composer asks this question alone. Fields of a missing stream read as empty,
    // so a file without video or audio does not trigger the encryption tests.
    return analysis.Get_Stream_Count(StreamKind::Video) > 1 || analysis.Get_Stream_Count(StreamKind::Audio) > 1 ||
           analysis.Get_Stream_Count(StreamKind::Text) > 0 ||
           !Mpeg7_Field(analysis, StreamKind::Video, 0, u"Encryption").empty() ||
           !Mpeg7_Field(analysis, StreamKind::Audio, 0, u"Encryption").empty() ||
           !Mpeg7_Field(analysis, StreamKind::General, 0, u"IsTruncated").empty();
}

bool Mpeg7_Benefits_From_Extended(Orbicle_Internal& analysis) {
    // These are details that the standard form can show just as comments: variable frame rate,
    // open or closed GOP, the language of the first video, and a channel layout for which no
    // presentation term was found (term 0). Mode 2 of the composer moves to the extended schema
    // for them.
    return Mpeg7_Field(analysis, StreamKind::Video, 0, u"FrameRate_Mode") == u"VFR" ||
           !Mpeg7_Field(analysis, StreamKind::Video, 0, u"Gop_OpenClosed").empty() ||
           !Mpeg7_Field(analysis, StreamKind::Video, 0, u"Language").empty() ||
           (!Mpeg7_Field(analysis, StreamKind::Audio, 0, u"ChannelLayout").empty() &&
            Get_Audio_Presentation_Term_Id(analysis, 0) == 0);
}

std::string Mpeg7_Schema_Url(const std::string& host_path) {
    // The host path is stored without a scheme because the configuration decides between the two
    // here.
    return (Global_Config::Instance().Get_Https() ? "https://" : "http://") + host_path;
}

} // namespace

// Several service kinds share one word, for example the three "HI" forms. The array size comes
// from Service_Kind_Row_Count, so a new row also needs that count raised.
const Service_Kind_Row Service_Kind_Table[Service_Kind_Row_Count] = {
    {"Dubbed", "dubbed"},          {"Commentary", "commentary"},       {"EasyReader", "easyReader"},
    {"HI", "hearingImpaired"},     {"HI-ME", "hearingImpaired"},       {"HI-D", "hearingImpaired"},
    {"Translated", "translated"},  {"Supplementary", "supplementary"}, {"VI", "visuallyImpaired"},
    {"VI-ME", "visuallyImpaired"}, {"VI-D", "visuallyImpaired"},
};

const char* Get_Mpeg7_Service_Kind_Word(const std::string& service_kind) {
    // The comparison is exact, including case. An unknown kind gives null, which
    // Mpeg7_Read_Languages turns into an empty word.
    for (const Service_Kind_Row& row : Service_Kind_Table)
        if (service_kind == row.Service_Kind) return row.Word;
    return nullptr;
}

// Keeps the first value of a list: "48000 / 24000" gives "48000". Attributes such as rate or
// height hold one number, so the callers cut before writing.
WideString Cut_At_List_Separator(const WideString& text) {
    if (text.size() <= 2) return text;
    const std::size_t at = text.find(u" / ");
    return at == WideString::npos ? text : WideString(text.substr(0, at));
}

// Writes count units of 1/rate second as an MPEG-7 duration or time point. For count 3723500 and
// rate 1000 the steps give 1 hour, 2 minutes, 3 seconds and a rest of 500: the duration is
// "PT1H2M3S500N1000F" and the point "T01:02:03:500F1000".
WideString Format_Mpeg7_Time(std::uint64_t count, std::uint64_t rate, bool duration) {
    // Keeps the divisions below from dividing by zero. The callers read the empty result as "no
    // time known".
    if (rate == 0) return {};
    // Products of a rate read from a file are taken in 128 bits.
    using Wide = unsigned __int128;
    const Wide day = Wide(rate) * 86400;
    const Wide hour = Wide(rate) * 3600;
    const Wide minute = Wide(rate) * 60;
    // Narrowing back to 64 bits loses nothing: no quotient exceeds count, and the rest is smaller
    // than rate.
    const std::uint64_t days = static_cast<std::uint64_t>(count / day);
    const Wide in_day = count % day;
    const std::uint64_t hours = static_cast<std::uint64_t>(in_day / hour);
    const std::uint64_t minutes = static_cast<std::uint64_t>(in_day % hour / minute);
    const std::uint64_t seconds = static_cast<std::uint64_t>(in_day % hour % minute / rate);
    const std::uint64_t rest = static_cast<std::uint64_t>(in_day % hour % minute % rate);
    std::string text;
    if (duration) {
        text = "P";
        if (days) text += std::to_string(days) + "D";
        text += "T" + std::to_string(hours) + "H" + std::to_string(minutes) + "M" + std::to_string(seconds) + "S";
        // The fraction is written as a number of parts followed by the parts per second. At rate 1
        // there can be no rest, so it is left out.
        if (rate > 1) text += std::to_string(rest) + "N" + std::to_string(rate) + "F";
    } else {
        if (days) text += std::to_string(days) + "D";
        text += "T" + Mpeg7_Two_Digits(hours) + ":" + Mpeg7_Two_Digits(minutes) + ":" + Mpeg7_Two_Digits(seconds) + ":";
        if (rate > 1) text += std::to_string(rest) + "F" + std::to_string(rate);
    }
    WideString result;
    result.Decode_Utf8(text);
    return result;
}

// Chooses the finest clock available for the start. The first case that matches decides: if its
// delay is empty the result is empty, and the later cases are not tried.
WideString Get_Mpeg7_Media_Time_Point(Orbicle_Internal& analysis, std::uint64_t entry) {
    if (entry != Mpeg7_No_Entry) {
        const WideString delay = Mpeg7_Field(analysis, StreamKind::Menu, entry, u"Delay");
        return delay.empty() ? WideString() : Format_Mpeg7_Time(Mpeg7_Unsigned(delay), 1000, false);
    }
    const WideString format = Mpeg7_Field(analysis, StreamKind::General, 0, u"Format");
    if (analysis.Get_Stream_Count(StreamKind::Video) == 1 && format == u"MPEG-PS") {
        const WideString delay = Mpeg7_Field(analysis, StreamKind::Video, 0, u"Delay");
        if (delay.empty()) return {};
        // MPEG program streams count time at 90 kHz, so the delay in milliseconds is multiplied by
        // 90 as a floating-point number to keep its fraction. A delay of 500.5 gives 45045 ticks
        // and "T00:00:00:45045F90000".
        return Format_Mpeg7_Time(Mpeg7_Rounded_Count(delay.Parse_Float64() * 90), 90000, false);
    }
    if (analysis.Get_Stream_Count(StreamKind::Audio) == 1 && format == u"Wave") {
        const WideString delay = Mpeg7_Field(analysis, StreamKind::Audio, 0, u"Delay");
        if (delay.empty()) return {};
        const std::uint64_t rate = Mpeg7_Unsigned(Mpeg7_Field(analysis, StreamKind::Audio, 0, u"SamplingRate"));
        // Without a sampling rate the delay is still usable in milliseconds; passing on the rate
        // of 0 would lose it.
        if (rate == 0) return Format_Mpeg7_Time(Mpeg7_Unsigned(delay), 1000, false);
        // Milliseconds become samples: 250 at 48000 Hz gives 12000 and "T00:00:00:12000F48000".
        return Format_Mpeg7_Time(Mpeg7_Rounded_Count(delay.Parse_Float64() * static_cast<double>(rate) / 1000), rate,
                                 false);
    }
    const WideString delay = Mpeg7_Field(analysis, StreamKind::Video, 0, u"Delay");
    return delay.empty() ? WideString() : Format_Mpeg7_Time(Mpeg7_Unsigned(delay), 1000, false);
}

// Expresses the length in the content's own units where it can: frames for a single video stream,
// samples for a single audio stream without exactly one video stream, and otherwise milliseconds.
// A video of 750 frames at 25 per second gives "PT0H0M30S0N25F".
WideString Get_Mpeg7_Media_Duration(Orbicle_Internal& analysis, std::uint64_t entry) {
    std::uint64_t count = 0;
    std::uint64_t rate = 0;
    if (entry != Mpeg7_No_Entry) {
        count = Mpeg7_Unsigned(Mpeg7_Field(analysis, StreamKind::Menu, entry, u"FrameCount"));
        rate = Mpeg7_Unsigned(Mpeg7_Field(analysis, StreamKind::Menu, entry, u"FrameRate"));
        // An entry needs both numbers to be counted in frames. If either is missing, its Duration
        // in milliseconds takes over, and count and rate are replaced together so that the units
        // still match.
        if (count == 0 || rate == 0) {
            count = Mpeg7_Unsigned(Mpeg7_Field(analysis, StreamKind::Menu, entry, u"Duration"));
            rate = 1000;
        }
    } else if (analysis.Get_Stream_Count(StreamKind::Video) == 1) {
        count = Mpeg7_Unsigned(Mpeg7_Field(analysis, StreamKind::Video, 0, u"FrameCount"));
        rate = Mpeg7_Unsigned(Mpeg7_Field(analysis, StreamKind::Video, 0, u"FrameRate"));
    } else if (analysis.Get_Stream_Count(StreamKind::Audio) == 1) {
        count = Mpeg7_Unsigned(Mpeg7_Field(analysis, StreamKind::Audio, 0, u"SamplingCount"));
        rate = Mpeg7_Unsigned(Mpeg7_Field(analysis, StreamKind::Audio, 0, u"SamplingRate"));
    } else {
        count = Mpeg7_Unsigned(Mpeg7_Field(analysis, StreamKind::General, 0, u"Duration"));
        rate = 1000;
    }
    if (count == 0 || rate == 0) return {};
    return Format_Mpeg7_Time(count, rate, true);
}

// Builds keys with numbers from 1: audio stream 1 of the whole file is "audio.2", and within entry
// 0 it is "audio.2.1". The entry suffix keeps ids apart when several entries list the same stream.
// The id on a coding and the ref in the classification match because both are built here from the
// same word and numbers.
void Append_Mpeg7_Stream_Key(Output_Node& node, bool reference, const std::string& word, std::uint64_t stream,
                             std::uint64_t entry) {
    std::string key = word + "." + std::to_string(stream + 1);
    if (entry != Mpeg7_No_Entry) key += "." + std::to_string(entry + 1);
    node.Append_Attribute(reference ? "ref" : "id", key);
}

void Append_Mpeg7_Media_Locator(Output_Node& coding, bool extended, Orbicle_Internal& analysis, StreamKind kind,
                                std::uint64_t stream) {
    // An ID may hold several parts joined by hyphens. "189-128" gives stream 189 and substream
    // 128; of "189-128-1" the third part is dropped. Without a hyphen there is no substream.
    const WideString id = Mpeg7_Field(analysis, kind, stream, u"ID");
    if (id.empty()) return;
    WideString stream_id = id;
    WideString substream_id;
    const std::size_t dash = id.find(u'-');
    if (dash != WideString::npos) {
        stream_id = id.substr(0, dash);
        const std::size_t next = id.find(u'-', dash + 1);
        substream_id = id.substr(dash + 1, next == WideString::npos ? WideString::npos : next - dash - 1);
    }
    // The elements are written in the extended schema and in codings that the standard form
    // comments out as a whole: later streams and text streams. The first, live coding of the
    // standard form gets comments instead.
    if (extended || stream != 0 || kind == StreamKind::Text) {
        Output_Node* locator = coding.Append_Child("mpeg7:MediaLocator");
        const WideString source = Mpeg7_Field(analysis, kind, stream, u"Source");
        // The source is named when the stream has one, with forward slashes as a URI needs them.
        if (!source.empty()) locator->Append_Child_Wide("mpeg7:MediaUri", Mpeg7_Slashed(source));
        locator->Append_Child_Wide("mpeg7:StreamID", stream_id);
        if (!substream_id.empty()) locator->Append_Child_Wide("mpeg7:SubstreamID", substream_id);
        return;
    }
    Mpeg7_Comment(coding, "StreamID: " + Mpeg7_U8(stream_id));
    if (!substream_id.empty()) Mpeg7_Comment(coding, "SubstreamID : " + Mpeg7_U8(substream_id));
}

std::string Get_Mpeg7_Emphasis(Orbicle_Internal& analysis, std::uint64_t audio_stream) {
    const WideString emphasis = Mpeg7_Field(analysis, StreamKind::Audio, audio_stream, u"Format_Settings_Emphasis");
    if (emphasis == u"50/15ms") return "50over15Microseconds";
    if (emphasis == u"CCITT") return "ccittJ17";
    if (emphasis == u"Reserved") return "reserved";
    // Covers an empty field as well as a text that is not recognised.
    return "none";
}

// Appends the coding of one video stream: key, locator, format, pixel, frame, colour sampling,
// then language and encryption. The locator and language helpers apply the same rule for the
// standard form: live for stream 0, commented out for later ones. The result is a child of
// media_format, which owns it.
void Append_Mpeg7_Visual_Coding(Output_Node& media_format, Orbicle_Internal& analysis, std::uint64_t video_stream,
                                std::uint64_t use_extended, std::uint64_t entry) {
    const bool extended = use_extended != 0;
    const auto field = [&](const char16_t* name) {
        return Mpeg7_Field(analysis, StreamKind::Video, video_stream, name);
    };
    Output_Node* coding = media_format.Append_Child("mpeg7:VisualCoding");
    if (extended) Append_Mpeg7_Stream_Key(*coding, false, "visual", video_stream, entry);
    Append_Mpeg7_Media_Locator(*coding, extended, analysis, StreamKind::Video, video_stream);

    Output_Node* format =
        Append_Mpeg7_Term_Element(*coding, "mpeg7:Format", "VisualCodingFormatCS", &Get_Visual_Coding_Format_Term_Id,
                                  &Describe_Mpeg_Video_Profile, analysis, video_stream, false, false);
    // No element may come back from the term lookup, so the pointer is tested before the colour
    // domain is attached.
    if (format) Mpeg7_Attribute(*format, "colorDomain", Get_Mpeg7_Color_Domain(analysis, video_stream));

    const WideString pixel_aspect = field(u"PixelAspectRatio");
    const WideString bit_depth = field(u"BitDepth");
    // The element is created just when there is something to put in it, so an empty Pixel does not
    // appear.
    if (!pixel_aspect.empty() || !bit_depth.empty()) {
        Output_Node* pixel = coding->Append_Child("mpeg7:Pixel");
        Mpeg7_Attribute(*pixel, "aspectRatio", pixel_aspect);
        Mpeg7_Attribute(*pixel, "bitsPer", Cut_At_List_Separator(bit_depth));
    }

    const WideString aspect = field(u"DisplayAspectRatio");
    const WideString height = field(u"Height");
    const WideString width = field(u"Width");
    const WideString rate = field(u"FrameRate");
    const WideString rate_mode = field(u"FrameRate_Mode");
    WideString scan = field(u"ScanType");
    if (!aspect.empty() || !height.empty() || !width.empty() || !rate.empty() || !rate_mode.empty() || !scan.empty()) {
        Output_Node* frame = coding->Append_Child("mpeg7:Frame");
        Mpeg7_Attribute(*frame, "aspectRatio", aspect);
        Mpeg7_Attribute(*frame, "height", Cut_At_List_Separator(height));
        Mpeg7_Attribute(*frame, "width", Cut_At_List_Separator(width));
        Mpeg7_Attribute(*frame, "rate", rate);
        // Lowered so that the comparisons hold whatever the case of the field. A scan type other
        // than these three leaves the structure attribute out.
        scan.Convert_To_Lower();
        if (scan == u"mbaff" || scan == u"interlaced")
            frame->Append_Attribute("structure", "interlaced");
        else if (scan == u"progressive")
            frame->Append_Attribute("structure", "progressive");
        if (rate_mode == u"VFR") {
            if (extended)
                frame->Append_Attribute("variableRate", "true");
            else
                frame->Trailing_Comment = "variableRate: true";
        }
    }

    const WideString sampling = field(u"ChromaSubsampling");
    // Two separate tests, not alternatives: a field that lists both samplings gets both
    // descriptions.
    if (Mpeg7_Has(sampling, u"4:2:0")) Mpeg7_Append_Color_Sampling(*coding, "YUV 4:2:0 Interlaced", extended);
    if (Mpeg7_Has(sampling, u"4:2:2")) Mpeg7_Append_Color_Sampling(*coding, "YUV 4:2:2 Interlaced", extended);

    Mpeg7_Append_Language_Encryption(*coding, analysis, StreamKind::Video, video_stream, extended);
}

// Appends the coding of one audio stream. The presentation term is looked up before the channels,
// because its name supplies the distribution of the channels and its absence decides whether the
// raw channel layout has to be written.
void Append_Mpeg7_Audio_Coding(Output_Node& media_format, Orbicle_Internal& analysis, std::uint64_t audio_stream,
                               std::uint64_t use_extended, std::uint64_t entry) {
    const bool extended = use_extended != 0;
    const auto field = [&](const char16_t* name) {
        return Mpeg7_Field(analysis, StreamKind::Audio, audio_stream, name);
    };
    Output_Node* coding = media_format.Append_Child("mpeg7:AudioCoding");
    if (extended) Append_Mpeg7_Stream_Key(*coding, false, "audio", audio_stream, entry);
    Append_Mpeg7_Media_Locator(*coding, extended, analysis, StreamKind::Audio, audio_stream);
    Append_Mpeg7_Term_Element(*coding, "mpeg7:Format", "AudioCodingFormatCS", &Get_Audio_Coding_Format_Term_Id,
                              &Get_Audio_Coding_Format_Term_Name, analysis, audio_stream, false, false);

    const Mpeg7_Term_Id presentation = Get_Audio_Presentation_Term_Id(analysis, audio_stream);
    const WideString presentation_name = Get_Audio_Presentation_Term_Name(presentation, analysis, audio_stream);
    const WideString channels = Cut_At_List_Separator(field(u"Channel(s)"));
    // A text that parses to 0 is treated like a missing one, so neither zero nor an unreadable
    // count reaches the document.
    if (!channels.empty() && Mpeg7_Unsigned(channels) != 0) {
        Output_Node* node = coding->Append_Child_Wide("mpeg7:AudioChannels", channels);
        // The positions are read out of the term's name, not from the stream's own fields. Without
        // matching words in the name the digits are 0 and the attributes are omitted below.
        const std::uint32_t front = Mpeg7_Digit_Before(presentation_name, u" front");
        // Side and surround channels have one common attribute, so the two digits are added.
        const std::uint32_t side =
            Mpeg7_Digit_Before(presentation_name, u" side") + Mpeg7_Digit_Before(presentation_name, u" surround");
        const std::uint32_t rear = Mpeg7_Digit_Before(presentation_name, u" back");
        std::uint32_t lfe = 0;
        // The digit after the first dot is the number of low-frequency channels: a name containing
        // "5.1" gives 1. The length is tested before the unit is read, so a dot at the very end is
        // harmless.
        const std::size_t dot = presentation_name.find(u'.');
        if (dot != WideString::npos && dot + 1 < presentation_name.size() && presentation_name[dot + 1] >= u'0' &&
            presentation_name[dot + 1] <= u'9')
            lfe = static_cast<std::uint32_t>(presentation_name[dot + 1] - u'0');
        for (const auto& [name, value] :
             {std::pair{"front", front}, std::pair{"side", side}, std::pair{"rear", rear}, std::pair{"lfe", lfe}})
            if (value) node->Append_Attribute(name, std::to_string(value));
    }

    Output_Node* sample = coding->Append_Child("mpeg7:Sample");
    Mpeg7_Attribute(*sample, "rate", Cut_At_List_Separator(field(u"SamplingRate")));
    Mpeg7_Attribute(*sample, "bitsPer", Cut_At_List_Separator(field(u"BitDepth")));
    // Emphasis is a setting in the MPEG Audio header, so the element is written for that format
    // alone.
    if (field(u"Format") == u"MPEG Audio")
        coding->Append_Child_Text("mpeg7:Emphasis", Get_Mpeg7_Emphasis(analysis, audio_stream));
    Append_Mpeg7_Term_Element(*coding, "mpeg7:Presentation", "AudioPresentationCS", &Get_Audio_Presentation_Term_Id,
                              &Get_Audio_Presentation_Term_Name, analysis, audio_stream, false, false);

    const WideString layout = field(u"ChannelLayout");
    // The layout stands in for a missing presentation term; with a term it would say the same
    // thing twice. The first stream of the standard form gets it as a comment, for the same reason
    // as its language.
    if (!layout.empty() && presentation == 0) {
        if (extended || audio_stream != 0)
            coding->Append_Child_Wide("mpeg7:ChannelLayout", layout);
        else
            Mpeg7_Comment(*coding, "ChannelLayout: " + Mpeg7_U8(layout));
    }
    Mpeg7_Append_Language_Encryption(*coding, analysis, StreamKind::Audio, audio_stream, extended);
}

// Appends the coding of one text stream. In the standard form the whole element ends up as a
// comment, so the parts inside are written as plain elements and attributes, where the video
// coding would use comments.
void Append_Mpeg7_Textual_Coding(Output_Node& media_format, Orbicle_Internal& analysis, std::uint64_t text_stream,
                                 std::uint64_t& use_extended, std::uint64_t entry) {
    const bool extended = use_extended != 0;
    const auto field = [&](const char16_t* name) { return Mpeg7_Field(analysis, StreamKind::Text, text_stream, name); };
    Output_Node* coding = media_format.Append_Child("mpeg7:TextualCoding");
    if (extended) Append_Mpeg7_Stream_Key(*coding, false, "textual", text_stream, entry);
    Append_Mpeg7_Media_Locator(*coding, extended, analysis, StreamKind::Text, text_stream);
    Append_Mpeg7_Term_Element(*coding, "mpeg7:Format", "TextualCodingFormatCS", &Get_Textual_Coding_Format_Term_Id,
                              &Get_Textual_Coding_Format_Term_Name, analysis, text_stream, false, false);

    const WideString aspect = field(u"DisplayAspectRatio");
    const WideString height = field(u"Height");
    const WideString width = field(u"Width");
    const WideString rate = field(u"FrameRate");
    const WideString rate_mode = field(u"FrameRate_Mode");
    if (!aspect.empty() || !height.empty() || !width.empty() || !rate.empty() || !rate_mode.empty()) {
        Output_Node* frame = coding->Append_Child("mpeg7:Frame");
        Mpeg7_Attribute(*frame, "aspectRatio", aspect);
        Mpeg7_Attribute(*frame, "height", Cut_At_List_Separator(height));
        Mpeg7_Attribute(*frame, "width", Cut_At_List_Separator(width));
        Mpeg7_Attribute(*frame, "rate", rate);
        if (rate_mode == u"VFR") frame->Append_Attribute("variableRate", "true");
    }

    const WideString language = field(u"Language");
    const bool forced = !field(u"Forced").empty();
    if (!language.empty()) {
        // As for video and audio, the extended form leaves the live language to the
        // classification, which refers to this coding by its key.
        if (extended) {
            Mpeg7_Comment(*coding, "Language: " + Mpeg7_U8(language) + (forced ? "" : ", open"));
        } else {
            Output_Node* node = coding->Append_Child_Wide("mpeg7:language", language);
            // The presence of the Forced field decides here, not its value; the classification
            // applies the same test.
            if (forced) node->Append_Attribute("closed", "false");
        }
    }
    const WideString events = field(u"Events_Total");
    if (!events.empty()) coding->Append_Child_Wide("mpeg7:TotalNumOfSamples", events);
    const WideString encryption = field(u"Encryption");
    if (!encryption.empty()) coding->Append_Child_Wide("mpeg7:Encryption", encryption);
    if (!extended) coding->Comment_Out_Text = "No Textual track in strict MPEG-7";
}

WideString Normalize_Mpeg7_Date(const WideString& date) {
    WideString text = date;
    // A range or list of dates joined by " - " is reduced to its earliest one: "1999 - 1998" gives
    // "1998". Comparing as text is enough, because fields with the year first and a fixed width
    // sort in time order. Hyphens within a date have no blanks around them and do not split it.
    if (text.size() > 2 && Mpeg7_Has(text, u" - ")) {
        WideString smallest;
        bool first = true;
        std::size_t start = 0;
        while (true) {
            const std::size_t end = text.find(u" - ", start);
            const WideString part = text.substr(start, end == WideString::npos ? WideString::npos : end - start);
            // The flag lets the first part in unconditionally; compared with the initial empty
            // text, no part would ever be smaller.
            if (first || part < smallest) smallest = part;
            first = false;
            if (end == WideString::npos) break;
            start = end + 3;
        }
        text = smallest;
    }
    if (text.size() > 3 && text.compare(text.size() - 4, 4, u" UTC") == 0) {
        text.resize(text.size() - 4);
        text += u"+00:00";
    }
    // Position 10 is the one right after "YYYY-MM-DD"; blanks elsewhere are left alone.
    if (text.size() > 11 && text[10] == u' ') text[10] = u'T';
    // Removes the dot and the digits after it, stopping at the first other unit, so a zone that
    // follows moves up to position 19, where the validation looks for it.
    if (text.size() >= 20 && text[19] == u'.') {
        std::size_t end = 20;
        while (end < text.size() && text[end] >= u'0' && text[end] <= u'9')
            ++end;
        text.erase(19, end - 19);
    }
    return text;
}

// Accepts a date cut off after the year, month, day, hour, minute or second, which are the lengths
// 4, 7, 10, 13, 16 and 19, or a full one with a zone such as "+01:00". It checks the shape, not
// whether a month or an hour is in range.
bool Is_Valid_Mpeg7_Date(const WideString& text) {
    // Both ends are included and the length is not tested here. Each caller must check the size
    // first, which the conditions below do by testing it before they index.
    const auto digits = [&](std::size_t from, std::size_t to) {
        for (std::size_t at = from; at <= to; ++at)
            if (text[at] < u'0' || text[at] > u'9') return false;
        return true;
    };
    const std::size_t size = text.size();
    if (size < 4 || !digits(0, 3)) return false;
    if (size == 4) return true;
    if (size < 7 || text[4] != u'-' || !digits(5, 6)) return false;
    if (size == 7) return true;
    if (size < 10 || text[7] != u'-' || !digits(8, 9)) return false;
    if (size == 10) return true;
    if (size < 13 || text[10] != u'T' || !digits(11, 12)) return false;
    if (size == 13) return true;
    if (size < 16 || text[13] != u':' || !digits(14, 15)) return false;
    if (size == 16) return true;
    if (size < 19 || text[16] != u':' || !digits(17, 18)) return false;
    if (size == 19) return true;
    // Beyond the seconds a complete zone of six units is needed, which makes 25.
    if (size < 25) return false;
    return (text[19] == u'+' || text[19] == u'-') && digits(20, 21) && text[22] == u':' && digits(23, 24);
}

// Describes the whole file, or one menu of a collection, as one content element: media format with
// its codings, transcoding hints, creation, classification and time. The composer calls it once
// with Mpeg7_No_Entry or once per menu. The steps run in document order, and the classification
// relies on the creation step before it.
void Build_Mpeg7_Content(Output_Node& parent, Orbicle_Internal& analysis, std::uint64_t& use_extended,
                         std::uint64_t entry) {
    const bool extended = use_extended != 0;
    const auto general = [&](const char16_t* name) { return Mpeg7_Field(analysis, StreamKind::General, 0, name); };
    Output_Node* content = parent.Append_Child("mpeg7:" + Mpeg7_U8(Get_Mpeg7_Content_Kind(analysis)));
    Output_Node* profile = content->Append_Child("mpeg7:MediaInformation")->Append_Child("mpeg7:MediaProfile");
    Output_Node* format = profile->Append_Child("mpeg7:MediaFormat");

    Append_Mpeg7_Term_Element(*format, "mpeg7:Content", "ContentCS", &Get_Content_Term_Id, &Get_Content_Term_Name,
                              analysis, 0, true, true);
    // The container format belongs to the file, so it is left out of the description of a single
    // title.
    if (entry == Mpeg7_No_Entry)
        Append_Mpeg7_Term_Element(*format, "mpeg7:FileFormat", "FileFormatCS", &Get_File_Format_Term_Id,
                                  &Get_File_Format_Term_Name, analysis, 0, false, false);
    Output_Node* size = format->Append_Child_From_Field(analysis, StreamKind::General, 0,
                                                        Mpeg7_Row(StreamKind::General, u"FileSize"), "mpeg7:FileSize");
    // The pointer is tested because no FileSize element may have been created, and then there is
    // nothing to attach the note to.
    if (size && !general(u"IsTruncated").empty()) {
        if (extended)
            size->Append_Attribute("truncated", "true");
        else
            size->Trailing_Comment = "Malformed file: truncated";
    }
    Append_Mpeg7_Term_Element(*format, "mpeg7:System", "SystemCS", &Get_System_Term_Id, &Get_System_Term_Name, analysis,
                              0, false, false);

    const WideString bit_rate = Cut_At_List_Separator(general(u"OverallBitRate"));
    if (!bit_rate.empty()) {
        Output_Node* node = format->Append_Child_Wide("mpeg7:BitRate", bit_rate);
        const WideString mode = general(u"OverallBitRate_Mode");
        // Has three states: "true", "false" and null, where null leaves the attribute out because
        // nothing reliable is known.
        const char* variable = nullptr;
        if (mode == u"CBR") {
            variable = "false";
        } else if (mode == u"VBR") {
            variable = "true";
        } else {
            // Without an overall mode the streams decide. One VBR stream is enough for "true";
            // "false" requires that no stream differs from CBR. A CBR video with an audio stream
            // of unknown mode therefore gives no attribute.
            bool any_variable = false;
            bool all_constant = true;
            for (const StreamKind kind : {StreamKind::Video, StreamKind::Audio}) {
                const std::uint64_t count = analysis.Get_Stream_Count(kind);
                for (std::uint64_t stream = 0; stream < count; ++stream) {
                    const WideString stream_mode = analysis.Get_Field_By_Name(kind, stream, u"BitRate_Mode");
                    any_variable = any_variable || stream_mode == u"VBR";
                    all_constant = all_constant && stream_mode == u"CBR";
                }
            }
            variable = any_variable ? "true" : all_constant ? "false" : nullptr;
        }
        if (variable) node->Append_Attribute("variable", variable);
    }

    // The same selection serves the codings here and the classification later, so each reference
    // there points to a coding written for this entry.
    const Mpeg7_Selection selection = Mpeg7_Select(analysis, entry);
    const std::uint64_t videos = analysis.Get_Stream_Count(StreamKind::Video);
    for (std::uint64_t stream = 0; stream < videos; ++stream)
        if (selection.Video_Selected(stream))
            Append_Mpeg7_Visual_Coding(*format, analysis, stream, use_extended, entry);
    const std::uint64_t audios = analysis.Get_Stream_Count(StreamKind::Audio);
    for (std::uint64_t stream = 0; stream < audios; ++stream)
        if (selection.Audio_Selected(stream)) Append_Mpeg7_Audio_Coding(*format, analysis, stream, use_extended, entry);
    const std::uint64_t texts = analysis.Get_Stream_Count(StreamKind::Text);
    for (std::uint64_t stream = 0; stream < texts; ++stream)
        if (selection.Text_Selected(stream))
            Append_Mpeg7_Textual_Coding(*format, analysis, stream, use_extended, entry);

    // The hints describe the first video stream.
    const WideString gop = Mpeg7_Field(analysis, StreamKind::Video, 0, u"Format_Settings_GOP");
    const WideString open_closed = Mpeg7_Field(analysis, StreamKind::Video, 0, u"Gop_OpenClosed");
    if (!gop.empty() || !open_closed.empty()) {
        // "M=3, N=12": anchor frames every 3, intra frames every 12.
        WideString anchor;
        // In that example the comma is at 3, so the anchor distance is "3", and the text after
        // "N=" gives "12". A text with just "N=1" has no anchor distance, and the empty value
        // leaves its attribute out.
        const std::size_t m = gop.find(u"M=");
        if (m != WideString::npos) {
            const std::size_t comma = gop.find(u',', m + 2);
            if (comma != WideString::npos) anchor = gop.substr(m + 2, comma - m - 2);
        }
        WideString intra;
        const std::size_t n = gop.find(u"N=");
        if (n != WideString::npos) intra = gop.substr(n + 2);
        Output_Node* hints = profile->Append_Child("mpeg7:MediaTranscodingHints")->Append_Child("mpeg7:CodingHints");
        Mpeg7_Attribute(*hints, "intraFrameDistance", intra);
        Mpeg7_Attribute(*hints, "anchorFrameDistance", anchor);
        if (open_closed == u"Open") {
            // Matters just for an open GOP structure: it records that the first group can
            // nevertheless be decoded on its own.
            const bool first_closed =
                Mpeg7_Field(analysis, StreamKind::Video, 0, u"Gop_OpenClosed_FirstFrame") == u"Closed";
            if (extended) {
                hints->Append_Attribute("openGOP", "true");
                if (first_closed) hints->Append_Attribute("openFirstGOP", "false");
            } else {
                hints->Trailing_Comment = first_closed ? "openGOP: true, openFirstGOP: false" : "openGOP: true";
            }
        } else if (open_closed == u"Closed") {
            if (extended)
                hints->Append_Attribute("openGOP", "false");
            else
                hints->Trailing_Comment = "openGOP: false";
        }
    }

    // The order of these two calls matters: the classification looks for the CreationInformation
    // element that this one may add, and otherwise creates it itself.
    Mpeg7_Append_Creation(*content, analysis, entry);
    Mpeg7_Append_Classification(*content, analysis, extended, selection);

    const WideString point = Get_Mpeg7_Media_Time_Point(analysis, entry);
    const WideString duration = Get_Mpeg7_Media_Duration(analysis, entry);
    if (point.empty() && duration.empty()) return;
    Output_Node* time = content->Append_Child("mpeg7:MediaTime");
    // The titles of a collection come from different files, so each one names its own source here.
    if (entry != Mpeg7_No_Entry) {
        const WideString source = Mpeg7_Field(analysis, StreamKind::Menu, entry, u"Source");
        if (!source.empty()) {
            if (extended)
                time->Append_Child("mpeg7:MediaLocator")->Append_Child_Wide("mpeg7:MediaUri", Mpeg7_Slashed(source));
            else
                Mpeg7_Comment(*time, "MediaLocator: " + Mpeg7_U8(Mpeg7_Slashed(source)));
        }
    }
    // The time point is written even if just the duration is known; the content is then taken to
    // start at zero.
    time->Append_Child_Wide("mpeg7:MediaTimePoint", point.empty() ? WideString(u"T00:00:00") : point);
    if (!duration.empty()) time->Append_Child_Wide("mpeg7:MediaDuration", duration);
}

// Chooses the schema, builds the node tree, renders it as XML and applies the configured
// replacements and line separator. The choice is made once, before any node exists, because the
// namespace, the keys and the question of element or comment all depend on it.
WideString Compose_Mpeg7_Report(Orbicle_Internal& analysis, Mpeg7_Mode mode) {
    Global_Config& config = Global_Config::Instance();
    std::uint64_t use_extended = 0;
    switch (mode) {
    case 1:
        use_extended = Mpeg7_Needs_Extended(analysis) ? 1 : 0;
        break;
    case 2:
        // Mode 2 includes the test of mode 1, so it picks the extended schema at least as often.
        // Modes other than 1 to 3 keep the standard schema.
        use_extended = Mpeg7_Benefits_From_Extended(analysis) || Mpeg7_Needs_Extended(analysis) ? 1 : 0;
        break;
    case 3:
        use_extended = 1;
        break;
    default:
        break;
    }
    const auto general = [&](const char16_t* name) { return Mpeg7_Field(analysis, StreamKind::General, 0, name); };

    // The root owns what is appended below it; the pointers used from here on only borrow nodes
    // and must not be deleted.
    Mpeg7_Tree root{new Output_Node("mpeg7:Mpeg7", std::string(), false)};
    const std::string name_space = use_extended ? Mpeg7_Extended_Namespace : Mpeg7_Namespace;
    root.Node->Append_Attribute("xmlns:xsi", Mpeg7_Schema_Instance_Namespace);
    root.Node->Append_Attribute("xmlns", name_space);
    root.Node->Append_Attribute("xmlns:mpeg7", name_space);
    // The attribute holds a pair, the namespace and the address of its schema, separated by a
    // blank, so both halves have to change together with the chosen schema.
    root.Node->Append_Attribute("xsi:schemaLocation",
                                name_space + " " +
                                    (use_extended ? Mpeg7_U8(Maker_Url(Mpeg7_Extended_Schema_Path))
                                                  : Mpeg7_Schema_Url(Mpeg7_Schema_Host_Path)));

    Output_Node* metadata = root.Node->Append_Child("mpeg7:DescriptionMetadata");
    for (const auto& [field, type] :
         {std::pair{u"ISAN", "ISAN"}, std::pair{u"ISRC", "ISRC"},
          std::pair{u"Producer_Reference", "OriginatorReference"}, std::pair{u"UMID", "UMID"}}) {
        WideString value = general(field);
        if (value.empty()) continue;
        // The type is compared as a string_view, since comparing the character pointers would not
        // compare the text. A UMID loses its "0x" prefix, and the bare digits remain.
        if (std::string_view(type) == "UMID" && value.size() >= 2 && value.compare(0, 2, u"0x") == 0) value.erase(0, 2);
        metadata->Append_Child_With_Attribute_WideValue("mpeg7:PublicIdentifier", value, "type", type);
    }
    WideString file_name = general(u"FileName");
    const WideString extension = general(u"FileExtension");
    if (!file_name.empty()) {
        if (!extension.empty()) file_name += u"." + extension;
        metadata->Append_Child_Wide("mpeg7:PrivateIdentifier", file_name);
    }
    WideString now;
    now.Format_Date_Seconds1970_Int32u(static_cast<std::uint32_t>(Report_Clock_Now()));
    if (!now.empty()) {
        // "UTC " has to go first: its own blank would otherwise be the first one found below and
        // be turned into the "T". The zone it stood for is put back as "+00:00" at the end.
        const std::size_t utc = now.find(u"UTC ");
        if (utc != WideString::npos) now.erase(utc, 4);
        const std::size_t blank = now.find(u' ');
        if (blank != WideString::npos) now[blank] = u'T';
        now += u"+00:00";
        metadata->Append_Child_Wide("mpeg7:CreationTime", now);
    }
    metadata->Append_Child("mpeg7:Instrument")
        ->Append_Child("mpeg7:Tool")
        ->Append_Child_Wide("mpeg7:Name", Global_Config::Get_Library_Version_Text());

    Output_Node* description = root.Node->Append_Child("mpeg7:Description");
    description->Append_Attribute("xsi:type", "ContentEntityType");

    const std::uint64_t menus = analysis.Get_Stream_Count(StreamKind::Menu);
    // Setting 3 always produces a collection, 2 does so for a DVD-Video structure, and 1 just if
    // that structure also has more than one menu. With other settings the file is described as a
    // single content.
    bool collection = false;
    switch (config.Get_Collection_Display()) {
    case 3:
        collection = true;
        break;
    case 1:
        collection = Mpeg7_Has(general(u"Format"), u"DVD Video") && menus > 1;
        break;
    case 2:
        collection = Mpeg7_Has(general(u"Format"), u"DVD Video");
        break;
    default:
        break;
    }
    // The xsi:type must fit the element that Build_Mpeg7_Content adds below it. Both are formed
    // from Get_Mpeg7_Content_Kind, so they cannot drift apart.
    const std::string kind = Mpeg7_U8(Get_Mpeg7_Content_Kind(analysis));
    if (!collection) {
        Output_Node* multimedia = description->Append_Child("mpeg7:MultimediaContent");
        multimedia->Append_Attribute("xsi:type", kind + "Type");
        Build_Mpeg7_Content(*multimedia, analysis, use_extended, Mpeg7_No_Entry);
    } else {
        Output_Node* multimedia = description->Append_Child("mpeg7:MultimediaContent");
        multimedia->Append_Attribute("xsi:type", "MultimediaCollectionType");
        Output_Node* set = multimedia->Append_Child("mpeg7:Collection");
        set->Append_Attribute("xsi:type", "ContentCollectionType");
        // What holds for the disc as a whole, its title and the writing application, is written
        // here once; the entries carry numbered titles and no tools.
        Output_Node* creation = set->Append_Child("mpeg7:CreationInformation")->Append_Child("mpeg7:Creation");
        const WideString movie = general(u"Movie");
        if (!movie.empty()) creation->Append_Child_With_Attribute_WideValue("mpeg7:Title", movie, "type", "main");
        const WideString application = general(u"Encoded_Application");
        if (!application.empty())
            creation->Append_Child("mpeg7:CreationTool")
                ->Append_Child("mpeg7:Tool")
                ->Append_Child_Wide("mpeg7:Name", application);
        set->Append_Child("mpeg7:TextAnnotation")
            ->Append_Child("mpeg7:KeywordAnnotation")
            ->Append_Child_With_Attribute_WideValue("mpeg7:Keyword", general(u"Format"), "type", "main");
        for (std::uint64_t menu = 0; menu < menus; ++menu) {
            Output_Node* entry = set->Append_Child("mpeg7:Content");
            entry->Append_Attribute("xsi:type", kind + "Type");
            // Numbered from 1 like the stream keys, so menu 0 is "content.1", and the last number
            // in a key such as "audio.2.1" is the number of this content.
            entry->Append_Attribute("id", "content." + std::to_string(menu + 1));
            Build_Mpeg7_Content(*entry, analysis, use_extended, menu);
        }
    }

    WideString text;
    text.Decode_Utf8(Render_Node_As_Xml(*root.Node, 0, true, true));
    // A local copy, so the reference taken to its cells in the loop stays valid. The rows are
    // applied in order to the finished text, markup included, and a later row also sees what an
    // earlier one inserted.
    const vosk::WideStringTable replacements = config.Get_Inform_Replace();
    for (std::uint64_t row = 0; row < replacements.size(); ++row) {
        const WideString& search = replacements.Get_Cell(row, 0);
        // An empty search text names nothing to replace, so the row is skipped.
        if (!search.empty()) text.Replace_Text(search, replacements.Get_Cell(row, 1), 0, WideString::Option_All);
    }
    const WideString separator = config.Get_LineSeparator();
    // Runs last, so that the replacements above work on lines ended by LF, and line feeds they
    // insert are converted as well.
    if (separator != u"\n") text.Replace_Text(u"\n", separator, 0, WideString::Option_All);
    return text;
}

} // namespace orbicle
