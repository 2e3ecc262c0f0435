// Channel splitting of interleaved PCM and channel grouping of separately stored channels, with bytes built here.
#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "core/Orbicle_Internal.h"
#include "parsers/audio/File_ChannelGrouping.h"
#include "parsers/audio/File_ChannelSplitting.h"

#include "support/Demux_Capture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace channel_test {

namespace {

using orbicle::StreamKind;
using Bytes = std::vector<std::uint8_t>;

// Each field is compared as UTF-8 text, so numbers are checked in the form they are reported in,
// such as "1" for a channel count.
std::string Field(orbicle::File__Analyze& parser, StreamKind kind, std::uint64_t position, const char* name) {
    return parser.Query_Field_By_Name(kind, position, name).Encode_Utf8();
}

// 8 channels of 24-bit big-endian PCM; channels 3 and 4 carry 16-bit AC-3 bursts (one every 1536 sample frames),
// the others a small non-zero signal.
Bytes Eight_Channels_With_Bursts(std::uint64_t frames) {
    // One sample frame is 8 * 3 = 24 bytes. The zero fill matters: the code below writes only some
    // bytes of a sample, and the rest have to read as zero.
    Bytes out(frames * 8 * 3, 0);
    // The two sync words of a burst, then its type and its length. 0x0800 is 2048 bits, which is
    // the 128 payload words of 16 bits written below, so the two must change together.
    const std::uint16_t preamble[] = {0xF872, 0x4E1F, 0x0001, 0x0800};
    for (std::uint64_t f = 0; f < frames; ++f) {
        for (std::uint64_t c = 0; c < 8; ++c)
            if (c != 2 && c != 3) out[(f * 8 + c) * 3 + 2] = static_cast<std::uint8_t>(f * 7 + c);
        // Position inside the current burst period, from 0 to 1535. It returns to 0 every 1536
        // frames, which starts a new preamble.
        const std::uint64_t in_burst = f % 1536;
        for (std::uint64_t c = 0; c < 2; ++c) {
            // The pair carries one stream of words, two per sample frame: even words in channel 3,
            // odd ones in channel 4. Frame 0 holds words 0 and 1 (0xF872, 0x4E1F), frame 1 holds
            // words 2 and 3, the payload fills frames 2 to 65, and zeros pad the rest of the
            // period.
            const std::uint64_t word = in_burst * 2 + c;
            std::uint16_t value = 0;
            if (word < 4)
                value = preamble[word];
            else if (word < 4 + 128)
                value = 0x5555;
            // The 16-bit word goes into the two upper bytes of the big-endian 24-bit sample and
            // the lowest byte stays zero, so 0xF872 is stored as F8 72 00.
            out[(f * 8 + 2 + c) * 3] = static_cast<std::uint8_t>(value >> 8);
            out[(f * 8 + 2 + c) * 3 + 1] = static_cast<std::uint8_t>(value);
        }
    }
    return out;
}

// What a parser needs around it for one run. The parser is given pointers to Config and Trace, so
// this object has to outlive it. The constructor resets the process-wide configuration, which
// keeps settings of an earlier test from leaking into the run.
struct Run_Context {
    Run_Context() { orbicle::Global_Config::Instance().Reset_To_Defaults(false); }
    orbicle::Analysis_Config Config;
    std::string Trace;
};

// Big-endian signed PCM at 48 kHz split by a parser of its own, fed in buffers of the given size.
struct Splitting_Run {
    // The layout must be set before Open_Input, because that call already decides whether it can
    // be split. The buffer size must not be zero, or the feeding loop would not advance.
    Splitting_Run(std::uint8_t channels, std::uint8_t bits, const Bytes& data, std::uint64_t buffer) {
        Parser.Channel_Count = channels;
        Parser.Bit_Depth = bits;
        Parser.Endianness_Code = 'B';
        Parser.Sign_Code = 'S';
        Parser.Sampling_Rate = 48000;
        Parser.Attach_Analysis(&Context.Config, &Context.Trace);
        Parser.Open_Input(data.size());
        // The last buffer takes what is left. With 147456 bytes and buffers of 1000, that is 147
        // full buffers and one of 456 bytes.
        for (std::uint64_t at = 0; at < data.size(); at += buffer)
            Parser.Feed_Buffer(data.data() + at, std::min<std::uint64_t>(buffer, data.size() - at));
        Parser.Finalize_Input();
    }
    // Declared before the parser, so it is destroyed after it and the pointers given to
    // Attach_Analysis stay valid during the parser's destruction.
    Run_Context Context;
    orbicle::File_ChannelSplitting Parser;
};

TEST(ChannelSplitting, CodedPairAmongMonoChannels) {
    const Bytes data = Eight_Channels_With_Bursts(1536 * 4);
    // Whole buffers, and buffers that end inside a sample frame.
    for (const std::uint64_t buffer : {data.size(), std::uint64_t{1000}}) {
        // A buffer of 1000 bytes is 41 sample frames of 24 bytes and 16 bytes of the next, so the
        // parser has to carry a partial frame over to the next call.
        Splitting_Run run(8, 24, data, buffer);
        orbicle::File_ChannelSplitting& parser = run.Parser;
        ASSERT_TRUE(parser.Is_Accepted()) << buffer;
        EXPECT_EQ(Field(parser, StreamKind::General, 0, "Format"), "ChannelSplitting") << buffer;
        // The IDs are collected in stream order, so the comparison below checks the order of the
        // mono streams as well as their number.
        std::vector<std::string> mono;
        std::string coded_id, coded_muxing, coded_format;
        for (std::uint64_t i = 0; i < parser.Count_Streams(StreamKind::Audio); ++i) {
            if (Field(parser, StreamKind::Audio, i, "Format") == "PCM") {
                mono.push_back(Field(parser, StreamKind::Audio, i, "ID"));
                EXPECT_EQ(Field(parser, StreamKind::Audio, i, "MuxingMode"), "Multiple");
                EXPECT_EQ(Field(parser, StreamKind::Audio, i, "Channel(s)"), "1");
            } else {
                coded_id = Field(parser, StreamKind::Audio, i, "ID");
                coded_muxing = Field(parser, StreamKind::Audio, i, "MuxingMode");
                coded_format = Field(parser, StreamKind::Audio, i, "Format");
            }
        }
        EXPECT_EQ(mono, (std::vector<std::string>{"1", "2", "5", "6", "7", "8"})) << buffer;
        // rfind with position 0 can only match at the start, which makes it a prefix test. The ID
        // may go on after "3 / 4", for instance with an ID from inside the coded stream.
        EXPECT_EQ(coded_id.rfind("3 / 4", 0), 0u) << coded_id;
        EXPECT_EQ(coded_muxing.rfind("Multiple", 0), 0u) << coded_muxing;
        EXPECT_EQ(coded_format, "AC-3") << buffer;
    }
}

// Big-endian PCM of any width and channel count whose channel pair "pair" carries 16-bit AC-3 bursts in the low
// bytes of each sample word, the other channels a small signal that never forms a preamble.
Bytes Channels_With_Bursts(std::uint64_t channels, std::uint64_t sample_bytes, std::uint64_t pair,
                           std::uint64_t frames) {
    // The caller must pass at least 2 bytes per sample and a zero-based pair that lies inside the
    // channel count (2 * pair + 1 < channels), since the burst writes below do not check this.
    Bytes out(frames * channels * sample_bytes, 0);
    const std::uint16_t preamble[] = {0xF872, 0x4E1F, 0x0001, 0x0800};
    for (std::uint64_t f = 0; f < frames; ++f) {
        std::uint8_t* frame = out.data() + f * channels * sample_bytes;
        // Channels outside the pair get a value only in their lowest byte, between 1 and 79 for up
        // to 16 channels (63 + 15 + 1). Their upper bytes stay zero, so no sample equals a sync
        // word and none is silent.
        for (std::uint64_t c = 0; c < channels; ++c)
            if (c / 2 != pair) frame[c * sample_bytes + sample_bytes - 1] = static_cast<std::uint8_t>(f % 64 + c + 1);
        const std::uint64_t in_burst = f % 1536;
        for (std::uint64_t c = 0; c < 2; ++c) {
            const std::uint64_t word = in_burst * 2 + c;
            const std::uint16_t value = word < 4 ? preamble[word] : word < 4 + 128 ? 0x5555 : 0;
            // For 4 channels of 3 bytes and pair 1, the two samples start at bytes 6 and 9 of the
            // frame.
            std::uint8_t* sample = frame + (2 * pair + c) * sample_bytes;
            // The word fills the two lowest bytes here: 0xF872 becomes 00 F8 72 in a 24-bit sample
            // and the whole sample at 16 bits. This differs from the eight-channel data above,
            // where it sits in the upper bytes.
            sample[sample_bytes - 2] = static_cast<std::uint8_t>(value >> 8);
            sample[sample_bytes - 1] = static_cast<std::uint8_t>(value);
        }
    }
    return out;
}

// Every splitting path (the unrolled channel counts and the general one, each sample width), with buffers that end
// anywhere inside a sample frame: the coded pair is found where it is and every other channel is mono PCM.
// A 4.0 track (WAV mask 0x107, MOV) whose channels 3-4 carry AC-3 bursts: the mono PCM streams of channels 1 and 2
// are not described with the track's layout of four channels, the AC-3 stream has its own.
TEST(ChannelSplitting, StreamsOfASplitTrackHaveTheirOwnLayouts) {
    for (const char* fixture : {"pcm4-ac3.wav", "pcm4-ac3.mov"}) {
        SCOPED_TRACE(fixture);
        // The file is opened through the complete analysis and not through a splitting parser, so
        // the container's own channel layout is in play and could reach the split streams.
        orbicle::Orbicle_Internal analysis;
        vosk::WideString path;
        path.Decode_Utf8(std::string(TRELVOX_FIXTURES) + "/" + fixture);
        ASSERT_EQ(analysis.Open_File(path), 1u);
        // Four channels give three streams: channels 1 and 2 as one stream each, at positions 0
        // and 1, and the pair 3-4 as one coded stream at position 2.
        ASSERT_EQ(analysis.Get_Stream_Count(StreamKind::Audio), 3u);
        const auto field = [&analysis](std::uint64_t position, const char16_t* name) {
            return analysis.Get_Field_By_Name(StreamKind::Audio, position, name).Encode_Utf8();
        };
        for (std::uint64_t mono = 0; mono < 2; ++mono) {
            EXPECT_EQ(field(mono, u"Format"), "PCM");
            EXPECT_EQ(field(mono, u"Channel(s)"), "1");
            EXPECT_EQ(field(mono, u"ChannelPositions"), "");
            EXPECT_EQ(field(mono, u"ChannelLayout"), "");
        }
        EXPECT_EQ(field(2, u"Format"), "AC-3");
        EXPECT_EQ(field(2, u"ChannelPositions"), "Front: L R");
        EXPECT_EQ(field(2, u"ChannelLayout"), "L R");
    }
}

TEST(ChannelSplitting, EveryWidthAndChannelCountSplitsAlike) {
    struct Case {
        std::uint8_t Channels;
        std::uint8_t Bits;
        std::uint64_t Pair;
    };
    // Pair counts from zero, so {16, 24, 6} puts the bursts in channels 13 and 14. {2, 16, 0}
    // leaves no mono stream at all, and the odd counts 3 and 5 leave a last channel without a
    // partner.
    for (const Case c : {Case{2, 16, 0}, Case{4, 24, 1}, Case{6, 32, 2}, Case{8, 16, 3}, Case{3, 24, 0}, Case{5, 32, 1},
                         Case{16, 24, 6}}) {
        const Bytes data = Channels_With_Bursts(c.Channels, c.Bits / 8u, c.Pair, 1536 * 3);
        // The sample frames of these cases are 4 to 48 bytes long and 1001 is a multiple of none
        // of them. With 7 bytes, a frame of 48 is spread over at least seven buffers.
        for (const std::uint64_t buffer : {data.size(), std::uint64_t{1001}, std::uint64_t{7}}) {
            const std::string label = std::to_string(c.Channels) + " channels, " + std::to_string(c.Bits) +
                                      " bits, buffers of " + std::to_string(buffer);
            Splitting_Run run(c.Channels, c.Bits, data, buffer);
            orbicle::File_ChannelSplitting& parser = run.Parser;
            std::vector<std::string> mono, expected_mono;
            // Channels are numbered from 1 in the IDs, so (channel - 1) / 2 gives the zero-based
            // pair. With 3 channels and pair 0, only "3" is expected.
            for (std::uint64_t channel = 1; channel <= c.Channels; ++channel)
                if ((channel - 1) / 2 != c.Pair) expected_mono.push_back(std::to_string(channel));
            std::string coded_id;
            for (std::uint64_t i = 0; i < parser.Count_Streams(StreamKind::Audio); ++i) {
                // A stream of another format is left out of both results. A pair that was not
                // recognised as AC-3 therefore leaves coded_id empty, and the prefix check fails.
                if (Field(parser, StreamKind::Audio, i, "Format") == "PCM")
                    mono.push_back(Field(parser, StreamKind::Audio, i, "ID"));
                else if (Field(parser, StreamKind::Audio, i, "Format") == "AC-3")
                    coded_id = Field(parser, StreamKind::Audio, i, "ID");
            }
            EXPECT_EQ(mono, expected_mono) << label;
            const std::string pair_id = std::to_string(2 * c.Pair + 1) + " / " + std::to_string(2 * c.Pair + 2);
            EXPECT_EQ(coded_id.rfind(pair_id, 0), 0u) << label << ": " << coded_id;
        }
    }
}

TEST(ChannelSplitting, UnsplittableLayoutsAreRejectedAtTheStart) {
    struct Case {
        std::uint8_t Channels;
        std::uint8_t Bits;
    };
    // Only channel count and bit depth are set, the other parameters keep their defaults. One case
    // has a single channel, the others have a width of 20 or 8 bits.
    for (const Case c : {Case{2, 20}, Case{1, 24}, Case{3, 20}, Case{2, 8}}) {
        Run_Context context;
        orbicle::File_ChannelSplitting parser;
        parser.Channel_Count = c.Channels;
        parser.Bit_Depth = c.Bits;
        parser.Attach_Analysis(&context.Config, &context.Trace);
        parser.Open_Input(100);
        EXPECT_TRUE(parser.Is_Finished()) << int(c.Channels) << " " << int(c.Bits);
        EXPECT_FALSE(parser.Is_Accepted());
        // Data may still arrive after the parser has finished. Nothing is checked after this call:
        // it only has to return without a crash.
        const Bytes data(100, 1);
        parser.Feed_Buffer(data.data(), data.size());
    }
}

// Demultiplexed, every single-channel and channel-pair stream holds its samples in order, whether the pair is the
// whole sample frame of a stereo track (handed on as it came) or is copied out of a wider one.
TEST(ChannelSplitting, DemuxedStreamsHoldTheirSamples) {
    for (const std::uint64_t channels : {2, 4}) {
        const std::uint64_t pairs = channels / 2;
        // Two bytes per sample, with the bursts in the first pair. Stereo data is thus all burst,
        // while four channels add a plain pair beside it.
        const Bytes data = Channels_With_Bursts(channels, 2, 0, 1536 * 2);
        trelvox_test::Demux_Capture capture;
        Run_Context context;
        orbicle::File_ChannelSplitting parser;
        parser.Channel_Count = static_cast<std::uint8_t>(channels);
        parser.Bit_Depth = 16;
        parser.Endianness_Code = 'B';
        parser.Sign_Code = 'S';
        parser.Sampling_Rate = 48000;
        parser.Demux_Option = 2;
        parser.Attach_Analysis(&context.Config, &context.Trace);
        capture.Register(context.Config);
        parser.Open_Input(data.size());
        // Whole sample frames in every buffer: each feeding round gives one block per stream.
        const std::uint64_t buffer = 1000;
        // 1000 bytes are 250 stereo frames or 125 frames of four channels. The last buffer, of 288
        // or 576 bytes, holds 72 whole frames in both cases.
        for (std::uint64_t at = 0; at < data.size(); at += buffer)
            parser.Feed_Buffer(data.data() + at, std::min<std::uint64_t>(buffer, data.size() - at));
        parser.Finalize_Input();
        ASSERT_TRUE(parser.Is_Accepted()) << channels;
        // One stream for each channel and one for each pair: 3 for stereo, 6 for four channels.
        const std::uint64_t streams = channels + pairs;
        ASSERT_EQ(capture.Blocks.size() % streams, 0u) << channels;
        std::vector<Bytes> joined(streams);
        // Blocks carry no stream number here, so their position tells the stream: every round
        // delivers the channels in order and then the pairs. The remainder check above guards this
        // mapping.
        for (std::size_t b = 0; b < capture.Blocks.size(); ++b)
            joined[b % streams].insert(joined[b % streams].end(), capture.Blocks[b].begin(), capture.Blocks[b].end());
        std::vector<Bytes> expected(streams);
        for (std::uint64_t f = 0; f < data.size() / (channels * 2); ++f)
            for (std::uint64_t c = 0; c < channels; ++c) {
                const auto sample = data.begin() + static_cast<std::ptrdiff_t>((f * channels + c) * 2);
                expected[c].insert(expected[c].end(), sample, sample + 2);
                // Pair streams follow the channel streams, so channel index 3 of 4 goes to stream
                // 4 + 3 / 2 = 5. Appending in channel order keeps the two samples interleaved as
                // in the source.
                expected[channels + c / 2].insert(expected[channels + c / 2].end(), sample, sample + 2);
            }
        for (std::uint64_t k = 0; k < streams; ++k)
            EXPECT_EQ(joined[k], expected[k]) << channels << " channels, stream " << k;
    }
}

// Two instances of one group, the second sharing the record of the first.
struct Group {
    // Both instances use one configuration but write to traces of their own. Nothing is opened
    // here, so a test can choose when, and whether, each instance starts.
    explicit Group(std::uint8_t bits, char endianness = 'L', bool can_be_pcm = false) {
        for (std::uint8_t i = 0; i < 2; ++i) {
            auto& parser = Parsers[i] = std::make_unique<orbicle::File_ChannelGrouping>();
            parser->Channel_Index = i;
            parser->Channel_Count = 2;
            parser->Bit_Depth = bits;
            parser->Endianness_Code = endianness;
            parser->Sampling_Rate = 48000;
            parser->Can_Be_Pcm = can_be_pcm;
            parser->Attach_Analysis(&Context.Config, &Trace[i]);
        }
    }
    // Instance 0 must be started first: its Open_Input sets up the group record, which instance 1
    // has to hold before it is opened itself.
    void Start(std::uint8_t i) {
        if (i == 1) Parsers[1]->Group_Common = Parsers[0]->Group_Common;
        Parsers[i]->Open_Input(orbicle::No_Value);
    }
    void Feed(std::uint8_t i, const Bytes& data) { Parsers[i]->Feed_Buffer(data.data(), data.size()); }
    // Members are destroyed in reverse order, so the parsers go before the traces and the
    // configuration they point to.
    Run_Context Context;
    std::string Trace[2];
    std::unique_ptr<orbicle::File_ChannelGrouping> Parsers[2];
};

TEST(ChannelGrouping, MergesWhatBothTracksHold) {
    Group group(16);
    group.Start(0);
    group.Start(1);
    // 500 samples against 300, so only 300 pairs can be merged: 300 * 2 * 2 = 1200 bytes.
    Bytes a(1000), b(600);
    for (std::size_t i = 0; i < a.size(); ++i)
        a[i] = static_cast<std::uint8_t>(i);
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<std::uint8_t>(0x80 + i);
    group.Feed(0, a);
    group.Feed(1, b);
    const orbicle::Channel_Group_Common& common = *group.Parsers[0]->Group_Common;
    ASSERT_EQ(common.Merged.size(), 1200u);
    EXPECT_EQ(common.Merged[0], a[0]);
    EXPECT_EQ(common.Merged[2], b[0]);
    // The last merged pair starts at 299 * 4 = 1196, and its second sample, the last one of the
    // shorter track, at 1198.
    EXPECT_EQ(common.Merged[1198], b[598]);
    // Unread bytes are counted from Read_Offset, so the check holds whether or not the merged
    // bytes were already removed from Data. Here 1000 - 600 = 400 bytes wait for their partner.
    EXPECT_EQ(common.Channels[0].Data.size() - common.Channels[0].Read_Offset, 400u);
    EXPECT_EQ(common.Channels[1].Data.size() - common.Channels[1].Read_Offset, 0u);
}

TEST(ChannelGrouping, TwentyBitPairsMergeIntoPackedSamples) {
    Group group(20, 'B');
    group.Start(0);
    group.Start(1);
    // Five bytes are two packed samples of 20 bits, 6F872 and 00000 here, 54E1F and 00000 in the
    // other track. Merged they read 6F872 54E1F 00000 00000, so byte 0x25 takes one digit from
    // each track.
    group.Feed(0, {0x6F, 0x87, 0x20, 0x00, 0x00});
    group.Feed(1, {0x54, 0xE1, 0xF0, 0x00, 0x00});
    EXPECT_EQ(group.Parsers[0]->Group_Common->Merged,
              (Bytes{0x6F, 0x87, 0x25, 0x4E, 0x1F, 0x00, 0x00, 0x00, 0x00, 0x00}));
}

TEST(ChannelGrouping, WithoutBurstsTheLastInstanceReportsPcm) {
    Group group(24, 'L', true);
    group.Start(0);
    group.Start(1);
    Bytes samples(3 * 200);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::uint8_t>(i * 13 + 1);
    // The PCM candidate decides after a number of blocks.
    for (int round = 0; round < 20; ++round) {
        group.Feed(0, samples);
        group.Feed(1, samples);
    }
    // Both instances are finalized before any field is read, in the order of their channel index,
    // so the reporting instance ends last.
    group.Parsers[0]->Finalize_Input();
    group.Parsers[1]->Finalize_Input();
    orbicle::File_ChannelGrouping& first = *group.Parsers[0];
    orbicle::File_ChannelGrouping& last = *group.Parsers[1];
    EXPECT_EQ(Field(first, StreamKind::General, 0, "Format"), "ChannelGrouping");
    // The merged PCM belongs to the group as a whole. Reporting it from one instance only keeps
    // the same stream from being listed twice.
    EXPECT_EQ(first.Count_Streams(StreamKind::Audio), 0u);
    ASSERT_EQ(last.Count_Streams(StreamKind::Audio), 1u);
    EXPECT_EQ(Field(last, StreamKind::Audio, 0, "Format"), "PCM");
    EXPECT_EQ(Field(last, StreamKind::Audio, 0, "Channel(s)"), "2");
}

TEST(ChannelGrouping, LosingAnInstanceRejectsTheOthers) {
    // Which instance goes, and whether it had started.
    struct Case {
        std::uint8_t Destroyed;
        bool Started;
    };
    for (const Case c : {Case{1, true}, Case{1, false}, Case{0, true}}) {
        Group group(16);
        group.Start(0);
        // An instance that was not started still gets the shared record, so its destruction has to
        // be noticed by the group even though Open_Input was not called on it.
        if (c.Started)
            group.Start(1);
        else
            group.Parsers[1]->Group_Common = group.Parsers[0]->Group_Common;
        group.Parsers[c.Destroyed].reset();
        const std::uint8_t other = c.Destroyed == 0 ? 1 : 0;
        // The surviving instance is checked after its next data, which can no longer find a
        // partner to be merged with.
        group.Feed(other, Bytes(100, 3));
        EXPECT_TRUE(group.Parsers[other]->Is_Finished()) << int(c.Destroyed) << c.Started;
        EXPECT_FALSE(group.Parsers[other]->Is_Accepted());
        // Destroying the second instance as well covers the end of the shared record after its
        // other user has already gone.
        group.Parsers[other].reset();
    }
}

TEST(ChannelGrouping, UnmergeableLayoutsAreRejectedAtTheStart) {
    struct Case {
        std::uint8_t Channels;
        std::uint8_t Bits;
    };
    for (const Case c : {Case{3, 20}, Case{1, 20}, Case{2, 32}, Case{2, 0}}) {
        Run_Context context;
        std::string trace;
        orbicle::File_ChannelGrouping parser;
        parser.Channel_Count = c.Channels;
        parser.Bit_Depth = c.Bits;
        parser.Attach_Analysis(&context.Config, &trace);
        parser.Open_Input(orbicle::No_Value);
        EXPECT_TRUE(parser.Is_Finished()) << int(c.Channels) << " " << int(c.Bits);
        // A rejected layout must leave no group record behind, so there is nothing that another
        // instance could join.
        EXPECT_FALSE(parser.Group_Common);
    }
}

} // namespace

} // namespace channel_test
