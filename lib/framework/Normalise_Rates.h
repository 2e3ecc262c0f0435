// Standard frame rates and bit rates. Measured rates (frames over duration, bytes over time) come out a little
// off the figure the encoder used; a value inside a narrow window around a standard figure is brought back to
// it. The field fill applies these through File__Analyze::Round_FrameRate_To_Standard, Correct_Avc_BitRate and
// Round_Audio_BitRate_To_Standard (defined in Normalise_Rates.cpp); the lookups below are their tables.
#pragma once

#include "WideString.h"

#include <cstdint>

namespace orbicle {

// The AVC intra-profile bit rate whose window holds the value (56064000 or 113664000), or 0.
std::uint32_t Find_Avc_Intra_BitRate(std::uint32_t bit_rate);

// The standard bit rate of the audio format's coding family (MPEG audio, AC-3, AAC, PCM, ADPCM; chosen from the
// stream's "Format") whose window holds the value, or 0 when the format has no family or no window holds it.
std::uint32_t Find_Standard_Audio_BitRate(const vosk::WideString& format, std::uint32_t bit_rate);

// True for the formats whose parser tells whether the stream is variable (MPEG audio, AAC): a rate filled before
// the stream's "BitRate_Mode" is known is rounded at the stream's completion, never when the stream is variable.
bool Audio_Rate_Waits_For_Mode(const vosk::WideString& format);

} // namespace orbicle
