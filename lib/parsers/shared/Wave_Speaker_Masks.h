// The speaker mask of WAVE_FORMAT_EXTENSIBLE (dwChannelMask), shared by the WAVE family and the containers that
// carry its format records (Matroska's A_MS/ACM).
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>
#include <string>

namespace orbicle {

// The texts of a WAVE_FORMAT_EXTENSIBLE speaker mask (UTF-8): "Front: L C R, Side: L R, Back: L C R, LFE",
// "3/2/0.1" and "FL FR FC LFE ...".
std::string Build_ChannelPositions_FromMask(std::uint32_t mask);
std::string Build_ChannelPositions2_FromMask(std::uint32_t mask);
std::string Build_ChannelLayout_FromMask(std::uint32_t mask);
// Fills the three texts of a mask into an Audio stream; a mask of 0 maps the channels to no position and fills
// nothing.
void Fill_Speaker_Mask_Fields(File__Analyze& parser, std::uint64_t position, std::uint32_t mask);

} // namespace orbicle
