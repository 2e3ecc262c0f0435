// Fuzz target of the CEA-608 caption decoder, driven through the framework as its hosts drive it: the decoder is
// attached to an analysis configuration of its own, its input is opened with the source size, the source is fed in
// buffers whose sizes come from the input's trailer (each buffer in a heap block of its own), the input is finalized
// and every field is read back. Trailer bits of this target (Fuzz_Support.h): Flag_Target_1 sets the line 21 field
// to the low bit of the choice byte (field 1 or field 2), as the DV closed-caption packs do; without it the field
// is learned from the control codes. Flag_Target_2 takes "file_displaycaptions" from the choice byte (bits 1-2:
// Command, Content, Stream). Flag_Target_3 hands the decoder a caption service map that describes field 1, as the
// caption distribution packets do. With Flag_Seek, a discontinuity follows the second buffer.
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/text/File_Eia608.h"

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

    if (plan.Flags & Flag_Target_2)
        config.Set_File_DisplayCaptions(static_cast<orbicle::Display_Captions_Mode>(((plan.Choice >> 1) & 3) % 3));

    std::string trace_text;
    orbicle::Caption_Service_Map map;
    map.Line21_Languages[0] = "eng";
    orbicle::File_Eia608 parser;
    if (plan.Flags & Flag_Target_1) parser.Field_Number = plan.Choice & 1;
    if (plan.Flags & Flag_Target_3) parser.Caption_Services_Declared = &map;
    parser.Attach_Analysis(&config, &trace_text);

    Feed_Parser(parser, plan, true, [&](std::size_t buffers) {
        if ((plan.Flags & Flag_Seek) && buffers == 2) parser.Resync_After_Jump();
    });
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
