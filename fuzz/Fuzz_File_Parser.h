// The body of the fuzz targets of the file parsers that need nothing but their input: the source is fed in the
// plan's buffers, every jump the parser asks for is followed, then the input is finalized and every field read back.
#pragma once

#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace trelvox_fuzz {

template <class Parser> int Fuzz_File_Parser(const std::uint8_t* data, std::size_t size) {
    const Fuzz_Plan plan = Read_Plan(data, size);
    const Trace_Scope trace(plan);

    orbicle::Analysis_Config config;
    Configure_Dv_Analysis(config, plan);

    std::string trace_text;
    Parser parser;
    parser.Attach_Analysis(&config, &trace_text);

    Feed_Parser(parser, plan, config.Get_File_IsSeekable(), [](std::size_t) {});
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}

} // namespace trelvox_fuzz
