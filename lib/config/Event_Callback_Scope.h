// Event_Callback_Scope: marks the calling thread as running an event callback of the embedding program.
//
// The callbacks run synchronously on the thread that sends the event, inside the analysis that sends it (its reader
// and parser on the stack). For the length of the callback the thread lets go of the locks of the analyses it runs
// and of their configurations (the Released_Around_Calls mutexes taken in its runs), so that the callback may call
// any list, also one whose own callbacks, on other threads, call the list of this analysis; they are taken again when
// it returns. A thread that came into an analysis through a call of another thread's run (a seek, an option, a
// field query) keeps that analysis's locks: the run must not go on and free what that thread is in. A call of the
// list interface made from a callback must not wait for that analysis, stop it under its own feet or delete it: the
// list asks In_Event_Callback and defers such work to a thread that is not inside a callback (see
// core/AnalysisList.h). What the callback opens is no part of the runs it is in: their stop requests do not reach it.
#pragma once

#include "config/Run_Stop_Scope.h"

#include "Mutex.h"

#include <cstdint>

namespace orbicle {

class Event_Callback_Scope {
public:
    Event_Callback_Scope() { ++Depth; }
    ~Event_Callback_Scope() { --Depth; }
    Event_Callback_Scope(const Event_Callback_Scope&) = delete;
    Event_Callback_Scope& operator=(const Event_Callback_Scope&) = delete;

    // True while the calling thread is inside a callback (at any depth: a callback may cause events itself).
    static bool In_Event_Callback() noexcept { return Depth != 0; }

private:
    static inline thread_local std::uint32_t Depth = 0;
    vosk::Mutex_Release_Scope Released;
    Outside_Run_Scope Outside;
};

} // namespace orbicle
