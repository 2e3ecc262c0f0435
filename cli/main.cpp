// trelvox: frame-by-frame analysis of DV transfers.
#include "Command_Line.h"

#include "core/AnalysisList.h"

#include "Os_File.h"

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The signal that stopped the run (SIGINT, SIGTERM or SIGHUP), 0 while none came.
volatile std::sig_atomic_t Stopping_Signal = 0;

// The first SIGINT, SIGTERM or SIGHUP (the terminal or ssh session of the run closed) asks every analysis to stop:
// what was analysed is still reported and logged. A second one ends the process at once, by the signal's default action
// (the signal is blocked while this runs, so the raised one comes as soon as it returns).
extern "C" void Stop_On_Signal(int signal_number) {
    if (Stopping_Signal != 0) {
        struct sigaction default_action {};
        default_action.sa_handler = SIG_DFL;
        sigemptyset(&default_action.sa_mask);
        sigaction(signal_number, &default_action, nullptr);
        raise(signal_number);
        return;
    }
    Stopping_Signal = signal_number;
    orbicle::AnalysisList::Request_Interruption();
}

void Install_Signal_Handlers() {
    struct sigaction action {};
    action.sa_handler = &Stop_On_Signal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a wait that the signal interrupts (a named pipe without writer) gives up.
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // Not when the run was started to ignore it (nohup): it goes on then, as asked.
    struct sigaction hangup {};
    if (sigaction(SIGHUP, nullptr, &hangup) == 0 && hangup.sa_handler != SIG_IGN) sigaction(SIGHUP, &action, nullptr);
    // A console pipe that closes early (trelvox ... | head) makes writes to it fail instead of ending the process,
    // so that the log file is still written; the run then ends quietly with the code of a closed pipe.
    std::signal(SIGPIPE, SIG_IGN);
}

} // namespace

int main(int argc, char** argv) {
    // Arguments, file names and the console all use the character set of the user's locale.
    std::setlocale(LC_ALL, "");
    Install_Signal_Handlers();
    std::vector<vosk::WideString> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(vosk::Decode_Os_Name(argv[i])); // names keep their exact bytes

    int console_error = 0;
    bool console_closed = false;
    int code = trelvox::Run_Trelvox(
        arguments,
        [&console_error, &console_closed](std::string_view bytes) {
            // A reader that has gone (trelvox ... | head) wants no more: the rest is not written, and nothing is
            // said of it.
            if (console_closed) return;
            if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size()) return;
            if (errno == EPIPE)
                console_closed = true;
            else if (!console_error)
                console_error = errno ? errno : EIO;
        },
        [](std::string_view bytes) {
            // The report comes first wherever both outputs go.
            std::fflush(stdout);
            std::fwrite(bytes.data(), 1, bytes.size(), stderr);
        });
    if (!console_closed && (std::fflush(stdout) != 0 || std::ferror(stdout))) {
        if (errno == EPIPE)
            console_closed = true;
        else if (!console_error)
            console_error = errno ? errno : EIO;
    }
    if (console_error && !console_closed) {
        const std::string line =
            std::string("trelvox: cannot write the report to standard output: ") + std::strerror(console_error) + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
        if (code == 0) code = 1;
    }
    // The code of a program that a closed pipe ended (128 + SIGPIPE), which shells and pipelines expect.
    if (console_closed) code = trelvox::Console_Closed_Exit_Code;
    // A stopped run ends with the code of the signal that stopped it (128 + its number).
    if (Stopping_Signal != 0) code = 128 + Stopping_Signal;
    return code;
}
