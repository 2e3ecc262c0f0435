// DV error analysis: the per-buffer scan of raw DIF blocks (IEC 61834-2, SMPTE 314M).
//
// The scan walks the buffer in 80-byte DIF blocks without the element machinery and keeps the tallies of the
// current frame: video blocks concealed by the recorder (STA), audio blocks that carry an error code instead of
// samples, the subcode time code, the recording date and time, the arbitrary bits, the absolute track numbers and
// empty (null) blocks. A header block of DIF sequence 0, channel 0, FSP 1 starts a frame and closes the previous
// one (Report_Frame).
#include "parsers/dv/File_DvDif_Analysis.h"

#include <algorithm>
#include <cstring>

namespace orbicle {

namespace {

constexpr std::uint64_t No_Offset = ~std::uint64_t(0);
constexpr std::uint64_t Block_Size = 80;
constexpr std::uint64_t Sequence_Size = 150 * Block_Size; // one DIF sequence

// A BCD field with a tens part of tens_bits bits; an all-ones byte decodes to 45, 85 or 165 (no value).
inline std::uint8_t Bcd(std::uint8_t byte, unsigned tens_bits) {
    return static_cast<std::uint8_t>(((byte >> 4) & ((1u << tens_bits) - 1)) * 10 + (byte & 0x0F));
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
    // Storage reused by every frame, so that steady-state frames do not allocate.
    State.Speed_Bytes.reserve(DvDif_Speed_Bytes_Limit);
    for (auto& channel : State.Audio_Errors)
        for (auto& record : channel)
            record.Values.reserve(9); // one value per audio block of a channel's DIF sequence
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

void DvDif_Analysis::Parse_Whole_Buffer(DvDif_Scan_Buffer& buffer) {
    DvDif_Analysis_State& S = State;
    if (!S.Analysis_Enabled) return;

    // Synchronisation finds the first frame start. Once the parser is accepted every block is scanned: the
    // block-order check must not make the scan skip blocks while the analysis counts them.
    if (!Host.Is_Accepted() && !Host.Synchronize(buffer.Offset)) {
        Host.Mark_Element_Waiting();
        return;
    }

    const std::uint8_t* const data = buffer.Data;
    const std::uint64_t size = buffer.Data ? buffer.Size : 0;
    std::uint64_t offset = std::min(buffer.Offset, size);
    std::uint64_t position = buffer.File_Offset + offset; // file offset of the block
    // Block position in the frame; unsigned arithmetic as for every position relative to the frame start.
    std::uint64_t block_index = (position - static_cast<std::uint64_t>(S.Frame_Start_Offset)) / Block_Size;
    const std::uint64_t demux_end = buffer.Demux_Frame_End;

    while (size - offset >= Block_Size) {
        if (demux_end != No_Offset && buffer.Stream_Bytes_Before + offset >= demux_end) {
            buffer.Offset = offset;
            Host.Mark_Element_Waiting();
            return;
        }
        const std::uint8_t* const block = data + offset;
        switch (block[0] >> 5) {
        case 4: { // video
            ++S.Current_Arb.Histogram[block[0] & 0x0F];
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
            Scan_Audio(block, block_index);
            break;
        case 0: // header
            Scan_Header(block, position);
            block_index = (position - static_cast<std::uint64_t>(S.Frame_Start_Offset)) / Block_Size;
            break;
        case 1: // subcode
            Scan_Subcode(block, position);
            block_index = (position - static_cast<std::uint64_t>(S.Frame_Start_Offset)) / Block_Size;
            break;
        case 2: // VAUX
            Scan_Vaux(block);
            break;
        default: // reserved section types
            break;
        }
        if ((block[0] | block[1] | block[2]) == 0) ++S.Null_Block_Count;
        if (block[1] & 0x08)
            ++S.Channel1_Block_Count;
        else
            ++S.Channel0_Block_Count;
        offset += Block_Size;
        position += Block_Size;
        ++block_index;
    }

    // Before acceptance the element loop parses the same bytes afterwards (it detects and describes the stream).
    buffer.Offset = Host.Is_Accepted() ? offset : 0;
    if (buffer.File_Size != No_Offset && buffer.File_Size != 0)
        Host.Set_Progress(static_cast<float>(buffer.File_Offset) / static_cast<float>(buffer.File_Size));
    if (S.Frame_Always_Complete && S.Frame_Start_Offset != -1) Report_Frame(); // the buffer was one frame
    Dif.Previous_SCT = 4; // so that the block-order check accepts a header block next
}

void DvDif_Analysis::Scan_Header(const std::uint8_t* block, std::uint64_t position) {
    DvDif_Analysis_State& S = State;
    if ((block[0] | block[1] | block[2]) == 0) return; // null block, not a header
    if ((block[1] >> 4) != 0 || block[2] != 0) return; // only DIF sequence 0, DBN 0
    if (block[1] & 0x08) {                             // second channel
        if (S.Channel0_Block_Count == 0 && S.Channel1_Block_Count == 0) Dif.Two_Channels_Seen = true;
        return;
    }
    if (!(block[1] & 0x04)) {
        Dif.FSP_Zero_Seen = true;
        return;
    }
    // Channel 0, FSP 1: a frame starts.
    if (S.Frame_Start_Offset != -1 && !S.Frame_Always_Complete) Report_Frame();
    S.Frame_Start_Offset = static_cast<std::int64_t>(position);
    Dif.APT = block[4] & 0x07;
    Dif.DSF = (block[3] & 0x80) != 0;
    Dif.Previous_Dseq = Dif.DSF ? 11 : 9;
}

void DvDif_Analysis::Scan_Subcode(const std::uint8_t* block, std::uint64_t position) {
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
        auto sequence_index = [&] {
            return static_cast<std::int64_t>((position - static_cast<std::uint64_t>(S.Frame_Start_Offset)) /
                                             Sequence_Size);
        };
        if (value[0] != 0x7FFFFF && value[1] == value[0]) {
            if (value[0] < ((S.Track_Word >> 1) & 0x7FFFFF)) {
                const auto first = static_cast<std::uint32_t>(value[0] - sequence_index()) & 0x7FFFFF;
                S.Track_Word = (S.Track_Word & ~(0x7FFFFFu << 1)) | first << 1 | 1u << 25;
            }
            S.Track_Word |= 1u << 24;
            if (bytes[0] & 1) S.Track_Word |= 1;
        }
        if (S.Frame_Start_Offset == -1) S.Frame_Start_Offset = 0;
        const std::int64_t index = sequence_index();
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
