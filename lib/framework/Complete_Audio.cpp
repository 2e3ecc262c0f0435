// Audio stream completion: encoded values that repeat the plain ones, the folding of the streams a Dolby ED2 or
// Dolby E programme was split into, derived counts, rates, sizes and layouts, and the time-code forms of Dolby
// Atmos programme points.
#include "config/Global_Config.h"
#include "framework/Completion_Steps.h"
#include "framework/File__Analyze.h"
#include "framework/Fill_Helpers.h"
#include "framework/Normalise_Rates.h"

#include "Byte_Order.h"
#include "Smpte_Timecode.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

namespace orbicle {

using namespace completion;

namespace {

constexpr StreamKind Audio = StreamKind::Audio;

// The text before the last "-", or all of it when it holds none.
vosk::WideString Before_Last_Dash(const vosk::WideString& text) {
    const std::size_t dash = text.rfind(u'-');
    return dash == vosk::WideString::npos ? text : vosk::WideString(text.substr(0, dash));
}

// The text after the last "-", or all of it when it holds none.
vosk::WideString After_Last_Dash(const vosk::WideString& text) {
    const std::size_t dash = text.rfind(u'-');
    return dash == vosk::WideString::npos ? text : vosk::WideString(text.substr(dash + 1));
}

// The Menu lists that point at streams, kept in step when Audio streams are folded.
constexpr const char* Menu_List_Names[] = {"Format",         "Format/String", "List_StreamKind",
                                           "List_StreamPos", "List",          "List/String"};
constexpr std::size_t Menu_Kind_List = 2;
constexpr std::size_t Menu_Pos_List = 3;

} // namespace

void File__Analyze::Complete_Audio_Stream(std::uint64_t position) {
    const std::uint64_t position_p = position;

    // 0. An MPEG audio or AAC rate filled before the stream's bit-rate mode was known is rounded now, unless the
    // stream turned out variable (its average then stands as measured or declared).
    const vosk::WideString format = Text(*this, Audio, position_p, "Format");
    if (!Is_Sub_Parser && Audio_Rate_Waits_For_Mode(format) && Text(*this, Audio, position_p, "BitRate_Mode") != u"VBR")
        for (const char* name : {"BitRate", "BitRate_Nominal"}) {
            const double value = As_Float(Text(*this, Audio, position_p, name));
            if (value <= 0 || value > 0xFFFFFFFF) continue;
            const auto rate = static_cast<std::uint32_t>(std::llround(value));
            const std::uint32_t target = Find_Standard_Audio_BitRate(format, rate);
            if (target != 0 && target != rate) Fill_Field_By_Name_UInt32(Audio, position_p, name, target, 10, true);
        }

    // 1. Encoded values that only repeat the plain ones.
    if (Text_Generic(*this, Audio, position_p, Generic_StreamSize_Encoded) ==
        Text_Generic(*this, Audio, position_p, Generic_StreamSize))
        Clear_Field(Audio, position_p, Get_Generic_Field_Index(Audio, Generic_StreamSize_Encoded));
    if (Text_Generic(*this, Audio, position_p, Generic_BitRate_Encoded) ==
        Text_Generic(*this, Audio, position_p, Generic_BitRate))
        Clear_Field(Audio, position_p, Get_Generic_Field_Index(Audio, Generic_BitRate_Encoded));

    // 2. The streams that follow a Dolby ED2 stream and belong to its programme are folded into it: further ED2
    // streams without a presentation of their own, and groups of eight Dolby E streams numbered "-1" to "-8".
    if (Text(*this, Audio, position_p, "Format") == u"Dolby ED2") {
        static constexpr const char* Total_Names[] = {"BitRate", "BitRate_Encoded", "StreamSize", "StreamSize_Encoded"};
        std::array<std::uint64_t, 4> totals{};
        for (std::size_t t = 0; t < totals.size(); ++t)
            totals[t] = As_Integer(Text(*this, Audio, position_p, Total_Names[t]));

        while (position_p + 1 < Count_Streams(Audio)) {
            const std::uint64_t q = position_p + 1;
            std::uint64_t group = 0;
            vosk::WideString order, id, id_text;
            const vosk::WideString q_format = Text(*this, Audio, q, "Format");
            if (q_format == u"Dolby ED2") {
                if (!Text(*this, Audio, q, "Presentation0").empty()) break;
                order = Text(*this, Audio, q, "StreamOrder");
                id = Text(*this, Audio, q, "ID");
                id_text = Text(*this, Audio, q, "ID/String");
            } else if (q + 7 < Count_Streams(Audio) && q_format == u"Dolby E" &&
                       Text(*this, Audio, q + 7, "Format") == u"Dolby E") {
                const vosk::WideString base = Before_Last_Dash(Text(*this, Audio, q, "ID"));
                if (Text(*this, Audio, q + 7, "ID") == base + u"-8") {
                    group = 7;
                    order = Text(*this, Audio, q, "StreamOrder");
                    id = base;
                    const vosk::WideString text_base = Before_Last_Dash(Text(*this, Audio, q, "ID/String"));
                    if (Text(*this, Audio, q + 7, "ID/String") == text_base + u"-8") id_text = text_base;
                }
            }
            if (id.empty()) break;

            id = After_Last_Dash(id);
            if (id.size() >= 2 && id.front() == u'(' && id.back() == u')') id = id.substr(1, id.size() - 2);
            const vosk::WideString p_id = Text(*this, Audio, position_p, "ID");
            if (!p_id.empty() && p_id.back() == u')') {
                Fill_Field_By_Name(Audio, position_p, "ID", p_id.substr(0, p_id.size() - 1) + u" / " + id + u")", true);
            } else {
                if (Text(*this, StreamKind::General, 0, "Format") == u"MPEG-TS") {
                    const std::size_t dash = order.find(u'-');
                    if (dash != vosk::WideString::npos) order = order.substr(dash + 1);
                }
                const vosk::WideString p_id_text = Text(*this, Audio, position_p, "ID/String");
                Fill_Field_By_Name(Audio, position_p, "StreamOrder", order);
                Fill_Field_By_Name(Audio, position_p, "ID", id);
                Fill_Field_By_Name(Audio, position_p, "ID/String",
                                   p_id_text.empty() ? id_text : vosk::WideString(p_id_text + u" / " + id_text), true);
            }

            for (std::uint64_t r = q + group + 1; r-- > q;) {
                for (std::size_t t = 0; t < totals.size(); ++t)
                    totals[t] += As_Integer(Text(*this, Audio, r, Total_Names[t]));
                Remove_Stream(Audio, r);
            }

            // The Menu lists lose the folded entry and the positions of the audio entries after it move down.
            if (Count_Streams(StreamKind::Menu) != 0) {
                std::array<std::vector<vosk::WideString>, std::size(Menu_List_Names)> lists;
                for (std::size_t l = 0; l < lists.size(); ++l)
                    lists[l] = Split_Items(Text(*this, StreamKind::Menu, 0, Menu_List_Names[l]), u" / ");
                const std::size_t count = lists[Menu_Kind_List].size();
                bool usable = count != 0 && lists[Menu_Pos_List].size() == count;
                for (const auto& list : lists)
                    if (!list.empty() && list.size() != count) usable = false;
                const auto first_audio =
                    usable ? std::find(lists[Menu_Kind_List].begin(), lists[Menu_Kind_List].end(), u"2")
                           : lists[Menu_Kind_List].end();
                if (first_audio != lists[Menu_Kind_List].end()) {
                    const std::uint64_t k = static_cast<std::uint64_t>(first_audio - lists[Menu_Kind_List].begin());
                    const std::uint64_t removed = position_p + 1 + k;
                    for (auto& list : lists)
                        if (removed < list.size()) list.erase(list.begin() + static_cast<std::ptrdiff_t>(removed));
                    const auto& kinds = lists[Menu_Kind_List];
                    std::uint64_t end = k + 1;
                    while (end < kinds.size() && kinds[end] == u"2")
                        ++end;
                    auto& positions = lists[Menu_Pos_List];
                    for (std::uint64_t i = removed; i < end && i < positions.size(); ++i) {
                        const std::uint64_t old = positions[i].Parse_Int32u();
                        // A position that cannot move down that far belongs to inconsistent lists: kept.
                        if (old >= 1 + group) positions[i] = vosk::Make_WideString_Int64u(old - 1 - group);
                    }
                    for (std::size_t l = 0; l < lists.size(); ++l)
                        Fill_Field_By_Name(StreamKind::Menu, 0, Menu_List_Names[l], Join_Items(lists[l], u" / "), true);
                }
            }
        }

        for (std::size_t t = 0; t < totals.size(); ++t)
            if (totals[t] != 0)
                Fill_Field_By_Name(Audio, position_p, Total_Names[t], vosk::Make_WideString_Int64u(totals[t]), true);
    }

    // 3. AMR narrow-band and wide-band (3GPP TS 26.244 sample entries, RIFF codes) are mono.
    if (Text(*this, Audio, position_p, "Channel(s)").empty()) {
        const vosk::WideString codec_id = Text(*this, Audio, position_p, "CodecID");
        if (codec_id == u"samr" || codec_id == u"sawb" || codec_id == u"7A21" || codec_id == u"7A22")
            Fill_Field_By_Name(Audio, position_p, "Channel(s)", u"1");
    }

    // 4. Sample count: the frames' samples when the parser counted its frames, else from the duration, the General
    // one when the stream has none.
    const double frames_duration = Audio_Frames_Duration(*this, position_p);
    if (Text(*this, Audio, position_p, "SamplingCount").empty() && frames_duration > 0) {
        Fill_Field_By_Name_Float(Audio, position_p, "SamplingCount",
                                 As_Float(Text(*this, Audio, position_p, "FrameCount")) *
                                     As_Float(Text(*this, Audio, position_p, "SamplesPerFrame")),
                                 0);
    }
    if (Text(*this, Audio, position_p, "SamplingCount").empty()) {
        double duration = As_Float(Text(*this, Audio, position_p, "Duration"));
        bool from_general = false;
        if (duration == 0) {
            duration = As_Float(Text(*this, StreamKind::General, 0, "Duration"));
            from_general = Text(*this, StreamKind::General, 0, "Format") != Text(*this, Audio, position_p, "Format");
            // The file is this stream, timed by its size at its rate: the duration before its rounding to the
            // millisecond (a 48 kHz stream of 94 frames of 512 samples lasts 1002.667 ms, not 1003).
            const double file_size = As_Float(Text(*this, StreamKind::General, 0, "FileSize"));
            const double overall = As_Float(Text(*this, StreamKind::General, 0, "OverallBitRate"));
            if (!from_general && file_size > 0 && overall > 0 &&
                std::llround(file_size * 8000 / overall) == std::llround(duration))
                duration = file_size * 8000 / overall;
        }
        const double rate = As_Float(Text(*this, Audio, position_p, "SamplingRate"));
        if (duration > 0 && rate > 0) {
            Fill_Field_By_Name_Float(Audio, position_p, "SamplingCount", duration / 1000 * rate, 0);
            if (from_general) {
                Fill_Field_By_Name(Audio, position_p, "SamplingCount_Source", u"General_Duration");
                Set_Field_Options(Audio, position_p, "SamplingCount_Source", "N NTN");
            }
        }
    }

    // 5. Frames counted to the end of a file that holds this one audio stream and no video, by a counter that counts
    // frames, with no jump past frames on the way.
    if (Text(*this, Audio, position_p, "FrameCount").empty() && (Frame_Count_Counts_Frames || Value_Origin == 1) &&
        Frame_Count != 0 && Frame_Count != No_Value && Source_Size != No_Value &&
        Source_Offset + Buffer_Cursor == Source_Size && !Jumped_Forward && Count_Streams(StreamKind::Video) == 0 &&
        Count_Streams(Audio) == 1)
        Fill_Field_UInt64(Audio, 0, Get_Generic_Field_Index(Audio, Generic_FrameCount), Frame_Count);

    // 6. A frame rate that is the sampling rate (one sample per frame) says nothing.
    if (As_Float(Text(*this, Audio, position_p, "SamplingRate")) ==
        As_Float(Text(*this, Audio, position_p, "FrameRate")))
        Clear_Field_By_Name(Audio, position_p, "FrameRate");

    // 7. Sampling rate of PCM from its bit rate.
    if (Text(*this, Audio, position_p, "SamplingRate").empty()) {
        const double bit_depth = As_Float(Text(*this, Audio, position_p, "BitDepth"));
        const double channels = As_Float(Text(*this, Audio, position_p, "Channel(s)"));
        const double bit_rate = As_Float(Text(*this, Audio, position_p, "BitRate"));
        if (bit_depth > 0 && channels > 0 && bit_rate > 0)
            Fill_Field_By_Name_Float(Audio, position_p, "SamplingRate", bit_rate / channels / bit_depth, 0);
    }

    // 8. Samples per frame; the 1000/1001 video rates give the fractional counts of SMPTE ST 337 audio.
    if (Text(*this, Audio, position_p, "SamplesPerFrame").empty()) {
        const double frame_rate = As_Float(Text(*this, Audio, position_p, "FrameRate"));
        double sampling_rate = 0;
        for (const vosk::WideString& item : Split_Items(Text(*this, Audio, position_p, "SamplingRate"), u" / ")) {
            sampling_rate = As_Float(item);
            if (sampling_rate != 0) break;
        }
        if (frame_rate > 0 && sampling_rate > 0 && frame_rate != sampling_rate) {
            const double ratio = sampling_rate / frame_rate;
            vosk::WideString text;
            if (ratio > 1601 && ratio < 1602)
                text = u"1601.6";
            else if (ratio > 800 && ratio < 801)
                text = u"800.8";
            else
                text = Make_WideString_From_Float64(ratio, 0);
            Fill_Field_By_Name(Audio, position_p, "SamplesPerFrame", text);
        }
    }

    // 9. Channel layout of multi-substream audio: the union of the substreams' layouts, in order.
    if (Text(*this, Audio, position_p, "ChannelLayout").empty()) {
        std::vector<vosk::WideString> layout;
        // Every substream layout is a field of this stream, so the field count bounds the useful substreams.
        const std::uint64_t substreams = std::min<std::uint64_t>(
            As_Integer(Text(*this, Audio, position_p, "NumberOfSubstreams")), Count_Streams(Audio, position_p));
        for (std::uint64_t n = 0; n < substreams; ++n)
            for (const char* key : {"ChannelLayout", "BedChannelConfiguration"}) {
                const std::string name = "Substream" + std::to_string(n) + " " + key;
                for (const vosk::WideString& item : Split_Items(Text(*this, Audio, position_p, name.c_str()), u" "))
                    if (!item.empty() && std::find(layout.begin(), layout.end(), item) == layout.end())
                        layout.push_back(item);
            }
        if (!layout.empty()) {
            Fill_Field_By_Name(Audio, position_p, "Channel(s)", vosk::Make_WideString_Int64u(layout.size()), true);
            Clear_Field_By_Name(Audio, position_p, "ChannelPositions");
            Fill_Field_By_Name(Audio, position_p, "ChannelLayout", Join_Items(layout, u" "), true);
        }
    }

    // 10. Channel count of a single substream.
    if (Text(*this, Audio, position_p, "Channel(s)").empty() &&
        As_Integer(Text(*this, Audio, position_p, "NumberOfSubstreams")) == 1) {
        const std::uint32_t channels = Text(*this, Audio, position_p, "Substream0 Channel(s)").Parse_Int32u();
        if (channels != 0) Fill_Field_By_Name(Audio, position_p, "Channel(s)", vosk::Make_WideString_Int64u(channels));
    }

    // 11. Duration from the sample count.
    if (Text(*this, Audio, position_p, "Duration").empty()) {
        const double rate = As_Float(Text(*this, Audio, position_p, "SamplingRate"));
        if (rate > 0) {
            const double duration =
                static_cast<double>(As_Integer(Text(*this, Audio, position_p, "SamplingCount"))) * 1000 / rate;
            if (duration != 0) {
                Fill_Field_Float(Audio, position_p, Get_Generic_Field_Index(Audio, Generic_Duration), duration, 0);
                const vosk::WideString source = Text(*this, Audio, position_p, "SamplingCount_Source");
                if (!source.empty()) {
                    Fill_Field_By_Name(Audio, position_p, "Duration_Source", source);
                    Set_Field_Options(Audio, position_p, "Duration_Source", "N NTN");
                }
            }
        }
    }

    // 12. Sizes of constant-bit-rate streams.
    if (Text(*this, Audio, position_p, "BitRate_Mode") == u"CBR") {
        const double from_frames = Audio_Frames_Duration(*this, position_p);
        const double duration = from_frames > 0 ? from_frames : As_Float(Text(*this, Audio, position_p, "Duration"));
        const double bit_rate = As_Float(Text(*this, Audio, position_p, "BitRate"));
        if (Text(*this, Audio, position_p, "StreamSize").empty() && duration != 0 && bit_rate != 0) {
            const double size = Derived_Stream_Size(*this, Audio, position_p, bit_rate, duration, from_frames > 0);
            if (size >= 0)
                Fill_Field_Float(Audio, position_p, Get_Generic_Field_Index(Audio, Generic_StreamSize), size, 0, true);
        }
        const vosk::WideString encoded = Text(*this, Audio, position_p, "BitRate_Encoded");
        if (Text(*this, Audio, position_p, "StreamSize_Encoded").empty() && !encoded.empty() && duration != 0)
            Fill_Field_Float(Audio, position_p, Get_Generic_Field_Index(Audio, Generic_StreamSize_Encoded),
                             As_Float(encoded) * duration * 0.125 / 1000, 0, true);
    }

    // 13. Bit-rate mode that the codec table knows for the codec.
    if (Text(*this, Audio, position_p, "BitRate_Mode").empty()) {
        const vosk::WideString codec = Text(*this, Audio, position_p, "Codec");
        if (!codec.empty()) {
            const vosk::WideString mode = Global_Config::Instance().Find_Codec_Info_By_Kind(codec, 5, Audio);
            if (!mode.empty()) Fill_Field_By_Name(Audio, position_p, "BitRate_Mode", mode);
        }
    }

    // 14. Commercial name of USAC in the Extended HE AAC profile (ISO/IEC 23003-3).
    if (Text(*this, Audio, position_p, "Format_Commercial_IfAny").empty() &&
        Text(*this, Audio, position_p, "Format") == u"USAC" &&
        Starts_With(Text(*this, Audio, position_p, "Format_Profile"), u"Extended HE AAC@"))
        Fill_Field_By_Name(Audio, position_p, "Format_Commercial_IfAny", u"xHE-AAC");

    // 15. Dolby Atmos programme points as time codes of the associated video, always from Audio stream 0.
    const float frame_rate = Text(*this, Audio, 0, "Dolby_Atmos_Metadata AssociatedVideo_FrameRate").Parse_Float32();
    const std::uint8_t drop_frame =
        Text(*this, Audio, 0, "Dolby_Atmos_Metadata AssociatedVideo_FrameRate_DropFrame") == u"Yes" ? 1 : 0;
    const std::uint32_t sampling_rate = Text(*this, Audio, 0, "SamplingRate").Parse_Int32u();
    static constexpr std::pair<const char*, std::uint8_t> Points[] = {
        {"Dolby_Atmos_Metadata FirstFrameOfAction", 2}, {"Programme0 Start", 1}, {"Programme0 End", 2}};
    for (const auto& [name, point_kind] : Points) {
        const std::string text = Text(*this, Audio, 0, name).Encode_Utf8();
        if (text.empty()) continue;
        const vosk::Smpte_Timecode timecode = vosk::Smpte_Timecode::Construct_From_Text(text.data(), text.size(), 0, 0);
        Fill_TimeCode_Companions(name, timecode, frame_rate, drop_frame, point_kind, sampling_rate);
    }
}

namespace {

// Both denote the same instant: the same clock second and the same fraction of it.
bool Same_Instant(const vosk::Smpte_Timecode& a, const vosk::Smpte_Timecode& b) {
    return a.Hours() == b.Hours() && a.Minutes() == b.Minutes() && a.Seconds() == b.Seconds() &&
           (static_cast<std::uint64_t>(a.Frame_Max()) + 1) * b.Frames() ==
               (static_cast<std::uint64_t>(b.Frame_Max()) + 1) * a.Frames();
}

// The value moved by a number of frames at its own rate.
vosk::Smpte_Timecode Moved(const vosk::Smpte_Timecode& value, std::int64_t frames) {
    vosk::Smpte_Timecode moved = value;
    moved.Set_Frame_Count_Signed(value.Get_Frame_Count() + frames);
    return moved;
}

// A converted value one frame off in the rounding direction that still maps back onto the instant is the exact
// conversion (the rounding of a 1000/1001 rate may fall one frame short).
bool Settle_Conversion(const vosk::Smpte_Timecode& instant, vosk::Smpte_Timecode& converted, std::int64_t step,
                       int rounding) {
    const vosk::Smpte_Timecode next = Moved(converted, step);
    const vosk::Smpte_Timecode back = next.Convert_Frame_Rate(instant.Frame_Max(), 0, rounding);
    if ((!instant.Is_Known_Value() && !back.Is_Known_Value()) || Same_Instant(instant, back)) {
        converted = next;
        return true;
    }
    return false;
}

vosk::WideString From_Utf8(const std::string& text) {
    vosk::WideString wide;
    wide.Decode_Utf8_Range(text.data(), 0, text.size());
    return wide;
}

} // namespace

void File__Analyze::Fill_TimeCode_Companions(const char* name, const vosk::Smpte_Timecode& timecode, float frame_rate,
                                             std::uint8_t drop_frame, std::uint8_t point_kind,
                                             std::uint32_t sampling_rate) {
    if (!name || !*name || !timecode.Is_Valid() || timecode.Is_Unknown()) return;
    const std::string field = name;
    const int rounding = point_kind == 1 ? vosk::Smpte_Timecode::Round_Down : vosk::Smpte_Timecode::Round_Up;

    // The nominal integer rate; a rate that is not whole is a 1000/1001 rate.
    std::int32_t nominal = 0;
    if (std::isfinite(frame_rate) && frame_rate > 0) nominal = vosk::Round_Float32_To_Int32(frame_rate, true);
    std::uint8_t flags = drop_frame;
    if (nominal > 0 && frame_rate != static_cast<float>(nominal)) flags |= vosk::Smpte_Timecode::Flag_Fractional;

    // The instant at the video rate (start points rounded down, others up), plus the samples that separate it
    // from the exact instant.
    vosk::Smpte_Timecode converted;
    std::string text;
    if (nominal > 0) {
        converted = timecode.Convert_Frame_Rate(static_cast<std::uint32_t>(nominal - 1), flags, rounding);
        const bool exact = Settle_Conversion(timecode, converted, point_kind == 1 ? 1 : -1, rounding);
        text = converted.Format_Text();
        if (sampling_rate != 0 && !exact) {
            const vosk::Smpte_Timecode video_samples = converted.Convert_Frame_Rate(sampling_rate - 1, 0, rounding);
            const vosk::Smpte_Timecode exact_samples = timecode.Convert_Frame_Rate(sampling_rate - 1, 0, rounding);
            vosk::Smpte_Timecode difference = point_kind == 2 ? video_samples : exact_samples;
            difference.Subtract(point_kind == 2 ? exact_samples : video_samples);
            const std::int64_t samples = difference.Get_Frame_Count();
            if (samples != 0) {
                if (samples > 0) text += point_kind == 2 ? '-' : '+';
                text += std::to_string(samples);
                text += "samples";
            }
        }
    }

    if (field.find("TimeCode") != std::string::npos) {
        Fill_Field_By_Name_String(Audio, 0, name, text, true);
        return;
    }

    // The instant in hundredths of a video frame.
    std::string sub_frames;
    const std::uint64_t hundredths = static_cast<std::uint64_t>(nominal > 0 ? nominal : 0) * 100;
    if (hundredths != 0 && hundredths - 1 <= 0xFFFFFFFFu) {
        vosk::Smpte_Timecode fine = timecode.Convert_Frame_Rate(static_cast<std::uint32_t>(hundredths - 1), flags,
                                                                vosk::Smpte_Timecode::Round_Up);
        Settle_Conversion(timecode, fine, -1, vosk::Smpte_Timecode::Round_Up);
        const std::int64_t count = fine.Get_Frame_Count();
        const std::int64_t whole = count / 100;
        const std::int64_t rest = std::llabs(count % 100);
        sub_frames = vosk::Smpte_Timecode::Construct_From_Frame_Count_Signed(
                         whole, static_cast<std::uint32_t>(nominal - 1), flags)
                         .Format_Text();
        if (rest != 0) {
            sub_frames += '.';
            if (rest < 10) sub_frames += '0';
            sub_frames += std::to_string(rest);
        }
    }

    const std::string own = timecode.Format_Text();
    Fill_Field_By_Name_String(Audio, 0, name, own, true);
    Set_Field_Options(Audio, 0, name, "N NTY");

    std::string shown;
    if (field == "Dolby_Atmos_Metadata FirstFrameOfAction")
        shown = converted.Format_Text();
    else if (Ends_With(From_Utf8(field), u" Start") || Ends_With(From_Utf8(field), u" End"))
        shown = sub_frames;
    else
        shown = text;
    const std::string string_name = field + "/String";
    Fill_Field_By_Name_String(Audio, 0, string_name.c_str(),
                              shown.empty() ? own : std::string(own + " (" + shown + ")"), true);
    Set_Field_Options(Audio, 0, string_name.c_str(), "Y NTN");

    const std::string timecode_name = field + "/TimeCode";
    Fill_Field_By_Name_String(Audio, 0, timecode_name.c_str(), converted.Format_Text(), true);
    if (converted.Is_Valid()) Set_Field_Options(Audio, 0, timecode_name.c_str(), "N NTN");

    const std::string sub_frames_name = field + "/TimeCodeSubFrames";
    Fill_Field_By_Name_String(Audio, 0, sub_frames_name.c_str(), sub_frames, true);
    if (!sub_frames.empty()) Set_Field_Options(Audio, 0, sub_frames_name.c_str(), "N NTN");

    const std::string samples_name = field + "/TimeCodeSamples";
    Fill_Field_By_Name_String(Audio, 0, samples_name.c_str(), sampling_rate != 0 ? text : std::string(), true);
    if (sampling_rate != 0 && !text.empty()) Set_Field_Options(Audio, 0, samples_name.c_str(), "N NTN");
}

} // namespace orbicle
