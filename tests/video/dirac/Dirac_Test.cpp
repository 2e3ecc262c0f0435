// Dirac: the ffmpeg VC-2 fixture through the registry and Matroska, units of the writer through the parser
// (synchronisation, base video formats, custom values, end of sequence, the Ogg flag), and cut input.
#include "core/AnalysisList.h"
#include "parsers/container/mpegsys/File_MpegPs.h"
#include "parsers/video/dirac/File_Dirac.h"
#include "support/Dirac_Writer.h"
#include "support/Parser_Run.h"
#include "support/Ts_Writer.h"

#include <gtest/gtest.h>

#include <string>

namespace dirac_test {

using orbicle::StreamKind;
namespace dw = dirac_writer;
using Dirac_Run = trelvox_test::Container_Run<orbicle::File_Dirac>;

namespace {

// Decode_Utf8 fills an existing object, so this wrapper lets the conversion be used inside an
// expression.
vosk::WideString Wide(const std::string& text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

// Runs a fixture through the whole library, so format detection and containers take part, unlike
// Dirac_Run, which drives the parser directly.
struct Library_Run {
    explicit Library_Run(const std::string& name, const char* forced = nullptr) {
        // The option has to be set before Open, since it affects how the file is opened. Without a
        // forced name the library picks the parser itself.
        if (forced) List.Set_Option(u"File_ForceParser", Wide(forced));
        List.Open(Wide(std::string(TRELVOX_FIXTURES) + "/" + name));
    }
    std::string Get(StreamKind kind, const char* name) { return List.Get_Field(0, kind, 0, Wide(name)).Encode_Utf8(); }
    // Writes name=value; for each name in the order given. A field with an empty value still
    // leaves "name=;", so a missing value shows up in the comparison.
    std::string Fields(std::initializer_list<const char*> names) {
        std::string text;
        for (const char* name : names)
            text += std::string(name) + '=' + Get(StreamKind::Video, name) + ';';
        return text;
    }
    orbicle::AnalysisList List;
};

// The order must match the list in Vc2_Of, because the two are compared as whole strings. The
// display ratio follows from the size with square pixels: 352 / 288 = 1.222.
constexpr const char* Vc2_Fields = "Format=Dirac;Width=352;Height=288;FrameRate=25.000;PixelAspectRatio=1.000;"
                                   "DisplayAspectRatio=1.222;ChromaSubsampling=4:2:0;ScanType=Progressive;"
                                   "Interlacement=PPF;";

std::string Vc2_Of(Library_Run& run) {
    return run.Fields({"Format", "Width", "Height", "FrameRate", "PixelAspectRatio", "DisplayAspectRatio",
                       "ChromaSubsampling", "ScanType", "Interlacement"});
}

// The same text layout as Library_Run::Fields, but read straight from the parser's first video
// stream.
std::string Fields_Of(Dirac_Run& run, std::initializer_list<const char*> names) {
    std::string text;
    for (const char* name : names)
        text += std::string(name) + '=' + run.Parser.Query_Field_By_Name(StreamKind::Video, 0, name).Encode_Utf8() + ';';
    return text;
}

// A file parser decides on its first 768 bytes: the short streams of the writer are followed by zeros.
const std::string Tail(800, '\0');

// A sequence header, a picture and an end of sequence.
std::string Stream_Of(const dw::Sequence& sequence, std::uint8_t picture_code = 0x0C) {
    // Units are pairs of parse code and payload; the end of sequence, 0x10, has none. The
    // picture's bytes are filler, as these tests check the headers and the picture count, not
    // picture content.
    return dw::Stream({{0x00, dw::Sequence_Header_Payload(sequence)}, {picture_code, std::string(20, '\x5A')},
                       {0x10, std::string()}}) +
           Tail;
}

} // namespace

TEST(DiracFiles, Vc2ThroughTheRegistryAndMatroska) {
    const trelvox_test::Legacy_On legacy; // "Interlacement" is a field of the legacy set
    // The same content is opened three ways, by detection, with the parser forced and inside
    // Matroska, and must give identical fields each time.
    Library_Run registry("vc2-2.drc");
    EXPECT_EQ(registry.Get(StreamKind::General, "Format"), "Dirac");
    EXPECT_EQ(Vc2_Of(registry), Vc2_Fields);
    Library_Run forced("vc2-2.drc", "Dirac");
    EXPECT_EQ(Vc2_Of(forced), Vc2_Fields);
    Library_Run mkv("vc2-2.mkv");
    EXPECT_EQ(Vc2_Of(mkv), Vc2_Fields);
}

TEST(DiracFiles, ProgramStreamExtensionStream) {
    // The VC-2 fixture in PES packets of stream_id 0xFD with the extension id 0x60.
    const std::string dirac = trelvox_test::Read_Fixture("vc2-2.drc");
    std::string ps = ts_writer::Pack_Header(0, 20000);
    // The last packet may be shorter, since substr stops at the end of the data; the packet length
    // below is computed from what was really taken.
    for (std::size_t at = 0; at < dirac.size(); at += 2000) {
        const std::string payload = dirac.substr(at, 2000);
        std::string pes("\x00\x00\x01\xFD", 4);
        // The third byte, 0x03, counts the header bytes after it; the last of them, 0x60, is the
        // extension id that tells the demultiplexer what stream_id 0xFD carries here.
        const std::string header = std::string("\x80\x01\x03\x01\x81\x60", 6);
        const std::size_t length = header.size() + payload.size();
        // The length is big-endian and covers everything after its own two bytes, header included:
        // 6 + 2000 = 2006 is written as 0x07 0xD6.
        pes += static_cast<char>(length >> 8);
        pes += static_cast<char>(length & 0xFF);
        ps += ts_writer::Pack_Header(0, 20000) + pes + header + payload;
    }
    ps += std::string("\x00\x00\x01\xB9", 4);
    trelvox_test::Container_Run<orbicle::File_MpegPs> run;
    run.Run(ps);
    EXPECT_EQ(run.Parser.Query_Field_By_Name(StreamKind::Video, 0, "Format").Encode_Utf8(), "Dirac");
    EXPECT_EQ(run.Parser.Query_Field_By_Name(StreamKind::Video, 0, "Width").Encode_Utf8(), "352");
    EXPECT_EQ(run.Parser.Query_Field_By_Name(StreamKind::Video, 0, "FrameRate").Encode_Utf8(), "25.000");
}

TEST(DiracFiles, Vc2PicturesAreReservedAndTheEndOfSequenceAccepts) {
    const std::string bytes = trelvox_test::Read_Fixture("vc2-2.drc");
    Dirac_Run run;
    // No picture is counted in this file, so acceptance cannot depend on one; the end of sequence
    // has to bring it about.
    run.Run(bytes);
    EXPECT_TRUE(run.Parser.Is_Accepted());
    EXPECT_EQ(run.Parser.Frame_Count, 0U); // parse code 0xE8 is not a picture of the table
}

TEST(DiracUnits, SequenceHeaderTable) {
    const trelvox_test::Legacy_On legacy; // "Interlacement" is a field of the legacy set
    // The expected text joins six values, so an empty one still leaves its semicolon and the later
    // values keep their places.
    struct Row {
        const char* Case;
        dw::Sequence Sequence;
        const char* Expected; // Width;Height;FrameRate;ScanType;Interlacement;pixel aspect ratio kept (3 decimals);
    };
    dw::Sequence hd;
    hd.Base_Format = 11;
    dw::Sequence sd;
    sd.Base_Format = 7;
    dw::Sequence rate;
    rate.Frame_Rate = true;
    rate.Rate_Numerator = 25;
    rate.Rate_Denominator = 1;
    dw::Sequence zero_rate = rate;
    // A zero denominator must leave the rate empty, neither dividing by zero nor falling back to
    // the rate of the base format.
    zero_rate.Rate_Denominator = 0;
    dw::Sequence zero_aspect;
    zero_aspect.Aspect = true;
    zero_aspect.Aspect_Numerator = 4;
    // The same rule for the pixel aspect ratio: it stays 0 in the parser, which the text below
    // shows as empty.
    zero_aspect.Aspect_Denominator = 0;
    // Sets every optional part of the header at once. The parts are read one after another, so a
    // misread in one would shift the values of those behind it.
    dw::Sequence every;
    every.Custom_Dimensions = true;
    every.Width = 100;
    every.Height = 50;
    every.Custom_Chroma = true;
    every.Chroma = 0;
    every.Custom_Scan = true;
    every.Scan = 1;
    every.Frame_Rate = true;
    every.Rate_Index = 3;
    every.Aspect = true;
    every.Aspect_Index = 2;
    // The clean area overrides the coded size: 100x50 is coded, but 90x40 is what the row expects.
    every.Clean_Area = true;
    every.Clean_Width = 90;
    every.Clean_Height = 40;
    every.Signal_Range = true;
    every.Colour_Spec = true;
    dw::Sequence unknown_base;
    // With an unknown base format there are no defaults to start from, so every value stays empty,
    // yet the stream is still accepted.
    unknown_base.Base_Format = 30;
    // The ratios are rounded down to three decimals: 10/11 shows as 0.909. The rates 29.970 and
    // 23.976 are 30000/1001 and 24000/1001.
    const Row rows[] = {
        {"base 11", hd, "1920;1080;29.970;Interlaced;Interlaced;1.000;"},
        {"base 7 without clean area", sd, "720;480;29.970;Interlaced;Interlaced;0.909;"},
        {"rate 25/1", rate, "640;480;25.000;Progressive;PPF;1.000;"},
        {"rate with denominator 0", zero_rate, "640;480;;Progressive;PPF;1.000;"},
        {"aspect with denominator 0", zero_aspect, "640;480;23.976;Progressive;PPF;;"},
        {"every flag", every, "90;40;25.000;Interlaced;Interlaced;0.909;"},
        {"unknown base format", unknown_base, ";;;;;;"},
    };
    for (const Row& row : rows) {
        Dirac_Run run;
        run.Run(Stream_Of(row.Sequence));
        // The pixel aspect ratio is taken from the parser's member instead of a field.
        // std::to_string writes six decimals, so the first five characters of 0.909091 give
        // "0.909", and 0 is turned into an empty text.
        const std::string got = run.Parser.Query_Field_By_Name(StreamKind::Video, 0, "Width").Encode_Utf8() + ';' +
                                run.Parser.Query_Field_By_Name(StreamKind::Video, 0, "Height").Encode_Utf8() + ';' +
                                run.Parser.Query_Field_By_Name(StreamKind::Video, 0, "FrameRate").Encode_Utf8() + ';' +
                                run.Parser.Query_Field_By_Name(StreamKind::Video, 0, "ScanType").Encode_Utf8() + ';' +
                                run.Parser.Query_Field_By_Name(StreamKind::Video, 0, "Interlacement").Encode_Utf8() +
                                ';' +
                                (run.Parser.Pixel_Aspect_Ratio != 0
                                     ? std::to_string(run.Parser.Pixel_Aspect_Ratio).substr(0, 5)
                                     : std::string()) +
                                ';';
        EXPECT_EQ(got, row.Expected) << row.Case;
        EXPECT_TRUE(run.Parser.Is_Accepted()) << row.Case;
    }
    // Chroma is not part of the row text, so the sequence with every flag is run once more to
    // check that its Chroma of 0 gives 4:4:4.
    Dirac_Run every_run;
    every_run.Run(Stream_Of(every));
    EXPECT_EQ(Fields_Of(every_run, {"ChromaSubsampling"}), "ChromaSubsampling=4:4:4;");
}

TEST(DiracUnits, SynchronisationNeedsAConfirmedSequenceHeader) {
    struct Row {
        const char* Case;
        std::string Bytes;
        bool Accepted;
    };
    const std::string header = dw::Sequence_Header_Payload(dw::Sequence());
    // Builds a sequence header followed by an end of sequence that names the same distance
    // backwards.
    const auto with_offset = [&](std::uint32_t next) {
        // The sequence header claims next bytes; the next unit follows it there.
        std::string unit = dw::Parse_Info(0x00, next, 0) + header;
        // Padding puts the next unit exactly where the offset says. The row for 1025 therefore
        // fails on the size of the offset, not because nothing is found there. No padding is added
        // for 12, which is less than the 13-byte unit header itself.
        if (unit.size() < next) unit += std::string(next - unit.size(), '\0');
        return unit + dw::Parse_Info(0x10, 0, next) + Tail;
    };
    // Offsets are accepted up to and including 1024. Two well-linked units are not enough if the
    // first is not a sequence header. The garbage repeats the first letter of the BBCD prefix, so
    // the search meets false starts before the real one.
    const Row rows[] = {
        {"offset 12", with_offset(12), false},
        {"offset 1025", with_offset(1025), false},
        {"offset 1024", with_offset(1024), true},
        {"another parse code", dw::Parse_Info(0x10, 13, 0) + dw::Parse_Info(0x10, 0, 13) + Tail, false},
        {"garbage first", std::string(100, 'B') + Stream_Of(dw::Sequence()), true},
    };
    for (const Row& row : rows) {
        Dirac_Run run;
        run.Run(row.Bytes);
        EXPECT_EQ(run.Parser.Is_Accepted(), row.Accepted) << row.Case;
    }
}

TEST(DiracUnits, EndOfSequenceWithOffsetZeroIsThirteenBytes) {
    // There is no picture and the closing unit names no next one, so the parser must take that
    // unit as its bare header and accept there. Width 640 comes from the default base format.
    const std::string stream =
        dw::Stream({{0x00, dw::Sequence_Header_Payload(dw::Sequence())}, {0x10, std::string()}}) + Tail;
    Dirac_Run run;
    run.Run(stream);
    EXPECT_TRUE(run.Parser.Is_Accepted());
    EXPECT_EQ(run.Parser.Query_Field_By_Name(StreamKind::Video, 0, "Width").Encode_Utf8(), "640");
}

TEST(DiracUnits, OggGoesOnPastTheEndOfSequenceToTheFirstPicture) {
    const std::string header = dw::Sequence_Header_Payload(dw::Sequence());
    const std::string no_picture = dw::Stream({{0x00, header}, {0x10, std::string()}}) + Tail;
    // A second sequence follows the first end of sequence. It has one picture, 0x08, and one
    // further unit, 0x20, which must not raise the count.
    const std::string picture = dw::Stream({{0x00, header}, {0x10, std::string()}}) +
                                dw::Stream({{0x00, header}, {0x08, std::string(8, 'p')}, {0x20, std::string(4, 'a')}}) +
                                Tail;
    Dirac_Run plain;
    plain.Run(no_picture);
    EXPECT_TRUE(plain.Parser.Is_Accepted());
    Dirac_Run ogg;
    // The flag has to be set before Run. With it, the bytes that the plain parser accepts stay
    // unaccepted, because no picture ever comes.
    ogg.Parser.Ignore_Sequence_End = true;
    ogg.Run(no_picture);
    EXPECT_FALSE(ogg.Parser.Is_Accepted());
    Dirac_Run ogg_picture;
    ogg_picture.Parser.Ignore_Sequence_End = true;
    ogg_picture.Run(picture);
    EXPECT_TRUE(ogg_picture.Parser.Is_Accepted());
    EXPECT_EQ(ogg_picture.Parser.Frame_Count, 1U);
}

TEST(DiracUnits, CandidateWhoseNextHeaderIsNotYetHeldWaits) {
    // Fed in two pieces: the first ends inside the next unit's header. The candidate is confirmed once the rest
    // arrives, not dropped.
    const std::string stream = Tail + Stream_Of(dw::Sequence());
    // This is where the next unit's 13-byte header begins: leading zeros, the sequence header's
    // own 13 bytes, then its payload.
    const std::size_t first = Tail.size() + 13 + dw::Sequence_Header_Payload(dw::Sequence()).size();
    // The cuts leave 1 to 12 of the 13 header bytes in the first piece, so the header is always
    // started but never complete.
    for (std::size_t cut = first + 1; cut < first + 13; ++cut) {
        Dirac_Run run;
        // The calls are made one by one because the cut must fall at an exact byte: open, feed
        // both pieces in order, then finalize, before acceptance is checked.
        run.Open(stream);
        run.Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(stream.data()), cut);
        run.Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(stream.data()) + cut, stream.size() - cut);
        run.Parser.Finalize_Input();
        EXPECT_TRUE(run.Parser.Is_Accepted()) << cut;
    }
}

TEST(DiracUnits, RandomOffsetsNeverHang) {
    std::string stream = Stream_Of(dw::Sequence());
    for (std::uint32_t seed = 1; seed < 200; ++seed) {
        std::string bytes = stream;
        // Unsigned multiplication wraps around, which gives well-spread but repeatable values; the
        // seed printed on failure is enough to rebuild the input.
        std::uint32_t value = seed * 2654435761u;
        // Bytes 5 to 8 and 9 to 12 are the next and previous offsets of the first unit. The shift
        // depends on at % 4, so both receive the same four bytes of the value.
        for (const std::size_t at : {5UL, 6UL, 7UL, 8UL, 9UL, 10UL, 11UL, 12UL})
            bytes[at] = static_cast<char>(value >> (at % 4 * 8));
        Dirac_Run run;
        run.Run(bytes);
        // Acceptance is not checked, since a wrong offset may rightly prevent it; what matters is
        // that the parser comes to an end for every seed.
        EXPECT_TRUE(run.Parser.Is_Finished()) << seed;
    }
}

} // namespace dirac_test
