// SMPTE ST 337 synchronisation and burst framing: the word layouts, the preamble search, the guard band between
// bursts, the burst size, the rewriting of a burst into plain big-endian data words, and seeking.
#include "parsers/audio/smpte337/File_SmpteSt0337.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "framework/Nested_Analysis.h"

#include "Byte_Scan.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

namespace orbicle {

namespace {

// A top-level burst file without a preamble in its first mebibyte is not one.
constexpr std::uint64_t Sync_Search_Bytes = 0x100000;
// A burst preamble (Pa Pb Pc Pd) is at most four 32-bit words.
constexpr std::uint64_t Preamble_Bytes_Max = 16;
constexpr std::uint64_t Iec61937_Eac3_Data_Type = 21;
// The bit rate of one AES3 pair of 32-bit words at 48 kHz, in bytes per second per container bit.
constexpr double Pair_Bytes_Per_Second_Per_Bit = 48000.0 * 2 / 8;
constexpr double Nanoseconds = 1000000000.0;

// The sixteen layouts of Pa and Pb (SMPTE ST 337: 0xF872 0x4E1F for 16-bit data, 0x6F872 0x54E1F for 20-bit,
// 0x96F872 0xA54E1F for 24-bit) in the container words of AES3, WAVE and MXF tracks, tried in this order.
struct Word_Layout {
    std::uint8_t Container_Bits;
    char Endianness;
    std::uint8_t Data_Bits;
    std::uint8_t Lead_Bytes;
    std::uint8_t Sync[8]; // Container_Bits / 4 bytes
};

constexpr Word_Layout Layouts[] = {
    {16, 'B', 16, 0, {0xF8, 0x72, 0x4E, 0x1F}},
    {16, 'L', 16, 0, {0x72, 0xF8, 0x1F, 0x4E}},
    {20, 'B', 20, 0, {0x6F, 0x87, 0x25, 0x4E, 0x1F}},
    {20, 'L', 20, 0, {0x72, 0xF8, 0xF6, 0xE1, 0x54}},
    {24, 'B', 24, 0, {0x96, 0xF8, 0x72, 0xA5, 0x4E, 0x1F}},
    {24, 'L', 24, 0, {0x72, 0xF8, 0x96, 0x1F, 0x4E, 0xA5}},
    {24, 'B', 16, 1, {0x00, 0xF8, 0x72, 0x00, 0x4E, 0x1F}},
    {24, 'L', 16, 1, {0x00, 0x72, 0xF8, 0x00, 0x1F, 0x4E}},
    {24, 'B', 20, 0, {0x6F, 0x87, 0x20, 0x54, 0xE1, 0xF0}},
    {24, 'L', 20, 0, {0x20, 0x87, 0x6F, 0xF0, 0xE1, 0x54}},
    {32, 'B', 16, 2, {0x00, 0x00, 0xF8, 0x72, 0x00, 0x00, 0x4E, 0x1F}},
    {32, 'L', 16, 2, {0x00, 0x00, 0x72, 0xF8, 0x00, 0x00, 0x1F, 0x4E}},
    {32, 'B', 20, 1, {0x00, 0x6F, 0x87, 0x20, 0x00, 0x54, 0xE1, 0xF0}},
    {32, 'L', 20, 1, {0x00, 0x20, 0x87, 0x6F, 0x00, 0xF0, 0xE1, 0x54}},
    {32, 'B', 24, 1, {0x00, 0x96, 0xF8, 0x72, 0x00, 0xA5, 0x4E, 0x1F}},
    {32, 'L', 24, 1, {0x00, 0x72, 0xF8, 0x96, 0x00, 0x1F, 0x4E, 0xA5}},
};

constexpr std::size_t Layout_Count = sizeof(Layouts) / sizeof(Layouts[0]);

// Where each layout's Pb holds 0x4E or 0xE1 (every layout has one of them): the bytes a fast search looks for.
constexpr std::array<std::uint8_t, Layout_Count> Key_Indexes = [] {
    std::array<std::uint8_t, Layout_Count> indexes{};
    for (std::size_t l = 0; l < Layout_Count; ++l) {
        indexes[l] = 0xFF;
        for (std::uint8_t i = 0; i < Layouts[l].Container_Bits / 4u && indexes[l] == 0xFF; ++i)
            if (Layouts[l].Sync[i] == 0x4E || Layouts[l].Sync[i] == 0xE1) indexes[l] = i;
    }
    return indexes;
}();
constexpr std::uint8_t Key_Index_Max = 7;
static_assert([] {
    for (const std::uint8_t index : Key_Indexes)
        if (index > Key_Index_Max) return false;
    return true;
}());

std::uint64_t Read_BE(const std::uint8_t* bytes, unsigned count) {
    std::uint64_t value = 0;
    for (unsigned i = 0; i < count; ++i)
        value = value << 8 | bytes[i];
    return value;
}

std::uint64_t Read_LE(const std::uint8_t* bytes, unsigned count) {
    std::uint64_t value = 0;
    for (unsigned i = count; i-- > 0;)
        value = value << 8 | bytes[i];
    return value;
}

std::uint64_t Round_To_UInt64(double value) {
    if (!(value > 0)) return 0;
    if (value >= 9.0e18) return No_Value;
    return static_cast<std::uint64_t>(std::llround(value));
}

} // namespace

File_SmpteSt0337::File_SmpteSt0337() {
    Parser_Label = "SMPTE ST 337";
    Stream_Id_Formats[0] = 0xA5;
    Stream_Id_Widths[0] = 0;
    Must_Synchronise = true;
    Frame_Count_Counts_Frames = true; // one per data burst
    Detection_Limit = Sync_Search_Bytes;

    // The editions to check against: "mxfprofile" is a comma-separated list of names.
    const std::string profile = "," + Global_Config::Instance().Get_MxfProfile() + ",";
    static constexpr const char* Edition_Names[] = {",SMPTE_ST_337_2008,", ",SMPTE_ST_337_2015,", ",SMPTE_ST_337_2016,",
                                                    ",SMPTE_ST_337_2019,"};
    for (std::uint8_t i = 0; i < 4; ++i) {
        if (profile.find(Edition_Names[i]) == std::string::npos) continue;
        Checked_Edition = i;
        Edition_Requested = true;
    }
}

File_SmpteSt0337::~File_SmpteSt0337() = default;

// ---------------------------------------------------------------------------------------------------------------
// Synchronisation

bool File_SmpteSt0337::Try_Layouts(const std::uint8_t* bytes, std::uint64_t position) {
    for (const Word_Layout& layout : Layouts) {
        if (Container_Bits != 0 && Container_Bits != layout.Container_Bits) continue;
        const unsigned pair = layout.Container_Bits / 4u;
        if (Burst_Aligned && position % pair != 0) continue;
        if (std::memcmp(bytes, layout.Sync, pair) != 0) continue;
        Container_Bits = layout.Container_Bits;
        Endianness_Code = layout.Endianness;
        Data_Bits = layout.Data_Bits;
        Word_Lead_Bytes = layout.Lead_Bytes;
        return true;
    }
    return false;
}

// Whether the bytes from position on, up to the buffer's end, are the start of a preamble in a layout allowed here.
bool File_SmpteSt0337::May_Begin_Sync(std::uint64_t position) const {
    const std::uint64_t available = Buffer_Length - position;
    for (const Word_Layout& layout : Layouts) {
        if (Buffer_Data[position] != layout.Sync[0]) continue;
        if (available > 1 && Buffer_Data[position + 1] != layout.Sync[1]) continue;
        if (Container_Bits != 0 && Container_Bits != layout.Container_Bits) continue;
        const unsigned pair = layout.Container_Bits / 4u;
        if (Burst_Aligned && (Source_Offset + position) % pair != 0) continue;
        if (std::memcmp(Buffer_Data + position, layout.Sync, std::min<std::uint64_t>(available, pair)) == 0)
            return true;
    }
    return false;
}

bool File_SmpteSt0337::Sync_At(const std::uint8_t* bytes) const {
    for (const Word_Layout& layout : Layouts)
        if (layout.Container_Bits == Container_Bits && layout.Endianness == Endianness_Code &&
            layout.Data_Bits == Data_Bits)
            return std::memcmp(bytes, layout.Sync, layout.Container_Bits / 4u) == 0;
    return false;
}

void File_SmpteSt0337::Add_Guard_Band(std::uint64_t bytes) {
    Guard_Band_Bytes += bytes;
    if (Guard_Band_Deduction == 0) return;
    Guard_Band_Bytes = Guard_Band_Bytes > Guard_Band_Deduction ? Guard_Band_Bytes - Guard_Band_Deduction : 0;
    Guard_Band_Deduction = 0;
}

bool File_SmpteSt0337::Find_Sync() {
    if (Buffer_Cursor > Buffer_Length) return false;
    const std::uint64_t start = Buffer_Cursor;
    const std::uint64_t step = Burst_Aligned && Container_Bits >= 4 ? Container_Bits / 4u : 1;
    if (Buffer_Length - start < Preamble_Bytes_Max) return false;
    // Positions start, start + step ... up to last are tried. Every layout's Pb holds 0x4E or 0xE1 at a known
    // place, so only the positions a key byte points back to are compared; the first such position in the order
    // above that matches wins, as a position-by-position search would find it.
    const std::uint64_t last = Buffer_Length - Preamble_Bytes_Max;
    const std::uint64_t key_end = last + Key_Index_Max + 1;
    std::uint64_t found = No_Value;
    for (std::uint64_t q = start; q < key_end; ++q) {
        q = static_cast<std::uint64_t>(vosk::Find_Either_Byte(Buffer_Data + q, Buffer_Data + key_end, 0x4E, 0xE1) -
                                       Buffer_Data);
        if (q >= key_end || (found != No_Value && q > found + Key_Index_Max)) break;
        const std::uint8_t byte = Buffer_Data[q];
        for (std::size_t l = 0; l < Layout_Count; ++l) {
            const Word_Layout& layout = Layouts[l];
            const std::uint8_t key = Key_Indexes[l];
            // The cheap byte comparisons first: most key bytes are not in a preamble.
            if (layout.Sync[key] != byte || q - start < key) continue;
            const std::uint64_t p = q - key;
            if (p > last || Buffer_Data[p] != layout.Sync[0]) continue;
            if (Container_Bits != 0 && Container_Bits != layout.Container_Bits) continue;
            if (found != No_Value && p >= found) continue;
            const unsigned pair = layout.Container_Bits / 4u;
            if (step != 1 && (p - start) % step != 0) continue;
            if (Burst_Aligned && (Source_Offset + p) % pair != 0) continue;
            if (std::memcmp(Buffer_Data + p, layout.Sync, pair) == 0) found = p;
        }
    }
    if (found != No_Value) {
        // Try_Layouts again at the winning position, so that its first matching layout is the one kept.
        Try_Layouts(Buffer_Data + found, Source_Offset + found);
        Buffer_Cursor = found;
        Add_Guard_Band(found - start);
        return true;
    }
    Buffer_Cursor = start + ((last - start) / step + 1) * step;
    if (Buffer_Cursor > Buffer_Length) Buffer_Cursor = Buffer_Length;
    if (!Is_Accepted()) {
        // The last bytes are kept for the next buffer only from the first one that may begin a preamble, so that
        // a search through a long stream does not copy every buffer behind a kept remainder.
        if (step == 1)
            while (Buffer_Cursor < Buffer_Length && !May_Begin_Sync(Buffer_Cursor))
                ++Buffer_Cursor;
        Guard_Band_Bytes += Buffer_Cursor - start;
    }
    return false;
}

bool File_SmpteSt0337::Check_Sync() {
    if (Buffer_Cursor > Buffer_Length) return false;
    const std::uint64_t pair = Pair_Bytes();
    std::uint64_t i = Buffer_Cursor;
    if (Burst_Aligned && pair != 0) {
        // Bursts start on a whole pair of words; whatever lies in between is zero.
        while ((Source_Offset + i) % pair != 0) {
            if (i >= Buffer_Length) return false;
            if (Buffer_Data[i] != 0) {
                Mark_Data_Untrusted("Bad sync");
                Handle_Discontinuity();
                In_Sync = false;
                return true;
            }
            ++i;
        }
        // Whole pairs of zero words are passed over.
        const std::uint64_t non_zero = static_cast<std::uint64_t>(
            vosk::Find_Non_Zero_Byte(Buffer_Data + i, Buffer_Data + Buffer_Length) - Buffer_Data);
        i += (non_zero - i) / pair * pair;
        if (Buffer_Length - i < pair) {
            Add_Guard_Band(i - Buffer_Cursor);
            Buffer_Cursor = i;
            return false;
        }
    } else {
        if (Buffer_Length - i > Word_Lead_Bytes)
            i = static_cast<std::uint64_t>(
                    vosk::Find_Non_Zero_Byte(Buffer_Data + i + Word_Lead_Bytes, Buffer_Data + Buffer_Length) -
                    Buffer_Data) -
                Word_Lead_Bytes;
        if (Buffer_Length - i <= Word_Lead_Bytes) {
            Add_Guard_Band(i - Buffer_Cursor);
            Buffer_Cursor = i;
            return false;
        }
    }
    const std::uint64_t passed = i - Buffer_Cursor;
    Buffer_Cursor = i;
    Add_Guard_Band(passed);
    if (Buffer_Length - i < Preamble_Bytes_Max) return false;
    if (!Sync_At(Buffer_Data + i)) In_Sync = false;
    return true;
}

void File_SmpteSt0337::Begin_Synced_Parsing() {
    if (Frame_Number == No_Value) Frame_Number = 0;
    if (Is_Sub_Parser) return;
    Timing_Current.DTS = 0;
    Timing_Current.PTS = 0;
}

// ---------------------------------------------------------------------------------------------------------------
// Burst size

// Pd, in bits of data, at its place in the container words.
std::uint64_t File_SmpteSt0337::Read_Length_Code(const std::uint8_t* bytes) const {
    const bool big = Endianness_Code == 'B';
    const auto read = [bytes, big](unsigned at, unsigned count) {
        return big ? Read_BE(bytes + at, count) : Read_LE(bytes + at, count);
    };
    switch (Container_Bits * 100 + Data_Bits) {
    case 1616:
        return read(6, 2);
    case 2020:
        return big ? read(7, 3) & 0xFFFFF : read(7, 3) >> 4;
    case 2416:
        return read(10, 2);
    case 2420:
        return read(9, 3) >> 4;
    case 2424:
        return read(9, 3);
    case 3216:
        return read(14, 2);
    case 3220:
        return read(13, 3) >> 4;
    case 3224:
        return read(13, 3);
    default:
        return 0;
    }
}

// Pc of 16-bit data, the word before Pd.
std::uint64_t File_SmpteSt0337::Read_Burst_Info(const std::uint8_t* bytes) const {
    const bool big = Endianness_Code == 'B';
    const unsigned at = Container_Bits == 16 ? 4 : Container_Bits == 24 ? 7 : Container_Bits == 32 ? 10 : 0;
    if (Data_Bits != 16 || at == 0) return 0;
    return big ? Read_BE(bytes + at, 2) : Read_LE(bytes + at, 2);
}

void File_SmpteSt0337::Read_Element_Header() {
    if (Buffer_Cursor > Buffer_Length || Buffer_Length - Buffer_Cursor < Preamble_Bytes_Max || Container_Bits == 0 ||
        Data_Bits == 0) {
        Mark_Element_Waiting();
        return;
    }
    const std::uint8_t* bytes = Buffer_Data + Buffer_Cursor;
    std::uint64_t length_code = Read_Length_Code(bytes);
    // IEC 61937-3 counts the length of an E-AC-3 burst (data type 21) in bytes, where every other type counts bits.
    if (Data_Bits == 16 && (Read_Burst_Info(bytes) & 0x1F) == Iec61937_Eac3_Data_Type) length_code *= 8;
    // Counted in container bits from here on.
    if (Data_Bits != Container_Bits) length_code = length_code * Container_Bits / Data_Bits;
    const std::uint64_t pair = Pair_Bytes();
    const std::uint64_t preamble = Container_Bits / 2u;

    // Before acceptance, a burst counts only when the next one starts where its length says.
    const bool at_end = Source_Size != No_Value && Source_Offset + Buffer_Length >= Source_Size;
    if (!Is_Sub_Parser && !Is_Accepted() && !at_end) {
        const std::uint64_t burst = length_code / 8 + preamble;
        std::uint64_t j = Buffer_Length - Buffer_Cursor > burst ? Buffer_Cursor + burst : Buffer_Length;
        while (j < Buffer_Length && Buffer_Data[j] == 0)
            ++j;
        if (Buffer_Length - j < pair) {
            Mark_Element_Waiting();
            return;
        }
        j -= (j - Buffer_Cursor) % pair;
        if (std::memcmp(Buffer_Data + j, bytes, pair) != 0) {
            // The element loop moves on by one byte and searches again.
            Mark_Data_Untrusted("Bad sync");
            Handle_Discontinuity();
            In_Sync = false;
            return;
        }
    }

    Padding_Bits = static_cast<std::uint8_t>(length_code % Container_Bits);
    if (Padding_Bits != 0) length_code += Container_Bits - Padding_Bits;
    Set_Header_Code_Named(0, "SMPTE ST 337");
    Set_Header_Size(length_code / 8 + preamble);
}

// ---------------------------------------------------------------------------------------------------------------
// Normalisation: plain big-endian data words, 20-bit words packed two per 5 bytes.

namespace {

// Rewrites every whole group of in_size bytes into out_size bytes; answers the bytes consumed.
template <unsigned In_Size, unsigned Out_Size, typename Rewrite>
std::uint64_t Rewrite_Groups(const std::uint8_t* in, std::uint64_t size, std::vector<std::uint8_t>& out,
                             Rewrite rewrite) {
    const std::uint64_t groups = size / In_Size;
    const std::size_t first = out.size();
    out.resize(first + static_cast<std::size_t>(groups * Out_Size));
    std::uint8_t* o = out.data() + first;
    for (std::uint64_t g = 0; g < groups; ++g, in += In_Size, o += Out_Size)
        rewrite(in, o);
    return groups * In_Size;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ORBICLE_ST337_AVX2 1
const bool Has_Avx2 = __builtin_cpu_supports("avx2");

// Four pairs of 20-bit words (24 bytes) a step, two in each 128-bit lane: each pair's 6 bytes widened to a 64-bit
// lane, the two words shifted into 40 bits there, and the 5 bytes of each taken big-endian, 10 bytes a lane, stored
// 16 bytes at a time (the next store overwrites the 6 extra). Reads 28 bytes and writes 26 from each step's start;
// answers the pairs done.
__attribute__((target("avx2"))) std::uint64_t Rewrite_20_In_Little_24_Avx2(const std::uint8_t* in, std::uint64_t groups,
                                                                          std::uint8_t* o) {
    const __m256i widen = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, -1, -1, 6, 7, 8, 9, 10, 11, -1, -1, 0, 1, 2, 3, 4, 5, -1,
                                           -1, 6, 7, 8, 9, 10, 11, -1, -1);
    const __m256i narrow = _mm256_setr_epi8(4, 3, 2, 1, 0, 12, 11, 10, 9, 8, -1, -1, -1, -1, -1, -1, 4, 3, 2, 1, 0,
                                            12, 11, 10, 9, 8, -1, -1, -1, -1, -1, -1);
    const __m256i first_mask = _mm256_set1_epi64x(0xFFFFF0);
    const __m256i second_mask = _mm256_set1_epi64x(0xFFFFF);
    std::uint64_t g = 0;
    // Steps while 28 bytes can be read: the last pairs are left to the caller.
    for (; g + 5 <= groups; g += 4, in += 24, o += 20) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 12));
        const __m256i v = _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1), widen);
        const __m256i first = _mm256_srli_epi64(_mm256_and_si256(v, first_mask), 4);
        const __m256i second = _mm256_and_si256(_mm256_srli_epi64(v, 28), second_mask);
        const __m256i pair = _mm256_shuffle_epi8(_mm256_or_si256(_mm256_slli_epi64(first, 20), second), narrow);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm256_castsi256_si128(pair));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 10), _mm256_extracti128_si256(pair, 1));
    }
    return g;
}
#endif

// 20-bit data in little-endian 24-bit words, the common case of WAVE files: with AVX2, four pairs of words a step;
// then a pair of words read as one 64-bit value (6 bytes and 2 of the next pair) and stored as 40 big-endian bits in
// one 8-byte store, whose last 3 bytes the next pair overwrites. The last pair goes byte by byte, so that nothing
// past the input is read.
std::uint64_t Rewrite_20_In_Little_24(const std::uint8_t* in, std::uint64_t size, std::vector<std::uint8_t>& out) {
    const std::uint64_t groups = size / 6;
    if (groups == 0) return 0;
    const std::size_t first = out.size();
    out.resize(first + static_cast<std::size_t>(groups * 5) + 6);
    std::uint8_t* o = out.data() + first;
    std::uint64_t g = 0;
#if defined(ORBICLE_ST337_AVX2)
    if (Has_Avx2) {
        g = Rewrite_20_In_Little_24_Avx2(in, groups, o);
        in += g * 6;
        o += g * 5;
    }
#endif
    if constexpr (std::endian::native == std::endian::little)
        for (; g + 1 < groups; ++g, in += 6, o += 5) {
            std::uint64_t v;
            std::memcpy(&v, in, 8);
            const std::uint64_t pair = ((v & 0xFFFFFF) >> 4) << 20 | ((v >> 24) & 0xFFFFFF) >> 4;
            const std::uint64_t stored = __builtin_bswap64(pair << 24);
            std::memcpy(o, &stored, 8);
        }
    for (; g < groups; ++g, in += 6, o += 5) {
        o[0] = in[2], o[1] = in[1];
        o[2] = static_cast<std::uint8_t>(in[5] >> 4 | (in[0] & 0xF0u));
        o[3] = static_cast<std::uint8_t>(in[4] >> 4 | in[5] << 4);
        o[4] = static_cast<std::uint8_t>(in[3] >> 4 | in[4] << 4);
    }
    out.resize(first + static_cast<std::size_t>(groups * 5));
    return groups * 6;
}

} // namespace

void File_SmpteSt0337::Normalise(const std::uint8_t* b0, std::uint64_t size, std::vector<std::uint8_t>& out) const {
    out.clear();
    out.reserve(static_cast<std::size_t>(size));
    using Bytes = const std::uint8_t*;
    using Out = std::uint8_t*;
    const bool little = Endianness_Code == 'L';
    std::uint64_t i = 0;
    switch (Container_Bits * 100 + Data_Bits + (little ? 100000 : 0)) {
    case 101616:
        i = Rewrite_Groups<4, 4>(b0, size, out,
                                 [](Bytes b, Out o) { o[0] = b[1], o[1] = b[0], o[2] = b[3], o[3] = b[2]; });
        break;
    case 102020:
        i = Rewrite_Groups<5, 5>(b0, size, out, [](Bytes b, Out o) {
            o[0] = static_cast<std::uint8_t>(b[1] >> 4 | b[2] << 4);
            o[1] = static_cast<std::uint8_t>(b[1] << 4 | b[0] >> 4);
            o[2] = static_cast<std::uint8_t>(b[4] >> 4 | b[0] << 4);
            o[3] = static_cast<std::uint8_t>(b[3] >> 4 | b[4] << 4);
            o[4] = static_cast<std::uint8_t>(b[2] >> 4 | b[3] << 4);
        });
        break;
    case 102416:
        i = Rewrite_Groups<6, 4>(b0, size, out,
                                 [](Bytes b, Out o) { o[0] = b[2], o[1] = b[1], o[2] = b[5], o[3] = b[4]; });
        break;
    case 102420:
        i = Rewrite_20_In_Little_24(b0, size, out);
        break;
    case 102424:
        i = Rewrite_Groups<6, 6>(b0, size, out, [](Bytes b, Out o) {
            o[0] = b[2], o[1] = b[1], o[2] = b[0], o[3] = b[5], o[4] = b[4], o[5] = b[3];
        });
        break;
    case 103216:
        i = Rewrite_Groups<8, 4>(b0, size, out,
                                 [](Bytes b, Out o) { o[0] = b[3], o[1] = b[2], o[2] = b[7], o[3] = b[6]; });
        break;
    case 103220:
        i = Rewrite_Groups<8, 5>(b0, size, out, [](Bytes b, Out o) {
            o[0] = b[3], o[1] = b[2];
            o[2] = static_cast<std::uint8_t>((b[1] & 0xF0u) | b[7] >> 4);
            o[3] = static_cast<std::uint8_t>(b[6] >> 4 | b[7] << 4);
            o[4] = static_cast<std::uint8_t>(b[5] >> 4 | b[6] << 4);
        });
        break;
    case 103224:
        i = Rewrite_Groups<8, 6>(b0, size, out, [](Bytes b, Out o) {
            o[0] = b[3], o[1] = b[2], o[2] = b[1], o[3] = b[7], o[4] = b[6], o[5] = b[5];
        });
        break;
    case 2416:
        i = Rewrite_Groups<6, 4>(b0, size, out,
                                 [](Bytes b, Out o) { o[0] = b[1], o[1] = b[2], o[2] = b[4], o[3] = b[5]; });
        break;
    case 2420:
        i = Rewrite_Groups<6, 5>(b0, size, out, [](Bytes b, Out o) {
            o[0] = b[0], o[1] = b[1];
            o[2] = static_cast<std::uint8_t>((b[2] & 0xF0u) | b[3] >> 4);
            o[3] = static_cast<std::uint8_t>(b[3] << 4 | b[4] >> 4);
            o[4] = static_cast<std::uint8_t>(b[4] << 4 | b[5] >> 4);
        });
        break;
    case 3216:
        i = Rewrite_Groups<8, 4>(b0, size, out,
                                 [](Bytes b, Out o) { o[0] = b[2], o[1] = b[3], o[2] = b[6], o[3] = b[7]; });
        break;
    case 3220:
        i = Rewrite_Groups<8, 5>(b0, size, out, [](Bytes b, Out o) {
            o[0] = b[1], o[1] = b[2];
            o[2] = static_cast<std::uint8_t>((b[3] & 0xF0u) | b[5] >> 4);
            o[3] = static_cast<std::uint8_t>(b[5] << 4 | b[6] >> 4);
            o[4] = static_cast<std::uint8_t>(b[6] << 4 | b[7] >> 4);
        });
        break;
    case 3224:
        i = Rewrite_Groups<8, 6>(b0, size, out, [](Bytes b, Out o) {
            o[0] = b[1], o[1] = b[2], o[2] = b[3], o[3] = b[5], o[4] = b[6], o[5] = b[7];
        });
        break;
    default: { // used as they stand, whole groups only
        const unsigned group = Container_Bits == 20 ? 5 : Container_Bits / 4u;
        i = group == 0 ? 0 : size / group * group;
        out.insert(out.end(), b0, b0 + i);
        break;
    }
    }
    // A lone last word of a pair.
    const std::uint8_t* b = b0 + i;
    if (little && Container_Bits == 16 && size - i >= 2) out.insert(out.end(), {b[1], b[0]});
    if (little && Container_Bits == 24 && Data_Bits == 20 && size - i >= 3)
        out.insert(out.end(), {b[2], b[1], static_cast<std::uint8_t>(b[0] & 0xF0u)});
}

// ---------------------------------------------------------------------------------------------------------------
// Seeking

double File_SmpteSt0337::Frame_Bytes() const {
    // One video frame of a burst stream: a 48 kHz pair of container words for the frame's duration.
    return Frame_Rate > 0 ? Pair_Bytes_Per_Second_Per_Bit * Container_Bits / Frame_Rate : 0;
}

// The frame rate of the bursts comes from a quick analysis of the same source, with options of its own.
bool File_SmpteSt0337::Read_Frame_Rate() {
    vosk::WideString name = Source_Name;
    if (name.empty() && Per_File_Config) name = Per_File_Config->Get_File_FileName();
    if (!Can_Reopen_Source(name)) return false;
    const std::unique_ptr<Nested_Analysis> probe = Make_Nested_Analysis();
    if (!probe) return false;
    probe->Options().Set_File_KeepInfo(true);
    probe->Options().Set_File_ParseSpeed(0);
    if (probe->Open_File(name) == 0) return false;
    Frame_Rate = probe->Get_Field_By_Name(StreamKind::Audio, 0, u"FrameRate").Parse_Float64();
    if (!(Frame_Rate > 0) || !std::isfinite(Frame_Rate)) Frame_Rate = 0;
    Frame_Rate_Read = true;
    return true;
}

std::int64_t File_SmpteSt0337::Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t) {
    if (!Frame_Rate_Read && !Read_Frame_Rate()) return 0;
    const double frame_bytes = Frame_Bytes();
    std::uint64_t offset = value;
    switch (method) {
    case 0:
        if (frame_bytes > 0)
            offset = Round_To_UInt64(std::round(static_cast<double>(value) / frame_bytes) * frame_bytes);
        break;
    case 1:
        if (Source_Size == No_Value) return -1;
        return Seek_To(0, static_cast<std::uint64_t>(static_cast<unsigned __int128>(value) * Source_Size / 10000), 0);
    case 2: {
        if (frame_bytes <= 0) return -1;
        const std::uint64_t frame = Round_To_UInt64(static_cast<double>(value) / Nanoseconds * Frame_Rate);
        Pending_Frame_Number = frame;
        offset = Round_To_UInt64(static_cast<double>(frame) * frame_bytes);
        break;
    }
    case 3:
        if (frame_bytes <= 0) return -1;
        Pending_Frame_Number = value;
        offset = Round_To_UInt64(static_cast<double>(value) * frame_bytes);
        break;
    default:
        return -1;
    }
    Jump_To_Offset(offset);
    Resync_After_Jump();
    return 1;
}

void File_SmpteSt0337::Handle_Discontinuity() {
    // The burst found after the jump is the first one at or after the target: its frame number and time follow
    // from the frame grid.
    const double frame_bytes = Frame_Bytes();
    if (Frame_Number != No_Value && frame_bytes > 0 && Goto_Offset != No_Value) {
        Frame_Number = static_cast<std::uint64_t>(std::ceil(static_cast<double>(Goto_Offset) / frame_bytes));
        Timing_Current.DTS = Timing_Current.PTS =
            Round_To_UInt64(static_cast<double>(Frame_Number) / Frame_Rate * Nanoseconds);
    }
    // Positions after a jump no longer count from the stream start.
    Burst_Aligned = false;
    if (Sub_Parser) Sub_Parser->Resync_After_Jump();
    Previous_Burst_End = No_Value;
    Frames_Without_Zero_Gap = 0;
    for (std::uint64_t& frame : Last_Ac3_Burst_Frame)
        frame = No_Value;
}

} // namespace orbicle
