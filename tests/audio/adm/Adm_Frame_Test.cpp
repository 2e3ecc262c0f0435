// S-ADM frames: the frame header read into the model, the summary fields of the frame timing, the type and time
// reference checks, the transport track checks, and a long stream of frames judged frame by frame.
#include "parsers/audio/adm/Adm_State.h"
#include "parsers/audio/adm/File_Adm.h"

#include "support/Parser_Run.h"
#include "support/Sub_Parser_Feed.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace adm_frame_test {

using orbicle::Adm_Item;
using orbicle::File_Adm;
using orbicle::StreamKind;
using Adm_Run = trelvox_test::Container_Run<File_Adm>;
constexpr StreamKind A = StreamKind::Audio;

// The header goes into frameHeader and the body behind the audioProgramme. The version attribute
// is passed as whole text, so a caller can add attributes to frame or, with an empty string, leave
// the version out. The result ends with the closing frame tag, which
// ReadsTheSameInBuffersOfEverySize cuts off again.
std::string Frame(const std::string& header, const std::string& body = "",
                  const std::string& version = "version=\"ITU-R_BS.2125-1\"") {
    return "<?xml version=\"1.0\"?><frame " + version + "><frameHeader>" + header +
           "</frameHeader><audioFormatExtended version=\"ITU-R_BS.2076-2\"><audioProgramme audioProgrammeID="
           "\"APR_1001\" audioProgrammeName=\"Main\"/>" +
           body + "</audioFormatExtended></frame>";
}

std::string Format(const std::string& attributes, const std::string& children = "") {
    return "<frameFormat frameFormatID=\"FF_00000001\" " + attributes + ">" + children + "</frameFormat>";
}

// Every message of the model as stored (path messages) or as its code (coded messages: "#" and the kind byte).
std::vector<std::string> Messages(const File_Adm& parser) {
    std::vector<std::string> out;
    for (const auto& kind : parser.Get_State()->Kinds)
        for (const Adm_Item& item : kind.Items)
            for (const auto& lists : item.Messages)
                for (const auto& list : lists)
                    for (const auto& message : list)
                        out.push_back(message);
    return out;
}

// Counts messages that hold the part, not how often it occurs within one. Coded messages start
// with a zero byte, so a coded part is built with an explicit length; made from a bare literal,
// the string would end before its first byte.
std::size_t Count_With(const std::vector<std::string>& messages, const std::string& part) {
    std::size_t count = 0;
    for (const std::string& m : messages)
        count += m.find(part) != std::string::npos;
    return count;
}

// The ADM parser as a carried stream's sub-parser: one document per buffer.
struct Sub_Run : sub_parser_feed::Sub_Parser_Feed {
    explicit Sub_Run(const std::vector<std::string>& documents) : Sub_Parser_Feed(std::make_unique<File_Adm>()) {
        // The frames must all be fed before Finish; the fields are read only after both, so a test
        // sees the stream at its end.
        Frames(documents);
        Finish();
    }
    File_Adm& Adm() { return static_cast<File_Adm&>(*Sub); }
};

TEST(AdmFrame, TimingFields) {
    const std::string twenty = Frame(Format("start=\"00:00:00.00000\" duration=\"00:00:00.02000\" type=\"full\" "
                                            "flowID=\"Flow 1\""));
    Adm_Run file;
    file.Run(twenty);
    EXPECT_EQ(file.Field(A, "Metadata_Format"), "S-ADM, Version 1 / ADM, Version 2");
    EXPECT_EQ(file.Field(A, "Duration"), "20");
    EXPECT_EQ(file.Field(A, "TimeCode_FirstFrame"), "00:00:00.00000");
    EXPECT_EQ(file.Field(A, "Metadata_Format_Type"), "full");
    EXPECT_EQ(file.Field(A, "FlowID"), "Flow 1");

    // Carried: a frame rate, the mean of the first five durations; the first non-empty texts are kept.
    std::vector<std::string> frames(5, twenty);
    // Three frames of 40 ms with other texts follow the five of 20 ms. Were they averaged in, the
    // mean would be 220 / 8 = 27.5 ms and the rate about 36.364; the first five alone give 100 / 5
    // = 20 ms and 50.000.
    for (int i = 0; i < 3; ++i)
        frames.push_back(Frame(Format("start=\"00:00:01.00000\" duration=\"00:00:00.04000\" type=\"header\" "
                                      "flowID=\"Flow 2\"")));
    Sub_Run carried(frames);
    EXPECT_EQ(carried.Field(A, "FrameRate"), "50.000");
    EXPECT_EQ(carried.Field(A, "TimeCode_FirstFrame"), "00:00:00.00000");
    EXPECT_EQ(carried.Field(A, "Metadata_Format_Type"), "full");
    EXPECT_EQ(carried.Field(A, "FlowID"), "Flow 1");

    // A malformed duration: its message, and no rate.
    Sub_Run bad({Frame(Format("duration=\"20 ms\""))});
    EXPECT_EQ(bad.Field(A, "FrameRate"), "");
    EXPECT_EQ(Count_With(Messages(bad.Adm()), std::string("\0\3\202", 3)), 1u); // Value_Malformed, duration
}

TEST(AdmFrame, TypeAndTimeReference) {
    struct Case {
        std::string Attributes;
        std::size_t Not_Permitted, Malformed;
        bool Local;
    };
    // A known word that is not allowed here, divided or total, counts as not permitted, while a
    // word in the wrong case or an empty one is malformed. Of these cases only the exact text
    // local sets the flag; a missing attribute draws nothing.
    const Case cases[] = {
        {"type=\"divided\"", 1, 0, false},        {"type=\"Full\"", 0, 1, false},
        {"type=\"header\"", 0, 0, false},         {"type=\"\"", 0, 1, false},
        {"timeReference=\"total\"", 1, 0, false}, {"timeReference=\"local\"", 0, 0, true},
        {"timeReference=\"Local\"", 0, 1, false}, {"", 0, 0, false},
    };
    for (const Case& c : cases) {
        Adm_Run run;
        run.Run(Frame(Format(c.Attributes)));
        const std::vector<std::string> messages = Messages(run.Parser);
        // Two bytes are compared, so the count covers the kind of message whatever field it
        // concerns; the third byte, seen in TimingFields, names the field.
        EXPECT_EQ(Count_With(messages, std::string("\0\4", 2)), c.Not_Permitted) << c.Attributes;
        EXPECT_EQ(Count_With(messages, std::string("\0\3", 2)), c.Malformed) << c.Attributes;
        EXPECT_EQ(run.Parser.Get_State()->Is_Local_Time_Reference != 0, c.Local) << c.Attributes;
    }
    // The AdvSS message is published with its profile only.
    Adm_Run run;
    run.Run(Frame(Format("type=\"divided\"")));
    // The type is published as it was written even though it drew a message.
    EXPECT_EQ(run.Field(A, "Metadata_Format_Type"), "divided");
    EXPECT_EQ(run.All_Fields().find("is not permitted"), std::string::npos) << run.All_Fields();
}

TEST(AdmFrame, UnknownPiecesOfTheHeader) {
    Adm_Run run;
    run.Run(Frame(Format("odd=\"1\"", "<chunkAdmElement/><chunkAdmElement/><!-- note --><changedIDs>AO_1001"
                                      "</changedIDs>") +
                      "<other/>",
                  "", "version=\"ITU-R_BS.2125-1\" extra=\"1\""));
    const std::vector<std::string> messages = Messages(run.Parser);
    EXPECT_EQ(Count_With(messages, "\"chunkAdmElement\" element is not part"), 1u);
    EXPECT_EQ(Count_With(messages, "\"odd\" attribute is not part"), 1u);
    EXPECT_EQ(Count_With(messages, "note"), 0u);
    // An unknown element directly under frameHeader draws no message, unlike the one inside
    // frameFormat.
    EXPECT_EQ(Count_With(messages, "other"), 0u);
    const orbicle::Adm_State& state = *run.Parser.Get_State();
    ASSERT_EQ(state.Kinds[orbicle::Kind_frameFormat].Items.size(), 1u);
    // changedIDs is read as element list 0 of frameFormat although unknown elements stand before
    // it, so they take no place in the numbering.
    EXPECT_EQ(orbicle::Texts_Of(state.Kinds[orbicle::Kind_frameFormat].Items[0], 0),
              std::vector<std::string>{"AO_1001"});
    EXPECT_EQ(state.Kinds[orbicle::Kind_frameHeader].Items.size(), 1u);

    // A frame without version: its message under Dolby E.
    Adm_Run unversioned;
    unversioned.Run(Frame(Format(""), "", ""));
    EXPECT_EQ(Count_With(Messages(unversioned.Parser), std::string("\0\0\200", 3)), 1u);
}

std::string Track(const std::string& id, const std::vector<std::string>& refs) {
    std::string out = "<audioTrack trackID=\"" + id + "\">";
    for (const std::string& ref : refs)
        out += "<audioTrackUIDRef>" + ref + "</audioTrackUIDRef>";
    return out + "</audioTrack>";
}

std::string Transport(const std::string& attributes, const std::string& tracks) {
    return "<transportTrackFormat transportID=\"TP_0001\" " + attributes + ">" + tracks + "</transportTrackFormat>";
}

TEST(AdmFrame, TransportTrackChecks) {
    struct Case {
        std::string Header;
        std::vector<std::string> Expected; // message parts, each found once
        std::size_t Coded_Malformed;
    };
    // numIDs is compared with numTracks even when it is x, which then gives the coded malformed
    // message as well. The item number in a path counts from 0 and points at the later of two
    // equal entries: the second track with trackID 1 is audioTrack1. A reference has to be unique
    // across the tracks of the frame, so ATU_00000001 in tracks 1 and 2 is reported at the second.
    // A trackID of 01 is malformed, while 0 has the right form and is out of range.
    const Case cases[] = {
        {Transport("numTracks=\"2\" numIDs=\"3\"", ""),
         {":transportTrackFormat0:numIDs:numIDs attribute value \"3\" is not same as numTracks attribute value \"2\""},
         0},
        {Transport("numTracks=\"2\" numIDs=\"x\"", ""), {"is not same as numTracks"}, 1},
        {Transport("numTracks=\"2\" numIDs=\"2\"", Track("1", {"ATU_00000001"}) + Track("1", {"ATU_00000002"})),
         {"audioTrack1:trackID:trackID value \"1\" shall be unique"},
         0},
        {Transport("", Track("0", {})),
         {"audioTrack0:trackID:trackID attribute value \"0\" is not permitted, "
          "permitted values are [1...]"},
         0},
        {Transport("", Track("01", {})), {"audioTrack0:trackID:trackID attribute value \"01\" is malformed"}, 0},
        {Transport("", Track("1", {"ATU_00000001"}) + Track("2", {"ATU_00000001"})),
         {"audioTrack1:audioTrackUIDRef:audioTrackUIDRef element value \"ATU_00000001\" shall be unique"},
         0},
    };
    for (const Case& c : cases) {
        Adm_Run run;
        run.Run(Frame(c.Header));
        const std::vector<std::string> messages = Messages(run.Parser);
        std::string all;
        for (const std::string& m : messages)
            all += m + "\n";
        for (const std::string& part : c.Expected)
            EXPECT_EQ(Count_With(messages, part), 1u) << part << "\n" << all;
        EXPECT_EQ(Count_With(messages, std::string("\0\3\203", 3)), c.Coded_Malformed) << all;
    }
    // ATU_00000000: its message every time, never a duplicate.
    Adm_Run zeros;
    zeros.Run(Frame(Transport("", Track("1", {"ATU_00000000"}) + Track("2", {"ATU_00000000"}))));
    const std::vector<std::string> messages = Messages(zeros.Parser);
    EXPECT_EQ(Count_With(messages, "element value \"ATU_00000000\" is not permitted"), 2u);
    EXPECT_EQ(Count_With(messages, "shall be unique"), 0u);

    // The tracks of the frame fill the transport fields.
    Adm_Run fields;
    // TrackIndex counts from 0, so the track with trackID 2 appears as TrackIndex1.
    fields.Run(Frame(Transport("", Track("1", {"ATU_00000001"}) + Track("2", {"ATU_00000002"}))));
    EXPECT_EQ(fields.Field(A, "Transport0"), "Yes");
    EXPECT_EQ(fields.Field(A, "Transport0 TrackIndex1"), "ATU_00000002") << fields.All_Fields();
}

// A handed-over chna track list survives frames without a transportTrackFormat; a frame with one replaces it.
TEST(AdmFrame, ChnaTracksAndFrameTracks) {
    auto parser = std::make_unique<File_Adm>();
    // The track must be added before the parser is moved into the feed, which owns it from then
    // on; later access goes through feed.Sub.
    parser->Add_Chna_Track_Uid(1, "ATU_00000009");
    sub_parser_feed::Sub_Parser_Feed feed(std::move(parser));
    feed.Frame(Frame(Format("")));
    auto& adm = static_cast<File_Adm&>(*feed.Sub);
    EXPECT_EQ(adm.Get_State()->Kinds[orbicle::Kind_audioTrack].Items.size(), 1u);
    feed.Frame(Frame(Transport("", Track("1", {"ATU_00000001"}) + Track("2", {"ATU_00000002"}))));
    const auto& tracks = adm.Get_State()->Kinds[orbicle::Kind_audioTrack].Items;
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(orbicle::Texts_Of(tracks[0], 0), std::vector<std::string>{"ATU_00000001"});
    // By now the tracks come from a frame, and those last for that frame only: the next one
    // without a transportTrackFormat leaves the list empty and does not bring the handed-over
    // track back.
    feed.Frame(Frame(Format("")));
    EXPECT_TRUE(adm.Get_State()->Kinds[orbicle::Kind_audioTrack].Items.empty());
}

// A stream of frames, each with three blocks per channel format under the same block IDs, is judged frame by
// frame: the conformance of a thousand frames is that of the first, and the bookkeeping does not grow.
TEST(AdmFrame, ManyFramesJudgedAlone) {
    std::string blocks;
    // Gives blocks 1 to 3 start times of 0, 1 and 2 hundred-thousandths of a second, each lasting
    // one, so they follow without a gap. The digit is appended to four decimals, which works for
    // single digits only.
    for (int b = 1; b <= 3; ++b)
        blocks += "<audioBlockFormat audioBlockFormatID=\"AB_00031001_0000000" + std::to_string(b) +
                  "\" rtime=\"00:00:00.0000" + std::to_string(b - 1) +
                  "\" duration=\"00:00:00.00001\"><position coordinate=\"azimuth\">0</position>"
                  "<position coordinate=\"elevation\">0</position><position coordinate=\"distance\">1</position>"
                  "</audioBlockFormat>";
    const std::string frame =
        Frame(Format("start=\"00:00:00.00000\" duration=\"00:00:00.02000\" type=\"full\""),
              "<audioChannelFormat audioChannelFormatID=\"AC_00031001\" audioChannelFormatName=\"Object\" "
              "typeLabel=\"0003\" typeDefinition=\"Objects\">" +
                  blocks + "</audioChannelFormat>");
    Sub_Run one({frame});
    // If block identifiers or values were carried from frame to frame, the same three IDs would
    // repeat a thousand times and the two runs would differ in their messages or in the sizes
    // compared below.
    const std::vector<std::string> many_frames(1000, frame);
    Sub_Run many(many_frames);
    const auto conformance = [](sub_parser_feed::Sub_Parser_Feed& run) {
        std::string out;
        for (const std::string& line : [&] {
                 std::vector<std::string> lines;
                 std::string all = trelvox_test::All_Fields(*run.Sub);
                 std::size_t at = 0;
                 while (at < all.size()) {
                     const std::size_t end = all.find('\n', at);
                     lines.push_back(all.substr(at, end - at));
                     // The last line may lack a line break; find then returns npos, substr takes
                     // the rest, and setting the position to the size ends the loop. For the two
                     // lines a and b the positions are 0, 2 and 3.
                     at = end == std::string::npos ? all.size() : end + 1;
                 }
                 return lines;
             }())
            if (line.rfind("Conformance", 0) == 0) out += line + "\n";
        return out;
    };
    // The frame has to draw at least one message, or the comparison that follows would hold for
    // two empty texts.
    EXPECT_NE(conformance(one), "");
    EXPECT_EQ(conformance(many), conformance(one));
    EXPECT_EQ(many.Field(A, "FrameRate"), "50.000");
    const orbicle::Adm_State& a = *one.Adm().Get_State();
    const orbicle::Adm_State& b = *many.Adm().Get_State();
    EXPECT_EQ(b.Dropped_Block_Counts.size(), a.Dropped_Block_Counts.size());
    EXPECT_EQ(b.Output_Channel_Records.size(), a.Output_Channel_Records.size());
    EXPECT_EQ(b.Coefficient_Records.size(), a.Coefficient_Records.size());
    for (std::size_t s = 0; s < 3; ++s)
        for (std::size_t t = 0; t < orbicle::Adm_Constraint_Set_Count; ++t)
            EXPECT_EQ(b.Message_Values[s][t].size(), a.Message_Values[s][t].size());
    EXPECT_EQ(b.Item_Count(), a.Item_Count());
}

// A frame with every header piece and Dolby E metadata, fed in buffers of every size: the same fields.
TEST(AdmFrame, ReadsTheSameInBuffersOfEverySize) {
    // The header is made to fail in many ways, with values not permitted, an unknown element, a
    // malformed numIDs and a repeated track reference, so that a token cut in half would show in
    // the messages.
    const std::string document = Frame(
        "<profileList><profile profileName=\"AdvSS Emission S-ADM Profile\" profileVersion=\"1\" "
        "profileLevel=\"2\">p</profile></profileList>" +
            Format("start=\"00:00:00.00000\" duration=\"00:00:00.02000\" type=\"divided\" "
                   "timeReference=\"total\"",
                   "<chunkAdmElement/><changedIDs>AO_1001</changedIDs>") +
            Transport("numTracks=\"2\" numIDs=\"x\"", Track("1", {"ATU_00000001"}) + Track("01", {"ATU_00000001"})),
        "");
    // The 8 removed characters are the closing frame tag; it is added again behind the
    // audioFormatCustom tree, which has to lie inside frame.
    const std::string with_dbmd =
        document.substr(0, document.size() - 8) +
        "<audioFormatCustom><audioFormatCustomSet><dbmd><metadataSegment ID=\"03\"><ac3Program><dialNorm>40"
        "</dialNorm></ac3Program></metadataSegment></dbmd></audioFormatCustomSet></audioFormatCustom></frame>";
    Adm_Run whole;
    whole.Run(with_dbmd);
    const std::string expected = whole.All_Fields();
    ASSERT_NE(expected.find("ConformanceErrors"), std::string::npos) << expected;
    // A fresh parser for each cut keeps the runs apart, and ASSERT ends the test at the first cut
    // that differs instead of repeating the failure for the rest of the document.
    for (std::size_t cut = 1; cut < with_dbmd.size(); ++cut) {
        Adm_Run run;
        run.Run(with_dbmd, orbicle::No_Value, cut);
        ASSERT_EQ(run.All_Fields(), expected) << "cut at " << cut;
    }
}

} // namespace adm_frame_test
