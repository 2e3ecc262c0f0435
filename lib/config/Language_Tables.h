// The interface language (term to text, numbers with units), the ISO 639 code maps, the format list, the encoder
// version tables and the summary templates, with the loaders of their built-in texts.
//
// None of these objects takes a lock: the global configuration holds one of each and calls them under its own
// lock. Lookups that answer a reference answer either a cell of a loaded table, valid until that table is cleared
// or reloaded, or the shared empty text (vosk::Shared_Empty_WideString).
#pragma once

#include "WideString.h"
#include "WideStringMap.h"
#include "WideStringTable.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>

namespace orbicle {

// ---- Loaders of the built-in texts (each replaces the whole content of its target) ----
void Load_Language_English(vosk::WideStringMap& target);
void Load_Format_Table(vosk::WideStringListMap& target);
// Three-letter code to two-letter code (the map the two-letter lookups use is the other one).
void Load_Iso639_2_To_1(vosk::WideStringListMap& target);
void Load_Iso639_1_To_2(vosk::WideStringListMap& target);
void Load_Encoder_Table_DivX(vosk::WideStringListMap& target);
void Load_Encoder_Table_Xvid(vosk::WideStringListMap& target);
void Load_Encoder_Table_Avc(vosk::WideStringListMap& target);
void Load_Encoder_Table_Vorbis(vosk::WideStringListMap& target);
void Load_Summary_Templates(vosk::WideStringTable& target);

// Columns of the format list.
enum class Format_Column : std::uint8_t {
    Name = 0,
    Long_Name = 1,
    Reserved = 2,
    Kind = 3, // stream kind letter: "M", "V", "A", "I", "T", "C", "O"
    Parser = 4,
    Description = 5,
    Extensions = 6, // separated by single spaces
    Media_Type = 7,
    Url = 8,
    Compression_Mode = 9, // "Lossy", "Lossless" or empty
};

// Columns of the encoder version tables.
enum class Encoder_Column : std::uint8_t { Key = 0, Version = 1, Date = 2 };

// Encoder version tables by number.
enum class Encoder_Table : std::uint8_t { DivX = 0, Xvid = 1, Avc = 2, Vorbis = 3 };
inline constexpr std::size_t Encoder_Table_Count = 4;

// ---- Interface language ----
class Language_Table {
public:
    // Installs a language. A table of exactly one row of one cell "raw" installs the raw mode: no text but the
    // five layout keys ("32", " : ", " #", ".", empty thousands separator). Any other table installs English,
    // then overlays it row by row: a row of two or more cells stores cell 1 as the text of cell 0; a row of the
    // single cell "  Config_Text_ThousandsSeparator" stores an empty separator; other rows are ignored.
    // The caller refills the translated columns of the loaded field definitions afterwards.
    void Set_Language(const vosk::WideStringTable& rows);
    // The answer of "language_get": always empty.
    static vosk::WideString Get_Language() { return {}; }
    // Forgets the language (forced reset); nothing is installed until the next Set_Language.
    void Clear();

    bool Is_Raw() const { return Language_Is_Raw; }
    // The term-to-text map of the current language; a term looked up that it does not know is not added. The
    // remembered texts of terms are forgotten: the map may be changed through the reference.
    vosk::WideStringMap& Map() {
        Forget_Texts();
        return Language_Map;
    }
    const vosk::WideStringMap& Map() const { return Language_Map; }

    // The text of a term; an unknown term translates to itself (not remembered). "Term/String" translates as
    // "Term". Several terms joined by " / " are translated one by one and joined again, an item that holds a
    // space, "/", a quote, CR or LF being written between quotes.
    vosk::WideString Translate(const vosk::WideString& term);
    // The text of prefix + term, or the term itself when the language has no entry for it.
    vosk::WideString Translate_With_Prefix(const vosk::WideString& prefix, const vosk::WideString& term);
    // The name, in the current language, of a language given by its ISO 639-1 or 639-2 code or its English
    // name; the argument unchanged when it is not known (codes with a region part such as "en-US" included).
    vosk::WideString Translate_Language_Code(const vosk::WideString& code, class Iso639_Code_Maps& codes);
    // A number text written with the language's decimal and thousands separators, followed by the unit in the
    // form that the number takes (" frame" -> " frames"); a unit without forms, or with no_plural_forms set, is
    // translated as a whole. A text with characters other than "0123456789.+-/*() " is answered unchanged.
    vosk::WideString Translate_Number_With_Unit(const vosk::WideString& number, const vosk::WideString& unit,
                                                bool no_plural_forms = false);

private:
    const vosk::WideString& Lookup(const vosk::WideString& term) { return Language_Map.Get_Or_Add(term); }
    // The text of one term (no " / " list): the map's text, or the term itself.
    const vosk::WideString& Text_Of_Term(const vosk::WideString& term);
    void Forget_Texts();

    vosk::WideStringMap Language_Map;
    // The texts of the terms last looked up, by a hash of the term: the same few units and enumeration keys are
    // translated for every field of every stream, and a search of the map compares texts at each of its levels.
    struct Known_Text {
        vosk::WideString Term;
        vosk::WideString Text;
        bool Used = false;
    };
    static constexpr std::size_t Known_Texts_Count = 64;
    std::array<Known_Text, Known_Texts_Count> Known_Texts;
    bool Language_Is_Raw = false;
};

// The code whose built-in English language name equals the name, ignoring case ("french" -> "fr"); empty when
// none. The current language plays no part.
vosk::WideString Find_Language_Code(const vosk::WideString& english_name);

// ---- ISO 639 code maps (loaded on first use) ----
class Iso639_Code_Maps {
public:
    // The two-letter code of a three-letter one ("FRE" -> "fr"), or the shared empty text.
    const vosk::WideString& Get_Iso639_1_From_Iso639_2(const vosk::WideString& code);
    // The first three-letter code of a two-letter one ("fr" -> "fra", "zh" -> "chi"), or the shared empty text.
    const vosk::WideString& Get_Iso639_2_From_Iso639_1(const vosk::WideString& code);
    void Clear();

private:
    vosk::WideStringListMap Iso639_1_Table; // three-letter key, two-letter code in item 1
    vosk::WideStringListMap Iso639_2_Table; // two-letter key, three-letter code in item 1
};

// ---- Format list (loaded on first use) ----
class Format_List_Table {
public:
    // The whole list, keyed by format name.
    const vosk::WideStringListMap& Get_Table();
    // A cell of the first row of the format ("DV", Format_Column::Parser -> "DvdDif"), or the shared empty text.
    const vosk::WideString& Get_Info(const vosk::WideString& format, Format_Column column);
    const vosk::WideString& Get_Info(const vosk::WideString& format, std::uint64_t column);
    // The parser of the first format, in the list's order, among whose extensions is this one (lower case, not all
    // digits), or the shared empty text: a list's extensions are compared ignoring case.
    const vosk::WideString& Get_Parser_Of_Extension(const vosk::WideString& extension);
    void Clear() {
        Format_Table.clear();
        Parsers_By_Extension.clear();
    }

private:
    vosk::WideStringListMap Format_Table;
    // Made on first use: every file opened asks for its extension.
    std::map<std::u16string, vosk::WideString, std::less<>> Parsers_By_Extension;
};

// ---- Encoder version tables (each loaded on first use) ----
class Encoder_Library_Table_Set {
public:
    // A cell of the key's first row in table 0 to 3; the shared empty text for a table above 3, a missing key or
    // a missing cell.
    const vosk::WideString& Get_Info(std::size_t table, const vosk::WideString& key, std::uint64_t column);
    const vosk::WideString& Get_Info(Encoder_Table table, const vosk::WideString& key, Encoder_Column column) {
        return Get_Info(static_cast<std::size_t>(table), key, static_cast<std::uint64_t>(column));
    }
    void Clear();

private:
    std::array<vosk::WideStringListMap, Encoder_Table_Count> Encoder_Library_Tables;
};

} // namespace orbicle
