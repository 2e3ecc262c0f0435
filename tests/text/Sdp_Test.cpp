// Subtitle distribution packets: recognition of a chain of packets, the teletext lines they carry, short packets
// and trailing bytes, and a stand-alone file through the registry trials. The packets come from the teletext writer.
#include "parsers/text/File_Sdp.h"

#include "config/Event_Records.h"
#include "core/AnalysisList.h"
#include "parsers/text/File_Teletext.h"
#include "support/Demux_Capture.h"
#include "support/Parser_Run.h"
#include "support/Scratch_Folder.h"
#include "support/Teletext_Writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace sdp_test {

using orbicle::File_Sdp;
using orbicle::StreamKind;
using Sdp_Run = trelvox_test::Container_Run<File_Sdp>;
namespace tw = teletext_writer;

namespace {

// Wraps teletext lines in distribution packets and checks what File_Sdp makes of them. The parser
// recognises a chain of packets, then hands their lines to a teletext parser it keeps in
// Teletext_Parsers, which reports the page as a text stream and sends caption events. Carriage_Log
// collects the carriage code of those events through a static callback that gets the log's address
// as its handle, so the log must outlive the run. The last test goes through files on disk and the
// list interface instead.
struct Carriage_Log {
    std::vector<std::uint8_t> Carriage;
    static void Receive(const unsigned char* record, std::uint64_t size, std::uint64_t handle) {
        std::uint32_t code = 0;
        std::memcpy(&code, record, sizeof code);
        // The size is checked before the copy below, which reads a complete record.
        if (code != orbicle::Event_Code_Caption || size != 352) return;
        orbicle::Caption_Text_Event event;
        std::memcpy(&event, record, sizeof event);
        reinterpret_cast<Carriage_Log*>(handle)->Carriage.push_back(event.Carriage_Code);
    }
};

// One entry per teletext line of the packet, 0 for none. The length checks depend on it, because
// each line announced here takes 45 bytes.
constexpr std::uint8_t Two_Lines[5] = {0x15, 0x95, 0, 0, 0};
constexpr std::uint8_t No_Lines[5] = {0, 0, 0, 0, 0};
constexpr std::uint8_t One_Line[5] = {0x16, 0, 0, 0, 0};

std::string Page_Packet() {
    // Magazine 8 with page 0x88 is page 888. The header and the row are two lines, which matches
    // Two_Lines; C6 marks the page as a subtitle and C4 erases what it held before.
    return tw::Sdp_Packet(tw::Header(8, 0x88, tw::C6 | tw::C4) + tw::Row(8, 20, "SDP TEXT"), Two_Lines);
}

} // namespace

TEST(Sdp, RecognitionOfChains) {
    struct Case {
        const char* Name;
        std::string Bytes;
        bool Accepted;
    };
    const std::string page = Page_Packet();
    const std::string empty = tw::Sdp_Packet("", No_Lines, 1);
    // Five packets in a row are enough even with other bytes after them. Two are enough when the
    // second ends exactly at the end of the data. A length byte of 8 does not pass as a packet.
    const Case cases[] = {
        {"five packets", page + empty + page + empty + page + std::string(100, '\x00'), true},
        {"fewer that reach the end", page + empty, true},
        {"a gap in the chain", page + "\x00" + empty + page + empty + std::string(200, '\x00'), false},
        {"length 8 is no packet", std::string("\x51\x15\x08", 3) + std::string(60, '\x00'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Sdp_Run run;
        run.Run(c.Bytes);
        EXPECT_EQ(run.Parser.Is_Accepted(), c.Accepted);
        if (c.Accepted) {
            EXPECT_EQ(run.Field(StreamKind::General, "Format"), "SDP");
        }
    }
}

TEST(Sdp, LinesGoToOneTeletextParser) {
    Sdp_Run run;
    Carriage_Log log;
    trelvox_test::Register_Event_Callback(run.Config, &Carriage_Log::Receive, &log);
    const std::string second =
        tw::Sdp_Packet(tw::Header(8, 0x88, tw::C6) + tw::Row(1, 0, "") + tw::Row(1, 0, ""), Two_Lines);
    run.Run(Page_Packet() + tw::Sdp_Packet(tw::Header(8, 0x88, tw::C6), One_Line) + second);
    // Three packets with lines share one teletext parser, so the page is built up across packets
    // and not started again in each.
    ASSERT_EQ(run.Parser.Teletext_Parsers.size(), 1u);
    const orbicle::File_Teletext& teletext = *run.Parser.Teletext_Parsers.begin()->second;
    // The key is the magazine followed by the page number in hexadecimal, 0x888 for the text ID
    // "888".
    EXPECT_EQ(teletext.Pages.count(0x888), 1u);
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Text), 1u);
    EXPECT_EQ(run.Field(StreamKind::Text, "ID"), "888");
    EXPECT_EQ(run.Field(StreamKind::Text, "Format"), "Teletext Subtitle");
    // Without an event the loop below would pass with nothing checked.
    ASSERT_FALSE(log.Carriage.empty());
    for (const std::uint8_t carriage : log.Carriage)
        EXPECT_EQ(carriage, 12);
}

TEST(Sdp, ShortPacketsAndTrailingBytes) {
    const trelvox_test::Trace_On trace;
    Sdp_Run empty;
    empty.Run(tw::Sdp_Packet("", No_Lines) + tw::Sdp_Packet("", No_Lines));
    // A packet without lines creates no teletext parser, though it is still read down to its
    // footer.
    EXPECT_TRUE(empty.Parser.Teletext_Parsers.empty());
    EXPECT_NE(empty.Trace.find("SDP Footer"), std::string::npos);

    // The length says 60 bytes, the descriptor one line: the 45 bytes are not all there.
    std::string short_packet = tw::Sdp_Packet(tw::Header(8, 0x88, tw::C6), One_Line);
    // Byte 2 is the packet length. It is set to the 30 bytes kept below, so the packet agrees with
    // the size of the data and just the line announced by its descriptor is too long for it.
    short_packet[2] = 30;
    Sdp_Run cut;
    cut.Run(short_packet.substr(0, 30));
    EXPECT_NE(cut.Trace.find("Truncated teletext field"), std::string::npos);

    std::string longer = tw::Sdp_Packet("", No_Lines) + "\x01\x02";
    // The length includes the two added bytes, which places them inside the packet, behind its
    // footer. Left as it was, they would lie after the packet instead.
    longer[2] = static_cast<char>(longer.size());
    Sdp_Run trailing;
    trailing.Run(longer);
    EXPECT_NE(trailing.Trace.find("Unknown, out of specs"), std::string::npos);
}

// A stand-alone file of packets and a file of raw teletext lines, through the registry trials.
TEST(Sdp, FilesThroughTheTrials) {
    trelvox_test::Scratch_Folder folder;
    const std::string sdp = Page_Packet() + tw::Sdp_Packet("", No_Lines);
    // The second header opens magazine 1, page 00, without the subtitle flag. That page comes out
    // as an Other stream with ID "100", beside the text stream of page 888.
    const std::string lines = tw::Header(8, 0x88, tw::C6) + tw::Row(8, 1, "A") + tw::Header(1, 0x00, 0);
    struct Case {
        const char* Name;
        std::string Bytes;
        const char* Format;
        const char* Other_Id;
    };
    for (const Case& c : {Case{"packets.sdp", sdp, "SDP", ""}, Case{"lines.bin", lines, "Teletext", "100"}}) {
        SCOPED_TRACE(c.Name);
        const std::string path = folder.Write(c.Name, std::vector<std::uint8_t>(c.Bytes.begin(), c.Bytes.end()));
        orbicle::AnalysisList list;
        vosk::WideString name;
        name.Decode_Utf8(path);
        ASSERT_EQ(list.Open(name), 1u);
        ASSERT_EQ(list.Get_Stream_Count(0, StreamKind::Text), 1u);
        EXPECT_EQ(list.Get_Field(0, StreamKind::Text, 0, u"ID").Encode_Utf8(), "888");
        EXPECT_EQ(list.Get_Field(0, StreamKind::Text, 0, u"Format").Encode_Utf8(), "Teletext Subtitle");
        if (std::string(c.Format) == "SDP") {
            EXPECT_EQ(list.Get_Field(0, StreamKind::General, 0, u"Format").Encode_Utf8(), "SDP");
        }
        // An empty ID means that no Other stream is checked for this file.
        if (*c.Other_Id) {
            ASSERT_EQ(list.Get_Stream_Count(0, StreamKind::Other), 1u);
            EXPECT_EQ(list.Get_Field(0, StreamKind::Other, 0, u"ID").Encode_Utf8(), c.Other_Id);
        }
    }
}

} // namespace sdp_test
