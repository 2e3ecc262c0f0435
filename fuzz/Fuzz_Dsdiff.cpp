// Fuzz target of the DSDIFF parser, driven through the framework as a file reader drives it: the chunk tree is fed
// in the plan's buffers, the parser's jumps past the sound data are followed (a source that cannot seek reads on:
// Flag_Not_Seekable), then the input is finalized and every field read back.
#include "Fuzz_File_Parser.h"

#include "parsers/audio/File_Dsdiff.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    trelvox_fuzz::Prepare_Process();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return trelvox_fuzz::Fuzz_File_Parser<orbicle::File_Dsdiff>(data, size);
}
