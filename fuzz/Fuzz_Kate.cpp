// Fuzz target of the Kate header parser (Ogg packets), fed as a container feeds it: one frame per buffer of the plan.
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/text/File_Kate.h"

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
    orbicle::File_Kate parser;
    Feed_Sub_Parser_Frames(parser, plan, config, trace_text);
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
