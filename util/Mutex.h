// Mutex: the re-entrant lock of VoskLib, and Mutex_Guard, which holds it for the length of a scope.
#pragma once

#include <pthread.h>

namespace vosk {

// A recursive POSIX mutex: the thread that holds it may lock it again and must unlock it as many times. The
// configuration objects rely on this, as their getters call one another under their own lock.
class Mutex {
public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    // Blocks until the mutex is free or already held by the calling thread.
    void Lock();
    // Must be called by the holding thread, once per Lock.
    void Unlock();

private:
    pthread_mutex_t Handle;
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

} // namespace vosk
