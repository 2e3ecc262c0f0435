// The built command with the mistakes and mishaps of daily use: a log name that is an input, a log that cannot be
// written, missing or unreadable sources, Ctrl+C, SIGTERM and SIGHUP, a console pipe that closes early, file names that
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

struct Work_Folder : Damaged_Work_Folder {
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

bool Has_Frame_Lines(const std::string& out) {
    return out.find("       0\t00:00:00.000\t10:00:00:00") != std::string::npos;
}

// A script that runs a command as permissions bind it: it defines U, the prefix of such a command. Root passes
// permission checks; run as root, the command is given up the capabilities that let it (the bounding set, so that
// the program it runs has them neither).
const std::string Permissions_Bind =
    geteuid() == 0 ? "U='setpriv --bounding-set -dac_override,-dac_read_search --inh-caps=-all'\n" : "U=\n";

// Whether a command can be run as permissions bind it (false as root without the capability to give them up).
bool Permissions_Can_Bind() {
    static const bool can = Run_Shell(Permissions_Bind + "$U true").Code == 0;
    return can;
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
        std::string Err; // empty: success
    };
    const std::vector<Case> cases = {
        {"missing folder", "\"$T\" --logfile=missing/log.txt X.dv",
         "trelvox: cannot write log file missing/log.txt: No such file or directory\n"},
        {"device that is full", "\"$T\" --logfile=/dev/full X.dv",
         "trelvox: cannot write log file /dev/full: No space left on device\n"},
        // A file system that fills up, as a file-size limit of 1 KiB shows it.
        {"full file system", "ulimit -f 1; trap '' XFSZ; \"$T\" --logfile=important.txt --xml --verbosity=10 X.dv",
         "trelvox: cannot write log file important.txt: File too large\n"},
        {"read-only folder",
         Permissions_Bind + "chmod 555 . && $U \"$T\" --logfile=important.txt X.dv; code=$?; chmod 755 .; exit $code",
         "trelvox: cannot write log file important.txt: Permission denied\n"},
        {"written", "\"$T\" --logfile=important.txt X.dv", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(Permissions_Can_Bind()) << "root cannot give up its permission override (setpriv)";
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
    };
    const Case cases[] = {
        {"X.dv", "", 0},
        {"missing.dv X.dv", "missing.dv: cannot open: No such file or directory\n", 1},
        {"empty.dv", "empty.dv: no DV stream found\n", 1},
        {"nothing", "nothing: cannot open: the folder holds no file to read\n", 1},
        // A file of a folder that cannot be opened is named, not the folder, which held a file to read.
        {"mixed", "mixed/gone.dv: cannot open: No such file or directory\n", 1},
        {"locked.dv", "locked.dv: cannot open: Permission denied\n", 1},
    };
    ASSERT_TRUE(Permissions_Can_Bind()) << "root cannot give up its permission override (setpriv)";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Arguments);
        const auto result = Run_Script(folder.Path, Permissions_Bind + "$U \"$T\" --header " + c.Arguments);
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

TEST(CommandSafety, FailuresAreToldInEveryReportAndLog) {
    Work_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    ASSERT_EQ(Run_Script(folder.Path, ": > broken.dv").Code, 0);
    struct Case {
        const char* Options;
        const char* Source;
        const char* Told; // what the report and the log hold
    };
    const Case cases[] = {
        {"", "broken.dv", "broken.dv: no DV stream found\n"},
        {"", "missing.dv", "missing.dv: cannot open: No such file or directory\n"},
        {"--header --footer", "missing.dv", "\nmissing.dv\n\n\n\nmissing.dv: cannot open: No such file or directory\n"},
        {"--xml", "broken.dv",
         "\t\t<filepath>broken.dv</filepath>\n\t\t<error kind=\"no_dv_stream\">no DV stream found</error>\n\t</file>"},
        {"--xml", "missing.dv", "\t\t<error kind=\"cannot_open\">cannot open: No such file or directory</error>\n"},
        {"--applexmlifv5", "broken.dv", "\t<!-- broken.dv: no DV stream found -->\n\t<clip id=\"X.dv\">"},
        {"--applexmlifv3", "missing.dv", "\t<!-- missing.dv: cannot open: No such file or directory -->\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Options) + " " + c.Source);
        const auto result =
            Run_Script(folder.Path, std::string("\"$T\" --logfile=log ") + c.Options + " " + c.Source + " X.dv");
        EXPECT_EQ(result.Code, 1);
        const std::string line = std::string(c.Source) + (std::string_view(c.Source) == "broken.dv"
                                                              ? ": no DV stream found\n"
                                                              : ": cannot open: No such file or directory\n");
        EXPECT_EQ(result.Err, line);
        EXPECT_NE(result.Out.find(c.Told), std::string::npos) << result.Out;
        EXPECT_EQ(folder.File("log") + "\n", result.Out);
        // The source that was analysed is reported as ever.
        EXPECT_TRUE(result.Out.find("10:00:00:00") != std::string::npos ||
                    result.Out.find("<clip id=\"X.dv\">") != std::string::npos)
            << result.Out;
        if (c.Options[0] == '-' && c.Options[2] != 'h') {
            tinyxml2::XMLDocument document;
            EXPECT_EQ(document.Parse(result.Out.c_str(), result.Out.size()), tinyxml2::XML_SUCCESS);
        }
    }
}

TEST(CommandSafety, FolderRunSkipsItsOwnLogs) {
    Work_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    // The collection recipe's logs beside the tape, and logs of the other forms.
    ASSERT_EQ(Run_Script(folder.Path, "mkdir box && cp X.dv box/tape.dv && cd box && "
                                      "\"$T\" --xml --logfile=tape.dv.trelvox.xml tape.dv >/dev/null && "
                                      "\"$T\" --applexmlifv4 --logfile=tape.fcp.xml tape.dv >/dev/null && "
                                      "\"$T\" --header --logfile=tape.txt tape.dv >/dev/null")
                  .Code,
              0);
    // One line counts them.
    const std::string skipped = "box: skipped 3 logs written by trelvox\n";
    const auto result = Run_Script(folder.Path, "\"$T\" --xml box");
    EXPECT_EQ(result.Code, 0);
    EXPECT_EQ(result.Err, skipped);
    // Only the tape is reported.
    EXPECT_NE(result.Out.find("<filepath>box/tape.dv</filepath>"), std::string::npos) << result.Out;
    EXPECT_EQ(result.Out.find("<file>"), result.Out.rfind("<file>")) << result.Out;
    // Any other file is a source like any other, and named alone it is no folder's log.
    const auto other = Run_Script(folder.Path, "echo notes > box/notes.txt && \"$T\" box box/tape.txt");
    EXPECT_EQ(other.Code, 1);
    EXPECT_EQ(other.Err, "box/notes.txt: no DV stream found\n" + skipped + "box/tape.txt: no DV stream found\n");
    // A folder of logs only holds nothing to analyse.
    const auto logs = Run_Script(folder.Path, "mkdir logs && cp box/tape.txt logs/ && \"$T\" logs");
    const std::string nothing = "logs: cannot open: the folder holds no file to read but logs written by trelvox\n";
    EXPECT_EQ(logs.Code, 1);
    EXPECT_EQ(logs.Err, nothing);
    EXPECT_EQ(logs.Out, nothing + "\n");
}

TEST(CommandSafety, UnreadableFoldersAreToldAtAnyDepth) {
    Work_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    ASSERT_TRUE(Permissions_Can_Bind()) << "root cannot give up its permission override (setpriv)";
    // D: a folder name of 200 characters; deep: makes under p as many nested D as a path holds, and one more that
    // no path can name; flat: moves that one up again, so that the scratch folder can be removed.
    const std::string helpers =
        Permissions_Bind +
        "D=$(printf '%0200d' 0)\n"
        "deep() { local base=$PWD n; cd p; n=$(( (4095 - ${#PWD}) / 201 )); for i in $(seq $n); do mkdir $D; cd $D; "
        "done; mkdir $D; cd \"$base\"; echo $n > levels; }\n"
        "flat() { local base=$PWD; cd p; for i in $(seq $(cat \"$base/levels\")); do cd $D; done; mv $D "
        "\"$base/moved\"; "
        "cd \"$base\"; }\n"
        "mkdir p && cp X.dv p/ok.dv\n";
    struct Case {
        const char* Name;
        const char* Script;
        std::string Err;
    };
    const std::string too_long = [] {
        std::string name = "p";
        const std::size_t levels = (4095 - (std::filesystem::temp_directory_path().string().size() + 22)) / 201;
        for (std::size_t i = 0; i <= levels; ++i)
            name += "/" + std::string(199, '0') + "0";
        return name;
    }();
    const Case cases[] = {
        {"a folder of the folder", "mkdir p/noread && cp X.dv p/noread/ && chmod 000 p/noread && $U \"$T\" p",
         "p/noread: cannot open: Permission denied\n"},
        {"folders and a file further down",
         "mkdir -p p/a/b/locked && cp X.dv p/a/b/locked/ && cp X.dv p/a/z.dv && chmod 000 p/a/b/locked p/a/z.dv && "
         "$U \"$T\" p",
         "p/a/b/locked: cannot open: Permission denied\np/a/z.dv: cannot open: Permission denied\n"},
        {"the folder named", "mkdir q && chmod 000 q && $U \"$T\" p q", "q: cannot open: Permission denied\n"},
        // Root reads every folder; a folder whose path is too long for the system is unreadable for it too.
        {"a folder too deep to name", "deep && \"$T\" p; code=$?; flat; exit $code",
         too_long + ": cannot open: File name too long\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto result = Run_Script(folder.Path, helpers + c.Script + "\ncode=$?; chmod -R 755 . ; exit $code");
        EXPECT_EQ(result.Code, 1);
        EXPECT_EQ(result.Err, c.Err);
        // The readable file is analysed all the same.
        EXPECT_TRUE(Has_Frame_Lines(result.Out)) << result.Out;
        Run_Script(folder.Path, "rm -rf p q moved levels");
    }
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
        "started_stream() { running $1; local size=$(stat -c %s $2) a b; for i in $(seq 1200); do "
        "[ \"$(read_bytes $1)\" -ge $size ] && a=$(ticks $1) && sleep 0.2 && b=$(ticks $1) && [ \"$a\" = \"$b\" ] "
        "&& return; sleep 0.05; done; }\n";
    ASSERT_EQ(Run_Script(folder.Path, "head -c $(( $(stat -c %s X.dv) - 70000 )) X.dv > cut.dv").Code, 0);
    struct Case {
        const char* Name;
        const char* Script;
        int Code;
        std::size_t Frames;
        const char* Source; // as the report names it
    };
    const Case cases[] = {
        {"Ctrl+C on a file",
         "\"$T\" --logfile=log.txt --verbosity=10 long.dv > out.txt 2> err.txt & pid=$!\n"
         "started_file $pid; kill -INT $pid; wait $pid; code=$?; cat out.txt; exit $code",
         130, 25, "long.dv"},
        {"SIGTERM on a file",
         "\"$T\" --logfile=log.txt --verbosity=10 long.dv > out.txt 2> err.txt & pid=$!\n"
         "started_file $pid; kill -TERM $pid; wait $pid; code=$?; cat out.txt; exit $code",
         143, 25, "long.dv"},
        // A closed terminal or ssh session (a run started to ignore it, under nohup, goes on: the signal's default
        // is given back here, whatever the test's own caller ignores).
        {"SIGHUP on a file",
         "env --default-signal=HUP \"$T\" --logfile=log.txt --verbosity=10 long.dv > out.txt 2> err.txt & pid=$!\n"
         "started_file $pid; kill -HUP $pid; wait $pid; code=$?; cat out.txt; exit $code",
         129, 25, "long.dv"},
        // Standard input whose writer stays: only the signal ends the reading.
        {"Ctrl+C on standard input",
         "\"$T\" --logfile=log.txt --verbosity=10 - < in > out.txt 2> err.txt & pid=$!\n"
         "exec 3> in; cat X.dv >&3; started_stream $pid X.dv; kill -INT $pid; wait $pid; code=$?; exec 3>&-\n"
         "cat out.txt; exit $code",
         130, 25, "-"},
        // The same, the stream stopping inside a frame: the frame cut by the signal is no frame of the tape.
        {"Ctrl+C inside a frame",
         "\"$T\" --logfile=log.txt --verbosity=10 - < in > out.txt 2> err.txt & pid=$!\n"
         "exec 3> in; cat cut.dv >&3; started_stream $pid cut.dv; kill -INT $pid; wait $pid; code=$?; exec 3>&-\n"
         "cat out.txt; exit $code",
         130, 24, "-"},
    };
    const std::vector<std::string> whole =
        report::Frame_Lines(Run_Script(folder.Path, "\"$T\" --verbosity=10 X.dv").Out);
    ASSERT_EQ(whole.size(), 25u);
    // On the file the frames are followed by zero bytes, which belong to no frame: they mark the last frame, as
    // they do when the whole of them is read.
    ASSERT_EQ(Run_Script(folder.Path, "cp X.dv tail.dv && truncate -s +1M tail.dv").Code, 0);
    const std::vector<std::string> with_tail =
        report::Frame_Lines(Run_Script(folder.Path, "\"$T\" --verbosity=10 tail.dv").Out);
    ASSERT_EQ(with_tail.size(), 25u);
    EXPECT_NE(with_tail.back().find("misaligned DIFs"), std::string::npos);
    const std::string earlier_log = "the complete log of an earlier run\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        {
            std::ofstream log(folder.Path + "/log.txt", std::ios::binary | std::ios::trunc);
            log << earlier_log;
        }
        const auto result = Run_Script(folder.Path, started + c.Script);
        EXPECT_EQ(result.Code, c.Code);
        const std::vector<std::string>& analysed = std::string(c.Source) == "long.dv" ? with_tail : whole;
        const std::vector<std::string> lines = report::Frame_Lines(result.Out);
        EXPECT_EQ(lines,
                  std::vector<std::string>(analysed.begin(), analysed.begin() + static_cast<std::ptrdiff_t>(c.Frames)))
            << result.Out;
        // The report, its log and the error output say so; the earlier log stays.
        const std::string told =
            std::string(c.Source) + ": the analysis was interrupted after " + std::to_string(c.Frames) + " frames\n";
        EXPECT_NE(result.Out.find(told), std::string::npos) << result.Out;
        EXPECT_EQ(folder.File("log.txt"), earlier_log);
        EXPECT_EQ(folder.File("log.txt.interrupted") + "\n", result.Out);
        EXPECT_EQ(folder.File("err.txt"), "trelvox: the analysis was interrupted: its log is log.txt.interrupted, "
                                          "log.txt is left as it was\n" +
                                              told);
        EXPECT_TRUE(folder.Leftovers().empty());
    }
    // Without an earlier log the run says so; a later complete run of the same log removes the interrupted one, so
    // that a batch that redoes the interrupted logs does not redo a finished tape.
    std::filesystem::remove(folder.Path + "/log.txt");
    const auto first = Run_Script(folder.Path, started + cases[1].Script);
    EXPECT_EQ(first.Code, 143);
    EXPECT_EQ(folder.File("err.txt"),
              "trelvox: the analysis was interrupted: its log is log.txt.interrupted, there was "
              "no earlier log.txt\nlong.dv: the analysis was interrupted after 25 frames\n");
    EXPECT_FALSE(std::filesystem::exists(folder.Path + "/log.txt"));
    ASSERT_TRUE(std::filesystem::exists(folder.Path + "/log.txt.interrupted"));
    const auto complete = Run_Script(folder.Path, "\"$T\" --logfile=log.txt X.dv");
    EXPECT_EQ(complete.Code, 0) << complete.Err;
    EXPECT_EQ(folder.File("log.txt") + "\n", complete.Out);
    EXPECT_FALSE(std::filesystem::exists(folder.Path + "/log.txt.interrupted"));
    // The XML report says it in an element of its own.
    const auto xml = Run_Script(folder.Path, started + "\"$T\" --xml - < in > out.txt & pid=$!\n"
                                                       "exec 3> in; cat cut.dv >&3; started_stream $pid cut.dv; "
                                                       "kill -INT $pid; wait $pid; code=$?; exec 3>&-; cat out.txt");
    EXPECT_NE(xml.Out.find("<error kind=\"interrupted\">the analysis was interrupted after 24 frames</error>"),
              std::string::npos)
        << xml.Out;
    EXPECT_EQ(xml.Out.find("incoherant"), std::string::npos) << xml.Out;
}

TEST(CommandSafety, ClosedConsolePipeEndsQuietlyAndLeavesTheLogWhole) {
    Work_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    // A report much larger than a pipe holds, so that the reader is gone before it is written.
    ASSERT_EQ(Run_Script(folder.Path, "for i in $(seq 20); do cat X.dv; done > big.dv").Code, 0);
    for (const char* options : {"--verbosity=10", "--xml --verbosity=10", "--applexmlifv5 --verbosity=10"}) {
        SCOPED_TRACE(options);
        const auto result = Run_Script(folder.Path, std::string("\"$T\" --logfile=log.txt ") + options +
                                                        " big.dv big.dv | head -c 1 >/dev/null\n"
                                                        "code=${PIPESTATUS[0]}\n\"$T\" " +
                                                        options + " big.dv big.dv > whole.txt; exit $code");
        // As a program that a closed pipe ends: nothing said, the code of SIGPIPE.
        EXPECT_EQ(result.Code, 141);
        EXPECT_EQ(result.Err, "");
        EXPECT_EQ(folder.File("log.txt") + "\n", folder.File("whole.txt"));
    }
}

TEST(CommandSafety, NamesAreShownByTheirBytesInEveryLocale) {
    Work_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    const std::string tokyo = "b\xC3\xA5nd-\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1 \xE6\x9D\xB1\xE4\xBA\xAC.dv";
    ASSERT_EQ(
        Run_Script(folder.Path, "cp X.dv '" + tokyo + "' && cp X.dv $'\\xff\\xfe.dv' && cp X.dv $'tab\\tx.dv'").Code,
        0);
    // UTF-8 as it is; a byte that is no UTF-8, or a control character, as \xNN in every form.
    struct Form {
        const char* Options;
        std::string Tokyo;
        std::string Bytes;
        std::string Tab;
    };
    const Form forms[] = {
        {"--header", "\n" + tokyo + "\n", "\n\\xFF\\xFE.dv\n", "\ntab\\x09x.dv\n"},
        {"--xml", "<filepath>" + tokyo + "</filepath>", "<filepath>\\xFF\\xFE.dv</filepath>",
         "<filepath>tab\\x09x.dv</filepath>"},
        {"--applexmlifv5", "<clip id=\"" + tokyo + "\">", "<clip id=\"\\xFF\\xFE.dv\">", "<clip id=\"tab\\x09x.dv\">"},
    };
    for (const char* locale : {"C", "C.UTF-8"}) {
        for (const Form& form : forms) {
            SCOPED_TRACE(std::string(locale) + " " + form.Options);
            const auto result = Run_Script(folder.Path, std::string("LC_ALL=") + locale + " \"$T\" " + form.Options +
                                                            " --logfile=rapport-\xC3\xA9.txt '" + tokyo +
                                                            "' $'\\xff\\xfe.dv' $'tab\\tx.dv' missing-\xC3\xA9.dv");
            EXPECT_EQ(result.Err, "missing-\xC3\xA9.dv: cannot open: No such file or directory\n");
            EXPECT_EQ(result.Code, 1);
            for (const std::string& shown : {form.Tokyo, form.Bytes, form.Tab})
                EXPECT_NE(result.Out.find(shown), std::string::npos) << shown << "\n" << result.Out;
            // The log has exactly the bytes of its name, and those of the report.
            EXPECT_EQ(folder.File("rapport-\xC3\xA9.txt") + "\n", result.Out);
            std::filesystem::remove(folder.Path + "/rapport-\xC3\xA9.txt");
        }
    }
    // A Final Cut reference names the file by its bytes, percent-escaped.
    const auto urls = Run_Script(folder.Path, "LC_ALL=C \"$T\" --applexmlifv5 $'\\xff\\xfe.dv'");
    EXPECT_NE(urls.Out.find("/%FF%FE.dv</pathurl>"), std::string::npos) << urls.Out;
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
