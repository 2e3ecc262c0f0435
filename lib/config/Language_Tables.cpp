/*
 * Turns terms, numbers with units, language codes, file extensions and encoder keys into texts by
 * looking them up in built-in tables. Set_Language fills the term map, with English overlaid by
 * the given rows or with the few layout texts of raw mode, and has to run before the translating
 * methods give real texts. Translate then serves the prefix, language-code and number methods.
 * Single terms pass through a small array of remembered texts, which has to be forgotten whenever
 * the map changes. The code maps, format list and encoder tables load on their first lookup, an
 * empty table standing for one not yet loaded.
 */
#include "config/Language_Tables.h"

#include "config/Field_Definitions.h"
#include "config/Language_Tables_Data.h"

#include "WideStringList.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace orbicle {

namespace {

// Layout keys, read by the text outputs and by the number writer.
constexpr char16_t Key_Column_Size[] = u"  Config_Text_ColumnSize";
// The two leading spaces belong to these keys: lookups compare the whole text, so a key written
// without them would not be found.
constexpr char16_t Key_Separator[] = u"  Config_Text_Separator";
constexpr char16_t Key_Number_Tag[] = u"  Config_Text_NumberTag";
constexpr char16_t Key_Float_Separator[] = u"  Config_Text_FloatSeparator";
constexpr char16_t Key_Thousands_Separator[] = u"  Config_Text_ThousandsSeparator";

constexpr std::u16string_view Language_Prefix = u"Language_";
// The spaces matter: a bare "/" as in "Duration/String" does not make a list.
constexpr std::u16string_view Term_Separator = u" / ";
constexpr std::u16string_view String_Suffix = u"/String";

// The characters a number text may hold, by code unit.
constexpr std::array<bool, 256> Number_Characters = [] {
    std::array<bool, 256> allowed{};
    for (char c : std::string_view("0123456789.+-/*() "))
        allowed[static_cast<unsigned char>(c)] = true;
    return allowed;
}();

// True for an empty text as well, so the caller tests for that itself. The size check comes before
// the index because a UTF-16 unit can be far above 255.
bool Is_Number_Text(const vosk::WideString& text) {
    return std::all_of(text.begin(), text.end(),
                       [](char16_t unit) { return unit < Number_Characters.size() && Number_Characters[unit]; });
}

// substr cuts at the end of the text, so a text shorter than the prefix simply compares unequal.
bool Language_Starts_With(const vosk::WideString& text, std::u16string_view prefix) {
    return std::u16string_view(text).substr(0, prefix.size()) == prefix;
}

vosk::WideString Lower_Case(vosk::WideString text) {
    text.Convert_To_Lower();
    return text;
}

// The plural form of a unit that a count takes: 1 singular, 2 few, 3 many, 0 the whole text for zero.
// (One rule serves every language: it reduces to singular/plural where the few and many forms are equal.)
int Unit_Form(const vosk::WideString& number) {
    // The count is rounded first, so "23.976" is judged as 24: units 4, tens 2, form 2.
    const std::uint32_t n = number.Parse_Int32u(10, vosk::WideString::Option_Rounded);
    const std::uint32_t units = n % 10;
    const std::uint32_t tens = n / 10 % 10;
    const std::uint32_t hundreds = n / 100;
    if (hundreds == 0 && tens == 0) {
        // Only the single character "0" takes the zero form; "0.3" also rounds to 0 but is three
        // characters long and takes the singular.
        if (units == 0) return number.size() == 1 ? 0 : 1;
        if (units == 1) return 1;
        return units <= 4 ? 2 : 3;
    }
    // 10 to 19 within a hundred take "many" whatever their last digit: 12 and 112 give 3, while 22
    // and 102 give 2. A last digit of 1 above 10, as in 21 or 101, also ends in 3.
    if (tens == 1) return 3;
    return units >= 2 && units <= 4 ? 2 : 3;
}

// An item of a " / " list is written between quotes, inner quotes doubled, when it holds a space, "/", a quote,
// CR or LF, so that "Frame count / Duration" reads back as two terms.
vosk::WideString Join_Terms(const vosk::WideStringList& items) {
    vosk::WideString joined;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i != 0) joined += Term_Separator;
        const vosk::WideString& item = items[i];
        if (item.find_first_of(u" /\"\r\n") == vosk::WideString::npos) {
            joined += item;
            continue;
        }
        joined += u'"';
        for (char16_t unit : item) {
            // A quote inside the item is written twice: 5" disc becomes "5"" disc".
            if (unit == u'"') joined += u'"';
            joined += unit;
        }
        joined += u'"';
    }
    return joined;
}

// (lower-cased English name, code) of every "Language_<code>" term, in term order.
using Language_Name_List = std::vector<std::pair<vosk::WideString, vosk::WideString>>;

const Language_Name_List& English_Language_Names() {
    // Built once, on the first call, from a fresh English map and not from the current language,
    // so Set_Language and Clear do not affect it and the returned reference stays valid.
    static const Language_Name_List names = [] {
        vosk::WideStringMap english;
        Load_Language_English(english);
        Language_Name_List list;
        for (const auto& [term, text] : english)
            if (term.size() > Language_Prefix.size() && Language_Starts_With(term, Language_Prefix))
                list.emplace_back(Lower_Case(text), vosk::WideString(term.substr(Language_Prefix.size())));
        return list;
    }();
    return names;
}

} // namespace

// ---- Loaders ----

void Load_Language_English(vosk::WideStringMap& target) {
    Load_Builtin_Table(target, Language_English_Text);
}
void Load_Format_Table(vosk::WideStringListMap& target) {
    Load_Builtin_Table(target, Format_List_Text);
}
void Load_Iso639_2_To_1(vosk::WideStringListMap& target) {
    Load_Builtin_Table(target, Iso639_2_To_1_Text);
}
void Load_Iso639_1_To_2(vosk::WideStringListMap& target) {
    Load_Builtin_Table(target, Iso639_1_To_2_Text);
}
// The four encoder loaders share one signature because Encoder_Library_Table_Set::Get_Info calls
// them through an array of function pointers.
void Load_Encoder_Table_DivX(vosk::WideStringListMap& target) {
    Load_Builtin_Table(target, Encoder_Table_DivX_Text);
}
void Load_Encoder_Table_Xvid(vosk::WideStringListMap& target) {
    Load_Builtin_Table(target, Encoder_Table_Xvid_Text);
}
void Load_Encoder_Table_Avc(vosk::WideStringListMap& target) {
    Load_Builtin_Table(target, Encoder_Table_Avc_Text);
}
void Load_Encoder_Table_Vorbis(vosk::WideStringListMap& target) {
    Load_Builtin_Table(target, Encoder_Table_Vorbis_Text);
}
void Load_Summary_Templates(vosk::WideStringTable& target) {
    Load_Builtin_Table(target, Summary_Templates_Text);
}

// ---- Interface language ----

void Language_Table::Set_Language(const vosk::WideStringTable& rows) {
    // Needed for both branches below: a remembered text of the previous language would otherwise
    // still be answered by Text_Of_Term.
    Forget_Texts();
    if (rows.size() == 1 && rows[0].size() == 1 && rows[0][0] == u"raw") {
        Language_Is_Raw = true;
        Language_Map.clear();
        Language_Map.Set_Value(Key_Column_Size, u"32");
        Language_Map.Set_Value(Key_Separator, u" : ");
        Language_Map.Set_Value(Key_Number_Tag, u" #");
        Language_Map.Set_Value(Key_Float_Separator, u".");
        // The empty text has to be stored. Without an entry, Translate would answer the key itself
        // and that name would be inserted into numbers.
        Language_Map.Set_Value(Key_Thousands_Separator, vosk::WideString());
        return;
    }

    Language_Is_Raw = false;
    // English goes in first so that a term the rows leave out still has a text.
    Load_Language_English(Language_Map);
    for (const vosk::WideStringList& row : rows) {
        if (row.size() >= 2) {
            Language_Map.Set_Value(row[0], row[1]);
        } else if (row.size() == 1 && row[0] == Key_Thousands_Separator) {
            // A language that writes this key with an empty text loses the empty cell when its text is split.
            Language_Map.Set_Value(row[0], vosk::WideString());
        }
    }
}

void Language_Table::Clear() {
    Language_Map.clear();
    Language_Is_Raw = false;
    Forget_Texts();
}

// Dropping the flag is enough: Text_Of_Term ignores a slot that is not in use and overwrites its
// texts when it next needs it.
void Language_Table::Forget_Texts() {
    for (Known_Text& known : Known_Texts)
        known.Used = false;
}

namespace {

// The text of a term, or the term itself when the language has none. The term is not added to the map: terms come
// from the files read (tag names, conformance texts), and a process that reads file after file must not grow by
// each of them.
const vosk::WideString& Text_Of(const vosk::WideStringMap& map, const vosk::WideString& term) {
    // The answer may refer to the argument itself, so it must not outlive the term passed in.
    const auto entry = map.find(term);
    return entry == map.end() ? term : entry->second;
}

} // namespace

// Each term has one slot, chosen by its hash, and a newcomer replaces whatever was there, so
// memory stays bounded at 64 entries. Terms the map lacks take a slot too, with themselves as
// text. The reference holds only until another term lands in the same slot; Translate copies it at
// once.
const vosk::WideString& Language_Table::Text_Of_Term(const vosk::WideString& term) {
    std::uint32_t hash = 2166136261u;
    for (const char16_t c : term)
        hash = (hash ^ c) * 16777619u;
    // The modulo by 64 keeps only the low six bits, so the high half is folded in first to let it
    // influence the slot.
    Known_Text& known = Known_Texts[(hash ^ (hash >> 16)) % Known_Texts_Count];
    // Different terms can share a slot, hence the comparison of the full term.
    if (known.Used && known.Term == term) return known.Text;
    known.Term = term;
    known.Text = Text_Of(Language_Map, term);
    known.Used = true;
    return known.Text;
}

vosk::WideString Language_Table::Translate(const vosk::WideString& term) {
    if (term.find(Term_Separator) == vosk::WideString::npos) {
        const auto suffix = term.find(String_Suffix);
        // The suffix counts only at the very end: in "Duration/String" it is found at 8 and 8 + 7
        // is the length 15, so "Duration" is looked up; "Duration/String3" has length 16 and is
        // looked up whole.
        if (term.size() > 6 && suffix != vosk::WideString::npos && suffix + String_Suffix.size() == term.size())
            return Text_Of_Term(vosk::WideString(term, 0, suffix));
        return Text_Of_Term(term);
    }

    vosk::WideStringList items;
    items.Set_Separator(0, vosk::WideString(Term_Separator));
    items.Set_Quote(u"\"");
    items.Split_Text(term);
    // Items go straight to the map: they use no remembered slot, and a "/String" ending is not
    // removed from them.
    for (vosk::WideString& item : items)
        item = Text_Of(Language_Map, item);
    return Join_Terms(items);
}

vosk::WideString Language_Table::Translate_With_Prefix(const vosk::WideString& prefix, const vosk::WideString& term) {
    if (prefix.empty()) return term;
    vosk::WideString result = Translate(prefix + term);
    // Testing the prefix rather than the whole key also catches a key that came back without its
    // "/String" ending. It follows that a translation must not itself begin with the prefix, or it
    // counts as missing.
    if (Language_Starts_With(result, prefix)) return term; // the language has no entry: the key came back
    return result;
}

vosk::WideString Language_Table::Translate_Language_Code(const vosk::WideString& code, Iso639_Code_Maps& codes) {
    vosk::WideString current = code;
    // The steps feed one another: "fre" becomes "fr" here, "French" becomes "fr" in the next step,
    // and both end in a lookup of "Language_fr". A three-letter code without a two-letter one is
    // looked up as it stands.
    if (current.size() == 3) {
        const vosk::WideString& two_letters = codes.Get_Iso639_1_From_Iso639_2(current);
        if (!two_letters.empty()) current = two_letters;
    }
    if (current.size() > 3) {
        vosk::WideString found = Find_Language_Code(current);
        if (!found.empty()) current = std::move(found);
    }
    if (current.size() <= 3) {
        vosk::WideString key(Language_Prefix);
        key += current;
        vosk::WideString name = Translate(key);
        if (!Language_Starts_With(name, Language_Prefix)) return name;
    }
    // The argument is returned, not the partly converted code, so an unknown language shows as the
    // caller gave it.
    return code;
}

vosk::WideString Language_Table::Translate_Number_With_Unit(const vosk::WideString& number,
                                                            const vosk::WideString& unit, bool no_plural_forms) {
    // The empty test also protects the read of number[0] further down.
    if (number.empty() || !Is_Number_Text(number)) return number;

    // Form of the unit: -1 the whole unit, else 0 to 3.
    int form = -1;
    if (!no_plural_forms) {
        // A unit has plural forms when the language knows the unit followed by "1"; Translate
        // answers an unknown key with the key itself, which is what the comparison detects.
        const vosk::WideString singular_key = unit + u"1";
        if (Translate(singular_key) != singular_key) form = Unit_Form(number);
    }

    if (form == 0) {
        const vosk::WideString zero_key = unit + u"0";
        vosk::WideString zero = Translate(zero_key);
        if (zero != zero_key) return zero; // "0 dB", "No warppoints"
        form = 3;                          // no text of its own for zero: "0 frames"
    }

    vosk::WideString result = number;
    // The decimal point of numbers written by this library (classic locale), found once.
    static const std::optional<char16_t> decimal_point = [] {
        // Formatting zero with one decimal gives a digit and then the point, so the character at
        // index 1 is the one to search for.
        vosk::WideString zero_text;
        zero_text.Format_Float64(0.0, 1);
        return zero_text.size() > 1 ? std::optional<char16_t>(zero_text[1]) : std::nullopt;
    }();
    std::size_t integer_length = result.size();
    if (decimal_point) {
        const std::size_t point = result.find(*decimal_point);
        if (point != vosk::WideString::npos) {
            // Done before the thousands separator goes in, so a language that uses "." for
            // thousands cannot confuse the search. The replacement may have any length: it lies
            // after the integer part, whose length stays right.
            result.replace(point, 1, Translate(Key_Float_Separator));
            integer_length = point;
        }
    }
    // The sign is not a digit: "-123" has 4 - 1 = 3 digits and gets no separator, while "-1234.5"
    // has 5 - 1 = 4 and gets one at index 2, between "-1" and "234".
    const std::size_t sign = number[0] == u'-' ? 1 : 0;
    if (integer_length - sign > 3) result.insert(integer_length - 3, Translate(Key_Thousands_Separator));

    if (form < 0) return result + Translate(unit);
    // The form becomes the last character of the key: 24 with " frame" looks up " frame2". A
    // language that defines form 1 therefore needs 2 and 3 as well, or the key itself is shown.
    return result + Translate(unit + static_cast<char16_t>(u'0' + form));
}

vosk::WideString Find_Language_Code(const vosk::WideString& english_name) {
    // The list holds lower-cased names, so the argument is lowered to match. The first equal name
    // in term order wins.
    const vosk::WideString name = Lower_Case(english_name);
    for (const auto& [lower_name, code] : English_Language_Names())
        if (lower_name == name) return code;
    return {};
}

// ---- ISO 639 code maps ----

const vosk::WideString& Iso639_Code_Maps::Get_Iso639_1_From_Iso639_2(const vosk::WideString& code) {
    if (Iso639_1_Table.empty()) Load_Iso639_2_To_1(Iso639_1_Table);
    // Item 0 is the key, so the converted code is in item 1. The lowered copy serves only for the
    // search; the answer does not refer to it.
    return Iso639_1_Table.Get_Item(Lower_Case(code), 1);
}

const vosk::WideString& Iso639_Code_Maps::Get_Iso639_2_From_Iso639_1(const vosk::WideString& code) {
    if (Iso639_2_Table.empty()) Load_Iso639_1_To_2(Iso639_2_Table);
    return Iso639_2_Table.Get_Item(Lower_Case(code), 1);
}

void Iso639_Code_Maps::Clear() {
    Iso639_1_Table.clear();
    Iso639_2_Table.clear();
}

// ---- Format list ----

const vosk::WideStringListMap& Format_List_Table::Get_Table() {
    if (Format_Table.empty()) Load_Format_Table(Format_Table);
    return Format_Table;
}

const vosk::WideString& Format_List_Table::Get_Info(const vosk::WideString& format, Format_Column column) {
    return Get_Info(format, static_cast<std::uint64_t>(column));
}

const vosk::WideString& Format_List_Table::Get_Info(const vosk::WideString& format, std::uint64_t column) {
    return Get_Table().Get_Item(format, column);
}

const vosk::WideString& Format_List_Table::Get_Parser_Of_Extension(const vosk::WideString& extension) {
    if (Parsers_By_Extension.empty()) {
        const auto parser_column = static_cast<std::uint64_t>(Format_Column::Parser);
        for (const auto& [format, row] : Get_Table()) {
            const vosk::WideString& extensions = row.Get_Item(static_cast<std::uint64_t>(Format_Column::Extensions));
            for (std::size_t start = 0; start < extensions.size();) {
                // The last extension has no blank after it, and min turns the "not found" value
                // into the end of the text. For "mkv mk3d" the items span 0 to 3 and 4 to 8, then
                // start is 9 and the loop ends. Doubled spaces give empty items, which are
                // skipped.
                const std::size_t blank = std::min(extensions.find(u' ', start), extensions.size());
                vosk::WideString item(extensions, start, blank - start);
                // The first format that names an extension keeps it.
                if (!item.empty())
                    Parsers_By_Extension.emplace(std::move(item.Convert_To_Lower()), row.Get_Item(parser_column));
                start = blank + 1;
            }
        }
    }
    // The index holds lower-case keys and the argument is not lowered here, so the caller must do
    // it. The view avoids building a string for the search.
    const auto found = Parsers_By_Extension.find(std::u16string_view(extension));
    return found != Parsers_By_Extension.end() ? found->second : vosk::Shared_Empty_WideString();
}

// ---- Encoder version tables ----

const vosk::WideString& Encoder_Library_Table_Set::Get_Info(std::size_t table, const vosk::WideString& key,
                                                            std::uint64_t column) {
    using Loader = void (*)(vosk::WideStringListMap&);
    // The order must follow the numbers of Encoder_Table, since the same index picks the loader
    // and the table it fills.
    static constexpr std::array<Loader, Encoder_Table_Count> Loaders = {
        Load_Encoder_Table_DivX, Load_Encoder_Table_Xvid, Load_Encoder_Table_Avc, Load_Encoder_Table_Vorbis};
    // Checked before either array is indexed.
    if (table >= Encoder_Table_Count) return vosk::Shared_Empty_WideString();
    vosk::WideStringListMap& entries = Encoder_Library_Tables[table];
    if (entries.empty()) Loaders[table](entries);
    return entries.Get_Item(key, column);
}

void Encoder_Library_Table_Set::Clear() {
    // Emptying a table also makes the next Get_Info load it again; references to its cells end
    // here.
    for (vosk::WideStringListMap& entries : Encoder_Library_Tables)
        entries.clear();
}

} // namespace orbicle
