// Acquisition metadata: the lens unit and camera unit sets that cameras repeat in every frame. Each value becomes a
// text in its display unit and joins the runs of equal consecutive values of its tag; the finishing shows the
// first value, the values and how many frames each lasted on the first Other stream.
#include "parsers/container/mxf/File_Mxf.h"
#include "parsers/container/mxf/Mxf_Helpers.h"

#include <cmath>
#include <string>

namespace orbicle {

namespace {

// Formats in single precision, for results that are computed as float; results computed as double
// go through Fixed in this file.
std::string Fixed32(float value, std::uint8_t decimals) {
    return vosk::WideString().Format_Float32(value, decimals).Encode_Utf8();
}

// A coded distance: bits 15-12 a signed power of ten, bits 11-0 the mantissa, in metres.
float Coded_Distance(std::uint16_t value) {
    // The top four bits are a two's complement digit, so 8 to 15 stand for -8 to -1. For example
    // 0xE07B has exponent 14, which becomes -2, and mantissa 0x07B = 123, giving 123 * 0.01 = 1.23
    // m.
    int exponent = value >> 12;
    if (exponent >= 8) exponent -= 16;
    return static_cast<float>((value & 0x0FFF) * std::pow(10.0, exponent));
}

// Compares with the last run only, so a value that comes back later opens a new run: A A B A
// becomes A x2, B x1, A x1. That keeps the runs in frame order and lets their counts add up to the
// number of values appended.
void Append_Run(std::vector<Mxf_Value_Run>& runs, const std::string& value) {
    if (!runs.empty() && runs.back().Value == value)
        ++runs.back().Count;
    else
        runs.push_back({value, 1});
}

// Answers null for a code at or past the end of the list, and callers then print the number
// instead. The returned pointer outlives the temporary list because it points at a string literal.
const char* Code_Name(std::uint8_t code, std::initializer_list<const char*> names) {
    return code < names.size() ? names.begin()[code] : nullptr;
}

} // namespace

// The first value of a tag creates its entry here, so a tag that never delivered a usable value
// has no entry and does not show up in the finishing.
void File_Mxf::Append_AcquisitionMetadata_Value(std::uint16_t tag, const std::string& value) {
    Append_Run(AcquisitionMetadata_Runs[tag], value);
}

// Lens quantities are stored by position rather than by tag; the index must follow the order of
// Lens_Field_Names. An index past the end of the store is dropped silently.
void File_Mxf::Append_AcquisitionMetadata_Lens_Value(std::size_t index, const std::string& value) {
    if (index < AcquisitionMetadata_Lens_Runs.size()) Append_Run(AcquisitionMetadata_Lens_Runs[index], value);
}

// ---- Lens unit ----

void File_Mxf::Parse_LensUnitAcquisitionMetadata() {
    const std::uint16_t tag = Current_Local_Tag;
    // This range bounds the switch below: inside it, only 8009h, 800Ah and 800Bh are left for the
    // default case. Widening the range would send the added tags there as percentages.
    if (tag >= 0x8000 && tag <= 0x800B) {
        Label_Local_Tag();
        switch (tag) {
        case 0x8000:
        case 0x8008: {
            std::uint16_t value = 0;
            Read_UInt16_BE(value, "Value");
            // The raw value is a fraction x of 65536 and the result is 2 to the power (1 - x) * 8,
            // so a larger raw value gives a smaller number. 0x8000 gives x = 0.5, exponent 4 and
            // the text "16.000000"; 0 gives 256.
            const float x = static_cast<float>(value) / 65536.0F;
            const float y = (1.0F - x) * 8.0F;
            // Usability is asked after the read, so the zero that value starts with is not
            // recorded for an element that turned out unusable. The other readers here follow the
            // same order.
            if (Is_Element_Usable()) Append_AcquisitionMetadata_Value(tag, Fixed(std::pow(2.0, double(y)), 6));
            break;
        }
        case 0x8001:
        case 0x8002:
            Read_Acquisition_Distance_Metres();
            break;
        case 0x8003:
            Read_Acquisition_OnOff();
            break;
        case 0x8004:
        case 0x8005:
            Read_Acquisition_Distance_Millimetres();
            break;
        case 0x8006: {
            std::uint16_t value = 0;
            Read_UInt16_BE(value, "Value");
            if (Is_Element_Usable()) Append_AcquisitionMetadata_Value(tag, std::to_string(value));
            break;
        }
        case 0x8007:
            Read_Acquisition_UTF8_Text();
            break;
        default: { // ring positions
            std::uint16_t value = 0;
            Read_UInt16_BE(value, "Value");
            // Scales the full 16-bit range to a percentage: 0x8000 gives "50.0000". The top value
            // 0xFFFF gives "99.9985", so 100 is never reached.
            const float percent = static_cast<float>(value) / 65536.0F * 100.0F;
            if (Is_Element_Usable()) Append_AcquisitionMetadata_Value(tag, Fixed32(percent, 4));
            break;
        }
        }
    }
    // Reached for tags of the lens range and for all others alike, so items common to interchange
    // objects are still handled when they occur in this set.
    Parse_InterchangeObject_Tags();
}

void File_Mxf::Read_Acquisition_Distance_Metres() {
    // With fewer than two bytes the method returns before reading, so nothing is stored and the
    // position does not move.
    if (Getter_Bytes_Left() < 2) return;
    std::uint16_t value = 0;
    Read_UInt16_BE(value, "Value");
    if (Is_Element_Usable()) Append_AcquisitionMetadata_Value(Current_Local_Tag, Fixed32(Coded_Distance(value), 3));
}

void File_Mxf::Read_Acquisition_Distance_Millimetres() {
    if (Getter_Bytes_Left() < 2) return;
    std::uint16_t value = 0;
    Read_UInt16_BE(value, "Value");
    // The coded distance is in metres, hence the factor 1000. 0xD032 has exponent -3 and mantissa
    // 50, which is 0.05 m and is stored as "50.000"; the unit is added at the finishing.
    if (Is_Element_Usable())
        Append_AcquisitionMetadata_Value(Current_Local_Tag, Fixed32(Coded_Distance(value) * 1000.0F, 3));
}

// Takes whatever is left of the element as the text, so it must be the last read of an item. The
// user defined set shares it, which works because the value is stored under the tag current at the
// time of the call.
void File_Mxf::Read_Acquisition_UTF8_Text() {
    vosk::WideString text;
    Read_Text_UTF8(Getter_Bytes_Left(), text, "Value");
    if (Is_Element_Usable()) Append_AcquisitionMetadata_Value(Current_Local_Tag, text.Encode_Utf8());
}

void File_Mxf::Read_Acquisition_OnOff() {
    std::uint8_t value = 0;
    Read_UInt8(value, "Value");
    // Any value other than zero counts as "On".
    if (Is_Element_Usable()) Append_AcquisitionMetadata_Value(Current_Local_Tag, value ? "On" : "Off");
}

// ---- Camera unit ----

void File_Mxf::Parse_CameraUnitAcquisitionMetadata_Tag() {
    const std::uint16_t tag = Current_Local_Tag;
    std::string text;
    // Each case leaves its value in text, and the append after the switch stores it. Cases that
    // decode nothing clear this flag; otherwise an empty text would be stored and would break the
    // run of equal values.
    bool known = true;
    const auto u8 = [this](std::uint8_t& value) { Read_UInt8(value, "Value"); };
    const auto u16 = [this](std::uint16_t& value) { Read_UInt16_BE(value, "Value"); };
    switch (tag) {
    case 0x3210:
    case 0x3219:
    case 0x321A: {
        Label_Local_Tag();
        vosk::Unsigned128 label;
        Read_Uuid(label, "Data");
        // The transfer lookup takes the low half of the label and gives a narrow string, while the
        // other two take the whole label and give wide text that has to be encoded.
        if (tag == 0x3210)
            text = Get_Mxf_Transfer_Label_Name(label.Low);
        else
            text = (tag == 0x3219 ? Get_Mxf_Primaries_Label_Name(label) : Get_Mxf_CodingEquations_Label_Name(label))
                       .Encode_Utf8();
        if (Trace_Active) Trace_ElementInfo_Add_String(text);
        break;
    }
    case 0x8100: {
        Label_Local_Tag();
        vosk::Unsigned128 label;
        Read_Uuid(label, "Value");
        text = Get_Acquisition_ExposureMode_Name(label);
        break;
    }
    case 0x8101:
    case 0x8102:
    case 0x8116: {
        Label_Local_Tag();
        std::uint8_t value = 0;
        u8(value);
        text = tag == 0x8101   ? Get_Acquisition_AutoFocusArea_Name(value)
               : tag == 0x8102 ? Get_Acquisition_ColorCorrectionFilter_Name(value)
                               : Get_Acquisition_GammaForCDL_Name(value);
        break;
    }
    case 0x8103: {
        Label_Local_Tag();
        std::uint16_t value = 0;
        u16(value);
        // The value is the denominator of the exposure time, so 50 becomes "1/50"; 1 is the code
        // for "Clear". The trace shows the bare number.
        text = value == 1 ? "Clear" : "1/" + std::to_string(value);
        if (Trace_Active) Trace_ElementInfo_Add_String(value == 1 ? "Clear" : std::to_string(value));
        break;
    }
    case 0x8104:
    case 0x8105: {
        Label_Local_Tag();
        std::uint16_t value = 0;
        u16(value);
        // The raw value counts thousandths: 35500 becomes "35.500", and the finishing adds " mm"
        // for both tags.
        text = Fixed(value / 1000.0, 3);
        break;
    }
    case 0x8106:
    case 0x8111: {
        Label_Local_Tag();
        std::uint32_t numerator = 0, denominator = 0;
        Read_UInt32_BE(numerator, "Numerator");
        Read_UInt32_BE(denominator, "Denominator");
        // A zero denominator gives "0.000" instead of a division by zero. 24000 over 1001 gives
        // "23.976".
        text = Fixed(denominator ? double(numerator) / denominator : 0.0, 3);
        break;
    }
    case 0x8107:
    case 0x810D: {
        Label_Local_Tag();
        std::uint8_t value = 0;
        u8(value);
        // 255 has its own name outside the list, so it is tested before Code_Name, which would
        // answer null for it. Other codes past the list fall back to digits, so 3 under tag 8107h
        // is stored as "3".
        const char* name =
            tag == 0x8107
                ? (value == 255 ? "Undefined"
                                : Code_Name(value, {"Interlaced field", "Interlaced frame", "Progressive frame"}))
                : Code_Name(value, {"Preset", "Automatic", "Hold", "One Push"});
        text = name ? name : std::to_string(value);
        break;
    }
    case 0x8108: {
        Label_Local_Tag();
        std::uint32_t value = 0;
        Read_UInt32_BE(value, "Value");
        // The raw value counts sixtieths of a degree: 10800 gives "180.0".
        text = Fixed32(static_cast<float>(value) / 60.0F, 1);
        break;
    }
    case 0x8109: {
        Label_Local_Tag();
        std::uint32_t numerator = 0, denominator = 0;
        Read_UInt32_BE(numerator, "Num");
        Read_UInt32_BE(denominator, "Den");
        // The ratio is kept as written and not reduced, so 2 over 100 stays "2/100" and forms a
        // different run from "1/50".
        text = std::to_string(numerator) + '/' + std::to_string(denominator);
        break;
    }
    case 0x810A:
    case 0x810F:
    case 0x8110:
    case 0x8112: {
        Label_Local_Tag();
        std::uint16_t value = 0;
        u16(value);
        // 810Ah counts hundredths, so 600 is "6.00"; the other three count tenths, so 600 is
        // "60.0".
        text = tag == 0x810A ? Fixed(value / 100.0, 2) : Fixed(value / 10.0, 1);
        break;
    }
    case 0x810B:
    case 0x810C:
    case 0x810E:
    case 0x8115: {
        Label_Local_Tag();
        std::uint16_t value = 0;
        u16(value);
        text = std::to_string(value);
        break;
    }
    case 0x8113:
    case 0x8114: {
        Label_Local_Tag();
        vosk::WideString value;
        Read_Text_UTF8(Getter_Bytes_Left(), value, "Value");
        text = value.Encode_Utf8();
        break;
    }
    case 0x8117:
        Label_Local_Tag();
        // The reader fills text and answers whether it is worth storing; text is still empty at
        // this point, which its separator logic relies on.
        known = Read_Acquisition_Cdl(text);
        break;
    case 0x8118:
        Label_Local_Tag();
        known = Read_Acquisition_Color_Matrix(text);
        break;
    default:
        known = false;
        break;
    }
    // The one place where camera unit values are stored. Usability is asked here, after all reads
    // of the case, so a compound value such as a ratio is stored whole or not at all.
    if (known && Is_Element_Usable()) Append_AcquisitionMetadata_Value(tag, text);
    Parse_InterchangeObject_Tags();
}

bool File_Mxf::Read_Acquisition_Cdl(std::string& text) {
    const std::uint32_t count = Read_Batch_Header(2);
    // The all-ones count is the mark that the batch header could not be used; nothing more is read
    // then.
    if (count == 0xFFFFFFFF) return false;
    // The names below give the ten values their meaning by position, so any other count cannot be
    // labelled and the rest of the element is skipped.
    if (count != 10) {
        Skip_Bytes(Getter_Bytes_Left(), "Data");
        return false;
    }
    static const char* const names[] = {"sR", "sG", "sB", "oR", "oG", "oB", "pR", "pG", "pB", "sat"};
    for (const char* name : names) {
        float value = 0;
        Read_Float16_BE(value, name);
        // Puts a space before every item but the first, giving a text such as "sR=1.0 sG=1.0". It
        // works because the caller passes an empty text.
        if (!text.empty()) text += ' ';
        text += name;
        text += '=';
        text += Fixed32(value, 1);
    }
    return true;
}

bool File_Mxf::Read_Acquisition_Color_Matrix(std::string& text) {
    // An item is eight bytes: a 32-bit numerator followed by a 32-bit denominator.
    const std::uint32_t count = Read_Batch_Header(8);
    if (count == 0xFFFFFFFF) return false;
    if (count != 9) {
        Skip_Bytes(Getter_Bytes_Left(), "Data");
        return false;
    }
    // The first column goes into the stored text, the other two name the numerator and denominator
    // reads. The rows must stay in the order of the items in the batch.
    static const char* const names[][3] = {
        {"RR", "RR Num", "RR Den"}, {"GR", "GR Num", "GR Den"}, {"BR", "BR Num", "BR Den"},
        {"RG", "RG Num", "RG Den"}, {"GG", "GG Num", "GG Den"}, {"BG", "BG Num", "BG Den"},
        {"RB", "RB Num", "RB Den"}, {"GB", "GB Num", "GB Den"}, {"BB", "BB Num", "BB Den"}};
    for (const auto& name : names) {
        std::uint32_t numerator = 0, denominator = 0;
        Read_UInt32_BE(numerator, name[1]);
        Read_UInt32_BE(denominator, name[2]);
        if (!text.empty()) text += ' ';
        text += name[0];
        text += '=';
        // Numerator 1 and denominator 2 in the first row give "RR=0.500".
        text += Fixed32(static_cast<float>(numerator) / static_cast<float>(denominator), 3);
    }
    return true;
}

// ---- Finishing ----

namespace {

// The unit of a tag's first value in its display form; null: none.
const char* Acquisition_Unit(std::uint16_t tag) {
    switch (tag) {
    case 0x8001:
    case 0x8002:
        return " m";
    case 0x8004:
    case 0x8005:
    case 0x8104:
    case 0x8105:
        return " mm";
    case 0x8006:
    case 0x8009:
    case 0x800A:
    case 0x800B:
    case 0x810C:
    case 0x810F:
    case 0x8110:
    case 0x8112:
        return "%";
    case 0x8106:
        return " fps";
    case 0x8108:
        // The degree sign as its two UTF-8 bytes, because fill decodes the joined text as UTF-8.
        return "\xC2\xB0";
    case 0x8109:
        return " s";
    case 0x810A:
        return " dB";
    case 0x810E:
        return " K";
    default:
        // Null is not the same as an empty unit: Fill_Acquisition_Runs sets no field option for
        // null but does so for an empty string.
        return nullptr;
    }
}

// Indexed like the texts that Read_Acquisition_LensRecord collects; a change of order must be made
// in both places and in the index tests of Fill_Acquisition_Lens_Runs.
constexpr const char* Lens_Field_Names[Mxf_Acquisition_Lens_Count] = {
    "FocusDistance",         "ApertureValue",       "ApertureScale",    "EffectiveFocaleLength",
    "HyperfocalDistance",    "NearFocusDistance",   "FarFocusDistance", "HorizontalFieldOfView",
    "EntrancePupilPosition", "NormalizedZoomValue", "LensSerialNumber"};

} // namespace

void File_Mxf::Fill_Acquisition_Runs(const std::string& name, const std::vector<Mxf_Value_Run>& runs,
                                     const char* unit) {
    const auto fill = [this](const std::string& field, const std::string& value) {
        vosk::WideString text;
        text.Decode_Utf8(value);
        Fill_Field_By_Name(StreamKind::Other, 0, field.c_str(), text);
    };
    const std::string first = name + "_FirstFrame";
    // The runs must not be empty here; both callers skip empty ones before the call.
    fill(first, runs.front().Value);
    // A null unit leaves only the plain first value. An empty unit sets the options on it, and a
    // unit with text also adds a "/String" field, for example "1.230" beside "1.230 m".
    if (unit) {
        Set_Field_Options(StreamKind::Other, 0, first.c_str(), "N NT");
        if (*unit) fill(first + "/String", runs.front().Value + unit);
    }
    const std::string values = name + "_Values", counts = name + "_FrameCounts";
    // Each run fills both fields once and in the same order, so values and counts pair up by
    // position: On, On, Off gives the values On and Off with the counts 2 and 1.
    for (const Mxf_Value_Run& run : runs) {
        fill(values, run.Value);
        fill(counts, std::to_string(run.Count));
    }
    Set_Field_Options(StreamKind::Other, 0, values.c_str(), "N NT");
    Set_Field_Options(StreamKind::Other, 0, counts.c_str(), "N NT");
}

void File_Mxf::Fill_Acquisition_Lens_Runs() {
    // The distances of the lens record carry no unit of their own; the unit comes from the runs of
    // tag E203h, where the first one seen serves for the display.
    const auto unit = AcquisitionMetadata_Runs.find(0xE203);
    for (std::size_t i = 0; i < AcquisitionMetadata_Lens_Runs.size(); ++i) {
        const auto& lens_runs = AcquisitionMetadata_Lens_Runs[i];
        if (lens_runs.empty()) continue;
        std::string suffix;
        const char* display = nullptr;
        // The five distances: focus, hyperfocal, near, far and entrance pupil.
        if (i == 0 || i == 4 || i == 5 || i == 6 || i == 8) {
            if (unit != AcquisitionMetadata_Runs.end() && !unit->second.empty())
                suffix = ' ' + unit->second.front().Value;
            // Without a known unit this is an empty string rather than null, so the options are
            // still set. The pointer stays valid for the call below because suffix lives until the
            // end of the iteration.
            display = suffix.c_str();
        } else if (i == 3) {
            display = " mm";
        } else if (i == 7) {
            display = "\xC2\xB0";
        }
        Fill_Acquisition_Runs(Lens_Field_Names[i], lens_runs, display);
    }
}

void File_Mxf::Finish_Acquisition_Metadata() {
    bool lens = false;
    // Lens values count only when the maker was recognised; otherwise the flag stays false and
    // they are not shown.
    for (const auto& runs : AcquisitionMetadata_Lens_Runs)
        if (!runs.empty()) lens = AcquisitionMetadata_Udam_Recognised;
    // Leaving before the stream is created keeps files without acquisition values free of an empty
    // Other stream.
    if (AcquisitionMetadata_Runs.empty() && !lens) return;
    if (Count_Streams(StreamKind::Other) == 0) Create_Stream(StreamKind::Other);
    // The lens record fills the lens store only, so its quantities take the place of tag E201h in the tag order
    // whether or not that tag has values of its own.
    for (const auto& [tag, runs] : AcquisitionMetadata_Runs) {
        // Relies on the tags coming in ascending order: the first tag at or above E201h is the
        // spot for the lens quantities. Clearing the flag makes sure they are filled once, and
        // runs held under E201h itself are passed over in their favour.
        if (lens && tag >= 0xE201) {
            Fill_Acquisition_Lens_Runs();
            lens = false;
            if (tag == 0xE201) continue;
        }
        if (runs.empty()) continue;
        const char* unit = Acquisition_Unit(tag);
        // The value of E203h is itself a unit name, so it gets the options but no "/String" form.
        if (!unit && AcquisitionMetadata_Udam_Recognised && tag == 0xE203) unit = "";
        Fill_Acquisition_Runs(Get_Acquisition_Field_Name(tag, AcquisitionMetadata_Udam_Recognised), runs, unit);
    }
    // Covers the case where no stored tag reaches E201h, so the loop never came to the spot for
    // the lens quantities.
    if (lens) Fill_Acquisition_Lens_Runs();
}

} // namespace orbicle
