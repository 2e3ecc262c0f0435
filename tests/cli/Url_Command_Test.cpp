// The command on URLs served by a loopback server: the same report as for the local file, a missing resource,
// and the display form of a URL with password and query in every output.
#include "Cli_Test_Support.h"
#include "support/Url_Fixture_Server.h"

#include <gtest/gtest.h>

namespace url_command_test {

using namespace cli_test;
using url_test::Url_Fixture_Server;

namespace {

const std::string Clip = "pal-clean-10.dv";

std::string Fixtures() {
    return TRELVOX_FIXTURES;
}

} // namespace

TEST(Url_Command, UrlGivesTheReportOfTheLocalFile) {
    Url_Fixture_Server server(Fixtures());
    ASSERT_TRUE(server.Ready());
    const std::string url = server.Base() + "/" + Clip;
    const auto local = Run_Command("--header --footer " + Clip, Fixtures());
    const auto remote = Run_Command("--header --footer '" + url + "'");
    EXPECT_EQ(local.Code, 0);
    EXPECT_EQ(remote.Code, 0) << remote.Err;
    EXPECT_FALSE(report::Frame_Lines(local.Out).empty());
    EXPECT_EQ(report::Without_Name(remote.Out, url), report::Without_Name(local.Out, Clip));
}

TEST(Url_Command, MissingResourceFeedsNothingAndFails) {
    Url_Fixture_Server server(Fixtures());
    ASSERT_TRUE(server.Ready());
    const auto result = Run_Command("'" + server.Base() + "/missing.dv'");
    EXPECT_EQ(result.Code, 1);
    EXPECT_TRUE(report::Frame_Lines(result.Out).empty());
}

// For a URL that opens, one that cannot be opened and one that is redirected: the report's header, the own XML,
// the Final Cut path, the log and the error output show the URL without its password and query.
TEST(Url_Command, PasswordAndQueryAppearNowhere) {
    Url_Fixture_Server server(Fixtures());
    ASSERT_TRUE(server.Ready());
    Scratch_Folder folder;
    const std::string port = std::to_string(server.Port);
    struct Case {
        std::string Path;
        int Code;
    };
    const Case cases[] = {{"/" + Clip, 0}, {"/missing.dv", 1}, {"/redirect/data", 1}};
    for (const Case& c : cases) {
        const std::string url = "http://user:secret@127.0.0.1:" + port + c.Path + "?token=abc";
        const std::string shown = "http://user@127.0.0.1:" + port + c.Path;
        for (const std::string options : {"--header --footer", "--xml", "--applexmlifv3"}) {
            SCOPED_TRACE(c.Path + " " + options);
            const std::string log = folder.Path + "/run.log";
            const auto result = Run_Command(options + " --logfile='" + log + "' '" + url + "'");
            EXPECT_EQ(result.Code, c.Code) << result.Err;
            const std::string all = result.Out + result.Err + Read_Bytes(log);
            EXPECT_NE(all.find(shown), std::string::npos) << all.substr(0, 2000);
            EXPECT_EQ(all.find("secret"), std::string::npos) << all.substr(0, 2000);
            EXPECT_EQ(all.find("token"), std::string::npos) << all.substr(0, 2000);
        }
    }
}

TEST(Url_Command, InterruptEndsATricklingTransfer) {
    Url_Fixture_Server server(Fixtures());
    ASSERT_TRUE(server.Ready());
    Scratch_Folder folder;
    // The trickle would last hours; Ctrl+C ends the reading and the command reports what it read. The signal comes
    // once the server has the command's request (the command handles Ctrl+C from its start): a fixed wait of half a
    // second was once too short on a loaded machine.
    const auto result = Run_Script(folder.Path, "timeout 10 \"$T\" '" + server.Base() + "/trickle/" + Clip +
                                                    "' >/dev/null & pid=$!\n"
                                                    "for i in $(seq 50); do grep -q /trickle/ '" + server.Log +
                                                    "' 2>/dev/null && break; sleep 0.1; done\n"
                                                    "kill -INT $pid\nwait $pid\necho \"status $?\"");
    EXPECT_EQ(result.Out.find("status 124"), std::string::npos) << result.Out; // not ended by the timeout
    EXPECT_NE(result.Out.find("status "), std::string::npos);
}

} // namespace url_command_test
