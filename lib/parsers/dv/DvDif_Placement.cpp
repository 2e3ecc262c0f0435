// Placement of DV block records in frames (see the header): fragments of records in order, readings weighed by
// their damage events, decisions in record order.
#include "parsers/dv/DvDif_Placement.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

namespace orbicle {

namespace {

constexpr std::uint32_t Placement_Sequence_Blocks = 150;
// A DV packet of the IEEE 1394 transfer: 480 bytes, six blocks.
constexpr std::uint32_t Packet_Blocks = 6;
// Records in order that begin a stream's first frame at its first place before it is taken for that frame.
constexpr std::uint32_t Start_Run_Records = 32;
// Readings whose events exceed the cheapest one's by more than this are dropped.
constexpr std::int64_t Event_Margin = 1;
// Readings kept past the cap on readings at most, each the cheapest that opens its frame at a frame start no other
// kept reading opens one at.
constexpr std::size_t Start_Readings = 4;
// Stretches of a frame up to which the packets out of order are counted exactly (the heaviest chain in order).
constexpr std::size_t Chain_Limit = 96;
// Blocks in order whose IDs place them, taken for bytes of no frame, weigh more than blocks lost or repeated: where
// readings tie, blocks that can be a frame's are that frame's (a frame that keeps its first blocks before a loss).
constexpr std::int64_t Placed_Insert_Weight = 64;
// Records of another frame put in just before a frame's next places, whose places they repeat, that a fill may begin
// with: up to a DIF sequence.
constexpr std::uint32_t Put_In_Limit = 150;
// Records a hold keeps undecided at most: three DIF sequences, whose VAUX blocks confirm another system or not.
constexpr std::uint64_t Hold_Span = 3 * 150;

// The one-pass count of packets out of order (below).
void Loose_Step(std::uint32_t& reach, std::int64_t& events, std::uint32_t first, std::uint32_t count);

bool Is_Placed_Kind(DvDif_Record::Kind kind) {
    return kind == DvDif_Record::Kind::Block || kind == DvDif_Record::Kind::Cut;
}

// Whether a record's digest tells its bytes: a block's, and a lone unit's whose ID names no place (a header whose ID
// bits were damaged: delivered again, its copy is told by its bytes).
bool Has_Digest(DvDif_Record::Kind kind, std::uint32_t count) {
    return Is_Placed_Kind(kind) || (kind == DvDif_Record::Kind::Bad && count == 1);
}

// Places of a frame's first stretch after a whole frame held undecided: another frame's blocks put in right after a
// frame's first ones, in order from them, are told by the jump back that follows them (a DIF sequence's worth).
constexpr std::uint32_t Frame_Start_Hold = 150;

// Seconds a time code may lie before the frame before's and still be taken for a stale one.
constexpr std::uint32_t Stale_Timecode_Seconds = 2;
// Whole frames a jump of the time code counts as lost, at most (a new recording jumps by any amount).
constexpr std::int64_t Lost_Frames_Limit = 4;
// Frames without a time code across which the next one still tells frames lost whole.
constexpr std::uint32_t Timecode_Gap_Limit = 8;

// Against a time code some frames back (the frames between had none, their blocks maybe no frame's): one that
// repeats it, or that lies a little before it, does not follow (a frame of blocks delivered again or put in); any
// later one may.
bool Timecode_Follows(std::uint32_t last, std::uint32_t current) {
    if (current == last) return false;
    // A little before the one before: a frame of blocks delivered again or put in, not a new recording.
    const std::uint32_t a = last & 0x7FFFFFFFu, b = current & 0x7FFFFFFFu;
    return !(b < a && (a >> 8) - (b >> 8) <= Stale_Timecode_Seconds);
}

// What a frame's time code leaves of the time code of blocks a reading took for bytes of no frame: none once the
// frame has reached it. Whether it skips them: they lie between the frame before's time code and its own, where
// they, read as a frame, would have it follow.
std::uint32_t Passed_After(std::uint32_t passed, std::uint32_t current) {
    return passed != DvDif_No_Timecode && (current & 0x7FFFFFFFu) < passed ? passed : DvDif_No_Timecode;
}
// The time code left passed once blocks in order with a time code are taken for bytes of no frame after a frame's
// (the open one's, or the last one's): theirs when it is later.
std::uint32_t Passing(std::uint32_t passed, std::uint32_t timecode, std::uint32_t reference) {
    if (timecode == DvDif_No_Timecode) return passed;
    const std::uint32_t value = timecode & 0x7FFFFFFFu;
    return Passed_After(value, reference) != DvDif_No_Timecode ? value : passed;
}

// Whether a stretch of placed blocks put in right after others goes on the same insertion: when it names again
// places the stretch before the last one named, and other places than the last one's, the stretches take turns
// over the same places: no frame holds them (a frame's own runs between losses never repeat a place, a run
// delivered again follows its own first delivery), so they are bytes put in, one run of them. Only stretches without a time code: one with
// it, read as a frame's, is weighed by whether that time code follows. Keeps the places of the last two stretches
// (first and end of the last, then of the one before; none when bytes of no block came between).
bool Insert_Goes_On(bool last_was_insert, bool placed, std::uint32_t first, std::uint32_t places,
                    DvDif_Placement::Insert_Stretches& last) {
    if (!last_was_insert) last = {DvDif_No_Place, 0, DvDif_No_Place, 0};
    const auto repeats = [&](std::uint32_t from, std::uint32_t to) {
        return from != DvDif_No_Place && first < to && from < first + places;
    };
    const bool goes_on = placed && repeats(last[2], last[3]) && !repeats(last[0], last[1]);
    last = placed ? DvDif_Placement::Insert_Stretches{first, first + places, last[0], last[1]}
                  : DvDif_Placement::Insert_Stretches{DvDif_No_Place, 0, DvDif_No_Place, 0};
    return goes_on;
}

// Bytes of no block from a block's worth on are noise (or bytes put in), not what a loss out of step left of one
// block.
constexpr std::uint32_t Noise_Bytes = 80;

// Whether a stretch of placed blocks, taken for bytes of no frame, goes on an insertion of noise that began where a
// run stopped (junk_from: the place that run would go on at; junk_long: a block's worth of bytes of no block or
// more): one shorter than a 480-byte packet is no packet of another frame but bytes of the same noise whose IDs name
// places by chance (a search for the grid after bytes of no block takes two units whose IDs follow one another, and
// noise gives such a pair now and then).
bool Noise_Goes_On(std::uint32_t junk_from, bool junk_long, std::uint32_t places) {
    return junk_from != DvDif_No_Place && junk_long && places < Packet_Blocks;
}

// The time code of the frame after (SMPTE 12M): 25 or 30 frames a second, the day wrapping; with drop frame
// counting, frames 0 and 1 are skipped at each minute but every tenth.
std::uint32_t Next_Timecode(std::uint32_t timecode, std::uint32_t rate, bool drop) {
    std::uint32_t seconds = (timecode & 0x7FFFFFFFu) >> 8, frames = (timecode & 0xFF) + 1;
    if (frames >= rate) {
        frames = 0;
        seconds = (seconds + 1) % 86400;
        if (drop && seconds % 60 == 0 && seconds / 60 % 10 != 0) frames = 2;
    }
    return seconds << 8 | frames;
}

// Frames from one time code to a later one at the nominal rate; zero or less when it is not later.
std::int64_t Timecode_Distance(std::uint32_t from, std::uint32_t to, std::uint32_t rate) {
    const auto frames = [rate](std::uint32_t timecode) {
        return std::int64_t((timecode & 0x7FFFFFFFu) >> 8) * rate + (timecode & 0xFF);
    };
    return frames(to) - frames(from);
}

// A reading opens the frame after its open one; with the first frame it opens past the committed one, the committed
// frame's fragments of the window stay known (a run delivered again may begin in them).
void Begin_Next_Frame(DvDif_Placement::Reading& reading, std::size_t fragment_index) {
    reading.Opened_At = static_cast<std::uint32_t>(fragment_index);
    if (reading.Frames_Opened == 0)
        reading.Before = reading.Open;
    else
        reading.Before.clear();
    ++reading.Frames_Opened;
    reading.Copy_Ahead_End = 0;
}

// Whether two readings leave the same state but for their lists (their segments), so that what comes costs them
// alike where those are alike too. live: but for what a reading keeps that nothing reads once another action came
// (where a run delivered again would go on, the places of the last bytes put in).
bool Same_State(const DvDif_Placement::Reading_State& other, const DvDif_Placement::Reading_State& reading,
                bool live = false) {
    return other.Frame_Exists == reading.Frame_Exists && (other.Frames_Opened == 0) == (reading.Frames_Opened == 0) &&
           other.Max_End == reading.Max_End && other.Open_Timecode == reading.Open_Timecode &&
           other.Open_Timecode_Conflict == reading.Open_Timecode_Conflict &&
           other.Last_Timecode == reading.Last_Timecode && other.Last_Pair_First == reading.Last_Pair_First &&
           other.Last_Was_Insert == reading.Last_Was_Insert && other.Leading_Free == reading.Leading_Free &&
           ((live && !other.Last_Was_Insert) || other.Insert_Places == reading.Insert_Places) &&
           other.Passed_Timecode == reading.Passed_Timecode && other.Stream_Start == reading.Stream_Start &&
           other.Last_Was_Copy == reading.Last_Was_Copy && other.After_Cut_Start == reading.After_Cut_Start &&
           ((live && !other.Last_Was_Copy) || other.Copy_Next == reading.Copy_Next) &&
           other.Junk_From == reading.Junk_From && other.Noise_End == reading.Noise_End &&
           other.Junk_Long == reading.Junk_Long && other.Copy_Ahead_End == reading.Copy_Ahead_End &&
           other.Frames_Without_Timecode == reading.Frames_Without_Timecode &&
           other.Ahead_Timecode == reading.Ahead_Timecode &&
           other.Ahead_Timecode_Conflict == reading.Ahead_Timecode_Conflict;
}

// Whether two readings leave the same state, so that whatever comes costs them alike.
bool Same_Future(const DvDif_Placement::Reading& other, const DvDif_Placement::Reading& reading, bool live = false) {
    // The fields that tell readings apart most often first (the readings of one fragment differ mostly in what
    // their open frame holds).
    if (other.Open.size() != reading.Open.size() || other.Max_End != reading.Max_End ||
        other.Last_Was_Insert != reading.Last_Was_Insert || other.Ahead.size() != reading.Ahead.size() ||
        !Same_State(other, reading, live))
        return false;
    for (std::size_t l = 0; l < other.Open.size(); ++l)
        if (other.Open[l].Fragment != reading.Open[l].Fragment || other.Open[l].First != reading.Open[l].First ||
            other.Open[l].Places != reading.Open[l].Places)
            return false;
    for (std::size_t l = 0; l < other.Ahead.size(); ++l)
        if (other.Ahead[l].Fragment != reading.Ahead[l].Fragment || other.Ahead[l].First != reading.Ahead[l].First)
            return false;
    return true;
}

} // namespace

void DvDif_Placement::Configure(unsigned sequences, bool pairs, unsigned channels) {
    for (Shifted_Step& step : Shifted_Steps) // the window is made again: its steps are not those kept
        step.Index = ~std::size_t(0);
    Repeat_Full = 0;
    if (Taking_Turns) Give_Back_Turns();
    std::uint32_t had = std::max<std::uint32_t>(1, Places_Per_Frame / (Sequences_Per_Channel * 150));
    had = std::max<std::uint32_t>(had, std::min(channels, 4u));
    // Kept records are pushed before the system changes, as they came. A stream's first frame learns its system
    // from its own blocks while they are kept: where that changes nothing, they stay kept, as the search would have
    // weighed them alike before and after.
    const unsigned sequences_after = sequences == 10 ? 10 : 12;
    if (System_Ended || sequences_after != Sequences_Per_Channel || pairs != Pairs ||
        had * sequences_after * Placement_Sequence_Blocks != Places_Per_Frame)
        Give_Back_Kept();
    Repeat_Count = 0; // a step kept was made on the grid before
    const unsigned before = Sequences_Per_Channel;
    Sequences_Per_Channel = sequences == 10 ? 10 : 12;
    Places_Per_Frame = had * Sequences_Per_Channel * Placement_Sequence_Blocks;
    Pairs = pairs;
    const bool system_ended = System_Ended;
    System_Ended = false;
    if ((Sequences_Per_Channel != before || system_ended) && !Base.Frame_Exists && !Window.empty()) {
        // The stream's system is known only now (its first blocks were those of a frame that began before it, or of
        // the system that follows another): the records undecided are placed again in its grid.
        // Its array is kept grown from one change to the next, as the window's is, swapped with it.
        static thread_local DvDif_Front_Queue<Window_Record> kept;
        kept.clear();
        kept.swap(Window);
        Fragments.clear();
        Readings_At_Step = No_Step_Readings;
        Readings.clear();
        Fragment_Open = false;
        Pending_Wild = 0;
        Pending_Wild_Places = 0;
        Push_Again(kept);
    }
}

// The records kept aside, numbered from the first, pushed again as they were pushed first.
void DvDif_Placement::Push_Again(const DvDif_Front_Queue<Window_Record>& kept) {
    Record_Count = kept.front().Record;
    std::uint32_t room = 0;
    for (std::size_t k = 0; k < kept.size(); ++k) {
        const DvDif_Record record = kept[k].Source();
        while (k + 1 < kept.size() && kept[k + 1].Record == kept[k].Record) // the parts of one record
            ++k;
        Push_Again(record, room);
    }
}

void DvDif_Placement::Push_Again(const DvDif_Record& record, std::uint32_t& room) {
    // Records in order that go straight into the open fragment, or onto the last kept run (Pushed_Run_Room), as the
    // reader gives them: the room holds only for the record at the place that run goes on at.
    if (room && (!Is_Placed_Kind(record.Type) || Place_Of(record) != (Kept_Count ? Kept_Next : Fragment_Next)))
        room = 0;
    if (!room) room = Pushed_Run_Room(record);
    if (room) {
        --room;
        Push_In_Run(record);
    } else {
        Push(record);
    }
}

bool DvDif_Placement::End_System() {
    for (Shifted_Step& step : Shifted_Steps) // the window is made again: its steps are not those kept
        step.Index = ~std::size_t(0);
    Repeat_Full = 0;
    if (Taking_Turns) Give_Back_Turns();
    Give_Back_Kept();
    // The new system's time codes owe nothing to the old one's.
    Base.Last_Timecode = DvDif_No_Timecode;
    Base.Last_Pair_First = false;
    Base.Single_Steps = 0;
    if (Window.empty() && Base.Frame_Exists && Base.In_Order) {
        // Its blocks went on in order into the frame in progress. Where the block that named the new system lies
        // in the frame's first DIF sequence, the new system began where a frame of the old one ended: the frame
        // is the new system's, and stays open. Further on, the frame's first VAUX blocks named the old system: the
        // two captures were cut at the same place of a channel both systems' frames have, and the frame ends
        // where the new system is confirmed (which of the places between is the first of the new capture's no
        // block tells).
        const std::uint64_t since = Hold_From == No_Hold ? 0 : Record_Count - std::min(Hold_From, Record_Count);
        if (Hold_From == No_Hold ||
            (since <= Base.Next_Place && Base.Next_Place - since < Placement_Sequence_Blocks)) {
            System_Ended = true;
            return true;
        }
    }
    // The records undecided are the new system's (the old one's were decided as they came in order, and nothing from
    // the first VAUX block of the new one on was, Hold): they are held back, placed again once it is configured. The
    // remainder of a record split across a frame's end whose first part is decided goes with the old system.
    std::size_t from = 0;
    while (from < Window.size() && Window[from].Count != Window[from].Source_Count)
        ++from;
    // Records decided as they came (a fragment every reading took alike) stay decided: they are not placed again.
    static thread_local std::vector<std::pair<std::uint64_t, std::uint64_t>> told;
    told.clear();
    for (const Fragment& fragment : Fragments)
        if (fragment.Told)
            told.emplace_back(fragment.First_Record - Entry_Base, fragment.First_Record - Entry_Base + fragment.Told);
    Fragments.clear();
    Readings_At_Step = No_Step_Readings;
    Readings.clear();
    Hold_From = No_Hold;
    static thread_local DvDif_Front_Queue<Window_Record> kept; // kept grown, as in Configure
    kept.clear();
    for (std::size_t k = from; k < Window.size(); ++k)
        if (std::none_of(told.begin(), told.end(),
                         [&](const auto& range) { return k >= range.first && k < range.second; }))
            kept.push_back(Window[k]);
    Window.truncate(from);
    Fragment_Open = false;
    Pending_Wild = 0;
    Pending_Wild_Places = 0;
    const std::uint64_t pushed = Record_Count;
    if (!kept.empty()) Record_Count = kept.front().Record;
    // Everything before is decided on the old system's grid, and its frame in progress ends.
    Finish(true);
    After_System_End = true;
    // The new system's frames have one channel until its own are named (or blocks going on in order reach more).
    Places_Per_Frame = Sequences_Per_Channel * Placement_Sequence_Blocks;
    Window.swap(kept); // from Entry_Base on, as Finish left it
    Record_Count = pushed;
    System_Ended = true;
    return false;
}

DvDif_Record DvDif_Placement::Window_Record::Source() const {
    DvDif_Record record;
    record.Type = Source_Type;
    record.Channel = Channel;
    record.Sequence = Sequence;
    record.In_Sequence = In_Sequence;
    record.Count = Source_Count;
    record.Timecode = Timecode;
    record.Digest = Digest;
    record.Damaged_Header = (Source_Flags & 1) != 0;
    record.Shifted = (Source_Flags & 2) != 0;
    record.Header_Alone = (Source_Flags & 4) != 0;
    return record;
}

void DvDif_Placement::Grow_Places(std::uint32_t place) {
    const std::uint32_t channel_places = Sequences_Per_Channel * Placement_Sequence_Blocks;
    if (place >= Places_Per_Frame) Places_Per_Frame = (place / channel_places + 1) * channel_places;
}

// Whether a record is the block at the place the open fragment goes on at, one that only extends it (no packets
// held for the next frame due to be let go of). Inline, as Turns_Take: asked of every record Push takes and of every
// run pushed in.
[[gnu::always_inline]] inline bool DvDif_Placement::Goes_On_Open_Fragment(const DvDif_Record& record) const {
    return Fragment_Open && !Pending_Wild && !Kept_Count && Is_Placed_Kind(record.Type) &&
           record.Sequence < Sequences_Per_Channel &&
           (Base.Ahead.empty() || Record_Count - Base.Ahead.front().Record < Ahead_Limit()) &&
           Place_Of(record) == Fragment_Next && Fragment_Next < Places_Per_Frame;
}

// Whether a record pushed while packets are taken in turn may be one of them: a block of a place, at most the second
// packet of the fragment it goes on, within two frames' records.
[[gnu::always_inline]] inline bool DvDif_Placement::Turns_Take(const DvDif_Record& record) const {
    if (Turns_Given_Back || Hold_From != No_Hold || record.Type != DvDif_Record::Kind::Block || record.Count != 1 ||
        record.Damaged_Header || record.Shifted || record.Header_Alone || record.Sequence >= Sequences_Per_Channel ||
        Record_Count >= Turns_Record_End)
        return false;
    const std::uint32_t place = Place_Of(record);
    if (place >= Places_Per_Frame) return false;
    return !(Fragment_Open && place == Fragment_Next && Fragments.back().Records >= 2 * Packet_Blocks);
}

void DvDif_Placement::Push(const DvDif_Record& record) {
    if (Taking_Turns) {
        if (!Turns_Take(record))
            Give_Back_Turns();
        else if (Push_Turn_Start(record))
            return;
    }
    // The commonest record while records are in doubt: the block at the place the open fragment goes on at, which
    // only extends it (as the general way below does for it, without its other tests).
    if (Goes_On_Open_Fragment(record)) {
        Outside_Count = 0;
        Append_Entry(record, record.Type, Fragment_Next, record.Count);
        ++Record_Count;
        Extend_Open_Fragment(record.Timecode);
        return;
    }
    DvDif_Decision in_order;
    if (Place_In_Order(record, in_order)) {
        Decisions.push_back(in_order);
        return;
    }
    if (Taking_Turns) {
        // The way below reads the window's fragments: packets kept as packets are made fragments first.
        if (Turn_Packet_Count) Unpack_Turn_Packets();
    } else if (Keep(record)) {
        return;
    }
    // A record that begins a fragment, where packets may be being taken in turn (never right after bytes put in were
    // committed, the commonest answer, asked here first; Turns_Begin asks it too).
    if (!Taking_Turns && !Giving_Back && !(Base.Frame_Exists && Base.Last_Was_Insert) && Turns_Begin(record))
        Taking_Turns = true;
    // The next frame's blocks delivered early wait for two frames at most (two whole frames taken in turn) and the
    // window that decides the last of them: then that frame opens.
    if (!Base.Ahead.empty() && Record_Count - Base.Ahead.front().Record >= Ahead_Limit()) Release_Ahead();
    // The entry's place and kind, before it is written.
    DvDif_Record::Kind type = record.Type;
    std::uint32_t place = 0;
    std::uint32_t count = record.Count;
    bool outside = false; // a block of a channel past those the stream's frames have
    if (Is_Placed_Kind(type)) {
        place = Place_Of(record);
        if (place != ~std::uint32_t(0) && place >= Places_Per_Frame) {
            // A channel past those the stream's frames have: taken only where the blocks go on into it in order
            // (a damaged channel bit, or noise, names one now and then).
            const std::uint32_t next = Fragment_Open ? Fragment_Next + Pending_Wild_Places
                                                     : (Fragments.empty() && Base.In_Order ? Base.Next_Place : 0);
            const bool goes_on = ((Fragment_Open || (Fragments.empty() && Base.In_Order)) && place == next &&
                                  next == Places_Per_Frame) ||
                                 !Base.Frame_Exists; // the stream's first blocks: what they say is all there is
            // A header the unit after which is none of its sequence's is no evidence of a channel: its channel
            // bits may be damaged.
            if (goes_on && !(Base.Frame_Exists && record.Header_Alone)) {
                Grow_Places(place);
            } else {
                // Blocks in order in such a channel, a packet of them, may be another capture's (a system of more
                // channels joined mid-frame, its partial frame's later channels first): nothing from the first of
                // them on is decided until the VAUX blocks after them name that system (or the hold lapses).
                if (Outside_Count == 0 || place != Outside_Next) {
                    Outside_First = Record_Count;
                    Outside_Count = 0;
                }
                Outside_Next = place + 1;
                if (++Outside_Count == Packet_Blocks) Hold(Outside_First);
                place = ~std::uint32_t(0);
                outside = true;
            }
        }
        if (place == ~std::uint32_t(0)) {
            type = DvDif_Record::Kind::Bad;
            count = 1;
        }
    }
    if (!outside) Outside_Count = 0;
    Append_Entry(record, type, place, count);
    ++Record_Count;
    const std::uint32_t places = Places_Per_Frame;

    if (type == DvDif_Record::Kind::Junk) {
        Close_Fragment(Window.size() - 1);
        Fragment junk;
        junk.Type = Fragment::Kind::Junk;
        junk.First_Record = Entry_Base + Window.size() - 1;
        junk.Records = 1;
        junk.Places = count;
        Fragments.push_back(junk);
        Evaluate(false);
        return;
    }
    if (!Is_Placed_Kind(type)) {
        ++Pending_Wild;
        Pending_Wild_Places += count;
        return;
    }

    // Where the chain of records in order goes on: the open fragment, or what was decided last.
    bool chain = false;
    std::uint32_t next = 0;
    if (Fragment_Open) {
        chain = true;
        next = Fragment_Next;
    } else if (Fragments.empty() && Base.In_Order) {
        chain = true;
        next = Base.Next_Place;
    }
    if (chain) {
        const std::uint32_t expected = next + Pending_Wild_Places;
        if (place == expected && expected < places) {
            Add_To_Fragment(place, record.Timecode, false);
            return;
        }
        // Across the frame's end: the wild records before it take the frame's last places and the next one's first.
        if (expected >= places && place == expected - places) {
            Add_To_Fragment(place, record.Timecode, true);
            return;
        }
    }
    // Split where the record jumps back inside the open fragment (asked here first: most records that begin a
    // fragment lie outside it).
    if (Fragment_Open && !Pending_Wild && place < Fragment_Next && place > Fragments.back().First_Place)
        Split_Open_Fragment(place);
    Begin_Fragment(place, record.Timecode);
}

// A packet taken in turn begins at a record of its own (Push_Turn_Start): a record alone is no packet, and the
// pair's end is not looked for at it.
static_assert(Packet_Blocks > 1);

// The fragment a packet taken in turn begins (its first record the window's last), after the split it makes back
// inside the open fragment, and the fragments closed so checked as packets taken in turn (Take_Turns). The commonest
// split (a fragment of one record a place, the record at the place found at once, no time code in either part as
// none is in the whole) is made as Split_Open_Fragment makes it, without its general tests; any other by it. Out of
// line, so that Push_Turn_Start stays as lean for the records it does not take; true, Push_Turn_Start's answer (it
// then calls it last, with nothing of its own to keep across the call). Where the fragments closed before it are
// kept as packets (Close_Turn_Packets), no fragment is made: the open one, closed as packets, is begun again as the
// new one.
[[gnu::noinline]] bool DvDif_Placement::Start_Turn_Fragment(std::uint32_t place, std::uint32_t timecode) {
    if (Close_Turn_Packets(place)) {
        // As a fragment made for it is (the open one was a placed one, nothing of it decided as it came).
        Fragment& open = Fragments.back();
        open.Follows = false;
        open.First_Record = Entry_Base + Window.size() - 1;
        open.Records = 1;
        open.First_Place = place;
        open.Places = 1;
        open.Timecode = timecode;
        open.Timecode_Conflict = false;
        open.Forget_Checks();
        Fragment_Next = place + 1;
        return true;
    }
    Unpack_Turn_Packets();
    Split_Turn_Start(place);
    Fragment& fragment = Fragments.emplace_back();
    fragment.First_Record = Entry_Base + Window.size() - 1;
    fragment.Records = 1;
    fragment.First_Place = place;
    fragment.Places = 1;
    fragment.Timecode = timecode;
    Fragment_Next = place + 1;
    Take_Closed_Turns();
    return true;
}

// Where every closed fragment is checked and the open fragment is cut (if at all) where Split_Open_Fragment cuts
// it the commonest way (one record a place, the record at the place found at once), its parts are checked and kept
// as packets (one that is none sets the records to be given back, Turns_Given_Back): true. Else false, with nothing
// changed: Split_Turn_Start cuts it.
[[gnu::always_inline]] inline bool DvDif_Placement::Close_Turn_Packets(std::uint32_t place) {
    const Fragment& open = Fragments.back();
    if (Turns_Given_Back || Turn_Actions.size() + 1 != Fragments.size() || open.Type != Fragment::Kind::Placed ||
        open.Told)
        return false;
    const std::size_t first = open.First_Record - Entry_Base;
    std::uint32_t timecode = open.Timecode;
    bool conflict = open.Timecode_Conflict;
    Action action = Action::Fill;
    if (place <= open.First_Place || place >= Fragment_Next) {
        // Not inside it: it closes whole.
        if (!Packet_Action(first, open.Records, open.Places, open.First_Place, timecode, conflict, open.Follows,
                           Turn_State, action)) {
            Turns_Given_Back = true;
            return true;
        }
        *Turn_Packet_Room(1) = {open.First_Record, open.First_Place, timecode, action, open.Follows};
        ++Turn_Packet_Count;
        return true;
    }
    const std::uint32_t at = place - open.First_Place;
    if (open.Records != open.Places || at >= open.Records || Window[first + at].Place != place ||
        Window[first + at - 1].Place >= place || !Is_Placed_Kind(Window[first + at].Type))
        return false;
    // Two parts: the time codes each one's records name (where the whole named none, neither part does).
    std::uint32_t tail_timecode = DvDif_No_Timecode;
    bool tail_conflict = false;
    if (timecode != DvDif_No_Timecode || conflict) {
        Fragment head, tail;
        head.First_Record = open.First_Record;
        head.Records = at;
        tail.First_Record = open.First_Record + at;
        tail.Records = open.Records - at;
        Part_Timecode(head);
        Part_Timecode(tail);
        timecode = head.Timecode;
        conflict = head.Timecode_Conflict;
        tail_timecode = tail.Timecode;
        tail_conflict = tail.Timecode_Conflict;
    }
    Action tail_action = Action::Fill;
    if (!Packet_Action(first, at, at, open.First_Place, timecode, conflict, open.Follows, Turn_State, action) ||
        !Packet_Action(first + at, open.Records - at, open.Records - at, place, tail_timecode, tail_conflict, false,
                       Turn_State, tail_action)) {
        Turns_Given_Back = true;
        return true;
    }
    Turn_Packet* const to = Turn_Packet_Room(2);
    to[0] = {open.First_Record, open.First_Place, timecode, action, open.Follows};
    to[1] = {open.First_Record + at, place, tail_timecode, tail_action, false};
    Turn_Packet_Count += 2;
    return true;
}

// A packet kept as a packet, the fragment it was (or its part).
DvDif_Placement::Fragment DvDif_Placement::Turn_Fragment(const Turn_Packet& packet) const {
    Fragment fragment;
    fragment.Follows = packet.Follows;
    fragment.First_Record = packet.First_Record;
    fragment.Records = Packet_Blocks;
    fragment.First_Place = packet.First_Place;
    fragment.Places = Packet_Blocks;
    fragment.Timecode = packet.Timecode;
    return fragment;
}

// Out of line: the array grows a few times in a stream.
[[gnu::noinline]] void DvDif_Placement::Grow_Turn_Packets() {
    Turn_Packets.resize(std::max<std::size_t>(64, 2 * Turn_Packets.size()));
}

// The packets kept as packets from the from-th on made fragments, before the open one, their actions after the
// closed fragments' (Turn_Actions); the list let go of.
[[gnu::noinline]] void DvDif_Placement::Unpack_Turn_Packets(std::size_t from) {
    if (Turn_Packet_Count == 0) return;
    // Grown (the open fragment moved to the end), then written.
    const std::size_t closed = Fragments.size() - 1, actions = Turn_Actions.size();
    const std::size_t count = Turn_Packet_Count - from;
    for (std::size_t k = 0; k < count; ++k) {
        Fragments.emplace_back();
        Turn_Actions.emplace_back();
    }
    Fragments.back() = Fragments[closed];
    for (std::size_t k = 0; k < count; ++k) {
        Fragments[closed + k] = Turn_Fragment(Turn_Packets[from + k]);
        Turn_Actions[actions + k] = Turn_Packets[from + k].Taken;
    }
    Turn_Packet_Count = 0;
}

[[gnu::always_inline]] inline void DvDif_Placement::Split_Turn_Start(std::uint32_t place) {
    Fragment& open = Fragments.back();
    const std::uint32_t at = place - open.First_Place;
    const std::size_t first = open.First_Record - Entry_Base;
    if (open.Type != Fragment::Kind::Placed || place <= open.First_Place || place >= Fragment_Next ||
        at < open.Told || open.Records != open.Places || at >= open.Records || open.Timecode != DvDif_No_Timecode ||
        open.Timecode_Conflict || Window[first + at].Place != place || Window[first + at - 1].Place >= place ||
        !Is_Placed_Kind(Window[first + at].Type)) {
        Split_Open_Fragment(place);
        return;
    }
    const std::uint32_t tail_records = open.Records - at;
    open.Records = at;
    open.Places = at;
    open.Forget_Checks();
    Fragment& tail = Fragments.emplace_back();
    tail.First_Record = Entry_Base + first + at;
    tail.Records = tail_records;
    tail.First_Place = place;
    tail.Places = tail_records;
}

std::uint32_t DvDif_Placement::Pushed_Run_Room(const DvDif_Record& record) const {
    // Push's short way for it, and for the records after it.
    if (Kept_Count) return Kept_Run_Room(record); // no open fragment goes on while records are kept
    if (!Goes_On_Open_Fragment(record)) return 0;
    const Fragment& open = Fragments.back();
    if (open.Told) return 0; // each is decided as it comes: Push, or a run (Told_Run_Start)
    std::uint64_t room = Places_Per_Frame - Fragment_Next;
    if (Taking_Turns) {
        // Up to the record that ends a packet where that packet may open a frame (the next frame's last one, which
        // decides them all, Take_Turns_Whole), else up to the second packet's last record (a third is given back),
        // within two frames' records: Push takes the next one.
        if (!Turns_Take(record)) return 0;
        const std::uint32_t end =
            Turns_May_Open() && open.Records < Packet_Blocks ? Packet_Blocks - 1 : 2 * Packet_Blocks;
        room = std::min<std::uint64_t>(room, end - open.Records);
        room = std::min<std::uint64_t>(room, Turns_Record_End - Record_Count);
        // The open fragment of two packets at most, after others (fragments or packets kept as packets): it is
        // weighed at no DIF sequence's end and nothing is decided as it comes (what the tests below find for it).
        if (Fragments.size() != 1 || Turn_Packet_Count) return static_cast<std::uint32_t>(room);
    } else if (!Base.Ahead.empty()) {
        room = std::min(room, Base.Ahead.front().Record + Ahead_Limit() - Record_Count);
    }
    // The open fragment is weighed once at two DIF sequences (Extend_Open_Fragment): that record goes by Push.
    if (open.Records < 2 * Placement_Sequence_Blocks)
        room = std::min<std::uint64_t>(room, 2 * Placement_Sequence_Blocks - 1 - open.Records);
    // And once more where a run delivered again went on in order past the places it repeats.
    const std::uint32_t again = Weighed_Again_At(open);
    if (again != DvDif_No_Place && Fragment_Next < again) room = std::min<std::uint64_t>(room, again - 1 - Fragment_Next);
    // What Try_Early_Decision would decide as it comes: nothing while any of these holds, whatever blocks in order
    // the fragment takes (a hold until it lapses).
    const bool held = Hold_From != No_Hold && Record_Count < Hold_From + Hold_Span &&
                      !Window.empty() && Window[Window.size() - 1].Record >= Hold_From;
    const bool stays_out =
        Fragments.size() != 1 || open.Type != Fragment::Kind::Placed ||
        (Base.Frame_Exists ? (open.Follows ? Base.Filled_Count < Places_Per_Frame || !Base.Ahead.empty()
                                           : open.First_Place != Base.Max_End)
                           : open.Follows || open.First_Place != 0 || !Base.Stream_Start);
    if (!stays_out) {
        if (!held) return 0;
        room = std::min<std::uint64_t>(room, Hold_From + Hold_Span - Record_Count);
    }
    return static_cast<std::uint32_t>(room);
}

// As Pushed_Run_Room's way while packets are taken in turn, for an open fragment of one or more packets after others
// (the room a packet's first block leaves the next one); any other is Pushed_Run_Room's to say. Kept apart from the
// code around it (cold: not where it would move every function after it, which the scans' times follow).
[[gnu::cold]] std::uint32_t DvDif_Placement::Turns_Next_Room(const DvDif_Record& record) const {
    if (!Fragment_Open || Pending_Wild || Kept_Count || !Taking_Turns || Turns_Given_Back || Hold_From != No_Hold ||
        Record_Count >= Turns_Record_End || Fragment_Next >= Places_Per_Frame || Place_Of(record) != Fragment_Next ||
        (!Base.Ahead.empty() && Record_Count - Base.Ahead.front().Record >= Ahead_Limit()))
        return Pushed_Run_Room(record);
    const Fragment& open = Fragments.back();
    if (open.Told || open.Records >= 2 * Packet_Blocks || (Fragments.size() == 1 && !Turn_Packet_Count))
        return Pushed_Run_Room(record);
    const std::uint32_t end = Turns_May_Open() && open.Records < Packet_Blocks ? Packet_Blocks - 1 : 2 * Packet_Blocks;
    std::uint64_t room = Places_Per_Frame - Fragment_Next;
    room = std::min<std::uint64_t>(room, end - open.Records);
    room = std::min<std::uint64_t>(room, Turns_Record_End - Record_Count);
    return static_cast<std::uint32_t>(room);
}

std::uint32_t DvDif_Placement::Told_Run_Start(const DvDif_Record& record, std::uint32_t& room) const {
    // As Push's short way for each, with the decision it appends (Tell_Record) left to the caller: nothing else is
    // tried for a block that only extends the open fragment past its first two DIF sequences but a release of the
    // next frame's blocks held (the room ends there).
    if (Fragments.size() < 2 || Hold_From != No_Hold || Taking_Turns || Kept_Count ||
        record.Type != DvDif_Record::Kind::Block || !Goes_On_Open_Fragment(record))
        return No_Run;
    const Fragment& open = Fragments.back();
    if (!open.Told || open.Told != open.Records || !Base.Frame_Exists) return No_Run;
    std::uint64_t left = Places_Per_Frame - Fragment_Next;
    if (!Base.Ahead.empty()) left = std::min(left, Base.Ahead.front().Record + Ahead_Limit() - Record_Count);
    room = static_cast<std::uint32_t>(left);
    return room ? Fragment_Next : No_Run;
}

void DvDif_Placement::Told_Timecode(std::uint32_t place, std::uint32_t timecode) {
    if (Told_Timecode_Count < Told_Timecodes.size()) Told_Timecodes[Told_Timecode_Count++] = {place, timecode};
}

void DvDif_Placement::End_Told_Run(const DvDif_Record& first, std::uint32_t records) {
    // Each block as Push_In_Run takes it, decided (told) as it comes: its digest the run's, its time code given. A
    // run lies in one DIF sequence: its blocks are the next ones of the first one's.
    Outside_Count = 0;
    std::size_t timecode = 0;
    const std::uint32_t from = Fragment_Next;
    for (std::uint32_t k = 0; k < records; ++k) {
        const std::uint32_t place = from + k;
        std::uint32_t entry_timecode = DvDif_No_Timecode;
        if (timecode < Told_Timecode_Count && Told_Timecodes[timecode].first == place)
            entry_timecode = Told_Timecodes[timecode++].second;
        Window_Record& entry = Window.emplace_back();
        entry.Set_Block(Base.Digests[place], Record_Count + k, place, entry_timecode, first.Channel, first.Sequence,
                        static_cast<std::uint8_t>(first.In_Sequence + k));
        if (k == 0 && first.Damaged_Header) entry.Source_Flags = 1;
    }
    Record_Count += records;
    Fragment& open = Fragments.back();
    open.Records += records;
    open.Places += records;
    open.Told += records;
    Fragment_Next += records;
    for (std::size_t k = 0; k < Told_Timecode_Count; ++k)
        open.Take_Timecode(Told_Timecodes[k].second);
    Told_Timecode_Count = 0;
}

// The record pushed last goes on a fragment whose every record so far is decided: it is decided now too.
void DvDif_Placement::Tell_Record() {
    Fragment& open = Fragments.back();
    if (!open.Told || open.Told + 1 != open.Records || Hold_From != No_Hold) return;
    const Window_Record& entry = Window[Window.size() - 1];
    if (entry.Count != 1 || !Is_Placed_Kind(entry.Type) || entry.Place != open.First_Place + open.Told) return;
    DvDif_Decision& decision = Decisions.emplace_back();
    decision.Type = DvDif_Decision::Kind::Place;
    decision.Record = entry.Record;
    decision.Frame = Base.Frame;
    decision.Place = entry.Place;
    ++open.Told;
    Base.Digests[entry.Place] = entry.Digest; // for its commit, as a run's blocks' are
}

// Records of a run kept aside before it is weighed: two DIF sequences, where the search weighs a stretch in order;
// one, with a place empty before it (a packet delivered late by more comes to the search: a frame that lost a
// packet is given back soon).
constexpr std::uint32_t Kept_Decide_Run = 2 * Placement_Sequence_Blocks;
constexpr std::uint32_t Kept_Late_Run = Placement_Sequence_Blocks;

// Whether records may be kept from this one on: at a packet's first place of a frame, with nothing that marks or
// holds a frame (inline: asked of every record that goes the general way with none kept; right after bytes put in
// were committed, the commonest answer, first).
[[gnu::always_inline]] inline bool DvDif_Placement::May_Keep_Start(std::uint32_t place) const {
    return !Base.Last_Was_Insert && place < Places_Per_Frame && place % Packet_Blocks == 0 && Base.Ahead.empty() &&
           Hold_From == No_Hold && !After_System_End && !System_Ended && !Base.Mark_Next && !Base.Junk_Mark &&
           Base.Junk_From == DvDif_No_Place && Base.Noise_End == DvDif_No_Place && !Base.Copy_Ahead_End &&
           Base.Passed_Timecode == DvDif_No_Timecode && !Base.Open_Timecode_Conflict;
}

// Whether records are kept from this one on (at a place of no block yet, past May_Keep_Start): with the open
// frame's or the next frame's places filled so far in Kept_Filled, and their time code in Kept_Timecode.
bool DvDif_Placement::Keep_Starts(std::uint32_t place) {
    const std::uint32_t places = Places_Per_Frame;
    if (!Base.Frame_Exists) {
        // The stream's first frame, from its first record, where that is no frame's first place (a stream that
        // begins at one goes the way an intact one does): its start is free, and nothing before it is in doubt.
        // Not the first frame after bytes that do not follow, whose time code the frames before still weigh.
        if (!Base.Stream_Start || !Window.empty() || place == 0 || Base.Frame || Base.Prev_Exists ||
            Base.Last_Timecode != DvDif_No_Timecode)
            return false;
        if (Kept_Filled.size() < DvDif_Max_Places) Kept_Filled.assign(DvDif_Max_Places, 0);
        Kept_Next_Frame = true;
        Kept_First_Frame = true;
        Kept_Places = 0;
        Kept_Timecode = DvDif_No_Timecode;
        return true;
    }
    // No frame whose start is free (the stream's first one, whole, is none).
    if ((Base.Stream_Start && Base.Filled_Count < places) || Base.After_Cut_Start) return false;
    if (Kept_Filled.size() < DvDif_Max_Places) Kept_Filled.assign(DvDif_Max_Places, 0);
    Kept_Next_Frame = false;
    Kept_First_Frame = false;
    if (Window.empty()) {
        // A packet's first block that does not go on in order (nor across the frame's end).
        if (!Base.In_Order || place == Base.Next_Place ||
            (Base.Next_Place >= places && place == Base.Next_Place - places))
            return false;
        if (Base.Filled_Count >= places) { // the next frame's, after a whole one
            Kept_Next_Frame = true;
            Kept_Places = 0;
            Kept_Timecode = DvDif_No_Timecode;
            return true;
        }
        if (Base.Filled[place] || Base.Next_Place % Packet_Blocks || Base.Leading_Free || Base.Frames_Without_Timecode)
            return false;
        std::memcpy(Kept_Filled.data(), Base.Filled.data(), places);
        Kept_Places = Base.Filled_Count;
        Kept_Timecode = Base.Open_Timecode;
        return true;
    }
    // Records in doubt already (the search in the middle of such a frame): kept too when each of its fragments is
    // a run of whole packets at places of the open frame none filled, with its time code. Looked at once a DIF
    // sequence at most.
    if (Pending_Wild || Base.Filled_Count >= places || Base.Leading_Free || Base.Frames_Without_Timecode ||
        Record_Count < Keep_Looked_At + Placement_Sequence_Blocks ||
        (Fragment_Open && (Fragment_Next % Packet_Blocks || place == Fragment_Next || place + places == Fragment_Next)))
        return false;
    Keep_Looked_At = Record_Count;
    std::uint32_t timecode = Base.Open_Timecode;
    for (const Fragment& fragment : Fragments) {
        const std::uint32_t end = fragment.First_Place + fragment.Places;
        if (fragment.Type != Fragment::Kind::Placed || fragment.Follows || fragment.Records != fragment.Places ||
            fragment.First_Place % Packet_Blocks || end % Packet_Blocks || end > places || fragment.Timecode_Conflict ||
            std::memchr(Base.Filled.data() + fragment.First_Place, 1, fragment.Places) ||
            (fragment.Timecode != DvDif_No_Timecode && timecode != DvDif_No_Timecode && fragment.Timecode != timecode))
            return false;
        if (fragment.Timecode != DvDif_No_Timecode) timecode = fragment.Timecode;
    }
    // And no two of them at one place.
    std::memcpy(Kept_Filled.data(), Base.Filled.data(), places);
    Kept_Places = Base.Filled_Count;
    Kept_Timecode = timecode;
    bool apart = true;
    for (const Fragment& fragment : Fragments) {
        if (std::memchr(Kept_Filled.data() + fragment.First_Place, 1, fragment.Places)) {
            apart = false;
            break;
        }
        std::memset(Kept_Filled.data() + fragment.First_Place, 1, fragment.Places);
        Kept_Places += fragment.Places;
    }
    if (apart && !Kept_Filled[place]) return true;
    std::memset(Kept_Filled.data(), 0, places);
    return false;
}

// Whether the record is kept aside (true), or given back with the others and pushed after them, or with the frame
// taken whole pushed after it (true), or none is kept and it goes the general way (false). Inline: asked of every
// record that goes the general way, most of which it settles with its first tests; the rest out of line.
[[gnu::always_inline]] inline bool DvDif_Placement::Keep(const DvDif_Record& record) {
    if (Kept_Count) return Keep_Next(record);
    if (!Whole_Frames || Giving_Back || !Plain_Block(record)) return false;
    const std::uint32_t place = Place_Of(record);
    if (!May_Keep_Start(place) || !Keep_Starts(place)) return false;
    Keep_First(record, place);
    return true;
}

// The first record kept.
void DvDif_Placement::Keep_First(const DvDif_Record& record, std::uint32_t place) {
    const std::uint32_t places = Places_Per_Frame;
    Kept_Broken = false;
    Kept_Next = DvDif_No_Place;
    Kept_Run = 0;
    Kept_Runs.clear();
    Kept_Timecode_Places.clear();
    Kept_As_Pushed.clear();
    Kept_By_Place = true;
    if (Kept_Digests.size() < DvDif_Max_Places) Kept_Digests.resize(DvDif_Max_Places);
    Kept_First_Record = Record_Count;
    const void* empty = std::memchr(Kept_Filled.data(), 0, places);
    Kept_Lowest_Empty =
        empty ? static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(empty) - Kept_Filled.data()) : places;
    // The next frame's places are none filled; the open frame's are its own and its fragments', eight at a
    // time from its end while none is.
    Kept_Filled_End = 0;
    if (!Kept_Next_Frame) {
        std::uint32_t end = places;
        for (std::uint64_t word = 0; end >= 8; end -= 8) {
            std::memcpy(&word, Kept_Filled.data() + end - 8, 8);
            if (word) break;
        }
        while (end && !Kept_Filled[end - 1])
            --end;
        Kept_Filled_End = end;
    }
    Keep_Record(record, place);
}

// A record while records are kept: kept too, or they are given back (or taken whole) and it is pushed after them.
bool DvDif_Placement::Keep_Next(const DvDif_Record& record) {
    const std::uint32_t places = Places_Per_Frame;
    const std::uint32_t place = Plain_Block(record) ? Place_Of(record) : DvDif_No_Place;
    if (Hold_From != No_Hold || Kept_Broken) {
        Give_Back_Kept();
    } else if (Kept_Places >= places) {
        // Every place is filled: the record after the last one shows the last run ends there.
        if (place < places && !(place == Kept_Next && Kept_Next < places) && Kept_Timecode_Follows() &&
            Kept_Fills_Cheapest())
            Take_Kept_Whole();
        else
            Give_Back_Kept();
    } else if (place >= places || Kept_Filled[place] ||
               (place != Kept_Next && (place % Packet_Blocks || Kept_Next % Packet_Blocks)) ||
               (record.Timecode != DvDif_No_Timecode && Kept_Timecode != DvDif_No_Timecode &&
                record.Timecode != Kept_Timecode)) {
        Give_Back_Kept();
    } else {
        Keep_Record(record, place);
        if (Kept_Run < (Kept_Lowest() < Kept_Run_First ? Kept_Late_Run : Kept_Decide_Run)) return true;
        // A run in order two DIF sequences long, every place before it filled and none after it: the frame goes on
        // in order from it. Not the stream's first frame, whose end may yet tell its channels.
        if (!Kept_First_Frame && Kept_Lowest() == Kept_Next && Kept_Places == Kept_Next && Kept_Timecode_Follows() &&
            Kept_Fills_Cheapest())
            Take_Kept_Whole();
        else
            Give_Back_Kept();
        return true;
    }
    Push(record);
    return true;
}

void DvDif_Placement::Keep_Record(const DvDif_Record& record, std::uint32_t place) {
    const bool run_starts = place != Kept_Next;
    if (run_starts) {
        Kept_Run = 0;
        Kept_Run_First = place;
    }
    ++Kept_Count;
    ++Kept_Places;
    ++Kept_Run;
    Kept_Filled_End = std::max(Kept_Filled_End, place + 1);
    Kept_Next = place + 1;
    ++Record_Count;
    if (record.Timecode != DvDif_No_Timecode) {
        if (Kept_Timecode == DvDif_No_Timecode)
            Kept_Timecode = record.Timecode;
        else if (Kept_Timecode != record.Timecode)
            Kept_Broken = true; // two time codes in one frame: the search weighs what that costs
    }
    // Once the rule is broken the records are only given back: each is kept as it came, nothing by its place.
    if (Kept_Broken) {
        Kept_As_Pushed.push_back(record);
        Kept_By_Place = false;
        return;
    }
    // A block whose number in its DIF sequence its place would not give again is kept as it came too, and every
    // one after it, so that they are given back in their order.
    if (record.In_Sequence >= 150 || !Kept_By_Place) {
        Kept_As_Pushed.push_back(record);
        Kept_By_Place = false;
    }
    if (run_starts)
        Kept_Runs.emplace_back(place, 1);
    else
        ++Kept_Runs.back().second;
    if (record.Timecode != DvDif_No_Timecode) Kept_Timecode_Places.push_back(place);
    // Byte stores, after which every member would be read again, come last.
    Kept_Digests[place] = record.Digest;
    Kept_Filled[place] = 1;
}

void DvDif_Placement::Keep_In_Run(const DvDif_Record& record) {
    if (!Plain_Block(record)) {
        Kept_Broken = true;
        Keep_Record(record, Kept_Next);
        return;
    }
    Keep_Record(record, Place_Of(record));
}

bool DvDif_Placement::Kept_Timecode_Follows() const {
    if (Kept_Broken || Kept_Timecode == DvDif_No_Timecode) return false;
    if (Kept_First_Frame) return true; // no frame before it whose time code it could skip
    std::uint32_t last = Base.Last_Timecode;
    if (Kept_Next_Frame) {
        if (Base.Open_Timecode_Conflict) return false;
        last = Base.Open_Timecode;
    } else if (Base.Frames_Without_Timecode) {
        return false;
    }
    if (last == DvDif_No_Timecode) return false;
    const std::uint32_t rate = Sequences_Per_Channel == 10 ? 30 : 25;
    const std::uint32_t value = Kept_Timecode & 0x7FFFFFFFu;
    return value == Next_Timecode(last, rate, false) || value == Next_Timecode(last, rate, true);
}

// Whether the reading that fills the frame with every run costs least. Its runs out of the heaviest chain in order
// cost a displaced packet for each of their packets; any other reading takes some runs for bytes put in (or delivered
// again), an event each, and loses their places, one more. Where each run of more than one packet has at most one
// run of one packet out of order with it on each side (delivered before it and beginning after it, delivered after
// it and beginning before it: those two never chain together), taking a run out frees at most one packet into the
// chain, so no other reading costs as little. Runs of one packet out of order cost one event, less than any other
// reading gives them (a new frame at one costs a loss and a time code that repeats). Past the runs the chain is
// counted for exactly, the count of packets out of order is a bound (those that begin before one delivered earlier
// ends): it must be the heaviest chain's too.
bool DvDif_Placement::Kept_Fills_Cheapest() const {
    // (first place, places): the kept runs alone where they are all the frame's (not copied), else after the
    // committed frame's and the search's fragments'.
    static thread_local std::vector<std::pair<std::uint32_t, std::uint32_t>> joined;
    const bool kept_only = Kept_Next_Frame && Fragments.empty();
    if (!kept_only) {
        joined.clear();
        if (!Kept_Next_Frame)
            for (const auto& run : Base.Runs)
                if (run.second) joined.push_back(run);
        for (const Fragment& fragment : Fragments)
            joined.emplace_back(fragment.First_Place, fragment.Places);
        joined.insert(joined.end(), Kept_Runs.begin(), Kept_Runs.end());
    }
    const std::vector<std::pair<std::uint32_t, std::uint32_t>>& runs = kept_only ? Kept_Runs : joined;
    const auto weight = [](std::uint32_t count) { return std::int64_t((count + Packet_Blocks - 1) / Packet_Blocks); };
    constexpr std::size_t Long_Runs_Limit = 64; // bounded work: a frame of more such runs goes to the search
    std::size_t long_runs = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (runs[i].second <= Packet_Blocks) continue;
        if (++long_runs > Long_Runs_Limit) return false;
        std::uint32_t above_before = 0, below_after = 0;
        for (std::size_t j = 0; j < runs.size(); ++j) {
            const bool out_of_order = j < i ? runs[j].first > runs[i].first : j > i && runs[j].first < runs[i].first;
            if (!out_of_order) continue;
            if (runs[j].second > Packet_Blocks || ++(j < i ? above_before : below_after) > 1) return false;
        }
    }
    if (runs.size() <= Chain_Limit) return true;
    if (std::all_of(runs.begin(), runs.end(), [](const auto& run) { return run.second - 1 < Packet_Blocks; })) {
        // Runs of one packet each (every pair swapped, a frame's packets reversed): the heaviest chain is the longest
        // one, which one pass tells from the lowest place a chain of each length can end at (the run goes on the
        // longest chain, or in place of its last run, or begins one, most often: those are looked at first).
        static thread_local std::vector<std::uint32_t> ends; // k: the lowest first place a chain of k + 1 runs ends at
        ends.clear();
        std::uint32_t reach = 0;
        std::int64_t loose = 0;
        for (const auto& [first, count] : runs) {
            Loose_Step(reach, loose, first, count);
            if (ends.empty() || first > ends.back()) {
                ends.push_back(first);
            } else if (first <= ends.front()) {
                ends.front() = first;
            } else if (first > ends[ends.size() - 2]) {
                ends.back() = first;
            } else {
                *std::lower_bound(ends.begin(), ends.end(), first) = first;
            }
        }
        return loose == std::int64_t(runs.size()) - std::int64_t(ends.size());
    }
    // The one-pass count, and the heaviest chain's (by first place, the best chain ending before it: a tree of
    // running maxima over places).
    // The tree spans the places the runs begin at (the frame's, as a rule), and is cleared whole after: fewer steps
    // than its span of the largest frame, and one pass of stores rather than a walk per run.
    std::uint32_t span = 0;
    for (const auto& run : runs)
        span = std::max(span, run.first + 1);
    static thread_local std::vector<std::int64_t> best;
    if (best.size() < DvDif_Max_Places + 1) best.assign(DvDif_Max_Places + 1, 0);
    std::int64_t* const tree = best.data();
    std::uint32_t reach = 0;
    std::int64_t loose = 0, total = 0, chain = 0;
    for (const auto& [first, count] : runs) {
        Loose_Step(reach, loose, first, count);
        std::int64_t before = 0;
        for (std::uint32_t k = first; k > 0; k &= k - 1) // places before first
            before = std::max(before, tree[k]);
        const std::int64_t ends = before + weight(count);
        for (std::uint32_t k = first + 1; k <= span; k += k & (0 - k))
            tree[k] = std::max(tree[k], ends);
        total += weight(count);
        chain = std::max(chain, ends);
    }
    std::fill(tree, tree + span + 1, std::int64_t(0));
    return loose == total - chain;
}

std::uint32_t DvDif_Placement::Kept_Run_Room(const DvDif_Record& record) const {
    const std::uint32_t places = Places_Per_Frame;
    if (Hold_From != No_Hold || Kept_Broken || Kept_Places >= places || !Plain_Block(record)) return 0;
    const std::uint32_t place = Place_Of(record);
    const std::uint8_t* const filled = Kept_Filled.data();
    // Places none filled are looked for no further than the run may take: short of the record that weighs it. The
    // next eight first, one word (a packet's last block most often has a filled place right after the run).
    const std::uint32_t filled_end = std::max(Kept_Filled_End, Kept_Next);
    const auto run_room = [&](std::uint32_t from, std::uint32_t most) {
        most = std::min(places - from, most);
        if (from >= filled_end) return most; // nothing filled past the run: a packet delivered ahead of those before
        std::uint32_t near = 0;
        if (most >= 8) {
            std::uint64_t word;
            std::memcpy(&word, filled + from, 8);
            if (word) {
                if constexpr (std::endian::native == std::endian::little)
                    return static_cast<std::uint32_t>(std::countr_zero(word)) / 8; // the first filled place's byte
                while (!filled[from + near])
                    ++near;
                return near;
            }
            near = 8;
        }
        const void* next = std::memchr(filled + from + near, 1, most - near);
        return next ? static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(next) - filled) - from : most;
    };
    if (place != Kept_Next) {
        // A packet that begins a run of its own at a place none filled, where Keep only keeps it, and the blocks
        // that go on that run after it (its place filled, the lowest place none filled is past it, or before it).
        const bool timecode_fits = record.Timecode == DvDif_No_Timecode || Kept_Timecode == DvDif_No_Timecode ||
                                   record.Timecode == Kept_Timecode;
        if (Taking_Turns || place >= places || place % Packet_Blocks || Kept_Next % Packet_Blocks || filled[place] ||
            !timecode_fits)
            return 0;
        if (Kept_Places + 1 >= places || place + 1 >= places) return 1;
        return 1 + run_room(place + 1, (Kept_Lowest() < place ? Kept_Late_Run : Kept_Decide_Run) - 2);
    }
    // The blocks that go on the last kept run at places none filled.
    if (Kept_Next >= places || filled[Kept_Next]) return 0;
    return run_room(Kept_Next, (Kept_Lowest() < Kept_Run_First ? Kept_Late_Run : Kept_Decide_Run) - 1 - Kept_Run);
}

// The kept records as the search commits the reading that fills the frame with them: each run a fill (the first one
// opening the frame after a whole one), committed as a fragment of its own is, by place, from what was kept of it.
void DvDif_Placement::Take_Kept_Whole() {
    // The records in doubt before them, each a block (their fragments are runs of places none filled).
    bool blocks = true;
    for (std::size_t k = 0; k < Window.size() && blocks; ++k)
        blocks = Window[k].Type == DvDif_Record::Kind::Block && Window[k].Source_Type == DvDif_Record::Kind::Block &&
                 Window[k].Source_Flags == 0 && Window[k].Count == 1;
    if (!blocks) {
        Give_Back_Kept();
        return;
    }
    std::memset(Kept_Filled.data(), 0, Places_Per_Frame);
    const std::uint32_t kept = Kept_Count;
    Kept_Count = 0;
    // The search's fragments first.
    bool opens = Kept_Next_Frame;
    const bool committed = !Fragments.empty();
    for (std::size_t k = 0; k < Fragments.size(); ++k) {
        const Fragment fragment = Fragments[k];
        Commit_Fragment(fragment, opens ? Action::New_Frame : Action::Fill, 0);
        opens = false;
    }
    Fragments.clear();
    Fragment_Open = false;
    Readings_At_Step = No_Step_Readings;
    Readings.clear();
    Outside_Count = 0;
    // The kept records' entry numbers are taken, as if they had been the window's.
    Entry_Base += kept;
    if (Kept_Runs.empty()) return;
    // Then each kept run, as Commit_Fragment commits a fill of blocks in order: the same state and decisions.
    Base_Version += Kept_Runs.size();
    Base.Junk_From = DvDif_No_Place;
    Base.Junk_Long = false;
    Base.Noise_End = DvDif_No_Place;
    bool junk_mark = Base.Junk_Mark;
    Base.Junk_Mark = false;
    const std::uint32_t opening = Kept_Runs.front().first;
    if (junk_mark && opens && opening == 0) {
        Emit_Mark(Base.Frame);
        junk_mark = false;
    }
    if (opens) Open_Frame_With(opening, opening + Kept_Runs.front().second, true, opening, Kept_Digests[opening]);
    // A new frame every place of which is kept (the commonest): its places filled and its digests at once, the
    // kept ones taking the place of the frame's (no place past the frame's is filled, so none is read).
    const bool whole = opens && Kept_Places >= Places_Per_Frame;
    if (whole) {
        std::memset(Base.Filled.data(), 1, Places_Per_Frame);
        Base.Filled_Count = Places_Per_Frame;
        Base.Digests.swap(Kept_Digests);
    }
    // Held in locals: each place's store is a byte's, after which every member would be read again.
    std::uint8_t* const filled = Base.Filled.data();
    std::uint64_t* const digests = Base.Digests.data();
    const std::uint64_t* const kept_digests = Kept_Digests.data();
    std::uint32_t filled_count = Base.Filled_Count;
    std::uint32_t max_end = Base.Max_End;
    std::uint64_t record = Kept_First_Record;
    const auto commit_run = [&](std::uint32_t first, std::uint32_t places, DvDif_Decision& decision) {
        const std::uint32_t end = std::min(first + places, DvDif_Max_Places);
        if (!whole)
            for (std::uint32_t p = first; p < end; ++p) {
                filled_count += filled[p] ^ 1;
                filled[p] = 1;
                digests[p] = kept_digests[p];
            }
        max_end = std::max(max_end, end);
        Set_Stretch(decision, record, first, places);
    };
    const std::size_t runs = Kept_Runs.size();
    std::size_t k = 0;
    for (; k < runs && (Last_Mark != Base.Frame || junk_mark); ++k) {
        const auto [first, places] = Kept_Runs[k];
        if (first < max_end) {
            // A run out of order marks its frame, at the first record not decided (the run's own, once a
            // fragment before it is committed).
            if (record != Kept_First_Record || committed) Decided_Until = record;
            Emit_Mark(Base.Frame);
        }
        commit_run(first, places, Decisions.emplace_back());
        if (junk_mark) { // the first run's, before its records are let go of
            junk_mark = false;
            if (Base.Frame_Exists) {
                if (committed) Decided_Until = record;
                Emit_Mark(Base.Frame);
            }
        }
        record += places;
    }
    // Once the frame is marked no run marks it again (marks in a row that name a frame are one): the other runs'
    // decisions are made side by side.
    if (k < runs) {
        const std::size_t at = Decisions.size();
        Decisions.resize(at + (runs - k));
        DvDif_Decision* decision = Decisions.data() + at;
        for (; k < runs; ++k, ++decision) {
            const auto [first, places] = Kept_Runs[k];
            commit_run(first, places, *decision);
            record += places;
        }
    }
    Base.Filled_Count = filled_count;
    Base.Max_End = max_end;
    // Every kept time code is the frame's one: given once, it leaves what giving each in turn leaves.
    if (!Kept_Timecode_Places.empty()) Run_Timecode(Kept_Timecode);
    Base.Runs.insert(Base.Runs.end(), Kept_Runs.begin(), Kept_Runs.end());
    Base.Last_Was_Insert = false;
    Base.In_Order = true;
    Base.Next_Place = Kept_Runs.back().first + Kept_Runs.back().second;
    Decided_Until = Window.empty() ? Record_Count : Window.front().Record;
}

// Each kept record pushed again as it came: nothing changed while they were kept.
void DvDif_Placement::Give_Back_Kept() {
    if (!Kept_Count) return;
    for (Shifted_Step& step : Shifted_Steps) // the window is made again: its steps are not those kept
        step.Index = ~std::size_t(0);
    Repeat_Full = 0;
    // Read from arrays of their own while they are pushed (kept grown for the next frame's, swapped back after).
    static thread_local std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;
    static thread_local std::vector<std::uint32_t> timecode_places;
    static thread_local std::vector<DvDif_Record> as_pushed;
    runs.swap(Kept_Runs);
    timecode_places.swap(Kept_Timecode_Places);
    as_pushed.swap(Kept_As_Pushed);
    std::uint32_t by_place = Kept_Count - static_cast<std::uint32_t>(as_pushed.size());
    Kept_Count = 0;
    std::memset(Kept_Filled.data(), 0, Places_Per_Frame);
    Giving_Back = true;
    Record_Count = Kept_First_Record; // from the first kept record's number on
    std::uint32_t room = 0;
    DvDif_Record record;
    const std::uint32_t channel_places = Sequences_Per_Channel * Placement_Sequence_Blocks;
    const std::uint32_t kept_timecode = Kept_Timecode;
    std::size_t timecode = 0;
    for (const auto& [first, places] : runs) {
        for (std::uint32_t place = first; place < first + places && by_place; ++place, --by_place) {
            record.Channel = static_cast<std::uint8_t>(place / channel_places);
            record.Sequence = static_cast<std::uint8_t>(place % channel_places / Placement_Sequence_Blocks);
            record.In_Sequence = static_cast<std::uint8_t>(place % Placement_Sequence_Blocks);
            record.Digest = Kept_Digests[place];
            record.Timecode = DvDif_No_Timecode;
            if (timecode < timecode_places.size() && timecode_places[timecode] == place) {
                record.Timecode = kept_timecode;
                ++timecode;
            }
            Push_Again(record, room);
        }
    }
    for (const DvDif_Record& pushed : as_pushed)
        Push_Again(pushed, room);
    Giving_Back = false;
    runs.swap(Kept_Runs);
    timecode_places.swap(Kept_Timecode_Places);
    as_pushed.swap(Kept_As_Pushed);
}

// A record that jumps back to a place inside the open fragment: the fragment's records from that place on may be
// bytes put in (another frame's blocks in order after the open frame's, the open frame's own blocks going on after
// them), so they become a fragment of their own that the readings weigh apart.
void DvDif_Placement::Split_Open_Fragment(std::uint32_t place) {
    Fragment& open = Fragments.back();
    if (open.Type != Fragment::Kind::Placed || place <= open.First_Place || place >= Fragment_Next) return;
    if (place < open.First_Place + open.Told) return; // decided already as the fill they are
    const std::size_t first = open.First_Record - Entry_Base;
    // One record a place, each at the next (two packets taken in turn, the commonest split): the record at the
    // place is found at once.
    std::size_t k = first + (place - open.First_Place);
    if (open.Records != open.Places || place - open.First_Place >= open.Records || Window[k].Place != place ||
        Window[k - 1].Place >= place) {
        k = first;
        while (k < first + open.Records && Window[k].Place < place)
            ++k;
    }
    if (k == first || k == first + open.Records || Window[k].Place != place || !Is_Placed_Kind(Window[k].Type))
        return;
    const std::uint32_t tail_records = static_cast<std::uint32_t>(first + open.Records - k);
    const std::uint32_t tail_places = open.First_Place + open.Places - place;
    open.Records -= tail_records;
    open.Places -= tail_places;
    open.Forget_Checks();
    // The time codes of the two parts (where no record of the fragment had one, neither part has).
    const bool timecodes = open.Timecode != DvDif_No_Timecode || open.Timecode_Conflict;
    open.Timecode = DvDif_No_Timecode;
    open.Timecode_Conflict = false;
    // Made in its slot; the open fragment is found again by its index after it (the vector may have grown).
    Fragment& tail = Fragments.emplace_back();
    tail.First_Record = Entry_Base + k;
    tail.Records = tail_records;
    tail.First_Place = place;
    tail.Places = tail_places;
    if (!timecodes) return;
    Part_Timecode(Fragments[Fragments.size() - 2]);
    Part_Timecode(tail);
}

void DvDif_Placement::Part_Timecode(Fragment& part) const {
    const std::size_t from = part.First_Record - Entry_Base;
    for (std::size_t r = from; r < from + part.Records; ++r) {
        const std::uint32_t timecode = Window[r].Timecode;
        if (Is_Placed_Kind(Window[r].Type) && timecode != DvDif_No_Timecode) part.Take_Timecode(timecode);
    }
}

// The record just pushed (the last of the window) goes on the open fragment, or (follows) across the frame's end
// begins the next frame; wild records before it go with the fragment they continue (across the frame's end, those
// past its last place with the next).
void DvDif_Placement::Add_To_Fragment(std::uint32_t record_place, std::uint32_t record_timecode, bool follows) {
    const std::uint32_t wild = Pending_Wild;
    std::size_t current = Window.size() - 1;
    const std::uint32_t places = Places_Per_Frame;
    Pending_Wild = 0;
    Pending_Wild_Places = 0;
    std::uint32_t place = Fragment_Open ? Fragment_Next : Base.Next_Place;
    std::size_t k = current - wild;
    if (!Fragment_Open && (place < places && (wild || !follows))) {
        // Going on from what was decided: an open fragment from the wild records on.
        Fragment fragment;
        fragment.First_Record = Entry_Base + k;
        fragment.First_Place = place;
        Fragments.push_back(fragment);
        Fragment_Open = true;
        Fragment_Next = place;
    }
    while (k < current && place < places) {
        if (place + Window[k].Count > places) { // across the frame's end: the record's units in two
            Window_Record rest = Window[k];
            rest.Count = place + Window[k].Count - places;
            Window[k].Count = places - place;
            Window.insert(k + 1, rest);
            ++current;
        }
        Window[k].Place = place;
        place += Window[k].Count;
        Fragments.back().Records += 1;
        Fragments.back().Places += Window[k].Count;
        ++k;
    }
    Fragment_Next = place;
    if (!follows) {
        Window[current].Place = record_place;
        Extend_Open_Fragment(record_timecode);
        return;
    }
    Fragment_Open = false;
    // The next frame from its first place: the wild records past the frame's end, then the record.
    Fragment fragment;
    fragment.Follows = true;
    fragment.First_Record = Entry_Base + k;
    place = 0;
    for (; k < current; ++k) {
        Window[k].Place = place;
        place += Window[k].Count;
        ++fragment.Records;
    }
    fragment.Places = place + 1;
    ++fragment.Records;
    fragment.Timecode = record_timecode;
    Fragments.push_back(fragment);
    Fragment_Open = true;
    Fragment_Next = place + 1;
    Evaluate(false);
    Try_Early_Decision();
}

// The record pushed last begins a fragment of its own; the wild records before it belong to no fragment in order:
// a stretch of their own.
void DvDif_Placement::Begin_Fragment(std::uint32_t record_place, std::uint32_t record_timecode) {
    Fragment_Open = false;
    if (Pending_Wild) Close_Fragment(Window.size() - 1);
    // Made in place: a fragment put together on the stack and copied in is read back whole before its fields are
    // all stored, and the load waits for them.
    Fragment& fragment = Fragments.emplace_back();
    fragment.First_Record = Entry_Base + Window.size() - 1;
    fragment.Records = 1;
    fragment.First_Place = record_place;
    fragment.Places = 1;
    fragment.Timecode = record_timecode;
    Fragment_Open = true;
    Fragment_Next = record_place + 1;
    Evaluate(false);
    Try_Early_Decision();
}

void DvDif_Placement::Extend_Open_Fragment(std::uint32_t record_timecode) {
    Grow_Open_Fragment(record_timecode);
    if (Fragments.back().Told) Tell_Record();
    Try_Early_Decision();
    // Tried once, two DIF sequences into the fragment (past the weight that drops a reading taking a DIF sequence in
    // order for bytes of no frame): one that stays in doubt costs one try. A fragment that began inside the places
    // filled, a run delivered again, and went on in order past them is tried once more two DIF sequences past them:
    // at the first try its cheapest reading was a copy, which is no stretch in order to go on from.
    if (!Fragment_Open) return;
    const Fragment& stretch = Fragments.back();
    if (stretch.Records == 2 * Placement_Sequence_Blocks ||
        (stretch.Records > 2 * Placement_Sequence_Blocks && Fragment_Next == Weighed_Again_At(stretch)))
        Try_Open_Decision();
}

// Where the open fragment is weighed once more (the place its next record would name then): a run delivered again
// that goes on in order past the places it repeats, two DIF sequences past them.
std::uint32_t DvDif_Placement::Weighed_Again_At(const Fragment& open) const {
    if (Fragments.size() != 1 || !Base.Frame_Exists || open.First_Place >= Base.Max_End) return DvDif_No_Place;
    return Base.Max_End + 2 * Placement_Sequence_Blocks;
}

// Ends the open fragment; wild records pending before window position wild_end become a stretch of their own.
void DvDif_Placement::Close_Fragment(std::size_t wild_end) {
    Fragment_Open = false;
    if (Pending_Wild) {
        Fragment wild;
        wild.Type = Fragment::Kind::Wild;
        wild.First_Record = Entry_Base + wild_end - Pending_Wild;
        wild.Records = Pending_Wild;
        wild.Places = Pending_Wild_Places;
        std::uint32_t place = 0;
        for (std::size_t k = wild_end - Pending_Wild; k < wild_end; ++k) {
            Window[k].Place = place;
            place += Window[k].Count;
        }
        Fragments.push_back(wild);
        Pending_Wild = 0;
        Pending_Wild_Places = 0;
    }
}

std::uint64_t DvDif_Placement::Record_Digest(std::size_t fragment_index, std::uint32_t offset) const {
    const Fragment& fragment = Fragments[fragment_index];
    const std::uint32_t place = fragment.First_Place + offset;
    const std::size_t first = fragment.First_Record - Entry_Base;
    if (offset < fragment.Records) {
        // Records of one place each (a fragment of blocks): the record at the offset is the place's.
        const std::size_t k = first + offset;
        if (Window[k].Place == place && (offset + 1 == fragment.Records || Window[k + 1].Place > place))
            return Has_Digest(Window[k].Type, Window[k].Count) ? Window[k].Digest : 0;
    }
    std::size_t low = first, high = first + fragment.Records;
    // The last record whose place is at or before place (a fragment's records are in place order). Its records are
    // mostly asked for one place after the other (a run compared with the blocks at its places): from the record
    // found last, a few steps on, before a binary search.
    const std::size_t hint = Digest_Hint >= Entry_Base ? static_cast<std::size_t>(Digest_Hint - Entry_Base) : high;
    if (hint >= first && hint < high && Window[hint].Place <= place) {
        low = hint;
        for (int step = 0; step < 4 && low + 1 < high && Window[low + 1].Place <= place; ++step)
            ++low;
        if (low + 1 == high || Window[low + 1].Place > place) high = low + 1;
    }
    while (high - low > 1) {
        const std::size_t middle = (low + high) / 2;
        if (Window[middle].Place <= place)
            low = middle;
        else
            high = middle;
    }
    Digest_Hint = Entry_Base + low;
    const Window_Record& record = Window[low];
    return Has_Digest(record.Type, record.Count) ? record.Digest : 0;
}

// Whether every block of a fragment repeats the block at its place in the frame before the reading's open frame
// (a run delivered again that began in that frame).
bool DvDif_Placement::Repeats_Frame_Before(const Reading& reading, const Fragment& fragment) const {
    const std::vector<std::uint8_t>* filled = nullptr;
    const std::vector<std::uint64_t>* digests = nullptr;
    if (reading.Frames_Opened == 0 && Base.Prev_Exists) {
        filled = &Base.Prev_Filled;
        digests = &Base.Prev_Digests;
    } else if (reading.Frames_Opened == 1 && Base.Frame_Exists) {
        filled = &Base.Filled;
        digests = &Base.Digests;
    } else {
        return false;
    }
    const std::size_t first = fragment.First_Record - Entry_Base;
    for (std::size_t k = first; k < first + fragment.Records; ++k) {
        const Window_Record& record = Window[k];
        if (!Is_Placed_Kind(record.Type)) continue;
        if ((*filled)[record.Place] && (*digests)[record.Place] == record.Digest) continue;
        // Or a block of that frame still in the window.
        const auto in_window = [&](const Segment& segment) {
            return segment.Fragment < Fragments.size() && record.Place >= segment.First &&
                   record.Place - segment.First < segment.Places &&
                   Record_Digest(segment.Fragment, record.Place - segment.First + segment.Copied) == record.Digest;
        };
        if (reading.Frames_Opened == 0 || std::none_of(reading.Before.begin(), reading.Before.end(), in_window))
            return false;
    }
    return true;
}

bool DvDif_Placement::Place_Filled(const Reading& reading, std::uint32_t place, std::uint64_t* digest) const {
    if (reading.Frames_Opened == 0 && Base.Frame_Exists && Base.Filled[place]) {
        if (digest) *digest = Base.Digests[place];
        return true;
    }
    for (const Segment& segment : reading.Open)
        if (place >= segment.First && place - segment.First < segment.Places) {
            if (!digest) return true;
            if (segment.Fragment != Committed_Ahead) {
                *digest = Record_Digest(segment.Fragment, place - segment.First + segment.Copied);
                return true;
            }
            // The blocks held for the next frame, in place order (a run from its first place on): the last one at
            // or before the place.
            *digest = 0;
            if (!Base.Ahead_Packets.empty() && place >= Base.Ahead_Packets.front().Place) {
                // Past Ahead's records, the packets held after them: their places in a row, each a block.
                const Committed::Held_Packet& last = Base.Ahead_Packets.back();
                if (place < last.Place + last.Records) *digest = Base.Ahead_Digests[place];
                return true;
            }
            const auto after = std::upper_bound(
                Base.Ahead.begin(), Base.Ahead.end(), place,
                [](std::uint32_t at, const Window_Record& record) { return at < record.Place; });
            if (after != Base.Ahead.begin()) {
                const Window_Record& record = *std::prev(after);
                if (place - record.Place < record.Count && Is_Placed_Kind(record.Type)) *digest = record.Digest;
            }
            return true;
        }
    return false;
}

void DvDif_Placement::Committed_Repeats(const Fragment& fragment) const {
    if (fragment.Repeats_Version != Base_Version) {
        fragment.Repeats = 0;
        fragment.Repeats_Places = 0;
        fragment.Repeats_End = false;
        fragment.Repeats_Version = Base_Version;
    }
    if (fragment.Repeats_End) return;
    const std::size_t first = fragment.First_Record - Entry_Base;
    for (std::size_t k = first + fragment.Repeats; k < first + fragment.Records; ++k) {
        const Window_Record& record = Window[k];
        if (!Base.Filled[record.Place] || (Is_Placed_Kind(record.Type) && Base.Digests[record.Place] != record.Digest)) {
            fragment.Repeats_End = true;
            return;
        }
        ++fragment.Repeats;
        fragment.Repeats_Places = record.Place + record.Count - fragment.First_Place;
    }
}

bool DvDif_Placement::Overlaps_Ahead(const Reading& reading, std::uint32_t first, std::uint32_t end) const {
    return std::any_of(reading.Ahead.begin(), reading.Ahead.end(), [&](const Segment& segment) {
        return first < segment.First + segment.Places && segment.First < end;
    });
}

// The committed open frame's part of every reading's cost, made again only when that frame changes (it grows by
// whole runs: a decided fragment, or blocks in order).
void DvDif_Placement::Refresh_Summary() const {
    Summary& summary = Base_Summary;
    const std::uint32_t places = Places_Per_Frame;
    const std::uint32_t last_run = Base.Runs.empty() ? 0 : Base.Runs.back().second;
    if (summary.Version == Base_Version && summary.Frame_Exists == Base.Frame_Exists && summary.Frame == Base.Frame &&
        summary.Filled_Count == Base.Filled_Count && summary.Places == places && summary.Runs == Base.Runs.size() &&
        summary.Last_Run_Places == last_run)
        return;
    // The runs before the last one stay as they were within a frame: their chains are kept.
    std::size_t kept = 0;
    if (summary.Frame_Exists == Base.Frame_Exists && summary.Frame == Base.Frame && summary.Runs <= Base.Runs.size() &&
        summary.Best.size() == summary.Runs && summary.Runs)
        kept = summary.Runs - 1;
    summary.Version = Base_Version;
    summary.Frame_Exists = Base.Frame_Exists;
    summary.Frame = Base.Frame;
    summary.Filled_Count = Base.Filled_Count;
    summary.Places = places;
    summary.Runs = Base.Runs.size();
    summary.Last_Run_Places = last_run;
    summary.Filled.clear();
    if (!Base.Frame_Exists) {
        summary.Best.clear();
        return;
    }
    const std::uint8_t* filled = Base.Filled.data();
    const std::uint32_t end = std::min<std::uint32_t>(places, static_cast<std::uint32_t>(Base.Filled.size()));
    for (std::uint32_t place = 0; place < end;) {
        const std::uint8_t* hit = static_cast<const std::uint8_t*>(std::memchr(filled + place, 1, end - place));
        if (!hit) break;
        const std::uint32_t first = static_cast<std::uint32_t>(hit - filled);
        const std::uint8_t* gap = static_cast<const std::uint8_t*>(std::memchr(hit, 0, end - first));
        const std::uint32_t last = gap ? static_cast<std::uint32_t>(gap - filled) : end;
        summary.Filled.emplace_back(first, last);
        place = last;
    }
    summary.Loose_Events = 0;
    summary.Reach = 0;
    for (const auto& [first, count] : Base.Runs) {
        if (first < summary.Reach) summary.Loose_Events += (count + Packet_Blocks - 1) / Packet_Blocks;
        summary.Reach = std::max(summary.Reach, first + count);
    }
    if (Base.Runs.size() > Chain_Limit) {
        summary.Best.clear();
        return;
    }
    summary.Best.resize(Base.Runs.size());
    summary.Total = 0;
    for (std::size_t i = 0; i < Base.Runs.size(); ++i) {
        const std::int64_t weight = (Base.Runs[i].second + Packet_Blocks - 1) / Packet_Blocks;
        summary.Total += weight;
        if (i < kept) continue;
        std::int64_t before = 0;
        for (std::size_t j = 0; j < i; ++j)
            if (Base.Runs[j].first < Base.Runs[i].first) before = std::max(before, summary.Best[j]);
        summary.Best[i] = before + weight;
    }
    summary.By_First.clear();
    for (std::size_t i = 0; i < Base.Runs.size(); ++i)
        summary.By_First.emplace_back(Base.Runs[i].first, summary.Best[i]);
    std::sort(summary.By_First.begin(), summary.By_First.end());
    summary.Chain = 0;
    for (auto& [first, best] : summary.By_First) {
        summary.Chain = std::max(summary.Chain, best);
        best = summary.Chain; // the heaviest chain of the runs that begin at or before it
    }
}

// Whether a place from first to end is filled in the reading's open frame.
bool DvDif_Placement::Range_Filled(const Reading& reading, std::uint32_t first, std::uint32_t end) const {
    if (first >= end) return false;
    if (reading.Frames_Opened == 0 && Base.Frame_Exists &&
        std::memchr(Base.Filled.data() + first, 1, std::min<std::size_t>(end, Base.Filled.size()) - first))
        return true;
    for (const Segment& segment : reading.Open)
        if (segment.First < end && first < segment.First + segment.Places) return true;
    return false;
}

// Whether every place from first to end is filled in the reading's open frame: stretch by stretch, the committed
// frame's and the reading's.
bool DvDif_Placement::All_Filled(const Reading& reading, std::uint32_t first, std::uint32_t end) const {
    const bool base = reading.Frames_Opened == 0 && Base.Frame_Exists;
    const std::uint32_t known = base ? std::min<std::uint32_t>(end, static_cast<std::uint32_t>(Base.Filled.size())) : 0;
    std::uint32_t place = first;
    while (place < end) {
        if (place < known && Base.Filled[place]) {
            const void* empty = std::memchr(Base.Filled.data() + place, 0, known - place);
            if (!empty) {
                place = known;
                continue;
            }
            place = static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(empty) - Base.Filled.data());
            continue;
        }
        const auto covers = std::find_if(reading.Open.begin(), reading.Open.end(), [&](const Segment& segment) {
            return place >= segment.First && place - segment.First < segment.Places;
        });
        if (covers == reading.Open.end()) return false;
        place = covers->First + covers->Places;
    }
    return true;
}

std::int64_t DvDif_Placement::Committed_Chain_Before(std::uint32_t first) const {
    const auto& by_first = Base_Summary.By_First;
    const auto at = std::lower_bound(by_first.begin(), by_first.end(), first,
                                     [](const auto& entry, std::uint32_t place) { return entry.first < place; });
    return at != by_first.begin() ? std::prev(at)->second : 0;
}

namespace {

// A run of packets appended to a chain count: its weight (packets), the heaviest chain of the runs before it that
// begin before it, and the chain it ends.
struct Chain_Step {
    std::int64_t& Total;
    std::int64_t& Chain;
    template <typename Earlier>
    std::int64_t operator()(std::uint32_t first, std::uint32_t count, std::int64_t before, Earlier&& earlier) {
        const std::int64_t weight = (count + Packet_Blocks - 1) / Packet_Blocks;
        Total += weight;
        earlier([&](std::uint32_t place, std::int64_t best) {
            if (place < first) before = std::max(before, best);
        });
        Chain = std::max(Chain, before + weight);
        return before + weight;
    }
};

// The one-pass count of packets out of order (runs that begin before one delivered earlier ends).
void Loose_Step(std::uint32_t& reach, std::int64_t& events, std::uint32_t first, std::uint32_t count) {
    if (first < reach) events += (count + Packet_Blocks - 1) / Packet_Blocks;
    reach = std::max(reach, first + count);
}

} // namespace

// The reading's open frame's stretches and chain, for the readings made from it in this step.
void DvDif_Placement::Shape_From(const Reading& reading) const {
    Frame_Shape& shape = Parent_Shape;
    shape.Alike_Known = false;
    shape.Valid = reading.Frame_Exists;
    if (!shape.Valid) return;
    const std::uint32_t places = Places_Per_Frame;
    const bool base = reading.Frames_Opened == 0 && Base.Frame_Exists;
    if (base) Refresh_Summary();
    shape.Frames_Opened = reading.Frames_Opened;
    shape.Segments = reading.Open.size();
    shape.Own.clear();
    shape.Runs = 0;
    shape.Reach = base ? Base_Summary.Reach : 0;
    shape.Loose = base ? Base_Summary.Loose_Events : 0;
    for (const Segment& segment : reading.Open) {
        const std::uint32_t first = segment.First, end = std::min(places, segment.First + segment.Places);
        if (first < end) shape.Own.emplace_back(first, end);
        if (segment.Early) continue;
        ++shape.Runs;
        Loose_Step(shape.Reach, shape.Loose, segment.First, segment.Places);
    }
    // Packets delivered last first leave them in reverse.
    if (std::is_sorted(shape.Own.rbegin(), shape.Own.rend()))
        std::reverse(shape.Own.begin(), shape.Own.end());
    else if (!std::is_sorted(shape.Own.begin(), shape.Own.end()))
        std::sort(shape.Own.begin(), shape.Own.end());
    // The places filled, the committed ones with the reading's: each reading made from it adds a stretch or two.
    shape.Filled.clear();
    static const std::vector<std::pair<std::uint32_t, std::uint32_t>> none;
    const auto& committed = base ? Base_Summary.Filled : none;
    for (std::size_t i = 0, j = 0; i < committed.size() || j < shape.Own.size();) {
        const bool from_committed =
            j == shape.Own.size() || (i < committed.size() && committed[i].first <= shape.Own[j].first);
        const auto& next = from_committed ? committed[i++] : shape.Own[j++];
        if (!shape.Filled.empty() && next.first <= shape.Filled.back().second)
            shape.Filled.back().second = std::max(shape.Filled.back().second, next.second);
        else
            shape.Filled.push_back(next);
    }
    // The exact chain only where the committed runs are few enough for it (their chains are kept only then).
    shape.Chained = !base || Base.Runs.size() <= Chain_Limit;
    shape.Best.clear();
    if (!shape.Chained) return;
    shape.Total = base ? Base_Summary.Total : 0;
    shape.Chain = base ? Base_Summary.Chain : 0;
    Chain_Step step{shape.Total, shape.Chain};
    for (const Segment& segment : reading.Open) {
        if (segment.Early) continue;
        const std::int64_t best =
            step(segment.First, segment.Places, base ? Committed_Chain_Before(segment.First) : 0, [&](auto&& take) {
                for (const auto& [earlier, earlier_best] : shape.Best)
                    take(earlier, earlier_best);
            });
        shape.Best.emplace_back(segment.First, best);
    }
}

// What the reading's open frame costs as it stands: each stretch of places no block filled is a loss (the one at the
// frame's start is the frame before's, when that one ended with a loss), each packet out of its place a displaced
// packet. Computed from the stretches filled, not place by place: the committed frame's come from its summary, and
// for a reading made in this step from the one being expanded, that one's from its shape with the stretch it added.
DvDif_Placement::Frame_Cost DvDif_Placement::Open_Frame_Cost(const Reading& reading, bool at_end, bool tail) const {
    Frame_Cost cost;
    const std::uint32_t places = Places_Per_Frame;
    const bool base = reading.Frames_Opened == 0 && Base.Frame_Exists;
    // A reading made from the one expanded has its segments and at most one more (an action that opens a frame
    // opens it past them). The committed frame's summary was brought up to date with the shape.
    const Frame_Shape* shape = Parent_Shape.Valid && Parent_Shape.Frames_Opened == reading.Frames_Opened &&
                                       reading.Open.size() >= Parent_Shape.Segments &&
                                       reading.Open.size() <= Parent_Shape.Segments + 1
                                   ? &Parent_Shape
                                   : nullptr;
    if (base && !shape) Refresh_Summary();
    const Segment* added = shape && reading.Open.size() > shape->Segments ? &reading.Open.back() : nullptr;
    // With no stretch added and no gap that may be pending, the cost reads of the reading only where it reached and
    // how the frame began.
    const bool alike = shape && !added && tail && !at_end &&
                       (reading.After_Cut_Start || reading.Last_Was_Insert || reading.Last_Was_Copy);
    if (alike && shape->Alike_Known && shape->Alike_Max_End == reading.Max_End &&
        shape->Alike_Stream_Start == reading.Stream_Start && shape->Alike_Leading_Free == reading.Leading_Free)
        return shape->Alike;
    const bool with_tail = tail && reading.Max_End < places;
    // The reading's own stretches in place order (from a shape: the places it filled with the committed ones, and
    // those the reading adds).
    static thread_local std::vector<std::pair<std::uint32_t, std::uint32_t>> own;
    if (shape) {
        own.clear();
        if (added && added->First < std::min(places, added->First + added->Places))
            own.emplace_back(added->First, std::min(places, added->First + added->Places));
        if (with_tail) own.emplace_back(reading.Max_End, places);
        if (own.size() == 2 && own[1] < own[0]) std::swap(own[0], own[1]);
    } else {
        own.clear();
        for (const Segment& segment : reading.Open) {
            const std::uint32_t first = segment.First, end = std::min(places, segment.First + segment.Places);
            if (first < end) own.emplace_back(first, end);
        }
        if (with_tail) own.emplace_back(reading.Max_End, places);
        if (!std::is_sorted(own.begin(), own.end())) std::sort(own.begin(), own.end());
    }

    // While the frame is open and its last packets were delivered last first (each ending where the one delivered
    // before it begins, or, alone so far after a frame that came last packet first, its last packet), the places
    // just before them may still come too: a gap there is counted when the frame closes, or once bytes of no frame
    // or a copy came after them. Not after a first frame that began inside the stream's first bytes: that one's
    // lost start is free, and a run delivered last first could be cut there for nothing.
    std::uint32_t pending = ~std::uint32_t(0);
    if (tail && !reading.After_Cut_Start && !reading.Last_Was_Insert && !reading.Last_Was_Copy) {
        std::pair<std::uint32_t, std::uint32_t> last_two[2]; // (first, end), the last delivered first
        std::size_t found = 0;
        for (std::size_t k = reading.Open.size(); k-- > 0 && found < 2;)
            last_two[found++] = {reading.Open[k].First, reading.Open[k].First + reading.Open[k].Places};
        if (base)
            for (std::size_t k = Base.Runs.size(); k-- > 0 && found < 2;)
                last_two[found++] = {Base.Runs[k].first, Base.Runs[k].first + Base.Runs[k].second};
        if ((found == 2 && last_two[0].second == last_two[1].first) ||
            (found == 1 && reading.After_Last_First && last_two[0].second == places &&
             places - last_two[0].first <= Packet_Blocks))
            pending = last_two[0].first;
    }

    // The union of the committed stretches and the reading's: the first and last places filled and the gaps
    // between.
    static const std::vector<std::pair<std::uint32_t, std::uint32_t>> none;
    const auto& committed = shape ? shape->Filled : base ? Base_Summary.Filled : none;
    std::size_t i = 0, j = 0;
    bool any = false;
    std::uint32_t low = 0, high = 0;
    std::int64_t gaps = 0, gap_places = 0;
    while (i < committed.size() || j < own.size()) {
        const auto& next = (j == own.size() || (i < committed.size() && committed[i].first <= own[j].first))
                               ? committed[i++]
                               : own[j++];
        if (!any) {
            any = true;
            low = next.first;
            high = next.second;
            continue;
        }
        if (next.first > high && next.first != pending) {
            ++gaps;
            gap_places += next.first - high;
        }
        high = std::max(high, next.second);
    }
    // Places before the stream's first byte, and after its last one, are no loss of the transfer's. Those after the
    // last one are missing all the same (a stream that ends inside a frame): they weigh as blocks lost, so that a
    // frame's first packets delivered again after it are a copy rather than a last frame that ends there.
    if (!any) {
        if (!at_end && !reading.Stream_Start) {
            cost.Blocks = places;
            cost.Events = reading.Leading_Free ? 0 : 1;
        }
        cost.Trailing = at_end || !reading.Stream_Start;
        cost.Starts_Lost = true;
    } else {
        const std::uint32_t end = at_end ? high : places;
        cost.Events = gaps;
        cost.Blocks = gap_places + (at_end ? places - high : 0);
        if (!reading.Stream_Start && low > 0 && low != pending) {
            cost.Blocks += low;
            if (!reading.Leading_Free) ++cost.Events;
        }
        if (high < end) {
            cost.Blocks += end - high;
            ++cost.Events;
        }
        cost.Trailing = at_end || high < places;
        cost.Starts_Lost = low > 0;
        cost.Cut_Start = reading.Stream_Start && low > 0;
    }

    // Packets out of order: those outside the heaviest chain of stretches delivered in increasing order (the
    // committed runs first, then the reading's segments, then the tail, which displaces nothing). Blocks delivered
    // before the frame before ended were counted displaced as they came: they are no stretch of the chain.
    const bool added_run = added && !added->Early;
    std::size_t own_runs = with_tail ? 1 : 0;
    if (shape) {
        own_runs += shape->Runs + (added_run ? 1 : 0);
    } else {
        for (const Segment& segment : reading.Open)
            own_runs += !segment.Early;
    }
    const std::size_t runs = (base ? Base.Runs.size() : 0) + own_runs;
    if (runs > Chain_Limit) {
        // Many stretches (packets in no order): those that begin before one delivered earlier ends are out of order,
        // counted in one pass, so that the work per fragment stays bounded.
        std::uint32_t reach = base ? Base_Summary.Reach : 0;
        std::int64_t loose = base ? Base_Summary.Loose_Events : 0;
        if (shape) {
            reach = shape->Reach;
            loose = shape->Loose;
            if (added_run) Loose_Step(reach, loose, added->First, added->Places);
        } else {
            for (const Segment& segment : reading.Open)
                if (!segment.Early) Loose_Step(reach, loose, segment.First, segment.Places);
        }
        if (with_tail) Loose_Step(reach, loose, reading.Max_End, places - reading.Max_End);
        cost.Displaced = loose;
        cost.Events += cost.Displaced;
    } else if (runs > 1) {
        // The reading's runs in delivery order, the tail last.
        std::int64_t total = base ? Base_Summary.Total : 0, chain = base ? Base_Summary.Chain : 0;
        static thread_local std::vector<std::pair<std::uint32_t, std::int64_t>> best; // first place, chain
        best.clear();
        const bool from_shape = shape && shape->Chained;
        if (from_shape) {
            total = shape->Total;
            chain = shape->Chain;
        }
        Chain_Step step{total, chain};
        const auto append = [&](std::uint32_t first, std::uint32_t count) {
            const std::int64_t ends =
                step(first, count, base ? Committed_Chain_Before(first) : 0, [&](auto&& take) {
                    if (from_shape)
                        for (const auto& [earlier, earlier_best] : shape->Best)
                            take(earlier, earlier_best);
                    for (const auto& [earlier, earlier_best] : best)
                        take(earlier, earlier_best);
                });
            best.emplace_back(first, ends);
        };
        if (from_shape) {
            if (added_run) append(added->First, added->Places);
        } else {
            for (const Segment& segment : reading.Open)
                if (!segment.Early) append(segment.First, segment.Places);
        }
        if (with_tail) append(reading.Max_End, places - reading.Max_End);
        cost.Displaced = total - chain;
        cost.Events += cost.Displaced;
    }
    if (alike) {
        Parent_Shape.Alike_Known = true;
        Parent_Shape.Alike_Max_End = reading.Max_End;
        Parent_Shape.Alike_Stream_Start = reading.Stream_Start;
        Parent_Shape.Alike_Leading_Free = reading.Leading_Free;
        Parent_Shape.Alike = cost;
    }
    return cost;
}

// What closing the reading's open frame costs: its places lost and packets out of place, two time codes an event,
// and a time code that does not follow the frame before's another.
void DvDif_Placement::Close_Frame_Cost(Reading& reading, bool at_end) const {
    if (!reading.Frame_Exists) return;
    const Frame_Cost cost = Open_Frame_Cost(reading, at_end, false);
    reading.Events += cost.Events;
    reading.Blocks += cost.Blocks;
    reading.Displaced += cost.Displaced;
    reading.Stream_Start = false;
    if (reading.Open_Timecode != DvDif_No_Timecode) {
        Timecode_Cost(reading, reading.Leading_Free || cost.Starts_Lost, reading.Events, reading.Blocks);
        reading.Passed_Timecode = Passed_After(reading.Passed_Timecode, reading.Open_Timecode);
        reading.Last_Pair_First =
            !(Counts_Pairs() && reading.Last_Pair_First && reading.Open_Timecode == reading.Last_Timecode);
        reading.Last_Timecode = reading.Open_Timecode;
        reading.Frames_Without_Timecode = 0;
    } else if (reading.Last_Timecode != DvDif_No_Timecode) {
        reading.Frames_Without_Timecode = std::min(reading.Frames_Without_Timecode + 1, Timecode_Gap_Limit + 1);
    }
    reading.Leading_Free = cost.Trailing;
    // Whether its last run delivered was its first places, after others.
    const bool base = reading.Frames_Opened == 0 && Base.Frame_Exists;
    const std::size_t runs = reading.Open.size() + (base ? Base.Runs.size() : 0);
    const std::uint32_t last_first = !reading.Open.empty() ? reading.Open.back().First
                                     : base && !Base.Runs.empty() ? Base.Runs.back().first
                                                                  : DvDif_No_Place;
    reading.After_Last_First = runs > 1 && last_first == 0;
    reading.After_Cut_Start = cost.Cut_Start;
}

// What the open frame's time code costs: two time codes an event; one that does not follow the frame before's (or,
// across frames without one, the one it would have after them) another: frames lost whole between the two (one loss
// with the places lost across the frame start, where there are such: lost_across_start), which weigh as the places
// of those frames, or a frame of another time put in.
void DvDif_Placement::Timecode_Cost(const Reading& reading, bool lost_across_start, std::int64_t& events,
                                    std::int64_t& blocks) const {
    if (reading.Open_Timecode_Conflict) ++events;
    const std::uint32_t current = reading.Open_Timecode, last = reading.Last_Timecode;
    if (last == DvDif_No_Timecode) return;
    if (Counts_Pairs() && reading.Last_Pair_First && current == last) return; // the second frame of its pair
    // Blocks taken for bytes of no frame whose time code lies between: they leave the frame they would have been
    // lost whole.
    const std::uint32_t passed = reading.Passed_Timecode;
    bool event = passed != DvDif_No_Timecode && (last & 0x7FFFFFFFu) < passed && passed < (current & 0x7FFFFFFFu);
    std::int64_t lost_frames = event ? 1 : 0;
    const std::uint32_t rate = Sequences_Per_Channel == 10 ? 30 : 25;
    const std::uint32_t gap = reading.Frames_Without_Timecode;
    const std::int64_t distance = Timecode_Distance(last, current, rate);
    // Frames the time codes leave between the two (at 720p a pair's second frame carries its first one's).
    std::int64_t between = distance - 1;
    if (Counts_Pairs()) between = distance > 0 ? 2 * distance - 2 + (reading.Last_Pair_First ? 1 : 0) : -1;
    if (gap) {
        // Frames of no time code between (whose blocks may be no frame's): a later time code follows, one past the
        // frames between tells frames lost whole.
        if (!Timecode_Follows(last, current)) event = true;
        if (gap <= Timecode_Gap_Limit && between > gap)
            lost_frames = std::max<std::int64_t>(lost_frames, between - gap);
    } else {
        const std::uint32_t value = current & 0x7FFFFFFFu;
        if (value != Next_Timecode(last, rate, false) && value != Next_Timecode(last, rate, true)) {
            const std::int64_t lost = std::max<std::int64_t>(between, 0);
            if (lost <= 0 || !lost_across_start) event = true;
            lost_frames = std::max(lost_frames, lost);
        }
    }
    if (event) ++events;
    blocks += std::min(lost_frames, Lost_Frames_Limit) * Places_Per_Frame;
}

void DvDif_Placement::Score(Reading& reading) const {
    reading.Score_Events = reading.Events;
    reading.Score_Blocks = reading.Blocks;
    if (!reading.Frame_Exists) return;
    // The places past the last one delivered may still come: not counted yet.
    const Frame_Cost cost = Open_Frame_Cost(reading, false, true);
    reading.Score_Events += cost.Events;
    reading.Score_Blocks += cost.Blocks;
    // Places a copy took ahead of the open frame: a loss, unless the frame's own blocks come back to them.
    if (reading.Copy_Ahead_End > reading.Max_End) ++reading.Score_Events;
    if (reading.Open_Timecode != DvDif_No_Timecode)
        Timecode_Cost(reading, reading.Leading_Free || cost.Starts_Lost, reading.Score_Events, reading.Score_Blocks);
}

bool DvDif_Placement::Apply(Reading& reading, std::size_t fragment_index, Action action) const {
    ++Tried;
    const Fragment& fragment = Fragments[fragment_index];
    const std::uint32_t places = Places_Per_Frame;
    const auto own_timecode = [&](std::uint32_t from_offset, std::uint32_t tail) {
        // The time code of the fragment's records from a place offset on, but for its tail. Its records go in place
        // order: with no tail, where those before the offset (a few, a copy's) carry none, it is the fragment's own.
        const std::size_t first = fragment.First_Record - Entry_Base;
        if (!tail) {
            const std::uint32_t from_place = fragment.First_Place + from_offset;
            bool before = false;
            for (std::size_t k = first; k < first + fragment.Records && Window[k].Place < from_place && !before; ++k)
                before = Is_Placed_Kind(Window[k].Type) && Window[k].Timecode != DvDif_No_Timecode;
            if (!before) return std::pair<std::uint32_t, bool>(fragment.Timecode, fragment.Timecode_Conflict);
        }
        std::uint32_t found = DvDif_No_Timecode;
        bool conflict = false;
        for (std::size_t k = first; k < first + fragment.Records; ++k) {
            const Window_Record& record = Window[k];
            if (!Is_Placed_Kind(record.Type) || record.Place < fragment.First_Place + from_offset ||
                record.Place >= fragment.First_Place + fragment.Places - tail || record.Timecode == DvDif_No_Timecode)
                continue;
            if (found == DvDif_No_Timecode)
                found = record.Timecode;
            else if (found != record.Timecode)
                conflict = true;
        }
        return std::pair<std::uint32_t, bool>(found, conflict);
    };
    const auto take_timecode = [&](std::uint32_t from_offset, std::uint32_t tail = 0) {
        if (fragment.Timecode == DvDif_No_Timecode) return;
        const auto [timecode, conflict] = from_offset || tail ? own_timecode(from_offset, tail)
                                                              : std::pair<std::uint32_t, bool>(fragment.Timecode,
                                                                                               fragment.Timecode_Conflict);
        if (timecode == DvDif_No_Timecode) return;
        if (reading.Open_Timecode == DvDif_No_Timecode)
            reading.Open_Timecode = timecode;
        else if (reading.Open_Timecode != timecode)
            reading.Open_Timecode_Conflict = true;
        if (conflict) reading.Open_Timecode_Conflict = true;
    };
    // Whether the fragment goes on from a run delivered again (its own first records may end that run).
    const bool after_copy = reading.Last_Was_Copy;
    if (action != Action::Copy) reading.Last_Was_Copy = false;
    const std::uint32_t junk_from = reading.Junk_From;
    reading.Junk_From = DvDif_No_Place;
    const std::uint32_t noise_end = reading.Noise_End;
    reading.Noise_End = DvDif_No_Place;
    const bool junk_long = reading.Junk_Long;
    reading.Junk_Long = false;
    // A run that goes on from the end of a stretch taken for noise: that stretch was the frame's own blocks, and
    // taking it for bytes put in costs the insertion it would have been.
    const auto went_on_from_noise = [&](std::uint32_t first_place) {
        if (noise_end != DvDif_No_Place && first_place == noise_end) ++reading.Events;
    };
    const auto insert = [&](std::int64_t blocks) {
        // Bytes of no frame in a row are one insertion; blocks in order whose IDs place them are one of their own
        // (another frame's packets), or their places would make losses in a row one, until they name places again.
        const bool placed = fragment.Type == Fragment::Kind::Placed;
        const bool goes_on = Insert_Goes_On(reading.Last_Was_Insert, placed && fragment.Timecode == DvDif_No_Timecode,
                                            fragment.First_Place, fragment.Places,
                                            reading.Insert_Places);
        const bool noise =
            placed && !goes_on && reading.Last_Was_Insert && Noise_Goes_On(junk_from, junk_long, fragment.Places);
        const bool charged = !reading.Last_Was_Insert || (placed && !goes_on && !noise);
        if (charged) {
            ++reading.Events;
        } else if (junk_long) {
            // Bytes of no frame that go on noise begun where a run stopped keep its place: the run after them that
            // leaves places empty there is the same loss.
            reading.Junk_From = junk_from;
            reading.Junk_Long = true;
            reading.Noise_End = noise ? fragment.First_Place + fragment.Places : noise_end;
        }
        // Before the stream's first frame, blocks in order are the end of a frame that began before the stream (its
        // lost start is free): as bytes of no frame they weigh more than any one frame's places lost after them.
        const std::int64_t weight = !reading.Frame_Exists && reading.Stream_Start ? std::int64_t(places) + 1
                                                                                  : Placed_Insert_Weight;
        reading.Blocks += fragment.Type == Fragment::Kind::Placed ? blocks * weight : blocks;
        reading.Last_Was_Insert = true;
        if (fragment.Type == Fragment::Kind::Placed)
            reading.Passed_Timecode = Passing(reading.Passed_Timecode, fragment.Timecode,
                                              reading.Open_Timecode != DvDif_No_Timecode ? reading.Open_Timecode
                                                                                         : reading.Last_Timecode);
        return charged;
    };
    // A run that leaves places empty right after bytes of no block that came where a run stopped: those bytes are
    // what the loss left of a block (bytes lost out of step leave the rest of a block, or a block's head and
    // another's tail), and the two are one loss.
    const auto loss_took_part_of_a_block = [&](std::uint32_t first_place, bool opens) {
        if (junk_from == DvDif_No_Place) return;
        if (opens ? (first_place != 0 || junk_from < places) : first_place > junk_from) --reading.Events;
    };

    if (fragment.Type == Fragment::Kind::Junk) {
        if (action != Action::Insert) return false;
        if (insert((fragment.Places + 79) / 80) && !after_copy) {
            if (!reading.Open.empty())
                reading.Junk_From = reading.Open.back().First + reading.Open.back().Places;
            else if (reading.Frames_Opened == 0 && Base.Frame_Exists && Base.In_Order)
                reading.Junk_From = Base.Next_Place;
            reading.Junk_Long = reading.Junk_From != DvDif_No_Place && fragment.Places >= Noise_Bytes;
        }
        return true;
    }
    if (action == Action::In_Place && reading.Frame_Exists && reading.Max_End >= places) {
        // After a frame whose last place is reached, one DIF sequence header whose ID names no place or a place out
        // of order, read as the next frame's first block with its ID damaged (its channel or sequence bits flipped).
        if (fragment.Places != 1 || fragment.Records != 1 || !reading.Ahead.empty()) return false;
        const Window_Record& unit = Window[fragment.First_Record - Entry_Base];
        if (unit.Source_Type != DvDif_Record::Kind::Block || unit.In_Sequence != 0) return false;
        reading.Last_Was_Copy = false;
        Close_Frame_Cost(reading);
        reading.Stream_Start = false;
        Begin_Next_Frame(reading, fragment_index);
        reading.Open.clear();
        reading.Open.push_back({static_cast<std::uint32_t>(fragment_index), 0, 1, 0, false});
        reading.Max_End = 1;
        reading.Open_Timecode = DvDif_No_Timecode;
        reading.Open_Timecode_Conflict = false;
        ++reading.Events; // a block damaged in place
        reading.Last_Was_Insert = false;
        return true;
    }
    if (fragment.Type == Fragment::Kind::Wild) {
        if (action == Action::Insert) {
            insert(fragment.Places);
            return true;
        }
        if (action != Action::In_Place || !reading.Frame_Exists) return false;
        const std::uint32_t first = reading.Max_End;
        if (first + fragment.Places > places) return false;
        if (Range_Filled(reading, first, first + fragment.Places)) return false;
        reading.Open.push_back({static_cast<std::uint32_t>(fragment_index), first, fragment.Places, 0, false});
        reading.Max_End = first + fragment.Places;
        ++reading.Events; // blocks damaged in place
        reading.Last_Was_Insert = false;
        return true;
    }

    const std::uint32_t first = fragment.First_Place;
    const std::uint32_t end = first + fragment.Places;
    switch (action) {
    case Action::Fill:
    case Action::Copy: {
        if (action == Action::Copy && after_copy && fragment.Records == 1 && fragment.Places == 1 &&
            first != reading.Copy_Next) {
            // A run delivered again goes on with a unit whose ID names another place but whose bytes are those of
            // the block where the run goes on: that block's ID was damaged before it was delivered twice.
            std::uint64_t digest = 0;
            if (Place_Filled(reading, reading.Copy_Next, &digest) &&
                digest == Window[fragment.First_Record - Entry_Base].Digest) {
                if (fragment_index < 64) reading.Copy_Joined |= std::uint64_t(1) << fragment_index;
                reading.Copy_Next = (reading.Copy_Next + 1) % places;
                reading.Blocks += 1;
                reading.Last_Was_Insert = false;
                reading.Last_Was_Copy = true;
                return true;
            }
        }
        if (!reading.Frame_Exists || end > places) return false;
        // The records at its start that repeat the blocks at their places: in a reading that has opened no frame,
        // first those the committed open frame holds (found there whatever the reading, as Place_Filled looks there
        // first; counted once per fragment), then the reading's own.
        std::uint32_t copied = 0;
        const std::size_t window_first = fragment.First_Record - Entry_Base;
        std::size_t k = window_first;
        if (reading.Frames_Opened == 0 && Base.Frame_Exists) {
            Committed_Repeats(fragment);
            k += fragment.Repeats;
            copied = fragment.Repeats_Places;
        }
        for (; k < window_first + fragment.Records; ++k) {
            const Window_Record& record = Window[k];
            std::uint64_t digest = 0;
            if (!Place_Filled(reading, record.Place, &digest)) break;
            if (Is_Placed_Kind(record.Type) && digest != record.Digest) break;
            copied = record.Place + record.Count - first;
        }
        if (action == Action::Copy) {
            if (copied < fragment.Places && !Repeats_Frame_Before(reading, fragment)) return false;
            // A run delivered again is one copy however many fragments it spans, where each goes on from the one
            // before.
            if (!reading.Last_Was_Copy || fragment.First_Place != reading.Copy_Next)
                ++reading.Events;
            else if (fragment_index < 64)
                reading.Copy_Joined |= std::uint64_t(1) << fragment_index;
            reading.Copy_Next = end % places;
            reading.Blocks += fragment.Places;
            reading.Last_Was_Insert = false;
            reading.Last_Was_Copy = true;
            // Blocks like the frame before's at places the open frame has not reached, short of its end (a run
            // across the frame start delivered again ends at the frame's end): the open frame's own, lost around
            // them, unless its blocks come back to those places.
            if (first >= reading.Max_End && end < places)
                reading.Copy_Ahead_End = std::max(reading.Copy_Ahead_End, end);
            return true;
        }
        if (copied == fragment.Places) return false; // a copy, not a fill
        bool put_in = false;
        std::uint32_t tail = 0;
        bool tail_put_in = false;
        if (!copied && Range_Filled(reading, first, end)) {
            // A fill of places none filled that goes on into places filled already (a packet delivered late, then
            // the packet after it again): the records from there to the end, a DIF sequence's worth at most, are a
            // run delivered again when each repeats the block at its place, else blocks put in.
            std::size_t k = window_first;
            while (k < window_first + fragment.Records && !Place_Filled(reading, Window[k].Place, nullptr))
                ++k;
            const std::size_t last = window_first + fragment.Records;
            if (k > window_first && k < last && last - k <= Put_In_Limit &&
                !Range_Filled(reading, first, Window[k].Place)) {
                bool filled = true, repeats = true;
                for (std::size_t j = k; j < last && filled; ++j) {
                    const Window_Record& record = Window[j];
                    std::uint64_t digest = 0;
                    filled = Place_Filled(reading, record.Place, &digest) &&
                             Place_Filled(reading, record.Place + record.Count - 1, nullptr);
                    if (Is_Placed_Kind(record.Type) && digest != record.Digest) repeats = false;
                }
                if (filled) {
                    tail = end - Window[k].Place;
                    tail_put_in = !repeats;
                }
            }
        }
        if (tail) {
            ++reading.Events;
            reading.Blocks += tail_put_in ? std::int64_t(tail) * Placed_Insert_Weight : std::int64_t(tail);
            loss_took_part_of_a_block(first, false);
            reading.Open.push_back(
                {static_cast<std::uint32_t>(fragment_index), first, fragment.Places - tail, 0, false, false, tail,
                 tail_put_in});
            reading.Max_End = std::max(reading.Max_End, end);
            take_timecode(0, tail);
            reading.Last_Was_Insert = false;
            // A run delivered again may go on in the next fragment.
            reading.Last_Was_Copy = !tail_put_in;
            reading.Copy_Next = end % places;
            return true;
        }
        if (Range_Filled(reading, first + copied, end)) {
            // Another frame's packets put in just before the frame's next places, whose places they repeat: records
            // at its start whose places are filled (not all by equal blocks), then records at places none filled.
            // The lead only grows: past the limit the fill is no such run (a fragment over a whole frame's places
            // filled is not walked to its end for every reading). Where every place up to the limit is filled (the
            // fragment runs on over a frame's places filled already), the walk would pass the limit: told from the
            // filled stretches at once.
            if (All_Filled(reading, first, std::min(end, first + Put_In_Limit + 1))) return false;
            std::uint32_t lead = 0;
            for (std::size_t k = window_first; k < window_first + fragment.Records; ++k) {
                const Window_Record& record = Window[k];
                if (!Place_Filled(reading, record.Place, nullptr)) break;
                lead = record.Place + record.Count - first;
                if (lead > Put_In_Limit) return false;
            }
            if (!lead || lead > Put_In_Limit || lead >= fragment.Places || Range_Filled(reading, first + lead, end))
                return false;
            copied = lead;
            put_in = true;
            // One insertion; where another reading costs as many events (a frame's first blocks, then the next
            // frame from its start after a loss) that one is followed: the records put in weigh as a frame each.
            ++reading.Events;
            reading.Blocks += std::int64_t(lead) * DvDif_Max_Places;
        } else if (copied) {
            // The end of a run delivered again: the same copy when it goes on from one.
            if (!after_copy || fragment.First_Place != reading.Copy_Next)
                ++reading.Events;
            else if (fragment_index < 64)
                reading.Copy_Joined |= std::uint64_t(1) << fragment_index;
            reading.Blocks += copied;
        }
        reading.Last_Was_Copy = false;
        if (!copied) loss_took_part_of_a_block(first, false);
        went_on_from_noise(first);
        reading.Open.push_back({static_cast<std::uint32_t>(fragment_index), first + copied, fragment.Places - copied,
                                copied, false, put_in});
        reading.Max_End = std::max(reading.Max_End, end);
        take_timecode(copied);
        reading.Last_Was_Insert = false;
        return true;
    }
    case Action::New_Frame: {
        if (end > places) return false;
        if (Overlaps_Ahead(reading, first, end)) {
            // The frame begins where blocks taken for its own early ones are: those were bytes of no frame.
            std::uint32_t held = 0;
            for (const Segment& segment : reading.Ahead)
                held += segment.Places;
            ++reading.Events;
            reading.Blocks += std::int64_t(held) * Placed_Insert_Weight;
            reading.Ahead.clear();
            reading.Ahead_Timecode = DvDif_No_Timecode;
            reading.Ahead_Timecode_Conflict = false;
        }
        reading.Last_Was_Copy = false;
        if (reading.Frame_Exists) {
            loss_took_part_of_a_block(first, true);
            went_on_from_noise(first);
            Close_Frame_Cost(reading);
        }
        reading.Stream_Start = !reading.Frame_Exists && reading.Stream_Start;
        Begin_Next_Frame(reading, fragment_index);
        reading.Frame_Exists = true;
        // The frame begins with its blocks delivered early, if any.
        reading.Open.swap(reading.Ahead);
        reading.Ahead.clear();
        reading.Max_End = end;
        for (const Segment& segment : reading.Open)
            reading.Max_End = std::max(reading.Max_End, segment.First + segment.Places);
        reading.Open.push_back({static_cast<std::uint32_t>(fragment_index), first, fragment.Places, 0, false});
        reading.Open_Timecode = reading.Ahead_Timecode;
        reading.Open_Timecode_Conflict = reading.Ahead_Timecode_Conflict;
        reading.Ahead_Timecode = DvDif_No_Timecode;
        reading.Ahead_Timecode_Conflict = false;
        take_timecode(0);
        reading.Last_Was_Insert = false;
        return true;
    }
    case Action::Early: {
        // The next frame's first packets, in order: each one where the open frame has reached past its place (within
        // a frame's distance), a DIF sequence at most, while the open frame still has places to come. They are one
        // displaced run however many fragments they span, where each goes on from the one before (two frames'
        // packets taken in turn), as a run delivered again is one copy. Past the place the open frame has reached,
        // the fragment goes on in the open frame (two whole frames taken in turn: each packet the next of its own).
        const std::uint32_t run_end = reading.Ahead.empty() ? 0 : reading.Ahead.back().First + reading.Ahead.back().Places;
        if (!reading.Frame_Exists || fragment.Follows || first != run_end || end > places ||
            reading.Max_End >= places || first >= reading.Max_End)
            return false;
        // What goes on in the open frame is no more than what goes to the next (a packet each, in turn): a longer
        // run is the next frame's own, its first blocks the open frame lost.
        const std::uint32_t split = std::min(end, reading.Max_End);
        if (split - first > Placement_Sequence_Blocks ||
            (split < end && (split - first < Packet_Blocks || end - split > split - first)))
            return false;
        const std::size_t window_first = fragment.First_Record - Entry_Base;
        bool differs = !reading.Ahead.empty();
        std::uint32_t ahead_timecode = DvDif_No_Timecode;
        bool ahead_conflict = false;
        for (std::size_t k = window_first; k < window_first + fragment.Records; ++k) {
            const Window_Record& record = Window[k];
            if (record.Place >= split) break;
            if (record.Place + record.Count > split) return false; // a record across the split
            std::uint64_t digest = 0;
            if (!differs && (!Place_Filled(reading, record.Place, &digest) ||
                             (Is_Placed_Kind(record.Type) && digest != record.Digest)))
                differs = true;
            if (!Is_Placed_Kind(record.Type) || record.Timecode == DvDif_No_Timecode) continue;
            if (ahead_timecode == DvDif_No_Timecode)
                ahead_timecode = record.Timecode;
            else if (ahead_timecode != record.Timecode)
                ahead_conflict = true;
        }
        // A run that begins with the blocks at its places again is a copy.
        if (!differs) return false;
        if (Range_Filled(reading, split, end)) return false;
        reading.Last_Was_Copy = false;
        if (reading.Ahead.empty()) {
            ++reading.Events;
            ++reading.Displaced;
        }
        reading.Ahead.push_back({static_cast<std::uint32_t>(fragment_index), first, split - first, 0, true});
        if (ahead_timecode != DvDif_No_Timecode) {
            if (reading.Ahead_Timecode == DvDif_No_Timecode)
                reading.Ahead_Timecode = ahead_timecode;
            else if (reading.Ahead_Timecode != ahead_timecode)
                reading.Ahead_Timecode_Conflict = true;
        }
        if (ahead_conflict) reading.Ahead_Timecode_Conflict = true;
        if (split < end) {
            reading.Open.push_back({static_cast<std::uint32_t>(fragment_index), split, end - split, split - first, false});
            reading.Max_End = end;
            take_timecode(split - first);
        }
        reading.Last_Was_Insert = false;
        return true;
    }
    case Action::Insert:
        insert(fragment.Places);
        return true;
    case Action::In_Place: {
        // A few blocks whose IDs name other DIF sequences' places of the same block numbers (their sequence or
        // channel bits damaged alike), at the places right after the open frame's last ones: blocks damaged in
        // place, their places missing.
        const std::uint32_t at = reading.Max_End;
        if (!reading.Frame_Exists || fragment.Places > Packet_Blocks || first == at || at + fragment.Places > places ||
            first % Placement_Sequence_Blocks != at % Placement_Sequence_Blocks ||
            first % Placement_Sequence_Blocks == 0) // a header's damaged bits are its own reading's
            return false;
        if (Range_Filled(reading, at, at + fragment.Places)) return false;
        reading.Last_Was_Copy = false;
        reading.Open.push_back({static_cast<std::uint32_t>(fragment_index), at, fragment.Places, 0, false});
        reading.Max_End = at + fragment.Places;
        // Its places are left missing: where packets delivered out of their places explain the same bytes with as
        // few events (two packets a whole number of DIF sequences apart swapped), those are the reading.
        reading.Blocks += fragment.Places;
        ++reading.Events;
        reading.Last_Was_Insert = false;
        return true;
    }
    }
    return false;
}

void DvDif_Placement::Expand(const Reading& from, std::size_t fragment_index, std::vector<Reading>& out,
                             std::size_t& made) const {
    static constexpr Action Placed_Actions[] = {Action::Fill, Action::Copy, Action::New_Frame, Action::Insert,
                                                Action::Early, Action::In_Place};
    static constexpr Action Wild_Actions[] = {Action::In_Place, Action::Insert};
    const Fragment& fragment = Fragments[fragment_index];
    const Action* actions = Placed_Actions;
    std::size_t count = 6;
    if (fragment.Type == Fragment::Kind::Wild) {
        actions = Wild_Actions;
        count = 2;
    } else if (fragment.Type == Fragment::Kind::Junk) {
        actions = Placed_Actions + 3;
        count = 1;
    }
    // Actions whose first tests Apply fails on the reading as it is are not tried (the reading is not copied for
    // them): a packet out of order inside a frame is mostly no early packet of the next frame nor blocks damaged in
    // place.
    const std::uint32_t places = Places_Per_Frame;
    const std::uint32_t first = fragment.First_Place, end = first + fragment.Places;
    const auto fails = [&](Action action) {
        if (fragment.Type != Fragment::Kind::Placed) return false;
        if (action == Action::In_Place) {
            if (!from.Frame_Exists) return true;
            if (from.Max_End >= places) return fragment.Places != 1 || fragment.Records != 1 || !from.Ahead.empty();
            const std::uint32_t at = from.Max_End;
            return fragment.Places > Packet_Blocks || first == at || at + fragment.Places > places ||
                   first % Placement_Sequence_Blocks != at % Placement_Sequence_Blocks ||
                   first % Placement_Sequence_Blocks == 0;
        }
        if (action == Action::Early) {
            const std::uint32_t run_end = from.Ahead.empty() ? 0 : from.Ahead.back().First + from.Ahead.back().Places;
            return !from.Frame_Exists || fragment.Follows || first != run_end || end > places ||
                   from.Max_End >= places || first >= from.Max_End;
        }
        return false;
    };
    Shape_From(from);
    // A fragment decided as it came is the fill every reading took it as (the other actions only where the fill is
    // not open to a reading, which no reading that took it so can be).
    bool told_fill = false;
    bool lists_copied = false;
    for (std::size_t i = 0; i < count; ++i) {
        if (told_fill) break;
        if (fails(actions[i])) continue;
        // Into the next place of the pool: the readings' lists keep their room from one fragment to the next. An
        // action not open to the reading leaves its lists as they were: only the rest is made again.
        if (out.size() == made) out.emplace_back();
        Reading& reading = out[made];
        if (lists_copied)
            static_cast<Reading_State&>(reading) = from;
        else
            reading = from;
        lists_copied = true;
        if (!Apply(reading, fragment_index, actions[i])) continue;
        lists_copied = false;
        reading.Actions.push_back(actions[i]);
        Score(reading);
        ++made;
        if (actions[i] == Action::Fill && fragment.Told) told_fill = true;
        if (actions[i] == Action::Fill && Fills_Gap_Exactly(from, reading, fragment)) break;
    }
    Parent_Shape.Valid = false;
}

// Whether a fill closed exactly a stretch of empty places inside what the open frame has reached, the places on
// both sides filled, at no more cost than the reading had, with nothing else changed: a packet delivered out of its
// place that lands in the gap it left. Every other reading of it leaves that gap open and costs as much or more
// (bytes put in, a copy, a frame cut short there), and the gap can be closed later only by blocks displaced as much:
// the fill is the reading.
bool DvDif_Placement::Fills_Gap_Exactly(const Reading& from, const Reading& filled, const Fragment& fragment) const {
    if (fragment.Type != Fragment::Kind::Placed || filled.Open.size() != from.Open.size() + 1 ||
        filled.Score_Events > from.Score_Events || filled.Score_Blocks > from.Score_Blocks ||
        filled.Frames_Opened != from.Frames_Opened || filled.Events != from.Events ||
        filled.Max_End != from.Max_End || filled.Open_Timecode_Conflict != from.Open_Timecode_Conflict ||
        (from.Open_Timecode != DvDif_No_Timecode && filled.Open_Timecode != from.Open_Timecode))
        return false;
    const Segment& segment = filled.Open.back();
    const std::uint32_t first = fragment.First_Place, end = first + fragment.Places;
    if (segment.First != first || segment.Places != fragment.Places || segment.Copied || segment.Put_In ||
        segment.Tail || end >= from.Max_End)
        return false;
    return (first == 0 || Place_Filled(from, first - 1, nullptr)) && Place_Filled(from, end, nullptr);
}

// Whether a reading is another one but for packets it took for bytes of no frame where the other filled their
// places, costing more events already, those places left as holes closed on both sides in its open frame. Its holes
// can be closed later only by blocks delivered out of their places (as dear as the copy or the bytes put in the
// other reading takes them for), so it never becomes cheaper than the other: it is not followed further.
bool DvDif_Placement::Holes_Dominated(const Reading& reading, const Reading& other) const {
    if (other.Score_Events >= reading.Score_Events || other.Actions.size() != reading.Actions.size() ||
        other.Frames_Opened != reading.Frames_Opened || !reading.Frame_Exists || !other.Frame_Exists ||
        other.Actions.back() != reading.Actions.back())
        return false;
    static thread_local std::vector<std::uint32_t> holes;
    holes.clear();
    // From the newest fragment back: readings made from one another differ there first.
    for (std::size_t k = reading.Actions.size(); k-- > 0;) {
        if (reading.Actions[k] == other.Actions[k]) continue;
        if (reading.Actions[k] != Action::Insert || other.Actions[k] != Action::Fill ||
            Fragments[k].Type != Fragment::Kind::Placed || holes.size() >= 8)
            return false;
        holes.push_back(static_cast<std::uint32_t>(k));
    }
    if (holes.empty()) return false;
    const auto in_hole = [&](std::uint32_t place) {
        return std::any_of(holes.begin(), holes.end(), [&](std::uint32_t k) {
            return place >= Fragments[k].First_Place && place - Fragments[k].First_Place < Fragments[k].Places;
        });
    };
    for (const std::uint32_t k : holes) {
        const Fragment& fragment = Fragments[k];
        // The other reading filled them in its open frame, whole.
        if (std::none_of(other.Open.begin(), other.Open.end(), [&](const Segment& segment) {
                return segment.Fragment == k && segment.First == fragment.First_Place &&
                       segment.Places == fragment.Places;
            }))
            return false;
        const std::uint32_t first = fragment.First_Place, end = first + fragment.Places;
        if (end >= Places_Per_Frame || Place_Filled(reading, first, nullptr)) return false;
        if (first > 0 && !Place_Filled(reading, first - 1, nullptr) && !in_hole(first - 1)) return false;
        if (!Place_Filled(reading, end, nullptr) && !in_hole(end)) return false;
    }
    return true;
}

// Whether a reading can never cost less than another one, whatever comes: it costs as much or more so far, and
// leaves what costs them alike from here on, where the two differ only in
// - one fragment taken for bytes put in where the other takes it as a copy (of as many events: the copy repeats
//   fewer blocks), what each leaves of that fragment read by no later action;
// - or the first blocks of a frame delivered twice, the other reading opening the frame at the first delivery and
//   taking the second one's first blocks for the copy: this one takes the first delivery as a copy of the frame
//   before's blocks and opens the frame at the second (the same frame, the same blocks at its places), or as a frame
//   of its own, without a time code, that lost its other places (more blocks lost; the open frame's time code is
//   the one after the frame before's, so that a frame without one between changes nothing of what its time codes
//   cost). Not at 720p, where such a frame could stand for the second of a pair.
bool DvDif_Placement::Never_Cheaper(const Reading& reading, const Reading& than) const {
    const std::size_t count = reading.Actions.size();
    if (count < 2 || than.Actions.size() != count || reading.Events < than.Events || reading.Blocks < than.Blocks ||
        reading.Displaced < than.Displaced || !reading.Ahead.empty() || !than.Ahead.empty())
        return false;
    const auto differs = std::mismatch(reading.Actions.begin(), reading.Actions.end(), than.Actions.begin());
    if (differs.first == reading.Actions.end()) return false;
    std::size_t k = static_cast<std::size_t>(differs.first - reading.Actions.begin());
    if (than.Actions[k] == Action::Copy && reading.Actions[k] == Action::Insert)
        return std::equal(reading.Actions.begin() + static_cast<std::ptrdiff_t>(k) + 1, reading.Actions.end(),
                          than.Actions.begin() + static_cast<std::ptrdiff_t>(k) + 1) &&
               Same_Future(than, reading, true);
    // The last two fragments.
    if (k + 2 < count) return false;
    k = count - 2;
    if (than.Actions[k] != Action::New_Frame || than.Actions[k + 1] != Action::Fill ||
        reading.Actions[k + 1] != Action::New_Frame || than.Open.size() != 2 || reading.Open.size() != 1)
        return false;
    const Fragment& first = Fragments[k];
    const Fragment& second = Fragments[k + 1];
    const Segment& opened = than.Open[0];
    const Segment& copied = than.Open[1];
    const Segment& own = reading.Open[0];
    if (first.Type != Fragment::Kind::Placed || second.Type != Fragment::Kind::Placed || first.First_Place != 0 ||
        second.First_Place != 0 || opened.Fragment != k || opened.First != 0 || opened.Places != first.Places ||
        opened.Copied || opened.Early || copied.Fragment != k + 1 || copied.Copied != first.Places ||
        copied.First != first.Places || copied.Places + copied.Copied != second.Places || copied.Tail ||
        copied.Put_In || copied.Early || own.Fragment != k + 1 || own.First != 0 || own.Places != second.Places ||
        own.Copied || own.Tail || own.Early)
        return false;
    if (reading.Actions[k] == Action::Copy)
        return reading.Frames_Opened == than.Frames_Opened && Same_State(than, reading, true);
    if (reading.Actions[k] != Action::New_Frame || Pairs || reading.Frames_Opened != than.Frames_Opened + 1 ||
        than.Frames_Without_Timecode != 0 || reading.Frames_Without_Timecode != 1 ||
        than.Open_Timecode == DvDif_No_Timecode || than.Last_Timecode == DvDif_No_Timecode ||
        than.After_Last_First != reading.After_Last_First)
        return false;
    const std::uint32_t rate = Sequences_Per_Channel == 10 ? 30 : 25;
    const std::uint32_t value = than.Open_Timecode & 0x7FFFFFFFu;
    if (value != Next_Timecode(than.Last_Timecode, rate, false) && value != Next_Timecode(than.Last_Timecode, rate, true))
        return false;
    // The frame of its own closed with its places lost: the open frame's first places are not (its first place is
    // filled), and the frames without a time code are counted again from the open frame's.
    Reading_State state = reading;
    state.Leading_Free = than.Leading_Free;
    state.Frames_Without_Timecode = 0;
    return Same_State(than, state, true);
}

// The readings over one more fragment (index): each reading's actions for it, cheapest first, those past the margins
// dropped.
void DvDif_Placement::Step_Readings(std::size_t index, std::vector<Reading>* dropped, std::size_t* dropped_count,
                                    const std::vector<Reading>* from) {
    if (!from) Take_Step_Readings();
    static thread_local std::vector<Reading> next;
    static thread_local std::vector<std::uint32_t> order;
    // A reading made is taken whole into the dropped ones (swapped: the pool's slot is written again when next
    // made).
    const auto drop = [&](Reading& reading) {
        if (!dropped) return;
        if (dropped->size() == *dropped_count) dropped->emplace_back();
        std::swap((*dropped)[(*dropped_count)++], reading);
    };
    if (dropped_count) *dropped_count = 0;
    std::size_t made = 0;
    for (const Reading& reading : from ? *from : Readings)
        Expand(reading, index, next, made);
    // By cost, the order of expansion kept among equals (few: an insertion sort of their numbers, on their costs
    // kept side by side).
    static thread_local std::vector<std::pair<std::int64_t, std::int64_t>> costs;
    order.resize(made);
    costs.resize(made);
    for (std::uint32_t k = 0; k < made; ++k)
        costs[k] = {next[k].Score_Events, next[k].Score_Blocks};
    for (std::uint32_t k = 0; k < made; ++k) {
        std::uint32_t at = k;
        const auto& cost = costs[k];
        for (; at > 0; --at) {
            const auto& before = costs[order[at - 1]];
            if (before.first < cost.first || (before.first == cost.first && before.second <= cost.second)) break;
            order[at] = order[at - 1];
        }
        order[at] = k;
    }
    // Readings that leave the same state have the same future: the cheaper one stays. The readings of the
    // fragment before are done with: those kept take their places (swapped, so no list is made again).
    // Past the cap, each way of reading the oldest fragment (the one to be decided) and each way of reading the
    // newest keeps its cheapest reading, in place of the dearest reading whose ways others keep: a reading's cost
    // shows only as its frames close (a new frame pays at once for the places the open one lost and the frames its
    // time code skips, where a reading that keeps that frame open, or opens one without a time code, leaves them to
    // come), so the cheapest so far of one way may crowd out the way that is cheaper once the frame closes. For
    // the same reason each fragment that begins at a frame's first place (its header) keeps the cheapest reading
    // that opens its frame there: readings that keep the frame before open, each way of taking its short runs,
    // outnumber it until the new frame's next time code or the old frame's end shows their cost. Those are kept
    // past the cap (a few) and are no reading's to replace while they are the only one of their frame start.
    // A frame that opens after a loss across its start (at a place before the one the fragment before began at,
    // not its header) is crowded out the same way, by readings that take its first runs as copies of the frame
    // before's like blocks: the cheapest reading that opens its frame at that fragment, as cheap in events as the
    // cheapest reading and taking the newest fragment into its frame, may take the place of the dearest reading
    // whose ways others keep (not one taken in at this fragment, which costs less than the one taking its place).
    std::size_t kept = 0;
    std::array<std::uint32_t, 6> firsts{}, lasts{}; // kept readings per action on the oldest and the newest fragment
    // Kept readings per fragment at a frame's first place their open frame began at (Fragment_Limit: elsewhere,
    // Fragment_Limit + 1: no frame opened in the window).
    std::array<std::uint32_t, Fragment_Limit + 2> opens{};
    std::array<std::uint32_t, Fragment_Limit> starts{}; // kept readings per fragment their open frame began at (any)
    const auto opened = [&](const Reading& reading) -> std::size_t {
        if (reading.Opened_At >= Fragments.size() || reading.Opened_At >= Fragment_Limit) return Fragment_Limit + 1;
        return Fragments[reading.Opened_At].First_Place == 0 ? reading.Opened_At : Fragment_Limit;
    };
    const auto ways = [&](const Reading& reading, int step) {
        firsts[static_cast<std::size_t>(reading.Actions.front())] += static_cast<std::uint32_t>(step);
        lasts[static_cast<std::size_t>(reading.Actions.back())] += static_cast<std::uint32_t>(step);
        opens[opened(reading)] += static_cast<std::uint32_t>(step);
        if (reading.Opened_At < Fragments.size() && reading.Opened_At < Fragment_Limit)
            starts[reading.Opened_At] += static_cast<std::uint32_t>(step);
    };
    bool replaced = false;
    std::uint64_t taken_in = 0; // kept readings that took a dearer one's place in this step: not the dearest
    for (std::size_t o = 0; o < order.size(); ++o) {
        Reading& reading = next[order[o]];
        if (kept && reading.Score_Events > Readings.front().Score_Events + Event_Margin) {
            for (; o < order.size(); ++o)
                drop(next[order[o]]);
            break;
        }
        // A frame start that no kept reading opens its frame at is kept, past the cap too.
        const bool new_start = opened(reading) < Fragment_Limit && !opens[opened(reading)] &&
                               kept < Reading_Limit + Start_Readings;
        // A frame opened after a loss across its start, at a fragment no kept reading opens its frame at.
        const bool own_start = kept >= Reading_Limit && reading.Opened_At < Fragments.size() &&
                               reading.Opened_At < Fragment_Limit &&
                               reading.Opened_At > 0 && Fragments[reading.Opened_At].First_Place != 0 &&
                               Fragments[reading.Opened_At].First_Place <
                                   Fragments[reading.Opened_At - 1].First_Place &&
                               !starts[reading.Opened_At] && reading.Score_Events == Readings.front().Score_Events &&
                               (reading.Actions.back() == Action::Fill || reading.Actions.back() == Action::New_Frame);
        if (kept >= Reading_Limit && !new_start && !own_start &&
            firsts[static_cast<std::size_t>(reading.Actions.front())] &&
            lasts[static_cast<std::size_t>(reading.Actions.back())]) {
            drop(reading);
            continue;
        }
        // A reading that costs more events and takes a DIF sequence's worth of blocks in order for bytes of no
        // frame more than the cheapest one is not followed further.
        if (kept && reading.Score_Events > Readings.front().Score_Events &&
            reading.Score_Blocks > Readings.front().Score_Blocks + Placed_Insert_Weight * Placement_Sequence_Blocks) {
            drop(reading);
            continue;
        }
        const auto same = std::find_if(Readings.begin(), Readings.begin() + static_cast<std::ptrdiff_t>(kept),
                                       [&](const Reading& other) {
                                           return Same_Future(other, reading) && other.Events <= reading.Events;
                                       });
        if (same == Readings.begin() + static_cast<std::ptrdiff_t>(kept) && kept &&
            reading.Score_Events > Readings.front().Score_Events &&
            std::find(reading.Actions.begin(), reading.Actions.end(), Action::Insert) != reading.Actions.end() &&
            std::any_of(Readings.begin(), Readings.begin() + static_cast<std::ptrdiff_t>(kept),
                        [&](const Reading& other) { return Holes_Dominated(reading, other); })) {
            drop(reading);
            continue;
        }
        if (same != Readings.begin() + static_cast<std::ptrdiff_t>(kept)) {
            // Of two that cost as much, the one that takes more packets in the order they came.
            if (same->Events == reading.Events && same->Blocks == reading.Blocks && same->Displaced > reading.Displaced) {
                ways(*same, -1);
                ways(reading, 1);
                std::swap(*same, reading);
            }
            drop(reading);
            continue;
        }
        if (kept >= Reading_Limit && !new_start) {
            std::size_t dearest = kept;
            while (dearest-- > 0)
                if (!(taken_in >> dearest & 1) &&
                    firsts[static_cast<std::size_t>(Readings[dearest].Actions.front())] > 1 &&
                    lasts[static_cast<std::size_t>(Readings[dearest].Actions.back())] > 1 &&
                    (opened(Readings[dearest]) >= Fragment_Limit || opens[opened(Readings[dearest])] > 1))
                    break;
            if (dearest >= kept) {
                drop(reading);
                continue;
            }
            ways(Readings[dearest], -1);
            ways(reading, 1);
            std::swap(Readings[dearest], reading);
            taken_in |= std::uint64_t(1) << dearest;
            replaced = true;
            drop(reading);
            continue;
        }
        ways(reading, 1);
        if (kept == Readings.size()) Readings.emplace_back();
        std::swap(Readings[kept], reading);
        ++kept;
    }
    Readings.resize(kept);
    if (replaced) Sort_By_Score(Readings);
}

namespace {

// Each field of the committed state a step of the search reads, but the open frame's and the frame before's places
// and digests and the blocks held for the next frame (none while steps repeat), applied to two states alike.
template <typename A, typename B, typename F> void Each_Committed_Field(A& a, B& b, F f) {
    f(a.Frame_Exists, b.Frame_Exists);
    f(a.Frame, b.Frame);
    f(a.Runs, b.Runs);
    f(a.Prev_Exists, b.Prev_Exists);
    f(a.Filled_Count, b.Filled_Count);
    f(a.Max_End, b.Max_End);
    f(a.Open_Timecode, b.Open_Timecode);
    f(a.Open_Timecode_Conflict, b.Open_Timecode_Conflict);
    f(a.Leading_Free, b.Leading_Free);
    f(a.After_Cut_Start, b.After_Cut_Start);
    f(a.After_Last_First, b.After_Last_First);
    f(a.Stream_Start, b.Stream_Start);
    f(a.Last_Timecode, b.Last_Timecode);
    f(a.Last_Pair_First, b.Last_Pair_First);
    f(a.Single_Steps, b.Single_Steps);
    f(a.Frames_Without_Timecode, b.Frames_Without_Timecode);
    f(a.Last_Was_Insert, b.Last_Was_Insert);
    f(a.Insert_Places, b.Insert_Places);
    f(a.Passed_Timecode, b.Passed_Timecode);
    f(a.Mark_Next, b.Mark_Next);
    f(a.Mark_Next_Gap, b.Mark_Next_Gap);
    f(a.Mark_Next_Block, b.Mark_Next_Block);
    f(a.Mark_Next_Place, b.Mark_Next_Place);
    f(a.Mark_Next_Digest, b.Mark_Next_Digest);
    f(a.Junk_From, b.Junk_From);
    f(a.Noise_End, b.Noise_End);
    f(a.Junk_Long, b.Junk_Long);
    f(a.Copy_Ahead_End, b.Copy_Ahead_End);
    f(a.Junk_Mark, b.Junk_Mark);
    f(a.In_Order, b.In_Order);
    f(a.Next_Place, b.Next_Place);
    f(a.Ahead_Runs, b.Ahead_Runs);
    f(a.Ahead_Timecode, b.Ahead_Timecode);
    f(a.Ahead_Timecode_Conflict, b.Ahead_Timecode_Conflict);
}

// Steps not kept after a kept one that the next did not repeat, or whose readings were not those of a fresh search:
// a stretch whose runs do not take turns two by two costs few steps kept for nothing.
constexpr std::uint32_t Repeat_Backoff_Steps = 8;
// Steps not made again, in a row and found in full, after which the next one compares only its fragment that closed.
constexpr std::uint32_t Repeat_Chain_Proof = 3;

} // namespace

// The step Evaluate is to make may repeat an earlier one: after a whole frame, with nothing held, the readings each
// one action on the window's first fragment, the second closed and a third open.
bool DvDif_Placement::Repeat_Candidate(std::size_t closed) const {
    if (closed != 2 || Fragments.size() != 3 || !Fragment_Open || Pending_Wild || !Base.Frame_Exists ||
        Base.Filled_Count < Places_Per_Frame || !Base.Ahead.empty() || Hold_From != No_Hold || System_Ended ||
        Fragments[0].Type != Fragment::Kind::Placed || Fragments[1].Type != Fragment::Kind::Placed)
        return false;
    const std::vector<Reading>& readings =
        Readings_At_Step != No_Step_Readings ? Repeat_Steps[Readings_At_Step].After : Readings;
    return !readings.empty() && std::all_of(readings.begin(), readings.end(),
                                            [](const Reading& reading) { return reading.Actions.size() == 1; });
}

// Two fragments, or two window records, alike in all a search step reads of them but their records' numbers.
bool DvDif_Placement::Same_Fragment(const Fragment& a, const Fragment& b) {
    return a.Type == b.Type && a.Follows == b.Follows && a.Records == b.Records && a.First_Place == b.First_Place &&
           a.Places == b.Places && a.Timecode == b.Timecode && a.Timecode_Conflict == b.Timecode_Conflict &&
           a.Told == b.Told;
}

bool DvDif_Placement::Same_Record(const Window_Record& a, const Window_Record& b) {
    // The fields from Place to Source_Flags lie side by side, no padding among them: compared as three words (the
    // last two overlapping), not one field at a time.
    constexpr std::size_t from = offsetof(Window_Record, Place), to = offsetof(Window_Record, Source_Flags) + 1;
    static_assert(to - from == 4 * sizeof(std::uint32_t) + 2 * sizeof(DvDif_Record::Kind) + 4 && to - from > 16 &&
                  to - from <= 24);
    const auto word = [](const Window_Record& record, std::size_t at) {
        std::uint64_t value;
        std::memcpy(&value, reinterpret_cast<const unsigned char*>(&record) + at, sizeof value);
        return value;
    };
    return a.Digest == b.Digest && word(a, from) == word(b, from) && word(a, from + 8) == word(b, from + 8) &&
           word(a, to - 8) == word(b, to - 8);
}

// Whether the step to make is the kept one: the same committed state and the same records, but for their numbers.
bool DvDif_Placement::Repeat_Matches(const Repeat_Step& step, bool chained) const {
    if (Window.size() != step.Window_Size) return false;
    for (std::size_t k = chained ? 1 : 0; k < 2; ++k) {
        const Fragment& a = Fragments[k];
        const Fragment& b = step.Parts[k];
        if (a.First_Record - Entry_Base != b.First_Record || !Same_Fragment(a, b)) return false;
    }
    const std::uint64_t first = Window[0].Record;
    for (std::size_t k = chained ? step.Parts[1].First_Record : 0; k < step.Records.size(); ++k) {
        const Window_Record& a = Window[k];
        const Window_Record& b = step.Records[k];
        if (a.Record - first != b.Record || !Same_Record(a, b)) return false;
    }
    if (chained) return true;
    bool same = true;
    Each_Committed_Field(Base, step.State, [&](const auto& a, const auto& b) { same = same && a == b; });
    return same;
}

// The step's records and committed state, as Repeat_Matches compares them (record and entry numbers from the
// window's first).
void DvDif_Placement::Repeat_Keep(Repeat_Step& step) const {
    step.Window_Size = Window.size();
    const std::size_t records = Fragments[0].Records + Fragments[1].Records;
    step.Records.resize(records);
    const std::uint64_t first = Window[0].Record;
    for (std::size_t k = 0; k < records; ++k) {
        step.Records[k] = Window[k];
        step.Records[k].Record -= first;
    }
    for (std::size_t k = 0; k < 2; ++k) {
        step.Parts[k] = Fragments[k];
        step.Parts[k].First_Record -= Entry_Base;
    }
    Each_Committed_Field(step.State, Base, [](auto& a, const auto& b) { a = b; });
}

// Whether the readings are those the search makes afresh over the window's first fragment from the committed state
// (as when nothing was in doubt before it): then what a step makes of them depends on that state and the window's
// records alone.
bool DvDif_Placement::Readings_Afresh() {
    Take_Step_Readings();
    static thread_local std::vector<Reading> held;
    held.swap(Readings);
    Readings.resize(1);
    Start_Reading(Readings.front());
    Step_Or_Take(0, nullptr);
    const bool same = Readings == held;
    Readings.swap(held);
    return same;
}

namespace {

// A reading as the step two fragments on finds it where the window's fragments take turns two by two: two insertions
// after its first action, the fragments it names from the second on two further on, its cost up by events and blocks.
std::uint32_t Shifted_Fragment(std::uint32_t fragment) {
    return fragment == DvDif_Placement::Committed_Ahead || fragment == 0 ? fragment : fragment + 2;
}

void Shift_State(DvDif_Placement::Reading_State& state, std::int64_t events, std::int64_t blocks) {
    state.Events += events;
    state.Score_Events += events;
    state.Blocks += blocks;
    state.Score_Blocks += blocks;
    if (state.Opened_At != DvDif_No_Place) state.Opened_At = Shifted_Fragment(state.Opened_At);
    state.Copy_Joined = (state.Copy_Joined & 1) | ((state.Copy_Joined & ~std::uint64_t(1)) << 2);
}

void Shift_Reading(DvDif_Placement::Reading& reading, std::int64_t events, std::int64_t blocks) {
    reading.Actions.insert(reading.Actions.begin() + 1, 2, DvDif_Placement::Action::Insert);
    Shift_State(reading, events, blocks);
    const auto shift = [](DvDif_Pooled_List<DvDif_Placement::Segment>& segments) {
        for (DvDif_Placement::Segment& segment : segments)
            segment.Fragment = Shifted_Fragment(segment.Fragment);
    };
    shift(reading.Open);
    shift(reading.Before);
    shift(reading.Ahead);
}

// Whether a reading is another one shifted so (compared in place: nothing is copied but the fields of its state).
bool Is_Shifted(const DvDif_Placement::Reading& reading, const DvDif_Placement::Reading& from, std::int64_t events,
                std::int64_t blocks) {
    using Action = DvDif_Placement::Action;
    const auto& a = reading.Actions;
    const auto& b = from.Actions;
    if (b.empty() || a.size() != b.size() + 2 || a[0] != b[0] || a[1] != Action::Insert || a[2] != Action::Insert ||
        !std::equal(a.begin() + 3, a.end(), b.begin() + 1))
        return false;
    DvDif_Placement::Reading_State state = from;
    Shift_State(state, events, blocks);
    if (!(state == static_cast<const DvDif_Placement::Reading_State&>(reading))) return false;
    const auto same = [](const DvDif_Pooled_List<DvDif_Placement::Segment>& x,
                         const DvDif_Pooled_List<DvDif_Placement::Segment>& y) {
        return std::equal(x.begin(), x.end(), y.begin(), y.end(),
                          [](const DvDif_Placement::Segment& shifted, const DvDif_Placement::Segment& segment) {
                              DvDif_Placement::Segment moved = segment;
                              moved.Fragment = Shifted_Fragment(segment.Fragment);
                              return shifted == moved;
                          });
    };
    return same(reading.Open, from.Open) && same(reading.Before, from.Before) && same(reading.Ahead, from.Ahead);
}

} // namespace

// Whether a fragment is an earlier one again, record for record (but for the records' numbers).
bool DvDif_Placement::Fragment_Repeats(std::size_t later, std::size_t earlier) const {
    const Fragment& a = Fragments[later];
    const Fragment& b = Fragments[earlier];
    if (!Same_Fragment(a, b)) return false;
    const std::size_t first_a = a.First_Record - Entry_Base, first_b = b.First_Record - Entry_Base;
    for (std::size_t k = 0; k < a.Records; ++k) {
        if (!Same_Record(Window[first_a + k], Window[first_b + k])) return false;
    }
    return true;
}

// The step over a fragment that is the one two before is kept (the window's caps out of reach: the step two
// fragments on finds every index the same side of them).
bool DvDif_Placement::Shift_Candidate(std::size_t index) const {
    return index >= 2 && index < Fragments.size() && Fragments.size() + 2 <= Fragment_Limit && !Taking_Turns &&
           !Kept_Count && Fragment_Repeats(index, index - 2);
}

// The step over a fragment, taken from the one kept two fragments before where it is that step shifted (above):
// the same committed state, every fragment from the window's first the one two before, and the readings the kept
// step began with shifted, all by the same cost. What the step reads of a fragment it reads of the one two before,
// and its tests compare costs with one another, so its readings are the kept step's shifted alike.
bool DvDif_Placement::Shifted_Readings(std::size_t index) {
    Take_Step_Readings();
    Shifted_Step& step = Shifted_Steps[index % 2];
    if (index < 3 || step.Index != index - 2 || step.Fragment_Count + 2 != Fragments.size() ||
        Fragments.size() > Fragment_Limit || step.Version != Base_Version || step.First_Entry != Entry_Base ||
        step.Places != Places_Per_Frame || step.Sequences != Sequences_Per_Channel || step.Pairs != Pairs ||
        Readings.empty() || Readings.size() != step.Before_Count || Taking_Turns || Kept_Count)
        return false;
    // The fragments up to the one before were found so by the step over it, where that step was taken so too (no
    // fragment it saw changes without a commit or the window made again).
    Shifted_Step& last = Shifted_Steps[(index + 1) % 2];
    const bool seen =
        last.Index == index - 1 && last.Taken && last.Version == Base_Version && last.First_Entry == Entry_Base;
    // The readings the kept step made, here or (the step before taken so) as the step before began with them.
    const bool moved = seen && last.Before_Held;
    if (!moved && (!step.After_Held || (!seen && !step.Before_Held))) return false;
    for (std::size_t k = seen ? index - 2 : 0; k + 2 <= index; ++k)
        if (!Fragment_Repeats(k + 2, k)) return false;
    bool same = true;
    Each_Committed_Field(Base, step.State, [&](const auto& a, const auto& b) { same = same && a == b; });
    if (!same) return false;
    const std::int64_t events = Readings.front().Events - step.Before_Events;
    const std::int64_t blocks = Readings.front().Blocks - step.Before_Blocks;
    // Where the step before was taken so, the readings are the ones it shifted, and those are the ones this kept
    // step began with (both the readings after the step two before it): they are shifted alike by these costs.
    if (!seen)
        for (std::size_t k = 0; k < Readings.size(); ++k)
            if (!Is_Shifted(Readings[k], step.Before[k], events, blocks)) return false;
    // The readings it began with are the next one's to be compared with; its readings, the kept ones shifted.
    step.Before_Events = Readings.front().Events;
    step.Before_Blocks = Readings.front().Blocks;
    step.Before_Count = Readings.size();
    step.Before.swap(Readings);
    step.Before_Held = true;
    if (moved) {
        // The step before began with the kept readings: they are moved on from there (the next step taken so reads
        // no more of them than the costs kept apart), and the kept step's own are left.
        Readings.swap(last.Before);
        last.Before_Held = false;
        for (Reading& reading : Readings)
            Shift_Reading(reading, events, blocks);
        step.After_Held = false;
    } else {
        for (Reading& reading : step.After)
            Shift_Reading(reading, events, blocks);
        Readings = step.After;
    }
    step.Index = index;
    step.Taken = true;
    step.Fragment_Count = Fragments.size();
    return true;
}

namespace {

// How two time codes stand against each other, in all a step weighs of them: which follows which and how far, and
// which comes first (neither of them drop frame, the two apart).
std::array<std::int64_t, 8> Frame_Timecode_Key(std::uint32_t a, std::uint32_t b, std::uint32_t rate) {
    return {Timecode_Follows(a, b),
            Timecode_Follows(b, a),
            Timecode_Distance(a, b, rate),
            Next_Timecode(a, rate, false) == b,
            Next_Timecode(a, rate, true) == b,
            Next_Timecode(b, rate, false) == a,
            Next_Timecode(b, rate, true) == a,
            a < b};
}

// Whether each time code of a reading is none or one of the two.
bool Frame_Timecodes_Only(const DvDif_Placement::Reading_State& reading, std::uint32_t a, std::uint32_t b) {
    const auto known = [&](std::uint32_t timecode) {
        return timecode == DvDif_No_Timecode || timecode == a || timecode == b;
    };
    return known(reading.Open_Timecode) && known(reading.Ahead_Timecode) && known(reading.Last_Timecode) &&
           known(reading.Passed_Timecode);
}

// A reading's time codes, each of the two put for another.
void Frame_Timecodes_Put(DvDif_Placement::Reading_State& reading, std::uint32_t last_from, std::uint32_t open_from,
                         std::uint32_t last_to, std::uint32_t open_to) {
    const auto put = [&](std::uint32_t& timecode) {
        if (timecode == last_from)
            timecode = last_to;
        else if (timecode == open_from)
            timecode = open_to;
    };
    put(reading.Open_Timecode);
    put(reading.Ahead_Timecode);
    put(reading.Last_Timecode);
    put(reading.Passed_Timecode);
}

// Whether a kept reading's state with each of the two time codes put for another (as Frame_Timecodes_Put puts them)
// is a reading's, as Reading_State's == compares them: field by field, with no copy of the state to put them in.
bool Same_State_Put(const DvDif_Placement::Reading_State& kept, const DvDif_Placement::Reading_State& reading,
                    std::uint32_t last_from, std::uint32_t open_from, std::uint32_t last_to, std::uint32_t open_to) {
    // Every field of the state: one added there is to be compared here too.
    static_assert(sizeof(DvDif_Placement::Reading_State) == 144, "a field of Reading_State not compared here");
    const auto put = [&](std::uint32_t timecode) {
        return timecode == last_from ? last_to : timecode == open_from ? open_to : timecode;
    };
    return kept.Events == reading.Events && kept.Blocks == reading.Blocks &&
           kept.Frames_Opened == reading.Frames_Opened && kept.Opened_At == reading.Opened_At &&
           kept.Frame_Exists == reading.Frame_Exists && put(kept.Ahead_Timecode) == reading.Ahead_Timecode &&
           kept.Ahead_Timecode_Conflict == reading.Ahead_Timecode_Conflict && kept.Max_End == reading.Max_End &&
           put(kept.Open_Timecode) == reading.Open_Timecode &&
           kept.Open_Timecode_Conflict == reading.Open_Timecode_Conflict && kept.Leading_Free == reading.Leading_Free &&
           kept.After_Cut_Start == reading.After_Cut_Start && kept.After_Last_First == reading.After_Last_First &&
           kept.Stream_Start == reading.Stream_Start && put(kept.Last_Timecode) == reading.Last_Timecode &&
           kept.Last_Pair_First == reading.Last_Pair_First &&
           kept.Frames_Without_Timecode == reading.Frames_Without_Timecode &&
           kept.Last_Was_Insert == reading.Last_Was_Insert && kept.Insert_Places == reading.Insert_Places &&
           put(kept.Passed_Timecode) == reading.Passed_Timecode && kept.Last_Was_Copy == reading.Last_Was_Copy &&
           kept.Copy_Next == reading.Copy_Next && kept.Junk_From == reading.Junk_From &&
           kept.Junk_Long == reading.Junk_Long && kept.Noise_End == reading.Noise_End &&
           kept.Copy_Ahead_End == reading.Copy_Ahead_End && kept.Copy_Joined == reading.Copy_Joined &&
           kept.Score_Events == reading.Score_Events && kept.Score_Blocks == reading.Score_Blocks &&
           kept.Displaced == reading.Displaced;
}

} // namespace

// Whether the step to make may be one the frame before made: after a whole frame (the frame before it known),
// nothing held or kept, the frame before's and the open frame's time codes known (neither drop frame), and every
// window record a plain block with no time code that repeats the open frame's block at its place. The records are
// asked apart (Frame_Step_Records_Open): a step compared walks them once, for this and the compare at once.
bool DvDif_Placement::Frame_Step_Open() const {
    const std::uint32_t last = Base.Last_Timecode, open = Base.Open_Timecode;
    if (Taking_Turns || Kept_Count || Hold_From != No_Hold || System_Ended || Pending_Wild || !Base.Frame_Exists ||
        !Base.Prev_Exists || Base.Filled_Count != Places_Per_Frame || !Base.Ahead.empty() ||
        Base.Passed_Timecode != DvDif_No_Timecode || Base.Ahead_Timecode != DvDif_No_Timecode ||
        last == DvDif_No_Timecode || open == DvDif_No_Timecode || last == open || ((last | open) & 0x80000000u) ||
        Window.empty() || Window.size() > Frame_Step_Records)
        return false;
    for (const Fragment& fragment : Fragments)
        if (fragment.Type != Fragment::Kind::Placed || fragment.Timecode != DvDif_No_Timecode || fragment.Told)
            return false;
    return true;
}

// The window records from the one at from on, as Frame_Step_Open asks them.
bool DvDif_Placement::Frame_Step_Records_Open(std::size_t from) const {
    for (std::size_t k = from; k < Window.size(); ++k) {
        const Window_Record& record = Window[k];
        if (!Frame_Step_Block(record) || record.Digest != Base.Digests[record.Place]) return false;
    }
    return true;
}

// How each record's digest stands against the digests a step may compare it with: the frame before's block at its
// place (the open frame's is its own), and the open frame's and the frame before's at each place where a reading's
// run delivered again would go on (a unit whose ID was damaged goes on such a run); a block in the window at either
// place repeats the open frame's there. The key is a word for those places (how many, and whether the frame before
// filled each), then a word a record (Frame_Digest_Word). Frame_Digest_Places reads the places once for every record.
bool DvDif_Placement::Frame_Digest_Places(const std::vector<Reading>& start, Frame_Digest_At& at) const {
    std::array<std::uint32_t, 2 * Reading_Limit> goes_on;
    std::size_t count = 0;
    for (const Reading& reading : start) {
        if (std::find(goes_on.begin(), goes_on.begin() + static_cast<std::ptrdiff_t>(count), reading.Copy_Next) !=
            goes_on.begin() + static_cast<std::ptrdiff_t>(count))
            continue;
        if (count == goes_on.size() || reading.Copy_Next >= Places_Per_Frame) return false;
        goes_on[count++] = reading.Copy_Next;
    }
    at.Count = count;
    at.Places = count;
    at.Filter = 0;
    for (std::size_t c = 0; c < count; ++c) {
        at.Digest[c] = Base.Digests[goes_on[c]];
        at.Prev_Digest[c] = Base.Prev_Digests[goes_on[c]];
        if (Base.Prev_Filled[goes_on[c]]) at.Places |= std::uint64_t(1) << (8 + c);
        at.Filter |= std::uint64_t(1) << Frame_Digest_Filter_Bit(at.Digest[c]) |
                     std::uint64_t(1) << Frame_Digest_Filter_Bit(at.Prev_Digest[c]);
    }
    return true;
}

// A record's word of the key: bit 0, its digest is the frame before's block's at its place; bit 1, the frame before
// filled that place; bit 2, it has no digest; bits 3 + 2c and 4 + 2c, it is the open frame's and the frame before's
// block's at the place c where runs go on. A digest whose bit is clear in the filter of those digests is none of
// them: its bits of those places are clear, and are not asked one by one.
[[gnu::always_inline]] inline std::uint64_t DvDif_Placement::Frame_Digest_Word(const Window_Record& record,
                                                                               const Frame_Digest_At& at,
                                                                               const std::uint64_t* prev_digests,
                                                                               const std::uint8_t* prev_filled) {
    const std::uint64_t digest = record.Digest;
    const std::uint32_t place = record.Place;
    std::uint64_t word =
        (digest == prev_digests[place] ? 1u : 0u) | (prev_filled[place] ? 2u : 0u) | (digest == 0 ? 4u : 0u);
    if (at.Filter >> Frame_Digest_Filter_Bit(digest) & 1)
        for (std::size_t c = 0; c < at.Count; ++c)
            word |= (std::uint64_t(digest == at.Digest[c]) | std::uint64_t(digest == at.Prev_Digest[c]) << 1)
                    << (3 + 2 * c);
    return word;
}

bool DvDif_Placement::Frame_Digest_Key(const std::vector<Reading>& start, std::vector<std::uint64_t>& key) const {
    Frame_Digest_At at;
    if (!Frame_Digest_Places(start, at)) return false;
    key.resize(1 + Window.size());
    key[0] = at.Places;
    for (std::size_t k = 0; k < Window.size(); ++k)
        key[1 + k] = Frame_Digest_Word(Window[k], at, Base.Prev_Digests.data(), Base.Prev_Filled.data());
    return true;
}

// Whether the step to make is the kept one of the frame before, in the terms above (Same), or not (Differs), or
// whether no step may be kept at all, the window's records as Frame_Step_Records_Open asks them (Closed).
DvDif_Placement::Frame_Step_Match DvDif_Placement::Frame_Step_Matches(Frame_Step& step, std::size_t index,
                                                                      const std::vector<Reading>& start) const {
    const auto differs = [&](std::size_t from) {
        return Frame_Step_Records_Open(from) ? Frame_Step_Match::Differs : Frame_Step_Match::Closed;
    };
    if (!step.Valid || step.Index != index || step.Places != Places_Per_Frame ||
        step.Sequences != Sequences_Per_Channel || step.Pairs != Pairs || step.Parts.size() != Fragments.size() ||
        step.Records.size() != Window.size() || step.Before.size() != start.size())
        return differs(0);
    const std::uint32_t rate = Sequences_Per_Channel == 10 ? 30 : 25;
    // How the two time codes stand is the same for every step of the open frame: made once for the two and the
    // rate, and kept for the steps after.
    if (!Frame_Step_Timecodes_Valid || Frame_Step_Timecodes_Last != Base.Last_Timecode ||
        Frame_Step_Timecodes_Open != Base.Open_Timecode || Frame_Step_Timecodes_Rate != rate) {
        Frame_Step_Timecodes = Frame_Timecode_Key(Base.Last_Timecode, Base.Open_Timecode, rate);
        Frame_Step_Timecodes_Last = Base.Last_Timecode;
        Frame_Step_Timecodes_Open = Base.Open_Timecode;
        Frame_Step_Timecodes_Rate = rate;
        Frame_Step_Timecodes_Valid = true;
    }
    // Compared element by element: memcmp's wide loads of the key just made would wait for its stores.
    const std::array<std::int64_t, 8>& timecodes = Frame_Step_Timecodes;
    for (std::size_t k = 0; k < timecodes.size(); ++k)
        if (step.Timecodes[k] != timecodes[k]) return differs(0);
    for (std::size_t k = 0; k < Fragments.size(); ++k) {
        const Fragment& a = Fragments[k];
        const Fragment& b = step.Parts[k];
        if (a.First_Record - Entry_Base != b.First_Record || !Same_Fragment(a, b)) return differs(0);
    }
    Frame_Digest_At at;
    if (!Frame_Digest_Places(start, at) || step.Digests.size() != 1 + Window.size() || step.Digests[0] != at.Places)
        return differs(0);
    // One walk of the records: each as Same_Record compares them but for its digest, which is compared by how it
    // stands (its word of the key, the bits that differ gathered rather than a test each). A record the same as the
    // kept step's is a plain block with no time code (Frame_Step_Keep keeps no other): of the window being open to
    // a step, its digest is left to ask.
    const std::uint64_t first = Window[0].Record;
    const std::uint64_t* const prev_digests = Base.Prev_Digests.data();
    const std::uint8_t* const prev_filled = Base.Prev_Filled.data();
    const std::uint64_t* const key = step.Digests.data() + 1;
    std::uint64_t key_differs = 0;
    for (std::size_t k = 0; k < Window.size(); ++k) {
        const Window_Record& a = Window[k];
        const Window_Record& b = step.Records[k];
        if (a.Record - first != b.Record || a.Place != b.Place || a.Count != b.Count || a.Timecode != b.Timecode ||
            a.Source_Count != b.Source_Count || a.Type != b.Type || a.Source_Type != b.Source_Type ||
            a.Channel != b.Channel || a.Sequence != b.Sequence || a.In_Sequence != b.In_Sequence ||
            a.Source_Flags != b.Source_Flags)
            return differs(k);
        if (a.Digest != Base.Digests[a.Place]) return Frame_Step_Match::Closed;
        key_differs |= key[k] ^ Frame_Digest_Word(a, at, prev_digests, prev_filled);
    }
    // The two time codes stand alike, and the digest of the last block of bytes of no frame is read only by the
    // commit that opens a frame: the rest of the committed state is the same.
    step.State.Frame = Base.Frame;
    step.State.Open_Timecode = Base.Open_Timecode;
    step.State.Last_Timecode = Base.Last_Timecode;
    step.State.Mark_Next_Digest = Base.Mark_Next_Digest;
    bool same = true;
    Each_Committed_Field(Base, step.State, [&](const auto& a, const auto& b) { same = same && a == b; });
    if (!same) return Frame_Step_Match::Differs;
    for (std::size_t k = 0; k < start.size(); ++k) {
        const Reading& reading = start[k];
        const Reading& kept = step.Before[k];
        if (!Same_State_Put(kept, reading, step.Last_Timecode, step.Open_Timecode, Base.Last_Timecode,
                            Base.Open_Timecode) ||
            reading.Actions != kept.Actions || reading.Open != kept.Open || reading.Before != kept.Before ||
            reading.Ahead != kept.Ahead)
            return Frame_Step_Match::Differs;
    }
    return key_differs ? Frame_Step_Match::Differs : Frame_Step_Match::Same;
}

// The step just made, kept as the next frame's same step would find it (step.Before and step.Digests are the ones it
// began with).
void DvDif_Placement::Frame_Step_Keep(Frame_Step& step, std::size_t index) {
    const std::uint32_t last = Base.Last_Timecode, open = Base.Open_Timecode;
    const auto known = [&](const Reading& reading) { return Frame_Timecodes_Only(reading, last, open); };
    if (!std::all_of(step.Before.begin(), step.Before.end(), known) ||
        !std::all_of(Readings.begin(), Readings.end(), known))
        return;
    // Its records are plain blocks with no time code (as they were when the step began), which a compare with them
    // reads of the window's.
    for (std::size_t k = 0; k < Window.size(); ++k)
        if (!Frame_Step_Block(Window[k])) return;
    step.Index = index;
    step.Places = Places_Per_Frame;
    step.Sequences = Sequences_Per_Channel;
    step.Pairs = Pairs;
    const std::uint32_t rate = Sequences_Per_Channel == 10 ? 30 : 25;
    step.Timecodes = Frame_Timecode_Key(last, open, rate);
    step.Last_Timecode = last;
    step.Open_Timecode = open;
    step.Parts.assign(Fragments.begin(), Fragments.end());
    for (Fragment& part : step.Parts)
        part.First_Record -= Entry_Base;
    step.Records.resize(Window.size());
    const std::uint64_t first = Window[0].Record;
    for (std::size_t k = 0; k < Window.size(); ++k) {
        step.Records[k] = Window[k];
        step.Records[k].Record -= first;
    }
    Each_Committed_Field(step.State, Base, [](auto& a, const auto& b) { a = b; });
    step.After = Readings;
    step.Valid = true;
}

void DvDif_Placement::Step_Or_Take(std::size_t index, const std::vector<Reading>* from) {
    if (!from) Take_Step_Readings();
    if (Frame_Step_Frame != Base.Frame) {
        Frame_Step_Frame = Base.Frame;
        Frame_Step_Next = 0;
    }
    const std::vector<Reading>& start = from ? *from : Readings;
    Frame_Step* step = nullptr;
    Frame_Step_Match match = Frame_Step_Match::Closed;
    if (Frame_Step_Next < Frame_Step_Count && Frame_Step_Open()) {
        match = Frame_Step_Matches(Frame_Steps[Frame_Step_Next], index, start);
        if (match != Frame_Step_Match::Closed) step = &Frame_Steps[Frame_Step_Next++];
    }
    if (match == Frame_Step_Match::Same) {
        Readings = step->After;
        for (Reading& reading : Readings)
            Frame_Timecodes_Put(reading, step->Last_Timecode, step->Open_Timecode, Base.Last_Timecode,
                                Base.Open_Timecode);
        return;
    }
    if (step) {
        step->Valid = false;
        step->Before = start;
        if (!Frame_Digest_Key(start, step->Digests)) step = nullptr;
    }
    Step_Readings(index, nullptr, nullptr, from);
    if (step) Frame_Step_Keep(*step, index);
}

void DvDif_Placement::Evaluate(bool final) {
    if (Taking_Turns && !final) {
        Take_Turns();
        return;
    }
    // The fragments that are closed: all but an open last one.
    const std::size_t closed = Fragments.size() - (Fragment_Open && !final ? 1 : 0);
    // A step made two runs before on the same records from the same committed state (its readings such as a fresh
    // search makes, and only its own commits since): the same commit, the same readings, left where that step
    // kept them (Take_Step_Readings). With no readings, the search starts afresh below: no step is kept then.
    const bool repeat = !final && Repeat_Candidate(closed) && (!Repeat_Count || Base_Version == Repeat_Version);
    if (!repeat) Repeat_Count = 0;
    // The commit of a step not made again leaves what the committed state and the first fragment were (the step's
    // own commit acts on nothing else), so that what one step in full found of the step after it, each step after
    // such a one finds too: past the first three in a row (each kept step found after the other), only the
    // fragment that closed is compared.
    if (repeat && Repeat_Count >= 2 &&
        Repeat_Matches(Repeat_Steps[Repeat_Count % 2], Repeat_Full >= Repeat_Chain_Proof)) {
        Commit_Fragment(Fragments.front(), Action::Insert, 0);
        Fragments.erase(Fragments.begin());
        Readings_At_Step = static_cast<std::uint8_t>(Repeat_Count % 2);
        ++Repeat_Count;
        Repeat_Version = Base_Version;
        if (Repeat_Full < Repeat_Chain_Proof) ++Repeat_Full;
        return;
    }
    Evaluate_In_Full(final, closed, repeat);
}

// Evaluate's step where it is made (out of line: a step not made again, the commonest on runs that take turns two
// by two, pays nothing of it).
[[gnu::noinline]] void DvDif_Placement::Evaluate_In_Full(bool final, std::size_t closed, bool repeat) {
    Repeat_Full = 0;
    Take_Step_Readings();
    if (Readings.empty()) Start_Reading(Readings.emplace_back());
    const bool keep = repeat && Repeat_Backoff == 0;
    if (Repeat_Backoff) --Repeat_Backoff;
    if (keep) Repeat_Keep(Repeat_Steps[Repeat_Count % 2]);
    const std::uint64_t version = Base_Version;
    while (!Readings.empty() && Readings.front().Actions.size() < closed) {
        const std::size_t index = Readings.front().Actions.size();
        if (!final && Shifted_Readings(index)) continue;
        Shifted_Step& step = Shifted_Steps[index % 2];
        const bool shift = !final && Shift_Candidate(index);
        // A step kept keeps the readings it began with: they are taken whole, and the step made from them there.
        if (shift) {
            step.Before.swap(Readings);
            Step_Or_Take(index, &step.Before);
        } else {
            Step_Or_Take(index, nullptr);
        }
        if (shift) {
            step.Index = index;
            step.Taken = false;
            step.Fragment_Count = Fragments.size();
            step.Version = Base_Version;
            step.First_Entry = Entry_Base;
            step.Places = Places_Per_Frame;
            step.Sequences = Sequences_Per_Channel;
            step.Pairs = Pairs;
            Each_Committed_Field(step.State, Base, [](auto& a, const auto& b) { a = b; });
            step.After = Readings;
            step.Before_Held = step.After_Held = true;
            step.Before_Events = step.Before.front().Events;
            step.Before_Blocks = step.Before.front().Blocks;
            step.Before_Count = step.Before.size();
        } else {
            step.Index = ~std::size_t(0);
        }
        if (Readings.empty()) break; // cannot happen: Insert is always possible
    }

    if (final) {
        // Every reading ends here: the open frame closes as it is.
        const Reading* best = nullptr;
        std::int64_t best_events = 0, best_blocks = 0, best_displaced = 0;
        for (Reading& reading : Readings) {
            Reading closing = reading;
            if (!closing.Ahead.empty()) {
                // The next frame's blocks delivered early are that frame, the last one.
                Close_Frame_Cost(closing);
                ++closing.Frames_Opened;
                closing.Open.swap(closing.Ahead);
                closing.Open_Timecode = closing.Ahead_Timecode;
                closing.Open_Timecode_Conflict = closing.Ahead_Timecode_Conflict;
            }
            Close_Frame_Cost(closing, true);
            if (!best || closing.Events < best_events ||
                (closing.Events == best_events &&
                 (closing.Blocks < best_blocks ||
                  (closing.Blocks == best_blocks && closing.Displaced < best_displaced)))) {
                best = &reading;
                best_events = closing.Events;
                best_blocks = closing.Blocks;
                best_displaced = closing.Displaced;
            }
        }
        if (best) {
            const Reading chosen = *best;
            Readings_At_Step = No_Step_Readings;
            Readings.clear();
            Readings.push_back(chosen);
        }
    }

    // Commit what every reading agrees on; past the window's caps, what the cheapest one says.
    int committed = 0; // kept step: 1 for one fragment committed as bytes put in by every reading, 2 for anything else
    for (;;) {
        if (Readings.empty() || Readings.front().Actions.empty()) break;
        const Action first = Readings.front().Actions.front();
        bool agree = std::all_of(Readings.begin(), Readings.end(),
                                 [&](const Reading& reading) { return reading.Actions.front() == first; });
        const bool over = Fragments.size() > Fragment_Limit || Window.size() > Record_Limit;
        if (!agree && !over && !final) break;
        if (!over && !final && Held(Fragments.front())) break;
        if (!agree) {
            Readings.erase(std::remove_if(Readings.begin(), Readings.end(),
                                          [&](const Reading& reading) { return reading.Actions.front() != first; }),
                           Readings.end());
        }
        if (keep) committed = committed || !agree || over || first != Action::Insert ? 2 : 1;
        Commit_First(Readings.front());
    }
    if (Readings.size() == 1 && Readings.front().Actions.empty()) Readings.clear();
    if (keep) {
        // Kept where the step committed its first fragment as bytes put in, by every reading, and left readings of
        // one action each that a fresh search makes alike.
        if (committed == 1 && Base_Version == version + 1 && Fragments.size() == 2 && Readings_Afresh()) {
            Repeat_Steps[Repeat_Count % 2].After = Readings;
            ++Repeat_Count;
            Repeat_Version = Base_Version;
        } else {
            if (Repeat_Count) Repeat_Backoff = Repeat_Backoff_Steps;
            Repeat_Count = 0;
        }
    }
}

// The committed held segments of a reading that go on one from the other joined, as the committed runs held for the
// next frame are: a frame's packets held for it in turn stay one segment, not one per packet in every reading.
void DvDif_Placement::Join_Committed_Ahead(DvDif_Pooled_List<Segment>& segments) {
    const auto joins = [&](std::size_t k) {
        return segments[k].Fragment == Committed_Ahead && segments[k - 1].Fragment == Committed_Ahead &&
               segments[k - 1].First + segments[k - 1].Places == segments[k].First;
    };
    // Mostly none join: the list is left as it is up to the first that does.
    std::size_t k = 1;
    while (k < segments.size() && !joins(k))
        ++k;
    if (k >= segments.size()) return;
    std::size_t kept = k;
    for (; k < segments.size(); ++k) {
        const Segment& segment = segments[k];
        if (kept && segment.Fragment == Committed_Ahead && segments[kept - 1].Fragment == Committed_Ahead &&
            segments[kept - 1].First + segments[kept - 1].Places == segment.First) {
            segments[kept - 1].Places += segment.Places;
            continue;
        }
        segments[kept++] = segment;
    }
    segments.resize(kept);
}

bool DvDif_Placement::Scores_At_Most(const Reading& a, const Reading& b) {
    if (a.Score_Events != b.Score_Events) return a.Score_Events < b.Score_Events;
    return a.Score_Blocks <= b.Score_Blocks;
}

// Readings by cost, the order they have kept among equals (a dozen: an insertion sort, swapping their lists).
void DvDif_Placement::Sort_By_Score(std::vector<Reading>& readings) {
    for (std::size_t i = 1; i < readings.size(); ++i)
        for (std::size_t j = i; j > 0; --j) {
            if (Scores_At_Most(readings[j - 1], readings[j])) break;
            std::swap(readings[j], readings[j - 1]);
        }
}

// An open fragment two DIF sequences long that the cheapest reading takes as a fill up to the last place filled, or a
// new frame (the places after it are all empty, so its next records go on in order), where every other reading takes
// it and the fragments before it alike or is passed over (below). Its records need not wait for its end: the
// readings are decided through it, and what follows it in order goes on from there. Otherwise (the cheapest reading
// a copy, bytes of no frame, a fill inside places filled, or another reading that may still come back) it stays open.
void DvDif_Placement::Try_Open_Decision() {
    if (Taking_Turns) return;
    // The stream's first frame is decided with its end (its system and channels may be known only then), but for
    // the first one of a system joined to another (known from its VAUX blocks). Packets held for the next frame wait
    // for it: none may be.
    if (Pending_Wild || (!Base.Frame_Exists && !After_System_End) || !Base.Ahead.empty() ||
        Fragments.back().Type != Fragment::Kind::Placed || Held(Fragments.back()))
        return;
    const std::size_t open = Fragments.size() - 1;
    Take_Step_Readings();
    if (Readings.empty()) {
        if (open != 0) return; // the fragments before it are weighed already whenever there are any
        Start_Reading(Readings.emplace_back());
    } else if (Readings.front().Actions.size() != open) {
        return;
    }
    // Weighed through it on a copy of the readings, which stay as they were unless every one agrees.
    static thread_local std::vector<Reading> before, dropped;
    before = Readings;
    std::size_t dropped_count = 0;
    Step_Readings(open, &dropped, &dropped_count);
    const Fragment& fragment = Fragments.back();
    // A damaged frame's readings stay within the margin of one another until it ends (a lost frame start costs one
    // event as a new frame or as bytes put in), so without this its every record would wait for its end. Another
    // reading is passed over when no block that comes can give it back the cost it has over the cheapest one:
    // - it costs more events already, and nothing it took may still be given an event back (a copy of the frame
    //   before's blocks ahead of its open frame, bytes of no block that a loss after them joins); where it filled
    //   places past the fragment (a packet delivered early, or the frame's last packets before the next frame's
    //   first one), it costs more even with the fragment's next blocks reaching the first of them (below);
    // - or it costs as many events and more blocks, and takes the fragment for bytes of no frame (two DIF sequences
    //   of blocks in order whose IDs place them: bytes put in are a few packets, and such a reading gains back what
    //   it pays only if the frame's own blocks come again at those places).
    // The fragment's next blocks in order give a reading that filled places past it at most this: reaching the
    // first of them, the loss between closes (and a run delivered last first may join the one after it). Nothing
    // else comes down: a longer stretch adds as much to the packets in order as to every chain of them, and one that
    // runs on into places filled is a copy or bytes put in. Its least cost is the lower of its cost now and its cost
    // with the fragment reaching that place, which is two events less at most (the loss closed, and the one before
    // the runs delivered last first).
    const std::uint32_t fragment_end = fragment.First_Place + fragment.Places;
    const auto costs_more = [&](const Reading& reading, std::int64_t events) {
        if (reading.Open.empty() || reading.Open.back().Fragment != open || reading.Open.back().Tail ||
            reading.Open.back().First + reading.Open.back().Places != fragment_end)
            return false; // the fragment is no stretch of its open frame that goes on in order: not bounded here
        if (reading.Score_Events <= events) return false;
        if (reading.Score_Events > events + 2) return true;
        std::uint32_t reached = reading.Max_End;
        for (const Segment& segment : reading.Open)
            if (segment.First >= fragment_end) reached = std::min(reached, segment.First);
        if (reading.Frames_Opened == 0 && Base.Frame_Exists) {
            Refresh_Summary();
            const auto& filled = Base_Summary.Filled;
            const auto at = std::partition_point(filled.begin(), filled.end(), [&](const auto& stretch) {
                return stretch.second <= fragment_end;
            });
            if (at != filled.end()) reached = std::min(reached, std::max(at->first, fragment_end));
        }
        if (reached <= fragment_end) return true;
        static thread_local Reading gone_on;
        gone_on = reading;
        gone_on.Open.back().Places += reached - fragment_end;
        Score(gone_on);
        return gone_on.Score_Events > events;
    };
    const auto passed_over = [&](const Reading& reading) {
        const Reading& cheapest = Readings.front();
        const bool put_aside = reading.Actions.back() == Action::Insert;
        if (reading.Copy_Ahead_End > reading.Max_End || reading.Junk_From != DvDif_No_Place) return false;
        if (!put_aside && reading.Max_End > fragment_end) return costs_more(reading, cheapest.Score_Events);
        if (reading.Score_Events > cheapest.Score_Events) return true;
        return put_aside && reading.Score_Events == cheapest.Score_Events &&
               reading.Score_Blocks > cheapest.Score_Blocks;
    };
    // - or it can never cost less than the cheapest one, or than one such (Never_Cheaper).
    static thread_local std::vector<const Reading*> never_cheaper;
    never_cheaper.clear();
    for (std::size_t k = 1; k < Readings.size(); ++k)
        if (Never_Cheaper(Readings[k], Readings.front())) never_cheaper.push_back(&Readings[k]);
    const auto taken_alike = [&](const Reading& reading) {
        return reading.Actions == Readings.front().Actions || passed_over(reading) ||
               Never_Cheaper(reading, Readings.front()) ||
               std::any_of(never_cheaper.begin(), never_cheaper.end(), [&](const Reading* other) {
                   return other != &reading && Never_Cheaper(reading, *other);
               });
    };
    bool agreed =
        !Readings.empty() && std::all_of(Readings.begin() + 1, Readings.end(), taken_alike) &&
        (Readings.front().Actions.back() == Action::Fill || Readings.front().Actions.back() == Action::New_Frame) &&
        Readings.front().Ahead.empty() && Readings.front().Max_End == fragment.First_Place + fragment.Places;
    if (agreed && !std::all_of(Readings.begin() + 1, Readings.end(), [&](const Reading& reading) {
            return reading.Actions == Readings.front().Actions;
        })) {
        // The step dropped readings past its margins as the fragment stands: one whose cost the fragment's next
        // blocks lower (places past it filled already, that they reach) would come back. Each reading it dropped
        // must be passed over as well, or be one the step merged into a reading kept.
        const std::vector<Reading>& made = dropped;
        for (std::size_t k = 0; k < dropped_count && agreed; ++k)
            agreed = taken_alike(made[k]) ||
                     std::any_of(Readings.begin(), Readings.end(), [&](const Reading& kept) {
                         return taken_alike(kept) && kept.Events <= made[k].Events && Same_Future(kept, made[k]);
                     });
    }
    if (!agreed) {
        // The readings may differ only on fragments before this one (a packet of an earlier frame put in, or the
        // next frame's first packet delivered early: the next frame tells which), every one that is not passed
        // over taking this one as the same fill of the open frame, from its first place on, with nothing filled
        // past it. Its records are then the open frame's blocks at their places whatever the reading: they are
        // decided now, and as they come (each reading keeps its way of the fragments before).
        const auto fills_alike = [&](const Reading& reading) {
            if (reading.Frames_Opened != 0 || reading.Actions.empty() || reading.Actions.back() != Action::Fill ||
                reading.Open.empty() || reading.Max_End != fragment_end)
                return false;
            const Segment& segment = reading.Open.back();
            return segment.Fragment == open && segment.First == fragment.First_Place &&
                   segment.Places == fragment.Places && !segment.Copied && !segment.Tail && !segment.Put_In &&
                   !segment.Early;
        };
        const auto plain = [&] {
            const std::size_t from = static_cast<std::size_t>(fragment.First_Record - Entry_Base);
            for (std::size_t k = 0; k < fragment.Records; ++k) {
                const Window_Record& record = Window[from + k];
                if (record.Count != 1 || !Is_Placed_Kind(record.Type) || record.Place != fragment.First_Place + k ||
                    record.Record != Window[from].Record + k)
                    return false;
            }
            return fragment.Records == fragment.Places;
        };
        // One such stretch in the window at a time: the records in doubt are then those before it.
        bool tell = open > 0 && Hold_From == No_Hold && Base.Frame_Exists && !fragment.Follows && !fragment.Told &&
                    std::none_of(Fragments.begin(), Fragments.end() - 1,
                                 [](const Fragment& before) { return before.Told; }) &&
                    !Readings.empty() && fills_alike(Readings.front()) && plain();
        for (std::size_t k = 1; k < Readings.size() && tell; ++k)
            tell = fills_alike(Readings[k]);
        for (std::size_t k = 0; k < dropped_count && tell; ++k)
            tell = fills_alike(dropped[k]) || passed_over(dropped[k]);
        if (tell) {
            // The readings the step leaves no way on from are not followed (they cannot come back: the fragment's
            // next blocks change no reading's cost but by a place each for every one alike).
            for (Reading& reading : before) {
                const bool goes_on = std::any_of(Readings.begin(), Readings.end(), [&](const Reading& made) {
                    return std::equal(reading.Actions.begin(), reading.Actions.end(), made.Actions.begin());
                });
                if (!goes_on) reading.Actions.clear(); // marked: let go of below
            }
            before.erase(std::remove_if(before.begin(), before.end(),
                                        [](const Reading& reading) { return reading.Actions.empty(); }),
                         before.end());
            // The readings change with no commit: the steps kept over them are not taken from again.
            for (Shifted_Step& step : Shifted_Steps)
                step.Index = ~std::size_t(0);
        }
        Readings.swap(before);
        if (Readings.size() == 1 && Readings.front().Actions.empty()) Readings.clear();
        if (tell) {
            Fragment& told = Fragments.back();
            DvDif_Decision& decision = Decisions.emplace_back();
            decision.Type = DvDif_Decision::Kind::Place;
            decision.Record = Window[static_cast<std::size_t>(told.First_Record - Entry_Base)].Record;
            decision.Frame = Base.Frame;
            decision.Place = told.First_Place;
            decision.Records = told.Records;
            told.Told = told.Records;
            // Their digests at their places, for the fragment's commit (as a run's blocks' are written there).
            const std::size_t from = static_cast<std::size_t>(told.First_Record - Entry_Base);
            for (std::size_t k = from; k < from + told.Records; ++k)
                Base.Digests[Window[k].Place] = Window[k].Digest;
        }
        return;
    }
    Readings.resize(1);
    while (!Readings.empty() && !Readings.front().Actions.empty())
        Commit_First(Readings.front());
    Readings_At_Step = No_Step_Readings;
    Readings.clear();
    Fragments.clear();
    Fragment_Open = false;
    Base.In_Order = true;
    Base.Next_Place = Fragment_Next;
}

// Commits the first fragment by the readings' first action (every reading takes it), then carries the readings'
// other actions over to the new committed state: what the action left in each reading is now committed, so each
// reading loses the action's cost and the segment it made; where the committed state is not what the action left
// in a reading, the other actions are replayed on it.
void DvDif_Placement::Commit_First(const Reading& reading) {
    Take_Step_Readings();
    const Action action = reading.Actions.front();
    // The first action, as applied to the committed state: the copied count of the first fragment, and its cost.
    static thread_local Reading start, after;
    Start_Reading(start);
    Apply(start, 0, action);
    const std::uint32_t copied = action == Action::Fill && !start.Open.empty() ? start.Open.back().Copied : 0;
    const bool put_in = action == Action::Fill && !start.Open.empty() && start.Open.back().Put_In;
    const std::uint32_t tail = action == Action::Fill && !start.Open.empty() ? start.Open.back().Tail : 0;
    const bool tail_put_in = tail && start.Open.back().Tail_Put_In;
    const Fragment fragment = Fragments.front();
    Commit_Fragment(fragment, action, copied, put_in, tail, tail_put_in);
    Fragments.erase(Fragments.begin());
    // The state a fresh reading would have now, read from the committed state itself: a reading made from it just
    // before, its fields stored one by one, would have them loaded back several at once, the loads waiting for the
    // stores. That reading is made only for a reading the commit leaves with no action.
    bool after_made = false;
    const bool carried = start.Frame_Exists == Base.Frame_Exists && start.Max_End == Base.Max_End &&
                         start.Open_Timecode == Base.Open_Timecode &&
                         start.Open_Timecode_Conflict == Base.Open_Timecode_Conflict &&
                         start.Leading_Free == Base.Leading_Free && start.Stream_Start == Base.Stream_Start &&
                         start.After_Cut_Start == Base.After_Cut_Start &&
                         start.Last_Timecode == Base.Last_Timecode && start.Last_Pair_First == Base.Last_Pair_First &&
                         start.Last_Was_Insert == Base.Last_Was_Insert && start.Junk_From == Base.Junk_From &&
                         start.Noise_End == Base.Noise_End && start.Junk_Long == Base.Junk_Long &&
                         start.Insert_Places == Base.Insert_Places &&
                         start.Copy_Ahead_End == Base.Copy_Ahead_End &&
                         start.Frames_Without_Timecode == Base.Frames_Without_Timecode &&
                         start.Ahead.size() == Base.Ahead_Runs.size() &&
                         start.Ahead_Timecode == Base.Ahead_Timecode &&
                         start.Ahead_Timecode_Conflict == Base.Ahead_Timecode_Conflict &&
                         start.Passed_Timecode == Base.Passed_Timecode &&
                         start.After_Last_First == Base.After_Last_First &&
                         std::all_of(Readings.begin(), Readings.end(),
                                     [](const Reading& other) { return other.Actions.size() <= 64; });
    if (carried) {
        for (Reading& other : Readings) {
            ++Tried;
            other.Actions.erase(other.Actions.begin());
            if (other.Actions.empty()) {
                if (!after_made) {
                    Start_Reading(after);
                    after_made = true;
                }
                other = after;
                Score(other);
                continue;
            }
            // A run delivered again that went on from the committed one now begins the reading's own actions: it
            // is an event of its own there.
            const bool joined = action == Action::Copy && (other.Copy_Joined & 2);
            other.Copy_Joined = (other.Copy_Joined >> 1) & ~std::uint64_t(1);
            other.Events += (joined ? 1 : 0) - start.Events;
            other.Blocks -= start.Blocks;
            other.Displaced -= start.Displaced;
            if (start.Frames_Opened) --other.Frames_Opened; // the action opened a frame (the committed one now)
            if (other.Opened_At != DvDif_No_Place)
                other.Opened_At = other.Opened_At == 0 || other.Frames_Opened == 0 ? DvDif_No_Place : other.Opened_At - 1;
            if (action == Action::Copy &&
                std::find(other.Actions.begin(), other.Actions.end(), Action::Copy) == other.Actions.end())
                other.Copy_Next = 0;
            std::size_t kept = 0;
            for (const Segment& segment : other.Open) {
                // Committed now: the fragment, and with a frame opened the blocks held for it; the fragment held for
                // the next frame, in a reading that has opened it since, is held committed now.
                if (segment.Fragment == Committed_Ahead && action == Action::New_Frame) continue;
                if (segment.Fragment == 0 && !(action == Action::Early && segment.Early)) continue;
                // Not copied onto itself: the copy's second load overlaps its first store, and waits for it.
                Segment& slot = other.Open[kept];
                if (&slot != &segment) slot = segment;
                if (slot.Fragment == 0)
                    slot.Fragment = Committed_Ahead;
                else if (slot.Fragment != Committed_Ahead)
                    --slot.Fragment;
                ++kept;
            }
            // Mostly one segment or none, kept: the list is cut only where one was let go of, and segments are
            // joined only where two may be.
            if (kept != other.Open.size()) other.Open.resize(kept);
            if (action == Action::New_Frame) {
                other.Before.clear(); // the frame before is the committed one's now
            } else {
                kept = 0;
                for (const Segment& segment : other.Before) {
                    if (segment.Fragment == 0 || segment.Fragment >= Fragments.size() + 1) continue;
                    Segment& slot = other.Before[kept];
                    if (&slot != &segment) slot = segment;
                    --slot.Fragment;
                    ++kept;
                }
                if (kept != other.Before.size()) other.Before.resize(kept);
            }
            for (Segment& segment : other.Ahead) { // the fragment held for the next frame is held committed now
                if (segment.Fragment == Committed_Ahead) continue;
                if (segment.Fragment == 0)
                    segment.Fragment = Committed_Ahead;
                else
                    --segment.Fragment;
            }
            if (other.Open.size() > 1) Join_Committed_Ahead(other.Open);
            if (other.Ahead.size() > 1) Join_Committed_Ahead(other.Ahead);
            // Its cost as it stands changes as its events do: its open frame's stretches and runs are the same, some
            // of them committed now.
            other.Score_Events += (joined ? 1 : 0) - start.Events;
            other.Score_Blocks -= start.Blocks;
        }
        Sort_By_Score(Readings);
    } else {
        // Each reading replayed in its own place of the list (its actions kept aside first), in the same order.
        static thread_local std::vector<std::vector<Action>> rest;
        const std::size_t count = Readings.size();
        if (rest.size() < count) rest.resize(count);
        for (std::size_t k = 0; k < count; ++k)
            rest[k].assign(Readings[k].Actions.begin() + 1, Readings[k].Actions.end());
        std::size_t kept = 0;
        for (std::size_t r = 0; r < count; ++r) {
            const std::vector<Action>& actions = rest[r];
            Reading& replay = Readings[kept];
            Start_Reading(replay);
            bool ok = true;
            for (std::size_t k = 0; k < actions.size() && ok; ++k) {
                ok = Apply(replay, k, actions[k]);
                replay.Actions.push_back(actions[k]);
            }
            if (!ok) continue;
            Score(replay);
            const bool same =
                std::any_of(Readings.begin(), Readings.begin() + static_cast<std::ptrdiff_t>(kept),
                            [&](const Reading& earlier) { return earlier.Actions == replay.Actions; });
            if (!same) ++kept;
        }
        Readings.resize(kept);
        Sort_By_Score(Readings);
    }
    if (Readings.empty()) Start_Reading(Readings.emplace_back());
}

// Into a reading whose lists keep their room (the commit makes two every fragment).
void DvDif_Placement::Start_Reading(Reading& start) const {
    // From a constant, not a state made on the stack: that one's fields, stored one by one, would be loaded back
    // wide at once, and the loads would wait for the stores.
    static constexpr Reading_State fresh{};
    static_cast<Reading_State&>(start) = fresh;
    start.Actions.clear();
    start.Open.clear();
    start.Before.clear();
    start.Ahead.clear();
    start.Frame_Exists = Base.Frame_Exists;
    start.Max_End = Base.Max_End;
    start.Open_Timecode = Base.Open_Timecode;
    start.Open_Timecode_Conflict = Base.Open_Timecode_Conflict;
    start.Leading_Free = Base.Leading_Free;
    start.Last_Timecode = Base.Last_Timecode;
    start.Last_Pair_First = Base.Last_Pair_First;
    start.Frames_Without_Timecode = Base.Frames_Without_Timecode;
    start.Junk_From = Base.Junk_From;
    start.Noise_End = Base.Noise_End;
    start.Junk_Long = Base.Junk_Long;
    start.Copy_Ahead_End = Base.Copy_Ahead_End;
    start.Last_Was_Insert = Base.Last_Was_Insert;
    start.Insert_Places = Base.Insert_Places;
    start.Passed_Timecode = Base.Passed_Timecode;
    start.Stream_Start = Base.Stream_Start;
    start.After_Cut_Start = Base.After_Cut_Start;
    start.After_Last_First = Base.After_Last_First;
    for (const auto& [first, places] : Base.Ahead_Runs)
        start.Ahead.push_back({Committed_Ahead, first, places, 0, true});
    start.Ahead_Timecode = Base.Ahead_Timecode;
    start.Ahead_Timecode_Conflict = Base.Ahead_Timecode_Conflict;
}

bool DvDif_Placement::Held(const Fragment& fragment) const {
    // A hold that nothing confirms within a few DIF sequences (whose VAUX blocks would say) lapses.
    if (Hold_From == No_Hold || Record_Count > Hold_From + Hold_Span || !fragment.Records) return false;
    const std::size_t last = static_cast<std::size_t>(fragment.First_Record - Entry_Base) + fragment.Records - 1;
    return last < Window.size() && Window[last].Record >= Hold_From;
}

// A sole fragment that goes on in order where the decided blocks end (or across the frame's end after a whole
// frame), that repeats no block there, or that begins the bytes with a run from a frame's first place: the reading
// that costs nothing is taken at once.
void DvDif_Placement::Try_Early_Decision() {
    if (Taking_Turns) {
        // Only the record that makes the open fragment a packet may end the pair: asked of each record pushed.
        if (Fragment_Open && Fragments.back().Records == Packet_Blocks) Take_Turns_Whole();
        return;
    }
    if (Fragments.size() != 1 || !Fragment_Open) return;
    Fragment& fragment = Fragments.front();
    if (fragment.Type != Fragment::Kind::Placed || Held(fragment)) return;
    const std::uint32_t places = Places_Per_Frame;
    Action action;
    if (!Base.Frame_Exists) {
        // The stream's first records, a run of them in order from a frame's first place (as many as make a stream
        // that begins inside a frame DV, DvDif_Sync.h): nothing came before them that they could repeat or be put
        // into, and so many in order are no damage of a few IDs (bytes changed in every block can put a header and a
        // block after it in order by chance).
        if (fragment.Follows || fragment.First_Place != 0 || !Base.Stream_Start || fragment.Records < Start_Run_Records)
            return;
        action = Action::New_Frame;
    } else if (fragment.Follows && Base.Filled_Count >= places && Base.Ahead.empty())
        action = Action::New_Frame;
    else if (!fragment.Follows && fragment.First_Place == Base.Max_End)
        action = Action::Fill; // every place from there on is empty: no copy
    else
        return;
    if (action == Action::New_Frame && Base.Frame_Exists) {
        // A frame's first blocks may be followed by another frame's blocks that go on in order from them, then by a
        // jump back to the frame's own next block. A stretch whose time code is the one after the complete frame's
        // is the next frame; one whose time code is not (a later frame's put in has a later one; or has none yet)
        // is held until it is longer than such bytes put in.
        if (fragment.Places < Frame_Start_Hold) {
            if (fragment.Timecode == DvDif_No_Timecode || fragment.Timecode_Conflict) return;
            const std::uint32_t last = Base.Open_Timecode;
            if (last != DvDif_No_Timecode) {
                const bool open_pair_first =
                    !(Counts_Pairs() && Base.Last_Pair_First && Base.Open_Timecode == Base.Last_Timecode);
                const bool second_of_pair = Counts_Pairs() && open_pair_first && fragment.Timecode == last;
                const std::uint32_t rate = Sequences_Per_Channel == 10 ? 30 : 25;
                const std::uint32_t value = fragment.Timecode & 0x7FFFFFFFu;
                if (!second_of_pair && value != Next_Timecode(last, rate, false) &&
                    value != Next_Timecode(last, rate, true))
                    return;
            }
        }
        // Not a copy: a record that differs from the block at its place (checked once per record).
        if (fragment.Checked_Version != Base_Version) {
            fragment.Checked = 0;
            fragment.Differs = false;
            fragment.Checked_Version = Base_Version;
        }
        const std::size_t first = fragment.First_Record - Entry_Base;
        for (std::size_t k = first + fragment.Checked; k < first + fragment.Records && !fragment.Differs; ++k) {
            const Window_Record& record = Window[k];
            if (Is_Placed_Kind(record.Type) && (!Base.Filled[record.Place] || Base.Digests[record.Place] != record.Digest))
                fragment.Differs = true;
        }
        fragment.Checked = fragment.Records;
        if (!fragment.Differs) return;
    }
    Readings_At_Step = No_Step_Readings;
    Readings.clear();
    const Fragment taken = fragment;
    Commit_Fragment(taken, action, 0);
    Fragments.clear();
    Fragment_Open = false;
    Base.In_Order = true;
    Base.Next_Place = Fragment_Next;
}

// Whether packets may be being taken in turn from this record on: a block, in a state of the two frames' packets so
// far (the open frame filled from its first place in order, with the next frame's first places held for it, or a
// frame whole with nothing held), every closed fragment in doubt such a packet after the one before. Then the state
// to set back is kept.
bool DvDif_Placement::Turns_Begin(const DvDif_Record& record) {
    if (!Base.Frame_Exists) return Turns_Begin_Stream(record);
    if (Pairs || Fragments.size() > Fragment_Limit || record.Type != DvDif_Record::Kind::Block || record.Count != 1 ||
        record.Damaged_Header || record.Shifted || record.Header_Alone || record.Sequence >= Sequences_Per_Channel ||
        Hold_From != No_Hold || System_Ended || After_System_End || Pending_Wild || Base.Stream_Start ||
        Base.Leading_Free || Base.After_Cut_Start || Base.After_Last_First || Base.Open_Timecode_Conflict ||
        Base.Ahead_Timecode_Conflict || Base.Junk_Mark || Base.Mark_Next_Gap || Base.Last_Was_Insert ||
        Base.Junk_From != DvDif_No_Place || Base.Noise_End != DvDif_No_Place || Base.Copy_Ahead_End != 0)
        return false;
    Turns turns;
    if (Base.Filled_Count >= Places_Per_Frame) {
        if (!Base.Ahead.empty() || Base.Mark_Next) return false;
        turns.Both_Whole = true;
        turns.Open_Next = Places_Per_Frame;
        turns.Ahead_Timecode = Base.Open_Timecode;
    } else {
        // The open frame's places in order from its first one, at least a packet of them.
        if (Base.Filled_Count != Base.Max_End || Base.Max_End < Packet_Blocks) return false;
        turns.Open_Next = Base.Max_End;
        turns.Open_Timecode = Base.Open_Timecode;
        if (!Base.Ahead.empty()) {
            // Held so that two frames' records from here do not reach the limit that lets them go.
            if (Base.Ahead_Runs.size() != 1 || Base.Ahead_Runs.front().first != 0 ||
                Base.Ahead_Runs.front().second != Base.Ahead_Held() || Base.Ahead_Held() > Base.Max_End ||
                Record_Count + 2 * std::uint64_t(Places_Per_Frame) - Base.Ahead.front().Record >= Ahead_Limit())
                return false;
            turns.Ahead_Next = Base.Ahead_Runs.front().second;
            turns.Ahead_Timecode = Base.Ahead_Timecode;
        } else if (Base.Mark_Next) {
            return false;
        }
    }
    const std::size_t closed = Fragments.size() - (Fragment_Open ? 1 : 0);
    Turn_Actions.clear();
    for (std::size_t k = 0; k < closed; ++k) {
        Action action = Action::Fill;
        if (!Turn_Action(Fragments[k], turns, action)) return false;
        Turn_Actions.push_back(action);
    }
    if (Fragments.empty()) {
        // Nothing in doubt: the record must begin the next frame's packets (or the frame after both).
        if (Place_Of(record) != (turns.Both_Whole ? 0 : turns.Ahead_Next) || !Base.In_Order ||
            Base.Next_Place != turns.Open_Next)
            return false;
    }
    Mark_Turns_Start(turns);
    return true;
}

// The stream's first two frames taken in turn: nothing before them (no bytes that do not follow, no time code), the
// first frame's first packet at its first places the sole fragment in doubt, and the record the second frame's first
// block. The first packet opens the first frame, as the search opens it; from there they go as any two frames do.
bool DvDif_Placement::Turns_Begin_Stream(const DvDif_Record& record) {
    Take_Step_Readings();
    if (Pairs || !Base.Stream_Start || Base.Frame || Base.Prev_Exists || Base.Last_Timecode != DvDif_No_Timecode ||
        !Base.Ahead.empty() || Base.Mark_Next || Base.Junk_Mark || Base.Last_Was_Insert ||
        Base.Junk_From != DvDif_No_Place || Base.Noise_End != DvDif_No_Place ||
        Base.Passed_Timecode != DvDif_No_Timecode || Hold_From != No_Hold || System_Ended || After_System_End ||
        Pending_Wild || !Readings.empty() || Fragments.size() != 1 || !Fragment_Open || !Plain_Block(record) ||
        Place_Of(record) != 0)
        return false;
    const Fragment& open = Fragments.front();
    if (open.Type != Fragment::Kind::Placed || open.Follows || open.First_Place != 0 || open.Records != Packet_Blocks ||
        open.Places != Packet_Blocks || Fragment_Next != Packet_Blocks || open.First_Record != Entry_Base ||
        Window.size() != Packet_Blocks)
        return false;
    Turns turns;
    turns.Opens = true;
    Turn_Actions.clear();
    Mark_Turns_Start(turns);
    return true;
}

// Where the first record kept is pushed: what giving the records back sets back.
void DvDif_Placement::Mark_Turns_Start(const Turns& turns) {
    Turn_State = turns;
    Turns_Given_Back = false;
    Turns_First_Record = Record_Count;
    // Neither the frame's places nor the next frame's blocks held change while packets are taken in turn (nothing
    // is committed; a new system gives the records back): the end of two frames' records, once. It comes before
    // the record at which the next frame's blocks held are let go of (Turns_Begin asks that), which no record taken
    // in turn reaches so.
    Turns_Record_End = Record_Count + 2 * std::uint64_t(Places_Per_Frame);
    Turns_Window = Window.size();
    Turns_Fragments = Fragments;
    Turns_Fragment_Open = Fragment_Open;
    Turns_Fragment_Next = Fragment_Next;
    Turns_Outside_Count = Outside_Count;
}

// The action the search takes a packet taken in turn with, after those before it (turns goes on past it); false
// where the fragment is no such packet. Inline: asked of every packet taken in turn.
[[gnu::always_inline]] inline bool DvDif_Placement::Turn_Action(const Fragment& fragment, Turns& turns,
                                                                Action& action) const {
    return fragment.Type == Fragment::Kind::Placed &&
           Packet_Action(fragment.First_Record - Entry_Base, fragment.Records, fragment.Places, fragment.First_Place,
                         fragment.Timecode, fragment.Timecode_Conflict, fragment.Follows, turns, action);
}

[[gnu::always_inline]] inline bool DvDif_Placement::Packet_Action(std::size_t first, std::uint32_t records,
                                                                  std::uint32_t fragment_places,
                                                                  std::uint32_t first_place, std::uint32_t timecode,
                                                                  bool conflict, bool follows, Turns& turns,
                                                                  Action& action) const {
    const std::uint32_t places = Places_Per_Frame;
    if (follows != turns.Both_Whole || records != Packet_Blocks || fragment_places != Packet_Blocks || conflict)
        return false;
    // Every record a plain block. Those pushed while packets are taken in turn are: Push gives back any other
    // (Turns_Take), and a run pushed in is blocks each the next one of the one before, its first one so taken.
    if (!Taking_Turns || first < Turns_Window) {
        for (std::size_t k = first; k < first + Packet_Blocks; ++k) {
            const Window_Record& record = Window[k];
            if (record.Type != DvDif_Record::Kind::Block || record.Source_Type != DvDif_Record::Kind::Block ||
                record.Count != 1 || record.Source_Flags)
                return false;
        }
    }
    // A time code one frame on from the one before (asked of few packets: the frame rate found only then).
    const auto one_on = [this](std::uint32_t last, std::uint32_t timecode) {
        const std::uint32_t rate = Sequences_Per_Channel == 10 ? 30 : 25;
        const std::uint32_t value = timecode & 0x7FFFFFFFu;
        return last != DvDif_No_Timecode &&
               (value == Next_Timecode(last, rate, false) || value == Next_Timecode(last, rate, true));
    };
    if (turns.Opens) {
        // The stream's first frame's first packet, its time code the frame's.
        if (first_place != 0 || timecode == DvDif_No_Timecode) return false;
        turns = Turns();
        turns.Open_Next = Packet_Blocks;
        turns.Open_Timecode = timecode;
        action = Action::New_Frame;
        return true;
    }
    if (turns.Both_Whole) {
        // The frame after the two, from its first place, its time code the one after theirs.
        if (first_place != 0 || timecode == DvDif_No_Timecode || !one_on(turns.Ahead_Timecode, timecode)) return false;
        turns = Turns();
        turns.Open_Next = Packet_Blocks;
        turns.Open_Timecode = timecode;
        action = Action::New_Frame;
        return true;
    }
    if (first_place == turns.Open_Next && turns.Open_Next + Packet_Blocks <= places) {
        // The open frame's next packet.
        if (timecode != DvDif_No_Timecode && timecode != turns.Open_Timecode) return false;
        turns.Open_Next += Packet_Blocks;
        action = Action::Fill;
        return true;
    }
    if (first_place != turns.Ahead_Next || turns.Ahead_Next + Packet_Blocks > turns.Open_Next) return false;
    // The next frame's next packet, at places the open frame has filled.
    if (timecode != DvDif_No_Timecode) {
        if (turns.Ahead_Timecode == DvDif_No_Timecode ? !one_on(turns.Open_Timecode, timecode)
                                                      : timecode != turns.Ahead_Timecode)
            return false;
        turns.Ahead_Timecode = timecode;
    }
    turns.Ahead_Next += Packet_Blocks;
    if (turns.Open_Next < places) {
        action = Action::Early;
        return true;
    }
    // The open frame is whole: the next frame's last packet opens it; any other goes the general way.
    if (turns.Ahead_Next < places) return false;
    turns.Both_Whole = true;
    action = Action::New_Frame;
    return true;
}

bool DvDif_Placement::Turns_May_Open() const {
    return Turn_State.Opens || Turn_State.Both_Whole || Turn_State.Ahead_Next + Packet_Blocks >= Places_Per_Frame;
}

// The fragments closed since the last step: each must be a packet taken in turn.
void DvDif_Placement::Take_Turns() {
    Take_Closed_Turns();
}

// Take_Turns inline, where a packet taken in turn begins (Start_Turn_Fragment).
[[gnu::always_inline]] inline void DvDif_Placement::Take_Closed_Turns() {
    const std::size_t closed = Fragments.size() - (Fragment_Open ? 1 : 0);
    while (Turn_Actions.size() < closed) {
        Action action = Action::Fill;
        if (!Turn_Action(Fragments[Turn_Actions.size()], Turn_State, action)) {
            Turns_Given_Back = true; // before the next record, not inside this one's push
            return;
        }
        Turn_Actions.push_back(action);
    }
}

// The open fragment, a packet now, is the next frame's last one after the open frame's: every fragment but the last
// two is decided, those two weighed from there.
void DvDif_Placement::Take_Turns_Whole() {
    if (Turns_Given_Back || !Fragment_Open || Fragments.back().Records != Packet_Blocks ||
        Turn_Actions.size() + 1 != Fragments.size() || !Turns_May_Open())
        return;
    Turns turns = Turn_State;
    Action last = Action::Fill;
    if (!Turn_Action(Fragments.back(), turns, last) || last != Action::New_Frame) return;
    Taking_Turns = false;
    // In order: the closed fragments, the packets kept as packets, the open fragment; the last two stay (the last
    // packet, where there are any, and the open fragment).
    const std::size_t packets = Turn_Packet_Count;
    std::size_t decided_fragments = Fragments.size() - std::min(Fragments.size(), Turns_Left_Open);
    std::size_t decided_packets = 0;
    if (packets) {
        decided_fragments = Fragments.size() - 1;
        decided_packets = packets - 1;
    }
    const std::size_t decided = decided_fragments + decided_packets;
    if (decided) Commit_Turns(decided_fragments, decided_packets);
    // The packets left in doubt, fragments again.
    if (packets) Unpack_Turn_Packets(decided_packets);
    Turn_Actions.clear();
    Readings_At_Step = No_Step_Readings;
    Readings.clear();
    Evaluate(false);
}

// The first closed fragments and the first packets kept as packets, decided (Take_Turns_Whole). Out of line: a pair's
// end that decides nothing (every one in an intact stream) does not pay for it.
[[gnu::noinline]] void DvDif_Placement::Commit_Turns(std::size_t decided_fragments, std::size_t decided_packets) {
    const std::size_t decided = decided_fragments + decided_packets;
    // What Commit_Turn asks of the committed state, asked once: its commits leave it so (Commit_Fragment may
    // not). The window's entries Commit_Turn has decided are let go of at once, before anything else reads it.
    // Each was found a packet (Turn_Action): a placed fragment of a packet's records and places, one time code
    // at most.
    bool plain = Turns_Commit_Plain();
    std::size_t let_go = 0;
    for (std::size_t k = 0; k < decided; ++k) {
        if (k >= decided_fragments && plain) {
            // Packets kept as packets in one pass as far as it takes them.
            const std::size_t taken =
                Commit_Turn_Packets(k - decided_fragments, decided_packets, let_go) + decided_fragments;
            if (taken == decided) break;
            k = taken;
        }
        const bool closed = k < decided_fragments; // else a packet kept as a packet
        const Turn_Packet packet = closed ? Turn_Packet{Fragments[k].First_Record, Fragments[k].First_Place,
                                                        Fragments[k].Timecode, Turn_Actions[k], Fragments[k].Follows}
                                          : Turn_Packets[k - decided_fragments];
        if (plain && !(closed && Fragments[k].Told) && Commit_Turn(packet, let_go)) continue;
        if (let_go) {
            Let_Go_Turns(let_go);
            let_go = 0;
        }
        Commit_Fragment(closed ? Fragments[k] : Turn_Fragment(packet), packet.Taken, 0);
        plain = Turns_Commit_Plain();
    }
    if (let_go) Let_Go_Turns(let_go);
    Fragments.erase(Fragments.begin(), Fragments.begin() + static_cast<std::ptrdiff_t>(decided_fragments));
}

// The window's first entries, decided by Commit_Turn, let go of.
void DvDif_Placement::Let_Go_Turns(std::size_t count) {
    Window.erase_front(count);
    Entry_Base += count;
    Decided_Until = Window.empty() ? Record_Count : Window.front().Record;
}

// The window set back to where the first record kept was pushed (nothing was decided since, no reading weighed), and
// every record from there pushed again the general way.
void DvDif_Placement::Give_Back_Turns() {
    for (Shifted_Step& step : Shifted_Steps) // the window is made again: its steps are not those kept
        step.Index = ~std::size_t(0);
    Repeat_Full = 0;
    Taking_Turns = false;
    Turns_Given_Back = false;
    Turn_Actions.clear();
    Turn_Packet_Count = 0;
    static thread_local DvDif_Front_Queue<Window_Record> kept;
    kept.clear();
    for (std::size_t k = Turns_Window; k < Window.size(); ++k)
        kept.push_back(Window[k]);
    Window.truncate(Turns_Window);
    Fragments.swap(Turns_Fragments);
    Fragment_Open = Turns_Fragment_Open;
    Fragment_Next = Turns_Fragment_Next;
    Outside_Count = Turns_Outside_Count;
    Pending_Wild = 0;
    Pending_Wild_Places = 0;
    Record_Count = Turns_First_Record;
    if (kept.empty()) return;
    Giving_Back = true;
    Push_Again(kept);
    Giving_Back = false;
}

void DvDif_Placement::Emit_Mark(std::uint64_t frame) {
    // The frame the last mark was made for is marked already, whatever was decided since (the tally marks the frame
    // in progress, or the next one it opens): a frame taken whole is marked by each of its packets out of place,
    // some hundreds of them, and needs it once.
    if (frame == Last_Mark) return;
    Last_Mark = frame;
    DvDif_Decision decision;
    decision.Type = DvDif_Decision::Kind::Mark;
    decision.Record = Decided_Until;
    decision.Frame = frame;
    Decisions.push_back(decision);
}

void DvDif_Placement::Open_Committed_Frame() {
    const std::uint32_t places = Places_Per_Frame;
    if (Base.Frame_Exists) {
        Base.After_Cut_Start = Base.Stream_Start && !Base.Filled[0];
        Base.Stream_Start = false;
        // The frame closes: whether it ended with a loss, and its time code for the next one's.
        Base.Leading_Free = !Base.Filled[places - 1];
        Base.After_Last_First = Base.Runs.size() > 1 && Base.Runs.back().first == 0;
        if (Base.Open_Timecode != DvDif_No_Timecode) {
            bool pair_first = true;
            if (Counts_Pairs() && Base.Last_Pair_First && Base.Open_Timecode == Base.Last_Timecode) pair_first = false;
            if (Base.Last_Timecode != DvDif_No_Timecode) {
                if (Base.Open_Timecode == Base.Last_Timecode)
                    Base.Single_Steps = 0;
                else if (Base.Last_Pair_First && Base.Single_Steps < Single_Step_Proof)
                    ++Base.Single_Steps;
            }
            Base.Last_Timecode = Base.Open_Timecode;
            Base.Last_Pair_First = pair_first;
            Base.Passed_Timecode = Passed_After(Base.Passed_Timecode, Base.Open_Timecode);
            Base.Frames_Without_Timecode = 0;
        } else if (Base.Last_Timecode != DvDif_No_Timecode) {
            Base.Frames_Without_Timecode = std::min(Base.Frames_Without_Timecode + 1, Timecode_Gap_Limit + 1);
        }
        ++Base.Frame;
    } else {
        Base.Leading_Free = true;
        Base.After_Cut_Start = false;
        Base.After_Last_First = false;
    }
    // The frame before's blocks are kept: a run delivered again may begin in it.
    Base.Prev_Exists = Base.Frame_Exists;
    Base.Prev_Filled.swap(Base.Filled);
    Base.Prev_Digests.swap(Base.Digests);
    // The array the frame before's was: none of its places past its Max_End is filled (no place past Max_End ever
    // is), so only those before it are cleared.
    const std::uint32_t filled_end = Base.Prev_Max_End;
    Base.Prev_Max_End = Base.Max_End;
    Base.Frame_Exists = true;
    if (Base.Filled.size() < DvDif_Max_Places) {
        Base.Filled.assign(DvDif_Max_Places, 0);
        Base.Digests.assign(DvDif_Max_Places, 0);
    } else {
        std::fill(Base.Filled.begin(), Base.Filled.begin() + std::min(filled_end, DvDif_Max_Places), 0);
    }
    Base.Runs.clear();
    Base.Copy_Ahead_End = 0;
    Base.Filled_Count = 0;
    Base.Max_End = 0;
    Base.Open_Timecode = DvDif_No_Timecode;
    Base.Open_Timecode_Conflict = false;
    if (Base.Mark_Next) {
        Base.Mark_Next = false;
        Emit_Mark(Base.Frame);
    }
    if (!Base.Ahead.empty()) {
        // Its blocks delivered early are decided now, in the frame's order of decisions.
        // Blocks of them that follow one another in order (a packet) are one decision, as a stretch committed.
        // Read where they are and let go of after, so that the array stays grown for the next frame's (two frames
        // taken in turn hold a frame's worth at each pair); the places' arrays and count in locals, as a stretch's.
        const Window_Record* const ahead = Base.Ahead.data();
        const std::size_t count = Base.Ahead.size();
        // The packets held as packets have their digests at their places already: that array is the frame's now
        // (a place's digest is read only where the place is filled).
        if (!Base.Ahead_Packets.empty()) Base.Digests.swap(Base.Ahead_Digests);
        std::uint8_t* const filled = Base.Filled.data();
        std::uint64_t* const digests = Base.Digests.data();
        for (std::size_t k = 0; k < count;) {
            const Window_Record& record = ahead[k];
            DvDif_Decision& decision = Decisions.emplace_back();
            if (record.Count != 1 || !Is_Placed_Kind(record.Type) || record.Place >= DvDif_Max_Places) {
                Commit_Places(decision, record.Record, record.Type, record.Count, record.Timecode, record.Digest,
                              record.Place);
                ++k;
                continue;
            }
            // A block, as Commit_Places places it, and the blocks in order after it, within the largest frame's
            // places (a packet in a call, not a call for its first block).
            const std::uint64_t first_record = record.Record;
            const std::uint32_t first_place = record.Place;
            const std::size_t end = k + std::min<std::size_t>(count - k, DvDif_Max_Places - first_place);
            // From past the places filled (none past Max_End is: the commonest, each packet after the one before),
            // every place of the stretch was empty: not read.
            const bool past_filled = first_place >= Base.Max_End;
            std::uint32_t filled_count = Base.Filled_Count + (past_filled ? 1 : filled[first_place] ^ 1);
            filled[first_place] = 1;
            digests[first_place] = record.Digest;
            if (record.Timecode != DvDif_No_Timecode) Run_Timecode(record.Timecode);
            std::uint32_t records = 1;
            for (++k; k < end; ++k, ++records) {
                const Window_Record& next = ahead[k];
                const std::uint32_t place = first_place + records;
                if (next.Record != first_record + records || next.Place != place || next.Count != 1 ||
                    !Is_Placed_Kind(next.Type))
                    break;
                if (!past_filled) filled_count += filled[place] ^ 1;
                filled[place] = 1;
                digests[place] = next.Digest;
                if (next.Timecode != DvDif_No_Timecode) Run_Timecode(next.Timecode);
            }
            if (past_filled) filled_count += records - 1;
            Set_Stretch(decision, first_record, first_place, records);
            Base.Filled_Count = filled_count;
            Base.Max_End = std::max(Base.Max_End, first_place + records);
            Base.Last_Was_Insert = false;
        }
        if (!Base.Ahead_Packets.empty()) Release_Ahead_Packets();
        Base.Ahead.clear();
        Base.Ahead_Runs.clear();
        Base.Ahead_Timecode = DvDif_No_Timecode;
        Base.Ahead_Timecode_Conflict = false;
    }
}

// Blocks held for the next frame that its own blocks contradict: bytes of no frame.
void DvDif_Placement::Drop_Ahead() {
    for (const Window_Record& record : Base.Ahead) {
        DvDif_Decision decision;
        decision.Type = DvDif_Decision::Kind::None;
        decision.Record = record.Record;
        decision.Frame = Base.Frame;
        decision.Count = record.Count;
        Decisions.push_back(decision);
    }
    for (const Committed::Held_Packet& packet : Base.Ahead_Packets)
        for (std::uint32_t j = 0; j < packet.Records; ++j) {
            DvDif_Decision decision;
            decision.Type = DvDif_Decision::Kind::None;
            decision.Record = packet.Record + j;
            decision.Frame = Base.Frame;
            Decisions.push_back(decision);
        }
    Base.Ahead_Packets.clear();
    Base.Ahead_Packet_Records = 0;
    Base.Ahead.clear();
    Base.Ahead_Runs.clear();
    Base.Ahead_Timecode = DvDif_No_Timecode;
    Base.Ahead_Timecode_Conflict = false;
}

// The next frame's blocks delivered early, held past a frame's distance: the frame they wait for opens with them.
void DvDif_Placement::Release_Ahead() {
    ++Base_Version;
    Open_Committed_Frame();
    Base.In_Order = false;
    Readings_At_Step = No_Step_Readings;
    Readings.clear(); // weighed from the new state when the window is next evaluated
}

void DvDif_Placement::Commit_Record(std::uint64_t index, const Window_Record& record, std::uint32_t place) {
    if (!Base.Frame_Exists) {
        Open_Committed_Frame();
        Base.Runs.emplace_back(place, 0);
    }
    Commit_Places(Decisions.emplace_back(), index, record.Type, record.Count, record.Timecode, record.Digest, place);
}

void DvDif_Placement::Commit_Places(DvDif_Decision& decision, std::uint64_t index, DvDif_Record::Kind type,
                                    std::uint32_t count, std::uint32_t timecode, std::uint64_t digest,
                                    std::uint32_t place) {
    decision.Type = DvDif_Decision::Kind::Place;
    decision.Damaged = false;
    decision.Record = index;
    decision.Frame = Base.Frame;
    decision.Place = place;
    decision.Count = count;
    decision.Records = 1;
    const std::uint32_t end = std::min(place + count, DvDif_Max_Places);
    if (!Has_Digest(type, count)) digest = 0;
    for (std::uint32_t p = place; p < end; ++p) {
        Base.Filled_Count += Base.Filled[p] ^ 1;
        Base.Filled[p] = 1;
        Base.Digests[p] = digest;
    }
    Base.Max_End = std::max(Base.Max_End, end);
    if (timecode != DvDif_No_Timecode) Run_Timecode(timecode);
    Base.Last_Was_Insert = false;
}

// Inline in the commit of a fill, which calls it once for each of a frame's kept packets.
[[gnu::always_inline]] inline std::size_t DvDif_Placement::Commit_Stretch(std::size_t first, std::size_t end,
                                                                          bool told) {
    // As Commit_Record for each, in their order: one place each, every one with its digest.
    if (!Base.Frame_Exists) {
        Open_Committed_Frame();
        Base.Runs.emplace_back(Window[first].Place, 0);
    }
    const Window_Record& opening = Window[first];
    std::uint64_t* const digests = Base.Digests.data();
    const std::uint64_t first_record = opening.Record;
    const std::uint32_t first_place = opening.Place;
    // No place past the largest frame's: the stretch ends before it.
    end = std::min<std::size_t>(end, first + (first_place < DvDif_Max_Places ? DvDif_Max_Places - first_place : 0));
    // The window's entries side by side in its array, a run of them at a time: each the block at the next place
    // (its place and count compared as the one word Set_Block writes), its digest written there. The places are
    // filled after, in one pass.
    std::size_t k = first;
    while (k < end) {
        const std::size_t side_by_side = std::min(end - k, Window.contiguous(k));
        const Window_Record* const entries = &Window[k];
        const std::uint64_t record_from = first_record + (k - first);
        const std::uint32_t place_from = first_place + static_cast<std::uint32_t>(k - first);
        std::size_t j = 0;
        for (; j < side_by_side; ++j) {
            const Window_Record& record = entries[j];
            const std::uint32_t place = place_from + static_cast<std::uint32_t>(j);
            std::uint64_t place_word;
            std::memcpy(&place_word, &record.Place, sizeof place_word);
            if (record.Record != record_from + j || place_word != Window_Record::Block_Place_Word(place) ||
                !Is_Placed_Kind(record.Type))
                break;
            digests[place] = record.Digest;
            if (record.Timecode != DvDif_No_Timecode) Run_Timecode(record.Timecode);
        }
        k += j;
        if (j < side_by_side) break;
    }
    const std::uint32_t records = static_cast<std::uint32_t>(k - first);
    // As End_Run fills them: those past Max_End were empty.
    std::uint8_t* const filled = Base.Filled.data();
    const std::uint32_t place_end = first_place + records;
    const std::uint32_t max_end = Base.Max_End;
    std::uint32_t filled_count = Base.Filled_Count;
    for (std::uint32_t p = first_place; p < std::min(place_end, max_end); ++p)
        filled_count += filled[p] ^ 1;
    if (place_end > std::max(first_place, max_end)) filled_count += place_end - std::max(first_place, max_end);
    std::memset(filled + first_place, 1, records);
    Base.Filled_Count = filled_count;
    Base.Max_End = std::max(max_end, place_end);
    Base.Last_Was_Insert = false;
    if (!told) {
        DvDif_Decision decision;
        Set_Stretch(decision, first_record, first_place, records);
        Decisions.push_back(decision);
    }
    return k;
}

void DvDif_Placement::End_Run(std::uint32_t records) {
    // As Place_In_Order for each: the places filled (those past Max_End were empty), the run, the records decided.
    const std::uint32_t first = Base.Next_Place;
    const std::uint32_t end = std::min(first + records, DvDif_Max_Places);
    for (std::uint32_t p = first; p < std::min(end, Base.Max_End); ++p)
        Base.Filled_Count += Base.Filled[p] ^ 1;
    if (end > std::max(first, Base.Max_End)) Base.Filled_Count += end - std::max(first, Base.Max_End);
    std::fill(Base.Filled.begin() + first, Base.Filled.begin() + end, std::uint8_t(1));
    Base.Max_End = std::max(Base.Max_End, end);
    Base.Next_Place = first + records;
    if (!Base.Runs.empty()) Base.Runs.back().second += records;
    Record_Count += records;
    Decided_Until = Record_Count;
    Base.Last_Was_Insert = false;
}

// A new frame opened by a fill of places first to end, whose first record (a block when placed) is at
// opening_place with opening_digest.
void DvDif_Placement::Open_Frame_With(std::uint32_t first, std::uint32_t end, bool placed, std::uint32_t opening_place,
                                      std::uint64_t opening_digest) {
    if (std::any_of(Base.Ahead_Runs.begin(), Base.Ahead_Runs.end(),
                    [&](const auto& run) { return first < run.first + run.second && run.first < end; }))
        Drop_Ahead();
    // Bytes of no frame after a whole frame, then the next frame from its first place: nothing of the next frame is
    // missing, so they are no rest of its first blocks; they mark the frame they follow (bytes put inside its last
    // block could not be told from bytes after it), unless the last block among them is the next frame's first one
    // again (a header block written more than once).
    if (Base.Mark_Next && Base.Mark_Next_Gap && first == 0 && placed &&
        !(Base.Mark_Next_Block && Base.Mark_Next_Place == opening_place && Base.Mark_Next_Digest == opening_digest)) {
        Base.Mark_Next = false;
        Emit_Mark(Base.Frame);
    }
    Base.Mark_Next_Block = false;
    Base.Mark_Next_Gap = false;
    Open_Committed_Frame();
}

// A time code of the next frame's blocks held early: the one they name, or that they name two.
[[gnu::always_inline]] inline void DvDif_Placement::Take_Ahead_Timecode(std::uint32_t timecode) {
    if (Base.Ahead_Timecode == DvDif_No_Timecode)
        Base.Ahead_Timecode = timecode;
    else if (Base.Ahead_Timecode != timecode)
        Base.Ahead_Timecode_Conflict = true;
}

// The next frame's blocks at places, held early: a run of them, one with the run before where it goes on from it (so
// that every reading holds them in as few segments); they mark the frame they were delivered in and their own.
[[gnu::always_inline]] inline void DvDif_Placement::Hold_Ahead_Run(std::uint32_t first_place, std::uint32_t places) {
    if (!Base.Ahead_Runs.empty() && Base.Ahead_Runs.back().first + Base.Ahead_Runs.back().second == first_place)
        Base.Ahead_Runs.back().second += places;
    else
        Base.Ahead_Runs.emplace_back(first_place, places);
    Emit_Mark(Base.Frame);
    Base.Mark_Next = true;
    Base.Mark_Next_Gap = false;
    Base.Last_Was_Insert = false;
}

// A packet taken in turn held for the next frame as a packet (Ahead_Packets) where it may be: after Ahead's records,
// at the places right after every place held (Ahead's one run ends there), its records numbered in a row from its
// first place on (plain blocks in order: Turn_Action found them so, or Push took them so). Its digests are written
// at its places; false where it is no such packet.
[[gnu::always_inline]] inline bool DvDif_Placement::Hold_Ahead_Packet(const Turn_Packet& packet) {
    const std::size_t first = packet.First_Record - Entry_Base;
    const std::uint32_t first_place = packet.First_Place;
    if (Base.Ahead.empty() || Base.Ahead_Runs.size() != 1 ||
        Base.Ahead_Runs.front().first + Base.Ahead_Runs.front().second != first_place ||
        Base.Ahead.back().Place >= first_place || first_place + Packet_Blocks > DvDif_Max_Places)
        return false;
    const Window_Record& head = Window[first];
    const Window_Record& tail = Window[first + Packet_Blocks - 1];
    if (tail.Record != head.Record + (Packet_Blocks - 1) || head.Place != first_place ||
        tail.Place != first_place + (Packet_Blocks - 1))
        return false;
    if (Base.Ahead_Digests.size() < DvDif_Max_Places) Base.Ahead_Digests.assign(DvDif_Max_Places, 0);
    // Side by side in the window's array (its last entry where its first one's array goes on to: nearly every one);
    // else entry by entry (the array wraps).
    const Window_Record* const entries = &head;
    if (&tail == entries + (Packet_Blocks - 1)) {
        Hold_Packet(entries, first_place, packet.Timecode);
    } else {
        for (std::size_t j = 0; j < Packet_Blocks; ++j)
            Base.Ahead_Digests[first_place + j] = Window[first + j].Digest;
        if (packet.Timecode != DvDif_No_Timecode) Take_Ahead_Timecode(packet.Timecode);
    }
    Base.Ahead_Packets.push_back({head.Record, first_place, Packet_Blocks, packet.Timecode});
    Base.Ahead_Packet_Records += Packet_Blocks;
    return true;
}

// In loops of fixed length (a packet).
[[gnu::always_inline]] inline void DvDif_Placement::Fill_Packet(const Window_Record* entries, std::uint32_t first_place,
                                                                std::uint32_t timecode, std::uint32_t& filled_count) {
    std::uint64_t* const to = Base.Digests.data() + first_place;
#pragma GCC unroll 8
    for (std::size_t j = 0; j < Packet_Blocks; ++j)
        to[j] = entries[j].Digest;
    std::memset(Base.Filled.data() + first_place, 1, Packet_Blocks);
    filled_count += Packet_Blocks;
    if (timecode != DvDif_No_Timecode) Run_Timecode(timecode);
}

[[gnu::always_inline]] inline void DvDif_Placement::Hold_Packet(const Window_Record* entries, std::uint32_t first_place,
                                                                std::uint32_t timecode) {
    std::uint64_t* const to = Base.Ahead_Digests.data() + first_place;
#pragma GCC unroll 8
    for (std::size_t j = 0; j < Packet_Blocks; ++j)
        to[j] = entries[j].Digest;
    if (timecode != DvDif_No_Timecode) Take_Ahead_Timecode(timecode);
}

// The packets held as packets made records of Ahead, after its own, as Commit_Turn would have held them (the time
// code they name given with each one's first block: it is the one its blocks name).
void DvDif_Placement::Unpack_Ahead_Packets() {
    if (Base.Ahead_Packets.empty()) return;
    for (const Committed::Held_Packet& packet : Base.Ahead_Packets)
        for (std::uint32_t j = 0; j < packet.Records; ++j)
            Base.Ahead.emplace_back().Set_Block(Base.Ahead_Digests[packet.Place + j], packet.Record + j,
                                                packet.Place + j, j == 0 ? packet.Timecode : DvDif_No_Timecode, 0, 0,
                                                0);
    Base.Ahead_Packets.clear();
    Base.Ahead_Packet_Records = 0;
}

// The packets held as packets, decided as the frame they wait for opens, after Ahead's records (Open_Committed_Frame,
// which took their digests in with Ahead_Digests): a stretch each (with the one before where its records go on from
// it), their places filled in one pass, as those records' decisions would be made one by one.
void DvDif_Placement::Release_Ahead_Packets() {
    const Committed::Held_Packet* const packets = Base.Ahead_Packets.data();
    const std::size_t count = Base.Ahead_Packets.size();
    const std::uint32_t from = packets[0].Place;
    const std::uint32_t to = packets[count - 1].Place + packets[count - 1].Records;
    // Ahead's last record, where it is a block at the place before, numbered just before: its stretch goes on.
    const Window_Record& last = Base.Ahead.back();
    std::uint64_t goes_on =
        last.Count == 1 && Is_Placed_Kind(last.Type) && last.Place + 1 == from ? last.Record + 1 : ~std::uint64_t(0);
    // A decision a packet at most, made in place: the list grown once, then cut to those made.
    const std::size_t made = Decisions.size();
    Decisions.resize(made + count);
    DvDif_Decision* const first = Decisions.data() + made;
    DvDif_Decision* out = first;
    for (std::size_t k = 0; k < count; ++k) {
        const Committed::Held_Packet& packet = packets[k];
        if (packet.Record == goes_on)
            out[-1].Records += packet.Records; // the decision before (Ahead's last one, for the first packet)
        else
            Set_Stretch(*out++, packet.Record, packet.Place, packet.Records);
        goes_on = packet.Record + packet.Records;
        if (packet.Timecode != DvDif_No_Timecode) Run_Timecode(packet.Timecode);
    }
    Decisions.resize(made + static_cast<std::size_t>(out - first));
    std::uint8_t* const filled = Base.Filled.data();
    std::uint32_t filled_count = Base.Filled_Count;
    if (from >= Base.Max_End) {
        filled_count += to - from;
    } else {
        for (std::uint32_t place = from; place < to; ++place)
            filled_count += filled[place] ^ 1;
    }
    std::memset(filled + from, 1, to - from);
    Base.Filled_Count = filled_count;
    Base.Max_End = std::max(Base.Max_End, to);
    Base.Last_Was_Insert = false;
    Base.Ahead_Packets.clear();
    Base.Ahead_Packet_Records = 0;
}

// Records that count nowhere (a copy, bytes of no frame), window entries first to end: one decision for each stretch
// of them in a row (the two entries of a record split across a frame's end are two).
[[gnu::always_inline]] inline void DvDif_Placement::Decide_Nowhere(std::size_t first, std::size_t end,
                                                                   DvDif_Decision::Kind kind) {
    for (std::size_t k = first; k < end;) {
        std::size_t next = k + 1;
        while (next < end && Window[next].Record == Window[next - 1].Record + 1)
            ++next;
        DvDif_Decision& decision = Decisions.emplace_back();
        decision.Type = kind;
        decision.Record = Window[k].Record;
        decision.Frame = Base.Frame;
        decision.Count = Window[k].Count;
        decision.Records = static_cast<std::uint32_t>(next - k);
        k = next;
    }
}

// The committed fragment's records leave the window (they are the window's first ones, count entries with those
// before them).
[[gnu::always_inline]] inline void DvDif_Placement::Let_Go_Committed(std::size_t count) {
    Window.erase_front(count);
    Entry_Base += count;
    Decided_Until = Window.empty() ? Record_Count : Window.front().Record;
}

// Commit_Fragment's bytes put in, apart from its other actions: each short run of a capture going back after a whole
// frame is committed so (thousands a stream), and a function of its own saves and reloads fewer registers than the
// whole commit does. The fragment's fields are read once: it may be the list's own, which every store here might
// change as far as the compiler knows.
void DvDif_Placement::Commit_Insert(const Fragment& fragment) {
    ++Base_Version;
    const Fragment::Kind type = fragment.Type;
    const bool placed = type == Fragment::Kind::Placed;
    const std::uint32_t first_place = fragment.First_Place, places = fragment.Places, timecode = fragment.Timecode;
    const std::size_t first = fragment.First_Record - Entry_Base;
    const std::size_t end = first + fragment.Records;
    const std::uint32_t junk_from =
        type == Fragment::Kind::Junk && !Base.Last_Was_Insert && Base.Frame_Exists && Base.In_Order ? Base.Next_Place
                                                                                                    : DvDif_No_Place;
    const std::uint32_t junk_before = Base.Junk_From, noise_before = Base.Noise_End;
    const bool long_before = Base.Junk_Long;
    Base.Junk_From = junk_from;
    Base.Junk_Long = junk_from != DvDif_No_Place && places >= Noise_Bytes;
    Base.Noise_End = DvDif_No_Place;
    // Bytes of no block left where a run stopped, marked as Commit_Fragment marks them.
    const bool junk_mark = Base.Junk_Mark;
    Base.Junk_Mark = false;
    Decide_Nowhere(first, end, DvDif_Decision::Kind::None);
    if (Base.Frame_Exists) {
        if (Base.Filled_Count >= Places_Per_Frame) {
            // After a whole frame: the next frame's first blocks tell which frame the bytes mark.
            if (!Base.Mark_Next) Base.Mark_Next_Gap = true;
            Base.Mark_Next = true;
            if (placed) {
                const Window_Record& block = Window[first];
                Base.Mark_Next_Block = true;
                Base.Mark_Next_Place = block.Place;
                Base.Mark_Next_Digest = block.Digest;
            }
        } else if (junk_from != DvDif_No_Place) {
            Base.Junk_Mark = true;
        } else {
            Emit_Mark(Base.Frame);
        }
    }
    const bool last_was_insert = Base.Last_Was_Insert;
    const bool goes_on = Insert_Goes_On(last_was_insert, placed && timecode == DvDif_No_Timecode, first_place, places,
                                        Base.Insert_Places);
    // As a reading weighs it: bytes that go on the insertion keep the place where it began.
    const bool noise = placed && !goes_on && last_was_insert && Noise_Goes_On(junk_before, long_before, places);
    if (last_was_insert && long_before && !(placed && !goes_on && !noise)) {
        Base.Junk_From = junk_before;
        Base.Junk_Long = true;
        Base.Noise_End = noise ? first_place + places : noise_before;
    }
    Base.Last_Was_Insert = true;
    Base.In_Order = false;
    if (placed)
        Base.Passed_Timecode =
            Passing(Base.Passed_Timecode, timecode,
                    Base.Open_Timecode != DvDif_No_Timecode ? Base.Open_Timecode : Base.Last_Timecode);
    if (junk_mark && Base.Frame_Exists) Emit_Mark(Base.Frame);
    Let_Go_Committed(end);
}

void DvDif_Placement::Commit_Fragment(const Fragment& fragment, Action action, std::uint32_t copied, bool put_in,
                                      std::uint32_t tail, bool tail_put_in) {
    if (action == Action::Insert) {
        Commit_Insert(fragment);
        return;
    }
    ++Base_Version;
    const std::size_t first = fragment.First_Record - Entry_Base;
    const auto decide_all = [&](DvDif_Decision::Kind kind) { Decide_Nowhere(first, first + fragment.Records, kind); };
    Base.Junk_From = DvDif_No_Place;
    Base.Junk_Long = false;
    Base.Noise_End = DvDif_No_Place;
    // Bytes of no block where a run stopped in a frame not yet whole are what a loss left of a block: they mark that
    // block's frame, the one the next run goes on in, or the next one when the loss ran across its start (the next
    // run begins past its first place); a run that begins the next frame leaves them the frame before's.
    bool junk_mark = Base.Junk_Mark;
    Base.Junk_Mark = false;
    if (junk_mark && action == Action::New_Frame && fragment.First_Place == 0) {
        Emit_Mark(Base.Frame);
        junk_mark = false;
    }
    switch (action) {
    case Action::Insert:
        break; // Commit_Insert's
    case Action::Copy:
        decide_all(DvDif_Decision::Kind::Copy);
        if (Base.Frame_Exists && fragment.First_Place >= Base.Max_End &&
            fragment.First_Place + fragment.Places < Places_Per_Frame)
            Base.Copy_Ahead_End = std::max(Base.Copy_Ahead_End, fragment.First_Place + fragment.Places);
        Emit_Mark(Base.Frame);
        Base.In_Order = false;
        Base.Last_Was_Insert = false;
        break;
    case Action::Early: {
        // Held for the next frame: it marks the frame it was delivered in and its own. Past the place the open
        // frame has reached, the fragment goes on in it. Packets held as packets are made records first.
        Unpack_Ahead_Packets();
        const std::uint32_t split = std::min(fragment.First_Place + fragment.Places, Base.Max_End);
        const std::size_t end = first + fragment.Records;
        for (std::size_t k = first; k < end;) {
            if (Window[k].Place >= split) {
                Commit_Record(Window[k].Record, Window[k], Window[k].Place);
                ++k;
                continue;
            }
            // The entries held from it on that lie side by side in the window's array go in with one copy.
            const Window_Record* const entries = &Window[k];
            const std::size_t side_by_side = std::min(end - k, Window.contiguous(k));
            std::size_t held = 0;
            for (; held < side_by_side && entries[held].Place < split; ++held) {
                const Window_Record& record = entries[held];
                if (!Is_Placed_Kind(record.Type) || record.Timecode == DvDif_No_Timecode) continue;
                Take_Ahead_Timecode(record.Timecode);
            }
            Base.Ahead.insert(Base.Ahead.end(), entries, entries + held);
            k += held;
        }
        Hold_Ahead_Run(fragment.First_Place, split - fragment.First_Place);
        Base.In_Order = split < fragment.First_Place + fragment.Places;
        if (Base.In_Order) {
            Base.Runs.emplace_back(split, fragment.First_Place + fragment.Places - split);
            Base.Next_Place = fragment.First_Place + fragment.Places;
        }
        break;
    }
    case Action::In_Place: {
        std::uint32_t place = Base.Max_End;
        if (place >= Places_Per_Frame) { // the next frame's first block, its ID damaged
            Open_Committed_Frame();
            Base.Runs.emplace_back(0, fragment.Places);
            place = 0;
        }
        for (std::size_t k = first; k < first + fragment.Records; ++k) {
            // Blocks whose IDs name other places count at these as blocks of no place (a DIF sequence header
            // counts as a damaged header).
            Window_Record record = Window[k];
            const bool damaged = Is_Placed_Kind(record.Type) && record.In_Sequence != 0;
            if (damaged) {
                record.Type = DvDif_Record::Kind::Bad;
                record.Timecode = DvDif_No_Timecode;
            }
            Commit_Record(record.Record, record, place);
            Decisions.back().Damaged = damaged;
            place += record.Count;
        }
        Base.In_Order = true;
        Base.Next_Place = place;
        break;
    }
    case Action::Fill:
    case Action::New_Frame: {
        if (action == Action::New_Frame) {
            const Window_Record& opening = Window[first];
            Open_Frame_With(fragment.First_Place, fragment.First_Place + fragment.Places,
                            Is_Placed_Kind(opening.Type), opening.Place, opening.Digest);
        }
        const bool displaced = fragment.First_Place + copied < Base.Max_End;
        if (copied || displaced || tail) Emit_Mark(Base.Frame);
        const std::uint32_t tail_from = fragment.First_Place + fragment.Places - tail;
        Base.Runs.emplace_back(fragment.First_Place + copied, fragment.Places - copied - tail);
        const std::size_t end = first + fragment.Records;
        const std::size_t told_end = first + fragment.Told;
        for (std::size_t k = first; k < end;) {
            const Window_Record& record = Window[k];
            const bool in_tail = tail && record.Place >= tail_from;
            if (record.Place < fragment.First_Place + copied || in_tail) {
                DvDif_Decision decision;
                decision.Type = (in_tail ? tail_put_in : put_in) ? DvDif_Decision::Kind::None
                                                                 : DvDif_Decision::Kind::Copy;
                decision.Record = record.Record;
                decision.Frame = Base.Frame;
                decision.Count = record.Count;
                Decisions.push_back(decision);
                ++k;
                continue;
            }
            if (record.Count != 1 || !Is_Placed_Kind(record.Type) || record.Place >= DvDif_Max_Places) {
                Commit_Record(record.Record, record, record.Place);
                ++k;
                continue;
            }
            // The blocks in order from it, before the tail: one decision (none for those decided as they came).
            std::size_t stop = end;
            if (tail && tail_from > record.Place) stop = std::min<std::size_t>(end, k + (tail_from - record.Place));
            if (k < told_end) {
                if (k == first && !copied && !tail && fragment.Told == fragment.Records && Base.Frame_Exists) {
                    // The whole fragment: its digests are at their places already, its time codes its own.
                    const std::uint32_t from = fragment.First_Place, to = from + fragment.Told;
                    std::uint32_t filled = 0;
                    for (std::uint32_t p = from; p < to; ++p)
                        filled += Base.Filled[p];
                    Base.Filled_Count += to - from - filled;
                    std::memset(Base.Filled.data() + from, 1, to - from);
                    Base.Max_End = std::max(Base.Max_End, to);
                    if (fragment.Timecode != DvDif_No_Timecode) {
                        Run_Timecode(fragment.Timecode);
                        if (fragment.Timecode_Conflict) Base.Open_Timecode_Conflict = true;
                    }
                    Base.Last_Was_Insert = false;
                    k = told_end;
                    continue;
                }
                k = Commit_Stretch(k, std::min(stop, told_end), true);
                continue;
            }
            k = Commit_Stretch(k, stop);
        }
        // After blocks at places filled already, the next place in order is no place to fill.
        Base.In_Order = tail == 0;
        Base.Next_Place = fragment.First_Place + fragment.Places;
        break;
    }
    }
    if (junk_mark && Base.Frame_Exists) Emit_Mark(Base.Frame);
    Let_Go_Committed(first + fragment.Records);
}

// The committed state in which Commit_Turn may commit a packet: an open frame, no bytes of no block before it.
bool DvDif_Placement::Turns_Commit_Plain() const {
    return Base.Frame_Exists && !Base.Junk_Mark && !Base.Junk_Long && Base.Junk_From == DvDif_No_Place &&
           Base.Noise_End == DvDif_No_Place;
}

// A packet taken in turn, committed as Commit_Fragment commits it (a fill of the open frame from the place it reached,
// or the next frame's blocks delivered early at places the open frame has filled) where nothing else Commit_Fragment
// weighs applies: no bytes of no block before it (Turns_Commit_Plain, which the caller asks), no record of it decided
// as it came (the caller asks that of a fragment). A pair's end commits some hundreds of them. False where it is not
// such a packet: Commit_Fragment takes it. Inline in that loop.
[[gnu::always_inline]] inline bool DvDif_Placement::Commit_Turn(const Turn_Packet& packet, std::size_t& let_go) {
    const Action action = packet.Taken;
    const std::uint32_t first_place = packet.First_Place;
    const std::uint32_t end_place = first_place + Packet_Blocks;
    if ((action != Action::Fill && action != Action::Early) || (action == Action::Early && end_place > Base.Max_End))
        return false;
    // Decided up to the entries let go of, as letting them go would have left it: read only by a mark made for the
    // open frame (Emit_Mark), before it is marked.
    if (let_go && Last_Mark != Base.Frame)
        Decided_Until = let_go < Window.size() ? Window[let_go].Record : Record_Count;
    ++Base_Version;
    const std::size_t first = packet.First_Record - Entry_Base;
    const std::size_t end = first + Packet_Blocks;
    if (action == Action::Fill) {
        if (first_place < Base.Max_End) Emit_Mark(Base.Frame);
        Base.Runs.emplace_back(first_place, Packet_Blocks);
        // Its records are plain blocks (Turn_Action found them so, or Push took them so while packets were taken in
        // turn) at its places in order: where they lie side by side in the window's array, numbered in a row as far
        // as its last one, they are one stretch, committed as Commit_Stretch commits it without asking that of each.
        // Side by side: its last entry is where its first one's array goes on to (the window's array wraps).
        const Window_Record* const entries = &Window[first];
        if (&Window[end - 1] == entries + (Packet_Blocks - 1) &&
            entries[Packet_Blocks - 1].Record == entries[0].Record + (Packet_Blocks - 1) &&
            entries[Packet_Blocks - 1].Place == end_place - 1 && entries[0].Place == first_place &&
            end_place <= DvDif_Max_Places) {
            std::uint8_t* const filled = Base.Filled.data();
            std::uint64_t* const digests = Base.Digests.data();
            std::uint32_t filled_count = Base.Filled_Count;
            if (first_place >= Base.Max_End) {
                // Past the places filled (none past Max_End is), each one is empty; the time code its blocks
                // name is the packet's.
                Fill_Packet(entries, first_place, packet.Timecode, filled_count);
            } else {
                for (std::size_t j = 0; j < Packet_Blocks; ++j) {
                    const Window_Record& record = entries[j];
                    const std::uint32_t place = first_place + static_cast<std::uint32_t>(j);
                    filled_count += filled[place] ^ 1;
                    filled[place] = 1;
                    digests[place] = record.Digest;
                    if (record.Timecode != DvDif_No_Timecode) Run_Timecode(record.Timecode);
                }
            }
            Base.Filled_Count = filled_count;
            Base.Max_End = std::max(Base.Max_End, end_place);
            Base.Last_Was_Insert = false;
            DvDif_Decision decision;
            Set_Stretch(decision, entries[0].Record, first_place, Packet_Blocks);
            Decisions.push_back(decision);
        } else {
            for (std::size_t k = first; k < end;) {
                const Window_Record& record = Window[k];
                if (record.Count != 1 || !Is_Placed_Kind(record.Type) || record.Place >= DvDif_Max_Places) {
                    Commit_Record(record.Record, record, record.Place);
                    ++k;
                    continue;
                }
                k = Commit_Stretch(k, end);
            }
        }
        Base.In_Order = true;
        Base.Next_Place = end_place;
    } else if (!Hold_Ahead_Packet(packet)) {
        // Every record of it held: the entries that lie side by side in the window's array go in with one copy. The
        // time code its blocks name is the packet's: its records are not read for it. Packets held as packets before
        // it are made records first (Ahead stays in delivery order).
        Unpack_Ahead_Packets();
        if (packet.Timecode != DvDif_No_Timecode) Take_Ahead_Timecode(packet.Timecode);
        for (std::size_t k = first; k < end;) {
            const Window_Record* const entries = &Window[k];
            const std::size_t side_by_side = std::min(end - k, Window.contiguous(k));
            Base.Ahead.insert(Base.Ahead.end(), entries, entries + side_by_side);
            k += side_by_side;
        }
        Hold_Ahead_Run(first_place, Packet_Blocks);
        Base.In_Order = false;
    } else {
        Hold_Ahead_Run(first_place, Packet_Blocks);
        Base.In_Order = false;
    }
    // Its entries are let go of by the caller (the window's front, Entry_Base and Decided_Until stay meanwhile).
    let_go = end;
    return true;
}

// Packets kept as packets from the from-th on, committed as Commit_Turn commits each (the caller asks
// Turns_Commit_Plain), in one pass while each is the open frame's next packet past every place filled (a fill) or
// the next frame's next packet at places the open frame has filled, after every place held (held as a packet), its
// blocks side by side in the window's array, and the open frame is marked already (no mark is made): the decisions,
// the runs and the held packets grown once and written in place, the committed state's counts and ends kept at hand
// and written once. Answers the packet it stopped at (end, or one Commit_Turn takes).
std::size_t DvDif_Placement::Commit_Turn_Packets(std::size_t from, std::size_t end, std::size_t& let_go) {
    if (from == end || Last_Mark != Base.Frame || !Base.Frame_Exists || Base.Ahead.empty() ||
        Base.Ahead_Runs.size() != 1)
        return from;
    if (Base.Ahead_Digests.size() < DvDif_Max_Places) Base.Ahead_Digests.assign(DvDif_Max_Places, 0);
    // Grown by as many slots as there are fills (a decision and a run each) and packets held (one each) among them,
    // at most; cut to those written after.
    std::size_t fill_count = 0;
    for (std::size_t k = from; k < end; ++k)
        fill_count += Turn_Packets[k].Taken == Action::Fill;
    const std::size_t decisions = Decisions.size(), runs = Base.Runs.size(), held = Base.Ahead_Packets.size();
    Decisions.resize(decisions + fill_count);
    Base.Runs.resize(runs + fill_count);
    Base.Ahead_Packets.resize(held + (end - from - fill_count));
    DvDif_Decision* decision = Decisions.data() + decisions;
    std::pair<std::uint32_t, std::uint32_t>* run = Base.Runs.data() + runs;
    Committed::Held_Packet* hold = Base.Ahead_Packets.data() + held;
    std::uint32_t max_end = Base.Max_End, filled_count = Base.Filled_Count;
    std::pair<std::uint32_t, std::uint32_t>& ahead_run = Base.Ahead_Runs.front();
    std::uint32_t ahead_end = ahead_run.first + ahead_run.second;
    const std::uint32_t ahead_last = Base.Ahead.back().Place; // Ahead's records stay as they are meanwhile
    bool filled_last = false;
    std::size_t k = from;
    for (; k < end; ++k) {
        const Turn_Packet& packet = Turn_Packets[k];
        const std::uint32_t first_place = packet.First_Place, end_place = first_place + Packet_Blocks;
        // As Commit_Turn asks it of a fill (and Hold_Ahead_Packet, for its short way, of a packet held).
        const std::size_t first = packet.First_Record - Entry_Base;
        const Window_Record* const entries = &Window[first];
        if (&Window[first + Packet_Blocks - 1] != entries + (Packet_Blocks - 1) ||
            entries[Packet_Blocks - 1].Record != entries[0].Record + (Packet_Blocks - 1) ||
            entries[0].Place != first_place || entries[Packet_Blocks - 1].Place != end_place - 1 ||
            end_place > DvDif_Max_Places)
            break;
        if (packet.Taken == Action::Fill) {
            if (first_place < max_end) break;
            Fill_Packet(entries, first_place, packet.Timecode, filled_count);
            max_end = end_place;
            *run++ = {first_place, Packet_Blocks};
            Set_Stretch(*decision++, entries[0].Record, first_place, Packet_Blocks);
            filled_last = true;
        } else {
            if (packet.Taken != Action::Early || end_place > max_end || first_place != ahead_end ||
                ahead_last >= first_place)
                break;
            Hold_Packet(entries, first_place, packet.Timecode);
            *hold++ = {entries[0].Record, first_place, Packet_Blocks, packet.Timecode};
            ahead_end = end_place;
            filled_last = false;
        }
        let_go = first + Packet_Blocks;
    }
    const std::size_t fills = static_cast<std::size_t>(run - (Base.Runs.data() + runs));
    const std::size_t held_now = static_cast<std::size_t>(hold - Base.Ahead_Packets.data());
    Decisions.resize(decisions + fills);
    Base.Runs.resize(runs + fills);
    Base.Ahead_Packets.resize(held_now);
    if (k == from) return from;
    Base_Version += k - from;
    Base.Filled_Count = filled_count;
    Base.Max_End = max_end;
    Base.Last_Was_Insert = false;
    if (held_now != held) {
        ahead_run.second = ahead_end - ahead_run.first;
        Base.Ahead_Packet_Records += static_cast<std::uint32_t>((held_now - held) * Packet_Blocks);
        Base.Mark_Next = true;
        Base.Mark_Next_Gap = false;
    }
    // After the last packet: in order where it was a fill; the place after the last fill (max_end) goes on.
    Base.In_Order = filled_last;
    if (fills) Base.Next_Place = max_end;
    return k;
}

void DvDif_Placement::Finish(bool end_frame) {
    Last_Mark = ~std::uint64_t(0);
    if (Taking_Turns) Give_Back_Turns();
    // Every place of the kept frame filled, the last run ends with the bytes as surely as where a record after it
    // goes elsewhere: the frame is taken whole on the same terms.
    if (Kept_Count && Hold_From == No_Hold && Kept_Places >= Places_Per_Frame && Kept_Timecode_Follows() &&
        Kept_Fills_Cheapest())
        Take_Kept_Whole();
    else
        Give_Back_Kept();
    Repeat_Count = 0;
    Hold_From = No_Hold;
    After_System_End = false;
    if (Pending_Wild) Close_Fragment(Window.size());
    Fragment_Open = false;
    if (!Fragments.empty()) Evaluate(true);
    Readings_At_Step = No_Step_Readings;
    Readings.clear();
    if (!Base.Ahead.empty()) Open_Committed_Frame(); // the next frame's early blocks: the last frame
    if (Base.Mark_Next && Base.Frame_Exists) Emit_Mark(Base.Frame); // bytes of no frame after the last one
    Base.Mark_Next = false;
    Base.Mark_Next_Block = false;
    Base.Mark_Next_Gap = false;
    Base.In_Order = false;
    Base.Last_Was_Insert = false;
    if (Base.Junk_Mark && Base.Frame_Exists) Emit_Mark(Base.Frame);
    Base.Junk_Mark = false;
    Base.Junk_From = DvDif_No_Place;
    Base.Noise_End = DvDif_No_Place;
    Base.Junk_Long = false;
    if (end_frame && Base.Frame_Exists) {
        Base.Frame_Exists = false;
        ++Base.Frame;
    }
    // What follows does not go on from what came before: its first frame starts as a stream does.
    Base.Leading_Free = true;
    Base.Stream_Start = true;
    Base.After_Last_First = false;
    Entry_Base += Window.size();
    Window.clear();
    Fragments.clear();
    Decided_Until = Record_Count;
}

} // namespace orbicle
