// The DV error analysis on the losses a FireWire or file capture leaves inside a frame: bursts of many DIF blocks,
// losses at the first block of a later channel of 50 and 100 Mbit/s frames, a file that begins inside its first
// frame, and a damaged channel or system bit in a frame's header. The damage is made at test time from committed
// fixtures and from frames of the test writer; the oracle is the intact stream's frames and the bytes removed.
#include "dv/DvDif_Frame_Lines.h"

#include "Dv_Writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

namespace dvdif_analysis_loss_test {

using namespace dv_test;

namespace {

constexpr std::size_t Sequence_Bytes = 150 * Block;

// A 625/50 stream like the sample transfer: 30 frames, frame 15 with three concealed video blocks in each of 11 of
// its 12 DIF sequences.
std::vector<std::uint8_t> Pal_Transfer() {
    trelvox_test::Dv_Stream_Options options;
    trelvox_test::Dv_Frame first;
    first.Timecode = trelvox_test::Dv_Timecode{1, 23, 45, 0, false};
    first.Recorded_Date = trelvox_test::Dv_Date{2004, 11, 2};
    first.Recorded_Time = trelvox_test::Dv_Time{18, 5, 10, 0xFF};
    first.Arbitrary_Bits = 0;
    return trelvox_test::Dv_Writer(options).Make_Stream(first, 30, [](std::uint64_t n, trelvox_test::Dv_Frame& frame) {
        if (n != 15) return;
        for (std::uint8_t sequence = 0; sequence < 12; ++sequence)
            if (sequence != 3)
                for (std::uint8_t dbn = 10; dbn < 13; ++dbn)
                    frame.Sta_At[{0, sequence, dbn}] = 0xA;
    });
}

// DVCPRO HD 1080i50 (four channels of 12 DIF sequences): frame 1 with concealed blocks in every channel.
std::vector<std::uint8_t> Hd_1080i50() {
    trelvox_test::Dv_Stream_Options options;
    options.Rate = trelvox_test::Dv_Rate::Rate_100;
    trelvox_test::Dv_Frame first;
    first.Timecode = trelvox_test::Dv_Timecode{10, 0, 0, 0, false};
    first.Arbitrary_Bits = 0;
    return trelvox_test::Dv_Writer(options).Make_Stream(first, 3, [](std::uint64_t n, trelvox_test::Dv_Frame& frame) {
        if (n != 1) return;
        for (std::uint8_t channel = 0; channel < 4; ++channel)
            for (std::uint8_t sequence = 0; sequence < 12; sequence += 3)
                frame.Sta_At[{channel, sequence, 40}] = 0x7;
    });
}

std::vector<std::uint8_t> Stream_Of(const std::string& name) {
    if (name == "pal-transfer") return Pal_Transfer();
    if (name == "hd-1080i50") return Hd_1080i50();
    if (name == "tape-transfer.dv")
        return trelvox_test::Read_File_Vector(std::string(TRELVOX_FIXTURES) + "/../../samples/tape-transfer.dv");
    return Dv_Fixture(name.c_str());
}

struct Loss {
    std::size_t Offset; // in the intact frame
    std::size_t Cut;
};

struct Loss_Case {
    const char* Name;
    const char* Stream;
    std::size_t Frame_Size;
    std::size_t Frame;
    Loss What;
};

void PrintTo(const Loss_Case& c, std::ostream* out) {
    *out << c.Name;
}

// Places of the frame that hold a byte of the loss or border it (a loss in a block's first bytes cannot be told
// from one at the end of the block before it), and those that lie wholly inside it.
std::set<std::size_t> Touched(const Loss& loss) {
    std::set<std::size_t> places;
    const std::size_t first = loss.Offset >= 3 ? loss.Offset - 3 : 0;
    for (std::size_t place = first / Block; place <= (loss.Offset + loss.Cut) / Block; ++place)
        places.insert(place);
    return places;
}
std::size_t Wholly_Lost(const Loss& loss) {
    const std::size_t first = (loss.Offset + Block - 1) / Block;
    const std::size_t end = (loss.Offset + loss.Cut) / Block;
    return end > first ? end - first : 0;
}

// The damaged stream read in 64 KiB and in 997-byte buffers: every frame of the intact run is reported, with the
// same frame count, every frame but the damaged one with the intact frame's line; check judges the damaged one.
void Expect_One_Frame_Changed(const std::vector<std::uint8_t>& damaged, const Analysed& expected,
                              std::size_t damaged_frame,
                              const std::function<void(const Frame_Report& have, const Frame_Report& want)>& check) {
    for (const std::size_t chunk : {std::size_t(65536), std::size_t(997)}) {
        SCOPED_TRACE(chunk);
        const Analysed got = Analyse_Frames(damaged, chunk);
        ASSERT_EQ(got.Frames.size(), expected.Frames.size());
        EXPECT_EQ(got.Frame_Count, expected.Frame_Count);
        for (std::size_t frame = 0; frame < got.Frames.size(); ++frame) {
            const Frame_Report& want = expected.Frames[frame];
            const Frame_Report& have = got.Frames[frame];
            if (frame == damaged_frame) {
                check(have, want);
            } else {
                EXPECT_TRUE(have.Same_Line(want))
                    << "frame " << frame << ": [" << have.Errors << "] instead of [" << want.Errors << "]";
            }
        }
    }
}

class DvDifLoss : public ::testing::TestWithParam<Loss_Case> {};

TEST_P(DvDifLoss, TheLossCostsOnlyItsBlocks) {
    const Loss_Case& c = GetParam();
    const std::vector<std::uint8_t> intact = Stream_Of(c.Stream);
    ASSERT_EQ(intact.size() % c.Frame_Size, 0u);
    std::vector<std::uint8_t> damaged = intact;
    const auto at = damaged.begin() + static_cast<std::ptrdiff_t>(c.Frame * c.Frame_Size + c.What.Offset);
    damaged.erase(at, at + static_cast<std::ptrdiff_t>(c.What.Cut));
    const std::set<std::size_t> touched = Touched(c.What);
    const Analysed expected = Analyse_Frames(intact, 65536);
    ASSERT_EQ(expected.Frames.size(), intact.size() / c.Frame_Size);
    Expect_One_Frame_Changed(damaged, expected, c.Frame, [&](const Frame_Report& have, const Frame_Report& want) {
        // The damaged frame: marked, its missing count the places the loss took, every block outside it seen
        // as in the intact frame, and every concealed block outside it counted.
        const std::string column = Error_Column(have.Errors, 4);
        const std::uint64_t missing = Missing_Count(column);
        EXPECT_GE(missing, Wholly_Lost(c.What)) << column;
        EXPECT_LE(missing, touched.size()) << column;
        EXPECT_EQ(have.Timecode_Word, want.Timecode_Word);
        ASSERT_EQ(have.Block_Status.size(), want.Block_Status.size());
        std::size_t errors_touched = 0;
        for (std::size_t place = 0; place < want.Block_Status.size(); ++place) {
            if (touched.count(place)) {
                errors_touched += want.Block_Status[place] == 2;
                continue;
            }
            EXPECT_EQ(int(have.Block_Status[place]), int(want.Block_Status[place])) << "place " << place;
        }
        // Concealed video blocks the loss took, from the intact frame's bytes (the map of the events holds the
        // first two channels only).
        std::size_t concealed_touched = 0;
        for (const std::size_t place : touched) {
            const std::uint8_t* block = intact.data() + c.Frame * c.Frame_Size + place * Block;
            concealed_touched += place * Block < c.Frame_Size && (block[0] >> 5) == 4 && (block[3] >> 4) != 0;
        }
        const std::uint64_t concealed = Concealed_Count(Error_Column(want.Errors, 1));
        const std::uint64_t still = Concealed_Count(Error_Column(have.Errors, 1));
        EXPECT_LE(still, concealed);
        EXPECT_GE(still + concealed_touched, concealed) << have.Errors;
        if (!errors_touched) {
            EXPECT_EQ(Error_Column(have.Errors, 2), Error_Column(want.Errors, 2));
        }
    });
}

// Offsets in a frame of 25 Mbit/s or of a channel: DIF sequence s, block b of it.
constexpr std::size_t At(std::size_t sequence, std::size_t block) {
    return sequence * Sequence_Bytes + block * Block;
}

INSTANTIATE_TEST_SUITE_P(
    Bursts, DvDifLoss,
    ::testing::Values(
        Loss_Case{"17 blocks at DIF sequence 3, block 20", "pal-transfer", 144000, 15, {At(3, 20), 17 * Block}},
        Loss_Case{"24 blocks at DIF sequence 3, block 20", "pal-transfer", 144000, 15, {At(3, 20), 24 * Block}},
        Loss_Case{"48 blocks at DIF sequence 3, block 20", "pal-transfer", 144000, 15, {At(3, 20), 48 * Block}},
        Loss_Case{"150 blocks at DIF sequence 3, block 20", "pal-transfer", 144000, 15, {At(3, 20), 150 * Block}},
        Loss_Case{"300 blocks at DIF sequence 3, block 20", "pal-transfer", 144000, 15, {At(3, 20), 300 * Block}},
        Loss_Case{"24 blocks after the frame's header", "pal-transfer", 144000, 15, {At(0, 1), 24 * Block}},
        Loss_Case{"48 blocks at the frame's end", "pal-transfer", 144000, 15, {144000 - 48 * Block, 48 * Block}},
        Loss_Case{"a whole DIF sequence", "pal-transfer", 144000, 15, {At(7, 0), Sequence_Bytes}},
        Loss_Case{"2,000 bytes not on a block", "pal-transfer", 144000, 15, {At(3, 20) + 7, 2000}},
        Loss_Case{"a 4,096-byte page not on a block", "pal-transfer", 144000, 15, {At(5, 99) + 33, 4096}},
        Loss_Case{"4,096 bytes across two DIF sequences", "pal-damaged-25.dv", 144000, 7, {At(4, 148) + 50, 4096}},
        Loss_Case{"24 blocks of 525/60 with concealment", "tape-transfer.dv", 120000, 12, {At(2, 100), 24 * Block}},
        Loss_Case{"300 blocks of 525/60", "tape-transfer.dv", 120000, 57, {At(0, 140), 300 * Block}},
        Loss_Case{"4,096 bytes of 525/60", "tape-transfer.dv", 120000, 30, {At(1, 3) + 1, 4096}},
        Loss_Case{"48 blocks in the first channel of 50 Mbit/s", "ffmpeg-dv50-3.dv", 288000, 1, {50000, 48 * Block}},
        Loss_Case{"150 blocks across the channels of 50 Mbit/s", "ffmpeg-dv50-3.dv", 288000, 1, {At(11, 90), 12000}}));

INSTANTIATE_TEST_SUITE_P(
    ChannelStarts, DvDifLoss,
    ::testing::Values(
        Loss_Case{"1 byte at the second channel of 50 Mbit/s", "ffmpeg-dv50-3.dv", 288000, 1, {144000, 1}},
        Loss_Case{"480 bytes at the second channel of 50 Mbit/s", "ffmpeg-dv50-3.dv", 288000, 1, {144000, 480}},
        Loss_Case{"12,000 bytes at the second channel of 50 Mbit/s", "ffmpeg-dv50-3.dv", 288000, 1, {144000, 12000}},
        Loss_Case{"480 bytes at the second channel of 525/60 50 Mbit/s", "dv50-ntsc-4.dv", 240000, 2, {120000, 480}},
        Loss_Case{"1 byte at channel 2 of DVCPRO HD", "hd-1080i50", 576000, 1, {144000, 1}},
        Loss_Case{"480 bytes at channel 3 of DVCPRO HD", "hd-1080i50", 576000, 1, {288000, 480}},
        Loss_Case{"12,000 bytes at channel 4 of DVCPRO HD", "hd-1080i50", 576000, 1, {432000, 12000}},
        Loss_Case{"1 byte at channel 4 of DVCPRO HD", "hd-1080i50", 576000, 1, {432000, 1}},
        Loss_Case{"12,000 bytes at channel 2 of DVCPRO HD", "hd-1080i50", 576000, 1, {144000, 12000}}));

struct Start_Cut_Case {
    const char* Stream;
    std::size_t Frame_Size;
    std::size_t Cut;
};

void PrintTo(const Start_Cut_Case& c, std::ostream* out) {
    *out << c.Stream << " without its first " << c.Cut << " bytes";
}

class DvDifStartCut : public ::testing::TestWithParam<Start_Cut_Case> {};

TEST_P(DvDifStartCut, TheFirstFrameIsReportedWithThePlacesBeforeTheFile) {
    const Start_Cut_Case& c = GetParam();
    const std::vector<std::uint8_t> intact = Stream_Of(c.Stream);
    const std::vector<std::uint8_t> cut(intact.begin() + static_cast<std::ptrdiff_t>(c.Cut), intact.end());
    const Analysed expected = Analyse_Frames(intact, 65536);
    Expect_One_Frame_Changed(cut, expected, 0, [&](const Frame_Report& have, const Frame_Report& want) {
        const std::string column = Error_Column(have.Errors, 4);
        EXPECT_GE(Missing_Count(column), c.Cut / Block) << column;
        EXPECT_LE(Missing_Count(column), c.Cut / Block + 2) << column;
        // Its time code comes from the DIF sequences still there.
        if (c.Cut + Sequence_Bytes < c.Frame_Size) {
            EXPECT_EQ(have.Timecode_Word, want.Timecode_Word);
        }
    });
}

INSTANTIATE_TEST_SUITE_P(FirstBytesLost, DvDifStartCut,
                         ::testing::Values(Start_Cut_Case{"tape-transfer.dv", 120000, 7},
                                           Start_Cut_Case{"tape-transfer.dv", 120000, 512},
                                           Start_Cut_Case{"pal-damaged-25.dv", 144000, 120},
                                           Start_Cut_Case{"pal-damaged-25.dv", 144000, 50000},
                                           // fewer than one DIF sequence left: the last ten blocks
                                           Start_Cut_Case{"pal-damaged-25.dv", 144000, 144000 - 10 * Block},
                                           Start_Cut_Case{"ffmpeg-dv50-3.dv", 288000, 143999}));

struct Flip_Case {
    const char* Name;
    const char* Stream;
    std::size_t Frame_Size;
    std::size_t Frame;
    std::size_t Byte; // in the frame
    std::uint8_t Mask;
};

void PrintTo(const Flip_Case& c, std::ostream* out) {
    *out << c.Name;
}

class DvDifHeaderBit : public ::testing::TestWithParam<Flip_Case> {};

TEST_P(DvDifHeaderBit, ADamagedBitOpensNoFrameAndMergesNone) {
    const Flip_Case& c = GetParam();
    const std::vector<std::uint8_t> intact = Stream_Of(c.Stream);
    std::vector<std::uint8_t> damaged = intact;
    damaged[c.Frame * c.Frame_Size + c.Byte] ^= c.Mask;
    const Analysed expected = Analyse_Frames(intact, 65536);
    Expect_One_Frame_Changed(damaged, expected, c.Frame, [](const Frame_Report& have, const Frame_Report& want) {
        EXPECT_EQ(have.Timecode_Word, want.Timecode_Word);
        EXPECT_EQ(have.Block_Status, want.Block_Status);
        for (const unsigned column : {1u, 2u, 3u, 5u, 6u})
            EXPECT_EQ(Error_Column(have.Errors, column), Error_Column(want.Errors, column)) << column;
        EXPECT_EQ(Error_Column(have.Errors, 4), "damaged DIF header");
    });
}

INSTANTIATE_TEST_SUITE_P(
    FrameStartBits, DvDifHeaderBit,
    ::testing::Values(Flip_Case{"FSC of a 625/50 frame", "pal-damaged-25.dv", 144000, 12, 1, 0x08},
                      Flip_Case{"FSP of a 625/50 frame", "pal-damaged-25.dv", 144000, 12, 1, 0x04},
                      Flip_Case{"DSF of a 625/50 frame", "pal-damaged-25.dv", 144000, 7, 3, 0x80},
                      Flip_Case{"FSC of a 525/60 frame", "ntsc-clean-10.dv", 120000, 5, 1, 0x08},
                      Flip_Case{"FSP of a 525/60 frame", "ntsc-clean-10.dv", 120000, 5, 1, 0x04},
                      Flip_Case{"DSF of a 525/60 frame", "ntsc-clean-10.dv", 120000, 5, 3, 0x80},
                      Flip_Case{"FSC of a 50 Mbit/s frame", "ffmpeg-dv50-3.dv", 288000, 1, 1, 0x08},
                      Flip_Case{"FSP of a 50 Mbit/s frame", "ffmpeg-dv50-3.dv", 288000, 1, 1, 0x04},
                      Flip_Case{"FSC of the second channel's header", "ffmpeg-dv50-3.dv", 288000, 1, 144001, 0x08}));

TEST(DvDifForeignBytes, BytesOfNoFrameMarkTheFrameTheyFollow) {
    // 4 KiB of bytes that are no DV between two frames: every frame is reported, the frame before them is marked
    // (bytes put inside its last block could not be told from bytes after it), the frame after them is not.
    const std::vector<std::uint8_t> intact = Dv_Fixture("ntsc-clean-10.dv");
    std::vector<std::uint8_t> stream = intact;
    std::vector<std::uint8_t> foreign(4096);
    std::uint32_t seed = 7;
    for (auto& byte : foreign) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(seed >> 16);
    }
    stream.insert(stream.begin() + 4 * 120000, foreign.begin(), foreign.end());
    const Analysed expected = Analyse_Frames(intact, 65536);
    const Analysed got = Analyse_Frames(stream, 65536);
    ASSERT_EQ(got.Frames.size(), expected.Frames.size());
    for (std::size_t frame = 0; frame < got.Frames.size(); ++frame) {
        if (frame == 3) {
            EXPECT_EQ(Error_Column(got.Frames[frame].Errors, 4), "misaligned DIFs");
        } else {
            EXPECT_TRUE(got.Frames[frame].Same_Line(expected.Frames[frame])) << "frame " << frame;
        }
    }
}

} // namespace

} // namespace dvdif_analysis_loss_test
