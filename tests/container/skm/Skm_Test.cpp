// SKM headers built here.
#include "parsers/container/skm/File_Skm.h"
#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <string>

namespace skm_test {

using orbicle::StreamKind;
using trelvox_test::Container_Run;

TEST(SmallContainers, Skm) {
    {
        Container_Run<orbicle::File_Skm> run;
        run.Run(std::string("DMSKM") + std::string("\x00\x00\x01\x00", 4));
        EXPECT_EQ(run.Field(StreamKind::General, "Format"), "SKM");
    }
    {
        // The last four bytes alone are a tag of type 0 with an empty body.
        const trelvox_test::Trace_On trace;
        Container_Run<orbicle::File_Skm> run;
        const std::string file = std::string("DMSKM") + std::string("\x00\x00\x01\x00", 4);
        run.Run(file, file.size());
        EXPECT_NE(run.Trace.find("PreviousTagSize"), std::string::npos) << run.Trace;
        EXPECT_EQ(run.Trace.find("BodyLength"), std::string::npos);
    }
    // Four bytes of a longer file: the header test waits.
    const std::string four = "DMSK";
    Container_Run<orbicle::File_Skm> waiting;
    waiting.Open(four, 100);
    waiting.Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(four.data()), four.size());
    EXPECT_FALSE(waiting.Parser.Is_Accepted());
    EXPECT_FALSE(waiting.Parser.Is_Finished());
}

} // namespace skm_test
