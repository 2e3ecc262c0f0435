// Fuzz target of the Matroska parser, driven through the framework as a file reader drives it: the parser gets an
// analysis configuration of its own with the DV error analysis on (the way trelvox runs it), the source is fed in
// the plan's buffers and every jump the parser asks for (to a Tracks element listed in the SeekHead, back to the
// first Cluster, past the Clusters after the fill) is followed, then the input is finalized and every field read
// back. The sub-parsers it makes (DV, PCM and the others chosen from the CodecID) run on the frames it feeds them.
// Trailer bits of this target (Fuzz_Support.h): Flag_Target_1 turns demultiplexing on with interleaved reading and
// unpacketizing; Flag_Target_2 asks for an MD5 of the source and gives the parser a buffer-size hint to write;
// Flag_Target_3 sets the parse speed to 0 (three frames per track, then the jumps over the Clusters).
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/container/matroska/File_Mk.h"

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
    std::uint64_t size_hint = 0;
    if (plan.Flags & Flag_Target_2) {
        config.Set_File_Hash(orbicle::Analysis_Config::Hash_Md5);
        config.Set_File_Buffer_Size_Hint_Pointer(&size_hint);
    }
    if (plan.Flags & Flag_Target_3) config.Set_File_ParseSpeed(0.0F);

    std::string trace_text;
    orbicle::File_Mk parser;
    if (plan.Flags & Flag_Target_1) parser.Demux_Option = 1;
    parser.Attach_Analysis(&config, &trace_text);

    Feed_Parser(parser, plan, config.Get_File_IsSeekable(), [&parser, &plan](std::size_t buffers) {
        if ((plan.Flags & Flag_Seek) && buffers == 2) parser.Request_Seek(plan.Seek_Method, plan.Seek_Value, 0);
    });
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());
    Consume(&size_hint, sizeof(size_hint));
    return 0;
}
