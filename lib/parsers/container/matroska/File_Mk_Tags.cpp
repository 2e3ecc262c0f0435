// Tags, statistics tags and the frame-rate mode, and the colour description of video tracks.
//
// While the Tags element is read, each SimpleTag's name and value are kept in Tags under the target of their Tag,
// the common Matroska names turned into the library's field names. At the end the global tags go to the General
// stream and a track's tags to its stream; the statistics tags muxers write (bit rate, duration, frame and byte
// counts) are trusted only when they were written after the file was last encoded. The block times collected while
// reading tell a variable frame rate from a constant one. The Colour handlers keep the colour description in the
// track's record until the end.
#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "parsers/shared/Colour_Names.h"
#include "parsers/container/matroska/File_Mk.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace orbicle {

namespace {

constexpr std::uint64_t Code_SimpleTag = 0x27C8; // 67 C8 without its length marker

// SimpleTag elements open around the current element, the current one included.
std::size_t SimpleTag_Levels(const File_Mk& mk) {
    std::size_t levels = 0;
    for (std::uint64_t depth = 1; depth <= mk.Element_Depth && depth < mk.Element_Stack.size(); ++depth)
        if (mk.Element_Stack[depth].Code == Code_SimpleTag) ++levels;
    return levels;
}

bool Contains_Handler_Word(const vosk::WideString& value) {
    for (const char16_t* word : {u"Handler", u"handler", u"vide", u"soun"})
        if (value.find(word) != vosk::WideString::npos) return true;
    return false;
}

struct Tag_Name_Row {
    std::u16string_view Matroska;
    const char16_t* Library; // null: the name is dropped
};

// Names replaced by the library's; the rows with a condition are handled in Store_SimpleTag.
constexpr Tag_Name_Row Tag_Names[] = {
    {u"AERMS_OF_USE", u"TermsOfUse"},
    {u"ARTIST", u"Performer"},
    {u"BITSPS", nullptr},
    {u"COMPATIBLE_BRANDS", nullptr},
    {u"CONTENT_TYPE", u"ContentType"},
    {u"COPYRIGHT", u"Copyright"},
    {u"CREATION_TIME", u"Encoded_Date"},
    {u"DATE", u"Recorded_Date"},
    {u"DATE_DIGITIZED", u"Mastered_Date"},
    {u"DATE_ENCODED", u"Encoded_Date"},
    {u"DATE_RECORDED", u"Recorded_Date"},
    {u"DATE_RELEASE", u"Released_Date"},
    {u"DATE_RELEASED", u"Released_Date"},
    {u"DATE_TAGGED", u"Tagged_Date"},
    {u"DESCRIPTION", u"Description"},
    {u"ENCODED_BY", u"EncodedBy"},
    {u"ENCODER", u"Encoded_Library"},
    {u"ENCODER_SETTINGS", u"Encoded_Library_Settings"},
    {u"ENCODER_OPTIONS", u"Encoded_Library_Settings"},
    {u"FPS", nullptr},
    {u"GENRE", u"Genre"},
    {u"HANDLER_NAME", u"Title"},
    {u"LANGUAGE", u"Language"},
    {u"MAJOR_BRAND", nullptr},
    {u"MINOR_VERSION", nullptr},
    {u"PART_NUMBER", u"Track/Position"},
    {u"PURL", u"Podcast_Url"},
    {u"ORIGINAL_MEDIA_TYPE", u"OriginalSourceForm"},
    {u"SAMPLE", u"SAMPLE"},
    {u"STEREO_MODE", nullptr},
    {u"SYNOPSIS", u"Synopsis"},
    {u"TERMS_OF_USE", u"TermsOfUse"},
    {u"TIMECODE", u"TimeCode_FirstFrame"},
    {u"TITLE", u"Title"},
    {u"TOTAL_PARTS", u"Track/Position_Total"},
};

// The row of a SimpleTag name; null when the name keeps its own. Every SimpleTag asks: the lengths, compared first,
// leave few texts to compare.
const Tag_Name_Row* Find_Tag_Name_Row(std::u16string_view name) {
    for (const Tag_Name_Row& row : Tag_Names)
        if (row.Matroska.size() == name.size() && row.Matroska == name) return &row;
    return nullptr;
}

// The library's spelling of a few names at any level.
std::u16string_view Level_Name(std::u16string_view name) {
    if (name == u"BARCODE") return u"BarCode";
    if (name == u"COMMENT") return u"Comment";
    if (name == u"ORIGINAL") return u"Original";
    if (name == u"URL") return u"Url";
    return name;
}

int Hex_Digit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// The four hexadecimal digits after the two-character prefix of a 6-character SOURCE_ID; false when it has not
// that form.
bool Source_Id_Number(const vosk::WideString& value, std::uint32_t& number) {
    if (value.size() != 6 || value[0] != u'0' || (value[1] != u'0' && value[1] != u'1')) return false;
    number = 0;
    for (std::size_t i = 2; i < 6; ++i) {
        const int digit = Hex_Digit(value[i]);
        if (digit < 0) return false;
        number = number << 4 | static_cast<std::uint32_t>(digit);
    }
    return true;
}

vosk::WideString Decimal_And_Hex(std::uint32_t value) {
    return vosk::Make_WideString_Int64u(value) + u" (0x" + vosk::Make_WideString_Int64u(value, 16) + u")";
}

vosk::WideString Source_Id_Form(const vosk::WideString& value, vosk::WideString (*form)(std::uint32_t)) {
    std::uint32_t number = 0;
    if (!Source_Id_Number(value, number)) return value;
    if (value[1] == u'0') return form(number);
    vosk::WideString text = form(number & 0xFF);
    if (number >> 8 != 0) text += u"-" + form(number >> 8);
    return text;
}

vosk::WideString Decimal(std::uint32_t value) {
    return vosk::Make_WideString_Int64u(value);
}

// "HH:MM:SS.f..." with at least one decimal: the seconds, else a negative value.
double Parse_Clock_Duration(const vosk::WideString& text) {
    if (text.size() <= 11) return -1;
    const auto digit = [&](std::size_t i) { return text[i] >= u'0' && text[i] <= u'9'; };
    for (std::size_t i : {0, 1, 3, 4, 6, 7})
        if (!digit(i)) return -1;
    if (text[2] != u':' || text[5] != u':' || text[8] != u'.') return -1;
    for (std::size_t i = 9; i < text.size(); ++i)
        if (!digit(i)) return -1;
    const auto two = [&](std::size_t i) { return (text[i] - u'0') * 10 + (text[i + 1] - u'0'); };
    double seconds = two(0) * 3600.0 + two(3) * 60.0 + two(6);
    double scale = 1;
    for (std::size_t i = 9; i < text.size(); ++i) {
        scale /= 10;
        seconds += (text[i] - u'0') * scale;
    }
    return seconds;
}

// Durations in whole milliseconds, as every other container gives them: the tags' nanosecond digits
// ("00:00:02.000000000") are not a precision of the stream.
constexpr std::uint8_t Duration_Decimals = 0;

double Near(double value) {
    return std::round(value);
}

} // namespace

vosk::WideString Build_SourceId_Text(const vosk::WideString& value) {
    return Source_Id_Form(value, &Decimal);
}

vosk::WideString Build_SourceId_String(const vosk::WideString& value) {
    return Source_Id_Form(value, &Decimal_And_Hex);
}

vosk::WideString Get_SourceMedium_Name(const vosk::WideString& value) {
    std::uint32_t number = 0;
    if (!Source_Id_Number(value, number)) return {};
    return value[1] == u'0' ? u"Blu-ray" : u"DVD-Video";
}

// ---------------------------------------------------------------------------------------------------------------
// Tag handlers

void File_Mk::Begin_Tag() {
    Flush_Tag_Target();
    Tag_TrackUID = No_Value;
    Tag_BlockAddIDValue = No_Value;
    Tag_String_Current.clear();
}

void File_Mk::Begin_Targets() {
    Tag_TrackUID = 0;
    Tag_BlockAddIDValue = 0;
}

void File_Mk::Begin_SimpleTag() {
    const std::size_t levels = SimpleTag_Levels(*this);
    Tag_Name_Stack.resize(levels == 0 ? 0 : levels - 1);
}

void File_Mk::Read_TagTrackUID() {
    const std::uint64_t value = Read_UInteger();
    if (Is_Element_Usable()) Tag_TrackUID = value;
}

void File_Mk::Read_TagBlockAddIDValue() {
    const std::uint64_t value = Read_UInteger();
    if (Is_Element_Usable()) Tag_BlockAddIDValue = value;
}

void File_Mk::Read_TagName() {
    vosk::WideString name = Read_Utf8();
    if (!Is_Element_Usable()) return;
    const std::size_t levels = SimpleTag_Levels(*this);
    Tag_Name_Stack.resize(levels == 0 ? 0 : levels - 1);
    Tag_Name_Stack.push_back(std::move(name));
    Store_SimpleTag();
}

void File_Mk::Read_TagString() {
    vosk::WideString value = Read_Utf8();
    if (!Is_Element_Usable()) return;
    Tag_String_Current = std::move(value);
    Store_SimpleTag();
}

void File_Mk::Store_SimpleTag() {
    if (Tag_Name_Stack.empty() || Tag_String_Current.empty()) return;
    vosk::WideString value = std::move(Tag_String_Current);
    Tag_String_Current.clear();

    std::map<vosk::WideString, vosk::WideString>& target = Tags[Tag_Target{Tag_TrackUID, Tag_BlockAddIDValue}];
    // Only the first name is mapped, and on a view: the stack still holds the file's names for the sibling
    // SimpleTags that follow (a SAMPLE's PART_NUMBER after its TITLE is still discarded).
    std::u16string_view first = Tag_Name_Stack.front();
    std::size_t levels = Tag_Name_Stack.size();
    if (const Tag_Name_Row* row = Find_Tag_Name_Row(first)) {
        if (first == u"SAMPLE") {
            if (levels == 2 && Tag_Name_Stack[1] == u"PART_NUMBER") return;
            if (levels == 2 && Tag_Name_Stack[1] == u"TITLE") {
                levels = 1;
                first = u"Title_More";
            }
        } else if ((first == u"HANDLER_NAME" || first == u"TIMECODE") && Contains_Handler_Word(value)) {
            first = {};
        } else {
            if (first == u"CREATION_TIME" || first == u"DATE_DIGITIZED") value += u" UTC";
            if (first == u"TIMECODE") target[u"TimeCode_Source"] = u"Matroska tags";
            first = row->Library ? std::u16string_view(row->Library) : std::u16string_view();
        }
    }

    vosk::WideString joined;
    for (std::size_t level = 0; level < levels; ++level) {
        if (level != 0) joined += u'/';
        joined += Level_Name(level == 0 ? first : std::u16string_view(Tag_Name_Stack[level]));
    }
    if (!joined.empty()) target[std::move(joined)] = std::move(value);
}

void File_Mk::Flush_Tag_Target() {
    if (Tag_TrackUID == No_Value && Tag_BlockAddIDValue == No_Value) return;
    const auto provisional = Tags.find(Tag_Target{No_Value, No_Value});
    if (provisional == Tags.end()) return;
    std::map<vosk::WideString, vosk::WideString> pairs = std::move(provisional->second);
    Tags.erase(provisional);
    std::map<vosk::WideString, vosk::WideString>& target = Tags[Tag_Target{Tag_TrackUID, Tag_BlockAddIDValue}];
    for (auto& [name, value] : pairs)
        target[name] = std::move(value);
}

// ---------------------------------------------------------------------------------------------------------------
// Finishing

void File_Mk::Conclude_Global_Tags() {
    for (const auto& [target, pairs] : Tags) {
        if (target.TrackUID != 0) continue;
        for (const auto& [name, value] : pairs) {
            const std::string field = name.Encode_Utf8();
            if ((name == u"Encoded_Library" || name == u"Encoded_Date" || name == u"Title") &&
                Query_Field_By_Name_Ref(StreamKind::General, 0, field.c_str()) == value)
                continue;
            Fill_Field_By_Name(StreamKind::General, 0, field.c_str(), value);
        }
    }
}

bool File_Mk::Conclude_Track_Tags(Mk_Track& track, double& statistics_frame_rate) {
    statistics_frame_rate = 0;
    const auto found = Tags.find(Tag_Target{track.TrackUID, 0});
    if (found == Tags.end()) return false;
    std::map<vosk::WideString, vosk::WideString>& tags = found->second;
    const bool statistics_tags = tags.count(u"_STATISTICS_TAGS") != 0;
    if (statistics_tags) statistics_frame_rate = Conclude_Statistics_Tags(track, tags);

    const StreamKind kind = Last_Stream_Kind;
    const std::uint64_t position = Last_Stream_Position;
    for (const auto& [name, value] : tags) {
        if (!statistics_tags && name == u"DURATION") {
            const double seconds = Parse_Clock_Duration(value);
            if (seconds >= 0) {
                Fill_Field_By_Name_Float(kind, position, "Duration", seconds * 1000, Duration_Decimals);
                continue;
            }
        }
        if (name == u"BPS") continue;
        if (name == u"Language" && !Query_Field_By_Name_Ref(kind, position, "Language").empty()) continue;
        Fill_Field_By_Name(kind, position, name.Encode_Utf8().c_str(), value);
    }
    return statistics_tags;
}

double File_Mk::Conclude_Statistics_Tags(Mk_Track& track, std::map<vosk::WideString, vosk::WideString>& tags) {
    const StreamKind kind = Last_Stream_Kind;
    const std::uint64_t position = Last_Stream_Position;
    const auto take = [&](const char16_t* name) {
        vosk::WideString value;
        const auto at = tags.find(name);
        if (at != tags.end()) {
            value = std::move(at->second);
            tags.erase(at);
        }
        return value;
    };

    // Statistics written before the file was last encoded may no longer describe it.
    const vosk::WideString list = take(u"_STATISTICS_TAGS");
    vosk::WideString encoded = Query_Field_By_Name(StreamKind::General, 0, "Encoded_Date");
    if (const std::size_t utc = encoded.find(u" UTC"); utc != vosk::WideString::npos) encoded.erase(utc, 4);
    if (const std::size_t cut = encoded.find(u" / "); cut != vosk::WideString::npos) encoded.resize(cut);
    const vosk::WideString app = take(u"_STATISTICS_WRITING_APP");
    const vosk::WideString date = take(u"_STATISTICS_WRITING_DATE_UTC");
    const bool trusted = !(date < encoded);
    if (!trusted)
        Fill_Field_By_Name(kind, position, "Statistics Tags Issue",
                           app + u" " + date + u" / " +
                               Query_Field_By_Name(StreamKind::General, 0, "Encoded_Application") + u" " + encoded);

    double seconds = 0;
    double frames = 0;
    vosk::WideString name;
    for (std::size_t i = 0; i <= list.size(); ++i) {
        if (i < list.size() && list[i] != u' ' && list[i] != u'\0') {
            name += list[i];
            continue;
        }
        if (name.empty()) continue;
        const auto at = tags.find(name);
        if (at == tags.end()) {
            name.clear();
            continue;
        }
        const vosk::WideString value = std::move(at->second);
        tags.erase(at);
        const auto untrusted = [&](const char16_t* stored) { tags[vosk::WideString(u"FromStats_") + stored] = value; };
        if (name == u"BPS") {
            trusted ? void(tags[u"BitRate"] = value) : untrusted(u"BitRate");
        } else if (name == u"DURATION") {
            if (trusted) {
                std::vector<vosk::WideString> parts(1);
                for (char16_t c : value) {
                    if (c == u':')
                        parts.emplace_back();
                    else
                        parts.back() += c;
                }
                seconds = parts[0].Parse_Float64() * 3600;
                if (parts.size() > 1) seconds += parts[1].Parse_Float64() * 60;
                if (parts.size() > 2) seconds += parts[2].Parse_Float64();
                tags[u"Duration"] = vosk::WideString().Format_Float64(seconds * 1000, Duration_Decimals);
            } else {
                untrusted(u"Duration");
            }
        } else if (name == u"NUMBER_OF_FRAMES") {
            if (trusted) {
                tags[u"FrameCount"] = value;
                if (kind == StreamKind::Text) {
                    const vosk::WideString& format = Query_Field_By_Name_Ref(kind, position, "Format");
                    if (format.find(u"608") == vosk::WideString::npos && format.find(u"708") == vosk::WideString::npos)
                        tags[u"ElementCount"] = value;
                }
                frames = value.Parse_Float64();
            } else {
                untrusted(u"FrameCount");
            }
        } else if (name == u"NUMBER_OF_BYTES") {
            trusted ? void(tags[u"StreamSize"] = value) : untrusted(u"StreamSize");
        } else if (name == u"NUMBER_OF_BYTES_UNCOMPRESSED") {
            trusted ? void(tags[u"StreamSize_Demuxed"] = value) : untrusted(u"Stream Size (Uncompressed)");
        } else if (name == u"SOURCE_ID") {
            if (trusted) {
                tags[u"OriginalSourceMedium_ID"] = Build_SourceId_Text(value);
                tags[u"OriginalSourceMedium_ID/String"] = Build_SourceId_String(value);
                tags[u"OriginalSourceMedium"] = Get_SourceMedium_Name(value);
            } else {
                untrusted(u"OriginalSourceMedium_ID");
            }
        } else {
            tags[u"FromStats_" + name] = value;
        }
        name.clear();
    }

    // The exact frame rate: frame counts over durations close to a rate divided by 1.001 are told apart by the
    // duration text, else by the DefaultDuration.
    if (seconds == 0 || frames == 0 || !std::isfinite(seconds) || !std::isfinite(frames)) return 0;
    double rate = frames / seconds;
    if (std::fabs(Near(rate) - rate * 1.001) < 0.0001) {
        bool decided = false;
        const double integer = Near(rate);
        if (integer != 0) {
            const double da = frames / integer * 1.001;
            const double db = frames / integer * 1.001001;
            if (std::fabs(db - da) * 10000 >= 15) {
                const vosk::WideString s_text = vosk::WideString().Format_Float64(seconds, 3);
                const vosk::WideString a_text = vosk::WideString().Format_Float64(da, 3);
                const vosk::WideString b_text = vosk::WideString().Format_Float64(db, 3);
                if (s_text == a_text && s_text != b_text) {
                    rate = integer / 1.001;
                    decided = true;
                } else if (s_text == b_text && s_text != a_text) {
                    rate = integer / 1.001001;
                    decided = true;
                }
            }
        }
        if (!decided && track.DefaultDuration != 0) {
            const double per_second = 1e9 / static_cast<double>(track.DefaultDuration);
            if (std::fabs(Near(per_second) - per_second * 1.001) < 0.000002) rate = Near(rate) / 1.001;
            if (std::fabs(Near(per_second) - per_second * 1.001001) < 0.000002) rate = Near(rate) / 1.001001;
        }
    }
    Fill_Field_By_Name_Float(kind, position, "FrameRate", rate, 3, true);
    return rate;
}

void File_Mk::Conclude_Frame_Rate_Mode(Mk_Track& track, double statistics_frame_rate) {
    const std::uint64_t position = Last_Stream_Position;
    bool variable = false;
    bool confirmed = false;
    const auto fill_default_duration = [&]() {
        const std::uint64_t duration = track.DefaultDuration;
        if (Query_Field_By_Name_Ref(StreamKind::Video, position, "FrameRate").empty() && duration != 0 &&
            duration != 32999999 && duration != 41999998 && duration != 41999999)
            Fill_Field_By_Name_Float32(StreamKind::Video, position, "FrameRate", 1e9F / static_cast<float>(duration),
                                       3);
    };

    if (track.BlockDuration_Counts.size() >= 3) {
        variable = true;
    } else if (track.TimeCodes.size() < 2) {
        fill_default_duration();
    } else {
        std::vector<std::uint64_t> times = track.TimeCodes;
        std::sort(times.begin(), times.end());
        std::vector<std::uint64_t> steps;
        for (std::size_t i = 1; i < times.size(); ++i)
            if (times[i] != times[i - 1]) steps.push_back(times[i] - times[i - 1]);
        if (steps.size() >= 92) steps.resize(steps.size() - 16);
        std::sort(steps.begin(), steps.end());
        // A few long steps at the top (a gap, a cut) are not the frame rhythm.
        if (steps.size() > 2) {
            std::size_t j = steps.size() - 2;
            while (j > 2 && !(steps[j - 1] == steps[j] && steps[j] == steps[j + 1]))
                --j;
            if (j > steps.size() / 2) steps.resize(j + 2);
        }
        if (steps.size() >= 40)
            steps.resize(steps.size() - steps.size() / 10);
        else if (steps.size() >= 7)
            steps.resize(steps.size() - 4);

        if (steps.size() <= 2) {
            fill_default_duration();
        } else if (!(static_cast<double>(steps.back()) > 0.9 * static_cast<double>(steps.front()) &&
                     static_cast<double>(steps.back()) < 1.1 * static_cast<double>(steps.front())) ||
                   TimecodeScale == 0) {
            variable = true;
        } else {
            float sum = 0;
            for (std::uint64_t step : steps)
                sum += static_cast<float>(step);
            float mean = sum / static_cast<float>(steps.size());
            if (track.DefaultDuration != 0) {
                const auto ticks = static_cast<double>(track.DefaultDuration / TimecodeScale);
                if (mean >= 0.95 * ticks && mean <= 1.05 * ticks)
                    mean = static_cast<float>(track.DefaultDuration) / static_cast<float>(TimecodeScale);
            }
            if (mean == 0) {
                fill_default_duration();
            } else {
                float measured = 1e9F / mean / static_cast<float>(TimecodeScale);
                File__Analyze* parser = track.Parser.get();
                if (parser && parser->Count_Streams(StreamKind::Video) != 0) {
                    const double parser_rate =
                        parser->Query_Field_By_Name_Ref(StreamKind::Video, 0, "FrameRate").Parse_Float64();
                    if (parser_rate != 0) {
                        if (2 * parser_rate > 0.9 * measured && 2 * parser_rate < 1.1 * measured) measured /= 2;
                        confirmed = parser_rate > 0.99 * measured && parser_rate < 1.01 * measured;
                    }
                }
                if (statistics_frame_rate == 0) {
                    if (!confirmed) {
                        Fill_Field_By_Name_Float32(StreamKind::Video, position, "FrameRate", measured, 3);
                        fill_default_duration();
                    }
                } else {
                    const double tolerance = static_cast<double>(TimecodeScale) * 1.0021e-9 * statistics_frame_rate;
                    if (measured < statistics_frame_rate - tolerance || measured > statistics_frame_rate + tolerance)
                        variable = true;
                    else if (!confirmed)
                        fill_default_duration();
                }
            }
        }
    }
    Fill_Field_By_Name(StreamKind::Video, position, "FrameRate_Mode", variable ? u"VFR" : u"CFR");
}

// ---------------------------------------------------------------------------------------------------------------
// Colour

void File_Mk::Read_Colour_Code(const char* field) {
    const std::uint64_t code = Read_UInteger();
    const std::string name = field;
    const char* text = name == "matrix_coefficients"        ? Get_Matrix_Coefficients_Name(code)
                       : name == "transfer_characteristics" ? Get_Transfer_Characteristics_Name(code)
                                                            : Get_Colour_Primaries_Name(code);
    if (*text) Trace_ElementInfo_Add_Text(text);
    if (!Takes_First_Segment_Values()) return;
    Mk_Track& track = Tracks[TrackNumber_Current];
    track.Infos["colour_description_present"] = u"Yes";
    track.Infos[field] = vosk::WideString().Decode_Utf8(text);
    if (name == "matrix_coefficients")
        track.Infos["ColorSpace"] = vosk::WideString().Decode_Utf8(Get_Colour_Space_From_Matrix(code));
}

void File_Mk::Read_Range() {
    const std::uint64_t code = Read_UInteger();
    const char* text = code == 1 ? "Limited" : code == 2 ? "Full" : "";
    if (*text) Trace_ElementInfo_Add_Text(text);
    const vosk::WideString name = vosk::WideString().Decode_Utf8(text);
    if (!Takes_First_Segment_Values()) return;
    Mk_Track& track = Tracks[TrackNumber_Current];
    track.Infos["colour_description_present"] = u"Yes";
    track.Infos["colour_range"] = name;
}

void File_Mk::Read_Content_Light_Level(const char* field) {
    const std::uint64_t value = Read_UInteger();
    if (Takes_First_Segment_Values()) Tracks[TrackNumber_Current].Infos[field] = vosk::Make_WideString_Int64u(value);
}

void File_Mk::Read_Chromaticity(std::size_t index) {
    const double value = Read_Float();
    if (!Takes_First_Segment_Values() || index >= 8) return;
    std::uint32_t& slot = Tracks[TrackNumber_Current].MasteringDisplay_Primaries[index];
    if (slot == 0xFFFFFFFFu && value >= 0 && value <= 1) slot = static_cast<std::uint32_t>(std::lround(value * 50000));
}

void File_Mk::Read_Luminance(std::size_t index) {
    const double value = Read_Float();
    if (!Takes_First_Segment_Values() || index >= 2) return;
    std::uint32_t& slot = Tracks[TrackNumber_Current].MasteringDisplay_Luminance[index];
    const auto single = static_cast<float>(value);
    if (slot == 0xFFFFFFFFu && single >= 0 && single < 241591.0F)
        slot = static_cast<std::uint32_t>(std::lround(static_cast<double>(single) * 10000));
}

void File_Mk::Read_FieldOrder() {
    const std::uint64_t code = Read_UInteger();
    if (!Is_Element_Usable() || Last_Stream_Kind != StreamKind::Video) return;
    const bool top_first = code == 1 || code == 9;
    if (code != 1 && code != 6 && code != 9 && code != 14) return;
    const std::uint64_t position = Last_Stream_Position;
    Fill_Field_By_Name(StreamKind::Video, position, "ScanType", u"Interlaced", true);
    Fill_Field_By_Name(StreamKind::Video, position, "ScanOrder", top_first ? u"TFF" : u"BFF", true);
    const bool separated = code == 1 || code == 6;
    Fill_Field_By_Name(StreamKind::Video, position, "ScanType_StoreMethod",
                       separated ? u"SeparatedFields" : u"InterleavedFields", true);
    if (separated) Fill_Field_By_Name(StreamKind::Video, position, "ScanType_StoreMethod_FieldsPerBlock", u"2", true);
}

} // namespace orbicle
