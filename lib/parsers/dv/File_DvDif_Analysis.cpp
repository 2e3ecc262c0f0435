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
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orbicle {

namespace {

constexpr std::uint64_t No_Offset = ~std::uint64_t(0);
using dvdif::Block_Size;
// Channels of a frame: one at 25 Mbit/s, two at 50, four at 100 (SMPTE 314M, 370M).
constexpr std::uint8_t DvDif_Max_Frame_Channels = 4;
// Bytes of a new buffer joined behind the carry: room for a run of misfits begun in the carry to end, and for a
// frame start test after it.
constexpr std::uint64_t Join_Bytes = 4096;

using dvdif::Grid;
using dvdif::Sequence_Blocks;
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

// The channel the blocks after a DIF sequence's header say they belong to (the header's own bits may be damaged):
// the channel of the run of blocks right after it whose IDs are those of their places, when that run is long enough
// to outvote the header, else the header's own. Blocks of another channel after the run (a loss right after the
// header's first blocks) do not vote.
inline unsigned DvDif_Following_Channel(const std::uint8_t* header) {
    static constexpr std::uint32_t Expected[8] = {0x000000, 0x200000, 0x200001, 0x400000,
                                                  0x400001, 0x400002, 0x600000, 0x800000};
    const unsigned own = DvDif_Channel_Of(DvDif_Scan_Word(header));
    const std::uint8_t* const first = header + Block_Size;
    if ((dvdif::Block_Id(first) & 0xE0F0FF) != Expected[1]) return own;
    const unsigned channel = DvDif_Channel_Of(DvDif_Scan_Word(first));
    if (channel == own) return own;
    unsigned run = 1;
    for (unsigned k = 2; k < 8; ++k, ++run) {
        const std::uint8_t* const block = header + k * Block_Size;
        if ((dvdif::Block_Id(block) & 0xE0F0FF) != Expected[k] || DvDif_Channel_Of(DvDif_Scan_Word(block)) != channel)
            break;
    }
    return run >= 2 ? channel : own;
}

// Whether the block after a DIF sequence's header is the next block of the channel the header's own bits say.
inline bool DvDif_Channel_Confirmed(const std::uint8_t* header) {
    const std::uint8_t* const first = header + Block_Size;
    return (dvdif::Block_Id(first) & 0xE0F0FF) == 0x200000 &&
           DvDif_Channel_Of(DvDif_Scan_Word(first)) == DvDif_Channel_Of(DvDif_Scan_Word(header));
}

// The system and signal type of the first VAUX source pack (0x60) of a VAUX block, when it holds one (IEC 61834-4).
inline void DvDif_Take_Video_Source(DvDif_Header_State& dif, const std::uint8_t* block) {
    for (int i = 0; i < 15; ++i) {
        const std::uint8_t* const pack = block + 3 + 5 * i;
        if (pack[0] != 0x60) continue;
        dif.System_Is_50 = (pack[3] & 0x20) != 0;
        dif.Video_STYPE = pack[3] & 0x1F;
        return;
    }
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

constexpr std::uint32_t No_Place = ~std::uint32_t(0);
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

// A digest of a block with a frame's salt, from its first two words: its ID, and the bytes where blocks of one place
// in two frames differ first (the time code's frames in a subcode block's first pack, the first samples of an audio
// block, the quantisation and first coefficients of a video block). Equal blocks have equal digests, and a digest left
// from an earlier frame matches no block of the open one. A run is copies only when every one of its blocks matches.
inline std::uint64_t DvDif_Block_Digest(const std::uint8_t* block, std::uint64_t salt) {
    std::uint64_t words[2];
    std::memcpy(words, block, sizeof words);
    return (words[0] ^ salt) ^ (words[1] << 32 | words[1] >> 32);
}

// DvDif_Block_Digest as the scan loop keeps it for every block it reads: with SSE2 the salt stays in a vector
// register and the digest takes one load, two XORs, a shuffle and a store, no general register (the loop has none to
// spare).
#if defined(__SSE2__)
using DvDif_Digest_Salt = __m128i;
inline DvDif_Digest_Salt DvDif_Salt_Lanes(std::uint64_t salt) {
    return _mm_set_epi64x(0, static_cast<long long>(salt));
}
inline void DvDif_Keep_Digest(std::uint64_t* slot, const std::uint8_t* block, DvDif_Digest_Salt salt) {
    const __m128i words = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block)), salt);
    // The second word's halves swapped into the low lane.
    const __m128i turned = _mm_shuffle_epi32(words, _MM_SHUFFLE(0, 1, 2, 3));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(slot), _mm_xor_si128(words, turned));
}
#else
using DvDif_Digest_Salt = std::uint64_t;
inline DvDif_Digest_Salt DvDif_Salt_Lanes(std::uint64_t salt) {
    return salt;
}
inline void DvDif_Keep_Digest(std::uint64_t* slot, const std::uint8_t* block, DvDif_Digest_Salt salt) {
    *slot = DvDif_Block_Digest(block, salt);
}
#endif

// Whether a block is the header of a DIF sequence 0 (section type 0, DIF sequence 0, block number 0) of any channel.
inline bool DvDif_Is_Header_Shaped(std::uint32_t word) {
    return (word & 0x00FFFFFF) != 0 && (word & DvDif_Scan_Place_Mask) == 0;
}

// Whether a block is a null block: its three ID bytes are zero.
inline bool DvDif_Is_Null_Block(const std::uint8_t* block) {
    return (block[0] | block[1] | block[2]) == 0;
}

// The section type, DIF sequence and block number (DvDif_Scan_Place_Mask bits) of the block at a place of a frame of
// `sequences` DIF sequences per channel.
inline std::uint32_t DvDif_Place_Id(std::uint64_t place, unsigned sequences) {
    return Grid.Ids[place % Sequence_Blocks] | static_cast<std::uint32_t>(place / Sequence_Blocks % sequences) << 12;
}

// Whether a block's ID carries the section type, DIF sequence and block number of a place of a frame of `sequences`
// DIF sequences per channel (its channel bits are not compared: every channel repeats the same DIF sequences).
inline bool DvDif_Has_Place_Id(std::uint32_t word, std::uint64_t place, unsigned sequences) {
    return (word & 0x00FFFFFF) != 0 && (word & DvDif_Scan_Place_Mask) == DvDif_Place_Id(place, sequences);
}

// The place in a frame of `sequences` DIF sequences per channel of a block of a channel, from its ID, or No_Place (a
// null block, a section without such a block number, a DIF sequence the system does not have).
inline std::uint32_t DvDif_Place_Of(std::uint32_t word, unsigned channel, unsigned sequences) {
    if ((word & 0x00FFFFFF) == 0) return No_Place;
    const unsigned in_sequence = dvdif::Places.Places[((word >> 5) & 7) << 8 | (word >> 16 & 0xFF)];
    const unsigned dseq = (word >> 12) & 0x0F;
    if (in_sequence == 255 || dseq >= sequences) return No_Place;
    return static_cast<std::uint32_t>((channel * sequences + dseq) * Sequence_Blocks + in_sequence);
}

// The first offset r in [from, last] at which the blocks at r and r + 80 are consecutive blocks of one section: the
// same section type and DIF sequence, block numbers n and n + 1. No_Offset when there is none. data holds at least
// last + 83 bytes.
inline std::uint64_t DvDif_Find_Consecutive_Pair(const std::uint8_t* data, std::uint64_t from, std::uint64_t last) {
    const auto pair = [data](std::uint64_t r) {
        return static_cast<std::uint8_t>(data[r + 2] + 1) == data[r + 82] && ((data[r] ^ data[r + 80]) & 0xE0) == 0 &&
               ((data[r + 1] ^ data[r + 81]) & 0xF0) == 0;
    };
    std::uint64_t r = from;
#if defined(__SSE2__)
    const __m128i one = _mm_set1_epi8(1);
    const __m128i zero = _mm_setzero_si128();
    const __m128i sct = _mm_set1_epi8(static_cast<char>(0xE0));
    const __m128i dseq = _mm_set1_epi8(static_cast<char>(0xF0));
    const auto load = [data](std::uint64_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at)); };
    for (; r <= last && last - r >= 15; r += 16) {
        __m128i match = _mm_cmpeq_epi8(_mm_add_epi8(load(r + 2), one), load(r + 82));
        if (_mm_movemask_epi8(match) == 0) continue;
        match = _mm_and_si128(match, _mm_cmpeq_epi8(_mm_and_si128(_mm_xor_si128(load(r), load(r + 80)), sct), zero));
        match =
            _mm_and_si128(match, _mm_cmpeq_epi8(_mm_and_si128(_mm_xor_si128(load(r + 1), load(r + 81)), dseq), zero));
        const int mask = _mm_movemask_epi8(match);
        if (mask) return r + static_cast<unsigned>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
#endif
    for (; r <= last; ++r)
        if (pair(r)) return r;
    return No_Offset;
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
    // Steps that start before Stop are taken; the region is left at a block boundary past Stop once no decision is
    // pending (Data holds enough bytes beyond Stop for that). Stop == Size: the region ends what the scan has, and
    // what cannot be decided yet is carried.
    std::uint64_t Stop = 0;
    DvDif_Scan_Buffer* Buffer = nullptr; // the held buffer, when Data is its bytes
    // No byte follows the region's (the end of the stream, or a buffer that holds one whole frame): what would
    // wait for more bytes is decided with those there.
    bool Final = false;
    // A frame start follows the region's bytes (the stream's first bytes before its first frame start).
    bool Frame_Start_After = false;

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
        S.Last_Fit_End = stream;
        S.Extras_End = stream;
        S.Segment_Count = 0;
        Add_Segment(0);
        Open_Digests();
    }

    Stopped_For_Demux = false;
    bool carried = false;
    bool join_all = false; // the search keeps bytes of the carry: the rest of the buffer is joined to it
    while (!S.Carry.empty() && offset < size) {
        const std::uint64_t joined = S.Carry.size();
        const std::uint64_t want = std::max(Join_Bytes, S.Join_Need > joined ? S.Join_Need - joined : 0);
        const std::uint64_t extra = join_all ? size - offset : std::min<std::uint64_t>(size - offset, want);
        S.Join_Need = 0;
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
            break;
        }
        if (S.Join_Need || (S.Aligned && S.Pending_Null_Blocks)) {
            // What the carry began needs more of the new bytes at once (the run of blocks that tells whether a frame
            // begins, null blocks whose end is not found yet): carried again with those joined, and looked at with
            // as many as it needs.
            Keep_Carry(region, stopped);
            offset += extra;
            stream += extra;
            continue;
        }
        if (!S.Aligned && Keep_From < joined) {
            // The search goes on past the carry but keeps zero bytes of it (null blocks the walk back may take
            // once it finds the block after them): the buffer's scan alone would not reach back into them, so the
            // buffer is searched joined to them, and the walk reaches as far as where the buffers end elsewhere.
            Keep_Carry(region, stopped);
            offset += extra;
            stream += extra;
            join_all = true;
            continue;
        }
        const std::uint64_t passed = std::max(stopped, joined);
        Remember_Bytes(region.Data, passed, region.Stream_Base); // the buffer's scan starts after them
        offset += passed - joined;
        break;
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
            Remember_Bytes(data, stopped, buffer.Stream_Bytes_Before);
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
        if (S.Aligned) Count_Pending_Null_Blocks();
        S.Pending_Null_Blocks = 0;
        S.Doubtful_Null_Blocks = 0;
        if (S.Frame_Open) Report_Frame();
        S.Frame_Open = false;
        S.Aligned = false;
        S.Carry.clear();
        S.Carry_Skip = 0;
        S.Join_Need = 0;
        S.Search_Frame_Starts_Only = true;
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
    // Bytes that do not go on from those kept (a jump) end it; past what a frame's end can take, no more are kept.
    if (position > kept) return done();
    const std::uint64_t end = std::min(position + (size - offset), DvDif_Pre_Frame_Limit);
    if (end > kept) {
        const std::uint8_t* const from = buffer.Data + offset + (kept - position);
        S.Pre_Frame.insert(S.Pre_Frame.end(), from, from + (end - kept));
    }
    // No frame start in all of them (every frame's first blocks damaged): they are scanned with their blocks placed
    // by their IDs, and the scan goes on so after them.
    if (S.Pre_Frame.size() == DvDif_Pre_Frame_Limit && S.Search_Frame_Starts_Only && !S.Frame_Open &&
        S.Frame_Start_Offset == -1 && Host.Is_Accepted()) {
        // The system from the blocks: DIF sequences 10 and 11 (a header followed by its first subcode block) are
        // 625/50's.
        bool pal = false;
        const std::uint8_t* const bytes = S.Pre_Frame.data();
        for (std::uint64_t q = 0; q + Block_Size + 3 <= S.Pre_Frame.size() && !pal; ++q) {
            const std::uint8_t* const b = bytes + q;
            pal = (b[0] & 0xE0) == 0 && (b[1] >> 4) >= 10 && (b[1] >> 4) <= 11 && b[2] == 0 && (b[80] & 0xE0) == 0x20 &&
                  (b[81] >> 4) == (b[1] >> 4) && b[82] == 0;
        }
        Dif.DSF = pal;
        S.Frame_Sequences = pal ? 12 : 10;
        // The signal type the concealment counts need, from the first VAUX source pack among them (IEC 61834-4), so
        // that the blocks before it count as those after it do.
        for (std::uint64_t q = 0; q + 2 * Block_Size <= S.Pre_Frame.size() && Dif.Video_STYPE == 255; ++q) {
            const std::uint8_t* const b = bytes + q;
            // A VAUX block followed by the next VAUX block or the first audio block of its DIF sequence.
            const std::uint8_t* const next = b + Block_Size;
            if ((b[0] & 0xE0) != 0x40 || b[2] > 2 || (next[1] >> 4) != (b[1] >> 4) ||
                !(((next[0] & 0xE0) == 0x40 && next[2] == b[2] + 1) || ((next[0] & 0xE0) == 0x60 && next[2] == 0)))
                continue;
            DvDif_Take_Video_Source(Dif, b);
        }
        Scan_Region region;
        region.Data = S.Pre_Frame.data();
        region.Size = S.Pre_Frame.size();
        region.Buffer_File = S.Pre_Frame_File_Offset;
        region.Stop = region.Size;
        S.Search_Frame_Starts_Only = false;
        S.Aligned = false;
        S.Search_From = 0;
        S.Carry.clear();
        S.Carry_Skip = 0;
        S.Join_Need = 0;
        S.Pre_Frame_In_Scan = true;
        Keep_Carry(region, Scan_Bytes(region, 0));
        S.Pre_Frame_In_Scan = false;
        S.Scan_End = region.Size;
        done();
    }
}

// The first frame start of the stream lies at stream position first_start, past its first byte: the bytes before it
// are scanned as the rest of a frame that began before the stream (its blocks placed by their IDs, the places before
// the stream's first byte missing), in the system of the header that follows.
void DvDif_Analysis::Scan_Pre_Frame(std::uint64_t first_start, const std::uint8_t* header, std::uint64_t available) {
    DvDif_Analysis_State& S = State;
    S.Pre_Frame_State = 2;
    if (S.Pre_Frame.size() < first_start) return;
    Dif.DSF = (header[3] & 0x80) != 0;
    Dif.APT = header[4] & 0x07;
    // The signal type the concealment counts need, from the VAUX source pack of the frame that follows (the cut may
    // have taken the first frame's): in the three VAUX blocks after its header and subcode (IEC 61834-4).
    for (std::uint64_t k = 3; k < 6 && Dif.Video_STYPE == 255 && (k + 1) * Block_Size <= available; ++k) {
        DvDif_Take_Video_Source(Dif, header + k * Block_Size);
    }
    S.Frame_Sequences = Dif.DSF ? 12 : 10;
    Dif.Previous_Dseq = Dif.DSF ? 11 : 9;
    Scan_Region region;
    region.Data = S.Pre_Frame.data();
    region.Size = first_start;
    region.Buffer_File = S.Pre_Frame_File_Offset;
    region.Stop = first_start;
    region.Final = true;
    region.Frame_Start_After = true;
    const std::uint64_t keep_from = Keep_From;
    S.Aligned = false;
    S.Search_Frame_Starts_Only = false;
    S.Search_From = 0;
    Scan_Bytes(region, 0);
    Keep_From = keep_from;
    if (S.Aligned) Count_Pending_Null_Blocks(); // null blocks up to the frame start were the frame's
    S.Pending_Null_Blocks = 0;
    S.Doubtful_Null_Blocks = 0;
}

void DvDif_Analysis::Handle_Jump() {
    DvDif_Analysis_State& S = State;
    // The bytes kept to be looked at with the next ones end what was read before the jump: decided with those there.
    Flush_Carry();
    S.Carry.clear();
    S.Carry_Skip = 0;
    S.Join_Need = 0;
    S.Pending_Null_Blocks = 0;
    S.Doubtful_Null_Blocks = 0;
    S.Null_Blocks_Before_Stop = 0;
    S.Scan_End = No_Offset;
    S.Aligned = false;
    S.Search_Frame_Starts_Only = true;
    S.Search_From = 0;
    S.Recent_Size = 0;
    S.Pending_Header = false;
}

// The end of the stream: what the scan kept to look at again with the next bytes is scanned with what is there.
void DvDif_Analysis::Flush_Carry() {
    DvDif_Analysis_State& S = State;
    if (S.Carry.empty() || S.Frame_Always_Complete || S.Scan_End == No_Offset || S.Scan_End < S.Carry.size()) {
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
    S.Join_Need = 0;
}

void DvDif_Analysis::Keep_Carry(const Scan_Region& region, std::uint64_t resume) {
    DvDif_Analysis_State& S = State;
    const std::uint64_t from = std::min(Keep_From, resume);
    // The bytes left behind are the recent ones: those before the carry are kept however long it grows while the
    // scan waits, so that what it looks back at does not depend on where the buffers ended.
    Remember_Bytes(region.Data, std::min(from, region.Size), region.Stream_Base);
    if (from >= region.Size) {
        S.Carry.clear();
        S.Carry_Skip = 0;
        return;
    }
    S.Carry.assign(region.Data + from, region.Data + region.Size);
    S.Carry_File_Offset = region.File_Offset(from);
    S.Carry_Skip = std::min<std::uint64_t>(resume, region.Size) - from;
    if (S.Join_Need) S.Join_Need -= std::min(S.Join_Need, from); // counted from the region's start until now
}

// Keeps the last bytes scanned (stream positions from stream_base) in the ring of recent bytes.
void DvDif_Analysis::Remember_Bytes(const std::uint8_t* data, std::uint64_t size, std::uint64_t stream_base) {
    DvDif_Analysis_State& S = State;
    if (!data || !size) return;
    const std::uint64_t end = stream_base + size;
    if (S.Recent_Size && end <= S.Recent_End) return;   // kept already
    if (!S.Recent_Size || stream_base > S.Recent_End) { // not contiguous with what is kept: anew
        S.Recent_Size = 0;
        S.Recent_End = stream_base;
    }
    if (S.Recent.empty()) S.Recent.resize(DvDif_Recent_Bytes);
    const std::uint64_t from = std::max(S.Recent_End, end > DvDif_Recent_Bytes ? end - DvDif_Recent_Bytes : 0);
    for (std::uint64_t position = from; position < end;) {
        const std::uint64_t slot = position % DvDif_Recent_Bytes;
        const std::uint64_t count = std::min(end - position, DvDif_Recent_Bytes - slot);
        std::memcpy(S.Recent.data() + slot, data + (position - stream_base), count);
        position += count;
    }
    S.Recent_Size = std::min(DvDif_Recent_Bytes, S.Recent_Size + (end - S.Recent_End));
    S.Recent_End = end;
}

// The 80 bytes of the stream at a position: in the region, in front of the held buffer, or among the recent bytes
// (copied to scratch when they are not in one piece). Null when they are not there any more.
const std::uint8_t* DvDif_Analysis::Stream_Bytes(const Scan_Region& region, std::uint64_t position,
                                                 std::uint8_t* scratch) const {
    const DvDif_Analysis_State& S = State;
    const std::uint64_t base = region.Stream_Base;
    if (position >= base && region.Size >= Block_Size && position - base <= region.Size - Block_Size)
        return region.Data + (position - base);
    if (region.Buffer && position < base && base - position <= region.Buffer->Bytes_Before &&
        position + Block_Size <= base + region.Size)
        return region.Data - (base - position);
    const std::uint64_t recent_start = S.Recent_End - S.Recent_Size;
    for (std::uint64_t i = 0; i < Block_Size; ++i) {
        const std::uint64_t at = position + i;
        if (at >= base && at - base < region.Size)
            scratch[i] = region.Data[at - base];
        else if (at >= recent_start && at < S.Recent_End)
            scratch[i] = S.Recent[at % DvDif_Recent_Bytes];
        else
            return nullptr;
    }
    return scratch;
}

void DvDif_Analysis::Lose_Alignment(std::uint64_t search_from) {
    DvDif_Analysis_State& S = State;
    S.Search_From = search_from;
    S.Aligned = false;
    S.Search_Frame_Starts_Only = !S.Frame_Open;
    S.Pending_Null_Blocks = 0; // found again with the block after them when they were the frame's
    S.Doubtful_Null_Blocks = 0;
    S.Null_Blocks_Before_Stop = 0;
}

// Whether a frame starting at stream position start has bytes that belong to no frame before it: at least a block's
// worth past the end of the open frame's grid (fewer may lie inside its last block).
bool DvDif_Analysis::Foreign_Bytes_Before(std::uint64_t start) const {
    const DvDif_Analysis_State& S = State;
    if (!S.Frame_Open || S.Frame_Always_Complete) return false;
    const std::uint64_t grid_end = S.Frame_Start_Position + Frame_Places() * Block_Size;
    return start > grid_end && start - grid_end >= Block_Size;
}

void DvDif_Analysis::Count_Pending_Null_Blocks() {
    DvDif_Analysis_State& S = State;
    S.Null_Block_Count += S.Pending_Null_Blocks;
    S.Channel0_Block_Count = static_cast<std::uint16_t>(S.Channel0_Block_Count + S.Pending_Null_Blocks);
    S.Pending_Null_Blocks = 0;
    S.Doubtful_Null_Blocks = 0;
}

// The place after the last one the open frame filled (or, for a frame opened without its header, its first).
std::uint64_t DvDif_Analysis::Next_Place() const {
    return (State.Last_Fit_End - State.Frame_Start_Position) / Block_Size;
}

// Places of the open frame: every place of each channel of the stream's frames, and of each channel it reached.
std::uint64_t DvDif_Analysis::Frame_Places() const {
    const DvDif_Analysis_State& S = State;
    return std::uint64_t(S.Frame_Sequences) * Sequence_Blocks * std::max(S.Frame_Channels, S.Stream_Channels);
}

// The open frame goes on at place (its blocks read one after the other from there): a new segment of the frame.
void DvDif_Analysis::Add_Segment(std::uint64_t place, bool jumped, std::uint64_t jumped_from) {
    DvDif_Analysis_State& S = State;
    if (S.Segment_Count == DvDif_Segment_Limit) { // the oldest goes: repeats come soon after what they repeat
        std::copy(S.Segments.begin() + 1, S.Segments.end(), S.Segments.begin());
        --S.Segment_Count;
    }
    S.Segments[S.Segment_Count++] = {place, S.Frame_Start_Position, jumped, jumped_from};
    S.Packs_At_Segment = {S.Current_Timecode, S.Current_Recorded_Date, S.Current_Recorded_Time};
}

// The open frame's time code (seconds << 8 | frames): its own, or, before its subcode was read, the one expected
// after the frame before; No_Timecode when neither is known.
std::uint32_t DvDif_Analysis::Open_Frame_Timecode() const {
    const DvDif_Analysis_State& S = State;
    const DvDif_Timecode_Record& tc = S.Current_Timecode.Known ? S.Current_Timecode : S.Expected_Timecode;
    if (!tc.Known) return No_Timecode;
    return DvDif_Timecode_Value(tc.Hours, tc.Minutes, tc.Seconds, tc.Frames);
}

// Whether the open frame's blocks from place on were another frame's, put in the stream (not a frame of their own,
// since the open frame's next block at place follows them): fewer than a DIF sequence's worth, taken after the
// frame skipped places or bytes to them, place being the one the frame had next before that jump; or taken right
// after the frame's header, the run at place 1 (the blocks after the header, without one of their own).
bool DvDif_Analysis::Took_Foreign_Blocks(std::uint64_t place) const {
    const DvDif_Analysis_State& S = State;
    if (!S.Segment_Count) return false;
    const DvDif_Frame_Segment& last = S.Segments[S.Segment_Count - 1];
    const std::uint64_t next_place = Next_Place();
    if (last.Jumped)
        return last.Place >= place && place == last.Jumped_From && next_place - last.Place < DvDif_Frame_Proof_Blocks;
    return S.Segment_Count == 1 && last.Place == 0 && place == 1 && next_place < DvDif_Frame_Proof_Blocks;
}

// The open frame's header and first blocks again, byte for byte, from region offset at (of place first) up to end,
// where the run goes on in order at the place the frame jumped from to later places (a capture buffer written again
// across the frame start: the frame before's last blocks, then the open frame's first ones, delivered twice). The
// blocks it took after that jump were the frame before's, however many: they are given back, and the frame goes on
// at that place. The run begins at place 1 where the frame's header was no header (its ID bytes damaged).
bool DvDif_Analysis::Repeated_Start_Goes_On(const Scan_Region& region, std::uint64_t& at, std::uint64_t first,
                                            std::uint64_t end) {
    DvDif_Analysis_State& S = State;
    if (S.Frame_Always_Complete || !S.Segment_Count) return false;
    const DvDif_Frame_Segment& last = S.Segments[S.Segment_Count - 1];
    const std::uint64_t resume = last.Jumped_From;
    if (!last.Jumped || last.Place <= resume || resume == 0 ||
        resume >= DvDif_Block_Status_Size || first >= resume || end != at + (resume - first) * Block_Size ||
        region.Size - end < Block_Size ||
        !DvDif_Has_Place_Id(DvDif_Scan_Word(region.Data + end), resume, S.Frame_Sequences))
        return false;
    // Byte for byte the frame's first blocks: what the frame had read before the jump.
    for (std::uint64_t p = first; p < resume; ++p)
        if (S.Place_Digests[p] != DvDif_Block_Digest(region.Data + at + (p - first) * Block_Size, S.Digest_Salt))
            return false;
    // The time code says the open frame: that of its first blocks (which the run repeats), or, where they carried
    // none, the one expected after the frame before in the next subcode block in order (a DIF sequence on at most).
    // Where the time code counts pairs the bytes tell instead (below).
    if (!S.Packs_At_Segment.Timecode.Known && !Timecode_In_Pairs()) {
        const DvDif_Timecode_Record& tc = S.Expected_Timecode;
        if (!tc.Known) return false;
        const std::uint32_t want = DvDif_Timecode_Value(tc.Hours, tc.Minutes, tc.Seconds, tc.Frames);
        std::uint32_t said = No_Timecode;
        for (std::uint64_t r = end, k = resume;
             said == No_Timecode && k <= resume + Sequence_Blocks && region.Size - r >= Block_Size;
             r += Block_Size, ++k) {
            const std::uint32_t word = DvDif_Scan_Word(region.Data + r);
            if (!DvDif_Has_Place_Id(word, k, S.Frame_Sequences)) break;
            if (((word >> 5) & 7) == 1) said = DvDif_Block_Timecode(region.Data + r);
        }
        if (said != want) return false;
    }
    const std::uint64_t next_place = Next_Place();
    // Where the time code counts pairs, the next frame may begin as the open frame did, time code and all (a still
    // picture), after the open frame lost blocks: the blocks taken after the jump are the frame before's again only
    // where they are its blocks byte for byte.
    if (Timecode_In_Pairs() && !Holds_Frame_Before_Blocks(last.Place, next_place)) return false;
    for (std::uint64_t p = resume; p < next_place; ++p)
        Revoke_Block(p, true);
    // What their packs said goes too (another frame's time code is no incoherency of the open frame's).
    S.Current_Timecode = S.Packs_At_Segment.Timecode;
    S.Current_Recorded_Date = S.Packs_At_Segment.Date;
    S.Current_Recorded_Time = S.Packs_At_Segment.Time;
    S.Packs_Before_Place = ~std::uint64_t(0);
    Resume_Frame_At(region.Stream_Base + end, resume);
    at = end;
    return true;
}

// The open frame goes on at place with the block at stream position position, after the blocks it had taken past an
// earlier jump were given back: the bytes between were none of its own.
void DvDif_Analysis::Resume_Frame_At(std::uint64_t position, std::uint64_t place) {
    DvDif_Analysis_State& S = State;
    S.Frame_Misaligned = true;
    S.Frame_Start_Position = position - place * Block_Size;
    S.Last_Fit_End = position;
    S.Extras_End = position;
    S.Aligned = true;
    Add_Segment(place, true, place);
}

// Whether the stream counts its time code in pairs of frames (720p at 50 and 59.94 frames a second, SMPTE 370M): the
// next frame may carry the open frame's time code.
bool DvDif_Analysis::Timecode_In_Pairs() const {
    return Dif.Video_STYPE == 24;
}

// Whether a block carrying the open frame's time code is the open frame's: always, but where the time code counts
// pairs of frames and the open frame may be the first of its pair (the next frame then carries its time code too).
// The open frame is the second of its pair when the frame before it carried its time code as the first of theirs.
bool DvDif_Analysis::Timecode_Names_Open_Frame() const {
    const DvDif_Analysis_State& S = State;
    if (!Timecode_In_Pairs()) return true;
    const DvDif_Timecode_Record& previous = S.Previous_Timecode;
    return previous.Known && S.Timecode_Held == 1 &&
           DvDif_Timecode_Value(previous.Hours, previous.Minutes, previous.Seconds, previous.Frames) ==
               Open_Frame_Timecode();
}

// A frame opens: the digests of the frame before match none of its blocks.
void DvDif_Analysis::Open_Digests() {
    DvDif_Analysis_State& S = State;
    if (Timecode_In_Pairs()) {
        const std::uint64_t places = std::min<std::uint64_t>(Frame_Places(), DvDif_Block_Status_Size);
        std::copy_n(S.Place_Digests.begin(), places, S.Previous_Place_Digests.begin());
        S.Previous_Digest_Salt = S.Digest_Salt;
    }
    S.Digest_Salt += 0x9E3779B97F4A7C15ull;
}

// Whether every block the open frame holds at its places from first up to last (not included) is the frame
// before's at that place, byte for byte (its digest with the salt taken off is that one's), and there is one at
// least. Known where the time code counts pairs of frames.
bool DvDif_Analysis::Holds_Frame_Before_Blocks(std::uint64_t first, std::uint64_t last) const {
    const DvDif_Analysis_State& S = State;
    last = std::min<std::uint64_t>(last, DvDif_Block_Status_Size);
    bool any = false;
    for (std::uint64_t p = first; p < last; ++p) {
        if (!S.Place_Digests[p]) continue; // not filled
        if ((S.Place_Digests[p] ^ S.Digest_Salt) != (S.Previous_Place_Digests[p] ^ S.Previous_Digest_Salt))
            return false;
        any = true;
    }
    return any;
}

// The open frame's places from first up to last (not included) are unfilled: it passed them (a loss) or gave their
// blocks back. Their digests are cleared, so that a run of copies that goes on into them is told from one that meets
// another block there (a block's digest is 0 but once in 2^64).
void DvDif_Analysis::Clear_Digests(std::uint64_t first, std::uint64_t last) {
    DvDif_Analysis_State& S = State;
    last = std::min<std::uint64_t>(last, DvDif_Block_Status_Size);
    if (first < last) std::fill(S.Place_Digests.begin() + first, S.Place_Digests.begin() + last, 0);
}

// Whether the header block at the end of the open frame's grid (with the block after it) begins the open frame's
// blocks again: the frame passed places it did not fill (it may have taken blocks of the frame before, repeated, as
// later ones of its own), and the header and its first subcode block are the frame's (or the place after the header
// is one it did not fill). Copies of its first blocks, or the next frame's like them: the run tells. Kept out of the
// scan loop, which reaches it once a frame.
[[gnu::noinline]] bool DvDif_Analysis::Repeats_Frame_Start(const std::uint8_t* block) const {
    const DvDif_Analysis_State& S = State;
    bool skipped = false; // the frame opened after its first places, or went on past some
    for (std::uint64_t k = 0; k < S.Segment_Count && !skipped; ++k) {
        const DvDif_Frame_Segment& segment = S.Segments[k];
        skipped = k == 0 ? segment.Place > 0 : segment.Jumped && segment.Place > segment.Jumped_From;
    }
    return skipped && S.Place_Digests[0] == DvDif_Block_Digest(block, S.Digest_Salt) &&
           (S.Place_Digests[1] == 0 || S.Place_Digests[1] == DvDif_Block_Digest(block + Block_Size, S.Digest_Salt));
}

// A frame starts at region offset at (a frame header): the open frame is closed, and the header's system and track
// application ID are taken.
void DvDif_Analysis::Start_Frame(const Scan_Region& region, std::uint64_t at) {
    Start_Frame_At(region.Data + at, region.Stream_Base + at, region.File_Offset(at), region.Size - at);
}

// The frame start of a header block (with available bytes from it there) at a stream position and file offset.
void DvDif_Analysis::Start_Frame_At(const std::uint8_t* block, std::uint64_t position, std::uint64_t file_offset,
                                    std::uint64_t available) {
    DvDif_Analysis_State& S = State;
    S.Pending_Header = false;
    if (S.Pre_Frame_State == 1) {
        if (!S.Frame_Open && S.Frame_Start_Offset == -1 && position > 0) Scan_Pre_Frame(position, block, available);
        S.Pre_Frame_State = 2;
        if (!S.Pre_Frame_In_Scan) std::vector<std::uint8_t>().swap(S.Pre_Frame);
    }
    const bool system_known = S.Frame_Open || S.Analysis_Frame_Number > 0;
    // Null blocks before a frame start found at its place in the grid were the open frame's.
    if (S.Aligned) Count_Pending_Null_Blocks();
    S.Pending_Null_Blocks = 0;
    S.Doubtful_Null_Blocks = 0;
    // Copies behind bytes of no place after the frame before lie inside this frame when its header's ID bytes are
    // damaged (its channel bits say another channel than the first).
    const bool takes_extras =
        S.Extras_Before_Next_Frame && DvDif_Channel_Of(DvDif_Scan_Word(block)) != 0;
    if (takes_extras) S.Extras_Before_Next_Frame = false;
    if (S.Frame_Open && !S.Frame_Always_Complete) Report_Frame();
    S.Extras_Before_Next_Frame = false;
    if (takes_extras) S.Frame_Misaligned = true;
    S.Frame_Open = true;
    S.Aligned = true;
    S.Search_Frame_Starts_Only = false;
    S.Frame_Start_Position = position;
    S.Frame_Start_Offset = static_cast<std::int64_t>(file_offset);
    S.Frame_Channels = 1;
    S.Last_Fit_End = S.Frame_Start_Position + Block_Size;
    S.Extras_End = S.Last_Fit_End;
    S.Segment_Count = 0;
    Add_Segment(0);
    Open_Digests();
    S.Place_Digests[0] = DvDif_Block_Digest(block, S.Digest_Salt);
    Dif.APT = block[4] & 0x07;
    // One header bit does not change the stream's system: the frame keeps it until its blocks say otherwise.
    const bool header_dsf = (block[3] & 0x80) != 0;
    S.Dsf_In_Doubt = system_known && header_dsf != Dif.DSF;
    if (!S.Dsf_In_Doubt) Dif.DSF = header_dsf;
    Dif.Previous_Dseq = Dif.DSF ? 11 : 9;
    S.Frame_Sequences = Dif.DSF ? 12 : 10;
    ++S.Channel0_Block_Count; // the header is a block of the frame's first channel
}

// Opens the frame whose block of place first_place (not its header) lies at region offset at: its first blocks
// were lost or damaged, and it keeps the system of the stream. The block itself is read by the scan.
void DvDif_Analysis::Open_Found_Frame(const Scan_Region& region, std::uint64_t at, std::uint64_t first_place) {
    DvDif_Analysis_State& S = State;
    const std::uint64_t position = region.Stream_Base + at;
    // The frame's first bytes that are there: where its header would lie, but not before the previous frame's end.
    std::uint64_t first = at >= first_place * Block_Size ? at - first_place * Block_Size : 0;
    if (S.Frame_Open && S.Last_Fit_End > region.Stream_Base)
        first = std::max(first, std::min(S.Last_Fit_End - region.Stream_Base, at));
    // Copies behind bytes of no place after the frame before lie inside this frame, which lost its header.
    const bool takes_extras = S.Extras_Before_Next_Frame;
    S.Extras_Before_Next_Frame = false;
    if (S.Frame_Open && !S.Frame_Always_Complete) Report_Frame();
    if (takes_extras) S.Frame_Misaligned = true;
    S.Pending_Header = false;
    S.Dsf_In_Doubt = false;
    S.Frame_Open = true;
    S.Aligned = true;
    S.Search_Frame_Starts_Only = false;
    S.Frame_Start_Position = position - first_place * Block_Size;
    S.Frame_Start_Offset = static_cast<std::int64_t>(region.File_Offset(first));
    const std::uint64_t sequence_places = std::uint64_t(S.Frame_Sequences) * Sequence_Blocks;
    S.Frame_Channels = static_cast<std::uint8_t>(std::min<std::uint64_t>(first_place / sequence_places + 1, 4));
    S.Last_Fit_End = position;
    S.Extras_End = position;
    S.Segment_Count = 0;
    Add_Segment(first_place);
    Open_Digests();
    Clear_Digests(0, first_place);
    Dif.Previous_Dseq = Dif.DSF ? 11 : 9;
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
    std::uint64_t found = dvdif::Find_Sequence_Start(region.Data, from, last, true);
    // A frame header whose first blocks after it were damaged (null, or out of step by bytes added) before that.
    const std::uint64_t to = found == dvdif::No_Position ? last : found;
    for (std::uint64_t q = from; q < to; ++q) {
        const std::uint8_t* const block = region.Data + q;
        if (block[2] == 0 && (block[1] & 0xFC) == 0x04 && (block[0] & 0xE0) == 0 && dvdif::Is_Frame_Header(block) &&
            Header_Fits_On(region, q, true) == 1) {
            found = q;
            break;
        }
    }
    if (found == dvdif::No_Position) {
        S.Search_From = region.Stream_Base + last + 1;
        Keep_From = last + 1;
        return last + 1;
    }
    const bool foreign = Foreign_Bytes_Before(region.Stream_Base + found);
    Start_Frame(region, found);
    if (foreign) S.Frame_Misaligned = true;
    return found + Block_Size;
}

// Whether the block at region offset at is placed by its ID: it names a place of a frame of the stream's system
// (channel from its FSC and FSP bits; a DIF sequence 0 header's from the blocks after it) and the next blocks name
// the places after it in the same channel, or, past a channel's last place, a DIF sequence 0 header. At the end of
// the stream, the blocks there are enough.
bool DvDif_Analysis::Is_Placed_Block(const Scan_Region& region, std::uint64_t at, std::uint32_t& place) const {
    const std::uint8_t* const block = region.Data + at;
    const std::uint64_t left = region.Size - at;
    const unsigned sequences = State.Frame_Sequences;
    const std::uint64_t channel_places = std::uint64_t(sequences) * Sequence_Blocks;
    const std::uint32_t word = DvDif_Scan_Word(block);
    const bool header = DvDif_Is_Header_Shaped(word);
    const unsigned channel =
        header && left >= dvdif::Sequence_Start_Bytes ? DvDif_Following_Channel(block) : DvDif_Channel_Of(word);
    place = DvDif_Place_Of(word, channel, sequences);
    if (place == No_Place) return false;
    // A channel the stream's frames do not have (after its first frame, whose channels are still to be seen).
    const DvDif_Analysis_State& S = State;
    if (S.Analysis_Frame_Number && place / channel_places >= std::max(S.Stream_Channels, S.Frame_Channels))
        return false;
    bool crossed = false; // a channel start lies among the blocks that confirm it
    for (unsigned k = 1; k <= DvDif_Place_Confirm_Blocks; ++k) {
        // At the end of the bytes before a frame start, the frame start is the block after the channel's last.
        if (left < (k + 1) * Block_Size)
            return region.Frame_Start_After ? (place + k) % channel_places == 0 : region.Final;
        const std::uint32_t next = DvDif_Scan_Word(block + k * Block_Size);
        const std::uint64_t next_place = place + k;
        if (next_place % channel_places == 0) { // the next channel's header, or the next frame's
            if (!DvDif_Is_Header_Shaped(next)) return false;
            crossed = true;
            continue;
        }
        if (!DvDif_Has_Place_Id(next, next_place, sequences)) return false;
        // The block's channel bits agree with those of the blocks after it (one damaged bit places no block).
        if (!header && !crossed && (next & DvDif_Channel_Mask) != (word & DvDif_Channel_Mask)) return false;
    }
    return true;
}

// Searches the region from at for the first block placed by its ID (Is_Placed_Block). Candidates are where two
// blocks in a row are consecutive blocks of one section (same section type and DIF sequence, block numbers n and
// n + 1), as 129 of the 150 pairs of a DIF sequence are: a byte comparison the processor makes 16 at a time. Found:
// true, at and place set; the blocks just before it that fit the places before it are found by Walk_Back. Not
// found: false, at where the search goes on when more bytes are there.
bool DvDif_Analysis::Find_Placed_Block(const Scan_Region& region, std::uint64_t& at, std::uint32_t& place) const {
    const std::uint8_t* const data = region.Data;
    const std::uint64_t size = region.Size;
    // A candidate needs the blocks that confirm it and, for a DIF sequence header, the seven that tell its channel.
    const std::uint64_t needed = region.Final ? 2 * Block_Size : dvdif::Sequence_Start_Bytes;
    if (at > size || (size - at < needed && !region.Frame_Start_After)) return false;
    if (size < needed) { // a region before a frame start that holds fewer blocks than a pair
        for (std::uint64_t q = at; q + Block_Size <= size; ++q)
            if (Is_Placed_Block(region, q, place)) {
                at = q;
                return true;
            }
        return false;
    }
    const std::uint64_t last = size - needed;
    // Inside the last block taken (bytes lost from its end), every offset is looked at: a block found there may be
    // followed by blocks of other sections (a frame's header and its subcode).
    const std::uint64_t taken = std::max(State.Frame_Open ? State.Last_Fit_End : 0, State.Extras_End);
    for (; at <= last && region.Stream_Base + at < taken; ++at)
        if (Is_Placed_Block(region, at, place)) return true;
    // Right after it (after a repeated block, the next one), a block that is not the first of a pair.
    if (at <= last && region.Stream_Base + at == taken && Is_Placed_Block(region, at, place)) return true;
    for (std::uint64_t r = at; r <= last; ++r) {
        r = DvDif_Find_Consecutive_Pair(data, r, last);
        if (r == No_Offset) break;
        if (Is_Placed_Block(region, r, place)) {
            at = r;
            return true;
        }
    }
    // Before a frame start, the last blocks of the frame before it are confirmed by it (a stream cut so that fewer
    // than two of them are left).
    if (region.Frame_Start_After && size >= Block_Size)
        for (std::uint64_t q = std::max(at, size > 3 * Block_Size ? size - 3 * Block_Size : 0); q <= size - Block_Size;
             ++q)
            if (Is_Placed_Block(region, q, place)) {
                at = q;
                return true;
            }
    at = last + 1;
    return false;
}

// The first of the blocks just before the placed block at region offset at (of place) that fit the places before it,
// or, with nulls, are null blocks there: not before the end of what the open frame took, not before first_place.
// Answers its offset (at itself when none fits).
std::uint64_t DvDif_Analysis::Walk_Back(const Scan_Region& region, std::uint64_t at, std::uint64_t place,
                                        std::uint64_t first_place, bool nulls) const {
    const DvDif_Analysis_State& S = State;
    const std::uint64_t base = region.Stream_Base;
    // Not before the bytes taken (a block found inside the last one taken was found there by the search).
    const std::uint64_t taken = std::max(S.Frame_Open ? S.Last_Fit_End : 0, S.Extras_End);
    const std::uint64_t floor = taken > base ? taken - base : 0;
    // The blocks before it carry the channel bits of their places (a DIF sequence 0 header may have damaged ones).
    const std::uint64_t channel_places = std::uint64_t(S.Frame_Sequences) * Sequence_Blocks;
    // A deck's null blocks are zero throughout; a zero ID before payload bytes, bytes read out of step (the zeros of
    // a block's payload before what is left of a block that lost its head), fills no place by itself.
    const auto zero_throughout = [](const std::uint8_t* block) {
        return std::all_of(block, block + Block_Size, [](std::uint8_t byte) { return byte == 0; });
    };
    const auto fits = [&](const std::uint8_t* block, std::uint64_t before) {
        const std::uint32_t word = DvDif_Scan_Word(block);
        if (nulls && DvDif_Is_Null_Block(block)) // no header is a null block
            return before % channel_places != 0 && zero_throughout(block);
        return DvDif_Has_Place_Id(word, before, S.Frame_Sequences) &&
               (before % channel_places == 0 ||
                (word & DvDif_Channel_Mask) == DvDif_Channel_Bits(before / channel_places));
    };
    std::uint64_t q = at;
    while (place > first_place && q >= floor + Block_Size) {
        if (fits(region.Data + q - Block_Size, place - 1)) {
            q -= Block_Size;
            --place;
            continue;
        }
        // One block whose ID is damaged (zeroed, too, before payload bytes), after a block that fits the place before
        // it: the walk goes on past it (the blocks around it are kept at their places; the scan passes it as it
        // passes the first). Not onto the null blocks the scan read before the block that stopped it: the scan would
        // stop at that block again; the search confirms them (Search_Step), and only as far as every road's bytes
        // reach, the block after that block.
        if (place >= first_place + 2 && q >= floor + 2 * Block_Size &&
            (!DvDif_Is_Null_Block(region.Data + q - Block_Size) ||
             (nulls && !zero_throughout(region.Data + q - Block_Size))) &&
            !(base + q - 2 * Block_Size >= S.Last_Fit_End &&
              base + q - 2 * Block_Size < S.Last_Fit_End + std::uint64_t(S.Null_Blocks_Before_Stop) * Block_Size) &&
            fits(region.Data + q - 2 * Block_Size, place - 2)) {
            q -= 2 * Block_Size;
            place -= 2;
            continue;
        }
        break;
    }
    return q;
}

// A block that fits no place the grid gives its position was placed by its ID (at region offset at, of place, with
// the blocks before it found by Walk_Back): the one rule of the scan. A later place of the open frame goes on with it
// (the places in between are missing); a place the frame filled already is a repeat of the block there (it fills
// nothing) or the next frame's, whose places before it are missing. Bytes lost or added that are not whole blocks
// mark the frame; where bytes were lost inside the last block read, what it counted is taken back.
DvDif_Analysis::Step DvDif_Analysis::Place_Found(const Scan_Region& region, std::uint64_t& at, std::uint64_t place) {
    DvDif_Analysis_State& S = State;
    const std::uint64_t base = region.Stream_Base;
    const std::uint64_t position = base + at;
    const std::uint64_t sequence_places = std::uint64_t(S.Frame_Sequences) * Sequence_Blocks;
    const std::uint32_t word = DvDif_Scan_Word(region.Data + at);
    const bool frame_header = place == 0 && DvDif_Is_Header_Shaped(word);

    if (!S.Frame_Open) { // the first frame of a stream cut inside it
        if (frame_header) {
            Start_Frame(region, at);
            at += Block_Size;
        } else {
            Open_Found_Frame(region, at, place);
        }
        return Step::Go_On;
    }

    const std::uint64_t next_place = Next_Place();
    // Bytes there are between the last block the frame took and this one, and the places skipped: as many bytes as
    // places, the places' blocks are there but unreadable; fewer whole blocks, they were lost; bytes not a whole
    // number of blocks, out of step.
    // A block found inside the last block taken: bytes of that block were lost (bytes lost from a block's end cannot
    // be told from bytes lost from the start of the next one: the later block is taken as the touched one).
    const std::uint64_t taken = std::max(S.Last_Fit_End, S.Extras_End);
    const std::int64_t present = static_cast<std::int64_t>(position - taken);
    const bool out_of_step =
        static_cast<std::int64_t>(position - S.Last_Fit_End) % static_cast<std::int64_t>(Block_Size) != 0;
    const bool touched = present < 0 && S.Last_Fit_End == taken;
    const auto added = [&](std::uint64_t skipped_places) {
        return present > static_cast<std::int64_t>(skipped_places * Block_Size);
    };
    // Bytes lost out of step with less than a block's worth left before the block found: they are the head of the
    // block after the last one taken (its ID: the loss began after that block), or the tail of a block whose head
    // was lost, when the loss most likely began inside the last block taken (it began at its end only at one of its
    // 80 bytes). What the last block counted is taken back then.
    const auto remnant_is_next_head = [&] {
        if (present <= 0 || present >= static_cast<std::int64_t>(Block_Size)) return true;
        std::uint8_t scratch[Block_Size];
        const std::uint8_t* const rest = Stream_Bytes(region, taken, scratch);
        if (!rest) return true;
        const std::uint64_t next = std::min(next_place, Frame_Places()) % Frame_Places();
        const std::uint32_t id = DvDif_Place_Id(next, S.Frame_Sequences);
        const std::uint8_t expected[2] = {static_cast<std::uint8_t>(id & 0xE0),
                                          static_cast<std::uint8_t>(id >> 8 & 0xF0)};
        static constexpr std::uint8_t Masks[2] = {0xE0, 0xF0};
        // The section type and DIF sequence (the block number may be among the bytes lost).
        for (std::int64_t k = 0; k < std::min<std::int64_t>(present, 2); ++k)
            if ((rest[k] & Masks[k]) != expected[k]) return false;
        return true;
    };
    const auto lost_inside_last = [&](std::uint64_t skipped_places) {
        return out_of_step && S.Last_Fit_End == taken && !added(skipped_places) &&
               present < static_cast<std::int64_t>(skipped_places * Block_Size) && !remnant_is_next_head();
    };
    // Inside the frame, such a loss took bytes of the last block taken only when it began inside that block: the
    // bytes after it there are then those of a later block, whose ID lies where the loss moved it to (the next
    // block's first bytes at its end, for a loss inside it). A loss that began at the next block's start (a byte
    // slip at a block boundary) left the last block whole, and one that began in it past those bytes left its ID and
    // STA: what it counted stays.
    const auto last_holds_later_head = [&](std::uint64_t skipped_places) {
        const std::int64_t lost = static_cast<std::int64_t>(skipped_places * Block_Size) - present;
        if (lost <= 0) return false;
        std::uint8_t scratch[Block_Size];
        const std::uint8_t* const last = Stream_Bytes(region, S.Last_Fit_End - Block_Size, scratch);
        if (!last) return true;
        const std::uint64_t head = (Block_Size - static_cast<std::uint64_t>(lost) % Block_Size) % Block_Size;
        const std::uint64_t later = next_place - 1 + (head + static_cast<std::uint64_t>(lost)) / Block_Size;
        const std::uint32_t id = DvDif_Place_Id(later % Frame_Places(), S.Frame_Sequences);
        const std::uint8_t expected[3] = {static_cast<std::uint8_t>(id & 0xE0),
                                          static_cast<std::uint8_t>(id >> 8 & 0xF0),
                                          static_cast<std::uint8_t>(id >> 16 & 0xFF)};
        static constexpr std::uint8_t Masks[3] = {0xE0, 0xF0, 0xFF};
        bool seen = false;
        for (std::uint64_t k = 0; k < 3; ++k) {
            const std::uint64_t at_byte = head + k;
            if (at_byte < 3 || at_byte >= Block_Size) continue; // the last block's own ID, or past its end
            if ((last[at_byte] & Masks[k]) != expected[k]) return false;
            seen = true;
        }
        return seen;
    };

    if (place >= next_place && place < std::uint64_t(DvDif_Max_Frame_Channels) * sequence_places) {
        if (added(place - next_place) || out_of_step) S.Frame_Misaligned = true;
        if ((touched || (lost_inside_last(place - next_place) && last_holds_later_head(place - next_place))) &&
            next_place)
            Revoke_Touched_Block(next_place - 1);
        // Bytes added out of step after the last block taken may have been put inside it, after its ID: its packs
        // were then read from them and from its shifted bytes, and what they said goes (the block keeps its place:
        // the bytes cannot tell whether it is whole).
        else if (out_of_step && added(place - next_place) && next_place)
            Restore_Pack_Values(next_place - 1);
        Clear_Digests(next_place, place);
        S.Frame_Start_Position = position - place * Block_Size;
        S.Last_Fit_End = position;
        S.Extras_End = position;
        S.Frame_Channels = std::max(S.Frame_Channels,
                                    static_cast<std::uint8_t>(std::min<std::uint64_t>(place / sequence_places + 1, 4)));
        S.Aligned = true;
        Add_Segment(place, place > next_place || present != 0, next_place);
        return Step::Go_On;
    }

    // A header whose own bits say a further channel, before blocks that carry the open frame's time code: another
    // frame's header put in before the open frame's own blocks, not the next frame's start. It fills nothing. (Not
    // at 720p, where the next frame of a pair carries the same time code.) Not the open frame's own header and first
    // subcode block again after it passed places, damaged bit and all: the run tells what they are.
    if (frame_header && DvDif_Channel_Of(word) != 0 && region.Size - at >= 2 * Block_Size && !Timecode_In_Pairs() &&
        Open_Frame_Timecode() != No_Timecode &&
        DvDif_Block_Timecode(region.Data + at + Block_Size) == Open_Frame_Timecode() &&
        !Repeats_Frame_Start(region.Data + at)) {
        S.Frame_Misaligned = true;
        S.Extras_End = position + Block_Size;
        S.Search_From = S.Extras_End;
        at += Block_Size;
        return Step::Go_On;
    }

    if (place < next_place) {
        std::uint64_t end = 0, need = 0;
        bool own = false;
        switch (Judge_Run(region, at, place, end, own, need)) {
        case Run_Kind::Wait:
            S.Search_From = position;
            Keep_From = std::min(at, Keep_From);
            S.Join_Need = std::max(S.Join_Need, need);
            return Step::Wait;
        case Run_Kind::Extras:
            // Copies, or another frame's blocks: they fill nothing, and the blocks after them are off the frame's
            // grid by their length: the next is placed by its ID too.
            end = std::max(end, at + Block_Size);
            if ((frame_header || (place == 1 && S.Place_Digests[0] == 0)) &&
                Repeated_Start_Goes_On(region, at, place, end))
                return Step::Go_On;
            // After a frame that has every place, behind bytes that no rule places: the next frame's, as they are.
            if (next_place >= Frame_Places() && (present > 0 || S.Extras_Before_Next_Frame))
                S.Extras_Before_Next_Frame = true;
            else
                S.Frame_Misaligned = true;
            S.Extras_End = base + end;
            S.Search_From = S.Extras_End;
            at = end;
            return Step::Go_On;
        case Run_Kind::Next_Frame:
            break;
        }
        // The run says the open frame's time code, and the open frame's blocks from its place on are a short run it
        // took after a jump: those were another frame's, put in at their own places, and the open frame goes on.
        if (!S.Frame_Always_Complete && !frame_header &&
            ((own && next_place - place < DvDif_Frame_Proof_Blocks) || Took_Foreign_Blocks(place))) {
            for (std::uint64_t p = place; p < next_place; ++p)
                Revoke_Block(p, true);
            Resume_Frame_At(position, place);
            return Step::Go_On;
        }
    }

    // The next frame. Its places before this block are missing, and so are the open frame's after its last. Bytes
    // there are beyond what those places take belong to no frame: they follow the open frame's last block (and may
    // have been put inside it), and mark that frame; the next one starts after them.
    const std::int64_t extra =
        present -
        static_cast<std::int64_t>((Frame_Places() - std::min(next_place, Frame_Places()) + place) * Block_Size);
    // After a frame that has every place, such bytes before a next frame that lacks its first blocks are what is left
    // of them (the rest of a lost header, a header whose ID bytes are damaged): they mark the next frame, never the
    // complete one. Before a whole header they may have been put inside the last block: they mark the frame before.
    const bool complete = next_place >= Frame_Places() && place > 0;
    bool mark_next = false;
    (complete ? mark_next : S.Frame_Misaligned) |= extra > 0;
    // Out of step after the open frame's last block, with the next frame's first blocks gone and less than two
    // blocks' worth lost: the bytes between are the head of the next frame's header (its ID bytes: the loss began
    // after the frame end), or the tail of a block whose head went with the open frame's last bytes (a loss across
    // the frame end, which took some of them).
    const std::uint64_t skipped = Frame_Places() - std::min(next_place, Frame_Places()) + place;
    const bool lost_inside = !touched && lost_inside_last(skipped);
    if (lost_inside && place > 0 &&
        static_cast<std::int64_t>(place * Block_Size) - present < static_cast<std::int64_t>(2 * Block_Size))
        (complete ? mark_next : S.Frame_Misaligned) = true;
    if ((touched || (lost_inside && !complete)) && next_place) Revoke_Touched_Block(next_place - 1);
    if (touched) S.Frame_Misaligned = true;
    if (frame_header) {
        Start_Frame(region, at);
        if (DvDif_Channel_Of(word) != 0) S.Frame_Damaged_Header = true; // the blocks after it say channel 0
        at += Block_Size;
    } else {
        Open_Found_Frame(region, at, place);
    }
    if (mark_next) S.Frame_Misaligned = true;
    return Step::Go_On;
}

// A run of blocks at places the open frame filled already begins at region offset at (of place): what it is, judged
// by the whole run and what follows it. A run whose every block is byte for byte the block at its place is copies
// (a duplicated packet, a capture buffer written twice): extras that fill nothing, and end answers where the run
// ends. A run that goes on in order into the open frame's next unfilled place, or to the end of the frame grid, is
// the next frame, its blocks identical to the open frame's included (a header is the same in every frame, and VAUX,
// AAUX and the video of a still picture often are). A run followed by a jump back to the open frame's next unfilled
// place is another frame's blocks put in: extras up to that block. Wait: the bytes that tell are not all there yet;
// need is how many the region must hold from its start. own: a block of the run carries the open frame's time code.
DvDif_Analysis::Run_Kind DvDif_Analysis::Judge_Run(const Scan_Region& region, std::uint64_t at, std::uint64_t place,
                                                   std::uint64_t& end, bool& own, std::uint64_t& need) const {
    const DvDif_Analysis_State& S = State;
    const std::uint64_t next_place = Next_Place();
    const std::uint64_t places = Frame_Places();
    const unsigned sequences = S.Frame_Sequences;
    const std::uint64_t channel_places = std::uint64_t(sequences) * Sequence_Blocks;
    const std::uint32_t own_timecode = Open_Frame_Timecode();
    const bool timecode_names_frame = Timecode_Names_Open_Frame();
    // With every place up to the grid's end passed there is no unfilled place to come back to: once a block is not a
    // copy, a run that begins with a frame header, or holds a DIF sequence's worth of blocks, is the next frame.
    const bool complete = next_place >= places;
    const bool header_run = place == 0 && DvDif_Is_Header_Shaped(DvDif_Scan_Word(region.Data + at));
    // A run that is not copies and is followed by a jump elsewhere (or by bytes of no place) is a frame of its own
    // only when it begins with a frame header or holds a DIF sequence's worth of blocks.
    const auto frame_or_extras = [&](std::uint64_t length, std::uint64_t extras_end) {
        if (header_run || length >= Sequence_Blocks) return Run_Kind::Next_Frame;
        end = extras_end;
        return Run_Kind::Extras;
    };
    // More bytes, as many again as the run walked so far (so that a long run is walked a few times, not once per
    // buffer), at most what the rest of the run and what follows it can take.
    const auto wait = [&](std::uint64_t q, std::uint64_t p, std::uint64_t more = 4 * DvDif_Run_Follow_Blocks) {
        const std::uint64_t most = ((next_place > p ? next_place - p : 0) + more) * Block_Size;
        need = q + std::min(most, std::max<std::uint64_t>(q - at, (more + Sequence_Blocks) * Block_Size));
        return Run_Kind::Wait;
    };
    // The time code of the next subcode block in order from region offset from (of place first), a DIF sequence on
    // at most: want (the open frame's), another, none there, or still to come.
    enum class Said { Own, Other, None, Wait };
    const auto next_timecode = [&](std::uint64_t from, std::uint64_t first, std::uint32_t want) {
        for (std::uint64_t r = from, k = first; want != No_Timecode && k < places && k <= first + Sequence_Blocks;
             r += Block_Size, ++k) {
            if (region.Size - r < Block_Size) return region.Final ? Said::None : Said::Wait;
            const std::uint32_t next = DvDif_Scan_Word(region.Data + r);
            if (!DvDif_Has_Place_Id(next, k, sequences)) break;
            if (((next >> 5) & 7) != 1) continue;
            const std::uint32_t timecode = DvDif_Block_Timecode(region.Data + r);
            if (timecode == No_Timecode) continue;
            return timecode == want ? Said::Own : Said::Other;
        }
        return Said::None;
    };
    // The place the open frame jumped from to later ones, and the time code it had before that jump (its own, or
    // the one expected after the frame before): the blocks after the jump may have been the frame before's, their
    // subcode its time code. A run of copies of the frame's header and first blocks that goes on at that place is
    // judged by that time code. At 720p, where the next frame of a pair carries the open frame's time code, by the
    // bytes alone: the blocks after the jump must be the frame before's at their places.
    std::uint64_t resume = No_Place;
    std::uint32_t resume_timecode = No_Timecode;
    bool resume_by_bytes = false;
    // (From place 1 where the frame's header was no header: its ID bytes damaged.)
    if ((header_run || (place == 1 && S.Place_Digests[0] == 0)) && S.Segment_Count) {
        const DvDif_Frame_Segment& last = S.Segments[S.Segment_Count - 1];
        const DvDif_Timecode_Record& tc =
            S.Packs_At_Segment.Timecode.Known ? S.Packs_At_Segment.Timecode : S.Expected_Timecode;
        if (last.Jumped && last.Jumped_From > 0 && last.Place > last.Jumped_From) {
            if (!Timecode_In_Pairs() && tc.Known) {
                resume = last.Jumped_From;
                resume_timecode = DvDif_Timecode_Value(tc.Hours, tc.Minutes, tc.Seconds, tc.Frames);
            } else if (Timecode_In_Pairs() && Holds_Frame_Before_Blocks(last.Place, next_place)) {
                resume = last.Jumped_From;
                resume_by_bytes = true;
            }
        }
    }
    bool identical = true;
    own = false;
    std::uint64_t q = at, p = place, length = 0;
    std::uint64_t piece_q = at, piece_p = place; // where the run's blocks since its last loss begin
    for (;;) {
        if (region.Size - q < Block_Size) {
            if (!region.Final) return wait(q, p);
            if (!identical) return Run_Kind::Next_Frame;
            end = q;
            return Run_Kind::Extras;
        }
        const std::uint8_t* const block = region.Data + q;
        const std::uint32_t word = DvDif_Scan_Word(block);
        const bool fits =
            p < next_place && p < places && DvDif_Has_Place_Id(word, p, sequences) &&
            (p % channel_places == 0 || (word & DvDif_Channel_Mask) == DvDif_Channel_Bits(p / channel_places));
        // Copies that go on in order into a place the open frame passed without filling it (a loss, or another
        // frame's blocks it took there and gave back) are judged as copies that go on into its next unfilled place
        // are: the open frame's own blocks again, then its blocks for the first time, unless the time code says
        // the next frame (so only where the open frame's time code is known and names it alone).
        const bool at_resume = p == resume && q == at + (p - place) * Block_Size;
        const bool by_bytes = at_resume && resume_by_bytes;
        const std::uint32_t frame_timecode = at_resume ? resume_timecode : own_timecode;
        bool into_unfilled = fits && identical && length > 0 && p < DvDif_Block_Status_Size &&
                             S.Place_Digests[p] == 0 &&
                             (by_bytes || (frame_timecode != No_Timecode && timecode_names_frame));
        if (into_unfilled && !own && !by_bytes) { // no time code in the run: the next subcode block must say it
            const Said said = next_timecode(q, p, frame_timecode);
            if (said == Said::Wait) return wait(q, p, Sequence_Blocks + 2);
            into_unfilled = said == Said::Own;
        }
        if (fits && !into_unfilled) {
            if (identical &&
                (p >= DvDif_Block_Status_Size || S.Place_Digests[p] != DvDif_Block_Digest(block, S.Digest_Salt)))
                identical = false;
            if (!identical && complete && (header_run || length >= Sequence_Blocks)) return Run_Kind::Next_Frame;
            if (!own && timecode_names_frame && own_timecode != No_Timecode && ((word >> 5) & 7) == 1)
                own = DvDif_Block_Timecode(block) == own_timecode;
            q += Block_Size;
            ++p;
            ++length;
            continue;
        }
        if (p >= places) { // the run reached the grid's end
            // A whole frame again from its first blocks is the next frame, as one whose header is there would be.
            if (!identical || place <= 1) return Run_Kind::Next_Frame;
            end = q;
            return Run_Kind::Extras;
        }
        // In order into the next unfilled place, or into one passed.
        if ((p == next_place || into_unfilled) && DvDif_Has_Place_Id(word, p, sequences)) {
            // A short run that is no copy, without a frame header, before the open frame's next unfilled place whose
            // next subcode block says the open frame's time code (where that names it alone): those blocks are the
            // open frame's own, and the run before them was put in (stray bytes whose ID happens to name a place,
            // another frame's blocks). Else it is the next frame, whose places before the run were lost.
            if (!identical && p == next_place && !into_unfilled && !header_run && length < Sequence_Blocks &&
                timecode_names_frame) {
                const Said said = next_timecode(q, p, own_timecode);
                if (said == Said::Wait) return wait(q, p, Sequence_Blocks + 2);
                if (said == Said::Own) {
                    end = q;
                    return Run_Kind::Extras;
                }
            }
            if (!identical) return Run_Kind::Next_Frame;
            // Copies of every block up to the open frame's next place are the open frame's bytes again, unless the
            // next subcode block in order (a DIF sequence on at most) carries another time code than the open
            // frame's: a frame that kept only blocks like the next frame's (its header alone, a still picture with
            // a steady tone).
            if (!into_unfilled) {
                const Said said = next_timecode(q, p, own_timecode);
                if (said == Said::Wait) return wait(q, p, Sequence_Blocks + 2);
                if (said == Said::Other) return Run_Kind::Next_Frame;
            }
            end = q;
            return Run_Kind::Extras;
        }
        // What follows the run: the next block placed by its ID, a few blocks on at most. Copies so far are copies
        // unless the run goes on after a loss (the next frame's blocks like the open frame's, then a lost packet).
        const auto copies_or = [&](Run_Kind kind) {
            if (!identical) return kind;
            end = q;
            return Run_Kind::Extras;
        };
        std::uint64_t r = q;
        std::uint32_t other = No_Place;
        const std::uint64_t window_end = q + DvDif_Run_Follow_Blocks * Block_Size;
        for (; r < window_end; ++r) {
            if (region.Size - r < dvdif::Sequence_Start_Bytes && !region.Final) return wait(q, p);
            if (region.Size - r < Block_Size) break;
            // Every offset is looked at, null blocks' too: after bytes lost or added, three zero bytes may be the
            // inside of a block (the video of a still picture, of bars) in which the next block starts.
            if (Is_Placed_Block(region, r, other)) break;
            other = No_Place;
        }
        if (other == No_Place) return copies_or(frame_or_extras(length, q));
        if (other == next_place) { // back to the open frame's next place: another frame's blocks put in
            // Unless the run is a frame's worth by itself: the next frame, whose loss ended at that place.
            if (!identical && (header_run || length >= Sequence_Blocks)) return Run_Kind::Next_Frame;
            end = identical ? q : r;
            return Run_Kind::Extras;
        }
        // The run's frame goes on after a loss; not a run without a block of its own (null blocks the search took
        // back to before the block it found): that block is judged by itself, from its own place.
        if (length && other >= p && other < next_place) {
            q = r;
            p = other;
            piece_q = q;
            piece_p = p;
            continue;
        }
        // Blocks again that the run read since its last loss, byte for byte (a packet delivered twice): they are
        // passed, and the run goes on after them.
        if (other >= piece_p && other < p) {
            std::uint64_t copy = r, k = other;
            for (; k < p && region.Size - copy >= Block_Size &&
                   std::memcmp(region.Data + copy, region.Data + piece_q + (k - piece_p) * Block_Size, Block_Size) == 0;
                 copy += Block_Size, ++k) {
            }
            if (k == p) {
                q = copy;
                continue;
            }
            if (region.Size - copy < Block_Size && !region.Final) return wait(q, p);
        }
        if (other > next_place) return copies_or(Run_Kind::Next_Frame);
        // A frame start after it while the open frame still has places to fill: the run's frame lost the rest of
        // its blocks (frames lost in a burst after it). Before a frame start after a complete frame, a run is a frame
        // only as one after a jump is.
        if (other == 0 && !complete) return copies_or(Run_Kind::Next_Frame);
        // After a complete frame too, when the frame start's time code is not the one after the open frame's: frames
        // were lost between them, the run's among them. (Where the time code counts pairs of frames, two on at least,
        // from the open frame's own.)
        if (other == 0 && !identical && own_timecode != No_Timecode &&
            (!Timecode_In_Pairs() || S.Current_Timecode.Known) && region.Size - r >= 2 * Block_Size) {
            const std::uint32_t after = DvDif_Block_Timecode(region.Data + r + Block_Size);
            // One frame on from the open frame's (SMPTE 12M drop-frame counting skips frames 0 and 1 of every minute
            // not divisible by ten).
            const DvDif_Timecode_Record& tc = S.Current_Timecode.Known ? S.Current_Timecode : S.Expected_Timecode;
            std::uint32_t next = own_timecode + 1;
            if ((own_timecode & 0xFF) + 1 >= (Frame_Is_525_60() ? 30u : 25u)) {
                const std::uint32_t seconds = ((own_timecode >> 8) + 1) % 86400;
                const bool drop = !Dif.DSF && tc.Drop_Frame && seconds % 60 == 0 && seconds / 60 % 10 != 0;
                next = seconds << 8 | (drop ? 2 : 0);
            }
            if (after != No_Timecode && after != own_timecode && after != next) return Run_Kind::Next_Frame;
        }
        return copies_or(frame_or_extras(length, r));
    }
}

// The scan is not at a block that fits its place: the next block placed by its ID is searched (a frame start only,
// before the first frame and after a jump) and placed. Wait: the bytes to decide are not all there yet (Keep_From
// set); at is where the scan goes on.
DvDif_Analysis::Step DvDif_Analysis::Search_Step(const Scan_Region& region, std::uint64_t& at) {
    DvDif_Analysis_State& S = State;
    const std::uint64_t base = region.Stream_Base;
    if (S.Search_Frame_Starts_Only) {
        at = Search_Frame_Start(region, at);
        return S.Aligned ? Step::Go_On : Step::Wait;
    }
    std::uint64_t found = at;
    if (S.Search_From > base) found = std::max(found, S.Search_From - base);
    std::uint32_t place = 0;
    if (!Find_Placed_Block(region, found, place)) {
        S.Search_From = base + found;
        // A few blocks before where the search goes on are kept: those that fit the places before what it finds.
        const std::uint64_t back = 4 * Block_Size;
        Keep_From = std::min(found, found > back ? found - back : 0);
        // Null blocks the search passed may fill the places right before the block it finds next (the walk back takes
        // them): the zero bytes before where it goes on are kept too, so that the walk reaches as far on every road;
        // not before the bytes taken, and a frame's places at most.
        const std::uint64_t taken = std::max(S.Frame_Open ? S.Last_Fit_End : 0, S.Extras_End);
        const std::uint64_t floor = taken > base ? taken - base : 0;
        const std::uint64_t most = Frame_Places() * Block_Size;
        const std::uint64_t low = std::max(floor, Keep_From > most ? Keep_From - most : 0);
        while (Keep_From > low && region.Data[Keep_From - 1] == 0)
            --Keep_From;
        at = found;
        return Step::Wait;
    }
    if (S.Pending_Header) {
        // A block of a later place of the header's frame past the header: that frame started at the header.
        S.Pending_Header = false;
        // Or the next frame's header right after it (found with its subcode): a frame that kept its header alone.
        const std::uint64_t next_header = S.Pending_Header_Position + Block_Size;
        const bool header_next = place == 1 && found >= Block_Size && base + found - Block_Size == next_header &&
                                 dvdif::Is_Frame_Header(region.Data + found - Block_Size);
        if (place >= 1 && base + found >= next_header) {
            const std::array<std::uint8_t, Block_Size> header = S.Header_Bytes;
            Start_Frame_At(header.data(), S.Pending_Header_Position, S.Pending_Header_File_Offset, Block_Size);
            if (DvDif_Channel_Of(DvDif_Scan_Word(header.data())) != 0) S.Frame_Damaged_Header = true;
            if (header_next) {
                found -= Block_Size;
                place = 0;
            }
        }
    }
    std::uint64_t next_place = S.Frame_Open ? Next_Place() : 0;
    std::uint64_t first = Walk_Back(region, found, place, place >= next_place ? next_place : 0, true);
    place -= static_cast<std::uint32_t>((found - first) / Block_Size);
    // The blocks right after the block that stopped the scan fit their places: the null blocks it read before that
    // block were the frame's (as when the block after it fits), and that block is missing.
    const std::uint64_t stop_nulls = S.Null_Blocks_Before_Stop;
    S.Null_Blocks_Before_Stop = 0;
    if (S.Frame_Open && stop_nulls && base + first == S.Last_Fit_End + (stop_nulls + 1) * Block_Size &&
        place == next_place + stop_nulls + 1) {
        S.Null_Block_Count += static_cast<std::uint32_t>(stop_nulls);
        S.Channel0_Block_Count = static_cast<std::uint16_t>(S.Channel0_Block_Count + stop_nulls);
        S.Last_Fit_End += stop_nulls * Block_Size;
        S.Extras_End = std::max(S.Extras_End, S.Last_Fit_End);
        next_place = Next_Place();
    }
    if (S.Frame_Open && place < next_place) {
        // The next frame: the blocks right before it that fit the open frame's last places are the open frame's
        // (its blocks after a loss that are not found as a pair of one section, or by the walk back of the next
        // frame's channel). The open frame goes on with them.
        const std::uint64_t q = Walk_Back(region, first, Frame_Places(), next_place, false);
        if (q < first) {
            place = static_cast<std::uint32_t>(Frame_Places() - (first - q) / Block_Size);
            first = q;
        }
    }
    std::uint64_t placed_at = base + found;
    if (S.Frame_Open) {
        // Whole blocks between two losses: a run too short to be placed by itself (the blocks after it are of the
        // second loss's far side) lies right before the run found, and its IDs name places of the open frame after
        // the last it filled and before those of the run found. They are the open frame's, kept at their places.
        // Before a run found at places the open frame filled already, such blocks name places before the run's: they
        // are of the run's frame (the next frame's first blocks kept between a loss across the frame end and another
        // right after it), and the run is judged from them.
        const std::uint64_t taken = std::max(S.Last_Fit_End, S.Extras_End);
        const std::uint64_t floor = taken > base ? taken - base : 0;
        std::uint64_t limit = place >= next_place ? place : Frame_Places();
        std::uint64_t behind_limit = place < next_place ? place : 0;
        // Not blocks a search placed before (they were not taken there: the search moves on past them).
        while (first >= floor + Block_Size && base + first - Block_Size > S.Placed_At) {
            const std::uint32_t word = DvDif_Scan_Word(region.Data + first - Block_Size);
            if (DvDif_Is_Header_Shaped(word)) break;
            const std::uint32_t lone = DvDif_Place_Of(word, DvDif_Channel_Of(word), S.Frame_Sequences);
            const bool behind = lone < next_place;
            if (lone == No_Place || std::uint64_t(lone) + 1 >= (behind ? behind_limit : limit)) break;
            const std::uint64_t lone_first =
                Walk_Back(region, first - Block_Size, lone, behind ? 0 : next_place, false);
            place = static_cast<std::uint32_t>(lone - (first - Block_Size - lone_first) / Block_Size);
            first = lone_first;
            limit = place;
            behind_limit = behind ? place : 0;
            placed_at = base + found - 1; // the search after them finds the run found again
        }
        // The same out of step with the run found (bytes added between them, a loss before them that took part of
        // a block): two whole blocks in a row of one section, among the bytes just before the run (as many as a
        // search that goes on keeps), at places of the open frame after the last it filled and before the run's.
        if (placed_at == base + found && place >= next_place + 2 && place < Frame_Places()) {
            const std::uint64_t back = 4 * Block_Size;
            std::uint64_t r = std::max(floor, found > back ? found - back : 0);
            for (; first >= 2 * Block_Size && r + 2 * Block_Size <= first; ++r) {
                r = DvDif_Find_Consecutive_Pair(region.Data, r, first - 2 * Block_Size);
                if (r == No_Offset) break;
                const std::uint32_t word = DvDif_Scan_Word(region.Data + r);
                const std::uint32_t pair = DvDif_Place_Of(word, DvDif_Channel_Of(word), S.Frame_Sequences);
                if (DvDif_Is_Header_Shaped(word) || pair == No_Place || pair < next_place ||
                    std::uint64_t(pair) + 1 >= place)
                    continue;
                place = pair;
                first = r;
                placed_at = base + found - 1; // the search after them finds the run found again
                break;
            }
        }
        // The next frame's run found, and right after the open frame's last block (in step with it: the loss across
        // the frame end was of whole blocks) a block of that frame's channel at an earlier place, then less than a
        // block's worth of bytes (a loss out of step right after it, so that no pair places it): the next frame's
        // first block there. The run judged from it tells what it is.
        const std::uint64_t channel_places = std::uint64_t(S.Frame_Sequences) * Sequence_Blocks;
        if (place < next_place && S.Extras_End <= S.Last_Fit_End && S.Last_Fit_End >= base) {
            const std::uint64_t t = S.Last_Fit_End - base;
            const std::uint64_t between = first >= t + Block_Size ? first - t - Block_Size : Block_Size;
            if (between > 0 && between < Block_Size) {
                const std::uint32_t word = DvDif_Scan_Word(region.Data + t);
                const std::uint32_t early = DvDif_Is_Header_Shaped(word)
                                                ? No_Place
                                                : DvDif_Place_Of(word, DvDif_Channel_Of(word), S.Frame_Sequences);
                if (early != No_Place && early > 0 && early + 1 < place &&
                    early / channel_places == place / channel_places) {
                    first = t;
                    place = early;
                }
            }
        }
    }
    at = first;
    const std::uint64_t placed_before = S.Placed_At;
    S.Placed_At = placed_at;
    const Step step = Place_Found(region, at, place);
    // Nothing placed while the bytes that decide are still to come: the search then walks to the same blocks again.
    if (step == Step::Wait) S.Placed_At = placed_before;
    return step;
}

// Scans the region from offset at. While aligned, each block is taken at its place in the open frame: the place in
// the DIF sequence gives its section type and block number, the sequence its DIF sequence number. Blocks that fit
// are counted; null blocks are counted once a block that fits follows them. A block that fits not (bytes lost or
// added, a damaged ID, a repeat, the next frame without its header, the end of a frame's channels without the next
// frame's header) ends the step: unless it repeats a block just read, the next block placed by its ID is searched
// from just inside the last block that fitted, and Place_Found decides what it is. Answers where the scan stopped:
// past Stop for a region that does not end the data, else the offset from which the rest must be carried.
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
    // Blocks that start before this offset ask for the bytes Scan_Prefetch_Bytes ahead of them (the last ones have
    // none to ask for).
    const std::uint64_t prefetch_stop = size > Scan_Prefetch_Bytes ? size - Scan_Prefetch_Bytes : 0;
    static_assert(DvDif_Block_Status_Size % Sequence_Blocks == 0);
    std::array<std::uint64_t, Sequence_Blocks> unkept_digests; // digests of blocks past the places kept
    Keep_From = No_Offset;
    for (;;) {
        if (!S.Aligned) {
            if (Search_Step(region, at) == Step::Wait) return at;
            continue;
        }

        std::uint64_t block_index = (base + at - S.Frame_Start_Position) / Block_Size;
        unsigned sequences = S.Frame_Sequences;
        unsigned place = static_cast<unsigned>(block_index % Sequence_Blocks);
        unsigned sequence = static_cast<unsigned>(block_index / Sequence_Blocks % sequences);
        std::uint64_t channel = block_index / Sequence_Blocks / sequences;
        std::uint64_t check_at = std::min(hand_over, demux_at);
        // The bookkeeping stays in registers while blocks fit; keep_run writes it back before it is read. The end of
        // the last block that fitted is noted only when null blocks are pending: until then it is where the scan is.
        std::uint32_t pending_nulls = S.Pending_Null_Blocks;
        std::uint32_t doubtful_nulls = S.Doubtful_Null_Blocks;
        std::uint64_t fit_end = S.Last_Fit_End - base; // in the region (modulo 2^64 when before it)
        const auto keep_run = [&] {
            S.Pending_Null_Blocks = pending_nulls;
            S.Doubtful_Null_Blocks = doubtful_nulls;
            S.Last_Fit_End = base + (pending_nulls ? fit_end : at);
            S.Extras_End = std::max(S.Extras_End, S.Last_Fit_End);
        };
        bool misfit = false;
        bool started = false; // the fast loop started a frame: the grid is set anew
        std::uint64_t* const digests = S.Place_Digests.data();
        const DvDif_Digest_Salt salt = DvDif_Salt_Lanes(S.Digest_Salt);
        // The header of a later channel at its place, whatever its own channel bits say (the blocks after it said
        // the channel): a damaged bit marks the frame. The scan goes on with the channel's next block.
        // Null blocks pending before a block that fits were the frame's.
        const auto count_pending_nulls = [&] {
            S.Null_Block_Count += pending_nulls;
            S.Channel0_Block_Count = static_cast<std::uint16_t>(S.Channel0_Block_Count + pending_nulls);
            pending_nulls = 0;
            doubtful_nulls = 0;
        };
        const auto take_channel_header = [&](const std::uint8_t* block, std::uint32_t word) {
            if (DvDif_Channel_Of(word) != channel || ((block[3] & 0x80) != 0) != Dif.DSF) S.Frame_Damaged_Header = true;
            if (pending_nulls) count_pending_nulls();
            if (block_index < DvDif_Block_Status_Size)
                S.Place_Digests[block_index] = DvDif_Block_Digest(block, S.Digest_Salt);
            Scan_Channel_Header(block);
            if (word & 0x0800)
                ++S.Channel1_Block_Count;
            else
                ++S.Channel0_Block_Count;
            at += Block_Size;
            ++block_index;
            place = 1;
        };
        // A null block at a later channel's header place, as at any DIF sequence's: pending as the scan's null blocks
        // are. (The header of channel 2 has all its channel bits zero: read as a block that fits, a null block there
        // would be taken for that header, and the null blocks before it counted however the blocks after it go on.)
        // False: one doubtful null block too many, the step looks at it.
        const auto pend_null_header = [&](const std::uint8_t* block) {
            if (!pending_nulls) fit_end = at;
            ++pending_nulls;
            if (!std::all_of(block + 3, block + Block_Size, [](std::uint8_t byte) { return byte == 0; }) &&
                ++doubtful_nulls >= DvDif_Doubtful_Null_Limit)
                return false;
            at += Block_Size;
            ++block_index;
            place = 1;
            return true;
        };

        while (at < blocks_end) {
            if (at >= check_at) {
                if (at >= demux_at) {
                    keep_run();
                    Stopped_For_Demux = true;
                    return at;
                }
                // While null blocks are pending, a slip found after them searches from before them: the region
                // is scanned to its end and its last bytes carried.
                if (!pending_nulls) {
                    keep_run();
                    return at;
                }
                check_at = demux_at;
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
                if (sequence == 0 && channel >= 1 && channel >= S.Frame_Channels) {
                    // The end of the channels the frame reached: the next channel's header goes on with the frame
                    // (50 and 100 Mbit/s), the next frame's header starts it. The channel is the one the blocks after
                    // the header say: one damaged channel bit neither opens a frame inside one nor merges two.
                    const std::uint32_t word = DvDif_Scan_Word(block);
                    if (DvDif_Is_Header_Shaped(word)) {
                        if (size - at < dvdif::Sequence_Start_Bytes && !region.Final) break; // its blocks to come
                        unsigned voted = size - at >= dvdif::Sequence_Start_Bytes ? DvDif_Following_Channel(block)
                                                                                  : DvDif_Channel_Of(word);
                        // A header whose own bits say a further channel, before blocks of the open frame's first
                        // channel that carry its time code: another frame's header put in, not the next frame's.
                        // A header whose own bits say the channel the stream's frames have next is that
                        // channel's, whatever blocks follow it (its frame lost its next blocks).
                        if (voted == 0 && DvDif_Channel_Of(word) == channel && channel < S.Stream_Channels)
                            voted = static_cast<unsigned>(channel);
                        // Past every channel the stream's frames have, a header whose own bits say a further channel
                        // that no block after it confirms: bits damaged in the next frame's header.
                        if (voted != 0 && channel >= S.Stream_Channels && S.Analysis_Frame_Number &&
                            size - at >= dvdif::Sequence_Start_Bytes && !DvDif_Channel_Confirmed(block))
                            voted = 0;
                        if (voted == 0 && DvDif_Channel_Of(word) != 0 && size - at >= 2 * Block_Size &&
                            !Timecode_In_Pairs() && Open_Frame_Timecode() != No_Timecode &&
                            DvDif_Block_Timecode(block + Block_Size) == Open_Frame_Timecode()) {
                            misfit = true;
                            break;
                        }
                        if (voted == 0) {
                            const int fits = Header_Fits_On(region, at);
                            if (fits < 0) break; // the blocks that tell are still to come
                            if (fits == 0) {
                                // No block of its frame follows it at its place: the frame starts there only if the
                                // block found next is one of it (bytes added or lost after the header, not a stray
                                // header or bytes that look like one).
                                keep_run();
                                std::memcpy(S.Header_Bytes.data(), block, Block_Size);
                                S.Pending_Header = true;
                                S.Pending_Header_Position = base + at;
                                S.Pending_Header_File_Offset = region.File_Offset(at);
                                misfit = true;
                                break;
                            }
                            // The open frame's first blocks again where its grid ends: the run tells what they are.
                            if (size - at >= 2 * Block_Size && Repeats_Frame_Start(block)) {
                                misfit = true;
                                break;
                            }
                            keep_run();
                            // Null blocks right before it, at the frame's last places, were the frame's.
                            Start_Frame(region, at);
                            if (DvDif_Channel_Of(word) != 0) S.Frame_Damaged_Header = true;
                            pending_nulls = 0;
                            at += Block_Size;
                            started = true;
                            break;
                        }
                        if (voted == channel && channel < DvDif_Max_Frame_Channels) {
                            ++S.Frame_Channels;
                            take_channel_header(block, word);
                        } else {
                            misfit = true; // a channel the frame had, or one it cannot have: placed by its ID
                            break;
                        }
                    } else if (channel < S.Stream_Channels && channel < DvDif_Max_Frame_Channels &&
                               std::all_of(block, block + Block_Size, [](std::uint8_t byte) { return byte == 0; })) {
                        // A null block at the header place of a channel the stream's frames have, as at any DIF
                        // sequence's: one the deck wrote there, counted once the blocks after it go on with the
                        // frame.
                        S.Frame_Channels = static_cast<std::uint8_t>(channel + 1);
                        pend_null_header(block);
                    } else {
                        misfit = true; // the next frame without its header, or damage: placed by its ID
                        break;
                    }
                } else if (sequence == 0 && channel >= 1) {
                    // A later channel's header inside the frame (a frame opened at it).
                    const std::uint32_t word = DvDif_Scan_Word(block);
                    if (DvDif_Is_Header_Shaped(word)) {
                        take_channel_header(block, word);
                    } else if (DvDif_Is_Null_Block(block) && !pend_null_header(block)) {
                        misfit = true;
                        break;
                    }
                }
            }

            // The blocks of this DIF sequence, up to its end or to a step that must be looked at first. The DIF
            // sequence number and the channel bits as they stand in the ID: a block of another channel at the same
            // place of its DIF sequence is not this one.
            const std::uint32_t sequence_id = sequence << 12 | DvDif_Channel_Bits(channel);
            const std::uint32_t* expected = Grid.Ids + place;
            const std::uint64_t stop = std::min({blocks_end, check_at, at + (Sequence_Blocks - place) * Block_Size});
            // The places kept per frame hold whole DIF sequences: every place of this one is kept, or none (its
            // digests then go to scratch), which is told once here rather than per block.
            const bool kept_places = block_index < DvDif_Block_Status_Size;
            std::uint64_t* digest = kept_places ? digests + block_index : unkept_digests.data() + place;
            // The run's offset apart from at, which the steps above share by reference: kept in a register.
            std::uint64_t run_at = at;
            while (run_at < stop) {
                const std::uint8_t* const block = data + run_at;
                // Read from a file, the bytes come from the read-ahead's buffers, written by another core: asked for 32
                // blocks ahead, they are there when the scan reaches them, which saves about a tenth of the analysis
                // thread's time.
                if (run_at < prefetch_stop) __builtin_prefetch(block + Scan_Prefetch_Bytes);
                // The ID bytes (and the byte after them) in one load: SCT in bits 5-7, Dseq in bits 12-15, DBN in
                // bits 16-23.
                const std::uint32_t word = DvDif_Scan_Word(block);
                if ((word & (DvDif_Scan_Place_Mask | DvDif_Channel_Mask)) == (*expected | sequence_id)) {
                    if (pending_nulls) count_pending_nulls();
                    DvDif_Keep_Digest(digest, block, salt);
                    switch ((word >> 5) & 7) {
                    case 4: { // video
                        ++S.Current_Arb.Histogram[word & 0x0F];
                        const unsigned sta = block[3] >> 4;
                        if (sta && kept_places) S.Place_Words[block_index] = word;
                        if (sta && Dif.Video_STYPE != 255) {
                            S.STA_Histogram_Exists = true;
                            ++S.STA_Histogram[sta];
                            ++S.STA_By_Sequence[(block[1] & 0xF0) | sta];
                        }
                        if (kept_places) S.Block_Status[block_index] = sta ? 2 : 1;
                        break;
                    }
                    case 3: // audio
                        S.Audio_Blocks_Seen[channel & 3][block[1] >> 4] |= static_cast<std::uint16_t>(1u << block[2]);
                        Scan_Audio(block, block_index);
                        break;
                    case 0: // header of a DIF sequence
                        Scan_Channel_Header(block);
                        break;
                    case 1: // subcode
                        Keep_Pack_Values(block_index);
                        Scan_Subcode(block, block_index);
                        break;
                    default: // VAUX
                        if (!Holds_Only_Empty_Packs(block)) Keep_Pack_Values(block_index);
                        Scan_Vaux(block);
                        break;
                    }
                    if (word & 0x0800)
                        ++S.Channel1_Block_Count;
                    else
                        ++S.Channel0_Block_Count;
                } else if (DvDif_Is_Null_Block(block)) {
                    // A null block is counted once a block that fits confirms that the frame's blocks go on.
                    if (!pending_nulls) fit_end = run_at;
                    ++pending_nulls;
                    if (!std::all_of(block + 3, block + Block_Size, [](std::uint8_t byte) { return byte == 0; }) &&
                        ++doubtful_nulls >= DvDif_Doubtful_Null_Limit) {
                        misfit = true;
                        break;
                    }
                } else {
                    misfit = true;
                    break;
                }
                run_at += Block_Size;
                ++block_index;
                ++expected;
                ++digest;
            }
            at = run_at;
            if (misfit) break;
            place = static_cast<unsigned>(expected - Grid.Ids);
            if (place == Sequence_Blocks) {
                place = 0;
                if (++sequence == sequences) {
                    sequence = 0;
                    ++channel;
                }
            }
        }

        if (started) continue; // a frame started at its place: the grid goes on from its header
        // Null blocks pending before a block that fits not (its ID damaged), with the block after it at its place:
        // the frame's blocks go on past it, and the null blocks were the frame's. Counted here, so that the search
        // that follows does not walk back over them to the same block again (once per block found after it: as
        // far as the bytes at hand reach, which would make the frame depend on where the buffers end). The block
        // after it is waited for.
        if (misfit && pending_nulls && !DvDif_Is_Null_Block(data + at) && block_index + 1 < Frame_Places()) {
            if (size - at < 2 * Block_Size) {
                misfit = region.Final; // the end of the bytes: looked at again with the next ones
            } else {
                const std::uint64_t channel_places = std::uint64_t(sequences) * Sequence_Blocks;
                const std::uint64_t next = block_index + 1;
                const std::uint32_t word = DvDif_Scan_Word(data + at + Block_Size);
                if (DvDif_Has_Place_Id(word, next, sequences) &&
                    (next % channel_places == 0 ||
                     (word & DvDif_Channel_Mask) == DvDif_Channel_Bits(next / channel_places)))
                    count_pending_nulls();
            }
        }
        if (misfit) {
            keep_run();
            // The block is placed by its ID: a repeat of one just read, a later place, the next frame.
            const std::uint64_t taken = std::max(S.Last_Fit_End, S.Extras_End);
            // From just inside the last block taken; past the block placed last, when the scan took nothing
            // since (it did not go on where its blocks were found), so that each search moves on.
            const std::uint32_t stop_nulls = S.Pending_Null_Blocks;
            Lose_Alignment(std::max(taken > Block_Size - 1 ? taken - (Block_Size - 1) : 0, S.Placed_At + 1));
            // Null blocks before a block whose ID places it not: the search decides them by the blocks after it.
            // (A block shaped as a channel's header where no channel starts is one whose ID is damaged too.)
            if (stop_nulls && S.Frame_Open && !S.Pending_Header && at < blocks_end && !DvDif_Is_Null_Block(data + at) &&
                (!DvDif_Is_Header_Shaped(DvDif_Scan_Word(data + at)) ||
                 block_index % (std::uint64_t(sequences) * Sequence_Blocks) != 0))
                S.Null_Blocks_Before_Stop = stop_nulls;
            at = S.Search_From > base ? std::min(S.Search_From - base, at) : 0;
            continue;
        }
        // The end of the bytes. The last block is kept, so that a slip found in the next bytes may still reach back
        // into it; while null blocks are pending, the bytes from the last block that fitted are kept too (a few
        // blocks of them at most: a long run of null blocks is found again by its end).
        keep_run();
        Keep_From = at >= Block_Size ? at - Block_Size : 0;
        if (pending_nulls) {
            // The last block that fitted may lie before the region (fit_end is then modulo 2^64).
            const std::uint64_t fit_at = S.Last_Fit_End;
            const std::uint64_t from = fit_at >= base + Block_Size ? fit_at - base - Block_Size : 0;
            const std::uint64_t kept = DvDif_Kept_Null_Blocks * Block_Size;
            Keep_From = std::min(Keep_From, std::max(from, Keep_From > kept ? Keep_From - kept : 0));
        }
        return at;
    }
}

// Whether the blocks after a frame header at region offset at go on with its frame: the first that is not a null
// block fits the places after it, or, a little further out of step (bytes added right after the header), its
// subcode blocks follow (1: yes; 0: no, a stray header or garbage that looks like one; -1: the bytes that tell are
// not there yet).
int DvDif_Analysis::Header_Fits_On(const Scan_Region& region, std::uint64_t at, bool searching) const {
    constexpr unsigned Null_Blocks_Passed = 16;
    const unsigned sequences = State.Frame_Sequences;
    for (unsigned k = 1;; ++k) {
        // A header at its place followed by null blocks; one searched for needs a block of its frame after them.
        if (k > Null_Blocks_Passed) return searching ? 0 : 1;
        if (region.Size - at < (k + 1) * Block_Size) return region.Final && !searching ? 1 : -1;
        const std::uint8_t* const block = region.Data + at + k * Block_Size;
        if (searching ? std::all_of(block, block + Block_Size, [](std::uint8_t byte) { return byte == 0; })
                      : DvDif_Is_Null_Block(block))
            continue;
        if (DvDif_Has_Place_Id(DvDif_Scan_Word(block), k, sequences)) return 1;
        if (k > 1) return 0;
        break;
    }
    // Up to a block's worth of bytes added after a header at its place: its two subcode blocks at some offset then.
    if (searching) return 0;
    const std::uint64_t from = at + Block_Size + 1;
    const std::uint64_t to = at + 2 * Block_Size;
    if (region.Size < to + 2 * Block_Size) return region.Final ? 0 : -1;
    for (std::uint64_t q = from; q < to; ++q)
        if (DvDif_Has_Place_Id(DvDif_Scan_Word(region.Data + q), 1, sequences) &&
            DvDif_Has_Place_Id(DvDif_Scan_Word(region.Data + q + Block_Size), 2, sequences))
            return 1;
    return 0;
}

// The last block that fitted before a slip (it ends at Last_Fit_End, at place) may hold bytes of another block:
// what it counted as an error of the frame is taken back, and its place counts as not seen.
void DvDif_Analysis::Revoke_Touched_Block(std::uint64_t place) {
    if (State.Last_Fit_End >= Block_Size) Revoke_Block(place, false);
}

// What the block counted at place counted as an error of the frame is taken back, and its place counts as not seen;
// uncount: not as filled either. What it counted is told by the record kept at its place, not by its bytes, which
// may have left the reader's buffers long ago.
void DvDif_Analysis::Revoke_Block(std::uint64_t place, bool uncount) {
    DvDif_Analysis_State& S = State;
    if (place >= DvDif_Block_Status_Size) return;
    const std::uint8_t status = S.Block_Status[place];
    if (status != 0) {
        const std::uint32_t word = S.Place_Words[place];
        const unsigned sequence = (word >> 12) & 0x0F;
        switch ((Grid.Ids[place % Sequence_Blocks] >> 5) & 7) {
        case 4: { // video
            const unsigned sta = word >> 28;
            if (status == 2 && sta && Dif.Video_STYPE != 255 && S.STA_Histogram_Exists && S.STA_Histogram[sta]) {
                --S.STA_Histogram[sta];
                std::uint64_t& by_sequence = S.STA_By_Sequence[sequence << 4 | sta];
                if (by_sequence) --by_sequence;
                if (std::all_of(S.STA_Histogram.begin(), S.STA_Histogram.end(), [](std::uint64_t n) { return n == 0; }))
                    S.STA_Histogram_Exists = false;
            }
            break;
        }
        case 3: { // audio
            const unsigned channel = (word >> 11) & 1;
            const unsigned number = (word >> 16) & 0xFF; // DBN
            S.Audio_Blocks_Seen[DvDif_Channel_Of(word)][sequence] &= static_cast<std::uint16_t>(~(1u << number));
            if (status == 2 && channel < S.Audio_Errors_Channels) {
                DvDif_Audio_Error_Record& record = S.Audio_Errors[channel][sequence];
                if (record.Count && --record.Count == 0) record.Values.clear();
            }
            break;
        }
        default:
            break;
        }
    }
    S.Block_Status[place] = 0;
    // A place whose digest is kept was filled: its block counts in its channel's blocks no more.
    if (uncount && S.Place_Digests[place]) {
        std::uint16_t& count = (place / Sequence_Blocks / S.Frame_Sequences) & 1 ? S.Channel1_Block_Count
                                                                                 : S.Channel0_Block_Count;
        if (count) --count;
    }
    if (uncount) S.Place_Digests[place] = 0; // unfilled again
    Restore_Pack_Values(place);              // its packs' values go too
}

void DvDif_Analysis::Keep_Pack_Values(std::uint64_t place) {
    DvDif_Analysis_State& S = State;
    S.Packs_Before = {
        S.Current_Timecode, S.Current_Recorded_Date, S.Current_Recorded_Time, S.Audio_Control_Seen, S.Rec_Start_Bit,
        S.Rec_End_Bit,      S.Speed_Bytes.size(),    Dif.System_Is_50,        Dif.Video_STYPE,      Dif.DISP,
        S.Pack_Flags};
    S.Packs_Before_Place = place;
}

// The values the packs of the block at place set are given back, when it is the block read last that carries packs.
void DvDif_Analysis::Restore_Pack_Values(std::uint64_t place) {
    DvDif_Analysis_State& S = State;
    if (place != S.Packs_Before_Place) return;
    S.Current_Timecode = S.Packs_Before.Timecode;
    S.Current_Recorded_Date = S.Packs_Before.Date;
    S.Current_Recorded_Time = S.Packs_Before.Time;
    S.Audio_Control_Seen = S.Packs_Before.Audio_Control_Seen;
    S.Rec_Start_Bit = S.Packs_Before.Rec_Start_Bit;
    S.Rec_End_Bit = S.Packs_Before.Rec_End_Bit;
    if (S.Speed_Bytes.size() > S.Packs_Before.Speed_Byte_Count) S.Speed_Bytes.resize(S.Packs_Before.Speed_Byte_Count);
    Dif.System_Is_50 = S.Packs_Before.System_Is_50;
    Dif.Video_STYPE = S.Packs_Before.Video_STYPE;
    Dif.DISP = S.Packs_Before.DISP;
    S.Pack_Flags = S.Packs_Before.Pack_Flags;
    S.Packs_Before_Place = ~std::uint64_t(0);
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
            Keep_Pack_Values(block_index);
            S.Rec_Start_Bit = (pack[2] & 0x80) != 0;
            S.Rec_End_Bit = (pack[2] & 0x40) != 0;
            S.Audio_Control_Seen = true;
            S.Pack_Flags |= 1u << 6;
            if (S.Speed_Bytes.size() < DvDif_Speed_Bytes_Limit) S.Speed_Bytes.push_back(pack[3]);
            break;
        case 0x52:
            Keep_Pack_Values(block_index);
            Apply_Recorded_Date(Bcd(pack[2], 2), Bcd(pack[3], 1), Bcd(pack[4], 4));
            break;
        case 0x53:
            Keep_Pack_Values(block_index);
            Apply_Recorded_Time(Bcd(pack[1], 2), Bcd(pack[2], 3), Bcd(pack[3], 3), Bcd(pack[4], 2));
            break;
        default:
            break;
        }
    }

    if (block_index >= DvDif_Block_Status_Size) return;
    S.Place_Words[block_index] = DvDif_Scan_Word(block);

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
