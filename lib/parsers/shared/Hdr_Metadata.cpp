// HDR metadata readers and texts: SMPTE ST 2086 mastering display, content light levels (CTA-861.3), SMPTE ST
// 2094-40 dynamic metadata (HDR10+), the ambient viewing environment (H.265 D.2.39) and the SMPTE ST 2084 PQ curve.
#include "parsers/shared/Hdr_Metadata.h"

#include "framework/Completion_Steps.h"
#include "framework/File__Analyze.h"
#include "parsers/shared/Colour_Names.h"

#include "Byte_Order.h"

#include <cmath>
#include <string_view>
#include <vector>

namespace orbicle {

namespace {

// SMPTE ST 2084 constants.
constexpr double Pq_M1 = 0.1593017578125;
constexpr double Pq_M2 = 78.84375;
// C1 equals C3 - C2 + 1, which makes the curve reach exactly 1 at 10000 cd/m2: (C1 + C2) / (1 +
// C3) = 19.6875 / 19.6875.
constexpr double Pq_C1 = 0.8359375;
constexpr double Pq_C2 = 18.8515625;
constexpr double Pq_C3 = 18.6875;
// Reciprocals of Pq_M1 and Pq_M2, written out as literals. A change to either exponent has to be
// made here too, or the two conversions stop being inverses.
constexpr double Pq_Inverse_M1 = 6.277394636015326;
constexpr double Pq_Inverse_M2 = 0.012683313515655966;

// Known primaries in standard units, tried in this order; the name is the H.273 colour_primaries name of the code.
struct Reference_Primaries {
    std::uint8_t Code;
    // x and y pairs in units of 0.00002, so a white of 15635, 16450 is 0.3127, 0.3290.
    std::uint16_t Green[2], Blue[2], Red[2], White[2];
};
// The rows for codes 11 and 12 differ only in their white point, so only the narrow white
// tolerance of the lookup tells them apart.
constexpr Reference_Primaries Known_Primaries[] = {
    {1, {15000, 30000}, {7500, 3000}, {32000, 16500}, {15635, 16450}},
    {9, {8500, 39850}, {6550, 2300}, {35400, 14600}, {15635, 16450}},
    {11, {13250, 34500}, {7500, 3000}, {34000, 16000}, {15700, 17550}},
    {12, {13250, 34500}, {7500, 3000}, {34000, 16000}, {15635, 16450}},
};

// Between the entries of the HDR format lists.
constexpr std::u16string_view Hdr_List_Separator = u" / ";

// [reference - below, reference + above)
bool Within(std::uint16_t value, std::uint16_t reference, int below, int above) {
    // The arithmetic is done in int, so a small reference minus its tolerance cannot wrap. With 2
    // and 3 around 15635 the accepted values are 15633 to 15637.
    return value >= reference - below && value < reference + above;
}

vosk::WideString Ascii(const char* text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

vosk::WideString Decimal(double value, std::uint8_t decimals) {
    vosk::WideString text;
    text.Format_Float64(value, decimals);
    return text;
}

// Ambient viewing white points in raw units of 0.00002.
struct White_Point {
    const char16_t* Name;
    // Compared with a tolerance of two units either way by Read_Ambient_Viewing_Record.
    int X, Y;
};
constexpr White_Point Ambient_White_Points[] = {{u"D65", 15635, 16450}, {u"D93", 14155, 14855}};

// The actual peak luminance table of ST 2094-40 (targeted system display or mastering display), led by its flag.
bool Read_Peak_Luminance_Table(File__Analyze& parser, const char* flag_name, const char* rows_name,
                               const char* columns_name, const char* value_name) {
    // The flag is peeked so that the trace element can be opened before the bit is consumed. Both
    // branches then consume that one bit.
    bool flag = false;
    parser.Peek_Bit_Flag(flag);
    if (!flag) {
        parser.Skip_Bit_Flag(flag_name);
        // The result tells whether the table is present, not whether it was read to its end; the
        // HDR10+ profile check refuses a table by its mere presence.
        return false;
    }
    parser.Push_Element_Named(flag_name);
    parser.Skip_Bit_Flag(flag_name);
    std::uint8_t rows = 0, columns = 0;
    parser.Read_Bits_UInt8(5, rows, rows_name);
    parser.Read_Bits_UInt8(5, columns, columns_name);
    // At most 31 x 31 values of 4 bits; a table cut short stops at the first missing value.
    for (unsigned i = 0; i < unsigned(rows) * columns && parser.Is_Element_Usable(); ++i)
        parser.Skip_Bits_UInt8(4, value_name);
    parser.Pop_Element();
    return true;
}

} // namespace

// Sorts the three points into colour roles, looks for a known set within tolerance and returns its
// name, or else writes out the coordinates. Values must already be in units of 0.00002; the
// luminance fields are not looked at.
vosk::WideString Get_Mastering_Display_Primaries_Name(const Mastering_Display_Values& values) {
    // Roles by position: blue has x and y below 0.35, red has x above y, green the rest. Without three distinct
    // roles the HEVC order (green, blue, red) is assumed.
    constexpr int None = -1;
    // Each holds the index (0 to 2) of the x and y pair that plays the role.
    int green = None, blue = None, red = None;
    for (int i = 0; i < 3; ++i) {
        const std::uint16_t x = values.primaries[2 * i], y = values.primaries[2 * i + 1];
        // 17500 is 0.35 in these units. A green of 8500, 39850 fails this test because of its y
        // and the next one because x is below y, so it falls through to green.
        if (x < 17500 && y < 17500)
            blue = i;
        else if (x > y)
            red = i;
        else
            green = i;
    }
    // Two points of the same role overwrite each other and leave another role unset, so this also
    // catches duplicates. All three roles are then reassigned, including those that were found.
    if (green == None || blue == None || red == None) {
        green = 0;
        blue = 1;
        red = 2;
    }
    const auto x_of = [&](int role) { return values.primaries[2 * role]; };
    const auto y_of = [&](int role) { return values.primaries[2 * role + 1]; };

    // The primaries may be off by about 0.0005, the white point by only about 0.00005. The first
    // matching row wins.
    for (const Reference_Primaries& row : Known_Primaries) {
        if (Within(x_of(green), row.Green[0], 25, 25) && Within(y_of(green), row.Green[1], 25, 25) &&
            Within(x_of(blue), row.Blue[0], 25, 25) && Within(y_of(blue), row.Blue[1], 25, 25) &&
            Within(x_of(red), row.Red[0], 25, 25) && Within(y_of(red), row.Red[1], 25, 25) &&
            Within(values.white_x, row.White[0], 2, 3) && Within(values.white_y, row.White[1], 2, 3))
            return Ascii(Get_Colour_Primaries_Name(row.Code));
    }

    // Six decimals hold every step of 0.00002 exactly: 13250 is written as 0.265000.
    const auto pair = [](const char16_t* label, std::uint16_t x, std::uint16_t y) {
        vosk::WideString text(label);
        text += Decimal(x / 50000.0, 6);
        text += u" y=";
        text += Decimal(y / 50000.0, 6);
        return text;
    };
    // Written in the order red, green, blue, whatever the order in which the points were stored.
    vosk::WideString text = pair(u"R: x=", x_of(red), y_of(red));
    text += pair(u", G: x=", x_of(green), y_of(green));
    text += pair(u", B: x=", x_of(blue), y_of(blue));
    text += pair(u", White point: x=", values.white_x, values.white_y);
    return text;
}

void File__Analyze::Format_Mastering_Display_Text(vosk::WideString& primaries_text, vosk::WideString& luminance_text,
                                                  Mastering_Display_Values& values, bool alternate_units) {
    // Filled primaries mean an earlier description was accepted, and neither text is touched
    // again.
    if (!primaries_text.empty()) return;

    bool complete = true;
    // Converts the caller's values in place, so they are in standard units afterwards. 0xFFFF
    // marks an unknown coordinate and is left as it is.
    const auto convert = [&](std::uint16_t& value) {
        // Alternate units are 1/65536, rescaled to 1/50000 with rounding: 20493 becomes 15635. The
        // largest input, 65534, times 50000 still fits 32 bits.
        if (value == 0xFFFF)
            complete = false;
        else if (alternate_units)
            value = static_cast<std::uint16_t>((std::uint32_t(value) * 50000 + 32768) >> 16);
    };
    for (std::uint16_t& value : values.primaries)
        convert(value);
    convert(values.white_x);
    convert(values.white_y);
    // One unknown coordinate suppresses the whole primaries text, but the luminance below is still
    // written. As the primaries then stay empty, a later call can replace that luminance.
    if (complete) primaries_text = Get_Mastering_Display_Primaries_Name(values);

    // The luminance text needs both ends of the range; one unknown value drops it entirely.
    if (values.max_luminance == 0xFFFFFFFFu || values.min_luminance == 0xFFFFFFFFu) return;
    // Alternate units are fixed point with 8 fraction bits for the maximum and 14 for the minimum;
    // standard units are 0.0001 cd/m2 for both.
    const double max_divisor = alternate_units ? 256 : 10000;
    const double min_divisor = alternate_units ? 16384 : 10000;
    const double max = values.max_luminance / max_divisor;
    const float max_single = static_cast<float>(values.max_luminance) / static_cast<float>(max_divisor);
    // A whole number that both precisions agree on is written without decimals; a fraction always keeps them.
    const bool whole = max == std::floor(max) && max == static_cast<double>(max_single);
    // In standard units a minimum of 50 and a maximum of 10000000 give "min: 0.0050 cd/m2, max:
    // 1000 cd/m2"; a maximum of 10005000 would be written as 1000.5000.
    luminance_text = u"min: ";
    luminance_text += Decimal(values.min_luminance / min_divisor, 4);
    luminance_text += u" cd/m2, max: ";
    luminance_text += Decimal(max, whole ? 0 : 4);
    luminance_text += u" cd/m2";
}

// Reads 24 bytes: three x and y pairs, the white point, then the maximum before the minimum
// luminance. All fields are read even when the texts are already filled, so the read position
// moves past the record either way.
void File__Analyze::Parse_Mastering_Display_Colour_Volume(vosk::WideString& primaries_text,
                                                          vosk::WideString& luminance_text, bool alternate_units) {
    Mastering_Display_Values values;
    for (int i = 0; i < 3; ++i) {
        Read_UInt16_BE(values.primaries[2 * i], "display_primaries_x");
        Read_UInt16_BE(values.primaries[2 * i + 1], "display_primaries_y");
    }
    Read_UInt16_BE(values.white_x, "white_point_x");
    Read_UInt16_BE(values.white_y, "white_point_y");
    Read_UInt32_BE(values.max_luminance, "max_display_mastering_luminance");
    Read_UInt32_BE(values.min_luminance, "min_display_mastering_luminance");
    // A record that was cut short leaves both texts unchanged instead of describing partly read
    // values.
    if (Is_Element_Usable() && primaries_text.empty())
        Format_Mastering_Display_Text(primaries_text, luminance_text, values, alternate_units);
}

// The divisor also selects the layout: 0 or 1 means two 16-bit values in whole cd/m2, anything
// larger means two 32-bit values in fractions of 1/divisor.
void File__Analyze::Parse_Content_Light_Level(vosk::WideString& maxcll_text, vosk::WideString& maxfall_text,
                                              std::uint32_t divisor) {
    if (divisor <= 1) {
        std::uint16_t maxcll = 0, maxfall = 0;
        Read_UInt16_BE(maxcll, "maximum_content_light_level");
        Read_UInt16_BE(maxfall, "maximum_frame_average_light_level");
        // Zero stands for no value, so it keeps whatever text the caller already has.
        if (maxcll) maxcll_text = vosk::Make_WideString_Int64u(maxcll);
        if (maxfall) maxfall_text = vosk::Make_WideString_Int64u(maxfall);
        return;
    }
    std::uint32_t maxcll = 0, maxfall = 0;
    Read_UInt32_BE(maxcll, "maximum_content_light_level");
    Read_UInt32_BE(maxfall, "maximum_frame_average_light_level");
    // Whole candelas per square metre, rounded, as the 16-bit values of the other carriers give them.
    const auto whole = [divisor](std::uint32_t value) { return (std::uint64_t{value} + divisor / 2) / divisor; };
    if (whole(maxcll)) maxcll_text = vosk::Make_WideString_Int64u(whole(maxcll));
    if (whole(maxfall)) maxfall_text = vosk::Make_WideString_Int64u(whole(maxfall));
}

// Walks the whole payload for the trace and judges at the end whether it fits the HDR10+ profiles.
// An unsupported version or unusable data leaves compatible as the caller set it, so the caller
// has to initialise it.
void File__Analyze::Parse_St2094_App4_Metadata(std::uint8_t& application_version, bool& compatible,
                                               bool& tone_mapping_flag) {
    Read_UInt8(application_version, "application_version");
    if (application_version > 1) return;

    Begin_BitReading();
    std::uint8_t num_windows = 0;
    Read_Bits_UInt8(2, num_windows, "num_windows");
    // Starts at 1 because the first window has no geometry in the payload. Each further window
    // takes 153 bits here, all of which must be consumed to keep the later fields aligned.
    for (std::uint8_t w = 1; w < num_windows; ++w) {
        Push_Element_Named("window");
        Skip_Bits_UInt16(16, "window_upper_left_corner_x");
        Skip_Bits_UInt16(16, "window_upper_left_corner_y");
        Skip_Bits_UInt16(16, "window_lower_right_corner_x");
        Skip_Bits_UInt16(16, "window_lower_right_corner_y");
        Skip_Bits_UInt16(16, "center_of_ellipse_x");
        Skip_Bits_UInt16(16, "center_of_ellipse_y");
        Skip_Bits_UInt8(8, "rotation_angle");
        Skip_Bits_UInt16(16, "semimajor_axis_internal_ellipse");
        Skip_Bits_UInt16(16, "semimajor_axis_external_ellipse");
        Skip_Bits_UInt16(16, "semiminor_axis_external_ellipse");
        Skip_Bit_Flag("overlap_process_option");
        Pop_Element();
    }
    std::uint32_t targeted_maximum_luminance = 0;
    Read_Bits_UInt32(27, targeted_maximum_luminance, "targeted_system_display_maximum_luminance");
    const bool targeted_peak = Read_Peak_Luminance_Table(*this, "targeted_system_display_actual_peak_luminance_flag",
                                                         "num_rows_targeted_system_display_actual_peak_luminance",
                                                         "num_cols_targeted_system_display_actual_peak_luminance",
                                                         "targeted_system_display_actual_peak_luminance");

    // Values of the last window.
    std::uint32_t maxscl[3] = {}, average_maxrgb = 0;
    // A 4-bit count reaches at most 15, which is the size of both arrays, so the loop below cannot
    // index past them.
    std::uint8_t percentile_count = 0;
    std::uint8_t percentages[15] = {};
    std::uint32_t percentiles[15] = {};
    std::uint16_t fraction_bright_pixels = 0;
    // Light values are 17 bits in steps of 0.1 cd/m2, so 10000 is shown as 1000.0 cd/m2. The trace
    // text must directly follow the read it belongs to.
    const auto read_light = [&](std::uint32_t& value, const char* name) {
        Read_Bits_UInt32(17, value, name);
        vosk::WideString info = Decimal(value / 10.0, 1);
        info += u" cd/m2";
        Trace_FieldInfo_Add_WideString(std::move(info));
    };
    // Every window overwrites the values of the one before. That is enough for the final check,
    // which accepts a single window only.
    for (std::uint8_t w = 0; w < num_windows; ++w) {
        Push_Element_Named("window");
        for (std::uint32_t& value : maxscl)
            read_light(value, "maxscl");
        read_light(average_maxrgb, "average_maxrgb");
        Read_Bits_UInt8(4, percentile_count, "num_distribution_maxrgb_percentiles");
        for (std::uint8_t i = 0; i < percentile_count; ++i) {
            Push_Element_Named("distribution_maxrgb");
            Read_Bits_UInt8(7, percentages[i], "distribution_maxrgb_percentages");
            Read_Bits_UInt32(17, percentiles[i], "distribution_maxrgb_percentiles");
            // Tested first so that the texts are not built when no trace is wanted.
            if (Trace_Active && Trace_Level >= 1) {
                Trace_ElementInfo_Add_WideString(vosk::Make_WideString_Int64u(percentages[i]));
                Trace_ElementInfo_Add_WideString(vosk::Make_WideString_Int64u(percentiles[i]));
            }
            Pop_Element();
        }
        Read_Bits_UInt16(10, fraction_bright_pixels, "fraction_bright_pixels");
        Pop_Element();
    }
    const bool mastering_peak = Read_Peak_Luminance_Table(
        *this, "mastering_display_actual_peak_luminance_flag", "num_rows_mastering_display_actual_peak_luminance",
        "num_cols_mastering_display_actual_peak_luminance", "mastering_display_actual_peak_luminance");

    // Keeps the count of the last window that had a curve, while tone_mapping_flag follows the
    // last window read. With no windows the caller's flag is left unchanged.
    std::uint8_t anchor_count = 0;
    for (std::uint8_t w = 0; w < num_windows; ++w) {
        Push_Element_Named("window");
        // Peeked for the same reason as in Read_Peak_Luminance_Table: the element opens before its
        // flag is consumed.
        Peek_Bit_Flag(tone_mapping_flag);
        if (tone_mapping_flag) {
            Push_Element_Named("tone_mapping_flag");
            Skip_Bit_Flag("tone_mapping_flag");
            Skip_Bits_UInt16(12, "knee_point_x");
            Skip_Bits_UInt16(12, "knee_point_y");
            Read_Bits_UInt8(4, anchor_count, "num_bezier_curve_anchors");
            for (std::uint8_t i = 0; i < anchor_count; ++i)
                Skip_Bits_UInt16(10, "bezier_curve_anchor");
            Pop_Element();
        } else {
            Skip_Bit_Flag("tone_mapping_flag");
        }
        Pop_Element();
    }
    bool saturation_mapping = false;
    Peek_Bit_Flag(saturation_mapping);
    if (saturation_mapping) {
        Push_Element_Named("color_saturation_mapping_flag");
        Skip_Bit_Flag("color_saturation_mapping_flag");
        std::uint8_t weight = 0;
        Read_Bits_UInt8(6, weight, "color_saturation_weight");
        // The 6-bit weight counts eighths, so three decimals are exact: 20 gives 2.500 and the
        // largest, 63, gives 7.875.
        Trace_FieldInfo_Add_WideString(Decimal(static_cast<float>(weight) / 8.0f, 3));
        Pop_Element();
    } else {
        Skip_Bit_Flag("color_saturation_mapping_flag");
    }
    // Bit reading is closed before the usability check, so the early return does not leave it
    // open.
    End_BitReading();

    if (!Is_Element_Usable()) return;
    // Within the HDR10+ profiles: one window without peak luminance tables, the nine standard percentiles, light
    // levels up to 10000 cd/m2, and either a tone-mapping curve of at most nine anchors or no targeted display.
    constexpr std::uint8_t Standard_Percentages[9] = {1, 5, 10, 25, 50, 75, 90, 95, 99};
    // In the 0.1 cd/m2 steps of the stream. The 17-bit fields reach 131071, so the limit can
    // really be exceeded.
    constexpr std::uint32_t Light_Limit = 100000;
    bool within = num_windows == 1 && !targeted_peak && !mastering_peak && percentile_count == 9 &&
                  fraction_bright_pixels == 0 && !saturation_mapping && average_maxrgb <= Light_Limit &&
                  (tone_mapping_flag ? anchor_count <= 9 : targeted_maximum_luminance == 0);
    for (std::uint32_t value : maxscl)
        within = within && value <= Light_Limit;
    // Stops at the first mismatch. Earlier tests already required exactly nine percentiles, so all
    // entries compared here were read from the stream.
    for (std::size_t i = 0; within && i < 9; ++i)
        within = percentages[i] == Standard_Percentages[i] && percentiles[i] <= Light_Limit;
    compatible = within;
}

// Reads an 8-byte record: illuminance in 0.0001 lux, then x and y in 0.00002. The outputs are
// assigned only after the checks, so a false result leaves the caller's values unchanged.
bool File__Analyze::Read_Ambient_Viewing_Record(double& illuminance, vosk::WideString& illuminance_text,
                                                vosk::WideString& chromaticity_text) {
    std::uint32_t raw_illuminance = 0;
    Read_UInt32_BE(raw_illuminance, "ambient_illuminance");
    const double lux = raw_illuminance * 0.0001;
    vosk::WideString lux_text = Decimal(lux, 4);
    lux_text += u" lux";
    Trace_FieldInfo_Add_WideString(lux_text);
    std::uint16_t x = 0, y = 0;
    Read_UInt16_BE(x, "ambient_light_x");
    const vosk::WideString x_text = Decimal(x * 0.00002, 5);
    Trace_FieldInfo_Add_WideString(x_text);
    Read_UInt16_BE(y, "ambient_light_y");
    const vosk::WideString y_text = Decimal(y * 0.00002, 5);
    Trace_FieldInfo_Add_WideString(y_text);
    // The record has to fill its element exactly; bytes left over are reported as a wrong size,
    // and the next check decides whether the values are used.
    if (Is_Element_Usable() && Element_Read_Offset != Element_Data_Size) Mark_Data_Untrusted("Size is wrong");
    if (!Is_Element_Usable()) return false;

    illuminance = lux;
    illuminance_text = lux_text;
    chromaticity_text.clear();
    // Differences of up to two raw units count as the named white, so x from 15633 to 15637 can
    // match D65.
    for (const White_Point& white : Ambient_White_Points)
        if (std::abs(x - white.X) < 3 && std::abs(y - white.Y) < 3) {
            chromaticity_text = white.Name;
            break;
        }
    // Without a named white the coordinates are given, for example "x=0.34000, y=0.35000" for
    // 17000 and 17500.
    if (chromaticity_text.empty()) {
        chromaticity_text = u"x=";
        chromaticity_text += x_text;
        chromaticity_text += u", y=";
        chromaticity_text += y_text;
    }
    vosk::WideString info = lux_text;
    info += u", ";
    info += chromaticity_text;
    Trace_ElementInfo_Add_WideString(std::move(info));
    return true;
}

// Encodes cd/m2 as a 12-bit PQ code from 0 to 4095; 100 cd/m2 gives 2081 and 1000 gives 3079.
std::uint16_t Convert_Luminance_To_Pq12(double luminance) {
    // Written as a negated comparison so that a NaN also ends here, along with zero and negative
    // input.
    if (!(luminance > 0)) return 0;
    if (luminance >= 10000) return 4095;
    const double y = std::pow(luminance / 10000, Pq_M1);
    const double v = std::pow((Pq_C1 + Pq_C2 * y) / (1 + Pq_C3 * y), Pq_M2);
    return static_cast<std::uint16_t>(vosk::Round_Float64_To_Int64(v * 4095, true));
}

// Decodes a 12-bit PQ code and then picks the shortest decimal number that still encodes to it, so
// the result reads as a round figure. Unless exact is set, a figure one code away is accepted as
// well.
double Convert_Pq12_To_Luminance(std::uint16_t code, bool exact) {
    if (code == 0) return 0;
    const double e = std::pow(code / 4095.0, Pq_Inverse_M2);
    // The clamp keeps a negative base out of the power for very low codes. For codes up to 4095
    // the divisor stays at 0.1640625 or more.
    const double luminance = 10000 * std::pow(std::max(e - Pq_C1, 0.0) / (Pq_C2 - Pq_C3 * e), Pq_Inverse_M1);
    // Also protects the logarithm below, which needs a positive value.
    if (!(luminance > 0)) return 0;
    const double exponent = std::floor(std::log10(luminance));
    const std::int64_t tolerance = exact ? 0 : 1;
    // Tries one to six significant digits. Code 3079 decodes to slightly more than 1000; one digit
    // rounds it to 1000, which encodes to 3079 again and is returned.
    for (int digits = 1; digits <= 6; ++digits) {
        const double factor = std::pow(10.0, digits - 1 - exponent);
        const double rounded = std::round(factor * luminance) / factor;
        // Repeats the formula of Convert_Luminance_To_Pq12; the two must stay the same for the
        // round trip to mean anything.
        const double y = std::pow(rounded / 10000, Pq_M1);
        const std::int64_t back =
            vosk::Round_Float64_To_Int64(4095 * std::pow((Pq_C1 + Pq_C2 * y) / (1 + Pq_C3 * y), Pq_M2), true);
        if (back >= code - tolerance && back <= code + tolerance) return rounded;
    }
    // Six digits were not enough to return to the code, so the unrounded value is given.
    return luminance;
}

vosk::WideString Format_Luminance_Value(double value) {
    // Whole numbers leave here, since stripping the zeros of 1000.0000 would end in a bare decimal
    // point.
    if (value == std::floor(value)) return Decimal(value, 0);
    vosk::WideString text = Decimal(value, 4);
    // Four decimals without the trailing zeros: 1000.5000 becomes 1000.5.
    while (!text.empty() && text.back() == u'0')
        text.pop_back();
    return text;
}

// The minimum keeps its four decimals while the maximum is shortened: 0.005 and 1000.5 give "min:
// 0.0050 cd/m2, max: 1000.5 cd/m2".
vosk::WideString Build_Mastering_Luminance_Text(double min, double max) {
    vosk::WideString text(u"min: ");
    text += Decimal(min, 4);
    text += u" cd/m2, max: ";
    text += Format_Luminance_Value(max);
    text += u" cd/m2";
    return text;
}

// Explicit coordinates take precedence over the index, which is not looked at when they are
// present.
vosk::WideString Build_DolbyVision_Primaries_Text(const DolbyVision_Source_Primaries& block) {
    if (block.has_explicit_primaries) {
        // 0 to 32767 rescaled to steps of 0.00002.
        std::uint16_t scaled[8];
        for (std::size_t i = 0; i < 8; ++i) {
            // Negative coordinates become 0. The top value 32767 maps to exactly 50000 and its
            // product still fits 32 bits; 10246 maps to 15635, the x of D65.
            const std::int32_t value = block.values[i] < 0 ? 0 : block.values[i];
            scaled[i] = static_cast<std::uint16_t>((value * 50000 + 16383) / 32767);
        }
        // Only the coordinates are set, as the naming function does not use the luminance fields.
        Mastering_Display_Values values;
        for (std::size_t i = 0; i < 6; ++i)
            values.primaries[i] = scaled[i];
        values.white_x = scaled[6];
        values.white_y = scaled[7];
        return Get_Mastering_Display_Primaries_Name(values);
    }
    // Index 0 to 5 name the H.273 colour primaries 12, 1, 9, 6, 5 and 11.
    constexpr std::uint8_t Index_Codes[] = {12, 1, 9, 6, 5, 11};
    const std::uint8_t index = block.source_primary_index;
    // The bound matches the length of Index_Codes; the two have to change together.
    if (index < 6) return Ascii(Get_Colour_Primaries_Name(Index_Codes[index]));
    switch (index) {
    case 6:
        return u"ACES";
    case 7:
        return u"S-Gamut";
    case 8:
        return u"S-Gamut3.Cine";
    default:
        break;
    }
    // An index without a name is still reported, for example as "Index 9".
    vosk::WideString text(u"Index ");
    text += vosk::Make_WideString_Int64u(index);
    return text;
}

// Appends to the text rather than replacing it: the four-letter code of a listed profile, or the
// profile number, such as 11, for one that is not listed.
void Append_DolbyVision_Codec_Prefix(vosk::WideString& text, std::uint8_t profile) {
    const char16_t* name = nullptr;
    switch (profile) {
    case 0:
    case 1:
    case 9:
        name = u"dvav";
        break;
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
        name = u"dvhe";
        break;
    case 10:
        name = u"dav1";
        break;
    case 20:
        name = u"dvh1";
        break;
    case 32:
        name = u"davc";
        break;
    case 34:
        name = u"dvh8";
        break;
    default:
        break;
    }
    if (name) {
        text += name;
        return;
    }
    if (profile < 10) text += u'0';
    text += vosk::Make_WideString_Int64u(profile);
}

// Keeps HDR_Format and its companion fields as parallel lists in which the same position describes
// the same format. Repeated calls for one format add to its entry instead of creating another.
void Fill_Hdr_Format_Entry(File__Analyze& parser, StreamKind kind, std::uint64_t position,
                           const vosk::WideString& format,
                           std::initializer_list<std::pair<const char*, vosk::WideString>> companions) {
    const auto items_of = [&](const char* name) {
        return completion::Split_Items(parser.Query_Field_By_Name_Ref(kind, position, name), Hdr_List_Separator);
    };
    const auto write = [&](const char* name, const std::vector<vosk::WideString>& items) {
        parser.Fill_Field_By_Name(kind, position, name, completion::Join_Items(items, Hdr_List_Separator), true);
    };

    std::vector<vosk::WideString> formats = items_of("HDR_Format");
    std::size_t entry = 0;
    // The first equal entry is reused; otherwise entry ends at the list's size, which is the
    // position the appended format takes.
    while (entry < formats.size() && formats[entry] != format)
        ++entry;
    if (entry == formats.size()) {
        formats.push_back(format);
        write("HDR_Format", formats);
    }
    for (const auto& [name, value] : companions) {
        if (value.empty()) continue;
        std::vector<vosk::WideString> items = items_of(name);
        // Padding with empty items keeps the lists aligned: for entry 1, a companion list with
        // fewer than two items grows to two, and the value lands in the second.
        if (items.size() <= entry) items.resize(entry + 1);
        // The first value given for an entry stays; later calls only fill gaps.
        if (!items[entry].empty()) continue;
        items[entry] = value;
        write(name, items);
    }
}

} // namespace orbicle
