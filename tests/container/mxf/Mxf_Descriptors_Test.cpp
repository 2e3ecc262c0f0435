// Descriptors of File_Mxf: the file-descriptor tags, the information store and its footer rule, the picture and
// CDCI descriptor tags, the Audio Channel Label Sub-Descriptor type, the sample-rate normalisation, and where the
// caption probe starts. The sets are walked directly on a parser whose current element is a value built in memory.
#include "Mxf_Test_Support.h"
#include "parsers/shared/Stream_Parsers.h"
#include "parsers/video/mpegv/File_Mpegv.h"
#include "support/Klv_Writer.h"

namespace mxf_descriptors_test {

namespace {

using klv_writer::Batch;
using klv_writer::Be16;
using klv_writer::Be32;
using klv_writer::Be64;
using klv_writer::Key;
using klv_writer::Local_Item;
using klv_writer::Local_Set_Value;
using orbicle::File_Mxf;
using orbicle::Mxf_Descriptor;
using orbicle::Mxf_Handler;
using orbicle::No_Value;
using orbicle::StreamKind;

const Key Picture_Key = klv_writer::Set_Key(0x27);
const Key Cdci_Key = klv_writer::Set_Key(0x28);
const Key Audio_Channel_Label_Key = klv_writer::Set_Key(0x6B);

const Mxf_Handler Picture = &File_Mxf::Parse_GenericPictureEssenceDescriptor;
const Mxf_Handler Cdci = &File_Mxf::Parse_CDCIDescriptor_Tag;

std::string Uid_Bytes(std::uint8_t fill) {
    return std::string(16, static_cast<char>(fill));
}

vosk::Unsigned128 Uid(std::uint8_t fill) {
    const std::uint64_t half = 0x0101010101010101ULL * fill;
    return {half, half};
}

std::string Rational(std::uint32_t numerator, std::uint32_t denominator) {
    return Be32(numerator) + Be32(denominator);
}

vosk::WideString Text(const char* text) {
    vosk::WideString out;
    out.Decode_Utf8(text);
    return out;
}

std::string Byte(std::uint8_t value) {
    return std::string(1, static_cast<char>(value));
}

// A parser with an analysis of its own whose current element is a value placed at a file offset.
class Bench {
public:
    explicit Bench(std::uint64_t source_size = 0x100000) {
        Parser.Attach_Analysis(&Config, nullptr);
        Parser.Open_Input(source_size);
    }

    void Walk(const Key& key, const std::vector<Local_Item>& items, Mxf_Handler handler) {
        Place(key, Local_Set_Value(items));
        Parser.Walk_Local_Set(handler);
    }

    void Place(const Key& key, const std::string& value) {
        Value = value;
        mxf_test::Place_Element(Parser, key, Value, 0x1000);
    }

    // The descriptor of the set walked last (the all-zero key when it had no InstanceUID).
    Mxf_Descriptor& Descriptor() { return Parser.Descriptors[Parser.Current_InstanceUID]; }

    std::string Info(const char* name) {
        const auto& infos = Descriptor().Infos;
        const auto found = infos.find(name);
        return found == infos.end() ? std::string("(none)") : found->second.Encode_Utf8();
    }

    orbicle::Analysis_Config Config;
    File_Mxf Parser;
    std::string Value;
};

} // namespace

TEST(MxfDescriptors, DurationComesFromContainerDurationAndSampleRateInEitherOrder) {
    const Local_Item rate{0x3001, Rational(25, 1)};
    const Local_Item duration{0x3002, Be64(250)};
    const Local_Item zero_duration{0x3002, Be64(0)};
    const struct {
        const char* Name;
        std::vector<Local_Item> Items;
        const char* Duration;
        std::int64_t ContainerDuration;
    } cases[] = {
        {"rate first", {rate, duration}, "10000", 250},
        {"duration first", {duration, rate}, "10000", 250},
        {"duration 0", {rate, zero_duration}, "(none)", -1},
        {"zero denominator", {{0x3001, Rational(25, 0)}, duration}, "(none)", 250},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Bench bench;
        bench.Walk(Picture_Key, c.Items, Picture);
        EXPECT_EQ(bench.Info("Duration"), c.Duration);
        EXPECT_EQ(bench.Descriptor().ContainerDuration, c.ContainerDuration);
    }
}

TEST(MxfDescriptors, SecondLinkedTrackIdKeepsTheFirst) {
    Bench bench;
    bench.Walk(Picture_Key, {{0x3C0A, Uid_Bytes(0x11)}, {0x3006, Be32(2)}, {0x3006, Be32(7)}}, Picture);
    const Mxf_Descriptor& descriptor = bench.Parser.Descriptors[Uid(0x11)];
    EXPECT_EQ(descriptor.LinkedTrackID, 2u);
    // The value of the first item: key 16 bytes, length 4, then the InstanceUID item and this item's header.
    EXPECT_EQ(descriptor.LinkedTrackID_Offset, 0x1000 + 20 + 20 + 4);
}

TEST(MxfDescriptors, FooterValueThatDiffersGoesBesideTheFirst) {
    Bench bench;
    File_Mxf& parser = bench.Parser;
    parser.Current_InstanceUID = Uid(0x22);
    parser.Store_Descriptor_Info("Format_Settings_Wrapping", u"Frame");
    parser.In_Footer_Partition = true;
    parser.Store_Descriptor_Info("Format_Settings_Wrapping", u"Frame");
    EXPECT_EQ(bench.Info("Format_Settings_Wrapping_Footer"), "(none)");
    parser.Store_Descriptor_Info("Format_Settings_Wrapping", u"Clip");
    EXPECT_EQ(bench.Info("Format_Settings_Wrapping"), "Frame");
    EXPECT_EQ(bench.Info("Format_Settings_Wrapping_Footer"), "Clip");
    parser.Store_Descriptor_Info("BitDepth", u"10");
    EXPECT_EQ(bench.Info("BitDepth"), "10");

    // Values read before the InstanceUID are replaced, footer or not.
    parser.Current_InstanceUID = vosk::Unsigned128();
    parser.Store_Descriptor_Info("Format", u"A");
    parser.Store_Descriptor_Info("Format", u"B");
    EXPECT_EQ(bench.Info("Format"), "B");
    EXPECT_EQ(bench.Info("Format_Footer"), "(none)");
}

TEST(MxfDescriptors, FrameLayoutDoublesFieldHeightsInEitherOrder) {
    const Local_Item stored{0x3202, Be32(288)};
    const struct {
        const char* Name;
        std::vector<Local_Item> Items;
        std::uint32_t Height;
        const char* ScanType;
    } cases[] = {
        {"layout after the height", {stored, {0x320C, Byte(1)}}, 576, "Interlaced"},
        {"layout before the height", {{0x320C, Byte(1)}, stored}, 576, "Interlaced"},
        {"segmented frame", {stored, {0x320C, Byte(4)}}, 576, "Interlaced"},
        {"layout 255", {stored, {0x320C, Byte(255)}}, 576, "Interlaced"},
        {"full frame", {stored, {0x320C, Byte(0)}}, 288, "Progressive"},
        {"sampled height replaces", {stored, {0x320C, Byte(1)}, {0x3204, Be32(240)}}, 480, "Interlaced"},
        {"stored height after sampled", {{0x3204, Be32(240)}, stored}, 240, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Bench bench;
        bench.Walk(Picture_Key, c.Items, Picture);
        EXPECT_EQ(bench.Descriptor().Height, c.Height);
        EXPECT_EQ(bench.Descriptor().ScanType.Encode_Utf8(), c.ScanType);
    }
}

TEST(MxfDescriptors, FooterKeepsTheScanTypeOfTheHeader) {
    Bench bench;
    bench.Parser.Current_InstanceUID = Uid(0x33);
    bench.Walk(Picture_Key, {{0x320C, Byte(1)}}, Picture);
    bench.Parser.In_Footer_Partition = true;
    bench.Walk(Picture_Key, {{0x320C, Byte(0)}}, Picture);
    EXPECT_EQ(bench.Descriptor().ScanType.Encode_Utf8(), "Interlaced");
}

TEST(MxfDescriptors, RepeatedHeightsAndLayoutsNeverOverflow) {
    std::vector<Local_Item> items;
    for (int i = 0; i < 500; ++i) {
        items.push_back({0x3204, Be32(288)});
        items.push_back({0x320C, Byte(1)});
    }
    Bench bench;
    bench.Walk(Picture_Key, items, Picture);
    EXPECT_EQ(bench.Descriptor().Height, 576u);

    // Heights whose double does not fit in 32 bits are kept as read.
    Bench large;
    std::vector<Local_Item> large_items(200, Local_Item{0x3204, Be32(0xF0000000)});
    large_items.push_back({0x3208, Be32(0x90000000)});
    large_items.push_back({0x320C, Byte(1)});
    large_items.push_back({0x3204, Be32(0xF0000000)});
    large.Walk(Picture_Key, large_items, Picture);
    EXPECT_EQ(large.Descriptor().Height, 0xF0000000u);
    EXPECT_EQ(large.Descriptor().Height_Display, 0x90000000u);
}

TEST(MxfDescriptors, VideoLineMapGivesTheFieldOrder) {
    const struct {
        const char* Name;
        std::string Value;
        std::uint8_t Field_Order;
    } cases[] = {
        {"21 and 283", Batch(2, 4, Be32(21) + Be32(283)), 2},
        {"23 and 336", Batch(2, 4, Be32(23) + Be32(336)), 1},
        {"a zero line", Batch(2, 4, Be32(0) + Be32(0)), 0xFF},
        {"three entries", Batch(3, 4, Be32(21) + Be32(283) + Be32(545)), 0xFF},
        {"count beyond the item", Batch(0x40000000, 4, Be32(21) + Be32(283)), 0xFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Bench bench;
        bench.Walk(Picture_Key, {{0x320D, c.Value}}, Picture);
        EXPECT_EQ(bench.Descriptor().Field_Order, c.Field_Order);
    }
}

TEST(MxfDescriptors, AspectRatioGivesTheDisplayAspectRatio) {
    Bench bench;
    bench.Walk(Picture_Key, {{0x320E, Rational(16, 9)}}, Picture);
    EXPECT_EQ(bench.Info("DisplayAspectRatio"), "1.778");
    EXPECT_DOUBLE_EQ(bench.Descriptor().AspectRatio, 16.0 / 9);

    Bench zero;
    zero.Walk(Picture_Key, {{0x320E, Rational(16, 0)}}, Picture);
    EXPECT_EQ(zero.Info("DisplayAspectRatio"), "(none)");
    EXPECT_EQ(zero.Descriptor().AspectRatio, 0);
}

TEST(MxfDescriptors, ActiveFormatFollowsTheLayoutOfTheFileVersion) {
    const struct {
        const char* Version;
        std::uint8_t Byte;
        std::uint8_t Code;
    } cases[] = {
        {"1.3", 0x48, 9}, // bits 6-3
        {"1.2", 0x12, 9}, // bits 4-1
        {"1.2", 0x48, 9}, // bit 6 set: the newer layout
        {"1.3", 0x12, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Version) + " " + std::to_string(c.Byte));
        Bench bench;
        bench.Parser.Accept_Parser();
        bench.Parser.Fill_Field_By_Name(StreamKind::General, 0, "Format_Version", Text(c.Version), true);
        bench.Walk(Picture_Key, {{0x3218, Byte(c.Byte)}}, Picture);
        EXPECT_EQ(bench.Descriptor().ActiveFormat, c.Code);
    }
}

TEST(MxfDescriptors, MaxGopOfOneIsIntraOnly) {
    const struct {
        std::uint16_t Gop;
        const char* Text;
    } cases[] = {{1, "N=1"}, {15, "(none)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Gop);
        Bench bench;
        bench.Place(Picture_Key, Be16(c.Gop));
        bench.Parser.Read_MPEGVideoDescriptor_MaxGOP();
        EXPECT_EQ(bench.Info("Format_Settings_GOP"), c.Text);
    }
}

TEST(MxfDescriptors, PictureDescriptorCountsOneStreamToParse) {
    Bench bench;
    bench.Walk(Picture_Key, {{0x3C0A, Uid_Bytes(0x44)}, {0x3203, Be32(720)}, {0x3202, Be32(576)}}, Picture);
    bench.Walk(Cdci_Key, {{0x3C0A, Uid_Bytes(0x45)}, {0x3301, Be32(8)}}, Cdci);
    EXPECT_EQ(bench.Parser.Streams_To_Parse, 2);
    EXPECT_EQ(bench.Parser.Descriptors[Uid(0x44)].StreamKind, StreamKind::Video);
    EXPECT_EQ(bench.Parser.Descriptors[Uid(0x44)].Width, 720u);
}

TEST(MxfDescriptors, AudioSampleRateFollowsTheVideoEditRate) {
    Bench bench;
    File_Mxf& parser = bench.Parser;
    parser.Descriptors[Uid(1)].SampleRate = 48000;
    parser.Descriptors[Uid(1)].StreamKind = StreamKind::Audio;
    parser.Descriptors[Uid(2)].SampleRate = 25;
    parser.Tracks[Uid(3)].EditRate = 25;
    parser.Tracks[Uid(4)].EditRate = 48000;
    EXPECT_TRUE(parser.Normalize_Descriptor_SampleRates());
    EXPECT_EQ(parser.Descriptors[Uid(1)].SampleRate, 25);
    EXPECT_EQ(parser.Descriptors[Uid(2)].SampleRate, 25);
    EXPECT_EQ(parser.Tracks[Uid(4)].EditRate, 25);
    EXPECT_EQ(parser.Tracks[Uid(4)].EditRate_Before_Normalisation, 48000);
    EXPECT_EQ(parser.Tracks[Uid(3)].EditRate_Before_Normalisation, 0);
    EXPECT_FALSE(parser.Normalize_Descriptor_SampleRates());
}

TEST(MxfDescriptors, SingleSoundDescriptorGetsAByteRate) {
    const struct {
        std::uint16_t BlockAlign;
        std::uint32_t QuantizationBits;
        std::uint32_t Expected;
    } cases[] = {{4, 0xFFFFFFFF, 192000}, {0xFFFF, 24, 144000}, {0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF}};
    for (const auto& c : cases) {
        Bench bench;
        Mxf_Descriptor& sound = bench.Parser.Descriptors[Uid(1)];
        sound.StreamKind = StreamKind::Audio;
        sound.Infos["SamplingRate"] = u"48000";
        sound.BlockAlign = c.BlockAlign;
        sound.QuantizationBits = c.QuantizationBits;
        bench.Parser.Normalize_Descriptor_SampleRates();
        EXPECT_EQ(sound.AverageBytesPerSecond, c.Expected);
    }
}

TEST(MxfDescriptors, CdciDepthColorSpaceAndFirstColorRange) {
    Bench bench;
    bench.Walk(Cdci_Key, {{0x3301, Be32(0)}, {0x3306, Be32(225)}, {0x3306, Be32(256)}}, Cdci);
    EXPECT_EQ(bench.Info("BitDepth"), "(none)");
    EXPECT_EQ(bench.Info("ColorSpace"), "YUV");
    EXPECT_EQ(bench.Descriptor().ColorRange, 225u);

    // A colour space already given stays.
    Bench given;
    given.Descriptor().Infos["ColorSpace"] = u"RGB";
    given.Walk(Cdci_Key, {{0x3301, Be32(10)}}, Cdci);
    EXPECT_EQ(given.Info("BitDepth"), "10");
    EXPECT_EQ(given.Info("ColorSpace"), "RGB");

    // The levels of 8-bit limited range, whatever their order.
    Bench levels;
    levels.Walk(Cdci_Key, {{0x3306, Be32(225)}, {0x3301, Be32(8)}, {0x3304, Be32(16)}, {0x3305, Be32(235)}}, Cdci);
    EXPECT_EQ(levels.Info("colour_range"), "Limited");
}

TEST(MxfDescriptors, AudioChannelLabelGetsItsTypeWhenTheInstanceUidComesLast) {
    Bench bench;
    bench.Walk(Audio_Channel_Label_Key, {{0x0102, Uid_Bytes(0)}, {0x3C0A, Uid_Bytes(0x55)}},
               &File_Mxf::Parse_AudioChannelLabelSubDescriptor_Tag);
    EXPECT_EQ(bench.Parser.Descriptors[Uid(0x55)].Type, 10u);
}

namespace {

// A parser at the end of its data after a first pass that skipped essence which may carry captions.
class Probe_Bench {
public:
    explicit Probe_Bench(float speed, const char16_t* rule = u"MXF+25%+10%") {
        Config.Set_File_ParseSpeed(speed);
        EXPECT_EQ(Config.Set_File_ProbeCaption(rule), u"");
        Parser.Attach_Analysis(&Config, nullptr);
        Parser.Open_Input(1000000);
        Parser.Accept_Parser();
        Parser.Essence_May_Carry_Captions = true;
        Parser.Essence_Skipped = true;
    }

    orbicle::Analysis_Config Config;
    File_Mxf Parser;
};

} // namespace

TEST(MxfDescriptors, CaptionProbeStartsWhereItsRuleSays) {
    // A file of 1000000 bytes without partitions, index or duration: 3000 seconds are assumed.
    const struct {
        const char* Name;
        float Speed;
        const char16_t* Rule;
        std::uint64_t Start;
        std::int64_t End;
    } cases[] = {
        {"25 percent", 0.5F, u"MXF+25%+10%", 1000000 / 100 * 25, 1000000 / 100 * 35},
        {"bytes", 0.5F, u"MXF+100000+5000", 100000, 105000},
        {"seconds", 0.5F, u"MXF+300s+30s", 100000, 110000},
        {"start beyond the duration", 0.5F, u"MXF+01:00:00+10%", No_Value, -1},
        {"full speed", 1.0F, u"MXF+25%+10%", No_Value, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Probe_Bench bench(c.Speed, c.Rule);
        EXPECT_FALSE(bench.Parser.Run_End_Of_Data());
        EXPECT_EQ(bench.Parser.Goto_Offset, c.Start);
        EXPECT_EQ(bench.Parser.Probe_End_Offset, c.End);
    }
}

TEST(MxfDescriptors, CaptionProbeStartsOnce) {
    Probe_Bench bench(0.5);
    EXPECT_FALSE(bench.Parser.Run_End_Of_Data());
    EXPECT_TRUE(bench.Parser.Caption_Probe_Started);
    EXPECT_FALSE(bench.Parser.Essence_Skipped);
    bench.Parser.Goto_Offset = No_Value;
    bench.Parser.Essence_Skipped = true;
    bench.Parser.Probe_End_Offset = -1;
    EXPECT_FALSE(bench.Parser.Run_End_Of_Data());
    EXPECT_EQ(bench.Parser.Goto_Offset, No_Value);
}

// The MPEG video parsers of the essence read user data again in the essence the probe goes back into, and make no
// quick-parse jump there.
TEST(MxfDescriptors, CaptionProbeArmsTheMpegVideoParsers) {
    Probe_Bench bench(0.5);
    orbicle::Mxf_Essence& essence = bench.Parser.Essences[1];
    essence.Parsers.push_back(orbicle::Make_Mpegv_Parser(false, false, nullptr, false));
    auto& mpegv = static_cast<orbicle::File_Mpegv&>(*essence.Parsers.back());
    EXPECT_FALSE(bench.Parser.Run_End_Of_Data());
    EXPECT_TRUE(bench.Parser.Caption_Probe_Started);
    EXPECT_NE(mpegv.Wanted[0xB2] & orbicle::File_Mpegv::Want_Payload, 0);
    EXPECT_TRUE(mpegv.Quick_Parse_Done);
}

TEST(MxfDescriptors, CaptionProbeContinuesFromTheEssenceAlreadyParsed) {
    Probe_Bench bench(0.5);
    bench.Parser.Last_Essence_Element_End = 300000;
    // Listed partitions are not walked when the probe continues.
    bench.Parser.Rip_Entries = {{0, 1}, {200000, 1}, {400000, 1}};
    EXPECT_FALSE(bench.Parser.Run_End_Of_Data());
    EXPECT_EQ(bench.Parser.Goto_Offset, 300000u);
    EXPECT_FALSE(bench.Parser.Visiting_Listed_Partitions);

    // A jump the random index pack left pending goes first.
    Probe_Bench pending(0.5);
    pending.Parser.Pending_Jump_Offset = 1234;
    EXPECT_FALSE(pending.Parser.Run_End_Of_Data());
    EXPECT_EQ(pending.Parser.Goto_Offset, 1234u);
    EXPECT_EQ(pending.Parser.Pending_Jump_Offset, -1);
    EXPECT_FALSE(pending.Parser.Caption_Probe_Started);
}

TEST(MxfDescriptors, CaptionProbeWalksTheListedPartitionsAroundItsStart) {
    Probe_Bench bench(0.5);
    File_Mxf& parser = bench.Parser;
    orbicle::Mxf_Partition header;
    header.PackByteCount = 100;
    header.BodySID = 1;
    orbicle::Mxf_Partition body;
    body.PackOffset = 500000;
    body.PackByteCount = 50;
    parser.Partitions = {header, body};
    parser.First_Essence_Offset = 1000;
    // Offset and BodySID; the first essence lies in BodySID 1.
    parser.Rip_Entries = {{0, 1}, {500000, 1}, {100000, 1}, {300000, 2}, {200000, 1}, {900000, 1}, {2000000, 1}};
    EXPECT_FALSE(parser.Run_End_Of_Data());
    // The start is 100 + 999900 / 100 * 25 = 250075: from the entry at 200000, three entries, less the partition
    // already read at 500000.
    EXPECT_EQ(parser.Goto_Offset, 200000u);
    ASSERT_EQ(parser.Partitions_To_Visit.size(), 1u);
    EXPECT_EQ(parser.Partitions_To_Visit.front().first, 900000u);
    EXPECT_TRUE(parser.Visiting_Listed_Partitions);
    EXPECT_FALSE(parser.Caption_Probe_Started);
    EXPECT_EQ(parser.Probe_End_Offset, -1);
}

namespace {

// A multiple descriptor lists the file descriptors of one track file: each gets its place as "StreamOrder", also
// before its own set is read, and a list read before the InstanceUID ends under the descriptor's record.
TEST(MxfDescriptorsMultiple, FileDescriptorsGetTheirOrderWhateverTheTagOrder) {
    const Key key = klv_writer::Set_Key(0x44);
    const std::string list = Batch(3, 16, Uid_Bytes(0x21) + Uid_Bytes(0x22) + Uid_Bytes(0x23));
    for (const bool uid_first : {true, false}) {
        Bench bench;
        std::vector<Local_Item> items = {{0x3F01, list}};
        items.insert(uid_first ? items.begin() : items.end(), Local_Item{0x3C0A, Uid_Bytes(0x11)});
        bench.Walk(key, items, &File_Mxf::Parse_MultipleDescriptor);
        ASSERT_EQ(bench.Parser.Descriptors.count(vosk::Unsigned128{}), 0u) << uid_first;
        const Mxf_Descriptor& multiple = bench.Parser.Descriptors.at(Uid(0x11));
        EXPECT_EQ(multiple.Type, 1u);
        ASSERT_EQ(multiple.SubDescriptors.size(), 3u);
        for (std::uint8_t i = 0; i < 3; ++i)
            EXPECT_EQ(bench.Parser.Descriptors.at(Uid(0x21 + i)).Infos.at("StreamOrder").Encode_Utf8(),
                      std::to_string(i));
    }
}

// A second list replaces the first; a batch that does not fit leaves the list empty.
TEST(MxfDescriptorsMultiple, ListIsReadAgainWhole) {
    Bench bench;
    bench.Walk(klv_writer::Set_Key(0x44),
               {{0x3C0A, Uid_Bytes(0x11)},
                {0x3F01, Batch(2, 16, Uid_Bytes(0x21) + Uid_Bytes(0x22))},
                {0x3F01, Batch(1, 16, Uid_Bytes(0x23))}},
               &File_Mxf::Parse_MultipleDescriptor);
    ASSERT_EQ(bench.Parser.Descriptors.at(Uid(0x11)).SubDescriptors.size(), 1u);
    bench.Walk(klv_writer::Set_Key(0x44), {{0x3C0A, Uid_Bytes(0x11)}, {0x3F01, Batch(1000, 16, Uid_Bytes(0x21))}},
               &File_Mxf::Parse_MultipleDescriptor);
    EXPECT_TRUE(bench.Parser.Descriptors.at(Uid(0x11)).SubDescriptors.empty());
}

} // namespace

} // namespace mxf_descriptors_test
