// Fuzz target of the AVC parser, driven through the framework as the containers and the file reader drive it. Trailer
// bits of this target (Fuzz_Support.h): Flag_Target_1 hands the source over as an AVCDecoderConfigurationRecord
// followed by length-prefixed NAL units (with the choice byte's bit 0, the record without its version byte, as an
// MP4 "avcC" box gives it); without it the source is an Annex B byte stream. Flag_Target_2 makes every buffer a
// whole frame. Flag_Target_3 turns the demux output on, with the rewriting of length-prefixed frames as Annex B.
// The choice byte's bit 1 reads slices before any parameter set ("file_parseundecodableframes"), bit 2 runs the
// parser as the file reader runs it rather than as a container's sub-parser. With Flag_Seek, a discontinuity
// follows the second buffer.
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/video/avc/File_Avc.h"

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
    config.Set_File_ParseUndecodableFrames((plan.Choice & 2) != 0);
    config.Set_File_Demux_Avc_Transcode((plan.Flags & Flag_Target_3) != 0);

    std::string trace_text;
    orbicle::File_Avc parser;
    parser.Attach_Analysis(&config, &trace_text);
    parser.Is_Sub_Parser = (plan.Choice & 4) == 0;
    parser.Blocks_Are_Whole = (plan.Flags & Flag_Target_2) != 0;
    if (plan.Flags & Flag_Target_1) {
        parser.Config_Record_Next = true;
        parser.Must_Synchronise = false;
        if (plan.Choice & 1)
            parser.Length_Prefixed_After_Record = true;
        else
            parser.Length_Prefixed_Nal = true;
    }
    if (plan.Flags & Flag_Target_3) {
        parser.Demux_Option = 3;
        parser.Demux_Level_Mask = 2;
        parser.Frame_Check_Active = 1;
    }

    Feed_Parser(parser, plan, true, [&](std::size_t buffers) {
        if ((plan.Flags & Flag_Seek) && buffers == 2) parser.Resync_After_Jump();
    });
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
