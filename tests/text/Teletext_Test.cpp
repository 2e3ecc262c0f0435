// Teletext: raw lines and their pages, the page events, synchronisation, the DVB data field, the page descriptions
// a carrier hands down, and DVB teletext in a transport stream end to end. The lines come from the teletext writer.
#include "parsers/text/File_Teletext.h"

#include "config/Event_Records.h"
#include "framework/Framework_Test_Parsers.h"
#include "framework/Sub_Stream_Map.h"
#include "parsers/container/mpegsys/File_MpegTs.h"
#include "support/Demux_Capture.h"
#include "support/Parser_Run.h"
#include "support/Teletext_Writer.h"
#include "support/Ts_Writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace teletext_test {

using orbicle::File_Teletext;
using orbicle::StreamKind;
using Teletext_Run = trelvox_test::Container_Run<File_Teletext>;
namespace tw = teletext_writer;

namespace {

// The caption text events with their texts, which are valid only during the call.
struct Page_Log {
    // The three vectors grow together, one entry for each caption event, so index k names the same
    // event in all of them.
    std::vector<orbicle::Caption_Text_Event> Records;
    std::vector<std::u16string> Texts;
    std::vector<std::u16string> Row_20;
    std::uint32_t File_Ends = 0;
    // What is registered is a plain function pointer, so the log travels as the integer handle and
    // is cast back here. A record is stored only when its code matches and its size is exactly 352
    // bytes.
    static void Receive(const unsigned char* record, std::uint64_t size, std::uint64_t handle) {
        auto* self = reinterpret_cast<Page_Log*>(handle);
        std::uint32_t code = 0;
        std::memcpy(&code, record, sizeof code);
        // The mask compares the low 24 bits, so a file end counts whatever its top byte holds. The
        // caption check below needs all 32 bits to match.
        if ((code & 0xFFFFFF) == (orbicle::Event_Code_File_End & 0xFFFFFF)) ++self->File_Ends;
        if (code != orbicle::Event_Code_Caption || size != 352) return;
        orbicle::Caption_Text_Event event;
        std::memcpy(&event, record, sizeof event);
        self->Records.push_back(event);
        // The text is copied while the pointer is still valid. The "<null>" marker keeps a missing
        // text distinct from an empty one.
        self->Texts.emplace_back(event.Content ? event.Content : u"<null>");
        // Row 20 exists only when the record has at least 21 rows, hence the count check before
        // indexing. An empty string stands for "no such row" and differs from a blank row, which
        // is 40 spaces.
        self->Row_20.emplace_back(event.Row_Values && event.Row_Count > 20
                                      ? std::u16string(event.Row_Values[20], event.Column_Count)
                                      : std::u16string());
        // Held records are sent with copies made by the sender.
        if (event.Row_Values) self->Records.back().Row_Values = nullptr;
        // Clearing the pointer means a test that reads the stored record later gets null, not
        // memory that was valid only during the call.
        self->Records.back().Content = nullptr;
    }
    // The handle is this object's address, so the log must not be moved or copied elsewhere while
    // events can still arrive.
    void Register(orbicle::Analysis_Config& config) { trelvox_test::Register_Event_Callback(config, &Receive, this); }
};

std::u16string Row_Text(const File_Teletext& parser, std::uint16_t key, std::size_t row) {
    const auto page = parser.Pages.find(key);
    if (page == parser.Pages.end()) return u"<none>";
    return std::u16string(page->second.Rows[row].begin(), page->second.Rows[row].end());
}

// Stored rows are always compared at the full width of 40 columns. A longer text would be cut to
// 40 by the resize.
std::u16string Padded(const std::u16string& text) {
    std::u16string row = text;
    row.resize(40, u' ');
    return row;
}

} // namespace

// The header flagged C6 makes page 888 a Text stream, while the header without flags makes page
// 100 an Other stream. The ID fields show the hex digits of the page key, not its decimal value.
TEST(Teletext, PagesBecomeStreams) {
    Teletext_Run run;
    run.Run(tw::Header(8, 0x88, tw::C6) + tw::Row(8, 1, "A") + tw::Header(1, 0x00, 0) + tw::Row(1, 2, "B"));
    ASSERT_TRUE(run.Parser.Is_Accepted());
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Text), 1u);
    EXPECT_EQ(run.Field(StreamKind::Text, "ID"), "888");
    EXPECT_EQ(run.Field(StreamKind::Text, "Format"), "Teletext Subtitle");
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Other), 1u);
    EXPECT_EQ(run.Field(StreamKind::Other, "ID"), "100");
    EXPECT_EQ(run.Field(StreamKind::Other, "Format"), "Teletext");
    EXPECT_EQ(Row_Text(run.Parser, 0x888, 1), Padded(u"A"));
    EXPECT_EQ(Row_Text(run.Parser, 0x100, 2), Padded(u"B"));
}

TEST(Teletext, CharactersOfRows) {
    struct Case {
        const char* Name;
        std::uint8_t Subset;
        std::uint16_t Flags;
        std::string Header_Text;
        std::u16string Row_1;
        std::u16string Header_Row;
    };
    // The row sent is "#x" each time, and only the header's subset decides how the first character
    // reads: a pound sign for 0, an accented e for 4, the plain # for 1. Header text starts at
    // column 8, hence the eight blanks before TOP.
    const Case cases[] = {
        {"English", 0, 0, "", Padded(u"\u00A3x"), Padded(u"")},
        {"French", 4, 0, "", Padded(u"\u00E9x"), Padded(u"")},
        {"subset 001", 1, 0, "", Padded(u"#x"), Padded(u"")},
        {"header stored", 1, 0, "TOP", Padded(u"#x"), Padded(u"        TOP")},
        {"C7 suppresses the header", 1, tw::C7, "TOP", Padded(u"#x"), Padded(u"")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Teletext_Run run;
        // Magazine 1 and page 0x23 give key 0x123. Row 0 of that page is the header's own row,
        // which the second check below reads.
        run.Run(tw::Header(1, 0x23, c.Flags, c.Subset, c.Header_Text) + tw::Row(1, 1, "#x"));
        EXPECT_EQ(Row_Text(run.Parser, 0x123, 1), c.Row_1);
        EXPECT_EQ(Row_Text(run.Parser, 0x123, 0), c.Header_Row);
    }
}

TEST(Teletext, JunkAndSpecialCommands) {
    // Tracing is switched on before the parser runs, because the last two checks search the trace
    // text it produces.
    const trelvox_test::Trace_On trace;
    Teletext_Run run;
    // The first row has no header before it, and the row after page 0xFF belongs to no stored
    // page, so both are dropped. Row 27 is traced as a special command and does not disturb the
    // page: row 3 after it still lands in 0x110.
    run.Run(tw::Row(1, 1, "before") + tw::Header(1, 0xFF, 0) + tw::Row(1, 2, "page FF") + tw::Header(1, 0x10, 0) +
            tw::Row(1, 27, "special") + tw::Row(1, 3, "kept"));
    EXPECT_EQ(run.Parser.Pages.size(), 1u);
    EXPECT_EQ(Row_Text(run.Parser, 0x110, 3), Padded(u"kept"));
    EXPECT_NE(run.Trace.find("Junk"), std::string::npos);
    EXPECT_NE(run.Trace.find("Special commands"), std::string::npos);
}

TEST(Teletext, RawSynchronisation) {
    // Raw lines must begin at the first byte. One header there is enough for acceptance, but a
    // single stray byte in front prevents it even though two whole lines follow.
    Teletext_Run at_start;
    at_start.Run(tw::Header(1, 0x00, 0));
    EXPECT_TRUE(at_start.Parser.Is_Accepted());
    Teletext_Run later;
    later.Run("\x01" + tw::Header(1, 0x00, 0) + tw::Header(1, 0x00, 0));
    EXPECT_FALSE(later.Parser.Is_Accepted());
}

TEST(Teletext, PageEvents) {
    Teletext_Run run;
    Page_Log log;
    log.Register(run.Config);
    // The time is set before the run because the event takes both its PTS and its DTS from it.
    run.Parser.Timing_Current.DTS = 1000000000;
    // The same row twice changes the page once; the next header sends it.
    run.Run(tw::Header(8, 0x88, tw::C6) + tw::Row(8, 20, "HELLO WORLD") + tw::Row(8, 20, "HELLO WORLD") +
            tw::Header(8, 0x88, tw::C6) + tw::Header(8, 0x88, tw::C6));
    ASSERT_EQ(log.Records.size(), 1u);
    const orbicle::Caption_Text_Event& record = log.Records[0];
    EXPECT_EQ(record.Carriage_Code, 14);
    EXPECT_EQ(record.Service_Code, 255);
    EXPECT_EQ(record.Row_Count, 26u);
    EXPECT_EQ(record.Column_Count, 40u);
    EXPECT_EQ(record.Header.Duration, orbicle::No_Value);
    EXPECT_EQ(record.Header.PTS, 1000000000u);
    EXPECT_EQ(record.Header.DTS, 1000000000u);
    // The innermost entry of the ID chain is the page itself, found at depth minus one.
    EXPECT_EQ(record.Header.Stream_Ids[record.Header.Stream_Id_Depth - 1], 0x888u);
    EXPECT_EQ(record.Header.Stream_Id_Formats[record.Header.Stream_Id_Depth - 1], 0xF7);
    // The event's text is the whole page: 26 rows of 40 characters joined by CR LF with none after
    // the last row, so 26 * 40 + 25 * 2 = 1090 characters.
    std::u16string expected;
    for (int r = 0; r < 26; ++r) {
        if (r != 0) expected += u"\r\n";
        expected += Padded(r == 20 ? u"HELLO WORLD" : u"");
    }
    EXPECT_EQ(log.Texts[0], expected);
    EXPECT_EQ(log.Row_20[0], Padded(u"HELLO WORLD"));
}

// C4 on a page that holds text: the pending content goes first, the blank page at the next header.
TEST(Teletext, ErasePageAndDiscontinuity) {
    Teletext_Run run;
    Page_Log log;
    log.Register(run.Config);
    run.Run(tw::Header(8, 0x88, tw::C6) + tw::Row(8, 20, "ONE") + tw::Header(8, 0x88, tw::C6 | tw::C4) +
            tw::Header(8, 0x88, tw::C6));
    ASSERT_EQ(log.Records.size(), 2u);
    EXPECT_EQ(log.Row_20[0], Padded(u"ONE"));
    EXPECT_EQ(log.Row_20[1], Padded(u""));

    // A discontinuity blanks every page and sends those that changed.
    Teletext_Run jump;
    Page_Log jump_log;
    jump_log.Register(jump.Config);
    // Pages 0x100 and 0x200 have each been sent once by the time page 0x300 opens. Page 0x300
    // holds no text.
    jump.Run(tw::Header(1, 0x00, 0) + tw::Row(1, 20, "TWO") + tw::Header(2, 0x00, 0) + tw::Row(2, 20, "THREE") +
             tw::Header(3, 0x00, 0));
    const std::size_t before = jump_log.Records.size();
    EXPECT_EQ(before, 2u);
    jump.Parser.Handle_Discontinuity();
    // Blanking changes pages 0x100 and 0x200, which gives two more events, starting with 0x100.
    // Page 0x300 was blank already, so it sends nothing.
    ASSERT_EQ(jump_log.Records.size(), before + 2);
    EXPECT_EQ(jump_log.Row_20[before], Padded(u""));
    EXPECT_EQ(jump_log.Records[before].Header.Stream_Ids[jump_log.Records[before].Header.Stream_Id_Depth - 1], 0x100u);
    EXPECT_EQ(Row_Text(jump.Parser, 0x200, 20), Padded(u""));
}

TEST(Teletext, DvbDataField) {
    const trelvox_test::Trace_On trace;
    const trelvox_test::Demux_Level level(1);
    Teletext_Run run;
    // In this form the parser unpacks the data units and hands the lines to an inner parser, which
    // is why the rows are looked up in Inner below.
    run.Parser.Dvb_Form = true;
    trelvox_test::Demux_Capture demux;
    demux.Register(run.Config);
    const std::string line = tw::Header(8, 0x88, tw::C6);
    // The field opens with one byte before the units. The unit with id 2 carries a well-formed
    // row, yet row 1 must stay blank, because its id keeps it from being read.
    std::string field = "\x10" + tw::Dvb_Unit(line, 3) + tw::Dvb_Unit(tw::Row(8, 1, "ID TWO"), 2);
    field += "\x03\x2B" + std::string(43, '\x00'); // length 43: not a line
    field += tw::Dvb_Unit(tw::Row(8, 2, "ROW"), 3);
    // The unit announces 0x2C = 44 bytes but only one follows. The explicit length 3 keeps the
    // zero byte, at which a plain literal would end.
    field += std::string("\x03\x2C\x00", 3); // runs past the data
    run.Run(field);
    ASSERT_TRUE(run.Parser.Inner);
    EXPECT_EQ(Row_Text(*run.Parser.Inner, 0x888, 2), Padded(u"ROW"));
    EXPECT_EQ(Row_Text(*run.Parser.Inner, 0x888, 1), Padded(u""));
    EXPECT_NE(run.Trace.find("Truncated teletext unit"), std::string::npos);
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Text), 1u);
    EXPECT_EQ(run.Field(StreamKind::Text, "ID"), "888");
    // Each line as two demux blocks: the clock run-in, then the 43 bytes from the framing code on.
    ASSERT_EQ(demux.Blocks.size(), 4u);
    EXPECT_EQ(demux.Blocks[0], (std::vector<std::uint8_t>{0x55, 0x55}));
    ASSERT_EQ(demux.Blocks[1].size(), 43u);
    EXPECT_EQ(demux.Blocks[1][0], 0x27);
    // A written line is 45 bytes: two of run-in, then these 43. Four blocks therefore mean two
    // lines, the header and row 2; the skipped units give none.
    EXPECT_EQ(std::string(demux.Blocks[1].begin(), demux.Blocks[1].end()), line.substr(2));
}

TEST(Teletext, DescribedPages) {
    std::map<std::uint16_t, orbicle::MpegTs_Sub_Stream> described;
    // The described pages are keyed by decimal number, 888 here, unlike the parser's own page map,
    // where the same page is 0x888.
    described[888].Infos["Format"] = u"Teletext Subtitle";
    described[888].Infos["Language"] = u"en";
    described[100].Infos["Format"] = u"Teletext";
    Teletext_Run run;
    // The parser gets only a pointer, so the map is declared before the run and outlives it.
    run.Parser.Sub_Streams_Declared = &described;
    // Only page 888 is transmitted. It joins its description in one Text stream, and page 100
    // appears from the description alone.
    run.Run(tw::Header(8, 0x88, tw::C6));
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Text), 1u);
    EXPECT_EQ(run.Field(StreamKind::Text, "ID"), "888");
    EXPECT_EQ(run.Field(StreamKind::Text, "ID/String"), "888");
    EXPECT_EQ(run.Field(StreamKind::Text, "Format"), "Teletext Subtitle");
    EXPECT_EQ(run.Field(StreamKind::Text, "Language"), "en");
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Other), 1u);
    EXPECT_EQ(run.Field(StreamKind::Other, "ID"), "100");
    EXPECT_EQ(run.Field(StreamKind::Other, "Format"), "Teletext");
}

// The writer's DVB teletext stream: PAT, PMT with a teletext descriptor (eng, subtitle page 888) on PID 0x100,
// 40 PES packets alternating a page header with C4 plus row 20 and a bare header.
std::string Dvb_Teletext_Ts() {
    using namespace ts_writer;
    Writer writer;
    writer.Sections(0, Long_Section(0x00, 1, 0, Pat_Body({{1, 0x1000}})));
    // The descriptor entry is the language, then 0x10, whose upper five bits are type 2 (subtitle
    // page) and whose lower three are magazine 0, meaning 8, then page 0x88.
    const std::string descriptor = Descriptor(0x56, std::string("eng\x10\x88", 5));
    writer.Sections(0x1000, Long_Section(0x02, 1, 0, Pmt_Body(0x100, {{0x06, 0x100, descriptor}})));
    for (int k = 0; k < 40; ++k) {
        // PTS counts at 90 kHz, so the first packet is at 1 s and each next one 3600 / 90000 = 40
        // ms later.
        const std::uint64_t pts = 90000 + 3600u * static_cast<std::uint64_t>(k);
        std::string units;
        if (k % 2 == 0)
            units = tw::Dvb_Unit(tw::Header(8, 0x88, tw::C6 | tw::C4)) + tw::Dvb_Unit(tw::Row(8, 20, "HELLO WORLD"));
        else
            units = tw::Dvb_Unit(tw::Header(8, 0x88, tw::C6));
        // Only the first packet gets a real clock value, 90000 * 300 = 27000000, which is one
        // second of the 27 MHz clock.
        writer.Pes(0x100, tw::Dvb_Pes(units, pts), k == 0 ? pts * 300 : ~std::uint64_t(0));
    }
    return writer.Bytes;
}

TEST(Teletext, DvbTeletextInTransportStream) {
    trelvox_test::Container_Run<orbicle::File_MpegTs> run;
    Page_Log log;
    log.Register(run.Config);
    run.Run(Dvb_Teletext_Ts());
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Text), 1u) << run.All_Fields();
    EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Other), 0u);
    // The ID joins the PID in decimal, 0x100 = 256, to the page. The language and the program
    // number come from the PMT.
    EXPECT_EQ(run.Field(StreamKind::Text, "ID"), "256-888");
    EXPECT_EQ(run.Field(StreamKind::Text, "Format"), "Teletext Subtitle");
    EXPECT_EQ(run.Field(StreamKind::Text, "Language"), "en");
    EXPECT_EQ(run.Field(StreamKind::Text, "MenuID"), "1");
    ASSERT_FALSE(log.Records.empty());
    bool hello = false;
    std::uint64_t previous = 0;
    for (std::size_t k = 0; k < log.Records.size(); ++k) {
        EXPECT_EQ(log.Records[k].Carriage_Code, 14);
        // Events must come in time order, though equal times are allowed.
        EXPECT_GE(log.Records[k].Header.PTS, previous);
        previous = log.Records[k].Header.PTS;
        if (log.Row_20[k] == Padded(u"HELLO WORLD")) hello = true;
    }
    EXPECT_TRUE(hello);
    // The first packet's PTS of 90000 ticks is 1 s, so no event can carry an earlier time.
    EXPECT_GE(log.Records[0].Header.PTS, 1000000000u);
}

} // namespace teletext_test
