// The exact fraction of a frame rate that a stream gives in ticks (a time scale over the ticks of one frame).
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>

namespace orbicle {

// "FrameRate_Num" and "FrameRate_Den" (replacing) = numerator / denominator reduced to lowest terms; nothing when
// either term is 0. The caller fills "FrameRate" itself, in the precision its format computes it.
void Fill_Frame_Rate_Fraction(File__Analyze& parser, StreamKind kind, std::uint64_t position, std::uint64_t numerator,
                              std::uint64_t denominator);

} // namespace orbicle
