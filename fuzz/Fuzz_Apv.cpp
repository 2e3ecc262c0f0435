// Fuzz target of the APV parser, driven through the framework as a file reader or a container drives it. The plan's
// choice byte, bit 0: whole samples of an MP4 track (one per buffer); bit 1 (with bit 0): an APVDecoderConfigurationRecord
// first (its length is the source's first byte, the record the bytes after it).
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/video/File_Apv.h"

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

    std::string trace_text;
    orbicle::File_Apv parser;
    if ((plan.Choice & 1) == 0) {
        parser.Attach_Analysis(&config, &trace_text);
        Feed_Parser(parser, plan, true);
    } else {
        parser.Blocks_Are_Whole = true;
        const bool with_record = (plan.Choice & 2) != 0 && plan.Source_Size != 0;
        Fuzz_Plan frames = plan;
        std::size_t record_size = 0;
        if (with_record) {
            record_size = plan.Source[0];
            if (record_size > plan.Source_Size - 1) record_size = plan.Source_Size - 1;
            frames.Source = plan.Source + 1 + record_size;
            frames.Source_Size = plan.Source_Size - 1 - record_size;
        }
        Feed_Sub_Parser_Frames(parser, frames, config, trace_text, [&] {
            if (!with_record) return;
            // The record as the MP4 container hands it: the parser's current buffer, from a block of its size.
            Feed_Exact_Copy(plan.Source + 1, record_size, [&](const std::uint8_t* record, std::size_t length) {
                parser.Buffer_Data = record;
                parser.Buffer_Length = length;
                parser.Buffer_Cursor = 0;
                parser.Element_Read_Offset = 0;
                parser.Element_Data_Size = length;
                parser.Parse_Config_Record();
                parser.Buffer_Data = nullptr;
                parser.Buffer_Length = 0;
                parser.Element_Read_Offset = 0;
                parser.Element_Data_Size = 0;
            });
        });
    }
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
