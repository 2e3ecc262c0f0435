// Values and texts of Dolby ED2 object audio metadata and mini mix-graphs: the position tables, polar positions and
// their speaker-style labels, target device configurations, bed channel counts.
#pragma once

#include <cstdint>
#include <string>

namespace orbicle {

// Position of a pos3d_x_bits or pos3d_y_bits index (0-63) in 1/32768; 0 out of range.
std::uint16_t Get_Ed2_Xy_Position(std::uint8_t index);
// Signed z position in 1/32768 of a z sign and a pos3d_z_bits index (0-15).
std::int32_t Ed2_Z_Position_Value(std::uint8_t z_sign, std::uint8_t z_index);
// Azimuth (front 0, right positive, back -180) and elevation in whole degrees of x, y (0-32768) and z (1/32768).
void Ed2_Position_To_Polar(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t& azimuth,
                           std::int32_t& elevation);
// "M_R030", "U030_R045", "T_000" ...: the plane letter and elevation, then the side and azimuth.
std::string Build_Ed2_Position_Label(std::int32_t azimuth, std::int32_t elevation);
// "Stereo", "Surround", "Immersive" of bits 0 to 2 joined with " / "; empty for 0.
std::string Build_Ed2_Device_Config_Text(std::uint32_t mask);
// Channels of a 17-bit bed channel mask (its set bits 0 to 16).
std::uint8_t Count_Bed_Channels(std::uint32_t mask);

} // namespace orbicle
