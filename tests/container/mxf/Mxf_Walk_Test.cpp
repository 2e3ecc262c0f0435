// The walk of an MXF file beyond the header (the random index pack length, the footer search, partitions followed
// backwards), clip-wrapped DV cut into pieces, index table segments, seeking, system items, descriptive metadata
// and locators.
#include "Mxf_Test_Support.h"

#include "config/Event_Records.h"
#include "core/Orbicle_Internal.h"
#include "support/Klv_Writer.h"
#include "support/Scratch_Folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <locale>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace mxf_walk_test {

using namespace mxf_test;
using orbicle::File_Mxf;

namespace {

// The DV frame events (frame numbers) of a run.
struct Frame_Numbers {
    std::vector<std::uint64_t> Numbers;
    void Register(orbicle::Analysis_Config& config) {
        const std::string text = "CallBack=memory://" +
                                 std::to_string(reinterpret_cast<std::uintptr_t>(&Frame_Numbers::Receive)) +
                                 ";UserHandler=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(this));
        vosk::WideString value;
        value.Decode_Utf8(text);
        config.Set_Event_Callback(value);
    }
    static void Receive(const unsigned char* record, std::uint64_t size, std::uint64_t handle) {
        orbicle::Event_Code code;
        std::memcpy(&code, record, sizeof code);
        if (code != orbicle::Event_Code_DvDif_Frame_Counts || size < sizeof(orbicle::Event_Record_Header)) return;
        orbicle::Event_Record_Header head;
        std::memcpy(&head, record, sizeof head);
        reinterpret_cast<Frame_Numbers*>(handle)->Numbers.push_back(head.Frame_Number);
    }
};

void Put_Be(std::string& bytes, std::size_t at, std::uint64_t value, unsigned count) {
    for (unsigned i = 0; i < count; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * (count - 1 - i)));
}

// A writer file of three small "frames" whose header partition does not announce its footer (FooterPartition at
// value offset 24 of the pack, key and 1-byte length before it).
std::string Small_File(std::size_t frame_size) {
    const std::vector<std::string> frames(3, std::string(frame_size, '\x55'));
    std::string file = klv_writer::Dv_File(frames);
    Put_Be(file, 17 + 24, 0, 8);
    return file;
}

std::string Fixture_Path(const char* name) {
    return std::string(TRELVOX_FIXTURES) + "/" + name;
}

std::string Dv_Field(Mxf_Run& run, const char* name) {
    return run.Field(StreamKind::Video, name);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Walk by parse speed

// In quick mode without an announced footer, the last 4 bytes lead to the random index pack, which leads to the
// footer; a wrong length starts the footer search in a file of 64 KiB or more, and ends the walk in a smaller one.
TEST(MxfWalk, RandomIndexPackLengthLeadsToTheFooterOrItsSearch) {
    struct Case {
        const char* Name;
        std::size_t Frame_Size;
        std::int64_t Length; // -1: as written
        bool Footer_Read;
        bool Rip_Read;
    };
    const Case cases[] = {
        // The footer search finds the footer pack, and the random index pack is read after it.
        {"right length", 1000, -1, true, true},
        {"length 19", 30000, 19, true, true},
        {"half the file", 30000, -2, true, true},
        {"small file, wrong length", 1000, 19, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string file = Small_File(c.Frame_Size);
        if (c.Length == -2) Put_Be(file, file.size() - 4, file.size() / 2, 4);
        if (c.Length >= 0) Put_Be(file, file.size() - 4, static_cast<std::uint64_t>(c.Length), 4);
        Mxf_Run run(-0.5F);
        run.Run(file, No_Value, 0x4000);
        EXPECT_TRUE(run.Parser.Is_Finished());
        EXPECT_EQ(run.Parser.First_Footer_Offset != No_Value, c.Footer_Read);
        EXPECT_EQ(run.Parser.RandomIndexPack_Done, c.Rip_Read);
    }
}

// At parse speed 0.5 the essence is read until every described stream's parser is filled, then the end
// structures. The three frames of the fixture do not fill the sound track's candidates (an SMPTE ST 337 probe
// beside the PCM parser, which then wants sixteen blocks), so the essence is read to its end.
TEST(MxfWalk, HalfParseSpeedReadsHeaderEssenceAndEnd) {
    const std::string file = Read_Fixture("mxf-dv25-pal-3.mxf");
    Mxf_Run run(0.5F);
    run.Run(file, No_Value, 0x8000);
    EXPECT_TRUE(run.Parser.Is_Finished());
    EXPECT_EQ(run.Parser.Streams_To_Parse, 1);
    EXPECT_NE(run.Parser.First_Footer_Offset, No_Value);
    EXPECT_TRUE(run.Parser.RandomIndexPack_Done);
    EXPECT_EQ(Dv_Field(run, "Format"), "DV");
}

// Without a random index pack the footer's PreviousPartition is followed backwards; a link to an offset already
// recorded, or one that runs forward past the end, ends the walk.
TEST(MxfWalk, PreviousPartitionChainEndsOnKnownOrBadOffsets) {
    klv_writer::Dv_File_Options options;
    options.Random_Index_Pack = false;
    const std::vector<std::string> frames(3, std::string(30000, '\x55'));
    const std::string base = klv_writer::Dv_File(frames, options);
    std::uint64_t footer = 0;
    for (const auto& element : klv_writer::Elements(base))
        if (element.Key_Bytes[13] == 0x04) footer = element.Offset;
    ASSERT_NE(footer, 0u);
    for (const std::uint64_t previous : {std::uint64_t(0), footer, footer + 100, ~std::uint64_t(0)}) {
        SCOPED_TRACE(previous);
        std::string file = base;
        Put_Be(file, 17 + 24, 0, 8);
        Put_Be(file, footer + 17 + 16, previous, 8);
        Mxf_Run run(-0.5F);
        run.Run(file, No_Value, 0x4000);
        EXPECT_TRUE(run.Parser.Is_Finished());
        EXPECT_NE(run.Parser.First_Footer_Offset, No_Value);
    }
}

// A footer partition that is closed ends the growing-file state of an open header: the piped file ends without
// waiting for growth and gives its frames.
TEST(MxfWalk, PipedFileEndsAtItsClosedFooter) {
    Mxf_Run run(1.0F);
    run.Run(Read_Fixture("mxf-dv25-piped-3.mxf"));
    EXPECT_TRUE(run.Parser.Is_Finished());
    EXPECT_FALSE(run.Parser.File_Is_Growing);
    EXPECT_EQ(run.Frames_Analysed(), 3u);
}

// ---------------------------------------------------------------------------------------------------------------
// Clip-wrapped DV

TEST(MxfClip, OpAtomDvIsReadFrameByFrameLikeItsRawDv) {
    const std::string file = Read_Fixture("mxf-dv25-opatom-5.mxf");
    const std::string dv = klv_writer::Dv_Essence(file);
    ASSERT_EQ(dv.size(), 5u * Pal_Frame);
    Mxf_Run run;
    Frame_Numbers events;
    events.Register(run.Config);
    run.Run(file, No_Value, 0x10000);
    EXPECT_TRUE(run.Parser.Is_Finished());
    EXPECT_EQ(run.Frames_Analysed(), 5u);
    EXPECT_EQ(events.Numbers, (std::vector<std::uint64_t>{0, 1, 2, 3, 4}));
    Raw_Dv_Run raw(dv);
    for (const char* name : {"Errors_Stats_Begin", "Errors_Stats_End_05", "FrameCount_Speed", "Standard"})
        EXPECT_EQ(Dv_Field(run, name), raw.Field(StreamKind::Video, name)) << name;
}

// One element holding three frames (container label of clip wrapping) gives the frames and summary of the
// frame-wrapped file of the same frames.
TEST(MxfClip, ClipWrappedFileGivesTheFramesOfTheFrameWrappedFile) {
    const std::vector<std::string> frames = Dv_Frames("pal-clean-10.dv", 3, Pal_Frame);
    klv_writer::Dv_Metadata_Options metadata;
    metadata.Duration = 3;
    metadata.Container = klv_writer::Dv_Container_Label(0x02, 0x02);
    const std::string clip = klv_writer::Dv_Metadata_File({frames[0] + frames[1] + frames[2]}, metadata);
    const std::string framed = klv_writer::Dv_Metadata_File(frames);

    Mxf_Run clip_run, frame_run;
    Frame_Numbers clip_events, frame_events;
    clip_events.Register(clip_run.Config);
    frame_events.Register(frame_run.Config);
    clip_run.Run(clip, No_Value, 0x10000);
    frame_run.Run(framed, No_Value, 0x10000);
    EXPECT_EQ(clip_run.Frames_Analysed(), 3u);
    EXPECT_EQ(clip_events.Numbers, frame_events.Numbers);
    for (const char* name : {"Errors_Stats_Begin", "Errors_Stats_End_05", "FrameCount_Speed", "Standard"})
        EXPECT_EQ(Dv_Field(clip_run, name), Dv_Field(frame_run, name)) << name;
    const auto* dv = clip_run.Dv_Parser();
    ASSERT_NE(dv, nullptr);
    EXPECT_FALSE(dv->Blocks_Are_Whole);
}

// ---------------------------------------------------------------------------------------------------------------
// Index table segments

namespace {

struct Index_Bench {
    Index_Bench() { Parser.Attach_Analysis(&Config, nullptr); }
    void Walk(const std::vector<klv_writer::Local_Item>& items, std::uint64_t key_offset) {
        Values.push_back(klv_writer::Local_Set_Value(items));
        Parser.Open_Input(0x10000000);
        Place_Element(Parser, klv_writer::Index_Segment_Key(), Values.back(), key_offset);
        Parser.Walk_Local_Set(&File_Mxf::Parse_IndexTableSegment);
    }
    orbicle::Analysis_Config Config;
    File_Mxf Parser;
    std::vector<std::string> Values;
};

std::string Entries(std::uint32_t count, std::uint32_t size, std::uint8_t flags) {
    std::string entry(size, '\0');
    entry[2] = static_cast<char>(flags);
    std::string all;
    for (std::uint32_t i = 0; i < count; ++i)
        all += entry;
    return klv_writer::Batch(count, size, all);
}

} // namespace

TEST(MxfIndex, SegmentsKeepEntriesKindsAndReplacePlaceholders) {
    using klv_writer::Item_U32;
    using klv_writer::Item_U64;
    using klv_writer::Item_U8;
    {
        Index_Bench bench;
        bench.Walk({Item_U32(0x3F05, 0), {0x3F0A, Entries(100, 11, 0xC0)}}, 0x1000);
        ASSERT_EQ(bench.Parser.Index_Segments.size(), 1u);
        EXPECT_EQ(bench.Parser.Index_Segments[0].Entry_Offsets.size(), 100u);
        EXPECT_EQ(bench.Parser.Index_Segments[0].Entry_Kinds[0], 0u);
        EXPECT_EQ(bench.Parser.IndexTableSegment_CBR_Count, 0u);
        // The same segment again (same offset) is skipped whole.
        bench.Walk({Item_U32(0x3F05, 0), {0x3F0A, Entries(100, 11, 0xC0)}}, 0x1000);
        EXPECT_EQ(bench.Parser.Index_Segments.size(), 1u);
        EXPECT_EQ(bench.Parser.IndexTableSegment_Count, 1u);
    }
    {
        Index_Bench bench;
        bench.Walk({Item_U64(0x3F0C, 0), Item_U64(0x3F0D, 1), Item_U32(0x3F05, 100)}, 0x1000);
        bench.Walk({Item_U64(0x3F0D, 250), Item_U64(0x3F0C, 0)}, 0x2000);
        ASSERT_EQ(bench.Parser.Index_Segments.size(), 1u);
        EXPECT_EQ(bench.Parser.Index_Segments[0].IndexDuration, 250u);
    }
    {
        // SliceCount 1 and PosTableCount 1: 23-byte entries; flags 30h give kind 3.
        Index_Bench bench;
        bench.Walk({Item_U8(0x3F08, 1), Item_U8(0x3F0E, 1), {0x3F0A, Entries(2, 23, 0x30)}}, 0x1000);
        ASSERT_EQ(bench.Parser.Index_Segments[0].Entry_Kinds.size(), 2u);
        EXPECT_EQ(bench.Parser.Index_Segments[0].Entry_Kinds[1], 3u);
    }
    {
        // InstanceUID after SliceCount resets it: 11-byte entries.
        Index_Bench bench;
        bench.Walk({Item_U8(0x3F08, 1), {0x3C0A, std::string(16, '\x01')}, {0x3F0A, Entries(3, 11, 0)}}, 0x1000);
        EXPECT_EQ(bench.Parser.Index_Segments[0].Entry_Offsets.size(), 3u);
    }
    {
        // A count beyond what the item holds is lowered; a duration whose byte product overflows is unusable.
        Index_Bench bench;
        bench.Walk({Item_U32(0x3F05, 0x10000),
                    Item_U64(0x3F0D, ~std::uint64_t(0) / 2),
                    {0x3F0A, klv_writer::Batch(1000000, 11, std::string(22, '\0'))}},
                   0x1000);
        EXPECT_EQ(bench.Parser.Index_Segments[0].Entry_Offsets.size(), 2u);
        EXPECT_TRUE(bench.Parser.Index_Segments[0].Unusable());
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Seeking

TEST(MxfSeek, ByFrameAndByTime) {
    // The library core is linked, so that the parser can run its nested analysis.
    const orbicle::Orbicle_Internal core;
    {
        // Frame 2 starts with the third content package (its system metadata pack), and the position gives the
        // frame number back.
        const std::string file = Read_Fixture("mxf-dv25-pal-3.mxf");
        std::vector<std::uint64_t> packages;
        for (const auto& element : klv_writer::Elements(file))
            if (element.Key_Bytes[5] == 0x05 && element.Key_Bytes[12] == 0x04 && element.Key_Bytes[13] == 0x01)
                packages.push_back(element.Offset);
        ASSERT_EQ(packages.size(), 3u);
        Mxf_Run run;
        run.Run_File(Fixture_Path("mxf-dv25-pal-3.mxf"));
        EXPECT_EQ(run.Parser.Seek_To(3, 2, 0), 1);
        EXPECT_EQ(run.Parser.Goto_Offset, packages[2]);
        EXPECT_EQ(run.Parser.Frame_Number, 2u);
    }
    {
        Mxf_Run run;
        run.Run_File(Fixture_Path("mxf-dv25-tc-3.mxf"));
        EXPECT_EQ(run.Parser.Seek_To(2, 0, 0), 2);
    }
    {
        // Without a file name there is no nested analysis: 0; without rate, index or size: -1.
        File_Mxf parser;
        EXPECT_EQ(parser.Seek_To(3, 1, 0), 0);
        std::uint64_t target = 0;
        EXPECT_EQ(parser.Seek_To_Frame(1, target), -1);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// System items and descriptive metadata

TEST(MxfSystem, ContentPackageItemsInWords) {
    EXPECT_EQ(orbicle::Describe_Mxf_Content_Package_Items("VAAAA"), "1 Video, 4 Audio");
    EXPECT_EQ(orbicle::Describe_Mxf_Content_Package_Items("VAT"), "1 Video, 1 Audio, 1 Timecode");
    EXPECT_EQ(orbicle::Describe_Mxf_Content_Package_Items("X"), "1 ANC Data");
    EXPECT_EQ(orbicle::Describe_Mxf_Content_Package_Items(""), "");
}

namespace {

// A system metadata pack with a user time code (BCD hours, minutes, seconds, frames).
std::string System_Pack(std::uint8_t rate_byte, std::uint8_t h, std::uint8_t m, std::uint8_t s, std::uint8_t f) {
    std::string value = {'\x10', static_cast<char>(rate_byte), '\0', '\0', '\0', '\0', '\0'};
    value += std::string(17, '\0');
    const auto bcd = [](std::uint8_t v) { return static_cast<char>((v / 10) << 4 | (v % 10)); };
    value += '\0';
    value += {bcd(f), bcd(s), bcd(m), bcd(h)};
    value += std::string(4 + 8, '\0');
    return value;
}

} // namespace

TEST(MxfSystem, PackageRateTimeCodeContinuityAndPackageSize) {
    Index_Bench bench;
    std::vector<std::string> values;
    const auto pack = [&](std::uint8_t rate_byte, std::uint8_t f, std::uint64_t offset) {
        values.push_back(System_Pack(rate_byte, 10, 0, 0, f));
        bench.Parser.Open_Input(0x10000000);
        Place_Element(bench.Parser, klv_writer::System_Item_Key(), values.back(), offset);
        bench.Parser.Parse_SDTISystemMetadataPack();
    };
    pack(2 << 1, 0, 0);
    EXPECT_EQ(bench.Parser.SDTI_PackageRate_Code, 4);
    // Rate 5 (50), each time code twice: one hypothesis stays.
    Index_Bench fifty;
    std::uint64_t offset = 0;
    for (const std::uint8_t f : {0, 0, 1, 1}) {
        values.push_back(System_Pack(5 << 1, 10, 0, 0, f));
        fifty.Parser.Open_Input(0x10000000);
        Place_Element(fifty.Parser, klv_writer::System_Item_Key(), values.back(), offset);
        fifty.Parser.Parse_SDTISystemMetadataPack();
        offset += 7680;
    }
    EXPECT_FALSE(fifty.Parser.SDTI_Timecode_Discontinuous);
    EXPECT_EQ(fifty.Parser.SDTI_Content_Package_Size, 7680);
    // An unknown rate code: not continuous and no time code kept.
    Index_Bench unknown;
    values.push_back(System_Pack(13 << 1, 10, 0, 0, 0));
    unknown.Parser.Open_Input(0x10000000);
    Place_Element(unknown.Parser, klv_writer::System_Item_Key(), values.back(), 0);
    unknown.Parser.Parse_SDTISystemMetadataPack();
    EXPECT_TRUE(unknown.Parser.SDTI_Timecode_Discontinuous);
    EXPECT_FALSE(unknown.Parser.SDTI_TimeCode.Is_Valid());
    // Packs 7680 then 7681 bytes apart.
    pack(2 << 1, 1, 7680);
    pack(2 << 1, 2, 7680 + 7681);
    EXPECT_EQ(bench.Parser.SDTI_Content_Package_Size, -2);
}

TEST(MxfDescriptive, RationalReduction) {
    const auto rational = [](std::uint32_t n, std::uint32_t d) { return klv_writer::Be32(n) + klv_writer::Be32(d); };
    EXPECT_EQ(orbicle::Reduce_Mxf_Rational(rational(60000, 2002)), rational(30000, 1001));
    EXPECT_EQ(orbicle::Reduce_Mxf_Rational(rational(1, 0)), rational(1, 0));
    EXPECT_EQ(orbicle::Reduce_Mxf_Rational(std::string(7, '\x02')), std::string(7, '\x02'));
    EXPECT_EQ(orbicle::Get_Mxf_Transfer_Label_Name(0x04010101010A0000), "PQ");
    EXPECT_EQ(orbicle::Get_Mxf_Transfer_Label_Name(0x0E06040101010508), "0E06040101010508");
}

// Going to the next partition with no previous partition (all ones) goes to the end of the file.
TEST(MxfDescriptive, NextPartitionWithoutPreviousGoesToTheEnd) {
    Index_Bench bench;
    const std::string value(8, '\0');
    bench.Parser.Accept_Parser();
    Place_Element(bench.Parser, klv_writer::Fill_Key(), value, 0x1000);
    bench.Parser.PreviousPartition_Offset = No_Value;
    bench.Parser.Go_To_Next_Partition();
    EXPECT_EQ(bench.Parser.Goto_Offset, No_Value);
    EXPECT_TRUE(bench.Parser.Is_Finished());
}

// ---------------------------------------------------------------------------------------------------------------
// System Scheme 1 and the time-code report

namespace {

// A SMPTE 12M time code item: the 4 bytes (hours to frames) and the binary groups, little-endian.
std::string Timecode_Item(unsigned h, unsigned m, unsigned s, unsigned f, std::uint8_t bgf = 0, std::uint32_t bg = 0) {
    std::string item;
    item += static_cast<char>((f / 10) << 4 | (f % 10));
    item += static_cast<char>((s / 10) << 4 | (s % 10));
    item += static_cast<char>((bgf & 1) << 7 | (m / 10) << 4 | (m % 10));
    item += static_cast<char>((bgf & 4) << 5 | (bgf & 2) << 5 | (h / 10) << 4 | (h % 10));
    for (int i = 0; i < 4; ++i)
        item += static_cast<char>(bg >> (8 * i));
    return item;
}

// A decimal comma for every stream that does not choose its locale.
struct Comma_Decimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

} // namespace

TEST(MxfSystem, SystemSchemeTimeCodesAndReportLines) {
    const klv_writer::Key key = klv_writer::Key_From_Hex("06.0E.2B.34.02.53.01.01.0D.01.03.01.14.02.01.00");
    const auto walk = [&](Index_Bench& bench, const std::string& items) {
        bench.Values.push_back(klv_writer::Local_Set_Value({{0x0102, items}}));
        bench.Parser.Open_Input(0x10000000);
        Place_Element(bench.Parser, key, bench.Values.back(), 0x1000 * bench.Values.size());
        bench.Parser.Walk_Local_Set(&File_Mxf::Parse_SystemScheme1FirstElement);
    };
    {
        // The first array is kept, one time code per item; later arrays add nothing.
        Index_Bench bench;
        bench.Config.TimeCode_Report_Store = std::make_unique<std::map<std::string, orbicle::Timecode_Stream_Record>>();
        walk(bench, klv_writer::Batch(2, 8, Timecode_Item(1, 0, 0, 0) + Timecode_Item(1, 0, 0, 0)));
        walk(bench, klv_writer::Batch(2, 8, Timecode_Item(2, 0, 0, 0) + Timecode_Item(2, 0, 0, 0)));
        ASSERT_EQ(bench.Parser.SystemScheme1_Timecodes.size(), 1u);
        const auto& kept = bench.Parser.SystemScheme1_Timecodes.begin()->second;
        ASSERT_EQ(kept.size(), 2u);
        EXPECT_EQ(kept[1].Format_Text(), "01:00:00:00");
        EXPECT_EQ(kept[1].Frame_Max(), 99u);
        const auto& store = *bench.Config.TimeCode_Report_Store;
        ASSERT_EQ(store.count("SystemScheme1-0-0") + store.count("SystemScheme1-0-1"), 2u);
        EXPECT_EQ(store.at("SystemScheme1-0-1").Frame_Count, 2u);
    }
    // The rate shared by the tracks, in the classic locale whatever the process's.
    const std::locale saved = std::locale::global(std::locale(std::locale::classic(), new Comma_Decimal));
    struct Rate_Case {
        double Rate;
        const char* Attribute; // null: none
    };
    for (const Rate_Case& c : {Rate_Case{30000.0 / 1001, " frame_rate=\"30000/1001\""},
                               Rate_Case{25, " frame_rate=\"25\""}, Rate_Case{12.5, " frame_rate=\"12.500000\""}}) {
        SCOPED_TRACE(c.Rate);
        Index_Bench bench;
        bench.Config.TimeCode_Report_Store = std::make_unique<std::map<std::string, orbicle::Timecode_Stream_Record>>();
        bench.Parser.Tracks[Label_Of(klv_writer::Uid(1))].EditRate = c.Rate;
        walk(bench, klv_writer::Batch(1, 8, Timecode_Item(10, 0, 0, 5)));
        EXPECT_NE(bench.Config.TimeCode_Report_Store->at("SystemScheme1-0-0").Attribute_Text.find(c.Attribute),
                  std::string::npos)
            << bench.Config.TimeCode_Report_Store->at("SystemScheme1-0-0").Attribute_Text;
    }
    std::locale::global(saved);
    {
        // Tracks of two rates: no frame_rate attribute.
        Index_Bench bench;
        bench.Config.TimeCode_Report_Store = std::make_unique<std::map<std::string, orbicle::Timecode_Stream_Record>>();
        bench.Parser.Tracks[Label_Of(klv_writer::Uid(1))].EditRate = 25;
        bench.Parser.Tracks[Label_Of(klv_writer::Uid(2))].EditRate = 50;
        walk(bench, klv_writer::Batch(1, 8, Timecode_Item(10, 0, 0, 0)));
        EXPECT_EQ(bench.Config.TimeCode_Report_Store->at("SystemScheme1-0-0").Attribute_Text.find("frame_rate"),
                  std::string::npos);
    }
    {
        // Lines at 25 frames per second: a skipped frame is marked, a second's wrap is not; the binary-group flags
        // and groups.
        Index_Bench bench;
        bench.Config.TimeCode_Report_Store = std::make_unique<std::map<std::string, orbicle::Timecode_Stream_Record>>();
        bench.Parser.Tracks[Label_Of(klv_writer::Uid(1))].EditRate = 25;
        for (const std::string& item :
             {Timecode_Item(10, 0, 0, 5), Timecode_Item(10, 0, 0, 7), Timecode_Item(10, 0, 0, 24),
              Timecode_Item(10, 0, 1, 0, 2), Timecode_Item(10, 0, 1, 1, 0, 1)})
            walk(bench, klv_writer::Batch(1, 8, item));
        const std::string& lines = bench.Config.TimeCode_Report_Store->at("SystemScheme1-0-0").Content_Text;
        EXPECT_EQ(lines, "    <tc v=\"10:00:00:05\"/>\n"
                         "    <tc v=\"10:00:00:07\" nc=\"1\"/>\n"
                         "    <tc v=\"10:00:00:24\" nc=\"1\"/>\n"
                         "    <tc v=\"10:00:01:00\" bgf=\"2\"/>\n"
                         "    <tc v=\"10:00:01:01\" bg=\"1\"/>\n");
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Bad input

// A random index pack of more entries than the partitions kept, pointing beyond the file: the entries are counted
// and bounded, none is visited, and the walk ends.
TEST(MxfWalk, HugeRandomIndexPackIsBounded) {
    Index_Bench bench;
    std::string value;
    const std::uint32_t count = 1048577;
    value.reserve(count * 12 + 4);
    for (std::uint32_t i = 0; i < count; ++i)
        value += klv_writer::Be32(1) + klv_writer::Be64(0x100000000ULL + i);
    value += klv_writer::Be32(static_cast<std::uint32_t>(value.size() + 20));
    bench.Parser.Open_Input(0x10000);
    Place_Element(bench.Parser, klv_writer::Random_Index_Pack_Key(), value, 0x8000);
    bench.Parser.Parse_RandomIndexPack();
    EXPECT_EQ(bench.Parser.Rip_Entries.size(), 1048576u);
    EXPECT_TRUE(bench.Parser.Partitions_To_Visit.empty());
    EXPECT_TRUE(bench.Parser.Too_Many_Partitions_Reported);
}

// A byte rate of 0 is unknown: neither repositioning nor seeking divides by it.
TEST(MxfSeek, ByteRateOfZeroIsUnknown) {
    Index_Bench bench;
    orbicle::Mxf_Descriptor& descriptor = bench.Parser.Descriptors[Label_Of(klv_writer::Uid(1))];
    descriptor.StreamKind = StreamKind::Audio;
    descriptor.AverageBytesPerSecond = 0;
    descriptor.BlockAlign = 4;
    descriptor.SampleRate = 48000;
    std::uint64_t target = 0;
    EXPECT_EQ(bench.Parser.Seek_To_Frame(10, target), -1);
    bench.Parser.Reposition_At(5000, 1);
    EXPECT_EQ(bench.Parser.Frame_Number, No_Value);
}

// A byte seek inside an open clip-wrapped element lands on the start of its edit unit: by the byte rate and block
// alignment of a single sound stream, else by a constant-size index (beyond the indexed data: 2).
TEST(MxfSeek, ByteSeekInAClipLandsOnAnEditUnit) {
    {
        Index_Bench bench;
        orbicle::Mxf_Descriptor& descriptor = bench.Parser.Descriptors[Label_Of(klv_writer::Uid(1))];
        descriptor.StreamKind = StreamKind::Audio;
        descriptor.AverageBytesPerSecond = 288000; // 6 bytes per edit unit at 48 kHz
        descriptor.BlockAlign = 4;
        descriptor.SampleRate = 48000;
        bench.Parser.Split_Element_Start = 1000;
        bench.Parser.Split_Element_End = 9000;
        EXPECT_EQ(bench.Parser.Align_In_Clip(1045, 500), 1040); // unit 7 starts at byte 42, aligned down to 40
        EXPECT_EQ(bench.Parser.Align_In_Clip(999, 500), -1);    // before the clip
        descriptor.AverageBytesPerSecond = 0;                   // unknown rate: no rule of its own
        EXPECT_EQ(bench.Parser.Align_In_Clip(1045, 500), -1);
    }
    struct Case {
        std::vector<std::pair<std::uint64_t, std::uint32_t>> Segments; // duration, bytes per edit unit
        std::uint64_t Value;
        std::int64_t Target;
    };
    const Case cases[] = {
        {{{10, 100}, {0, 200}}, 1234, 1250}, // second segment open-ended: 1234 - 1000 = 234, back 34
        {{{10, 100}}, 456, 450},             // 456 - 56 into unit 4, plus the clip start
        {{{10, 100}}, 1000, -2},             // past the indexed bytes
        {{{10, 0}}, 456, -1},                // variable size: no constant rule
    };
    for (const Case& c : cases) {
        Index_Bench bench;
        for (const auto& [duration, bytes] : c.Segments) {
            orbicle::Mxf_Index_Segment segment;
            segment.IndexDuration = duration;
            segment.EditUnitByteCount = bytes;
            bench.Parser.Index_Segments.push_back(segment);
        }
        bench.Parser.Split_Element_Start = 50;
        bench.Parser.Split_Element_End = 5000;
        EXPECT_EQ(bench.Parser.Align_In_Clip(c.Value, 0), c.Target) << c.Value;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Duration analysis

// The nested analysis runs once: a header-and-footer file whose descriptors agree on a duration that divides its
// essence bytes gets the bytes per edit unit; a duration that does not divide them gives 0; another format, or
// standard input, gives false.
TEST(MxfDurationAnalysis, ConstantEditUnitSizeOnceAndOnlyForMxfFiles) {
    const orbicle::Orbicle_Internal core;
    trelvox_test::Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    const std::vector<std::string> frames = Dv_Frames("pal-clean-10.dv", 3, Pal_Frame);
    struct Case {
        const char* Name;
        std::int64_t Duration;
        std::uint64_t Unit_Size; // bytes per edit unit expected
    };
    for (const Case& c : {Case{"agree", 3, Pal_Frame + 20}, Case{"does not divide", 7, 0}}) {
        SCOPED_TRACE(c.Name);
        klv_writer::Dv_Metadata_Options metadata;
        metadata.Duration = c.Duration;
        metadata.Timecode_Tracks = false; // a time-code stream has no constant bit rate
        const std::string bytes = klv_writer::Dv_Metadata_File(frames, metadata);
        const std::string path = folder.Path + "/" + c.Name + ".mxf";
        std::ofstream(path, std::ios::binary) << bytes;
        Mxf_Run run;
        run.Run_File(path);
        ASSERT_TRUE(run.Parser.Run_Duration_Analysis());
        EXPECT_EQ(run.Parser.Cbr_Edit_Unit_Size, c.Unit_Size);
        EXPECT_EQ(run.Parser.Partitions.size(), 2u);
        EXPECT_FALSE(run.Parser.Run_Duration_Analysis());
        EXPECT_EQ(run.Config.Get_File_ParseSpeed(), 1.0F);
    }
    {
        Mxf_Run run;
        run.Parser.Source_Name.Decode_Utf8(std::string(TRELVOX_FIXTURES) + "/pal-clean-10.dv");
        EXPECT_FALSE(run.Parser.Run_Duration_Analysis());
        run.Parser.Source_Name = u"-";
        EXPECT_FALSE(run.Parser.Run_Duration_Analysis());
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Clip pieces handed out edit unit by edit unit

namespace {

// A parser with an open clip of the given value bytes (its key and length of 20 bytes at offset 1000), the whole
// clip in the buffer, and demux unpacketize on or off.
struct Clip_Bench : Index_Bench {
    Clip_Bench(std::uint64_t clip_size, bool unpacketize, std::uint64_t file_size = No_Value) {
        Config.Set_File_Demux_Unpacketize(unpacketize);
        Bytes.assign(static_cast<std::size_t>(1020 + clip_size), '\0');
        Parser.Open_Input(file_size == No_Value ? Bytes.size() + 100 : file_size);
        Parser.Buffer_Data = reinterpret_cast<const std::uint8_t*>(Bytes.data());
        Parser.Buffer_Length = Bytes.size();
        Parser.Source_Offset = 0;
        Parser.Split_Element_Start = 1020;
        Parser.Split_Element_End = 1020 + clip_size;
        Parser.Split_Element_Size = 20;
        orbicle::Mxf_Partition header;
        header.PackByteCount = 100;
        header.HeaderByteCount = 900;
        Parser.Partitions.push_back(header);
    }
    // The piece at a clip offset; No_Value when the buffer must grow.
    std::uint64_t Piece(std::uint64_t clip_offset) {
        std::uint64_t piece = 0;
        return Parser.Clip_Piece_Size(1020 + clip_offset, piece) ? piece : No_Value;
    }
    std::string Bytes;
};

orbicle::Mxf_Index_Segment Segment(std::int64_t start, std::uint64_t duration, std::uint32_t unit_size,
                                   std::vector<std::uint64_t> offsets = {}, std::vector<std::uint8_t> kinds = {}) {
    orbicle::Mxf_Index_Segment segment;
    segment.IndexEditRate = 25;
    segment.IndexStartPosition = start;
    segment.IndexDuration = duration;
    segment.EditUnitByteCount = unit_size;
    segment.Entry_Offsets = std::move(offsets);
    segment.Entry_Kinds = kinds.empty() ? std::vector<std::uint8_t>(segment.Entry_Offsets.size(), 0) : kinds;
    return segment;
}

} // namespace

TEST(MxfClip, PiecesByByteRateIndexOrEntries) {
    enum class Source { None, Byte_Rate, Zero_Edit_Rate, Constant_Size, Entries };
    struct Case {
        const char* Name;
        Source By;
        bool Unpacketize;
        std::uint64_t Clip_Offset;
        std::uint64_t Piece;
    };
    // Byte rate 96000 at 25 edit units a second in blocks of 4: 3840 bytes per edit unit; the clip holds three
    // and 100 bytes. Constant-size index: 5000 bytes per unit. Entries at 0, 3000 and 7000.
    const Case cases[] = {
        {"buffer pieces without unpacketize", Source::Byte_Rate, false, 0, 11620},
        {"first edit unit", Source::Byte_Rate, true, 0, 3840},
        {"inside an edit unit: to its end", Source::Byte_Rate, true, 1000, 2840},
        {"last, short edit unit", Source::Byte_Rate, true, 11520, 100},
        {"edit rate 0 is unknown", Source::Zero_Edit_Rate, true, 0, 11620},
        {"constant size", Source::Constant_Size, true, 0, 5000},
        {"constant size, cut to the clip end", Source::Constant_Size, true, 10000, 1620},
        {"entries", Source::Entries, true, 3000, 4000},
        {"last entry: to the clip end", Source::Entries, true, 7000, 4620},
        {"no index, no rate", Source::None, true, 0, 11620},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Clip_Bench bench(11620, c.Unpacketize);
        if (c.By == Source::Byte_Rate || c.By == Source::Zero_Edit_Rate) {
            orbicle::Mxf_Descriptor& sound = bench.Parser.Descriptors[Label_Of(klv_writer::Uid(1))];
            sound.StreamKind = StreamKind::Audio;
            sound.AverageBytesPerSecond = 96000;
            sound.BlockAlign = 4;
            sound.SampleRate = c.By == Source::Byte_Rate ? 25 : 0;
        }
        if (c.By == Source::Constant_Size) bench.Parser.Index_Segments.push_back(Segment(0, 3, 5000));
        if (c.By == Source::Entries) bench.Parser.Index_Segments.push_back(Segment(0, 3, 0, {0, 3000, 7000}));
        EXPECT_EQ(bench.Piece(c.Clip_Offset), c.Piece);
    }
    {
        // An edit unit beyond the buffer waits for a larger buffer, except at the end of the input.
        Clip_Bench bench(50000, true, 100000);
        std::uint64_t hint = 0;
        bench.Parser.Buffer_Size_Hint = &hint;
        bench.Parser.Index_Segments.push_back(Segment(0, 10, 5000));
        bench.Parser.Buffer_Length = 1020 + 3000;
        EXPECT_EQ(bench.Piece(0), No_Value);
        EXPECT_GE(hint, 2000u);
        bench.Parser.Source_Size = 1020 + 3000;
        EXPECT_EQ(bench.Piece(0), 3000u);
    }
    {
        // A byte rate read from the file whose edit unit ends exabytes past the clip, in one-byte blocks: the piece
        // is the rest of the clip, cut at once (no block-by-block walk back to the clip's end).
        Clip_Bench bench(11620, true);
        orbicle::Mxf_Descriptor& sound = bench.Parser.Descriptors[Label_Of(klv_writer::Uid(1))];
        sound.StreamKind = StreamKind::Audio;
        sound.AverageBytesPerSecond = 0xFFFFFFFE;
        sound.BlockAlign = 1;
        sound.SampleRate = 1e-9;
        EXPECT_EQ(bench.Piece(1000), 10620u);
        // Blocks of 7: the last whole block that ends within the clip.
        sound.BlockAlign = 7;
        const std::uint64_t piece = bench.Piece(1000);
        EXPECT_LE(piece, 10620u);
        EXPECT_GT(piece, 10620u - 7);
    }
    {
        // A clip that passes the end of the file: its pieces stop at the bytes there are.
        Clip_Bench bench(11620, true, 1020 + 6000);
        bench.Parser.Split_Element_End = 1020 + 90000;
        bench.Parser.Buffer_Length = 1020 + 6000;
        bench.Parser.Index_Segments.push_back(Segment(0, 30, 5000));
        EXPECT_EQ(bench.Piece(5000), 1000u);
    }
}

// With unpacketize on, the OP-Atom DV clip is still read frame by frame to its end.
// The one stream's size is the essence's at every parse speed: a full parse, whose video parser gives the bytes it
// read, does not make it a list of two.
TEST(MxfClip, OneStreamHasOneStreamSize) {
    for (const float speed : {0.5F, 1.0F}) {
        SCOPED_TRACE(speed);
        Mxf_Run run(speed);
        run.Run(Read_Fixture("mpeg2-opatom-100.mxf"));
        EXPECT_EQ(run.Field(StreamKind::Video, "StreamSize"), "457700");
    }
}

// A clip comes to its parser in pieces cut by the buffer: pieces without a frame end are not the second fields of
// frames, so the track's frame count and the overall bit rate are the file's at every speed and buffer size.
TEST(MxfClip, ClipPiecesAreNotFields) {
    for (const float speed : {0.5F, 1.0F})
        for (const std::size_t chunk : {std::size_t{0x40000}, std::size_t{4096}}) {
            SCOPED_TRACE(std::to_string(speed) + " in buffers of " + std::to_string(chunk));
            Mxf_Run run(speed);
            run.Run(Read_Fixture("dnxhr-lb-opatom-10.mxf"), No_Value, chunk);
            EXPECT_EQ(run.Field(StreamKind::Video, "FrameCount"), "10");
            EXPECT_EQ(run.Field(StreamKind::Video, "Duration"), "400");
            EXPECT_EQ(run.Field(StreamKind::General, "OverallBitRate"), "1782900");
        }
}

TEST(MxfClip, OpAtomDvWithUnpacketize) {
    Mxf_Run run;
    run.Config.Set_File_Demux_Unpacketize(true);
    run.Run(Read_Fixture("mxf-dv25-opatom-5.mxf"), No_Value, 0x10000);
    EXPECT_TRUE(run.Parser.Is_Finished());
    EXPECT_EQ(run.Frames_Analysed(), 5u);
}

// A partial file whose last essence element has length 0 is read to the end of the file as one clip.
TEST(MxfClip, PartialFileLastElementOfLengthZeroRunsToTheEnd) {
    klv_writer::Dv_File_Options options;
    options.Header_Status = 2; // closed, incomplete
    options.Footer = false;
    options.Random_Index_Pack = false;
    const std::vector<std::string> frames = Dv_Frames("pal-clean-10.dv", 3, Pal_Frame);
    std::string file = klv_writer::Dv_File(frames, options);
    std::uint64_t last = 0;
    for (const auto& element : klv_writer::Elements(file))
        if (element.Key_Bytes[12] == 0x18) last = element.Offset;
    ASSERT_NE(last, 0u);
    ASSERT_EQ(static_cast<std::uint8_t>(file[last + 16]), 0x83);
    Put_Be(file, last + 17, 0, 3);
    Mxf_Run run;
    run.Run(file, No_Value, 0x10000);
    EXPECT_NE(run.Field(StreamKind::General, "Format_Settings").find(" / Incomplete"), std::string::npos);
    EXPECT_TRUE(run.Parser.Is_Finished());
    EXPECT_EQ(run.Frames_Analysed(), 3u);
}

// A clip whose descriptor names no wrapping is "Clip" wrapped.
TEST(MxfClip, WrappingOfAClipBecomesClip) {
    const std::vector<std::string> frames = Dv_Frames("pal-clean-10.dv", 3, Pal_Frame);
    klv_writer::Dv_Metadata_Options metadata;
    metadata.Duration = 3;
    metadata.Container = klv_writer::Dv_Container_Label(0x7F, 0x7F);
    Mxf_Run run;
    run.Run(klv_writer::Dv_Metadata_File({frames[0] + frames[1] + frames[2]}, metadata), No_Value, 0x10000);
    EXPECT_EQ(Dv_Field(run, "Format_Settings_Wrapping"), "Clip");
}

// ---------------------------------------------------------------------------------------------------------------
// Growing files, seeking by key frame, parallel analyses

// A file read while it grows: its open header makes the start be looked at again, only when its size or time
// changed; once the header is closed, one nested re-read gives the size, duration and format settings, and a clip
// that ran to the end of the file ends where the footer begins.
TEST(MxfWalk, GrowingFileIsReadAgainOnceItsHeaderIsClosed) {
    const orbicle::Orbicle_Internal core;
    trelvox_test::Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    const std::string path = folder.Path + "/growing.mxf";
    const std::vector<std::string> frames = Dv_Frames("pal-clean-10.dv", 3, Pal_Frame);
    klv_writer::Dv_File_Options open;
    open.Header_Status = 1;
    open.Footer = false;
    open.Random_Index_Pack = false;
    const std::string growing = klv_writer::Dv_Metadata_File({frames[0], frames[1]}, {}, open);
    std::ofstream(path, std::ios::binary) << growing;

    Mxf_Run run;
    run.Run_File(path, 0x10000);
    EXPECT_TRUE(run.Parser.Recheck_Open_Header);
    run.Parser.Load_Parse_Options();
    EXPECT_FALSE(run.Parser.Recheck_Done);

    // The header closed in place, size and time kept: the start is not looked at again.
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    std::string closed_in_place = growing;
    closed_in_place[13] = 0x02;
    closed_in_place[14] = 0x04;
    std::ofstream(path, std::ios::binary) << closed_in_place;
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    run.Parser.Load_Parse_Options();
    EXPECT_FALSE(run.Parser.Recheck_Done);

    // Appended and closed: one nested re-read.
    const std::string finished = klv_writer::Dv_Metadata_File(frames);
    std::ofstream(path, std::ios::binary) << finished;
    run.Parser.Split_Element_Start = 5000;
    run.Parser.Split_Element_End = growing.size();
    run.Parser.Split_Element_Flag = true;
    run.Parser.Load_Parse_Options();
    EXPECT_TRUE(run.Parser.Recheck_Done);
    EXPECT_FALSE(run.Parser.File_Is_Growing);
    EXPECT_EQ(run.Field(StreamKind::General, "FileSize"), std::to_string(finished.size()));
    EXPECT_FALSE(run.Field(StreamKind::General, "Duration").empty());
    EXPECT_EQ(run.Field(StreamKind::General, "Format_Settings").find("Open"), std::string::npos);
    std::uint64_t footer = 0;
    for (const auto& element : klv_writer::Elements(finished))
        if (element.Key_Bytes[13] == 0x04) footer = element.Offset;
    EXPECT_EQ(run.Parser.Split_Element_End, footer);
}

// In a file of variable-size edit units, a seek by frame lands on the nearest preceding key frame of the index.
TEST(MxfSeek, VariableSizeLandsOnThePrecedingKeyFrame) {
    struct Case {
        std::uint64_t Frame;
        std::int64_t Answer;
        std::uint64_t Target;
    };
    for (const Case& c :
         {Case{0, 1, 1000}, Case{2, 1, 1000}, Case{3, 1, 3000}, Case{4, 1, 3000}, Case{5, 1, 5500}, Case{6, 2, 0}}) {
        SCOPED_TRACE(c.Frame);
        Index_Bench bench;
        orbicle::Mxf_Partition header;
        header.PackByteCount = 100;
        header.HeaderByteCount = 900;
        bench.Parser.Partitions.push_back(header);
        // Kinds: 0 a key frame, 2 forward and 3 both ways predicted. The second segment starts on a key frame.
        bench.Parser.Index_Segments.push_back(Segment(0, 5, 0, {0, 1000, 1500, 2000, 3000}, {0, 2, 3, 0, 3}));
        bench.Parser.Index_Segments.push_back(Segment(5, 1, 0, {4500}, {0}));
        std::uint64_t target = 0;
        EXPECT_EQ(bench.Parser.Seek_To_Frame(c.Frame, target), c.Answer);
        if (c.Answer == 1) {
            EXPECT_EQ(target, c.Target);
        }
    }
}

// The nested analysis keeps its settings to itself: an analysis running at the same time with other settings
// keeps its own, and the process-wide "ParseSpeed" and "Demux" do not move.
TEST(MxfDurationAnalysis, ParallelAnalysisKeepsItsSettings) {
    const orbicle::Orbicle_Internal core;
    orbicle::Global_Config& global = orbicle::Global_Config::Instance();
    const float speed = global.Get_ParseSpeed();
    const std::uint8_t demux = global.Get_Demux();
    const std::string path = Fixture_Path("mxf-dv25-pal-3.mxf");
    std::thread nested([&]() {
        for (int i = 0; i < 4; ++i) {
            Mxf_Run run;
            run.Run_File(path);
            EXPECT_TRUE(run.Parser.Run_Duration_Analysis());
        }
    });
    for (int i = 0; i < 4; ++i) {
        Mxf_Run run(0.5F);
        run.Config.Set_File_Demux_Unpacketize(true);
        run.Run_File(path, 0x8000);
        EXPECT_EQ(run.Config.Get_File_ParseSpeed(), 0.5F);
        EXPECT_TRUE(run.Config.Get_File_Demux_Unpacketize());
        EXPECT_TRUE(run.Parser.Is_Finished());
    }
    nested.join();
    EXPECT_EQ(global.Get_ParseSpeed(), speed);
    EXPECT_EQ(global.Get_Demux(), demux);
}

// ---------------------------------------------------------------------------------------------------------------
// System items and generic streams

// The package rate gives the rate and the frame multiplier: rate 2 without the 1.001 flag is 25 frames, m 0 (the
// frames as written); rate 5 is 50 (m 1: the frames doubled).
TEST(MxfSystem, PackageRateGivesRateAndMultiplier) {
    struct Case {
        std::uint8_t Rate_Byte;
        std::uint32_t Frame_Max;
        std::uint32_t Frames;
        bool Multiplied; // held until the repeat of the next pack
    };
    for (const Case& c : {Case{2 << 1, 24, 7, false}, Case{5 << 1, 49, 14, true}, Case{(2 << 1) | 1, 24, 7, false}}) {
        SCOPED_TRACE(int(c.Rate_Byte));
        Index_Bench bench;
        const std::string value = System_Pack(c.Rate_Byte, 10, 0, 0, 7);
        bench.Parser.Open_Input(0x10000000);
        Place_Element(bench.Parser, klv_writer::System_Item_Key(), value, 0);
        bench.Parser.Parse_SDTISystemMetadataPack();
        const vosk::Smpte_Timecode& held =
            c.Multiplied ? bench.Parser.SDTI_Previous_Timecode : bench.Parser.SDTI_TimeCode;
        EXPECT_EQ(held.Frame_Max(), c.Frame_Max);
        EXPECT_EQ(held.Frames(), c.Frames);
        EXPECT_EQ(held.Flags() & vosk::Smpte_Timecode::Flag_Fractional,
                  (c.Rate_Byte & 1) ? vosk::Smpte_Timecode::Flag_Fractional : 0);
    }
}

// Ten system metadata packs are traced; the eleventh, without error, is not.
TEST(MxfSystem, EleventhSystemMetadataPackLeavesTheTrace) {
    const std::string base = Read_Fixture("mxf-dv25-pal-3.mxf");
    std::uint64_t first = 0, second = 0;
    for (const auto& element : klv_writer::Elements(base))
        if (element.Key_Bytes[5] == 0x05 && element.Key_Bytes[12] == 0x04 && element.Key_Bytes[13] == 0x01) {
            if (first == 0)
                first = element.Offset;
            else if (second == 0)
                second = element.Offset;
        }
    ASSERT_NE(second, 0u);
    // Eight more content packages after the second one: eleven packs.
    const std::string package = base.substr(first, second - first);
    std::string file = base.substr(0, second);
    for (int i = 0; i < 8; ++i)
        file += package;
    file += base.substr(second);
    const Trace_On trace;
    Mxf_Run run;
    run.Run(file, No_Value, 0x10000);
    EXPECT_EQ(Count_Of(run.Trace, "060E2B34-0205-0101-0D01-030104010100"), 10u);
}

// A Generic Stream Text-based Set naming stream 3 makes the generic-stream elements of body stream 3 wanted.
TEST(MxfDescriptive, TextBasedSetWantsItsGenericStream) {
    Index_Bench bench;
    bench.Parser.Primer_Map[0x8001] =
        Label_Of(klv_writer::Key_From_Hex("06.0E.2B.34.01.01.01.0D.01.03.04.08.00.00.00.00"));
    bench.Values.push_back(klv_writer::Local_Set_Value({{0x8001, klv_writer::Be32(3)}}));
    bench.Parser.Open_Input(0x10000000);
    bench.Parser.Accept_Parser();
    Place_Element(bench.Parser, klv_writer::Key_From_Hex("06.0E.2B.34.02.53.01.01.0D.01.04.01.04.02.01.00"),
                  bench.Values.back(), 0x1000);
    bench.Parser.Walk_Local_Set(&File_Mxf::Parse_GenericStreamTextBasedSet);
    EXPECT_EQ(bench.Parser.Wanted_Generic_Stream_SIDs, (std::set<std::uint32_t>{3}));
}

} // namespace mxf_walk_test
