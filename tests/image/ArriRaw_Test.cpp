// ARRIRAW files: the signature, one frame per file, the stream size only when the size of the source is known.
#include "parsers/image/File_ArriRaw.h"

#include "core/AnalysisList.h"
#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace arriraw_test {

using orbicle::StreamKind;
using Arri_Run = trelvox_test::Container_Run<orbicle::File_ArriRaw>;

namespace {

const std::string Signature("ARRI\x12\x34\x56\x78", 8);

} // namespace

TEST(ArriRaw, OneFrameOfTheFileSize) {
    const std::string file = Signature + std::string(4088, '\x10');
    for (const std::size_t chunk : {std::size_t(0x40000), std::size_t(3), std::size_t(1000)}) {
        Arri_Run run;
        run.Run(file, orbicle::No_Value, chunk);
        EXPECT_TRUE(run.Parser.Is_Accepted()) << chunk;
        EXPECT_EQ(run.Field(StreamKind::General, "Format"), "Arri Raw");
        EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Image), 1U);
        EXPECT_EQ(run.Field(StreamKind::Image, "StreamSize"), "4096");
        EXPECT_EQ(run.Parser.Frame_Count, 1U) << chunk;
    }
    // A large file is not read: one jump over its data.
    Arri_Run large;
    large.Run(Signature, 1ULL << 32);
    EXPECT_EQ(large.Field(StreamKind::Image, "StreamSize"), "4294967296");
    EXPECT_LT(large.Bytes_Fed, 1U << 20);
}

TEST(ArriRaw, OtherSignaturesAndPipes) {
    Arri_Run swapped;
    swapped.Run(std::string("ARRI\x78\x56\x34\x12", 8) + std::string(100, '\0'));
    EXPECT_FALSE(swapped.Parser.Is_Accepted());
    EXPECT_TRUE(swapped.Parser.Is_Finished());
    Arri_Run cut;
    cut.Run(Signature.substr(0, 7));
    EXPECT_FALSE(cut.Parser.Is_Accepted());
    // From a pipe the size is not known when the stream is declared: the stream size is the count of the bytes
    // read, not a size of "unknown".
    Arri_Run piped;
    piped.Run_Once(Signature + std::string(100, '\0'), 30);
    EXPECT_TRUE(piped.Parser.Is_Accepted());
    EXPECT_EQ(piped.Field(StreamKind::Image, "StreamSize"), "108");
}

} // namespace arriraw_test
