// The media-data plan of File_Mpeg4 and the feeding of its blocks. A movie is fed to the parser as a file reader
// feeds it (in buffers, following its jumps). Two views of what reaches a track: the DV analysis's frame records
// (which frames the DV parser saw, and in which order), and a recording parser put in place of a track's parser
// once the plan is built, which keeps every block it is handed with the timing and the frame number that came
// with it.
#include "parsers/container/mpeg4/File_Mpeg4.h"

#include "config/Analysis_Config.h"
#include "config/Event_Records.h"
#include "config/Global_Config.h"
#include "parsers/shared/DvDif_Events.h"
#include "support/Box_Writer.h"
#include "support/File_Bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace mpeg4_feeding_test {

using namespace trelvox_test;
using orbicle::File_Mpeg4;
using orbicle::No_Value;

namespace {

constexpr std::uint32_t Pal_Frame = 144000;
constexpr std::uint32_t Ntsc_Frame = 120000;

std::string Read_Fixture(const std::string& name) {
    return Read_File_Bytes(std::string(TRELVOX_FIXTURES) + "/" + name);
}

// One block as the parser of its track received it.
struct Fed_Block {
    std::uint32_t Track_ID = 0;
    std::uint64_t Offset = 0; // file offset of its first byte
    std::uint64_t Size = 0;
    std::uint64_t Frame_Number = No_Value;
    std::uint64_t DTS = No_Value; // ns
    std::uint64_t PTS = No_Value;
    std::uint64_t Duration = No_Value;
};

// Stands for a track's parser: keeps every block handed to it, consumes it whole and never decides.
class Block_Recorder : public orbicle::File__Analyze {
public:
    Block_Recorder(std::vector<Fed_Block>& blocks, std::uint32_t track_id) : Blocks(blocks), Track_ID(track_id) {}

    void Parse_Whole_Buffer() override {
        const std::uint64_t size = Buffer_Length - Buffer_Cursor;
        Blocks.push_back({Track_ID, Source_Offset + Buffer_Cursor, size, Frame_Number, Timing_Current.DTS,
                          Timing_Current.PTS, Timing_Current.Duration});
        Element_Read_Offset = size;
    }

private:
    std::vector<Fed_Block>& Blocks;
    std::uint32_t Track_ID;
};

// The parser with its configuration: parse speed 1, the DV analysis on, and a callback that keeps the file offset
// of every DV frame that an analysis reports.
struct Feeding_Run {
    orbicle::Analysis_Config Config;
    std::string Trace;
    File_Mpeg4 Parser;
    std::vector<std::uint64_t> Dv_Frame_Offsets;
    std::vector<Fed_Block> Demuxed;        // the container's demux records: offset, size, frame number and timing
    std::vector<orbicle::Mdat_Block> Plan; // as built, before any block is read
    std::map<std::uint64_t, std::uint64_t> Jumps;
    std::vector<Fed_Block> Blocks; // what the recording parsers received, in order
    bool Record_Blocks = false;    // the recording parsers take the place of the tracks' parsers
    std::uint64_t Buffer_Size = 65536;

    Feeding_Run() {
        Config.Set_File_ParseSpeed(1.0F);
        Config.Set_File_DvDif_Analysis(true);
        const std::string registration =
            "CallBack=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(&Feeding_Run::Receive)) +
            ";UserHandler=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(this));
        vosk::WideString value;
        value.Decode_Utf8(registration);
        Config.Set_Event_Callback(value);
        Parser.Attach_Analysis(&Config, &Trace);
    }
    Feeding_Run(const Feeding_Run&) = delete;
    Feeding_Run& operator=(const Feeding_Run&) = delete;

    static void Receive(const unsigned char* record, std::uint64_t size, std::uint64_t handle) {
        auto& run = *reinterpret_cast<Feeding_Run*>(handle);
        orbicle::Event_Code code;
        std::memcpy(&code, record, sizeof code);
        if (code == orbicle::Event_Code_DvDif_Frame_Counts && size >= sizeof(orbicle::DvDif_Frame_Counts_Event)) {
            orbicle::Event_Record_Header head;
            std::memcpy(&head, record, sizeof head);
            run.Dv_Frame_Offsets.push_back(head.Stream_Offset);
        } else if (orbicle::Event_Id_Of(code) == orbicle::Event_Id_Demux &&
                   size >= sizeof(orbicle::Demux_Event_Record)) {
            orbicle::Demux_Event_Record demux;
            std::memcpy(&demux, record, sizeof demux);
            const orbicle::Event_Record_Header& head = demux.Header;
            const auto track =
                static_cast<std::uint32_t>(head.Stream_Id_Depth ? head.Stream_Ids[head.Stream_Id_Depth - 1] : 0);
            run.Demuxed.push_back(
                {track, head.Stream_Offset, demux.Data_Size, head.Frame_Number, head.DTS, head.PTS, head.Duration});
        }
    }

    // Feeds the movie and ends its input. on_plan runs once, as soon as the plan is built.
    void Run(const std::string& movie, const std::function<void(File_Mpeg4&)>& on_plan = {}) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(movie.data());
        const std::uint64_t total = movie.size();
        Parser.Open_Input(total);
        std::uint64_t position = 0;
        bool planned = false;
        for (int buffers = 0; position < total && !Parser.Is_Finished(); ++buffers) {
            ASSERT_LT(buffers, 10000) << "the parser does not progress";
            const std::uint64_t count = std::min(Buffer_Size, total - position);
            Parser.Feed_Buffer(bytes + position, count);
            position += count;
            if (!planned && !Parser.Mdat_Plan.empty()) {
                planned = true;
                Plan = Parser.Mdat_Plan;
                Jumps = Parser.Mdat_Jumps;
                if (Record_Blocks) Install_Recorders(total);
                if (on_plan) on_plan(Parser);
            }
            if (Parser.Goto_Offset != No_Value) {
                if (Parser.Goto_Offset >= total) break;
                position = Parser.Goto_Offset;
                Parser.Set_Source_Offset(position);
            }
        }
        Parser.Finalize_Input();
    }

    void Install_Recorders(std::uint64_t total) {
        for (auto& [id, track] : Parser.Tracks) {
            if (track.Parsers.empty()) continue;
            auto recorder = std::make_unique<Block_Recorder>(Blocks, id);
            recorder->Attach_Analysis(&Config, &Trace);
            recorder->Open_Input(total);
            recorder->Is_Sub_Parser = true;
            track.Parsers.clear();
            track.Parsers.push_back(std::move(recorder));
        }
    }

    std::vector<std::uint64_t> Block_Offsets() const {
        std::vector<std::uint64_t> offsets;
        for (const Fed_Block& block : Blocks)
            offsets.push_back(block.Offset);
        return offsets;
    }
};

std::vector<std::uint64_t> Plan_Offsets(const std::vector<orbicle::Mdat_Block>& plan) {
    std::vector<std::uint64_t> offsets;
    for (const orbicle::Mdat_Block& block : plan)
        offsets.push_back(block.Offset);
    return offsets;
}

void Put_U32_At(std::string& bytes, std::size_t at, std::uint32_t value) {
    std::string field;
    Put_U32(field, value);
    bytes.replace(at, 4, field);
}

// Two DV tracks whose media lie one after the other in one "mdat": track 1 holds the first chunks x per_chunk
// frames of the DV, track 2 the next as many, each in that many chunks. Made of two one-track movies: the first
// one's head, an "mdat" of both tracks' frames, and its movie box with the second one's track added, renumbered 2
// and pointed at its frames.
struct Two_Track_Movie {
    std::string Bytes;
    std::vector<std::uint64_t> X_Samples, Y_Samples, X_Chunks, Y_Chunks;
};

Two_Track_Movie Make_Two_Track_Movie(const std::string& dv, std::uint32_t chunks, std::uint32_t per_chunk) {
    const std::size_t track_bytes = std::size_t(chunks) * per_chunk * Pal_Frame;
    Dv_Movie_Options options;
    options.Samples_Per_Chunk = per_chunk;
    const Dv_Movie x = Build_Dv_Movie(dv.substr(0, track_bytes), options);
    const Dv_Movie y = Build_Dv_Movie(dv.substr(track_bytes, track_bytes), options);
    EXPECT_EQ(x.Layout.Mdat_Offset, y.Layout.Mdat_Offset); // the same head: track 2 moves by track 1's bytes

    const auto trak = Find_Box(y.Bytes, "moov/trak");
    std::string y_trak = y.Bytes.substr(trak->Offset, static_cast<std::size_t>(trak->Size));
    const auto tkhd = Find_Box(y_trak, "trak/tkhd");
    Put_U32_At(y_trak, tkhd->Payload_Offset() + 12, 2); // version 0: version and flags, two times, the track ID
    const auto stco = Find_Box(y_trak, "trak/mdia/minf/stbl/stco");
    for (std::uint32_t c = 0; c < chunks; ++c)
        Put_U32_At(y_trak, stco->Payload_Offset() + 8 + 4 * c,
                   static_cast<std::uint32_t>(y.Layout.Chunk_Offsets[c] + track_bytes));
    const auto moov = Find_Box(x.Bytes, "moov");
    const std::string x_moov_payload =
        x.Bytes.substr(moov->Payload_Offset(), static_cast<std::size_t>(moov->Size) - moov->Header_Size);

    Two_Track_Movie movie;
    movie.Bytes = x.Bytes.substr(0, x.Layout.Mdat_Offset) + Box("mdat", dv.substr(0, 2 * track_bytes)) +
                  Box("moov", x_moov_payload + y_trak);
    movie.X_Samples = x.Layout.Sample_Offsets;
    movie.X_Chunks = x.Layout.Chunk_Offsets;
    for (std::uint64_t offset : y.Layout.Sample_Offsets)
        movie.Y_Samples.push_back(offset + track_bytes);
    for (std::uint64_t offset : y.Layout.Chunk_Offsets)
        movie.Y_Chunks.push_back(offset + track_bytes);
    return movie;
}

// Nanoseconds of a number of ticks of a time scale, rounded down.
std::uint64_t Ns(std::uint64_t ticks, std::uint64_t scale) {
    return ticks * 1000000000 / scale;
}

} // namespace

// ---- The plan ----

TEST(Mpeg4Feeding, ConstantSizeSamplesAreEachOneBlockFedToTheDvParserInFileOrder) {
    const std::string dv = Read_Fixture("pal-clean-10.dv");
    ASSERT_EQ(dv.size(), 10u * Pal_Frame);
    struct Layout {
        const char* Name;
        std::uint32_t Samples_Per_Chunk;
        bool Moov_First;
        bool Use_Co64;
    };
    for (const Layout& layout : {Layout{"one sample per chunk", 1, false, false},
                                 Layout{"chunks of 4, 4 and 2, movie box first", 4, true, false},
                                 Layout{"one chunk in co64", 10, false, true}}) {
        SCOPED_TRACE(layout.Name);
        Dv_Movie_Options options;
        options.Samples_Per_Chunk = layout.Samples_Per_Chunk;
        options.Moov_First = layout.Moov_First;
        options.Use_Co64 = layout.Use_Co64;
        const Dv_Movie movie = Build_Dv_Movie(dv, options);
        for (std::uint64_t buffer_size :
             {std::uint64_t(4096), std::uint64_t(65536), std::uint64_t(200000), std::uint64_t(movie.Bytes.size())}) {
            SCOPED_TRACE(buffer_size);
            Feeding_Run run;
            run.Buffer_Size = buffer_size;
            run.Run(movie.Bytes);

            ASSERT_EQ(run.Plan.size(), 10u);
            for (std::size_t k = 0; k < run.Plan.size(); ++k) {
                EXPECT_EQ(run.Plan[k].Offset, movie.Layout.Sample_Offsets[k]) << k;
                EXPECT_EQ(run.Plan[k].Size, Pal_Frame) << k;
                EXPECT_EQ(run.Plan[k].Track_ID, 1u) << k;
            }
            EXPECT_TRUE(run.Jumps.empty());
            EXPECT_EQ(run.Dv_Frame_Offsets, movie.Layout.Sample_Offsets);
        }
    }
}

TEST(Mpeg4Feeding, InterleavedVideoAndSoundChunksArePlannedInOffsetOrderWithoutJumps) {
    const std::string dv = Read_Fixture("pal-clean-10.dv");
    Dv_Movie_Options options;
    options.Samples_Per_Chunk = 3;
    options.Audio = Pcm_Audio_Track{};
    const Dv_Movie movie = Build_Dv_Movie(dv, options);
    ASSERT_EQ(movie.Layout.Audio_Chunk_Offsets.size(), 4u);
    ASSERT_LT(movie.Layout.Audio_Chunk_Offsets[0], movie.Layout.Chunk_Offsets[1]); // V0 A0 V1 A1 ...

    Feeding_Run run;
    run.Run(movie.Bytes);
    const std::vector<std::uint64_t> planned = Plan_Offsets(run.Plan);
    EXPECT_TRUE(std::is_sorted(planned.begin(), planned.end()));
    EXPECT_TRUE(run.Jumps.empty());
    // Every video sample is planned (the sound track has no parser to feed) and reaches the DV parser in order.
    std::vector<std::uint64_t> video;
    for (const orbicle::Mdat_Block& block : run.Plan)
        if (block.Track_ID == 1) video.push_back(block.Offset);
    EXPECT_EQ(video, movie.Layout.Sample_Offsets);
    EXPECT_EQ(run.Dv_Frame_Offsets, movie.Layout.Sample_Offsets);
}

TEST(Mpeg4Feeding, TwoTracksStoredOneAfterTheOtherAreReadChunkByChunkInTurn) {
    const std::string dv = Read_Fixture("pal-damaged-25.dv");
    struct Case {
        std::uint32_t Chunks;
        std::uint32_t Per_Chunk;
    };
    for (const Case& c : {Case{2, 2}, Case{3, 1}, Case{4, 3}}) {
        SCOPED_TRACE(std::to_string(c.Chunks) + " chunks of " + std::to_string(c.Per_Chunk));
        const Two_Track_Movie movie = Make_Two_Track_Movie(dv, c.Chunks, c.Per_Chunk);
        Feeding_Run run;
        run.Record_Blocks = true;
        run.Run(movie.Bytes);

        // X0 Y0 X1 Y1 ...: each chunk of track 1, then the chunk of track 2 of the same number.
        std::vector<std::uint64_t> expected;
        for (std::uint32_t chunk = 0; chunk < c.Chunks; ++chunk) {
            for (std::uint32_t s = 0; s < c.Per_Chunk; ++s)
                expected.push_back(movie.X_Samples[chunk * c.Per_Chunk + s]);
            for (std::uint32_t s = 0; s < c.Per_Chunk; ++s)
                expected.push_back(movie.Y_Samples[chunk * c.Per_Chunk + s]);
        }
        EXPECT_EQ(run.Block_Offsets(), expected);
        for (const Fed_Block& block : run.Blocks) {
            const bool in_x =
                std::find(movie.X_Samples.begin(), movie.X_Samples.end(), block.Offset) != movie.X_Samples.end();
            EXPECT_EQ(block.Track_ID, in_x ? 1u : 2u) << block.Offset;
            EXPECT_EQ(block.Size, Pal_Frame) << block.Offset;
        }

        // The jumps that make this order: at the end of track 1's chunk i to track 2's chunk i - 1, at the end
        // of track 2's chunk i - 1 back to track 1's chunk i, and from the end of track 1 to track 2's last
        // chunk.
        std::map<std::uint64_t, std::uint64_t> jumps;
        for (std::uint32_t i = 1; i < c.Chunks; ++i) {
            jumps[movie.X_Chunks[i]] = movie.Y_Chunks[i - 1];
            jumps[movie.Y_Chunks[i]] = movie.X_Chunks[i];
        }
        jumps[movie.Y_Chunks[0]] = movie.Y_Chunks[c.Chunks - 1];
        EXPECT_EQ(run.Jumps, jumps);
    }
}

TEST(Mpeg4Feeding, BlockOfATrackWithoutParsersIsSkipped) {
    const Two_Track_Movie movie = Make_Two_Track_Movie(Read_Fixture("pal-damaged-25.dv"), 2, 2);
    Feeding_Run run;
    run.Record_Blocks = true;
    run.Run(movie.Bytes, [](File_Mpeg4& parser) { parser.Track(2).Parsers.clear(); });

    ASSERT_EQ(run.Plan.size(), 8u); // planned while track 2 still had its parser
    EXPECT_EQ(run.Block_Offsets(), movie.X_Samples);
    for (const Fed_Block& block : run.Blocks)
        EXPECT_EQ(block.Track_ID, 1u);
    EXPECT_EQ(run.Parser.Track(2).Last_Block_End, 0u);
    EXPECT_EQ(run.Parser.Track(1).Last_Block_End, movie.X_Samples.back() + Pal_Frame);
}

// ---- Timing of the blocks ----

TEST(Mpeg4Feeding, NtscBlocksCarryTheTimeAndDurationOfTheirSample) {
    const std::string dv = Read_Fixture("ntsc-clean-10.dv");
    ASSERT_EQ(dv.size(), 10u * Ntsc_Frame);
    Dv_Movie_Options options = Ntsc_Dv_Movie_Options();
    options.Samples_Per_Chunk = 8;
    const Dv_Movie movie = Build_Dv_Movie(dv, options);
    Feeding_Run run;
    run.Record_Blocks = true;
    run.Run(movie.Bytes);

    ASSERT_EQ(run.Blocks.size(), 10u);
    for (std::uint64_t k = 0; k < 10; ++k) {
        const Fed_Block& block = run.Blocks[k];
        EXPECT_EQ(block.Offset, movie.Layout.Sample_Offsets[k]) << k;
        EXPECT_EQ(block.Size, Ntsc_Frame) << k;
        EXPECT_EQ(block.Frame_Number, k) << k;
        EXPECT_EQ(block.DTS, Ns(k * 1001, 30000)) << k;
        EXPECT_EQ(block.Duration, Ns(1001, 30000)) << k;
        EXPECT_EQ(block.PTS, No_Value) << k; // known for sound samples only
    }
}

TEST(Mpeg4Feeding, EditListMovesTheBlockTimesByItsStart) {
    const std::string dv = Read_Fixture("ntsc-clean-10.dv");
    // 10 x 1001 at 30000 is 334 ms in the movie's time scale (1000): each list covers the whole track.
    struct Case {
        const char* Name;
        std::vector<Edit_Entry> Edits;
        std::int64_t Shift; // media ticks
    };
    const Case cases[] = {
        {"the whole media", {{334, 0, 0x10000}}, 0},
        {"the media from 2002", {{334, 2002, 0x10000}}, -2002},
        {"100 ms of nothing, then the media", {{100, -1, 0x10000}, {234, 0, 0x10000}}, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Dv_Movie_Options options = Ntsc_Dv_Movie_Options();
        options.Video_Edit_List = c.Edits;
        const Dv_Movie movie = Build_Dv_Movie(dv, options);
        Feeding_Run run;
        run.Record_Blocks = true;
        run.Run(movie.Bytes);

        ASSERT_EQ(run.Blocks.size(), 10u);
        for (std::uint64_t k = 0; k < 10; ++k) {
            const Fed_Block& block = run.Blocks[k];
            // Samples that start before the edit's start all begin at 0. Within a nanosecond: the shift is
            // converted apart from the sample's time.
            const std::int64_t start = std::int64_t(k * 1001) + c.Shift;
            const std::uint64_t expected = start <= 0 ? 0 : Ns(static_cast<std::uint64_t>(start), 30000);
            EXPECT_NEAR(static_cast<double>(block.DTS), static_cast<double>(expected), 1.0) << k;
            EXPECT_EQ(block.Duration, Ns(1001, 30000)) << k;
            EXPECT_EQ(block.Frame_Number, k) << k;
        }
    }
}

TEST(Mpeg4Feeding, DemuxedBlocksCarryTheTimeOfTheirOwnSample) {
    const std::string dv = Read_Fixture("ntsc-clean-10.dv");
    const Dv_Movie movie = Build_Dv_Movie(dv, Ntsc_Dv_Movie_Options());
    Feeding_Run run;
    run.Parser.Demux_Option = orbicle::Global_Config::Demux_Container;
    run.Run(movie.Bytes);

    ASSERT_EQ(run.Demuxed.size(), 10u);
    for (std::uint64_t k = 0; k < 10; ++k) {
        const Fed_Block& block = run.Demuxed[k];
        SCOPED_TRACE("sample " + std::to_string(k));
        EXPECT_EQ(block.Track_ID, 1u);
        EXPECT_EQ(block.Offset, movie.Layout.Sample_Offsets[k]);
        EXPECT_EQ(block.Size, Ntsc_Frame);
        EXPECT_EQ(block.Frame_Number, k);
        EXPECT_EQ(block.DTS, Ns(k * 1001, 30000));
        EXPECT_EQ(block.Duration, Ns(1001, 30000));
    }
    EXPECT_EQ(run.Dv_Frame_Offsets, movie.Layout.Sample_Offsets); // demux output leaves the feeding as it was
}

TEST(Mpeg4Feeding, EmptySampleGetsNoBlockAndTheNextKeepsItsOwnTime) {
    const std::string dv = Read_Fixture("ntsc-clean-10.dv");
    Dv_Movie_Options options = Ntsc_Dv_Movie_Options();
    options.Samples_Per_Chunk = 4;
    options.Sample_Sizes.assign(11, Ntsc_Frame);
    options.Sample_Sizes[3] = 0; // samples 0-2, an empty one, then 4-10
    const Dv_Movie movie = Build_Dv_Movie(dv, options);
    Feeding_Run run;
    run.Record_Blocks = true;
    run.Run(movie.Bytes);

    for (const orbicle::Mdat_Block& block : run.Plan)
        EXPECT_NE(block.Size, 0u) << block.Offset;
    ASSERT_EQ(run.Blocks.size(), 10u);
    for (std::size_t b = 0; b < run.Blocks.size(); ++b) {
        const std::uint64_t sample = b < 3 ? b : b + 1;
        SCOPED_TRACE("sample " + std::to_string(sample));
        EXPECT_EQ(run.Blocks[b].Offset, movie.Layout.Sample_Offsets[sample]);
        EXPECT_EQ(run.Blocks[b].Size, Ntsc_Frame);
        EXPECT_EQ(run.Blocks[b].Frame_Number, sample);
        EXPECT_EQ(run.Blocks[b].DTS, Ns(sample * 1001, 30000));
    }
}

} // namespace mpeg4_feeding_test
