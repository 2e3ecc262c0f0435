// GIF files: the ffmpeg fixtures (animated, still, without loop block), the same fed in small buffers, XMP
// application extensions, a file larger than the framework's largest element, and truncations.
#include "parsers/image/File_Gif.h"

#include "core/AnalysisList.h"
#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace gif_test {

using orbicle::StreamKind;
using Gif_Run = trelvox_test::Container_Run<orbicle::File_Gif>;

namespace {

std::string Le16(std::uint16_t value) {
    return std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

// GIF89a, 64 x 48, no global colour table, aspect byte 49.
std::string Screen() {
    return "GIF89a" + Le16(64) + Le16(48) + std::string{0, 0, 49};
}

std::string Graphic_Control(std::uint16_t delay) {
    return std::string{0x21, static_cast<char>(0xF9), 4, 0} + Le16(delay) + std::string{0, 0};
}

// One image of 64 x 48 without local table, its data in sub-blocks of the sizes given.
std::string Image(const std::vector<std::uint8_t>& blocks) {
    std::string image = std::string(1, 0x2C) + Le16(0) + Le16(0) + Le16(64) + Le16(48) + std::string{0, 2};
    for (const std::uint8_t size : blocks)
        image += std::string(1, static_cast<char>(size)) + std::string(size, '\x55');
    return image + std::string(1, '\0');
}

std::string Xmp_Extension(const std::string& packet) {
    std::string magic(1, '\x01');
    for (int value = 0xFF; value >= 0; --value)
        magic += static_cast<char>(value);
    return std::string{0x21, static_cast<char>(0xFF), 11} + "XMP DataXMP" + packet + magic + std::string(1, '\0');
}

std::string Fields(Gif_Run& run, StreamKind kind) {
    std::string text;
    for (const char* name : {"Format", "Format_Profile", "Codec", "Width", "Height", "PixelAspectRatio", "FrameCount",
                             "Duration", "RepeatCount"})
        text += std::string(name) + '=' + run.Field(kind, name) + ';';
    return text;
}

} // namespace

TEST(Gif, Fixtures) {
    const trelvox_test::Legacy_On legacy; // "Codec"
    const struct {
        const char* Name;
        StreamKind Kind;
        const char* Fields;
    } cases[] = {
        {"anim.gif", StreamKind::Video,
         "Format=GIF;Format_Profile=89a;Codec=GIF89a;Width=64;Height=48;PixelAspectRatio=1.000;FrameCount=10;"
         "Duration=1000.000;RepeatCount=Unlimited;"},
        {"still.gif", StreamKind::Image,
         "Format=GIF;Format_Profile=89a;Codec=GIF89a;Width=64;Height=48;PixelAspectRatio=1.000;FrameCount=;"
         "Duration=;RepeatCount=Unlimited;"},
        {"noloop.gif", StreamKind::Video,
         "Format=GIF;Format_Profile=89a;Codec=GIF89a;Width=64;Height=48;PixelAspectRatio=1.000;FrameCount=4;"
         "Duration=160.000;RepeatCount=;"},
    };
    for (const auto& c : cases) {
        const std::string bytes = trelvox_test::Read_Fixture(c.Name);
        // Whole, and in buffers that end inside every kind of block.
        for (const std::size_t chunk : {std::size_t(0x40000), std::size_t(1), std::size_t(100)}) {
            SCOPED_TRACE(std::string(c.Name) + " in buffers of " + std::to_string(chunk));
            Gif_Run run;
            run.Run(bytes, orbicle::No_Value, chunk);
            EXPECT_TRUE(run.Parser.Is_Accepted());
            EXPECT_EQ(run.Parser.Count_Streams(c.Kind), 1U);
            EXPECT_EQ(Fields(run, c.Kind), c.Fields);
        }
    }
}

TEST(Gif, XmpApplicationExtension) {
    const std::string packet =
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title><rdf:Alt>"
        "<rdf:li xml:lang=\"x-default\">Waves</rdf:li></rdf:Alt></dc:title></rdf:Description></rdf:RDF></x:xmpmeta>";
    for (const bool with_packet : {true, false}) {
        Gif_Run run;
        run.Run(Screen() + Xmp_Extension(with_packet ? packet : "") + Image({10}) + ";", orbicle::No_Value, 64);
        EXPECT_EQ(run.Field(StreamKind::General, "Title"), with_packet ? "Waves" : "");
        EXPECT_EQ(run.Field(StreamKind::Image, "Format"), "GIF");
    }
    // A packet cut short: the application block is followed by fewer bytes than the magic trailer.
    Gif_Run run;
    run.Run(Screen() + std::string{0x21, static_cast<char>(0xFF), 11} + "XMP DataXMP" + "<x/>" + std::string(2, '\0'));
    EXPECT_EQ(run.Field(StreamKind::General, "Title"), "");
    EXPECT_EQ(run.Field(StreamKind::Image, "Width"), "64");
}

// exiftool's XMP packet in ffmpeg's animation: the packet runs to the end of the file's one element, and the blocks
// after it are read as well.
TEST(Gif, XmpPacketInAnAnimation) {
    const trelvox_test::Legacy_On legacy; // "Codec"
    for (const std::size_t chunk : {std::size_t(0x40000), std::size_t(100)}) {
        SCOPED_TRACE(chunk);
        Gif_Run run;
        run.Run(trelvox_test::Read_Fixture("anim-xmp.gif"), orbicle::No_Value, chunk);
        EXPECT_EQ(run.Field(StreamKind::General, "Title"), "T");
        EXPECT_EQ(Fields(run, StreamKind::Video),
                  "Format=GIF;Format_Profile=89a;Codec=GIF89a;Width=64;Height=48;PixelAspectRatio=1.000;FrameCount=10;"
                  "Duration=1000.000;RepeatCount=Unlimited;");
    }
    orbicle::AnalysisList list;
    ASSERT_EQ(list.Open(vosk::WideString().Decode_Utf8(std::string(TRELVOX_FIXTURES) + "/anim-xmp.gif")), 1U);
    const auto general = [&list](const char* name) {
        return list.Get_Field(0, StreamKind::General, 0, vosk::WideString().Decode_Utf8(name)).Encode_Utf8();
    };
    EXPECT_EQ(general("Format"), "GIF");
    EXPECT_EQ(general("Title"), "T");
    EXPECT_EQ(general("Duration"), "1000");
    EXPECT_EQ(list.Get_Field(0, StreamKind::Video, 0, vosk::WideString().Decode_Utf8("FrameCount")).Encode_Utf8(),
              "10");
}

// Larger than the 16 MiB that the framework holds at once: read as the data arrive.
TEST(Gif, LongAnimationIsReadInBuffers) {
    std::string file =
        Screen() + std::string{0x21, static_cast<char>(0xFF), 11} + "NETSCAPE2.0" + std::string{3, 1, 5, 0, 0};
    const std::string frame = Graphic_Control(4) + Image(std::vector<std::uint8_t>(40, 255));
    const std::size_t frames = (20U << 20) / frame.size();
    file.reserve(frames * frame.size() + 64);
    for (std::size_t k = 0; k < frames; ++k)
        file += frame;
    file += ';';
    Gif_Run run;
    run.Run(file);
    EXPECT_EQ(run.Field(StreamKind::Video, "FrameCount"), std::to_string(frames));
    EXPECT_EQ(run.Field(StreamKind::Video, "RepeatCount"), "5");
}

TEST(Gif, DamagedFiles) {
    // Cut anywhere after its logical screen (a partial download), a GIF is described with what was read, and
    // reported short; before it, nothing is known.
    const std::string whole = trelvox_test::Read_Fixture("noloop.gif");
    for (std::size_t size = 0; size < whole.size(); size += 13) {
        SCOPED_TRACE(size);
        for (const std::size_t chunk : {std::size_t(50), std::size_t(0x40000)}) {
            Gif_Run run;
            run.Run(whole.substr(0, size), orbicle::No_Value, chunk);
            EXPECT_EQ(run.Parser.Is_Accepted(), size >= 13);
            if (size < 13) continue;
            const StreamKind kind = run.Parser.Count_Streams(StreamKind::Video) ? StreamKind::Video : StreamKind::Image;
            EXPECT_EQ(run.Field(kind, "Format"), "GIF");
            EXPECT_EQ(run.Field(kind, "Width"), "64");
            EXPECT_EQ(run.Field(kind, "Height"), "48");
            EXPECT_EQ(run.Field(StreamKind::General, "IsTruncated"), "Yes");
        }
    }
    // An unknown block label ends the data.
    Gif_Run unknown;
    unknown.Run(Screen() + Graphic_Control(3) + Image({1}) + "\x99 rest");
    EXPECT_EQ(unknown.Field(StreamKind::Video, "Duration"), "30.000");
    Gif_Run other;
    other.Run("GIV89a and more");
    EXPECT_FALSE(other.Parser.Is_Accepted());
    EXPECT_TRUE(other.Parser.Is_Finished());
}

// The whole analysis: the registry's trial of every parser picks this one.
TEST(Gif, FixturesThroughTheRegistry) {
    const std::pair<const char*, const char*> cases[] = {{"anim.gif", "GIF"}, {"still.gif", "GIF"}};
    for (const auto& [name, format] : cases) {
        orbicle::AnalysisList list;
        vosk::WideString path;
        path.Decode_Utf8(std::string(TRELVOX_FIXTURES) + "/" + name);
        ASSERT_EQ(list.Open(path), 1U) << name;
        vosk::WideString field;
        field.Decode_Utf8("Format");
        EXPECT_EQ(list.Get_Field(0, StreamKind::General, 0, field).Encode_Utf8(), format) << name;
    }
}

} // namespace gif_test
