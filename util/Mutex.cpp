#include "Mutex.h"
#include "Mutex_Run_Scope.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace vosk {

namespace {

// A Released_Around_Calls mutex that the calling thread holds, and whether it took it inside a run (those are let
// go around calls).
struct Held_Mutex {
    Mutex* Held;
    bool In_Run;
};

// The Released_Around_Calls mutexes that the calling thread holds, in the order in which it took them.
thread_local std::vector<Held_Mutex> Held_Releasable;
// Depth of the calling thread's Mutex_Run_Scopes since its last Mutex_Release_Scope, and the depths that its open
// Mutex_Release_Scopes put aside.
thread_local std::uint32_t Run_Depth = 0;
thread_local std::vector<std::uint32_t> Run_Depths_Aside;

// The mutexes let go around a call and not taken back yet (once per scope that let one go), and their number, read
// first without the lock.
std::mutex Let_Go_Lock;
std::vector<const Mutex*> Let_Go;
std::atomic<std::size_t> Let_Go_Count{0};

void Mark_Let_Go(const Mutex* mutex) {
    const std::lock_guard<std::mutex> guard(Let_Go_Lock);
    Let_Go.push_back(mutex);
    Let_Go_Count.store(Let_Go.size(), std::memory_order_release);
}

void Unmark_Let_Go(const Mutex* mutex) {
    const std::lock_guard<std::mutex> guard(Let_Go_Lock);
    const auto found = std::find(Let_Go.begin(), Let_Go.end(), mutex);
    if (found != Let_Go.end()) Let_Go.erase(found);
    Let_Go_Count.store(Let_Go.size(), std::memory_order_release);
}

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
    if (++Depth == 1 && Mode == Kind::Released_Around_Calls) Held_Releasable.push_back({this, Run_Depth != 0});
}

void Mutex::Unlock() {
    if (--Depth == 0 && Mode == Kind::Released_Around_Calls) {
        // Usually the last one taken.
        const auto held = std::find_if(Held_Releasable.rbegin(), Held_Releasable.rend(),
                                       [this](const Held_Mutex& entry) { return entry.Held == this; });
        if (held != Held_Releasable.rend()) Held_Releasable.erase(std::next(held).base());
    }
    pthread_mutex_unlock(&Handle);
}

Mutex_Run_Scope::Mutex_Run_Scope() {
    ++Run_Depth;
}

Mutex_Run_Scope::~Mutex_Run_Scope() {
    --Run_Depth;
}

bool Is_Let_Go_Around_Call(const Mutex& mutex) {
    if (Let_Go_Count.load(std::memory_order_acquire) == 0) return false;
    const std::lock_guard<std::mutex> guard(Let_Go_Lock);
    return std::find(Let_Go.begin(), Let_Go.end(), &mutex) != Let_Go.end();
}

Mutex_Release_Scope::Mutex_Release_Scope() {
    // The call is no part of the run: what it takes stays held through its own calls.
    Run_Depths_Aside.push_back(Run_Depth);
    Run_Depth = 0;
    std::vector<Held_Mutex> kept;
    for (const Held_Mutex& entry : Held_Releasable) {
        if (entry.In_Run)
            Released.emplace_back(entry.Held, entry.Held->Depth);
        else
            kept.push_back(entry);
    }
    Held_Releasable = std::move(kept);
    // The last taken first.
    for (auto released = Released.rbegin(); released != Released.rend(); ++released) {
        Mutex& mutex = *released->first;
        mutex.Depth = 0;
        // Marked while still held: a thread that takes it next sees the mark.
        Mark_Let_Go(&mutex);
        for (std::uint32_t count = 0; count < released->second; ++count)
            pthread_mutex_unlock(&mutex.Handle);
    }
}

Mutex_Release_Scope::~Mutex_Release_Scope() {
    // Mutexes taken and let go during the call are gone from the list again; those let go before go back in front.
    std::vector<Held_Mutex> held_meanwhile = std::move(Held_Releasable);
    Held_Releasable.clear();
    for (const auto& [mutex, depth] : Released) {
        for (std::uint32_t count = 0; count < depth; ++count)
            pthread_mutex_lock(&mutex->Handle);
        mutex->Depth = depth;
        Unmark_Let_Go(mutex);
        Held_Releasable.push_back({mutex, true});
    }
    Held_Releasable.insert(Held_Releasable.end(), held_meanwhile.begin(), held_meanwhile.end());
    Run_Depth = Run_Depths_Aside.back();
    Run_Depths_Aside.pop_back();
}

} // namespace vosk
