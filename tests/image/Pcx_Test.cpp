// PCX images: the ffmpeg fixtures (8-bit palette, three 8-bit planes, 1 bit) and headers at the edges of the
// recognition checks.
#include "parsers/image/File_Pcx.h"

#include "core/AnalysisList.h"
#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace pcx_test {

using orbicle::StreamKind;
using Pcx_Run = trelvox_test::Container_Run<orbicle::File_Pcx>;

namespace {

// Joins six image fields as name=value pairs in a fixed order, so one string comparison checks
// them all. A field without a value still shows its name, as in "Format_Version=;".
std::string Fields(Pcx_Run& run) {
    std::string text;
    for (const char* name : {"Format", "Format_Version", "Width", "Height", "BitDepth", "DPI"})
        text += std::string(name) + '=' + run.Field(StreamKind::Image, name) + ';';
    return text;
}

// Takes the bytes by value and returns the changed copy, so calls can nest and the caller's string
// stays as it was. Both at and at + 1 must lie inside the string.
std::string Put16(std::string bytes, std::size_t at, std::uint16_t value) {
    // Low byte first: 300 is 0x012C, stored as 2C 01.
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
    return bytes;
}

} // namespace

// BitDepth is expected per plane, so the file of three planes gives 8 and not 24.
TEST(Pcx, Fixtures) {
    const std::pair<const char*, const char*> cases[] = {
        {"p8.pcx", "Format=PCX;Format_Version=Paintbrush v3.0+;Width=64;Height=48;BitDepth=8;DPI=1 x 1;"},
        {"p24.pcx", "Format=PCX;Format_Version=Paintbrush v3.0+;Width=64;Height=48;BitDepth=8;DPI=1 x 1;"},
        // 8 bytes a line hold 64 pixels of 1 bit.
        {"p1.pcx", "Format=PCX;Format_Version=Paintbrush v3.0+;Width=64;Height=48;BitDepth=1;DPI=1 x 1;"},
    };
    for (const auto& [name, fields] : cases) {
        Pcx_Run run;
        // Pieces of 50 bytes split the 128-byte header, so the parser has to wait for more data
        // before it can check it.
        run.Run(trelvox_test::Read_Fixture(name), orbicle::No_Value, 50);
        EXPECT_TRUE(run.Parser.Is_Accepted()) << name;
        EXPECT_EQ(Fields(run), fields) << name;
    }
}

TEST(Pcx, HeaderChecks) {
    const std::string p8 = trelvox_test::Read_Fixture("p8.pcx");
    std::string version1 = p8;
    // Byte 1 is the version. A value of 1 is still accepted but leaves Format_Version empty, while
    // 6 is refused.
    version1[1] = 1;
    std::string dpi = Put16(Put16(p8, 12, 300), 14, 200);
    // Edits start from p8, whose columns run from 0 to 63: a right edge of 0 meets the left one,
    // and 63 bytes a line cannot hold 64 pixels of 8 bits.
    const struct {
        const char* Name;
        std::string Bytes;
        const char* Fields; // empty: not accepted
    } cases[] = {
        {"version 1", version1, "Format=PCX;Format_Version=;Width=64;Height=48;BitDepth=8;DPI=1 x 1;"},
        {"resolution, vertical first", dpi,
         "Format=PCX;Format_Version=Paintbrush v3.0+;Width=64;Height=48;BitDepth=8;DPI=200 x 300;"},
        {"right equal to left", Put16(p8, 8, 0), ""},
        {"lower above upper", Put16(p8, 6, 50), ""},
        {"lines too short for the width", Put16(p8, 66, 63), ""},
        {"version 6", std::string(1, '\x0A') + '\x06' + p8.substr(2), ""},
        {"bits per pixel 2", p8.substr(0, 3) + '\x02' + p8.substr(4), ""},
        {"129 bytes", p8.substr(0, 129), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Pcx_Run run;
        run.Run(c.Bytes);
        EXPECT_EQ(run.Parser.Is_Accepted(), *c.Fields != '\0');
        // A refused header is checked for acceptance only.
        if (*c.Fields) {
            EXPECT_EQ(Fields(run), c.Fields);
        }
    }
}

TEST(Pcx, FixtureThroughTheRegistry) {
    orbicle::AnalysisList list;
    vosk::WideString path;
    path.Decode_Utf8(std::string(TRELVOX_FIXTURES) + "/p8.pcx");
    // Opened by path, so the list has to pick the parser itself. Stops here on failure, since the
    // lookup below needs entry 0.
    ASSERT_EQ(list.Open(path), 1U);
    vosk::WideString field;
    field.Decode_Utf8("Format");
    EXPECT_EQ(list.Get_Field(0, StreamKind::Image, 0, field).Encode_Utf8(), "PCX");
}

} // namespace pcx_test
