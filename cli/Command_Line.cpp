#include "Command_Line.h"

#include "Frontend_Text.h"

#include "config/Analysis_Config.h"
#include "framework/Url_Display_Form.h"

#include "Os_File.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwctype>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trelvox {

namespace {

bool Begins_With(const vosk::WideString& text, std::u16string_view prefix) {
    return std::u16string_view(text).substr(0, prefix.size()) == prefix;
}

} // namespace

vosk::WideString Lower_Option_Name(const vosk::WideString& argument) {
    vosk::WideString lowered = argument;
    const std::size_t end = std::min(lowered.find(u'='), lowered.size());
    for (std::size_t i = 0; i < end; ++i) {
        const char16_t unit = lowered[i];
        // Surrogates are halves of characters, not characters.
        if (unit >= 0xD800 && unit <= 0xDFFF) continue;
        lowered[i] = static_cast<char16_t>(std::towlower(static_cast<wint_t>(unit)));
    }
    return lowered;
}

int Parse_Command_Line_Argument(Frontend_Core& core, const vosk::WideString& lowered, Command_Line_State& state,
                                const Console_Writer& console) {
    if (Begins_With(lowered, u"--help-")) return Print_Help_Page(lowered, console);
    if (Begins_With(lowered, u"--help") || Begins_With(lowered, u"-h")) {
        console(std::string(Version_Banner) + "\n" + Compose_Options_Help());
        return 0;
    }
    if (Begins_With(lowered, u"--header")) {
        core.Show_Header = true;
        return Argument_Consumed;
    }
    if (Begins_With(lowered, u"--footer")) {
        core.Show_Footer = true;
        return Argument_Consumed;
    }
    if (Begins_With(lowered, u"--xml")) {
        core.Xml_Output = true;
        return Argument_Consumed;
    }
    if (Begins_With(lowered, u"--applexmlifv3")) {
        core.FinalCut_V3 = true;
        return Argument_Consumed;
    }
    if (Begins_With(lowered, u"--applexmlifv4")) {
        core.FinalCut_V4 = true;
        return Argument_Consumed;
    }
    if (Begins_With(lowered, u"--applexmlifv5")) {
        core.FinalCut_V5 = true;
        return Argument_Consumed;
    }
    if (Begins_With(lowered, u"--verbosity")) return Set_Verbosity_Option(core, lowered, &state.Warnings);
    if (Begins_With(lowered, u"--logfile")) {
        // The name follows "--logfile="; an argument without "=" names no file, so none is written.
        const bool named = lowered.find(u'=') != vosk::WideString::npos && lowered.size() > 10;
        state.Log_File_Name = named ? vosk::WideString(lowered.substr(10)) : vosk::WideString();
        if (!named)
            state.Warnings.push_back("trelvox: " + Name_For_Display(lowered) +
                                     " names no file (--logfile=NAME), no log is written\n");
        return Argument_Consumed;
    }
    if (Begins_With(lowered, u"--version")) {
        console(std::string(Version_Banner) + "\n");
        return 0;
    }
    if (lowered.size() < 2) return Argument_Is_File_Name; // "-" is standard input
    if (Begins_With(lowered, u"--")) return Pass_Option_To_Library(core, lowered, &state.Warnings);
    return Argument_Is_File_Name;
}

int Print_Help_Page(const vosk::WideString& lowered, const Console_Writer& console) {
    if (Begins_With(lowered, u"--help-summary")) {
        console(std::string(Version_Banner) + "\n" + Compose_Summary_Help());
        return 0;
    }
    if (Begins_With(lowered, u"--help-details")) {
        console(std::string(Version_Banner) + "\n" + Compose_Details_Help());
        return 0;
    }
    if (Begins_With(lowered, u"--help-verbosity")) {
        console(Compose_Verbosity_Help());
        return 1;
    }
    console("No help available yet");
    return 1;
}

namespace {

// Whether a text is a decimal number: a sign, digits with at most one "." among or after them, at least one digit.
bool Is_Decimal_Number(std::u16string_view text) {
    if (!text.empty() && (text[0] == u'+' || text[0] == u'-')) text.remove_prefix(1);
    bool digit = false;
    bool point = false;
    for (const char16_t c : text) {
        if (c >= u'0' && c <= u'9')
            digit = true;
        else if (c == u'.' && !point)
            point = true;
        else
            return false;
    }
    return digit;
}

} // namespace

int Set_Verbosity_Option(Frontend_Core& core, const vosk::WideString& lowered, std::vector<std::string>* warnings) {
    vosk::WideString value;
    if (lowered.size() < 12) {
        value = u"1";
    } else {
        value = lowered.substr(12);
        // A value that is no number reads 0 (no frame line): said, so that an empty report is not taken for a clean
        // tape. Nothing at all after "=" is 0 as asked.
        if (warnings && !value.empty() && !Is_Decimal_Number(value))
            warnings->push_back("trelvox: " + Name_For_Display(lowered) + ": not a number\n");
        // A single digit is a tenth: "5" is 0.5 (and nothing at all is 0).
        if (value.size() < 2) value.insert(0, u"0.");
    }
    core.Verbosity = value.Parse_Float32();
    return Argument_Consumed;
}

bool Is_Refused_Library_Option(const vosk::WideString& name, const vosk::WideString& value) {
    vosk::WideString lower_name = name;
    lower_name.Convert_To_Lower();
    vosk::WideString lower_value = value;
    lower_value.Convert_To_Lower();
    // Addresses are handed over through the programming interface only, never from a command line.
    if (lower_name.find(u"callback") != vosk::WideString::npos) return true;
    if (lower_name.find(u"pointer") != vosk::WideString::npos) return true;
    if (lower_value.find(u"memory:") != vosk::WideString::npos) return true;
    // A threaded list would return from Open before its files are read and send events while the reports read
    // them; the reports need every file read to its end first.
    if (lower_name == u"thread") return true;
    return false;
}

int Pass_Option_To_Library(Frontend_Core& core, const vosk::WideString& lowered, std::vector<std::string>* warnings) {
    const std::size_t equal = lowered.find(u'=');
    vosk::WideString name;
    vosk::WideString value;
    if (equal == vosk::WideString::npos) {
        name = lowered.substr(2);
        value = u"1";
    } else {
        name = lowered.substr(2, equal - 2);
        value = lowered.substr(equal + 1);
    }
    const std::string shown = Name_For_Display(vosk::WideString(lowered.substr(0, equal)));
    if (Is_Refused_Library_Option(name, value)) {
        if (warnings) warnings->push_back("trelvox: " + shown + " is not taken from the command line, ignored\n");
        return Argument_Consumed;
    }
    // The list keeps the options of every file for the files it opens and answers them only there: such an option
    // is tried on a configuration of its own first, for the answer.
    vosk::WideString answer;
    const std::u16string_view key(name);
    // "file_seek" and "file_details_clear" act on an analysis itself, not on its configuration.
    if (key.starts_with(u"file_") && !key.starts_with(u"file_seek") && !key.starts_with(u"file_details_clear")) {
        orbicle::Analysis_Config scratch;
        answer = scratch.Set_Option(name, value);
    }
    const vosk::WideString list_answer = core.Analyses().Set_Option(name, value);
    if (answer.empty()) answer = list_answer;
    // Other answers (a version text, a query's result) are no trouble and are not shown.
    if (!warnings) return Argument_Consumed;
    if (answer == u"Option not known")
        warnings->push_back("trelvox: unknown option " + shown + "\n");
    else if (answer == u"Invalid value")
        warnings->push_back("trelvox: " + Name_For_Display(lowered) + ": invalid value\n");
    return Argument_Consumed;
}

std::string Compose_Usage_Text() {
    return "Usage: \"trelvox [-Options...] FileName1 [Filename2...]\"\n"
           "\"trelvox --Help\" for displaying more information\n";
}

std::string Compose_Options_Help() {
    return "Usage: \"trelvox [-Options...] FileName1 [Filename2...]\"\n"
           "\n"
           "Options:\n"
           "--Help, -h         Display this help and exit\n"
           "--Version          Display ORVN Trelvox version and exit\n"
           "\n"
           "--Header           With a header (file name, column names...)\n"
           "--Footer           With a footer (global stats)\n"
           "--XML              XML form\n"
           "--AppleXMLIFv3     Apple XML Interchange Format, version 3 (for Final Cut 5 or higher)\n"
           "--AppleXMLIFv4     Apple XML Interchange Format, version 4 (for Final Cut 6 or higher)\n"
           "--AppleXMLIFv5     Apple XML Interchange Format, version 5 (for Final Cut 7 or higher)\n"
           "\n"
           "--Verbosity=x      Set the verbosity of the output\n"
           "\n"
           "--Help-Summary     Display more info about the output format (short)\n"
           "--Help-Details     Display more info about the output format (long)\n"
           "--Help-Verbosity   Display more info about the verbosity option\n"
           "--LogFile=...      Save the output in the specified file\n"
           "\n"
           "FileName           A DV file; a folder (its files and sub-folders, hidden ones left out);\n"
           "                   - for standard input; a named pipe or device (read as a stream)\n"
           "--                 End of the options: every later argument is a file name\n"
           "\n"
           "Exit codes: 0 when every file was analysed, 1 when one was not (said on standard error),\n"
           "            129, 130 or 143 when SIGHUP, Ctrl+C or SIGTERM stopped it, 141 when standard output closed\n";
}

std::string Compose_Verbosity_Help() {
    return "0-2                : No info\n"
           "3-4                : Errors only\n"
           "5-8                : Errors and info\n"
           "9                  : Errors and info (including arbitrary bit)\n"
           "10                 : All\n";
}

std::string Compose_Summary_Help() {
    return "Information Summary\n"
           "Frame Information\n"
           "\n"
           "Frame: Frame number, counted from zero\n"
           "Absolute time: Time from the start of the video, counted from 00:00:00.000\n"
           "DV timecode: Time code written in the frame, usually by the camera\n"
           "Timecode info: 'Repeating' when it equals the time code of the previous frame (in 720p, counted in "
           "pairs of frames, of the previous two), 'Non-sequential' when it does not follow it (not used when the "
           "time code is 00:00:00;00)\n"
           "Rec. date/time: Date and time of the recording device\n"
           "Rec. date/time Info: 'Repeating' or 'Non-sequential', as for the time code\n"
           "Arb bits: The 4-bit arbitrary bit of the video blocks; an inconsistent pattern hints at an error\n"
           "Arb bits info: 'Repeating' or 'Non-sequential', as for the time code\n"
           "Start: 'S' on the first frame of a recording\n"
           "End: 'E' on the last frame of a recording\n"
           "\n"
           "Error Detection\n"
           "\n"
           "Video error concealment: Video blocks that the deck replaced because it failed to read them\n"
           "Audio errors: Audio error codes written by the deck, heard as dropouts\n"
           "Timecode inconsistency: The time codes within one frame disagree\n"
           "DIF incoherency: Structural problems of the frame\n"
           "Arbitrary bit inconsistency: The arbitrary bits within one frame disagree\n"
           "Stts fluctuation: Frames presented longer or shorter than the others, which may show audio/video sync "
           "problems\n";
}

std::string Compose_Details_Help() {
    return "Information Details\n"
           "Frame Information\n"
           "Frame\n"
           "The number of the frame, counted from zero.\n"
           "Absolute time\n"
           "The time from the start of the video, counted from 00:00:00.000 and derived from the frame rate.\n"
           "DV timecode\n"
           "The time code written in the subcode of the frame, usually by the camera.\n"
           "Timecode info\n"
           "'Repeating' when the time code equals that of the previous frame, 'Non-sequential' when it does not "
           "follow it; not used when the time code is 00:00:00;00. DVCPRO HD 720p at 50 and 59.94 frames a second "
           "counts its time code in pairs of frames: the second frame of a pair carries the first one's, and only a "
           "time code held by more than its pair is 'Repeating'.\n"
           "Rec. date/time\n"
           "The date and time that the recording device wrote into the frame.\n"
           "Rec. date/time Info\n"
           "'Repeating' or 'Non-sequential', as for the time code.\n"
           "Arb bits\n"
           "The 4-bit arbitrary bit of the video blocks of the frame.\n"
           "An NTSC DV25 frame carries 1,350 arbitrary bits and a PAL one 1,620.\n"
           "The values usually follow the repeating sequence 0,1,2,3,4,5,6,7,8,9,0,A,B; a value repeated within "
           "the sequence marks an inconsistency.\n"
           "Arb bits info\n"
           "'Repeating' or 'Non-sequential', as for the time code.\n"
           "Start\n"
           "'S' on the first frame of a recording.\n"
           "End\n"
           "'E' on the last frame of a recording.\n"
           "\n"
           "Error Detection\n"
           "Video error concealment\n"
           "Video blocks that the deck could not read and replaced, as told by the STA code of each block:\n"
           "STA = 'A': This block of video data is replaced by the corresponding video data of the previous frame "
           "(very common).\n"
           "STA = 'C': This block of video data is replaced by the corresponding video data of the next frame.\n"
           "STA = 'E': Unspecified concealment.\n"
           "STA = 'F': Error. Typically represented as grey blocks on the frame.\n"
           "A frame holds up to 1,350 STA errors in NTSC (1,620 in PAL); a full count means that the whole frame "
           "failed.\n"
           "Audio errors\n"
           "The total number of audio block read errors of the frame (1 to 90 or 108) and their spread over the DIF "
           "sequences; errors on only odd or only even sequences point to one dirty or damaged head.\n"
           "Timecode inconsistency\n"
           "The time codes within one frame disagree; the first value found is used.\n"
           "DIF incoherency\n"
           "Structural problems of the frame, such as blocks missing or out of place.\n"
           "Arbitrary bit inconsistency\n"
           "The arbitrary bits within one frame disagree.\n"
           "Stts fluctuation\n"
           "Frames presented longer or shorter than the others by their container, which may show audio/video sync "
           "problems.\n";
}

std::string Convert_For_Console(std::string_view piece) {
    // The report is UTF-8 whatever the locale, its names shown by their own bytes (Name_For_Display): it goes to
    // the console as it is, so that a name is the same there, in the log file and on the system. Only its line
    // ends change, and like an encoded text it ends at a NUL.
    const std::string_view text = piece.substr(0, piece.find('\0'));
    std::string local;
    local.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) local.push_back(text[i]);
    return local;
}

std::string Compose_Console_Text(const std::string& report) {
    std::string local = Convert_For_Console(report);
    local.push_back('\n');
    return local;
}

Log_File::~Log_File() {
    Discard();
}

void Log_File::Discard() {
    if (Descriptor >= 0) ::close(Descriptor);
    Descriptor = -1;
    if (!Temporary.empty()) ::unlink(Temporary.c_str());
    Temporary.clear();
}

bool Log_File::Open(const vosk::WideString& name, std::string& reason) {
    Discard();
    Write_Error = 0;
    Replaced = false;
    Existed = false;
    if (!vosk::Encode_Os_Name(name, Target)) {
        reason = "the name cannot be written in the locale's character set";
        return false;
    }
    // The file a link points to is the log; the link stays.
    if (char* resolved = ::realpath(Target.c_str(), nullptr)) {
        Target = resolved;
        std::free(resolved);
    }
    struct stat status {};
    const bool exists = ::stat(Target.c_str(), &status) == 0;
    Existed = exists;
    if (exists && S_ISDIR(status.st_mode)) {
        reason = std::strerror(EISDIR);
        return false;
    }
    if (exists && !S_ISREG(status.st_mode)) {
        Descriptor = ::open(Target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (Descriptor < 0) reason = std::strerror(errno);
        return Descriptor >= 0;
    }

    // A temporary file of the same folder, so that the renaming replaces the log at once.
    const std::size_t slash = Target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : Target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? Target : Target.substr(slash + 1);
    std::string pattern = folder + (slash == std::string::npos ? "/." : ".") + base + ".trelvox-XXXXXX";
    Descriptor = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (Descriptor < 0) {
        reason = std::strerror(errno);
        return false;
    }
    Temporary = pattern;
    // The log keeps the permissions of the file it replaces, or gets those of a new file.
    mode_t mode;
    if (exists) {
        mode = status.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(Descriptor, mode);
    return true;
}

void Log_File::Write(std::string_view bytes) {
    while (Descriptor >= 0 && !Write_Error && !bytes.empty()) {
        const ssize_t written = ::write(Descriptor, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno != EINTR) Write_Error = errno;
            continue;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

bool Log_File::Commit(std::string& reason, bool interrupted) {
    if (Descriptor < 0) {
        reason = std::strerror(EBADF);
        return false;
    }
    int error = Write_Error;
    // On disk before it replaces the old log.
    if (!error && !Temporary.empty() && ::fsync(Descriptor) != 0) error = errno;
    if (::close(Descriptor) != 0 && !error) error = errno;
    Descriptor = -1;
    const std::string target = interrupted ? Target + Interrupted_Log_Suffix : Target;
    if (!error && !Temporary.empty() && ::rename(Temporary.c_str(), target.c_str()) != 0) error = errno;
    if (error) {
        reason = std::strerror(error);
        Discard();
        return false;
    }
    Replaced = !Temporary.empty();
    Temporary.clear();
    // The log of an earlier run of the same log that was interrupted is out of date now: a batch that redoes the
    // interrupted logs would redo this finished one. Only a log, and one that this run did not read.
    if (Replaced && !interrupted) {
        const std::string stale = Target + Interrupted_Log_Suffix;
        struct stat status {};
        if (::lstat(stale.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
            !vosk::Os_File::Was_Read(static_cast<std::uint64_t>(status.st_dev),
                                     static_cast<std::uint64_t>(status.st_ino)) &&
            Is_Earlier_Log(vosk::Decode_Os_Name(stale)))
            ::unlink(stale.c_str());
    }
    return true;
}

bool Is_Earlier_Log(const vosk::WideString& name) {
    std::string bytes;
    if (!vosk::Encode_Os_Name(name, bytes)) return false;
    const int descriptor = ::open(bytes.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return false;
    struct stat status {};
    char head[256] = {};
    ssize_t got = -1;
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) got = ::read(descriptor, head, sizeof head);
    ::close(descriptor);
    if (got < 0) return false;
    // A report without any line (no frame at that verbosity) is empty. A text report without header begins with its
    // first source's frame lines, or with the line that says what went wrong with it, or with the separator before
    // the next source.
    const std::string_view start(head, static_cast<std::size_t>(got));
    if (start.empty() || Is_Report_Start(start) || Is_Frame_Line_Start(start)) return true;
    if (start.starts_with("\n" + std::string(Separator_Width, '*') + "\n")) return true;
    const std::string_view first_line = start.substr(0, start.find('\n'));
    if (first_line.size() == start.size()) return false; // a line longer than what was read: no line of a report
    for (const char* said :
         {": cannot open: ", ": no DV stream found", ": no DV frame analysed", ": cannot be analysed from a stream",
          ": not analysed, the analysis was interrupted", ": the analysis was interrupted after ", ": not followed: "})
        if (first_line.find(said) != std::string_view::npos) return true;
    return false;
}

bool Log_Is_Input(const vosk::WideString& log_name, const std::vector<vosk::WideString>& sources) {
    std::string bytes;
    struct stat log {};
    if (!vosk::Encode_Os_Name(log_name, bytes) || ::stat(bytes.c_str(), &log) != 0) return false;
    // Whatever the library opened for the analysis: referenced and essence files, companion and side files.
    if (vosk::Os_File::Was_Read(static_cast<std::uint64_t>(log.st_dev), static_cast<std::uint64_t>(log.st_ino)))
        return true;
    for (const vosk::WideString& source : sources) {
        struct stat status {};
        bool known = false;
        if (source == u"-")
            known = ::fstat(STDIN_FILENO, &status) == 0;
        else
            known = vosk::Encode_Os_Name(source, bytes) && ::stat(bytes.c_str(), &status) == 0;
        if (known && status.st_dev == log.st_dev && status.st_ino == log.st_ino) return true;
    }
    return false;
}

std::string Compose_Failure_Line(const Frontend_Core::Source_Failure& failure) {
    return Frontend_Core::Failure_Line(failure) + "\n";
}

std::string Compose_Log_Is_Input_Line(const vosk::WideString& log_name) {
    return "trelvox: log file " + Name_For_Display(log_name) + " is an input file, not written\n";
}

std::string Compose_Log_Interrupted_Line(const vosk::WideString& log_name, bool earlier_log) {
    return "trelvox: the analysis was interrupted: its log is " + Name_For_Display(log_name) + Interrupted_Log_Suffix +
           (earlier_log ? ", " + Name_For_Display(log_name) + " is left as it was\n"
                        : ", there was no earlier " + Name_For_Display(log_name) + "\n");
}

std::string Compose_Logs_Skipped_Line(const vosk::WideString& folder, std::uint64_t count) {
    return Name_For_Display(orbicle::Url_Display_Form(folder)) + ": skipped " + std::to_string(count) +
           (count == 1 ? " log" : " logs") + " written by trelvox\n";
}

std::string Compose_Log_Not_Written_Line(const vosk::WideString& log_name, const std::string& reason) {
    return "trelvox: cannot write log file " + Name_For_Display(log_name) + ": " + reason + "\n";
}

namespace {

vosk::WideString Wide_Text(const char* utf8) {
    vosk::WideString text;
    text.Decode_Utf8(utf8);
    return text;
}

} // namespace

int Run_Trelvox(const std::vector<vosk::WideString>& arguments, const Console_Writer& console,
                const Console_Writer& error_output) {
    Frontend_Core core;
    Command_Line_State state;
    bool options_ended = false;
    for (const vosk::WideString& argument : arguments) {
        // "--" ends the options: every later argument is a name, "-hidden.dv" too.
        if (options_ended) {
            state.File_Names.push_back(argument);
            continue;
        }
        if (argument == u"--") {
            options_ended = true;
            continue;
        }
        const int result = Parse_Command_Line_Argument(core, Lower_Option_Name(argument), state, console);
        if (result >= 0) {
            for (const std::string& warning : state.Warnings)
                error_output(warning);
            return result;
        }
        if (result == Argument_Is_File_Name) state.File_Names.push_back(argument);
    }
    for (const std::string& warning : state.Warnings)
        error_output(warning);
    if (state.File_Names.empty()) {
        console(Compose_Usage_Text());
        return 0;
    }

    bool failed = false;
    // The log never replaces what is analysed: refused before anything is read.
    vosk::Os_File::Forget_Files_Read();
    const vosk::WideString& log_name = state.Log_File_Name;
    bool log_wanted = !log_name.empty();
    if (log_wanted && Log_Is_Input(log_name, state.File_Names)) {
        error_output(Compose_Log_Is_Input_Line(log_name));
        log_wanted = false;
        failed = true;
    }

    // The log being written (and that of an interrupted run of it) is no input of its own run: a folder that holds
    // it does not give it, so that the same command can be run again on that folder. Only a log, though: a file of
    // any other kind (a tape named by mistake) stays an input, and the log is refused.
    if (log_wanted) {
        vosk::WideString interrupted_log = log_name;
        interrupted_log += Wide_Text(Interrupted_Log_Suffix);
        for (const vosk::WideString& name : {log_name, interrupted_log})
            if (Is_Earlier_Log(name)) core.Analyses().Set_Option(u"Folder_Skip_File", name);
    }

    core.Prepare_Open();
    std::uint64_t opened = 0;
    for (const vosk::WideString& name : state.File_Names) {
        // The names that an interruption left keep their place in the report, said to be not analysed.
        if (orbicle::AnalysisList::Is_Interruption_Requested())
            core.Note_Not_Analysed(name);
        else
            opened += core.Open_Source(name);
    }
    const bool interrupted = core.Was_Interrupted() || orbicle::AnalysisList::Is_Interruption_Requested();
    // An interrupted analysis never replaces a log: its own goes beside it, under a name that says so.
    vosk::WideString written_log = log_name;
    if (interrupted) written_log += Wide_Text(Interrupted_Log_Suffix);
    // A folder's file, or a file that a source refers to, may be the log too.
    if (log_wanted && (Log_Is_Input(log_name, core.Analysed_Names()) ||
                       (interrupted && Log_Is_Input(written_log, core.Analysed_Names())))) {
        error_output(Compose_Log_Is_Input_Line(log_name));
        log_wanted = false;
        failed = true;
    }

    // The report is made once; each piece goes to the console and, unchanged, to the log file.
    Log_File log;
    std::string reason;
    if (log_wanted && !log.Open(log_name, reason)) {
        error_output(Compose_Log_Not_Written_Line(log_name, reason));
        log_wanted = false;
        failed = true;
    }
    Report_Sink sink([&](std::string_view piece) {
        console(Convert_For_Console(piece));
        if (log_wanted) log.Write(piece);
    });
    core.Write_Report(sink);
    sink.Finish();
    console("\n");
    // Checked again just before the log replaces anything: the writing of the report may have read files too.
    if (log_wanted && (Log_Is_Input(log_name, core.Analysed_Names()) ||
                       (interrupted && Log_Is_Input(written_log, core.Analysed_Names())))) {
        error_output(Compose_Log_Is_Input_Line(log_name));
        log_wanted = false;
        failed = true;
    }
    if (log_wanted && !log.Commit(reason, interrupted)) {
        error_output(Compose_Log_Not_Written_Line(written_log, reason));
        failed = true;
    } else if (log_wanted && interrupted && log.Was_Renamed()) {
        error_output(Compose_Log_Interrupted_Line(log_name, log.Had_Earlier_Log()));
    }

    // Every source's trouble, the interruption's included (the caller sets the interruption's exit code). The logs
    // of this command that a folder holds are counted in one line after the folder's other lines, so that a re-run
    // over a collection's logs does not bury its failures.
    const std::vector<Frontend_Core::Source_Failure> failures = core.Source_Failures();
    std::uint64_t logs = 0;
    // A folder of nothing but logs says so in a line of its own.
    bool only_logs = false;
    for (std::size_t i = 0; i < failures.size(); ++i) {
        const Frontend_Core::Source_Failure& failure = failures[i];
        if (Frontend_Core::Is_Failure(failure.Kind)) failed = true;
        if (failure.Kind == Frontend_Core::Failure_Kind::Own_Log)
            ++logs;
        else
            error_output(Compose_Failure_Line(failure));
        if (!failure.Position && failure.Kind == Frontend_Core::Failure_Kind::Cannot_Open) only_logs = true;
        // The failures of one source come one after the other.
        if (i + 1 < failures.size() && failures[i + 1].Source_Index == failure.Source_Index) continue;
        if (logs && !only_logs) error_output(Compose_Logs_Skipped_Line(core.Noted_Name(failure.Source_Index), logs));
        logs = 0;
        only_logs = false;
    }
    return failed || opened == 0 ? 1 : 0;
}

} // namespace trelvox
