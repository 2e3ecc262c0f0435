// RealMedia: the ffmpeg files' fields, writer-made chunks and headers (RealAudio versions, RealVideo frame rates,
// media properties that make no stream, metadata trees, content texts), and the headers of Matroska tracks.
#include "support/Ebml_Writer.h"
#include "support/Ogg_Writer.h"
#include "support/Parser_Run.h"

#include "parsers/container/matroska/File_Mk.h"
#include "parsers/container/realmedia/File_Rm.h"

#include <gtest/gtest.h>

#include <string>

namespace rm_test {

using namespace trelvox_test;
using namespace ogg_writer;
using orbicle::File_Rm;
using orbicle::StreamKind;

namespace {

using Rm_Run = Container_Run<File_Rm>;

// The chunks under test stand between the file header and a DATA chunk of ten zero bytes, so the
// parser meets them before any media data.
std::string Rm_File(const std::string& chunks) {
    return Rm_File_Header() + chunks + Rm_Chunk("DATA", std::string(10, '\0'));
}

// One RealVideo or RealAudio header alone, as a Matroska track hands it over.
struct Header_Run {
    // Does by hand what a container parser does for a track: kind is 1 for video and 2 for audio
    // in the tests below. The kind and the sub-parser flag are set before the first byte is fed,
    // since they tell the parser that a bare header follows and not a whole file. The header
    // arrives in one piece, and the fields can be read once the constructor returns.
    Header_Run(std::uint32_t kind, const std::string& header) {
        Config.Set_File_ParseSpeed(0.5F);
        Parser.Attach_Analysis(&Config, nullptr);
        Parser.Header_Stream_Kind = kind;
        Parser.Is_Sub_Parser = true;
        Parser.Open_Input(header.size());
        Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(header.data()), header.size());
        Parser.Finalize_Input();
    }
    std::string Field(StreamKind kind, const char* name) {
        return Parser.Query_Field_By_Name(kind, 0, name).Encode_Utf8();
    }
    // Declared before Parser, which is given its address: members are destroyed in reverse order,
    // so the configuration outlives the parser.
    orbicle::Analysis_Config Config;
    File_Rm Parser;
};

// Cuts the video header out of the fixture. The tag "VIDO" follows a four-byte big-endian size
// that counts itself, so the copy starts four bytes before the tag. Only the two low bytes of the
// size are read, which is enough below 65536: bytes 00 00 01 02 would give 258. The fixture has to
// contain the tag, as the search result is used unchecked.
std::string Rv10_Header() {
    const std::string real = Read_Fixture("rv10-ra144.rm");
    const std::size_t at = real.find("VIDO") - 4;
    // The casts to an unsigned byte keep a value of 0x80 or more from being sign-extended before
    // the shift and the OR.
    const auto size = static_cast<std::size_t>(static_cast<std::uint8_t>(real[at + 2]) << 8 |
                                               static_cast<std::uint8_t>(real[at + 3]));
    return real.substr(at, size);
}

} // namespace

TEST(RmFiles, FfmpegFixtures) {
    struct Row {
        const char* File;
        StreamKind Kind;
        const char* Field;
        const char* Value;
    };
    const Row rows[] = {
        {"rv10-ra144.rm", StreamKind::General, "Format", "RealMedia"},
        {"rv10-ra144.rm", StreamKind::Video, "Codec", "RV10"},
        {"rv10-ra144.rm", StreamKind::Video, "Width", "320"},
        {"rv10-ra144.rm", StreamKind::Video, "Height", "240"},
        {"rv10-ra144.rm", StreamKind::Video, "FrameRate", "25.000"},
        {"rv10-ra144.rm", StreamKind::Audio, "Codec", "lpcJ"},
        {"rv10-ra144.rm", StreamKind::Audio, "SamplingRate", "8000"},
        {"rv10-ra144.rm", StreamKind::Audio, "Channel(s)", "1"},
        // The sound's media properties and the file's properties say 0 ms: the duration is the video's.
        {"rv10-ra144.rm", StreamKind::Audio, "Duration", "1000"},
        {"rv20-ac3.rm", StreamKind::Audio, "Codec", "dnet"},
        {"rv20-ac3.rm", StreamKind::Video, "Codec", "RV20"},
        // The file properties' average is the muxer's target (200000 + 8000): the file's 53178 bytes last 1 s.
        {"rv10-ra144.rm", StreamKind::General, "OverallBitRate", "425424"},
        {"rv10-ra144.rm", StreamKind::General, "OverallBitRate_Nominal", "208000"},
        {"rv20-ac3.rm", StreamKind::General, "OverallBitRate", "502487"},
        {"rv20-ac3.rm", StreamKind::General, "OverallBitRate_Nominal", "296000"},
    };
    // Named, so that it lives to the end of the test; a temporary would end at its semicolon. The
    // tests of this file that read the field "Codec" hold one.
    const Legacy_On legacy;
    // Every row parses its file anew, so no row depends on the one before it. The overall rate of
    // the first file is its size in bits over one second: 53178 * 8 = 425424.
    for (const Row& row : rows) {
        Rm_Run run(0.5F);
        run.Run(Read_Fixture(row.File));
        EXPECT_TRUE(run.Parser.Is_Accepted()) << row.File;
        EXPECT_EQ(run.Field(row.Kind, row.Field), row.Value) << row.File << " " << row.Field;
    }
    // A file of another container has to be turned down, not merely left without fields.
    Rm_Run not_rm(0.5F);
    not_rm.Run(Read_Fixture("vorbis-10s.ogg"));
    EXPECT_FALSE(not_rm.Parser.Is_Accepted());
}

TEST(RmHeaders, AudioAndVideoHeaders) {
    const Legacy_On legacy;
    // The last argument is a count of bytes per minute, from which the bit rate expected below
    // follows: 1200000 * 8 / 60 = 160000.
    Header_Run cook(2, Ra4_Header("cook", 44100, 16, 2, 1200000));
    EXPECT_EQ(cook.Field(StreamKind::Audio, "Codec"), "cook");
    EXPECT_EQ(cook.Field(StreamKind::Audio, "SamplingRate"), "44100");
    EXPECT_EQ(cook.Field(StreamKind::Audio, "BitDepth"), "16");
    EXPECT_EQ(cook.Field(StreamKind::Audio, "Channel(s)"), "2");
    EXPECT_EQ(cook.Field(StreamKind::Audio, "BitRate"), "160000");

    struct Rate {
        std::uint16_t Fps;
        const char* Text;
    };
    // The header holds whole frames per second here, and 29 and 23 stand for the NTSC rates 30000
    // / 1001 and 24000 / 1001. 25 is taken as it is.
    for (const Rate& rate : {Rate{29, "29.970"}, Rate{23, "23.976"}, Rate{25, "25.000"}}) {
        Header_Run video(1, Rv_Header("RV40", 640, 360, rate.Fps));
        EXPECT_EQ(video.Field(StreamKind::Video, "FrameRate"), rate.Text) << rate.Fps;
        EXPECT_EQ(video.Field(StreamKind::Video, "Codec"), "RV40");
        EXPECT_EQ(video.Field(StreamKind::Video, "Width"), "640");
        EXPECT_EQ(video.Field(StreamKind::Video, "CodecID"), ""); // no codec-id lookup for a track's header
    }

    // A header of a track must begin with its signature; an audio frame given instead fills nothing.
    Header_Run frame(2, std::string("\x12\x34\x56\x78\x00\x04", 6) + std::string(60, '\x55'));
    EXPECT_EQ(frame.Parser.Count_Streams(StreamKind::Audio), 0U);
    // The same rule for video: forty equal bytes hold no signature, so no stream may appear.
    Header_Run not_video(1, std::string(40, '\x07'));
    EXPECT_EQ(not_video.Parser.Count_Streams(StreamKind::Video), 0U);
}

TEST(RmChunks, MediaProperties) {
    const Legacy_On legacy;
    Rm_Run cook(0.5F);
    // The arguments are the stream number, bit rate, duration in milliseconds, MIME type and
    // type-specific header. The rate differs from the 160000 the header gives by itself, so the
    // result shows which of the two won.
    cook.Run(Rm_File(
        Rm_Media_Properties(3, 96000, 5000, "audio/x-pn-realaudio", Ra4_Header("cook", 44100, 16, 2, 1200000))));
    EXPECT_EQ(cook.Field(StreamKind::Audio, "Codec"), "cook");
    EXPECT_EQ(cook.Field(StreamKind::Audio, "BitRate"), "96000"); // the chunk's rate replaces the header's
    EXPECT_EQ(cook.Field(StreamKind::Audio, "ID"), "3");
    EXPECT_EQ(cook.Field(StreamKind::Audio, "Duration"), "5000");

    // A rate and a duration of 0 are not known: the header's rate stays, and there is no duration of 0 ms.
    Rm_Run unknown(0.5F);
    unknown.Run(
        Rm_File(Rm_Media_Properties(3, 0, 0, "audio/x-pn-realaudio", Ra4_Header("cook", 44100, 16, 2, 1200000))));
    EXPECT_EQ(unknown.Field(StreamKind::Audio, "BitRate"), "160000");
    EXPECT_EQ(unknown.Field(StreamKind::Audio, "Duration"), "");

    // No stream: a RealAudio header of version 6, a logical-stream record, an unknown MIME type.
    for (const std::string& chunk :
         {Rm_Media_Properties(1, 1000, 2000, "audio/x-pn-realaudio", Ra_Header_Version(6, std::string(20, '\0'))),
          Rm_Media_Properties(2, 1000, 2000, "logical-fileinfo", Rm_Logical_Fileinfo()),
          Rm_Media_Properties(4, 1000, 2000, "application/x-other", "")}) {
        Rm_Run run(0.5F);
        // A good video stream comes first, with number 0 and a duration of 700. The chunk after it
        // carries other values, so the checks below also show that a chunk without a stream does
        // not write into the stream before it.
        run.Run(Rm_File(Rm_Media_Properties(0, 500, 700, "video/x-pn-realvideo", Rv_Header("RV30", 8, 8, 25)) + chunk));
        EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Audio), 0U);
        ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Video), 1U);
        EXPECT_EQ(run.Field(StreamKind::Video, "ID"), "0");
        EXPECT_EQ(run.Field(StreamKind::Video, "Duration"), "700");
    }
}

TEST(RmChunks, MetadataTreesAndContent) {
    struct Row {
        std::uint32_t Levels;
        std::vector<std::string> Names;
        const char* Field;
        const char* Value;
        bool Too_Deep;
    };
    // 32 names is the deepest tree still read; the row with 33 levels goes one past the limit. The
    // field name is the property names joined by slashes, here 32 letters and 31 slashes.
    std::vector<std::string> deep;
    for (int i = 0; i < 32; ++i)
        deep.push_back("P");
    std::string deep_path = "P";
    for (int i = 1; i < 32; ++i)
        deep_path += "/P";
    // The rows keep pointers into deep_path, so it must not change or go out of scope while they
    // are in use. The last two rows differ only in the final name: a "DataSize" property is
    // dropped where "Note" in the same place is kept.
    const Row rows[] = {
        {32, deep, deep_path.c_str(), "deepest", false},
        {33, deep, deep_path.c_str(), "", true},
        {3, {"Track", "Comments", "DataSize"}, "Track/Comments/DataSize", "", false},
        {3, {"Track", "Comments", "Note"}, "Track/Comments/Note", "deepest", false},
    };
    for (const Row& row : rows) {
        // Stands before the run, whose trace text is searched below for the message about nesting.
        Trace_On trace;
        Rm_Run run(0.5F);
        run.Run(Rm_File(Rm_Metadata_Chain(row.Levels, row.Names, "deepest")));
        EXPECT_EQ(run.Field(StreamKind::General, row.Field), row.Value) << row.Levels << " " << row.Field;
        // Compares two truth values, so the message must also be absent from the rows within the
        // limit.
        EXPECT_EQ(run.Trace.find("Too many nested metadata properties") != std::string::npos, row.Too_Deep)
            << row.Levels;
    }

    Rm_Run content(0.5F);
    // The literal is split because a hexadecimal escape takes every hex digit that follows:
    // unsplit, the B would become part of it. Byte 0xFF is U+00FF in Windows-1252, which is C3 BF
    // in UTF-8.
    content.Run(Rm_File(Rm_Content("Tone", "A\xFF"
                                           "B")));
    EXPECT_EQ(content.Field(StreamKind::General, "Title"), "Tone");
    // Not UTF-8: the byte is read as Windows-1252.
    EXPECT_EQ(content.Field(StreamKind::General, "Performer"), "A\xC3\xBF"
                                                               "B");
}

TEST(RmMatroska, RealTracks) {
    const Legacy_On legacy;
    using namespace ebml_writer;
    // Builds a Matroska file with one track and one block. Type 1 is video and 2 is audio; no
    // value for priv means that the track has no CodecPrivate element.
    const auto file = [](const std::string& codec_id, std::uint64_t type, const std::optional<std::string>& priv) {
        Track_Layout track;
        track.Type = type;
        track.Codec_Id = codec_id;
        track.Codec_Private = priv;
        // Audio with a header gets no rate or channels from the track elements, so the values
        // checked for it can't have come from there.
        if (type == 2 && !priv) { // otherwise the header gives these
            track.Sampling_Rate = 8000;
            track.Channels = 1;
        }
        Block_Layout block;
        // The length 6 is needed because the literal contains a zero byte, at which a plain
        // conversion would stop after four. These are the bytes that the header test above sees
        // refused.
        block.Frames = {std::string("\x12\x34\x56\x78\x00\x04", 6) + std::string(60, '\x55')};
        return Ebml_Header() +
               Segment(Info({}) + Element(id::Tracks, Track_Entry(track)) + Cluster(0, Simple_Block(block)));
    };
    Container_Run<orbicle::File_Mk> video(0.5F);
    video.Run(file("V_REAL/RV10", 1, Rv10_Header()));
    EXPECT_EQ(video.Field(StreamKind::Video, "Height"), "240");
    EXPECT_EQ(video.Field(StreamKind::Video, "Width"), "320");
    EXPECT_EQ(video.Field(StreamKind::Video, "FrameRate"), "25.000");

    Container_Run<orbicle::File_Mk> audio(0.5F);
    audio.Run(file("A_REAL/COOK", 2, Ra4_Header("cook", 44100, 16, 2, 1200000)));
    EXPECT_EQ(audio.Field(StreamKind::Audio, "SamplingRate"), "44100");
    EXPECT_EQ(audio.Field(StreamKind::Audio, "BitDepth"), "16");
    EXPECT_EQ(audio.Field(StreamKind::Audio, "Channel(s)"), "2");

    // Without a CodecPrivate the frames are not read as a header; the track keeps what its elements give.
    Container_Run<orbicle::File_Mk> bare(0.5F);
    bare.Run(file("A_REAL/14_4", 2, std::nullopt));
    Container_Run<orbicle::File_Mk> fixture(0.5F);
    fixture.Run(Read_Fixture("ra144.mka"));
    // Pointers, so the two runs are used in place. The built file and the real one must agree on
    // these fields.
    for (auto* run : {&bare, &fixture}) {
        EXPECT_EQ(run->Field(StreamKind::Audio, "SamplingRate"), "8000");
        EXPECT_EQ(run->Field(StreamKind::Audio, "Channel(s)"), "1");
        EXPECT_EQ(run->Field(StreamKind::Audio, "Format"), "VSELP");
        EXPECT_EQ(run->Field(StreamKind::Audio, "Codec"), "A_REAL/14_4");
    }
    // A bit depth would have to come from a RealAudio header, and this track has none.
    EXPECT_EQ(bare.Field(StreamKind::Audio, "BitDepth"), "");
}

// These tracks go through the same Matroska parser but carry Xiph codecs. "Codec" is not read, so
// no Legacy_On is held.
TEST(OggInMatroska, TheoraVorbisTracks) {
    Container_Run<orbicle::File_Mk> run(0.5F);
    run.Run(Read_Fixture("theora-vorbis.mkv"));
    EXPECT_EQ(run.Field(StreamKind::Video, "Format"), "Theora");
    EXPECT_EQ(run.Field(StreamKind::Audio, "Format"), "Vorbis");
    EXPECT_EQ(run.Field(StreamKind::Audio, "SamplingRate"), "44100");
    EXPECT_EQ(run.Field(StreamKind::Audio, "Channel(s)"), "1");
}

} // namespace rm_test
