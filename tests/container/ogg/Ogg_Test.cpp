// Ogg: the ffmpeg files' fields, the page reader (synchronisation, lacing, the stop decision), the identification
// of the first packet, the OGM headers, the comments, and the two framings of other containers.
#include "Base64.h"
#include "support/Dirac_Writer.h"
#include "support/Mpega_Writer.h"
#include "support/Ogg_Writer.h"
#include "support/Parser_Run.h"

#include "parsers/audio/ac3/File_Ac3.h"
#include "parsers/audio/mpega/File_Mpega.h"
#include "parsers/audio/xiph/File_Opus.h"
#include "parsers/audio/xiph/File_Vorbis.h"
#include "parsers/container/ogg/File_Ogg.h"
#include "parsers/video/mpeg4v/File_Mpeg4v.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ogg_test {

using namespace trelvox_test;
using namespace ogg_writer;
using orbicle::File_Ogg;
using orbicle::File_Ogg_SubElement;
using orbicle::StreamKind;

namespace {

using Ogg_Run = Container_Run<File_Ogg>;

constexpr std::uint8_t Bos = 0x02;
constexpr std::uint8_t Continued = 0x01;

std::string Vorbis_Stream(std::uint32_t serial, std::uint64_t last_granule) {
    return Page(serial, 0, Bos, {Vorbis_Identification(2, 44100)}) +
           Page(serial, 0, 0, {Comment_Packet(std::string("\x03vorbis", 7), {"TITLE=Tone"})}) +
           Page(serial, last_granule, 0, {std::string("\x05vorbis", 7) + std::string(20, '\0')});
}

// One packet per run, each followed by the empty run that ends it.
struct Sub_Run {
    explicit Sub_Run(const std::vector<std::string>& packets, bool multiple = false, bool parent_is_sub = false) {
        Config.Set_File_ParseSpeed(0.5F);
        Parser.Attach_Analysis(&Config, nullptr);
        Parser.Is_Multiple_Streams = multiple;
        Parser.Parent_Is_Sub = parent_is_sub;
        Parser.Open_Input(orbicle::No_Value);
        for (const std::string& packet : packets) {
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(packet.data());
            Parser.Feed_Buffer(bytes, packet.size());
            Parser.Feed_Buffer(bytes, 0);
        }
        Parser.Finalize_Input();
    }
    std::string Field(StreamKind kind, const char* name, std::uint64_t position = 0) {
        return Parser.Query_Field_By_Name(kind, position, name).Encode_Utf8();
    }
    orbicle::Analysis_Config Config;
    File_Ogg_SubElement Parser;
};

} // namespace

TEST(OggFiles, FfmpegFixtures) {
    struct Row {
        const char* File;
        const char* Media_Type;
        StreamKind Kind;
        std::uint64_t Position;
        const char* Field;
        const char* Value;
    };
    const Row rows[] = {
        {"vorbis-10s.ogg", "audio/ogg", StreamKind::Audio, 0, "ID", "0"},
        {"vorbis-10s.ogg", "audio/ogg", StreamKind::Audio, 0, "ID/String", "0 (0x0)"},
        {"vorbis-10s.ogg", "audio/ogg", StreamKind::Audio, 0, "Duration", "10000"},
        {"vorbis-10s.ogg", "audio/ogg", StreamKind::Audio, 0, "Format", "Vorbis"},
        {"opus.ogg", "audio/ogg", StreamKind::Audio, 0, "Duration", "1007"},
        {"flac.oga", "audio/ogg", StreamKind::Audio, 0, "Format", "FLAC"},
        {"theora-vorbis.ogv", "video/ogg", StreamKind::Video, 0, "ID", "0"},
        {"theora-vorbis.ogv", "video/ogg", StreamKind::Video, 0, "Duration", "1000"},
        {"theora-vorbis.ogv", "video/ogg", StreamKind::Audio, 0, "ID", "1"},
        {"theora-vorbis.ogv", "video/ogg", StreamKind::Audio, 0, "SamplingRate", "44100"},
    };
    for (const Row& row : rows) {
        Ogg_Run run(0.5F);
        run.Run(Read_Fixture(row.File));
        EXPECT_EQ(run.Field(StreamKind::General, "Format"), "Ogg") << row.File;
        EXPECT_EQ(run.Field(StreamKind::General, "InternetMediaType"), row.Media_Type) << row.File;
        EXPECT_EQ(run.Field(row.Kind, row.Field, row.Position), row.Value) << row.File << " " << row.Field;
    }
    Ogg_Run run(0.5F);
    run.Run(Read_Fixture("theora-vorbis.ogv"));
    EXPECT_NE(run.Field(StreamKind::Audio, "Duration"), "");
}

// Streams are listed as the file orders them, by their first pages, not by serial number: ffmpeg's random serial
// numbers put the FLAC stream (3794469005) before the Opus one (517196142), as the command maps them.
TEST(OggFiles, StreamsInTheOrderOfTheirFirstPages) {
    Ogg_Run file(0.5F);
    file.Run(Read_Fixture("ogg-flac-opus.ogg"));
    ASSERT_EQ(file.Parser.Count_Streams(StreamKind::Audio), 2U);
    EXPECT_EQ(file.Field(StreamKind::Audio, "Format", 0), "FLAC");
    EXPECT_EQ(file.Field(StreamKind::Audio, "ID", 0), "3794469005");
    EXPECT_EQ(file.Field(StreamKind::Audio, "Format", 1), "Opus");
    EXPECT_EQ(file.Field(StreamKind::Audio, "ID", 1), "517196142");

    // Written: serial 9 first, then serial 2, each its durations kept.
    Ogg_Run written(1.0F);
    written.Run(Page(9, 0, Bos, {Vorbis_Identification(1, 8000)}) + Vorbis_Stream(2, 441000) +
                Page(9, 16000, 0x04, {std::string("\x05vorbis", 7) + std::string(20, '\0')}));
    ASSERT_EQ(written.Parser.Count_Streams(StreamKind::Audio), 2U);
    EXPECT_EQ(written.Field(StreamKind::Audio, "ID", 0), "9");
    EXPECT_EQ(written.Field(StreamKind::Audio, "SamplingRate", 0), "8000");
    EXPECT_EQ(written.Field(StreamKind::Audio, "Duration", 0), "2000");
    EXPECT_EQ(written.Field(StreamKind::Audio, "ID", 1), "2");
    EXPECT_EQ(written.Field(StreamKind::Audio, "Duration", 1), "10000");
}

// Theora's granule positions count its frames: the last page's give a lone video stream its frame count and
// duration, at every speed.
TEST(OggFiles, TheoraFramesFromTheLastGranulePosition) {
    for (const float speed : {0.5F, 1.0F}) {
        Ogg_Run run(speed);
        run.Run(Read_Fixture("theora-3.ogv"));
        EXPECT_EQ(run.Field(StreamKind::Video, "FrameCount"), "3") << speed;
        EXPECT_EQ(run.Field(StreamKind::Video, "Duration"), "120") << speed;
        EXPECT_EQ(run.Field(StreamKind::General, "Duration"), "120") << speed;
    }
}

// The head of a large file, then its tail only: pages there update the granule positions, create no stream.
TEST(OggPages, StopDecisionReadsHeadAndTail) {
    const std::string comment = std::string("\x03vorbis", 7) + std::string(255 * 250 - 7, '\0');
    std::string file = Page(1, 0, Bos, {Vorbis_Identification(2, 44100)});
    while (file.size() < 40 * 1024 * 1024)
        file += Page(1, 1000, 0, {comment});
    file += Page(9, 5, Bos, {Vorbis_Identification(1, 8000)}); // a stream met after the stop
    file += Page(1, 441000, 0x04, {comment});
    Ogg_Run run(0.5F);
    run.Run(file);
    EXPECT_GE(run.Bytes_Fed, File_Ogg::Head_Limit);
    EXPECT_LE(run.Bytes_Fed, File_Ogg::Head_Limit + File_Ogg::Tail_Size + 2 * 0x40000);
    EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Audio), 1U);
    EXPECT_EQ(run.Field(StreamKind::Audio, "Duration"), "10000");
}

// A source of unknown size (standard input) cannot be read from its tail: once the head is read, a stream whose last
// page was not met gets no duration rather than the granule position of the head's last page (the Opus stream
// stops at its headers: 1,000 ms of a stream that goes on; its packets are counted only in a file known to be
// short). A stream that ended in the head keeps its own; read to its end (parse speed 1), the file has its duration
// and its packets are counted.
TEST(OggPages, HeadOfAStreamOfUnknownSize) {
    const std::string file = Read_Fixture("opus.ogg");
    {
        Ogg_Run run(0.5F);
        run.Run_Once(file);
        EXPECT_EQ(run.Field(StreamKind::Audio, "SamplingRate"), "48000");
        EXPECT_EQ(run.Field(StreamKind::Audio, "Duration"), "");
        EXPECT_EQ(run.Field(StreamKind::Audio, "FrameCount"), "");
    }
    {
        Ogg_Run run(1.0F);
        run.Run_Once(file);
        EXPECT_EQ(run.Field(StreamKind::Audio, "Duration"), "1007");
        EXPECT_EQ(run.Field(StreamKind::Audio, "FrameCount"), "51");
    }
    {
        const std::string ended = Page(4, 0, Bos, {Vorbis_Identification(2, 44100)}) +
                                  Page(4, 0, 0, {Comment_Packet(std::string("\x03vorbis", 7), {"TITLE=Tone"})}) +
                                  Page(4, 44100, 0x04, {std::string("\x05vorbis", 7) + std::string(20, '\0')});
        Ogg_Run run(0.5F);
        run.Run_Once(ended + std::string(100000, '\0'));
        EXPECT_EQ(run.Field(StreamKind::Audio, "Duration"), "1000");
    }
}

// Under must-continue (RIFF) everything is read, and a packet above the largest element is dropped.
TEST(OggPages, MustContinueReadsToTheEnd) {
    std::string file = Vorbis_Stream(3, 0);
    const std::string big = std::string("\x03vorbis", 7) + std::string(255 * 255 - 7, '\0');
    while (file.size() < 20 * 1024 * 1024)
        file += Page(3, 44100, 0, {big});
    Ogg_Run run(0.5F);
    run.Parser.Must_Continue = true;
    run.Run(file);
    EXPECT_EQ(run.Bytes_Fed, file.size());
    EXPECT_EQ(run.Field(StreamKind::Audio, "SamplingRate"), "44100");
}

TEST(OggPages, Synchronisation) {
    const std::string pages = Vorbis_Stream(1, 44100);
    struct Row {
        const char* Name;
        std::string Bytes;
        bool Accepted;
    };
    const Row rows[] = {
        {"plain", pages, true},
        {"RIFF first", "RIFF" + pages, false},
        {"garbage prefix", std::string(1000, 'x') + pages, true},
        {"lone OggS", "junkOggS" + std::string(40, '\0') + pages, true},
    };
    for (const Row& row : rows) {
        Ogg_Run run(0.5F);
        run.Run(row.Bytes);
        EXPECT_EQ(run.Parser.Is_Accepted(), row.Accepted) << row.Name;
        if (!row.Accepted) continue;
        EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Audio), 1U) << row.Name;
        EXPECT_EQ(run.Field(StreamKind::Audio, "ID"), "1") << row.Name;
        EXPECT_EQ(run.Field(StreamKind::Audio, "Duration"), "1000") << row.Name;
    }
}

// A packet across two pages: the first page ends with 255 and leaves it open; the second completes it, and the
// codec parser gets it as one packet.
TEST(OggPages, PacketAcrossPages) {
    std::string packet = Vorbis_Identification(2, 48000);
    packet.resize(300, '\0');
    const std::string first = Page(5, 0, Bos, {packet.substr(0, 255)}, true);
    const std::string second = Page(5, 0, Continued, {packet.substr(255)});
    const std::string file = first + second + Page(5, 0, 0, {std::string("\x05vorbis", 7)});

    Ogg_Run run(0.5F);
    run.Open(file);
    run.Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(file.data()), first.size() + 4);
    ASSERT_EQ(run.Parser.Logical_Streams.count(5), 1U);
    EXPECT_FALSE(run.Parser.Last_Packet_Complete);
    EXPECT_FALSE(run.Parser.Logical_Streams[5].Parser->Is_Identified);
    run.Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(file.data()) + first.size() + 4,
                           file.size() - first.size() - 4);
    run.Parser.Finalize_Input();
    auto* vorbis = dynamic_cast<orbicle::File_Vorbis*>(run.Parser.Logical_Streams[5].Parser->Codec_Parser.get());
    ASSERT_NE(vorbis, nullptr);
    EXPECT_TRUE(vorbis->Is_Accepted());
    EXPECT_EQ(run.Field(StreamKind::Audio, "SamplingRate"), "48000");
}

namespace {

// A Dirac sequence header, an intra picture and an end of sequence: in Ogg the picture ends the stream's
// description (an end of sequence does not).
std::string Dirac_Units() {
    return dirac_writer::Stream({{0x00, dirac_writer::Sequence_Header_Payload(dirac_writer::Sequence())},
                                 {0x08, std::string(8, 'p')},
                                 {0x10, std::string()}});
}

} // namespace

TEST(OggIdentification, SignatureRows) {
    const Legacy_On legacy;
    struct Row {
        std::string Packet;
        StreamKind Kind;
        const char* Format; // of stream 0 of the kind; nullptr: no stream
        bool Own_Stream;
    };
    const Row rows[] = {
        {Celt_Identification(48000, 2), StreamKind::Audio, "CELT", false},
        {std::string("CMML\0\0\0\0", 8) + std::string(21, '\0'), StreamKind::Text, "CMML", false},
        {Dirac_Units(), StreamKind::Video, "Dirac", false},
        // The FLAC mapping: the FLAC parser names the stream from the STREAMINFO after "fLaC".
        {std::string("\x7F"
                     "FLAC\x01\x00\x00\x01"
                     "fLaC",
                     13) +
             mpega_writer::Flac_StreamInfo(0, 0, 44100, 1, 16, 44100, std::string(), true),
         StreamKind::Audio, "FLAC", false},
        {std::string("\x8BJNG\r\n\x1A\n", 8), StreamKind::Video, "JNG", true},
        {std::string("\x80kate\0\0\0", 8) + std::string(56, '\0'), StreamKind::Text, "Kate", false},
        {std::string("KW-DIRAC") + Dirac_Units(), StreamKind::Video, "Dirac", false},
        {std::string("MggMIDI\0", 8), StreamKind::Audio, "Midi", true},
        {std::string("\x8AMNG\r\n\x1A\n", 8), StreamKind::Video, "MNG", true},
        {std::string("OpusHead\x01\x02\x38\x01\x80\xBB\0\0\0\0\0", 19), StreamKind::Audio, "Opus", false},
        {std::string("PCM     "), StreamKind::Audio, "PCM", true},
        {std::string("\x89PNG\r\n\x1A\n", 8), StreamKind::Video, "PNG", true},
        {Speex_Identification(16000, 1, 27800, 0), StreamKind::Audio, "Speex", false},
        {std::string("\x80theora") + "xxx", StreamKind::Video, "Theora", false},
        {Vorbis_Identification(1, 8000), StreamKind::Audio, "Vorbis", false},
        {std::string("YUV4MPEG"), StreamKind::Video, "YUV", true},
        {std::string("fishead\0\x03\0", 10), StreamKind::None, nullptr, false},
        {std::string("fisbone\0", 8) + std::string(44, '\0'), StreamKind::None, nullptr, false},
        {std::string("whatever"), StreamKind::None, nullptr, false},
    };
    for (const Row& row : rows) {
        Sub_Run run({row.Packet});
        EXPECT_EQ(run.Parser.Stream_Kind, row.Kind) << row.Packet;
        if (!row.Format) {
            EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Audio) + run.Parser.Count_Streams(StreamKind::Video), 0U);
            EXPECT_FALSE(run.Parser.Is_Identified) << row.Packet;
            continue;
        }
        EXPECT_EQ(run.Field(row.Kind, "Format"), row.Format) << row.Packet;
        if (row.Own_Stream) {
            EXPECT_EQ(run.Field(row.Kind, "Codec"), row.Format) << row.Packet;
        }
        EXPECT_EQ(run.Parser.Codec_Parser == nullptr, row.Own_Stream) << row.Packet;
    }
    Sub_Run kw({std::string("KW-DIRAC") + Dirac_Units()});
    EXPECT_EQ(kw.Field(StreamKind::Video, "CodecID"), "KW-DIRAC");
    Sub_Run opus({std::string("OpusHead\x01\x02\x38\x01\x44\xAC\0\0", 16)});
    EXPECT_EQ(opus.Parser.Granule_Rate, 48000U);
}

TEST(OggIdentification, PreMappingFlacAndUnhandledTypes) {
    for (const std::string& packet : {std::string("fLaC"), std::string("fLaC\0\0\0\x22", 8)}) {
        Sub_Run run({packet});
        EXPECT_EQ(run.Field(StreamKind::Audio, "MuxingMode"), "pre-FLAC 1.1.1") << packet.size();
        EXPECT_EQ(run.Field(StreamKind::Audio, "Format"), "FLAC");
        EXPECT_FALSE(run.Parser.Has_Packet_Type_Byte);
    }
    // An unknown first packet finishes the stream; so does a packet of type 4 after identification.
    Sub_Run unknown({std::string("whatever"), Vorbis_Identification(2, 44100)});
    EXPECT_TRUE(unknown.Parser.Is_Finished());
    EXPECT_EQ(unknown.Parser.Count_Streams(StreamKind::Audio), 0U);
    Sub_Run type4({std::string("\x01video\0\0\0", 9) + std::string(60, '\0'), std::string("\x04xxxxxxxx")});
    EXPECT_TRUE(type4.Parser.Is_Finished());
}

TEST(OggOgm, StreamHeaders) {
    const Legacy_On legacy;
    Sub_Run video({Ogm_Video_Header("DIVX", 400000, 640, 480)});
    EXPECT_EQ(video.Field(StreamKind::Video, "FrameRate"), "25.000");
    EXPECT_EQ(video.Field(StreamKind::Video, "Width"), "640");
    EXPECT_EQ(video.Field(StreamKind::Video, "Height"), "480");
    EXPECT_EQ(video.Field(StreamKind::Video, "Codec"), "DIVX");
    EXPECT_NE(dynamic_cast<orbicle::File_Mpeg4v*>(video.Parser.Codec_Parser.get()), nullptr);
    EXPECT_TRUE(video.Parser.Codec_Parser->Blocks_Are_Whole);

    Sub_Run no_rate({Ogm_Video_Header("DIVX", 0, 640, 480)});
    EXPECT_EQ(no_rate.Field(StreamKind::Video, "FrameRate"), "");

    Sub_Run audio({Ogm_Audio_Header("0055", 5, 44100, 16000)});
    EXPECT_EQ(audio.Field(StreamKind::Audio, "Channel(s)"), "6");
    EXPECT_EQ(audio.Field(StreamKind::Audio, "BitRate"), "128000");
    EXPECT_EQ(audio.Field(StreamKind::Audio, "SamplingRate"), "44100");
    EXPECT_EQ(audio.Parser.Granule_Rate, 44100U);
    EXPECT_NE(dynamic_cast<orbicle::File_Mpega*>(audio.Parser.Codec_Parser.get()), nullptr);

    Sub_Run ac3({Ogm_Audio_Header("2000", 2, 48000, 24000)});
    auto* parser = dynamic_cast<orbicle::File_Ac3*>(ac3.Parser.Codec_Parser.get());
    ASSERT_NE(parser, nullptr);
    EXPECT_EQ(parser->Frames_To_Fill, 2U);

    Sub_Run text({Ogm_Text_Header()});
    EXPECT_EQ(text.Field(StreamKind::Text, "Format"), "Subrip");
    EXPECT_EQ(text.Field(StreamKind::Text, "Codec"), "Subrip");
}

TEST(OggComments, VorbisOpusAndPictures) {
    // A FLAC picture block: type 3, "image/png", no description, no sizes, the picture.
    const std::string png = trelvox_test::Read_Fixture("cover.png");
    const auto be32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    const std::string picture = be32(3) + be32(9) + "image/png" + be32(0) + std::string(16, '\0') +
                                be32(static_cast<std::uint32_t>(png.size())) + png;
    Sub_Run vorbis({Vorbis_Identification(2, 44100),
                    Comment_Packet(std::string("\x03vorbis", 7),
                                   {"TITLE=Tone", "METADATA_BLOCK_PICTURE=" + vosk::Encode_Base64(picture)}),
                    std::string("\x05vorbis", 7)});
    EXPECT_EQ(vorbis.Field(StreamKind::General, "Title"), "Tone");
    EXPECT_EQ(vorbis.Field(StreamKind::Audio, "Encoded_Library"), "test vendor");
    ASSERT_EQ(vorbis.Parser.Count_Streams(StreamKind::Image), 1U);
    EXPECT_EQ(vorbis.Field(StreamKind::Image, "MuxingMode").rfind("Vorbis Comment", 0), 0U);
    EXPECT_TRUE(vorbis.Parser.Is_Finished());

    Sub_Run opus({std::string("OpusHead\x01\x02\x38\x01\x80\xBB\0\0\0\0\0", 19),
                  Comment_Packet("OpusTags", {"TITLE=Opus tone"})});
    EXPECT_EQ(opus.Field(StreamKind::General, "Title"), "Opus tone");
    auto* codec = dynamic_cast<orbicle::File_Opus*>(opus.Parser.Codec_Parser.get());
    ASSERT_NE(codec, nullptr);
    EXPECT_TRUE(codec->Is_Accepted()); // the tags packet goes to the comment parser, not to the codec's
}

// Is_Multiple_Streams sends the per-track tags to the stream, Parent_Is_Sub the common ones.
TEST(OggComments, StreamKindSelectors) {
    struct Row {
        bool Multiple;
        bool Parent_Is_Sub;
        StreamKind Track_Kind;
        StreamKind Title_Kind;
    };
    const Row rows[] = {{false, false, StreamKind::General, StreamKind::General},
                        {true, false, StreamKind::Audio, StreamKind::General},
                        {false, true, StreamKind::General, StreamKind::Audio},
                        {true, true, StreamKind::Audio, StreamKind::Audio}};
    for (const Row& row : rows) {
        Sub_Run run({Vorbis_Identification(2, 44100),
                     Comment_Packet(std::string("\x03vorbis", 7), {"TITLE=T", "TRACKNUMBER=3", "LANGUAGE=fr"})},
                    row.Multiple, row.Parent_Is_Sub);
        EXPECT_EQ(run.Field(row.Track_Kind, "Track/Position"), "3") << row.Multiple << row.Parent_Is_Sub;
        // The language is the stream's own, whatever the selectors.
        EXPECT_EQ(run.Field(StreamKind::Audio, "Language"), "fr") << row.Multiple << row.Parent_Is_Sub;
        EXPECT_EQ(run.Field(row.Title_Kind, "Title"), "T") << row.Multiple << row.Parent_Is_Sub;
    }
}

// A packet larger than the largest element is dropped up to its end; the next packet is read.
TEST(OggSubElement, OversizedPacketDropped) {
    orbicle::Analysis_Config config;
    config.Set_File_ParseSpeed(0.5F);
    File_Ogg_SubElement sub;
    sub.Attach_Analysis(&config, nullptr);
    sub.Open_Input(orbicle::No_Value);
    const std::string run(1024 * 1024, 'z');
    for (int i = 0; i < 17; ++i)
        sub.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(run.data()), run.size());
    sub.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(run.data()), 0);
    EXPECT_FALSE(sub.Is_Identified);
    const std::string id = Vorbis_Identification(2, 32000);
    sub.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(id.data()), id.size());
    sub.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(id.data()), 0);
    EXPECT_TRUE(sub.Is_Identified);
    EXPECT_LE(sub.Saved_Bytes_Capacity, 20U * 1024 * 1024);
}

// Laced blocks: the first block is cut into its packets, every later one is one packet whatever its first byte.
TEST(OggFramings, LacedBlocksAndLengthPrefixes) {
    const std::string id = Vorbis_Identification(2, 22050);
    const std::string comment = Comment_Packet(std::string("\x03vorbis", 7), {"TITLE=Laced"});
    const std::string setup = std::string("\x05vorbis", 7) + std::string(3, '\0');
    std::string first(1, '\x01');
    first += static_cast<char>(id.size());
    first += id + comment;

    orbicle::Analysis_Config config;
    config.Set_File_ParseSpeed(0.5F);
    File_Ogg laced;
    laced.Attach_Analysis(&config, nullptr);
    laced.Laced_Block_Mode = true;
    laced.Must_Synchronise = false;
    laced.Is_Sub_Parser = true;
    laced.Open_Input(orbicle::No_Value);
    laced.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(first.data()), first.size());
    EXPECT_EQ(laced.Packet_Sizes, (std::vector<std::uint64_t>{id.size(), first.size() - 1 - id.size()}));
    const std::string frame("\x02\x10\x20\x30", 4);
    laced.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(frame.data()), frame.size());
    EXPECT_EQ(laced.Packet_Sizes, std::vector<std::uint64_t>{frame.size()});
    laced.Finalize_Input();
    EXPECT_EQ(laced.Query_Field_By_Name(StreamKind::Audio, 0, "SamplingRate").Encode_Utf8(), "22050");
    // Inside another container the comments describe the stream.
    EXPECT_EQ(laced.Query_Field_By_Name(StreamKind::Audio, 0, "Title").Encode_Utf8(), "Laced");

    File_Ogg sized;
    sized.Attach_Analysis(&config, nullptr);
    sized.Length_Prefixed_Mode = true;
    sized.Must_Synchronise = false;
    sized.Is_Sub_Parser = true;
    sized.Open_Input(orbicle::No_Value);
    std::string elements;
    for (const std::string* packet : {&id, &comment, &setup}) {
        Put_Be(elements, packet->size(), 2);
        elements += *packet;
    }
    sized.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(elements.data()), elements.size());
    sized.Finalize_Input();
    EXPECT_EQ(sized.Query_Field_By_Name(StreamKind::Audio, 0, "SamplingRate").Encode_Utf8(), "22050");
    EXPECT_EQ(sized.Query_Field_By_Name(StreamKind::Audio, 0, "Title").Encode_Utf8(), "Laced");
    EXPECT_EQ(sized.Frame_Count, 3U);
}

} // namespace ogg_test
