// What a Matroska file costs below parse speed 1: the frames read end with 16 MiB of one track's blocks as they end
// with the frame counts, then the parser jumps to the elements after the Clusters; a SeekHead that sends it beyond
// the end of the file, back among the Clusters or into the middle of one is reported, and the file is still not
// read whole. At parse speed 1 every block is read.
#include "parsers/container/matroska/File_Mk.h"
#include "support/Ebml_Writer.h"
#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace mk_read_bound_test {

namespace {

namespace ew = ebml_writer;
using orbicle::No_Value;
using orbicle::StreamKind;
using Mk_Run = trelvox_test::Container_Run<orbicle::File_Mk>;

constexpr std::uint64_t MiB = 1 << 20;
constexpr std::size_t Chunk = 0x40000;
constexpr std::size_t Clusters = 24;

// A SeekHead of one Cues entry written with an 8-byte position, so that its size does not depend on the value.
std::string Cues_Seek_Head(std::uint64_t position) {
    return ew::Element(ew::id::SeekHead, ew::Element(ew::id::Seek, ew::Element(ew::id::SeekId, ew::Id(ew::id::Cues)) +
                                                                       ew::Uint(ew::id::SeekPosition, position, 8)));
}

std::string Block_Of(std::uint64_t track, std::size_t size) {
    ew::Block_Layout block;
    block.Track = track;
    block.Frames = {std::string(size, '\0')};
    return ew::Simple_Block(block);
}

// A video track 1 and an audio track 2 (codecs without a sub-parser), then Clusters of one 1 MiB video block and
// one 1 KiB audio block each, then Cues; the SeekHead names the Cues at cues_position (from the Segment's payload).
std::string Two_Track_File(std::uint64_t cues_position) {
    ew::Track_Layout video;
    video.Codec_Id = "V_TEST";
    ew::Track_Layout audio;
    audio.Number = 2;
    audio.Uid = 2;
    audio.Type = 2;
    audio.Codec_Id = "A_TEST";
    std::string payload = Cues_Seek_Head(cues_position) + ew::Info(ew::Info_Layout{}) +
                          ew::Element(ew::id::Tracks, ew::Track_Entry(video) + ew::Track_Entry(audio));
    for (std::size_t k = 0; k < Clusters; ++k)
        payload += ew::Cluster(k * 1000, Block_Of(1, MiB) + Block_Of(2, 1024));
    payload += ew::Element(ew::id::Cues, ew::Element(ew::id::CuePoint, ew::Uint(ew::id::CueTime, 0)));
    return ew::Ebml_Header() + ew::Segment(payload);
}

struct Layout {
    std::uint64_t Payload_Begin = 0;               // of the Segment
    std::vector<ew::Element_Location> Clusters_At; // in file order
    std::uint64_t Cues_At = 0;
};

Layout Layout_Of(const std::string& file) {
    Layout layout;
    layout.Payload_Begin = ew::Find(file, ew::id::Segment).front().Payload_Offset();
    layout.Clusters_At = ew::Find(file, ew::id::Cluster);
    layout.Cues_At = ew::Find(file, ew::id::Cues).front().Offset;
    return layout;
}

// Feeds like a file reader, following the jumps, and records them.
struct Read {
    std::uint64_t Bytes_Fed = 0;
    std::vector<std::uint64_t> Jumps;
};

Read Read_File(Mk_Run& run, const std::string& file, std::uint64_t declared_size = No_Value) {
    Read read;
    run.Open(file, declared_size);
    std::uint64_t position = 0;
    std::size_t buffers = 0;
    while (position < file.size() && !run.Parser.Is_Finished()) {
        if (++buffers > 4 * file.size() / Chunk + 64) {
            ADD_FAILURE() << "the parser does not progress";
            break;
        }
        const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(Chunk, file.size() - position));
        run.Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(file.data()) + position, size);
        read.Bytes_Fed += size;
        position += size;
        if (run.Parser.Goto_Offset != No_Value) {
            read.Jumps.push_back(run.Parser.Goto_Offset);
            position = run.Parser.Goto_Offset;
            run.Parser.Set_Source_Offset(position);
        }
    }
    run.Parser.Finalize_Input();
    return read;
}

} // namespace

// 24 MiB of one video track's blocks: below parse speed 1 the fill comes after 16 MiB of them (48 frames of two
// tracks are far below the frame counts), then the parser jumps to the Cues; at parse speed 1 every block is read.
TEST(MkReadBound, SixteenMiBOfOneTrackEndTheFramesBelowFullSpeed) {
    const Layout layout = Layout_Of(Two_Track_File(0));
    const std::string file = Two_Track_File(layout.Cues_At - layout.Payload_Begin);
    for (const float speed : {0.0F, 0.5F, 0.9F}) {
        SCOPED_TRACE(speed);
        Mk_Run run(speed);
        const Read read = Read_File(run, file);
        EXPECT_TRUE(run.Parser.Is_Filled());
        ASSERT_FALSE(read.Jumps.empty());
        EXPECT_EQ(read.Jumps.front(), layout.Cues_At);
        EXPECT_LE(read.Bytes_Fed, 17 * MiB + 2 * Chunk);
        const std::uint64_t video = run.Parser.Tracks[1].Cluster_Bytes;
        if (speed == 0.0F) {
            EXPECT_LT(video, 8 * MiB); // three frames a track end it first
        } else {
            EXPECT_GE(video, 16 * MiB);
            EXPECT_LT(video, 17 * MiB);
            EXPECT_LT(run.Parser.Frame_Count, 512u);
        }
        EXPECT_EQ(run.Field(StreamKind::Video, "CodecID"), "V_TEST");
        EXPECT_EQ(run.Field(StreamKind::Audio, "CodecID"), "A_TEST");
        EXPECT_EQ(run.All_Fields().find("SeekHead"), std::string::npos);
    }
    Mk_Run full(1.0F);
    const Read read = Read_File(full, file);
    EXPECT_TRUE(read.Jumps.empty());
    EXPECT_EQ(read.Bytes_Fed, file.size());
    EXPECT_EQ(full.Parser.Tracks[1].Block_Count, Clusters);
}

// A SeekHead whose Cues are beyond the end of the (cut) file, back among the Clusters already read, or in the middle
// of a later Cluster: the file is described from what was read, with a message, in a few jumps to distinct offsets
// and without reading the Clusters after the fill.
TEST(MkReadBound, WrongCuesPositionsAreReportedAndNotFollowedThroughTheClusters) {
    const std::string probe = Two_Track_File(0);
    const Layout layout = Layout_Of(probe);
    const std::uint64_t begin = layout.Payload_Begin;
    struct Case {
        const char* Name;
        std::uint64_t Cues_Position; // in the Segment's payload
        bool Cut_Before_Cues;
        const char* Message;
    };
    const Case cases[] = {
        {"beyond the end", layout.Cues_At - begin, true, "is beyond the end of the file"},
        {"back among the Clusters", layout.Clusters_At[2].Offset - begin, false, "lies back among the Clusters read"},
        {"into a later Cluster", layout.Clusters_At[20].Payload_Offset() + MiB / 2 - begin, false,
         "does not hold the element it names"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string file = Two_Track_File(c.Cues_Position);
        if (c.Cut_Before_Cues) file.resize(layout.Cues_At);
        Mk_Run run(0.5F);
        const Read read = Read_File(run, file);
        EXPECT_TRUE(run.Parser.Is_Filled());
        EXPECT_LE(read.Jumps.size(), 3u);
        EXPECT_EQ(std::set<std::uint64_t>(read.Jumps.begin(), read.Jumps.end()).size(), read.Jumps.size());
        EXPECT_LE(read.Bytes_Fed, 18 * MiB);
        EXPECT_LT(run.Parser.Tracks[1].Block_Count, 21u);
        EXPECT_EQ(run.Field(StreamKind::Video, "CodecID"), "V_TEST");
        const std::string fields = run.All_Fields();
        EXPECT_NE(fields.find(c.Message), std::string::npos) << fields;
    }
}

} // namespace mk_read_bound_test
