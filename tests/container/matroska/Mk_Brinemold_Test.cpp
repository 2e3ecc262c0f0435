// Brinemold reversibility data in the element trace: decompression, masks, embedded file headers analysed by their
// own parser, file hashes, the summary of the blocks not decoded, and the bounds on sizes and nesting.
#include "core/Orbicle_Internal.h"
#include "parsers/container/matroska/File_Mk.h"
#include "support/Ebml_Writer.h"
#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

namespace mk_brinemold_test {

namespace {

namespace ew = ebml_writer;
using orbicle::StreamKind;
using Mk_Run = trelvox_test::Container_Run<orbicle::File_Mk>;

// Identifiers as stored.
constexpr std::uint32_t Id_Block = 0x207262;
constexpr std::uint32_t Id_Segment = 0x207273;
constexpr std::uint32_t Id_Track = 0x207274;
// One-byte EBML identifiers have their top bit set, while the three-byte ones above begin with the
// bits 001. The constants keep these length marker bits.
constexpr std::uint32_t Id_BeforeData = 0x81;
constexpr std::uint32_t Id_AfterData = 0x82;
// The same identifier plays two roles: under a Track it carries the base, under a Block the
// addition that is summed with it.
constexpr std::uint32_t Id_MaskBeforeData = 0x83;
constexpr std::uint32_t Id_InData = 0x85;
constexpr std::uint32_t Id_FileName = 0x90;
constexpr std::uint32_t Id_MaskFileName = 0x91;
// The payload opens with a Vint for the hash type, not a Size: the cases use 0 for MD5 and 1 for
// another type.
constexpr std::uint32_t Id_FileHash = 0xA0;
constexpr std::uint32_t Id_LibraryName = 0xF0;

// One-shot zlib compression, giving a complete stream with header and checksum.
std::string Deflate(const std::string& bytes) {
    // Capacity on entry to compress, which overwrites it with the length really produced.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(size, '\0');
    if (compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                 static_cast<uLong>(bytes.size())) != Z_OK)
        throw std::runtime_error("compress failed");
    // Drops the unused end of the worst-case buffer, which would otherwise follow the stream as
    // zero bytes.
    out.resize(size);
    return out;
}

// A data element: "Size" then the bytes, compressed unless stored.
std::string Data(std::uint32_t id, const std::string& bytes, bool stored = false) {
    // Size 0 is the mark of stored bytes, so an empty string must be passed with stored set:
    // compressed, it would write Size 0 followed by a zlib stream.
    return stored ? ew::Element(id, ew::Vint(0) + bytes) : ew::Element(id, ew::Vint(bytes.size()) + Deflate(bytes));
}

std::string Brinemold_File(const std::string& elements) {
    return ew::Ebml_Header("brinemold") + elements;
}

// The fixture is read on the first call only, and the reference stays valid for the rest of the
// program.
const std::string& Dv_Frame() {
    static const std::string frame = trelvox_test::Dv_Frames("ffmpeg-pal-3.dv", 1, trelvox_test::Pal_Frame)[0];
    return frame;
}

// A line the DV parser writes into the trace of a frame it analysed.
constexpr const char* Dv_Trace_Mark = "SCT - Section Type";

struct Traced {
    std::string Trace;
    std::string Format;
};

// Tracing is switched on before the parser exists and stays on until the results are copied out of
// the local run. No core is created here, so a test that expects embedded files to be analysed
// must hold one itself.
Traced Run_Traced(const std::string& file) {
    trelvox_test::Trace_On trace;
    Mk_Run run;
    run.Run(file);
    return {run.Trace, run.Field(StreamKind::General, "Format")};
}

// Present and Absent are substrings looked for anywhere in the trace. An empty list checks
// nothing, which leaves the Format check common to all cases.
struct Case {
    const char* Name;
    std::string File;
    std::vector<std::string> Present;
    std::vector<std::string> Absent;
};

TEST(MkBrinemold, TraceOfTheElements) {
    const orbicle::Orbicle_Internal core; // the nested analyses are the core's
    const std::string& frame = Dv_Frame();
    // d + b = frame, byte by byte modulo 256.
    std::string base(frame.size(), '\0');
    std::string addition(frame.size(), '\0');
    for (std::size_t i = 0; i < frame.size(); ++i) {
        base[i] = static_cast<char>(i * 7 + 3);
        // The subtraction wraps: at i = 1 the base is 10, so a frame byte of 5 gives 5 - 10 = 251
        // modulo 256, and 10 + 251 = 261 comes back to 5.
        addition[i] = static_cast<char>(static_cast<unsigned char>(frame[i]) - static_cast<unsigned char>(base[i]));
    }
    // Bytes A0 to AF, so that the expected hexadecimal text shows any lost or reordered byte.
    std::string md5;
    for (int i = 0; i < 16; ++i)
        md5 += static_cast<char>(0xA0 + i);
    // Names run from file0 to file14. The first ten blocks are traced, up to file9, and the
    // remaining 15 - 10 = 5 are only counted.
    std::string fifteen;
    for (int k = 0; k < 15; ++k)
        fifteen += ew::Element(Id_Block, Data(Id_FileName, "file" + std::to_string(k) + ".dpx"));

    // In the masked name, 'b' + 1 and 'a' + 2 both give 'c', and the bytes past the two-byte
    // addition keep their base value, hence "ccse0001.dpx". In the 1032 case, "abc" compresses to
    // 11 bytes, which can expand to 11352 at most, far below the declared 2000000.
    const std::vector<Case> cases = {
        {"compressed DV header",
         Brinemold_File(ew::Element(Id_Track, Data(Id_BeforeData, frame))),
         {"Compressed data", Dv_Trace_Mark},
         {"Problem during the decompression"}},
        {"stored DV header",
         Brinemold_File(ew::Element(Id_Track, Data(Id_BeforeData, frame, true))),
         {Dv_Trace_Mark},
         {"Compressed data"}},
        {"mask addition over its base",
         Brinemold_File(ew::Element(Id_Track, Data(Id_MaskBeforeData, base)) +
                        ew::Element(Id_Block, Data(Id_MaskBeforeData, addition))),
         {Dv_Trace_Mark},
         {}},
        {"addition alone is not the header",
         Brinemold_File(ew::Element(Id_Track, "") + ew::Element(Id_Block, Data(Id_MaskBeforeData, addition))),
         {},
         {Dv_Trace_Mark}},
        {"file names, plain and masked",
         Brinemold_File(ew::Element(Id_Track, Data(Id_FileName, "plain.dpx") + Data(Id_MaskFileName, "base0001.dpx")) +
                        ew::Element(Id_Block, Data(Id_MaskFileName, std::string("\x01\x02", 2)))),
         {"plain.dpx", "base0001.dpx", "ccse0001.dpx"},
         {}},
        {"MD5 hash",
         Brinemold_File(ew::Element(Id_Track, ew::Element(Id_FileHash, ew::Vint(0) + md5))),
         {"MD5", "A0A1A2A3A4A5A6A7A8A9AAABACADAEAF"},
         {}},
        {"hash of another type",
         Brinemold_File(ew::Element(Id_Track, ew::Element(Id_FileHash, ew::Vint(1) + md5))),
         {},
         {"MD5", "A0A1A2A3"}},
        {"fifteen blocks",
         Brinemold_File(ew::Element(Id_Track, "") + fifteen + ew::Element(Id_Track, Data(Id_AfterData, "tail"))),
         {"file9.dpx", "5 other blocks"},
         {"file10.dpx", "file14.dpx"}},
        {"segment library and file",
         Brinemold_File(ew::Element(Id_Segment, ew::Element(Id_LibraryName, "Brinemold") +
                                                    Data(Id_FileName, "movie.wav") + Data(Id_InData, frame))),
         {"LibraryName", "movie.wav", Dv_Trace_Mark},
         {}},
        {"Size of 2^40 from a few bytes",
         Brinemold_File(
             ew::Element(Id_Track, ew::Element(Id_BeforeData, ew::Vint(std::uint64_t(1) << 40) + Deflate(frame)))),
         {"Problem during the decompression"},
         {Dv_Trace_Mark}},
        {"Size above 1032 times the compressed bytes",
         Brinemold_File(ew::Element(Id_Track, ew::Element(Id_BeforeData, ew::Vint(2000000) + Deflate("abc")))),
         {"Problem during the decompression"},
         {}},
        {"Size smaller than the data",
         Brinemold_File(ew::Element(Id_Track, ew::Element(Id_BeforeData, ew::Vint(100) + Deflate(frame)))),
         {"Problem during the decompression"},
         {Dv_Trace_Mark}},
        {"damaged zlib stream",
         Brinemold_File(ew::Element(Id_Track, ew::Element(Id_BeforeData, ew::Vint(1000) + std::string(40, 'x')))),
         {"Problem during the decompression"},
         {}},
        {"truncated hash and empty data",
         Brinemold_File(ew::Element(Id_Track, ew::Element(Id_FileHash, ew::Vint(0) + "abc") +
                                                  ew::Element(Id_BeforeData, "") +
                                                  ew::Element(Id_InData, ew::Vint(5)))),
         {},
         {"MD5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Traced traced = Run_Traced(c.File);
        // Damaged or truncated elements must not cost the file its recognition.
        EXPECT_EQ(traced.Format, "Brinemold");
        for (const std::string& part : c.Present)
            EXPECT_NE(traced.Trace.find(part), std::string::npos) << part << "\n" << traced.Trace.substr(0, 6000);
        for (const std::string& part : c.Absent)
            EXPECT_EQ(traced.Trace.find(part), std::string::npos) << part << "\n" << traced.Trace.substr(0, 6000);
    }
}

TEST(MkBrinemold, OtherBlocksFieldPrecedesTheNextTrack) {
    std::string file = ew::Element(Id_Track, "");
    for (int k = 0; k < 15; ++k)
        file += ew::Element(Id_Block, Data(Id_FileName, "f.dpx"));
    file += ew::Element(Id_Track, "");
    const Traced traced = Run_Traced(Brinemold_File(file));
    const std::size_t field = traced.Trace.find("5 other blocks");
    // Stops here when the summary is missing, since the order check below needs a real position.
    ASSERT_NE(field, std::string::npos) << traced.Trace;
    EXPECT_EQ(trelvox_test::Count_Of(traced.Trace, "BrinemoldTrack"), 2u);
    // With exactly two tracks in the trace, the last match is the second one, so the summary has
    // to be written when the run of blocks ends and not at the end of the file.
    EXPECT_LT(field, traced.Trace.rfind("BrinemoldTrack"));
    EXPECT_EQ(trelvox_test::Count_Of(traced.Trace, "f.dpx"), 10u);
}

// Run_Traced is avoided because it turns tracing on. The core is still held, so its absence cannot
// be the reason why no DV line appears.
TEST(MkBrinemold, NothingIsDecompressedWithoutTracing) {
    const orbicle::Orbicle_Internal core;
    Mk_Run run;
    run.Run(Brinemold_File(ew::Element(Id_Track, Data(Id_BeforeData, Dv_Frame()))));
    EXPECT_EQ(run.Field(StreamKind::General, "Format"), "Brinemold");
    EXPECT_EQ(run.Trace.find(Dv_Trace_Mark), std::string::npos);
    // The embedded DV header must not add a stream to the outer file either.
    EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Video), 0u);
}

TEST(MkBrinemold, EmbeddedFilesStopSixteenLevelsDeep) {
    const orbicle::Orbicle_Internal core;
    // Level k holds level k + 1 as the InData of its BrinemoldSegment, down to level 20.
    std::string nested = Brinemold_File(ew::Element(Id_Segment, Data(Id_FileName, "level21")));
    // Built from the inside out: each pass wraps the file made so far, so level01 ends up
    // outermost.
    for (int level = 20; level >= 1; --level) {
        // Two digits keep the searches apart: an unpadded "level1" would also match "level17".
        const std::string name = "level" + std::string(level < 10 ? "0" : "") + std::to_string(level);
        nested = Brinemold_File(ew::Element(Id_Segment, Data(Id_FileName, name) + Data(Id_InData, nested)));
    }
    const Traced traced = Run_Traced(nested);
    EXPECT_NE(traced.Trace.find("level01"), std::string::npos);
    // level01 is the outer file, so sixteen embedded levels are level02 to level17.
    EXPECT_NE(traced.Trace.find("level17"), std::string::npos) << traced.Trace.substr(0, 6000);
    EXPECT_EQ(traced.Trace.find("level18"), std::string::npos);
    // The message comes once, for the InData held by level17; what lies deeper is never opened and
    // cannot repeat it.
    EXPECT_EQ(trelvox_test::Count_Of(traced.Trace, "Not analysed, embedded files nested too deep"), 1u);
}

} // namespace

} // namespace mk_brinemold_test
