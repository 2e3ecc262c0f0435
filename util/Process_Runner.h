// Running an external program and reading what it prints. The program is looked up along PATH only and started
// with an argument vector (never through a shell), under a time limit and with a bound on the text read back.
#pragma once

#include "WideString.h"
#include "WideStringList.h"

#include <cstddef>
#include <cstdint>

namespace vosk {

// Answer of Run_Process_Capture when the program could not be run or its exit code cannot be read.
inline constexpr uint32_t Process_Failed = 0xFFFFFFFF;

struct Process_Limits {
    // Counted from the start of the program; past it the program is killed and the run fails.
    uint64_t Time_Limit_Milliseconds = 60000;
    // Per captured stream: only the last bytes up to this count are kept; the rest is read and dropped, so that
    // the program never waits on a full pipe.
    size_t Max_Output_Bytes = 4 << 20;
};

// The full path of the first candidate name that names a regular, executable file in a folder of PATH, the
// candidates taken in order and, for each, the folders in PATH order. Only absolute folders of PATH are searched
// (an empty or relative entry would name the current folder), and a candidate must be a plain file name. The
// empty text when none is found.
WideString Find_Executable(const WideStringList& candidates);

// One argument as the Windows command-line splitting takes it back whole: unchanged when it is not empty and holds
// no blank, line feed, vertical tab or double quote; otherwise between double quotes, with each run of backslashes
// before a double quote doubled plus one (then the quote), a run at the end doubled, other runs as they are. The
// runner itself passes an argument vector and never builds a command line from it.
WideString Quote_Command_Argument(const WideString& argument);

// Runs the program with the arguments and waits for its end. A program name without "/" is looked up with
// Find_Executable; a path is taken as given. Standard input reads as empty; each standard stream that the caller
// asks for is captured, decoded from UTF-8 (bytes that are not UTF-8 are read in the locale's character set) and
// appended to the given text; a stream not asked for is discarded. Both streams are read at once, so a program
// that fills one while the other is open never blocks. Returns the exit code, or Process_Failed (and the texts
// unchanged) when the program cannot be found or started or an argument cannot be written in the locale's
// character set; Process_Failed with what was captured appended when the program is killed by the time limit or
// ends by a signal.
uint32_t Run_Process_Capture(const WideString& program, const WideStringList& arguments,
                             WideString* standard_output = nullptr, WideString* standard_error = nullptr,
                             const Process_Limits& limits = Process_Limits());

} // namespace vosk
