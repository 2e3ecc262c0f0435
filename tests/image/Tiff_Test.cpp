// TIFF files: the committed ffmpeg pictures through the registry, built files for the image directories (byte
// order, density, bit depths, colour spaces, DNG, Sub IFDs, thumbnails), files cut inside a strip, refused headers,
// directories that point at each other, and large files described from a few buffers read by jumps.
#include "parsers/image/File_Tiff.h"

#include "core/AnalysisList.h"
#include "support/Parser_Run.h"
#include "support/Scratch_Folder.h"
#include "support/Tiff_Writer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace tiff_test {

using orbicle::File_Tiff;
using orbicle::StreamKind;
using tiff_writer::Block;
using tiff_writer::Entry;
using Tiff_Run = trelvox_test::Container_Run<File_Tiff>;

namespace {

vosk::WideString W(const std::string& text) {
    return vosk::WideString().Decode_Utf8(text);
}

// A file whose IFD0 (right after the header) holds the entries, with its out-of-line values after it.
std::string File_Of(bool little, const std::vector<Entry>& ifd0) {
    Block b(little);
    b.First_Directory(b.Directory(ifd0));
    return b.Bytes;
}

} // namespace

TEST(Tiff, CommittedPictures) {
    const struct {
        const char* Name;
        const char* Format;
        const char* Mode;
        const char* Depth;
        const char* Space;
    } cases[] = {
        {"rgb_raw.tif", "Raw", "Lossless", "8", "RGB"},    {"rgba_lzw.tif", "LZW", "Lossless", "8", "RGBA"},
        {"gray_pb.tif", "PackBits", "Lossless", "8", "Y"}, {"rgb48.tif", "Deflate", "Lossless", "16", "RGB"},
        {"yuv.tif", "Raw", "Lossless", "8", "YUV"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const trelvox_test::Legacy_On legacy; // "Codec" is a legacy field
        orbicle::AnalysisList list;
        ASSERT_EQ(list.Open(W(std::string(TRELVOX_FIXTURES) + "/" + c.Name)), 1u);
        const auto get = [&list](StreamKind kind, const char* name) {
            return list.Get_Field(0, kind, 0, W(name)).Encode_Utf8();
        };
        EXPECT_EQ(get(StreamKind::General, "Format"), "TIFF");
        EXPECT_EQ(get(StreamKind::General, "IsTruncated"), "");
        ASSERT_EQ(list.Get_Stream_Count(0, StreamKind::Image), 1u);
        EXPECT_EQ(get(StreamKind::Image, "Format"), c.Format);
        EXPECT_EQ(get(StreamKind::Image, "Codec"), c.Format);
        EXPECT_EQ(get(StreamKind::Image, "Compression_Mode"), c.Mode);
        EXPECT_EQ(get(StreamKind::Image, "Width"), "64");
        EXPECT_EQ(get(StreamKind::Image, "Height"), "48");
        EXPECT_EQ(get(StreamKind::Image, "ColorSpace"), c.Space);
        EXPECT_EQ(get(StreamKind::Image, "BitDepth"), c.Depth);
        EXPECT_EQ(get(StreamKind::Image, "Format_Settings_Endianness"), "Little");
        if (std::string(c.Name) == "rgb_raw.tif") {
            EXPECT_EQ(get(StreamKind::Image, "Density_X"), "72");
            EXPECT_EQ(get(StreamKind::Image, "Density_Y"), "72");
            EXPECT_EQ(get(StreamKind::Image, "Density_Unit"), "dpi");
            EXPECT_EQ(get(StreamKind::Image, "Density/String"), "72 dpi");
        }
    }
}

TEST(Tiff, ImageDirectoryFields) {
    const Block le(true);
    const struct {
        const char* Label;
        std::vector<Entry> Entries;
        const char* Field;
        const char* Value;
    } cases[] = {
        {"density and unit 3",
         {le.Rational(0x011A, {{300, 1}}), le.Rational(0x011B, {{150, 1}}), le.Short(0x0128, {3})},
         "Density/String",
         "300x150 dpcm"},
        {"unit 1", {le.Rational(0x011A, {{72, 1}}), le.Short(0x0128, {1})}, "Density_Unit", "1"},
        {"unit 0 fills no text", {le.Rational(0x011A, {{72, 1}}), le.Short(0x0128, {0})}, "Density/String", ""},
        {"no unit is dpi", {le.Rational(0x011B, {{96, 1}})}, "Density/String", "?x96 dpi"},
        {"equal depths", {le.Short(0x0102, {8, 8, 8})}, "BitDepth", "8"},
        {"mixed depths", {le.Short(0x0102, {8, 8, 16})}, "BitDepth", "8 /8 /16"},
        {"associated alpha", {le.Short(0x0106, {2}), le.Short(0x0152, {1})}, "ColorSpace", "RGBA"},
        {"unassociated alpha", {le.Short(0x0106, {2}), le.Short(0x0152, {2})}, "ColorSpace", "RGBA"},
        {"unspecified extra sample", {le.Short(0x0106, {2}), le.Short(0x0152, {0})}, "ColorSpace", "RGB"},
        {"CMYK", {le.Short(0x0106, {5})}, "ColorSpace", "CMYK"},
        {"CIELAB", {le.Short(0x0106, {8})}, "ColorSpace", "CIELAB"},
        {"unknown photometric", {le.Short(0x0106, {7})}, "ColorSpace", ""},
        {"reduced image", {le.Long(0x00FE, {1})}, "Type", "Thumbnail"},
        {"page", {le.Long(0x00FE, {2})}, "Type", ""},
        {"JPEG compression", {le.Short(0x0103, {7})}, "Format", "JPEG"},
        {"Deflate", {le.Short(0x0103, {32946})}, "Compression_Mode", "Lossless"},
        {"LZMA2", {le.Short(0x0103, {34925})}, "Compression_Mode", "Lossless"},
        {"Zstd", {le.Short(0x0103, {50000})}, "Compression_Mode", "Lossless"},
        {"JPEG is lossy", {le.Short(0x0103, {7})}, "Compression_Mode", "Lossy"},
        {"unknown compression", {le.Short(0x0103, {12345})}, "Format", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        Tiff_Run run;
        run.Run(File_Of(true, c.Entries));
        ASSERT_TRUE(run.Parser.Is_Accepted());
        EXPECT_EQ(run.Field(StreamKind::Image, c.Field), c.Value);
    }
}

TEST(Tiff, FormatByteOrderAndSoftware) {
    for (const bool little : {true, false}) {
        SCOPED_TRACE(little);
        const Block b(little);
        Tiff_Run run;
        run.Run(File_Of(little, {b.Short(0x0100, {640}), b.Short(0x0101, {480}), Block::Ascii(0x0131, "Writer 2")}));
        EXPECT_EQ(run.Field(StreamKind::General, "Format"), "TIFF");
        EXPECT_EQ(run.Field(StreamKind::General, "Encoded_Application_Name"), "Writer 2");
        EXPECT_EQ(run.Field(StreamKind::Image, "Width"), "640");
        EXPECT_EQ(run.Field(StreamKind::Image, "Height"), "480");
        EXPECT_EQ(run.Field(StreamKind::Image, "Format_Settings_Endianness"), little ? "Little" : "Big");
    }

    const Block b(true);
    Tiff_Run dng;
    dng.Run(File_Of(true, {b.Bytes_Of(0x0131, 2, std::string("Camera\0", 7)),
                           b.Bytes_Of(0xC612, 1, std::string("\x01\x04\x00\x00", 4))}));
    EXPECT_EQ(dng.Field(StreamKind::General, "Format"), "DNG");
    EXPECT_EQ(dng.Field(StreamKind::General, "DNGVersion"), "1.4.0.0");
    // Only a TIFF names its software as the application name; the Exif step still fills the application.
    EXPECT_EQ(dng.Field(StreamKind::General, "Encoded_Application_Name"), "");
    EXPECT_EQ(dng.Field(StreamKind::General, "Encoded_Application"), "Camera");
}

// IFD0 with a Sub IFD, then three directories in its chain: IFD0, the Sub IFD and the pages are image streams, in
// that order; the reduced-resolution copy in the chain is not a page.
TEST(Tiff, SubDirectoriesAndChain) {
    Block b(false);
    const std::uint32_t sub = b.Directory({b.Short(0x0100, {4000}), b.Short(0x0101, {3000})});
    const std::uint32_t third = b.Directory({b.Short(0x0100, {32}), b.Short(0x0101, {24})});
    const std::uint32_t reduced = b.Directory({b.Long(0x00FE, {1}), b.Short(0x0100, {8})}, third);
    const std::uint32_t second = b.Directory({b.Long(0x00FE, {2}), b.Short(0x0100, {16})}, reduced);
    const std::uint32_t ifd0 =
        b.Directory({b.Long(0x00FE, {1}), b.Short(0x0100, {256}), b.Long(0x014A, {sub})}, second);
    b.First_Directory(ifd0);
    Tiff_Run run;
    run.Run(b.Bytes);
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Image), 4u);
    EXPECT_EQ(run.Field(StreamKind::Image, "Width", 0), "256");
    EXPECT_EQ(run.Field(StreamKind::Image, "Type", 0), "Thumbnail");
    EXPECT_EQ(run.Field(StreamKind::Image, "Width", 1), "4000");
    EXPECT_EQ(run.Field(StreamKind::Image, "Height", 1), "3000");
    EXPECT_EQ(run.Field(StreamKind::Image, "Width", 2), "16");
    EXPECT_EQ(run.Field(StreamKind::Image, "Type", 2), "");
    EXPECT_EQ(run.Field(StreamKind::Image, "Width", 3), "32");
    EXPECT_EQ(run.Field(StreamKind::Image, "Format_Settings_Endianness", 3), "Big");
}

// A scanned document: five pages of 10 to 50 pixels, each written as ImageMagick does (the strip, then the
// directory), read whole and in small buffers reached by jumps.
TEST(Tiff, EveryPageOfTheChain) {
    Block b(true);
    std::uint32_t previous_next = 0;
    for (std::uint16_t side = 10; side <= 50; side += 10) {
        const auto strip = static_cast<std::uint32_t>(b.Bytes.size());
        b.Bytes += std::string(std::size_t{side} * side, '\x80');
        const std::uint32_t directory =
            b.Directory({b.Short(0x0100, {side}), b.Short(0x0101, {side}), b.Short(0x0106, {1}),
                         b.Long(0x0111, {strip}), b.Long(0x0117, {std::uint32_t{side} * side}),
                         b.Short(0x0129, {static_cast<std::uint16_t>(side / 10 - 1), 5})});
        if (previous_next == 0)
            b.First_Directory(directory);
        else
            b.Patch_U32(previous_next, directory);
        previous_next = b.Next_Field;
    }
    for (const std::size_t chunk : {std::size_t{0}, std::size_t{64}}) {
        SCOPED_TRACE(chunk);
        Tiff_Run run;
        if (chunk == 0)
            run.Run(b.Bytes);
        else
            run.Run(b.Bytes, orbicle::No_Value, chunk);
        ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Image), 5u);
        for (std::uint64_t k = 0; k < 5; ++k) {
            EXPECT_EQ(run.Field(StreamKind::Image, "Width", k), std::to_string(10 * (k + 1)));
            EXPECT_EQ(run.Field(StreamKind::Image, "Height", k), std::to_string(10 * (k + 1)));
            EXPECT_EQ(run.Field(StreamKind::Image, "ColorSpace", k), "Y");
        }
        EXPECT_EQ(run.Field(StreamKind::General, "IsTruncated"), "");
    }

    // A partial download cut inside the last page's strip: the last directory is lost, and the file is short.
    Tiff_Run cut;
    cut.Run(b.Bytes.substr(0, b.Bytes.size() - 200));
    EXPECT_EQ(cut.Parser.Count_Streams(StreamKind::Image), 4u);
    EXPECT_EQ(cut.Field(StreamKind::General, "IsTruncated"), "Yes");
}

// A chain that runs on and on is read up to the most Image streams a source holds, and says so.
TEST(Tiff, LongChainIsBounded) {
    Block b(true);
    b.First_Directory(b.Directory({b.Short(0x0100, {1})}));
    for (std::uint32_t k = 0; k < 4200; ++k) {
        const std::uint32_t next_field = b.Next_Field;
        b.Patch_U32(next_field, b.Directory({b.Short(0x0100, {static_cast<std::uint16_t>(k + 2)})}));
    }
    Tiff_Run run;
    run.Run(b.Bytes);
    ASSERT_TRUE(run.Parser.Is_Finished());
    EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Image), 4096u);
    EXPECT_EQ(run.Field(StreamKind::Image, "Width", 4095), "4096");
    EXPECT_NE(run.All_Fields().find("TIFF has more than 4096 pages, the rest are not read"), std::string::npos);
}

TEST(Tiff, FileCutInsideItsLastStrip) {
    Block b(true);
    b.First_Directory(b.Directory({b.Long(0x0111, {400, 200}), b.Long(0x0117, {250, 100})}));
    b.Place(599, std::string(1, '\x55'));
    ASSERT_EQ(b.Bytes.size(), 600u);
    Tiff_Run run;
    run.Run(b.Bytes);
    EXPECT_EQ(run.Field(StreamKind::General, "IsTruncated"), "Yes");
    const std::string fields = run.All_Fields();
    EXPECT_NE(fields.find("File size is less than expected size (actual 600"), std::string::npos) << fields;
    EXPECT_NE(fields.find("expected 650,"), std::string::npos) << fields;

    // The same file whole.
    b.Place(649, std::string(1, '\x55'));
    Tiff_Run whole;
    whole.Run(b.Bytes);
    EXPECT_EQ(whole.Field(StreamKind::General, "IsTruncated"), "");
    EXPECT_EQ(whole.All_Fields().find("less than expected"), std::string::npos);
}

TEST(Tiff, RefusedHeaders) {
    const std::string body(64, '\0');
    const struct {
        const char* Label;
        std::string Bytes;
    } cases[] = {
        {"directory offset 0", std::string("II*\0\0\0\0\0", 8) + body},
        {"directory offset 4", std::string("II*\0\4\0\0\0", 8) + body},
        {"directory beyond the file", std::string("MM\0*\0\0\1\0", 8) + body},
        {"seven bytes", std::string("II*\0\x08\0\0", 7)},
        {"no byte-order mark", std::string("IM*\0\x08\0\0\0", 8) + body},
        {"BigTIFF", std::string("II+\0\x08\0\0\0", 8) + body},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        Tiff_Run run;
        run.Run(c.Bytes);
        EXPECT_FALSE(run.Parser.Is_Accepted());
        EXPECT_TRUE(run.Parser.Is_Finished());
    }
}

// Directories that point back at themselves or at each other are read once each, and the walk ends.
TEST(Tiff, DirectoriesPointingAtEachOther) {
    Block b(true);
    const std::uint32_t first = b.Directory({b.Short(0x0100, {10})});
    const std::uint32_t first_next = b.Next_Field;
    const std::uint32_t second = b.Directory({b.Short(0x0100, {20}), b.Long(0x014A, {first, first})}, first);
    b.Patch_U32(first_next, second);
    b.First_Directory(first);
    Tiff_Run run;
    run.Run(b.Bytes, orbicle::No_Value, 16);
    ASSERT_TRUE(run.Parser.Is_Finished());
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Image), 2u);
    EXPECT_EQ(run.Field(StreamKind::Image, "Width", 0), "10");
    EXPECT_EQ(run.Field(StreamKind::Image, "Width", 1), "20");
    EXPECT_NE(run.All_Fields().find("TIFF next-directory chain returns to the directory at offset 8, the chain ends"),
              std::string::npos)
        << run.All_Fields();

    Block self(false);
    const std::uint32_t only = self.Directory({self.Short(0x0100, {30})});
    self.Patch_U32(self.Next_Field, only);
    self.First_Directory(only);
    Tiff_Run loop;
    loop.Run(self.Bytes);
    ASSERT_TRUE(loop.Parser.Is_Finished());
    EXPECT_EQ(loop.Parser.Count_Streams(StreamKind::Image), 1u);
}

// ffmpeg's directory lies after the strips and its values after it: read in small buffers, each is reached by a jump.
TEST(Tiff, SmallBuffers) {
    const std::string bytes = trelvox_test::Read_Fixture("rgb_raw.tif");
    for (const std::size_t chunk : {16u, 100u, 4096u}) {
        SCOPED_TRACE(chunk);
        Tiff_Run run;
        run.Run(bytes, orbicle::No_Value, chunk);
        EXPECT_EQ(run.Field(StreamKind::Image, "Width"), "64");
        EXPECT_EQ(run.Field(StreamKind::Image, "BitDepth"), "8");
        EXPECT_EQ(run.Field(StreamKind::Image, "Density/String"), "72 dpi");
        EXPECT_EQ(run.Field(StreamKind::General, "IsTruncated"), "");
    }
    // Read once from its start (a pipe), the jumps go forward only: the directory's own values are read, those
    // written before it (the resolutions) cannot be, and the parse still ends.
    Tiff_Run once;
    once.Run_Once(bytes, 512);
    EXPECT_TRUE(once.Parser.Is_Finished());
    EXPECT_EQ(once.Field(StreamKind::Image, "Width"), "64");
    EXPECT_EQ(once.Field(StreamKind::Image, "ColorSpace"), "RGB");
    EXPECT_EQ(once.Field(StreamKind::Image, "Density_X"), "");
}

// Like ffmpeg's files, the strips come first and the directory at the end; the Exif directory, its maker note and
// an IFD1 JPEG thumbnail lie far apart. Only the buffers holding them are read.
TEST(Tiff, LargeFileIsReadByJumps) {
    const trelvox_test::Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    const std::string jpeg = trelvox_test::Read_Fixture("j420.jpg");
    constexpr std::uint32_t Size = 200000000;
    constexpr std::uint32_t Sub_At = 30000000, Exif_At = 60000000, Thumbnail_At = 120000000, Ifd0_At = Size - 4096;

    // Directories whose values are all in their entries or at offsets given here, so that they can be written
    // anywhere.
    const auto directory = [](const std::vector<Entry>& entries, std::uint32_t next) {
        Block d(true);
        d.Bytes.clear();
        d.Directory(entries, next);
        return d.Bytes;
    };
    const Block le(true);
    Entry date = Block::Ascii(0x9003, "2024:03:05 07:08:09");
    date.Offset = Exif_At + 64;
    // A Nikon maker note: identifier, version, 2 bytes, then a TIFF header whose offsets count from it.
    Block nikon_tiff(true);
    nikon_tiff.First_Directory(nikon_tiff.Directory({nikon_tiff.Short(0x001E, {2}), nikon_tiff.Short(0x0022, {5})}));
    Entry note = Block::Bytes_Of(0x927C, 7, std::string("Nikon\0\2\x10\0\0", 10) + nikon_tiff.Bytes);
    note.Offset = Exif_At + 128;
    const std::string exif = directory({date, note}, 0);
    const std::uint32_t strips_at = 8;
    const std::string ifd0 =
        directory({le.Short(0x0100, {8000}), le.Short(0x0101, {6000}), le.Short(0x0102, {8}), le.Short(0x0106, {2}),
                   le.Long(0x0111, {strips_at}), le.Long(0x0117, {Ifd0_At - strips_at}), le.Long(0x014A, {Sub_At}),
                   le.Long(0x8769, {Exif_At})},
                  Ifd0_At + 2 + 12 * 8 + 4);
    // The second directory of the chain is a page unless it is marked as a reduced-resolution copy.
    const std::string ifd1 = directory({le.Long(0x00FE, {1}), le.Short(0x0103, {6}), le.Long(0x0201, {Thumbnail_At}),
                                        le.Long(0x0202, {static_cast<std::uint32_t>(jpeg.size())})},
                                       0);

    const std::string path = folder.Path + "/large.tif";
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << std::string("II*\0", 4) << le.U32(Ifd0_At);
        file.seekp(Sub_At);
        file << directory({le.Short(0x0100, {4000})}, 0);
        file.seekp(Exif_At);
        file << exif;
        file.seekp(Exif_At + 64);
        file << date.Value;
        file.seekp(Exif_At + 128);
        file << note.Value;
        file.seekp(Thumbnail_At);
        file << jpeg;
        file.seekp(Ifd0_At);
        file << ifd0 << ifd1;
        file.seekp(Size - 1);
        file << '\0';
    }
    Tiff_Run run;
    run.Run_File(path, 0x10000);
    EXPECT_LT(run.Bytes_Fed, 1024U * 1024U);
    EXPECT_EQ(run.Field(StreamKind::General, "Format"), "TIFF");
    EXPECT_EQ(run.Field(StreamKind::General, "IsTruncated"), "");
    EXPECT_NE(run.Field(StreamKind::General, "Recorded_Date"), "");
    EXPECT_EQ(run.Field(StreamKind::General, "Active_D-Lighting"), "High");
    EXPECT_EQ(run.Field(StreamKind::Image, "colour_primaries", 0), "Adobe RGB");
    // IFD0, the Sub IFD, then the thumbnail.
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Image), 3u);
    EXPECT_EQ(run.Field(StreamKind::Image, "Width", 0), "8000");
    EXPECT_EQ(run.Field(StreamKind::Image, "ColorSpace", 0), "RGB");
    EXPECT_EQ(run.Field(StreamKind::Image, "Width", 1), "4000");
    EXPECT_EQ(run.Field(StreamKind::Image, "Type", 2), "Thumbnail");
    EXPECT_EQ(run.Field(StreamKind::Image, "Format", 2), "JPEG");
    EXPECT_EQ(run.Field(StreamKind::Image, "Width", 2), "64");
}

} // namespace tiff_test
