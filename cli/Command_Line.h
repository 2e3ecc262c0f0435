// The trelvox command line: each argument becomes a report setting, a library option, an immediate help or
// version answer, or a file name; then every file is opened, the report is written to the console and, on
// request, to a log file as it is made, a named source without DV is told on the error output, and the run ends
// with its exit code.
#pragma once

#include "Frontend_Core.h"

#include "WideString.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace trelvox {

// Results of Parse_Command_Line_Argument beside an exit code (0 or more: end the run now with that code).
inline constexpr int Argument_Consumed = -2;
inline constexpr int Argument_Is_File_Name = -1;

// The exit code of a run whose console was a pipe that its reader closed (128 + SIGPIPE): the rest of the report is
// not written there, the log file is, and nothing is said.
inline constexpr int Console_Closed_Exit_Code = 141;

// Writes bytes to the console (standard output), or to the error output (standard error).
using Console_Writer = std::function<void(std::string_view)>;

// What the command line gathers beside the settings of the Frontend_Core.
struct Command_Line_State {
    vosk::WideString Log_File_Name;
    std::vector<vosk::WideString> File_Names;
    // One line each (with its line end) for the error output: an option that does nothing (one that the library
    // does not know, one refused, "--logfile" without a name) or a value that cannot be read.
    std::vector<std::string> Warnings;
};

// The argument with its characters before the first "=" lower-cased (all of it when it has no "=").
vosk::WideString Lower_Option_Name(const vosk::WideString& argument);

int Parse_Command_Line_Argument(Frontend_Core& core, const vosk::WideString& lowered, Command_Line_State& state,
                                const Console_Writer& console);
int Print_Help_Page(const vosk::WideString& lowered, const Console_Writer& console);
int Set_Verbosity_Option(Frontend_Core& core, const vosk::WideString& lowered,
                         std::vector<std::string>* warnings = nullptr);
// Sets "--name=value" ("--name": value "1") on the list. Options that carry addresses ("callback", "pointer",
// "memory:") and the list's own thread are refused and dropped: the run goes on without them. An option that is
// refused, that the library does not know or whose value it cannot take gets a line in warnings.
int Pass_Option_To_Library(Frontend_Core& core, const vosk::WideString& lowered,
                           std::vector<std::string>* warnings = nullptr);
bool Is_Refused_Library_Option(const vosk::WideString& name, const vosk::WideString& value);

// The fixed texts; every line ends with "\n".
std::string Compose_Usage_Text();
std::string Compose_Options_Help();
std::string Compose_Verbosity_Help();
std::string Compose_Summary_Help();
std::string Compose_Details_Help();

// The console form of a piece of a UTF-8 report (whole lines, as Report_Sink hands them on): "\r\n" as "\n", the
// bytes otherwise unchanged, in every locale.
std::string Convert_For_Console(std::string_view piece);
// The console form of a whole report: its converted text followed by one line end.
std::string Compose_Console_Text(const std::string& report);

// What follows the log file's name in the name of the log of an interrupted analysis.
inline constexpr const char* Interrupted_Log_Suffix = ".interrupted";

// The log file of a run: the report's bytes unchanged, written as they come to a temporary file beside it and put
// in its place only when complete, so that a run that fails to write it (a missing or read-only folder, a full
// disk) leaves an existing log as it was. A link is followed: the file it points to is replaced, not the link. A
// name that is no regular file (a device such as /dev/null) is written in place.
class Log_File {
public:
    Log_File() = default;
    // A log that was not committed leaves nothing behind.
    ~Log_File();
    Log_File(const Log_File&) = delete;
    Log_File& operator=(const Log_File&) = delete;

    // Prepares the writing; false, with the system's reason, when it cannot.
    bool Open(const vosk::WideString& name, std::string& reason);
    void Write(std::string_view bytes);
    // Puts the complete log in its place (the log of an interrupted analysis beside it, its name followed by
    // Interrupted_Log_Suffix, the log in place left as it was; a complete log removes such a file of an earlier
    // interrupted run, which it replaces); false, with the reason of the first failure, when a
    // write, the close or the renaming failed (the temporary file is removed then).
    bool Commit(std::string& reason, bool interrupted = false);
    // Whether the commit put a new file in place (not so for a name written in place, such as a device).
    bool Was_Renamed() const { return Replaced; }
    // Whether a file of the log's name was there when it was opened.
    bool Had_Earlier_Log() const { return Existed; }

private:
    void Discard();

    int Descriptor = -1;
    std::string Target;    // the bytes of the file's name
    std::string Temporary; // the bytes of the temporary file's name; empty when written in place
    int Write_Error = 0;   // errno of the first failed write
    bool Replaced = false;
    bool Existed = false;
};

// Whether the file of that name (links followed) is a regular file that begins as a report of this command, its
// text without header included, or is empty: a log of an earlier run, no media.
bool Is_Earlier_Log(const vosk::WideString& name);
// Whether the log-file name is, after following links, the same file (device and inode) as one of the named
// sources, as what standard input reads when "-" is among them, or as any file that the run opened for reading
// (Os_File::Was_Read). A log that does not exist yet is no input.
bool Log_Is_Input(const vosk::WideString& log_name, const std::vector<vosk::WideString>& sources);

// The lines of the error output: any failure of a source (and a further DV stream that is not reported, a log of
// the command that a folder holds), the log file's troubles.
std::string Compose_Failure_Line(const Frontend_Core::Source_Failure& failure);
std::string Compose_Log_Is_Input_Line(const vosk::WideString& log_name);
// The line that tells where the log of an interrupted analysis went, and whether an earlier log was left as it was.
std::string Compose_Log_Interrupted_Line(const vosk::WideString& log_name, bool earlier_log = true);
// The line that counts the logs of this command that a folder named on the command line held, skipped.
std::string Compose_Logs_Skipped_Line(const vosk::WideString& folder, std::uint64_t count);
std::string Compose_Log_Not_Written_Line(const vosk::WideString& log_name, const std::string& reason);

// The whole run over the arguments (the program's own name excluded). Answers the exit code: 0 when every named
// source was opened, held a DV stream and was analysed and the log file (when asked for) was written; otherwise 1,
// with one line per failure on the error output (or the code of an immediate answer). An interruption
// (AnalysisList::Request_Interruption) opens no further name: the source being read is said to be interrupted, the
// names left to be not analysed, and the log goes beside the log file's name; the caller sets the interruption's
// exit code.
int Run_Trelvox(const std::vector<vosk::WideString>& arguments, const Console_Writer& console,
                const Console_Writer& error_output);

} // namespace trelvox
