// Fuzz target of the DVD-Video information file reader. Each input finds an empty folder (the process's input
// folder, Input_Folder): the source is written there as VTS_01_0.IFO (or VIDEO_TS.IFO with Flag_Target_1) and fed
// in the plan's buffers, of a known size or, with Flag_Target_3, of none (as standard input is); the input is
// finalized, which opens the title set's video object, and every field is read back; the files are removed
// afterwards, so that the next input finds the folder empty. With Flag_Target_2 the title set has its video object
// VTS_01_1.VOB: a small program stream of MPEG-2 video and AC-3 audio (Fuzz_Dvdv_Object.h), whose streams the title
// set takes in, or, with an odd choice, the start of a DV file of the fixtures (an object that is no program
// stream). The object's own parsing is the program-stream and DV targets': with the source's own bytes as object,
// each such input was analysed as a second title set, and the fuzzer's corpus filled with them.
#include "Fuzz_Dvdv_Object.h"
#include "Fuzz_Package_Media.h"
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/package/dvdv/File_Dvdv.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    trelvox_fuzz::Prepare_Process();
    trelvox_fuzz::Input_Folder("trelvox-fuzz-dvdv-");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace trelvox_fuzz;
    const Fuzz_Plan plan = Read_Plan(data, size);
    const std::string& folder = Input_Folder("trelvox-fuzz-dvdv-");
    if (folder.empty()) return 0;
    const std::string path = folder + ((plan.Flags & Flag_Target_1) ? "/VIDEO_TS.IFO" : "/VTS_01_0.IFO");
    Write_File(path, plan.Source, plan.Source_Size);
    if (plan.Flags & Flag_Target_2) {
        const bool dv = plan.Choice & 1;
        Write_File(folder + "/VTS_01_1.VOB", dv ? Dv_Clip.Data : Dvdv_Video_Object,
                   dv ? Dv_Clip.Size : sizeof Dvdv_Video_Object);
    }
    const Trace_Scope trace(plan);

    orbicle::Analysis_Config config;
    Register_Event_Consumer(config);
    config.Set_File_ParseSpeed((plan.Flags & Flag_Quick_Parse) ? 0.5F : 1.0F);
    std::string trace_text;
    orbicle::File_Dvdv parser;
    parser.Attach_Analysis(&config, &trace_text);
    parser.Source_Name = vosk::WideString().Decode_Utf8(path);
    if (plan.Flags & Flag_Target_3) {
        // Of no known size: buffers as they come, then the end.
        parser.Open_Input(orbicle::No_Value);
        Buffer_Cutter cutter(plan);
        for (std::size_t position = 0; position < plan.Source_Size && !parser.Is_Finished();) {
            const std::size_t count = cutter.Next(position);
            Feed_Exact_Copy(plan.Source + position, count,
                            [&parser](const std::uint8_t* bytes, std::size_t n) { parser.Feed_Buffer(bytes, n); });
            position += count;
        }
        parser.Finalize_Input();
    } else {
        Feed_Parser(parser, plan, !(plan.Flags & Flag_Not_Seekable));
    }
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());
    Clear_Input_Folder(folder);
    return 0;
}
