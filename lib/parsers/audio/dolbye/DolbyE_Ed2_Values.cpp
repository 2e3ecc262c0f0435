// Values and texts of Dolby ED2 positions and device configurations (ETSI TS 103 420 positions, in 1/32768 of the
// room's extent).
#include "parsers/audio/dolbye/DolbyE_Ed2_Values.h"

#include "parsers/audio/dolbye/DolbyE_Programs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace orbicle {

namespace {

// Turns coded x, y and z indexes of an object position into 1/32768 units, those into azimuth and
// elevation in degrees, and the angles into a short label. Two more functions read bit masks, into
// joined names and into a channel count. No function keeps state, so the only order is feeding one
// result into the next.
constexpr float Pi = 3.14159265359F;

std::uint16_t Z_Table(std::uint8_t index) {
    return static_cast<std::uint16_t>(std::min(32767L, std::lround(index * 32768.0 / 15)));
}

} // namespace

std::uint16_t Get_Ed2_Xy_Position(std::uint8_t index) {
    if (index > 63) return 0;
    if (index == 63) return 32767;
    // Index 31 gives 16384, the exact centre; index 62 comes to 32768 and is capped at 32767, the
    // value index 63 also has.
    return static_cast<std::uint16_t>(std::min(32767L, std::lround(index * 32768.0 / 62)));
}

std::int32_t Ed2_Z_Position_Value(std::uint8_t z_sign, std::uint8_t z_index) {
    z_index &= 15;
    if (z_index == 15) return z_sign ? 32767 : -32768;
    return z_sign ? Z_Table(z_index) : -static_cast<std::int32_t>(Z_Table(z_index));
}

void Ed2_Position_To_Polar(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t& azimuth,
                           std::int32_t& elevation) {
    const float X = static_cast<float>(2 * x - 32768) / 32768;
    const float Y = static_cast<float>(2 * y - 32768) / 32768;
    const float Z = static_cast<float>(z) / 32768;
    // With x and y both centred there is no direction to compute, and with z also 0 the division
    // by r below would be 0 by 0.
    if (X == 0 && Y == 0) {
        azimuth = 0;
        elevation = Z > 0 ? 90 : Z < 0 ? -90 : 0;
        return;
    }
    const float a = std::atan2(Y, X) * 180 / Pi;
    const auto m = static_cast<std::int32_t>(std::round(a / 5) * 5);
    const float r = std::sqrt(X * X + Y * Y + Z * Z);
    elevation = 90 - static_cast<std::int32_t>(std::round(std::acos(Z / r) * 180 / Pi));
    // Moves the zero of atan2 from the right wall to the front: x 32768, y 0 gives -45, then
    // azimuth 45; x 16384, y 32768 gives 90, then -180.
    azimuth = m < 90 ? m + 90 : m - 270;
}

std::string Build_Ed2_Position_Label(std::int32_t azimuth, std::int32_t elevation) {
    std::string label;
    if (elevation == -90)
        label = "X";
    else if (elevation == 0)
        label = "M";
    else if (elevation == 90)
        label = "T";
    else if (elevation > 0)
        label = "U" + Make_Three_Digit_Text(elevation);
    else
        label = "B" + Make_Three_Digit_Text(-elevation);
    label += '_';
    if (azimuth < 0)
        label += 'L';
    else if (azimuth > 0 && azimuth != 180)
        label += 'R';
    return label + Make_Three_Digit_Text(std::abs(azimuth));
}

std::string Build_Ed2_Device_Config_Text(std::uint32_t mask) {
    static const char* const Names[3] = {"Stereo", "Surround", "Immersive"};
    std::string text;
    for (unsigned bit = 0; bit < 3; ++bit) {
        // Mask 5 gives "Stereo / Immersive"; bits above 2 are ignored.
        if (!(mask & (1u << bit))) continue;
        if (!text.empty()) text += " / ";
        text += Names[bit];
    }
    return text;
}

std::uint8_t Count_Bed_Channels(std::uint32_t mask) {
    std::uint8_t count = 0;
    for (unsigned bit = 0; bit < 17; ++bit)
        if (mask & (1u << bit)) ++count;
    return count;
}

} // namespace orbicle
