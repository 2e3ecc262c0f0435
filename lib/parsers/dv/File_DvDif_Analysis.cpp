// DV error analysis of raw DIF blocks (IEC 61834-2, SMPTE 314M/370M), decided before it is counted: the block reader
// makes a record of each 80-byte unit, the placement (DvDif_Placement) says which frame and place each record is, and
// the tally counts a frame's placed blocks: video blocks concealed by the recorder (STA), audio blocks that carry an
// error code instead of samples, the subcode time code, the recording date and time, the arbitrary bits, the
// absolute track numbers and empty (null) blocks. A frame is reported (Report_Frame) when the next one opens.
#include "parsers/dv/File_DvDif_Analysis.h"

#include "parsers/dv/DvDif_Sync.h"

#include <algorithm>
#include <cstring>


namespace orbicle {

namespace {

constexpr std::uint64_t No_Offset = ~std::uint64_t(0);
// Whole units at a lost grid's positions, between two units that each follow in order but not each other, read one
// by one (placed by their own IDs): blocks between two losses.
constexpr std::uint64_t Gap_Units_Read = 16;
using dvdif::Block_Size;
using dvdif::Sequence_Blocks;

inline std::uint32_t Little_Endian(std::uint32_t word) {
    if constexpr (std::endian::native == std::endian::big) return __builtin_bswap32(word);
    return word;
}

// The first four bytes of a block, little-endian.
inline std::uint32_t DvDif_Scan_Word(const std::uint8_t* block) {
    std::uint32_t word;
    std::memcpy(&word, block, sizeof word);
    return Little_Endian(word);
}

// A BCD field with a tens part of tens_bits bits; an all-ones byte decodes to 45, 85 or 165 (no value).
inline std::uint8_t Bcd(std::uint8_t byte, unsigned tens_bits) {
    return static_cast<std::uint8_t>(((byte >> 4) & ((1u << tens_bits) - 1)) * 10 + (byte & 0x0F));
}

// Whether bytes 3 to 79 of a block are all 0xFF: a VAUX block whose 15 packs are all empty, as most are.
inline bool Holds_Only_Empty_Packs(const std::uint8_t* block) {
    std::uint64_t all = ~std::uint64_t(0);
    for (int offset = 3; offset < 75; offset += 8) {
        std::uint64_t word;
        std::memcpy(&word, block + offset, sizeof word);
        all &= word;
    }
    std::uint64_t last; // bytes 72 to 79
    std::memcpy(&last, block + 72, sizeof last);
    return (all & last) == ~std::uint64_t(0);
}

// The channel of a block from its FSC and FSP bits (byte 1 bits 3 and 2; bits 11 and 10 of the block's first four
// bytes read little-endian): channels come in the order FSC 0 FSP 1, FSC 1 FSP 1, FSC 0 FSP 0, FSC 1 FSP 0 (SMPTE
// 314M for the second channel of 50 Mbit/s, SMPTE 370M for the four of 100 Mbit/s).
inline unsigned DvDif_Channel_Of(std::uint32_t word) {
    return ((word >> 11) & 1) + ((word >> 10) & 1 ? 0 : 2);
}
// Whether a VAUX block's packs can be trusted: it has an empty pack, and no pack type appears twice with different
// contents (a block of damaged packs says two things at once).
inline bool Vaux_Is_Trusted(const std::uint8_t* block) {
    bool has_empty = false;
    std::uint8_t first_of_type[256];
    for (int i = 0; i < 15; ++i)
        first_of_type[block[3 + 5 * i]] = 0xFF;
    for (int i = 0; i < 15; ++i) {
        const std::uint8_t* pack = block + 3 + 5 * i;
        if (pack[0] == 0xFF) has_empty = true;
        std::uint8_t& first = first_of_type[pack[0]];
        if (first == 0xFF)
            first = static_cast<std::uint8_t>(i);
        else if (std::memcmp(pack, block + 3 + 5 * first, 5) != 0)
            return false;
    }
    return has_empty;
}

// The system and signal type of the first VAUX source pack (0x60) of a trusted VAUX block, when it holds one
// (IEC 61834-4).
inline void DvDif_Take_Video_Source(DvDif_Header_State& dif, const std::uint8_t* block) {
    if (!Vaux_Is_Trusted(block)) return;
    for (int i = 0; i < 15; ++i) {
        const std::uint8_t* const pack = block + 3 + 5 * i;
        if (pack[0] != 0x60) continue;
        dif.System_Is_50 = (pack[3] & 0x20) != 0;
        dif.Video_STYPE = pack[3] & 0x1F;
        return;
    }
}

// The signal a VAUX block's first source pack names: its 50/60 bit and STYPE (byte 3, bits 5 and 4-0); 0xFF when the
// block holds none (or is no whole VAUX block: its last two bytes are all ones).
inline std::uint8_t DvDif_Vaux_Signal(const std::uint8_t* block) {
    if (block[78] != 0xFF || block[79] != 0xFF) return 0xFF;
    for (int i = 0; i < 15; ++i) {
        const std::uint8_t* const pack = block + 3 + 5 * i;
        if (pack[0] == 0x60) return pack[3] & 0x3F;
    }
    return 0xFF;
}

inline std::int32_t Clamp_To_Int32(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

void Add_Candidate(std::vector<DvDif_Track_Candidate>& list, std::int32_t value, std::int32_t weight) {
    // Descending Value order: the first entry whose Value is not above the new one is the place.
    auto place = std::find_if(list.begin(), list.end(),
                              [value](const DvDif_Track_Candidate& entry) { return entry.Value <= value; });
    if (place != list.end() && place->Value == value) {
        place->Weight += weight;
        return;
    }
    if (weight == 0 || list.size() >= DvDif_Track_Tally_Limit) return;
    list.insert(place, DvDif_Track_Candidate{value, weight});
}

// Whether a pack's two caption bytes hold one of even parity (EIA-608 bytes carry odd parity).
inline bool Has_Even_Parity_Byte(std::uint8_t first, std::uint8_t second) {
    if (first == 0xFF || second == 0xFF) return false;
    return (__builtin_popcount(first) & 1) == 0 || (__builtin_popcount(second) & 1) == 0;
}

constexpr std::uint32_t No_Timecode = ~std::uint32_t(0);

// A time code as one value that compares as the time code does: seconds << 8 | frames.
inline std::uint32_t DvDif_Timecode_Value(std::uint32_t hours, std::uint32_t minutes, std::uint32_t seconds,
                                          std::uint32_t frames) {
    return (hours * 3600 + minutes * 60 + seconds) << 8 | frames;
}

// The value of the first time code pack of a subcode block (pack 0x13 of its six SSYBs, IEC 61834-4, SMPTE 12M) that
// holds one, as seconds << 8 | frames; No_Timecode when none does.
inline std::uint32_t DvDif_Block_Timecode(const std::uint8_t* block) {
    for (int k = 0; k < 6; ++k) {
        const std::uint8_t* const pack = block + 6 + 8 * k;
        if (pack[0] != 0x13) continue;
        const std::uint8_t frames = Bcd(pack[1], 2), seconds = Bcd(pack[2], 3), minutes = Bcd(pack[3], 3),
                           hours = Bcd(pack[4], 2);
        if (frames == 45 || seconds == 85 || minutes == 85 || hours == 45) continue;
        return DvDif_Timecode_Value(hours, minutes, seconds, frames);
    }
    return No_Timecode;
}

} // namespace

DvDif_Analysis::DvDif_Analysis(DvDif_Analysis_Host& host, DvDif_Header_State& dif) : Host(host), Dif(dif) {
    // Storage reused by every frame, so that steady-state frames do not allocate. The 32 audio error records
    // keep what their first errors made them grow to: most never hold a value, and reserving them all up front
    // cost 32 allocations for every parser made (every probe of a source makes one).
    State.Speed_Bytes.reserve(DvDif_Speed_Bytes_Limit);
    for (auto& list : State.Track_Tally.Candidates)
        list.reserve(64);
    State.Track_Tally.Seen_Tracks.reserve(64);
    Sorted_Candidates.reserve(64);
    Row.reserve(128);
    Error_Text.reserve(128);
    Scratch.reserve(64);
    Detail.reserve(256);
    Error_Text_Local.reserve(128);
    Extra_Data.reserve(512);
}

void DvDif_Analysis::Start_Input(bool analysis_option, bool frame_always_complete) {
    State.Analysis_Enabled = analysis_option;
    State.Frame_Always_Complete = frame_always_complete;
}

void DvDif_Analysis::Clear_Vote_Tally(DvDif_Track_Tally& tally) {
    tally.Candidates[0].clear();
    tally.Candidates[1].clear();
    tally.Seen_Tracks.clear();
}

// ---- Block records ----
//
// The reader cuts the bytes into 80-byte units at the grid's positions and makes each a record. A unit is taken
// when its ID follows the unit before in order, or the unit after it follows it; else the grid is lost (bytes lost or
// added that are no whole block, an ID damaged) and found again at the first position whose unit and the unit after
// it follow one another in order, searched from just inside the last unit taken: when that position lies inside it,
// the unit ran into another block's bytes (a cut unit). Whole units between, at the old grid's positions, are
// units of no place; other bytes between are a stretch of bytes of no unit. Only whole units make records, so where
// the buffers end never changes them.

// A view of bytes the reader works on: the carry (bytes kept from before) followed by bytes of the held buffer.
struct DvDif_Analysis::Unit_View {
    const std::uint8_t* Data = nullptr;
    std::uint64_t Size = 0;
    std::uint64_t Stream_Base = 0; // stream position of Data[0]
    std::uint64_t Joined = 0;      // Data[0, Joined) is the carry, whose file offsets start at Carry_File
    std::uint64_t Carry_File = 0;
    std::uint64_t Buffer_File = 0; // file offset of Data[Joined]

    std::uint64_t File_Offset(std::uint64_t at) const {
        return at < Joined ? Carry_File + at : Buffer_File + (at - Joined);
    }
};

namespace {

// The place in its DIF sequence of a unit, from its section type and block number; 255 when it names none.
inline unsigned Unit_Place(const std::uint8_t* unit) {
    return dvdif::Places.Places[(unit[0] >> 5) << 8 | unit[2]];
}

inline bool Is_Null_Unit(const std::uint8_t* unit) {
    return (unit[0] | unit[1] | unit[2]) == 0;
}

// Whether a unit is zero throughout, a word at a time (a tail of zeros is read unit by unit).
inline bool Is_Zero_Unit(const std::uint8_t* unit) {
    static constexpr std::uint8_t Zeros[Block_Size] = {};
    return std::memcmp(unit, Zeros, Block_Size) == 0;
}

// Whether a unit passed by a search, or read one by one between two losses, is a null block at its place: a deck's
// is zero throughout; zeros written in place from a block's start over its ID leave the rest of the block, and the
// unit after them is another such or names a place. A zero ID before other bytes followed by a unit of no place is
// bytes read out of step (a picture's zero bytes where an ID would be).
inline bool Is_Null_Block(const std::uint8_t* unit, const std::uint8_t* next) {
    if (!Is_Null_Unit(unit)) return false;
    if (Is_Zero_Unit(unit)) return true;
    return Is_Null_Unit(next) || Unit_Place(next) != 255;
}

// A block's place in its frame: the DIF sequences of the channels before it and of its channel before its own, then
// its number in its sequence.
inline std::uint32_t Frame_Place(unsigned channel, unsigned sequence, unsigned in_sequence, unsigned sequences) {
    return (std::uint32_t(channel) * sequences + sequence) * Sequence_Blocks + in_sequence;
}
inline std::uint32_t Frame_Place(const DvDif_Record& record, unsigned sequences) {
    return Frame_Place(record.Channel, record.Sequence, record.In_Sequence, sequences);
}
// The place a unit's ID names (its DIF sequence and block numbers below the frame's).
inline std::uint32_t Unit_Frame_Place(const std::uint8_t* unit, unsigned sequences) {
    return Frame_Place(DvDif_Channel_Of(DvDif_Scan_Word(unit)), unit[1] >> 4, Unit_Place(unit), sequences);
}

// Whether unit b follows unit a in a DIF stream: the next place of the same channel's DIF sequence, or a DIF
// sequence's header after the last block of one.
inline bool Units_In_Order(const std::uint8_t* a, const std::uint8_t* b) {
    if (Is_Null_Unit(b)) return false;
    const unsigned first = Unit_Place(a), second = Unit_Place(b);
    if (first == 255 || second == 255) return false;
    if (second == first + 1) return ((a[1] ^ b[1]) & 0xFC) == 0;
    return first == Sequence_Blocks - 1 && second == 0;
}

// A digest of a block from four of its words: its ID and the bytes where blocks of one place in two frames differ
// first (the time code in a subcode block's first pack, the first samples of an audio block, the quantisation and
// first coefficients of a video block), one from its middle and its last. Equal blocks have equal digests.
inline std::uint64_t Unit_Digest(const std::uint8_t* unit) {
    std::uint64_t words[4];
    std::memcpy(&words[0], unit, 16);
    std::memcpy(&words[2], unit + 40, 8);
    std::memcpy(&words[3], unit + 72, 8);
    return words[0] ^ (words[1] << 21 | words[1] >> 43) ^ (words[2] << 42 | words[2] >> 22) ^
           (words[3] * 0x9E3779B97F4A7C15ull);
}

// The time code of a subcode unit as its record carries it: the first time code pack's, with the drop-frame flag
// of the first time code pack in bit 31.
inline std::uint32_t Unit_Timecode(const std::uint8_t* unit) {
    const std::uint32_t timecode = DvDif_Block_Timecode(unit);
    if (timecode == No_Timecode) return No_Timecode;
    for (int k = 0; k < 6; ++k)
        if (unit[6 + 8 * k] == 0x13) return timecode | ((unit[7 + 8 * k] & 0x40) ? 0x80000000u : 0);
    return timecode;
}

// Built in place, field by field (the held record of every unit read): a record built whole and copied stalls on its
// stores. Inline: every packet out of its order in a run pushed straight in begins with one.
[[gnu::always_inline]] inline void Fill_Unit_Record(DvDif_Record& record, const std::uint8_t* unit) {
    record.Type = DvDif_Record::Kind::Block;
    record.Count = 1;
    record.Timecode = No_Timecode;
    record.Damaged_Header = false;
    record.Shifted = false;
    record.Header_Alone = false;
    record.Channel = static_cast<std::uint8_t>(DvDif_Channel_Of(DvDif_Scan_Word(unit)));
    record.Sequence = unit[1] >> 4;
    record.In_Sequence = static_cast<std::uint8_t>(Unit_Place(unit));
    record.Digest = Unit_Digest(unit);
    if ((unit[0] >> 5) == 1) record.Timecode = Unit_Timecode(unit);
}

// Bytes out of step (gap bytes that are no whole units) between the held unit and the unit found after them. Where
// the two IDs leave fewer places between them than those bytes fill, bytes were put in: they may stand inside the
// held unit, after its ID, so that its packs were read from them and its time code says nothing. Where they leave
// more, bytes were lost; when the held unit holds, where such a loss would have moved it, the ID of the block after
// the places lost, the loss began inside it: what is left of it holds no block (a cut unit, whose place is missing).
// A loss that began at the next block's start or just inside its ID left the held unit whole: fewer than a block's
// bytes before the unit found that begin with the next place's section type and DIF sequence are that block's head.
// remnant: the gap's bytes (nullptr when not at hand).
void Judge_Out_Of_Step(DvDif_Record& held, const std::uint8_t* held_bytes, const std::uint8_t* found,
                       const std::uint8_t* remnant, std::uint64_t gap, unsigned sequences,
                       std::uint32_t frame_places) {
    if (held.Type != DvDif_Record::Kind::Block || held.Sequence >= sequences || !frame_places) return;
    const unsigned found_sequence = found[1] >> 4, found_in_sequence = Unit_Place(found);
    if (found_sequence >= sequences || found_in_sequence == 255) return;
    const std::uint32_t from = Frame_Place(held, sequences);
    const std::uint32_t to = Unit_Frame_Place(found, sequences);
    if (from >= frame_places || to >= frame_places) return;
    const std::uint64_t between = (std::uint64_t(to) + frame_places - from - 1) % frame_places * Block_Size;
    if (gap > between) {
        held.Shifted = true;
        held.Timecode = No_Timecode;
        return;
    }
    static constexpr std::uint8_t Masks[3] = {0xE0, 0xF0, 0xFF};
    const auto id_bytes = [sequences](std::uint64_t place, std::uint8_t* bytes) {
        const std::uint32_t id = dvdif::Grid.Ids[place % Sequence_Blocks];
        bytes[0] = static_cast<std::uint8_t>(id & 0xE0);
        bytes[1] = static_cast<std::uint8_t>(place / Sequence_Blocks % sequences << 4);
        bytes[2] = static_cast<std::uint8_t>(id >> 16);
    };
    std::uint8_t expected[3];
    if (remnant && gap < Block_Size) {
        id_bytes((from + 1) % frame_places, expected);
        bool next_head = true;
        for (std::uint64_t k = 0; k < std::min<std::uint64_t>(gap, 2); ++k)
            next_head = next_head && (remnant[k] & Masks[k]) == expected[k];
        if (next_head) return;
    }
    const std::uint64_t lost = between - gap;
    const std::uint64_t head = (Block_Size - lost % Block_Size) % Block_Size;
    id_bytes((from + (head + lost) / Block_Size) % frame_places, expected);
    // Zero bytes, which a picture's or a header's bytes hold everywhere, are no sign of an ID.
    bool seen = false;
    for (std::uint64_t k = 0; k < 3; ++k) {
        const std::uint64_t at = head + k;
        if (at < 3 || at >= Block_Size) continue; // the held unit's own ID, or past its end
        if ((held_bytes[at] & Masks[k]) != expected[k]) return;
        seen = seen || expected[k] != 0;
    }
    if (seen) held.Type = DvDif_Record::Kind::Cut;
}

// Whether a DIF sequence's header right after the last block of a DIF sequence is taken in order without the block
// after it: one of a sequence 0 (a frame's or a channel's first), one of the next sequence of the same channel, or one
// whose next unit is the first block of its own sequence or of the sequence that goes on (its channel or sequence
// bits damaged in place). Any other, followed by a unit of another place, is bytes read out of step after a loss
// inside the block before (a picture's bytes where an ID would be): it is taken only when the unit after follows it.
inline bool Header_Fits_After(const std::uint8_t* before, const std::uint8_t* header, const std::uint8_t* next,
                              unsigned sequences) {
    const unsigned before_sequence = before[1] >> 4, sequence = header[1] >> 4, next_sequence = next[1] >> 4;
    const unsigned going_on = before_sequence + 1 == sequences ? 0 : before_sequence + 1;
    if (sequence == 0) return true;
    if (sequence == going_on && DvDif_Channel_Of(DvDif_Scan_Word(header)) == DvDif_Channel_Of(DvDif_Scan_Word(before)))
        return true;
    return Unit_Place(next) == 1 && (next_sequence == sequence || next_sequence == going_on);
}

// Whether a unit's place lies after the place of a unit taken before it, in the same frame.
inline bool Goes_On_After(const DvDif_Record& before, const std::uint8_t* unit, unsigned sequences) {
    if (before.Sequence >= sequences || (unit[1] >> 4) >= sequences) return false;
    return Unit_Frame_Place(unit, sequences) > Frame_Place(before, sequences);
}

// The held record made the record of the unit after it, where that unit follows it in order inside its DIF sequence
// (Run_Id_Mask): a block of the same channel and DIF sequence at the next place, whose digest and time code are its
// own; the rest is as Fill_Unit_Record left it.
// The place is stepped in the word of the kind and the place (no carry: a place that follows is at most the DIF
// sequence's last), the word the undecided queue then reads: a byte stored alone into it would hold that read up.
// Inline wherever it is called: every unit of a run pushed straight in comes through it, and a call there costs as
// much as its own work.
// places: how far on the unit lies (more than one where the units between were pushed at once): the place is stepped
// by all of them in the one word, not by a byte store first, which the word's load would wait for.
[[gnu::always_inline]] inline void Fill_Following_Unit_Record(DvDif_Record& record, const std::uint8_t* unit,
                                                              std::uint32_t places = 1) {
    static_assert(offsetof(DvDif_Record, In_Sequence) == offsetof(DvDif_Record, Type) + 3 &&
                  std::endian::native == std::endian::little);
    std::uint32_t kind;
    std::memcpy(&kind, &record.Type, 4);
    kind += places << 24;
    std::memcpy(&record.Type, &kind, 4);
    record.Digest = Unit_Digest(unit);
    record.Timecode = (unit[0] >> 5) == 1 ? Unit_Timecode(unit) : No_Timecode;
}

DvDif_Record Make_Unit_Record(const std::uint8_t* unit) {
    DvDif_Record record;
    Fill_Unit_Record(record, unit);
    return record;
}

} // namespace

// The counts of a video block: its arbitrary bits and its concealment (STA, IEC 61834-2; the counts per STA value
// need the signal type). Inline: the runs of blocks in order count most of their blocks with it.
inline void DvDif_Analysis::Tally_Video(std::uint32_t word, const std::uint8_t* bytes, std::uint64_t place) {
    DvDif_Analysis_State& S = State;
    ++S.Current_Arb.Histogram[word & 0x0F];
    const unsigned sta = bytes[3] >> 4;
    if (sta && Dif.Video_STYPE != 255) {
        S.STA_Histogram_Exists = true;
        ++S.STA_Histogram[sta];
        ++S.STA_By_Sequence[(bytes[1] & 0xF0) | sta];
    }
    if (place < DvDif_Block_Status_Size) S.Block_Status[place] = sta ? 2 : 1;
}

// The counts of a placed block's contents (its section's own), at a place of the open frame.
void DvDif_Analysis::Tally_Contents(const std::uint8_t* bytes, std::uint64_t place, bool damaged_header,
                                   bool packs) {
    DvDif_Analysis_State& S = State;
    const std::uint32_t word = DvDif_Scan_Word(bytes);
    switch ((word >> 5) & 7) {
    case 4: // video
        Tally_Video(word, bytes, place);
        break;
    case 3: // audio
        S.Audio_Blocks_Seen[DvDif_Channel_Of(word)][bytes[1] >> 4] |= static_cast<std::uint16_t>(1u << (bytes[2] & 15));
        Scan_Audio(bytes, place, packs);
        break;
    case 0: // header of a DIF sequence
        if (damaged_header) {
            S.Frame_Damaged_Header = true;
        } else {
            if (place == 0 && dvdif::Is_Frame_Header(bytes)) {
                Dif.APT = bytes[4] & 0x07;
                Dif.DSF = (bytes[3] & 0x80) != 0;
                Dif.Previous_Dseq = Dif.DSF ? 11 : 9;
            }
            Scan_Channel_Header(bytes);
        }
        break;
    case 1:
        if (packs) Scan_Subcode(bytes, place);
        break;
    default:
        if (packs) Scan_Vaux(bytes);
        break;
    }
}

// Defined before the reader, which it runs in for every unit: a block in order is placed and tallied at once.
inline void DvDif_Analysis::Emit_Record(const DvDif_Record& record, const std::uint8_t* bytes,
                                        std::uint64_t file_offset) {
    DvDif_Analysis_State& S = State;
    if (Placement.Place_In_Order(record, S.In_Order_Decision)) {
        // Every record before it is decided and tallied: none is kept.
        if (!S.Undecided.empty()) S.Undecided.clear();
        Tally(S.In_Order_Decision, record, bytes, file_offset);
        return;
    }
    Push_Record(record, bytes, file_offset);
}

// Out of line: asked only where a run pushed straight in reaches a VAUX place.
[[gnu::noinline]] bool DvDif_Analysis::Vaux_Tells_Nothing(const std::uint8_t* unit) const {
    // The video source and the stream's signal type known, and no other awaited: a block that names none, or the
    // stream's, leaves all as it is.
    const DvDif_Analysis_State& S = State;
    if (Dif.Video_STYPE == 255 || S.Signal == 0xFF || S.Signal_Candidate != 0xFF) return false;
    const std::uint8_t signal = DvDif_Vaux_Signal(unit);
    return signal == 0xFF || signal == S.Signal;
}

void DvDif_Analysis::Take_Signal(const std::uint8_t* unit) {
    DvDif_Analysis_State& S = State;
    const std::uint8_t signal = DvDif_Vaux_Signal(unit);
    if (signal == 0xFF) return;
    const unsigned channels = DvDif_Channels_Of_Signal_Type(signal & 0x1F);
    const bool pairs = (signal & 0x1F) == 24;
    if (S.Signal == 0xFF) {
        // The stream's own: its frames have the channels it names.
        S.Signal = signal;
        Placement.Configure(Placement.Sequences(), pairs, channels);
        return;
    }
    const std::uint8_t sequence = unit[1] & 0xFC; // DIF sequence, FSC, FSP
    if (signal == S.Signal) {
        if (S.Signal_Candidate != 0xFF) Placement.Release();
        S.Signal_Candidate = 0xFF;
        return;
    }
    if (signal != S.Signal_Candidate) {
        // Another signal in one block may be bytes damaged in place: it waits for a second DIF sequence's, and the
        // placement decides nothing from this block on meanwhile.
        S.Signal_Candidate = signal;
        S.Signal_Candidate_Sequence = sequence;
        Placement.Hold(Placement.Pushed());
        return;
    }
    if (sequence == S.Signal_Candidate_Sequence) return;
    // Two DIF sequences of another system: a capture of it joined to the stream here. The frame in progress ends;
    // the new system's blocks go on its own grid (its 50/60 bit gives its DIF sequences, IEC 61834-4).
    const std::uint8_t old_signal = S.Signal;
    S.Signal = signal;
    S.Signal_Candidate = 0xFF;
    const unsigned sequences = (signal & 0x20) ? 12 : 10;
    const bool frame_kept = Placement.End_System();
    Apply_Decisions(DvDif_Record(), nullptr, 0);
    if (frame_kept && S.Frame_Open && S.Tally_Frame == Placement.Open_Frame()) {
        // The frame in progress is the new system's: its header's system bit, taken for damage while the stream
        // was the old system's, was right.
        S.Frame_Sequences = static_cast<std::uint8_t>(sequences);
        S.Stream_Channels = static_cast<std::uint8_t>(channels ? channels : 1);
        S.Frame_Damaged_Header = false;
        Dif.DSF = sequences == 12;
        Start_Timecode_Anew();
    } else {
        S.New_System_Channels = static_cast<std::uint8_t>(channels ? channels : 1);
        if (S.Frame_Open && S.Tally_Frame == Placement.Open_Frame() - 1) {
            const unsigned old_channels = DvDif_Channels_Of_Signal_Type(old_signal & 0x1F);
            S.Ended_System_Channels = static_cast<std::uint8_t>(old_channels ? old_channels : 1);
        }
    }
    Placement.Configure(sequences, pairs, channels);
    Apply_Decisions(DvDif_Record(), nullptr, 0);
}

void DvDif_Analysis::Start_Timecode_Anew() {
    DvDif_Analysis_State& S = State;
    S.Previous_Timecode = DvDif_Timecode_Record();
    S.Expected_Timecode = DvDif_Timecode_Record();
    S.Timecode_Held = 0;
}

void DvDif_Analysis::Emit_Held() {
    DvDif_Analysis_State& S = State;
    S.Holding = false;
    Emit_Record(S.Held.Record, S.Held_Bytes, S.Held.File_Offset);
}

void DvDif_Analysis::Note_Gap_Units(bool null, std::uint64_t units) {
    DvDif_Analysis_State& S = State;
    S.Gap_Next += units * Block_Size;
    const auto count = static_cast<std::uint32_t>(std::min<std::uint64_t>(units, 0xFFFFFFFFu));
    if (S.Gap_Run_Count && S.Gap_Runs[S.Gap_Run_Count - 1].first == null) {
        S.Gap_Runs[S.Gap_Run_Count - 1].second += count;
        return;
    }
    if (S.Gap_Run_Count == S.Gap_Runs.size()) { // past the runs kept: units of no kind known
        S.Gap_Runs[S.Gap_Run_Count - 1].first = false;
        S.Gap_Runs[S.Gap_Run_Count - 1].second += count;
        return;
    }
    S.Gap_Runs[S.Gap_Run_Count++] = {null, count};
}

void DvDif_Analysis::Emit_Null_Units() {
    DvDif_Analysis_State& S = State;
    DvDif_Record record;
    record.Type = DvDif_Record::Kind::Null;
    record.Count = S.Null_Units;
    S.Null_Units = 0;
    Emit_Record(record, nullptr, S.Null_Units_File_Offset);
}

// The ID bits a unit that follows another in order shares with it or takes from the grid: section type, DIF
// sequence, FSC, FSP and block number (bits 5-7 and 10-23 of the first four bytes read little-endian).
constexpr std::uint32_t Run_Id_Mask = 0x00FFFCE0;
// The grid's IDs of the places of a DIF sequence (Run_Id_Mask bits, the DIF sequence's own added), and after its last
// place one that no unit has: a DIF sequence's header goes the general way.
struct Run_Grid {
    std::uint32_t Ids[Sequence_Blocks + 1];
};
constexpr Run_Grid Make_Run_Grid() {
    Run_Grid grid{};
    for (std::size_t place = 0; place < Sequence_Blocks; ++place)
        grid.Ids[place] = dvdif::Grid.Ids[place];
    grid.Ids[Sequence_Blocks] = ~std::uint32_t(0);
    return grid;
}
constexpr Run_Grid Run_Ids = Make_Run_Grid();
// The same, with no ID at the VAUX places either: a unit that follows in order, pushed straight in, is no VAUX block
// (the general way reads its signal type), and one ID test tells both.
constexpr Run_Grid Make_Pushed_Grid() {
    Run_Grid grid = Make_Run_Grid();
    for (std::size_t place = 0; place < Sequence_Blocks; ++place)
        if (((grid.Ids[place] >> 5) & 7) == 2) grid.Ids[place] = ~std::uint32_t(0);
    return grid;
}
constexpr Run_Grid Pushed_Ids = Make_Pushed_Grid();
constexpr std::uint64_t Run_Prefetch_Bytes = 32 * Block_Size;
static_assert(DvDif_Max_Places <= DvDif_Block_Status_Size);
// Read_Run's prefetch for a run pushed straight in, with no test of the view's end: a prefetch faults on nothing and
// past the bytes reads nothing (asked for by address, so that no pointer is made past them).
inline void Prefetch_Ahead(const std::uint8_t* data, std::uint64_t at) {
    __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(data) + at + Run_Prefetch_Bytes));
}

std::uint64_t DvDif_Analysis::Read_Run(const Unit_View& view, std::uint64_t at) {
    // While each unit is the next place of the held one's DIF sequence, the held unit is taken as the general way
    // takes it (it runs into no other block) and placed in order: its digest, its time code and its counts are all
    // that is kept of it, no record is made. A DIF sequence's header, a null unit, any unit not in order or not
    // whole in the view, and a VAUX block while the stream's signal type is unknown go the general way.
    DvDif_Analysis_State& S = State;
    const DvDif_Record& first = S.Held.Record;
    if (first.Type != DvDif_Record::Kind::Block || first.Shifted || at + Block_Size > view.Size) return at;
    std::uint32_t place = Placement.Run_Start(first);
    if (place != DvDif_Placement::No_Run) return Read_Run_Of<false>(view, at, place, ~std::uint32_t(0));
    // Or blocks in order that the placement decides as they come while records before them stay in doubt (told):
    // the run is theirs, at most room blocks, and the records in doubt are kept.
    std::uint32_t room = 0;
    if (!Placement.Telling() || (place = Placement.Told_Run_Start(first, room)) == DvDif_Placement::No_Run)
        return Read_Pushed_Run(view, at);
    return Read_Run_Of<true>(view, at, place, room);
}

template <bool Told>
std::uint64_t DvDif_Analysis::Read_Run_Of(const Unit_View& view, std::uint64_t at, std::uint32_t place,
                                          std::uint32_t room) {
    DvDif_Analysis_State& S = State;
    const std::uint8_t* const data = view.Data;
    const std::uint64_t size = view.Size;
    const DvDif_Record& first = S.Held.Record;
    if (!S.Frame_Open || S.Tally_Frame != Placement.Open_Frame()) return at;
    const std::uint32_t* expected = Run_Ids.Ids + first.In_Sequence + 1;
    const std::uint32_t sequence_bits = DvDif_Scan_Word(S.Held_Bytes) & 0xFC00;
    const auto follows = [&](std::uint32_t word, const std::uint8_t* unit) {
        if ((word & Run_Id_Mask) != (*expected | sequence_bits)) return false;
        if (((word >> 5) & 7) != 2) return true;
        if (Dif.Video_STYPE == 255) return false; // the stream's first signal type: the general way reads it
        // A source pack where the main area has it (pack 0 of VAUX block 0, pack 9 of block 2; IEC 61834-4) that
        // names another signal than the stream's (damage, or a capture joined): the general way reads it too.
        const std::uint8_t* const pack = unit + (unit[2] == 2 ? 48 : 3);
        if (pack[0] != 0x60) return true;
        if ((pack[3] & 0x3F) != S.Signal) return false;
        if (S.Signal_Candidate != 0xFF) {
            S.Signal_Candidate = 0xFF;
            Placement.Release();
        }
        return true;
    };
    std::uint32_t word = DvDif_Scan_Word(data + at);
    if (!follows(word, data + at)) return at;

    // The held unit, whose record is made already.
    if (!Told && !S.Undecided.empty()) S.Undecided.clear(); // every record before it is decided and tallied
    std::uint64_t* const digests = Placement.Run_Digests();
    const unsigned channel = first.Channel;
    if (channel + 1u > S.Frame_Channels) S.Frame_Channels = static_cast<std::uint8_t>(channel + 1);
    digests[place] = first.Digest;
    const auto run_timecode = [&](std::uint32_t at_place, std::uint32_t timecode) {
        if (Told)
            Placement.Told_Timecode(at_place, timecode);
        else
            Placement.Run_Timecode(timecode);
    };
    if (first.Timecode != No_Timecode) run_timecode(place, first.Timecode);
    Tally_Contents(S.Held_Bytes, place, first.Damaged_Header);
    std::uint32_t placed = 1;
    // The units after it, straight from their bytes; each is placed once the one after it follows it.
    const std::uint8_t* held = data + at;
    at += Block_Size;
    ++place;
    ++expected;
    // Read from a file, the bytes come from the read-ahead's buffers, written by another core: asked for a few
    // packets ahead, they are there when the run reaches them.
    const std::uint64_t prefetch_end = size > Run_Prefetch_Bytes ? size - Run_Prefetch_Bytes : 0;
    while (at + Block_Size <= size && (!Told || placed < room)) {
        if (at < prefetch_end) __builtin_prefetch(data + at + Run_Prefetch_Bytes);
        const std::uint32_t next = DvDif_Scan_Word(data + at);
        if (!follows(next, data + at)) break;
        digests[place] = Unit_Digest(held);
        if (((word >> 5) & 7) == 4) {
            Tally_Video(word, held, place);
        } else {
            if (((word >> 5) & 7) == 1) {
                const std::uint32_t timecode = Unit_Timecode(held);
                if (timecode != No_Timecode) run_timecode(place, timecode);
            }
            Tally_Contents(held, place, false);
        }
        ++placed;
        word = next;
        held = data + at;
        at += Block_Size;
        ++place;
        ++expected;
    }
    if (Told) {
        Placement.End_Told_Run(first, placed);
        // The records in doubt before the run keep their numbers: the run's take theirs in the queue.
        S.Undecided.Skip_To(Placement.Told_From(), Placement.Pushed());
    } else {
        Placement.End_Run(placed);
    }
    if (channel & 1)
        S.Channel1_Block_Count = static_cast<std::uint16_t>(S.Channel1_Block_Count + placed);
    else
        S.Channel0_Block_Count = static_cast<std::uint16_t>(S.Channel0_Block_Count + placed);
    Fill_Unit_Record(S.Held.Record, held);
    S.Held_Bytes = held;
    S.Held_Position = view.Stream_Base + at - Block_Size;
    S.Held.File_Offset = view.File_Offset(at - Block_Size);
    S.Units_End = view.Stream_Base + at;
    return at;
}

// Out of line: the loop of a run pushed straight in keeps its values at hand for the units it takes one by one.
[[gnu::noinline]] void DvDif_Analysis::Push_Following_Blocks(const DvDif_Record& before, std::uint32_t count,
                                                             std::uint64_t file_offset, const std::uint8_t* units) {
    State.Undecided.Push_Next_Blocks(before, count, file_offset, units);
    Placement.Push_In_Run_Next_Blocks(before, count,
                                      [units](std::size_t k, std::uint64_t& digest, std::uint32_t& timecode) {
                                          const std::uint8_t* const unit = units + k * Block_Size;
                                          digest = Unit_Digest(unit);
                                          timecode = (unit[0] >> 5) == 1 ? Unit_Timecode(unit) : No_Timecode;
                                      });
}

std::uint64_t DvDif_Analysis::Read_Pushed_Run(const Unit_View& view, std::uint64_t at) {
    // A unit that follows the held one in order inside its DIF sequence is taken by the general way with no other
    // test: the held one is pushed, the unit held. So it is here, unit after unit, until one does not follow, is a
    // VAUX block (its signal type is read the general way, after the held unit is pushed) or the placement decides
    // what it holds and the next unit would begin a run of blocks placed at once (Read_Run).
    // Where the placement can decide nothing until they are pushed, the records go straight into it (room: how many
    // more may), with no decision to apply after each.
    DvDif_Analysis_State& S = State;
    const std::uint8_t* const data = view.Data;
    const std::uint64_t size = view.Size;
    std::uint32_t room = 0;
    while (at + Block_Size <= size) {
        Prefetch_Ahead(data, at);
        const DvDif_Record& held = S.Held.Record;
        if (held.Type != DvDif_Record::Kind::Block || held.In_Sequence + 1u >= Sequence_Blocks) break;
        const std::uint8_t* const unit = data + at;
        const std::uint32_t word = DvDif_Scan_Word(unit);
        if ((word & Run_Id_Mask) != (Pushed_Ids.Ids[held.In_Sequence + 1] | (DvDif_Scan_Word(S.Held_Bytes) & 0xFC00)))
            break;
        if (!room) room = Placement.Pushed_Run_Room(held);
        if (room) {
            // Straight in: the held unit, then each unit after it that follows it, as far as room goes; the last one
            // read stays held, the reader's state written once for it. Each leaves records in doubt on a fragment
            // that no run decides as it comes (or kept): no run of blocks placed at once begins at the next one.
            DvDif_Record& record = S.Held.Record;
            std::uint32_t sequence_bits = DvDif_Scan_Word(S.Held_Bytes) & 0xFC00;
            const std::uint8_t* bytes = S.Held_Bytes;
            std::uint64_t file_offset = S.Held.File_Offset;
            const std::uint8_t* next = unit;
            // The next unit's record is made anew where the general way marked the held one (a DIF sequence's
            // header whose bits the block after it contradicts, or that stands alone), and where a run begins at a
            // unit that does not follow it; else it is made from the held one.
            bool anew = record.Damaged_Header || record.Header_Alone || record.Shifted;
            bool begins = false, told = false;
            const std::uint32_t* expected = Pushed_Ids.Ids + record.In_Sequence + 1; // of the place after the held one
            // The units' file offsets as the view gives them (the buffer's after the carry's), at hand.
            const std::uint64_t joined = view.Joined, carry_file = view.Carry_File,
                                buffer_file = view.Buffer_File - view.Joined;
            const std::uint64_t last_at = size - Block_Size; // the last unit whole in the view
            // The held unit is numbered as pushed; each record after it, the next number. Unmarked, it is a plain
            // block (no flag set), which the open fragment takes by a shorter way.
            const auto push_held = [&](bool marked) __attribute__((always_inline)) {
                if (marked) {
                    S.Undecided.push_back(record, Placement.Pushed(), file_offset, bytes);
                    Placement.Push_In_Run(record);
                } else {
                    S.Undecided.Push_Block(record, Placement.Pushed(), file_offset, bytes);
                    Placement.Push_In_Run_Block(record);
                }
            };
            push_held(anew || Placement.Keeping());
            --room;
            for (;;) {
                // The record made next follows the one pushed in its DIF sequence, unless made anew; either way it
                // is a plain block (no flag set), as is each one made after it.
                bool follows_pushed = !anew;
                // The held unit pushed as a plain block: by the short way where it follows the one pushed before.
                const auto push_block = [&]() __attribute__((always_inline)) {
                    S.Undecided.Push_Next_Block(record, file_offset, bytes);
                    if (follows_pushed)
                        Placement.Push_In_Run_Next(record);
                    else
                        Placement.Push_In_Run(record);
                    follows_pushed = true;
                };
                if (anew) {
                    Fill_Unit_Record(record, next);
                    expected = Pushed_Ids.Ids + record.In_Sequence + 1;
                } else {
                    Fill_Following_Unit_Record(record, next);
                    ++expected;
                }
                anew = false;
                bytes = next;
                file_offset = at < joined ? carry_file + at : buffer_file + at;
                at += Block_Size;
                if (begins) {
                    // The room held for the run the pushed unit ended; the run the held one begins is asked anew.
                    // After a record pushed straight in no run of blocks placed at once can begin, but one told can.
                    begins = false;
                    room = 0;
                    sequence_bits = DvDif_Scan_Word(bytes) & 0xFC00;
                    told = Placement.Telling();
                    if (told) break;
                }
                // Each unit that follows the held one: the held one pushed, as a plain block, and this one held.
                // Where the units lie in the buffer's bytes (their file offsets one after the other), several that
                // follow are taken at once: asked here, not at each unit.
                const bool at_once = at >= joined;
                bool stop = false;
                for (;;) {
                    if (at > last_at) {
                        stop = true;
                        break;
                    }
                    Prefetch_Ahead(data, at);
                    next = data + at;
                    // Past a DIF sequence's last place the grid's ID is one no unit has; at a VAUX place too, but a
                    // VAUX block the general way reads nothing new from follows as any block.
                    const std::uint32_t next_id = DvDif_Scan_Word(next) & Run_Id_Mask;
                    if (next_id != (*expected | sequence_bits) &&
                        (((next_id >> 5) & 7) != 2 || next_id != (Run_Ids.Ids[record.In_Sequence + 1] | sequence_bits) ||
                         !Vaux_Tells_Nothing(next)))
                        break;
                    if (!room && (room = Placement.Pushed_Run_Room(record)) == 0) {
                        // A plain block with no room: while packets are taken in turn, mostly the first of one, which
                        // one placement call takes; the run goes on at the unit after it, then held (with its room).
                        if ((room = Push_Held_Turn_Start(bytes, file_offset, next)) != No_Turn_Start) {
                            bytes = next;
                            file_offset = at < joined ? carry_file + at : buffer_file + at;
                            at += Block_Size;
                            ++expected;
                            follows_pushed = true; // no record is kept (it has room)
                            if (room == Turn_Run_Begins) {
                                told = true;
                                room = 0;
                            }
                            if (room) continue;
                            stop = true;
                            break;
                        }
                        // Push takes it here, as the general way would after the loop, and the unit after it is
                        // held as the general way holds it, with no exit from the loop and entry again (the
                        // reader's state written and read back, the same tests asked again): on short runs out of
                        // order, mostly each run's first block. A run may begin at the unit held; else, while the
                        // unit after it is whole in the view and follows it (not as a VAUX block), its room is
                        // asked, and with none Push takes it too.
                        do {
                            Emit_Record(record, bytes, file_offset);
                            Fill_Following_Unit_Record(record, next);
                            ++expected;
                            bytes = next;
                            file_offset = at < joined ? carry_file + at : buffer_file + at;
                            at += Block_Size;
                            std::uint32_t told_room = 0;
                            if (Placement.Run_Start(record) != DvDif_Placement::No_Run ||
                                (Placement.Telling() &&
                                 Placement.Told_Run_Start(record, told_room) != DvDif_Placement::No_Run)) {
                                told = true;
                                room = 0;
                                break;
                            }
                            if (at > last_at || record.In_Sequence + 1u >= Sequence_Blocks ||
                                (DvDif_Scan_Word(data + at) & Run_Id_Mask) != (*expected | sequence_bits)) {
                                room = 0;
                                break;
                            }
                            next = data + at;
                        } while ((room = Placement.Pushed_Run_Room(record)) == 0);
                        if (!room) {
                            stop = true;
                            break;
                        }
                        // With room, pushed as at the loop's entry (a plain block), the unit after it then held.
                        push_held(Placement.Keeping());
                        --room;
                        follows_pushed = true;
                        Fill_Following_Unit_Record(record, next);
                        ++expected;
                        bytes = next;
                        file_offset = at < joined ? carry_file + at : buffer_file + at;
                        at += Block_Size;
                        continue;
                    }
                    // The units after it that follow in order too, within room: the held one and the records of
                    // all but the last pushed at once, the last held.
                    std::uint32_t units = 1;
                    if (at_once) {
                        // A DIF sequence's places end the units that follow (its grid's ID past them is one no
                        // unit has): room, or the view's last unit, may end them before.
                        const std::uint32_t most =
                            static_cast<std::uint32_t>(std::min<std::uint64_t>(room, (last_at - at) / Block_Size + 1));
                        for (std::uint64_t then = at + Block_Size; units < most; ++units, then += Block_Size) {
                            Prefetch_Ahead(data, then);
                            if ((DvDif_Scan_Word(data + then) & Run_Id_Mask) != (expected[units] | sequence_bits))
                                break;
                        }
                    }
                    if (units > 1) {
                        room -= units;
                        push_block();
                        const std::uint32_t taken = units - 1; // the records pushed after the held one
                        Push_Following_Blocks(record, taken, buffer_file + at, next);
                        next += taken * Block_Size;
                        Fill_Following_Unit_Record(record, next, units);
                        expected += units;
                        bytes = next;
                        at += taken * Block_Size;
                        file_offset = buffer_file + at;
                        at += Block_Size;
                        continue;
                    }
                    --room;
                    push_block();
                    Fill_Following_Unit_Record(record, next);
                    ++expected;
                    bytes = next;
                    // The unit before it in the buffer's bytes: this one too.
                    if (at - Block_Size >= joined)
                        file_offset += Block_Size;
                    else
                        file_offset = at < joined ? carry_file + at : buffer_file + at;
                    at += Block_Size;
                }
                if (stop) break;
                const std::uint32_t next_word = DvDif_Scan_Word(next);
                // It does not follow (a packet delivered out of its order begins there). Where the general way would
                // only push the held unit straight in and take this one, in order with the unit after it, so it is
                // here: a block of another place, not a null unit, a DIF sequence's header or a VAUX block (their
                // checks are the general way's), its next unit at hand: the held one it does not follow in order (its
                // ID is not the grid's at the next place, and it is neither of those), so it is taken for the unit
                // after it alone.
                if (at + 2 * Block_Size > size || Is_Null_Unit(next) || Unit_Place(next) == 0 ||
                    Unit_Place(next) == 255 || ((next_word >> 5) & 7) == 2 || !Units_In_Order(next, next + Block_Size))
                    break;
                if (!room && !(Placement.Keeping() && (room = Placement.Pushed_Run_Room(record)) != 0)) break;
                anew = true;
                begins = true;
                --room;
                push_block();
            }
            S.Holding = true;
            S.Held.File_Offset = file_offset;
            S.Held_Position = view.Stream_Base + at - Block_Size;
            S.Held_Bytes = bytes;
            S.Units_End = view.Stream_Base + at;
            if (told) return Read_Run(view, at);
            continue;
        }
        Emit_Held();
        // The unit follows the held block in order: its record is the held one's next, but after a mark of the
        // general way's.
        DvDif_Record& record = S.Held.Record;
        if (record.Damaged_Header || record.Header_Alone || record.Shifted)
            Fill_Unit_Record(record, data + at);
        else
            Fill_Following_Unit_Record(record, data + at);
        S.Holding = true;
        S.Held.File_Offset = view.File_Offset(at);
        S.Held_Position = view.Stream_Base + at;
        S.Held_Bytes = data + at;
        at += Block_Size;
        S.Units_End = view.Stream_Base + at;
        std::uint32_t told_room = 0;
        if (Placement.Run_Start(S.Held.Record) != DvDif_Placement::No_Run ||
            (Placement.Telling() && Placement.Told_Run_Start(S.Held.Record, told_room) != DvDif_Placement::No_Run))
            return Read_Run(view, at);
    }
    S.Held_Run_Room = room;
    return at;
}

// Out of line, off the loop of a run pushed straight in, which goes on at the unit after it: for a packet's first
// block and the block after it, no exit from the loop and entry again (the reader's state written, the run's tests
// asked again, the entry's push). The test of packets taken in turn stands apart, so that a run where none are pays
// no more for the call than that test.
[[gnu::noinline]] std::uint32_t
DvDif_Analysis::Push_Held_Turn_Start(const std::uint8_t* bytes, std::uint64_t file_offset, const std::uint8_t* next) {
    if (!Placement.Turns_Taken()) return No_Turn_Start;
    return Push_Turn_Start_Taken(bytes, file_offset, next);
}

[[gnu::noinline]] std::uint32_t
DvDif_Analysis::Push_Turn_Start_Taken(const std::uint8_t* bytes, std::uint64_t file_offset, const std::uint8_t* next) {
    DvDif_Analysis_State& S = State;
    DvDif_Record& record = S.Held.Record;
    const std::uint64_t index = Placement.Pushed();
    if (!Placement.Push_Turn_Block(record)) return No_Turn_Start;
    S.Undecided.Push_Block(record, index, file_offset, bytes);
    Apply_Decisions(record, bytes, file_offset);
    // The unit after it, as the general way holds it after a plain block; a run may begin there.
    Fill_Following_Unit_Record(record, next);
    std::uint32_t told_room = 0;
    if (Placement.Run_Start(record) != DvDif_Placement::No_Run ||
        (Placement.Telling() && Placement.Told_Run_Start(record, told_room) != DvDif_Placement::No_Run))
        return Turn_Run_Begins;
    if (Placement.Keeping() || record.In_Sequence + 1u >= Sequence_Blocks) return 0;
    const std::uint32_t room = Placement.Turns_Next_Room(record);
    // It is pushed next, after the decisions applied here let records go.
    if (room) S.Undecided.Go_On_At(Placement.Pushed());
    return room;
}

std::uint64_t DvDif_Analysis::Read_Units(const Unit_View& view, std::uint64_t at, bool final) {
    DvDif_Analysis_State& S = State;
    const std::uint8_t* const data = view.Data;
    const std::uint64_t size = view.Size;
    const std::uint64_t base = view.Stream_Base;
    for (;;) {
        if (S.Synced) {
            at = S.Unit_Position - base;
            bool lost = false;
            while (at + Block_Size <= size) {
                // What room a run that ended at the held unit left for it, good until anything else is pushed.
                std::uint32_t held_room = 0;
                if (S.Holding && S.Sequences_Known && !S.Null_Units && S.Held_Position + Block_Size == base + at) {
                    S.Held_Run_Room = 0;
                    at = Read_Run(view, at);
                    held_room = S.Held_Run_Room;
                    if (at + Block_Size > size) break;
                }
                const std::uint8_t* const unit = data + at;
                if (Is_Null_Unit(unit)) {
                    // A deck's null block is zero throughout. A zero ID before other bytes is taken only when the
                    // unit after it names a place (an ID zeroed in place): bytes read out of step over a picture's
                    // zero bytes look the same, and are followed by more such.
                    if (!Is_Zero_Unit(unit)) {
                        if (at + 2 * Block_Size > size && !final) break;
                        const std::uint8_t* const next = unit + Block_Size;
                        if (at + 2 * Block_Size > size || Is_Null_Unit(next) || Unit_Place(next) == 255) {
                            lost = true;
                            break;
                        }
                        // After a unit taken in order, the unit after it names the place the grid gives it: bytes
                        // read out of step after a loss inside the unit before (a picture's zero bytes where an ID
                        // would be) are followed by a unit of any place.
                        if (S.Holding && S.Sequences_Known &&
                            S.Held_Position + (std::uint64_t(S.Null_Units) + 1) * Block_Size == base + at) {
                            const unsigned sequences = Placement.Sequences();
                            const std::uint64_t frame_places = Placement.Frame_Places();
                            const DvDif_Record& last = S.Held.Record;
                            const std::uint64_t expected =
                                std::uint64_t(Frame_Place(last, sequences)) + S.Null_Units + 2;
                            const std::uint64_t named = Unit_Frame_Place(next, sequences);
                            if (last.Sequence < sequences && (next[1] >> 4) < sequences && frame_places &&
                                named != expected && named != expected % frame_places) {
                                lost = true;
                                break;
                            }
                        }
                    }
                    if (S.Holding) Emit_Held();
                    if (!S.Null_Units) S.Null_Units_File_Offset = view.File_Offset(at);
                    ++S.Null_Units;
                    at += Block_Size;
                    S.Units_End = base + at;
                    continue;
                }
                if (Unit_Place(unit) != 255) {
                    // A DIF sequence's header is read with the block after it (its channel bits are checked against
                    // that block's): it waits for it.
                    if (Unit_Place(unit) == 0 && at + 2 * Block_Size > size && !final) break;
                    bool taken = S.Holding && S.Held_Position + Block_Size == base + at && Units_In_Order(S.Held_Bytes, unit);
                    if (taken && Unit_Place(unit) == 0 && S.Sequences_Known && at + 2 * Block_Size <= size &&
                        !Header_Fits_After(S.Held_Bytes, unit, unit + Block_Size, Placement.Sequences()))
                        taken = Units_In_Order(unit, unit + Block_Size);
                    if (!taken && S.Null_Units && S.Sequences_Known &&
                        S.Held_Position + (std::uint64_t(S.Null_Units) + 1) * Block_Size == base + at) {
                        // After null blocks that follow the unit taken last: taken at the place they lead to (a
                        // block whose ID bytes were damaged among null blocks, a DIF sequence's header among them).
                        const unsigned sequences = Placement.Sequences();
                        const DvDif_Record& last = S.Held.Record;
                        taken = (unit[1] >> 4) < sequences && last.Sequence < sequences &&
                                Unit_Frame_Place(unit, sequences) ==
                                    std::uint64_t(Frame_Place(last, sequences)) + S.Null_Units + 1;
                    }
                    if (!taken) {
                        // Not after the unit before in order: taken when the unit after it follows it.
                        if (at + 2 * Block_Size > size) {
                            if (!final) break;
                        } else {
                            taken = Units_In_Order(unit, unit + Block_Size);
                        }
                        if (!taken && final && at + 2 * Block_Size > size) taken = true; // the stream's last unit
                    }
                    if (taken) {
                        if (!S.Sequences_Known) {
                            // The stream's system: a frame header's DSF, a DIF sequence 10 or 11 (625/50 only), or a
                            // channel's first DIF sequence right after a sequence 9 (525/60).
                            unsigned sequences = 0;
                            if (dvdif::Is_Frame_Header(unit))
                                sequences = (unit[3] & 0x80) ? 12 : 10;
                            else if ((unit[1] >> 4) >= 10)
                                sequences = 12;
                            else if (Unit_Place(unit) == 0 && (unit[1] >> 4) == 0 && S.Holding &&
                                     S.Held_Position + Block_Size == base + at && (S.Held_Bytes[1] >> 4) == 9 &&
                                     Unit_Place(S.Held_Bytes) == Sequence_Blocks - 1)
                                sequences = 10;
                            if (sequences) {
                                S.Sequences_Known = true;
                                Placement.Configure(sequences, Timecode_In_Pairs());
                                // A first frame whose header comes after its other blocks (its packets delivered
                                // last first) was opened before the system was known: it has the system's places.
                                if (S.Frame_Open) S.Frame_Sequences = static_cast<std::uint8_t>(sequences);
                            }
                        }
                        // A DIF sequence's header that goes on by its own bits from the unit right before it (its
                        // channel's next DIF sequence, or the next channel's first): its bits are its own, and a
                        // block after it of another channel follows a loss.
                        bool header_goes_on = false;
                        if (Unit_Place(unit) == 0 && S.Sequences_Known && S.Holding &&
                            S.Held_Position + Block_Size == base + at &&
                            Unit_Place(S.Held_Bytes) == Sequence_Blocks - 1) {
                            const unsigned sequences = Placement.Sequences();
                            const unsigned channels = Placement.Frame_Places() / (sequences * Sequence_Blocks);
                            const unsigned before_channel = DvDif_Channel_Of(DvDif_Scan_Word(S.Held_Bytes));
                            const unsigned channel = DvDif_Channel_Of(DvDif_Scan_Word(unit));
                            const unsigned before_sequence = S.Held_Bytes[1] >> 4, sequence = unit[1] >> 4;
                            header_goes_on = channel == before_channel ? sequence == before_sequence + 1
                                                                       : channel == before_channel + 1 &&
                                                                             channel < channels && sequence == 0 &&
                                                                             before_sequence + 1 == sequences;
                        }
                        if (S.Holding) {
                            // The held unit as it came, whatever this one is: where the placement keeps it straight
                            // on a run (a packet's last block, for a frame taken whole), with no decision to apply.
                            // Only while records are kept: elsewhere the short way seldom holds here.
                            if (held_room || (Placement.Keeping() && Placement.Pushed_Run_Room(S.Held.Record))) {
                                S.Holding = false;
                                S.Undecided.push_back(S.Held.Record, Placement.Pushed(), S.Held.File_Offset,
                                                      S.Held_Bytes);
                                Placement.Push_In_Run(S.Held.Record);
                            } else {
                                Emit_Held();
                            }
                        }
                        if (S.Null_Units) Emit_Null_Units();
                        // The signal type the concealment counts need, from the first VAUX block read (blocks
                        // before it in the stream's first frame are counted after it).
                        if (Dif.Video_STYPE == 255 && (unit[0] >> 5) == 2 && unit[78] == 0xFF && unit[79] == 0xFF)
                            DvDif_Take_Video_Source(Dif, unit);
                        if ((unit[0] >> 5) == 2) Take_Signal(unit);
                        DvDif_Record& record = S.Held.Record;
                        Fill_Unit_Record(record, unit);
                        if (Unit_Place(unit) == 0 && at + 2 * Block_Size <= size) {
                            // A DIF sequence's header whose channel bits the block after it contradicts (bits
                            // damaged in place): the channel is the blocks'.
                            const std::uint8_t* const next = unit + Block_Size;
                            if (!header_goes_on && Unit_Place(next) == 1 && ((unit[1] ^ next[1]) & 0xF0) == 0 &&
                                ((unit[1] ^ next[1]) & 0x0C) != 0) {
                                record.Channel = static_cast<std::uint8_t>(DvDif_Channel_Of(DvDif_Scan_Word(next)));
                                record.Damaged_Header = true;
                            }
                            record.Header_Alone = Unit_Place(next) != 1 || ((unit[1] ^ next[1]) & 0xF0) != 0;
                            if (S.Sequences_Known && (unit[1] >> 4) == 0 &&
                                ((unit[3] & 0x80) != 0) != (Placement.Sequences() == 12))
                                record.Damaged_Header = true; // its system bit says the other system
                        }
                        S.Holding = true;
                        S.Held.File_Offset = view.File_Offset(at);
                        S.Held_Position = base + at;
                        S.Held_Bytes = unit;
                        at += Block_Size;
                        S.Units_End = base + at;
                        continue;
                    }
                }
                // The grid is lost: searched again from just inside the last unit taken.
                lost = true;
                break;
            }
            if (!lost) {
                S.Unit_Position = base + at;
                if (final && at + Block_Size > size) {
                    // The end: a part of a unit is no block.
                    if (S.Holding) Emit_Held();
                    if (S.Null_Units) Emit_Null_Units();
                    S.Unit_Position = base + size;
                    return size;
                }
                // The unit taken last (held, or a null unit) is kept with the bytes after it: where the grid is lost
                // right after it, the search starts inside it whatever the buffers.
                if (S.Holding && S.Held_Position >= base && S.Held_Position < base + at) return S.Held_Position - base;
                if (S.Null_Units && S.Units_End >= base + Block_Size && S.Units_End - Block_Size < base + at)
                    return S.Units_End - Block_Size - base;
                return at;
            }
            S.Synced = false;
            const std::uint64_t last_start = S.Units_End >= Block_Size ? S.Units_End - Block_Size : 0;
            S.Search_From = std::max(last_start + 1, base);
        }

        // Searching: the first position whose unit and the next one follow one another in order. The units at the
        // lost grid's positions are noted as the search passes them (null or not): where the grid is found again in
        // place, they are its blocks damaged in place, null blocks among them.
        std::uint64_t r = S.Search_From > base ? S.Search_From - base : 0;
        if (S.Gap_Next < S.Units_End) {
            S.Gap_Next = S.Units_End;
            S.Gap_Run_Count = 0;
        }
        if (S.Gap_Next < base + r) { // positions whose bytes are gone: units of no kind known
            const std::uint64_t units = (base + r - S.Gap_Next + Block_Size - 1) / Block_Size;
            Note_Gap_Units(false, units);
        }
        std::uint64_t found = No_Offset;
        for (; r + 2 * Block_Size <= size; ++r) {
            const std::uint8_t* const unit = data + r;
            if (Unit_Place(unit) != 255 && !Is_Null_Unit(unit) && Units_In_Order(unit, unit + Block_Size)) {
                // A picture's or a header's bytes (runs of zeros, repeated words) read out of step hold two units in
                // order now and then: a third unit in order tells the grid, else the search goes on. So for a pair
                // that begins inside the unit taken last (it would cut it, where a loss a few bytes after it moved
                // the grid), a DIF sequence's last block followed by any header (the order of the two does not
                // compare their sequence bits), and a pair whose place does not go on from the unit taken last (a
                // frame after a loss across its start, or noise). A pair that goes on may be two blocks between
                // two losses.
                if ((S.Holding && base + r < S.Held_Position + Block_Size) || Unit_Place(unit) == Sequence_Blocks - 1 ||
                    (S.Holding && S.Sequences_Known && !Goes_On_After(S.Held.Record, unit, Placement.Sequences()))) {
                    if (r + 3 * Block_Size > size) {
                        if (!final) break; // waits for the bytes of the third
                    } else if (!Units_In_Order(unit + Block_Size, unit + 2 * Block_Size)) {
                        if (base + r == S.Gap_Next) Note_Gap_Units(Is_Null_Block(unit, unit + Block_Size), 1);
                        continue;
                    }
                }
                found = r;
                break;
            }
            if (base + r == S.Gap_Next) Note_Gap_Units(Is_Null_Block(unit, unit + Block_Size), 1);
        }
        if (found == No_Offset) {
            S.Search_From = base + r;
            if (!final) {
                // The units after the last one taken are kept while they may still be read one by one (below).
                const std::uint64_t from = S.Units_End >= base ? S.Units_End - base : r;
                return from < r && r - from <= Gap_Units_Read * Block_Size ? from : r;
            }
            // No unit in order to the end: the rest is no block.
            if (S.Holding) Emit_Held();
            if (S.Null_Units) Emit_Null_Units();
            if (base + size > S.Units_End) {
                DvDif_Record junk;
                junk.Type = DvDif_Record::Kind::Junk;
                junk.Count = static_cast<std::uint32_t>(std::min<std::uint64_t>(base + size - S.Units_End, 0xFFFFFFFFu));
                if (junk.Count >= Block_Size) Emit_Record(junk, nullptr, view.File_Offset(size));
                S.Units_End = base + size;
            }
            return size;
        }
        const std::uint64_t position = base + found;
        // Whether the units between the last one taken and the one found are damaged in place: the one found is
        // where the grid has it after them (else they are whole blocks between two losses, placed by their IDs).
        bool in_place = true;
        const std::uint8_t* const before = S.Holding ? S.Held_Bytes : nullptr;
        const DvDif_Record held_record = S.Held.Record;
        if (S.Holding) {
            if (position < S.Held_Position + Block_Size) {
                S.Held.Record.Type = DvDif_Record::Kind::Cut; // bytes lost inside it: its end is another block's
                S.Units_End = position;
            } else if ((position - S.Units_End) % Block_Size == 0 && position > S.Units_End) {
                const std::uint64_t units = (position - S.Units_End) / Block_Size;
                const unsigned last = Unit_Place(before);
                in_place = last != 255 && (last + units + 1) % Sequence_Blocks == Unit_Place(data + found);
            } else if (position > S.Held_Position + Block_Size) {
                const std::uint64_t gap = position - S.Held_Position - Block_Size;
                Judge_Out_Of_Step(S.Held.Record, before, data + found, found >= gap ? data + found - gap : nullptr,
                                  gap, Placement.Sequences(), Placement.Frame_Places());
            }
            Emit_Held();
        }
        if (S.Null_Units && position < S.Units_End) {
            --S.Null_Units; // the last one was no whole unit
            S.Units_End -= Block_Size;
        }
        if (S.Null_Units) Emit_Null_Units();
        // A few such units are read one by one, whatever buffers their bytes came in (they are kept for it); more
        // are noise, zeros or units out of step, told apart only as null or not.
        if (!in_place && S.Units_End >= base && position - S.Units_End <= Gap_Units_Read * Block_Size) {
            for (std::uint64_t unit = S.Units_End - base; unit < found; unit += Block_Size) {
                const std::uint8_t* const bytes = data + unit;
                if (Is_Null_Unit(bytes) || Unit_Place(bytes) == 255) {
                    DvDif_Record bad;
                    bad.Type = Is_Null_Block(bytes, bytes + Block_Size) ? DvDif_Record::Kind::Null
                                                                        : DvDif_Record::Kind::Bad;
                    Emit_Record(bad, nullptr, view.File_Offset(unit));
                } else {
                    Emit_Record(Make_Unit_Record(bytes), bytes, view.File_Offset(unit));
                }
            }
            S.Units_End = position;
        }
        if (position > S.Units_End) {
            const std::uint64_t gap = position - S.Units_End;
            const std::uint64_t found_file = view.File_Offset(found);
            const bool by_one = gap % Block_Size == 0 && before && S.Sequences_Known && S.Units_End >= base &&
                                gap <= Gap_Units_Read * Block_Size;
            if (by_one) {
                // A few whole units at the grid's positions, read one by one: a unit whose ID names the place the
                // grid gives it is its block (its neighbours' IDs were damaged), a null one a null block, any other
                // of no place.
                const unsigned sequences = Placement.Sequences();
                const std::uint64_t last = Frame_Place(held_record, sequences);
                std::uint64_t k = 1;
                for (std::uint64_t unit = S.Units_End - base; unit < found; unit += Block_Size, ++k) {
                    const std::uint8_t* const bytes = data + unit;
                    const bool own = !Is_Null_Unit(bytes) && Unit_Place(bytes) != 255 && (bytes[1] >> 4) < sequences &&
                                     held_record.Sequence < sequences &&
                                     Unit_Frame_Place(bytes, sequences) == last + k;
                    if (own) {
                        Emit_Record(Make_Unit_Record(bytes), bytes, view.File_Offset(unit));
                    } else {
                        DvDif_Record other;
                        other.Type = Is_Null_Block(bytes, bytes + Block_Size) ? DvDif_Record::Kind::Null
                                                                              : DvDif_Record::Kind::Bad;
                        Emit_Record(other, nullptr, view.File_Offset(unit));
                    }
                }
            } else if (gap % Block_Size == 0) {
                // Whole units at the grid's positions: null ones are null records, the others of no place.
                std::uint64_t at_unit = S.Units_End;
                const auto emit = [&](bool null, std::uint64_t units) {
                    DvDif_Record between;
                    between.Type = null ? DvDif_Record::Kind::Null : DvDif_Record::Kind::Bad;
                    between.Count = static_cast<std::uint32_t>(std::min<std::uint64_t>(units, 0xFFFFFFFFu));
                    const std::uint64_t back = position - at_unit;
                    Emit_Record(between, nullptr, found_file >= back ? found_file - back : 0);
                    at_unit += units * Block_Size;
                };
                std::uint64_t left = gap / Block_Size;
                for (std::uint8_t k = 0; k < S.Gap_Run_Count && left; ++k) {
                    const std::uint64_t units = std::min<std::uint64_t>(S.Gap_Runs[k].second, left);
                    emit(S.Gap_Runs[k].first, units);
                    left -= units;
                }
                if (left) emit(false, left);
            } else {
                DvDif_Record between;
                between.Type = DvDif_Record::Kind::Junk;
                between.Count = static_cast<std::uint32_t>(std::min<std::uint64_t>(gap, 0xFFFFFFFFu));
                Emit_Record(between, nullptr, found_file);
            }
        }
        S.Gap_Run_Count = 0;
        S.Gap_Next = 0;
        S.Units_End = position;
        S.Synced = true;
        S.Unit_Position = position;
        at = found;
    }
}

void DvDif_Analysis::Take_Bytes(const std::uint8_t* data, std::uint64_t size, std::uint64_t stream_base,
                                std::uint64_t file_base, bool final) {
    DvDif_Analysis_State& S = State;
    std::uint64_t used = 0;
    while (!S.Carry.empty()) {
        const std::uint64_t joined = S.Carry.size();
        const std::uint64_t take = final ? size - used : std::min(size - used, DvDif_Join_Bytes);
        Joined.assign(S.Carry.begin(), S.Carry.end());
        Joined.insert(Joined.end(), data + used, data + used + take);
        Unit_View view;
        view.Data = Joined.data();
        view.Size = Joined.size();
        view.Stream_Base = S.Carry_Position;
        view.Joined = joined;
        view.Carry_File = S.Carry_File_Offset;
        view.Buffer_File = file_base + used;
        const bool last = final && used + take == size;
        const std::uint64_t stop = Read_Units(view, S.Synced ? S.Unit_Position - view.Stream_Base
                                                             : S.Search_From - view.Stream_Base,
                                              last);
        if (S.Holding && S.Held_Bytes != S.Held.Bytes.data()) {
            std::memcpy(S.Held.Bytes.data(), S.Held_Bytes, Block_Size);
            S.Held_Bytes = S.Held.Bytes.data();
        }
        if (stop >= joined) {
            // The reader went on into the new bytes: it goes on in the buffer itself.
            S.Carry.clear();
            used += std::min(stop - joined, take);
            break;
        }
        // It needs more bytes than were joined: the joined bytes are kept.
        S.Carry.assign(Joined.begin() + static_cast<std::ptrdiff_t>(std::min(stop, view.Size)), Joined.end());
        S.Carry_File_Offset = view.File_Offset(std::min(stop, view.Size));
        S.Carry_Position += std::min(stop, view.Size);
        used += take;
        if (used == size) return;
    }
    if (used > size) used = size;
    Unit_View view;
    view.Data = data + used;
    view.Size = size - used;
    view.Stream_Base = stream_base + used;
    view.Buffer_File = file_base + used;
    const std::uint64_t resume = S.Synced ? S.Unit_Position : S.Search_From;
    const std::uint64_t at = resume > view.Stream_Base ? resume - view.Stream_Base : 0;
    const std::uint64_t stop = std::min(Read_Units(view, at, final), view.Size);
    if (S.Holding && S.Held_Bytes != S.Held.Bytes.data()) {
        std::memcpy(S.Held.Bytes.data(), S.Held_Bytes, Block_Size);
        S.Held_Bytes = S.Held.Bytes.data();
    }
    S.Carry.assign(view.Data + stop, view.Data + view.Size);
    S.Carry_Position = view.Stream_Base + stop;
    S.Carry_File_Offset = view.File_Offset(stop);
}

// ---- Placement and tally ----

void DvDif_Analysis::Push_Record(const DvDif_Record& record, const std::uint8_t* bytes, std::uint64_t file_offset) {
    DvDif_Analysis_State& S = State;
    // What the tally needs of it is kept until it is decided (now, or once the records after it tell).
    S.Undecided.push_back(record, Placement.Pushed(), file_offset, bytes);
    Placement.Push(record);
    Apply_Decisions(record, bytes, file_offset);
}

namespace {
// The bytes of a kept record of none: the tally reads nothing of them, but a whole block of them is at hand.
constexpr std::array<std::uint8_t, Block_Size> No_Bytes{};
} // namespace

static_assert(sizeof(DvDif_Undecided_Record) <= 24, "a record in doubt is kept small");

void DvDif_Undecided_Queue::Skip_To(std::uint64_t decided, std::uint64_t index) {
    // Mostly once for a stretch in doubt: later runs find the records before it aside already, and the queue holds
    // only records decided since. The records aside go on one from the other.
    if (Aside.Records.empty()) {
        Aside.clear();
        Aside.Front_Index = Main.Front_Index;
    }
    if (Aside.Front_Index + Aside.Records.size() == Main.Front_Index) {
        for (std::uint64_t k = Main.Front_Index; k < decided; ++k) {
            const DvDif_Undecided_Record* const record = Main.Find(k);
            if (!record) break;
            DvDif_Undecided_Record& kept = Aside.Records.emplace_back();
            kept = *record;
            kept.Flags |= 8;
            if (record->Whole()) {
                kept.Block = Aside.Blocks_End++;
                Aside.Blocks.emplace_back() =
                    Main.Blocks[record->Block - static_cast<std::uint32_t>(Main.Blocks_Front)];
            }
        }
    }
    Main.clear();
    Main.Front_Index = index;
}

void DvDif_Undecided_Queue::Ring::Erase_Before(std::uint64_t index) {
    if (Records.empty() || Front_Index >= index) return;
    if (index - Front_Index >= Records.size()) {
        clear();
        return;
    }
    const std::size_t count = static_cast<std::size_t>(index - Front_Index);
    Records.erase_front(count);
    Front_Index = index;
    const std::uint32_t blocks = Records.front().Block - static_cast<std::uint32_t>(Blocks_Front);
    Blocks.erase_front(blocks);
    Blocks_Front += blocks;
}

const std::uint8_t* DvDif_Undecided_Queue::Bytes(const DvDif_Undecided_Record& record) const {
    const Ring& ring = (record.Flags & 8) ? Aside : Main;
    if (record.Whole()) return ring.Blocks[record.Block - static_cast<std::uint32_t>(ring.Blocks_Front)].data();
    return ((record.Head[0] >> 5) & 7) == 4 ? record.Head.data() : No_Bytes.data();
}

DvDif_Record DvDif_Undecided_Record::Tallied() const {
    DvDif_Record record;
    record.Type = Type;
    record.Channel = Channel;
    record.Sequence = Sequence;
    record.In_Sequence = In_Sequence;
    record.Damaged_Header = (Flags & 1) != 0;
    record.Shifted = (Flags & 2) != 0;
    return record;
}

void DvDif_Analysis::Apply_Decisions(const DvDif_Record& last_record, const std::uint8_t* last_bytes,
                                     std::uint64_t last_file_offset) {
    // Called after every record pushed, most often with nothing decided: the tally is a call of its own.
    if (!Placement.Decisions.empty()) Tally_Decisions(last_record, last_bytes, last_file_offset);
    State.Undecided.Erase_Before(Placement.First_Undecided());
}

// The contents of a block of a DIF sequence's body in the frame in progress, counted as Tally counts them (its
// channel's block not counted). Any other record is not counted (false).
[[gnu::always_inline]] inline bool DvDif_Analysis::Tally_Body_Contents(const DvDif_Undecided_Record& record,
                                                                       std::uint32_t place) {
    if (record.Flags & 16) // a video block, whose record is never kept whole
        Tally_Video(DvDif_Scan_Word(record.Head.data()), record.Head.data(), place);
    else if (record.Type != DvDif_Record::Kind::Block || !record.In_Sequence)
        return false;
    else
        Tally_Contents(State.Undecided.Bytes(record), place, (record.Flags & 1) != 0, (record.Flags & 2) == 0);
    return true;
}

// A block of a DIF sequence's body in the frame in progress, counted as Tally counts it; its channel's block is added
// to blocks, and channels grows to take it in. Any other record is not counted (false).
[[gnu::always_inline]] inline bool DvDif_Analysis::Tally_Body_Block(const DvDif_Undecided_Record& record,
                                                                    std::uint32_t place,
                                                                    std::array<std::uint32_t, 2>& blocks,
                                                                    unsigned& channels) {
    if (!Tally_Body_Contents(record, place)) return false;
    ++blocks[record.Channel & 1];
    channels = std::max(channels, record.Channel + 1u);
    return true;
}

// Inline in the loop over decisions: a frame taken whole is some three hundred stretches of a packet each.
[[gnu::always_inline]] inline void DvDif_Analysis::Tally_Stretch(const DvDif_Decision& stretch,
                                                                 const DvDif_Record& last_record,
                                                                 const std::uint8_t* last_bytes,
                                                                 std::uint64_t last_file_offset) {
    DvDif_Analysis_State& S = State;
    const std::uint64_t last = Placement.Pushed() - 1;
    const DvDif_Undecided_Queue& held = S.Undecided;
    DvDif_Decision one = stretch; // a record of the stretch
    const std::uint64_t end = stretch.Record + stretch.Records;
    // The stretch's records are numbered one after the other: each run of them kept side by side is walked as one.
    for (std::uint64_t index = stretch.Record; index < end;) {
        const DvDif_Undecided_Record* records = nullptr;
        const std::size_t count = held.Find_Stretch(index, static_cast<std::size_t>(end - index), records);
        if (!count) {
            if (index == last) { // the record pushed last: its bytes are at hand
                one.Record = index;
                one.Place = stretch.Place + static_cast<std::uint32_t>(index - stretch.Record);
                Tally(one, last_record, last_bytes, last_file_offset);
            }
            ++index;
            continue;
        }
        const std::uint32_t first_place = stretch.Place + static_cast<std::uint32_t>(index - stretch.Record);
        std::size_t k = 0;
        while (k < count) {
            if (!stretch.Damaged && S.Frame_Open && S.Tally_Frame == stretch.Frame) {
                // In the frame in progress, the blocks of a DIF sequence's body (a header's place is checked against
                // its ID) are counted as Tally counts them, as a run does: no decision made for each, and their
                // channels' blocks added once for the lot (nothing between reads them).
                std::array<std::uint32_t, 2> blocks{};
                unsigned channels = S.Frame_Channels;
                for (; k < count; ++k)
                    if (!Tally_Body_Block(records[k], first_place + static_cast<std::uint32_t>(k), blocks, channels))
                        break;
                S.Frame_Channels = static_cast<std::uint8_t>(channels);
                S.Channel0_Block_Count = static_cast<std::uint16_t>(S.Channel0_Block_Count + blocks[0]);
                S.Channel1_Block_Count = static_cast<std::uint16_t>(S.Channel1_Block_Count + blocks[1]);
                if (k == count) break;
            }
            // Any other record, or one that opens its frame.
            const DvDif_Undecided_Record& record = records[k];
            one.Record = index + k;
            one.Place = first_place + static_cast<std::uint32_t>(k);
            Tally(one, record.Tallied(), held.Bytes(record), record.File_Offset);
            ++k;
        }
        index += count;
    }
}

// Stretches of the frame in progress one after another (a frame taken whole: its runs in delivery order, their records
// side by side in the queue) are counted as Tally_Stretch counts them, each one's records found where the one before's
// ended, and their channels' blocks added once for the lot (nothing between reads them).
[[gnu::noinline]] std::size_t DvDif_Analysis::Tally_Stretches(const DvDif_Decision* decisions, std::size_t count,
                                                              const DvDif_Record& last_record,
                                                              const std::uint8_t* last_bytes,
                                                              std::uint64_t last_file_offset) {
    DvDif_Analysis_State& S = State;
    const DvDif_Undecided_Queue& held = S.Undecided;
    const std::uint64_t frame = decisions[0].Frame;
    const DvDif_Undecided_Record* side = nullptr; // the records side by side from the next stretch's first
    std::uint64_t side_index = decisions[0].Record;
    std::size_t side_count = held.Find_Stretch(side_index, ~std::size_t(0), side);
    std::array<std::uint32_t, 2> blocks{};
    unsigned channels = S.Frame_Channels;
    std::size_t d = 0;
    bool whole = true;
    for (; d < count && whole; ++d) {
        const DvDif_Decision& stretch = decisions[d];
        if (stretch.Type != DvDif_Decision::Kind::Place || stretch.Records < 2 || stretch.Damaged ||
            stretch.Frame != frame)
            break;
        if (side_index != stretch.Record) {
            // Further on in the array of the one before's (another frame's packet between, where two frames'
            // packets came in turn): found from the one before's, as Find_Stretch would find them.
            const std::uint64_t gap = stretch.Record - side_index;
            if (gap < side_count) {
                side += gap;
                side_count -= static_cast<std::size_t>(gap);
            } else {
                side_count = held.Find_Stretch(stretch.Record, ~std::size_t(0), side);
            }
            side_index = stretch.Record;
        }
        const std::size_t records = std::min<std::size_t>(side_count, stretch.Records);
        std::size_t k = 0;
        constexpr std::size_t Packet_Records = 6;
        if (records == Packet_Records) {
            // A whole packet (most stretches of a frame whose packets came in turn with another frame's): its six
            // records walked by a loop of six, unrolled, not one to the stretch's count, whose end is a branch at
            // every packet.
            const std::uint8_t channel = side[0].Channel;
#pragma GCC unroll 6
            for (; k < Packet_Records; ++k)
                if (side[k].Channel != channel ||
                    !Tally_Body_Contents(side[k], stretch.Place + static_cast<std::uint32_t>(k)))
                    break;
            blocks[channel & 1] += static_cast<std::uint32_t>(k);
            if (k) channels = std::max(channels, channel + 1u);
        }
        // The records of one channel in a row (a stretch's blocks of a DIF sequence's body lie in one) have their
        // channel's blocks added at once, not one by one.
        while (k != records) {
            const std::uint8_t channel = k < records ? side[k].Channel : 0;
            const std::size_t from = k;
            while (k < records && side[k].Channel == channel &&
                   Tally_Body_Contents(side[k], stretch.Place + static_cast<std::uint32_t>(k)))
                ++k;
            if (k != from) {
                blocks[channel & 1] += static_cast<std::uint32_t>(k - from);
                channels = std::max(channels, channel + 1u);
            }
            if (k == records || side[k].Channel == channel) break; // all counted, or a record not counted here
        }
        side += k;
        side_index += k;
        side_count -= k;
        whole = k == stretch.Records;
    }
    S.Frame_Channels = static_cast<std::uint8_t>(channels);
    S.Channel0_Block_Count = static_cast<std::uint16_t>(S.Channel0_Block_Count + blocks[0]);
    S.Channel1_Block_Count = static_cast<std::uint16_t>(S.Channel1_Block_Count + blocks[1]);
    if (!whole) {
        // The rest of the last one the whole way.
        DvDif_Decision rest = decisions[d - 1];
        const std::uint32_t taken = static_cast<std::uint32_t>(side_index - rest.Record);
        rest.Record += taken;
        rest.Records -= taken;
        rest.Place += taken;
        Tally_Stretch(rest, last_record, last_bytes, last_file_offset);
    }
    return d;
}

[[gnu::noinline]] void DvDif_Analysis::Tally_Decisions(const DvDif_Record& last_record, const std::uint8_t* last_bytes,
                                                       std::uint64_t last_file_offset) {
    const std::uint64_t last = Placement.Pushed() - 1;
    const DvDif_Undecided_Queue& held = State.Undecided;
    const DvDif_Decision* const decisions_end = Placement.Decisions.data() + Placement.Decisions.size();
    for (const DvDif_Decision* next = Placement.Decisions.data(); next != decisions_end; ++next) {
        const DvDif_Decision& decision = *next;
        if (decision.Type == DvDif_Decision::Kind::Mark) {
            Tally_Mark(decision);
            continue;
        }
        if (decision.Type != DvDif_Decision::Kind::Place) continue; // a copy, of no frame: counted nowhere
        if (decision.Records > 1) {
            if (State.Tally_Frame == decision.Frame && State.Frame_Open && !decision.Damaged)
                next += Tally_Stretches(next, static_cast<std::size_t>(decisions_end - next), last_record, last_bytes,
                                        last_file_offset) -
                        1;
            else
                Tally_Stretch(decision, last_record, last_bytes, last_file_offset);
            continue;
        }
        // Decisions come in record order, but for the next frame's records delivered early, which come when that
        // frame opens; a record is let go of once the placement has decided all before it (a null run across a
        // frame's end has two decisions).
        if (const DvDif_Undecided_Record* const record = held.Find(decision.Record))
            Tally(decision, record->Tallied(), held.Bytes(*record), record->File_Offset);
        else if (decision.Record == last) // the record pushed last: its bytes are at hand
            Tally(decision, last_record, last_bytes, last_file_offset);
    }
    Placement.Decisions.clear();
}

void DvDif_Analysis::Open_Tally_Frame(const DvDif_Decision& decision, std::uint64_t file_offset) {
    DvDif_Analysis_State& S = State;
    if (S.Frame_Open) Report_Frame();
    S.Ended_System_Channels = 0;
    S.Frame_Open = true;
    S.Tally_Frame = decision.Frame;
    const std::uint64_t before = std::uint64_t(decision.Place) * Block_Size;
    S.Frame_Start_Offset = static_cast<std::int64_t>(file_offset >= before ? file_offset - before : 0);
    S.Frame_Sequences = static_cast<std::uint8_t>(Placement.Sequences());
    S.Frame_Channels = 1;
    // The system of a frame without its header (a file that begins inside it) is the stream's.
    if (S.Sequences_Known) Dif.DSF = Placement.Sequences() == 12;
    if (S.Marked_Frame == decision.Frame) {
        S.Frame_Misaligned = true;
        S.Marked_Frame = No_Offset;
    }
    if (S.New_System_Channels) {
        // The first frame of another system (a capture joined): its channels are its own, its time code follows no
        // frame before it (a 720p pair's first frame is no repeat of the other capture's last one).
        S.Stream_Channels = S.New_System_Channels;
        S.New_System_Channels = 0;
        Start_Timecode_Anew();
    }
}

void DvDif_Analysis::Tally(const DvDif_Decision& decision, const DvDif_Record& record, const std::uint8_t* bytes,
                           std::uint64_t file_offset) {
    DvDif_Analysis_State& S = State;
    switch (decision.Type) {
    case DvDif_Decision::Kind::Mark:
        Tally_Mark(decision);
        return;
    case DvDif_Decision::Kind::Copy:
    case DvDif_Decision::Kind::None:
        return;
    case DvDif_Decision::Kind::Place:
        break;
    }
    if (!S.Frame_Open || decision.Frame != S.Tally_Frame) Open_Tally_Frame(decision, file_offset);
    const std::uint64_t place = decision.Place;
    if (decision.Damaged) return; // its ID names another place: its place is missing
    switch (record.Type) {
    case DvDif_Record::Kind::Null:
        // Null blocks at places of the frame: a deck's empty blocks, counted as such.
        S.Null_Block_Count += decision.Count;
        S.Channel0_Block_Count = static_cast<std::uint16_t>(S.Channel0_Block_Count + decision.Count);
        return;
    case DvDif_Record::Kind::Cut:
        // Bytes that are no whole block lost inside it: its ID fills its place, its contents (another block's
        // bytes after the cut) count as nothing.
        S.Frame_Misaligned = true;
        if (record.Channel & 1)
            ++S.Channel1_Block_Count;
        else
            ++S.Channel0_Block_Count;
        return;
    case DvDif_Record::Kind::Bad:
    case DvDif_Record::Kind::Junk:
        return;
    case DvDif_Record::Kind::Block:
        break;
    }
    if (!bytes) return;
    unsigned channel = record.Channel;
    bool damaged_header = record.Damaged_Header;
    if (record.In_Sequence == 0) {
        const std::uint64_t sequence_places = std::uint64_t(Placement.Sequences()) * 150;
        if (place != (channel * std::uint64_t(Placement.Sequences()) + record.Sequence) * 150) {
            // A header placed where its ID does not say (its channel or sequence bits damaged): its channel is
            // the place's.
            channel = static_cast<unsigned>(place / sequence_places);
            damaged_header = true;
        }
    }
    Tally_Contents(bytes, place, damaged_header, !record.Shifted);
    Count_Block(channel);
}

void DvDif_Analysis::Finish_Records(bool end_frame) {
    DvDif_Analysis_State& S = State;
    if (!S.Carry.empty() || S.Holding || S.Null_Units) {
        std::vector<std::uint8_t> rest;
        rest.swap(S.Carry);
        const std::uint64_t position = S.Carry_Position;
        Take_Bytes(rest.data(), rest.size(), position, S.Carry_File_Offset, true);
        if (S.Holding) Emit_Held();
        if (S.Null_Units) Emit_Null_Units();
    }
    Placement.Finish(end_frame);
    Apply_Decisions(DvDif_Record(), nullptr, 0);
    S.Undecided.clear();
    S.Carry.clear();
    S.Synced = false;
    S.Holding = false;
    S.Null_Units = 0;
    if (end_frame && S.Frame_Open) {
        Report_Frame();
        S.Frame_Open = false;
    }
}

void DvDif_Analysis::Handle_Jump() {
    DvDif_Analysis_State& S = State;
    // What was read before the jump is decided with what is there; the bytes after it begin anew.
    Finish_Records(false);
    S.Scan_End = No_Offset;
}

std::uint64_t DvDif_Analysis::Frame_Places() const {
    const DvDif_Analysis_State& S = State;
    return std::uint64_t(S.Frame_Sequences) * Sequence_Blocks * std::max(S.Frame_Channels, S.Stream_Channels);
}

// Whether the stream counts its time code in pairs of frames (720p at 50 and 59.94 frames a second, SMPTE 370M): the
// next frame may carry the open frame's time code.
bool DvDif_Analysis::Timecode_In_Pairs() const {
    return Dif.Video_STYPE == 24;
}

// Keeps the bytes of the stream's start while no frame start is found, at most a frame of the largest family and a
// little more (the newest): they may be the end of a frame that began before the stream's first byte.
void DvDif_Analysis::Keep_Pre_Frame(const DvDif_Scan_Buffer& buffer) {
    DvDif_Analysis_State& S = State;
    const std::uint8_t* const data = buffer.Data;
    const std::uint64_t size = buffer.Data ? buffer.Size : 0;
    const std::uint64_t base = buffer.Stream_Bytes_Before;
    const std::uint64_t kept_end = S.Pre_Frame_Position + S.Pre_Frame.size();
    if (S.Pre_Frame.empty()) {
        S.Pre_Frame_Position = base;
        S.Pre_Frame_File_Offset = buffer.File_Offset;
    }
    if (base + size > kept_end && base <= kept_end) {
        const std::uint64_t from = S.Pre_Frame.empty() ? 0 : kept_end - base;
        S.Pre_Frame.insert(S.Pre_Frame.end(), data + from, data + size);
    }
    if (S.Pre_Frame.size() > DvDif_Pre_Frame_Bytes) { // no frame start so far: the oldest bytes go
        const std::uint64_t drop = S.Pre_Frame.size() - DvDif_Pre_Frame_Bytes;
        S.Pre_Frame.erase(S.Pre_Frame.begin(), S.Pre_Frame.begin() + static_cast<std::ptrdiff_t>(drop));
        S.Pre_Frame_Position += drop;
        S.Pre_Frame_File_Offset += drop;
    }
}

void DvDif_Analysis::Parse_Whole_Buffer(DvDif_Scan_Buffer& buffer) {
    DvDif_Analysis_State& S = State;
    if (!S.Analysis_Enabled) return;
    const std::uint8_t* const data = buffer.Data;
    const std::uint64_t size = buffer.Data ? buffer.Size : 0;
    const std::uint64_t base = buffer.Stream_Bytes_Before;

    const bool accepted = Host.Is_Accepted();
    if (!accepted) {
        // Before the parser is accepted, the synchronisation finds the first frame start; the element loop reads
        // the same bytes after the reader (the buffer is left to it). Until a frame start is found the bytes are
        // only kept (the stream's first frame may have begun before them); once it is, the reader takes them
        // and the buffer.
        std::uint64_t sync = buffer.Offset;
        if (Host.Synchronize(sync)) {
            buffer.Offset = 0;
        } else {
            Keep_Pre_Frame(buffer);
            Host.Mark_Element_Waiting();
            return;
        }
    }

    if (S.Scan_End == No_Offset && !S.Pre_Frame.empty()) {
        // The bytes kept before acceptance are the reader's first: searched for units from their start.
        std::vector<std::uint8_t> kept;
        kept.swap(S.Pre_Frame);
        const std::uint64_t position = S.Pre_Frame_Position;
        if (position <= base + std::min(buffer.Offset, size)) {
            S.Synced = false;
            S.Search_From = position;
            S.Units_End = position;
            S.Carry.clear();
            const std::uint64_t upto = std::min<std::uint64_t>(kept.size(), base - position);
            if (upto) Take_Bytes(kept.data(), upto, position, S.Pre_Frame_File_Offset, false);
            S.Scan_End = position + upto;
        }
    }

    std::uint64_t offset = std::min(buffer.Offset, size);
    std::uint64_t stream = base + offset;
    // Bytes taken already (held back for the element loop) are not taken twice; bytes that do not follow the ones
    // taken (a jump) begin anew.
    if (S.Scan_End != No_Offset && stream < S.Scan_End) {
        const std::uint64_t taken = std::min(S.Scan_End - stream, size - offset);
        offset += taken;
        stream += taken;
    }
    if (S.Scan_End != No_Offset && stream > S.Scan_End) Handle_Jump();
    if (S.Scan_End == No_Offset) {
        S.Synced = false;
        S.Search_From = stream;
        S.Units_End = stream;
        S.Carry.clear();
    }
    // A pending demux frame end: the bytes up to it only.
    std::uint64_t end = size;
    bool demux_stop = false;
    if (buffer.Demux_Frame_End != No_Offset && buffer.Demux_Frame_End < base + size) {
        end = buffer.Demux_Frame_End > base + offset ? buffer.Demux_Frame_End - base : offset;
        demux_stop = true;
    }
    if (end > offset) Take_Bytes(data + offset, end - offset, stream, buffer.File_Offset + offset, false);
    S.Scan_End = base + end;
    if (demux_stop) {
        buffer.Offset = accepted ? end : 0;
        Host.Mark_Element_Waiting();
        return;
    }
    buffer.Offset = accepted ? size : 0;
    if (buffer.File_Size != No_Offset && buffer.File_Size != 0)
        Host.Set_Progress(static_cast<float>(buffer.File_Offset) / static_cast<float>(buffer.File_Size));
    if (S.Frame_Always_Complete) Finish_Records(true); // the buffer was one frame
    Dif.Previous_SCT = 4; // so that the block-order check accepts a header block next
}
void DvDif_Analysis::Scan_Channel_Header(const std::uint8_t* block) {
    // The header of DIF sequence 0 of a channel that is not the first: FSP 0 marks the 100 Mbit/s family.
    if ((block[1] >> 4) == 0 && !(block[1] & 0x04)) Dif.FSP_Zero_Seen = true;
}

void DvDif_Analysis::Scan_Subcode(const std::uint8_t* block, std::uint64_t block_index) {
    DvDif_Analysis_State& S = State;
    Dif.FSC = (block[1] & 0x08) != 0;
    Dif.FSP = (block[1] & 0x04) != 0;
    if (!Dif.FSC) Dif.AP3 = (block[3] >> 4) & 0x07;

    if (!Dif.FSC && Dif.FSP) {
        // Absolute track number (IEC 61834-4 ABST/BF): three SSYBs hold one copy, the next three a second one.
        std::uint32_t bytes[6];
        for (int k = 0; k < 6; ++k)
            bytes[k] = static_cast<std::uint32_t>((block[3 + 8 * k] & 0x0F) << 4 | block[4 + 8 * k] >> 4);
        const std::uint32_t value[2] = {bytes[2] << 15 | bytes[1] << 7 | bytes[0] >> 1,
                                        bytes[5] << 15 | bytes[4] << 7 | bytes[3] >> 1};
        const auto index = static_cast<std::int64_t>(block_index / Sequence_Blocks); // DIF sequence in the frame
        if (value[0] != 0x7FFFFF && value[1] == value[0]) {
            if (value[0] < ((S.Track_Word >> 1) & 0x7FFFFF)) {
                const auto first = static_cast<std::uint32_t>(value[0] - index) & 0x7FFFFF;
                S.Track_Word = (S.Track_Word & ~(0x7FFFFFu << 1)) | first << 1 | 1u << 25;
            }
            S.Track_Word |= 1u << 24;
            if (bytes[0] & 1) S.Track_Word |= 1;
        }
        for (int copy = 0; copy < 2; ++copy) {
            const std::uint32_t* abst = bytes + 3 * copy;
            const int not_ff = (abst[0] != 0xFF) + (abst[1] != 0xFF) + (abst[2] != 0xFF);
            if (not_ff == 0) continue;
            std::int64_t weight = std::int64_t(1) << not_ff;
            if (value[copy] != 0xFFFF) weight *= 2;
            if (copy == 1 && value[1] == value[0]) weight *= 3;
            std::int64_t track = value[copy];
            if (abst[2] == 0xFF) track -= 0x800000;
            const std::int64_t candidate0 = track - index;
            if (candidate0 < 0) weight >>= 4;
            const std::int64_t candidate1 = candidate0 - (index + 1) / 2;
            Add_Candidate(S.Track_Tally.Candidates[0], Clamp_To_Int32(candidate0), static_cast<std::int32_t>(weight));
            Add_Candidate(S.Track_Tally.Candidates[1], Clamp_To_Int32(candidate1), static_cast<std::int32_t>(weight));
            auto& seen = S.Track_Tally.Seen_Tracks;
            const std::int32_t seen_value = Clamp_To_Int32(track);
            auto place = std::lower_bound(seen.begin(), seen.end(), seen_value);
            if ((place == seen.end() || *place != seen_value) && seen.size() < DvDif_Track_Tally_Limit)
                seen.insert(place, seen_value);
        }
    }

    for (int k = 0; k < 6; ++k) {
        const std::uint8_t* pack = block + 6 + 8 * k;
        if (pack[0] == 0xFF) continue;
        S.Pack_Flags |= 1;
        switch (pack[0]) {
        case 0x13: { // time code (SMPTE 12M in the subcode, IEC 61834-4)
            const bool drop_frame = (pack[1] & 0x40) != 0;
            const std::uint8_t frames = Bcd(pack[1], 2);
            const std::uint8_t seconds = Bcd(pack[2], 3);
            const std::uint8_t minutes = Bcd(pack[3], 3);
            const std::uint8_t hours = Bcd(pack[4], 2);
            if (frames == 45 || seconds == 85 || minutes == 85 || hours == 45) break;
            DvDif_Timecode_Record& tc = S.Current_Timecode;
            if (tc.Known) {
                if (frames != tc.Frames || seconds != tc.Seconds || minutes != tc.Minutes || hours != tc.Hours ||
                    drop_frame != tc.Drop_Frame)
                    tc.Incoherent = true;
            } else if (!tc.Incoherent) {
                tc.Frames = frames;
                tc.Seconds = seconds;
                tc.Minutes = minutes;
                tc.Hours = hours;
                tc.Drop_Frame = drop_frame;
                tc.Known = true;
            }
            break;
        }
        case 0x62:
            Apply_Recorded_Date(Bcd(pack[2], 2), Bcd(pack[3], 1), Bcd(pack[4], 4));
            break;
        case 0x63:
            Apply_Recorded_Time(Bcd(pack[1], 2), Bcd(pack[2], 3), Bcd(pack[3], 3), Bcd(pack[4], 2));
            break;
        default:
            break;
        }
    }
}

void DvDif_Analysis::Scan_Vaux(const std::uint8_t* block) {
    DvDif_Analysis_State& S = State;
    if (block[78] != 0xFF || block[79] != 0xFF) return;
    // Trusted (an empty pack, no two packs of a type that differ) and nothing in it to read.
    if (Holds_Only_Empty_Packs(block)) return;

    if (!Vaux_Is_Trusted(block)) return;

    for (int i = 0; i < 15; ++i) {
        const std::uint8_t* pack = block + 3 + 5 * i;
        if (pack[0] == 0xFF) continue;
        S.Pack_Flags |= 1u << 1;
        switch (pack[0]) {
        case 0x60: // VAUX source
            Dif.System_Is_50 = (pack[3] & 0x20) != 0;
            Dif.Video_STYPE = pack[3] & 0x1F;
            S.Pack_Flags |= 1u << 3;
            break;
        case 0x61: // VAUX source control
            Dif.DISP = pack[2] & 0x07;
            S.Pack_Flags |= 1u << 4;
            break;
        case 0x62:
            Apply_Recorded_Date(Bcd(pack[2], 2), Bcd(pack[3], 1), Bcd(pack[4], 4));
            break;
        case 0x63:
            Apply_Recorded_Time(Bcd(pack[1], 2), Bcd(pack[2], 3), Bcd(pack[3], 3), Bcd(pack[4], 2));
            break;
        case 0x65:
            Caption_Pack(block, pack);
            break;
        default:
            break;
        }
    }
}

void DvDif_Analysis::Caption_Pack(const std::uint8_t* block, const std::uint8_t* pack) {
    DvDif_Analysis_State& S = State;
    if ((block[1] & 0x0C) == 0x04) { // channel 0, FSP 1
        Set_Frame_Times();
        Host.Emit_Caption_Demux(block[1] >> 4, pack + 1, 4);
    }
    S.Caption_Flags |= 1;
    if (Has_Even_Parity_Byte(pack[1], pack[2]) || Has_Even_Parity_Byte(pack[3], pack[4])) S.Caption_Flags |= 2;
}

void DvDif_Analysis::Scan_Audio(const std::uint8_t* block, std::uint64_t block_index, bool packs) {
    DvDif_Analysis_State& S = State;
    const unsigned channel = (block[1] >> 3) & 1;
    const unsigned sequence = block[1] >> 4;
    const std::uint8_t* pack = block + 3;
    // A block whose packs say nothing (bytes put in may stand inside it) still gives its DIF sequence's audio mode
    // and sample format: the audio blocks' counts need them, and bytes put in after its ID leave them as they were
    // only by chance either way.
    if (pack[0] != 0xFF && (packs || pack[0] == 0x50)) {
        if (packs) S.Pack_Flags |= 1u << 2;
        switch (pack[0]) {
        case 0x50: // AAUX source
            S.Audio_Is_50 = (pack[3] & 0x20) != 0;
            while (S.Audio_Modes_Channels <= channel)
                S.Audio_Modes[S.Audio_Modes_Channels++].fill(255);
            S.Audio_Modes[channel][sequence] = pack[2] & 0x0F;
            S.Audio_SMP = (pack[4] >> 3) & 0x07;
            S.Audio_QU = pack[4] & 0x07;
            if (packs) S.Pack_Flags |= 1u << 5;
            break;
        case 0x51: // AAUX source control
            S.Rec_Start_Bit = (pack[2] & 0x80) != 0;
            S.Rec_End_Bit = (pack[2] & 0x40) != 0;
            S.Audio_Control_Seen = true;
            S.Pack_Flags |= 1u << 6;
            if (S.Speed_Bytes.size() < DvDif_Speed_Bytes_Limit) S.Speed_Bytes.push_back(pack[3]);
            break;
        case 0x52:
            Apply_Recorded_Date(Bcd(pack[2], 2), Bcd(pack[3], 1), Bcd(pack[4], 4));
            break;
        case 0x53:
            Apply_Recorded_Time(Bcd(pack[1], 2), Bcd(pack[2], 3), Bcd(pack[3], 3), Bcd(pack[4], 2));
            break;
        default:
            break;
        }
    }

    if (block_index >= DvDif_Block_Status_Size) return;

    // A deck that cannot read an audio block writes one error code in place of every sample (IEC 61834-2:
    // 0x8000 for 16-bit, 0x800 for 12-bit samples): the 72 sample bytes repeat one 2-byte or 3-byte pattern.
    const std::uint8_t* samples = block + 8;
    // Silence (zeros) and no data (all ones) are not error codes, whatever the sample size: the first two bytes tell
    // without looking for a repeat.
    if (samples[0] == samples[1] && (samples[0] == 0x00 || samples[0] == 0xFF)) {
        S.Block_Status[block_index] = 1;
        return;
    }
    auto pairs_repeat = [samples] { return std::memcmp(samples, samples + 2, 70) == 0; };
    auto triples_repeat = [samples] { return std::memcmp(samples, samples + 3, 69) == 0; };
    bool sixteen_bits;
    switch (S.Audio_QU) {
    case 0:
        if (!pairs_repeat()) {
            S.Block_Status[block_index] = 1;
            return;
        }
        sixteen_bits = true;
        break;
    case 1:
        if (!triples_repeat()) {
            S.Block_Status[block_index] = 1;
            return;
        }
        sixteen_bits = false;
        break;
    case 255:
        if (pairs_repeat())
            sixteen_bits = true;
        else if (triples_repeat())
            sixteen_bits = false;
        else {
            S.Block_Status[block_index] = 1;
            return;
        }
        break;
    default:
        S.Block_Status[block_index] = 1;
        return;
    }
    const std::uint16_t value = sixteen_bits ? static_cast<std::uint16_t>(samples[0] << 8 | samples[1])
                                             : static_cast<std::uint16_t>(samples[0] << 4 | samples[1] >> 4);
    if (value == 0 || value == (sixteen_bits ? 0xFFFF : 0x0FFF)) { // silence, or no data at all
        S.Block_Status[block_index] = 1;
        return;
    }
    if (S.Audio_Errors_Channels <= channel) // the records of a new channel are empty already
        S.Audio_Errors_Channels = static_cast<std::uint8_t>(channel + 1);
    DvDif_Audio_Error_Record& record = S.Audio_Errors[channel][sequence];
    ++record.Count;
    auto place = std::lower_bound(record.Values.begin(), record.Values.end(), value);
    if (place == record.Values.end() || *place != value) record.Values.insert(place, value);
    S.Block_Status[block_index] = 2;
}

void DvDif_Analysis::Apply_Recorded_Date(std::uint8_t day, std::uint8_t month, std::uint8_t year) {
    // Out-of-range values (damaged packs) are treated as absent, whatever block carries them.
    if (year > 99 || month == 0 || month > 12 || day == 0 || day > 31) return;
    DvDif_Recorded_Date& date = State.Current_Recorded_Date;
    if (date.Known && day != date.Day && month != date.Month && year != date.Year) {
        date.Incoherent = true;
        return;
    }
    if (date.Incoherent) return; // the frame's first date stays
    date.Day = day;
    date.Month = month;
    date.Year = year;
    date.Known = true;
}

void DvDif_Analysis::Apply_Recorded_Time(std::uint8_t frames, std::uint8_t seconds, std::uint8_t minutes,
                                         std::uint8_t hours) {
    if (hours > 23 || minutes > 59 || seconds > 59) return;
    DvDif_Recorded_Time& time = State.Current_Recorded_Time;
    if (time.Known && frames != time.Frames && seconds != time.Seconds && minutes != time.Minutes &&
        hours != time.Hours) {
        time.Incoherent = true;
        return;
    }
    if (time.Incoherent) return;
    time.Frames = frames;
    time.Seconds = seconds;
    time.Minutes = minutes;
    time.Hours = hours;
    time.Known = true;
}

} // namespace orbicle
