// JPEG 2000 codestreams: the committed codestreams through the list interface, one table of built main headers
// (sampling, profiles, transforms, capabilities, comments), two fields in one frame handed over by a container,
// the JP2 file and the MXF essence that carry codestreams, and cut or oversized headers.
#include "parsers/image/File_Jpeg.h"

#include "core/AnalysisList.h"
#include "parsers/shared/Stream_Parsers.h"
#include "support/Parser_Run.h"
#include "support/Sub_Parser_Feed.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace jpeg2000_test {

using orbicle::File_Jpeg;
using orbicle::StreamKind;
using Codestream_Run = trelvox_test::Container_Run<File_Jpeg>;

namespace {

vosk::WideString W(const std::string& text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

std::string Be16(unsigned value) {
    return std::string{static_cast<char>(value >> 8 & 0xFF), static_cast<char>(value & 0xFF)};
}

std::string Be32(std::uint32_t value) {
    return Be16(value >> 16) + Be16(value & 0xFFFF);
}

// The length counts its own 2 bytes and the payload but not the marker, so 3 bytes of payload give
// 5. A payload above 65533 bytes would lose the high bits of its length in Be16.
std::string Segment(unsigned marker, const std::string& payload) {
    return Be16(marker) + Be16(static_cast<unsigned>(payload.size() + 2)) + payload;
}

// X and Y are the distances between samples across and down. With 2 and 1 on the second and third
// components only their width is halved, which reads as 4:2:2, while 2 and 2 give 4:2:0.
struct Sampling {
    std::uint8_t Depth; // bit depth minus 1
    std::uint8_t X;
    std::uint8_t Y;
};

// The test table fills this by position, so a new or moved member changes what its braces mean.
// Left alone it describes three 8-bit components at full resolution.
struct Header {
    unsigned Rsiz = 0;
    std::vector<Sampling> Components = {{7, 1, 1}, {7, 1, 1}, {7, 1, 1}};
    std::uint8_t Transform = 0;
    std::string Extra; // segments after COD
};

std::string Siz(const Header& header) {
    // The image and its single tile are both 64 by 48, with all offsets 0. The fields up to and
    // including the component count take 36 bytes and each component 3, so three components give a
    // payload of 45 bytes.
    std::string siz = Be16(header.Rsiz) + Be32(64) + Be32(48) + Be32(0) + Be32(0) + Be32(64) + Be32(48) + Be32(0) +
                      Be32(0) + Be16(static_cast<unsigned>(header.Components.size()));
    for (const Sampling& c : header.Components)
        siz += std::string{static_cast<char>(c.Depth), static_cast<char>(c.X), static_cast<char>(c.Y)};
    return Segment(0xFF51, siz);
}

// SOC, SIZ, COD (precincts given), QCD, the extra segments, one tile part with its data, EOC.
std::string Codestream(const Header& header) {
    // The first byte says that precinct sizes are given, and the 2 is the number of decomposition
    // levels. There has to be one precinct byte more than there are levels, hence the three at the
    // end; change the 2 and their number must change too.
    const std::string cod = std::string{1, 0, 0, 1, 0, 2, 4, 4, 0, static_cast<char>(header.Transform)} +
                            std::string{'\x77', '\x88', '\x88'};
    // The extra segments go in before marker 0xFF90 because capabilities and comments given here
    // belong to the main header, which ends where the first tile part starts.
    return Be16(0xFF4F) + Siz(header) + Segment(0xFF52, cod) + Segment(0xFF5C, std::string{0x40, 0x11, 0x22}) +
           header.Extra + Segment(0xFF90, Be16(0) + Be32(30) + std::string{0, 1}) + Be16(0xFF93) +
           std::string("\x12\x34\x56\x78\x9A", 5) + Be16(0xFFD9);
}

std::string Field(File_Jpeg& parser, StreamKind kind, const char* name) {
    return parser.Query_Field_By_Name(kind, 0, name).Encode_Utf8();
}

} // namespace

TEST(Jpeg2000, CommittedCodestreams) {
    const struct {
        const char* Name;
        const char* Profile;
        const char* Width;
        const char* Depth;
        const char* Chroma;
        const char* Space;
        const char* Mode;
        const char* Size;
        const char* Comment;
    } cases[] = {
        {"j2k422.j2c", "No restrictions", "64", "8", "4:2:2", "YUV", "Lossy", "3303", ""},
        {"j2krgb53.j2c", "No restrictions", "64", "8", "4:4:4", "RGB", "Lossless", "3475", ""},
        {"j2k420.j2c", "No restrictions", "64", "8", "4:2:0", "YUV", "Lossless", "2149",
         "Created by OpenJPEG version 2.5.0"},
        {"dci.j2c", "D-Cinema 2k", "2048", "12", "4:4:4", "XYZ", "Lossy", "1022", "Created by OpenJPEG version 2.5.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const trelvox_test::Legacy_On legacy; // "Codec" is a legacy field
        // A new list for each file keeps index 0 on the file of the current case, and the
        // assertion on the next line stops before fields of an unopened file are compared.
        orbicle::AnalysisList list;
        ASSERT_EQ(list.Open(W(std::string(TRELVOX_FIXTURES) + "/" + c.Name)), 1u);
        const auto get = [&list](StreamKind kind, const char* name) {
            return list.Get_Field(0, kind, 0, W(name)).Encode_Utf8();
        };
        EXPECT_EQ(get(StreamKind::General, "Format"), "JPEG 2000");
        EXPECT_EQ(get(StreamKind::General, "Comment"), c.Comment);
        ASSERT_EQ(list.Get_Stream_Count(0, StreamKind::Image), 1u);
        EXPECT_EQ(get(StreamKind::Image, "Format"), "JPEG 2000");
        EXPECT_EQ(get(StreamKind::Image, "Codec"), "JPEG 2000");
        EXPECT_EQ(get(StreamKind::Image, "Format_Profile"), c.Profile);
        EXPECT_EQ(get(StreamKind::Image, "Width"), c.Width);
        EXPECT_EQ(get(StreamKind::Image, "BitDepth"), c.Depth);
        EXPECT_EQ(get(StreamKind::Image, "ChromaSubsampling"), c.Chroma);
        EXPECT_EQ(get(StreamKind::Image, "ColorSpace"), c.Space);
        EXPECT_EQ(get(StreamKind::Image, "Compression_Mode"), c.Mode);
        EXPECT_EQ(get(StreamKind::Image, "StreamSize"), c.Size);
    }
}

TEST(Jpeg2000, MainHeaders) {
    // The two leading zero bytes register the comment as binary. This text is expected to be shown
    // all the same, whereas "xyz" behind the same value gives "(Binary)".
    const std::string created = Be16(0) + "Created by a test encoder";
    // Bit 17 is 32 minus 15, the place of part 15 in the capability word. The second value is
    // 0x0039: its low five bits, 25, stand for 27 + 4 * (25 - 19) = 51 bit planes, the number
    // looked for in the trace. With bit 0x0020 set the mode is expected to be Lossy, although
    // transform 1 gives Lossless in the "420" case.
    const std::string cap15 = Be32(1U << 17) + Be16(0x0020 | 25); // HTIRV 1, MAGB 25
    // With three components at full resolution the profile decides the space: XYZ for D-Cinema 4k,
    // RGB for "No restrictions". A single component gets no space. Transforms 0 and 2 are expected
    // as Lossy and 3 as no mode at all, and components of 8, 10 and 8 bits leave BitDepth empty.
    const struct {
        const char* Label;
        Header Stream;
        const char* Profile;
        const char* Chroma;
        const char* Space;
        const char* Mode;
        const char* Comment;
        const char* Depth;
    } cases[] = {
        {"422", {0, {{7, 1, 1}, {7, 2, 1}, {7, 2, 1}}, 0, ""}, "No restrictions", "4:2:2", "YUV", "Lossy", "", "8"},
        {"420", {0, {{7, 1, 1}, {7, 2, 2}, {7, 2, 2}}, 1, ""}, "No restrictions", "4:2:0", "YUV", "Lossless", "", "8"},
        {"dci4k", {4, {{11, 1, 1}, {11, 1, 1}, {11, 1, 1}}, 2, ""}, "D-Cinema 4k", "4:4:4", "XYZ", "Lossy", "", "12"},
        {"grey", {0, {{9, 1, 1}}, 0, ""}, "No restrictions", "4:0:0", "", "Lossy", "", "10"},
        {"depths", {0, {{7, 1, 1}, {9, 1, 1}, {7, 1, 1}}, 3, ""}, "No restrictions", "4:4:4", "RGB", "", "", ""},
        {"htj2k", {0x4000, {{7, 1, 1}}, 1, Segment(0xFF50, cap15)}, "HTJ2K", "4:0:0", "", "Lossy", "", "8"},
        {"binary comment read as text",
         {0x4003, {{7, 1, 1}}, 0, Segment(0xFF64, created)},
         "HTJ2K / D-Cinema 2k",
         "4:0:0",
         "",
         "Lossy",
         "Created by a test encoder",
         "8"},
        {"binary comment",
         {0, {{7, 1, 1}}, 0, Segment(0xFF64, Be16(0) + "xyz")},
         "No restrictions",
         "4:0:0",
         "",
         "Lossy",
         "(Binary)",
         "8"},
        {"unknown profile", {0x0A00, {{7, 1, 1}}, 0, ""}, "A00", "4:0:0", "", "Lossy", "", "8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        const trelvox_test::Trace_On trace;
        Codestream_Run run;
        run.Run(Codestream(c.Stream));
        EXPECT_EQ(Field(run.Parser, StreamKind::General, "Format"), "JPEG 2000");
        EXPECT_EQ(Field(run.Parser, StreamKind::Image, "Format_Profile"), c.Profile);
        EXPECT_EQ(Field(run.Parser, StreamKind::Image, "ChromaSubsampling"), c.Chroma);
        EXPECT_EQ(Field(run.Parser, StreamKind::Image, "ColorSpace"), c.Space);
        EXPECT_EQ(Field(run.Parser, StreamKind::Image, "Compression_Mode"), c.Mode);
        EXPECT_EQ(Field(run.Parser, StreamKind::Image, "BitDepth"), c.Depth);
        EXPECT_EQ(Field(run.Parser, StreamKind::General, "Comment"), c.Comment);
        EXPECT_EQ(Field(run.Parser, StreamKind::Image, "Height"), "48");
        // Label is a C string, so it is wrapped to compare the characters; a plain == would
        // compare addresses.
        if (std::string(c.Label) == "htj2k") {
            EXPECT_NE(run.Trace.find("ISO/IEC 15444-15"), std::string::npos);
            EXPECT_NE(trelvox_test::Line_With(run.Trace, "MAGB").find("51"), std::string::npos);
        }
    }
}

// A frame of two fields holds two codestreams; with the container's frame layout known the parser finds the second
// header, doubles the height and counts one frame per two fields.
TEST(Jpeg2000, TwoFieldsInOneFrame) {
    const std::string field = Codestream(Header{});
    // Layout 1 makes the parser look for the second codestream, so 48 lines become 96. With 0xFF
    // the same bytes are described by one header alone, with 48 lines and no scan type.
    for (const std::uint8_t layout : {std::uint8_t{1}, std::uint8_t{0xFF}}) {
        SCOPED_TRACE(static_cast<int>(layout));
        sub_parser_feed::Sub_Parser_Feed feed(orbicle::Make_Jpeg_Parser(StreamKind::Video, false, layout));
        // Set before the first Frame call so that it holds for all four frames.
        feed.Sub->Blocks_Are_Whole = true;
        for (int k = 0; k < 4; ++k)
            feed.Frame(field + field);
        feed.Finish();
        const bool detected = layout == 1;
        EXPECT_EQ(feed.Field(StreamKind::Video, "Height"), detected ? "96" : "48");
        EXPECT_EQ(feed.Field(StreamKind::Video, "ScanType"), detected ? "Interlaced" : "");
        if (detected) {
            // The four frames carry eight codestreams, so a count of 8 would mean that fields had
            // been counted.
            EXPECT_EQ(feed.Sub->Frame_Count, 4u);
        }
    }
}

// Cut or inflated headers end cleanly: a SIZ that announces more components than it holds, one cut in its fields.
TEST(Jpeg2000, DamagedHeaders) {
    std::string many = Be16(0) + std::string(36, '\0') + Be16(16384) + std::string(9, '\x01');
    // The second case ends its SIZ right after the width, and the third announces 65535 bytes with
    // only 50 behind the length.
    const std::string cases[] = {
        Be16(0xFF4F) + Segment(0xFF51, many) + Be16(0xFF93) + "xx" + Be16(0xFFD9),
        Be16(0xFF4F) + Segment(0xFF51, Be16(0) + Be32(64)) + Be16(0xFFD9),
        Be16(0xFF4F) + Be16(0xFF51) + Be16(0xFFFF) + std::string(50, '\x11'),
    };
    for (const std::string& bytes : cases) {
        Codestream_Run run;
        run.Run(bytes);
        // Width has to stay empty even where a full value of 64 could be read: nothing is reported
        // from a SIZ that breaks off later.
        EXPECT_EQ(Field(run.Parser, StreamKind::Image, "Width"), "");
    }
}

TEST(Jpeg2000, CarriedCodestreams) {
    const trelvox_test::Legacy_On legacy;
    orbicle::AnalysisList list;
    ASSERT_EQ(list.Open(W(std::string(TRELVOX_FIXTURES) + "/still-64x48.jp2")), 1u);
    const auto image = [&list](const char* name) {
        return list.Get_Field(0, StreamKind::Image, 0, W(name)).Encode_Utf8();
    };
    EXPECT_EQ(image("Format_Profile"), "No restrictions");
    EXPECT_EQ(image("Compression_Mode"), "Lossless");
    EXPECT_EQ(image("ChromaSubsampling"), "4:4:4");
    EXPECT_EQ(image("ColorSpace"), "RGB");

    // A second list keeps the two files apart. The codestream in the MXF file is described in a
    // Video stream, while the one in the JP2 file is an Image stream, so the two lambdas ask for
    // different kinds.
    orbicle::AnalysisList mxf;
    ASSERT_EQ(mxf.Open(W(std::string(TRELVOX_FIXTURES) + "/mxf-jpeg2000-2.mxf")), 1u);
    const auto video = [&mxf](const char* name) {
        return mxf.Get_Field(0, StreamKind::Video, 0, W(name)).Encode_Utf8();
    };
    EXPECT_EQ(video("Format"), "JPEG 2000");
    EXPECT_EQ(video("Format_Profile"), "No restrictions");
    EXPECT_EQ(video("Compression_Mode"), "Lossy"); // ffmpeg's encoder: the 9-7 wavelet
    EXPECT_EQ(video("ChromaSubsampling"), "4:2:2");
}

} // namespace jpeg2000_test
