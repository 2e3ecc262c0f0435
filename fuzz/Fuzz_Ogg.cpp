// Fuzz target of the Ogg parser, fed as a file reader feeds it. The target's choice byte picks the framing: pages
// (0 and anything not below), Xiph-laced blocks (1, each buffer one block, as Matroska hands them) or 16-bit
// length-prefixed packets (2). Trailer bits of this target (Fuzz_Support.h): Flag_Target_1 sets must-continue (as
// RIFF does); Flag_Quick_Parse sets the parse speed to 0.5.
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/container/ogg/File_Ogg.h"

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
    orbicle::File_Ogg parser;
    parser.Attach_Analysis(&config, &trace_text);
    const std::uint8_t framing = plan.Choice % 3;
    if (framing != 0) {
        parser.Must_Synchronise = false;
        parser.Is_Sub_Parser = true;
        parser.Laced_Block_Mode = framing == 1;
        parser.Length_Prefixed_Mode = framing == 2;
    }
    if (plan.Flags & Flag_Target_1) parser.Must_Continue = true;

    Feed_Parser(parser, plan, config.Get_File_IsSeekable());
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
