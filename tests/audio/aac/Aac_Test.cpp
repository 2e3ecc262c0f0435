// The AAC parser: ADTS and LOAS files made by ffmpeg, and AudioSpecificConfigs, ADTS and ADIF headers,
// StreamMuxConfigs and HE-AAC wave headers built here bit by bit.
#include "audio/aac/Aac_Probe.h"
#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "core/Orbicle_Internal.h"
#include "core/Parser_Registry.h"
#include "parsers/audio/aac/File_Aac.h"
#include "support/Aac_Writer.h"
#include "support/Bit_Writer.h"
#include "support/Parser_Run.h"
#include "support/Scratch_Folder.h"
#include "support/Sub_Parser_Feed.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace aac_test {

namespace {

using orbicle::File_Aac;
using orbicle::StreamKind;
using Bytes = std::vector<std::uint8_t>;
using aac_probe::Aac_Probe;

// The feeds and the file runs take std::string. Copying by iterator range keeps zero bytes, where
// construction from a C string would end at the first one.
std::string Text_Of(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// The DecoderSpecificInfo of ffmpeg's aac.m4a (the fixture command with no format option): LC, 48 kHz, 2 channels,
// then the explicit "no SBR" extension.
const Bytes M4a_Decoder_Specific_Info = {0x11, 0x90, 0x56, 0xE5, 0x00};

// The defaults describe an MPEG-4 LC stream at 48 kHz with two channels and no error check, so a
// test sets just the fields it is about.
struct Adts_Header {
    unsigned Id = 0;
    // The header stores the audio object type less one: 1 here is read back as CodecID 2, LC.
    unsigned Profile = 1;
    unsigned Sampling_Index = 3;
    unsigned Channels = 2;
    bool Protection_Absent = true;
    unsigned Fullness = 0x7FF;
    // The number of raw data blocks less one, as the two-bit header field holds it: 0 makes
    // Adts_Frame write one block, 3 makes it write four.
    unsigned Blocks = 0;
};

// A raw data block of silent channel elements for the channel configuration (0, 1 or 2; END alone for others).
Bytes Silent_Block(unsigned channels) {
    bit_writer::Bit_Writer bits;
    if (channels == 1) aac_writer::Silent_Sce(bits);
    if (channels == 2) aac_writer::Silent_Cpe(bits);
    aac_writer::End_Block(bits);
    return bits.Data;
}

// One ADTS frame of the size (header included): silent raw data blocks (with zero error check words when
// protected), then bytes 0x21.
Bytes Adts_Frame(const Adts_Header& h, unsigned size) {
    bit_writer::Bit_Writer bits;
    bits.Put(0xFFF, 12);
    bits.Put(h.Id, 1);
    bits.Put(0, 2);
    bits.Flag(h.Protection_Absent);
    bits.Put(h.Profile, 2);
    bits.Put(h.Sampling_Index, 4);
    bits.Put(0, 1);
    bits.Put(h.Channels, 3);
    bits.Put(0, 4);
    // The length counts the header too and has 13 bits, so 8191 is the largest size. The fields up
    // to the block count add up to 56 bits, which puts the first block, or the error check, at
    // byte 7.
    bits.Put(size, 13);
    bits.Put(h.Fullness, 11);
    bits.Put(h.Blocks, 2);
    const Bytes block = Silent_Block(h.Channels);
    // A single protected block needs one 16-bit check word. With more blocks the header carries a
    // 16-bit position for each block after the first and then its own check word: Blocks = 3 gives
    // 3 + 1 words, 64 bits, all zero here.
    if (!h.Protection_Absent) bits.Put(0, 16 * (h.Blocks == 0 ? 1 : h.Blocks + 1));
    for (unsigned i = 0; i <= h.Blocks; ++i) {
        bits.Bytes(block);
        // With several blocks each one is followed by its own check word. A single block has none
        // here, since the word written after the header already covers it.
        if (!h.Protection_Absent && h.Blocks != 0) bits.Put(0, 16);
    }
    // Pads up to the size but does not shorten: when header and blocks already exceed it, the
    // frame returned is longer than its length field says, and the caller has to cut it.
    while (bits.Data.size() < size)
        bits.Put(0x21, 8);
    return bits.Data;
}

Bytes Concat(const std::vector<Bytes>& parts) {
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// An AudioSpecificConfig of type 2 at 44100 Hz, 2 channels (12 10), with what follows GASpecificConfig.
bit_writer::Bit_Writer Asc_Lc(unsigned sampling_index = 4) {
    // The fields take 5 + 4 + 4 + 3 = 16 bits: 00010 0100 0010 000 is 12 10, and sampling index 8
    // makes it 14 10. The writer is returned instead of its bytes so that callers can append
    // extension bits directly behind the three flags.
    bit_writer::Bit_Writer bits;
    bits.Put(2, 5);
    bits.Put(sampling_index, 4);
    bits.Put(2, 4);
    bits.Put(0, 3); // frameLengthFlag, dependsOnCoreCoder, extensionFlag
    return bits;
}

// The mode is set before the parser is moved into the feed, because it decides how the first bytes
// fed are read. Afterwards the feed owns the parser, and tests reach it through Aac_Of.
std::unique_ptr<sub_parser_feed::Sub_Parser_Feed> Feed_Of(File_Aac::Aac_Mode mode, float speed = 1.0F) {
    auto parser = std::make_unique<File_Aac>();
    parser->Mode = mode;
    return std::make_unique<sub_parser_feed::Sub_Parser_Feed>(std::move(parser), speed);
}

// The cast is unchecked and holds because Feed_Of puts a File_Aac into Sub. The reference is valid
// as long as the feed lives.
File_Aac& Aac_Of(sub_parser_feed::Sub_Parser_Feed& feed) {
    return static_cast<File_Aac&>(*feed.Sub);
}

// Restores the process-wide display switches a test changes.
class Display_Guard {
public:
    // The configuration is one object for the whole process, so a test that depends on the
    // switches starts from the defaults, whatever ran before it.
    Display_Guard() { orbicle::Global_Config::Instance().Reset_To_Defaults(false); }
    // Runs on each way out of the test, including the early return of a failed ASSERT, so that a
    // switch turned on here does not alter the fields later tests expect.
    ~Display_Guard() {
        orbicle::Global_Config::Instance().Set_Legacy(false);
        orbicle::Global_Config::Instance().Set_LegacyStreamDisplay(false);
    }
    // A copy would turn the switches off when it is destroyed, while the test holding the first
    // guard still relies on them.
    Display_Guard(const Display_Guard&) = delete;
    Display_Guard& operator=(const Display_Guard&) = delete;
};

} // namespace

// ---- Files made by ffmpeg ----

TEST(Aac, AdtsFileAtBothSpeeds) {
    const std::string adts = trelvox_test::Read_Fixture("aac.adts");
    const std::vector<std::pair<const char*, const char*>> description = {
        {"Format", "AAC"},
        {"Format_Version", "Version 4"},
        {"Format_Profile", "LC"},
        {"CodecID", "2"},
        {"SamplingRate", "48000"},
        {"Channel(s)", "2"},
        {"ChannelPositions", "Front: L R"},
        {"ChannelPositions/String2", "2/0/0"},
        {"ChannelLayout", "L R"},
        {"BitRate_Mode", "VBR"},
    };
    // These come from counting the whole stream: 48 frames of 1024 samples are 49152 samples,
    // which at 48000 Hz last 1.024 s, written as 1024 ms.
    const std::vector<std::pair<const char*, const char*>> measured = {
        {"BitRate_Minimum", "114000"}, {"BitRate_Maximum", "150000"}, {"SamplingCount", "49152"}, {"Duration", "1024"}};
    // Full speed must give exact figures and half speed estimates, while the description of the
    // stream has to be the same for both.
    for (const float speed : {1.0F, 0.5F}) {
        trelvox_test::Container_Run<File_Aac> run(speed);
        run.Run(adts);
        EXPECT_EQ(run.Field(StreamKind::General, "Format"), "ADTS") << speed;
        for (const auto& [name, value] : description)
            EXPECT_EQ(run.Field(StreamKind::Audio, name), value) << name << " at " << speed;
        if (speed >= 1) {
            for (const auto& [name, value] : measured)
                EXPECT_EQ(run.Field(StreamKind::Audio, name), value) << name;
        } else {
            // Read in part: the frames read give an average rate, and the stream's size at that rate the duration.
            EXPECT_EQ(run.Field(StreamKind::Audio, "BitRate_Minimum"), "");
            EXPECT_EQ(run.Field(StreamKind::Audio, "BitRate_Maximum"), "");
            const std::string bit_rate = run.Field(StreamKind::Audio, "BitRate");
            // std::stod throws on an empty string, so a missing field has to end the test before
            // the conversion.
            ASSERT_FALSE(bit_rate.empty());
            // 16716 bytes in 1.024 s are 130593.75 bit/s. The 3 % margin, about 3900 bit/s, allows
            // for an average taken over part of a VBR stream.
            EXPECT_NEAR(std::stod(bit_rate), 16716 * 8 / 1.024, 16716 * 8 / 1.024 * 0.03);
            const std::string duration = run.Field(StreamKind::Audio, "Duration");
            ASSERT_FALSE(duration.empty());
            EXPECT_NEAR(std::stod(duration), 1024, 1024 * 0.03);
        }
        // The file has fewer frames than the 128 a quick parse reads, so the count is 48 at half
        // speed too; the difference between the speeds lies in which fields are filled from it.
        EXPECT_EQ(run.Parser.Frame_Count, 48u) << speed;
    }
}

TEST(Aac, AdtsFileThroughTheLibraryAndByName) {
    const trelvox_test::Scratch_Folder folder;
    const std::string path = folder.Path + "/aac.adts";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before Open_File reads it.
    std::ofstream(path, std::ios::binary) << trelvox_test::Read_Fixture("aac.adts");
    orbicle::Orbicle_Internal analysis;
    analysis.Set_Option(u"ParseSpeed", u"1");
    ASSERT_NE(analysis.Open_File(vosk::WideString().Decode_Utf8(path)), 0u);
    EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::General, 0, u"Format").Encode_Utf8(), "ADTS");
    EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::Audio, 0, u"Format").Encode_Utf8(), "AAC");
    EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::Audio, 0, u"Duration").Encode_Utf8(), "1024");

    const std::unique_ptr<orbicle::File__Analyze> by_name = orbicle::Create_Parser_By_Name(u"Adts");
    // The pointer is borrowed from by_name. The cast gives null when the registry returns another
    // parser class, which the ASSERT catches before Mode is read.
    const auto* aac = dynamic_cast<const File_Aac*>(by_name.get());
    ASSERT_NE(aac, nullptr);
    EXPECT_EQ(aac->Mode, File_Aac::Mode_ADTS);
}

// A VBR stream's rate is its average, never a standard rate it lies near (48000 for this 49 kbit/s stream): read
// in part (the default speed) the frames read give it, and the stream's size at that rate the duration (4.028 s,
// where the rate rounded to 48000 gave 4.128); read whole, the frames counted give both.
TEST(Aac, AdtsVariableRateIsNotRounded) {
    struct Case {
        const char16_t* Speed;
        const char* Bit_Rate;
        const char* Duration;
    };
    // Both rows describe the same amount of data: 49195 bit/s for 4.028 s and 49149 bit/s for
    // 4.032 s each come to about 24770 bytes. A rate and a duration taken from different methods
    // would break that relation.
    for (const Case& c : {Case{u"0.5", "49195", "4028"}, Case{u"1", "49149", "4032"}}) {
        orbicle::Orbicle_Internal analysis;
        analysis.Set_Option(u"File_ParseSpeed", c.Speed);
        const std::string path = std::string(TRELVOX_FIXTURES) + "/aac-vbr-46k.aac";
        ASSERT_NE(analysis.Open_File(vosk::WideString().Decode_Utf8(path)), 0u);
        EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::Audio, 0, u"BitRate_Mode").Encode_Utf8(), "VBR");
        EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::Audio, 0, u"BitRate").Encode_Utf8(), c.Bit_Rate);
        EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::Audio, 0, u"Duration").Encode_Utf8(), c.Duration);
    }
}

TEST(Aac, FullParseOfALargeFileCountsItsBytesOnce) {
    // Larger than the reader's first buffer, the file's end is scanned for tags by a jump there and back: the
    // bytes the scan reads are not the stream's, whose size at full parse speed is the bytes read.
    const trelvox_test::Scratch_Folder folder;
    const std::string path = folder.Path + "/six.adts";
    const std::string one = trelvox_test::Read_Fixture("aac.adts");
    std::string six;
    // ADTS frames each bring their own header, so copies of a file placed end to end form one
    // valid longer stream.
    for (int k = 0; k < 6; ++k)
        six += one;
    std::ofstream(path, std::ios::binary) << six;
    orbicle::Orbicle_Internal analysis;
    analysis.Set_Option(u"File_ParseSpeed", u"1");
    ASSERT_NE(analysis.Open_File(vosk::WideString().Decode_Utf8(path)), 0u);
    // The expected size is exact: bytes counted again when the reader jumps back from the tag scan
    // would push it above the size of the file.
    EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::Audio, 0, u"StreamSize").Encode_Utf8(),
              std::to_string(six.size()));
}

// A quick parse reads the first 128 frames, then jumps to the end of the file to look for tags: the frames it
// counted are not the stream's, though its reading ended at the end of the file. A full parse counts them all.
TEST(Aac, QuickParseThatJumpedCountsNoFrames) {
    const trelvox_test::Scratch_Folder folder;
    const std::string path = folder.Path + "/three.adts";
    const std::string one = trelvox_test::Read_Fixture("aac.adts");
    // One copy has 48 frames, below the 128 of a quick parse, and would be read whole. Three
    // copies have 144, so the quick parse stops early and has to jump.
    std::ofstream(path, std::ios::binary) << one + one + one;
    // std::pair deduces plain pointers from the literals, so both pairs have the same type
    // although the strings differ in length; without that the list would not compile. The empty
    // count at 0.5 means that the field must not be filled.
    for (const auto& [speed, frames] : {std::pair{u"0.5", ""}, std::pair{u"1", "144"}}) {
        orbicle::Orbicle_Internal analysis;
        analysis.Set_Option(u"File_ParseSpeed", speed);
        ASSERT_NE(analysis.Open_File(vosk::WideString().Decode_Utf8(path)), 0u);
        EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::Audio, 0, u"FrameCount").Encode_Utf8(), frames);
    }
}

// A LOAS file declares no rate: read to its end (at any speed) its frames give its count and length and its bytes
// its rate; read in part (a longer file at the default speed), the rate of the frames read and the file's size give
// its length, as for ADTS.
TEST(Aac, LatmFileLengthAndRate) {
    const std::string latm = trelvox_test::Read_Fixture("aac.latm");
    std::string longer;
    for (int i = 0; i < 20; ++i)
        longer += latm;
    // Twenty copies hold 20 * 48 = 960 frames, and 960 * 1024 samples at 48000 Hz last 20480 ms.
    // The short file is read to its end even at half speed, so just the last row has no frame
    // count.
    const struct {
        const char* Name;
        // A pointer, so that the long text is not copied per row; both strings are complete before
        // the table is built and outlive it.
        const std::string* Bytes;
        float Speed;
        const char* Frames;
        double Duration;
    } cases[] = {
        {"aac.latm", &latm, 0.5F, "48", 1024},
        {"aac.latm", &latm, 1.0F, "48", 1024},
        {"aac.latm 20 times", &longer, 1.0F, "960", 20480},
        {"aac.latm 20 times, read in part", &longer, 0.5F, "", 20480},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + " " + std::to_string(c.Speed));
        trelvox_test::Container_Run<File_Aac> run(c.Speed);
        run.Run(*c.Bytes);
        EXPECT_EQ(run.Field(StreamKind::Audio, "FrameCount"), c.Frames);
        EXPECT_EQ(run.Field(StreamKind::Audio, "StreamSize"), std::to_string(c.Bytes->size()));
        // The leading zero turns a missing field into 0, which fails the comparison below, where
        // std::stod on an empty string would throw. It leaves real values alone: "01024" is 1024.
        const double duration = std::stod("0" + run.Field(StreamKind::Audio, "Duration"));
        // A non-empty Frames marks a row in which the frames were counted, so the duration must
        // agree within 0.1 %. Without a count it is an estimate and may be 2 % off.
        EXPECT_NEAR(duration, c.Duration, c.Duration * (*c.Frames ? 0.001 : 0.02));
        // Bytes times 8 bits times 1000 ms per second, divided by the milliseconds: 1024 bytes in
        // 1024 ms would be 8000 bit/s.
        const double measured = static_cast<double>(c.Bytes->size()) * 8000 / c.Duration;
        EXPECT_NEAR(std::stod("0" + run.Field(StreamKind::Audio, "BitRate")), measured, measured * 0.02);
    }
}

TEST(Aac, LatmFileAndSubParser) {
    const std::string latm = trelvox_test::Read_Fixture("aac.latm");
    trelvox_test::Container_Run<File_Aac> run;
    run.Run(latm);
    EXPECT_EQ(run.Field(StreamKind::General, "Format"), "LATM");
    for (const auto& [name, value] : std::vector<std::pair<const char*, const char*>>{{"Format", "AAC"},
                                                                                      {"Format_Profile", "LC"},
                                                                                      {"SamplingRate", "48000"},
                                                                                      {"Channel(s)", "2"},
                                                                                      {"ChannelLayout", "L R"},
                                                                                      {"CodecID", "2"}})
        EXPECT_EQ(run.Field(StreamKind::Audio, name), value) << name;
    EXPECT_EQ(run.Parser.Frame_Count, 48u);
    // Read as a file of its own, the stream reports LATM as the General format and leaves
    // MuxingMode empty. Fed as the content of a container, as below, it reports it in MuxingMode.
    EXPECT_EQ(run.Field(StreamKind::Audio, "MuxingMode"), "");

    auto feed = Feed_Of(File_Aac::Mode_LATM);
    // The cut at byte 5000 takes no account of element borders, so the parser has to keep an
    // incomplete element until the next call brings the rest.
    feed->Frame(latm.substr(0, 5000));
    feed->Frame(latm.substr(5000));
    feed->Finish();
    EXPECT_EQ(feed->Field(StreamKind::Audio, "MuxingMode"), "LATM");
    EXPECT_EQ(feed->Field(StreamKind::Audio, "SamplingRate"), "48000");
}

TEST(Aac, DecoderSpecificInfoOfTheMovie) {
    auto feed = Feed_Of(File_Aac::Mode_AudioSpecificConfig);
    // In this mode the first buffer is the configuration and those after it are access units. The
    // order matters, as a block can be read only once the type, rate and channels are known.
    feed->Frame(Text_Of(M4a_Decoder_Specific_Info));
    feed->Frame(Text_Of(Silent_Block(2)) + std::string(300, '\x21'));
    feed->Finish();
    for (const auto& [name, value] :
         std::vector<std::pair<const char*, const char*>>{{"Format", "AAC"},
                                                          {"Format_Profile", "LC"},
                                                          {"SamplingRate", "48000"},
                                                          {"Channel(s)", "2"},
                                                          {"Format_Settings_SBR", "No (Explicit)"}})
        EXPECT_EQ(feed->Field(StreamKind::Audio, name), value) << name;
    // One access unit was fed; the configuration in front of it must not count as a frame.
    EXPECT_EQ(Aac_Of(*feed).Frame_Count, 1u);
}

// ---- AudioSpecificConfig ----

TEST(Aac, AudioSpecificConfigs) {
    const Display_Guard guard;
    struct Asc_Case {
        const char* Name;
        bit_writer::Bit_Writer Bits;
        // Passed to Parse_AudioSpecificConfig: 0 where the configuration runs to the end of the
        // buffer, -1 where its end is not known and the bits behind it may belong to something
        // else.
        std::int64_t End_Bits;
        std::vector<std::pair<const char*, const char*>> Infos;
        std::uint64_t Left_After; // bits the reader holds afterwards
    };
    std::vector<Asc_Case> cases;
    cases.push_back({"12 10",
                     Asc_Lc(),
                     0,
                     {{"CodecID", "2"}, {"SamplingRate", "44100"}, {"Channel(s)", "2"}, {"Format_Profile", "LC"}},
                     0});
    {
        bit_writer::Bit_Writer bits;
        // Type 5 comes first with the core index 6 (24 kHz) and two channels, then the extension
        // index 3 (48 kHz), then the core type 2 and its three flags. The rate reported is the
        // extended one. These are 25 bits, so the last byte has 7 bits of padding that must be
        // consumed too.
        bits.Put(5, 5), bits.Put(6, 4), bits.Put(2, 4), bits.Put(3, 4), bits.Put(2, 5), bits.Put(0, 3);
        cases.push_back({"hierarchical SBR",
                         bits,
                         0,
                         {{"Format_Profile", "HE-AAC"}, {"SamplingRate", "48000"}, {"Format_Settings", "NBC"}},
                         0});
    }
    {
        bit_writer::Bit_Writer bits;
        // Index 15 is the escape that puts the frequency itself into the next 24 bits. The core is
        // mono, yet two channels are expected, because parametric stereo makes a pair of one
        // channel.
        bits.Put(29, 5), bits.Put(6, 4), bits.Put(1, 4), bits.Put(15, 4), bits.Put(48000, 24), bits.Put(2, 5);
        bits.Put(0, 3);
        cases.push_back({"hierarchical PS, explicit extension frequency",
                         bits,
                         0,
                         {{"Format_Profile", "HE-AACv2"},
                          {"SamplingRate", "48000"},
                          {"Channel(s)", "2"},
                          {"Format_Settings_PS", "Yes (NBC)"}},
                         0});
    }
    {
        bit_writer::Bit_Writer bits = Asc_Lc(8);
        // The sync extension stands behind a complete LC configuration: an 11-bit sync word, type
        // 5, the SBR flag and index 5, which raises the 16000 Hz of index 8 to 32000.
        bits.Put(0x2B7, 11), bits.Put(5, 5), bits.Put(1, 1), bits.Put(5, 4);
        // The second sync word, with the PS flag, is looked for just behind an SBR extension, so
        // the two lines cannot change places.
        bits.Put(0x548, 11), bits.Put(1, 1);
        bits.Align();
        cases.push_back({"explicit SBR and PS",
                         bits,
                         0,
                         {{"Format_Settings_SBR", "Yes (Explicit)"},
                          {"Format_Settings_PS", "Yes (Explicit)"},
                          {"SamplingRate", "32000"},
                          {"Format_Profile", "HE-AACv2"}},
                         0});
    }
    {
        bit_writer::Bit_Writer bits = Asc_Lc(8);
        // The same SBR extension as above, now with an unknown end. The parser must stop after the
        // first 16 bits: 37 bits are padded to 40, so 24 remain and the rate stays at 16000.
        bits.Put(0x2B7, 11), bits.Put(5, 5), bits.Put(1, 1), bits.Put(5, 4);
        bits.Align();
        cases.push_back({"explicit SBR, LATM end unknown: not examined",
                         bits,
                         -1,
                         {{"Format_Settings_SBR", ""}, {"SamplingRate", "16000"}},
                         24});
    }
    {
        bit_writer::Bit_Writer bits;
        // 40000 Hz has no index of its own here, so it is written out behind the escape 15. It
        // must be reported as written and not as the rate of a near index.
        bits.Put(2, 5), bits.Put(15, 4), bits.Put(40000, 24), bits.Put(1, 4), bits.Put(0, 3);
        cases.push_back({"explicit frequency", bits, 0, {{"SamplingRate", "40000"}, {"Channel(s)", "1"}}, 0});
    }
    {
        bit_writer::Bit_Writer bits = Asc_Lc();
        // The third byte leaves 8 bits behind the configuration, fewer than the 11 of a sync word.
        // They cannot be an extension and have to be passed over, whether they are all zero or, as
        // in the next row, not.
        bits.Put(0, 3);
        cases.push_back({"three zero bits", bits, 0, {{"CodecID", "2"}}, 0});
        bit_writer::Bit_Writer other = Asc_Lc();
        other.Put(1, 1);
        cases.push_back({"one non-zero bit", other, 0, {{"CodecID", "2"}}, 0});
    }
    {
        bit_writer::Bit_Writer bits;
        // Types from 32 on are written as 31 followed by the type less 32 in 6 bits: 8 gives 40,
        // and the 10 of the next row gives 42. For type 40 the 16 bits at the end are not
        // understood but still have to be consumed.
        bits.Put(31, 5), bits.Put(8, 6), bits.Put(3, 4), bits.Put(2, 4), bits.Put(0x1234, 16);
        cases.push_back({"type 40", bits, 0, {{"Format", "SMR Simple"}, {"CodecID", "40"}}, 0});
    }
    {
        bit_writer::Bit_Writer bits;
        bits.Put(31, 5), bits.Put(10, 6), bits.Put(3, 4), bits.Put(1, 4);
        // UsacConfig: 48 kHz, 1024 samples, mono, one single channel element, no extension.
        bits.Put(3, 5), bits.Put(1, 3), bits.Put(1, 5), bits.Put(0, 4), bits.Put(0, 2), bits.Put(0, 2), bits.Put(0, 1);
        bits.Align();
        cases.push_back({"type 42", bits, 0, {{"Format", "USAC"}, {"CodecID", "42"}}, 0});
    }
    // Both values bring an error protection configuration with them, and 3 adds one bit at its
    // end. A parser that treated them alike would misread one of the two rows.
    for (const unsigned ep_config : {2u, 3u}) {
        bit_writer::Bit_Writer bits;
        bits.Put(17, 5), bits.Put(3, 4), bits.Put(2, 4), bits.Put(0, 3); // ER AAC LC, no extension
        bits.Put(ep_config, 2);
        bits.Put(1, 8), bits.Put(0, 2), bits.Put(0, 3), bits.Put(1, 3); // one set, one frame
        bits.Put(1, 6);                                                 // one class
        bits.Put(0, 3), bits.Put(0, 2), bits.Put(0, 1), bits.Put(0, 1); // escapes, fec_type, termination, optional
        bits.Put(100, 16), bits.Put(3, 5), bits.Put(4, 5);              // length, rate, crclen
        bits.Put(0, 1), bits.Put(0, 1);                                 // reordered output, header protection
        if (ep_config == 3) bits.Put(1, 1);                             // direct mapping
        bits.Align();
        cases.push_back({ep_config == 2 ? "epConfig 2" : "epConfig 3",
                         bits,
                         0,
                         {{"Format", "ER AAC"}, {"Format_Profile", "LC"}},
                         0});
    }
    for (Asc_Case& c : cases) {
        // A fresh parser for each row, since fields and sampling indices left by one configuration
        // would show up in the next.
        Aac_Probe p;
        p.Read_From(c.Bits.Data);
        p.Parse_AudioSpecificConfig(c.End_Bits);
        EXPECT_TRUE(p.Is_Element_Usable()) << c.Name;
        for (const auto& [name, value] : c.Infos)
            EXPECT_EQ(p.Info(name), value) << c.Name << ": " << name;
        EXPECT_EQ(p.Bit_Reader.Bits_Remaining, c.Left_After) << c.Name;
        // The row is recognised by its text, so renaming it above turns this check around for it.
        // For the other rows the flag must stay false.
        const bool type_40 = std::string(c.Name) == "type 40";
        EXPECT_EQ(p.Not_Parseable, type_40) << c.Name;
    }
    {
        Aac_Probe p;
        // Taken by position: row 1 is the hierarchical SBR configuration, so a row inserted before
        // it would break the checks below. The two indices are kept apart because the core is
        // still decoded at 24 kHz (6) while the output runs at 48 kHz (3).
        p.Read_From(cases[1].Bits.Data);
        p.Parse_AudioSpecificConfig(0);
        EXPECT_EQ(p.Asc_SamplingFrequencyIndex, 6) << "the core index stays";
        EXPECT_EQ(p.Asc_ExtensionSamplingFrequencyIndex, 3);
    }
}

TEST(Aac, UnparseableTypeKeepsCountingFrames) {
    auto feed = Feed_Of(File_Aac::Mode_AudioSpecificConfig);
    bit_writer::Bit_Writer bits;
    bits.Put(31, 5), bits.Put(8, 6), bits.Put(3, 4), bits.Put(2, 4), bits.Put(0, 3);
    feed->Frame(Text_Of(bits.Data));
    // The content does not matter: with a type that cannot be parsed, each buffer is counted as
    // one frame and skipped. The configuration is not counted, hence 3, and no sample count is
    // given.
    for (int k = 0; k < 3; ++k)
        feed->Frame(std::string(50, '\x11'));
    feed->Finish();
    EXPECT_TRUE(Aac_Of(*feed).Not_Parseable);
    EXPECT_EQ(Aac_Of(*feed).Frame_Count, 3u);
    EXPECT_EQ(feed->Field(StreamKind::Audio, "Format"), "SMR Simple");
    EXPECT_EQ(feed->Field(StreamKind::Audio, "SamplingCount"), "");
}

TEST(Aac, SampleEntryRateCrosscheck) {
    auto feed = Feed_Of(File_Aac::Mode_AudioSpecificConfig);
    Aac_Of(*feed).ProfileMask = 4;
    // Both members have to be set before the first buffer, as the comparison with the
    // configuration needs the container's rate: 48000 here against the 44100 of index 4.
    Aac_Of(*feed).Container_SamplingRate = 48000;
    feed->Frame(Text_Of(Asc_Lc().Data));
    feed->Finish();
    EXPECT_EQ(feed->Field(StreamKind::Audio, "ConformanceErrors Crosscheck AudioSampleEntry samplerate"),
              "MP4 AudioSampleEntry samplerate 48000 does not match MP4 AudioSpecificConfig samplingFrequency 44100");
    // The finding has a dotted place in a tree, so the levels above it are filled as well, with
    // "Yes", to lead a reader down to the message.
    EXPECT_EQ(feed->Field(StreamKind::Audio, "ConformanceErrors Crosscheck"), "Yes");
    EXPECT_EQ(feed->Field(StreamKind::Audio, "ConformanceErrors Crosscheck AudioSampleEntry"), "Yes");
}

TEST(Aac, CmafTrackOfAnotherTypeGetsNoUsacFinding) {
    auto feed = Feed_Of(File_Aac::Mode_AudioSpecificConfig);
    const bool cmaf = true;
    // The parser is given the address, not the value, so the flag has to exist until Finish has
    // returned.
    Aac_Of(*feed).Mp4_Cmaf = &cmaf;
    feed->Frame(Text_Of(Asc_Lc().Data));
    feed->Frame(Text_Of(Silent_Block(2)) + std::string(100, '\x21'));
    feed->Finish();
    EXPECT_EQ(feed->Field(StreamKind::Audio, "ConformanceErrors"), "");
    EXPECT_EQ(feed->Field(StreamKind::Audio, "Format"), "AAC");
}

// ---- The Audio description of a configuration ----

TEST(Aac, FillAudioConfig) {
    const Display_Guard guard;
    // The reset in the guard comes first, or it would undo this. The switch is on because the
    // expected fields include Codec.
    orbicle::Global_Config::Instance().Set_Legacy(true);
    const std::vector<std::pair<const char*, const char*>> he_aac = {
        {"Format", "AAC"},
        {"Format_Profile", "HE-AAC"},
        {"SamplingRate", "44100"},
        {"Format_Settings", "Explicit"},
        {"Format_Settings_SBR", "Yes (Explicit)"},
        {"Codec", "AAC LC-SBR"},
        {"Channel(s)", "2"},
        {"ChannelPositions", "Front: L R"},
        {"ChannelPositions/String2", "2/0/0"},
        {"ChannelLayout", "L R"},
    };
    for (const bool legacy_display : {false, true}) {
        orbicle::Global_Config::Instance().Set_LegacyStreamDisplay(legacy_display);
        Aac_Probe p;
        // Fill_Audio_Config is called without parsing a configuration, so the members a parse
        // would have left behind are set by hand.
        p.Asc_ChannelConfiguration = 2;
        p.Asc_ExtensionSamplingFrequencyIndex = 4;
        p.ExtensionSamplingFrequency = 44100;
        // The rate passed is that of the core. The first flag says that the extension was
        // signalled explicitly, the third that SBR is in use; together they give "Yes (Explicit)".
        p.Fill_Audio_Config(22050, 2, true, false, true, false);
        for (const auto& [name, value] : he_aac) {
            std::string expected = value;
            // The legacy display lists the core behind the extension, so just the profile and the
            // rate differ between the two passes: 44100 alone becomes "44100 / 22050".
            if (legacy_display && std::string(name) == "Format_Profile") expected = "HE-AAC / LC";
            if (legacy_display && std::string(name) == "SamplingRate") expected = "44100 / 22050";
            EXPECT_EQ(p.Info(name), expected) << name << (legacy_display ? " (legacy display)" : "");
        }
    }
    orbicle::Global_Config::Instance().Set_LegacyStreamDisplay(false);
    {
        Aac_Probe p;
        // No extension frequency is set here, so the core rate is doubled: 24000 becomes 48000.
        // SBR without the explicit flag is reported as NBC.
        p.Fill_Audio_Config(24000, 2, false, false, true, false);
        EXPECT_EQ(p.Info("SamplingRate"), "48000");
        EXPECT_EQ(p.Info("Format_Settings"), "NBC");
        EXPECT_EQ(p.Info("Format_Settings_SBR"), "Yes (NBC)");
    }
    {
        Aac_Probe p;
        // The flags the other way round: signalled explicitly but not in use, which is an explicit
        // "No" and leaves the profile at LC.
        p.Fill_Audio_Config(48000, 2, true, false, false, false);
        EXPECT_EQ(p.Info("Format_Settings_SBR"), "No (Explicit)");
        EXPECT_EQ(p.Info("Format_Profile"), "LC");
    }
    {
        Aac_Probe p;
        // The three calls share one parser and their order is the point: type 255 has no effect
        // while no type is known, and takes effect once the second call has set one.
        p.Fill_Audio_Config(48000, 255, false, false, false, false);
        EXPECT_TRUE(p.Infos.empty()) << "type 255 on a parser without a type changes nothing";
        p.Fill_Audio_Config(48000, 2, false, false, false, false);
        EXPECT_EQ(p.Info("Format_Settings_SBR"), "");
        // Type 255 and rate 0 now add to the known type: SBR and PS, left empty by the call
        // before, become an explicit "No".
        p.Fill_Audio_Config(0, 255, false, false, false, false);
        EXPECT_EQ(p.Info("Format_Settings_SBR"), "No (Explicit)");
        EXPECT_EQ(p.Info("Format_Settings_PS"), "No (Explicit)");
    }
}

// ---- ADTS and ADIF headers ----

TEST(Aac, AdtsHeaders) {
    const Display_Guard guard;
    struct Adts_Case {
        const char* Name;
        Adts_Header Header;
        // Used twice: as the length written into the header and as the number of bytes given to
        // the parser.
        unsigned Size;
        bool Usable;
        std::vector<std::pair<const char*, const char*>> Infos;
    };
    Adts_Header mpeg2;
    mpeg2.Id = 1;
    Adts_Header reserved_rate;
    reserved_rate.Sampling_Index = 15;
    Adts_Header blocks_unprotected;
    blocks_unprotected.Blocks = 3;
    Adts_Header blocks_protected = blocks_unprotected;
    blocks_protected.Protection_Absent = false;
    // In the last row the 9 bytes end inside the 8 bytes of check words that follow the 7-byte
    // header, so the element must become unusable and no field is expected.
    const Adts_Case cases[] = {
        {"MPEG-2 LC",
         mpeg2,
         20,
         true,
         {{"Format_Version", "Version 2"}, {"Format_Profile", "LC"}, {"CodecID", "2"}, {"Codec", "AAC LC"}}},
        // The header describes the stream; the raw data block has no band table at that rate.
        {"reserved sampling frequency", reserved_rate, 20, false, {{"SamplingRate", "(none)"}, {"Format", "AAC"}}},
        {"three blocks, no error check", blocks_unprotected, 40, true, {{"Format", "AAC"}}},
        {"three blocks with error check words", blocks_protected, 60, true, {{"Format", "AAC"}}},
        {"three blocks with error check words, cut", blocks_protected, 9, false, {}},
    };
    for (const Adts_Case& c : cases) {
        Aac_Probe p;
        Bytes frame = Adts_Frame(c.Header, c.Size);
        // Adts_Frame does not shorten a frame that outgrows its size; this cut is what makes the
        // 9-byte row a truncated one.
        frame.resize(c.Size);
        p.Read_From(frame);
        p.Parse_adts_frame();
        EXPECT_EQ(p.Is_Element_Usable(), c.Usable) << c.Name;
        for (const auto& [name, value] : c.Infos)
            EXPECT_EQ(p.Info(name), value) << c.Name << ": " << name;
    }
    {
        Aac_Probe p;
        // The header is readable but the payload is not: the parser must skip the payload to the
        // end of the buffer and give up waiting for more frames, which takes Frames_To_Fill from
        // 128 to 0.
        p.Payload_Encrypted = true;
        p.Frames_To_Fill = 128;
        p.Read_From(Adts_Frame(Adts_Header(), 40));
        p.Parse_adts_frame();
        EXPECT_EQ(p.Frames_To_Fill, 0u);
        EXPECT_EQ(p.Bit_Reader.Bits_Remaining, 0u);
    }
    {
        orbicle::Global_Config::Instance().Set_Legacy(true);
        trelvox_test::Container_Run<File_Aac> run;
        // Six frames of the same 30 bytes: the constant size decides for CBR even though the
        // buffer fullness in the headers is all ones.
        std::vector<Bytes> frames(6, Adts_Frame(mpeg2, 30));
        run.Run(Text_Of(Concat(frames)));
        EXPECT_EQ(run.Field(StreamKind::Audio, "Codec"), "AAC LC");
        EXPECT_EQ(run.Field(StreamKind::Audio, "BitRate_Mode"), "CBR") << "sizes within 2 %";
    }
}

TEST(Aac, AdifHeader) {
    // With one program configuration the audio stream takes over the VBR mode of the header; with
    // three it does not, while the General fields and the two channels stay the same.
    for (const unsigned pce_count : {1u, 3u}) {
        bit_writer::Bit_Writer bits;
        bits.Bytes({'A', 'D', 'I', 'F'});
        bits.Put(0, 1);             // copyright_id_present
        bits.Put(0, 2);             // original_copy, home
        // With this bit set no buffer fullness stands in front of the program configurations, so
        // they follow each other directly.
        bits.Put(1, 1);             // bitstream_type: VBR
        bits.Put(128000, 23);       // bitrate
        // Stored as the count less one, so 0 announces one program configuration and 2 announces
        // three.
        bits.Put(pce_count - 1, 4); // num_program_config_elements
        for (unsigned k = 0; k < pce_count; ++k) {
            bits.Put(k, 4), bits.Put(1, 2), bits.Put(3, 4); // tag, object type, frequency index
            bits.Put(1, 4), bits.Put(0, 4), bits.Put(0, 4); // one front element
            bits.Put(0, 2), bits.Put(0, 3), bits.Put(0, 4); // no LFE, data or coupling
            bits.Put(0, 3);                                 // no mixdowns
            bits.Put(1, 1), bits.Put(0, 4);                 // a channel pair
            // The comment length starts on a byte border. Without this step the parser would take
            // it from a different place than it was written to.
            bits.Align();
            bits.Put(0, 8); // comment_field_bytes
        }
        bits.Align();
        bits.Bytes(Bytes(200, 0x21));
        trelvox_test::Container_Run<File_Aac> run;
        run.Run(Text_Of(bits.Data));
        EXPECT_EQ(run.Field(StreamKind::General, "Format"), "ADIF") << pce_count;
        EXPECT_EQ(run.Field(StreamKind::General, "OverallBitRate_Mode"), "VBR") << pce_count;
        EXPECT_FALSE(run.Field(StreamKind::General, "HeaderSize").empty()) << pce_count;
        EXPECT_EQ(run.Field(StreamKind::Audio, "MuxingMode"), "ADIF") << pce_count;
        EXPECT_EQ(run.Field(StreamKind::Audio, "BitRate_Mode"), pce_count == 1 ? "VBR" : "") << pce_count;
        EXPECT_EQ(run.Field(StreamKind::Audio, "Channel(s)"), "2") << pce_count;
        // Raw data blocks carry no length: they are not counted as frames.
        EXPECT_EQ(run.Field(StreamKind::Audio, "FrameCount"), "") << pce_count;
    }
}

// An ADIF header followed by silent stereo raw data blocks, as an encoder writes them: nothing in the blocks says
// where one ends, so neither a frame count nor a duration follows from them, at any parse speed.
TEST(Aac, AdifBlocksAreNoFrames) {
    bit_writer::Bit_Writer bits;
    bits.Bytes({'A', 'D', 'I', 'F'});
    bits.Put(0, 1), bits.Put(0, 2), bits.Put(1, 1), bits.Put(128000, 23), bits.Put(0, 4);
    bits.Put(0, 4), bits.Put(1, 2), bits.Put(3, 4); // tag, LC, 48 kHz
    bits.Put(1, 4), bits.Put(0, 4), bits.Put(0, 4), bits.Put(0, 2), bits.Put(0, 3), bits.Put(0, 4), bits.Put(0, 3);
    bits.Put(1, 1), bits.Put(0, 4); // one channel pair
    bits.Align();
    bits.Put(0, 8); // comment_field_bytes
    // The blocks are well formed, so they could be parsed one after the other; the test holds that
    // they still yield no count, neither at half speed nor at full speed.
    for (int block = 0; block < 40; ++block) {
        aac_writer::Silent_Cpe(bits);
        aac_writer::End_Block(bits);
    }
    for (const float speed : {0.5F, 1.0F}) {
        trelvox_test::Container_Run<File_Aac> run(speed);
        run.Run(Text_Of(bits.Data));
        EXPECT_EQ(run.Field(StreamKind::Audio, "Channel(s)"), "2") << speed;
        EXPECT_EQ(run.Field(StreamKind::Audio, "FrameCount"), "") << speed;
        EXPECT_EQ(run.Field(StreamKind::Audio, "Duration"), "") << speed;
    }
}

// ---- LATM ----

namespace {

// A StreamMuxConfig of one program and layer, the AudioSpecificConfig 12 10, frameLengthType 0.
void Put_Stream_Mux_Config(bit_writer::Bit_Writer& bits, unsigned sub_frames = 0, bool same_framing = true) {
    // The fields add up to 42 bits, so what the caller writes next does not start on a byte
    // border. The caller continues with the flag for other data and the one for the CRC.
    bits.Put(0, 1); // audioMuxVersion
    bits.Put(same_framing, 1);
    // The number of sub-frames less one: the default 0 stands for one mux slot per element and 1
    // for two, each with its own length.
    bits.Put(sub_frames, 6);
    bits.Put(0, 4);       // numProgram
    bits.Put(0, 3);       // numLayer
    bits.Put(0x1210, 16); // AudioSpecificConfig
    // Type 0 means that the slot length is sent in bytes with each sub-frame, which is why the
    // tests write a length in front of each slot.
    bits.Put(0, 3);       // frameLengthType
    bits.Put(0xFF, 8);    // latmBufferFullness
}

// A mux slot of the size: a raw data block of END alone, then bytes 0x21 (behind the block, not read).
Bytes End_Slot(std::size_t size) {
    // The size must be at least 1, as the first byte is overwritten. 0xE0 starts with the bits
    // 111, the END element, so reading stops there and the 0x21 bytes show that the rest of the
    // slot is skipped by its length.
    Bytes slot(size, 0x21);
    slot[0] = 0xE0;
    return slot;
}

} // namespace

TEST(Aac, LatmElements) {
    struct Latm_Case {
        const char* Name;
        bit_writer::Bit_Writer Bits;
        bool Usable;
        // The length last read for the first stream. In the row with two sub-frames the 6 of the
        // second replaces the 4 of the first.
        std::uint32_t Slot_Bytes;
        std::uint32_t Other_Bits;
    };
    std::vector<Latm_Case> cases;
    {
        bit_writer::Bit_Writer bits;
        // useSameStreamMux is 0, so a configuration follows in the element itself; a new parser
        // has none to reuse.
        bits.Put(0, 1);
        Put_Stream_Mux_Config(bits);
        bits.Put(0, 1), bits.Put(0, 1); // no other data, no CRC
        // A byte of 255 means that another length byte follows and is added: 255 + 255 + 10 = 520.
        // The first smaller byte ends the sum.
        bits.Put(255, 8), bits.Put(255, 8), bits.Put(10, 8);
        bits.Bytes(End_Slot(520));
        bits.Align();
        cases.push_back({"slot of 255 255 10", bits, true, 520, 0});
    }
    {
        bit_writer::Bit_Writer bits;
        bits.Put(0, 1);
        Put_Stream_Mux_Config(bits, 1);
        bits.Put(0, 1), bits.Put(0, 1);
        bits.Put(4, 8), bits.Bytes(End_Slot(4));
        bits.Put(6, 8), bits.Bytes(End_Slot(6));
        bits.Align();
        cases.push_back({"two sub-frames", bits, true, 6, 0});
    }
    {
        bit_writer::Bit_Writer bits;
        bits.Put(0, 1);
        Put_Stream_Mux_Config(bits);
        bits.Put(1, 1);                 // otherDataPresent
        // The length of the other data grows by a byte per step, as value * 256 + byte, and the
        // escape bit says whether another step follows: 1, then 1 * 256 + 0 = 256 bits, the 32
        // zero bytes behind the slot.
        bits.Put(1, 1), bits.Put(1, 8); // escape, 1
        bits.Put(0, 1), bits.Put(0, 8); // no escape, 0
        bits.Put(0, 1);
        bits.Put(2, 8), bits.Bytes(End_Slot(2));
        bits.Bytes(Bytes(32, 0));
        bits.Align();
        cases.push_back({"other data of 256 bits", bits, true, 2, 256});
    }
    {
        bit_writer::Bit_Writer bits;
        bits.Put(0, 1);
        Put_Stream_Mux_Config(bits);
        bits.Put(0, 1), bits.Put(0, 1);
        // 200 bytes are announced and 20 are there. The announced length is kept, but reading has
        // to end with the element, which stays usable.
        bits.Put(200, 8), bits.Bytes(End_Slot(20));
        bits.Align();
        cases.push_back({"slot beyond the element", bits, true, 200, 0});
    }
    {
        bit_writer::Bit_Writer bits;
        bits.Put(0, 1);
        // What follows audioMuxVersionA 1 is not interpreted: the element is skipped whole, with
        // no slot length, and does not count as an error.
        bits.Put(1, 1), bits.Put(1, 1); // audioMuxVersion 1, audioMuxVersionA 1
        bits.Bytes(Bytes(8, 0x21));
        cases.push_back({"audioMuxVersionA", bits, true, 0, 0});
    }
    {
        bit_writer::Bit_Writer bits;
        bits.Put(0, 1);
        // Without common framing the payload comes in chunks. With frameLengthType 0 that is not
        // read, so the element must end unusable.
        Put_Stream_Mux_Config(bits, 0, false);
        bits.Bytes(Bytes(8, 0));
        bits.Align();
        cases.push_back({"chunks: frameLengthType 0 not implemented", bits, false, 0, 0});
    }
    for (Latm_Case& c : cases) {
        Aac_Probe p;
        p.Mode = File_Aac::Mode_LATM;
        p.Read_From(c.Bits.Data);
        p.Parse_AudioMuxElement();
        EXPECT_EQ(p.Is_Element_Usable(), c.Usable) << c.Name;
        EXPECT_EQ(p.Latm.MuxSlotLengthBytes[0], c.Slot_Bytes) << c.Name;
        EXPECT_EQ(p.Latm.otherDataLenBits, c.Other_Bits) << c.Name;
        // Whatever the outcome, no bits may be left over, or the next element would start in the
        // middle of this one.
        EXPECT_EQ(p.Bit_Reader.Bits_Remaining, 0u) << c.Name;
    }
    {
        Aac_Probe p;
        p.Mode = File_Aac::Mode_LATM;
        bit_writer::Bit_Writer bits;
        bits.Put(1, 1); // useSameStreamMux before any configuration
        bits.Bytes(Bytes(10, 0x21));
        p.Read_From(bits.Data);
        p.Parse_AudioMuxElement();
        EXPECT_TRUE(p.Is_Element_Usable());
        EXPECT_EQ(p.Bit_Reader.Bits_Remaining, 0u) << "skipped as waiting for the configuration";
    }
    {
        Aac_Probe p;
        p.Mode = File_Aac::Mode_LATM;
        p.Asc_SamplingFrequencyIndex = 3;
        // Stands in for a configuration that declared one stream. The index 5 read below lies
        // beyond it and must be refused before it is used to pick a stream.
        p.Latm.streamCnt = 1;
        bit_writer::Bit_Writer bits;
        bits.Put(0, 4); // numChunk
        bits.Put(5, 4); // streamIndx
        bits.Bytes(Bytes(4, 0x21));
        p.Read_From(bits.Data);
        EXPECT_FALSE(p.Parse_PayloadLengthInfo());
        EXPECT_FALSE(p.Is_Element_Usable()) << "invalid stream index";
    }
}

TEST(Aac, LatmFrameBeforeConfigurationIsCounted) {
    const std::string latm = trelvox_test::Read_Fixture("aac.latm");
    // A first element that says "same configuration" although none came: a copy of the first element with
    // useSameStreamMux set and its configuration left as payload bytes.
    std::string first =
        latm.substr(0, 3 + ((static_cast<unsigned char>(latm[1]) & 0x1F) << 8 | static_cast<unsigned char>(latm[2])));
    // Byte 3 is the first one behind the LOAS header of 11 sync bits and a 13-bit length; E1 20 in
    // bytes 1 and 2, for instance, would mean 0x120 = 288 bytes. Its top bit is useSameStreamMux,
    // so setting it leaves the length and the rest of the copy unchanged.
    first[3] = static_cast<char>(first[3] | 0x80);
    auto feed = Feed_Of(File_Aac::Mode_LATM);
    feed->Frame(first + latm);
    feed->Finish();
    // The 48 frames of the file and the one in front, which could not be decoded for want of a
    // configuration but still takes up time in the stream.
    EXPECT_EQ(Aac_Of(*feed).Frame_Count, 49u);
    EXPECT_EQ(feed->Field(StreamKind::Audio, "Format"), "AAC");
}

// ---- Synchronisation and modes ----

TEST(Aac, SynchronisationAndModes) {
    const Bytes frame = Adts_Frame(Adts_Header(), 40);
    {
        trelvox_test::Container_Run<File_Aac> run;
        run.Run(Text_Of(Concat({frame, frame})));
        EXPECT_TRUE(run.Parser.Is_Accepted()) << "two frames";
        EXPECT_EQ(run.Parser.Frame_Count, 2u);
    }
    {
        Adts_Header reserved;
        // Index 13 is reserved. Five consistent frames in a row would otherwise be more than
        // enough, so the refusal is due to the index.
        reserved.Sampling_Index = 13;
        const Bytes bad = Adts_Frame(reserved, 40);
        trelvox_test::Container_Run<File_Aac> run;
        run.Run(Text_Of(Concat({bad, bad, bad, bad, bad})));
        EXPECT_FALSE(run.Parser.Is_Accepted()) << "sampling_frequency_index 13";
    }
    {
        // In a container the frame borders are given, so one frame that ends with its buffer is
        // enough. The file case above uses two.
        auto feed = Feed_Of(File_Aac::Mode_ADTS);
        feed->Frame(Text_Of(frame));
        EXPECT_TRUE(feed->Sub->Is_Accepted()) << "a sub-parser's frame ending at its buffer end";
        feed->Finish();
    }
    {
        trelvox_test::Container_Run<File_Aac> run;
        // 0x12000 is 73728 bytes, more than the 65536 after which the parser gives up. The valid
        // frames therefore come too late and must not be accepted.
        std::string noise(0x12000, '\0');
        std::mt19937 random(7);
        for (char& c : noise)
            c = static_cast<char>(random() & 0x7F); // no 0xFF, no 0x56 0xE0: nothing to synchronise on
        run.Run(noise + Text_Of(Concat({frame, frame, frame, frame})));
        EXPECT_FALSE(run.Parser.Is_Accepted()) << "64 KiB without synchronisation";
        EXPECT_TRUE(run.Parser.Is_Finished());
    }
    {
        auto feed = Feed_Of(File_Aac::Mode_HEAACWAVEINFO);
        // The first two bytes are the payload type, low byte first: 1 announces ADTS frames. The
        // parser reads the 12-byte header and then changes its own mode. The list constructor
        // keeps the zero bytes.
        std::string wave = {1, 0, 0x29, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        feed->Frame(wave);
        feed->Frame(Text_Of(Concat({frame, frame, frame})));
        feed->Finish();
        EXPECT_EQ(Aac_Of(*feed).Mode, File_Aac::Mode_ADTS);
        EXPECT_EQ(Aac_Of(*feed).Frame_Count, 3u);
        EXPECT_EQ(feed->Field(StreamKind::Audio, "MuxingMode"), "ADTS");
    }
    {
        auto feed = Feed_Of(File_Aac::Mode_HEAACWAVEINFO);
        std::string wave = {0, 0, 0x29, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        // Payload type 0 announces raw access units, so the AudioSpecificConfig has to follow the
        // 12 bytes in the same buffer; the mode then becomes Mode_Payload.
        feed->Frame(wave + Text_Of(Asc_Lc().Data));
        feed->Frame(std::string(1, '\0')); // an access unit too short for anything: still read
        feed->Finish();
        EXPECT_EQ(feed->Field(StreamKind::Audio, "SamplingRate"), "44100");
        EXPECT_EQ(Aac_Of(*feed).Mode, File_Aac::Mode_Payload);
    }
}

// ---- Bad input ----

TEST(Aac, BadInputEndsCleanly) {
    // A fixed seed gives the same bytes on each run, so a failure can be repeated. The loop has no
    // expectations: it passes when each parser returns without crashing.
    std::mt19937 random(11);
    const std::string adts = trelvox_test::Read_Fixture("aac.adts");
    const std::string latm = trelvox_test::Read_Fixture("aac.latm");
    for (int round = 0; round < 8; ++round) {
        std::string noise(3000, '\0');
        for (char& c : noise)
            c = static_cast<char>(random());
        // Each mode gets the same noise both as content of a container and as a file, since
        // buffers and the end of the data are handled differently in the two.
        for (const auto mode :
             {File_Aac::Mode_Unknown, File_Aac::Mode_AudioSpecificConfig, File_Aac::Mode_Payload, File_Aac::Mode_ADIF,
              File_Aac::Mode_ADTS, File_Aac::Mode_LATM, File_Aac::Mode_HEAACWAVEINFO}) {
            auto feed = Feed_Of(mode);
            feed->Frame(noise.substr(0, 100));
            feed->Frame(noise);
            feed->Finish();
            trelvox_test::Container_Run<File_Aac> run;
            run.Parser.Mode = mode;
            run.Run(noise);
        }
    }
    // ADTS lengths below 7, LOAS lengths past the file.
    {
        std::string short_lengths = adts.substr(0, 2000);
        // The step of 97 puts the false headers at places unrelated to the real frames, and the
        // bound keeps the highest index written, at + 5, inside the text.
        for (std::size_t at = 0; at + 6 < short_lengths.size(); at += 97) {
            short_lengths[at] = '\xFF';
            short_lengths[at + 1] = '\xF1';
            short_lengths[at + 3] = 0;
            short_lengths[at + 4] = 0;
            // The length is spread over the low two bits of byte 3, byte 4 and the top three bits
            // of byte 5. With the first two parts zero and this mask it lies between 0 and 7, so a
            // parser that advanced by it without a check could stand still.
            short_lengths[at + 5] = static_cast<char>(random() & 0xE0);
        }
        trelvox_test::Container_Run<File_Aac> run;
        run.Run(short_lengths);
        std::string long_loas = latm.substr(0, 1500);
        // The top three bits of this byte belong to the sync word and are already ones, so
        // synchronisation still succeeds. The length becomes 0x1FFF = 8191, far past the 1500
        // bytes there are.
        long_loas[1] = '\xFF';
        long_loas[2] = '\xFF';
        trelvox_test::Container_Run<File_Aac> loas;
        loas.Run(long_loas);
        auto feed = Feed_Of(File_Aac::Mode_LATM);
        feed->Frame(long_loas);
        feed->Finish();
    }
    // StreamMuxConfigs with every count at its maximum.
    {
        bit_writer::Bit_Writer bits;
        bits.Put(0, 1), bits.Put(0, 1), bits.Put(1, 1), bits.Put(63, 6), bits.Put(15, 4);
        for (int prog = 0; prog < 16; ++prog) {
            bits.Put(7, 3);
            for (int lay = 0; lay < 8; ++lay) {
                // The first layer of the first program has no bit for reusing the previous
                // configuration, as there is none. The others have it, and 0 makes each one bring
                // its own.
                if (prog || lay) bits.Put(0, 1);
                bits.Put(0x1210, 16);
                bits.Put(0, 3), bits.Put(0xFF, 8);
            }
        }
        bits.Put(1, 1);
        // Ten steps with the escape bit set make a length of 80 bits, more than 32 bits can hold,
        // and the 0xFF bytes behind them go on setting the escape. The reading has to end with the
        // data.
        for (int k = 0; k < 10; ++k)
            bits.Put(1, 1), bits.Put(0xFF, 8);
        bits.Bytes(Bytes(300, 0xFF));
        Aac_Probe p;
        p.Mode = File_Aac::Mode_LATM;
        p.Read_From(bits.Data);
        p.Parse_AudioMuxElement();
        // 16 programs of 8 layers are 128 streams, the largest number the fields can express, so
        // arrays indexed by stream need that many places.
        EXPECT_EQ(p.Latm.streamCnt, 128);
    }
    // AudioSpecificConfigs cut at every bit.
    {
        bit_writer::Bit_Writer bits = Asc_Lc(8);
        bits.Put(0x2B7, 11), bits.Put(5, 5), bits.Put(1, 1), bits.Put(15, 4), bits.Put(32000, 24);
        bits.Put(0x548, 11), bits.Put(1, 1);
        bits.Align();
        // The prefixes run from the empty one to the complete 10 bytes, so the cuts fall into the
        // basic fields, both sync words and the 24-bit frequency.
        for (std::size_t size = 0; size <= bits.Data.size(); ++size) {
            Aac_Probe p;
            p.Read_From(Bytes(bits.Data.begin(), bits.Data.begin() + static_cast<std::ptrdiff_t>(size)));
            p.Parse_AudioSpecificConfig(0);
            auto feed = Feed_Of(File_Aac::Mode_AudioSpecificConfig);
            // The same prefix once more through the feed, which also runs Finish and so fills the
            // stream from a configuration that may be incomplete.
            feed->Frame(Text_Of(Bytes(bits.Data.begin(), bits.Data.begin() + static_cast<std::ptrdiff_t>(size))));
            feed->Finish();
        }
    }
}

} // namespace aac_test
