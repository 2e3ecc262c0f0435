// The committed caption and subtitle fixtures read as a user reads them (the whole library, default parse speed).
// Captions in video: the same pop-on captions ("HELLO WORLD" shown at frame 44, "BYE" at frame 100, the screen erased
// at frame 150, 30000/1001 frames a second) carried by MPEG-2 video and AVC in every container, their times, counts
// and carriage, and the times of their screen events, by carrier and container in one table. Subtitle files: SubRip
// and WebVTT cues in time order, EBU STL subtitles over extension blocks, TTML as EBU-TT writes it.
#include "config/Event_Records.h"
#include "core/AnalysisList.h"
#include "parsers/text/File_Eia608.h"
#include "support/File_Bytes.h"
#include "support/Scratch_Folder.h"
#include "support/Stl_Writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace caption_fixtures_test {

using orbicle::AnalysisList;
using orbicle::StreamKind;

namespace {

vosk::WideString W(const std::string& text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

std::int64_t Milliseconds(std::uint64_t ns) {
    return ns == orbicle::No_Value ? -1 : static_cast<std::int64_t>((ns + 500000) / 1000000);
}

// A caption text event: times in milliseconds (rounded; -1 when unknown) and the text.
struct Text_Event {
    std::int64_t Pts_Ms;
    std::int64_t Duration_Ms;
    std::u16string Text;
    bool operator==(const Text_Event&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Text_Event& event) {
    vosk::WideString text(event.Text.c_str());
    return out << "{" << event.Pts_Ms << ", " << event.Duration_Ms << ", \"" << text.Encode_Utf8() << "\"}";
}

// A file opened by the library with an event callback: its fields, the times of its CEA-608 screen events and its
// caption text events (texts copied while the record is valid, in the callback).
struct Library_Run {
    AnalysisList List;
    std::vector<std::int64_t> Screen_Times_Ms;
    std::vector<std::pair<std::int64_t, std::uint64_t>> Screens; // time (ms) and frame number of each screen event
    std::vector<Text_Event> Text_Events;

    static void Receive(const unsigned char* record, std::uint64_t size, std::uint64_t handle) {
        auto* self = reinterpret_cast<Library_Run*>(handle);
        std::uint32_t code = 0;
        std::memcpy(&code, record, sizeof code);
        if (code == orbicle::Event_Code_Cea608_Caption && size == sizeof(orbicle::Eia608_Screen_Event)) {
            orbicle::Event_Record_Header header;
            std::memcpy(&header, record, sizeof header);
            self->Screen_Times_Ms.push_back(Milliseconds(header.PTS));
            self->Screens.emplace_back(Milliseconds(header.PTS), header.Frame_Number);
        } else if (code == orbicle::Event_Code_Caption && size == sizeof(orbicle::Caption_Text_Event)) {
            orbicle::Caption_Text_Event event;
            std::memcpy(&event, record, sizeof event);
            self->Text_Events.push_back({Milliseconds(event.Header.PTS), Milliseconds(event.Header.Duration),
                                         event.Content ? std::u16string(event.Content) : u"<null>"});
        }
    }

    explicit Library_Run(const std::string& path, const char16_t* parse_speed = nullptr,
                         const char16_t* probe_caption = nullptr) {
        if (parse_speed) {
            EXPECT_EQ(List.Set_Option(u"File_ParseSpeed", parse_speed), u"");
        }
        if (probe_caption) {
            EXPECT_EQ(List.Set_Option(u"File_ProbeCaption", probe_caption), u"");
        }
        const std::string registration =
            "CallBack=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(&Library_Run::Receive)) +
            ";UserHandler=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(this));
        EXPECT_EQ(List.Set_Option(u"File_Event_CallBackFunction", W(registration)), u"");
        EXPECT_EQ(List.Open(W(path)), 1u) << path;
    }

    std::string Field(StreamKind kind, const char* name) { return List.Get_Field(0, kind, 0, W(name)).Encode_Utf8(); }
};

std::string Fixture(const std::string& name) {
    return std::string(TRELVOX_FIXTURES) + "/" + name;
}

} // namespace

// Every carrier and container gives the captions the presentation times of the frames that carry them, from the
// video's first presentation time: in MPEG-TS (decoding from 1.4 s) and MPEG-PS (from 0.5 s) the first picture's
// PTS, one frame after its decoding time for ffmpeg's MPEG-2 with B pictures and two for x264's B pyramid (the
// captions were once timed from the first decoding time, that delay early: ffprobe shows frame 44 at 2.901500 in
// m2v-608.ts and 2.934867 in avc-608.ts); else 0. The frame number of the first caption is its frame's, counted from
// the stream's first picture where the container numbers no frames (MPEG-TS, MPEG-PS). AVC codes B pictures but in
// avc-608-ip.mp4.
TEST(CaptionFixtures, TimesAndCountsOfCaptionsInVideoByCarrierAndContainer) {
    const struct {
        const char* Name;
        const char* Muxing_Mode;
        const char* Start_Command; // RCL at frame 20
        const char* Start;         // EOC at frame 44
        const char* End;           // EDM at frame 150
        const char* End_Command;   // its repetition at frame 151
        const char* First_Frame;
        std::uint64_t Origin_Us; // the first picture's presentation time
    } cases[] = {
        {"m2v-608.ts", "A/53 / DTVCC Transport", "2100.700", "2901.500", "6438.367", "6471.733", "44", 1433367},
        {"m2v-608.vob", "A/53 / DTVCC Transport", "1200.700", "2001.500", "5538.367", "5571.733", "44", 533367},
        {"m2v-608.mp4", "A/53 / DTVCC Transport", "667.333", "1468.133", "5005.000", "5038.367", "44", 0},
        {"m2v-608.mov", "A/53 / DTVCC Transport", "667.333", "1468.133", "5005.000", "5038.367", "44", 0},
        {"m2v-608.mkv", "A/53 / DTVCC Transport", "667.333", "1468.133", "5005.000", "5038.367", "44", 0},
        {"m2v-608.mxf", "A/53 / DTVCC Transport", "667.333", "1468.133", "5005.000", "5038.367", "44", 0},
        {"avc-608.ts", "SCTE 128 / DTVCC Transport", "2134.067", "2934.867", "6471.733", "6505.100", "44", 1466733},
        {"avc-608.vob", "SCTE 128 / DTVCC Transport", "1234.067", "2034.867", "5571.733", "5605.100", "44", 566733},
        {"avc-608.mp4", "SCTE 128 / DTVCC Transport", "667.333", "1468.133", "5005.000", "5038.367", "44", 0},
        {"avc-608.mov", "SCTE 128 / DTVCC Transport", "667.333", "1468.133", "5005.000", "5038.367", "44", 0},
        {"avc-608.mkv", "SCTE 128 / DTVCC Transport", "667.333", "1468.133", "5005.000", "5038.367", "44", 0},
        {"avc-608.mxf", "SCTE 128 / DTVCC Transport", "667.333", "1468.133", "5005.000", "5038.367", "44", 0},
        {"avc-608-ip.mp4", "SCTE 128 / DTVCC Transport", "667.333", "1468.133", "5005.000", "5038.367", "44", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Library_Run run(Fixture(c.Name));
        ASSERT_EQ(run.List.Get_Stream_Count(0, StreamKind::Text), 1u);
        const std::pair<const char*, const char*> expected[] = {
            {"Format", "EIA-608"},
            {"MuxingMode", c.Muxing_Mode},
            {"Duration_Start_Command", c.Start_Command},
            {"Duration_Start", c.Start},
            {"Duration_End", c.End},
            {"Duration_End_Command", c.End_Command},
            {"Duration_Start2End", "3536.867"},
            {"FirstDisplay_Delay_Frames", c.First_Frame},
            {"FirstDisplay_Type", "PopOn"},
            {"Events_Total", "2"},
            {"Events_PopOn", "2"},
            {"Lines_Count", "2"},
            {"Lines_MaxCountPerEvent", "1"},
            {"Lines_MaxCharacterCount", "11"},
        };
        for (const auto& [name, value] : expected)
            EXPECT_EQ(run.Field(StreamKind::Text, name), value) << name;
        // The video's delay is the same first presentation time (AVC of x264's B pyramid in MPEG-PS was once 0).
        if (c.Origin_Us != 0) {
            EXPECT_EQ(std::llround(std::stod("0" + run.Field(StreamKind::Video, "Delay")) * 1000),
                      static_cast<long long>(c.Origin_Us));
        }
        // The screen events: "HELLO WORLD" shown, "BYE" shown, the screen erased, each at its frame's time.
        std::vector<std::int64_t> shown;
        for (const std::uint64_t frame : {44, 100, 150})
            shown.push_back(Milliseconds(c.Origin_Us * 1000 + frame * 1001000000 / 30));
        EXPECT_EQ(run.Screen_Times_Ms, shown);
    }
}

// A 40 s stream of 13 pop-on captions (one every 3 s) that the default parse speed reads in part: MP4 and the raw
// stream up to the frames the video parser needs, MPEG-TS its start, a window in the middle and its end. Whatever
// the container, the totals and the end times are left out then, while the start, the first caption's frame and
// the format stay; read whole, every container gives the totals. Every screen shown in the part read has the time
// and the frame number it has when the stream is read whole, after the transport stream's jumps too.
TEST(CaptionFixtures, CaptionsOfAStreamReadInPart) {
    const struct {
        const char* Name;
        const char* Start;
        const char* End;
        bool Jumps;              // screens after the part read first
        std::uint64_t Origin_Us; // the first picture's presentation time
    } cases[] = {
        // The AVC caption clock adds each picture's duration in whole nanoseconds (33366667 for 1001/30000 s): at
        // frame 1154 it is 0.4 us late, 38505.1337 ms for 38505.1333 (a 32-bit float once hid it in its 4 us steps).
        {"avc-608-long.mp4", "1468.133", "38505.134", false, 0},
        {"avc-608-long.h264", "1468.133", "38505.134", false, 0},
        {"avc-608-long.ts", "2934.867", "39971.867", true, 1466733},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Library_Run part(Fixture(c.Name));
        Library_Run whole(Fixture(c.Name), u"1");
        ASSERT_EQ(part.List.Get_Stream_Count(0, StreamKind::Text), 1u);
        for (const char* name :
             {"Events_Total", "Events_PopOn", "Lines_Count", "Lines_MaxCountPerEvent", "Lines_MaxCharacterCount",
              "Duration_End", "Duration_End_Command", "Duration_Start2End"})
            EXPECT_EQ(part.Field(StreamKind::Text, name), "") << name;
        const std::pair<const char*, const char*> kept[] = {{"Format", "EIA-608"},
                                                            {"Duration_Start", c.Start},
                                                            {"FirstDisplay_Delay_Frames", "44"},
                                                            {"FirstDisplay_Type", "PopOn"}};
        for (const auto& [name, value] : kept) {
            EXPECT_EQ(part.Field(StreamKind::Text, name), value) << name;
            EXPECT_EQ(whole.Field(StreamKind::Text, name), value) << name;
        }
        EXPECT_EQ(whole.Field(StreamKind::Text, "Events_Total"), "13");
        EXPECT_EQ(whole.Field(StreamKind::Text, "Events_PopOn"), "13");
        EXPECT_EQ(whole.Field(StreamKind::Text, "Duration_End"), c.End);

        // The whole stream: each caption at 44 + 90 k frames, the erasure 30 frames after the last, each at its
        // frame's presentation time.
        ASSERT_EQ(whole.Screens.size(), 14u);
        for (std::size_t k = 0; k < whole.Screens.size(); ++k) {
            const std::uint64_t frame = k < 13 ? 44 + 90 * k : 44 + 90 * 12 + 30;
            EXPECT_EQ(whole.Screens[k].second, frame) << k;
            EXPECT_EQ(whole.Screens[k].first, Milliseconds(c.Origin_Us * 1000 + frame * 1001000000 / 30)) << k;
        }
        ASSERT_FALSE(part.Screens.empty());
        std::size_t after_jump = 0;
        for (const auto& screen : part.Screens) {
            EXPECT_NE(std::find(whole.Screens.begin(), whole.Screens.end(), screen), whole.Screens.end())
                << screen.first << " ms, frame " << screen.second;
            if (screen.second > 600) ++after_jump;
        }
        EXPECT_EQ(after_jump != 0, c.Jumps);
    }
}

// A transport stream cut between two IDR pictures, as a recording begins: the pictures before the first sequence
// parameter set are passed over, and the captions start at the first IDR picture, each at its frame's presentation
// time (the time of a unit read before the parameter sets was kept for the IDR picture's access unit: every caption
// of the cut at packet 300 was 81 frames early).
TEST(CaptionFixtures, CaptionsOfATransportStreamCutBetweenIdrPictures) {
    const std::vector<std::uint8_t> whole = trelvox_test::Read_File_Vector(Fixture("avc-608-long.ts"));
    ASSERT_GT(whole.size(), 700u * 188);
    trelvox_test::Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    // x264 put IDR pictures at frames 0, 250, 500 ...: the cuts begin before the one of frame 250 and of frame 500.
    for (const auto& [packets, first_caption] : {std::pair{300u, 3u}, std::pair{700u, 6u}}) {
        SCOPED_TRACE(packets);
        const std::string path =
            folder.Write("cut.ts", std::vector<std::uint8_t>(whole.begin() + packets * 188, whole.end()));
        Library_Run run(path, u"1");
        std::vector<std::int64_t> shown;
        for (std::uint64_t k = first_caption; k <= 13; ++k) {
            const std::uint64_t frame = k < 13 ? 44 + 90 * k : 44 + 90 * 12 + 30;
            shown.push_back(Milliseconds(1466733000 + frame * 1001000000 / 30));
        }
        EXPECT_EQ(run.Screen_Times_Ms, shown);
    }
}

// An MXF file read at a low parse speed is left after its first pictures; the caption probe then goes back into the
// essence from a share of it, landing inside an edit unit, and the video parser finds its way again some elements
// later (MPEG-2 video at its next sequence header). Every screen after the jump is at its own frame's time and
// number: the elements passed over keep their own edit units' times (the screens of m2v-608.mxf were 10 to 13
// frames early, the time of the unit jumped into given to every element up to the sequence header). AVC in MXF, a
// container of decoding times only, has no presentation time after the jump before an IDR picture (avc-608.mxf has
// only its first): no screen is sent rather than one a frame off (frames 101 and 151 from 30 %).
TEST(CaptionFixtures, CaptionsAfterTheMxfCaptionProbesJump) {
    const std::vector<std::pair<std::int64_t, std::uint64_t>> program = {{1468, 44}, {3337, 100}, {5005, 150}};
    for (const char* name : {"m2v-608.mxf", "avc-608.mxf"})
        for (const char16_t* probe : {u"10%", u"20%", u"30%", u"40%"}) {
            SCOPED_TRACE(std::string(name) + " from " + vosk::WideString(probe).Encode_Utf8());
            Library_Run run(Fixture(name), u"0.2", probe);
            for (const auto& screen : run.Screens)
                EXPECT_NE(std::find(program.begin(), program.end(), screen), program.end())
                    << screen.first << " ms, frame " << screen.second;
            if (std::string(name) == "m2v-608.mxf") {
                EXPECT_EQ(run.Screens, decltype(program)(program.begin() + 1, program.end()));
            }
        }
}

// A caption probe over the whole essence ("0+100%") after a first pass that stopped after the first pictures reads
// on where that pass stopped: the video parser goes on with the pictures it holds for reordering, so every screen is
// sent at its own time, the caption that straddles the stop included (avc-608-hi-bf3.mxf: "HI" loaded from frame 0
// and shown at frame 5 with three B pictures, the stop after frame 1), and with every element given to the decoder
// the totals are those of the whole read. Once, the parsers were reset at the jump to the footer: no caption after
// it, and no totals. A probe over part of the essence still leaves the totals out.
TEST(CaptionFixtures, MxfCaptionProbeOverTheWholeEssence) {
    for (const char* name : {"avc-608-hi-bf3.mxf", "avc-608.mxf", "m2v-608.mxf"}) {
        SCOPED_TRACE(name);
        Library_Run whole(Fixture(name), u"1");
        Library_Run probed(Fixture(name), u"0.2", u"0+100%");
        ASSERT_FALSE(whole.Screens.empty());
        EXPECT_EQ(probed.Screens, whole.Screens);
        ASSERT_EQ(probed.List.Get_Stream_Count(0, StreamKind::Text), whole.List.Get_Stream_Count(0, StreamKind::Text));
        for (const char* field : {"Events_Total", "Events_PopOn", "Duration_Start", "Duration_End", "Lines_Count"})
            EXPECT_EQ(probed.Field(StreamKind::Text, field), whole.Field(StreamKind::Text, field)) << field;
        EXPECT_NE(probed.Field(StreamKind::Text, "Events_Total"), "");
    }
    Library_Run part(Fixture("avc-608.mxf"), u"0.2", u"0+50%");
    EXPECT_EQ(part.Field(StreamKind::Text, "Duration_Start"), "1468.133");
    EXPECT_EQ(part.Field(StreamKind::Text, "Events_Total"), "");
    EXPECT_EQ(part.Field(StreamKind::Text, "Duration_End"), "");
}

// Cues in time order: the screen after each change, a clearing record only when nothing is left on screen, and no
// duration below 0.
TEST(CaptionFixtures, SubRipAndWebVttCuesInTimeOrder) {
    const std::vector<Text_Event> overlapping = {
        {0, 5000, u"A"}, {5000, 5000, u"A\r\nB"}, {10000, 5000, u"B"}, {15000, 0, u""}};
    const struct {
        const char* Name;
        std::vector<Text_Event> Events;
    } cases[] = {
        {"backwards.srt",
         {{1000, 1000, u"First"},
          {2000, 0, u""},
          {5000, 0, u"Backwards"},
          {5000, 0, u""},
          {6000, 1000, u"Last"},
          {7000, 0, u""}}},
        {"overlap.srt", overlapping},
        {"overlap.vtt", overlapping},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Library_Run run(Fixture(c.Name));
        EXPECT_EQ(run.Text_Events, c.Events);
    }
    Library_Run overlap(Fixture("overlap.srt"));
    EXPECT_EQ(overlap.Field(StreamKind::Text, "Events_Total"), "3");
    EXPECT_EQ(overlap.Field(StreamKind::Text, "Events_MinDuration"), "5000");
}

// WebVTT in Matroska under the CodecID of the Matroska codec mapping (mkvmerge) and under WebM's (ffmpeg).
TEST(CaptionFixtures, WebVttInMatroska) {
    for (const auto& [name, codec_id] :
         {std::pair{"vtt-mkvmerge.mks", "S_TEXT/WEBVTT"}, std::pair{"vtt-ffmpeg.mks", "D_WEBVTT/SUBTITLES"}}) {
        SCOPED_TRACE(name);
        Library_Run run(Fixture(name));
        EXPECT_EQ(run.Field(StreamKind::Text, "Format"), "WebVTT");
        EXPECT_EQ(run.Field(StreamKind::Text, "CodecID"), codec_id);
    }
}

// A subtitle over extension blocks is one event; a user data block sends none; a clearing event comes only when the
// next subtitle begins after the last one ended; a time code out before the time code in lasts 0.
TEST(CaptionFixtures, EbuStlSubtitlesOverExtensionBlocks) {
    namespace sw = stl_writer;
    const sw::Time t1{0, 0, 1, 0}, t2{0, 0, 2, 0}, t3{0, 0, 3, 0}, t4{0, 0, 4, 0}, t6{0, 0, 6, 0}, t7{0, 0, 7, 0};
    const std::string file = sw::Gsi({{"TCP", "00000000"}, {"TNB", "00005"}, {"TNS", "00004"}}) +
                             sw::Tti(t1, t3, "Part one\x8A", 20, 0, 0, 1) + sw::Tti(t1, t3, "Part two", 20, 0, 255, 1) +
                             sw::Tti(t2, t4, "user data", 20, 0, 0xFE, 2) + sw::Tti(t2, t4, "Over", 20, 0, 255, 3) +
                             sw::Tti(t7, t6, "Backwards", 20, 0, 255, 4);
    trelvox_test::Scratch_Folder folder;
    Library_Run run(folder.Write("blocks.stl", std::vector<std::uint8_t>(file.begin(), file.end())));
    EXPECT_EQ(run.Field(StreamKind::General, "Format"), "N19");
    const std::vector<Text_Event> expected = {
        {1000, 2000, u"Part one\r\nPart two"}, {2000, 2000, u"Over"}, {4000, 3000, u""}, {7000, 0, u"Backwards"}};
    EXPECT_EQ(run.Text_Events, expected);
    EXPECT_EQ(run.Field(StreamKind::Text, "Lines_Count"), "4");
    EXPECT_EQ(run.Field(StreamKind::Text, "Lines_MaxCountPerEvent"), "2");
}

// TTML as EBU-TT writes it (every element under the "tt:" prefix) gives what the same document without prefixes
// gives; times count on the body, nested divisions and spans, each from its parent's begin, in clock and offset
// forms.
TEST(CaptionFixtures, TtmlAsWritten) {
    Library_Run prefixed(Fixture("ebutt.ttml"));
    Library_Run plain(Fixture("ebutt-plain.ttml"));
    for (const char* name :
         {"Format", "Format_Profile", "Duration", "Duration_Start", "Duration_End", "FrameRate", "Language",
          "Events_Total", "Lines_Count", "Lines_MaxCountPerEvent", "Lines_MaxCharacterCount"})
        EXPECT_EQ(prefixed.Field(StreamKind::Text, name), plain.Field(StreamKind::Text, name)) << name;
    EXPECT_EQ(prefixed.Field(StreamKind::Text, "Format_Profile"), "EBU-TT");
    EXPECT_EQ(prefixed.Field(StreamKind::Text, "Duration_Start"), "1000");
    EXPECT_EQ(prefixed.Field(StreamKind::Text, "Lines_Count"), "3");
    const std::vector<Text_Event> events = {
        {1000, 1500, u"Hello\r\nworld"}, {2500, 0, u""}, {3000, 1000, u"Second line"}, {4000, 0, u""}};
    EXPECT_EQ(prefixed.Text_Events, events);
    EXPECT_EQ(plain.Text_Events, events);

    // Body 10 s, division 2 s, paragraphs 0.5 s + 1.5 s and 75 frames (3 s) to 4 s, a division at 6 s whose
    // paragraph's span shows from 500 ms to 1 s.
    Library_Run nested(Fixture("nested.ttml"));
    EXPECT_EQ(nested.Field(StreamKind::Text, "Duration_Start"), "10000");
    EXPECT_EQ(nested.Field(StreamKind::Text, "Duration_End"), "19000");
    EXPECT_EQ(nested.Field(StreamKind::Text, "Duration"), "9000");
    EXPECT_EQ(nested.Field(StreamKind::Text, "Events_Total"), "3");
    const std::vector<Text_Event> nested_events = {
        {12500, 1500, u"First"}, {14000, 0, u""}, {15000, 1000, u"Second"}, {16000, 0, u""}};
    EXPECT_EQ(nested.Text_Events, nested_events);
}

} // namespace caption_fixtures_test
