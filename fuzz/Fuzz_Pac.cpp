// Fuzz target of the PAC parser.
#include "Fuzz_File_Parser.h"

#include "parsers/text/File_Pac.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // libFuzzer calls this once per process, before the first input, so the setup isn't repeated
    // for each input.
    trelvox_fuzz::Prepare_Process();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return trelvox_fuzz::Fuzz_File_Parser<orbicle::File_Pac>(data, size);
}
