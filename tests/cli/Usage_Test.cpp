#include "Cli_Test_Support.h"

#include <gtest/gtest.h>

namespace usage_test {

using cli_test::Run_Command;

TEST(Command, NoFileNamePrintsTheTwoUsageLines) {
    const auto result = Run_Command("");
    EXPECT_EQ(result.Out, "Usage: \"trelvox [-Options...] FileName1 [Filename2...]\"\n"
                          "\"trelvox --Help\" for displaying more information\n");
    EXPECT_EQ(result.Code, 0);
}

} // namespace usage_test
