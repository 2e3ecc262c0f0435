// Fuzz target of the frame-header parsers of intra codecs (and Theora), driven as a container feeds them: one frame
// (or packet) per buffer. The source's first byte picks the parser: 0 HuffYUV with a codec header first (its length
// is the second byte), 1 HuffYUV frames only, 2 CineForm, 3 Canopus HQ, 4 Fraps, 5 Lagarith, 6 AIC, 7 Theora.
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/shared/Stream_Parsers.h"
#include "parsers/video/File_Theora.h"
#include "parsers/video/intra/File_Aic.h"
#include "parsers/video/intra/File_Canopus.h"
#include "parsers/video/intra/File_CineForm.h"
#include "parsers/video/intra/File_Fraps.h"
#include "parsers/video/intra/File_HuffYuv.h"
#include "parsers/video/intra/File_Lagarith.h"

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
    Fuzz_Plan plan = Read_Plan(data, size);
    const Trace_Scope trace(plan);
    if (plan.Source_Size == 0) return 0;
    const std::uint8_t kind = plan.Source[0] % 8;
    ++plan.Source;
    --plan.Source_Size;

    orbicle::Analysis_Config config;
    Register_Event_Consumer(config);
    config.Set_File_ParseSpeed((plan.Flags & Flag_Quick_Parse) ? 0.5F : 1.0F);

    std::unique_ptr<orbicle::File__Analyze> parser;
    switch (kind) {
    case 0:
    case 1: {
        parser = std::make_unique<orbicle::File_HuffYuv>();
        orbicle::Set_HuffYuv_Geometry(*parser, static_cast<std::uint16_t>(plan.Flags & Flag_Target_1 ? 24 : 16),
                                      plan.Flags & Flag_Target_2 ? 576 : 0);
        break;
    }
    case 2:
        parser = std::make_unique<orbicle::File_CineForm>();
        break;
    case 3:
        parser = std::make_unique<orbicle::File_Canopus>();
        break;
    case 4:
        parser = std::make_unique<orbicle::File_Fraps>();
        break;
    case 5:
        parser = std::make_unique<orbicle::File_Lagarith>();
        break;
    case 6:
        parser = std::make_unique<orbicle::File_Aic>();
        break;
    default:
        parser = std::make_unique<orbicle::File_Theora>();
        break;
    }

    std::string trace_text;
    Fuzz_Plan frames = plan;
    std::size_t record_size = 0;
    if (kind == 0 && plan.Source_Size != 0) {
        record_size = plan.Source[0];
        if (record_size > plan.Source_Size - 1) record_size = plan.Source_Size - 1;
        frames.Source = plan.Source + 1 + record_size;
        frames.Source_Size = plan.Source_Size - 1 - record_size;
    }
    orbicle::File__Analyze& p = *parser;
    Feed_Sub_Parser_Frames(p, frames, config, trace_text, [&] {
        if (kind != 0) return;
        // The codec header as the AVI reader hands it: the parser's current buffer, from a block of its size.
        Feed_Exact_Copy(plan.Source + 1, record_size, [&](const std::uint8_t* record, std::size_t length) {
            p.Buffer_Data = record;
            p.Buffer_Length = length;
            p.Buffer_Cursor = 0;
            p.Element_Read_Offset = 0;
            p.Element_Data_Size = length;
            p.Parse_Config_Record();
            p.Buffer_Data = nullptr;
            p.Buffer_Length = 0;
            p.Element_Read_Offset = 0;
            p.Element_Data_Size = 0;
        });
    });
    Read_All_Fields(p);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
