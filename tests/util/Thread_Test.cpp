#include "Mutex.h"
#include "Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace thread_test {

using vosk::Mutex;
using vosk::Mutex_Guard;
using vosk::Thread;

namespace {

// Works until a stop is asked for, then records that it returned.
class Polling_Thread : public Thread {
public:
    std::atomic<int> Runs{0};
    std::atomic<bool> Returned{false};

protected:
    void Run_Body() override {
        Returned = false;
        ++Runs;
        while (!Is_Stop_Requested())
            Sleep_For(1);
        Returned = true;
    }
};

void Wait_Until_Finished(const Thread& thread) {
    while (!thread.Is_Finished())
        Thread::Yield_Time_Slice();
}

void Wait_Until_Runs(const Polling_Thread& thread, int runs) {
    while (thread.Runs.load() < runs)
        Thread::Yield_Time_Slice();
}

} // namespace

TEST(Thread, StartOnRunningOrFinishedThreadAnswersWrongState) {
    Polling_Thread thread;
    ASSERT_EQ(thread.Start(), Thread::Result_Done);
    EXPECT_TRUE(thread.Is_Running());
    EXPECT_EQ(thread.Start(), Thread::Result_Wrong_State);
    EXPECT_EQ(thread.Restart(), Thread::Result_Wrong_State);

    EXPECT_EQ(thread.Request_Stop(), Thread::Result_Done);
    EXPECT_EQ(thread.Start(), Thread::Result_Wrong_State); // stop requested
    Wait_Until_Finished(thread);
    EXPECT_TRUE(thread.Returned);
    EXPECT_EQ(thread.Start(), Thread::Result_Wrong_State);

    // A finished thread runs again through Restart.
    ASSERT_EQ(thread.Restart(), Thread::Result_Done);
    Wait_Until_Runs(thread, 2);
    EXPECT_EQ(thread.Request_Stop(), Thread::Result_Done);
    Wait_Until_Finished(thread);
    EXPECT_EQ(thread.Runs, 2);
}

TEST(Thread, StopRequestOnThreadNotRunningChangesNothing) {
    Polling_Thread thread;
    EXPECT_EQ(thread.Request_Stop(), Thread::Result_Not_Running);
    EXPECT_FALSE(thread.Is_Running() || thread.Is_Stop_Requested() || thread.Is_Finished());
    EXPECT_EQ(thread.Start(), Thread::Result_Done); // still ready

    thread.Request_Stop();
    Wait_Until_Finished(thread);
    EXPECT_EQ(thread.Request_Stop(), Thread::Result_Not_Running);
    EXPECT_TRUE(thread.Is_Finished());
}

TEST(Thread, BaseBodyReturnsAndFinishes) {
    Thread thread;
    ASSERT_EQ(thread.Start(), Thread::Result_Done);
    Wait_Until_Finished(thread);
    // No system thread is left behind: a restart is allowed and finishes again.
    EXPECT_EQ(thread.Restart(), Thread::Result_Done);
    Wait_Until_Finished(thread);
}

TEST(Thread, ForcedStopOfNeverStartedThreadFinishesIt) {
    Polling_Thread thread;
    EXPECT_EQ(thread.Terminate_Forcibly(), Thread::Result_Done);
    EXPECT_TRUE(thread.Is_Finished());
    EXPECT_EQ(thread.Start(), Thread::Result_Wrong_State);
    EXPECT_EQ(thread.Runs, 0);
    // Restart needs a thread without a system thread: it proves none is held.
    ASSERT_EQ(thread.Restart(), Thread::Result_Done);
    EXPECT_EQ(thread.Terminate_Forcibly(), Thread::Result_Done);
    EXPECT_TRUE(thread.Is_Finished());
}

TEST(Thread, ForcedStopWaitsForTheBodyToReturn) {
    Polling_Thread thread;
    ASSERT_EQ(thread.Start(), Thread::Result_Done);
    Wait_Until_Runs(thread, 1);
    EXPECT_EQ(thread.Terminate_Forcibly(), Thread::Result_Done);
    // Nothing was killed: the body saw the request and returned before the call came back.
    EXPECT_TRUE(thread.Returned);
    EXPECT_TRUE(thread.Is_Finished());
    EXPECT_EQ(thread.Terminate_Forcibly(), Thread::Result_Done);
    EXPECT_TRUE(thread.Is_Finished());
    EXPECT_EQ(thread.Restart(), Thread::Result_Done);
    Wait_Until_Runs(thread, 2);
    thread.Terminate_Forcibly();
    EXPECT_EQ(thread.Runs, 2);
}

TEST(Thread, ForcedStopFromTwoOwnersAtOnce) {
    Polling_Thread thread;
    ASSERT_EQ(thread.Start(), Thread::Result_Done);
    Wait_Until_Runs(thread, 1);
    std::thread other([&thread] { thread.Terminate_Forcibly(); });
    thread.Terminate_Forcibly();
    other.join();
    EXPECT_TRUE(thread.Is_Finished());
    EXPECT_TRUE(thread.Returned);
}

TEST(Thread, DestroyingARunningThreadStopsAndWaitsForIt) {
    // The body touches nothing of the derived object, which is destroyed first.
    std::atomic<bool> started{false};
    std::atomic<bool> returned{false};
    struct Body : Thread {
        std::atomic<bool>& Started;
        std::atomic<bool>& Returned;
        Body(std::atomic<bool>& started, std::atomic<bool>& returned) : Started(started), Returned(returned) {}
        void Run_Body() override {
            std::atomic<bool>& done = Returned;
            Started = true;
            while (!Is_Stop_Requested())
                Sleep_For(1);
            done = true;
        }
    };
    {
        Body thread(started, returned);
        ASSERT_EQ(thread.Start(), Thread::Result_Done);
        while (!started)
            Thread::Yield_Time_Slice();
    }
    EXPECT_TRUE(returned);
}

TEST(Mutex, LockedTwiceByOneThreadIsHeldUntilTwoUnlocks) {
    Mutex mutex;
    std::atomic<bool> acquired{false};
    mutex.Lock();
    {
        Mutex_Guard again(mutex); // re-entry must not dead-lock
    }
    mutex.Lock();
    std::thread other([&] {
        Mutex_Guard guard(mutex);
        acquired = true;
    });
    mutex.Unlock();
    // Held once more: the other thread must still be waiting. (A wrong release would be seen here with high
    // probability; a right one never fails.)
    Thread::Sleep_For(50);
    EXPECT_FALSE(acquired);
    mutex.Unlock();
    other.join();
    EXPECT_TRUE(acquired);
}

TEST(Mutex, GuardOfNullGuardsNothing) {
    Mutex_Guard guard(static_cast<Mutex*>(nullptr));
    SUCCEED();
}

} // namespace thread_test
