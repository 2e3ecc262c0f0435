// OpenEXR: the committed ffmpeg pictures through the list interface (found by their extension or forced by name),
// one table of built headers (rates, time codes, windows, long names, odd attributes), a numbered sequence whose
// first file describes the picture, a large file described from its header, and damaged headers.
#include "parsers/image/File_Exr.h"

#include "core/AnalysisList.h"
#include "support/Parser_Run.h"
#include "support/Scratch_Folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace exr_test {

using orbicle::File_Exr;
using orbicle::StreamKind;
using Exr_Run = trelvox_test::Container_Run<File_Exr>;

namespace {

// The list interface takes and returns wide text, so names, options and paths pass through here,
// and results come back with Encode_Utf8.
vosk::WideString W(const std::string& text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

// Shifts the value out least significant byte first, whatever the host's byte order: 24000
// (0x5DC0) becomes C0 5D 00 00.
std::string Le32(std::uint32_t value) {
    std::string out(4, '\0');
    for (int k = 0; k < 4; ++k)
        out[k] = static_cast<char>(value >> 8 * k & 0xFF);
    return out;
}

// The size field is computed from the value, so an attribute built here always agrees with its own
// length; a header with a false size has to be put together by hand. The zeros are appended as
// characters, which keeps them as real terminators. Zip, for example, takes 12 + 12 + 4 + 1 = 29
// bytes.
std::string Attribute(const std::string& name, const std::string& type, const std::string& value) {
    return name + '\0' + type + '\0' + Le32(static_cast<std::uint32_t>(value.size())) + value;
}

// Both corners belong to the window, so a picture 1920 wide ends at x = 1919. Negative coordinates
// go through the unsigned cast as two's complement.
std::string Window(std::int32_t x_min, std::int32_t y_min, std::int32_t x_max, std::int32_t y_max) {
    return Le32(static_cast<std::uint32_t>(x_min)) + Le32(static_cast<std::uint32_t>(y_min)) +
           Le32(static_cast<std::uint32_t>(x_max)) + Le32(static_cast<std::uint32_t>(y_max));
}

// Magic, version 2 with the flags, the attributes, the header's end, then the data.
std::string Exr(const std::string& attributes, std::uint8_t flags = 0, std::size_t data = 64) {
    // The flags are the second byte of the four-byte version field: 0x02 tiled, 0x04 long names,
    // 0x08 deep, 0x10 multipart. The lone zero after the attributes is an empty attribute name,
    // which ends the header; without it the 0x55 filler would be read as another name.
    return std::string("\x76\x2F\x31\x01\x02", 5) + static_cast<char>(flags) + std::string(2, '\0') + attributes +
           '\0' + std::string(data, '\x55');
}

const std::string Display = Attribute("displayWindow", "box2i", Window(0, 0, 1919, 1079));
const std::string Zip = Attribute("compression", "compression", std::string(1, '\x03'));

} // namespace

TEST(Exr, CommittedPictures) {
    for (const char* name : {"zip16.exr", "rle.exr"}) {
        SCOPED_TRACE(name);
        orbicle::AnalysisList list;
        // One file must have been opened before index 0 means anything, hence an assertion that
        // stops the test.
        ASSERT_EQ(list.Open(W(std::string(TRELVOX_FIXTURES) + "/" + name)), 1u);
        const auto general = [&list](const char* field) {
            return list.Get_Field(0, StreamKind::General, 0, W(field)).Encode_Utf8();
        };
        const auto image = [&list](const char* field) {
            return list.Get_Field(0, StreamKind::Image, 0, W(field)).Encode_Utf8();
        };
        EXPECT_EQ(general("Format"), "EXR");
        EXPECT_EQ(general("Format_Version"), "Version 2");
        ASSERT_EQ(list.Get_Stream_Count(0, StreamKind::Image), 1u);
        EXPECT_EQ(image("Format"), "EXR");
        EXPECT_EQ(image("Format_Profile"), "Line");
        EXPECT_EQ(image("Width"), "64");
        EXPECT_EQ(image("Height"), "48");
        EXPECT_EQ(image("FrameRate"), "25.000");
        EXPECT_EQ(image("PixelAspectRatio"), "1.000");
        if (std::string(name) == "zip16.exr") {
            EXPECT_EQ(image("Format_Compression"), "ZIP");
            // This number belongs to the committed file itself; replacing the picture can change
            // it.
            EXPECT_EQ(image("StreamSize"), "1787");
        } else {
            EXPECT_EQ(image("Format_Compression"), "RLE");
        }
    }
}

// Not in the trial of every parser: a file of another extension is an OpenEXR picture only when forced.
TEST(Exr, ReachedByExtensionOrByName) {
    trelvox_test::Scratch_Folder folder;
    const std::string bytes = trelvox_test::Read_Fixture("zip16.exr");
    // The bytes are the fixture's own and only the file name differs, so the extension alone
    // decides the first result.
    const std::string path = folder.Write("picture.bin", std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    orbicle::AnalysisList plain;
    plain.Open(W(path));
    EXPECT_NE(plain.Get_Field(0, StreamKind::General, 0, W("Format")).Encode_Utf8(), "EXR");

    orbicle::AnalysisList forced;
    // Set before Open, because the parser is chosen while the file is being opened.
    forced.Set_Option(W("File_ForceParser"), W("Exr"));
    ASSERT_EQ(forced.Open(W(path)), 1u);
    EXPECT_EQ(forced.Get_Field(0, StreamKind::Image, 0, W("Format_Compression")).Encode_Utf8(), "ZIP");
}

TEST(Exr, BuiltHeaders) {
    const std::string long_name(40, 'n');
    // Without the long-name flag a name has at most 31 bytes, so 32 is the shortest one over the
    // limit. Reading stops there: the compression after it stays empty, while the profile, known
    // from the flags, is still reported.
    const std::string name32(32, 'n');
    // An empty expected text means the field must have no value. Time codes hold two decimal
    // digits per byte, hours on top: 0x01020304 is 01:02:03:04. In 0x01020344 the low byte is
    // 0x40, the drop-frame bit, plus frame 04, hence the semicolon. The inverted window runs from
    // x = 100 to 10 and gives no width, yet its rows 0 to 47 still give a height of 48.
    const struct {
        const char* Label;
        std::string Bytes;
        std::vector<std::pair<const char*, const char*>> Fields; // of the Image stream
    } cases[] = {
        {"reference",
         Exr(Display + Zip),
         {{"Width", "1920"}, {"Height", "1080"}, {"Format_Compression", "ZIP"}, {"FrameRate", ""}}},
        {"23.976", Exr(Attribute("framesPerSecond", "rational", Le32(24000) + Le32(1001))), {{"FrameRate", "23.976"}}},
        {"denominator 0", Exr(Attribute("framesPerSecond", "rational", Le32(25) + Le32(0))), {{"FrameRate", ""}}},
        {"time code",
         Exr(Attribute("timeCode", "timecode", Le32(0x01020304) + Le32(0))),
         {{"TimeCode", "01:02:03:04"}}},
        {"drop-frame time code",
         Exr(Attribute("timeCode", "timecode", Le32(0x01020344) + Le32(0))),
         {{"TimeCode", "01:02:03;04"}}},
        {"inverted window",
         Exr(Attribute("displayWindow", "box2i", Window(100, 0, 10, 47))),
         {{"Width", ""}, {"Height", "48"}}},
        {"data window", Exr(Attribute("dataWindow", "box2i", Window(0, 0, 9, 9))), {{"Width", ""}}},
        {"pixel aspect ratio 0",
         Exr(Attribute("pixelAspectRatio", "float", std::string(4, '\0'))),
         {{"PixelAspectRatio", "1.000"}}},
        {"unknown compression", Exr(Attribute("compression", "compression", "\x09")), {{"Format_Compression", ""}}},
        {"compression of another size",
         Exr(Attribute("compression", "compression", std::string("\x03\x00", 2))),
         {{"Format_Compression", ""}}},
        {"32-byte name without the long-name flag",
         Exr(Attribute(name32, "int", Le32(1)) + Zip),
         {{"Format_Compression", ""}, {"Format_Profile", "Line"}}},
        {"long names", Exr(Attribute(long_name, "int", Le32(1)) + Zip, 0x04), {{"Format_Compression", "ZIP"}}},
        {"tiled", Exr(Zip, 0x02), {{"Format_Profile", "Tile"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        // A new parser for each case, so no field can carry over from the header before.
        Exr_Run run;
        run.Run(c.Bytes);
        // Odd attributes cost only their own field; the file is still accepted as OpenEXR.
        EXPECT_TRUE(run.Parser.Is_Accepted());
        for (const auto& [name, value] : c.Fields)
            EXPECT_EQ(run.Field(StreamKind::Image, name), value) << name;
    }

    Exr_Run text;
    // A comment counts only with the type "string". Another type is skipped by its size, which the
    // compression read after it proves.
    text.Run(Exr(Attribute("comments", "text", "not a string") + Zip));
    EXPECT_EQ(text.Field(StreamKind::General, "Comment"), "");
    EXPECT_EQ(text.Field(StreamKind::Image, "Format_Compression"), "ZIP");
    Exr_Run comment;
    // 0x18 sets the deep (0x08) and multipart (0x10) flags together. The size of the comment
    // counts bytes, not characters: "café" is five in UTF-8.
    comment.Run(Exr(Attribute("comments", "string", "café") + Zip, 0x18));
    EXPECT_EQ(comment.Field(StreamKind::General, "Comment"), "café");
    EXPECT_EQ(comment.Field(StreamKind::General, "Deep"), "Yes");
    EXPECT_EQ(comment.Field(StreamKind::General, "Multipart"), "Yes");
}

// The first file describes the sequence; the rate and time code are taken from whichever file has them first.
TEST(Exr, NumberedFileSequence) {
    const std::string first = Exr(Display + Zip + Attribute("comments", "string", "first"));
    // Each value shared with the first file differs here (a 10 x 10 window, another compression,
    // another comment), so one taken from a later file would show. The rate and time code exist
    // only here.
    const std::string other = Exr(
        Attribute("displayWindow", "box2i", Window(0, 0, 9, 9)) + Attribute("comments", "string", "other") +
        Attribute("compression", "compression", "\x04") + Attribute("framesPerSecond", "rational", Le32(30) + Le32(1)) +
        Attribute("timeCode", "timecode", Le32(0x10000000) + Le32(0)));
    trelvox_test::Scratch_Folder folder;
    std::string first_path;
    for (int k = 1; k <= 24; ++k) {
        const std::string& bytes = k == 1 ? first : other;
        char name[24];
        // Padding to three digits gives f001.exr to f024.exr, an unbroken run of numbers.
        std::snprintf(name, sizeof name, "f%03d.exr", k);
        const std::string path = folder.Write(name, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        // Only this path is opened; the other 23 files must be found through their numbers.
        if (k == 1) first_path = path;
    }
    orbicle::AnalysisList list;
    list.Set_Option(W("file_testcontinuousfilenames"), W("1"));
    list.Set_Option(W("File_ParseSpeed"), W("1"));
    ASSERT_EQ(list.Open(W(first_path)), 1u);
    // A sequence is reported as one Video stream, where a single picture gives an Image stream.
    ASSERT_EQ(list.Get_Stream_Count(0, StreamKind::Video), 1u);
    const auto video = [&list](const char* field) {
        return list.Get_Field(0, StreamKind::Video, 0, W(field)).Encode_Utf8();
    };
    EXPECT_EQ(video("Format"), "EXR");
    EXPECT_EQ(video("FrameCount"), "24");
    EXPECT_EQ(video("Width"), "1920");
    EXPECT_EQ(video("Format_Compression"), "ZIP");
    EXPECT_EQ(video("FrameRate"), "30.000");
    // 0x10 is read as the digits 1 and 0, so ten hours and not sixteen.
    EXPECT_EQ(video("TimeCode"), "10:00:00:00");
    EXPECT_EQ(list.Get_Field(0, StreamKind::General, 0, W("Comment")).Encode_Utf8(), "first");
}

TEST(Exr, LargePictureIsDescribedFromItsHeader) {
    const std::string head = Exr(Display + Zip, 0, 4096);
    Exr_Run run;
    // The second argument stands for a file of 100000000 bytes, of which only about 4 KiB are
    // really supplied. The parser has to finish from the header, within the 1 MiB checked below.
    run.Run(head, 100000000);
    EXPECT_EQ(run.Field(StreamKind::Image, "Width"), "1920");
    EXPECT_LT(run.Bytes_Fed, 1u << 20);
}

TEST(Exr, DamagedHeadersEndCleanly) {
    const std::string magic("\x76\x2F\x31\x01\x02\x00\x00\x00", 8);
    // In order: a size far beyond the data, a name and then a type with no terminator, a channel
    // entry that breaks off, nothing after the version field, and a cut inside the first
    // attribute. That cut at 30 falls after 8 + 14 + 6 = 28 bytes, leaving two of the four size
    // bytes.
    const std::vector<std::string> inputs = {
        magic + "compression" + '\0' + "compression" + '\0' + Le32(0xFFFFFFFF) + "\x03",
        magic + std::string(300, 'x'),
        magic + "name" + '\0' + std::string(100, 't'),
        magic + "channels" + '\0' + "chlist" + '\0' + Le32(7) + std::string("R\0\x01\x00\x00\x00\x00", 7),
        magic,
        Exr(Display + Zip).substr(0, 30),
    };
    for (const std::string& bytes : inputs) {
        Exr_Run run;
        run.Run(bytes);
        EXPECT_TRUE(run.Parser.Is_Accepted());
        // Finishing matters as much as acceptance: a parser still waiting for the announced bytes
        // would fail here.
        EXPECT_TRUE(run.Parser.Is_Finished());
    }
    Exr_Run wrong;
    // The fourth byte is 02 instead of 01, so the magic number does not match and the file is
    // refused.
    wrong.Run(std::string("\x76\x2F\x31\x02\x02\x00\x00\x00", 8));
    EXPECT_FALSE(wrong.Parser.Is_Accepted());
}

} // namespace exr_test
