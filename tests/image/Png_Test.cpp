// PNG, APNG, MNG and JNG: the committed pictures and animations through the list interface, one table of built
// chunk layouts (structure and size accounting), one of textual and colour chunks, the hexadecimal raw profiles,
// bounded inflation, PNG pictures carried by QuickTime tracks, covers and ID3v2 tags, and damaged chunks.
#include "parsers/image/File_Png.h"

#include "core/AnalysisList.h"
#include "support/Parser_Run.h"
#include "support/Png_Writer.h"
#include "support/Scratch_Folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace png_test {

using orbicle::File_Png;
using orbicle::StreamKind;
using Png_Run = trelvox_test::Container_Run<File_Png>;

namespace {

// Fields, options and paths go through the list interface as wide strings, so each UTF-8 literal
// is decoded here first. The parser runs use Field below instead, which takes a plain name.
vosk::WideString W(const std::string& text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

using png_writer::Be16;
using png_writer::Be32;
using png_writer::Chunk;
using png_writer::Deflate;
using png_writer::Idat;
using png_writer::Iend;
using png_writer::Ihdr;

// Signature, IHDR, the chunks before the image data, IDAT, the chunks after it, IEND.
std::string Png(const std::string& before, const std::string& after = {}) {
    // Ihdr() without arguments describes the picture the tables count on: 64 pixels wide, RGB, 8
    // bits per sample. Changing those defaults would break the Width checks that run after every
    // textual and colour case, and the BitDepth of the mixed sBIT case.
    return png_writer::Signature + Ihdr() + before + Idat + after + Iend;
}

// Builds the 26 data bytes of a frame control chunk: sequence number, width, height, two offsets,
// the delay as numerator and denominator in seconds, then a zero disposal and a zero blend byte.
// The sequence number is 0 in every chunk made here, so layouts with two of them do not count
// upwards. Fctl(1, 25) is a frame of 1/25 s, or 40 ms.
std::string Fctl(unsigned delay_num, unsigned delay_den) {
    return Chunk("fcTL", Be32(0) + Be32(64) + Be32(48) + Be32(0) + Be32(0) + Be16(delay_num) + Be16(delay_den) +
                             std::string(2, '\0'));
}

// Position selects the stream within its kind. It matters only where a kind has several streams,
// as with the gain map, which is Image 1.
std::string Field(File_Png& parser, StreamKind kind, const char* name, std::uint64_t position = 0) {
    return parser.Query_Field_By_Name(kind, position, name).Encode_Utf8();
}

// Gives two lowercase digits per byte without separators, so the result is exactly twice as long
// as the input. RawProfiles relies on that ratio for its case with too high a count.
std::string Hex(const std::string& bytes) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string text;
    for (const char c : bytes) {
        // The cast comes before the shift because plain char may be signed: the byte 0xE9 would
        // otherwise be negative and index outside Digits. As unsigned it gives 14 and 9, the text
        // "e9".
        text += Digits[static_cast<unsigned char>(c) >> 4];
        text += Digits[static_cast<unsigned char>(c) & 0x0F];
    }
    return text;
}

} // namespace

// All seven fixtures share one size, 64 by 48, and differ only in colour type and depth, so the
// table holds just the fields that change. The palette picture reports RGB, the colour space of
// its palette entries, and shows its index width in the packing text.
TEST(Png, CommittedPictures) {
    const struct {
        const char* Name;
        const char* Space;
        const char* Depth;
        const char* Packing;
    } cases[] = {
        {"rgb.png", "RGB", "8", "Linear"},         {"png-rgba.png", "RGBA", "8", "Linear"},
        {"png-gray.png", "Y", "8", "Linear"},      {"png-gray16be.png", "Y", "16", "Linear"},
        {"png-pal8.png", "RGB", "8", "Indexed-8"}, {"png-monob.png", "Y", "1", "Linear"},
        {"png-ya8.png", "YA", "8", "Linear"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // This guard has to exist before Open and live through the queries, so it is made anew in
        // each round and declared ahead of the list.
        const trelvox_test::Legacy_On legacy; // "Codec" is a legacy field
        orbicle::AnalysisList list;
        // Open returns the number of files taken in. The assertion stops the test if that is not
        // 1, because every query below addresses file 0.
        ASSERT_EQ(list.Open(W(std::string(TRELVOX_FIXTURES) + "/" + c.Name)), 1u);
        const auto get = [&list](StreamKind kind, const char* name) {
            return list.Get_Field(0, kind, 0, W(name)).Encode_Utf8();
        };
        EXPECT_EQ(get(StreamKind::General, "Format"), "PNG");
        ASSERT_EQ(list.Get_Stream_Count(0, StreamKind::Image), 1u);
        EXPECT_EQ(get(StreamKind::Image, "Format"), "PNG");
        EXPECT_EQ(get(StreamKind::Image, "Codec"), "PNG");
        EXPECT_EQ(get(StreamKind::Image, "Width"), "64");
        EXPECT_EQ(get(StreamKind::Image, "Height"), "48");
        EXPECT_EQ(get(StreamKind::Image, "ColorSpace"), c.Space);
        EXPECT_EQ(get(StreamKind::Image, "BitDepth"), c.Depth);
        EXPECT_EQ(get(StreamKind::Image, "Format_Settings_Packing"), c.Packing);
        EXPECT_EQ(get(StreamKind::Image, "PixelAspectRatio"), "1.000");
        EXPECT_EQ(get(StreamKind::Image, "Format_Compression"), "Deflate");
        // Only this fixture has its stream size pinned to a number; the size rules themselves are
        // exercised in ChunkLayouts and in the full parse test.
        if (std::string(c.Name) == "rgb.png") {
            EXPECT_EQ(get(StreamKind::Image, "StreamSize"), "469");
        }
    }

    // One more picture, for the colour description fields the table does not cover. Identity is
    // the matrix that goes with RGB samples, and 0.455 is 1/2.2 rounded to three decimals.
    orbicle::AnalysisList list;
    ASSERT_EQ(list.Open(W(std::string(TRELVOX_FIXTURES) + "/srgb.png")), 1u);
    const auto image = [&list](const char* name) {
        return list.Get_Field(0, StreamKind::Image, 0, W(name)).Encode_Utf8();
    };
    EXPECT_EQ(image("colour_primaries"), "BT.709");
    EXPECT_EQ(image("transfer_characteristics"), "sRGB/sYCC");
    EXPECT_EQ(image("matrix_coefficients"), "Identity");
    EXPECT_EQ(image("Gamma"), "0.455");
}

// The durations follow from frame count and rate: 2 frames at 25 per second last 80 ms, 3 last 120
// ms. The second fixture has the plain .png extension and is still reported as APNG.
TEST(Png, CommittedAnimations) {
    const struct {
        const char* Name;
        const char* Frames;
        const char* Duration;
        const char* Repeat;
    } cases[] = {
        {"anim.apng", "2", "80.000", "Unlimited"},
        {"anim3.png", "3", "120.000", "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        orbicle::AnalysisList list;
        ASSERT_EQ(list.Open(W(std::string(TRELVOX_FIXTURES) + "/" + c.Name)), 1u);
        const auto video = [&list](const char* name) {
            return list.Get_Field(0, StreamKind::Video, 0, W(name)).Encode_Utf8();
        };
        EXPECT_EQ(list.Get_Field(0, StreamKind::General, 0, W("Format")).Encode_Utf8(), "APNG");
        // An animation replaces the Image stream with a Video stream rather than adding to it, so
        // both counts are checked.
        EXPECT_EQ(list.Get_Stream_Count(0, StreamKind::Image), 0u);
        ASSERT_EQ(list.Get_Stream_Count(0, StreamKind::Video), 1u);
        EXPECT_EQ(video("Format"), "APNG");
        EXPECT_EQ(video("Width"), "64");
        EXPECT_EQ(video("FrameCount"), c.Frames);
        EXPECT_EQ(video("FrameRate"), "25.000");
        EXPECT_EQ(video("FrameRate_Mode"), "CFR");
        EXPECT_EQ(video("Duration"), c.Duration);
        EXPECT_EQ(video("RepeatCount"), c.Repeat);
    }
}

// Numbered pictures are one Video stream from 24 files on; the first file describes them all.
TEST(Png, NumberedFileSequence) {
    trelvox_test::Scratch_Folder folder;
    const std::string picture = trelvox_test::Read_Fixture("rgb.png");
    const std::vector<std::uint8_t> bytes(picture.begin(), picture.end());
    std::string first;
    // Writes p001.png to p024.png with identical content, exactly the smallest count that forms a
    // sequence. One file fewer would change the expected stream kind. The zero-padded numbers keep
    // the names equal in length.
    for (int k = 1; k <= 24; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "p%03d.png", k);
        const std::string path = folder.Write(name, bytes);
        // Only the first path is kept, since the other 23 files must be found from its name.
        if (k == 1) first = path;
    }
    orbicle::AnalysisList list;
    // The option must be set before Open, as the search for the following files happens while the
    // first one is opened.
    list.Set_Option(W("file_testcontinuousfilenames"), W("1"));
    ASSERT_EQ(list.Open(W(first)), 1u);
    ASSERT_EQ(list.Get_Stream_Count(0, StreamKind::Video), 1u);
    EXPECT_EQ(list.Get_Stream_Count(0, StreamKind::Image), 0u);
    const auto video = [&list](const char* name) {
        return list.Get_Field(0, StreamKind::Video, 0, W(name)).Encode_Utf8();
    };
    EXPECT_EQ(video("Format"), "PNG");
    EXPECT_EQ(video("FrameCount"), "24");
    EXPECT_EQ(video("ColorSpace"), "RGB");
    // The size covers the whole sequence: 24 times the bytes of one file, which is exact because
    // all copies are the same.
    EXPECT_EQ(video("StreamSize"), std::to_string(24 * picture.size()));
}

// Each case pairs the bytes of a whole file with the fields expected from one stream kind. The
// sizes are computed from the same builder calls as the bytes, so they follow any change in the
// builders, except for the JNG size, which depends on the JPEG fixture.
TEST(Png, ChunkLayouts) {
    // Two frames and a play count of 0. With this chunk before the image data the file is an
    // animation; the "acTL after IDAT" case puts the same chunk behind it and expects a still
    // picture.
    const std::string actl = Chunk("acTL", Be32(2) + Be32(0));
    const std::string jpeg = trelvox_test::Read_Fixture("j420.jpg");
    // The JHDR data is sixteen bytes of 1, which read as a width would give 0x01010101. The
    // expected width of 64 can therefore only come from the JPEG data in JDAT.
    const std::string jng =
        std::string("\x8BJNG\r\n\x1A\n", 8) + Chunk("JHDR", std::string(16, '\x01')) + Chunk("JDAT", jpeg) + Iend;
    // Seven 32-bit values: width 100, height 80, 25 ticks per second, layer count, frame count 10,
    // play time and profile. The sizes differ from the 64 by 48 of the embedded picture on purpose
    // of the check: Width 100 shows that the outer header wins.
    const std::string mhdr = Be32(100) + Be32(80) + Be32(25) + Be32(0) + Be32(10) + Be32(0) + Be32(0);
    // IEND closes only the embedded picture here; MEND closes the file. MHDR holds no sample
    // depth, so the expected BitDepth of 8 comes from the embedded IHDR.
    const std::string mng =
        std::string("\x8AMNG\r\n\x1A\n", 8) + Chunk("MHDR", mhdr) + Ihdr() + Idat + Iend + Chunk("MEND", "");
    // Twenty data bytes plus 12 for length, type and checksum make a chunk of 32 bytes, the number
    // subtracted in the "text not counted" case.
    const std::string text20 = Chunk("tEXt", std::string("Title\0", 6) + std::string(14, 'x'));
    // The case of the first type letter decides between ancillary and critical: abCd leaves
    // StreamSize empty, AbCd leaves it equal to the whole file. A zero delay denominator counts as
    // 100, so 1/0 is 10 ms, giving 100 frames per second and 20 ms for two frames. Delays of 1/25
    // and 1/50 give the minimum and maximum of a variable rate. A 4-bit indexed picture still has
    // BitDepth 8, that of its palette entries. An IHDR of 14 bytes instead of 13 yields no width,
    // yet the file stays a PNG.
    const struct {
        const char* Label;
        std::string Bytes;
        StreamKind Kind;
        std::vector<std::pair<const char*, std::string>> Fields; // of the stream of that kind
    } cases[] = {
        {"MNG", mng, StreamKind::Video, {{"Width", "100"}, {"Height", "80"}, {"FrameCount", "10"}, {"BitDepth", "8"}}},
        {"acTL after IDAT", Png("", actl), StreamKind::Image, {{"Format", "PNG"}, {"Width", "64"}}},
        {"VFR",
         Png(actl + Fctl(1, 25) + Fctl(1, 50)),
         StreamKind::Video,
         {{"FrameRate_Mode", "VFR"}, {"FrameRate_Minimum", "25.000"}, {"FrameRate_Maximum", "50.000"}}},
        {"zero denominator",
         Png(actl + Fctl(1, 0) + Fctl(1, 0)),
         StreamKind::Video,
         {{"FrameRate", "100.000"}, {"Duration", "20.000"}}},
        {"unknown ancillary", Png(Chunk("abCd", "x")), StreamKind::Image, {{"StreamSize", ""}}},
        {"unknown critical",
         Png(Chunk("AbCd", "x")),
         StreamKind::Image,
         {{"StreamSize", std::to_string(Png(Chunk("AbCd", "x")).size())}}},
        {"text not counted", Png(text20), StreamKind::Image, {{"StreamSize", std::to_string(Png(text20).size() - 32)}}},
        {"JNG",
         jng,
         StreamKind::Image,
         {{"Format", "JPEG"}, {"Width", "64"}, {"ChromaSubsampling", "4:2:0"}, {"StreamSize", "1476"}}},
        {"indexed 4",
         png_writer::Signature + Ihdr(64, 48, 4, 3) + Idat + Iend,
         StreamKind::Image,
         {{"Format_Settings_Packing", "Indexed-4"}, {"BitDepth", "8"}, {"ColorSpace", "RGB"}}},
        {"long IHDR",
         png_writer::Signature + Chunk("IHDR", std::string(14, '\x01')) + Idat + Iend,
         StreamKind::Image,
         {{"Width", ""}, {"Format", "PNG"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        // Below full parse speed: at full speed the framework takes every byte read as the stream's size.
        Png_Run run(0.5F);
        run.Run(c.Bytes);
        ASSERT_TRUE(run.Parser.Is_Accepted());
        for (const auto& [name, value] : c.Fields)
            EXPECT_EQ(Field(run.Parser, c.Kind, name), value) << name;
    }
    // The table looks at one stream kind per case, so the container names in the General stream
    // are checked by these two extra runs. The MNG run also shows that the embedded picture adds
    // no Image stream of its own.
    Png_Run mng_run;
    mng_run.Run(mng);
    EXPECT_EQ(Field(mng_run.Parser, StreamKind::General, "Format"), "MNG");
    EXPECT_EQ(mng_run.Parser.Count_Streams(StreamKind::Image), 0u);
    Png_Run jng_run;
    jng_run.Run(jng);
    EXPECT_EQ(Field(jng_run.Parser, StreamKind::General, "Format"), "JNG");
}

// The signature must be complete and match in all eight bytes: seven bytes fail, as does a wrong
// last byte (0x0B for 0x0A) or a first byte outside 0x89, 0x8A and 0x8B. The last case shows that
// acceptance depends on the signature alone, since no IHDR follows it.
TEST(Png, Recognition) {
    const struct {
        std::string Bytes;
        bool Accepted;
    } cases[] = {
        {png_writer::Signature.substr(0, 7), false},
        {std::string("\x89PNG\r\n\x1A\x0B", 8) + Iend, false},
        {std::string("\x8CPNG\r\n\x1A\n", 8) + Iend, false},
        {png_writer::Signature + Iend, true},
    };
    for (const auto& c : cases) {
        Png_Run run;
        run.Run(c.Bytes);
        EXPECT_EQ(run.Parser.Is_Accepted(), c.Accepted) << c.Bytes.size();
    }
}

// The gain-map image of a gdAT chunk is a second Image stream.
TEST(Png, GainMapImage) {
    // A complete PNG of its own, 32 by 24 in 8-bit grey. Size and colour space both differ from
    // the outer picture, so a field written to the wrong stream is noticed.
    const std::string inner = png_writer::Signature + Ihdr(32, 24, 8, 0) + Idat + Iend;
    Png_Run run;
    run.Run(Png("", Chunk("gdAT", inner)));
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Image), 2u);
    EXPECT_EQ(Field(run.Parser, StreamKind::Image, "Width", 0), "64");
    EXPECT_EQ(Field(run.Parser, StreamKind::Image, "Type", 1), "Gain map");
    EXPECT_EQ(Field(run.Parser, StreamKind::Image, "Width", 1), "32");
    EXPECT_EQ(Field(run.Parser, StreamKind::Image, "ColorSpace", 1), "Y");
}

TEST(Png, TextualAndColourChunks) {
    const std::string icc = trelvox_test::Read_Fixture("gray.icc");
    // Chromaticities are in steps of 0.00002 and luminances in steps of 0.0001 cd/m². Thus 35400
    // is a red x of 0.708, 15635 a white x of 0.3127, and the last two values are a peak of 1000
    // cd/m² and a minimum of 0.0001. The data is 24 bytes: eight 16-bit values and two 32-bit
    // ones.
    const std::string mdcv = Be16(35400) + Be16(14600) + Be16(8500) + Be16(39850) + Be16(6550) + Be16(2300) +
                             Be16(15635) + Be16(16450) + Be32(10000000) + Be32(1);
    // Literals with zero bytes need an explicit length, or they would end at the first zero:
    // "Author", a zero and "Ann" are 10 bytes. Values worth tracing: cICP 9, 16, 9, 1 is BT.2020
    // primaries, PQ and full range. cLLI counts in 0.0001 cd/m², so 10005000 is 1000.5 and rounds
    // to 1001, while 4999 rounds to 0 and gives no value. pHYs has 2835 pixels per metre across
    // and 5670 down, so a pixel is twice as wide as high. sBIT changes BitDepth only when its
    // values agree. HDR10 is expected with 10 bits, PQ, BT.2020 and mastering data together.
    const struct {
        const char* Label;
        std::string Chunks;
        StreamKind Kind;
        const char* Name;
        const char* Value;
    } cases[] = {
        {"Author", Chunk("tEXt", std::string("Author\0Ann", 10)), StreamKind::General, "Performer", "Ann"},
        {"Software", Chunk("tEXt", std::string("Software\0Tool 1", 15)), StreamKind::General, "Encoded_Application",
         "Tool 1"},
        {"Created with", Chunk("tEXt", std::string("Comment\0Created with GIMP", 25)), StreamKind::General,
         "Encoded_Application", "GIMP"},
        {"Created with, no comment", Chunk("tEXt", std::string("Comment\0Created with GIMP", 25)), StreamKind::General,
         "Comment", ""},
        {"iTXt", Chunk("iTXt", std::string("Title\0\0\0fr\0Titre\0Bonjour", 25)), StreamKind::General, "Title",
         "(fr)Bonjour"},
        {"zTXt", Chunk("zTXt", std::string("Title\0\0", 7) + Deflate("Compressed title")), StreamKind::General, "Title",
         "Compressed title"},
        {"iTXt compressed", Chunk("iTXt", std::string("Title\0\1\0\0\0", 10) + Deflate("Caf\xC3\xA9")),
         StreamKind::General, "Title", "Caf\xC3\xA9"},
        {"zTXt unknown method", Chunk("zTXt", std::string("Title\0\1", 7) + Deflate("x")), StreamKind::General, "Title",
         ""},
        {"keyword without end", Chunk("tEXt", "Title"), StreamKind::General, "Title", ""},
        {"iCCP", Chunk("iCCP", std::string("grey\0\0", 6) + Deflate(icc)), StreamKind::Image, "ColorSpace_ICC", "Y"},
        {"iCCP keeps colour space", Chunk("iCCP", std::string("grey\0\0", 6) + Deflate(icc)), StreamKind::Image,
         "ColorSpace", "RGB"},
        {"cICP", Chunk("cICP", std::string{9, 16, 9, 1}), StreamKind::Image, "transfer_characteristics", "PQ"},
        {"cICP primaries", Chunk("cICP", std::string{9, 16, 9, 1}), StreamKind::Image, "colour_primaries", "BT.2020"},
        {"cICP range", Chunk("cICP", std::string{9, 16, 9, 1}), StreamKind::Image, "colour_range", "Full"},
        {"mDCV", Chunk("mDCV", mdcv), StreamKind::Image, "HDR_Format", "SMPTE ST 2086"},
        {"mDCV compatibility",
         Chunk("sBIT", std::string{10, 10, 10}) + Chunk("cICP", std::string{9, 16, 9, 1}) + Chunk("mDCV", mdcv),
         StreamKind::Image, "HDR_Format_Compatibility", "HDR10"},
        // Whole candelas per square metre, as the video parsers give them.
        {"cLLI", Chunk("cLLI", Be32(10000000) + Be32(4000000)), StreamKind::Image, "MaxCLL", "1000"},
        {"cLLI average", Chunk("cLLI", Be32(10000000) + Be32(4000000)), StreamKind::Image, "MaxFALL", "400"},
        {"cLLI rounded", Chunk("cLLI", Be32(10005000) + Be32(4000000)), StreamKind::Image, "MaxCLL", "1001"},
        {"cLLI below one", Chunk("cLLI", Be32(4999) + Be32(4000000)), StreamKind::Image, "MaxCLL", ""},
        {"pHYs", Chunk("pHYs", Be32(2835) + Be32(5670) + std::string(1, '\1')), StreamKind::Image, "PixelAspectRatio",
         "2.000"},
        {"sBIT mixed", Chunk("sBIT", std::string{5, 6, 5}), StreamKind::Image, "BitDepth", "8"},
        {"sBIT equal", Chunk("sBIT", std::string{5, 5, 5}), StreamKind::Image, "BitDepth", "5"},
        {"tIME", Chunk("tIME", Be16(2024) + std::string{3, 5, 7, 8, 9}), StreamKind::General, "Encoded_Date",
         "2024-03-05 07:08:09 UTC"},
        {"tIME month 0", Chunk("tIME", Be16(2024) + std::string{0, 5, 7, 8, 9}), StreamKind::General, "Encoded_Date",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        Png_Run run;
        run.Run(Png(c.Chunks));
        EXPECT_EQ(Field(run.Parser, c.Kind, c.Name), c.Value);
        // The width is checked in every case, so a chunk that yields nothing, such as a tIME with
        // month 0, must still leave the picture's own fields intact.
        EXPECT_EQ(Field(run.Parser, StreamKind::Image, "Width"), "64");
    }
}

// A raw profile is a text chunk whose value is a line feed, the profile type, a line feed, the
// byte count, a line feed and the bytes in hexadecimal. Success is seen from outside: the title
// "Sunset" from the XMP reaches the General stream, or Title stays empty.
TEST(Png, RawProfiles) {
    const std::string xmp = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                            "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
                            "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title><rdf:Alt><rdf:li "
                            "xml:lang=\"x-default\">Sunset</rdf:li></rdf:Alt></dc:title></rdf:Description></rdf:RDF>"
                            "</x:xmpmeta>";
    const auto profile = [](const std::string& type, const std::string& body) {
        // The zero that ends the keyword is added as a one-character string, because appending the
        // literal "\0" would add nothing.
        return Chunk("tEXt", "Raw profile type " + type + std::string(1, '\0') + body);
    };
    const std::string hex = Hex(xmp);
    const std::string count = std::to_string(xmp.size());
    // The good case breaks the digits after 60 characters, so line feeds within them must be
    // skipped. The count case states hex.size() bytes, which would need twice the digits present.
    // The "zz" case replaces two digits and keeps the length, so only the invalid characters can
    // cause the refusal. The last case carries the XMP as plain iTXt; its 22 bytes are a
    // 17-character keyword, the keyword's end, two compression bytes and two empty strings.
    const struct {
        const char* Label;
        std::string Chunks;
        const char* Title;
    } cases[] = {
        {"xmp", profile("xmp", "\nxmp\n" + count + "\n" + hex.substr(0, 60) + "\n" + hex.substr(60)), "Sunset"},
        {"count above half the data", profile("xmp", "\nxmp\n" + std::to_string(hex.size()) + "\n" + hex), ""},
        {"not hexadecimal", profile("xmp", "\nxmp\n" + count + "\n" + hex.substr(0, 10) + "zz" + hex.substr(12)), ""},
        {"no leading line feed", profile("xmp", "xmp\n" + count + "\n" + hex), ""},
        {"XMP keyword", Chunk("iTXt", std::string("XML:com.adobe.xmp\0\0\0\0\0", 22) + xmp), "Sunset"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        Png_Run run;
        run.Run(Png(c.Chunks));
        EXPECT_EQ(Field(run.Parser, StreamKind::General, "Title"), c.Title);
    }

    // The decoder gives all bytes asked for or none. 45 78 69 66 spells "Exif" with the line feed
    // skipped; seven digits make only three and a half of four bytes, so the result is empty
    // rather than cut. Digits of either case are accepted.
    const struct {
        std::string Text;
        std::uint64_t Count;
        std::string Bytes;
    } decodes[] = {
        {"4578\n6966", 4, "Exif"}, {"4578696", 4, ""}, {"45x8", 2, ""}, {"0aFf", 2, "\x0A\xFF"}, {"", 0, ""},
    };
    for (const auto& d : decodes)
        EXPECT_EQ(orbicle::Decode_Hex_Profile_Data(d.Text.data(), d.Text.size(), d.Count), d.Bytes) << d.Text;
    // Colour type 3 names the index width, other defined types are linear, and type 5, which PNG
    // does not define, gives an empty text.
    EXPECT_EQ(orbicle::Build_Png_Packing_Text(3, 2), "Indexed-2");
    EXPECT_EQ(orbicle::Build_Png_Packing_Text(6, 16), "Linear");
    EXPECT_EQ(orbicle::Build_Png_Packing_Text(5, 8), "");
}

// Compressed chunks inflate to at most 64 MiB each (a profile to 16 MiB) and 128 MiB for the whole analysis; the
// rest are skipped with one message and keep an empty value.
TEST(Png, BoundedInflation) {
    // The 80 MiB text is above the 64 MiB limit for one chunk, so each copy is cut by a limit. The
    // total is used up in file order: the profile takes 16 MiB, Key0 takes 64, and 128 - 80 leaves
    // 48 for Key1 and nothing for Key2. Moving the iCCP chunk or changing any size shifts these
    // numbers.
    const std::string bomb = Deflate(std::string(80u << 20, 'a'));
    std::string chunks = Chunk("iCCP", std::string("big\0\0", 5) + Deflate(std::string(20u << 20, '\0')));
    for (int k = 0; k < 3; ++k)
        chunks += Chunk("zTXt", "Key" + std::to_string(k) + std::string("\0\0", 2) + bomb);
    Png_Run run;
    run.Run(Png(chunks));
    EXPECT_EQ(run.Parser.Query_Field_By_Name(StreamKind::General, 0, "Key0").size(), 64u << 20);
    EXPECT_EQ(run.Parser.Query_Field_By_Name(StreamKind::General, 0, "Key1").size(), 48u << 20);
    EXPECT_EQ(Field(run.Parser, StreamKind::General, "Key2"), "");
    // Using up the inflation limit must not cost the picture its header fields.
    EXPECT_EQ(Field(run.Parser, StreamKind::Image, "Width"), "64");
}

// A full parse gives the picture the bytes of all its chunks, however the file is read: whole, in buffers that
// cut the image data chunks (passed by a seek, or read on as from a pipe), or by the file reader, also when the
// last chunk runs to the end of the file (no IEND).
TEST(Png, FullParseCountsEveryChunkHoweverTheFileIsRead) {
    std::string body = png_writer::Signature + Ihdr();
    // Chunk data grows from 1000 to 4783 bytes, so chunk borders fall at changing places within
    // the buffers. With signature, IHDR and IEND the file has 116185 bytes.
    for (std::size_t k = 0; k < 40; ++k)
        body += Chunk("IDAT", std::string(1000 + 97 * k, static_cast<char>(k)));
    for (const std::string& bytes : {body + Iend, body}) {
        const std::string size = std::to_string(bytes.size());
        // 0x40000 holds the whole file at once. A buffer of 997 bytes is smaller than any IDAT
        // chunk here, so each of them is cut at least once; 4096 mixes whole and cut chunks.
        for (const std::size_t chunk : {std::size_t{0x40000}, std::size_t{4096}, std::size_t{997}}) {
            SCOPED_TRACE(size + " bytes in buffers of " + std::to_string(chunk));
            Png_Run seeking;
            seeking.Run(bytes, orbicle::No_Value, chunk);
            EXPECT_EQ(Field(seeking.Parser, StreamKind::Image, "StreamSize"), size);
            Png_Run reading_on;
            reading_on.Run_Once(bytes, chunk);
            EXPECT_EQ(Field(reading_on.Parser, StreamKind::Image, "StreamSize"), size);
        }
        // Declared before the list, so the folder outlives it and the file is still there while
        // the list is in use.
        const trelvox_test::Scratch_Folder folder;
        const std::string path = folder.Write("large.png", std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        orbicle::AnalysisList list;
        // StreamSize equals the file size only at full parse speed, so the speed is raised before
        // Open. The empty text returned means that the option was taken.
        EXPECT_EQ(list.Set_Option(u"File_ParseSpeed", u"1"), u"");
        ASSERT_EQ(list.Open(W(path)), 1u);
        EXPECT_EQ(list.Get_Field(0, StreamKind::Image, 0, W("StreamSize")).Encode_Utf8(), size);
    }
}

// Random chunk lengths, absurd sizes and cut chunks end without a crash or an over-read.
TEST(Png, DamagedChunks) {
    // A length of 0xFFFFFFFF plus the 12 framing bytes wraps to 11 in 32 bits, so the first two
    // cases need wider sums. The iCCP data has a valid zlib header followed by 0xFF, a reserved
    // block type. The picture in gdAT claims far more than its carrier holds. Then come chunks too
    // short for their layouts (2 bytes of fcTL's 26), and an IHDR that ends after 7 of its 13 data
    // bytes.
    const std::string cases[] = {
        png_writer::Signature + Be32(0xFFFFFFFF) + "IDAT" + std::string(100, '\x01'),
        png_writer::Signature + Be32(0xFFFFFFFF) + "tEXt" + std::string(100, '\x01'),
        png_writer::Signature + Ihdr() + Chunk("iCCP", std::string("n\0\0\x78\x9C\xFF\xFF", 7)) + Iend,
        png_writer::Signature + Ihdr() + Chunk("gdAT", png_writer::Signature + Be32(0xFFFFFFF0) + "IHDR") + Iend,
        png_writer::Signature + Ihdr() + Chunk("fcTL", "ab") + Chunk("MHDR", "x") + Chunk("JDAT", "xyz"),
        png_writer::Signature + Ihdr().substr(0, 15),
    };
    for (const std::string& bytes : cases) {
        Png_Run run;
        run.Run(bytes);
        // Acceptance is the one result asserted, as every case starts with a whole signature;
        // beyond that, reaching this line is the test.
        EXPECT_TRUE(run.Parser.Is_Accepted());
    }
}

// The same parser runs inside other containers. In the movie its fields land in the Video stream
// of the track, while the tag picture and the cover each become an Image stream of the audio file.
TEST(Png, CarriedPictures) {
    orbicle::AnalysisList movie;
    ASSERT_EQ(movie.Open(W(std::string(TRELVOX_FIXTURES) + "/png.mov")), 1u);
    EXPECT_EQ(movie.Get_Field(0, StreamKind::Video, 0, W("ColorSpace")).Encode_Utf8(), "RGB");
    EXPECT_EQ(movie.Get_Field(0, StreamKind::Video, 0, W("BitDepth")).Encode_Utf8(), "8");

    orbicle::AnalysisList tag;
    ASSERT_EQ(tag.Open(W(std::string(TRELVOX_FIXTURES) + "/id3v24-apic.mp3")), 1u);
    ASSERT_EQ(tag.Get_Stream_Count(0, StreamKind::Image), 1u);
    EXPECT_EQ(tag.Get_Field(0, StreamKind::Image, 0, W("Format")).Encode_Utf8(), "PNG");
    EXPECT_EQ(tag.Get_Field(0, StreamKind::Image, 0, W("Width")).Encode_Utf8(), "16");

    orbicle::AnalysisList cover;
    ASSERT_EQ(cover.Open(W(std::string(TRELVOX_FIXTURES) + "/pngcover.m4a")), 1u);
    ASSERT_EQ(cover.Get_Stream_Count(0, StreamKind::Image), 1u);
    EXPECT_EQ(cover.Get_Field(0, StreamKind::Image, 0, W("Format")).Encode_Utf8(), "PNG");
    EXPECT_EQ(cover.Get_Field(0, StreamKind::Image, 0, W("Width")).Encode_Utf8(), "16");
    // This is the size of the picture alone, not of the file that carries it.
    EXPECT_EQ(cover.Get_Field(0, StreamKind::Image, 0, W("StreamSize")).Encode_Utf8(), "101");
}

} // namespace png_test
