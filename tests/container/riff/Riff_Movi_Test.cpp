// The movi road of the AVI parser: every chunk of a stream reaches the stream's parsers whole, once and in file
// order, whatever the indexes say (damaged, absent, absolute, OpenDML across forms) and whatever the movi lists
// hold besides ("rec " lists, JUNK, other streams); the indexes give the counts and the interleave figures, keep
// only the few entries those figures read, and hostile ones end in recorded messages.
#include "Riff_Test_Support.h"

#include "support/Riff_Writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace riff_movi_test {

namespace rw = riff_writer;
using riff_test::No_Value;
using riff_test::Riff_Run;
using riff_test::StreamKind;

namespace {

constexpr std::uint32_t Stream_00 = 0x30300000;
constexpr std::uint32_t Stream_01 = 0x30310000;
constexpr std::uint64_t Pal_Frame_Ns = 40000000;

// A stream parser that keeps every block it is fed, with the decoding time the container gave it.
class Chunk_Recorder : public orbicle::File__Analyze {
public:
    Chunk_Recorder() { File_Header_Pending = false; }
    void Parse_Whole_Buffer() override {
        Blocks.emplace_back(reinterpret_cast<const char*>(Buffer_Data), static_cast<std::size_t>(Buffer_Length));
        Times.push_back(Timing_Current.DTS);
        Element_Read_Offset = Element_Data_Size;
    }
    std::vector<std::string> Blocks;
    std::vector<std::uint64_t> Times;
};

// A run whose streams of the given keys get recorders in place of their parsers, put in once the header list has
// made the streams (the file is fed up to its first movi list, then the rest as a reader feeds it).
struct Recorded_Run {
    explicit Recorded_Run(float parse_speed = 1.0F) : Run(parse_speed) {}

    void Feed(const std::string& bytes, const std::vector<std::uint32_t>& keys = {Stream_00},
              std::size_t chunk = 0x10000) {
        const auto movi = rw::Find_Chunks(bytes, "movi");
        ASSERT_FALSE(movi.empty());
        Run.Open(bytes);
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
        const std::uint64_t header_end = movi.front().Offset;
        Run.Parser.Feed_Buffer(data, header_end);
        for (const std::uint32_t key : keys) {
            orbicle::Riff_Stream& stream = Run.Parser.Stream_Record(key);
            auto recorder = std::make_unique<Chunk_Recorder>();
            Run.Parser.Start_Sub_Parser(recorder.get());
            Recorders[key] = recorder.get();
            stream.Parsers.clear();
            stream.Parsers.push_back(std::move(recorder));
            stream.Searching = true;
        }
        std::uint64_t position = header_end;
        if (Run.Parser.Goto_Offset != No_Value) position = Run.Parser.Goto_Offset;
        Run.Feed_From(position, chunk);
        Run.Parser.Finalize_Input();
    }

    Chunk_Recorder& Of(std::uint32_t key = Stream_00) { return *Recorders.at(key); }

    Riff_Run Run;
    std::map<std::uint32_t, Chunk_Recorder*> Recorders;
};

std::vector<std::string> Damaged_Frames() {
    return riff_test::Dv_Frames("pal-damaged-25.dv", 13, riff_test::Pal_Frame);
}

void Put_Le32(std::string& bytes, std::uint64_t at, std::uint32_t value) {
    bytes.replace(static_cast<std::size_t>(at), 4, rw::Le32(value));
}

void Put_Le64(std::string& bytes, std::uint64_t at, std::uint64_t value) {
    bytes.replace(static_cast<std::size_t>(at), 8, rw::Le64(value));
}

// The blocks fed are exactly the frames, one block each, in order.
testing::AssertionResult Fed_Exactly(const Chunk_Recorder& recorder, const std::vector<std::string>& frames) {
    if (recorder.Blocks.size() != frames.size())
        return testing::AssertionFailure()
               << recorder.Blocks.size() << " blocks fed for " << frames.size() << " frames";
    for (std::size_t k = 0; k < frames.size(); ++k)
        if (recorder.Blocks[k] != frames[k])
            return testing::AssertionFailure()
                   << "block " << k << " is not frame " << k << " (" << recorder.Blocks[k].size() << " bytes)";
    return testing::AssertionSuccess();
}

// The raw DV stream analysed alone.
struct Raw_Dv {
    orbicle::Analysis_Config Config;
    orbicle::File_DvDif Parser;

    explicit Raw_Dv(const std::string& dv) {
        Config.Set_File_ParseSpeed(1.0F);
        Config.Set_File_DvDif_Analysis(true);
        Parser.Attach_Analysis(&Config, nullptr);
        Parser.Open_Input(dv.size());
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(dv.data());
        for (std::size_t at = 0; at < dv.size(); at += 0x40000)
            Parser.Feed_Buffer(bytes + at, std::min<std::size_t>(0x40000, dv.size() - at));
        Parser.Finalize_Input();
    }
};

// The fields of Video stream 0 of a parser whose names begin with the prefix, with their values.
std::map<std::string, std::string> Video_Fields(const orbicle::File__Analyze& parser, const std::string& prefix) {
    std::map<std::string, std::string> fields;
    for (std::uint64_t f = 0; f < parser.Count_Streams(StreamKind::Video, 0); ++f) {
        const std::string name =
            parser.Get_Field_By_Index(StreamKind::Video, 0, f, orbicle::InfoColumn::Name).Encode_Utf8();
        const std::string value = parser.Get_Field_By_Index(StreamKind::Video, 0, f).Encode_Utf8();
        if (name.rfind(prefix, 0) == 0 && !value.empty()) fields[name] = value;
    }
    return fields;
}

} // namespace

// ---- The DV road ----

struct Layout_Case {
    const char* Name;
    std::function<void(rw::Avi_Options&)> Setup;
    float Parse_Speed = 1.0F;
    std::function<void(std::string&)> Edit = nullptr; // of the file's bytes
};

class RiffMoviLayouts : public testing::TestWithParam<Layout_Case> {};

// Whatever the layout and the state of the indexes, the DV parser is fed the frames of the raw stream, each whole,
// once and in order, each with the time of its rank in the stream.
TEST_P(RiffMoviLayouts, FeedTheFramesOfTheRawStreamInOrder) {
    const Layout_Case& c = GetParam();
    const std::vector<std::string> frames = Damaged_Frames();
    rw::Avi_Options options;
    c.Setup(options);
    std::string avi = rw::Build_Avi(frames, options);
    if (c.Edit) c.Edit(avi);
    Recorded_Run run(c.Parse_Speed);
    run.Feed(avi);

    const Chunk_Recorder& recorder = run.Of();
    EXPECT_TRUE(Fed_Exactly(recorder, frames));
    for (std::size_t k = 0; k < recorder.Times.size(); ++k)
        EXPECT_EQ(recorder.Times[k], k * Pal_Frame_Ns) << "frame " << k;
    EXPECT_EQ(run.Run.Parser.Stream_Record(Stream_00).Chunk_Count, frames.size());
}

INSTANTIATE_TEST_SUITE_P(
    Riff, RiffMoviLayouts,
    testing::Values(Layout_Case{"idx1_relative", [](rw::Avi_Options&) {}},
                    Layout_Case{"idx1_absolute", [](rw::Avi_Options& o) { o.Idx1 = rw::Avi_Layout::Index::Absolute; }},
                    Layout_Case{"no_idx1", [](rw::Avi_Options& o) { o.Idx1 = rw::Avi_Layout::Index::None; }},
                    Layout_Case{"idx1_backwards", [](rw::Avi_Options& o) { o.Idx1_Backwards = true; }},
                    Layout_Case{"idx1_into_middle", [](rw::Avi_Options& o) { o.Idx1_Into_Middle = true; }},
                    Layout_Case{"idx1_past_end", [](rw::Avi_Options& o) { o.Idx1_Past_End = true; }},
                    Layout_Case{"idx1_entries_lost",
                                [](rw::Avi_Options& o) {
                                    // Only the entries of frames 4 and 9 are left.
                                    o.Idx1_Edit = [](std::vector<rw::Idx1_Entry>& entries) {
                                        entries = {entries.at(4), entries.at(9)};
                                    };
                                }},
                    Layout_Case{"open_dml_avix",
                                [](rw::Avi_Options& o) {
                                    o.Open_Dml = true;
                                    o.Frames_Per_Form = 5;
                                }},
                    Layout_Case{"open_dml_no_idx1",
                                [](rw::Avi_Options& o) {
                                    o.Open_Dml = true;
                                    o.Frames_Per_Form = 5;
                                    o.Idx1 = rw::Avi_Layout::Index::None;
                                }},
                    Layout_Case{"open_dml_partial_index_of_indexes",
                                [](rw::Avi_Options& o) {
                                    o.Open_Dml = true;
                                    o.Frames_Per_Form = 5;
                                    o.Idx1 = rw::Avi_Layout::Index::None;
                                },
                                1.0F,
                                [](std::string& avi) {
                                    // Only the standard indexes of the first form are announced.
                                    for (const auto& indx : rw::Find_Chunks(avi, "indx"))
                                        Put_Le32(avi, indx.Payload_Offset() + 4, 1);
                                }},
                    Layout_Case{"rec_lists",
                                [](rw::Avi_Options& o) {
                                    o.Rec_Lists = true;
                                    o.Idx1_Rec_Entries = true;
                                    o.Pcm_Audio = true;
                                }},
                    Layout_Case{"junk",
                                [](rw::Avi_Options& o) {
                                    o.Junk_Between_Chunks = 3;
                                    o.Junk_Before_Movi = 100;
                                }},
                    Layout_Case{"pcm_audio", [](rw::Avi_Options& o) { o.Pcm_Audio = true; }},
                    Layout_Case{"undeclared_stream_chunks", [](rw::Avi_Options& o) { o.Pcm_Audio = true; }, 1.0F,
                                [](std::string& avi) {
                                    // The audio chunks become video chunks of a stream that no stream list declares.
                                    for (const auto& chunk : rw::Find_Chunks(avi, "01wb"))
                                        avi.replace(static_cast<std::size_t>(chunk.Offset), 4, "07dc");
                                }},
                    Layout_Case{"pcm_audio_not_interleaved",
                                [](rw::Avi_Options& o) {
                                    o.Pcm_Audio = true;
                                    o.Interleaved = false;
                                }},
                    Layout_Case{"type_1", [](rw::Avi_Options& o) { o.Type = rw::Avi_Dv_Type::Type_1; }},
                    Layout_Case{"quick_idx1", [](rw::Avi_Options& o) { o.Pcm_Audio = true; }, 0.5F},
                    Layout_Case{"quick_open_dml_avix",
                                [](rw::Avi_Options& o) {
                                    o.Open_Dml = true;
                                    o.Frames_Per_Form = 5;
                                    o.Pcm_Audio = true;
                                },
                                0.5F},
                    Layout_Case{"quick_no_idx1", [](rw::Avi_Options& o) { o.Idx1 = rw::Avi_Layout::Index::None; },
                                0.5F}),
    [](const testing::TestParamInfo<Layout_Case>& info) { return info.param.Name; });

// The common muxer's file: its "00dc" chunks are the first 13 frames of the damaged stream, and the DV parser
// finds in them what it finds in the raw stream.
TEST(RiffMovi, CommonMuxerDamagedFileGivesTheDvParserTheRawStream) {
    const std::vector<std::string> frames = Damaged_Frames();
    const std::string avi = riff_test::Read_Fixture("avi2-pal-damaged-13.avi");
    {
        Recorded_Run run;
        run.Feed(avi);
        EXPECT_TRUE(Fed_Exactly(run.Of(), frames));
    }

    Riff_Run run;
    run.Run(avi);
    const orbicle::File_DvDif* dv = run.Dv_Parser();
    ASSERT_NE(dv, nullptr);
    EXPECT_EQ(run.Frames_Analysed(), 13u);
    std::string raw_bytes;
    for (const std::string& frame : frames)
        raw_bytes += frame;
    Raw_Dv raw(raw_bytes);
    const auto expected = Video_Fields(raw.Parser, "Errors_Stats");
    ASSERT_TRUE(expected.count("Errors_Stats_End")) << "the raw stream's analysis has no summary";
    EXPECT_EQ(Video_Fields(*dv, "Errors_Stats"), expected);
}

// From standard input the movi lists cannot be read again after the index: their chunks are fed as they come.
TEST(RiffMovi, SourceReadOnceFeedsEveryFrame) {
    const std::string avi = riff_test::Read_Fixture("avi2-pal-damaged-13.avi");
    Riff_Run run;
    run.Run_Once(avi, 100000);
    EXPECT_EQ(run.Frames_Analysed(), 13u);
    EXPECT_EQ(run.Bytes_Fed, avi.size());
    EXPECT_EQ(run.Field(StreamKind::General, "Format"), "AVI");
}

// A dropped frame (a chunk of size 0, indexed with size 0) feeds nothing, and the frames after it keep the times
// of their ranks.
TEST(RiffMovi, DroppedFrameFeedsNothing) {
    std::vector<std::string> frames = Damaged_Frames();
    frames[5].clear();
    std::vector<std::string> kept = frames;
    kept.erase(kept.begin() + 5);
    for (const float speed : {1.0F, 0.5F}) {
        for (const auto index : {rw::Avi_Layout::Index::Relative, rw::Avi_Layout::Index::None}) {
            SCOPED_TRACE("parse speed " + std::to_string(speed) +
                         (index == rw::Avi_Layout::Index::None ? ", no idx1" : ""));
            rw::Avi_Options options;
            options.Idx1 = index;
            Recorded_Run run(speed);
            run.Feed(rw::Build_Avi(frames, options));
            const Chunk_Recorder& recorder = run.Of();
            EXPECT_TRUE(Fed_Exactly(recorder, kept));
            if (recorder.Times.size() == kept.size()) {
                EXPECT_EQ(recorder.Times[4], 4 * Pal_Frame_Ns);
                EXPECT_EQ(recorder.Times[5], 6 * Pal_Frame_Ns);
            }
        }
    }
}

// Twelve streams: the chunks "10dc" and "11wb" reach the eleventh and twelfth streams, odd sizes and pad bytes
// included.
TEST(RiffMovi, TwelveStreamsRouteTheirChunksByNumber) {
    std::vector<std::string> frames = Damaged_Frames();
    frames.resize(3);
    rw::Avi_Options options;
    std::map<unsigned, std::vector<std::string>> chunks;
    for (unsigned n = 1; n < 12; ++n) {
        rw::Avi_Stream stream;
        const bool audio = n % 2 == 1;
        stream.Type = audio ? "auds" : "vids";
        stream.Handler = audio ? std::string(4, '\0') : "XVID";
        stream.Format = audio ? rw::Wave_Format_Pcm(2, 48000, 16) : rw::Bitmap_Info_Header(16, 16, "XVID");
        stream.Chunk_Type = audio ? "wb" : "dc";
        for (unsigned k = 0; k < 3; ++k)
            stream.Chunks.push_back("stream " + std::to_string(n) + " chunk " + std::to_string(k) +
                                    std::string(k, '!'));
        chunks[n] = stream.Chunks;
        options.Extra_Streams.push_back(stream);
    }
    const std::string avi = rw::Build_Avi(frames, options);
    const std::uint32_t key_10 = orbicle::File_Riff::Stream_Key_Of_Number(10);
    const std::uint32_t key_11 = orbicle::File_Riff::Stream_Key_Of_Number(11);
    ASSERT_EQ(key_10, 0x31300000u);
    Recorded_Run run;
    run.Feed(avi, {Stream_00, key_10, key_11});
    EXPECT_TRUE(Fed_Exactly(run.Of(Stream_00), frames));
    EXPECT_TRUE(Fed_Exactly(run.Of(key_10), chunks[10]));
    EXPECT_TRUE(Fed_Exactly(run.Of(key_11), chunks[11]));
    // The other streams have no parser: their chunks are counted, not fed.
    EXPECT_EQ(run.Run.Parser.Stream_Record(orbicle::File_Riff::Stream_Key_Of_Number(5)).Chunk_Count, 3u);
}

// A chunk that dominates the movi list and does not fit the buffer is read in pieces: the pieces go to its stream
// in order, and the chunk counts once.
TEST(RiffMovi, LargeChunkReadInPiecesReachesItsStreamWhole) {
    std::string big(0x280000, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7 / 3);
    rw::Avi_Stream video;
    video.Handler = "dvsd";
    video.Format = rw::Bitmap_Info_Header(720, 576, "dvsd");
    video.Chunks = {std::string(100, 'a'), big, std::string(100, 'b')};
    Recorded_Run run;
    run.Feed(rw::Build_Avi_Streams({video}), {Stream_00}, 0x10000);

    const Chunk_Recorder& recorder = run.Of();
    ASSERT_GE(recorder.Blocks.size(), 3u);
    EXPECT_EQ(recorder.Blocks.front(), video.Chunks[0]);
    EXPECT_EQ(recorder.Blocks.back(), video.Chunks[2]);
    std::string middle;
    for (std::size_t k = 1; k + 1 < recorder.Blocks.size(); ++k)
        middle += recorder.Blocks[k];
    EXPECT_TRUE(middle == big) << middle.size() << " bytes fed for a chunk of " << big.size();
    EXPECT_EQ(run.Run.Parser.Stream_Record(Stream_00).Chunk_Count, 3u);
}

// Below parse speed 1 a video stream is read for 300 chunks, then dropped; the audio stream goes on.
TEST(RiffMovi, QuickParseDropsAVideoStreamAfter300Chunks) {
    rw::Avi_Stream video;
    video.Handler = "dvsd";
    video.Format = rw::Bitmap_Info_Header(720, 576, "dvsd");
    rw::Avi_Stream audio;
    audio.Type = "auds";
    audio.Handler = std::string(4, '\0');
    audio.Scale = 1;
    audio.Rate = 48000;
    audio.Format = rw::Wave_Format_Pcm(2, 48000, 16);
    audio.Chunk_Type = "wb";
    for (unsigned k = 0; k < 310; ++k) {
        video.Chunks.push_back("video " + std::to_string(k));
        if (k % 10 == 0) audio.Chunks.push_back("audio " + std::to_string(k / 10));
    }
    Recorded_Run run(0.5F);
    run.Feed(rw::Build_Avi_Streams({video, audio}), {Stream_00, Stream_01});
    EXPECT_TRUE(
        Fed_Exactly(run.Of(Stream_00), std::vector<std::string>(video.Chunks.begin(), video.Chunks.begin() + 300)));
    EXPECT_TRUE(Fed_Exactly(run.Of(Stream_01), audio.Chunks));
}

// ---- Index figures ----

struct Figures_Case {
    const char* Name;
    std::function<void(rw::Avi_Options&)> Setup;
    bool Open_Dml;
};

class RiffMoviFigures : public testing::TestWithParam<Figures_Case> {};

// idx1 and the OpenDML indexes give the chunk counts and sizes of every stream and the places of the first chunks
// that the interleave figures compare; at parse speed 1 the index keeps only the entries those figures read.
TEST_P(RiffMoviFigures, IndexesGiveCountsAndInterleavePlaces) {
    const Figures_Case& c = GetParam();
    const std::vector<std::string> frames = Damaged_Frames();
    rw::Avi_Options options;
    options.Pcm_Audio = true;
    c.Setup(options);
    const rw::Avi_File file = rw::Build_Avi_File(frames, options);
    Riff_Run run;
    run.Run(file.Bytes);

    const auto& offsets = file.Map.Chunk_Offsets;
    ASSERT_EQ(offsets.size(), 2u);
    const orbicle::Riff_Stream& video = run.Parser.Stream_Record(Stream_00);
    const orbicle::Riff_Stream& audio = run.Parser.Stream_Record(Stream_01);
    EXPECT_EQ(video.Indexed_Chunk_Count, 13u);
    EXPECT_EQ(video.Indexed_Size, 13u * riff_test::Pal_Frame);
    EXPECT_EQ(audio.Indexed_Chunk_Count, offsets[1].size());
    EXPECT_EQ(audio.Indexed_Size, offsets[1].size() * 7680u);
    EXPECT_EQ(video.Chunk_Count, 13u);
    EXPECT_EQ(audio.Chunk_Count, offsets[1].size());

    // The second place: idx1 gives the second chunk; a standard index the chunk a tenth of the way into the
    // entries of the first form.
    std::size_t second[2] = {1, 1};
    if (c.Open_Dml) {
        const std::uint64_t form_1 = file.Map.Form_Offsets.at(1);
        for (std::size_t s = 0; s < 2; ++s)
            second[s] = static_cast<std::size_t>(
                std::count_if(offsets[s].begin(), offsets[s].end(), [&](std::uint64_t o) { return o < form_1; }) / 10);
    }
    EXPECT_EQ(run.Parser.Interleave_Stream0_First, offsets[0][0]);
    EXPECT_EQ(run.Parser.Interleave_Stream0_Second, offsets[0][second[0]]);
    EXPECT_EQ(run.Parser.Interleave_Stream1_First, offsets[1][0]);
    EXPECT_EQ(run.Parser.Interleave_Stream1_Second, offsets[1][second[1]]);
    EXPECT_LE(run.Parser.Chunk_Index.size(), 4u);
    EXPECT_EQ(run.Field(StreamKind::General, "Interleaved"), "Yes");
}

INSTANTIATE_TEST_SUITE_P(
    Riff, RiffMoviFigures,
    testing::Values(Figures_Case{"idx1_relative", [](rw::Avi_Options&) {}, false},
                    Figures_Case{"idx1_absolute", [](rw::Avi_Options& o) { o.Idx1 = rw::Avi_Layout::Index::Absolute; },
                                 false},
                    Figures_Case{"open_dml",
                                 [](rw::Avi_Options& o) {
                                     o.Open_Dml = true;
                                     o.Frames_Per_Form = 10;
                                     o.Idx1 = rw::Avi_Layout::Index::None;
                                 },
                                 true}),
    [](const testing::TestParamInfo<Figures_Case>& info) { return info.param.Name; });

// Audio chunks before the first video chunk stay in the index at parse speed 1: the preload figure reads them.
TEST(RiffMovi, IndexKeepsTheEntriesBeforeTheFirstVideoChunk) {
    const std::vector<std::string> frames = Damaged_Frames();
    rw::Avi_Options options;
    options.Pcm_Audio = true;
    options.Interleaved = false;
    rw::Avi_Layout layout = rw::Dv_Avi_Layout(frames, options);
    std::vector<rw::Avi_Stream> streams = rw::Dv_Avi_Streams(frames, options);
    // Three audio chunks, then the rest in turn.
    for (std::size_t k = 0; k < 3; ++k)
        layout.Chunk_Order.push_back(1);
    for (std::size_t k = 0; k < 13; ++k) {
        layout.Chunk_Order.push_back(0);
        if (k + 3 < streams[1].Chunks.size()) layout.Chunk_Order.push_back(1);
    }
    const rw::Avi_File file = rw::Build_Avi_Streams_File(streams, layout);
    Riff_Run run;
    run.Run(file.Bytes);
    std::vector<std::uint64_t> kept;
    for (const auto& [offset, entry] : run.Parser.Chunk_Index)
        kept.push_back(offset);
    const auto& offsets = file.Map.Chunk_Offsets;
    EXPECT_EQ(kept,
              (std::vector<std::uint64_t>{offsets[1][0], offsets[1][1], offsets[1][2], offsets[0][0], offsets[0][1]}));
}

// ---- Hostile indexes ----

struct Hostile_Case {
    const char* Name;
    bool Open_Dml;
    std::function<void(std::string&)> Damage;
    const char* Message; // a part of the recorded message
};

class RiffMoviHostile : public testing::TestWithParam<Hostile_Case> {};

// Hostile indexes end in a recorded message, with a bounded index, and the frames are all fed as they are.
TEST_P(RiffMoviHostile, EndInAMessageAndStillFeedEveryFrame) {
    const Hostile_Case& c = GetParam();
    const std::vector<std::string> frames = Damaged_Frames();
    rw::Avi_Options options;
    options.Pcm_Audio = true;
    options.Open_Dml = c.Open_Dml;
    if (c.Open_Dml) options.Frames_Per_Form = 5;
    std::string avi = rw::Build_Avi(frames, options);
    c.Damage(avi);
    Recorded_Run run;
    run.Feed(avi);

    EXPECT_TRUE(Fed_Exactly(run.Of(), frames));
    EXPECT_NE(run.Run.All_Fields().find(c.Message), std::string::npos) << run.Run.All_Fields();
    EXPECT_LE(run.Run.Parser.Chunk_Index.size(), 4u);
    EXPECT_LE(run.Run.Parser.Index_Chunk_Positions.size(), 16u);
}

INSTANTIATE_TEST_SUITE_P(
    Riff, RiffMoviHostile,
    testing::Values(Hostile_Case{"index_of_indexes_pointing_at_itself", true,
                                 [](std::string& avi) {
                                     for (const auto& indx : rw::Find_Chunks(avi, "indx"))
                                         for (std::uint64_t at = indx.Payload_Offset() + 24;
                                              at + 16 <= indx.Payload_Offset() + indx.Size; at += 16)
                                             Put_Le64(avi, at, indx.Offset);
                                 },
                                 "point at this index or before it"},
                    Hostile_Case{"standard_indexes_pointing_at_each_other", true,
                                 [](std::string& avi) {
                                     // The first ix00 and ix01 become indexes of indexes naming each other.
                                     const auto ix00 = rw::Find_Chunks(avi, "ix00").at(0);
                                     const auto ix01 = rw::Find_Chunks(avi, "ix01").at(0);
                                     for (const auto& [index, other] : {std::pair{ix00, ix01}, std::pair{ix01, ix00}}) {
                                         const std::uint64_t at = index.Payload_Offset();
                                         avi[static_cast<std::size_t>(at + 2)] = 0; // IndexSubType
                                         avi[static_cast<std::size_t>(at + 3)] = 0; // IndexType: index of indexes
                                         Put_Le32(avi, at + 4, 1);
                                         Put_Le64(avi, at + 24, other.Offset);
                                     }
                                 },
                                 "point at this index or before it"},
                    Hostile_Case{"entries_in_use_above_the_chunk", true,
                                 [](std::string& avi) {
                                     Put_Le32(avi, rw::Find_Chunks(avi, "ix00").at(0).Payload_Offset() + 4, 0x7FFFFFFF);
                                 },
                                 "Value 2147483647 is bigger than what the element can contain"},
                    Hostile_Case{"index_of_indexes_entries_in_use_above_the_chunk", true,
                                 [](std::string& avi) {
                                     Put_Le32(avi, rw::Find_Chunks(avi, "indx").at(0).Payload_Offset() + 4, 0xFFFFFFFF);
                                 },
                                 "Value 4294967295 is bigger than what the element can contain"},
                    Hostile_Case{"idx1_declaring_1_gib", false,
                                 [](std::string& avi) {
                                     Put_Le32(avi, rw::Find_Chunks(avi, "idx1").at(0).Offset + 4, 0x40000000);
                                 },
                                 "Element size is more than maximal permitted size (actual 1073741824"}),
    [](const testing::TestParamInfo<Hostile_Case>& info) { return info.param.Name; });

} // namespace riff_movi_test
