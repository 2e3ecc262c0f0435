// Fuzz target of the HLS playlist reader (lines, variants, key tags, the key side file) and the referenced-files
// resolver behind it, with the decryption of the segments. Each input gets an empty folder of its own
// (Fuzz_Package_Folder.h): the document is "list.m3u8" there and the companion (the input's tail after its first
// zero byte) its key file "list.m3u8.key", whatever its size; the playlist is fed in the plan's buffers and
// finalized, which opens what it names, and every field is read back. Trailer bits of this target (Fuzz_Support.h):
// Flag_Target_1 also writes the segments "a.ts" and "b.ts", one small transport stream of the fixtures under both
// names (Fuzz_Package_Media.h), and gives the companion the name of the variant "v.m3u8" too. The segments' own
// parsing is the transport-stream target's; a variant of the input's bytes is the referenced file that no parser
// may take.
#include "Fuzz_Package_Folder.h"
#include "Fuzz_Package_Media.h"

#include "config/Analysis_Config.h"
#include "parsers/package/File_Hls.h"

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
    folder.Write("list.m3u8", folder.Document.Source, folder.Document.Source_Size);
    folder.Write_Companion({"list.m3u8.key"});
    if (input.Flags & Flag_Target_1) {
        folder.Link_Media(Ts_Segment, {"a.ts", "b.ts"});
        folder.Write_Companion({"v.m3u8"});
    }
    const Trace_Scope trace(input);

    orbicle::Analysis_Config config;
    Register_Event_Consumer(config);
    config.Set_File_ParseSpeed((input.Flags & Flag_Quick_Parse) ? 0.5F : 1.0F);
    std::string trace_text;
    orbicle::File_Hls parser;
    parser.Attach_Analysis(&config, &trace_text);
    parser.Source_Name = vosk::WideString().Decode_Utf8(folder.Root + "/list.m3u8");
    Feed_Parser(parser, folder.Document, !(input.Flags & Flag_Not_Seekable));
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
