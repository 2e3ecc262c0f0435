// Fuzz target of the MPEG-H 3D Audio parser. The plan's choice byte, bit 0: 0 a file of MHAS packets; 1 the form
// the MP4 "mhaC" box makes: the first buffer is the configuration record, the later ones raw access units, handed
// over as a container hands its frames.
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/audio/mpegh/File_Mpegh3da.h"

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
    orbicle::File_Mpegh3da parser;
    if ((plan.Choice & 1) == 0) {
        parser.Attach_Analysis(&config, &trace_text);
        Feed_Parser(parser, plan, true);
    } else {
        parser.Config_Record_Mode = true;
        Feed_Sub_Parser_Frames(parser, plan, config, trace_text);
    }
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
