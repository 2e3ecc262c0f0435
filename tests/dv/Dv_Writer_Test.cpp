// The test DV writer: frame sizes, the IEC 61834-2 block order and IDs, and packs that decode back to what was
// asked for, read the way the DV parser reads them.
#include "support/Dv_Writer.h"
#include "support/File_Bytes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace dv_writer_test {

using namespace trelvox_test;

namespace {

struct Block_Id {
    unsigned Sct, Arb, Dseq, Fsc, Fsp, Dbn;
};

Block_Id Id_Of(const uint8_t* b) {
    return {unsigned(b[0] >> 5),       unsigned(b[0] & 0x0F),     unsigned(b[1] >> 4),
            unsigned((b[1] >> 3) & 1), unsigned((b[1] >> 2) & 1), unsigned(b[2])};
}

unsigned Bcd(uint8_t byte, unsigned tens_bits) {
    return ((byte >> 4) & ((1u << tens_bits) - 1)) * 10 + (byte & 0x0F);
}

const uint8_t* Block(const std::vector<uint8_t>& data, size_t frame_size, size_t frame, size_t index) {
    return data.data() + frame * frame_size + index * Dv_Writer::Block_Size;
}

// Every pack of the three VAUX blocks of a DIF sequence, by type (the last one met).
std::array<std::array<uint8_t, 5>, 256> Vaux_Packs(const uint8_t* sequence) {
    std::array<std::array<uint8_t, 5>, 256> packs{};
    for (auto& p : packs)
        p.fill(0);
    for (size_t j = 0; j < 3; ++j)
        for (size_t i = 0; i < 15; ++i) {
            const uint8_t* p = sequence + (3 + j) * 80 + 3 + 5 * i;
            std::copy(p, p + 5, packs[p[0]].begin());
        }
    return packs;
}

} // namespace

TEST(DvWriter, FrameSizePerSystemAndRate) {
    struct Case {
        Dv_System System;
        Dv_Rate Rate;
        size_t Size;
    };
    const Case cases[] = {
        {Dv_System::System_525_60, Dv_Rate::Rate_25, 120000},  {Dv_System::System_625_50, Dv_Rate::Rate_25, 144000},
        {Dv_System::System_525_60, Dv_Rate::Rate_50, 240000},  {Dv_System::System_625_50, Dv_Rate::Rate_50, 288000},
        {Dv_System::System_525_60, Dv_Rate::Rate_100, 480000}, {Dv_System::System_625_50, Dv_Rate::Rate_100, 576000},
    };
    for (const auto& c : cases) {
        Dv_Stream_Options options;
        options.System = c.System;
        options.Rate = c.Rate;
        Dv_Writer writer(options);
        EXPECT_EQ(writer.Frame_Size(), c.Size);
        EXPECT_EQ(writer.Make_Stream({}, 3).size(), 3 * c.Size);
    }
}

TEST(DvWriter, SectionOrderAndBlockIdsFollowIec61834) {
    for (Dv_Rate rate : {Dv_Rate::Rate_25, Dv_Rate::Rate_50, Dv_Rate::Rate_100}) {
        for (Dv_System system : {Dv_System::System_525_60, Dv_System::System_625_50}) {
            Dv_Stream_Options options;
            options.System = system;
            options.Rate = rate;
            Dv_Writer writer(options);
            Dv_Frame frame;
            frame.Arbitrary_Bits = 5;
            auto data = writer.Make_Frame(frame);
            size_t index = 0;
            for (unsigned channel = 0; channel < writer.Channel_Count(); ++channel)
                for (unsigned dseq = 0; dseq < writer.Sequences_Per_Channel(); ++dseq) {
                    // Header, 2 subcode, 3 VAUX, then 9 x (audio + 15 video).
                    std::vector<std::pair<unsigned, unsigned>> expected = {{0, 0}, {1, 0}, {1, 1},
                                                                           {2, 0}, {2, 1}, {2, 2}};
                    for (unsigned a = 0; a < 9; ++a) {
                        expected.push_back({3, a});
                        for (unsigned v = 0; v < 15; ++v)
                            expected.push_back({4, a * 15 + v});
                    }
                    ASSERT_EQ(expected.size(), Dv_Writer::Blocks_Per_Sequence);
                    for (const auto& [sct, dbn] : expected) {
                        Block_Id id = Id_Of(data.data() + index * 80);
                        ASSERT_EQ(id.Sct, sct) << index;
                        ASSERT_EQ(id.Dbn, dbn) << index;
                        ASSERT_EQ(id.Dseq, dseq) << index;
                        ASSERT_EQ(id.Fsc, channel & 1) << index;
                        ASSERT_EQ(id.Fsp, channel < 2 ? 1u : 0u) << index;
                        ASSERT_EQ(id.Arb, sct == 4 ? 5u : 15u) << index;
                        ++index;
                    }
                }
            EXPECT_EQ(index * 80, data.size());

            // The frame start as the DV parser synchronises on it: IDs masked with 0xE0F0FF.
            const uint32_t sync[8] = {0x000000, 0x200000, 0x200001, 0x400000, 0x400001, 0x400002, 0x600000, 0x800000};
            for (size_t k = 0; k < 8; ++k) {
                const uint8_t* b = data.data() + 80 * k;
                EXPECT_EQ((uint32_t(b[0]) << 16 | uint32_t(b[1]) << 8 | b[2]) & 0xE0F0FF, sync[k]);
            }
            // Header block: DSF, APT.
            EXPECT_EQ(data[3] >> 7, system == Dv_System::System_625_50 ? 1 : 0);
            EXPECT_EQ(data[4] & 7, rate == Dv_Rate::Rate_25 ? 0 : 1);
        }
    }
}

TEST(DvWriter, PacksDecodeToTheGivenValues) {
    Dv_Stream_Options options;
    options.System = Dv_System::System_525_60;
    options.Disp = 2;
    options.Sampling_Rate = 32000;
    options.Bit_Depth = 12;
    Dv_Writer writer(options);
    Dv_Frame frame;
    frame.Timecode = Dv_Timecode{10, 0, 59, 29, true};
    frame.Recorded_Date = Dv_Date{2003, 6, 20};
    frame.Recorded_Time = Dv_Time{12, 34, 56};
    frame.Caption = std::array<uint8_t, 4>{0x80, 0x80, 0x94, 0x2C};
    frame.Rec_Start = true;
    frame.Audio_Sample_At[{0, 0, 0}] = 0x800; // the 12-bit error code
    auto data = writer.Make_Frame(frame);
    const uint8_t* coded = data.data() + writer.Block_Index(Dv_Section::Audio, {0, 0, 0}) * 80;
    EXPECT_EQ(coded[8], 0x80);
    EXPECT_EQ(coded[9], 0x80);
    EXPECT_EQ(coded[10], 0x00);

    for (unsigned dseq = 0; dseq < 10; ++dseq) {
        const uint8_t* sequence = data.data() + dseq * Dv_Writer::Sequence_Size;
        // Subcode: every SSYB carries one of time code, date, time.
        for (size_t j = 0; j < 2; ++j)
            for (size_t k = 0; k < 6; ++k) {
                const uint8_t* ssyb = sequence + (1 + j) * 80 + 3 + 8 * k;
                EXPECT_EQ(ssyb[1] & 0x0F, j * 6 + k);
                const uint8_t* pc = ssyb + 3;
                if (pc[0] == 0x13) {
                    EXPECT_EQ(Bcd(pc[1], 2), 29u);
                    EXPECT_EQ((pc[1] >> 6) & 1, 1);
                    EXPECT_EQ(Bcd(pc[2], 3), 59u);
                    EXPECT_EQ(Bcd(pc[3], 3), 0u);
                    EXPECT_EQ(Bcd(pc[4], 2), 10u);
                } else if (pc[0] == 0x62) {
                    EXPECT_EQ(Bcd(pc[2], 2), 20u);
                    EXPECT_EQ(Bcd(pc[3], 1), 6u);
                    EXPECT_EQ(Bcd(pc[4], 4), 3u);
                } else {
                    ASSERT_EQ(pc[0], 0x63);
                    EXPECT_EQ(Bcd(pc[1], 2), 45u); // no frame value
                    EXPECT_EQ(Bcd(pc[2], 3), 56u);
                    EXPECT_EQ(Bcd(pc[3], 3), 34u);
                    EXPECT_EQ(Bcd(pc[4], 2), 12u);
                }
            }

        // VAUX: usable blocks (last two bytes all ones, an empty pack each), source and source control packs.
        for (size_t j = 0; j < 3; ++j) {
            const uint8_t* b = sequence + (3 + j) * 80;
            EXPECT_EQ(b[78], 0xFF);
            EXPECT_EQ(b[79], 0xFF);
            bool has_empty = false;
            for (size_t i = 0; i < 15; ++i)
                has_empty = has_empty || b[3 + 5 * i] == 0xFF;
            EXPECT_TRUE(has_empty);
        }
        auto packs = Vaux_Packs(sequence);
        EXPECT_EQ(packs[0x60][3] & 0x1F, 0);     // STYPE
        EXPECT_EQ((packs[0x60][3] >> 5) & 1, 0); // 525/60
        EXPECT_EQ(packs[0x61][2] & 7, 2);        // DISP
        EXPECT_EQ(Bcd(packs[0x62][2], 2), 20u);
        EXPECT_EQ(Bcd(packs[0x63][4], 2), 12u);
        EXPECT_EQ(packs[0x65][0], dseq == 0 ? 0x65 : 0x00);
        if (dseq == 0) {
            EXPECT_EQ(packs[0x65][3], 0x94);
        }

        // AAUX: source and source control once per sequence.
        unsigned sources = 0, controls = 0;
        for (unsigned a = 0; a < 9; ++a) {
            const uint8_t* b = sequence + (6 + a * 16) * 80;
            if (b[3] == 0x50) {
                ++sources;
                EXPECT_EQ((b[7] >> 3) & 7, 2); // SMP 32 kHz
                EXPECT_EQ(b[7] & 7, 1);        // QU 12 bits
                EXPECT_EQ((b[6] >> 5) & 1, 0); // 50/60
                EXPECT_EQ(b[4] & 0x3F, 14);    // 1067 samples - 1053
            } else if (b[3] == 0x51) {
                ++controls;
                EXPECT_EQ(b[5] >> 6, 1); // REC ST 0 (start), REC END 1
            }
            // 12-bit samples: the triples repeat.
            for (size_t i = 11; i + 2 < 80; i += 3)
                EXPECT_TRUE(b[i] == b[8] && b[i + 1] == b[9] && b[i + 2] == b[10]);
        }
        EXPECT_EQ(sources, 1u);
        EXPECT_EQ(controls, 1u);
    }
}

TEST(DvWriter, DamageLandsWhereTheAnalysisReadsIt) {
    Dv_Writer writer({});
    Dv_Frame frame;
    frame.Sta_At[{0, 3, 134}] = 0xA;
    frame.Audio_Sample_At[{0, 11, 8}] = 0x8000;
    frame.Arbitrary_Bits_At[{0, 2, 0}] = 7;
    frame.Null_Blocks = {150, 1799};
    auto data = writer.Make_Frame(frame);
    const size_t fs = writer.Frame_Size();

    for (size_t index = 0; index < writer.Blocks_Per_Frame(); ++index) {
        const uint8_t* b = Block(data, fs, 0, index);
        if (index == 150 || index == 1799) {
            for (size_t i = 0; i < 80; ++i)
                ASSERT_EQ(b[i], 0) << index;
            continue;
        }
        Block_Id id = Id_Of(b);
        if (id.Sct == 4) {
            EXPECT_EQ(b[3] >> 4, id.Dseq == 3 && id.Dbn == 134 ? 0xA : 0) << index;
            EXPECT_EQ(id.Arb, id.Dseq == 2 && id.Dbn == 0 ? 7u : 15u) << index;
        } else if (id.Sct == 3) {
            const uint16_t value = uint16_t(b[8] << 8 | b[9]);
            EXPECT_EQ(value, id.Dseq == 11 && id.Dbn == 8 ? 0x8000 : 0) << index;
            for (size_t i = 10; i + 1 < 80; i += 2)
                ASSERT_TRUE(b[i] == b[8] && b[i + 1] == b[9]);
        }
    }
    EXPECT_EQ(writer.Block_Index(Dv_Section::Video, {0, 3, 134}), 3 * 150 + 149u);
    EXPECT_EQ(writer.Block_Index(Dv_Section::Audio, {0, 11, 8}), 11 * 150 + 6 + 8 * 16u);
}

TEST(DvWriter, FramesCountOn) {
    Dv_Stream_Options ntsc;
    ntsc.System = Dv_System::System_525_60;
    Dv_Writer writer(ntsc);
    Dv_Frame first;
    first.Timecode = Dv_Timecode{0, 0, 59, 28, true};
    first.Recorded_Date = Dv_Date{2003, 12, 31};
    first.Recorded_Time = Dv_Time{23, 59, 59};
    first.Arbitrary_Bits = 10;

    Dv_Frame later = writer.Frame_At(first, 2);
    EXPECT_EQ(*later.Timecode, (Dv_Timecode{0, 1, 0, 2, true})); // frames 0 and 1 are dropped
    EXPECT_EQ(later.Arbitrary_Bits, 0);                          // 10, 11, 0
    Dv_Frame next_day = writer.Frame_At(first, 30);              // one second of 29.97 frames
    EXPECT_EQ(*next_day.Recorded_Time, (Dv_Time{0, 0, 0}));
    EXPECT_EQ(*next_day.Recorded_Date, (Dv_Date{2004, 1, 1}));
    EXPECT_EQ(*writer.Frame_At(first, 29).Recorded_Time, (Dv_Time{23, 59, 59}));

    Dv_Stream_Options pal;
    Dv_Writer pal_writer(pal);
    EXPECT_EQ(pal_writer.Next_Timecode({10, 0, 0, 24, false}), (Dv_Timecode{10, 0, 1, 0, false}));
    EXPECT_EQ(pal_writer.Next_Timecode({23, 59, 59, 24, false}), (Dv_Timecode{0, 0, 0, 0, false}));

    // Absolute track numbers: track minus DIF sequence index is the same in a frame and steps by the
    // sequences per frame; both copies of a block agree.
    auto data = writer.Make_Stream(first, 3);
    for (size_t f = 0; f < 3; ++f)
        for (size_t dseq = 0; dseq < 10; ++dseq) {
            const uint8_t* s = Block(data, writer.Frame_Size(), f, dseq * 150 + 1);
            uint32_t abst[6];
            for (size_t k = 0; k < 6; ++k)
                abst[k] = uint32_t((s[3 + 8 * k] & 0x0F) << 4 | s[4 + 8 * k] >> 4);
            const uint32_t value = abst[2] << 15 | abst[1] << 7 | abst[0] >> 1;
            EXPECT_EQ(value, f * 10 + dseq);
            EXPECT_EQ(abst[0] & 1, 1u);
            EXPECT_EQ(abst[3] << 16 | abst[4] << 8 | abst[5], abst[0] << 16 | abst[1] << 8 | abst[2]);
        }
}

// The committed writer fixtures are what the writer makes from the options in tests/fixtures/README; a change
// of the writer's output shows here and calls for new fixtures.
TEST(DvWriter, CleanFixturesMatchTheWriter) {
    struct Case {
        const char* Name;
        Dv_System System;
        Dv_Rate Rate;
        uint64_t Frames;
        Dv_Timecode Timecode;
    };
    const Case cases[] = {
        {"pal-clean-10.dv", Dv_System::System_625_50, Dv_Rate::Rate_25, 10, {10, 0, 0, 0, false}},
        {"ntsc-clean-10.dv", Dv_System::System_525_60, Dv_Rate::Rate_25, 10, {10, 0, 0, 0, true}},
        {"dv50-ntsc-4.dv", Dv_System::System_525_60, Dv_Rate::Rate_50, 4, {1, 0, 0, 0, true}},
    };
    for (const auto& c : cases) {
        Dv_Stream_Options options;
        options.System = c.System;
        options.Rate = c.Rate;
        Dv_Frame first;
        first.Timecode = c.Timecode;
        first.Recorded_Date = Dv_Date{2003, 6, 20};
        first.Recorded_Time = Dv_Time{12, 34, 56};
        auto made = Dv_Writer(options).Make_Stream(first, c.Frames);

        const std::string path = std::string(TRELVOX_FIXTURES) + "/" + c.Name;
        ASSERT_TRUE(std::ifstream(path, std::ios::binary)) << c.Name;
        const std::vector<uint8_t> committed = Read_File_Vector(path);
        EXPECT_TRUE(made == committed) << c.Name;
    }
}

} // namespace dv_writer_test
