// Placement of DV block records in frames: which frame and place each 80-byte unit of a stream is, or that it is a
// copy of a block delivered already, or belongs to no frame.
//
// A DV capture is the tape's frames in order, each its blocks at places 0 to P-1 in order (IEC 61834-2, SMPTE
// 314M/370M), changed by what transfers do to bytes: a run of bytes lost (of any length, across frame starts), a run
// delivered again, bytes of no frame put in (noise, zeros, another frame's packets), a 480-byte packet delivered
// before or after its place, a block changed in place. Of the readings the records allow, the placement follows the
// one with the fewest such events, then the fewest blocks lost, repeated or put in; a frame whose subcode names two
// time codes costs one more, and so does a time code that does not follow the frame before's. Readings are weighed
// over a bounded window of records that begins where blocks stop following one another in order; an in-order
// record that nothing holds in doubt is decided as it comes.
//
// The placement sees no bytes: records carry what it needs (the place the ID names, a digest, the time code of a
// subcode block). It is a pure function of the records pushed: the same records give the same decisions however
// they were cut into buffers.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace orbicle {

// Records held in stream order, oldest first: taken from the front, added at the back, as the placement's window and
// the reader's undecided records are. A ring over one array of a power of two elements: nothing is moved as the front
// is let go of, and the slots stay to be written again, so that a stretch in doubt (a whole frame's records at times)
// allocates nothing once the array has grown to it. Slots are default-initialised (a slot of a type without
// initialisers is left as it is until written: a large array grown is not written through first).
template <typename T> class DvDif_Front_Queue {
public:
    bool empty() const { return Count == 0; }
    std::size_t size() const { return Count; }
    T& operator[](std::size_t k) { return Items[(Head + k) & Mask]; }
    const T& operator[](std::size_t k) const { return Items[(Head + k) & Mask]; }
    // The elements from the k-th on that lie one after the other in the array (up to its end or the last element),
    // for a walk over a stretch of them without an index per element.
    std::size_t contiguous(std::size_t k) const {
        return std::min(Count - k, Capacity - ((Head + k) & Mask));
    }
    T& front() { return Items[Head]; }
    const T& front() const { return Items[Head]; }
    void pop_front() { erase_front(1); }
    // The first count elements are let go of.
    void erase_front(std::size_t count) {
        if (count >= Count) {
            clear();
            return;
        }
        Head = (Head + count) & Mask;
        Count -= count;
    }
    // The elements from the count-th on are let go of.
    void truncate(std::size_t count) { Count = std::min(Count, count); }
    // The next element at the back, as its slot was left (the caller writes what it uses of it).
    T& emplace_back() {
        if (Count == Capacity) Grow();
        return (*this)[Count++];
    }
    void push_back(const T& item) { emplace_back() = item; }
    // count elements at the back, each written by fill(element, k) for k from 0 (a run of them written in one loop,
    // the array grown once before).
    template <typename Fill> void append(std::size_t count, Fill fill) {
        while (Capacity - Count < count)
            Grow();
        // Up to the array's end, then from its start.
        const std::size_t back = (Head + Count) & Mask, to_end = std::min(count, Capacity - back);
        T* const items = Items.get();
        for (std::size_t k = 0; k < to_end; ++k)
            fill(items[back + k], k);
        for (std::size_t k = to_end; k < count; ++k)
            fill(items[k - to_end], k);
        Count += count;
    }
    // item before the index-th element (rare: a record split across a frame's end).
    void insert(std::size_t index, const T& item) {
        push_back(item);
        for (std::size_t k = Count - 1; k > index; --k)
            std::swap((*this)[k], (*this)[k - 1]);
    }
    void clear() { Head = Count = 0; }
    void swap(DvDif_Front_Queue& other) noexcept {
        Items.swap(other.Items);
        std::swap(Capacity, other.Capacity);
        std::swap(Mask, other.Mask);
        std::swap(Head, other.Head);
        std::swap(Count, other.Count);
    }

private:
    // Out of line: an array grows a few times in a stream, and its copy loop inlined at every push (runs pushed at
    // once, the reader's loop) takes registers from the loops around it.
    [[gnu::noinline]] void Grow() {
        const std::size_t capacity = Capacity ? 2 * Capacity : 64;
        std::unique_ptr<T[]> grown(new T[capacity]);
        for (std::size_t k = 0; k < Count; ++k)
            grown[k] = std::move((*this)[k]);
        Items.swap(grown);
        Capacity = capacity;
        Mask = capacity - 1;
        Head = 0;
    }
    std::unique_ptr<T[]> Items;
    std::size_t Capacity = 0;
    std::size_t Mask = 0; // Capacity - 1, kept for the index of every element (0 while there is no array)
    std::size_t Head = 0;
    std::size_t Count = 0;
};

// Elements in order, let go of from the front and added at the back, that lie one after the other in one array (they
// are walked with iterators and indexed as a list), as the placement's fragments are. Letting go of the front moves
// nothing: the list begins further on in its array (the array is emptied when the list is). The elements are moved
// down only when the array is full and as many were let go of before them as are left (else it grows as a list's
// does). Moving them down at each element let go of loaded them wide right after their fields were written one by
// one (the loads waited for the stores).
template <typename T> class DvDif_Front_List {
public:
    DvDif_Front_List() = default;
    // A copy keeps the elements let go of before the list as well (mostly none): the array is copied as it is.
    DvDif_Front_List(const DvDif_Front_List& other) : Items(other.Items) { Reset(other.Head()); }
    DvDif_Front_List& operator=(const DvDif_Front_List& other) {
        if (this != &other) {
            Items = other.Items;
            Reset(other.Head());
        }
        return *this;
    }
    DvDif_Front_List(DvDif_Front_List&& other) noexcept { swap(other); }
    DvDif_Front_List& operator=(DvDif_Front_List&& other) noexcept {
        swap(other);
        return *this;
    }
    bool empty() const { return First == Last; }
    std::size_t size() const { return static_cast<std::size_t>(Last - First); }
    T& operator[](std::size_t k) { return First[k]; }
    const T& operator[](std::size_t k) const { return First[k]; }
    T& front() { return *First; }
    const T& front() const { return *First; }
    T& back() { return Last[-1]; }
    const T& back() const { return Last[-1]; }
    T* begin() { return First; }
    T* end() { return Last; }
    const T* begin() const { return First; }
    const T* end() const { return Last; }
    // Into room left (mostly) as a list adds; into a full array by Add_Full.
    T& emplace_back() {
        if (Items.size() == Items.capacity()) return Add_Full(T());
        Items.emplace_back();
        ++Last;
        return Items.back();
    }
    void push_back(const T& item) {
        if (Items.size() == Items.capacity()) {
            Add_Full(item);
            return;
        }
        Items.push_back(item);
        ++Last;
    }
    // The elements from first up to last let go of: those at the front without moving the rest, others as a list
    // erases them.
    T* erase(T* first, T* last) {
        if (first != First) return Erase_Inside(first, last);
        First = last;
        if (First == Last) clear();
        return First;
    }
    T* erase(T* at) { return erase(at, at + 1); }
    void clear() {
        Items.clear();
        Reset(0);
    }
    void swap(DvDif_Front_List& other) noexcept {
        const std::size_t head = Head(), other_head = other.Head();
        Items.swap(other.Items);
        Reset(other_head);
        other.Reset(head);
    }

private:
    std::size_t Head() const { return static_cast<std::size_t>(First - Items.data()); }
    void Reset(std::size_t head) {
        First = Items.data() + head;
        Last = Items.data() + Items.size();
    }
    // Into a full array: the elements are moved down where as many were let go of before them as are left, else the
    // array grows as a list's does. (item may be one of the elements moved: it is copied first.)
    [[gnu::noinline]] T& Add_Full(T item) {
        std::size_t head = Head();
        if (head && head >= size()) {
            Items.erase(Items.begin(), Items.begin() + static_cast<std::ptrdiff_t>(head));
            head = 0;
        }
        Items.push_back(item);
        Reset(head);
        return Items.back();
    }
    T* Erase_Inside(T* first, T* last) {
        const std::size_t head = Head(), from = static_cast<std::size_t>(first - Items.data()),
                          to = static_cast<std::size_t>(last - Items.data());
        Items.erase(Items.begin() + static_cast<std::ptrdiff_t>(from), Items.begin() + static_cast<std::ptrdiff_t>(to));
        Reset(head);
        return Items.data() + from;
    }
    std::vector<T> Items;
    // The list within Items: its first element (those before it were let go of) and its end.
    T* First = nullptr;
    T* Last = nullptr;
};

// Blocks of the placement's readings' lists (their actions and segments), which are made and let go of by the
// thousand on a damaged stretch, each a few dozen bytes: a block let go of is kept on the thread's own list of its
// size (a power of two bytes) and given out again from there, not through the general allocator each time. The
// lists kept are given back to it when the thread ends; a block let go of after that, or on a thread that takes none
// from them (a placement made on one thread and let go of on another), goes to it at once, so that no thread keeps
// blocks it never gives out. Under the address sanitizer every block is the general allocator's, so that its checks
// see each list's use.
#if defined(__SANITIZE_ADDRESS__)
#define DVDIF_LIST_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DVDIF_LIST_POOL 0
#endif
#endif
#ifndef DVDIF_LIST_POOL
#define DVDIF_LIST_POOL 1
#endif
class DvDif_List_Pool {
public:
    static void* Take(std::size_t bytes) {
        if constexpr (!DVDIF_LIST_POOL) return ::operator new(bytes);
        const std::size_t size_class = Class_Of(bytes);
        if (size_class < Classes && State.Free[size_class]) {
            Block* const block = State.Free[size_class];
            State.Free[size_class] = block->Next;
            return block;
        }
        return Take_New(bytes);
    }
    static void Give_Back(void* item, std::size_t bytes) noexcept {
        const std::size_t size_class = Class_Of(bytes);
        if (!DVDIF_LIST_POOL || size_class >= Classes || !State.Held || State.Gone) {
            ::operator delete(item);
            return;
        }
        Block* const block = static_cast<Block*>(item);
        block->Next = State.Free[size_class];
        State.Free[size_class] = block;
    }

private:
    struct Block {
        Block* Next;
    };
    // Blocks of 16 bytes up to 16 << (Classes - 1); larger ones are the general allocator's.
    static constexpr std::size_t Classes = 12;
    static std::size_t Class_Of(std::size_t bytes) {
        return bytes <= 16 ? 0 : static_cast<std::size_t>(std::bit_width(bytes - 1)) - 4;
    }
    // Trivially destroyed, so that it may be asked after the thread's other objects are gone (Gone then).
    struct Lists {
        Block* Free[Classes];
        bool Held; // a Keeper is made for the thread: it gives the lists back when the thread ends
        bool Gone;
    };
    struct Keeper {
        ~Keeper() {
            for (Block*& list : State.Free)
                while (list) {
                    Block* const block = list;
                    list = block->Next;
                    ::operator delete(block);
                }
            State.Gone = true;
        }
    };
    [[gnu::noinline]] static void* Take_New(std::size_t bytes) {
        const std::size_t size_class = Class_Of(bytes);
        if (size_class >= Classes || State.Gone) return ::operator new(bytes);
        if (!State.Held) {
            static thread_local Keeper keeper;
            (void)keeper;
            State.Held = true;
        }
        return ::operator new(std::size_t(16) << size_class);
    }
    static inline thread_local Lists State{};
};

template <typename T> struct DvDif_List_Allocator {
    using value_type = T;
    DvDif_List_Allocator() noexcept = default;
    template <typename U> DvDif_List_Allocator(const DvDif_List_Allocator<U>&) noexcept {}
    T* allocate(std::size_t count) { return static_cast<T*>(DvDif_List_Pool::Take(count * sizeof(T))); }
    void deallocate(T* item, std::size_t count) noexcept { DvDif_List_Pool::Give_Back(item, count * sizeof(T)); }
    template <typename U> bool operator==(const DvDif_List_Allocator<U>&) const noexcept { return true; }
};
template <typename T> using DvDif_Pooled_List = std::vector<T, DvDif_List_Allocator<T>>;

inline constexpr std::uint32_t DvDif_No_Timecode = ~std::uint32_t(0);
inline constexpr std::uint32_t DvDif_No_Place = ~std::uint32_t(0);
// Places of the largest frame: four channels of twelve DIF sequences of 150 blocks (1080-line DVCPRO HD, SMPTE 370M).
inline constexpr std::uint32_t DvDif_Max_Places = 4 * 12 * 150;

struct DvDif_Record {
    enum class Kind : std::uint8_t {
        Block, // an 80-byte unit whose ID names a place
        Null,  // units whose three ID bytes are zero (Count of them in a row)
        Bad,   // whole units at their grid positions whose ID names no place (Count of them)
        Cut,   // a unit whose ID names a place but whose bytes run into another block's (bytes lost inside it)
        Junk,  // Count bytes between two units that are no whole unit (bytes put in or lost that are no block)
    };
    Kind Type = Kind::Block;
    std::uint8_t Channel = 0;      // 0-3: FSC 0 FSP 1, FSC 1 FSP 1, FSC 0 FSP 0, FSC 1 FSP 0
    std::uint8_t Sequence = 0;     // DIF sequence number
    std::uint8_t In_Sequence = 0;  // place in its DIF sequence (0 header ... 149)
    std::uint32_t Count = 1;       // Null, Bad: units; Junk: bytes
    std::uint32_t Timecode = DvDif_No_Timecode; // a subcode block's time code: seconds << 8 | frames, bit 31 drop frame
    std::uint64_t Digest = 0;      // equal blocks have equal digests
    bool Damaged_Header = false;   // a DIF sequence header whose channel or system bits the blocks after it contradict
    bool Shifted = false;          // bytes put in after it may stand inside it, after its ID: its packs say nothing
    bool Header_Alone = false;     // a DIF sequence header the unit after which is no block of its sequence
};

struct DvDif_Decision {
    enum class Kind : std::uint8_t {
        Place, // the record fills places Place to Place + Count - 1 of frame Frame
        Copy,  // the record repeats blocks of frame Frame delivered before: it counts nowhere
        None,  // of no frame
        Mark,  // frame Frame is touched by an event (a copy, bytes put in, a packet out of its place)
    };
    Kind Type = Kind::None;
    std::uint64_t Record = 0;
    std::uint64_t Frame = 0;
    std::uint32_t Place = 0;
    std::uint32_t Count = 1; // places of a Null or Bad record
    // Place: records in a row from Record, each the block at the next place from Place (a stretch in order decided
    // at once); Count is then 1. Copy, None: records in a row from Record, all of that kind (Count the first one's).
    std::uint32_t Records = 1;
    bool Damaged = false;    // Place: a block whose ID names another place, at this one: it counts as no block
};

class DvDif_Placement {
public:
    // Caps on the readings held at once (and a few more, each opening its frame at another frame start) and on the
    // records they may leave undecided (a frame and a half of the largest family): past them the cheapest reading is
    // followed.
    static constexpr std::size_t Reading_Limit = 12;
    static constexpr std::size_t Fragment_Limit = 24;
    static constexpr std::uint64_t Record_Limit = 3 * DvDif_Max_Places / 2;
    // Records that the next frame's blocks delivered early may wait for that frame to open (two whole frames taken in
    // turn, and the window that decides the last of them).
    std::uint64_t Ahead_Limit() const { return 2 * std::uint64_t(Places_Per_Frame) + Record_Limit; }

    // DIF sequences per channel (10 at 525/60, 12 at 625/50); whether the time code counts pairs of frames (720p at 50
    // and 59.94 frames a second: the second frame of a pair carries the first one's time code).
    // channels: the channels the stream's signal type names (0: none known); the frames have at least those.
    void Configure(unsigned sequences, bool pairs, unsigned channels = 0);
    unsigned Sequences() const { return Sequences_Per_Channel; }
    // The stream's system changes (two captures joined): the records of the stretch in order being read are the new
    // system's, every record before them is decided on the old system's grid and its frame in progress ends. The
    // caller takes the decisions, then calls Configure with the new system, which places the records held back on
    // its grid: a frame never spans two systems. Where the new system's blocks went on in order into the frame in
    // progress (from its first place, after a whole frame of the old system) that frame is the new system's: it
    // stays open (true).
    bool End_System();
    // Records from this one on may be another system's (a VAUX block names another signal, not yet confirmed):
    // nothing from there on is decided until End_System, Release, the window's caps or three DIF sequences later.
    void Hold(std::uint64_t record) { Hold_From = std::min(Hold_From, record); }
    void Release() { Hold_From = No_Hold; }
    // Records in stream order; the n-th record pushed is record n.
    void Push(const DvDif_Record& record);
    // The common case of an intact stream, as Push with no decision appended: a record that goes on in order where
    // the decided blocks of the open frame end, with nothing in doubt, is pushed and placed at once (true, decision
    // set); any other is not pushed (false: the caller pushes it).
    bool Place_In_Order(const DvDif_Record& record, DvDif_Decision& decision);
    // A run of blocks in order, the intact stream's way, taken by the caller straight from its bytes: Run_Start says
    // whether the record would be placed in order now (Place_In_Order true), and at which place; the caller then
    // writes the digest of each block of the run at its place (Run_Digests), gives each time code of its blocks
    // (Run_Timecode) and ends the run (End_Run) before anything else is pushed. The run is decided as that many
    // records placed one by one in order, with no decision appended.
    std::uint32_t Run_Start(const DvDif_Record& record) const;
    std::uint64_t* Run_Digests() { return Base.Digests.data(); }
    void Run_Timecode(std::uint32_t timecode);
    void End_Run(std::uint32_t records);
    static constexpr std::uint32_t No_Run = ~std::uint32_t(0);
    // While records are in doubt, the blocks in order that go on the open fragment where nothing can be decided
    // until they are pushed (the fragment is not the sole one a run may decide as it comes, or is held, short of the
    // length at which it is weighed): Pushed_Run_Room says how many records from this one on (each the next block of
    // the one before) Push_In_Run may take, as Push would, without asking that again; 0 when Push must take it.
    std::uint32_t Pushed_Run_Room(const DvDif_Record& record) const;
    void Push_In_Run(const DvDif_Record& record);
    // As Push_In_Run, for a plain block (a block of one unit, no flag set, as the reader makes it) while no record is
    // kept (not Keeping).
    void Push_In_Run_Block(const DvDif_Record& record);
    // As Push_In_Run, for a record that follows the one Push_In_Run took last (the next block of its channel's DIF
    // sequence, in the same room) and is a plain block: a block of one unit, no flag set, as the reader makes it.
    void Push_In_Run_Next(const DvDif_Record& record);
    // As Push_In_Run_Next for count records one after another, the first the next block after before (the record
    // pushed last), each the next block after the one before it; unit_of(k, digest, timecode) gives the k-th one's.
    template <typename Unit_Of>
    void Push_In_Run_Next_Blocks(const DvDif_Record& before, std::uint32_t count, Unit_Of unit_of);
    // While packets are taken in turn, a plain block (a block of one unit, no flag set, as the reader makes it) that
    // begins the next one back inside the open fragment or past its end: taken as Push takes it (true), the caller
    // then taking the decisions as after Push. Else false, nothing changed: Push takes it (the reader's general way,
    // which would not place it in order either where this takes it).
    bool Push_Turn_Block(const DvDif_Record& record);
    // Pushed_Run_Room for the plain block after the one Push_Turn_Block took last (the next place of its DIF
    // sequence, not its last), with what that one's push leaves true not asked again.
    std::uint32_t Turns_Next_Room(const DvDif_Record& record) const;
    // Whether packets may be being taken in turn (Push_Turn_Block may take a record).
    bool Turns_Taken() const { return Taking_Turns; }
    // A stretch in order that every reading takes alike as a fill of the open frame, while they differ on records
    // before it (an earlier frame's packet put in, or the next frame's delivered early: which, only the next frame
    // tells): its records are decided as they come, the ones before it staying in doubt. Told_Run_Start says
    // whether the record goes on such a stretch, at which place, and how many records from it on (room) may be
    // taken as a run of blocks in order, the intact stream's way: the caller writes each block's digest at its place
    // (Run_Digests), gives each time code with its place (Told_Timecode) and ends the run (End_Told_Run) before
    // anything else is pushed. The run is decided as that many records placed in order, with no decision appended;
    // the records in doubt before it keep their numbers.
    std::uint32_t Told_Run_Start(const DvDif_Record& record, std::uint32_t& room) const;
    void Told_Timecode(std::uint32_t place, std::uint32_t timecode);
    void End_Told_Run(const DvDif_Record& first, std::uint32_t records);
    // The first record of the stretch decided as it comes (every record from it on is decided).
    std::uint64_t Told_From() const {
        return Fragments.empty() ? Record_Count
                                 : Window[static_cast<std::size_t>(Fragments.back().First_Record - Entry_Base)].Record;
    }
    // Whether the records pushed now go on such a stretch (Told_Run_Start may take them).
    bool Telling() const { return Fragment_Open && !Fragments.empty() && Fragments.back().Told; }
    // Whether records are kept for a frame taken whole (Pushed_Run_Room may take a packet's last block alone).
    bool Keeping() const { return Kept_Count != 0; }
    // The frame the blocks placed in order go to.
    std::uint64_t Open_Frame() const { return Base.Frame; }
    // The end of the bytes (or bytes that do not follow, after a jump): every record is decided.
    // end_frame: the frame in progress ends too (the next record opens a new one).
    void Finish(bool end_frame = false);
    // Decisions in record order, appended as they are made; the caller takes them.
    std::vector<DvDif_Decision> Decisions;
    // Records pushed but not decided yet, from First_Undecided(): the caller keeps what it needs of them.
    // Records of the next frame delivered before the open frame ends are decided when that frame opens: until then
    // they, and the records after them, are not taken as decided.
    std::uint64_t First_Undecided() const {
        return Base.Ahead.empty() ? Decided_Until : std::min(Decided_Until, Base.Ahead.front().Record);
    }
    std::uint64_t Pushed() const { return Record_Count; }
    // Readings tried so far (an action weighed for a reading, or carried over to a new committed state): the work
    // of the search, at most a few times the cap on readings per fragment whatever the order of the records.
    std::uint64_t Readings_Tried() const { return Tried; }
    // Places of the stream's frames so far (channels seen times the sequences of a channel times 150).
    std::uint32_t Frame_Places() const { return Places_Per_Frame; }
    // Whether a frame whose records all come, out of order, at places none filled is taken whole (below, Keep);
    // off, every such record goes through the search (tests compare the two).
    void Take_Frames_Whole(bool allowed) { Whole_Frames = allowed; }

    // The places of the last two stretches of placed blocks put in (first and end of each). Compared element by
    // element: the array's own equality calls memcmp, whose wide first load, on a state copied just before, waits
    // for that copy's stores (store forwarding fails).
    struct Insert_Stretches : std::array<std::uint32_t, 4> {
        friend bool operator==(const Insert_Stretches& a, const Insert_Stretches& b) {
            return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
        }
    };

    // A stretch of records that follow one another in order (or a stretch of records of no place).
    struct Fragment {
        enum class Kind : std::uint8_t { Placed, Wild, Junk };
        Kind Type = Kind::Placed;
        bool Follows = false; // goes on in order from the fragment before, across a frame's end
        std::uint64_t First_Record = 0; // window entry number of its first record
        std::uint32_t Records = 0;      // window entries
        std::uint32_t First_Place = 0;
        std::uint32_t Places = 0; // Placed, Wild: places covered; Junk: bytes
        std::uint32_t Timecode = DvDif_No_Timecode;
        bool Timecode_Conflict = false;
        // A time code one of its records names: the fragment's, or a conflict with the one it has.
        void Take_Timecode(std::uint32_t timecode) {
            if (Timecode == DvDif_No_Timecode)
                Timecode = timecode;
            else if (Timecode != timecode)
                Timecode_Conflict = true;
        }
        // Records checked against the committed blocks at their places, and whether one differed.
        std::uint32_t Checked = 0;
        std::uint64_t Checked_Version = ~std::uint64_t(0);
        bool Differs = false;
        // Records at its start that repeat the committed open frame's blocks at their places, the places they reach,
        // and whether the record after them does not (Committed_Repeats), as of a committed state.
        mutable std::uint32_t Repeats = 0;
        mutable std::uint32_t Repeats_Places = 0;
        mutable bool Repeats_End = false;
        mutable std::uint64_t Repeats_Version = ~std::uint64_t(0);
        // Its records changed: what was checked of them and what they repeat are asked again.
        [[gnu::always_inline]] void Forget_Checks() {
            Checked = 0;
            Checked_Version = ~std::uint64_t(0);
            Differs = false;
            Repeats_Version = ~std::uint64_t(0);
        }
        // Records at its start decided already as the open frame's blocks at their places (every reading takes it
        // as that fill): its commit appends no decision for them, and no reading takes it otherwise.
        std::uint32_t Told = 0;
    };
    // Early: the fragment is of the frame after the open one, delivered before the open one ends (the next frame's
    // first packet inside the frame, two frames' packets taken in turn); it waits for that frame.
    enum class Action : std::uint8_t { Fill, Copy, New_Frame, Insert, In_Place, Early };
    // The fragment of a segment that holds the blocks of the next frame decided already (Early, committed).
    static constexpr std::uint32_t Committed_Ahead = ~std::uint32_t(0) - 1;
    struct Segment {
        std::uint32_t Fragment; // index in the window
        std::uint32_t First;
        std::uint32_t Places;
        std::uint32_t Copied; // records at its start that repeat blocks there already
        bool Early;           // delivered before the frame before it ended: counted as displaced when it came
        bool Put_In = false;  // the records at its start (Copied) are another frame's put in, not a copy
        // Places at its fragment's end, after Places, whose records come at places filled already: a run delivered
        // again that the fill went on into, or (Tail_Put_In) blocks of other bytes put in there.
        std::uint32_t Tail = 0;
        bool Tail_Put_In = false;
        bool operator==(const Segment&) const = default;
    };
    // What a reading leaves besides its lists (restored alone where an action is not open to it: an action that
    // fails changes none of the lists).
    struct Reading_State {
        std::int64_t Events = 0;
        std::int64_t Blocks = 0;
        std::uint32_t Frames_Opened = 0; // frames opened past the committed open frame
        // The fragment (window index) that opened the last of them: where the reading says a frame begins.
        std::uint32_t Opened_At = DvDif_No_Place;
        bool Frame_Exists = false;
        std::uint32_t Ahead_Timecode = DvDif_No_Timecode;
        bool Ahead_Timecode_Conflict = false;
        std::uint32_t Max_End = 0;
        std::uint32_t Open_Timecode = DvDif_No_Timecode;
        bool Open_Timecode_Conflict = false;
        bool Leading_Free = true; // the open frame's first places were lost with the frame before's last ones
        // The frame before was the stream's first and began after its first place: the bytes began inside it.
        bool After_Cut_Start = false;
        // The frame before's last run delivered was its first places, after others: it came last packet first.
        bool After_Last_First = false;
        bool Stream_Start = true; // the open frame (or the next one) is the first of the bytes: its start is no loss
        std::uint32_t Last_Timecode = DvDif_No_Timecode;
        bool Last_Pair_First = false;
        std::uint32_t Frames_Without_Timecode = 0; // frames closed since the one Last_Timecode is of
        bool Last_Was_Insert = false;
        // The places of the last two stretches of placed blocks put in, in a row (none after bytes of no block).
        Insert_Stretches Insert_Places = {DvDif_No_Place, 0, DvDif_No_Place, 0};
        // The time code of blocks in order taken for bytes of no frame, later than the last frame's: a frame after
        // them whose time code lies past it skips the frame they would have been.
        std::uint32_t Passed_Timecode = DvDif_No_Timecode;
        bool Last_Was_Copy = false;
        std::uint32_t Copy_Next = 0; // the place a run delivered again would go on at
        // Bytes of no block charged as an insertion right where a run in order stopped (the place it would go on
        // at; Places_Per_Frame at the frame's end): when the next run leaves places empty there, the bytes are what
        // a loss left of a block, and the loss and they are one event.
        std::uint32_t Junk_From = DvDif_No_Place;
        // Those bytes are a block's worth or more: noise, not what a loss left of one block (fewer than 80 bytes).
        bool Junk_Long = false;
        // Where a stretch of placed blocks shorter than a packet, taken for bytes of that insertion (noise whose IDs
        // name places by chance), ends: a run that goes on from there shows they were the frame's own.
        std::uint32_t Noise_End = DvDif_No_Place;
        // The end of places the open frame has not reached that a run of the frame before's blocks delivered again
        // took: unless the open frame's own blocks come back to them, they are lost.
        std::uint32_t Copy_Ahead_End = 0;
        // Bit k: action k went on with the run delivered again of action k - 1 (it cost no event of its own).
        std::uint64_t Copy_Joined = 0;
        std::int64_t Score_Events = 0; // with what the open frame would cost now
        std::int64_t Score_Blocks = 0;
        // Of the events counted, packets taken out of the order they came in: of two readings that leave the same
        // state at the same cost, the one that takes the bytes in their order is followed.
        std::int64_t Displaced = 0;
        bool operator==(const Reading_State&) const = default;
    };
    // A reading of the window: an action per fragment, and what it leaves.
    struct Reading : Reading_State {
        DvDif_Pooled_List<Action> Actions;
        DvDif_Pooled_List<Segment> Open; // the open frame's fragments of the window
        // With one frame opened past the committed open frame: the committed frame's fragments of the window (a run
        // delivered again may begin in them).
        DvDif_Pooled_List<Segment> Before;
        DvDif_Pooled_List<Segment> Ahead; // the next frame's, delivered early
        bool operator==(const Reading&) const = default;
    };

private:
    // A whole frame's records may be in doubt at once: an entry keeps what the readings weigh, and of the record as
    // pushed only what the window's records pushed again need (the system changed under them), not a copy of it.
    struct Window_Record {
        std::uint64_t Digest;
        std::uint64_t Record; // the record's number (a null run across a frame's end is two entries of one record)
        std::uint32_t Place;  // Block, Cut: the place its ID names
        std::uint32_t Count;
        std::uint32_t Timecode;
        std::uint32_t Source_Count; // as pushed
        DvDif_Record::Kind Type;
        DvDif_Record::Kind Source_Type; // as pushed
        std::uint8_t Channel, Sequence, In_Sequence;
        std::uint8_t Source_Flags; // Damaged_Header, Shifted, Header_Alone as pushed: bits 0, 1, 2
        DvDif_Record Source() const;
        // The entry of a plain block: one unit of one place, pushed so, no flag set. The fields after Record are
        // written as three words (place and count, time code and count as pushed, the kinds, ID fields and flags,
        // with the padding after them), not one store each: runs pushed at once write an entry a block.
        [[gnu::always_inline]] void Set_Block(std::uint64_t digest, std::uint64_t record, std::uint32_t place,
                                              std::uint32_t timecode, std::uint8_t channel, std::uint8_t sequence,
                                              std::uint8_t in_sequence) {
            Set_Block_Words(digest, record, Block_Place_Word(place), timecode,
                            Block_Kinds_Word(channel, sequence, in_sequence));
        }
        // Set_Block's words: the place and count (a block's next place, the word plus one); the kinds, ID fields and
        // flags (the next place of its DIF sequence, the word plus 2^32).
        static constexpr std::uint64_t Block_Place_Word(std::uint32_t place) { return place | std::uint64_t(1) << 32; }
        static constexpr std::uint64_t Block_Kinds_Word(std::uint8_t channel, std::uint8_t sequence,
                                                        std::uint8_t in_sequence) {
            constexpr auto block = static_cast<std::uint64_t>(DvDif_Record::Kind::Block);
            return block | block << 8 | std::uint64_t(channel) << 16 | std::uint64_t(sequence) << 24 |
                   std::uint64_t(in_sequence) << 32;
        }
        [[gnu::always_inline]] void Set_Block_Words(std::uint64_t digest, std::uint64_t record,
                                                    std::uint64_t place_word, std::uint32_t timecode,
                                                    std::uint64_t kinds_word);
    };
    // The committed state: the open frame's places, and what the readings start from.
    struct Committed {
        bool Frame_Exists = false;
        std::uint64_t Frame = 0;
        std::vector<std::uint8_t> Filled;
        std::vector<std::uint64_t> Digests;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> Runs; // (first place, places) in delivery order
        bool Prev_Exists = false; // the frame before the open one, its places and digests
        std::vector<std::uint8_t> Prev_Filled;
        std::vector<std::uint64_t> Prev_Digests;
        std::uint32_t Prev_Max_End = 0; // the frame before's Max_End: none of its places past it is filled
        std::uint32_t Filled_Count = 0;
        std::uint32_t Max_End = 0;
        std::uint32_t Open_Timecode = DvDif_No_Timecode;
        bool Open_Timecode_Conflict = false;
        bool Leading_Free = true;
        bool After_Cut_Start = false;
        bool After_Last_First = false;
        bool Stream_Start = true;
        std::uint32_t Last_Timecode = DvDif_No_Timecode;
        bool Last_Pair_First = false;
        // Frames in a row whose time code moved on from a frame that was the first of a pair: a 720p stream whose
        // time code counts frames, not pairs of them.
        std::uint32_t Single_Steps = 0;
        std::uint32_t Frames_Without_Timecode = 0;
        bool Last_Was_Insert = false;
        Insert_Stretches Insert_Places = {DvDif_No_Place, 0, DvDif_No_Place, 0};
        std::uint32_t Passed_Timecode = DvDif_No_Timecode;
        // Bytes of no frame after a whole frame: they mark the frame that follows when its first blocks are missing
        // (what is left of them), else the whole frame they follow.
        bool Mark_Next = false;
        bool Mark_Next_Gap = false; // set by such bytes alone (not by a packet of the next frame delivered early)
        bool Mark_Next_Block = false; // the last of them was a block whose ID places it: its place and digest
        std::uint32_t Mark_Next_Place = 0;
        std::uint64_t Mark_Next_Digest = 0;
        std::uint32_t Junk_From = DvDif_No_Place; // as a reading's, for bytes of no block decided already
        std::uint32_t Noise_End = DvDif_No_Place; // as a reading's
        bool Junk_Long = false;                   // as a reading's
        std::uint32_t Copy_Ahead_End = 0;        // as a reading's
        bool Junk_Mark = false; // such bytes decided in a frame not yet whole: the next run's frame is marked
        // The last fragment committed and where it goes on (the next place in order).
        bool In_Order = false;
        std::uint32_t Next_Place = 0;
        // Records of the next frame delivered early, decided when it opens; their runs and time code.
        std::vector<Window_Record> Ahead;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> Ahead_Runs;
        std::uint32_t Ahead_Timecode = DvDif_No_Timecode;
        bool Ahead_Timecode_Conflict = false;
        // The next frame's packets taken in turn held after Ahead's records (never without them), as packets: each
        // plain blocks in order numbered in a row, one time code at most, its digests at its places in
        // Ahead_Digests; each goes on at the place the one before (or Ahead's last run) ends. Some hundreds a
        // frame: they are not made into records one by one, and are decided when the frame opens in one pass.
        struct Held_Packet {
            std::uint64_t Record;
            std::uint32_t Place;
            std::uint32_t Records;
            std::uint32_t Timecode;
        };
        std::vector<Held_Packet> Ahead_Packets;
        std::vector<std::uint64_t> Ahead_Digests;
        std::uint32_t Ahead_Packet_Records = 0;
        // Records held for the next frame, either way.
        std::size_t Ahead_Held() const { return Ahead.size() + Ahead_Packet_Records; }
    };

    // Two steps by one frame in a row: a lost pair's second frame explains one, not two.
    static constexpr std::uint32_t Single_Step_Proof = 2;
    // Whether a frame may repeat the time code of the frame before as the second of a pair.
    bool Counts_Pairs() const { return Pairs && Base.Single_Steps < Single_Step_Proof; }
    // Inline: every record kept, and every record pushed, is placed by it.
    std::uint32_t Place_Of(const DvDif_Record& record) const {
        if (record.Sequence >= Sequences_Per_Channel) return ~std::uint32_t(0);
        return (std::uint32_t(record.Channel) * Sequences_Per_Channel + record.Sequence) * 150 + record.In_Sequence;
    }
    // The record pushed last (the window's last entry), at the place its ID names, with its time code: on the open
    // fragment or across the frame's end (follows), or beginning a fragment.
    void Add_To_Fragment(std::uint32_t record_place, std::uint32_t record_timecode, bool follows);
    void Begin_Fragment(std::uint32_t record_place, std::uint32_t record_timecode);
    bool Goes_On_Open_Fragment(const DvDif_Record& record) const;
    void Extend_Open_Fragment(std::uint32_t record_timecode);
    void Grow_Open_Fragment(std::uint32_t record_timecode); // as Extend_Open_Fragment, with no decision tried
    // The record numbered Record_Count as the window's last entry, of a kind and at a place (Block, Cut: its ID's).
    void Append_Entry(const DvDif_Record& record, DvDif_Record::Kind type, std::uint32_t place, std::uint32_t count);
    // Append_Entry's entry for a plain block at place (its kinds, counts and flags known), the record counted.
    void Append_Plain_Block(const DvDif_Record& record, std::uint32_t place);
    void Close_Fragment(std::size_t wild_end);
    std::uint32_t Weighed_Again_At(const Fragment& open) const;
    void Split_Open_Fragment(std::uint32_t place);
    void Split_Turn_Start(std::uint32_t place);
    bool Start_Turn_Fragment(std::uint32_t place, std::uint32_t timecode);
    void Evaluate(bool final);
    void Evaluate_In_Full(bool final, std::size_t closed, bool repeat);
    void Try_Early_Decision();
    void Try_Open_Decision();
    void Tell_Record();
    // dropped: where given, each reading made and not kept is moved there (count of them in dropped_count).
    // from: where given, the readings the step is made from (left as they are; Readings then holds nothing read).
    void Step_Readings(std::size_t index, std::vector<Reading>* dropped = nullptr, std::size_t* dropped_count = nullptr,
                       const std::vector<Reading>* from = nullptr);
    void Expand(const Reading& from, std::size_t fragment_index, std::vector<Reading>& out, std::size_t& made) const;
    bool Apply(Reading& reading, std::size_t fragment_index, Action action) const;
    bool Holes_Dominated(const Reading& reading, const Reading& other) const;
    bool Never_Cheaper(const Reading& reading, const Reading& than) const;
    bool Fills_Gap_Exactly(const Reading& from, const Reading& filled, const Fragment& fragment) const;
    // What the reading's open frame costs as it stands (tail: the places past the last one delivered may still come).
    struct Frame_Cost {
        std::int64_t Events = 0;
        std::int64_t Blocks = 0;
        bool Trailing = false; // it ends with places lost
        bool Starts_Lost = false; // its first place is lost
        bool Cut_Start = false; // the stream's first frame, its first places before the stream's first byte
        std::int64_t Displaced = 0; // of the events, packets out of their place
    };
    Frame_Cost Open_Frame_Cost(const Reading& reading, bool at_end, bool tail) const;
    // A reading's open frame as the readings made from it in one step find it: they add one stretch at most (a
    // fill), so its stretches in place order and its runs' part of the chain are made once, not for each of them.
    struct Frame_Shape {
        bool Valid = false;
        std::uint32_t Frames_Opened = 0;
        std::size_t Segments = 0;                                 // of the open frame, as the reading left them
        std::vector<std::pair<std::uint32_t, std::uint32_t>> Own; // (first, end) in place order
        // The places filled, the committed frame's with Own: (first, end) in order, apart (a few, where Own are many
        // packets out of order that fill the frame between them).
        std::vector<std::pair<std::uint32_t, std::uint32_t>> Filled;
        std::size_t Runs = 0;                                     // segments not delivered early
        bool Chained = false; // Best made (the committed runs are few enough for the exact count)
        std::vector<std::pair<std::uint32_t, std::int64_t>> Best; // per run in delivery order: first place, chain
        std::int64_t Total = 0, Chain = 0;                        // with the committed runs'
        std::uint32_t Reach = 0;                                  // the one-pass count, with the committed runs'
        std::int64_t Loose = 0;
        // What its open frame costs a reading made from it that adds no stretch and leaves no gap pending (a copy,
        // bytes put in: most of them), found for the first one and the same for the others alike in what it reads.
        bool Alike_Known = false;
        std::uint32_t Alike_Max_End = 0;
        bool Alike_Stream_Start = false;
        bool Alike_Leading_Free = false;
        Frame_Cost Alike;
    };
    void Shape_From(const Reading& reading) const;
    // The heaviest chain of the committed open frame's runs that begin before a place.
    std::int64_t Committed_Chain_Before(std::uint32_t first) const;
    void Close_Frame_Cost(Reading& reading, bool at_end = false) const;
    void Timecode_Cost(const Reading& reading, bool lost_across_start, std::int64_t& events,
                       std::int64_t& blocks) const;
    void Score(Reading& reading) const;
    bool Range_Filled(const Reading& reading, std::uint32_t first, std::uint32_t end) const;
    bool All_Filled(const Reading& reading, std::uint32_t first, std::uint32_t end) const;
    void Refresh_Summary() const;
    bool Repeats_Frame_Before(const Reading& reading, const Fragment& fragment) const;
    bool Place_Filled(const Reading& reading, std::uint32_t place, std::uint64_t* digest) const;
    void Committed_Repeats(const Fragment& fragment) const;
    std::uint64_t Record_Digest(std::size_t fragment_index, std::uint32_t offset) const;
    void Commit_First(const Reading& reading);
    static void Sort_By_Score(std::vector<Reading>& readings);
    // Whether a reading scores no more than another: fewer events, then fewer blocks.
    static bool Scores_At_Most(const Reading& a, const Reading& b);
    static void Join_Committed_Ahead(DvDif_Pooled_List<Segment>& segments);
    void Start_Reading(Reading& start) const;
    void Commit_Fragment(const Fragment& fragment, Action action, std::uint32_t copied, bool put_in = false,
                         std::uint32_t tail = 0, bool tail_put_in = false);
    // Commit_Fragment's Action::Insert. Out of line, with what it calls inline in it (the decisions' append among
    // them, which out of line saves and restores six registers for each decision).
    [[gnu::noinline, gnu::flatten]] void Commit_Insert(const Fragment& fragment);
    void Decide_Nowhere(std::size_t first, std::size_t end, DvDif_Decision::Kind kind);
    void Let_Go_Committed(std::size_t count);
    bool Turns_Commit_Plain() const;
    // A packet taken in turn, checked as one (Turn_Action: a packet of plain blocks at its places in order, one time
    // code at most), as its commit reads it: where its records begin (a window entry number), its first place, its
    // time code, the action the search takes it with, and whether it goes on across a frame's end.
    struct Turn_Packet {
        std::uint64_t First_Record;
        std::uint32_t First_Place;
        std::uint32_t Timecode;
        Action Taken;
        bool Follows;
    };
    // Where Turns_Commit_Plain holds; let_go: the window's entries decided from its front, which the caller lets go.
    bool Commit_Turn(const Turn_Packet& packet, std::size_t& let_go);
    std::size_t Commit_Turn_Packets(std::size_t from, std::size_t end, std::size_t& let_go);
    // A packet's blocks, side by side in the window's array from entries on, written at its places from first_place
    // on: a fill past every place filled (its places filled, their count up), or held for the next frame (their
    // digests where that frame's will be). Its time code given as giving each block's leaves it.
    void Fill_Packet(const Window_Record* entries, std::uint32_t first_place, std::uint32_t timecode,
                     std::uint32_t& filled_count);
    void Hold_Packet(const Window_Record* entries, std::uint32_t first_place, std::uint32_t timecode);
    void Let_Go_Turns(std::size_t count);
    void Take_Ahead_Timecode(std::uint32_t timecode);
    void Hold_Ahead_Run(std::uint32_t first_place, std::uint32_t places);
    bool Hold_Ahead_Packet(const Turn_Packet& packet);
    void Unpack_Ahead_Packets();
    void Release_Ahead_Packets();
    void Commit_Record(std::uint64_t index, const Window_Record& record, std::uint32_t place);
    // The window's blocks from entry first on that follow one another in order, up to entry end, as one decision;
    // answers the entry after them.
    // told: the records were decided already (no decision appended).
    std::size_t Commit_Stretch(std::size_t first, std::size_t end, bool told = false);
    void Commit_Places(DvDif_Decision& decision, std::uint64_t index, DvDif_Record::Kind type, std::uint32_t count,
                       std::uint32_t timecode, std::uint64_t digest, std::uint32_t place);
    // Records in a row from record, the blocks at places from place on of the committed open frame.
    void Set_Stretch(DvDif_Decision& decision, std::uint64_t record, std::uint32_t place,
                     std::uint32_t records) const {
        decision.Type = DvDif_Decision::Kind::Place;
        decision.Damaged = false;
        decision.Record = record;
        decision.Frame = Base.Frame;
        decision.Place = place;
        decision.Count = 1;
        decision.Records = records;
    }
    void Open_Committed_Frame();
    void Open_Frame_With(std::uint32_t first, std::uint32_t end, bool placed, std::uint32_t opening_place,
                         std::uint64_t opening_digest);
    void Release_Ahead();
    void Drop_Ahead();
    bool Overlaps_Ahead(const Reading& reading, std::uint32_t first, std::uint32_t end) const;
    void Emit_Mark(std::uint64_t frame);
    void Push_Again(const DvDif_Front_Queue<Window_Record>& kept);
    // Two frames' packets taken in turn (two capture buffers merged): the open frame filled in order from its first
    // place, then the next frame's first packet at its first places, the open frame's next packet, the next frame's
    // next at places the open frame has filled, and so on until both are whole; the frame after them follows on, and
    // its packets and the next one's may be taken in turn again. Where every fragment in doubt is such a packet, the
    // records pushed from then on are kept in the window as the general way keeps them, but no reading is weighed
    // (the readings stay as they were). Once a next frame's last packet comes after its open frame's, every fragment
    // but the last two is decided as the search decides such packets (the open frame's packets fills, the next
    // frame's delivered early, its last one opening it, the frame after them a new frame), through the same commits,
    // and the last two are weighed from there. The first record or fragment that is none of them gives them back:
    // the window is set back to where the first was pushed and every record from there is pushed again the general
    // way.
    struct Turns {
        std::uint32_t Open_Next = 0;  // the place the open frame's packets go on at (its places before are filled)
        std::uint32_t Ahead_Next = 0; // the place the next frame's go on at (its places before are held)
        std::uint32_t Open_Timecode = DvDif_No_Timecode;
        std::uint32_t Ahead_Timecode = DvDif_No_Timecode;
        bool Both_Whole = false; // the next frame opened whole: the frame after it follows on
        bool Opens = false;      // the stream's first frame: its first packet, at its first places, opens it
    };
    static constexpr std::size_t Turns_Left_Open = 2;
    bool Turns_Begin(const DvDif_Record& record);
    bool Turns_Begin_Stream(const DvDif_Record& record);
    void Mark_Turns_Start(const Turns& turns);
    bool Turn_Action(const Fragment& fragment, Turns& turns, Action& action) const;
    // Turn_Action for a fragment's records from window entry first on, of a placed fragment (its records, places,
    // first place, time code, whether two of its records name two, and whether it goes on across a frame's end).
    bool Packet_Action(std::size_t first, std::uint32_t records, std::uint32_t places, std::uint32_t first_place,
                       std::uint32_t timecode, bool conflict, bool follows, Turns& turns, Action& action) const;
    bool Turns_Take(const DvDif_Record& record) const;
    bool Push_Turn_Start(const DvDif_Record& record);
    // Whether the open fragment, once a packet, may open a frame (Turn_Action's new frame): the next frame's last
    // packet, or the frame after the two. Any other packet is decided only when a later one is.
    bool Turns_May_Open() const;
    void Take_Turns();
    void Take_Closed_Turns();
    void Take_Turns_Whole();
    void Commit_Turns(std::size_t decided_fragments, std::size_t decided_packets);
    void Give_Back_Turns();
    // While every closed fragment in doubt is checked, the packets closed after them are kept as packets
    // (Turn_Packets, in order, between those fragments and the open one), not made fragments: where a packet begins
    // back inside the open fragment (the other frame's, at places it went on over), or past it, the open fragment is
    // cut there as Split_Open_Fragment cuts it, each part checked as Turn_Action checks it, and begins the new packet
    // in its place. Anything that reads the window's fragments otherwise makes them fragments first.
    bool Close_Turn_Packets(std::uint32_t place);
    Fragment Turn_Fragment(const Turn_Packet& packet) const;
    void Unpack_Turn_Packets(std::size_t from = 0);
    // Added to at every packet, with no call: the first Turn_Packet_Count of an array grown (and never shrunk) apart.
    std::vector<Turn_Packet> Turn_Packets;
    std::size_t Turn_Packet_Count = 0;
    // Room for count packets more in Turn_Packets, and where the first of them goes.
    Turn_Packet* Turn_Packet_Room(std::size_t count) {
        if (Turn_Packets.size() - Turn_Packet_Count < count) Grow_Turn_Packets();
        return Turn_Packets.data() + Turn_Packet_Count;
    }
    void Grow_Turn_Packets();
    // The time code of a part of a fragment cut in two (none before), from the records its entries hold.
    void Part_Timecode(Fragment& part) const;
    bool Taking_Turns = false;
    bool Turns_Given_Back = false; // a fragment was no packet taken in turn: given back before the next record
    bool Giving_Back = false;
    Turns Turn_State;
    std::vector<Action> Turn_Actions; // of the window's closed fragments, in order
    // Where the first record kept was pushed: the window's entries and fragments then, and what pushing changes.
    std::uint64_t Turns_First_Record = 0;
    std::uint64_t Turns_Record_End = 0; // two frames' records from the first kept
    std::size_t Turns_Window = 0;
    DvDif_Front_List<Fragment> Turns_Fragments;
    bool Turns_Fragment_Open = false;
    std::uint32_t Turns_Fragment_Next = 0;
    std::uint32_t Turns_Outside_Count = 0;
    void Grow_Places(std::uint32_t place);

    // A frame taken whole. Where nothing is in doubt (or the records in doubt are such runs) and a block does not
    // go on in order, the records are kept aside as they come (nothing else changes) while each is a plain block
    // at a place of the open frame (or of the next one, after a whole frame) that none filled, in whole packets:
    // 480-byte packets delivered out of their order. Once every place is filled (and the record after, or the end
    // of the bytes, shows the last run ends), or once a run in order is two DIF sequences long with every place
    // before it filled and none after it, the reading that takes each run as a fill is the cheapest one where its
    // runs out of order are packets alone (Kept_Fills_Cheapest) and the frame's time code follows the frame
    // before's: it is committed as the search commits it. Anything else gives the records back: each pushed again,
    // in order, as it came; a run with a place empty before it is given back a DIF sequence in.
    bool Keep(const DvDif_Record& record);
    bool Keep_Starts(std::uint32_t place);
    bool May_Keep_Start(std::uint32_t place) const;
    void Keep_First(const DvDif_Record& record, std::uint32_t place);
    bool Keep_Next(const DvDif_Record& record);
    std::uint64_t Keep_Looked_At = 0; // the record at which the records in doubt were last looked at
    void Keep_Record(const DvDif_Record& record, std::uint32_t place);
    void Keep_In_Run(const DvDif_Record& record); // Push_In_Run's way for a record kept but the commonest
    // A plain block kept at place, the place the last kept run goes on at now: counted, its digest written.
    void Keep_Block_At(std::uint32_t place, std::uint64_t digest);
    template <typename Unit_Of> void Append_Blocks(const DvDif_Record& before, std::uint32_t count, Unit_Of unit_of);
    // The kept frame's first place none filled from a place on (Places_Per_Frame: none): eight places at a time
    // while all are filled (a byte is 1 where its place is), then the first empty one of the eight by its bit (one by
    // one in the last places, and where the first byte in memory is not the word's lowest).
    std::uint32_t Kept_Empty_From(std::uint32_t place) const {
        const std::uint8_t* const filled = Kept_Filled.data();
        const std::uint32_t places = Places_Per_Frame;
        constexpr std::uint64_t All_Filled = 0x0101010101010101ull;
        for (std::uint64_t word; place < places && places - place >= 8; place += 8) {
            std::memcpy(&word, filled + place, 8);
            if (word == All_Filled) continue;
            // The first byte that is 0, the lowest where bytes are in memory order.
            if constexpr (std::endian::native == std::endian::little)
                return place + static_cast<std::uint32_t>(std::countr_zero(word ^ All_Filled)) / 8;
            break;
        }
        while (place < places && filled[place])
            ++place;
        return place;
    }
    bool Plain_Block(const DvDif_Record& record) const {
        return record.Type == DvDif_Record::Kind::Block && record.Count == 1 && !record.Damaged_Header &&
               !record.Shifted && !record.Header_Alone && record.Sequence < Sequences_Per_Channel;
    }
    bool Kept_Timecode_Follows() const;
    bool Kept_Fills_Cheapest() const;
    std::uint32_t Kept_Run_Room(const DvDif_Record& record) const;
    void Take_Kept_Whole();
    void Give_Back_Kept();
    // Pushed as it came: by Push_In_Run where the open fragment takes it so (room: how many more may), else Push.
    void Push_Again(const DvDif_Record& record, std::uint32_t& room);
    bool System_Ended = false; // End_System holds records back for the next Configure
    // No frame is open since another system's frames ended (End_System): the next one's grid is the configured
    // system's, named by its VAUX blocks, not one its end may yet tell as the stream's first frame's.
    bool After_System_End = false;
    static constexpr std::uint64_t No_Hold = ~std::uint64_t(0);
    std::uint64_t Hold_From = No_Hold;
    bool Held(const Fragment& fragment) const;
    // The blocks in order, pushed last, in a channel past those the stream's frames have: the first one's record,
    // the place the next would name, how many.
    std::uint64_t Outside_First = 0;
    std::uint32_t Outside_Next = 0;
    std::uint32_t Outside_Count = 0;
    unsigned Sequences_Per_Channel = 12;
    bool Pairs = false;
    std::uint32_t Places_Per_Frame = 1800;
    std::uint64_t Record_Count = 0;
    std::uint64_t Decided_Until = 0;
    // The frame the last mark was made for (all ones: none since Finish).
    std::uint64_t Last_Mark = ~std::uint64_t(0);
    // Undecided records from Decided_Until, and the fragments they make (the last one may grow).
    DvDif_Front_Queue<Window_Record> Window;
    std::uint64_t Entry_Base = 0; // entry number of the window's first record
    DvDif_Front_List<Fragment> Fragments;
    bool Fragment_Open = false;
    std::uint32_t Fragment_Next = 0;    // the place the open fragment goes on at
    std::uint32_t Pending_Wild = 0;     // wild records at the open fragment's end, not yet given to it
    std::uint32_t Pending_Wild_Places = 0;
    std::vector<Reading> Readings;
    Committed Base;
    std::uint64_t Base_Version = 0;
    // What the committed open frame gives every reading that goes on in it, kept while it does not change: its
    // filled places as stretches, and its runs' part of the chain of packets in order.
    struct Summary {
        std::uint64_t Version = ~std::uint64_t(0);
        bool Frame_Exists = false;
        std::uint64_t Frame = 0;
        std::uint32_t Filled_Count = 0;
        std::uint32_t Places = 0;
        std::size_t Runs = 0;
        std::uint32_t Last_Run_Places = 0;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> Filled; // (first, end), in order, apart
        // Runs past the chain's exact count: those out of order by the one-pass rule, and how far the runs reach.
        std::int64_t Loose_Events = 0;
        std::uint32_t Reach = 0;
        // Runs up to it: each run's heaviest chain ending at it, their total weight, and by first place the
        // heaviest chain of the runs that begin before it.
        std::vector<std::int64_t> Best;
        std::int64_t Total = 0;
        std::int64_t Chain = 0;
        std::vector<std::pair<std::uint32_t, std::int64_t>> By_First;
    };
    mutable Summary Base_Summary;
    mutable Frame_Shape Parent_Shape; // of the reading being expanded
    mutable std::uint64_t Digest_Hint = 0; // window entry number of the record Record_Digest found last
    mutable std::uint64_t Tried = 0;
    // The frame kept aside to be taken whole (Keep).
    bool Whole_Frames = true;
    // Records kept are in no window entry: what a commit or a give-back needs of each is written once, by place.
    std::uint32_t Kept_Count = 0; // records kept, numbered from Kept_First_Record on
    std::uint64_t Kept_First_Record = 0;
    bool Kept_Next_Frame = false;         // the kept frame is the one after the committed open frame (whole)
    bool Kept_First_Frame = false;        // or the stream's first, no frame committed (its first run opens it)
    bool Kept_Broken = false;             // a record taken in a run breaks the rule: the next Push gives them back
    std::vector<std::uint8_t> Kept_Filled; // the kept frame's places filled, committed and kept
    std::uint32_t Kept_Places = 0;
    std::uint32_t Kept_Next = 0;          // the place the last kept run goes on at
    std::uint32_t Kept_Run_First = 0;     // and where it began
    std::uint32_t Kept_Run = 0;           // its records
    // The kept frame's first place none filled, or a place before it none filled then: brought up to date where it
    // is read (Kept_Lowest), not at every place filled.
    mutable std::uint32_t Kept_Lowest_Empty = 0;
    std::uint32_t Kept_Lowest() const { return Kept_Lowest_Empty = Kept_Empty_From(Kept_Lowest_Empty); }
    // No place filled lies at or past Kept_Filled_End or the last run's end (Kept_Next): a run that begins past both
    // has only the frame's end ahead of it, found without a look at its places. The last run's end is taken in only
    // when the next run begins, not at every place filled.
    std::uint32_t Kept_Filled_End = 0;
    // The kept records but those kept as they came after the rule broke: (first place, places) in delivery order,
    // each run's records one after the other; each one's digest at its place; the places of those with a time code
    // (which is Kept_Timecode), in delivery order. A record kept is a plain block: its place tells the rest.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> Kept_Runs;
    std::vector<std::uint64_t> Kept_Digests;
    std::vector<std::uint32_t> Kept_Timecode_Places;
    // The last kept records as they came (from the one that broke the rule, or whose place does not tell its ID).
    std::vector<DvDif_Record> Kept_As_Pushed;
    bool Kept_By_Place = true; // none is kept as it came yet
    std::uint32_t Kept_Timecode = DvDif_No_Timecode;

    // Blocks of a whole frame delivered again and again after it in a few short runs that take turns (a capture
    // that went back over a stretch of the frame): each run is read as bytes put in once the run after it comes,
    // and each step of the search over them is the step two runs before, record for record. Where the readings a
    // step leaves are those the step would make afresh from the committed state (nothing older in doubt), the
    // step is kept; two runs later the same step on the same records is not made again: its commit is, and its
    // readings are taken as they were.
    struct Repeat_Step {
        std::vector<Window_Record> Records; // of the window's first two fragments, as the step found them
        std::array<Fragment, 2> Parts;
        std::size_t Window_Size = 0;
        Committed State; // its fields but the frame's places and digests (a step that repeats commits no block)
        std::vector<Reading> After;
    };
    std::array<Repeat_Step, 2> Repeat_Steps;
    // The readings after a step not made again are the kept step's: a run of such steps, one every short run, would
    // copy them at each. They are left there (the kept step's index) and copied into Readings only when anything
    // else reads them (dropped where it clears them); nothing changes a kept step's readings meanwhile.
    static constexpr std::uint8_t No_Step_Readings = 2; // the readings are Readings
    std::uint8_t Readings_At_Step = No_Step_Readings;
    void Take_Step_Readings() {
        if (Readings_At_Step != No_Step_Readings) {
            Readings = Repeat_Steps[Readings_At_Step].After;
            Readings_At_Step = No_Step_Readings;
        }
    }
    std::uint64_t Repeat_Count = 0;   // steps kept in a row, the committed state changed by their commits alone
    std::uint64_t Repeat_Version = 0; // Base_Version after the last of them
    std::uint32_t Repeat_Backoff = 0; // steps that are not kept after a stretch that did not repeat
    // Steps in a row not made again, each found the kept one in full (below, Repeat_Matches).
    std::uint32_t Repeat_Full = 0;
    bool Repeat_Candidate(std::size_t closed) const;
    // chained: the step before was not made again either, and each kept step was found, in full, the step after
    // the other: the committed state and the window's first fragment are then those the commit before left, as
    // it left them for the kept step, and only the fragment after it is compared.
    bool Repeat_Matches(const Repeat_Step& step, bool chained = false) const;
    static bool Same_Fragment(const Fragment& a, const Fragment& b);
    static bool Same_Record(const Window_Record& a, const Window_Record& b);
    void Repeat_Keep(Repeat_Step& step) const;
    bool Readings_Afresh();
    // The time codes of a run on a stretch decided as it comes (Told_Timecode): place, time code (a run lies in one
    // DIF sequence, whose subcode blocks are two).
    std::array<std::pair<std::uint32_t, std::uint32_t>, 4> Told_Timecodes{};
    std::size_t Told_Timecode_Count = 0;

    // The same runs in turn before the window's first fragment is decided (a reading that takes the first run as a
    // copy differs from the cheapest only in what it cost, so nothing is committed until the cap): each fragment is
    // the one two before, record for record, and every reading takes the two fragments after its first as bytes put
    // in, as it did two steps before. The step over a fragment is then the one two fragments before with those two
    // put in: the same readings, two insertions more after their first action, their fragments two further on and
    // their cost up by as much for every reading. A step is kept where its fragment is the one two before; two steps
    // later, where the readings are the kept ones so shifted and nothing was committed since, it is not made again:
    // its readings are the kept ones so shifted.
    struct Shifted_Step {
        std::size_t Index = ~std::size_t(0); // the fragment it weighed
        bool Taken = false;                  // taken from the kept step two fragments before
        std::size_t Fragment_Count = 0;
        std::uint64_t Version = 0;
        std::uint64_t First_Entry = 0;
        std::uint32_t Places = 0;
        unsigned Sequences = 0;
        bool Pairs = false;
        Committed State; // its fields but the frame's places and digests (nothing is committed meanwhile)
        std::vector<Reading> Before, After;
        // A step taken from the one before it moves readings on from one step to the next rather than copying
        // them, and may leave either list without them: whether each holds its readings, and the first reading's
        // costs and the count of those it began with (kept apart, for a list that no longer holds them).
        bool Before_Held = false, After_Held = false;
        std::int64_t Before_Events = 0, Before_Blocks = 0;
        std::size_t Before_Count = 0;
    };
    std::array<Shifted_Step, 2> Shifted_Steps;
    bool Fragment_Repeats(std::size_t later, std::size_t earlier) const;
    bool Shift_Candidate(std::size_t index) const;
    bool Shifted_Readings(std::size_t index);

    // The same short runs after each whole frame (a capture that goes back over the frame's stretches, frame after
    // frame): the search's steps over them are the frame before's but for the frame's blocks and time codes. A step
    // reads blocks only to compare a record's digest with the digest at a place (its own, or where a run delivered
    // again would go on), and time codes only against one another: where every record repeats the open frame's block
    // at its place, and the records, the readings the step begins with and the committed state are the frame before's
    // with its two time codes (the frame before's and the open frame's) in the same relations, the step's readings
    // are that step's, each of the two time codes in them put for the open frame's. Each full step made after a
    // whole frame is kept, by its order among those of its frame.
    struct Frame_Step {
        bool Valid = false;
        std::size_t Index = 0;
        std::vector<Fragment> Parts;        // every fragment, its first record from the window's first
        std::vector<Window_Record> Records; // every window entry, numbered from the window's first
        // How the records' digests stand against the digests at their places and at each place a reading's run
        // delivered again would go on at (Frame_Digest_Key).
        std::vector<std::uint64_t> Digests;
        std::array<std::int64_t, 8> Timecodes{}; // how the two time codes stand (Frame_Timecode_Key)
        std::uint32_t Last_Timecode = 0, Open_Timecode = 0;
        std::uint32_t Places = 0;
        unsigned Sequences = 0;
        bool Pairs = false;
        Committed State; // its fields but the frame's places and digests
        std::vector<Reading> Before, After;
    };
    static constexpr std::size_t Frame_Step_Count = 16;
    static constexpr std::size_t Frame_Step_Records = 96; // window entries past which no step is kept
    std::array<Frame_Step, Frame_Step_Count> Frame_Steps;
    std::uint64_t Frame_Step_Frame = ~std::uint64_t(0); // the open frame the steps counted are of
    std::size_t Frame_Step_Next = 0;                    // full steps made or taken after it
    // How the open frame's two time codes stand (Frame_Timecode_Key), made by the first step compared and kept for
    // the steps after it: the two time codes and the rate it was made of.
    mutable std::array<std::int64_t, 8> Frame_Step_Timecodes{};
    mutable std::uint32_t Frame_Step_Timecodes_Last = 0, Frame_Step_Timecodes_Open = 0, Frame_Step_Timecodes_Rate = 0;
    mutable bool Frame_Step_Timecodes_Valid = false;
    bool Frame_Step_Open() const;
    // Cold, as the key made and the step kept: they run where a step is made, not where one is taken.
    [[gnu::cold]] bool Frame_Step_Records_Open(std::size_t from) const;
    // A plain block with no time code, at a place of the frame.
    bool Frame_Step_Block(const Window_Record& record) const {
        return record.Type == DvDif_Record::Kind::Block && record.Count == 1 && record.Timecode == DvDif_No_Timecode &&
               record.Place < Places_Per_Frame;
    }
    // What a record's digest is compared with at the places where runs go on (Frame_Digest_Key), read once: their
    // digests, the key's first word (their count, and bit 8 + c: the frame before filled place c), and a filter of
    // the digests (bit Frame_Digest_Filter_Bit of each set).
    struct Frame_Digest_At {
        std::size_t Count = 0;
        std::array<std::uint64_t, 2 * Reading_Limit> Digest, Prev_Digest;
        std::uint64_t Places = 0;
        std::uint64_t Filter = 0;
    };
    // A digest's top bits: its last word's, multiplied in (Unit_Digest), are mixed best.
    static constexpr unsigned Frame_Digest_Filter_Bit(std::uint64_t digest) {
        return static_cast<unsigned>(digest >> 58);
    }
    bool Frame_Digest_Places(const std::vector<Reading>& start, Frame_Digest_At& at) const;
    static std::uint64_t Frame_Digest_Word(const Window_Record& record, const Frame_Digest_At& at,
                                           const std::uint64_t* prev_digests, const std::uint8_t* prev_filled);
    [[gnu::cold]] bool Frame_Digest_Key(const std::vector<Reading>& start, std::vector<std::uint64_t>& key) const;
    enum class Frame_Step_Match : std::uint8_t { Closed, Differs, Same };
    Frame_Step_Match Frame_Step_Matches(Frame_Step& step, std::size_t index, const std::vector<Reading>& start) const;
    [[gnu::cold]] void Frame_Step_Keep(Frame_Step& step, std::size_t index);
    // The step over a fragment (from: as Step_Readings), or its readings taken from the frame before's same step.
    void Step_Or_Take(std::size_t index, const std::vector<Reading>* from);
};

// Inline: they run for every block of an intact stream.
inline std::uint32_t DvDif_Placement::Run_Start(const DvDif_Record& record) const {
    // The place in order after what is decided, in the open frame, with no record in doubt: nothing a later record
    // says can make it another reading's.
    if (!Window.empty() || !Base.In_Order || !Base.Frame_Exists || !Base.Ahead.empty() || Kept_Count ||
        (record.Type != DvDif_Record::Kind::Block && record.Type != DvDif_Record::Kind::Cut) ||
        record.Sequence >= Sequences_Per_Channel)
        return No_Run;
    const std::uint32_t place =
        (std::uint32_t(record.Channel) * Sequences_Per_Channel + record.Sequence) * 150 + record.In_Sequence;
    if (place != Base.Next_Place || place >= Places_Per_Frame) return No_Run;
    return place;
}

inline bool DvDif_Placement::Place_In_Order(const DvDif_Record& record, DvDif_Decision& decision) {
    const std::uint32_t place = Run_Start(record);
    if (place == No_Run) return false;
    const std::uint64_t index = Record_Count++;
    Commit_Places(decision, index, record.Type, record.Count, record.Timecode, record.Digest, place);
    Base.Next_Place = place + 1;
    if (!Base.Runs.empty()) ++Base.Runs.back().second;
    Decided_Until = index + 1;
    return true;
}

inline void DvDif_Placement::Append_Entry(const DvDif_Record& record, DvDif_Record::Kind type, std::uint32_t place,
                                          std::uint32_t count) {
    // Written in its slot, field by field: an entry built aside and copied stalls on its stores.
    Window_Record& entry = Window.emplace_back();
    entry.Digest = record.Digest;
    entry.Record = Record_Count;
    entry.Place = place;
    entry.Count = count;
    entry.Timecode = record.Timecode;
    entry.Source_Count = record.Count;
    entry.Type = type;
    entry.Source_Type = record.Type;
    entry.Channel = record.Channel;
    entry.Sequence = record.Sequence;
    entry.In_Sequence = record.In_Sequence;
    entry.Source_Flags = static_cast<std::uint8_t>((record.Damaged_Header ? 1 : 0) | (record.Shifted ? 2 : 0) |
                                                   (record.Header_Alone ? 4 : 0));
}

// Inline, into the reader's loop too: every record of a run in doubt, and every record kept, comes through it.
[[gnu::always_inline]] inline void DvDif_Placement::Push_In_Run(const DvDif_Record& record) {
    if (Kept_Count) {
        // Kept_Run_Room said it goes on the last kept run, or begins a run, at a place none filled. The commonest,
        // a plain block with no time code, only counts and writes its digest at its place; any other (or one whose
        // run would grow the list of runs) goes the whole way (Keep_In_Run).
        const std::uint32_t place = Place_Of(record);
        const bool goes_on = place == Kept_Next;
        // Tested together, not one after the other: each holds for nearly every record.
        const bool plain = (record.Type == DvDif_Record::Kind::Block) & (record.Count == 1) &
                           !(record.Damaged_Header | record.Shifted | record.Header_Alone) &
                           (record.In_Sequence < 150) & (record.Timecode == DvDif_No_Timecode) &
                           (place < Places_Per_Frame);
        if (plain && Kept_By_Place && (goes_on || Kept_Runs.size() < Kept_Runs.capacity())) {
            if (goes_on) {
                ++Kept_Run;
                ++Kept_Runs.back().second;
            } else {
                Kept_Filled_End = std::max(Kept_Filled_End, Kept_Next);
                Kept_Run = 1;
                Kept_Run_First = place;
                Kept_Runs.emplace_back(place, 1);
            }
            Keep_Block_At(place, record.Digest);
            return;
        }
        Keep_In_Run(record);
        return;
    }
    Outside_Count = 0;
    Append_Entry(record, record.Type, Fragment_Next, record.Count);
    ++Record_Count;
    Grow_Open_Fragment(record.Timecode);
}

// Its window entry a plain block's (Push_In_Run_Next's), its kinds, counts and flags constants.
[[gnu::always_inline]] inline void DvDif_Placement::Push_In_Run_Block(const DvDif_Record& record) {
    Outside_Count = 0;
    Append_Plain_Block(record, Fragment_Next);
    Grow_Open_Fragment(record.Timecode);
}

// The record before it went on the last kept run or began one, at its place (its room was asked of a plain block of
// the same DIF sequence): this one is at the place that run goes on at. Or it went into the open fragment, which
// this one goes on too.
[[gnu::always_inline]] inline void DvDif_Placement::Push_In_Run_Next(const DvDif_Record& record) {
    if (Kept_Count) {
        if (record.Timecode == DvDif_No_Timecode && Kept_By_Place) {
            ++Kept_Run;
            ++Kept_Runs.back().second;
            Keep_Block_At(Kept_Next, record.Digest);
            return;
        }
        Keep_In_Run(record);
        return;
    }
    Outside_Count = 0;
    Append_Plain_Block(record, Fragment_Next);
    Grow_Open_Fragment(record.Timecode);
}

[[gnu::always_inline]] inline void
DvDif_Placement::Window_Record::Set_Block_Words(std::uint64_t digest, std::uint64_t record, std::uint64_t place_word,
                                                std::uint32_t timecode, std::uint64_t kinds_word) {
    static_assert(std::endian::native == std::endian::little && sizeof(DvDif_Record::Kind) == 1 &&
                  offsetof(Window_Record, Count) == offsetof(Window_Record, Place) + 4 &&
                  offsetof(Window_Record, Timecode) == offsetof(Window_Record, Place) + 8 &&
                  offsetof(Window_Record, Source_Count) == offsetof(Window_Record, Place) + 12 &&
                  offsetof(Window_Record, Type) == offsetof(Window_Record, Place) + 16 &&
                  offsetof(Window_Record, Source_Type) == offsetof(Window_Record, Type) + 1 &&
                  offsetof(Window_Record, Channel) == offsetof(Window_Record, Type) + 2 &&
                  offsetof(Window_Record, Sequence) == offsetof(Window_Record, Type) + 3 &&
                  offsetof(Window_Record, In_Sequence) == offsetof(Window_Record, Type) + 4 &&
                  offsetof(Window_Record, Source_Flags) == offsetof(Window_Record, Type) + 5 &&
                  sizeof(Window_Record) >= offsetof(Window_Record, Type) + 8);
    Digest = digest;
    Record = record;
    const std::uint64_t timecode_word = timecode | std::uint64_t(1) << 32; // and the count as pushed
    unsigned char* const bytes = reinterpret_cast<unsigned char*>(this);
    std::memcpy(bytes + offsetof(Window_Record, Place), &place_word, 8);
    std::memcpy(bytes + offsetof(Window_Record, Timecode), &timecode_word, 8);
    std::memcpy(bytes + offsetof(Window_Record, Type), &kinds_word, 8); // with the padding after them
}

[[gnu::always_inline]] inline void DvDif_Placement::Append_Plain_Block(const DvDif_Record& record,
                                                                       std::uint32_t place) {
    Window.emplace_back().Set_Block(record.Digest, Record_Count, place, record.Timecode, record.Channel,
                                    record.Sequence, record.In_Sequence);
    ++Record_Count;
}

// While packets are taken in turn, the record that begins the next one (Turns_Take said it may be one) jumps from
// the open fragment's end: back inside it (the other frame's packet, at places the fragment went on over) or to a
// place it never reached. It is taken as the way below takes such a record, split and closed fragments and all,
// without the tests none of them can meet (no kept records, no wild ones, a plain block of the frame's places):
// true where it is one, else the way below takes it.
// Inline: in Push, and in Push_Turn_Block.
[[gnu::always_inline]] inline bool DvDif_Placement::Push_Turn_Start(const DvDif_Record& record) {
    const std::uint32_t place = Place_Of(record);
    const std::uint32_t places = Places_Per_Frame;
    if (!Fragment_Open || Pending_Wild || place == Fragment_Next ||
        (Fragment_Next >= places && place == Fragment_Next - places))
        return false;
    Outside_Count = 0;
    Append_Plain_Block(record, place); // Turns_Take took no other
    return Start_Turn_Fragment(place, record.Timecode);
}

// Push_Turn_Start for a plain block, with Push's and Turns_Take's tests that the reader's plain block meets already
// left out. Taken only while the window holds records, where Place_In_Order (the reader's before Push) takes none.
// Inline: its tests are made in the reader's one step for it, with no call, once a packet taken in turn.
[[gnu::always_inline]] inline bool DvDif_Placement::Push_Turn_Block(const DvDif_Record& record) {
    if (!Taking_Turns || Turns_Given_Back || Hold_From != No_Hold || record.Sequence >= Sequences_Per_Channel ||
        Record_Count >= Turns_Record_End || Window.empty() || Place_Of(record) >= Places_Per_Frame)
        return false;
    return Push_Turn_Start(record);
}

[[gnu::always_inline]] inline void DvDif_Placement::Keep_Block_At(std::uint32_t place, std::uint64_t digest) {
    ++Kept_Count;
    ++Kept_Places;
    Kept_Next = place + 1;
    ++Record_Count;
    Kept_Digests[place] = digest;
    Kept_Filled[place] = 1;
}

// Kept, or into the open fragment (Append_Blocks), written in one loop and the counts moved once (a record
// Keep_In_Run takes its own way taken by Push_In_Run_Next).
template <typename Unit_Of>
[[gnu::always_inline]] inline void DvDif_Placement::Push_In_Run_Next_Blocks(const DvDif_Record& before,
                                                                            std::uint32_t count, Unit_Of unit_of) {
    if (Kept_Count) {
        std::uint32_t k = 0;
        // Each record with no time code, while records are kept by place, counted and written at its place as
        // Push_In_Run_Next does, the counts moved once for those in a row; any other taken by Push_In_Run_Next.
        DvDif_Record record = before;
        while (k < count && Kept_Count) {
            if (Kept_By_Place) {
                const std::uint32_t first = Kept_Next, from = k;
                std::uint64_t* const digests = Kept_Digests.data();
                std::uint8_t* const filled = Kept_Filled.data();
                for (; k < count; ++k) {
                    unit_of(k, record.Digest, record.Timecode);
                    if (record.Timecode != DvDif_No_Timecode) break;
                    const std::uint32_t place = first + (k - from);
                    digests[place] = record.Digest;
                    filled[place] = 1;
                }
                const std::uint32_t taken = k - from;
                Kept_Run += taken;
                Kept_Runs.back().second += taken;
                Kept_Count += taken;
                Kept_Places += taken;
                Kept_Next = first + taken;
                Record_Count += taken;
                record.In_Sequence = static_cast<std::uint8_t>(record.In_Sequence + taken);
                if (k == count) return;
            } else {
                unit_of(k, record.Digest, record.Timecode);
            }
            // The k-th record, its digest and time code found.
            ++record.In_Sequence;
            Push_In_Run_Next(record);
            ++k;
        }
        if (k == count) return;
        // No record is kept any more: the rest go on the open fragment.
        Append_Blocks(record, count - k, [&](std::size_t j, std::uint64_t& digest, std::uint32_t& timecode) {
            unit_of(k + j, digest, timecode);
        });
        return;
    }
    Append_Blocks(before, count, unit_of);
}

// Push_In_Run_Next_Blocks's records on the open fragment: the window's entries written in one loop, the counts
// moved once.
template <typename Unit_Of>
[[gnu::always_inline]] inline void DvDif_Placement::Append_Blocks(const DvDif_Record& before, std::uint32_t count,
                                                                  Unit_Of unit_of) {
    Outside_Count = 0;
    const std::uint64_t first_record = Record_Count;
    const std::uint32_t first_place = Fragment_Next;
    // Each entry's place and place in its DIF sequence the one before's next (a DIF sequence holds them all).
    const std::uint64_t place_word = Window_Record::Block_Place_Word(first_place);
    const std::uint64_t kinds_word = Window_Record::Block_Kinds_Word(before.Channel, before.Sequence,
                                                                     static_cast<std::uint8_t>(before.In_Sequence + 1));
    Fragment& open = Fragments.back();
    Window.append(count, [&](Window_Record& entry, std::size_t k) {
        std::uint64_t digest;
        std::uint32_t timecode;
        unit_of(k, digest, timecode);
        entry.Set_Block_Words(digest, first_record + k, place_word + k, timecode,
                              kinds_word + (std::uint64_t(k) << 32));
        if (timecode != DvDif_No_Timecode) [[unlikely]]
            open.Take_Timecode(timecode);
    });
    Record_Count = first_record + count;
    open.Records += count;
    open.Places += count;
    Fragment_Next = first_place + count;
}

// The window's last record, at the place the open fragment goes on at, is the fragment's next.
inline void DvDif_Placement::Grow_Open_Fragment(std::uint32_t record_timecode) {
    Fragment& open = Fragments.back();
    ++open.Records;
    ++open.Places;
    ++Fragment_Next;
    if (record_timecode != DvDif_No_Timecode) open.Take_Timecode(record_timecode);
}

inline void DvDif_Placement::Run_Timecode(std::uint32_t timecode) {
    if (Base.Open_Timecode == DvDif_No_Timecode)
        Base.Open_Timecode = timecode;
    else if (Base.Open_Timecode != timecode)
        Base.Open_Timecode_Conflict = true;
}

} // namespace orbicle
