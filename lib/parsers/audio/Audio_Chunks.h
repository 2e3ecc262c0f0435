// What the chunk parsers of audio files (DSF, DSDIFF, CAF) share: their chunks carry 64-bit sizes, so a chunk is held
// whole in the buffer only up to the framework's maximum element size; the sound data, which they skip, is never
// held.
#pragma once

#include "framework/File__Analyze.h"

namespace orbicle {

// True when the current chunk is whole in the buffer. Otherwise the chunk waits for more data, or, when it is
// larger than 16 MiB, is passed over with the "Block is too big" message and parsing goes on after it.
bool Hold_Whole_Chunk(File__Analyze& parser);

// The declared payload size of the current chunk (from the read position of its payload to its end), held or not.
std::uint64_t Chunk_Payload_Size(const File__Analyze& parser);

// Audio "Format_Commercial_IfAny" of a DSD stream ("DSD64" to "DSD512") from its sampling rate: 64, 128, 256 or 512
// times 44.1 or 48 kHz.
void Fill_Dsd_Commercial_Name(File__Analyze& parser);

} // namespace orbicle
