// Fuzz target of the MPEG audio parser, driven through the framework as the registry or a container drives it;
// the tag mix-in reads the tags around the frames. Trailer bits of this target (Fuzz_Support.h): Flag_Target_1
// makes it a sub-parser (a container's packets), Flag_Target_2 asks for the delay of the bytes before the first
// frame (as WAVE asks it), Flag_Target_3 turns on the risky bit-rate estimate; Flag_Quick_Parse gives parse speed
// 0.5 (fill after 128 frames, then the end of the audio).
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/audio/mpega/File_Mpega.h"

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
    const Trace_Scope trace(plan);

    orbicle::Analysis_Config config;
    Register_Event_Consumer(config);
    config.Set_File_ParseSpeed((plan.Flags & Flag_Quick_Parse) ? 0.5F : 1.0F);
    config.Set_File_RiskyBitRateEstimation((plan.Flags & Flag_Target_3) != 0);

    std::string trace_text;
    orbicle::File_Mpega parser;
    parser.Compute_Delay = (plan.Flags & Flag_Target_2) != 0;
    if (plan.Flags & Flag_Target_1) parser.Is_Sub_Parser = true;
    parser.Attach_Analysis(&config, &trace_text);

    Feed_Parser(parser, plan, true);
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
