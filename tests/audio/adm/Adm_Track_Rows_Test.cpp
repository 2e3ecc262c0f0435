// The transport rows and track UID positions of ADM documents with sparse or repeated chna track entries, and the
// items of a long run of blocks, whose places are taken again block after block.
#include "parsers/audio/adm/File_Adm.h"

#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace adm_track_rows_test {

using orbicle::StreamKind;
using Adm_Run = trelvox_test::Container_Run<orbicle::File_Adm>;

namespace {

std::string Track_Uid(const char* uid) {
    return std::string("<audioTrackUID UID=\"") + uid + "\" sampleRate=\"48000\" bitDepth=\"24\"></audioTrackUID>\n";
}

std::string Document(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<audioFormatExtended version=\"ITU-R_BS.2076-2\">\n" + body +
           "</audioFormatExtended>\n";
}

// One DirectSpeakers block: its speaker label (none when empty) and its positions.
std::string Block(int number, const std::string& label, const std::string& positions) {
    char id[32];
    std::snprintf(id, sizeof id, "AB_00011001_%08X", number);
    return std::string("<audioBlockFormat audioBlockFormatID=\"") + id + "\">" +
           (label.empty() ? std::string() : "<speakerLabel>" + label + "</speakerLabel>") + positions +
           "</audioBlockFormat>\n";
}

} // namespace

TEST(AdmTrackRows, SparseAndRepeatedChnaEntries) {
    // Tracks 1 and 4 name ATU_00000001, track 4 also ATU_00000002 twice; tracks 2 and 3 are gaps.
    Adm_Run run;
    run.Parser.Add_Chna_Track_Uid(1, "ATU_00000001");
    run.Parser.Add_Chna_Track_Uid(4, "ATU_00000001");
    run.Parser.Add_Chna_Track_Uid(4, "ATU_00000002");
    run.Parser.Add_Chna_Track_Uid(4, "ATU_00000002");
    run.Run(Document(Track_Uid("ATU_00000001") + Track_Uid("ATU_00000002") + Track_Uid("ATU_00000003")));
    const struct {
        const char* Field;
        const char* Value;
    } cases[] = {
        {"Transport0", "Yes"},
        {"Transport0 TrackIndex0", "ATU_00000001"},
        {"Transport0 TrackIndex0 Pos", "0"},
        {"Transport0 TrackIndex0 LinkedTo_TrackUID_Pos", "0"},
        // A gap keeps its position and nothing else.
        {"Transport0 TrackIndex1", ""},
        {"Transport0 TrackIndex1 Pos", "1"},
        {"Transport0 TrackIndex1 LinkedTo_TrackUID_Pos", ""},
        {"Transport0 TrackIndex2 Pos", "2"},
        {"Transport0 TrackIndex3", "ATU_00000001 + ATU_00000002 + ATU_00000002"},
        {"Transport0 TrackIndex3 LinkedTo_TrackUID_Pos", "0 + 1 + 1"},
        {"Transport0 TrackIndex3 LinkedTo_TrackUID_Pos/String", "1 + 2 + 2"},
        {"Transport0 TrackIndex4 Pos", ""},
        // Every track that names a UID, in track order; a track that names it twice counts once.
        {"TrackUID0 TrackIndex/String", "1 / 4"},
        {"TrackUID1 TrackIndex/String", "4"},
        {"TrackUID2 TrackIndex/String", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run.Field(StreamKind::Audio, c.Field), c.Value) << c.Field << "\n" << run.All_Fields();
}

// Track numbers hundreds apart (the fuzz target no longer makes such lists): a row for every position up to the
// last track, each gap with its position alone. Past 4,096 items the display is partial: no links.
TEST(AdmTrackRows, ChnaTracksFarApart) {
    constexpr std::uint32_t Tracks = 255, Spacing = 256;
    Adm_Run run;
    for (std::uint32_t track = 1; track <= Tracks; ++track)
        run.Parser.Add_Chna_Track_Uid(track * Spacing, track == Tracks ? "ATU_00000002" : "ATU_00000001");
    run.Run(Document(Track_Uid("ATU_00000001") + Track_Uid("ATU_00000002")));
    const std::string last = std::to_string(Tracks * Spacing - 1);
    const struct {
        std::string Field;
        std::string Value;
    } cases[] = {
        {"Transport0 TrackIndex0 Pos", "0"},
        {"Transport0 TrackIndex0", ""},
        {"Transport0 TrackIndex255", "ATU_00000001"},
        {"Transport0 TrackIndex255 LinkedTo_TrackUID_Pos", ""},
        {"Transport0 TrackIndex256 Pos", "256"},
        {"Transport0 TrackIndex256 LinkedTo_TrackUID_Pos", ""},
        {"Transport0 TrackIndex" + last, "ATU_00000002"},
        {"Transport0 TrackIndex" + last + " Pos", last},
        {"Transport0 TrackIndex" + std::to_string(Tracks * Spacing) + " Pos", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(run.Field(StreamKind::Audio, c.Field.c_str()), c.Value) << c.Field;
}

TEST(AdmTrackRows, BlocksTakingThePlaceOfDroppedOnesStartEmpty) {
    // The third block takes the place of the second, which had another label and three positions: the label it
    // lacks and the positions it does not have must not come from there.
    const std::string azimuth = "<position coordinate=\"azimuth\">30.0</position>";
    const std::string elevation = "<position coordinate=\"elevation\">0.0</position>";
    const std::string distance = "<position coordinate=\"distance\">1.0</position>";
    const std::string channel =
        "<audioChannelFormat audioChannelFormatID=\"AC_00011001\" audioChannelFormatName=\"Left\" typeLabel=\"0001\" "
        "typeDefinition=\"DirectSpeakers\">\n" +
        Block(1, "M+030", azimuth + elevation) + Block(2, "M-030", azimuth + elevation + distance) +
        Block(3, "", azimuth) + "</audioChannelFormat>\n";
    Adm_Run run;
    run.Run(Document(channel));
    EXPECT_EQ(run.Field(StreamKind::Audio, "ChannelFormat0 ChannelLayout"), "M+030") << run.All_Fields();
    EXPECT_EQ(run.Field(StreamKind::Audio, "ChannelFormat0 Type"), "Static");
    const std::string fields = run.All_Fields();
    EXPECT_NE(fields.find("speakerLabel element is not present"), std::string::npos) << fields;
    EXPECT_NE(fields.find("coordinate==\"elevation\" element is not present"), std::string::npos) << fields;
}

} // namespace adm_track_rows_test
