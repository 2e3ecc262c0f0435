// CEA-608 captions of DV closed-caption packs, end to end through the list interface: DV files written by the
// project's DV writer, one caption pack per frame in DIF sequence 0, full parsing without the DV error analysis.
#include "parsers/text/File_Eia608.h"

#include "config/Analysis_Config.h"
#include "config/Event_Records.h"
#include "core/AnalysisList.h"
#include "framework/Framework_Test_Parsers.h"
#include "parsers/dv/File_DvDif.h"
#include "support/Dv_Writer.h"
#include "support/Eia608_Pairs.h"
#include "support/Scratch_Folder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace eia608_dv_test {

using orbicle::AnalysisList;
using orbicle::StreamKind;
using trelvox_test::Dv_Frame;
using trelvox_test::Dv_Stream_Options;
using trelvox_test::Dv_Writer;

namespace {

// Puts caption pairs into generated DV streams, one field 1 pair per frame, and checks the text
// streams, the general fields and the screen events that come out. The frame number is the clock:
// at 40 ms per frame, the pair at index k is at k x 40 ms, which is where the expected times come
// from. Most tests use Dv_Caption_Run, whose constructor writes the file, sets the options and
// opens it, so parsing is over before the first check. The jump test drives the DV parser directly
// instead, because it has to interrupt the stream between two frames.
vosk::WideString W(const std::string& text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

// Field-1 pairs by frame (7-bit values); later frames and field 2 carry null pairs.
std::vector<std::uint8_t> Dv_File(const std::vector<std::array<std::uint8_t, 2>>& field_1, std::uint64_t frames,
                                  bool caption_packs = true) {
    const Dv_Writer writer(Dv_Stream_Options{});
    return writer.Make_Stream(Dv_Frame{}, frames, [&](std::uint64_t n, Dv_Frame& frame) {
        // Leaves Caption as Dv_Frame{} set it, which is not the same as a pack of null pairs.
        if (!caption_packs) return;
        // Frames past the end of the list get the pair {0, 0}, so a stream can run longer than its
        // captions.
        const std::array<std::uint8_t, 2> pair = n < field_1.size() ? field_1[n] : std::array<std::uint8_t, 2>{};
        // The first two bytes belong to field 1 and the last two to field 2, whose 0x80 is a zero
        // with odd parity. The pair {0x14, 0x20} gives 0x94 0x20 0x80 0x80.
        frame.Caption = std::array<std::uint8_t, 4>{trelvox_test::Eia608_Parity(pair[0]),
                                                    trelvox_test::Eia608_Parity(pair[1]), 0x80, 0x80};
    });
}

// The pop-on caption "HI" on row 15, control pairs sent twice, one pair per frame from frame 0; EOC on frame 5.
const std::vector<std::array<std::uint8_t, 2>> Pop_On_Hi = {{0x14, 0x20}, {0x14, 0x20}, {0x14, 0x70}, {0x14, 0x70},
                                                            {'H', 'I'},   {0x14, 0x2F}, {0x14, 0x2F}};

// The order of the members matters: List is declared last and destroyed first, while the folder
// with the open file and the log that receives its events still exist. The log's address is handed
// out in the constructor, so the object must stay where it was built.
struct Dv_Caption_Run {
    trelvox_test::Scratch_Folder Folder;
    framework_test::Event_Log Log;
    AnalysisList List;

    explicit Dv_Caption_Run(const std::vector<std::uint8_t>& dv) {
        const std::string path = Folder.Write("captions.dv", dv);
        // Full parsing, because the event and line counts are expected to cover the whole file.
        EXPECT_EQ(List.Set_Option(u"ParseSpeed", u"1"), u"");
        EXPECT_EQ(List.Set_Option(u"File_DvDif_Analysis", u"0"), u"");
        // The callback and its log travel as decimal addresses inside an option string, which must
        // be set before Open since the events are sent during parsing.
        const std::string registration =
            "CallBack=memory://" +
            std::to_string(reinterpret_cast<std::uintptr_t>(&framework_test::Event_Log::Receive)) +
            ";UserHandler=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(&Log));
        EXPECT_EQ(List.Set_Option(u"File_Event_CallBackFunction", W(registration)), u"");
        // GoogleTest's fatal checks can't be used in a constructor, so a failure here is reported
        // but the test body still runs.
        EXPECT_EQ(List.Open(W(path)), 1u);
    }

    std::string Field(StreamKind kind, const char* name, std::uint64_t position = 0) {
        return List.Get_Field(0, kind, position, W(name)).Encode_Utf8();
    }
};

TEST(Eia608Dv, PopOnCaptionOfFieldOneIsTheOnlyTextStream) {
    Dv_Caption_Run run(Dv_File(Pop_On_Hi, 30));
    EXPECT_EQ(run.Field(StreamKind::General, "Format"), "DV");
    // Field 2 carries null pairs in every frame, and these must not create a stream of their own.
    ASSERT_EQ(run.List.Get_Stream_Count(0, StreamKind::Text), 1u);
    EXPECT_EQ(run.Field(StreamKind::Text, "Format"), "EIA-608");
    EXPECT_EQ(run.Field(StreamKind::Text, "ID"), "CC1");
    EXPECT_EQ(run.Field(StreamKind::Text, "CaptionServiceName"), "CC1");
    EXPECT_EQ(run.Field(StreamKind::Text, "Events_PopOn"), "1");
    EXPECT_EQ(run.Field(StreamKind::Text, "Events_Total"), "1");
    EXPECT_EQ(run.Field(StreamKind::Text, "Lines_Count"), "1");
    EXPECT_EQ(run.Field(StreamKind::Text, "FirstDisplay_Type"), "PopOn");
    // Counted from the first command on frame 0 to the first EOC on frame 5; at 40 ms per frame
    // this is also the 200.000 below.
    EXPECT_EQ(run.Field(StreamKind::Text, "FirstDisplay_Delay_Frames"), "5");
    EXPECT_EQ(run.Field(StreamKind::Text, "Duration_Start"), "200.000");
    EXPECT_EQ(run.Field(StreamKind::Text, "Duration_Start_Command"), "0.000");
    // The caption decoder's duration, once: the DV stream's duration from its bit rate is not added to it.
    EXPECT_EQ(run.Field(StreamKind::Text, "Duration"), run.Field(StreamKind::Video, "Duration"));
    EXPECT_EQ(run.Field(StreamKind::Text, "Duration").find(" / "), std::string::npos);
}

TEST(Eia608Dv, ScreenEventCarriesTheDvCarriageAndTheServiceNumber) {
    Dv_Caption_Run run(Dv_File(Pop_On_Hi, 12));
    std::vector<const framework_test::Event_Log::Event*> screens;
    for (const auto& event : run.Log.Events)
        if (event.Code == orbicle::Event_Code_Cea608_Caption) screens.push_back(&event);
    // EOC is sent on frames 5 and 6 but gives one event. If the repetition were obeyed, it would
    // swap the two caption memories again and take the text off the screen.
    ASSERT_EQ(screens.size(), 1u);
    // Checked before the cast below, which reads the raw bytes as a complete screen record.
    ASSERT_EQ(screens[0]->Size, 1792u);
    const auto& screen = *reinterpret_cast<const orbicle::Eia608_Screen_Event*>(screens[0]->Bytes.data());
    // Rows are counted from 0, so index 14 is row 15; the string ends at the first empty cell.
    EXPECT_EQ(std::u16string(screen.Screen_Characters[14]), u"HI");
    EXPECT_EQ(screen.Field_Number, 1);
    EXPECT_EQ(screen.Carriage_Code, 5);
    EXPECT_EQ(screen.Service_Number, 1);
    const std::uint64_t depth = screen.Header.Stream_Id_Depth;
    // Keeps depth - 2 from wrapping below zero. The last level of the path is the caption service,
    // the one before it the DV parser.
    ASSERT_GE(depth, 2u);
    EXPECT_EQ(screen.Header.Stream_Ids[depth - 1], 1u);
    EXPECT_EQ(screen.Header.Stream_Id_Formats[depth - 1], 0xF0);
    EXPECT_EQ(screen.Header.Stream_Id_Formats[depth - 2], orbicle::Stream_Format_DvDif);
    // In nanoseconds: 5 frames x 40 ms = 200 ms.
    EXPECT_EQ(screen.Header.DTS, 200000000u);
}

// Roll-up, paint-on and XDS in one file; the statistics cover every frame, after the stream was described.
TEST(Eia608Dv, RollUpPaintOnAndXdsOverTheWholeFile) {
    std::vector<std::array<std::uint8_t, 2>> pairs = {
        // Content advisory TV-14 (V), then the programme's name.
        {0x01, 0x05},
        {0x48, 0x65},
        {0x0F, 0x00},
        {0x01, 0x03},
        {'N', 'e'},
        {'w', 's'},
        {0x0F, 0x00},
        // Paint-on on CC1, then a move to another row.
        {0x14, 0x29},
        {0x14, 0x29},
        {0x14, 0x70},
        {0x14, 0x70},
        {'P', 'O'},
        {0x14, 0x50},
        {0x14, 0x50},
    };
    // The 14 pairs above take frames 0 to 13; null pairs fill frames 14 to 39, so the second
    // service first appears well into the stream.
    pairs.resize(40, {0, 0});
    // From frame 40: roll-up on CC2, three lines.
    for (const std::array<std::uint8_t, 2> pair : std::vector<std::array<std::uint8_t, 2>>{{0x1C, 0x25},
                                                                                           {0x1C, 0x25},
                                                                                           {0x1C, 0x70},
                                                                                           {0x1C, 0x70},
                                                                                           {'A', 'B'},
                                                                                           {0x1C, 0x2D},
                                                                                           {0x1C, 0x2D},
                                                                                           {'C', 'D'},
                                                                                           {0x1C, 0x2D},
                                                                                           {0x1C, 0x2D},
                                                                                           {'E', 'F'},
                                                                                           {0x1C, 0x2D},
                                                                                           {0x1C, 0x2D}})
        pairs.push_back(pair);
    // 40 + 13 = 53 pairs, so the last 7 of the 60 frames carry null pairs.
    Dv_Caption_Run run(Dv_File(pairs, 60));
    // The rating and the title come from XDS packets in the same field and describe the programme,
    // so they go to the General stream and create no text stream.
    EXPECT_EQ(run.Field(StreamKind::General, "LawRating"), "TV-14 (V)");
    EXPECT_EQ(run.Field(StreamKind::General, "Title"), "News");
    ASSERT_EQ(run.List.Get_Stream_Count(0, StreamKind::Text), 2u);
    EXPECT_EQ(run.Field(StreamKind::Text, "ID", 0), "CC1");
    // The preamble for another row, {0x14, 0x50}, closes the paint-on event; its repetition adds
    // none.
    EXPECT_EQ(run.Field(StreamKind::Text, "Events_PaintOn", 0), "1");
    EXPECT_EQ(run.Field(StreamKind::Text, "FirstDisplay_Type", 0), "PaintOn");
    EXPECT_EQ(run.Field(StreamKind::Text, "ID", 1), "CC2");
    // Three carriage returns, each sent twice and counted once.
    EXPECT_EQ(run.Field(StreamKind::Text, "Events_RollUp", 1), "3");
    EXPECT_EQ(run.Field(StreamKind::Text, "FirstDisplay_Type", 1), "RollUp");
    // The code 0x25 opens a window of two rows, so although three lines of text are sent, at most
    // two are on screen together.
    EXPECT_EQ(run.Field(StreamKind::Text, "Lines_MaxCountPerEvent", 1), "2");
}

// A jump in the DV stream reaches the caption decoders: their screens are cleared and the event counts, which no
// longer cover the whole stream, are not given.
TEST(Eia608Dv, JumpInTheDvStreamStopsTheEventCounts) {
    const std::vector<std::uint8_t> dv = Dv_File(Pop_On_Hi, 12);
    orbicle::Analysis_Config config;
    framework_test::Event_Log log;
    log.Register(config);
    config.Set_File_ParseSpeed(1.0F);
    config.Set_File_DvDif_Analysis(false);
    orbicle::File_DvDif parser;
    parser.Attach_Analysis(&config, nullptr);
    parser.Open_Input(dv.size());
    // A DV frame here is 144000 bytes, so the first part is frames 0 to 7 and includes both EOC
    // pairs; the caption is on screen before the jump. The cut falls on a frame boundary, and the
    // four frames left carry null pairs.
    const std::size_t half = 8 * 144000;
    parser.Feed_Buffer(dv.data(), half);
    ASSERT_EQ(log.Count(orbicle::Event_Code_Cea608_Caption), 1u);
    // Must come between the two feeds: it stands for a seek by the caller, although the bytes that
    // follow are in fact contiguous.
    parser.Resync_After_Jump();
    parser.Feed_Buffer(dv.data() + half, dv.size() - half);
    parser.Finalize_Input();
    // Still one: clearing the screens at the jump sends no event of its own.
    EXPECT_EQ(log.Count(orbicle::Event_Code_Cea608_Caption), 1u);
    ASSERT_EQ(parser.Count_Streams(StreamKind::Text), 1u);
    EXPECT_EQ(parser.Query_Field_By_Name(StreamKind::Text, 0, "ID").Encode_Utf8(), "CC1");
    EXPECT_EQ(parser.Query_Field_By_Name(StreamKind::Text, 0, "Events_Total").Encode_Utf8(), "");
    // The first display was seen before the jump, so its time stays valid when the totals are
    // dropped.
    EXPECT_EQ(parser.Query_Field_By_Name(StreamKind::Text, 0, "Duration_Start").Encode_Utf8(), "200.000");
}

} // namespace

} // namespace eia608_dv_test
