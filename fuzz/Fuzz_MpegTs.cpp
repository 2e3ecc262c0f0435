// Fuzz target of the transport-stream parser, driven through the framework as a file reader drives it (the source
// fed in the plan's buffers, every jump followed, the input finalized, every field read back). The plan's choice
// picks the variant: bits 0-1 the framing (0 188-byte, 1 BDAV 192-byte, 2 204-byte packets), bit 2 the "No
// PAT/PMT" form. Trailer bit Flag_Target_1 turns "file_mpegts_realtime" on (streams dropped by a PMT are removed).
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/container/mpegts/File_MpegTs.h"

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
    if (plan.Flags & Flag_Target_1) config.Set_File_MpegTs_RealTime(true);

    std::string trace_text;
    orbicle::File_MpegTs parser;
    const unsigned framing = plan.Choice & 3;
    parser.Prefix_Size = framing == 1 ? 4 : 0;
    parser.Suffix_Size = framing == 2 ? 16 : 0;
    parser.No_Pat_Pmt = (plan.Choice & 4) != 0;
    parser.Attach_Analysis(&config, &trace_text);

    Feed_Parser(parser, plan, config.Get_File_IsSeekable());
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
