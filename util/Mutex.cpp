#include "Mutex.h"

#include <algorithm>

namespace vosk {

namespace {

// The Released_Around_Calls mutexes that the calling thread holds, in the order in which it took them.
thread_local std::vector<Mutex*> Held_Releasable;

} // namespace

Mutex::Mutex(Kind kind) : Mode(kind) {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&Handle, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

Mutex::~Mutex() {
    pthread_mutex_destroy(&Handle);
}

void Mutex::Lock() {
    pthread_mutex_lock(&Handle);
    if (++Depth == 1 && Mode == Kind::Released_Around_Calls) Held_Releasable.push_back(this);
}

void Mutex::Unlock() {
    if (--Depth == 0 && Mode == Kind::Released_Around_Calls) {
        // Usually the last one taken.
        const auto held = std::find(Held_Releasable.rbegin(), Held_Releasable.rend(), this);
        if (held != Held_Releasable.rend()) Held_Releasable.erase(std::next(held).base());
    }
    pthread_mutex_unlock(&Handle);
}

Mutex_Release_Scope::Mutex_Release_Scope() {
    Released.reserve(Held_Releasable.size());
    for (Mutex* mutex : Held_Releasable)
        Released.emplace_back(mutex, mutex->Depth);
    Held_Releasable.clear();
    // The last taken first.
    for (auto released = Released.rbegin(); released != Released.rend(); ++released) {
        Mutex& mutex = *released->first;
        mutex.Depth = 0;
        for (std::uint32_t count = 0; count < released->second; ++count)
            pthread_mutex_unlock(&mutex.Handle);
    }
}

Mutex_Release_Scope::~Mutex_Release_Scope() {
    // Mutexes taken and let go during the call are gone from the list again; those held before go back in front.
    std::vector<Mutex*> taken_meanwhile = std::move(Held_Releasable);
    Held_Releasable.clear();
    for (const auto& [mutex, depth] : Released) {
        for (std::uint32_t count = 0; count < depth; ++count)
            pthread_mutex_lock(&mutex->Handle);
        mutex->Depth = depth;
        Held_Releasable.push_back(mutex);
    }
    Held_Releasable.insert(Held_Releasable.end(), taken_meanwhile.begin(), taken_meanwhile.end());
}

} // namespace vosk
