// File__UnCompressedSize_Helper: the second mix-in of the lossless audio file parsers, beside File__Tags_Helper:
// the duration and the decoded size of the audio, from which the conclusion reports how much the file compresses
// it. The two conclusions below are the common bodies of the hosts' Conclude_Streams.
#pragma once

#include "framework/File__Analyze.h"
#include "framework/File__Tags_Helper.h"

#include <cstdint>

namespace orbicle {

class File__UnCompressedSize_Helper {
public:
    std::uint64_t Stream_Duration_Ms = 0; // 0: unknown
    std::uint64_t Uncompressed_Bytes = 0; // bytes of the decoded PCM; 0: unknown
};

// Audio "StreamSize" and "Compression_Ratio" from the file size less the tags, then the tags' stream sizes.
void Conclude_Compression_Ratio(File__Analyze& host, File__Tags_Helper& tags,
                                const File__UnCompressedSize_Helper& sizes);
// The APE form: "Compression_Ratio", "BitRate" over the duration (0 for a duration of 0), then the tags' stream
// sizes, which fill Audio "StreamSize".
void Conclude_Ape_Compression(File__Analyze& host, File__Tags_Helper& tags, const File__UnCompressedSize_Helper& sizes);

} // namespace orbicle
