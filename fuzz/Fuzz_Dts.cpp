// Fuzz target of the DTS parser (core frames in the four packings, extension substreams, the DTS-HD file container,
// extensions and object-metadata detection), driven through the framework as the registry or a container drives
// it, then finalized and every field read back. The trailer's choice byte picks the creator's settings: 0 none
// (the registry), 1 two frames before the fill (RIFF format tag 0x2001), 2 eight frames with the must-continue
// flag (RIFF PCM candidates), 3 a container's sub-parser.
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/audio/dts/File_Dts.h"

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
    orbicle::File_Dts parser;
    switch (plan.Choice % 4) {
    case 1:
        parser.Frames_To_Accept = 2;
        break;
    case 2:
        parser.Frames_To_Accept = 8;
        parser.Must_Continue = true;
        break;
    case 3:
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
