// Profile-and-level names of the video codes the EBUCore, FIMS and MPEG-7 exports compute.
#include "Report_Double.h"

#include "output/Mpeg_Video_Profiles.h"

namespace mpeg_video_profiles_test {

using namespace report_test;

namespace {

TEST_F(Report_Double, MpegVideoProfileNames) {
    const std::uint64_t video = Add_Stream(StreamKind::Video);
    Set(StreamKind::Video, video, u"Format", u"AVC");
    struct Case {
        std::uint32_t Code;
        const char* Name;
    };
    for (const Case& test : {
             Case{10000, "MPEG-1 Video"},
             Case{10203, "MPEG-1 Video"},
             Case{20202, "MPEG-2 Video Main Profile @ Main Level"},
             Case{20209, "MPEG-2 Video Main Profile"},
             Case{20900, "MPEG-2 Video"},
             Case{20701, "MPEG-2 Video 4:2:2 Profile @ Main Level"},
             Case{30301, "MPEG-4 Advanced Visual Simple Profile @ Level 0"},
             Case{30701, "MPEG-4 Visual Main Profile @ Level 2"},
             Case{31701, "MPEG-4 Advanced Scalable Texture Profile @ Level 1"},
             Case{31801, "MPEG-4 Visual Advanced Scalable Texture Profile @ Level 1"},
             Case{30801, "MPEG-4 Visual N-bit Profile @ Level 2"},
             Case{30802, "MPEG-4 Visual N-bit Profile"},
             Case{32000, "MPEG-4 Visual"},
             Case{40000, "JPEG"},
             Case{60200, "JPEG2000"},
             Case{80000, "H263"},
             // Other families name the stream's format; numbers outside the name tables add nothing.
             Case{500400, "AVC High"},
             Case{502700, "AVC Progressive High 10"},
             Case{502800, "AVC"},
             Case{500000, "AVC"},
             Case{509999, "AVC"},
             Case{549900, "AVC"},
             Case{990101, "AVC"},
             // Family 50: the level is named by its position in the AVC level table.
             Case{500411, "AVC High @ Level 4.1"},
             Case{500415, "AVC High @ Level 1b"},
             Case{500219, "AVC Main @ Level 6.2"},
             Case{500220, "AVC Main"},
             Case{500200, "AVC Main"},
         })
        EXPECT_EQ(U8(orbicle::Describe_Mpeg_Video_Profile(test.Code, *Analysis, video)), test.Name) << test.Code;

    // Family 54: the ProRes profile at position Y - 1.
    const std::uint64_t prores = Add_Stream(StreamKind::Video);
    Set(StreamKind::Video, prores, u"Format", u"ProRes");
    for (const Case& test : {Case{540400, "ProRes 422 HQ"}, Case{540100, "ProRes 422 Proxy"},
                             Case{540800, "ProRes RAW HQ"}, Case{540900, "ProRes"}, Case{540000, "ProRes"}})
        EXPECT_EQ(U8(orbicle::Describe_Mpeg_Video_Profile(test.Code, *Analysis, prores)), test.Name) << test.Code;
}

} // namespace

} // namespace mpeg_video_profiles_test
