#include "Cli_Test_Support.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

namespace xml_report_test {

using namespace cli_test;
using orbicle::StreamKind;
using trelvox::Frontend_Core;

namespace {

class XmlReport : public ::testing::Test {
protected:
    void SetUp() override {
        Core.Set_Field_Source(&Fields);
        Core.Xml_Output = true;
    }
    std::uint64_t Add_Source(const std::string& name) {
        const std::uint64_t position = Fields.Files++;
        Fields.Set_Dv_File(position, name, "25.000", false, "4");
        Send_File_Start(Core);
        return position;
    }
    void Frame(orbicle::DvDif_Frame_Event event, const std::string& errors = std::string()) {
        if (!event.Level) event.Level = 3;
        Send_Frame(Core, event, errors.empty() ? nullptr : errors.c_str());
    }
    // The report, checked to be a well-formed document.
    std::string Report() {
        const std::string report = Core.Compose_Report();
        tinyxml2::XMLDocument document;
        EXPECT_EQ(document.Parse(report.c_str(), report.size()), tinyxml2::XML_SUCCESS) << report;
        return report;
    }
    Frontend_Core Core;
    Fake_Field_Source Fields;
};

orbicle::DvDif_Frame_Event Level_3() {
    auto event = Blank_Frame();
    event.Level = 3;
    return event;
}

// The library's fuller summary of a damaged file.
const std::string Damaged_Summary =
    "Frame Count: 25&&"
    "Frame count with video error concealment: 3 frames &"
    "Total video error concealment:  80 errors (      30 \"A\" errors, 50 \"F\" errors)&"
    "Frame count with CH1 audio error code: 1 frames &"
    "Total audio error code for CH1:  9 errors (9 Dseq=0)&"
    "Frame count with CH2 audio error code: 5 frames &"
    "Total audio error code for CH2:  3 errors (1 Dseq=7, 2 Dseq=8)&"
    "Frame count with DV timecode incoherency: 2 frames &"
    "Frame count with DIF incoherency: 1 frames &&"
    "Absolute time\tDV timecode range        \tRecorded date/time range                         \tFrame range&"
    "00:00:00.000\t10:00:00:00 - 10:00:00:14\t2003-06-20 12:34:56 - 2003-06-20 12:34:56   \t       0 -       14&"
    "00:00:00.600\t10:00:00:14 - 10:00:00:23\t2003-06-20 12:34:56 - 2003-06-20 12:34:57\t      15 -       24&&"
    "Percent of frames with Error: 20%";

} // namespace

TEST_F(XmlReport, DocumentHeadAndConfiguration) {
    Core.Verbosity = 1.0f;
    EXPECT_EQ(Report(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<trelvox>\n"
                        "\t<configuration>\n"
                        "\t\t<company>Orvane, Inc. https://orvane.example</company>\n"
                        "\t\t<version>1.4.2.20261107</version>\n"
                        "\t\t<verbosity>10</verbosity>\n"
                        "\t</configuration>\n"
                        "</trelvox>\n");
}

TEST_F(XmlReport, FramesWithTheirTypesValuesFlagsAndEvents) {
    Add_Source("/v/a.dv");
    Frame(Level_3()); // first
    auto rab = Level_3();
    rab.Arbitrary_Bits = orbicle::DvDif_Arb_Present | orbicle::DvDif_Arb_Repeated | 2;
    Frame(rab);
    auto error = Level_3();
    error.Timecode_Word = Timecode(10, 0, 0, 3) | orbicle::DvDif_Timecode_Not_Consecutive;
    error.Recorded_Date_Time_Word = Date_Time(3, 12, 34, 56) | orbicle::DvDif_Recording_Start;
    error.Month_Day_Frames = Month_Day(6, 20, 0);
    Frame(error, Error_Columns({{1, "  1.85185%  (      30 \"A\" errors)"}, {3, "Timecode incoherency"}}));
    Frame(Level_3(), Error_Columns({{8, "unused column"}})); // an error marker without an event
    Frame(Level_3());                                        // last
    const std::string report = Report();

    const std::string expected_frames =
        "\t\t<frames>\n"
        "\t\t\t<frame type=\"first\">\n"
        "\t\t\t\t<frame>0</frame>\n"
        "\t\t\t\t<abs_time>00:00:00.000</abs_time>\n"
        "\t\t\t\t<dv_timecode>XX:XX:XX:XX</dv_timecode>\n"
        "\t\t\t\t<recdate_rectime>XXXX-XX-XX XX:XX:XX.XXX</recdate_rectime>\n"
        "\t\t\t\t<arbitrary_bit>X</arbitrary_bit>\n"
        "\t\t\t</frame>\n"
        "\t\t\t<frame type=\"info\">\n"
        "\t\t\t\t<frame>1</frame>\n"
        "\t\t\t\t<abs_time>00:00:00.040</abs_time>\n"
        "\t\t\t\t<dv_timecode>XX:XX:XX:XX</dv_timecode>\n"
        "\t\t\t\t<recdate_rectime>XXXX-XX-XX XX:XX:XX.XXX</recdate_rectime>\n"
        "\t\t\t\t<arbitrary_bit>2</arbitrary_bit>\n"
        "\t\t\t\t<events>\n"
        "\t\t\t\t\t<event type=\"info\" event_id=\"RAB\">repeating arbitrary bit</event>\n"
        "\t\t\t\t</events>\n"
        "\t\t\t</frame>\n"
        "\t\t\t<frame type=\"error\">\n"
        "\t\t\t\t<frame>2</frame>\n"
        "\t\t\t\t<abs_time>00:00:00.080</abs_time>\n"
        "\t\t\t\t<dv_timecode>10:00:00:03</dv_timecode>\n"
        "\t\t\t\t<recdate_rectime>2003-06-20 12:34:56.000</recdate_rectime>\n"
        "\t\t\t\t<arbitrary_bit>X</arbitrary_bit>\n"
        "\t\t\t\t<flags>\n"
        "\t\t\t\t\t<flag>REC_START</flag>\n"
        "\t\t\t\t</flags>\n"
        "\t\t\t\t<events>\n"
        "\t\t\t\t\t<event type=\"info\" event_id=\"NTC\">non-consecutive DV timecode</event>\n"
        "\t\t\t\t\t<event type=\"error\" event_id=\"1\" event_type=\"video error concealment\">1.85185% (30 "
        "&quot;A&quot; errors)</event>\n"
        "\t\t\t\t\t<event type=\"error\" event_id=\"3\" event_type=\"DV timecode incoherency\">Timecode "
        "incoherency</event>\n"
        "\t\t\t\t</events>\n"
        "\t\t\t</frame>\n"
        "\t\t\t<frame type=\"error\">\n"
        "\t\t\t\t<frame>3</frame>\n"
        "\t\t\t\t<abs_time>00:00:00.120</abs_time>\n"
        "\t\t\t\t<dv_timecode>XX:XX:XX:XX</dv_timecode>\n"
        "\t\t\t\t<recdate_rectime>XXXX-XX-XX XX:XX:XX.XXX</recdate_rectime>\n"
        "\t\t\t\t<arbitrary_bit>X</arbitrary_bit>\n"
        "\t\t\t\t<events>\n"
        "\t\t\t\t</events>\n"
        "\t\t\t</frame>\n"
        "\t\t\t<frame type=\"last\">\n"
        "\t\t\t\t<frame>4</frame>\n"
        "\t\t\t\t<abs_time>00:00:00.160</abs_time>\n"
        "\t\t\t\t<dv_timecode>XX:XX:XX:XX</dv_timecode>\n"
        "\t\t\t\t<recdate_rectime>XXXX-XX-XX XX:XX:XX.XXX</recdate_rectime>\n"
        "\t\t\t\t<arbitrary_bit>X</arbitrary_bit>\n"
        "\t\t\t</frame>\n"
        "\t\t</frames>\n"
        "\t\t<frames_count>4</frames_count>\n"
        "\t</file>\n";
    EXPECT_NE(report.find("\t<file>\n\t\t<filepath>/v/a.dv</filepath>\n" + expected_frames), std::string::npos)
        << report;
}

TEST_F(XmlReport, SingleFrameIsFirstAndCountMismatchWarns) {
    Add_Source("/v/a.dv");
    Fields.Set(0, StreamKind::Video, "FrameCount", "999");
    Fields.Set(0, StreamKind::Video, "FrameCount_Speed", "1000");
    Frame(Level_3());
    const std::string report = Report();
    EXPECT_NE(report.find("\t\t\t<frame type=\"first\">\n"), std::string::npos);
    EXPECT_NE(report.find("\t\t<frames_count>1000</frames_count>\n"
                          "\t\t<warnings>\n"
                          "\t\t\t<warning code=\"1\">Warning, frame count is maybe incoherant (reported by Orbicle: "
                          "999)</warning>\n"
                          "\t\t</warnings>\n"),
              std::string::npos)
        << report;
    // No declared count, nothing to disagree with.
    Fields.Set(0, StreamKind::Video, "FrameCount", "");
    EXPECT_EQ(Report().find("<warnings>"), std::string::npos);
}

TEST_F(XmlReport, SummaryEventsAndReverseEdlFromTheLibrarySummary) {
    Add_Source("/v/a.dv");
    Fields.Set(0, StreamKind::Video, "Errors_Stats_End_05", Damaged_Summary);
    const std::string report = Report();
    EXPECT_NE(report.find("\t<file>\n"
                          "\t\t<filepath>/v/a.dv</filepath>\n"
                          "\t\t<events_summary>\n"
                          "\t\t\t<event type=\"error\" event_id=\"1\" event_type=\"video error concealment\">\n"
                          "\t\t\t\t<count>80</count>\n"
                          "\t\t\t\t<frames_count>3</frames_count>\n"
                          "\t\t\t</event>\n"
                          "\t\t\t<event type=\"error\" event_id=\"2\" event_type=\"audio error code\" ch=\"1\" >\n"
                          "\t\t\t\t<count>9</count>\n"
                          "\t\t\t\t<frames_count>1</frames_count>\n"
                          "\t\t\t\t<summary>9 Dseq=0</summary>\n"
                          "\t\t\t</event>\n"
                          "\t\t\t<event type=\"error\" event_id=\"2\" event_type=\"audio error code\" ch=\"2\" >\n"
                          "\t\t\t\t<count>3</count>\n"
                          "\t\t\t\t<frames_count>5</frames_count>\n"
                          "\t\t\t\t<summary>1 Dseq=7, 2 Dseq=8</summary>\n"
                          "\t\t\t</event>\n"
                          "\t\t\t<event type=\"error\" event_id=\"3\" event_type=\"DV timecode incoherency\">\n"
                          "\t\t\t\t<frames_count>2</frames_count>\n"
                          "\t\t\t</event>\n"
                          "\t\t\t<event type=\"error\" event_id=\"4\" event_type=\"DIF incoherency\">\n"
                          "\t\t\t\t<frames_count>1</frames_count>\n"
                          "\t\t\t</event>\n"
                          "\t\t</events_summary>\n"
                          "\t\t<reverse_edl>\n"
                          "\t\t\t<edit>\n"
                          "\t\t\t\t<frame_start>0</frame_start>\n"
                          "\t\t\t\t<frame_end>14</frame_end>\n"
                          "\t\t\t\t<abstime_start>00:00:00.000</abstime_start>\n"
                          "\t\t\t\t<timecode_start>10:00:00:00</timecode_start>\n"
                          "\t\t\t\t<timecode_end>10:00:00:14</timecode_end>\n"
                          "\t\t\t\t<recdatetime_start>2003-06-20 12:34:56</recdatetime_start>\n"
                          "\t\t\t\t<recdatetime_end>2003-06-20 12:34:56</recdatetime_end>\n"
                          "\t\t\t</edit>\n"
                          "\t\t\t<edit>\n"
                          "\t\t\t\t<frame_start>15</frame_start>\n"
                          "\t\t\t\t<frame_end>24</frame_end>\n"
                          "\t\t\t\t<abstime_start>00:00:00.600</abstime_start>\n"
                          "\t\t\t\t<timecode_start>10:00:00:14</timecode_start>\n"
                          "\t\t\t\t<timecode_end>10:00:00:23</timecode_end>\n"
                          "\t\t\t\t<recdatetime_start>2003-06-20 12:34:56</recdatetime_start>\n"
                          "\t\t\t\t<recdatetime_end>2003-06-20 12:34:57</recdatetime_end>\n"
                          "\t\t\t</edit>\n"
                          "\t\t</reverse_edl>\n"
                          "\t</file>\n"),
              std::string::npos)
        << report;
}

TEST_F(XmlReport, SummaryFollowsTheVerbosityAndAlwaysCloses) {
    Add_Source("/v/a.dv");
    Fields.Set(0, StreamKind::Video, "Errors_Stats_End_05", "Frame count with DIF incoherency: 1 frames ");
    Fields.Set(0, StreamKind::Video, "Errors_Stats_End_03", "Frame count with stts fluctuation: 2 frames ");
    // A summary that ends without an empty line.
    EXPECT_NE(Report().find("<frames_count>1</frames_count>\n\t\t\t</event>\n\t\t</events_summary>\n\t</file>\n"),
              std::string::npos);
    Core.Verbosity = 0.3f;
    EXPECT_NE(Report().find("event_type=\"stts fluctuation\""), std::string::npos);
    Core.Verbosity = 0.2f;
    const std::string quiet = Report();
    EXPECT_EQ(quiet.find("events_summary"), std::string::npos);
    EXPECT_EQ(quiet.find("<frames>"), std::string::npos);
}

TEST_F(XmlReport, MarkupInNamesAndTextsIsEscaped) {
    const std::string name = "/v/a&b <c> \"d\" 'e'.dv";
    Add_Source(name);
    Frame(Level_3(), Error_Columns({{4, "<null> & \"blocks\""}}));
    const std::string report = Report();
    tinyxml2::XMLDocument document;
    ASSERT_EQ(document.Parse(report.c_str(), report.size()), tinyxml2::XML_SUCCESS);
    const auto* file = document.FirstChildElement("trelvox")->FirstChildElement("file");
    ASSERT_NE(file, nullptr);
    EXPECT_STREQ(file->FirstChildElement("filepath")->GetText(), name.c_str());
    const auto* event =
        file->FirstChildElement("frames")->FirstChildElement("frame")->FirstChildElement("events")->FirstChildElement(
            "event");
    ASSERT_NE(event, nullptr);
    EXPECT_STREQ(event->GetText(), "<null> & \"blocks\"");
}

TEST_F(XmlReport, SourceThatCouldNotBeReadShowsItsName) {
    Fields.Files = 1;
    Core.Note_Source_Positions(W("missing.dv"), 0, 1);
    // With what went wrong with it.
    EXPECT_NE(Report().find("\t<file>\n\t\t<filepath>missing.dv</filepath>\n"
                            "\t\t<error kind=\"cannot_open\">cannot open: No such file or directory</error>\n"
                            "\t</file>\n</trelvox>\n"),
              std::string::npos);
}

} // namespace xml_report_test
