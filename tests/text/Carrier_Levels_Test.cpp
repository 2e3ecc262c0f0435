// The parser identifiers that the containers give their level of the stream-identifier path, which the caption
// decoders under them read to tell their carriage and the event sender reads to align captions with the video of a
// transport stream: for a sub-parser of each container, and in the demux events of ffmpeg's files.
#include "config/Analysis_Config.h"
#include "config/Event_Records.h"
#include "config/Global_Config.h"
#include "framework/Framework_Test_Parsers.h"
#include "parsers/container/cdxa/File_Cdxa.h"
#include "parsers/container/flv/File_Flv.h"
#include "parsers/container/gxf/File_Gxf.h"
#include "parsers/container/lxf/File_Lxf.h"
#include "parsers/container/mpegsys/File_MpegPs.h"
#include "parsers/container/mpegsys/File_MpegTs.h"
#include "parsers/container/mxf/File_Mxf.h"
#include "parsers/container/wm/File_Wm.h"
#include "parsers/text/File_Eia608.h"
#include "parsers/text/File_Eia708.h"
#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace carrier_levels_test {

namespace {

// Demux output of every level while it lives (the parsers read the setting when they are constructed).
class Demux_All_On {
public:
    Demux_All_On() {
        orbicle::Global_Config& global = orbicle::Global_Config::Instance();
        global.Reset_To_Defaults(false);
        Saved = global.Get_Demux();
        global.Set_Demux(orbicle::Global_Config::Demux_All);
    }
    ~Demux_All_On() { orbicle::Global_Config::Instance().Set_Demux(Saved); }
    Demux_All_On(const Demux_All_On&) = delete;
    Demux_All_On& operator=(const Demux_All_On&) = delete;

private:
    std::uint8_t Saved = 0;
};

std::vector<orbicle::Event_Record_Header> Demux_Headers(const framework_test::Event_Log& log) {
    std::vector<orbicle::Event_Record_Header> headers;
    for (const auto& event : log.Events) {
        if ((event.Code & 0xFFFFFF) != (orbicle::Event_Code_Demux & 0xFFFFFF) ||
            event.Size != sizeof(orbicle::Demux_Event_Record))
            continue;
        orbicle::Event_Record_Header header;
        std::memcpy(&header, event.Bytes.data(), sizeof header);
        headers.push_back(header);
    }
    return headers;
}

} // namespace

TEST(CarrierLevels, SubParserOfEachContainerReadsItsParserIdentifierAtLevelZero) {
    const struct {
        const char* Name;
        std::function<std::unique_ptr<orbicle::File__Analyze>()> Make;
        std::uint8_t Identifier;
    } cases[] = {
        {"MXF", [] { return std::make_unique<orbicle::File_Mxf>(); }, 10},
        {"GXF", [] { return std::make_unique<orbicle::File_Gxf>(); }, 7},
        {"LXF", [] { return std::make_unique<orbicle::File_Lxf>(); }, 14},
        {"MPEG-TS", [] { return std::make_unique<orbicle::File_MpegTs>(); }, 1},
        {"MPEG-PS", [] { return std::make_unique<orbicle::File_MpegPs>(); }, 2},
        {"CD-XA", [] { return std::make_unique<orbicle::File_Cdxa>(); }, 4},
        {"FLV", [] { return std::make_unique<orbicle::File_Flv>(); }, 6},
        {"Windows Media", [] { return std::make_unique<orbicle::File_Wm>(); }, 13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::unique_ptr<orbicle::File__Analyze> container = c.Make();
        container->Current_Element_Code = 0x21;
        framework_test::Tlv_Parser sub;
        sub.Stream_Id_Formats[0] = 0xF1;
        container->Start_Sub_Parser(&sub);
        ASSERT_EQ(sub.Stream_Id_Count, 2u);
        EXPECT_EQ(sub.Stream_Id_Formats[0], c.Identifier);
        EXPECT_EQ(sub.Stream_Id_Formats[1], 0xF1);
        EXPECT_EQ(sub.Stream_Ids[1], 0x21u);
        // The identifier is the parser's, not a stream's: level 0 names no stream before the container sends one.
        EXPECT_EQ(sub.Stream_Ids[0], 0u);
    }
}

// The transport stream's level 0 and the PES parsers' level 1 (the keys of the sender's caption alignment), and
// level 0 of the MXF parser in the demux events of its essence.
TEST(CarrierLevels, DemuxEventsOfFilesNameTheContainerLevels) {
    const Demux_All_On demux;
    {
        trelvox_test::Container_Run<orbicle::File_MpegTs> run;
        framework_test::Event_Log log;
        log.Register(run.Config);
        run.Run(trelvox_test::Read_Fixture("ts-h264-ac3-aac-eac3.ts"));
        const auto headers = Demux_Headers(log);
        ASSERT_FALSE(headers.empty());
        std::set<std::uint64_t> pes_streams;
        for (const auto& header : headers) {
            ASSERT_GE(header.Stream_Id_Depth, 1u);
            EXPECT_EQ(header.Stream_Id_Formats[0], orbicle::Stream_Format_MpegTs);
            if (header.Stream_Id_Depth == 2 && header.Stream_Id_Formats[1] == orbicle::Stream_Format_MpegPs)
                pes_streams.insert(header.Stream_Ids[1]);
        }
        // The PES level names the stream_id of each elementary stream: video 0xE0, the audio streams 0xC0 and 0xBD.
        EXPECT_EQ(pes_streams.count(0xE0), 1u);
        EXPECT_EQ(pes_streams.count(0xC0), 1u);
        EXPECT_EQ(pes_streams.count(0xBD), 1u);
    }
    {
        trelvox_test::Container_Run<orbicle::File_Mxf> run;
        framework_test::Event_Log log;
        log.Register(run.Config);
        run.Run(trelvox_test::Read_Fixture("mxf-dv25-pal-3.mxf"));
        const auto headers = Demux_Headers(log);
        ASSERT_FALSE(headers.empty());
        for (const auto& header : headers) {
            ASSERT_GE(header.Stream_Id_Depth, 1u);
            EXPECT_EQ(header.Stream_Id_Formats[0], 10);
        }
    }
}

// Files whose video carries A/53 captions (ffmpeg's own encoders): the caption events name every level from the
// container down, and the decoders tell the carriage from them.
TEST(CarrierLevels, CaptionEventsOfFilesNameEveryLevel) {
    const struct {
        const char* Fixture;
        std::vector<std::uint8_t> Formats; // outermost first, the CEA-708 decoder's own level last
        std::uint8_t Kind;                 // the CEA-708 detection kind and the CEA-608 carriage code
        std::vector<std::string> Streams;  // the Text streams, "Format ID"
    } cases[] = {
        {"avc-a53cc.ts",
         {orbicle::Stream_Format_MpegTs, orbicle::Stream_Format_MpegPs, 0x81, 0xF1, 0xF2},
         4,
         {"EIA-608 256-CC1", "EIA-708 256-1"}},
        {"m2v-a53cc.ts",
         {orbicle::Stream_Format_MpegTs, orbicle::Stream_Format_MpegPs, 0x80, 0xF1, 0xF2},
         0,
         {"EIA-608 256-CC1", "EIA-708 256-1"}},
        {"m2v-a53cc.mpg", {orbicle::Stream_Format_MpegPs, 0x80, 0xF1, 0xF2}, 0, {"EIA-608 224-CC1", "EIA-708 224-1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Fixture);
        framework_test::Event_Log log;
        const std::string bytes = trelvox_test::Read_Fixture(c.Fixture);
        std::vector<std::string> formats;
        const auto run_with = [&](auto& run) {
            log.Register(run.Config);
            run.Run(bytes);
            for (std::uint64_t k = 0; k < run.Parser.Count_Streams(orbicle::StreamKind::Text); ++k)
                formats.push_back(run.Field(orbicle::StreamKind::Text, "Format", k) + " " +
                                  run.Field(orbicle::StreamKind::Text, "ID", k));
        };
        if (c.Formats[0] == orbicle::Stream_Format_MpegTs) {
            trelvox_test::Container_Run<orbicle::File_MpegTs> run;
            run_with(run);
        } else {
            trelvox_test::Container_Run<orbicle::File_MpegPs> run;
            run_with(run);
        }
        EXPECT_EQ(formats, c.Streams);
        std::size_t displays = 0;
        for (const auto& event : log.Events) {
            if (event.Code != orbicle::Event_Code_Cea708_Caption) continue;
            ++displays;
            const auto& display = *reinterpret_cast<const orbicle::Eia708_Display_Event*>(event.Bytes.data());
            EXPECT_EQ(display.Detection_Kind, c.Kind);
            ASSERT_EQ(display.Header.Stream_Id_Depth, c.Formats.size());
            for (std::size_t level = 0; level < c.Formats.size(); ++level)
                EXPECT_EQ(display.Header.Stream_Id_Formats[level], c.Formats[level]) << level;
        }
        EXPECT_EQ(displays, 2u); // the window is shown with "H", then with "I"
        const auto* screen = log.Find(orbicle::Event_Code_Cea608_Caption);
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(reinterpret_cast<const orbicle::Eia608_Screen_Event*>(screen->Bytes.data())->Carriage_Code, c.Kind);
    }
}

// The sender aligns the caption events of a transport stream with its first video stream, which it learns from the
// PES level of the demux events (the PID at level 0, stream_id 0xE0 at level 1): a caption far ahead of the video
// goes out at the video's time instead of waiting for a reference that never comes.
TEST(CarrierLevels, TransportStreamCaptionIsAlignedWithTheVideo) {
    const Demux_All_On demux;
    trelvox_test::Container_Run<orbicle::File_MpegTs> run;
    framework_test::Event_Log log;
    log.Register(run.Config);
    run.Run(trelvox_test::Read_Fixture("ts-h264-ac3-aac-eac3.ts"));

    std::uint64_t video_pts = orbicle::Event_Value_Unknown;
    bool video_seen = false;
    for (const auto& event : log.Events) {
        if (event.Size < sizeof(orbicle::Event_Record_Header)) continue;
        orbicle::Event_Record_Header header;
        std::memcpy(&header, event.Bytes.data(), sizeof header);
        if (header.Stream_Id_Depth < 2 || header.Stream_Id_Formats[0] != orbicle::Stream_Format_MpegTs ||
            header.Stream_Id_Formats[1] != orbicle::Stream_Format_MpegPs || header.Stream_Ids[0] != 0x100)
            continue;
        video_seen = video_seen || header.Stream_Ids[1] == 0xE0;
        if (header.PTS != orbicle::Event_Value_Unknown) video_pts = header.PTS;
    }
    ASSERT_TRUE(video_seen);
    ASSERT_NE(video_pts, orbicle::Event_Value_Unknown);

    orbicle::Caption_Text_Event caption{};
    caption.Header.Code = orbicle::Event_Code_Caption;
    caption.Header.Record_Size = sizeof caption;
    caption.Header.Stream_Id_Depth = 2;
    caption.Header.Stream_Ids[0] = 0x101;
    caption.Header.Stream_Ids[1] = 0xBD;
    caption.Header.Stream_Id_Formats[0] = orbicle::Stream_Format_MpegTs;
    caption.Header.Stream_Id_Formats[1] = orbicle::Stream_Format_MpegPs;
    caption.Header.PTS = caption.Header.DTS = video_pts + 100000000000ULL;
    caption.Header.Frame_Number = caption.Header.PCR = caption.Header.Duration = orbicle::Event_Value_Unknown;
    caption.Content = u"x";
    const std::size_t before = log.Events.size();
    run.Config.Send_Event(nullptr, &caption, sizeof caption, u"ts-h264-ac3-aac-eac3.ts");
    ASSERT_EQ(log.Events.size(), before + 1);
    EXPECT_EQ(log.Events.back().Code, orbicle::Event_Code_Caption);
    EXPECT_EQ(framework_test::Event_Log::Read_U64(log.Events.back(), offsetof(orbicle::Event_Record_Header, PTS)),
              video_pts);
}

} // namespace carrier_levels_test
