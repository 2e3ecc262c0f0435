// Fuzz target of the parser of session files (the whole-file reading and the track-to-file matching) and the
// referenced-files resolver behind it. Each input gets an empty scratch folder (Fuzz_Package_Folder.h) in which the
// parser is told its file, Song.ptx, lies; the source is fed in the plan's buffers, following the parser's jumps, and
// finalized, which resolves the names it found (none exists, so each is reported missing), and every field is read
// back. Flag_Target_1 writes the source itself into the folder under its name, so that a name that leads back to it
// meets the loop check.
#include "Fuzz_Package_Folder.h"
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/package/ptx/File_Ptx.h"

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
    const Package_Folder folder;
    if (folder.Root.empty()) return 0;
    if (plan.Flags & Flag_Target_1) folder.Write("Song.ptx", plan.Source, plan.Source_Size);
    const Trace_Scope trace(plan);

    orbicle::Analysis_Config config;
    Configure_Dv_Analysis(config, plan);
    std::string trace_text;
    orbicle::File_Ptx parser;
    parser.Attach_Analysis(&config, &trace_text);
    parser.Source_Name = vosk::WideString().Decode_Utf8(folder.Root + "/Song.ptx");
    Feed_Parser(parser, plan, config.Get_File_IsSeekable());
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
