// Fuzz target of the EBU STL parser.
#include "Fuzz_File_Parser.h"

#include "parsers/text/File_N19.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    trelvox_fuzz::Prepare_Process();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return trelvox_fuzz::Fuzz_File_Parser<orbicle::File_N19>(data, size);
}
