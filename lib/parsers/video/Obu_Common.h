// What the parsers of the AV1 family (AV1, AV2, APV) share: the HDR table their metadata readers write into, with
// its merge into the Video fields at the end, and the frame-count target set when the input opens.
#pragma once

#include "WideString.h"

#include <array>
#include <cstdint>
#include <map>

namespace orbicle {

class File__Analyze;

// Video field row (Field_Rows) to one text per HDR format: slot 0 SMPTE ST 2094-40 application 4 (HDR10+), slot 1
// SMPTE ST 2086. A reader writes a slot only while it is empty.
using Hdr_Field_Table = std::map<std::uint32_t, std::array<vosk::WideString, 2>>;

constexpr std::size_t Hdr_Slot_St2094_App4 = 0;
constexpr std::size_t Hdr_Slot_St2086 = 1;

// The slot of the named Video field, created empty when missing.
vosk::WideString& Hdr_Slot(Hdr_Field_Table& table, const char* field_name, std::size_t slot);

// Fills Video stream 0 from the table: by default only the first format present is shown in the "HDR_Format"
// fields, with "legacystreamdisplay" on all of them joined by " / "; the mastering display fields give the value
// the present formats agree on. The table is emptied.
void Merge_Hdr_Table(File__Analyze& parser, Hdr_Field_Table& table);

// When the target is 0: 1 for a sub-parser, 2 for a top-level parser.
void Set_Obu_Frame_Target(const File__Analyze& parser, std::uint64_t& frame_target);

} // namespace orbicle
