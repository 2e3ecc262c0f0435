// The DV error analysis: the per-buffer scan of raw DIF blocks, the per-frame report with its three event records,
// and the end-of-stream summary that fills the "Errors_Stats" fields.
//
// The analysis lives inside the DV parser. It reads and writes a few fields of the parser's DIF header state
// (DvDif_Header_State, shared by reference) and reaches the parser framework only through DvDif_Analysis_Host,
// whose operations are called once per buffer or per frame, never per block.
#pragma once

#include "WideString.h"
#include "parsers/dv/DvDif_Placement.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace orbicle {

// Fields of the DV parser's DIF state that the analysis reads or writes (IEC 61834-2 header and pack values).
struct DvDif_Header_State {
    bool DSF = false;               // DIF sequence flag of the header block: false 525/60, true 625/50
    std::uint8_t APT = 255;         // track application ID of the header block
    std::uint8_t AP3 = 255;         // subcode application ID, from the first SSYB of channel 0
    std::uint8_t DISP = 255;        // aspect ratio of the VAUX source control pack
    bool Two_Channels_Seen = false; // a block of the second channel (FSC 1) was seen
    bool FSP_Zero_Seen = false;     // a block with FSP 0 was seen (100 Mbit/s family)
    std::uint8_t Video_STYPE = 255; // signal type of the VAUX source pack; 255 none
    bool System_Is_50 = false;      // 50/60 bit of the VAUX source pack
    std::uint8_t Previous_SCT = 4;  // section type of the last recorded block (block-order check)
    std::uint8_t Previous_Dseq = 0; // DIF sequence of the previous block (block-order check)
    bool FSC = false;               // of the block being parsed
    bool FSP = false;
    // Whether any frame reported by the analysis had two channels or FSP 0: the two flags above restart with
    // every frame while the analysis runs, the stream description and seeking need the stream's family.
    bool Two_Channels_In_Stream = false;
    bool FSP_Zero_In_Stream = false;
};

// Arbitrary bits of the video blocks of one frame.
struct DvDif_Arb_Tally {
    std::array<std::uint64_t, 16> Histogram{};
    std::uint8_t Value = 15; // 15: none
    bool Inconsistent = false;
    bool Known = false;
};

struct DvDif_Timecode_Record {
    std::uint8_t Frames = 255; // 255: no value
    std::uint8_t Seconds = 255;
    std::uint8_t Minutes = 255;
    std::uint8_t Hours = 255;
    bool Drop_Frame = false;
    bool Incoherent = false;
    bool Known = false;
};

struct DvDif_Recorded_Date {
    std::uint8_t Day = 0;
    std::uint8_t Month = 0;
    std::uint8_t Year = 0; // two digits
    bool Incoherent = false;
    bool Known = false;
};

struct DvDif_Recorded_Time {
    std::uint8_t Frames = 255; // 45: the frame field carries no value
    std::uint8_t Seconds = 255;
    std::uint8_t Minutes = 255;
    std::uint8_t Hours = 255;
    bool Incoherent = false;
    bool Known = false;
};

struct DvDif_Track_Candidate {
    std::int32_t Value;
    std::int32_t Weight;
};

// Votes for the absolute track number of a frame's first track (subcode ABST of IEC 61834-4).
struct DvDif_Track_Tally {
    // List 0: track number minus DIF sequence index; list 1: that minus ceil(index / 2). Descending Value order.
    std::array<std::vector<DvDif_Track_Candidate>, 2> Candidates;
    std::vector<std::int32_t> Seen_Tracks; // ascending, distinct
};

// Erroneous audio blocks of one channel and DIF sequence in one frame.
struct DvDif_Audio_Error_Record {
    std::uint64_t Count = 0;
    std::vector<std::uint16_t> Values; // distinct sample values, ascending
};

// Frames of a container track whose presentation times are irregular ("stts fluctuation").
struct Container_Frame_Range {
    std::uint64_t First = 0;
    std::uint64_t End = 0; // exclusive
    std::uint32_t Sample_Duration = 0;
};

// A boundary text of a range: a time code, a recorded date or time, or an absolute time; ASCII, at most 15
// characters (more are dropped). Held in place, so that a tape whose time code breaks at every frame keeps its
// ranges small.
class Range_Text {
public:
    static constexpr std::size_t Capacity = 15;

    Range_Text& operator=(const vosk::WideString& text) {
        Length = static_cast<std::uint8_t>(std::min(text.size(), Capacity));
        for (std::size_t i = 0; i < Length; ++i)
            Chars[i] = static_cast<char>(text[i] < 0x80 ? text[i] : u'?');
        return *this;
    }
    bool empty() const { return Length == 0; }
    std::size_t size() const { return Length; }
    const char* data() const { return Chars.data(); }

private:
    std::array<char, Capacity> Chars{};
    std::uint8_t Length = 0;
};

// A stretch of frames whose time code and recorded date/time run on without a break.
struct Discontinuity_Range {
    std::uint64_t Start_Frame = 0;
    Range_Text Start_Time_Text;
    Range_Text Start_Timecode_Text;
    Range_Text Start_Date_Text;
    std::uint64_t End_Frame = 0; // exclusive
    Range_Text End_Time_Text;
    Range_Text End_Timecode_Text;
    Range_Text End_Date_Text;
};

// Block positions of a frame that the block map records; 60 DIF sequences of 150 blocks would need 9000, but no
// DV family puts more than 7200 blocks (576000 bytes) in a frame's first two channels.
inline constexpr std::size_t DvDif_Block_Status_Size = 7200;
// Candidates and seen track numbers kept per frame; a frame holds at most 48 track-number copies, so the cap only
// bounds frames made of damaged or foreign data (no header block for a long time).
inline constexpr std::size_t DvDif_Track_Tally_Limit = 1024;
// Speed bytes kept per frame: an extra-data item holds at most 255 of them.
inline constexpr std::size_t DvDif_Speed_Bytes_Limit = 255;
// Bytes of a new buffer joined behind the bytes the block reader kept from the one before: more than it ever needs
// to see past a unit to decide it.
inline constexpr std::uint64_t DvDif_Join_Bytes = 4096;
// The bytes of the stream's start kept until its first frame start is found (a file that begins inside its first
// frame): one frame of the largest family, and the first blocks of the frame that follows it.
inline constexpr std::uint64_t DvDif_Pre_Frame_Bytes = 4 * 12 * 150 * 80 + 8 * 80;

// The channels of a frame of a signal type (STYPE of the VAUX source pack; SMPTE 314M, 370M: one at 25 Mbit/s, two
// at 50 Mbit/s and for 720-line DVCPRO HD, four for 1080-line), or 0 when the type does not say.
inline std::uint8_t DvDif_Channels_Of_Signal_Type(std::uint8_t stype) {
    switch (stype) {
    case 0x00: // 25 Mbit/s
    case 0x01:
        return 1;
    case 0x04: // 50 Mbit/s
    case 0x05:
    case 0x18: // 720p
    case 0x19:
        return 2;
    case 0x14: // 1080i, 1035i
    case 0x15:
        return 4;
    default:
        return 0;
    }
}

// The unit the reader holds while it waits for the next one (which may run into it), with its bytes once the buffer
// they were in is gone.
struct DvDif_Held_Record {
    DvDif_Record Record;
    std::uint64_t File_Offset = 0;
    std::array<std::uint8_t, 80> Bytes{};
};

// A record the placement has not decided yet, with what the tally will need of it. A stretch in doubt may hold a few
// frames' records (up to the placement's caps), so the entry is small: of the record, the fields the tally reads;
// of its bytes, a video block's first four (its arbitrary bits and STA, IEC 61834-2, all its counts need), any other
// block's whole (the header's values, packs, audio error words), kept apart in order (one block in ten of a DIF
// sequence). The queue writes every field it reads (no initialisers: a slot is written only once taken).
struct DvDif_Undecided_Record {
    std::uint64_t File_Offset;
    std::uint32_t Block; // the whole blocks kept before it, modulo 2^32 (Whole: its bytes' number among them)
    std::array<std::uint8_t, 4> Head;
    DvDif_Record::Kind Type;
    std::uint8_t Channel;
    std::uint8_t Sequence;
    std::uint8_t In_Sequence;
    // Damaged_Header, Shifted, Whole, kept aside, a video block's record (a block of a DIF sequence's body, which the
    // tally counts straight from Head): bits 0, 1, 2, 3, 4
    std::uint8_t Flags;
    bool Whole() const { return (Flags & 4) != 0; }
    // The record as the tally reads it (the fields it does not read as a record's default).
    DvDif_Record Tallied() const;
};

// The records pushed to the placement from the first one it holds undecided on, oldest first, and the bytes of those
// that need them whole. Every record pushed while one is kept is kept (the placement numbers them one after the
// other: a record placed at once in order, which takes a number without being pushed, comes only when none is in
// doubt), so that a record is found by its number; but for the blocks in order that the placement decides as they
// come while records before them stay in doubt (Told_Run_Start), which are no records: the records before them are
// kept aside (Skip_To), the queue going on after them.
class DvDif_Undecided_Queue {
public:
    bool empty() const { return Main.Records.empty() && Aside.Records.empty(); }
    std::size_t size() const { return Main.Records.size() + Aside.Records.size(); }
    // A record pushed, numbered index, of a block's bytes (null: none, a record of no block). A number that does not
    // follow the last one kept begins the queue anew (the records kept aside stay).
    void push_back(const DvDif_Record& record, std::uint64_t index, std::uint64_t file_offset,
                   const std::uint8_t* bytes);
    // As push_back, the record numbered after the last one pushed (a run pushed straight in, after its first).
    void Push_Next(const DvDif_Record& record, std::uint64_t file_offset, const std::uint8_t* bytes);
    // As Push_Next, for a block's record (Kind::Block) with no flag set, its bytes at hand.
    void Push_Next_Block(const DvDif_Record& record, std::uint64_t file_offset, const std::uint8_t* bytes);
    // As push_back, for such a record.
    void Push_Block(const DvDif_Record& record, std::uint64_t index, std::uint64_t file_offset,
                    const std::uint8_t* bytes);
    // The record numbered index is pushed next, by Push_Next_Block or Push_Next: as push_back begins.
    void Go_On_At(std::uint64_t index) { Main.Go_On_At(index); }
    // As Push_Next_Block for the records of count units one after another in the file from file_offset, the first
    // the next block after before (the record pushed last), each the next block after the one before it.
    void Push_Next_Blocks(const DvDif_Record& before, std::size_t count, std::uint64_t file_offset,
                          const std::uint8_t* units);
    // The record numbered index, or null when it is not kept.
    const DvDif_Undecided_Record* Find(std::uint64_t index) const {
        if (const DvDif_Undecided_Record* const found = Main.Find(index)) return found;
        return Aside.Records.empty() ? nullptr : Aside.Find(index);
    }
    // The records numbered index on, up to count of them, that lie one after the other in one of the queue's arrays
    // (found as Find finds the first one): their number (0: the record numbered index is not kept) and the first.
    std::size_t Find_Stretch(std::uint64_t index, std::size_t count, const DvDif_Undecided_Record*& first) const;
    // The bytes the tally reads of a kept record: its first four for a video block, else its whole block (zeros for
    // a record of none, which the tally reads nothing of).
    const std::uint8_t* Bytes(const DvDif_Undecided_Record& record) const;
    // The records before the one numbered index are let go of.
    void Erase_Before(std::uint64_t index) {
        if (Main.Front_Index < index && !Main.Records.empty()) Main.Erase_Before(index);
        if (!Aside.Records.empty()) Aside.Erase_Before(index);
    }
    // The records from the one numbered decided on are decided, and those up to the one numbered index were decided
    // as they came, without a record: the records kept before decided are kept aside, and the queue goes on at
    // index.
    void Skip_To(std::uint64_t decided, std::uint64_t index);
    void clear() {
        Main.clear();
        Aside.clear();
    }

private:
    struct Ring {
        DvDif_Front_Queue<DvDif_Undecided_Record> Records;
        DvDif_Front_Queue<std::array<std::uint8_t, 80>> Blocks;
        std::uint64_t Blocks_Front = 0; // the number of the first of Blocks
        // The next block's number, modulo 2^32 (Blocks_Front and the blocks after it), at hand for every record pushed.
        std::uint32_t Blocks_End = 0;
        std::uint64_t Front_Index = 0;  // the first record's number
        const DvDif_Undecided_Record* Find(std::uint64_t index) const {
            return index >= Front_Index && index - Front_Index < Records.size()
                       ? &Records[static_cast<std::size_t>(index - Front_Index)]
                       : nullptr;
        }
        void Erase_Before(std::uint64_t index);
        void clear() {
            Records.clear();
            Blocks_Front += Blocks.size();
            Blocks.clear();
        }
        // The record numbered index is pushed next: the ring starts again where it would not go on in order.
        [[gnu::always_inline]] void Go_On_At(std::uint64_t index) {
            if (!Records.empty() && index != Front_Index + Records.size()) clear();
            if (Records.empty()) Front_Index = index;
        }
    };
    // A new slot of the ring with the record's file offset, kind and place and the number of the next block kept
    // whole; the rest is the caller's to write (the slot keeps what it held before).
    static DvDif_Undecided_Record& Push_Slot(Ring& ring, const DvDif_Record& record, std::uint64_t file_offset);
    // A block's bytes kept whole (the tally reads all of a block that is not of video).
    static void Keep_Whole(Ring& ring, const std::uint8_t* bytes);
    Ring Main;
    Ring Aside;
};

[[gnu::always_inline]] inline DvDif_Undecided_Record& DvDif_Undecided_Queue::Push_Slot(Ring& ring,
                                                                                     const DvDif_Record& record,
                                                                                     std::uint64_t file_offset) {
    DvDif_Undecided_Record& kept = ring.Records.emplace_back();
    kept.File_Offset = file_offset;
    kept.Block = ring.Blocks_End;
    // The kind and the place lie side by side in both, in the same order: one copy.
    static_assert(offsetof(DvDif_Record, Channel) == offsetof(DvDif_Record, Type) + 1 &&
                  offsetof(DvDif_Record, Sequence) == offsetof(DvDif_Record, Type) + 2 &&
                  offsetof(DvDif_Record, In_Sequence) == offsetof(DvDif_Record, Type) + 3 &&
                  offsetof(DvDif_Undecided_Record, Channel) == offsetof(DvDif_Undecided_Record, Type) + 1 &&
                  offsetof(DvDif_Undecided_Record, Sequence) == offsetof(DvDif_Undecided_Record, Type) + 2 &&
                  offsetof(DvDif_Undecided_Record, In_Sequence) == offsetof(DvDif_Undecided_Record, Type) + 3);
    std::memcpy(&kept.Type, &record.Type, 4);
    return kept;
}

[[gnu::always_inline]] inline void DvDif_Undecided_Queue::Keep_Whole(Ring& ring, const std::uint8_t* bytes) {
    ++ring.Blocks_End;
    std::array<std::uint8_t, 80>& block = ring.Blocks.emplace_back();
    std::memcpy(block.data(), bytes, block.size());
}

// Inline, and so in the reader's loop over a run pushed: every record in doubt comes through it, and a call there
// costs as much again as the record's own stores.
[[gnu::always_inline]] inline void DvDif_Undecided_Queue::push_back(const DvDif_Record& record, std::uint64_t index,
                                                                    std::uint64_t file_offset,
                                                                    const std::uint8_t* bytes) {
    Main.Go_On_At(index);
    Push_Next(record, file_offset, bytes);
}

[[gnu::always_inline]] inline void DvDif_Undecided_Queue::Push_Next(const DvDif_Record& record,
                                                                    std::uint64_t file_offset,
                                                                    const std::uint8_t* bytes) {
    Ring& ring = Main;
    DvDif_Undecided_Record& kept = Push_Slot(ring, record, file_offset);
    std::uint8_t flags = static_cast<std::uint8_t>((record.Damaged_Header ? 1 : 0) | (record.Shifted ? 2 : 0));
    if (!bytes) {
        kept.Head.fill(0);
    } else {
        std::memcpy(kept.Head.data(), bytes, kept.Head.size());
        if (((bytes[0] >> 5) & 7) != 4) { // not a video block
            flags |= 4;
            Keep_Whole(ring, bytes);
        } else if (record.Type == DvDif_Record::Kind::Block && record.In_Sequence) {
            flags |= 16;
        }
    }
    kept.Flags = flags;
}

[[gnu::always_inline]] inline void DvDif_Undecided_Queue::Push_Next_Block(const DvDif_Record& record,
                                                                          std::uint64_t file_offset,
                                                                          const std::uint8_t* bytes) {
    Ring& ring = Main;
    DvDif_Undecided_Record& kept = Push_Slot(ring, record, file_offset);
    std::memcpy(kept.Head.data(), bytes, kept.Head.size());
    if (((bytes[0] >> 5) & 7) != 4) { // not a video block
        kept.Flags = 4;
        Keep_Whole(ring, bytes);
    } else {
        kept.Flags = 16; // a video block's ID names no DIF sequence's header
    }
}

[[gnu::always_inline]] inline void DvDif_Undecided_Queue::Push_Block(const DvDif_Record& record, std::uint64_t index,
                                                                     std::uint64_t file_offset,
                                                                     const std::uint8_t* bytes) {
    Main.Go_On_At(index);
    Push_Next_Block(record, file_offset, bytes);
}

[[gnu::always_inline]] inline void DvDif_Undecided_Queue::Push_Next_Blocks(const DvDif_Record& before,
                                                                           std::size_t count, std::uint64_t file_offset,
                                                                           const std::uint8_t* units) {
    Ring& ring = Main;
    std::uint32_t blocks_end = ring.Blocks_End;
    // The kind and the place as one word (as Push_Next copies them): the place in its DIF sequence is its last byte.
    std::uint32_t kind;
    std::memcpy(&kind, &before.Type, 4);
    static_assert(std::endian::native == std::endian::little);
    ring.Records.append(count, [&](DvDif_Undecided_Record& kept, std::size_t k) {
        const std::uint8_t* const bytes = units + k * 80;
        kept.File_Offset = file_offset + k * 80;
        kept.Block = blocks_end;
        kind += 1u << 24;
        std::memcpy(&kept.Type, &kind, 4);
        std::memcpy(kept.Head.data(), bytes, kept.Head.size());
        if (((bytes[0] >> 5) & 7) != 4) { // not a video block
            kept.Flags = 4;
            ++blocks_end;
            std::array<std::uint8_t, 80>& block = ring.Blocks.emplace_back();
            std::memcpy(block.data(), bytes, block.size());
        } else {
            kept.Flags = 16; // a video block's ID names no DIF sequence's header
        }
    });
    ring.Blocks_End = blocks_end;
}

// Inline: it is asked once a stretch, which is often a packet's few records.
inline std::size_t DvDif_Undecided_Queue::Find_Stretch(std::uint64_t index, std::size_t count,
                                                      const DvDif_Undecided_Record*& first) const {
    const Ring* ring = &Main;
    if (!(index >= Main.Front_Index && index - Main.Front_Index < Main.Records.size())) {
        if (Aside.Records.empty() || !(index >= Aside.Front_Index && index - Aside.Front_Index < Aside.Records.size()))
            return 0;
        ring = &Aside;
        // Short of the queue's records, which Find looks at first.
        if (!Main.Records.empty() && Main.Front_Index > index)
            count = static_cast<std::size_t>(std::min<std::uint64_t>(count, Main.Front_Index - index));
    }
    const std::size_t k = static_cast<std::size_t>(index - ring->Front_Index);
    first = &ring->Records[k];
    return std::min(count, ring->Records.contiguous(k));
}

struct DvDif_Analysis_State {
    // ---- Switches and frame position ----
    bool Analysis_Enabled = false;
    bool Frame_Always_Complete = false;
    std::int64_t Frame_Start_Offset = -1;
    std::uint64_t Analysis_Frame_Number = 0;
    std::uint64_t Frame_Count_525_60 = 0;
    std::uint64_t Frame_Count_625_50 = 0;

    // ---- Block records: the units at the grid's positions (stream positions: bytes handed to the parser before) ----
    std::uint64_t Scan_End = ~std::uint64_t(0); // after the last byte the reader took; all ones: none yet
    bool Synced = false;           // the grid's positions are known: the next unit is at Unit_Position
    std::uint64_t Unit_Position = 0;
    std::uint64_t Search_From = 0; // not synced: where the search for two units in order goes on
    std::uint64_t Units_End = 0;   // after the last unit taken (a record, or null units counted)
    bool Holding = false;          // a unit whose record waits for the next one (it may run into it)
    DvDif_Held_Record Held;
    std::uint64_t Held_Position = 0;
    const std::uint8_t* Held_Bytes = nullptr; // the held unit's bytes (in the buffer, or Held.Bytes)
    // The room the placement gave a run that ended at the held unit, left for it (0: none), as Read_Pushed_Run
    // returns; good only until anything else is pushed.
    std::uint32_t Held_Run_Room = 0;
    std::uint32_t Null_Units = 0;  // null units in a row not yet given as a record
    // Not synced: the units at the lost grid's positions from Units_End to Gap_Next that the search passed, in runs
    // of null units (zero IDs) and of other units, so that a grid found again in place gives each its kind.
    std::uint64_t Gap_Next = 0;
    std::array<std::pair<bool, std::uint32_t>, 16> Gap_Runs{};
    std::uint8_t Gap_Run_Count = 0;
    std::uint64_t Null_Units_File_Offset = 0;
    bool Sequences_Known = false;  // the stream's system, from its first frame header
    // The signal of the stream's VAUX source packs (the 50/60 bit and STYPE) the placement is configured for, and a
    // different one seen since in one DIF sequence only (a second one confirms it: another capture joined).
    std::uint8_t Signal = 0xFF;
    std::uint8_t Signal_Candidate = 0xFF;
    std::uint8_t Signal_Candidate_Sequence = 0;
    std::uint8_t New_System_Channels = 0; // the channels of the next frame the tally opens, after a change
    // The channels of the frame in progress when another system's blocks went on in order into it: the old
    // system's, whatever the other system's VAUX blocks among them name (0: as its packs name).
    std::uint8_t Ended_System_Channels = 0;
    // The bytes before the parser was accepted (the stream's first frame may have begun before its first frame
    // start), taken once it is.
    std::vector<std::uint8_t> Pre_Frame;
    std::uint64_t Pre_Frame_Position = 0;
    std::uint64_t Pre_Frame_File_Offset = 0;
    std::vector<std::uint8_t> Carry; // bytes the reader must see again with the next ones
    std::uint64_t Carry_Position = 0;
    std::uint64_t Carry_File_Offset = 0;
    // Records the placement holds undecided, oldest first.
    DvDif_Undecided_Queue Undecided;
    DvDif_Decision In_Order_Decision; // the decision of a block placed in order, as the tally takes it

    // ---- The frame the tally counts ----
    bool Frame_Open = false; // a frame is in progress; the next frame or the end of the stream closes it
    std::uint64_t Tally_Frame = 0;
    std::uint64_t Marked_Frame = ~std::uint64_t(0); // a frame not opened yet that an event touched
    std::uint8_t Frame_Sequences = 12;      // DIF sequences per channel of the open frame (its header's DSF)
    std::uint8_t Frame_Channels = 1;        // channels the open frame reached (1 to 4)
    std::uint8_t Stream_Channels = 1;       // channels of the stream's frames: every place of each is the frame's

    // ---- Per-frame counters and flags ----
    std::uint16_t Channel0_Block_Count = 0;
    std::uint16_t Channel1_Block_Count = 0;
    std::uint64_t Null_Block_Count = 0;
    // Bytes that were not a whole number of blocks were lost or added in the frame (its blocks were found again
    // out of step): the frame is marked as incoherent even when every place was filled.
    bool Frame_Misaligned = false;
    // The frame's header block is damaged where its section type, DIF sequence and block number are not: its channel
    // bits (FSC, FSP) or its system bit (DSF) differ from what the frame's other blocks say.
    bool Frame_Damaged_Header = false;
    // Audio blocks of the frame that were there, per DIF channel and DIF sequence: bit n for DBN n.
    std::array<std::array<std::uint16_t, 16>, 4> Audio_Blocks_Seen{}; // per DIF channel (FSC, FSP)
    std::uint32_t Pack_Flags = 0;
    std::uint32_t Caption_Flags = 0;
    std::array<std::uint8_t, DvDif_Block_Status_Size> Block_Status{};
    // The vectors of the data model that are "created at first use" are fixed arrays with an existence flag, so
    // that a frame never allocates.
    bool STA_Histogram_Exists = false;
    std::array<std::uint64_t, 16> STA_Histogram{};
    std::array<std::uint64_t, 256> STA_By_Sequence{}; // exists with STA_Histogram
    bool Audio_Control_Seen = false;
    std::vector<std::uint8_t> Speed_Bytes;
    std::uint8_t Audio_Modes_Channels = 0; // channels of Audio_Modes that exist (0 to 2)
    std::array<std::array<std::uint8_t, 16>, 2> Audio_Modes{};
    std::uint8_t Audio_Errors_Channels = 0; // channels of Audio_Errors that exist (0 to 2)
    std::array<std::array<DvDif_Audio_Error_Record, 16>, 2> Audio_Errors;

    // ---- Values that persist from frame to frame ----
    std::uint8_t Audio_SMP = 255;
    std::uint8_t Audio_QU = 255;
    bool Audio_Is_50 = false;
    bool Rec_Start_Bit = false;
    bool Rec_End_Bit = false;
    std::uint32_t Audio_Channel_Mask = 0;
    bool STA_Totals_Exists = false;
    std::array<std::uint64_t, 16> STA_Totals{};

    DvDif_Arb_Tally Current_Arb;
    DvDif_Arb_Tally Previous_Arb;
    DvDif_Arb_Tally Reference_Arb;
    bool Arb_Ever_Nonzero = false;

    DvDif_Timecode_Record Current_Timecode;
    DvDif_Timecode_Record Previous_Timecode;
    DvDif_Timecode_Record Expected_Timecode;
    bool Timecode_Ever_Nonzero = false;
    std::uint8_t Timecode_Held = 0; // frames in a row that carried the last time code (up to 3)

    DvDif_Recorded_Date Current_Recorded_Date;
    DvDif_Recorded_Date Previous_Recorded_Date;
    DvDif_Recorded_Time Current_Recorded_Time;
    DvDif_Recorded_Time Previous_Recorded_Time;
    DvDif_Recorded_Time Expected_Recorded_Time;

    DvDif_Track_Tally Track_Tally;
    std::uint32_t Track_Word = 0x00FFFFFE;
    std::uint32_t Previous_Track_Word = 0x00FFFFFE;
    std::int32_t Previous_Last_Track = 0xFFFFFF; // none
    std::uint64_t Half_Step_Count = 0;
    std::uint64_t Three_Half_Step_Count = 0;

    // Set by a container for a DV track (QuickTime/MP4 "stts" irregularities).
    std::unique_ptr<std::vector<Container_Frame_Range>> Container_Frame_Ranges;
    std::uint64_t Container_Range_Cursor = 0;

    // ---- Whole-stream counters and texts ----
    std::uint64_t Frames_With_Video_Error = 0;
    std::array<std::uint64_t, 8> Frames_With_Audio_Error{}; // CH1-CH4; entries 4-7 stay 0
    std::uint64_t Frames_With_Timecode_Incoherency = 0;
    std::uint64_t Frames_With_Null_Blocks = 0;
    std::uint64_t Frames_With_Arb_Inconsistency = 0;
    std::uint64_t Frames_With_Stts_Fluctuation = 0;
    bool Audio_Error_Totals_Exists = false;
    std::array<std::array<std::uint64_t, 16>, 4> Audio_Error_Totals{};
    std::array<std::uint64_t, 10> Error_Column_Counts{}; // entries 1-6 used
    std::uint64_t Frames_With_Error = 0;
    std::uint64_t Frames_With_Error_Except_Arb = 0;
    bool Frame_Has_Error = false;
    vosk::WideString Current_Timecode_Text;
    vosk::WideString Previous_Timecode_Text;
    vosk::WideString Current_Date_Text;
    vosk::WideString Previous_Date_Text;
    vosk::WideString Current_Time_Text;
    vosk::WideString Previous_Time_Text;
    vosk::WideString Level_Text_03;
    vosk::WideString Level_Text_05;
    vosk::WideString Level_Text_09;
    vosk::WideString Level_Text_10;
    std::vector<Discontinuity_Range> Discontinuity_Ranges;
};

// The counters of the pieces of a sequence read so far (the track files of a composition, each read by an
// analysis of its own, one after the other): the summary of a piece is that of the whole sequence up to it.
struct DvDif_Sequence_Totals {
    DvDif_Analysis_State Sums; // the whole-stream counters, ranges and texts, ranges in the sequence's frame numbers
    std::uint64_t Frames = 0;
};

// What the analysis needs of the parser framework. The DV parser implements it; every operation is called at most
// a few times per buffer or per frame.
class DvDif_Analysis_Host {
public:
    virtual ~DvDif_Analysis_Host() = default;

    // The per-file option "File_DvDif_Analysis", read now.
    virtual bool Analysis_Option() const = 0;
    // Status word bits 0 (accepted) and 3 (finished).
    virtual bool Is_Accepted() const = 0;
    virtual bool Is_Finished() const = 0;
    // Accepts the parser (no name).
    virtual void Accept() = 0;
    // The framework's synchronisation step at the buffer offset (Find_Sync until synchronised, then Check_Sync);
    // may move the offset forward. False: wait for more data.
    virtual bool Synchronize(std::uint64_t& buffer_offset) = 0;
    virtual void Mark_Element_Waiting() = 0;
    virtual void Set_Progress(float fraction) = 0;
    // Sets the framework's frame PTS and DTS to pts and its duration (nanoseconds).
    virtual void Set_Frame_Times(std::int64_t pts, std::int64_t duration) = 0;
    // A closed-caption pack of a channel 0, FSP 1 VAUX block: element code 0x26500 + dseq, the four caption bytes
    // to the demux output (the frame times are already set).
    virtual void Emit_Caption_Demux(std::uint8_t dseq, const std::uint8_t* bytes, std::uint64_t size) = 0;
    virtual bool Has_Event_Callback() const = 0;
    // Zero-fills the record and writes the common head (records of 312 bytes or more) from the parser's state.
    virtual void Init_Event_Record(void* record, std::uint32_t code, std::uint64_t size) = 0;
    // Passes the record to the analysis's event sender with no parser key; with_source_name: with the source's
    // file name (a sub-parser's is its parent's), else with an empty name.
    virtual void Send_Event(void* record, std::uint64_t size, bool with_source_name) = 0;
    // Global_Config verbosity (0.5 by default).
    virtual float Verbosity() const = 0;
    // Creates Video stream 0 when the parser has no Video stream.
    virtual void Ensure_Video_Stream() = 0;
    // Fills a field of Video stream 0 by name (replacing) and gives it the options "N NT".
    virtual void Fill_Summary_Field(const char* name, const vosk::WideString& value) = 0;
    // The counters of the earlier pieces of the sequence the stream is a piece of; null when it is none.
    virtual DvDif_Sequence_Totals* Sequence_Totals() { return nullptr; }
    // Whether the analysis was told to stop before its input ended (an interruption of the process, a terminate
    // request): the frame in progress at the end was cut by the stop, not by the stream.
    virtual bool Is_Stopped() const { return false; }
};

// What the framework tells the scan about the buffer it holds.
struct DvDif_Scan_Buffer {
    const std::uint8_t* Data = nullptr;
    std::uint64_t Size = 0;
    std::uint64_t Offset = 0;              // buffer offset: in and out
    std::uint64_t File_Offset = 0;         // file offset of Data[0]
    std::uint64_t Stream_Bytes_Before = 0; // stream bytes before Data[0]
    std::uint64_t File_Size = ~std::uint64_t(0);
    std::uint64_t Demux_Frame_End = ~std::uint64_t(0); // stream position of a pending demux frame end, or none
    std::uint64_t Bytes_Before = 0; // bytes just before Data that may be read too (a view of a mapped file)
};

class DvDif_Analysis {
public:
    DvDif_Analysis(DvDif_Analysis_Host& host, DvDif_Header_State& dif);
    DvDif_Analysis(const DvDif_Analysis&) = delete;
    DvDif_Analysis& operator=(const DvDif_Analysis&) = delete;

    // Copies the switches when input starts: the option "File_DvDif_Analysis" and, for a top-level parser, the
    // per-file flag "file_frameisalwayscomplete" (false for a sub-parser).
    void Start_Input(bool analysis_option, bool frame_always_complete);
    // The per-buffer scan, run before the element loop. Before acceptance it runs the synchronisation step first
    // and leaves the buffer offset at 0 so that the element loop reads the same bytes; once the parser is
    // accepted it takes the whole buffer (what it must look at again with the next bytes, it keeps itself).
    void Parse_Whole_Buffer(DvDif_Scan_Buffer& buffer);
    // Closes the current frame: row, counters, ranges, the three event records; resets the per-frame state.
    void Report_Frame();
    // End of the stream: closes the frame in progress (drops it when the analysis was stopped) and fills the
    // "Errors_Stats" fields.
    void Summarize_Errors();
    // The input jumped (a seek): the bytes that follow do not continue the ones scanned; the scan looks for the next
    // frame start.
    void Handle_Jump();
    static void Clear_Vote_Tally(DvDif_Track_Tally& tally);

    bool Is_Enabled() const { return State.Analysis_Enabled; }

    DvDif_Analysis_State State;

private:
    struct Unit_View;
    // Reads the units of a view of the bytes from its offset at; answers where the reader stopped (the rest is seen
    // again with the next bytes). final: no byte follows.
    std::uint64_t Read_Units(const Unit_View& view, std::uint64_t at, bool final);
    // The units that go on in order from the held one, each placed and counted straight from its bytes while the
    // placement holds nothing in doubt; answers where the run stopped (the held unit is then the run's last).
    std::uint64_t Read_Run(const Unit_View& view, std::uint64_t at);
    // Told: a run on blocks the placement decides as they come while records before them stay in doubt (at most
    // room blocks).
    // Its own function, on a cache line of its own: the intact stream's loop keeps its place in the code whatever
    // is added around it (the same loop placed across a line boundary otherwise costs several per cent).
    template <bool Told>
    [[gnu::noinline, gnu::aligned(64)]] std::uint64_t Read_Run_Of(const Unit_View& view, std::uint64_t at,
                                                                  std::uint32_t place, std::uint32_t room);
    // The units that go on in order from the held one while the placement holds records in doubt: each record is
    // made and pushed as the general way does, without its checks; answers where it stopped.
    std::uint64_t Read_Pushed_Run(const Unit_View& view, std::uint64_t at);
    // The records of count units one after another, the first the next block after before (the record pushed last),
    // pushed straight in at once: to the queue and to the placement.
    void Push_Following_Blocks(const DvDif_Record& before, std::uint32_t count, std::uint64_t file_offset,
                               const std::uint8_t* units);
    void Take_Bytes(const std::uint8_t* data, std::uint64_t size, std::uint64_t stream_base, std::uint64_t file_base,
                    bool final);
    void Emit_Held();
    // In a run pushed straight in, the held unit (a plain block made by the run, of bytes at file_offset) with no
    // room, where it begins a packet taken in turn: pushed by the placement's one call for it and the decisions
    // applied as after Push, the unit after it (next, which follows it) then held. The room Pushed_Run_Room gives the
    // held one (0: none, or records kept: the run's loop asks again), Turn_Run_Begins where a run of blocks placed
    // at once or told begins at it, No_Turn_Start where the call declines (nothing changed: the general way takes it).
    std::uint32_t Push_Held_Turn_Start(const std::uint8_t* bytes, std::uint64_t file_offset, const std::uint8_t* next);
    // Push_Held_Turn_Start while packets may be being taken in turn (Turns_Taken).
    std::uint32_t Push_Turn_Start_Taken(const std::uint8_t* bytes, std::uint64_t file_offset, const std::uint8_t* next);
    static constexpr std::uint32_t No_Turn_Start = ~std::uint32_t(0);
    static constexpr std::uint32_t Turn_Run_Begins = ~std::uint32_t(0) - 1;
    // A VAUX block read the general way: the stream's signal type, or another system's joined to it.
    void Take_Signal(const std::uint8_t* unit);
    // Whether a VAUX block is one that the general way reads nothing new from (Take_Signal, the video source): a run
    // pushed straight in takes it as any block that follows in order.
    bool Vaux_Tells_Nothing(const std::uint8_t* unit) const;
    // The time code continuity of a new system's first frame: as at the stream's start.
    void Start_Timecode_Anew();
    void Emit_Null_Units();
    void Keep_Pre_Frame(const DvDif_Scan_Buffer& buffer);
    void Note_Gap_Units(bool null, std::uint64_t units);
    void Emit_Record(const DvDif_Record& record, const std::uint8_t* bytes, std::uint64_t file_offset);
    void Push_Record(const DvDif_Record& record, const std::uint8_t* bytes, std::uint64_t file_offset);
    void Apply_Decisions(const DvDif_Record& last_record, const std::uint8_t* last_bytes,
                         std::uint64_t last_file_offset);
    void Tally_Decisions(const DvDif_Record& last_record, const std::uint8_t* last_bytes,
                         std::uint64_t last_file_offset);
    // The records of a decision of several, each at the next place.
    void Tally_Stretch(const DvDif_Decision& stretch, const DvDif_Record& last_record, const std::uint8_t* last_bytes,
                       std::uint64_t last_file_offset);
    bool Tally_Body_Contents(const DvDif_Undecided_Record& record, std::uint32_t place);
    bool Tally_Body_Block(const DvDif_Undecided_Record& record, std::uint32_t place,
                          std::array<std::uint32_t, 2>& blocks, unsigned& channels);
    // Such decisions one after another from the first one (of the frame in progress, none damaged): how many.
    std::size_t Tally_Stretches(const DvDif_Decision* decisions, std::size_t count, const DvDif_Record& last_record,
                                const std::uint8_t* last_bytes, std::uint64_t last_file_offset);
    void Tally(const DvDif_Decision& decision, const DvDif_Record& record, const std::uint8_t* bytes,
               std::uint64_t file_offset);
    void Open_Tally_Frame(const DvDif_Decision& decision, std::uint64_t file_offset);
    // A frame an event touched: the frame in progress, or one the tally opens later.
    void Tally_Mark(const DvDif_Decision& decision) {
        DvDif_Analysis_State& S = State;
        if (S.Frame_Open && decision.Frame == S.Tally_Frame)
            S.Frame_Misaligned = true;
        else if (!S.Frame_Open || decision.Frame > S.Tally_Frame)
            S.Marked_Frame = decision.Frame;
    }
    // The counts of a placed block's contents, at a place of the open frame (word: its first four bytes).
    void Tally_Contents(const std::uint8_t* bytes, std::uint64_t place, bool damaged_header,
                        bool packs = true);
    void Tally_Video(std::uint32_t word, const std::uint8_t* bytes, std::uint64_t place);
    // A whole block placed in the frame in progress, in its channel.
    void Count_Block(unsigned channel) {
        DvDif_Analysis_State& S = State;
        if (channel + 1u > S.Frame_Channels) S.Frame_Channels = static_cast<std::uint8_t>(channel + 1);
        if (channel & 1)
            ++S.Channel1_Block_Count;
        else
            ++S.Channel0_Block_Count;
    }
    // The end of the bytes (the stream's, a jump's, a whole-frame buffer's): every record is decided and counted;
    // end_frame: the frame in progress ends too.
    void Finish_Records(bool end_frame);
    std::uint64_t Frame_Places() const;
    bool Timecode_In_Pairs() const;

    // Block scanners; block_index: the block's position in the frame (byte distance from its start / 80).
    void Scan_Channel_Header(const std::uint8_t* block);
    void Scan_Subcode(const std::uint8_t* block, std::uint64_t block_index);
    void Scan_Vaux(const std::uint8_t* block);
    void Scan_Audio(const std::uint8_t* block, std::uint64_t block_index, bool packs = true);
    void Apply_Recorded_Date(std::uint8_t day, std::uint8_t month, std::uint8_t year);
    void Apply_Recorded_Time(std::uint8_t frames, std::uint8_t seconds, std::uint8_t minutes, std::uint8_t hours);
    void Caption_Pack(const std::uint8_t* block, const std::uint8_t* pack);

    // Report parts.
    bool Frame_Is_525_60() const;
    std::int64_t Frame_Time(std::uint64_t count_525_60, std::uint64_t count_625_50) const;
    void Set_Frame_Times();
    void Send_Stream_Info();
    void Evaluate_Tracks();
    void Open_Ranges_If_Empty(const vosk::WideString& absolute_time);
    void Give_First_Range_Text(Range_Text Discontinuity_Range::*field, const vosk::WideString& text);
    void Build_Extra_Data();
    void End_Frame();
    // The summary texts of counters (this stream's, or a sequence's) over a count of frames.
    void Compose_Summary(const DvDif_Analysis_State& counts, std::uint64_t frames, vosk::WideString& short_text,
                         vosk::WideString& full_text);

    DvDif_Analysis_Host& Host;
    DvDif_Header_State& Dif;

    // Scratch of the frame report, kept to reuse their storage.
    vosk::WideString Row;
    vosk::WideString Error_Text;
    vosk::WideString Scratch;
    vosk::WideString Detail;
    std::string Error_Text_Local;
    std::vector<std::uint8_t> Extra_Data;
    std::vector<DvDif_Track_Candidate> Sorted_Candidates;
    std::array<std::uint64_t, 16> Audio_Table{};
    std::vector<std::uint8_t> Joined; // the carry followed by the first bytes of a new buffer
    DvDif_Placement Placement;
    bool Deciding_At_End = false; // the end of the stream decides the frames left undecided
    // A piece of a sequence: the frames of the pieces before it, which its rows count on from, once asked; and
    // whether its counters went to the sequence's.
    std::uint64_t Row_Frame_Base = 0;
    bool Row_Frame_Base_Known = false;
    bool Added_To_Sequence = false;
};

} // namespace orbicle
