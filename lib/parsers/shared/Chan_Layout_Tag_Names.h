// Names of the predefined channel layout tags of Core Audio ("chan" boxes of QuickTime, CAF channel layouts): the
// positions text and the layout text of a layout number (the upper 16 bits of a layout tag). Defined with the other
// QuickTime channel names (container/mpeg4/Mpeg4_Channel_Names.cpp); declared here for every family that reads them.
#pragma once

#include <cstdint>

namespace orbicle {

// Empty texts outside the table.
const char* Get_Chan_Layout_Tag_Positions(std::uint16_t layout);
const char* Get_Chan_Layout_Tag_Layout(std::uint16_t layout);

} // namespace orbicle
