// Fuzz target of the disc-image parser: the image is fed as a file reader feeds it, following every jump the parser
// asks for; the DVD-Video files found inside go to inner analyses of the library core.
#include "Fuzz_File_Parser.h"

#include "core/Orbicle_Internal.h"
#include "parsers/archive/File_Iso9660.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    trelvox_fuzz::Prepare_Process();
    // The inner analyses are the core's: an analysis made here links in the object that registers its maker.
    const orbicle::Orbicle_Internal core;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return trelvox_fuzz::Fuzz_File_Parser<orbicle::File_Iso9660>(data, size);
}
