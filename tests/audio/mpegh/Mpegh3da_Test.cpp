// MPEG-H 3D Audio: MHAS packets, the configuration and its extensions, audio scene information, loudness and DRC,
// and the Audio fields, on streams written by tests/support/Mpegh3da_Writer.h, fed whole, inside MP4, transport
// and program streams, or read one element at a time by a probe.
#include "config/Analysis_Config.h"
#include "parsers/audio/mpegh/File_Mpegh3da.h"
#include "parsers/audio/mpegh/Mpegh3da_Profile_Names.h"
#include "parsers/container/mpeg4/File_Mpeg4.h"
#include "parsers/container/mpegsys/File_MpegPs.h"
#include "parsers/container/mpegsys/File_MpegTs.h"
#include "support/Box_Writer.h"
#include "support/Mpegh3da_Writer.h"
#include "support/Parser_Run.h"
#include "support/Ts_Writer.h"
#include "support/Usac_Writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace mpegh3da_test {

namespace {

using namespace mpegh3da_writer;
using orbicle::File_Mpegh3da;
using orbicle::StreamKind;
using trelvox_test::Count_Of;
using trelvox_test::Line_With;

constexpr StreamKind A = StreamKind::Audio;

// Parsing happens inside the constructor, so a run is complete once declared. Whatever affects it,
// such as a Trace_On guard, has to be created earlier in the test. Speed 1 reads every packet,
// while 0.5 lets the parser stop once it knows enough.
struct Mh_Run : trelvox_test::Container_Run<File_Mpegh3da> {
    explicit Mh_Run(const std::string& stream, float parse_speed = 1.0F) : Container_Run(parse_speed) {
        Container_Run::Run(stream);
    }
    std::string A_(const char* name) { return Field(A, name); }
};

// A parser whose bit reader reads bytes a test builds, for one element on its own.
class Probe : public File_Mpegh3da {
public:
    // Sets up by hand what opening an input would otherwise provide, so that single element
    // readers can be called directly. The analysis is given the addresses of this object's own
    // members, which are already constructed when the body runs.
    Probe() {
        Attach_Analysis(&Config, &Trace);
        Blocks_Are_Whole = true;
        // The outermost element is marked as fully present, as all of a test's bytes are in memory
        // before any reader is called.
        Element_Stack[0].Extent_Complete = true;
        Create_Stream(StreamKind::General);
    }
    // The bytes are copied into Data first because the bit reader works on a pointer: a temporary
    // Bit_Writer may then go away. Calling this again replaces the bytes and starts over at the
    // first bit, but keeps all other parser state.
    void Read_Bits_Of(const Bit_Writer& bits) {
        Data = bits.Data;
        Bit_Reader.Attach(Data.data(), Data.size());
        Bit_Reader_Start_Bits = Data.size() * 8;
    }
    // Bits read since the last Read_Bits_Of. The total counts whole bytes, including unused bits
    // at the end of the last one, so a result equal to the writer's Used means that the reader
    // stopped exactly at the end of the content.
    std::uint64_t Consumed() const { return Data.size() * 8 - Bit_Reader.Bits_Remaining; }
    // Turns what the element readers stored into stream fields. Audio() has nothing to find until
    // this has been called.
    void Fill() { Populate_Streams(); }
    std::string Audio(const char* name) { return Query_Field_By_Name(StreamKind::Audio, 0, name).Encode_Utf8(); }
    // Within Probe the name Config means this member and hides the writer's Config struct.
    orbicle::Analysis_Config Config;
    std::string Trace;
    std::vector<std::uint8_t> Data;
};

// The smallest configuration the tests build on: one default element and the writer's default
// values. ReferenceLayoutFields shows how it is described: LC@L1, 48000 Hz, six channels and one
// signal group.
Config Basic() {
    Config c;
    c.Elements.resize(1);
    return c;
}

std::string Config_Packet(const Config& c, std::uint64_t label = 0) {
    return Packet(Packet_Config, label, Config_Bytes(c));
}

// The payload is filler. These tests need a frame packet to be present after the configuration,
// not audio that could be decoded.
std::string Frame_Packet(std::uint64_t label = 0) {
    return Packet(Packet_Frame, label, std::string(12, '\x55'));
}

std::string Scene_Packet(const Scene& s) {
    return Packet(Packet_Scene, 0, Scene_Bytes(s));
}

} // namespace

TEST(Mpegh3da, ProfileLevelNames) {
    // Values 1 to 20 run in groups of five levels: Main, High, LC, BL. For 13, (13 - 1) / 5 = 2
    // picks LC and (13 - 1) % 5 + 1 = 3 the level. Zero has no name, and a value above 20 is shown
    // as its number.
    const std::pair<int, const char*> cases[] = {{0, ""},       {1, "Main@L1"}, {6, "High@L1"},
                                                 {11, "LC@L1"}, {13, "LC@L3"},  {16, "BL@L1"},
                                                 {20, "BL@L5"}, {21, "21"},     {255, "255"}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(orbicle::Get_Mpegh3da_Profile_Level_Name(static_cast<std::uint8_t>(value)), text) << value;
}

// ---- Packets ----

TEST(Mpegh3da, UnknownPacketTypeIsSkippedAsData) {
    trelvox_test::Trace_On trace;
    // Type 20 is 0x14, the value looked for in the trace. The configuration before it and the
    // frame after it have to be read as usual, which shows that the unknown packet was skipped by
    // exactly its length.
    Mh_Run run(Packet(Packet_Sync, 0, "\xA5") + Config_Packet(Basic()) + Packet(20, 0, "abcd") + Frame_Packet());
    EXPECT_NE(run.Trace.find("0x000014"), std::string::npos) << run.Trace;
    EXPECT_NE(Line_With(run.Trace, "Data").find("Data"), std::string::npos);
    EXPECT_EQ(run.A_("Format"), "MPEG-H 3D Audio");
}

TEST(Mpegh3da, LabelsAreKeptInOrderAndZeroIsNot) {
    // Labels arrive as 5, 3, 0 and are held in a set, so they come out by value and not by
    // arrival. Zero stands for a packet without a label and is dropped.
    Mh_Run run(Config_Packet(Basic(), 5) + Frame_Packet(3) + Frame_Packet(0));
    EXPECT_EQ(run.Parser.Packet_Labels, (std::set<std::uint64_t>{3, 5}));
}

TEST(Mpegh3da, FrameBeforeConfigurationNeitherAcceptsNorFinishes) {
    // At speed 0.5 the parser is free to stop early, so this also shows that a frame alone is not
    // taken as a reason to do so.
    Mh_Run run(Frame_Packet() + Frame_Packet(), 0.5F);
    EXPECT_FALSE(run.Parser.Is_Accepted());
    EXPECT_EQ(run.Parser.Count_Streams(A), 0U);
}

TEST(Mpegh3da, AcceptsAtConfigurationAndFinishesAtNextFrame) {
    // Label 7 serves as a marker: it is found in Packet_Labels only if the parser has read on past
    // the first frame.
    const std::string stream = Config_Packet(Basic()) + Frame_Packet() + Config_Packet(Basic(), 7) + Frame_Packet();
    Mh_Run quick(stream, 0.5F);
    EXPECT_TRUE(quick.Parser.Is_Accepted());
    EXPECT_EQ(quick.A_("Format"), "MPEG-H 3D Audio");
    EXPECT_TRUE(quick.Parser.Packet_Labels.empty()) << "the parse stops at the first frame";
    // A configuration repeated after acceptance asks to finish at its speaker layout.
    Mh_Run repeated(Config_Packet(Basic()) + Config_Packet(Basic(), 9) + Frame_Packet(), 0.5F);
    EXPECT_TRUE(repeated.Parser.Is_Finished());
    EXPECT_EQ(repeated.A_("Channel(s)"), "6");
    Mh_Run full(stream, 1.0F);
    EXPECT_EQ(full.Parser.Packet_Labels, (std::set<std::uint64_t>{7})) << "at speed 1 every packet is read";
}

TEST(Mpegh3da, ConfigurationRecordThenRawFrames) {
    trelvox_test::Trace_On trace;
    Config c = Basic();
    c.Profile = 13;
    // The plain run type is used because Mh_Run would parse in its constructor, before the mode
    // flags below could be set.
    trelvox_test::Container_Run<File_Mpegh3da> run;
    // Both flags are set before the input is opened: they tell the parser that its first buffer is
    // a configuration record, not a packet, and that each buffer is one complete unit. No total
    // size is given, as for data handed over by a container.
    run.Parser.Config_Record_Mode = true;
    run.Parser.Blocks_Are_Whole = true;
    run.Parser.Open_Input(orbicle::No_Value);
    const std::string record = Config_Record(c), frame(20, '\x33');
    run.Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(record.data()), record.size());
    EXPECT_TRUE(run.Parser.Is_Accepted());
    EXPECT_TRUE(run.Parser.Raw_Frame_Mode);
    // After the record the parser has switched itself to raw frames, so this buffer has no packet
    // header. Fed before the record, the same bytes would be taken for the configuration.
    run.Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(frame.data()), frame.size());
    run.Parser.Finalize_Input();
    EXPECT_NE(run.Trace.find("MHADecoderConfigurationRecord"), std::string::npos);
    EXPECT_NE(run.Trace.find("mpegh3daFrame"), std::string::npos);
    EXPECT_EQ(run.Field(A, "Format_Profile"), "LC@L3");
}

TEST(Mpegh3da, OtherPacketTypesAreRead) {
    trelvox_test::Trace_On trace;
    // One flag and a 15-bit value make 16 bits. 1000 is below the all-ones value 32767 that would
    // open the 39-bit extension, so the packet is two bytes and the alignment adds nothing.
    Bit_Writer fullness;
    fullness.Flag(true);
    Escaped(fullness, 1000, 15, 39, 71);
    fullness.Align();
    Bit_Writer truncation;
    // Three leading bits and a 13-bit sample count fill two bytes exactly.
    truncation.Put(0b101, 3);
    truncation.Put(77, 13);
    Mh_Run run(Config_Packet(Basic()) + Packet(Packet_Marker, 0, "\x02") +
               Packet(Packet_Buffer_Info, 0, Text(fullness.Data)) +
               Packet(Packet_Truncation, 0, Text(truncation.Data)) + Packet(9, 0, "\x12\x34"));
    EXPECT_NE(run.Trace.find("Random access or Immediate playout marker"), std::string::npos);
    EXPECT_NE(Line_With(run.Trace, "mhas_buffer_fullness -").find("1000"), std::string::npos) << run.Trace;
    EXPECT_NE(Line_With(run.Trace, "nTruncSamples").find("77"), std::string::npos);
    // An empty "NOK" says that none of these packets was found faulty or left with an unexplained
    // rest.
    EXPECT_EQ(run.A_("NOK"), "");
}

// ---- Configuration ----

TEST(Mpegh3da, SamplingRates) {
    // Index 31 announces a rate written out in full, so both a common and an odd rate come through
    // unchanged. Index 13 has no rate and yields 0. The samples per frame do not depend on the
    // rate.
    const struct {
        unsigned Index, Rate;
        const char* Expected;
    } cases[] = {{3, 0, "48000"}, {13, 0, "0"}, {31, 48000, "48000"}, {31, 12345, "12345"}, {15, 0, "57600"}};
    for (const auto& k : cases) {
        Config c = Basic();
        c.Sampling_Index = k.Index;
        c.Sampling_Rate = k.Rate;
        Mh_Run run(Config_Packet(c) + Frame_Packet());
        EXPECT_EQ(run.A_("SamplingRate"), k.Expected) << k.Index;
        EXPECT_EQ(run.A_("SamplesPerFrame"), "1024");
    }
}

TEST(Mpegh3da, InvalidFrameLengthIndexIsRefused) {
    trelvox_test::Trace_On trace;
    Config bad = Basic();
    // With the refused configuration alone the stream is never accepted, even though a frame
    // follows. Acceptance therefore has to come after the check of this index.
    bad.Frame_Length_Index = 5;
    Mh_Run alone(Config_Packet(bad) + Frame_Packet());
    EXPECT_FALSE(alone.Parser.Is_Accepted());
    EXPECT_NE(alone.Trace.find("Invalid frame length index"), std::string::npos);
    // After a good configuration: accepted, "NOK", and no frame length from the refused index.
    Mh_Run later(Config_Packet(Basic()) + Config_Packet(bad) + Frame_Packet());
    EXPECT_TRUE(later.Parser.Is_Accepted());
    EXPECT_EQ(later.A_("NOK"), "NOK");
    EXPECT_EQ(later.A_("SamplesPerFrame"), "");
}

TEST(Mpegh3da, SymmetricPairIsCountedNotStored) {
    // Two speakers are declared but one record is written, since its pair flag stands for the
    // mirrored one. The azimuth is coded in steps of 5 degrees: 6 * 5 = 30. A reader that ignored
    // the flag would look for a second record and run into the bits that follow.
    Config c = Basic();
    c.Reference.Type = 2;
    Speaker left;
    left.Azimuth_Index = 6; // 30 degrees
    left.Azimuth_Direction = 1;
    left.Symmetric_Pair = true;
    c.Reference.Speakers = {left};
    c.Reference.Count = 2;
    Mh_Run run(Config_Packet(c) + Frame_Packet());
    const orbicle::Speaker_Config& layout = run.Parser.Reference_Layout;
    EXPECT_EQ(layout.numSpeakers, 2U);
    ASSERT_EQ(layout.Descriptions.size(), 1U);
    EXPECT_EQ(layout.Descriptions[0].Azimuth, 30);
    EXPECT_EQ(layout.Descriptions[0].AzimuthDirection, 1);
}

TEST(Mpegh3da, ChannelPairShiftChannelWidths) {
    // Bits read by a CPE configuration with qceIndex 1 and both shift indices set: core (4) + qce (2) + the two
    // shift flags and their channels.
    const struct {
        std::uint16_t Signals;
        unsigned Width;
    } cases[] = {{1, 0}, {2, 1}, {5, 3}, {9, 4}};
    // Channel numbers take just enough bits for the signal count: none for 1 signal, 1 bit for 2,
    // 3 for 5 and 4 for 9. With 5 signals the element is 4 + 2 + (1 + 3) + (1 + 3) = 14 bits,
    // which is 8 + 2 * 3.
    for (const auto& k : cases) {
        Bit_Writer bits;
        bits.Put(0, 4);
        bits.Put(1, 2);
        bits.Put(1, 1);
        bits.Put(0, k.Width);
        bits.Put(1, 1);
        bits.Put(0, k.Width);
        // Surplus bits behind the element. A reader that takes too many then shows up in
        // Consumed() instead of being stopped by the end of the data.
        bits.Put(0xFF, 8);
        Probe probe;
        // The signal count normally comes from the signal groups read earlier in the
        // configuration. Here it has to be set before the call, as the channel width depends on
        // it.
        probe.Signal_Counts = {k.Signals, 0, 0, 0};
        probe.Read_Bits_Of(bits);
        probe.mpegh3daChannelPairElementConfig(0);
        EXPECT_EQ(probe.Consumed(), 8U + 2 * k.Width) << k.Signals;
    }
}

TEST(Mpegh3da, ExtensionElementLengthChecks) {
    trelvox_test::Trace_On trace;
    // The extension follows the one element of Basic(), and its length is passed separately from
    // its bits, so a case can declare more bytes than its content needs. The run is returned by
    // pointer to keep its trace and fields available after the call.
    const auto run_with = [](unsigned type, const Bit_Writer& bits, unsigned length) {
        Config c = Basic();
        Element e;
        e.Type = Ext;
        e.Ext_Type = type;
        e.Ext_Config = bits;
        e.Ext_Length = length;
        c.Elements.push_back(e);
        return std::make_unique<Mh_Run>(Config_Packet(c) + Frame_Packet());
    };
    // OBJ_METADATA: lowDelayMetadataCoding, hasCoreLength (set), hasScreenRelativeObjects (clear), two flags = 5
    // bits, 3 zero bits left of one byte.
    Bit_Writer objects;
    objects.Put(0b01000, 5);
    auto padded = run_with(5, objects, 1);
    EXPECT_NE(Line_With(padded->Trace, "Padding").find("Padding"), std::string::npos) << padded->Trace;
    EXPECT_EQ(padded->A_("NOK"), "");
    // An unknown type of length 4 skips 32 bits and leaves nothing.
    Bit_Writer unknown;
    unknown.Put(0xDEADBEEF, 32);
    auto reserved = run_with(15, unknown, 4);
    EXPECT_NE(Line_With(reserved->Trace, "reserved").find("reserved"), std::string::npos);
    EXPECT_EQ(reserved->A_("NOK"), "");
    EXPECT_EQ(Count_Of(reserved->Trace, "(Unknown)"), 0U);
    EXPECT_NE(padded->Trace.find("Element - EXT - OBJ_METADATA"), std::string::npos) << padded->Trace;
    // TCC: one 2-bit mode per SCE or CPE before it, then a byte of rest: "(Unknown)" and "NOK".
    Bit_Writer tcc;
    // One element precedes the extension, so 2 bits are read out of 2 bytes and 14 remain. The 3
    // zero bits left in the first case pass as padding; a rest of more than a byte does not.
    tcc.Put(0, 2);
    auto loose = run_with(10, tcc, 2);
    EXPECT_NE(loose->Trace.find("(Unknown)"), std::string::npos);
    EXPECT_EQ(loose->A_("NOK"), "NOK");
}

TEST(Mpegh3da, RepeatedConfigurationDescribesOneConfiguration) {
    Config c = Basic();
    c.Reference.Type = 1;
    // Three speakers and two groups are enough to expose a list that grows: 1000 repetitions
    // without a reset would leave 3000 and 2000 entries.
    c.Reference.Cicp_Speakers = {0, 1, 2};
    c.Groups = {Signal_Group{0, 3, false, {}}, Signal_Group{1, 8, false, {}}};
    std::string once = Config_Packet(c), stream;
    for (int i = 0; i < 1000; ++i)
        stream += once;
    Mh_Run single(once + Frame_Packet());
    Mh_Run many(stream + Frame_Packet());
    EXPECT_EQ(many.Parser.Reference_Layout.CICPspeakerIdxs.size(), 3U);
    EXPECT_EQ(many.Parser.Signal_Groups.size(), 2U);
    // The comparison starts at the audio stream because the part before it describes the file as a
    // whole, and the two inputs differ in length.
    const auto audio_part = [](const std::string& fields) { return fields.substr(fields.find("StreamKind: Audio")); };
    EXPECT_EQ(audio_part(many.All_Fields()), audio_part(single.All_Fields()));
}

// ---- Configuration extensions ----

TEST(Mpegh3da, ConfigurationExtensions) {
    trelvox_test::Trace_On trace;
    Config c = Basic();
    // The declared length of 3 bytes matches the bits written: 2 + 5 + 17 = 24. The matrix set is
    // passed over as "(Unknown)" in the trace, yet "NOK" stays empty, unlike the rest left by an
    // extension element.
    Config_Extension downmix{1, {}, 3};
    downmix.Bits.Put(1, 2);
    downmix.Bits.Put(0x1F, 5);
    downmix.Bits.Put(0x1FFFF, 17); // not read: the matrix set
    Config_Extension fill{0, {}, 2};
    fill.Bits.Put(0xA5A5, 16);
    Config_Extension compatible{7, {}, ~0u};
    // The first field holds the count less one, so 0 announces one indication. The next four bits
    // carry nothing the test checks, and the last eight are the profile level 14, LC@L4, which is
    // listed after the configuration's own 13, LC@L3.
    compatible.Bits.Put(0, 4);
    compatible.Bits.Put(0, 4);
    compatible.Bits.Put(14, 8);
    c.Profile = 13;
    c.Extensions = {downmix, fill, compatible};
    Mh_Run run(Config_Packet(c) + Frame_Packet());
    EXPECT_NE(run.Trace.find("DownmixMatrixSet - TODO"), std::string::npos);
    EXPECT_NE(run.Trace.find("(Unknown)"), std::string::npos);
    EXPECT_EQ(run.A_("NOK"), "");
    EXPECT_EQ(Count_Of(run.Trace, "fill_byte"), 2U);
    EXPECT_EQ(run.Parser.Compatible_Set_Indications, (std::vector<std::uint8_t>{14}));
    EXPECT_EQ(run.A_("Format_Profile"), "LC@L3, LC@L4");
}

TEST(Mpegh3da, LoudnessExtensionEndingEarlyIsPadding) {
    trelvox_test::Trace_On trace;
    Config c = Basic();
    Config_Extension loudness{2, {}, ~0u};
    loudness.Bits.Put(1, 6); // loudnessInfoCount
    loudness.Bits.Put(0, 2); // loudnessInfoType 0
    usac_writer::Loudness_Info info;
    info.Sample_Peak = 100;
    info.Measurements = {{1, 100}};
    Bit_Writer entry;
    usac_writer::Loudness_Info_Bits(entry, info);
    Append(loudness.Bits, entry);
    loudness.Bits.Put(0, 2); // loudnessInfoAlbumPresent, loudnessInfoSetExtensionPresent
    // Guards the premise of the test. If the loudness writer's layout changed so that the content
    // ended on a byte boundary, no padding would be left and the checks below would prove nothing.
    ASSERT_EQ(loudness.Bits.Used % 8, 3U) << "the content ends 5 bits before its last byte";
    c.Extensions = {loudness};
    Mh_Run run(Config_Packet(c) + Frame_Packet());
    EXPECT_NE(Line_With(run.Trace, "Padding").find("Padding"), std::string::npos) << run.Trace;
    EXPECT_EQ(run.A_("NOK"), "");
    EXPECT_NE(run.A_("Loudness_Count"), "");
}

// ---- Audio scene information ----

TEST(Mpegh3da, AuxiliaryStreamReadsOnlyTheOffsets) {
    Scene s;
    s.Main = false;
    Probe probe;
    Bit_Writer bits;
    Scene_Info(bits, s);
    probe.Read_Bits_Of(bits);
    probe.mae_AudioSceneInfo();
    // One bit says that this is not the main stream, and 14 bits of offsets follow. A count of 15
    // shows that no group list was looked for.
    EXPECT_EQ(probe.Consumed(), 15U);
    EXPECT_EQ(probe.mae_isMainStream, 0);
    // The same scene inside a packet, to check that the flag read by the element reader reaches
    // the Type field.
    Mh_Run run(Config_Packet(Basic()) + Scene_Packet(s) + Frame_Packet());
    EXPECT_EQ(run.A_("Type"), "Auxiliary");
}

TEST(Mpegh3da, SceneDataSets) {
    trelvox_test::Trace_On trace;
    Scene s;
    // The first group's members pass 127, the largest number a 7-bit field can hold. They have to
    // be counted on to 128 and kept in eight bits, not wrapped to 0.
    s.Groups = {Group{1, true, false, {126, 127, 128}, true}, Group{2, false, false, {3}, false}};
    // Group 1 gets two content entries and the later one wins: "fra" and kind 3, shown as Music.
    // In the descriptions below, group 2 names "eng" twice and likewise keeps the later text.
    Data_Set content{2, Content_Bits({{1, 2, "eng"}, {1, 3, "fra"}}), ~0u};
    Data_Set descriptions{
        0, Description_Bits(0, {{1, {{"eng", "First"}, {"deu", "Erste"}}}, {2, {{"eng", "a"}, {"eng", "b"}}}}), ~0u};
    // The length decides over the coded count. After 5 bits, 59 of the 64 remain, and two
    // conditions of 22 bits fit, leaving 15. That is why the upper loudness value is seen twice,
    // the count is marked as an error and a rest remains.
    Data_Set drc_ui{6, {}, 8};
    drc_ui.Bits.Put(0, 2);
    drc_ui.Bits.Put(1, 3); // coded count 1; the length holds 2
    Data_Set reserved{12, {}, 3};
    reserved.Bits.Put(0xABCDEF, 24);
    s.Data = {content, descriptions, drc_ui, reserved};
    Mh_Run run(Config_Packet(Basic()) + Scene_Packet(s) + Frame_Packet());
    // Despite its name this is the parser of the full run, not a Probe: the sets were read from a
    // packet on the ordinary path.
    const File_Mpegh3da& probe = run.Parser;
    ASSERT_EQ(probe.Groups.size(), 2U);
    EXPECT_EQ(probe.Groups[0].MemberIDs, (std::vector<std::uint8_t>{126, 127, 128}));
    EXPECT_EQ(probe.Groups[0].Language, "fra");
    EXPECT_EQ(probe.Groups[0].ContentKind, 3);
    EXPECT_EQ(probe.Groups[0].Descriptions.size(), 2U);
    EXPECT_EQ(probe.Groups[0].Descriptions.at("deu"), "Erste");
    ASSERT_EQ(probe.Groups[1].Descriptions.size(), 1U);
    EXPECT_EQ(probe.Groups[1].Descriptions.at("eng"), "b");
    EXPECT_EQ(Count_Of(run.Trace, "bsTargetLoudnessValueUpper"), 2U);
    EXPECT_NE(Line_With(run.Trace, "bsNumTargetLoudnessConditions").find("Error"), std::string::npos) << run.Trace;
    EXPECT_EQ(run.A_("NOK"), "NOK") << "the user-interface set leaves 15 bits of its 64";
    EXPECT_EQ(run.A_("Group0 Language"), "fra");
    EXPECT_EQ(run.A_("Group0 Kind"), "Music");
    EXPECT_NE(Line_With(run.Trace, "0xABCDEF").find("(24 bits)"), std::string::npos) << run.Trace;
}

// Counts beyond the bits of the scene: the groups, switch groups and presets end with the last whole one, none
// made up for the bits that are not there.
TEST(Mpegh3da, SceneCountsBeyondTheDataDeclareOnlyWholeEntries) {
    struct Row {
        const char* Case;
        unsigned Groups, Switch_Groups, Presets; // counts written; the records are those of Whole
        std::size_t Whole_Groups, Whole_Switch_Groups, Whole_Presets;
    };
    // Each row overstates one count. The lists before it are written in full, so the reader
    // reaches the bad count in step with the data.
    const Row rows[] = {
        {"groups", 100, 0, 0, 2, 0, 0},
        {"switch groups", 2, 30, 0, 2, 1, 0},
        {"presets", 2, 1, 31, 2, 1, 1},
    };
    for (const Row& row : rows) {
        Bit_Writer bits;
        bits.Flag(true);  // mae_isMainStream
        bits.Flag(false); // no mae_audioSceneInfoID
        bits.Put(row.Groups, 7);
        // At most two groups are written, whatever the count says. With 100 declared, 1 + 1 + 7 +
        // 2 * 26 = 61 bits are used and 3 remain after alignment, too few for a third group of 26
        // bits.
        for (unsigned k = 0; k < std::min(row.Groups, 2u); ++k) {
            bits.Put(k + 1, 7);
            bits.Put(0, 4); // not allowed, no default, no interactivity
            bits.Put(0, 7); // one member
            bits.Flag(false);
            bits.Put(k, 7);
        }
        // Skipped when 100 groups are declared, as the reader would take these bits for a third
        // group and not for switch groups.
        if (row.Groups == 2) {
            bits.Put(row.Switch_Groups, 5);
            bits.Put(1, 5);   // switch group 0's id
            bits.Flag(false); // not allowed
            bits.Put(0, 5);   // one member
            bits.Put(1, 7);
            bits.Put(1, 7);
        }
        if (row.Presets) {
            bits.Put(row.Presets, 5);
            bits.Put(0, 5); // preset 0
            bits.Put(1, 5);
            bits.Put(0, 4); // one condition
            bits.Put(1, 7);
            bits.Put(0, 1);
        }
        // Alignment leaves a few zero bits at the end, 5 in the second row. They look like the
        // start of another entry, which must not be stored from them.
        bits.Align();
        Mh_Run run(Config_Packet(Basic()) + Packet(Packet_Scene, 0, Text(bits.Data)) + Frame_Packet());
        EXPECT_EQ(run.Parser.Groups.size(), row.Whole_Groups) << row.Case;
        EXPECT_EQ(run.Parser.Switch_Groups.size(), row.Whole_Switch_Groups) << row.Case;
        EXPECT_EQ(run.Parser.Group_Presets.size(), row.Whole_Presets) << row.Case;
        // Positions in field names start at zero, so "Group2" would be a third group, which no row
        // contains in full.
        EXPECT_EQ(run.A_("Group2"), "") << row.Case;
    }
}

// ---- Loudness and DRC ----

TEST(Mpegh3da, DrcInstructionTypesAndLaterTextWins) {
    // A version 0 drcInstructionsUniDrc without channels: drcSetId 1, no downmix, the effect, no other part.
    const auto instruction = [](Bit_Writer& bits, unsigned effect) {
        bits.Put(1, 6); // drcSetId
        bits.Put(0, 4); // drcLocation
        bits.Put(0, 7); // downmixId
        bits.Put(0, 1); // additionalDownmixIdPresent
        bits.Put(effect, 16);
        bits.Put(0,
                 4); // limiterPeakTargetPresent, drcSetTargetLoudnessPresent, dependsOnDrcSetPresent, noIndependentUse
    };
    // Counts precede the instructions, so the number written has to include the optional type 0
    // one. The type is a prefix code: a single 0 bit for type 0, two bits for the others. Type 3
    // is followed by a 5-bit preset id.
    const auto config = [&](const std::vector<std::pair<unsigned, unsigned>>& presets_and_effects, bool type0) {
        Bit_Writer bits;
        bits.Put(0, 3); // drcCoefficientsUniDrcCount
        bits.Put(presets_and_effects.size() + (type0 ? 1 : 0), 6);
        bits.Put(0, 7); // baseChannelCount
        if (type0) {
            bits.Put(0, 1); // drcInstructionsType 0, one bit
            instruction(bits, 1);
        }
        for (const auto& [preset, effect] : presets_and_effects) {
            bits.Put(3, 2);
            bits.Put(preset, 5);
            instruction(bits, effect);
        }
        bits.Put(0, 2); // no extension, no loudness set
        return bits;
    };
    Probe probe;
    // Preset 4 gets two instructions with the same set and downmix but different effects. They
    // share a key, so one entry is expected, holding the later text.
    const Bit_Writer both = config({{4, 1}, {4, 2}}, true);
    probe.Read_Bits_Of(both);
    probe.mpegh3daUniDrcConfig();
    // 16 bits of counts, 1 + 38 for type 0, 2 * (2 + 5 + 38) for the preset and 2 at the end make
    // 147. A type read with the wrong width would already fail here.
    EXPECT_EQ(probe.Consumed(), both.Used);
    ASSERT_EQ(probe.Drc_Instructions[0].count(0), 1U);
    ASSERT_EQ(probe.Drc_Instructions[3].count(4), 1U);
    ASSERT_EQ(probe.Drc_Instructions[3].at(4).size(), 1U);
    // A second probe reads the later instruction alone and provides the expected text, so the test
    // need not spell it out.
    Probe later;
    const Bit_Writer second = config({{4, 2}}, false);
    later.Read_Bits_Of(second);
    later.mpegh3daUniDrcConfig();
    EXPECT_EQ(probe.Drc_Instructions[3].at(4).begin()->second, later.Drc_Instructions[3].at(4).begin()->second);
    // Confirms that the two effects do give different texts. Without this the equality above would
    // hold whichever instruction had won.
    EXPECT_NE(probe.Drc_Instructions[3].at(4).begin()->second, probe.Drc_Instructions[0].at(0).begin()->second);
    probe.Fill();
    EXPECT_EQ(probe.Audio("TEMP_drcCoefficientsUniDrcCount"), "0");
    // The count without a prefix covers the stream's own set only; the instruction of preset 4 is
    // not added to it.
    EXPECT_EQ(probe.Audio("DrcSets_Count"), "1");
}

TEST(Mpegh3da, LoudnessSetWithoutEntriesGoesToTheAlbumFlag) {
    trelvox_test::Trace_On trace;
    Probe probe;
    Bit_Writer bits;
    // No ordinary entry but one album entry. The store must create its record for the album alone,
    // with the ordinary list left empty.
    bits.Put(0, 6); // loudnessInfoCount
    bits.Put(1, 1); // loudnessInfoAlbumPresent
    bits.Put(1, 6); // loudnessInfoAlbumCount
    usac_writer::Loudness_Info info;
    info.Measurements = {{2, 90}};
    usac_writer::Loudness_Info_Bits(bits, info);
    bits.Put(0, 1); // loudnessInfoSetExtensionPresent
    probe.Read_Bits_Of(bits);
    probe.mpegh3daLoudnessInfoSet();
    EXPECT_EQ(probe.Consumed(), bits.Used);
    // ASSERT, because the at(0) calls below would throw if the record were missing.
    ASSERT_EQ(probe.Loudness_Infos[0].count(0), 1U);
    EXPECT_EQ(probe.Loudness_Infos[0].at(0).Album.size(), 1U);
    EXPECT_TRUE(probe.Loudness_Infos[0].at(0).Infos.empty());
}

TEST(Mpegh3da, LoudnessAndDrcUnderTheirPrefixes) {
    // DRC instructions of the stream (type 0), of group 1 (type 2) and of preset 2 (type 3); loudness of the stream,
    // of group 1 (type 1) and of preset 2 (type 3).
    Bit_Writer drc;
    drc.Put(0, 3);
    drc.Put(3, 6);
    drc.Put(0, 7);
    // The lambda appends to the shared writer, so the order of the calls below is the order of the
    // bits. Each type and its id have to be written just before the instruction they belong to.
    const auto instruction = [&drc](unsigned effect) {
        drc.Put(1, 6);
        drc.Put(0, 4);
        drc.Put(0, 7);
        drc.Put(0, 1);
        drc.Put(effect, 16);
        drc.Put(0, 4);
    };
    drc.Put(0, 1);
    instruction(1);
    drc.Put(2, 2);
    drc.Put(1, 7);
    instruction(2);
    drc.Put(3, 2);
    drc.Put(2, 5);
    instruction(4);
    drc.Put(0, 2);
    Config c = Basic();
    Element uni_drc;
    uni_drc.Type = Ext;
    uni_drc.Ext_Type = 4;
    uni_drc.Ext_Config = drc;
    c.Elements.push_back(uni_drc);
    Config_Extension loudness{2, {}, ~0u};
    loudness.Bits.Put(3, 6);
    // Pairs of type and id, with -1 where the type has no id to write. A group id takes 7 bits and
    // a preset id 5, as in the DRC instructions above.
    const std::pair<unsigned, int> addresses[] = {{0, -1}, {1, 1}, {3, 2}};
    for (const auto& [type, id] : addresses) {
        loudness.Bits.Put(type, 2);
        if (id >= 0) loudness.Bits.Put(static_cast<unsigned>(id), type == 3 ? 5 : 7);
        usac_writer::Loudness_Info info;
        // The measured value varies with the type (100, 101, 103), so that the last check can tell
        // the stream's loudness from the group's.
        info.Measurements = {{1, 100 + type}};
        usac_writer::Loudness_Info_Bits(loudness.Bits, info);
    }
    loudness.Bits.Put(0, 2);
    c.Extensions = {loudness};
    Scene s;
    // Ids and positions differ on purpose: group id 1 and preset id 2 both stand first in their
    // lists. The fields are named by position, so loudness and DRC have to be matched by id and
    // then shown under Group0 and GroupPreset0.
    s.Groups = {Group{1, false, false, {0}, false}};
    s.Presets = {Preset{2, 1, {1}}};
    Mh_Run run(Config_Packet(c) + Scene_Packet(s) + Frame_Packet());
    for (const char* name : {"DrcSets_Count", "Group0 DrcSets_Count", "GroupPreset0 DrcSets_Count", "Loudness_Count",
                             "Group0 Loudness_Count", "GroupPreset0 Loudness_Count"})
        EXPECT_EQ(run.A_(name), "1") << name << "\n" << run.All_Fields();
    EXPECT_NE(run.A_("Loudness_Program"), run.A_("Group0 Loudness_Program"));
}

// ---- Fill ----

TEST(Mpegh3da, ReferenceLayoutFields) {
    // Nothing is set beyond the defaults, so this is the reference for the other tests: a change
    // to the writer's defaults shows up here first.
    Mh_Run run(Config_Packet(Basic()) + Frame_Packet());
    const std::pair<const char*, const char*> expected[] = {
        {"Format", "MPEG-H 3D Audio"},
        {"Format_Profile", "LC@L1"},
        {"Channel(s)", "6"},
        {"ChannelPositions", "Front: L C R, Side: L R, LFE"},
        {"ChannelPositions/String2", "3/2/0.1"},
        {"ChannelMode", "5.1"},
        {"SamplingRate", "48000"},
        {"SignalGroupCount", "1"},
        {"SignalGroup0 Channel(s)/String", "6 channels (5.1)"},
        {"SignalGroup0", "6 channels (5.1)"},
        {"SignalGroup0 Type", "Channels"},
    };
    for (const auto& [name, value] : expected)
        EXPECT_EQ(run.A_(name), value) << name << "\n" << run.All_Fields();
}

TEST(Mpegh3da, SignalGroupLayouts) {
    Config c = Basic();
    Layout stereo;
    stereo.Cicp_Layout = 2;
    // The first group has a stereo layout of its own, which must win over the six-channel
    // reference layout. The second holds 8 objects, so it gets a count of objects and no speaker
    // layout.
    c.Groups = {Signal_Group{0, 2, true, stereo}, Signal_Group{1, 8, false, {}}};
    Mh_Run run(Config_Packet(c) + Frame_Packet());
    EXPECT_EQ(run.A_("SignalGroup0 Channel(s)/String"), "2 channels");
    EXPECT_EQ(run.A_("SignalGroup1 NumberOfObjects"), "8");
    EXPECT_EQ(run.A_("SignalGroup1"), run.A_("SignalGroup1 NumberOfObjects/String"));
    EXPECT_EQ(run.A_("SignalGroup1 ChannelLayout"), "");

    Config flexible = Basic();
    flexible.Reference.Type = 2;
    Speaker left;
    // One speaker is given by its angle (index 6, 30 degrees to the left) and the other by its
    // number, so that a list mixing both forms is named in one field.
    left.Azimuth_Index = 6;
    left.Azimuth_Direction = 1;
    Speaker lfe;
    lfe.Cicp = 3;
    flexible.Reference.Speakers = {left, lfe};
    Mh_Run mixed(Config_Packet(flexible) + Frame_Packet());
    // rfind with position 0 can match only at the start, so this tests for a prefix. The name of
    // the second speaker is left open.
    EXPECT_EQ(mixed.A_("ChannelLayout").rfind("M_L030 ", 0), 0U) << mixed.A_("ChannelLayout");
    EXPECT_EQ(mixed.A_("Channel(s)"), "2");

    Config unknown = Basic();
    // A layout number without a known meaning is shown as it is. No channel count is derived from
    // it, which is better than a wrong one.
    unknown.Reference.Cicp_Layout = 40;
    Mh_Run coded(Config_Packet(unknown) + Frame_Packet());
    EXPECT_EQ(coded.A_("ChannelLayout"), "40");
    EXPECT_EQ(coded.A_("Channel(s)"), "");
}

TEST(Mpegh3da, LabelsAndScene) {
    Scene s;
    s.Id = 9;
    // Member 2 is a signal number counted across the signal groups below. Group 0 has signals 0
    // and 1, group 1 has 2 to 4, so the link goes to position 1, shown to the reader as 2.
    s.Groups = {Group{1, true, true, {2}, false}};
    // Refers to group 50, which the scene does not declare. The link fields have to stay empty
    // instead of pointing at some other group.
    s.Switch_Groups = {Switch_Group{1, true, false, {50}, 1}};
    s.Presets = {Preset{0, 1, {1}}, Preset{1, 3, {1}}};
    // The titles belong to preset id 1 and are written with English first. They come out ordered
    // by language code, "deu" before "eng", so the preset's own value is the German one.
    s.Data = {Data_Set{5, Description_Bits(5, {{1, {{"eng", "English"}, {"deu", "Deutsch"}}}}), ~0u}};
    Config c = Basic();
    c.Reference.Cicp_Layout = 2;
    c.Groups = {Signal_Group{0, 2, false, {}}, Signal_Group{1, 3, false, {}}};
    // Labels arrive as 3 and then 1 and are listed as "1 / 3", by value.
    Mh_Run run(Config_Packet(c, 3) + Scene_Packet(s) + Frame_Packet(1));
    const std::pair<const char*, const char*> expected[] = {
        {"Label", "1 / 3"},
        {"Label/String", "1 / 3 (Main)"},
        {"Type", "Main"},
        {"AudioSceneInfoID", "9"},
        {"GroupPreset0", "Yes"},
        {"GroupPreset0 Kind", "Integrated TV Loudspeaker"},
        {"GroupPreset1", "Deutsch"},
        {"GroupPreset1 Title", "(German) Deutsch / (English) English"},
        {"SwitchGroup0 LinkedTo_Group_Pos", ""},
        {"SwitchGroup0 LinkedTo_Group_Pos/String", ""},
        {"Group0 LinkedTo_SignalGroup_Pos", "1"},
        {"Group0 LinkedTo_SignalGroup_Pos/String", "2"},
        {"Group0 Allow", "Yes"},
        {"Group0 Default", "Yes"},
    };
    for (const auto& [name, value] : expected)
        EXPECT_EQ(run.A_(name), value) << name << "\n" << run.All_Fields();
}

// ---- Containers ----

TEST(Mpegh3da, Mp4Tracks) {
    using namespace trelvox_test;
    Config c = Basic();
    Mp4_Audio_Movie_Options mha;
    // With "mha1" the configuration sits in a box of the sample entry and the samples are bare
    // frames. The track can be described only if the box is passed on to the audio parser before
    // the samples.
    mha.Sample_Entry_Code = "mha1";
    mha.Sample_Entry_Boxes = Box("mhaC", Config_Record(c));
    mha.Samples = {std::string(30, '\x11'), std::string(30, '\x22')};
    Container_Run<orbicle::File_Mpeg4> raw;
    raw.Run(Make_Mp4_Audio_Movie(mha));
    EXPECT_EQ(raw.Field(A, "Format"), "MPEG-H 3D Audio") << raw.All_Fields();
    EXPECT_EQ(raw.Field(A, "ChannelPositions/String2"), "3/2/0.1") << raw.All_Fields();

    Mp4_Audio_Movie_Options mhm;
    mhm.Sample_Entry_Code = "mhm1";
    // With "mhm1" there is no configuration box: the samples consist of packets, and the
    // configuration is found in the first one. The second sample depends on it.
    mhm.Samples = {Config_Packet(c) + Frame_Packet(), Frame_Packet()};
    Container_Run<orbicle::File_Mpeg4> packets;
    packets.Run(Make_Mp4_Audio_Movie(mhm));
    EXPECT_EQ(packets.Field(A, "Format_Profile"), "LC@L1") << packets.All_Fields();
    EXPECT_EQ(packets.Field(A, "Channel(s)"), "6");
}

TEST(Mpegh3da, TransportAndProgramStreams) {
    using namespace ts_writer;
    // Each access unit repeats sync, configuration and frame, so a parser may start at any of
    // them.
    const std::string mhas = Packet(Packet_Sync, 0, "\xA5") + Config_Packet(Basic()) + Frame_Packet();
    Writer writer;
    // The association table sends program 1 to PID 0x100, where the map table declares stream type
    // 0x2D on PID 0x101. The tables go first, because the audio packets have no meaning until
    // their PID is known.
    writer.Sections(0, Long_Section(0x00, 1, 0, Pat_Body({{1, 0x100}})));
    writer.Sections(0x100, Long_Section(0x02, 1, 0, Pmt_Body(0x101, {{0x2D, 0x101, {}}})));
    // Time stamps advance by 1920 ticks, the length of one frame: 1024 samples at 48000 Hz on a
    // 90000 Hz clock.
    for (int i = 0; i < 4; ++i)
        writer.Pes(0x101, Pes_Packet(0xBD, mhas, 90000 + i * 1920));
    while (writer.Packet_Count() < 16) // enough packets for the stream to synchronise
        writer.Null_Packets(1);
    trelvox_test::Container_Run<orbicle::File_MpegTs> ts;
    ts.Run(writer.Bytes);
    EXPECT_EQ(ts.Field(A, "Format"), "MPEG-H 3D Audio") << ts.All_Fields();
    EXPECT_EQ(ts.Field(A, "ChannelPositions/String2"), "3/2/0.1") << ts.All_Fields();

    std::string ps;
    // The system header is written in the first pack only. The test adds no stream map, so the
    // audio is found through private stream 0xBD and its own packets.
    for (int i = 0; i < 4; ++i)
        ps += Pack_Header(i * 1920, 25200) + (i == 0 ? System_Header(1, 0, "\xBD") : std::string()) +
              Pes_Packet(0xBD, mhas, 90000 + i * 1920);
    // A padding packet: the file-header test waits for 768 bytes.
    ps += std::string("\x00\x00\x01\xBE\x04\x00", 6) + std::string(0x400, '\xFF') + std::string("\x00\x00\x01\xB9", 4);
    trelvox_test::Container_Run<orbicle::File_MpegPs> program;
    program.Run(ps);
    EXPECT_EQ(program.Field(A, "Format"), "MPEG-H 3D Audio") << program.All_Fields();
}

// ---- Bad input ----

TEST(Mpegh3da, HostileValuesEndCleanly) {
    // All-ones escaped values everywhere: the largest type, label and length, a buffer fullness of 15 + 39 + 71
    // ones.
    Bit_Writer ones;
    // Forty bytes of ones escape at every level of the packet header. There is no configuration in
    // them, so the stream must not be accepted.
    for (int i = 0; i < 40; ++i)
        ones.Put(0xFF, 8);
    Mh_Run all_ones(Text(ones.Data));
    EXPECT_FALSE(all_ones.Parser.Is_Accepted());

    Bit_Writer fullness;
    fullness.Flag(true);
    fullness.Put(0x7FFF, 15);
    fullness.Put((std::uint64_t(1) << 39) - 1, 39);
    // Written bit by bit, as 71 bits do not fit into one 64-bit value. The sum of the three parts
    // is beyond 64 bits as well.
    for (int i = 0; i < 71; ++i)
        fullness.Put(1, 1);
    fullness.Align();
    // A packet header built by hand to reach the largest label. The 2-bit and 8-bit parts are all
    // ones and each opens the next, so the label is 3 + 255 + 4294967295 = 4294967553, which needs
    // more than 32 bits.
    Bit_Writer label;
    label.Put(1, 3);
    label.Put(3, 2);
    label.Put(0xFF, 8);
    label.Put(0xFFFFFFFFu, 32);
    Escaped(label, Config_Bytes(Basic()).size(), 11, 24, 24);
    label.Align();
    Mh_Run big(Text(label.Data) + Config_Bytes(Basic()) + Packet(Packet_Buffer_Info, 0, Text(fullness.Data)) +
               Packet(Packet_Frame, 0, "x"));
    ASSERT_EQ(big.Parser.Packet_Labels.size(), 1U);
    EXPECT_EQ(*big.Parser.Packet_Labels.begin(), 3U + 255 + 0xFFFFFFFFull);

    // A packet longer than 16 MiB, and one longer than the file.
    Mh_Run huge(Config_Packet(Basic()) + [] {
        // The declared length is 0x2000000, or 32 MiB, and four bytes follow. The configuration
        // before it was complete, so the acceptance it brought has to stand.
        Bit_Writer header;
        Escaped(header, 0, 3, 8, 8);
        Escaped(header, 0, 2, 8, 32);
        Escaped(header, 0x2000000, 11, 24, 24);
        return Text(header.Data) + "tail";
    }());
    EXPECT_TRUE(huge.Parser.Is_Accepted());

    // A flood of distinct labels keeps at most 256 of them.
    std::string flood = Config_Packet(Basic());
    // 600 different labels on empty packets, more than twice what the set may hold. Without the
    // limit, memory would grow with the number of packets.
    for (unsigned i = 1; i <= 600; ++i)
        flood += Packet(0, i, "");
    Mh_Run labels(flood);
    EXPECT_EQ(labels.Parser.Packet_Labels.size(), File_Mpegh3da::Maximum_Packet_Labels);

    // Counts at their maximum: after a usable profile, rate and frame length, every bit set (a layout of type 3
    // with the largest speaker count, 32 signal groups of the largest signal count, the largest element count of
    // extension elements of the largest lengths).
    Mh_Run counts(Packet(Packet_Config, 0, std::string("\x0B\x19", 2) + std::string(300, '\xFF')) + Frame_Packet());
    // The group count is coded in 5 bits, so 32 is the most a single configuration can declare.
    // The scene's group count below has 7 bits, hence 127.
    EXPECT_LE(counts.Parser.Signal_Groups.size(), 32U);
    Mh_Run scene_counts(Config_Packet(Basic()) + Packet(Packet_Scene, 0, std::string(300, '\xFF')) + Frame_Packet());
    EXPECT_LE(scene_counts.Parser.Groups.size(), 127U);

    // Truncated configurations and scene information.
    const std::string config = Config_Bytes(Basic());
    Scene s;
    s.Groups = {Group{1, true, false, {1, 2, 3}, false}};
    s.Data = {Data_Set{0, Description_Bits(0, {{1, {{"eng", "Dialogue"}}}}), ~0u}};
    const std::string scene = Scene_Bytes(s);
    // Nothing is asserted in these two loops: a case passes if its constructor returns without a
    // crash, an exception or an endless loop. Cuts fall on every byte of the payload, while the
    // packet length is always that of the shortened data.
    for (std::size_t cut = 0; cut < config.size(); ++cut)
        Mh_Run truncated(Packet(Packet_Config, 0, config.substr(0, cut)) + Frame_Packet());
    for (std::size_t cut = 0; cut < scene.size(); ++cut)
        Mh_Run truncated(Config_Packet(Basic()) + Packet(Packet_Scene, 0, scene.substr(0, cut)) + Frame_Packet());
}

TEST(Mpegh3da, LoudnessStoreIsBounded) {
    // 70 configurations of 63 loudness entries each, every entry with a key of its own: the store keeps 4096.
    std::string stream;
    unsigned key = 0;
    // 70 * 63 = 4410 entries are offered, 314 more than the store accepts. 63 is the largest count
    // its 6-bit field can hold, so several configurations are needed to reach the limit.
    for (int packet = 0; packet < 70; ++packet) {
        Config c = Basic();
        Config_Extension loudness{2, {}, ~0u};
        loudness.Bits.Put(63, 6);
        // The key keeps counting from one packet to the next. If it started again at zero, later
        // entries would replace earlier ones and the store would stay at 63.
        for (int i = 0; i < 63; ++i, ++key) {
            loudness.Bits.Put(0, 2); // loudnessInfoType 0
            usac_writer::Loudness_Info info;
            // The low 6 bits of the key select the DRC set and the next 7 the downmix, giving 8192
            // different pairs. The last key, 4409, becomes set 57 and downmix 68.
            info.Drc_Set = key & 0x3F;
            info.Downmix = (key >> 6) & 0x7F;
            usac_writer::Loudness_Info_Bits(loudness.Bits, info);
        }
        loudness.Bits.Put(0, 2);
        c.Extensions = {loudness};
        stream += Config_Packet(c);
    }
    Mh_Run run(stream + Frame_Packet());
    EXPECT_EQ(run.Parser.Loudness_Infos[0].at(0).Infos.size(), File_Mpegh3da::Maximum_Loudness_Drc_Entries);
}

TEST(Mpegh3da, EscapedValuesSaturate) {
    Probe probe;
    Bit_Writer bits;
    for (int i = 0; i < 16; ++i)
        bits.Put(0xFF, 8);
    probe.Read_Bits_Of(bits);
    std::uint64_t wide = 0;
    // The three parts take 15 + 39 + 71 = 125 of the 128 bits. All of them have to be consumed
    // even though the result is held at its maximum, or whatever follows would be read from the
    // wrong place.
    probe.Read_Escaped_Value(wide, 15, 39, 71, "v");
    EXPECT_EQ(wide, ~std::uint64_t{0});
    EXPECT_EQ(probe.Consumed(), 125U);
    // Attaching the same bits again starts at the first one. The narrow value would be 3 + 255 +
    // 4294967295, which wraps to 257 in 32 bits; the maximum is expected instead.
    probe.Read_Bits_Of(bits);
    std::uint32_t narrow = 0;
    probe.Read_Escaped_Value(narrow, 2, 8, 32, "v");
    EXPECT_EQ(narrow, 0xFFFFFFFFu);
}

} // namespace mpegh3da_test
