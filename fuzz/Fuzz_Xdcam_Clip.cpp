// Fuzz target of the XDCAM clip side-file reader and the media analysis it runs. Each input finds an empty folder
// (the process's input folder, Input_Folder), where the source up to its first zero byte is the side file
// C0001M01.XML; with Flag_Target_1 the rest of the input is its media file C0001.MXF (with Flag_Target_2 C0001.MP4).
// The source is fed in the plan's buffers and finalized and every field is read back; the files are removed
// afterwards, so that the next input finds the folder empty.
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/package/File_Xdcam_Clip.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    trelvox_fuzz::Prepare_Process();
    trelvox_fuzz::Input_Folder("trelvox-fuzz-xdcam-");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace trelvox_fuzz;
    const Fuzz_Plan input = Read_Plan(data, size);
    const std::string& folder = Input_Folder("trelvox-fuzz-xdcam-");
    if (folder.empty()) return 0;

    Fuzz_Plan plan = input;
    const void* zero = input.Source_Size ? std::memchr(input.Source, 0, input.Source_Size) : nullptr;
    if (zero) {
        plan.Source_Size = static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - input.Source);
        if (input.Flags & Flag_Target_1)
            Write_File(folder + ((input.Flags & Flag_Target_2) ? "/C0001.MP4" : "/C0001.MXF"),
                       plan.Source + plan.Source_Size + 1, input.Source_Size - plan.Source_Size - 1);
    }
    Write_File(folder + "/C0001M01.XML", plan.Source, plan.Source_Size);
    const Trace_Scope trace(plan);

    orbicle::Analysis_Config config;
    Configure_Dv_Analysis(config, input);
    std::string trace_text;
    orbicle::File_Xdcam_Clip parser;
    parser.Attach_Analysis(&config, &trace_text);
    parser.Source_Name = vosk::WideString().Decode_Utf8(folder + "/C0001M01.XML");
    Feed_Parser(parser, plan, config.Get_File_IsSeekable());
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());
    Clear_Input_Folder(folder);
    return 0;
}
