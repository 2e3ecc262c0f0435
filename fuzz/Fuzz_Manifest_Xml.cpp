// Fuzz target of the small XML manifests: HDS (File_HdsF4m), Smooth Streaming server manifests (File_Ism) and DXW
// indexes (File_Dxw), and the referenced-files resolver behind them. Each input gets an empty folder of its own
// (Fuzz_Package_Folder.h); the trailer's choice picks the reader (0 HDS, 1 ISM, 2 DXW, then in turn), the document
// is written there, fed in the plan's buffers and finalized, which opens what it names, and every field is read
// back. Trailer bits of this target (Fuzz_Support.h): Flag_Target_1 writes media of the fixtures under the names
// the documents refer to (Fuzz_Package_Media.h): a movie of a video and an audio track as "aSeg1.f4f" and "a.ismv"
// (one file), a DV clip as "a.dv" and subtitles as "b.srt", so that references open and their streams are taken
// in. The source is the document up to its first zero byte; what follows is not used. The media's own parsing is
// their targets': when the fuzzer's bytes were the referenced file, mutation mostly left it in no format, and most
// of this target's time went to the trial of every parser on it.
#include "Fuzz_Package_Folder.h"

#include "config/Analysis_Config.h"
#include "parsers/package/File_Dxw.h"
#include "parsers/package/File_HdsF4m.h"
#include "parsers/package/File_Ism.h"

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
    const Fuzz_Plan input = Read_Plan(data, size);
    const Package_Scratch folder(input);
    if (folder.Root.empty()) return 0;
    std::unique_ptr<orbicle::File__Analyze> parser;
    const char* document = nullptr;
    switch (input.Choice % 3) {
    case 0:
        parser = std::make_unique<orbicle::File_HdsF4m>();
        document = "index.f4m";
        break;
    case 1:
        parser = std::make_unique<orbicle::File_Ism>();
        document = "a.ism";
        break;
    default:
        parser = std::make_unique<orbicle::File_Dxw>();
        document = "index.dxw";
        break;
    }
    folder.Write(document, folder.Document.Source, folder.Document.Source_Size);
    if (input.Flags & Flag_Target_1) {
        folder.Link_Media(Ismv_Movie, {"aSeg1.f4f", "a.ismv"});
        folder.Link_Media(Dv_Clip, {"a.dv"});
        folder.Link_Media(Srt_Cues, {"b.srt"});
    }
    const Trace_Scope trace(input);

    orbicle::Analysis_Config config;
    Register_Event_Consumer(config);
    config.Set_File_ParseSpeed((input.Flags & Flag_Quick_Parse) ? 0.5F : 1.0F);
    std::string trace_text;
    parser->Attach_Analysis(&config, &trace_text);
    parser->Source_Name = vosk::WideString().Decode_Utf8(folder.Root + "/" + document);
    Feed_Parser(*parser, folder.Document, !(input.Flags & Flag_Not_Seekable));
    Read_All_Fields(*parser);
    Consume(trace_text.data(), trace_text.size());
    // The parser goes before the configuration it is attached to, as in an analysis: its references helper lets go
    // of what it put in the configuration.
    parser.reset();
    return 0;
}
