// Fuzz target of the camera-metadata JSON reader: the source is one document, flattened into pairs whose names and
// values are then read back.
#include "Fuzz_Support.h"

#include "parsers/container/mxf/File_Mxf.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    trelvox_fuzz::Prepare_Process();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace trelvox_fuzz;
    const Fuzz_Plan plan = Read_Plan(data, size);
    const std::string text(reinterpret_cast<const char*>(plan.Source), plan.Source_Size);
    orbicle::Camera_Json_Pairs pairs;
    orbicle::CameraJson_Parse(text, pairs);
    std::size_t total = 0;
    for (const auto& [name, value] : pairs)
        total += name.size() + value.Encode_Utf8().size();
    return total == ~std::size_t(0) ? 1 : 0;
}
