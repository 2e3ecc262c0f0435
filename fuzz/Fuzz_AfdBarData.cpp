// Fuzz target of the active format description and bar data parser, fed as the video parsers feed it: one payload
// per call (the source is a run of payloads, each a length byte and that many bytes). The trailer's choice byte
// gives the kind (bits 0-1: 0 to 3) and the frame aspect class (bits 2-3: 0, 1, 255, 7).
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/text/File_AfdBarData.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

class Fuzz_AfdBarData_Parent : public orbicle::File__Analyze {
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
    const std::uint8_t classes[] = {0, 1, 255, 7};

    std::string trace_text;
    Fuzz_AfdBarData_Parent parent;
    parent.Attach_Analysis(&config, &trace_text);
    orbicle::File_AfdBarData parser;
    parser.Format_Kind = plan.Choice & 3;
    parser.Frame_Aspect_Class = classes[(plan.Choice >> 2) & 3];
    parent.Start_Sub_Parser(&parser);

    // A carrier hands over a few payloads per picture: a long source is cut after as many records as the
    // progress guard lets a source have buffers, instead of being taken for a parser that does not progress.
    Progress_Guard guard;
    std::size_t records = 0;
    for (std::size_t at = 0;
         at < plan.Source_Size && !parser.Is_Finished() && records++ < Buffer_Cutter::Max_Buffers;) {
        guard.Count_Buffer();
        const std::size_t length = std::min<std::size_t>(plan.Source[at], plan.Source_Size - at - 1);
        Feed_Exact_Copy(plan.Source + at + 1, length,
                        [&](const std::uint8_t* bytes, std::size_t count) { parent.Hand_Over(parser, bytes, count); });
        at += 1 + length;
    }
    if (!parser.Is_Finished()) parser.Run_Finishing();
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
