// Fuzz target of the program-stream parser, driven through the framework as a file reader drives it (the source
// fed in the plan's buffers, every jump followed, the input finalized, every field read back). Trailer bit
// Flag_Target_1 opens the file as a reference of another one (no DVD Menu stream).
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/container/mpegps/File_MpegPs.h"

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
    if (plan.Flags & Flag_Target_1) config.Set_File_IsReferenced(true);

    std::string trace_text;
    orbicle::File_MpegPs parser;
    parser.Attach_Analysis(&config, &trace_text);

    Feed_Parser(parser, plan, config.Get_File_IsSeekable());
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
