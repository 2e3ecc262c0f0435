/*
 * Checks the built-in field tables of seven stream kinds, and the labels a language map writes
 * into them. Load gives each caller a fresh table through the loader by kind, and Cell turns one
 * cell into UTF-8, so no table is shared between tests. Sample rows are pinned cell by cell, while
 * row counts, flag code counts and deprecated counts cover the whole tables; a field that is
 * added, removed or given other flags therefore needs new numbers in several tests here. Later
 * tests cover loading into a table that already has content, translating, and filling the two map
 * types from text.
 */
#include "config/Field_Definitions.h"

#include "WideStringMap.h"
#include "WideStringTable.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace field_definitions_test {

namespace {

using orbicle::InfoColumn;
using orbicle::StreamKind;

// The order must agree with orbicle::Index_Of: the sample test fills its tables by position in
// this array and reads them back by Index_Of. Several tests also take position 0 to be General.
constexpr std::array<StreamKind, 7> All_Kinds = {StreamKind::General, StreamKind::Video, StreamKind::Audio,
                                                 StreamKind::Text,    StreamKind::Other, StreamKind::Image,
                                                 StreamKind::Menu};
// Parallel to All_Kinds. The spelling is that of the Value cell in the "StreamKind" row of each
// table, so these texts are compared with loaded data and are not mere labels for failures.
constexpr std::array<const char*, 7> Kind_Names = {"General", "Video", "Audio", "Text", "Other", "Image", "Menu"};

// Starts from a table with default separators and returns it by value, so a test may edit or
// translate its copy without touching another's.
vosk::WideStringTable Load(StreamKind kind) {
    vosk::WideStringTable table;
    orbicle::Load_Field_Definitions_By_Kind(kind, table);
    return table;
}

// Rows end at their last filled cell, yet any column may be asked for: Get_Cell answers empty text
// for a cell that a short row leaves out. The checks on sparse columns rely on that.
std::string Cell(const vosk::WideStringTable& table, std::size_t row, InfoColumn column) {
    return table.Get_Cell(row, orbicle::Index_Of(column)).Encode_Utf8();
}

// Starts with one cell, so each ";" opens the next and empty cells between separators are kept.
// "FileSize;; byte;N YTY" gives four cells: "FileSize", "", " byte" and "N YTY". Spaces are not
// trimmed, because the leading space belongs to the unit.
std::vector<std::string> Split_Cells(const std::string& text) {
    std::vector<std::string> cells(1);
    for (char c : text) {
        if (c == ';')
            cells.emplace_back();
        else
            cells.back() += c;
    }
    return cells;
}

// Calls each loader directly and again through the dispatch by kind, so a kind wired to another
// kind's loader fails here.
TEST(FieldDefinitions, EachLoaderGivesItsKindsRowCount) {
    using Loader = void (*)(vosk::WideStringTable&);
    struct Case {
        StreamKind kind;
        Loader loader;
        std::size_t rows;
    };
    // The row counts add up to the total checked at the end: 360 + 398 + 285 + 305 + 193 + 181 +
    // 101 = 1823.
    const Case cases[] = {
        {StreamKind::General, orbicle::Load_Field_Definitions_General, 360},
        {StreamKind::Video, orbicle::Load_Field_Definitions_Video, 398},
        {StreamKind::Audio, orbicle::Load_Field_Definitions_Audio, 285},
        {StreamKind::Text, orbicle::Load_Field_Definitions_Text, 305},
        {StreamKind::Other, orbicle::Load_Field_Definitions_Other, 193},
        {StreamKind::Image, orbicle::Load_Field_Definitions_Image, 181},
        {StreamKind::Menu, orbicle::Load_Field_Definitions_Menu, 101},
    };
    std::size_t total = 0;
    for (const Case& c : cases) {
        vosk::WideStringTable direct;
        c.loader(direct);
        EXPECT_EQ(direct.size(), c.rows) << orbicle::Index_Of(c.kind);
        // Compares whole contents, not just sizes.
        EXPECT_TRUE(direct.Is_Equal(Load(c.kind))) << orbicle::Index_Of(c.kind);
        total += direct.size();
    }
    EXPECT_EQ(total, 1823u);
}

// Rows checked cell by cell, all nine columns: a value, every kind of unit, deprecated rows and the one group.
TEST(FieldDefinitions, SampleRowsMatchCellByCell) {
    // The cells text is a row as the table would join it, with ";" between cells and nothing after
    // the last filled one.
    struct Case {
        StreamKind kind;
        std::size_t row;
        const char* cells;
    };
    // Row numbers count from 0 and are positions in the table, so a field inserted in the middle
    // of a kind moves every later sample of that kind. Units keep their leading space, as in "
    // byte".
    const Case cases[] = {
        {StreamKind::General, 3, "StreamKind;General;;N NT"},
        {StreamKind::General, 4, "StreamKind/String;;;N NT"},
        {StreamKind::General, 18, "GeneralCount;1;;N NIY"},
        {StreamKind::General, 31, "Audio_Codec_List;;;N NT;;;Deprecated"},
        {StreamKind::General, 50, "CompleteName;;;Y YT"},
        {StreamKind::General, 90, "Codec_Settings_Automatic;;;N NT;;;Deprecated"},
        {StreamKind::General, 91, "FileSize;; byte;N YTY"},
        {StreamKind::General, 101, "Duration/String3;;;N NT"},
        {StreamKind::General, 163, "Album_ReplayGain_Gain;; dB;N YTY"},
        {StreamKind::General, 186, "Movie/Country;;;N YTY;;;Deprecated;;Title"},
        {StreamKind::General, 213, "Original/Album;;;Y YTY"},
        {StreamKind::General, 217, "Compilation;;Yes;N YTY"},
        {StreamKind::General, 258, "Publisher/URL;;;Y YTY"},
        {StreamKind::General, 340, "ServiceProvider/Url;;;Y YTN"},
        {StreamKind::General, 359, "EPG_Positions_End;;;N YIY"},
        {StreamKind::Video, 3, "StreamKind;Video;;N NT"},
        {StreamKind::Video, 18, "Format;;;N YTY"},
        {StreamKind::Video, 63, "Format_Settings_SliceCount;; slice per frame;N YIY"},
        {StreamKind::Video, 73, "Codec;;;N NT;;;Deprecated"},
        {StreamKind::Video, 85, "Codec_Settings_GMC;; warppoint;N NT;;;Deprecated"},
        {StreamKind::Video, 145, "Width;; pixel;N YIY"},
        {StreamKind::Video, 159, "Height_CleanAperture;; pixel;N YI"},
        {StreamKind::Video, 177, "ActiveFormatDescription;;;N YNY"},
        {StreamKind::Video, 235, "Interlacement/String;;;N NT;;;Deprecated"},
        {StreamKind::Video, 239, "Bits-(Pixel*Frame);;;Y NFN"},
        {StreamKind::Video, 268, "TimeCode_FirstFrame;;;Y YCY"},
        {StreamKind::Video, 273, "Gop_OpenClosed;; ;N YTY"},
        {StreamKind::Video, 386, "MaxCLL;; cd/m2;N YTY"},
        {StreamKind::Video, 397, "MaxFALL_Original_Source;;;N NTY"},
        {StreamKind::Audio, 3, "StreamKind;Audio;;N NT"},
        {StreamKind::Audio, 18, "Format;;;N YTY"},
        {StreamKind::Audio, 29, "Format_Settings_SBR;;Yes;N YTY"},
        {StreamKind::Audio, 69, "Codec_Settings_ITU;;;N NT;;;Deprecated"},
        {StreamKind::Audio, 124, "Channel(s);; channel;N YIY"},
        {StreamKind::Audio, 132, "ChannelPositions/String2;;;N NT"},
        {StreamKind::Audio, 140, "SamplingRate;; Hz;N YFY"},
        {StreamKind::Audio, 195, "Video0_Delay/String5;;;N NT;;;Deprecated"},
        {StreamKind::Audio, 197, "TimeCode_LastFrame;;;Y YCY"},
        {StreamKind::Audio, 201, "ReplayGain_Gain;; dB;N YTY"},
        {StreamKind::Audio, 284, "Encryption;;;Y YTY"},
        {StreamKind::Text, 3, "StreamKind;Text;;N NT"},
        {StreamKind::Text, 18, "Format;;;N YTY"},
        {StreamKind::Text, 43, "Codec/CC;;;N NT;;;Deprecated"},
        {StreamKind::Text, 59, "Duration_Start_Command/String;;;N NT"},
        {StreamKind::Text, 134, "Width;; character;N YIY"},
        {StreamKind::Text, 136, "Height;; character;N YIY"},
        {StreamKind::Text, 207, "TimeCode_FirstFrame;;;Y YCY"},
        {StreamKind::Text, 290, "Events_MinDuration;; ms;N YFY"},
        {StreamKind::Text, 304, "FirstDisplay_Type;;;Y YTY"},
        {StreamKind::Other, 3, "StreamKind;Other;;N NT"},
        {StreamKind::Other, 18, "Type;;;Y YTY"},
        {StreamKind::Other, 28, "Format_Settings;;;Y NTY"},
        {StreamKind::Other, 115, "Video0_Delay;; ms;N NI;;;Deprecated"},
        {StreamKind::Other, 129, "TimeCode_FirstFrame;;;Y YCY"},
        {StreamKind::Other, 133, "TimeCode_Stripped;;Yes;N YTY"},
        {StreamKind::Other, 192, "AlternateGroup/String;;;Y NT"},
        {StreamKind::Image, 3, "StreamKind;Image;;N NT"},
        {StreamKind::Image, 18, "Type;;;N YTY"},
        {StreamKind::Image, 43, "Format_Settings_SliceCount;; slice per frame;N YIY"},
        {StreamKind::Image, 58, "Width;; pixel;N YIY"},
        {StreamKind::Image, 89, "Resolution/String;;;N NT;;;Deprecated"},
        {StreamKind::Image, 94, "Compression_Ratio;;;Y NF"},
        {StreamKind::Image, 175, "MaxFALL;; cd/m2;N YTY"},
        {StreamKind::Image, 180, "MaxFALL_Original_Source;;;N NTY"},
        {StreamKind::Menu, 3, "StreamKind;Menu;;N NT"},
        {StreamKind::Menu, 18, "Format;;;N YTY"},
        {StreamKind::Menu, 38, "Codec/Url;;;N NT;;;Deprecated"},
        {StreamKind::Menu, 39, "Duration;; ms;N YFY"},
        {StreamKind::Menu, 83, "ServiceProvider/Url;;;Y YTN"},
        {StreamKind::Menu, 91, "Disabled;;Yes;N YTY"},
        {StreamKind::Menu, 100, "Chapters_Pos_End;;;N NI"},
    };
    // Each kind is loaded once and shared by its samples, which only read it.
    std::array<vosk::WideStringTable, 7> tables;
    for (std::size_t k = 0; k < All_Kinds.size(); ++k)
        tables[k] = Load(All_Kinds[k]);
    for (const Case& c : cases) {
        const auto& table = tables[orbicle::Index_Of(c.kind)];
        const auto expected = Split_Cells(c.cells);
        // Must be an ASSERT: the next check indexes the row directly, which needs a row that
        // exists.
        ASSERT_LT(c.row, table.size()) << c.cells;
        EXPECT_EQ(table[c.row].size(), expected.size()) << c.cells; // trailing empty cells are left out
        // Walks all columns and not just the written ones. For "StreamKind;General;;N NT" the
        // first four are compared with the text and columns 4 to 8 must be empty.
        for (std::size_t column = 0; column < orbicle::InfoColumn_Count; ++column) {
            const std::string want = column < expected.size() ? expected[column] : std::string();
            EXPECT_EQ(table.Get_Cell(c.row, column).Encode_Utf8(), want) << c.cells << " column " << column;
        }
    }
}

// Only names and flags are compared across kinds, because the Value cell of row 3 differs: it
// holds the name of the kind itself.
TEST(FieldDefinitions, FirstEighteenRowsAreCommonToEveryKind) {
    const auto general = Load(StreamKind::General);
    for (std::size_t k = 0; k < All_Kinds.size(); ++k) {
        const auto table = Load(All_Kinds[k]);
        for (std::size_t row = 0; row < 18; ++row) {
            EXPECT_EQ(Cell(table, row, InfoColumn::Name), Cell(general, row, InfoColumn::Name)) << k << ":" << row;
            EXPECT_EQ(Cell(table, row, InfoColumn::Flags), Cell(general, row, InfoColumn::Flags)) << k << ":" << row;
        }
        // Fixed anchors at rows 3, 4 and 17. Without them the loop above would still pass if all
        // the tables shifted together.
        EXPECT_EQ(Cell(table, 3, InfoColumn::Name), "StreamKind");
        EXPECT_EQ(Cell(table, 3, InfoColumn::Value), Kind_Names[k]);
        EXPECT_EQ(Cell(table, 4, InfoColumn::Name), "StreamKind/String");
        EXPECT_EQ(Cell(table, 17, InfoColumn::Name), "MenuID/String");
    }
}

// The flag codes over all 1823 rows, code by code: a check on the whole transcription.
TEST(FieldDefinitions, FlagCodesOverAllKinds) {
    // These counts add up to 1823, so every row is accounted for. The maps are compared as a
    // whole: a mistyped code in one row shows up as a key that is not expected here, and also
    // lowers the count of the right code.
    const std::map<std::string, std::size_t> expected = {
        {"N NT", 618}, {"Y YTY", 273}, {"Y NT", 271}, {"N YTY", 256}, {"N YFY", 92}, {"N YIY", 69}, {"N NTY", 55},
        {"N NI", 46},  {"N NIY", 37},  {"Y NTY", 23}, {"N YT", 14},   {"Y NTN", 11}, {"Y YT", 10},  {"Y YIY", 10},
        {"Y YCY", 8},  {"N NIN", 6},   {"N NFY", 6},  {"N NFN", 4},   {"N YI", 3},   {"Y NF", 3},   {"Y YTN", 2},
        {"N YF", 2},   {"N YNY", 1},   {"Y NFY", 1},  {"Y NFN", 1},   {"Y NIY", 1},
    };
    std::map<std::string, std::size_t> counted;
    std::size_t numbered_forms = 0;
    for (StreamKind kind : All_Kinds) {
        const auto table = Load(kind);
        for (std::size_t row = 0; row < table.size(); ++row) {
            const auto flags = Cell(table, row, InfoColumn::Flags);
            ++counted[flags];
            const auto name = Cell(table, row, InfoColumn::Name);
            const auto suffix = name.rfind("/String");
            // Matches "/String" followed by exactly one digit from 1 to 5. In "Duration/String3"
            // the suffix starts at 8 and the size is 16 = 8 + 8: seven characters of "/String" and
            // the digit. The npos test has to come first, since npos + 8 wraps around to 7.
            if (suffix != std::string::npos && name.size() == suffix + 8 && name.back() >= '1' && name.back() <= '5') {
                ++numbered_forms;
                EXPECT_EQ(flags, "N NT") << name;
            }
        }
    }
    EXPECT_EQ(counted, expected);
    // 370 + 28 + 3. Fields mostly have all five forms; the last 3 are the "/String2" forms looked
    // up in the audio channel positions test.
    EXPECT_EQ(numbered_forms, 74u * 5 + 7u * 4 + 3u); // 401
}

// Value, description and group are set on the few rows that have them and nowhere else; names are unique.
TEST(FieldDefinitions, SparseColumnsHoldOnlyTheirRows) {
    // One count for each kind, in the order of All_Kinds.
    const std::array<std::size_t, 7> deprecated_rows = {14, 23, 25, 14, 7, 7, 4};
    for (std::size_t k = 0; k < All_Kinds.size(); ++k) {
        const auto table = Load(All_Kinds[k]);
        std::set<std::string> names;
        std::size_t deprecated = 0;
        for (std::size_t row = 0; row < table.size(); ++row) {
            const auto name = Cell(table, row, InfoColumn::Name);
            // insert reports false for a name already seen. Lookups such as Find_Row go by name,
            // so a second row of the same name would be ambiguous.
            EXPECT_TRUE(names.insert(name).second) << name;
            const auto cells = table[row].size();
            // The length follows from the last filled column: 4 cells end at Flags, 7 at
            // Description and 9 at Group. Any other length means that a cell sits in the wrong
            // column or that trailing empty cells were kept.
            EXPECT_TRUE(cells == 4 || cells == 7 || cells == 9) << name;
            const auto flags = Cell(table, row, InfoColumn::Flags);
            // A code is a letter, a space and then two or three letters, as in "N NT" and "N YTY".
            EXPECT_TRUE(flags.size() == 4 || flags.size() == 5) << name;
            const auto value = Cell(table, row, InfoColumn::Value);
            if (name == "StreamKind")
                EXPECT_EQ(value, Kind_Names[k]);
            else if (k == 0 && name == "GeneralCount")
                EXPECT_EQ(value, "1");
            else
                EXPECT_EQ(value, "") << name;
            const auto description = Cell(table, row, InfoColumn::Description);
            EXPECT_TRUE(description.empty() || description == "Deprecated") << name;
            // The comparison adds 1 when true and 0 otherwise.
            deprecated += description == "Deprecated";
            // Both translated columns are empty straight after a load.
            // Translate_Field_Definitions_Table fills them in a separate step.
            EXPECT_EQ(Cell(table, row, InfoColumn::Name_Translated), "") << name;
            EXPECT_EQ(Cell(table, row, InfoColumn::Unit_Translated), "") << name;
            EXPECT_EQ(Cell(table, row, InfoColumn::Reserved), "") << name;
            EXPECT_EQ(Cell(table, row, InfoColumn::Group), k == 0 && name == "Movie/Country" ? "Title" : "") << name;
        }
        EXPECT_EQ(deprecated, deprecated_rows[k]) << Kind_Names[k];
    }
}

// These three fields are exceptions to the usual run of numbered forms, so code that builds
// "/String1" or "/String3" from a base name must expect No_Index for them.
TEST(FieldDefinitions, AudioChannelPositionsHaveOnlyTheSecondNumberedForm) {
    const auto audio = Load(StreamKind::Audio);
    for (const char16_t* base : {u"ChannelPositions", u"ChannelPositions_Original", u"Matrix_ChannelPositions"}) {
        const vosk::WideString name(base);
        EXPECT_NE(audio.Find_Row(name + u"/String2"), vosk::WideStringTable::No_Index);
        EXPECT_EQ(audio.Find_Row(name + u"/String1"), vosk::WideStringTable::No_Index);
        EXPECT_EQ(audio.Find_Row(name + u"/String3"), vosk::WideStringTable::No_Index);
    }
}

// The table starts with other rows and "," between cells. Neither may survive the load: the joined
// text has ";" again and begins with the first Menu field.
TEST(FieldDefinitions, LoaderReplacesContentAndKeepsPlatformSeparators) {
    vosk::WideStringTable table(vosk::WideString(u"a;b\r\nc;d\r\ne\r\nf\r\n"));
    table.Set_Separator(1, u",");
    orbicle::Load_Field_Definitions_Menu(table);
    ASSERT_EQ(table.size(), 101u);
    EXPECT_EQ(Cell(table, 0, InfoColumn::Name), "Count");
    // Joined with the platform line end and ";" again.
    const auto text = table.Join_Text().Encode_Utf8();
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(text.rfind("Count;;;N NI\r\nStatus;;;N NI\r\n", 0), 0u);
    // Counts bare line feeds and full line ends separately. Equal numbers mean that each line feed
    // belongs to a "\r\n", and 100 of them for 101 rows means that none follows the last row.
    std::size_t line_feeds = 0, line_ends = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        line_feeds += text[i] == '\n';
        line_ends += text.compare(i, 2, "\r\n") == 0;
    }
    EXPECT_EQ(line_feeds, 100u);
    EXPECT_EQ(line_ends, 100u);
    const std::string last = "\r\nChapters_Pos_End;;;N NI";
    EXPECT_EQ(text.substr(text.size() - last.size()), last);
}

// The valid kinds have positions 0 to 6, so 7 is the first value past them. Such a kind must leave
// the old content in place instead of clearing it, and must report that nothing was loaded even
// when the table is empty.
TEST(FieldDefinitions, KindWithoutTableLoadsNothing) {
    for (int kind : {7, 8, 255}) {
        vosk::WideStringTable table(vosk::WideString(u"x;y"));
        orbicle::Load_Field_Definitions_By_Kind(static_cast<StreamKind>(kind), table);
        EXPECT_EQ(table.Join_Text().Encode_Utf8(), "x;y") << kind;
        vosk::WideStringTable empty;
        EXPECT_FALSE(orbicle::Load_Field_Definitions_If_Empty(static_cast<StreamKind>(kind), empty)) << kind;
        EXPECT_TRUE(empty.empty()) << kind;
    }
}

// The return value tells whether this call did the loading.
TEST(FieldDefinitions, LoadIfEmptyLoadsOnce) {
    vosk::WideStringTable video;
    EXPECT_TRUE(orbicle::Load_Field_Definitions_If_Empty(StreamKind::Video, video));
    ASSERT_EQ(video.size(), 398u);
    // Column 1 of row 18 is the Value of "Format", which is empty as loaded. The written text acts
    // as a marker that a second load would wipe out.
    video.Get_Cell_Growing(18, 1) = u"kept";
    EXPECT_FALSE(orbicle::Load_Field_Definitions_If_Empty(StreamKind::Video, video));
    EXPECT_EQ(Cell(video, 18, InfoColumn::Value), "kept");
}

// Shows how a label is made from a field name: a "/String" ending is dropped, and the remaining
// parts are looked up as terms and joined again with "/".
TEST(FieldDefinitions, TranslationLabelsBaseNamesAndUnits) {
    auto general = Load(StreamKind::General);
    vosk::WideStringMap language;
    // The key " ms" has its leading space, since units are looked up exactly as the table holds
    // them.
    language.Load_Text(u"Duration;Length\nInfo;Details\n ms; msec\nFileSize;File size\n");
    orbicle::Translate_Field_Definitions_Table(general, language, false);

    // Looks the row up by name and returns its translated name and translated unit. It refers to
    // the table itself, so it must be called after the translation.
    const auto label_of = [&](const char16_t* name) {
        const auto row = general.Find_Row(name);
        EXPECT_NE(row, vosk::WideStringTable::No_Index);
        return std::make_pair(Cell(general, row, InfoColumn::Name_Translated),
                              Cell(general, row, InfoColumn::Unit_Translated));
    };
    EXPECT_EQ(label_of(u"Duration"), std::make_pair(std::string("Length"), std::string(" msec")));
    // "Duration/String3" is looked up as "Duration" and so becomes "Length". It has no unit of its
    // own, hence the empty second text.
    EXPECT_EQ(label_of(u"Duration/String3"), std::make_pair(std::string("Length"), std::string()));
    // "Format" has no translation and stays, while "Info" becomes "Details".
    EXPECT_EQ(label_of(u"Format/Info"), std::make_pair(std::string("Format/Details"), std::string()));
    EXPECT_EQ(label_of(u"FileSize/String"), std::make_pair(std::string("File size"), std::string()));
    // A unit that the language lacks is copied as it is, so the translated column can be read
    // without falling back to the original one.
    EXPECT_EQ(label_of(u"FileSize"), std::make_pair(std::string("File size"), std::string(" byte")));
    EXPECT_EQ(label_of(u"Album/Performer/Sort").first, "Album/Performer/Sort");
    EXPECT_EQ(label_of(u"Movie/Country").first, "Movie/Country");
    // Untranslated terms are remembered as themselves, the empty unit included.
    EXPECT_EQ(language.count(u"Format"), 1u);
    // Only the first "/" splits a name: "Album/Performer/Sort" gives the terms "Album" and
    // "Performer/Sort".
    EXPECT_EQ(language.at(u"Performer/Sort"), u"Performer/Sort");
    EXPECT_EQ(language.at(u""), u"");
    // Every row now has the translated columns; the cells beyond stay as loaded.
    for (std::size_t row = 0; row < general.size(); ++row)
        EXPECT_GE(general[row].size(), 6u) << row;
    // Translating writes columns 4 and 5 of a row that already has nine cells, and must not cut
    // off the group in column 8.
    EXPECT_EQ(Cell(general, 186, InfoColumn::Group), "Title");
}

// With the last argument true, names are neither split nor stripped of their "/String" ending.
TEST(FieldDefinitions, RawTranslationKeepsFieldNames) {
    auto video = Load(StreamKind::Video);
    vosk::WideStringMap language;
    language.Load_Text(u"Duration;Length\n");
    orbicle::Translate_Field_Definitions_Table(video, language, true);
    for (std::size_t row = 0; row < video.size(); ++row) {
        // "Duration" is left out of the comparison because the map has a text for exactly that
        // name.
        if (Cell(video, row, InfoColumn::Name) != "Duration") {
            EXPECT_EQ(Cell(video, row, InfoColumn::Name_Translated), Cell(video, row, InfoColumn::Name));
        }
    }
    // In the normal mode this label would be "Length"; in raw mode the entry for "Duration" does
    // not reach its numbered forms.
    EXPECT_EQ(Cell(video, video.Find_Row(u"Duration/String3"), InfoColumn::Name_Translated), "Duration/String3");
}

// Loads twice into each map; "old" from the first load must be gone after the second.
TEST(BuiltinTableLoader, MapsReplaceTheirContent) {
    vosk::WideStringListMap list_map;
    orbicle::Load_Builtin_Table(list_map, "old;0\n");
    // The list map keeps both rows of "abc" and skips the line without a ";", which gives 2
    // entries. Asking for column 1 then answers from the first row, "1".
    orbicle::Load_Builtin_Table(list_map, "abc;1;2\nabc;3\nno separator\n");
    EXPECT_EQ(list_map.size(), 2u);
    EXPECT_EQ(list_map.Get_Item(u"abc", 1), u"1");
    EXPECT_EQ(list_map.Get_Item(u"old", 1), u"");

    vosk::WideStringMap map;
    orbicle::Load_Builtin_Table(map, "old;0\n");
    // The plain map has one value for each key, so the later "abc" line wins with "3". The other
    // key is given as UTF-8 bytes and must be found by its decoded form.
    orbicle::Load_Builtin_Table(map, "abc;1;2\nabc;3\n\xC3\xA9t\xC3\xA9;summer\n");
    EXPECT_EQ(map.size(), 2u);
    EXPECT_EQ(map.at(u"abc"), u"3");
    EXPECT_EQ(map.at(u"\u00E9t\u00E9"), u"summer");
}

} // namespace

} // namespace field_definitions_test
