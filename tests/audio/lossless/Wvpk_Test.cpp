// WavPack: the fixtures' fields, blocks of chosen flags and sub-blocks, the Matroska form, large files read at both
// ends only, and damaged blocks.
#include "core/Orbicle_Internal.h"
#include "core/Parser_Registry.h"
#include "parsers/shared/Stream_Parsers.h"
#include "parsers/audio/File_Wvpk.h"
#include "support/Lossless_Writer.h"
#include "support/Parser_Run.h"
#include "support/Scratch_Folder.h"
#include "support/Sub_Parser_Feed.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace wvpk_test {

using orbicle::StreamKind;
namespace w = lossless_writer;

constexpr StreamKind A = StreamKind::Audio;

// Runs fed through this type hand their bytes straight to the WavPack parser, so no other parser
// competes for them. Detection among the registered parsers is exercised separately, through
// Orbicle_Internal.
struct Wvpk_Run : trelvox_test::Container_Run<orbicle::File_Wvpk> {};

using Fields = std::vector<std::pair<const char*, const char*>>;

// Asks for the first Audio stream and converts the answer to UTF-8, so that expectations can be
// plain narrow literals. Call it after Open_File.
std::string Analysis_Field(orbicle::Orbicle_Internal& analysis, const char16_t* name) {
    return analysis.Get_Field_By_Name(A, 0, name).Encode_Utf8();
}

vosk::WideString Fixture_Path(const char* name) {
    vosk::WideString path;
    path.Decode_Utf8(std::string(TRELVOX_FIXTURES) + "/" + name);
    return path;
}

TEST(Wvpk, FixtureFields) {
    Wvpk_Run run;
    // Two of the expected values can be checked by hand. One second of 44100 Hz, 16-bit stereo is
    // 44100 * 2 * 2 = 176400 bytes, and 176400 / 37314 gives the ratio 4.727. Duration is in
    // milliseconds.
    run.Run(trelvox_test::Read_Fixture("wv.wv"));
    ASSERT_TRUE(run.Parser.Is_Accepted()) << run.All_Fields();
    const Fields fields = {{"Format", "WavPack"},
                           {"Format_Profile", "4.16"},
                           {"BitDepth", "16"},
                           {"Channel(s)", "2"},
                           {"SamplingRate", "44100"},
                           {"Duration", "1000"},
                           {"Compression_Mode", "Lossless"},
                           {"BitRate_Mode", "VBR"},
                           {"StreamSize", "37314"},
                           {"Compression_Ratio", "4.727"}};
    // EXPECT rather than ASSERT inside the loop: one run then reports every field that differs,
    // each with the full field list beside it.
    for (const auto& [name, value] : fields)
        EXPECT_EQ(run.Field(A, name), value) << name << "\n" << run.All_Fields();
}

TEST(Wvpk, FoundByTheRegistryAndInMatroska) {
    orbicle::Orbicle_Internal file;
    ASSERT_EQ(file.Open_File(Fixture_Path("wv.wv")), 1u);
    EXPECT_EQ(Analysis_Field(file, u"Format"), "WavPack");
    EXPECT_EQ(Analysis_Field(file, u"StreamSize"), "37314");

    // A track of one frame (wv-mono.mka) is described by that frame.
    for (const char* fixture : {"wv.mka", "wv-mono.mka"}) {
        // A new analysis for each fixture, so that fields left by the first file cannot satisfy
        // the checks on the second.
        orbicle::Orbicle_Internal track;
        ASSERT_EQ(track.Open_File(Fixture_Path(fixture)), 1u);
        EXPECT_EQ(Analysis_Field(track, u"Format"), "WavPack") << fixture;
        EXPECT_EQ(Analysis_Field(track, u"Format_Profile"), "4.16") << fixture;
        EXPECT_EQ(Analysis_Field(track, u"BitDepth"), "16") << fixture;
    }
}

// The Matroska form: the codec private data gives the version; the parser gives no rate and no duration. The
// first frame describes the track (a track of one frame is described too).
TEST(Wvpk, MatroskaFramesGiveNoRateOrDuration) {
    sub_parser_feed::Sub_Parser_Feed feed(orbicle::Make_Wvpk_Parser(true));
    // The version is stored low byte first: 10 04 is 0x0410, major 4 and minor 0x10, shown in
    // decimal as 4.16.
    feed.Config_Record(std::string("\x10\x04", 2));
    // Initial and Final together mark a frame made of a single block. The flags do carry a rate
    // index, so the empty SamplingRate below shows that the parser withholds a rate it could have
    // worked out.
    const std::uint32_t flags = w::Wv_Flag_16_Bits | w::Wv_Flag_Initial | w::Wv_Flag_Final | w::Wv_Rate_Flags(9);
    const std::string frame = w::Wv_Frame_Block(true, 22050, flags, w::Wv_Sub(0x0A, std::string(40, '\x21')));
    feed.Frame(frame);
    EXPECT_TRUE(feed.Sub->Is_Accepted());
    // Two frames of 22050 samples would add up to one second at 44100 Hz. Duration has to stay
    // empty all the same, as timing is left to the container.
    feed.Frame(frame);
    feed.Finish();
    EXPECT_EQ(feed.Field(A, "Format"), "WavPack");
    EXPECT_EQ(feed.Field(A, "Format_Profile"), "4.16");
    EXPECT_EQ(feed.Field(A, "BitDepth"), "16");
    EXPECT_EQ(feed.Field(A, "SamplingRate"), "");
    EXPECT_EQ(feed.Field(A, "Duration"), "");
}

// A multichannel frame: the later block has flags, CRC and size, its sub-blocks are read, and the frame counts once.
TEST(Wvpk, MatroskaFrameOfTwoBlocks) {
    sub_parser_feed::Sub_Parser_Feed feed(orbicle::Make_Wvpk_Parser(true));
    feed.Config_Record(std::string("\x10\x04", 2));
    // Initial stands on the first block only and Final on the last only. That pairing is what
    // makes the two blocks one multichannel frame instead of two frames.
    const std::uint32_t first_flags = w::Wv_Flag_16_Bits | w::Wv_Flag_Initial | w::Wv_Rate_Flags(9);
    const std::uint32_t last_flags = w::Wv_Flag_16_Bits | w::Wv_Flag_Mono | w::Wv_Flag_Final | w::Wv_Rate_Flags(9);
    // None of the 16 bytes is zero, so the string can be built from the literal without a length.
    // A digest containing a zero byte would be cut short here.
    const std::string md5 = "\x01\x23\x45\x67\x89\xAB\xCD\xEF\x01\x23\x45\x67\x89\xAB\xCD\xEF";
    // The digest is placed in the later block alone. MD5_Unencoded can therefore appear only if
    // the reader goes on past the first block and parses the second one's sub-blocks.
    const std::string frame =
        w::Wv_Frame_Block(true, 22050, first_flags, w::Wv_Sub(0x0A, std::string(30, '\x21'))) +
        w::Wv_Frame_Block(false, 0, last_flags, w::Wv_Sub(0x26, md5) + w::Wv_Sub(0x0A, std::string(20, '\x22')));
    feed.Frame(frame);
    ASSERT_TRUE(feed.Sub->Is_Accepted());
    feed.Frame(frame);
    feed.Finish();
    EXPECT_EQ(feed.Field(A, "MD5_Unencoded"), "0123456789ABCDEF0123456789ABCDEF");
    // The stream's properties are the first block's: a mono later block does not make the stream mono.
    EXPECT_EQ(feed.Field(A, "Channel(s)"), "2");
}

// The payload is one byte of channel count followed by the speaker mask in three bytes, low byte
// first. Mask 0x603 with 4 channels gives 04 03 06 00.
std::string Channel_Info(std::uint32_t mask, std::uint8_t channels) {
    std::string data(1, static_cast<char>(channels));
    w::Put_Le(data, mask, 3);
    return w::Wv_Sub(0x0D, data);
}

// A negative extra leaves out the fourth byte, giving a three-byte payload; zero or more appends
// it. The case "extra without its byte" relies on that difference to reach the -x1 result.
std::string Encoder_Info(std::uint32_t flags, int extra) {
    std::string data;
    w::Put_Le(data, flags, 3);
    if (extra >= 0) data += static_cast<char>(extra);
    return w::Wv_Sub(0x25, data);
}

TEST(Wvpk, BlockContents) {
    const std::string audio = w::Wv_Sub(0x0A, std::string(64, '\x33'));
    const std::uint32_t base = w::Wv_Flag_16_Bits | w::Wv_Flag_Initial | w::Wv_Flag_Final;
    struct Case {
        const char* Title;
        std::uint32_t Flags;
        std::string Subs;
        Fields Expected;
    };
    std::string rate;
    w::Put_Le(rate, 12345, 3);
    // How the less obvious values arise: mask 0x603 is 0x3 (front left and right) plus 0x600 (side
    // left and right), hence 2/2/0. The DSD sub-block's first byte, 6, is a power of two: 44100 *
    // 2^6 * 8 = 22579200. The explicit rate of 12345 overrides rate index 9 in the flags, while
    // index 15 names no rate, so no duration can be computed either.
    const Case cases[] = {
        {"mask 0x3F",
         base | w::Wv_Rate_Flags(9),
         Channel_Info(0x3F, 6) + audio,
         {{"Channel(s)", "6"},
          {"ChannelPositions", "Front: L C R, Back: L R, LFE"},
          {"ChannelPositions/String2", "3/0/2.1"}}},
        {"mask 0x603",
         base | w::Wv_Rate_Flags(9),
         Channel_Info(0x603, 4) + audio,
         {{"Channel(s)", "4"}, {"ChannelPositions", "Front: L R, Side: L R"}, {"ChannelPositions/String2", "2/2/0"}}},
        {"fast and extra 4",
         base | w::Wv_Rate_Flags(9),
         Encoder_Info(0x20002, 4) + audio,
         {{"Encoded_Library_Settings", "-f -x4"}}},
        {"extra without its byte",
         base | w::Wv_Rate_Flags(9),
         Encoder_Info(0x20000, -1) + audio,
         {{"Encoded_Library_Settings", "-x1"}}},
        {"hybrid with correction",
         base | w::Wv_Flag_Hybrid | w::Wv_Rate_Flags(9),
         w::Wv_Sub(0x07, std::string(4, '\x01')) + audio,
         {{"Compression_Mode", "Lossless"}, {"Format_AdditionalFeatures", "Correction"}}},
        {"hybrid alone",
         base | w::Wv_Flag_Hybrid | w::Wv_Rate_Flags(9),
         audio,
         {{"Compression_Mode", "Lossy"}, {"Format_AdditionalFeatures", ""}}},
        {"DSD",
         base | w::Wv_Flag_Dsd | w::Wv_Rate_Flags(9),
         w::Wv_Sub(0x0E, std::string("\x06\x00\x00", 3)) + audio,
         {{"SamplingRate", "22579200"}, {"Format_Settings", "DSD"}, {"BitDepth", ""}}},
        {"explicit rate", base | w::Wv_Rate_Flags(9), w::Wv_Sub(0x27, rate) + audio, {{"SamplingRate", "12345"}}},
        {"no standard rate", base | w::Wv_Rate_Flags(15), audio, {{"SamplingRate", ""}, {"Duration", ""}}},
    };
    for (const Case& c : cases) {
        w::Wv_Block block;
        block.Flags = c.Flags;
        block.Subs = c.Subs;
        // Parser state is not carried from case to case: the empty values expected by "hybrid
        // alone" and "DSD" would otherwise be at risk from fields set earlier.
        Wvpk_Run run;
        run.Run(w::Wv_Blocks(block, 2));
        ASSERT_TRUE(run.Parser.Is_Accepted()) << c.Title;
        for (const auto& [name, value] : c.Expected)
            EXPECT_EQ(run.Field(A, name), value) << c.Title << " " << name << "\n" << run.All_Fields();
    }
}

// Blocks of another major version are counted but not read: the description keeps its initial state.
TEST(Wvpk, OtherMajorVersionIsCountedNotRead) {
    w::Wv_Block block;
    // The high byte is the major version and the low byte the minor, printed with two digits:
    // 0x307 becomes "3.07". The depth of 8 expected below is the value of a description that no
    // block has filled in.
    block.Version = 0x307;
    Wvpk_Run run;
    run.Run(w::Wv_Blocks(block, 2));
    ASSERT_TRUE(run.Parser.Is_Accepted());
    EXPECT_EQ(run.Field(A, "Format_Profile"), "3.07");
    EXPECT_EQ(run.Field(A, "BitDepth"), "8");
    EXPECT_EQ(run.Field(A, "SamplingRate"), "");
}

TEST(Wvpk, Acceptance) {
    w::Wv_Block zero;
    zero.Samples = 0;
    const std::string junk(100, '\x55');
    const std::string one = w::Wv_Block_Bytes(w::Wv_Block{});
    struct Case {
        const char* Title;
        std::string File;
        bool Accepted;
    };
    // Before junk, two blocks that hold samples are needed; a lone block passes when the file or a
    // tag ends right after it. The "MZ" case is refused although two good blocks follow. In the
    // last case the first block starts at byte 70000, beyond the 65536 that are searched.
    const Case cases[] = {
        {"two blocks before junk", w::Wv_Blocks(w::Wv_Block{}, 2) + junk, true},
        {"a block of no samples does not count", one + w::Wv_Block_Bytes(zero) + junk, false},
        {"a file of one block", one, true},
        {"one block before a tag", one + mpega_writer::Ape(20, true), true},
        {"an executable", "MZ" + w::Wv_Blocks(w::Wv_Block{}, 2), false},
        {"no two blocks in the first 64 KiB", std::string(70000, '\x55') + w::Wv_Blocks(w::Wv_Block{}, 2), false},
    };
    for (const Case& c : cases) {
        Wvpk_Run run;
        run.Run(c.File);
        EXPECT_EQ(run.Parser.Is_Accepted(), c.Accepted) << c.Title;
        // Refusal has to end the parse as well. A parser that neither accepts nor finishes would
        // keep asking for data.
        EXPECT_TRUE(run.Parser.Is_Finished()) << c.Title;
    }
}

// A sub-block of no words with odd_size is followed by one padding byte: the next sub-block is read after it.
TEST(Wvpk, EmptyOddSubBlockHasPadding) {
    std::string rate;
    w::Put_Le(rate, 23456, 3);
    w::Wv_Block block;
    // 0x4B is id 0x0B with the odd-size bit 0x40, the next byte is a word count of zero, and the
    // third is the padding. Were the padding not consumed, its zero would be taken for the next
    // sub-block's id and the rate of 23456 would be lost.
    block.Subs = std::string("\x4B\x00\x00", 3) + w::Wv_Sub(0x27, rate) + w::Wv_Sub(0x0A, std::string(8, 'a'));
    trelvox_test::Trace_On trace;
    Wvpk_Run run;
    run.Run(w::Wv_Blocks(block, 2));
    EXPECT_EQ(run.Field(A, "SamplingRate"), "23456") << run.Trace;
    EXPECT_NE(run.Trace.find("padding"), std::string::npos);
}

// A second configuration sub-block gives its own option list instead of spoiling the first.
TEST(Wvpk, LaterEncoderInfoReplacesTheOptions) {
    w::Wv_Block block;
    // Both blocks written below carry the same option flag. Appending the second list to the first
    // would repeat the option; the expected text holds it once.
    block.Subs = Encoder_Info(0x2, -1) + w::Wv_Sub(0x0A, std::string(8, 'a'));
    Wvpk_Run run;
    run.Run(w::Wv_Blocks(block, 2));
    EXPECT_EQ(run.Field(A, "Encoded_Library_Settings"), "-f");
}

// A file of 100 MB is read at its start and in its last 512 KiB only; the duration comes from its last block.
TEST(Wvpk, LargeFileReadAtBothEnds) {
    ASSERT_NE(orbicle::Create_Parser_By_Name(u"Wvpk"), nullptr);
    trelvox_test::Scratch_Folder scratch;
    // With an empty folder path the file name below would become "/large.wv", in the root of the
    // file system, so the test stops here.
    ASSERT_FALSE(scratch.Path.empty());
    const std::string path = scratch.Path + "/large.wv";
    constexpr std::uint64_t size = 100000000;
    w::Wv_Block block;
    // All ones in the total means an unknown length. The header of the first block then cannot
    // supply the duration, which forces the parser to look at the end of the file.
    block.Total = 0xFFFFFFFF;
    const std::string head = w::Wv_Blocks(block, 2);
    // The last block starts 22050 samples before the thousandth second and holds 22050 samples. It
    // ends at 44100000, which at 44100 Hz is 1000 s, or 1000000 ms.
    block.Index = 44100 * 1000 - 22050;
    const std::string tail = w::Wv_Block_Bytes(block);
    {
        // The inner scope closes the stream, so everything is on disk before the parser opens the
        // file. Seeking beyond the end leaves a gap that reads as zeros, so 100 MB need not be
        // written out.
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(head.data(), static_cast<std::streamsize>(head.size()));
        file.seekp(static_cast<std::streamoff>(size - tail.size()));
        file.write(tail.data(), static_cast<std::streamsize>(tail.size()));
    }
    Wvpk_Run run;
    run.Run_File(path);
    ASSERT_TRUE(run.Parser.Is_Accepted());
    // 1 MiB leaves room for the start of the file and the last 512 KiB, yet is about a hundredth
    // of the file. Reading straight through would exceed it at once.
    EXPECT_LT(run.Bytes_Fed, 0x100000u);
    EXPECT_EQ(run.Field(A, "Duration"), "1000000");
    EXPECT_EQ(run.Field(A, "StreamSize"), std::to_string(size));

    orbicle::Orbicle_Internal analysis;
    // The same file again through the whole engine, with the parser forced by name. This covers
    // the engine's own seeking, which the direct run above does not use.
    EXPECT_EQ(analysis.Set_Option(u"File_ForceParser", u"Wvpk"), u"");
    vosk::WideString name;
    name.Decode_Utf8(path);
    ASSERT_EQ(analysis.Open_File(name), 1u);
    EXPECT_EQ(Analysis_Field(analysis, u"Format"), "WavPack");
    EXPECT_EQ(Analysis_Field(analysis, u"Duration"), "1000000");
}

TEST(Wvpk, DamagedBlocksEndCleanly) {
    const std::string two = w::Wv_Blocks(w::Wv_Block{}, 2);
    // Cuts at every length from nothing to the full two blocks, both ends included, so that each
    // header field and sub-block is split at each of its bytes.
    for (std::size_t size = 0; size <= two.size(); ++size) {
        Wvpk_Run run;
        run.Run(two.substr(0, size));
        EXPECT_TRUE(run.Parser.Is_Finished()) << size;
    }

    // A block that declares 4 GiB is no block start: the search does not wait for its successor.
    std::string huge = "wvpk";
    w::Put_Le(huge, 0xFFFFFFFFu, 4);
    huge += std::string(100, '\x44');
    Wvpk_Run skipped;
    // The two good blocks after the false start must still be found, and their duration must not
    // be shifted by the 108 bytes before them.
    skipped.Run(huge + two);
    EXPECT_TRUE(skipped.Parser.Is_Accepted());
    EXPECT_EQ(skipped.Field(A, "Duration"), "1000");

    // A last block whose index lies before the first one's: no duration rather than a wrapped one.
    w::Wv_Block early;
    early.Index = 100000;
    std::string backwards = w::Wv_Block_Bytes(early);
    early.Index = 0;
    backwards += w::Wv_Block_Bytes(early);
    // The last block ends at sample 10, while the first starts at 100000. An unsigned 32-bit
    // difference would be 4294867306 samples, over 97 million ms at 44100 Hz. The limit of four
    // characters admits an empty value or a short duration but not that one.
    early.Samples = 10;
    backwards += w::Wv_Block_Bytes(early);
    Wvpk_Run wrapped;
    wrapped.Run(backwards);
    EXPECT_TRUE(wrapped.Parser.Is_Accepted());
    EXPECT_LE(wrapped.Field(A, "Duration").size(), 4u) << wrapped.All_Fields();

    // Sub-blocks that run past their block, in both forms.
    w::Wv_Block overrun;
    // 0x8A is id 0x0A with the large-size bit 0x80, so three bytes of word count follow. 0xFFFFFF
    // words are 33554430 bytes, against the 12 that are present.
    overrun.Subs = std::string("\x8A\xFF\xFF\xFF", 4) + std::string(12, '\x11');
    trelvox_test::Trace_On trace;
    Wvpk_Run file;
    file.Run(w::Wv_Blocks(overrun, 2));
    EXPECT_TRUE(file.Parser.Is_Finished());
    EXPECT_NE(file.Trace.find("Size is wrong"), std::string::npos);

    sub_parser_feed::Sub_Parser_Feed feed(orbicle::Make_Wvpk_Parser(true));
    feed.Config_Record(std::string("\x10\x04", 2));
    const std::string cut_block =
        w::Wv_Frame_Block(true, 10, w::Wv_Flag_Initial | w::Wv_Rate_Flags(9), w::Wv_Sub(0x0A, std::string(8, 'a')));
    // The first 12 bytes are sample count, flags and CRC; the size at offset 12 is replaced by 4.
    // The sub-block's two-byte header then leaves 2 of its 8 payload bytes inside the block, and
    // the other 6 are met where the next block should begin. The final block's sub-block claims
    // 255 words and has none.
    std::string frame = cut_block.substr(0, 12);
    w::Put_Le(frame, 4, 4); // the block's size cuts its sub-block
    frame += cut_block.substr(16) + w::Wv_Frame_Block(false, 0, w::Wv_Flag_Final, std::string("\x0A\xFF", 2));
    for (int k = 0; k < 3; ++k)
        feed.Frame(frame);
    feed.Finish();
    EXPECT_TRUE(feed.Sub->Is_Finished());
}

} // namespace wvpk_test
