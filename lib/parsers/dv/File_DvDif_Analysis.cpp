// DV error analysis: the per-buffer scan of raw DIF blocks (IEC 61834-2, SMPTE 314M).
//
// The scan walks the buffer in 80-byte DIF blocks without the element machinery and keeps the tallies of the
// current frame: video blocks concealed by the recorder (STA), audio blocks that carry an error code instead of
// samples, the subcode time code, the recording date and time, the arbitrary bits, the absolute track numbers and
// empty (null) blocks. A header block of DIF sequence 0, channel 0, FSP 1 starts a frame and closes the previous
// one (Report_Frame).
#include "parsers/dv/File_DvDif_Analysis.h"

#include "parsers/dv/DvDif_Sync.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace orbicle {

namespace {

constexpr std::uint64_t No_Offset = ~std::uint64_t(0);
using dvdif::Block_Size;
constexpr std::uint64_t Sequence_Blocks = 150;
// Channels of a frame: one at 25 Mbit/s, two at 50, four at 100 (SMPTE 314M, 370M).
constexpr std::uint8_t DvDif_Max_Frame_Channels = 4;
// Bytes of a new buffer joined behind the carry: room for a run of misfits begun in the carry to end, and for a
// frame start test after it.
constexpr std::uint64_t Join_Bytes = 4096;

// Section type and block number of each block of a DIF sequence: header, subcode 0-1, VAUX 0-2, then nine times an
// audio block n followed by video blocks 15n to 15n + 14 (IEC 61834-2). As the first four bytes of a block read
// little-endian: SCT in bits 5-7, DBN in bits 16-23 (the DIF sequence number, bits 12-15, is added per sequence).
struct Sequence_Grid {
    std::uint32_t Ids[Sequence_Blocks];
};
constexpr std::uint32_t Grid_Id(std::uint32_t sct, std::uint32_t dbn) {
    return sct << 5 | dbn << 16;
}
constexpr Sequence_Grid Make_Sequence_Grid() {
    Sequence_Grid grid{};
    grid.Ids[0] = Grid_Id(0, 0);
    for (std::uint32_t k = 0; k < 2; ++k)
        grid.Ids[1 + k] = Grid_Id(1, k);
    for (std::uint32_t k = 0; k < 3; ++k)
        grid.Ids[3 + k] = Grid_Id(2, k);
    for (std::uint32_t a = 0; a < 9; ++a) {
        grid.Ids[6 + 16 * a] = Grid_Id(3, a);
        for (std::uint32_t v = 0; v < 15; ++v)
            grid.Ids[7 + 16 * a + v] = Grid_Id(4, 15 * a + v);
    }
    return grid;
}
constexpr Sequence_Grid Grid = Make_Sequence_Grid();

// The place in its DIF sequence of a block with a section type (index bits 8-10) and a block number (bits 0-7), or
// 255 when the section has no block of that number.
struct DvDif_Scan_Place_Table {
    std::uint8_t Places[8 * 256];
};
constexpr DvDif_Scan_Place_Table Make_DvDif_Scan_Place_Table() {
    DvDif_Scan_Place_Table table{};
    for (auto& place : table.Places)
        place = 255;
    for (std::uint32_t place = 0; place < Sequence_Blocks; ++place) {
        const std::uint32_t id = Grid.Ids[place];
        table.Places[((id >> 5) & 7) << 8 | (id >> 16)] = static_cast<std::uint8_t>(place);
    }
    return table;
}
constexpr DvDif_Scan_Place_Table DvDif_Scan_Places = Make_DvDif_Scan_Place_Table();
// How far ahead of the block it reads the scan asks for the bytes.
constexpr std::uint64_t Scan_Prefetch_Bytes = 32 * Block_Size;
// The bits of a block's first four bytes (read little-endian) that its place decides: SCT, Dseq and DBN.
constexpr std::uint32_t DvDif_Scan_Place_Mask = 0x00FFF0E0;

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
inline std::uint32_t DvDif_Channel_Bits(std::uint64_t channel) {
    return static_cast<std::uint32_t>((channel & 1) << 11 | (channel & 2 ? 0 : 1u << 10));
}
constexpr std::uint32_t DvDif_Channel_Mask = 0x0C00;

// The channel most of the seven blocks after a DIF sequence's header say they belong to (the header's own bits may
// be damaged); the header's on a tie.
inline unsigned DvDif_Following_Channel(const std::uint8_t* header) {
    unsigned votes[4] = {};
    for (unsigned k = 1; k < 8; ++k)
        ++votes[DvDif_Channel_Of(DvDif_Scan_Word(header + k * Block_Size))];
    unsigned best = DvDif_Channel_Of(DvDif_Scan_Word(header));
    for (unsigned channel = 0; channel < 4; ++channel)
        if (votes[channel] > votes[best]) best = channel;
    return best;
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

// The part of the bytes a scan step works on: a held buffer, or the carry joined to the first bytes of the next.
struct DvDif_Analysis::Scan_Region {
    const std::uint8_t* Data = nullptr;
    std::uint64_t Size = 0;
    std::uint64_t Stream_Base = 0; // stream position of Data[0]
    std::uint64_t Joined = 0;      // Data[0, Joined) is the carry, whose file offsets start at Carry_File
    std::uint64_t Carry_File = 0;
    std::uint64_t Buffer_File = 0; // file offset of Data[Joined]
    // Steps that start before Stop are taken; the region is left at a block boundary past Stop once no run of
    // misfits is under way (Data holds enough bytes beyond Stop for that). Stop == Size: the region ends what the
    // scan has, and what cannot be decided yet is carried.
    std::uint64_t Stop = 0;
    DvDif_Scan_Buffer* Buffer = nullptr; // the held buffer, when Data is its bytes
    // No byte follows the region's (the end of the stream, or a buffer that holds one whole frame): what would
    // wait for more bytes is decided with those there.
    bool Final = false;

    bool Ends_Data() const { return Stop == Size; }
    std::uint64_t File_Offset(std::uint64_t at) const {
        return at < Joined ? Carry_File + at : Buffer_File + (at - Joined);
    }
};

void DvDif_Analysis::Parse_Whole_Buffer(DvDif_Scan_Buffer& buffer) {
    DvDif_Analysis_State& S = State;
    if (!S.Analysis_Enabled) return;
    if (S.Pre_Frame_State != 2) Keep_Pre_Frame(buffer, buffer.Offset);

    // Synchronisation finds the first frame start. Once the parser is accepted the scan keeps its own alignment on
    // the DIF structure: the block-order check must not make it skip blocks while it counts them.
    if (!Host.Is_Accepted() && !Host.Synchronize(buffer.Offset)) {
        Host.Mark_Element_Waiting();
        return;
    }

    const std::uint8_t* const data = buffer.Data;
    const std::uint64_t size = buffer.Data ? buffer.Size : 0;
    std::uint64_t offset = std::min(buffer.Offset, size);
    std::uint64_t stream = buffer.Stream_Bytes_Before + offset;

    // Bytes taken already (held back for the element loop) are not taken twice; bytes that do not follow the ones
    // taken (a jump) are searched for the next frame start.
    if (S.Scan_End != No_Offset && stream < S.Scan_End) {
        const std::uint64_t taken = std::min(S.Scan_End - stream, size - offset);
        offset += taken;
        stream += taken;
    }
    if (S.Scan_End != No_Offset && stream > S.Scan_End) Handle_Jump();
    if (offset == size && S.Scan_End != No_Offset) { // nothing new
        buffer.Offset = Host.Is_Accepted() ? size : 0;
        return;
    }

    // With whole frames, every buffer after the first frame start is one frame.
    if (S.Frame_Always_Complete && S.Frame_Start_Offset != -1 && offset < size) {
        S.Frame_Open = true;
        S.Aligned = true;
        S.Frame_Start_Position = stream;
        S.Frame_Start_Offset = static_cast<std::int64_t>(buffer.File_Offset + offset);
        S.Frame_Channels = 1;
        S.Misfit_Run = 0;
        S.Last_Fit_End = stream;
    }

    Stopped_For_Demux = false;
    bool carried = false;
    if (!S.Carry.empty() && offset < size) {
        const std::uint64_t joined = S.Carry.size();
        const std::uint64_t extra = std::min<std::uint64_t>(size - offset, Join_Bytes);
        Scan_Region region;
        if (joined <= offset + buffer.Bytes_Before &&
            std::memcmp(data + offset - joined, S.Carry.data(), joined) == 0) {
            // The carry still lies just before the new bytes (in the buffer, or before it in the file's map):
            // scanned there, not copied.
            region.Data = data + offset - joined;
        } else {
            Joined.assign(S.Carry.begin(), S.Carry.end());
            Joined.insert(Joined.end(), data + offset, data + offset + extra);
            region.Data = Joined.data();
        }
        S.Carry.clear();
        region.Size = joined + extra;
        region.Stream_Base = stream - joined;
        region.Joined = joined;
        region.Carry_File = S.Carry_File_Offset;
        region.Buffer_File = buffer.File_Offset + offset;
        region.Stop = extra == size - offset ? region.Size : joined;
        const std::uint64_t stopped = Scan_Bytes(region, S.Carry_Skip);
        if (region.Ends_Data()) {
            Keep_Carry(region, stopped);
            carried = true;
        } else {
            offset += std::max(stopped, joined) - joined;
        }
    }
    if (!carried && offset <= size) {
        Scan_Region region;
        region.Data = data;
        region.Size = size;
        region.Stream_Base = buffer.Stream_Bytes_Before;
        region.Buffer_File = buffer.File_Offset;
        region.Stop = size;
        region.Buffer = &buffer;
        region.Final = S.Frame_Always_Complete;
        const std::uint64_t stopped = Scan_Bytes(region, offset);
        if (Stopped_For_Demux) {
            buffer.Offset = stopped;
            S.Scan_End = buffer.Stream_Bytes_Before + stopped;
            Host.Mark_Element_Waiting();
            return;
        }
        Keep_Carry(region, stopped);
    }
    S.Scan_End = buffer.Stream_Bytes_Before + size;

    // Before acceptance the element loop parses the same bytes afterwards (it detects and describes the stream).
    buffer.Offset = Host.Is_Accepted() ? size : 0;
    if (buffer.File_Size != No_Offset && buffer.File_Size != 0)
        Host.Set_Progress(static_cast<float>(buffer.File_Offset) / static_cast<float>(buffer.File_Size));
    if (S.Frame_Always_Complete) { // the buffer was one frame
        if (S.Aligned && S.Misfit_Run == 0) Count_Pending_Null_Blocks();
        S.Pending_Null_Blocks = 0;
        if (S.Frame_Open) Report_Frame();
        S.Frame_Open = false;
        S.Aligned = false;
        S.Carry.clear();
        S.Carry_Skip = 0;
        S.Misfit_Run = 0;
        S.Rest_Search = false;
        S.Search_From = S.Scan_End;
    }
    Dif.Previous_SCT = 4; // so that the block-order check accepts a header block next
}

// Keeps the bytes of the stream's start until its first frame start is found (they may be the end of a frame that
// began before the file's first byte); a stream that begins with a frame start keeps nothing.
void DvDif_Analysis::Keep_Pre_Frame(const DvDif_Scan_Buffer& buffer, std::uint64_t offset) {
    DvDif_Analysis_State& S = State;
    const std::uint64_t size = buffer.Data ? buffer.Size : 0;
    offset = std::min(offset, size);
    const std::uint64_t position = buffer.Stream_Bytes_Before + offset;
    const auto done = [&S] {
        S.Pre_Frame_State = 2;
        std::vector<std::uint8_t>().swap(S.Pre_Frame);
    };
    if (S.Pre_Frame_State == 0) {
        if (S.Frame_Always_Complete || position != 0 || S.Frame_Start_Offset != -1 || S.Analysis_Frame_Number != 0 ||
            (size - offset >= dvdif::Sequence_Start_Bytes && dvdif::Is_Frame_Start(buffer.Data + offset)))
            return done();
        S.Pre_Frame_State = 1;
        S.Pre_Frame_File_Offset = buffer.File_Offset + offset;
    }
    const std::uint64_t kept = S.Pre_Frame.size();
    // Bytes that do not go on from those kept (a jump), or that lie past what a frame's end can take, end it.
    if (position > kept || position >= DvDif_Pre_Frame_Limit) return done();
    const std::uint64_t end = std::min(position + (size - offset), DvDif_Pre_Frame_Limit);
    if (end <= kept) return;
    const std::uint8_t* const from = buffer.Data + offset + (kept - position);
    S.Pre_Frame.insert(S.Pre_Frame.end(), from, from + (end - kept));
}

// The first frame start of the stream lies at stream position first_start, past its first byte: the blocks before
// it that name places of a frame (after its header) are the frame before it, reported first with the places before
// the stream's first byte missing. The frame takes the system of the header that follows it.
void DvDif_Analysis::Open_Partial_First_Frame(std::uint64_t first_start, const std::uint8_t* header) {
    DvDif_Analysis_State& S = State;
    S.Pre_Frame_State = 2;
    if (S.Pre_Frame.size() < first_start) return;
    Dif.DSF = (header[3] & 0x80) != 0;
    Dif.APT = header[4] & 0x07;
    S.Frame_Sequences = Dif.DSF ? 12 : 10;
    const std::uint64_t sequence_places = std::uint64_t(S.Frame_Sequences) * Sequence_Blocks;
    const std::uint8_t* const data = S.Pre_Frame.data();
    for (std::uint64_t q = 0; q + Block_Size <= first_start; ++q) {
        const std::uint32_t word = DvDif_Scan_Word(data + q);
        if ((word & 0x00FFFFFF) == 0) continue;
        const unsigned in_sequence = DvDif_Scan_Places.Places[((word >> 5) & 7) << 8 | (word >> 16 & 0xFF)];
        const unsigned dseq = (word >> 12) & 0x0F;
        const unsigned channel = DvDif_Channel_Of(word);
        if (in_sequence == 255 || dseq >= S.Frame_Sequences || (in_sequence == 0 && dseq == 0 && channel == 0))
            continue;
        const std::uint64_t place = channel * sequence_places + dseq * Sequence_Blocks + in_sequence;
        // The next block fits the place after it; the last block before the frame start ends its channel.
        const bool fits = q + 2 * Block_Size <= first_start
                              ? Fits_Frame_Place(DvDif_Scan_Word(data + q + Block_Size), place + 1)
                              : (place + 1) % sequence_places == 0;
        if (!fits) continue;

        Scan_Region region;
        region.Data = data;
        region.Size = first_start;
        region.Buffer_File = S.Pre_Frame_File_Offset;
        region.Stop = first_start;
        region.Final = true;
        S.Frame_Open = true;
        S.Aligned = true;
        S.Frame_Start_Position = q - place * Block_Size; // before the stream's start, modulo 2^64
        S.Frame_Start_Offset = static_cast<std::int64_t>(S.Pre_Frame_File_Offset);
        S.Frame_Channels = static_cast<std::uint8_t>(channel + 1);
        S.Misfit_Run = 0;
        S.Last_Fit_End = q;
        Dif.Previous_Dseq = Dif.DSF ? 11 : 9;
        const std::uint64_t keep_from = Keep_From;
        Scan_Bytes(region, q);
        Keep_From = keep_from;
        S.Rest_Search = false;
        break;
    }
}

void DvDif_Analysis::Handle_Jump() {
    DvDif_Analysis_State& S = State;
    S.Rest_Search = false;
    S.Carry.clear();
    S.Carry_Skip = 0;
    S.Pending_Null_Blocks = 0;
    S.Scan_End = No_Offset;
    S.Aligned = false;
    S.Misfit_Run = 0;
    S.Search_From = 0;
}

// The end of the stream: what the scan kept to look at again with the next bytes is scanned with what is there.
void DvDif_Analysis::Flush_Carry() {
    DvDif_Analysis_State& S = State;
    if (S.Carry.empty() || (!S.Aligned && !S.Rest_Search) || S.Frame_Always_Complete || S.Scan_End == No_Offset ||
        S.Scan_End < S.Carry.size()) {
        S.Carry.clear();
        S.Carry_Skip = 0;
        return;
    }
    Joined.assign(S.Carry.begin(), S.Carry.end());
    S.Carry.clear();
    Scan_Region region;
    region.Data = Joined.data();
    region.Size = Joined.size();
    region.Stream_Base = S.Scan_End - Joined.size();
    region.Joined = region.Size;
    region.Carry_File = S.Carry_File_Offset;
    region.Buffer_File = S.Carry_File_Offset + region.Size;
    region.Stop = region.Size;
    region.Final = true;
    Scan_Bytes(region, S.Carry_Skip);
    S.Carry.clear();
    S.Carry_Skip = 0;
}

void DvDif_Analysis::Keep_Carry(const Scan_Region& region, std::uint64_t resume) {
    DvDif_Analysis_State& S = State;
    const std::uint64_t from = std::min(Keep_From, resume);
    if (from >= region.Size) {
        S.Carry.clear();
        S.Carry_Skip = 0;
        return;
    }
    S.Carry.assign(region.Data + from, region.Data + region.Size);
    S.Carry_File_Offset = region.File_Offset(from);
    S.Carry_Skip = std::min<std::uint64_t>(resume, region.Size) - from;
}

// Where the next frame start may lie, when the alignment is lost at the block at position or is still in doubt
// there: inside the last block that fitted (bytes lost or added inside it leave its ID intact), or, when blocks
// that look null came since, a few blocks before the first misfit (misaligned data reads payload bytes as IDs,
// and zero payload looks null; the next frame's first blocks do not).
std::uint64_t DvDif_Analysis::Search_Start(std::uint64_t position) const {
    const DvDif_Analysis_State& S = State;
    const std::uint64_t first_doubt = S.Misfit_Run ? S.Run_Start : position;
    const std::uint64_t lookback = DvDif_Search_Lookback_Blocks * Block_Size;
    return std::max(S.Last_Fit_End - (Block_Size - 1), first_doubt > lookback ? first_doubt - lookback : 0);
}

void DvDif_Analysis::Lose_Alignment(std::uint64_t position) {
    DvDif_Analysis_State& S = State;
    S.Search_From = Search_Start(position);
    S.Aligned = false;
    S.Misfit_Run = 0;
    S.Pending_Null_Blocks = 0; // they were not the frame's
    // The rest of the open frame may lie further on (a burst of lost blocks, a later channel whose first blocks were
    // lost): it is looked for up to one frame's length past its last block that fitted.
    S.Rest_Search = S.Frame_Open;
    S.Rest_Search_End = S.Last_Fit_End + std::uint64_t(S.Frame_Sequences) * Sequence_Blocks * Block_Size *
                                             std::max<std::uint8_t>(S.Frame_Channels, 1);
}

// Whether a frame starting at stream position start has bytes that belong to no frame before it: at least a block's
// worth past the end of the open frame's grid (fewer may lie inside its last block).
bool DvDif_Analysis::Foreign_Bytes_Before(std::uint64_t start) const {
    const DvDif_Analysis_State& S = State;
    if (!S.Frame_Open || S.Frame_Always_Complete) return false;
    const std::uint64_t grid_end =
        S.Frame_Start_Position + std::uint64_t(S.Frame_Sequences) * Sequence_Blocks * S.Frame_Channels * Block_Size;
    return start > grid_end && start - grid_end >= Block_Size;
}

void DvDif_Analysis::Count_Pending_Null_Blocks() {
    DvDif_Analysis_State& S = State;
    S.Null_Block_Count += S.Pending_Null_Blocks;
    S.Channel0_Block_Count = static_cast<std::uint16_t>(S.Channel0_Block_Count + S.Pending_Null_Blocks);
    S.Pending_Null_Blocks = 0;
}

// A frame starts at region offset at (a frame header followed by the first blocks of its DIF sequence 0): the
// open frame is closed, and the header's system and track application ID are taken.
void DvDif_Analysis::Start_Frame(const Scan_Region& region, std::uint64_t at) {
    DvDif_Analysis_State& S = State;
    const std::uint8_t* const block = region.Data + at;
    const std::uint64_t position = region.Stream_Base + at;
    if (S.Pre_Frame_State == 1) {
        if (!S.Frame_Open && S.Frame_Start_Offset == -1 && position > 0) Open_Partial_First_Frame(position, block);
        S.Pre_Frame_State = 2;
        std::vector<std::uint8_t>().swap(S.Pre_Frame);
    }
    const bool foreign = Foreign_Bytes_Before(position);
    const bool system_known = S.Frame_Open || S.Analysis_Frame_Number > 0;
    // Null blocks before a frame start found at its place in the grid were the open frame's.
    if (S.Aligned && S.Misfit_Run == 0) Count_Pending_Null_Blocks();
    S.Pending_Null_Blocks = 0;
    if (S.Frame_Open && !S.Frame_Always_Complete) Report_Frame();
    S.Frame_Open = true;
    S.Aligned = true;
    S.Rest_Search = false;
    S.Frame_Start_Position = position;
    S.Frame_Start_Offset = static_cast<std::int64_t>(region.File_Offset(at));
    S.Frame_Channels = 1;
    S.Misfit_Run = 0;
    S.Last_Fit_End = S.Frame_Start_Position + Block_Size;
    S.Frame_Misaligned = foreign;
    Dif.APT = block[4] & 0x07;
    // One header bit does not change the stream's system: the frame keeps it until its blocks say otherwise.
    const bool header_dsf = (block[3] & 0x80) != 0;
    S.Dsf_In_Doubt = system_known && header_dsf != Dif.DSF;
    if (!S.Dsf_In_Doubt) Dif.DSF = header_dsf;
    Dif.Previous_Dseq = Dif.DSF ? 11 : 9;
    S.Frame_Sequences = Dif.DSF ? 12 : 10;
    ++S.Channel0_Block_Count; // the header is a block of the frame's first channel
}

// Searches the region from at (or from where the search stood) for the next frame start. Found: the frame is
// started and the offset after its header block is answered. Not found: the offset from which the search goes on
// when more bytes are there.
std::uint64_t DvDif_Analysis::Search_Frame_Start(const Scan_Region& region, std::uint64_t at) {
    DvDif_Analysis_State& S = State;
    std::uint64_t from = at;
    if (S.Search_From > region.Stream_Base) from = std::max(from, S.Search_From - region.Stream_Base);
    if (from > region.Size || region.Size - from < dvdif::Sequence_Start_Bytes) {
        Keep_From = std::min(from, region.Size);
        return Keep_From;
    }
    const std::uint64_t last = region.Size - dvdif::Sequence_Start_Bytes;
    const std::uint64_t found = dvdif::Find_Sequence_Start(region.Data, from, last, true);
    if (found == dvdif::No_Position) {
        S.Search_From = region.Stream_Base + last + 1;
        Keep_From = last + 1;
        return last + 1;
    }
    Start_Frame(region, found);
    return found + Block_Size;
}

// Whether a block's first four bytes fit a place of the open frame (its channel's bits included); at the start of a
// channel, the header of the next frame fits too (the frame ends there).
bool DvDif_Analysis::Fits_Frame_Place(std::uint32_t word, std::uint64_t place) const {
    if ((word & 0x00FFFFFF) == 0) return false;
    const std::uint64_t sequence_places = std::uint64_t(State.Frame_Sequences) * Sequence_Blocks;
    const std::uint64_t channel = place / sequence_places;
    if (place % sequence_places == 0 && (word & (DvDif_Scan_Place_Mask | DvDif_Channel_Mask)) == DvDif_Channel_Bits(0))
        return true;
    if (channel >= DvDif_Max_Frame_Channels) return false;
    return (word & (DvDif_Scan_Place_Mask | DvDif_Channel_Mask)) ==
           (Grid.Ids[place % Sequence_Blocks] | (place / Sequence_Blocks % State.Frame_Sequences) << 12 |
            DvDif_Channel_Bits(channel));
}

// The rest of the open frame, after the blocks stopped fitting and the short search found nothing there: searched
// byte by byte from where the alignment was lost, for the first 80-byte stretch whose ID names a place of the open
// frame after the last that fitted (the channel from its FSC and FSP bits) and whose next blocks fit the places after
// it, or for the next frame start. Past one frame's length the frame start alone is searched. Answers as
// Search_Frame_Start does.
std::uint64_t DvDif_Analysis::Search_Frame_Rest(const Scan_Region& region, std::uint64_t at) {
    DvDif_Analysis_State& S = State;
    const std::uint8_t* const data = region.Data;
    const std::uint64_t size = region.Size;
    const std::uint64_t base = region.Stream_Base;
    std::uint64_t from = at;
    if (S.Search_From > base) from = std::max(from, S.Search_From - base);
    // Bytes a candidate needs after it: a frame start's eight blocks, or at the end of the data the blocks that
    // confirm a place.
    const std::uint64_t needed =
        region.Final ? (1 + DvDif_Rest_Confirm_Blocks) * Block_Size : dvdif::Sequence_Start_Bytes;
    if (from > size || size - from < needed) {
        Keep_From = std::min(from, size);
        return Keep_From;
    }
    const std::uint64_t last = size - needed;
    const std::uint64_t sequence_places = std::uint64_t(S.Frame_Sequences) * Sequence_Blocks;
    const std::uint64_t next_place = (S.Last_Fit_End - S.Frame_Start_Position) / Block_Size;
    for (std::uint64_t q = from; q <= last; ++q) {
        if (base + q > S.Rest_Search_End) { // the rest of the frame is not there: the next frame start is searched
            S.Rest_Search = false;
            S.Search_From = base + q;
            return Search_Frame_Start(region, q);
        }
        const std::uint32_t word = DvDif_Scan_Word(data + q);
        if ((word & 0x00FFFFFF) == 0) continue;
        const unsigned in_sequence = DvDif_Scan_Places.Places[((word >> 5) & 7) << 8 | (word >> 16 & 0xFF)];
        if (in_sequence == 255) continue;
        const unsigned dseq = (word >> 12) & 0x0F;
        const unsigned channel = DvDif_Channel_Of(word);
        if (in_sequence == 0 && dseq == 0 && channel == 0) {
            if (size - q < dvdif::Sequence_Start_Bytes) continue;
            if (dvdif::Is_Sequence_Start(data + q)) {
                Start_Frame(region, q);
                return q + Block_Size;
            }
            // The next frame's header, its first blocks after it lost: the blocks that follow name later places of
            // its first channel.
            const std::uint32_t next = DvDif_Scan_Word(data + q + Block_Size);
            const unsigned next_in_sequence = DvDif_Scan_Places.Places[((next >> 5) & 7) << 8 | (next >> 16 & 0xFF)];
            const unsigned next_dseq = (next >> 12) & 0x0F;
            if ((next & 0x00FFFFFF) == 0 || next_in_sequence == 255 || DvDif_Channel_Of(next) != 0 ||
                next_dseq >= S.Frame_Sequences || (next_in_sequence == 0 && next_dseq == 0))
                continue;
            const std::uint64_t later_place = next_dseq * Sequence_Blocks + next_in_sequence;
            bool fits = true;
            for (unsigned k = 1; k <= DvDif_Rest_Confirm_Blocks && fits; ++k)
                fits = Fits_Frame_Place(DvDif_Scan_Word(data + q + (k + 1) * Block_Size), later_place + k);
            if (!fits) continue;
            Start_Frame(region, q);
            Resume_Frame_At(region, q + Block_Size, later_place);
            return q + Block_Size;
        }
        if (dseq >= S.Frame_Sequences) continue;
        const std::uint64_t place = channel * sequence_places + dseq * Sequence_Blocks + in_sequence;
        if (place < next_place) continue;
        bool fits = true;
        for (unsigned k = 1; k <= DvDif_Rest_Confirm_Blocks && fits; ++k)
            fits = q + (k + 1) * Block_Size <= size &&
                   Fits_Frame_Place(DvDif_Scan_Word(data + q + k * Block_Size), place + k);
        if (!fits) continue;
        Resume_Frame_At(region, q, place);
        return q;
    }
    S.Search_From = base + last + 1;
    Keep_From = last + 1;
    return last + 1;
}

// The long search found the block of a later place of the open frame at region offset at: the grid goes on there.
// The places in between are missing; bytes lost or added that are not whole places mark the frame.
void DvDif_Analysis::Resume_Frame_At(const Scan_Region& region, std::uint64_t at, std::uint64_t place) {
    DvDif_Analysis_State& S = State;
    const std::uint64_t position = region.Stream_Base + at;
    const std::uint64_t next_place = (S.Last_Fit_End - S.Frame_Start_Position) / Block_Size;
    const std::uint64_t expected = S.Last_Fit_End + (place - next_place) * Block_Size; // had whole places gone only
    // Found inside the last block that fitted: bytes of it were lost.
    const bool out_of_step = position < S.Last_Fit_End || (position - S.Last_Fit_End) % Block_Size != 0;
    if (out_of_step || position > expected) S.Frame_Misaligned = true;
    // Bytes lost inside the last block that fitted leave its ID in place, not its payload.
    if (out_of_step && next_place) Revoke_Touched_Block(region, next_place - 1);
    const std::uint64_t sequence_places = std::uint64_t(S.Frame_Sequences) * Sequence_Blocks;
    S.Frame_Channels = std::max<std::uint8_t>(S.Frame_Channels, static_cast<std::uint8_t>(place / sequence_places + 1));
    // Null blocks right before the block found, at their places, were the frame's (a damaged ID before a stretch of
    // null blocks); those read out of step before are not counted.
    std::uint64_t nulls = 0;
    while (place - nulls > next_place && at >= (nulls + 1) * Block_Size &&
           position - (nulls + 1) * Block_Size >= S.Last_Fit_End) {
        const std::uint8_t* const block = region.Data + at - (nulls + 1) * Block_Size;
        if (std::any_of(block, block + Block_Size, [](std::uint8_t byte) { return byte != 0; })) break;
        ++nulls;
    }
    S.Frame_Start_Position = position - place * Block_Size;
    S.Last_Fit_End = position;
    S.Aligned = true;
    S.Rest_Search = false;
    S.Misfit_Run = 0;
    S.Pending_Null_Blocks = static_cast<std::uint32_t>(nulls);
    Count_Pending_Null_Blocks();
}

// Scans the region from offset at. While aligned, each block is taken at its place in the open frame: the place
// in the DIF sequence gives its section type and block number, the sequence its DIF sequence number. Blocks that
// fit are counted; a null block counts as such; blocks that do not fit are left out. Where the blocks stop fitting
// (and where a frame holds all its blocks and no frame start follows at once), Realign looks for where they go on:
// the rest of the same frame out of step (bytes lost or added), or the next frame with damaged first blocks. When
// it finds nothing, a run of misfits (or the frame's end) ends the alignment: the frame ends at the last block that
// fitted and the next frame start is searched from there. Answers where the scan stopped: past Stop for a region
// that does not end the data, else the offset from which the rest must be carried.
std::uint64_t DvDif_Analysis::Scan_Bytes(const Scan_Region& region, std::uint64_t at) {
    DvDif_Analysis_State& S = State;
    const std::uint8_t* const data = region.Data;
    const std::uint64_t size = region.Size;
    const std::uint64_t base = region.Stream_Base;
    // Steps that must not be taken once reached: the hand-over of a region that does not end the data (once the
    // last block taken lies past Stop too, since a search may start inside it), and a pending demux frame end.
    const std::uint64_t hand_over = region.Ends_Data() ? No_Offset : region.Stop + Block_Size;
    std::uint64_t demux_at = No_Offset;
    if (region.Buffer && region.Buffer->Demux_Frame_End != No_Offset)
        demux_at = region.Buffer->Demux_Frame_End > base ? region.Buffer->Demux_Frame_End - base : 0;
    const std::uint64_t blocks_end = size >= Block_Size ? size - (Block_Size - 1) : 0; // whole blocks start before
    Keep_From = No_Offset;
    for (;;) {
        if (!S.Aligned) {
            at = S.Rest_Search ? Search_Frame_Rest(region, at) : Search_Frame_Start(region, at);
            if (!S.Aligned) return at;
        }

        std::uint64_t block_index = (base + at - S.Frame_Start_Position) / Block_Size;
        unsigned sequences = S.Frame_Sequences;
        unsigned place = static_cast<unsigned>(block_index % Sequence_Blocks);
        unsigned sequence = static_cast<unsigned>(block_index / Sequence_Blocks % sequences);
        std::uint64_t channel = block_index / Sequence_Blocks / sequences;
        std::uint64_t check_at = std::min(hand_over, demux_at);
        // The run bookkeeping stays in registers while blocks fit; keep_run writes it back before it is read. The
        // end of the last block that fitted is noted only when doubt begins: until then it is where the scan is.
        std::uint32_t misfits = S.Misfit_Run;
        std::uint32_t run_nulls = S.Run_Null_Blocks;
        std::uint32_t pending_nulls = S.Pending_Null_Blocks;
        std::uint64_t fit_end = S.Last_Fit_End - base; // in the region (modulo 2^64 when before it)
        const auto keep_run = [&] {
            S.Misfit_Run = misfits;
            S.Run_Null_Blocks = run_nulls;
            S.Pending_Null_Blocks = pending_nulls;
            S.Last_Fit_End = base + (misfits || pending_nulls ? fit_end : at);
        };
        bool lost = false;
        Realign_Outcome realigned = Realign_Outcome::Go_On; // Moved: go on at the new place; Wait: for more bytes

        while (at < blocks_end) {
            if (at >= check_at) {
                if (at >= demux_at) {
                    keep_run();
                    Stopped_For_Demux = true;
                    return at;
                }
                if (misfits == 0) {
                    keep_run();
                    return at;
                }
                check_at = at + Block_Size; // after the run
            }

            if (place == 0) {
                const std::uint8_t* const block = data + at;
                // Where the grids of the two systems part (after DIF sequence 9 of the first channel), a frame whose
                // header said another system than the stream's follows what its blocks say there.
                if (S.Dsf_In_Doubt && block_index == 10 * Sequence_Blocks) {
                    const std::uint32_t word = DvDif_Scan_Word(block);
                    const bool tenth_sequence = (word & 0x00FFFFFF) != 0 && DvDif_Channel_Of(word) == 0 &&
                                                (word & DvDif_Scan_Place_Mask) == (Grid.Ids[0] | 10u << 12);
                    const bool sequence_zero =
                        (word & 0x00FFFFFF) != 0 && (word & DvDif_Scan_Place_Mask) == Grid.Ids[0];
                    if (sequences == 10 ? tenth_sequence : sequence_zero) {
                        Dif.DSF = !Dif.DSF;
                        S.Frame_Sequences = sequences = Dif.DSF ? 12 : 10;
                        Dif.Previous_Dseq = Dif.DSF ? 11 : 9;
                        S.Dsf_In_Doubt = false;
                        sequence = static_cast<unsigned>(block_index / Sequence_Blocks % sequences);
                        channel = block_index / Sequence_Blocks / sequences;
                    }
                }
                const bool channels_end = sequence == 0 && channel == S.Frame_Channels;
                const bool header_shaped =
                    (block[0] & 0xE0) == 0 && (block[1] & 0xF0) == 0 && block[2] == 0 && (block[0] | block[1]) != 0;
                const bool frame_header = dvdif::Is_Frame_Header(block);
                bool further_channel_found = false;
                if (frame_header || (channels_end && header_shaped)) {
                    if (size - at < dvdif::Sequence_Start_Bytes) {
                        if (frame_header || !region.Final) break; // its eight blocks are not all there yet
                    } else if (dvdif::Is_Sequence_Start(block)) {
                        // The channel the blocks after the header say: one damaged channel bit of the header
                        // neither opens a frame inside one nor merges two frames.
                        const bool first_channel = DvDif_Following_Channel(block) == 0;
                        const bool new_frame = frame_header ? !channels_end || first_channel ||
                                                                  S.Frame_Channels >= DvDif_Max_Frame_Channels
                                                            : first_channel;
                        if (new_frame) {
                            keep_run();
                            Start_Frame(region, at);
                            if (!frame_header) S.Frame_Damaged_Header = true;
                            misfits = S.Misfit_Run;
                            pending_nulls = S.Pending_Null_Blocks;
                            at += Block_Size;
                            block_index = 1;
                            sequences = S.Frame_Sequences;
                            place = 1;
                            sequence = 0;
                            channel = 0;
                            continue;
                        }
                        if (frame_header) S.Frame_Damaged_Header = true; // a further channel's header, damaged
                        ++S.Frame_Channels;
                        further_channel_found = true;
                    }
                }
                if (channels_end && !further_channel_found) {
                    // Every block of the frame's channels is there: only the header of a further channel (50 and
                    // 100 Mbit/s: FSC 1, or FSP 0) goes on with the frame.
                    const bool further_channel =
                        header_shaped && (block[1] & 0x0C) != 0x04 && S.Frame_Channels < DvDif_Max_Frame_Channels;
                    if (!further_channel) {
                        // The next frame, out of step or with damaged first blocks; else the frame start is
                        // searched.
                        keep_run();
                        realigned = Realign(region, at, true);
                        if (realigned != Realign_Outcome::Go_On) break;
                        Lose_Alignment(base + at);
                        lost = true;
                        break;
                    }
                    ++S.Frame_Channels;
                }
            }

            // The blocks of this DIF sequence, up to its end or to a step that must be looked at first.
            const std::uint32_t sequence_id = sequence << 12; // the DIF sequence number as it stands in the ID
            const std::uint32_t* expected = Grid.Ids + place;
            const std::uint64_t stop = std::min({blocks_end, check_at, at + (Sequence_Blocks - place) * Block_Size});
            while (at < stop) {
                const std::uint8_t* const block = data + at;
                // Read from a file, the bytes come from the read-ahead's buffers, written by another core: asked for 32
                // blocks ahead, they are there when the scan reaches them, which saves about a tenth of the analysis
                // thread's time.
                __builtin_prefetch(data + std::min<std::uint64_t>(at + Scan_Prefetch_Bytes, size - 1));
                // The ID bytes (and the byte after them) in one load: SCT in bits 5-7, Dseq in bits 12-15, DBN in
                // bits 16-23.
                const std::uint32_t word = DvDif_Scan_Word(block);
                if ((word & DvDif_Scan_Place_Mask) == (*expected | sequence_id)) {
                    if (misfits | pending_nulls) {
                        S.Null_Block_Count += pending_nulls;
                        S.Channel0_Block_Count = static_cast<std::uint16_t>(S.Channel0_Block_Count + pending_nulls);
                        pending_nulls = 0;
                        misfits = 0;
                    }
                    switch ((word >> 5) & 7) {
                    case 4: { // video
                        ++S.Current_Arb.Histogram[word & 0x0F];
                        const unsigned sta = block[3] >> 4;
                        if (sta && Dif.Video_STYPE != 255) {
                            S.STA_Histogram_Exists = true;
                            ++S.STA_Histogram[sta];
                            ++S.STA_By_Sequence[(block[1] & 0xF0) | sta];
                        }
                        if (block_index < DvDif_Block_Status_Size) S.Block_Status[block_index] = sta ? 2 : 1;
                        break;
                    }
                    case 3: // audio
                        S.Audio_Blocks_Seen[(block[1] >> 3) & 1][block[1] >> 4] |=
                            static_cast<std::uint16_t>(1u << block[2]);
                        Scan_Audio(block, block_index);
                        break;
                    case 0: // header of a DIF sequence
                        Scan_Channel_Header(block);
                        break;
                    case 1: // subcode
                        Scan_Subcode(block, block_index);
                        break;
                    default: // VAUX
                        Scan_Vaux(block);
                        break;
                    }
                    if (word & 0x0800)
                        ++S.Channel1_Block_Count;
                    else
                        ++S.Channel0_Block_Count;
                } else {
                    if (!misfits && !pending_nulls) {
                        // Doubt begins: a damaged block in place, or the first block out of step.
                        fit_end = at;
                        keep_run();
                        realigned = Realign(region, at, false);
                        if (realigned != Realign_Outcome::Go_On) break;
                    }
                    // A null block is counted once a block that fits confirms that the frame's blocks go on. Data
                    // read out of step whose payload holds zeros looks null too: a null block whose other bytes are
                    // not all zero is in doubt like a misfit, and one after a misfit counts towards the run.
                    const bool null_id = (word & 0x00FFFFFF) == 0;
                    if (null_id) ++pending_nulls;
                    if (null_id &&
                        std::all_of(block + 3, block + Block_Size, [](std::uint8_t byte) { return byte == 0; })) {
                        if (misfits && misfits + ++run_nulls >= DvDif_Misfit_Run_Limit) {
                            keep_run();
                            Lose_Alignment(base + at);
                            lost = true;
                            break;
                        }
                    } else {
                        if (misfits == 0) {
                            S.Run_Start = base + at;
                            run_nulls = 0;
                        }
                        if (++misfits + run_nulls >= DvDif_Misfit_Run_Limit) {
                            keep_run();
                            Lose_Alignment(base + at);
                            lost = true;
                            break;
                        }
                    }
                }
                at += Block_Size;
                ++block_index;
                ++expected;
            }
            if (lost || realigned != Realign_Outcome::Go_On) break;
            place = static_cast<unsigned>(expected - Grid.Ids);
            if (place == Sequence_Blocks) {
                place = 0;
                if (++sequence == sequences) {
                    sequence = 0;
                    ++channel;
                }
            }
        }

        if (realigned == Realign_Outcome::Moved) continue; // the blocks go on at the new place
        if (realigned == Realign_Outcome::Wait) return at; // the bytes to decide are not all there yet
        if (!lost) {
            // The end of the bytes. The last block is kept, so that a slip found in the next bytes may still reach
            // back into it; while blocks are in doubt, the bytes where a search would begin are kept too.
            keep_run();
            Keep_From = at >= Block_Size ? at - Block_Size : 0;
            if (misfits || pending_nulls) {
                const std::uint64_t search = Search_Start(base + at) - 1;
                Keep_From = search > base ? std::min(Keep_From, search - base) : 0;
            }
            return at;
        }
        at = S.Search_From > base ? S.Search_From - base : 0;
    }
}

// Where the blocks stopped fitting at region offset at (frame_end: the grid reached the end of the frame's channels
// and no frame start follows), the scan looks for where they go on: from just inside the last block that fitted
// (bytes lost inside it leave its ID in place) to a few blocks further, the first block whose ID fits one of the
// next places of the open frame, or one of the first places of a next frame (DIF sequence 0 of channel 0), and
// whose next block fits the place after it. Found out of step with the grid, the frame goes on there (the places in
// between stay empty) or the next frame opens there (the header's place empty when its ID was damaged). Go_On: the
// grid still holds (nothing found, or what was found lies at its place), the caller goes on as before; Moved: at is
// where the scan goes on; Wait: the bytes to decide are not all there yet (Keep_From set).
DvDif_Analysis::Realign_Outcome DvDif_Analysis::Realign(const Scan_Region& region, std::uint64_t& at, bool frame_end) {
    DvDif_Analysis_State& S = State;
    const std::uint8_t* const data = region.Data;
    const std::uint64_t size = region.Size;
    const std::uint64_t base = region.Stream_Base;
    const std::uint64_t sequence_places = std::uint64_t(S.Frame_Sequences) * Sequence_Blocks;
    const std::uint64_t places = sequence_places * S.Frame_Channels;
    const std::uint64_t last_fit_end = S.Last_Fit_End; // stream positions from here on
    const std::uint64_t next_place = (last_fit_end - S.Frame_Start_Position) / Block_Size;
    const std::uint64_t grid_end = S.Frame_Start_Position + places * Block_Size;
    const std::uint64_t position = base + at;
    const std::uint64_t reach = DvDif_Realign_Window_Blocks * Block_Size;

    // The window: from just inside the last block that fitted (at the frame's end in doubt, from just inside the
    // last block of the grid), to a few blocks past it.
    const auto inside = [](std::uint64_t block_end) {
        return block_end >= Block_Size ? block_end - (Block_Size - 1) : 0;
    };
    std::uint64_t from = inside(last_fit_end);
    if (frame_end) from = std::max(from, inside(position));
    const bool reaches_last_fit = from == inside(last_fit_end) && last_fit_end >= base + Block_Size;
    const std::uint64_t from_at = from > base ? from - base : 0;
    std::uint64_t to_at = (frame_end ? position : last_fit_end) + reach - base;
    if (to_at + dvdif::Sequence_Start_Bytes > size) {
        if (!region.Final) {
            // The last block that fitted is kept too, and while blocks are in doubt, where a search would begin.
            Keep_From = std::min(at, from_at ? from_at - 1 : 0);
            if (S.Misfit_Run || S.Pending_Null_Blocks) {
                const std::uint64_t search = Search_Start(position) - 1;
                Keep_From = search > base ? std::min(Keep_From, search - base) : 0;
            }
            return Realign_Outcome::Wait;
        }
        if (size < 2 * Block_Size) return Realign_Outcome::Go_On;
        to_at = std::min(to_at, size - 2 * Block_Size);
    }

    // At the frame's end, a frame header at its place in the grid followed by the first subcode block opens the
    // next frame there (bytes lost or added among its first blocks are found again inside it).
    if (frame_end && last_fit_end == position && size - at >= 2 * Block_Size && dvdif::Is_Frame_Header(data + at) &&
        (DvDif_Scan_Word(data + at + Block_Size) & DvDif_Scan_Place_Mask) == Grid.Ids[1]) {
        Start_Frame(region, at);
        at += Block_Size;
        return Realign_Outcome::Moved;
    }

    // The place (in the frame) of the block that fits an ID, after the last that fitted: the next places of the
    // same frame first, then the first places of a next frame.
    const auto fits_place = [&](std::uint32_t word, std::uint64_t frame_place) {
        if ((word & 0x00FFFFFF) == 0) return false;
        if (frame_place == places) return (word & DvDif_Scan_Place_Mask) == 0; // a header of DIF sequence 0
        return (word & DvDif_Scan_Place_Mask) ==
               (Grid.Ids[frame_place % Sequence_Blocks] | (frame_place / Sequence_Blocks % S.Frame_Sequences) << 12);
    };
    // Places of the same frame: from the next one to a few past the place the grid gives the byte (bytes lost move
    // the blocks ahead of the grid, bytes added behind it).
    const bool same_frame = !frame_end && next_place < places;
    const std::uint64_t lfe_at = last_fit_end - base;
    const std::uint64_t first_channel = next_place / sequence_places;
    const std::uint64_t last_place_reached =
        next_place + (to_at + Block_Size - std::min(to_at, lfe_at)) / Block_Size + DvDif_Realign_Places;
    const std::uint64_t end_channel =
        std::min<std::uint64_t>(S.Frame_Channels, last_place_reached / sequence_places + 1);
    std::uint64_t found_at = No_Offset;
    std::uint64_t found_place = 0;
    bool new_frame = false;
    for (std::uint64_t q = from_at; q <= to_at && found_at == No_Offset; ++q) {
        const std::uint32_t word = DvDif_Scan_Word(data + q);
        if ((word & 0x00FFFFFF) == 0) continue;
        const unsigned in_sequence = DvDif_Scan_Places.Places[((word >> 5) & 7) << 8 | (word >> 16 & 0xFF)];
        if (in_sequence == 255) continue;
        const unsigned dseq = (word >> 12) & 0x0F;
        const std::uint32_t next_word = DvDif_Scan_Word(data + q + Block_Size);
        if (same_frame && dseq < S.Frame_Sequences) {
            const std::uint64_t grid_place = next_place + (q + Block_Size - std::min(q, lfe_at)) / Block_Size;
            for (std::uint64_t c = first_channel; c < end_channel; ++c) {
                const std::uint64_t frame_place = c * sequence_places + dseq * Sequence_Blocks + in_sequence;
                if (frame_place >= next_place && frame_place < grid_place + DvDif_Realign_Places &&
                    frame_place < places && fits_place(next_word, frame_place + 1)) {
                    found_at = q;
                    found_place = frame_place;
                    break;
                }
            }
            if (found_at != No_Offset) break;
        }
        // A next frame: a block of DIF sequence 0 of channel 0 (FSC 0, FSP 1) followed by the blocks of its next
        // two places (three blocks: more than a few stray bytes in a block can fake), the span of the whole first
        // eight blocks in the bytes.
        if (dseq == 0 && in_sequence < DvDif_Realign_Places && ((word >> 8) & 0x0C) == 0x04 &&
            q + dvdif::Sequence_Start_Bytes <= size + std::uint64_t(in_sequence) * Block_Size &&
            q + 3 * Block_Size <= size) {
            bool fits = true;
            for (unsigned k = in_sequence + 1; k <= in_sequence + 2 && fits; ++k) {
                const std::uint32_t later = DvDif_Scan_Word(data + q + (k - in_sequence) * Block_Size);
                fits = (later & 0x00FFFFFF) != 0 && (later & DvDif_Scan_Place_Mask) == Grid.Ids[k];
            }
            if (fits) {
                found_at = q;
                found_place = in_sequence;
                new_frame = true;
            }
        }
    }
    if (found_at == No_Offset) return Realign_Outcome::Go_On;

    const std::uint64_t found = base + found_at;
    // The places between the last block that fitted and the one found, and the bytes they would take.
    const std::uint64_t skipped =
        (new_frame ? places - std::min(next_place, places) + found_place : found_place - next_place) * Block_Size;
    if (!new_frame && found == last_fit_end + skipped) return Realign_Outcome::Go_On; // a damaged block in place
    if (new_frame && !frame_end && found == grid_end + found_place * Block_Size)
        return Realign_Outcome::Go_On; // the grid reaches the next frame at its place
    const bool overlap = found < last_fit_end;
    const std::uint64_t extra = found > last_fit_end + skipped ? found - last_fit_end - skipped : 0;
    // Bytes not a whole number of blocks were lost or added: the last block that fitted may hold some of them.
    const bool touched = overlap || extra % Block_Size != 0;
    if (touched && reaches_last_fit && next_place) Revoke_Touched_Block(region, next_place - 1);

    // Null blocks right before the block found, at their places in the new step, were the frame's (a slip inside a
    // stretch of null blocks); those read out of step before are not counted.
    std::uint64_t nulls = 0;
    const std::uint64_t first_null_place = new_frame ? 0 : next_place;
    while (lfe_at <= found_at && found_at - lfe_at >= (nulls + 1) * Block_Size &&
           found_place - nulls > first_null_place) {
        const std::uint8_t* const block = data + found_at - (nulls + 1) * Block_Size;
        if (std::any_of(block, block + Block_Size, [](std::uint8_t byte) { return byte != 0; })) break;
        ++nulls;
    }

    if (!new_frame) {
        if (touched || extra || (found - last_fit_end) % Block_Size != 0) S.Frame_Misaligned = true;
        S.Frame_Start_Position = found - found_place * Block_Size;
        S.Last_Fit_End = found;
        S.Misfit_Run = 0;
        S.Pending_Null_Blocks = static_cast<std::uint32_t>(nulls); // the others were read out of step
        Count_Pending_Null_Blocks();
        at = found_at;
        return Realign_Outcome::Moved;
    }

    if (touched) S.Frame_Misaligned = true;
    // Null blocks up to a next frame found at its place in the grid were the frame's; others were read out of step.
    if (found != grid_end + found_place * Block_Size || S.Misfit_Run != 0) S.Pending_Null_Blocks = 0;
    Open_Found_Frame(region, found_at, found_place);
    S.Pending_Null_Blocks = static_cast<std::uint32_t>(nulls);
    Count_Pending_Null_Blocks();
    at = found_place == 0 ? found_at + Block_Size : found_at;
    return Realign_Outcome::Moved;
}

// Opens the frame whose block of place first_place was found at region offset at (0: its header; else its first
// blocks were lost or damaged, and the frame keeps the system of the frame before it).
void DvDif_Analysis::Open_Found_Frame(const Scan_Region& region, std::uint64_t at, std::uint64_t first_place) {
    if (first_place == 0) {
        Start_Frame(region, at);
        return;
    }
    DvDif_Analysis_State& S = State;
    if (S.Aligned && S.Misfit_Run == 0) Count_Pending_Null_Blocks();
    S.Pending_Null_Blocks = 0;
    // The frame's first bytes that are there: where its header would lie, but not before the previous frame's end.
    std::uint64_t first = at >= first_place * Block_Size ? at - first_place * Block_Size : 0;
    if (S.Last_Fit_End > region.Stream_Base) first = std::max(first, std::min(S.Last_Fit_End - region.Stream_Base, at));
    const std::uint64_t position = region.Stream_Base + at;
    const bool foreign = Foreign_Bytes_Before(position - first_place * Block_Size);
    if (S.Frame_Open && !S.Frame_Always_Complete) Report_Frame();
    S.Frame_Misaligned = foreign;
    S.Rest_Search = false;
    S.Dsf_In_Doubt = false;
    S.Frame_Open = true;
    S.Aligned = true;
    S.Frame_Start_Position = position - first_place * Block_Size;
    S.Frame_Start_Offset = static_cast<std::int64_t>(region.File_Offset(first));
    S.Frame_Channels = 1;
    S.Misfit_Run = 0;
    S.Last_Fit_End = position;
    Dif.Previous_Dseq = Dif.DSF ? 11 : 9;
}

// The last block that fitted before a slip (it ends at Last_Fit_End, at place) may hold bytes of another block:
// what it counted as an error of the frame is taken back, and its place counts as not seen.
void DvDif_Analysis::Revoke_Touched_Block(const Scan_Region& region, std::uint64_t place) {
    DvDif_Analysis_State& S = State;
    const std::uint64_t base = region.Stream_Base;
    if (S.Last_Fit_End < base + Block_Size || S.Last_Fit_End - base > region.Size) return;
    const std::uint8_t* const block = region.Data + (S.Last_Fit_End - base - Block_Size);
    const std::uint32_t word = DvDif_Scan_Word(block);
    if ((word & DvDif_Scan_Place_Mask) !=
        (Grid.Ids[place % Sequence_Blocks] | (place / Sequence_Blocks % S.Frame_Sequences) << 12))
        return; // not the block that was counted at that place
    const bool mapped = place < DvDif_Block_Status_Size;
    switch ((word >> 5) & 7) {
    case 4: { // video
        const unsigned sta = block[3] >> 4;
        if (sta && Dif.Video_STYPE != 255 && S.STA_Histogram_Exists && S.STA_Histogram[sta]) {
            --S.STA_Histogram[sta];
            std::uint64_t& by_sequence = S.STA_By_Sequence[(block[1] & 0xF0) | sta];
            if (by_sequence) --by_sequence;
            if (std::all_of(S.STA_Histogram.begin(), S.STA_Histogram.end(), [](std::uint64_t n) { return n == 0; }))
                S.STA_Histogram_Exists = false;
        }
        break;
    }
    case 3: { // audio
        const unsigned channel = (block[1] >> 3) & 1;
        const unsigned sequence = block[1] >> 4;
        S.Audio_Blocks_Seen[channel][sequence] &= static_cast<std::uint16_t>(~(1u << block[2]));
        if (mapped && S.Block_Status[place] == 2 && channel < S.Audio_Errors_Channels) {
            DvDif_Audio_Error_Record& record = S.Audio_Errors[channel][sequence];
            if (record.Count && --record.Count == 0) record.Values.clear();
        }
        break;
    }
    default:
        break;
    }
    if (mapped) S.Block_Status[place] = 0;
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

    // A block is trusted only when it has an empty pack and no pack type appears twice with different contents.
    bool has_empty = false;
    bool contradictory = false;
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
            contradictory = true;
    }
    if (!has_empty || contradictory) return;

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

void DvDif_Analysis::Scan_Audio(const std::uint8_t* block, std::uint64_t block_index) {
    DvDif_Analysis_State& S = State;
    const unsigned channel = (block[1] >> 3) & 1;
    const unsigned sequence = block[1] >> 4;
    const std::uint8_t* pack = block + 3;
    if (pack[0] != 0xFF) {
        S.Pack_Flags |= 1u << 2;
        switch (pack[0]) {
        case 0x50: // AAUX source
            S.Audio_Is_50 = (pack[3] & 0x20) != 0;
            while (S.Audio_Modes_Channels <= channel)
                S.Audio_Modes[S.Audio_Modes_Channels++].fill(255);
            S.Audio_Modes[channel][sequence] = pack[2] & 0x0F;
            S.Audio_SMP = (pack[4] >> 3) & 0x07;
            S.Audio_QU = pack[4] & 0x07;
            S.Pack_Flags |= 1u << 5;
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
