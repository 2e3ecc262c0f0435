/*
 * Checks the command line's handling inside the test process, without starting the built command.
 * Whole runs go through Run_In_Process, which hands the arguments to Run_Trelvox and gathers what
 * it writes and returns. Other tests call single steps directly: an argument is put through
 * Lower_Option_Name and then Parse_Command_Line_Argument, which records it in a Frontend_Core and
 * a Command_Line_State. The rest compare help texts, console conversion and the display of names
 * byte for byte. Runs that name a source use a path that does not exist, so no DV file is needed
 * here.
 */
#include "Cli_Test_Support.h"

#include "Command_Line.h"
#include "Frontend_Text.h"

#include <gtest/gtest.h>

#include <clocale>

namespace command_line_test {

using cli_test::W;
using namespace trelvox;

namespace {

// What one run left behind. The two outputs are kept apart so that a test can require one of them
// to stay empty.
struct Run_Result {
    std::string Out;
    std::string Err;
    int Code;
};

// The list holds the arguments alone, with no program name in front.
Run_Result Run_In_Process(const std::vector<std::string>& arguments) {
    std::vector<vosk::WideString> wide;
    for (const std::string& argument : arguments)
        wide.push_back(W(argument));
    Run_Result result{{}, {}, -1};
    // The first callback takes the report, the second the messages. Both append, so a text handed
    // over in several pieces is joined in order.
    result.Code = Run_Trelvox(
        wide, [&](std::string_view bytes) { result.Out += bytes; },
        [&](std::string_view bytes) { result.Err += bytes; });
    return result;
}

// The banner constant has no line end of its own: the report header continues the same line with
// the verbosity.
const std::string Banner_Line = std::string(Version_Banner) + "\n";

} // namespace

// Arguments are answered in order and the first answer ends the run: "--version" before "-h"
// prints the banner alone. Options that leave no source to read give the usage text and exit code
// 0.
TEST(CommandLine, AnswerOptionsPrintTheirTextAndEndTheRun) {
    const std::string help = Banner_Line + Compose_Options_Help();
    struct Case {
        std::vector<std::string> Arguments;
        std::string Out;
        int Code;
    };
    // "--helpful" is answered like "--help", but "--help-me" gets a text of its own, no banner and
    // exit code 1. "--help-verbosity" also ends with 1 and has no banner, unlike the summary and
    // details helps.
    const Case cases[] = {
        {{"--version"}, Banner_Line, 0},
        {{"--Version"}, Banner_Line, 0},
        {{"-h"}, help, 0},
        {{"--Help"}, help, 0},
        {{"--helpful"}, help, 0},
        {{"no-such-file.dv", "-h"}, help, 0}, // nothing is opened: no report follows the help
        {{"--help-me"}, "No help available yet", 1},
        {{"--help-verbosity"}, Compose_Verbosity_Help(), 1},
        {{"--help-summary"}, Banner_Line + Compose_Summary_Help(), 0},
        {{"--Help-Details"}, Banner_Line + Compose_Details_Help(), 0},
        {{"--version", "-h"}, Banner_Line, 0},
        {{"--logfile=x.txt"}, Compose_Usage_Text(), 0},
        {{"--xml", "--verbosity=3"}, Compose_Usage_Text(), 0},
    };
    for (const Case& c : cases) {
        const Run_Result result = Run_In_Process(c.Arguments);
        EXPECT_EQ(result.Out, c.Out) << c.Arguments[0];
        EXPECT_EQ(result.Code, c.Code) << c.Arguments[0];
        EXPECT_EQ(result.Err, "") << c.Arguments[0];
    }
}

// A line added to a help text or taken from it needs its count changed here.
TEST(CommandLine, HelpTextsHaveTheirLineCounts) {
    const auto lines = [](const std::string& text) { return cli_test::Split_Lines(text).size(); };
    EXPECT_EQ(lines(Compose_Usage_Text()), 2u);
    EXPECT_EQ(lines(Compose_Options_Help()), 26u);
    EXPECT_EQ(lines(Compose_Verbosity_Help()), 5u);
    EXPECT_EQ(lines(Compose_Summary_Help()), 22u);
    EXPECT_EQ(lines(Compose_Details_Help()), 43u);
    // The help texts are printed as they are, with nothing added, so each must bring its last line
    // end itself.
    for (const std::string& text : {Compose_Usage_Text(), Compose_Options_Help(), Compose_Verbosity_Help(),
                                    Compose_Summary_Help(), Compose_Details_Help()})
        EXPECT_EQ(text.back(), '\n');
}

// A single digit counts tenths: "5" gives 0.5 and "9" gives 0.9. Longer values are read as
// written, so "10" gives 10.0 and "0.3" gives 0.3. The bare option means 1.0, while an empty value
// or one that is no number gives 0.
TEST(CommandLine, VerbosityReadsTenthsFromOneDigit) {
    const std::pair<const char*, float> cases[] = {
        {"--verbosity", 1.0f},     {"--verbosity=", 0.0f},    {"--verbosity=5", 0.5f},   {"--verbosity=7", 0.7f},
        {"--verbosity=10", 10.0f}, {"--verbosity=0.3", 0.3f}, {"--verbosity=abc", 0.0f}, {"--Verbosity=9", 0.9f},
    };
    for (const auto& [argument, expected] : cases) {
        Frontend_Core core;
        Command_Line_State state;
        EXPECT_EQ(Parse_Command_Line_Argument(core, Lower_Option_Name(W(argument)), state, [](std::string_view) {}),
                  Argument_Consumed);
        // Compared without a tolerance: the parsed value must be the very float that the literal
        // gives.
        EXPECT_EQ(core.Verbosity, expected) << argument;
    }
}

// All calls share one core, so flags set earlier stay set while the later arguments are read.
// "--HeaderS" shows that letters after a known name do not spoil it.
TEST(CommandLine, ArgumentsSetFlagsOrBecomeFileNames) {
    Frontend_Core core;
    Command_Line_State state;
    std::string printed;
    const auto parse = [&](const char* argument) {
        return Parse_Command_Line_Argument(core, Lower_Option_Name(W(argument)), state,
                                           [&](std::string_view bytes) { printed += bytes; });
    };
    EXPECT_EQ(parse("--XML"), Argument_Consumed);
    EXPECT_TRUE(core.Xml_Output);
    EXPECT_EQ(parse("--HeaderS"), Argument_Consumed);
    EXPECT_TRUE(core.Show_Header);
    EXPECT_EQ(parse("--footer"), Argument_Consumed);
    EXPECT_TRUE(core.Show_Footer);
    EXPECT_EQ(parse("--AppleXMLIFv4"), Argument_Consumed);
    EXPECT_TRUE(core.FinalCut_V4);
    EXPECT_FALSE(core.FinalCut_V3);
    EXPECT_FALSE(core.FinalCut_V5);
    // An unknown option is consumed here in silence, with a value, without one, or with an empty
    // one. It must not fall through and be taken for a file name.
    EXPECT_EQ(parse("--Foo=Bar"), Argument_Consumed);
    EXPECT_EQ(parse("--Foo"), Argument_Consumed);
    EXPECT_EQ(parse("--Foo="), Argument_Consumed);
    for (const char* name : {"-", "-x", "", "clip.dv", "x"})
        EXPECT_EQ(parse(name), Argument_Is_File_Name) << name;
    EXPECT_TRUE(printed.empty());
}

// The value begins after the first "=", so "Dir/Name=2.log" keeps its own "=". Without a value the
// name stays empty, and "--logfileabc" is consumed without naming a log.
TEST(CommandLine, LogFileNameKeepsItsCase) {
    const std::pair<const char*, const char*> cases[] = {
        {"--LogFile=Out.TXT", "Out.TXT"},
        {"--logfile=Dir/Name=2.log", "Dir/Name=2.log"},
        {"--logfile", ""},
        {"--logfile=", ""},
        {"--logfileabc", ""},
    };
    for (const auto& [argument, expected] : cases) {
        Frontend_Core core;
        Command_Line_State state;
        EXPECT_EQ(Parse_Command_Line_Argument(core, Lower_Option_Name(W(argument)), state, [](std::string_view) {}),
                  Argument_Consumed);
        EXPECT_EQ(state.Log_File_Name, W(expected)) << argument;
    }
}

// Lower-casing stops at the first "=". An argument without one is lowered whole, "Clip.DV" to
// "clip.dv", so a caller that needs the file name has to keep the argument as it was typed.
TEST(CommandLine, OnlyTheOptionNameIsLowerCased) {
    EXPECT_EQ(Lower_Option_Name(W("--LogFile=Out.TXT")), W("--logfile=Out.TXT"));
    EXPECT_EQ(Lower_Option_Name(W("Clip.DV")), W("clip.dv"));
    EXPECT_EQ(Lower_Option_Name(W("--A=B=C")), W("--a=B=C"));
}

// Names arrive here without dashes and in lower case. "thread" is refused whatever its value, but
// "threads_of_nothing" is not, so the whole name has to match. "file_duplicate" is refused here
// with memory values, in either case and with or without the slashes.
TEST(CommandLine, AddressCarryingAndThreadingOptionsAreRefused) {
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"file_event_callbackfunction", "CallBack=memory://1;UserHandler=memory://2", true},
        {"file_buffer_size_hint_pointer", "4096", true},
        {"file_inform_stringpointer", "", true},
        {"file_duplicate", "memory://123:456", true},
        {"file_duplicate", "Memory:123", true},
        {"thread", "1", true},
        {"thread", "0", true},
        {"parsespeed", "0.5", false},
        {"file_dvdif_analysis", "1", false},
        {"threads_of_nothing", "1", false},
    };
    for (const auto& [name, value, refused] : cases)
        EXPECT_EQ(Is_Refused_Library_Option(W(name), W(value)), refused) << name << "=" << value;
}

// Even an empty text gets the added line end, which is why console output is one byte longer than
// the log.
TEST(CommandLine, ConsoleTextHasSingleLineEndsAndOneMore) {
    EXPECT_EQ(Compose_Console_Text("a\r\nb\nc"), "a\nb\nc\n");
    EXPECT_EQ(Compose_Console_Text(""), "\n");
}

TEST(CommandLine, ConsoleTextKeepsTheReportBytesInEveryLocale) {
    // The report's bytes go to the console as they are, in the "C" locale too (cron, containers): a name is shown
    // by its own bytes there as in the log file.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // The locale's name was copied into a string above because a later setlocale may overwrite the
    // storage its pointer leads to.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(Compose_Console_Text("caf\xC3\xA9 \\xFF ok"), "caf\xC3\xA9 \\xFF ok\n");
    // The locale belongs to the whole process, so it is put back for the tests that run after this
    // one.
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(CommandLine, ConsoleTextChangesOnlyLineEnds) {
    // Only "\r\n" changes, and the text ends at a NUL, with or without characters beyond ASCII.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    // The converted text is not read again: "\r\r\n\r" becomes "\r\n\r", where the first "\r" now
    // stands before the new "\n" and both stay. The piece with a NUL needs its length of 7, or the
    // view would end at the NUL.
    const struct {
        std::string_view Piece;
        std::string_view Shown;
    } cases[] = {
        {"a\r\nb\r\n", "a\nb\n"},
        {"\r\r\n\r", "\r\n\r"},
        {"\r\n\r\n", "\n\n"},
        {"no line end", "no line end"},
        {std::string_view("ab\0\r\ncd", 7), "ab"},
        {"", ""},
    };
    for (const auto& [piece, shown] : cases) {
        EXPECT_EQ(Convert_For_Console(piece), shown);
        // Bytes appended after a NUL lie beyond the text's end, so for that piece the added
        // character must not appear either.
        const bool cut = piece.find('\0') != std::string_view::npos;
        EXPECT_EQ(Convert_For_Console(std::string(piece) + "\xC3\xA9"), std::string(shown) + (cut ? "" : "\xC3\xA9"));
    }
    std::setlocale(LC_ALL, saved.c_str());
}

// A byte that is not part of valid, printable UTF-8 is written as \x and two capital hex digits,
// one by one, so a broken sequence of three bytes gives three escapes. A backslash in a name is
// left alone, so a shown "\x0A" may also be those four characters.
TEST(CommandLine, NameBytesAreShownAsUtf8OrEscaped) {
    const struct {
        std::string_view Bytes;
        std::string_view Shown;
    } cases[] = {
        {"tape 1.dv", "tape 1.dv"},
        {"b\xC3\xA5nd \xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x8E\xA5.dv",
         "b\xC3\xA5nd \xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x8E\xA5.dv"},
        {"\xE5.dv", "\\xE5.dv"},                      // Latin-1
        {"\xC0\xAF", "\\xC0\\xAF"},                   // an overlong "/"
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},          // a surrogate
        {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"}, // beyond U+10FFFF
        {"\xE6\x9D", "\\xE6\\x9D"},                   // cut short
        {"a\tb\nc\x7F", "a\\x09b\\x0Ac\\x7F"},        // control characters
        {"\xC2\x85", "\\xC2\\x85"},                   // a C1 control character
        {"back\\slash", "back\\slash"},
    };
    for (const auto& [bytes, shown] : cases) {
        SCOPED_TRACE(std::string(bytes));
        EXPECT_EQ(Bytes_For_Display(bytes), shown);
    }
}

TEST(CommandLine, MissingSourceGivesExitOneAndKeepsItsPlace) {
    const Run_Result result = Run_In_Process({"--header", "/nonexistent/trelvox/missing.dv"});
    EXPECT_EQ(result.Code, 1);
    EXPECT_NE(result.Out.find("/nonexistent/trelvox/missing.dv\n\n"), std::string::npos) << result.Out;
    // Told on the error output with the system's reason.
    EXPECT_EQ(result.Err, "/nonexistent/trelvox/missing.dv: cannot open: No such file or directory\n");
}

TEST(CommandLine, OptionsThatDoNothingAreToldInOneLine) {
    const std::string missing = "/nonexistent/trelvox/missing.dv";
    const std::string missing_line = missing + ": cannot open: No such file or directory\n";
    // The reference run: each case below adds its options in front of these same arguments.
    const Run_Result plain = Run_In_Process({"--header", missing});
    struct Case {
        std::vector<std::string> Arguments;
        std::string Err;
    };
    const Case cases[] = {
        {{"--verbos=3"}, "trelvox: unknown option --verbos\n"},
        {{"--Bogus"}, "trelvox: unknown option --bogus\n"},
        {{"--File_Bogus=1"}, "trelvox: unknown option --file_bogus\n"},
        {{"--verbosity=abc"}, "trelvox: --verbosity=abc: not a number\n"},
        {{"--verbosity=0.5x"}, "trelvox: --verbosity=0.5x: not a number\n"},
        {{"--logfile"}, "trelvox: --logfile names no file (--logfile=NAME), no log is written\n"},
        {{"--logfile="}, "trelvox: --logfile= names no file (--logfile=NAME), no log is written\n"},
        {{"--Thread"}, "trelvox: --thread is not taken from the command line, ignored\n"},
        // Options that the library takes, and values that read as numbers, are not told.
        {{"--verbosity=5", "--verbosity=0.3", "--verbosity", "--verbosity=", "--File_ForceParser=DvDif",
          "--ParseSpeed=1"},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Arguments[0]);
        std::vector<std::string> arguments = c.Arguments;
        // The missing source gives every case a report and exit code 1, so the options are tested
        // in a run that gets past the usage text.
        arguments.insert(arguments.end(), {"--header", missing});
        const Run_Result result = Run_In_Process(arguments);
        // The line about an option comes before the line about the source, and nothing else may be
        // written.
        EXPECT_EQ(result.Err, c.Err + missing_line);
        EXPECT_EQ(result.Code, 1);
        // The verbosity is in the header; nothing else of the report changes.
        if (c.Arguments[0].starts_with("--verbosity")) continue;
        EXPECT_EQ(result.Out, plain.Out);
    }
    // Alone, an unknown option leaves no name: the usage, as ever, and the line.
    const Run_Result alone = Run_In_Process({"--bogus"});
    EXPECT_EQ(alone.Out, Compose_Usage_Text());
    EXPECT_EQ(alone.Err, "trelvox: unknown option --bogus\n");
    EXPECT_EQ(alone.Code, 0);
}

// The error output is not compared, because an ignored option such as "--thread" is told there.
TEST(CommandLine, AddressOptionsFromTheCommandLineChangeNothing) {
    const Run_Result plain = Run_In_Process({"--header", "/nonexistent/trelvox/missing.dv"});
    const Run_Result with = Run_In_Process({"--File_Event_CallBackFunction=CallBack=memory://1;UserHandler=memory://2",
                                            "--File_Buffer_Size_Hint_Pointer=4096", "--Thread", "--header",
                                            "/nonexistent/trelvox/missing.dv"});
    EXPECT_EQ(with.Out, plain.Out);
    EXPECT_EQ(with.Code, plain.Code);
}

} // namespace command_line_test
