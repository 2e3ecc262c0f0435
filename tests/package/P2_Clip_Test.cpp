// The P2 clip side file: its metadata in the General stream, the essences it names (folder and extension as written
// on disk, audio channel numbers), the frame rate it gives the video, missing essences, and loops of side files.
#include "refs/Refs_Test_Support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace p2_clip_test {

using namespace refs_test;
using orbicle::StreamKind;

namespace {

// A card under the scratch folder: CONTENTS with CLIP, VIDEO and AUDIO; answers the CONTENTS folder.
std::string Make_Card(const trelvox_test::Scratch_Folder& folder, const std::string& card = "CARD",
                      const char* video = "VIDEO") {
    const std::string contents = folder.Path + "/" + card + "/CONTENTS";
    // create_directories also makes the missing parents, so the card folder and CONTENTS need no
    // step of their own. The name of the video folder is a parameter because some tests need it in
    // lower case, and others need the name VIDEO left free for a link.
    for (const std::string& sub : {std::string("/CLIP"), std::string("/") + video, std::string("/AUDIO")})
        std::filesystem::create_directories(contents + sub);
    return contents;
}

} // namespace

TEST(P2Clip, SideFileFieldsGoToTheGeneralStream) {
    trelvox_test::Scratch_Folder folder;
    const std::string contents = Make_Card(folder);
    const std::string metadata =
        "<Access><CreationDate>2024-01-02T03:04:05+09:00</CreationDate><LastUpdateDate>2024-02-03T04:05:06+09:00"
        "</LastUpdateDate></Access><Device><Manufacturer>Panasonic</Manufacturer><ModelName>AJ-PX800</ModelName>"
        "</Device><Shoot><Location><Longitude>139.7</Longitude><Latitude>35.6</Latitude></Location></Shoot>"
        "<Scenario><ProgramName>Evening</ProgramName><SceneNo.>12</SceneNo.><TakeNo.>3</TakeNo.></Scenario>";
    // 300 edit units of 1001/30000 second last 300 * 1001 / 30000 = 10.01 seconds, which the
    // Duration field gives in milliseconds as 10010.
    Write_File(contents + "/CLIP/0001AB.XML",
               P2_Side_File("", metadata, "<Duration>300</Duration><EditUnit>1001/30000</EditUnit>"));
    auto run = Analyse(contents + "/CLIP/0001AB.XML");
    EXPECT_EQ(run->Field(StreamKind::General, 0, "Format"), "P2 Clip");
    EXPECT_EQ(run->Field(StreamKind::General, 0, "Duration"), "10010");
    // The file on disk is named 0001AB, so the longer value cannot come from its name; it has to
    // be read from the document.
    EXPECT_EQ(run->Field(StreamKind::General, 0, "UniqueID"), "0001ABCD");
    // The T between date and time becomes a space, while the offset stays as written and the time
    // is not shifted by it. The next check expects the same for the update date.
    EXPECT_EQ(run->Field(StreamKind::General, 0, "Recorded_Date"), "2024-01-02 03:04:05+09:00");
    EXPECT_EQ(run->Field(StreamKind::General, 0, "Tagged_Date"), "2024-02-03 04:05:06+09:00");
    EXPECT_EQ(run->Field(StreamKind::General, 0, "Encoded_Application"), "Panasonic AJ-PX800");
    // Latitude comes first in the result although the document gives the longitude first.
    EXPECT_EQ(run->Field(StreamKind::General, 0, "Recorded_Location"), "35.6, 139.7");
    EXPECT_EQ(run->Field(StreamKind::General, 0, "Title"), "Evening");
    EXPECT_EQ(run->Field(StreamKind::General, 0, "Scene Number"), "12");
    EXPECT_EQ(run->Field(StreamKind::General, 0, "Take Number"), "3");
}

TEST(P2Clip, MalformedTimingGivesNoDuration) {
    trelvox_test::Scratch_Folder folder;
    const std::string contents = Make_Card(folder);
    // In turn: no edit unit, a zero length, a length that is not a number, an edit unit whose zero
    // denominator would lead to a division by zero, and an edit unit without a fraction. Each must
    // leave the field empty, not give 0 or a partial value.
    for (const char* timing :
         {"<Duration>300</Duration>", "<Duration>0</Duration><EditUnit>1/25</EditUnit>",
          "<Duration>x</Duration><EditUnit>1/25</EditUnit>", "<Duration>25</Duration><EditUnit>1/0</EditUnit>",
          "<Duration>25</Duration><EditUnit>1</EditUnit>"}) {
        SCOPED_TRACE(timing);
        Write_File(contents + "/CLIP/0001AB.XML", P2_Side_File("", "", timing));
        EXPECT_EQ(Analyse(contents + "/CLIP/0001AB.XML")->Field(StreamKind::General, 0, "Duration"), "");
    }
}

TEST(P2Clip, VideoTakesTheSideFileFrameRate) {
    trelvox_test::Scratch_Folder folder;
    const std::string contents = Make_Card(folder);
    // One DV recording under an MXF name serves all the rows. Its Format is expected as DV, so the
    // content decides and not the extension. As the same bytes must give three different rates,
    // the rate can only come from the side file.
    std::filesystem::copy_file(Fixtures + "/pal-damaged-25.dv", contents + "/VIDEO/0001AB.MXF");
    // Interlaced texts count fields, so the rate is half: 59.94i gives 29.970 and 50i gives
    // 25.000. Progressive texts keep their number, except that 23.97p must come out as the exact
    // 24000/1001, shown as 23.976, and not as 23.970.
    const struct {
        const char* Text;
        const char* Rate;
    } cases[] = {{"59.94i", "29.970"}, {"50i", "25.000"}, {"25p", "25.000"}, {"23.97p", "23.976"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        Write_File(contents + "/CLIP/0001AB.XML", P2_Side_File(P2_Video(c.Text)));
        auto run = Analyse(contents + "/CLIP/0001AB.XML");
        // The checks below read stream 0, so a wrong count ends the whole test here, with the
        // remaining rows.
        ASSERT_EQ(run->Count(StreamKind::Video), 1u);
        EXPECT_EQ(run->Field(StreamKind::Video, 0, "Format"), "DV");
        EXPECT_EQ(run->Field(StreamKind::Video, 0, "FrameRate"), c.Rate);
        // The path is relative to the CLIP folder of the side file, hence the step up before
        // VIDEO.
        EXPECT_EQ(run->Field(StreamKind::Video, 0, "Source"), "../VIDEO/0001AB.MXF");
    }
}

TEST(P2Clip, FoldersAndExtensionsAreTakenAsWrittenOnDisk) {
    trelvox_test::Scratch_Folder folder;
    const std::string contents = Make_Card(folder, "CARD", "video");
    // Both the folder and the extension are in lower case, unlike in the other tests. Where the
    // file system tells cases apart, a path built only from VIDEO and .MXF would not open this
    // file.
    std::filesystem::copy_file(Fixtures + "/pal-damaged-25.dv", contents + "/video/0001AB.mxf");
    Write_File(contents + "/CLIP/0001AB.XML", P2_Side_File(P2_Video()));
    auto run = Analyse(contents + "/CLIP/0001AB.XML");
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "Source"), "../video/0001AB.mxf");
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "Format"), "DV");
    // Empty means that the essence was found; a lost one has the text Missing here.
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "Source_Info"), "");
}

TEST(P2Clip, AudioEssencesAreNumberedAndAMissingOneKeepsItsStream) {
    trelvox_test::Scratch_Folder folder;
    const std::string contents = Make_Card(folder);
    std::string essences;
    // Eleven entries take the file number past one digit, which shows that it is padded to two:
    // 00, 01 and so on up to 10.
    for (int i = 0; i < 11; ++i)
        essences += P2_Audio();
    Write_File(contents + "/CLIP/0001AB.XML", P2_Side_File(essences));
    auto run = Analyse(contents + "/CLIP/0001AB.XML");
    // The AUDIO folder is empty, yet each entry must still have its stream. Dropping the lost ones
    // would shift the positions and IDs of those after them.
    ASSERT_EQ(run->Count(StreamKind::Audio), 11u);
    const struct {
        std::uint64_t Position;
        const char* Source;
    } cases[] = {{0, "../AUDIO/0001AB00.MXF"},
                 {1, "../AUDIO/0001AB01.MXF"},
                 {2, "../AUDIO/0001AB02.MXF"},
                 {10, "../AUDIO/0001AB10.MXF"}};
    for (const auto& c : cases) {
        EXPECT_EQ(run->Field(StreamKind::Audio, c.Position, "Source"), c.Source);
        EXPECT_EQ(run->Field(StreamKind::Audio, c.Position, "Source_Info"), "Missing");
        // File names count from 0 and IDs from 1: the entry at position 10 is file 0001AB10.MXF
        // with ID 11.
        EXPECT_EQ(run->Field(StreamKind::Audio, c.Position, "ID"), std::to_string(c.Position + 1));
    }
    const auto missing = run->Events.Names(orbicle::Event_Code_File_Missing);
    ASSERT_EQ(missing.size(), 11u);
    EXPECT_EQ(missing[0], "../AUDIO/0001AB00.MXF");
    // Events with another code pass by the first half of the condition; the size is checked only
    // for those that report a missing file.
    for (const auto& event : run->Events.Events)
        EXPECT_TRUE(event.Code != orbicle::Event_Code_File_Missing || event.Size == orbicle::Event_Size_File_Missing);
}

TEST(P2Clip, SideFileOutsideAClipFolderGivesMetadataOnly) {
    trelvox_test::Scratch_Folder folder;
    const std::string contents = Make_Card(folder);
    // The video essence exists and the audio essence does not. A reference followed by mistake
    // would therefore show up either as a video stream or as a missing file event.
    std::filesystem::copy_file(Fixtures + "/pal-damaged-25.dv", contents + "/VIDEO/0001AB.MXF");
    // Make_Card creates no COPY folder, so this step relies on Write_File to create it.
    Write_File(contents + "/COPY/0001AB.XML", P2_Side_File(P2_Video() + P2_Audio()));
    Write_File(contents + "/CLIP/0001ABCD.XML", P2_Side_File(P2_Video() + P2_Audio()));
    // The first name has the right form in the wrong folder; the second is in CLIP but has eight
    // characters before the extension where the other tests have six.
    for (const char* name : {"/COPY/0001AB.XML", "/CLIP/0001ABCD.XML"}) {
        SCOPED_TRACE(name);
        auto run = Analyse(contents + name);
        EXPECT_EQ(run->Field(StreamKind::General, 0, "Format"), "P2 Clip");
        EXPECT_EQ(run->Field(StreamKind::General, 0, "UniqueID"), "0001ABCD");
        EXPECT_EQ(run->Count(StreamKind::Video), 0u);
        EXPECT_EQ(run->Count(StreamKind::Audio), 0u);
        EXPECT_EQ(run->Events.Count(orbicle::Event_Code_File_Missing), 0u);
    }
}

TEST(P2Clip, BadDocumentsAreRejectedWithoutHarm) {
    trelvox_test::Scratch_Folder folder;
    const std::string contents = Make_Card(folder);
    const std::string good = P2_Side_File(P2_Video());
    std::string many = "<?xml version=\"1.0\"?><P2Main><ClipContent><EssenceList>";
    // Far more entries than the 4096 that may be kept, in a document that is otherwise well
    // formed, so it must still be accepted as P2.
    for (int i = 0; i < 100000; ++i)
        many += "<Audio/>";
    many += "</EssenceList></ClipContent></P2Main>";
    const struct {
        const char* Name;
        // A std::string keeps its length, which the row of 64 zero bytes needs: as a C string it
        // would be empty.
        std::string Bytes;
        const char* Format;
    } cases[] = {
        {"truncated", good.substr(0, good.size() / 2), ""},
        {"not P2", "<?xml version=\"1.0\"?>\n<Other><ClipContent/></Other>\n", ""},
        {"binary", std::string(64, '\0'), ""},
        {"many audio", many, "P2 Clip"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Write_File(contents + "/CLIP/0001AB.XML", c.Bytes);
        auto run = Analyse(contents + "/CLIP/0001AB.XML");
        EXPECT_EQ(run->Field(StreamKind::General, 0, "Format"), c.Format);
        if (std::string(c.Name) == "many audio") {
            // The references kept are bounded, and the rest is reported once.
            EXPECT_EQ(run->Count(StreamKind::Audio), 4096u);
            EXPECT_NE(run->Field(StreamKind::General, 0, "ConformanceWarnings References").find("4096"),
                      std::string::npos);
        }
    }
}

// Two side files whose essence folders lead to each other: the second visit of the first is a loop, not opened.
TEST(P2Clip, SideFilesThatReferToEachOtherEndAsCircular) {
    trelvox_test::Scratch_Folder folder;
    const std::string one = Make_Card(folder, "ONE", "UNUSED");
    const std::string two = Make_Card(folder, "TWO", "UNUSED");
    // Make_Card was given UNUSED so that the name VIDEO is still free; creating the link fails if
    // the path exists.
    std::filesystem::create_directory_symlink(two + "/CLIP", one + "/VIDEO");
    std::filesystem::create_directory_symlink(one + "/CLIP", two + "/VIDEO");
    // The side files have the MXF extension because the reference leads to VIDEO/0001AB.MXF, which
    // through the link is the side file of the other card.
    Write_File(one + "/CLIP/0001AB.MXF", P2_Side_File(P2_Video()));
    Write_File(two + "/CLIP/0001AB.MXF", P2_Side_File(P2_Video()));
    auto run = Analyse(one + "/CLIP/0001AB.MXF", {{"File_References_Scope", "Local"}});
    // The first side file opens the second, which does not open the first again.
    EXPECT_EQ(run->Events.Count(orbicle::Event_Code_File_Change), 1u);
    // A loop is not reported as a missing file, and the video stream of the first side file stays.
    EXPECT_EQ(run->Events.Count(orbicle::Event_Code_File_Missing), 0u);
    EXPECT_EQ(run->Count(StreamKind::Video), 1u);
}

// A chain of cards, each one's video folder leading to the next card's clips: at most 16 referenced analyses nest.
TEST(P2Clip, ReferencedAnalysesNestAtMostSixteenDeep) {
    trelvox_test::Scratch_Folder folder;
    // More cards than the limit, so that the limit ends the chain and not the lack of cards: from
    // card 0, cards 1 to 16 are opened, and 17 to 19 are never reached.
    constexpr int Cards = 20;
    std::vector<std::string> cards;
    for (int i = 0; i < Cards; ++i)
        cards.push_back(Make_Card(folder, "C" + std::to_string(i), "UNUSED"));
    // A second loop, because each link needs the path of the next card, which the first loop has
    // stored by then. The last card has no next one and gets no link.
    for (int i = 0; i < Cards; ++i) {
        Write_File(cards[i] + "/CLIP/0001AB.MXF", P2_Side_File(P2_Video()));
        if (i + 1 < Cards) std::filesystem::create_directory_symlink(cards[i + 1] + "/CLIP", cards[i] + "/VIDEO");
    }
    auto run = Analyse(cards[0] + "/CLIP/0001AB.MXF", {{"File_References_Scope", "Local"}});
    EXPECT_EQ(run->Events.Count(orbicle::Event_Code_File_Change), 16u);
}

} // namespace p2_clip_test
