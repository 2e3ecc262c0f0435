// Fuzz target of the SubRip and WebVTT parser (Flag_Quick_Parse gives the 4 KiB detection window).
#include "Fuzz_File_Parser.h"

#include "parsers/text/File_SubRip.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    trelvox_fuzz::Prepare_Process();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return trelvox_fuzz::Fuzz_File_Parser<orbicle::File_SubRip>(data, size);
}
