// Fuzz target of the SCTE 20 caption parser, fed as the MPEG video parser feeds it: a parent with the MPEG video
// parser identifier hands it one payload per call (the source is a run of payloads, each a length byte and that
// many bytes) with the picture coding of the trailer's choice byte: bits 0-1 picture_structure (Flag_Target_1:
// none set yet), bit 2 progressive_sequence, bit 3 top_field_first, bit 4 progressive_frame, bit 5
// repeat_first_field. Flag_Target_2 sets "file_displaycaptions" to "Stream". With Flag_Seek, a discontinuity
// follows the second payload.
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/text/File_Scte20.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

class Fuzz_Scte20_Parent : public orbicle::File__Analyze {
public:
    void Hand_Over(File__Analyze& sub, const std::uint8_t* data, std::size_t size) {
        Buffer_Data = data;
        Buffer_Length = Element_Data_Size = size;
        Buffer_Cursor = Element_Read_Offset = 0;
        Feed_Sub_Parser(&sub, data, size, false);
        Buffer_Data = nullptr;
        Buffer_Length = Element_Data_Size = 0;
    }
};

} // namespace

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
    if (plan.Flags & Flag_Target_2) config.Set_File_DisplayCaptions(orbicle::Display_Captions_Mode::Stream);

    orbicle::Scte20_Picture_Flags picture;
    if (!(plan.Flags & Flag_Target_1)) picture.Picture_Structure = plan.Choice & 3;
    picture.Progressive_Sequence = (plan.Choice >> 2) & 1;
    picture.Top_Field_First = (plan.Choice >> 3) & 1;
    picture.Progressive_Frame = (plan.Choice >> 4) & 1;
    picture.Repeat_First_Field = (plan.Choice >> 5) & 1;

    std::string trace_text;
    Fuzz_Scte20_Parent parent;
    parent.Attach_Analysis(&config, &trace_text);
    parent.Stream_Id_Formats[0] = 0x80;
    parent.Current_Element_Code = 0x0000000300000000;
    orbicle::File_Scte20 parser;
    parent.Start_Sub_Parser(&parser);

    // A carrier hands over a few payloads per picture: a long source is cut after as many records as the
    // progress guard lets a source have buffers, instead of being taken for a parser that does not progress.
    Progress_Guard guard;
    std::size_t payloads = 0;
    std::size_t records = 0;
    for (std::size_t at = 0;
         at < plan.Source_Size && !parser.Is_Finished() && records++ < Buffer_Cutter::Max_Buffers;) {
        guard.Count_Buffer();
        const std::size_t length = std::min<std::size_t>(plan.Source[at], plan.Source_Size - at - 1);
        parser.Set_Feed_Scte20_Picture(picture);
        Feed_Exact_Copy(plan.Source + at + 1, length,
                        [&](const std::uint8_t* bytes, std::size_t count) { parent.Hand_Over(parser, bytes, count); });
        at += 1 + length;
        if ((plan.Flags & Flag_Seek) && ++payloads == 2) parser.Resync_After_Jump();
    }
    parser.Run_Finishing();
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
