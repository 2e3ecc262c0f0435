// IAMF: recognition, counts and durations, codec configurations, audio elements, mix presentations, parameter
// definitions and blocks, tags, and malformed streams.
#include "core/Orbicle_Internal.h"
#include "parsers/audio/iamf/File_Iamf.h"
#include "support/Iamf_Writer.h"
#include "support/Parser_Run.h"
#include "support/Scratch_Folder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace iamf_test {

using orbicle::StreamKind;
namespace w = iamf_writer;

// A asks for fields of the audio stream and G for those of the file as a whole. The split matters:
// a tag such as title is expected under G and must stay empty under A.
constexpr StreamKind A = StreamKind::Audio;
constexpr StreamKind G = StreamKind::General;

// The constructor parses the complete stream, so a finished object is only queried for results.
// Anything the parser needs set beforehand cannot be set through this type; a test with such a
// need builds the base Container_Run itself and calls Run later.
struct Iamf_Run : trelvox_test::Container_Run<orbicle::File_Iamf> {
    explicit Iamf_Run(const std::string& stream, float parse_speed = 1.0F) : Container_Run(parse_speed) { Run(stream); }
    // Plain substring search, so a short text also matches inside a longer name. An empty trace
    // returns false for any non-empty text, so a negative check says something only while a
    // Trace_On object is alive during the run.
    bool Traced(const char* text) const { return Trace.find(text) != std::string::npos; }
};

// Frames of the given substreams in turn, count in all.
std::string Frames(const std::vector<std::uint64_t>& substreams, std::size_t count, const std::string& payload = "ab") {
    // The count is the total and not a number per substream: substreams {0, 1} with count 1000
    // give 500 frames each. The list must not be empty, because its size is the divisor of the
    // modulo.
    std::string out;
    for (std::size_t i = 0; i < count; ++i)
        out += w::Audio_Frame(substreams[i % substreams.size()], payload);
    return out;
}

// ---------------------------------------------------------------------------------------------------------------
// Recognition and counts

TEST(IamfStream, Recognition) {
    // A valid descriptor follows each header, so the header alone decides whether the stream is
    // accepted.
    const std::string rest = w::Codec_Config(1, "Opus", 960, w::Opus_Decoder_Config());
    Iamf_Run trimmed(w::Sequence_Header(0, 1, "iamf", w::Obu_Flags{false, true, false}) + rest);
    EXPECT_FALSE(trimmed.Parser.Is_Accepted());
    // Only the last letter of the four-character code differs from a valid header.
    Iamf_Run wrong_code(w::Sequence_Header(0, 1, "iamx") + rest);
    EXPECT_FALSE(wrong_code.Parser.Is_Accepted());

    // The two profile numbers differ here, 0 and 2, and the name expected below belongs to the
    // second one.
    Iamf_Run extended(w::Sequence_Header(0, 2, "iamf", w::Obu_Flags{false, false, true}) + rest);
    ASSERT_TRUE(extended.Parser.Is_Accepted());
    // Checks the writer and not the parser. The OBU type fills the upper five bits and the flags
    // the lower three: 31 << 3 is 0xF8, and the extension flag in bit 0 makes it 0xF9.
    EXPECT_EQ(static_cast<std::uint8_t>(w::Sequence_Header(0, 2, "iamf", w::Obu_Flags{false, false, true})[0]), 0xF9);
    const std::pair<const char*, const char*> fields[] = {
        {"Format", "IAMF"}, {"Format_Commercial_IfAny", "Eclipsa Audio"}, {"Format_Profile", "Base-Enhanced Profile"}};
    for (const auto& [name, value] : fields)
        EXPECT_EQ(extended.Field(A, name), value) << name << "\n" << extended.All_Fields();
    EXPECT_EQ(extended.Field(G, "Format"), "IAMF");
    // A profile number without a name comes back as its decimal text.
    EXPECT_EQ(orbicle::Get_Iamf_Profile_Name(9).Encode_Utf8(), "9");
}

// The registry tries the parser on files (after the DV parser) and creates it by its name.
TEST(IamfStream, FoundByTheRegistry) {
    trelvox_test::Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    const std::string stream = w::Opus_Descriptors({0}) + Frames({0}, 3);
    // The plain sequence header takes 8 bytes: one for type and flags, one for the size, four for
    // the code and two for the profiles. Cutting them off and putting the flagged header in front
    // leaves the rest of the stream unchanged.
    const std::string trimmed = w::Sequence_Header(0, 1, "iamf", w::Obu_Flags{false, true, false}) + stream.substr(8);
    // Goes through a real file and the complete analysis, unlike Iamf_Run, which hands the bytes
    // straight to the parser. Each call has its own analysis object, so the first file leaves no
    // state for the second.
    const auto open = [&](const std::string& name, const std::string& bytes) {
        vosk::WideString path;
        path.Decode_Utf8(folder.Write(name, std::vector<std::uint8_t>(bytes.begin(), bytes.end())));
        orbicle::Orbicle_Internal analysis;
        analysis.Open_File(path);
        return analysis.Get_Field_By_Name(G, 0, u"Format").Encode_Utf8();
    };
    EXPECT_EQ(open("a.iamf", stream), "IAMF");
    // Only the absence of IAMF is required, so the check also holds if another parser takes the
    // file.
    EXPECT_NE(open("b.iamf", trimmed), "IAMF");
}

TEST(IamfStream, DurationAndCounts) {
    // 1000 frames over two substreams are 500 frames in time. 500 x 960 samples is 480000, which
    // at 48000 Hz lasts 10 s, or 10000 ms.
    const std::string stream = w::Opus_Descriptors({0, 1}) + Frames({0, 1}, 1000);
    Iamf_Run run(stream);
    EXPECT_EQ(run.Parser.Frame_Count, 1000U);
    EXPECT_EQ(run.Field(A, "SamplingRate"), "48000");
    EXPECT_EQ(run.Field(A, "Duration"), "10000");
    EXPECT_EQ(run.Field(A, "SamplingCount"), "480000");
    // The bit rate covers the complete stream, descriptors and OBU headers included, divided by
    // the 10 seconds.
    EXPECT_EQ(run.Field(A, "BitRate"), std::to_string(stream.size() * 8 / 10));
    EXPECT_EQ(run.Field(A, "NumberOfSubstreams"), "2");
    EXPECT_EQ(run.Field(A, "SamplesPerFrame"), "960");

    // A second configuration, in band or in the record, leaves the duration unknown; redundant copies do not count.
    const std::string second = w::Codec_Config(2, "Opus", 960, w::Opus_Decoder_Config());
    // The last argument marks the OBU as a redundant copy; the content equals that of
    // configuration 1.
    const std::string copy = w::Codec_Config(1, "Opus", 960, w::Opus_Decoder_Config(), true);
    Iamf_Run two(w::Opus_Descriptors({0, 1}) + second + Frames({0, 1}, 100));
    EXPECT_EQ(two.Field(A, "Duration"), "");
    EXPECT_EQ(two.Field(A, "SamplingCount"), "");
    // One copy comes before the frames and one after them, so neither position may raise the
    // count. 100 frames over two substreams are 50 x 960 = 48000 samples, or 1000 ms.
    Iamf_Run copies(w::Opus_Descriptors({0, 1}) + copy + Frames({0, 1}, 100) + copy);
    EXPECT_EQ(copies.Field(A, "Duration"), "1000");
    EXPECT_EQ(copies.Parser.Codec_Config_Count, 1U);
}

// Values derived by dividing by the rate or the sample count are not filled when either is 0; the configuration
// count does not wrap back to 1 after 256 configurations.
TEST(IamfStream, NoDurationFromZeroOrWrappedValues) {
    // Shared by both streams below. It refers to codec configuration 1 and substream 0, so
    // configuration 1 has to be in each stream.
    const std::string element = w::Audio_Element(10, 0, 1, {0}, {}, w::Channel_Based_Config({w::Channel_Layer{}}));
    Iamf_Run zero_rate(w::Sequence_Header() + w::Codec_Config(1, "ipcm", 64, w::Ipcm_Decoder_Config(1, 16, 0)) +
                       element + Frames({0}, 10));
    // The frames are still counted with a rate of 0; only the values that need the division stay
    // empty.
    EXPECT_EQ(zero_rate.Parser.Frame_Count, 10U);
    EXPECT_EQ(zero_rate.Field(A, "Duration"), "");
    EXPECT_EQ(zero_rate.Field(A, "BitRate"), "");

    std::string many = w::Sequence_Header();
    // 257 is the smallest count above 1 that an 8-bit counter would show as 1 (257 - 256), which
    // would look like a single configuration and bring the duration back.
    for (std::uint64_t id = 1; id <= 257; ++id)
        many += w::Codec_Config(id, "ipcm", 64, w::Ipcm_Decoder_Config(1, 16, 48000));
    Iamf_Run wrapped(many + element + Frames({0}, 10));
    // The counter stops at 255 and does not wrap, so it stays different from 1 and the duration
    // stays unknown.
    EXPECT_EQ(wrapped.Parser.Codec_Config_Count, 255U);
    EXPECT_EQ(wrapped.Field(A, "Duration"), "");
}

// With the trace on, the frames of an Opus substream go to the Opus parser of the configuration.
TEST(IamfStream, TracedFramesReachTheOpusParser) {
    trelvox_test::Trace_On trace;
    // Each payload makes the Opus parser write its mode line once, hence three matches for three
    // frames. The size check then shows that no frame was handed over with a length the parsers
    // disagree on.
    Iamf_Run run(w::Opus_Descriptors({0}) + Frames({0}, 3, std::string("\xFC\x01\x02", 3)));
    EXPECT_EQ(run.Parser.Frame_Count, 3U);
    EXPECT_EQ(trelvox_test::Count_Of(run.Trace, "CELT-only, FB, 20 ms"), 3U);
    EXPECT_FALSE(run.Traced("Size is wrong"));
}

TEST(IamfStream, QuickParseStopsAfterOneFramePerSubstream) {
    // The same kind of stream as in the other tests, but at a parse speed of 0.5, where the parser
    // need not read all 30 frames.
    Iamf_Run run(w::Opus_Descriptors({0, 1, 2}) + Frames({0, 1, 2}, 30), 0.5F);
    EXPECT_EQ(run.Parser.Frame_Limit, 3U);
    // The limit is one frame for each of the three substreams. The fourth frame is the one that
    // exceeds it, and it is counted before the parser finishes.
    EXPECT_EQ(run.Parser.Frame_Count, 4U);
    EXPECT_TRUE(run.Parser.Is_Finished());
}

TEST(IamfStream, SubstreamsObjectsAndTags) {
    // Two object-based elements of two objects each add up to the four objects expected below, so
    // the counts are summed over the elements and not overwritten by the last one.
    const std::string objects = w::Audio_Element(20, 2, 1, {5}, {}, w::Objects_Config(2)) +
                                w::Audio_Element(21, 2, 1, {6}, {}, w::Objects_Config(2));
    // Substreams 2 and 40 are in no audio element and become known only through their frames.
    // Substream 0 is already known and must not be counted again.
    const std::string stream = w::Opus_Descriptors({0, 1}) + objects + w::Tags_Metadata({{"title", "Tone"}}) +
                               w::Audio_Frame(2, "x") + w::Audio_Frame(40, "y") + w::Audio_Frame(0, "z");
    Iamf_Run run(stream);
    EXPECT_EQ(run.Field(A, "NumberOfSubstreams"), "6"); // 0, 1, 5, 6 from elements; 2 and 40 from frames
    EXPECT_EQ(run.Field(A, "NumberOfObjects"), "4");
    // Without a mix presentation the field holds "0" and is not left empty.
    EXPECT_EQ(run.Field(A, "NumberOfPresentations"), "0");
    EXPECT_EQ(run.Field(G, "title"), "Tone");
    EXPECT_EQ(run.Field(A, "title"), "");
}

// ---------------------------------------------------------------------------------------------------------------
// Codec configurations

TEST(IamfCodecConfig, DecoderConfigurations) {
    trelvox_test::Trace_On trace;
    const std::string head = w::Sequence_Header();
    // A codec configuration is tested together with an element that uses it. The layout is the
    // same in each stream, so differences in the fields come from the configuration.
    const auto element = [](std::uint64_t codec_config_id) {
        return w::Audio_Element(10, 0, codec_config_id, {0}, {}, w::Channel_Based_Config({w::Channel_Layer{}}));
    };

    Iamf_Run opus(head + w::Codec_Config(1, "Opus", 960, w::Opus_Decoder_Config()) + element(1));
    EXPECT_EQ(opus.Field(A, "Format"), "IAMF");
    EXPECT_EQ(opus.Field(A, "CodecID"), "Opus");
    EXPECT_EQ(opus.Field(A, "SamplingRate"), "48000");
    // The channel count of the codec's own header is not reported as that of the IAMF stream,
    // where several substreams may make up the sound. The FLAC case below checks the same.
    EXPECT_EQ(opus.Field(A, "Channel(s)"), "");

    // The third argument sets the channel mapping family to 1. The header is then refused with a
    // message in the trace, and its sampling rate does not reach the fields.
    Iamf_Run family1(head + w::Codec_Config(1, "Opus", 960, w::Opus_Decoder_Config(4, 48000, 1)) + element(1));
    EXPECT_TRUE(family1.Traced("Opus ID Header does not conform with ChannelMappingFamily = 0 when in IAMF"));
    EXPECT_EQ(family1.Field(A, "SamplingRate"), "");

    Iamf_Run flac(head + w::Codec_Config(1, "fLaC", 4096, w::Flac_Decoder_Config(44100, 2)) + element(1));
    EXPECT_EQ(flac.Field(A, "CodecID"), "fLaC");
    EXPECT_EQ(flac.Field(A, "SamplingRate"), "44100");
    EXPECT_EQ(flac.Field(A, "BitDepth"), "16");
    EXPECT_EQ(flac.Field(A, "Channel(s)"), "");

    // The first argument is the byte order flag: 1 gives Little here, while the mixed stream below
    // passes 0 and gets Big. Sample size and rate follow.
    Iamf_Run lpcm(head + w::Codec_Config(1, "ipcm", 64, w::Ipcm_Decoder_Config(1, 24, 48000)) + element(1));
    EXPECT_EQ(lpcm.Field(A, "Format_Settings_Endianness"), "Little");
    EXPECT_EQ(lpcm.Field(A, "BitDepth"), "24");
    EXPECT_EQ(lpcm.Field(A, "SamplingRate"), "48000");
    EXPECT_EQ(lpcm.Field(A, "SamplesPerFrame"), "64");

    Iamf_Run aac(head + w::Codec_Config(1, "mp4a", 1024, w::Mp4a_Decoder_Config()) + element(1));
    // rfind with position 0 is a prefix test, so the identifier may carry further parts after
    // "mp4a".
    EXPECT_EQ(aac.Field(A, "CodecID").rfind("mp4a", 0), 0U) << aac.Field(A, "CodecID");
    EXPECT_EQ(aac.Field(A, "SamplingRate"), "48000") << aac.All_Fields();

    // Two codecs: both identifiers, the first configuration's stream and frame size.
    Iamf_Run mixed(head + w::Codec_Config(1, "ipcm", 64, w::Ipcm_Decoder_Config(0, 16, 32000)) +
                   w::Codec_Config(2, "Opus", 960, w::Opus_Decoder_Config()) + element(1));
    // The identifiers are joined in stream order. Frame size and byte order are single values and
    // stay with configuration 1, even though a second configuration follows.
    EXPECT_EQ(mixed.Field(A, "CodecID"), "ipcm / Opus");
    EXPECT_EQ(mixed.Field(A, "SamplesPerFrame"), "64");
    EXPECT_EQ(mixed.Field(A, "Format_Settings_Endianness"), "Big");
    EXPECT_EQ(mixed.Parser.Codec_Map.size(), 2U);
}

TEST(IamfCodecConfig, AudioElementForms) {
    trelvox_test::Trace_On trace;
    const std::string head = w::Sequence_Header() + w::Codec_Config(1, "Opus", 960, w::Opus_Decoder_Config());
    // Two layers, the second with a recon gain; a later channel-based element replaces the list.
    w::Channel_Layer second;
    // Layout 2 is the one whose name, 5.1ch, is looked for in the trace. The first layer keeps the
    // writer's defaults, so only the second carries the gain flags.
    second.Layout = 2;
    second.Recon_Gain = true;
    second.Output_Gain = true;
    Iamf_Run layers(head +
                    w::Audio_Element(10, 0, 1, {0, 1}, {}, w::Channel_Based_Config({w::Channel_Layer{}, second})));
    EXPECT_EQ(layers.Parser.Layer_Count, 2U);
    // One entry per layer, in layer order. A recon-gain parameter block is read with the help of
    // this list, since only layers marked true have gains in it.
    EXPECT_EQ(layers.Parser.Recon_Gain_Flags, (std::vector<bool>{false, true}));
    EXPECT_TRUE(layers.Traced("5.1ch"));

    // Four channels give mapping entries 0 to 3, so finding the entry with index 3 shows that the
    // list was read to its end.
    Iamf_Run scene(head + w::Audio_Element(11, 1, 1, {0}, {}, w::Scene_Mono_Config(4)));
    EXPECT_TRUE(scene.Traced("channel_mapping[3]"));
    // The same bytes at a parse speed of 0.5: the mapping entries are no longer traced one by one.
    Iamf_Run scene_quick(head + w::Audio_Element(11, 1, 1, {0}, {}, w::Scene_Mono_Config(4)), 0.5F);
    EXPECT_FALSE(scene_quick.Traced("channel_mapping[3]"));

    // Definitions an audio element may not hold end its body.
    Iamf_Run mix_gain(head + w::Audio_Element(12, 0, 1, {0}, {{0, w::Mix_Gain_Definition({})}},
                                              w::Channel_Based_Config({w::Channel_Layer{}})));
    EXPECT_TRUE(mix_gain.Traced("PARAMETER_DEFINITION_MIX_GAIN SHALL NOT be present in Audio Element OBU"));
    // The first number of each pair is the parameter type: 0 was the mix gain, 3 is refused here.
    // The element needs no layer configuration, because its body ends at the refused type.
    Iamf_Run polar(head + w::Audio_Element(12, 0, 1, {0}, {{3, std::string(8, '\0')}}, ""));
    EXPECT_TRUE(polar.Traced("PARAMETER_DEFINITION_POLAR/CART SHALL NOT be present in Audio Element OBU"));
}

// ---------------------------------------------------------------------------------------------------------------
// Parameters and mix presentations

// A channel-based element of two layers (recon gain on the second) with a recon-gain definition of the given id.
std::string Recon_Element(std::uint64_t parameter_id) {
    // Only the id is set; the other values stay at the writer's defaults. Callers use the same id
    // for the parameter block that is to find this definition.
    w::Param_Definition d;
    d.Id = parameter_id;
    w::Channel_Layer second;
    second.Recon_Gain = true;
    // Type 2 marks the definition as recon gain. Definitions come before the layers in the
    // element, so the parser learns which layers have gains only after it has read the definition.
    return w::Audio_Element(10, 0, 1, {0, 1}, {{2, w::Param_Definition_Bytes(d)}},
                            w::Channel_Based_Config({w::Channel_Layer{}, second}));
}

// A parameter block cannot be read without earlier state: its id leads to a definition, the
// definition gives the type and the number of subblocks, and for recon gains the layer list says
// which layers are present. The cases below take these steps one after the other.
TEST(IamfParameters, BlocksAndDefinitions) {
    trelvox_test::Trace_On trace;
    const std::string head = w::Sequence_Header() + w::Codec_Config(1, "Opus", 960, w::Opus_Decoder_Config());
    // recon_gain_flags with bits 0 and 2: two gains, for the second layer only.
    const std::string recon_block = w::Parameter_Block(7, w::Leb(5) + "\x10\x20");
    // The same block comes twice, before and after the element that defines id 7. The first one
    // finds no definition and is only reported; the second one is read.
    Iamf_Run early(head + recon_block + Recon_Element(7) + recon_block);
    EXPECT_EQ(early.Parser.Count_Streams(A), 1U);
    EXPECT_EQ(trelvox_test::Count_Of(
                  early.Trace, "parameter_id is not found in any OBU_IA_Audio_Element or OBU_IA_Mix_Presentation"),
              1U);
    // Two conditions meet in this single match: the unknown block was not read, and in the known
    // one the layer without recon gain was passed over.
    EXPECT_EQ(trelvox_test::Count_Of(early.Trace, "recon_gain_flags"), 1U);
    // The body is three bytes long: 5 is binary 101, so one byte of flags is followed by two
    // gains. A wrong number of gains would not use up the body exactly.
    EXPECT_EQ(trelvox_test::Count_Of(early.Trace, "Size is wrong"), 0U);

    // The mix presentation defines the element and output mix gains (one subblock of 960 each).
    Iamf_Run gain(head + Recon_Element(7) + w::Mix_Presentation(1, {10}, 29) +
                  w::Parameter_Block(29, w::Step_Gain(-256)));
    // The id passed to the writer goes to one of the two gains and the next id, 30, to the other.
    // This is an assertion because at(29) below throws if the id is not there.
    ASSERT_EQ(gain.Parser.Param_Definitions.count(29), 1U);
    EXPECT_EQ(gain.Parser.Param_Definitions.count(30), 1U);
    EXPECT_EQ(gain.Parser.Param_Definitions.at(29).Parameter_Type, 0U);
    EXPECT_EQ(gain.Parser.Param_Definitions.at(29).Num_Subblocks, 1U);
    EXPECT_TRUE(gain.Traced("start_point_value"));
    EXPECT_FALSE(gain.Traced("Size is wrong"));
    EXPECT_EQ(gain.Field(A, "NumberOfPresentations"), "1");

    // A definition in mode 0 with duration 1000 and constant subblocks of 300: 4 subblocks; a second definition of
    // the id is read but does not replace it.
    w::Param_Definition mode0;
    // The subblock count is rounded up: 1000 is split into 300, 300, 300 and a last one of 100,
    // which makes four.
    mode0.Id = 40;
    mode0.Duration = 1000;
    mode0.Constant_Subblock_Duration = 300;
    w::Param_Definition replacing = mode0;
    // With 1000 as the subblock duration there would be one subblock instead of four, so the
    // checks below notice it if this definition takes the place of the first.
    replacing.Constant_Subblock_Duration = 1000;
    // The two bytes are the default demixing data that follow the common part of the definition.
    // The length is given because a string built from the bare literal would end at its first zero
    // byte and be empty.
    const std::string demixing = w::Param_Definition_Bytes(mode0) + std::string("\0\0", 2);
    const std::string demixing_again = w::Param_Definition_Bytes(replacing) + std::string("\0\0", 2);
    Iamf_Run subblocks(head +
                       w::Audio_Element(12, 0, 1, {0}, {{1, demixing}, {1, demixing_again}},
                                        w::Channel_Based_Config({w::Channel_Layer{}})) +
                       w::Parameter_Block(40, std::string(4, '\0')));
    ASSERT_EQ(subblocks.Parser.Param_Definitions.count(40), 1U);
    // 300 is the value of the first definition, so the earlier one was kept.
    EXPECT_EQ(subblocks.Parser.Param_Definitions.at(40).Constant_Subblock_Duration, 300U);
    EXPECT_EQ(subblocks.Parser.Param_Definitions.at(40).Num_Subblocks, 4U);
    // Four subblocks, and the two definitions' "default_demixing_info_parameter_data".
    EXPECT_EQ(trelvox_test::Count_Of(subblocks.Trace, "demixing_info_parameter_data"), 6U);
    EXPECT_EQ(trelvox_test::Count_Of(subblocks.Trace, "Size is wrong"), 0U);
}

TEST(IamfParameters, ReconGainBeforeAnyChannelElementReadsNothing) {
    trelvox_test::Trace_On trace;
    // The definition belongs to an object-based element, so the block finds its id but there is no
    // layer list. With no layer to read for, the empty body is correct and no size error may
    // appear.
    w::Param_Definition d;
    d.Id = 8;
    const std::string stream =
        w::Sequence_Header() + w::Codec_Config(1, "Opus", 960, w::Opus_Decoder_Config()) +
        w::Audio_Element(10, 2, 1, {0}, {{2, w::Param_Definition_Bytes(d)}}, w::Objects_Config(1)) +
        w::Parameter_Block(8, "");
    Iamf_Run run(stream);
    EXPECT_EQ(trelvox_test::Count_Of(run.Trace, "recon_gain_flags"), 0U);
    EXPECT_EQ(trelvox_test::Count_Of(run.Trace, "Size is wrong"), 0U);
}

// The loudness type is a set of bits that decides which parts follow. The lowest two bits add
// parts of known layout, while the case with bit 3 puts a size in front of its data.
TEST(IamfMixPresentation, LoudnessInfoTypes) {
    trelvox_test::Trace_On trace;
    const std::string head = w::Sequence_Header() + w::Codec_Config(1, "Opus", 960, w::Opus_Decoder_Config()) +
                             w::Audio_Element(10, 0, 1, {0}, {}, w::Channel_Based_Config({w::Channel_Layer{}}));
    // 0x03: true peak, then one anchor; no info_type_size.
    const std::string peak_and_anchor = w::U16(0xFE00) + w::U8(1) + w::U8(1) + w::U16(0xE800);
    // 0x03 sets bits 0 and 1, so the six bytes are read as two for the peak, one for the anchor
    // count, and one plus two for the single anchor.
    Iamf_Run both(head + w::Mix_Presentation(1, {10}, 100, 0x03, peak_and_anchor));
    EXPECT_TRUE(both.Traced("TRUE_PEAK, ANCHORED_LOUDNESS"));
    EXPECT_TRUE(both.Traced("num_anchored_loudness"));
    EXPECT_FALSE(both.Traced("info_type_size"));
    EXPECT_FALSE(both.Traced("Size is wrong"));

    // 0x08: info_type_size and a momentary-loudness definition (one bin pair: two counts).
    w::Param_Definition m;
    m.Id = 200;
    const std::string momentary = w::Param_Definition_Bytes(m) + w::U16(0x0000) + w::Leb(3) + w::Leb(4);
    // The size is taken from the finished bytes, so it matches the definition, the two-byte field
    // and the two counts after it.
    Iamf_Run moment(head + w::Mix_Presentation(1, {10}, 100, 0x08, w::Leb(momentary.size()) + momentary));
    EXPECT_TRUE(moment.Traced("info_type_size"));
    EXPECT_TRUE(moment.Traced("momentary_loudness_param_definition"));
    EXPECT_FALSE(moment.Traced("Size is wrong"));
    // A definition found inside loudness data is stored in the same map as those of audio elements
    // and gains, so parameter blocks can find it by its id.
    EXPECT_EQ(moment.Parser.Param_Definitions.count(200), 1U);
    EXPECT_EQ(moment.Parser.Param_Definitions.at(200).Parameter_Type, 9U);

    // Optional fields: the tags and the optional fields are read.
    Iamf_Run optional(head + w::Mix_Presentation(1, {10}, 100, 0, {}, w::Obu_Flags{false, true, false}));
    // The second flag is the bit that means trimming in the sequence header tests; in a mix
    // presentation it announces optional fields.
    EXPECT_TRUE(optional.Traced("mix_presentation_optional_fields"));
    EXPECT_FALSE(optional.Traced("Size is wrong"));
    Iamf_Run plain(head + w::Mix_Presentation(1, {10}, 100));
    EXPECT_FALSE(plain.Traced("mix_presentation_tags"));
}

TEST(IamfMixPresentation, CountsLargerThanTheObuRejectBeforeAcceptance) {
    // Before the sequence header the parser is not accepted: a count beyond the OBU rejects it.
    const std::string codec = w::Codec_Config(1, "Opus", 960, w::Opus_Decoder_Config());
    // The body ends right after the count: 1000 substream ids are announced and none follows. The
    // next line does the same with 500 labels.
    const std::string huge_substreams = w::Obu(w::Audio_Element_Type, w::Leb(10) + w::U8(0) + w::Leb(1) + w::Leb(1000));
    const std::string huge_labels = w::Obu(w::Mix_Presentation_Type, w::Leb(1) + w::Leb(500));
    for (const std::string& obu : {huge_substreams, huge_labels}) {
        // The base type is used because Is_Sub_Parser has to be set before the stream is run, and
        // the constructor of Iamf_Run already runs it.
        trelvox_test::Container_Run<orbicle::File_Iamf> sub;
        sub.Parser.Is_Sub_Parser = true; // a track's configuration may come before its sequence header
        // The sequence header comes last, so the bad count is met before acceptance. The parser
        // has finished by then, and the valid header cannot bring it back.
        sub.Run(codec + obu + w::Sequence_Header());
        EXPECT_FALSE(sub.Parser.Is_Accepted());
        EXPECT_TRUE(sub.Parser.Is_Finished());
    }
    // After the sequence header the same two OBUs no longer reject the stream. They are passed
    // over, and the frame behind them is still found and counted.
    Iamf_Run accepted(w::Opus_Descriptors({0}) + huge_substreams + huge_labels + w::Audio_Frame(0, "x"));
    EXPECT_TRUE(accepted.Parser.Is_Accepted());
    EXPECT_EQ(accepted.Parser.Frame_Count, 1U);
}

// ---------------------------------------------------------------------------------------------------------------
// Malformed streams

TEST(IamfMalformed, SizesAndCounts) {
    trelvox_test::Trace_On trace;
    // An obu_size of eight bytes that all carry the continuation bit.
    const std::string long_size = w::U8(0x08) + std::string(8, '\x80') + "\x01";
    // A LEB128 number in IAMF has at most eight bytes, so this size has no valid end. The stream
    // was accepted by its descriptors and must stay accepted.
    Iamf_Run leb(w::Opus_Descriptors({0}) + long_size + Frames({0}, 3));
    EXPECT_TRUE(leb.Traced("Size is wrong"));
    EXPECT_TRUE(leb.Parser.Is_Accepted());

    // Every count at its maximum, in OBUs far smaller than what they announce.
    const std::string max = w::Leb(0xFFFFFFFFFFFFFFull >> 0);
    std::string stream = w::Opus_Descriptors({0});
    // The count has 56 one bits, the largest value that eight LEB128 bytes of seven bits each can
    // hold. Here it is the number of substreams, and in the next OBU the number of labels.
    stream += w::Obu(w::Audio_Element_Type, w::Leb(1) + w::U8(0) + w::Leb(1) + max);
    stream += w::Obu(w::Mix_Presentation_Type, w::Leb(1) + max);
    // No labels, then four sub-mixes announced with just two zero bytes left for them.
    stream += w::Obu(w::Mix_Presentation_Type, w::Leb(1) + w::Leb(0) + w::Leb(4) + w::Leb(0) + w::Leb(0));
    // 255 tags are announced, but a single byte follows.
    stream += w::Obu(w::Metadata_Type, w::Leb(2) + w::U8(255) + "t");
    // A temporal delimiter has no body; this one carries a byte that must be skipped.
    stream += w::Obu(w::Temporal_Delimiter_Type, "x");
    // No definition has the id 12345, so the content cannot be interpreted and is passed over as a
    // whole.
    stream += w::Parameter_Block(12345, std::string(20, '\x7F'));
    // The frames stand behind all the damaged OBUs. Both are counted only if each of those is left
    // at the end given by its own size.
    stream += Frames({0}, 2);
    Iamf_Run counts(stream);
    EXPECT_TRUE(counts.Parser.Is_Accepted());
    EXPECT_EQ(counts.Parser.Frame_Count, 2U);
    EXPECT_TRUE(counts.Traced("Size is wrong"));
    EXPECT_TRUE(counts.Traced("parameter_id is not found"));
}

TEST(IamfMalformed, NewSubstreamIdsStayBounded) {
    std::string stream = w::Opus_Descriptors({0});
    // The loop gives 3 x 4096 = 12288 frames, each with an id not seen before, so that the map
    // would grow with every frame if it had no bound.
    for (std::uint64_t id = 100; id < 100 + 3 * orbicle::File_Iamf::Maximum_Ids; ++id)
        stream += w::Obu(w::Audio_Frame_Type, w::Leb(id) + "x");
    Iamf_Run run(stream);
    EXPECT_EQ(run.Parser.Substream_Map.size(), orbicle::File_Iamf::Maximum_Ids);
    // Frames of ignored ids are still counted; the bound limits the stored ids and not the
    // parsing.
    EXPECT_EQ(run.Parser.Frame_Count, 3 * orbicle::File_Iamf::Maximum_Ids);
    EXPECT_EQ(run.Field(A, "NumberOfSubstreams"), "4096");
    // The message is looked for among the fields, as no trace is switched on in this test.
    EXPECT_NE(run.All_Fields().find("audio_substream_id count is over 4096, the rest is ignored"), std::string::npos)
        << run.All_Fields();
}

TEST(IamfMalformed, RandomObusAndEveryCut) {
    // One OBU of each important kind, with a parameter block that finds its definition, so that a
    // cut can fall inside any of these structures.
    const std::string valid = w::Opus_Descriptors({0, 1}) + Recon_Element(7) + w::Mix_Presentation(1, {10}, 20) +
                              w::Parameter_Block(7, w::Leb(5) + "\x10\x20") + w::Tags_Metadata({{"a", "b"}}) +
                              Frames({0, 1}, 4);
    // Each prefix is parsed from the beginning by a new parser. A cut may lose frames but must not
    // add any to the four that the full stream holds.
    for (std::size_t length = 1; length < valid.size(); ++length) {
        Iamf_Run run(valid.substr(0, length));
        EXPECT_LE(run.Parser.Frame_Count, 4U) << length;
    }
    // The seed is fixed, and the C++ standard defines the sequence of mt19937, so a round number
    // in a failure message points to the same stream on each run.
    std::mt19937 random(12345);
    for (int round = 0; round < 200; ++round) {
        std::string stream = w::Sequence_Header();
        for (int obu = 0; obu < 20; ++obu) {
            // Bodies have 0 to 39 bytes, so empty ones occur too.
            std::string body(random() % 40, '\0');
            for (char& byte : body)
                byte = static_cast<char>(random());
            // The type takes any of the 32 values of its five bits, including a further sequence
            // header. The writer adds the size itself, so the damage is in the bodies and not in
            // the OBU boundaries.
            stream += w::Obu(static_cast<std::uint8_t>(random() % 32), body);
        }
        // The valid sequence header in front gets the parser past recognition, so the random OBUs
        // reach the code that reads them. The contents give no predictable fields; the check is
        // that parsing comes to an end.
        Iamf_Run run(stream);
        EXPECT_TRUE(run.Parser.Is_Finished()) << round;
    }
}

} // namespace iamf_test
