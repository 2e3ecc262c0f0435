// Fuzz target of the Blu-ray structure reader: playlists, clip information, index and movie object files, and the
// BDMV folder. Each input gets an empty disc folder of its own in a temporary folder (BDMV with PLAYLIST, CLIPINF
// and STREAM), removed afterwards, so nothing outside it is ever opened. The trailer's choice picks the file the
// source is (0 playlist PLAYLIST/00000.mpls, 1 clip information CLIPINF/00001.clpi, 2 index.bdmv, 3
// MovieObject.bdmv, 4 the folder: the source written as its playlist, the BDMV folder analysed), which is fed in the
// plan's buffers and finalized, and every field is read back. Trailer bits of this target (Fuzz_Support.h):
// Flag_Target_1 also writes the source as the clip information CLIPINF/00001.clpi and CLIPINF/00002.clpi, so that
// a playlist's play items and sub play items open their clips; Flag_Target_2 also as the transport stream
// STREAM/00001.m2ts.
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/package/bdmv/File_Bdmv.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace {

// The disc folder of one input, removed with what it holds when the input is done.
class Disc_Folder {
public:
    Disc_Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "trelvox-fuzz-bdmv-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return;
        Root = pattern;
        std::error_code ignored;
        for (const char* folder : {"/BDMV/PLAYLIST", "/BDMV/CLIPINF", "/BDMV/STREAM"})
            std::filesystem::create_directories(Root + folder, ignored);
    }
    ~Disc_Folder() {
        std::error_code ignored;
        if (!Root.empty()) std::filesystem::remove_all(Root, ignored);
    }
    Disc_Folder(const Disc_Folder&) = delete;
    Disc_Folder& operator=(const Disc_Folder&) = delete;

    std::string Write(const char* name, const std::uint8_t* data, std::size_t size) const {
        const std::string path = Root + "/BDMV/" + name;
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
    const Disc_Folder disc;
    if (disc.Root.empty()) return 0;

    static constexpr const char* Names[] = {"PLAYLIST/00000.mpls", "CLIPINF/00001.clpi", "index.bdmv",
                                            "MovieObject.bdmv", "PLAYLIST/00000.mpls"};
    const std::size_t choice = plan.Choice % 5;
    const std::string path = disc.Write(Names[choice], plan.Source, plan.Source_Size);
    if (plan.Flags & Flag_Target_1) {
        disc.Write("CLIPINF/00001.clpi", plan.Source, plan.Source_Size);
        disc.Write("CLIPINF/00002.clpi", plan.Source, plan.Source_Size);
    }
    if (plan.Flags & Flag_Target_2) disc.Write("STREAM/00001.m2ts", plan.Source, plan.Source_Size);
    const Trace_Scope trace(plan);

    orbicle::Analysis_Config config;
    Register_Event_Consumer(config);
    config.Set_File_ParseSpeed((plan.Flags & Flag_Quick_Parse) ? 0.5F : 1.0F);
    std::string trace_text;
    orbicle::File_Bdmv parser;
    parser.Attach_Analysis(&config, &trace_text);
    if (choice == 4) {
        // The folder: no bytes, the disc read from its files.
        parser.Source_Name = vosk::WideString().Decode_Utf8(disc.Root + "/BDMV");
        parser.Open_Input(0);
        parser.Finalize_Input();
    } else {
        parser.Source_Name = vosk::WideString().Decode_Utf8(path);
        Feed_Parser(parser, plan, !(plan.Flags & Flag_Not_Seekable));
    }
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
