// Local sets of File_Mxf: the walker over every set coding, the tags outside the primer, the ARRI entry point, the
// InstanceUID move of the values read before it, and the small value readers. The walker and the readers are
// called directly on a parser whose current element is a value built in memory.
#include "Mxf_Test_Support.h"
#include "support/Klv_Writer.h"

#include <cmath>

namespace mxf_sets_test {

namespace {

using klv_writer::Be16;
using klv_writer::Be32;
using klv_writer::Key;
using klv_writer::Local_Item;
using klv_writer::Local_Set_Value;
using mxf_test::Label_Of;
using orbicle::File_Mxf;
using orbicle::Mxf_Handler;
using orbicle::No_Value;

// A parser that notes every handler call: the tag, the item length and where the item starts in the value; it
// reads Read_Count bytes of each item.
class Recording_Mxf : public File_Mxf {
public:
    struct Call {
        std::uint16_t Tag;
        std::uint16_t Length;
        std::uint64_t Start;
    };
    // Notes the position before reading anything, so Start is the first byte after the item's tag
    // and length. The read is then limited to what is left of the current element, so a large
    // Read_Count can't run past its end.
    void Record() {
        Calls.push_back({Current_Local_Tag, Current_Item_Length, Element_Read_Offset});
        const std::uint64_t left = Element_Data_Size - Element_Read_Offset;
        if (Read_Count) Skip_Bytes(std::min<std::uint64_t>(Read_Count, left), "Read");
    }
    std::vector<Call> Calls;
    // Zero leaves each item unread, which makes the walker alone responsible for reaching the next
    // one.
    std::uint64_t Read_Count = 0;
};

// The cast turns a member of the derived class into a handler of the base class. Calling it is
// only defined on an object that really is a Recording_Mxf, such as the bench's Parser; a plain
// File_Mxf must not be walked with it.
const Mxf_Handler Record = static_cast<Mxf_Handler>(&Recording_Mxf::Record);

// A recording parser whose current element is a value placed at a file offset, as the payload dispatch hands it.
class Set_Bench {
public:
    Set_Bench() { Parser.Attach_Analysis(&Config, nullptr); }

    // Can be called repeatedly on one bench. Parser fields set beforehand, such as the primer
    // tags, are expected to survive it, and recorded calls add up. The input is declared 0x100000
    // bytes longer than the key offset, so the element lies well inside the file.
    void Place(const Key& key, const std::string& value, std::uint64_t key_offset = 0x1000) {
        Value = value;
        Parser.Open_Input(key_offset + 0x100000);
        mxf_test::Place_Element(Parser, key, Value, key_offset);
    }

    void Walk(const Key& key, const std::string& value, std::uint64_t key_offset = 0x1000) {
        Place(key, value, key_offset);
        Parser.Walk_Local_Set(Record);
    }

    // Declared before Parser, which is given its address in the constructor, so that it is built
    // first and destroyed last.
    orbicle::Analysis_Config Config;
    Recording_Mxf Parser;
    // The bench's own copy of the bytes. Callers pass temporaries and later compare the read
    // offset with this string's size.
    std::string Value;
};

std::string Zeros(std::size_t count) {
    return std::string(count, '\0');
}

std::string Uid_Bytes(std::uint8_t fill) {
    return std::string(16, static_cast<char>(fill));
}

// The number that Uid_Bytes reads as. Multiplying repeats the byte: 0x42 gives 0x4242424242424242
// in both halves, so the order of the halves can't affect a comparison.
vosk::Unsigned128 Uid(std::uint8_t fill) {
    const std::uint64_t half = 0x0101010101010101ULL * fill;
    return {half, half};
}

TEST(MxfSets, TwoByteSetCallsTheHandlerOncePerItem) {
    Set_Bench bench;
    bench.Walk(klv_writer::Set_Key(0x3B), Local_Set_Value({{0x3C0A, Zeros(16)}, {0x3B02, Zeros(8)}}));
    const auto& calls = bench.Parser.Calls;
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].Tag, 0x3C0A);
    EXPECT_EQ(calls[0].Length, 16);
    // Two bytes of tag and two of length come before the first item's data.
    EXPECT_EQ(calls[0].Start, 4u);
    EXPECT_EQ(calls[1].Tag, 0x3B02);
    EXPECT_EQ(calls[1].Length, 8);
    // The second item starts at 24: the first header of 4, its 16 bytes, and another header of 4.
    // With its own 8 bytes the set ends at 32, the size of the value.
    EXPECT_EQ(calls[1].Start, 4u + 16 + 4);
    EXPECT_EQ(bench.Parser.Element_Read_Offset, bench.Value.size());
    // The element size must again be that of the whole set after the walk, not that of the last
    // item.
    EXPECT_EQ(bench.Parser.Element_Data_Size, bench.Value.size());
}

// The coding byte of the set key decides how wide tags and lengths are. Each row builds its value
// to match and lists the tag and item length the handler should see.
TEST(MxfSets, EachCodingReadsItsTagAndLengthForm) {
    struct Case {
        const char* Name;
        std::uint8_t Coding;
        std::string Value;
        std::vector<std::pair<std::uint16_t, std::uint16_t>> Expected; // tag, item length
    };
    // In the BER row, 82 00 10 means that two length bytes follow and hold 16, while 05 is a
    // length by itself. The 70000 row exceeds the 65535 that a 16-bit item length can hold, and
    // its second item must not be reached. In the row that announces 100 bytes only 10 remain, so
    // the handler is told 10.
    const std::vector<Case> cases = {
        {"one-byte tags", 0x43, Local_Set_Value({{0x0A, "abc"}, {0x0B, "d"}}, 1, 2), {{0x0A, 3}, {0x0B, 1}}},
        {"BER lengths",
         0x13,
         Be16(0x3C0A) + std::string("\x82\x00\x10", 3) + Zeros(16) + Be16(0x0102) + "\x05" + Zeros(5),
         {{0x3C0A, 16}, {0x0102, 5}}},
        {"four-byte lengths",
         0x63,
         Local_Set_Value({{0x3C0A, Zeros(16)}, {0x3B02, Zeros(2)}}, 2, 4),
         {{0x3C0A, 16}, {0x3B02, 2}}},
        // 70000 bytes announced: the rest of the set is not supported, the item is handled empty.
        {"four-byte length of 70000",
         0x63,
         Be16(0x3C0A) + Be32(70000) + Zeros(16) + Be16(0x3B02) + Be32(2) + "xy",
         {{0x3C0A, 0}}},
        // An item longer than the set is cut to the set.
        {"item longer than the set", 0x53, Be16(0x3C0A) + Be16(100) + Zeros(10), {{0x3C0A, 10}}},
        {"fixed-length pack", 0x05, Zeros(40), {{0, 0}}},
        {"unknown coding", 0x73, Zeros(40), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new bench for each row, since calls would otherwise pile up from one coding to the
        // next.
        Set_Bench bench;
        bench.Walk(klv_writer::Set_Key(0x3B, 0x00, c.Coding), c.Value);
        const auto& calls = bench.Parser.Calls;
        ASSERT_EQ(calls.size(), c.Expected.size());
        for (std::size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].Tag, c.Expected[i].first) << i;
            EXPECT_EQ(calls[i].Length, c.Expected[i].second) << i;
        }
        // A fixed-length pack is the handler's alone: nothing is skipped after it.
        EXPECT_EQ(bench.Parser.Element_Read_Offset, c.Coding == 0x05 ? 0u : bench.Value.size());
    }
}

TEST(MxfSets, BytesTheHandlerLeavesDoNotShiftTheNextItem) {
    Set_Bench bench;
    // The handler reads 2 of the first item's 8 bytes and leaves 6, so the walker itself has to
    // move to the item's end. The next data must then start at 4 + 8 + 4 = 16; starting from where
    // the handler stopped would read a tag out of the digits.
    bench.Parser.Read_Count = 2;
    bench.Walk(klv_writer::Set_Key(0x3B), Local_Set_Value({{0x3B02, "12345678"}, {0x3C0A, Zeros(16)}}));
    const auto& calls = bench.Parser.Calls;
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].Tag, 0x3C0A);
    EXPECT_EQ(calls[1].Start, 4u + 8 + 4);
    EXPECT_EQ(calls[1].Length, 16);
}

TEST(MxfSets, TagCutByTheEndOfTheSetEndsTheWalk) {
    Set_Bench bench;
    // The extra byte is half of a two-byte tag. The complete item before it is still handled, and
    // no call is made for the fragment.
    bench.Walk(klv_writer::Set_Key(0x3B), Local_Set_Value({{0x3B02, "12"}}) + "\x3C");
    EXPECT_EQ(bench.Parser.Calls.size(), 1u);
}

TEST(MxfSets, TagOutsideThePrimerIsRecordedOnceWithItsFirstSet) {
    Set_Bench bench;
    auto& parser = bench.Parser;
    // The check depends on three things set here: a primer was seen, the tag is not among its
    // tags, and the set lies before the end of the header metadata.
    parser.Primer_Seen = true;
    parser.Primer_Tags = {0x3C0A};
    parser.HeaderMetadata_End = 0x10000;
    const std::string value = Local_Set_Value({{0x3C0A, Zeros(16)}, {0x8001, "x"}});
    bench.Walk(klv_writer::Set_Key(0x3B), value, 0x2000);
    // The same unknown tag at a later offset must not replace the first entry, so 0x8001 stays
    // mapped to 0x2000.
    bench.Walk(klv_writer::Set_Key(0x3B), value, 0x3000);
    // Index table segments are not checked, nor sets after the header metadata.
    bench.Walk(klv_writer::Index_Segment_Key(), Local_Set_Value({{0x8002, "x"}}), 0x4000);
    bench.Walk(klv_writer::Set_Key(0x3B), Local_Set_Value({{0x8003, "x"}}), 0x20000);
    const std::map<std::uint16_t, std::uint64_t> expected = {{0x8001, 0x2000}};
    EXPECT_EQ(parser.Undefined_Local_Tags, expected);

    // Without a primer in the partition nothing is checked.
    parser.Primer_Seen = false;
    // Offset 0x5000 is still below the end of the header metadata, so the cleared primer flag is
    // the one thing that keeps 0x8004 out.
    bench.Walk(klv_writer::Set_Key(0x3B), Local_Set_Value({{0x8004, "x"}}), 0x5000);
    EXPECT_EQ(parser.Undefined_Local_Tags, expected);
}

// The two keys differ in one byte, 09 against 0B. The first is claimed and its set parsed, which
// shows in the InstanceUID. The second is refused with the read offset still at 0, so the value
// remains unread for another handler.
TEST(MxfSets, ArriSetsAreRecognisedByTheirKey) {
    Set_Bench bench;
    const std::string value = Local_Set_Value({{0x3C0A, Uid_Bytes(0x42)}});
    bench.Place(klv_writer::Key_From_Hex("06.0E.2B.34.02.53.01.01.0E.17.01.02.09.00.00.00"), value);
    EXPECT_TRUE(bench.Parser.Dispatch_ARRI_DM_Set());
    EXPECT_TRUE(bench.Parser.Current_InstanceUID.Is_Equal(Uid(0x42)));

    bench.Place(klv_writer::Key_From_Hex("06.0E.2B.34.02.53.01.01.0E.17.01.02.0B.00.00.00"), value);
    EXPECT_FALSE(bench.Parser.Dispatch_ARRI_DM_Set());
    EXPECT_EQ(bench.Parser.Element_Read_Offset, 0u);
}

// Two conditions together cause the skip: the element is not held completely, and Partial_Item_End
// is set. The handler is then not called and all 32 bytes are passed over.
TEST(MxfSets, PartlyHeldElementIsSkippedWhileReadInParts) {
    Set_Bench bench;
    bench.Place(klv_writer::Set_Key(0x3B), Zeros(32));
    bench.Parser.Element_Stack[0].Extent_Complete = false;
    bench.Parser.Partial_Item_End = 0x5000;
    bench.Parser.Call_Element_Handler(Record);
    EXPECT_TRUE(bench.Parser.Calls.empty());
    EXPECT_EQ(bench.Parser.Element_Read_Offset, 32u);

    // Extent_Complete is still false here, so clearing Partial_Item_End alone lets the handler
    // run. The read offset has to go back to 0 because the skip above used up the element.
    bench.Parser.Partial_Item_End = 0;
    bench.Parser.Element_Read_Offset = 0;
    bench.Parser.Call_Element_Handler(Record);
    EXPECT_EQ(bench.Parser.Calls.size(), 1u);
}

// Three outcomes in order: a registered label gives its name, an unregistered one its UUID text,
// and a tag without a primer entry its four hex digits. The "h" suffix comes only from the
// separate formatter, which also pads 0 to "0000h".
TEST(MxfSets, LocalTagsAreLabelledByTheirPrimerEntry) {
    File_Mxf parser;
    parser.Primer_Map[0x3C0A] = Label_Of(klv_writer::Key_From_Hex("06 0E 2B 34 01 01 01 01 01 01 15 02 00 00 00 00"));
    parser.Primer_Map[0x3C0B] = Label_Of(klv_writer::Key_From_Hex("06 0E 2B 34 01 01 01 01 0F 7F 00 00 00 00 00 00"));
    EXPECT_EQ(parser.Local_Tag_Label(0x3C0A).Encode_Utf8(), "Instance ID");
    // A label the registers do not name shows as UUID text.
    EXPECT_EQ(parser.Local_Tag_Label(0x3C0B).Encode_Utf8(), "060E2B34-0101-0101-0F7F-000000000000");
    EXPECT_EQ(parser.Local_Tag_Label(0x8001).Encode_Utf8(), "8001");
    EXPECT_EQ(orbicle::Format_Mxf_LocalTag_Hex(0x3C0A), "3C0Ah");
    EXPECT_EQ(orbicle::Format_Mxf_LocalTag_Hex(0x0000), "0000h");
}

// A whole file: a header partition with a primer and one set whose InstanceUID item is 4 bytes too long and whose
// second tag is not in the primer.
TEST(MxfSets, WholeFileTracesLeftBytesAndRecordsTagsOutsideThePrimer) {
    mxf_test::Trace_On trace;
    const Key instance_uid = klv_writer::Key_From_Hex("06 0E 2B 34 01 01 01 01 01 01 15 02 00 00 00 00");
    const std::string primer = klv_writer::Primer_Pack({{0x3C0A, instance_uid}});
    const std::string set =
        klv_writer::Local_Set(klv_writer::Set_Key(0x0F), {{0x3C0A, std::string(20, 'A')}, {0x8001, "12345678"}});
    klv_writer::Partition_Fields header;
    // The header metadata covers both the primer and the set, so the count is the sum of their
    // sizes.
    header.Header_Byte_Count = primer.size() + set.size();
    std::string file = klv_writer::Partition_Pack(2, 4, header) + primer + set;
    // Must be worked out before the footer is appended, while the set is still the last thing in
    // the file. The footer's own offset is likewise the file size before it is added.
    const std::uint64_t set_offset = file.size() - set.size();
    klv_writer::Partition_Fields footer;
    footer.This_Partition = file.size();
    file += klv_writer::Partition_Pack(4, 4, footer);

    mxf_test::Mxf_Run run(0.5F);
    run.Run(file);
    EXPECT_NE(mxf_test::Line_With(run.Trace, "Instance ID - 41414141"), "");
    // The 4 bytes the InstanceUID reader left, then the whole value of the tag no handler claims.
    const std::size_t item = run.Trace.find(" 8001 (12 bytes)");
    ASSERT_NE(item, std::string::npos);
    EXPECT_NE(mxf_test::Line_With(run.Trace.substr(0, item), "Unknown:").find("(4 bytes)"), std::string::npos);
    EXPECT_NE(mxf_test::Line_With(run.Trace.substr(item), "Unknown:").find("(8 bytes)"), std::string::npos);
    const std::map<std::uint16_t, std::uint64_t> expected = {{0x8001, set_offset}};
    EXPECT_EQ(run.Parser.Undefined_Local_Tags, expected);
}

// ---- Values read before the InstanceUID ----

TEST(MxfSets, ValuesReadBeforeTheInstanceUidJoinItsRecords) {
    Set_Bench bench;
    auto& parser = bench.Parser;
    // Stands for an InstanceUID that has not been read yet. Values that arrive early are stored
    // under it until the real one is known.
    const vosk::Unsigned128 zero;
    const vosk::Unsigned128 uid = Uid(0x42);
    parser.Tracks[zero].TrackID = 5;
    parser.Tracks[zero].TrackNumber = 0x15010500;
    parser.DMSegments[zero].IsFiller = true;
    // Inserted twice; after the move a single entry is expected under the real id and none under
    // this one.
    parser.Arri_Dm_Frameworks.insert(zero);
    parser.Arri_Dm_Frameworks.insert(zero);
    // The component takes only what the values before the InstanceUID set.
    parser.Components[uid].SourceTrackID = 2;
    // Both records hold a duration, and the early 250 must replace this 100. The early record sets
    // no source track, so the 2 above has to survive.
    parser.Components[uid].Duration = 100;
    parser.Components[zero].Duration = 250;
    // Descriptor values go through the descriptor fill; those read first win.
    parser.Descriptors[uid].Infos["A"] = u"old";
    parser.Descriptors[uid].Infos["B"] = u"kept";
    parser.Descriptors[zero].Infos["A"] = u"new";
    parser.Descriptors[zero].Width = 720;

    bench.Place(klv_writer::Set_Key(0x3B), Local_Set_Value({{0x3C0A, Uid_Bytes(0x42)}}));
    // Uses the real tag parser instead of the recorder, since reading the InstanceUID item is what
    // triggers the move.
    parser.Walk_Local_Set(&File_Mxf::Parse_InterchangeObject_Tags);

    EXPECT_TRUE(parser.Current_InstanceUID.Is_Equal(uid));
    // Checked with count because operator[] would create the very record whose absence is being
    // tested.
    EXPECT_EQ(parser.Tracks.count(zero), 0u);
    EXPECT_EQ(parser.Tracks[uid].TrackID, 5u);
    EXPECT_EQ(parser.Tracks[uid].TrackNumber, 0x15010500u);
    EXPECT_TRUE(parser.DMSegments[uid].IsFiller);
    EXPECT_EQ(parser.Components[uid].Duration, 250);
    EXPECT_EQ(parser.Components[uid].SourceTrackID, 2u);
    EXPECT_EQ(parser.Components.count(zero), 0u);
    ASSERT_EQ(parser.Descriptors.count(zero), 0u);
    EXPECT_EQ(parser.Descriptors[uid].Width, 720u);
    const std::map<std::string, vosk::WideString> infos = {{"A", u"new"}, {"B", u"kept"}};
    EXPECT_EQ(parser.Descriptors[uid].Infos, infos);
    EXPECT_EQ(parser.Arri_Dm_Frameworks.count(zero), 0u);
    EXPECT_EQ(parser.Arri_Dm_Frameworks.count(uid), 1u);
}

// The item holds 8 bytes where an InstanceUID needs 16. The current id stays zero and the early
// track remains where it was, ready for a complete id.
TEST(MxfSets, ShortInstanceUidMovesNothing) {
    Set_Bench bench;
    auto& parser = bench.Parser;
    parser.Tracks[vosk::Unsigned128()].TrackID = 5;
    bench.Place(klv_writer::Set_Key(0x3B), Local_Set_Value({{0x3C0A, Zeros(8)}}));
    parser.Walk_Local_Set(&File_Mxf::Parse_InterchangeObject_Tags);
    EXPECT_TRUE(parser.Current_InstanceUID.Is_Zero());
    ASSERT_EQ(parser.Tracks.size(), 1u);
    EXPECT_EQ(parser.Tracks.begin()->second.TrackID, 5u);
}

TEST(MxfSets, UnknownSetItemWithoutPrimerEntryIsSkipped) {
    Set_Bench bench;
    auto& parser = bench.Parser;
    // Starts from a value the parser would not leave behind, so the 0 expected below proves that
    // the kind was reset and not just untouched.
    parser.Unknown_Item_Kind = 9;
    bench.Place(klv_writer::Set_Key(0x7F), Local_Set_Value({{0x8001, "abcd"}}));
    parser.Walk_Local_Set(&File_Mxf::Parse_Unknown_Set);
    EXPECT_EQ(parser.Unknown_Item_Kind, 0u);
    EXPECT_EQ(parser.Element_Read_Offset, bench.Value.size());
}

// ---- Value readers ----

TEST(MxfSets, BerLengthsOfEveryForm) {
    struct Case {
        std::string Bytes;
        std::uint64_t Value;
        std::uint64_t Read;
    };
    const std::vector<Case> cases = {
        {"\x05", 5, 1},
        {std::string("\x82\x01\x00", 3), 256, 3},
        {std::string("\x88\x00\x00\x00\x00\x00\x00\x01\x00", 9), 256, 9},
        {"\x80", No_Value, 1},
        {"\x89", No_Value, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Bytes.size());
        Set_Bench bench;
        // The trailing text means there is more to read, so the offset shows where the reader
        // chose to stop.
        bench.Place(klv_writer::Set_Key(0x3B), c.Bytes + "rest", 0x1000);
        std::uint64_t value = 0;
        bench.Parser.Read_BER(value, "Length");
        EXPECT_EQ(value, c.Value);
        EXPECT_EQ(bench.Parser.Element_Read_Offset, c.Read);
    }
}

TEST(MxfSets, BerFormsWithoutLengthAreRecordedOnce) {
    Set_Bench bench;
    auto& parser = bench.Parser;
    bench.Place(klv_writer::Set_Key(0x3B), "\x80\x89\x80\xFF", 0x1000);
    std::uint64_t value = 0;
    for (int i = 0; i < 4; ++i)
        parser.Read_BER(value, "Length");
    // The value begins 20 bytes after the key's offset, the first 16 of them being the key.
    const std::int64_t value_offset = 0x1000 + 20;
    EXPECT_EQ(parser.BER_Indefinite_Offset, value_offset);
    // 80 appears at positions 0 and 2, and overlong forms at 1 and 3; the first position of each
    // is kept. The size of 10 is the byte 89 plus the nine it announces, and the later FF must not
    // change it.
    EXPECT_EQ(parser.BER_Overlong_Offset, value_offset + 1);
    EXPECT_EQ(parser.BER_Overlong_Size, 10);
}

TEST(MxfSets, TimestampText) {
    Set_Bench bench;
    bench.Place(klv_writer::Set_Key(0x3B), "\x07\xE3\x01\x05\x09\x03\x07\x0A"
                                           "\x07\xE3\x0D\x1F\x17\x3B\x3B\xFF");
    vosk::WideString text;
    bench.Parser.Read_Timestamp(text);
    // 07 E3 is the year 2019 and the next five bytes are month to second. The last byte counts
    // units of 4 ms, so 0A gives 040, and the 255 of the second value gives 1020, which runs to
    // four digits.
    EXPECT_EQ(text.Encode_Utf8(), "2019-01-05 09:03:07.040");
    // No range check: month 13, a milliseconds byte of 255.
    bench.Parser.Read_Timestamp(text);
    EXPECT_EQ(text.Encode_Utf8(), "2019-13-31 23:59:59.1020");
}

TEST(MxfSets, RationalWithZeroDenominatorIsZero) {
    Set_Bench bench;
    bench.Place(klv_writer::Set_Key(0x3B), Be32(30000) + Be32(1001) + Be32(25) + Be32(0));
    // Neither expected result is -1, so a reader that wrote nothing would be noticed. The second
    // call starts from 29.97 and must overwrite it with 0 instead of dividing 25 by 0.
    double rate = -1;
    bench.Parser.Read_Rational(rate);
    EXPECT_NEAR(rate, 29.97002997, 1e-8);
    bench.Parser.Read_Rational(rate);
    EXPECT_EQ(rate, 0.0);
}

TEST(MxfSets, Op1aInternalLabel) {
    const auto check = [](const Key& key) {
        const vosk::Unsigned128 label = Label_Of(key);
        return orbicle::Is_Mxf_OP1a_Internal_Label(label.High, label.Low);
    };
    // The test turns on a single bit: 0x09 and 0x01 pass, while 0x0B, which is 0x09 with bit 0x02
    // added, fails.
    EXPECT_TRUE(check(klv_writer::OP1a_Label(0x09)));
    EXPECT_TRUE(check(klv_writer::OP1a_Label(0x01)));
    EXPECT_FALSE(check(klv_writer::OP1a_Label(0x0B)));
    // OP2a (item complexity 02), and an OP1a label whose byte 15 is set.
    EXPECT_FALSE(check(klv_writer::Key_From_Hex("06.0E.2B.34.04.01.01.01.0D.01.02.01.02.01.09.00")));
    EXPECT_FALSE(check(klv_writer::Key_From_Hex("06.0E.2B.34.04.01.01.01.0D.01.02.01.01.01.09.01")));
}

// The comparison respects case, so callers must store the scan type spelled exactly this way.
TEST(MxfSets, InterlacedScanTypeIsExact) {
    orbicle::Mxf_Descriptor descriptor;
    descriptor.ScanType = u"Interlaced";
    EXPECT_TRUE(descriptor.Has_Interlaced_ScanType());
    descriptor.ScanType = u"interlaced";
    EXPECT_FALSE(descriptor.Has_Interlaced_ScanType());
}

} // namespace

} // namespace mxf_sets_test
