// A video stream coded as separate fields (HEVC field_seq_flag, AVC field pictures) that a container describes
// field by field: QuickTime/MP4 and Matroska tracks count each field as a sample or block of half the frame's height
// at twice the frame rate.
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>

namespace orbicle {

// After the import of the stream parser's Video stream 0 into the container's Video stream at `position`: when the
// parser describes separated fields and the container's values are those of the fields (half the height, twice
// the rate), the stream's frame description holds (height, frame rate, frame count, scan type and order, aspect
// ratios) and the container's field values become the "_Original" fields, as the stream is described raw. True when
// it did: a container that counts the frames later counts fields, two to a frame.
bool Describe_Field_Coded_Frames(File__Analyze& container, std::uint64_t position, File__Analyze& parser);

} // namespace orbicle
