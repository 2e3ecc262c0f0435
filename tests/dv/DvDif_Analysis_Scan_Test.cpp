// The per-buffer DIF block scan of the DV error analysis: block coverage whatever the buffer size, video error
// concealment (STA), audio error codes, null blocks, arbitrary bits, and the buffer handling before and after the
// parser is accepted.
#include "dv/DvDif_Analysis_Harness.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>

namespace dvdif_analysis_scan_test {

using namespace dv_test;
using orbicle::DvDif_Frame_Counts_Event;

namespace {

std::size_t Count_Status(const std::vector<std::uint8_t>& status, std::uint8_t value) {
    return static_cast<std::size_t>(std::count(status.begin(), status.end(), value));
}

struct Coverage_Case {
    bool Pal;
    std::size_t Chunk;
    std::size_t Seen_Blocks;
    std::size_t Blocks_Per_Frame;
};

void PrintTo(const Coverage_Case& c, std::ostream* out) {
    *out << (c.Pal ? "625/50" : "525/60") << " in buffers of " << c.Chunk << " bytes";
}

class DvDifScanCoverage : public ::testing::TestWithParam<Coverage_Case> {};

TEST_P(DvDifScanCoverage, EveryVideoAndAudioBlockOfEveryFrameIsSeen) {
    const Coverage_Case& c = GetParam();
    Frame_Options options;
    options.Pal = c.Pal;
    const auto stream = Repeat(Frame_Builder(options).Build(), 5);

    Analysis_Under_Test test;
    test.Feed_Stream(stream, c.Chunk);
    test.Finish();

    const auto counts = test.Host.Counts();
    ASSERT_EQ(counts.size(), 5u);
    for (const auto* record : counts) {
        const auto event = record->As<DvDif_Frame_Counts_Event>();
        EXPECT_EQ(event.Blocks_Per_Frame, c.Blocks_Per_Frame);
        EXPECT_EQ(Count_Status(record->Block_Status, 1), c.Seen_Blocks);
        EXPECT_EQ(Count_Status(record->Block_Status, 2), 0u);
        EXPECT_EQ(event.Sta_Table, nullptr);
        EXPECT_EQ(event.Audio_Table, nullptr);
        // The frames carry no subcode pack; every other pack family is there.
        EXPECT_EQ(event.Flags, orbicle::DvDif_Flag_No_Subcode_Pack);
    }
}

INSTANTIATE_TEST_SUITE_P(BufferSizes, DvDifScanCoverage,
                         ::testing::Values(Coverage_Case{true, 65536, 1728, 1800},
                                           Coverage_Case{true, 1000, 1728, 1800}, Coverage_Case{true, 7, 1728, 1800},
                                           Coverage_Case{false, 65536, 1440, 1500},
                                           Coverage_Case{false, 1000, 1440, 1500},
                                           Coverage_Case{false, 7, 1440, 1500}));

TEST(DvDifScan, ConcealedVideoBlocksAreCountedPerStaValue) {
    Frame_Options options; // 625/50
    Frame_Builder builder(options);
    auto frame = builder.Build();
    // 162 blocks of STA 0xA spread over the 12 DIF sequences, and one each of STA 0x7 and 0xF.
    unsigned placed = 0;
    for (unsigned sequence = 0; sequence < 12 && placed < 162; ++sequence)
        for (unsigned dbn = 0; dbn < 14 && placed < 162; ++dbn, ++placed)
            Set_Sta(frame, builder.Video_Offset(0, sequence, dbn), 0xA);
    ASSERT_EQ(placed, 162u);
    auto second = builder.Build();
    Set_Sta(second, builder.Video_Offset(0, 3, 100), 0x7);
    Set_Sta(second, builder.Video_Offset(0, 11, 134), 0xF);

    std::vector<std::uint8_t> stream;
    Append(stream, frame);
    Append(stream, second);
    Analysis_Under_Test test;
    test.Feed_Stream(stream);
    test.Finish();

    const auto counts = test.Host.Counts();
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_EQ(Error_Column(counts[0]->Error_Text, 1), "10.00% (     162 \"A\" errors)");
    EXPECT_EQ(Count_Status(counts[0]->Block_Status, 2), 162u);
    ASSERT_EQ(counts[0]->Sta_Table.size(), 256u);
    EXPECT_EQ(counts[0]->Sta_Table[0 * 16 + 0xA], 14u);
    EXPECT_EQ(counts[0]->Sta_Table[11 * 16 + 0xA], 8u);
    EXPECT_EQ(std::accumulate(counts[0]->Sta_Table.begin(), counts[0]->Sta_Table.end(), std::uint64_t(0)), 162u);

    EXPECT_EQ(Error_Column(counts[1]->Error_Text, 1), " 0.12% (       1 \"7\" errors,        1 \"F\" errors)");
    EXPECT_EQ(counts[1]->Sta_Table[3 * 16 + 0x7], 1u);
    EXPECT_EQ(counts[1]->Sta_Table[11 * 16 + 0xF], 1u);

    const std::string full = test.Host.Field("Errors_Stats_End_05");
    EXPECT_NE(full.find("Frame count with video error concealment: 2 frames &"), std::string::npos) << full;
    EXPECT_NE(full.find("Total video error concealment:       164 errors (       1 \"7\" errors,      162 \"A\" "
                        "errors,        1 \"F\" errors)&"),
              std::string::npos)
        << full;
}

TEST(DvDifScan, StaIsNotCountedBeforeTheVideoSignalTypeIsKnown) {
    Frame_Options options;
    Frame_Builder builder(options);
    auto frame = builder.Build();
    // Video blocks of DIF sequence 0 come before any VAUX source pack of the second sequence; a stream without
    // VAUX source pack never counts STA.
    for (unsigned sequence = 0; sequence < 12; ++sequence)
        frame[builder.Sequence_Offset(0, sequence) + 3 * Block + 3] = 0xFF; // VAUX source pack gone
    Set_Sta(frame, builder.Video_Offset(0, 5, 10), 0xA);

    Analysis_Under_Test test;
    test.Feed_Stream(frame);
    test.Finish();
    const auto counts = test.Host.Counts();
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(Error_Column(counts[0]->Error_Text, 1), "");
    EXPECT_EQ(Count_Status(counts[0]->Block_Status, 2), 1u); // the block map still shows the concealment
    EXPECT_TRUE(counts[0]->As<DvDif_Frame_Counts_Event>().Flags & orbicle::DvDif_Flag_Vaux_Source_Missing);
}

TEST(DvDifScan, AudioErrorCodesAreCountedPerChannelAndSequence) {
    Frame_Options options;
    options.Pal = false; // 525/60: 5 DIF sequences per audio channel
    Frame_Builder builder(options);
    auto frame = builder.Build();
    for (unsigned dbn = 0; dbn < 9; ++dbn)
        Set_Samples(frame, builder.Audio_Offset(0, 0, dbn), {0x80, 0x00});

    Analysis_Under_Test test;
    test.Feed_Stream(frame);
    test.Finish();
    const auto counts = test.Host.Counts();
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(Error_Column(counts[0]->Error_Text, 2), "CH1: 20.00% ( 9 Dseq=0)");
    EXPECT_EQ(Count_Status(counts[0]->Block_Status, 2), 9u);
    ASSERT_EQ(counts[0]->Audio_Table.size(), 16u);
    EXPECT_EQ(counts[0]->Audio_Table[0], 9u);
    // The only value is the error code itself: no extra data.
    EXPECT_FALSE(counts[0]->Has_Extra_Data && counts[0]->Extra_Data[1] == orbicle::DvDif_Extra_Audio_Values);

    const std::string full = test.Host.Field("Errors_Stats_End_05");
    EXPECT_NE(full.find("Frame count with CH1 audio error code: 1 frames &"), std::string::npos) << full;
    EXPECT_NE(full.find("Total audio error code for CH1:         9 errors (       9 Dseq=0)&"), std::string::npos)
        << full;
}

TEST(DvDifScan, WholeChannelOfErrorsHasNoValidDif) {
    Frame_Options options;
    options.Pal = false;
    Frame_Builder builder(options);
    auto frame = builder.Build();
    for (unsigned sequence = 5; sequence < 10; ++sequence)
        for (unsigned dbn = 0; dbn < 9; ++dbn)
            Set_Samples(frame, builder.Audio_Offset(0, sequence, dbn), {0x80, 0x00});

    Analysis_Under_Test test;
    test.Feed_Stream(frame);
    test.Finish();
    const auto counts = test.Host.Counts();
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(Error_Column(counts[0]->Error_Text, 2), "CH2: no valid DIF");
}

struct Sample_Case {
    const char* Name;
    std::uint8_t Qu;
    std::vector<std::uint8_t> Pattern;
    bool Error;
    std::uint16_t Value;
};

TEST(DvDifScan, AudioSamplePatternsAreJudgedByTheirResolution) {
    const Sample_Case cases[] = {
        {"16-bit silence", 0, {0x00, 0x00}, false, 0},
        {"16-bit all ones", 0, {0xFF, 0xFF}, false, 0},
        {"16-bit error code", 0, {0x80, 0x00}, true, 0x8000},
        {"16-bit other repeated value", 0, {0x12, 0x34}, true, 0x1234},
        {"16-bit, triples only", 0, {0x80, 0x00, 0x01}, false, 0},
        {"12-bit error code", 1, {0x80, 0x00, 0x00}, true, 0x800},
        {"12-bit silence", 1, {0x00, 0x00, 0x00}, false, 0},
        {"12-bit all ones", 1, {0xFF, 0xFF, 0xFF}, false, 0},
        {"12-bit, first sample of each pair zero", 1, {0x00, 0x00, 0x56}, false, 0},
        {"12-bit other value", 1, {0x12, 0x34, 0x56}, true, 0x123},
        {"resolution 2 is never judged", 2, {0x80, 0x00}, false, 0},
    };
    for (const Sample_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Frame_Options options;
        options.Audio_Qu = c.Qu;
        Frame_Builder builder(options);
        // Two frames: the first teaches the resolution (its AAUX source packs), the second carries the block.
        auto frame = builder.Build();
        Set_Samples(frame, builder.Audio_Offset(0, 2, 4), c.Pattern);
        std::vector<std::uint8_t> stream = builder.Build();
        Append(stream, frame);

        Analysis_Under_Test test;
        test.Feed_Stream(stream);
        test.Finish();
        const auto counts = test.Host.Counts();
        ASSERT_EQ(counts.size(), 2u);
        EXPECT_EQ(Count_Status(counts[1]->Block_Status, 2), c.Error ? 1u : 0u);
        EXPECT_EQ(counts[1]->Audio_Table.empty(), !c.Error);
        // A value other than the error code of the resolution is kept in the extra data.
        const bool other_value = c.Error && c.Value != (c.Qu == 1 ? 0x800 : 0x8000);
        EXPECT_EQ(counts[1]->Has_Extra_Data && counts[1]->Extra_Data[1] == orbicle::DvDif_Extra_Audio_Values,
                  other_value);
        if (other_value) {
            const auto& extra = counts[1]->Extra_Data;
            ASSERT_GE(extra.size(), 6u);
            EXPECT_EQ(extra[0], 4u); // channel, sequence and one value
            EXPECT_EQ(extra[2], 0u);
            EXPECT_EQ(extra[3], 2u);
            EXPECT_EQ(extra[4] | extra[5] << 8, c.Value);
        }
    }
}

TEST(DvDifScan, UnknownResolutionTakesPairsAs16BitsThenTriplesAs12Bits) {
    Frame_Options options;
    options.Has_Audio_Source = false; // QU stays unknown
    Frame_Builder builder(options);
    auto frame = builder.Build();
    Set_Samples(frame, builder.Audio_Offset(0, 0, 3), {0x80, 0x00});       // 16-bit 0x8000
    Set_Samples(frame, builder.Audio_Offset(0, 0, 4), {0x80, 0x00, 0x00}); // 12-bit 0x800
    Set_Samples(frame, builder.Audio_Offset(0, 0, 5), {0x00, 0x00, 0x00}); // silence

    Analysis_Under_Test test;
    test.Feed_Stream(frame);
    test.Finish();
    const auto counts = test.Host.Counts();
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(Count_Status(counts[0]->Block_Status, 2), 2u);
    EXPECT_EQ(counts[0]->Audio_Table[0], 2u);
    // Without QU the error-code column is not written.
    EXPECT_EQ(Error_Column(counts[0]->Error_Text, 2), "");
    ASSERT_TRUE(counts[0]->Has_Extra_Data);
    const auto& extra = counts[0]->Extra_Data;
    ASSERT_GE(extra.size(), 8u);
    EXPECT_EQ(extra[0], 6u); // two values
    EXPECT_EQ(extra[4] | extra[5] << 8, 0x800);
    EXPECT_EQ(extra[6] | extra[7] << 8, 0x8000);
}

TEST(DvDifScan, NullBlocksGiveDifIncoherency) {
    Frame_Options options;
    Frame_Builder builder(options);
    auto frame = builder.Build();
    for (unsigned dbn = 20; dbn < 23; ++dbn)
        std::fill_n(frame.begin() + static_cast<std::ptrdiff_t>(builder.Video_Offset(0, 4, dbn)), 3, 0);

    Analysis_Under_Test test;
    test.Feed_Stream(frame);
    test.Finish();
    const auto counts = test.Host.Counts();
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(Error_Column(counts[0]->Error_Text, 4), "3 NULL DIFs");
    EXPECT_NE(test.Host.Field("Errors_Stats_End_03").find("Frame count with DIF incoherency: 1 frames"),
              std::string::npos);
}

TEST(DvDifScan, MixedArbitraryBitsAreInconsistent) {
    Frame_Options options;
    options.Arb = 3;
    Frame_Builder builder(options);
    auto frame = builder.Build();
    frame[builder.Video_Offset(0, 1, 0)] = static_cast<std::uint8_t>((frame[builder.Video_Offset(0, 1, 0)] & 0xF0) | 5);
    frame[builder.Video_Offset(0, 1, 1)] =
        static_cast<std::uint8_t>((frame[builder.Video_Offset(0, 1, 1)] & 0xF0) | 15);

    Analysis_Under_Test test;
    test.Feed_Stream(frame);
    test.Finish();
    const auto frames = test.Host.Frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].Arbitrary_Bits & 0x1F, 0x13); // the most frequent value, present
    const auto counts = test.Host.Counts();
    EXPECT_EQ(Error_Column(counts[0]->Error_Text, 5), "1618 Arb bit=\"3\", 1 Arb bit=\"5\", 1 Arb bit=\"F\"");
}

TEST(DvDifScan, ValueFifteenAloneDoesNotMakeArbitraryBitsInconsistent) {
    Frame_Options options;
    options.Arb = 3;
    Frame_Builder builder(options);
    auto frame = builder.Build();
    frame[builder.Video_Offset(0, 1, 1)] |= 0x0F;

    Analysis_Under_Test test;
    test.Feed_Stream(frame);
    test.Finish();
    EXPECT_EQ(Error_Column(test.Host.Counts()[0]->Error_Text, 5), "");
}

TEST(DvDifScan, AnalysisOffScansNothing) {
    Analysis_Under_Test test;
    test.Analysis.Start_Input(false, false);
    test.Host.Option = false;
    const auto frame = Frame_Builder(Frame_Options()).Build();
    orbicle::DvDif_Scan_Buffer buffer;
    buffer.Data = frame.data();
    buffer.Size = frame.size();
    test.Analysis.Parse_Whole_Buffer(buffer);
    EXPECT_EQ(buffer.Offset, 0u);
    test.Finish();
    EXPECT_TRUE(test.Host.Records.empty());
    EXPECT_TRUE(test.Host.Fields.empty());
}

TEST(DvDifScan, BeforeAcceptanceTheBufferIsLeftForTheElementLoop) {
    Analysis_Under_Test test;
    test.Host.Accepted = false;
    const auto frame = Frame_Builder(Frame_Options()).Build();
    orbicle::DvDif_Scan_Buffer buffer;
    buffer.Data = frame.data();
    buffer.Size = 65536;
    test.Analysis.Parse_Whole_Buffer(buffer);
    EXPECT_EQ(buffer.Offset, 0u);
    EXPECT_EQ(test.Host.Synchronize_Calls, 1);
    EXPECT_EQ(test.Analysis.State.Frame_Start_Offset, 0);
    EXPECT_EQ(test.Dif.Previous_SCT, 4u);
}

TEST(DvDifScan, AfterAcceptanceTheScanTakesTheBufferAndFindsFrameStartsItself) {
    // Bytes that do not begin at a frame start: the scan takes them and looks for the next frame start without the
    // framework's synchronisation; the blocks before it are part of a frame that began before the stream. The frame
    // after them repeats their time code (the same frame built twice), so which reading holds is known only once
    // the bytes end: the frame start is found in the second buffer, the frames are told at the end.
    Analysis_Under_Test test;
    const auto frame = Frame_Builder(Frame_Options()).Build();
    test.Feed(frame.data() + 123, 1000);
    EXPECT_TRUE(test.Held.empty());
    EXPECT_EQ(test.Host.Synchronize_Calls, 0);
    EXPECT_FALSE(test.Analysis.State.Frame_Open);
    test.Feed(frame.data(), frame.size());
    EXPECT_EQ(test.Host.Synchronize_Calls, 0);
    test.Finish();
    ASSERT_EQ(test.Host.Frames().size(), 2u);
    EXPECT_EQ(test.Analysis.State.Frame_Start_Offset, 1000);
    // Blocks 2-13 whole, then block 14's first 3 bytes (its ID) and the frame start: the ID fills its place, as a
    // block that lost bytes inside it does, and the loss out of step marks the frame.
    EXPECT_EQ(Error_Column(test.Host.Records[2].Error_Text, 4),
              std::to_string(1800 - 13) + " missing DIFs, misaligned DIFs");
}

TEST(DvDifScan, PendingDemuxFrameEndStopsTheScanAtThatBlock) {
    Analysis_Under_Test test;
    const auto frame = Frame_Builder(Frame_Options()).Build();
    orbicle::DvDif_Scan_Buffer buffer;
    buffer.Data = frame.data();
    buffer.Size = 8000;
    buffer.Demux_Frame_End = 800;
    test.Analysis.Parse_Whole_Buffer(buffer);
    EXPECT_EQ(buffer.Offset, 800u);
    EXPECT_EQ(test.Host.Waiting_Marks, 1);
}

TEST(DvDifScan, EveryBufferIsOneFrameWhenFramesAreAlwaysComplete) {
    Analysis_Under_Test test;
    test.Analysis.Start_Input(true, true);
    const auto frame = Frame_Builder(Frame_Options()).Build();
    for (int i = 0; i < 3; ++i)
        test.Feed(frame.data(), frame.size());
    EXPECT_EQ(test.Host.Frames().size(), 3u);
    EXPECT_EQ(test.Analysis.State.Analysis_Frame_Number, 3u);
}

TEST(DvDifScan, CaptionPacksAreDemuxedAndTheirParityChecked) {
    Frame_Options options;
    Frame_Builder builder(options);
    auto frame = builder.Build();
    // VAUX block 1 of DIF sequence 0: a closed-caption pack with odd-parity bytes, and one in sequence 1 with an
    // even-parity byte.
    std::uint8_t* pack = frame.data() + builder.Sequence_Offset(0, 0) + 4 * Block + 3;
    const std::uint8_t good[5] = {0x65, 0x80, 0x80, 0x80, 0x80};
    std::memcpy(pack, good, 5);
    auto second = frame;
    std::uint8_t* other = second.data() + builder.Sequence_Offset(0, 1) + 4 * Block + 3;
    const std::uint8_t bad[5] = {0x65, 0x03, 0x80, 0xFF, 0xFF};
    std::memcpy(other, bad, 5);
    std::vector<std::uint8_t> stream = frame;
    Append(stream, second);

    Analysis_Under_Test test;
    test.Feed_Stream(stream);
    test.Finish();
    ASSERT_EQ(test.Host.Captions.size(), 3u);
    EXPECT_EQ(test.Host.Captions[0].first, 0u);
    EXPECT_EQ(test.Host.Captions[0].second, (std::vector<std::uint8_t>{0x80, 0x80, 0x80, 0x80}));
    EXPECT_EQ(test.Host.Captions[2].first, 1u);
    const auto counts = test.Host.Counts();
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_EQ(counts[0]->As<DvDif_Frame_Counts_Event>().Caption_Parity_Error, 0u);
    EXPECT_EQ(counts[1]->As<DvDif_Frame_Counts_Event>().Caption_Parity_Error, 1u);
    const auto infos = test.Host.Of(orbicle::Event_Code_DvDif_Stream_Info);
    EXPECT_EQ(infos[0]->As<orbicle::DvDif_Stream_Info_Event>().Closed_Captions, 1u);
}

TEST(DvDifScan, ContradictoryVauxBlockIsIgnored) {
    Frame_Options options;
    options.Has_Date = true;
    options.Year = 5;
    options.Month = 3;
    options.Day = 9;
    Frame_Builder builder(options);
    auto frame = builder.Build();
    // Remove the subcode dates; VAUX block 0 of every sequence gets a second date pack that contradicts it.
    for (unsigned sequence = 0; sequence < 12; ++sequence) {
        for (unsigned s = 0; s < 2; ++s)
            for (unsigned k : {1u, 4u})
                frame[builder.Sequence_Offset(0, sequence) + (1 + s) * Block + 3 + 8 * k + 3] = 0xFF;
        std::uint8_t* vaux = frame.data() + builder.Sequence_Offset(0, sequence) + 3 * Block + 3;
        std::memcpy(vaux + 5 * 5, vaux + 5 * 2, 5);
        vaux[5 * 5 + 4] = 0x06; // year 06
    }
    Analysis_Under_Test test;
    test.Feed_Stream(frame);
    test.Finish();
    const auto frames = test.Host.Frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].Recorded_Date_Time_Word & 0xFE0000, orbicle::DvDif_Date_None);
    // The source pack of the same blocks is ignored too.
    EXPECT_EQ(test.Dif.Video_STYPE, 255u);
}

TEST(DvDifScan, AVauxPackIsReadAtTheFirstAndLastPlaceOfAnOtherwiseEmptyBlock) {
    // VAUX block 2 of the first DIF sequence holds empty packs only, but for a recording date at one place.
    for (const unsigned place : {0u, 14u}) {
        Frame_Options options;
        Frame_Builder builder(options);
        auto frame = builder.Build();
        const std::uint8_t date[5] = {0x62, 0xFF, 0xC0 | 0x09, 0xE0 | 0x03, 0x05};
        std::memcpy(frame.data() + builder.Sequence_Offset(0, 0) + 5 * Block + 3 + 5 * place, date, sizeof date);
        Analysis_Under_Test test;
        test.Host.Callback = false;
        test.Feed_Stream(frame);
        test.Finish();
        const std::string rows = test.Analysis.State.Level_Text_10.Encode_Utf8();
        EXPECT_NE(rows.find("\t2005-03-09 XX:XX:XX.XXX\t"), std::string::npos) << "place " << place << ": " << rows;
    }
}

TEST(DvDifScan, RecordedDateKeepsItsValueOnceContradicted) {
    // Date packs of one frame, in block order: a first date, one that changes the day only (replaces it), one
    // that changes everything (contradiction: dropped), then one that changes the day only again (no longer
    // taken once the frame's date is incoherent).
    Frame_Options options;
    Frame_Builder builder(options);
    auto frame = builder.Build();
    const std::uint8_t dates[4][3] = {{9, 3, 5}, {10, 3, 5}, {11, 4, 6}, {12, 3, 5}};
    for (unsigned sequence = 0; sequence < 4; ++sequence) {
        std::uint8_t* pack = frame.data() + builder.Sequence_Offset(0, sequence) + Block + 3 + 8 + 3;
        const std::uint8_t bytes[5] = {0x62, 0xFF, static_cast<std::uint8_t>(0xC0 | To_Bcd(dates[sequence][0])),
                                       static_cast<std::uint8_t>(0xE0 | To_Bcd(dates[sequence][1])),
                                       To_Bcd(dates[sequence][2])};
        std::memcpy(pack, bytes, 5);
    }
    Analysis_Under_Test test;
    test.Host.Callback = false;
    test.Feed_Stream(frame);
    test.Finish();
    const std::string rows = test.Analysis.State.Level_Text_10.Encode_Utf8();
    EXPECT_NE(rows.find("\t2005-03-10 XX:XX:XX.XXX\t"), std::string::npos) << rows;
}

TEST(DvDifScan, ExtraDataItemsHoldOnlyWhatTheirLengthByteCounts) {
    // A four-channel frame (the largest there is) whose every audio block carries a source control pack and a
    // different repeated sample value: 432 speed bytes, of which the item holds 255, and 18 values per channel
    // (FSC) and DIF sequence.
    Frame_Options options;
    options.Two_Channels = true;
    options.Has_Audio_Source = false;
    Frame_Builder builder(options);
    auto frame = builder.Build();
    auto second_pair = frame; // channels 2 and 3 of 100 Mbit/s: FSP 0
    for (std::size_t at = 0; at < second_pair.size(); at += Block)
        second_pair[at + 1] &= static_cast<std::uint8_t>(~0x04);
    Append(frame, second_pair);
    unsigned index = 0;
    for (unsigned channel = 0; channel < 4; ++channel)
        for (unsigned sequence = 0; sequence < builder.Sequences(); ++sequence)
            for (unsigned dbn = 0; dbn < 9; ++dbn, ++index) {
                std::uint8_t* block = frame.data() + builder.Audio_Offset(channel, sequence, dbn);
                const std::uint8_t pack[5] = {0x51, 0xFF, 0xFF, static_cast<std::uint8_t>(index), 0xFF};
                std::memcpy(block + 3, pack, sizeof pack);
                for (unsigned b = 8; b < Block; b += 2) {
                    block[b] = static_cast<std::uint8_t>(0x10 + (index >> 8));
                    block[b + 1] = static_cast<std::uint8_t>(index);
                }
            }
    Analysis_Under_Test test;
    test.Feed_Stream(frame);
    test.Finish();
    const auto counts = test.Host.Counts();
    ASSERT_EQ(counts.size(), 1u);
    ASSERT_TRUE(counts[0]->Has_Extra_Data);
    const auto& extra = counts[0]->Extra_Data;
    // Channel 0, sequence 0: 9 blocks of the first channel (values 0x1000 up), 9 of the third.
    EXPECT_EQ(extra[0], 2u + 2 * 18);
    EXPECT_EQ(extra[1], orbicle::DvDif_Extra_Audio_Values);
    EXPECT_EQ(extra[2], 0u);
    EXPECT_EQ(extra[3], 0u);
    EXPECT_EQ(extra[4] | extra[5] << 8, 0x1000); // ascending values, the lowest first
    const std::size_t speed = extra.size() - (2 + 255);
    EXPECT_EQ(extra[speed], 255u);
    EXPECT_EQ(extra[speed + 1], orbicle::DvDif_Extra_Speed_Bytes);
    EXPECT_EQ(extra[speed + 2], 0u);
    EXPECT_EQ(extra[speed + 2 + 254], 254u);
    EXPECT_EQ(speed, 2u * 12 * (2 + 2 + 2 * 18)); // two FSC channels of 12 sequences
}

TEST(DvDifScan, DamagedInputNeverBreaksTheScan) {
    // Random bytes with a few frame starts: no crash, no read past the buffer, bounded state.
    std::mt19937 random(1234);
    std::vector<std::uint8_t> stream(3 * 144000);
    for (auto& byte : stream)
        byte = static_cast<std::uint8_t>(random());
    const auto frame = Frame_Builder(Frame_Options()).Build();
    std::copy_n(frame.begin(), 640, stream.begin());
    std::copy_n(frame.begin(), 640, stream.begin() + 200000);
    for (std::size_t chunk : {std::size_t(65536), std::size_t(333)}) {
        Analysis_Under_Test test;
        test.Feed_Stream(stream, chunk);
        test.Finish();
        EXPECT_EQ(test.Host.Frames().size(), test.Analysis.State.Analysis_Frame_Number);
        EXPECT_LE(test.Analysis.State.Track_Tally.Seen_Tracks.size(), orbicle::DvDif_Track_Tally_Limit);
    }
}

// What the reader keeps of the records the placement holds undecided, found again by their numbers: the fields the
// tally reads, a video block's first four bytes, any other block's 80 (kept apart), and zeros for a record of no
// bytes; the records let go of from the front, across the rings' growth and wraps. Random records and erasures from
// a fixed seed, against the records and bytes as pushed.
TEST(DvDifScan, RecordsInDoubtKeepWhatTheTallyReads) {
    struct Pushed {
        orbicle::DvDif_Record Record;
        std::vector<std::uint8_t> Bytes; // empty: none
    };
    orbicle::DvDif_Undecided_Queue queue;
    std::map<std::uint64_t, Pushed> model;
    std::mt19937 random(314);
    std::uint64_t next = 1000;
    const auto check = [&](std::uint64_t first, int step) {
        for (std::uint64_t index = first; index < next; ++index) {
            const orbicle::DvDif_Undecided_Record* const kept = queue.Find(index);
            ASSERT_NE(kept, nullptr) << "step " << step << ", record " << index;
            const Pushed& pushed = model.at(index);
            const orbicle::DvDif_Record tallied = kept->Tallied();
            EXPECT_EQ(tallied.Type, pushed.Record.Type);
            EXPECT_EQ(tallied.Channel, pushed.Record.Channel);
            EXPECT_EQ(tallied.Sequence, pushed.Record.Sequence);
            EXPECT_EQ(tallied.In_Sequence, pushed.Record.In_Sequence);
            EXPECT_EQ(tallied.Damaged_Header, pushed.Record.Damaged_Header);
            EXPECT_EQ(tallied.Shifted, pushed.Record.Shifted);
            EXPECT_EQ(kept->File_Offset, index * 80 + 7);
            const std::uint8_t* const bytes = queue.Bytes(*kept);
            if (pushed.Bytes.empty()) {
                EXPECT_EQ(std::count(bytes, bytes + 80, 0), 80) << "record " << index;
            } else {
                const bool video = (pushed.Bytes[0] >> 5) == 4;
                EXPECT_TRUE(std::equal(bytes, bytes + (video ? 4 : 80), pushed.Bytes.begin())) << "record " << index;
            }
        }
        EXPECT_EQ(queue.Find(first - 1), nullptr);
        EXPECT_EQ(queue.Find(next), nullptr);
    };
    std::uint64_t first = next;
    for (int step = 0; step < 6000; ++step) {
        if (random() % 8 < 5) {
            Pushed pushed;
            pushed.Record.Type = random() % 6 ? orbicle::DvDif_Record::Kind::Block : orbicle::DvDif_Record::Kind::Null;
            pushed.Record.Channel = static_cast<std::uint8_t>(random() % 4);
            pushed.Record.Sequence = static_cast<std::uint8_t>(random() % 12);
            pushed.Record.In_Sequence = static_cast<std::uint8_t>(random() % 150);
            pushed.Record.Damaged_Header = random() % 7 == 0;
            pushed.Record.Shifted = random() % 9 == 0;
            if (pushed.Record.Type == orbicle::DvDif_Record::Kind::Block) {
                pushed.Bytes.resize(80);
                for (std::uint8_t& byte : pushed.Bytes)
                    byte = static_cast<std::uint8_t>(random());
                // Mostly video blocks (section type 4 in the ID's first byte), as a DIF sequence holds them.
                pushed.Bytes[0] = static_cast<std::uint8_t>((random() % 4 ? 4 : random() % 4) << 5 | (random() & 31));
            }
            queue.push_back(pushed.Record, next, next * 80 + 7, pushed.Bytes.empty() ? nullptr : pushed.Bytes.data());
            model[next++] = pushed;
        } else {
            first = std::min(next, first + random() % 40);
            queue.Erase_Before(first);
        }
        if (step % 50 == 0) check(first, step);
    }
    check(first, 6000);
    // A number that does not follow the last one kept begins anew.
    queue.push_back(orbicle::DvDif_Record(), next + 5, 0, nullptr);
    EXPECT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue.Find(next - 1), nullptr);
    EXPECT_NE(queue.Find(next + 5), nullptr);
}

// Records still in doubt before blocks decided as they came without records (a run the placement took while they
// stay in doubt) are kept aside: found by their numbers, with their bytes, until they are let go of, however many such
// runs follow; the records decided before the run are not.
TEST(DvDifScan, RecordsInDoubtBeforeARunDecidedAsItCameAreKept) {
    orbicle::DvDif_Undecided_Queue queue;
    std::vector<std::vector<std::uint8_t>> bytes(50, std::vector<std::uint8_t>(80));
    const auto push = [&](std::uint64_t index) {
        orbicle::DvDif_Record record;
        record.In_Sequence = static_cast<std::uint8_t>(index);
        for (std::size_t k = 0; k < 80; ++k)
            bytes[index][k] = static_cast<std::uint8_t>(index * 7 + k);
        bytes[index][0] = static_cast<std::uint8_t>((index % 3 ? 4 : 1) << 5); // video blocks, and subcode ones
        queue.push_back(record, index, index * 80, bytes[index].data());
    };
    const auto kept = [&](std::uint64_t index) {
        const orbicle::DvDif_Undecided_Record* const record = queue.Find(index);
        if (!record) return false;
        EXPECT_EQ(record->In_Sequence, index);
        EXPECT_EQ(record->File_Offset, index * 80);
        const std::uint8_t* const held = queue.Bytes(*record);
        EXPECT_TRUE(std::equal(held, held + (index % 3 ? 4 : 80), bytes[index].begin())) << index;
        return true;
    };
    for (std::uint64_t index = 0; index < 10; ++index)
        push(index);
    queue.Skip_To(6, 20); // 0-5 in doubt, 6-9 decided, 10-19 a run
    for (std::uint64_t index = 20; index < 25; ++index)
        push(index);
    queue.Skip_To(6, 40); // 20-24 decided as they came, 25-39 another run
    push(40);
    for (std::uint64_t index = 0; index < 41; ++index)
        EXPECT_EQ(kept(index), index < 6 || index == 40) << index;
    queue.Erase_Before(3);
    for (std::uint64_t index = 0; index < 41; ++index)
        EXPECT_EQ(kept(index), (index >= 3 && index < 6) || index == 40) << index;
    queue.Erase_Before(41);
    EXPECT_TRUE(queue.empty());
}

} // namespace

} // namespace dvdif_analysis_scan_test
