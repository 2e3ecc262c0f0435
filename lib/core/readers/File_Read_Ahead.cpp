// File_Read_Ahead: a ring of buffers that two threads fill in order while the reader parses the one before.
#include "core/readers/File_Read_Ahead.h"

#include "core/readers/Reader_Window_Poisoning.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace orbicle {

std::unique_ptr<File_Read_Ahead> File_Read_Ahead::Start(int descriptor, std::uint64_t start, std::uint64_t end) {
    if (descriptor < 0) return nullptr;
    std::unique_ptr<File_Read_Ahead> ahead(new File_Read_Ahead(descriptor, start, end));
    std::size_t started = 0;
    for (std::unique_ptr<Worker>& worker : ahead->Workers) {
        worker = std::make_unique<Worker>(*ahead);
        if (worker->Start() == vosk::Thread::Result_Done) ++started;
    }
    if (started == 0) return nullptr;
    return ahead;
}

File_Read_Ahead::File_Read_Ahead(int descriptor, std::uint64_t start, std::uint64_t end)
    : Descriptor(descriptor), End(end),
      Memory(Make_Page_Aligned_Bytes(Held_Room_Bytes + Slot_Count * Slot_Bytes).release(), Page_Aligned_Free()),
      Next_Start(start / Page_Alignment * Page_Alignment) {
    // The room is written by the reader alone: it is readable only while it holds bytes answered.
    Reader_Window_Poison(Memory.get(), Held_Room_Bytes);
}

File_Read_Ahead::~File_Read_Ahead() {
    {
        std::lock_guard<std::mutex> guard(Lock);
        Closing = true;
    }
    Slot_Freed.notify_all();
    for (std::unique_ptr<Worker>& worker : Workers)
        if (worker) worker->Terminate_Forcibly();
    Reader_Window_Unpoison(Memory.get(), Held_Room_Bytes + Slot_Count * Slot_Bytes);
    ::close(Descriptor);
}

void File_Read_Ahead::Run_Worker() {
    for (;;) {
        std::size_t index = 0;
        std::uint64_t start = 0;
        std::size_t asked = 0;
        {
            std::unique_lock<std::mutex> guard(Lock);
            Slot_Freed.wait(guard,
                            [this] { return Closing || (Used < Slot_Count && !Reads_Ended && Next_Start < End); });
            if (Closing) return;
            index = (First + Used) % Slot_Count;
            ++Used;
            start = Next_Start;
            asked = static_cast<std::size_t>(std::min<std::uint64_t>(Slot_Bytes, End - start));
            Next_Start += asked;
            Slot& slot = Slots[index];
            slot.Start = start;
            slot.Asked = asked;
            slot.Got = 0;
            slot.Ready = false;
        }
        std::uint8_t* const into = Bytes_Of(index);
        std::size_t got = 0;
        while (got < asked) {
            const ssize_t count = ::pread(Descriptor, into + got, asked - got, static_cast<off_t>(start + got));
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) break;
            got += static_cast<std::size_t>(count);
        }
        // Read, a buffer is not written again until the reader gives it back: it is unreadable until it is fed.
        Reader_Window_Poison(into, Slot_Bytes);
        {
            std::lock_guard<std::mutex> guard(Lock);
            Slots[index].Got = got;
            Slots[index].Ready = true;
            if (got < asked) Reads_Ended = true;
        }
        Slot_Read.notify_all();
    }
}

void File_Read_Ahead::Release_Oldest() {
    Reader_Window_Unpoison(Bytes_Of(First), Slot_Bytes);
    if (First == 0) Tail_Valid = 0; // the bytes before the first buffer are of the read it held
    First = Next_Index(First);
    --Used;
}

File_Read_Ahead::View File_Read_Ahead::Take(std::uint64_t position, std::size_t length,
                                            const std::uint8_t* previous_end, std::size_t held, std::size_t lent) {
    View lent_would_move;
    lent_would_move.Lent_Would_Move = true;
    std::unique_lock<std::mutex> guard(Lock);
    const auto wait_read = [&](std::size_t index) { Slot_Read.wait(guard, [&] { return Slots[index].Ready; }); };
    const auto in_use = [this](std::size_t k) { return (First + k) % Slot_Count; }; // the k-th buffer in use
    bool freed = false;
    const auto release_oldest = [&] {
        wait_read(First);
        Release_Oldest();
        freed = true;
    };

    const std::uint64_t oldest = Used ? Slots[First].Start : Next_Start;
    if (length == 0 || position < oldest || position >= End) return {};
    if (position == Next_Start && !Reads_Ended) {
        // The reader has caught up with the threads: position is the next read, which no thread has begun yet
        // (they have not woken, or every buffer is the reader's). It is waited for below. The buffers that can
        // still serve the held bytes stay; the others go back, so that a thread has one to read into. Bytes lent
        // must stay in the buffers just before the answer: where the next buffer does not follow the last one in
        // memory (the ring starts again), or they lie further back than the buffers kept, nothing is given back.
        const std::size_t next = (First + Used) % Slot_Count;
        if (lent != 0) {
            std::size_t kept = 0;
            std::size_t before = 0;
            while (kept < std::min(Used, Kept_Before_Maximum) && in_use(Used - 1 - kept) + 1 == next - kept &&
                   Slots[in_use(Used - 1 - kept)].Got == Slot_Bytes) {
                before += Slot_Bytes;
                ++kept;
            }
            if (next == 0 || before < lent || Bytes_Of(next) != previous_end) return lent_would_move;
        }
        while (Used > Kept_Before_Maximum)
            release_oldest();
        if (freed) Slot_Freed.notify_all();
        freed = false;
    } else if (position >= Next_Start) {
        // Past every read begun (a jump ahead): the reads go on from position.
        if (Reads_Ended) return {};
        if (lent != 0) return lent_would_move;
        while (Used)
            release_oldest();
        Next_Start = position / Page_Alignment * Page_Alignment; // as at the start: see Next_Start
        held = 0;
        Slot_Freed.notify_all();
        freed = false;
    }
    // The buffer that holds position, once read: it was asked for, since the buffers in use follow each other.
    std::size_t k = 0;
    Slot_Read.wait(guard, [&] {
        for (k = 0; k < Used; ++k) {
            const Slot& slot = Slots[in_use(k)];
            if (position >= slot.Start && position - slot.Start < slot.Asked) break;
        }
        return k < Used && Slots[in_use(k)].Ready;
    });
    const std::size_t holder = in_use(k);
    const std::size_t offset = static_cast<std::size_t>(position - Slots[holder].Start);
    if (offset >= Slots[holder].Got) return {}; // a read that came back short ends before position

    // The bytes before position in place: the holder's, and as many of the whole buffers just before it in memory
    // as the parser's held bytes need, at most Kept_Before_Maximum of them (not across the ring's start, where the
    // room before the first buffer holds them, copied from where they were fed).
    std::size_t before = offset;
    std::size_t first_kept = k;
    while (before < held && first_kept > 0 && k - first_kept < Kept_Before_Maximum &&
           in_use(first_kept - 1) + 1 == in_use(first_kept)) {
        const std::size_t index = in_use(first_kept - 1);
        wait_read(index);
        if (Slots[index].Got != Slot_Bytes) break;
        before += Slot_Bytes;
        --first_kept;
    }
    // Bytes lent stay in the buffers they were fed from, which end where the answer begins.
    if (lent != 0 && (before < lent || Bytes_Of(holder) + offset != previous_end)) return lent_would_move;
    if (before < held && in_use(first_kept) == 0) {
        if (Tail_Valid != 0) {
            before += Tail_Valid;
        } else {
            // The held bytes that the buffers do not hold end where the first buffer begins: before its bytes in
            // place, in the bytes fed before.
            const std::size_t copied = std::min(held - before, Held_Room_Bytes);
            std::uint8_t* const room_end = Bytes_Of(0);
            Reader_Window_Unpoison(room_end - copied, copied);
            std::memmove(room_end - copied, previous_end - before - copied, copied);
            Tail_Valid = copied;
            before += copied;
        }
    }
    for (std::size_t j = 0; j < first_kept; ++j)
        release_oldest();

    // The bytes answered run on into the next buffers while they follow in memory and in the file.
    std::size_t count = std::min(length, Slots[holder].Got - offset);
    std::size_t last = holder;
    while (count < length && Slots[last].Got == Slot_Bytes && last + 1 < Slot_Count &&
           (last + 1 + Slot_Count - First) % Slot_Count < Used) {
        wait_read(last + 1);
        if (Slots[last + 1].Got == 0) break;
        ++last;
        count += std::min(length - count, Slots[last].Got);
    }
    if (freed) Slot_Freed.notify_all();

    // The buffers kept are readable only where they hold the bytes answered and those before them, the room before
    // the first buffer only where it holds some of those; the buffers read and not fed yet are not readable.
    std::uint8_t* const bytes = Bytes_Of(holder) + offset;
    std::uint8_t* const kept_begin = Bytes_Of(First);
    std::uint8_t* const kept_end = Bytes_Of(last) + Slot_Bytes;
    Reader_Window_Poison(Memory.get(), Held_Room_Bytes);
    Reader_Window_Unpoison(kept_begin, static_cast<std::size_t>(kept_end - kept_begin));
    if (bytes - before < kept_begin)
        Reader_Window_Unpoison(bytes - before, static_cast<std::size_t>(kept_begin - (bytes - before)));
    else
        Reader_Window_Poison(kept_begin, static_cast<std::size_t>(bytes - before - kept_begin));
    Reader_Window_Poison(bytes + count, static_cast<std::size_t>(kept_end - (bytes + count)));
    return {bytes, count, before};
}

} // namespace orbicle
