// Fuzz target of the XDCAM clip side-file reader and the media analysis it runs. Each input finds an empty folder
// (the process's input folder, Input_Folder), where the source up to its first zero byte is the side file
// C0001M01.XML (what follows is not used); with Flag_Target_1 its media file is written beside it from the
// fixtures (Fuzz_Package_Media.h): C0001.MXF, the header partition of an MXF file, or with Flag_Target_2 C0001.MP4,
// a DV clip under a name whose parser does not take it. The media's own parsing is their targets': when the
// fuzzer's bytes were the media file, mutation mostly left it in no format, and most of this target's time went to
// the trial of every parser on it. The source is fed in the plan's buffers and finalized and every field is read
// back; the files are removed afterwards, so that the next input finds the folder empty.
#include "Fuzz_Package_Media.h"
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
    if (zero) plan.Source_Size = static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - input.Source);
    if (input.Flags & Flag_Target_1) {
        const bool mp4 = input.Flags & Flag_Target_2;
        const Media_Bytes& media = mp4 ? Dv_Clip : Mxf_Header;
        Write_File(folder + (mp4 ? "/C0001.MP4" : "/C0001.MXF"), media.Data, media.Size);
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
