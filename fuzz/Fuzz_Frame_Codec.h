// The body of the fuzz targets of the frame parsers that a container feeds one frame per buffer, optionally after a
// configuration record: with_record, the source's first byte is the record's length and the record the bytes after
// it, handed over as the container's current element; the plan's buffers of the rest are the frames.
#pragma once

#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "framework/File__Analyze.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace trelvox_fuzz {

inline void Fuzz_Frames_After_Record(orbicle::File__Analyze& parser, const Fuzz_Plan& plan, bool with_record,
                                     orbicle::Analysis_Config& config) {
    std::string trace_text;
    with_record = with_record && plan.Source_Size != 0;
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
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());
}

} // namespace trelvox_fuzz
