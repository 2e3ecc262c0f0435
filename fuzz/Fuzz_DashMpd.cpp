// Fuzz target of the DASH manifest reader (segment templates, timelines, the names they make and probe) and the
// referenced-files resolver behind it. Each input gets an empty folder of its own (Fuzz_Package_Folder.h): the
// document is "manifest.mpd" there, fed in the plan's buffers and finalized, which opens what its references name,
// and every field is read back. Trailer bits of this target (Fuzz_Support.h): Flag_Target_1 writes the companion
// as the segments "a.mp4", "init.mp4", "1.m4s", "2.m4s" and "0.m4s", so that probes find files and references
// open.
#include "Fuzz_Package_Folder.h"

#include "config/Analysis_Config.h"
#include "parsers/package/dash/File_DashMpd.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    trelvox_fuzz::Prepare_Process();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace trelvox_fuzz;
    const Fuzz_Plan input = Read_Plan(data, size);
    const Package_Scratch folder(input);
    if (folder.Root.empty()) return 0;
    folder.Write("manifest.mpd", folder.Document.Source, folder.Document.Source_Size);
    if (input.Flags & Flag_Target_1) folder.Write_Companion({"a.mp4", "init.mp4", "1.m4s", "2.m4s", "0.m4s"});
    const Trace_Scope trace(input);

    orbicle::Analysis_Config config;
    Register_Event_Consumer(config);
    config.Set_File_ParseSpeed((input.Flags & Flag_Quick_Parse) ? 0.5F : 1.0F);
    std::string trace_text;
    orbicle::File_DashMpd parser;
    parser.Attach_Analysis(&config, &trace_text);
    parser.Source_Name = vosk::WideString().Decode_Utf8(folder.Root + "/manifest.mpd");
    Feed_Parser(parser, folder.Document, !(input.Flags & Flag_Not_Seekable));
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
