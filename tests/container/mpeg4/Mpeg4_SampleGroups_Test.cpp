// File_Mpeg4 on the sample tables that describe samples further (composition offsets, sample groups, roll
// distances, sub-samples, degradation priorities) and on the text, subtitle and timed-metadata sample entries.
#include "Mpeg4_Test_Support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace mpeg4_samplegroups_test {

using namespace mpeg4_test;
using namespace trelvox_test;

namespace {

// After the four version and flag bytes that Full_Box writes, a version 0 track header holds these
// 80. The track ID stands at byte 8, behind two 4-byte times.
std::string Tkhd(std::uint32_t track_id) {
    std::string payload(80, '\0');
    payload.replace(8, 4, U32(track_id));
    return Full_Box("tkhd", 0, 3, payload);
}

std::string Hdlr(std::string_view type) {
    return Full_Box("hdlr", 0, 0, U32(0) + std::string(type) + std::string(12, '\0') + std::string(1, '\0'));
}

// A movie of one track: its handler (none when empty), its sample table boxes and its user data.
std::string Movie(const std::string& stbl, std::string_view handler = {}, const std::string& after = {}) {
    std::string mdia;
    if (!handler.empty()) mdia += Hdlr(handler);
    mdia += Box("minf", Box("stbl", stbl));
    return Box("moov", Box("trak", Tkhd(1) + Box("mdia", mdia) + after));
}

std::string Stsd(const std::string& entries) {
    return Full_Box("stsd", 0, 0, U32(1) + entries);
}

// Ten samples of 100 bytes each, listed one by one.
std::string Ten_Sizes() {
    // A common size of 0 announces one size per sample; any other value would stand for all ten
    // and leave no list.
    std::string payload = U32(0) + U32(10);
    for (int i = 0; i < 10; ++i)
        payload += U32(100);
    return Full_Box("stsz", 0, 0, payload);
}

// Uses find because operator[] would create the record and hide that the parser made none. When
// the track is absent the check fails without ending the test, and callers get an empty static
// record. Otherwise the reference points into run and must not outlive it.
const orbicle::Mpeg4_Track& Track_1(Mpeg4_Run& run) {
    static const orbicle::Mpeg4_Track none;
    const auto found = run.Parser.Tracks.find(1);
    EXPECT_NE(found, run.Parser.Tracks.end());
    return found == run.Parser.Tracks.end() ? none : found->second;
}

// Flattens each range to three numbers that a row can state plainly. The end is exclusive: 0, 10,
// 1 puts samples 0 to 9 in group 1.
std::vector<std::uint64_t> Ranges(const orbicle::Mpeg4_Track& track) {
    std::vector<std::uint64_t> out;
    for (const auto& range : track.Sample_Group_Ranges) {
        out.push_back(range.First_Sample);
        out.push_back(range.End_Sample);
        out.push_back(range.Group_Index);
    }
    return out;
}

} // namespace

TEST(Mpeg4SampleGroups, TablesFillTheTrackRecord) {
    struct Case {
        const char* Name;
        std::string Stbl;
        std::uint32_t Ctts_First_Offset;
        std::vector<std::uint64_t> Ranges;
        std::vector<std::uint16_t> Rolls;
        std::vector<std::uint32_t> Subsamples;
    };
    // 0xFFFF is the 16-bit pattern of a distance of -1; the record holds unsigned values, so the
    // row expects 0xFFFF itself.
    const std::string roll_entries = U16(0xFFFF) + U16(2);
    // In the gap row, runs of 10, 5 and 7 samples carry indexes 1, 0 and 2: the first covers 0 to
    // 10, the second only moves the position to 15, the third covers 15 to 22. In the first "subs"
    // row the sample numbers are deltas, 1 then 2, so they mean samples 1 and 3; their sizes land
    // at indexes 0 and 2 with a 0 between.
    const Case cases[] = {
        {"ctts first offset 3 is kept", Full_Box("ctts", 0, 0, U32(1) + U32(1) + U32(3)), 3, {}, {}, {}},
        {"ctts first offset -2 (version 1) leaves it",
         Full_Box("ctts", 1, 0, U32(1) + U32(1) + U32(0xFFFFFFFE)),
         0,
         {},
         {},
         {}},
        {"ctts of version 2 is unknown", Full_Box("ctts", 2, 0, U32(1) + U32(1) + U32(3)), 0, {}, {}, {}},
        {"sbgp entries with index 0 leave gaps",
         Full_Box("sbgp", 0, 0, "roll" + U32(3) + U32(10) + U32(1) + U32(5) + U32(0) + U32(7) + U32(2)),
         0,
         {0, 10, 1, 15, 22, 2},
         {},
         {}},
        {"sbgp declaring more entries than it holds",
         Full_Box("sbgp", 1, 0, "roll" + U32(0) + U32(1000) + U32(4) + U32(1)),
         0,
         {0, 4, 1},
         {},
         {}},
        {"sgpd v1 roll distances are kept as read",
         Full_Box("sgpd", 1, 0, "roll" + U32(2) + U32(2) + roll_entries),
         0,
         {},
         {0xFFFF, 2},
         {}},
        {"sgpd v1 prol with per-entry lengths",
         Full_Box("sgpd", 1, 0, "prol" + U32(0) + U32(2) + U32(2) + U16(5) + U32(4) + U32(9)),
         0,
         {},
         {5},
         {}},
        {"sgpd v0 stores nothing", Full_Box("sgpd", 0, 0, "roll" + U32(2) + roll_entries), 0, {}, {}, {}},
        {"subs on ten kept sizes stands each first size at its sample",
         Ten_Sizes() + Full_Box("subs", 0, 0,
                                U32(2) + U32(1) + U16(1) + U16(100) + std::string(2, '\0') + U32(0) + U32(2) + U16(1) +
                                    U16(50) + std::string(2, '\0') + U32(0)),
         0,
         {},
         {},
         {100, 0, 50}},
        {"subs beyond the kept sizes stores nothing",
         Ten_Sizes() + Full_Box("subs", 1, 0, U32(1) + U32(11) + U16(1) + U32(70) + std::string(2, '\0') + U32(0)),
         0,
         {},
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Mpeg4_Run run;
        run.Run(Movie(c.Stbl));
        const orbicle::Mpeg4_Track& track = Track_1(run);
        EXPECT_EQ(track.Ctts_First_Offset, c.Ctts_First_Offset);
        EXPECT_EQ(Ranges(track), c.Ranges);
        EXPECT_EQ(track.Roll_Distances, c.Rolls);
        EXPECT_EQ(track.Subsample_Sizes, c.Subsamples);
    }
}

// In a fragment, group ranges count from the samples of the fragments before it.
TEST(Mpeg4SampleGroups, FragmentGroupsStartAfterTheEarlierSamples) {
    const std::string moov = Movie(Full_Box("stts", 0, 0, U32(1) + U32(100) + U32(1)));
    const std::string tfhd = Full_Box("tfhd", 0, 0, U32(1));
    // Indexes above 0x10000 point to group descriptions local to the fragment, so 0x10001 is
    // stored as 1. The movie header accounts for samples 0 to 99, so this run of 4 covers 100 to
    // 104.
    const std::string moof =
        Box("moof", Box("traf", tfhd + Full_Box("sbgp", 0, 0, "roll" + U32(1) + U32(4) + U32(0x10001))));
    Mpeg4_Run run;
    run.Run(moov + moof + Box("mdat", std::string(64, '\0')));
    EXPECT_EQ(Ranges(Track_1(run)), (std::vector<std::uint64_t>{100, 104, 1}));
    EXPECT_TRUE(Track_1(run).Has_Sbgp);
}

TEST(Mpeg4SampleGroups, DegradationPrioritiesAreTraced) {
    const Trace_On trace;
    Mpeg4_Run run;
    // "stdp" carries no count and no size table stands beside it here, so only the end of the box
    // limits the three 16-bit values.
    run.Run(Movie(Full_Box("stdp", 0, 0, U16(1) + U16(2) + U16(3))));
    EXPECT_EQ(Count_Of(run.Trace, "priority"), 3u) << run.Trace;
}

// ---------------------------------------------------------------------------------------------------------------
// Text and timed-metadata entries

namespace {

std::string Entry_Header() {
    return std::string(6, '\0') + U16(1);
}

std::string Tx3g(std::uint32_t display_flags, bool short_text_box, const std::string& children = {}) {
    std::string payload = Entry_Header() + U32(display_flags) + std::string(2, '\0') + std::string(4, '\0');
    // The usual text box is four 16-bit values. With the short one the child boxes begin at
    // payload byte 34 instead of 38.
    payload += std::string(short_text_box ? 4 : 8, '\0');
    payload += std::string(6, '\0') + std::string(2, '\0') + std::string(4, '\0');
    return Box("tx3g", payload + children);
}

// Three strings, each ended by a NUL: the namespace and two empty ones. Without the last two
// terminators the entry would be cut short.
std::string Stpp(const std::string& name_space) {
    return Box("stpp",
               Entry_Header() + name_space + std::string(1, '\0') + std::string(1, '\0') + std::string(1, '\0'));
}

// The local id is itself the type of the key's box, so it must be four characters long.
std::string Key(std::string_view local_id, std::string_view name) {
    return Box(local_id, Box("keyd", "mdta" + std::string(name)) + Box("dtyp", U32(0) + U32(1)));
}

std::string Mebx(const std::string& keys) {
    return Box("mebx", Entry_Header() + Box("keys", keys));
}

} // namespace

TEST(Mpeg4TextEntries, EntriesFillTheirStream) {
    struct Case {
        const char* Name;
        std::string Handler;
        std::string Entry;
        StreamKind Kind;
        const char* Field;
        const char* Value;
    };
    const Case cases[] = {
        {"tx3g gives the codec and format", "text", Tx3g(0, false), StreamKind::Text, "CodecID", "tx3g"},
        {"tx3g format", "text", Tx3g(0, false), StreamKind::Text, "Format", "Timed Text"},
        {"stpp with a SMPTE-TT namespace is TTML", "subt", Stpp("http://www.smpte-ra.org/schemas/2052-1/2010/smpte-tt"),
         StreamKind::Text, "Format", "TTML"},
        {"mebx with two keys lists both", "meta", Mebx(Key("mdk1", "com.example.a") + Key("mdk2", "com.example.b")),
         StreamKind::Other, "Key", "com.example.a / com.example.b"},
        {"mebx format", "meta", Mebx(Key("mdk1", "com.example.a")), StreamKind::Other, "Format",
         "Timed Metadata Sample"},
        {"mebx codec", "meta", Mebx(Key("mdk1", "com.example.a")), StreamKind::Other, "CodecID", "mebx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Mpeg4_Run run;
        run.Run(Movie(Stsd(c.Entry), c.Handler));
        EXPECT_EQ(run.Field(c.Kind, c.Field), c.Value) << run.All_Fields();
        // Field reads the first stream of its kind; a count of 1 shows that no second stream was
        // made beside it.
        EXPECT_EQ(run.Parser.Count_Streams(c.Kind), 1u);
    }
    {
        SCOPED_TRACE("stpp with another namespace names the codec only");
        Mpeg4_Run run;
        // Held in a named string because Open keeps only a pointer to it, which Feed_From reads
        // afterwards; a temporary passed to Open would be gone by then.
        const std::string bytes = Movie(Stsd(Stpp("urn:other")), "subt");
        run.Open(bytes);
        run.Feed_From(0);
        EXPECT_EQ(run.Field(StreamKind::Text, "Format"), "");
    }
}

TEST(Mpeg4TextEntries, ForcedFlagsOfTx3g) {
    Mpeg4_Run run;
    // 0xC0000000 sets the two highest display flags, one for some samples being forced and one for
    // all of them.
    run.Run(Movie(Stsd(Tx3g(0xC0000000, false)), "text"));
    EXPECT_TRUE(Track_1(run).Forced_Some);
    EXPECT_TRUE(Track_1(run).Forced_All);
    EXPECT_EQ(run.Field(StreamKind::Text, "Forced"), "Yes");
}

// A text box of four 8-bit values is recognised by the font table that follows it 4 bytes earlier.
TEST(Mpeg4TextEntries, ShortTextBoxAndFontTable) {
    const Trace_On trace;
    const std::string ftab = Box("ftab", U16(1) + U16(1) + std::string(1, '\x05') + "Serif");
    Mpeg4_Run run;
    run.Run(Movie(Stsd(Tx3g(0, true, ftab)), "text"));
    EXPECT_EQ(Count_Of(run.Trace, "font-name"), 2u) << run.Trace; // the length and the name
    EXPECT_EQ(run.Field(StreamKind::Text, "CodecID"), "tx3g");
    {
        SCOPED_TRACE("a 15-byte table of two fonts is unknown");
        Mpeg4_Run other;
        // The payload is 2 + 13 = 15 bytes. Read as a font record, the first three 'a' bytes would
        // be a 2-byte ID and a name length of 97, with only 10 bytes left, so not even the first
        // name may be traced.
        other.Run(Movie(Stsd(Tx3g(0, true, Box("ftab", U16(2) + std::string(13, 'a')))), "text"));
        EXPECT_EQ(Count_Of(other.Trace, "font-name"), 0u);
    }
}

TEST(Mpeg4TextEntries, ProductionHdrKeySetsTheSampleBoxType) {
    Mpeg4_Run run;
    // The name follows the "mdta" namespace without a separator. It is this name that makes the
    // parser keep the key's box type, "PHDR", for the samples.
    run.Run(Movie(Stsd(Mebx(Box("PHDR", Box("keyd", "mdtacom.apple.quicktime.hdr")))), "meta"));
    EXPECT_EQ(Track_1(run).Sample_Box_Type, Box_Code_Value("PHDR"));
    EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Other), 1u);
}

} // namespace mpeg4_samplegroups_test
