// Fuzz target of the AV2 parser, driven through the framework as a file reader or a container drives it. The plan's
// choice byte, bits 0 and 1: 0 a file of size-prefixed OBUs, 1 one OBU per buffer without its size (MP4 samples),
// 2 size-prefixed OBUs in whole frames of a container (one per buffer), 3 an AV2 configuration record first (its
// length is the source's first byte, the record the bytes after it), then the rest as whole frames.
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/video/av2/File_Av2.h"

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
    orbicle::File_Av2 parser;
    const std::uint8_t mode = plan.Choice & 3;
    if (mode == 0) {
        parser.Size_Prefixed_Obu = true;
        parser.Attach_Analysis(&config, &trace_text);
        Feed_Parser(parser, plan, true);
    } else {
        parser.Size_Prefixed_Obu = mode != 1;
        parser.Blocks_Are_Whole = true;
        Fuzz_Plan frames = plan;
        std::size_t record_size = 0;
        if (mode == 3 && plan.Source_Size != 0) {
            record_size = plan.Source[0];
            if (record_size > plan.Source_Size - 1) record_size = plan.Source_Size - 1;
            frames.Source = plan.Source + 1 + record_size;
            frames.Source_Size = plan.Source_Size - 1 - record_size;
        }
        Feed_Sub_Parser_Frames(parser, frames, config, trace_text, [&] {
            if (mode != 3 || plan.Source_Size == 0) return;
            // The record as a container hands it: the parser's current buffer, from a block of exactly its size.
            Feed_Exact_Copy(plan.Source + 1, record_size, [&](const std::uint8_t* record, std::size_t length) {
                parser.Buffer_Data = record;
                parser.Buffer_Length = length;
                parser.Buffer_Cursor = 0;
                parser.Element_Read_Offset = 0;
                parser.Element_Data_Size = length;
                parser.Parse_Config_Record();
                parser.Buffer_Data = parser.Saved_Bytes_Size != 0 ? parser.Saved_Bytes.get() : nullptr;
                parser.Buffer_Length = parser.Saved_Bytes_Size;
                parser.Element_Read_Offset = 0;
                parser.Element_Data_Size = 0;
            });
        });
    }
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
