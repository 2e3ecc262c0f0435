// Per-file analysis: field queries by index and by name, the General list fields computed at read time, and the
// old field names answered under their current names.
#include "core/Audio_Presentation.h"
#include "core/Orbicle_Internal.h"
#include "core/Report_Composition.h"

#include "config/Global_Config.h"
#include "framework/Field_Rows.h"
#include "framework/File__Analyze.h"

#include "WideStringList.h"
#include "WideStringTable.h"

#include <array>
#include <string_view>
#include <utility>
#include <vector>

namespace orbicle {

namespace {

// Generic field numbers (rows found through File__Analyze::Get_Generic_Field_Index).
constexpr std::int32_t Generic_Format = 0;
constexpr std::int32_t Generic_Format_String = 1;
constexpr std::int32_t Generic_CodecID_Hint = 16;
constexpr std::int32_t Generic_Codec_String = 20;
constexpr std::int32_t Generic_Language = 132; // "Language/String" is the next row

// Rows of the General table whose values are computed from the other kinds' streams; the one stored row among
// them is "Audio_Channels_Total".
constexpr std::uint64_t Computed_General_First = 19;
constexpr std::uint64_t Computed_General_Last = 49;
constexpr std::uint64_t Audio_Channels_Total_Row = 33;

bool Is_Computed_General_Row(StreamKind kind, std::uint64_t row) {
    return kind == StreamKind::General && row >= Computed_General_First && row <= Computed_General_Last &&
           row != Audio_Channels_Total_Row;
}

const char16_t List_Separator[] = u" / ";

// Older names answered under the names that replaced them.
constexpr std::array<std::pair<std::u16string_view, std::u16string_view>, 11> Legacy_Names = {{
    {u"Channels", u"Channel(s)"},
    {u"Artist", u"Performer"},
    {u"AspectRatio", u"DisplayAspectRatio"},
    {u"AspectRatio/String", u"DisplayAspectRatio/String"},
    {u"Choregrapher", u"Choreographer"},
    {u"Chroma", u"Colorimetry"},
    {u"PlayTime", u"Duration"},
    {u"PlayTime/String", u"Duration/String"},
    {u"PlayTime/String1", u"Duration/String1"},
    {u"PlayTime/String2", u"Duration/String2"},
    {u"PlayTime/String3", u"Duration/String3"},
}};

// General only: the bit rate of a whole file is its overall bit rate.
constexpr std::array<std::pair<std::u16string_view, std::u16string_view>, 8> General_Legacy_Names = {{
    {u"BitRate", u"OverallBitRate"},
    {u"BitRate/String", u"OverallBitRate/String"},
    {u"BitRate_Minimum", u"OverallBitRate_Minimum"},
    {u"BitRate_Minimum/String", u"OverallBitRate_Minimum/String"},
    {u"BitRate_Nominal", u"OverallBitRate_Nominal"},
    {u"BitRate_Nominal/String", u"OverallBitRate_Nominal/String"},
    {u"BitRate_Maximum", u"OverallBitRate_Maximum"},
    {u"BitRate_Maximum/String", u"OverallBitRate_Maximum/String"},
}};

// Length of the "HDR_Format" answer's prefix that names the Dolby Vision family ("Dolby Vision, ").
constexpr std::size_t Dolby_Vision_Prefix_Length = 14;

bool Ends_With(std::u16string_view text, std::u16string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The name of an encoding library from its parts (company, name, version, date), for readers that are not
// human; the plain "Encoded_Library" value when the name part is empty.
vosk::WideString Encoded_Library_Text(const vosk::WideString& company, const vosk::WideString& name,
                                      const vosk::WideString& version, const vosk::WideString& date,
                                      const vosk::WideString& library) {
    if (name.empty()) return library;
    vosk::WideString text;
    if (!company.empty()) text += company + u" ";
    text += name;
    if (!version.empty()) text += u" " + version;
    if (!date.empty()) text += u" (" + date + u")";
    return text;
}

} // namespace

StreamKind Get_StreamKind_From_Field_Name(const vosk::WideString& name, std::size_t suffix_length) {
    const std::u16string_view base = suffix_length > name.size()
                                         ? std::u16string_view(name)
                                         : std::u16string_view(name).substr(0, name.size() - suffix_length);
    static constexpr std::array<std::u16string_view, StreamKind_Count> names = {u"General", u"Video", u"Audio", u"Text",
                                                                                u"Other",   u"Image", u"Menu"};
    for (std::size_t kind = 0; kind < names.size(); ++kind)
        if (base == names[kind]) return static_cast<StreamKind>(kind);
    return StreamKind::None;
}

void Orbicle_Internal::Refresh_Locked() {
    // In the middle of a buffer of the run (its thread is inside a callback) the fields are answered as they are.
    if (Parser && Parser->Is_Updated() && !vosk::Is_Let_Go_Around_Call(Analysis_Lock)) Parser->Run_Update();
}

std::uint64_t Orbicle_Internal::Get_Stream_Count(StreamKind kind, std::uint64_t stream_pos) {
    vosk::Mutex_Guard guard(Analysis_Lock);
    Refresh_Locked();
    const std::size_t k = Index_Of(kind);
    if (k >= StreamKind_Count) return 0;
    const std::uint64_t streams = Streams[k].size();
    if (stream_pos == No_Value) return streams;
    if (stream_pos >= streams) return 0;
    const std::uint64_t extra = stream_pos < Stream_Extras[k].size() ? Stream_Extras[k][stream_pos].size() : 0;
    return Global_Config::Instance().Get_Field_Definitions(kind)->size() + extra;
}

// The General count and list fields, from the streams of the kind their name begins with.
vosk::WideString Orbicle_Internal::Computed_General_Field(std::uint64_t field_index) {
    const vosk::WideString& name =
        Global_Config::Instance().Get_Field_Info(StreamKind::General, field_index, InfoColumn::Name);
    enum class List { Count, Format, Format_With_Hint, Codec, Language } list;
    std::size_t suffix;
    if (Ends_With(name, u"Count")) {
        list = List::Count;
        suffix = 5;
    } else if (Ends_With(name, u"_Format_WithHint_List")) {
        list = List::Format_With_Hint;
        suffix = 21;
    } else if (Ends_With(name, u"_Format_List")) {
        list = List::Format;
        suffix = 12;
    } else if (Ends_With(name, u"_Codec_List")) {
        list = List::Codec;
        suffix = 11;
    } else if (Ends_With(name, u"_Language_List")) {
        list = List::Language;
        suffix = 14;
    } else {
        return {};
    }
    const StreamKind kind = Get_StreamKind_From_Field_Name(name, suffix);
    if (kind == StreamKind::None) return {};

    const std::uint64_t streams = Get_Stream_Count(kind);
    if (list == List::Count) return streams ? vosk::Make_WideString_Int64u(streams) : vosk::WideString();
    if (list == List::Codec && !Global_Config::Instance().Get_Legacy()) list = List::Format;

    std::uint64_t row = No_Value;
    switch (list) {
    case List::Format:
    case List::Format_With_Hint:
        row = File__Analyze::Get_Generic_Field_Index(kind, Generic_Format_String);
        break;
    case List::Codec:
        row = File__Analyze::Get_Generic_Field_Index(kind, Generic_Codec_String);
        break;
    case List::Language:
        row = File__Analyze::Get_Generic_Field_Index(kind, Generic_Language);
        if (row != No_Value) ++row;
        break;
    case List::Count:
        break;
    }
    const std::uint64_t hint_row = File__Analyze::Get_Generic_Field_Index(kind, Generic_CodecID_Hint);

    vosk::WideString joined;
    for (std::uint64_t stream = 0; stream < streams; ++stream) {
        if (stream) joined += List_Separator;
        joined += Get_Field_By_Index(kind, stream, row);
        if (list == List::Format_With_Hint) {
            const vosk::WideString hint = Get_Field_By_Index(kind, stream, hint_row);
            if (!hint.empty()) joined += u" (" + hint + u")";
        }
    }
    // Only separators: no stream said anything.
    if (streams == 0 || joined.size() <= 3 * (streams - 1)) return {};
    return joined;
}

namespace {

// The rows whose presented value may differ from the stored one, per kind, found once: every field of every
// stream read through the analysis is checked against them.
struct Presented_Rows {
    std::uint64_t Defined;
    std::uint64_t Format;
    std::uint64_t Format_String;
    // Audio only (all ones elsewhere): the layouts shown in the 2018 naming.
    std::uint64_t Channel_Layout = No_Value;
    std::uint64_t Channel_Layout_Original = No_Value;
    std::vector<bool> Highest_Format; // by row: the format fields of Build_Highest_Format_Text

    explicit Presented_Rows(StreamKind kind)
        : Defined(Field_Rows::Of(kind).Size()), Format(File__Analyze::Get_Generic_Field_Index(kind, Generic_Format)),
          Format_String(File__Analyze::Get_Generic_Field_Index(kind, Generic_Format_String)), Highest_Format(Defined) {
        for (std::uint64_t row = 0; row < Defined; ++row)
            Highest_Format[row] = Is_Highest_Format_Row(kind, row);
        if (kind != StreamKind::Audio) return;
        const Field_Rows& rows = Field_Rows::Of(kind);
        Channel_Layout = rows.Find("ChannelLayout");
        Channel_Layout_Original = rows.Find("ChannelLayout_Original");
    }

    static const Presented_Rows& Of(StreamKind kind) {
        static const std::array<Presented_Rows, StreamKind_Count> all =
            []<std::size_t... K>(std::index_sequence<K...>) {
            return std::array<Presented_Rows, StreamKind_Count>{Presented_Rows(static_cast<StreamKind>(K))...};
        }
        (std::make_index_sequence<StreamKind_Count>());
        return all[Index_Of(kind)];
    }
};

} // namespace

// The options that change how a stored value is presented, each read (under the configuration's lock) once and
// only when a field it may change is met: most fields read here are of neither kind.
struct Orbicle_Internal::Value_Options {
    const Analysis_Config& Config;
    signed char Highest = -1;
    signed char Layout = -1;

    bool Highest_Format() {
        if (Highest < 0) Highest = Config.Get_File_HighestFormat() ? 1 : 0;
        return Highest;
    }
    bool Channel_Layout() {
        if (Layout < 0) Layout = Config.Get_File_ChannelLayout() ? 1 : 0;
        return Layout;
    }
};

const vosk::WideString& Orbicle_Internal::Field_Value_Locked(StreamKind kind, std::uint64_t stream_pos,
                                                             std::uint64_t field_index, Value_Options& options,
                                                             vosk::WideString& made) {
    const std::size_t k = Index_Of(kind);
    const Presented_Rows& presented = Presented_Rows::Of(kind);
    const std::uint64_t defined = presented.Defined;
    const Stream_Value_List& values = Streams[k][stream_pos];
    // The stream's format is looked up only where a value depends on it: most fields read here do not.
    const auto format = [&]() -> const vosk::WideString& {
        return values.Get_Item(presented.Format);
    };

    if (field_index < defined) {
        if (Is_Computed_General_Row(kind, field_index)) {
            made = Computed_General_Field(field_index);
            return made;
        }
        if (field_index >= values.Row_Count()) return vosk::Shared_Empty_WideString();
        if (presented.Highest_Format[field_index] && options.Highest_Format()) {
            bool handled = false;
            vosk::WideString text = Build_Highest_Format_Text(kind, field_index, values, handled);
            if (handled) {
                made = std::move(text);
                return made;
            }
        }
        const vosk::WideString& stored = values.Get_Item(field_index);
        if ((field_index == presented.Channel_Layout || field_index == presented.Channel_Layout_Original) &&
            !format().empty() && options.Channel_Layout()) {
            made = Build_ChannelLayout_2018_Text(stored, format());
            return made;
        }
        if (stored.empty() && field_index == presented.Format_String) return format();
        return stored;
    }

    vosk::WideStringList& row = Stream_Extras[k][stream_pos][field_index - defined];
    if (kind == StreamKind::Audio && !format().empty() && options.Channel_Layout()) {
        bool handled = false;
        vosk::WideString text =
            Build_Extra_ChannelLayout_2018_Text(kind, row.Get_Item(Index_Of(InfoColumn::Name)),
                                                row.Get_Item(Index_Of(InfoColumn::Value)), format(), handled);
        if (handled) {
            made = std::move(text);
            return made;
        }
    }
    return row.Get_Item_Growing(Index_Of(InfoColumn::Value));
}

vosk::WideString Orbicle_Internal::Get_Field_By_Index(StreamKind kind, std::uint64_t stream_pos,
                                                      std::uint64_t field_index, InfoColumn info) {
    if (info == InfoColumn::Value && Is_Computed_General_Row(kind, field_index)) {
        if (stream_pos >= Get_Stream_Count(StreamKind::General)) return {};
        return Computed_General_Field(field_index);
    }

    vosk::Mutex_Guard guard(Analysis_Lock);
    Refresh_Locked();
    const std::size_t k = Index_Of(kind);
    const std::size_t column = Index_Of(info);
    if (k >= StreamKind_Count || stream_pos >= Streams[k].size() || column >= InfoColumn_Count) return {};
    const std::uint64_t defined = Field_Rows::Of(kind).Size();
    if (field_index >= Field_Count_Locked(k, kind, stream_pos)) return {};
    if (info != InfoColumn::Value) {
        if (field_index < defined) return Global_Config::Instance().Get_Field_Info(kind, field_index, info);
        return Stream_Extras[k][stream_pos][field_index - defined].Get_Item_Growing(column);
    }
    Value_Options options{Config};
    vosk::WideString made;
    return Field_Value_Locked(kind, stream_pos, field_index, options, made);
}

std::uint64_t Orbicle_Internal::Field_Count_Locked(std::size_t k, StreamKind kind, std::uint64_t stream_pos) const {
    return Field_Rows::Of(kind).Size() +
           (stream_pos < Stream_Extras[k].size() ? Stream_Extras[k][stream_pos].size() : 0);
}

bool Orbicle_Internal::Read_Field_Value(StreamKind kind, std::uint64_t stream_pos, std::uint64_t field_index,
                                        const std::function<void(const vosk::WideString& value)>& read) {
    vosk::Mutex_Guard guard(Analysis_Lock);
    Refresh_Locked();
    const std::size_t k = Index_Of(kind);
    if (k >= StreamKind_Count || stream_pos >= Streams[k].size()) return false;
    if (field_index >= Field_Count_Locked(k, kind, stream_pos)) return false;
    Value_Options options{Config};
    vosk::WideString made;
    read(Field_Value_Locked(kind, stream_pos, field_index, options, made));
    return true;
}

bool Orbicle_Internal::Visit_Field_Values(StreamKind kind, std::uint64_t stream_pos, const Field_Value_Visitor& visit) {
    vosk::Mutex_Guard guard(Analysis_Lock);
    Refresh_Locked();
    const std::size_t k = Index_Of(kind);
    if (k >= StreamKind_Count || stream_pos >= Streams[k].size()) return false;
    const std::uint64_t defined = Field_Rows::Of(kind).Size();
    const std::uint64_t count = Field_Count_Locked(k, kind, stream_pos);
    Value_Options options{Config};
    vosk::WideString made;
    for (std::uint64_t index = 0; index < count; ++index) {
        const vosk::WideString* name = nullptr;
        if (index >= defined) {
            vosk::WideStringList& row = Stream_Extras[k][stream_pos][index - defined];
            // Both columns exist before either is referred to, so that neither moves.
            row.Get_Item_Growing(Index_Of(InfoColumn::Value));
            name = &row[Index_Of(InfoColumn::Name)];
        }
        visit(index, name, Field_Value_Locked(kind, stream_pos, index, options, made));
    }
    return true;
}

namespace {

// The definition row whose column holds the text. A name is found through the index of the kind's names, not by
// reading the table row after row: a report looks up hundreds of fields by name for every stream. The index holds
// the names of the built-in table, whose rows never change order (a name with a zero unit is left to the table).
std::uint64_t Definition_Row(StreamKind kind, const vosk::WideString& text, InfoColumn search) {
    if (search == InfoColumn::Name && !text.empty() && text.find(u'\0') == vosk::WideString::npos)
        return Field_Rows::Of(kind).Find(text.Encode_Utf8());
    return Global_Config::Instance().Get_Field_Definitions(kind)->Find_Row(text, Index_Of(search));
}

} // namespace

vosk::WideString Orbicle_Internal::Get_Field_By_Name(StreamKind kind, std::uint64_t stream_pos,
                                                     const vosk::WideString& name, InfoColumn info, InfoColumn search) {
    // Every "_String" of a name is its "/String" form.
    const std::size_t underscore_string = name.find(u"_String");
    if (underscore_string != vosk::WideString::npos) {
        vosk::WideString current = name;
        current.replace(underscore_string, 7, u"/String");
        return Get_Field_By_Name(kind, stream_pos, current, info, search);
    }
    for (const auto& [old_name, current] : Legacy_Names)
        if (name == old_name) return Get_Field_By_Name(kind, stream_pos, vosk::WideString(current), info, search);
    if (kind == StreamKind::General)
        for (const auto& [old_name, current] : General_Legacy_Names)
            if (name == old_name) return Get_Field_By_Name(kind, stream_pos, vosk::WideString(current), info, search);
    if (name == u"AFD") return Get_Field_By_Name(kind, stream_pos, u"ActiveFormatDescription", info, search);

    // "Inform": the stream's block of the report, composed now and kept as the field's value. A template that
    // names "Inform" itself reads the value kept so far instead of composing again.
    static thread_local bool Composing_Inform = false;
    if (name == u"Inform" && info == InfoColumn::Value && search == InfoColumn::Name && !Composing_Inform) {
        Composing_Inform = true;
        const vosk::WideString block = Compose_Stream_Report(*this, kind, stream_pos, true);
        Composing_Inform = false;
        vosk::Mutex_Guard guard(Analysis_Lock);
        const std::size_t k = Index_Of(kind);
        const std::uint64_t row = Global_Config::Instance().Get_Field_Definitions(kind)->Find_Row(name, 0);
        if (k < StreamKind_Count && stream_pos < Streams[k].size() && row != No_Value)
            Streams[k][stream_pos].Get_Item_Growing(row) = block;
    }

    if (name == u"Encoded_Application" || name == u"Encoded_Library") {
        const std::string text_name = name.Encode_Utf8() + "/String";
        bool has_text;
        {
            vosk::Mutex_Guard guard(Analysis_Lock);
            has_text = Parser && !Parser->Query_Field_By_Name_Ref(kind, stream_pos, text_name.c_str()).empty();
        }
        if (has_text) return Get_Field_By_Name(kind, stream_pos, name + u"/String", info, search);
    }
    if (name == u"Encoded_Library/String" && !Global_Config::Instance().Get_ReadByHuman()) {
        const auto part = [&](const char16_t* field) {
            return Get_Field_By_Name(kind, stream_pos, field, InfoColumn::Value, InfoColumn::Name);
        };
        return Encoded_Library_Text(part(u"Encoded_Library_CompanyName"), part(u"Encoded_Library_Name"),
                                    part(u"Encoded_Library_Version"), part(u"Encoded_Library_Date"),
                                    part(u"Encoded_Library"));
    }
    if (name.compare(0, 11, u"DolbyVision") == 0) {
        vosk::WideString hdr_name = name;
        hdr_name.replace(0, 11, u"HDR_Format");
        const vosk::WideString answer = Get_Field_By_Name(kind, stream_pos, hdr_name, info, search);
        if (answer.size() <= Dolby_Vision_Prefix_Length) return {};
        vosk::WideString rest = answer.substr(Dolby_Vision_Prefix_Length);
        const std::size_t separator = rest.find(List_Separator);
        if (separator != vosk::WideString::npos) rest.resize(separator);
        return rest;
    }

    std::uint64_t row;
    {
        vosk::Mutex_Guard guard(Analysis_Lock);
        Refresh_Locked();
        const std::size_t k = Index_Of(kind);
        if (k >= StreamKind_Count || stream_pos >= Streams[k].size() || Index_Of(info) >= InfoColumn_Count ||
            Index_Of(search) >= InfoColumn_Count)
            return {};
        row = Definition_Row(kind, name, search);
        if (row == No_Value) {
            if (stream_pos >= Stream_Extras[k].size()) return {};
            vosk::WideStringTable& extras = Stream_Extras[k][stream_pos];
            const std::uint64_t extra_row = extras.Find_Row(name, Index_Of(search));
            if (extra_row == No_Value) return {};
            vosk::WideStringList& fields = extras[extra_row];
            const Stream_Value_List& values = Streams[k][stream_pos];
            const std::uint64_t format_row = File__Analyze::Get_Generic_Field_Index(kind, Generic_Format);
            const vosk::WideString format = values.Get_Item(format_row);
            if (info == InfoColumn::Value && Config.Get_File_ChannelLayout() && !format.empty()) {
                bool handled = false;
                vosk::WideString text =
                    Build_Extra_ChannelLayout_2018_Text(kind, fields.Get_Item(Index_Of(InfoColumn::Name)),
                                                        fields.Get_Item(Index_Of(InfoColumn::Value)), format, handled);
                if (handled) return text;
            }
            return fields.Get_Item_Growing(Index_Of(info));
        }
    }
    return Get_Field_By_Index(kind, stream_pos, row, info);
}

} // namespace orbicle
