// VC-1 tracks of movies reach the VC-1 parser: a "vc-1" entry whose "dvc1" box carries the sequence and entry-point
// headers after its own fields.
#include "Mpeg4_Test_Support.h"
#include "support/Vc1_Writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mpeg4_test {
namespace mpeg4_vc1_test {
namespace {

using trelvox_test::Box;
using trelvox_test::Dv_Movie_Options;
using trelvox_test::Make_Dv_Movie;

std::string Vc1_Movie(const std::string& code, const std::string& entry_rest) {
    vc1_writer::Sequence_Values s;
    s.Framerate_Flag = true;
    s.Frameratenr = 2;
    s.Frameratedr = 1;
    std::string frames;
    Dv_Movie_Options o;
    for (int k = 0; k < 4; ++k) {
        const std::string frame = vc1_writer::Frame_Header(vc1_writer::Frame_Of(s, vc1_writer::Picture::I));
        frames += frame;
        o.Sample_Sizes.push_back(static_cast<std::uint32_t>(frame.size()));
    }
    o.Sample_Entry_Code = code;
    o.Width = 1920;
    o.Height = 1080;
    o.Compressor_Name = "VC-1";
    o.Sample_Entry_Boxes = entry_rest;
    return Make_Dv_Movie(frames, o);
}

} // namespace

TEST(Mpeg4Vc1, SampleEntriesFeedTheParser) {
    vc1_writer::Sequence_Values s;
    s.Level = 2;
    s.Max_Coded_Width = 639;
    s.Max_Coded_Height = 359;
    const std::string headers = vc1_writer::Sequence_Header(s) + vc1_writer::Entry_Point_Header();
    // dvc1: profile 12, level 2, then the level again, CBR, reserved bits and flags, the frame rate, the headers.
    const std::string dvc1 = Box("dvc1", std::string("\xC4\x40\x00", 3) + U32(25) + headers);
    struct Case {
        const char* Name;
        std::string Movie;
    };
    const Case cases[] = {{"dvc1 box", Vc1_Movie("vc-1", dvc1)}};
    for (const Case& c : cases) {
        Mpeg4_Run run;
        run.Run(c.Movie);
        EXPECT_EQ(run.Field(StreamKind::Video, "Format"), "VC-1") << c.Name;
        EXPECT_EQ(run.Field(StreamKind::Video, "Format_Profile"), "Advanced@L2") << c.Name;
        // The parser took the headers: the frames of the track were counted.
        EXPECT_EQ(run.Field(StreamKind::Video, "ScanType"), "Progressive") << c.Name;
    }
}

} // namespace mpeg4_vc1_test
} // namespace mpeg4_test
