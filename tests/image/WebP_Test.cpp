// WebP files: the fixtures of ffmpeg (lossless with and without alpha, lossy, animated) and files built here from
// chunks: frame durations, the VP8L signature, ICC, XMP and Exif chunks, padding of odd chunks, truncations.
#include "parsers/image/File_WebP.h"

#include "core/AnalysisList.h"
#include "support/Icc_Writer.h"
#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace webp_test {

using orbicle::StreamKind;
using WebP_Run = trelvox_test::Container_Run<orbicle::File_WebP>;

namespace {

// Writes the lowest byte first: Le(63, 3) gives 3F 00 00. Higher bytes that do not fit are
// dropped, and bytes must not exceed 8, the width of the value.
std::string Le(std::uint64_t value, int bytes) {
    std::string text;
    for (int k = 0; k < bytes; ++k)
        text += static_cast<char>((value >> (8 * k)) & 0xFF);
    return text;
}

// The size field counts the data only, never the padding byte: "abc" is written with size 3 but
// takes 12 bytes in all with its code, size and padding. The code must have exactly four
// characters, hence the space in "XMP ".
std::string Chunk(const std::string& code, const std::string& data, bool padded = true) {
    std::string chunk = code + Le(data.size(), 4) + data;
    if (padded && data.size() % 2 != 0) chunk += '\0';
    return chunk;
}

std::string Riff(const std::string& chunks) {
    // The RIFF size leaves out its own 8 bytes of code and size but counts the "WEBP" that
    // follows, hence the 4 added.
    return "RIFF" + Le(chunks.size() + 4, 4) + "WEBP" + chunks;
}

// A VP8L header of a 64 x 48 picture: signature, 14-bit sizes minus 1, alpha_is_used, version, then data.
std::string Vp8l(bool alpha, std::uint8_t signature = 0x2F) {
    // Width minus 1 is in bits 0 to 13, height minus 1 in bits 14 to 27, alpha in bit 28, and the
    // version above it stays 0. Without alpha this gives 0x000BC03F, stored as 3F C0 0B 00; alpha
    // turns the last byte into 10.
    const std::uint32_t bits = 63 | (47U << 14) | (alpha ? 1U << 28 : 0U);
    return std::string(1, static_cast<char>(signature)) + Le(bits, 4) + std::string(7, '\x11');
}

std::string Anmf(std::uint32_t duration) {
    // A frame header of 16 bytes: position x and y, width and height minus 1, the duration in
    // milliseconds and one byte of flags. The frame's picture is a complete chunk nested after it,
    // so its own code and size count in the outer size.
    return Chunk("ANMF", Le(0, 3) + Le(0, 3) + Le(63, 3) + Le(47, 3) + Le(duration, 3) + std::string(1, '\0') +
                             Chunk("VP8L", Vp8l(false)));
}

std::string Animation(const std::vector<std::uint32_t>& durations) {
    // Flag 0x02 of VP8X marks an animation; 3 reserved bytes and the canvas size minus 1 follow
    // it. ANIM holds the background colour and a loop count, where 0 means without end.
    std::string chunks = Chunk("VP8X", std::string(1, '\x02') + Le(0, 3) + Le(63, 3) + Le(47, 3)) +
                         Chunk("ANIM", Le(0xFFFFFFFF, 4) + Le(0, 2));
    for (const std::uint32_t duration : durations)
        chunks += Anmf(duration);
    return Riff(chunks);
}

} // namespace

TEST(WebP, Fixtures) {
    // Kind is the stream type that must occur exactly once: the animation is a Video stream, the
    // still pictures are Image streams. The lossy picture has "VP8" as its stream format, although
    // the file's format is WebP.
    const struct {
        const char* Name;
        StreamKind Kind;
        std::vector<std::pair<const char*, const char*>> Fields;
    } cases[] = {
        {"ll_alpha.webp",
         StreamKind::Image,
         {{"Format", "WebP"},
          {"Format_Version", "Version 0"},
          {"Compression_Mode", "Lossless"},
          {"ColorSpace", "RGBA"},
          {"BitDepth", "8"},
          {"Width", "64"},
          {"Height", "48"}}},
        {"ll.webp", StreamKind::Image, {{"Format", "WebP"}, {"ColorSpace", "RGB"}}},
        {"lossy.webp", StreamKind::Image, {{"Format", "VP8"}, {"Width", "64"}, {"Height", "48"}}},
        {"anim.webp",
         StreamKind::Video,
         {{"FrameCount", "3"}, {"FrameRate_Mode", "CFR"}, {"Duration", "120"}, {"Width", "64"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        WebP_Run run;
        run.Run(trelvox_test::Read_Fixture(c.Name));
        EXPECT_TRUE(run.Parser.Is_Accepted());
        EXPECT_EQ(run.Field(StreamKind::General, "Format"), "WebP");
        EXPECT_EQ(run.Parser.Count_Streams(c.Kind), 1U);
        for (const auto& [name, value] : c.Fields)
            EXPECT_EQ(run.Field(c.Kind, name), value) << name;
    }
}

TEST(WebP, AnimationReadWholeIsNotTheSizeOfOneFrame) {
    // Each frame has a parser of its own; read whole, the first one gave its frame's 676 bytes as the stream's size.
    const std::string bytes = trelvox_test::Read_Fixture("anim.webp");
    // The two runs differ only in the value given to the constructor, and the fields compared
    // below must not depend on it.
    WebP_Run quick(0.5F);
    quick.Run(bytes);
    WebP_Run full(1.0F);
    full.Run(bytes);
    for (const char* name : {"StreamSize", "BitRate", "FrameCount"})
        EXPECT_EQ(full.Field(StreamKind::Video, name), quick.Field(StreamKind::Video, name)) << name;
    // The comparison above would also hold if both runs left the fields empty, so one value is
    // checked outright.
    EXPECT_EQ(full.Field(StreamKind::Video, "FrameCount"), "3");
}

TEST(WebP, FrameDurations) {
    // The duration is the sum of the frames, 40 + 40 + 80 = 160, and a single frame that differs
    // is enough to make the rate variable.
    const struct {
        std::vector<std::uint32_t> Durations;
        const char* Mode;
        const char* Duration;
    } cases[] = {{{40, 40, 40}, "CFR", "120"}, {{40, 40, 80}, "VFR", "160"}};
    for (const auto& c : cases) {
        WebP_Run run;
        run.Run(Animation(c.Durations));
        EXPECT_EQ(run.Field(StreamKind::Video, "FrameCount"), "3");
        EXPECT_EQ(run.Field(StreamKind::Video, "FrameRate_Mode"), c.Mode);
        EXPECT_EQ(run.Field(StreamKind::Video, "Duration"), c.Duration);
        EXPECT_EQ(run.Field(StreamKind::Video, "Format"), "WebP");
    }
}

TEST(WebP, Vp8lWithoutItsSignature) {
    const trelvox_test::Trace_On trace;
    WebP_Run run;
    // The signature is 0x2E instead of 0x2F; the rest of the header is valid.
    run.Run(Riff(Chunk("VP8L", Vp8l(true, 0x2E))));
    EXPECT_NE(run.Trace.find("Invalid VP8L signature"), std::string::npos);
    // The picture still counts as a stream, but the sizes behind a wrong signature are not taken
    // over.
    EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Image), 1U);
    EXPECT_EQ(run.Field(StreamKind::Image, "Width"), "");
}

TEST(WebP, MetadataChunks) {
    icc_writer::Profile_Form form;
    // A cicp tag is its type name, 4 reserved bytes and four code points; the first, 9, stands for
    // the BT.2020 primaries expected below. The braces build the string from single bytes, so the
    // final 0 is kept.
    form.Tags = {{"cicp", "cicp" + icc_writer::Be32(0) + std::string{9, 16, 9, 0}}};
    const std::string xmp = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                            "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
                            "rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title><rdf:Alt><rdf:li "
                            "xml:lang=\"x-default\">Sunset</rdf:li></rdf:Alt></dc:title></rdf:Description></rdf:RDF>"
                            "</x:xmpmeta>";
    // The smallest big-endian TIFF block: byte order, 42, the offset 8 of the first directory, and
    // a directory with 0 entries. It has no field to give, which the last check relies on.
    const std::string exif = "MM" + std::string{0, 42, 0, 0, 0, 8, 0, 0};
    WebP_Run run;
    // The VP8X flags 0x2C are the sum of ICC profile 0x20, Exif 0x08 and XMP 0x04. The profile
    // comes before the picture, the Exif and XMP chunks after it.
    run.Run(Riff(Chunk("VP8X", std::string(1, '\x2C') + Le(0, 3) + Le(63, 3) + Le(47, 3)) +
                 Chunk("ICCP", icc_writer::Profile(form)) + Chunk("VP8L", Vp8l(false)) + Chunk("EXIF", exif) +
                 Chunk("XMP ", xmp)));
    EXPECT_EQ(run.Field(StreamKind::Image, "colour_primaries"), "BT.2020");
    EXPECT_EQ(run.Field(StreamKind::Image, "ColorSpace"), "RGB");
    EXPECT_EQ(run.Field(StreamKind::General, "Format"), "WebP");
    EXPECT_EQ(run.Field(StreamKind::General, "Title"), "Sunset");
    EXPECT_EQ(run.All_Fields().find("Exif"), std::string::npos);
}

TEST(WebP, AlphaChunkCompletesTheColourSpace) {
    WebP_Run run;
    // VP8X flag 0x10 announces alpha, while the VP8L header itself says there is none; RGBA must
    // still result.
    run.Run(Riff(Chunk("VP8X", std::string(1, '\x10') + Le(0, 3) + Le(63, 3) + Le(47, 3)) +
                 Chunk("ALPH", std::string(5, '\0')) + Chunk("VP8L", Vp8l(false))));
    EXPECT_EQ(run.Field(StreamKind::Image, "ColorSpace"), "RGBA");
}

// An odd chunk is followed by a padding byte, except at the very end of a file that lacks it.
TEST(WebP, PaddingOfOddChunks) {
    for (const bool padded : {true, false}) {
        const trelvox_test::Trace_On trace;
        WebP_Run run;
        // "abc" has an odd length and is the last chunk, so without padding the file ends right
        // after the "c", and the RIFF size is one less as well.
        run.Run(Riff(Chunk("VP8L", Vp8l(false)) + Chunk("ALPH", "abc", padded)));
        // The trace must name the padding byte when it is there and only then.
        EXPECT_EQ(run.Trace.find("Alignment") != std::string::npos, padded);
        // There is no VP8X chunk here, so the ALPH chunk alone is enough to turn RGB into RGBA.
        EXPECT_EQ(run.Field(StreamKind::Image, "ColorSpace"), "RGBA");
    }
}

TEST(WebP, TruncatedFilesEnd) {
    const std::string whole = trelvox_test::Read_Fixture("anim.webp");
    // Cuts at every seventh byte fall in headers as well as in frame data, and each run has to
    // end. Acceptance needs the 12 bytes up to "WEBP": the cuts at 0 and 7 are refused, the one at
    // 14 is the first accepted.
    for (std::size_t size = 0; size < whole.size(); size += 7) {
        WebP_Run run;
        run.Run(whole.substr(0, size), orbicle::No_Value, 64);
        EXPECT_EQ(run.Parser.Is_Accepted(), size >= 12) << size;
    }
    WebP_Run other;
    // A valid RIFF header of another form type: "RIFF" alone must not be enough.
    other.Run("RIFF" + Le(4, 4) + "AVI ");
    EXPECT_FALSE(other.Parser.Is_Accepted());
}

// The whole analysis: the registry's trial of every parser picks this one.
TEST(WebP, FixturesThroughTheRegistry) {
    // The lossy file must report the container here too, not the "VP8" of its picture stream.
    const std::pair<const char*, const char*> cases[] = {
        {"ll_alpha.webp", "WebP"}, {"anim.webp", "WebP"}, {"lossy.webp", "WebP"}};
    for (const auto& [name, format] : cases) {
        orbicle::AnalysisList list;
        vosk::WideString path;
        path.Decode_Utf8(std::string(TRELVOX_FIXTURES) + "/" + name);
        ASSERT_EQ(list.Open(path), 1U) << name;
        vosk::WideString field;
        field.Decode_Utf8("Format");
        EXPECT_EQ(list.Get_Field(0, StreamKind::General, 0, field).Encode_Utf8(), format) << name;
    }
}

} // namespace webp_test
