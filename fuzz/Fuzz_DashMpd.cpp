// Fuzz target of the DASH manifest reader (segment templates, timelines, the names they make and probe) and the
// referenced-files resolver behind it. Each input gets an empty folder of its own (Fuzz_Package_Folder.h): the
// document is "manifest.mpd" there, fed in the plan's buffers and finalized, which opens what its references name,
// and every field is read back. Trailer bits of this target (Fuzz_Support.h): Flag_Target_1 writes segments of
// the fixtures (Fuzz_Package_Media.h), so that probes find files and references open: "init.mp4" a movie of a
// video and an audio track, "a.mp4" the initialization of an AAC track, "0.m4s" that of an AVC track, "1.m4s" and
// "2.m4s" a media segment of the AAC track. The source is the document up to its first zero byte; what follows is
// not used. The segments' own parsing is their targets': when the fuzzer's bytes were the segments, mutation
// mostly left them in no format, and most of this target's time went to the trial of every parser on them.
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
    if (input.Flags & Flag_Target_1) {
        folder.Write("init.mp4", Ismv_Movie.Data, Ismv_Movie.Size);
        folder.Write("a.mp4", Mp4_Audio_Init.Data, Mp4_Audio_Init.Size);
        folder.Write("0.m4s", Mp4_Video_Init.Data, Mp4_Video_Init.Size);
        for (const char* name : {"1.m4s", "2.m4s"})
            folder.Write(name, Mp4_Audio_Segment.Data, Mp4_Audio_Segment.Size);
    }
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
