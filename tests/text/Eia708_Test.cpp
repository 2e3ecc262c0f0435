// The CEA-708 decoder and the DTVCC transport, fed as the video parsers feed them: a test parent with the MPEG
// video parser identifier hands the transport one cc_data() payload per call under the A/53 stream identifier;
// the decoder's commands are also fed to it directly, one DTVCC packet per buffer.
#include "parsers/text/File_DtvccTransport.h"
#include "parsers/text/File_Eia608.h"
#include "parsers/text/File_Eia708.h"

#include "config/Analysis_Config.h"
#include "config/Event_Records.h"
#include "framework/Framework_Test_Parsers.h"
#include "support/Caption_Payloads.h"
#include "support/Eia608_Pairs.h"
#include "support/Sub_Parser_Feed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace eia708_test {

using orbicle::Display_Captions_Mode;
using orbicle::File_DtvccTransport;
using orbicle::File_Eia708;
using orbicle::StreamKind;
using trelvox_test::Cc_Pair;

namespace {

// The transport finds this value as the current element code of its parent. The detection table
// further down shows its weight: under the same parser 0x80 and level 0xF1, this code gives kind 0
// and the DVD one gives kind 2.
constexpr std::uint64_t Ga94_Code = 0x4741393400000003;
constexpr std::uint64_t Dvd_Code = 0x434301F800000000;

// Takes ints so that values above 0x7F can be listed without a narrowing error, and appends byte
// by byte so that zero bytes stay in the string. A packet built from a plain literal would end at
// its first zero.
std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int value : values)
        bytes += static_cast<char>(value);
    return bytes;
}

// The packet of the examples: service 1, DefineWindow 0 visible, 2 rows of 32 columns at the top left, "H", "I".
const std::string One_Caption = Bytes({0x06, 0x29, 0x98, 0x20, 0x00, 0x00, 0x01, 0x1F, 0x00, 0x48, 0x49, 0x00});

// CEA-608 pairs of field 1 (cc_type 0) with parity: the pop-on caption "HI".
std::vector<Cc_Pair> Pop_On_Hi() {
    // Control pairs stand twice because CEA-608 sends them twice and a decoder acts on one of the
    // two. The order matters: start loading, set the row, write the text, then swap the loaded
    // caption onto the screen. The zero pair at the end is padding.
    const std::uint8_t pairs[][2] = {{0x14, 0x20}, {0x14, 0x20}, {0x14, 0x70}, {0x14, 0x70},
                                     {'H', 'I'},   {0x14, 0x2F}, {0x14, 0x2F}, {0, 0}};
    std::vector<Cc_Pair> out;
    for (const auto& pair : pairs)
        out.push_back({0, trelvox_test::Eia608_Parity(pair[0]), trelvox_test::Eia608_Parity(pair[1])});
    return out;
}

// A transport under a test parent that stands for the MPEG video parser.
struct Transport_Run {
    // Log is declared before Feed and so destroyed after it; the configuration inside Feed, where
    // the log is registered, never outlives it.
    framework_test::Event_Log Log;
    sub_parser_feed::Sub_Parser_Feed Feed;
    // Not owned: it points at the parser held by Feed.Sub and is valid for as long as Feed keeps
    // that parser.
    File_DtvccTransport* Transport;

    explicit Transport_Run(std::uint32_t kind = 1, Display_Captions_Mode mode = Display_Captions_Mode::Command,
                           float parse_speed = 1.0F, std::uint64_t code = Ga94_Code)
        : Feed(std::make_unique<File_DtvccTransport>(), parse_speed) {
        // The cast needs no check because the initializer above put exactly this type into Feed.
        Transport = static_cast<File_DtvccTransport*>(Feed.Sub.get());
        // The kind, the display mode and the parent's identifiers are all in place before the
        // first payload. The kind has to agree with the payload syntax: 1 goes with Cc_Data, 2
        // with Dvd_Captions.
        Transport->Format_Kind = kind;
        Feed.Config.Set_File_DisplayCaptions(mode);
        Feed.Parent.Stream_Id_Formats[0] = 0x80;
        Feed.Parent.Current_Element_Code = code;
        Log.Register(Feed.Config);
    }

    void Payload(const std::string& bytes) { Feed.Frame(bytes); }
    // One payload per 31 pairs (the most a cc_count holds).
    void Pairs(const std::vector<Cc_Pair>& pairs) {
        // An empty list still sends one payload, with a count of zero, and the loop below then
        // does nothing. Without this line run.Pairs({}) would feed nothing, and the tests that
        // need an accepted transport without captions would have no input.
        if (pairs.empty()) Payload(trelvox_test::Cc_Data(pairs));
        // The count field has five bits, hence steps of 31: 63 pairs go out as payloads of 31, 31
        // and 1. A DTVCC packet may therefore be spread over several payloads, and the transport
        // has to join it again.
        for (std::size_t at = 0; at < pairs.size(); at += 31)
            Payload(trelvox_test::Cc_Data(
                std::vector<Cc_Pair>(pairs.begin() + static_cast<std::ptrdiff_t>(at),
                                     pairs.begin() + static_cast<std::ptrdiff_t>(std::min(pairs.size(), at + 31)))));
    }
    void Finish() { Feed.Finish(); }
    std::string Field(const char* name, std::uint64_t position = 0, StreamKind kind = StreamKind::Text) {
        return Feed.Field(kind, name, position);
    }
    // Null until the transport has created a decoder in the DTVCC slot, so tests check the result
    // before using it. The static cast relies on that slot holding no other parser type.
    File_Eia708* Decoder() {
        return static_cast<File_Eia708*>(Transport->Decoders[File_DtvccTransport::Slot_Dtvcc].get());
    }
};

// Reads the raw bytes of the event in place, so the reference lasts only as long as the log entry.
// The caller must know from the event code that this is a display event; nothing here checks it.
const orbicle::Eia708_Display_Event& Display_Of(const framework_test::Event_Log::Event& event) {
    return *reinterpret_cast<const orbicle::Eia708_Display_Event*>(event.Bytes.data());
}
const orbicle::Eia708_Window_Event& Window_Of(const framework_test::Event_Log::Event& event) {
    return *reinterpret_cast<const orbicle::Eia708_Window_Event*>(event.Bytes.data());
}

// The decoder alone, as a file parser: each packet is one buffer.
struct Decoder_Run {
    // Config and Log come before Decoder so that the decoder, which keeps a pointer to Config, is
    // destroyed first.
    orbicle::Analysis_Config Config;
    framework_test::Event_Log Log;
    File_Eia708 Decoder;

    explicit Decoder_Run(double aspect_ratio = 0) {
        Log.Register(Config);
        Config.Set_File_ParseSpeed(1.0F);
        // Zero means that the decoder keeps its own default ratio.
        if (aspect_ratio != 0) Decoder.Aspect_Ratio = aspect_ratio;
        Decoder.Attach_Analysis(&Config, nullptr);
        Decoder.Open_Input(orbicle::No_Value);
    }
    void Packet(const std::string& packet) {
        Decoder.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(packet.data()), packet.size());
    }
    // Commands of service 1, cut into blocks of at most 31 bytes, one packet each.
    void Commands(const std::string& commands) {
        // A service block states its size in five bits, hence 31. The cut goes by byte count and
        // not by command: a 7-byte window definition with 40 characters becomes a block of 7 + 24
        // bytes and one of 16. In longer strings a command of several bytes could be split between
        // two packets.
        for (std::size_t at = 0; at < commands.size(); at += 31)
            Packet(trelvox_test::Dtvcc_Packet(trelvox_test::Service_Block(1, commands.substr(at, 31))));
    }
    // A number beyond the list throws from at(), but a number inside it may belong to an empty
    // slot, so ask only for services that have received a block.
    const orbicle::Eia708_Service& Service(std::uint8_t number = 1) { return *Decoder.Services.at(number); }
    std::u16string Grid_Row(std::size_t row, std::uint8_t number = 1) {
        std::u16string text;
        for (const orbicle::Eia708_Cell& cell : Service(number).Grid.at(row))
            text += cell.Character;
        // Only trailing blanks go, so expected texts don't depend on the grid width while leading
        // blanks still count, as in "  Z" after SetPenLocation.
        while (!text.empty() && text.back() == u' ')
            text.pop_back();
        return text;
    }
    std::size_t Displays() const { return Log.Count(orbicle::Event_Code_Cea708_Caption); }
};

// The command carries row and column counts minus one: 2 rows of 32 columns are sent as 1 and 31,
// the 0x01 and 0x1F of One_Caption. Both counts must be at least 1, since 0 would wrap to 255.
std::string Window_0(bool visible, std::uint8_t rows, std::uint8_t columns) {
    return trelvox_test::Define_Window(0, visible, false, 0, 0, 0, static_cast<std::uint8_t>(rows - 1),
                                       static_cast<std::uint8_t>(columns - 1));
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Through the transport

TEST(Eia708, OneCaptionThroughTheTransport) {
    // The bytes of One_Caption read as follows: 0x06 is a size code of 6, so 6 x 2 = 12 bytes;
    // 0x29 is service 1 with a block of 9 bytes, seven for the window definition and two for the
    // letters; the last zero fills the packet up to 12.
    Transport_Run run;
    run.Pairs(trelvox_test::Dtvcc_Pairs(One_Caption));
    run.Finish();

    ASSERT_EQ(run.Transport->Count_Streams(StreamKind::Text), 1U);
    EXPECT_EQ(run.Field("ID"), "1");
    EXPECT_EQ(run.Field("CaptionServiceName"), "1");
    EXPECT_EQ(run.Field("Format"), "EIA-708");
    EXPECT_EQ(run.Field("MuxingMode"), "DTVCC Transport");
    EXPECT_EQ(run.Field("StreamSize"), "0");
    EXPECT_EQ(run.Field("BitRate_Mode"), "CBR");
    // Each character written to a visible window is an event of its own: "H", then "HI". Each
    // shows one line, so two lines are counted in total with at most one per event, and the
    // longest line has 2 characters.
    EXPECT_EQ(run.Field("Events_Total"), "2");
    EXPECT_EQ(run.Field("Lines_Count"), "2");
    EXPECT_EQ(run.Field("Lines_MaxCountPerEvent"), "1");
    EXPECT_EQ(run.Field("Lines_MaxCharacterCount"), "2");
    EXPECT_EQ(run.Field("CaptionServiceContent_IsPresent"), "Yes");

    // A window event then a display event per character.
    std::vector<const framework_test::Event_Log::Event*> events;
    // Only events whose code carries parser 0xF2 are kept, so events logged by other parsers can't
    // disturb the count. Four for two characters also proves that defining the window sends none.
    for (const auto& event : run.Log.Events)
        if (orbicle::Event_Parser_Of(event.Code) == 0xF2) events.push_back(&event);
    ASSERT_EQ(events.size(), 4U);
    for (std::size_t k = 0; k < 4; k += 2) {
        EXPECT_EQ(events[k]->Code, 0xF2A00100U);
        // The sizes are pinned because receivers read these events as raw structures; a change to
        // a field or an array length shows up here.
        EXPECT_EQ(events[k]->Size, 1792U);
        EXPECT_EQ(events[k + 1]->Code, 0xF2A00000U);
        EXPECT_EQ(events[k + 1]->Size, 3224U);
    }
    EXPECT_EQ(std::u16string(Window_Of(*events[2]).Rows[0]), u"HI" + std::u16string(30, u' '));
    const orbicle::Eia708_Display_Event& display = Display_Of(*events[3]);
    EXPECT_EQ(display.Detection_Kind, 0);
    EXPECT_EQ(display.Service_Number, 1);
    EXPECT_EQ(std::u16string(display.Rows[0]), u"HI" + std::u16string(30, u' '));
    // The grid has 32 columns here, so the terminator stands at index 32. Building a string from
    // the row pointer depends on it.
    EXPECT_EQ(display.Rows[0][32], 0);
    // The innermost level of the path is the decoder's own, with the service number as its
    // identifier. The depth is asserted first because depth - 1 would wrap at zero.
    ASSERT_GE(display.Header.Stream_Id_Depth, 1U);
    EXPECT_EQ(display.Header.Stream_Ids[display.Header.Stream_Id_Depth - 1], 1U);
    EXPECT_EQ(display.Header.Stream_Id_Formats[display.Header.Stream_Id_Depth - 1], 0xF2);
}

TEST(Eia708, QuickParseLeavesTheContentFlagOut) {
    Transport_Run run(1, Display_Captions_Mode::Command, 0.5F);
    run.Pairs(trelvox_test::Dtvcc_Pairs(One_Caption));
    run.Finish();
    ASSERT_EQ(run.Transport->Count_Streams(StreamKind::Text), 1U);
    EXPECT_EQ(run.Field("CaptionServiceContent_IsPresent"), "");
}

TEST(Eia708, Cea608AndCea708InOneTransportComeInSlotOrder) {
    Transport_Run run;
    std::vector<Cc_Pair> pairs = Pop_On_Hi();
    const std::vector<Cc_Pair> dtvcc = trelvox_test::Dtvcc_Pairs(One_Caption);
    pairs.insert(pairs.end(), dtvcc.begin(), dtvcc.end());
    // One payload per pair: both decoders have to keep their state between payloads, since no
    // caption arrives whole.
    for (const Cc_Pair& pair : pairs)
        run.Pairs({pair});
    run.Finish();

    const auto* field_1 = dynamic_cast<orbicle::File_Eia608*>(run.Transport->Decoders[0].get());
    ASSERT_NE(field_1, nullptr);
    EXPECT_EQ(field_1->Field_Number, 0);
    // No pair of cc_type 1 was fed, so the slot of field 2 stays empty and adds no stream. Field 1
    // and the DTVCC decoder thus land at positions 0 and 1.
    EXPECT_EQ(run.Transport->Decoders[1], nullptr);
    ASSERT_EQ(run.Transport->Count_Streams(StreamKind::Text), 2U);
    EXPECT_EQ(run.Field("ID", 0), "CC1");
    EXPECT_EQ(run.Field("Format", 0), "EIA-608");
    EXPECT_EQ(run.Field("MuxingMode", 0), "DTVCC Transport");
    EXPECT_EQ(run.Field("ID", 1), "1");
    EXPECT_EQ(run.Field("Format", 1), "EIA-708");
    EXPECT_EQ(run.Field("MuxingMode", 1), "DTVCC Transport");
}

TEST(Eia708, DvdCaptionsGoToTheFieldOfTheirMarker) {
    Transport_Run run(2, Display_Captions_Mode::Command, 1.0F, Dvd_Code);
    for (const Cc_Pair& pair : Pop_On_Hi())
        run.Payload(trelvox_test::Dvd_Captions({pair}));
    // A single control pair is enough to have the decoder of field 2 created. Whether it also
    // reports a stream is left open, hence the "at least 1" below.
    Cc_Pair field_2 = Pop_On_Hi()[0];
    field_2.Cc_Type = 1;
    run.Payload(trelvox_test::Dvd_Captions({field_2}));
    run.Finish();
    ASSERT_NE(run.Transport->Decoders[0], nullptr);
    ASSERT_NE(run.Transport->Decoders[1], nullptr);
    EXPECT_EQ(run.Transport->Decoders[2], nullptr);
    ASSERT_GE(run.Transport->Count_Streams(StreamKind::Text), 1U);
    EXPECT_EQ(run.Field("ID", 0), "CC1");
    EXPECT_EQ(run.Field("MuxingMode", 0), "DVD-Video");
}

TEST(Eia708, CountZeroAcceptsAndClearedProcessFlagDoesNot) {
    {
        Transport_Run run;
        run.Pairs({});
        EXPECT_TRUE(run.Transport->Is_Accepted());
    }
    {
        Transport_Run run;
        run.Payload(trelvox_test::Cc_Data(trelvox_test::Dtvcc_Pairs(One_Caption), false));
        EXPECT_FALSE(run.Transport->Is_Accepted());
        EXPECT_EQ(run.Decoder(), nullptr);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Packet layer

TEST(Eia708, PacketSizeCodes) {
    // Code 0: 128 bytes; the characters are read only once the whole packet is there.
    std::string blocks = trelvox_test::Service_Block(1, Window_0(true, 1, 32));
    // Fills the blocks to exactly 126 bytes. The window block takes 8, three blocks of 31 bring it
    // to 101, and the last has 24 characters plus its header. The - 1 leaves room for that header;
    // at 125 it would give an empty block of one byte, so the loop still ends.
    while (blocks.size() < 126)
        blocks += trelvox_test::Service_Block(1, std::string(std::min<std::size_t>(30, 126 - blocks.size() - 1), 'A'));
    const std::string packet = trelvox_test::Dtvcc_Packet(blocks);
    ASSERT_EQ(packet.size(), 128U);
    // 128 bytes would need a size code of 64, which doesn't fit in six bits and is written as 0.
    EXPECT_EQ(packet[0] & 0x3F, 0);
    Transport_Run run;
    std::vector<Cc_Pair> pairs = trelvox_test::Dtvcc_Pairs(packet);
    // Holds back the last pair. The decoder already exists by then, but no service may appear
    // before the packet is complete.
    run.Pairs(std::vector<Cc_Pair>(pairs.begin(), pairs.end() - 1));
    ASSERT_NE(run.Decoder(), nullptr);
    EXPECT_TRUE(run.Decoder()->Services.empty());
    run.Pairs({pairs.back()});
    ASSERT_GE(run.Decoder()->Services.size(), 2U);
    EXPECT_TRUE(run.Decoder()->Services[1]->Content);

    // Code 1: the header and one block header (service 2, no commands).
    Transport_Run two;
    // 0x01 means 1 x 2 = 2 bytes in all, and 0x40 is service 2 with a block size of 0. The empty
    // block still creates the service; the list is indexed by service number, so it grows to 3.
    two.Pairs({{3, 0x01, 0x40}});
    ASSERT_NE(two.Decoder(), nullptr);
    ASSERT_EQ(two.Decoder()->Services.size(), 3U);
    EXPECT_NE(two.Decoder()->Services[2], nullptr);
}

TEST(Eia708, ExtendedServiceNumber) {
    Transport_Run run;
    // 20 doesn't fit in the three-bit service number of a block header, so the block uses the
    // extended form with the number in a second byte.
    run.Pairs(trelvox_test::Dtvcc_Pairs(
        trelvox_test::Dtvcc_Packet(trelvox_test::Service_Block(20, Window_0(true, 1, 32) + "X"))));
    ASSERT_EQ(run.Decoder()->Services.size(), 21U);
    ASSERT_NE(run.Decoder()->Services[20], nullptr);
    EXPECT_TRUE(run.Decoder()->Services[20]->Content);
    run.Finish();
    EXPECT_EQ(run.Field("ID"), "20");
}

TEST(Eia708, DataBeforeTheFirstPacketStartIsDropped) {
    Transport_Run run;
    std::vector<Cc_Pair> pairs = trelvox_test::Dtvcc_Pairs(One_Caption);
    // Starts at 1 to leave out the pair that opens the packet. The rest creates the decoder but
    // has no packet to belong to.
    for (std::size_t k = 1; k < pairs.size(); ++k)
        run.Pairs({pairs[k]});
    ASSERT_NE(run.Decoder(), nullptr);
    EXPECT_TRUE(run.Decoder()->Services.empty());
    run.Pairs(pairs);
    ASSERT_GE(run.Decoder()->Services.size(), 2U);
    EXPECT_EQ(run.Decoder()->Services[1]->Events_Total, 2U);
}

TEST(Eia708, PacketStartDropsAnUnfinishedPacket) {
    Transport_Run run;
    std::vector<Cc_Pair> pairs = trelvox_test::Dtvcc_Pairs(One_Caption);
    run.Pairs({pairs[0], pairs[1]}); // a packet of 12 bytes, 4 of them given
    // If the 4 old bytes were kept, the 12-byte packet would be full after 8 bytes of the new one
    // and the text would be cut. Two events and "I" in column 1 show that the second packet was
    // read from its own start.
    run.Pairs(pairs);
    ASSERT_GE(run.Decoder()->Services.size(), 2U);
    EXPECT_EQ(run.Decoder()->Services[1]->Events_Total, 2U);
    EXPECT_EQ(std::u16string(1, run.Decoder()->Services[1]->Grid[0][1].Character), u"I");
}

TEST(Eia708, StreamModeReportsServiceOneWithoutData) {
    Transport_Run run(1, Display_Captions_Mode::Stream);
    // The pair is marked as not valid and carries no data, yet its type alone is enough to create
    // the DTVCC decoder. In stream mode that is all it takes to report service 1.
    run.Pairs({{2, 0, 0, false}});
    ASSERT_NE(run.Decoder(), nullptr);
    run.Finish();
    ASSERT_EQ(run.Transport->Count_Streams(StreamKind::Text), 1U);
    EXPECT_EQ(run.Field("ID"), "1");
    EXPECT_EQ(run.Field("InternalDetectionKind"), "Stream");
}

// ---------------------------------------------------------------------------------------------------------------
// Caption service map

TEST(Eia708, DeclaredServiceWithoutData) {
    // The transport is given only a pointer to the map, so the map is declared outside the blocks
    // and outlives each run that uses it.
    orbicle::Caption_Service_Map map;
    map.Dtvcc_Services[2] = {"eng", 3};
    {
        Transport_Run run;
        run.Transport->Caption_Services_Declared = &map;
        run.Pairs({});
        run.Finish();
        ASSERT_EQ(run.Transport->Count_Streams(StreamKind::Text), 1U);
        EXPECT_EQ(run.Field("ID"), "2");
        EXPECT_EQ(run.Field("Language"), "eng");
        EXPECT_EQ(run.Field("DisplayAspectRatio"), "1.778");
        EXPECT_EQ(run.Field("CaptionServiceDescriptor_IsPresent"), "Yes");
        EXPECT_EQ(run.Field("InternalDetectionKind"), "Command");
        EXPECT_EQ(run.Field("CaptionServiceContent_IsPresent"), "No");
    }
    {
        // Same declaration, other mode: in content mode a service that is declared but never
        // carries anything is not reported.
        Transport_Run run(1, Display_Captions_Mode::Content);
        run.Transport->Caption_Services_Declared = &map;
        run.Pairs({});
        run.Finish();
        EXPECT_EQ(run.Transport->Count_Streams(StreamKind::Text), 0U);
    }
    {
        orbicle::Caption_Service_Map line21;
        line21.Line21_Languages[0] = "fra";
        Transport_Run run;
        run.Transport->Caption_Services_Declared = &line21;
        run.Pairs({});
        run.Finish();
        ASSERT_NE(run.Transport->Decoders[0], nullptr);
        ASSERT_EQ(run.Transport->Count_Streams(StreamKind::Text), 1U);
        EXPECT_EQ(run.Field("ID"), "CC1");
        EXPECT_EQ(run.Field("MuxingMode"), "DTVCC Transport");
    }
}

TEST(Eia708, DecoderLawRatingReplacesAndTitleOnlyFills) {
    Transport_Run run;
    // The empty payload gets the transport accepted before anything is filled or merged.
    run.Pairs({});
    run.Transport->Create_Caption_Parser(0);
    orbicle::File__Analyze& decoder = *run.Transport->Decoders[0];
    decoder.Fill_Field_By_Name(StreamKind::General, 0, "LawRating", u"TV-G");
    decoder.Fill_Field_By_Name(StreamKind::General, 0, "Title", u"Decoder");
    run.Transport->Fill_Field_By_Name(StreamKind::General, 0, "LawRating", u"TV-MA", true);
    run.Transport->Fill_Field_By_Name(StreamKind::General, 0, "Title", u"Own", true);
    // The merge treats the two fields differently: the decoder's rating wins over the transport's
    // "TV-MA", while its title is used only where the transport has none, so "Own" stays.
    run.Transport->Merge_Caption_Streams(0);
    EXPECT_EQ(run.Field("LawRating", 0, StreamKind::General), "TV-G");
    EXPECT_EQ(run.Field("Title", 0, StreamKind::General), "Own");
}

// ---------------------------------------------------------------------------------------------------------------
// Commands

struct Command_Case {
    const char* Name;
    std::string Commands;
    std::vector<std::u16string> Rows; // grid rows 0 and up, trailing blanks removed
    std::size_t Displays;             // display events sent
};

TEST(Eia708, Commands) {
    const std::string ext1 = "\x10";
    // Displays counts one event per visible change. In the first case "A" gives one, the first CR
    // only moves the pen, "B" gives the second, and the CR on the last row scrolls and gives the
    // third. Literals such as "\x01" and "B" are kept apart because a hex escape takes in all hex
    // digits that follow: "\x01B" would be the single byte 0x1B.
    const std::vector<Command_Case> cases = {
        {"CR moves the pen, then scrolls", Window_0(true, 2, 32) + "A\rB\r", {u"B", u""}, 3},
        {"CR in a 1-row window blanks it", Window_0(true, 1, 32) + "A\r", {u""}, 2},
        {"EXT1 0x25", Window_0(true, 1, 32) + ext1 + "\x25", {u"..."}, 3},
        {"EXT1 0x2C", Window_0(true, 1, 32) + ext1 + "\x2C", {u"OE"}, 2},
        {"40 characters keep 32", Window_0(true, 1, 32) + std::string(40, 'x'), {std::u16string(32, u'x')}, 32},
        {"Hide then Display shows blanks", Window_0(true, 1, 32) + "AB\x8A\x01\x89\x01", {u""}, 4},
        {"Toggle twice shows the text", Window_0(true, 1, 32) + "AB\x8B\x01\x8B\x01", {u"AB"}, 4},
        {"Delete leaves no current window", Window_0(true, 1, 32) + "A\x8C\x01" + "B", {u""}, 2},
        {"SetWindowAttributes takes five bytes", Window_0(true, 1, 32) + "\x97\x41\x42\x43\x44" + "X", {u"X"}, 1},
        {"Music note and copyright", Window_0(true, 1, 32) + "\x7F\xA9", {u"\u266A\u00A9"}, 2},
        {"Backspace blanks the cell", Window_0(true, 1, 32) + "AB\x08", {u"A"}, 3},
        {"Form feed blanks the window", Window_0(true, 1, 32) + "AB\x0C" + "C", {u"C"}, 4},
        {"Hidden window writes no grid", Window_0(false, 1, 32) + "AB", {u""}, 0},
        {"SetPenLocation", Window_0(true, 2, 32) + "\x92\x01\x02" + "Z", {u"", u"  Z"}, 1},
    };
    for (const Command_Case& c : cases) {
        // A new decoder for each case, so windows, pen and counters start empty.
        Decoder_Run run;
        run.Commands(c.Commands);
        for (std::size_t row = 0; row < c.Rows.size(); ++row)
            EXPECT_EQ(run.Grid_Row(row), c.Rows[row]) << c.Name << " row " << row;
        EXPECT_EQ(run.Displays(), c.Displays) << c.Name;
        // The service's own counter has to agree with the events actually sent.
        EXPECT_EQ(run.Service().Events_Total, c.Displays) << c.Name;
    }
}

TEST(Eia708, PenStaysAtTheRightEdge) {
    Decoder_Run run;
    run.Commands(Window_0(true, 1, 32) + std::string(40, 'x'));
    const orbicle::Eia708_Window& window = *run.Service().Windows[0];
    // 32 is one past the last column, 31: the pen rests there, and the eight further characters
    // neither wrap nor move it.
    EXPECT_EQ(window.Pen_Column, 32);
}

TEST(Eia708, DeleteWindowsOfTheCurrentWindow) {
    Decoder_Run run;
    run.Commands(Window_0(true, 1, 32) + "\x8C\x01" + "B");
    // 255 stands for "no current window". The "B" after the deletion therefore has nowhere to go,
    // and the window slot stays null.
    EXPECT_EQ(run.Service().Current_Window, 255);
    EXPECT_EQ(run.Service().Windows[0], nullptr);
}

TEST(Eia708, RelativeAnchorPoint) {
    Decoder_Run run;
    // With the relative flag set, 99 is not taken as a row number, and the anchor ends up at row
    // 11. The last two arguments are counts minus one, so 2 and 9 give 3 rows and 10 columns.
    run.Commands(trelvox_test::Define_Window(0, true, true, 99, 0, 6, 2, 9));
    const orbicle::Eia708_Window& window = *run.Service().Windows[0];
    EXPECT_EQ(window.Anchor_Row, 11);
    EXPECT_EQ(window.Row_Count, 3);
    EXPECT_EQ(window.Column_Count, 10);
}

// ---------------------------------------------------------------------------------------------------------------
// Grid width

TEST(Eia708, GridWidthFollowsTheAspectRatio) {
    // The expected widths match 24 columns times the ratio with the fraction dropped: 32 for 4:3
    // and 42 (from 42.67) for 16:9. 3.0 would give 72 and is capped at 64. The cap has to come
    // before the conversion to an integer, which is undefined for a value like 1e300. NaN,
    // infinity and negative ratios fall back to 32.
    const struct {
        double Ratio;
        std::size_t Columns;
    } cases[] = {{4.0 / 3, 32},
                 {16.0 / 9, 42},
                 {3.0, 64},
                 {1e300, 64},
                 {std::numeric_limits<double>::quiet_NaN(), 32},
                 {std::numeric_limits<double>::infinity(), 32},
                 {-1, 32}};
    for (const auto& c : cases) {
        Decoder_Run run;
        run.Decoder.Aspect_Ratio = c.Ratio;
        // Asks for 64 columns (63 + 1), so that the window has to be narrowed to the grid in all
        // cases where the grid is smaller.
        run.Commands(trelvox_test::Define_Window(0, true, false, 0, 0, 0, 0, 63) + "A");
        EXPECT_EQ(run.Decoder.Grid_Width(), c.Columns) << c.Ratio;
        ASSERT_EQ(run.Service().Grid[0].size(), c.Columns) << c.Ratio;
        EXPECT_EQ(run.Service().Windows[0]->Column_Count, c.Columns) << c.Ratio;
        const auto* event = run.Log.Find(orbicle::Event_Code_Cea708_Caption);
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(std::u16string(Display_Of(*event).Rows[0]).size(), c.Columns) << c.Ratio;
    }
}

TEST(Eia708, GridsFollowAChangeOfAspectRatio) {
    Decoder_Run run(16.0 / 9);
    run.Commands(Window_0(true, 1, 32) + "AB");
    EXPECT_EQ(run.Service().Grid[0].size(), 42U);
    run.Decoder.Aspect_Ratio = 4.0 / 3;
    // The new ratio takes effect with the next packet. All rows shrink from 42 to 32 cells, but
    // text and pen position survive, so "C" lands right after "AB".
    run.Commands("C");
    for (const orbicle::Eia708_Row& row : run.Service().Grid)
        EXPECT_EQ(row.size(), 32U);
    EXPECT_EQ(run.Grid_Row(0), u"ABC");
}

TEST(Eia708, DiscontinuityBlanksAndShowsEachServiceOnce) {
    Decoder_Run run;
    run.Commands(Window_0(true, 1, 32) + "AB");
    // An empty block creates service 3 without any window, so the jump must cope with a service
    // that has nothing to blank.
    run.Packet(trelvox_test::Dtvcc_Packet(trelvox_test::Service_Block(3, "")));
    const std::size_t before = run.Displays();
    run.Decoder.Resync_After_Jump();
    // One display event for each of the two existing services, in order of their numbers, so
    // service 3 comes last.
    EXPECT_EQ(run.Displays(), before + 2);
    EXPECT_EQ(run.Grid_Row(0), u"");
    EXPECT_EQ(Display_Of(run.Log.Events.back()).Service_Number, 3);
    // The events sent by the jump are not counted as captions: the total stays at the two from
    // "AB".
    EXPECT_EQ(run.Service().Events_Total, 2U);
    // The window's own cells must be blank too, not just the grid; otherwise redrawing the window
    // would bring the old text back.
    EXPECT_EQ(std::u16string(1, run.Service().Windows[0]->Rows[0][0].Character), u" ");
}

// ---------------------------------------------------------------------------------------------------------------
// Detection kind

TEST(Eia708, DetectionKindFromTheStreamIdentifierPath) {
    struct Level {
        std::uint8_t Parser;
        std::uint64_t Id;
    };
    // The kind can depend on the parser, on its identifier and on levels further out: 0x80 under
    // 0xF1 gives 0 or 2 by the code alone, and 0xF3 under 0x80 gives 3 with 10, 7 or 14 outermost.
    // 255 means that no known path matched.
    const struct {
        std::vector<Level> Above; // outermost first; the decoder's own level follows
        std::uint8_t Kind;
    } cases[] = {
        {{{0x80, 0}, {0xF1, Ga94_Code}}, 0},
        {{{0x80, 0}, {0xF5, 0x0000000300000000}}, 1},
        {{{0x80, 0}, {0xF1, Dvd_Code}}, 2},
        {{{10, 0}, {0x80, 2}, {0xF3, 0}}, 3},
        {{{7, 0}, {0x80, 2}, {0xF3, 0}}, 3},
        {{{14, 0}, {0x80, 2}, {0xF3, 0}}, 3},
        {{{0x81, 0}, {0xF1, Ga94_Code}}, 4},
        {{{3, 0}}, 5},
        {{{9, 0}, {0xF3, 0}}, 6},
        {{{0xF8, 0}}, 7},
        {{{1, 0}, {0x80, 0}}, 255},
        {{}, 255},
    };
    for (const auto& c : cases) {
        File_Eia708 decoder;
        // One more than the levels listed: the last one is the decoder's own and keeps its default
        // values.
        decoder.Stream_Id_Count = c.Above.size() + 1;
        for (std::size_t k = 0; k < c.Above.size(); ++k) {
            decoder.Stream_Id_Formats[k] = c.Above[k].Parser;
            decoder.Stream_Ids[k] = c.Above[k].Id;
        }
        decoder.Start_Input(orbicle::No_Value);
        EXPECT_EQ(decoder.Detection_Kind, c.Kind) << c.Above.size();
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Bad input

TEST(Eia708, BadInputStaysBounded) {
    // The fixed seed makes failures repeatable: the standard defines this generator's sequence,
    // and the braced list below evaluates its random() calls from left to right.
    std::mt19937 random(708);
    for (int round = 0; round < 50; ++round) {
        Transport_Run run;
        for (int payload = 0; payload < 40; ++payload) {
            std::vector<Cc_Pair> pairs;
            for (int k = 0; k < 8; ++k)
                pairs.push_back({static_cast<std::uint8_t>(random() & 3), static_cast<std::uint8_t>(random()),
                                 static_cast<std::uint8_t>(random()), (random() & 7) != 0});
            run.Pairs(pairs);
        }
        run.Finish();
        if (File_Eia708* decoder = run.Decoder()) {
            EXPECT_LE(decoder->Services.size(), orbicle::Eia708_Max_Services);
            for (const auto& service : decoder->Services) {
                // The list is indexed by service number, so numbers that never occurred leave null
                // entries.
                if (!service) continue;
                for (const orbicle::Eia708_Row& row : service->Grid) {
                    EXPECT_LE(row.size(), orbicle::Eia708_Max_Columns);
                }
            }
        }
    }

    // Endless packet starts, commands that run past their block, 63 extended services, windows at their maxima,
    // payloads cut at every byte.
    Decoder_Run run(1e300);
    // The header promises 2 bytes in all, while 0xFF announces an extended service with 31 bytes
    // of data, none of which are there.
    for (int k = 0; k < 1000; ++k)
        run.Packet(Bytes({0x01, 0xFF}));
    // Defines window 7 with all parameter bits set, writes "AB", then begins another window
    // definition that has only one of its six parameter bytes before the block ends.
    for (std::uint8_t service = 1; service < 64; ++service)
        run.Packet(trelvox_test::Dtvcc_Packet(
            trelvox_test::Service_Block(service, std::string("\x9F\xFF\xFF\xFF\xFF\xFF\xFF", 7) + "AB\x98\x01")));
    EXPECT_EQ(run.Decoder.Services.size(), 64U);
    const orbicle::Eia708_Window& window = *run.Service(63).Windows[7];
    // The row field gives 15 + 1 = 16, which is capped at 15. The column field gives 63 + 1 = 64,
    // which fits only because the ratio of 1e300 widens the grid to its maximum.
    EXPECT_EQ(window.Row_Count, 15);
    EXPECT_EQ(window.Column_Count, 64);
    for (std::size_t cut = 0; cut < One_Caption.size(); ++cut) {
        // A new transport for each length, so no bytes are left over from the previous cut. There
        // is no expectation here: the check is that feeding and finishing run through.
        Transport_Run cut_run;
        const std::string payload = trelvox_test::Cc_Data(trelvox_test::Dtvcc_Pairs(One_Caption));
        cut_run.Payload(payload.substr(0, cut));
        cut_run.Finish();
    }
}

} // namespace eia708_test
