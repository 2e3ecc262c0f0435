// Thread: base class of the objects that run their work on a system thread of their own (the list
// implementation, the per-file analysis, the standard-input reader).
#pragma once

#include "Mutex.h"

#include <atomic>
#include <cstdint>
#include <pthread.h>

namespace vosk {

// The life of a Thread. No other value occurs.
enum class Thread_State : int32_t {
    Ready = 0,
    Running = 1,
    Stop_Requested = 3,
    Finished = 4,
};

// A thread is never killed. It is stopped cooperatively: the owner asks for a stop, the body polls
// Is_Stop_Requested between units of work and returns early, and the owner waits until Is_Finished. The
// object owns at most one POSIX thread at a time; it is joined (its resources released) by Terminate_Forcibly,
// by Restart and by the destructor.
class Thread {
public:
    // Results of Start, Restart, Request_Stop and Terminate_Forcibly.
    static constexpr int32_t Result_Done = 0;
    static constexpr int32_t Result_Not_Running = 1; // Request_Stop on a thread that is not running
    static constexpr int32_t Result_Wrong_State = 2; // Start or Restart while running, stopping or finished
    static constexpr int32_t Result_Refused = 3;     // the system could not create the thread

    Thread();
    // Owners stop the thread first. Should a body still run, the destructor asks it to stop and waits for it
    // rather than leave it running on a destroyed object. Must not be called from the object's own body.
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // From Ready only: creates the system thread that runs Run_Body and sets Running.
    int32_t Start();
    // From Finished or Ready: starts the body again; otherwise Result_Wrong_State.
    int32_t Restart();
    // From Running: sets Stop_Requested and returns Result_Done; otherwise changes nothing.
    int32_t Request_Stop();
    // The forced end of an analysis: asks a running body to stop and waits until it has returned, releases the
    // system thread and sets Finished. A thread that was never started becomes Finished at once. Called from the
    // body itself, it only asks for the stop (a thread cannot wait for itself). Returns Result_Done.
    int32_t Terminate_Forcibly();

    // Lock-free reads, for polling.
    bool Is_Running() const { return State.load() == Thread_State::Running; }
    bool Is_Stop_Requested() const { return State.load() == Thread_State::Stop_Requested; }
    bool Is_Finished() const { return State.load() == Thread_State::Finished; }

    static void Sleep_For(uint64_t milliseconds);
    static void Yield_Time_Slice();

protected:
    // The work, run on the new thread without the object's lock held. The base does nothing.
    virtual void Run_Body();

private:
    static void* Thread_Start_Routine(void* object);
    int32_t Start_Locked();
    // Takes the system thread away from the object so that the caller can join it outside the lock.
    bool Claim_Handle_Locked(pthread_t& handle);

    pthread_t Handle{};
    bool Has_Handle = false;
    std::atomic<Thread_State> State{Thread_State::Ready};
    Mutex Lock;
};

} // namespace vosk
