// The command on a DAT tape dump: the library describes it and sends its frames in DV-family records, but no DV
// frame event, so the command tells that no DV stream was found.
#include "Cli_Test_Support.h"
#include "support/Dat_Writer.h"
#include "support/Scratch_Folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace dat_dump_command_test {

using namespace cli_test;

TEST(DatDumpCommand, NoFrameLineAndNoDvStream) {
    trelvox_test::Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    {
        std::ofstream dump(folder.Path + "/tape.dat", std::ios::binary);
        dump << dat_writer::Frames(dat_writer::Frame_Recipe{}, 40);
    }
    for (const std::string options : {"--header", "--header --verbosity=10"}) {
        const auto result = Run_Command(options + " tape.dat", folder.Path);
        EXPECT_EQ(result.Err, "tape.dat: no DV stream found\n") << options;
        EXPECT_EQ(result.Code, 1) << options;
        for (const std::string& line : Split_Lines(result.Out))
            EXPECT_FALSE(line.size() > 9 && line[8] == '\t') << options << ": " << line;
    }
}

} // namespace dat_dump_command_test
