// EBU STL files: the GSI fields, the TTI blocks with their events and grid, the frame-rate codes and the quick
// parse. The files come from the EBU STL writer.
#include "parsers/text/File_N19.h"

#include "config/Event_Records.h"
#include "support/Demux_Capture.h"
#include "support/Parser_Run.h"
#include "support/Stl_Writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace n19_test {

using orbicle::File_N19;
using orbicle::StreamKind;
using N19_Run = trelvox_test::Container_Run<File_N19>;
namespace sw = stl_writer;

namespace {

struct Subtitle_Log {
    std::vector<orbicle::Caption_Text_Event> Records;
    std::vector<std::u16string> Texts;
    std::vector<std::vector<std::u16string>> Grids;
    static void Receive(const unsigned char* record, std::uint64_t size, std::uint64_t handle) {
        auto* self = reinterpret_cast<Subtitle_Log*>(handle);
        std::uint32_t code = 0;
        std::memcpy(&code, record, sizeof code);
        if (code != orbicle::Event_Code_Caption || size != 352) return;
        orbicle::Caption_Text_Event event;
        std::memcpy(&event, record, sizeof event);
        self->Texts.emplace_back(event.Content ? event.Content : u"<null>");
        std::vector<std::u16string> grid;
        for (std::uint32_t r = 0; event.Row_Values && r < event.Row_Count; ++r)
            grid.emplace_back(event.Row_Values[r], event.Column_Count);
        self->Grids.push_back(grid);
        event.Content = nullptr;
        event.Row_Values = nullptr;
        self->Records.push_back(event);
    }
    void Register(orbicle::Analysis_Config& config) { trelvox_test::Register_Event_Callback(config, &Receive, this); }
};

const sw::Time T10{10, 0, 0, 0};
const sw::Time T12{10, 0, 2, 0};
const sw::Time T14{10, 0, 4, 0};
const sw::Time T16{10, 0, 6, 0};

std::string Two_Subtitles(const std::map<std::string, std::string>& gsi = {}) {
    return sw::Gsi(gsi) + sw::Tti(T10, T12, "One") + sw::Tti(T12, T14, "Two");
}

} // namespace

TEST(N19, GsiFields) {
    struct Case {
        std::string Code, Value;
        StreamKind Kind;
        const char* Field;
        std::string Expected;
    };
    const Case cases[] = {
        {"LC", "09", StreamKind::Text, "Language", "en"},
        {"LC", "70", StreamKind::Text, "Language", "el"},
        {"LC", "2C", StreamKind::Text, "Language", ""},
        {"RN", "05", StreamKind::General, "Revision", "5"},
        {"RN", "12", StreamKind::General, "Revision", "12"},
        {"RN", "09", StreamKind::General, "Revision", ""},
        {"CPN", "850", StreamKind::General, "CharacterSet", "CP 850"},
        {"CCT", "00", StreamKind::Text, "CharacterSet", "ISO 6937-2"},
        {"CCT", "01", StreamKind::Text, "CharacterSet", "ISO 8859-5"},
        {"DFC", "STL25.01", StreamKind::General, "FrameRate", "25.000"},
        {"DFC", "STL25.01", StreamKind::Text, "FrameRate", "25.000"},
        {"MNC", "40", StreamKind::Text, "Width", "40"},
        {"MNR", "23", StreamKind::Text, "Height", "23"},
        {"TNS", "00012", StreamKind::Text, "Events_Total", "12"},
        {"CD", "230415", StreamKind::General, "Encoded_Date", "2023-04-15"},
        {"CD", "990101", StreamKind::General, "Encoded_Date", "1999-01-01"},
        {"OET", "Episode", StreamKind::General, "Title", "Title / Episode"},
        {"DFC", "STL23.01", StreamKind::Text, "FrameRate", "23.976"},
        {"DFC", "STL29.01", StreamKind::Text, "FrameRate", "29.970"},
        {"DFC", "STL47.01", StreamKind::Text, "FrameRate", "47.952"},
        {"DFC", "STL59.01", StreamKind::Text, "FrameRate", "59.940"},
        {"DFC", "STL00.01", StreamKind::Text, "FrameRate", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Code + "=" + c.Value);
        N19_Run run;
        run.Run(Two_Subtitles({{c.Code, c.Value}}));
        ASSERT_TRUE(run.Parser.Is_Accepted());
        EXPECT_EQ(run.Field(StreamKind::General, "Format"), "N19");
        EXPECT_EQ(run.Field(c.Kind, c.Field), c.Expected);
    }
}

TEST(N19, RejectedWithoutStl) {
    for (const char* dfc : {"XYZ25.01", "STL25.02"}) {
        N19_Run run;
        run.Run(Two_Subtitles({{"DFC", dfc}}));
        EXPECT_FALSE(run.Parser.Is_Accepted()) << dfc;
    }
}

TEST(N19, TimeCodeStatusZeroReadsNoBlock) {
    N19_Run run(0.5F);
    Subtitle_Log log;
    log.Register(run.Config);
    run.Run(Two_Subtitles({{"TCS", "0"}}));
    ASSERT_TRUE(run.Parser.Is_Accepted());
    EXPECT_TRUE(log.Records.empty());
    EXPECT_EQ(run.Field(StreamKind::Text, "TimeCode_FirstFrame"), "");
    EXPECT_EQ(run.Field(StreamKind::Text, "TimeCode_LastFrame"), "");
}

TEST(N19, EventsAndClearing) {
    N19_Run contiguous;
    Subtitle_Log joined;
    joined.Register(contiguous.Config);
    contiguous.Run(Two_Subtitles());
    ASSERT_EQ(joined.Records.size(), 2u);
    EXPECT_EQ(joined.Texts[0], u"One");
    EXPECT_EQ(joined.Texts[1], u"Two");

    N19_Run gap;
    Subtitle_Log log;
    log.Register(gap.Config);
    gap.Run(sw::Gsi() + sw::Tti(T10, T12, "One") + sw::Tti(T14, T16, "Two"));
    ASSERT_EQ(log.Records.size(), 3u);
    const orbicle::Caption_Text_Event& clearing = log.Records[1];
    EXPECT_EQ(log.Texts[1], u"");
    EXPECT_EQ(clearing.Header.PTS, 36002000000000u);
    EXPECT_EQ(clearing.Header.Duration, 2000000000u);
    ASSERT_EQ(log.Grids[1].size(), 23u);
    for (const std::u16string& row : log.Grids[1])
        EXPECT_EQ(row, std::u16string(40, u' '));
    const orbicle::Caption_Text_Event& second = log.Records[2];
    EXPECT_EQ(log.Texts[2], u"Two");
    EXPECT_EQ(second.Header.PTS, 36004000000000u);
    EXPECT_EQ(second.Header.DTS, 36004000000000u);
    EXPECT_EQ(second.Header.Duration, 2000000000u);
    EXPECT_EQ(second.Carriage_Code, 255);
    EXPECT_EQ(second.Row_Count, 23u);
    EXPECT_EQ(second.Column_Count, 40u);
    EXPECT_EQ(second.Header.Frame_Number, 1u);
    EXPECT_EQ(second.Header.Stream_Id_Formats[second.Header.Stream_Id_Depth - 1], 0xFC);
}

TEST(N19, GridPlacement) {
    struct Case {
        const char* Name;
        std::map<std::string, std::string> Gsi;
        std::string Text;
        std::uint8_t Vp, Jc;
        std::size_t Rows, Row;
        std::u16string Expected;
    };
    const std::u16string centred = std::u16string(15, u' ') + u"0123456789" + std::u16string(15, u' ');
    const Case cases[] = {
        {"centred", {}, "   0123456789   ", 5, 2, 23, 5, centred},
        {"teletext rows from 1", {{"DSC", "1"}, {"MNR", "00"}}, "0123456789", 1, 1, 23, 0,
         u"0123456789" + std::u16string(30, u' ')},
        {"more lines than rows", {{"MNR", "02"}}, "A\x8A" "B\x8A" "C", 0, 0, 2, 0, u"A" + std::u16string(39, u' ')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        N19_Run run;
        Subtitle_Log log;
        log.Register(run.Config);
        run.Run(sw::Gsi(c.Gsi) + sw::Tti(T10, T12, c.Text, c.Vp, c.Jc));
        ASSERT_EQ(log.Grids.size(), 1u);
        ASSERT_EQ(log.Grids[0].size(), c.Rows);
        EXPECT_EQ(log.Grids[0][c.Row], c.Expected);
    }
}

TEST(N19, FirstAndLastBlockFields) {
    N19_Run run;
    // One subtitle over two blocks (EBN 0, then 255) of two lines, then one of one line.
    run.Run(sw::Gsi() + sw::Tti(T10, T12, "A\x8A", 20, 0, 0) + sw::Tti(T10, T12, "B", 20, 0, 255) +
            sw::Tti(T12, T14, "C"));
    EXPECT_EQ(run.Field(StreamKind::Text, "Duration_Start"), "36000000");
    EXPECT_EQ(run.Field(StreamKind::Text, "TimeCode_FirstFrame"), "10:00:00:00");
    EXPECT_EQ(run.Field(StreamKind::Text, "Delay"), "36000000");
    EXPECT_EQ(run.Field(StreamKind::Text, "Delay_Source"), "Container");
    EXPECT_EQ(run.Field(StreamKind::Text, "Duration"), "4000");
    EXPECT_EQ(run.Field(StreamKind::Text, "Duration_End"), "36004000");
    EXPECT_EQ(run.Field(StreamKind::Text, "TimeCode_LastFrame"), "10:00:03:24");
    EXPECT_EQ(run.Field(StreamKind::Text, "Lines_Count"), "3");
    EXPECT_EQ(run.Field(StreamKind::Text, "Lines_MaxCountPerEvent"), "2");
}

TEST(N19, QuickParseReadsFirstAndLastBlock) {
    N19_Run run(0.25F);
    Subtitle_Log log;
    log.Register(run.Config);
    std::string file = sw::Gsi();
    for (std::uint8_t k = 0; k < 6; ++k)
        file += sw::Tti({10, 0, k, 0}, {10, 0, static_cast<std::uint8_t>(k + 1), 0}, "X");
    run.Run(file);
    EXPECT_EQ(log.Texts.size(), 3u); // the first, a clearing record, the last
    EXPECT_EQ(run.Field(StreamKind::Text, "Duration_End"), "36006000");
}

TEST(N19, Iso6937Diacritics) {
    N19_Run run;
    Subtitle_Log log;
    log.Register(run.Config);
    run.Run(sw::Gsi() + sw::Tti(T10, T12, "\xC2" "e"));
    ASSERT_EQ(log.Texts.size(), 1u);
    EXPECT_EQ(log.Texts[0], u"\u00E9");
}

TEST(N19, FrameRateCodes) {
    // Code 0 counts as 99: no frame maximum of all ones.
    EXPECT_EQ(orbicle::N19_Timecode_From_Word(0x0A000000, 0).Format_Text(), "10:00:00:00");
    EXPECT_FALSE(orbicle::N19_Timecode_From_Word(0x0A3C0000, 25).Is_Valid());
    EXPECT_FALSE(orbicle::N19_Timecode_From_Word(0x0A003D00, 25).Is_Valid());
    EXPECT_TRUE(orbicle::N19_Timecode_From_Word(0x0A000000, 29).Is_Valid());
    EXPECT_FALSE(orbicle::N19_Timecode_From_Text("10600000", 25).Is_Valid());
    EXPECT_EQ(orbicle::N19_Timecode_From_Text("10000000", 25).Get_Milliseconds(), 36000000);
    N19_Run run;
    run.Run(Two_Subtitles({{"DFC", "STL00.01"}}));
    EXPECT_EQ(run.Field(StreamKind::Text, "FrameRate"), "");
    EXPECT_EQ(run.Field(StreamKind::Text, "TimeCode_LastFrame").find("4294967295"), std::string::npos);
    EXPECT_NE(run.Field(StreamKind::Text, "TimeCode_LastFrame"), "");
}

} // namespace n19_test
