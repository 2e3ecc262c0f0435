// Fuzz target of the teletext parser. Trailer bits of this target (Fuzz_Support.h): Flag_Target_1 reads each buffer
// as one DVB PES data field (the DVB form), else the input is raw 45-byte lines.
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/text/File_Teletext.h"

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
    orbicle::File_Teletext parser;
    parser.Dvb_Form = (plan.Flags & Flag_Target_1) != 0;
    parser.Attach_Analysis(&config, &trace_text);
    Feed_Parser(parser, plan, config.Get_File_IsSeekable(), [](std::size_t) {});
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
