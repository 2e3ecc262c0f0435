// DV error analysis: the report of one frame. Evaluates the tallies of the scan, decides the continuity marks
// (time code, recorded date and time, arbitrary bits, absolute track numbers) and the error columns, builds the
// frame's tab-separated row, updates the whole-stream counters and ranges, sends the three event records and
// resets the per-frame state.
#include "parsers/dv/DvDif_Text.h"
#include "parsers/dv/File_DvDif_Analysis.h"
#include "parsers/shared/DvDif_Events.h"

#include <algorithm>
#include <cstring>

namespace orbicle {

using namespace dvdif;

namespace {

// These are bits that Report_Frame collects in marks, not the levels themselves. Several can be
// set in one frame; the level is chosen at the end, with the bit for 3 winning over 5 and 5 over
// 9, and no bit at all giving 10.
constexpr unsigned Mark_Level_3 = 1;
constexpr unsigned Mark_Level_5 = 2;
constexpr unsigned Mark_Level_9 = 4;

// Lies outside the range Track_Value can return (-32768 to 0x7F7FFF), so it cannot be mistaken for
// a track number read from a word.
constexpr std::int32_t No_Track = 0xFFFFFF;

// The track number held in bits 1-23 of a track word; values whose bits 16-23 are all ones are negative.
std::int64_t Track_Value(std::uint32_t word) {
    // The word End_Frame resets to, 0x00FFFFFE, gives 0x7FFFFF here and, after the subtraction
    // below, reads as track -1.
    std::int64_t value = (word >> 1) & 0x7FFFFF;
    // This is no plain sign extension: only values from 0x7F8000 up turn negative (-32768 to -1),
    // while 0x400000 stays positive although its top bit is set.
    if (((word >> 16) & 0xFF) == 0xFF) value -= 0x800000;
    return value;
}

// Replaces bits 1-23 and keeps bit 0 and the flag bits 24-31, so the paired, discontinuity and
// repeated flags survive a change of number. A negative value is cut to 23 bits: -1 is stored as
// 0x7FFFFF and Track_Value gives -1 back.
std::uint32_t With_Track_Value(std::uint32_t word, std::int64_t value) {
    return (word & ~(0x7FFFFFu << 1)) | (static_cast<std::uint32_t>(value) & 0x7FFFFF) << 1;
}

// Packs date and time into one number whose order is the order in time, most significant part
// first. The result is only good for comparing; the frame field is left out, so two frames of the
// same second have equal keys.
std::uint64_t Date_Time_Key(const DvDif_Recorded_Date& date, const DvDif_Recorded_Time& time) {
    return ((((std::uint64_t(date.Year) * 16 + date.Month) * 256 + date.Day) * 256 + time.Hours) * 256 + time.Minutes) *
               256 +
           time.Seconds;
}

} // namespace

bool DvDif_Analysis::Frame_Is_525_60() const {
    // A signal type of 255 means that none is known; the DSF bit then decides instead of the
    // system flag.
    return Dif.Video_STYPE == 255 ? !Dif.DSF : !Dif.System_Is_50;
}

// Start time in nanoseconds after the given numbers of frames of each system; separate counts keep
// the time right when a stream changes system. A 525/60 frame lasts 100100000/3 ns, a 625/50 frame
// 40000000 ns. Multiplying before dividing keeps the rounding from adding up: three 525/60 frames
// give exactly 100100000.
std::int64_t DvDif_Analysis::Frame_Time(std::uint64_t count_525_60, std::uint64_t count_625_50) const {
    return static_cast<std::int64_t>(count_525_60 * 100100000 / 3 + count_625_50 * 40000000);
}

// The duration is the distance to the next frame's start and not a constant, so frames join
// without gaps: the first three 525/60 frames last 33366666, 33366667 and 33366667 ns. It must run
// before End_Frame, which advances the counters.
void DvDif_Analysis::Set_Frame_Times() {
    const DvDif_Analysis_State& S = State;
    const std::int64_t time = Frame_Time(S.Frame_Count_525_60, S.Frame_Count_625_50);
    // The choice of counter has to match the one End_Frame increments; otherwise the end of this
    // frame would differ from the start of the next.
    const std::int64_t next = Dif.System_Is_50 ? Frame_Time(S.Frame_Count_525_60, S.Frame_Count_625_50 + 1)
                                               : Frame_Time(S.Frame_Count_525_60 + 1, S.Frame_Count_625_50);
    Host.Set_Frame_Times(time, next - time);
}

// Describes the stream as the current frame shows it. Report_Frame calls it only after it has
// settled the audio channel mask and Two_Channels_Seen, since both the picture format and the
// audio layout are read from them.
void DvDif_Analysis::Send_Stream_Info() {
    DvDif_Analysis_State& S = State;
    DvDif_Stream_Info_Event record;
    Host.Init_Event_Record(&record, Event_Code_DvDif_Stream_Info, sizeof record);
    record.Header.Stream_Offset = static_cast<std::uint64_t>(S.Frame_Start_Offset);
    record.Header.Frame_Number = S.Analysis_Frame_Number;

    const std::uint8_t stype = Dif.Video_STYPE;
    const bool two = Dif.Two_Channels_Seen;
    const bool is_50 = Dif.System_Is_50;
    switch (stype) {
    case 0:
    case 4:
        record.Width = 720;
        record.Height = is_50 ? 576 : 480;
        break;
    case 20:
    case 21:
        record.Width = is_50 ? 1440 : 1280;
        record.Height = stype == 20 ? 1080 : 1035;
        break;
    case 24:
        record.Width = 960;
        record.Height = 720;
        break;
    default:
        // With an unlisted signal type and two channels the size is not determined, and 0 is
        // reported instead of a guess.
        record.Width = two ? 0 : 720;
        record.Height = two ? 0 : (is_50 ? 576 : 480);
        break;
    }
    if (stype == 255)
        record.Chroma_Subsampling = -1;
    else if (two)
        record.Chroma_Subsampling = 2; // 4:2:2
    else if (!is_50)
        record.Chroma_Subsampling = stype == 0 ? 0 : -1; // 4:1:1
    else if (stype == 0 || stype == 1)
        record.Chroma_Subsampling = Dif.APT == 0 ? 1 : 0; // IEC 61834 4:2:0, SMPTE 314M 4:1:1
    else
        record.Chroma_Subsampling = -1;
    record.Reserved1 = -1;

    // Both stay false when the DISP value is not listed, which gives the ratio 0:0, meaning
    // unknown.
    bool wide = false;
    bool narrow = false;
    switch (Dif.DISP) {
    case 0:
    case 4:
        narrow = true;
        break;
    case 1:
    case 2:
        wide = true;
        break;
    case 7: // the subcode application ID tells (SMPTE 314M)
        // End_Frame sets AP3 back to 255 after each frame, so a frame in which no application ID
        // was read matches neither list and reports 0:0.
        wide = Dif.AP3 == 0 || Dif.AP3 == 4;
        narrow = Dif.AP3 == 1 || Dif.AP3 == 2;
        break;
    default:
        break;
    }
    record.Aspect_Ratio_Numerator = wide ? 16 : narrow ? 4 : 0;
    record.Aspect_Ratio_Denominator = wide ? 9 : narrow ? 3 : 0;

    if (stype != 255) {
        record.Frame_Rate_Numerator = is_50 ? 25 : 30000;
        // The 720-line type runs at twice the rate: 50/1 or 60000/1001.
        if (stype == 24) record.Frame_Rate_Numerator *= 2;
        record.Frame_Rate_Denominator = is_50 ? 1 : 1001;
    }

    if (S.Audio_Channel_Mask != 0) {
        static constexpr std::uint32_t Rates[3] = {48000, 44100, 32000};
        // A sampling code past the table gives 0, and the next line then marks the rate as absent.
        record.Audio_Sampling_Rate = S.Audio_SMP < 3 ? Rates[S.Audio_SMP] : 0;
        record.Audio_Rate_Present = record.Audio_Sampling_Rate != 0;
        const auto channels = static_cast<std::uint32_t>(__builtin_popcount(S.Audio_Channel_Mask));
        // Report_Frame sets two mask bits per DIF channel. A mask of 3 therefore means 2 audio
        // channels at 16 bits (QU 0) and 4 at 12 bits (QU 1); other quantizations report 0.
        record.Audio_Channels = S.Audio_QU == 0 ? channels : S.Audio_QU == 1 ? 2 * channels : 0;
        record.Audio_Bits_Per_Sample = S.Audio_QU == 0 ? 16 : S.Audio_QU == 1 ? 12 : 0;
    }
    record.Closed_Captions = S.Caption_Flags & 1;

    Host.Send_Event(&record, sizeof record, true);
    // Bit 0 is reported once and then dropped. Bit 1 must stay, because the frame counts record
    // sent later in Report_Frame still reads it.
    S.Caption_Flags &= ~1u;
}

// Starts the first range at the first frame that has a time code, recorded date or recorded time;
// it does nothing afterwards. The start time is provisionally the absolute time, which
// Give_First_Range_Text replaces when this same frame also has a recorded time.
void DvDif_Analysis::Open_Ranges_If_Empty(const vosk::WideString& absolute_time) {
    DvDif_Analysis_State& S = State;
    if (!S.Discontinuity_Ranges.empty()) return;
    Discontinuity_Range& range = S.Discontinuity_Ranges.emplace_back();
    range.Start_Frame = S.Analysis_Frame_Number;
    range.Start_Time_Text = absolute_time;
}

// Writes one text of the first range, but only while that range is the sole one and was opened by
// the current frame. A value that first turns up in a later frame is not filled in, so the texts
// of a range all describe its first frame.
void DvDif_Analysis::Give_First_Range_Text(Range_Text Discontinuity_Range::*field, const vosk::WideString& text) {
    DvDif_Analysis_State& S = State;
    if (S.Discontinuity_Ranges.size() == 1 && S.Discontinuity_Ranges[0].Start_Frame == S.Analysis_Frame_Number)
        S.Discontinuity_Ranges[0].*field = text;
}

// Picks the frame's absolute track number from the votes, compares it with the previous frame and
// stores the result and its flags in Track_Word. It reads Two_Channels_Seen, so the channel
// decision must come first, and it must run once per frame because it also moves the previous
// values on.
void DvDif_Analysis::Evaluate_Tracks() {
    DvDif_Analysis_State& S = State;
    DvDif_Track_Tally& tally = S.Track_Tally;
    const std::int64_t n = Dif.DSF ? 12 : 10; // tracks per frame and channel (IEC 61834-2)
    const bool two = Dif.Two_Channels_Seen;

    // The list with fewer distinct candidates is used, as it has less disagreement; on a tie the
    // first one is taken. An empty list counts as the shorter one, and Track_Word then keeps its
    // number.
    const auto& list =
        tally.Candidates[1].size() < tally.Candidates[0].size() ? tally.Candidates[1] : tally.Candidates[0];
    std::int64_t last = No_Track;
    if (!list.empty()) {
        // Sorting works on a copy, heaviest first. Equal weights are ordered by the lower value,
        // so the winner does not depend on the order in which votes arrived.
        Sorted_Candidates.assign(list.begin(), list.end());
        std::sort(Sorted_Candidates.begin(), Sorted_Candidates.end(),
                  [](const DvDif_Track_Candidate& a, const DvDif_Track_Candidate& b) {
                      return a.Weight != b.Weight ? a.Weight > b.Weight : a.Value < b.Value;
                  });
        std::int64_t winner = Sorted_Candidates[0].Value;
        const auto& seen = tally.Seen_Tracks;
        // With several candidates the winner is moved up to the nearest track really seen, and
        // last becomes the highest seen track within reach. The binary searches need Seen_Tracks
        // in ascending order. Example with n = 10, one channel, winner 100 and seen tracks 98,
        // 102, 109, 125: the winner becomes 102, the limit 122 and last 109.
        if (list.size() >= 2 && !seen.empty()) {
            auto at_or_above = std::lower_bound(seen.begin(), seen.end(), winner);
            if (at_or_above != seen.end()) winner = *at_or_above;
            const std::int64_t limit = winner + n * (two ? 4 : 2);
            auto below = std::lower_bound(seen.begin(), seen.end(), limit);
            // When no seen track lies below the limit, last stays No_Track, as it does when there
            // was only one candidate.
            if (below != seen.begin()) last = *(below - 1);
        }
        S.Track_Word = With_Track_Value(S.Track_Word, winner);
    }

    // Numbers are compared only when both this frame's and the previous frame's word carry this
    // bit. The reset value 0x00FFFFFE has it clear, so a frame without a usable number gets
    // neither flag.
    const std::uint32_t paired = 1u << 25;
    if ((S.Track_Word & paired) && (S.Previous_Track_Word & paired)) {
        const std::int64_t current = Track_Value(S.Track_Word);
        const std::int64_t previous = Track_Value(S.Previous_Track_Word);
        if (current == previous)
            S.Track_Word |= 1u << 31; // repeated
        else if (current < previous || current >= previous + n * (two ? 4 : 2)) {
            // A number out of the near range is still accepted when it follows the last track seen
            // in the previous frame. With n = 10, one channel, previous 100 and last 112: 101 to
            // 119 pass at once, 122 passes here, and 123 is marked.
            if (S.Previous_Last_Track == No_Track || current > S.Previous_Last_Track + n * (two ? 2 : 1))
                S.Track_Word |= 1u << 30; // discontinuity
        }
    }

    // The usual advance per frame is n tracks, doubled for two channels. When over half of the
    // frames so far advanced by half a step, or by one and a half, the carry below uses that
    // advance instead.
    std::int64_t step = n * (two ? 2 : 1);
    if ((S.Previous_Track_Word & paired) && !(S.Track_Word & paired)) {
        // No reliable track number in this frame: the previous one is carried forward by the usual step.
        if (S.Half_Step_Count > S.Analysis_Frame_Number / 2) step /= 2;
        if (S.Three_Half_Step_Count > S.Analysis_Frame_Number / 2) step = step * 3 / 2;
        // Only the previous word is extrapolated. Track_Word stays without the paired bit, so the
        // frame is still reported as having no reliable number, while the next frame is compared
        // with a plausible one.
        S.Previous_Track_Word = With_Track_Value(S.Previous_Track_Word, Track_Value(S.Previous_Track_Word) + step);
    } else {
        const std::int64_t previous = Track_Value(S.Previous_Track_Word);
        const std::int64_t current = Track_Value(S.Track_Word);
        // Learns the tape's real advance for later gaps. With a step of 10 and previous track 100,
        // a current 105 counts as a half step and 115 as one and a half.
        if (previous + step / 2 == current) ++S.Half_Step_Count;
        if (previous + (3 * step) / 2 == current) ++S.Three_Half_Step_Count;
        S.Previous_Track_Word = S.Track_Word;
    }

    S.Previous_Last_Track = static_cast<std::int32_t>(last);
    // Comes last because the candidate list and the seen tracks used above are references into the
    // tally.
    Clear_Vote_Tally(tally);
}

// Serializes the frame's unusual audio error values and its speed bytes. The buffer starts with an
// 8-byte size, followed by items of a length byte, a type byte and that many payload bytes. The
// buffer is a member, and the event record points into it until the next build.
void DvDif_Analysis::Build_Extra_Data() {
    const DvDif_Analysis_State& S = State;
    Extra_Data.assign(8, 0); // byte count, written at the end
    // The audio error code is 0x800 for 12-bit samples and 0x8000 otherwise, including when the
    // quantization is unknown (255).
    const std::uint16_t error_code = (S.Audio_QU != 0 && S.Audio_QU != 255) ? 0x800 : 0x8000;
    for (unsigned channel = 0; channel < S.Audio_Errors_Channels; ++channel) {
        for (unsigned sequence = 0; sequence < 16; ++sequence) {
            const auto& values = S.Audio_Errors[channel][sequence].Values;
            // A sequence whose only value is the plain error code tells nothing beyond its count
            // and is left out. Report_Frame uses the same condition to decide whether to build at
            // all, so the two must change together.
            if (values.empty() || (values.size() == 1 && values[0] == error_code)) continue;
            // The item's 8-bit length counts the channel and sequence bytes and the values: 126 values at most.
            const std::size_t count = std::min<std::size_t>(values.size(), 126);
            // Three values give a length of 8. The limit of 126 gives 254; one more would make
            // 256, which wraps to 0 in a byte and would mislead a reader walking the items.
            Extra_Data.push_back(static_cast<std::uint8_t>(2 + 2 * count));
            Extra_Data.push_back(DvDif_Extra_Audio_Values);
            Extra_Data.push_back(static_cast<std::uint8_t>(channel));
            Extra_Data.push_back(static_cast<std::uint8_t>(sequence));
            for (std::size_t i = 0; i < count; ++i) {
                // Each 16-bit value is stored low byte first.
                Extra_Data.push_back(static_cast<std::uint8_t>(values[i]));
                Extra_Data.push_back(static_cast<std::uint8_t>(values[i] >> 8));
            }
        }
    }
    if (!S.Speed_Bytes.empty()) {
        const std::size_t count = std::min<std::size_t>(S.Speed_Bytes.size(), 255);
        Extra_Data.push_back(static_cast<std::uint8_t>(count));
        Extra_Data.push_back(DvDif_Extra_Speed_Bytes);
        Extra_Data.insert(Extra_Data.end(), S.Speed_Bytes.begin(), S.Speed_Bytes.begin() + count);
    }
    // The size does not count its own 8 bytes. It can be written only now, after all items are in
    // place.
    const std::uint64_t bytes = Extra_Data.size() - 8;
    std::memcpy(Extra_Data.data(), &bytes, sizeof bytes);
}

// The steps depend on each other: audio mask and channel count first, then the stream record, the
// marks and error columns, the level, the two frame records, and End_Frame last. Text goes to Row
// and Error_Text in parallel, so each column must write its tab whether or not it has content.
void DvDif_Analysis::Report_Frame() {
    DvDif_Analysis_State& S = State;
    if (!Host.Is_Accepted()) Host.Accept();
    if (!S.Analysis_Enabled) {
        // Without the analysis option nothing is evaluated and End_Frame is not reached either.
        // Once enabled, the option is not asked again.
        if (!Host.Analysis_Option()) return;
        S.Analysis_Enabled = true;
    }
    Set_Frame_Times();

    // Audio channels present: an AAUX source pack with an audio mode in the channel's DIF sequences.
    if (S.Audio_QU != 255) {
        std::uint32_t mask = 0;
        const unsigned sequences = S.Audio_Is_50 ? 12 : 10;
        for (unsigned channel = 0; channel < 2 && channel < S.Audio_Modes_Channels; ++channel)
            for (unsigned i = 0; i < sequences; ++i)
                if (S.Audio_Modes[channel][i] != 255) {
                    // One DIF sequence with a known mode is enough to count both audio channels of
                    // that DIF channel: channel 0 gives bits 0-1, channel 1 gives bits 2-3.
                    mask |= 3u << (2 * channel);
                    break;
                }
        // A frame without any mode keeps the earlier mask, so losing its source packs does not
        // make the stream look silent.
        if (mask) S.Audio_Channel_Mask = mask;
    }

    // Every place of each channel of the stream's frames is the frame's, so that a lost channel is missing: the
    // channels its VAUX source pack names (SMPTE 314M, 370M: one at 25 Mbit/s, two at 50 Mbit/s and for 720-line
    // DVCPRO HD, four for 1080-line), else the most a frame of the stream reached.
    if (S.Frame_Open) {
        // Pack_Flags still belongs to this frame here; it is cleared only after the counts record
        // is sent.
        const std::uint8_t named = S.Ended_System_Channels         ? S.Ended_System_Channels
                                   : (S.Pack_Flags & (1u << 3)) ? DvDif_Channels_Of_Signal_Type(Dif.Video_STYPE)
                                                                : 0;
        // A named count replaces the old one even when it is lower. Without a name the count can
        // only grow, so a frame that lost a channel does not lower it.
        S.Stream_Channels = named ? named : std::max(S.Stream_Channels, S.Frame_Channels);
    }

    // Two channels (50 Mbit/s family) when the channels' block counts are balanced, else when the second
    // channel dominates, or when the stream's frames have them (a frame that lost one).
    const int count0 = S.Channel0_Block_Count;
    const int count1 = S.Channel1_Block_Count;
    if (count0 || count1) {
        const int difference = count0 > count1 ? count0 - count1 : count1 - count0;
        // Balanced means that the first channel has fewer than three times the blocks of the
        // second: 1500 and 600 count as two channels (1800 < 2100), 1500 and 400 do not (2200 >
        // 1900). With no blocks in either channel the flag is left as it was.
        Dif.Two_Channels_Seen = 2 * difference < count0 + count1 || count1 > count0;
    }
    if (S.Frame_Open && S.Stream_Channels >= 2) Dif.Two_Channels_Seen = true;

    // Must follow the decisions above and precede the frame records, so that the receiver gets the
    // stream's format before the counts that depend on it.
    Send_Stream_Info();

    const bool is_525_60 = Frame_Is_525_60();
    const bool two = Dif.Two_Channels_Seen;
    unsigned marks = 0;
    std::uint32_t timecode_word = 0;
    std::uint32_t date_time_word = 0;
    std::uint16_t month_day = 0;
    std::uint16_t month_day_2 = 0;
    std::uint8_t arb_byte = 0;
    std::uint32_t direction = 0;
    bool new_range = false;

    Row.clear();
    Error_Text.clear();

    // Frame number and absolute time; those of a piece of a sequence count on from the pieces before it.
    if (!Row_Frame_Base_Known) {
        Row_Frame_Base_Known = true;
        // Asked once, for the first row only. The base shifts the numbers and times in the text;
        // the event records keep using Analysis_Frame_Number.
        if (const DvDif_Sequence_Totals* totals = Host.Sequence_Totals()) Row_Frame_Base = totals->Frames;
    }
    const std::uint64_t row_frame = Row_Frame_Base + S.Analysis_Frame_Number;
    Append_Pad8(Row, row_frame);
    Row.push_back(u'\t');
    DvDif_Timecode_Record& tc = S.Current_Timecode;
    // A 525/60 frame runs at 30 only when its time code is known and not drop-frame. Row frame 300
    // is shown as 10000 ms then, as 10010 ms at 29.97 and as 12000 ms at 25.
    const double rate = !is_525_60 ? 25.0 : (tc.Known && !tc.Drop_Frame) ? 30.0 : 29.97;
    Scratch.Format_Duration_Int64u(static_cast<std::uint64_t>(static_cast<double>(row_frame) * 1000.0 / rate));
    Row += Scratch;
    Row.push_back(u'\t');

    // Time code.
    if (tc.Known) {
        // Saved before the text is overwritten, as a range that ends at this frame is closed with
        // the previous frame's texts. Frames without a time code leave both texts alone.
        S.Previous_Timecode_Text = S.Current_Timecode_Text;
        vosk::WideString& text = S.Current_Timecode_Text;
        const bool drop = !Dif.DSF && tc.Drop_Frame;
        text.clear();
        Append_Two_Digits(text, tc.Hours);
        text.push_back(u':');
        Append_Two_Digits(text, tc.Minutes);
        text.push_back(u':');
        Append_Two_Digits(text, tc.Seconds);
        text.push_back(drop ? u';' : u':');
        Append_Two_Digits(text, tc.Frames);
        Row += text;
        Open_Ranges_If_Empty(Scratch);
        Give_First_Range_Text(&Discontinuity_Range::Start_Timecode_Text, text);
        // Seconds of the day go into bits 8 and up, the frame number into the low byte:
        // 01:00:02:05 becomes 3602 * 256 + 5 = 922117, before any flag is added.
        timecode_word = (std::uint32_t(tc.Hours) * 3600 + tc.Minutes * 60 + tc.Seconds) << 8 | tc.Frames |
                        (drop ? DvDif_Timecode_Drop_Frame : 0);
    } else {
        Append_Ascii(Row, "XX:XX:XX:XX");
        timecode_word = DvDif_Timecode_None;
    }
    Row.push_back(u'\t');

    // Has its result ready in Track_Word for the counts record further down; the row itself shows
    // nothing of it.
    Evaluate_Tracks();

    // Time code continuity. A tape that starts at 00:00:00:00 shows no marks until a non-zero time code.
    char16_t mark = u' ';
    const bool tc_zero = tc.Hours == 0 && tc.Minutes == 0 && tc.Seconds == 0 && tc.Frames == 0;
    if (!S.Timecode_Ever_Nonzero && tc.Known && !tc_zero) S.Timecode_Ever_Nonzero = true;
    // 720p at 50 and 59.94 frames a second counts its time code in pairs of frames (SMPTE 370M): the second frame
    // of a pair carries the first one's value; a value held by more frames is a repeat, and a value is consecutive
    // when it is the one after the previous, whether or not both frames of that pair were there.
    const bool pairs = Dif.Video_STYPE == 24;
    const DvDif_Timecode_Record& previous = S.Previous_Timecode;
    const bool same_as_previous = tc.Known && previous.Known && previous.Frames == tc.Frames &&
                                  previous.Seconds == tc.Seconds && previous.Minutes == tc.Minutes &&
                                  previous.Hours == tc.Hours;
    // Has to be worked out before Timecode_Held is updated below, since it needs the count as the
    // previous frame left it.
    const bool second_of_pair = pairs && same_as_previous && S.Timecode_Held == 1;
    // Counts how many frames in a row carry the value, up to 3. For values A A A B it is 1, 2, 3,
    // 1; in paired mode the second A gets no mark and the third is a repeat.
    if (tc.Known) S.Timecode_Held = same_as_previous ? static_cast<std::uint8_t>(std::min(S.Timecode_Held + 1, 3)) : 1;
    if (S.Timecode_Ever_Nonzero && tc.Known && !second_of_pair) {
        const DvDif_Timecode_Record& expected = S.Expected_Timecode;
        if (same_as_previous) {
            mark = u'R';
            timecode_word |= DvDif_Timecode_Repeated;
            // A repeat within the first second, such as 00:00:00:07 twice, shows its R but does
            // not raise the level.
            if (tc.Hours || tc.Minutes || tc.Seconds) marks |= Mark_Level_3;
        } else if (expected.Known && (expected.Frames != tc.Frames || expected.Seconds != tc.Seconds ||
                                      expected.Minutes != tc.Minutes || expected.Hours != tc.Hours)) {
            mark = u'N';
            timecode_word |= DvDif_Timecode_Not_Consecutive;
            const auto key = [](const DvDif_Timecode_Record& t) {
                return ((std::uint32_t(t.Hours) * 256 + t.Minutes) * 256 + t.Seconds) * 256 + t.Frames;
            };
            // Tells a jump back from a jump ahead. The previous time code is known here, because
            // an expected one exists only after a frame that had one.
            if (key(tc) < key(previous)) direction |= DvDif_Direction_Timecode_Back;
            new_range = true;
            marks |= Mark_Level_3;
        }
    }
    Row.push_back(mark);
    Row.push_back(u'\t');

    // Recorded date and time.
    const DvDif_Recorded_Date& date = S.Current_Recorded_Date;
    if (date.Known) {
        S.Previous_Date_Text = S.Current_Date_Text;
        vosk::WideString& text = S.Current_Date_Text;
        text.clear();
        // Two-digit years below 75 belong to this century: 74 becomes 2074 and 75 becomes 1975.
        Append_Ascii(text, date.Year < 75 ? "20" : "19");
        Append_Two_Digits(text, date.Year);
        text.push_back(u'-');
        Append_Two_Digits(text, date.Month);
        text.push_back(u'-');
        Append_Two_Digits(text, date.Day);
        Row += text;
        Open_Ranges_If_Empty(Scratch);
        Give_First_Range_Text(&Discontinuity_Range::Start_Date_Text, text);
        // The year sits above bit 16 because the low 17 bits take the seconds of the day, at most
        // 86399, which is below 131072.
        date_time_word |= std::uint32_t(date.Year) << 17;
        month_day = static_cast<std::uint16_t>(date.Month << DvDif_Month_Shift | date.Day << DvDif_Day_Shift);
        // The same month and day in a second layout that differs in the day's position. Both words
        // are carried along, and the frame number or its "none" value is added to each below.
        month_day_2 = static_cast<std::uint16_t>(date.Month << DvDif_Month_Shift | date.Day << DvDif_Day_Shift_2);
    } else {
        Append_Ascii(Row, "XXXX-XX-XX");
        date_time_word |= DvDif_Date_None;
        month_day = DvDif_Month_Day_None;
        month_day_2 = DvDif_Month_Day_None_2;
    }
    Row.push_back(u' ');
    const DvDif_Recorded_Time& time = S.Current_Recorded_Time;
    if (time.Known) {
        S.Previous_Time_Text = S.Current_Time_Text;
        vosk::WideString& text = S.Current_Time_Text;
        text.clear();
        Append_Two_Digits(text, time.Hours);
        text.push_back(u':');
        Append_Two_Digits(text, time.Minutes);
        text.push_back(u':');
        Append_Two_Digits(text, time.Seconds);
        date_time_word |= std::uint32_t(time.Hours) * 3600 + time.Minutes * 60 + time.Seconds;
        // Whole milliseconds per frame, 33 or 40: frame 12 gives 396 in a 525/60 stream and 480 in
        // a 625/50 one.
        const unsigned milliseconds = time.Frames * (is_525_60 ? 33u : 40u);
        // 45 is the "no value" of the frame field; a frame number past the second is no value either.
        if (time.Frames == 45 || milliseconds >= 1000) {
            // Four blanks take the place of the point and three digits, so the column keeps its
            // width.
            Append_Ascii(text, "    ");
            month_day |= DvDif_Frames_None;
            month_day_2 |= DvDif_Frames_None_2;
        } else {
            text.push_back(u'.');
            text.push_back(static_cast<char16_t>(u'0' + milliseconds / 100));
            text.push_back(static_cast<char16_t>(u'0' + (milliseconds % 100) / 10));
            text.push_back(static_cast<char16_t>(u'0' + milliseconds % 10));
            month_day |= time.Frames;
            month_day_2 |= time.Frames;
        }
        Row += text;
        Open_Ranges_If_Empty(Scratch);
        Give_First_Range_Text(&Discontinuity_Range::Start_Time_Text, text);
    } else {
        Append_Ascii(Row, "XX:XX:XX.XXX");
        date_time_word |= DvDif_Time_None;
        month_day |= DvDif_Frames_None;
        month_day_2 |= DvDif_Frames_None_2;
    }
    Row.push_back(u'\t');

    // Recorded date/time continuity: one second may pass between two frames.
    const bool recording_start = S.Audio_Control_Seen && !S.Rec_Start_Bit;
    // Both bits are active low, so a cleared bit marks the point. They mean nothing unless an
    // audio control pack was seen in this frame; otherwise neither start nor end is reported.
    const bool recording_end = S.Audio_Control_Seen && !S.Rec_End_Bit;
    mark = u' ';
    {
        const DvDif_Recorded_Time& expected = S.Expected_Recorded_Time;
        const DvDif_Recorded_Time& previous = S.Previous_Recorded_Time;
        const auto same_second = [&time](const DvDif_Recorded_Time& other) {
            return time.Seconds == other.Seconds && time.Minutes == other.Minutes && time.Hours == other.Hours;
        };
        // The expected time is the previous one plus a second. After 10:00:05 both 10:00:05 and
        // 10:00:06 are fine, while 10:00:04 and 10:00:07 get the mark. Frames are not compared.
        // Since the previous time is the last known one, a longer gap without recorded time can
        // also end in a mark.
        if (time.Known && expected.Known && !same_second(expected) && !same_second(previous)) {
            mark = u'N';
            date_time_word |= DvDif_Date_Time_Not_Consecutive;
            if (Date_Time_Key(date, time) < Date_Time_Key(S.Previous_Recorded_Date, previous))
                direction |= DvDif_Direction_Date_Time_Back;
            // At a recording start a jump in the clock is expected. The N and the direction flag
            // are still given, but the level is not raised and no new range begins.
            if (!recording_start) {
                marks |= Mark_Level_3;
                new_range = true;
            }
        }
    }
    Row.push_back(mark);
    Row.push_back(u'\t');

    // Arbitrary bits: the frame's value is the most frequent one; two different values (15 aside) disagree.
    DvDif_Arb_Tally& arb = S.Current_Arb;
    {
        // The value 15 counts towards the total but not as a distinct value. A frame with only 15s
        // is thus known and consistent, and so is one that mixes 15 with a single other value.
        unsigned distinct = 0;
        std::uint64_t total = 0;
        for (unsigned value = 0; value < 16; ++value) {
            total += arb.Histogram[value];
            if (value != 15 && arb.Histogram[value]) ++distinct;
        }
        arb.Known = total != 0;
        arb.Inconsistent = distinct >= 2;
    }
    if (arb.Known) {
        // Only a strictly higher count replaces the best, so on a tie the lower value wins.
        unsigned best = 0;
        for (unsigned value = 1; value < 16; ++value)
            if (arb.Histogram[value] > arb.Histogram[best]) best = value;
        arb.Value = static_cast<std::uint8_t>(best);
        Row.push_back(Hex_Digit(best));
        arb_byte = static_cast<std::uint8_t>(best | DvDif_Arb_Present);
    } else
        Row.push_back(u'X');
    Row.push_back(u'\t');

    mark = u' ';
    if (!S.Arb_Ever_Nonzero && arb.Known && arb.Value != 0) S.Arb_Ever_Nonzero = true;
    if (S.Arb_Ever_Nonzero) {
        DvDif_Arb_Tally& reference = S.Reference_Arb;
        // Previous_Arb is the tally of the frame directly before, known or not, so a repeat is
        // never reported across a frame without arbitrary bits.
        if (arb.Known && S.Previous_Arb.Known && arb.Value == S.Previous_Arb.Value && arb.Value != 15) {
            mark = u'R';
            arb_byte |= DvDif_Arb_Repeated;
            marks |= Mark_Level_9;
            // Dropping the reference makes End_Frame start the expected sequence anew from this
            // frame's value.
            reference.Known = false;
        } else if (arb.Known && reference.Known && reference.Value != arb.Value) {
            mark = u'N';
            arb_byte |= DvDif_Arb_Not_Consecutive;
            if (arb.Value < reference.Value) direction |= DvDif_Direction_Arb_Below;
            // The sequence is resumed from the value found, so one jump gives one mark: with 5
            // expected and 9 found, End_Frame moves the reference on to 10.
            reference = arb;
            marks |= Mark_Level_9;
        }
    }
    Row.push_back(mark);
    Row.push_back(u'\t');

    // Recording start and end (AAUX source control REC ST and REC END, 0 = point).
    Row.push_back(recording_start ? u'S' : u' ');
    Row.push_back(u'\t');
    Row.push_back(recording_end ? u'E' : u' ');
    Row.push_back(u'\t');
    if (recording_start) {
        date_time_word |= DvDif_Recording_Start;
        marks |= Mark_Level_5;
    }
    if (recording_end) {
        date_time_word |= DvDif_Recording_End;
        marks |= Mark_Level_5;
    }

    // A new range of continuous time code and recorded date/time.
    if (new_range) {
        // The ending range and the new one share the same frame number, so the end is exclusive:
        // the frame with the break already belongs to the new range.
        if (!S.Discontinuity_Ranges.empty()) {
            Discontinuity_Range& before = S.Discontinuity_Ranges.back();
            before.End_Frame = S.Analysis_Frame_Number;
            before.End_Timecode_Text = S.Previous_Timecode_Text;
            before.End_Date_Text = S.Previous_Date_Text;
            before.End_Time_Text = S.Previous_Time_Text;
        }
        Discontinuity_Range& range = S.Discontinuity_Ranges.emplace_back();
        range.Start_Frame = S.Analysis_Frame_Number;
        // These texts change only when a value is known. If this frame lacks one of the three, the
        // new range starts with the last value that was known.
        range.Start_Time_Text = S.Current_Time_Text;
        range.Start_Timecode_Text = S.Current_Timecode_Text;
        range.Start_Date_Text = S.Current_Date_Text;
    }

    // Error columns 1 to 6.
    bool columns[7] = {};

    // 1: video error concealment, per STA value.
    if (S.STA_Histogram_Exists) {
        columns[1] = true;
        Detail.clear();
        std::uint64_t sum = 0;
        for (unsigned sta = 0; sta < 16; ++sta) {
            const std::uint64_t count = S.STA_Histogram[sta];
            if (!count) continue;
            sum += count;
            Append_Pad8(Detail, count);
            Append_Ascii(Detail, " \"");
            Detail.push_back(Hex_Digit(sta));
            Append_Ascii(Detail, "\" errors, ");
            // Stream-wide totals are added up next to the frame's text, as the frame's histogram
            // is cleared in End_Frame.
            S.STA_Totals[sta] += count;
        }
        S.STA_Totals_Exists = true;
        // 135 video blocks in each of 12 or 10 DIF sequences, doubled for two channels. In a
        // 1350-block frame, 27 concealed blocks give 2 %.
        const std::uint64_t video_blocks = (Dif.DSF ? 1620 : 1350) * (two ? 2 : 1);
        Append_Percent(Error_Text, static_cast<float>(static_cast<double>(sum) * 100.0 / video_blocks), 5);
        Append_Ascii(Error_Text, "% (");
        // Each entry ends in a comma and a space; the pair after the last entry is removed before
        // the closing bracket.
        Drop_Tail(Detail, 2);
        Error_Text += Detail;
        Error_Text.push_back(u')');
        ++S.Frames_With_Video_Error;
        marks |= Mark_Level_3;
    }
    Row.push_back(columns[1] ? u'1' : u' ');
    Row.push_back(u'\t');
    // One tab per column is written to the error text even when it is empty. Six columns and four
    // spare ones give the 10 tabs that the size test below relies on.
    Error_Text.push_back(u'\t');

    // 2: audio error codes, per audio channel CH1-CH4 (two per FSC channel, one per half of its DIF sequences).
    if (S.Audio_QU != 255) {
        const unsigned half_sequences = S.Audio_Is_50 ? 6 : 5;
        // Nine audio blocks per DIF sequence, hence 54 or 45 for the half that one audio channel
        // occupies.
        const std::uint64_t channel_blocks = 9 * half_sequences;
        for (unsigned n = 0; n < 4; ++n) {
            const unsigned fsc = n / 2;
            // For CH4 in a 625/50 frame this gives DIF channel 1 and sequences 6 to 11.
            const unsigned first = (n % 2) * half_sequences;
            std::uint64_t total = 0;
            Detail.clear();
            for (unsigned sequence = first; sequence < first + half_sequences; ++sequence) {
                // A sequence without a usable AAUX source pack counts as a whole when its audio blocks were all
                // there; blocks that bytes lost or added took away are no errors of the tape.
                const bool all_there = (S.Audio_Blocks_Seen[fsc][sequence] & 0x1FF) == 0x1FF;
                std::uint64_t count;
                // A mode whose low four bits are all ones is unusable. The value 255 means that no
                // pack was found and counts only if all nine audio blocks arrived; any other such
                // value came from a pack and counts regardless.
                if (fsc < S.Audio_Modes_Channels && (S.Audio_Modes[fsc][sequence] & 0x0F) == 0x0F &&
                    (all_there || S.Audio_Modes[fsc][sequence] != 255))
                    count = 9; // no usable AAUX source pack for this sequence
                else if (S.Audio_Modes_Channels == 0 && all_there)
                    count = (S.Audio_Channel_Mask >> n) & 1 ? 9 : 0;
                else
                    count = fsc < S.Audio_Errors_Channels ? S.Audio_Errors[fsc][sequence].Count : 0;
                if (!count) continue;
                Append_Padded(Detail, count, 2);
                Append_Ascii(Detail, " Dseq=");
                Detail.push_back(Hex_Digit(sequence));
                Append_Ascii(Detail, ", ");
                S.Audio_Error_Totals[n][sequence] += count;
                S.Audio_Error_Totals_Exists = true;
                total += count;
            }
            if (!total) continue;
            if (columns[2])
                Append_Ascii(Error_Text, ", ");
            else
                columns[2] = true;
            Append_Ascii(Error_Text, "CH");
            Append_Decimal(Error_Text, n + 1);
            Append_Ascii(Error_Text, ": ");
            // With every block of the channel in error the list of sequences would add nothing, so
            // a fixed text replaces it. Nine errors out of 45 show as 20 %.
            if (total < channel_blocks) {
                Append_Percent(Error_Text, static_cast<float>(static_cast<double>(total) * 100.0 / channel_blocks), 2);
                Append_Ascii(Error_Text, "% (");
                Drop_Tail(Detail, 2);
                Error_Text += Detail;
                Error_Text.push_back(u')');
            } else
                Append_Ascii(Error_Text, "no valid DIF");
            ++S.Frames_With_Audio_Error[n];
            marks |= Mark_Level_3;
        }
    }
    Row.push_back(columns[2] ? u'2' : u' ');
    Row.push_back(u'\t');
    Error_Text.push_back(u'\t');

    // 3: time code packs that disagree within the frame.
    if (tc.Incoherent) {
        columns[3] = true;
        Append_Ascii(Error_Text, "Timecode incoherency, first detected value is used");
        ++S.Frames_With_Timecode_Incoherency;
        marks |= Mark_Level_3;
    }
    Row.push_back(columns[3] ? u'3' : u' ');
    Row.push_back(u'\t');
    Error_Text.push_back(u'\t');

    // 4: DIF incoherency: null blocks (three zero ID bytes), places of the frame that no block filled (bytes lost,
    // damaged IDs, a frame cut short), blocks found out of step (bytes lost or added that are not whole blocks).
    const std::uint64_t places = S.Frame_Open ? Frame_Places() : 0;
    const std::uint64_t filled = std::uint64_t(S.Channel0_Block_Count) + S.Channel1_Block_Count;
    // The comparison protects the unsigned subtraction when more blocks arrived than the frame has
    // places. A frame that is not open has no places and so misses none.
    const std::uint64_t missing = places > filled ? places - filled : 0;
    const bool damaged_header = S.Frame_Damaged_Header;
    if (S.Null_Block_Count || missing || S.Frame_Misaligned || damaged_header) {
        columns[4] = true;
        // Stays empty until one part has been written, so the parts are joined by commas whichever
        // of them occur.
        const char* separator = "";
        if (S.Null_Block_Count) {
            Append_Decimal(Error_Text, S.Null_Block_Count);
            Append_Ascii(Error_Text, " NULL DIFs");
            separator = ", ";
        }
        if (missing) {
            Append_Ascii(Error_Text, separator);
            Append_Decimal(Error_Text, missing);
            Append_Ascii(Error_Text, " missing DIFs");
            separator = ", ";
        }
        if (S.Frame_Misaligned) {
            Append_Ascii(Error_Text, separator);
            Append_Ascii(Error_Text, "misaligned DIFs");
            separator = ", ";
        }
        if (damaged_header) {
            Append_Ascii(Error_Text, separator);
            Append_Ascii(Error_Text, "damaged DIF header");
        }
        // Counts the frame once for any of the four causes, not only for null blocks.
        ++S.Frames_With_Null_Blocks;
        marks |= Mark_Level_3;
    }
    Row.push_back(columns[4] ? u'4' : u' ');
    Row.push_back(u'\t');
    Error_Text.push_back(u'\t');

    // 5: arbitrary bits that disagree within the frame.
    if (arb.Inconsistent) {
        columns[5] = true;
        Detail.clear();
        // The value 15 is listed too when present, although it does not count as a disagreement by
        // itself.
        for (unsigned value = 0; value < 16; ++value) {
            if (!arb.Histogram[value]) continue;
            Append_Decimal(Detail, arb.Histogram[value]);
            Append_Ascii(Detail, " Arb bit=\"");
            Detail.push_back(Hex_Digit(value));
            Append_Ascii(Detail, "\", ");
        }
        Drop_Tail(Detail, 2);
        Error_Text += Detail;
        ++S.Frames_With_Arb_Inconsistency;
        marks |= Mark_Level_9;
    }
    Row.push_back(columns[5] ? u'5' : u' ');
    Row.push_back(u'\t');
    Error_Text.push_back(u'\t');

    // 6: frames that the container marks as irregularly timed.
    if (S.Container_Frame_Ranges) {
        const auto& ranges = *S.Container_Frame_Ranges;
        // The cursor only moves forward, which works because frame numbers only grow here and
        // requires the ranges to be in ascending order. End is exclusive: a range from 10 to 12
        // marks frames 10 and 11.
        while (S.Container_Range_Cursor < ranges.size() &&
               ranges[S.Container_Range_Cursor].End <= S.Analysis_Frame_Number)
            ++S.Container_Range_Cursor;
        if (S.Container_Range_Cursor < ranges.size() &&
            ranges[S.Container_Range_Cursor].First <= S.Analysis_Frame_Number) {
            columns[6] = true;
            Append_Ascii(Error_Text, "stts flucuation");
            ++S.Frames_With_Stts_Fluctuation;
            marks |= Mark_Level_3;
        }
    }
    Row.push_back(columns[6] ? u'6' : u' ');
    Row.push_back(u'\t');
    Error_Text.push_back(u'\t');

    // Columns 7 to 0 are kept empty.
    for (int i = 0; i < 4; ++i) {
        Append_Ascii(Row, " \t");
        Error_Text.push_back(u'\t');
    }

    bool any_error = false;
    for (int column = 1; column <= 6; ++column)
        if (columns[column]) {
            ++S.Error_Column_Counts[column];
            any_error = true;
        }
    // However many columns are set, the frame counts once; End_Frame clears the flag again. Frames
    // whose only error is column 5 are left out of the second counter.
    if (any_error && !S.Frame_Has_Error) {
        S.Frame_Has_Error = true;
        ++S.Frames_With_Error;
        if (columns[1] || columns[2] || columns[3] || columns[4] || columns[6]) ++S.Frames_With_Error_Except_Arb;
    }

    // Level: 3 for the first and the last frame and for marked errors.
    std::uint8_t level = 10;
    // The bits are tested from the most to the least serious. A finished host marks the last
    // frame, except while frames are still being decided at the end, when being finished does not
    // yet single out the last one.
    if (S.Analysis_Frame_Number == 0 || (Host.Is_Finished() && !Deciding_At_End) || (marks & Mark_Level_3))
        level = 3;
    else if (marks & Mark_Level_5)
        level = 5;
    else if (marks & Mark_Level_9)
        level = 9;
    // The text reports are collected only when no event callback takes the records.
    if (!Host.Has_Event_Callback()) {
        const auto append_line = [this](vosk::WideString& text) {
            text += Row;
            text += Error_Text;
            text.push_back(u'&');
        };
        // The texts are cumulative: a level 3 row goes into all four, a level 9 row into two, and
        // a level 10 row only into the first.
        append_line(S.Level_Text_10);
        if (level <= 9) append_line(S.Level_Text_09);
        if (level <= 5) append_line(S.Level_Text_05);
        if (level == 3) append_line(S.Level_Text_03);
    }

    // The records point to the error text while it says something (its 10 tabs aside).
    const char* error_text = nullptr;
    if (Error_Text.size() > 10) {
        // The converted text is kept in a member, since both records below hold a bare pointer to
        // it. It must not be changed until they are sent.
        Error_Text_Local = Error_Text.Encode_Local();
        error_text = Error_Text_Local.c_str();
    }

    const std::uint64_t blocks_per_frame = std::uint64_t(Dif.DSF ? 1800 : 1500) * (two ? 2 : 1);
    {
        DvDif_Frame_Counts_Event record;
        Host.Init_Event_Record(&record, Event_Code_DvDif_Frame_Counts, sizeof record);
        record.Header.Stream_Offset = static_cast<std::uint64_t>(S.Frame_Start_Offset);
        record.Header.Frame_Number = S.Analysis_Frame_Number;
        record.Timecode_Word = timecode_word;
        record.Recorded_Date_Time_Word = date_time_word;
        record.Month_Day_Frames = month_day;
        record.Arbitrary_Bits = arb_byte;
        record.Level = level;
        record.Error_Text = error_text;
        if (S.STA_Histogram_Exists) {
            // The tables are not copied into the record; it points at the arrays of the state.
            // This is one reason why End_Frame, which clears them, runs after sending.
            record.Sta_Table_Size = S.STA_By_Sequence.size();
            record.Sta_Table = S.STA_By_Sequence.data();
        }
        std::uint64_t audio_errors = 0;
        for (unsigned sequence = 0; sequence < 16; ++sequence) {
            // Sums the counted errors of the DIF channels per sequence. Sequences that column 2
            // charged as a whole for a missing source pack are not included, so the two totals can
            // differ.
            Audio_Table[sequence] = 0;
            for (unsigned channel = 0; channel < S.Audio_Errors_Channels; ++channel)
                Audio_Table[sequence] += S.Audio_Errors[channel][sequence].Count;
            audio_errors += Audio_Table[sequence];
        }
        if (audio_errors) {
            record.Audio_Table_Size = Audio_Table.size();
            record.Audio_Table = Audio_Table.data();
        }
        record.Caption_Parity_Error = (S.Caption_Flags >> 1) & 1;
        std::uint32_t flags = 0;
        if (!(S.Pack_Flags & (1u << 0))) flags |= DvDif_Flag_No_Subcode_Pack;
        if (!(S.Pack_Flags & (1u << 1))) flags |= DvDif_Flag_No_Vaux_Pack;
        if (!(S.Pack_Flags & (1u << 2))) flags |= DvDif_Flag_No_Aaux_Pack;
        const std::uint64_t video_blocks = std::uint64_t(Dif.DSF ? 1620 : 1350) * (two ? 2 : 1);
        // The flag means that one single STA value covers every video block of the frame. Value 0
        // is left out of the test.
        if (S.STA_Histogram_Exists)
            for (unsigned sta = 1; sta < 16; ++sta)
                if (S.STA_Histogram[sta] >= video_blocks) flags |= DvDif_Flag_Full_Frame_Sta;
        // Nine audio blocks in each of 12 or 10 sequences, so the flag is raised when the errors
        // reach the audio blocks of the whole frame.
        if (audio_errors >= std::uint64_t(Dif.DSF ? 108 : 90) * (two ? 2 : 1)) flags |= DvDif_Flag_Audio_Threshold;
        // Both bits 3 and 4 must be set; one pack without the other still counts as missing. The
        // next line does the same with bits 5 and 6.
        if ((S.Pack_Flags & 0x18) != 0x18) flags |= DvDif_Flag_Vaux_Source_Missing;
        if ((S.Pack_Flags & 0x60) != 0x60) flags |= DvDif_Flag_Aaux_Source_Missing;
        record.Flags = flags;
        record.Month_Day_Frames_2 = month_day_2;
        record.Blocks_Per_Frame = blocks_per_frame;
        record.Block_Status = S.Block_Status.data();
        record.Track_Word = S.Track_Word;
        record.Direction_Flags = direction;
        // Speed bytes alone justify the extra data, and the loop below then ends at once.
        // Otherwise it looks for a sequence that Build_Extra_Data would not skip.
        bool has_extra = !S.Speed_Bytes.empty();
        const std::uint16_t error_code = (S.Audio_QU != 0 && S.Audio_QU != 255) ? 0x800 : 0x8000;
        for (unsigned channel = 0; channel < S.Audio_Errors_Channels && !has_extra; ++channel)
            for (const auto& errors : S.Audio_Errors[channel])
                if (errors.Values.size() >= 2 || (errors.Values.size() == 1 && errors.Values[0] != error_code))
                    has_extra = true;
        if (has_extra) {
            Build_Extra_Data();
            // Taken only after building, because growing the buffer can move it.
            record.Extra_Data = Extra_Data.data();
        }
        Host.Send_Event(&record, sizeof record, false);
    }
    S.Caption_Flags &= ~2u;
    // The pack flags were needed for the channel count and for the record's flags; from here on
    // they collect the next frame's packs.
    S.Pack_Flags = 0;
    {
        DvDif_Frame_Event record;
        // The short record has no common header filled in by the host, so clearing it gives every
        // field not set below a defined value.
        std::memset(&record, 0, sizeof record);
        record.Code = Event_Code_DvDif_Frame;
        record.Timecode_Word = timecode_word;
        record.Recorded_Date_Time_Word = date_time_word;
        record.Month_Day_Frames = month_day;
        record.Arbitrary_Bits = arb_byte;
        record.Level = level;
        record.Error_Text = error_text;
        Host.Send_Event(&record, sizeof record, false);
    }

    End_Frame();
}

// Moves the frame's values into the previous and expected ones, then resets what belongs to a
// single frame. Within it the order matters: a value has to be saved before its Known flag or its
// tally is cleared.
void DvDif_Analysis::End_Frame() {
    DvDif_Analysis_State& S = State;
    const bool is_525_60 = Frame_Is_525_60();

    // The whole map, not only the blocks of this frame's size: a longer frame may have written further.
    S.Block_Status.fill(0);

    // The time code expected next: one frame later (SMPTE 12M drop-frame counting skips frames 0 and 1 of
    // every minute not divisible by ten).
    // A frame without a time code (its subcode blocks lost) still took a frame's time: the next frame is compared
    // with the last one that had one, counted on.
    if (S.Current_Timecode.Known) S.Expected_Timecode = S.Current_Timecode;
    if (S.Expected_Timecode.Known) {
        DvDif_Timecode_Record& tc = S.Expected_Timecode;
        ++tc.Frames;
        // In drop-frame counting 00:00:59:29 is followed by 00:01:00:02, but 00:09:59:29 by
        // 00:10:00:00.
        if (tc.Frames >= (is_525_60 ? 30 : 25)) {
            tc.Frames = 0;
            ++tc.Seconds;
            if (tc.Seconds >= 60) {
                tc.Seconds = 0;
                ++tc.Minutes;
                // Runs before minutes wrap to 0. Minute 60 is divisible by ten as well, so a new
                // hour starts at frame 0 in either case.
                if (!Dif.DSF && tc.Drop_Frame && tc.Minutes % 10 != 0) tc.Frames = 2;
                if (tc.Minutes >= 60) {
                    tc.Minutes = 0;
                    ++tc.Hours;
                    if (tc.Hours >= 24) tc.Hours = 0;
                }
            }
        }
    }

    if (S.Current_Recorded_Date.Known) S.Previous_Recorded_Date = S.Current_Recorded_Date;
    if (S.Current_Recorded_Time.Known) {
        S.Previous_Recorded_Time = S.Current_Recorded_Time;
        S.Expected_Recorded_Time = S.Current_Recorded_Time;
        DvDif_Recorded_Time& time = S.Expected_Recorded_Time;
        // Only the clock is advanced, without a date: 23:59:59 is followed by 00:00:00.
        if (++time.Seconds >= 60) {
            time.Seconds = 0;
            if (++time.Minutes >= 60) {
                time.Minutes = 0;
                if (++time.Hours >= 24) time.Hours = 0;
            }
        }
    }

    // The arbitrary bits expected next: a sequence counting 0 to 11, then 0 again.
    DvDif_Arb_Tally& reference = S.Reference_Arb;
    bool advance = true;
    // Starts the sequence at the first usable value or restarts it after a repeat. With 4 in this
    // frame the reference becomes 4 and is advanced to 5 below; a 15 cannot start it.
    if (!reference.Known) {
        if (S.Current_Arb.Value != 15)
            reference = S.Current_Arb;
        else
            advance = false;
    }
    // A frame that kept no video block counts in the sequence too.
    if (advance && reference.Known && (S.Current_Arb.Value != 15 || !S.Current_Arb.Known))
        reference.Value = reference.Value == 11 ? 0 : static_cast<std::uint8_t>(reference.Value + 1);

    // The stream-wide flags must take over the frame's values before those are cleared two lines
    // down. They are never reset here, so one frame is enough to set them.
    Dif.Two_Channels_In_Stream = Dif.Two_Channels_In_Stream || Dif.Two_Channels_Seen;
    Dif.FSP_Zero_In_Stream = Dif.FSP_Zero_In_Stream || Dif.FSP_Zero_Seen;
    Dif.Two_Channels_Seen = false;
    Dif.FSP_Zero_Seen = false;
    S.Channel0_Block_Count = 0;
    S.Channel1_Block_Count = 0;
    Dif.AP3 = 255;
    // Track number -1 with all flags clear, including the paired bit that makes a number
    // comparable.
    S.Track_Word = 0x00FFFFFE;
    // Must precede the next line, which clears Known. Only the flags are cleared there and the
    // digits stay, so readers have to test Known first.
    if (S.Current_Timecode.Known) S.Previous_Timecode = S.Current_Timecode;
    S.Current_Timecode.Incoherent = S.Current_Timecode.Known = false;
    S.Current_Recorded_Date.Incoherent = S.Current_Recorded_Date.Known = false;
    S.Current_Recorded_Time.Incoherent = S.Current_Recorded_Time.Known = false;

    S.Previous_Arb = S.Current_Arb;
    S.Current_Arb = DvDif_Arb_Tally();

    ++S.Analysis_Frame_Number;
    // The same choice as in Set_Frame_Times, so the next frame starts exactly where this one was
    // said to end.
    if (Dif.System_Is_50)
        ++S.Frame_Count_625_50;
    else
        ++S.Frame_Count_525_60;

    S.Audio_Control_Seen = false;
    S.Speed_Bytes.clear();
    // The mode table keeps its old content; the zero count is what keeps the loops above from
    // reading it as the next frame's.
    S.Audio_Modes_Channels = 0;
    if (S.STA_Histogram_Exists) {
        S.STA_Histogram.fill(0);
        S.STA_By_Sequence.fill(0);
        S.STA_Histogram_Exists = false;
    }
    // Has to run while Audio_Errors_Channels still tells how many channels were filled; it is set
    // to 0 right after.
    for (unsigned channel = 0; channel < S.Audio_Errors_Channels; ++channel)
        for (auto& record : S.Audio_Errors[channel]) {
            record.Count = 0;
            record.Values.clear();
        }
    S.Audio_Errors_Channels = 0;
    S.Null_Block_Count = 0;
    S.Frame_Misaligned = false;
    S.Frame_Damaged_Header = false;
    for (auto& channel : S.Audio_Blocks_Seen)
        channel.fill(0);
    S.Frame_Has_Error = false;
}

} // namespace orbicle
