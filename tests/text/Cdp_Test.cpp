// Caption distribution packets built by the tests (support/Cdp_Writer.h): the parser as a file of packets, as the
// sub-parser of a QuickTime "c708" track (the "ccdp" box form) and of the Nexio user data of VC-3 frames.
#include "parsers/text/File_Cdp.h"

#include "config/Event_Records.h"
#include "core/AnalysisList.h"
#include "framework/Framework_Test_Parsers.h"
#include "parsers/text/File_Eia708.h"
#include "parsers/video/vc3/File_Vc3.h"
#include "support/Cdp_Writer.h"
#include "support/Eia608_Pairs.h"
#include "support/Parser_Run.h"
#include "support/Scratch_Folder.h"
#include "support/Sub_Parser_Feed.h"
#include "support/Vc3_Writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace cdp_test {

using orbicle::File_Cdp;
using orbicle::StreamKind;
using trelvox_test::Cc_Pair;
using trelvox_test::Cdp_Packet;
using trelvox_test::Cdp_Packet_Options;
using Cdp_Run = trelvox_test::Container_Run<File_Cdp>;

namespace {

// Builds caption distribution packets in memory, runs them through the packet parser and compares
// the resulting text streams, fields, counters and events with expected values. Two helpers make
// the caption pairs, one CEA-608 and one DTVCC, and Packet_Of wraps them in a packet; the tests
// then join packets into a stream, put them in a box, a QuickTime movie or VC-3 user data, or
// damage them on purpose. Parsers under test are created inside the test or loop step that uses
// them, so no caption state passes from one case to the next. The expected strings depend on the
// exact bytes the helpers produce, so a change to a helper reaches several tests.
vosk::WideString W(const std::string& text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

// Takes int so that values above 127, such as 0x96, can stand in the braces without a narrowing
// error; the cast keeps the low 8 bits. Appending byte by byte also keeps embedded zeros, which a
// C string literal would end at.
std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int value : values)
        bytes += static_cast<char>(value);
    return bytes;
}

// CEA-608 pairs with parity of a cc_type: the pop-on caption "HI" (control codes of the first data channel).
std::vector<Cc_Pair> Pop_On_Hi(std::uint8_t cc_type = 0, std::uint8_t control = 0x14) {
    // The control byte also starts the preamble {control, 0x70}. With 0x14 that is row 15 of field
    // 1; with 0x15 the codes belong to field 2 and the preamble selects another row, so a test
    // that checks rows can't assume row 15 there.
    const std::uint8_t pairs[][2] = {{control, 0x20}, {control, 0x20}, {control, 0x70}, {control, 0x70},
                                     {'H', 'I'},      {control, 0x2F}, {control, 0x2F}, {0, 0}};
    std::vector<Cc_Pair> out;
    // Parity is odd: 0x14 has two bits set and goes out as 0x94, 0x20 has one and stays 0x20, and
    // the closing null pair becomes 0x80 0x80.
    for (const auto& pair : pairs)
        out.push_back({cc_type, trelvox_test::Eia608_Parity(pair[0]), trelvox_test::Eia608_Parity(pair[1])});
    return out;
}

// The DTVCC packet of one caption: service 1, DefineWindow 0 visible, "H", "I"; as pairs (the first a packet start).
std::vector<Cc_Pair> Dtvcc_Hi() {
    // The lengths are written by hand: size code 6 in the first byte means 2 x 6 = 12 bytes, and
    // 0x29 means service 1 with a block of 9 bytes, which ends after "I"; the last zero is
    // padding. Adding a command or letter means changing both lengths and keeping the total even.
    const std::string packet = Bytes({0x06, 0x29, 0x98, 0x20, 0x00, 0x00, 0x01, 0x1F, 0x00, 0x48, 0x49, 0x00});
    std::vector<Cc_Pair> out;
    // Twelve bytes give six pairs: the one at offset 0 has type 3, which starts a DTVCC packet,
    // and the other five have type 2, which continue it.
    for (std::size_t at = 0; at < packet.size(); at += 2)
        out.push_back({static_cast<std::uint8_t>(at == 0 ? 3 : 2), static_cast<std::uint8_t>(packet[at]),
                       static_cast<std::uint8_t>(packet[at + 1])});
    return out;
}

// frame_rate is a code, not a rate: the tests below expect 4 to be reported as 29.970 and 3 as
// 25.000.
std::string Packet_Of(const std::vector<Cc_Pair>& pairs, std::size_t length = 0, std::uint8_t frame_rate = 4) {
    Cdp_Packet_Options options;
    options.Pairs = pairs;
    options.Length = length;
    options.Frame_Rate = frame_rate;
    return Cdp_Packet(options);
}

// Joins the fields as "name=value;" in the order asked for, so one comparison covers several
// fields and a failure prints them together. The expected text must list the names in the same
// order.
std::string Text_Fields(Cdp_Run& run, std::uint64_t position, std::initializer_list<const char*> names) {
    std::string text;
    for (const char* name : names)
        text += std::string(name) + '=' + run.Field(StreamKind::Text, name, position) + ';';
    return text;
}

} // namespace

TEST(Cdp, PacketsOfEachCarriage) {
    struct Case {
        const char* Name;
        std::vector<std::string> Packets;
        std::vector<std::string> Streams; // "Format ID" of each Text stream
    };
    // The last case holds one string made of three packets, so a single parser must keep the
    // decoders of both fields and of DTVCC apart. Streams are expected in the order field 1, field
    // 2, DTVCC.
    const std::vector<Case> cases = {
        {"field 1", {Packet_Of(Pop_On_Hi())}, {"EIA-608 CC1"}},
        {"field 2 on data channel 1", {Packet_Of(Pop_On_Hi(1, 0x15))}, {"EIA-608 CC3"}},
        {"DTVCC", {Packet_Of(Dtvcc_Hi())}, {"EIA-708 1"}},
        {"all three",
         {Packet_Of(Pop_On_Hi()) + Packet_Of(Pop_On_Hi(1, 0x15)) + Packet_Of(Dtvcc_Hi())},
         {"EIA-608 CC1", "EIA-608 CC3", "EIA-708 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Cdp_Run run;
        std::string bytes;
        for (const std::string& packet : c.Packets)
            bytes += packet;
        run.Run(bytes);
        EXPECT_EQ(run.Field(StreamKind::General, "Format"), "CDP");
        // A fatal check, because the loop below indexes the streams by position.
        ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Text), c.Streams.size());
        for (std::size_t k = 0; k < c.Streams.size(); ++k) {
            EXPECT_EQ(run.Field(StreamKind::Text, "Format", k) + " " + run.Field(StreamKind::Text, "ID", k),
                      c.Streams[k]);
            EXPECT_EQ(run.Field(StreamKind::Text, "MuxingMode", k), "CDP");
            EXPECT_EQ(run.Field(StreamKind::Text, "FrameRate", k), "29.970");
        }
    }
}

TEST(Cdp, PacketLengthRangeAndFrameRate) {
    Cdp_Run run;
    // The range covers the whole file, not one service: the DTVCC packet is 80 bytes long, yet its
    // stream also reports 73 to 85. Since 80 lies between the other two, it moves neither end.
    run.Run(Packet_Of(Pop_On_Hi(), 73, 3) + Packet_Of(Pop_On_Hi(), 85, 3) + Packet_Of(Dtvcc_Hi(), 80, 3));
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Text), 2u);
    for (std::uint64_t k = 0; k < 2; ++k)
        EXPECT_EQ(Text_Fields(run, k, {"cdp_length_Min", "cdp_length_Max", "FrameRate"}),
                  "cdp_length_Min=73;cdp_length_Max=85;FrameRate=25.000;");
}

TEST(Cdp, DtvccDisplayEventsAtTopLevel) {
    Cdp_Run run;
    framework_test::Event_Log log;
    // Registration has to come before Run, since the events are sent while the packets are parsed.
    log.Register(run.Config);
    run.Run(Packet_Of(Dtvcc_Hi()));
    const auto* event = log.Find(orbicle::Event_Code_Cea708_Caption);
    ASSERT_NE(event, nullptr);
    // 255 is the value for a parser that runs at the top level, with no carrier above it; the same
    // caption in the QuickTime track below gives 6.
    EXPECT_EQ(reinterpret_cast<const orbicle::Eia708_Display_Event*>(event->Bytes.data())->Detection_Kind, 255);
}

TEST(Cdp, FramesAndChecksums) {
    // A packet without pairs counts one frame; a wrong checksum byte hides the packet.
    Cdp_Packet_Options empty;
    Cdp_Run none;
    none.Run(Cdp_Packet(empty));
    EXPECT_EQ(none.Parser.Frame_Count, 1u);

    Cdp_Packet_Options bad;
    bad.Pairs = Pop_On_Hi();
    bad.Bad_Checksum = true;
    Cdp_Run hidden;
    // The valid packet after the bad one shows that parsing goes on. The single frame counted is
    // that second packet, and the absence of text streams shows that the pairs of the first
    // reached no decoder.
    hidden.Run(Cdp_Packet(bad) + Cdp_Packet(empty));
    EXPECT_EQ(hidden.Parser.Frame_Count, 1u);
    EXPECT_EQ(hidden.Parser.Count_Streams(StreamKind::Text), 0u);

    // A candidate whose length is below the header's 7 bytes is no packet, even when its bytes sum to 0.
    for (int length = 0; length < 7; ++length) {
        SCOPED_TRACE(length);
        std::string candidate = Bytes({0x96, 0x69, length});
        std::uint8_t sum = static_cast<std::uint8_t>(0x96 + 0x69 + length);
        // Fills up to one byte short of the announced length, leaving room for the checksum. For
        // length 5 one zero is added; the sum is 0x96 + 0x69 + 5 = 260, which is 4 in 8 bits, so
        // the checksum is 252 and the five bytes sum to 0 modulo 256.
        while (candidate.size() + 1 < static_cast<std::size_t>(length))
            candidate += '\0';
        // Lengths 0 to 3 leave no room for a checksum after the two sync bytes and the length, so
        // those candidates stay three bytes long.
        if (length > 3) candidate += static_cast<char>(static_cast<std::uint8_t>(256 - sum));
        Cdp_Run run;
        // The candidate stands on both sides of a valid packet: the first must not swallow the
        // packet, the second must not be counted after it.
        run.Run(candidate + Cdp_Packet(empty) + candidate);
        EXPECT_EQ(run.Parser.Frame_Count, 1u);
        // One packet sets both ends of the range, so a difference would mean that the candidate's
        // length had been recorded.
        EXPECT_EQ(run.Parser.Length_Minimum, run.Parser.Length_Maximum);
        Cdp_Run alone;
        alone.Run(candidate + candidate);
        EXPECT_FALSE(alone.Parser.Is_Accepted());
    }

    // A cc_count announcing more entries than the packet holds.
    trelvox_test::Trace_On trace;
    Cdp_Packet_Options truncated;
    truncated.Pairs = {Pop_On_Hi()[0]};
    // Twenty entries are announced while one pair is stored, so the entry loop runs out of data.
    // Unlike the empty packet above, this one counts no frame.
    truncated.Cc_Count = 20;
    Cdp_Run cut;
    cut.Run(Cdp_Packet(truncated));
    EXPECT_EQ(cut.Parser.Frame_Count, 0u);
    EXPECT_NE(cut.Trace.find("Truncated caption unit"), std::string::npos);
}

TEST(Cdp, ServiceInformation) {
    // Only line21_field 1 (field 2) is named: taken as field 1, whose decoder is created with its language; the
    // DTVCC entry's language and wide aspect ratio reach the EIA-708 stream.
    Cdp_Packet_Options options;
    trelvox_test::Cdp_Service field;
    field.Language = "fra";
    // The value is zero-based: 1 stands for field 2, 0 for field 1.
    field.Line21_Field = 1;
    trelvox_test::Cdp_Service digital;
    digital.Language = "deu";
    digital.Digital = true;
    digital.Service_Number = 1;
    digital.Wide_Aspect_Ratio = true;
    options.Services = {field, digital};
    Cdp_Run run;
    // The packet with the service information comes first because the field 1 decoder is created
    // from it, before any pair arrives; the caption packets then find the languages already known.
    run.Run(Cdp_Packet(options) + Packet_Of(Pop_On_Hi()) + Packet_Of(Dtvcc_Hi()));
    EXPECT_NE(run.Parser.Slots[File_Cdp::Slot_Field_1].Decoder, nullptr);
    EXPECT_EQ(run.Parser.Slots[File_Cdp::Slot_Field_2].Decoder, nullptr);
    // Key 0 although the packet said 1: this is the remapping to field 1. The map keeps the
    // three-letter code, while the streams below show "fr" and "de".
    EXPECT_EQ(run.Parser.Service_Map.Line21_Languages.at(0), "fra");
    EXPECT_EQ(run.Parser.Service_Map.Dtvcc_Services.at(1).Flags, 3);
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Text), 2u);
    EXPECT_EQ(Text_Fields(run, 0, {"Format", "ID", "Language"}), "Format=EIA-608;ID=CC1;Language=fr;");
    EXPECT_EQ(Text_Fields(run, 1, {"Format", "ID", "Language", "DisplayAspectRatio"}),
              "Format=EIA-708;ID=1;Language=de;DisplayAspectRatio=1.778;");
}

TEST(Cdp, BoxFormAndQuickParsing) {
    // Each buffer a "ccdp" box around one packet.
    sub_parser_feed::Sub_Parser_Feed boxes(orbicle::Make_Cdp_Parser(true, 16.0 / 9));
    for (const std::string& packet : {Packet_Of(Pop_On_Hi()), Packet_Of(Dtvcc_Hi())})
        boxes.Frame(trelvox_test::Ccdp_Box(packet));
    boxes.Finish();
    EXPECT_EQ(boxes.Field(StreamKind::General, "Format"), "Final Cut CDP");
    ASSERT_EQ(boxes.Sub->Count_Streams(StreamKind::Text), 2u);
    EXPECT_EQ(boxes.Field(StreamKind::Text, "MuxingMode").rfind("Final Cut", 0), 0u);

    sub_parser_feed::Sub_Parser_Feed plain(orbicle::Make_Cdp_Parser(true, 0));
    // The packet inside is a valid one and just the box name differs, so the refusal comes from
    // the name. The parser must finish without accepting, rather than wait for a later box.
    plain.Frame(trelvox_test::Box("cdpx", Packet_Of(Pop_On_Hi())));
    EXPECT_TRUE(plain.Sub->Is_Finished());
    EXPECT_FALSE(plain.Sub->Is_Accepted());

    // Quick parsing: filled after 1024 frames; at the top level finished after 300.
    const std::string packet = Packet_Of({});
    std::string stream;
    for (int k = 0; k < 400; ++k)
        stream += packet;
    Cdp_Run quick(0.5F);
    quick.Run(stream, orbicle::No_Value, 16 * packet.size());
    EXPECT_TRUE(quick.Parser.Is_Finished());
    // The stream holds 400 packets, so a count from 300 to 399 shows that the parser stopped by
    // itself before the end.
    EXPECT_GE(quick.Parser.Frame_Count, 300u);
    EXPECT_LT(quick.Parser.Frame_Count, 400u);

    sub_parser_feed::Sub_Parser_Feed sub(std::make_unique<File_Cdp>(), 0.5F);
    // Stops one frame short of the limit, so that the next Frame call tests the exact boundary:
    // 1023 frames leave the parser unfilled, the 1024th fills it.
    for (int k = 0; k < 1023; ++k)
        sub.Frame(packet);
    EXPECT_FALSE(sub.Sub->Is_Filled());
    sub.Frame(packet);
    EXPECT_TRUE(sub.Sub->Is_Filled());
}

// A movie of one "c708" track, three samples: DTVCC pairs of one caption and field-1 pairs of a pop-on "HI".
TEST(Cdp, QuickTimeC708Track) {
    const std::vector<Cc_Pair> field_1 = Pop_On_Hi();
    const std::vector<Cc_Pair> dtvcc = Dtvcc_Hi();
    std::vector<std::string> samples;
    // Each sample takes up to three pairs of each kind, interleaved. The six DTVCC pairs are
    // spread over samples 0 and 1, so the caption is complete only if the parser keeps a partial
    // packet between samples; sample 2 gets the last two field 1 pairs, and index 8 is past both
    // lists.
    for (std::size_t k = 0; k < 3; ++k) {
        std::vector<Cc_Pair> pairs;
        for (std::size_t j = k * 3; j < k * 3 + 3; ++j) {
            if (j < field_1.size()) pairs.push_back(field_1[j]);
            if (j < dtvcc.size()) pairs.push_back(dtvcc[j]);
        }
        samples.push_back(trelvox_test::Ccdp_Box(Packet_Of(pairs)));
    }
    const std::string movie = trelvox_test::Make_C708_Movie(samples);
    trelvox_test::Scratch_Folder folder;
    const std::string path = folder.Write("c708.mov", std::vector<std::uint8_t>(movie.begin(), movie.end()));
    // Declared before the list, and so destroyed after it: the option below stores the address of
    // this log as text, which must stay valid as long as the list can send events.
    framework_test::Event_Log log;
    orbicle::AnalysisList list;
    const std::string registration =
        "CallBack=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(&framework_test::Event_Log::Receive)) +
        ";UserHandler=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(&log));
    EXPECT_EQ(list.Set_Option(u"File_Event_CallBackFunction", W(registration)), u"");
    ASSERT_EQ(list.Open(W(path)), 1u);
    ASSERT_EQ(list.Get_Stream_Count(0, StreamKind::Text), 2u);
    std::string formats;
    for (std::uint64_t k = 0; k < 2; ++k) {
        formats += list.Get_Field(0, StreamKind::Text, k, u"Format").Encode_Utf8() + ";";
        EXPECT_NE(list.Get_Field(0, StreamKind::Text, k, u"MuxingMode").Encode_Utf8().find("Final Cut"),
                  std::string::npos);
    }
    EXPECT_EQ(formats, "EIA-608;EIA-708;");
    const auto* display = log.Find(orbicle::Event_Code_Cea708_Caption);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(reinterpret_cast<const orbicle::Eia708_Display_Event*>(display->Bytes.data())->Detection_Kind, 6);
}

// VC-3 frames whose Nexio user data carry 73-byte packets of field-1 pairs.
TEST(Cdp, Vc3NexioUserData) {
    namespace vw = vc3_writer;
    vw::Frame_Values nexio;
    nexio.User_Data_Label = 8;
    const std::vector<Cc_Pair> pairs = Pop_On_Hi();
    std::string frames;
    for (std::size_t k = 0; k < 3; ++k) {
        // The whole caption is in the first frame; the other two carry one null pair, 0x80 0x80
        // with parity, which adds no text.
        const std::vector<Cc_Pair> part = k == 0 ? pairs : std::vector<Cc_Pair>{{0, 0x80, 0x80}};
        // The packet starts at offset 186 and is fixed at 73 bytes, which with the last byte makes
        // 186 + 73 + 1 = 260 bytes of user data. The bytes around it are neither zero nor sync
        // bytes, so the packet has to be found at its place.
        nexio.User_Data = std::string(186, '\x11') + Packet_Of(part, 73) + '\x33';
        nexio.Size = orbicle::Get_Vc3_Frame_Size(nexio.Compression_Id, nexio.Samples_Per_Line, nexio.Active_Lines);
        frames += vw::Frame(nexio);
    }
    trelvox_test::Container_Run<orbicle::File_Vc3> run;
    run.Run(frames);
    EXPECT_EQ(run.Field(StreamKind::Video, "Format"), "VC-3");
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Text), 1u);
    EXPECT_EQ(run.Field(StreamKind::Text, "Format"), "EIA-608");
    EXPECT_EQ(run.Field(StreamKind::Text, "ID"), "CC1");
    EXPECT_EQ(run.Field(StreamKind::Text, "MuxingMode"), "VC-3 / Nexio user data / CDP");
}

TEST(Cdp, BadInput) {
    // Packets of every length and section order, with sound checksums.
    std::string stream;
    for (int length = 7; length < 256; ++length) {
        std::string packet = Bytes({0x96, 0x69, length, 0x4F, 0x43, 0x00, 0x01});
        const int sections[] = {0x72, 0x73, 0x71, 0x75, 0xFF, 0x74, 0x10};
        for (int k = 0; packet.size() + 1 < static_cast<std::size_t>(length); ++k)
            packet += static_cast<char>(sections[(k * 7 + length) % 7] ^ (k % 3 == 0 ? 0 : 0x80));
        std::uint8_t sum = 0;
        for (char c : packet)
            sum = static_cast<std::uint8_t>(sum + static_cast<std::uint8_t>(c));
        // A sum of 0 gives 256, which the cast turns back into 0, the checksum needed in that
        // case.
        packet += static_cast<char>(static_cast<std::uint8_t>(256 - sum));
        stream += packet;
    }
    Cdp_Run run;
    run.Run(stream);
    EXPECT_TRUE(run.Parser.Is_Finished());
    // Prefixes from the empty input upwards end the data inside the header, the pairs or the
    // footer. Once cut passes the packet's size, substr returns the whole packet. The check is
    // that the parser finishes, not what it finds.
    for (std::size_t cut = 0; cut < 64; ++cut) {
        Cdp_Run part;
        part.Run(Packet_Of(Pop_On_Hi()).substr(0, cut));
        EXPECT_TRUE(part.Parser.Is_Finished());
    }
}

} // namespace cdp_test
