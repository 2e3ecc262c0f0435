// What the tracker module parsers share: the song header is read on the first buffer that holds it whole, tables
// included; a file that ends inside the tables is described from the fixed part, with the truncation reported.
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>
#include <string>

namespace orbicle {

enum class Tracker_Header_State : std::uint8_t { Wait, Reject, Truncated, Complete };

// fixed: bytes of the fixed part; tables: bytes of the tables after it (known once the fixed part is held).
Tracker_Header_State Check_Tracker_Header(const File__Analyze& parser, std::uint64_t fixed, std::uint64_t tables);

// "major.hn ln": a decimal number, ".", then the high and low nibbles of a byte in decimal ("2.14" for 2 and 0x14).
std::string Tracker_Version_Text(std::uint64_t major, std::uint8_t minor);

} // namespace orbicle
