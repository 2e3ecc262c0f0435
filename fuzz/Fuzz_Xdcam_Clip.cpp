// Fuzz target of the XDCAM clip side-file reader and the media analysis it runs. Each input gets an empty folder of
// its own in a temporary folder, where the source up to its first zero byte is the side file C0001M01.XML; with
// Flag_Target_1 the rest of the input is its media file C0001.MXF (with Flag_Target_2 C0001.MP4). The source is fed
// in the plan's buffers and finalized and every field is read back; the folder is removed afterwards.
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/package/File_Xdcam_Clip.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace {

// The folder of one input, removed with what it holds when the input is done.
class Clip_Folder {
public:
    Clip_Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "trelvox-fuzz-xdcam-XXXXXX").string();
        if (mkdtemp(pattern.data())) Root = pattern;
    }
    ~Clip_Folder() {
        std::error_code ignored;
        if (!Root.empty()) std::filesystem::remove_all(Root, ignored);
    }
    Clip_Folder(const Clip_Folder&) = delete;
    Clip_Folder& operator=(const Clip_Folder&) = delete;

    void Write(const char* name, const std::uint8_t* data, std::size_t size) const {
        std::ofstream file(Root + "/" + name, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    std::string Root; // empty when no folder could be made
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    trelvox_fuzz::Prepare_Process();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace trelvox_fuzz;
    const Fuzz_Plan input = Read_Plan(data, size);
    const Clip_Folder folder;
    if (folder.Root.empty()) return 0;

    Fuzz_Plan plan = input;
    const void* zero = input.Source_Size ? std::memchr(input.Source, 0, input.Source_Size) : nullptr;
    if (zero) {
        plan.Source_Size = static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - input.Source);
        if (input.Flags & Flag_Target_1)
            folder.Write((input.Flags & Flag_Target_2) ? "C0001.MP4" : "C0001.MXF", plan.Source + plan.Source_Size + 1,
                         input.Source_Size - plan.Source_Size - 1);
    }
    folder.Write("C0001M01.XML", plan.Source, plan.Source_Size);
    const Trace_Scope trace(plan);

    orbicle::Analysis_Config config;
    Configure_Dv_Analysis(config, input);
    std::string trace_text;
    orbicle::File_Xdcam_Clip parser;
    parser.Attach_Analysis(&config, &trace_text);
    parser.Source_Name = vosk::WideString().Decode_Utf8(folder.Root + "/C0001M01.XML");
    Feed_Parser(parser, plan, config.Get_File_IsSeekable());
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
