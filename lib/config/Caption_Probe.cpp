#include "config/Caption_Probe.h"

#include "Smpte_Timecode.h"
#include "WideStringTable.h"

#include <limits>

namespace orbicle {

namespace {

bool Is_Ascii_Letter(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool Is_Digit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// Decimal digits to a 64-bit value; false when the text is empty, holds another character or overflows.
bool Read_Decimal(const vosk::WideString& text, std::size_t count, std::uint64_t& value) {
    if (count == 0) return false;
    value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!Is_Digit(text[i])) return false;
        const std::uint64_t digit = text[i] - u'0';
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return false;
        value = value * 10 + digit;
    }
    return true;
}

// A format-name item: "ALL", "ALL-<name>", "MP4", "MPEG-4" or "MXF" in any case.
bool Read_Format_Name(const vosk::WideString& item, std::string& name) {
    vosk::WideString upper(item);
    upper.Convert_To_Upper();
    std::string text = upper.Encode_Utf8();
    bool excluded = false;
    if (text.compare(0, 3, "ALL") == 0) {
        if (text.size() == 3) {
            text.clear();
        } else if (text[3] == '-') {
            text.erase(0, 4);
            excluded = true;
        } else {
            return false;
        }
    }
    if (text == "MP4") text = "MPEG-4";
    if (!text.empty() && text != "MPEG-4" && text != "MXF") return false;
    // "ALL-" alone excludes nothing: every format.
    name = excluded && !text.empty() ? "-" + text : text;
    return true;
}

// A limit item: a byte count, a byte count with a binary multiple, a percentage or a time.
bool Read_Limit(const vosk::WideString& item, std::uint32_t& kind, std::uint64_t& value) {
    std::size_t digits = 0;
    while (digits < item.size() && Is_Digit(item[digits]))
        ++digits;
    if (digits == item.size()) {
        kind = ProbeCaption_Rule::Kind_Bytes;
        return Read_Decimal(item, digits, value);
    }
    if (digits != 0 && digits + 1 == item.size()) {
        int shift = -1;
        switch (item.back()) {
        case u'%':
            kind = ProbeCaption_Rule::Kind_Percent;
            return Read_Decimal(item, digits, value) && value <= 100;
        case u'K':
        case u'k':
            shift = 10;
            break;
        case u'M':
            shift = 20;
            break;
        case u'G':
            shift = 30;
            break;
        case u'T':
            shift = 40;
            break;
        case u'P':
            shift = 50;
            break;
        case u'E':
            shift = 60;
            break;
        default:
            break; // "s", "m", "h": a time
        }
        if (shift >= 0) {
            kind = ProbeCaption_Rule::Kind_Bytes;
            if (!Read_Decimal(item, digits, value) || value > (std::numeric_limits<std::uint64_t>::max() >> shift))
                return false;
            value <<= shift;
            return true;
        }
    }
    const std::string text = item.Encode_Utf8();
    const vosk::Smpte_Timecode time = vosk::Smpte_Timecode::Construct_From_Text(text.c_str(), text.size(), 999, 0);
    if (!time.Is_Known_Value()) return false;
    const double seconds = time.Get_Seconds();
    if (!(seconds >= 0) || seconds >= 18446744073709551616.0) return false;
    kind = ProbeCaption_Rule::Kind_Seconds;
    value = static_cast<std::uint64_t>(seconds);
    return true;
}

} // namespace

ProbeCaption_Rule ProbeCaption_Rule::Default_Rule() {
    ProbeCaption_Rule rule;
    rule.Start_Kind = Kind_Percent;
    rule.Start = 50;
    rule.Length_Kind = Kind_Seconds;
    rule.Length = 30;
    return rule;
}

bool Caption_Probe::Parse_Rules(const vosk::WideString& text, std::vector<ProbeCaption_Rule>& rules) {
    vosk::WideStringTable table;
    table.Set_Separator(0, u",");
    table.Set_Separator(1, u"+");
    table.Split_Text(text);
    for (const vosk::WideStringList& items : table) {
        ProbeCaption_Rule rule;
        bool any = false;
        for (const vosk::WideString& item : items) {
            if (item.empty()) continue;
            any = true;
            if (Is_Ascii_Letter(item[0])) {
                if (!Read_Format_Name(item, rule.Format)) return false;
                continue;
            }
            std::uint32_t kind = 0;
            std::uint64_t value = 0;
            if (!Read_Limit(item, kind, value)) return false;
            if (rule.Start_Kind == ProbeCaption_Rule::Kind_None) {
                rule.Start_Kind = kind;
                rule.Start = value;
            } else if (rule.Length_Kind == ProbeCaption_Rule::Kind_None) {
                rule.Length_Kind = kind;
                rule.Length = value;
            } else {
                return false; // a third limit
            }
        }
        if (!any) continue;
        const ProbeCaption_Rule defaults = ProbeCaption_Rule::Default_Rule();
        if (rule.Start_Kind == ProbeCaption_Rule::Kind_None) {
            rule.Start_Kind = defaults.Start_Kind;
            rule.Start = defaults.Start;
        }
        if (rule.Length_Kind == ProbeCaption_Rule::Kind_None) {
            rule.Length_Kind = defaults.Length_Kind;
            rule.Length = defaults.Length;
        }
        rules.push_back(std::move(rule));
    }
    return true;
}

vosk::WideString Caption_Probe::Set_File_ProbeCaption(const vosk::WideString& text) {
    std::vector<ProbeCaption_Rule> rules;
    if (!Parse_Rules(text, rules)) return vosk::WideString(Malformed_Message);
    Rules = std::move(rules);
    Text = text;
    return vosk::WideString();
}

ProbeCaption_Rule Caption_Probe::Get_ProbeCaption_Rule(const std::string& format, float parse_speed,
                                                       bool override_on) const {
    if (parse_speed >= 1 || (parse_speed <= 0 && !override_on)) return ProbeCaption_Rule();
    if (Rules.empty()) return ProbeCaption_Rule::Default_Rule();
    for (const ProbeCaption_Rule& rule : Rules)
        if (rule.Format == format) return rule;
    bool excluded = false;
    for (const ProbeCaption_Rule& rule : Rules) {
        if (rule.Format.empty()) return rule;
        if (rule.Format[0] == '-') {
            if (rule.Format.compare(1, std::string::npos, format) != 0) return rule;
            excluded = true;
        }
    }
    return excluded ? ProbeCaption_Rule() : ProbeCaption_Rule::Default_Rule();
}

} // namespace orbicle
