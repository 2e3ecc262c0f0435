// WTV headers built here.
#include "parsers/container/wtv/File_Wtv.h"
#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <string>

namespace wtv_test {

using orbicle::StreamKind;
using trelvox_test::Container_Run;
using trelvox_test::Read_Fixture;

TEST(SmallContainers, Wtv) {
    Container_Run<orbicle::File_Wtv> run;
    run.Run(Read_Fixture("mpeg2-mp2.wtv"));
    EXPECT_EQ(run.Field(StreamKind::General, "Format"), "WTV");
    // Accepting the file is not meant to create streams, although the fixture holds media: the
    // expected count is zero for these kinds.
    for (const StreamKind kind : {StreamKind::Video, StreamKind::Audio, StreamKind::Text, StreamKind::Menu})
        EXPECT_EQ(run.Parser.Count_Streams(kind), 0u);
    std::string other = Read_Fixture("mpeg2-mp2.wtv");
    // Index 15 is the last of the first 16 bytes; one changed byte there is enough for the file to
    // be refused.
    other[15] = 0;
    Container_Run<orbicle::File_Wtv> rejected;
    rejected.Run(other);
    EXPECT_FALSE(rejected.Parser.Is_Accepted());
}

} // namespace wtv_test
