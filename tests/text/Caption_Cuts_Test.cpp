// Bad input for the teletext, SDP, EBU STL and PAC parsers: every writer output cut at every byte, and teletext
// lines with every address and page header byte, end with their recorded messages, never a crash or a hang.
#include "parsers/text/File_N19.h"
#include "parsers/text/File_Pac.h"
#include "parsers/text/File_Sdp.h"
#include "parsers/text/File_Teletext.h"

#include "support/Parser_Run.h"
#include "support/Pac_Writer.h"
#include "support/Stl_Writer.h"
#include "support/Teletext_Writer.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace caption_cuts_test {

namespace tw = teletext_writer;

namespace {

// Both ends are included, so n bytes give n + 1 runs, from empty input to the whole. Each run has
// a new parser, so no state passes from one cut to the next. Nothing is compared: a run passes by
// coming to its end, with the fields read out as well.
template <class Parser> void Run_Every_Cut(const std::string& bytes, bool dvb = false) {
    for (std::size_t size = 0; size <= bytes.size(); ++size) {
        trelvox_test::Container_Run<Parser> run;
        // The branch is resolved at compile time, so the other parsers need no Dvb_Form member;
        // for them dvb has no effect.
        if constexpr (std::is_same_v<Parser, orbicle::File_Teletext>) run.Parser.Dvb_Form = dvb;
        run.Run(bytes.substr(0, size));
        run.All_Fields();
    }
}

} // namespace

TEST(CaptionCuts, EveryCut) {
    const std::string lines = tw::Header(8, 0x88, tw::C6 | tw::C4) + tw::Row(8, 20, "HELLO") + tw::Header(8, 0x88, 0);
    Run_Every_Cut<orbicle::File_Teletext>(lines);
    Run_Every_Cut<orbicle::File_Teletext>("\x10" + tw::Dvb_Unit(tw::Header(8, 0x88, tw::C6)) + tw::Dvb_Unit(lines), true);
    const std::uint8_t descriptors[5] = {0x15, 0x95, 0, 0, 0};
    // Two descriptors are non-zero, so two lines are passed, 45 bytes each.
    const std::string packet = tw::Sdp_Packet(lines.substr(0, 90), descriptors);
    Run_Every_Cut<orbicle::File_Sdp>(packet + packet);
    namespace sw = stl_writer;
    Run_Every_Cut<orbicle::File_N19>(sw::Gsi() + sw::Tti({10, 0, 0, 0}, {10, 0, 2, 0}, "One\x8ATwo") +
                                     sw::Tti({10, 70, 99, 0}, {255, 255, 255, 255}, "bad"));
    namespace pw = pac_writer;
    Run_Every_Cut<orbicle::File_Pac>(pw::Signature() + pw::Text(0, {10, 0, 1, 0}, {10, 0, 2, 0}, {"a\x1F", "\x1FW16"}) +
                                     pw::Text(1, {10, 0, 2, 0}, {10, 0, 3, 0}, {"\x1F\xEF\xBB\xBF"}) + pw::Footer());
}

TEST(CaptionCuts, SdpLengths) {
    const std::uint8_t descriptors[5] = {0x15, 0, 0, 0, 0};
    const std::string packet = tw::Sdp_Packet(tw::Header(8, 0x88, tw::C6), descriptors);
    for (int length = 0; length < 256; ++length) {
        std::string chain = packet + packet + packet;
        // Byte 2 holds the packet length. The second packet gets the complement, so a short claim
        // in one meets a long claim in the other, 0 with 255 for example; the third keeps its true
        // length.
        chain[2] = static_cast<char>(length);
        chain[packet.size() + 2] = static_cast<char>(255 - length);
        trelvox_test::Container_Run<orbicle::File_Sdp> run;
        run.Run(chain);
        run.All_Fields();
    }
}

TEST(CaptionCuts, EveryAddressAndHeaderByte) {
    for (int byte = 0; byte < 256; ++byte) {
        std::string line = tw::Header(1, 0x00, 0);
        std::string mangled = line;
        for (const std::size_t at : {3u, 4u, 5u, 10u, 12u}) {
            // Starting again from the intact line keeps the change to one byte at a time.
            mangled = line;
            mangled[at] = static_cast<char>(byte);
            trelvox_test::Container_Run<orbicle::File_Teletext> run;
            run.Run(mangled + tw::Row(1, 1, "x") + mangled);
            // The bound is 8 magazines of 256 page numbers each.
            EXPECT_LE(run.Parser.Pages.size(), 2048u);
        }
    }
}

} // namespace caption_cuts_test
