// HDR metadata shared by the video parsers and the containers: mastering display colour volume (SMPTE ST 2086)
// and content light levels, their texts, the PQ curve of SMPTE ST 2084 at 12 bits, and the value texts of the
// Dolby Vision summary. The readers themselves are members of File__Analyze (Hdr_Metadata.cpp):
// Parse_Mastering_Display_Colour_Volume, Parse_Content_Light_Level, Format_Mastering_Display_Text,
// Parse_St2094_App4_Metadata and Read_Ambient_Viewing_Record.
#pragma once

#include "config/Stream_Kind.h"

#include "WideString.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <utility>

namespace orbicle {

class File__Analyze;

// Standard units: chromaticities in steps of 0.00002, luminances in steps of 0.0001 cd/m2. Alternate (AV1) units:
// chromaticities in steps of 1/65536, maximum luminance in steps of 1/256 and minimum in steps of 1/16384 cd/m2.
// A chromaticity of 0xFFFF and a luminance of 0xFFFFFFFF are absent values.
struct Mastering_Display_Values {
    std::array<std::uint16_t, 6> primaries = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}; // x, y of three
    std::uint16_t white_x = 0xFFFF;
    std::uint16_t white_y = 0xFFFF;
    std::uint32_t min_luminance = 0xFFFFFFFFu;
    std::uint32_t max_luminance = 0xFFFFFFFFu;
};

// The name of a known primaries set ("BT.709", "BT.2020", "DCI P3", "Display P3"), whatever the order of the three
// primaries, else the values as 'R: x=… y=…, G: …, B: …, White point: x=… y=…'. Standard units.
vosk::WideString Get_Mastering_Display_Primaries_Name(const Mastering_Display_Values& values);

// SMPTE ST 2084 inverse EOTF scaled to 12 bits: 0 up to 0 cd/m2, 4095 from 10000 cd/m2 up.
std::uint16_t Convert_Luminance_To_Pq12(double luminance);
// The luminance of a 12-bit PQ code with as few significant digits as convert back to the code (exact) or to a
// code one step away (not exact).
double Convert_Pq12_To_Luminance(std::uint16_t code, bool exact);
// A whole number without decimals, else 4 decimals without the trailing zeros.
vosk::WideString Format_Luminance_Value(double value);
// 'min: 0.0050 cd/m2, max: 1000 cd/m2'.
vosk::WideString Build_Mastering_Luminance_Text(double min, double max);

// A level-9 source primaries block of Dolby Vision metadata; values in steps of 1/32767, zero when absent.
struct DolbyVision_Source_Primaries {
    std::uint8_t source_primary_index = 0;
    bool has_explicit_primaries = false;
    std::array<std::int16_t, 8> values = {}; // red x, red y, green x, green y, blue x, blue y, white x, white y
    bool operator==(const DolbyVision_Source_Primaries&) const = default;
};
vosk::WideString Build_DolbyVision_Primaries_Text(const DolbyVision_Source_Primaries& block);
// One HDR format ("SMPTE ST 2086", "Dolby Vision" ...) added to the "HDR_Format" list of a stream of the parser,
// with its companion texts ("HDR_Format_Version" ...) at that entry's position of their lists, whatever the other
// entries came with: empty items stand for the values the earlier entries lack. A format already listed gets the
// companions it lacks; an empty text leaves its list as it is.
void Fill_Hdr_Format_Entry(File__Analyze& parser, StreamKind kind, std::uint64_t position,
                           const vosk::WideString& format,
                           std::initializer_list<std::pair<const char*, vosk::WideString>> companions);

// Appends the sample-entry name of a Dolby Vision profile ("dvhe", "dav1" ...), else the profile in two digits.
void Append_DolbyVision_Codec_Prefix(vosk::WideString& text, std::uint8_t profile);

} // namespace orbicle
