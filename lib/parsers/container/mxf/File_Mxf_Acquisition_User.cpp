// The User Defined Acquisition Metadata set: maker-defined items (local tags E000h and above) that cameras repeat
// in every frame. Only the maker whose set identifier is recognised is decoded: picture sizes, camera mode, shutter,
// raw code values, monitoring texts and curve, and the lens record of the Cooke /i protocol. The values join the
// runs of the acquisition store like those of the lens and camera unit sets.
#include "parsers/container/mxf/File_Mxf.h"
#include "parsers/container/mxf/Mxf_Helpers.h"

#include <array>
#include <initializer_list>
#include <string>

namespace orbicle {

namespace {

// The two set identifiers (tag E000h) of the maker whose items are decoded; they differ in byte 11 only.
constexpr vosk::Unsigned128 Udam_Identifier_0{.Low = 0x20500000F0C01181ULL, .High = 0x966908004678031CULL};
constexpr vosk::Unsigned128 Udam_Identifier_2{.Low = 0x20500002F0C01181ULL, .High = 0x966908004678031CULL};

// The lens record (Cooke /i protocol): a tag byte, fourteen 16-bit words, an "S" byte, the serial number and a
// two-byte termination.
constexpr std::uint64_t Lens_Record_Minimum = 27;
constexpr std::uint64_t Lens_Serial_Bytes = 9;
// All 24 bits set, the largest value that the four six-bit fields of a distance can form.
constexpr std::uint32_t Lens_Distance_Infinite = 0xFFFFFF;

} // namespace

// Items are decoded only once E000h has been read and recognised, so that item has to come before
// them; earlier items go to the interchange object parser alone. The flag is set here and not
// cleared, so it also holds for the sets that follow.
void File_Mxf::Parse_UserDefinedAcquisitionMetadata_Tags() {
    const std::uint16_t tag = Current_Local_Tag;
    if (tag == 0xE000) {
        Label_Local_Tag();
        vosk::Unsigned128 identifier;
        Read_Uuid(identifier, "Value");
        if (Is_Element_Usable() && (identifier.Is_Equal(Udam_Identifier_0) || identifier.Is_Equal(Udam_Identifier_2)))
            AcquisitionMetadata_Udam_Recognised = true;
    } else if (AcquisitionMetadata_Udam_Recognised) {
        switch (tag) {
        // 8007h is accepted here as well and shares its runs with the same tag of the lens unit
        // set.
        case 0x8007:
        case 0xE109:
        case 0xE202:
            Label_Local_Tag();
            Read_Acquisition_UTF8_Text();
            break;
        case 0xE101:
        case 0xE102:
            Label_Local_Tag();
            Read_Acquisition_Size();
            break;
        case 0xE103:
            Label_Local_Tag();
            Read_Acquisition_CameraProcess();
            break;
        case 0xE104:
            Label_Local_Tag();
            Read_Acquisition_OnOff();
            break;
        case 0xE105:
        case 0xE106:
        case 0xE107: {
            Label_Local_Tag();
            std::uint16_t value = 0;
            Read_UInt16_BE(value, "Value");
            if (Is_Element_Usable()) Append_AcquisitionMetadata_Value(tag, std::to_string(value));
            break;
        }
        case 0xE10B:
            Label_Local_Tag();
            Read_Acquisition_MonitoringCurve();
            break;
        case 0xE201:
            Label_Local_Tag();
            Read_Acquisition_LensRecord();
            break;
        // The unit applies to lens records read after it. A record that precedes the unit item in
        // its set is written with the unit known until then.
        case 0xE203:
            Label_Local_Tag();
            Read_Acquisition_DistanceUnit();
            break;
        default:
            break;
        }
    }
    Parse_InterchangeObject_Tags();
}

void File_Mxf::Read_Acquisition_Size() {
    std::uint32_t width = 0, height = 0;
    Read_UInt32_BE(width, "Width");
    Read_UInt32_BE(height, "Height");
    // Both halves are read before the check, so the stored text is a complete pair such as
    // "1920x1080".
    if (Is_Element_Usable())
        Append_AcquisitionMetadata_Value(Current_Local_Tag, std::to_string(width) + 'x' + std::to_string(height));
}

void File_Mxf::Read_Acquisition_CameraProcess() {
    std::uint16_t value = 0;
    Read_UInt16_BE(value, "Value");
    if (!Is_Element_Usable()) return;
    const char* name = nullptr;
    switch (value) {
    case 0x0101:
        name = "F65 RAW Mode released in December 2011";
        break;
    case 0x0102:
        name = "F65 HD Mode released in April 2012";
        break;
    case 0x0103:
        name = "F65 RAW High Frame Rate Mode released in July 2012";
        break;
    default:
        break;
    }
    // A code without a name is kept as its hexadecimal digits, so unknown modes still form runs
    // and remain distinguishable.
    Append_AcquisitionMetadata_Value(Current_Local_Tag, name ? name : Hex_Digits(value));
}

void File_Mxf::Read_Acquisition_MonitoringCurve() {
    vosk::Unsigned128 label;
    Read_Uuid(label, "Value");
    if (Is_Element_Usable()) Append_AcquisitionMetadata_Value(Current_Local_Tag, Get_Acquisition_Gamma_Name(label));
}

void File_Mxf::Read_Acquisition_DistanceUnit() {
    std::uint8_t unit = 0;
    Read_UInt8(unit, "Value");
    if (!Is_Element_Usable()) return;
    // The numeric code is kept beside the text because Read_Acquisition_LensRecord needs it to
    // scale distances, while the finishing uses the stored text as the display unit.
    AcquisitionMetadata_LensUnit = unit;
    Append_AcquisitionMetadata_Value(Current_Local_Tag, unit == 0 ? "mm" : unit == 1 ? "in" : std::to_string(unit));
}

// One group of bits of the lens record: '0' and '1' are mark bits of that value, a letter followed by a width digit
// is a field (named in order by names). Answers the fields in order.
std::array<std::uint32_t, 4> File_Mxf::Read_Lens_Bits(const char* pattern, std::initializer_list<const char*> names) {
    // Fields that the pattern does not name stay 0, so a caller can index the result without
    // checking how many were read.
    std::array<std::uint32_t, 4> fields{};
    std::size_t field = 0;
    // Walks the pattern once, consuming bits in step with it. "01a6 01b6" reads two mark bits, a
    // six-bit field, two mark bits and another six-bit field: 16 bits in all. Spaces consume
    // nothing.
    for (const char* at = pattern; *at; ++at) {
        if (*at == '0') {
            Skip_MarkBit_0();
        } else if (*at == '1') {
            Skip_MarkBit_1();
        } else if (*at != ' ' && at[1] && field < fields.size() && field < names.size()) {
            std::uint8_t value = 0;
            // The width is a single digit and the value an 8-bit integer, so a field can be at
            // most eight bits wide; longer quantities are split and joined by the caller.
            Read_Bits_UInt8(static_cast<std::uint8_t>(at[1] - '0'), value, names.begin()[field]);
            fields[field++] = value;
            // Steps over the width digit. Without this the 1 in "m1" or "b1" would be taken for a
            // mark bit and every later field would be shifted.
            ++at;
        }
    }
    return fields;
}

void File_Mxf::Read_Acquisition_LensRecord() {
    // A record below the minimum is skipped whole and stores nothing, so it adds to none of the
    // lens runs.
    if (Getter_Bytes_Left() < Lens_Record_Minimum) {
        Skip_Bytes(Getter_Bytes_Left(), "Unknown");
        return;
    }
    const bool inches = AcquisitionMetadata_LensUnit == 1;
    const auto distance_text = [inches](std::uint32_t value) {
        // Inches come in tenths and other units as whole numbers: 125 gives "12.5" in inches and
        // "125" otherwise.
        return inches ? Fixed(value / 10.0, 1) : std::to_string(value);
    };
    const auto info = [this](const std::string& text) {
        if (Trace_Active) Trace_ElementInfo_Add_String(text);
    };
    // The texts are collected first and stored together at the end, so the lens runs gain either
    // one value each or none and keep equal frame totals.
    std::array<std::string, Mxf_Acquisition_Lens_Count> texts;

    Skip_CharCode1("Tag");
    Begin_BitReading();
    // A distance takes two 16-bit words, each with two six-bit fields. This lambda reads four
    // times in the record, and its calls have to stay in record order because the bit position
    // only moves forward.
    const auto distance = [&](const char* name) {
        Push_Element_Named(name);
        const auto high = Read_Lens_Bits("01a6 01b6", {"1", "2"});
        const auto low = Read_Lens_Bits("01a6 01b6", {"3", "4"});
        // Joins the four six-bit fields, highest first. Fields 0, 0, 15 and 40 give 15 * 64 + 40 =
        // 1000, which reads "1000" in millimetres and "100.0" in inches.
        const std::uint32_t value = high[0] << 18 | high[1] << 12 | low[0] << 6 | low[1];
        std::string text = value == Lens_Distance_Infinite ? std::string("Infinite") : distance_text(value);
        info(text);
        Pop_Element();
        return text;
    };
    texts[0] = distance("Focus Distance");

    Push_Element_Named("Aperture Value");
    const auto aperture = Read_Lens_Bits("01a6 01b6", {"1", "2"});
    // Twelve bits counting hundredths: fields 4 and 24 give 4 * 64 + 24 = 280, hence "2.80".
    texts[1] = Fixed((aperture[0] << 6 | aperture[1]) / 100.0, 2);
    info(texts[1]);
    Pop_Element();

    Push_Element_Named("Aperture Scale");
    const auto scale = Read_Lens_Bits("1a7 1b1 00c4", {"Integer 2", "Integer 1", "Fraction"});
    // The low seven bits come first in the word and the eighth bit after them, so the second field
    // is the one shifted. Fields 28, 0 and 3 give "T 2.80 + 3/10".
    texts[2] = "T " + Fixed((scale[1] << 7 | scale[0]) / 10.0, 2) + " + " + std::to_string(scale[2]) + "/10";
    info(texts[2]);
    Pop_Element();

    Push_Element_Named("Effective Focale Length");
    const auto focal = Read_Lens_Bits("0100a4 01b6", {"1", "2"});
    texts[3] = std::to_string(focal[0] << 6 | focal[1]);
    // The unit is shown in the trace only; the stored text stays bare because the finishing adds "
    // mm" itself.
    info(texts[3] + " mm");
    Pop_Element();

    texts[4] = distance("Hyperfocal Distance");
    texts[5] = distance("Near Focus Distance");
    texts[6] = distance("Far Focus Distance");

    Push_Element_Named("Horizontal Field of View");
    const auto field_of_view = Read_Lens_Bits("010a5 01b6", {"1", "2"});
    // Eleven bits counting tenths: fields 7 and 2 give 450, hence "45.0".
    texts[7] = Fixed((field_of_view[0] << 6 | field_of_view[1]) / 10.0, 1);
    info(texts[7]);
    Pop_Element();

    Push_Element_Named("Entrance Pupil Position");
    const auto pupil = Read_Lens_Bits("01m1 0a4 01b6", {"Minus", "1", "2"});
    // The position is stored as a sign bit and a ten-bit magnitude, not as two's complement, so
    // the sign is simply put in front of the text.
    texts[8] = (pupil[0] ? "-" : "") + distance_text(pupil[1] << 6 | pupil[2]);
    info(texts[8]);
    Pop_Element();

    Push_Element_Named("Normalized Zoom Value");
    const auto zoom = Read_Lens_Bits("0100a4 01b6", {"1", "2"});
    // Ten bits counting thousandths: fields 7 and 52 give 500, hence "0.500".
    texts[9] = Fixed((zoom[0] << 6 | zoom[1]) / 1000.0, 3);
    info(texts[9]);
    Pop_Element();
    // The patterns add up to 16 bits per word, so the fourteen words end on a byte boundary and
    // the byte reads below can go on from there.
    End_BitReading();

    Skip_CharCode1("S");
    Read_Bytes_AsString(Lens_Serial_Bytes, texts[10], "Lens Serial Number");
    // Extra bytes after the serial number are skipped except for the last two, so the termination
    // is read from the end of the record.
    if (Getter_Bytes_Left() > 2) Skip_Bytes(Getter_Bytes_Left() - 2, "Unknown");
    Skip_CharCode2("Termination");

    if (!Is_Element_Usable()) return;
    for (std::size_t i = 0; i < texts.size(); ++i)
        Append_AcquisitionMetadata_Lens_Value(i, texts[i]);
}

} // namespace orbicle
