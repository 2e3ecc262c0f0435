// The block of one stream in every built-in form: "name : value" lines, HTML rows, CSV lines, or the elements of
// the XML and JSON forms, where fields whose names share a prefix and a blank become nested elements.
#include "output/Output_Escaping.h"
#include "output/Output_Node.h"
#include "output/Output_Writers.h"
#include "output/Report_Forms.h"

#include "config/Global_Config.h"
#include "core/Orbicle_Internal.h"
#include "core/Report_Composition.h"
#include "framework/Field_Rows.h"

#include "WideStringList.h"
#include "WideStringTable.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace orbicle {

namespace {

using vosk::WideString;
constexpr std::size_t Text_Npos = WideString::npos;

// Groups nest at most this deep; a deeper name is written inside the deepest group, its rest made an element
// name, so that the writers' recursion stays bounded.
constexpr std::size_t Group_Depth_Limit = 16;

bool Starts_With(const WideString& text, std::u16string_view prefix) {
    return text.size() >= prefix.size() && std::u16string_view(text).substr(0, prefix.size()) == prefix;
}

bool Ends_With(const WideString& text, std::u16string_view suffix) {
    return text.size() >= suffix.size() && std::u16string_view(text).substr(text.size() - suffix.size()) == suffix;
}

// True when name is inside the group of full name group: longer, beginning with it, a blank right after.
bool Inside_Group(const WideString& name, const WideString& group) {
    return name.size() > group.size() && Starts_With(name, group) && name[group.size()] == u' ';
}

WideString Html_Escape(const WideString& text) {
    WideString out;
    out.reserve(text.size());
    for (const char16_t unit : text) {
        if (unit == u'&')
            out += u"&amp;";
        else if (unit == u'<')
            out += u"&lt;";
        else if (unit == u'>')
            out += u"&gt;";
        else
            out += unit;
    }
    out.Replace_Text(u"  ", u" &nbsp;", 0, WideString::Option_All);
    return out;
}

// A decimal number ("40", "-12.5"): a value that the milliseconds of its field's unit apply to. A date or a time
// code that a parser stored in such a field is no number of milliseconds.
bool Is_Decimal_Number(const WideString& value) {
    std::size_t i = !value.empty() && value[0] == u'-' ? 1 : 0;
    const std::size_t first_digit = i;
    while (i < value.size() && value[i] >= u'0' && value[i] <= u'9')
        ++i;
    if (i == first_digit) return false;
    if (i < value.size() && value[i] == u'.') {
        const std::size_t dot = i++;
        while (i < value.size() && value[i] >= u'0' && value[i] <= u'9')
            ++i;
        if (i == dot + 1) return false;
    }
    return i == value.size();
}

// A value in milliseconds written in seconds, with three more decimals than it had.
WideString Milliseconds_To_Seconds(const WideString& value) {
    const std::size_t dot = value.find(u'.');
    std::size_t decimals = 3;
    if (dot != Text_Npos) decimals += value.size() - dot - 1;
    if (decimals > 40) decimals = 40;
    WideString seconds;
    seconds.Format_Float64(value.Parse_Float64() / 1000, static_cast<std::uint8_t>(decimals));
    return seconds;
}

struct Group_Entry {
    std::vector<Output_Node*>* Saved_Target;
    WideString Full_Name;
};

// The rows of "(frame 10+20, offset 100+200 10%)" of a conformance value, as "xmlwithattr" writes them: one
// element per listed occurrence, each row giving an attribute.
void Write_Conformance_Details(std::vector<Output_Node*>& target, const std::string& name, WideString value) {
    const std::size_t open = value.find(u" (");
    if (open == Text_Npos) return;
    const std::size_t close = value.find(u')', open + 2);
    if (close == Text_Npos) return;
    const WideString details = value.substr(open + 2, close - open - 2);
    value.resize(open);

    struct Row {
        std::vector<WideString> Cells;
        std::vector<WideString> Values;
    };
    std::vector<Row> rows;
    std::size_t longest = 0;
    std::size_t start = 0;
    while (start <= details.size()) {
        std::size_t comma = details.find(u", ", start);
        if (comma == Text_Npos) comma = details.size();
        Row row;
        const WideString text = details.substr(start, comma - start);
        std::size_t cell = 0;
        while (cell <= text.size()) {
            std::size_t blank = text.find(u' ', cell);
            if (blank == Text_Npos) blank = text.size();
            row.Cells.push_back(text.substr(cell, blank - cell));
            cell = blank + 1;
        }
        if (row.Cells.size() == 1 && row.Cells[0] == u"conf") row.Cells = {u"frame", u"conf"};
        if (row.Cells.size() >= 2) {
            std::size_t item = 0;
            const WideString& list = row.Cells[1];
            while (item <= list.size()) {
                std::size_t plus = list.find(u'+', item);
                if (plus == Text_Npos) plus = list.size();
                row.Values.push_back(list.substr(item, plus - item));
                item = plus + 1;
            }
            longest = std::max(longest, row.Values.size());
        }
        rows.push_back(std::move(row));
        start = comma + 2;
    }
    const std::string text = value.Encode_Utf8();
    for (std::size_t k = 0; k < longest; ++k) {
        Output_Node* node = new Output_Node(name, text, false);
        for (const Row& row : rows) {
            if (row.Cells.empty()) continue;
            // Names come from the data: made valid, and a repeated name keeps its first value.
            const std::string attribute = Make_Xml_Element_Name(row.Cells[0]).Encode_Utf8();
            WideString attribute_value = k < row.Values.size() ? row.Values[k] : WideString();
            WideString percent;
            for (std::size_t cell = 2; cell < row.Cells.size(); ++cell) {
                if (Ends_With(row.Cells[cell], u"%"))
                    percent = row.Cells[cell];
                else
                    attribute_value += u" " + row.Cells[cell];
            }
            const auto add = [&](const std::string& key, const WideString& text_value) {
                for (const auto& existing : node->Attribute_List)
                    if (existing.first == key) return;
                node->Append_Attribute_Wide(key, text_value);
            };
            add(attribute, attribute_value);
            if (!percent.empty()) add(attribute + "_percent", percent);
        }
        target.push_back(node);
    }
}

// A value written as base64 carries its own backslashes: the tags that protect them in plain values are restored
// only in the finished text, which a base64 value no longer shows.
void Encode_Binary_Value_Of_Text(WideString& value, bool& binary) {
    // A value without a control character is no binary value and is not copied: it may be a text of megabytes.
    binary = false;
    if (std::none_of(value.begin(), value.end(), [](char16_t unit) { return unit < 0x20; })) return;
    WideString text = value;
    text.Replace_Text(u"|SC1|", u"\\", 0, WideString::Option_All);
    Encode_Binary_Value(text, binary);
    if (binary) value = std::move(text);
}

} // namespace

vosk::WideString Compose_Stream_Report(Orbicle_Internal& analysis, StreamKind kind, std::uint64_t position,
                                       bool restore, Deferred_Report_Values* deferred) {
    if (Index_Of(kind) >= StreamKind_Count || position >= analysis.Get_Stream_Count(kind)) return {};
    if (Template_In_Force()) return Compose_Template_Block(analysis, kind, position, restore);

    Global_Config& config = Global_Config::Instance();
    const Report_Form form = Report_Form_Of(Inform_Text());
    const bool xml_or_json = form.Xml || form.Json;
    const bool tree = form.Tree || form.Json;

    const bool expansion_was_on = xml_or_json && analysis.Config.Get_File_ExpandSubs();
    if (expansion_was_on) analysis.Config.Set_File_ExpandSubs(false);

    // Held for the whole block: its names and units are read in place.
    const Field_Definitions_Ref definitions = config.Get_Field_Definitions(kind);
    const std::uint64_t defined = definitions->size();
    const bool complete = config.Get_Complete() != 0;
    const WideString eol = config.Get_LineSeparator();
    const std::size_t column = form.Plain ? Text_Column_Size() : 0;
    const WideString separator = form.Plain ? config.Translate(u"  Config_Text_Separator") : WideString();
    bool full_width = false;
    if (form.Plain) {
        const WideString language = config.Translate(u"  Language_ISO639");
        full_width = language == u"ja" || language == u"ko" || language == u"zh-CN" || language == u"zh-HK" ||
                     language == u"zh-TW";
    }
    const bool cover_images = form.Html && config.Test_Flag_Bit(0);
    const bool skip_binary = config.Get_SkipBinaryData();

    WideString text;
    std::vector<Output_Node*> top;
    Output_Node* extra = nullptr;
    std::vector<Output_Node*>* target = &top;
    std::vector<Group_Entry> groups;
    const auto base_target = [&]() { return extra ? &extra->Child_List : &top; };

    const std::uint64_t count = analysis.Get_Stream_Count(kind, position);
    // A field's name is read only for a field that is shown: most fields of a stream are hidden or empty. The name
    // of a definition row is the definitions' own text, read in place; an extra field's name is copied into the
    // holder given.
    const std::uint64_t definition_rows = Field_Rows::Of(kind).Size();
    const auto name_of = [&](std::uint64_t index, WideString& holder) -> const WideString& {
        if (index < count && index < definition_rows) return definitions->Get_Cell(index, Index_Of(InfoColumn::Name));
        holder = index < count ? analysis.Get_Field_By_Index(kind, position, index, InfoColumn::Name) : WideString();
        return holder;
    };
    WideString field_name_held;
    WideString next_name_held;
    for (std::uint64_t index = 0; index < count; ++index) {
        const WideString options = analysis.Get_Field_By_Index(kind, position, index, InfoColumn::Flags);
        bool visible;
        if (xml_or_json)
            visible =
                index < defined ? options.size() > 4 && options[4] == u'Y' : options.size() < 5 || options[4] == u'Y';
        else
            visible = !options.empty() && options[0] == u'Y';
        if (complete) visible = true;
        if (!visible) continue;
        const WideString& field_name = name_of(index, field_name_held);
        if (form.Compact && field_name != u"StreamKind" && field_name != u"Format" &&
            field_name != u"Metadata_Format" && !Starts_With(field_name, u"Conformance"))
            continue;
        WideString value = analysis.Get_Field_By_Index(kind, position, index, InfoColumn::Value);
        if (value.empty()) continue;

        if (xml_or_json && index >= defined && !extra) {
            extra = new Output_Node("extra", std::string(), false);
            top.push_back(extra);
            if (groups.empty()) target = &extra->Child_List;
        }

        WideString name;
        if (!xml_or_json) name = analysis.Get_Field_By_Index(kind, position, index, InfoColumn::Name_Translated);
        if (name.empty()) name = field_name;

        bool conformance_detail = false;
        if (tree) {
            std::size_t prefix = 0;
            while (!groups.empty()) {
                if (Inside_Group(name, groups.back().Full_Name)) {
                    prefix = groups.back().Full_Name.size() + 1;
                    break;
                }
                target = groups.back().Saved_Target;
                groups.pop_back();
            }
            if (groups.empty()) target = base_target();
            if (form.With_Attr && !groups.empty() && Starts_With(groups.back().Full_Name, u"Conformance"))
                conformance_detail = true;

            if (groups.size() < Group_Depth_Limit && Inside_Group(name_of(index + 1, next_name_held), name)) {
                WideString element = name.substr(name.rfind(u' ') == Text_Npos ? 0 : name.rfind(u' ') + 1);
                const std::size_t length = element.size();
                while (!element.empty() && element.back() >= u'0' && element.back() <= u'9')
                    element.pop_back();
                // A name of digits only keeps its digits and is no array.
                const bool digits_only = element.empty() && length != 0;
                if (digits_only) element = name.substr(name.size() - length);
                element = xml_or_json ? Make_Xml_Element_Name(element) : Make_OldXml_Element_Name(element);
                Output_Node* group = new Output_Node(element.Encode_Utf8(), std::string(), !digits_only);
                target->push_back(group);
                groups.push_back({target, name});
                target = &group->Child_List;
                continue;
            }
            name.erase(0, prefix);
        }

        bool value_as_stored = true; // the value is the field's own text, which can be read again
        if (form.Plain) {
            name = Pad_To_Column(name, column);
            if (full_width) name = Convert_To_FullWidth(name);
            if (value.find_first_of(u"\r\n") != Text_Npos) {
                value_as_stored = false;
                value.Replace_Text(u"\r\n", u" / ", 0, WideString::Option_All);
                value.Replace_Text(u"\r", u" / ", 0, WideString::Option_All);
                value.Replace_Text(u"\n", u" / ", 0, WideString::Option_All);
                if (Ends_With(value, u" / ")) value.resize(value.size() - 3);
            }
        }
        if (xml_or_json && index < defined && definitions->Get_Cell(index, Index_Of(InfoColumn::Unit)) == u" ms" &&
            Is_Decimal_Number(value)) {
            value = Milliseconds_To_Seconds(value);
            value_as_stored = false;
        }
        if (value.Replace_Text(u"\\", u"|SC1|", 0, WideString::Option_All)) value_as_stored = false;

        if (form.Html) {
            std::size_t blanks = 0;
            while (blanks < name.size() && name[blanks] == u' ')
                ++blanks;
            text += u"      <tr>\n        <td class=\"Prefix\">";
            for (std::size_t i = 0; i < blanks; ++i)
                text += u"&nbsp;";
            text += Html_Escape(name.substr(blanks)) + u" :</td>\n        <td>" + Html_Escape(value) +
                    u"</td>\n      </tr>";
            if (cover_images && field_name == u"Cover") {
                text += u"\n      <tr>\n        <td class=\"Prefix\">Cover image :</td>\n        <td>";
                vosk::WideStringList pieces;
                pieces.Set_Separator(0, config.Get_TagSeparator());
                pieces.Set_Quote(WideString());
                pieces.Split_Text(analysis.Get_Field_By_Name(kind, position, u"Cover_Data"));
                for (const WideString& piece : pieces) {
                    // Only base64 characters may reach the image address.
                    WideString data;
                    for (const char16_t unit : piece)
                        if ((unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z') ||
                            (unit >= u'0' && unit <= u'9') || unit == u'+' || unit == u'/' || unit == u'=')
                            data += unit;
                    text +=
                        u"<img class=\"cover-image\" alt=\"Cover image preview\" src=\"data:;base64," + data + u"\"> ";
                }
                text += u"</td>\n      </tr>";
            }
        } else if (tree) {
            bool binary = false;
            WideString level;
            if (xml_or_json) {
                name = Make_Xml_Element_Name(name);
                Encode_Binary_Value_Of_Text(value, binary);
                if (name.size() > 8 && Ends_With(name, u"_Version") && value.size() > 8 &&
                    Starts_With(value, u"Version ")) {
                    value_as_stored = false;
                    value.erase(0, 8);
                    const std::size_t list = value.find(u" / ");
                    if (list != Text_Npos) value.resize(list);
                }
                if (name == u"Format_Profile" && value.find(u'@') != Text_Npos && value.find(u" / ") == Text_Npos) {
                    value_as_stored = false;
                    const std::size_t at = value.find(u'@');
                    level = value.substr(at + 1);
                    value.resize(at);
                }
                if (kind == StreamKind::Audio &&
                    (name == u"Format_Profile" || name == u"SamplingRate" || name == u"Channels" ||
                     name == u"ChannelPositions" || name == u"ChannelLayout")) {
                    const std::size_t list = value.find(u" / ");
                    if (list != Text_Npos) {
                        value_as_stored = false;
                        value.resize(list);
                    }
                }
            } else {
                name = Make_OldXml_Element_Name(name);
                Encode_Binary_Value_Of_Text(value, binary);
            }
            const std::string element = name.Encode_Utf8();
            if (conformance_detail) {
                Write_Conformance_Details(*target, element, value);
            } else {
                Output_Node* node;
                if (binary && skip_binary) {
                    node = new Output_Node(element, "(Binary data)", false);
                } else if (deferred && value_as_stored && !binary && !form.Compact &&
                           value.size() >= Large_Report_Piece && Deferred_Report_Values::Can_Defer(value)) {
                    // Written from the field into the UTF-8 report: the block holds its mark.
                    const Deferred_Report_Values::Escape escape =
                        form.Json ? Deferred_Report_Values::Escape::Json : Deferred_Report_Values::Escape::Xml;
                    node = new Output_Node(
                        element, deferred->Mark(analysis, kind, position, index, value.size(), escape).Encode_Utf8(),
                        false);
                } else {
                    node = new Output_Node(element, value.Encode_Utf8(), false);
                    if (binary) node->Append_Attribute("dt", "binary.base64");
                }
                target->push_back(node);
            }
            if (!level.empty()) {
                if (level.size() > 1 && level[0] == u'L' && level[1] >= u'0' && level[1] <= u'9') level.erase(0, 1);
                const std::size_t at = level.find(u'@');
                if (at != Text_Npos) {
                    target->push_back(
                        new Output_Node("Format_Level", WideString(level.substr(0, at)).Encode_Utf8(), false));
                    target->push_back(
                        new Output_Node("Format_Tier", WideString(level.substr(at + 1)).Encode_Utf8(), false));
                } else {
                    target->push_back(new Output_Node("Format_Level", level.Encode_Utf8(), false));
                }
            }
        } else if (form.Csv) {
            text += Quote_Csv_Cell(name);
            text += u',';
            Append_Report_Text(text, Quote_Csv_Cell(value));
        } else {
            // Appended piece by piece: a value may be a text of tens of megabytes, held once here.
            text += name;
            text += separator;
            // A value written from its field into the UTF-8 report: the block holds its mark. A backslash before
            // it would make an escaped line end of the backslash and the value's first letter.
            if (deferred && value_as_stored && value.size() >= Large_Report_Piece &&
                (text.empty() || text.back() != u'\\') && Deferred_Report_Values::Can_Defer(value)) {
                text +=
                    deferred->Mark(analysis, kind, position, index, value.size(), Deferred_Report_Values::Escape::None);
            } else {
                if (value_as_stored && value.size() >= Large_Report_Piece &&
                    text.capacity() - text.size() < value.size()) {
                    // The text grows before the value is held beside it: growing it while the value is held would
                    // hold a text of megabytes three times (the field, the old and the grown block) and the value
                    // besides.
                    const std::size_t size = value.size();
                    value = WideString();
                    Reserve_Report_Room(text, text.size() + size);
                    value = analysis.Get_Field_By_Index(kind, position, index, InfoColumn::Value);
                }
                Append_Report_Text(text, value);
            }
        }
        // The separator itself: the lines need no second pass (and no copy of the block) to get it.
        if (!tree) text += eol;
    }

    if (expansion_was_on) analysis.Config.Set_File_ExpandSubs(true);

    std::string written;
    for (std::size_t index = 0; index < top.size(); ++index) {
        std::unique_ptr<Output_Node> node(top[index]);
        top[index] = nullptr;
        if (form.Json) {
            Append_Node_As_Json(written, *node, 1, false, false, false);
            if (index + 1 < top.size()) written += ',';
            if (!form.Compact) written += '\n';
        } else {
            Append_Node_As_Xml(written, *node, 1, false);
        }
    }
    if (tree) {
        // The line ends are set in the written form, whose copy is half the size of the text's, and the text is
        // decoded with nothing else held beside it.
        Normalize_Line_Ends_Utf8(written, eol.Encode_Utf8(), true);
        WideString decoded;
        decoded.Decode_Utf8(written);
        std::string().swap(written); // the UTF-8 form goes before the text is worked on
        if (text.empty())
            text = std::move(decoded);
        else
            text += decoded;
    } else {
        Normalize_Line_Ends(text, eol);
    }
    text.Replace_Text(u"|SC1|", form.Json ? u"\\\\" : u"\\", 0, WideString::Option_All);
    return text;
}

} // namespace orbicle
