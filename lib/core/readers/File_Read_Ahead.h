// File_Read_Ahead: reads a regular file ahead of its reader, on two threads of its own, into a small ring of
// buffers, while the parser works on the bytes read before. Read from the page cache, a file costs the system's
// copy of its bytes; read on one thread, that copy and the parse run one after the other, and here they run side by
// side (two threads copy at once: one copy alone takes about as long as a fast parse).
//
// The reader takes its bytes where the threads read them, with no copy: the buffers lie one after the other in one
// block, so that bytes read into two neighbours are one run, and the bytes the parser holds lie just before the new
// ones (where the ring starts again, they are copied to a room before its first buffer). The threads read in order
// from where the read-ahead starts to its end; a read that comes back short (the end of a file that shrank, a read
// error) is the last one, and what follows it is read by the reader itself again, as without the read-ahead.
#pragma once

#include "core/readers/Page_Aligned_Bytes.h"

#include "Thread.h"

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

namespace orbicle {

class File_Read_Ahead {
public:
    // Bytes of one read, and the number of buffers (the one being parsed and those read ahead of it).
    static constexpr std::size_t Slot_Bytes = 0x40000; // 256 KiB
    static constexpr std::size_t Slot_Count = 5;
    static constexpr std::size_t Thread_Count = 2;
    // Buffers before the one that holds the bytes answered that stay the reader's for the bytes the parser holds.
    static constexpr std::size_t Kept_Before_Maximum = 2;
    // The room before the first buffer: where the ring starts again, it holds as many of the bytes the parser holds
    // as the buffers kept hold elsewhere. Its pages cost memory only once written: a parser that holds a few bytes
    // costs a page of it, one that holds most of a frame spares the copy of the frame and of the buffer after it
    // into a block of its own. A whole number of pages, so that every buffer begins on a page.
    static constexpr std::size_t Held_Room_Bytes = Kept_Before_Maximum * Slot_Bytes;
    static_assert(Held_Room_Bytes % Page_Alignment == 0 && Slot_Bytes % Page_Alignment == 0);

    // Reads from start to end through descriptor (a second descriptor of a regular file, which the read-ahead
    // closes). None when no thread could be started (the descriptor is closed then too).
    static std::unique_ptr<File_Read_Ahead> Start(int descriptor, std::uint64_t start, std::uint64_t end);
    // Stops the threads (each ends the read it is in) and waits for them.
    ~File_Read_Ahead();
    File_Read_Ahead(const File_Read_Ahead&) = delete;
    File_Read_Ahead& operator=(const File_Read_Ahead&) = delete;

    // Bytes of the file as read ahead: Count bytes at Bytes, with Before bytes of the file readable before them.
    struct View {
        const std::uint8_t* Bytes = nullptr;
        std::size_t Count = 0;
        std::size_t Before = 0;
        // The bytes lent could not stay where they are (Take with lent): nothing was answered or given back.
        bool Lent_Would_Move = false;
    };
    // The bytes from position, at most length, once read (it waits for them); fewer only where the ring of buffers
    // starts again or a read came back short. Buffers before the bytes answered (and before the held bytes of the
    // parser that end just before them) go back to the threads; the ones answered stay the reader's until the next
    // call. held is how many bytes the parser holds that end at previous_end (the end of the bytes fed before, which
    // ends at position): they are readable before the answer, where it can have them (copied when the ring starts
    // again, at most Held_Room_Bytes of them). Count 0 when the read-ahead does not hold position: before its first
    // buffer held, at or past the end of what it reads, or past a read that came back short.
    //
    // lent: how many of the held bytes the parser did not copy, and reads where they were fed. They must stay
    // there, unwritten, in buffers still the reader's, just before the answer; where that cannot be (a jump, the
    // ring's start, more than the buffers kept hold), nothing is answered or given back and Lent_Would_Move is set:
    // the parser copies them, and the reader asks again with lent 0.
    View Take(std::uint64_t position, std::size_t length, const std::uint8_t* previous_end, std::size_t held,
              std::size_t lent = 0);
    // Keeps the buffers' memory allocated (not read into any more once the read-ahead ends) while a parser reads
    // bytes lent from it.
    std::shared_ptr<const void> Memory_Keeper() const { return Memory; }

private:
    struct Slot {
        std::uint64_t Start = 0;
        std::size_t Asked = 0;
        std::size_t Got = 0;
        bool Ready = false;
    };
    class Worker : public vosk::Thread {
    public:
        explicit Worker(File_Read_Ahead& owner) : Owner(owner) {}

    protected:
        void Run_Body() override { Owner.Run_Worker(); }

    private:
        File_Read_Ahead& Owner;
    };

    File_Read_Ahead(int descriptor, std::uint64_t start, std::uint64_t end);
    void Run_Worker();
    // Gives the oldest buffer in use back to the threads; called with the lock held, once it is read.
    void Release_Oldest();
    std::uint8_t* Bytes_Of(std::size_t index) const { return Memory.get() + Held_Room_Bytes + index * Slot_Bytes; }
    // The buffer after index in the ring.
    std::size_t Next_Index(std::size_t index) const { return (index + 1) % Slot_Count; }

    const int Descriptor;
    const std::uint64_t End;
    std::mutex Lock;
    std::condition_variable Slot_Read;  // a thread finished a read
    std::condition_variable Slot_Freed; // the reader gave a buffer back, or the read-ahead ends
    // The room before the first buffer, then the buffers; those in use go oldest first from First (in the order of
    // their positions, without gaps), Used of them. The room holds Tail_Valid bytes that end where the first
    // buffer's bytes begin, while it holds the same read.
    std::shared_ptr<std::uint8_t> Memory;
    std::array<Slot, Slot_Count> Slots;
    std::size_t Tail_Valid = 0;
    std::size_t First = 0;
    std::size_t Used = 0;
    // The position of the next read to begin. Reads begin on a page of the file, into buffers that begin on a page:
    // the system copies the file's pages whole into whole pages, its fastest copy (the first buffer holds a few bytes
    // of the file before the start).
    std::uint64_t Next_Start = 0;
    bool Reads_Ended = false; // a read came back short: no read begins after it
    bool Closing = false;
    std::array<std::unique_ptr<Worker>, Thread_Count> Workers;
};

} // namespace orbicle
