// Fuzz target of the IAB parser, fed as MXF feeds it: each of the plan's buffers is one essence element, whole
// (Flag_Target_1 clear) or as a stream whose elements may run across buffers (set); the ADM summary is made at the
// end as the container's finishing makes it.
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/audio/adm/File_Iab.h"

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
    orbicle::File_Iab parser;
    parser.Blocks_Are_Whole = (plan.Flags & Flag_Target_1) == 0;
    Feed_Sub_Parser_Frames(parser, plan, config, trace_text);
    parser.Fill_Adm_Summary();
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
