/*
 * Pins the content of the built-in format list and the lookups on it. Some tests ask
 * Format_List_Table, which finds rows by format name, and others split the list text again to look
 * at the rows in text order. Both use the same column numbers: 0 is the name, 3 the kind, 4 the
 * parser, 6 the extensions and 9 the compression. Text order matters beyond display, since the
 * first row decides when a name or an extension occurs twice.
 */
#include "config/Language_Tables.h"
#include "config/Language_Tables_Data.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace format_list_test {

using orbicle::Format_Column;
using vosk::WideString;

namespace {

std::string N(const WideString& text) {
    return text.Encode_Utf8();
}

// The rows in text order (the map keeps equal keys, WTV, in text order too).
vosk::WideStringTable Format_Rows() {
    // Separator 0 divides rows and has to be set before the split, because the list text ends its
    // lines with a bare line feed. Cells are still divided by the default separator.
    vosk::WideStringTable rows;
    rows.Set_Separator(0, u"\n");
    WideString text;
    text.Decode_Utf8(orbicle::Format_List_Text);
    rows.Split_Text(text);
    return rows;
}

// Skips column 0, the name, so position i in the result is column i + 1. For "DV" the parser
// "DvdDif" is at position 3, which is column 4.
std::vector<std::string> Row_Of(orbicle::Format_List_Table& list, const char16_t* name) {
    std::vector<std::string> cells;
    for (std::uint64_t column = 1; column < 10; ++column)
        cells.push_back(N(list.Get_Info(name, column)));
    return cells;
}

} // namespace

TEST(FormatList, Holds189RowsKeyedByName) {
    orbicle::Format_List_Table list;
    const vosk::WideStringListMap& table = list.Get_Table();
    // Counts rows and not distinct names: both WTV rows are included.
    EXPECT_EQ(table.size(), 189u);
    for (const auto& [key, row] : table) {
        // The map key is a copy of cell 0, and the two must not drift apart.
        EXPECT_EQ(row.Get_Item(0), key);
        EXPECT_LE(row.size(), 10u) << N(key);
        EXPECT_FALSE(row.back().empty()) << N(key); // trailing empty cells are left out
        EXPECT_TRUE(row.Get_Item(2).empty()) << N(key);
    }
    EXPECT_EQ(table.count(u"WTV"), 2u);
    EXPECT_EQ(Format_Rows().size(), 189u);
}

TEST(FormatList, DvRoadRows) {
    orbicle::Format_List_Table list;
    EXPECT_EQ(N(list.Get_Info(u"DV", Format_Column::Parser)), "DvdDif");
    EXPECT_EQ(Row_Of(list, u"DV"),
              (std::vector<std::string>{"", "", "M", "DvdDif", "", "dv dif", "video/DV", "", "Lossy"}));
    EXPECT_EQ(Row_Of(list, u"MPEG-4"),
              (std::vector<std::string>{"", "", "M", "Mpeg4", "",
                                        "braw mov mp4 m4v m4a m4b m4p m4r 3ga 3gpa 3gpp 3gp 3gpp2 3g2 k3g jpm jpx mqv "
                                        "ismv isma ismt f4a f4b f4v avif avifs psp",
                                        "video/mp4", "", ""}));
    EXPECT_EQ(Row_Of(list, u"QuickTime"),
              (std::vector<std::string>{"", "", "M", "Mpeg4", "Original Apple specifications", "braw mov qt",
                                        "video/quicktime", "", ""}));
    EXPECT_EQ(N(list.Get_Info(u"AVI", Format_Column::Description)), "Audio Video Interleave");
    EXPECT_EQ(N(list.Get_Info(u"AVI", Format_Column::Media_Type)), "video/vnd.avi");
    EXPECT_EQ(N(list.Get_Info(u"AVI", Format_Column::Parser)), "Riff");
}

TEST(FormatList, MissingKeyOrCellAnswersSharedEmptyText) {
    orbicle::Format_List_Table list;
    // Compares addresses, not texts: a miss returns a reference to the one shared empty string, so
    // callers never get a reference to a temporary.
    EXPECT_EQ(&list.Get_Info(u"NoSuchFormat", Format_Column::Parser), &vosk::Shared_Empty_WideString());
    // Column 10 is one past the last column.
    EXPECT_EQ(&list.Get_Info(u"DV", 10), &vosk::Shared_Empty_WideString());
    EXPECT_TRUE(list.Get_Info(u"dv", Format_Column::Parser).empty()); // names compare exactly
    // A repeated name answers its first row.
    EXPECT_EQ(N(list.Get_Info(u"WTV", Format_Column::Kind)), "M");
    // Clearing is no end state: the next lookup finds the rows again.
    list.Clear();
    EXPECT_EQ(N(list.Get_Info(u"DV", Format_Column::Extensions)), "dv dif");
}

// The counts cover all rows, with the empty text as a key of its own: the kinds add up to 189, and
// so do 43 + 41 + 105 for compression.
TEST(FormatList, ColumnCountsAndForms) {
    const vosk::WideStringTable rows = Format_Rows();
    std::map<std::string, int> kinds;
    std::map<std::string, int> compression;
    std::set<std::string> long_names;
    int no_parser = 0;
    for (const vosk::WideStringList& row : rows) {
        const std::string name = N(row.Get_Item(0));
        ++kinds[N(row.Get_Item(3))];
        ++compression[N(row.Get_Item(9))];
        if (!row.Get_Item(1).empty()) long_names.insert(name);
        if (row.Get_Item(4).empty()) ++no_parser;
        const std::string extensions = N(row.Get_Item(6));
        // Extensions are separated by single spaces. A double, leading or trailing space would
        // give an empty extension when the cell is split.
        EXPECT_EQ(extensions.find("  "), std::string::npos) << name;
        if (!extensions.empty()) {
            EXPECT_NE(extensions.front(), ' ') << name;
            EXPECT_NE(extensions.back(), ' ') << name;
        }
        // Only lower case is allowed, so an upper-case extension in the list fails here.
        for (char c : extensions)
            EXPECT_TRUE(c == ' ' || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '+') << name;
        const std::string url = N(row.Get_Item(8));
        if (!url.empty()) {
            // Position 0 makes this a prefix test.
            EXPECT_EQ(url.rfind("https://", 0), 0u) << name;
        }
    }
    EXPECT_EQ(kinds, (std::map<std::string, int>{
                         {"M", 45}, {"A", 61}, {"V", 26}, {"I", 28}, {"T", 16}, {"C", 10}, {"O", 2}, {"", 1}}));
    EXPECT_EQ(compression, (std::map<std::string, int>{{"Lossy", 43}, {"Lossless", 41}, {"", 105}}));
    EXPECT_EQ(long_names, (std::set<std::string>{"HDS F4M", "ISM", "RKAU"}));
    EXPECT_EQ(no_parser, 33);
}

TEST(FormatList, ParserNamesAreCreatableByName) {
    // The short names the parser registry creates; "DvdDif" on the DV row is no such name, so a ".dv" file goes
    // through the trials of every parser.
    const std::set<std::string> creatable = {
        "Aaf",    "Bdav",   "Bdmv",    "Cdxa", "DashMpd",   "Dpg",      "Dvdv",   "Flv",    "Gxf",       "HdsF4m",
        "Hls",    "Icc",    "Ism",     "Ivf",  "Lxf",       "Mk",       "Mpeg4",  "MpegPs", "MpegTs",    "Mxf",
        "Nsv",    "Nut",    "Ogg",     "Pmp",  "Ptx",       "Riff",     "Rm",     "Skm",    "Swf",       "Wm",
        "Wtv",    "Apv",    "Av1",     "Av2",  "Avc",       "Hevc",     "AvsV",   "Avs3V",  "Dirac",     "Flic",
        "H263",   "Mpeg4v", "Mpegv",   "Vc1",  "Y4m",       "Adts",     "Ac3",    "Ac4",    "Aes3",      "Als",
        "Amr",    "Ape",    "Aptx100", "Au",   "Caf",       "Dsf",      "Dsdiff", "Dts",    "DtsUhd",    "Dat",
        "DolbyE", "Flac",   "Iamf",    "It",   "La",        "Midi",     "Mod",    "Mpc",    "MpcSv8",    "Mpega",
        "OpenMG", "Rkau",   "S3m",     "Tak",  "TwinVQ",    "Wvpk",     "Xm",     "N19",    "PAC",       "PDF",
        "SCC",    "SubRip", "WebVTT",  "TTML", "OtherText", "Arri Raw", "Bmp",    "Bpg",    "AmigaIcon", "Dds",
        "Dpx",    "Exr",    "Gif",     "Ico",  "Jpeg",      "PCX",      "Png",    "Psd",    "Tiff",      "Tga",
        "WebP",   "7z",     "Ace",     "Elf",  "Iso9660",   "Mz",       "MachO",  "Rar",    "Tar",       "Zip",
        "Other",
    };
    // A parser name is plain text in the list, so nothing but this loop ties its spelling to the
    // names in the set.
    for (const vosk::WideStringList& row : Format_Rows()) {
        const std::string parser = N(row.Get_Item(4));
        if (parser.empty() || parser == "DvdDif") continue;
        EXPECT_EQ(creatable.count(parser), 1u) << N(row.Get_Item(0)) << ": " << parser;
    }
}

// Each case is an extension with the parser expected for it. The unknown "xyz" gives empty text.
TEST(FormatList, ExtensionNamesTheParserOfTheFirstFormatThatListsIt) {
    // "m4v" is MPEG-4's before MPEG-4 Visual's, "opus" Ogg's before Opus's (which has no parser).
    const std::pair<const char16_t*, const char*> cases[] = {{u"vob", "MpegPs"}, {u"m4v", "Mpeg4"}, {u"opus", "Ogg"},
                                                             {u"mpc", "Mpc"},    {u"mxf", "Mxf"},   {u"xyz", ""}};
    orbicle::Format_List_Table list;
    // The first pass makes the index and the second runs after Clear, so a stale or half-cleared
    // index would show in pass 1.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& [extension, parser] : cases)
            EXPECT_EQ(N(list.Get_Parser_Of_Extension(extension)), parser) << N(extension) << ", pass " << pass;
        list.Clear(); // the index is made again with the list
    }
}

} // namespace format_list_test
