// Partition packs, the random index pack, the Filler set and the primer pack of File_Mxf: the General fields and
// the truncation check through whole small files, the records and their bounds through packs handed directly to
// the pack readers.
#include "Mxf_Test_Support.h"
#include "support/Klv_Writer.h"

namespace mxf_partitions_test {

namespace {

using klv_writer::Be16;
using klv_writer::Be32;
using klv_writer::Be64;
using klv_writer::Key;
using klv_writer::Partition_Fields;
using mxf_test::Label_Of;
using mxf_test::Mxf_Run;
using orbicle::File_Mxf;
using orbicle::No_Value;
using orbicle::StreamKind;

// The value of a whole KLV element (the key and a short-form or 0x83 BER length before it).
std::string Value_Of(const std::string& klv) {
    const std::uint8_t first = static_cast<std::uint8_t>(klv[16]);
    return klv.substr(first < 0x80 ? 17 : 17 + (first & 0x7F));
}

// A parser whose current element is a pack value at a file offset, as the payload dispatch hands it. The value may
// announce more bytes than it holds (declared_size).
class Pack_Bench {
public:
    explicit Pack_Bench(std::uint64_t source_size = 0x100000, float parse_speed = 0.5F) {
        Config.Set_File_ParseSpeed(parse_speed);
        Parser.Attach_Analysis(&Config, nullptr);
        Parser.Open_Input(source_size);
    }

    void Place(const Key& key, const std::string& value, std::uint64_t key_offset,
               std::uint64_t declared_size = No_Value) {
        Value = value;
        mxf_test::Place_Element(Parser, key, Value, key_offset, declared_size);
    }

    orbicle::Analysis_Config Config;
    File_Mxf Parser;
    std::string Value;
};

std::string Rip_Value(const std::vector<std::pair<std::uint32_t, std::uint64_t>>& entries) {
    return Value_Of(klv_writer::Random_Index_Pack(entries));
}

// ---- Whole files: General fields and truncation ----

std::string Header(std::uint8_t status, Partition_Fields fields = {}) {
    fields.Operational_Pattern = klv_writer::OP1a_Label();
    if (fields.Essence_Containers.empty()) fields.Essence_Containers = {klv_writer::Dv_Container_Label()};
    return klv_writer::Partition_Pack(2, status, fields);
}

TEST(MxfPartitions, StatusGivesFormatSettingsWithTheFooterBesideTheHeader) {
    {
        const std::string file = Header(3);
        Mxf_Run run(0.5F);
        run.Run(file);
        EXPECT_EQ(run.Field(StreamKind::General, "Format_Settings"), "Open / Complete");
        EXPECT_EQ(run.Field(StreamKind::General, "Format_Version"), "1.3");
    }
    {
        std::string file = Header(3);
        Partition_Fields footer;
        footer.Minor = 2;
        footer.This_Partition = file.size();
        footer.Operational_Pattern = klv_writer::OP1a_Label();
        file += klv_writer::Partition_Pack(4, 4, footer);
        Mxf_Run run(0.5F);
        run.Run(file);
        EXPECT_EQ(run.Field(StreamKind::General, "Format_Settings"), "Closed (header: Open) / Complete");
        EXPECT_EQ(run.Field(StreamKind::General, "Format_Version"), "1.2");
        ASSERT_EQ(run.Parser.Partitions.size(), 2u);
        EXPECT_EQ(run.Parser.First_Footer_Offset, footer.This_Partition);
        EXPECT_EQ(run.Parser.Partitions[1].PartitionKind, 4);
        EXPECT_EQ(run.Parser.Partitions[1].PartitionStatus, 4);
    }
}

TEST(MxfPartitions, FileShorterThanItsHeaderAnnouncesIsTruncated) {
    struct Case {
        const char* Name;
        std::uint32_t KAGSize;
        std::uint64_t Header_Byte_Count;
        bool Truncated;
    };
    // The header pack value (one essence container) is 104 bytes; the file is about 600 bytes long. A KAG of 512
    // rounds the value to 512, which with 200 bytes of header metadata passes the end of the file.
    const Case cases[] = {
        {"whole", 1, 0, false},
        {"header metadata beyond the file", 1, 100000, true},
        {"header metadata within the file", 1, 200, false},
        {"KAG 512", 512, 200, true},
        {"KAG 0", 0, 200, false},
        {"KAG not below the file size", 0x100000, 200, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Partition_Fields fields;
        fields.KAGSize = c.KAGSize;
        fields.Header_Byte_Count = c.Header_Byte_Count;
        std::string file = Header(4, fields) + klv_writer::Fill_Item(350);
        Partition_Fields footer;
        footer.This_Partition = file.size();
        file += klv_writer::Partition_Pack(4, 4, footer);
        ASSERT_GT(file.size(), 104u + 200);
        ASSERT_LT(file.size(), 512u + 200);
        Mxf_Run run(0.5F);
        run.Run(file);
        EXPECT_EQ(run.Field(StreamKind::General, "IsTruncated"), c.Truncated ? "Yes" : "");
    }
}

// ---- Partition packs handed directly ----

TEST(MxfPartitions, PackIsRecordedOncePerOffsetAndSetsThePartitionState) {
    Pack_Bench bench;
    auto& parser = bench.Parser;
    parser.Primer_Seen = true;
    parser.Primer_Tags = {0x3C0A};
    Partition_Fields fields;
    fields.Previous_Partition = 0x100;
    fields.Footer_Partition = 0x8000;
    fields.Header_Byte_Count = 0x400;
    fields.Body_SID = 1;
    fields.Operational_Pattern = klv_writer::OP1a_Label();
    fields.Essence_Containers = {klv_writer::Dv_Container_Label()};
    const std::string value = Value_Of(klv_writer::Partition_Pack(2, 4, fields));
    bench.Place(klv_writer::Partition_Key(2, 4), value, 0x200);
    parser.Parse_PartitionPack();

    ASSERT_EQ(parser.Partitions.size(), 1u);
    EXPECT_EQ(parser.Partitions[0].PackOffset, 0x200u);
    EXPECT_EQ(parser.Partitions[0].HeaderByteCount, 0x400u);
    EXPECT_EQ(parser.Partitions[0].PackByteCount, No_Value);
    EXPECT_TRUE(parser.Partition_Pack_Size_Pending);
    EXPECT_EQ(parser.Current_Partition_Offset, 0x200u);
    EXPECT_EQ(parser.HeaderMetadata_End, 0x200u + 20 + value.size() + 0x400);
    EXPECT_EQ(parser.Has_HeaderMetadata, 1);
    EXPECT_FALSE(parser.Primer_Seen);
    EXPECT_TRUE(parser.Primer_Tags.empty());
    EXPECT_EQ(parser.Current_BodySID, 1u);
    EXPECT_EQ(parser.PreviousPartition_Offset, 0x300u);
    EXPECT_EQ(parser.FooterPartition_Offset, 0x8200u);
    EXPECT_TRUE(parser.Single_EssenceContainer.Is_Equal(Label_Of(klv_writer::Dv_Container_Label())));
    EXPECT_TRUE(parser.Is_Accepted());
    EXPECT_EQ(parser.Parsed_Pack_Offsets.count(0x200), 1u);

    // The same offset again: the record stays as it was.
    fields.Header_Byte_Count = 0;
    bench.Place(klv_writer::Partition_Key(2, 4), Value_Of(klv_writer::Partition_Pack(2, 4, fields)), 0x200);
    parser.Parse_PartitionPack();
    ASSERT_EQ(parser.Partitions.size(), 1u);
    EXPECT_EQ(parser.Partitions[0].HeaderByteCount, 0x400u);
    EXPECT_EQ(parser.HeaderMetadata_End, No_Value);
}

TEST(MxfPartitions, BadEssenceContainerBatchStoresNothing) {
    Pack_Bench bench;
    Partition_Fields fields;
    std::string value = Value_Of(klv_writer::Partition_Pack(2, 4, fields));
    value.replace(value.size() - 8, 8, Be32(2) + Be32(16)); // two labels announced, none present
    bench.Place(klv_writer::Partition_Key(2, 4), value, 0);
    bench.Parser.Parse_PartitionPack();
    EXPECT_TRUE(bench.Parser.Partitions.empty());
    EXPECT_TRUE(bench.Parser.Parsed_Pack_Offsets.empty());
}

// ---- Random index pack ----

TEST(MxfPartitions, RandomIndexPackReadTwiceChangesNothing) {
    Pack_Bench bench(0x100000);
    auto& parser = bench.Parser;
    parser.Accept_Parser();
    parser.Parsed_Pack_Offsets.insert(0);
    const std::string value = Rip_Value({{0, 0}, {1, 0x4000}, {1, 0x9000}, {2, 0x200000}});
    bench.Place(klv_writer::Random_Index_Pack_Key(), value, 0xF000);
    parser.Parse_RandomIndexPack();
    ASSERT_EQ(parser.Rip_Entries.size(), 4u);
    EXPECT_EQ(parser.Rip_Entries[1], (std::pair<std::uint64_t, std::uint32_t>(0x4000, 1)));
    // The pack's own header partition was parsed; the entry beyond the file is kept but not queued.
    const std::deque<std::pair<std::uint64_t, std::uint32_t>> queued = {{0x4000, 1}, {0x9000, 1}};
    EXPECT_EQ(parser.Partitions_To_Visit, queued);
    EXPECT_TRUE(parser.RandomIndexPack_Done);
    EXPECT_EQ(parser.RandomIndexPack_Offset, 0xF000u);
    EXPECT_EQ(parser.RandomIndexPack_Size, 20 + value.size());
    EXPECT_EQ(parser.RandomIndexPack_Length, 20 + value.size() - 3); // the writer counts a 17-byte key and length
    // The last queued partition lies within 16 MiB before the pack: it is jumped to.
    EXPECT_EQ(parser.Goto_Offset, 0x9000u);
    ASSERT_NE(parser.Find_RandomIndexPack_Entry(0x9000), nullptr);
    EXPECT_EQ(parser.Find_RandomIndexPack_Entry(0x9000)->second, 1u);
    EXPECT_EQ(parser.Find_RandomIndexPack_Entry(0x9001), nullptr);

    bench.Place(klv_writer::Random_Index_Pack_Key(), value, 0xF000);
    parser.Parse_RandomIndexPack();
    EXPECT_EQ(parser.Rip_Entries.size(), 4u);
    EXPECT_EQ(parser.Partitions_To_Visit, queued);
    EXPECT_EQ(parser.Goto_Offset, No_Value);
}

TEST(MxfPartitions, RandomIndexPackStoresOnlyTheEntriesItsValueHolds) {
    Pack_Bench bench(0x100000);
    bench.Parser.Accept_Parser();
    // A value announcing 10^9 entries of which three are held.
    const std::string value = Rip_Value({{1, 0x100}, {1, 0x200}, {1, 0x300}});
    bench.Place(klv_writer::Random_Index_Pack_Key(), value, 0xF000, 1000000000ULL * 12 + 4);
    bench.Parser.Parse_RandomIndexPack();
    EXPECT_EQ(bench.Parser.Rip_Entries.size(), 3u);
    EXPECT_LE(bench.Parser.Partitions_To_Visit.size(), 3u);
}

TEST(MxfPartitions, QuickParseVisitsTheListedPartitionsWhenAskedOrChecked) {
    // Visited in turn: with "file_mxf_parseindex", or when a conformance profile is requested; otherwise (a file
    // that is neither an IMF track file nor on its way to a long-GOP ARD_ZDF profile) only the last listed
    // partition is gone on from.
    struct Case {
        bool Parse_Index, Ard_Zdf, St2067_2;
        bool Visited;
    };
    for (const Case& c : {Case{true, false, false, true}, Case{false, true, false, true},
                          Case{false, false, true, true}, Case{false, false, false, false}}) {
        Pack_Bench bench(0x100000, 0.5F);
        auto& parser = bench.Parser;
        bench.Config.Set_File_Mxf_ParseIndex(c.Parse_Index);
        parser.Profile_Ard_Zdf = c.Ard_Zdf;
        parser.Profile_St2067_2 = c.St2067_2;
        parser.Accept_Parser();
        parser.Parsed_Pack_Offsets.insert(0);
        bench.Place(klv_writer::Random_Index_Pack_Key(), Rip_Value({{0, 0}, {1, 0x4000}, {1, 0x9000}}), 0xF0000);
        parser.Parse_RandomIndexPack();
        EXPECT_EQ(parser.Essence_Skipped, c.Visited) << c.Parse_Index << c.Ard_Zdf << c.St2067_2;
        EXPECT_EQ(parser.Goto_Offset, c.Visited ? 0x4000u : 0x9000u);
        const std::deque<std::pair<std::uint64_t, std::uint32_t>> left = {{0x9000, 1}};
        if (c.Visited) {
            EXPECT_EQ(parser.Partitions_To_Visit, left);
        }
    }
}

// ---- Filler set and primer pack ----

TEST(MxfPartitions, FillerSetKeepsItsDurationUnderItsInstanceUid) {
    Pack_Bench bench;
    auto& parser = bench.Parser;
    const std::string value = klv_writer::Local_Set_Value({{0x0202, Be64(1500)}, {0x3C0A, std::string(16, '\x42')}});
    bench.Place(klv_writer::Set_Key(0x09), value, 0x400);
    parser.Walk_Local_Set(&File_Mxf::Parse_FillerSet);
    const vosk::Unsigned128 uid{0x4242424242424242ULL, 0x4242424242424242ULL};
    ASSERT_EQ(parser.DMSegments.size(), 1u);
    EXPECT_EQ(parser.DMSegments[uid].Duration, 1500);
    EXPECT_TRUE(parser.DMSegments[uid].IsFiller);
}

TEST(MxfPartitions, PrimerQueuesTagZeroAndRepeatedTags) {
    Pack_Bench bench;
    auto& parser = bench.Parser;
    const Key instance = klv_writer::Key_From_Hex("06 0E 2B 34 01 01 01 01 01 01 15 02 00 00 00 00");
    const Key other = klv_writer::Key_From_Hex("06 0E 2B 34 01 01 01 02 05 20 07 01 08 00 00 00");
    const std::string value = Value_Of(klv_writer::Primer_Pack(
        {{0x3C0A, instance}, {0x0000, other}, {0x3C0A, instance}, {0x3C0A, instance}, {0x0102, other}}));
    bench.Place(klv_writer::Primer_Key(), value, 0x300);
    parser.Parse_PrimerPack();

    EXPECT_TRUE(parser.Primer_Seen);
    const std::vector<std::uint16_t> tags = {0x0000, 0x0102, 0x3C0A};
    EXPECT_EQ(parser.Primer_Tags, tags);
    ASSERT_EQ(parser.Pending_Conformance_Messages.size(), 2u);
    EXPECT_EQ(parser.Pending_Conformance_Messages[0].Offset, 0x300u);
    EXPECT_EQ(parser.Pending_Conformance_Messages[0].Field, "MXF PrimerPack LocalTag");
    EXPECT_EQ(parser.Pending_Conformance_Messages[0].Text, "Local Tag 0000h is used");
    EXPECT_EQ(parser.Pending_Conformance_Messages[1].Text, "Local Tag is present more than once (actual 3C0Ah)");

    // A later primer maps the tag to another label: the later one holds.
    bench.Place(klv_writer::Primer_Key(), Value_Of(klv_writer::Primer_Pack({{0x3C0A, other}})), 0x9000);
    parser.Parse_PrimerPack();
    EXPECT_TRUE(parser.Primer_Map[0x3C0A].Is_Equal(Label_Of(other)));
    EXPECT_EQ(parser.Primer_Map.size(), 3u);
    EXPECT_EQ(parser.Primer_Tags, (std::vector<std::uint16_t>{0x3C0A}));
    EXPECT_EQ(parser.Pending_Conformance_Messages.size(), 2u);
}

// The primer table and the item tables stay in key order whatever order the keys come in, and a later primer pack
// replaces the labels of the tags it repeats.
TEST(MxfPrimerAndItems, TablesKeepKeyOrder) {
    orbicle::Mxf_Primer_Map primer;
    const vosk::Unsigned128 a{1, 0}, b{2, 0}, c{3, 0};
    primer.Merge({{0x3C0A, a}, {0x8001, b}});
    primer.Merge({{0x0102, c}, {0x3C0A, c}, {0xFFFF, a}});
    std::vector<std::uint16_t> tags;
    for (const auto& [tag, label] : primer)
        tags.push_back(tag);
    EXPECT_EQ(tags, (std::vector<std::uint16_t>{0x0102, 0x3C0A, 0x8001, 0xFFFF}));
    ASSERT_NE(primer.find(0x3C0A), primer.end());
    EXPECT_TRUE(primer.find(0x3C0A)->second.Is_Equal(c));
    EXPECT_TRUE(primer.find(0x8001)->second.Is_Equal(b));
    EXPECT_EQ(primer.find(0x0001), primer.end());

    orbicle::Mxf_Set_Items items{{30, "c"}, {10, "a"}, {30, "ignored"}};
    items[20] = "b";
    EXPECT_FALSE(items.emplace(10, "kept").second);
    items[5];
    std::vector<std::pair<std::uint64_t, std::string>> listed(items.begin(), items.end());
    EXPECT_EQ(listed, (std::vector<std::pair<std::uint64_t, std::string>>{{5, ""}, {10, "a"}, {20, "b"}, {30, "c"}}));
    EXPECT_EQ(items.count(20), 1u);
    EXPECT_EQ(items.erase(20), 1u);
    EXPECT_EQ(items.find(20), items.end());
    EXPECT_EQ(items.at(30), "c");
}

} // namespace

} // namespace mxf_partitions_test
