// Bitmap files: the ffmpeg fixtures of every pixel layout, header variants built from them (top-down rows, sizes
// that do not match the file, unknown compression, OS/2 and larger headers), and truncations.
#include "parsers/image/File_Bmp.h"

#include "core/AnalysisList.h"
#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace bmp_test {

using orbicle::StreamKind;
using Bmp_Run = trelvox_test::Container_Run<orbicle::File_Bmp>;

namespace {

std::string Put32(std::string bytes, std::size_t at, std::uint32_t value) {
    for (int k = 0; k < 4; ++k)
        bytes[at + k] = static_cast<char>(value >> (8 * k));
    return bytes;
}

std::string Le32(std::uint32_t value) {
    return Put32(std::string(4, '\0'), 0, value);
}

std::string Le16(std::uint16_t value) {
    return std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

std::string Fields(Bmp_Run& run) {
    std::string text = "General=" + run.Field(StreamKind::General, "Format") + ';';
    for (const char* name : {"Format", "Codec", "Width", "Height", "BitDepth", "ColorSpace", "Method"})
        text += std::string(name) + '=' + run.Field(StreamKind::Image, name) + ';';
    return text;
}

// The 40 bytes every information header begins with, for 2 x 1 pixels; size is the header's declared size.
std::string Info(std::uint32_t size, std::uint16_t bits, std::uint32_t compression) {
    return Le32(size) + Le32(2) + Le32(1) + Le16(1) + Le16(bits) + Le32(compression) + std::string(20, '\0');
}

std::string Masks(std::uint32_t red, std::uint32_t green, std::uint32_t blue, std::uint32_t alpha) {
    return Le32(red) + Le32(green) + Le32(blue) + Le32(alpha);
}

// A file header, a DIB header of the given bytes, then data_size bytes of pixels.
std::string Bitmap(const std::string& dib, std::uint32_t data_size) {
    const auto offset = static_cast<std::uint32_t>(14 + dib.size());
    return "BM" + Le32(offset + data_size) + Le32(0) + Le32(offset) + dib + std::string(data_size, '\x11');
}

} // namespace

TEST(Bmp, Fixtures) {
    const trelvox_test::Legacy_On legacy; // "Codec"
    const std::pair<const char*, const char*> cases[] = {
        {"b24.bmp", "General=Bitmap;Format=Raw;Codec=Raw;Width=64;Height=48;BitDepth=24;ColorSpace=RGB;Method=;"},
        {"b32.bmp", "General=Bitmap;Format=Raw;Codec=Raw;Width=64;Height=48;BitDepth=32;ColorSpace=RGBA;Method=;"},
        // The bit fields after the header: 5-6-5.
        {"b16.bmp",
         "General=Bitmap;Format=Bit field;Codec=Bit field;Width=64;Height=48;BitDepth=16;ColorSpace=RGB;Method=;"},
        // ImageMagick's 32-bit RGBA: a version-5 header whose masks include alpha.
        {"im-rgba32.bmp",
         "General=Bitmap;Format=Bit field;Codec=Bit field;Width=8;Height=6;BitDepth=32;ColorSpace=RGBA;Method=;"},
        // Palette images carry a colour table even with a colour count of 0.
        {"b8.bmp", "General=Bitmap;Format=Raw;Codec=Raw;Width=64;Height=48;BitDepth=8;ColorSpace=RGB;Method=;"},
        {"b1.bmp", "General=Bitmap;Format=Raw;Codec=Raw;Width=64;Height=48;BitDepth=8;ColorSpace=RGB;Method=;"},
    };
    for (const auto& [name, fields] : cases) {
        for (const std::size_t chunk : {std::size_t(0x40000), std::size_t(7)}) {
            SCOPED_TRACE(std::string(name) + " in buffers of " + std::to_string(chunk));
            Bmp_Run run;
            run.Run(trelvox_test::Read_Fixture(name), orbicle::No_Value, chunk);
            EXPECT_TRUE(run.Parser.Is_Accepted());
            EXPECT_EQ(Fields(run), fields);
        }
    }
}

TEST(Bmp, HeaderVariants) {
    const trelvox_test::Legacy_On legacy;
    const std::string b24 = trelvox_test::Read_Fixture("b24.bmp");
    const struct {
        const char* Name;
        std::string Bytes;
        bool Accepted;
        const char* Fields;
    } cases[] = {
        {"top down", Put32(b24, 22, static_cast<std::uint32_t>(-48)), true,
         "General=Bitmap;Format=Raw;Codec=Raw;Width=64;Height=48;BitDepth=24;ColorSpace=RGB;Method=Top down;"},
        {"lowest height", Put32(b24, 22, 0x80000000), true,
         "General=Bitmap;Format=Raw;Codec=Raw;Width=64;Height=2147483648;BitDepth=24;ColorSpace=RGB;Method=Top down;"},
        {"unknown compression", Put32(b24, 30, 6), true,
         "General=Bitmap;Format=6;Codec=6;Width=64;Height=48;BitDepth=24;ColorSpace=RGB;Method=;"},
        {"size of any file", Put32(b24, 2, 0xFFFFFFFF), true,
         "General=Bitmap;Format=Raw;Codec=Raw;Width=64;Height=48;BitDepth=24;ColorSpace=RGB;Method=;"},
        {"size one byte off", Put32(b24, 2, static_cast<std::uint32_t>(b24.size() + 1)), false,
         "General=;Format=;Codec=;Width=;Height=;BitDepth=;ColorSpace=;Method=;"},
        {"8 bits with 256 colours", Put32(Put32(Put32(b24, 28, 8), 46, 256), 30, 0), true,
         "General=Bitmap;Format=Raw;Codec=Raw;Width=64;Height=48;BitDepth=8;ColorSpace=RGB;Method=;"},
        // OS/2 1.x: 16-bit sizes; 4 bits index a palette of 8-bit components.
        {"OS/2 1.x", Bitmap(Le32(12) + Le16(40) + Le16(30) + Le16(1) + Le16(4), 600), true,
         "General=Bitmap;Format=;Codec=;Width=40;Height=30;BitDepth=8;ColorSpace=RGB;Method=;"},
        {"unknown header size", Bitmap(Le32(20) + std::string(16, '\x01'), 10), true,
         "General=Bitmap;Format=;Codec=;Width=;Height=;BitDepth=;ColorSpace=;Method=;"},
        // Bit fields: the masks give the depth and the channels.
        {"version 4, 8-8-8 in 32 bits",
         Bitmap(Info(108, 32, 3) + Masks(0xFF0000, 0xFF00, 0xFF, 0) + std::string(52, '\0'), 8), true,
         "General=Bitmap;Format=Bit field;Codec=Bit field;Width=2;Height=1;BitDepth=24;ColorSpace=RGB;Method=;"},
        {"version 4 with alpha",
         Bitmap(Info(108, 32, 3) + Masks(0xFF0000, 0xFF00, 0xFF, 0xFF000000) + std::string(52, '\0'), 8), true,
         "General=Bitmap;Format=Bit field;Codec=Bit field;Width=2;Height=1;BitDepth=32;ColorSpace=RGBA;Method=;"},
        {"1-5-5-5 after the header", Bitmap(Info(40, 16, 3) + Masks(0x7C00, 0x3E0, 0x1F, 0).substr(0, 12), 4), true,
         "General=Bitmap;Format=Bit field;Codec=Bit field;Width=2;Height=1;BitDepth=15;ColorSpace=RGB;Method=;"},
        {"alpha bit fields after the header", Bitmap(Info(40, 32, 6) + Masks(0xFF0000, 0xFF00, 0xFF, 0xFF000000), 8),
         true, "General=Bitmap;Format=6;Codec=6;Width=2;Height=1;BitDepth=32;ColorSpace=RGBA;Method=;"},
        {"no blue mask", Bitmap(Info(56, 16, 3) + Masks(0xF800, 0x7E0, 0, 0), 4), true,
         "General=Bitmap;Format=Bit field;Codec=Bit field;Width=2;Height=1;BitDepth=;ColorSpace=;Method=;"},
        {"masks not before the pixels", Bitmap(Info(40, 16, 3), 4), true,
         "General=Bitmap;Format=Bit field;Codec=Bit field;Width=2;Height=1;BitDepth=;ColorSpace=;Method=;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Bmp_Run run;
        run.Run(c.Bytes);
        EXPECT_EQ(run.Parser.Is_Accepted(), c.Accepted);
        EXPECT_TRUE(run.Parser.Is_Finished());
        EXPECT_EQ(Fields(run), c.Fields);
    }
}

// A header larger than the known layouts is read with the largest one; the bytes after it up to the pixel data
// are further header data.
TEST(Bmp, LargerHeaderIsReadWithTheNewestLayout) {
    const trelvox_test::Trace_On trace;
    std::string dib = Le32(138) + Le32(64) + Le32(48) + Le16(1) + Le16(24) + std::string(138 - 16, '\0');
    Bmp_Run run;
    run.Run(Bitmap(dib, 9216));
    EXPECT_EQ(run.Field(StreamKind::Image, "BitDepth"), "24");
    EXPECT_NE(run.Trace.find("BITMAPV?HEADER"), std::string::npos);
    EXPECT_NE(trelvox_test::Line_With(run.Trace, "Other header data").find("14 bytes"), std::string::npos) << run.Trace;
}

// DIB headers of every size up to past the largest layout, each in a file of its own size: read to where the
// data are, never past them.
TEST(Bmp, HeadersOfEverySize) {
    for (std::uint32_t size = 0; size <= 160; ++size) {
        std::string dib = Le32(size) + Le32(64) + Le32(48) + Le16(1) + Le16(24);
        dib.resize(std::max<std::size_t>(size, 4), '\x7F');
        dib.replace(0, 4, Le32(size));
        Bmp_Run run;
        run.Run(Bitmap(dib, 3));
        EXPECT_TRUE(run.Parser.Is_Accepted()) << size;
        EXPECT_TRUE(run.Parser.Is_Finished()) << size;
    }
}

// From a pipe the file size is not known: the header's size is not checked against it.
TEST(Bmp, FromAPipe) {
    Bmp_Run run;
    run.Run_Once(trelvox_test::Read_Fixture("b24.bmp"), 100);
    EXPECT_TRUE(run.Parser.Is_Accepted());
    EXPECT_EQ(run.Field(StreamKind::Image, "Width"), "64");
}

TEST(Bmp, TruncatedAndForeignFiles) {
    const std::string b24 = trelvox_test::Read_Fixture("b24.bmp");
    // Cut inside the headers: the size no longer matches, or the headers are not all there.
    for (const std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(10), std::size_t(30), std::size_t(60)}) {
        Bmp_Run run;
        run.Run(b24.substr(0, size));
        EXPECT_FALSE(run.Parser.Is_Accepted()) << size;
    }
    Bmp_Run other;
    other.Run("BA" + b24.substr(2));
    EXPECT_FALSE(other.Parser.Is_Accepted());
    EXPECT_TRUE(other.Parser.Is_Finished());
}

TEST(Bmp, FixtureThroughTheRegistry) {
    orbicle::AnalysisList list;
    vosk::WideString path;
    path.Decode_Utf8(std::string(TRELVOX_FIXTURES) + "/b24.bmp");
    ASSERT_EQ(list.Open(path), 1U);
    vosk::WideString field;
    field.Decode_Utf8("Format");
    EXPECT_EQ(list.Get_Field(0, StreamKind::General, 0, field).Encode_Utf8(), "Bitmap");
    EXPECT_EQ(list.Get_Field(0, StreamKind::Image, 0, field).Encode_Utf8(), "Raw");
}

} // namespace bmp_test
