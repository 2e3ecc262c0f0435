// Ancillary data packets: the word and SMPTE ST 2038 layouts, synchronisation, the names of the DID/SDID pairs, the
// descriptions that become Other streams, and the routing of caption, AFD, OP-47 and RDD 18 packets with their
// waiting queues. The packets come from the ancillary writer of the tests.
#include "parsers/text/File_Ancillary.h"

#include "parsers/shared/Stream_Parsers.h"
#include "support/Anc_Writer.h"
#include "support/Caption_Payloads.h"
#include "support/Cdp_Writer.h"
#include "support/Eia608_Pairs.h"
#include "support/Parser_Run.h"
#include "support/Sub_Parser_Feed.h"
#include "support/Teletext_Writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ancillary_test {

using orbicle::File_Ancillary;
using orbicle::StreamKind;
namespace aw = anc_writer;

namespace {

// Feeds hand-made ancillary packets to a File_Ancillary and checks its streams, its queues and
// what it hands to other parsers. Anc_Run builds the parser and gives it one frame of bytes at a
// time, with a time stamp. For caption distribution packets, Recorder_In_Place registers a maker
// whose parser copies each packet and its time into a record reached through the global Recording.
// A test must create that recorder before its Anc_Run: the maker is then in place when the parser
// needs it, and is removed only after the run is gone.
struct Anc_Run {
    explicit Anc_Run(bool ten_bit = false, bool checksum = false, bool direct = false, std::uint32_t layout = 0)
        : Feed(orbicle::Make_Ancillary_Parser(ten_bit, checksum, direct, layout)) {}
    // Relies on Make_Ancillary_Parser returning a File_Ancillary behind the base pointer.
    File_Ancillary& Parser() { return static_cast<File_Ancillary&>(*Feed.Sub); }
    // The times are written to the parser directly, before the bytes are fed, so they belong to
    // the packets of this frame. Without a dts the frame has no known time.
    void Frame(const std::string& bytes, std::uint64_t dts = orbicle::No_Value) {
        Feed.Start();
        Parser().Timing_Pending.DTS = dts;
        // 40 ms in nanoseconds, one frame at 25 frames per second.
        Parser().Timing_Pending.Duration = 40000000;
        Feed.Frame(bytes);
    }
    // A frame with no bytes adds no packet but gives the parser a turn, in which it can pass on
    // what it has queued.
    void Flush() { Frame(std::string()); }
    std::string Other(const char* name, std::uint64_t position = 0) {
        return Feed.Field(StreamKind::Other, name, position);
    }
    sub_parser_feed::Sub_Parser_Feed Feed;
};

// Seven byte pairs, 14 bytes in all: the control pairs are sent twice, the text pair once. EIA-608
// bytes carry odd parity in the top bit, so 0x14, with two bits set, goes out as 0x94, while 0x20
// stays as it is.
std::string Pop_On_Hi_Bytes() {
    const std::uint8_t pairs[][2] = {{0x14, 0x20}, {0x14, 0x20}, {0x14, 0x70}, {0x14, 0x70},
                                     {'H', 'I'},   {0x14, 0x2F}, {0x14, 0x2F}};
    std::string bytes;
    for (const auto& pair : pairs) {
        bytes += static_cast<char>(trelvox_test::Eia608_Parity(pair[0]));
        bytes += static_cast<char>(trelvox_test::Eia608_Parity(pair[1]));
    }
    return bytes;
}

std::string Cdp_Of_Pop_On() {
    trelvox_test::Cdp_Packet_Options options;
    const std::string bytes = Pop_On_Hi_Bytes();
    // Steps by two and reads k + 1, which is in range because the helper above returns whole
    // pairs.
    for (std::size_t k = 0; k < bytes.size(); k += 2)
        options.Pairs.push_back({0, static_cast<std::uint8_t>(bytes[k]), static_cast<std::uint8_t>(bytes[k + 1])});
    return trelvox_test::Cdp_Packet(options);
}

// The caption distribution parser's place taken by a recorder of what reaches it and when.
struct Cdp_Record {
    std::vector<std::string> Packets;
    // Runs parallel to Packets: Dts[k] is the time at which Packets[k] was handed over.
    std::vector<std::uint64_t> Dts;
};
// Global because the maker is a plain function pointer and cannot carry a record with it. It is
// null except while a Recorder_In_Place exists.
Cdp_Record* Recording = nullptr;

class Cdp_Recorder : public orbicle::File__Analyze {
public:
    // The recorder stores the current DTS, so it asks for time stamps.
    Cdp_Recorder() { Needs_Time_Stamps = true; }
    // Takes all the bytes it is given as one packet, so each entry in the record is one hand-over
    // by the ancillary parser.
    void Parse_Whole_Buffer() override {
        if (!Is_Accepted()) Accept_Parser();
        const std::uint64_t size = Getter_Bytes_Left();
        // An empty buffer is not a packet and must not add an entry, or the counts in the tests
        // would be off.
        if (size == 0 || !Recording) return;
        Recording->Packets.emplace_back(reinterpret_cast<const char*>(Getter_Position()), size);
        Recording->Dts.push_back(Timing_Current.DTS);
        // Marks the whole buffer as read.
        Element_Read_Offset += size;
    }
};

// The parameters are there only to match the maker's signature; the recorder needs none of them.
std::unique_ptr<orbicle::File__Analyze> Make_Cdp_Recorder(std::uint32_t, double, std::uint8_t) {
    return std::make_unique<Cdp_Recorder>();
}

struct Recorder_In_Place {
    Recorder_In_Place() {
        // Set before the maker is registered, so a recorder parser finds its record from the
        // start.
        Recording = &Record;
        orbicle::Set_Caption_Parser_Maker(orbicle::Caption_Parser_Kind::Cdp, &Make_Cdp_Recorder);
    }
    // Undoes the constructor, so that later tests get their caption parser without the recorder.
    ~Recorder_In_Place() {
        orbicle::Set_Caption_Parser_Maker(orbicle::Caption_Parser_Kind::Cdp, nullptr);
        Recording = nullptr;
    }
    Cdp_Record Record;
};

} // namespace

// The flags of each case are written to the parser before any bytes arrive. In the last case four
// bytes are cut from the first packet, so its start is lost: the parser has to find the next sync
// words and reports the second packet alone.
TEST(Ancillary, WordLayouts) {
    struct Case {
        const char* Name;
        bool Ten_Bit, Checksum, Sync;
        std::string Bytes;
        std::size_t Streams;      // Other streams
        const char* Trace;        // looked for
        const char* Not_In_Trace; // null: nothing
    };
    const std::string wss = aw::Anc_Packet(0x50, 0x01, "ab");
    const Case cases[] = {
        {"one packet, checksum by its size", false, false, false, wss, 1, "50-01", "Checksum"},
        {"two packets without checksum", false, false, false,
         aw::Anc_Packet(0x50, 0x01, "ab", {false, false}) + aw::Anc_Packet(0x62, 0x01, "c", {false, false}), 2, "62-01",
         nullptr},
        {"10-bit words", true, true, false, aw::Anc_Packet(0x50, 0x01, "ab", {true, true}), 1, "Parity+Unused",
         nullptr},
        {"sync words", false, true, true,
         aw::Anc_Packet(0x50, 0x01, "ab", {false, true, true}) + aw::Anc_Packet(0x62, 0x01, "c", {false, true, true}),
         2, "Ancillary data flag", nullptr},
        {"cut packet before the sync word", false, true, true,
         aw::Anc_Packet(0x50, 0x01, "ab", {false, true, true}).substr(4) +
             aw::Anc_Packet(0x62, 0x01, "c", {false, true, true}),
         1, "62-01", "50-01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Must exist before the run starts, since the trace is checked afterwards.
        trelvox_test::Trace_On trace;
        trelvox_test::Container_Run<File_Ancillary> run; // at the top level, where the trace is written
        run.Parser.WithTenBit = c.Ten_Bit;
        run.Parser.WithChecksum = c.Checksum;
        run.Parser.Must_Synchronise = c.Sync;
        run.Run(c.Bytes);
        EXPECT_EQ(run.Field(StreamKind::General, "Format"), "Ancillary");
        EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Other), c.Streams);
        EXPECT_NE(run.Trace.find(c.Trace), std::string::npos) << run.Trace;
        // Guards the search, because a null pointer may not be passed to find.
        if (c.Not_In_Trace) {
            EXPECT_EQ(run.Trace.find(c.Not_In_Trace), std::string::npos) << run.Trace;
        }
    }
}

TEST(Ancillary, St2038LayoutWithStuffing) {
    Anc_Run run(true, true, true, 1);
    // Two packets with five 0xFF bytes between them: both must be found, so the stuffing is
    // skipped and not read as a packet.
    run.Frame(aw::St2038_Packet(9, 0x64, 0x64, "abcd") + std::string(5, '\xFF') +
              aw::St2038_Packet(11, 0x64, 0x64, "abcd"));
    // The line of the packet read last, not of the first.
    EXPECT_EQ(run.Parser().LineNumber, 11u);
    run.Feed.Finish();
    ASSERT_EQ(run.Parser().Count_Streams(StreamKind::Other), 2u);
    EXPECT_EQ(run.Other("ID", 0), "Line11");
    EXPECT_EQ(run.Other("ID", 1), "Line9");
}

TEST(Ancillary, Descriptions) {
    struct Case {
        const char* Name;
        std::vector<std::string> Packets; // one frame each
        std::vector<std::string> Streams; // "Format|MuxingMode|Type|ID|Format_Settings" of each Other stream
    };
    // The data is only filler: these descriptions depend on the two identifiers and the size.
    const auto packet = [](std::uint8_t did, std::uint8_t sdid, std::size_t count) {
        return aw::Anc_Packet(did, sdid, std::string(count, 'x'));
    };
    // The pair of UMID cases shows that the size decides: 32 bytes are named UMID, 40 are not.
    // From DID 0x80 up the second word is a block number and no SDID, so 90-01 and 90-07 share one
    // stream. SDIDs 0x02 to 0x09 map to channel pairs, 0x09 being the eighth, 15/16; 0x0A lies
    // past them and keeps its bare number.
    const std::vector<Case> cases = {
        {"UMID unknown size", {packet(0x44, 0x44, 40)}, {"|Ancillary data / SMPTE RP 223|||"}},
        {"UMID", {packet(0x44, 0x44, 32)}, {"UMID|Ancillary data / SMPTE RP 223|||"}},
        {"type-1 packets", {packet(0x90, 0x01, 2), packet(0x90, 0x07, 2)}, {"90||||"}},
        {"audio metadata",
         {packet(0x45, 0x02, 4), packet(0x45, 0x09, 4), packet(0x45, 0x0A, 4)},
         {"Audio Metadata|Ancillary data / SMPTE ST 2020|||Channel pair 1/2",
          "Audio Metadata|Ancillary data / SMPTE ST 2020|||Channel pair 15/16", "45-0A||||"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Anc_Run run;
        for (const std::string& frame : c.Packets)
            run.Frame(frame);
        run.Feed.Finish();
        // Has to be an ASSERT, since the loop below reads one stream for each expected entry.
        ASSERT_EQ(run.Parser().Count_Streams(StreamKind::Other), c.Streams.size());
        for (std::size_t k = 0; k < c.Streams.size(); ++k)
            EXPECT_EQ(run.Other("Format", k) + "|" + run.Other("MuxingMode", k) + "|" + run.Other("Type", k) + "|" +
                          run.Other("ID", k) + "|" + run.Other("Format_Settings", k),
                      c.Streams[k]);
    }
}

TEST(Ancillary, TimeCodeLinesAreDescribedOncePerLine) {
    Anc_Run run;
    // Four packets on two lines: the repeats must add no further stream.
    for (const std::uint32_t line : {9u, 11u, 9u, 11u}) {
        // The line is told to the parser before the frame, as the packet in this layout does not
        // carry it.
        orbicle::Set_Ancillary_Line(run.Parser(), line, false);
        run.Frame(aw::Anc_Packet(0x64, 0x64, "abcd"));
    }
    run.Feed.Finish();
    ASSERT_EQ(run.Parser().Count_Streams(StreamKind::Other), 2u);
    for (std::uint64_t k = 0; k < 2; ++k) {
        EXPECT_EQ(run.Other("Type", k), "Time code");
        EXPECT_EQ(run.Other("Format", k), "LTC");
        EXPECT_EQ(run.Other("MuxingMode", k), "Ancillary data / SMPTE RP 196");
    }
    EXPECT_EQ(run.Other("ID", 0), "Line11"); // keys in text order
    EXPECT_EQ(run.Other("ID", 1), "Line9");
}

TEST(Ancillary, AncillaryTimeCodeOnAnUnknownLine) {
    Anc_Run run;
    run.Frame(aw::Anc_Packet(0x60, 0x60, std::string(16, '\0')));
    // The table is indexed by DID and has grown just far enough for 0x60, hence 0x61 entries.
    ASSERT_EQ(run.Parser().Ancillary_Descriptions.size(), 0x61u);
    const auto& keys = run.Parser().Ancillary_Descriptions[0x60][0x60];
    ASSERT_EQ(keys.size(), 1u);
    // With no line set, the key starts with the largest 32-bit value, 4294967295. rfind from
    // position 0 tests for a prefix.
    EXPECT_EQ(keys.begin()->first.rfind("4294967295", 0), 0u);
    run.Feed.Finish();
    EXPECT_EQ(run.Other("Format"), "SMPTE ATC");
    EXPECT_EQ(run.Other("MuxingMode"), "Ancillary data / SMPTE RP 188");
    EXPECT_EQ(run.Other("ID"), "");
}

TEST(Ancillary, NamesOfThePairs) {
    struct Case {
        std::uint8_t Did, Sdid;
        const char* Name;
    };
    // Several entries sit on either side of a limit: 5F-DF is still ARIB STD B37, 5F-E0 is
    // reserved.
    const Case cases[] = {
        {0x00, 0x12, "Undefined"},
        {0x02, 0x00, "(Reserved)"},
        {0x08, 0x0C, "MPEG-2 Recoding Information"},
        {0x08, 0x0D, "(Reserved for 8-bit applications)"},
        {0x20, 0x01, "(Reserved)"},
        {0x40, 0x01, "SDTI"},
        {0x40, 0x02, "SDTI"},
        {0x40, 0x04, "Link Encryption Key"},
        {0x40, 0x06, "Link Encryption Key"},
        {0x41, 0x01, "Payload identifier"},
        {0x41, 0x05, "Bar Data"},
        {0x41, 0x06, "Pan-Scan Information"},
        {0x41, 0x07, "ANSI/SCTE 104 Messages"},
        {0x41, 0x08, "DVB/SCTE VBI Data"},
        {0x43, 0x02, "SDP"},
        {0x43, 0x03, "Multipacket"},
        {0x43, 0x05, "Acquisition Metadata"},
        {0x44, 0x44, "ISAN or UMID"},
        {0x45, 0x01, "Audio Metadata - No association"},
        {0x45, 0x02, "Audio Metadata - Channels 1/2"},
        {0x45, 0x03, "Audio Metadata - Channels 3/4"},
        {0x45, 0x04, "Audio Metadata - Channels 5/6"},
        {0x45, 0x05, "Audio Metadata - Channels 7/8"},
        {0x45, 0x06, "Audio Metadata - Channels 9/10"},
        {0x45, 0x07, "Audio Metadata - Channels 11/12"},
        {0x45, 0x08, "Audio Metadata - Channels 13/14"},
        {0x45, 0x09, "Audio Metadata - Channels 15/16"},
        {0x46, 0x01, "Two-Frame Marker"},
        {0x4F, 0x01, "(Internationally registered)"},
        {0x50, 0x01, "WSS"},
        {0x51, 0x01, "Film Transfer and Video Production Information"},
        {0x5F, 0xD0, "ARIB STD B37"},
        {0x5F, 0xDF, "ARIB STD B37"},
        {0x5F, 0xE0, "(Reserved)"},
        {0x60, 0x60, "ATC"},
        {0x61, 0x01, "CDP"},
        {0x61, 0x02, "CEA-608"},
        {0x62, 0x01, "Program description"},
        {0x62, 0x02, "Data broadcast"},
        {0x62, 0x03, "VBI data"},
        {0x64, 0x64, "LTC"},
        {0x64, 0x7F, "VITC"},
        {0x7F, 0x00, "(Internationally registered)"},
        {0x80, 0x00, "Marked for deletion"},
        {0x84, 0x01, "Data end marker"},
        {0x88, 0x02, "Data start marker"},
        {0x81, 0x00, "(Reserved)"},
        {0x9F, 0x00, "(Reserved)"},
        {0xA0, 0x00, "(Internationally registered)"},
        {0xC5, 0x00, "User application"},
        {0xD0, 0x00, "(Internationally registered)"},
        {0xFF, 0xFF, "(Internationally registered)"},
    };
    // EXPECT_STREQ compares the characters and not the pointers; the int casts make the
    // identifiers print as numbers.
    for (const Case& c : cases)
        EXPECT_STREQ(orbicle::Get_Ancillary_Name(c.Did, c.Sdid), c.Name) << int(c.Did) << "/" << int(c.Sdid);
}

// Packets are held back until both the aspect ratio and the frame rate have been set, then handed
// over at the next frame, even an empty one.
TEST(Ancillary, CdpPacketsWaitForTheVideo) {
    Recorder_In_Place recorder;
    Anc_Run run;
    const std::string packet = aw::Anc_Packet(0x61, 0x01, "cdp-1");
    run.Frame(packet, 1000000000);
    // A turn without the video values must leave the packet in the queue.
    run.Flush();
    EXPECT_TRUE(recorder.Record.Packets.empty());
    ASSERT_EQ(run.Parser().Cdp_Queue.size(), 1u);
    run.Parser().Set_Aspect_Ratio(16.0 / 9);
    run.Parser().Set_Frame_Rate(25);
    run.Flush();
    ASSERT_EQ(recorder.Record.Packets.size(), 1u);
    EXPECT_EQ(recorder.Record.Packets[0], "cdp-1");
    // One frame at 25 per second is 40,000,000 ns, and 1,000,000,000 less that is 960,000,000. The
    // flushes bring no time of their own.
    EXPECT_EQ(recorder.Record.Dts[0], 960000000u); // frame number unknown: the current time less one frame
    EXPECT_TRUE(run.Parser().Cdp_Queue.empty());
}

TEST(Ancillary, QueuedCdpPacketsKeepTheTimeTheyCameAt) {
    Recorder_In_Place recorder;
    Anc_Run run;
    // Makes the frame number known, unlike in the test above, so no frame is taken off the times.
    run.Parser().Frame_Number = 0;
    run.Frame(aw::Anc_Packet(0x61, 0x01, "a"), 1000000000);
    run.Frame(aw::Anc_Packet(0x61, 0x01, "b"), 1040000000);
    run.Parser().Set_Aspect_Ratio(4.0 / 3);
    run.Parser().Set_Frame_Rate(25);
    // This later time triggers the hand-over but must not appear in the record.
    run.Frame(std::string(), 1080000000);
    ASSERT_EQ(recorder.Record.Dts.size(), 2u);
    EXPECT_EQ(recorder.Record.Dts[0], 1000000000u);
    EXPECT_EQ(recorder.Record.Dts[1], 1040000000u);
}

TEST(Ancillary, CdpPacketsAtOnceWhenTheVideoIsKnown) {
    Recorder_In_Place recorder;
    // The third argument turns waiting off, so no aspect ratio or frame rate is needed.
    Anc_Run run(false, false, true);
    run.Frame(aw::Anc_Packet(0x61, 0x01, "now"));
    ASSERT_EQ(recorder.Record.Packets.size(), 1u);
    EXPECT_EQ(recorder.Record.Packets[0], "now");
}

// The video values are never set, so the queue fills up. Once it is full, each new packet pushes
// the oldest one on to the caption parser instead of dropping it.
TEST(Ancillary, QueuedPacketsAreNeverLost) {
    Recorder_In_Place recorder;
    Anc_Run run;
    for (int k = 0; k < 300; ++k)
        run.Frame(aw::Anc_Packet(0x61, 0x01, "p" + std::to_string(k)));
    EXPECT_EQ(run.Parser().Cdp_Queue.size(), File_Ancillary::Queue_Limit);
    EXPECT_EQ(recorder.Record.Packets.size(), 300u - File_Ancillary::Queue_Limit);
    // Finishing hands over what is still queued, which brings the record to all 300.
    run.Feed.Finish();
    ASSERT_EQ(recorder.Record.Packets.size(), 300u);
    // The numbered contents prove the order as well as the count: the packets pushed out early and
    // those released at the end join without a gap.
    for (int k = 0; k < 300; ++k)
        EXPECT_EQ(recorder.Record.Packets[static_cast<std::size_t>(k)], "p" + std::to_string(k));
}

TEST(Ancillary, Eia608PacketsGiveTheirTextStream) {
    struct Case {
        const char* Name;
        bool Direct;
    };
    // Both ways must end in the same text stream; only the moment at which the pairs reach the
    // caption parser differs.
    for (const Case& c : {Case{"at once", true}, Case{"queued until the end", false}}) {
        SCOPED_TRACE(c.Name);
        Anc_Run run(false, false, c.Direct);
        const std::string pairs = Pop_On_Hi_Bytes();
        // Each packet carries one leading byte and one pair, so the 14 bytes make seven packets
        // and, when waiting, seven queue entries.
        for (std::size_t k = 0; k < pairs.size(); k += 2)
            run.Frame(aw::Anc_Packet(0x61, 0x02, std::string("\x95", 1) + pairs.substr(k, 2)));
        if (!c.Direct) {
            EXPECT_EQ(run.Parser().Eia608_Queue.size(), pairs.size() / 2);
        }
        run.Feed.Finish();
        ASSERT_EQ(run.Parser().Count_Streams(StreamKind::Text), 1u);
        EXPECT_EQ(run.Feed.Field(StreamKind::Text, "Format"), "EIA-608");
        EXPECT_EQ(run.Feed.Field(StreamKind::Text, "ID"), "CC1");
        EXPECT_EQ(run.Feed.Field(StreamKind::Text, "MuxingMode"), "Ancillary data / SMPTE ST 334");
    }
}

// No recorder is in place here, so the caption data is really parsed. The muxing mode names the
// CDP, while the same captions in 61-02 packets name SMPTE ST 334.
TEST(Ancillary, CdpStreamsKeepTheirMode) {
    Anc_Run run(false, false, true);
    run.Frame(aw::Anc_Packet(0x61, 0x01, Cdp_Of_Pop_On()));
    run.Feed.Finish();
    ASSERT_EQ(run.Parser().Count_Streams(StreamKind::Text), 1u);
    EXPECT_EQ(run.Feed.Field(StreamKind::Text, "Format"), "EIA-608");
    EXPECT_EQ(run.Feed.Field(StreamKind::Text, "MuxingMode"), "Ancillary data / CDP");
}

TEST(Ancillary, AfdPacketsWaitForTheVideoParser) {
    Anc_Run run;
    // Two blocks of eight bytes, told apart by their first byte, and one packet of a single byte.
    for (const std::string& words : {std::string("\x09", 1) + std::string(7, '\0'),
                                     std::string("\x0A", 1) + std::string(7, '\0'), std::string("c")})
        run.Frame(aw::Anc_Packet(0x41, 0x05, words));
    EXPECT_EQ(run.Parser().AfdBarData_Queue.size(), 3u);
    EXPECT_TRUE(run.Parser().Has_Afd_Block());
    run.Flush();
    ASSERT_EQ(run.Parser().AfdBarData_Queue.size(), 1u);
    std::vector<std::uint8_t> block;
    // The block handed out is the first that arrived, 0x09, and taking it leaves none ready.
    ASSERT_TRUE(run.Parser().Take_Afd_Block(block));
    EXPECT_EQ(block.size(), 8u);
    EXPECT_EQ(block[0], 0x09);
    EXPECT_FALSE(run.Parser().Has_Afd_Block());
    for (int k = 0; k < 300; ++k)
        run.Frame(aw::Anc_Packet(0x41, 0x05, "x"));
    // With nobody taking blocks the queue stops growing at its limit.
    EXPECT_EQ(run.Parser().AfdBarData_Queue.size(), File_Ancillary::Queue_Limit);
}

TEST(Ancillary, OtherSubParsers) {
    Anc_Run run;
    // A packet without data is enough to create this sub-parser.
    run.Frame(aw::Anc_Packet(0x43, 0x05, ""));
    EXPECT_NE(run.Parser().Rdd18_Parser, nullptr);
    run.Frame(aw::Anc_Packet(0x43, 0x02, "\x51\x15"));
    EXPECT_NE(run.Parser().Sdp_Parser, nullptr);
    // Cut to at most 250 bytes, because the data count of an ancillary packet is an 8-bit value
    // and cannot go above 255.
    run.Frame(aw::Anc_Packet(0x5F, 0xD0, aw::B37_Packet(std::string(188, '\xFF')).substr(0, 250)));
    EXPECT_NE(run.Parser().Arib_Parser, nullptr);
    run.Feed.Finish();
    // These packets go to their own parsers, so none of them is listed as an Other stream.
    EXPECT_EQ(run.Parser().Count_Streams(StreamKind::Other), 0u);
}

TEST(Ancillary, DiscontinuityForgetsWhatWaits) {
    Anc_Run run(false, true);
    // One frame leaves a packet in each of two queues, so the parser is not idle.
    run.Frame(aw::Anc_Packet(0x61, 0x01, "x") + aw::Anc_Packet(0x41, 0x05, "y"));
    EXPECT_FALSE(run.Parser().Is_Idle());
    run.Parser().Set_Aspect_Ratio(1.5);
    run.Parser().Handle_Discontinuity();
    EXPECT_TRUE(run.Parser().Is_Idle());
    // The aspect ratio is forgotten along with the queues, so it has to be set again after a
    // discontinuity.
    EXPECT_EQ(run.Parser().AspectRatio, 0);
}

} // namespace ancillary_test
