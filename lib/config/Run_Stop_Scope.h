// Run_Stop_Scope: a stop request of an analysis reaches the analyses that run inside its run.
//
// A package or a container opens analyses of its own for its references and parts (framework/Nested_Analysis.h);
// they run on the thread of the analysis that opens them, inside its run, and their readers ask their own
// configuration for a stop. While a thread is inside the run of an analysis (or inside a call of another thread that
// its Close waits for), a stop request of that analysis counts for every analysis the thread runs meanwhile: a
// Close ends the references whatever their servers do and however many they are.
#pragma once

#include <vector>

namespace orbicle {

class Analysis_Config;

// For its life, the calling thread is inside the run of the analysis of this configuration.
class Run_Stop_Scope {
public:
    explicit Run_Stop_Scope(const Analysis_Config& config);
    ~Run_Stop_Scope();
    Run_Stop_Scope(const Run_Stop_Scope&) = delete;
    Run_Stop_Scope& operator=(const Run_Stop_Scope&) = delete;
};

// For its life, the calling thread runs a call from outside every run it is in (an event callback into the
// embedding program): what it opens there is no part of those runs and stops only when asked itself.
class Outside_Run_Scope {
public:
    Outside_Run_Scope();
    ~Outside_Run_Scope();
    Outside_Run_Scope(const Outside_Run_Scope&) = delete;
    Outside_Run_Scope& operator=(const Outside_Run_Scope&) = delete;

private:
    std::vector<const Analysis_Config*> Runs_Before;
};

// A stop was asked of the analysis of this configuration ("file_requestterminate", a Close, the process's
// interruption) or of an analysis whose run the calling thread is in. The readers' loops and the references
// helper's ask it.
bool Is_Stop_Requested(const Analysis_Config& config);

} // namespace orbicle
