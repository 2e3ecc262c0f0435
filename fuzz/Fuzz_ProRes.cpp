// Fuzz target of the ProRes parser, fed one frame per buffer; the plan's choice, bit 0, hands configuration atoms
// first (as MP4's "glbl" or Matroska's CodecPrivate).
#include "Fuzz_Frame_Codec.h"

#include "parsers/video/prores/File_ProRes.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    trelvox_fuzz::Prepare_Process();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace trelvox_fuzz;
    const Fuzz_Plan plan = Read_Plan(data, size);
    const Trace_Scope trace(plan);
    orbicle::Analysis_Config config;
    Register_Event_Consumer(config);
    orbicle::File_ProRes parser;
    Fuzz_Frames_After_Record(parser, plan, (plan.Choice & 1) != 0, config);
    return 0;
}
