// Reader_Cin_Thread: reads the process's standard input on a thread of its own into two 64 KiB buffers used in
// turn, while the analysis hands each full buffer (and the last, partial one) to its parser. Parsers thus see
// 64 KiB blocks whatever the pipe delivers.
//
// The reading thread is never killed. It waits for input with poll() and a short timeout, so that it sees a stop
// request, the end of the analysis or Ctrl+C within Poll_Interval_Ms. While at least one reader exists and the
// option "acceptsignals" is on, a SIGINT handler is installed that only raises a flag (and puts the previous
// handler back, so that a second Ctrl+C acts as usual); a reader that sees the flag ends its input as at the end
// of the stream, and the analysis completes with what was read. The previous handler is restored when the last
// reader goes.
#pragma once

#include "Thread.h"
#include "WideString.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace orbicle {

class Orbicle_Internal;

class Reader_Cin_Thread : public vosk::Thread {
public:
    // Size of each of the two buffers, and of every block fed but the last.
    static constexpr std::uint64_t Chunk_Size = 0x10000;
    // Longest time either side sleeps before it looks again at the stop requests and the clock.
    static constexpr int Poll_Interval_Ms = 20;

    // Hands one buffer to the parser; answers the parser's status word.
    using Feed_Function = std::function<std::uint32_t(const std::uint8_t* data, std::uint64_t size)>;
    // True when the analysis asks the reading to end (the data read so far is still fed).
    using Stop_Query = std::function<bool()>;

    // A reader of the descriptor (standard input unless a caller gives another); joins the set of running
    // standard-input readers, which installs the SIGINT handler when it is the first and "acceptsignals" is on.
    explicit Reader_Cin_Thread(int input = 0);
    // Stops and joins the reading thread, then leaves the set (restoring the previous SIGINT handler when it was
    // the last). The descriptor is not closed.
    ~Reader_Cin_Thread() override;

    // The standard-input road of an analysis: starts the reading thread, begins the buffer feeding without size
    // or name (the probe-all or the forced parser), feeds every block until the input ends, the parser has
    // finished, no data arrived for the "timeout" option's time, the analysis is asked to stop or Ctrl+C is
    // pressed, then ends the feeding. False, with nothing read, when there is no standard input to read.
    static bool Read_Standard_Input(Orbicle_Internal& analysis);
    // The same road for another stream that the caller opened (a named pipe, a character device): its data is
    // fed under the source's name. The descriptor is not closed.
    static bool Read_Stream(Orbicle_Internal& analysis, int descriptor, const vosk::WideString& name);

    // The feeding loop, on the caller's thread: starts the reading thread when it is not started yet and hands
    // every filled buffer to feed, full ones as they fill and the last partial one once reading has ended.
    // Reading ends at the end of the input; when feed answers the finished bit (the rest is dropped); when no
    // byte arrived for timeout_ms after the first one (-1: no limit); when stop_requested answers true; or on
    // Ctrl+C. Returns when the reading thread has finished.
    void Feed_All(const Feed_Function& feed, std::int64_t timeout_ms, const Stop_Query& stop_requested = {});

    // The limit in milliseconds of a "timeout" value in seconds: -1 (none) for a negative value or one whose
    // milliseconds do not fit in 63 bits.
    static std::int64_t Timeout_Limit_Ms(std::int64_t seconds);

protected:
    void Run_Body() override;

private:
    // The reading thread's body.
    void Run_Reading();
    // Ends the reading at once: the reading thread stops waiting and leaves; bytes not yet fed are dropped.
    void Stop_At_Once();
    // Waking: a side takes a ticket before it looks at the shared state and, when it must wait, sleeps until a
    // notification newer than its ticket or Poll_Interval_Ms passes. No notification is lost in between.
    std::uint64_t Take_Ticket();
    void Wait_Briefly(std::uint64_t ticket);
    void Notify();

    int Input;
    std::array<std::unique_ptr<std::uint8_t[]>, 2> Buffers;
    // Bytes held in each buffer; 0: free. Only the reading thread raises a count (after writing the bytes), only
    // the feeding side sets it back to 0 (after feeding them).
    std::array<std::atomic<std::uint64_t>, 2> Buffer_Fill;
    std::uint8_t Reading_Index = 0; // the buffer the reading thread fills; its own
    std::uint8_t Feeding_Index = 0; // the buffer fed next; the feeding side's own
    // Set by the reading thread once it reads no more: the partial buffer may then be fed.
    std::atomic<bool> Input_Ended{false};
    // Set by Stop_At_Once: nothing more is handed over.
    std::atomic<bool> Abandoned{false};
    // Steady-clock milliseconds of the last arrival of bytes; -1 before the first.
    std::atomic<std::int64_t> Last_Arrival_Ms{-1};
    std::mutex Wake_Lock;
    std::condition_variable Wake;
    std::uint64_t Wake_Count = 0; // notifications so far; guarded by Wake_Lock
};

} // namespace orbicle
