// DirectDraw Surface headers built in memory: the FourCC through the RIFF codec table, header and pixel-format
// sizes, the flags that make the size fields valid, and the volume-depth flag.
#include "parsers/image/File_Dds.h"

#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace dds_test {

using orbicle::StreamKind;
using Dds_Run = trelvox_test::Container_Run<orbicle::File_Dds>;

namespace {

std::string Le32(std::uint32_t value) {
    std::string bytes(4, '\0');
    for (int k = 0; k < 4; ++k)
        bytes[k] = static_cast<char>(value >> (8 * k));
    return bytes;
}

struct Dds_Header {
    std::uint32_t Size = 124;
    std::uint32_t Flags = 0x1007; // caps, height, width, pixel format
    std::uint32_t Pixel_Format_Size = 32;
    std::uint32_t Pixel_Format_Flags = 0x4;
    const char* FourCC = "DXT1";
};

// The magic, the header and 64 bytes of surface data.
std::string Dds(const Dds_Header& h) {
    std::string file = "DDS " + Le32(h.Size) + Le32(h.Flags) + Le32(48) + Le32(64) + Le32(2048) + Le32(0) + Le32(1) +
                       std::string(44, '\0') + Le32(h.Pixel_Format_Size);
    if (h.Pixel_Format_Size >= 32) {
        file += Le32(h.Pixel_Format_Flags) + std::string(h.FourCC, 4) + std::string(20, '\0');
        file += std::string(h.Pixel_Format_Size - 32, '\x33');
    } else if (h.Pixel_Format_Size > 4) {
        file += std::string(h.Pixel_Format_Size - 4, '\x33');
    }
    file += Le32(0x1000) + std::string(16, '\0');
    if (h.Size > 124) file += std::string(h.Size - 124, '\x44');
    return file + std::string(64, '\x55');
}

std::string Fields(Dds_Run& run) {
    std::string text = "General=" + run.Field(StreamKind::General, "Format") + ';';
    for (const char* name : {"Format", "CodecID", "Width", "Height", "BitDepth", "StreamSize"})
        text += std::string(name) + '=' + run.Field(StreamKind::Image, name) + ';';
    return text;
}

} // namespace

TEST(Dds, Headers) {
    Dds_Header no_fourcc;
    no_fourcc.Pixel_Format_Flags = 0x40;
    Dds_Header no_sizes;
    no_sizes.Flags = 0x1001;
    Dds_Header volume;
    volume.Flags = 0x801007;
    Dds_Header larger;
    larger.Size = 140;
    larger.Pixel_Format_Size = 40;
    Dds_Header short_pixel_format;
    short_pixel_format.Pixel_Format_Size = 8;
    const struct {
        const char* Name;
        Dds_Header Header;
        const char* Fields;
    } cases[] = {
        {"DXT1", Dds_Header(), "General=DDS;Format=DXT1;CodecID=DXT1;Width=64;Height=48;BitDepth=;StreamSize=192;"},
        {"no FourCC flag", no_fourcc, "General=DDS;Format=;CodecID=;Width=64;Height=48;BitDepth=;StreamSize=192;"},
        {"no size flags", no_sizes, "General=DDS;Format=DXT1;CodecID=DXT1;Width=;Height=;BitDepth=;StreamSize=192;"},
        // The volume flag validates a slice count, not a bit depth.
        {"volume", volume, "General=DDS;Format=DXT1;CodecID=DXT1;Width=64;Height=48;BitDepth=;StreamSize=192;"},
        {"larger header and pixel format", larger,
         "General=DDS;Format=DXT1;CodecID=DXT1;Width=64;Height=48;BitDepth=;StreamSize=216;"},
        {"pixel format of 8 bytes", short_pixel_format,
         "General=DDS;Format=;CodecID=;Width=64;Height=48;BitDepth=;StreamSize=168;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Dds_Run run;
        run.Run(Dds(c.Header));
        EXPECT_TRUE(run.Parser.Is_Accepted());
        EXPECT_EQ(Fields(run), c.Fields);
        EXPECT_EQ(run.Parser.Frame_Count, 1U);
    }
}

TEST(Dds, PixelFormatOf40BytesSkipsItsExtraData) {
    const trelvox_test::Trace_On trace;
    Dds_Header header;
    header.Pixel_Format_Size = 40;
    Dds_Run run;
    run.Run(Dds(header));
    EXPECT_NE(trelvox_test::Line_With(run.Trace, "(Data)").find("8 bytes"), std::string::npos) << run.Trace;
}

TEST(Dds, RejectedOrIncomplete) {
    Dds_Header small;
    small.Size = 100;
    Dds_Run rejected;
    rejected.Run(Dds(small));
    EXPECT_FALSE(rejected.Parser.Is_Accepted());
    EXPECT_TRUE(rejected.Parser.Is_Finished());
    const std::string whole = Dds(Dds_Header());
    for (std::size_t size = 0; size < 128; size += 9) {
        Dds_Run run;
        run.Run(whole.substr(0, size));
        EXPECT_FALSE(run.Parser.Is_Accepted()) << size;
    }
    // A pixel-format size that runs past the data.
    Dds_Run run;
    run.Run(Dds(Dds_Header()).replace(76, 4, Le32(0xFFFFFFF0)));
    EXPECT_TRUE(run.Parser.Is_Finished());
}

// From a pipe the size is not known when the stream is declared: the stream size is the count of the bytes read,
// not a size of "unknown".
TEST(Dds, StreamSizeFromAPipe) {
    Dds_Run run;
    run.Run_Once(Dds(Dds_Header()), 50);
    EXPECT_EQ(run.Field(StreamKind::Image, "Width"), "64");
    EXPECT_EQ(run.Field(StreamKind::Image, "StreamSize"), "192");
}

} // namespace dds_test
