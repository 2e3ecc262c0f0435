// Fuzz target of the DTS-UHD parser (frame search, frame table of contents, object metadata chunk, static metadata,
// the DTS-HD file container), driven through the framework, then finalized and every field read back. The
// trailer's choice byte picks the creator's settings: 0 none (the registry), 1 the MP4 parser's (a sub-parser that
// fills after two frames, one frame per buffer as the trailer's buffer sizes cut them).
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/audio/dts/File_DtsUhd.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    trelvox_fuzz::Prepare_Process();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace trelvox_fuzz;
    Fuzz_Plan plan = Read_Plan(data, size);
    const Trace_Scope trace(plan);

    orbicle::Analysis_Config config;
    Register_Event_Consumer(config);
    config.Set_File_ParseSpeed((plan.Flags & Flag_Quick_Parse) ? 0.5F : 1.0F);

    std::string trace_text;
    orbicle::File_DtsUhd parser;
    if (plan.Choice % 2 == 1) {
        parser.Frames_To_Accept = 2;
        parser.Is_Sub_Parser = true;
    }
    parser.Attach_Analysis(&config, &trace_text);
    Feed_Parser(parser, plan, true);
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
