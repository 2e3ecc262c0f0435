// Fuzz target of the RealMedia parser, fed as a file reader feeds it. The target's choice byte picks the input:
// a chunk stream (0 and anything above 2), or one RealVideo (1) or RealAudio (2) header as a Matroska track hands
// it over. Trailer bits of this target (Fuzz_Support.h): Flag_Quick_Parse sets the parse speed to 0.5.
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/container/realmedia/File_Rm.h"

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
    if (plan.Flags & Flag_Quick_Parse) config.Set_File_ParseSpeed(0.5F);

    std::string trace_text;
    orbicle::File_Rm parser;
    parser.Attach_Analysis(&config, &trace_text);
    if (plan.Choice == 1 || plan.Choice == 2) {
        parser.Header_Stream_Kind = plan.Choice;
        parser.Is_Sub_Parser = true;
    }

    Feed_Parser(parser, plan, config.Get_File_IsSeekable());
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
