/*
 * Builds DV frames in memory, DIF block by DIF block, with constant audio samples and a flat grey
 * picture. A stream is made by deriving each frame's metadata from the first frame, letting a
 * callback edit it, and appending the encoded frame to one buffer. Encoding fills the new space
 * with ones, writes the blocks at computed positions, then runs the per-block hook and finally
 * zeroes the requested blocks, so later steps override earlier ones. The methods keep no state
 * between frames; the stream options and the frame index decide sample counts and track numbers.
 * Dates, times and time codes pass through shared helpers that count frames and encode BCD packs.
 */
#include "Dv_Writer.h"

#include <algorithm>
#include <cstring>

namespace trelvox_test {

namespace {

// A pack filled with this byte carries no information. Write_Frame also fills a new frame with
// 0xFF, so a pack position left unwritten reads as empty.
constexpr uint8_t Empty_Pack = 0xFF;

// Puts the tens in the high nibble and the units in the low one, 59 becoming 0x59. Hundreds are
// lost, and callers mask the result to the width of their field.
uint8_t Bcd(unsigned value) {
    return static_cast<uint8_t>(((value / 10) % 10) << 4 | (value % 10));
}

// Lowest sample count per frame of each rate (IEC 61834-4, AAUX source pack AF field).
uint32_t Minimum_Samples(uint32_t rate, bool is_50) {
    // Write_Frame subtracts this from the real count to get AF: at 48 kHz, 1920 - 1896 = 24 for 50
    // Hz and 1602 - 1580 = 22 for 60 Hz. Rates not listed use the 48 kHz figures, as in Smp_Code.
    switch (rate) {
    case 44100:
        return is_50 ? 1742 : 1452;
    case 32000:
        return is_50 ? 1264 : 1053;
    default:
        return is_50 ? 1896 : 1580;
    }
}

uint8_t Smp_Code(uint32_t rate) {
    switch (rate) {
    case 44100:
        return 1;
    case 32000:
        return 2;
    default:
        return 0;
    }
}

bool Is_Leap(unsigned year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

unsigned Days_In_Month(unsigned year, unsigned month) {
    static constexpr unsigned days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Keeps a month outside 1 to 12 from indexing beyond the table.
    if (month < 1 || month > 12) return 31;
    return month == 2 && Is_Leap(year) ? 29 : days[month - 1];
}

// Steps one day at a time, carrying into month and year, so 28 February 2023 plus one day is 1
// March. Zero days returns the date unchanged, and the time zone is kept.
Dv_Date Add_Days(Dv_Date date, uint64_t days) {
    while (days--) {
        if (++date.Day > Days_In_Month(date.Year, date.Month)) {
            date.Day = 1;
            if (++date.Month > 12) {
                date.Month = 1;
                ++date.Year;
            }
        }
    }
    return date;
}

constexpr uint64_t Day_Seconds = 86400;

// Time code <-> frame count. Drop-frame counting (SMPTE ST 12-1) skips frames 0 and 1 of every minute but
// each tenth at 30 frames per second.
uint64_t Timecode_To_Count(const Dv_Timecode& tc, unsigned fps, bool drop) {
    uint64_t minutes = uint64_t(tc.Hours) * 60 + tc.Minutes;
    uint64_t count = (minutes * 60 + tc.Seconds) * fps + tc.Frames;
    // Takes off the two skipped numbers for each minute not divisible by ten: 00:01:00;02 is 1802
    // - 2 = 1800, directly after 00:00:59;29 at 1799.
    if (drop) count -= 2 * (minutes - minutes / 10);
    return count;
}

// Inverse of Timecode_To_Count, wrapping at midnight. Drop counting is built on 30 frames per
// second, so callers must pass drop as false at 25.
Dv_Timecode Count_To_Timecode(uint64_t count, unsigned fps, bool drop) {
    if (drop) {
        constexpr uint64_t per_day = (Day_Seconds * 30) - 2 * (24 * 60 - 24 * 6);
        count %= per_day;
        // Ten minutes hold 18000 - 18 = 17982 frames: a first minute of 1800 and nine of 1798.
        // Count 1800 gives (1800 - 2) / 1798 = 1, so 2 is added and 1802 splits into 00:01:00;02.
        // The test for rest >= 2 keeps the unsigned subtraction from wrapping on the first two
        // frames.
        uint64_t tens = count / 17982, rest = count % 17982;
        count += 18 * tens + (rest >= 2 ? 2 * ((rest - 2) / 1798) : 0);
    } else {
        count %= Day_Seconds * fps;
    }
    Dv_Timecode tc;
    tc.Drop_Frame = drop;
    tc.Frames = static_cast<uint8_t>(count % fps);
    uint64_t seconds = count / fps;
    tc.Seconds = static_cast<uint8_t>(seconds % 60);
    tc.Minutes = static_cast<uint8_t>(seconds / 60 % 60);
    tc.Hours = static_cast<uint8_t>(seconds / 3600 % 24);
    return tc;
}

} // namespace

std::array<uint8_t, 5> Dv_Timecode_Pack(const Dv_Timecode& tc) {
    // IEC 61834-4 time code pack: CF and the flag bits other than DP written as 0.
    return {0x13, static_cast<uint8_t>((tc.Drop_Frame ? 0x40 : 0x00) | (Bcd(tc.Frames) & 0x3F)),
            static_cast<uint8_t>(Bcd(tc.Seconds) & 0x7F), static_cast<uint8_t>(Bcd(tc.Minutes) & 0x7F),
            static_cast<uint8_t>(Bcd(tc.Hours) & 0x3F)};
}

std::array<uint8_t, 5> Dv_Date_Pack(uint8_t type, const Dv_Date& date) {
    // Unused high bits are written as ones, so day 15 becomes 0xD5 and March 0xE3. The year keeps
    // two digits, 2024 giving 0x24, and the time zone byte is written as it stands. The type
    // differs by area: 0x62 in subcode and VAUX, 0x52 in audio.
    return {type, date.Time_Zone, static_cast<uint8_t>(0xC0 | (Bcd(date.Day) & 0x3F)),
            static_cast<uint8_t>(0xE0 | (Bcd(date.Month) & 0x1F)), Bcd(date.Year % 100)};
}

std::array<uint8_t, 5> Dv_Time_Pack(uint8_t type, const Dv_Time& time) {
    // 0xFF means that no frame number is known and must bypass BCD, which would turn it into 0xD5,
    // a valid-looking frame 15.
    uint8_t frames = time.Frames == 0xFF ? 0xFF : static_cast<uint8_t>(0xC0 | (Bcd(time.Frames) & 0x3F));
    return {type, frames, static_cast<uint8_t>(0x80 | (Bcd(time.Seconds) & 0x7F)),
            static_cast<uint8_t>(0x80 | (Bcd(time.Minutes) & 0x7F)),
            static_cast<uint8_t>(0xC0 | (Bcd(time.Hours) & 0x3F))};
}

Dv_Writer::Dv_Writer(const Dv_Stream_Options& options) : Stream(options) {}

unsigned Dv_Writer::Channel_Count() const {
    switch (Stream.Rate) {
    case Dv_Rate::Rate_50:
        return 2;
    case Dv_Rate::Rate_100:
        return 4;
    default:
        return 1;
    }
}

unsigned Dv_Writer::Sequences_Per_Channel() const {
    return Stream.System == Dv_System::System_625_50 ? 12 : 10;
}

// 120000 bytes per channel for 525/60 with its 10 sequences, and 144000 for 625/50 with 12.
size_t Dv_Writer::Frame_Size() const {
    return Sequence_Size * Sequences_Per_Channel() * Channel_Count();
}

uint32_t Dv_Writer::Audio_Samples_In_Frame(uint64_t frame_index) const {
    uint32_t rate = Stream.Sampling_Rate;
    if (Stream.System == Dv_System::System_625_50) return rate / 25;
    // 48 kHz at 30000/1001: the five-frame sequence of IEC 61834-2 (8008 samples).
    if (rate == 48000) return frame_index % 5 == 0 ? 1600 : 1602;
    // Subtracting two rounded-down running totals keeps the rounding from building up. At 44.1 kHz
    // the first three frames get 1471, 1471 and 1472 samples.
    auto at = [rate](uint64_t n) { return n * rate * 1001 / 30000; };
    return static_cast<uint32_t>(at(frame_index + 1) - at(frame_index));
}

size_t Dv_Writer::Block_Index(Dv_Section section, const Dv_Block_Key& key) const {
    // Blocks are ordered by channel, then sequence, then place in the sequence. Channel 1,
    // sequence 2 of a 525/60 stream starts at block (10 + 2) x 150 = 1800.
    size_t base = (size_t(key.Channel) * Sequences_Per_Channel() + key.Dseq) * Blocks_Per_Sequence;
    switch (section) {
    case Dv_Section::Header:
        return base;
    case Dv_Section::Subcode:
        return base + 1 + key.Dbn;
    case Dv_Section::Vaux:
        return base + 3 + key.Dbn;
    case Dv_Section::Audio:
        return base + 6 + size_t(key.Dbn) * 16;
    case Dv_Section::Video:
        // After the six leading blocks, the sequence repeats groups of 16, one audio block and 15
        // video blocks. Video block 17 is in group 1 at place 2, so it lands at base + 6 + 16 + 1
        // + 2 = base + 25.
        return base + 6 + size_t(key.Dbn / 15) * 16 + 1 + key.Dbn % 15;
    }
    return base;
}

// Appends one frame to the buffer and leaves earlier content alone. The index affects only audio
// sample counts and track numbers; time codes and dates come from the frame as given.
void Dv_Writer::Write_Frame(std::vector<uint8_t>& out, const Dv_Frame& frame, uint64_t frame_index) const {
    const bool is_50 = Stream.System == Dv_System::System_625_50;
    const unsigned sequences = Sequences_Per_Channel();
    const unsigned channels = Channel_Count();
    const uint8_t default_ap = Stream.Rate == Dv_Rate::Rate_25 ? 0 : 1;
    // The three area values fall back to this one, so overriding Apt alone changes all four, while
    // an explicit Ap1, Ap2 or Ap3 wins for its own area.
    const uint8_t apt = Stream.Apt.value_or(default_ap) & 7;
    const uint8_t ap1 = Stream.Ap1.value_or(apt) & 7;
    const uint8_t ap2 = Stream.Ap2.value_or(apt) & 7;
    const uint8_t ap3 = Stream.Ap3.value_or(apt) & 7;
    const uint8_t video_stype = Stream.Video_Stype.value_or(Stream.Rate == Dv_Rate::Rate_25   ? 0
                                                            : Stream.Rate == Dv_Rate::Rate_50 ? 4
                                                                                              : 20);
    const uint8_t audio_stype = Stream.Audio_Stype.value_or(Stream.Rate == Dv_Rate::Rate_25   ? 0
                                                            : Stream.Rate == Dv_Rate::Rate_50 ? 2
                                                                                              : 3);
    const uint8_t smp = Smp_Code(Stream.Sampling_Rate);
    // Any depth other than 12 is written as 16-bit samples.
    const uint8_t qu = Stream.Bit_Depth == 12 ? 1 : 0;
    const uint32_t samples = Audio_Samples_In_Frame(frame_index);
    const uint32_t minimum = Minimum_Samples(Stream.Sampling_Rate, is_50);
    // The comparison keeps a count below the minimum from wrapping to a huge unsigned value; the
    // mask fits the result to the 6-bit field.
    const uint8_t af = static_cast<uint8_t>((samples > minimum ? samples - minimum : 0) & 0x3F);

    const std::array<uint8_t, 5> empty = {Empty_Pack, Empty_Pack, Empty_Pack, Empty_Pack, Empty_Pack};
    auto timecode = frame.Timecode ? Dv_Timecode_Pack(*frame.Timecode) : empty;

    const size_t start = out.size();
    out.resize(start + Frame_Size(), 0xFF);
    // Taken after the resize, which may move the buffer. Nothing may grow the vector while this
    // pointer is in use.
    uint8_t* base = out.data() + start;

    auto put = [](uint8_t* at, const std::array<uint8_t, 5>& pack) { std::memcpy(at, pack.data(), pack.size()); };

    for (unsigned channel = 0; channel < channels; ++channel) {
        // The two bits together identify the channel: 0 to 3 give FSC/FSP of 0/1, 1/1, 0/0 and
        // 1/0.
        const uint8_t fsc = channel & 1;
        const uint8_t fsp = channel < 2 ? 1 : 0;
        for (unsigned dseq = 0; dseq < sequences; ++dseq) {
            // Numbers run on without gaps over sequences, channels and frames. With one channel
            // and 10 sequences, frame 1 starts at First_Track + 10.
            const uint64_t track = uint64_t(Stream.First_Track) + frame_index * sequences * channels +
                                   uint64_t(channel) * sequences + dseq;
            // Writes the three ID bytes and returns the start of the block, so callers fill in
            // from byte 3. The first header block of a frame starts with 1F 07 00.
            auto block_at = [&](Dv_Section section, uint8_t dbn, uint8_t arb) {
                Dv_Block_Key key{static_cast<uint8_t>(channel), static_cast<uint8_t>(dseq), dbn};
                uint8_t* b = base + Block_Index(section, key) * Block_Size;
                // ID (IEC 61834-2): SCT, reserved bit 1, arbitrary bits; Dseq, FSC, FSP, two reserved bits 1; DBN.
                b[0] = static_cast<uint8_t>(uint8_t(section) << 5 | 0x10 | (arb & 0x0F));
                b[1] = static_cast<uint8_t>(dseq << 4 | fsc << 3 | fsp << 2 | 0x03);
                b[2] = dbn;
                return b;
            };

            // Header block.
            uint8_t* h = block_at(Dv_Section::Header, 0, 0xF);
            h[3] = static_cast<uint8_t>((is_50 ? 0x80 : 0x00) | 0x3F);
            h[4] = static_cast<uint8_t>(0xF8 | apt);
            h[5] = static_cast<uint8_t>((Stream.Tf1 ? 0x80 : 0x00) | 0x78 | ap1);
            h[6] = static_cast<uint8_t>((Stream.Tf2 ? 0x80 : 0x00) | 0x78 | ap2);
            h[7] = static_cast<uint8_t>((Stream.Tf3 ? 0x80 : 0x00) | 0x78 | ap3);

            // Subcode blocks: six SSYBs each (ID0, ID1, reserved, pack). The absolute track number is spread
            // over the ABST/BF bytes of SSYBs 0-2 (low 7 bits with the blank flag, middle 8, high 8) and
            // repeated in SSYBs 3-5.
            const uint8_t fr = dseq < sequences / 2 ? 1 : 0;
            // Track 1000 is split into 104, 7 and 0, which gives the bytes D1 07 00. The three
            // bytes hold 23 bits, and higher bits of the number are dropped.
            const uint8_t abst[3] = {static_cast<uint8_t>((track & 0x7F) << 1 | 1),
                                     static_cast<uint8_t>((track >> 7) & 0xFF),
                                     static_cast<uint8_t>((track >> 15) & 0xFF)};
            for (uint8_t j = 0; j < 2; ++j) {
                uint8_t* s = block_at(Dv_Section::Subcode, j, 0xF);
                for (unsigned k = 0; k < 6; ++k) {
                    uint8_t* ssyb = s + 3 + 8 * k;
                    uint8_t ab = Stream.Track_Numbers ? abst[k % 3] : 0xFF;
                    // AP3 goes into the first SSYB of both blocks and APT into the last SSYB of
                    // the second; the others carry 7.
                    uint8_t app = k == 0 ? ap3 : (j == 1 && k == 5) ? apt : 0x7;
                    // The track byte straddles two ID bytes, its high nibble ending the first and
                    // its low nibble opening the second. The low nibble of the second is the SSYB
                    // number, 0 to 11 over the two blocks.
                    ssyb[0] = static_cast<uint8_t>(fr << 7 | app << 4 | ab >> 4);
                    ssyb[1] = static_cast<uint8_t>((ab & 0x0F) << 4 | (j * 6 + k));
                    ssyb[2] = 0xFF;
                    switch (k % 3) {
                    case 0:
                        put(ssyb + 3, timecode);
                        break;
                    case 1:
                        put(ssyb + 3, frame.Recorded_Date ? Dv_Date_Pack(0x62, *frame.Recorded_Date) : empty);
                        break;
                    default:
                        put(ssyb + 3, frame.Recorded_Time ? Dv_Time_Pack(0x63, *frame.Recorded_Time) : empty);
                        break;
                    }
                }
            }

            // VAUX blocks: 45 pack positions per DIF sequence. The main packs (source, source control,
            // recording date and time) sit at positions 39-42 in even and 0-3 in odd sequences (IEC 61834-4);
            // the closed-caption pack at 43 of the first sequence. Every block keeps an empty pack and ends
            // with two bytes of all ones.
            uint8_t* vaux[3];
            for (uint8_t j = 0; j < 3; ++j)
                vaux[j] = block_at(Dv_Section::Vaux, j, 0xF);
            auto vaux_pack = [&](unsigned position, const std::array<uint8_t, 5>& pack) {
                // A block holds 15 packs of 5 bytes after its ID. Position 39 is slot 9 of the
                // third block, byte 3 + 45 = 48.
                put(vaux[position / 15] + 3 + 5 * (position % 15), pack);
            };
            const unsigned main = dseq % 2 == 0 ? 39 : 0;
            // Source: TVCH, B/W, EN and CLF all ones; SRC 3; 50/60; STYPE; TUN/VISC all ones.
            vaux_pack(main, {0x60, 0xFF, 0xFF,
                             static_cast<uint8_t>(0xC0 | (is_50 ? 0x20 : 0x00) | (video_stype & 0x1F)), 0xFF});
            // Source control: copy free, no information on input and compression; REC S 1, original recording,
            // DISP; FF, FS, FC 1, IL, SF 1, SC 1, BCS 0; GEN all ones.
            vaux_pack(main + 1,
                      {0x61, 0x3F, static_cast<uint8_t>(0xC8 | (Stream.Disp & 7)),
                       static_cast<uint8_t>((Stream.Frame_Field ? 0x80 : 0) | (Stream.First_Field_Is_1 ? 0x40 : 0) |
                                            (Stream.Interlaced ? 0x10 : 0) | 0x2C),
                       0xFF});
            // Without a date or time the position keeps the 0xFF fill and so reads as an empty
            // pack.
            if (frame.Recorded_Date) vaux_pack(main + 2, Dv_Date_Pack(0x62, *frame.Recorded_Date));
            if (frame.Recorded_Time) vaux_pack(main + 3, Dv_Time_Pack(0x63, *frame.Recorded_Time));
            if (frame.Caption && channel == 0 && dseq == 0) {
                const auto& cc = *frame.Caption;
                vaux_pack(43, {0x65, cc[0], cc[1], cc[2], cc[3]});
            }

            // Audio blocks, each followed by 15 video blocks. AAUX main packs: blocks 3-6 of even sequences,
            // 0-3 of odd ones (IEC 61834-4).
            const unsigned aaux_first = dseq % 2 == 0 ? 3 : 0;
            // By default the two halves of the sequences carry different audio modes; an explicit
            // Audio_Mode applies to both halves.
            const uint8_t audio_mode = Stream.Audio_Mode.value_or(dseq < sequences / 2 ? 0 : 1);
            const bool sound_here = channel < Stream.Audio_Channels.value_or(channels);
            for (uint8_t a = 0; a < 9; ++a) {
                uint8_t* b = block_at(Dv_Section::Audio, a, 0xF);
                // Channels beyond Audio_Channels keep their block IDs, but packs and samples
                // become all ones, and sample overrides for them have no effect.
                if (!sound_here) {
                    std::memset(b + 3, 0xFF, Block_Size - 3);
                    continue;
                }
                std::array<uint8_t, 5> pack = empty;
                // Turning Audio off removes only the AAUX packs; the sample bytes below are still
                // written.
                if (Stream.Audio && a >= aaux_first && a < aaux_first + 4) {
                    switch (a - aaux_first) {
                    case 0: // source: LF, AF; SM, CHN, PA (0: a pair), AM; ML, 50/60, STYPE; EF, TC, SMP, QU
                        pack = {0x50, static_cast<uint8_t>((Stream.Lf_Bit ? 0x80 : 0) | 0x40 | af),
                                static_cast<uint8_t>((qu == 1 && smp == 2 ? 0x20 : 0x00) | (audio_mode & 0x0F)),
                                static_cast<uint8_t>(0xC0 | (is_50 ? 0x20 : 0) | (audio_stype & 0x1F)),
                                static_cast<uint8_t>(0x80 | smp << 3 | qu)};
                        break;
                    case 1: // source control: REC ST / REC END 0 mark a start or an end point
                        // The two bits are active low: a start alone gives 0x7F, an end alone
                        // 0xBF, and neither gives 0xFF.
                        pack = {0x51, 0x3C,
                                static_cast<uint8_t>((frame.Rec_Start ? 0 : 0x80) | (frame.Rec_End ? 0 : 0x40) | 0x3F),
                                0xA0, 0xFF};
                        break;
                    case 2:
                        if (frame.Recorded_Date) pack = Dv_Date_Pack(0x52, *frame.Recorded_Date);
                        break;
                    default:
                        if (frame.Recorded_Time) pack = Dv_Time_Pack(0x53, *frame.Recorded_Time);
                        break;
                    }
                }
                put(b + 3, pack);
                Dv_Block_Key key{static_cast<uint8_t>(channel), static_cast<uint8_t>(dseq), a};
                // A value set for this very block replaces the frame-wide one. It fills the whole
                // block, so sample shuffling does not change what is heard within it.
                auto found = frame.Audio_Sample_At.find(key);
                const uint16_t value = found != frame.Audio_Sample_At.end() ? found->second : frame.Audio_Sample;
                if (qu == 1) {
                    // Two 12-bit samples in three bytes: high bytes of both, then both low nibbles (IEC 61834-2).
                    const uint8_t hi = static_cast<uint8_t>((value >> 4) & 0xFF);
                    const uint8_t lo = static_cast<uint8_t>((value & 0x0F) << 4 | (value & 0x0F));
                    // The 72 data bytes take 24 groups of three, 48 samples. Value 0x123 is
                    // written as 12 12 33; bits above the twelfth are dropped.
                    for (size_t i = 8; i + 2 < Block_Size; i += 3) {
                        b[i] = hi;
                        b[i + 1] = hi;
                        b[i + 2] = lo;
                    }
                } else {
                    // The same 72 bytes hold 36 samples here, high byte first.
                    for (size_t i = 8; i + 1 < Block_Size; i += 2) {
                        b[i] = static_cast<uint8_t>(value >> 8);
                        b[i + 1] = static_cast<uint8_t>(value & 0xFF);
                    }
                }
            }

            for (uint8_t v = 0; v < 135; ++v) {
                Dv_Block_Key key{static_cast<uint8_t>(channel), static_cast<uint8_t>(dseq), v};
                auto arb = frame.Arbitrary_Bits_At.find(key);
                auto sta = frame.Sta_At.find(key);
                uint8_t* b = block_at(Dv_Section::Video, v,
                                      arb != frame.Arbitrary_Bits_At.end() ? arb->second : frame.Arbitrary_Bits);
                // STA takes the high nibble and the low nibble stays 0. As with the arbitrary
                // bits, an entry for this block wins over the frame-wide value.
                b[3] = static_cast<uint8_t>(((sta != frame.Sta_At.end() ? sta->second : frame.Sta) & 0x0F) << 4);
                // Macroblock of four luminance DCT blocks of 14 bytes and two chrominance blocks of 10: each a
                // zero DC (mid grey), mode 0, class 0 and an end-of-block code, then zero bits.
                std::memset(b + 4, 0, Block_Size - 4);
                // DCT blocks start at bytes 4, 18, 32, 46, 60 and 70, and the last ends at 80. The
                // 9-bit DC, mode bit, 2-bit class and code 0110 make exactly 00 06, so only the
                // second byte needs writing.
                size_t at = 4;
                for (unsigned d = 0; d < 6; ++d) {
                    b[at + 1] = 0x06;
                    at += d < 4 ? 14 : 10;
                }
            }
        }
    }

    // Runs only after all blocks are complete, so a hook sees finished data and its changes are
    // not overwritten by the encoding above.
    if (frame.Block_Hook) {
        for (unsigned channel = 0; channel < channels; ++channel)
            for (unsigned dseq = 0; dseq < sequences; ++dseq)
                for (size_t i = 0; i < Blocks_Per_Sequence; ++i) {
                    const size_t index = (size_t(channel) * sequences + dseq) * Blocks_Per_Sequence + i;
                    uint8_t* b = base + index * Block_Size;
                    // Section and number are read back from the ID bytes, while channel, sequence
                    // and index come from the position. A hook that rewrites the ID of a later
                    // block thereby changes how that block is described when its turn comes.
                    uint8_t dbn = b[2];
                    Dv_Section section = static_cast<Dv_Section>(b[0] >> 5);
                    Dv_Block_Ref ref{section, {static_cast<uint8_t>(channel), static_cast<uint8_t>(dseq), dbn}, index};
                    frame.Block_Hook(ref, b);
                }
    }

    // Zeroes the whole block including its ID, and comes last so that it also wipes hook edits.
    // Indexes outside the frame are ignored.
    for (size_t index : frame.Null_Blocks)
        if (index < Blocks_Per_Frame()) std::memset(base + index * Block_Size, 0, Block_Size);
}

std::vector<uint8_t> Dv_Writer::Make_Frame(const Dv_Frame& frame, uint64_t frame_index) const {
    std::vector<uint8_t> out;
    Write_Frame(out, frame, frame_index);
    return out;
}

Dv_Timecode Dv_Writer::Next_Timecode(const Dv_Timecode& tc) const {
    const bool is_50 = Stream.System == Dv_System::System_625_50;
    const unsigned fps = is_50 ? 25 : 30;
    const bool drop = tc.Drop_Frame && !is_50;
    // Counting up and converting back handles all carries: 00:00:59;29 is followed by 00:01:00;02,
    // and the last frame of the day by zero.
    Dv_Timecode next = Count_To_Timecode(Timecode_To_Count(tc, fps, drop) + 1, fps, drop);
    // At 25 frames per second the flag does not affect counting, but it is still carried over from
    // the input.
    next.Drop_Frame = tc.Drop_Frame;
    return next;
}

Dv_Frame Dv_Writer::Frame_At(const Dv_Frame& first, uint64_t frame_index) const {
    // The copy carries everything over, including recording start and end marks, captions, the
    // hook, block overrides and null blocks. Whoever wants these on one frame only has to clear
    // them on the others.
    Dv_Frame frame = first;
    // Frame 0 is the caller's frame exactly as given, without normalising its fields.
    if (frame_index == 0) return frame;
    const bool is_50 = Stream.System == Dv_System::System_625_50;
    const unsigned fps = is_50 ? 25 : 30;
    // Frames of the time code's count (and of the recording's clock) elapsed.
    const uint64_t steps = Stream.Timecode_Frame_Pairs ? frame_index / 2 : frame_index;

    if (first.Timecode) {
        const bool drop = first.Timecode->Drop_Frame && !is_50;
        frame.Timecode = Count_To_Timecode(Timecode_To_Count(*first.Timecode, fps, drop) + steps, fps, drop);
        frame.Timecode->Drop_Frame = first.Timecode->Drop_Frame;
    }

    if (first.Recorded_Time) {
        const Dv_Time& t = *first.Recorded_Time;
        uint64_t days = 0;
        Dv_Time next = t;
        const uint64_t seconds = uint64_t(t.Hours) * 3600 + uint64_t(t.Minutes) * 60 + t.Seconds;
        uint64_t total;
        if (t.Frames != 0xFF) {
            // A clock with frame numbers advances at the nominal 25 or 30 per second, without drop
            // counting.
            const uint64_t frames = seconds * fps + t.Frames + steps;
            next.Frames = static_cast<uint8_t>(frames % fps);
            total = frames / fps;
        } else {
            // Without frame numbers the clock follows real elapsed time: at 30000/1001, step 29 is
            // still second 0 and step 30 gives 30030 / 30000 = 1.
            total = seconds + (is_50 ? steps / 25 : steps * 1001 / 30000);
        }
        days = total / Day_Seconds;
        total %= Day_Seconds;
        next.Hours = static_cast<uint8_t>(total / 3600);
        next.Minutes = static_cast<uint8_t>(total / 60 % 60);
        next.Seconds = static_cast<uint8_t>(total % 60);
        frame.Recorded_Time = next;
        // The date moves only when the recorded time passes midnight; a date without a time stays
        // fixed.
        if (first.Recorded_Date && days) frame.Recorded_Date = Add_Days(*first.Recorded_Date, days);
    }

    // 0xF is kept on all frames. Other values cycle through 0 to 11: starting at 10, frame 2 gets
    // 0.
    if (first.Arbitrary_Bits != 0xF)
        frame.Arbitrary_Bits = static_cast<uint8_t>((first.Arbitrary_Bits + frame_index) % 12);
    return frame;
}

std::vector<uint8_t> Dv_Writer::Make_Stream(const Dv_Frame& first, uint64_t count,
                                            const std::function<void(uint64_t, Dv_Frame&)>& edit) const {
    std::vector<uint8_t> out;
    out.reserve(Frame_Size() * count);
    for (uint64_t n = 0; n < count; ++n) {
        Dv_Frame frame = Frame_At(first, n);
        // The edit sees a fresh frame derived from the first, so its changes apply to frame n
        // alone and do not carry into the next one.
        if (edit) edit(n, frame);
        Write_Frame(out, frame, n);
    }
    return out;
}

} // namespace trelvox_test
