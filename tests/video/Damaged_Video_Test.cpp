// The parsers of AVS, AVS3, H.263, YUV4MPEG2, FLIC and HDR Vivid metadata on cut, bit-flipped and random input: each
// ends (with what it could read) without a crash, a hang or a read past its input; the sanitizer tree checks the
// reads.
#include "parsers/video/File_Flic.h"
#include "parsers/video/File_HdrVividMetadata.h"
#include "parsers/video/File_Y4m.h"
#include "parsers/video/avs/File_Avs3V.h"
#include "parsers/video/avs/File_AvsV.h"
#include "parsers/video/h263/File_H263.h"
#include "support/Avs_Writer.h"
#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace damaged_video_test {

namespace {

// Cut at several points, with one bit flipped at several places, and random bytes of the same length.
std::vector<std::string> Damaged(const std::string& intact) {
    std::vector<std::string> inputs;
    for (const std::size_t cut : {std::size_t(1), intact.size() / 3, intact.size() / 2, intact.size() - 1})
        inputs.push_back(intact.substr(0, cut));
    std::mt19937 random(1234);
    for (int k = 0; k < 16; ++k) {
        std::string flipped = intact;
        const std::size_t at = random() % flipped.size();
        flipped[at] = static_cast<char>(flipped[at] ^ (1 << (random() % 8)));
        inputs.push_back(flipped);
    }
    std::string noise(intact.size(), '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    inputs.push_back(noise);
    return inputs;
}

template <typename Parser_Type> void Run_All(const std::string& intact) {
    for (const std::string& input : Damaged(intact)) {
        for (const std::size_t chunk : {std::size_t(61), std::size_t(0x40000)}) {
            trelvox_test::Container_Run<Parser_Type> run(1.0F);
            run.Run(input, orbicle::No_Value, chunk);
            EXPECT_TRUE(run.Parser.Is_Finished()) << input.size();
        }
    }
}

} // namespace

TEST(DamagedVideo, EveryParserEnds) {
    namespace aw = avs_writer;
    std::string avs = aw::Avs_Sequence_Header({}) + aw::User_Data("AVS Encoder 2.1");
    std::string avs3 =
        aw::Avs3_Sequence_Header({}) + aw::Avs3_Display_Extension(9, 16, 8) + aw::Avs3_Mastering_Extension(1000, 400);
    for (int k = 0; k < 4; ++k) {
        avs += aw::Avs_Picture_Header({}) + aw::Slice(0x01, 300);
        avs3 += aw::Avs3_Picture_Header({}) + aw::Slice(0x00, 300);
    }
    Run_All<orbicle::File_AvsV>(avs);
    Run_All<orbicle::File_Avs3V>(avs3);
    Run_All<orbicle::File_H263>(trelvox_test::Read_Fixture("h263p-320x240-10.h263").substr(0, 6000));
    Run_All<orbicle::File_Y4m>(trelvox_test::Read_Fixture("y4m-422-tff-3.y4m").substr(0, 400));
    Run_All<orbicle::File_HdrVividMetadata>(trelvox_test::Read_Fixture("hdrvivid/global-data.xml"));
    std::string flic(128, '\0');
    flic[4] = '\x12';
    flic[5] = '\xAF';
    Run_All<orbicle::File_Flic>(flic + std::string(300, 'x'));
}

} // namespace damaged_video_test
