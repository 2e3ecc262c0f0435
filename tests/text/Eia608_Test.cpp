// The CEA-608 decoder fed as its carriers feed it: one pair per buffer, parity bits added by the test. Screens are
// read from the screen events, statistics and times from the Text streams.
#include "parsers/text/File_Eia608.h"

#include "config/Analysis_Config.h"
#include "config/Event_Records.h"
#include "core/Orbicle_Internal.h"
#include "framework/Framework_Test_Parsers.h"
#include "support/Eia608_Pairs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace eia608_test {

using orbicle::Display_Captions_Mode;
using orbicle::File_Eia608;
using orbicle::StreamKind;

namespace {

struct Pair {
    std::uint8_t C1;
    std::uint8_t C2;
};

std::vector<std::uint8_t> Bytes(const std::vector<Pair>& pairs) {
    std::vector<std::uint8_t> bytes;
    for (const Pair& pair : pairs) {
        bytes.push_back(trelvox_test::Eia608_Parity(pair.C1));
        bytes.push_back(trelvox_test::Eia608_Parity(pair.C2));
    }
    return bytes;
}

// Two characters of text as one pair (a second byte of 0 writes nothing).
Pair Text(char a, char b = 0) {
    return {static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b)};
}

// Control pairs of channel 1, field 1; they are sent twice, as broadcasters do.
constexpr Pair RCL{0x14, 0x20}, BS{0x14, 0x21}, RU2{0x14, 0x25}, RU4{0x14, 0x27}, RDC{0x14, 0x29}, TR{0x14, 0x2A},
    EDM{0x14, 0x2C}, CR{0x14, 0x2D}, EOC{0x14, 0x2F}, Row15{0x14, 0x70}, Row14{0x14, 0x50}, Row2{0x11, 0x60},
    Null{0, 0};

std::vector<Pair> Twice(Pair pair) {
    return {pair, pair};
}

std::vector<Pair> Join(std::initializer_list<std::vector<Pair>> parts) {
    std::vector<Pair> all;
    for (const std::vector<Pair>& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The pop-on caption "HI" on row 15: RCL, PAC, "HI", EOC, control pairs twice; EOC on frame 5.
const std::vector<Pair> Pop_On_Hi = Join({Twice(RCL), Twice(Row15), {Text('H', 'I')}, Twice(EOC)});

// A decoder with an analysis of its own (25 frames per second, so that pair k is at k x 40 ms), fed one pair per
// buffer.
struct Decoder_Run {
    orbicle::Analysis_Config Config;
    framework_test::Event_Log Log;
    File_Eia608 Decoder;

    explicit Decoder_Run(std::uint8_t field = 0, Display_Captions_Mode mode = Display_Captions_Mode::Command) {
        Log.Register(Config);
        Config.Set_File_ParseSpeed(1.0F);
        Config.Set_File_Demux_Rate(25);
        Config.Set_File_Demux_FirstFrameNumber(0);
        Config.Set_File_DisplayCaptions(mode);
        Decoder.Field_Number = field;
        Decoder.Attach_Analysis(&Config, nullptr);
        Decoder.Open_Input(orbicle::No_Value);
    }

    void Feed(const std::vector<Pair>& pairs) {
        const std::vector<std::uint8_t> bytes = Bytes(pairs);
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
            Decoder.Feed_Buffer(bytes.data() + i, 2);
    }

    void Finish() { Decoder.Finalize_Input(); }

    std::string Field(StreamKind kind, const char* name, std::uint64_t position = 0) {
        return Decoder.Query_Field_By_Name(kind, position, name).Encode_Utf8();
    }

    std::vector<const framework_test::Event_Log::Event*> Screens() const {
        std::vector<const framework_test::Event_Log::Event*> screens;
        for (const auto& event : Log.Events)
            if (event.Code == orbicle::Event_Code_Cea608_Caption) screens.push_back(&event);
        return screens;
    }
};

const orbicle::Eia608_Screen_Event& Screen_Of(const framework_test::Event_Log::Event& event) {
    return *reinterpret_cast<const orbicle::Eia608_Screen_Event*>(event.Bytes.data());
}

std::u16string Row(const framework_test::Event_Log::Event& event, std::size_t row) {
    return std::u16string(Screen_Of(event).Screen_Characters[row]);
}

// ---------------------------------------------------------------------------------------------------------------
// Pop-on captions and screen events

TEST(Eia608, PopOnCaptionIsOneScreenEventAtEndOfCaption) {
    Decoder_Run run;
    run.Feed(Join({Twice(RCL), Twice(Row15), {Text('H', 'I')}}));
    EXPECT_TRUE(run.Screens().empty());
    run.Feed(Twice(EOC));
    run.Feed({Null, Null, Null});
    run.Finish();

    const auto screens = run.Screens();
    ASSERT_EQ(screens.size(), 1u);
    const framework_test::Event_Log::Event& event = *screens[0];
    EXPECT_EQ(event.Size, 1792u);
    const orbicle::Eia608_Screen_Event& screen = Screen_Of(event);
    EXPECT_EQ(screen.Header.Record_Size, 1792u);
    EXPECT_EQ(Row(event, 14), u"HI");
    EXPECT_EQ(screen.Screen_Characters[14][32], 0);
    for (std::size_t row = 0; row < 14; ++row)
        EXPECT_EQ(Row(event, row), u"") << row;
    EXPECT_EQ(screen.Field_Number, 1);
    EXPECT_EQ(screen.Service_Number, 1);
    EXPECT_EQ(screen.Carriage_Code, 255); // fed by no carrier
    ASSERT_GE(screen.Header.Stream_Id_Depth, 1u);
    EXPECT_EQ(screen.Header.Stream_Ids[screen.Header.Stream_Id_Depth - 1], 1u);
    EXPECT_EQ(screen.Header.Stream_Id_Formats[screen.Header.Stream_Id_Depth - 1], 0xF0);

    ASSERT_EQ(run.Decoder.Count_Streams(StreamKind::Text), 1u);
    EXPECT_EQ(run.Field(StreamKind::Text, "Format"), "EIA-608");
    EXPECT_EQ(run.Field(StreamKind::Text, "ID"), "CC1");
    EXPECT_EQ(run.Field(StreamKind::Text, "CaptionServiceName"), "CC1");
    EXPECT_EQ(run.Field(StreamKind::Text, "Events_PopOn"), "1");
    EXPECT_EQ(run.Field(StreamKind::Text, "Events_Total"), "1");
    EXPECT_EQ(run.Field(StreamKind::Text, "Lines_Count"), "1");
    EXPECT_EQ(run.Field(StreamKind::Text, "Lines_MaxCharacterCount"), "2");
    EXPECT_EQ(run.Field(StreamKind::Text, "FirstDisplay_Type"), "PopOn");
    EXPECT_EQ(run.Field(StreamKind::Text, "CaptionServiceContent_IsPresent"), "Yes");
}

TEST(Eia608, TimesOfTheFirstAndLastCommandsAndDisplays) {
    Decoder_Run run;
    run.Feed(Pop_On_Hi);
    run.Feed({Null, Null, Null});
    run.Finish();
    // RCL on frame 0, EOC on frames 5 and 6 (its repetition), ten frames of 40 ms.
    EXPECT_EQ(run.Field(StreamKind::General, "Duration"), "400");
    EXPECT_EQ(run.Field(StreamKind::Text, "Duration_Start_Command"), "0.000");
    EXPECT_EQ(run.Field(StreamKind::Text, "Duration_Start"), "200.000");
    EXPECT_EQ(run.Field(StreamKind::Text, "Duration_End"), "200.000");
    EXPECT_EQ(run.Field(StreamKind::Text, "Duration_Start2End"), "0.000");
    EXPECT_EQ(run.Field(StreamKind::Text, "Duration_End_Command"), "240.000");
}

// Times late in a carrier's clock (26.5 hours of MPEG PTS) keep their milliseconds: a 32-bit float has 8 ms steps
// there, and once showed 95437104.000 for 95437100.500.
TEST(Eia608, TimesLateInTheClockKeepTheirMilliseconds) {
    Decoder_Run run;
    run.Decoder.Timing_Current.DTS = run.Decoder.Timing_Current.PTS = 95436900500000; // 95436900.500 ms
    run.Feed(Pop_On_Hi);
    run.Feed({Null, Null, Null});
    run.Finish();
    EXPECT_EQ(run.Field(StreamKind::Text, "Duration_Start_Command"), "95436900.500");
    EXPECT_EQ(run.Field(StreamKind::Text, "Duration_Start"), "95437100.500");
    EXPECT_EQ(run.Field(StreamKind::Text, "Duration_End"), "95437100.500");
    EXPECT_EQ(run.Field(StreamKind::Text, "Duration_End_Command"), "95437140.500");
}

// The repetition of a control pair is dropped, on both channels and in both fields.
TEST(Eia608, EndOfCaptionSentTwiceFlipsTheMemoriesOnce) {
    struct Case {
        std::uint8_t Misc;    // first byte of the miscellaneous codes
        std::uint8_t Pac;     // first byte of the row 15 preamble
        std::uint8_t Field;   // as the carrier sets it
        std::uint8_t Service; // Service_Number of the event
    };
    for (const Case& c : {Case{0x14, 0x14, 0, 1}, Case{0x1C, 0x1C, 0, 2}, Case{0x15, 0x14, 1, 1}}) {
        Decoder_Run run(c.Field);
        run.Feed(Join({Twice({c.Misc, 0x20}), Twice({c.Pac, 0x70}), {Text('A')}, Twice({c.Misc, 0x2F})}));
        run.Finish();
        const auto screens = run.Screens();
        ASSERT_EQ(screens.size(), 1u) << int(c.Misc);
        EXPECT_EQ(Row(*screens[0], 14), u"A") << int(c.Misc);
        EXPECT_EQ(Screen_Of(*screens[0]).Service_Number, c.Service);
        EXPECT_EQ(Screen_Of(*screens[0]).Field_Number, c.Field + 1);
        EXPECT_EQ(run.Field(StreamKind::Text, "Events_PopOn"), "1") << int(c.Misc);
    }
}

TEST(Eia608, LineCountsAndMaximaOfPopOnCaptions) {
    // Rows of every width from 1 to 32 cells (the cells are counted several at a time), and a second caption loaded
    // into the erased memory after the exchange.
    const auto row_of = [](Pair preamble, std::size_t width) {
        std::vector<Pair> pairs = Twice(preamble);
        for (std::size_t i = 0; i < width; i += 2)
            pairs.push_back(i + 1 < width ? Text('A', 'B') : Text('C'));
        return pairs;
    };
    const Pair ENM{0x14, 0x2E};
    for (std::size_t width = 1; width <= 32; ++width) {
        Decoder_Run run;
        run.Feed(Join({Twice(RCL), row_of(Row14, width), row_of(Row15, 3), Twice(EOC)}));
        run.Feed(Join({Twice(ENM), Twice(RCL), row_of(Row2, 4), Twice(EOC)}));
        run.Finish();
        EXPECT_EQ(run.Field(StreamKind::Text, "Lines_Count"), "3") << width;
        EXPECT_EQ(run.Field(StreamKind::Text, "Lines_MaxCountPerEvent"), "2") << width;
        EXPECT_EQ(run.Field(StreamKind::Text, "Lines_MaxCharacterCount"),
                  std::to_string(std::max<std::size_t>(width, 4)))
            << width;
    }
}

TEST(Eia608, CharactersAfterEndOfCaptionAreDroppedUntilTheServiceIsAddressedAgain) {
    Decoder_Run run;
    run.Feed(Join({Twice(RCL), Twice(Row15), {Text('A')}, Twice(EOC), {Text('X')}}));
    EXPECT_EQ(run.Screens().size(), 1u);
    run.Feed(Join({Twice(RCL), Twice(Row15), {Text('B')}, Twice(EOC)}));
    const auto screens = run.Screens();
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(Row(*screens[1], 14), u"B");
}

// ---------------------------------------------------------------------------------------------------------------
// Characters

TEST(Eia608, CharacterSets) {
    struct Case {
        std::vector<Pair> Pairs; // written in paint-on mode at the start of row 15
        std::u16string Row;
    };
    const std::vector<Case> cases = {
        {{Text('=')}, u"="},
        {{Text(0x2A)}, u"\u00E1"},
        {{Text(0x7C)}, u"\u00F7"},
        {{Text(0x7F)}, u"\u25A0"},
        {{Text('a', 0x5C)}, u"a\u00E9"},
        {{{0x11, 0x37}}, u"\u266A"},
        {{{0x11, 0x39}}, u" "},
        // An extended character replaces the standard one sent before it.
        {{Text('\''), {0x12, 0x26}}, u"'"},
        {{Text('\''), {0x12, 0x29}}, u"'"},
        {{Text('A'), {0x12, 0x20}}, u"\u00C1"},
        {{Text('|'), {0x13, 0x37}}, u"\u23D0"},
        {{Text('+'), {0x13, 0x3C}}, u"\u23A1"},
        {{Text('+'), {0x13, 0x3F}}, u"\u23A6"},
        {{Text('o'), {0x13, 0x33}}, u"\u00F6"},
        // The backspace empties the cell before the cursor.
        {{Text('A', 'B'), BS}, u"A"},
        // A mid-row code takes no cell.
        {{Text('A'), {0x11, 0x2E}, Text('B')}, u"AB"},
        // A tab offset moves the cursor.
        {{Text('A'), {0x17, 0x22}, Text('B')}, std::u16string(u"A\0\0B", 4)},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        Decoder_Run run;
        run.Feed(Join({Twice(RDC), Twice(Row15), cases[i].Pairs}));
        const auto screens = run.Screens();
        ASSERT_FALSE(screens.empty()) << i;
        const std::u16string& expected = cases[i].Row;
        const char16_t* row = Screen_Of(*screens.back()).Screen_Characters[14];
        EXPECT_EQ(std::u16string(row, row + expected.size()), expected) << i;
        EXPECT_EQ(row[expected.size()], 0) << i;
    }
}

TEST(Eia608, ThirtyThirdCharacterOfARowOverwritesTheLastColumn) {
    Decoder_Run run;
    std::vector<Pair> pairs = Join({Twice(RDC), Twice(Row15)});
    for (int i = 0; i < 16; ++i)
        pairs.push_back(Text('A', 'A'));
    pairs.push_back(Text('B'));
    run.Feed(pairs);
    const auto screens = run.Screens();
    ASSERT_FALSE(screens.empty());
    EXPECT_EQ(Row(*screens.back(), 14), std::u16string(31, u'A') + u"B");
}

TEST(Eia608, PreambleAttributesAndMidRowCodes) {
    Decoder_Run run;
    // Row 15 in yellow underlined (0x55), then italics (mid-row 0x2E), then green (mid-row 0x22).
    run.Feed(Join({Twice(RDC),
                   Twice({0x14, 0x6B}),
                   {Text('A')},
                   Twice({0x11, 0x2E}),
                   {Text('B')},
                   Twice({0x11, 0x22}),
                   {Text('C')}}));
    const auto screens = run.Screens();
    ASSERT_FALSE(screens.empty());
    const std::uint8_t* attributes = Screen_Of(*screens.back()).Screen_Attributes[14];
    EXPECT_EQ(attributes[0], 0x15);
    EXPECT_EQ(attributes[1], 0x35);
    EXPECT_EQ(attributes[2], 0x01);
}

// ---------------------------------------------------------------------------------------------------------------
// Roll-up and paint-on

TEST(Eia608, RollUpSendsAnEventPerCharacterAndCountsEachCarriageReturn) {
    Decoder_Run run;
    run.Feed(Join({Twice(RU2), Twice(Row15)}));
    EXPECT_TRUE(run.Screens().empty());
    run.Feed({Text('A', 'B')});
    EXPECT_EQ(run.Screens().size(), 2u);
    run.Feed(Twice(CR));
    ASSERT_EQ(run.Screens().size(), 3u);
    EXPECT_EQ(Row(*run.Screens().back(), 13), u"AB");
    EXPECT_EQ(Row(*run.Screens().back(), 14), u"");
    run.Feed(Join({{Text('C')}, Twice(CR), {Null}, Twice(CR)}));
    EXPECT_EQ(Row(*run.Screens().back(), 12), u""); // a window of two rows: "AB" has left it
    EXPECT_EQ(Row(*run.Screens().back(), 13), u"");
    run.Finish();
    EXPECT_EQ(run.Field(StreamKind::Text, "Events_RollUp"), "3");
    EXPECT_EQ(run.Field(StreamKind::Text, "FirstDisplay_Type"), "RollUp");
    EXPECT_EQ(run.Field(StreamKind::Text, "FirstDisplay_Delay_Frames"), "5");
}

// A roll-up window of four rows with the cursor on row 2 (index 1): only the rows that exist roll.
TEST(Eia608, RollUpWindowAboveTheTopRowRollsOnlyTheRowsThatExist) {
    Decoder_Run run;
    run.Feed(Join({Twice(RU4), Twice(Row2), {Text('A', 'B')}, Twice(CR)}));
    const auto screens = run.Screens();
    ASSERT_FALSE(screens.empty());
    EXPECT_EQ(Row(*screens.back(), 0), u"AB");
    for (std::size_t row = 1; row < 15; ++row)
        EXPECT_EQ(Row(*screens.back(), row), u"") << row;
}

TEST(Eia608, TextModeRollsTheWholeScreen) {
    Decoder_Run run;
    run.Feed(Join({Twice(TR), {Text('A')}, Twice({0x14, 0x2D})}));
    const auto screens = run.Screens();
    ASSERT_FALSE(screens.empty());
    EXPECT_EQ(Screen_Of(*screens.back()).Service_Number, 3);
    EXPECT_EQ(Row(*screens.back(), 13), u"A");
    run.Finish();
    ASSERT_EQ(run.Decoder.Count_Streams(StreamKind::Text), 1u);
    EXPECT_EQ(run.Field(StreamKind::Text, "ID"), "T1");
}

TEST(Eia608, PaintOnCountsAtAMoveToAnotherRowAndEraseDisplayedSendsOnlyWhenSomethingWasShown) {
    Decoder_Run run;
    run.Feed(Join({Twice(RDC), Twice(EDM)}));
    EXPECT_TRUE(run.Screens().empty()); // nothing was shown
    run.Feed(Join({Twice(Row15), {Text('A')}, Twice(Row14), {Text('B')}}));
    EXPECT_EQ(run.Screens().size(), 2u);
    run.Feed(Twice(EDM));
    const auto screens = run.Screens();
    ASSERT_EQ(screens.size(), 3u);
    EXPECT_EQ(Row(*screens.back(), 13), u"");
    EXPECT_EQ(Row(*screens.back(), 14), u"");
    run.Finish();
    EXPECT_EQ(run.Field(StreamKind::Text, "Events_PaintOn"), "2"); // the move to row 14, then the erase
    EXPECT_EQ(run.Field(StreamKind::Text, "FirstDisplay_Type"), "PaintOn");
    EXPECT_EQ(run.Field(StreamKind::Text, "Lines_Count"), "2");
}

// ---------------------------------------------------------------------------------------------------------------
// XDS

std::vector<Pair> Xds_Packet(std::vector<std::uint8_t> bytes) {
    // The checksum makes the 7-bit sum of the packet 0.
    unsigned sum = 0;
    for (std::uint8_t byte : bytes)
        sum += byte;
    bytes.push_back(static_cast<std::uint8_t>((128 - sum % 128) % 128));
    std::vector<Pair> pairs;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        pairs.push_back({bytes[i], bytes[i + 1]});
    return pairs;
}

TEST(Eia608, ContentAdvisoryAndProgramName) {
    struct Case {
        std::vector<std::uint8_t> Packet; // without the checksum
        const char* Law_Rating;
    };
    for (const Case& c : {
             Case{{0x01, 0x05, 0x48, 0x65, 0x0F}, "TV-14 (V)"},
             Case{{0x01, 0x05, 0x48, 0x45, 0x0F}, "TV-14"},
             Case{{0x01, 0x05, 0x68, 0x7D, 0x0F}, "TV-14 (DLSV)"},
             Case{{0x01, 0x05, 0x48, 0x62, 0x0F}, "TV-Y7 (FV)"},
             Case{{0x01, 0x05, 0x43, 0x40, 0x0F}, "PG-13"},
             Case{{0x01, 0x05, 0x58, 0x44, 0x0F}, "PG"},  // Canadian English
             Case{{0x01, 0x05, 0x78, 0x43, 0x0F}, "13+"}, // Canadian French
             Case{{0x01, 0x05, 0x58, 0x4C, 0x0F}, "(Reserved)"},
         }) {
        Decoder_Run run;
        run.Feed(Xds_Packet(c.Packet));
        run.Finish();
        EXPECT_EQ(run.Field(StreamKind::General, "LawRating"), c.Law_Rating);
        EXPECT_EQ(run.Decoder.Count_Streams(StreamKind::Text), 0u);
    }
}

TEST(Eia608, ProgramNameFillsAnEmptyTitleAndOverlongPacketsAreEmptied) {
    Decoder_Run run;
    // 36 bytes of a name: emptied on the way, so its end gives nothing.
    std::vector<std::uint8_t> overlong = {0x01, 0x03};
    overlong.insert(overlong.end(), 36, 'x');
    overlong.push_back(0x0F);
    run.Feed(Xds_Packet(overlong));
    EXPECT_EQ(run.Field(StreamKind::General, "Title"), "");
    // Interleaved with captions: the XDS packet is continued after a caption pair.
    run.Feed(Join({{{0x01, 0x03}, Text('N', 'e')}, Twice(RCL), {{0x02, 0x03}, Text('w', 's'), {0x0F, 0x1D}}}));
    EXPECT_EQ(run.Field(StreamKind::General, "Title"), "News");
    run.Feed(Xds_Packet({0x01, 0x03, 'O', 't', 'h', 'e', 'r', 0, 0x0F}));
    EXPECT_EQ(run.Field(StreamKind::General, "Title"), "News");
}

// ---------------------------------------------------------------------------------------------------------------
// Stream description

TEST(Eia608, DisplayCaptionsStreamDescribesTheServicesOfAFieldWithoutPairs) {
    struct Case {
        std::uint8_t Field;
        const char* First_Id;
        const char* Second_Id;
    };
    for (const Case& c : {Case{0, "CC1", "CC2"}, Case{1, "CC3", "CC4"}, Case{255, "", ""}}) {
        orbicle::Analysis_Config config;
        config.Set_File_DisplayCaptions(Display_Captions_Mode::Stream);
        File_Eia608 decoder;
        decoder.Field_Number = c.Field;
        decoder.Attach_Analysis(&config, nullptr);
        decoder.Open_Input(orbicle::No_Value);
        decoder.Accept_Parser(); // as a carrier does
        decoder.Finalize_Input();
        ASSERT_EQ(decoder.Count_Streams(StreamKind::Text), 2u) << int(c.Field);
        for (std::uint64_t t = 0; t < 2; ++t) {
            EXPECT_EQ(decoder.Query_Field_By_Name(StreamKind::Text, t, "InternalDetectionKind").Encode_Utf8(),
                      "Stream");
            EXPECT_EQ(decoder.Query_Field_By_Name(StreamKind::Text, t, "ID").Encode_Utf8(),
                      t == 0 ? c.First_Id : c.Second_Id);
        }
    }
}

TEST(Eia608, DisplayCaptionsContentAndCommandChooseTheServices) {
    // CC1 shows a caption; CC2 is only erased (addressed, no content).
    const std::vector<Pair> pairs = Join({Pop_On_Hi, Twice({0x1C, 0x2C})});
    struct Case {
        Display_Captions_Mode Mode;
        std::uint64_t Streams;
    };
    for (const Case& c : {Case{Display_Captions_Mode::Command, 2}, Case{Display_Captions_Mode::Content, 1}}) {
        Decoder_Run run(0, c.Mode);
        run.Feed(pairs);
        run.Finish();
        ASSERT_EQ(run.Decoder.Count_Streams(StreamKind::Text), c.Streams);
        EXPECT_EQ(run.Field(StreamKind::Text, "ID", 0), "CC1");
        EXPECT_EQ(run.Field(StreamKind::Text, "InternalDetectionKind", 0), "");
        if (c.Streams == 2) {
            EXPECT_EQ(run.Field(StreamKind::Text, "ID", 1), "CC2");
            EXPECT_EQ(run.Field(StreamKind::Text, "InternalDetectionKind", 1), "Command");
            EXPECT_EQ(run.Field(StreamKind::Text, "Events_Total", 1), "0");
        }
    }
}

TEST(Eia608, ServiceMapOfTheFieldDescribesAnEmptyFirstService) {
    orbicle::Caption_Service_Map map;
    map.Line21_Languages[0] = "fra";
    Decoder_Run run;
    run.Decoder.Caption_Services_Declared = &map;
    run.Feed({Null, Null});
    run.Finish();
    ASSERT_EQ(run.Decoder.Count_Streams(StreamKind::Text), 1u);
    EXPECT_EQ(run.Field(StreamKind::Text, "ID"), "CC1");
    EXPECT_EQ(run.Field(StreamKind::Text, "CaptionServiceDescriptor_IsPresent"), "Yes");
    EXPECT_EQ(run.Field(StreamKind::Text, "Language"), "fr"); // as the completion writes languages
}

// A raw stream of pairs, forced by name: the decoder learns its field from the miscellaneous codes.
TEST(Eia608, FieldIsLearnedFromTheControlCodes) {
    struct Case {
        std::uint8_t Misc;
        const char* Id;
    };
    for (const Case& c : {Case{0x15, "CC3"}, Case{0x1D, "CC4"}, Case{0x14, "CC1"}}) {
        const std::uint8_t pac = 0x14 | (c.Misc & 0x08);
        const std::vector<std::uint8_t> bytes =
            Bytes(Join({Twice({c.Misc, 0x20}), Twice({pac, 0x70}), {Text('A')}, Twice({c.Misc, 0x2F})}));
        orbicle::Orbicle_Internal analysis;
        EXPECT_EQ(analysis.Set_Option(u"File_ForceParser", u"EIA-608"), u"");
        analysis.Start_Buffer_Feed(bytes.size());
        analysis.Feed_Buffer(bytes.data(), bytes.size());
        analysis.Finish_Buffer_Feed();
        ASSERT_EQ(analysis.Get_Stream_Count(StreamKind::Text), 1u) << c.Id;
        EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::Text, 0, u"ID").Encode_Utf8(), c.Id);
        EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::Text, 0, u"Events_PopOn").Encode_Utf8(), "1");
        EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::Text, 0, u"Lines_Count").Encode_Utf8(), "1");
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Discontinuities and bad input

TEST(Eia608, DiscontinuityClearsTheScreensAndStopsTheEventCounts) {
    Decoder_Run run;
    run.Feed(Join({Twice(RU2), Twice(Row15), {Text('A', 'B')}, Twice(CR)}));
    const std::size_t before = run.Screens().size();
    run.Decoder.Resync_After_Jump();
    run.Feed({Text('C', 'D'), CR, Null});
    EXPECT_EQ(run.Screens().size(), before); // the service is inactive until addressed again
    run.Feed(Join({Twice(RU2), {Text('E')}}));
    ASSERT_EQ(run.Screens().size(), before + 1);
    EXPECT_EQ(Row(*run.Screens().back(), 13), u""); // the screen was cleared
    EXPECT_EQ(Row(*run.Screens().back(), 14), u"E");
    run.Finish();
    ASSERT_EQ(run.Decoder.Count_Streams(StreamKind::Text), 1u);
    EXPECT_EQ(run.Field(StreamKind::Text, "Events_Total"), "");
    EXPECT_EQ(run.Field(StreamKind::Text, "Events_RollUp"), "");
    EXPECT_EQ(run.Field(StreamKind::Text, "FirstDisplay_Type"), "RollUp"); // from before the jump
}

// A container's finishing resets a track parser only when it did not read the track to its end: the decoder under
// it keeps its screen and first times, but its counts and end times are those of a part of the stream and go.
TEST(Eia608, ResetOfAFinishingLeavesOutTheTotals) {
    Decoder_Run whole;
    whole.Feed(Join({Pop_On_Hi, {Null, Null}}));
    whole.Finish();
    EXPECT_EQ(whole.Field(StreamKind::Text, "Events_Total"), "1");
    EXPECT_EQ(whole.Field(StreamKind::Text, "Duration_End"), "200.000");

    Decoder_Run run;
    run.Feed(Join({Pop_On_Hi, {Null, Null}}));
    framework_test::Collecting_Parser container;
    container.Attach_Analysis(&run.Config, nullptr);
    container.Reset_For_Finishing(run.Decoder);
    EXPECT_FALSE(run.Config.Finishing_Reset);
    run.Finish();
    for (const char* name :
         {"Events_Total", "Events_PopOn", "Lines_Count", "Duration_End", "Duration_End_Command", "Duration_Start2End"})
        EXPECT_EQ(run.Field(StreamKind::Text, name), "") << name;
    for (const char* name : {"Format", "Duration_Start", "Duration_Start_Command", "FirstDisplay_Type"}) {
        EXPECT_NE(run.Field(StreamKind::Text, name), "") << name;
        EXPECT_EQ(run.Field(StreamKind::Text, name), whole.Field(StreamKind::Text, name)) << name;
    }
}

TEST(Eia608, BadInputEndsWithBoundedState) {
    std::mt19937 random(608);
    const auto fill = [&](std::vector<std::uint8_t>& bytes, std::size_t pairs, auto pair_of) {
        bytes.clear();
        for (std::size_t i = 0; i < pairs; ++i) {
            const Pair pair = pair_of(i);
            bytes.push_back(pair.C1);
            bytes.push_back(pair.C2);
        }
    };
    const std::size_t million = 1000000;
    std::vector<std::vector<std::uint8_t>> inputs(5);
    fill(inputs[0], million, [&](std::size_t) { return Pair{std::uint8_t(random()), std::uint8_t(random())}; });
    // Even parity everywhere, roll-up text.
    fill(inputs[1], million, [&](std::size_t i) {
        const Pair pair = i % 8 == 0 ? RU4 : i % 8 == 1 ? CR : Text('a', 'b');
        return Pair{std::uint8_t(trelvox_test::Eia608_Parity(pair.C1) ^ 0x80),
                    std::uint8_t(trelvox_test::Eia608_Parity(pair.C2) ^ 0x80)};
    });
    // Endless XDS starts of every type, with text between them.
    fill(inputs[2], million, [&](std::size_t i) {
        return i % 3 ? Pair{'x', 'y'} : Pair{std::uint8_t(1 + 2 * (i % 7)), std::uint8_t(i / 7 % 128)};
    });
    // Control codes of services nobody addressed, and characters for them.
    fill(inputs[3], million, [&](std::size_t i) {
        return i % 2 ? Pair{std::uint8_t(0x10 + i % 16), std::uint8_t(0x20 + i % 96)} : Text('z', 'z');
    });
    fill(inputs[4], million, [&](std::size_t i) { return i % 2 ? TR : Text('t', 't'); });
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        orbicle::Analysis_Config config;
        File_Eia608 decoder;
        decoder.Attach_Analysis(&config, nullptr);
        decoder.Open_Input(inputs[i].size());
        decoder.Feed_Buffer(inputs[i].data(), inputs[i].size());
        decoder.Finalize_Input();
        EXPECT_TRUE(decoder.Is_Finished()) << i;
        EXPECT_LE(decoder.Services.size(), File_Eia608::Service_Slots) << i;
        EXPECT_LE(decoder.Count_Streams(StreamKind::Text), File_Eia608::Service_Slots) << i;
    }
}

TEST(Eia608, OddBufferSizesKeepThePairsAligned) {
    Decoder_Run run;
    const std::vector<std::uint8_t> bytes = Bytes(Pop_On_Hi);
    run.Decoder.Feed_Buffer(bytes.data(), 3);
    run.Decoder.Feed_Buffer(bytes.data() + 3, bytes.size() - 3);
    run.Finish();
    ASSERT_EQ(run.Screens().size(), 1u);
    EXPECT_EQ(Row(*run.Screens()[0], 14), u"HI");
}

} // namespace

// The carriage code from the parsers and identifiers of the levels above the decoder's; a carrier's level holds the
// code its creator fed it under (the user data of the MPEG video parser name the level of the caption carrier).
TEST(Eia608, CarriageCodeFromTheStreamIdentifierPath) {
    constexpr std::uint64_t Ga94 = 0x4741393400000003, Scte20 = 0x0000000300000000, Dvd = 0x434301F800000000;
    struct Level {
        std::uint8_t Parser;
        std::uint64_t Id;
    };
    const struct {
        std::vector<Level> Above; // outermost first; the decoder's own level follows
        std::uint8_t Code;
    } cases[] = {
        {{{1, 0}, {2, 0x100}, {0x80, 0xE0}, {0xF1, Ga94}}, 0},
        {{{0x80, 0}, {0xF5, Scte20}}, 1},
        {{{2, 0}, {0x80, 0xE0}, {0xF1, Dvd}}, 2},
        {{{0x80, Ga94}, {0xF1, 0}}, 255}, // the identifier at the video parser's own level names its own stream
        {{{10, 0}, {0x80, 2}, {0xF3, 0}}, 3},
        {{{7, 0}, {0x80, 2}, {0xF3, 0}}, 3},
        {{{14, 0}, {0x80, 2}, {0xF3, 0}}, 3},
        {{{0x81, 0}, {0xF1, Ga94}}, 4},
        {{{3, 0}}, 5},
        {{{9, 0}, {0xF3, 0}}, 6},
        {{{0xF8, 0}}, 10},
        {{{9, 0}, {9, 1}}, 14},
        {{{1, 0}, {0x80, 0}}, 255},
        {{}, 255},
    };
    for (const auto& c : cases) {
        File_Eia608 decoder;
        decoder.Stream_Id_Count = c.Above.size() + 1;
        for (std::size_t k = 0; k < c.Above.size(); ++k) {
            decoder.Stream_Id_Formats[k] = c.Above[k].Parser;
            decoder.Stream_Ids[k] = c.Above[k].Id;
        }
        decoder.Start_Input(orbicle::No_Value);
        EXPECT_EQ(decoder.Carriage_Code, c.Code) << c.Above.size();
    }
}

} // namespace eia608_test
