// Fuzz target of the ICC profile parser, driven through the framework as a file reader drives it, or as an image
// or video parser hands it a profile (one block, or pieces). The plan's choice byte: bit 0 the sub-parser mode,
// bit 1 a Video stream, bit 2 no colour space, bit 3 the profile announced in three pieces.
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/image/File_Icc.h"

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
    orbicle::File_Icc parser;
    if (plan.Choice & 0x01) {
        if (plan.Choice & 0x02) parser.Stream_Kind = orbicle::StreamKind::Video;
        parser.No_ColorSpace = (plan.Choice & 0x04) != 0;
        if (plan.Choice & 0x08) parser.Chunk_Count = 3;
        Feed_Sub_Parser_Frames(parser, plan, config, trace_text, {}, [](std::size_t) {});
    } else {
        parser.Attach_Analysis(&config, &trace_text);
        Feed_Parser(parser, plan, config.Get_File_IsSeekable());
    }
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
