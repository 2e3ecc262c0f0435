#include "config/Language_Tables.h"
#include "config/Language_Tables_Data.h"

#include "WideStringList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace language_tables_test {

using orbicle::Encoder_Column;
using orbicle::Encoder_Table;
using orbicle::Iso639_Code_Maps;
using orbicle::Language_Table;
using vosk::WideString;

namespace {

WideString W(const char* text) {
    WideString result;
    result.Decode_Utf8(text);
    return result;
}

std::string N(const WideString& text) {
    return text.Encode_Utf8();
}

std::size_t Count_Lines(const char* text, bool with_semicolon_only) {
    std::size_t count = 0;
    const char* line = text;
    while (*line) {
        const char* end = std::strchr(line, '\n');
        if (!end) end = line + std::strlen(line);
        if (!with_semicolon_only || std::find(line, end, ';') != end) ++count;
        line = *end ? end + 1 : end;
    }
    return count;
}

Language_Table English() {
    Language_Table language;
    language.Set_Language(vosk::WideStringTable());
    return language;
}

} // namespace

// ---- English table ----

TEST(LanguageEnglish, HoldsAllTermsOnceInItsTextForm) {
    EXPECT_EQ(Count_Lines(orbicle::Language_English_Text, false), 1410u);
    EXPECT_EQ(Count_Lines(orbicle::Language_English_Text, true), 1409u);
    const std::string text = orbicle::Language_English_Text;
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.find('"'), std::string::npos);
    EXPECT_EQ(text.find('\r'), std::string::npos);

    vosk::WideStringMap map;
    orbicle::Load_Language_English(map);
    EXPECT_EQ(map.size(), 1409u); // every term is unique
    std::size_t language_names = 0;
    for (const auto& [term, value] : map) {
        EXPECT_TRUE(std::all_of(term.begin(), term.end(), [](char16_t unit) { return unit < 0x80; })) << N(term);
        if (term.rfind(u"Language_", 0) == 0) ++language_names;
    }
    EXPECT_EQ(language_names, 211u);
}

TEST(LanguageEnglish, GivesTheDocumentedTexts) {
    vosk::WideStringMap map;
    orbicle::Load_Language_English(map);
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"  Config_Text_ThousandsSeparator", " "},
        {"  Config_Text_FloatSeparator", "."},
        {"  Config_Text_ColumnSize", "40"},
        {"  Config_Text_Separator", " : "},
        {"  Language_ISO639", "en"},
        {" frame3", " frames"},
        {" frame1", " frame"},
        // Duration unit words carry their leading space ("1 h 23 min").
        {"h", " h"},
        {"mn", " min"},
        {"s", " s"},
        {"ms", " ms"},
        {"Delay_Source_Stream", "Raw stream"},
        {" dB0", "0 dB"},
        {" bps", " b/s"},
        {" warppoint0", "No warppoints"},
        {"Language_fr", "French"},
        {"Language_zh-Hant", "Chinese (Traditional)"},
        {"StreamKind", "Kind of stream"},
        {"FrameCount", "Frame count"},
        {"CodecID", "Codec ID"},
        {"Encoded_Library", "Writing library"},
        {"AudioCount", "Count of audio streams"},
        {"Audio1", "First audio stream"},
        {"BitRate_Mode_CBR", "Constant"},
        {"BitRate_Mode_VBR", "Variable"},
        {"5.1ch", "5.1"},
        {"DisplayAspectRatio", "Display aspect ratio"},
        {"Encoded_Date", "Encoded date"},
        {"General", "General"},
        {"Duration", "Duration"},
        {"Genre_000", "Blues"},
        {"Genre_191", "Psybient"},
    };
    for (const auto& [term, text] : cases)
        EXPECT_EQ(N(map.Get_Or_Add(W(term))), text) << term;
}

TEST(LanguageEnglish, AboutTextContinuesOnALineTheLoaderSkips) {
    const std::string text = orbicle::Language_English_Text;
    const auto about = text.find("\nOrbicle_About;");
    ASSERT_NE(about, std::string::npos);
    const auto next = text.find('\n', about + 1) + 1;
    const std::string continuation = text.substr(next, text.find('\n', next) - next);
    EXPECT_FALSE(continuation.empty());
    EXPECT_EQ(continuation.find(';'), std::string::npos);
}

// ---- Installing a language ----

TEST(LanguageTable, OverlayKeepsEnglishForOtherTerms) {
    Language_Table language;
    language.Set_Language(vosk::WideStringTable(u"Format;Le format\nignored\n\n  Config_Text_ThousandsSeparator"));
    EXPECT_FALSE(language.Is_Raw());
    EXPECT_EQ(N(language.Translate(u"Format")), "Le format");
    EXPECT_EQ(N(language.Translate(u"FrameCount")), "Frame count");
    EXPECT_EQ(language.Map().count(u"ignored"), 0u);
    // The one-cell thousands-separator row stands for an empty separator.
    EXPECT_EQ(N(language.Translate_Number_With_Unit(u"1234", u" ms")), "1234 ms");
}

TEST(LanguageTable, InstallingForgetsThePreviousLanguage) {
    Language_Table language;
    language.Set_Language(vosk::WideStringTable(u"Not_A_Term;Pas un terme"));
    EXPECT_EQ(N(language.Translate(u"Not_A_Term")), "Pas un terme");
    language.Set_Language(vosk::WideStringTable());
    EXPECT_EQ(language.Map().count(u"Not_A_Term"), 0u);
    EXPECT_EQ(language.Map().size(), 1409u);
}

TEST(LanguageTable, RawModeHoldsOnlyTheLayoutKeys) {
    Language_Table language;
    language.Set_Language(vosk::WideStringTable(u"raw"));
    EXPECT_TRUE(language.Is_Raw());
    EXPECT_EQ(language.Map().size(), 5u);
    EXPECT_EQ(N(language.Map().Get_Or_Add(u"  Config_Text_ColumnSize")), "32");
    EXPECT_EQ(N(language.Translate(u"FrameCount")), "FrameCount");
    EXPECT_EQ(N(language.Translate_Number_With_Unit(u"1234.5", u" ms")), "1234.5 ms");

    // "raw" beside another row is no raw mode.
    language.Set_Language(vosk::WideStringTable(u"raw\nFormat;F"));
    EXPECT_FALSE(language.Is_Raw());
    EXPECT_EQ(N(language.Translate(u"FrameCount")), "Frame count");

    language.Clear();
    EXPECT_TRUE(language.Map().empty());
    EXPECT_FALSE(language.Is_Raw());
}

TEST(LanguageTable, LanguageGetAnswersEmpty) {
    EXPECT_TRUE(Language_Table::Get_Language().empty());
}

// ---- Translation ----

TEST(LanguageTable, TranslatesTermsAndStringForms) {
    Language_Table language = English();
    EXPECT_EQ(language.Translate(u"Duration/String"), language.Translate(u"Duration"));
    EXPECT_EQ(N(language.Translate(u"FrameCount/String")), "Frame count");
    // Only a "/String" at the very end is left out.
    EXPECT_EQ(N(language.Translate(u"FrameCount/String1")), "FrameCount/String1");
    EXPECT_EQ(N(language.Translate(u"ID/String")), "ID");
}

// Terms come from the files read: translating a thousand unknown ones leaves the map as it was.
TEST(LanguageTable, UnknownTermsTranslateToThemselvesWithoutGrowingTheMap) {
    Language_Table language = English();
    const std::size_t size = language.Map().size();
    EXPECT_EQ(N(language.Translate(u"Some_Unknown_Term")), "Some_Unknown_Term");
    EXPECT_EQ(N(language.Translate(u"Some_Unknown_Term/String")), "Some_Unknown_Term");
    EXPECT_EQ(N(language.Translate(u"Some_Unknown_Term / FrameCount")), "Some_Unknown_Term / \"Frame count\"");
    for (int i = 0; i < 1000; ++i) {
        const vosk::WideString term = u"Tag_" + vosk::Make_WideString_Int32s(i);
        EXPECT_EQ(language.Translate(term), term);
    }
    EXPECT_EQ(language.Map().size(), size);
    EXPECT_EQ(language.Map().count(u"Some_Unknown_Term"), 0u);
}

TEST(LanguageTable, TranslatesListsItemByItem) {
    Language_Table language = English();
    EXPECT_EQ(N(language.Translate(u"Yes / No")), "Yes / No");
    EXPECT_EQ(N(language.Translate(u"FrameCount / Duration")), "\"Frame count\" / Duration");
    EXPECT_EQ(N(language.Translate(u"Audio1 / Yes")), "\"First audio stream\" / Yes");
    // Items are taken unchanged: no "/String" removal inside a list.
    EXPECT_EQ(N(language.Translate(u"Yes / Duration/String")), "Yes / \"Duration/String\"");
}

TEST(LanguageTable, TranslatesWithPrefix) {
    Language_Table language = English();
    EXPECT_EQ(N(language.Translate_With_Prefix(u"Language_", u"fr")), "French");
    EXPECT_EQ(N(language.Translate_With_Prefix(u"Language_", u"qq")), "qq");
    EXPECT_EQ(N(language.Translate_With_Prefix(u"", u"FrameCount")), "FrameCount");
    EXPECT_EQ(N(language.Translate_With_Prefix(u"BitRate_Mode_", u"CBR")), "Constant");
}

TEST(LanguageTable, TranslatesLanguageCodesAndNames) {
    Language_Table language = English();
    Iso639_Code_Maps codes;
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"fre", "French"}, {"fra", "French"},    {"FRE", "French"},
        {"fr", "French"},  {"French", "French"}, {"french", "French"},
        {"ger", "German"}, {"cmn", "Mandarin"},  {"und", "Undetermined"},
        {"qqq", "qqq"},    {"en-US", "en-US"},   {"Klingon", "Klingon"},
        {"", ""},
    };
    for (const auto& [code, name] : cases)
        EXPECT_EQ(N(language.Translate_Language_Code(W(code), codes)), name) << code;

    // The name in the current language.
    language.Set_Language(vosk::WideStringTable(u"Language_fr;Francais"));
    EXPECT_EQ(N(language.Translate_Language_Code(u"fre", codes)), "Francais");
}

TEST(LanguageTable, FindsCodeOfEnglishNameIgnoringCase) {
    EXPECT_EQ(N(orbicle::Find_Language_Code(u"FRENCH")), "fr");
    EXPECT_EQ(N(orbicle::Find_Language_Code(u"chinese (traditional)")), "zh-Hant");
    EXPECT_EQ(N(orbicle::Find_Language_Code(u"Cantonese")), "yue"); // before "zh-yue" in term order
    EXPECT_TRUE(orbicle::Find_Language_Code(u"Frenchy").empty());
    EXPECT_TRUE(orbicle::Find_Language_Code(u"").empty());
}

TEST(LanguageTable, WritesNumbersWithUnits) {
    Language_Table language = English();
    struct Case {
        const char* number;
        const char* unit;
        bool no_plural;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"1", " frame", false, "1 frame"},
        {"5", " frame", false, "5 frames"},
        {"2.5", " frame", false, "2.5 frames"}, // counted as 3
        {"12", " frame", false, "12 frames"},
        {"21", " frame", false, "21 frames"},
        {"101", " frame", false, "101 frames"},
        {"1.0", " frame", false, "1.0 frame"},
        {"0", " frame", false, "0 frames"}, // no zero form of its own
        {"0", " dB", false, "0 dB"},
        {"0", " warppoint", false, "No warppoints"},
        {"00", " dB", false, "00 dB"},
        {"5", " frame", true, "5 frame"}, // whole unit
        {"1234", " ms", false, "1 234 ms"},
        {"-1234", " ms", false, "-1 234 ms"},
        {"-123", " ms", false, "-123 ms"},
        {"1234567", " ms", false, "1234 567 ms"},
        {"1234.5678", " ms", false, "1 234.5678 ms"},
        {"1000", " bps", false, "1 000 b/s"},
        {"12a", " ms", false, "12a"},
        {"", " ms", false, ""},
        {"1,5", " ms", false, "1,5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(N(language.Translate_Number_With_Unit(W(c.number), W(c.unit), c.no_plural)), c.expected)
            << c.number << c.unit;
    // Characters above 255 are never part of a number.
    EXPECT_EQ(language.Translate_Number_With_Unit(u"12\u0661", u" ms"), u"12\u0661");
}

TEST(LanguageTable, NumbersUseTheLanguageSeparators) {
    Language_Table language;
    language.Set_Language(
        vosk::WideStringTable(u"  Config_Text_FloatSeparator;,\n  Config_Text_ThousandsSeparator;.\n frame2;Q"));
    EXPECT_EQ(N(language.Translate_Number_With_Unit(u"12345.25", u" frame")), "12.345,25 frames");
    EXPECT_EQ(N(language.Translate_Number_With_Unit(u"3", u" frame")), "3Q");
}

// ---- ISO 639 code maps ----

TEST(Iso639, MapsHoldTheSamePairsSwapped) {
    vosk::WideStringListMap three_to_two;
    vosk::WideStringListMap two_to_three;
    orbicle::Load_Iso639_2_To_1(three_to_two);
    orbicle::Load_Iso639_1_To_2(two_to_three);
    EXPECT_EQ(three_to_two.size(), 209u);
    EXPECT_EQ(two_to_three.size(), 209u);
    EXPECT_EQ(Count_Lines(orbicle::Iso639_2_To_1_Text, true), 209u);
    EXPECT_EQ(Count_Lines(orbicle::Iso639_1_To_2_Text, true), 209u);

    vosk::WideStringTable first(W(orbicle::Iso639_2_To_1_Text));
    vosk::WideStringTable second(W(orbicle::Iso639_1_To_2_Text));
    ASSERT_EQ(first.size(), 209u);
    ASSERT_EQ(second.size(), 209u);
    for (std::size_t row = 0; row < first.size(); ++row) {
        ASSERT_EQ(first[row].size(), 2u) << row;
        EXPECT_EQ(first[row][0].size(), 3u) << row;
        EXPECT_EQ(first[row][1].size(), 2u) << row;
        EXPECT_EQ(first[row][0], second[row][1]) << row;
        EXPECT_EQ(first[row][1], second[row][0]) << row;
    }
}

TEST(Iso639, ConvertsCodesLowerCased) {
    Iso639_Code_Maps codes;
    const std::vector<std::pair<const char*, const char*>> three_to_two = {
        {"fre", "fr"}, {"FRE", "fr"}, {"fra", "fr"}, {"ger", "de"}, {"tib", "bo"}, {"zho", "zh"}, {"scc", "sr"},
    };
    for (const auto& [three, two] : three_to_two)
        EXPECT_EQ(N(codes.Get_Iso639_1_From_Iso639_2(W(three))), two) << three;
    const std::vector<std::pair<const char*, const char*>> two_to_three = {
        {"fr", "fra"}, {"FR", "fra"}, {"de", "deu"}, {"zh", "chi"}, {"bo", "tib"}, {"cs", "ces"}, {"sr", "scc"},
    };
    for (const auto& [two, three] : two_to_three)
        EXPECT_EQ(N(codes.Get_Iso639_2_From_Iso639_1(W(two))), three) << two;

    EXPECT_EQ(&codes.Get_Iso639_1_From_Iso639_2(u"xxx"), &vosk::Shared_Empty_WideString());
    EXPECT_EQ(&codes.Get_Iso639_2_From_Iso639_1(u"xx"), &vosk::Shared_Empty_WideString());
    EXPECT_TRUE(codes.Get_Iso639_2_From_Iso639_1(u"").empty());
    codes.Clear();
    EXPECT_EQ(N(codes.Get_Iso639_2_From_Iso639_1(u"fr")), "fra"); // reloaded after a reset
}

// ---- Encoder version tables ----

TEST(EncoderTables, HoldTheirRows) {
    const std::vector<std::pair<void (*)(vosk::WideStringListMap&), std::size_t>> tables = {
        {orbicle::Load_Encoder_Table_DivX, 66},
        {orbicle::Load_Encoder_Table_Xvid, 52},
        {orbicle::Load_Encoder_Table_Avc, 1},
        {orbicle::Load_Encoder_Table_Vorbis, 37},
    };
    for (const auto& [loader, rows] : tables) {
        vosk::WideStringListMap map;
        loader(map);
        EXPECT_EQ(map.size(), rows);
        for (const auto& [key, row] : map)
            EXPECT_EQ(row.Get_Item(0), key);
    }
}

TEST(EncoderTables, AnswerVersionsAndDates) {
    orbicle::Encoder_Library_Table_Set tables;
    EXPECT_EQ(N(tables.Get_Info(Encoder_Table::DivX, u"413", Encoder_Column::Version)), "5.0.0");
    EXPECT_EQ(N(tables.Get_Info(Encoder_Table::DivX, u"413", Encoder_Column::Date)), "2002-03-04");
    EXPECT_EQ(N(tables.Get_Info(0, u"2851", 1)), "6.8.5");
    EXPECT_EQ(N(tables.Get_Info(0, u"2851", 2)), "2009-08-20");
    EXPECT_EQ(N(tables.Get_Info(1, u"1", 1)), "0.0.01");
    EXPECT_EQ(N(tables.Get_Info(1, u"1", 2)), "2002-10-17");
    EXPECT_TRUE(tables.Get_Info(1, u"48", 2).empty());
    EXPECT_EQ(N(tables.Get_Info(2, u"2.0.1889", 1)), "2.0.1889");
    EXPECT_EQ(N(tables.Get_Info(2, u"2.0.1889", 2)), "2006-01-11");
    EXPECT_EQ(N(tables.Get_Info(3, u"Xiphophorus libVorbis I 20000508", 1)), "1.0 Beta 1/2");
    EXPECT_EQ(N(tables.Get_Info(3, u"Xiphophorus libVorbis I 20000508", 2)), "2000-05-08");
    EXPECT_EQ(N(tables.Get_Info(3, u"Xiph.Org libVorbis I 20070622", 1)), "1.2");
    EXPECT_EQ(N(tables.Get_Info(3, u"Xiph.Org libVorbis I 20070622", 2)), "2007-06-22");
    EXPECT_EQ(N(tables.Get_Info(3, u"Xiph.Org libVorbis I 20200704 (Reducing Environment)", 1)), "1.3.7");
    for (std::size_t table : {0u, 1u, 3u})
        EXPECT_EQ(N(tables.Get_Info(table, u"Main source", 1)).rfind("https://", 0), 0u) << table;

    EXPECT_EQ(&tables.Get_Info(4, u"413", 1), &vosk::Shared_Empty_WideString());
    EXPECT_TRUE(tables.Get_Info(0, u"413", 3).empty());
    EXPECT_TRUE(tables.Get_Info(0, u"999999", 1).empty());
    tables.Clear();
    EXPECT_EQ(N(tables.Get_Info(0, u"413", 1)), "5.0.0");
}

// ---- Summary templates ----

TEST(SummaryTemplates, SixRowsEndingWithChapters) {
    vosk::WideStringTable templates;
    templates.Append_Row_From_Text(u"old;row");
    orbicle::Load_Summary_Templates(templates);
    ASSERT_EQ(templates.size(), 6u);
    const std::vector<std::string> kinds = {"General", "Video", "Audio", "Text", "Image", "Chapters"};
    for (std::size_t row = 0; row < kinds.size(); ++row) {
        EXPECT_EQ(templates[row].size(), 2u) << row;
        EXPECT_EQ(N(templates.Get_Cell(row, 0)), kinds[row]);
        EXPECT_NE(N(templates.Get_Cell(row, 1)).find("%ConformanceErrors%"), std::string::npos) << row;
    }
    EXPECT_EQ(N(templates.Get_Cell(5, 1)).rfind("[%Language/String%, ]%Total% chapters", 0), 0u);
    // Loaded with the built-in line end, kept with the platform one.
    EXPECT_EQ(templates.Join_Text().find(u"\r\nVideo;"), N(templates.Get_Cell(0, 1)).size() + 8);
}

} // namespace language_tables_test
