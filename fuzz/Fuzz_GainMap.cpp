// Fuzz target of the ISO 21496-1 gain-map metadata parser, fed one block as the JPEG, PNG and HEIF parsers hand it.
// The plan's choice byte: bit 0 the leading version byte (HEIF tone-map items), bit 1 a Video stream, bit 2 the
// creator's record.
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/image/File_GainMap.h"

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
    Configure_Dv_Analysis(config, plan);

    std::string trace_text;
    orbicle::GainMap_metadata record;
    orbicle::File_GainMap parser;
    parser.Has_Version_Byte = (plan.Choice & 0x01) != 0;
    if (plan.Choice & 0x02) parser.Stream_Kind = orbicle::StreamKind::Video;
    if (plan.Choice & 0x04) parser.Metadata_Record = &record;
    Feed_Sub_Parser_Frames(parser, plan, config, trace_text, {}, [](std::size_t) {});
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());
    Consume(&record, sizeof record);
    return 0;
}
