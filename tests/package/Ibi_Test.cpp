// The library's index files: the EBML header that names them, one Video stream per indexed stream, delta-coded
// lists shown as running sums, compressed indexes (their bounds and their failures), zero padding across buffers,
// and the whole-element integer reader of the framework.
#include "parsers/package/File_Ibi.h"
#include "support/Ebml_Writer.h"
#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <string>

namespace ibi_test {

using ebml_writer::Element;
using ebml_writer::Vint;
using orbicle::StreamKind;

namespace {

// Element identifiers as stored (codes 1 to 5 are one-byte identifiers).
constexpr std::uint32_t Stream = 0x81;
// The same byte as Stream: what an identifier means depends on the element around it. 0x81 at the
// top level opens a stream, and 0x81 inside a stream holds its header. Likewise 0x82 is
// Byte_Offset inside a stream and Compressed_Index at the top level.
constexpr std::uint32_t Stream_Header = 0x81;
constexpr std::uint32_t Byte_Offset = 0x82;
constexpr std::uint32_t Compressed_Index = 0x82;
constexpr std::uint32_t Crc32 = 0xBF;

std::string Header(const std::string& doc_type = "Orbicle Index") {
    return Element(ebml_writer::id::Ebml, ebml_writer::Uint(ebml_writer::id::EbmlVersion, 1) +
                                              ebml_writer::Text(ebml_writer::id::DocType, doc_type));
}

// The rest is appended raw, already encoded, after the header and inside the same stream element.
std::string Stream_With(std::uint64_t id, const std::string& rest = std::string()) {
    return Element(Stream, Element(Stream_Header, Vint(id)) + rest);
}

// The declared size is written as given, not measured from the content, so a test can state one
// that is too small or over the limit while the zlib data itself stays valid.
std::string Compressed(const std::string& content, std::uint64_t declared) {
    std::string packed(compressBound(content.size()), '\0');
    // Both input and output of compress: the room available on entry, the length written on
    // return. compressBound gives the worst case, so the output cannot run out of room.
    uLongf size = packed.size();
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(content.data()),
             content.size());
    // Without this cut the unused zero bytes of the worst-case buffer would count as part of the
    // element.
    packed.resize(size);
    return Element(Compressed_Index, Vint(declared) + packed);
}

struct Ibi_Run : trelvox_test::Container_Run<orbicle::File_Ibi> {};

} // namespace

TEST(Ibi, StreamsOfAnIndexFileAreVideoStreamsWithTheirIds) {
    Ibi_Run run;
    // Both ids are above 126, the largest a one-byte EBML number holds, so each needs at least two
    // bytes: 224 is 0x40 0xE0. The larger id comes first, which shows that streams keep file
    // order.
    run.Run(Header() + Stream_With(224) + Stream_With(189));
    EXPECT_TRUE(run.Parser.Is_Accepted());
    EXPECT_EQ(run.Field(StreamKind::General, "Format"), "Ibi");
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Video), 2u);
    EXPECT_EQ(run.Field(StreamKind::Video, "ID", 0), "224");
    EXPECT_EQ(run.Field(StreamKind::Video, "ID", 1), "189");
}

TEST(Ibi, OtherDocumentsAreRejected) {
    const struct {
        const char* Name;
        std::string Bytes;
    } cases[] = {
        {"webm", Header("webm") + Stream_With(224)},
        {"no header first", Stream_With(224) + Header()},
        {"compressed before the header", Compressed(Stream_With(1), 16) + Header()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Ibi_Run run;
        run.Run(c.Bytes);
        EXPECT_FALSE(run.Parser.Is_Accepted());
        // A refused file must also end the reading; a parser still waiting for more data would
        // fail here.
        EXPECT_TRUE(run.Parser.Is_Finished());
    }
}

TEST(Ibi, ListsShowRunningSums) {
    trelvox_test::Trace_On trace;
    Ibi_Run run;
    // The stored numbers are steps: 100, then 100 + 50 = 150, then 150 + 50 = 200.
    run.Run(Header() + Stream_With(1, Element(Byte_Offset, Vint(100) + Vint(50) + Vint(50))));
    const std::string line = trelvox_test::Line_With(run.Trace, "Byte Offset");
    EXPECT_NE(line.find("Byte Offset - 100 (0x64) - 150 (0x96) - 200 (0xC8)"), std::string::npos) << run.Trace;
}

TEST(Ibi, CompressedIndexIsParsedInPlaceWithinItsBounds) {
    const std::string inner = Stream_With(7) + Stream_With(8);
    {
        Ibi_Run run;
        // Stream 9 stands after the compressed element. Finding 7 first and 9 third shows that the
        // decompressed streams take the element's place and that reading then resumes behind it.
        run.Run(Header() + Compressed(inner, inner.size()) + Stream_With(9));
        ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Video), 3u);
        EXPECT_EQ(run.Field(StreamKind::Video, "ID", 0), "7");
        EXPECT_EQ(run.Field(StreamKind::Video, "ID", 2), "9");
    }
    {
        // An uncompressed size of 64 MiB or more ends the reading: nothing after it is read.
        Ibi_Run run;
        // 0x4000000 is 64 * 1,048,576 = 67,108,864, the limit itself. The real content is a few
        // bytes, so it is the declared number that decides.
        run.Run(Header() + Compressed(inner, 0x4000000) + Stream_With(9));
        EXPECT_TRUE(run.Parser.Is_Finished());
        EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Video), 0u);
    }
    {
        trelvox_test::Trace_On trace;
        Ibi_Run run;
        // Not zlib data: the first two bytes, read as one big-endian number, must be a multiple of
        // 31, and "xx" is 0x7878 = 30840, which leaves 26.
        run.Run(Header() + Element(Compressed_Index, Vint(64) + std::string(40, 'x')) + Stream_With(5));
        EXPECT_EQ(trelvox_test::Count_Of(run.Trace, "Problem during the decompression"), 1u) << run.Trace;
        ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Video), 1u);
        EXPECT_EQ(run.Field(StreamKind::Video, "ID"), "5");
    }
    {
        // One block at a time: a compressed index inside a decompressed one is not decompressed.
        const std::string nested = Compressed(Stream_With(3), 64) + Stream_With(4);
        Ibi_Run run;
        run.Run(Header() + Compressed(nested, nested.size()));
        // Stream 4 shows that the rest of the decompressed block is still read after the inner
        // element is passed over.
        ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Video), 1u);
        EXPECT_EQ(run.Field(StreamKind::Video, "ID"), "4");
    }
    {
        // A declared size smaller than the data: zlib's failure, and the parse goes on.
        Ibi_Run run;
        run.Run(Header() + Compressed(inner, 4) + Stream_With(6));
        // The stream counted is 6, behind the element; a partly filled output must not yield
        // stream 7.
        ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Video), 1u);
    }
}

TEST(Ibi, ZeroBytesAcrossBuffersFormOnePadding) {
    trelvox_test::Trace_On trace;
    const std::string head = Header();
    const std::string bytes = head + std::string(300, '\0') + Stream_With(2);
    Ibi_Run run;
    run.Open(bytes);
    // The boundary falls 100 bytes into the 300 zeros, so the padding is still open when the first
    // buffer ends and has to be continued, not started again.
    run.Feed_From(0, head.size() + 100);
    run.Parser.Finalize_Input();
    EXPECT_EQ(trelvox_test::Count_Of(run.Trace, "ZeroPadding"), 1u) << run.Trace;
    EXPECT_EQ(run.Field(StreamKind::Video, "ID"), "2");
}

// In the first tail, size byte 0x01 announces eight bytes, and the seven after it hold 2^56 - 2;
// all ones would mean an unknown size. In the second, 0x1F announces four bytes holding 2^28 - 2 =
// 268,435,454, inside a stream that ends right there.
TEST(Ibi, HugeSizesEndWithoutHoldingTheFile) {
    // An element that claims 2^56 - 2 bytes, and a list longer than the file.
    for (const std::string& tail : {std::string("\x81\x01\xFF\xFF\xFF\xFF\xFF\xFF\xFE", 9) + "xyz",
                                    Element(Stream, Element(Byte_Offset, Vint(1)) + "\x82\x1F\xFF\xFF\xFE")}) {
        Ibi_Run run;
        run.Run(Header() + tail);
        EXPECT_TRUE(run.Parser.Is_Finished());
    }
}

// The framework's whole-element integer: sizes 1 to 8 and 16 are numbers, other sizes are skipped.
TEST(Ibi, WholeElementIntegersAreShownBySize) {
    trelvox_test::Trace_On trace;
    // Payloads are big-endian: 00 00 01 00 is 256, and 01 followed by seven zeros is 2^56.
    // Explicit lengths keep the zero bytes, at which a plain C string would end.
    const struct {
        std::string Payload;
        const char* Shown; // the element's info, null: none
    } cases[] = {
        {std::string("\x00\x00\x01\x00", 4), "256"},
        {std::string("\x2A", 1), "42"},
        {std::string("\x01\x00\x00\x00\x00\x00\x00\x00", 8), "72057594037927936"},
        {std::string(15, '\0') + "\x01", "1"},
        {std::string(12, '\x01'), nullptr},
        {std::string(), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Payload.size());
        Ibi_Run run;
        run.Run(Header() + Element(Stream, Element(Crc32, c.Payload)));
        // Cutting the trace here keeps the "Data:" lines of earlier elements out of the search
        // below.
        const std::size_t element = run.Trace.find("CRC32");
        ASSERT_NE(element, std::string::npos) << run.Trace;
        const std::string line = trelvox_test::Line_With(run.Trace.substr(element), "CRC32");
        const std::string field = trelvox_test::Line_With(run.Trace.substr(element), "Data:");
        if (c.Shown) {
            EXPECT_EQ(line.find(std::string("CRC32 - ") + c.Shown + " ("), 0u) << line;
            EXPECT_NE(field.find(std::string(" ") + c.Shown + " ("), std::string::npos) << field;
            // A second colon would mean that more than the one value was put on the field's line.
            EXPECT_EQ(field.find(":", field.find(":") + 1), std::string::npos);
        } else {
            EXPECT_EQ(line.find(" - "), std::string::npos) << line;
            if (!c.Payload.empty()) {
                // The 12 is fixed because the one skipped, non-empty payload in the table has that
                // size; another skipped size would need its own text here.
                EXPECT_NE(field.find("(12 bytes)"), std::string::npos) << field;
            }
        }
    }
}

} // namespace ibi_test
