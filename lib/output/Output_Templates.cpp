// Reports laid out by a custom template ("inform" holding sections such as "Video;%Width%x%Height%\n").
//
// Inside a stream-kind section: %Name% is a field value, $Term$ a translation, $if(%Name%,then,else) a choice,
// [text %Name% text] a part kept only when the field has a value, and a backslash before a backslash, "[", "]",
// ",", ";", "(" or ")" takes that character literally. What a field or a translation inserts never opens or
// closes a construct: its special characters travel as tags until the very end. An unclosed construct is left
// as written and the expansion goes on after it, so expansion ends in time proportional to what it writes.
#include "output/Output_Escaping.h"
#include "output/Report_Forms.h"

#include "config/Global_Config.h"
#include "core/Orbicle_Internal.h"

#include "WideStringList.h"
#include "WideStringTable.h"

#include <array>
#include <string_view>

namespace orbicle {

namespace {

using vosk::WideString;
constexpr std::size_t npos = WideString::npos;

constexpr std::array<const char16_t*, StreamKind_Count> Kind_Sections = {u"General", u"Video", u"Audio", u"Text",
                                                                         u"Other",   u"Image", u"Menu"};

bool Is_Ascii_Letter(char16_t unit) {
    return (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z');
}

// Inserted text: its backslashes and the characters of the template language become tags.
WideString Protect(const WideString& value, bool list_characters) {
    WideString out;
    out.reserve(value.size());
    for (std::size_t index = 0; index < value.size(); ++index) {
        const char16_t unit = value[index];
        switch (unit) {
        case u'\\':
            out += u"|SC1|";
            break;
        case u'[':
            out += u"|SC2|";
            break;
        case u']':
            out += u"|SC3|";
            break;
        case u'%':
            out += u"|SCP|";
            break;
        case u'$':
            out += u"|SCD|";
            break;
        case u',':
            out += list_characters ? u"|SC4|" : u",";
            break;
        case u';':
            out += list_characters ? u"|SC5|" : u";";
            break;
        case u'(':
            out += list_characters ? u"|SC6|" : u"(";
            break;
        case u')':
            if (list_characters) {
                out += u"|SC7|";
            } else if (index + 1 < value.size() && value[index + 1] == u',') {
                out += u"|SC9|";
                ++index;
            } else {
                out += u"|SC8|";
            }
            break;
        default:
            out += unit;
        }
    }
    return out;
}

struct Template_Stream {
    Orbicle_Internal& Analysis;
    StreamKind Kind;
    std::uint64_t Position;

    WideString Value_By_Name(const WideString& name) const {
        return Analysis.Get_Field_By_Name(Kind, Position, name, InfoColumn::Value, InfoColumn::Name);
    }
    // The condition of "$if(": by row when the kind's table has that name, else by name.
    WideString Condition_Value(const WideString& name) const {
        const std::uint64_t row =
            Global_Config::Instance().Get_Field_Definitions(Kind)->Find_Row(name, Index_Of(InfoColumn::Name));
        if (row != ~std::uint64_t(0)) return Analysis.Get_Field_By_Index(Kind, Position, row, InfoColumn::Value);
        return Value_By_Name(name);
    }
};

// The text between the first two "%" of a text; found is false when there are not two.
WideString Name_Between_Percents(const WideString& text, std::size_t& begin, std::size_t& end) {
    begin = text.find(u'%');
    end = begin == npos ? npos : text.find(u'%', begin + 1);
    if (end == npos) return {};
    return text.substr(begin + 1, end - begin - 1);
}

void Expand_Translations(WideString& text) {
    Global_Config& config = Global_Config::Instance();
    std::size_t at = 0;
    while ((at = text.find(u'$', at)) != npos) {
        if (at + 2 >= text.size() || text.compare(at + 1, 3, u"if(") == 0) {
            ++at;
            continue;
        }
        const std::size_t close = text.find(u'$', at + 1);
        if (close == npos) break; // unclosed: left as written
        const WideString translated = Protect(config.Translate(text.substr(at + 1, close - at - 1)), false);
        text.replace(at, close - at + 1, translated);
        at += translated.size();
    }
}

void Expand_Conditionals(WideString& text, const Template_Stream& stream) {
    std::size_t at = 0;
    while ((at = text.find(u"$if(", at)) != npos) {
        const std::size_t close = text.find(u')', at + 4);
        if (close == npos) break; // unclosed: left as written
        vosk::WideStringList items;
        items.Set_Separator(0, u",");
        items.Split_Text(text.substr(at + 4, close - at - 4));
        std::size_t begin;
        std::size_t end;
        const WideString condition = Name_Between_Percents(items.Get_Item(0), begin, end);
        WideString chosen = items.Get_Item(stream.Condition_Value(condition).empty() ? 2 : 1);
        for (;;) {
            const WideString name = Name_Between_Percents(chosen, begin, end);
            if (name.empty()) break;
            chosen.replace(begin, end - begin + 1, Protect(stream.Value_By_Name(name), true));
        }
        text.replace(at, close - at + 1, chosen);
        at += chosen.size();
    }
}

void Expand_Optional_Parts(WideString& text, const Template_Stream& stream) {
    std::size_t at = 0;
    while ((at = text.find(u'[', at)) != npos) {
        const std::size_t close = text.find(u']', at + 1);
        if (close == npos) break; // unclosed: left as written
        WideString inner = text.substr(at + 1, close - at - 1);
        if (inner.empty()) {
            at = close + 1;
            continue;
        }
        std::size_t begin;
        std::size_t end;
        const WideString name = Name_Between_Percents(inner, begin, end);
        const WideString value = name.empty() ? WideString() : stream.Value_By_Name(name);
        if (value.empty()) {
            text.erase(at, close - at + 1);
            continue;
        }
        inner.replace(begin, end - begin + 1, Protect(value, false));
        text.replace(at, close - at + 1, inner);
        // The rest of the part may hold further fields, expanded with the others.
        at += begin + 1;
    }
}

void Expand_Fields(WideString& text, const Template_Stream& stream) {
    std::size_t at = 0;
    while ((at = text.find(u'%', at)) != npos) {
        if (at + 2 >= text.size() || !Is_Ascii_Letter(text[at + 1])) {
            ++at;
            continue;
        }
        const std::size_t close = text.find(u'%', at + 1);
        if (close == npos) break; // unclosed: left as written
        const WideString value = Protect(stream.Value_By_Name(text.substr(at + 1, close - at - 1)), false);
        text.replace(at, close - at + 1, value);
        at += value.size();
    }
}

} // namespace

bool Template_In_Force() {
    Global_Config& config = Global_Config::Instance();
    for (const char16_t* section : Kind_Sections)
        if (!config.Get_Inform_Section(section).empty()) return true;
    return false;
}

vosk::WideString Compose_Template_Block(Orbicle_Internal& analysis, StreamKind kind, std::uint64_t position,
                                        bool restore) {
    const Template_Stream stream{analysis, kind, position};
    WideString text = Global_Config::Instance().Get_Inform_Section(stream.Value_By_Name(u"StreamKind"));
    if (text.empty()) return text;

    static constexpr std::array<std::pair<std::u16string_view, std::u16string_view>, 7> Escapes = {{
        {u"\\\\", u"|SC1|"},
        {u"\\[", u"|SC2|"},
        {u"\\]", u"|SC3|"},
        {u"\\,", u"|SC4|"},
        {u"\\;", u"|SC5|"},
        {u"\\(", u"|SC6|"},
        {u"\\)", u"|SC7|"},
    }};
    for (const auto& [escape, tag] : Escapes)
        text.Replace_Text(WideString(escape), WideString(tag), 0, WideString::Option_All);

    Expand_Translations(text);
    Expand_Conditionals(text, stream);
    Expand_Optional_Parts(text, stream);
    Expand_Fields(text, stream);
    Normalize_Line_Ends(text);
    if (restore) Restore_Special_Characters(text);
    return text;
}

} // namespace orbicle
