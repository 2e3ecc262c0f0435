#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

std::string Run_Command(const std::string& arguments, int& exitCode) {
    std::string command = std::string(TRELVOX_BINARY) + " " + arguments;
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    std::array<char, 4096> chunk{};
    size_t n;
    while ((n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0) out.append(chunk.data(), n);
    int status = pclose(pipe);
    exitCode = WEXITSTATUS(status);
    return out;
}

} // namespace

TEST(Command, NoFileNamePrintsTheTwoUsageLines) {
    int code = -1;
    EXPECT_EQ(Run_Command("", code),
              "Usage: \"trelvox [-Options...] FileName1 [Filename2...]\"\n"
                             "\"trelvox --Help\" for displaying more information\n");
    EXPECT_EQ(code, 0);
}
