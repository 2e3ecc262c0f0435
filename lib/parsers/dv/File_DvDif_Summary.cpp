// DV error analysis: the end-of-stream summary. Closes the frame in progress, writes the short summary (error
// counts) and the full one (frame count, counts, continuous ranges, percentages), and fills them with the header
// line of the frame rows, the level texts and the analysed frame count into Video stream 0.
#include "parsers/dv/DvDif_Text.h"
#include "parsers/dv/File_DvDif_Analysis.h"

namespace orbicle {

using namespace dvdif;

namespace {

// The header of the frame rows: ten error-flag columns, then ten error-text columns.
constexpr const char* Row_Header = "Frame # \tAbsolute time\tDV timecode\tN\tRecorded date/time     \tN\tA\tN\tS\tE\t"
                                   "1\t2\t3\t4\t5\t6\t7\t8\t9\t0\t1\t2\t3\t4\t5\t6\t7\t8\t9\t0";

constexpr const char* Range_Header = "Absolute time\tDV timecode range        \tRecorded date/time range"
                                     "                         \tFrame range&";

void Append_Count_Line(vosk::WideString& text, const char* label, std::uint64_t count) {
    if (!count) return;
    Append_Ascii(text, label);
    Append_Decimal(text, count);
    Append_Ascii(text, " frames &");
}

void Append_Or(vosk::WideString& text, const Range_Text& value, const char* placeholder) {
    if (value.empty())
        Append_Ascii(text, placeholder);
    else
        text.append(value.data(), value.data() + value.size());
}

void Append_Percent_Line(vosk::WideString& text, const char* label, std::uint64_t count, std::uint64_t frames) {
    Append_Ascii(text, label);
    Append_Percent(text, static_cast<float>(static_cast<double>(count) * 100.0 / static_cast<double>(frames)), 0);
    Append_Ascii(text, "%&");
}

// The counters of a finished piece, added to those of the pieces before it: counts summed, ranges and rows after
// theirs (ranges in the sequence's frame numbers), the last time code and dates those of the latest piece.
void Add_To_Sequence(DvDif_Sequence_Totals& totals, const DvDif_Analysis_State& piece, std::uint64_t frames) {
    DvDif_Analysis_State& T = totals.Sums;
    T.Frames_With_Video_Error += piece.Frames_With_Video_Error;
    T.STA_Totals_Exists = T.STA_Totals_Exists || piece.STA_Totals_Exists;
    for (std::size_t i = 0; i < T.STA_Totals.size(); ++i)
        T.STA_Totals[i] += piece.STA_Totals[i];
    T.Audio_Error_Totals_Exists = T.Audio_Error_Totals_Exists || piece.Audio_Error_Totals_Exists;
    for (std::size_t n = 0; n < T.Frames_With_Audio_Error.size(); ++n)
        T.Frames_With_Audio_Error[n] += piece.Frames_With_Audio_Error[n];
    for (std::size_t n = 0; n < T.Audio_Error_Totals.size(); ++n)
        for (std::size_t i = 0; i < T.Audio_Error_Totals[n].size(); ++i)
            T.Audio_Error_Totals[n][i] += piece.Audio_Error_Totals[n][i];
    T.Frames_With_Timecode_Incoherency += piece.Frames_With_Timecode_Incoherency;
    T.Frames_With_Null_Blocks += piece.Frames_With_Null_Blocks;
    T.Frames_With_Arb_Inconsistency += piece.Frames_With_Arb_Inconsistency;
    T.Frames_With_Stts_Fluctuation += piece.Frames_With_Stts_Fluctuation;
    for (std::size_t i = 0; i < T.Error_Column_Counts.size(); ++i)
        T.Error_Column_Counts[i] += piece.Error_Column_Counts[i];
    T.Frames_With_Error += piece.Frames_With_Error;
    T.Frames_With_Error_Except_Arb += piece.Frames_With_Error_Except_Arb;
    for (Discontinuity_Range range : piece.Discontinuity_Ranges) {
        range.Start_Frame += totals.Frames;
        range.End_Frame += totals.Frames;
        T.Discontinuity_Ranges.push_back(range);
    }
    if (!piece.Current_Date_Text.empty()) T.Current_Date_Text = piece.Current_Date_Text;
    if (!piece.Current_Time_Text.empty()) T.Current_Time_Text = piece.Current_Time_Text;
    T.Current_Timecode = piece.Current_Timecode;
    T.Level_Text_03 += piece.Level_Text_03;
    T.Level_Text_05 += piece.Level_Text_05;
    T.Level_Text_09 += piece.Level_Text_09;
    T.Level_Text_10 += piece.Level_Text_10;
    totals.Frames += frames;
}

} // namespace

void DvDif_Analysis::Summarize_Errors() {
    DvDif_Analysis_State& S = State;
    if (!S.Analysis_Enabled) {
        if (!Host.Analysis_Option()) return;
        S.Analysis_Enabled = true;
    }

    // The frames the end of the bytes decides are reported as they would have been before it; the last one, in
    // progress, as the stream's last.
    Deciding_At_End = true;
    // A stop cut the bytes where the reading stopped: what was not read whole is no part of the stream.
    if (Host.Is_Stopped()) State.Carry.clear();
    Finish_Records(false);
    Deciding_At_End = false;
    // The frame in progress, at level 3 (the parser is finished). A stop that cut it where the reading stopped
    // leaves it out, neither reported nor counted: it would seem a damaged frame, its places after the stop missing.
    // One that every place filled already is whole, and reported.
    const bool whole = S.Frame_Open && std::uint64_t(S.Channel0_Block_Count) + S.Channel1_Block_Count >= Frame_Places();
    if (!Host.Is_Stopped() || whole) Report_Frame();
    S.Frame_Open = false;
    const std::uint64_t frames = S.Analysis_Frame_Number;

    // The last range of continuous time code and recorded date/time ends with the stream.
    auto& ranges = S.Discontinuity_Ranges;
    if (!ranges.empty()) {
        Discontinuity_Range& last = ranges.back();
        const std::uint64_t last_start = ranges.size() >= 2 ? ranges[ranges.size() - 2].End_Frame : 0;
        last.End_Frame = frames;
        if (frames - last_start == 1) {
            last.End_Timecode_Text = last.Start_Timecode_Text;
            last.End_Date_Text = last.Start_Date_Text;
            last.End_Time_Text = last.Start_Time_Text;
        } else {
            last.End_Timecode_Text = S.Current_Timecode_Text;
            last.End_Date_Text = S.Current_Date_Text;
            last.End_Time_Text = S.Current_Time_Text;
        }
    }

    // A piece of a sequence adds its counters to those of the pieces before it, once, and describes them all.
    const DvDif_Analysis_State* counts = &S;
    std::uint64_t counted_frames = frames;
    if (DvDif_Sequence_Totals* totals = Host.Sequence_Totals()) {
        if (!Added_To_Sequence) {
            Added_To_Sequence = true;
            Add_To_Sequence(*totals, S, frames);
        }
        counts = &totals->Sums;
        counted_frames = totals->Frames;
    }

    vosk::WideString short_text;
    vosk::WideString full_text;
    Compose_Summary(*counts, counted_frames, short_text, full_text);

    Host.Ensure_Video_Stream();
    const float verbosity = Host.Verbosity();
    vosk::WideString header;
    header.Decode_Utf8(Row_Header);
    Host.Fill_Summary_Field("Errors_Stats_Begin", header);
    Host.Fill_Summary_Field("Errors_Stats_03", counts->Level_Text_03);
    Host.Fill_Summary_Field("Errors_Stats_05", counts->Level_Text_05);
    Host.Fill_Summary_Field("Errors_Stats_09", counts->Level_Text_09);
    Host.Fill_Summary_Field("Errors_Stats_10", counts->Level_Text_10);
    const vosk::WideString& rows = verbosity >= 1.0f   ? counts->Level_Text_10
                                   : verbosity >= 0.9f ? counts->Level_Text_09
                                   : verbosity >= 0.5f ? counts->Level_Text_05
                                                       : counts->Level_Text_03;
    Host.Fill_Summary_Field("Errors_Stats", rows);
    Host.Fill_Summary_Field("Errors_Stats_End_03", short_text);
    Host.Fill_Summary_Field("Errors_Stats_End_05", full_text);
    Host.Fill_Summary_Field("Errors_Stats_End", verbosity >= 0.5f ? full_text : short_text);
    vosk::WideString count;
    Append_Decimal(count, counted_frames);
    Host.Fill_Summary_Field("FrameCount_Speed", count);
}

void DvDif_Analysis::Compose_Summary(const DvDif_Analysis_State& C, std::uint64_t frames, vosk::WideString& short_text,
                                     vosk::WideString& full_text) {
    if (frames) {
        Append_Ascii(full_text, "Frame Count: ");
        Append_Decimal(full_text, frames);
        Append_Ascii(full_text, "&&");
    }

    // Counts.
    vosk::WideString block;
    Append_Count_Line(block, "Frame count with video error concealment: ", C.Frames_With_Video_Error);
    if (C.STA_Totals_Exists) {
        vosk::WideString detail;
        std::uint64_t sum = 0;
        for (unsigned sta = 0; sta < 16; ++sta) {
            if (!C.STA_Totals[sta]) continue;
            sum += C.STA_Totals[sta];
            Append_Pad8(detail, C.STA_Totals[sta]);
            Append_Ascii(detail, " \"");
            detail.push_back(Hex_Digit(sta));
            Append_Ascii(detail, "\" errors, ");
        }
        if (detail.size() > 2) {
            Append_Ascii(block, "Total video error concealment:  ");
            Append_Pad8(block, sum);
            Append_Ascii(block, " errors (");
            Drop_Tail(detail, 2);
            block += detail;
            Append_Ascii(block, ")&");
        }
    }
    if (C.Audio_Error_Totals_Exists) {
        for (unsigned n = 0; n < 4; ++n) {
            if (C.Frames_With_Audio_Error[n]) {
                Append_Ascii(block, "Frame count with CH");
                Append_Decimal(block, n + 1);
                Append_Ascii(block, " audio error code: ");
                Append_Decimal(block, C.Frames_With_Audio_Error[n]);
                Append_Ascii(block, " frames &");
            }
            vosk::WideString detail;
            std::uint64_t sum = 0;
            for (unsigned sequence = 0; sequence < 16; ++sequence) {
                const std::uint64_t count = C.Audio_Error_Totals[n][sequence];
                if (!count) continue;
                sum += count;
                Append_Pad8(detail, count);
                Append_Ascii(detail, " Dseq=");
                detail.push_back(Hex_Digit(sequence));
                Append_Ascii(detail, ", ");
            }
            if (detail.size() > 2) {
                Append_Ascii(block, "Total audio error code for CH");
                Append_Decimal(block, n + 1);
                Append_Ascii(block, ":  ");
                Append_Pad8(block, sum);
                Append_Ascii(block, " errors (");
                Drop_Tail(detail, 2);
                block += detail;
                Append_Ascii(block, ")&");
            }
        }
    }
    Append_Count_Line(block, "Frame count with DV timecode incoherency: ", C.Frames_With_Timecode_Incoherency);
    Append_Count_Line(block, "Frame count with DIF incoherency: ", C.Frames_With_Null_Blocks);
    Append_Count_Line(block, "Frame count with Arbitrary bit inconsistency: ", C.Frames_With_Arb_Inconsistency);
    Append_Count_Line(block, "Frame count with stts fluctuation: ", C.Frames_With_Stts_Fluctuation);
    if (!block.empty()) {
        block.push_back(u'&');
        short_text += block;
        full_text += block;
    }

    // Ranges of continuous time code and recorded date/time.
    const auto& ranges = C.Discontinuity_Ranges;
    if ((!C.Current_Date_Text.empty() || !C.Current_Time_Text.empty()) && !ranges.empty()) {
        const DvDif_Timecode_Record& tc = C.Current_Timecode;
        const double rate = !Frame_Is_525_60() ? 25.0 : (tc.Known && !tc.Drop_Frame) ? 30.0 : 29.97;

        // One line per range, written straight into the full text (ranges can be as many as frames).
        Append_Ascii(full_text, Range_Header);
        std::uint64_t start = 0;
        vosk::WideString absolute;
        for (const Discontinuity_Range& range : ranges) {
            absolute.Format_Duration_Int64u(static_cast<std::uint64_t>(static_cast<double>(start) * 1000.0 / rate));
            full_text += absolute;
            full_text.push_back(u'\t');
            Append_Or(full_text, range.Start_Timecode_Text, "XX:XX:XX:XX");
            Append_Ascii(full_text, " - ");
            Append_Or(full_text, range.End_Timecode_Text, "XX:XX:XX:XX");
            full_text.push_back(u'\t');
            Append_Or(full_text, range.Start_Date_Text, "XXXX-XX-XX");
            full_text.push_back(u' ');
            Append_Or(full_text, range.Start_Time_Text, "XX:XX:XX:XX");
            Append_Ascii(full_text, " - ");
            Append_Or(full_text, range.End_Date_Text, "XXXX-XX-XX");
            full_text.push_back(u' ');
            Append_Or(full_text, range.End_Time_Text, "XX:XX:XX:XX");
            full_text.push_back(u'\t');
            Append_Pad8(full_text, start);
            Append_Ascii(full_text, " - ");
            Append_Pad8(full_text, range.End_Frame > start ? range.End_Frame - 1 : start);
            full_text.push_back(u'&');
            start = range.End_Frame;
        }
        full_text.push_back(u'&');
    }

    // Percentages (frames is at least 1: the final report counted a frame).
    if (C.Frames_With_Error && frames) {
        block.clear();
        Append_Percent_Line(block, "Percent of frames with Error: ", C.Frames_With_Error_Except_Arb, frames);
        Append_Percent_Line(block, "Percent of frames with Error (including Arbitrary bit inconsistency): ",
                            C.Frames_With_Error, frames);
        static constexpr const char* Column_Labels[7] = {
            nullptr,
            "Percent of frames with Video Error Concealment: ",
            "Percent of frames with Audio Errors: ",
            "Percent of frames with Timecode Incoherency: ",
            "Percent of frames with DIF Incoherency: ",
            "Percent of frames with Arbitrary bit inconsistency: ",
            "Percent of frames with Stts Fluctuation: ",
        };
        for (int column = 1; column <= 6; ++column)
            if (C.Error_Column_Counts[column])
                Append_Percent_Line(block, Column_Labels[column], C.Error_Column_Counts[column], frames);
        block.push_back(u'&');
        full_text += block;
    }

    // Each text ends with "&&" by now; it goes.
    if (short_text.size() > 2) Drop_Tail(short_text, 2);
    if (full_text.size() > 2) Drop_Tail(full_text, 2);
    if (short_text.empty()) {
        Append_Ascii(short_text, "No identified errors");
        Append_Ascii(full_text, "&&No identified errors");
    }
}

} // namespace orbicle
