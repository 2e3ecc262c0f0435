// Mutex_Run_Scope: which of the Released_Around_Calls mutexes (Mutex.h) a Mutex_Release_Scope lets go.
//
// A thread lets go, around a call into the embedding program, only the mutexes it took inside a run: the work that
// those mutexes guard runs on that thread, and it is ready for what the mutexes guard to change meanwhile. A thread
// that came in from outside that work (a call of another thread into it: a seek, an option, a field query) keeps
// the mutexes it took through such a call: the work must not go on and free what that thread is in.
#pragma once

#include "Mutex.h"

namespace vosk {

// For its life, the Released_Around_Calls mutexes that the calling thread takes first are the ones of the work it
// runs: a Mutex_Release_Scope lets them go. Scopes nest; a Mutex_Release_Scope ends the run for its own life (the
// call it makes comes from outside that work).
class Mutex_Run_Scope {
public:
    Mutex_Run_Scope();
    ~Mutex_Run_Scope();
    Mutex_Run_Scope(const Mutex_Run_Scope&) = delete;
    Mutex_Run_Scope& operator=(const Mutex_Run_Scope&) = delete;
};

// A thread let the mutex go for a call (Mutex_Release_Scope) and has not taken it back yet: what it guards is in the
// middle of that thread's work. Asked by a thread that holds the mutex, which must then leave that work as it is.
bool Is_Let_Go_Around_Call(const Mutex& mutex);

} // namespace vosk
