// The start of a DV stream whose first frames lost their headers: a file is known as DV by a run of blocks in order
// as a stream is, so it gives the same frames by name and as a stream; and the bytes kept before the first frame
// start count as every frame's do, whatever the size of the buffers they arrive in.
#include "dv/DvDif_Damage_Oracle.h"
#include "dv/DvDif_Roads.h"

#include "Scratch_Folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dvdif_stream_start_test {

using dv_damage::Bytes;

namespace {

Bytes Pal_Stream(std::size_t frames) {
    return dv_damage::Make_System_Stream(*dv_damage::Find_System("pal"), frames);
}

struct Roads {
    dv_test::Analysed By_Name, As_Stream;
};

Roads Read_Both_Ways(const Bytes& bytes, const char* name) {
    trelvox_test::Scratch_Folder folder;
    EXPECT_FALSE(folder.Path.empty());
    return {dv_test::Library_By_Name(folder.Write(name, bytes)), dv_test::Library_As_Stream(bytes, 65536)};
}

} // namespace

// A clogged head at the tape's start: the first 8 blocks of each of the first 5 frames zeroed.
TEST(DvDifStreamStart, FramesWithZeroedFirstBlocksAreKeptByNameAsFromAStream) {
    constexpr std::size_t Frame = 144000;
    Bytes bytes = Pal_Stream(20);
    for (std::size_t frame = 0; frame < 5; ++frame)
        std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(frame * Frame),
                  bytes.begin() + static_cast<std::ptrdiff_t>(frame * Frame + 8 * 80), 0);
    const Roads roads = Read_Both_Ways(bytes, "clogged.dv");
    ASSERT_EQ(roads.By_Name.Frames.size(), 20u);
    EXPECT_EQ(dv_test::First_Difference(roads.By_Name, roads.As_Stream), "");
    for (std::size_t frame = 0; frame < 5; ++frame)
        EXPECT_NE(dv_test::Error_Column(roads.By_Name.Frames[frame].Errors, 4), "") << frame;
}

// Every frame lost its first packet (the header among it): no frame start anywhere, and still every frame is there,
// whatever the file's name.
TEST(DvDifStreamStart, AFileWithoutFrameStartsIsDvByItsBlocks) {
    constexpr std::size_t Frame = 144000;
    const Bytes intact = Pal_Stream(30);
    Bytes bytes;
    for (std::size_t frame = 0; frame < 30; ++frame)
        bytes.insert(bytes.end(), intact.begin() + static_cast<std::ptrdiff_t>(frame * Frame + 480),
                     intact.begin() + static_cast<std::ptrdiff_t>((frame + 1) * Frame));
    for (const char* name : {"headless.dv", "headless.bin"}) {
        SCOPED_TRACE(name);
        const Roads roads = Read_Both_Ways(bytes, name);
        ASSERT_EQ(roads.By_Name.Frames.size(), 30u);
        EXPECT_EQ(dv_test::First_Difference(roads.By_Name, roads.As_Stream), "");
        for (const dv_test::Frame_Report& frame : roads.By_Name.Frames)
            EXPECT_EQ(dv_test::Missing_Count(dv_test::Error_Column(frame.Errors, 4)), 6u);
    }
}

// A stream cut inside its first frame, read in buffers larger than the bytes kept before its first frame start:
// the concealed blocks of the DIF sequence the first byte falls in count, as they do in smaller buffers.
TEST(DvDifStreamStart, TheKeptStartCountsItsFirstSequenceInEveryBufferSize) {
    for (const char* system : {"pal", "ntsc", "dv50-pal", "hd-1080i50"}) {
        SCOPED_TRACE(system);
        const dv_damage::Intact intact =
            dv_damage::Describe(dv_damage::Make_System_Stream(*dv_damage::Find_System(system), 8));
        const dv_damage::Damage damage = dv_damage::Cut_Start(intact, 6000);
        const dv_damage::Truth truth = dv_damage::Make_Truth(intact, damage);
        const Bytes bytes = damage.Apply(intact.Data);
        for (const std::size_t chunk : {std::size_t(65536), std::size_t(1) << 20 | 13, std::size_t(4) << 20}) {
            SCOPED_TRACE(chunk);
            const dv_damage::Verdict verdict = dv_damage::Judge(intact, truth, dv_test::Analyse_Frames(bytes, chunk));
            std::string failures;
            for (const std::string& failure : verdict.Failures)
                failures += "\n  " + failure;
            EXPECT_TRUE(verdict.Exact()) << failures;
        }
    }
}

} // namespace dvdif_stream_start_test
