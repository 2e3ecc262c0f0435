// MGA: frames and sections, BER tags and lengths, plain and gzip S-ADM payloads handed to one ADM parser, the
// bounds of lengths read from the stream, and the stream carried in MXF end to end.
#include "parsers/audio/adm/Adm_Gzip.h"
#include "parsers/audio/adm/File_Adm.h"
#include "parsers/audio/adm/File_Mga.h"
#include "parsers/container/mxf/File_Mxf.h"

#include "support/Klv_Writer.h"
#include "support/Parser_Run.h"
#include "support/Sub_Parser_Feed.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

namespace mga_test {

using orbicle::File_Mga;
using orbicle::StreamKind;
// Builds MGA frames byte by byte, feeds them to the parser and compares frame counts, fields and
// trace messages. The builders nest: Sadm wraps its data in Metadata, which makes a Section, and
// Frame joins sections behind a count. Mga_Feed completes its run in the constructor, so tests
// read Frame_Count, Adm_Parser and the fields afterwards. Mga_Traced exposes messages that leave
// no field, such as those for invalid lengths.
constexpr StreamKind A = StreamKind::Audio;

// The two version attributes give "S-ADM, Version 1 / ADM, Version 2", and the programme name
// gives the "Main" expected in Programme0. The text is 251 bytes long. The "long tag" case below
// writes the size of the payload, 253 with its two leading bytes, with a high byte fixed at 0, so
// this document can grow by no more than two bytes before that case breaks.
const std::string Document =
    "<?xml version=\"1.0\"?><frame version=\"ITU-R_BS.2125-1\"><frameHeader/>"
    "<audioFormatExtended version=\"ITU-R_BS.2076-2\"><audioProgramme audioProgrammeID=\"APR_1001\" "
    "audioProgrammeName=\"Main\"/><audioTrackUID UID=\"ATU_00000001\"/></audioFormatExtended></frame>";

// Big-endian: the cast keeps the low eight bits of each shifted value, so 1000 becomes 00 00 03
// E8. The shift must be signed, since the loop ends when it drops below 0.
std::string Be32(std::uint32_t value) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>(value >> shift);
    return out;
}

// A header of six bytes (a zero byte, the identifier and a 32-bit length) precedes the payload.
// The default length stands for the payload's real size, so 0xFFFFFFFF itself cannot be written as
// a wrong length.
std::string Section(std::uint8_t identifier, const std::string& payload, std::uint32_t length = 0xFFFFFFFFu) {
    return std::string(1, '\0') + static_cast<char>(identifier) +
           Be32(length == 0xFFFFFFFFu ? static_cast<std::uint32_t>(payload.size()) : length) + payload;
}

std::string Frame(const std::vector<std::string>& sections) {
    // The count is a single byte, so a list of more than 255 sections would wrap. An empty list
    // gives one zero byte.
    std::string out(1, static_cast<char>(sections.size()));
    for (const std::string& section : sections)
        out += section;
    return out;
}

// An audio metadata payload: Tag and Length as given (BER bytes), then the value.
std::string Metadata(const std::string& tag, const std::string& length, const std::string& value) {
    return Section(2, tag + length + value);
}

// An S-ADM payload of Tag 0x12, short-form length.
std::string Sadm(std::uint8_t format, const std::string& data) {
    const std::string value = std::string(1, '\x01') + static_cast<char>(format) + data;
    // Up to 127 bytes the length is its own single byte. From 128 on, 0x84 announces four length
    // bytes, which is the form Document takes.
    std::string length = value.size() < 0x80 ? std::string(1, static_cast<char>(value.size()))
                                             : std::string("\x84", 1) + Be32(static_cast<std::uint32_t>(value.size()));
    return Metadata("\x12", length, value);
}

std::string Gzip(const std::string& text) {
    z_stream stream{};
    // Window bits of 31 are 15 plus 16, which makes zlib write a gzip header and trailer instead
    // of its own.
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY), Z_OK);
    // The bound is asked for after the initialisation, so it reflects these settings. The whole
    // output must fit, because a single deflate call with Z_FINISH is expected to reach the end of
    // the stream.
    std::string out(deflateBound(&stream, static_cast<uLong>(text.size())) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// An MGA parser fed as MXF feeds it: one frame per buffer, whole.
struct Mga_Feed : sub_parser_feed::Sub_Parser_Feed {
    explicit Mga_Feed(const std::vector<std::string>& frames, float parse_speed = 1.0F)
        : Sub_Parser_Feed(std::make_unique<File_Mga>(), parse_speed) {
        Sub->Blocks_Are_Whole = true;
        Frames(frames);
        Finish();
    }
    File_Mga& Mga() { return static_cast<File_Mga&>(*Sub); }
};

// The same with the trace on, read as whole buffers.
struct Mga_Traced {
    explicit Mga_Traced(const std::string& frame) {
        run.Parser.Blocks_Are_Whole = true;
        run.Run(frame);
    }
    bool Traced(const char* text) const { return run.Trace.find(text) != std::string::npos; }
    // Declared before run so that it is constructed first and outlives the parser.
    trelvox_test::Trace_On trace;
    trelvox_test::Container_Run<File_Mga> run;
};

TEST(Mga, FramesWithoutMetadata) {
    // A frame of Section Count 0 is one byte and counts; five frames fill the stream and ask to finish.
    Mga_Feed feed(
        {std::string(1, '\0'), std::string(1, '\0'), std::string(1, '\0'), std::string(1, '\0'), std::string(1, '\0')},
        0.5F);
    // The speed of 0.5 matters here: the stream counts as filled after five frames, before any
    // metadata has been seen.
    EXPECT_EQ(feed.Mga().Frame_Count, 5u);
    EXPECT_TRUE(feed.Sub->Is_Filled());
    EXPECT_EQ(feed.Field(A, "Format"), "MGA");
    EXPECT_EQ(feed.Field(A, "Metadata_Format"), "");
    EXPECT_FALSE(feed.Mga().Adm_Parser);

    Mga_Feed pcm({Frame({Section(0, "pcmpcm"), Section(255, "fill"), Section(7, "x")})});
    EXPECT_EQ(pcm.Mga().Frame_Count, 1u);
    // None of these sections is audio metadata, so no ADM parser is created, though the frame
    // still counts.
    EXPECT_FALSE(pcm.Mga().Adm_Parser);
}

TEST(Mga, SectionNamesInTheTrace) {
    Mga_Traced traced(Frame({Section(255, "fill"), Section(7, "x"), Section(1, "pack")}));
    EXPECT_TRUE(traced.Traced("Fill")) << traced.run.Trace;
    EXPECT_TRUE(traced.Traced("Audio Metadata Pack"));
    EXPECT_TRUE(traced.Traced("(Unknown)"));
}

TEST(Mga, SadmPayloads) {
    struct Case {
        const char* Name;
        std::string Frame;
        bool Adm_Made;
        const char* Metadata_Format;
    };
    const std::string plain = std::string(1, '\x01') + '\0' + Document;
    // The long tag writes 0x12 as 81 12 and must be taken for the same tag. With no data after the
    // two leading bytes, format 0 creates no ADM parser, whereas format 1 creates one that yields
    // no format. Format 2 and the tag 0x13 are passed over, and the frame still counts.
    const Case cases[] = {
        {"short tag", Frame({Sadm(0, Document)}), true, "S-ADM, Version 1 / ADM, Version 2"},
        {"long tag",
         Frame({Metadata("\x81\x12", "\x82" + std::string(1, '\0') + static_cast<char>(plain.size()), plain)}), true,
         "S-ADM, Version 1 / ADM, Version 2"},
        {"gzip", Frame({Sadm(1, Gzip(Document))}), true, "S-ADM, Version 1 / ADM, Version 2"},
        {"format 2", Frame({Sadm(2, Document)}), false, ""},
        {"length 2, format 0", Frame({Sadm(0, "")}), false, ""},
        {"length 2, format 1", Frame({Sadm(1, "")}), true, ""},
        {"other tag", Frame({Metadata("\x13", "\x02", "ab")}), false, ""},
    };
    for (const Case& c : cases) {
        Mga_Feed feed({c.Frame});
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(static_cast<bool>(feed.Mga().Adm_Parser), c.Adm_Made);
        EXPECT_EQ(feed.Mga().Frame_Count, 1u);
        EXPECT_EQ(feed.Field(A, "Format"), "MGA");
        EXPECT_EQ(feed.Field(A, "Metadata_Format"), c.Metadata_Format);
        if (*c.Metadata_Format) {
            EXPECT_EQ(feed.Field(A, "Metadata_MuxingMode"), "SMPTE ST 2127-1 / SMPTE ST 2109 / SMPTE ST 2127-10");
            EXPECT_EQ(feed.Field(A, "Programme0"), "Main");
        }
    }
}

// A payload judged invalid is skipped and the next section is read.
TEST(Mga, InvalidMetadataLengths) {
    // The first two have unusable tag bytes, the others bad lengths. The third claims 16 bytes
    // where two follow, and the last is 2^64 - 1, which would wrap around if it were added to a
    // position before being compared.
    const std::string invalid[] = {
        Metadata("\x80", "\x02", "ab"),
        Metadata("\x89", "\x02", "ab"),
        Metadata("\x12", "\x10", "ab"),                 // past the section
        Metadata("\x12", "\x01", "a"),                  // S-ADM of one byte
        Metadata("\x12", std::string("\x89", 1), "ab"), // a BER length of nine bytes
        Metadata("\x12", "\x88" + std::string(8, '\xFF'), "ab"),
    };
    for (const std::string& section : invalid) {
        {
            // The inner braces end the trace before the feed below is built.
            Mga_Traced traced(Frame({section}));
            EXPECT_TRUE(traced.Traced("Invalid metadata length")) << traced.run.Trace;
        }
        // The bad section comes first, so the ADM parser can only come from the second one, which
        // is reached through the section length and not the broken metadata length.
        Mga_Feed feed({Frame({section, Sadm(0, Document)})});
        EXPECT_TRUE(feed.Mga().Adm_Parser);
        EXPECT_EQ(feed.Mga().Frame_Count, 1u);
        EXPECT_EQ(feed.Field(A, "Metadata_Format"), "S-ADM, Version 1 / ADM, Version 2");
    }
}

// Section lengths past the frame end it, uncounted; the next frame is read normally.
TEST(Mga, InvalidSectionLengths) {
    const std::string past = Frame({Section(0, "pcm", 1000)});
    {
        Mga_Traced traced(past);
        EXPECT_TRUE(traced.Traced("Invalid section length")) << traced.run.Trace;
    }
    {
        // The count announces two sections, but only two of the six header bytes follow. The
        // explicit size of 3 is needed because the literal contains a zero byte.
        Mga_Traced traced(std::string("\x02\x00\x02", 3));
        EXPECT_TRUE(traced.Traced("Truncated section header")) << traced.run.Trace;
    }
    for (const std::string& bad : {past, std::string("\x03\x00", 2)}) {
        Mga_Feed one({bad});
        EXPECT_EQ(one.Mga().Frame_Count, 0u) << bad.size();
    }
    Mga_Feed feed({past, std::string("\x03\x00", 2), Frame({Sadm(0, Document)})});
    // Three buffers but one count: the two bad frames are left out and do not disturb the third.
    EXPECT_EQ(feed.Mga().Frame_Count, 1u);
    EXPECT_EQ(feed.Field(A, "Metadata_Format"), "S-ADM, Version 1 / ADM, Version 2");
}

// The inflation stops at 64 MiB of output; what was inflated is kept.
TEST(Mga, GzipBombStopsAtItsCeiling) {
    // 80 MiB of spaces, which is past the ceiling, so the output must stop at exactly
    // Max_Adm_Inflated.
    const std::string bomb = Gzip(std::string(80u << 20, ' '));
    const std::vector<std::uint8_t> out =
        orbicle::Inflate_Adm_Gzip(reinterpret_cast<const std::uint8_t*>(bomb.data()), bomb.size());
    EXPECT_EQ(out.size(), orbicle::Max_Adm_Inflated);
    // Twenty bytes hold the ten-byte gzip header and the start of the compressed data. The call
    // may return part of the text but no more than the whole.
    const std::string cut = Gzip(Document).substr(0, 20);
    EXPECT_LE(orbicle::Inflate_Adm_Gzip(reinterpret_cast<const std::uint8_t*>(cut.data()), cut.size()).size(),
              Document.size());
    const std::string not_gzip = "plain text";
    EXPECT_TRUE(
        orbicle::Inflate_Adm_Gzip(reinterpret_cast<const std::uint8_t*>(not_gzip.data()), not_gzip.size()).empty());

    Mga_Feed feed({Frame({Sadm(1, bomb)})});
    EXPECT_TRUE(feed.Mga().Adm_Parser);
    // Reaching the ceiling does not spoil the frame: what was inflated goes to the ADM parser and
    // the frame counts.
    EXPECT_EQ(feed.Mga().Frame_Count, 1u);
}

// Cut and random frames end cleanly, whole or as a stream.
TEST(Mga, CutAndRandomFrames) {
    const std::string frame = Frame({Section(0, "pcm"), Sadm(1, Gzip(Document)), Sadm(0, Document),
                                     Metadata("\x88" + std::string(8, '\x01'), "\x01", "a"), Section(255, "f")});
    for (std::size_t cut = 0; cut < frame.size(); ++cut) {
        Mga_Feed feed({frame.substr(0, cut), frame});
        // A cut frame may or may not count, depending on where it ends, so the total is 1 or 2.
        EXPECT_LE(feed.Mga().Frame_Count, 2u);
        // Holds for each cut, including those inside the gzip data or the XML: half a document in
        // the first buffer must not keep the complete one from being read.
        EXPECT_EQ(feed.Field(A, "Programme0"), "Main") << cut;
    }
    std::mt19937 random(2127);
    for (int round = 0; round < 200; ++round) {
        std::string noise = frame;
        for (int k = 0; k < 4; ++k)
            noise[random() % noise.size()] = static_cast<char>(random());
        Mga_Feed whole({noise, noise.substr(0, random() % noise.size()), frame});
        // Only the format is compared, since a changed byte may fall within the programme name or
        // another part of the XML.
        EXPECT_EQ(whole.Field(A, "Format"), "MGA");
        trelvox_test::Container_Run<File_Mga> stream;
        // The noise may swallow the intact frame behind it, so no result is asserted; the run only
        // has to return.
        stream.Run(noise + frame, orbicle::No_Value, 1 + random() % 64);
    }
}

// An MXF file whose sound essence elements (GC sound, element type 0Eh) carry MGA frames with gzip S-ADM.
TEST(Mga, CarriedInMxf) {
    namespace k = klv_writer;
    k::Partition_Fields fields;
    fields.Body_SID = 1;
    fields.Operational_Pattern = k::OP1a_Label();
    std::string file = k::Partition_Pack(2, 4, fields);
    // Sixteen bytes of a non-metadata section come first, so the parser has to step over them to
    // reach the gzip payload.
    const std::string frame = Frame({Section(0, std::string(16, '\0')), Sadm(1, Gzip(Document))});
    for (int i = 0; i < 3; ++i)
        file += k::Klv(k::Essence_Key(0x16, 1, 0x0E, 1), frame);
    trelvox_test::Container_Run<orbicle::File_Mxf> run;
    run.Run(file);
    EXPECT_EQ(run.Field(A, "Format"), "MGA") << run.All_Fields();
    EXPECT_EQ(run.Field(A, "Metadata_Format"), "S-ADM, Version 1 / ADM, Version 2");
    EXPECT_EQ(run.Field(A, "Metadata_MuxingMode"), "SMPTE ST 2127-1 / SMPTE ST 2109 / SMPTE ST 2127-10");
    // This name exists only inside the compressed XML, so it shows that the data passed from the
    // container through the MGA parser and inflation to the ADM parser.
    EXPECT_EQ(run.Field(A, "Programme0"), "Main");
}

} // namespace mga_test
