// Fuzz target of the caption distribution packet parser, as a file of packets. Trailer bits of this target
// (Fuzz_Support.h): Flag_Target_1 reads each buffer as a "ccdp" box around one packet (the QuickTime form, the
// buffer sizes of the trailer cutting the boxes), Flag_Target_2 takes "file_displaycaptions" from the choice byte
// (Command, Content, Stream), Flag_Target_3 gives the DTVCC decoder the display aspect ratio 16:9.
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/text/File_Cdp.h"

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
    if (plan.Flags & Flag_Target_2)
        config.Set_File_DisplayCaptions(static_cast<orbicle::Display_Captions_Mode>(plan.Choice % 3));

    std::string trace_text;
    orbicle::File_Cdp parser;
    parser.Box_Wrapped = (plan.Flags & Flag_Target_1) != 0;
    if (plan.Flags & Flag_Target_3) parser.Display_Aspect_Ratio = 16.0 / 9;
    parser.Attach_Analysis(&config, &trace_text);
    Feed_Parser(parser, plan, config.Get_File_IsSeekable(), [](std::size_t) {});
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
