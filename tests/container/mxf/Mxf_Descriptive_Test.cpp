// Descriptive metadata of MXF files (DM segments, production frameworks, the camera maker's name and value sets)
// and the locators of referenced essence: which are listed as unsupported, which become sources of the
// referenced-files resolver, and which of those it opens.
#include "Mxf_Test_Support.h"

#include "config/Event_Records.h"
#include "refs/Refs_Test_Support.h"
#include "support/Klv_Writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace mxf_descriptive_test {

using namespace mxf_test;
using klv_writer::Key;
using klv_writer::Local_Item;
using orbicle::File_Mxf;

namespace {

// A parser that walks sets handed to it one by one, with the primer entries a test gives for its dynamic tags.
struct Set_Bench {
    Set_Bench() {
        Parser.Attach_Analysis(&Config, nullptr);
        Parser.Open_Input(0x10000000);
        Parser.Accept_Parser();
    }
    void Map(std::uint16_t tag, const char* ul_hex) {
        Parser.Primer_Map[tag] = Label_Of(klv_writer::Key_From_Hex(ul_hex));
    }
    void Walk(const Key& key, const std::vector<Local_Item>& items, void (File_Mxf::*handler)()) {
        Values.push_back(klv_writer::Local_Set_Value(items));
        Place_Element(Parser, key, Values.back(), 0x1000 * Values.size());
        Parser.Walk_Local_Set(handler);
    }
    std::string General(const char* name) {
        return Parser.Query_Field_By_Name(StreamKind::General, 0, name).Encode_Utf8();
    }

    orbicle::Analysis_Config Config;
    File_Mxf Parser;
    std::vector<std::string> Values;
};

// Set keys of the 02.53.01 family with their last bytes.
Key Dm_Key(std::uint8_t b10, std::uint8_t b11, std::uint8_t b12, std::uint8_t b13, std::uint8_t b14) {
    Key key = klv_writer::Set_Key(b14);
    key[10] = b10;
    key[11] = b11;
    key[12] = b12;
    key[13] = b13;
    return key;
}

const char* const Item_Name_Ul = "06.0E.2B.34.01.01.01.05.03.01.02.0A.01.00.00.00";
const char* const Item_Name_Utf16_Ul = "06.0E.2B.34.01.01.01.05.03.01.02.0A.01.01.00.00";
const char* const Item_Value_Ul = "06.0E.2B.34.01.01.01.05.03.01.02.0A.02.00.00.00";
const char* const Omneon_Items_Ul = "06.0E.2B.34.01.01.01.05.0E.0B.01.03.01.01.01.01";
const char* const Spoken_Language_Ul = "06.0E.2B.34.01.01.01.05.03.01.01.02.03.11.00.00";

Local_Item Uid_Item(std::uint32_t number) {
    return klv_writer::Item_Uid(klv_writer::tag::InstanceUID, klv_writer::Uid(number));
}

std::string Id_Batch(const std::vector<std::uint32_t>& ids) {
    std::string items;
    for (const std::uint32_t id : ids)
        items += klv_writer::Be32(id);
    return klv_writer::Batch(static_cast<std::uint32_t>(ids.size()), 4, items);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// DM segments and frameworks

TEST(MxfDescriptive, DmSegmentListsTheTrackIdsOfEveryTagInOrder) {
    Set_Bench bench;
    bench.Walk(klv_writer::Set_Key(0x41), {Uid_Item(5), {0x6102, Id_Batch({3, 1})}, {0x6102, Id_Batch({7})}},
               &File_Mxf::Parse_DescriptiveMarker);
    const auto segment = bench.Parser.DMSegments.find(Label_Of(klv_writer::Uid(5)));
    ASSERT_NE(segment, bench.Parser.DMSegments.end());
    EXPECT_EQ(segment->second.TrackIDs, (std::vector<std::uint32_t>{3, 1, 7}));
}

// Each item name followed by its value makes one General field; a value before any name (or after its pair was
// used) fills nothing, and the names are read in both text forms.
TEST(MxfDescriptive, OmneonItemsBecomeGeneralFieldsOnlyAfterTheirName) {
    Set_Bench bench;
    bench.Map(0x8001, Item_Name_Ul);
    bench.Map(0x8002, Item_Name_Utf16_Ul);
    bench.Map(0x8003, Item_Value_Ul);
    bench.Map(0x8004, Omneon_Items_Ul);
    const Key data_key = klv_writer::Key_From_Hex("06.0E.2B.34.02.53.01.01.0E.0B.01.02.01.02.01.00");
    const std::uint64_t fields_before = bench.Parser.Count_Streams(StreamKind::General, 0);
    bench.Walk(data_key, {Uid_Item(1), {0x8003, "orphan"}}, &File_Mxf::Parse_OmneonDMData);
    EXPECT_EQ(bench.Parser.Count_Streams(StreamKind::General, 0), fields_before);
    bench.Walk(data_key, {Uid_Item(2), {0x8001, "Reel"}, {0x8003, "A001"}, {0x8003, "again"}},
               &File_Mxf::Parse_OmneonDMData);
    bench.Walk(data_key, {Uid_Item(3), {0x8002, klv_writer::Utf16_Be("Scene")}, {0x8003, "12"}},
               &File_Mxf::Parse_OmneonDMData);
    EXPECT_EQ(bench.General("Reel"), "A001");
    EXPECT_EQ(bench.General("Scene"), "12");

    const Key links_key = klv_writer::Key_From_Hex("06.0E.2B.34.02.53.01.01.0E.0B.01.02.01.01.01.00");
    bench.Walk(links_key, {Uid_Item(4), {0x8004, klv_writer::Uid_Batch({klv_writer::Uid(20), klv_writer::Uid(21)})}},
               &File_Mxf::Parse_OmneonDMLinks);
    const auto links = bench.Parser.DMPackage_Lists.find(Label_Of(klv_writer::Uid(4)));
    ASSERT_NE(links, bench.Parser.DMPackage_Lists.end());
    ASSERT_EQ(links->second.size(), 2u);
    EXPECT_TRUE(links->second[1].Is_Equal(Label_Of(klv_writer::Uid(21))));
}

// ---------------------------------------------------------------------------------------------------------------
// Locators and sources

namespace {

Key Network_Locator_Key() {
    return klv_writer::Set_Key(0x32);
}
Key Text_Locator_Key() {
    return klv_writer::Set_Key(0x33);
}

// A parser holding one video descriptor (SampleRate 25, LinkedTrackID 2) that lists the locators given.
struct Locator_Bench : Set_Bench {
    explicit Locator_Bench(const std::vector<std::uint32_t>& listed) {
        orbicle::Mxf_Descriptor& descriptor = Parser.Descriptors[Label_Of(klv_writer::Uid(30))];
        descriptor.SampleRate = 25;
        for (const std::uint32_t number : listed)
            descriptor.Locator_Refs.push_back(Label_Of(klv_writer::Uid(number)));
    }
    void Network(std::uint32_t number, const std::string& text) {
        Walk(Network_Locator_Key(), {Uid_Item(number), {0x4001, klv_writer::Utf16_Be(text)}},
             &File_Mxf::Parse_NetworkLocator);
        Parser.Locators[Label_Of(klv_writer::Uid(number))].StreamKind = StreamKind::Video;
        Parser.Locators[Label_Of(klv_writer::Uid(number))].StreamPos = 0;
        Parser.Locators[Label_Of(klv_writer::Uid(number))].LinkedTrackID = 2;
    }
    std::vector<std::string> Sources() {
        std::vector<std::string> names;
        if (Parser.Resolver)
            for (const auto& source : Parser.Resolver->Sources)
                names.push_back(source->Source_Text.Encode_Utf8());
        return names;
    }
};

} // namespace

TEST(MxfLocators, TextLocatorsAreListedAndNetworkLocatorsBecomeSources) {
    {
        // A text locator is listed, not opened; a locator no descriptor lists is dropped.
        Locator_Bench bench({1});
        bench.Walk(Text_Locator_Key(), {Uid_Item(1), {0x4101, klv_writer::Utf16_Be("Tape 12")}},
                   &File_Mxf::Parse_TextLocator);
        bench.Network(2, "other.dv");
        bench.Parser.Register_Locator_Sources();
        EXPECT_EQ(bench.General("UnsupportedSources"), "Tape 12");
        EXPECT_TRUE(bench.Sources().empty());
    }
    {
        // A URL is listed without its password and query, as a text locator and as a network locator that the
        // references scope refuses.
        Locator_Bench bench({1, 2});
        bench.Walk(Text_Locator_Key(),
                   {Uid_Item(1), {0x4101, klv_writer::Utf16_Be("http://user:s3cr3t@host/a.dv?token=abc123")}},
                   &File_Mxf::Parse_TextLocator);
        bench.Network(2, "ftp://user:s3cr3t@host/b.dv?token=abc123");
        bench.Parser.Register_Locator_Sources();
        EXPECT_EQ(bench.General("UnsupportedSources"), "http://user@host/a.dv / ftp://user@host/b.dv");
    }
    {
        // One network locator beside essence of the file's own is a self-reference: dropped.
        Locator_Bench bench({1});
        bench.Network(1, "self.mxf");
        bench.Parser.Essences[0x18010201];
        bench.Parser.Register_Locator_Sources();
        EXPECT_EQ(bench.Parser.Resolver, nullptr);
        EXPECT_EQ(bench.General("UnsupportedSources"), "");
    }
    {
        // Two listed network locators: two sources in InstanceUID order, with the descriptor's rate and the
        // language of the production framework of a DM segment on their track.
        Locator_Bench bench({4, 3});
        bench.Network(4, "b.dv");
        bench.Network(3, "a.dv");
        bench.Map(0x8001, Spoken_Language_Ul);
        bench.Walk(Dm_Key(0x04, 0x01, 0x01, 0x01, 0x01), {Uid_Item(40), {0x8001, "fra"}},
                   &File_Mxf::Parse_ProductionFramework);
        bench.Walk(
            klv_writer::Set_Key(0x41),
            {Uid_Item(41), {0x6101, std::string(klv_writer::Bytes(klv_writer::Uid(40)))}, {0x6102, Id_Batch({2})}},
            &File_Mxf::Parse_DescriptiveMarker);
        bench.Parser.Register_Locator_Sources();
        EXPECT_EQ(bench.Sources(), (std::vector<std::string>{"a.dv", "b.dv"}));
        ASSERT_EQ(bench.Parser.Resolver->Sources.size(), 2u);
        const auto& source = *bench.Parser.Resolver->Sources[0];
        EXPECT_EQ(source.FrameRate, 25.0);
        ASSERT_EQ(source.Fields.count("Language"), 1u);
        EXPECT_EQ(source.Fields.at("Language").Encode_Utf8(), "fra");
    }
}

// Locator texts of 64 KiB (the largest a local item holds) are held to a bounded length; control characters make a text
// no path to open.
TEST(MxfLocators, LongAndControlCharacterTextsAreBoundedAndNotOpened) {
    Locator_Bench bench({1, 2});
    bench.Network(1, std::string(32767, 'a'));
    bench.Network(2, std::string("bad\x01name.dv"));
    const auto& locator = bench.Parser.Locators[Label_Of(klv_writer::Uid(1))];
    EXPECT_GT(locator.EssenceLocator.size(), 0u);
    EXPECT_LT(locator.EssenceLocator.size(), 32767u);
    bench.Parser.Register_Locator_Sources();
    EXPECT_EQ(bench.Sources().size(), 1u);
    EXPECT_NE(bench.General("UnsupportedSources").find("bad"), std::string::npos);
}

// In a folder, an MXF file without essence of its own names five files: the sibling and the file of a subfolder
// are opened and their DV merged; a name that leaves the folder, an absolute path outside it and a URL are not
// opened and are listed as unsupported sources.
TEST(MxfLocators, ResolverOpensOnlyTheFilesInsideTheFolder) {
    const orbicle::Orbicle_Internal core;
    trelvox_test::Scratch_Folder outside;
    trelvox_test::Scratch_Folder top;
    ASSERT_FALSE(top.Path.empty());
    ASSERT_FALSE(outside.Path.empty());
    const std::string folder = top.Path + "/clip";
    const std::vector<std::string> frames = Dv_Frames("pal-clean-10.dv", 2, Pal_Frame);
    const std::string dv = frames[0] + frames[1];
    refs_test::Write_File(folder + "/sibling.dv", dv);
    refs_test::Write_File(folder + "/media/sub.dv", dv);
    refs_test::Write_File(top.Path + "/x.dv", dv);
    refs_test::Write_File(outside.Path + "/far.dv", dv);

    const std::vector<std::string> names = {"sibling.dv", "media/sub.dv", "../x.dv", outside.Path + "/far.dv",
                                            "http://example.invalid/y.dv"};
    klv_writer::Dv_Metadata_Options metadata;
    metadata.Duration = 2;
    std::vector<Key> uids;
    std::string locator_sets;
    for (std::uint32_t i = 0; i < names.size(); ++i) {
        uids.push_back(klv_writer::Uid(100 + i));
        locator_sets +=
            klv_writer::Metadata_Set(Network_Locator_Key(), uids.back(), {{0x4001, klv_writer::Utf16_Be(names[i])}});
    }
    metadata.Extra_Descriptor_Items.push_back(klv_writer::Item_Uids(0x2F01, uids));
    klv_writer::Dv_File_Options options;
    options.Header_Metadata = klv_writer::Dv_Header_Metadata(2, metadata) + locator_sets;
    options.Dynamic_Tags = {{0x2F01, klv_writer::Key_From_Hex("06.0E.2B.34.01.01.01.02.06.01.01.04.06.03.00.00")},
                            {0x4001, klv_writer::Key_From_Hex("06.0E.2B.34.01.01.01.01.01.02.01.01.00.00.00.00")}};
    refs_test::Write_File(folder + "/clip.mxf", klv_writer::Dv_File({}, options));

    const auto run = refs_test::Analyse(folder + "/clip.mxf");
    const std::string unsupported = run->Field(StreamKind::General, 0, "UnsupportedSources");
    for (const char* refused : {"../x.dv", "http://example.invalid/y.dv"})
        EXPECT_NE(unsupported.find(refused), std::string::npos) << refused << " in " << unsupported;
    EXPECT_NE(unsupported.find(outside.Path + "/far.dv"), std::string::npos) << unsupported;
    EXPECT_EQ(unsupported.find("sibling.dv"), std::string::npos) << unsupported;
    EXPECT_EQ(unsupported.find("sub.dv"), std::string::npos) << unsupported;
    const std::vector<std::string> missing = run->Events.Names(orbicle::Event_Code_File_Missing);
    for (const std::string& name : missing) {
        EXPECT_EQ(name.find("sibling.dv"), std::string::npos);
        EXPECT_EQ(name.find("sub.dv"), std::string::npos);
    }
    ASSERT_GE(run->Count(StreamKind::Video), 1u);
    EXPECT_EQ(missing.size(), 3u);
    // The opened files complete the stream of the descriptor that lists them.
    const std::string source = run->Field(StreamKind::Video, 0, "Source");
    EXPECT_TRUE(source == "sibling.dv" || source == "media/sub.dv") << source;
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "Source_Info"), "");
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "Format"), "DV");
}

// Packet by packet, the finishing stops once the referenced files are opened; the calls that follow read them a
// packet at a time and then name the format.
TEST(MxfLocators, PacketByPacketReadsTheReferencesThenNamesTheFormat) {
    const orbicle::Orbicle_Internal core;
    trelvox_test::Scratch_Folder scratch;
    ASSERT_FALSE(scratch.Path.empty());
    const std::vector<std::string> frames = Dv_Frames("pal-clean-10.dv", 2, Pal_Frame);
    refs_test::Write_File(scratch.Path + "/sibling.dv", frames[0] + frames[1]);
    klv_writer::Dv_Metadata_Options metadata;
    metadata.Duration = 2;
    const Key uid = klv_writer::Uid(100);
    metadata.Extra_Descriptor_Items.push_back(klv_writer::Item_Uids(0x2F01, {uid}));
    klv_writer::Dv_File_Options options;
    options.Header_Metadata =
        klv_writer::Dv_Header_Metadata(2, metadata) +
        klv_writer::Metadata_Set(Network_Locator_Key(), uid, {{0x4001, klv_writer::Utf16_Be("sibling.dv")}});
    options.Dynamic_Tags = {{0x2F01, klv_writer::Key_From_Hex("06.0E.2B.34.01.01.01.02.06.01.01.04.06.03.00.00")},
                            {0x4001, klv_writer::Key_From_Hex("06.0E.2B.34.01.01.01.01.01.02.01.01.00.00.00.00")}};
    refs_test::Write_File(scratch.Path + "/clip.mxf", klv_writer::Dv_File({}, options));

    const auto run = refs_test::Analyse(scratch.Path + "/clip.mxf", {{"File_NextPacket", "1"}});
    const refs_test::Packets_Read read = refs_test::Read_All_Packets(*run);
    // The first call stops when the references are open; a later one ends the finishing.
    EXPECT_GE(read.Calls, 2u);
    EXPECT_LT(read.Calls, 200u);
    EXPECT_NE(read.Status & orbicle::File__Analyze::Status_Finished, 0u);
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "Source"), "sibling.dv");
    EXPECT_EQ(run->Field(StreamKind::Video, 0, "Format"), "DV");
    EXPECT_EQ(run->Field(StreamKind::General, 0, "Format_Commercial"), "MXF DV");
}

} // namespace mxf_descriptive_test
