// Os_File reads through a read-only map: a window of the file is mapped and its bytes are shown where they lie in
// the page cache, so that a reader looks at them without their being copied first.
//
// A mapped file that another program shortens takes its pages beyond the new end away, and touching one of them
// raises SIGBUS. Every window is therefore listed in a guard: the SIGBUS handler puts zero pages in the place of
// the lost ones in a listed window, marks the window and returns, and a fault anywhere else goes to the handler
// that was there before. Each view is probed page by page before it is shown, so a shortening that happened before
// shows as a marked window: the view is dropped and the bytes that remain are read instead. A shortening while
// the caller works on a view it was already shown gives it zeros in place of the bytes that went away.
#include "Os_File.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VOSK_MAP_POISONING 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(VOSK_MAP_POISONING)
#define VOSK_MAP_POISONING 1
#endif
#ifdef VOSK_MAP_POISONING
#include <sanitizer/asan_interface.h>
#endif

namespace vosk {

namespace {

// Bytes of the file mapped at once: large enough that mapping costs little against the bytes, small enough that
// the pages the window holds resident stay a small part of a run's memory.
constexpr size_t Map_Window = 0x100000; // 1 MiB
// Windows that can be mapped at the same time in the process; a reader that finds none free reads instead.
constexpr int Guard_Slots = 64;

struct Guard_Slot {
    std::atomic<bool> Taken{false};
    std::atomic<uintptr_t> Begin{0};
    std::atomic<uintptr_t> End{0};
    std::atomic<bool> Faulted{false};
};

Guard_Slot Guard[Guard_Slots];
struct sigaction Previous_Bus_Action {};

size_t Page_Size() {
    static const size_t size = [] {
        const long answer = ::sysconf(_SC_PAGESIZE);
        return answer > 0 ? static_cast<size_t>(answer) : size_t(4096);
    }();
    return size;
}

void Bus_Handler(int signal_number, siginfo_t* info, void* context) {
    const int saved_errno = errno;
    const uintptr_t address = reinterpret_cast<uintptr_t>(info ? info->si_addr : nullptr);
    for (Guard_Slot& slot : Guard) {
        const uintptr_t begin = slot.Begin.load(std::memory_order_acquire);
        const uintptr_t end = slot.End.load(std::memory_order_acquire);
        if (begin == 0 || address < begin || address >= end) continue;
        // The rest of the window lies beyond the new end too: zero pages in its place, readable as before.
        const uintptr_t page = address & ~(uintptr_t(Page_Size()) - 1);
        // The system call itself: no wrapper that a checked build puts around mmap runs inside a signal handler.
        const long zeros =
            ::syscall(SYS_mmap, page, end - page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        slot.Faulted.store(true, std::memory_order_release);
        errno = saved_errno;
        if (zeros != -1) return;
        break; // the fault would come again: the default action ends the program as it would have without the guard
    }
    errno = saved_errno;
    if (Previous_Bus_Action.sa_flags & SA_SIGINFO) {
        if (Previous_Bus_Action.sa_sigaction) Previous_Bus_Action.sa_sigaction(signal_number, info, context);
        return;
    }
    if (Previous_Bus_Action.sa_handler != SIG_DFL && Previous_Bus_Action.sa_handler != SIG_IGN) {
        Previous_Bus_Action.sa_handler(signal_number);
        return;
    }
    // The fault comes again on return and ends the program.
    ::signal(SIGBUS, SIG_DFL);
}

bool Guard_Installed() {
    static const bool installed = [] {
        struct sigaction action {};
        action.sa_sigaction = Bus_Handler;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        return ::sigaction(SIGBUS, &action, &Previous_Bus_Action) == 0;
    }();
    return installed;
}

int Take_Slot() {
    for (int index = 0; index < Guard_Slots; ++index) {
        bool expected = false;
        if (Guard[index].Taken.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) return index;
    }
    return -1;
}

} // namespace

void Os_File::Advise_Sequential() {
    if (Descriptor >= 0) ::posix_fadvise(Descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
}

bool Os_File::Catch_Up_Position() {
    if (!Position_Behind) return true;
    if (::lseek(Descriptor, static_cast<off_t>(Position), SEEK_SET) < 0) return false;
    Position_Behind = false;
    return true;
}

void Os_File::Release_Map() {
    if (!Map_Base) return;
    Guard_Slot& slot = Guard[Map_Slot];
    slot.End.store(0, std::memory_order_release);
    slot.Begin.store(0, std::memory_order_release);
#ifdef VOSK_MAP_POISONING
    ASAN_UNPOISON_MEMORY_REGION(Map_Base, Map_Length);
#endif
    ::munmap(Map_Base, Map_Length);
    // Pages lost while the caller worked on a view: the file is read from now on.
    if (slot.Faulted.load(std::memory_order_acquire)) {
        Map_Allowed = false;
        Shortened = true;
    }
    slot.Faulted.store(false, std::memory_order_relaxed);
    slot.Taken.store(false, std::memory_order_release);
    Map_Base = nullptr;
    Map_Length = 0;
    Map_Slot = -1;
}

const uint8_t* Os_File::Map_View(uint64_t offset, size_t count, size_t& bytes_before) {
    if (!Map_Base || offset < Map_Offset || offset - Map_Offset > Map_Length ||
        count > Map_Length - (offset - Map_Offset)) {
        Release_Map();
        if (!Map_Allowed) return nullptr;
        if (!Guard_Installed()) {
            Map_Allowed = false;
            return nullptr;
        }
        const int slot = Take_Slot();
        if (slot < 0) return nullptr;
        // Only what the system said exists is mapped: no page of the window lies beyond the end it reported.
        const uint64_t start = offset / Page_Size() * Page_Size();
        const uint64_t length =
            std::min<uint64_t>(std::max<uint64_t>(Map_Window, offset - start + count), Size - start);
        void* base =
            ::mmap(nullptr, static_cast<size_t>(length), PROT_READ, MAP_SHARED, Descriptor, static_cast<off_t>(start));
        if (base == MAP_FAILED) {
            Guard[slot].Taken.store(false, std::memory_order_release);
            Map_Allowed = false;
            return nullptr;
        }
        Map_Base = static_cast<uint8_t*>(base);
        Map_Offset = start;
        Map_Length = static_cast<size_t>(length);
        Map_Slot = slot;
        Guard[slot].Faulted.store(false, std::memory_order_relaxed);
        Guard[slot].End.store(reinterpret_cast<uintptr_t>(Map_Base) + Map_Length, std::memory_order_release);
        Guard[slot].Begin.store(reinterpret_cast<uintptr_t>(Map_Base), std::memory_order_release);
    }

    const uint8_t* view = Map_Base + (offset - Map_Offset);
    bytes_before = static_cast<size_t>(std::min<uint64_t>(offset - Map_Offset, Mapped_Bytes_Before_Maximum));
#ifdef VOSK_MAP_POISONING
    // A checked build sees a read outside the view (and the bytes before it) as one outside a read buffer.
    ASAN_POISON_MEMORY_REGION(Map_Base, Map_Length);
    ASAN_UNPOISON_MEMORY_REGION(view - bytes_before, bytes_before + count);
#endif
    // One byte of each page: a page lost to a shortening shows now, before the bytes are shown.
    const size_t page = Page_Size();
    for (size_t at = 0; at < count; at += page - (reinterpret_cast<uintptr_t>(view + at) & (page - 1)))
        static_cast<void>(*static_cast<const volatile uint8_t*>(view + at));
    if (Guard[Map_Slot].Faulted.load(std::memory_order_acquire)) {
        Release_Map();
        bytes_before = 0;
        return nullptr;
    }
    return view;
}

size_t Os_File::Read_Mapped(uint8_t* buffer, size_t count, const uint8_t*& bytes, size_t& bytes_before) {
    bytes = buffer;
    bytes_before = 0;
    if (Descriptor < 0) return 0;
    if (Position == No_Value) Get_Position();
    if (Map_Allowed && count && Position != No_Value && Size != No_Value && Position < Size &&
        count <= Size - Position) {
        if (const uint8_t* view = Map_View(Position, count, bytes_before)) {
            bytes = view;
            Position += count;
            Position_Behind = true;
            return count;
        }
    }
    return Read_Bytes(buffer, count);
}

} // namespace vosk
