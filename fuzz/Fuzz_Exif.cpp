// Fuzz target of the Exif/TIFF directory reader, handed a block as the JPEG, PNG and HEIF parsers hand it, or read
// as a file. The plan's choice byte: bit 0 the HEIF item form (header length and identifier first), bit 1 an MPF
// index, bit 2 a maker note, bit 3 little-endian (the byte order a maker note inherits), bit 4 read as a file.
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/image/File_Exif.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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
    std::vector<orbicle::Mp_Entry> entries;
    orbicle::File_Exif parser;
    parser.Header_Length_First = (plan.Choice & 0x01) != 0;
    if (plan.Choice & 0x02) parser.Mp_Entries = &entries;
    parser.Maker_Note_Mode = (plan.Choice & 0x04) != 0;
    parser.Little_Endian = (plan.Choice & 0x08) != 0;
    parser.Maker_Note_Position = plan.Seek_Value;
    if (plan.Choice & 0x10) {
        parser.Attach_Analysis(&config, &trace_text);
        Feed_Parser(parser, plan, config.Get_File_IsSeekable());
    } else {
        Feed_Sub_Parser_Frames(parser, plan, config, trace_text, {}, [](std::size_t) {});
    }
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());
    Consume(entries.data(), entries.size() * sizeof(orbicle::Mp_Entry));
    return 0;
}
