// Fuzz target of the WavPack parser, driven through the framework as the registry or Matroska drives it. Trailer
// bits of this target (Fuzz_Support.h): Flag_Target_1 gives the Matroska form (a sub-parser whose first buffer is
// the codec private data and every later buffer one frame of blocks without their "wvpk" headers).
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/audio/File_Wvpk.h"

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

    std::string trace_text;
    orbicle::File_Wvpk parser;
    if (plan.Flags & Flag_Target_1) {
        parser.From_Matroska = true;
        parser.Is_Sub_Parser = true;
        parser.Blocks_Are_Whole = true;
    }
    parser.Attach_Analysis(&config, &trace_text);

    Feed_Parser(parser, plan, true);
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
