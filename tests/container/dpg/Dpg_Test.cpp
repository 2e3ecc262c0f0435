// DPG headers built here.
#include "parsers/container/dpg/File_Dpg.h"
#include "support/Le_Bytes.h"
#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <string>

namespace dpg_test {

using orbicle::StreamKind;
using trelvox_test::Container_Run;
using trelvox_test::Le32;

namespace {

// Builds 36 bytes: the 4-byte mark and eight 32-bit values, so 36 is the first offset behind the
// header. The fixed 24 and 32000 come back as the frame count and the sampling rate.
std::string Dpg_Header(std::uint32_t rate, std::uint32_t zero, std::uint32_t audio_offset, std::uint32_t audio_size,
                       std::uint32_t video_offset, std::uint32_t video_size) {
    return "DPG0" + Le32(24) + Le32(rate) + Le32(32000) + Le32(zero) + Le32(audio_offset) + Le32(audio_size) +
           Le32(video_offset) + Le32(video_size);
}
} // namespace

// DPG headers: the frame rate's fraction is dropped; ranges inside the header, past the end or wrapping in 32 bits
// are refused; with an unknown size the end is not checked.
TEST(SmallContainers, Dpg) {
    const std::string body(200, '\0');
    struct Row {
        std::string Header;
        bool Known_Size;
        bool Accepted;
        const char* Frame_Rate;
    };
    // The file has 236 bytes, which audio at 36 to 136 and video at 136 to 236 fill exactly. The
    // rate is in 256ths: 0x1800 gives 24, and 0x1D80 is 29.5, reported as 29. Offset 20 lies
    // inside the header, and 136 + 1000 passes the end. 0xFFFFFF00 + 0x200 would wrap to 0x100 in
    // 32 bits.
    const Row rows[] = {
        {Dpg_Header(0x1800, 0, 36, 100, 136, 100), true, true, "24.000"},
        {Dpg_Header(0x1D80, 0, 36, 100, 136, 100), true, true, "29.000"},
        {Dpg_Header(0x1800, 1, 36, 100, 136, 100), true, false, ""},
        {Dpg_Header(0x1800, 0, 20, 100, 136, 100), true, false, ""},
        {Dpg_Header(0x1800, 0, 36, 100, 136, 1000), true, false, ""},
        {Dpg_Header(0x1800, 0, 0xFFFFFF00u, 0x200, 136, 100), true, false, ""},
        {Dpg_Header(0x1800, 0, 36, 100, 136, 1000), false, true, "24.000"},
    };
    for (const Row& row : rows) {
        Container_Run<orbicle::File_Dpg> run;
        const std::string file = row.Header + body;
        if (row.Known_Size)
            run.Run(file);
        else
            run.Run_Once(file);
        const auto k = &row - rows;
        EXPECT_EQ(run.Parser.Is_Accepted(), row.Accepted) << k;
        // A refused header has no fields to compare, so its empty Frame_Rate is not used.
        if (!row.Accepted) continue;
        EXPECT_EQ(run.Field(StreamKind::General, "Format"), "DPG") << k;
        EXPECT_EQ(run.Field(StreamKind::Video, "FrameRate"), row.Frame_Rate) << k;
        EXPECT_EQ(run.Field(StreamKind::Video, "FrameCount"), "24") << k;
        EXPECT_EQ(run.Field(StreamKind::Audio, "SamplingRate"), "32000") << k;
    }
}

} // namespace dpg_test
