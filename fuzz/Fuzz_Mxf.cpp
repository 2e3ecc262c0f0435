// Fuzz target of the MXF parser, driven through the framework as a file reader drives it: the parser gets an
// analysis configuration of its own with the DV error analysis on (the way trelvox runs it), the source is fed in
// the plan's buffers and every jump the parser asks for (over essence, to the footer, to the random index pack) is
// followed, then the input is finalized and every field read back. The DV parsers it makes run on the essence
// elements it feeds them. Trailer bits of this target (Fuzz_Support.h): Flag_Target_1 turns demultiplexing on with
// interleaved reading and unpacketizing; Flag_Target_2 asks for an MD5 of the source, which makes the parser read
// every byte; Flag_Target_3 sets the parse speed to -1 (the header metadata only). The plan's choice byte asks for
// the delivery profiles as the "mxfprofile" option names them: none, ARD_ZDF, each ARD_ZDF profile, each SMPTE
// profile, or all of them.
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/container/mxf/File_Mxf.h"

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
    if (plan.Flags & Flag_Target_1) {
        config.Set_File_Demux_Interleave(true);
        config.Set_File_Demux_Unpacketize(true);
    }
    if (plan.Flags & Flag_Target_2) config.Set_File_Hash(orbicle::Analysis_Config::Hash_Md5);
    if (plan.Flags & Flag_Target_3) config.Set_File_ParseSpeed(-1.0F);

    std::string trace_text;
    orbicle::File_Mxf parser;
    if (plan.Flags & Flag_Target_1) parser.Demux_Option = 1;
    const unsigned profile = plan.Choice % 16;
    const bool all_profiles = profile == 15;
    parser.Profile_Ard_Zdf = all_profiles || profile == 1;
    if (profile >= 2 && profile < 12) parser.Profile_Bits = 1u << (profile - 2);
    if (all_profiles) parser.Profile_Bits = (1u << 10) - 1;
    parser.Profile_St2067_204 = all_profiles || profile == 12;
    parser.Profile_St2067_2 = all_profiles || profile == 13;
    parser.Profile_St2067_5 = all_profiles || profile == 14;
    parser.Attach_Analysis(&config, &trace_text);

    Feed_Parser(parser, plan, config.Get_File_IsSeekable(), [&parser, &plan](std::size_t buffers) {
        if ((plan.Flags & Flag_Seek) && buffers == 2) parser.Request_Seek(plan.Seek_Method, plan.Seek_Value, 0);
    });
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
