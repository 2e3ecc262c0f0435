// Per-field completion: the readable companions of measured and enumerated fields. Values are stored raw
// (milliseconds, bytes, bits per second, hertz); their companions hold the same values in words and scaled units
// of the interface language. A value may hold several items joined by " / "; each gets its own text.
//
// In the definition tables a measured field is followed by its companions at fixed offsets ("Duration",
// "Duration/String", "Duration/String1" ...). A companion is written only where the row at that offset carries
// the expected name, so that a table that lacks one never has an unrelated field overwritten.
#include "framework/Completion_Display.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "framework/Field_Rows.h"
#include "framework/Fill_Helpers.h"
#include "framework/Normalise_Rates.h"
#include "framework/Stream_Table_Changes.h"

#include "Byte_Order.h"
#include "Smpte_Timecode.h"

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orbicle {

namespace {

constexpr char16_t Item_Separator[] = u" / ";

// Time codes are written for rates of at most this many frames per second (rounded), and for durations of at
// most this many hours.
constexpr std::int64_t Max_Time_Code_Rate = 255;
constexpr std::uint64_t Max_Time_Code_Hours = 255;

using Items = std::vector<vosk::WideString>;

// The " / " items of a value; an empty value has none.
Items Split_Items(const vosk::WideString& value) {
    Items items;
    if (value.empty()) return items;
    std::size_t start = 0;
    for (;;) {
        const std::size_t found = value.find(Item_Separator, start);
        items.push_back(value.substr(start, found == vosk::WideString::npos ? vosk::WideString::npos : found - start));
        if (found == vosk::WideString::npos) return items;
        start = found + 3;
    }
}

vosk::WideString Join_Items(const Items& items) {
    vosk::WideString text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i != 0) text += Item_Separator;
        text += items[i];
    }
    return text;
}

vosk::WideString Wide(const std::string& text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

vosk::WideString Decimal(std::uint64_t value) {
    return vosk::Make_WideString_Int64u(value);
}

// The row at index + offset when it is the companion name + suffix of the field at index, else all ones.
std::uint64_t Companion_Row(const Field_Rows& rows, std::uint64_t index, std::uint64_t offset, const char* suffix) {
    if (index >= rows.Size() || offset >= rows.Size() - index) return No_Value;
    const std::string_view name = rows.Name(index);
    const std::string_view companion = rows.Name(index + offset);
    const std::string_view ending = suffix;
    const bool matches =
        companion.size() == name.size() + ending.size() && companion.starts_with(name) && companion.ends_with(ending);
    return matches ? index + offset : No_Value;
}

// "/String" of a defined field: the next row. Extra fields find theirs by name.
std::uint64_t String_Row(const Field_Rows& rows, std::uint64_t index) {
    return Companion_Row(rows, index, 1, "/String");
}

// The number rounded half up, as an integer.
std::int64_t Round_Half_Up(double value) {
    return static_cast<std::int64_t>(std::floor(value + 0.5));
}

// "hh:mm:ss:ff" or "hh:mm:ss;ff" (SMPTE ST 12-1 text; ";" for drop-frame counting).
bool Is_Time_Code_Text(const vosk::WideString& text) {
    return text.size() >= 11 && text[2] == u':' && text[5] == u':' && (text[8] == u':' || text[8] == u';');
}

bool Has_Time_Code_Field(StreamKind kind) {
    return kind == StreamKind::Video || kind == StreamKind::Audio || kind == StreamKind::Text ||
           kind == StreamKind::Other;
}

// What the time codes of a whole file say of drop-frame counting (Shared_Completion_Facts).
struct Time_Code_Facts {
    int Track = 0;
    int Votes = 0;
};

Time_Code_Facts Read_Time_Code_Facts(File__Analyze& parser) {
    Time_Code_Facts facts;
    const std::uint64_t others = parser.Count_Streams(StreamKind::Other);
    const bool mxf = parser.Query_Field_By_Name(StreamKind::General, 0, "Format") == u"MXF";
    // In MXF the time code of the source package comes first.
    for (int pass = mxf ? 0 : 1; pass < 2 && facts.Track == 0; ++pass)
        for (std::uint64_t i = 0; i < others; ++i) {
            if (parser.Query_Field_By_Name(StreamKind::Other, i, "Type") != u"Time code") continue;
            if (pass == 0 && parser.Query_Field_By_Name(StreamKind::Other, i, "TimeCode_Settings") != u"Source Package")
                continue;
            const vosk::WideString first = parser.Query_Field_By_Name(StreamKind::Other, i, "TimeCode_FirstFrame");
            if (Is_Time_Code_Text(first)) {
                facts.Track = first[8] == u';' ? 2 : 1;
                break;
            }
        }
    for (StreamKind other : {StreamKind::Video, StreamKind::Audio, StreamKind::Text, StreamKind::Other})
        for (std::uint64_t i = 0; i < parser.Count_Streams(other); ++i) {
            const vosk::WideString first = parser.Query_Field_By_Name(other, i, "TimeCode_FirstFrame");
            if (Is_Time_Code_Text(first)) facts.Votes |= first[8] == u';' ? 2 : 1;
        }
    return facts;
}

thread_local Shared_Completion_Facts* Current_Completion_Facts = nullptr;

// The facts of the parser's completion that is running, or null (none runs, or another parser's does).
Shared_Completion_Facts* Completion_Facts_Of(const File__Analyze& parser) {
    Shared_Completion_Facts* const shared = Current_Completion_Facts;
    return shared && shared->Parser == &parser ? shared : nullptr;
}

Time_Code_Facts File_Time_Code_Facts(File__Analyze& parser) {
    Shared_Completion_Facts* const shared = Completion_Facts_Of(parser);
    if (!shared) return Read_Time_Code_Facts(parser);
    if (!shared->Read) {
        const Time_Code_Facts facts = Read_Time_Code_Facts(parser);
        shared->Track = facts.Track;
        shared->Votes = facts.Votes;
        shared->Read = true;
    }
    return {shared->Track, shared->Votes};
}

// Whether time codes at this frame rate count drop-frame: a time-code track says so first, then the stream's own
// first time code, then the first time codes of all streams when they agree; otherwise a rate just below a
// multiple of 30 (29.97, 59.94) is drop-frame unless the file's option says otherwise.
bool Is_Drop_Frame(File__Analyze& parser, StreamKind kind, std::uint64_t position, const vosk::WideString& rate) {
    const Time_Code_Facts facts = File_Time_Code_Facts(parser);
    if (facts.Track != 0) return facts.Track == 2;

    if (Has_Time_Code_Field(kind)) {
        const vosk::WideString own = parser.Query_Field_By_Name(kind, position, "TimeCode_FirstFrame");
        if (Is_Time_Code_Text(own)) return own[8] == u';';
    }

    if (facts.Votes == 1 || facts.Votes == 2) return facts.Votes == 2;

    const float frame_rate = rate.Parse_Float32();
    if (!(frame_rate > 0 && frame_rate < Max_Time_Code_Rate + 1)) return false;
    const std::int64_t whole = Round_Half_Up(frame_rate);
    if (whole == 0 || whole % 30 != 0 || static_cast<double>(whole) / 1.002 > frame_rate || frame_rate >= whole)
        return false;
    return !parser.Per_File_Config || parser.Per_File_Config->Get_File_DefaultTimeCodeDropFrame() != 0;
}

void Append_Unit(vosk::WideString& text, std::uint64_t count, const vosk::WideString& unit) {
    if (!text.empty()) text += u' ';
    text += Decimal(count);
    text += unit;
}

void Append_Clock(vosk::WideString& text, std::uint64_t count, std::size_t digits, char16_t after) {
    vosk::WideString number = Decimal(count);
    if (number.size() < digits) number.insert(0, digits - number.size(), u'0');
    text += number;
    if (after) text += after;
}

Duration_Texts Make_Duration_Texts(std::int64_t value) {
    Global_Config& config = Global_Config::Instance();
    Duration_Texts texts;
    std::uint64_t rest = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);

    const std::uint64_t hours = rest / 3600000;
    if (hours != 0) {
        const vosk::WideString unit = config.Translate(u"h");
        Append_Unit(texts.Long, hours, unit);
        Append_Unit(texts.Short, hours, unit);
        Append_Clock(texts.Clock, hours, 2, u':');
        rest -= hours * 3600000;
    } else {
        texts.Clock += u"00:";
    }
    const std::uint64_t minutes = rest / 60000;
    if (minutes != 0 || hours != 0) {
        const vosk::WideString unit = config.Translate(u"mn");
        Append_Unit(texts.Long, minutes, unit);
        if (texts.Short.size() < 5) Append_Unit(texts.Short, minutes, unit);
        Append_Clock(texts.Clock, minutes, 2, u':');
        rest -= minutes * 60000;
    } else {
        texts.Clock += u"00:";
    }
    const std::uint64_t seconds = rest / 1000;
    if (seconds != 0 || minutes != 0 || hours != 0) {
        const vosk::WideString unit = config.Translate(u"s");
        Append_Unit(texts.Long, seconds, unit);
        if (hours == 0) Append_Unit(texts.Short, seconds, unit);
        Append_Clock(texts.Clock, seconds, 2, u'.');
        rest -= seconds * 1000;
    } else {
        texts.Clock += u"00.";
    }
    if (rest != 0 || seconds != 0 || minutes != 0 || hours != 0) {
        const vosk::WideString unit = config.Translate(u"ms");
        Append_Unit(texts.Long, rest, unit);
        if (hours == 0 && minutes == 0) Append_Unit(texts.Short, rest, unit);
        Append_Clock(texts.Clock, rest, 3, 0);
    } else {
        texts.Clock += u"000";
    }
    if (value < 0) {
        texts.Long.insert(0, 1, u'-');
        texts.Short.insert(0, 1, u'-');
        texts.Clock.insert(0, 1, u'-');
    }
    texts.Hours = hours;
    return texts;
}

// Fixed texts of rates that scaling would round: the bit rates of CD-family PCM and the 11.025 kHz family of
// sampling rates.
struct Rate_Text {
    std::uint64_t Value;
    const char16_t* Text;
};
constexpr Rate_Text Pcm_Bit_Rate_Texts[] = {
    {66150, u"66.15"},  {132300, u"132.3"}, {176400, u"176.4"}, {264600, u"264.6"},
    {352800, u"352.8"}, {529200, u"529.2"}, {705600, u"705.6"}, {1411200, u"1411.2"},
};
constexpr Rate_Text Sampling_Rate_Texts[] = {
    {11024, u"11.024"}, {11025, u"11.025"}, {22050, u"22.05"},  {44100, u"44.1"},
    {88200, u"88.2"},   {176400, u"176.4"}, {352800, u"352.8"},
};

template <std::size_t N> const char16_t* Find_Rate_Text(const Rate_Text (&table)[N], std::uint64_t value) {
    for (const Rate_Text& row : table)
        if (row.Value == value) return row.Text;
    return nullptr;
}

// Audio formats whose bit rates take the fixed texts.
bool Has_Fixed_Bit_Rate_Texts(const vosk::WideString& format) {
    for (const char16_t* name : {u"PCM", u"ADPCM", u"U-Law", u"Qdesign 1", u"Qdesign 2", u"DTS"})
        if (format == name) return true;
    return false;
}

// " bps" gives " Kbps", " Hz" gives " KHz".
vosk::WideString Scaled_Unit(const vosk::WideString& unit, char16_t scale) {
    if (unit.empty()) return unit;
    vosk::WideString scaled = unit;
    scaled.insert(1, 1, scale);
    return scaled;
}

// Unit keys of sizes by the number of divisions by 1024.
constexpr const char16_t* Size_Units[] = {u" Byte", u" KiB", u" MiB", u" GiB", u" TiB", u" PiB", u" EiB"};

// Stream sizes that show their share of the file size, and the kinds that have them.
bool Has_File_Share(StreamKind kind, const std::string& name) {
    if (name == "StreamSize") return kind != StreamKind::Menu;
    if (name == "StreamSize_Encoded" || name == "Source_StreamSize" || name == "Source_StreamSize_Encoded")
        return kind == StreamKind::Video || kind == StreamKind::Audio || kind == StreamKind::Text ||
               kind == StreamKind::Other;
    return false;
}

// Video enumerations whose "/String" is the translation of a prefixed key.
struct Prefixed_Enumeration {
    const char* Name;
    const char16_t* Prefix;
};
constexpr Prefixed_Enumeration Video_Enumerations[] = {
    {"Format_Settings_Matrix", u"Format_Settings_Matrix_"},
    {"FrameRate_Mode", u"FrameRate_Mode_"},
    {"ScanType", u"Interlaced_"},
    {"ScanType_Original", u"Interlaced_"},
    {"ScanOrder", u"Interlaced_"},
    {"ScanOrder_Stored", u"Interlaced_"},
    {"ScanOrder_Original", u"Interlaced_"},
    {"Gop_OpenClosed", u"Gop_OpenClosed_"},
    {"Gop_OpenClosed_FirstFrame", u"Gop_OpenClosed_"},
};

} // namespace

Shared_Completion_Facts::Shared_Completion_Facts(const File__Analyze& parser)
    : Parser(&parser), Outer(Current_Completion_Facts) {
    Current_Completion_Facts = this;
}

Shared_Completion_Facts::~Shared_Completion_Facts() {
    Current_Completion_Facts = Outer;
}

vosk::WideString Compose_Encoded_Library_String(const vosk::WideString& company_name, const vosk::WideString& name,
                                                const vosk::WideString& version, const vosk::WideString& date,
                                                const vosk::WideString& library) {
    if (name.empty()) return library;
    vosk::WideString text;
    if (!company_name.empty()) text += company_name + u" ";
    text += name;
    if (!version.empty()) text += u" " + version;
    if (!date.empty()) text += u" (" + date + u")";
    return text;
}

// ---- The per-field entry point ----

namespace {

// Whether the kind's definitions have a row of that name.
bool Is_Defined_Row(StreamKind kind, const char* name) {
    return Field_Rows::Of(kind).Find(name) != No_Value;
}

// The fields that have a completion rule of their own, by name; every other field gets only the rule of its unit.
enum class Name_Rule : std::uint8_t {
    None,
    BitRate_Mode,
    Encoded_Application,
    Encoded_Library,
    // Enumerations of the definition tables (an extra field of the same name is not one of them).
    Store_Method,
    Interlacement,
    Video_Enumeration,
    Compression_Mode,
    Delay_Source,
};

bool Is_Enumeration(Name_Rule rule) {
    return rule >= Name_Rule::Store_Method;
}

Name_Rule Rule_Of(StreamKind kind, const std::string& name) {
    if (name == (kind == StreamKind::General ? "OverallBitRate_Mode" : "BitRate_Mode")) return Name_Rule::BitRate_Mode;
    if (name == "Encoded_Application" || name == "Encoded_Application_CompanyName" ||
        name == "Encoded_Application_Name" || name == "Encoded_Application_Version" ||
        name == "Encoded_Application_Date")
        return Name_Rule::Encoded_Application;
    if (name == "Encoded_Library" || name == "Encoded_Library_CompanyName" || name == "Encoded_Library_Name" ||
        name == "Encoded_Library_Version" || name == "Encoded_Library_Date")
        return Name_Rule::Encoded_Library;
    if (kind == StreamKind::Video) {
        if (name == "ScanType_StoreMethod") return Name_Rule::Store_Method;
        if (name == "Interlacement") return Name_Rule::Interlacement;
        for (const Prefixed_Enumeration& enumeration : Video_Enumerations)
            if (name == enumeration.Name) return Name_Rule::Video_Enumeration;
    }
    if (name == "Compression_Mode" && (kind == StreamKind::Video || kind == StreamKind::Audio ||
                                       kind == StreamKind::Text || kind == StreamKind::Image))
        return Name_Rule::Compression_Mode;
    if (name == "Delay_Source" && kind != StreamKind::Image && kind != StreamKind::Menu) return Name_Rule::Delay_Source;
    return Name_Rule::None;
}

// The rule of a field's unit.
enum class Unit_Rule : std::uint8_t { None, Size, Rate, Duration, Yes_No, Measured };

Unit_Rule Unit_Rule_Of(const std::string& unit) {
    if (unit.empty()) return Unit_Rule::None;
    if (unit == " byte") return Unit_Rule::Size;
    if (unit == " bps" || unit == " Hz") return Unit_Rule::Rate;
    if (unit == " ms") return Unit_Rule::Duration;
    if (unit == "Yes") return Unit_Rule::Yes_No;
    return Unit_Rule::Measured;
}

struct Row_Rule {
    Unit_Rule Unit;
    Name_Rule Name;
    // The row of the name + "/String" of an enumeration (all ones: none).
    std::uint64_t Named_Companion = No_Value;
    // A measured or yes/no row without a rule of its name, or a row of the bit-rate mode, the compression mode or
    // the delay's source: while the row is empty, its completion only empties its text form, this row (all ones:
    // not such a row, or one whose text form is followed by forms of its own).
    std::uint64_t Emptied_Text = No_Value;
    // A part of a one-line text (writing application or library): the rows that make an empty text while they are
    // empty, and the text, which the rule then leaves as it is (all ones in the first place: a kind without them).
    std::array<std::uint64_t, 4> One_Line_Rows{No_Value};
};

// The text form that the completion of an empty row empties, or all ones (see Row_Rule::Emptied_Text): the next
// row of a measured or yes/no row, the text found by name of a bit-rate mode, a compression mode or a delay source.
std::uint64_t Emptied_Text_Row(const Field_Rows& rows, std::uint64_t row, Unit_Rule unit, Name_Rule name) {
    std::uint64_t text = No_Value;
    if (name == Name_Rule::None && (unit == Unit_Rule::Measured || unit == Unit_Rule::Yes_No))
        text = String_Row(rows, row);
    else if (unit == Unit_Rule::None && (name == Name_Rule::BitRate_Mode || name == Name_Rule::Compression_Mode ||
                                         name == Name_Rule::Delay_Source))
        text = rows.Find(rows.Name(row) + "/String");
    if (text == No_Value) return No_Value;
    // The emptying of a text form also empties the forms named after it that follow it.
    if (text + 1 < rows.Size() && rows.Name(text + 1).starts_with(rows.Name(text))) return No_Value;
    return text;
}

// The rows that the one-line text of the writing application or library that a row is a part of is made of while
// they are empty, and the text itself (all ones in the first place: a kind without all of them). The text takes the
// company, the version and the date only beside a name: the application's company or name, the library's name.
std::array<std::uint64_t, 4> One_Line_Rows_Of(const Field_Rows& rows, Name_Rule name) {
    std::array<std::uint64_t, 4> found{No_Value};
    if (name != Name_Rule::Encoded_Application && name != Name_Rule::Encoded_Library) return found;
    const bool application = name == Name_Rule::Encoded_Application;
    const std::string base = application ? "Encoded_Application" : "Encoded_Library";
    // The library's text is read twice: its rows are three.
    const std::string names[4] = {base, base + "_Name", base + "/String",
                                  application ? base + "_CompanyName" : base + "/String"};
    std::array<std::uint64_t, 4> rows_found{};
    for (std::size_t i = 0; i < 4; ++i)
        if ((rows_found[i] = rows.Find(names[i])) == No_Value) return found;
    return rows_found;
}

// The rules of every definition row, per kind, found once: the completion of a stream visits every row, and most
// rows have neither rule.
const std::vector<Row_Rule>& Row_Rules(StreamKind kind) {
    // Made out of line: the lookup runs for every field of every stream.
    static const std::array<std::vector<Row_Rule>, StreamKind_Count> rules = []() __attribute__((noinline)) {
        std::array<std::vector<Row_Rule>, StreamKind_Count> all;
        for (std::size_t k = 0; k < StreamKind_Count; ++k) {
            const auto each_kind = static_cast<StreamKind>(k);
            const Field_Rows& rows = Field_Rows::Of(each_kind);
            all[k].reserve(rows.Size());
            for (std::uint64_t row = 0; row < rows.Size(); ++row) {
                const Name_Rule name_rule = Rule_Of(each_kind, rows.Name(row));
                const Unit_Rule unit_rule = Unit_Rule_Of(rows.Unit(row));
                all[k].push_back(
                    {unit_rule, name_rule, Is_Enumeration(name_rule) ? rows.Find(rows.Name(row) + "/String") : No_Value,
                     Emptied_Text_Row(rows, row, unit_rule, name_rule), One_Line_Rows_Of(rows, name_rule)});
            }
        }
        return all;
    }
    ();
    return rules[Index_Of(kind)];
}

} // namespace

bool Field_Needs_Completion(StreamKind kind, std::uint64_t index) {
    if (Index_Of(kind) >= StreamKind_Count) return false;
    const std::vector<Row_Rule>& rules = Row_Rules(kind);
    if (index >= rules.size()) return true;
    return rules[index].Unit != Unit_Rule::None || rules[index].Name != Name_Rule::None;
}

const std::vector<std::uint64_t>& Rows_Needing_Completion(StreamKind kind) {
    static const std::array<std::vector<std::uint64_t>, StreamKind_Count + 1> rows = [] {
        std::array<std::vector<std::uint64_t>, StreamKind_Count + 1> all;
        for (std::size_t k = 0; k < StreamKind_Count; ++k) {
            const std::vector<Row_Rule>& rules = Row_Rules(static_cast<StreamKind>(k));
            for (std::uint64_t row = 0; row < rules.size(); ++row)
                if (rules[row].Unit != Unit_Rule::None || rules[row].Name != Name_Rule::None) all[k].push_back(row);
        }
        return all;
    }();
    const std::size_t k = Index_Of(kind);
    return rows[k < StreamKind_Count ? k : StreamKind_Count];
}

bool File__Analyze::Completion_Is_Idle(StreamKind kind, std::uint64_t position, std::uint64_t index) {
    const std::vector<Row_Rule>& rules = Row_Rules(kind);
    if (index >= rules.size()) return false;
    const Row_Rule& rule = rules[index];
    const Stream_Value_List& values = (*Stream_Values)[Index_Of(kind)][position];
    const auto is_empty = [&values](std::uint64_t row) { return values.Get_Item(row).empty(); };
    if (!is_empty(index)) return false;
    if (rule.Name == Name_Rule::Encoded_Application || rule.Name == Name_Rule::Encoded_Library) {
        // Without a name the text is the plain value, here empty, and an empty text is not filled.
        if (rule.One_Line_Rows[0] == No_Value) return false;
        for (const std::uint64_t row : rule.One_Line_Rows)
            if (!is_empty(row)) return false;
        return true;
    }
    // Sizes, rates and durations without a value have no forms to make.
    const Unit_Rule unit = rule.Unit;
    if (rule.Name == Name_Rule::None &&
        (unit == Unit_Rule::Size || unit == Unit_Rule::Rate || unit == Unit_Rule::Duration))
        return true;
    const std::uint64_t text = rule.Emptied_Text;
    if (text == No_Value || !is_empty(text)) return false;
    // The fill of the empty text still has rules of its own for some rows.
    const Field_Rows& rows = Field_Rows::Of(kind);
    if ((Propagate_By_Id && rows.Generic_Number(text) >= 0) ||
        (kind == StreamKind::Video && Value_Origin <= 2 && rows.Source_Offset(text) != 0))
        return false;
    // The text of an empty bit-rate mode has no items to translate.
    if (rule.Name == Name_Rule::BitRate_Mode || (rule.Name == Name_Rule::None && unit != Unit_Rule::Yes_No))
        return true;
    // A yes/no text is the translation of the value, an enumeration's the translation with its prefix: of an empty
    // one, empty unless a language says otherwise.
    Shared_Completion_Facts* const shared = Completion_Facts_Of(*this);
    if (!shared) return false;
    const auto empty_text = [](int& known, const auto& translate) {
        if (known < 0) known = translate().empty() ? 0 : 1;
        return known == 0;
    };
    Global_Config& config = Global_Config::Instance();
    switch (rule.Name) {
    case Name_Rule::None:
        return empty_text(shared->Empty_Value_Text, [&config] { return config.Translate(vosk::WideString()); });
    case Name_Rule::Compression_Mode:
        return empty_text(shared->Empty_Compression_Mode_Text,
                          [&config] { return config.Translate_With_Prefix(u"Compression_Mode_", vosk::WideString()); });
    case Name_Rule::Delay_Source:
        return empty_text(shared->Empty_Delay_Source_Text,
                          [&config] { return config.Translate_With_Prefix(u"Delay_Source_", vosk::WideString()); });
    default:
        return false;
    }
}

namespace {

constexpr StreamKind All_Completed_Kinds[] = {StreamKind::General, StreamKind::Video, StreamKind::Audio,
                                              StreamKind::Text,    StreamKind::Other, StreamKind::Image,
                                              StreamKind::Menu};

} // namespace

void File__Analyze::Complete_All_Fields() {
    const Shared_Completion_Facts facts(*this);
    for (StreamKind kind : All_Completed_Kinds) {
        const std::vector<std::uint64_t>& rows = Rows_Needing_Completion(kind);
        const std::uint64_t defined = Field_Rows::Of(kind).Size();
        for (std::uint64_t position = 0; position < Count_Streams(kind); ++position) {
            // In row order, as a walk over every row that passes over the others; a completion may add or remove
            // streams and extra rows, so the counts are asked again after each one that runs (an idle row, most
            // rows of a stream, changes nothing).
            bool ended = false;
            for (const std::uint64_t index : rows) {
                if (Completion_Is_Idle(kind, position, index)) continue;
                Complete_Field(kind, position, index);
                if (position >= Count_Streams(kind) || index >= Count_Streams(kind, position)) {
                    ended = true;
                    break;
                }
            }
            if (ended) continue;
            for (std::uint64_t index = defined; index < Count_Streams(kind, position); ++index)
                Complete_Field(kind, position, index);
        }
    }
}

void File__Analyze::Complete_Field(StreamKind kind, std::uint64_t position, std::uint64_t index) {
    if (Index_Of(kind) >= StreamKind_Count || position >= Count_Streams(kind)) return;
    const Field_Rows& rows = Field_Rows::Of(kind);
    const bool defined = index < rows.Size();
    // Most measured rows of a stream are empty, and so are their text forms: nothing to make or to empty.
    if (defined && Completion_Is_Idle(kind, position, index)) return;
    std::string extra_name;
    if (!defined) {
        // Most extra fields have neither a unit of their own nor a name with a rule that applies to them (the
        // writing application and library, the bit-rate mode).
        const vosk::WideString& wide_name = Query_Field_By_Index_Ref(kind, position, index, InfoColumn::Name);
        if (Query_Field_By_Index_Ref(kind, position, index, InfoColumn::Unit).empty() &&
            !wide_name.starts_with(u"Encoded_") && !wide_name.ends_with(u"BitRate_Mode"))
            return;
        extra_name = wide_name.Encode_Utf8();
    }
    const std::string& name = defined ? rows.Name(index) : extra_name;
    // Extra fields have no unit of the definitions; the measured rule looks for one of their own.
    const Row_Rule row_rule = defined ? Row_Rules(kind)[index] : Row_Rule{Unit_Rule::Measured, Rule_Of(kind, name)};
    const Name_Rule rule = row_rule.Name;
    if (rule == Name_Rule::None && row_rule.Unit == Unit_Rule::None) return;
    // The value as it was before the rule of the unit ran.
    const vosk::WideString value =
        rule == Name_Rule::None ? vosk::WideString() : Query_Field_By_Index(kind, position, index);

    switch (row_rule.Unit) {
    case Unit_Rule::Size:
        Complete_Size_Field(kind, position, index);
        break;
    case Unit_Rule::Rate:
        Complete_Rate_Field(kind, position, index);
        break;
    case Unit_Rule::Duration:
        Complete_Duration_Field(kind, position, index);
        break;
    case Unit_Rule::Yes_No:
        Complete_YesNo_Field(kind, position, index);
        break;
    case Unit_Rule::Measured:
        Complete_Measured_Field(kind, position, index);
        break;
    case Unit_Rule::None:
        break;
    }

    if (rule == Name_Rule::None || (!defined && Is_Enumeration(rule))) return;
    Global_Config& config = Global_Config::Instance();
    Shared_Completion_Facts* const shared = Completion_Facts_Of(*this);
    // Enumerations are defined rows: their companion is the row of name + "/String".
    const auto fill_companion = [&](const vosk::WideString& text, bool replace) {
        Fill_Field(kind, position, row_rule.Named_Companion, text, replace);
    };
    const auto translate_with_prefix = [&](const char16_t* prefix, const vosk::WideString& term) {
        if (!shared) return config.Translate_With_Prefix(prefix, term);
        for (const Shared_Completion_Facts::Prefixed_Text& known : shared->Prefixed_Texts)
            if (known.Prefix == prefix && known.Value == term) return known.Text;
        vosk::WideString text = config.Translate_With_Prefix(prefix, term);
        if (shared->Prefixed_Texts.empty()) shared->Prefixed_Texts.reserve(16); // a stream has about ten
        shared->Prefixed_Texts.push_back({prefix, term, text});
        return text;
    };
    // The one-line texts depend on the stream's fields only: a rule that ran for this stream, with no table changed
    // since, would make the same text again.
    Shared_Completion_Facts::Rule_Run* const one_line_run =
        !shared                                  ? nullptr
        : rule == Name_Rule::Encoded_Application ? &shared->One_Line_Runs[0]
        : rule == Name_Rule::Encoded_Library     ? &shared->One_Line_Runs[1]
                                                 : nullptr;
    if (one_line_run && one_line_run->Kind == kind && one_line_run->Position == position &&
        one_line_run->Changes == Stream_Table_Changes)
        return;
    switch (rule) {
    case Name_Rule::BitRate_Mode: {
        // "CBR" and "VBR" in words, item by item.
        if (!config.Get_ReadByHuman()) break;
        const std::string companion = name + "/String";
        Clear_Field_By_Name(kind, position, companion.c_str());
        Items items = Split_Items(value);
        for (vosk::WideString& item : items)
            item = config.Translate(u"BitRate_Mode_" + item);
        const vosk::WideString joined = Join_Items(items);
        Fill_Field_By_Name(kind, position, companion.c_str(), joined.starts_with(u"BitRate_Mode_") ? value : joined,
                           false);
        break;
    }
    case Name_Rule::Encoded_Application: {
        // One-line texts of the writing application and library, unless the parser gave one. The parts are read
        // in place: nothing is filled until the text is made. An empty text leaves an empty defined row as it is
        // (an extra field of that name still goes, and the stream's count of fields is refreshed).
        if (!Query_Field_By_Name_Ref(kind, position, "Encoded_Application/String").empty()) break;
        const vosk::WideString& company = Query_Field_By_Name_Ref(kind, position, "Encoded_Application_CompanyName");
        const vosk::WideString& application = Query_Field_By_Name_Ref(kind, position, "Encoded_Application_Name");
        const vosk::WideString& version = Query_Field_By_Name_Ref(kind, position, "Encoded_Application_Version");
        const vosk::WideString& date = Query_Field_By_Name_Ref(kind, position, "Encoded_Application_Date");
        vosk::WideString text;
        if (company.empty() && application.empty()) {
            text = Query_Field_By_Name_Ref(kind, position, "Encoded_Application");
        } else {
            text = company;
            if (!company.empty() && !application.empty()) text += u' ';
            text += application;
            if (!version.empty()) text += u" " + version;
            if (!date.empty()) text += u" (" + date + u")";
        }
        if (!text.empty() || !Is_Defined_Row(kind, "Encoded_Application/String"))
            Fill_Field_By_Name(kind, position, "Encoded_Application/String", text, true);
        break;
    }
    case Name_Rule::Encoded_Library: {
        if (!Query_Field_By_Name_Ref(kind, position, "Encoded_Library/String").empty()) break;
        const vosk::WideString text =
            Compose_Encoded_Library_String(Query_Field_By_Name_Ref(kind, position, "Encoded_Library_CompanyName"),
                                           Query_Field_By_Name_Ref(kind, position, "Encoded_Library_Name"),
                                           Query_Field_By_Name_Ref(kind, position, "Encoded_Library_Version"),
                                           Query_Field_By_Name_Ref(kind, position, "Encoded_Library_Date"),
                                           Query_Field_By_Name_Ref(kind, position, "Encoded_Library"));
        if (!text.empty() || !Is_Defined_Row(kind, "Encoded_Library/String"))
            Fill_Field_By_Name(kind, position, "Encoded_Library/String", text, true);
        break;
    }
    // The enumerations run for empty values too, so that a stale text goes with its value.
    case Name_Rule::Store_Method: {
        vosk::WideString key = u"StoreMethod_" + value;
        const vosk::WideString per_block = Query_Field_By_Name(kind, position, "ScanType_StoreMethod_FieldsPerBlock");
        if (!per_block.empty()) key += u"_" + per_block;
        const vosk::WideString text = config.Translate(key);
        fill_companion(text.starts_with(u"StoreMethod_") ? value : text, true);
        break;
    }
    case Name_Rule::Interlacement: {
        const vosk::WideString current = Query_Field_By_Index(kind, position, index);
        fill_companion(config.Translate(current.size() == 3 ? vosk::WideString(u"Interlaced_" + current) : current),
                       false);
        if (Query_Field_By_Index_Ref(kind, position, row_rule.Named_Companion).empty()) fill_companion(current, true);
        break;
    }
    case Name_Rule::Video_Enumeration:
        for (const Prefixed_Enumeration& enumeration : Video_Enumerations)
            if (name == enumeration.Name) {
                fill_companion(translate_with_prefix(enumeration.Prefix, value), true);
                break;
            }
        break;
    case Name_Rule::Compression_Mode:
        fill_companion(translate_with_prefix(u"Compression_Mode_", value), true);
        break;
    case Name_Rule::Delay_Source:
        fill_companion(translate_with_prefix(u"Delay_Source_", value), true);
        break;
    case Name_Rule::None:
        break;
    }
    if (one_line_run) *one_line_run = {kind, position, Stream_Table_Changes};
}

void File__Analyze::Complete_YesNo_Field(StreamKind kind, std::uint64_t position, std::uint64_t index) {
    const std::uint64_t companion = String_Row(Field_Rows::Of(kind), index);
    if (companion == No_Value) return;
    Fill_Field(kind, position, companion,
               Global_Config::Instance().Translate(Query_Field_By_Index(kind, position, index)), true);
}

// ---- Durations ----

void File__Analyze::Complete_Duration_Field(StreamKind kind, std::uint64_t position, std::uint64_t index) {
    const vosk::WideString value = Query_Field_By_Index(kind, position, index);
    const Field_Rows& rows = Field_Rows::Of(kind);
    if (value.empty() || index >= rows.Size()) return;
    const std::string& name = rows.Name(index);
    // Interleaving figures have a single companion, not these forms.
    if (kind == StreamKind::Audio && (name == "Interleave_Duration" || name == "Interleave_Preload")) return;

    static constexpr const char* Suffixes[] = {"/String", "/String1", "/String2", "/String3", "/String4", "/String5"};
    std::uint64_t forms[6];
    for (std::size_t i = 0; i < 6; ++i) {
        forms[i] = Companion_Row(rows, index, i + 1, Suffixes[i]);
        Clear_Field(kind, position, forms[i]);
    }
    const std::uint64_t& short_form = forms[0];
    const std::uint64_t& long_form = forms[1];
    const std::uint64_t& short_form_2 = forms[2];
    const std::uint64_t& clock_form = forms[3];
    const std::uint64_t& time_code_form = forms[4];
    const std::uint64_t& clock_and_time_code_form = forms[5];

    for (const vosk::WideString& item : Split_Items(value)) {
        // A text that a parser stored in a duration field.
        if (!item.empty() && item.find_first_not_of(u"0123456789.+-") != vosk::WideString::npos) {
            Fill_Field(kind, position, short_form, item, false);
            continue;
        }
        const std::int64_t milliseconds = item.Parse_Int64s(10, vosk::WideString::Option_Rounded);
        Shared_Completion_Facts* const shared = Completion_Facts_Of(*this);
        Duration_Texts own;
        if (!shared) {
            own = Make_Duration_Texts(milliseconds);
        } else if (!(shared->Has_Duration && shared->Duration_Value == milliseconds)) {
            shared->Duration = Make_Duration_Texts(milliseconds);
            shared->Duration_Value = milliseconds;
            shared->Has_Duration = true;
        }
        // The shared texts stay as they are while the fills below run: a fill completes no field.
        const Duration_Texts& texts = shared ? shared->Duration : own;
        Fill_Field(kind, position, short_form, texts.Short, false);
        Fill_Field(kind, position, long_form, texts.Long, false);
        Fill_Field(kind, position, short_form_2, texts.Short, false);
        Fill_Field(kind, position, clock_form, texts.Clock, false);
        if (texts.Hours > Max_Time_Code_Hours || clock_and_time_code_form == No_Value) continue;

        // Time code at the stream's frame rate (audio: the rate of its time code or of its associated video).
        vosk::WideString rate;
        if (kind == StreamKind::Audio) {
            rate = Query_Field_By_Name(kind, position, "TimeCode_FirstFrame_FrameRate");
            if (rate.empty())
                rate = Query_Field_By_Name(kind, position, "Dolby_Atmos_Metadata AssociatedVideo_FrameRate");
        } else {
            rate = Query_Field_By_Index(kind, position, rows[Known_Field::FrameRate]);
        }
        const double frame_rate = rate.Parse_Float64();
        const std::int64_t whole_rate =
            frame_rate > 0 && frame_rate < Max_Time_Code_Rate + 1 ? Round_Half_Up(frame_rate) : 0;

        // The frame count: the stream's own for its duration, where that count is exact; else from the rate. The
        // General count is the video's, which may end before the file does: the file's time code is its duration
        // at that rate, as every export that shows the file's duration as a time code expects.
        vosk::WideString frames;
        const bool count_is_exact = kind != StreamKind::Text && kind != StreamKind::General &&
                                    (kind != StreamKind::Audio ||
                                     Query_Field_By_Index_Ref(kind, position, rows[Known_Field::Format]) == u"PCM");
        if (name == "Duration" && count_is_exact) frames = Query_Field_By_Name(kind, position, "FrameCount");
        if (frames.empty())
            frames =
                Make_WideString_From_Float64(item.Parse_Float32() * Round_FrameRate_To_Standard(frame_rate) / 1000, 0);

        std::string time_code;
        if (!rate.empty() && !frames.empty() && whole_rate > 0 && whole_rate <= Max_Time_Code_Rate) {
            std::uint8_t flags = 0;
            if (Is_Drop_Frame(*this, kind, position, rate)) flags |= vosk::Smpte_Timecode::Flag_Drop_Frame;
            if (static_cast<double>(whole_rate) != frame_rate) flags |= vosk::Smpte_Timecode::Flag_Fractional;
            const std::int64_t highest = Round_Half_Up(rate.Parse_Float32() - 1.0F);
            time_code = vosk::Smpte_Timecode::Construct_From_Frame_Count_Signed(
                            frames.Parse_Int64s(), static_cast<std::uint32_t>(highest < 0 ? 0 : highest), flags)
                            .Format_Text();
            Fill_Field(kind, position, time_code_form, Wide(time_code), false);
        }
        vosk::WideString clock_and_time_code = texts.Clock;
        if (!time_code.empty()) clock_and_time_code += u" (" + Wide(time_code) + u")";
        Fill_Field(kind, position, clock_and_time_code_form, clock_and_time_code, false);
    }
}

// ---- Sizes ----

void File__Analyze::Complete_Size_Field(StreamKind kind, std::uint64_t position, std::uint64_t index) {
    const vosk::WideString value = Query_Field_By_Index(kind, position, index);
    const Field_Rows& rows = Field_Rows::Of(kind);
    if (value.empty() || index >= rows.Size()) return;
    const std::string& name = rows.Name(index);

    // Binary units, scaled in single precision as the texts are meant to be read (4 significant digits at most).
    float scaled = static_cast<float>(value.Parse_Int64s(10, vosk::WideString::Option_Rounded));
    std::size_t divisions = 0;
    while (scaled >= 1024) {
        scaled *= 0.0009765625F;
        ++divisions;
    }
    std::uint8_t decimals_2 = 1, decimals_3 = 2, decimals_4 = 3;
    if (scaled >= 100) {
        decimals_2 = 0;
        decimals_3 = 0;
        decimals_4 = 1;
    } else if (scaled >= 10) {
        decimals_2 = 0;
        decimals_3 = 1;
        decimals_4 = 2;
    }
    const vosk::WideString unit = divisions < std::size(Size_Units) ? Size_Units[divisions] : u" ?iB";
    Global_Config& config = Global_Config::Instance();
    // The text of each number of decimals, made once (the forms share most of them).
    std::array<std::optional<vosk::WideString>, 4> texts;
    const auto text = [&](std::uint8_t decimals) -> const vosk::WideString& {
        std::optional<vosk::WideString>& known = texts[decimals];
        // Only bytes have singular and plural forms.
        if (!known)
            known = config.Translate_Number_With_Unit(vosk::Make_WideString_Float32(scaled, decimals), unit,
                                                      divisions != 0);
        return *known;
    };
    Fill_Field(kind, position, Companion_Row(rows, index, 2, "/String1"), text(0), true);
    Fill_Field(kind, position, Companion_Row(rows, index, 3, "/String2"), text(decimals_2), true);
    Fill_Field(kind, position, Companion_Row(rows, index, 4, "/String3"), text(decimals_3), true);
    Fill_Field(kind, position, Companion_Row(rows, index, 5, "/String4"), text(decimals_4), true);

    // Share of the file.
    const float file_size =
        static_cast<float>(Query_Field_By_Name_Ref(StreamKind::General, 0, "FileSize").Parse_Float64());
    const float size = static_cast<float>(value.Parse_Float64());
    if (file_size > 0 && Has_File_Share(kind, name)) {
        const double percent = static_cast<double>(size) * 100 / static_cast<double>(file_size);
        if (percent <= 100) {
            Fill_Field_Float(kind, position, rows.Find(name + "_Proportion"),
                             static_cast<double>(size) / static_cast<double>(file_size), 5, true);
            const vosk::WideString with_share =
                text(decimals_3) + u" (" + Make_WideString_From_Float64(percent, 0) + u"%)";
            Fill_Field(kind, position, Companion_Row(rows, index, 6, "/String5"), with_share, true);
            Fill_Field(kind, position, String_Row(rows, index), with_share, true);
            return;
        }
    }
    Fill_Field(kind, position, String_Row(rows, index), text(decimals_3), true);
}

// ---- Bit rates and sampling rates ----

void File__Analyze::Complete_Rate_Field(StreamKind kind, std::uint64_t position, std::uint64_t index) {
    const vosk::WideString value = Query_Field_By_Index(kind, position, index);
    const Field_Rows& rows = Field_Rows::Of(kind);
    if (value.empty() || index >= rows.Size()) return;
    const std::string& name = rows.Name(index);
    const std::uint64_t companion = String_Row(rows, index);
    Clear_Field(kind, position, companion);

    const vosk::WideString unit = Wide(rows.Unit(index));
    const bool audio = kind == StreamKind::Audio;
    const bool fixed_bit_rates =
        audio && name == "BitRate" &&
        Has_Fixed_Bit_Rate_Texts(Query_Field_By_Index_Ref(kind, position, rows[Known_Field::Format]));
    const bool sampling_rate = audio && name == "SamplingRate";
    Global_Config& config = Global_Config::Instance();

    Items texts;
    for (const vosk::WideString& item : Split_Items(value)) {
        const std::uint64_t rate = item.Parse_Int64u(10, vosk::WideString::Option_Rounded);
        // A word that a parser stored there (a letter sorts after the digits).
        if (rate == 0 && (item.empty() || item[0] > u'9')) {
            texts.push_back(config.Translate(item));
            continue;
        }
        const char16_t* fixed = fixed_bit_rates ? Find_Rate_Text(Pcm_Bit_Rate_Texts, rate)
                                : sampling_rate ? Find_Rate_Text(Sampling_Rate_Texts, rate)
                                                : nullptr;
        if (fixed) {
            texts.push_back(config.Translate_Number_With_Unit(fixed, Scaled_Unit(unit, u'K'), true));
            continue;
        }
        // One decimal is written up to and including ten times each unit.
        const float rate_float = static_cast<float>(rate);
        vosk::WideString number;
        vosk::WideString scaled_unit = unit;
        if (rate <= 10000) {
            number = Decimal(rate);
        } else if (rate <= 10000000) {
            number = vosk::Make_WideString_Float32(rate_float / 1000.0F, rate <= 100000 ? 1 : 0);
            scaled_unit = Scaled_Unit(unit, u'K');
        } else if (rate <= 10000000000) {
            number = vosk::Make_WideString_Float32(rate_float / 1000000.0F, rate <= 100000000 ? 1 : 0);
            scaled_unit = Scaled_Unit(unit, u'M');
        } else {
            number = vosk::Make_WideString_Float32(rate_float / 1000000000.0F, rate <= 100000000000 ? 1 : 0);
            scaled_unit = Scaled_Unit(unit, u'G');
        }
        texts.push_back(config.Translate_Number_With_Unit(number, scaled_unit, true));
    }
    Fill_Field(kind, position, companion, Join_Items(texts), false);
}

// ---- Other measured values ----

void File__Analyze::Complete_Measured_Field(StreamKind kind, std::uint64_t position, std::uint64_t index) {
    const Field_Rows& rows = Field_Rows::Of(kind);
    const bool defined = index < rows.Size();
    // The unit of a defined field is that of its definition row; an extra field may carry one of its own.
    if (defined ? rows.Unit(index).empty() : Query_Field_By_Index_Ref(kind, position, index, InfoColumn::Unit).empty())
        return;
    std::string extra_name;
    if (!defined) extra_name = Query_Field_By_Index_Ref(kind, position, index, InfoColumn::Name).Encode_Utf8();
    const std::string& name = defined ? rows.Name(index) : extra_name;
    const vosk::WideString value = Query_Field_By_Index(kind, position, index);
    const bool audio = kind == StreamKind::Audio;
    if (audio && defined && name == "BitDepth_Detected" && value == Query_Field_By_Name(kind, position, "BitDepth"))
        return;

    // The companion of a defined field is the next row; an extra field's is found by name (the next extra row
    // may be any field).
    const std::uint64_t companion = defined ? String_Row(rows, index) : No_Value;
    if (defined && companion == No_Value) return;
    Clear_Field(kind, position, companion);
    if (defined && value.empty()) {
        // No item: the companion is left empty (most measured fields of a stream have no value). An empty fill
        // only empties it again, unless the fill has a rule of its own for the companion's row.
        if ((Propagate_By_Id && rows.Generic_Number(companion) >= 0) ||
            (kind == StreamKind::Video && Value_Origin <= 2 && rows.Source_Offset(companion) != 0))
            Fill_Field(kind, position, companion, vosk::WideString(), true);
        return;
    }

    Global_Config& config = Global_Config::Instance();
    const vosk::WideString unit = defined ? Wide(rows.Unit(index)) : vosk::WideString();
    const bool frame_rate =
        defined && index == rows[Known_Field::FrameRate] && kind != StreamKind::Image && kind != StreamKind::Menu;
    const Items items = Split_Items(value);
    Items texts;
    for (std::size_t i = 0; i < items.size(); ++i) {
        texts.push_back(config.Translate_Number_With_Unit(items[i], unit));

        if (audio && name == "Channel(s)") {
            const vosk::WideString mode = Query_Field_By_Name(kind, position, "ChannelMode");
            if (mode.size() > 3 || (mode.size() == 3 && mode[2] != u'0')) texts.back() += u" (" + mode + u")";
        }
        if (frame_rate) {
            // The exact ratio of a fractional rate: "29.970 (30000/1001)".
            const std::size_t at = texts.size() - 1;
            const vosk::WideString rate = at < items.size() ? items[at] : vosk::WideString();
            const vosk::WideString num = Query_Field_By_Name(kind, position, "FrameRate_Num");
            const vosk::WideString den = Query_Field_By_Name(kind, position, "FrameRate_Den");
            if (!rate.empty() && !num.empty() && !den.empty() && den.Parse_Int64u() != 1)
                texts.back() = config.Translate_Number_With_Unit(rate + u" (" + num + u"/" + den + u")", u" fps");
        }
        if (defined && name == "FrameRate_Original" && (kind == StreamKind::Video || kind == StreamKind::Text)) {
            const vosk::WideString num = Query_Field_By_Name(kind, position, "FrameRate_Original_Num");
            const vosk::WideString den = Query_Field_By_Name(kind, position, "FrameRate_Original_Den");
            if (!num.empty() && !den.empty() && den.Parse_Int64u() != 1)
                texts.back() = config.Translate_Number_With_Unit(value + u" (" + num + u"/" + den + u")", u" fps");
        }
        if (frame_rate && kind == StreamKind::Video) {
            // Film transferred at a variable rate between 24 and 30 frames per second, stored at 120.
            const auto whole = [&](const char* field) {
                return Query_Field_By_Name(kind, position, field).Parse_Int64u(10, vosk::WideString::Option_Rounded);
            };
            if (whole("FrameRate") == 120 && whole("FrameRate_Minimum") == 24 && whole("FrameRate_Maximum") == 30)
                texts.back() = config.Translate_Number_With_Unit(value + u" (24/30)", u" fps");
        }
        if (frame_rate && audio) {
            // Samples per frame beside each rate; the shorter list repeats its last item.
            const vosk::WideString per_frame = Query_Field_By_Name(kind, position, "SamplesPerFrame");
            if (!per_frame.empty()) {
                Items samples = Split_Items(per_frame);
                const std::size_t first = texts.size() - 1;
                while (texts.size() < samples.size())
                    texts.push_back(texts.back());
                while (samples.size() < texts.size())
                    samples.push_back(samples.back());
                for (std::size_t j = first; j < texts.size(); ++j)
                    texts[j] += u" (" + samples[j] + u" SPF)";
            }
        }
    }
    const vosk::WideString joined = Join_Items(texts);
    if (defined) {
        Fill_Field(kind, position, companion, joined, true);
    } else {
        const std::string companion_name = name + "/String";
        Fill_Field_By_Name(kind, position, companion_name.c_str(), joined, true);
    }
}

} // namespace orbicle
