// The long profile-and-level name of a video stream's coding for the EBUCore, FIMS and MPEG-7 exports, from the numeric
// code they reduce the stream's format and profile fields to: family * 10000 + profile * 100 + level.
#pragma once

#include "WideString.h"

#include <cstdint>

namespace orbicle {

class Orbicle_Internal;

vosk::WideString Describe_Mpeg_Video_Profile(std::uint32_t code, Orbicle_Internal& analysis,
                                             std::uint64_t video_stream);

} // namespace orbicle
