// Fuzz target of the TTML parser. Trailer bits of this target (Fuzz_Support.h): Flag_Target_1 feeds the source as
// an MP4 track feeds its samples (one document per buffer of the plan) instead of as a file.
#include "Fuzz_File_Parser.h"

#include "parsers/text/File_Ttml.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    trelvox_fuzz::Prepare_Process();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace trelvox_fuzz;
    const Fuzz_Plan plan = Read_Plan(data, size);
    if (!(plan.Flags & Flag_Target_1)) return Fuzz_File_Parser<orbicle::File_Ttml>(data, size);

    const Trace_Scope trace(plan);
    orbicle::Analysis_Config config;
    Configure_Dv_Analysis(config, plan);
    std::string trace_text;
    orbicle::File_Ttml parser;
    Feed_Sub_Parser_Frames(parser, plan, config, trace_text);
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
