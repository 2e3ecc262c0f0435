// AVI stream headers and stream formats: the frame rate and duration a stream header gives, the DV hand-off of
// type 1 and type 2 files, the PCM candidates, and the WAVEFORMATEX and WAVE_FORMAT_EXTENSIBLE readers.
#include "Riff_Test_Support.h"
#include "support/Riff_Writer.h"

#include <memory>
#include <optional>

namespace riff_avi_header_test {

namespace {

using namespace riff_test;
namespace rw = riff_writer;
using Candidate = orbicle::File_Riff::Pcm_Candidate;

constexpr std::uint32_t Stream_00 = 0x30300000;
constexpr std::uint32_t Stream_01 = 0x30310000;

// A video stream whose codec has no parser: what the stream shows comes from the headers alone.
rw::Avi_Stream Headers_Only_Video(std::uint32_t rate, std::uint32_t scale, std::uint32_t length) {
    rw::Avi_Stream video;
    video.Rate = rate;
    video.Scale = scale;
    video.Length = length;
    video.Handler = "abcd";
    video.Format = rw::Bitmap_Info_Header(320, 240, "abcd");
    video.Chunks.assign(2, std::string(100, '\x55'));
    return video;
}

// The titles of the trace lines of a text at one depth (the text after the offset column and depth + 1 blanks).
std::vector<std::string> Titles_At_Depth(std::string_view trace, std::size_t depth) {
    std::vector<std::string> titles;
    const std::string indent(depth + 1, ' ');
    std::size_t begin = 0;
    while (begin < trace.size()) {
        std::size_t end = trace.find('\n', begin);
        if (end == std::string_view::npos) end = trace.size();
        std::string_view line = trace.substr(begin, end - begin);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::size_t blank = line.find(' ');
        if (blank != std::string_view::npos && line.substr(blank, indent.size()) == indent &&
            line.size() > blank + indent.size() && line[blank + indent.size()] != ' ')
            titles.emplace_back(line.substr(blank + indent.size()));
        begin = end + 1;
    }
    return titles;
}

// ---- Stream header ----

struct Rate_Case {
    std::uint32_t Rate;
    std::uint32_t Scale;
    std::uint32_t Length;             // strh
    std::uint32_t Total_Frames;       // avih
    std::uint32_t Microsec_Per_Frame; // avih
    const char* Frame_Rate;
    const char* Duration;    // empty: the header's duration is not trusted
    bool Short_Strh = false; // 48 bytes, without the frame rectangle
};

TEST(RiffAviHeader, StreamHeaderGivesFrameRateAndTrustedDuration) {
    const Rate_Case cases[] = {
        {25, 1, 100, 100, 40000, "25.000", "4000"},
        {30000, 1001, 100, 100, 33367, "29.970", "3337"},
        {24000, 1001, 100, 100, 41708, "23.976", "4171"},
        {2997, 100, 100, 100, 33367, "29.970", "3337"}, // rounded by the writer, snapped to 30000 / 1001
        {2500, 100, 100, 100, 40000, "25.000", "4000"},
        {25, 1, 109, 100, 40000, "25.000", "4360"}, // 9 % longer than the main header says
        {25, 1, 111, 100, 40000, "25.000", ""},     // 11 %
        {25, 1, 90, 100, 40000, "25.000", ""},      // exactly 10 % shorter
        {30000, 1001, 100, 100, 40000, "29.970", ""},
        {25, 1, 100, 100, 40000, "25.000", "4000", true},
    };
    for (const Rate_Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Rate) + "/" + std::to_string(c.Scale) + " length " + std::to_string(c.Length) +
                     (c.Short_Strh ? " short strh" : ""));
        rw::Avi_Stream video = Headers_Only_Video(c.Rate, c.Scale, c.Length);
        rw::Avi_Layout layout;
        layout.Total_Frames = c.Total_Frames;
        layout.Microsec_Per_Frame = c.Microsec_Per_Frame;
        layout.Idx1 = rw::Avi_Layout::Index::None; // the index would give a duration of its own
        if (c.Short_Strh) {
            const std::string full = rw::Build_Avi_Streams({video}, layout);
            const auto strh = rw::Find_Chunks(full, "strh");
            ASSERT_EQ(strh.size(), 1U);
            video.Strh = full.substr(static_cast<std::size_t>(strh[0].Payload_Offset()), 48);
        }
        const std::string avi = rw::Build_Avi_Streams({video}, layout);
        Riff_Run run;
        run.Run(avi);
        ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Video), 1U) << run.All_Fields();
        EXPECT_EQ(run.Field(StreamKind::Video, "FrameRate"), c.Frame_Rate) << run.All_Fields();
        EXPECT_EQ(run.Field(StreamKind::Video, "Duration"), c.Duration) << run.All_Fields();
        EXPECT_EQ(run.Parser.Stream_Record(Stream_00).Length, c.Length);
    }
}

// ---- DV formats ----

struct Dv_Case {
    const char* Name;
    rw::Avi_Dv_Type Type;
    bool Ignores_Audio;
    bool Has_Packs;
};

// Type 2: the DV parser of the "vids" stream leaves the audio to the "auds" streams. Type 1: the format's DV packs
// go to a parser of their own, four packs of 4 bytes, and the chunks to one plain DV parser; a 72-byte format (a
// bitmap header before the packs) gives the same single stream.
TEST(RiffAviHeader, DvFormatsGiveOneVideoStreamWithOneDvParser) {
    const Dv_Case cases[] = {
        {"type 2", rw::Avi_Dv_Type::Type_2, true, false},
        {"type 1, 32 bytes", rw::Avi_Dv_Type::Type_1, false, true},
        {"type 1, 72 bytes", rw::Avi_Dv_Type::Type_1_72, false, true},
    };
    const std::vector<std::string> frames = Dv_Frames("pal-clean-10.dv", 2, Pal_Frame);
    for (const Dv_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        rw::Avi_Options options;
        options.Type = c.Type;
        const std::string avi = rw::Build_Avi(frames, options);
        const Trace_On trace;
        Riff_Run run;
        run.Run(avi);

        EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Video), 1U) << run.All_Fields();
        const orbicle::Riff_Stream& stream = run.Parser.Stream_Record(Stream_00);
        ASSERT_EQ(stream.Parsers.size(), 1U);
        const auto* dv = dynamic_cast<const orbicle::File_DvDif*>(stream.Parsers.front().get());
        ASSERT_NE(dv, nullptr);
        EXPECT_EQ(dv->Container_Ignore_Audio, c.Ignores_Audio);
        EXPECT_EQ(dv->Container_Pack_Code, 0);
        EXPECT_EQ(stream.Stream_Kind, StreamKind::Video);
        EXPECT_EQ(run.Frames_Analysed(), frames.size());

        const auto* packs = dynamic_cast<const orbicle::File_DvDif*>(run.Parser.Header_Dv_Parser.get());
        ASSERT_EQ(packs != nullptr, c.Has_Packs);
        if (!packs) continue;
        EXPECT_TRUE(packs->Is_Finished());
        // Four packs are no frame: the DV error analysis reported none from them (a frame 0 of its own would come
        // before the stream's first).
        EXPECT_EQ(packs->Analysis.State.Analysis_Frame_Number, 0U);
        // One 4-byte element per pack, in the order of the format, and nothing else fed: the elements of the
        // stream format are its fields and the four packs.
        const std::size_t begin = run.Trace.find("Stream format");
        const std::size_t end = run.Trace.find("DVReserved", begin);
        ASSERT_NE(end, std::string::npos) << run.Trace.substr(0, 8000);
        const std::string format = run.Trace.substr(begin, end - begin);
        std::vector<std::string> elements;
        for (const std::string& title : Titles_At_Depth(format, 3))
            if (title.find("(4 bytes)") != std::string::npos) elements.push_back(title);
        EXPECT_EQ(elements, (std::vector<std::string>{"50 (4 bytes)", "51 (4 bytes)", "60 (4 bytes)", "61 (4 bytes)"}))
            << format;
        EXPECT_EQ(Count_Of(format, "audio_source (4 bytes)"), 1U);
        EXPECT_EQ(Count_Of(format, "video_control (4 bytes)"), 1U);
    }
}

TEST(RiffAviHeader, InterleavedDvFormatShorterThanItsPacksCreatesNoStream) {
    rw::Avi_Options options;
    options.Type = rw::Avi_Dv_Type::Type_1;
    std::vector<rw::Avi_Stream> streams = rw::Dv_Avi_Streams(Dv_Frames("pal-clean-10.dv", 2, Pal_Frame), options);
    ASSERT_EQ(streams.front().Format->size(), 32U);
    streams.front().Format->resize(28);
    Riff_Run run;
    run.Run(rw::Build_Avi_Streams(streams));
    EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Video), 0U) << run.All_Fields();
    EXPECT_TRUE(run.Parser.Stream_Record(Stream_00).Parsers.empty());
    EXPECT_EQ(run.Parser.Header_Dv_Parser, nullptr);
}

// A stream list with two formats describes one stream: the second format would add a stream under the same key.
TEST(RiffAviHeader, SecondFormatOfAStreamListIsPassedOver) {
    std::vector<rw::Avi_Stream> streams = rw::Dv_Avi_Streams(Dv_Frames("pal-clean-10.dv", 2, Pal_Frame));
    streams.front().Extra_Strl_Chunks = rw::Chunk("strf", rw::Wave_Format_Pcm(2, 48000, 16));
    Riff_Run run;
    run.Run(rw::Build_Avi_Streams(streams));
    EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Video), 1U) << run.All_Fields();
    EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Audio), 0U) << run.All_Fields();
    EXPECT_EQ(run.Parser.Stream_Record(Stream_00).Parsers.size(), 1U);
}

// ---- PCM ----

struct Candidate_Case {
    std::uint16_t Channels;
    std::uint16_t Bits;
    std::uint32_t Rate;
    std::vector<Candidate> Expected;
};

TEST(RiffAviHeader, PcmCandidatesDependOnChannelsBitsAndRate) {
    const Candidate_Case cases[] = {
        {2, 24, 48000, {Candidate::Dts, Candidate::SmpteSt0337, Candidate::ChannelSplitting, Candidate::Pcm}},
        {2, 24, 44100, {Candidate::Dts, Candidate::Pcm}},
        {6, 16, 48000, {Candidate::Dts, Candidate::ChannelSplitting, Candidate::Pcm}},
        {2, 16, 96000, {Candidate::Dts, Candidate::Pcm}},
        {1, 16, 48000, {Candidate::Dts, Candidate::Pcm}},
        {2, 32, 48000, {Candidate::Dts, Candidate::SmpteSt0337, Candidate::ChannelSplitting, Candidate::Pcm}},
        {2, 64, 48000, {Candidate::Dts, Candidate::Pcm}},
    };
    for (const Candidate_Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Channels) + " channels, " + std::to_string(c.Bits) + " bits, " +
                     std::to_string(c.Rate) + " Hz");
        EXPECT_EQ(orbicle::File_Riff::Pcm_Candidates(c.Channels, c.Bits, c.Rate), c.Expected);
    }

    // The PCM stream of an AVI file is a stream of candidates (none of which this library builds yet).
    const std::string avi = Read_Fixture("avi2-pal-3.avi");
    Riff_Run run;
    run.Run(avi);
    const orbicle::Riff_Stream& audio = run.Parser.Stream_Record(Stream_01);
    EXPECT_TRUE(audio.Parsers_Are_Candidates);
    EXPECT_EQ(audio.Stream_Kind, StreamKind::Audio);
    EXPECT_EQ(audio.Compression, 1U);
}

struct Format_Field {
    const char* Name;
    std::string Format; // "fmt " payload
    const char* Field;
    const char* Expected;
};

// WAVEFORMATEX as writers got it wrong, and what the header says of the samples.
TEST(RiffAviHeader, AudioFormatRepairsAndBlockAlignment) {
    const Format_Field cases[] = {
        {"byte rate in bits / 8", rw::Wave_Format_Ex(1, 2, 48000, 24000, 4, 16), "BitRate", "1536000"},
        {"no bit depth", rw::Wave_Format_Ex(1, 2, 48000, 192000, 4, 0), "BitDepth", "16"},
        {"block align 0xFFFF", rw::Wave_Format_Ex(1, 2, 48000, 192000, 0xFFFF, 16), "BlockAlignIssue",
         "65535, expected 4"},
        {"WAVEFORMAT, 14 bytes", rw::Wave_Format_Ex(1, 2, 48000, 192000, 4, 16).substr(0, 14), "BitDepth", "16"},
        {"MPEG audio", rw::Wave_Format_Ex(0x55, 2, 48000, 16000, 1, 0), "Format", "MPEG Audio"},
    };
    for (const Format_Field& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string wave = rw::Build_Wave({rw::Chunk("fmt ", c.Format), rw::Data_Chunk(std::string(400, '\0'))});
        Riff_Run run;
        run.Run(wave);
        EXPECT_EQ(run.Field(StreamKind::Audio, c.Field), c.Expected) << run.All_Fields();
    }
}

// The speaker mask and the sub-format of WAVE_FORMAT_EXTENSIBLE.
TEST(RiffAviHeader, ExtensibleFormatGivesChannelTextsAndItsSubFormat) {
    struct Case {
        const char* Name;
        std::string Bytes;
        const char* Positions;
        const char* Positions2;
        const char* Layout;
        const char* Bit_Depth;
    };
    const Case cases[] = {
        {"wav-s24-2ch.wav", Read_Fixture("wav-s24-2ch.wav"), "Front: L R", "2/0/0", "FL FR", "24"},
        {"wav-5.1.wav", Read_Fixture("wav-5.1.wav"), "Front: L C R, Back: L R, LFE", "3/0/2.1", "FL FR FC LFE BL BR",
         "16"},
        // A mask of 0 maps the channels to no position: nothing to describe.
        {"mask 0",
         rw::Build_Wave(
             {rw::Chunk("fmt ", rw::Wave_Format_Extensible(2, 48000, 16, 0)), rw::Data_Chunk(std::string(400, '\0'))}),
         "", "", "", "16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Riff_Run run;
        run.Run(c.Bytes);
        EXPECT_EQ(run.Field(StreamKind::Audio, "Format"), "PCM") << run.All_Fields();
        EXPECT_EQ(run.Field(StreamKind::Audio, "CodecID"), "00000001-0000-0010-8000-00AA00389B71");
        EXPECT_EQ(run.Field(StreamKind::Audio, "BitDepth"), c.Bit_Depth);
        EXPECT_EQ(run.Field(StreamKind::Audio, "ChannelPositions"), c.Positions);
        EXPECT_EQ(run.Field(StreamKind::Audio, "ChannelPositions/String2"), c.Positions2);
        EXPECT_EQ(run.Field(StreamKind::Audio, "ChannelLayout"), c.Layout);
        EXPECT_TRUE(run.Parser.Stream_Record(0xFFFFFFFF).Parsers_Are_Candidates);
    }
}

// Stream formats cut at every length, and sizes inside them that lie: each gives at most its one stream, and
// what does not fit is reported, never read past.
TEST(RiffAviHeader, CutAndLyingFormatsStayInsideTheirChunk) {
    struct Format {
        const char* Type;
        std::string Bytes;
    };
    const std::string bitmap = rw::Bitmap_Info_Header(720, 576, "dvsd");
    std::string lying_bitmap = rw::Bitmap_Info_Header(720, 576, "H264") + std::string(16, '\x01');
    lying_bitmap.replace(0, 4, rw::Le32(0xFFFFFFFF)); // biSize beyond the chunk
    const std::string dvinfo = rw::Dvinfo_Payload(Dv_Frames("pal-clean-10.dv", 1, Pal_Frame).front());
    const Format formats[] = {
        {"vids", bitmap + std::string(8, '\x7F')},
        {"vids", lying_bitmap},
        {"iavs", bitmap + dvinfo},
        {"auds", rw::Wave_Format_Extensible(6, 48000, 24, 0x3F)},
        {"auds", rw::Wave_Format_Ex(1, 2, 48000, 192000, 4, 16, {}, 0xFFFF)},            // cbSize past the chunk
        {"auds", rw::Wave_Format_Ex(0x566F, 2, 48000, 0, 1, 0, std::string(3, '\xFF'))}, // Vorbis sizes
        {"auds", rw::Wave_Format_Ex(0x6750, 2, 48000, 0, 1, 0, std::string(12, '\0'))},
        {"auds", rw::Wave_Format_Ex(0x55, 2, 48000, 16000, 1, 0, std::string(12, '\0'))},
        {"txts", std::string(10, 'A') + std::string(30, '\0')},
        {"mids", std::string(4, '\0')},
    };
    for (const Format& format : formats) {
        for (std::size_t size = 0; size <= format.Bytes.size(); ++size) {
            SCOPED_TRACE(std::string(format.Type) + " format of " + std::to_string(size) + " bytes");
            rw::Avi_Stream stream;
            stream.Type = format.Type;
            stream.Format = format.Bytes.substr(0, size);
            // A thousand fields declared, three and a part held.
            stream.Vprp = rw::Vprp_Payload(720, 576, 25, 1000).substr(0, 44 + 3 * 32 + 5);
            stream.Chunks.assign(2, std::string(64, '\0'));
            Riff_Run run;
            run.Run(rw::Build_Avi_Streams({stream}));
            std::uint64_t streams = 0;
            for (const StreamKind kind : {StreamKind::Video, StreamKind::Audio, StreamKind::Text})
                streams += run.Parser.Count_Streams(kind);
            EXPECT_LE(streams, 1U) << run.All_Fields();
            // Too short for the fixed part of a bitmap header, a WAVEFORMAT or a DVINFO: no stream.
            const std::string type = format.Type;
            if (size < 14 && (type == "vids" || type == "auds" || type == "iavs")) {
                EXPECT_EQ(streams, 0U);
            }
        }
    }
}

} // namespace

} // namespace riff_avi_header_test
