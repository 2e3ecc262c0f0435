// Mutex: the re-entrant lock of VoskLib, and Mutex_Guard, which holds it for the length of a scope.
#pragma once

#include <pthread.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace vosk {

// A recursive POSIX mutex: the thread that holds it may lock it again and must unlock it as many times. The
// configuration objects rely on this, as their getters call one another under their own lock.
//
// A mutex made Released_Around_Calls and taken inside a run (Mutex_Run_Scope.h) is let go, whatever its depth, while
// the thread that holds it runs a call through Mutex_Release_Scope (a callback into the embedding program, which may
// wait for other threads that need the lock), and taken again when the call returns.
class Mutex {
public:
    enum class Kind : std::uint8_t { Plain, Released_Around_Calls };

    explicit Mutex(Kind kind = Kind::Plain);
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    // Blocks until the mutex is free or already held by the calling thread.
    void Lock();
    // Must be called by the holding thread, once per Lock.
    void Unlock();

private:
    friend class Mutex_Release_Scope;

    pthread_mutex_t Handle;
    const Kind Mode;
    // How many times the holding thread has locked it; read and written by the holder only.
    std::uint32_t Depth = 0;
};

// Locks the mutex when constructed and unlocks it when destroyed. A null pointer guards nothing.
class Mutex_Guard {
public:
    explicit Mutex_Guard(Mutex& mutex) : Locked(&mutex) { Locked->Lock(); }
    explicit Mutex_Guard(Mutex* mutex) : Locked(mutex) {
        if (Locked) Locked->Lock();
    }
    ~Mutex_Guard() {
        if (Locked) Locked->Unlock();
    }
    Mutex_Guard(const Mutex_Guard&) = delete;
    Mutex_Guard& operator=(const Mutex_Guard&) = delete;

private:
    Mutex* Locked;
};

// For its life, the calling thread holds none of the Released_Around_Calls mutexes that it took in a run and held when
// the scope began; they are taken again, each to its former depth and in the order in which the thread first took
// them, when the scope ends. What such a mutex guards may change meanwhile: the holder makes the call only where it
// is ready for that (as for a call from the callback itself); those it took outside a run it keeps.
class Mutex_Release_Scope {
public:
    Mutex_Release_Scope();
    ~Mutex_Release_Scope();
    Mutex_Release_Scope(const Mutex_Release_Scope&) = delete;
    Mutex_Release_Scope& operator=(const Mutex_Release_Scope&) = delete;

private:
    std::vector<std::pair<Mutex*, std::uint32_t>> Released;
};

} // namespace vosk
