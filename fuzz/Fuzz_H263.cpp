// Fuzz target of the H.263 parser, driven through the framework as a file reader feeds it, or (flag bit 0x10) as a
// container feeds a stream parser its blocks.
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/video/h263/File_H263.h"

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
    orbicle::File_H263 parser;
    if ((plan.Flags & Flag_Target_1) == 0) {
        parser.Attach_Analysis(&config, &trace_text);
        Feed_Parser(parser, plan, (plan.Flags & Flag_Not_Seekable) == 0);
    } else {
        parser.Blocks_Are_Whole = (plan.Flags & Flag_Target_2) != 0;
        Feed_Sub_Parser_Frames(parser, plan, config, trace_text);
    }
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
