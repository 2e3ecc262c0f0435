// Fuzz target of the CD-XA parser. The sectors' user data goes to the inner analysis of the library core, which
// tries every format on it.
#include "Fuzz_File_Parser.h"

#include "core/Orbicle_Internal.h"
#include "parsers/container/cdxa/File_Cdxa.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    trelvox_fuzz::Prepare_Process();
    // The inner analysis is the core's: an analysis made here links in the object that registers its maker.
    const orbicle::Orbicle_Internal core;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return trelvox_fuzz::Fuzz_File_Parser<orbicle::File_Cdxa>(data, size);
}
