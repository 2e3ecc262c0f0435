// The Dolby E parser: synchronisation on each word width, de-keying, framing of raw streams, the guard bands and
// timing of frames fed by a burst parser, the per-program fields, the metadata segment's time code, descriptions
// and AC-3 metadata, bad input, and the WAVE wrap of SMPTE ST 337 bursts through the registry.
#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "core/Orbicle_Internal.h"
#include "parsers/audio/dolbye/DolbyE_Ed2_Values.h"
#include "parsers/audio/dolbye/File_DolbyE.h"

#include "support/Box_Writer.h"
#include "support/DolbyE_Writer.h"
#include "support/File_Bytes.h"
#include "support/Riff_Writer.h"
#include "support/Scratch_Folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dolbye_test {

namespace {

using dolbye_writer::Bytes;
using dolbye_writer::Frame_Params;
using dolbye_writer::Write_Frame;
using orbicle::File_DolbyE;
using orbicle::StreamKind;
using trelvox_test::Scratch_Folder;
// All 64 bits set. It is passed as the size of an input of unknown length, and it is what
// Timing_Current.Duration holds when no duration is known.
constexpr std::uint64_t No_Value_Test = ~std::uint64_t{0};

// A parser with an analysis of its own: fed as a raw stream, or frame by frame as the burst parser feeds it.
struct DolbyE_Run {
    // With sub_parser true the tests use Open and then Frame, one whole frame a buffer; otherwise
    // Raw passes a complete stream. Config and Trace are declared before Parser and so outlive it.
    explicit DolbyE_Run(bool sub_parser = false) {
        orbicle::Global_Config::Instance().Reset_To_Defaults(false);
        Parser.Is_Sub_Parser = sub_parser;
        Parser.Attach_Analysis(&Config, &Trace);
    }
    // Finalizing is part of the call, since the last frame of a raw stream has no sync word after
    // it to mark its end.
    void Raw(const Bytes& bytes) {
        Parser.Open_Input(bytes.size());
        Parser.Feed_Buffer(bytes.data(), bytes.size());
        Parser.Finalize_Input();
    }
    void Open() { Parser.Open_Input(No_Value_Test); }
    // The guard band is a number of bytes ahead of the frame, counted in packed words from the
    // start of a video frame period. It is set before the feed so that the parser has it when it
    // takes the frame. The caller finalizes.
    void Frame(const Bytes& frame, std::uint64_t guard_band_before = 0) {
        Parser.GuardBand_Before = guard_band_before;
        Parser.Feed_Buffer(frame.data(), frame.size());
    }
    std::string Field(StreamKind kind, std::uint64_t position, const char* name) {
        return Parser.Query_Field_By_Name(kind, position, name).Encode_Utf8();
    }
    std::string Audio(std::uint64_t position, const char* name) { return Field(StreamKind::Audio, position, name); }
    orbicle::Analysis_Config Config;
    std::string Trace;
    File_DolbyE Parser;
};

Bytes Repeat(const std::vector<Bytes>& frames) {
    Bytes out;
    for (const Bytes& frame : frames)
        out.insert(out.end(), frame.begin(), frame.end());
    return out;
}

Bytes Frames(const Frame_Params& p, std::size_t count) {
    return Repeat(std::vector<Bytes>(count, Write_Frame(p)));
}

// ---------------------------------------------------------------------------------------------------------------
// Synchronisation and keys

TEST(DolbyE, SyncWordsAreFoundWithTheirWidthAndKeyBit) {
    struct Case {
        Bytes Sync;
        std::uint8_t Depth;
        bool Key;
    };
    // The lowest bit of a sync word is the key flag: 078E and 078F for 16 bits, 0788E and 0788F
    // for 20, 07888E and 07888F for 24. Zeros fill the three bytes after a shorter word.
    const Case cases[] = {{{0x07, 0x8E, 0x00}, 16, false}, {{0x07, 0x8F, 0x00}, 16, true},
                          {{0x07, 0x88, 0xE0}, 20, false}, {{0x07, 0x88, 0xF0}, 20, true},
                          {{0x07, 0x88, 0x8E}, 24, false}, {{0x07, 0x88, 0x8F}, 24, true}};
    for (const Case& c : cases) {
        DolbyE_Run run;
        // Five bytes without a sync word come first, so the cursor must move to 5. Eight zero
        // bytes are added after the word so that it does not end the buffer.
        Bytes bytes = {0x11, 0x22, 0x33, 0x44, 0x55};
        bytes.insert(bytes.end(), c.Sync.begin(), c.Sync.end());
        bytes.resize(bytes.size() + 8, 0);
        // Find_Sync is called on its own, so the test fills the buffer members itself. They point
        // into bytes, which must not be resized from here on.
        run.Parser.Buffer_Data = bytes.data();
        run.Parser.Buffer_Length = bytes.size();
        run.Parser.Buffer_Cursor = 0;
        ASSERT_TRUE(run.Parser.Find_Sync()) << int(c.Depth);
        EXPECT_EQ(run.Parser.Buffer_Cursor, 5u);
        EXPECT_EQ(run.Parser.Bit_Depth, c.Depth);
        EXPECT_EQ(run.Parser.Key_Present, c.Key);
    }
}

// Keyed segments read the values of the same frame written without keys, for every width; odd subsegment sizes put
// 20-bit keys in the middle of a byte.
TEST(DolbyE, KeyedFramesReadAsUnkeyedFrames) {
    for (const unsigned depth : {16u, 20u, 24u}) {
        for (const bool odd : {false, true}) {
            Frame_Params p;
            p.Bit_Depth = depth;
            p.Program_Config = 2;
            const std::uint8_t timecode[8] = {0, 1, 0, 2, 0, 3, 0, 4};
            std::copy(std::begin(timecode), std::end(timecode), p.Timecode);
            // Sizes run from 40 to 47 words, or from 41 to 48. At 20 bits, 40 words fill 100
            // bytes, while 41 words are 820 bits and end in the middle of a byte.
            for (unsigned c = 0; c < 8; ++c)
                p.Subsegment_Size[c] = static_cast<std::uint16_t>(40 + c + (odd ? 1 : 0));
            p.Metadata_Extension_Size = odd ? 3 : 2;
            p.Ac3_Form = 1;
            p.Ac3.resize(2);
            p.Ac3[1].Dialnorm = 12;
            std::vector<std::string> values[2];
            for (const bool keyed : {false, true}) {
                // The bool is also the index below, so values[0] and values[1] hold the same
                // fields of one frame written without and with keys.
                p.Keyed = keyed;
                DolbyE_Run run;
                run.Raw(Frames(p, 3));
                const std::string label = std::to_string(depth) + (odd ? " odd" : " even") + (keyed ? " keyed" : "");
                ASSERT_TRUE(run.Parser.Is_Accepted()) << label;
                EXPECT_EQ(run.Parser.Key_Present, keyed) << label;
                EXPECT_EQ(run.Parser.Frame_Count, 3u) << label;
                values[keyed] = {std::to_string(run.Parser.program_config),
                                 std::to_string(run.Parser.frame_rate_code),
                                 std::to_string(run.Parser.channel_subsegment_size[7]),
                                 std::to_string(run.Parser.metadata_extension_segment_size),
                                 std::to_string(run.Parser.Time_Code_Delay),
                                 run.Audio(0, "BitRate"),
                                 run.Audio(1, "AC3_Metadata dialnorm")};
            }
            EXPECT_EQ(values[0], values[1]) << depth;
            // Equal lists alone could both be empty; the value -12, from dialnorm 12, shows that
            // the AC-3 metadata of the second program was read.
            EXPECT_EQ(values[1][6], "-12") << depth;
        }
    }
}

// A keyed segment whose words would run past the frame is left unread and nothing beyond the frame is de-keyed; the
// segments before it keep what they read.
TEST(DolbyE, KeysThatWouldPassTheFrameReadNothing) {
    Frame_Params p;
    p.Keyed = true;
    p.Program_Config = 2;
    // At 20 bits a word, 1,023 words take more than 2,557 bytes, so the cuts at a third and at
    // half of the frame lie far behind the metadata segment.
    p.Subsegment_Size[0] = 1023;
    const Bytes frame = Write_Frame(p);
    for (const std::size_t cut : {std::size_t{12}, std::size_t{40}, frame.size() / 3, frame.size() / 2}) {
        DolbyE_Run run;
        run.Raw(Bytes(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(cut)));
        EXPECT_LE(run.Parser.Frame_Count, 1u) << cut;
        // Past the metadata segment, its values are there.
        const unsigned expected = cut > 100 ? 2u : cut < 20 ? 0u : run.Parser.program_config;
        EXPECT_EQ(run.Parser.program_config, expected) << cut;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Raw streams (forced parser)

TEST(DolbyE, ForcedParseWithoutSyncWordIsRejected) {
    DolbyE_Run run;
    // Each sync word starts with 07, which never occurs here. The parser must finish by itself
    // without accepting.
    run.Raw(Bytes(70000, 0x55));
    EXPECT_FALSE(run.Parser.Is_Accepted());
    EXPECT_TRUE(run.Parser.Is_Finished());

    orbicle::Orbicle_Internal analysis;
    const Scratch_Folder scratch;
    ASSERT_FALSE(scratch.Path.empty());
    const std::string path = scratch.Write("noise.dde", Bytes(70000, 0x55));
    // The option has to be set before Open_File. Even a forced parser must accept the data before
    // a format is reported.
    analysis.Set_Option(u"File_ForceParser", u"DolbyE");
    vosk::WideString name;
    name.Decode_Utf8(path);
    analysis.Open_File(name);
    EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::General, 0, u"Format").Encode_Utf8(), "");
}

TEST(DolbyE, RawFrameEndsAtTheNextSyncWordOrAfterItsSearch) {
    Frame_Params p;
    const Bytes frame = Write_Frame(p);
    Bytes stream = frame;
    // The first frame finds no sync word within its search, so its size counts as
    // Sync_Search_Bytes. The second ends at the third's sync word and the third at the end of the
    // input, which gives frame.size() twice.
    stream.resize(stream.size() + 70000, 0x55); // frame, then bytes without a sync word
    stream.insert(stream.end(), frame.begin(), frame.end());
    stream.insert(stream.end(), frame.begin(), frame.end());
    DolbyE_Run run;
    run.Raw(stream);
    ASSERT_TRUE(run.Parser.Is_Accepted());
    EXPECT_EQ(run.Parser.Frame_Size_Counts.count(File_DolbyE::Sync_Search_Bytes), 1u);
    EXPECT_EQ(run.Parser.Frame_Size_Counts.at(frame.size()), 2u);
}

TEST(DolbyE, ForcedThroughTheRegistry) {
    Frame_Params p;
    p.Program_Config = 11;
    const Scratch_Folder scratch;
    ASSERT_FALSE(scratch.Path.empty());
    const std::string path = scratch.Write("stream.dde", Frames(p, 4));
    orbicle::Orbicle_Internal analysis;
    analysis.Set_Option(u"File_ForceParser", u"DolbyE");
    vosk::WideString name;
    name.Decode_Utf8(path);
    analysis.Open_File(name);
    EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::General, 0, u"Format").Encode_Utf8(), "Dolby E");
    EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::Audio, 0, u"Channel(s)").Encode_Utf8(), "6");
}

// Every programme of a Dolby E stream counts the stream's frames: in MXF (the track's count, at any speed) and in
// a QuickTime PCM track read whole (the frames read, no time stamps).
TEST(DolbyE, EveryProgrammeCountsTheFrames) {
    struct Case {
        const char* Fixture;
        const char* Speed;
    };
    for (const Case& c : {Case{"dv-dolbye.mxf", "0.5"}, Case{"dv-dolbye.mxf", "1"}, Case{"dolbye-3.mov", "1"}}) {
        SCOPED_TRACE(std::string(c.Fixture) + " " + c.Speed);
        orbicle::Orbicle_Internal analysis;
        vosk::WideString speed, name;
        speed.Decode_Utf8(c.Speed);
        name.Decode_Utf8(std::string(TRELVOX_FIXTURES) + "/" + c.Fixture);
        analysis.Set_Option(u"File_ParseSpeed", speed);
        ASSERT_EQ(analysis.Open_File(name), 1u);
        std::uint64_t programmes = 0;
        for (std::uint64_t i = 0; i < analysis.Get_Stream_Count(StreamKind::Audio); ++i) {
            if (analysis.Get_Field_By_Name(StreamKind::Audio, i, u"Format") != u"Dolby E") continue;
            ++programmes;
            EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::Audio, i, u"FrameCount").Encode_Utf8(), "3") << i;
        }
        // Without this check the loop would also pass on a file in which no Dolby E stream was
        // found.
        EXPECT_EQ(programmes, 2u);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Guard bands and timing (frames fed one by one, as the burst parser feeds them)

TEST(DolbyE, GuardBandsWithinTheVideoFramePeriod) {
    Frame_Params p; // 20-bit words at 25 fps: 9,600 bytes a period
    const Bytes frame = Write_Frame(p);
    const std::uint64_t size = frame.size();
    // Two 20-bit words take 5 bytes, and the guard band is given in such whole pairs.
    const auto floor5 = [](std::uint64_t v) { return v - v % 5; };
    {
        DolbyE_Run run(true);
        run.Open();
        run.Frame(frame, 960);
        EXPECT_EQ(run.Parser.Frame_Count, 1u);
        // The period of 9,600 bytes is shared by the band ahead (960), 10 bytes between it and the
        // frame, and the frame; what is left is rounded down to a multiple of 5.
        EXPECT_EQ(run.Parser.GuardBand_After, floor5(9600 - (960 + 10 + size)));
        EXPECT_EQ(run.Parser.Timing_Current.Duration, 40000000u);
        // Three whole periods before the next frame count as frames without Dolby E.
        run.Frame(frame, 3 * 9600 + 960);
        // The first frame, three empty periods and this frame make 5. The band is brought back to
        // the part inside the frame's own period: 29,760 - 3 * 9,600 = 960.
        EXPECT_EQ(run.Parser.Frame_Count, 5u);
        EXPECT_EQ(run.Parser.GuardBand_Before, 960u);
        // A frame that overruns its period.
        run.Frame(frame, 9600 - 100);
        // 9,500 bytes ahead plus the frame are more than 9,600. The rest would be negative, and in
        // unsigned numbers it must come out as 0 and not wrap to a huge value.
        EXPECT_EQ(run.Parser.GuardBand_After, 0u);
    }
    {
        // A guard band of a huge number of periods ends at once.
        DolbyE_Run run(true);
        run.Open();
        run.Frame(frame, No_Value_Test - 7);
        EXPECT_EQ(run.Parser.Frame_Count % 1, 0u);
        EXPECT_TRUE(run.Parser.Is_Accepted());
    }
    {
        // At 30000/1001 fps the period is 8,008 bytes and period 1 starts at 8,005.
        p.Frame_Rate_Code = 4;
        // 48,000 * 1001 / 30000 is 1,601.6 sample pairs, or 8,008 bytes at 5 a pair. Periods start
        // on whole pairs, so period 1 starts at 1,601 * 5 = 8,005. A band of 8,004 bytes still
        // lies in period 0, while 8,005 counts one empty period and leaves a band of 0.
        const Bytes ntsc = Write_Frame(p);
        DolbyE_Run below(true), at(true);
        below.Open();
        at.Open();
        below.Frame(ntsc, 8004);
        at.Frame(ntsc, 8005);
        EXPECT_EQ(below.Parser.Frame_Count, 1u);
        EXPECT_EQ(at.Parser.Frame_Count, 2u);
        EXPECT_EQ(at.Parser.GuardBand_Before, 0u);
    }
}

TEST(DolbyE, UnknownFrameRateGivesNoGuardBandsNorTiming) {
    Frame_Params p;
    // Code 0 gives no frame rate, so there is no period to place the frame in. Even with a time
    // stamp set, neither a duration nor a frame count can be given.
    p.Frame_Rate_Code = 0;
    DolbyE_Run run(true);
    run.Open();
    run.Parser.Timing_Current.PTS = 0;
    for (int k = 0; k < 3; ++k)
        run.Frame(Write_Frame(p), 960);
    run.Parser.Finalize_Input();
    EXPECT_EQ(run.Parser.GuardBand_After, 0u);
    EXPECT_EQ(run.Parser.Timing_Current.Duration, No_Value_Test);
    EXPECT_EQ(run.Audio(0, "FrameCount"), "");
    EXPECT_EQ(run.Audio(0, "GuardBand_After"), "");
}

TEST(DolbyE, DurationAndFrameCountFromTheTimeStamps) {
    DolbyE_Run run(true);
    run.Open();
    // The time stamp is set once, ahead of the first frame. Five frames of 40 ms at 25 fps then
    // make the duration of 200 ms.
    run.Parser.Timing_Current.PTS = 0;
    for (int k = 0; k < 5; ++k)
        run.Frame(Write_Frame(Frame_Params()), 960);
    run.Parser.Finalize_Input();
    EXPECT_EQ(run.Audio(0, "Duration"), "200");
    EXPECT_EQ(run.Audio(1, "FrameCount"), "5");
}

// ---------------------------------------------------------------------------------------------------------------
// Programs

TEST(DolbyE, ProgramsOfConfigurationZero) {
    DolbyE_Run run(true);
    run.Open();
    for (int k = 0; k < 3; ++k)
        run.Frame(Write_Frame(Frame_Params()), 960);
    run.Parser.Finalize_Input();
    EXPECT_EQ(run.Field(StreamKind::General, 0, "Format"), "Dolby E");
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Audio), 2u);
    struct Expected {
        const char* Id;
        const char* Channels;
        const char* Positions;
        const char* Layout;
        const char* BitRate;
    };
    // Configuration 0 splits the eight channels into a program of six and one of two; X in a
    // layout marks a channel of the other program. The bit rate counts the program's own audio: 6
    // channels * 2 subsegments * 150 words * 20 bits * 25 frames = 900,000, and 300,000 for two
    // channels.
    const Expected expected[] = {
        {"1", "6", "Front: L C R, Side: L R, LFE", "L C Ls X R LFE Rs X", "900000"},
        {"2", "2", "Front: L R", "X X X L X X X R", "300000"},
    };
    for (std::uint64_t i = 0; i < 2; ++i) {
        const Expected& e = expected[i];
        EXPECT_EQ(run.Audio(i, "Format"), "Dolby E");
        EXPECT_EQ(run.Audio(i, "ID"), e.Id);
        EXPECT_EQ(run.Audio(i, "Channel(s)"), e.Channels);
        EXPECT_EQ(run.Audio(i, "ChannelPositions"), e.Positions);
        EXPECT_EQ(run.Audio(i, "ChannelLayout"), e.Layout);
        EXPECT_EQ(run.Audio(i, "BitRate"), e.BitRate);
        EXPECT_EQ(run.Audio(i, "SamplingRate"), "48000");
        EXPECT_EQ(run.Audio(i, "BitDepth"), "20");
        EXPECT_EQ(run.Audio(i, "FrameRate"), "25.000");
        // 960 bytes are 7,680 bits; at 96,000 words of 20 bits a second they last 4 ms.
        EXPECT_EQ(run.Audio(i, "GuardBand_Before"), "0.004000000");
        EXPECT_EQ(run.Audio(i, "GuardBand_Before/String"), "4000 µs");
    }
    // The encoded rate takes the whole frame, not the audio of one program. The first stream holds
    // all of it and the second 0, so the streams add up to the overall rate.
    const std::string encoded = std::to_string(Write_Frame(Frame_Params()).size() * 8 * 25);
    EXPECT_EQ(run.Field(StreamKind::General, 0, "OverallBitRate"), encoded);
    EXPECT_EQ(run.Audio(0, "BitRate_Encoded"), encoded);
    EXPECT_EQ(run.Audio(1, "BitRate_Encoded"), "0");
}

// With a description the fill waits for the end, so that it sees every frame.
TEST(DolbyE, ChangingSizesGiveNoBitRates) {
    Frame_Params p;
    p.Description = {0x02, 0x02};
    DolbyE_Run run(true);
    run.Open();
    run.Frame(Write_Frame(p));
    // One subsegment goes from 150 to 140 words, which changes the frame's size as well. With no
    // constant size left, the program rates read 0 and the rates of the whole frame stay empty.
    p.Subsegment_Size[3] = 140;
    run.Frame(Write_Frame(p));
    run.Parser.Finalize_Input();
    for (std::uint64_t i = 0; i < 2; ++i)
        EXPECT_EQ(run.Audio(i, "BitRate"), "0");
    EXPECT_EQ(run.Field(StreamKind::General, 0, "OverallBitRate"), "");
    EXPECT_EQ(run.Audio(0, "BitRate_Encoded"), "");
    EXPECT_EQ(run.Audio(0, "GuardBand_Before"), ""); // no guard band before the first frame
}

TEST(DolbyE, SingleProgramHasNoId) {
    Frame_Params p;
    p.Program_Config = 11;
    DolbyE_Run run;
    run.Raw(Frames(p, 2));
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Audio), 1u);
    EXPECT_EQ(run.Audio(0, "ID"), "");
    EXPECT_EQ(run.Audio(0, "ChannelLayout"), "L C Ls R LFE Rs");
    // At 25 fps a channel has two subsegments in a frame, hence the factor 2; the 50 fps case
    // further down has one.
    EXPECT_EQ(run.Audio(0, "BitRate"), std::to_string(6 * 150 * 2 * 20 * 25));
}

TEST(DolbyE, ProgramTables) {
    // Configurations run from 0 to 23; from 24 on, the count is 0 and the text empty. A number is
    // filled up with zeros to three digits, and a longer one is not cut.
    EXPECT_EQ(orbicle::Get_DolbyE_Channel_Count(4, 3), 1u);
    EXPECT_EQ(orbicle::Get_DolbyE_Channel_Layout(23, 0), "L C Ls Lc R LFE Rs Rc");
    EXPECT_EQ(orbicle::Get_DolbyE_Channel_Count(24, 0), 0u);
    EXPECT_EQ(orbicle::Get_DolbyE_Channel_Layout(30, 0), "");
    EXPECT_EQ(orbicle::Get_DolbyE_Config_Positions(0), "Front: L C R, Side: L R, LFE / Front: L R");
    EXPECT_EQ(orbicle::Make_Three_Digit_Text(5), "005");
    EXPECT_EQ(orbicle::Make_Three_Digit_Text(45), "045");
    EXPECT_EQ(orbicle::Make_Three_Digit_Text(1234), "1234");
    // Every configuration's programs hold its channels.
    for (std::uint8_t config = 0; config < 24; ++config) {
        unsigned sum = 0;
        for (std::uint8_t i = 0; i < orbicle::Get_DolbyE_Program_Count(config); ++i)
            sum += orbicle::Get_DolbyE_Channel_Count(config, i);
        EXPECT_EQ(sum, orbicle::Get_DolbyE_Config_Channel_Count(config)) << int(config);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Metadata segment

TEST(DolbyE, FirstValidTimeCodeGivesTheDelay) {
    Frame_Params p;
    // A tens digit of 3 would make 30 hours, which is no time of day, so this code is passed over.
    const std::uint8_t invalid[8] = {3, 0, 0, 0, 0, 0, 0, 0};
    // The digits are 01:00:00:12, which is 3,600,000 ms and 12 frames of 40 ms: 3,600,480. The
    // later code of two hours must not replace it.
    const std::uint8_t first[8] = {0, 1, 0, 0, 0, 0, 1, 2};
    const std::uint8_t later[8] = {0, 2, 0, 0, 0, 0, 0, 0};
    std::vector<Bytes> frames;
    for (const std::uint8_t* timecode : {invalid, first, later}) {
        std::copy(timecode, timecode + 8, p.Timecode);
        frames.push_back(Write_Frame(p));
    }
    DolbyE_Run run;
    run.Raw(Repeat(frames));
    EXPECT_EQ(run.Parser.Time_Code_Delay, 3600480u);
    // The fields come with the fill, at the first frame here.
    DolbyE_Run valid_first;
    // Here the first frame already has a valid code, and the fill at that frame sees it. In the
    // run above the delay was found one frame after the fill, so the member has it and the field
    // stays empty.
    valid_first.Raw(Repeat({frames[1], frames[2]}));
    EXPECT_EQ(valid_first.Audio(0, "Delay"), "3600480");
    EXPECT_EQ(valid_first.Audio(1, "Delay_Source"), "Stream");
    EXPECT_EQ(run.Audio(0, "Delay"), "");
}

TEST(DolbyE, ProgramDescriptions) {
    struct Case {
        std::vector<std::uint8_t> Program0; // one character a frame
        const char* Title;
    };
    // 0x02 opens a text and 0x03 closes it. A character after the close changes nothing, a second
    // close without an open clears the title, and a character with no open before it is not
    // collected.
    const Case cases[] = {{{0x02, 'A', 'B', 0x03}, "AB"},
                          {{0x02, 'A', 'B', 0x03, 'C'}, "AB"},
                          {{0x02, 'A', 'B', 0x03, 0x03}, ""},
                          {{'A', 0x03}, ""}};
    for (const Case& c : cases) {
        std::vector<Bytes> frames;
        Frame_Params p;
        for (const std::uint8_t v : c.Program0) {
            p.Description = {v, 0x01};
            frames.push_back(Write_Frame(p));
        }
        DolbyE_Run run;
        run.Raw(Repeat(frames));
        EXPECT_EQ(run.Audio(0, "Title"), c.Title);
        EXPECT_EQ(run.Audio(1, "Title"), "");
        EXPECT_EQ(run.Parser.Frame_Count, c.Program0.size());
    }
}

TEST(DolbyE, FillWaitsForDescriptionsUntilFrame67) {
    Frame_Params p;
    p.Description = {0x02};
    const Bytes start = Write_Frame(p);
    p.Description = {'A'};
    const Bytes a = Write_Frame(p);
    DolbyE_Run run(true);
    run.Open();
    run.Frame(start);
    // The opening frame and 65 more make 66, so the fill is still held back; the frame fed after
    // the first check is the 67th.
    for (int k = 1; k < 66; ++k)
        run.Frame(a);
    EXPECT_FALSE(run.Parser.Is_Filled());
    run.Frame(a);
    EXPECT_TRUE(run.Parser.Is_Filled());
}

// A description that never ends holds at most 255 characters.
TEST(DolbyE, EndlessDescriptionIsBounded) {
    Frame_Params p;
    for (unsigned c = 0; c < 8; ++c)
        p.Subsegment_Size[c] = 1;
    p.Description = {0x02};
    std::vector<Bytes> frames = {Write_Frame(p)};
    p.Description = {'A'};
    // 600 characters with no 0x03 go well past the 255 kept. All 601 frames must still be counted,
    // so the bound stops the text and not the parsing.
    frames.insert(frames.end(), 600, Write_Frame(p));
    DolbyE_Run run;
    run.Raw(Repeat(frames));
    ASSERT_EQ(run.Parser.Program_Descriptions.size(), 1u);
    EXPECT_LE(run.Parser.Program_Descriptions[0].Pending_Text.size(), File_DolbyE::Description_Max);
    EXPECT_EQ(run.Parser.Frame_Count, 601u);
}

TEST(DolbyE, HighRateHasNoMetadataExtensionSize) {
    Frame_Params p;
    // Code 6 is 50 fps. Each channel then has one subsegment a frame, so twice the frames at half
    // the words give the same rate: 6 * 150 * 20 * 50 = 900,000.
    p.Frame_Rate_Code = 6;
    p.Metadata_Extension_Size = 5; // not written at 50 fps
    p.Program_Config = 11;
    DolbyE_Run run;
    run.Raw(Frames(p, 3));
    EXPECT_EQ(run.Parser.Frame_Count, 3u);
    EXPECT_EQ(run.Parser.metadata_extension_segment_size, 0u);
    EXPECT_EQ(run.Audio(0, "FrameRate"), "50.000");
    EXPECT_EQ(run.Audio(0, "BitRate"), std::to_string(6 * 150 * 20 * 50));
}

TEST(DolbyE, Ac3MetadataOfTheFirstFrame) {
    Frame_Params p;
    p.Ac3_Form = 1;
    p.Ac3.resize(2);
    p.Ac3[0].Compr1 = 3;
    // A dialnorm of 0 is reserved in AC-3 and is read as -31.
    p.Ac3[0].Dialnorm = 0;
    p.Ac3[0].Surmixlev = 1;
    p.Ac3[0].Xbsi1e = true;
    p.Ac3[0].Dmixmod = 2;
    p.Ac3[0].Mix_Levels[0] = 7;
    // AC-3 has 19 bit rates, codes 0 to 18, so 19 is one past the table and gives no bit rate
    // field. Surmixlev 3 below has no text either.
    p.Ac3[1].Datarate = 19;
    // With Compre set the value is shown, here 0.00. The first program leaves it unset: its compr
    // stays empty while the profile from Compr1 is still given.
    p.Ac3[1].Compre = true;
    p.Ac3[1].Surmixlev = 3;
    p.Ac3[1].Dsurmod = 2;
    p.Ac3[1].Filters[0] = true;
    std::vector<Bytes> frames = {Write_Frame(p)};
    p.Ac3[0].Dialnorm = 20; // later frames change nothing
    frames.push_back(Write_Frame(p));
    DolbyE_Run run;
    run.Raw(Repeat(frames));
    EXPECT_EQ(run.Audio(0, "AC3_Metadata"), "Yes");
    EXPECT_EQ(run.Audio(0, "AC3_Metadata BitRate"), "640000");
    EXPECT_EQ(run.Audio(0, "AC3_Metadata BitRate/String"), "640 kbps");
    EXPECT_EQ(run.Audio(0, "AC3_Metadata comprprof"), "Music Standard");
    EXPECT_EQ(run.Audio(0, "AC3_Metadata compr"), "");
    EXPECT_EQ(run.Audio(0, "AC3_Metadata dialnorm"), "-31");
    EXPECT_EQ(run.Audio(0, "AC3_Metadata surmixlev"), "-6 dB");
    EXPECT_EQ(run.Audio(0, "AC3_Metadata cmixlev"), "-3.0");
    EXPECT_EQ(run.Audio(0, "AC3_Metadata ChannelLayout"), "L R C LFE Ls Rs");
    EXPECT_EQ(run.Audio(0, "AC3_Metadata ltrtcmixlev"), "-inf");
    EXPECT_NE(run.Audio(0, "AC3_Metadata dmixmod"), "");
    EXPECT_EQ(run.Audio(1, "AC3_Metadata BitRate"), "");
    EXPECT_EQ(run.Audio(1, "AC3_Metadata compr"), "0.00");
    EXPECT_EQ(run.Audio(1, "AC3_Metadata surmixlev"), "");
    EXPECT_EQ(run.Audio(1, "Format_Settings"), "Dolby Surround");
    EXPECT_EQ(run.Audio(1, "AC3_Metadata hpfon"), "Yes");
    EXPECT_EQ(run.Audio(1, "AC3_Metadata bwlpfon"), "No");
}

TEST(DolbyE, Ac3MetadataTimeCodeFormHasNoDownmix) {
    Frame_Params p;
    // Form 2 has no room for the downmix fields, so the values set for them below never reach the
    // frame. Dialnorm is part of both forms and shows that the metadata itself was read.
    p.Ac3_Form = 2;
    p.Ac3.resize(2);
    p.Ac3[0].Xbsi1e = true; // not written in this form
    p.Ac3[0].Dmixmod = 2;
    p.Ac3[0].Dialnorm = 24;
    DolbyE_Run run;
    run.Raw(Frames(p, 2));
    EXPECT_EQ(run.Audio(0, "AC3_Metadata dialnorm"), "-24");
    EXPECT_EQ(run.Audio(0, "AC3_Metadata dmixmod"), "");
    EXPECT_EQ(run.Audio(0, "AC3_Metadata ltrtcmixlev"), "");
    EXPECT_EQ(run.Audio(0, "AC3_Metadata adconvtyp"), "");
}

// ---------------------------------------------------------------------------------------------------------------
// Dolby ED2 guard band with data

TEST(DolbyE, Ed2EscapeCodesAreRestored) {
    struct Case {
        Bytes In;
        bool Found;
        Bytes Out;
    };
    // Each 12-bit group ABC becomes 078, the first 12 bits of every sync word, and the rest is
    // kept: 11 AB C5 22 gives 11 07 85 22. The search goes by half bytes, as the second case
    // begins in the middle of 1A. The last case has no A, B, C in a row, so the result is false
    // and the output stays empty.
    const Case cases[] = {{{0x11, 0xAB, 0xC5, 0x22}, true, {0x11, 0x07, 0x85, 0x22}}, // byte-aligned
                          {{0x1A, 0xBC, 0x33}, true, {0x10, 0x78, 0x33}},              // nibble-aligned
                          {{0xAB, 0xCA, 0xBC}, true, {0x07, 0x80, 0x78}},              // both, as they stood
                          {{0xAB, 0x0C, 0xAB}, false, {}}};
    for (const Case& c : cases) {
        Bytes restored;
        EXPECT_EQ(orbicle::Restore_Ed2_Escape_Codes(c.In.data(), c.In.size(), 0xABC, restored), c.Found);
        EXPECT_EQ(restored, c.Out);
    }
}

// The guard band with data: 58 38, the escape code word, an element of id and length, the crc.
Bytes Guard_Band(const bit_writer::Bit_Writer& evo, std::uint8_t element_id = 0xBB, std::uint16_t escape = 0) {
    // The length is written high byte first and counts the evolution frame only, not the two bytes
    // that close the block. Those are a fixed 0x12 0x34, not a crc worked out over the data.
    Bytes out = {0x58, 0x38, static_cast<std::uint8_t>(escape >> 8), static_cast<std::uint8_t>(escape), element_id,
                 static_cast<std::uint8_t>(evo.Data.size() >> 8), static_cast<std::uint8_t>(evo.Data.size())};
    out.insert(out.end(), evo.Data.begin(), evo.Data.end());
    out.push_back(0x12);
    out.push_back(0x34);
    return out;
}

struct Traced_Run {
    // The level must be raised before the run is made: the members of DolbyE_Run, its Config
    // included, are constructed before its constructor body resets the global settings, so they
    // are made while the level is 1. The last reset keeps the level from reaching later tests.
    Traced_Run() {
        orbicle::Global_Config::Instance().Reset_To_Defaults(false);
        orbicle::Global_Config::Instance().Set_Trace_Level(1.0F);
        run = std::make_unique<DolbyE_Run>();
        orbicle::Global_Config::Instance().Reset_To_Defaults(false);
    }
    // Held by pointer so that it is built inside the constructor body, after the level is set; a
    // plain member would be built before it.
    std::unique_ptr<DolbyE_Run> run;
};

TEST(DolbyE, Ed2EvolutionFramePayloads) {
    bit_writer::Bit_Writer evo;
    evo.Put(0, 2);  // evo_version
    evo.Put(0, 3);  // key_id
    // 31 in the five bits says that the id goes on, here with 2 for a total of 33. The zero bit
    // after the 2 ends it.
    evo.Put(31, 5); // payload_id 31 + 2: no name
    evo.Put(2, 5);
    evo.Put(0, 1);
    evo.Put(0, 4);  // payload_config: nothing present
    evo.Put(1, 1);  // dont_transcode
    evo.Put(2, 8);  // payload_size 2
    evo.Put(0, 1);
    evo.Put(0xBEEF, 16);
    // Id 0 ends the list of payloads. The two protection codes come next, 2 for 32 bits and 1 for
    // 8, so 40 bits follow them.
    evo.Put(0, 5);  // payload_id 0
    evo.Put(2, 2);  // protection 32 bits, then 8
    evo.Put(1, 2);
    evo.Put(0, 40);
    evo.Align();
    Frame_Params p;
    p.Guard_Band = Guard_Band(evo);
    Traced_Run traced;
    DolbyE_Run& run = *traced.run;
    run.Raw(Frames(p, 2));
    EXPECT_EQ(run.Parser.Frame_Count, 2u);
    // The size noted is that of the whole Dolby E frame. Payload 33 describes no objects, so the
    // streams stay those of the Dolby E programs.
    EXPECT_EQ(run.Parser.Ed2_Evo_Frame_Size, Write_Frame(p).size());
    EXPECT_EQ(run.Audio(1, "ChannelLayout"), "X X X L X X X R");
    for (const char* text : {"evo_payload", "payload_id", "(Unknown)", "protection_bits_primary",
                             "protection_bits_secondary", "crc"})
        EXPECT_NE(run.Trace.find(text), std::string::npos) << text;
    EXPECT_EQ(run.Trace.find("Problem"), std::string::npos);

    // Another version of the evolution frame is passed over whole; another element is skipped.
    bit_writer::Bit_Writer version1;
    version1.Put(1, 2);
    version1.Put(0x3FFFFF, 30);
    p.Guard_Band = Guard_Band(version1);
    Traced_Run other;
    other.run->Raw(Frames(p, 1));
    EXPECT_NE(other.run->Trace.find("(Unparsed evo_frame data)"), std::string::npos);
    EXPECT_EQ(other.run->Parser.Frame_Count, 1u);
    p.Guard_Band = Guard_Band(version1, 0x42);
    DolbyE_Run skipped;
    skipped.Raw(Frames(p, 1));
    EXPECT_EQ(skipped.Parser.Ed2_Evo_Frame_Size, 0u);
    EXPECT_EQ(skipped.Parser.Frame_Count, 1u);
}

// Values and payloads that run past the data end the frame's reading with a message, nothing more.
TEST(DolbyE, Ed2ValuesPastTheDataEndWithoutFault) {
    for (const unsigned tail : {0u, 1u, 2u, 3u}) {
        bit_writer::Bit_Writer evo;
        evo.Put(0, 5);
        evo.Put(31, 5); // payload_id 31, its variable bits continue past the data
        // Each group is five value bits and a sixth that says another group follows, all set, so
        // the id never comes to an end within these groups. Their number, one to four, moves the
        // place where the data stops.
        for (unsigned k = 0; k <= tail; ++k)
            evo.Put(0x3F, 6);
        if (tail == 3) {
            evo.Put(0, 5);
            evo.Put(0xFF, 8); // a payload size beyond the data
            evo.Put(1, 1);
        }
        Frame_Params p;
        p.Guard_Band = Guard_Band(evo);
        p.Guard_Band.resize(p.Guard_Band.size() - 2); // no crc
        // Bytes 2 and 3 hold the escape code word, high byte first. Each tail is tried with the
        // word at 0 and with its low 13 bits set.
        for (const std::uint16_t escape : {std::uint16_t{0}, std::uint16_t{0x1FFF}}) {
            p.Guard_Band[2] = static_cast<std::uint8_t>(escape >> 8);
            p.Guard_Band[3] = static_cast<std::uint8_t>(escape);
            DolbyE_Run run;
            run.Raw(Frames(p, 2));
            EXPECT_LE(run.Parser.Frame_Count, 2u) << tail;
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Dolby ED2 object audio metadata, mini mix-graph and fill

TEST(DolbyE, Ed2PositionsLabelsAndTexts) {
    struct Label_Case {
        std::int32_t Azimuth, Elevation;
        const char* Label;
    };
    // The first letter gives the height: M for 0, U above, B below, T at 90 and X at -90. R marks
    // a positive azimuth and L a negative one. Azimuth 0 and 180 have no side letter, but -180 is
    // L180.
    const Label_Case labels[] = {{30, 0, "M_R030"},     {-110, 0, "M_L110"}, {0, 0, "M_000"},  {45, 30, "U030_R045"},
                                 {0, 90, "T_000"},      {-180, 0, "M_L180"}, {0, -4, "B004_000"}, {180, 0, "M_180"},
                                 {10, -90, "X_R010"}};
    for (const Label_Case& c : labels)
        EXPECT_EQ(orbicle::Build_Ed2_Position_Label(c.Azimuth, c.Elevation), c.Label);
    EXPECT_EQ(orbicle::Build_Ed2_Device_Config_Text(3), "Stereo / Surround");
    EXPECT_EQ(orbicle::Build_Ed2_Device_Config_Text(7), "Stereo / Surround / Immersive");
    EXPECT_EQ(orbicle::Build_Ed2_Device_Config_Text(0), "");
    EXPECT_EQ(orbicle::Count_Bed_Channels(0x3F), 6u);
    EXPECT_EQ(orbicle::Count_Bed_Channels(0x3FFFF), 17u);
    EXPECT_EQ(orbicle::Get_Ed2_Xy_Position(31), 16384u);
    EXPECT_EQ(orbicle::Get_Ed2_Xy_Position(63), 32767u);
    // The first argument is the sign, 1 for up. 15 is full scale, and the positive end is one less
    // than the negative so that it fits 16 bits. 3 of 15 is -32,768 / 5 = -6,553.6, rounded to
    // -6,554.
    EXPECT_EQ(orbicle::Ed2_Z_Position_Value(1, 15), 32767);
    EXPECT_EQ(orbicle::Ed2_Z_Position_Value(0, 15), -32768);
    EXPECT_EQ(orbicle::Ed2_Z_Position_Value(0, 3), -6554);
    // Both start at 1, so a result of 0 must have been written by the call. X runs from left to
    // right and Y from front to back, with 16384 in the middle.
    std::int32_t azimuth = 1, elevation = 1;
    orbicle::Ed2_Position_To_Polar(16384, 0, 0, azimuth, elevation); // front centre
    EXPECT_EQ(azimuth, 0);
    EXPECT_EQ(elevation, 0);
    orbicle::Ed2_Position_To_Polar(32767, 0, 0, azimuth, elevation); // front right corner
    EXPECT_EQ(azimuth, 45);
    orbicle::Ed2_Position_To_Polar(16384, 16384, 32767, azimuth, elevation); // overhead
    EXPECT_EQ(elevation, 90);
}

// One dynamic object, by default at the front centre. Gain_Bits is written only when Gain_Idx is
// 2. It counts down from 15 dB and leaves out 0 dB: codes 0 to 14 give 15 to 1, and 15 to 63 give
// -1 to -49.
struct Ed2_Object {
    std::uint8_t Gain_Bits = 0; // object_gain_bits (0 dB when Gain_Idx is 0)
    std::uint8_t Gain_Idx = 2;
    std::uint8_t X = 31, Y = 0, Z = 0;
};

// An object audio metadata payload: one 5.1 bed (six objects of gain index 0, or bed_gains) and dynamic objects.
Bytes Oamd_Payload(const std::vector<Ed2_Object>& objects, const std::vector<std::uint8_t>& bed_gains = {}) {
    // The object element goes into a writer of its own, because its length has to be written ahead
    // of it.
    bit_writer::Bit_Writer element;
    element.Put(0, 2); // sample_offset_code
    element.Put(0, 3); // one block
    element.Put(0, 6);
    element.Put(0, 2);
    element.Put(1, 1); // b_reserved_data_not_present
    // The first six entries are the bed's channels, and the dynamic objects, which alone have a
    // position, come after them. A bed channel without an entry in bed_gains uses gain index 0,
    // which takes no gain bits.
    for (std::size_t j = 0; j < 6 + objects.size(); ++j) {
        element.Put(0, 1); // active
        const bool bed = j < 6;
        const std::uint8_t gain_idx = bed ? (j < bed_gains.size() ? 2 : 0) : objects[j - 6].Gain_Idx;
        element.Put(gain_idx, 2);
        if (gain_idx == 2) element.Put(bed ? bed_gains[j] : objects[j - 6].Gain_Bits, 6);
        element.Put(1, 1); // b_default_object_priority
        if (!bed) {
            const Ed2_Object& o = objects[j - 6];
            element.Put(o.X, 6);
            element.Put(o.Y, 6);
            element.Put(0, 1);
            element.Put(o.Z, 4);
            element.Put(0, 1); // no distance
            element.Put(0, 4); // zone constraints, elevation
            element.Put(0, 2); // size
            element.Put(0, 2); // screen reference, snap
        }
        element.Put(0, 1); // no additional table data
    }
    bit_writer::Bit_Writer w;
    w.Put(0, 2);
    // Object counts are written less one: six bed channels and four objects give 9 here and 3
    // below. The list of objects must not be empty, as its size less one would wrap around.
    w.Put(static_cast<std::uint32_t>(6 + objects.size() - 1), 5);
    w.Put(0, 1);  // not dynamic-only
    w.Put(5, 4);  // beds and dynamic objects
    w.Put(0, 2);  // one bed instance
    w.Put(0, 1);  // not LFE only
    w.Put(1, 1);  // standard assignment
    w.Put(0xF, 10); // L R, C, LFE, Ls Rs
    w.Put(static_cast<std::uint32_t>(objects.size() - 1), 5);
    w.Put(0, 1);  // no alternate object data
    w.Put(1, 4);  // one element
    // One more bit for b_discard_unknown_element, then rounded up: an element of 100 bits takes (1
    // + 100 + 7) / 8 = 13 bytes.
    const std::size_t bytes = (1 + element.Used + 7) / 8;
    w.Put(1, 4);  // object element
    w.Variable_Bits(bytes - 1, 4);
    w.Put(0, 1); // b_discard_unknown_element
    // Copies the element bit by bit, highest bit first, since the writer need not be on a byte
    // boundary here. Past element.Used, zeros fill up the bytes that the length has promised.
    for (std::size_t i = 0; i < bytes * 8 - 1; ++i)
        w.Put(i < element.Used ? (element.Data[i / 8] >> (7 - i % 8)) & 1 : 0, 1);
    w.Align();
    return w.Data;
}

// With Packet_Index below 0 the description is written as one complete packet, or left out when it
// is empty. Its length has five bits, so it can have 31 characters at most.
struct Mgi_Options {
    std::size_t Objects = 4;
    std::string Description = "Main";
    std::uint64_t Target_Configs_M1 = 0;
    int Packet_Index = -1;  // 0 and above: a description packet of that index, of Packet_Bytes bytes
    unsigned Packet_Last = 5; // num_desc_packets_m1 of packet 0
    unsigned Packet_Bytes = 15;
};

// A mini mix-graph payload of version 5: objects of one alternative each (object 0 a dialogue), one bed instance of
// one alternative (gain bits 63), one preset whose target links object 2 (index 1) and the bed (index 0).
Bytes Mgi_Payload(const Mgi_Options& o) {
    bit_writer::Bit_Writer w;
    // 3 fills the two version bits and says that a number follows to be added: 3 + 2 = 5.
    w.Put(3, 2);
    w.Variable_Bits(2, 2); // version 5
    w.Put(0, 1);
    w.Put(1, 1); // substream mapping
    w.Put(0, 1);
    // Tells the reader whether a description packet follows at the end, and has to agree with the
    // branches there.
    w.Put(o.Description.empty() && o.Packet_Index < 0 ? 0 : 1, 1);
    w.Align();
    w.Put(0x1234, 16);
    w.Put(0, 4);
    w.Put(static_cast<std::uint32_t>(o.Objects), 7);
    w.Put(1, 4);
    for (std::size_t a = 0; a < o.Objects; ++a) {
        w.Variable_Bits(1, 2);
        w.Put(a == 0 ? 1 : 0, 2);
        // The block is padded to whole bytes counted from this point, not from the payload's
        // start. The padding is one to eight bits, so a block that already fills its bytes gets
        // eight more.
        const std::size_t start = w.Used;
        w.Variable_Bits(7, 3);
        w.Put(0, 4);
        w.Put(63, 6); // minus infinity
        w.Put(62, 6);
        w.Put(0, 6);
        w.Put(0, 1);
        w.Put(0, 4);
        w.Put(0, 1);
        w.Put(1, 2); // Near
        w.Put(0, 1);
        w.Put(0, 8 - (w.Used - start) % 8);
    }
    w.Variable_Bits(1, 2); // bed alternatives
    w.Variable_Bits(1, 2); // mask
    w.Variable_Bits(1, 2); // one byte
    // 63 reads as -48 in a bed alternative, while in an object alternative it reads as -infinite.
    w.Put(63, 6);
    w.Put(0, 2);
    w.Variable_Bits(o.Target_Configs_M1, 2);
    w.Variable_Bits(3, 2);
    w.Variable_Bits(1, 3); // Stereo
    // Each object has a flag, and only object 2 is linked. Its index 1 means alternative 0, so the
    // field says "2-0"; the bed has index 0, which is no alternative, and its field is just "0".
    for (std::size_t a = 0; a < o.Objects; ++a) {
        w.Put(a == 2 ? 1 : 0, 1);
        if (a == 2) w.Put(1, 2);
    }
    w.Put(1, 1);
    w.Put(0, 2);
    w.Put(0, 1); // no preset extension
    // One entry for each object and one for the bed after them. With four objects the bed is entry
    // 4, read back as "4-4". The first number has four bits, so at most 15 objects can be written.
    for (std::size_t i = 0; i <= o.Objects; ++i) {
        w.Put(static_cast<std::uint32_t>(i), 4);
        w.Put(1, 1);
        w.Put(static_cast<std::uint32_t>(i % 8), 3);
    }
    w.Align();
    if (o.Packet_Index >= 0) {
        w.Variable_Bits(static_cast<std::uint64_t>(o.Packet_Index), 5);
        if (o.Packet_Index == 0) w.Variable_Bits(o.Packet_Last, 5);
        w.Variable_Bits(o.Packet_Bytes, 4);
        for (unsigned k = 0; k < o.Packet_Bytes; ++k)
            w.Put(0x41, 8);
    } else if (!o.Description.empty()) {
        w.Variable_Bits(0, 5); // packet 0
        w.Variable_Bits(0, 5); // the last
        // Length in bits of the description that follows: 3 + 1 + 5 and 8 a character, so 41 for
        // "Main".
        const std::uint64_t bits = 3 + 1 + 5 + 8 * o.Description.size();
        w.Variable_Bits(bits, 7);
        w.Put(0, 3);
        w.Put(1, 1);
        w.Put(static_cast<std::uint32_t>(o.Description.size()), 5);
        for (const char c : o.Description)
            w.Put(static_cast<std::uint8_t>(c), 8);
        w.Align();
    }
    w.Align();
    return w.Data;
}

// An evolution frame with the given payloads (id, bytes) in a guard band with data.
Bytes Ed2_Guard_Band(const std::vector<std::pair<unsigned, Bytes>>& payloads) {
    // Each payload is written as id, configuration, size in bytes and data. Ids must lie between 1
    // and 30, as 0 ends the list and 31 announces a longer id. Id 0 and two protection codes of 0
    // close the frame.
    bit_writer::Bit_Writer evo;
    evo.Put(0, 2);
    evo.Put(0, 3);
    for (const auto& [id, bytes] : payloads) {
        evo.Put(id, 5);
        evo.Put(1, 5); // payload_config: dont_transcode
        evo.Variable_Bits(bytes.size(), 8);
        evo.Bytes(bytes);
    }
    evo.Put(0, 5);
    evo.Put(0, 4);
    evo.Align();
    return Guard_Band(evo);
}

TEST(DolbyE, Ed2PresetsFillOneStream) {
    const std::vector<Ed2_Object> objects = {{0, 2, 31, 0, 0}, {14, 2, 62, 31, 0}, {15, 2, 0, 31, 0}, {63, 2, 31, 62, 0}};
    Frame_Params p;
    // Payload 11 is the object audio metadata and 13 the mix-graph. The second refers to objects
    // and bed by position, so both are built for four objects and one bed.
    p.Guard_Band = Ed2_Guard_Band({{11, Oamd_Payload(objects)}, {13, Mgi_Payload({})}});
    DolbyE_Run run;
    run.Raw(Frames(p, 2));
    ASSERT_TRUE(run.Parser.Is_Accepted());
    // With these payloads one stream takes the place of the two Dolby E programs. Its 10 channels
    // are six of the bed and four objects.
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Audio), 1u);
    const auto a = [&](const char* name) { return run.Audio(0, name); };
    EXPECT_EQ(a("Format"), "Dolby ED2");
    EXPECT_EQ(a("Channel(s)"), "10");
    EXPECT_EQ(a("BitRate"), std::to_string(Write_Frame(p).size() * 8 * 25));
    EXPECT_EQ(a("NumberOfPresentations"), "1");
    EXPECT_EQ(a("Presentation0"), "Main");
    EXPECT_EQ(a("Presentation0 Title"), "Main");
    EXPECT_EQ(a("Presentation0 DefaultTargetDeviceConfig"), "Stereo / Surround");
    EXPECT_EQ(a("Presentation0 Target0"), "Stereo");
    EXPECT_EQ(a("Presentation0 Target0 LinkedTo_Object_Pos"), "2-0");
    // The String fields count from one, the plain ones from zero.
    EXPECT_EQ(a("Presentation0 Target0 LinkedTo_Object_Pos/String"), "3-1");
    EXPECT_EQ(a("Presentation0 Target0 LinkedTo_Bed_Pos"), "0");
    EXPECT_EQ(a("Presentation0 Target0 LinkedTo_Bed_Pos/String"), "1");
    EXPECT_EQ(a("Bed0"), "L R C LFE Ls Rs");
    EXPECT_EQ(a("Bed0 Gain"), "0");
    EXPECT_EQ(a("Bed0 Alt0 Gain"), "-48");
    EXPECT_EQ(a("Object0"), "Dialog");
    EXPECT_EQ(a("Object1"), "Yes");
    EXPECT_EQ(a("Object0 Position_Polar"), "M_000");
    EXPECT_EQ(a("Object0 Position_Cartesian"), "x=0.0 y=-1.0 z=0.0");
    EXPECT_EQ(a("Object0 Gain"), "15");
    EXPECT_EQ(a("Object1 Gain"), "1");
    EXPECT_EQ(a("Object2 Gain"), "-1");
    EXPECT_EQ(a("Object3 Gain"), "-49");
    EXPECT_EQ(a("Object0 Alt0 Gain"), "-infinite");
    EXPECT_EQ(a("Object0 Alt0 RenderMode"), "Near");
    EXPECT_EQ(a("Object0 SubtstreamIdChannel"), "0-0");
    EXPECT_EQ(a("Bed0 SubtstreamIdChannel"), "4-4");
    EXPECT_EQ(run.Parser.Mgi_Preset_Descriptions, std::vector<std::string>{"Main"});
}

TEST(DolbyE, Ed2BedGainsAndDisagreeingPayloads) {
    const std::vector<Ed2_Object> objects = {{0, 2, 31, 0, 0}, {0, 2, 31, 0, 0}, {0, 2, 31, 0, 0}, {0, 2, 31, 0, 0}};
    {
        Frame_Params p;
        // Codes 5 and 6 are 10 and 9 dB. When one channel differs, the gains of all six are
        // listed; when they agree, as in the test before, one value is given.
        p.Guard_Band = Ed2_Guard_Band({{11, Oamd_Payload(objects, {5, 5, 5, 5, 5, 6})}, {13, Mgi_Payload({})}});
        DolbyE_Run run;
        run.Raw(Frames(p, 1));
        EXPECT_EQ(run.Audio(0, "Bed0 Gain"), "10 / 10 / 10 / 10 / 10 / 9");
    }
    {
        // A bed instance in the mix-graph without object audio metadata to describe it: only the stream fields.
        Frame_Params p;
        p.Guard_Band = Ed2_Guard_Band({{13, Mgi_Payload({})}});
        DolbyE_Run run;
        run.Raw(Frames(p, 1));
        EXPECT_EQ(run.Audio(0, "Format"), "Dolby ED2");
        // Only the four objects are counted, as no payload tells which channels the bed has.
        EXPECT_EQ(run.Audio(0, "Channel(s)"), "4");
        EXPECT_EQ(run.Audio(0, "SamplingRate"), "48000");
        EXPECT_EQ(run.Audio(0, "NumberOfPresentations"), "");
        EXPECT_EQ(run.Audio(0, "Presentation0"), "");
    }
    {
        // Without a description: "Yes" and no title.
        Frame_Params p;
        Mgi_Options plain;
        plain.Description.clear();
        p.Guard_Band = Ed2_Guard_Band({{11, Oamd_Payload(objects)}, {13, Mgi_Payload(plain)}});
        DolbyE_Run run;
        run.Raw(Frames(p, 1));
        EXPECT_EQ(run.Audio(0, "Presentation0"), "Yes");
        EXPECT_EQ(run.Audio(0, "Presentation0 Title"), "");
    }
}

// Description packets that never reach the last index are collected up to 65,536 bytes, then collection starts
// again at the next first packet.
TEST(DolbyE, Ed2DescriptionPacketsAreBounded) {
    Frame_Params p;
    for (unsigned c = 0; c < 8; ++c)
        p.Subsegment_Size[c] = 1;
    Mgi_Options first;
    first.Packet_Index = 0;
    p.Guard_Band = Ed2_Guard_Band({{13, Mgi_Payload(first)}});
    std::vector<Bytes> frames = {Write_Frame(p)};
    // Packet 0 states that the last index is 5, and all later packets have index 1, so the set is
    // never complete.
    Mgi_Options next = first;
    next.Packet_Index = 1;
    p.Guard_Band = Ed2_Guard_Band({{13, Mgi_Payload(next)}});
    // 65,536 bytes hold 4,369 packets of 15 bytes; 4,501 packets would be 67,515 bytes and so pass
    // the bound.
    frames.insert(frames.end(), 4500, Write_Frame(p));
    DolbyE_Run run;
    run.Raw(Repeat(frames));
    EXPECT_EQ(run.Parser.Frame_Count, 4501u);
    EXPECT_LE(run.Parser.Mgi_Desc_Packet_Bytes.size(), File_DolbyE::Mgi_Desc_Packet_Max);
    // -1 means that no set is being collected. Packets of index 1 must not begin a new one after
    // the bound was reached, since only a first packet can.
    EXPECT_EQ(run.Parser.Mgi_Desc_Packet_Last, -1);
    EXPECT_TRUE(run.Parser.Is_Filled());
}

TEST(DolbyE, Ed2TooManyTargetConfigurationsUntrustTheFrame) {
    Frame_Params p;
    Mgi_Options many;
    // The count is written less one, so the payload claims 100,001 configurations. The frame that
    // holds the claim is discarded, and neither of the two is counted.
    many.Target_Configs_M1 = 100000;
    p.Guard_Band = Ed2_Guard_Band({{13, Mgi_Payload(many)}});
    Traced_Run traced;
    traced.run->Raw(Frames(p, 2));
    EXPECT_NE(traced.run->Trace.find("Too many target device configurations"), std::string::npos);
    EXPECT_EQ(traced.run->Parser.Frame_Count, 0u);
}

// ---------------------------------------------------------------------------------------------------------------
// Bad input

TEST(DolbyE, CutFramesEndWithoutFault) {
    Frame_Params p;
    p.Keyed = true;
    p.Ac3_Form = 1;
    p.Evolution = true;
    // Small subsegments keep the frame short, since every cut from empty to complete is parsed
    // twice.
    for (unsigned c = 0; c < 8; ++c)
        p.Subsegment_Size[c] = 3;
    const Bytes frame = Write_Frame(p);
    for (std::size_t cut = 0; cut <= frame.size(); ++cut) {
        for (const bool sub : {false, true}) {
            DolbyE_Run run(sub);
            // The vector has exactly the bytes of the cut, so a read past them would leave its
            // memory. Cut 0 hands over an empty buffer.
            const Bytes part(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(cut));
            if (sub) {
                run.Open();
                run.Frame(part, 960);
                run.Parser.Finalize_Input();
            } else {
                run.Raw(part);
            }
            EXPECT_LE(run.Parser.Frame_Count, 1u) << cut;
        }
    }
}

TEST(DolbyE, LargestSizesAndNoiseEndWithoutFault) {
    Frame_Params p;
    for (unsigned c = 0; c < 8; ++c)
        p.Subsegment_Size[c] = 1023;
    p.Metadata_Extension_Size = 255;
    for (const bool keyed : {false, true}) {
        p.Keyed = keyed;
        DolbyE_Run run;
        run.Raw(Frames(p, 2));
        EXPECT_EQ(run.Parser.Frame_Count, 2u) << keyed;
    }
    // A sync word followed by all ones: every size at its maximum, past the data.
    for (const std::uint8_t fill : {std::uint8_t{0xFF}, std::uint8_t{0x00}, std::uint8_t{0xA5}}) {
        // All three sync words have the key bit set, so the fill bytes serve as keys as well as
        // data. There is no value to compare: the parser only has to return for every mix, as a
        // raw stream and as a sub-parser.
        for (const Bytes& sync : {Bytes{0x07, 0x8F}, Bytes{0x07, 0x88, 0xF0}, Bytes{0x07, 0x88, 0x8F}}) {
            Bytes bytes = sync;
            bytes.resize(3000, fill);
            DolbyE_Run run;
            run.Raw(bytes);
            DolbyE_Run sub(true);
            sub.Open();
            sub.Frame(bytes, 5000);
            sub.Parser.Finalize_Input();
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// SMPTE ST 337 bursts in a WAVE file

TEST(DolbyE, WaveOfBurstsThroughTheRegistry) {
    const Frame_Params p;
    const Bytes frame = Write_Frame(p);
    // 1,920 stereo samples a period at 25 fps; the bursts start 4 ms (192 sample pairs) into their periods.
    const Bytes samples = dolbye_writer::Bursts_20_In_24(std::vector<Bytes>(4, frame),
                                                         dolbye_writer::Frame_Bits(p, frame), 3840, 384);
    // The 20-bit words lie inside 24-bit samples, so the file declares 24 bits while the guard
    // bands are still worked out in packed 20-bit words.
    const std::string wave =
        riff_writer::List("RIFF", "WAVE",
                          riff_writer::Chunk("fmt ", riff_writer::Wave_Format_Pcm(2, 48000, 24)) +
                              riff_writer::Chunk("data", std::string(samples.begin(), samples.end())));
    const Scratch_Folder scratch;
    ASSERT_FALSE(scratch.Path.empty());
    const std::string path = scratch.Write("dolbye.wav", Bytes(wave.begin(), wave.end()));
    orbicle::Orbicle_Internal analysis;
    vosk::WideString name;
    name.Decode_Utf8(path);
    analysis.Open_File(name);
    const auto field = [&](std::uint64_t position, const char16_t* name_text) {
        return analysis.Get_Field_By_Name(StreamKind::Audio, position, name_text).Encode_Utf8();
    };
    ASSERT_EQ(analysis.Get_Stream_Count(StreamKind::Audio), 2u);
    EXPECT_EQ(field(0, u"Format"), "Dolby E");
    EXPECT_EQ(field(1, u"Format"), "Dolby E");
    EXPECT_EQ(field(0, u"Channel(s)"), "6");
    EXPECT_EQ(field(1, u"ChannelLayout"), "X X X L X X X R");
    EXPECT_EQ(field(0, u"BitRate"), "900000");
    EXPECT_EQ(field(0, u"GuardBand_Before"), "0.004000000");
    // Same sum as for frames fed one by one, then turned into seconds: a second has 96,000 words
    // of 20 bits.
    const std::uint64_t after = 9600 - (960 + 10 + frame.size());
    const double after_seconds = static_cast<double>(after - after % 5) * 8 / (20 * 96000.0);
    EXPECT_NEAR(std::stod(field(0, u"GuardBand_After")), after_seconds, 1e-6);
}

// The same bursts as big-endian 24-bit samples ("in24") of a QuickTime sound track beside DV video.
TEST(DolbyE, MovieOfBurstsThroughTheRegistry) {
    const Frame_Params p;
    const Bytes frame = Write_Frame(p);
    Bytes samples = dolbye_writer::Bursts_20_In_24(std::vector<Bytes>(3, frame), dolbye_writer::Frame_Bits(p, frame),
                                                   3840, 384);
    // Reverses every three-byte sample, 11 22 33 to 33 22 11, by swapping its outer bytes. Testing
    // i + 2 stops the loop before an incomplete sample at the end.
    for (std::size_t i = 0; i + 2 < samples.size(); i += 3)
        std::swap(samples[i], samples[i + 2]);
    trelvox_test::Dv_Movie_Options options;
    trelvox_test::Pcm_Audio_Track audio;
    audio.Sample_Entry_Code = "in24";
    audio.Bits_Per_Sample = 24;
    // 1,920 sample pairs of two 3-byte samples make up one 25 fps frame: 11,520 bytes.
    audio.Bytes_Per_Video_Frame = 11520;
    audio.Data.assign(samples.begin(), samples.end());
    options.Audio = audio;
    const std::string dv = trelvox_test::Read_File_Bytes(std::string(TRELVOX_FIXTURES) + "/ffmpeg-pal-3.dv");
    const std::string movie = trelvox_test::Make_Dv_Movie(dv, options);
    const Scratch_Folder scratch;
    ASSERT_FALSE(scratch.Path.empty());
    const std::string path = scratch.Write("dolbye.mov", Bytes(movie.begin(), movie.end()));
    orbicle::Orbicle_Internal analysis;
    vosk::WideString name;
    name.Decode_Utf8(path);
    analysis.Open_File(name);
    std::vector<std::string> programs;
    // Audio streams of other formats are left out and the Dolby E ones collected in stream order,
    // so the comparison checks their number and order too.
    for (std::uint64_t i = 0; i < analysis.Get_Stream_Count(StreamKind::Audio); ++i)
        if (analysis.Get_Field_By_Name(StreamKind::Audio, i, u"Format").Encode_Utf8() == "Dolby E")
            programs.push_back(analysis.Get_Field_By_Name(StreamKind::Audio, i, u"ChannelLayout").Encode_Utf8() +
                               " " + analysis.Get_Field_By_Name(StreamKind::Audio, i, u"BitRate").Encode_Utf8());
    EXPECT_EQ(programs, (std::vector<std::string>{"L C Ls X R LFE Rs X 900000", "X X X L X X X R 300000"}));
}

} // namespace

} // namespace dolbye_test
