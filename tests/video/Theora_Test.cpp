// Theora from ffmpeg's file (its identification packet alone, and through Ogg and Matroska) and from identification
// headers of our own: versions, sizes, rates, aspect ratios and the nominal bit rate.
#include "parsers/container/matroska/File_Mk.h"
#include "parsers/container/ogg/File_Ogg.h"
#include "parsers/video/File_Theora.h"
#include "support/Parser_Run.h"
#include "support/Sub_Parser_Feed.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace theora_test {

using orbicle::StreamKind;

namespace {

// Writes the most significant byte first and keeps only the low bytes asked for: Be(0x030201, 3)
// gives 03 02 01.
std::string Be(std::uint64_t v, int bytes) {
    std::string s;
    for (int k = bytes - 1; k >= 0; --k)
        s += static_cast<char>((v >> (8 * k)) & 0xFF);
    return s;
}

// Input for Identification_Packet(). The defaults form a valid 3.2.1 header, and each case changes
// one value to show its effect alone.
struct Identification {
    // One byte each for major, minor and revision, so 0x030201 is 3.2.1.
    std::uint32_t Version = 0x030201;
    std::uint32_t Width = 1920;
    std::uint32_t Height = 1080;
    // The rate is a fraction: 30000 / 1001 gives the expected 29.970.
    std::uint32_t Frn = 30000;
    std::uint32_t Frd = 1001;
    // A zero pixel aspect pair means unspecified; the cases then expect square pixels, 1920 / 1080
    // = 1.778.
    std::uint32_t Parn = 0;
    std::uint32_t Pard = 0;
    std::uint32_t Nombr = 0;
};

// The 42-byte identification header of the Theora specification, 6.2.
std::string Identification_Packet(const Identification& i) {
    // The coded size is in macroblocks of 16 pixels, rounded up: 1080 lines give (1080 + 15) / 16
    // = 68, which covers 1088, so the true picture size follows separately in pixels. In the last
    // two bytes the top six bits are the quality and the next five KFGSHIFT; 6 << 5 places the 6
    // that the granule test counts on. The field widths must keep adding up to 42 bytes.
    return std::string("\x80theora") + Be(i.Version, 3) + Be((i.Width + 15) / 16, 2) + Be((i.Height + 15) / 16, 2) +
           Be(i.Width, 3) + Be(i.Height, 3) + Be(0, 1) + Be(0, 1) + Be(i.Frn, 4) + Be(i.Frd, 4) + Be(i.Parn, 3) +
           Be(i.Pard, 3) + Be(0, 1) + Be(i.Nombr, 3) + Be(0xC000 | (6 << 5), 2);
}

// Feeds one packet straight to the parser, with no container, and lists its video fields. If
// finished_by_second is given, a second packet follows, and the flag becomes true only when the
// parser finished on that one and not already on the first.
std::string Fields(const std::string& packet, bool* finished_by_second = nullptr) {
    const trelvox_test::Legacy_On legacy; // "Codec"
    sub_parser_feed::Sub_Parser_Feed feed(std::make_unique<orbicle::File_Theora>(), 0.5F);
    feed.Frame(packet);
    if (finished_by_second) {
        *finished_by_second = feed.Sub->Is_Finished();
        // The explicit length of 7 takes exactly the type byte 0x81 and the six letters; the
        // filler after it stands in for the packet's content.
        feed.Frame(std::string("\x81theora", 7) + std::string(20, 'c'));
        *finished_by_second = !*finished_by_second && feed.Sub->Is_Finished();
    }
    feed.Finish();
    std::string text;
    for (const char* name :
         {"Format", "Codec", "Width", "Height", "FrameRate", "DisplayAspectRatio", "BitRate_Nominal"})
        text += std::string(name) + '=' + feed.Field(StreamKind::Video, name) + ';';
    return text;
}

// Shared by the bare-packet test and the Ogg test, so both must list the fields in this order. The
// ratio is 352 / 288 = 1.222.
constexpr const char* Ffmpeg_Fields = "Format=Theora;Codec=Theora;Width=352;Height=288;FrameRate=25.000;"
                                      "DisplayAspectRatio=1.222;BitRate_Nominal=500000;";

} // namespace

TEST(Theora, IdentificationOfFfmpegFile) {
    const std::string file = trelvox_test::Read_Fixture("theora-3.ogv");
    // The search skips the Ogg page header and lands on the type byte of the identification
    // packet.
    const std::size_t at = file.find("\x80theora");
    // Must stop the test here, because substr() throws when given npos as its start.
    ASSERT_NE(at, std::string::npos);
    bool finished = false;
    EXPECT_EQ(Fields(file.substr(at, 42), &finished), Ffmpeg_Fields);
    EXPECT_TRUE(finished); // the later packets only ask to finish
}

TEST(Theora, ThroughOggAndMatroska) {
    const trelvox_test::Legacy_On legacy;
    trelvox_test::Container_Run<orbicle::File_Ogg> ogg(1.0F);
    ogg.Run(trelvox_test::Read_Fixture("theora-3.ogv"));
    std::string text;
    for (const char* name : {"Format", "Codec", "Width", "Height", "FrameRate", "DisplayAspectRatio"})
        text += std::string(name) + '=' + ogg.Field(StreamKind::Video, name) + ';';
    // The header's nominal rate is the encoder's target, never the stream's rate, however short the file.
    text += "BitRate_Nominal=" + ogg.Field(StreamKind::Video, "BitRate_Nominal") + ';';
    EXPECT_EQ(text, Ffmpeg_Fields);
    // The real bit rate must stay empty, so that the nominal 500000 is not passed off as a
    // measured one.
    EXPECT_EQ(ogg.Field(StreamKind::Video, "BitRate"), "");

    trelvox_test::Container_Run<orbicle::File_Ogg> ogg_av(1.0F);
    ogg_av.Run(trelvox_test::Read_Fixture("theora-vorbis.ogv"));
    EXPECT_EQ(ogg_av.Field(StreamKind::Video, "Width"), "320");
    EXPECT_EQ(ogg_av.Field(StreamKind::Video, "FrameRate"), "25.000");

    // The same codec header now arrives through Matroska, which checks that this container also
    // hands it to the Theora parser.
    trelvox_test::Container_Run<orbicle::File_Mk> mkv(1.0F);
    mkv.Run(trelvox_test::Read_Fixture("theora-vorbis.mkv"));
    EXPECT_EQ(mkv.Field(StreamKind::Video, "Format"), "Theora");
    EXPECT_EQ(mkv.Field(StreamKind::Video, "Width"), "320");
}

// Versions 3.2.1 and 3.3.0 are read in full. For 3.1.0 and 2.2.0 only the format is reported,
// since the layout of the remaining fields is not relied on.
TEST(Theora, IdentificationHeaders) {
    Identification v330;
    v330.Version = 0x030300;
    Identification v310;
    v310.Version = 0x030100;
    Identification v220;
    v220.Version = 0x020200;
    Identification par;
    // Pixels of 4:3 widen the picture: 1920 * 4 / (1080 * 3) = 2.370. Width and height are still
    // reported as stored.
    par.Parn = 4;
    par.Pard = 3;
    Identification rate;
    // Fits the 24-bit field, whose largest value is 16777215, so it must come back exactly.
    rate.Nombr = 1234567;
    const struct {
        const char* Name;
        Identification Header;
        const char* Expected;
    } cases[] = {
        {"3.2.1",
         {},
         "Format=Theora;Codec=Theora;Width=1920;Height=1080;FrameRate=29.970;DisplayAspectRatio=1.778;"
         "BitRate_Nominal=;"},
        {"3.3.0", v330,
         "Format=Theora;Codec=Theora;Width=1920;Height=1080;FrameRate=29.970;DisplayAspectRatio=1.778;"
         "BitRate_Nominal=;"},
        {"3.1.0", v310, "Format=Theora;Codec=Theora;Width=;Height=;FrameRate=;DisplayAspectRatio=;BitRate_Nominal=;"},
        {"2.2.0", v220, "Format=Theora;Codec=Theora;Width=;Height=;FrameRate=;DisplayAspectRatio=;BitRate_Nominal=;"},
        {"PAR 4:3", par,
         "Format=Theora;Codec=Theora;Width=1920;Height=1080;FrameRate=29.970;DisplayAspectRatio=2.370;"
         "BitRate_Nominal=;"},
        {"nominal rate", rate,
         "Format=Theora;Codec=Theora;Width=1920;Height=1080;FrameRate=29.970;"
         "DisplayAspectRatio=1.778;BitRate_Nominal=1234567;"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Fields(Identification_Packet(c.Header)), c.Expected) << c.Name;
    // A packet too short for the header fills nothing.
    EXPECT_EQ(Fields(Identification_Packet({}).substr(0, 20)),
              "Format=;Codec=;Width=;Height=;FrameRate=;DisplayAspectRatio=;BitRate_Nominal=;");
}

// A granule position is the last key frame's number shifted by KFGSHIFT (6 here) plus the frames since it; from
// version 3.2.1 on it counts frames from 1, before it from 0.
TEST(Theora, FramesAtGranulePositions) {
    // The value is 10 * 64 + 3 = 643: key frame number 10 and three frames after it. Counting from
    // 1 gives 13 frames; counting from 0 the same position is the 14th frame.
    const std::uint64_t granule = (std::uint64_t{10} << 6) | 3;
    Identification v320;
    v320.Version = 0x030200;
    const struct {
        const char* Name;
        Identification Header;
        std::uint64_t Granule;
        std::uint64_t Frames;
    } cases[] = {
        {"3.2.1", {}, granule, 13},
        {"3.2.0", v320, granule, 14},
        {"no packet ends on the page", {}, orbicle::No_Value, orbicle::No_Value},
    };
    for (const auto& c : cases) {
        sub_parser_feed::Sub_Parser_Feed feed(std::make_unique<orbicle::File_Theora>(), 0.5F);
        // The cast holds because the feed was built with a File_Theora just above. The reference
        // points into the feed, so it must not outlive it.
        const auto& theora = static_cast<const orbicle::File_Theora&>(*feed.Sub);
        // The shift comes from the identification header, so before that packet even a valid
        // granule must give No_Value and not a count made with a guessed shift.
        EXPECT_EQ(theora.Frames_At_Granule(c.Granule), orbicle::No_Value) << c.Name << " before the header";
        feed.Frame(Identification_Packet(c.Header));
        EXPECT_EQ(theora.Frames_At_Granule(c.Granule), c.Frames) << c.Name;
    }
}

} // namespace theora_test
