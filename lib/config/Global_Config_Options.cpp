// The global option dispatcher: Global_Config::Set_Option and its keys.
#include "config/Global_Config.h"

#include "config/Global_Option_Parsers.h"

#include "WideStringList.h"
#include "WideStringTable.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace orbicle {

namespace {

using vosk::WideString;
using vosk::WideStringTable;

constexpr char16_t Option_Not_Known[] = u"Option not known";

struct U16_View_Hash {
    std::size_t operator()(std::u16string_view text) const noexcept { return std::hash<std::u16string_view>{}(text); }
};

// Lower-cases the key up to its first "=" (ASCII letters; option keys are ASCII).
WideString Prepare_Key(const WideString& key) {
    WideString prepared(key);
    for (char16_t& unit : prepared) {
        if (unit == u'=') break;
        if (unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit - u'A' + u'a');
    }
    return prepared;
}

WideString Make_WideString_From_Utf8(const std::string& text) {
    WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

WideString Lower(const WideString& text) {
    WideString lowered(text);
    lowered.Convert_To_Lower();
    return lowered;
}

bool Starts_With(const WideString& text, std::u16string_view prefix) {
    return std::u16string_view(text).starts_with(prefix);
}

// Value forms.
bool Flag8(const WideString& value) {
    return value.Parse_Int8u() != 0;
}
bool Flag64(const WideString& value) {
    return value.Parse_Int64u() != 0;
}
bool Zero_Off(const WideString& value) {
    return !value.empty() && value != u"0";
}
std::int64_t Minus_One_Or_Uint(const WideString& value) {
    if (value == u"-1") return -1;
    return static_cast<std::int64_t>(value.Parse_Int64u());
}
// TLS and SSH checks are switched off only by an explicit yes; anything else keeps them on.
bool Explicit_Yes(const WideString& value) {
    const WideString lowered = Lower(value);
    return lowered == u"1" || lowered == u"true" || lowered == u"yes";
}
// Seconds to nanoseconds, rounded to nearest and held inside the signed 64-bit range.
std::int64_t Seconds_To_Nanoseconds(double seconds) {
    const double nanoseconds = std::nearbyint(seconds * 1000000000.0);
    if (std::isnan(nanoseconds)) return 0;
    if (nanoseconds >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
    if (nanoseconds <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(nanoseconds);
}

// Answers.
WideString One_Or_Zero(bool on) {
    return on ? u"1" : u"0";
}
WideString One_Or_Empty(bool on) {
    return on ? u"1" : u"";
}
WideString Unsigned_Text(std::int64_t value) {
    return vosk::Make_WideString_Int64u(static_cast<std::uint64_t>(value));
}
WideString Minus_One_Or_Number(std::int64_t value) {
    return value == -1 ? WideString(u"-1") : Unsigned_Text(value);
}
WideString Float32_Text(float value, std::uint8_t decimals) {
    WideString text;
    text.Format_Float32(value, decimals);
    return text;
}
WideString Float64_Text(double value, std::uint8_t decimals) {
    WideString text;
    text.Format_Float64(value, decimals);
    return text;
}
// A table joined with the given line and column separators and no quote character.
WideString Join_Unquoted(WideStringTable table, const WideString& line_separator, const WideString& column_separator) {
    table.Set_Separator(0, line_separator);
    table.Set_Separator(1, column_separator);
    table.Set_Quote(WideString());
    return table.Join_Text();
}

} // namespace

vosk::WideString Global_Config::Set_Option(const vosk::WideString& key, const vosk::WideString& value) {
    if (key.empty()) return {};
    const WideString prepared_key = Prepare_Key(key);
    if (prepared_key.find(u'=') != WideString::npos) return Option_Not_Known;

    WideString prepared_value;
    if (Starts_With(value, u"file://"))
        prepared_value = Read_Option_File(value.substr(7));
    else if (Starts_With(value, u"cstr://"))
        prepared_value = Unescape_CString(value.substr(7));
    else
        prepared_value = value;
    return Dispatch_Option(prepared_key, prepared_value);
}

// Key already lower-cased, value already prepared.
vosk::WideString Global_Config::Dispatch_Option(const vosk::WideString& key, const vosk::WideString& V) {
    using Handler = WideString (*)(Global_Config & config, const WideString& value);
    // Every key is distinct, so a lookup by key answers what a test of the rows in order would answer.
    static const std::unordered_map<std::u16string_view, Handler, U16_View_Hash> Handlers = {
        {u"charset_config", [](Global_Config&, const WideString&) { return WideString(); }},
        {u"charset_output", [](Global_Config&, const WideString&) { return WideString(); }},
        {u"complete",
         [](Global_Config& c, const WideString& v) {
             c.Set_Complete(Flag8(v) ? 1 : 0);
             return WideString();
         }},
        {u"complete_get", [](Global_Config& c, const WideString&) { return One_Or_Empty(c.Get_Complete() != 0); }},
        {u"blockmethod",
         [](Global_Config& c, const WideString& v) {
             c.Set_BlockMethod(v.empty() ? 0 : 1);
             return WideString();
         }},
        {u"blockmethod_get",
         [](Global_Config& c, const WideString&) { return One_Or_Empty(c.Get_BlockMethod() != 0); }},
        {u"internet",
         [](Global_Config& c, const WideString& v) {
             c.Set_Internet(v.empty() ? 0 : 1);
             return WideString();
         }},
        {u"internet_get", [](Global_Config& c, const WideString&) { return One_Or_Empty(c.Get_Internet() != 0); }},
        {u"demux",
         [](Global_Config& c, const WideString& v) {
             const WideString mode = Lower(v);
             std::uint8_t bits = 0;
             if (mode == u"all")
                 bits = Demux_All;
             else if (mode == u"frame")
                 bits = Demux_Frame;
             else if (mode == u"container")
                 bits = Demux_Container;
             else if (mode == u"elementary")
                 bits = Demux_Elementary;
             c.Set_Demux(bits);
             return WideString();
         }},
        {u"demux_get",
         [](Global_Config& c, const WideString&) {
             switch (c.Get_Demux()) {
             case Demux_Frame:
                 return WideString(u"Frame");
             case Demux_Container:
                 return WideString(u"Container");
             case Demux_Elementary:
                 return WideString(u"Elementary");
             case Demux_All:
                 return WideString(u"All");
             default:
                 return WideString();
             }
         }},
        {u"multiplevalues",
         [](Global_Config& c, const WideString& v) {
             c.Set_MultipleValues(v.empty() ? 0 : 1);
             return WideString();
         }},
        {u"multiplevalues_get",
         [](Global_Config& c, const WideString&) { return One_Or_Empty(c.Get_MultipleValues() != 0); }},
        {u"parseonlyknownextensions",
         [](Global_Config& c, const WideString& v) {
             c.Set_ParseOnlyKnownExtensions(v);
             return WideString();
         }},
        {u"parseonlyknownextensions_get",
         [](Global_Config& c, const WideString&) { return c.Get_ParseOnlyKnownExtensions(); }},
        {u"parseonlyknownextensions_getlist",
         [](Global_Config& c, const WideString&) { return Join_Known_Extensions(c.Get_Known_Extensions()); }},
        {u"parseunknownextensions",
         [](Global_Config& c, const WideString& v) {
             c.Set_ParseOnlyKnownExtensions(v == u"0" ? WideString(u"1") : WideString());
             return WideString();
         }},
        {u"parseunknownextensions_get",
         [](Global_Config& c, const WideString&) { return One_Or_Empty(c.Get_ParseOnlyKnownExtensions().empty()); }},
        {u"showfiles_set",
         [](Global_Config& c, const WideString& v) {
             const WideStringTable rows(v);
             vosk::Mutex_Guard guard(c.Lock);
             for (const vosk::WideStringList& row : rows) {
                 const WideString& name = row.Get_Item(0);
                 const std::uint64_t flag = row.Get_Item(1).empty() ? 1 : 0;
                 if (name == u"Nothing")
                     c.ShowFiles.Nothing = flag;
                 else if (name == u"VideoAudio")
                     c.ShowFiles.VideoAudio = flag;
                 else if (name == u"VideoOnly")
                     c.ShowFiles.VideoOnly = flag;
                 else if (name == u"AudioOnly")
                     c.ShowFiles.AudioOnly = flag;
                 else if (name == u"TextOnly")
                     c.ShowFiles.TextOnly = flag;
             }
             return WideString();
         }},
        {u"readbyhuman",
         [](Global_Config& c, const WideString& v) {
             c.Set_ReadByHuman(Flag8(v));
             return WideString();
         }},
        {u"readbyhuman_get", [](Global_Config& c, const WideString&) { return One_Or_Zero(c.Get_ReadByHuman()); }},
        {u"legacy",
         [](Global_Config& c, const WideString& v) {
             c.Set_Legacy(Flag8(v));
             return WideString();
         }},
        {u"legacy_get", [](Global_Config& c, const WideString&) { return One_Or_Zero(c.Get_Legacy()); }},
        {u"legacystreamdisplay",
         [](Global_Config& c, const WideString& v) {
             c.Set_LegacyStreamDisplay(Flag8(v));
             return WideString();
         }},
        {u"legacystreamdisplay_get",
         [](Global_Config& c, const WideString&) { return One_Or_Zero(c.Get_LegacyStreamDisplay()); }},
        {u"skipbinarydata",
         [](Global_Config& c, const WideString& v) {
             c.Set_SkipBinaryData(Flag8(v));
             return WideString();
         }},
        {u"skipbinarydata_get",
         [](Global_Config& c, const WideString&) { return One_Or_Zero(c.Get_SkipBinaryData()); }},
        {u"parsespeed",
         [](Global_Config& c, const WideString& v) {
             c.Set_ParseSpeed(v.Parse_Float32());
             return WideString();
         }},
        {u"parsespeed_get", [](Global_Config& c, const WideString&) { return Float32_Text(c.Get_ParseSpeed(), 3); }},
        {u"verbosity",
         [](Global_Config& c, const WideString& v) {
             c.Set_Verbosity(v.Parse_Float32());
             return WideString();
         }},
        {u"verbosity_get", [](Global_Config& c, const WideString&) { return Float32_Text(c.Get_Verbosity(), 3); }},
        {u"lineseparator",
         [](Global_Config& c, const WideString& v) {
             c.Set_LineSeparator(v);
             return WideString();
         }},
        {u"lineseparator_get", [](Global_Config& c, const WideString&) { return c.Get_LineSeparator(); }},
        {u"version",
         [](Global_Config& c, const WideString& v) {
             c.Set_Version(WideStringTable(v).Get_Row_Text(0));
             return WideString();
         }},
        {u"version_get", [](Global_Config& c, const WideString&) { return c.Get_Version(); }},
        {u"columnseparator",
         [](Global_Config& c, const WideString& v) {
             c.Set_ColumnSeparator(v);
             return WideString();
         }},
        {u"columnseparator_get", [](Global_Config& c, const WideString&) { return c.Get_ColumnSeparator(); }},
        {u"tagseparator",
         [](Global_Config& c, const WideString& v) {
             c.Set_TagSeparator(v);
             return WideString();
         }},
        {u"tagseparator_get", [](Global_Config& c, const WideString&) { return c.Get_TagSeparator(); }},
        {u"quote",
         [](Global_Config& c, const WideString& v) {
             c.Set_Quote(v);
             return WideString();
         }},
        {u"quote_get", [](Global_Config& c, const WideString&) { return c.Get_Quote(); }},
        {u"decimalpoint",
         [](Global_Config& c, const WideString& v) {
             c.Set_DecimalPoint(v);
             return WideString();
         }},
        {u"decimalpoint_get", [](Global_Config& c, const WideString&) { return c.Get_DecimalPoint(); }},
        {u"thousandspoint",
         [](Global_Config& c, const WideString& v) {
             c.Set_ThousandsPoint(v);
             return WideString();
         }},
        {u"thousandspoint_get", [](Global_Config& c, const WideString&) { return c.Get_ThousandsPoint(); }},
        {u"carriagereturnreplace",
         [](Global_Config& c, const WideString& v) {
             if (v.find_first_of(u"\r\n") != WideString::npos)
                 return WideString(u"\\r or \\n in CarriageReturnReplace is not supported");
             c.Set_CarriageReturnReplace(v);
             return WideString();
         }},
        {u"carriagereturnreplace_get",
         [](Global_Config& c, const WideString&) { return c.Get_CarriageReturnReplace(); }},
        {u"streammax", [](Global_Config&, const WideString&) { return WideString(); }},
        {u"streammax_get", [](Global_Config&, const WideString&) { return WideString(); }},
        {u"language",
         [](Global_Config& c, const WideString& v) {
             c.Set_Language(WideStringTable(v));
             return WideString();
         }},
        {u"language_get", [](Global_Config& c, const WideString&) { return c.Get_Language(); }},
        {u"inform",
         [](Global_Config& c, const WideString& v) {
             c.Set_Inform(WideStringTable(v));
             return WideString();
         }},
        {u"output",
         [](Global_Config& c, const WideString& v) {
             c.Set_Inform(WideStringTable(v));
             return WideString();
         }},
        {u"inform_get", [](Global_Config& c, const WideString&) { return c.Get_Inform().Join_Text(); }},
        {u"output_get", [](Global_Config& c, const WideString&) { return c.Get_Inform().Join_Text(); }},
        {u"inform_replace",
         [](Global_Config& c, const WideString& v) {
             c.Set_Inform_Replace(WideStringTable(v));
             return WideString();
         }},
        {u"inform_replace_get", [](Global_Config& c, const WideString&) { return c.Get_Inform_Replace().Join_Text(); }},
        {u"inform_version",
         [](Global_Config& c, const WideString& v) {
             c.Set_Inform_Version(Flag8(v));
             return WideString();
         }},
        {u"inform_version_get",
         [](Global_Config& c, const WideString&) { return One_Or_Zero(c.Get_Inform_Version()); }},
        {u"inform_timestamp",
         [](Global_Config& c, const WideString& v) {
             c.Set_Inform_Timestamp(Flag8(v));
             return WideString();
         }},
        {u"inform_timestamp_get",
         [](Global_Config& c, const WideString&) { return One_Or_Zero(c.Get_Inform_Timestamp()); }},
        {u"cover_data", [](Global_Config& c, const WideString& v) { return c.Set_Cover_Data(v); }},
        {u"cover_data_get", [](Global_Config& c, const WideString&) { return Cover_Data_Text(c.Get_Output_Flags()); }},
        {u"mesh_vertex_data", [](Global_Config& c, const WideString& v) { return c.Set_Mesh_Vertex_Data(v); }},
        {u"mesh_vertex_data_get",
         [](Global_Config& c, const WideString&) { return Mesh_Vertex_Data_Text(c.Get_Output_Flags()); }},
        {u"enable_ffmpeg",
         [](Global_Config& c, const WideString& v) {
             const bool on = Flag8(v);
             vosk::Mutex_Guard guard(c.Lock);
             c.Output_Flags = on ? c.Output_Flags | Output_Enable_Ffmpeg : c.Output_Flags & ~Output_Enable_Ffmpeg;
             return WideString();
         }},
        {u"enable_ffmpeg_get", [](Global_Config& c, const WideString&) { return One_Or_Zero(c.Test_Flag_Bit(1)); }},
        {u"inform_compress", [](Global_Config& c, const WideString& v) { return c.Set_Inform_Compress(v); }},
        {u"inform_compress_get",
         [](Global_Config& c, const WideString&) { return Inform_Compress_Text(c.Get_Compression_Flags()); }},
        {u"input_compressed", [](Global_Config& c, const WideString& v) { return c.Set_Input_Compressed(v); }},
        {u"input_compressed_get",
         [](Global_Config& c, const WideString&) { return Input_Compressed_Text(c.Get_Compression_Flags()); }},
        {u"details",
         [](Global_Config& c, const WideString& v) {
             if (v == u"0") c.Write(c.Trace_Level, 0.0F);
             return c.Dispatch_Option(u"trace_level", v);
         }},
        {u"details_get", [](Global_Config& c, const WideString& v) { return c.Dispatch_Option(u"trace_level_get", v); }},
        {u"detailslevel", [](Global_Config& c, const WideString& v) { return c.Dispatch_Option(u"trace_level", v); }},
        {u"detailslevel_get",
         [](Global_Config& c, const WideString& v) { return c.Dispatch_Option(u"trace_level_get", v); }},
        {u"trace_level",
         [](Global_Config& c, const WideString& v) {
             const WideStringTable table(v);
             vosk::Mutex_Guard guard(c.Lock);
             Apply_Trace_Level_Option(table, {c.Inform, c.Trace_Level, c.Trace_Modificators, c.Trace_Format});
             return WideString();
         }},
        {u"trace_level_get", [](Global_Config& c, const WideString&) { return Float32_Text(c.Get_Trace_Level(), 3); }},
        {u"https",
         [](Global_Config& c, const WideString& v) {
             c.Set_Https(Flag64(v));
             return WideString();
         }},
        {u"no-https",
         [](Global_Config& c, const WideString&) {
             c.Set_Https(false);
             return WideString();
         }},
        {u"https_get", [](Global_Config& c, const WideString&) { return One_Or_Zero(c.Get_Https()); }},
        {u"trace_timesection_onlyfirstoccurrence",
         [](Global_Config& c, const WideString& v) {
             c.Set_Trace_TimeSection_OnlyFirstOccurrence(Flag64(v));
             return WideString();
         }},
        {u"trace_timesection_onlyfirstoccurrence_get",
         [](Global_Config& c, const WideString&) { return One_Or_Zero(c.Get_Trace_TimeSection_OnlyFirstOccurrence()); }},
        {u"detailsformat", [](Global_Config& c, const WideString& v) { return c.Dispatch_Option(u"trace_format", v); }},
        {u"detailsformat_get",
         [](Global_Config& c, const WideString& v) { return c.Dispatch_Option(u"trace_format_get", v); }},
        {u"trace_format",
         [](Global_Config& c, const WideString& v) {
             const WideString format = Lower(v);
             std::int32_t value = Trace_Format_Tree;
             if (format == u"csv")
                 value = Trace_Format_Csv;
             else if (format == u"xml" || format == u"kexml")
                 value = Trace_Format_Xml;
             else if (format == u"micro_xml")
                 value = Trace_Format_Micro_Xml;
             c.Set_Trace_Format(value);
             return WideString();
         }},
        {u"trace_format_get",
         [](Global_Config& c, const WideString&) {
             switch (c.Get_Trace_Format()) {
             case Trace_Format_Csv:
                 return WideString(u"CSV");
             case Trace_Format_Xml:
                 return WideString(u"XML");
             case Trace_Format_Micro_Xml:
                 return WideString(u"MICRO_XML");
             default:
                 return WideString(u"Tree");
             }
         }},
        {u"detailsmodificator",
         [](Global_Config& c, const WideString& v) {
             const vosk::WideStringList items(v);
             if (items.size() == 2) c.Set_Details_Modificator(Lower(items[0]), items[1] == u"1");
             return WideString();
         }},
        {u"detailsmodificator_get",
         [](Global_Config& c, const WideString& v) {
             const int state = c.Get_Details_Modificator(v);
             return state < 0 ? WideString() : One_Or_Zero(state == 1);
         }},
        {u"hideparameter", [](Global_Config& c, const WideString& v) { return c.Set_Parameter_Visibility(v, u'N'); }},
        {u"showparameter", [](Global_Config& c, const WideString& v) { return c.Set_Parameter_Visibility(v, u'Y'); }},
        {u"info_parameters",
         [](Global_Config& c, const WideString&) {
             // Every field on a line of its own; one with a description reads its name in 25 columns, " :" and
             // the description.
             WideStringTable rows(c.Get_Parameters(false));
             for (vosk::WideStringList& row : rows) {
                 if (row.Get_Item(1).empty()) continue;
                 WideString& name = row[0];
                 name.resize(25, u' ');
                 name += u" :";
             }
             return Join_Unquoted(rows, c.Get_LineSeparator(), u" ");
         }},
        {u"info_outputformats", [](Global_Config& c, const WideString&) { return c.Get_Output_Formats(0); }},
        {u"info_outputformats_csv", [](Global_Config& c, const WideString&) { return c.Get_Output_Formats(1); }},
        {u"info_outputformats_json", [](Global_Config& c, const WideString&) { return c.Get_Output_Formats(3); }},
        {u"info_parameters_csv",
         [](Global_Config& c, const WideString& v) { return c.Get_Parameters(v == u"Complete"); }},
        {u"info_codecs", [](Global_Config& c, const WideString&) { return c.Get_Codecs_Text(); }},
        {u"info_version", [](Global_Config&, const WideString&) { return Get_Library_Version_Text(); }},
        {u"info_url", [](Global_Config&, const WideString&) { return Get_Library_Url(); }},
        {u"formatdetection_maximumoffset",
         [](Global_Config& c, const WideString& v) {
             c.Set_FormatDetection_MaximumOffset(Minus_One_Or_Uint(v));
             return WideString();
         }},
        {u"formatdetection_maximumoffset_get",
         [](Global_Config& c, const WideString&) { return Minus_One_Or_Number(c.Get_FormatDetection_MaximumOffset()); }},
        {u"variablegopdetection_occurences",
         [](Global_Config& c, const WideString& v) {
             c.Set_VariableGopDetection_Occurrences(static_cast<std::int64_t>(v.Parse_Int64u()));
             return WideString();
         }},
        {u"variablegopdetection_occurences_get",
         [](Global_Config& c, const WideString&) { return Unsigned_Text(c.Get_VariableGopDetection_Occurrences()); }},
        {u"variablegopdetection_giveup",
         [](Global_Config& c, const WideString& v) {
             c.Set_VariableGopDetection_GiveUp(Flag8(v));
             return WideString();
         }},
        {u"variablegopdetection_giveup_get",
         [](Global_Config& c, const WideString&) { return One_Or_Zero(c.Get_VariableGopDetection_GiveUp()); }},
        {u"initdatanotrepeated_occurences",
         [](Global_Config& c, const WideString& v) {
             c.Set_InitDataNotRepeated_Occurrences(static_cast<std::int64_t>(v.Parse_Int64u()));
             return WideString();
         }},
        {u"initdatanotrepeated_occurences_get",
         [](Global_Config& c, const WideString&) { return Unsigned_Text(c.Get_InitDataNotRepeated_Occurrences()); }},
        {u"initdatanotrepeated_giveup",
         [](Global_Config& c, const WideString& v) {
             c.Set_InitDataNotRepeated_GiveUp(Flag8(v));
             return WideString();
         }},
        {u"initdatanotrepeated_giveup_get",
         [](Global_Config& c, const WideString&) { return One_Or_Zero(c.Get_InitDataNotRepeated_GiveUp()); }},
        {u"timeout",
         [](Global_Config& c, const WideString& v) {
             c.Set_TimeOut(v.empty() ? -1 : static_cast<std::int64_t>(v.Parse_Int64u()));
             return WideString();
         }},
        {u"timeout_get", [](Global_Config& c, const WideString&) { return Unsigned_Text(c.Get_TimeOut()); }},
        {u"acceptsignals",
         [](Global_Config& c, const WideString& v) {
             c.Set_AcceptSignals(Zero_Off(v));
             return WideString();
         }},
        {u"acceptsignals_get", [](Global_Config& c, const WideString&) { return One_Or_Zero(c.Get_AcceptSignals()); }},
        {u"mpegts_maximumoffset",
         [](Global_Config& c, const WideString& v) {
             c.Set_MpegTs_MaximumOffset(Minus_One_Or_Uint(v));
             return WideString();
         }},
        {u"mpegts_maximumoffset_get",
         [](Global_Config& c, const WideString&) { return Minus_One_Or_Number(c.Get_MpegTs_MaximumOffset()); }},
        {u"mpegts_vbrdetection_delta",
         [](Global_Config& c, const WideString& v) {
             c.Set_MpegTs_VbrDetection_Delta(v.Parse_Float64());
             return WideString();
         }},
        {u"mpegts_vbrdetection_delta_get",
         [](Global_Config& c, const WideString&) { return Float64_Text(c.Get_MpegTs_VbrDetection_Delta(), 9); }},
        {u"mpegts_vbrdetection_occurences",
         [](Global_Config& c, const WideString& v) {
             c.Set_MpegTs_VbrDetection_Occurrences(static_cast<std::int64_t>(v.Parse_Int64u()));
             return WideString();
         }},
        {u"mpegts_vbrdetection_occurences_get",
         [](Global_Config& c, const WideString&) { return Unsigned_Text(c.Get_MpegTs_VbrDetection_Occurrences()); }},
        {u"mpegts_vbrdetection_giveup",
         [](Global_Config& c, const WideString& v) {
             c.Set_MpegTs_VbrDetection_GiveUp(Flag8(v));
             return WideString();
         }},
        {u"mpegts_vbrdetection_giveup_get",
         [](Global_Config& c, const WideString&) { return One_Or_Zero(c.Get_MpegTs_VbrDetection_GiveUp()); }},
        {u"mpegts_maximumscanduration",
         [](Global_Config& c, const WideString& v) {
             c.Set_MpegTs_MaximumScanDuration(Seconds_To_Nanoseconds(v.Parse_Float64()));
             return WideString();
         }},
        {u"mpegts_maximumscanduration_get",
         [](Global_Config& c, const WideString&) { return Minus_One_Or_Number(c.Get_MpegTs_MaximumScanDuration()); }},
        {u"mpegts_forcestreamdisplay",
         [](Global_Config& c, const WideString& v) {
             c.Set_MpegTs_ForceStreamDisplay(Flag8(v));
             return WideString();
         }},
        {u"mpegts_forcestreamdisplay_get",
         [](Global_Config& c, const WideString&) { return One_Or_Zero(c.Get_MpegTs_ForceStreamDisplay()); }},
        {u"mpegts_forcetextstreamdisplay",
         [](Global_Config& c, const WideString& v) {
             c.Set_MpegTs_ForceTextStreamDisplay(Flag8(v));
             return WideString();
         }},
        {u"mpegts_forcetextstreamdisplay_get",
         [](Global_Config& c, const WideString&) { return One_Or_Zero(c.Get_MpegTs_ForceTextStreamDisplay()); }},
        {u"kexml_streamkinds", [](Global_Config& c, const WideString&) { return c.Get_Kexml_StreamKinds(); }},
        {u"kexml_fields", [](Global_Config& c, const WideString& v) { return c.Get_Kexml_Fields(v); }},
        {u"custommapping",
         [](Global_Config& c, const WideString& v) {
             c.Set_CustomMapping(v);
             return WideString();
         }},
        {u"conformance_limit", [](Global_Config& c, const WideString& v) { return c.Set_Conformance_Limit(v); }},
        {u"collection_trigger",
         [](Global_Config& c, const WideString& v) {
             c.Set_Collection_Trigger(v);
             return WideString();
         }},
        {u"collection_display", [](Global_Config& c, const WideString& v) { return c.Set_Collection_Display(Lower(v)); }},
        {u"format_profile_split",
         [](Global_Config& c, const WideString& v) {
             c.Set_Format_Profile_Split(Flag8(v));
             return WideString();
         }},
        {u"format_profile_split_get",
         [](Global_Config& c, const WideString&) { return One_Or_Zero(c.Get_Format_Profile_Split()); }},
        {u"graph_adm_showtrackuids",
         [](Global_Config& c, const WideString& v) {
             c.Set_Graph_Adm_ShowTrackUIDs(Flag8(v));
             return WideString();
         }},
        {u"graph_adm_showtrackuids_get",
         [](Global_Config& c, const WideString&) { return One_Or_Zero(c.Get_Graph_Adm_ShowTrackUIDs()); }},
        {u"graph_adm_showchannelformats",
         [](Global_Config& c, const WideString& v) {
             c.Set_Graph_Adm_ShowChannelFormats(Flag8(v));
             return WideString();
         }},
        {u"graph_adm_showchannelformats_get",
         [](Global_Config& c, const WideString&) { return One_Or_Zero(c.Get_Graph_Adm_ShowChannelFormats()); }},
        {u"acquisitiondataoutputmode",
         [](Global_Config& c, const WideString& v) {
             const WideString mode = Lower(v);
             if (mode == u"default")
                 c.Set_AcquisitionDataOutputMode(0);
             else if (mode == u"parametersegment")
                 c.Set_AcquisitionDataOutputMode(1);
             else if (mode == u"segmentparameter")
                 c.Set_AcquisitionDataOutputMode(2);
             else
                 return WideString(u"Invalid value");
             return WideString();
         }},
        {u"externalmetadata",
         [](Global_Config& c, const WideString& v) {
             c.Set_ExternalMetadata(v);
             return WideString();
         }},
        {u"externalmetadataconfig",
         [](Global_Config& c, const WideString& v) {
             c.Set_ExternalMetadataConfig(v);
             return WideString();
         }},
        // The registration carries the callback's address: the library's programmatic interface.
        {u"event_callbackfunction", [](Global_Config& c, const WideString& v) { return c.Set_Event_Callback(v); }},
        {u"urlencode",
         [](Global_Config& c, const WideString& v) {
             if (Lower(v) == u"guess")
                 c.Set_UrlEncode(1);
             else
                 c.Set_UrlEncode(Flag8(v) ? 2 : 0);
             return WideString();
         }},
        {u"ssh_knownhostsfilename",
         [](Global_Config& c, const WideString& v) {
             if (!v.empty()) c.Write(c.Ssh_KnownHostsFileName, v);
             return WideString();
         }},
        {u"info_graph_svg_plugin_state",
         [](Global_Config& c, const WideString&) { return One_Or_Zero(c.Get_Graph_Svg_Plugin_State()); }},
        {u"admprofile",
         [](Global_Config& c, const WideString& v) { return Make_WideString_From_Utf8(c.Set_AdmProfile(v)); }},
        {u"admprofile_list", [](Global_Config& c, const WideString&) { return AdmProfile_List(c.Get_LineSeparator()); }},
        {u"mp4profile",
         [](Global_Config& c, const WideString& v) { return Make_WideString_From_Utf8(c.Set_Mp4Profile(v)); }},
        {u"mp4profile_list", [](Global_Config&, const WideString&) { return Mp4Profile_List(); }},
        {u"mxfprofile",
         [](Global_Config& c, const WideString& v) { return Make_WideString_From_Utf8(c.Set_MxfProfile(v)); }},
        {u"mxfprofile_list", [](Global_Config& c, const WideString&) { return MxfProfile_List(c.Get_LineSeparator()); }},
        {u"usacprofile",
         [](Global_Config& c, const WideString& v) { return Make_WideString_From_Utf8(c.Set_UsacProfile(v)); }},
        {u"usacprofile_list", [](Global_Config& c, const WideString&) { return UsacProfile_List(c.Get_LineSeparator()); }},
        {u"profile_list", [](Global_Config& c, const WideString&) { return Profile_List(c.Get_LineSeparator()); }},
        {u"warning",
         [](Global_Config& c, const WideString& v) {
             c.Set_Warnings_Are_Errors(Lower(v) == u"error");
             return WideString();
         }},
        {u"info_canhandleurls", [](Global_Config& c, const WideString&) { return One_Or_Zero(c.Can_Handle_Urls()); }},
        {u"ssh_publickeyfilename",
         [](Global_Config& c, const WideString& v) {
             c.Write(c.Ssh_PublicKeyFileName, v);
             return WideString();
         }},
        {u"ssh_privatekeyfilename",
         [](Global_Config& c, const WideString& v) {
             c.Write(c.Ssh_PrivateKeyFileName, v);
             return WideString();
         }},
        {u"ssh_ignoresecurity",
         [](Global_Config& c, const WideString& v) {
             c.Write(c.Ssh_IgnoreSecurity, Explicit_Yes(v));
             return WideString();
         }},
        {u"ssl_certificatefilename",
         [](Global_Config& c, const WideString& v) {
             c.Write(c.Ssl_CertificateFileName, v);
             return WideString();
         }},
        {u"ssl_certificateformat",
         [](Global_Config& c, const WideString& v) {
             c.Write(c.Ssl_CertificateFormat, v);
             return WideString();
         }},
        {u"ssl_privatekeyfilename",
         [](Global_Config& c, const WideString& v) {
             c.Write(c.Ssl_PrivateKeyFileName, v);
             return WideString();
         }},
        {u"ssl_privatekeyformat",
         [](Global_Config& c, const WideString& v) {
             c.Write(c.Ssl_PrivateKeyFormat, v);
             return WideString();
         }},
        {u"ssl_certificateauthorityfilename",
         [](Global_Config& c, const WideString& v) {
             c.Write(c.Ssl_CertificateAuthorityFileName, v);
             return WideString();
         }},
        {u"ssl_certificateauthoritypath",
         [](Global_Config& c, const WideString& v) {
             c.Write(c.Ssl_CertificateAuthorityPath, v);
             return WideString();
         }},
        {u"ssl_certificaterevocationlistfilename",
         [](Global_Config& c, const WideString& v) {
             c.Write(c.Ssl_CertificateRevocationListFileName, v);
             return WideString();
         }},
        {u"ssl_ignoresecurity",
         [](Global_Config& c, const WideString& v) {
             c.Write(c.Ssl_IgnoreSecurity, Explicit_Yes(v));
             return WideString();
         }},
        {u"trytofix",
         [](Global_Config& c, const WideString& v) {
             c.Set_TryToFix(Zero_Off(v));
             return WideString();
         }},
    };

    const auto handler = Handlers.find(std::u16string_view(key));
    if (handler == Handlers.end()) return Option_Not_Known;
    return handler->second(*this, V);
}

// ---- The richer values, parsed under the lock into the members they change ----

void Global_Config::Set_Inform(const vosk::WideStringTable& table) {
    vosk::Mutex_Guard guard(Lock);
    Apply_Inform(table, {Inform, Trace_Level, Trace_Modificators, Trace_Format});
}

void Global_Config::Set_Inform_Replace(const vosk::WideStringTable& table) {
    vosk::Mutex_Guard guard(Lock);
    Apply_Inform_Replace(table, Inform_Replace);
}

void Global_Config::Set_Trace_Level(const vosk::WideStringTable& table) {
    vosk::Mutex_Guard guard(Lock);
    Apply_Trace_Level(table, Trace_Level, Trace_Modificators);
}

vosk::WideString Global_Config::Set_Cover_Data(const vosk::WideString& value) {
    vosk::Mutex_Guard guard(Lock);
    return Apply_Cover_Data(value, Output_Flags);
}

vosk::WideString Global_Config::Set_Mesh_Vertex_Data(const vosk::WideString& value) {
    vosk::Mutex_Guard guard(Lock);
    return Apply_Mesh_Vertex_Data(value, Output_Flags);
}

vosk::WideString Global_Config::Set_Inform_Compress(const vosk::WideString& value) {
    vosk::Mutex_Guard guard(Lock);
    return Apply_Inform_Compress(value, Compression_Flags);
}

vosk::WideString Global_Config::Set_Input_Compressed(const vosk::WideString& value) {
    vosk::Mutex_Guard guard(Lock);
    return Apply_Input_Compressed(value, Compression_Flags);
}

vosk::WideString Global_Config::Set_Parameter_Visibility(const vosk::WideString& value, char16_t letter) {
    vosk::Mutex_Guard guard(Lock);
    // Changed on copies, each put in use whole: readers hold references into the tables in use.
    std::array<std::unique_ptr<vosk::WideStringTable>, StreamKind_Count> changed;
    const vosk::WideString answer =
        Apply_Parameter_Visibility(value, letter, [this, &changed](StreamKind kind) -> vosk::WideStringTable& {
            std::unique_ptr<vosk::WideStringTable>& copy = changed.at(Index_Of(kind));
            if (!copy) copy = std::make_unique<vosk::WideStringTable>(Field_Definitions_Locked(Index_Of(kind)));
            return *copy;
        });
    // The items before a refused one stay applied.
    for (std::size_t kind = 0; kind < StreamKind_Count; ++kind)
        if (changed[kind]) Publish_Field_Definitions_Locked(kind, std::move(*changed[kind]));
    return answer;
}

std::string Global_Config::Set_AdmProfile(const vosk::WideString& value) {
    vosk::Mutex_Guard guard(Lock);
    return Apply_AdmProfile(value, AdmProfile);
}

std::string Global_Config::Set_Mp4Profile(const vosk::WideString& value) {
    vosk::Mutex_Guard guard(Lock);
    return Apply_Mp4Profile(value, Mp4Profile);
}

std::string Global_Config::Set_MxfProfile(const vosk::WideString& value) {
    vosk::Mutex_Guard guard(Lock);
    return Apply_MxfProfile(value, MxfProfile);
}

std::string Global_Config::Set_UsacProfile(const vosk::WideString& value) {
    vosk::Mutex_Guard guard(Lock);
    return Apply_UsacProfile(value, UsacProfile);
}

vosk::WideString Global_Config::Set_Conformance_Limit(const vosk::WideString& value) {
    vosk::Mutex_Guard guard(Lock);
    return Apply_Conformance_Limit(value, Conformance_Limit);
}

void Global_Config::Set_Collection_Trigger(const vosk::WideString& value) {
    vosk::Mutex_Guard guard(Lock);
    Apply_Collection_Trigger(value, Collection_Trigger);
}

vosk::WideString Global_Config::Set_Collection_Display(const vosk::WideString& value) {
    vosk::Mutex_Guard guard(Lock);
    return Apply_Collection_Display(value, Collection_Display);
}

void Global_Config::Set_CustomMapping(const vosk::WideString& value) {
    vosk::Mutex_Guard guard(Lock);
    Apply_CustomMapping(value, CustomMapping);
}

void Global_Config::Set_ExternalMetadata(const vosk::WideString& value) {
    vosk::Mutex_Guard guard(Lock);
    Apply_ExternalMetadata(value, ExternalMetadata, LineSeparator);
}

std::set<vosk::WideString> Global_Config::Get_Known_Extensions() {
    vosk::Mutex_Guard guard(Lock);
    return Compute_Known_Extensions(ParseOnlyKnownExtensions, Format_Table);
}

} // namespace orbicle
