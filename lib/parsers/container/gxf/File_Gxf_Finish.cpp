// GXF finishing: the tracks' names are tidied and numbered mono tracks merged, every track parser is finished and
// its streams imported with the container's identifiers, delays and titles, then the material's frame count and
// duration and one Other stream per time-code track.
#include "parsers/container/gxf/File_Gxf.h"

#include "config/Analysis_Config.h"
#include "parsers/container/gxf/File_Gxf_TimeCode.h"

#include <cmath>

namespace orbicle {

namespace {

// Turns the parsed tracks into reported streams, in passes whose order matters. Conclude_Streams
// first trims the file names and folds numbered mono tracks into their first one, marking the
// absorbed tracks with media type 255. Conclude_Track then finishes a track's parser and copies
// its streams, passing over the marked tracks. The frame count follows, because it is written to
// the first Video stream, which has to exist by then. Delays and the closing time-code streams
// both take their start from TimeCode_Start_Of, so they agree on it.
vosk::WideString Decimal(std::uint64_t value) {
    return vosk::Make_WideString_Int64u(value);
}

// True when the first occurrence of the suffix in the name ends it.
bool Ends_With_First(const vosk::WideString& name, const char16_t* suffix) {
    // The 3 below is the suffix length, so callers must pass three characters. "clip.M0" passes,
    // while "a.M0.M0" fails: the first match is at 1, not at 7 - 3 = 4.
    const std::size_t at = name.find(suffix);
    return at != vosk::WideString::npos && name.size() >= 3 && at == name.size() - 3;
}

} // namespace

// The outputs are reset first and mean something only when the result is true. Tracks is indexed
// without a check, so the 64 records must exist; Conclude_Streams makes sure of that before it
// gets here.
bool File_Gxf::TimeCode_Start_Of(std::uint8_t id, std::int64_t& milliseconds, std::string& text, bool& from_map) const {
    milliseconds = -1;
    text.clear();
    from_map = false;
    const auto entry = TimeCode_Starts.find(id);
    if (entry == TimeCode_Starts.end()) return false;
    const Gxf_Track& track = Tracks[id];
    // The cast fails for a parser of another class, which leaves -1 in place and so falls through
    // to the map's value.
    if (!track.Parsers.empty())
        if (const auto* time_code = dynamic_cast<const File_Gxf_TimeCode*>(track.Parsers.front().get())) {
            milliseconds = time_code->First_Milliseconds;
            text = time_code->First_Text;
        }
    // A start of 0 ms (midnight) is a known value; -1 alone means that the parser kept no time
    // code.
    if (milliseconds == -1) {
        milliseconds = entry->second.Milliseconds;
        text = entry->second.Text;
        from_map = true;
    }
    return milliseconds != -1;
}

// The map is ordered by its key, so the lowest track ID with a known start wins.
bool File_Gxf::Find_TimeCode_Offset(std::int64_t& milliseconds, std::string& text, bool& from_map) const {
    for (const auto& entry : TimeCode_Starts)
        if (TimeCode_Start_Of(entry.first, milliseconds, text, from_map)) return true;
    return false;
}

void File_Gxf::Conclude_Streams() {
    // The code below indexes Tracks up to 63 and reads Tracks[0] directly, so nothing is reported
    // until the 64 records exist.
    if (Tracks.size() != Track_Count) return;

    // Names, and numbered mono tracks (a.A0, a.A1 ...) joined into the first when asked.
    const bool merge_mono = Per_File_Config && Per_File_Config->Get_File_Audio_MergeMonoStreams();
    for (std::uint64_t i = 0; i < Track_Count; ++i) {
        Gxf_Track& track = Tracks[i];
        vosk::WideString& name = track.Media_File_Name;
        const StreamKind kind = Get_Gxf_Media_Type_Stream_Kind(track.Media_Type);
        if (kind == StreamKind::Video) {
            if (Ends_With_First(name, u".M0") || Ends_With_First(name, u".H0")) name.resize(name.size() - 3);
        } else if (kind == StreamKind::Audio && merge_mono && Ends_With_First(name, u".A0")) {
            const vosk::WideString base = name.substr(0, name.size() - 3);
            // The number in the name must equal the distance between the tracks: with "clip.A0" on
            // track 4, "clip.A1" has to be on track 5 and "clip.A2" on track 6. A track that does
            // not match is passed over without ending the search, so "clip.A3" on track 7 still
            // joins when track 6 does not.
            for (std::uint64_t j = i + 1; j < Track_Count; ++j) {
                Gxf_Track& other = Tracks[j];
                if (other.Media_File_Name != base + u".A" + Decimal(j - i)) continue;
                // The suffix is dropped only once a partner is found; a lone "clip.A0" keeps its
                // full name. The comparison above uses the copy in base, so changing the name here
                // does not disturb later matches.
                name = base;
                if (track.Parsers.size() == 1 && other.Parsers.size() == 1) {
                    File__Analyze& mine = *track.Parsers.front();
                    File__Analyze& theirs = *other.Parsers.front();
                    // The sums build up over the partners, since the first track's value already
                    // contains the earlier ones: three tracks of one channel give 1 + 1 = 2, then
                    // 2 + 1 = 3.
                    for (const char* field : {"Channel(s)", "BitRate"}) {
                        vosk::WideString a = mine.Query_Field_By_Name(StreamKind::Audio, 0, field);
                        vosk::WideString b = theirs.Query_Field_By_Name(StreamKind::Audio, 0, field);
                        // Fixed properties of the media type count where the parser gives none.
                        if (a.empty() && track.Infos.count(field)) a = track.Infos[field];
                        if (b.empty() && other.Infos.count(field)) b = other.Infos[field];
                        const auto sum = static_cast<std::uint64_t>(std::llround(a.Parse_Float64())) +
                                         static_cast<std::uint64_t>(std::llround(b.Parse_Float64()));
                        if (mine.Count_Streams(StreamKind::Audio) != 0)
                            mine.Fill_Field_By_Name(StreamKind::Audio, 0, field, Decimal(sum), true);
                        // Stored here as well, so that the running sum survives when the first
                        // track's parser has no audio stream yet to hold it.
                        track.Infos[field] = Decimal(sum);
                    }
                }
                // Conclude_Track returns at once for type 255, so the absorbed track gets no
                // stream of its own.
                other.Media_Type = 255;
            }
        }
    }

    // Runs in track order, which matters to text streams: they copy their delay from the last
    // Video stream created so far.
    for (std::uint64_t i = 0; i < Track_Count; ++i)
        Conclude_Track(i, Tracks[i]);

    // The material's length.
    const double rate = Get_Gxf_Frame_Rate(Tracks[0].Frame_Rate_Code);
    // Both end fields are included in the count: fields 0 to 499 at two fields per frame give 500
    // / 2 = 250 frames, and at 25 frames a second 250 / 25 * 1000 = 10000 ms. With an unknown rate
    // the frame count is still written and the duration left out.
    if (First_Field_Known && Last_Field_Known && Last_Field != First_Field && Count_Streams(StreamKind::Video) != 0) {
        const std::uint32_t frames = (Last_Field - First_Field + 1) / Fields_Per_Frame;
        Fill_Field_By_Name_UInt32(StreamKind::Video, 0, "FrameCount", frames, 10, true);
        if (rate != 0) Fill_Field_By_Name_Float(StreamKind::Video, 0, "Duration", frames / rate * 1000, 0, true);
        if (Query_Field_By_Name_Ref(StreamKind::Video, 0, "Format") == u"MPEG Video")
            Fill_Field_By_Name(StreamKind::Video, 0, "BitRate",
                               Query_Field_By_Name(StreamKind::Video, 0, "BitRate_Nominal"));
    }

    // One Other stream per time-code track whose start is known.
    for (const auto& entry : TimeCode_Starts) {
        const std::uint8_t id = entry.first;
        const Gxf_Track& track = Tracks[id];
        std::int64_t milliseconds = -1;
        std::string text;
        bool from_map = false;
        if (!TimeCode_Start_Of(id, milliseconds, text, from_map)) continue;
        const std::uint64_t position = Create_Stream(StreamKind::Other);
        Fill_Field_By_Name(StreamKind::Other, position, "CodecID", Decimal(track.Media_Type));
        Fill_Field_By_Name(StreamKind::Other, position, "ID", Decimal(id));
        Fill_Field_By_Name(StreamKind::Other, position, "Type", u"Time code");
        Fill_Field_By_Name(StreamKind::Other, position, "Format", u"SMPTE TC");
        Fill_Field_By_Name_String(StreamKind::Other, position, "TimeCode_FirstFrame", text);
        // Marks a start that comes from the map because the track's own parser had none.
        if (from_map) Fill_Field_By_Name(StreamKind::Other, position, "TimeCode_Stripped", u"Yes");
        Fill_Field_By_Name(StreamKind::Other, position, "Title", track.Media_File_Name);
    }
}

// Handles a track with exactly one accepted parser; others are left out of the report.
void File_Gxf::Conclude_Track(std::uint64_t index, Gxf_Track& track) {
    if (track.Media_Type == 255 || track.Parsers.size() != 1 || !track.Parsers.front()->Is_Accepted()) return;
    File__Analyze& parser = *track.Parsers.front();
    Last_Stream_Kind = StreamKind::None;
    Last_Stream_Position = No_Value;
    // The parser's data has ended: finishing it is not a jump, so nothing it counted is reset.
    Run_Fill_Of(&parser);
    Finish_Sub_Parser(&parser);
    // This return comes after the parser is finished, so time-code tracks and the first track of a
    // pair are completed too, though they add no streams here. Time-code tracks get theirs at the
    // end of Conclude_Streams, and the first of a pair is named by its partner.
    if (TimeCode_Starts.count(static_cast<std::uint8_t>(index)) || !track.Reports_Streams) return;

    const vosk::WideString id = Decimal(index);
    const double first_rate = Get_Gxf_Frame_Rate(Tracks[0].Frame_Rate_Code);
    // The delay of the material's start: its time code, else its first field.
    const auto fill_delay = [&](StreamKind kind, std::uint64_t position) {
        // The field number serves only when the map lists no time-code track. If such tracks exist
        // but none has a known start, no delay is written.
        if (TimeCode_Starts.empty()) {
            if (first_rate != 0) {
                const std::uint32_t first = First_Field_Known ? First_Field : 0;
                // The inner division is on integers and drops an odd field: first field 101 at two
                // fields per frame gives frame 50, and at 25 frames a second a delay of 2000 ms.
                Fill_Field_By_Name_Float(kind, position, "Delay", (first / Fields_Per_Frame) / first_rate * 1000, 0);
                Fill_Field_By_Name(kind, position, "Delay_Source", u"Container");
            }
            return;
        }
        for (const auto& entry : TimeCode_Starts) {
            std::int64_t milliseconds = -1;
            std::string text;
            bool from_map = false;
            if (!TimeCode_Start_Of(entry.first, milliseconds, text, from_map)) continue;
            Fill_Field_By_Name_Int64(kind, position, "Delay", milliseconds);
            // In the 11 characters of HH:MM:SS:FF, index 8 is the separator before the frames, so
            // "01:00:00;00" gives Yes. An empty text leaves the field unset.
            if (text.size() == 11)
                Fill_Field_By_Name(kind, position, "Delay_DropFrame", text[8] == ';' ? u"Yes" : u"No");
            Fill_Field_By_Name(kind, position, "Delay_Source", u"Container");
        }
    };
    const auto take_general = [&] {
        const vosk::WideString law = parser.Query_Field_By_Name(StreamKind::General, 0, "LawRating");
        if (!law.empty()) Fill_Field_By_Name(StreamKind::General, 0, "LawRating", law, true);
        const vosk::WideString title = parser.Query_Field_By_Name(StreamKind::General, 0, "Title");
        // The first track that supplies a title wins; later ones find the field taken.
        if (!title.empty() && Query_Field_By_Name_Ref(StreamKind::General, 0, "Title").empty())
            Fill_Field_By_Name(StreamKind::General, 0, "Title", title);
    };

    if (parser.Count_Streams(StreamKind::Video) != 0) {
        const std::uint64_t video = Create_Stream(StreamKind::Video);
        fill_delay(StreamKind::Video, video);
        Import_Stream(parser, StreamKind::Video, 0, video);
        Fill_Field_By_Name(StreamKind::Video, video, "CodecID", Decimal(track.Media_Type));
        // Written after the import so that the container's track number stands as the ID.
        Fill_Field_By_Name(StreamKind::Video, video, "ID", id, true);
        Fill_Field_By_Name(StreamKind::Video, video, "Title", track.Media_File_Name);
        take_general();
    }

    for (std::uint64_t n = 0; n < parser.Count_Streams(StreamKind::Audio); ++n) {
        const std::uint64_t audio = Create_Stream(StreamKind::Audio);
        Fill_Field_By_Name(StreamKind::Audio, audio, "CodecID", Decimal(track.Media_Type));
        fill_delay(StreamKind::Audio, audio);
        // The first track of a pair reports nothing itself, so its file name is added here. The
        // index test keeps index - 1 from wrapping below zero.
        if (track.Is_Pair_Member && index != 0)
            Fill_Field_By_Name(StreamKind::Audio, audio, "Title", Tracks[index - 1].Media_File_Name);
        Fill_Field_By_Name(StreamKind::Audio, audio, "Title", track.Media_File_Name);
        Import_Stream(parser, StreamKind::Audio, n, audio);
        vosk::WideString group = id;
        if (track.Is_Pair_Member && index != 0) group = Decimal(index - 1) + u" / " + id;
        vosk::WideString group_text = group;
        // The parser's own ID must be read before the combined one replaces it. For a pair on
        // tracks 4 and 5 with sub-stream 1, the result is "4 / 5-1".
        const vosk::WideString sub_id = Query_Field_By_Name(StreamKind::Audio, audio, "ID");
        if (!sub_id.empty()) {
            group += u"-" + sub_id;
            group_text += u"-" + Query_Field_By_Name(StreamKind::Audio, audio, "ID/String");
        }
        Fill_Field_By_Name(StreamKind::Audio, audio, "ID", group, true);
        Fill_Field_By_Name(StreamKind::Audio, audio, "ID/String", group_text, true);
        for (const auto& [name, value] : track.Infos) {
            // The fixed rate covers the whole track, so with several streams the first carries it
            // and the rest get 0. Adding up four streams then gives the track's rate once, not
            // four times.
            if (name == "BitRate" && parser.Count_Streams(StreamKind::Audio) > 1)
                Fill_Field_By_Name(StreamKind::Audio, audio, "BitRate_Encoded", n == 0 ? value : u"0", true);
            else if (Query_Field_By_Name_Ref(StreamKind::Audio, audio, name.c_str()).empty())
                Fill_Field_By_Name(StreamKind::Audio, audio, name.c_str(), value);
        }
    }

    // Text and Other streams are numbered under the ancillary track, not under the track whose
    // parser delivered them: ancillary track 20 and parser ID "1" give "20-1".
    const vosk::WideString ancillary_id = Decimal(Ancillary_Track_Id) + u"-";
    const std::uint64_t text_count = parser.Count_Streams(StreamKind::Text);
    for (std::uint64_t n = 0; n < text_count; ++n) {
        const std::uint64_t text = Create_Stream(StreamKind::Text);
        Import_Stream(parser, StreamKind::Text, n, text, true);
        const vosk::WideString full = ancillary_id + Query_Field_By_Name(StreamKind::Text, text, "ID");
        Fill_Field_By_Name(StreamKind::Text, text, "ID", full, true);
        Fill_Field_By_Name(StreamKind::Text, text, "ID/String", full, true);
        const std::uint64_t videos = Count_Streams(StreamKind::Video);
        if (videos != 0)
            for (const char* field : {"Delay", "Delay_Source", "Delay_Original", "Delay_Original_Source"})
                Fill_Field_By_Name(StreamKind::Text, text, field,
                                   Query_Field_By_Name(StreamKind::Video, videos - 1, field), true);
        Fill_Field_By_Name(StreamKind::Text, text, "Title", track.Media_File_Name);
    }
    // Covers tracks that have text but no video, for which the general fields have not been taken
    // above.
    if (text_count != 0) {
        take_general();
        Last_Stream_Kind = StreamKind::None;
        Last_Stream_Position = No_Value;
    }

    for (std::uint64_t n = 0; n < parser.Count_Streams(StreamKind::Other); ++n) {
        const std::uint64_t other = Create_Stream(StreamKind::Other);
        Fill_Field_By_Name(StreamKind::Other, other, "CodecID", Decimal(track.Media_Type));
        Import_Stream(parser, StreamKind::Other, n, other, true);
        const vosk::WideString full = ancillary_id + Query_Field_By_Name(StreamKind::Other, other, "ID");
        Fill_Field_By_Name(StreamKind::Other, other, "ID", full, true);
        Fill_Field_By_Name(StreamKind::Other, other, "ID/String", full, true);
        Fill_Field_By_Name(StreamKind::Other, other, "Title", track.Media_File_Name);
        Last_Stream_Kind = StreamKind::None;
        Last_Stream_Position = No_Value;
    }
}

} // namespace orbicle
