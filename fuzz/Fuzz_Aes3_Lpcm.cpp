// Fuzz target of the AES3 and LPCM carriers and of the ADPCM and PS2 audio parsers, driven through the framework
// as their containers drive them: one packet per buffer (the plan's buffer sizes), then the input is finalized and
// every field read back. The first byte of the source is a setting of the class (ST 331 quantization, the ADPCM
// codec identifier), the rest the packets. Trailer: the choice byte picks the class (choice % 6: 0 SMPTE ST 302,
// 1 SMPTE ST 331, 2 Blu-ray LPCM, 3 DVD LPCM, 4 PS2 audio, 5 ADPCM); Flag_Target_1 turns the demux output on
// (DVD LPCM: with 20-bit samples cut to 16), Flag_Target_2 the unpacketizing demux of the candidates.
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/audio/adpcm/File_Adpcm.h"
#include "parsers/audio/adpcm/File_Ps2Audio.h"
#include "parsers/audio/aes3/File_SmpteSt0302.h"
#include "parsers/audio/aes3/File_SmpteSt0331.h"
#include "parsers/audio/lpcm/File_Pcm_M2ts.h"
#include "parsers/audio/lpcm/File_Pcm_Vob.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

constexpr std::size_t Aes3_Settings_Size = 1;
constexpr std::uint32_t Aes3_Quantizations[] = {0, 16, 20, 24};
constexpr const char16_t* Adpcm_Ids[] = {u"alaw", u"ulaw", u"ima4", u"6", u"7", u"102", u"171", u"172", u"", u"999"};

std::unique_ptr<orbicle::File__Analyze> Make_Carrier(std::uint8_t choice, std::uint8_t setting) {
    switch (choice % 6) {
    case 0:
        return std::make_unique<orbicle::File_SmpteSt0302>();
    case 1: {
        auto parser = std::make_unique<orbicle::File_SmpteSt0331>();
        parser->Quantization_Bits = Aes3_Quantizations[setting & 3];
        return parser;
    }
    case 2:
        return std::make_unique<orbicle::File_Pcm_M2ts>();
    case 3:
        return std::make_unique<orbicle::File_Pcm_Vob>();
    case 4:
        return std::make_unique<orbicle::File_Ps2Audio>();
    default: {
        auto parser = std::make_unique<orbicle::File_Adpcm>();
        parser->Codec_Id = Adpcm_Ids[setting % (sizeof Adpcm_Ids / sizeof Adpcm_Ids[0])];
        return parser;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    trelvox_fuzz::Prepare_Process();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace trelvox_fuzz;
    Fuzz_Plan plan = Read_Plan(data, size);
    if (plan.Source_Size < Aes3_Settings_Size) return 0;
    const std::uint8_t setting = plan.Source[0];
    plan.Source += Aes3_Settings_Size;
    plan.Source_Size -= Aes3_Settings_Size;
    const Trace_Scope trace(plan);

    orbicle::Analysis_Config config;
    Register_Event_Consumer(config);
    config.Set_File_ParseSpeed((plan.Flags & Flag_Quick_Parse) ? 0.4F : 1.0F);
    if (plan.Flags & Flag_Target_1) config.Set_File_Demux_Pcm_20bitTo16bit(true);
    if (plan.Flags & Flag_Target_2) config.Set_File_Demux_Unpacketize(true);

    std::string trace_text;
    std::unique_ptr<orbicle::File__Analyze> parser = Make_Carrier(plan.Choice, setting);
    parser->Is_Sub_Parser = true;
    if (plan.Flags & Flag_Target_1) parser->Demux_Option = 1;
    parser->Attach_Analysis(&config, &trace_text);

    Feed_Parser(*parser, plan, true);
    Read_All_Fields(*parser);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
