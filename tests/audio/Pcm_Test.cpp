// The PCM parser fed directly as a container feeds it: block cutting on whole sample frames, durations, the
// codec-text table and the Audio fields, quick-parse filling, the silence report and the 20-bit demux repacking.
#include "parsers/audio/File_Pcm.h"
#include "support/Parser_Run.h"

#include "support/Demux_Capture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace pcm_test {

namespace {

using orbicle::File_Pcm;
using orbicle::No_Value;
using orbicle::StreamKind;

// A parser with an analysis of its own, set up as a container sets it up.
struct Pcm_Run {
    // The configuration and the parser's input fields are set before Attach_Analysis, and the
    // input is not opened here. A test can therefore still change parser fields such as
    // Frames_To_Fill or Demux_Option before it calls Open_Input or Run.
    explicit Pcm_Run(const char* codec, std::uint8_t bits, std::uint8_t channels, std::uint32_t rate,
                     float parse_speed = 1.0F) {
        // The field definitions and the tag separator come with the process-wide defaults.
        orbicle::Global_Config::Instance().Reset_To_Defaults(false);
        Config.Set_File_ParseSpeed(parse_speed);
        Parser.Codec_Text.Decode_Utf8(codec);
        Parser.Bit_Depth = bits;
        Parser.Channel_Count = channels;
        Parser.Sampling_Rate = rate;
        Parser.Attach_Analysis(&Config, &Trace);
    }
    // Hands over one buffer as it is, so the size of the vector decides where the buffers split.
    // The input must be opened first.
    void Feed(const std::vector<std::uint8_t>& bytes) { Parser.Feed_Buffer(bytes.data(), bytes.size()); }
    // The whole source in one buffer, then the end of the input.
    void Run(const std::vector<std::uint8_t>& bytes) {
        Parser.Open_Input(bytes.size());
        Feed(bytes);
        Parser.Finalize_Input();
    }
    std::string Field(const char* name) { return Parser.Query_Field_By_Name(StreamKind::Audio, 0, name).Encode_Utf8(); }

    // Parser holds pointers to Config and Trace. Both are declared before it, so they are
    // destroyed after it.
    orbicle::Analysis_Config Config;
    std::string Trace;
    File_Pcm Parser;
};

TEST(Pcm, StereoSixteenBitBlockGivesDurationAndFields) {
    Pcm_Run run("1", 16, 2, 48000);
    run.Parser.Open_Input(No_Value);
    run.Parser.Timing_Current.DTS = 0;
    // One second of sound: 48000 sample frames of 2 channels x 2 bytes are 192000 bytes. The
    // duration is therefore 1000000000 ns, and the DTS, set to 0 above, has moved on by the same
    // amount once the block is taken.
    run.Feed(std::vector<std::uint8_t>(192000, 1));
    EXPECT_EQ(run.Parser.Timing_Current.Duration, 1000000000u);
    EXPECT_EQ(run.Parser.Timing_Current.DTS, 1000000000u);
    EXPECT_EQ(run.Parser.Frame_Count, 1u);
    run.Parser.Finalize_Input();

    // BitRate follows from the three input values: 48000 x 16 x 2 = 1536000.
    const std::pair<const char*, const char*> expected[] = {
        {"Format", "PCM"},
        {"Format_Settings", "Little / Signed"},
        {"Format_Settings_Endianness", "Little"},
        {"Format_Settings_Sign", "Signed"},
        {"BitDepth", "16"},
        {"Channel(s)", "2"},
        {"SamplingRate", "48000"},
        {"BitRate", "1536000"},
        {"BitRate_Mode", "CBR"},
    };
    for (const auto& [name, value] : expected)
        EXPECT_EQ(run.Field(name), value) << name << trelvox_test::All_Fields(run.Parser);
}

TEST(Pcm, CodecTextDecidesByteOrderSignFirmAndRecommendation) {
    struct Case {
        const char* Codec;
        std::uint8_t Bits;
        const char* Settings;
        const char* Endianness;
        const char* Sign;
        char Sign_Code;
    };
    // The bit depth takes part in the choice: codec "1" is signed little-endian at 16 bits,
    // unsigned without a byte order at 8 bits, and gives no settings at all when the depth is 0.
    // For "in24" the depth is left at 0 because the codec text itself supplies it.
    const Case cases[] = {
        {"1", 16, "Little / Signed", "Little", "Signed", 'S'},
        {"1", 8, "Unsigned", "", "Unsigned", 'U'},
        {"1", 0, "", "", "", 0},
        // A WAVE extensible sub-format is read as its format tag; in lower case it is no such identifier.
        {"00000003-0000-0010-8000-00AA00389B71", 32, "", "", "", 'F'},
        {"00000001-0000-0010-8000-00AA00389B71", 24, "Little / Signed", "Little", "Signed", 'S'},
        {"00000003-0000-0010-8000-00aa00389b71", 32, "", "", "", 0},
        {"sowt", 16, "Little / Signed", "Little", "Signed", 'S'},
        {"in24", 0, "Big / Unsigned", "Big", "Unsigned", 'U'},
        {"45", 4, "Microsoft / G.726", "", "", 0},
        {"unknown", 16, "", "", "", 0},
    };
    for (const Case& c : cases) {
        Pcm_Run run(c.Codec, c.Bits, 1, 8000);
        run.Run(std::vector<std::uint8_t>(64, 0x11));
        EXPECT_EQ(run.Field("Format_Settings"), c.Settings) << c.Codec << ' ' << int(c.Bits);
        EXPECT_EQ(run.Field("Format_Settings_Endianness"), c.Endianness) << c.Codec;
        EXPECT_EQ(run.Field("Format_Settings_Sign"), c.Sign) << c.Codec;
        // The code is compared as well as the field because floating point shows in the code
        // alone: the upper-case identifier of tag 3 gives 'F' while Format_Settings_Sign stays
        // empty, just as it does for the lower-case one, whose code is 0.
        EXPECT_EQ(run.Parser.Sign_Code, c.Sign_Code) << c.Codec;
    }
    // An identifier that is not recognised must stay in Codec_Text exactly as it was given, not
    // shortened to a format tag.
    Pcm_Run lower("00000003-0000-0010-8000-00aa00389b71", 32, 1, 8000);
    lower.Run(std::vector<std::uint8_t>(64, 0x11));
    EXPECT_EQ(lower.Parser.Codec_Text.Encode_Utf8(), "00000003-0000-0010-8000-00aa00389b71");
    // The depth passed in is 0, so the 24 reported here can come from nothing but the codec text.
    Pcm_Run in24("in24", 0, 1, 8000);
    in24.Run(std::vector<std::uint8_t>(64, 0x11));
    EXPECT_EQ(in24.Field("BitDepth"), "24");
}

TEST(Pcm, IncompleteSampleFrameWaitsForTheNextBuffer) {
    Pcm_Run run("1", 16, 2, 48000);
    run.Parser.Open_Input(No_Value);
    // A sample frame of 16-bit stereo takes 4 bytes. With 3 there is no whole one, so no block is
    // counted and no byte consumed.
    run.Feed(std::vector<std::uint8_t>(3, 1));
    EXPECT_EQ(run.Parser.Frame_Count, 0u);
    EXPECT_EQ(run.Parser.Bytes_Consumed_Total, 0u);

    Pcm_Run split("1", 16, 2, 48000);
    split.Parser.Open_Input(No_Value);
    // Of these 43 bytes, 40 make ten whole sample frames and form the first block; 3 are kept. The
    // single byte fed next completes the eleventh sample frame, which becomes a second block and
    // brings the total to 44.
    split.Feed(std::vector<std::uint8_t>(4 * 10 + 3, 1));
    EXPECT_EQ(split.Parser.Frame_Count, 1u);
    EXPECT_EQ(split.Parser.Bytes_Consumed_Total, 40u);
    split.Feed(std::vector<std::uint8_t>(1, 1));
    EXPECT_EQ(split.Parser.Frame_Count, 2u);
    EXPECT_EQ(split.Parser.Bytes_Consumed_Total, 44u);
}

TEST(Pcm, NoChannelCountMakesTheWholeBufferOneBlockAndKeepsTheDuration) {
    // Without a channel count there is no sample frame size to cut on, so even an odd 7 bytes are
    // taken whole. No duration can be derived from them either, and the value set beforehand,
    // 1234, must survive the block.
    Pcm_Run run("1", 16, 0, 48000);
    run.Parser.Open_Input(No_Value);
    run.Parser.Timing_Current.Duration = 1234;
    run.Feed(std::vector<std::uint8_t>(7, 1));
    EXPECT_EQ(run.Parser.Frame_Count, 1u);
    EXPECT_EQ(run.Parser.Bytes_Consumed_Total, 7u);
    EXPECT_EQ(run.Parser.Timing_Current.Duration, 1234u);
}

TEST(Pcm, QuickParsingFillsAfterTheFirstBlock) {
    struct Case {
        float Speed;
        bool Filled;
    };
    // Both runs get the same 4000 of 1000000 declared bytes and are not finalized, so the parse
    // speed alone makes the difference. At 1.0 the parser has counted the block but is neither
    // filled nor accepted yet.
    for (const Case c : {Case{0.4F, true}, Case{1.0F, false}}) {
        Pcm_Run run("1", 16, 2, 48000, c.Speed);
        run.Parser.Open_Input(1000000);
        run.Feed(std::vector<std::uint8_t>(4000, 1));
        EXPECT_EQ(run.Parser.Frame_Count, 1u);
        EXPECT_EQ(run.Parser.Is_Filled(), c.Filled) << c.Speed;
        EXPECT_EQ(run.Parser.Is_Accepted(), c.Filled) << c.Speed;
    }
}

TEST(Pcm, NoBlockToFillAcceptsAndFinishesAtOnce) {
    Pcm_Run run("1", 16, 2, 48000, 0.5F);
    // Must be set before the input is opened. With no block to wait for, the fields are filled
    // from the container's values alone: the format is known although not a single byte was
    // consumed.
    run.Parser.Frames_To_Fill = 0;
    run.Parser.Open_Input(1000000);
    run.Feed(std::vector<std::uint8_t>(4000, 1));
    EXPECT_TRUE(run.Parser.Is_Accepted());
    EXPECT_TRUE(run.Parser.Is_Finished());
    EXPECT_EQ(run.Parser.Bytes_Consumed_Total, 0u);
    EXPECT_EQ(run.Field("Format"), "PCM");
}

TEST(Pcm, AllZeroContentIsReportedAsSilence) {
    constexpr std::size_t Size = 4 * 1000 + 4; // a tail shorter than a word is scanned too
    struct Case {
        std::size_t Non_Zero_At; // Size: none
        float Speed;
        bool Silence;
    };
    // The non-zero byte is tried at the first position, in the middle (2005) and at the last
    // position (4003), so a scan that skips the start, a middle buffer or the tail would wrongly
    // report silence.
    const Case cases[] = {
        {Size, 1.0F, true},      {0, 1.0F, false},    {Size / 2 + 3, 1.0F, false},
        {Size - 1, 1.0F, false}, {Size, 0.5F, false}, // without full parsing no silence decision is made
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes(Size, 0);
        if (c.Non_Zero_At < Size) bytes[c.Non_Zero_At] = 0x01;
        trelvox_test::Container_Run<File_Pcm> run(c.Speed);
        run.Parser.Bit_Depth = 16;
        run.Parser.Channel_Count = 2;
        run.Parser.Sampling_Rate = 48000;
        const std::string source(bytes.begin(), bytes.end());
        // Buffers of 1000 bytes split the 4004 bytes into four full ones and a last one of 4
        // bytes. The decision must therefore carry over from buffer to buffer, and the tail
        // arrives on its own.
        run.Run(source, No_Value, 1000);
        const std::string fields = run.All_Fields();
        EXPECT_EQ(fields.find("ConformanceInfos Content: Content is silence") != std::string::npos, c.Silence)
            << c.Non_Zero_At << ' ' << c.Speed << '\n'
            << fields;
    }
}

using trelvox_test::Demux_Capture;

TEST(Pcm, TwentyBitDemuxIsRepackedAsAsked) {
    // Two 20-bit samples 0x54321 and 0xA9876 per 5 bytes, little-endian.
    const std::vector<std::uint8_t> group = {0x21, 0x43, 0x65, 0x87, 0xA9};
    struct Case {
        bool To_16;
        std::uint8_t Channels; // 0: the whole buffer is one block
        std::size_t Size;
        std::vector<std::uint8_t> Expected;
    };
    // To 16 bits, the low 4 bits of a sample are dropped: 0x54321 becomes 0x5432, stored as 32 54.
    // To 24 bits, 4 zero bits are added below: 0x54321 becomes 0x543210, stored as 10 32 54.
    const std::vector<std::uint8_t> as_16 = {0x32, 0x54, 0x87, 0xA9, 0x32, 0x54, 0x87, 0xA9};
    const std::vector<std::uint8_t> as_24 = {0x10, 0x32, 0x54, 0x60, 0x87, 0xA9, 0x10, 0x32, 0x54, 0x60, 0x87, 0xA9};
    // A 20-bit stereo sample frame is one 5-byte group, so 10 bytes hold two. The 11-byte case
    // ends in one byte of a third group, and its output must equal that of the 10 bytes.
    const Case cases[] = {
        {true, 2, 10, as_16},
        {true, 0, 11, as_16}, // the trailing incomplete group is dropped
        {false, 2, 10, as_24},
    };
    for (const Case& c : cases) {
        // Declared before run, so it outlives the configuration it registers with. Registration
        // comes before Run because the blocks are handed out while the input is parsed.
        Demux_Capture capture;
        Pcm_Run run("", 20, c.Channels, 48000);
        run.Parser.Endianness_Code = 'L';
        run.Parser.Demux_Option = 1;
        capture.Register(run.Config);
        if (c.To_16)
            run.Config.Set_File_Demux_Pcm_20bitTo16bit(true);
        else
            run.Config.Set_File_Demux_Pcm_20bitTo24bit(true);
        std::vector<std::uint8_t> bytes;
        while (bytes.size() < c.Size)
            bytes.push_back(group[bytes.size() % group.size()]);
        run.Run(bytes);
        ASSERT_EQ(capture.Blocks.size(), 1u) << c.Size;
        EXPECT_EQ(capture.Blocks[0], c.Expected) << c.Size;
    }
}

TEST(Pcm, UnpacketizedPacketsBecomeBlocksOfTheirOwn) {
    Demux_Capture capture;
    Pcm_Run run("1", 16, 2, 48000);
    run.Parser.Frames_To_Fill = 2;
    run.Parser.Demux_Unpacketize = true;
    run.Parser.Demux_Option = 2;
    run.Parser.Demux_Level_Mask = 2;
    capture.Register(run.Config);
    run.Parser.Open_Input(No_Value);
    run.Feed(std::vector<std::uint8_t>(8, 1));
    // The first packet is held back until the second arrives; then both are counted. A change that
    // counts a packet on arrival shows here.
    EXPECT_EQ(run.Parser.Frame_Count, 0u);
    run.Feed(std::vector<std::uint8_t>(12, 2));
    EXPECT_EQ(run.Parser.Frame_Count, 2u);
    run.Parser.Finalize_Input();
    // Together the packets would make 20 bytes, five whole sample frames, and could pass as one
    // block. The sizes 8 and 12 and the fill values 1 and 2 prove that the packet borders are
    // kept.
    ASSERT_EQ(capture.Blocks.size(), 2u);
    EXPECT_EQ(capture.Blocks[0], std::vector<std::uint8_t>(8, 1));
    EXPECT_EQ(capture.Blocks[1], std::vector<std::uint8_t>(12, 2));
}

} // namespace

} // namespace pcm_test
