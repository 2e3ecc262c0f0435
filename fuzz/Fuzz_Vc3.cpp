// Fuzz target of the VC-3 parser, driven through the framework as a file reader drives it, or as a container drives
// its sub-parser (one block of frames per buffer, with the frame-size trailers some containers add). The plan's
// choice byte: bit 0 the sub-parser mode, bit 1 a container frame rate of 25, bit 2 cuts the demux output into
// frames ("File_Demux_Unpacketize"), bit 3 gives each block a container duration of 40 ms.
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/video/vc3/File_Vc3.h"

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
    orbicle::File_Vc3 parser;
    if (plan.Choice & 0x02) parser.Frame_Rate = 25;
    if (plan.Choice & 0x04) {
        parser.Demux_Level_Mask = 2;
        parser.Frame_Check_Active = 1;
        parser.Demux_Option = 0xFF;
    }

    if (plan.Choice & 0x01) {
        Feed_Sub_Parser_Frames(parser, plan, config, trace_text, {}, [&](std::size_t position) {
            if (plan.Choice & 0x08) {
                parser.Timing_Pending.DTS = position;
                parser.Timing_Pending.Duration = 40000000;
            }
        });
    } else {
        parser.Attach_Analysis(&config, &trace_text);
        Feed_Parser(parser, plan, config.Get_File_IsSeekable());
    }
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
