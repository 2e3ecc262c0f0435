// Names of the channel descriptions of QuickTime ("chan": channel labels, channel bitmaps, predefined layout tags)
// and of Auro-Cx audio: a positions text grouped by place ("Front: L C R, Side: L R, LFE") and a layout text, one
// short name per channel in channel order ("L R C LFE Ls Rs").
#pragma once

#include "parsers/shared/Chan_Layout_Tag_Names.h"

#include <cstdint>
#include <string>

namespace orbicle {

std::string Get_Chan_Label_Name(std::uint32_t label);
std::string Get_Chan_Bitmap_Positions(std::uint32_t bitmap);
// Bit n set: channel label n (below 64) present.
std::string Get_Chan_Label_Positions(std::uint64_t labels);
std::string Get_Auro_Channel_Positions(std::uint16_t layout);
std::string Get_Auro_Channel_Positions2(std::uint16_t layout);
// Null when the layout has no name.
const char* Get_Auro_Layout_Name(std::uint16_t layout);

} // namespace orbicle
