// Fuzz target of the parser of DPG files.
#include "Fuzz_File_Parser.h"

#include "parsers/container/dpg/File_Dpg.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    trelvox_fuzz::Prepare_Process();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return trelvox_fuzz::Fuzz_File_Parser<orbicle::File_Dpg>(data, size);
}
