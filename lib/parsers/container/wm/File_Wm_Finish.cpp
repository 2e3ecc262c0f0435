// ASF stream finishing: what the header objects and the packets gathered per stream becomes fields (info values,
// codec descriptions, a video frame rate from the payloads' presentation times, bit rates, languages), and every
// stream's parser is finished and its stream imported into the container's.
#include "parsers/container/wm/File_Wm.h"

#include <map>

namespace orbicle {

namespace {

// Presentation-time steps seen at most this many times are taken as jitter.
constexpr std::uint64_t Rare_Step_Count = 2;

} // namespace

// Turns what was gathered per stream into fields, then finishes each stream's parser and merges
// its result into the container's stream. The order sets which source wins: Info values come
// first, and codec descriptions, the frame rate and the bit rate replace them where they meet. The
// parser's own stream is imported after that, with the container's profile restored if it says
// more. Frame counts need the final frame rates, so they are filled in a second pass over Streams.
// When the source has a name, Streams is emptied at the very end, which destroys the parsers.
void File_Wm::Conclude_Streams() {
    for (auto& [number, entry] : Streams) {
        // Entries also exist for numbers that were only mentioned, by a metadata record for
        // example. They have no stream to fill, so the field steps pass over them.
        const bool has_stream = entry.Kind != StreamKind::None && entry.Position != No_Value;
        StreamKind kind = entry.Kind;
        std::uint64_t position = entry.Position;

        if (has_stream) {
            for (const auto& [name, value] : entry.Info)
                Fill_Field_By_Name(kind, position, name.c_str(), value, true);
            // A codec entry carries a type but no stream number, so it is matched by kind alone.
            // If several entries have the same type, the last one stands.
            for (const Wm_CodecEntry& codec : Codec_Entries)
                if ((codec.Type == 1 && kind == StreamKind::Video) || (codec.Type == 2 && kind == StreamKind::Audio)) {
                    Fill_Field_By_Name(kind, position, "CodecID_Description", codec.Info, true);
                    Fill_Field_By_Name(kind, position, "Codec_Description", codec.Info, true);
                }
        }

        if (has_stream && kind == StreamKind::Video) {
            // Counts how often each distance between neighbouring presentation times occurs. The
            // set is sorted and free of duplicates, so a step is never zero or negative. Times 0,
            // 33, 67, 100 give step 33 twice and step 34 once.
            std::map<std::uint32_t, std::uint64_t> steps;
            std::uint32_t previous = 0;
            bool first = true;
            for (const std::uint32_t time : entry.Presentation_Times) {
                if (!first) ++steps[time - previous];
                previous = time;
                first = false;
            }
            std::uint64_t counted = 0;
            // Drops the rare steps and counts the rest. Erasing returns the next iterator, so the
            // loop advances by itself only when a step is kept.
            for (auto step = steps.begin(); step != steps.end();) {
                if (step->second <= Rare_Step_Count) {
                    step = steps.erase(step);
                } else {
                    counted += step->second;
                    ++step;
                }
            }
            bool interlaced = false;
            if (entry.Parser && entry.Parser->Count_Streams(StreamKind::Video) != 0)
                interlaced = entry.Parser->Query_Field_By_Name(StreamKind::Video, 0, "ScanType") == u"Interlaced";
            // Interlaced video doubles the divisor, which halves the rate: 200000 units give
            // 10000000 / 400000 = 25 instead of 50. The divisor is zero when the average time is
            // unknown, so both uses below test for that first.
            const float divisor =
                static_cast<float>(interlaced ? 2 : 1) * static_cast<float>(entry.Average_Time_Per_Frame);
            // One regular step needs 16 occurrences and two steps need 32 together; with more than
            // two, the variety itself is the finding. Being enough also means that steps isn't
            // empty, which the begin() in the next test relies on.
            const bool enough =
                (steps.size() == 1 && counted >= 16) || (steps.size() == 2 && counted >= 32) || steps.size() > 2;
            if (enough && steps.begin()->first != 1) {
                if (steps.size() == 1) {
                    Fill_Field_By_Name_Float(kind, position, "FrameRate", 1000.0 / steps.begin()->first, 3, true);
                } else if (steps.size() == 2) {
                    const auto second = std::next(steps.begin());
                    // Times in whole milliseconds make a constant rate alternate between two
                    // steps, so their weighted mean is used. 200 steps of 33 and 100 of 34 give
                    // 10000 / 300 = 33.333 ms, which is 30 frames per second.
                    const double average = static_cast<double>(steps.begin()->first * steps.begin()->second +
                                                               second->first * second->second) /
                                           static_cast<double>(steps.begin()->second + second->second);
                    Fill_Field_By_Name_Float(kind, position, "FrameRate", 1000.0 / average, 3, true);
                } else {
                    Fill_Field_By_Name(kind, position, "FrameRate_Mode", u"VFR");
                }
                // The payload times have already decided the rate or its mode, so the header's
                // average becomes only the nominal rate. In the branch below it is the sole source
                // and fills FrameRate itself.
                if (entry.Average_Time_Per_Frame != 0)
                    Fill_Field_By_Name_Float(kind, position, "FrameRate_Nominal", 10000000.0F / divisor, 3, true);
            } else if (entry.Average_Time_Per_Frame != 0) {
                Fill_Field_By_Name_Float(kind, position, "FrameRate", 10000000.0F / divisor, 3, true);
            }
        }

        if (has_stream && entry.Bit_Rate != 0)
            Fill_Field_By_Name_UInt32(kind, position, "BitRate", entry.Bit_Rate, 10, true);
        if (has_stream) {
            // 0xFFFF stands for no language. An index outside the list is treated the same way,
            // and the file-wide WM/Language then serves if there is one.
            if (entry.Language_Index != 0xFFFF && entry.Language_Index < Languages.size())
                Fill_Field_By_Name(kind, position, "Language", Languages[entry.Language_Index]);
            else if (!Wm_Language.empty())
                Fill_Field_By_Name(kind, position, "Language", Wm_Language);
        }

        if (!entry.Parser) continue;
        File__Analyze& parser = *entry.Parser;
        // A stream whose kind the header left open can turn out to be audio once its parser has
        // read payloads. The new kind and position go into the entry as well as the local copies.
        if (kind == StreamKind::None && parser.Count_Streams(StreamKind::Audio) != 0) {
            kind = entry.Kind = StreamKind::Audio;
            position = entry.Position = Create_Stream(StreamKind::Audio);
        }
        // Saved now because the import below may put the parser's own profile in its place.
        vosk::WideString profile;
        if (kind == StreamKind::Video) profile = Query_Field_By_Name(StreamKind::Video, position, "Format_Profile");
        Finish_Sub_Parser(&parser);
        if (kind == StreamKind::None || position == No_Value) continue;
        if (kind == StreamKind::Video && parser.Count_Streams(StreamKind::Video) != 0 &&
            parser.Query_Field_By_Name(StreamKind::Video, 0, "Format") == u"MPEG Video") {
            // The sizes of the bitstream stand over the container's.
            for (const char* name : {"Width", "Height", "PixelAspectRatio", "DisplayAspectRatio"})
                Clear_Field_By_Name(StreamKind::Video, position, name);
        }
        // Zero is a valid first timestamp and gives a delay of 0; only -1 means that none was
        // found.
        if (entry.First_Timestamp != -1) {
            Fill_Field_By_Name_Int64(kind, position, "Delay", entry.First_Timestamp);
            Fill_Field_By_Name(kind, position, "Delay_Source", u"Container");
        }
        if (parser.Count_Streams(kind) != 0) Import_Stream(parser, kind, 0, position, true);
        if (!profile.empty()) {
            const vosk::WideString now = Query_Field_By_Name(StreamKind::Video, position, "Format_Profile");
            // The container's profile returns only if the bitstream gave none or one that it
            // begins with. "MP@ML" replaces "MP", but a bitstream profile of "HP" stands.
            if (now.empty() || profile.compare(0, now.size(), now) == 0)
                Fill_Field_By_Name(StreamKind::Video, position, "Format_Profile", profile, true);
        }
    }

    for (const auto& [number, entry] : Streams)
        Fill_Frame_Count_From_Presentation_Times(entry);

    if (Count_Streams(StreamKind::Video) == 0 && Count_Streams(StreamKind::Image) == 0)
        Fill_Field_By_Name(StreamKind::General, 0, "InternetMediaType", u"audio/x-ms-wma", true);

    // Read from a file, nothing is asked of the streams' parsers afterwards.
    if (!Source_Name.empty()) Streams.clear();
}

// The frames of a video stream whose payloads were all read: as many as the span of their presentation times
// holds, the last frame included (the stream's duration comes from its size and bit rate, and is a little longer).
void File_Wm::Fill_Frame_Count_From_Presentation_Times(const Wm_StreamEntry& entry) {
    // Presentation_First starts at the highest value and Presentation_Last at 0, so first above
    // last means that no time was recorded. If packets were passed over, the last time isn't the
    // stream's end, and a FrameCount already filled is left alone.
    if (entry.Kind != StreamKind::Video || entry.Position == No_Value || Packets_Passed_Over ||
        entry.Presentation_First > entry.Presentation_Last || entry.Position >= Count_Streams(StreamKind::Video) ||
        !Query_Field_By_Name_Ref(StreamKind::Video, entry.Position, "FrameCount").empty())
        return;
    const double rate = Query_Field_By_Name_Ref(StreamKind::Video, entry.Position, "FrameRate").Parse_Float64();
    if (rate <= 0) return;
    const double span = static_cast<double>(entry.Presentation_Last - entry.Presentation_First);
    // The span reaches from the start of the first frame to the start of the last, hence the added
    // 1. Times from 0 to 9960 ms at 25 frames per second give 249 + 1 = 250.
    Fill_Field_By_Name_Float(StreamKind::Video, entry.Position, "FrameCount", span * rate / 1000 + 1, 0);
}

} // namespace orbicle
