// Mk_Crc32_Helper: a thread of a Matroska parser's own that runs the CRC-32 of a block while the parser hands the
// block's frame to its track. A CRC-32 in every Cluster (what muxers write by default) covers every byte of the
// file, and the check costs as much as a fast parse of the frames: on two cores the two run side by side.
//
// One job at a time: the parser posts the bytes and waits for the register before the bytes can move (the end of
// the element). Between jobs the thread keeps looking for the next one for a short while, as blocks follow each
// other within tens of microseconds, and then sleeps until one is posted.
#pragma once

#include "Thread.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace orbicle {

class Mk_Crc32_Helper : public vosk::Thread {
public:
    // The helper, running; none when the system gives no thread.
    static std::unique_ptr<Mk_Crc32_Helper> Create();
    // Stops the thread and waits for it.
    ~Mk_Crc32_Helper() override;

    // Runs the CRC-32 register from crc_register over the bytes (they must stay as they are until Wait returns).
    void Post(const std::uint8_t* bytes, std::uint64_t size, std::uint32_t crc_register);
    // The register after the bytes posted last.
    std::uint32_t Wait();

protected:
    void Run_Body() override;

private:
    Mk_Crc32_Helper() = default;

    enum Phase_Value : int { Idle = 0, Posted = 1, Done = 2 };
    std::atomic<int> Phase{Idle};
    std::atomic<bool> Sleeping{false};
    std::atomic<bool> Closing{false};
    const std::uint8_t* Bytes = nullptr;
    std::uint64_t Size = 0;
    std::uint32_t Register = 0;
    std::mutex Lock;
    std::condition_variable Woken;
};

} // namespace orbicle
