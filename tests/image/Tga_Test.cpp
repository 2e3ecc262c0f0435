// TGA images: the ffmpeg fixtures (raw, RLE, greyscale, colour-mapped), the footer that gives the version, and
// headers at the edges of the checks that stand for the missing signature.
#include "parsers/image/File_Tga.h"

#include "core/AnalysisList.h"
#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace tga_test {

using orbicle::StreamKind;
using Tga_Run = trelvox_test::Container_Run<orbicle::File_Tga>;

namespace {

// Joins the fields into one text, so that a failing case shows them all at once. The order and the
// ';' after each value must match the expected texts in the Fixtures test.
std::string Fields(Tga_Run& run) {
    std::string text = "General=" + run.Field(StreamKind::General, "Format") + ' ' +
                       run.Field(StreamKind::General, "Format_Version") + ';';
    // A field without a value still leaves its name, as in "Width=;", so a missing value cannot go
    // unnoticed.
    for (const char* name : {"Format", "ColorSpace", "CodecID", "Width", "Height", "BitDepth"})
        text += std::string(name) + '=' + run.Field(StreamKind::Image, name) + ';';
    return text;
}

// An 18-byte header: image type, colour map type and entry size, width, height, pixel depth.
std::string Header(std::uint8_t type, std::uint8_t map_type, std::uint8_t map_bits, std::uint16_t width,
                   std::uint16_t height, std::uint8_t depth) {
    // Bytes not set below stay 0, among them the identifier length in byte 0, so the colour map or
    // the pixels follow the header directly.
    std::string header(18, '\0');
    header[1] = static_cast<char>(map_type);
    header[2] = static_cast<char>(type);
    header[7] = static_cast<char>(map_bits);
    // Low byte of the colour map length: one entry, which takes 3 bytes at 24 bits per entry.
    if (map_type) header[5] = 1;
    // Sizes are little-endian: a width of 300 is stored as 0x2C, then 0x01.
    header[12] = static_cast<char>(width & 0xFF);
    header[13] = static_cast<char>(width >> 8);
    header[14] = static_cast<char>(height & 0xFF);
    header[15] = static_cast<char>(height >> 8);
    header[16] = static_cast<char>(depth);
    return header;
}

} // namespace

TEST(Tga, Fixtures) {
    const std::pair<const char*, const char*> cases[] = {
        {"t24.tga", "General=TGA Version 2;Format=Raw;ColorSpace=RGB;CodecID=2;Width=64;Height=48;BitDepth=24;"},
        {"t24rle.tga", "General=TGA Version 2;Format=RLE;ColorSpace=RGB;CodecID=10;Width=64;Height=48;BitDepth=24;"},
        {"tgray.tga", "General=TGA Version 2;Format=RLE;ColorSpace=Y;CodecID=11;Width=64;Height=48;BitDepth=8;"},
        {"tpal.tga",
         "General=TGA Version 2;Format=Color-mapped + RLE;ColorSpace=RGB;CodecID=9;Width=64;Height=48;BitDepth=8;"},
    };
    for (const auto& [name, fields] : cases) {
        // The raw 64 x 48 picture has 9,216 bytes of pixels: one buffer of 0x40000 holds the whole
        // file, while buffers of 100 bring the header, the pixels and the footer at different
        // times. The fields must be the same.
        for (const std::size_t chunk : {std::size_t(0x40000), std::size_t(100)}) {
            SCOPED_TRACE(std::string(name) + " in buffers of " + std::to_string(chunk));
            Tga_Run run;
            run.Run(trelvox_test::Read_Fixture(name), orbicle::No_Value, chunk);
            EXPECT_EQ(Fields(run), fields);
        }
    }
    // Without the footer: the first version of the format. From a pipe, the last buffer holds the footer.
    const std::string t24 = trelvox_test::Read_Fixture("t24.tga");
    Tga_Run first;
    // The footer is the last 26 bytes; the header and the pixels stay complete.
    first.Run(t24.substr(0, t24.size() - 26));
    EXPECT_EQ(first.Field(StreamKind::General, "Format_Version"), "Version 1");
    Tga_Run piped;
    piped.Run_Once(t24, 4000);
    EXPECT_EQ(piped.Field(StreamKind::General, "Format_Version"), "Version 2");
}

TEST(Tga, HeaderChecks) {
    // The zero bytes after a header stand for its data. An 8 x 8 picture at 24 bits needs 192
    // bytes, so 200 cover it, and the 300 of the first row also cover its 3-byte map: those rows
    // are refused for their header, not for lack of data. The 14,000-byte file shows that some
    // excess over the pixels is allowed. The last row is one byte short of a header.
    const struct {
        const char* Name;
        std::string Bytes;
        bool Accepted;
    } cases[] = {
        {"raw with a colour map", Header(2, 1, 24, 8, 8, 24) + std::string(300, '\0'), false},
        {"pixel depth 15", Header(2, 0, 0, 8, 8, 15) + std::string(200, '\0'), false},
        {"pixel depth 33", Header(2, 0, 0, 8, 8, 33) + std::string(200, '\0'), false},
        {"image type 0", Header(0, 0, 0, 8, 8, 24) + std::string(200, '\0'), false},
        {"colour map of 12 bits", Header(1, 1, 12, 8, 8, 8) + std::string(200, '\0'), false},
        {"colour-mapped", Header(1, 1, 24, 8, 8, 8) + std::string(200, '\0'), true},
        // 10,000 bytes of pixels cannot fill 20,000 bytes.
        {"file far larger than the pixels", Header(3, 0, 0, 100, 100, 8) + std::string(20000 - 18, '\0'), false},
        {"file a little larger than the pixels", Header(3, 0, 0, 100, 100, 8) + std::string(14000 - 18, '\0'), true},
        {"header only", Header(2, 0, 0, 8, 8, 24).substr(0, 17), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Tga_Run run;
        run.Run(c.Bytes);
        EXPECT_EQ(run.Parser.Is_Accepted(), c.Accepted);
    }
}

TEST(Tga, ImageIdentifierIsTheTitle) {
    std::string header = Header(2, 0, 0, 2, 2, 24);
    // Byte 0 is the length of the identifier between the header and the pixels, here the 5 letters
    // of "Waves". The 12 bytes after it are the 2 x 2 pixels at 3 bytes each.
    header[0] = 5;
    Tga_Run run;
    run.Run(header + "Waves" + std::string(12, '\x40'));
    EXPECT_EQ(run.Field(StreamKind::General, "Title"), "Waves");
    // This file has only 35 bytes and gets no version at all, unlike the fixture cut before its
    // footer, which gives "Version 1".
    EXPECT_EQ(run.Field(StreamKind::General, "Format_Version"), "");
}

TEST(Tga, ImageTypeNames) {
    // The run-length types are the plain ones plus 8: 1 becomes 9, 2 becomes 10 and 3 becomes 11.
    // Type 4 is unknown and gives an empty name.
    const std::pair<std::uint8_t, const char*> cases[] = {{1, "Color-mapped"},       {2, "Raw"},      {3, "Raw"},
                                                          {9, "Color-mapped + RLE"}, {10, "RLE"},     {11, "RLE"},
                                                          {32, "Huffman"},           {33, "Huffman"}, {4, ""}};
    // The type is printed as an int on failure, since a std::uint8_t would be streamed as a
    // character.
    for (const auto& [type, name] : cases)
        EXPECT_EQ(orbicle::Get_Tga_Image_Type_Name(type).Encode_Utf8(), name) << int(type);
}

TEST(Tga, FixtureThroughTheRegistry) {
    orbicle::AnalysisList list;
    vosk::WideString path;
    path.Decode_Utf8(std::string(TRELVOX_FIXTURES) + "/t24.tga");
    // The test stops here if the file is not opened, since the query below needs entry 0 of the
    // list.
    ASSERT_EQ(list.Open(path), 1U);
    vosk::WideString field;
    field.Decode_Utf8("Format");
    EXPECT_EQ(list.Get_Field(0, StreamKind::General, 0, field).Encode_Utf8(), "TGA");
}

} // namespace tga_test
