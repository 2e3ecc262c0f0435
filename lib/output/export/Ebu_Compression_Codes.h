// The EBU's audio and video compression classification schemes: the term of a stream's coding, reduced from its
// format, version, profile and codec fields, for the EBUCore and FIMS exports.
#pragma once

#include "WideString.h"

#include <cstdint>
#include <string>

namespace orbicle {

class Orbicle_Internal;

// X * 10000 + Y * 100 + Z for the scheme term X.Y.Z; 0: no term.
using Ebu_Compression_Code = std::uint32_t;

// The schemes' documents, which a term link names followed by "#" and the code text.
inline constexpr char Ebu_Audio_Compression_Scheme[] = "http://www.ebu.ch/metadata/cs/ebu_AudioCompressionCodeCS.xml";
inline constexpr char Ebu_Video_Compression_Scheme[] = "http://www.ebu.ch/metadata/cs/ebu_VideoCompressionCodeCS.xml";

Ebu_Compression_Code Get_Ebu_Audio_Compression_Code(Orbicle_Internal& analysis, std::uint64_t audio_stream);
// "AC3", "MPEG-1 Audio Layer II" ...; the stream's "Format" for a code of another family (PCM, none).
vosk::WideString Get_Ebu_Audio_Compression_Name(Ebu_Compression_Code code, Orbicle_Internal& analysis,
                                                std::uint64_t audio_stream);
Ebu_Compression_Code Get_Ebu_Video_Compression_Code(Orbicle_Internal& analysis, std::uint64_t video_stream);

// The term as a link writes it: 40200 is "4.2", 50000 "5", 20202 "2.2.2", 30001 "3.0.1".
std::string Ebu_Compression_Code_Text(Ebu_Compression_Code code);

} // namespace orbicle
