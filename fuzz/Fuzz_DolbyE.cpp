// Fuzz target of the Dolby E parser, driven through the framework. The trailer's choice byte picks the creator:
// even, a forced "DolbyE" parse of a raw stream (frames end at the next sync word); odd, the sub-parser of the
// SMPTE ST 337 burst parser, fed one frame per buffer, with a guard band before each frame taken from the seek value
// and the choice (the word width comes from the data's sync word).
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/audio/dolbye/File_DolbyE.h"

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
    orbicle::File_DolbyE parser;
    if (plan.Choice % 2 == 0) {
        parser.Attach_Analysis(&config, &trace_text);
        Feed_Parser(parser, plan, true);
    } else {
        // A huge guard band (the top bits of the choice) as well as ordinary ones.
        std::uint64_t guard_band = plan.Seek_Value;
        if (plan.Flags & Flag_Target_1) guard_band = ~guard_band;
        Feed_Sub_Parser_Frames(parser, plan, config, trace_text, {},
                               [&](std::size_t) { parser.GuardBand_Before = guard_band; });
    }
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
