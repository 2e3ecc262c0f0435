// Fuzz target of the ASF parser, driven through the framework as a file reader drives it: the parser gets an
// analysis configuration of its own with the DV error analysis on (the way trelvox runs it), the source is fed in
// the plan's buffers and every jump the parser asks for is followed, then the input is finalized and every field
// read back. Payloads reach the streams' parsers where the stream has one. Trailer bits of this target
// (Fuzz_Support.h): Flag_Target_1 turns the container's demultiplexing on; Flag_Target_2 gives the WMA and VC-1
// set-up data as fields instead of demux events; Flag_Target_3 sets the parse speed to 0.5 (packet reading stops
// early and jumps to the end of the Data object).
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/container/wm/File_Wm.h"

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
    Configure_Dv_Analysis(config, plan);
    if (plan.Flags & Flag_Target_2) config.Set_File_Demux_InitData(true);
    if (plan.Flags & Flag_Target_3) config.Set_File_ParseSpeed(0.5F);

    std::string trace_text;
    orbicle::File_Wm parser;
    if (plan.Flags & Flag_Target_1) parser.Demux_Option = 2;
    parser.Attach_Analysis(&config, &trace_text);

    Feed_Parser(parser, plan, config.Get_File_IsSeekable(), [&parser, &plan](std::size_t buffers) {
        if ((plan.Flags & Flag_Seek) && buffers == 2) parser.Request_Seek(plan.Seek_Method, plan.Seek_Value, 0);
    });
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
