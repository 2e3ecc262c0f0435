// Fuzz target of the DTVCC transport (A/53 cc_data and DVD caption user data), fed as the video parsers feed it: a
// parent with the MPEG video parser identifier hands it one payload per call under the stream identifier of its
// kind. The source is a run of payloads, each a length byte and that many bytes. The choice byte gives the format
// kind (its value modulo 3) and the aspect ratio (bits 2-3: unknown, 4:3, 16:9, 3). Trailer bits of this target
// (Fuzz_Support.h): Flag_Target_1 sets "file_displaycaptions" to "Stream", Flag_Target_2 to "Content",
// Flag_Target_3 hands the transport a caption service map that declares both line-21 fields and service 2. With
// Flag_Seek, a discontinuity follows the second payload.
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/text/File_DtvccTransport.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

class Fuzz_DtvccTransport_Parent : public orbicle::File__Analyze {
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
    if (plan.Flags & Flag_Target_1) config.Set_File_DisplayCaptions(orbicle::Display_Captions_Mode::Stream);
    if (plan.Flags & Flag_Target_2) config.Set_File_DisplayCaptions(orbicle::Display_Captions_Mode::Content);

    orbicle::Caption_Service_Map map;
    map.Line21_Languages[0] = "eng";
    map.Line21_Languages[1] = "spa";
    map.Dtvcc_Services[2] = {"fra", 3};
    const std::uint32_t kind = plan.Choice % 3;
    const double ratios[] = {0, 4.0 / 3, 16.0 / 9, 3.0};

    std::string trace_text;
    Fuzz_DtvccTransport_Parent parent;
    parent.Attach_Analysis(&config, &trace_text);
    parent.Stream_Id_Formats[0] = 0x80;
    parent.Current_Element_Code = kind == 2 ? 0x434301F800000000 : 0x4741393400000003;
    orbicle::File_DtvccTransport transport;
    transport.Format_Kind = kind;
    transport.Aspect_Ratio = ratios[(plan.Choice >> 2) & 3];
    if (plan.Flags & Flag_Target_3) transport.Caption_Services_Declared = &map;
    parent.Start_Sub_Parser(&transport);

    // A carrier hands over a few payloads per picture: a long source is cut after as many records as the
    // progress guard lets a source have buffers, instead of being taken for a parser that does not progress.
    Progress_Guard guard;
    std::size_t payloads = 0;
    std::size_t records = 0;
    for (std::size_t at = 0;
         at < plan.Source_Size && !transport.Is_Finished() && records++ < Buffer_Cutter::Max_Buffers;) {
        guard.Count_Buffer();
        const std::size_t length = std::min<std::size_t>(plan.Source[at], plan.Source_Size - at - 1);
        Feed_Exact_Copy(plan.Source + at + 1, length, [&](const std::uint8_t* bytes, std::size_t count) {
            parent.Hand_Over(transport, bytes, count);
        });
        at += 1 + length;
        if ((plan.Flags & Flag_Seek) && ++payloads == 2) transport.Resync_After_Jump();
    }
    transport.Run_Finishing();
    Read_All_Fields(transport);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
