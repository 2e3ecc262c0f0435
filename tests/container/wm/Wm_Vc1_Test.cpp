// ASF video streams of VC-1 reach the VC-1 parser: the 4-byte WMV3 header of the stream format, and the sequence and
// entry-point headers of an advanced-profile stream followed by frames in the data packets.
#include "support/Asf_Writer.h"
#include "support/Parser_Run.h"
#include "support/Vc1_Writer.h"

#include "parsers/container/wm/File_Wm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wm_vc1_test {

namespace {

using namespace asf_writer;
using orbicle::StreamKind;
using Wm_Vc1_Run = trelvox_test::Container_Run<orbicle::File_Wm>;

// The same size goes into File_Properties and into the Packet calls, so the file header and the
// data packets agree. A frame put in here has to fit in 512 bytes together with its packet and
// payload headers, as the 100-byte WMV3 frame does.
constexpr std::uint32_t Wm_Vc1_Packet_Size = 512;

// Puts each frame whole into a packet of its own. The leading 1 of the payload matches the 1 given
// to Video_Stream, which ties the data to the stream, and the times run 0, 40, 80, 120 for four
// frames.
std::string Wm_Vc1_File(const char* fourcc, const std::string& extra, const std::vector<std::string>& frames) {
    std::vector<std::string> packets;
    std::uint32_t time = 0;
    for (const std::string& frame : frames) {
        packets.push_back(Packet({{{1, 0, 0, Replicated(static_cast<std::uint32_t>(frame.size()), time), frame}}},
                                 Wm_Vc1_Packet_Size));
        time += 40;
    }
    return Header({File_Properties(20000000, 0, Wm_Vc1_Packet_Size), Video_Stream(1, 1920, 1080, fourcc, extra)}) +
           Data(packets);
}

} // namespace

TEST(WmVc1, StreamsAreDescribedByTheParser) {
    // Has to live until the last run, as "Codec" is a legacy field and would otherwise not be
    // there to compare.
    const trelvox_test::Legacy_On legacy;
    vc1_writer::Sequence_Values advanced;
    advanced.Framerate_Flag = true;
    advanced.Frameratenr = 2;
    advanced.Frameratedr = 1;
    std::vector<std::string> frames;
    for (int k = 0; k < 4; ++k)
        frames.push_back(vc1_writer::Frame_Header(vc1_writer::Frame_Of(advanced, vc1_writer::Picture::I)));
    struct Case {
        const char* Name;
        std::string File;
        std::string Expected;
    };
    // The WMV3 frame is 100 bytes of 'v', so its expected profile can come only from the headers.
    const Case cases[] = {
        {"WMV3", Wm_Vc1_File("WMV3", vc1_writer::Simple_Main_Header(1), {std::string(100, 'v')}),
         "Format=VC-1;Codec=WMV3;Format_Profile=Main;Width=1920;"},
        {"WVC1", Wm_Vc1_File("WVC1", vc1_writer::Sequence_Header(advanced) + vc1_writer::Entry_Point_Header(), frames),
         "Format=VC-1;Codec=VC-1;Format_Profile=Advanced@L3;Width=1920;"},
    };
    for (const Case& c : cases) {
        Wm_Vc1_Run run(0.5F);
        run.Run(c.File);
        // One joined string shows every field at once on a mismatch, and a missing field stays
        // visible as "Name=;".
        std::string fields;
        for (const char* name : {"Format", "Codec", "Format_Profile", "Width"})
            fields += std::string(name) + '=' + run.Field(StreamKind::Video, name) + ';';
        EXPECT_EQ(fields, c.Expected) << c.Name;
    }
}

} // namespace wm_vc1_test
