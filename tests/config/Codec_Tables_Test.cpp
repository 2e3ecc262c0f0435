/*
 * Loads the codec tables and checks them from coarse to fine: number of rows, shape of each row,
 * then chosen cells. A table is a text with one row on each line and cells split by ";", and its
 * loader turns it into a map from the first cell to the whole row, in which a key can occur more
 * than once. The general table and the container tables lay out their columns differently, so a
 * column number has a meaning just together with its loader. Each test loads what it needs anew,
 * so none depends on another.
 */
#include "config/Codec_Table_General.h"
#include "config/Codec_Tables.h"
#include "config/Codec_Tables_Container.h"
#include "config/Codec_Tables_Container_Riff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace codec_tables_test {

namespace {

using orbicle::Load_Codec_Table;
using vosk::WideString;
using vosk::WideStringListMap;
using Loader = void (*)(WideStringListMap&);

// Table keys are wide strings while the codes in the tests are narrow literals, so each lookup
// converts first.
WideString W(const char* text) {
    WideString result;
    result.Decode_Utf8(text);
    return result;
}

// Parses the table again on every call. Keep the result in a variable when several cells are read
// from it.
WideStringListMap Loaded(Loader loader) {
    WideStringListMap table;
    loader(table);
    return table;
}

// For a repeated key this reads the first row. A missing key or column gives an empty string, so
// an expected "" does not prove that the row exists; check count() for that.
std::string Cell(const WideStringListMap& table, const char* key, std::size_t column) {
    return table.Get_Item(W(key), column).Encode_Utf8();
}

// Counts line feeds, so the last row is counted only if it ends with one.
std::size_t Lines(const char* text) {
    return static_cast<std::size_t>(std::count(text, text + std::strlen(text), '\n'));
}

// The row count is written by hand. Whoever adds or removes a row has to change it here, and the
// total in ContainerTablesHaveEveryRow with it.
struct Table_Case {
    const char* name;
    Loader loader;
    const char* text;
    std::size_t rows;
};

const std::vector<Table_Case>& Container_Tables() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for every caller.
    static const std::vector<Table_Case> tables = {
        {"General MPEG-4", orbicle::Load_Codec_Table_General_Mpeg4, orbicle::Codec_Table_General_Mpeg4_Text, 74},
        {"Video Matroska", orbicle::Load_Codec_Table_Video_Matroska, orbicle::Codec_Table_Video_Matroska_Text, 30},
        {"Video MPEG-4", orbicle::Load_Codec_Table_Video_Mpeg4, orbicle::Codec_Table_Video_Mpeg4_Text, 227},
        {"Video RealMedia", orbicle::Load_Codec_Table_Video_Real, orbicle::Codec_Table_Video_Real_Text, 5},
        {"Video RIFF", orbicle::Load_Codec_Table_Video_Riff, orbicle::Codec_Table_Video_Riff_Text, 724},
        {"Audio Matroska", orbicle::Load_Codec_Table_Audio_Matroska, orbicle::Codec_Table_Audio_Matroska_Text, 36},
        {"Audio MPEG-4", orbicle::Load_Codec_Table_Audio_Mpeg4, orbicle::Codec_Table_Audio_Mpeg4_Text, 49},
        {"Audio RealMedia", orbicle::Load_Codec_Table_Audio_Real, orbicle::Codec_Table_Audio_Real_Text, 16},
        {"Audio RIFF", orbicle::Load_Codec_Table_Audio_Riff, orbicle::Codec_Table_Audio_Riff_Text, 244},
        {"Text Matroska", orbicle::Load_Codec_Table_Text_Matroska, orbicle::Codec_Table_Text_Matroska_Text, 18},
        {"Text MPEG-4", orbicle::Load_Codec_Table_Text_Mpeg4, orbicle::Codec_Table_Text_Mpeg4_Text, 8},
        {"Text RIFF", orbicle::Load_Codec_Table_Text_Riff, orbicle::Codec_Table_Text_Riff_Text, 1},
        {"Other MPEG-4", orbicle::Load_Codec_Table_Other_Mpeg4, orbicle::Codec_Table_Other_Mpeg4_Text, 3},
    };
    return tables;
}

TEST(CodecTables, GeneralTableHasEveryRow) {
    // The text and the loaded map are counted separately, so a row missing from the text can be
    // told from a row lost while loading.
    EXPECT_EQ(Lines(orbicle::Codec_Table_General_Text), 1085u);
    EXPECT_EQ(Loaded(Load_Codec_Table).size(), 1085u);
}

TEST(CodecTables, ContainerTablesHaveEveryRow) {
    std::size_t total = 0;
    for (const auto& table : Container_Tables()) {
        SCOPED_TRACE(table.name);
        EXPECT_EQ(Lines(table.text), table.rows);
        EXPECT_EQ(Loaded(table.loader).size(), table.rows); // every row is an entry, repeated keys included
        total += table.rows;
    }
    // The loop checks just the tables in the list. The fixed sum also catches a table that was
    // dropped from the list, together with its row count.
    EXPECT_EQ(total, 1435u);
}

TEST(CodecTables, EveryEntryIsItsWholeRow) {
    // The general table is not in Container_Tables(), so it is put in first by hand.
    std::vector<Loader> loaders = {Load_Codec_Table};
    for (const auto& table : Container_Tables())
        loaders.push_back(table.loader);
    for (Loader loader : loaders) {
        // The map returned by Loaded() lives until the loop ends, because the range-based for
        // holds on to it.
        for (const auto& [key, cells] : Loaded(loader)) {
            // Asserted before cells[0] is read; a row without cells would make that read invalid.
            ASSERT_GE(cells.size(), 1u) << key.Encode_Utf8();
            // The key is repeated as cell 0, so column numbers in all lookups count from the key
            // and the first real value is column 1.
            EXPECT_EQ(cells[0], key);
            EXPECT_FALSE(key.empty());
            for (const auto& cell : cells) // the line feed ends the row and is not part of its last cell
                EXPECT_EQ(cell.find_first_of(u"\r\n"), WideString::npos) << key.Encode_Utf8();
        }
    }
}

// Starts from a map that already holds a row. A loader that added to it would leave two rows, and
// the old codes would still be found.
TEST(CodecTables, LoaderReplacesTheWholeContent) {
    WideStringListMap table;
    table.Load_Text(W("stale;1\n"));
    orbicle::Load_Codec_Table_Text_Riff(table);
    EXPECT_EQ(table.size(), 1u);
    EXPECT_EQ(table.count(W("stale")), 0u);
}

TEST(CodecTables, AudioRiffPcm) {
    const auto table = Loaded(orbicle::Load_Codec_Table_Audio_Riff);
    EXPECT_EQ(Cell(table, "1", 1), "PCM");
    // An empty answer is enough here: the row may end before column 5 or have an empty cell there.
    EXPECT_EQ(Cell(table, "1", 5), "");
    EXPECT_EQ(Cell(table, "01", 1), ""); // tags are written without leading zeros
}

// Codes of four characters can be padded with spaces on either side. " BIT" and "BIT " are two
// separate rows, and trimming would turn both into "BIT", a key that must not exist.
TEST(CodecTables, KeySpacesArePartOfTheKey) {
    const auto table = Loaded(orbicle::Load_Codec_Table_Video_Riff);
    ASSERT_EQ(table.count(W(" BIT")), 1u);
    ASSERT_EQ(table.count(W("BIT ")), 1u);
    EXPECT_EQ(table.count(W("BIT")), 0u);
    EXPECT_EQ(Cell(table, " BIT", 0), " BIT");
    EXPECT_EQ(Cell(table, "BIT ", 0), "BIT ");
    EXPECT_EQ(Loaded(Load_Codec_Table).count(W("rle  ")), 1u); // two trailing spaces
}

// Rows written out cell by cell; "*" stands for a maker's web address, whose text is free but not empty.
struct Row_Case {
    const char* table;
    Loader loader;
    // The whole row, starting with the key and including its empty cells, because the number of
    // cells is compared too.
    std::vector<const char*> cells;
};

TEST(CodecTables, TellingRowsCellByCell) {
    const std::vector<Row_Case> rows = {
        {"general", Load_Codec_Table, {" BIT", "RGB", "4CC", "V", "RGB", "", "Uncompressed"}},
        {"general", Load_Codec_Table, {"55", "MPEG-1/2 L3", "2CC", "A", "MPEG-1", "", "MPEG-1 or 2 layer 3"}},
        {"general", Load_Codec_Table, {"FFFE", "PCM", "2CC", "A", "PCM", "", "Extensible wave format"}},
        {"Audio Matroska", orbicle::Load_Codec_Table_Audio_Matroska, {"A_MPEG/L3", "MPEG Audio", "MP3"}},
        {"Audio RIFF", orbicle::Load_Codec_Table_Audio_Riff, {"1", "PCM"}},
        {"Audio RIFF", orbicle::Load_Codec_Table_Audio_Riff, {"3", "PCM", "IEEE ", "", "*", "Float"}},
        {"General MPEG-4", orbicle::Load_Codec_Table_General_Mpeg4, {"isom", "MPEG-4", "", "", "*", "Base Media"}},
        {"Video MPEG-4",
         orbicle::Load_Codec_Table_Video_Mpeg4,
         {"2vuy", "YUV", "", "", "", "", "", "YUV", "4:2:2", "8"}},
        {"Video RIFF",
         orbicle::Load_Codec_Table_Video_Riff,
         {"0x00000000", "RGB", "",
          "Basic Windows bitmap format. 1, 4 and 8 bpp versions are palettised. 16, 24 and 32bpp contain raw RGB "
          "samples"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.table) + " " + row.cells[0]);
        const auto table = Loaded(row.loader);
        const auto entry = table.find(W(row.cells[0]));
        // Asserted, since the next line reads through the iterator.
        ASSERT_NE(entry, table.end());
        const auto& cells = entry->second;
        // Checked before the loop so that both lists can be read with one index, and so that an
        // extra or missing cell at the end of a row does not go unnoticed.
        ASSERT_EQ(cells.size(), row.cells.size());
        for (std::size_t column = 0; column < cells.size(); ++column) {
            // Wrapped in std::string to compare the text; == between two char pointers would
            // compare addresses.
            if (std::string(row.cells[column]) == "*")
                EXPECT_FALSE(cells[column].empty()) << "column " << column;
            else
                EXPECT_EQ(cells[column].Encode_Utf8(), row.cells[column]) << "column " << column;
        }
    }
}

TEST(CodecTables, AudioRiffTagZeroHasNoCell) {
    const auto table = Loaded(orbicle::Load_Codec_Table_Audio_Riff);
    // Shows first that the row exists. Without this the empty cells below would pass just as well
    // for a missing key.
    ASSERT_EQ(table.count(W("0")), 1u);
    for (std::size_t column = 1; column <= 10; ++column)
        EXPECT_EQ(Cell(table, "0", column), "");
}

TEST(CodecTables, DvCodesGiveDv) {
    // Upper and lower case are separate keys: "dv25" and "DV25" both have to be in the table. "DVC
    // " and "DVL " keep their trailing space.
    const std::vector<const char*> riff = {"dvsd", "dv25", "DV25", "dv50", "DV50", "dvhd", "dvsl", "DVSL",
                                           "DVC ", "DVCP", "DVCS", "DVH1", "CDVC", "CDV5", "CDVH", "AVDV",
                                           "MDVF", "DC25", "DCAP", "DVIS", "DVL ", "DVLP", "DVPN", "DVPP",
                                           "IPDV", "PDVC", "SL25", "SL50", "SLDV"};
    const auto riff_table = Loaded(orbicle::Load_Codec_Table_Video_Riff);
    for (const char* code : riff)
        EXPECT_EQ(Cell(riff_table, code, 1), "DV") << code;

    // The DV sample-entry codes of QuickTime; no other code of that table is DV.
    const std::vector<std::string> mpeg4 = {"AVdv", "AVd1", "dv5n", "dv5p", "dvc ", "dvcp", "dvh1", "dvh2",
                                            "dvh3", "dvh4", "dvh5", "dvh6", "dvhp", "dvhq", "dvpp"};
    // Filled by going through the whole table instead of looking up the expected codes, so a code
    // wrongly marked as DV fails the test as surely as a missing one.
    std::vector<std::string> found;
    for (const auto& [key, cells] : Loaded(orbicle::Load_Codec_Table_Video_Mpeg4))
        if (cells.size() > 1 && cells[1] == u"DV") found.push_back(key.Encode_Utf8());
    std::vector<std::string> expected = mpeg4;
    // Both lists are sorted as narrow strings, so neither the map's order nor the order of the
    // list above matters.
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
    // This code belongs to the RIFF table above and must not turn up among the MPEG-4 ones.
    EXPECT_EQ(Loaded(orbicle::Load_Codec_Table_Video_Mpeg4).count(W("dvsd")), 0u);

    // The general table names the family too: the AVI reader lists DV audio beside video whose family is DV.
    const auto general = Loaded(Load_Codec_Table);
    for (const char* code : {"dvsd", "DVSD", "dvc ", "dvcp", "DV25", "DV50", "dvhd", "dvsl", "CDVC", "AVDV"}) {
        EXPECT_EQ(Cell(general, code, 1), "DV") << code;
        EXPECT_EQ(Cell(general, code, 4), "DV") << code;
        // Searches the rows of this key for one whose column 3 is "V" and answers with its column
        // 1. That matters for "dvsd", which has more than one row in this table.
        EXPECT_EQ(general.Get_Item_Matching(W(code), 1, u"V", 3).Encode_Utf8(), "DV") << code;
    }
}

TEST(CodecTables, FormatNamesTheParsersSelectBy) {
    struct Case {
        Loader loader;
        const char* code;
        std::size_t column;
        const char* expected;
    };
    // Column 1 of a container table is the format name. Later columns are read where that name
    // alone is too coarse: "apch" is "ProRes" in column 1 and "422 HQ" in column 5, and "samr" and
    // "sawb" are told apart by their band. In the general table the family stands in column 4, so
    // "MPG2" gives "MPEG-2V" there.
    const std::vector<Case> cases = {
        {orbicle::Load_Codec_Table_Audio_Riff, "55", 1, "MPEG Audio"},
        {orbicle::Load_Codec_Table_Audio_Riff, "50", 1, "MPEG Audio"},
        {orbicle::Load_Codec_Table_Audio_Riff, "2000", 1, "AC-3"},
        {orbicle::Load_Codec_Table_Audio_Riff, "2001", 1, "DTS"},
        {orbicle::Load_Codec_Table_Audio_Riff, "FF", 1, "AAC"},
        {orbicle::Load_Codec_Table_Audio_Riff, "1610", 1, "AAC"},
        {orbicle::Load_Codec_Table_Audio_Riff, "566F", 1, "Vorbis"},
        {orbicle::Load_Codec_Table_Audio_Riff, "6750", 1, "Vorbis"},
        {orbicle::Load_Codec_Table_Audio_Riff, "2", 1, "ADPCM"},
        {orbicle::Load_Codec_Table_Video_Riff, "XVID", 1, "MPEG-4 Visual"},
        {orbicle::Load_Codec_Table_Video_Riff, "MPG2", 1, "MPEG Video"},
        {orbicle::Load_Codec_Table_Video_Riff, "H264", 1, "AVC"},
        {orbicle::Load_Codec_Table_Video_Riff, "WVC1", 1, "VC-1"},
        {orbicle::Load_Codec_Table_Video_Riff, "MJPG", 1, "JPEG"},
        {orbicle::Load_Codec_Table_Video_Riff, "HFYU", 1, "HuffYUV"},
        {orbicle::Load_Codec_Table_Video_Riff, "CUVC", 1, "Canopus HQ"},
        {orbicle::Load_Codec_Table_Video_Riff, "RGBA", 7, "RGBA"},
        {orbicle::Load_Codec_Table_Video_Riff, "DXT1", 1, "DXT1"},
        {orbicle::Load_Codec_Table_Video_Mpeg4, "avc1", 1, "AVC"},
        {orbicle::Load_Codec_Table_Video_Mpeg4, "ai5q", 1, "AVC"},
        {orbicle::Load_Codec_Table_Video_Mpeg4, "hvc1", 1, "HEVC"},
        {orbicle::Load_Codec_Table_Video_Mpeg4, "apch", 1, "ProRes"},
        {orbicle::Load_Codec_Table_Video_Mpeg4, "apch", 5, "422 HQ"},
        {orbicle::Load_Codec_Table_Video_Mpeg4, "mx5p", 1, "MPEG Video"},
        {orbicle::Load_Codec_Table_Video_Mpeg4, "icod", 1, "AIC"},
        {orbicle::Load_Codec_Table_Video_Mpeg4, "AVdn", 1, "VC-3"},
        {orbicle::Load_Codec_Table_Video_Mpeg4, "mjp2", 1, "JPEG 2000"},
        {orbicle::Load_Codec_Table_Audio_Mpeg4, "twos", 1, "PCM"},
        {orbicle::Load_Codec_Table_Audio_Mpeg4, "raw ", 1, "PCM"},
        {orbicle::Load_Codec_Table_Audio_Mpeg4, "ima4", 1, "ADPCM"},
        {orbicle::Load_Codec_Table_Audio_Mpeg4, "samr", 5, "Narrow band"},
        {orbicle::Load_Codec_Table_Audio_Mpeg4, "sawb", 5, "Wide band"},
        {orbicle::Load_Codec_Table_Audio_Mpeg4, "mhm1", 1, "MPEG-H 3D Audio"},
        {orbicle::Load_Codec_Table_Text_Mpeg4, "c608", 1, "EIA-608"},
        {orbicle::Load_Codec_Table_Text_Mpeg4, "c708", 1, "EIA-708"},
        {orbicle::Load_Codec_Table_Text_Mpeg4, "dfxp", 1, "TTML"},
        {orbicle::Load_Codec_Table_Video_Matroska, "V_MPEG4/ISO/AVC", 1, "AVC"},
        {orbicle::Load_Codec_Table_Video_Matroska, "V_MPEGH/ISO/HEVC", 1, "HEVC"},
        {orbicle::Load_Codec_Table_Audio_Matroska, "A_FLAC", 1, "FLAC"},
        {orbicle::Load_Codec_Table_Audio_Matroska, "A_EAC3", 1, "E-AC-3"},
        {orbicle::Load_Codec_Table_General_Mpeg4, "mp42", 5, "Base Media / Version 2"},
        {orbicle::Load_Codec_Table_General_Mpeg4, "heic", 1, "HEIF"},
        {orbicle::Load_Codec_Table_General_Mpeg4, "qt  ", 5, "QuickTime"},
        {Load_Codec_Table, "MPG2", 4, "MPEG-2V"},
    };
    // The table is parsed again for every case, which keeps the cases independent at the price of
    // some time.
    for (const auto& c : cases)
        EXPECT_EQ(Cell(Loaded(c.loader), c.code, c.column), c.expected) << c.code << " column " << c.column;
}

TEST(CodecTables, RepeatedKeysKeepTheirRowsInOrder) {
    const auto general = Loaded(Load_Codec_Table);
    // These counts need a map that allows equal keys. One with unique keys would keep a single row
    // for each code and also fail the row totals above.
    EXPECT_EQ(general.count(W("dvsd")), 2u);
    EXPECT_EQ(general.count(W("42")), 3u);
    EXPECT_EQ(general.count(W("140")), 3u);
    EXPECT_EQ(Loaded(orbicle::Load_Codec_Table_Audio_Riff).count(W("42")), 3u);
    EXPECT_EQ(Loaded(orbicle::Load_Codec_Table_General_Mpeg4).count(W("3gp6")), 3u);

    // "raw " is first an uncompressed video code and later the QuickTime code of 8-bit audio: the lookup by key
    // answers the first row, the lookup by kind the row of that kind.
    EXPECT_EQ(Cell(general, "raw ", 3), "V");
    // The first row of "raw " is the video one, as the line above shows, so this call must pass
    // over it and go on to the audio row.
    EXPECT_EQ(general.Get_Item_Matching(W("raw "), 1, u"A", 3).Encode_Utf8(), "PCM");
    EXPECT_EQ(general.Get_Item_Matching(W("raw "), 1, u"V", 3).Encode_Utf8(), "RGB");
}

// The lookup by kind expects "V" or "A" in column 3. These rows put other things there, so it
// answers with nothing although the keys exist, and their cells have to be read by number.
TEST(CodecTables, RowsOfTheirOwnLayoutAreNotFoundByKind) {
    const auto general = Loaded(Load_Codec_Table);
    for (const char* code : {"ULH0", "ULY2", "ULRA", "FLV1"})
        EXPECT_EQ(general.Get_Item_Matching(W(code), 1, u"V", 3).Encode_Utf8(), "") << code;
    EXPECT_EQ(Cell(general, "ULRA", 2), "Ut Video");
    EXPECT_EQ(Cell(general, "ULRA", 8), "4:4:4:4");
    // This row is shifted by one column: "4CC" stands where the kind is expected, and "V" follows
    // in column 4.
    EXPECT_EQ(Cell(general, "FLV1", 3), "4CC");
    EXPECT_EQ(Cell(general, "FLV1", 4), "V");
}

TEST(CodecTables, GeneralKindsOfCode) {
    std::map<std::string, std::size_t> counts;
    std::size_t variable = 0;
    std::size_t constant = 0;
    for (const auto& [key, cells] : Loaded(Load_Codec_Table)) {
        // A row with fewer than three cells has no kind of code and is counted under the empty
        // string, as is a row whose third cell is empty.
        ++counts[cells.size() > 2 ? cells[2].Encode_Utf8() : std::string()];
        if (cells.size() > 5) {
            // The comparison gives 0 or 1, so adding it counts the matches. Shorter rows are
            // skipped because they have no cell 5.
            variable += cells[5] == u"VBR";
            constant += cells[5] == u"CBR";
        }
    }
    // The counts add up to 1085, the number of rows in the general table, so each row falls under
    // one of these names. A new row changes one count here and the total in
    // GeneralTableHasEveryRow. The six "Ut Video" rows are of the kind whose cells are placed
    // differently, which is why a codec name appears among the kinds.
    const std::map<std::string, std::size_t> expected = {{"4CC", 729},    {"2CC", 237}, {"Mk", 61},
                                                         {"Orbicle", 24}, {"Real", 18}, {"Ut Video", 6},
                                                         {"Mp4v2", 4},    {"Ogg", 3},   {"", 3}};
    EXPECT_EQ(counts, expected);
    EXPECT_EQ(variable, 3u);
    EXPECT_EQ(constant, 2u);
}

} // namespace

} // namespace codec_tables_test
