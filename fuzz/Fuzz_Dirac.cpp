// Fuzz target of the Dirac parser, as a file reader feeds it; the plan's choice, bit 0, sets the flag that Ogg
// sets (an end of sequence does not finish the stream).
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/video/dirac/File_Dirac.h"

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
    orbicle::File_Dirac parser;
    parser.Ignore_Sequence_End = (plan.Choice & 1) != 0;
    parser.Attach_Analysis(&config, &trace_text);
    Feed_Parser(parser, plan, config.Get_File_IsSeekable());
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
