// Fuzz target of the DV parser, driven through the framework as a file reader drives it: the parser is attached
// to an analysis configuration of its own with the DV error analysis on (the way trelvox runs it), its input is
// opened with the source size, the source is fed in buffers whose sizes come from the input's trailer (each
// buffer in a heap block of its own), seek requests of the parser are followed, the input is finalized and every
// field is read back. Trailer bits of this target (Fuzz_Support.h): Flag_Target_1 hands the source over as a
// container would, 4-byte pack payloads of the pack type in the choice byte (0: 0x50, VAUX source);
// Flag_Target_2 ignores audio as a container's video track does; Flag_Target_3 gives a container bit-rate estimate
// (seek value, in kbit/s).
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/dv/File_DvDif.h"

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

    std::string trace_text;
    orbicle::File_DvDif parser;
    if (plan.Flags & Flag_Target_1) parser.Container_Pack_Code = plan.Choice ? plan.Choice : 0x50;
    parser.Container_Ignore_Audio = (plan.Flags & Flag_Target_2) != 0;
    if (plan.Flags & Flag_Target_3) parser.Container_Bit_Rate_Estimate = plan.Seek_Value * 1000.0;
    parser.Attach_Analysis(&config, &trace_text);

    Feed_Parser(parser, plan, config.Get_File_IsSeekable(), [&parser, &plan](std::size_t buffers) {
        if ((plan.Flags & Flag_Seek) && buffers == 2) parser.Request_Seek(plan.Seek_Method, plan.Seek_Value, 0);
    });
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
