// Fuzz target of the VBI line decoder, fed as the MXF parser feeds it: one buffer per stored line. The choice byte
// gives the settings of every line: bits 0-2 the wrapping type (0 to 7), bit 3 a sample coding other than 4, bits
// 4-5 the line number (21, 19, 7 or 282 stored as 19), bit 6 every line the last of its frame (else every second).
// Flag_Target_1 cycles the line number over the four with the buffers.
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/shared/Stream_Parsers.h"
#include "parsers/text/File_Vbi.h"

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
    orbicle::File_Vbi parser;
    static const std::uint16_t Lines[4] = {21, 19, 7, 19};
    std::size_t count = 0;
    Feed_Sub_Parser_Frames(parser, plan, config, trace_text, {}, [&](std::size_t) {
        const std::size_t pick =
            (plan.Flags & Flag_Target_1) ? (((plan.Choice >> 4) + count) & 3) : ((plan.Choice >> 4) & 3);
        const std::uint8_t wrapping = pick == 3 ? 3 : static_cast<std::uint8_t>(plan.Choice & 7);
        const std::uint8_t coding = (plan.Choice & 8) ? 5 : 4;
        const bool last = (plan.Choice & 0x40) != 0 || count % 2 == 1;
        orbicle::Set_Vbi_Line(parser, wrapping, coding, Lines[pick], last);
        ++count;
    });
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
