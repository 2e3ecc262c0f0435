// The reports written out as they are made: the sink's pieces, and for every report kind the pieces joined equal
// the composed text byte for byte.
#include "Cli_Test_Support.h"

#include "Command_Line.h"
#include "Frontend_Report_Sink.h"

#include <gtest/gtest.h>

#include <functional>

namespace report_stream_test {

using namespace cli_test;
using orbicle::StreamKind;
using trelvox::Frontend_Core;
using trelvox::Report_Sink;

namespace {

struct Streamed {
    std::vector<std::string> Pieces;
    std::string Joined() const {
        std::string joined;
        for (const std::string& piece : Pieces)
            joined += piece;
        return joined;
    }
};

Streamed Stream(std::size_t piece_size, const std::function<void(Report_Sink&)>& write) {
    Streamed streamed;
    Report_Sink sink([&](std::string_view piece) { streamed.Pieces.emplace_back(piece); }, piece_size);
    write(sink);
    sink.Finish();
    return streamed;
}

} // namespace

TEST(ReportSink, PiecesAreWholeLinesOnceMoreThanAPieceIsHeld) {
    struct Case {
        const char* Name;
        std::vector<std::string> Appends;
        std::vector<std::string> Pieces;
    };
    const Case cases[] = {
        {"nothing held past the size", {"ab\n", "c"}, {"ab\nc"}},
        {"cut after the last line end", {"abc\nde", "f\ng", "hij"}, {"abc\n", "def\n", "ghij"}},
        {"a long line waits for its end", {"abcdefghij", "kl", "m\nn"}, {"abcdefghijklm\n", "n"}},
        // "\r\n" and a UTF-8 sequence stay in one piece.
        {"never inside a sequence", {"ab\r", "\ncaf\xC3", "\xA9\n"}, {"ab\r\n", "caf\xC3\xA9\n"}},
        {"text kept as it is", {"a&b&c", "&d"}, {"a&b&c&d"}},
        {"empty report", {}, {}},
    };
    for (const Case& c : cases) {
        const Streamed streamed = Stream(4, [&](Report_Sink& sink) {
            for (const std::string& text : c.Appends)
                sink += text;
        });
        EXPECT_EQ(streamed.Pieces, c.Pieces) << c.Name;
    }
}

class ReportStream : public ::testing::Test {
protected:
    void SetUp() override {
        Core.Set_Field_Source(&Fields);
        Core.Show_Header = true;
        Core.Show_Footer = true;
        Core.Verbosity = 1.0f;
        // Names with multi-byte UTF-8 characters and markup, summaries with "&" and "\r\n".
        Add_Source("/v/Bänd 1 – café ☕.dv", 400);
        Add_Source("/v/テープ &2 <a>.dv", 250);
        Fields.Set(1, StreamKind::Video, "Errors_Stats_End_05",
                   "Frame Count: 250&&Frame count with DIF incoherency: 3 frames \r\n&Absolute time\tx&");
    }
    void Add_Source(const std::string& name, int frames) {
        const std::uint64_t position = Fields.Files++;
        Fields.Set_Dv_File(position, name, "25.000", false, std::to_string(frames));
        Fields.Set(position, StreamKind::Video, "Errors_Stats_Begin", "Frame # \tAbsolute time");
        Fields.Set(position, StreamKind::Video, "Errors_Stats_End_05", "Frame Count: " + std::to_string(frames));
        Core.Note_Source_Positions(W(name), position, position + 1);
        Send_File_Start(Core);
        for (int i = 0; i < frames; ++i) {
            auto event = Blank_Frame();
            event.Level = static_cast<std::uint8_t>(i % 4 ? 3 : 10);
            event.Timecode_Word = Timecode(10, 0, i / 25, i % 25);
            event.Recorded_Date_Time_Word = Date_Time(3, 12, 0, i / 25) | (i % 50 ? 0 : orbicle::DvDif_Recording_Start);
            event.Month_Day_Frames = Month_Day(6, 20, i % 25);
            const std::string errors = Error_Columns({{1, " 2% (30 \"A\" & errors)"}, {4, "10 <NULL> DIFs"}});
            Send_Frame(Core, event, i % 7 ? nullptr : errors.c_str());
        }
    }
    Frontend_Core Core;
    Fake_Field_Source Fields;
};

TEST_F(ReportStream, PiecesJoinedEqualTheComposedReportOfEveryKind) {
    struct Case {
        const char* Name;
        std::function<void(Report_Sink&)> Write;
        std::function<std::string()> Compose;
    };
    const Case cases[] = {
        {"text", [&](Report_Sink& sink) { Core.Write_Report(sink); }, [&] { return Core.Compose_Report(); }},
        {"xml", [&](Report_Sink& sink) { Core.Write_Xml_Report(sink); }, [&] { return Core.Compose_Xml_Report(); }},
        {"final cut 3", [&](Report_Sink& sink) { Core.Write_FinalCut_Report(sink, 3); },
         [&] { return Core.Compose_FinalCut_Report(3); }},
        {"final cut 4", [&](Report_Sink& sink) { Core.Write_FinalCut_Report(sink, 4); },
         [&] { return Core.Compose_FinalCut_Report(4); }},
        {"final cut 5", [&](Report_Sink& sink) { Core.Write_FinalCut_Report(sink, 5); },
         [&] { return Core.Compose_FinalCut_Report(5); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string composed = c.Compose();
        ASSERT_NE(composed.find("caf\xC3\xA9 \xE2\x98\x95"), std::string::npos);
        for (const std::size_t piece_size : {std::size_t(100), std::size_t(1000), Report_Sink::Default_Piece_Size}) {
            const Streamed streamed = Stream(piece_size, c.Write);
            EXPECT_EQ(streamed.Joined(), composed) << piece_size;
            if (piece_size < composed.size()) {
                EXPECT_GT(streamed.Pieces.size(), 1u) << piece_size;
            }
            std::string console;
            for (std::size_t i = 0; i < streamed.Pieces.size(); ++i) {
                const std::string& piece = streamed.Pieces[i];
                if (i + 1 < streamed.Pieces.size()) {
                    EXPECT_EQ(piece.back(), '\n') << piece_size << " piece " << i;
                }
                console += trelvox::Convert_For_Console(piece);
            }
            EXPECT_EQ(console + "\n", trelvox::Compose_Console_Text(composed)) << piece_size;
        }
    }
}

TEST_F(ReportStream, TextReportBreaksOnlyTheSummaryAtItsAmpersands) {
    const std::string report = Core.Compose_Report();
    // A name keeps its "&"; the library's summary has its "&" separators as line ends.
    EXPECT_NE(report.find("/v/テープ &2 <a>.dv\n\n"), std::string::npos);
    EXPECT_NE(report.find("Frame Count: 250\n\nFrame count with DIF incoherency: 3 frames \r\n\nAbsolute time\tx\n"),
              std::string::npos)
        << report;
    // The other reports keep their ampersands, escaped.
    EXPECT_NE(Core.Compose_Xml_Report().find("テープ &amp;2 &lt;a&gt;.dv"), std::string::npos);
}

} // namespace report_stream_test
