// The byte ranges of a DASH Representation that is one file (ISO/IEC 23009-1, 5.3.9): the "range" and "mediaRange"
// of its SegmentList, and the part of the file that a Period takes of a SegmentBase, from the file's segment index.
#pragma once

#include "config/Byte_Ranges.h"

#include <cstddef>
#include <cstdint>

namespace orbicle {

// A byte range "first-last" (RFC 7233, 2.1: both bytes included) as the bytes from begin to before end. False for
// any other text: no number, last before first, or an end past 2^64.
bool DashMpd_Read_Range(const char* text, std::uint64_t& begin, std::uint64_t& end);

// What a Period takes of a file indexed by one segment index ("sidx", ISO/IEC 14496-12, 8.16.3) read whole from
// index_bytes (index_offset: its place in the file): the initialization part, then the subsegments whose middle
// lies within the Period, from time_offset (its "presentationTimeOffset" on a clock of timescale) for seconds (0: to
// the end). Empty when the index does not read, references another index, or the Period takes every subsegment (the
// whole file).
Byte_Ranges DashMpd_Index_Span(const std::uint8_t* index_bytes, std::size_t index_size, std::uint64_t index_offset,
                               const Byte_Range& initialization, std::uint64_t timescale, std::uint64_t time_offset,
                               double seconds);

} // namespace orbicle
