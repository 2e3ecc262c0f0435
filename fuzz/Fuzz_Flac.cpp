// Fuzz target of the FLAC parser, driven through the framework as the registry or a container drives it. Trailer
// bits of this target (Fuzz_Support.h): Flag_Target_1 gives the Ogg form (the 9-byte mapping header before
// "fLaC", as a sub-parser), Flag_Target_2 the headerless form of MP4 "dfLa" (metadata blocks without "fLaC", as a
// sub-parser), Flag_Target_3 the IAMF form (headerless, channels owned by the container).
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/audio/flac/File_Flac.h"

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
    orbicle::File_Flac parser;
    if (plan.Flags & Flag_Target_1) {
        parser.Has_Ogg_Mapping_Header = true;
        parser.Is_Sub_Parser = true;
    }
    if (plan.Flags & (Flag_Target_2 | Flag_Target_3)) {
        parser.No_File_Header = true;
        parser.Is_Sub_Parser = true;
    }
    if (plan.Flags & Flag_Target_3) parser.Channels_From_Container = true;
    parser.Attach_Analysis(&config, &trace_text);

    Feed_Parser(parser, plan, true);
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
