// Names of the stereo layouts that Matroska's StereoMode element numbers, shared by the parsers that describe
// multi-view video with them (Matroska, spherical-video metadata).
#pragma once

#include <cstdint>

namespace orbicle {

// A StereoMode value's name; empty for an unknown value.
const char* Get_StereoMode_Name(std::uint64_t value);

} // namespace orbicle
