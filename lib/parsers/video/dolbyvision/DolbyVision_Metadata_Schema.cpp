// The schema check of Dolby Vision metadata documents: the element and attribute walk against the tables of
// versions 4.0.2, 5.1.0 and 6.0.0, the value checks, and the track-type rules of version 6.0.0.
#include "parsers/video/dolbyvision/File_DolbyVisionMetadata.h"

#include "WideString.h"

#include <tinyxml2.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <system_error>

namespace orbicle {

namespace {

const char Q = '"';

// Element names are compared without their namespace prefix, so "dv:Track" gives "Track". The
// result points into the name passed in and lives no longer than the document; a null name gives
// an empty text.
const char* Schema_Local_Name(const char* name) {
    if (!name) return "";
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

// A mask of 0 puts the rule in force for every version. A version bit of 0, which Check_Schema
// passes for 6.0.0, can match no mask, so then the rules with mask 0 alone apply.
bool Rule_Applies(const DolbyVision_Schema_Element& rule, std::uint8_t version_bit) {
    return rule.Version_Mask == 0 || (rule.Version_Mask & version_bit) != 0;
}

bool Is_Digit(char c) { return c >= '0' && c <= '9'; }

bool Is_Hex_Digit(char c) { return Is_Digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// These words end up in the messages through Describe_Value_Type, which spells out kind 10 from
// its own table before it would get here. Kinds without a name give an empty text.
const char* Kind_Name(std::uint8_t kind) {
    switch (kind) {
    case 3: return "non negative integer";
    case 4: return "integer";
    case 5: return "boolean";
    case 6: return "decimal";
    case 7: return "float";
    case 8: return "date and time";
    case 9: return "UUID";
    default: return "";
    }
}

// Declared ahead because Item_Passes needs it; the definition further down is in the same unnamed
// namespace and so is the same function.
bool Parse_Number_View(std::string_view text, std::uint8_t kind, double& value);

// Tests one item, already free of surrounding blanks: a blank left at either end makes the
// boolean, UUID, date and number checks fail. Kinds not listed here pass whatever the text is.
bool Item_Passes(std::string_view item, const DolbyVision_Value_Type& type) {
    switch (type.Kind) {
    // The comparison is exact, so "True" or "TRUE" is refused.
    case 5: return item == "true" || item == "false" || item == "1" || item == "0";
    case 8: return Is_Schema_Date_Time(std::string(item));
    case 9:
        // With the length settled first, each index below is valid. The hyphens at 8, 13, 18 and
        // 23 split the text into groups of 8, 4, 4, 4 and 12 hexadecimal digits, in either case.
        if (item.size() != 36) return false;
        for (std::size_t i = 0; i < 36; ++i) {
            const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
            if (hyphen ? item[i] != '-' : !Is_Hex_Digit(item[i])) return false;
        }
        return true;
    case 10:
        // Permitted ends with a null pointer, which stops the loop. A type of this kind without a
        // table permits nothing.
        if (type.Permitted)
            for (const char* const* value = type.Permitted; *value; ++value)
                if (item == *value) return true;
        return false;
    case 3:
    case 4:
    case 6:
    case 7: {
        double x = 0;
        if (!Parse_Number_View(item, type.Kind, x)) return false;
        if (std::isnan(x)) return false;
        // An exclusive minimum refuses the bound itself: with 0 as the minimum, "0" fails when it
        // is exclusive and passes when it is not.
        if (type.Minimum_Exclusive ? !(x > type.Minimum) : !(x >= type.Minimum)) return false;
        // The maximum is inclusive. When it is Largest_Float, "INF" fails here, and so does
        // "1e999", which the parser also turns into infinity.
        return x <= type.Maximum;
    }
    default: return true;
    }
}

// A List_Maximum of 0 means one single value, and the whole text is then tested as one item;
// otherwise the text is split at blanks. At most one message comes out of a call, about the count
// or about a value.
void Check_Items(const std::string& t, const DolbyVision_Value_Type& type, const std::string& path,
                 Schema_Message_Collector& collector) {
    // The path and the suffix form the key, so bad counts and bad values at one path are tallied
    // apart, each with the text of its first occurrence.
    const auto fail = [&](const char* suffix) {
        collector.Add(path + suffix, path + " value " + Q + t + Q + " is not permitted, " +
                                         File_DolbyVisionMetadata::Describe_Value_Type(type) + " is expected");
    };
    if (type.List_Maximum > 0) {
        // The items between runs of space, tab, CR and LF, counted first and checked only when the count holds.
        const auto is_blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
        // Calls visit for each item in order and stops as soon as it returns false, which is also
        // the result then. Both passes below share it, so they split the text the same way without
        // storing the items.
        const auto for_each_item = [&](auto&& visit) {
            std::size_t i = 0;
            while (i < t.size()) {
                while (i < t.size() && is_blank(t[i])) ++i;
                const std::size_t begin = i;
                while (i < t.size() && !is_blank(t[i])) ++i;
                // Blanks at the end of the text leave i equal to begin, and this test keeps them
                // from being visited as an empty item.
                if (i > begin && !visit(std::string_view(t).substr(begin, i - begin))) return false;
            }
            return true;
        };
        std::size_t count = 0;
        // Counting stops one past the maximum, so an overlong list is not read to its end: with a
        // maximum of 8 and 100 items, count ends at 9, enough to fail the test below. The result
        // of the walk itself is not needed.
        for_each_item([&](std::string_view) { return ++count <= type.List_Maximum; });
        if (count < type.List_Minimum || count > type.List_Maximum) {
            fail(" count");
            return;
        }
        // The walk ends at the first bad item, so a list with several bad items still gives one
        // message, which quotes the full list.
        if (!for_each_item([&](std::string_view item) { return Item_Passes(item, type); })) fail(" value");
        return;
    }
    if (!Item_Passes(t, type)) fail(" value");
}

// As a maximum, this leaves a type without a practical upper bound but still refuses infinity.
// Describe_Value_Type knows the value and does not print it.
constexpr double Largest_Float = std::numeric_limits<double>::max();

} // namespace

// Groups repeated problems: the first text under a key is kept, and later ones only raise its
// count. Keys and Entries hold the same keys; Keys exists to remember the order of first
// appearance, so both must be extended together.
void Schema_Message_Collector::Add(const std::string& key, const std::string& text) {
    const auto found = Entries.find(key);
    if (found != Entries.end()) {
        ++found->second.Count;
        return;
    }
    // The limit is on distinct keys. Once it is reached, known keys go on counting, while each
    // problem with a new key raises Not_Listed, even when that same key comes again.
    if (Keys.size() >= Maximum_Keys) {
        ++Not_Listed;
        return;
    }
    Keys.push_back(key);
    Entries.emplace(key, Entry{text, 1});
}

// Writes a bound for a message without needless zeros: "0.5000" becomes "0.5" and "10.0000"
// becomes "10".
std::string Format_Schema_Number(double value) {
    vosk::WideString text;
    text.Format_Float64(value, 4);
    std::string result = text.Encode_Utf8();
    // The test for a point matters: without it, the zero of a plain "10" would be cut as well and
    // leave "1".
    if (result.find('.') != std::string::npos) {
        while (!result.empty() && result.back() == '0') result.pop_back();
        if (!result.empty() && result.back() == '.') result.pop_back();
    }
    return result;
}

// Gives code outside the unnamed namespace access to the parser. The same rules apply: no blanks
// around the number, and value is written on success only.
bool Parse_Schema_Number(const std::string& text, std::uint8_t kind, double& value) {
    return Parse_Number_View(text, kind, value);
}

namespace {

// Walks the text by hand to check its form for the kind, and only then lets from_chars convert it.
// Kind 3 takes no minus sign, kind 4 takes one, kind 6 adds a decimal point, and kind 7 adds an
// exponent and the infinities. On failure value keeps what it held.
bool Parse_Number_View(std::string_view text, std::uint8_t kind, double& value) {
    if (kind == 7) {
        // The spelling must match exactly. "inf" or "NaN" falls through to the digit scan, finds
        // no digit and is refused.
        if (text == "INF" || text == "+INF") {
            value = std::numeric_limits<double>::infinity();
            return true;
        }
        if (text == "-INF") {
            value = -std::numeric_limits<double>::infinity();
            return true;
        }
    }
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && text[i] == '+')
        ++i;
    else if (i < text.size() && text[i] == '-' && kind != 3) {
        negative = true;
        ++i;
    }
    // Digits on both sides of the point go into one count, so ".5" and "5." pass while "." alone
    // does not.
    std::size_t digits = 0;
    while (i < text.size() && Is_Digit(text[i])) ++i, ++digits;
    if ((kind == 6 || kind == 7) && i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && Is_Digit(text[i])) ++i, ++digits;
    }
    // A minus sign before a kind 3 number was not skipped above, so "-5" and even "-0" end here
    // with no digit read.
    if (!digits) return false;
    bool exponent_negative = false;
    if (kind == 7 && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        // The sign is stepped over whichever it is; only a minus is remembered, for the
        // out-of-range case below.
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) exponent_negative = text[i++] == '-';
        std::size_t exponent_digits = 0;
        while (i < text.size() && Is_Digit(text[i])) ++i, ++exponent_digits;
        if (!exponent_digits) return false;
    }
    // Anything left over refuses the text, such as the "e3" of "1e3" for kind 6. From here on the
    // text is known to hold at least one digit, so reading text[0] is valid.
    if (i != text.size()) return false;
    // Read as the "C" locale reads (from_chars is locale-free and rounds correctly); a leading "+" is not part of
    // its syntax.
    const char* first = text.data() + (text[0] == '+' ? 1 : 0);
    double x = 0;
    const std::from_chars_result read = std::from_chars(first, text.data() + text.size(), x);
    if (read.ec == std::errc::result_out_of_range) {
        // Beyond the range of a 64-bit float: infinity (or 0 for a tiny number), with the text's sign.
        x = exponent_negative ? 0.0 : std::numeric_limits<double>::infinity();
        // The replacement value was chosen without a sign, so the sign has to be put back:
        // "-1e400" becomes minus infinity.
        if (negative) x = -x;
    }
    value = x;
    return true;
}

} // namespace

// Matches the form of an XML Schema dateTime, as in "2021-03-04T05:06:07.25+01:00", where the
// fraction and the zone are optional. It tests digits and separators by position, not whether a
// month or an hour is in range.
bool Is_Schema_Date_Time(const std::string& text) {
    std::size_t i = 0;
    // Both helpers move the shared position i forward, so the order in which they are called is
    // the format itself.
    const auto digits = [&](std::size_t count) {
        for (std::size_t n = 0; n < count; ++n, ++i)
            if (i >= text.size() || !Is_Digit(text[i])) return false;
        return true;
    };
    const auto literal = [&](char c) {
        if (i >= text.size() || text[i] != c) return false;
        ++i;
        return true;
    };
    // A leading minus is allowed, for years before the common era.
    if (i < text.size() && text[i] == '-') ++i;
    if (!(digits(4) && literal('-') && digits(2) && literal('-') && digits(2) && literal('T') && digits(2) &&
          literal(':') && digits(2) && literal(':') && digits(2)))
        return false;
    if (i < text.size() && text[i] == '.') {
        ++i;
        // A point must have at least one digit after it; further digits are free in number.
        if (!digits(1)) return false;
        while (i < text.size() && Is_Digit(text[i])) ++i;
    }
    if (i == text.size()) return true;
    // After "Z" nothing may follow. Any other ending has to be an offset of sign, two digits,
    // colon and two digits.
    if (text[i] == 'Z') return i + 1 == text.size();
    if (text[i] != '+' && text[i] != '-') return false;
    ++i;
    return digits(2) && literal(':') && digits(2) && i == text.size();
}

// Puts the expectation into words for the messages of Check_Items. Eight decimals between -10 and
// 10 read "list of 8 decimals from -10 to 10", and three floats with a minimum of 0 read "list of
// 3 floats >= 0".
std::string File_DolbyVisionMetadata::Describe_Value_Type(const DolbyVision_Value_Type& type) {
    std::string description;
    if (type.List_Maximum > 0) {
        description = "list of " + std::to_string(type.List_Minimum);
        if (type.List_Maximum != type.List_Minimum) description += " to " + std::to_string(type.List_Maximum);
        description += ' ';
    }
    if (type.Kind == 10) {
        description += "one of ";
        if (type.Permitted)
            for (const char* const* value = type.Permitted; *value; ++value) {
                if (value != type.Permitted) description += ", ";
                description += *value;
            }
        return description;
    }
    description += Kind_Name(type.Kind);
    if (type.List_Maximum > 1) description += 's';
    // Bounds that tell the reader nothing are left out: a minimum of minus infinity, and the 0
    // that "non negative integer" already states.
    const bool lower = !(std::isinf(type.Minimum) && type.Minimum < 0) && !(type.Kind == 3 && type.Minimum == 0);
    // Infinity, Largest_Float and the largest unsigned 32-bit integer are treated as no upper
    // limit in the wording only. Item_Passes still enforces them, so 4294967296 is refused by such
    // a type although the message shows no maximum.
    const bool upper = !std::isinf(type.Maximum) && type.Maximum != Largest_Float && type.Maximum != 4294967295.0;
    if (lower && upper)
        description += " from " + Format_Schema_Number(type.Minimum) + " to " + Format_Schema_Number(type.Maximum);
    else if (lower)
        description += (type.Minimum_Exclusive ? " > " : " >= ") + Format_Schema_Number(type.Minimum);
    else if (upper)
        description += " <= " + Format_Schema_Number(type.Maximum);
    return description;
}

// Picks the check by kind: 0 and 2 accept any text, 1 wants none, 11 and 12 depend on the "name"
// attribute of the element, and the rest go to Check_Items. For an attribute's value, element is
// the one that carries the attribute.
void File_DolbyVisionMetadata::Check_Schema_Value(const char* text, const DolbyVision_Value_Type& type,
                                                  const tinyxml2::XMLElement* element, const std::string& path,
                                                  Schema_Message_Collector& collector) {
    const std::string t = Trim_Xml_Text(text);
    const auto no_content_with_name = [&](const char* name) {
        if (!t.empty())
            collector.Add(path + " content", path + " content " + Q + t + Q + " is not permitted with name " + Q +
                                                 name + Q + ", no content is expected");
    };
    switch (type.Kind) {
    case 0:
    case 2: return;
    case 1:
        if (!t.empty())
            collector.Add(path + " content",
                          path + " content " + Q + t + Q + " is not permitted, no content is expected");
        return;
    case 11: {
        const char* name = element ? element->Attribute("name") : nullptr;
        // Without a name there is nothing to judge the content by. The missing attribute is
        // reported by Check_Schema_Element if its rule marks it as required.
        if (!name) return;
        // Only the name "custom" brings its own numbers, exactly eight of them; with another name
        // the content has to be empty.
        if (std::strcmp(name, "custom") == 0) {
            static constexpr DolbyVision_Value_Type Custom_Gamut{6, -10, 10, 0, 8, 8, nullptr};
            Check_Items(t, Custom_Gamut, path, collector);
        } else {
            no_content_with_name(name);
        }
        return;
    }
    case 12: {
        const char* name = element ? element->Attribute("name") : nullptr;
        if (!name) return;
        // The name decides how many parameters the content must hold; 0 stands for a name that
        // takes none.
        std::uint8_t count = 0;
        if (std::strcmp(name, "linear") == 0)
            count = 1;
        else if (std::strcmp(name, "gamma") == 0 || std::strcmp(name, "dcigamma") == 0)
            count = 2;
        else if (std::strcmp(name, "bt1886") == 0 || std::strcmp(name, "hlg") == 0)
            count = 3;
        if (!count) {
            no_content_with_name(name);
            return;
        }
        // The type is built per call since the count varies. With "gamma" and the content "2.4",
        // two floats are wanted and one is found, so a count message results.
        const DolbyVision_Value_Type transfer{7, 0, Largest_Float, 0, count, count, nullptr};
        Check_Items(t, transfer, path, collector);
        return;
    }
    default: Check_Items(t, type, path, collector);
    }
}

// Checks one element against its rule, in the order attributes, content, children, and calls
// itself for each known child. The path is one string shared by the whole recursion: each call may
// extend it but has to hand it back at the length it came with, or all later messages would name
// wrong places.
void File_DolbyVisionMetadata::Check_Schema_Element(const tinyxml2::XMLElement* element,
                                                    const DolbyVision_Schema_Element& rule, std::uint8_t version_bit,
                                                    std::string& path, Schema_Message_Collector& collector) {
    const std::size_t element_end = path.size();
    for (const tinyxml2::XMLAttribute* attribute = element->FirstAttribute(); attribute;
         attribute = attribute->Next()) {
        const char* name = attribute->Name();
        // Namespace declarations and "xsi:" attributes belong to XML itself, not to the tables, so
        // they are passed over.
        if (std::strcmp(name, "xmlns") == 0 || std::strncmp(name, "xmlns:", 6) == 0 ||
            std::strncmp(name, "xsi:", 4) == 0)
            continue;
        // Attribute names are compared in full, prefix included, unlike element names. The table
        // ends at an entry with a null Name.
        const DolbyVision_Schema_Attribute* entry = nullptr;
        if (rule.Attributes)
            for (const DolbyVision_Schema_Attribute* a = rule.Attributes; a->Name; ++a)
                if (std::strcmp(a->Name, name) == 0) {
                    entry = a;
                    break;
                }
        path.append("@").append(name); // the attribute's path, cut back below
        const char* value = attribute->Value();
        if (!entry)
            collector.Add(path + " unknown", path + " attribute is not part of the specs");
        else if (entry->Fixed && std::strcmp(value, entry->Fixed) != 0)
            collector.Add(path + " fixed", path + " value " + Q + value + Q + " is not permitted, " + Q +
                                               entry->Fixed + Q + " is expected");
        else if (entry->Type)
            Check_Schema_Value(value, *entry->Type, element, path, collector);
        path.resize(element_end);
    }
    if (rule.Attributes)
        for (const DolbyVision_Schema_Attribute* a = rule.Attributes; a->Name; ++a)
            if (a->Required && !element->Attribute(a->Name)) {
                // This pass runs over the table rather than the document, since an absent
                // attribute can't be met in the loop above.
                const std::string apath = path + "@" + a->Name;
                collector.Add(apath + " missing", apath + " attribute is missing");
            }

    // An element with typed content is a leaf: its text is checked, child elements are reported
    // once, and the child rules below are not reached. Kind 0 marks a container and goes on.
    if (rule.Content && rule.Content->Kind != 0) {
        Check_Schema_Value(element->GetText(), *rule.Content, element, path, collector);
        if (element->FirstChildElement())
            collector.Add(path + " children", path + " child elements are not permitted");
        return;
    }
    // Flag 1 ends the check here, so whatever children the element has are neither looked up nor
    // counted.
    if (rule.Flags & 1) return;

    std::size_t rule_count = 0;
    if (rule.Children)
        while (rule.Children[rule_count].Name) ++rule_count;
    // One counter per child rule, at the same index as the rule. The minimum and maximum can be
    // judged only after all children have been seen.
    std::vector<std::uint64_t> counters(rule_count, 0);
    std::size_t greatest_index = 0;
    const char* previous_name = nullptr;
    // The path is extended in place for each child and cut back after it (no text is made per element).
    const std::size_t base = path.size();
    for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        const char* name = Schema_Local_Name(child->Name());
        std::size_t index = rule_count;
        // The version is part of the match, so a table may list one name several times with
        // different masks; the first rule that fits both is taken.
        for (std::size_t i = 0; i < rule_count; ++i)
            if (std::strcmp(name, rule.Children[i].Name) == 0 && Rule_Applies(rule.Children[i], version_bit)) {
                index = i;
                break;
            }
        path.append("/").append(name);
        if (index == rule_count) {
            // An unknown element is reported and its subtree is not entered, so its own children
            // give no further messages. It isn't counted and has no effect on the order check.
            collector.Add(path + " unknown", path + " element is not part of the specs");
            path.resize(base);
            continue;
        }
        ++counters[index];
        // Flag 4 marks a choice: the children may repeat but must all have the same name. Each is
        // compared with the one before, so the sequence A, B, A is noted twice, under one key with
        // the text of the first clash.
        if (rule.Flags & 4) {
            if (previous_name && std::strcmp(previous_name, name) != 0) {
                // The path already ends with the child, while the problem belongs to the element
                // around it.
                const std::string parent = path.substr(0, base);
                collector.Add(parent + " choice", parent + " element contains " + previous_name + " and " + name +
                                                      " elements, only one kind is permitted");
            }
            previous_name = name;
        } else if (!(rule.Flags & 2)) {
            // Without flag 2 the children must follow the order of the table. The mark never moves
            // back, so with the rules A, B, C and the children A, C, B, C only B is reported.
            if (index < greatest_index)
                collector.Add(path + " order", path + " element is not at the expected position");
            else
                greatest_index = index;
        }
        Check_Schema_Element(child, rule.Children[index], version_bit, path, collector);
        path.resize(base);
    }
    for (std::size_t i = 0; i < rule_count; ++i) {
        const DolbyVision_Schema_Element& child_rule = rule.Children[i];
        // Rules of other versions are skipped; their counters stay at 0 and would look like
        // missing elements.
        if (!Rule_Applies(child_rule, version_bit)) continue;
        const bool missing = counters[i] < child_rule.Minimum;
        // A Maximum of 0 means that there is no upper limit.
        if (!missing && !(child_rule.Maximum && counters[i] > child_rule.Maximum)) continue;
        const std::string cpath = path + "/" + child_rule.Name;
        if (missing)
            collector.Add(cpath + " missing", cpath + " element is missing");
        else
            collector.Add(cpath + " count", cpath + " element count " + std::to_string(counters[i]) +
                                                " is not permitted, max is " + std::to_string(child_rule.Maximum));
    }
    // previous_name is still null if no child matched a rule, so a choice that holds unknown
    // elements alone counts as empty too.
    if ((rule.Flags & 4) && !previous_name)
        collector.Add(path + " empty", path + " element is empty, one child element is expected");
}

namespace {

bool Name_In(const std::string& name, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (name == n) return true;
    return false;
}

} // namespace

// Adds the rules that hang on the type of a track or on the root element. The table walk can't
// express them, as it finds a rule by name and version only. All tracks of a kind share one path,
// so the same problem in many tracks becomes one message with a count.
void File_DolbyVisionMetadata::Check_Track_Types(const tinyxml2::XMLElement* root, const std::string& root_path,
                                                 Schema_Message_Collector& collector) {
    // A DolbyVisionIntegratedData root sets none of these three flags, so only the rules on the
    // track type apply to it.
    const bool root_mdf = root_path == "DolbyLabsMDF";
    const bool root_gsp = root_path == "DolbyVisionGlobalDataGSP";
    const bool root_frame = root_path == "DolbyVisionFrameData";
    const std::string tpath = root_path + "/Track";
    for (const tinyxml2::XMLElement* track = Xml_First_Child_Named(root, "Track"); track;
         track = Xml_Next_Sibling_Named(track, "Track")) {
        const char* type_attribute = track->Attribute("type");
        // A missing type is treated as empty text: the track is then neither global nor dynamic,
        // and the rules tied to those two types are passed over.
        const std::string type = type_attribute ? type_attribute : "";
        const bool global = type == "GlobalDolbyVision";
        const bool dynamic = type == "DynamicDolbyVision";
        if (root_frame && !dynamic)
            collector.Add(tpath + "@type fw", tpath + "@type value " + Q + type + Q + " is not permitted, " + Q +
                                                  "DynamicDolbyVision" + Q + " is expected");
        if (global || dynamic)
            if (const tinyxml2::XMLElement* universal = Xml_First_Child_Named(track, "UniversalData"))
                for (const tinyxml2::XMLElement* u = universal->FirstChildElement(); u; u = u->NextSiblingElement()) {
                    const std::string n = Schema_Local_Name(u->Name());
                    // Each type of track has its own set of forbidden elements, and the two sets
                    // do not overlap.
                    const bool wrong =
                        global ? Name_In(n, {"EncoderCompatible", "CMOfflineCompatible", "ShotList", "SceneList"})
                               : Name_In(n, {"ColorEncoding", "FrameRate", "DefaultEncodingTrack",
                                             "DefaultContentMappingTrack"});
                    if (wrong)
                        collector.Add(tpath + "/UniversalData/" + n + " type", tpath + "/UniversalData/" + n +
                                                                                   " element is not permitted in a " +
                                                                                   type + " track");
                }
        for (const tinyxml2::XMLElement* channel = Xml_First_Child_Named(track, "Channel"); channel;
             channel = Xml_Next_Sibling_Named(channel, "Channel"))
            for (const tinyxml2::XMLElement* e = channel->FirstChildElement(); e; e = e->NextSiblingElement()) {
                const std::string n = Schema_Local_Name(e->Name());
                const std::string epath = tpath + "/Channel/" + n;
                // These two are the only channel children of a global track, and a dynamic track
                // may hold anything but them.
                const bool global_child = n == "History" || n == "MasteringDisplay";
                if ((global && !global_child) || (dynamic && global_child))
                    collector.Add(epath + " type", epath + " element is not permitted in a " + type + " track");
                if ((root_gsp && Name_In(n, {"L1", "L2", "L3", "L4", "L5", "L8", "L9", "L11x", "L15", "L16", "L18"})) ||
                    (root_frame && Name_In(n, {"History", "MasteringDisplay", "CreationProfile", "SDRDefinition",
                                               "AnchorTarget", "L0", "L6", "L10", "L11", "L254"})))
                    collector.Add(epath + " root", epath + " element is not permitted in " + root_path);
                if ((root_mdf || root_gsp) && !e->Attribute("f"))
                    collector.Add(epath + "@f missing", epath + "@f attribute is missing");
                if (n == "SDRDefinition") {
                    int count = 0;
                    for (const char* part : {"ID", "Gamut", "Luminance", "Transfer"})
                        if (Xml_First_Child_Named(e, part)) ++count;
                    const bool derivation = Xml_First_Child_Named(e, "SDRDerivationNotAllowed") != nullptr;
                    // The four parts must come together or not at all. One to three of them fail,
                    // and so do all four next to SDRDerivationNotAllowed; all four alone, or that
                    // element alone, pass.
                    if ((count >= 1 && count <= 3) || (count == 4 && derivation))
                        collector.Add(epath + " choice",
                                      epath + " element is not permitted, ID, Gamut, Luminance and Transfer elements "
                                              "or only SDRDerivationNotAllowed element are expected");
                }
            }
    }
}

// The result tells whether a check was made, not whether the document conforms: false means that
// the version or the root element is not known and no message was added. The root must not be
// null.
bool File_DolbyVisionMetadata::Check_Schema(const tinyxml2::XMLElement* root, const std::string& version) {
    const std::string root_name = Schema_Local_Name(root->Name());
    std::uint8_t version_bit;
    if (version == "4.0.2")
        version_bit = 1;
    else if (version == "5.1.0")
        version_bit = 2;
    else if (version == "6.0.0")
        version_bit = 0;
    else
        return false;
    // Versions 4.0.2 and 5.1.0 share one set of tables, and their bits select the rules through
    // Version_Mask. Version 6.0.0 has tables of its own.
    const bool v6 = version_bit == 0;
    const DolbyVision_Schema_Element* table = nullptr;
    if (root_name == "DolbyLabsMDF")
        table = v6 ? DolbyVision_Schema_V6_DolbyLabsMDF : DolbyVision_Schema_V5_DolbyLabsMDF;
    else if (root_name == "DolbyVisionGlobalDataGSP")
        table = v6 ? DolbyVision_Schema_V6_DolbyVisionGlobalDataGSP : DolbyVision_Schema_V5_DolbyVisionGlobalDataGSP;
    else if (root_name == "DolbyVisionFrameData")
        table = v6 ? DolbyVision_Schema_V6_DolbyVisionFrameData : DolbyVision_Schema_V5_DolbyVisionFrameData;
    else if (root_name == "DolbyVisionIntegratedData")
        table = v6 ? DolbyVision_Schema_V6_DolbyVisionIntegratedData : DolbyVision_Schema_V5_DolbyVisionIntegratedData;
    else
        return false;

    // Kind 0, so that Check_Schema_Element walks the children of the root rather than treating it
    // as a leaf.
    static constexpr DolbyVision_Value_Type Container{0, 0, 0, 0, 0, 0, nullptr};
    // The tables list the children of a root, so a rule for the root itself is made here. It has
    // no attribute table, which means that an attribute other than the XML ones skipped by the
    // walk is reported as unknown.
    const DolbyVision_Schema_Element root_rule{root_name.c_str(), 1, 1, 0, &Container, table, nullptr, 0};
    Schema_Message_Collector collector;
    std::string path = root_name;
    Check_Schema_Element(root, root_rule, version_bit, path, collector);
    if (version[0] == '6') Check_Track_Types(root, root_name, collector);
    // Going by Keys gives the messages in the order in which the problems were first met. Each key
    // has its entry, so at() finds it.
    for (const std::string& key : collector.Keys) {
        const Schema_Message_Collector::Entry& entry = collector.Entries.at(key);
        std::string text = entry.Text;
        if (entry.Count != 1) text += " (" + std::to_string(entry.Count) + " times)";
        Add_Message("DolbyVision Schema", text, 0);
    }
    if (collector.Not_Listed)
        Add_Message("DolbyVision Schema", std::to_string(collector.Not_Listed) + " more problems are not listed", 0);
    return true;
}

} // namespace orbicle
