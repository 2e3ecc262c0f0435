// ARIB STD-B24/B37 captions: data groups and their CRC, caption management and statements with their text events,
// the CCIS block, the caption text decoder (code sets, shifts, macros, control codes), and a program stream whose
// private stream 1 carries the PES data packets. The bytes come from the ancillary writer of the tests.
#include "parsers/text/File_AribStdB24B37.h"

#include "config/Event_Records.h"
#include "parsers/container/mpegsys/File_MpegPs.h"
#include "support/Anc_Writer.h"
#include "support/Demux_Capture.h"
#include "support/Parser_Run.h"
#include "support/Sub_Parser_Feed.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace aribstdb24b37_test {

using orbicle::File_AribStdB24B37;
using orbicle::StreamKind;
namespace aw = anc_writer;

namespace {

// Collects caption events as plain copies. Receive is static because the callback is a plain
// function, so the address of the log travels as the handle; the log has to stay at that address
// as long as the callback can run.
struct Text_Log {
    struct Entry {
        std::u16string Text;
        std::uint8_t Carriage = 0;
        std::uint8_t Service = 0;
        std::uint64_t Frame_Number = 0;
    };
    std::vector<Entry> Events;
    static void Receive(const unsigned char* record, std::uint64_t size, std::uint64_t handle) {
        std::uint32_t code = 0;
        std::memcpy(&code, record, sizeof code);
        if (code != orbicle::Event_Code_Caption || size != 352) return;
        orbicle::Caption_Text_Event event;
        std::memcpy(&event, record, sizeof event);
        Entry entry;
        // The text is copied into the entry, which then no longer depends on the pointer in the
        // record. A null pointer gives an empty string, since a std::u16string cannot be built
        // from null.
        entry.Text = event.Content ? event.Content : u"";
        entry.Carriage = event.Carriage_Code;
        entry.Service = event.Service_Code;
        entry.Frame_Number = event.Header.Frame_Number;
        reinterpret_cast<Text_Log*>(handle)->Events.push_back(entry);
    }
};

struct Arib_Run {
    explicit Arib_Run(bool ccis = false) : Feed(Make(ccis)) {
        trelvox_test::Register_Event_Callback(Feed.Config, &Text_Log::Receive, &Log);
    }
    // Ccis_Carrier is set here, while the concrete type is known; the feed holds the parser as its
    // base class. Parser() can cast back without a check because no other type is built here.
    static std::unique_ptr<orbicle::File__Analyze> Make(bool ccis) {
        auto parser = std::make_unique<File_AribStdB24B37>();
        parser->Ccis_Carrier = ccis;
        return parser;
    }
    File_AribStdB24B37& Parser() { return static_cast<File_AribStdB24B37&>(*Feed.Sub); }
    void Groups(const std::string& groups) { Feed.Frame(aw::Pes_Data(groups)); }
    sub_parser_feed::Sub_Parser_Feed Feed;
    Text_Log Log;
};

// At the top level, where the trace is written: one PES data packet.
struct Traced_Run {
    Traced_Run() { trelvox_test::Register_Event_Callback(Run.Config, &Text_Log::Receive, &Log); }
    void Groups(const std::string& groups) { Run.Run(aw::Pes_Data(groups)); }
    trelvox_test::Container_Run<File_AribStdB24B37> Run;
    Text_Log Log;
};

// The layers nest from the inside out: a data unit of type 0x20 holds the text, a statement holds
// the unit, and the group id names the service, 1 for the first language and 2 for the second.
std::string Text_Statement(const std::string& text, std::uint8_t id = 1) {
    return aw::Data_Group(id, aw::Statement(aw::Data_Unit(0x20, text)));
}

// Group id 0 marks caption management. It has to go ahead of the statements, because a statement
// that comes first sends no event and is only reported in the trace.
std::string Japanese() {
    return aw::Data_Group(0, aw::Management({"jpn"}));
}

} // namespace

TEST(AribStdB24B37, ManagementDeclaresOneTextStreamPerLanguage) {
    Arib_Run run;
    run.Groups(Japanese());
    run.Feed.Finish();
    EXPECT_TRUE(run.Parser().Is_Accepted());
    ASSERT_EQ(run.Parser().Count_Streams(StreamKind::Text), 1u);
    EXPECT_EQ(run.Feed.Field(StreamKind::Text, "ID"), "1");
    EXPECT_EQ(run.Feed.Field(StreamKind::Text, "Format"), "ARIB STD B24/B37");
    EXPECT_EQ(run.Feed.Field(StreamKind::Text, "Language"), "jpn");
    EXPECT_EQ(run.Feed.Field(StreamKind::Text, "StreamSize"), "0");
    EXPECT_EQ(run.Feed.Field(StreamKind::Text, "BitRate_Mode"), "CBR");
}

TEST(AribStdB24B37, StatementSendsOneTextEvent) {
    Arib_Run run;
    run.Groups(Japanese());
    // 0xA2 has its high bit set and reads one hiragana, while 0x30 0x21 have it clear and together
    // read one Kanji. The bytes hold no designation or shift, so these are the sets a Japanese
    // statement starts with.
    run.Groups(Text_Statement("\xA2\x30\x21"));
    run.Groups(Text_Statement("\xA4"));
    run.Feed.Finish();
    ASSERT_EQ(run.Log.Events.size(), 2u);
    EXPECT_EQ(run.Log.Events[0].Text, u"\u3042\u4E9C"); // the hiragana A, then the Kanji of row 0x30 cell 0x21
    EXPECT_EQ(run.Log.Events[0].Carriage, 255);
    EXPECT_EQ(run.Log.Events[0].Service, 1);
    // The management packet went in first, yet the first statement is frame 0 and the next one
    // frame 1.
    EXPECT_EQ(run.Log.Events[0].Frame_Number, 0u);
    EXPECT_EQ(run.Log.Events[1].Text, u"\u3044");
    EXPECT_EQ(run.Log.Events[1].Frame_Number, 1u);
}

TEST(AribStdB24B37, DataGroupFaults) {
    struct Case {
        const char* Name;
        std::string Groups;
        const char* Trace;
        std::size_t Events;
    };
    const std::string two = aw::Data_Group(0, aw::Management({"jpn", "eng"}));
    const std::string one = Japanese();
    // A statement for service 2 gets one message when the management declared a single language,
    // and another when a second language was declared and then withdrawn. The bit map unit is
    // passed over and the text unit after it still sends its event. The last case writes its unit
    // header by hand, to claim 10 bytes where one follows.
    const Case cases[] = {
        {"bad CRC", one + aw::Data_Group(1, aw::Statement(aw::Data_Unit(0x20, "\xA2")), true), "CRC error", 0},
        {"statement before management", Text_Statement("\xA2"), "Waiting for caption_management", 0},
        {"service 2 of one language", one + Text_Statement("\xA2", 2), "Invalid service number", 0},
        {"two languages then one", two + one + Text_Statement("\xA2", 2), "Unknown service", 0},
        {"loop length off", one + aw::Data_Group(1, aw::Statement(aw::Data_Unit(0x20, "\xA2"), 1)), "Problem", 0},
        {"bit map unit",
         one + aw::Data_Group(1, aw::Statement(aw::Data_Unit(0x35, "xyz") + aw::Data_Unit(0x20, "\xA2"))),
         "(Not implemented)", 1},
        {"unit larger than the group",
         one + aw::Data_Group(1, aw::Statement(std::string("\x1F\x20", 2) + aw::Uint24(10) + "\xA2")),
         "Invalid caption unit size", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        trelvox_test::Trace_On trace;
        Traced_Run run;
        run.Groups(c.Groups);
        EXPECT_NE(run.Run.Trace.find(c.Trace), std::string::npos) << run.Run.Trace;
        EXPECT_EQ(run.Log.Events.size(), c.Events);
        if (c.Events) {
            EXPECT_EQ(run.Log.Events[0].Text, u"\u3042");
        }
    }
}

TEST(AribStdB24B37, LanguageCountBeyondTheRecordsDeclaresOnlyTheWholeRecords) {
    std::string management = aw::Management({"eng"});
    // The count is altered before Data_Group wraps the body, so the CRC covers the altered byte
    // and the group reaches the language loop instead of ending as a CRC error.
    management[1] = '\xF0'; // 240 languages, one record
    Arib_Run run;
    run.Groups(Japanese());
    run.Groups(aw::Data_Group(0, management));
    run.Feed.Finish();
    EXPECT_EQ(run.Parser().Languages.size(), 1u);
    ASSERT_EQ(run.Parser().Count_Streams(StreamKind::Text), 1u);
    EXPECT_EQ(run.Feed.Field(StreamKind::Text, "Language"), "eng");
}

TEST(AribStdB24B37, SecondManagementDropsTheSecondLanguage) {
    Arib_Run run;
    run.Groups(aw::Data_Group(0, aw::Management({"jpn", "eng"})));
    EXPECT_EQ(run.Parser().Languages.size(), 2u);
    run.Groups(Japanese());
    EXPECT_EQ(run.Parser().Languages.size(), 1u);
}

TEST(AribStdB24B37, TextDecoding) {
    struct Case {
        const char* Name;
        std::string Bytes;
        std::u16string Text;
        const char* Trace; // null: none looked for
    };
    // In the shift cases 0x0E selects the alphanumeric set, so 0x41 is A, and 0x0F returns to
    // two-byte Kanji; 0x19 takes just the next character from the hiragana set. The macro case
    // puts alphanumerics in G0, then 0x1D 0x60 restores the default sets, so 0x30 0x21 is Kanji
    // again. A code with no character to show adds nothing to the text, and the characters around
    // it are kept.
    const Case cases[] = {
        {"locking shift 1 then 0", "\x0E\x41\x0F\x30\x21", u"A\u4E9C", nullptr},
        {"single shift 2", "\x19\x21\x30\x21", u"\u3041\u4E9C", nullptr},
        {"macro 0x60 restores the designations", "\x1B\x28\x4A\x41\x1D\x60\x30\x21\xA2", u"A\u4E9C\u3042", nullptr},
        {"note sign", "\x7D\x7A", u"\u266B", nullptr},
        {"note sign, not exact", "\x7D\x78", u"\u266B", " (not exact)"},
        {"truncated Kanji", "\xA2\x30", u"\u3042", "Truncated caption character"},
        {"control code outside the table", "\xA2\x01\xA2", u"\u3042", "Unknown"},
        {"CSI names its final byte", "\x9B\x31\x3B\x32\x53\xA2", u"\u3042", "SWF - Set Writing Format"},
        {"no code page mapping", "\x22\x2F\xA2", u"\u3042", nullptr},
        {"space and DEL", "\x20\x7F", u" \u007F", nullptr},
        {"hiragana symbol", "\xF7", u"\u309D", nullptr},
        {"katakana set", "\x1B\x2A\x31\xA2", u"\u30A2", nullptr},
        {"DRCS set skipped", "\x1B\x29\x20\x41\x0E\x21\x0F\x30\x21", u"\u4E9C", "Character (unsupported)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        trelvox_test::Trace_On trace;
        Traced_Run run;
        run.Groups(Japanese() + Text_Statement(c.Bytes));
        ASSERT_EQ(run.Log.Events.size(), 1u);
        EXPECT_EQ(run.Log.Events[0].Text, c.Text);
        if (c.Trace) {
            EXPECT_NE(run.Run.Trace.find(c.Trace), std::string::npos) << run.Run.Trace;
        }
    }
}

TEST(AribStdB24B37, PortugueseStatementsUseTheAlphanumericSets) {
    Arib_Run run;
    // With the Japanese sets 0x41 0x42 would be one two-byte code; here each byte is a letter of
    // its own.
    run.Groups(aw::Data_Group(0, aw::Management({"por"})) + Text_Statement("\x41\x42"));
    run.Feed.Finish();
    ASSERT_EQ(run.Log.Events.size(), 1u);
    EXPECT_EQ(run.Log.Events[0].Text, u"AB");
}

TEST(AribStdB24B37, CcisBlock) {
    trelvox_test::Trace_On trace;
    Arib_Run run(true);
    run.Parser().Ccis_Header_Pending = true;
    // This block must leave the header pending, so that the next frame is again read as a CCIS
    // block. Once the second block clears the flag, the frames that follow are PES data packets.
    run.Feed.Frame(aw::Ccis_Block(0, true));
    EXPECT_TRUE(run.Parser().Ccis_Header_Pending);
    run.Feed.Frame(aw::Ccis_Block(2));
    EXPECT_FALSE(run.Parser().Ccis_Header_Pending);
    run.Groups(Japanese() + Text_Statement("\xA2"));
    run.Feed.Finish();
    EXPECT_EQ(run.Feed.Field(StreamKind::Text, "MuxingMode"), "CCIS");
    EXPECT_EQ(run.Feed.Field(StreamKind::Text, "Format_Profile"), "SD (4:3)");
    ASSERT_EQ(run.Log.Events.size(), 1u);
    EXPECT_EQ(run.Log.Events[0].Carriage, 7);
}

TEST(AribStdB24B37, MobileConversionReadsGrAsKanjiAndSkipsGl) {
    trelvox_test::Trace_On trace;
    Traced_Run run;
    run.Run.Parser.Ccis_Carrier = true;
    run.Run.Parser.Caption_Conversion_Type = 4;                  // as a CCIS block of conversion type 4 leaves it
    run.Groups(Japanese() + Text_Statement("\x41\x42\xB0\xA1")); // GL: G0 is two bytes wide
    ASSERT_EQ(run.Log.Events.size(), 1u);
    // 0xB0 0xA1 without their high bits are 0x30 0x21, the same Kanji as in the other tests. 0x41
    // 0x42 leave only a trace message.
    EXPECT_EQ(run.Log.Events[0].Text, u"\u4E9C");
    EXPECT_NE(run.Run.Trace.find("Character (unsupported)"), std::string::npos) << run.Run.Trace;
}

TEST(AribStdB24B37, Crc16OfAGroupAndItsCrcIsZero) {
    const std::string group = aw::Data_Group(0, aw::Management({"jpn"}));
    EXPECT_EQ(orbicle::Arib_Crc16(reinterpret_cast<const std::uint8_t*>(group.data()), group.size()), 0);
    // A function that returned 0 for everything would pass the check above, so a known value is
    // needed too: 0x31C3 is the check value of the CRC with polynomial 0x1021, initial value 0 and
    // no bit reflection.
    EXPECT_EQ(orbicle::Arib_Crc16(reinterpret_cast<const std::uint8_t*>("123456789"), 9), 0x31C3);
}

} // namespace aribstdb24b37_test
