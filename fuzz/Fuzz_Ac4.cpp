// Fuzz target of the AC-4 parser (ac4_syncframe streams with their table of contents), driven through the framework
// as the registry or a container drives it, then finalized and every field read back. The trailer's choice byte
// picks the creator's settings: 0 none (the registry), 1 one frame before the fill (SMPTE ST 337), 2 two frames
// before the fill, 3 a container's sub-parser (one frame before the fill), 4 an MP4 track's parser: the first
// buffer is the "dac4" record, each later one a raw frame.
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/audio/ac4/File_Ac4.h"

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
    orbicle::File_Ac4 parser;
    switch (plan.Choice % 5) {
    case 1:
        parser.Frames_Before_Fill = 1;
        break;
    case 2:
        parser.Frames_Before_Fill = 2;
        break;
    case 3:
        parser.Frames_Before_Fill = 1;
        parser.Is_Sub_Parser = true;
        break;
    case 4:
        parser.Dsi_Mode = true;
        parser.Must_Synchronise = false;
        parser.Is_Sub_Parser = true;
        break;
    default:
        break;
    }
    parser.Attach_Analysis(&config, &trace_text);
    Feed_Parser(parser, plan, true);
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
