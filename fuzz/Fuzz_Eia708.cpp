// Fuzz target of the CEA-708 decoder, fed as its carriers feed it: a parent with the MPEG video parser identifier
// hands it two bytes at a time under the A/53 stream identifier. The source is read as records of four bytes: the
// pair's cc_type (its value modulo 5; 4 is the discard marker, fed as an empty block), an aspect-ratio selector
// (0: none given; then 4:3, 16:9, 3, 0, -1, NaN, 1e300, infinity, and for other values the byte divided by 16),
// and the two bytes. Trailer bits of this target (Fuzz_Support.h): Flag_Target_1 takes "file_displaycaptions"
// from the choice byte (Command, Content, Stream), Flag_Target_3 hands the decoder a caption service map that
// declares services 1 and 5. With Flag_Seek, a discontinuity follows the second record.
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/text/File_Eia708.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

namespace {

class Fuzz_Eia708_Parent : public orbicle::File__Analyze {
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

double Fuzz_Eia708_Aspect_Ratio(std::uint8_t selector) {
    switch (selector) {
    case 1:
        return 4.0 / 3;
    case 2:
        return 16.0 / 9;
    case 3:
        return 3.0;
    case 4:
        return 0;
    case 5:
        return -1;
    case 6:
        return std::numeric_limits<double>::quiet_NaN();
    case 7:
        return 1e300;
    case 8:
        return std::numeric_limits<double>::infinity();
    default:
        return selector / 16.0;
    }
}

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
    if (plan.Flags & Flag_Target_1)
        config.Set_File_DisplayCaptions(static_cast<orbicle::Display_Captions_Mode>(plan.Choice % 3));

    orbicle::Caption_Service_Map map;
    map.Dtvcc_Services[1] = {"eng", 3};
    map.Dtvcc_Services[5] = {"spa, fra", 1};
    std::string trace_text;
    Fuzz_Eia708_Parent parent;
    parent.Attach_Analysis(&config, &trace_text);
    parent.Stream_Id_Formats[0] = 0x80;
    parent.Current_Element_Code = 0x4741393400000003;
    orbicle::File_Eia708 decoder;
    parent.Start_Sub_Parser(&decoder);

    // A carrier hands over a few payloads per picture: a long source is cut after as many records as the
    // progress guard lets a source have buffers, instead of being taken for a parser that does not progress.
    Progress_Guard guard;
    std::size_t records = 0;
    for (std::size_t at = 0;
         at + 4 <= plan.Source_Size && !decoder.Is_Finished() && records++ < Buffer_Cutter::Max_Buffers; at += 4) {
        guard.Count_Buffer();
        const std::uint8_t* record = plan.Source + at;
        decoder.Cc_Type = record[0] % 5;
        if (record[1] != 0) decoder.Aspect_Ratio = Fuzz_Eia708_Aspect_Ratio(record[1]);
        if (plan.Flags & Flag_Target_3) decoder.Caption_Services_Declared = &map;
        static const std::uint8_t nothing = 0;
        if (decoder.Cc_Type == 4)
            parent.Hand_Over(decoder, &nothing, 0);
        else
            Feed_Exact_Copy(record + 2, 2, [&](const std::uint8_t* bytes, std::size_t count) {
                parent.Hand_Over(decoder, bytes, count);
            });
        if ((plan.Flags & Flag_Seek) && at == 4) decoder.Resync_After_Jump();
    }
    decoder.Run_Finishing();
    Read_All_Fields(decoder);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
