// Fuzz target of the DVD-Video information file reader. Each input gets an empty folder of its own in a temporary
// folder, removed afterwards: the source is written there as VTS_01_0.IFO (or VIDEO_TS.IFO with Flag_Target_1) and
// fed in the plan's buffers, of a known size or, with Flag_Target_3, of none (as standard input is); the input is
// finalized, which opens the title set's video object, and every field is read back. With Flag_Target_2 the source
// is also written as the video object VTS_01_1.VOB.
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/package/dvdv/File_Dvdv.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace {

// The folder of one input, removed with what it holds when the input is done.
class Dvd_Folder {
public:
    Dvd_Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "trelvox-fuzz-dvdv-XXXXXX").string();
        if (mkdtemp(pattern.data())) Root = pattern;
    }
    ~Dvd_Folder() {
        std::error_code ignored;
        if (!Root.empty()) std::filesystem::remove_all(Root, ignored);
    }
    Dvd_Folder(const Dvd_Folder&) = delete;
    Dvd_Folder& operator=(const Dvd_Folder&) = delete;

    std::string Write(const char* name, const std::uint8_t* data, std::size_t size) const {
        const std::string path = Root + "/" + name;
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        return path;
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
    const Fuzz_Plan plan = Read_Plan(data, size);
    const Dvd_Folder folder;
    if (folder.Root.empty()) return 0;
    const std::string path =
        folder.Write((plan.Flags & Flag_Target_1) ? "VIDEO_TS.IFO" : "VTS_01_0.IFO", plan.Source, plan.Source_Size);
    if (plan.Flags & Flag_Target_2) folder.Write("VTS_01_1.VOB", plan.Source, plan.Source_Size);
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
    return 0;
}
