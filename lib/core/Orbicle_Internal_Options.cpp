// Per-file analysis: the option entry of one analysis.
#include "Base64.h"
#include "core/Orbicle_Internal.h"
#include "core/Reader__Base.h"
#include "core/Report_Composition.h"

#include "config/Global_Config.h"
#include "framework/File__Analyze.h"

#include "WideStringList.h"
#include "WideStringTable.h"

#include <zlib.h>

#include <string_view>
#include <vector>

namespace orbicle {

namespace {

constexpr std::uint64_t Seek_Method_Bytes = 0;
constexpr std::uint64_t Seek_Method_Percent = 1; // hundredths of a percent
constexpr std::uint64_t Seek_Method_Time = 2;    // nanoseconds
constexpr std::uint64_t Seek_Method_Frame = 3;
constexpr std::uint64_t Nanoseconds_Per_Second = 1000000000;
// Fraction digits beyond nanoseconds carry nothing.
constexpr std::size_t Seek_Fraction_Digits_Maximum = 9;

bool Option_Starts_With(const vosk::WideString& text, std::u16string_view prefix) {
    return text.size() >= prefix.size() && std::u16string_view(text).substr(0, prefix.size()) == prefix;
}

// The decimal digits at the start of a text, saturating; the position after them is returned through end.
std::uint64_t Read_Decimal(std::u16string_view text, std::size_t& position) {
    std::uint64_t value = 0;
    while (position < text.size() && text[position] >= u'0' && text[position] <= u'9') {
        const std::uint64_t digit = text[position] - u'0';
        value = value > (No_Value - digit) / 10 ? No_Value : value * 10 + digit;
        ++position;
    }
    return value;
}

std::uint64_t Multiply_Saturating(std::uint64_t a, std::uint64_t b) {
    return a != 0 && b > No_Value / a ? No_Value : a * b;
}

std::uint64_t Add_Saturating(std::uint64_t a, std::uint64_t b) {
    return a > No_Value - b ? No_Value : a + b;
}

// "hh:mm:ss.fff" in nanoseconds; a missing part counts 0.
std::uint64_t Parse_Seek_Time(std::u16string_view text) {
    std::size_t position = 0;
    const std::uint64_t hours = Read_Decimal(text, position);
    std::uint64_t minutes = 0;
    std::uint64_t seconds = 0;
    std::uint64_t fraction = 0;
    std::uint64_t fraction_scale = 1;
    if (position < text.size() && text[position] == u':') {
        ++position;
        minutes = Read_Decimal(text, position);
        if (position < text.size() && text[position] == u':') {
            ++position;
            seconds = Read_Decimal(text, position);
            if (position < text.size() && text[position] == u'.') {
                ++position;
                for (std::size_t digits = 0; position < text.size() && text[position] >= u'0' && text[position] <= u'9';
                     ++position) {
                    if (digits++ >= Seek_Fraction_Digits_Maximum) continue;
                    fraction = fraction * 10 + (text[position] - u'0');
                    fraction_scale *= 10;
                }
            }
        }
    }
    std::uint64_t total = Multiply_Saturating(hours, 3600 * Nanoseconds_Per_Second);
    total = Add_Saturating(total, Multiply_Saturating(minutes, 60 * Nanoseconds_Per_Second));
    total = Add_Saturating(total, Multiply_Saturating(seconds, Nanoseconds_Per_Second));
    return Add_Saturating(total, fraction * Nanoseconds_Per_Second / fraction_scale);
}

bool Is_Decimal_Text(const vosk::WideString& text) {
    if (text.empty()) return false;
    for (const char16_t unit : text)
        if (unit < u'0' || unit > u'9') return false;
    return true;
}

vosk::WideString Pointer_Answer(const std::string& text) {
    return vosk::Make_WideString_Int64u(reinterpret_cast<std::uintptr_t>(text.data())) + u":" +
           vosk::Make_WideString_Int64u(text.size());
}

vosk::WideString Inform_Choice() {
    return Global_Config::Instance().Get_Inform_Name();
}

// The report of this analysis alone, in the current output form, as UTF-8.
std::string Compose_Report_Text(Orbicle_Internal& analysis) {
    return Get_Report_Text_Utf8({&analysis});
}

} // namespace

vosk::WideString Orbicle_Internal::Set_Option(const vosk::WideString& key, const vosk::WideString& value) {
    if (key.empty()) return {};
    vosk::WideString lower = key;
    lower.Convert_To_Lower();

    vosk::Mutex_Guard guard(Analysis_Lock);
    if (lower == u"language_update") {
        if (Parser && !Parser->Query_Field_By_Name_Ref(StreamKind::General, 0, "CompleteName").empty())
            Global_Config::Instance().Set_Language(vosk::WideStringTable(value));
        return {};
    }
    if (lower == u"create_dummy") {
        Install_Parser(nullptr);
        return {};
    }
    if (lower == u"thread") {
        Threaded = 1;
        return {};
    }
    if (key == u"info_capacities") return u"Option removed";
    if (Option_Starts_With(lower, u"file_details_clear")) {
        if (Parser) Parser->Clear_Trace_Details();
        return {};
    }
    if (Option_Starts_With(lower, u"file_seek")) return Seek_Option(value);
    if (Option_Starts_With(lower, u"file_details_stringpointer")) {
        const vosk::WideString inform = Inform_Choice();
        if (inform != u"KEXML" && (Global_Config::Instance().Get_Trace_Level() != 0 || inform == u"Details") &&
            !Details_Text.empty())
            return Pointer_Answer(Details_Text);
    }
    if (Option_Starts_With(lower, u"file_inform_stringpointer")) return Inform_Pointer_Option(value);
    if (Option_Starts_With(lower, u"reset")) {
        Global_Config::Instance().Reset_To_Defaults(true);
        return {};
    }
    if (Option_Starts_With(lower, u"file_")) {
        const vosk::WideString answer = Config.Set_Option(key, value);
        if (Parser) Parser->Apply_File_Options();
        return answer;
    }
    return Global_Config::Instance().Set_Option(key, value);
}

vosk::WideString Orbicle_Internal::Seek_Option(const vosk::WideString& value) {
    Reader__Base* reader = Reader.get();
    if (reader && !Parser) return u"Error: the parsing is already finished";
    if (!reader && !Parser) return u"Error: Reader pointer is empty";

    std::uint64_t method = No_Value;
    std::uint64_t target = No_Value;
    std::uint64_t id = No_Value;
    vosk::WideStringList items;
    items.Set_Separator(0, u",");
    items.Split_Text(value);
    for (const vosk::WideString& item : items) {
        const std::size_t percent = item.find(u'%');
        std::size_t at;
        if (percent != vosk::WideString::npos && percent + 1 == item.size()) {
            method = Seek_Method_Percent;
            const float number = vosk::WideString(item.substr(0, percent)).Parse_Float32();
            const float scaled = number * 100.0f;
            // Negative, not-a-number or too large values are no position.
            target = scaled >= 0.0f && scaled < 18446744073709551616.0f ? static_cast<std::uint64_t>(scaled) : No_Value;
        } else if (Is_Decimal_Text(item)) {
            method = Seek_Method_Bytes;
            std::size_t position = 0;
            target = Read_Decimal(item, position);
        } else if ((at = item.find(u"Frame=")) != vosk::WideString::npos) {
            method = Seek_Method_Frame;
            std::size_t position = at + 6;
            target = Read_Decimal(item, position);
        } else if (item.find(u':') != vosk::WideString::npos) {
            method = Seek_Method_Time;
            target = Parse_Seek_Time(item);
        } else if ((at = item.find(u"ID=")) != vosk::WideString::npos) {
            std::size_t position = at + 3;
            id = Read_Decimal(item, position);
        }
    }

    // The run's thread is inside a callback, in the middle of a buffer: the seek waits for the run's next one.
    if (vosk::Is_Let_Go_Around_Call(Analysis_Lock)) {
        Seek_Handed_To_Run = Handed_Seek{method, target, id};
        return {};
    }
    // The lock stays held (also through the callbacks of the events the seek sends): the run waits, and a Close
    // waits as for a run.
    const Run_Scope seeking(*this, Run_Scope::Entry::Call);
    std::uint64_t result;
    if (reader)
        result = reader->Seek_Source(this, method, target, id);
    else
        result = Parser ? static_cast<std::uint64_t>(Parser->Request_Seek(method, target, id)) : 0;

    switch (result) {
    case 1:
        return {};
    case 2:
        return u"Invalid value";
    case 5:
        return u"Invalid ID";
    case 6:
        return u"Internal error";
    case No_Value:
        return u"Feature not supported";
    case No_Value - 1:
        return u"Feature not supported / IBI support disabled due to compilation options";
    default:
        return u"Unknown error";
    }
}

vosk::WideString Orbicle_Internal::Inform_Pointer_Option(const vosk::WideString& value) {
    Report_Text = Compose_Report_Text(*this);
    if (Option_Starts_With(value, u"zlib")) {
        uLongf size = compressBound(static_cast<uLong>(Report_Text.size()));
        std::vector<Bytef> compressed(size);
        if (Report_Text.size() > 0xFFFFFFFFu ||
            compress(compressed.data(), &size, reinterpret_cast<const Bytef*>(Report_Text.data()),
                     static_cast<uLong>(Report_Text.size())) != Z_OK)
            return u"Error during zlib compression";
        Report_Text.assign(reinterpret_cast<const char*>(compressed.data()), size);
        if (value.size() >= 7 && std::u16string_view(value).substr(value.size() - 7) == u"+base64")
            Report_Text = vosk::Encode_Base64(Report_Text);
    }
    return Pointer_Answer(Report_Text);
}

} // namespace orbicle
