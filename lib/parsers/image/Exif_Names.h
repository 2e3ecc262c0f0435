// The vocabulary of the Exif/TIFF directory reader: directory kinds and their tag names, data-type names and sizes,
// and the texts that explain values in the trace and in fields.
#pragma once

#include "WideString.h"

#include <cstdint>
#include <string>

namespace orbicle {

// The directory kinds of an Exif/TIFF block (index into the directory table).
enum Exif_Directory_Kind : std::uint8_t {
    Exif_Kind_Ifd0 = 0,
    Exif_Kind_Sub_Ifd = 1,
    Exif_Kind_Sub_Ifd_2 = 2,
    Exif_Kind_Sub_Ifd_3 = 3,
    Exif_Kind_Ifd2 = 4,
    Exif_Kind_Ifd1 = 5,
    Exif_Kind_Exif = 6,
    Exif_Kind_Gps = 7,
    Exif_Kind_Interoperability = 8,
    Exif_Kind_Apple = 9,
    Exif_Kind_Nikon = 10,
    Exif_Kind_Nikon_Preview = 11,
    Exif_Kind_Sony = 12,
    Exif_Kind_Canon = 13,
    Exif_Kind_Mpf = 14,
    Exif_Kind_Thumbnail = 15,
    Exif_Kind_Nikon_Preview_Image = 16,
    Exif_Kind_Page = 17,  // a directory after IFD0 in the next-directory chain of a TIFF file
    Exif_Kind_None = 255, // a pointer that is read but not followed
};

// Name of a directory kind; empty for the image kinds and unknown kinds.
const char16_t* Get_Exif_Directory_Name(std::uint8_t kind);
// Name of a tag in the kind's table (first matching row), else the tag as 4 upper-case hexadecimal digits.
vosk::WideString Get_Exif_Tag_Name(std::uint8_t kind, std::uint16_t tag);
// Size of one component of a data type (0 for unknown types).
std::uint8_t Get_Exif_Type_Size(std::uint16_t type);
// Name of a data type in the trace; empty for unknown types.
const char* Get_Exif_Type_Name(std::uint16_t type);
// Decimals used to write numerator / denominator (magnitudes).
std::uint8_t Get_Rational_Decimals(std::uint64_t numerator, std::uint64_t denominator);

// Value texts (empty when the value has none).
const char* Get_Exif_Exposure_Program_Name(std::uint32_t value);
std::string Build_Exif_Flash_Text(std::uint32_t value);
const char* Get_Exif_Level_Name(std::uint32_t value);
const char* Get_Exif_Sony_Quality_Name(std::uint32_t value);
const char* Get_Exif_Sony_White_Balance_Name(std::uint32_t value);
// Name of a TIFF Compression code; empty for unknown codes.
const char* Get_Tiff_Compression_Name(std::uint32_t code);
// The trace-only text of a numeric value of a tag in a directory kind (empty when none).
std::string Get_Exif_Value_Trace_Text(std::uint8_t kind, std::uint16_t tag, std::uint32_t value);

} // namespace orbicle
