// NSV files written by the test writer: the file header (metadata, table of contents, sizes), sync and no-sync
// frames, the blocks kept before the first sync header, frame rates, and the StarDiva block of a 614400-byte
// header.
#include "parsers/container/nsv/File_Nsv.h"
#include "parsers/container/nsv/File_StarDiva.h"
#include "support/Nsv_Writer.h"
#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace nsv_test {

using orbicle::No_Value;
using orbicle::StreamKind;
using trelvox_test::Container_Run;
using trelvox_test::Nsv_File_Header;
using trelvox_test::Nsv_Header;
using trelvox_test::Nsv_NoSync_Frame;
using trelvox_test::Nsv_Sync_Frame;
using trelvox_test::Star_Diva;
using trelvox_test::Star_Diva_Block;

namespace {

// A file header around the frames, its sizes matching them.
std::string With_Header(Nsv_Header header, const std::string& frames) {
    header.Body_Size = static_cast<std::uint32_t>(frames.size());
    return Nsv_File_Header(header) + frames;
}

std::string Sync(const std::string& video, const std::string& audio, const char* vidfmt = "XVID",
                 const char* audfmt = "PCM ", std::uint8_t rate = 25) {
    return Nsv_Sync_Frame(vidfmt, audfmt, 320, 240, rate, 0, video, audio);
}

// PCM block head: bit depth, channels, sampling rate.
std::string Pcm_Head(std::uint8_t bits, std::uint8_t channels, std::uint16_t rate) {
    return std::string{static_cast<char>(bits), static_cast<char>(channels)} + trelvox_test::Nsv_Le(rate, 2) +
           std::string(12, '\0');
}

} // namespace

TEST(Nsv, MetadataAndPictureFields) {
    Nsv_Header header;
    header.Metadata = "TITLE='Talk' Aspect=\"1.333\" Artist=|X| ";
    header.Toc = {0, 100};
    header.Duration_Ms = 1234;
    Container_Run<orbicle::File_Nsv> run;
    run.Run(With_Header(header, Sync(std::string(40, 'v'), Pcm_Head(16, 2, 44100)) + Sync("v", "a")));
    ASSERT_TRUE(run.Parser.Is_Accepted());
    EXPECT_EQ(run.Field(StreamKind::General, "Format"), "NSV");
    EXPECT_EQ(run.Field(StreamKind::General, "Title"), "Talk");
    EXPECT_EQ(run.Field(StreamKind::General, "Artist"), "X");
    EXPECT_EQ(run.Field(StreamKind::General, "Duration"), "1234");
    EXPECT_EQ(run.Field(StreamKind::General, "IsTruncated"), "");
    EXPECT_EQ(run.Field(StreamKind::Video, "PixelAspectRatio"), "1.333");
    EXPECT_EQ(run.Field(StreamKind::Video, "Width"), "320");
    EXPECT_EQ(run.Field(StreamKind::Video, "Height"), "240");
    EXPECT_EQ(run.Field(StreamKind::Video, "DisplayAspectRatio"), "1.777");
    EXPECT_EQ(run.Field(StreamKind::Video, "CodecID"), "XVID");
    EXPECT_EQ(run.Field(StreamKind::Audio, "CodecID"), "PCM ");
    EXPECT_EQ(run.Field(StreamKind::Audio, "Format"), "PCM");
    EXPECT_EQ(run.Field(StreamKind::Audio, "BitDepth"), "16");
    EXPECT_EQ(run.Field(StreamKind::Audio, "SamplingRate"), "44100");
}

// The blocks of no-sync frames before the first sync header are fed first when a file header is there (the PCM
// fields come from the first block fed); without one those frames are not frames of the stream yet.
TEST(Nsv, BlocksBeforeTheFirstSyncHeader) {
    const std::string frames = Nsv_NoSync_Frame("", Pcm_Head(24, 6, 48000)) + Sync("", Pcm_Head(8, 1, 8000));
    Container_Run<orbicle::File_Nsv> kept;
    kept.Run(With_Header(Nsv_Header{}, frames));
    EXPECT_EQ(kept.Field(StreamKind::Audio, "BitDepth"), "24");
    EXPECT_EQ(kept.Field(StreamKind::Audio, "Channel(s)"), "6");
    Container_Run<orbicle::File_Nsv> skipped;
    skipped.Run(frames);
    ASSERT_TRUE(skipped.Parser.Is_Accepted());
    EXPECT_EQ(skipped.Field(StreamKind::Audio, "BitDepth"), "8");
}

// At most 1 MiB of blocks per stream is kept before the first sync header; the rest is skipped with a note.
TEST(Nsv, BlocksKeptBeforeSyncAreBounded) {
    const trelvox_test::Trace_On trace;
    std::string frames;
    for (int k = 0; k < 40; ++k)
        frames += Nsv_NoSync_Frame("", std::string(0x8000, 'a'));
    frames += Sync("", Pcm_Head(8, 1, 8000));
    Container_Run<orbicle::File_Nsv> run;
    run.Run(With_Header(Nsv_Header{}, frames));
    EXPECT_EQ(trelvox_test::Count_Of(run.Trace, "Not kept"), 9u);
    EXPECT_EQ(run.Field(StreamKind::Audio, "Format"), "PCM");
}

// 100,000 tiny blocks before any sync header: the count of blocks kept is bounded too.
TEST(Nsv, ManyNoSyncFramesBeforeSync) {
    std::string frames;
    for (int k = 0; k < 100000; ++k)
        frames += Nsv_NoSync_Frame("", "a");
    frames += Sync("", Pcm_Head(8, 1, 8000));
    Container_Run<orbicle::File_Nsv> run;
    run.Run(With_Header(Nsv_Header{}, frames));
    EXPECT_EQ(run.Field(StreamKind::Audio, "Format"), "PCM");
    EXPECT_EQ(run.Parser.Frame_Count, 1u);
}

TEST(Nsv, InvalidFileHeadersAreRejected) {
    struct Row {
        std::uint32_t Header_Size;
        std::uint32_t Toc_Alloc;
        bool Accepted;
    };
    const Row rows[] = {{28, 0, true}, {27, 0, false}, {28 + 16, 4, true}, {28 + 16, 5, false}};
    for (const Row& row : rows) {
        std::string file = "NSVf" + trelvox_test::Nsv_Le(row.Header_Size, 4) + trelvox_test::Nsv_Le(1000, 4) +
                           std::string(8, '\0') + trelvox_test::Nsv_Le(row.Toc_Alloc, 4) + std::string(4, '\0');
        file.resize(1000, '\0');
        Container_Run<orbicle::File_Nsv> run;
        run.Run(file);
        EXPECT_EQ(run.Parser.Is_Accepted(), row.Accepted) << row.Header_Size << ' ' << row.Toc_Alloc;
    }
}

TEST(Nsv, FileSizeAboveTheRealSizeIsTruncated) {
    Nsv_Header header;
    header.File_Size = 100000;
    Container_Run<orbicle::File_Nsv> run;
    run.Run(Nsv_File_Header(header) + Sync("v", "a"));
    EXPECT_EQ(run.Field(StreamKind::General, "IsTruncated"), "Yes");

    // The file ends inside its header: the header's values are still taken.
    header.Header_Size = 1000;
    header.Duration_Ms = 5000;
    Container_Run<orbicle::File_Nsv> cut;
    cut.Run(Nsv_File_Header(header).substr(0, 200));
    EXPECT_TRUE(cut.Parser.Is_Accepted());
    EXPECT_EQ(cut.Field(StreamKind::General, "IsTruncated"), "Yes");
    EXPECT_EQ(cut.Field(StreamKind::General, "Duration"), "5000");
}

// A header of 4 GiB is not gathered in memory: the parse goes on at its end (here the end of the file).
TEST(Nsv, HugeFileHeaderIsSkipped) {
    Nsv_Header header;
    header.Header_Size = 0xFFFFFF00u;
    header.File_Size = 0xFFFFFFFFu;
    header.Metadata = "TITLE='Never read'";
    std::string file = Nsv_File_Header(header).substr(0, 200);
    Container_Run<orbicle::File_Nsv> run;
    run.Run(file, 0x100000);
    EXPECT_TRUE(run.Parser.Is_Accepted());
    EXPECT_EQ(run.Field(StreamKind::General, "IsTruncated"), "Yes");
    EXPECT_EQ(run.Field(StreamKind::General, "Title"), "");
    EXPECT_LT(run.Bytes_Fed, 0x100000u);
}

TEST(Nsv, NoneFormatWithVideoBytes) {
    Container_Run<orbicle::File_Nsv> run;
    run.Run(Sync("video", "", "NONE", "NONE") + Sync("video", ""));
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Video), 1u);
    EXPECT_EQ(run.Field(StreamKind::Video, "CodecID"), "0x00000000");
    EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Audio), 0u);
}

// Frame rate index: below 0x80 the rate itself; with bit 7 a base rate (bit 0: divided by 1.001) and a divisor
// or multiplier.
TEST(Nsv, FrameDurationFromTheRateIndex) {
    struct Row {
        std::uint8_t Index;
        std::uint64_t Duration;
    };
    const Row rows[] = {
        {25, 40000000},
        {0x81, static_cast<std::uint64_t>(std::llround(1e9 * 1.001 / 30))},
        {0x82, 40000000},
        {0x83, static_cast<std::uint64_t>(std::llround(1e9 * 1.001 / 24))},
        {0x86, 80000000},               // 25 / 2
        {0x80 | 16 << 2 | 2, 40000000}, // 25 × 1
        {0x80 | 17 << 2 | 2, 20000000}, // 25 × 2
        {0, No_Value},
    };
    for (const Row& row : rows) {
        Container_Run<orbicle::File_Nsv> run;
        run.Run(Sync("v", "", "XVID", "NONE", row.Index) + Sync("v", "", "XVID", "NONE", row.Index));
        EXPECT_EQ(run.Parser.Timing_Current.Duration, row.Duration) << int{row.Index};
    }
}

TEST(Nsv, AuxiliaryChunks) {
    const trelvox_test::Trace_On trace;
    using trelvox_test::Nsv_Aux;
    using trelvox_test::Nsv_Frame_Body;
    const std::string header = std::string("NSVs") + "XVIDNONE" + std::string(4, '\0') + "\x19" + std::string(2, '\0');
    // A chunk with its data before the video block: the next frame follows the audio block.
    {
        Container_Run<orbicle::File_Nsv> run;
        run.Run(header + Nsv_Frame_Body("video", "", {{"ABCD", "data"}}) + Sync("v", ""));
        EXPECT_EQ(run.Trace.find("aux size too big"), std::string::npos);
        EXPECT_EQ(trelvox_test::Count_Of(run.Trace, "aux_chunk_type"), 1u);
        EXPECT_EQ(run.Parser.Frame_Count, 2u);
    }
    // Declared chunk lengths above the 20-bit length.
    Container_Run<orbicle::File_Nsv> run;
    run.Run(header + Nsv_Frame_Body("", "", {{"ABCD", "", 200}}, 8) + std::string(2, '\0') + Sync("v", ""));
    EXPECT_NE(run.Trace.find("aux size too big"), std::string::npos);
}

// Below parse speed 1 the parse ends after 300 frames (here the video stream never gets a block, so the earlier
// end does not come).
TEST(Nsv, QuickParseStopsAfter300Frames) {
    std::string frames;
    for (int k = 0; k < 400; ++k)
        frames += Sync("", "a", "XVID", "NONE");
    Container_Run<orbicle::File_Nsv> quick(0.5F);
    quick.Run(frames);
    EXPECT_EQ(quick.Parser.Frame_Count, 300u);
    Container_Run<orbicle::File_Nsv> full;
    full.Run(frames);
    EXPECT_EQ(full.Parser.Frame_Count, 400u);
}

// Frames around garbage: the search finds the next frame.
TEST(Nsv, SynchronisationAfterGarbage) {
    const std::string frames = std::string("xxNSxN") + Sync("v", "a") + Sync("v", "a") + std::string("garbage\xEF") +
                               Sync("v", "a") + Nsv_NoSync_Frame("v", "a");
    for (const std::size_t chunk : {std::size_t{7}, std::size_t{0x40000}}) {
        Container_Run<orbicle::File_Nsv> run;
        run.Run(frames, No_Value, chunk);
        EXPECT_EQ(run.Parser.Frame_Count, 4u) << chunk;
    }
}

// ---- StarDiva ----

namespace {

Container_Run<orbicle::File_Nsv>& Run_Star_Diva(Container_Run<orbicle::File_Nsv>& run, const Star_Diva_Block& block) {
    const std::string frames = Sync("v", "");
    run.Run(trelvox_test::Nsv_Star_Diva_Header(Star_Diva(block), static_cast<std::uint32_t>(frames.size())) + frames);
    return run;
}

} // namespace

TEST(StarDiva, ChaptersFromOffsets) {
    Star_Diva_Block block;
    block.Lines = {{"10:00:00", 0, 1, "Welcome"}, {"10:00:01", 1000, 2, "Item"}, {"10:00:02", 2000, 12, "Vote "}};
    Container_Run<orbicle::File_Nsv> run;
    Run_Star_Diva(run, block);
    EXPECT_EQ(run.Field(StreamKind::Menu, "Format"), "StarDiva");
    EXPECT_EQ(run.Field(StreamKind::Menu, "00:00:00.000"), "10:00:00 - Welcome");
    EXPECT_EQ(run.Field(StreamKind::Menu, "00:00:01.000"), "10:00:01 - Item");
    EXPECT_EQ(run.Field(StreamKind::Menu, "00:00:02.000"), "10:00:02 - Vote");
    EXPECT_EQ(run.Field(StreamKind::Menu, "Errors"), "");
    EXPECT_EQ(run.Field(StreamKind::General, "Format"), "NSV");

    // 16-bit offsets; -1 counts back from 48 hours.
    block.Lines = {{"10:00:00", -1, 1, "Late"}};
    block.Offset_Width = 2;
    Container_Run<orbicle::File_Nsv> negative;
    Run_Star_Diva(negative, block);
    EXPECT_EQ(negative.Field(StreamKind::Menu, "47:59:59.999"), "10:00:00 - Late");
}

TEST(StarDiva, PausesAndSequenceMarks) {
    Star_Diva_Block block;
    block.Lines = {
        {"10:00:00", 0, 1, "Pause on"}, {"10:05:00", 300000, 1, "Pause off"}, {"10:06:00", 360000, 13, "12 :Opening"}};
    Container_Run<orbicle::File_Nsv> run;
    Run_Star_Diva(run, block);
    EXPECT_EQ(run.Field(StreamKind::Menu, "00:00:00.000"), "10:00:00 - Pause - 10:05:00");
    EXPECT_EQ(run.Field(StreamKind::Menu, "00:05:00.000"), "");
    EXPECT_EQ(run.Field(StreamKind::Menu, "00:06:00.000"), "10:06:00 - Opening");

    // A speaker line after the pair: the pause's value begins with "+ ", and the speaker has a field of its own.
    block.Lines[2] = {"10:06:00", 360000, 3, "Speaker A"};
    Container_Run<orbicle::File_Nsv> speaker;
    Run_Star_Diva(speaker, block);
    EXPECT_EQ(speaker.Field(StreamKind::Menu, "Errors"), "");
    EXPECT_EQ(speaker.Field(StreamKind::Menu, "00:00:00.000"), "+ 10:00:00 - Pause - 10:05:00");
    EXPECT_EQ(speaker.Field(StreamKind::Menu, "00:06:00.000"), "+ 10:06:00 - Speaker A");
}

TEST(StarDiva, CompactFormAndFileData) {
    Star_Diva_Block block;
    block.Compact = true;
    block.Lines = {{"10:00:00", 0, 13, "12 :Opening"}};
    block.Meeting = "Council";
    block.Room = "Hall 2";
    block.Begin = "24.12.2019 09:30:00";
    block.End = "24.12.2019 11:00:00";
    Container_Run<orbicle::File_Nsv> run;
    Run_Star_Diva(run, block);
    EXPECT_EQ(run.Field(StreamKind::Menu, "00:00:00.000"), "10:00:00 - Opening");
    EXPECT_EQ(run.Field(StreamKind::General, "Recorded_Date"), "2019-12-24 09:30:00 - 2019-12-24 11:00:00");
    EXPECT_EQ(run.Field(StreamKind::General, "Meeting"), "Council");
    EXPECT_EQ(run.Field(StreamKind::General, "Room"), "Hall 2");
    EXPECT_EQ(run.Field(StreamKind::General, "Commission"), "");

    block.End = block.Begin;
    Container_Run<orbicle::File_Nsv> same;
    Run_Star_Diva(same, block);
    EXPECT_EQ(same.Field(StreamKind::General, "Recorded_Date"), "2019-12-24 09:30:00");
}

TEST(StarDiva, NormalizeDateText) {
    const std::pair<std::string, std::string> rows[] = {
        {std::string("01.02.2003 04:05:06\0\0", 21), "2003-02-01 04:05:06"},
        {"2003-02-01 04:05:06", "2003-02-01 04:05:06"},
        {"01.02.2003", "01.02.2003"},
    };
    for (const auto& [in, out] : rows) {
        std::string text = in;
        orbicle::File_StarDiva::Normalize_Date_Text(text);
        EXPECT_EQ(text, out);
    }
}

TEST(StarDiva, StructuralErrors) {
    Star_Diva_Block block;
    block.Lines = {{"10:00:00", 0, 1, "Welcome"}, {"10:00:01", 1000, 5, "Odd"}};
    block.Begin = "24.12.2019 09:30:00";
    Container_Run<orbicle::File_Nsv> run;
    Run_Star_Diva(run, block);
    EXPECT_EQ(run.Field(StreamKind::Menu, "Format"), "StarDiva");
    EXPECT_EQ(run.Field(StreamKind::Menu, "Errors"), "StarDiva metadata");
    EXPECT_EQ(run.Field(StreamKind::Menu, "00:00:00.000"), "");
    EXPECT_EQ(run.Field(StreamKind::General, "Recorded_Date"), "");

    // Another signature: no Menu stream.
    block.Signature = 0x4A4C1A01;
    Container_Run<orbicle::File_Nsv> other;
    Run_Star_Diva(other, block);
    EXPECT_TRUE(other.Parser.Is_Accepted());
    EXPECT_EQ(other.Parser.Count_Streams(StreamKind::Menu), 0u);
}

// The block is read only in a header of exactly 614400 bytes; elsewhere it is header padding.
TEST(StarDiva, OtherHeaderSizeIsPadding) {
    const trelvox_test::Trace_On trace;
    Star_Diva_Block block;
    block.Lines = {{"10:00:00", 0, 1, "Welcome"}};
    Nsv_Header header;
    header.Header_Size = 614404;
    header.Tail = std::string(307200 - 28, '\0') + Star_Diva(block);
    Container_Run<orbicle::File_Nsv> run;
    run.Run(With_Header(header, Sync("v", "")));
    EXPECT_TRUE(run.Parser.Is_Accepted());
    EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Menu), 0u);
    EXPECT_NE(run.Trace.find("header_padding"), std::string::npos);
}

} // namespace nsv_test
