// The built command on a P2 card: each clip side file gets one place in the report, holding what the clip's DV
// video essence gives on its own (frame lines and summary), apart from the file's name.
#include "Cli_Test_Support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace p2_command_test {

using namespace cli_test;
using namespace cli_test::report;

namespace {

const std::string Fixtures = TRELVOX_FIXTURES;

std::string Side_File(const std::string& clip, const std::string& audio = "") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<P2Main><ClipContent><ClipName>" + clip +
           "</ClipName><Duration>25</Duration><EditUnit>1/25</EditUnit><EssenceList><Video><FrameRate>50i</FrameRate>"
           "</Video>" +
           audio + "</EssenceList></ClipContent></P2Main>\n";
}

} // namespace

TEST(P2Command, CardReportsEachClipLikeItsDvEssence) {
    Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    for (const char* sub : {"/CARD/CONTENTS/CLIP", "/CARD/CONTENTS/VIDEO", "/CARD/CONTENTS/AUDIO"})
        std::filesystem::create_directories(folder.Path + sub);
    const std::string card = folder.Path + "/CARD";
    const std::string essence = card + "/CONTENTS/VIDEO/0001AB.MXF";
    std::filesystem::copy_file(Fixtures + "/pal-damaged-25.dv", essence);
    Write_Text(folder, "CARD/CONTENTS/CLIP/0001AB.XML", Side_File("0001AB"));
    const std::string side_file = card + "/CONTENTS/CLIP/0001AB.XML";

    for (const char* options : {"--header --footer", "--verbosity=10 --footer", "--xml"}) {
        SCOPED_TRACE(options);
        const auto from_card = Run_Command(std::string(options) + " '" + card + "'");
        const auto from_essence = Run_Command(std::string(options) + " '" + essence + "'");
        EXPECT_EQ(from_card.Code, 0);
        EXPECT_EQ(from_card.Err, "");
        EXPECT_EQ(Without_Name(from_card.Out, side_file), Without_Name(from_essence.Out, essence));
    }

    // A second clip gets a place of its own, after the first.
    std::filesystem::copy_file(Fixtures + "/ffmpeg-ntsc-3.dv", card + "/CONTENTS/VIDEO/0002CD.MXF");
    Write_Text(folder, "CARD/CONTENTS/CLIP/0002CD.XML", Side_File("0002CD"));
    const auto both = Run_Command("--header '" + card + "'");
    EXPECT_EQ(both.Code, 0);
    const auto first = Run_Command("--header '" + essence + "'");
    const auto second = Run_Command("--header '" + card + "/CONTENTS/VIDEO/0002CD.MXF'");
    EXPECT_EQ(Frame_Lines(both.Out).size(), Frame_Lines(first.Out).size() + Frame_Lines(second.Out).size());
    EXPECT_LT(both.Out.find("0001AB.XML"), both.Out.find("0002CD.XML"));
}

// Real P2 essences are OP-Atom MXF files: a DV video essence and a PCM audio essence, as ffmpeg writes them.
TEST(P2Command, OpAtomEssencesReportLikeTheVideoEssence) {
    Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    for (const char* sub : {"/CARD/CONTENTS/CLIP", "/CARD/CONTENTS/VIDEO", "/CARD/CONTENTS/AUDIO"})
        std::filesystem::create_directories(folder.Path + sub);
    const std::string card = folder.Path + "/CARD";
    const std::string essence = card + "/CONTENTS/VIDEO/0001AB.MXF";
    std::filesystem::copy_file(Fixtures + "/mxf-dv25-opatom-5.mxf", essence);
    std::filesystem::copy_file(Fixtures + "/mxf-pcm24-opatom.mxf", card + "/CONTENTS/AUDIO/0001AB00.MXF");
    Write_Text(
        folder, "CARD/CONTENTS/CLIP/0001AB.XML",
        Side_File("0001AB", "<Audio><SamplingRate>48000</SamplingRate><BitsPerSample>24</BitsPerSample></Audio>"));
    const std::string side_file = card + "/CONTENTS/CLIP/0001AB.XML";
    for (const char* options : {"--header --footer", "--verbosity=10 --footer"}) {
        SCOPED_TRACE(options);
        const auto from_card = Run_Command(std::string(options) + " '" + card + "'");
        const auto from_essence = Run_Command(std::string(options) + " '" + essence + "'");
        EXPECT_EQ(from_card.Code, 0);
        EXPECT_EQ(from_card.Err, "");
        EXPECT_NE(from_card.Out.find("Frame Count: 5"), std::string::npos);
        EXPECT_EQ(Without_Name(from_card.Out, side_file), Without_Name(from_essence.Out, essence));
    }
}

// A side file that names audio essences which are not on the card: the clip's DV frames are all analysed and
// reported as the video essence gives them; one line on standard error names the missing audio essence file and
// says that the frames were analysed, and, like every line there, it fails the run.
TEST(P2Command, MissingAudioEssenceIsNamedAndFailsTheRun) {
    Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    for (const char* sub : {"/CARD/CONTENTS/CLIP", "/CARD/CONTENTS/VIDEO", "/CARD/CONTENTS/AUDIO"})
        std::filesystem::create_directories(folder.Path + sub);
    const std::string essence = folder.Path + "/CARD/CONTENTS/VIDEO/0001AB.MXF";
    std::filesystem::copy_file(Fixtures + "/mxf-dv25-opatom-5.mxf", essence);
    const std::string audio = "<Audio><SamplingRate>48000</SamplingRate><BitsPerSample>24</BitsPerSample></Audio>";
    const auto from_essence = Run_Command("--verbosity=10 '" + essence + "'");
    ASSERT_EQ(Frame_Lines(from_essence.Out).size(), 5u) << from_essence.Out;

    struct Case {
        unsigned Declared; // audio essences named by the side file
        bool First_Present;
        const char* Err; // after the side file's name
    };
    const Case cases[] = {
        {1, false,
         ": its audio essence file ../AUDIO/0001AB00.MXF is missing or not opened, its DV frames are analysed\n"},
        {2, false,
         ": its audio essence file ../AUDIO/0001AB00.MXF and 1 other are missing or not opened, its DV frames are "
         "analysed\n"},
        {2, true,
         ": its audio essence file ../AUDIO/0001AB01.MXF is missing or not opened, its DV frames are analysed\n"},
        {1, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Declared) + " declared, first present " + std::to_string(c.First_Present));
        std::string audios;
        for (unsigned k = 0; k < c.Declared; ++k)
            audios += audio;
        Write_Text(folder, "CARD/CONTENTS/CLIP/0001AB.XML", Side_File("0001AB", audios));
        const std::string first_audio = folder.Path + "/CARD/CONTENTS/AUDIO/0001AB00.MXF";
        std::filesystem::remove(first_audio);
        if (c.First_Present) std::filesystem::copy_file(Fixtures + "/mxf-pcm24-opatom.mxf", first_audio);
        const auto from_clip = Run_Command("--verbosity=10 ./0001AB.XML", folder.Path + "/CARD/CONTENTS/CLIP");
        EXPECT_EQ(from_clip.Code, *c.Err ? 1 : 0);
        EXPECT_EQ(from_clip.Err, *c.Err ? std::string("./0001AB.XML") + c.Err : std::string());
        EXPECT_EQ(Frame_Lines(from_clip.Out), Frame_Lines(from_essence.Out));
    }
}

} // namespace p2_command_test
