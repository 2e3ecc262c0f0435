// Fuzz target of the sequence side-file parser and the referenced-files resolver behind it. Each input gets an
// empty scratch folder (Fuzz_Package_Folder.h) holding Reel/x.xml, the side file the parser is told it reads, and
// numbered folders and files beside it named by the input's tail (the trailer's choice byte): bits 0-1 the number
// of folders, bits 2-4 the files in each, bits 5-6 the folder digits minus 1, bit 7 a first folder whose numbering
// continues into the second. The files are empty or, with Flag_Target_1, hold the source itself.
#include "Fuzz_Package_Folder.h"
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/package/File_SequenceInfo.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

std::string Padded(unsigned value, unsigned digits) {
    std::string text = std::to_string(value);
    return std::string(text.size() < digits ? digits - text.size() : 0, '0') + text;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    trelvox_fuzz::Prepare_Process();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace trelvox_fuzz;
    const Fuzz_Plan plan = Read_Plan(data, size);
    const Package_Folder folder;
    if (folder.Root.empty()) return 0;
    const unsigned folders = plan.Choice & 3;
    const unsigned files = (plan.Choice >> 2) & 7;
    const unsigned folder_digits = 1 + ((plan.Choice >> 5) & 3);
    const bool continued = (plan.Choice & 0x80) != 0;
    const bool with_source = (plan.Flags & Flag_Target_1) != 0;
    unsigned number = 0;
    for (unsigned f = 0; f < folders; ++f) {
        if (!continued) number = 0;
        for (unsigned k = 0; k < files; ++k, ++number)
            folder.Write("Reel/Reel_" + Padded(f, folder_digits) + "/Reel_" + Padded(number, 5) + ".dv",
                         with_source ? plan.Source : nullptr, with_source ? plan.Source_Size : 0);
    }
    folder.Write("Reel/x.xml", plan.Source, plan.Source_Size);
    const Trace_Scope trace(plan);

    orbicle::Analysis_Config config;
    Configure_Dv_Analysis(config, plan);
    std::string trace_text;
    orbicle::File_SequenceInfo parser;
    parser.Attach_Analysis(&config, &trace_text);
    parser.Source_Name = vosk::WideString().Decode_Utf8(folder.Root + "/Reel/x.xml");
    Feed_Parser(parser, plan, config.Get_File_IsSeekable());
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
