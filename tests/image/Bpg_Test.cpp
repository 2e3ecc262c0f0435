// BPG file headers built in memory: the bit fields, the variable-size picture sizes, the colour-space names.
#include "parsers/image/File_Bpg.h"

#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace bpg_test {

using orbicle::StreamKind;
using Bpg_Run = trelvox_test::Container_Run<orbicle::File_Bpg>;

namespace {

// The two packed bytes follow the magic. In 0x62 the top three bits give pixel format 3 (4:4:4)
// and the low four bits give 2, for a depth of 8 + 2 = 10. In 0x30 the top four bits give colour
// space 3. The filler after the sizes keeps a size field from being the end of the file.
std::string Bpg(std::uint8_t first, std::uint8_t second, const std::string& sizes) {
    return std::string("BPG\xFB") + static_cast<char>(first) + static_cast<char>(second) + sizes +
           std::string(20, '\x66');
}

std::string Fields(Bpg_Run& run) {
    std::string text;
    for (const char* name :
         {"Format", "Width", "Height", "ChromaSubsampling", "BitDepth", "ColorSpace", "colour_primaries"})
        text += std::string(name) + '=' + run.Field(StreamKind::Image, name) + ';';
    return text;
}

} // namespace

TEST(Bpg, Headers) {
    // Sizes hold seven bits per byte, and a set high bit means that another byte follows: 0x87
    // 0x00 is 7 * 128 + 0 = 896. That string contains a zero byte, hence its explicit length of 3.
    const struct {
        const char* Name;
        std::string Bytes;
        const char* Fields;
    } cases[] = {
        {"4:2:0, 8 bits, RGB", Bpg(0x20, 0x10, "\x40\x30"),
         "Format=BPG;Width=64;Height=48;ChromaSubsampling=4:2:0;BitDepth=8;ColorSpace=RGB;colour_primaries=;"},
        {"two-byte width", Bpg(0x20, 0x10, std::string("\x87\x00\x30", 3)),
         "Format=BPG;Width=896;Height=48;ChromaSubsampling=4:2:0;BitDepth=8;ColorSpace=RGB;colour_primaries=;"},
        {"colour space 3", Bpg(0x62, 0x30, "\x40\x30"),
         "Format=BPG;Width=64;Height=48;ChromaSubsampling=4:4:4;BitDepth=10;ColorSpace=YUV;colour_primaries=BT.709;"},
        {"greyscale", Bpg(0x00, 0x00, "\x01\x01"),
         "Format=BPG;Width=1;Height=1;ChromaSubsampling=Grayscale;BitDepth=8;ColorSpace=YUV;colour_primaries=BT.601;"},
        {"colour space 4", Bpg(0x80, 0x40, "\x01\x01"),
         "Format=BPG;Width=1;Height=1;ChromaSubsampling=4:2:0;BitDepth=8;ColorSpace=YUV;colour_primaries=BT.2020;"},
        {"unknown codes", Bpg(0xC0, 0x60, "\x01\x01"),
         "Format=BPG;Width=1;Height=1;ChromaSubsampling=;BitDepth=8;ColorSpace=;colour_primaries=;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // One-byte buffers put a boundary between any two header bytes; the fields must not depend
        // on it.
        for (const std::size_t chunk : {std::size_t(0x40000), std::size_t(1)}) {
            Bpg_Run run;
            run.Run(c.Bytes, orbicle::No_Value, chunk);
            EXPECT_TRUE(run.Parser.Is_Accepted());
            EXPECT_EQ(Fields(run), c.Fields);
        }
    }
}

TEST(Bpg, DamagedHeaders) {
    const struct {
        const char* Name;
        std::string Bytes;
    } cases[] = {
        {"wrong magic", "BPG\xFA\x20\x10\x40\x30"},
        {"cut in the width", "BPG\xFB\x20\x10\x87"},
        {"width continued past eight bytes", "BPG\xFB\x20\x10" + std::string(12, '\x81')},
        {"magic only", "BPG\xFB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Bpg_Run run;
        run.Run(c.Bytes);
        EXPECT_FALSE(run.Parser.Is_Accepted());
        // A header that breaks off after a correct magic must not leave an image stream behind
        // either.
        EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Image), 0U);
    }
}

TEST(Bpg, PixelFormatNames) {
    // The eight entries cover the whole three-bit code: 4 and 5 repeat the names of 1 and 2, while
    // 6 and 7 have no name.
    const char* names[] = {"Grayscale", "4:2:0", "4:2:2", "4:4:4", "4:2:0", "4:2:2", "", ""};
    for (std::uint8_t code = 0; code < 8; ++code)
        EXPECT_EQ(orbicle::Get_Bpg_Pixel_Format_Name(code).Encode_Utf8(), names[code]) << int(code);
}

} // namespace bpg_test
