// FLAC: the fixtures' fields, STREAMINFO forms, pictures, files that are not FLAC, and FLAC in containers.
#include "config/Analysis_Config.h"
#include "core/Orbicle_Internal.h"
#include "parsers/audio/flac/File_Flac.h"
#include "support/Mpega_Writer.h"
#include "support/Parser_Run.h"
#include "support/Sub_Parser_Feed.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace flac_test {

using orbicle::StreamKind;
namespace w = mpega_writer;

constexpr StreamKind A = StreamKind::Audio;
constexpr StreamKind G = StreamKind::General;

struct Flac_Run : trelvox_test::Container_Run<orbicle::File_Flac> {};

// Opening by path is needed where a whole analysis runs, as in the container test; the parser
// tests take the fixture's bytes from memory instead.
vosk::WideString Fixture_Path(const char* name) {
    vosk::WideString path;
    path.Decode_Utf8(std::string(TRELVOX_FIXTURES) + "/" + name);
    return path;
}

// The first frame header of a file of 4096-sample blocks at 44.1 kHz, 16 bits (its CRC is not checked).
const std::string Frame_Header = std::string("\xFF\xF8\xC9\x18\x00\xC2", 6);

TEST(Flac, FixtureFields) {
    Flac_Run run;
    run.Run(trelvox_test::Read_Fixture("flac-hello.flac"));
    // The 44100 samples at 44100 Hz are one second of mono. The stream size is that of the audio
    // frames alone, without the metadata blocks in front.
    const std::pair<const char*, const char*> fields[] = {{"Format", "FLAC"},
                                                          {"SamplingRate", "44100"},
                                                          {"Channel(s)", "1"},
                                                          {"BitDepth", "16"},
                                                          {"SamplingCount", "44100"},
                                                          {"BitRate_Mode", "VBR"},
                                                          {"MD5_Unencoded", "EEC1EF0273E8C0261E52159FC21367B0"},
                                                          {"StreamSize", "12521"},
                                                          {"ChannelPositions", "Front: C"},
                                                          {"ChannelLayout", "M"}};
    for (const auto& [name, value] : fields)
        EXPECT_EQ(run.Field(A, name), value) << name << "\n" << run.All_Fields();
    EXPECT_EQ(run.Field(G, "Title"), "Hello");
}

// The comments of the track (its number, its ISRC) describe the file: General, as the title.
TEST(Flac, TrackCommentsAreTheFiles) {
    Flac_Run run;
    run.Run(trelvox_test::Read_Fixture("flac-track.flac"));
    EXPECT_EQ(run.Field(G, "Title"), "Take");
    EXPECT_EQ(run.Field(G, "Track/Position"), "3");
    EXPECT_EQ(run.Field(G, "Track/Position_Total"), "12");
    EXPECT_EQ(run.Field(G, "ISRC"), "GBAYE0000001");
    // The track number must not be filled a second time in the audio stream.
    EXPECT_EQ(run.Field(A, "Track/Position"), "");
}

TEST(Flac, StreamInfoForms) {
    // The literal is taken up to its first zero byte, so all 16 bytes of the signature have to be
    // nonzero.
    const std::string md5 = "\x01\x23\x45\x67\x89\xAB\xCD\xEF\x01\x23\x45\x67\x89\xAB\xCD\xEF";
    struct Case {
        const char* Title;
        std::string Info;
        bool Iamf;
        std::vector<std::pair<const char*, const char*>> Fields;
    };
    // Equal nonzero values in the first two arguments give CBR, two zeros give VBR. A signature of
    // zeros is shown as 32 digits for a file of its own but left empty in IAMF, where the channel
    // fields are empty too. A case lists only the fields it is about.
    const Case cases[] = {
        {"CBR",
         w::Flac_StreamInfo(1234, 1234, 44100, 2, 16, 1000, md5, true),
         false,
         {{"BitRate_Mode", "CBR"}, {"MD5_Unencoded", "0123456789ABCDEF0123456789ABCDEF"}}},
        {"VBR",
         w::Flac_StreamInfo(0, 0, 48000, 2, 24, 1000, md5, true),
         false,
         {{"BitRate_Mode", "VBR"}, {"BitDepth", "24"}, {"ChannelPositions", "Front: L R"}}},
        {"zero MD5",
         w::Flac_StreamInfo(0, 0, 48000, 2, 16, 1000, "", true),
         false,
         {{"MD5_Unencoded", "00000000000000000000000000000000"}}},
        {"zero MD5 in IAMF",
         w::Flac_StreamInfo(0, 0, 48000, 2, 16, 1000, "", true),
         true,
         {{"MD5_Unencoded", ""}, {"Channel(s)", ""}, {"ChannelPositions", ""}}},
        {"4 channels",
         w::Flac_StreamInfo(0, 0, 48000, 4, 16, 1000, md5, true),
         false,
         {{"ChannelPositions", "Front: L R, Side: L R"}, {"Channel(s)", "4"}}},
    };
    for (const Case& c : cases) {
        Flac_Run run;
        if (c.Iamf) {
            // Both flags are set before the run, as they change how the first bytes are read: the
            // input starts at STREAMINFO with no "fLaC" in front, and the channel count of
            // STREAMINFO is not reported.
            run.Parser.No_File_Header = true;
            run.Parser.Channels_From_Container = true;
            run.Run(c.Info + Frame_Header);
        } else {
            run.Run("fLaC" + c.Info + Frame_Header + std::string(2000, '\x33'));
        }
        EXPECT_TRUE(run.Parser.Is_Accepted()) << c.Title;
        for (const auto& [name, value] : c.Fields)
            EXPECT_EQ(run.Field(A, name), value) << c.Title << " " << name << "\n" << run.All_Fields();
    }
}

TEST(Flac, NotFlacAfterTheTags) {
    Flac_Run run;
    // The ID3v2 tag has to be passed over before the signature can be compared. The wrong fourth
    // letter must then end the parsing without the file being accepted as FLAC.
    run.Run(w::Id3v2(30) + "fLaX" + std::string(500, '\0'));
    EXPECT_FALSE(run.Parser.Is_Accepted());
    EXPECT_TRUE(run.Parser.Is_Finished());
}

TEST(Flac, CutAtEveryByteEndsCleanly) {
    // STREAMINFO is written as not the last block, and the picture block after it has the
    // last-block bit set. Its length, 0x30, is the 12 zeros and 36 filler bytes. By FLAC's picture
    // layout the zeros leave both texts empty, and the filler then declares about 2.1 billion
    // bytes of picture data where 16 remain.
    const std::string file = "fLaC" + w::Flac_StreamInfo(0, 0, 48000, 2, 16, 1000, "", false) +
                             std::string("\x86\x00\x00\x30", 4) + std::string(12, '\0') + std::string(36, '\x7F') +
                             Frame_Header;
    for (std::size_t size = 0; size <= file.size(); ++size) {
        Flac_Run run;
        run.Run(file.substr(0, size));
        // Byte 42 is the end of STREAMINFO: 4 of signature, 4 of block header and 34 of content.
        // From there on the file must be accepted wherever it is cut; shorter inputs only have to
        // return.
        if (size >= 42) {
            EXPECT_TRUE(run.Parser.Is_Accepted()) << size;
        }
    }
}

TEST(Flac, Picture) {
    Flac_Run run;
    run.Run(trelvox_test::Read_Fixture("flacpic.flac"));
    // Exactly one Image stream is expected.
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Image), 1u) << run.All_Fields();
}

// The signature and the metadata blocks are the General stream's own bytes, but for the picture data of an Image
// stream: the stream sizes add up to the file.
TEST(Flac, MetadataBytesAreTheGeneralStreams) {
    struct Case {
        const char* Fixture;
        const char* General;
        const char* Audio;
        const char* Image;
    };
    // The sums are 8271 + 12521 = 20792 and 8301 + 12521 + 310 = 21132. The picture's 310 bytes
    // are counted in the Image stream only, so counting them in General as well would break the
    // total.
    const Case cases[] = {{"flac-hello.flac", "8271", "12521", ""}, {"flacpic.flac", "8301", "12521", "310"}};
    for (const Case& c : cases) {
        Flac_Run run;
        run.Run(trelvox_test::Read_Fixture(c.Fixture));
        EXPECT_EQ(run.Field(G, "StreamSize"), c.General) << c.Fixture;
        EXPECT_EQ(run.Field(A, "StreamSize"), c.Audio) << c.Fixture;
        EXPECT_EQ(run.Field(StreamKind::Image, "StreamSize"), c.Image) << c.Fixture;
    }
}

TEST(Flac, InContainers) {
    // Reads the first stream of the kind and converts the value to UTF-8, so that it can be
    // compared with plain literals and printed on failure.
    const auto field = [](orbicle::Orbicle_Internal& analysis, StreamKind kind, const char16_t* name) {
        return analysis.Get_Field_By_Name(kind, 0, name).Encode_Utf8();
    };
    orbicle::Orbicle_Internal raw;
    // The bare FLAC file is the reference for the containers below. Without it no comparison means
    // anything, hence an assertion that ends the test.
    ASSERT_EQ(raw.Open_File(Fixture_Path("flac-hello.flac")), 1u);
    for (const char* name : {"flac-hello.mka", "flac.oga", "flac.mp4"}) {
        orbicle::Orbicle_Internal analysis;
        ASSERT_EQ(analysis.Open_File(Fixture_Path(name)), 1u) << name;
        // flac.mp4 was made from another source (48 kHz); the Ogg muxer leaves the MD5 signature zero.
        for (const char16_t* field_name : {u"Format", u"Channel(s)", u"BitDepth"})
            EXPECT_EQ(field(analysis, A, field_name), field(raw, A, field_name)) << name;
        // 32 characters are the 16 bytes in hexadecimal. For the Ogg and MP4 files only the
        // presence of the signature is checked; its value is compared just for the Matroska file.
        EXPECT_EQ(field(analysis, A, u"MD5_Unencoded").size(), 32u) << name;
        if (std::string(name) == "flac-hello.mka") {
            EXPECT_EQ(field(analysis, A, u"MD5_Unencoded"), field(raw, A, u"MD5_Unencoded")) << name;
            EXPECT_EQ(field(analysis, A, u"SamplingRate"), "44100") << name;
        }
    }
}

} // namespace flac_test
