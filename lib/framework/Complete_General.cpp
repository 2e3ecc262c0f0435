// General stream completion: the totals of the General stream (overall duration, container overhead, overall bit
// rate and its mode, frame rate and count), titles and genres, the file-name extension check, the audio channel
// total, and the tidying of application, operating-system and device names.
#include "config/Global_Config.h"
#include "framework/Completion_Steps.h"
#include "framework/File__Analyze.h"

#include "Byte_Order.h"
#include "WideStringList.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace orbicle {

using namespace completion;

namespace {

constexpr StreamKind General = StreamKind::General;

// Kinds whose streams make up the content of the file.
constexpr StreamKind Content_Kinds[] = {StreamKind::Video, StreamKind::Audio, StreamKind::Text,
                                        StreamKind::Other, StreamKind::Image, StreamKind::Menu};

// Factors of the video bit-rate estimate: the share of the overall rate that is payload (f1), the share of the
// rest that is video (f2), the share of an audio or text rate that is payload (f3), and the overheads per stream
// (X) and overall (Y), in bit/s.
struct Overhead_Factors {
    double F1, F2, F3, X, Y;
};

Overhead_Factors Factors_For(const vosk::WideString& format, bool elementary_stream) {
    if (format == u"MPEG-TS") return {0.98, 0.97, 0.96, 0, 0};
    if (format == u"MPEG-PS" || format == u"Matroska") return {0.99, 0.99, 0.99, 0, 0};
    if (format == u"MXF") return {1.0, 1.0, 1.0, 1000, 1000};
    if (elementary_stream) return {1.0, 1.0, 1.0, 0, 0};
    return {0.98, 0.98, 0.98, 2000, 5000};
}

// A text that reads as a number: not empty and not beginning with a letter.
bool Is_Numeric_Rate(const vosk::WideString& text) {
    return !text.empty() && text[0] <= u'9';
}

bool Is_Digits_And_Dots(const vosk::WideString& text) {
    if (text.empty()) return false;
    for (char16_t c : text)
        if (c != u'.' && (c < u'0' || c > u'9')) return false;
    return true;
}

// A word that looks like part of a model name: one character, two or more capitals, or digits with other
// characters ("EOS", "80D", "X").
bool Is_Model_Like(const vosk::WideString& word) {
    if (word.size() == 1) return true;
    std::size_t capitals = 0, digits = 0;
    for (char16_t c : word) {
        if (c >= u'A' && c <= u'Z') ++capitals;
        if (c >= u'0' && c <= u'9') ++digits;
    }
    return capitals >= 2 || (digits != 0 && digits != word.size());
}

bool Is_All_Digits_Or_Empty(const vosk::WideString& word) {
    for (char16_t c : word)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// A performer credit that names a device: 1 to 5 words, one of them model-like or the last one a number.
bool Names_A_Device(const vosk::WideString& candidate) {
    const std::vector<vosk::WideString> words = Split_Items(candidate, u" ");
    if (words.empty() || words.size() > 5) return false;
    if (Is_All_Digits_Or_Empty(words.back())) return true;
    return std::any_of(words.begin(), words.end(), Is_Model_Like);
}

// Items joined with " / "; an item holding a blank, "/", a double quote or a line break is quoted, inner quotes
// doubled, so that the list splits back into the same items.
vosk::WideString Join_Quoted(const std::vector<vosk::WideString>& items) {
    vosk::WideString text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i != 0) text += u" / ";
        const vosk::WideString& item = items[i];
        if (item.find_first_of(u" /\"\r\n") == vosk::WideString::npos) {
            text += item;
            continue;
        }
        text += u'"';
        for (char16_t c : item) {
            if (c == u'"') text += u'"';
            text += c;
        }
        text += u'"';
    }
    return text;
}

} // namespace

// ---- Totals of the General stream ----

void File__Analyze::Complete_General_Overall() {
    if (Count_Streams(General) == 0) return;
    const bool file_size_known = Source_Size != No_Value;
    const std::uint64_t video_count = Count_Streams(StreamKind::Video);
    const std::uint64_t audio_count = Count_Streams(StreamKind::Audio);

    // 1. Overall duration: the longest stream.
    if (Text(*this, General, 0, "Duration").empty()) {
        std::uint64_t longest = 0;
        for (StreamKind kind : Content_Kinds)
            for (std::uint64_t i = 0; i < Count_Streams(kind); ++i)
                longest = std::max(longest, As_Integer(Text_Generic(*this, kind, i, Generic_Duration)));
        if (longest != 0) Fill_Field_By_Name(General, 0, "Duration", vosk::Make_WideString_Int64u(longest));
    }

    // 2. Container overhead: the file minus what its streams hold.
    if (file_size_known && Text(*this, General, 0, "StreamSize").empty()) {
        std::uint64_t sum = 0;
        bool complete = true;
        for (StreamKind kind : Content_Kinds)
            for (std::uint64_t i = 0; i < Count_Streams(kind); ++i) {
                vosk::WideString size = Text_Generic(*this, kind, i, Generic_StreamSize_Encoded);
                if (size.empty()) size = Text_Generic(*this, kind, i, Generic_Source_StreamSize);
                if (size.empty()) size = Text_Generic(*this, kind, i, Generic_StreamSize);
                if (size.empty()) {
                    if (kind != StreamKind::Other && kind != StreamKind::Menu) complete = false;
                    continue;
                }
                sum += As_Integer(size);
            }
        if (complete && sum != 0 && sum < Source_Size && Source_Size - sum >= 4)
            Fill_Field_By_Name(General, 0, "StreamSize", vosk::Make_WideString_Int64u(Source_Size - sum));
    }

    // 3. A lone audio stream in a raw audio file (or one with a header) gives the overall bit rate.
    if (Text(*this, General, 0, "Duration").empty() && Text(*this, General, 0, "OverallBitRate").empty() &&
        video_count == 0 && audio_count == 1 && As_Integer(Text(*this, StreamKind::Audio, 0, "BitRate")) != 0 &&
        (Text(*this, General, 0, "Format") == Text(*this, StreamKind::Audio, 0, "Format") ||
         !Text(*this, General, 0, "HeaderSize").empty())) {
        vosk::WideString rate = Text(*this, StreamKind::Audio, 0, "BitRate_Encoded");
        if (rate.empty()) rate = Text(*this, StreamKind::Audio, 0, "BitRate");
        Fill_Field_By_Name(General, 0, "OverallBitRate", rate);
    }

    // 4. Overall bit rate from the file size and the duration (the frame-exact duration of a lone video stream, when
    // the stream's duration is that of its frames: one that holds an edit list's delay is not; or of a lone audio
    // stream whose frames were counted).
    if (!Size_Describes_No_Content && Text(*this, General, 0, "OverallBitRate").empty() &&
        As_Integer(Text(*this, General, 0, "Duration")) != 0 && !Text(*this, General, 0, "FileSize").empty()) {
        double duration = As_Float(Text(*this, General, 0, "Duration"));
        if (video_count == 0 && audio_count == 1 &&
            Text(*this, StreamKind::Audio, 0, "Duration") == Text(*this, General, 0, "Duration")) {
            const double from_frames = Audio_Frames_Duration(*this, 0);
            if (from_frames > 0) duration = from_frames;
        }
        if (video_count == 1 && Text(*this, StreamKind::Video, 0, "Duration") == Text(*this, General, 0, "Duration")) {
            const vosk::WideString count_text = Text(*this, StreamKind::Video, 0, "FrameCount");
            const vosk::WideString rate_text = Text(*this, StreamKind::Video, 0, "FrameRate");
            if (!count_text.empty() && !rate_text.empty()) {
                const std::uint64_t count = As_Integer(count_text);
                const double rate = As_Float(rate_text);
                const double frames = rate != 0 ? static_cast<double>(count) * 1000 / rate : 0;
                if (frames != 0 && std::abs(frames - duration) < 1) duration = frames;
            }
        }
        if (duration > 0)
            Fill_Field_By_Name_Float(
                General, 0, "OverallBitRate",
                static_cast<double>(As_Integer(Text(*this, General, 0, "FileSize"))) * 8000 / duration, 0);
    }

    // A rate a header declares stands in for the file's when no duration gives that, and is the nominal one only
    // where the file's differs.
    const vosk::WideString nominal = Text(*this, General, 0, "OverallBitRate_Nominal");
    if (!nominal.empty()) {
        if (Text(*this, General, 0, "OverallBitRate").empty() && Text(*this, General, 0, "Duration").empty())
            Fill_Field_By_Name(General, 0, "OverallBitRate", nominal);
        if (Text(*this, General, 0, "OverallBitRate") == nominal)
            Clear_Field_By_Name(General, 0, "OverallBitRate_Nominal");
    }

    // 5. Duration from the file size and the overall bit rate.
    if (!Size_Describes_No_Content && Text(*this, General, 0, "Duration").empty()) {
        const double overall = As_Float(Text(*this, General, 0, "OverallBitRate"));
        const double file_size = As_Float(Text(*this, General, 0, "FileSize"));
        if (As_Integer(Text(*this, General, 0, "OverallBitRate")) != 0 && overall > 0 && file_size > 0)
            Fill_Field_By_Name_Float(General, 0, "Duration", file_size * 8 * 1000 / overall, 0);
    }

    // 6. A nominal video rate (an encoder's target) stays nominal, however short the file: the lone video stream's
    // rate is the one estimated below, never the target, and its size never derived from the target.

    // 7. Bit rate of a lone video stream: the overall rate less the overhead and the other streams. An
    // elementary stream has no overhead to estimate, so a short one gets its rate too.
    if (video_count == 1 && Text(*this, General, 0, "OverallBitRate").size() >= 5 &&
        Text(*this, StreamKind::Video, 0, "BitRate").empty() &&
        Text(*this, StreamKind::Video, 0, "BitRate_Encoded").empty() &&
        (As_Integer(Text(*this, General, 0, "Duration")) >= 1000 || Value_Origin == 1)) {
        const Overhead_Factors f = Factors_For(Text(*this, General, 0, "Format"), Value_Origin == 1);
        double rest = As_Float(Text(*this, General, 0, "OverallBitRate")) * f.F1 - f.Y;
        bool abandoned = false;
        for (std::uint64_t i = 0; i < audio_count; ++i) {
            if (abandoned) continue;
            const vosk::WideString encoded = Text(*this, StreamKind::Audio, i, "BitRate_Encoded");
            const vosk::WideString plain = Text(*this, StreamKind::Audio, i, "BitRate");
            double value;
            const auto estimate = Audio_BitRate_Estimates.find(i);
            if (Is_Numeric_Rate(encoded))
                value = As_Float(encoded);
            else if (Is_Numeric_Rate(plain))
                value = As_Float(plain);
            else if (estimate != Audio_BitRate_Estimates.end())
                value = estimate->second;
            else {
                abandoned = true;
                continue;
            }
            rest -= value / f.F3 + f.X;
        }
        for (std::uint64_t i = 0; i < Count_Streams(StreamKind::Text); ++i) {
            vosk::WideString rate = Text(*this, StreamKind::Text, i, "BitRate_Encoded");
            if (rate.empty()) rate = Text(*this, StreamKind::Text, i, "BitRate");
            rest -= As_Float(rate) / f.F3 + f.X;
        }
        if (!abandoned && rest >= 10000) {
            const double video = rest * f.F2 - f.X;
            Fill_Field_Float(StreamKind::Video, 0, Get_Generic_Field_Index(StreamKind::Video, Generic_BitRate), video,
                             0);
            const vosk::WideString duration_text = Text(*this, StreamKind::Video, 0, "Duration");
            if (Text(*this, StreamKind::Video, 0, "StreamSize").empty() && !duration_text.empty()) {
                double duration = 0;
                const vosk::WideString count_text = Text(*this, StreamKind::Video, 0, "FrameCount");
                const vosk::WideString rate_text = Text(*this, StreamKind::Video, 0, "FrameRate");
                if (!count_text.empty() && !rate_text.empty() && As_Integer(count_text) != 0 &&
                    As_Float(rate_text) != 0)
                    duration = static_cast<double>(As_Integer(count_text)) * 1000 / As_Float(rate_text);
                if (duration == 0) duration = As_Float(duration_text);
                if (duration > 0) {
                    std::int64_t size = vosk::Round_Float64_To_Int64(video * 0.125 * duration / 1000, true);
                    if (Value_Origin == 1 && file_size_known &&
                        static_cast<double>(size) >= 0.99 * static_cast<double>(Source_Size))
                        size = static_cast<std::int64_t>(std::min<std::uint64_t>(Source_Size, INT64_MAX));
                    // An overall rate that a container's metadata declared can give more bytes than the file
                    // holds: no stream of a file is larger than the file.
                    const bool beyond_file =
                        file_size_known && static_cast<double>(size) > static_cast<double>(Source_Size);
                    if (size > 0 && !beyond_file)
                        Fill_Field_By_Name(StreamKind::Video, 0, "StreamSize",
                                           vosk::Make_WideString_Int64u(static_cast<std::uint64_t>(size)));
                }
            }
        }
    }

    // A video elementary stream read as a file is the whole file, whether or not a duration gave its bit rate.
    if (Value_Origin == 1 && !Is_Sub_Parser && file_size_known && video_count == 1 && audio_count == 0 &&
        Text(*this, StreamKind::Video, 0, "StreamSize").empty())
        Fill_Field_By_Name_UInt64(StreamKind::Video, 0, "StreamSize", Source_Size);

    // 8. Container overhead from the sizes of the streams alone (text streams may lack one).
    if (file_size_known && Text(*this, General, 0, "StreamSize").empty()) {
        std::int64_t rest = static_cast<std::int64_t>(std::min<std::uint64_t>(Source_Size, INT64_MAX));
        bool abandoned = false;
        for (StreamKind kind :
             {StreamKind::Video, StreamKind::Audio, StreamKind::Text, StreamKind::Other, StreamKind::Image}) {
            for (std::uint64_t i = 0; i < Count_Streams(kind) && !abandoned; ++i) {
                vosk::WideString size = Text_Generic(*this, kind, i, Generic_StreamSize_Encoded);
                if (size.empty()) size = Text_Generic(*this, kind, i, Generic_StreamSize);
                const std::uint64_t value = As_Integer(size);
                if (value == 0) {
                    if (kind != StreamKind::Text) abandoned = true;
                    continue;
                }
                // Saturating: stream sizes derived from damaged headers may add up beyond 64 bits.
                const auto amount = static_cast<std::int64_t>(std::min<std::uint64_t>(value, INT64_MAX));
                rest = rest < INT64_MIN + amount ? INT64_MIN : rest - amount;
            }
        }
        if (!abandoned && (rest == 0 || rest >= 4)) {
            vosk::WideString text;
            Fill_Field_By_Name(General, 0, "StreamSize", text.Format_Int64s(rest));
        }
    }

    // 9. Overall bit-rate mode: constant when every stream is, variable when one is.
    if (Text(*this, General, 0, "OverallBitRate_Mode").empty()) {
        bool any = false, all_constant = true, any_variable = false;
        for (StreamKind kind : {StreamKind::Video, StreamKind::Audio, StreamKind::Text, StreamKind::Other})
            for (std::uint64_t i = 0; i < Count_Streams(kind); ++i) {
                any = true;
                const vosk::WideString mode = Text_Generic(*this, kind, i, Generic_BitRate_Mode);
                if (mode != u"CBR") all_constant = false;
                if (mode == u"VBR") any_variable = true;
            }
        if (any && all_constant)
            Fill_Field_By_Name(General, 0, "OverallBitRate_Mode", u"CBR");
        else if (any_variable)
            Fill_Field_By_Name(General, 0, "OverallBitRate_Mode", u"VBR");
    }

    // 10 and 11. Frame rate and frame count of the first video stream; a cut file's count is the video's own.
    if (video_count != 0) {
        if (Text(*this, General, 0, "FrameRate").empty()) {
            const vosk::WideString rate = Text(*this, StreamKind::Video, 0, "FrameRate");
            if (!rate.empty()) Fill_Field_By_Name(General, 0, "FrameRate", rate);
        }
        if (Text(*this, General, 0, "FrameCount").empty() && Text(*this, General, 0, "IsTruncated").empty()) {
            const vosk::WideString count = Text(*this, StreamKind::Video, 0, "FrameCount");
            if (!count.empty()) Fill_Field_By_Name(General, 0, "FrameCount", count);
        }
    }

    Complete_Title_And_Genre();
}

void File__Analyze::Complete_Title_And_Genre() {
    if (Count_Streams(General) == 0) return;
    const bool has_video = Count_Streams(StreamKind::Video) != 0;
    const bool has_audio = Count_Streams(StreamKind::Audio) != 0;
    const bool in_collection = !Text(*this, General, 0, "Collection").empty();

    // A title is the film's title in a video file outside a collection, else the track's.
    static constexpr const char* Title_Fields[][3] = {{"Title", "Movie", "Track"},
                                                      {"Title_More", "Movie_More", "Track_More"},
                                                      {"Title/Url", "Movie/Url", "Track/Url"}};
    for (const auto& names : Title_Fields) {
        const vosk::WideString title = Text(*this, General, 0, names[0]);
        if (title.empty() || !Text(*this, General, 0, names[1]).empty() || !Text(*this, General, 0, names[2]).empty())
            continue;
        if (has_video && !in_collection)
            Fill_Field_By_Name(General, 0, names[1], title);
        else if (has_audio)
            Fill_Field_By_Name(General, 0, names[2], title);
    }

    if (has_video && !in_collection && Text(*this, General, 0, "Movie/Country").empty()) {
        const vosk::WideString country = Text(*this, General, 0, "Country");
        if (!country.empty()) Fill_Field_By_Name(General, 0, "Movie/Country", country);
    }

    // The title from the film form first, then the track form.
    for (const auto& names : Title_Fields)
        for (const char* source : {names[1], names[2]})
            if (Text(*this, General, 0, names[0]).empty()) {
                const vosk::WideString value = Text(*this, General, 0, source);
                if (!value.empty()) Fill_Field_By_Name(General, 0, names[0], value);
            }

    // ID3v1 genre numbers (with the Winamp extensions) as their names.
    const vosk::WideString genre = Text(*this, General, 0, "Genre");
    if (!genre.empty() && genre.size() <= 3 && genre[0] >= u'0' && genre[0] <= u'9') {
        const vosk::WideString key = vosk::WideString(u"Genre_") + std::u16string(3 - genre.size(), u'0') + genre;
        Fill_Field_By_Name(General, 0, "Genre", Global_Config::Instance().Translate(key), true);
    }
}

// ---- Per General stream ----

void File__Analyze::Complete_General_Stream(std::uint64_t position) {
    Global_Config& global = Global_Config::Instance();
    const auto get = [&](const char* name) { return Text(*this, General, position, name); };
    const auto fill = [&](const char* name, const vosk::WideString& value, bool replace) {
        // The free-text fields keep a stored text that begins with the new one; a rewrite starts from empty.
        if (replace) Clear_Field_By_Name(General, position, name);
        Fill_Field_By_Name(General, position, name, value, replace);
    };

    // 1. The file name's extension against the extensions of the detected format.
    if (get("FileExtension_Invalid").empty()) {
        const vosk::WideString extension = get("FileExtension");
        const vosk::WideString format = get("Format");
        const bool applies = !extension.empty() || (!get("FileName").empty() && !Starts_With(format, u"Mach-O"));
        const auto& formats = global.Get_Format_Table();
        if (applies && formats.find(format) != formats.end()) {
            vosk::WideStringList expected;
            expected.Set_Separator(0, u" ");
            expected.Split_Text(get("Format/Extensions"));
            if (!expected.empty() && expected.Find_Item(extension) == vosk::WideStringList::No_Index)
                fill("FileExtension_Invalid", expected.Join_Text(), false);
        }
    }

    // 2. The unexpected extension as a conformance warning.
    const vosk::WideString invalid = get("FileExtension_Invalid");
    if (!invalid.empty()) {
        Fill_Field_By_Name_String(General, position, "ConformanceWarnings", "Yes", true);
        const std::string text = "File name extension is not expected for this file format (actual " +
                                 get("FileExtension").Encode_Utf8() + ", expected " + invalid.Encode_Utf8() + ")";
        Fill_Field_By_Name_String(General, position, "ConformanceWarnings GeneralCompliance", text, true);
    }

    // 3. Channels of all audio streams, when every one states its count.
    const std::uint64_t audio_count = Count_Streams(StreamKind::Audio);
    if (get("Audio_Channels_Total").empty() && audio_count != 0) {
        std::uint64_t total = 0;
        bool all_known = true;
        for (std::uint64_t i = 0; i < audio_count && all_known; ++i) {
            const std::uint64_t channels = As_Integer(Text(*this, StreamKind::Audio, i, "Channel(s)"));
            if (channels == 0) all_known = false;
            total += channels;
        }
        if (all_known) fill("Audio_Channels_Total", vosk::Make_WideString_Int64u(total), false);
    }

    // 4. "Foo, LLC" is a company, not an application.
    {
        const vosk::WideString name = get("Encoded_Application_Name");
        if (name.size() >= 5 && name.find(u", LLC") == name.size() - 5) {
            fill("Encoded_Application_CompanyName", name.substr(0, name.size() - 5), false);
            Clear_Field_By_Name(General, position, "Encoded_Application_Name");
        }
    }

    // 5. "Mac OS X 10.15.7": the system and its version.
    {
        const vosk::WideString name = get("Encoded_Application_Name");
        if (name.size() >= 5 && Starts_With(name, u"Mac OS X ")) {
            fill("Encoded_Application_Version", name.substr(9), true);
            if (get("Encoded_Application_CompanyName").empty())
                fill("Encoded_Application_CompanyName", u"Apple", false);
            fill("Encoded_Application_Name", u"Mac OS X", true);
        }
    }

    // 6. "Sorenson Video 3 / ...": the maker's product.
    {
        const vosk::WideString name = get("Encoded_Application_Name");
        if (name.size() >= 5 && Starts_With(name, u"Sorenson ")) {
            vosk::WideString product = name.substr(9);
            const std::size_t separator = product.find(u" / ");
            if (separator != vosk::WideString::npos) product.resize(separator);
            fill("Encoded_Application_Name", product, true);
            if (get("Encoded_Application_CompanyName").empty())
                fill("Encoded_Application_CompanyName", u"Sorenson", false);
        }
    }

    // 7. An iPhone writes the bare iOS version as its application name.
    if (get("Encoded_OperatingSystem_Version").empty() && Is_Digits_And_Dots(get("Encoded_Application_Name")) &&
        Starts_With(get("Encoded_Hardware_Name"), u"iPhone ")) {
        fill("Encoded_OperatingSystem_Version", get("Encoded_Application_Name"), false);
        fill("Encoded_OperatingSystem_Name", u"iOS", true);
        if (get("Encoded_OperatingSystem_CompanyName").empty())
            fill("Encoded_OperatingSystem_CompanyName", u"Apple", false);
        Clear_Field_By_Name(General, position, "Encoded_Application_Name");
    }

    // 8. "Instagram 200.0 (Android)": the operating system named after the application.
    if (get("Encoded_OperatingSystem_Name").empty()) {
        const std::string original = get("Encoded_Application").Encode_Utf8();
        std::string application = original;
        if (application.size() >= 12) {
            static constexpr std::pair<std::string_view, const char16_t*> Systems[] = {
                {" (Android)", u"Android"}, {" (Macintosh)", u"macOS"}, {" (Windows)", u"Windows"}};
            for (const auto& [suffix, system] : Systems)
                if (application.size() >= suffix.size() &&
                    application.compare(application.size() - suffix.size(), suffix.size(), suffix) == 0) {
                    application.resize(application.size() - suffix.size());
                    fill("Encoded_OperatingSystem_Name", system, false);
                }
            if (application != original) {
                vosk::WideString text;
                text.Decode_Utf8(application);
                fill("Encoded_Application", text, true);
            }
        }
    }

    // 9. The makers of those systems.
    if (get("Encoded_OperatingSystem_CompanyName").empty()) {
        const vosk::WideString system = get("Encoded_OperatingSystem_Name");
        const char16_t* maker = system == u"Android"   ? u"Google"
                                : system == u"macOS"   ? u"Apple"
                                : system == u"Windows" ? u"Microsoft"
                                                       : nullptr;
        if (maker) fill("Encoded_OperatingSystem_CompanyName", maker, false);
    }

    // 10. A device name that repeats its maker.
    {
        const vosk::WideString maker = get("Encoded_Hardware_CompanyName");
        const vosk::WideString name = get("Encoded_Hardware_Name");
        if (!maker.empty() && Starts_With(name, maker + u" "))
            fill("Encoded_Hardware_Name", name.substr(maker.size() + 1), true);
    }

    // 11. A device credited as a performer ("Canon EOS 80D", "Galaxy S21").
    if (get("Encoded_Hardware_Name").empty()) {
        const vosk::WideString maker = get("Encoded_Hardware_CompanyName");
        const vosk::WideString prefix = maker + u" ";
        vosk::WideStringList performers;
        performers.Set_Separator(0, u" / ");
        performers.Split_Text(get("Performer"));
        std::vector<vosk::WideString> kept;
        std::set<vosk::WideString> names;
        for (const vosk::WideString& item : performers) {
            const bool with_maker = Starts_With(item, prefix) && item.size() <= maker.size() + 16;
            const bool galaxy =
                !with_maker && maker == u"Samsung" && item.size() <= 32 && Starts_With(item, u"Galaxy ");
            if ((with_maker || galaxy) && Names_A_Device(item)) {
                names.insert(with_maker ? vosk::WideString(item.substr(prefix.size())) : item);
                continue;
            }
            kept.push_back(item);
        }
        if (names.size() == 1) {
            fill("Encoded_Hardware_Name", *names.begin(), false);
            fill("Performer", Join_Quoted(kept), true);
        }
    }

    // 12. A device name that is only the model.
    if (get("Encoded_Hardware_Name") == get("Encoded_Hardware_Model"))
        Clear_Field_By_Name(General, position, "Encoded_Hardware_Name");

    // 13. "Apple iOS 14.4".
    if (get("Encoded_OperatingSystem/String").empty()) {
        vosk::WideString text = get("Encoded_OperatingSystem_CompanyName");
        const vosk::WideString name = get("Encoded_OperatingSystem_Name");
        if (!name.empty()) {
            if (!text.empty()) text += u" ";
            text += name;
            const vosk::WideString version = get("Encoded_OperatingSystem_Version");
            if (!version.empty()) text += u" " + version;
        }
        fill("Encoded_OperatingSystem/String", text, false);
    }
}

} // namespace orbicle
