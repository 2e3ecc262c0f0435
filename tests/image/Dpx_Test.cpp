// DPX and Cineon: the committed ffmpeg pictures through the list interface (both byte orders, a numbered sequence),
// one table of built DPX headers (dates, pixel ratios, frame rates, odd and wrapping lengths), built Cineon headers
// in both byte orders, the date conversion, and a large file described from its headers alone.
#include "parsers/image/File_Dpx.h"

#include "core/AnalysisList.h"
#include "support/Parser_Run.h"
#include "support/Scratch_Folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace dpx_test {

using orbicle::File_Dpx;
using orbicle::StreamKind;
using Dpx_Run = trelvox_test::Container_Run<File_Dpx>;

namespace {

// The list interface takes its paths, options and field names as wide strings.
vosk::WideString W(const std::string& text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

// Writes numbers into a header in one byte order.
struct Writer {
    // Must already have its full size: the number writers index into it and never extend it.
    std::string Bytes;
    bool Little = false;

    void Put32(std::size_t at, std::uint32_t value) {
        // The shift binds tighter than the mask, so one byte is selected per step. 2048 becomes 00
        // 00 08 00 in big-endian order and 00 08 00 00 in little-endian order.
        for (int k = 0; k < 4; ++k)
            Bytes[at + k] = static_cast<char>(value >> (Little ? 8 * k : 24 - 8 * k) & 0xFF);
    }
    void Put16(std::size_t at, std::uint16_t value) {
        for (int k = 0; k < 2; ++k)
            Bytes[at + k] = static_cast<char>(value >> (Little ? 8 * k : 8 - 8 * k) & 0xFF);
    }
    // The bit pattern is copied into an integer so that a float follows the same byte order as the
    // other numbers; 24.0 is written as 0x41C00000.
    void PutFloat(std::size_t at, float value) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, 4);
        Put32(at, bits);
    }
    // Replaces as many bytes as the text has, so later offsets do not move. No terminator is
    // written: the zeros already in the buffer end the text, and an empty text changes nothing.
    void PutText(std::size_t at, const std::string& text) { Bytes.replace(at, text.size(), text); }
};

// The defaults agree with each other: 1664 + 384 + 0 = 2048, the offset of the image data. A case
// that changes one length without the others creates padding or a contradiction on purpose.
struct Dpx_Layout {
    std::uint32_t Generic = 1664;
    std::uint32_t Industry = 384;
    std::uint32_t User = 0;
    std::uint32_t Offset = 2048; // of the image data
    std::uint32_t Data = 1024;   // bytes of image data
    std::uint16_t Elements = 1;
    std::string Version = "V2.0";
    std::string Date;
    std::uint32_t Ratio_H = 1, Ratio_V = 1;
    float Frame_Rate = 0;
    // Carries patterns that are not ordinary numbers, such as 0xFFFFFFFF, which is a NaN when read
    // as a float.
    std::uint32_t Frame_Rate_Bits = 0; // used when not 0, in place of the rate
};

// Writes the fields at fixed positions over a zero-filled buffer, whatever lengths the layout
// declares, so a header can lie about its own structure. Offset plus Data must therefore reach
// past the last position written: 1636 for the pixel ratio, and 1728 when a frame rate is written
// too.
std::string Make_Dpx(const Dpx_Layout& layout, bool little = false) {
    Writer w{std::string(layout.Offset + layout.Data, '\0'), little};
    // The magic is text, which Put16 and Put32 do not reorder, so its reversed form is spelled out
    // for little-endian files.
    w.PutText(0, little ? "XPDS" : "SDPX");
    w.Put32(4, layout.Offset);
    w.PutText(8, layout.Version);
    w.Put32(16, layout.Offset + layout.Data);
    w.Put32(24, layout.Generic);
    w.Put32(28, layout.Industry);
    w.Put32(32, layout.User);
    w.PutText(136, layout.Date);
    w.PutText(160, "Maker 1.0");
    w.PutText(260, "Project X");
    w.PutText(460, "(c) Someone");
    w.Put16(770, layout.Elements);
    w.Put32(772, 1920);
    w.Put32(776, 1080);
    // All eight slots of 72 bytes are filled, from 780 up to 1356, whatever count was written at
    // 770. A case can then declare more elements than there are slots and still find valid values
    // in the eight that exist.
    for (std::size_t k = 0; k < 8; ++k) {
        const std::size_t at = 780 + 72 * k;
        w.Bytes[at + 20] = 100; // CbYCrY 4:2:2
        w.Bytes[at + 21] = 6;   // BT.709
        w.Bytes[at + 22] = 6;
        w.Bytes[at + 23] = 10;
        w.Put16(at + 24, 1);
    }
    w.Put32(1628, layout.Ratio_H);
    w.Put32(1632, layout.Ratio_V);
    // The rate lies 60 bytes into the industry header. It is written only when that header is long
    // enough and the generic length is the usual 1664, which fixes where the industry header
    // starts.
    if (layout.Industry >= 384 && layout.Generic == 1664) {
        if (layout.Frame_Rate_Bits != 0)
            w.Put32(1664 + 60, layout.Frame_Rate_Bits);
        else
            w.PutFloat(1664 + 60, layout.Frame_Rate);
    }
    // The upper limit on the industry length is for the case with 0xFFFFF000: the text would land
    // far outside the buffer, and std::string::replace would throw.
    if (layout.User >= 32 && layout.Industry < 0x10000) w.PutText(1664 + layout.Industry, "user id");
    return w.Bytes;
}

// The two pairs of dates differ by default, so a test can tell which of them the parser reported.
struct Cineon_Layout {
    std::uint8_t Elements = 3;
    std::string Date = "1999:01:01", Time = "00:00:00";               // file information
    std::string Origin_Date = "2001:02:03", Origin_Time = "04:05:06"; // image origination
};

std::string Make_Cineon(const Cineon_Layout& layout, bool little) {
    Writer w{std::string(2048 + 512, '\0'), little};
    // Written as a number, so its bytes come out in the chosen order and tell the parser which one
    // the file uses. DPX files do this with two spellings of a text instead.
    w.Put32(0, 0x802A5FD7);
    w.Put32(4, 2048);
    w.Put32(8, 1024);
    w.Put32(12, 1024);
    w.Put32(16, 0);
    w.Put32(20, 2048 + 512);
    w.PutText(24, "V4.5");
    w.PutText(132, layout.Date);
    w.PutText(144, layout.Time);
    w.Bytes[193] = static_cast<char>(layout.Elements);
    // Elements are 28 bytes apart from 196 on, with the width at 4 and the height at 8. The limit
    // of eight keeps a larger declared count from writing over the fields behind the table.
    for (std::size_t k = 0; k < layout.Elements && k < 8; ++k) {
        w.Put32(196 + 28 * k + 4, 2048);
        w.Put32(196 + 28 * k + 8, 1556);
    }
    w.PutText(820, layout.Origin_Date);
    w.PutText(832, layout.Origin_Time);
    return w.Bytes;
}

} // namespace

// The hour is checked but the month is not: 35 as an hour gives an empty result, while 13 as a
// month passes through unchanged. A zone may have two or four digits or follow a colon, and a Z is
// dropped.
TEST(Dpx, DateConversion) {
    const struct {
        const char* In;
        const char* Out;
    } cases[] = {
        {"2021:03:04:05:06:07+0100", "2021-03-04T05:06:07+01:00"},
        {"2021:03:04:05:06:07+01", "2021-03-04T05:06:07+01:00"},
        {"2021:03:04:05:06:07Z", "2021-03-04T05:06:07"},
        {"2021:13:04:05:06:07", "2021-13-04T05:06:07"},
        {"2021:03:04:05:06:07:+0200", "2021-03-04T05:06:07+02:00"},
        {"21:03:04", ""},
        {"2021:03:04:35:06:07", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(orbicle::Dpx_DateTime_To_Iso(c.In), c.Out) << c.In;
    // The explicit length of 29 keeps the zero byte and the four characters after it in the
    // string: 24 of date, 1 and 4. The conversion has to stop at the zero.
    EXPECT_EQ(orbicle::Dpx_DateTime_To_Iso(std::string("2021:03:04:05:06:07+0100\0junk", 29)),
              "2021-03-04T05:06:07+01:00");
    EXPECT_STREQ(orbicle::Get_Dpx_Transfer_Name(13), "ADX");
    // EXPECT_STREQ tells a null pointer from an empty string, so an unnamed code has to return an
    // actual empty string.
    EXPECT_STREQ(orbicle::Get_Dpx_Colorimetric_Name(2), "");
}

TEST(Dpx, CommittedPicturesInBothByteOrders) {
    std::string fields[2];
    for (int k = 0; k < 2; ++k) {
        const char* const name = k == 0 ? "dpx16le.dpx" : "dpx16be.dpx";
        SCOPED_TRACE(name);
        orbicle::AnalysisList list;
        ASSERT_EQ(list.Open(W(std::string(TRELVOX_FIXTURES) + "/" + name)), 1u);
        const auto image = [&list](const char* field) {
            return list.Get_Field(0, StreamKind::Image, 0, W(field)).Encode_Utf8();
        };
        EXPECT_EQ(list.Get_Field(0, StreamKind::General, 0, W("Format")).Encode_Utf8(), "DPX");
        ASSERT_EQ(list.Get_Stream_Count(0, StreamKind::Image), 1u);
        EXPECT_EQ(image("Format"), "DPX");
        EXPECT_EQ(image("Format_Version"), "Version 1.0");
        EXPECT_EQ(image("Width"), "64");
        EXPECT_EQ(image("Height"), "48");
        EXPECT_EQ(image("BitDepth"), "16");
        EXPECT_EQ(image("ColorSpace"), "RGB");
        EXPECT_EQ(image("transfer_characteristics"), "Linear");
        EXPECT_EQ(image("Format_Settings_Packing"), "Packed");
        EXPECT_EQ(image("Format_Compression"), "Raw");
        EXPECT_EQ(image("PixelAspectRatio"), "1.000");
        // The headers count towards the stream size: 64 x 48 pixels of three 16-bit values take
        // 18432 bytes, and 1664 bytes of header make 20096.
        EXPECT_EQ(image("StreamSize"), "20096");
        EXPECT_EQ(image("FrameRate"), "");
        EXPECT_EQ(image("Format_Settings_Endianness"), k == 0 ? "Little" : "Big");

        Dpx_Run run;
        run.Run(trelvox_test::Read_Fixture(name));
        fields[k] = run.All_Fields();
    }
    // Without this check the comparison below would also pass if both files were reported as
    // big-endian.
    ASSERT_NE(fields[0].find("Little"), std::string::npos);
    // Both orders give the same fields, bar the byte order named.
    std::string little = fields[0];
    // Searching again from the start ends, because the replacement does not contain the word
    // searched for.
    for (std::size_t p = little.find("Little"); p != std::string::npos; p = little.find("Little"))
        little.replace(p, 6, "Big");
    EXPECT_EQ(little, fields[1]);

    orbicle::AnalysisList list;
    ASSERT_EQ(list.Open(W(std::string(TRELVOX_FIXTURES) + "/dpx10.dpx")), 1u);
    EXPECT_EQ(list.Get_Field(0, StreamKind::Image, 0, W("BitDepth")).Encode_Utf8(), "10");
    EXPECT_EQ(list.Get_Field(0, StreamKind::Image, 0, W("Format_Settings_Packing")).Encode_Utf8(), "Filled A");
}

// Numbered files are one Video stream from 24 files on (the minimum of every image-sequence parser): the committed
// run of three stays a single picture; 24 files are one stream described by the first file's headers.
TEST(Dpx, NumberedFileSequence) {
    orbicle::AnalysisList three;
    three.Set_Option(W("file_testcontinuousfilenames"), W("1"));
    ASSERT_EQ(three.Open(W(std::string(TRELVOX_FIXTURES) + "/dseq/clip0001.dpx")), 1u);
    EXPECT_EQ(three.Get_Stream_Count(0, StreamKind::Video), 0u);
    EXPECT_EQ(three.Get_Stream_Count(0, StreamKind::Image), 1u);

    trelvox_test::Scratch_Folder folder;
    const std::string first = trelvox_test::Read_Fixture("dseq/clip0001.dpx");
    const std::string other = trelvox_test::Read_Fixture("dpx16be.dpx");
    std::string first_path;
    for (int k = 1; k <= 24; ++k) {
        // The first file differs from the other 23 in bit depth and may differ in size, so the
        // checks below show which file a value came from and whether all of them were counted.
        const std::string& picture = k == 1 ? first : other;
        char name[24];
        std::snprintf(name, sizeof name, "clip%04d.dpx", k);
        const std::string path = folder.Write(name, std::vector<std::uint8_t>(picture.begin(), picture.end()));
        if (k == 1) first_path = path;
    }
    orbicle::AnalysisList list;
    list.Set_Option(W("file_testcontinuousfilenames"), W("1"));
    ASSERT_EQ(list.Open(W(first_path)), 1u);
    ASSERT_EQ(list.Get_Stream_Count(0, StreamKind::Video), 1u);
    EXPECT_EQ(list.Get_Stream_Count(0, StreamKind::Image), 0u);
    const auto video = [&list](const char* field) {
        return list.Get_Field(0, StreamKind::Video, 0, W(field)).Encode_Utf8();
    };
    EXPECT_EQ(video("Format"), "DPX");
    EXPECT_EQ(video("FrameCount"), "24");
    EXPECT_EQ(video("Width"), "64");
    EXPECT_EQ(video("BitDepth"), "8"); // the first file's; the others hold 16 bits
    // The sum over the whole sequence, although the other fields describe the first file only.
    EXPECT_EQ(video("StreamSize"), std::to_string(first.size() + 23 * other.size()));
}

// Read at full speed, every file's header is read; the rate they all tell is the stream's, once.
TEST(Dpx, SequenceRateIsFilledOnce) {
    Dpx_Layout layout;
    layout.Frame_Rate = 24;
    const std::string picture = Make_Dpx(layout);
    trelvox_test::Scratch_Folder folder;
    std::string first_path;
    for (int k = 1; k <= 24; ++k) {
        char name[24];
        std::snprintf(name, sizeof name, "r%02d.dpx", k);
        const std::string path = folder.Write(name, std::vector<std::uint8_t>(picture.begin(), picture.end()));
        if (k == 1) first_path = path;
    }
    orbicle::AnalysisList list;
    list.Set_Option(W("file_testcontinuousfilenames"), W("1"));
    list.Set_Option(W("File_ParseSpeed"), W("1"));
    ASSERT_EQ(list.Open(W(first_path)), 1u);
    EXPECT_EQ(list.Get_Field(0, StreamKind::Video, 0, W("FrameCount")).Encode_Utf8(), "24");
    // A second fill would be joined to the first, as in "24.000 / 24.000", so this exact text also
    // proves that the rate was filled once.
    EXPECT_EQ(list.Get_Field(0, StreamKind::Video, 0, W("FrameRate")).Encode_Utf8(), "24.000");
    EXPECT_EQ(list.Get_Field(0, StreamKind::Video, 0, W("Width")).Encode_Utf8(), "1920");
}

TEST(Dpx, BuiltHeaders) {
    // Starts from the default layout, so a case states only what it changes. The parameter is
    // generic because each lambda passed in has its own type.
    const auto with = [](auto change) {
        Dpx_Layout layout;
        change(layout);
        return Make_Dpx(layout);
    };
    // Only the listed fields are compared, and an empty value means that the field must not be
    // filled. In the wrapping case 1664 + 0xFFFFF000 + 0x2000 is 0x100001680, which is 5760 in 32
    // bits and so below the offset of 8192; the sum has to be made in a wider type.
    const struct {
        const char* Label;
        std::string Bytes;
        std::vector<std::pair<const char*, const char*>> Fields; // of the Image stream
    } cases[] = {
        {"reference",
         with([](Dpx_Layout&) {}),
         {{"Format", "DPX"},
          {"Format_Version", "Version 2.0"},
          {"Width", "1920"},
          {"Height", "1080"},
          {"ColorSpace", "YUV"},
          {"ChromaSubsampling", "4:2:2"},
          {"BitDepth", "10"},
          {"colour_primaries", "BT.709"},
          {"Format_Settings_Packing", "Filled A"},
          {"Encoded_Library", "Maker 1.0"},
          {"PixelAspectRatio", "1.000"},
          {"FrameRate", ""},
          {"Encoded_Date", ""}}},
        {"creation date",
         with([](Dpx_Layout& l) { l.Date = "2021:03:04:05:06:07+0100"; }),
         {{"Encoded_Date", "2021-03-04 05:06:07+01:00"}}},
        {"version without V", with([](Dpx_Layout& l) { l.Version = "1.0"; }), {{"Format_Version", "1.0"}}},
        {"pixel ratio 4:3", with([](Dpx_Layout& l) { l.Ratio_H = 4, l.Ratio_V = 3; }), {{"PixelAspectRatio", "1.333"}}},
        {"pixel ratio 0 vertical",
         with([](Dpx_Layout& l) { l.Ratio_H = 4, l.Ratio_V = 0; }),
         {{"PixelAspectRatio", "1.000"}}},
        {"pixel ratio undefined",
         with([](Dpx_Layout& l) { l.Ratio_H = 0xFFFFFFFF, l.Ratio_V = 3; }),
         {{"PixelAspectRatio", "1.000"}}},
        {"frame rate 24", with([](Dpx_Layout& l) { l.Frame_Rate = 24; }), {{"FrameRate", "24.000"}}},
        {"frame rate undefined",
         with([](Dpx_Layout& l) { l.Frame_Rate_Bits = 0xFFFFFFFF; }),
         {{"FrameRate", ""}, {"Width", "1920"}}},
        {"no industry header, odd user header",
         with([](Dpx_Layout& l) { l.Industry = 0, l.User = 41; }),
         {{"Width", "1920"}, {"FrameRate", ""}}},
        {"generic length undefined, up to the image data",
         with([](Dpx_Layout& l) { l.Generic = 0xFFFFFFFF, l.Industry = 0, l.Offset = 1664; }),
         {{"Width", "1920"}}},
        {"generic length undefined, an industry header",
         with([](Dpx_Layout& l) { l.Generic = 0xFFFFFFFF, l.Offset = 1664; }),
         {{"Width", ""}, {"Format_Settings_Endianness", "Big"}}},
        // Each element fills its values, joined as repeated fills of a field are.
        {"12 image elements",
         with([](Dpx_Layout& l) { l.Elements = 12; }),
         {{"Width", "1920"}, {"BitDepth", "10 / 10 / 10 / 10 / 10 / 10 / 10 / 10"}}},
        // Read as 32-bit numbers, these lengths add up to less than the offset of the image data.
        {"lengths whose sum wraps",
         with([](Dpx_Layout& l) { l.Industry = 0xFFFFF000, l.User = 0x2000, l.Offset = 8192; }),
         {{"Width", ""}, {"Format", ""}}},
        {"image data beyond the file",
         with([](Dpx_Layout& l) { l.Offset = 2048, l.Data = 0; }).substr(0, 1800),
         {{"Width", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        // The trace must be on before the parser runs, since some of the checks below read it.
        const trelvox_test::Trace_On trace;
        Dpx_Run run;
        run.Run(c.Bytes);
        // Holds for the contradictory headers too: bad lengths leave fields empty, but the file is
        // still recognised as DPX and the parser still comes to an end.
        EXPECT_TRUE(run.Parser.Is_Accepted());
        EXPECT_TRUE(run.Parser.Is_Finished());
        for (const auto& [name, value] : c.Fields)
            EXPECT_EQ(run.Field(StreamKind::Image, name), value) << name << "\n" << run.Trace;
        if (std::string(c.Label) == "creation date") {
            // One spelling in General and in the Image stream.
            EXPECT_EQ(run.Field(StreamKind::General, "Encoded_Date"), "2021-03-04 05:06:07+01:00");
            EXPECT_EQ(run.Field(StreamKind::General, "Project"), "Project X");
            EXPECT_EQ(run.Field(StreamKind::General, "Copyright"), "(c) Someone");
        }
        if (std::string(c.Label) == "12 image elements") {
            EXPECT_EQ(trelvox_test::Count_Of(run.Trace, "image element ("), 8u);
            // No room is left for padding after the eight, and the industry header follows at once.
            EXPECT_EQ(trelvox_test::Count_Of(run.Trace, "Padding"), 0u) << run.Trace;
            // The trace gives offsets in hexadecimal: 680 is 1664, where the generic header ends.
            EXPECT_NE(run.Trace.find("680 Industry specific header"), std::string::npos) << run.Trace;
        }
        if (std::string(c.Label) == "no industry header, odd user header") {
            EXPECT_NE(run.Trace.find("User identification"), std::string::npos);
        }
    }
}

// The image data are jumped over: a 100 MB picture is described from its first kilobytes.
TEST(Dpx, LargePictureIsDescribedFromItsHeaders) {
    Dpx_Layout layout;
    layout.Data = 100000000;
    const std::string head = Make_Dpx(layout).substr(0, 4096);
    Dpx_Run run;
    // The parser is told the full size of 100002048 bytes but given only the first 4096, so it has
    // to reach the end by jumping.
    run.Run(head, layout.Offset + static_cast<std::uint64_t>(layout.Data));
    EXPECT_EQ(run.Field(StreamKind::Image, "Width"), "1920");
    EXPECT_LT(run.Bytes_Fed, 1u << 20);

    // So are a user-defined header and a padding of many megabytes.
    Writer w{Make_Dpx(Dpx_Layout()).substr(0, 4096), false};
    // The image data now start at 100000000, with 1024 bytes of them up to the declared file size.
    // The headers end at 2048 + 50000000 = 50002048, which leaves 49997952 bytes of padding to
    // jump over as well.
    w.Put32(4, 100000000);
    w.Put32(16, 100001024);
    w.Put32(32, 50000000);
    Dpx_Run padded;
    padded.Run(w.Bytes, 100001024);
    EXPECT_EQ(padded.Field(StreamKind::Image, "Width"), "1920");
    EXPECT_TRUE(padded.Parser.Is_Finished());
    EXPECT_LT(padded.Bytes_Fed, 1u << 20);
}

TEST(Dpx, CineonHeaders) {
    std::string fields[2];
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k == 0 ? "big-endian" : "little-endian");
        Cineon_Layout layout;
        layout.Elements = 4;
        const trelvox_test::Trace_On trace;
        Dpx_Run run;
        run.Run(Make_Cineon(layout, k == 1));
        EXPECT_EQ(run.Field(StreamKind::Image, "Format"), "Cineon");
        EXPECT_EQ(run.Field(StreamKind::Image, "Format_Version"), "Version 4.5");
        EXPECT_EQ(run.Field(StreamKind::Image, "Width"), "2048");
        EXPECT_EQ(run.Field(StreamKind::Image, "Height"), "1556");
        EXPECT_EQ(run.Field(StreamKind::Image, "Encoded_Date"), "2001-02-03 04:05:06");
        EXPECT_EQ(run.Field(StreamKind::General, "Encoded_Date"), "2001-02-03 04:05:06");
        EXPECT_EQ(run.Field(StreamKind::Image, "Format_Settings_Endianness"), k == 0 ? "Big" : "Little");
        EXPECT_EQ(trelvox_test::Count_Of(run.Trace, "image element ("), 4u) << run.Trace;
        // The element table has room for eight; the four that are not used take 4 * 28 = 112
        // bytes.
        EXPECT_NE(trelvox_test::Line_With(run.Trace, "Padding").find("112"), std::string::npos) << run.Trace;
        fields[k] = run.All_Fields();
    }
    // As with the DPX pictures, the name of the byte order is the one permitted difference between
    // the two results.
    for (std::size_t p = fields[1].find("Little"); p != std::string::npos; p = fields[1].find("Little"))
        fields[1].replace(p, 6, "Big");
    EXPECT_EQ(fields[0], fields[1]);

    // The file-information date does not stand in for an empty origination date.
    Cineon_Layout undated;
    // The emptied fields stay zero in the header, while the file-information date keeps its
    // default of 1999 and would show up if it were used instead.
    undated.Origin_Date.clear();
    undated.Origin_Time.clear();
    Dpx_Run run;
    run.Run(Make_Cineon(undated, false));
    EXPECT_EQ(run.Field(StreamKind::Image, "Width"), "2048");
    EXPECT_EQ(run.Field(StreamKind::Image, "Encoded_Date"), "");
    EXPECT_EQ(run.Field(StreamKind::General, "Encoded_Date"), "");
}

TEST(Dpx, DamagedHeadersEndCleanly) {
    Dpx_Layout layout;
    const std::string good = Make_Dpx(layout);
    // Pairs of a position and a big-endian 32-bit value. The last one sets the element count at
    // 770 to 65535; its two zero bytes fall on the upper half of the width, which is zero for 1920
    // anyway.
    const std::vector<std::pair<std::size_t, std::uint32_t>> patches = {
        {4, 0xFFFFFFFF}, {24, 0}, {24, 0xFFFFFFFF}, {28, 0xFFFFFFFF}, {16, 0}, {4, 10}, {770, 0xFFFF0000}};
    for (const auto& [at, value] : patches) {
        SCOPED_TRACE(at);
        Writer w{good, false};
        w.Put32(at, value);
        // Besides the whole file, one cut falls inside the industry length at 28 and one inside
        // the industry header, which starts at 1664.
        for (const std::size_t cut : {w.Bytes.size(), std::size_t{30}, std::size_t{1700}}) {
            Dpx_Run run;
            run.Run(w.Bytes.substr(0, cut));
            // Thirty bytes are enough to recognise the format, whatever the lengths say; the magic
            // alone, tested below, is not.
            EXPECT_TRUE(run.Parser.Is_Accepted());
        }
    }
    Dpx_Run short_run;
    short_run.Run(std::string("SDPX", 4));
    EXPECT_FALSE(short_run.Parser.Is_Accepted());
}

} // namespace dpx_test
