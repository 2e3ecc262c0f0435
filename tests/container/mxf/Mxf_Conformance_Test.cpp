// The conformance building blocks of File_Mxf (value texts, the value-list and range checks, the text builders)
// and the structural checks run at the end of the finishing: partitions and random index pack, KLV and header
// metadata, index table segments. The checks read the records the parser keeps; the tests fill them directly.
#include "Mxf_Test_Support.h"
#include "parsers/container/mxf/Mxf_Conformance.h"

namespace mxf_conformance_test {

using mxf_test::Conformance_Limit;

namespace {

using orbicle::Conformance_Message_List;
using orbicle::Make_Mxf_Rational;
using orbicle::Make_Mxf_UInt_BE;
using orbicle::Make_Mxf_UL;
using orbicle::Mxf_ExpectedItem;
using orbicle::Mxf_Partition;
using orbicle::Mxf_Set_Items;
using orbicle::No_Value;
using orbicle::StreamKind;

// ---- Building blocks ----

TEST(MxfConformance, ValueTextsByLength) {
    // The length picks the form: 1, 2, 4 and 8 bytes are numbers, with 8 bytes read as signed, so
    // all bits set give -1. A batch is put in braces, and what fits no other form is shown in
    // hexadecimal with a dot after every four bytes. The flag turns 8 bytes into a fraction.
    const struct {
        std::string Value;
        bool Rational;
        const char* Expected;
    } cases[] = {
        {Make_Mxf_UInt_BE(7, 1), false, "7"},
        {Make_Mxf_UInt_BE(0x1234, 2), false, "4660"},
        {Make_Mxf_UInt_BE(0xFFFFFFFF, 4), false, "4294967295"},
        {Make_Mxf_Rational(25, 1), true, "25/1"},
        {Make_Mxf_UInt_BE(~std::uint64_t(0), 8), false, "-1"},
        // An 8-byte batch of no item is a 64-bit number.
        {Make_Mxf_UInt_BE(4, 8), false, "4"},
        {orbicle::Make_Mxf_UInt32_Batch({7}), false, "{7}"},
        {Make_Mxf_UInt_BE(0x010203, 3), false, "010203"},
        {std::string(), false, ""},
        {Make_Mxf_UL(0x060E2B3404010101, 0x0D01020101010900), false, "060E2B34.04010101.0D010201.01010900"},
        // A batch whose count does not fit its length is shown in hexadecimal.
        {Make_Mxf_UInt_BE(5, 4) + Make_Mxf_UInt_BE(1, 4) + "\x01\x02", false, "00000005.00000001.0102"},
        {Make_Mxf_UInt_BE(2, 4) + Make_Mxf_UInt_BE(6, 4) + std::string(12, '\x01'), false,
         "{01010101.0101, 01010101.0101}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(orbicle::Format_Mxf_Value_Text(c.Value, c.Rational), c.Expected);
}

// The eighth byte, 01 against 0D, is skipped for labels. A difference in the fifteenth byte, 09
// against 0A, still counts, and so does a length of 15.
TEST(MxfConformance, LabelsCompareWithoutTheirVersionByte) {
    const std::string expected = Make_Mxf_UL(0x060E2B3404010101, 0x0D01020101010900);
    EXPECT_TRUE(orbicle::Equal_Mxf_Values(Make_Mxf_UL(0x060E2B340401010D, 0x0D01020101010900), expected));
    EXPECT_FALSE(orbicle::Equal_Mxf_Values(expected.substr(0, 15), expected));
    EXPECT_FALSE(orbicle::Equal_Mxf_Values(Make_Mxf_UL(0x060E2B340401010D, 0x0D01020101010A00), expected));
    EXPECT_TRUE(orbicle::Equal_Mxf_Values("", ""));
    // Not a label: every byte counts.
    EXPECT_FALSE(orbicle::Equal_Mxf_Values(Make_Mxf_UL(0x0101, 1), Make_Mxf_UL(0x0102, 1)));
}

// An entry holds the tag, the name for the text, the accepted values and whether the item may be
// absent. Two accepted values read "1 or 2", and an empty list asks only that the item is present.
// Slice Count is absent too, but its flag is set, so it isn't reported.
TEST(MxfConformance, ValueListCheckReportsMissingAndWrongItemsOnce) {
    const std::vector<Mxf_ExpectedItem> entries = {
        {0x3F06, "Index SID", {Make_Mxf_UInt_BE(1, 4), Make_Mxf_UInt_BE(2, 4)}, false},
        {0x3F07, "Body SID", {}, false},
        {0x3F08, "Slice Count", {}, true},
        {0x4B01, "Edit Rate", {Make_Mxf_Rational(50, 1)}, false},
        {0x3B05, "Version", {Make_Mxf_UInt_BE(0x0103, 2)}, false},
        {0x3218, "AFD", {Make_Mxf_UInt_BE(0x0A, 1)}, false},
    };
    Mxf_Set_Items items;
    // Three items are present with a wrong value each. Their texts differ in form: the edit rate
    // is a fraction, the version 0x0102 reads 1.2 and the AFD value is in hexadecimal.
    items[0x4B01] = Make_Mxf_Rational(25, 1);
    items[0x3B05] = Make_Mxf_UInt_BE(0x0102, 2);
    items[0x3218] = Make_Mxf_UInt_BE(0x0B, 1);
    Conformance_Message_List list;
    EXPECT_FALSE(orbicle::Check_Mxf_Items_Against_Expected(items, entries, list));
    // The second run would give the text "actual 30/1", yet the list keeps the one with 25/1. So a
    // repeat is recognised by its item, not by its full text.
    items[0x4B01] = Make_Mxf_Rational(30, 1); // the same item wrong again: listed once
    EXPECT_FALSE(orbicle::Check_Mxf_Items_Against_Expected(items, entries, list));
    std::vector<std::string> texts;
    for (const auto& [text, id] : list.Items)
        texts.push_back(text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Index SID is missing (expected 1 or 2)", "Body SID is missing",
                                               "Edit Rate is wrong (actual 25/1, expected 50/1)",
                                               "Version is wrong (actual 1.2, expected 1.3)",
                                               "AFD is wrong (actual 0x0B, expected 0x0A)"}));

    Conformance_Message_List stopping;
    // With the flag set, the check returns true after the first finding. The same items gave five
    // findings above, and one is listed here.
    stopping.Flag = 1;
    EXPECT_TRUE(orbicle::Check_Mxf_Items_Against_Expected(items, entries, stopping));
    EXPECT_EQ(stopping.Items.size(), 1u);
}

// Item 1 holds the value 1, which lies in the range 1 to 1, but in two bytes, and is reported as
// wrong. Item 2 holds the same value in four bytes and passes. Item 4 is absent, so its text has
// no actual value.
TEST(MxfConformance, RangeCheckWantsFourBytes) {
    Mxf_Set_Items items;
    items[1] = Make_Mxf_UInt_BE(1, 2);
    items[2] = Make_Mxf_UInt_BE(1, 4);
    items[3] = Make_Mxf_UInt_BE(9, 4);
    Conformance_Message_List list;
    orbicle::Check_Mxf_Item_In_Range(items, 1, "A", 1, 1, list);
    orbicle::Check_Mxf_Item_In_Range(items, 2, "B", 1, 1, list);
    orbicle::Check_Mxf_Item_In_Range(items, 3, "C", 1, 8, list);
    orbicle::Check_Mxf_Item_In_Range(items, 4, "D", 1, 8, list);
    ASSERT_EQ(list.Items.size(), 3u);
    EXPECT_EQ(list.Items[0].first, "A is wrong (actual 1, expected 1 to 1)");
    EXPECT_EQ(list.Items[1].first, "C is wrong (actual 9, expected 1 to 8)");
    EXPECT_EQ(list.Items[2].first, "D is missing (expected 1 to 8)");
}

// A range whose end lies before its start reads "none". In the bit list 5 is binary 101, hence
// bits 0 and 2. A count of one set adds nothing to a message, so the suffix appears from two sets
// on.
TEST(MxfConformance, TextBuilders) {
    EXPECT_EQ(orbicle::Build_Range_Text(5, 5), "5");
    EXPECT_EQ(orbicle::Build_Range_Text(5, 4), "none");
    EXPECT_EQ(orbicle::Build_Range_Text(1, 3), "1 to 3");
    EXPECT_EQ(orbicle::Build_Bit_List_Text(0), "none");
    EXPECT_EQ(orbicle::Build_Bit_List_Text(5), "0 and 2");
    EXPECT_EQ(orbicle::Build_Actual_Sets_Text(1), "");
    EXPECT_EQ(orbicle::Build_Actual_Sets_Text(2), " (actual 2 sets)");
    EXPECT_EQ(orbicle::Text_Or_None(""), "none");
    EXPECT_EQ(orbicle::Build_Text_Set_Text({"a", "b", "c"}), "a, b, c");
    // Three entries are written out in full, and a fourth is replaced by the ellipsis, which keeps
    // messages short whatever the size of the set.
    EXPECT_EQ(orbicle::Build_Text_Set_Text({"a", "b", "c", "d"}), "a, b, c, ...");
    std::set<vosk::Unsigned128, orbicle::Mxf_Uid_Less> uids;
    // The first word of a uid is its low half, so i shows up in the last digits of the text. Five
    // uids go in, three are printed.
    for (std::uint64_t i = 1; i <= 5; ++i)
        uids.insert({i, 0});
    EXPECT_EQ(orbicle::Build_Uuid_Set_Text(uids), "00000000-0000-0000-0000-000000000001, "
                                                  "00000000-0000-0000-0000-000000000002, "
                                                  "00000000-0000-0000-0000-000000000003, ...");
    EXPECT_EQ(orbicle::Decode_Mxf_Utf16BE_Ascii(nullptr), "");
    // The length is given because the text contains zero bytes. The units are s, g, 0x0100, which
    // has no ASCII form and becomes a question mark, and then zero, which ends the text. The odd
    // last byte is never reached.
    const std::string utf16("\0s\0g\x01\x00\0\0\0", 9);
    EXPECT_EQ(orbicle::Decode_Mxf_Utf16BE_Ascii(&utf16), "sg?");
}

// ---- Structural checks ----

struct Message {
    // One finding at one place in the file. Level is the index into Merged, where 0 holds the
    // errors.
    std::string Field;
    std::string Text;
    std::uint64_t Offset;
    std::size_t Level;
    // The comparison of whole vectors in the tests needs this, and takes in offset and level as
    // well as the two texts.
    bool operator==(const Message&) const = default;
};

// Lets the test framework print a readable finding when a comparison fails. The stream is set back
// to decimal before the level, so that later numbers aren't printed in hexadecimal.
std::ostream& operator<<(std::ostream& out, const Message& m) {
    return out << "{" << m.Field << " | " << m.Text << " | " << std::hex << m.Offset << std::dec << " | " << m.Level
               << "}";
}

// Gives one entry per range, not per message: the same text found at two offsets appears twice. A
// message without a range would not appear here at all.
std::vector<Message> Messages_Of(const orbicle::File_Mxf& parser) {
    std::vector<Message> out;
    if (!parser.Conformance) return out;
    for (std::size_t level = 0; level < orbicle::Conformance_Level_Count; ++level)
        for (const auto& message : parser.Conformance->Merged[level])
            for (const orbicle::Conformance_Range& range : message.Ranges)
                out.push_back({message.Field_Name, message.Text, range.First_Byte_Offset, level});
    return out;
}

// Kind 2 is a header, 3 a body and 4 a footer partition, and status 4 stands for Closed Complete.
// Only the header gets a Header Byte Count, so the others carry no header metadata unless a test
// changes that. The offset is absolute, while relative is the value written in the pack.
Mxf_Partition Partition(std::uint8_t kind, std::uint64_t offset, std::uint64_t relative, std::uint16_t minor = 3) {
    Mxf_Partition partition;
    partition.PartitionKind = kind;
    partition.PartitionStatus = 4;
    partition.PackOffset = offset;
    partition.ThisPartition = relative;
    partition.MajorVersion = 1;
    partition.MinorVersion = minor;
    partition.HeaderByteCount = kind == 2 ? 100 : 0;
    return partition;
}

// The header's minor version decides what is examined. A header of 1.4 is reported at level 2 as
// not supported, and nothing is said of its body partition. With a 1.2 header a body of 1.3 is an
// error at the body's offset, while 1.1 gives none.
TEST(MxfConformance, PartitionChecksFollowTheHeaderVersion) {
    const Conformance_Limit limit;
    const struct {
        std::uint16_t Header_Minor;
        std::uint16_t Body_Minor;
        std::vector<Message> Expected;
    } cases[] = {
        {0, 7, {}},
        {4, 3, {{"MXF PartitionPack MinorVersion", "Version support not implemented (actual 1.4)", 0, 2}}},
        {2, 1, {}},
        {2,
         3,
         {{"MXF PartitionPack MinorVersion",
           "Version is not the one of the Header Partition (actual 1.3, expected 1.2)", 0x1000, 0}}},
    };
    for (const auto& c : cases) {
        orbicle::File_Mxf parser;
        parser.Partitions = {Partition(2, 0, 0, c.Header_Minor), Partition(3, 0x1000, 0x1000, c.Body_Minor)};
        // Points back to the header partition, so that the link between the partitions adds no
        // finding of its own.
        parser.Partitions[1].PreviousPartition = 0;
        parser.Check_Mxf_Partitions();
        EXPECT_EQ(Messages_Of(parser), c.Expected) << c.Header_Minor << " " << c.Body_Minor;
    }
}

// The header lies at byte 8, after a run-in, so each pack states an offset 8 less than its real
// one, such as 0x1000 at 0x1008. None of this may be reported, or the expected list would have
// more than one entry.
TEST(MxfConformance, PartitionOffsetsCountFromTheHeaderPartition) {
    const Conformance_Limit limit;
    orbicle::File_Mxf parser;
    parser.Partitions = {Partition(2, 8, 0), Partition(3, 0x1008, 0x1000), Partition(3, 0x2008, 0x2000)};
    for (Mxf_Partition& partition : parser.Partitions)
        partition.BodySID = 1;
    // The partitions share BodySID 1, but the header keeps its default KAGSize. The expected 512
    // comes from the first body partition, and the finding is placed at the absolute offset
    // 0x2008.
    parser.Partitions[1].KAGSize = 512;
    parser.Partitions[2].KAGSize = 1;
    parser.Partitions[2].PreviousPartition = 0x1000;
    parser.Check_Mxf_Partitions();
    EXPECT_EQ(Messages_Of(parser),
              (std::vector<Message>{
                  {"MXF PartitionPack KAGSize",
                   "KAGSize is not the same in all partitions of the essence container (actual 1, expected 512)",
                   0x2008, 0}}));
}

// Everything around the pack is made consistent, so that the three faults put into it are the
// three findings: a wrong length, two entries out of order and a wrong BodySID.
TEST(MxfConformance, RandomIndexPackAgainstThePartitions) {
    const Conformance_Limit limit;
    orbicle::File_Mxf parser;
    parser.Partitions = {Partition(2, 0, 0), Partition(3, 0x100, 0x100), Partition(4, 0x200, 0x200)};
    parser.Partitions[0].BodySID = 1;
    parser.Partitions[1].BodySID = 1;
    parser.Partitions[1].PreviousPartition = 0;
    parser.Partitions[2].PreviousPartition = 0x100;
    parser.Partitions[2].FooterPartition = 0x200;
    // Each entry is a byte offset and a BodySID. The entry for 0x100 comes after the one for 0x200
    // and names BodySID 2 where the partition has 1. Partitions are matched by offset, so the
    // wrong order doesn't disturb the BodySID comparison.
    parser.Rip_Entries = {{0, 1}, {0x200, 0}, {0x100, 2}};
    parser.RandomIndexPack_Offset = 0x300;
    // The size is what the pack takes up in the file, and the length below is what it says of
    // itself.
    parser.RandomIndexPack_Size = 70;
    parser.RandomIndexPack_Length = 64;
    parser.Check_Mxf_Partitions();
    EXPECT_EQ(Messages_Of(parser),
              (std::vector<Message>{
                  {"MXF RandomIndexPack Length",
                   "Length is not the size of the Random Index Pack (actual 64, expected 70)", 0x300, 0},
                  {"MXF RandomIndexPack ByteOffset", "Byte Offsets are not in ascending order", 0x300, 0},
                  {"MXF RandomIndexPack BodySID",
                   "BodySID is not the one of the Partition Pack (actual 2, expected 1, partition at 0x100)", 0x300, 0},
              }));
}

// The footer gets a Header Byte Count, as it has a copy of the metadata. The differences were
// gathered earlier as pairs of set kind and local tag. This check turns them into a message placed
// at the footer's offset 0x200.
TEST(MxfConformance, HeaderAndFooterCopiesThatDiffer) {
    const Conformance_Limit limit;
    orbicle::File_Mxf parser;
    parser.Partitions = {Partition(2, 0, 0), Partition(4, 0x200, 0x200)};
    parser.Partitions[1].HeaderByteCount = 100;
    parser.Partitions[1].FooterPartition = 0x200;
    parser.Partitions[0].FooterPartition = 0x200;
    parser.Footer_Changed_Items = {{0x0D01010101012F00, 0x3B02}};
    parser.Check_Mxf_Partitions();
    EXPECT_EQ(Messages_Of(parser),
              (std::vector<Message>{{"MXF HeaderMetadata",
                                     "Property is not the same in the Header Partition and in the Footer Partition "
                                     "(3B02 of Preface)",
                                     0x200, 0}}));
    // Duplicate InstanceUIDs name both set kinds.
    orbicle::File_Mxf duplicates;
    duplicates.Partitions = {Partition(2, 0, 0)};
    // The uid {1, 2} is printed high half first, so the 2 comes before the 1. A set kind with a
    // known name is shown by it, and the other as a hexadecimal number, which loses its leading
    // zero.
    duplicates.Duplicate_InstanceUID_Sets[0x80] = {{1, 2}, 0x0D01010101012F00, 0x0D01010101017700};
    duplicates.Check_Mxf_Partitions();
    ASSERT_EQ(Messages_Of(duplicates).size(), 1u);
    EXPECT_EQ(Messages_Of(duplicates)[0].Text, "Instance UID is the one of another set (actual "
                                               "00000000-0000-0002-0000-000000000001, Preface and D01010101017700)");
}

// The same faulty records are checked twice. With a header of version 1.2 they give no message at
// all, and with 1.3 they give all the expected ones.
TEST(MxfConformance, KlvAndHeaderMetadataOnlyForVersion13) {
    const Conformance_Limit limit;
    for (const std::uint16_t minor : {2, 3}) {
        orbicle::File_Mxf parser;
        parser.Partitions = {Partition(2, 0, 0, minor)};
        parser.BER_Overlong_Offset = 0x400;
        parser.BER_Overlong_Size = 10;
        // The map goes from tag to the offset where it was used. The message lists the tags in
        // ascending order, 8001h before 8003h, but is placed at the lowest offset, 5000, which
        // belongs to 8003h.
        parser.Undefined_Local_Tags = {{0x8003, 5000}, {0x8001, 7000}};
        parser.Prefaces_By_Partition[0] = {{1, 0}, {2, 0}};
        // Messages found during reading wait here until this check sends them. The same one is
        // queued twice and comes out once.
        parser.Pending_Conformance_Messages = {{0x20, "MXF PrimerPack LocalTag", "Local Tag 0000h is used"},
                                               {0x20, "MXF PrimerPack LocalTag", "Local Tag 0000h is used"}};
        parser.Check_Mxf_KLV_And_Header_Metadata();
        if (minor == 2) {
            EXPECT_TRUE(Messages_Of(parser).empty());
            continue;
        }
        EXPECT_EQ(
            Messages_Of(parser),
            (std::vector<Message>{
                {"MXF KLV Length", "BER encoded length is longer than 9 bytes (actual 10)", 0x400, 0},
                {"MXF PrimerPack LocalTag", "Local Tag 0000h is used", 0x20, 0},
                {"MXF PrimerPack LocalTag",
                 "Local Tags used in Header Metadata Sets are not in the Primer Pack (actual 8001h, 8003h)", 5000, 0},
                {"MXF Preface", "Preface is present more than once in the Header Metadata (actual 2)", 0, 0},
            }));
    }
}

// Sets of a header metadata as the set capture keeps them.
void Add_Set(orbicle::File_Mxf& parser, std::uint64_t uid, std::uint64_t kind, Mxf_Set_Items items) {
    // Enters a set in the two tables that belong together, its kind and its items, under the same
    // uid. The uid is also added as item 3C0A, as a set read from a file would have it. A second
    // call with the same uid replaces the set.
    const vosk::Unsigned128 key{uid, 0};
    items[0x3C0A] = Make_Mxf_UL(0, uid);
    parser.Set_Key_By_InstanceUID[key] = kind;
    parser.Set_Properties[key] = std::move(items);
}

// Builds a batch of references: a four-byte count, the item size 16, then the uids. Refs({12, 13})
// is 8 + 32 = 40 bytes long. The uid goes into the low half, which matches the keys made by
// Add_Set.
std::string Refs(const std::vector<std::uint64_t>& uids) {
    std::string out = Make_Mxf_UInt_BE(uids.size(), 4) + Make_Mxf_UInt_BE(16, 4);
    for (const std::uint64_t uid : uids)
        out += Make_Mxf_UL(0, uid);
    return out;
}

// The clips last 40 and 50, together 90, against 100 in the sequence. In the second round one clip
// has all bits set, the mark for an unknown duration. No sum can be formed then, so nothing may be
// reported.
TEST(MxfConformance, SequenceDurationsAndEditRates) {
    const Conformance_Limit limit;
    for (const bool unknown_clip : {false, true}) {
        orbicle::File_Mxf parser;
        parser.Partitions = {Partition(2, 0, 0)};
        constexpr std::uint64_t Track = 0x0D01010101013B00, Sequence = 0x0D01010101010F00, Clip = 0x0D01010101011100;
        // The items link the sets as in a file: the track names its sequence by 4803, and the
        // sequence lists its clips by 1001. The durations are in 0202.
        Add_Set(parser, 10, Track, {{0x4803, Make_Mxf_UL(0, 11)}, {0x4B01, Make_Mxf_Rational(25, 1)}});
        Add_Set(parser, 11, Sequence, {{0x1001, Refs({12, 13})}, {0x0202, Make_Mxf_UInt_BE(100, 8)}});
        Add_Set(parser, 12, Clip, {{0x0202, Make_Mxf_UInt_BE(40, 8)}});
        Add_Set(parser, 13, Clip, {{0x0202, Make_Mxf_UInt_BE(unknown_clip ? ~std::uint64_t(0) : 50, 8)}});
        parser.Check_Mxf_KLV_And_Header_Metadata();
        bool reported = false;
        for (const Message& message : Messages_Of(parser))
            if (message.Field == "MXF Sequence Duration") {
                reported = true;
                EXPECT_EQ(message.Text, "Duration of the Sequence is not the sum of the Durations of its Structural "
                                        "Components (actual 100, expected 90)");
            }
        EXPECT_EQ(reported, !unknown_clip);
    }
}

TEST(MxfConformance, RequiredItemsAndDanglingReferences) {
    const Conformance_Limit limit;
    orbicle::File_Mxf parser;
    parser.Partitions = {Partition(2, 0, 0)};
    constexpr std::uint64_t Clip = 0x0D01010101011100, Locator = 0x0D01010101013200;
    // Three clips lack the same item. They give one message with the number of sets, not three
    // messages.
    for (std::uint64_t uid = 1; uid <= 3; ++uid)
        Add_Set(parser, uid, Clip, {{0x0201, std::string(16, '\1')}});
    // None of the five referenced sets exists. They are listed out of order on purpose: the
    // message shows the three lowest, 101 to 103, which are 65 to 67 in hexadecimal, and then an
    // ellipsis.
    Add_Set(parser, 9, Locator, {{0x2F01, Refs({105, 101, 104, 102, 103})}});
    parser.Check_Mxf_KLV_And_Header_Metadata();
    // Only the two expected pairs are searched for, because sets as bare as these can lead to
    // other findings that this test isn't about.
    std::vector<std::pair<std::string, std::string>> found;
    for (const Message& message : Messages_Of(parser))
        found.emplace_back(message.Field, message.Text);
    EXPECT_NE(std::find(found.begin(), found.end(),
                        std::pair<std::string, std::string>{"MXF SourceClip StartPosition",
                                                            "StartPosition is not present (actual 3 sets)"}),
              found.end());
    EXPECT_NE(std::find(found.begin(), found.end(),
                        std::pair<std::string, std::string>{
                            "MXF StrongReference",
                            "Locators of a Descriptor references a set which is not present (actual "
                            "00000000-0000-0000-0000-000000000065, 00000000-0000-0000-0000-000000000066, "
                            "00000000-0000-0000-0000-000000000067, ...)"}),
              found.end());
}

// Segments with the same IndexSID are compared with the first of them, here the one at 0x200. The
// segment at 0x100 has no IndexSID and is checked just for a duration of 0 together with an edit
// unit size of 0.
TEST(MxfConformance, IndexTableSegments) {
    const Conformance_Limit limit;
    orbicle::File_Mxf parser;
    parser.Partitions = {Partition(2, 0, 0)};
    const auto segment = [](std::uint64_t offset, Mxf_Set_Items items) {
        return orbicle::Mxf_IndexSegment_Capture{offset, std::move(items), {}};
    };
    const std::string sid2 = Make_Mxf_UInt_BE(2, 4);
    // A batch with a single entry of six bytes. The lengths are given explicitly, since the
    // entries contain zero bytes that would otherwise end the text.
    const std::string deltas_a = Make_Mxf_UInt_BE(1, 4) + Make_Mxf_UInt_BE(6, 4) + std::string("\0\0\0\0\0\0", 6);
    const std::string deltas_b = Make_Mxf_UInt_BE(1, 4) + Make_Mxf_UInt_BE(6, 4) + std::string("\0\xFF\0\0\0\x04", 6);
    parser.IndexSegment_Captures = {
        segment(0x100, {{0x3F05, Make_Mxf_UInt_BE(0, 4)}, {0x3F0D, Make_Mxf_UInt_BE(0, 8)}}),
        segment(
            0x200,
            {{0x3F06, sid2}, {0x3F08, Make_Mxf_UInt_BE(0, 1)}, {0x3F0B, Make_Mxf_Rational(25, 1)}, {0x3F09, deltas_a}}),
        segment(0x300, {{0x3F06, sid2}, {0x3F08, Make_Mxf_UInt_BE(1, 1)}, {0x3F0B, Make_Mxf_Rational(50, 2)}}),
        segment(0x400, {{0x3F06, sid2}, {0x3F08, Make_Mxf_UInt_BE(1, 1)}, {0x3F09, deltas_b}}),
    };
    parser.Check_Mxf_Index_Table_Segments();
    const std::string same = " is not the same in all Index Table Segments of the Index Stream (actual ";
    EXPECT_EQ(Messages_Of(parser),
              (std::vector<Message>{
                  {"MXF IndexTableSegment IndexDuration", "IndexDuration is 0 but EditUnitByteCount is 0", 0x100, 0},
                  {"MXF IndexTableSegment SliceCount", "SliceCount" + same + "1, expected 0, IndexSID 2)", 0x300, 0},
                  {"MXF IndexTableSegment SliceCount", "SliceCount" + same + "1, expected 0, IndexSID 2)", 0x400, 0},
                  {"MXF IndexTableSegment DeltaEntryArray",
                   "DeltaEntryArray" + same + "{00FF0000.0004}, expected {00000000.0000}, IndexSID 2)", 0x400, 0},
              }));
}

// ---- Profiles ----

void Add_Video(orbicle::File_Mxf& parser, const char16_t* format, const char16_t* height, const char16_t* rate) {
    // The fields are stored as text, as a parser would fill them, so the profile check has to read
    // its numbers from strings such as "25.000".
    const std::uint64_t position = parser.Create_Stream(StreamKind::Video);
    parser.Fill_Field_By_Name(StreamKind::Video, position, "Format", format);
    parser.Fill_Field_By_Name(StreamKind::Video, position, "Height", height);
    parser.Fill_Field_By_Name(StreamKind::Video, position, "FrameRate", rate);
}

// The audio layout counts as well as the picture: with the same video, one stream of eight
// channels gives profile 2 and two such streams give 3. At 30 fps no profile fits, and the result
// is -1.
TEST(MxfConformance, ArdZdfProfileOfTheContent) {
    const Conformance_Limit limit;
    const struct {
        const char16_t* Format;
        const char16_t* Height;
        const char16_t* Rate;
        std::vector<const char16_t*> Channels;
        int Expected;
    } cases[] = {
        {u"AVC", u"1080", u"25.000", {u"8"}, 2},
        {u"AVC", u"1080", u"25.000", {u"8", u"8"}, 3},
        {u"MPEG Video", u"608", u"25.000", {u"4"}, 6},
        {u"AVC", u"1080", u"30.000", {u"2"}, -1},
    };
    orbicle::Analysis_Config config;
    for (const auto& c : cases) {
        orbicle::File_Mxf parser;
        // The parser is attached to its configuration before any stream is created, the order
        // followed in all tests here that use streams.
        parser.Attach_Analysis(&config, nullptr);
        Add_Video(parser, c.Format, c.Height, c.Rate);
        for (const char16_t* channels : c.Channels) {
            const std::uint64_t position = parser.Create_Stream(StreamKind::Audio);
            parser.Fill_Field_By_Name(StreamKind::Audio, position, "Channel(s)", channels);
        }
        std::string content;
        EXPECT_EQ(parser.Detect_Mxf_ArdZdf_Profile(content), c.Expected);
    }

    orbicle::File_Mxf parser;
    parser.Attach_Analysis(&config, nullptr);
    // A General stream has to exist, since the compliance field queried at the end belongs to it.
    parser.Create_Stream(StreamKind::General);
    parser.Profile_Ard_Zdf = true;
    Add_Video(parser, u"AVC", u"1080", u"30.000");
    parser.Check_Mxf_Profiles();
    EXPECT_EQ(Messages_Of(parser),
              (std::vector<Message>{{"MXF MxfProfile",
                                     "No ARD_ZDF profile is known for this kind of content (actual AVC 1080 at 30.000 "
                                     "fps)",
                                     No_Value, 2}}));
    // No profile can be checked yet: none is claimed.
    EXPECT_EQ(parser.Query_Field_By_Name(StreamKind::General, 0, "CompliantWith").Encode_Utf8(), "");
}

// ---- Header metadata order, through whole files ----

// A header partition whose header metadata is the given elements, then a footer partition.
std::string Order_File(const std::string& before_primer, const std::string& after_primer) {
    // The caller's first part must begin with an 8-byte fill item. That fill follows the partition
    // pack and isn't part of the header metadata, so its size is taken off the Header Byte Count.
    // A second fill would be counted. With a shorter first part the unsigned subtraction could go
    // wrong.
    klv_writer::Partition_Fields fields;
    fields.Operational_Pattern = klv_writer::OP1a_Label();
    fields.Essence_Containers = {klv_writer::Dv_Container_Label()};
    // The primer entries are derived from the sets that follow, so that no local tag is left
    // undeclared and the order is the one thing that varies.
    const std::string primer = klv_writer::Primer_Pack(klv_writer::Primer_Entries_For(after_primer));
    const std::string first_fill = klv_writer::Fill_Item(8);
    fields.Header_Byte_Count = before_primer.size() - first_fill.size() + primer.size() + after_primer.size();
    const std::string header = klv_writer::Partition_Pack(2, 4, fields) + before_primer + primer + after_primer;
    klv_writer::Partition_Fields footer_fields = fields;
    footer_fields.Header_Byte_Count = 0;
    // The footer begins where the header part ends, so its own position and the footer position
    // are the same number.
    footer_fields.This_Partition = header.size();
    footer_fields.Footer_Partition = header.size();
    return header + klv_writer::Partition_Pack(4, 4, footer_fields);
}

// Runs the whole parser on the bytes and keeps the waiting messages about the primer pack and the
// Preface. Other messages in the queue are passed over, so they can't disturb the comparison.
std::vector<std::string> Put_Aside(const std::string& file) {
    mxf_test::Mxf_Run run;
    run.Run(file);
    std::vector<std::string> out;
    for (const orbicle::Mxf_Pending_Message& message : run.Parser.Pending_Conformance_Messages)
        if (message.Field == "MXF PrimerPack" || message.Field == "MXF Preface") out.push_back(message.Text);
    return out;
}

// A fill before the primer pack is accepted once. A second one pushes the primer away from the
// start of the header metadata. In the last case the sets are swapped, and the message names the
// set found in the Preface's place.
TEST(MxfConformance, HeaderMetadataStartsWithThePrimerAndThePreface) {
    const std::string preface = klv_writer::Local_Set(
        klv_writer::Preface_Key(), {klv_writer::Item_Uid(klv_writer::tag::InstanceUID, klv_writer::Uid(1))});
    const std::string identification = klv_writer::Local_Set(
        klv_writer::Identification_Key(), {klv_writer::Item_Uid(klv_writer::tag::InstanceUID, klv_writer::Uid(2))});
    const std::string fill = klv_writer::Fill_Item(8);
    EXPECT_EQ(Put_Aside(Order_File(fill, preface + identification)), std::vector<std::string>{});
    EXPECT_EQ(Put_Aside(Order_File(fill + fill, preface)),
              std::vector<std::string>{"Header Metadata does not start with the Primer Pack"});
    EXPECT_EQ(Put_Aside(Order_File(fill, identification + preface)),
              std::vector<std::string>{
                  "First Header Metadata Set after the Primer Pack is not the Preface (actual Identification)"});
}

// ---- Operational pattern ----

// Header metadata of packages, tracks and clips, written into the parser's records.
class Op_Metadata {
public:
    // The arguments are the three bytes of the operational pattern label that vary. The values (1,
    // 1) with the default qualifiers give the low half 0x0D01020101010100, which is OP1a, and a
    // second value of 2 gives OP1b.
    explicit Op_Metadata(std::uint8_t items, std::uint8_t packages, std::uint8_t qualifiers = 0x01,
                         std::uint16_t minor = 3) {
        Parser.Partitions = {Partition(2, 0, 0, minor)};
        Parser.Partitions[0].BodySID = 1;
        // The Preface is always set 1 and the content storage set 2. Both are fixed, so the
        // numbers given out later start well above them.
        Parser.Preface_InstanceUID = {1, 0};
        const std::uint64_t low = 0x0D01020100000000 | std::uint64_t(items) << 24 | std::uint64_t(packages) << 16 |
                                  std::uint64_t(qualifiers) << 8;
        Add_Set(Parser, 1, 0x0D01010101012F00, {{0x3B09, Make_Mxf_UL(0x060E2B3404010101, low)}});
        // Naming the key is enough to create an empty record. Package fills in its content storage
        // later.
        Parser.Prefaces[{1, 0}];
    }

    // A package of tracks; each track is (picture or sound, edit rate, clip durations, the UMID number each clip
    // plays). File packages are linked to BodySID 1.
    struct Track {
        // Tells picture from sound through the data definition of the track's sequence.
        bool Picture;
        std::uint32_t Numerator, Denominator;
        std::vector<std::pair<std::uint64_t, std::uint64_t>> Clips; // (duration, UMID number)
    };
    // Writes one package with its tracks, sequences and clips, each both as a raw set and, for
    // tracks and packages, as a parsed record. The two have to agree, since the checks may read
    // either. Call it once per package: the content storage grows with each call.
    void Package(bool material, std::uint64_t umid, const std::vector<Track>& tracks) {
        const std::uint64_t package = Next++;
        std::vector<vosk::Unsigned128> track_uids;
        for (const Track& track : tracks) {
            // Every set takes the next free number, so the sets of several packages don't
            // overwrite one another.
            const std::uint64_t track_uid = Next++, sequence = Next++;
            std::vector<std::uint64_t> clips;
            std::uint64_t total = 0;
            for (const auto& [duration, clip_umid] : track.Clips) {
                // The number is noted before Add_Set moves the counter on, so the reference in the
                // sequence and the clip's own uid are the same.
                clips.push_back(Next);
                Add_Set(Parser, Next++, 0x0D01010101011100,
                        {{0x0202, Make_Mxf_UInt_BE(duration, 8)}, {0x1101, Umid(clip_umid)}});
                // The sequence gets the sum of its clips, two clips of 100 giving 200, so that the
                // durations inside a track agree.
                total += duration;
            }
            // The two labels differ in one byte, 01 for picture and 02 for sound.
            const std::uint64_t definition = track.Picture ? 0x0103020201000000 : 0x0103020202000000;
            Add_Set(Parser, sequence, 0x0D01010101010F00,
                    {{0x0201, Make_Mxf_UL(0x060E2B3404010101, definition)},
                     {0x1001, Refs(clips)},
                     {0x0202, Make_Mxf_UInt_BE(total, 8)}});
            Add_Set(
                Parser, track_uid, 0x0D01010101013B00,
                {{0x4803, Make_Mxf_UL(0, sequence)}, {0x4B01, Make_Mxf_Rational(track.Numerator, track.Denominator)}});
            Parser.Tracks[{track_uid, 0}].Sequence = {sequence, 0};
            track_uids.push_back({track_uid, 0});
        }
        Add_Set(Parser, package, material ? 0x0D01010101013600 : 0x0D01010101013700, {{0x4401, Umid(umid)}});
        Parser.Packages[{package, 0}].Tracks = track_uids;
        if (!material) {
            // A file package needs a set that ties its UMID to BodySID 1, the essence container of
            // the header partition. As with the clips, the number is noted before it is used up.
            Essence_Data.push_back(Next);
            Add_Set(Parser, Next++, 0x0D01010101012300, {{0x2701, Umid(umid)}, {0x3F07, Make_Mxf_UInt_BE(1, 4)}});
        }
        // The content storage of the Preface lists the packages and the essence container data.
        Parser.Prefaces[{1, 0}].ContentStorage = {2, 0};
        Parser.ContentStorages[{2, 0}].Packages.push_back({package, 0});
        // Set 2 is written anew each time with the list so far, so after the last package it names
        // the data of all file packages. A material package leaves the list as it is.
        Add_Set(Parser, 2, 0x0D01010101011800, {{0x1902, Refs(Essence_Data)}});
    }

    std::vector<std::string> Texts() {
        // Runs the check on the packages added so far. The messages stay in the parser, so each
        // test object asks for its texts once.
        Parser.Check_Mxf_Operational_Pattern();
        std::vector<std::string> out;
        for (const Message& message : Messages_Of(Parser))
            out.push_back(message.Text);
        return out;
    }

    // Left open to the tests, which change partition fields that the constructor sets to usual
    // values.
    orbicle::File_Mxf Parser;

private:
    static std::string Umid(std::uint64_t number) {
        // A UMID has 32 bytes. The first half is fixed and the number fills the end of the second.
        // A clip and a package are linked when they use the same number. Clips in file packages
        // use 0, which no package here has.
        return Make_Mxf_UL(0x060A2B3401010105, 0) + Make_Mxf_UL(0, number);
    }
    std::uint64_t Next = 100;
    std::vector<std::uint64_t> Essence_Data;
};

TEST(MxfConformance, OperationalPatternItemAndPackageComplexity) {
    const Conformance_Limit limit;
    using Track = Op_Metadata::Track;
    {
        // The two clips play the same file package, one after the other. The file package's 200
        // matches 100 + 100, so the number of clips is the one thing to report.
        Op_Metadata op(1, 1);
        op.Package(true, 1, {Track{true, 25, 1, {{100, 7}, {100, 7}}}});
        op.Package(false, 7, {Track{true, 25, 1, {{200, 0}}}});
        EXPECT_EQ(op.Texts(), std::vector<std::string>{"A Material Package Track has more than one Source Clip but "
                                                       "the Operational Pattern is OP1a (actual 2 Source Clips)"});
    }
    {
        // Two abutting clips of two file packages play one after the other, not at once.
        Op_Metadata op(1, 1);
        op.Package(true, 1, {Track{true, 25, 1, {{50, 7}, {50, 8}}}});
        op.Package(false, 7, {Track{true, 25, 1, {{100, 0}}}});
        EXPECT_EQ(op.Texts(), std::vector<std::string>{"A Material Package Track has more than one Source Clip but "
                                                       "the Operational Pattern is OP1a (actual 2 Source Clips)"});
    }
    {
        // The label says OP1b, but the packages amount to the simplest case of one clip and one
        // file package, so the finding names the pattern that would do.
        Op_Metadata op(1, 2);
        op.Package(true, 1, {Track{true, 25, 1, {{100, 7}}}});
        op.Package(false, 7, {Track{true, 25, 1, {{100, 0}}}});
        EXPECT_EQ(op.Texts(),
                  std::vector<std::string>{"Operational Pattern is not the simplest one, Material Package Source Clips "
                                           "reference one File Package at a time (actual OP1b, expected OP1a)"});
    }
    {
        // Declared OP1b in a version 1.2 file: not examined.
        Op_Metadata op(1, 2, 0x09, 2);
        op.Package(true, 1, {Track{true, 25, 1, {{100, 7}}}});
        op.Package(false, 7, {Track{true, 25, 1, {{100, 0}}}});
        EXPECT_EQ(op.Texts(), std::vector<std::string>{});
    }
}

TEST(MxfConformance, OperationalPatternDurationsAndOpAtom) {
    const Conformance_Limit limit;
    using Track = Op_Metadata::Track;
    {
        // There are two tracks per package, so the qualifier byte is 0x09 and not the default
        // 0x01. The material picture lasts 250 at 25/1 and the file picture 249. The sound tracks
        // agree: 480000 at 48000/1 is 10 s, as is 250 at 25/1.
        Op_Metadata op(1, 1, 0x09);
        op.Package(true, 1, {Track{true, 25, 1, {{250, 7}}}, Track{false, 48000, 1, {{480000, 7}}}});
        op.Package(false, 7, {Track{true, 25, 1, {{249, 0}}}, Track{false, 48000, 1, {{480000, 0}}}});
        EXPECT_EQ(op.Texts(), std::vector<std::string>{"Tracks of the Material Package and of the File Package do not "
                                                       "have the same duration (actual 249 at 25/1, expected 250 at "
                                                       "25/1)"});
    }
    {
        // The label bytes are those of OP-Atom, which has rules of its own. The two lines after
        // this add a run-in of 512 bytes and a status other than 4. Together with the absent
        // primary package this gives three findings.
        Op_Metadata op(0x10, 0x03, 0x00);
        op.Parser.Partitions[0].PackOffset = 512;
        op.Parser.Partitions[0].PartitionStatus = 1;
        op.Package(true, 1, {Track{false, 48000, 1, {{480000, 7}}}});
        op.Package(false, 7, {Track{false, 48000, 1, {{480000, 0}}}});
        EXPECT_EQ(op.Texts(),
                  (std::vector<std::string>{"Primary Package is not present", "Run-In is present (actual 512 bytes)",
                                            "Header Partition is not Closed Complete"}));
    }
}

} // namespace

namespace {

TEST(MxfConformance, SubDescriptorMessagesGoToTheAudioStreamOfTheirDescriptor) {
    const Conformance_Limit limit;
    // The descriptor is linked to track 2. When the audio stream has that id, the message goes to
    // it unchanged. When the stream has id 3, the message goes to no stream and gets "(ID 2)"
    // added, so that the reader still learns which track is meant.
    for (const bool stream_2 : {true, false}) {
        orbicle::Analysis_Config config;
        orbicle::File_Mxf parser;
        parser.Attach_Analysis(&config, nullptr);
        const std::uint64_t position = parser.Create_Stream(StreamKind::Audio);
        parser.Fill_Field_By_Name(StreamKind::Audio, position, "ID", stream_2 ? u"2" : u"3");
        orbicle::Mxf_Descriptor sound;
        sound.StreamKind = StreamKind::Audio;
        sound.LinkedTrackID = 2;
        const vosk::Unsigned128 sub{5, 0};
        const orbicle::Mxf_SubDescriptor_Parents parents{{sub, &sound}};
        parser.Emit_SubDescriptor_Message(parents, &sub, "MXF Test", "Text", 0);
        // Sent at level 1, as a warning and without a sub-descriptor. It must show up neither in
        // the error list nor in the error count.
        parser.Emit_SubDescriptor_Message(parents, nullptr, "MXF Test", "Other", 1);
        ASSERT_EQ(parser.Conformance->Merged[0].size(), 1u);
        const orbicle::Conformance_Message& message = parser.Conformance->Merged[0][0];
        EXPECT_EQ(message.Text, stream_2 ? "Text" : "Text (ID 2)");
        EXPECT_EQ(message.Stream_Kind, static_cast<std::uint32_t>(stream_2 ? StreamKind::Audio : StreamKind::None));
        EXPECT_EQ(parser.St2131_Error_Count, 1u); // the warning does not count
    }
}

} // namespace

namespace {

// The findings of the structural checks on the MXF fixtures, each "field | text", as reviewed by hand.
std::vector<std::string> Findings_Of(const std::string& name) {
    // Parses the fixture completely and then reads the findings back from the output fields of
    // four stream kinds, not from the parser's records. So the path from a check to the reported
    // field is tested as well.
    mxf_test::Mxf_Run run;
    run.Run(mxf_test::Read_Fixture(name));
    std::vector<std::string> out;
    for (const StreamKind kind : {StreamKind::General, StreamKind::Video, StreamKind::Audio, StreamKind::Other})
        for (std::uint64_t position = 0; position < run.Parser.Count_Streams(kind); ++position)
            for (std::uint64_t field = 0; field < run.Parser.Count_Streams(kind, position); ++field) {
                const std::string name =
                    run.Parser.Get_Field_By_Index(kind, position, field, orbicle::InfoColumn::Name).Encode_Utf8();
                const std::string value = run.Parser.Get_Field_By_Index(kind, position, field).Encode_Utf8();
                // Names begin with "Conformance" and contain the MXF part for the fields wanted. A
                // plain "Yes" is no finding text and is left out.
                if (name.rfind("Conformance", 0) == 0 && name.find(" MXF ") != std::string::npos && value != "Yes")
                    out.push_back(name + " | " + value);
            }
    return out;
}

// The MXF fixtures, their findings reviewed once by hand: the muxer that made them signals multi-track in the
// OP1a qualifiers of single-track files and writes no primary package in OP-Atom files.
TEST(MxfConformance, FixtureFindings) {
    const Conformance_Limit limit;
    const std::string multi_track = "ConformanceErrors MXF OperationalPattern Qualifiers | Multi-track is signaled "
                                    "but each Essence Container has one Essence Track";
    const std::string no_primary = "ConformanceErrors MXF OperationalPattern OPAtom | Primary Package is not present";
    // An empty list is a statement too: those fixtures must stay free of findings, so a stricter
    // check that reports something new on them fails here.
    const struct {
        const char* Name;
        std::vector<std::string> Findings;
    } cases[] = {
        {"dv-in-mxf.mxf", {}},
        {"dv50-ntsc-4.mxf", {multi_track}},
        {"mxf-avc-1080-2.mxf", {multi_track}},
        {"mxf-d10-imx50-1.mxf", {}},
        {"mxf-dv25-ntsc-3.mxf", {}},
        {"mxf-dv25-opatom-5.mxf", {no_primary}},
        {"mxf-dv25-pal-3.mxf", {}},
        {"mxf-dv25-tc-3.mxf", {multi_track}},
        {"mxf-dv50-pal-3.mxf", {}},
        {"mxf-jpeg2000-2.mxf", {multi_track}},
        {"mxf-mpeg2-422-2.mxf", {multi_track}},
        {"mxf-pcm24-opatom.mxf", {no_primary}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Findings_Of(c.Name), c.Findings) << c.Name;
}

} // namespace

namespace {

TEST(MxfConformance, TrackFileStructure) {
    const Conformance_Limit limit;
    using Track = Op_Metadata::Track;
    // A track file wants one kind of data per partition, a single essence track, a footer and a
    // random index pack. This setup breaks each of these rules in one go.
    Op_Metadata op(1, 1);
    // The header partition already has header metadata and BodySID 1. With an index as well, it
    // holds three kinds of data, which the message lists.
    op.Parser.Partitions[0].IndexSID = 2;
    op.Parser.Partitions[0].KAGSize = 1;
    op.Package(true, 1, {Track{true, 25, 1, {{100, 7}}}});
    // The second track makes two essence tracks in the file package, where one is allowed.
    op.Package(false, 7, {Track{true, 25, 1, {{100, 0}}}, Track{false, 25, 1, {{100, 0}}}});
    Conformance_Message_List warnings;
    std::vector<std::string> texts;
    for (const auto& [text, id] : op.Parser.Check_Mxf_Essence_Component(warnings, 0).Items)
        texts.push_back(text);
    // Other findings are allowed besides these four, so each is looked up on its own and named
    // when it isn't there.
    for (const char* expected :
         {"Top-Level File Package does not have one Essence Track (actual 2)",
          "Partition does not contain one kind of data (actual Header Metadata and Index Table and Essence in the "
          "Partition at offset 0)",
          "Random Index Pack is missing", "Footer Partition is missing"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << expected;
}

// A file that carries a random index pack, checked as a track file: the pack is present once it was handled.
TEST(MxfConformance, TrackFileOfAFixtureHasItsRandomIndexPack) {
    const Conformance_Limit limit;
    mxf_test::Mxf_Run run;
    // Has to be set before the run, because the profile checks are made while the file is
    // finished.
    run.Parser.Profile_St2067_5 = true;
    run.Run(mxf_test::Read_Fixture("mxf-dv25-pal-3.mxf"));
    const std::string findings =
        run.Parser.Query_Field_By_Name(StreamKind::General, 0, "ConformanceErrors MXF MxfProfile").Encode_Utf8();
    // Makes sure that the track file check ran and reported something. Without it, the absence
    // tested on the next line would also hold if nothing had been checked.
    EXPECT_NE(findings.find("SMPTE_ST_2067-5: "), std::string::npos);
    EXPECT_EQ(findings.find("Random Index Pack is missing"), std::string::npos);
}

} // namespace

namespace {

// Two sets of different kinds share one InstanceUID. The first stays in the ordinary tables, and
// the second is kept aside by uid and kind. Asking by kind finds the right copy.
TEST(MxfConformance, SetCopiesByKind) {
    orbicle::File_Mxf parser;
    const vosk::Unsigned128 uid{1, 1};
    const std::uint64_t first_kind = 0x0D01010101014800;
    const std::uint64_t second_kind = 0x0D01010101014700;
    parser.Set_Properties[uid] = {{0x3D03, "first"}};
    parser.Set_Key_By_InstanceUID[uid] = first_kind;
    parser.Duplicate_InstanceUID_Items[uid][second_kind] = {{0x3D03, "second"}};
    EXPECT_EQ(parser.Get_Mxf_Set_Values_Of_Kind(uid, second_kind).at(0x3D03), "second");
    // A kind that no copy has falls back to the first set and does not give an empty one. A caller
    // who needs to be certain of the kind has to ask Is_Mxf_Set_Of_Kind, which is strict.
    EXPECT_EQ(parser.Get_Mxf_Set_Values_Of_Kind(uid, 0x0D01010101015B00).at(0x3D03), "first");
    EXPECT_TRUE(parser.Get_Mxf_Set_Values_Of_Kind({2, 2}, first_kind).empty());
    EXPECT_TRUE(parser.Is_Mxf_Set_Of_Kind(uid, first_kind));
    EXPECT_TRUE(parser.Is_Mxf_Set_Of_Kind(uid, second_kind));
    EXPECT_FALSE(parser.Is_Mxf_Set_Of_Kind(uid, 0x0D01010101015B00));
    EXPECT_FALSE(parser.Is_Mxf_Set_Of_Kind({2, 2}, first_kind));
}

TEST(MxfConformance, SubDescriptorReferencesFromTheRecordOrTheItemAsRead) {
    orbicle::File_Mxf parser;
    const vosk::Unsigned128 a{0x0A, 0x0A};
    const vosk::Unsigned128 b{0x0B, 0x0B};
    parser.Descriptors[{1, 0}].SubDescriptors = {a};
    // For type 1 the references come from Multiple_SubDescriptors, and those in SubDescriptors are
    // ignored: the result is b, not a.
    parser.Descriptors[{2, 0}].Type = 1;
    parser.Descriptors[{2, 0}].SubDescriptors = {a};
    parser.Descriptors[{2, 0}].Multiple_SubDescriptors = {b};
    // No record: the batch as read, its count lying, a partial item left out.
    parser.Set_Properties[{3, 0}][0x0601010406100000] =
        Make_Mxf_UInt_BE(5, 4) + Make_Mxf_UInt_BE(16, 4) + Make_Mxf_UL(0x0A, 0x0A) + Make_Mxf_UL(0x0B, 0x0B) + "xyz";
    // Two batches that can't be read as references: items of 8 bytes where a uid needs 16, and 7
    // bytes, which is less than the 8-byte batch header. Both give an empty list, like a uid with
    // no record.
    parser.Set_Properties[{4, 0}][0x0601010406100000] = Make_Mxf_UInt_BE(1, 4) + Make_Mxf_UInt_BE(8, 4) + "12345678";
    parser.Set_Properties[{5, 0}][0x0601010406100000] = "1234567";
    const auto refs = [&](std::uint64_t high) { return parser.Get_SubDescriptor_References({high, 0}); };
    // The size is asserted before an element is read, so a wrong result ends the test and doesn't
    // read past the list.
    ASSERT_EQ(refs(1).size(), 1u);
    EXPECT_TRUE(refs(1)[0].Is_Equal(a));
    ASSERT_EQ(refs(2).size(), 1u);
    EXPECT_TRUE(refs(2)[0].Is_Equal(b));
    ASSERT_EQ(refs(3).size(), 2u);
    EXPECT_TRUE(refs(3)[1].Is_Equal(b));
    EXPECT_TRUE(refs(4).empty());
    EXPECT_TRUE(refs(5).empty());
    EXPECT_TRUE(refs(6).empty());
}

// The way leads from the Preface through its content storage and package to the descriptor, then
// down the sub-descriptor references: 10, 11, 12. The reference from 12 back to 10 would run for
// ever if visited descriptors were not remembered.
TEST(MxfConformance, UsedDescriptorsOfTheCurrentPreface) {
    orbicle::File_Mxf parser;
    const vosk::Unsigned128 preface{1, 0}, storage{2, 0}, package{3, 0};
    const vosk::Unsigned128 multiple{10, 0}, file{11, 0}, sub{12, 0}, elsewhere{13, 0}, unplaced{14, 0};
    parser.Preface_InstanceUID = preface;
    parser.Prefaces[preface].ContentStorage = storage;
    parser.ContentStorages[storage].Packages = {package};
    parser.Packages[package].IsSourcePackage = true;
    parser.Packages[package].Descriptor = multiple;
    parser.Descriptors[multiple].Type = 1;
    parser.Descriptors[multiple].SubDescriptors = {file};
    parser.Descriptors[file].SubDescriptors = {sub};
    parser.Descriptors[sub].SubDescriptors = {multiple}; // a loop ends
    parser.Set_Partition_By_InstanceUID[preface] = 0;
    parser.Set_Partition_By_InstanceUID[file] = 0;
    // Every descriptor in use: the empty answer.
    EXPECT_TRUE(parser.Collect_Mxf_Used_Descriptors().empty());

    // This one is reached by no reference and lies in the partition at 5000, not in the Preface's
    // partition at 0, so it counts as unused. As soon as one descriptor is unused, the answer is
    // the explicit set.
    parser.Descriptors[elsewhere];
    parser.Set_Partition_By_InstanceUID[elsewhere] = 5000;
    // Also reached by no reference, but its partition isn't known, so it is kept as used. With 10,
    // 11 and 12 that makes four. A caller must take an empty set to mean that nothing is to be
    // left out.
    parser.Descriptors[unplaced];
    const auto used = parser.Collect_Mxf_Used_Descriptors();
    EXPECT_EQ(used.size(), 4u);
    EXPECT_EQ(used.count(elsewhere), 0u);
    EXPECT_EQ(used.count(unplaced), 1u);
    EXPECT_EQ(used.count(sub), 1u);
}

} // namespace

namespace {

std::vector<std::string> Spacing_Texts(const std::vector<std::uint64_t>& starts, std::uint64_t duration, int mode) {
    orbicle::File_Mxf parser;
    // The vector has its full size before pointers to its elements are taken, so none of them
    // becomes invalid.
    std::vector<Mxf_Partition> partitions(starts.size());
    std::vector<const Mxf_Partition*> pointers;
    for (std::size_t k = 0; k < partitions.size(); ++k) {
        // Gives the partitions the offsets 1000, 2000 and so on, which is how the messages name
        // them.
        partitions[k].PackOffset = 1000 * (k + 1);
        pointers.push_back(&partitions[k]);
    }
    Conformance_Message_List errors;
    parser.Check_Mxf_Partition_Spacing(pointers, starts, duration, 25, mode, errors);
    std::vector<std::string> out;
    for (const auto& [text, id] : errors.Items)
        out.push_back(text);
    return out;
}

TEST(MxfConformance, BodyPartitionSpacing) {
    // At 25 units per second 250 is 10 s. With starts 0 and 250 and a duration of 550 the last
    // interval is 300, or 12 s, longer than the first and reported, while a shorter last one is
    // accepted. In mode 1 an interval of 1500 is 60 s and passes, and 1000 is 40 s and doesn't.
    const struct {
        std::vector<std::uint64_t> Starts;
        std::uint64_t Duration;
        int Mode;
        std::vector<std::string> Expected;
    } cases[] = {
        // 10 s, 10 s and a shorter last interval: regular.
        {{0, 250, 500}, 600, 0, {}},
        {{0, 250},
         550,
         0,
         {"Body Partitions are not regularly spaced (actual 12.000 s for the Partition at offset 2000)"}},
        {{0, 250, 450},
         700,
         0,
         {"Body Partitions are not regularly spaced (actual 8.000 s for the Partition at offset 2000)"}},
        {{0, 1500}, 3000, 1, {}},
        {{0, 1000},
         2000,
         1,
         {"Body Partitions do not occur every 54 to 66 s (actual 40.000 s for the Partition at offset 1000)"}},
        // Positions out of order or beyond the duration: nothing to measure.
        {{0, 250, 250}, 600, 0, {}},
        {{0, 250}, 200, 0, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Spacing_Texts(c.Starts, c.Duration, c.Mode), c.Expected) << c.Starts.size() << c.Mode;
}

TEST(MxfConformance, EssencePartitionStartsFromTheIndexSegments) {
    orbicle::File_Mxf parser;
    orbicle::Mxf_Index_Segment constant;
    // Covers the case of edit units of equal size: the position is the offset divided by 100. The
    // other segment lists the offsets of single units, counted from position 10.
    constant.EditUnitByteCount = 100;
    orbicle::Mxf_Index_Segment entries;
    entries.IndexStartPosition = 10;
    entries.Entry_Offsets = {0, 500, 950};
    parser.Index_Segments = {constant, entries};
    std::vector<Mxf_Partition> partitions(4);
    // The checked function may shorten the list of partitions along with its result, so the helper
    // also hands back how many are left. Both lists must stay in step for the spacing check.
    const auto starts_of = [&](const std::vector<std::uint64_t>& body_offsets, std::size_t& kept) {
        std::vector<const Mxf_Partition*> pointers;
        for (std::size_t k = 0; k < body_offsets.size(); ++k) {
            partitions[k].BodyOffset = body_offsets[k];
            pointers.push_back(&partitions[k]);
        }
        const std::vector<std::uint64_t> starts = parser.Essence_Partition_Start_Positions(pointers);
        kept = pointers.size();
        return starts;
    };
    std::size_t kept = 0;
    EXPECT_EQ(starts_of({12345}, kept), std::vector<std::uint64_t>{0}); // one partition starts at 0
    // 1000 is ten units of 100, so position 10. 950 is no multiple of 100 but is the third listed
    // offset, hence 10 + 2 = 12.
    EXPECT_EQ(starts_of({0, 1000, 950}, kept), (std::vector<std::uint64_t>{0, 10, 12}));
    EXPECT_EQ(kept, 3u);
    // 77 fits neither segment. At the end of the list it costs just the last partition, but in the
    // middle, as in the last case, the whole result is empty, because the intervals around it
    // could not be measured.
    EXPECT_EQ(starts_of({0, 1000, 77}, kept), (std::vector<std::uint64_t>{0, 10})); // the last one dropped
    EXPECT_EQ(kept, 2u);
    EXPECT_TRUE(starts_of({0, 77, 1000}, kept).empty());
}

TEST(MxfConformance, TrackFileOfACompositionChecksOriginsFillersAndItsUmid) {
    const Conformance_Limit limit;
    using Track = Op_Metadata::Track;
    Op_Metadata op(1, 1);
    op.Package(true, 1, {Track{true, 25, 1, {{100, 7}}}});
    op.Package(false, 7, {Track{true, 25, 1, {{100, 0}}}});
    // Finds the file package by its set kind, then gives it the faults: an origin and a sequence
    // with a filler. The wrong UMID needs no change, since the helper's numbered UMIDs don't have
    // the expected form.
    for (const auto& [uid, package] : op.Parser.Packages) {
        if (op.Parser.Get_Mxf_Set_Kind(uid) != 0x0D01010101013700) continue;
        const vosk::Unsigned128 track = package.Tracks.front();
        // The complement of 4 is -5 when read as a signed number, which is what the message shows.
        op.Parser.Set_Properties[track][0x4B02] = Make_Mxf_UInt_BE(~std::uint64_t(4), 8);
        Add_Set(op.Parser, 900, 0x0D01010101010900, {});
        // Replaces the clip in the sequence's list by the filler, set 900, a number above those
        // given out by the helper for these two packages.
        op.Parser.Set_Properties[op.Parser.Tracks[track].Sequence][0x1001] = Refs({900});
    }
    // Runs the check on the same packages with either mode, so that a difference between the two
    // results comes from the mode alone.
    const auto texts_of = [&](int mode) {
        Conformance_Message_List warnings;
        std::vector<std::string> texts;
        for (const auto& [text, id] : op.Parser.Check_Mxf_Essence_Component(warnings, mode).Items)
            texts.push_back(text);
        return texts;
    };
    const std::vector<std::string> composition = {
        "Origin of a Track of the Top-Level File Package is not 0 (actual -5)",
        "Top-Level File Package references a Filler",
        "Package UID of the Top-Level File Package is not a basic UMID with a UUID material number (actual "
        "060A2B34.01010105.00000000.00000000, expected 060A2B34.01010105.01010F20.13000000)",
    };
    const std::vector<std::string> mode_1 = texts_of(1);
    const std::vector<std::string> mode_0 = texts_of(0);
    for (const std::string& text : composition) {
        // Each text must be there in mode 1 and absent in mode 0, which shows that these rules
        // belong to the composition case and not to track files in general.
        EXPECT_NE(std::find(mode_1.begin(), mode_1.end(), text), mode_1.end()) << text;
        EXPECT_EQ(std::find(mode_0.begin(), mode_0.end(), text), mode_0.end()) << text;
    }
}

TEST(MxfConformance, St2067_204FindingsAndCompliance) {
    const Conformance_Limit limit;
    // The four combinations separate two questions. Compliance is stated whenever there is no
    // error, asked for or not, and a warning doesn't prevent it. The messages appear only when the
    // profile was asked for.
    for (const bool requested : {false, true})
        for (const bool clean : {false, true}) {
            orbicle::Analysis_Config config;
            orbicle::File_Mxf parser;
            parser.Attach_Analysis(&config, nullptr);
            parser.Create_Stream(StreamKind::General);
            parser.Profile_St2067_204 = requested;
            parser.St2067_204_Applies = true;
            if (!clean) parser.St2067_204_Errors.Add_Unique("Error");
            parser.St2067_204_Warnings.Add_Unique("Warning");
            parser.Check_Mxf_Profiles();
            const std::string compliant =
                parser.Query_Field_By_Name(StreamKind::General, 0, "CompliantWith").Encode_Utf8();
            EXPECT_EQ(compliant.find("SMPTE_ST_2067-204") != std::string::npos, clean);
            // The error is added before the warning, because Messages_Of lists the levels in that
            // order.
            std::vector<std::string> expected;
            if (requested && !clean) expected.push_back("SMPTE_ST_2067-204: Error");
            if (requested) expected.push_back("SMPTE_ST_2067-204: Warning");
            std::vector<std::string> texts;
            for (const Message& message : Messages_Of(parser))
                texts.push_back(message.Text);
            EXPECT_EQ(texts, expected) << requested << clean;
        }
}

} // namespace

} // namespace mxf_conformance_test
