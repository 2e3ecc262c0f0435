#include "Thread.h"

#include <chrono>
#include <thread>

namespace vosk {

Thread::Thread() = default;

Thread::~Thread() {
    pthread_t handle;
    bool joinable;
    {
        Mutex_Guard guard(Lock);
        if (State.load() == Thread_State::Running) State.store(Thread_State::Stop_Requested);
        joinable = Claim_Handle_Locked(handle);
    }
    if (joinable) pthread_join(handle, nullptr);
}

void* Thread::Thread_Start_Routine(void* object) {
    Thread* self = static_cast<Thread*>(object);
    try {
        self->Run_Body();
    } catch (...) {
        // A body that fails ends like one that returns: the owner waits for Finished.
    }
    Mutex_Guard guard(self->Lock);
    Thread_State state = self->State.load();
    if (state == Thread_State::Running || state == Thread_State::Stop_Requested)
        self->State.store(Thread_State::Finished);
    return nullptr;
}

int32_t Thread::Start_Locked() {
    if (State.load() != Thread_State::Ready || Has_Handle) return Result_Wrong_State;
    // Running before the body can look at it, so that a quick body never sees Ready.
    State.store(Thread_State::Running);
    pthread_t handle;
    if (pthread_create(&handle, nullptr, &Thread_Start_Routine, this) != 0) {
        State.store(Thread_State::Ready);
        return Result_Refused;
    }
    Handle = handle;
    Has_Handle = true;
    return Result_Done;
}

bool Thread::Claim_Handle_Locked(pthread_t& handle) {
    if (!Has_Handle) return false;
    handle = Handle;
    Has_Handle = false;
    if (pthread_equal(handle, pthread_self())) {
        // Called from the body: nobody else will join this thread, so let the system release it at its end.
        pthread_detach(handle);
        return false;
    }
    return true;
}

int32_t Thread::Start() {
    Mutex_Guard guard(Lock);
    return Start_Locked();
}

int32_t Thread::Restart() {
    Mutex_Guard guard(Lock);
    Thread_State state = State.load();
    if (state == Thread_State::Finished) {
        // The previous body has set Finished under this lock, so its thread only has to return: joining is short.
        pthread_t handle;
        if (Claim_Handle_Locked(handle)) pthread_join(handle, nullptr);
        State.store(Thread_State::Ready);
    } else if (state != Thread_State::Ready) {
        return Result_Wrong_State;
    }
    return Start_Locked();
}

int32_t Thread::Request_Stop() {
    Mutex_Guard guard(Lock);
    if (State.load() != Thread_State::Running) return Result_Not_Running;
    State.store(Thread_State::Stop_Requested);
    return Result_Done;
}

int32_t Thread::Terminate_Forcibly() {
    pthread_t handle;
    bool joinable;
    {
        Mutex_Guard guard(Lock);
        Thread_State state = State.load();
        if (state == Thread_State::Ready) {
            State.store(Thread_State::Finished);
            return Result_Done;
        }
        if (state == Thread_State::Running) State.store(Thread_State::Stop_Requested);
        if (Has_Handle && pthread_equal(Handle, pthread_self())) return Result_Done;
        joinable = Claim_Handle_Locked(handle);
    }
    if (joinable) {
        // The body sees the request and returns; its last step, which takes the lock (free here), sets Finished.
        pthread_join(handle, nullptr);
    } else {
        // Another caller is joining the thread: wait for the body to end there.
        while (!Is_Finished())
            Yield_Time_Slice();
    }
    return Result_Done;
}

void Thread::Sleep_For(uint64_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void Thread::Yield_Time_Slice() {
    std::this_thread::yield();
}

void Thread::Run_Body() {}

} // namespace vosk
