// Fuzz target of the Dolby Vision metadata document reader: the document is fed in the plan's buffers as a file
// reader feeds it (the reader waits for the whole file), then finalized, and every field is read back. Trailer
// bits: only the common ones (Fuzz_Support.h).
#include "Fuzz_File_Parser.h"

#include "parsers/video/dolbyvision/File_DolbyVisionMetadata.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    trelvox_fuzz::Prepare_Process();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return trelvox_fuzz::Fuzz_File_Parser<orbicle::File_DolbyVisionMetadata>(data, size);
}
