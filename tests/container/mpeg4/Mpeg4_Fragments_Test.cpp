// File_Mpeg4 on movie fragments: what the track fragment header and the runs add to the sample tables of a track
// (chunks, sample-to-chunk entries, durations, sizes, sync samples), the movie-extends defaults, and the limits on
// runs that declare more samples than their box or the file can hold.
#include "Mpeg4_Test_Support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace mpeg4_fragments_test {

using namespace mpeg4_test;
using namespace trelvox_test;

namespace {

constexpr std::uint64_t Media = 1;
constexpr std::uint32_t Sync_Flags = 0x02000000;     // sample_depends_on 2, non-sync bit 0
constexpr std::uint32_t Non_Sync_Flags = 0x01010000; // sample_depends_on 1, non-sync bit 1

struct Tfhd_Fields {
    std::uint32_t Flags = 0;
    std::uint32_t Track_ID = 1;
    std::uint64_t Base = 0;
    std::uint32_t Duration = 0;
    std::uint32_t Size = 0;
    std::uint32_t Sample_Flags = 0;
};

std::string Tfhd(const Tfhd_Fields& f) {
    std::string payload = U32(f.Track_ID);
    if (f.Flags & 0x01) payload += U64(f.Base);
    if (f.Flags & 0x02) payload += U32(1);
    if (f.Flags & 0x08) payload += U32(f.Duration);
    if (f.Flags & 0x10) payload += U32(f.Size);
    if (f.Flags & 0x20) payload += U32(f.Sample_Flags);
    return Full_Box("tfhd", 0, f.Flags, payload);
}

// A run: the count, the data offset and first flags when their flag bits are set, then the per-sample fields
// (already laid out by the caller).
std::string Trun(std::uint32_t flags, std::uint32_t count, std::int32_t data_offset = 0, std::uint32_t first = 0,
                 const std::string& samples = {}) {
    std::string payload = U32(count);
    if (flags & 0x001) payload += U32(static_cast<std::uint32_t>(data_offset));
    if (flags & 0x004) payload += U32(first);
    return Full_Box("trun", 0, flags, payload + samples);
}

std::string Moof(const std::string& traf_children) {
    return Box("moof", Full_Box("mfhd", 0, 0, U32(1)) + Box("traf", traf_children));
}

// The record a fragment-only file fills: the fragments come before any track.
const orbicle::Mpeg4_Track& Fragment_Track(Mpeg4_Run& run) {
    EXPECT_EQ(run.Parser.Tracks.count(0xFFFFFFFF), 1u);
    return run.Parser.Tracks[0xFFFFFFFF];
}

std::string With_Media(const std::string& boxes, std::size_t media = 4096) {
    return boxes + Box("mdat", std::string(media, '\0'));
}

} // namespace

TEST(Mpeg4Fragments, RunsFillTheSampleTables) {
    struct Case {
        const char* Name;
        std::string Boxes;
        std::vector<std::uint64_t> Chunks; // Media: the media data that follows a fragment without offsets

        std::vector<std::pair<std::uint32_t, std::uint32_t>> Stsc;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> Stts;
        std::vector<std::uint64_t> Sizes;
        std::vector<std::uint64_t> Syncs;
    };
    const std::string sizes_and_flags = U32(10) + U32(Non_Sync_Flags) + U32(20) + U32(Sync_Flags);
    const Case cases[] = {
        {"no per-sample field: chunk, stsc, default durations and sizes, no sync sample",
         Moof(Tfhd({0x19, 1, 1000, 7, 3}) + Trun(0, 3)),
         {1000},
         {{1, 3}},
         {{3, 7}},
         {3, 3, 3},
         {}},
        {"default flags with the non-sync bit 0 make every sample a sync sample",
         Moof(Tfhd({0x38, 1, 0, 7, 3, Sync_Flags}) + Trun(0x300, 2, 0, 0, U32(5) + U32(1) + U32(6) + U32(2))),
         {Media},
         {{1, 2}},
         {{1, 5}, {1, 6}},
         {1, 2},
         {0, 1}},
        {"first-sample flags mark sample 0 only",
         Moof(Tfhd({0x38, 1, 0, 7, 3, Non_Sync_Flags}) + Trun(0x104, 3, 0, Sync_Flags, U32(7) + U32(7) + U32(7))),
         {Media},
         {{1, 3}},
         {{1, 7}, {1, 7}, {1, 7}},
         {3, 3, 3},
         {0}},
        {"a negative data offset gives a chunk before the base",
         Moof(Tfhd({0x19, 1, 1000, 7, 3}) + Trun(0x001, 1, -100)),
         {900},
         {{1, 1}},
         {{1, 7}},
         {3},
         {}},
        {"per-sample sizes and flags",
         Moof(Tfhd({0x08, 1, 0, 7}) + Trun(0x600, 2, 0, 0, sizes_and_flags)),
         {Media},
         {{1, 2}},
         {{2, 7}},
         {},
         {1}},
        {"a second fragment numbers its sync samples after the first's samples",
         Moof(Tfhd({0x3A, 1, 0, 7, 3, Sync_Flags}) + Trun(0x000, 2)) +
             Moof(Tfhd({0x38, 1, 0, 7, 3, Sync_Flags}) + Trun(0x200, 2, 0, 0, U32(1) + U32(1))),
         {Media},
         {{1, 2}, {2, 2}},
         {{2, 7}, {2, 7}},
         {3, 3, 1, 1},
         {2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Mpeg4_Run run;
        run.Run(With_Media(c.Boxes));
        const orbicle::Mpeg4_Track& track = Fragment_Track(run);
        std::vector<std::uint64_t> chunks = c.Chunks;
        for (std::uint64_t& chunk : chunks)
            if (chunk == Media) chunk = c.Boxes.size() + 8;
        EXPECT_EQ(track.Chunk_Offsets, chunks);
        EXPECT_EQ(track.Sample_To_Chunk, c.Stsc);
        EXPECT_EQ(track.Stts_Entries, c.Stts);
        if (!c.Sizes.empty() || track.Sample_Sizes_All.empty()) {
            std::vector<std::uint64_t> sizes = track.Sample_Sizes;
            EXPECT_EQ(sizes, c.Sizes);
        } else {
            EXPECT_EQ(track.Sample_Sizes_All, (std::vector<std::uint64_t>{10, 20}));
            EXPECT_EQ(track.Stream_Size, 30u);
        }
        EXPECT_EQ(track.Sync_Samples, c.Syncs);
        EXPECT_TRUE(run.Parser.Is_Fragmented);
    }
}

// Free space after a fragment whose run gives no data offset holds that fragment's data as a media-data box would;
// the box is labelled in the trace.
TEST(Mpeg4Fragments, FreeSpaceAfterAFragmentHoldsItsData) {
    const Trace_On trace;
    const std::string fragment = Moof(Tfhd({0x18, 1, 0, 7, 3}) + Trun(0, 2));
    Mpeg4_Run run;
    run.Run(fragment + Box("free", std::string(6, '\0')));
    EXPECT_EQ(Fragment_Track(run).Chunk_Offsets, (std::vector<std::uint64_t>{fragment.size() + 8}));
    EXPECT_NE(run.Trace.find("Free space"), std::string::npos) << run.Trace;

    // With a data offset the run says where its samples are: the free space adds no chunk.
    const std::string placed = Moof(Tfhd({0x19, 1, 1000, 7, 3}) + Trun(0x001, 2, 16));
    Mpeg4_Run offset;
    offset.Run(placed + Box("free", std::string(6, '\0')));
    EXPECT_EQ(Fragment_Track(offset).Chunk_Offsets, (std::vector<std::uint64_t>{1016}));
}

TEST(Mpeg4Fragments, TrexDefaultsReachTheFragments) {
    const std::string moov =
        Box("moov", Box("mvex", Full_Box("trex", 0, 0, U32(1) + U32(1) + U32(1001) + U32(100) + U32(0))));
    Mpeg4_Run run;
    run.Run(With_Media(moov + Moof(Tfhd({0x00, 1}) + Trun(0, 2))));
    const auto found = run.Parser.Tracks.find(1);
    ASSERT_NE(found, run.Parser.Tracks.end());
    EXPECT_EQ(found->second.Stts_Entries, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{2, 1001}}));
    EXPECT_EQ(found->second.Sample_Sizes, (std::vector<std::uint64_t>{100, 100}));
}

// A crafted run cannot make the tables grow past what its box lists or the file holds.
TEST(Mpeg4Fragments, DeclaredSampleCountsAreLimited) {
    struct Case {
        const char* Name;
        std::string Boxes;
        std::uint64_t File_Size;
        std::uint64_t Samples;
    };
    const Case cases[] = {
        {"2^32 - 1 size-less samples in a 1 MB file add what fits behind the data offset",
         Moof(Tfhd({0x11, 1, 1000, 0, 1000}) + Trun(0, 0xFFFFFFFF)), 1000000, 999},
        {"a run declaring more samples than its box lists counts the listed ones",
         Moof(Tfhd({0x00, 1}) + Trun(0x200, 1000, 0, 0, U32(1) + U32(2) + U32(3))), 0, 3},
        {"size-less samples stop at 2^24 in one file", Moof(Tfhd({0x11, 1, 0, 0, 0}) + Trun(0, 0x01000001)), 0x02000000,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Mpeg4_Run run;
        const std::string bytes = With_Media(c.Boxes);
        run.Run(bytes, c.File_Size == 0 ? No_Value : c.File_Size);
        const orbicle::Mpeg4_Track& track = Fragment_Track(run);
        const std::uint64_t samples =
            track.Sample_Sizes_All.empty() ? track.Sample_Sizes.size() : track.Sample_Sizes_All.size();
        EXPECT_EQ(samples, c.Samples);
        EXPECT_NE(run.All_Fields().find("sample_count"), std::string::npos) << run.All_Fields();
    }
}

// Read as it comes (standard input), with no file size to measure against: size-less runs keep their samples (a
// fragmented movie of one sample per run had none, and a duration of 0), within the file-wide limit.
TEST(Mpeg4Fragments, SizeLessRunsOfAStream) {
    const std::string fragment = Moof(Tfhd({0x18, 1, 0, 7, 3}) + Trun(0, 1)) + Box("mdat", std::string(3, '\0'));
    std::string bytes;
    for (int k = 0; k < 5; ++k)
        bytes += fragment;
    Mpeg4_Run run;
    run.Run_Once(bytes);
    EXPECT_EQ(Fragment_Track(run).Stts_Sample_Count, 5u);
    EXPECT_EQ(Fragment_Track(run).Stts_Duration, 35u);

    Mpeg4_Run limited;
    limited.Run_Once(With_Media(Moof(Tfhd({0x11, 1, 0, 0, 0}) + Trun(0, 0x01000001))));
    EXPECT_TRUE(Fragment_Track(limited).Sample_Sizes.empty());
}

// ffmpeg's fragmented DV: one fragment per frame; the timing comes from the fragments' durations, and the second
// pass, which reads the frames, passes over the fragments whole.
TEST(Mpeg4Fragments, FragmentedDvTakesItsTimingFromTheRuns) {
    const std::string bytes = Read_Fixture("ntsc-clean-10-frag.mov");
    const Trace_On trace;
    Mpeg4_Run run;
    run.Run(bytes);
    Mpeg4_Run plain;
    plain.Run(Read_Fixture("ntsc-clean-10.mov"));
    EXPECT_EQ(run.Field(StreamKind::Video, "FrameCount"), "10");
    EXPECT_EQ(run.Field(StreamKind::Video, "Duration"), plain.Field(StreamKind::Video, "Duration"));
    EXPECT_EQ(run.Field(StreamKind::Video, "mdhd_Duration"), "");
    EXPECT_EQ(run.Field(StreamKind::Video, "BitRate_Mode"), plain.Field(StreamKind::Video, "BitRate_Mode"));
    EXPECT_EQ(run.Frames_Analysed(), 10u);
    // Ten runs of the video and one of the time code, read once.
    EXPECT_EQ(Count_Of(run.Trace, "Track Fragment Run"), 11u);
}

} // namespace mpeg4_fragments_test
