// Fuzz target of the HEVC parser, driven through the framework as the containers and the file reader drive it.
// Trailer bits of this target (Fuzz_Support.h): Flag_Target_1 hands the source over as a decoder configuration
// record followed by length-prefixed NAL units; the choice byte's bits 0 and 1 then choose the record: 0 "hvcC",
// 1 the older layout of Matroska, 2 the older layout of FLV, 3 an "hvcC" whose second block is an "lhvC". Without
// Flag_Target_1 the source is an Annex B byte stream. Flag_Target_2 makes every buffer a whole frame. The choice
// byte's bit 2 runs the parser as the file reader runs it rather than as a container's sub-parser. With Flag_Seek, a
// discontinuity follows the second buffer.
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/video/hevc/File_Hevc.h"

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
    config.Set_File_Demux_Hevc_Transcode((plan.Flags & Flag_Target_3) != 0);

    std::string trace_text;
    orbicle::File_Hevc parser;
    parser.Attach_Analysis(&config, &trace_text);
    parser.Is_Sub_Parser = (plan.Choice & 4) == 0;
    parser.Blocks_Are_Whole = (plan.Flags & Flag_Target_2) != 0;
    const std::uint8_t record_form = plan.Choice & 3;
    if (plan.Flags & Flag_Target_1) {
        parser.Config_Record_Next = true;
        parser.Must_Synchronise = false;
        parser.Length_Prefixed_Nal = true;
        parser.Config_Record_Matroska = record_form == 1;
        parser.Config_Record_Flv = record_form == 2;
    }

    Feed_Parser(parser, plan, true, [&](std::size_t buffers) {
        if ((plan.Flags & Flag_Target_1) && record_form == 3 && buffers == 1) {
            parser.Config_Record_Next = true;
            parser.Config_Record_Layered = true;
        }
        if ((plan.Flags & Flag_Seek) && buffers == 2) parser.Resync_After_Jump();
    });
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
