// Fuzz target of the VP9 parser, fed one frame per buffer; the plan's choice, bit 1, hands a configuration first,
// an MP4 "vpcC" record with bit 0, else a Matroska feature list. Flag_Quick_Parse off asks for every frame.
#include "Fuzz_Frame_Codec.h"

#include "parsers/shared/Stream_Parsers.h"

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
    const auto parser = orbicle::Make_Vp9_Parser((plan.Choice & 1) != 0);
    if (!(plan.Flags & Flag_Quick_Parse)) parser->Must_Continue = true;
    Fuzz_Frames_After_Record(*parser, plan, (plan.Choice & 2) != 0, config);
    return 0;
}
