// Fuzz target of the movie timed-text sample parser, fed one sample per buffer of the plan. Trailer bits of this
// target (Fuzz_Support.h): Flag_Target_1 makes the track a chapter track; the seek value, when not 0, is the DTS of
// every sample in milliseconds.
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/text/File_TimedText.h"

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
    orbicle::File_TimedText parser;
    parser.Is_Chapter_Track = (plan.Flags & Flag_Target_1) ? 1 : 0;
    Feed_Sub_Parser_Frames(parser, plan, config, trace_text, {}, [&](std::size_t) {
        if (plan.Seek_Value != 0) parser.Timing_Pending.DTS = std::uint64_t{plan.Seek_Value} * 1000000;
    });
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
