// Fuzz target of the IAMF parser, driven through the framework as a file reader or the MP4 parser drives it. The
// plan's choice byte, bit 0: 0 a file of OBUs; 1 an "iacb" configuration record first (its length is the source's
// first byte, the record the bytes after it), then the rest as the track's samples (one per buffer).
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/audio/iamf/File_Iamf.h"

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
    orbicle::File_Iamf parser;
    if ((plan.Choice & 1) == 0) {
        parser.Attach_Analysis(&config, &trace_text);
        Feed_Parser(parser, plan, true);
    } else {
        Fuzz_Plan samples = plan;
        std::size_t record_size = 0;
        if (plan.Source_Size != 0) {
            record_size = plan.Source[0];
            if (record_size > plan.Source_Size - 1) record_size = plan.Source_Size - 1;
            samples.Source = plan.Source + 1 + record_size;
            samples.Source_Size = plan.Source_Size - 1 - record_size;
        }
        Feed_Sub_Parser_Frames(parser, samples, config, trace_text, [&] {
            if (plan.Source_Size == 0) return;
            // The record as the MP4 parser hands it: the parser's current buffer, from a block of exactly its size.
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
