// PAC files: the packet sequence, the information and FRAME packets, the runs of text and their escapes, the frame
// rate and the counts. The files come from the PAC writer.
#include "parsers/text/File_Pac.h"

#include "support/Parser_Run.h"
#include "support/Pac_Writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pac_test {

using orbicle::File_Pac;
using orbicle::StreamKind;
using Pac_Run = trelvox_test::Container_Run<File_Pac>;
namespace pw = pac_writer;

namespace {

// Builds PAC files in memory as a signature followed by packets and runs them through a fresh
// File_Pac per case. The times T1 to T4 lie one second apart, so two packets that use them in
// order do not overlap. After a run the checks read the parser's own members for what it
// recognised (code page, first frame, packet counts) and the filled fields for what it reports. A
// configured frame rate has to be set before the run.
const pw::Time T1{10, 0, 1, 0};
const pw::Time T2{10, 0, 2, 0};
const pw::Time T3{10, 0, 3, 0};
const pw::Time T4{10, 0, 4, 0};

// Two text packets numbered from the base, the first with the lines given.
std::string File(const std::vector<std::string>& lines, std::uint16_t base = 0) {
    // The sum base + 1 is an int, so it is cast back to the 16-bit number of the packet.
    return pw::Signature() + pw::Text(base, T1, T2, lines) + pw::Text(static_cast<std::uint16_t>(base + 1), T3, T4, {"end"});
}

} // namespace

// Numbering may start at 0 or at 1, but the next packet must follow by one: 0 then 2 is refused.
// The bad time code has 61 in its minutes.
TEST(Pac, PacketSequence) {
    struct Case {
        const char* Name;
        std::string Bytes;
        bool Accepted;
    };
    const Case cases[] = {
        {"from 0", File({"a"}, 0), true},
        {"from 1", File({"a"}, 1), true},
        {"a gap", pw::Signature() + pw::Text(0, T1, T2, {"a"}) + pw::Text(2, T3, T4, {"b"}), false},
        {"bad signature", std::string(20, '\x00') + pw::Text(0, T1, T2, {"a"}), false},
        {"bad time code", pw::Signature() + pw::Text(0, {10, 61, 0, 0}, T2, {"a"}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Pac_Run run;
        run.Run(c.Bytes);
        EXPECT_EQ(run.Parser.Is_Accepted(), c.Accepted);
        if (c.Accepted) {
            EXPECT_EQ(run.Field(StreamKind::General, "Format"), "PAC");
            EXPECT_EQ(run.Field(StreamKind::Text, "Format"), "PAC");
        }
    }
}

TEST(Pac, InformationPacket) {
    // The label as written in the RUS code page takes its pairs with its own separator.
    const std::vector<std::string> plain = {"LANG: RUS", "TITLE: Test"};
    // Byte 0x25 takes the place of the colon, in the label of the language and in the title line
    // after it.
    const std::vector<std::string> coded = {"\xB7\x41\xB9\xB0\x25 RUS", "TITLE\x25 Test"};
    for (const std::vector<std::string>& lines : {plain, coded}) {
        SCOPED_TRACE(lines[0]);
        Pac_Run run;
        run.Run(pw::Signature() + pw::Text(0, {}, {0, 0, 0, 8}, lines) +
                pw::Text(1, T1, T2, {"text"}));
        ASSERT_TRUE(run.Parser.Is_Accepted());
        EXPECT_EQ(run.Parser.Code_Page, File_Pac::Code_Page_Rus);
        // "rus" as the parser fills it; the completion of the stream writes the two-letter form.
        EXPECT_EQ(run.Field(StreamKind::Text, "Language"), "ru");
        EXPECT_EQ(run.Field(StreamKind::General, "Title"), "Test");
        // The information packet counts as special and not as text, so two packets give one of
        // each.
        EXPECT_EQ(run.Parser.Special_Packets, 1u);
        EXPECT_EQ(run.Parser.Text_Packets, 1u);
    }
}

TEST(Pac, FramePacket) {
    Pac_Run run;
    // The number is read as decimal despite its leading zero: "0100" gives 100. The packet's
    // start, T1, becomes the time code of that frame, and the packet stays out of the text count.
    run.Run(pw::Signature() + pw::Text(0, T1, T2, {"FRAME 0100"}) + pw::Text(1, T3, T4, {"text"}));
    ASSERT_TRUE(run.Parser.Is_Accepted());
    EXPECT_EQ(run.Parser.First_Frame, 100u);
    EXPECT_EQ(run.Parser.Frame_Time_Code.Format_Text().substr(0, 8), "10:00:01");
    EXPECT_EQ(run.Parser.Text_Packets, 1u);
}

TEST(Pac, RunsAndEscapes) {
    struct Case {
        const char* Name;
        std::string Line;
        const char* Character_Set;
        const char* Characters;
    };
    const Case cases[] = {
        {"plain 8-bit", "abc\xE9", "1-byte", "3"},
        {"attribute", "x\x1F" "C1yz", "ASCII", "3"},
        {"UTF-8", "\x1F\xEF\xBB\xBF\xC3\xA9t.", "UTF-8", "2"},
        {"16-bit", std::string("\x1FW16.A\x00" "B\x00", 9), "2-byte", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Pac_Run run;
        // The second packet holds one character, so the largest count comes from the line under
        // test.
        run.Run(pw::Signature() + pw::Text(0, T1, T2, {c.Line}) + pw::Text(1, T3, T4, {"z"}));
        ASSERT_TRUE(run.Parser.Is_Accepted());
        EXPECT_NE(run.Field(StreamKind::Text, "CharacterSet").find(c.Character_Set), std::string::npos)
            << run.Field(StreamKind::Text, "CharacterSet");
        EXPECT_EQ(run.Field(StreamKind::Text, "Lines_MaxCharacterCount"), c.Characters);
    }
}

TEST(Pac, LineWithoutMarker) {
    const trelvox_test::Trace_On trace;
    Pac_Run run;
    const std::string content = pw::Lines({"one", "two"}) + "\x05zz";
    run.Run(pw::Signature() + pw::Packet(0, 0, T1, T2, content) + pw::Text(1, T3, T4, {"end"}));
    ASSERT_TRUE(run.Parser.Is_Accepted());
    EXPECT_NE(run.Trace.find("0xFE"), std::string::npos);
    // "one" and "two" plus "end" of the second packet make 3; the bytes without a marker add no
    // line.
    EXPECT_EQ(run.Field(StreamKind::Text, "Lines_Count"), "3");
}

TEST(Pac, FrameRateAndCounts) {
    struct Case {
        const char* Name;
        double Configured;
        std::uint16_t Frames;
        const char* Rate;
    };
    const Case cases[] = {
        {"largest 24", 0, 24, "25"},
        {"configured 29.97", 29.97, 28, "29.970"},
        {"configured 25", 25, 20, "25.000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Pac_Run run;
        // Zero leaves the configuration untouched, so the rate has to come from the frame numbers:
        // a largest frame of 24 means frames 0 to 24, hence 25. A configured rate is reported as
        // given, with three decimals.
        if (c.Configured != 0) run.Config.Set_File_DefaultFrameRate(c.Configured);
        run.Run(pw::Signature() + pw::Text(0, {10, 0, 1, c.Frames}, T2, {"a"}) + pw::Text(1, T3, T4, {"b"}));
        EXPECT_EQ(run.Field(StreamKind::Text, "FrameRate"), c.Rate);
    }
    // More empty than text packets: no negative count.
    Pac_Run empty;
    // Two empty packets against one with text would give 1 - 2 = -1; the reported total stops at
    // 0.
    empty.Run(pw::Signature() + pw::Text(0, T1, T2, {"a"}) + pw::Packet(0, 1, T2, T3, "") +
              pw::Packet(0, 1, T3, T4, ""));
    EXPECT_EQ(empty.Field(StreamKind::Text, "Events_Total"), "0");
}

} // namespace pac_test
