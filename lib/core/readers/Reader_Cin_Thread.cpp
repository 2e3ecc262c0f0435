#include "core/readers/Reader_Cin_Thread.h"

#include "config/Global_Config.h"
#include "core/Orbicle_Internal.h"
#include "framework/File__Analyze.h"

#include "Mutex.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <limits>
#include <set>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace orbicle {

namespace {

// Raised by the SIGINT handler; read by every reading thread. Lock-free, so the handler may write it.
std::atomic<bool> Break_Requested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// The handler that was in place before ours; written only while ours is not installed.
struct sigaction Previous_Break_Action {};

// Ctrl+C while standard input is read: only a flag, then the previous handler comes back (sigaction is
// async-signal-safe), so that a second Ctrl+C ends the process as usual.
extern "C" void Console_Break_Handler(int) {
    Break_Requested.store(true);
    sigaction(SIGINT, &Previous_Break_Action, nullptr);
}

// The readers of standard input that exist, and whether our handler was installed for them.
struct Stdin_Reader_Registry {
    vosk::Mutex Lock; // Running_Stdin_Readers_Lock
    std::set<const Reader_Cin_Thread*> Running_Stdin_Readers;
    bool Handler_Installed = false;
};

Stdin_Reader_Registry& Registry() {
    static Stdin_Reader_Registry registry;
    return registry;
}

void Join_Registry(const Reader_Cin_Thread* reader) {
    Stdin_Reader_Registry& registry = Registry();
    vosk::Mutex_Guard guard(registry.Lock);
    // A Ctrl+C that ended earlier readings does not end this one.
    if (registry.Running_Stdin_Readers.empty()) Break_Requested.store(false);
    if (registry.Running_Stdin_Readers.empty() && Global_Config::Instance().Get_AcceptSignals()) {
        struct sigaction action {};
        action.sa_handler = &Console_Break_Handler;
        sigemptyset(&action.sa_mask);
        // No SA_RESTART: a system call that the signal interrupts returns, and every wait here looks again.
        action.sa_flags = 0;
        if (sigaction(SIGINT, &action, &Previous_Break_Action) == 0) registry.Handler_Installed = true;
    }
    registry.Running_Stdin_Readers.insert(reader);
}

void Leave_Registry(const Reader_Cin_Thread* reader) {
    Stdin_Reader_Registry& registry = Registry();
    vosk::Mutex_Guard guard(registry.Lock);
    registry.Running_Stdin_Readers.erase(reader);
    if (registry.Running_Stdin_Readers.empty() && registry.Handler_Installed) {
        // The handler may have put the previous one back already; doing it again changes nothing.
        sigaction(SIGINT, &Previous_Break_Action, nullptr);
        registry.Handler_Installed = false;
    }
}

std::int64_t Steady_Now_Ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

Reader_Cin_Thread::Reader_Cin_Thread(int input) : Input(input) {
    for (std::size_t index = 0; index < Buffers.size(); ++index) {
        Buffers[index] = std::make_unique_for_overwrite<std::uint8_t[]>(Chunk_Size);
        Buffer_Fill[index].store(0);
    }
    Join_Registry(this);
}

Reader_Cin_Thread::~Reader_Cin_Thread() {
    Stop_At_Once();
    Leave_Registry(this);
}

std::int64_t Reader_Cin_Thread::Timeout_Limit_Ms(std::int64_t seconds) {
    if (seconds < 0 || seconds > std::numeric_limits<std::int64_t>::max() / 1000) return -1;
    return seconds * 1000;
}

std::uint64_t Reader_Cin_Thread::Take_Ticket() {
    std::lock_guard<std::mutex> guard(Wake_Lock);
    return Wake_Count;
}

void Reader_Cin_Thread::Notify() {
    {
        std::lock_guard<std::mutex> guard(Wake_Lock);
        ++Wake_Count;
    }
    Wake.notify_all();
}

void Reader_Cin_Thread::Wait_Briefly(std::uint64_t ticket) {
    std::unique_lock<std::mutex> guard(Wake_Lock);
    Wake.wait_for(guard, std::chrono::milliseconds(Poll_Interval_Ms), [&] { return Wake_Count != ticket; });
}

void Reader_Cin_Thread::Stop_At_Once() {
    Abandoned.store(true);
    Notify();
    // Cooperative: the reading thread sees the flag within Poll_Interval_Ms and returns; this joins it.
    Terminate_Forcibly();
}

void Reader_Cin_Thread::Run_Body() {
    Run_Reading();
}

void Reader_Cin_Thread::Run_Reading() {
    const auto must_stop = [this] { return Is_Stop_Requested() || Abandoned.load() || Break_Requested.load(); };

    while (!must_stop()) {
        const std::uint8_t index = Reading_Index;
        const std::uint64_t fill = Buffer_Fill[index].load(std::memory_order_acquire);
        if (fill == Chunk_Size) {
            // Handed over and not yet taken: go on once the analysis has fed it.
            const std::uint64_t ticket = Take_Ticket();
            if (Buffer_Fill[index].load(std::memory_order_acquire) != 0 && !must_stop()) Wait_Briefly(ticket);
            continue;
        }

        pollfd request{Input, POLLIN, 0};
        const int ready = poll(&request, 1, Poll_Interval_Ms);
        if (ready < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            break;
        }
        if (ready == 0) continue;
        // Readable, at its end, or in error: read tells which. Never more than the buffer's room, so every
        // buffer handed over but the last is exactly Chunk_Size bytes.
        const ssize_t count = read(Input, Buffers[index].get() + fill, Chunk_Size - fill);
        if (count < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            break; // a read error ends the input like its end
        }
        if (count == 0) break; // end of input
        Last_Arrival_Ms.store(Steady_Now_Ms());
        const std::uint64_t filled = fill + static_cast<std::uint64_t>(count);
        Buffer_Fill[index].store(filled, std::memory_order_release);
        if (filled == Chunk_Size) {
            // The switch is decided here, not when the count is next looked at: by then the analysis may have
            // fed the buffer and set its count back to 0, and the next bytes would go behind the ones it waits for.
            Reading_Index = index ^ 1;
            Notify();
        }
    }

    // No byte is written any more: the partial buffer may go.
    Input_Ended.store(true, std::memory_order_release);
    Request_Stop();
    Notify();
    // Stay until the analysis has taken every filled buffer, so that it feeds them all before the thread ends.
    for (;;) {
        const std::uint64_t ticket = Take_Ticket();
        if (Abandoned.load() || (Buffer_Fill[0].load(std::memory_order_acquire) == 0 &&
                                 Buffer_Fill[1].load(std::memory_order_acquire) == 0))
            break;
        Wait_Briefly(ticket);
    }
}

void Reader_Cin_Thread::Feed_All(const Feed_Function& feed, std::int64_t timeout_ms, const Stop_Query& stop_requested) {
    if (!Is_Running() && !Is_Stop_Requested() && !Is_Finished() && Start() != Result_Done) return;

    bool stop_asked = false;
    const auto ask_stop = [&] {
        if (stop_asked) return;
        stop_asked = true;
        Request_Stop();
        Notify();
    };

    while (!Is_Finished()) {
        const std::uint64_t ticket = Take_Ticket();
        const std::uint8_t index = Feeding_Index;
        const std::uint64_t fill = Buffer_Fill[index].load(std::memory_order_acquire);
        if (fill == 0 || (fill < Chunk_Size && !Input_Ended.load(std::memory_order_acquire))) {
            // Nothing to feed yet. A stop request of the analysis is honoured while waiting too, and the
            // timeout counts from the last byte that arrived: both end the input, and what was read is still fed.
            if (stop_requested && stop_requested()) ask_stop();
            const std::int64_t last = Last_Arrival_Ms.load();
            if (timeout_ms >= 0 && last >= 0 && Steady_Now_Ms() - last >= timeout_ms) ask_stop();
            Wait_Briefly(ticket);
            continue;
        }

        const std::uint32_t status = feed(Buffers[index].get(), fill);
        Buffer_Fill[index].store(0, std::memory_order_release);
        Feeding_Index = index ^ 1;
        Notify();
        if (status & File__Analyze::Status_Finished) {
            // The parser wants nothing more.
            Stop_At_Once();
            break;
        }
        if (stop_requested && stop_requested()) ask_stop();
    }
}

bool Reader_Cin_Thread::Read_Standard_Input(Orbicle_Internal& analysis) {
    return Read_Stream(analysis, STDIN_FILENO, vosk::WideString());
}

bool Reader_Cin_Thread::Read_Stream(Orbicle_Internal& analysis, int descriptor, const vosk::WideString& name) {
    // A process without standard input (closed descriptor) has nothing to read.
    if (fcntl(descriptor, F_GETFL) == -1) return false;

    Reader_Cin_Thread reader(descriptor);
    if (reader.Start() != Result_Done) return false;
    // A named stream is announced with its name, as a file is; standard input is announced by the feeding.
    if (!name.empty()) analysis.Send_File_Start_Event(No_Value, &name);
    analysis.Start_Buffer_Feed(No_Value, name);
    const std::int64_t limit = Timeout_Limit_Ms(Global_Config::Instance().Get_TimeOut());
    reader.Feed_All(
        [&analysis](const std::uint8_t* data, std::uint64_t size) { return analysis.Feed_Buffer(data, size); }, limit,
        [&analysis] { return analysis.Config.Is_Terminate_Requested() || analysis.Is_Stop_Requested(); });
    analysis.Finish_Buffer_Feed();
    return true;
}

} // namespace orbicle
