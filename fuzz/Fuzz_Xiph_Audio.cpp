// Fuzz target of the Opus, Vorbis, Speex and CELT header parsers, driven as Ogg, Matroska, MP4 and IAMF drive them:
// one packet per buffer of the plan. The plan's choice byte, bits 0 and 1: 0 Opus, 1 Vorbis, 2 Speex, 3 CELT; for
// Opus, bits 2 and 3: 0 the Ogg form (with "OpusHead"), 1 the MP4 form ("dOps"), 2 the IAMF form.
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/audio/xiph/File_Celt.h"
#include "parsers/audio/xiph/File_Opus.h"
#include "parsers/audio/xiph/File_Speex.h"
#include "parsers/audio/xiph/File_Vorbis.h"

#include <cstddef>
#include <cstdint>
#include <memory>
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

    std::string trace_text;
    std::unique_ptr<orbicle::File__Analyze> parser;
    switch (plan.Choice & 3) {
    case 0: {
        auto opus = std::make_unique<orbicle::File_Opus>();
        opus->Mp4_Form = ((plan.Choice >> 2) & 3) == 1;
        opus->Iamf_Form = ((plan.Choice >> 2) & 3) == 2;
        parser = std::move(opus);
        break;
    }
    case 1:
        parser = std::make_unique<orbicle::File_Vorbis>();
        break;
    case 2:
        parser = std::make_unique<orbicle::File_Speex>();
        break;
    default:
        parser = std::make_unique<orbicle::File_Celt>();
        break;
    }
    Feed_Sub_Parser_Frames(*parser, plan, config, trace_text);
    Read_All_Fields(*parser);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
