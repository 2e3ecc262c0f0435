// Fuzz target of the FLV parser.
#include "Fuzz_File_Parser.h"

#include "parsers/container/flv/File_Flv.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    trelvox_fuzz::Prepare_Process();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Each input gets a new parser and configuration, locals of the template that are gone when it
    // returns 0.
    return trelvox_fuzz::Fuzz_File_Parser<orbicle::File_Flv>(data, size);
}
