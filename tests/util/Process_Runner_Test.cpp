#include "Process_Runner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace process_runner_test {

using vosk::Find_Executable;
using vosk::Process_Failed;
using vosk::Process_Limits;
using vosk::Quote_Command_Argument;
using vosk::Run_Process_Capture;
using vosk::WideString;
using vosk::WideStringList;

namespace {

WideString Widen(const std::string& ascii) {
    return WideString(ascii.begin(), ascii.end());
}

WideStringList List(std::initializer_list<const char16_t*> items) {
    WideStringList list;
    for (const char16_t* item : items)
        list.push_back(item);
    return list;
}

// A folder of its own for programs and a working folder; PATH and the current folder are restored at the end.
class Process_Runner_Test : public ::testing::Test {
protected:
    void SetUp() override {
        const char* base = std::getenv("TMPDIR");
        std::string model = std::string(base && *base ? base : "/tmp") + "/vosk-run-XXXXXX";
        ASSERT_NE(::mkdtemp(model.data()), nullptr);
        Folder = model;
        const char* path = std::getenv("PATH");
        Had_Path = path != nullptr;
        Saved_Path = path ? path : "";
        char* current = ::getcwd(nullptr, 0);
        ASSERT_NE(current, nullptr);
        Saved_Folder = current;
        std::free(current);
    }
    void TearDown() override {
        if (Had_Path)
            ::setenv("PATH", Saved_Path.c_str(), 1);
        else
            ::unsetenv("PATH");
        EXPECT_EQ(::chdir(Saved_Folder.c_str()), 0);
        std::error_code ignored;
        std::filesystem::remove_all(Folder, ignored);
    }
    // A shell script (the interpreter is named by its first line; arguments never go through a shell).
    void Make_Script(const std::string& relative, const std::string& body, mode_t mode = 0755) {
        std::filesystem::create_directories(std::filesystem::path(Folder + "/" + relative).parent_path());
        std::ofstream(Folder + "/" + relative) << "#!/bin/sh\n" << body;
        ASSERT_EQ(::chmod((Folder + "/" + relative).c_str(), mode), 0);
    }
    WideString System_Program(const char16_t* name) {
        WideString found = Find_Executable(List({name}));
        EXPECT_FALSE(found.empty()) << "needs a standard system program on PATH";
        return found;
    }

    std::string Folder;
    bool Had_Path = false;
    std::string Saved_Path;
    std::string Saved_Folder;
};

} // namespace

TEST_F(Process_Runner_Test, MissingProgramAnswersAllOnesAndChangesNothing) {
    Make_Script("plain-file", "exit 0\n", 0644);
    const WideString programs[] = {Widen(Folder + "/missing"), u"vosk-no-such-program", Widen(Folder),
                                   Widen(Folder + "/plain-file"), WideString()};
    for (const WideString& program : programs) {
        WideString output = u"kept", error = u"kept too";
        EXPECT_EQ(Run_Process_Capture(program, WideStringList(), &output, &error), Process_Failed);
        EXPECT_EQ(output, u"kept");
        EXPECT_EQ(error, u"kept too");
    }
}

TEST_F(Process_Runner_Test, ProgramsAreFoundAlongPathOnly) {
    Make_Script("bin1/tool-a", "echo tool-a\n");
    Make_Script("bin1/tool-e", "exit 0\n", 0644); // not executable
    ASSERT_EQ(::mkdir((Folder + "/bin1/tool-d").c_str(), 0755), 0);
    Make_Script("bin2/tool-b", "echo tool-b\n");
    Make_Script("work/tool-c", "echo tool-c\n");          // in the current folder only
    Make_Script("work/relative/tool-f", "echo tool-f\n"); // under a relative PATH entry only
    ASSERT_EQ(::chdir((Folder + "/work").c_str()), 0);
    // An empty entry and a relative one, which would both name the current folder; the last one taken whole.
    ::setenv("PATH", (":relative:.:" + Folder + "/bin1:" + Folder + "/bin2/").c_str(), 1);

    const WideString bin1 = Widen(Folder + "/bin1/"), bin2 = Widen(Folder + "/bin2/");
    EXPECT_EQ(Find_Executable(List({u"tool-a"})), bin1 + u"tool-a");
    EXPECT_EQ(Find_Executable(List({u"tool-b"})), bin2 + u"tool-b");
    EXPECT_EQ(Find_Executable(List({u"tool-b", u"tool-a"})), bin2 + u"tool-b"); // candidates first, then folders
    EXPECT_EQ(Find_Executable(List({u"missing", u"tool-a"})), bin1 + u"tool-a");
    for (const char16_t* refused :
         {u"tool-c", u"tool-f", u"tool-d", u"tool-e", u"../bin1/tool-a", u"relative/tool-f", u".", u""}) {
        SCOPED_TRACE(WideString(refused).Encode_Utf8());
        EXPECT_EQ(Find_Executable(List({refused})), u"");
    }

    WideString output;
    EXPECT_EQ(Run_Process_Capture(u"tool-a", WideStringList(), &output), 0u);
    EXPECT_EQ(output, u"tool-a\n");
    output.clear();
    EXPECT_EQ(Run_Process_Capture(u"tool-c", WideStringList(), &output), Process_Failed);
    EXPECT_EQ(output, u"");
    // An explicit path is the caller's choice.
    EXPECT_EQ(Run_Process_Capture(u"./tool-c", WideStringList(), &output), 0u);
    EXPECT_EQ(output, u"tool-c\n");

    ::unsetenv("PATH");
    EXPECT_EQ(Find_Executable(List({u"tool-a"})), u"");
}

TEST_F(Process_Runner_Test, ArgumentsArePassedWithoutAShell) {
    WideString printf_program = System_Program(u"printf");
    WideStringList arguments = List(
        {u"[%s]\n", u"a b", u"", u"$HOME", u"`id`", u"$(id)", u"x;y|z&w", u"'q'", u"\"dq\"", u"*", u"> out", u"\\n"});
    WideString output, error;
    EXPECT_EQ(Run_Process_Capture(printf_program, arguments, &output, &error), 0u);
    EXPECT_EQ(output, u"[a b]\n[]\n[$HOME]\n[`id`]\n[$(id)]\n[x;y|z&w]\n['q']\n[\"dq\"]\n[*]\n[> out]\n[\\n]\n");
    EXPECT_EQ(error, u"");
    EXPECT_FALSE(std::filesystem::exists("out"));
}

TEST_F(Process_Runner_Test, ExitCodeIsAnswered) {
    EXPECT_EQ(Run_Process_Capture(System_Program(u"true"), WideStringList()), 0u);
    EXPECT_EQ(Run_Process_Capture(System_Program(u"false"), WideStringList()), 1u);
    Make_Script("exit7", "echo partial\nexit 7\n");
    WideString output = u">";
    EXPECT_EQ(Run_Process_Capture(Widen(Folder + "/exit7"), WideStringList(), &output), 7u);
    EXPECT_EQ(output, u">partial\n"); // appended
    Make_Script("killed", "echo before\nkill -KILL $$\n");
    output.clear();
    EXPECT_EQ(Run_Process_Capture(Widen(Folder + "/killed"), WideStringList(), &output), Process_Failed);
    EXPECT_EQ(output, u"before\n");
}

TEST_F(Process_Runner_Test, OutputCaptureIsBounded) {
    Process_Limits limits;
    limits.Max_Output_Bytes = 1000;
    WideString output;
    EXPECT_EQ(Run_Process_Capture(System_Program(u"seq"), List({u"1", u"200000"}), &output, nullptr, limits), 0u);
    EXPECT_LE(output.size(), 1000u);
    EXPECT_GT(output.size(), 900u);
    // The end is kept: a program's last lines tell how it ended.
    EXPECT_EQ(output.substr(output.size() - 14), u"199999\n200000\n");
}

TEST_F(Process_Runner_Test, BothStreamsAreReadTogether) {
    // Far more than a pipe holds on standard error while standard output is still open.
    Make_Script("chatty", "seq 1 100000 >&2\necho done\n");
    WideString output, error;
    EXPECT_EQ(Run_Process_Capture(Widen(Folder + "/chatty"), WideStringList(), &output, &error), 0u);
    EXPECT_EQ(output, u"done\n");
    EXPECT_EQ(error.substr(0, 4), u"1\n2\n");
    EXPECT_EQ(error.substr(error.size() - 7), u"100000\n");
    // A stream not asked for is discarded, not left to fill up.
    output.clear();
    EXPECT_EQ(Run_Process_Capture(Widen(Folder + "/chatty"), WideStringList(), &output), 0u);
    EXPECT_EQ(output, u"done\n");
}

TEST_F(Process_Runner_Test, TimeLimitEndsTheProgram) {
    Process_Limits limits;
    limits.Time_Limit_Milliseconds = 200;
    WideString output;
    EXPECT_EQ(Run_Process_Capture(System_Program(u"sleep"), List({u"30"}), &output, nullptr, limits), Process_Failed);
    EXPECT_EQ(output, u"");
    // Also when the program holds no pipe open.
    EXPECT_EQ(Run_Process_Capture(System_Program(u"sleep"), List({u"30"}), nullptr, nullptr, limits), Process_Failed);
}

TEST_F(Process_Runner_Test, OutputIsDecodedFromUtf8) {
    Make_Script("accents", "printf '\\303\\251t\\303\\251\\n'\nprintf '\\377ok\\n' >&2\n");
    WideString output, error;
    EXPECT_EQ(Run_Process_Capture(Widen(Folder + "/accents"), WideStringList(), &output, &error), 0u);
    EXPECT_EQ(output, u"\u00e9t\u00e9\n");
    // Not UTF-8: read in the locale's character set rather than lost.
    ASSERT_GE(error.size(), 3u);
    EXPECT_EQ(error.substr(error.size() - 3), u"ok\n");
}

TEST(Quote_Command_Argument, QuotesWhatTheWindowsSplittingWouldCut) {
    struct Quote_Case {
        const char16_t* Argument;
        const char16_t* Quoted;
    };
    for (const Quote_Case& c : {
             Quote_Case{u"plain", u"plain"},
             Quote_Case{u"", u"\"\""},
             Quote_Case{u"C:\\My Files\\", u"\"C:\\My Files\\\\\""},
             Quote_Case{u"a\\\\\"b", u"\"a\\\\\\\\\\\"b\""},
             Quote_Case{u"say \"hi\"", u"\"say \\\"hi\\\"\""},
             Quote_Case{u"tab\there", u"\"tab\there\""},
             Quote_Case{u"a\\b c", u"\"a\\b c\""},
             Quote_Case{u"back\\", u"back\\"},
         })
        EXPECT_EQ(Quote_Command_Argument(c.Argument).Encode_Utf8(), WideString(c.Quoted).Encode_Utf8())
            << WideString(c.Argument).Encode_Utf8();
}

} // namespace process_runner_test
