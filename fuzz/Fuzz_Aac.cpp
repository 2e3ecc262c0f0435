// Fuzz target of the AAC parser, driven through the framework as a container or the registry drives it. Trailer of
// this target (Fuzz_Support.h): the choice byte modulo 7 is the mode the creator sets (0 found by the parser, 1
// AudioSpecificConfig, 2 raw access units, 3 ADIF, 4 ADTS, 5 LATM, 6 HE-AAC wave header), and an odd choice / 7
// walks every raw data block ("file_macroblocks_parse" 1); Flag_Target_1 makes it a
// sub-parser; Flag_Target_2 gives it the low 16 bits of the seek value as the MP4 sample entry's rate; Flag_Target_3
// announces the Extended HE AAC profile (the profile cross-checks). In the modes without frame headers each buffer
// of the plan is one access unit.
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/audio/aac/File_Aac.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

constexpr std::uint8_t Aac_Fuzz_Extended_He_Aac_L2 = 0x49;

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
    config.Set_File_ParseSpeed((plan.Flags & Flag_Quick_Parse) ? 0.4F : 1.0F);
    if ((plan.Choice / 7) % 2) config.Set_File_Macroblocks_Parse(1);

    std::string trace_text;
    orbicle::File_Aac parser;
    parser.Mode = static_cast<orbicle::File_Aac::Aac_Mode>(plan.Choice % 7);
    if (plan.Flags & Flag_Target_1) parser.Is_Sub_Parser = true;
    if (plan.Flags & Flag_Target_2) parser.Container_SamplingRate = static_cast<std::uint16_t>(plan.Seek_Value);
    if (plan.Flags & Flag_Target_3) parser.Set_Audio_Profile_Level(Aac_Fuzz_Extended_He_Aac_L2);
    parser.Attach_Analysis(&config, &trace_text);

    Feed_Parser(parser, plan, !(plan.Flags & Flag_Not_Seekable));
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
