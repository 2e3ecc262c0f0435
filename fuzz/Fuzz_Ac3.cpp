// Fuzz target of the AC-3 family parser (AC-3, E-AC-3, TrueHD, MLP, time stamps, EMDF), driven through the framework
// as the registry or a container drives it, then finalized and every field read back. The trailer's choice byte
// picks the creator's settings: 0 none (the registry), 1 two frames before the fill (RIFF, Ogg, SMPTE ST 337),
// 2 and 3 a dac3 or dec3 record as the first buffer (MP4), 4 a dmlp record (its first byte is the record size,
// up to 32 bytes, then the record and the frames), 5 a container's sub-parser. Flag_Target_1 turns
// "file_ac3_ignorecrc" on, which opens nothing for a memory source.
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/audio/ac3/File_Ac3.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

constexpr std::size_t Dmlp_Record_Max = 32;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    trelvox_fuzz::Prepare_Process();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace trelvox_fuzz;
    Fuzz_Plan plan = Read_Plan(data, size);
    const Trace_Scope trace(plan);

    orbicle::Analysis_Config config;
    Register_Event_Consumer(config);
    config.Set_File_ParseSpeed((plan.Flags & Flag_Quick_Parse) ? 0.5F : 1.0F);
    if (plan.Flags & Flag_Target_1) config.Set_File_Ac3_IgnoreCrc(true);

    std::string trace_text;
    orbicle::File_Ac3 parser;
    switch (plan.Choice % 6) {
    case 1:
        parser.Frames_To_Fill = 2;
        break;
    case 2:
        parser.Dac3_Pending = true;
        break;
    case 3:
        parser.Dec3_Pending = true;
        break;
    case 4:
        parser.Dmlp_Pending = true;
        break;
    case 5:
        parser.Is_Sub_Parser = true;
        break;
    default:
        break;
    }
    parser.Attach_Analysis(&config, &trace_text);

    if (parser.Dmlp_Pending) {
        // The record as an MP4 parser hands it over, before the frames.
        if (plan.Source_Size == 0) return 0;
        const std::size_t record = std::min<std::size_t>({plan.Source[0], Dmlp_Record_Max, plan.Source_Size - 1});
        parser.Is_Sub_Parser = true;
        parser.Buffer_Data = plan.Source + 1;
        parser.Buffer_Length = record;
        parser.Element_Read_Offset = 0;
        parser.Element_Data_Size = record;
        parser.Parse_Config_Record();
        parser.Buffer_Data = nullptr;
        parser.Buffer_Length = 0;
        parser.Element_Read_Offset = 0;
        parser.Element_Data_Size = 0;
        plan.Source += record + 1;
        plan.Source_Size -= record + 1;
        if (parser.Is_Finished()) return 0;
    }

    Feed_Parser(parser, plan, true);
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
