// Icons and cursors: the ffmpeg icon of two PNG entries, directories whose sizes do not add up to the file, width
// bytes of 0, cursors, empty and cut directories.
#include "parsers/image/File_Ico.h"

#include "core/AnalysisList.h"
#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ico_test {

using orbicle::StreamKind;
using Ico_Run = trelvox_test::Container_Run<orbicle::File_Ico>;

namespace {

std::string Le16(std::uint16_t value) {
    return std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

std::string Le32(std::uint32_t value) {
    return Le16(static_cast<std::uint16_t>(value)) + Le16(static_cast<std::uint16_t>(value >> 16));
}

// A directory of one entry per size given (width and height bytes w, 32 bits), then the entries' data.
std::string Icon(std::uint16_t type, std::uint8_t w, const std::vector<std::uint32_t>& sizes) {
    std::string file = Le16(0) + Le16(type) + Le16(static_cast<std::uint16_t>(sizes.size()));
    // The data of the first entry starts after 6 bytes of header and 16 per entry, at 22 for one
    // entry and 38 for two. Each later entry begins where the one before ends, so the pieces fill
    // the file without a gap.
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * sizes.size());
    std::string data;
    for (const std::uint32_t size : sizes) {
        file += std::string{static_cast<char>(w), static_cast<char>(w), 0, 0} + Le16(1) + Le16(32) + Le32(size) +
                Le32(offset);
        offset += size;
        data += std::string(size, '\x22');
    }
    return file + data;
}

// An unset field leaves its name with nothing after the equals sign, as in "BitDepth=;", so the
// comparison catches missing values as well as wrong ones.
std::string Fields(Ico_Run& run) {
    std::string text = "General=" + run.Field(StreamKind::General, "Format") + ';';
    for (std::uint64_t k = 0; k < run.Parser.Count_Streams(StreamKind::Image); ++k)
        for (const char* name : {"Width", "Height", "BitDepth", "StreamSize"})
            text += std::string(name) + '=' + run.Field(StreamKind::Image, name, k) + ';';
    return text;
}

} // namespace

TEST(Ico, Fixture) {
    const std::string two = trelvox_test::Read_Fixture("two.ico");
    // Pieces of 5 bytes cut through the 6-byte header and the 16-byte entries, so the parser has
    // to wait for more data and still give the same result as with one large piece.
    for (const std::size_t chunk : {std::size_t(0x40000), std::size_t(5)}) {
        Ico_Run run;
        run.Run(two, orbicle::No_Value, chunk);
        EXPECT_TRUE(run.Parser.Is_Accepted()) << chunk;
        EXPECT_EQ(Fields(run), "General=ICO;Width=16;Height=16;BitDepth=32;StreamSize=194;"
                               "Width=32;Height=32;BitDepth=32;StreamSize=320;")
            << chunk;
    }
}

TEST(Ico, Directories) {
    const std::string two = trelvox_test::Read_Fixture("two.ico");
    std::string cursor = two;
    // Byte 2 is the low byte of the type. In a cursor the entry bytes that hold an icon's planes
    // and bit depth hold the hotspot instead, so BitDepth is expected to be empty.
    cursor[2] = 2;
    // The first entry has its size at byte 14 and its offset at 18, which is where the
    // replacements go. A size of 0xFFFFFFF0 plus the offset 22 is 0x100000006; a 32-bit sum would
    // wrap to 6 and seem to fit the 22 bytes present, yet the case must be rejected.
    const struct {
        const char* Name;
        std::string Bytes;
        const char* Fields; // empty: rejected
    } cases[] = {
        {"one byte appended", two + 'x', ""},
        {"one byte short", two.substr(0, two.size() - 1), ""},
        {"cursor", cursor,
         "General=CUR;Width=16;Height=16;BitDepth=;StreamSize=194;"
         "Width=32;Height=32;BitDepth=;StreamSize=320;"},
        {"width byte 0", Icon(1, 0, {40}), "General=ICO;Width=256;Height=256;BitDepth=32;StreamSize=40;"},
        {"no entries", Icon(1, 16, {}) + std::string(32, '\0'), ""},
        {"type 3", Icon(3, 16, {40}), ""},
        {"offset beyond the file", Icon(1, 16, {40}).replace(18, 4, Le32(1000)), ""},
        {"size beyond the file", Icon(1, 16, {40}).substr(0, 22).replace(14, 4, Le32(0xFFFFFFF0)), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Ico_Run run;
        run.Run(c.Bytes);
        EXPECT_EQ(run.Parser.Is_Accepted(), *c.Fields != '\0');
        if (*c.Fields) {
            EXPECT_EQ(Fields(run), c.Fields);
        }
    }
}

// 65535 entries of 1 byte each: their data would end past the file.
TEST(Ico, LargestDirectoryEnds) {
    // The directory alone fills the file's 1048566 bytes. The parser has to be finished as well as
    // not accepted, so that it does not go on waiting for entry data.
    std::string file = Le16(0) + Le16(1) + Le16(0xFFFF);
    for (int k = 0; k < 0xFFFF; ++k)
        file += std::string(8, '\x10') + Le32(1) + Le32(6);
    Ico_Run run;
    run.Run(file, orbicle::No_Value, 4096);
    EXPECT_FALSE(run.Parser.Is_Accepted());
    EXPECT_TRUE(run.Parser.Is_Finished());
}

TEST(Ico, FixtureThroughTheRegistry) {
    // No parser is named here, so the list has to find the one for icons by itself.
    orbicle::AnalysisList list;
    vosk::WideString path;
    path.Decode_Utf8(std::string(TRELVOX_FIXTURES) + "/two.ico");
    ASSERT_EQ(list.Open(path), 1U);
    vosk::WideString field;
    field.Decode_Utf8("Format");
    EXPECT_EQ(list.Get_Field(0, StreamKind::General, 0, field).Encode_Utf8(), "ICO");
    EXPECT_EQ(list.Get_Stream_Count(0, StreamKind::Image), 2U);
}

} // namespace ico_test
