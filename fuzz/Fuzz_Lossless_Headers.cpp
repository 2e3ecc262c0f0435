// Fuzz target of the audio file parsers that read one header or a chain of metadata blocks or packets: Monkey's
// Audio, ALS, Musepack SV7 and SV8, TAK, LA, RK Audio, True Audio and OpenMG, with the tags around them. The
// trailer's choice byte picks the parser (its value modulo 9, in that order).
#include "Fuzz_File_Parser.h"

#include "parsers/audio/File_Als.h"
#include "parsers/audio/File_Ape.h"
#include "parsers/audio/File_La.h"
#include "parsers/audio/File_Mpc.h"
#include "parsers/audio/File_MpcSv8.h"
#include "parsers/audio/File_OpenMG.h"
#include "parsers/audio/File_Rkau.h"
#include "parsers/audio/File_Tak.h"
#include "parsers/audio/File_Tta.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    trelvox_fuzz::Prepare_Process();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace trelvox_fuzz;
    switch (Read_Plan(data, size).Choice % 9) {
    case 0:
        return Fuzz_File_Parser<orbicle::File_Ape>(data, size);
    case 1:
        return Fuzz_File_Parser<orbicle::File_Als>(data, size);
    case 2:
        return Fuzz_File_Parser<orbicle::File_Mpc>(data, size);
    case 3:
        return Fuzz_File_Parser<orbicle::File_MpcSv8>(data, size);
    case 4:
        return Fuzz_File_Parser<orbicle::File_Tak>(data, size);
    case 5:
        return Fuzz_File_Parser<orbicle::File_La>(data, size);
    case 6:
        return Fuzz_File_Parser<orbicle::File_Rkau>(data, size);
    case 7:
        return Fuzz_File_Parser<orbicle::File_Tta>(data, size);
    default:
        return Fuzz_File_Parser<orbicle::File_OpenMG>(data, size);
    }
}
