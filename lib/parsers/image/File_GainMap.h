// File_GainMap: the gain-map metadata of ISO 21496-1 (the parameters that turn a base image and a gain-map image into
// an image for another HDR headroom), read from one whole block. Fills the "GainMap_..." fields of one stream and,
// for a creator that hands in a record, the same values as floating-point numbers.
#pragma once

#include "framework/File__Analyze.h"

#include "WideString.h"

#include <cstdint>

namespace orbicle {

// The values of one metadata block; a per-channel array holds channels 0, 1 and 2.
struct GainMap_metadata {
    std::uint16_t minimum_version = 0;
    std::uint16_t writer_version = 0;
    std::uint8_t is_multichannel = 0;
    std::uint8_t use_base_colour_space = 0;
    float base_hdr_headroom = 0;
    float alternate_hdr_headroom = 0;
    float gain_map_min[3] = {};
    float gain_map_max[3] = {};
    float gamma[3] = {};
    float base_offset[3] = {};
    float alternate_offset[3] = {};
};

class File_GainMap : public File__Analyze {
public:
    File_GainMap();

    void Read_Element_Payload() override;

    GainMap_metadata* Metadata_Record = nullptr; // where the values go for the creator (not owned); null: none
    bool Has_Version_Byte = false;               // the block begins with a version byte that must be 0
    StreamKind Stream_Kind = StreamKind::Image;  // kind of the stream the parser creates and fills
};

// numerator / denominator with six decimals at most, trailing zeros dropped; empty for a denominator of 0.
vosk::WideString Format_Fraction(std::int64_t numerator, std::uint32_t denominator);
// The channels' fractions joined by " / ": numerators read as signed or as unsigned 32-bit values.
vosk::WideString Format_Fraction_List_Signed(const std::uint32_t* numerators, const std::uint32_t* denominators,
                                             std::size_t count);
vosk::WideString Format_Fraction_List_Unsigned(const std::uint32_t* numerators, const std::uint32_t* denominators,
                                               std::size_t count);

} // namespace orbicle
