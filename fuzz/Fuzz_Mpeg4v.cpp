// Fuzz target of the MPEG-4 Visual parser, driven through the framework as a file reader drives it, or as a
// container drives its sub-parser. The plan's choice byte: bit 0 feeds each buffer as one whole frame of a container
// (the parser is a sub-parser with the frame-is-always-complete flag), bit 1 calls Init_For_Frame_Input after the
// start (MXF, SKM), bit 2 cuts the demux output into frames ("File_Demux_Unpacketize"), bit 3 sets the frame limit
// of the MP4 descriptors (1), bit 4 makes the parser one that must continue (AVI at a higher parse speed).
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/video/mpeg4v/File_Mpeg4v.h"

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
    orbicle::File_Mpeg4v parser;
    if (plan.Choice & 0x04) {
        parser.Demux_Level_Mask = 2;
        parser.Demux_Unpacketize = true;
        parser.Frame_Check_Active = 1;
        parser.Demux_Option = 0xFF;
    }
    if (plan.Choice & 0x08) parser.Frame_Limit = 1;
    parser.Must_Continue = (plan.Choice & 0x10) != 0;

    if (plan.Choice & 0x01) {
        // As a container's sub-parser, one whole frame per buffer.
        parser.Blocks_Are_Whole = true;
        Feed_Sub_Parser_Frames(parser, plan, config, trace_text, [&] {
            if (plan.Choice & 0x02) parser.Init_For_Frame_Input();
        });
    } else {
        parser.Attach_Analysis(&config, &trace_text);
        Feed_Parser(parser, plan, config.Get_File_IsSeekable());
    }
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
