#include "config/Stream_Filter.h"

#include "config/Global_Config.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace orbicle {

namespace {

using vosk::WideString;
using vosk::WideStringList;
using vosk::WideStringTable;

// Object-based audio metadata (ADM, AC-4, Dolby audio metadata) is filled as flat rows: an element row such as
// "Object3", its field rows "Object3 Gain", ..., and link rows "Content1 LinkedTo_Object_Pos" whose value lists
// the linked element numbers ("0 + 2", or "2-1" for alternative 1 of element 2).
constexpr std::u16string_view Link_Marker = u" LinkedTo_";
constexpr std::u16string_view Link_End = u"_Pos";
constexpr std::u16string_view Link_Text_End = u"_Pos/String";
constexpr std::u16string_view Complementary = u"Complementary";
constexpr std::size_t Field_Cells_Min = 5; // name, value, unit, options, display name

bool Filter_Starts_With(std::u16string_view text, std::u16string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool Ends_With(std::u16string_view text, std::u16string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool Filter_Is_Digit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

bool Is_All_Digits(std::u16string_view text) {
    if (text.empty()) return false;
    for (char16_t c : text)
        if (!Filter_Is_Digit(c)) return false;
    return true;
}

// Digits without their leading zeros ("0" stays): the number written back in decimal, whatever its size.
WideString Canonical_Number(std::u16string_view digits) {
    std::size_t first = 0;
    while (first + 1 < digits.size() && digits[first] == u'0')
        ++first;
    return WideString(std::u16string(digits.substr(first)));
}

// The decimal digits plus one, computed on the text so that no count overflows.
WideString Next_Number(std::u16string_view digits) {
    std::u16string number(Canonical_Number(digits));
    for (std::size_t i = number.size(); i-- > 0;) {
        if (number[i] != u'9') {
            ++number[i];
            return WideString(std::move(number));
        }
        number[i] = u'0';
    }
    number.insert(number.begin(), u'1');
    return WideString(std::move(number));
}

const WideString& Name_Of(const WideStringList& row) {
    return row.Get_Item(0);
}

// True when the name is the element's own name or one of its fields ("Object1", "Object1 Gain"), not another
// element that merely shares the prefix ("Object10").
bool Belongs_To_Element(std::u16string_view name, std::u16string_view element) {
    return Filter_Starts_With(name, element) &&
           (name.size() == element.size() || !Filter_Is_Digit(name[element.size()]));
}

// The alternative number of a row of the element ("Object1 Alt2 Gain" gives "2"), or empty when the row belongs to
// no alternative.
std::u16string_view Alternative_Of(std::u16string_view name, std::u16string_view element) {
    constexpr std::u16string_view alt = u" Alt";
    if (!Filter_Starts_With(name, element) || !Filter_Starts_With(name.substr(element.size()), alt)) return {};
    const std::size_t first = element.size() + alt.size();
    std::size_t end = first;
    while (end < name.size() && Filter_Is_Digit(name[end]))
        ++end;
    if (end == first || (end < name.size() && name[end] != u' ')) return {};
    return name.substr(first, end - first);
}

struct Link_Position {
    WideString Number;
    WideString Alternative; // empty: none
};

// "3", "3-1", "0 + 2-1": positions that are not numbers name no element and are left out.
std::vector<Link_Position> Read_Positions(const WideString& value) {
    std::vector<Link_Position> positions;
    constexpr std::u16string_view separator = u" + ";
    std::u16string_view rest(value);
    while (true) {
        const std::size_t end = rest.find(separator);
        const std::u16string_view item = rest.substr(0, end);
        const std::size_t dash = item.find(u'-');
        const std::u16string_view number = item.substr(0, dash);
        const std::u16string_view alternative =
            dash == std::u16string_view::npos ? std::u16string_view() : item.substr(dash + 1);
        if (Is_All_Digits(number) && (dash == std::u16string_view::npos || Is_All_Digits(alternative)))
            positions.push_back({Canonical_Number(number),
                                 dash == std::u16string_view::npos ? WideString() : Canonical_Number(alternative)});
        if (end == std::u16string_view::npos) break;
        rest.remove_prefix(end + separator.size());
    }
    return positions;
}

struct Link {
    std::size_t Row = 0;   // index of the link row in the table being walked
    std::size_t Depth = 0; // spaces put in front of the copied names
    WideString Kind;       // "Object", "Content", "PackFormat", ...
    bool Is_Complementary = false;
};

class Stream_Expander {
public:
    explicit Stream_Expander(WideStringTable& source) : Source(source), Result(source) {
        Result.clear();
        for (std::size_t row = 0; row < Source.size(); ++row)
            Rows_By_Name[Name_Of(Source[row])].push_back(row);
    }

    // The new table of the stream; Found_Link tells whether any link row was met.
    WideStringTable Run() {
        for (std::size_t row = 0; row < Source.size(); ++row) {
            if (Source[row].size() < Field_Cells_Min) continue;
            const WideString& name = Name_Of(Source[row]);
            const std::size_t marker = name.find(Link_Marker);
            if (marker == WideString::npos) {
                Result.push_back(Source[row]);
            } else if (Ends_With(name, Link_End)) {
                Found_Link = true;
                Expand_Link(row, marker);
            } else if (Ends_With(name, Link_Text_End) || name.size() < 12) {
                Result.push_back(Source[row]);
            }
        }
        return std::move(Result);
    }

    bool Found_Link = false;

private:
    void Expand_Link(std::size_t row, std::size_t marker) {
        const WideString name = Name_Of(Source[row]);
        Link link;
        link.Row = row;
        WideString link_text(name.substr(marker + Link_Marker.size()));
        const std::size_t complementary = link_text.find(Complementary);
        if (complementary != WideString::npos) {
            link_text.erase(complementary, Complementary.size());
            link.Is_Complementary = true;
        }
        link.Kind = WideString(link_text.substr(0, link_text.find(u'_')));
        link.Depth = 1;
        for (std::size_t i = 0; i < marker; ++i)
            if (name[i] == u' ') ++link.Depth;

        // The text form of the link shows the same positions: hidden from the text views. It is marked in the
        // table being walked, so that its copy is hidden too when the walk reaches it.
        const std::vector<std::size_t>& twins = Rows_Named(name + u"/String");
        const auto twin = std::upper_bound(twins.begin(), twins.end(), row);
        if (twin != twins.end()) Source[*twin].Get_Item_Growing(3) = u"N NT";

        for (const Link_Position& position : Read_Positions(Source[row].Get_Item(1)))
            Copy_Element(link, position);
    }

    void Copy_Element(const Link& link, const Link_Position& position) {
        const WideString element = link.Kind + position.Number;
        for (std::size_t start : Rows_Named(element)) {
            for (std::size_t row = start; row < Source.size(); ++row) {
                const WideString& name = Name_Of(Source[row]);
                if (row != start && !Belongs_To_Element(name, element) && !Filter_Starts_With(name, u" ")) break;
                if (Source[row].size() < Field_Cells_Min) continue;
                if (Result.size() >= Stream_Filter::Expansion_Copy_Max) return;
                Copy_Row(link, position, element, row);
            }
        }
    }

    void Copy_Row(const Link& link, const Link_Position& position, const WideString& element, std::size_t row) {
        WideStringList copy(Source[row]);
        WideString name = Name_Of(copy);
        if (!position.Alternative.empty() && Filter_Starts_With(name, element)) {
            const std::u16string_view alternative = Alternative_Of(name, element);
            const WideString rest(name.substr(element.size()));
            const WideString alternative_prefix = element + u" Alt" + position.Alternative;
            if (!alternative.empty() && alternative == std::u16string_view(position.Alternative)) {
                // A field of the chosen alternative stands under the element's own field name, unless that field
                // already follows the link.
                const WideString field = element + name.substr(alternative_prefix.size());
                if (row <= link.Row) return;
                const std::vector<std::size_t>& same = Rows_Named(field);
                const auto after_link = std::upper_bound(same.begin(), same.end(), link.Row);
                if (after_link != same.end() && *after_link < row) return;
                name = field;
            } else if (alternative.empty()) {
                name = element + u"-Alt" + position.Alternative + rest;
                // The chosen alternative's value of the same field replaces the element's own.
                const WideString alternative_field = alternative_prefix + rest;
                const std::vector<std::size_t>& alternatives = Rows_Named(alternative_field);
                if (!alternatives.empty() && alternatives.back() > link.Row) {
                    const std::size_t found = alternatives.back();
                    copy.Get_Item_Growing(1) = Source[found].Get_Item(1);
                    // A polar position replaces a channel layout that the alternative itself does not carry.
                    if (Ends_With(alternative_field, u" Position_Polar") &&
                        !Ends_With(Name_Of(Source[found - 1]), u" ChannelLayout") && !Result.empty() &&
                        Ends_With(Name_Of(Result.back()), u" ChannelLayout"))
                        Result.pop_back();
                }
            }
        }
        name.insert(0, link.Depth, u' ');
        if (link.Is_Complementary) {
            const std::size_t object = name.find(u" Object");
            if (object != WideString::npos) name.replace(object, 7, u"ComplementaryObject");
        }
        copy[0] = name;
        Result.push_back(std::move(copy));
    }

    const std::vector<std::size_t>& Rows_Named(const std::u16string& name) const {
        static const std::vector<std::size_t> none;
        const auto found = Rows_By_Name.find(name);
        return found == Rows_By_Name.end() ? none : found->second;
    }

    WideStringTable& Source;
    WideStringTable Result;
    // Rows of the source by name, in order: the lookups of a pass stay linear in the rows.
    std::unordered_map<std::u16string, std::vector<std::size_t>> Rows_By_Name;
};

// Display name (cell 4) of every field row: an element row that heads fields is shown with its number counted from
// 1 ("Object2" gives "Object #3"), a field under its element by its last word, indented by its depth.
void Write_Display_Names_Of(WideStringTable& table, const WideString& number_tag) {
    Global_Config& global = Global_Config::Instance();
    std::size_t parent = WideString::npos; // nearest earlier row whose name does not begin with a space
    bool parent_cut = false;               // that row is shown under an element of its own
    for (std::size_t row = 0; row < table.size(); ++row) {
        const std::size_t this_parent = parent;
        const bool this_parent_cut = parent_cut;
        const WideString& name = Name_Of(table[row]);
        const bool heads_rows = name.empty() || name[0] != u' ';
        if (heads_rows) {
            parent = row;
            parent_cut = false;
        }
        if (table[row].size() < Field_Cells_Min) continue;

        const std::size_t last_space = name.rfind(u' ');
        const std::size_t o = last_space == WideString::npos ? 0 : last_space + 1;
        std::size_t spaces = 0;
        for (char16_t c : name)
            if (c == u' ') ++spaces;
        const bool indented_name = !name.empty() && name[0] == u' ';

        const std::size_t u = row > 0 && o >= 2 && Name_Of(table[row - 1]).size() == o - 2 ? 2 : 1;
        bool cut = indented_name;
        if (!cut && row != 0 && o > u && name[o - u] == u' ' && this_parent != WideString::npos) {
            const WideString& parent_name = Name_Of(table[this_parent]);
            const std::size_t length = o - u;
            // Under the row named by its first words, or beside a row that is shown under them: two names that
            // merely begin alike ("List (Subtitles 4/3)", "List (Subtitles Wide)") are two fields of their own.
            cut = parent_name.size() >= length &&
                  (parent_name.size() == length || (parent_name[length] == u' ' && this_parent_cut)) &&
                  parent_name.compare(0, length, name, 0, length) == 0;
        }
        if (heads_rows) parent_cut = cut;
        const WideString word = cut ? WideString(name.substr(o)) : name;

        bool heads = false;
        if (row + 1 < table.size()) {
            const WideString& next = Name_Of(table[row + 1]);
            heads = next.size() > o + word.size() && next.compare(o, word.size(), word) == 0 &&
                    next[o + word.size()] == u' ';
        }

        std::vector<std::pair<WideString, WideString>> parts; // text, number
        if (heads) {
            std::size_t start = 0;
            while (true) {
                const std::size_t end = word.find(u'-', start);
                const WideString part(word.substr(start, end == WideString::npos ? WideString::npos : end - start));
                std::size_t digits = part.size();
                while (digits > 0 && Filter_Is_Digit(part[digits - 1]))
                    --digits;
                if (digits < part.size())
                    parts.emplace_back(WideString(part.substr(0, digits)),
                                       Next_Number(std::u16string_view(part).substr(digits)));
                if (end == WideString::npos) break;
                start = end + 1;
            }
        }
        if (parts.empty()) parts.emplace_back(word, WideString());

        WideString display;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            WideString text = global.Translate(parts[i].first);
            if (text.empty()) text = parts[i].first;
            if (i == 0 && cut) text.insert(0, spaces, u' ');
            if (text.size() >= 2 && text.back() == u'_' && Filter_Is_Digit(text[text.size() - 2])) text.pop_back();
            if (!parts[i].second.empty()) text += number_tag + parts[i].second;
            if (i != 0) display += u' ';
            display += text;
        }
        table[row][4] = display;
    }
}

} // namespace

Stream_Filter::Stream_Filter() = default;
Stream_Filter::~Stream_Filter() = default;

// ---- Stream filter ----

void Stream_Filter::Add_File_Filter_Id(std::uint16_t id) {
    File_Filter[id] = true;
    File_Filter_HasChanged = true;
}

void Stream_Filter::Set_File_Filter_Audio(bool on) {
    File_Filter_Audio = on;
}

bool Stream_Filter::Is_Stream_Id_Selected(std::uint16_t id) const {
    return File_Filter.empty() || File_Filter.find(id) != File_Filter.end();
}

bool Stream_Filter::Take_Filter_Changed() {
    const bool changed = File_Filter_HasChanged;
    File_Filter_HasChanged = false;
    return changed;
}

// ---- Duplicate requests and targets ----

vosk::WideString Stream_Filter::Set_File_Duplicate(const vosk::WideString& value) {
    Duplicate_Requests.push_back(value);
    const vosk::WideStringList items(value);
    vosk::WideString answer;
    for (vosk::WideString item : items) {
        const bool removal = !item.empty() && item[0] == u'-';
        if (removal) item.erase(0, 1);
        if (item.rfind(u"memory:", 0) != 0 && item.rfind(u"file:", 0) != 0) continue;
        std::uint64_t number = Duplicate_Targets.Find_Item(item);
        if (removal) {
            if (number != vosk::WideStringList::No_Index) Duplicate_Targets[number].clear();
            number = No_Target;
        } else if (number == vosk::WideStringList::No_Index) {
            number = Duplicate_Targets.Find_Item(vosk::WideString());
            if (number == vosk::WideStringList::No_Index) {
                number = Duplicate_Targets.size();
                Duplicate_Targets.push_back(item);
            } else {
                Duplicate_Targets[number] = item;
            }
        }
        answer += u';';
        answer += vosk::WideString().Format_Int64u(number);
    }
    if (!answer.empty()) answer.erase(0, 1);
    return answer;
}

vosk::WideString Stream_Filter::Get_Duplicate_Request(std::uint64_t index) const {
    return index < Duplicate_Requests.size() ? Duplicate_Requests[index] : vosk::WideString();
}

std::uint64_t Stream_Filter::Find_Duplicate_Target(const vosk::WideString& target) const {
    if (target.empty()) return No_Target;
    const std::uint64_t index = Duplicate_Targets.Find_Item(target);
    return index == vosk::WideStringList::No_Index ? No_Target : index;
}

// ---- Linked-field expansion ----

void Stream_Filter::Set_File_ExpandSubs(bool on) {
    if (on) {
        if (!Unexpanded) Unexpanded = std::make_unique<Extra_Field_Tables>();
    } else if (Unexpanded) {
        // The rows the parser filled come back before the store goes.
        Restore_Unexpanded();
        Unexpanded.reset();
    }
    Expand_Linked_Fields();
}

void Stream_Filter::Expand_Linked_Fields(Extra_Field_Tables* tables) {
    if (tables && tables != Remembered_Tables) {
        // A copy made of other tables must never be written over these.
        Remembered_Tables = tables;
        Unexpanded_Held = false;
        if (Unexpanded) *Unexpanded = Extra_Field_Tables();
    }
    if (!Remembered_Tables) return;
    Restore_Unexpanded();
    if (Unexpanded) Expand_Tables();
    Write_Display_Names();
}

void Stream_Filter::Forget_Extra_Field_Tables(const Extra_Field_Tables* tables) {
    if (!tables || tables != Remembered_Tables) return;
    Remembered_Tables = nullptr;
    Unexpanded_Held = false;
    if (Unexpanded) *Unexpanded = Extra_Field_Tables();
}

void Stream_Filter::Restore_Unexpanded() {
    if (!Unexpanded || !Unexpanded_Held || !Remembered_Tables) return;
    *Remembered_Tables = std::move(*Unexpanded);
    *Unexpanded = Extra_Field_Tables();
    Unexpanded_Held = false;
}

void Stream_Filter::Expand_Tables() {
    *Unexpanded = *Remembered_Tables;
    Unexpanded_Held = true;
    // Each pass resolves one level of links (a programme links contents, which link objects, ...).
    for (int pass = 0; pass < Expansion_Pass_Max; ++pass) {
        bool found_link = false;
        for (std::vector<vosk::WideStringTable>& streams : *Remembered_Tables) {
            for (vosk::WideStringTable& table : streams) {
                if (pass > 0 && table.size() > Expansion_Row_Max) break;
                Stream_Expander expander(table);
                vosk::WideStringTable expanded = expander.Run();
                table = std::move(expanded);
                found_link = found_link || expander.Found_Link;
            }
        }
        // A pass without links changes nothing more.
        if (!found_link) break;
    }
}

void Stream_Filter::Write_Display_Names() {
    const vosk::WideString number_tag = Global_Config::Instance().Translate(u"  Config_Text_NumberTag");
    for (std::vector<vosk::WideStringTable>& streams : *Remembered_Tables)
        for (vosk::WideStringTable& table : streams)
            Write_Display_Names_Of(table, number_tag);
}

} // namespace orbicle
