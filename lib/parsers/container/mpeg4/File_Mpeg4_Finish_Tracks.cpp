// The finishing of each track before and after its sub-parser is merged: the time-code summary handed to the
// tracks a time code applies to, timing, frame counts and sizes from the sample tables, the relations that track
// references spell out, and the naming of the file by its one video stream.
#include "parsers/shared/Colour_Names.h"
#include "parsers/container/mpeg4/File_Mpeg4.h"
#include "parsers/container/mpeg4/Mpeg4_Channel_Names.h"
#include "parsers/video/avs/File_Avs3V.h"

#include "Byte_Order.h"
#include "framework/Field_Rows.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orbicle {

namespace {

constexpr std::uint32_t Rate_One = 0x10000; // 16.16 media rate 1.0

// An empty edit stores a media time of -1, which reads as all ones in either the 32-bit or the
// 64-bit form of the edit list, so both patterns are tested.
bool Is_Empty_Edit(const Mpeg4_Edit& edit) {
    return edit.Media_Time == 0xFFFFFFFF || edit.Media_Time == 0xFFFFFFFFFFFFFFFF;
}

// Joins the ids in the order given, so {3, 5} becomes "3,5". An empty list gives an empty text,
// which is why most callers test the list before they fill a field.
vosk::WideString Id_List(const std::vector<std::uint32_t>& ids, const char16_t* separator = u",") {
    vosk::WideString text;
    for (const std::uint32_t id : ids) {
        if (!text.empty()) text += separator;
        text += vosk::Make_WideString_Int64u(id);
    }
    return text;
}

// Takes its argument by value, so the caller's list keeps its order. The sort has to come first
// because std::unique drops only neighbouring duplicates: {5, 2, 5} becomes {2, 5, 5} and then {2,
// 5}.
std::vector<std::uint32_t> Sorted_Unique(std::vector<std::uint32_t> ids) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

const char16_t* Yes_No(bool value) {
    return value ? u"Yes" : u"No";
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Time-code summary: the start time code of the tracks a time-code track applies to

void File_Mpeg4::Complete_TimeCode_Track(std::uint32_t time_code_id) {
    // One track naming a time code names it for all.
    std::uint32_t lone = 0xFFFFFFFF;
    // Counts the tracks that name a time code and remembers the last one named. The value in lone
    // is used only when the count is exactly one, so which track was visited last does not matter.
    std::uint64_t referring = 0;
    for (const auto& [id, track] : Tracks)
        if (track.TimeCode_Track_ID != 0xFFFFFFFF) {
            lone = track.TimeCode_Track_ID;
            ++referring;
        }
    // The spread changes the tracks themselves, the time-code track included. With two or more
    // referring tracks nothing is spread, and each keeps its own reference.
    if (referring == 1)
        for (auto& [id, track] : Tracks)
            track.TimeCode_Track_ID = lone;
    // Evaluated after the spread above, so a lone reference to this time code already counts as a
    // reference from every track.
    const bool unreferenced = std::none_of(Tracks.begin(), Tracks.end(), [time_code_id](const auto& entry) {
        return entry.second.TimeCode_Track_ID == time_code_id;
    });

    Mpeg4_Track& source = Track(time_code_id);
    Update_TimeCode_Parser(source);
    File__Analyze* parser = source.Parsers.empty() ? nullptr : source.Parsers.front().get();
    for (auto& [id, track] : Tracks) {
        // A time code that no track names applies to every track that has a stream kind, but only
        // if it has a parser to give a start value. A track that names it is linked even without a
        // parser.
        const bool linked = track.TimeCode_Track_ID == time_code_id ||
                            (parser && unreferenced && track.Stream_Kind != StreamKind::None);
        if (!linked || track.Stream_Pos == No_Value) continue;
        const bool drop_frame = source.TimeCode && source.TimeCode->Drop_Frame;
        vosk::WideString delay;
        // The start value comes from the General stream of the time-code track's own parser, whose
        // fill must have run before "Delay" can be read. Without a parser, delay stays empty and
        // the loop stops short of the delay fields.
        if (parser) {
            Run_Fill_Of(parser);
            delay = parser->Get_Field_By_Name(StreamKind::General, 0, vosk::WideString(u"Delay"));
        }
        // The settings are written before the test for an empty delay, so a video track receives
        // them even when no start value could be worked out. A source without a decoded time code
        // reports "No" for the first two.
        if (track.Stream_Kind == StreamKind::Video) {
            const bool hours_24 = source.TimeCode && source.TimeCode->Hours_24_Max;
            Fill_Field_By_Name(StreamKind::Video, track.Stream_Pos, "Delay_Settings",
                               vosk::WideString(u"DropFrame=") + Yes_No(drop_frame));
            Fill_Field_By_Name(StreamKind::Video, track.Stream_Pos, "Delay_Settings",
                               vosk::WideString(u"24HourMax=") + Yes_No(hours_24));
            Fill_Field_By_Name(StreamKind::Video, track.Stream_Pos, "Delay_Settings",
                               vosk::WideString(u"IsVisual=") + Yes_No(source.TimeCode_Is_Visual));
        }
        // No rate, no delay: the time code then gives nothing to the tracks.
        if (track.Stream_Kind == StreamKind::Other || delay.empty()) continue;
        Fill_Field_By_Name(track.Stream_Kind, track.Stream_Pos, "Delay", delay);
        Fill_Field_By_Name(track.Stream_Kind, track.Stream_Pos, "Delay_DropFrame", Yes_No(drop_frame));
        Fill_Field_By_Name(track.Stream_Kind, track.Stream_Pos, "Delay_Source", u"Container");
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Timing, frame counts and sizes

void File_Mpeg4::Complete_Track_Timing(Mpeg4_Track& track) {
    // The sample tables give the real length of the media and the track header the presented
    // length. If they agree, the plain fields describe the media. If not, the media's values go to
    // the "Source_" fields and the plain ones are cut to the header. The delay step further down
    // tests for "Source_Duration", so it has to stay after this choice.
    const StreamKind kind = track.Stream_Kind;
    const std::uint64_t pos = track.Stream_Pos;
    if (kind == StreamKind::None || pos == No_Value) return;
    const std::uint32_t ts = track.Media_Time_Scale;

    // An edit list that repeats its first entry is that entry.
    auto& edits = track.Edit_List;
    // The first segment must already span the whole header duration, so a real sequence of
    // segments that only together add up to it is kept. Three identical entries of 5000 under a
    // header of 5000 shrink to one, which lets the single-edit delay case below recognise the
    // list.
    if (edits.size() > 1 && edits[0].Segment_Duration == track.Tkhd_Duration &&
        std::all_of(edits.begin() + 1, edits.end(), [&edits](const Mpeg4_Edit& e) {
            return e.Segment_Duration == edits[0].Segment_Duration && e.Media_Time == edits[0].Media_Time &&
                   e.Media_Rate == edits[0].Media_Rate;
        }))
        edits.resize(1);

    // For fragmented files the totals summed from the samples replace whatever duration and frame
    // count the stream had. The block below then finds these fields filled and leaves them alone.
    if (Is_Fragmented) {
        if (ts != 0)
            Fill_Field_By_Name_Float(kind, pos, "Duration",
                                     static_cast<float>(track.Stts_Duration) / static_cast<float>(ts) * 1000, 0, true);
        Fill_Field_By_Name_UInt64(kind, pos, "FrameCount", track.Stts_Sample_Count, 10, true);
        if (kind == StreamKind::Text && Query_Field_By_Name_Ref(kind, pos, "Format") == u"Timed Text")
            Fill_Field_By_Name_UInt64(kind, pos, "Events_Total", track.Text_Sample_Count, 10, true);
    }

    // Uncompressed audio (one sample per tick) and PCM are counted in samples, not frames.
    const bool counts_frames =
        !track.Is_Pcm && !(track.Stts_Entries.size() == 1 && track.Stts_Entries[0].second == 1 && ts >= 100);

    // Both time scales are divisors below: the movie scale for the header duration and the media
    // scale for the sample durations. Time-code tracks get none of these fields.
    if (Movie_Time_Scale != 0 && !track.TimeCode && ts != 0) {
        const auto& stts = track.Stts_Entries;
        const auto difference_text = [ts](std::uint64_t lone, std::uint32_t regular) {
            // The subtraction is done on unsigned 32-bit values and then read as signed, so a
            // frame shorter than the regular one gives a negative result. With a lone duration of
            // 500, a regular one of 1000 and a scale of 25000, the text is -20 milliseconds.
            const auto difference = static_cast<std::int32_t>(static_cast<std::uint32_t>(lone) - regular);
            return vosk::WideString().Format_Float64(static_cast<double>(difference) * 1000 / ts, 0);
        };
        vosk::WideString first_text, last_text;
        // An odd first frame takes up the first table entry, so the regular duration to compare it
        // with is in the second. With one entry there is nothing to compare.
        if (track.Stts_First_Duration != 0 && stts.size() > 1)
            first_text = difference_text(track.Stts_First_Duration, stts[1].second);
        if (track.Stts_Last_Duration != 0) {
            // The regular duration sits in entry 1 when entry 0 is an odd first frame, else in
            // entry 0. For {1, 500}, {98, 1000}, {1, 700} with both odd frames noted, the last
            // frame is compared with 1000. The size check below covers a table that has no such
            // entry.
            const std::size_t regular = track.Stts_First_Duration != 0 ? 1 : 0;
            if (regular < stts.size()) last_text = difference_text(track.Stts_Last_Duration, stts[regular].second);
        }

        const float seconds = static_cast<float>(track.Stts_Duration) / static_cast<float>(ts);
        const float movie = static_cast<float>(Movie_Time_Scale);
        // The header counts in movie ticks, which are often coarser than media ticks, so one tick
        // either way still counts as agreement. At 1000 ticks per second a header of 10000 accepts
        // media from 9.999 to 10.001 seconds.
        const float low = (static_cast<float>(track.Tkhd_Duration) - 1) / movie;
        const float high = (static_cast<float>(track.Tkhd_Duration) + 1) / movie;
        // A track header without a duration (0) trims nothing: the sample tables' duration stands.
        if (Is_Fragmented || seconds == 0 || track.Tkhd_Duration == 0 || (low <= seconds && seconds <= high)) {
            // A duration the stream already has is kept, such as the one filled above for a
            // fragmented file.
            if (Query_Field_By_Name_Ref(kind, pos, "Duration").empty())
                Fill_Field_By_Name_Float(kind, pos, "Duration", seconds * 1000, 0);
            if (!first_text.empty()) Fill_Field_By_Name(kind, pos, "Duration_FirstFrame", first_text);
            if (!last_text.empty()) Fill_Field_By_Name(kind, pos, "Duration_LastFrame", last_text);
            // The counts_frames test keeps sample-counted audio out: one table entry of duration 1
            // at a scale of 48000 is sound, while the same entry at a scale of 25 is video at 25
            // frames per second and is counted.
            if (counts_frames && Query_Field_By_Name_Ref(kind, pos, "FrameCount").empty() &&
                track.Stts_Sample_Count != 0)
                Fill_Field_By_Name_UInt64(kind, pos, "FrameCount", track.Stts_Sample_Count);
            // DV samples are the whole DIF stream, of which the sound it carries is described by streams of their
            // own: the video's size is its share of the bit rate, as in a DV file of its own.
            if (track.Stream_Size != 0 && !track.Is_Dv) {
                // A sub-parser that reports an encoded rate, or finds padding, says the samples hold more than its
                // stream.
                bool encoded = false;
                // The verdict is taken only from a single sub-parser; with none or several the
                // size counts as the plain stream size. Padding has to exceed 2 % of the bytes
                // read: 3 of 100 make the size an encoded one, 2 of 100 do not. The test for zero
                // bytes comes first to protect the division.
                if (track.Parsers.size() == 1) {
                    File__Analyze& parser = *track.Parsers.front();
                    encoded =
                        !parser.Query_Field_By_Name_Ref(kind, pos, "BitRate_Encoded").empty() ||
                        (parser.Bytes_Consumed_Total != 0 &&
                         static_cast<double>(parser.Junk_Bytes) / static_cast<double>(parser.Bytes_Consumed_Total) >
                             0.02);
                }
                Fill_Field_By_Name_UInt64(kind, pos, encoded ? "StreamSize_Encoded" : "StreamSize", track.Stream_Size);
            }
        } else {
            // From here the header and the samples disagree, so the sample tables' figures are
            // kept under "Source_" names. Filling "Source_Duration" also marks the track for the
            // delay step below, which does nothing without it.
            Fill_Field_By_Name_Float(kind, pos, "Source_Duration", seconds * 1000, 0);
            if (!first_text.empty()) Fill_Field_By_Name(kind, pos, "Source_Duration_FirstFrame", first_text);
            if (!last_text.empty()) Fill_Field_By_Name(kind, pos, "Source_Duration_LastFrame", last_text);
            if (counts_frames && track.Stts_Sample_Count != 0)
                Fill_Field_By_Name_UInt64(kind, pos, "Source_FrameCount", track.Stts_Sample_Count);
            if (track.Stream_Size != 0) Fill_Field_By_Name_UInt64(kind, pos, "Source_StreamSize", track.Stream_Size);
            // Replaces any earlier duration, because the presented length is now the header's.
            Fill_Field_By_Name_Float(kind, pos, "Duration", static_cast<float>(track.Tkhd_Duration) / movie * 1000, 0,
                                     true);
            // A last-frame difference describes the end of the whole media and no longer fits a
            // duration cut to the header.
            Clear_Field_By_Name(kind, pos, "Duration_LastFrame");

            // The frames the track header's duration covers.
            const double header_seconds =
                static_cast<double>(track.Tkhd_Duration) / static_cast<double>(Movie_Time_Scale);
            std::uint64_t n = 0;
            // Rounds to a whole count and turns negative results into 0, since a cast to unsigned
            // would otherwise make them huge.
            const auto rounded = [](double value) {
                const std::int64_t r = vosk::Round_Float64_To_Int64(value, true);
                return r < 0 ? std::uint64_t{0} : static_cast<std::uint64_t>(r);
            };
            // With one duration for all samples, the count is a plain division. A header of 4
            // seconds, a scale of 25000 and a duration of 1000 give 100 frames; if the media holds
            // only 80 samples, the result is 80.
            if (track.Stts_Min_Duration != 0 && track.Stts_Min_Duration == track.Stts_Max_Duration) {
                // No more frames than the media holds: a header longer than the media (an empty edit first, the
                // media starting later) spans a delay, not frames (the walk below stops at the media's end too).
                n = rounded(header_seconds * ts / track.Stts_Min_Duration);
                if (track.Stts_Sample_Count != 0) n = std::min(n, track.Stts_Sample_Count);
            } else {
                // With mixed durations, the table is walked until the header's length in media
                // ticks, t, is reached; p holds the ticks passed and n the samples passed. For
                // {10, 1000}, {10, 2000} and t = 14000, the first entry gives n = 10 and p =
                // 10000, and the second adds 4000 / 2000 = 2, so n = 12.
                const double t = static_cast<double>(rounded(header_seconds * ts));
                double p = 0;
                for (const auto& [count, duration] : stts) {
                    const double span = static_cast<double>(count) * duration;
                    if (p + span >= t) {
                        // The entry that reaches t contributes only the part still needed. An
                        // entry of zero duration adds nothing here, which avoids a division by
                        // zero.
                        if (duration != 0) n += rounded((t - p) / duration);
                        break;
                    }
                    // An entry that ends before t counts in full. If the table runs out first, n
                    // is the number of all its samples.
                    n += count;
                    p += span;
                }
            }
            // Replaces a frame count filled earlier, which could cover the whole media and not
            // just the part the header presents.
            if (counts_frames) Fill_Field_By_Name_UInt64(kind, pos, "FrameCount", n, 10, true);
            if (track.Is_Dv) {
                // The video's share of the bit rate, as above.
            } else if (track.Sample_Sizes_All.empty()) {
                // Without a table of sizes each sample has the same size, so the total is a
                // product. The first operand is widened before multiplying, so a result too large
                // for 64 bits is noticed and left out instead of wrapping round.
                const unsigned __int128 size =
                    static_cast<unsigned __int128>(track.Sample_Size_Multiplier) * track.Sample_Size_Constant * n;
                if (size <= std::numeric_limits<std::uint64_t>::max())
                    Fill_Field_By_Name_UInt64(kind, pos, "StreamSize", static_cast<std::uint64_t>(size));
            } else if (n <= track.Sample_Sizes_All.size()) {
                // Adds up the sizes of just the first n samples. The bound in the condition above
                // keeps the loop inside the table; if n is larger, no size is filled.
                std::uint64_t sum = 0;
                for (std::uint64_t i = 0; i < n; ++i)
                    sum += track.Sample_Sizes_All[i];
                // The name follows the stream: one that already reports an encoded bit rate gets
                // its size as an encoded size, so that the two figures belong together.
                Fill_Field_By_Name_UInt64(
                    kind, pos,
                    Query_Field_By_Name_Ref(kind, pos, "BitRate_Encoded").empty() ? "StreamSize" : "StreamSize_Encoded",
                    sum);
            }
        }
    }

    // The start delay an edit list gives: a first edit starting the media later, or an empty edit first.
    if (Movie_Time_Scale != 0) {
        // The delay d ends up in seconds. It stays 0, and nothing is filled, when the list has
        // neither of the two forms recognised here.
        double d = 0;
        if (edits.size() == 1 && edits[0].Segment_Duration == track.Tkhd_Duration && edits[0].Media_Rate == Rate_One) {
            // An edit that starts inside the media means the media begins before the presentation,
            // hence the minus sign. The media time counts in the track's own scale: 1000 at a
            // scale of 50000 gives -0.02 seconds.
            d = -static_cast<double>(edits[0].Media_Time);
            if (ts != 0) d /= ts;
        } else if (edits.size() == 2 && Is_Empty_Edit(edits[0]) &&
                   edits[0].Segment_Duration + edits[1].Segment_Duration == track.Tkhd_Duration &&
                   edits[0].Media_Rate == Rate_One && edits[1].Media_Rate == Rate_One) {
            // The length of an empty edit counts in movie ticks, unlike the media time above, so
            // it is divided by the movie scale. A first edit of 500 at 1000 ticks per second
            // delays the media by 0.5 seconds.
            d = static_cast<double>(edits[0].Segment_Duration);
            const std::int64_t lowered = vosk::Round_Float64_To_Int64(d, true);
            // This changes the track: later readers of Tkhd_Duration see the presented length
            // without the empty edit, for example 9500 for edits of 500 and 9500. The min keeps
            // the unsigned subtraction from going below zero.
            track.Tkhd_Duration -= std::min(track.Tkhd_Duration, static_cast<std::uint64_t>(lowered));
            d /= Movie_Time_Scale;
        }
        if (d != 0 && !Query_Field_By_Name_Ref(kind, pos, "Source_Duration").empty()) {
            // The stream's delay is stored in milliseconds and is added in seconds; the fill below
            // converts back. A delay of 3600000 with an edit of -0.02 seconds gives 3599980.
            d += Query_Field_By_Name(kind, pos, "Delay").Parse_Float64() / 1000;
            const vosk::WideString source = Query_Field_By_Name(kind, pos, "Delay_Source");
            // A delay that did not come from the container is also kept as the original one
            // together with its source, because the combined value below is labelled as the
            // container's.
            if (!source.empty() && source != u"Container") {
                Fill_Field_By_Name(kind, pos, "Delay_Original", Query_Field_By_Name(kind, pos, "Delay"));
                Fill_Field_By_Name(kind, pos, "Delay_Original_Source", source);
            }
            Fill_Field_By_Name_Float(kind, pos, "Source_Delay", d * 1000, 0, true);
            Fill_Field_By_Name(kind, pos, "Source_Delay_Source", u"Container", true);
            Set_Field_Options(kind, pos, "Source_Delay", "N NT");
            Set_Field_Options(kind, pos, "Source_Delay_Source", "N NT");
        }
    }

    if (kind == StreamKind::Video && !track.TimeCode && ts != 0 && track.Stts_Min_Duration != 0 &&
        track.Stts_Max_Duration != 0) {
        // The rate's own fill, which sets its numerator and denominator too.
        const std::uint64_t frame_rate_row = Field_Rows::Of(StreamKind::Video).Find("FrameRate");
        const float scale = static_cast<float>(ts);
        const float fastest = scale / static_cast<float>(track.Stts_Min_Duration);
        const float slowest = scale / static_cast<float>(track.Stts_Max_Duration);
        // The shortest duration gives the highest rate. Durations of 3000 and 3003 at a scale of
        // 90000 give 30.000 and 29.970, a variable rate. Durations of 400000 and 400001 at
        // 10000000 differ by less than 0.001 and count as constant.
        if (track.Stts_Min_Duration != track.Stts_Max_Duration && fastest - slowest >= 0.001F) {
            Fill_Field_By_Name_Float(kind, pos, "FrameRate_Minimum", slowest, 3, true);
            Fill_Field_By_Name_Float(kind, pos, "FrameRate_Maximum", fastest, 3, true);
            if (track.Stts_Duration != 0) {
                // The mean of several durations: 29.967 is no 29.970 to be snapped to.
                Suppress_FrameRate_Snap = true;
                // The mean is samples per tick times ticks per second: 300 samples over 301000
                // ticks at a scale of 30000 give 29.900.
                Fill_Field_Float(kind, pos, frame_rate_row,
                                 static_cast<float>(track.Stts_Sample_Count) / static_cast<float>(track.Stts_Duration) *
                                     scale,
                                 3, true);
                // The flag is a member that outlives this call, so it has to be cleared right
                // after the one fill it is meant for, or it would still be set for later rates.
                Suppress_FrameRate_Snap = false;
            }
            Fill_Field_By_Name(kind, pos, "FrameRate_Mode", u"VFR", true);
        } else {
            // Here the rates are equal or too close to tell apart, so either would do; the slower
            // one is used.
            Fill_Field_Float(kind, pos, frame_rate_row, slowest, 3, true);
            Fill_Field_By_Name(kind, pos, "FrameRate_Mode", u"CFR", true);
        }
    }

    // The media header's own duration is shown only where it contradicts the sum of the sample
    // durations.
    if (!Is_Fragmented && ts != 0 && track.Media_Duration != track.Stts_Duration)
        Fill_Field_By_Name_Float(kind, pos, "mdhd_Duration",
                                 static_cast<float>(track.Media_Duration) / static_cast<float>(ts) * 1000, 0);
}

// Judges the mode from the spread of the sample sizes, and only if nothing has set it before. A
// track with a list of sync samples is left out. Sizes from 1000 to 1009 bytes are constant, from
// 1000 to 1011 variable.
void File_Mpeg4::Complete_Bit_Rate_Mode(const Mpeg4_Track& track) {
    const StreamKind kind = track.Stream_Kind;
    const std::uint64_t pos = track.Stream_Pos;
    if (kind == StreamKind::None || kind == StreamKind::Menu || pos == No_Value || Is_Fragmented) return;
    if (!Query_Field_By_Name_Ref(kind, pos, "BitRate_Mode").empty() || !track.Sync_Samples.empty() ||
        track.Sample_Sizes_All.empty())
        return;
    // The early return above guarantees at least one size, without which both iterators would
    // point past the end.
    const auto [smallest, largest] = std::minmax_element(track.Sample_Sizes_All.begin(), track.Sample_Sizes_All.end());
    // Sizes within 1 % of each other are a constant rate (the double just below 1.01: 1.01 itself is variable).
    const bool variable = static_cast<double>(*largest) > static_cast<double>(*smallest) * 1.0099999999999998;
    Fill_Field_By_Name(kind, pos, "BitRate_Mode", variable ? u"VBR" : u"CBR");
}

// ---------------------------------------------------------------------------------------------------------------
// Track relations

void File_Mpeg4::Complete_Track_Relations(Mpeg4_Track& track) {
    // Follows references into other tracks and reads their lists and enabled flags, so all tracks
    // have to be read before the first one is finished here.
    const StreamKind kind = track.Stream_Kind;
    const std::uint64_t pos = track.Stream_Pos;
    if (kind == StreamKind::None || pos == No_Value) return;
    const auto fill = [&](const char* name, const vosk::WideString& value) {
        Fill_Field_By_Name(kind, pos, name, value);
    };
    // Gives null for an id that no track has. Such an id still appears in the lists printed
    // directly, but it cannot be followed any further.
    const auto other = [this](std::uint32_t id) -> const Mpeg4_Track* {
        const auto found = Tracks.find(id);
        return found == Tracks.end() ? nullptr : &found->second;
    };

    if (kind != StreamKind::General && kind != StreamKind::Menu) {
        if (kind == StreamKind::Text) {
            // Starts with the tracks that follow this subtitle directly, then adds those that
            // follow its forced or full counterpart. If audio track 2 follows subtitle 3, and
            // forced subtitle 4 is linked to 3, then 4 is also listed for 2. One track can be
            // reached both ways, hence the removal of duplicates.
            std::vector<std::uint32_t> ids = track.Ref_Folw_From;
            for (const auto* list : {&track.Ref_Forc_To, &track.Ref_Forc_From})
                for (const std::uint32_t id : *list)
                    if (const Mpeg4_Track* t = other(id))
                        ids.insert(ids.end(), t->Ref_Folw_From.begin(), t->Ref_Folw_From.end());
            if (!ids.empty()) fill("Subtitles For", Id_List(Sorted_Unique(ids)));
        }

        // The order of the tests decides: excluded wins over enabled, and only a track that is
        // neither looks at its fallback partners.
        if (track.Excluded) {
            fill("Default", u"Excluded");
        } else if (track.Enabled) {
            // An enabled track without an alternate group gets no entry, since there is no choice
            // among tracks for it to be the default of. The group must therefore be filled before
            // this call.
            if (!Query_Field_By_Name_Ref(kind, pos, "AlternateGroup").empty()) fill("Default", u"Yes");
        } else {
            // A disabled track may still be chosen through an enabled track it shares a fallback
            // reference with, in either direction, so those ids are named instead of a plain "No".
            std::vector<std::uint32_t> enabled;
            for (const auto* list : {&track.Ref_Fall_To, &track.Ref_Fall_From})
                for (const std::uint32_t id : *list)
                    if (const Mpeg4_Track* t = other(id); t && t->Enabled) enabled.push_back(id);
            fill("Default", enabled.empty() ? vosk::WideString(u"No") : u"Inherited From: " + Id_List(enabled, u" ,"));
        }

        if (kind == StreamKind::Text) {
            // A track that its kind or characteristics already mark forced stays so: its sample description's
            // flags (often unset by muxers that write the kind box) add no second value.
            if (Query_Field_By_Name_Ref(kind, pos, "Forced") != u"Yes")
                fill("Forced", track.Forced_Some && track.Forced_All ? u"Yes"
                               : track.Forced_Some                   ? u"Mixed"
                                                                     : u"No");
            // A full alternative is named only for a track that has forced samples itself; the
            // reverse relation below needs no such test.
            if (track.Forced_Some && !track.Ref_Forc_From.empty())
                fill("Full Alternative", Id_List(track.Ref_Forc_From));
            if (!track.Ref_Forc_To.empty()) fill("Forced Alternative", Id_List(track.Ref_Forc_To));
        }

        if (kind == StreamKind::Audio) {
            if (!track.Ref_Fall_To.empty()) fill("Fallback To", Id_List(track.Ref_Fall_To));
            if (!track.Ref_Fall_From.empty()) fill("Fallback From", Id_List(track.Ref_Fall_From));
            if (!track.Ref_Folw_To.empty()) {
                // The mirror image of "Subtitles For" above. The loop runs over the track's own
                // list and not over ids, because ids grows inside it and its iterators would
                // become invalid.
                std::vector<std::uint32_t> ids = track.Ref_Folw_To;
                for (const std::uint32_t id : track.Ref_Folw_To)
                    if (const Mpeg4_Track* t = other(id)) {
                        ids.insert(ids.end(), t->Ref_Forc_To.begin(), t->Ref_Forc_To.end());
                        ids.insert(ids.end(), t->Ref_Forc_From.begin(), t->Ref_Forc_From.end());
                    }
                fill("Subtitles", Id_List(Sorted_Unique(ids)));
            }
        }

        // The two directions exclude each other: a track that refers to captions is not also
        // listed as the captions of another.
        if (!track.Ref_Clcp_To.empty())
            fill("Closed Captions", Id_List(track.Ref_Clcp_To));
        else if (!track.Ref_Clcp_From.empty())
            fill("Closed Captions For", Id_List(track.Ref_Clcp_From));

        if (!track.Ref_Chap_To.empty()) fill("Menus", Id_List(track.Ref_Chap_To));

        // These are the tracks that describe this one. If such a track has a single parser that
        // found a video stream, that stream is merged into this video stream; for other kinds of
        // track only the ids are listed.
        if (!track.Ref_Cdsc_From.empty()) {
            for (const std::uint32_t id : track.Ref_Cdsc_From) {
                const Mpeg4_Track* t = other(id);
                if (t && t->Parsers.size() == 1 && t->Parsers.front()->Count_Streams(StreamKind::Video) != 0 &&
                    kind == StreamKind::Video)
                    Import_Stream(*t->Parsers.front(), StreamKind::Video, 0, pos, true);
            }
            fill("Metas", Id_List(track.Ref_Cdsc_From));
        }

        for (const auto& [name, ids] : track.References_By_Name)
            fill(name.c_str(), Id_List(ids));
    }
    // Stands outside the block above so that chapter tracks, which have the menu kind, get it too.
    if (!track.Ref_Chap_From.empty()) fill("Menu For", Id_List(track.Ref_Chap_From));
}

// A track whose number was already taken is stored under another id. Its streams get the number
// from the file back, along with a conformance error. From then on streams of two tracks can share
// an ID, so it no longer identifies the track.
void File_Mpeg4::Complete_Renumbered_Track_Id(std::uint32_t id, const Mpeg4_Track& track) {
    if (!track.Tkhd_Seen || id == track.Track_ID_In_File) return;
    const vosk::WideString key = vosk::Make_WideString_Int64u(id);
    const vosk::WideString in_file = vosk::Make_WideString_Int64u(track.Track_ID_In_File);
    const vosk::WideString message = u"track_ID " + in_file + u" is already used by another track";
    // All kinds are searched, not just the track's own stream, because one track can own several
    // streams, with IDs of the form "7-1".
    for (const StreamKind kind : {StreamKind::Video, StreamKind::Audio, StreamKind::Text, StreamKind::Other,
                                  StreamKind::Image, StreamKind::Menu})
        for (std::uint64_t pos = 0; pos < Count_Streams(kind); ++pos) {
            const vosk::WideString stream_id = Query_Field_By_Name(kind, pos, "ID");
            const std::size_t dash = stream_id.find(u'-');
            // Only the part before the dash is compared, and it must match in full: with key 7,
            // "7" and "7-1" match and "70" does not. Without a dash the whole text is compared.
            if (stream_id.substr(0, dash) != key) continue;
            vosk::WideString rewritten = in_file;
            // The part after the dash is kept, so with 2 as the number in the file "7-1" becomes
            // "2-1".
            if (dash != vosk::WideString::npos) rewritten += stream_id.substr(dash);
            Fill_Field_By_Name(kind, pos, "ID", rewritten, true);
            Fill_Field_By_Name(kind, pos, "ConformanceErrors", u"Yes", true);
            Fill_Field_By_Name(kind, pos, "ConformanceErrors tkhd", u"Yes", true);
            Fill_Field_By_Name(kind, pos, "ConformanceErrors tkhd track_ID", message, true);
        }
}

// ---------------------------------------------------------------------------------------------------------------
// DVCPRO HD bit rate and commercial names

void File_Mpeg4::Complete_Commercial_Names() {
    // The file takes its name from its video, which is only clear when there is exactly one. The
    // streams are completed next because everything below reads their bit rates and names.
    if (Count_Streams(StreamKind::Video) != 1) return;
    Complete_Each_Stream();

    const auto video = [this](const char* name) -> const vosk::WideString& {
        return Query_Field_By_Name_Ref(StreamKind::Video, 0, name);
    };
    if (video("Format") == u"DV" && video("Format_Commercial") == u"DVCPRO HD") {
        const std::uint32_t rate = video("BitRate").Parse_Int32u();
        const std::uint32_t maximum = video("BitRate_Maximum").Parse_Int32u();
        // DVCPRO HD is a constant rate: a measured rate above the maximum is the maximum.
        if (maximum != 0 && rate >= maximum) {
            // Both rates were parsed into local values before this, so the field can be cleared
            // first. An equal rate comes here too and loses its redundant maximum.
            Clear_Field_By_Name(StreamKind::Video, 0, "BitRate_Maximum");
            Fill_Field_By_Name_UInt32(StreamKind::Video, 0, "BitRate", maximum, 10, true);
            Fill_Field_By_Name(StreamKind::Video, 0, "BitRate_Mode", u"CBR", true);
        }
    }

    // A copy and not a reference, so the text stays fixed while the fills below write fields.
    const vosk::WideString commercial = video("Format_Commercial_IfAny");
    if (!commercial.empty()) {
        Fill_Field_By_Name(StreamKind::General, 0, "Format_Commercial_IfAny", commercial);
        // The container's format goes in front of the name, as in "MPEG-4 DVCPRO HD". The return
        // keeps the table below from giving a second name.
        Fill_Field_By_Name(StreamKind::General, 0, "Format_Commercial",
                           Query_Field_By_Name(StreamKind::General, 0, "Format") + u' ' + commercial);
        return;
    }

    // XDCAM recordings are named by their bit rate and chroma subsampling.
    struct Xdcam_Row {
        const char16_t* Chroma;
        const char16_t* Rate;
        const char16_t* Name;
    };
    // Each row needs both its chroma subsampling and its rate to match. The rates are compared as
    // text, so they must be written exactly as the fields hold them.
    static constexpr Xdcam_Row Xdcam_Rows[] = {{u"4:2:0", u"18000000", u"XDCAM EX 18"},
                                               {u"4:2:0", u"25000000", u"XDCAM EX 25"},
                                               {u"4:2:0", u"35000000", u"XDCAM EX 35"},
                                               {u"4:2:2", u"50000000", u"XDCAM HD422"}};
    // Streams with a group of pictures of one frame are left out, as the names in the table are
    // not given to intra-only video.
    if (video("Format") != u"MPEG Video" || video("Format_Settings_GOP") == u"N=1") return;
    for (const Xdcam_Row& row : Xdcam_Rows) {
        if (video("ChromaSubsampling") != row.Chroma) continue;
        // The rate may stand in any of the three fields, since a measured rate rarely hits the
        // round figure: 34900000 does not match, but a nominal or maximum rate of 35000000 does.
        if (video("BitRate") != row.Rate && video("BitRate_Nominal") != row.Rate &&
            video("BitRate_Maximum") != row.Rate)
            continue;
        Fill_Field_By_Name(StreamKind::General, 0, "Format_Commercial_IfAny", row.Name);
        Fill_Field_By_Name(StreamKind::Video, 0, "Format_Commercial_IfAny", row.Name);
        return;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Per-track descriptive fields: the handler type of a track without a stream of its own, the colour description,
// clean aperture and pixel aspect ratio, the stereo default of QuickTime sound, the configuration boxes noted and
// the profiles of the MPEG-4 descriptors.

void File_Mpeg4::Complete_Track_Descriptions(Mpeg4_Track& track) {
    if (track.Hdlr_Subtype != 0) {
        bool fill = false;
        // A track that no parser gave a stream still gets one of the kind Other, so that it is
        // reported and can carry its handler type.
        if (track.Stream_Pos == No_Value) {
            track.Stream_Kind = StreamKind::Other;
            track.Stream_Pos = Create_Stream(StreamKind::Other);
            fill = true;
        } else if (track.Stream_Kind == StreamKind::Other) {
            // A format that only repeats the codec id says nothing more about the track, so it
            // counts as no format and the handler type is added.
            const vosk::WideString& format = Query_Field_By_Name_Ref(StreamKind::Other, track.Stream_Pos, "Format");
            fill =
                Query_Field_By_Name_Ref(StreamKind::Other, track.Stream_Pos, "Type").empty() &&
                (format.empty() || format == Query_Field_By_Name_Ref(StreamKind::Other, track.Stream_Pos, "CodecID"));
        }
        if (fill)
            Fill_Field_By_Name(StreamKind::Other, track.Stream_Pos, "Type",
                               vosk::WideString().Format_Code4(track.Hdlr_Subtype));
        // Complete_Track_Configuration writes to the stream these two members name and not to the
        // track's own position, so it depends on this call having been made for the same track
        // before it. Without a handler type they keep their earlier values.
        Last_Stream_Kind = track.Stream_Kind;
        Last_Stream_Position = track.Stream_Pos;
    }
    if (track.Stream_Kind != StreamKind::Video || track.Stream_Pos == No_Value) return;
    const std::uint64_t v = track.Stream_Pos;
    // The text belongs to the whole file, so it only fills a gap: a ratio the stream already has
    // is kept. The real frame rate below follows the same rule.
    if (!Display_Aspect_Ratio_Text.empty() &&
        Query_Field_By_Name_Ref(StreamKind::Video, v, "DisplayAspectRatio").empty())
        Fill_Field_By_Name(StreamKind::Video, v, "DisplayAspectRatio", Display_Aspect_Ratio_Text);
    if (!Capture_Fps_Text.empty() && Query_Field_By_Name_Ref(StreamKind::Video, v, "FrameRate_Real").empty())
        Fill_Field_By_Name(StreamKind::Video, v, "FrameRate_Real", Capture_Fps_Text);
    if (!track.Colour_Description) return;
    // The entries are, in order, the primaries, the transfer function, the matrix, whether a range
    // is given, and whether that range is full.
    const auto& colour = *track.Colour_Description;
    const auto wide = [](const char* text) {
        vosk::WideString out;
        out.Decode_Utf8(text);
        return out;
    };
    // A colour value a configuration record gave the stream already (the Dolby Vision profile 5 description) is
    // not given a second time.
    const auto fill_colour = [&](const char* name, const vosk::WideString& value) {
        if (Query_Field_By_Name_Ref(StreamKind::Video, v, name).empty())
            Fill_Field_By_Name(StreamKind::Video, v, name, value);
    };
    Fill_Field_By_Name(StreamKind::Video, v, "colour_description_present", u"Yes");
    fill_colour("colour_primaries", wide(Get_Colour_Primaries_Name(colour[0])));
    fill_colour("transfer_characteristics", wide(Get_Transfer_Characteristics_Name(colour[1])));
    // AVS3 numbers two of its matrices one below the common table.
    const bool avs3 = Query_Field_By_Name_Ref(StreamKind::Video, v, "CodecID") == u"avs3";
    fill_colour("matrix_coefficients",
                wide(avs3 ? Get_Avs3_Matrix_Coefficients_Name(colour[2]) : Get_Matrix_Coefficients_Name(colour[2])));
    // Matrix value 2 means unspecified, so it must not replace a colour space the stream already
    // has; any other value does.
    if (colour[2] != 2)
        Fill_Field_By_Name(StreamKind::Video, v, "ColorSpace", wide(Get_Colour_Space_From_Matrix(colour[2])), true);
    // Without a stated range the field stays empty, so "Limited" is never just assumed.
    if (colour[3]) fill_colour("colour_range", colour[4] ? u"Full" : u"Limited");
}

// The clean aperture fields replace earlier values and depend on the width alone being set; the
// height and the pixel ratio are then written with it.
void File_Mpeg4::Complete_Track_Geometry(Mpeg4_Track& track) {
    if (track.Clap_Width_Ratio != 0 && track.Stream_Kind == StreamKind::Video && track.Stream_Pos != No_Value) {
        Fill_Field_By_Name_Float32(StreamKind::Video, track.Stream_Pos, "Width_CleanAperture", track.Clap_Width_Ratio,
                                   0, true);
        Fill_Field_By_Name_Float32(StreamKind::Video, track.Stream_Pos, "Height_CleanAperture", track.Clap_Height_Ratio,
                                   0, true);
        Fill_Field_By_Name_Float32(StreamKind::Video, track.Stream_Pos, "PixelAspectRatio_CleanAperture",
                                   track.Pasp_Ratio, 3, true);
    }
    if (track.Stream_Kind == StreamKind::Audio && track.Stream_Pos != No_Value) {
        const std::uint64_t a = track.Stream_Pos;
        // The stereo default applies only if both the positions and the layout are empty, so a
        // description the file gives is never mixed with it. The General profile must have been
        // filled before this call.
        if (Query_Field_By_Name_Ref(StreamKind::Audio, a, "Channel(s)") == u"2" &&
            Query_Field_By_Name_Ref(StreamKind::Audio, a, "ChannelPositions").empty() &&
            Query_Field_By_Name_Ref(StreamKind::Audio, a, "ChannelLayout").empty() &&
            Query_Field_By_Name_Ref(StreamKind::General, 0, "Format_Profile") == u"QuickTime") {
            Fill_Field_By_Name_Text(StreamKind::Audio, a, "ChannelPositions", Get_Chan_Layout_Tag_Positions(101));
            Fill_Field_By_Name_Text(StreamKind::Audio, a, "ChannelLayout", Get_Chan_Layout_Tag_Layout(101));
        }
    }
}

// Works on the last stream noted, as Complete_Track_Descriptions leaves it, and does nothing if
// there is none.
void File_Mpeg4::Complete_Track_Configuration(std::uint32_t id, Mpeg4_Track& track) {
    const StreamKind kind = Last_Stream_Kind;
    const std::uint64_t position = Last_Stream_Position;
    if (kind == StreamKind::None || position == No_Value) return;
    for (const auto& [name, text] : track.Item_Infos)
        Fill_Field_By_Name(kind, position, name.c_str(), text);
    vosk::WideString boxes;
    // The box codes are joined in the order they were noted, for example "avcC+btrt". Without any,
    // the text handed on is empty.
    for (const std::uint32_t code : track.Config_Box_Codes) {
        if (!boxes.empty()) boxes += u'+';
        boxes += vosk::WideString().Format_Code4(code);
    }
    Fill_Field_By_Name(kind, position, "CodecConfigurationBox", boxes);
    for (const auto& [track_id, entry] : Es_Id_Map) {
        // An entry has to match the track's kind as well as its id, so a profile meant for another
        // kind of stream is not taken over.
        if (track_id != id || entry.Stream_Kind != track.Stream_Kind) continue;
        // The profile goes where there is room: into the profile field if that is empty, else, for
        // AAC sound only, into an empty level field. A profile found in the stream itself is thus
        // never overwritten.
        if (Query_Field_By_Name_Ref(kind, position, "Format_Profile").empty())
            Fill_Field_By_Name(kind, position, "Format_Profile", entry.Profile_Level);
        else if (kind == StreamKind::Audio &&
                 Query_Field_By_Name_Ref(kind, position, "Format").find(u"AAC") != vosk::WideString::npos &&
                 Query_Field_By_Name_Ref(kind, position, "Format_Level").empty())
            Fill_Field_By_Name(kind, position, "Format_Level", entry.Profile_Level);
    }
}

} // namespace orbicle
