// Fuzz target of the DAT tape dump parser, driven through the framework as a file reader drives it: the source is
// the dump, fed in the plan's buffers, then the input is finalized and every field read back. Trailer bits of this
// target (Fuzz_Support.h): Flag_Quick_Parse makes it jump to the last frame after acceptance, Flag_Target_1 turns
// the demux output on, Flag_Target_2 makes it a sub-parser.
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/audio/dat/File_Dat.h"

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
    config.Set_File_ParseSpeed((plan.Flags & Flag_Quick_Parse) ? 0.4F : 1.0F);

    std::string trace_text;
    orbicle::File_Dat parser;
    if (plan.Flags & Flag_Target_1) parser.Demux_Option = 1;
    if (plan.Flags & Flag_Target_2) parser.Is_Sub_Parser = true;
    parser.Attach_Analysis(&config, &trace_text);

    Feed_Parser(parser, plan, true);
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
