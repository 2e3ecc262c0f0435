// AMR tracks: the sample entry hands its code to the AMR parser, which describes the track from it alone.
#include "Mpeg4_Test_Support.h"

namespace mpeg4_test {
namespace mpeg4_amr_test {
namespace {

using trelvox_test::Dv_Movie_Options;
using trelvox_test::Make_Dv_Movie;
using trelvox_test::Pcm_Audio_Track;

std::string Movie_With_Amr_Track(const std::string& code) {
    Dv_Movie_Options o;
    o.Audio = Pcm_Audio_Track{};
    o.Audio->Sample_Entry_Code = code;
    o.Audio->Channels = 1;
    o.Audio->Sample_Rate = 16000;
    o.Ftyp->Major_Brand = "3gp6";
    o.Ftyp->Compatible_Brands = {"3gp6"};
    return Make_Dv_Movie(Pal_Frames(2), o);
}

TEST(Mpeg4Amr, SampleEntryCodes) {
    struct Case {
        const char* Code;
        const char* Profile;
        const char* Sampling_Rate; // the entry's: the AMR parser gives none of its own
    };
    const Case cases[] = {{"sawb", "Wide band", "16000"}, {"samr", "Narrow band", "8000"}};
    for (const Case& c : cases) {
        Mpeg4_Run run;
        run.Run(Movie_With_Amr_Track(c.Code));
        const auto field = [&](const char* name) { return run.Field(StreamKind::Audio, name); };
        EXPECT_EQ(field("Format"), "AMR") << c.Code;
        EXPECT_EQ(field("Format_Profile"), c.Profile) << c.Code;
        EXPECT_EQ(field("Channel(s)"), "1") << c.Code;
        EXPECT_EQ(field("SamplingRate"), c.Sampling_Rate) << c.Code;
        EXPECT_EQ(field("CodecID"), c.Code) << c.Code;
    }
}

} // namespace
} // namespace mpeg4_amr_test
} // namespace mpeg4_test
