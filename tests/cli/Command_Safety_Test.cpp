// The built command with the mistakes and mishaps of daily use: a log name that is an input, a log that cannot be
// written, missing or unreadable sources, Ctrl+C and SIGTERM, a console pipe that closes early, file names that
// are not text in the locale, names with markup, and sources that are streams. Nothing is destroyed, every
// failure is told on the error output and in the exit code, and every name is opened by its bytes.
#include "Cli_Test_Support.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace command_safety_test {

using namespace cli_test;

namespace {

const std::string Damaged = std::string(TRELVOX_FIXTURES) + "/pal-damaged-25.dv";

// A scratch folder holding X.dv, a copy of the damaged fixture.
struct Work_Folder : Scratch_Folder {
    Work_Folder() {
        if (!Path.empty()) std::filesystem::copy_file(Damaged, Path + "/X.dv");
    }
    std::string File(const std::string& name) const { return Read_Bytes(Path + "/" + name); }
    // Temporary files that a log left behind.
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Path))
            if (entry.path().filename().string().find(".trelvox-") != std::string::npos)
                names.push_back(entry.path().filename().string());
        return names;
    }
};

std::size_t Frame_Lines_Of(const std::string& out) {
    std::size_t count = 0;
    for (const std::string& line : Split_Lines(out))
        if (line.size() > 9 && line[8] == '\t' && line[7] >= '0' && line[7] <= '9') ++count;
    return count;
}

bool Has_Frame_Lines(const std::string& out) {
    return out.find("       0\t00:00:00.000\t10:00:00:00") != std::string::npos;
}

} // namespace

TEST(CommandSafety, LogFileThatIsAnInputIsNeverWritten) {
    Work_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    ASSERT_EQ(
        Run_Script(folder.Path, "ln -s X.dv link && cp X.dv a.dv && cp X.dv b.dv && mkdir d && cp X.dv d/x.dv").Code,
        0);
    const std::string original = Read_Bytes(Damaged);
    struct Case {
        const char* Script;
        const char* Log_Name;
        const char* Input;
    };
    const Case cases[] = {
        {"\"$T\" --logfile=X.dv X.dv", "X.dv", "X.dv"},
        {"\"$T\" --logfile=link X.dv", "link", "X.dv"},
        {"\"$T\" --logfile=./X.dv \"$PWD/X.dv\"", "./X.dv", "X.dv"},
        {"\"$T\" --logfile=b.dv a.dv b.dv", "b.dv", "b.dv"},
        {"\"$T\" --logfile=X.dv - < X.dv", "X.dv", "X.dv"},
        // A file of a named folder is an input too.
        {"\"$T\" --logfile=d/x.dv d", "d/x.dv", "d/x.dv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Script);
        const auto result = Run_Script(folder.Path, c.Script);
        EXPECT_EQ(result.Code, 1);
        EXPECT_EQ(result.Err, std::string("trelvox: log file ") + c.Log_Name + " is an input file, not written\n");
        EXPECT_TRUE(folder.File(c.Input) == original);
        // The report still goes to the console.
        EXPECT_TRUE(Has_Frame_Lines(result.Out)) << result.Out;
    }
    EXPECT_TRUE(folder.Leftovers().empty());
}

TEST(CommandSafety, LogFileIsReplacedOnlyWhenWrittenWhole) {
    Work_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    const std::string old_log = "the log of an earlier run\n";
    struct Case {
        const char* Name;
        std::string Script;
        std::string Err;         // empty: success
        bool Needs_User = false; // permissions do not hold for root
    };
    const std::vector<Case> cases = {
        {"missing folder", "\"$T\" --logfile=missing/log.txt X.dv",
         "trelvox: cannot write log file missing/log.txt: No such file or directory\n"},
        {"device that is full", "\"$T\" --logfile=/dev/full X.dv",
         "trelvox: cannot write log file /dev/full: No space left on device\n"},
        // A file system that fills up, as a file-size limit of 1 KiB shows it.
        {"full file system", "ulimit -f 1; trap '' XFSZ; \"$T\" --logfile=important.txt --xml --verbosity=10 X.dv",
         "trelvox: cannot write log file important.txt: File too large\n"},
        {"read-only folder", "chmod 555 . && \"$T\" --logfile=important.txt X.dv; code=$?; chmod 755 .; exit $code",
         "trelvox: cannot write log file important.txt: Permission denied\n", true},
        {"written", "\"$T\" --logfile=important.txt X.dv", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Needs_User && geteuid() == 0) continue;
        {
            std::ofstream log(folder.Path + "/important.txt", std::ios::binary | std::ios::trunc);
            log << old_log;
        }
        const auto result = Run_Script(folder.Path, c.Script);
        EXPECT_EQ(result.Err, c.Err);
        // The report still goes to the console (as text or as XML).
        EXPECT_NE(result.Out.find("10:00:00:00"), std::string::npos) << result.Out;
        if (c.Err.empty()) {
            EXPECT_EQ(result.Code, 0);
            // The log holds the report's bytes; the console adds one line end.
            EXPECT_EQ(folder.File("important.txt") + "\n", result.Out);
        } else {
            EXPECT_EQ(result.Code, 1);
            EXPECT_EQ(folder.File("important.txt"), old_log);
        }
        EXPECT_TRUE(folder.Leftovers().empty());
    }
}

TEST(CommandSafety, EveryFailingSourceIsToldAndMakesExitOne) {
    Work_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    ASSERT_EQ(Run_Script(folder.Path, ": > empty.dv && mkdir nothing && cp X.dv locked.dv && chmod 000 locked.dv && "
                                      "mkdir mixed && cp X.dv mixed/ && ln -s gone mixed/gone.dv")
                  .Code,
              0);
    struct Case {
        const char* Arguments;
        const char* Err;
        int Code;
        bool Needs_User = false;
    };
    const Case cases[] = {
        {"X.dv", "", 0},
        {"missing.dv X.dv", "missing.dv: cannot open: No such file or directory\n", 1},
        {"empty.dv", "empty.dv: no DV stream found\n", 1},
        {"nothing", "nothing: cannot open: the folder holds no file to read\n", 1},
        // A file of a folder that cannot be opened is named, not the folder, which held a file to read.
        {"mixed", "mixed/gone.dv: cannot open: No such file or directory\n", 1},
        {"locked.dv", "locked.dv: cannot open: Permission denied\n", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Arguments);
        if (c.Needs_User && geteuid() == 0) continue;
        const auto result = Run_Script(folder.Path, std::string("\"$T\" --header ") + c.Arguments);
        EXPECT_EQ(result.Err, c.Err);
        EXPECT_EQ(result.Code, c.Code);
    }
    // The report names that file too.
    EXPECT_NE(Run_Script(folder.Path, "\"$T\" --xml mixed").Out.find("<filepath>mixed/gone.dv</filepath>"),
              std::string::npos);
    // Both sources keep their places in the report.
    const auto result = Run_Script(folder.Path, "\"$T\" --header missing.dv X.dv");
    EXPECT_LT(result.Out.find("\nmissing.dv\n\n"), result.Out.find("\nX.dv\n\n"));
}

TEST(CommandSafety, InterruptionReportsWhatWasAnalysed) {
    Work_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    // Frames, then many gigabytes of nothing (a sparse file): still being read when the signal comes.
    ASSERT_EQ(Run_Script(folder.Path, "cp X.dv long.dv && truncate -s 20G long.dv && mkfifo in").Code, 0);
    // The signal comes once the frames were analysed, whatever the machine's load (a fixed wait can end before
    // they were, on a busy machine): on a file, once the command has read 64 MiB past them (/proc/PID/io), which
    // it does only after handing the frames to the parser; on standard input, whose writer stays, once it has
    // read them and every thread of it sleeps with its processor time unchanged (the parser is waiting for more).
    const std::string started =
        "running() { for i in $(seq 200); do case $(readlink /proc/$1/exe) in */trelvox) return;; esac; sleep 0.05; "
        "done; }\n"
        "read_bytes() { local r; r=$(sed -n 's/^rchar: //p' /proc/$1/io); echo ${r:-0}; }\n"
        "ticks() { local t f s=0; for t in /proc/$1/task/*/stat; do read -ra f < <(sed 's/^.*) //' \"$t\"); "
        "[ \"${f[0]}\" = S ] || return 1; s=$((s + f[11] + f[12])); done; echo $s; }\n"
        "started_file() { running $1; local want=$(( $(stat -c %s X.dv) + 64 * 1024 * 1024 )); "
        "for i in $(seq 1200); do [ \"$(read_bytes $1)\" -ge $want ] && return; sleep 0.05; done; }\n"
        "started_stream() { running $1; local size=$(stat -c %s X.dv) a b; for i in $(seq 1200); do "
        "[ \"$(read_bytes $1)\" -ge $size ] && a=$(ticks $1) && sleep 0.2 && b=$(ticks $1) && [ \"$a\" = \"$b\" ] "
        "&& return; sleep 0.05; done; }\n";
    struct Case {
        const char* Name;
        const char* Script;
        int Code;
    };
    const Case cases[] = {
        {"Ctrl+C on a file",
         "\"$T\" --logfile=log.txt --verbosity=10 long.dv > out.txt 2> err.txt & pid=$!\n"
         "started_file $pid; kill -INT $pid; wait $pid; code=$?; cat out.txt; exit $code",
         130},
        {"SIGTERM on a file",
         "\"$T\" --logfile=log.txt --verbosity=10 long.dv > out.txt 2> err.txt & pid=$!\n"
         "started_file $pid; kill -TERM $pid; wait $pid; code=$?; cat out.txt; exit $code",
         143},
        // Standard input whose writer stays: only the signal ends the reading.
        {"Ctrl+C on standard input",
         "\"$T\" --logfile=log.txt --verbosity=10 - < in > out.txt 2> err.txt & pid=$!\n"
         "exec 3> in; cat X.dv >&3; started_stream $pid; kill -INT $pid; wait $pid; code=$?; exec 3>&-\n"
         "cat out.txt; exit $code",
         130},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto result = Run_Script(folder.Path, started + c.Script);
        EXPECT_EQ(result.Code, c.Code);
        EXPECT_EQ(Frame_Lines_Of(result.Out), 25u) << result.Out;
        EXPECT_EQ(folder.File("log.txt") + "\n", result.Out);
    }
}

TEST(CommandSafety, ClosedConsolePipeLeavesTheLogWhole) {
    Work_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    // A report much larger than a pipe holds.
    const auto result = Run_Script(folder.Path, "for i in $(seq 20); do cat X.dv; done > big.dv\n"
                                                "\"$T\" --logfile=log.txt --xml --verbosity=10 big.dv | head -1\n"
                                                "code=${PIPESTATUS[0]}\n"
                                                "\"$T\" --xml --verbosity=10 big.dv > whole.txt; exit $code");
    EXPECT_EQ(result.Code, 1);
    EXPECT_EQ(result.Err, "trelvox: cannot write the report to standard output: Broken pipe\n");
    EXPECT_EQ(folder.File("log.txt") + "\n", folder.File("whole.txt"));
}

TEST(CommandSafety, NamesAreOpenedByTheirBytesInEveryLocale) {
    Work_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    ASSERT_EQ(Run_Script(folder.Path, "cp X.dv é.dv && cp X.dv $'\\xff\\xfe.dv'").Code, 0);
    struct Case {
        const char* Locale;
        const char* Shown_Accented; // how the console shows "é.dv" and the name that is not UTF-8
        const char* Shown_Bytes;
    };
    const Case cases[] = {
        {"C", "??.dv", "??.dv"},
        {"C.UTF-8", "\xC3\xA9.dv", "\xEF\xBF\xBD\xEF\xBF\xBD.dv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Locale);
        const auto result =
            Run_Script(folder.Path, std::string("LC_ALL=") + c.Locale +
                                        " \"$T\" --header --logfile=rapport-é.txt é.dv $'\\xff\\xfe.dv'");
        EXPECT_EQ(result.Err, "");
        EXPECT_EQ(result.Code, 0);
        EXPECT_EQ(Frame_Lines_Of(result.Out), 16u) << result.Out; // 8 lines at the default verbosity, twice
        EXPECT_NE(result.Out.find(std::string("\n") + c.Shown_Accented + "\n"), std::string::npos) << result.Out;
        EXPECT_NE(result.Out.find(std::string("\n") + c.Shown_Bytes + "\n"), std::string::npos) << result.Out;
        // The log has exactly the bytes of its name.
        EXPECT_TRUE(std::filesystem::is_regular_file(folder.Path + "/rapport-\xC3\xA9.txt"));
        std::filesystem::remove(folder.Path + "/rapport-\xC3\xA9.txt");
    }
}

TEST(CommandSafety, NamesInReportsStayNames) {
    Work_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    ASSERT_EQ(
        Run_Script(folder.Path, "cp X.dv 'amp&x.dv' && cp X.dv 'hash#q?x%20.dv' && cp X.dv $'cr\\rlf\\n.dv'").Code, 0);
    const auto text = Run_Script(folder.Path, "\"$T\" --header 'amp&x.dv'");
    EXPECT_NE(text.Out.find("\n\namp&x.dv\n\n"), std::string::npos) << text.Out;
    const auto url_of = [&](const std::string& quoted_name) {
        const auto result = Run_Script(folder.Path, "\"$T\" --applexmlifv5 " + quoted_name);
        tinyxml2::XMLDocument document;
        if (document.Parse(result.Out.c_str(), result.Out.size()) != tinyxml2::XML_SUCCESS) return std::string();
        const auto* url = document.FirstChildElement("xmeml")->FirstChildElement("clip")->FirstChildElement("file");
        return url && url->FirstChildElement("pathurl") ? std::string(url->FirstChildElement("pathurl")->GetText())
                                                        : std::string();
    };
    const std::string hash = url_of("'hash#q?x%20.dv'");
    EXPECT_EQ(hash.substr(hash.rfind('/') + 1), "hash%23q%3Fx%2520.dv");
    const std::string lines = url_of("$'cr\\rlf\\n.dv'");
    EXPECT_EQ(lines.substr(lines.rfind('/') + 1), "cr%0Dlf%0A.dv");
}

TEST(CommandSafety, StreamsAreReadAsStandardInputIs) {
    Work_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    const auto reference = Run_Script(folder.Path, "\"$T\" --footer X.dv");
    ASSERT_TRUE(Has_Frame_Lines(reference.Out));
    const char* const scripts[] = {
        "\"$T\" --footer - < X.dv",
        "\"$T\" --footer <(cat X.dv)",
        "cat X.dv | \"$T\" --footer /dev/stdin",
        "mkfifo pipe && { cat X.dv > pipe & } && \"$T\" --footer pipe",
        "cp X.dv ./-hidden.dv && \"$T\" --footer -- -hidden.dv",
    };
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        const auto result = Run_Script(folder.Path, script);
        EXPECT_EQ(result.Code, 0);
        EXPECT_EQ(result.Err, "");
        EXPECT_EQ(result.Out, reference.Out);
    }
}

} // namespace command_safety_test
