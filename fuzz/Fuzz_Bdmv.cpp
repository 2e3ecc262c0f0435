// Fuzz target of the Blu-ray structure reader: playlists, clip information, index and movie object files, and the BDMV
// folder. Each input finds an empty disc folder (the process's input folder, Input_Folder, with BDMV and its PLAYLIST,
// CLIPINF and STREAM), whose files are removed afterwards, so nothing outside it is ever opened. The trailer's choice
// picks the file the source is (0 playlist PLAYLIST/00000.mpls, 1 clip information CLIPINF/00001.clpi, 2 index.bdmv, 3
// MovieObject.bdmv, 4 the folder: the source written as its playlist, the BDMV folder analysed), which is fed in the
// plan's buffers and finalized, and every field is read back. Trailer bits of this target (Fuzz_Support.h):
// Flag_Target_1 also writes the source as the clip information CLIPINF/00001.clpi and CLIPINF/00002.clpi, so that a
// playlist's play items and sub play items open their clips; Flag_Target_2 also as the transport stream
// STREAM/00001.m2ts.
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/package/bdmv/File_Bdmv.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

const std::string& Disc_Folder() {
    return trelvox_fuzz::Input_Folder("trelvox-fuzz-bdmv-", {"BDMV/PLAYLIST", "BDMV/CLIPINF", "BDMV/STREAM"});
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    trelvox_fuzz::Prepare_Process();
    Disc_Folder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace trelvox_fuzz;
    const Fuzz_Plan plan = Read_Plan(data, size);
    const std::string& disc = Disc_Folder();
    if (disc.empty()) return 0;
    const auto write = [&disc](const char* name, const std::uint8_t* bytes, std::size_t count) {
        const std::string path = disc + "/BDMV/" + name;
        Write_File(path, bytes, count);
        return path;
    };

    static constexpr const char* Names[] = {"PLAYLIST/00000.mpls", "CLIPINF/00001.clpi", "index.bdmv",
                                            "MovieObject.bdmv", "PLAYLIST/00000.mpls"};
    const std::size_t choice = plan.Choice % 5;
    const std::string path = write(Names[choice], plan.Source, plan.Source_Size);
    if (plan.Flags & Flag_Target_1) {
        write("CLIPINF/00001.clpi", plan.Source, plan.Source_Size);
        write("CLIPINF/00002.clpi", plan.Source, plan.Source_Size);
    }
    if (plan.Flags & Flag_Target_2) write("STREAM/00001.m2ts", plan.Source, plan.Source_Size);
    const Trace_Scope trace(plan);

    orbicle::Analysis_Config config;
    Register_Event_Consumer(config);
    config.Set_File_ParseSpeed((plan.Flags & Flag_Quick_Parse) ? 0.5F : 1.0F);
    std::string trace_text;
    orbicle::File_Bdmv parser;
    parser.Attach_Analysis(&config, &trace_text);
    if (choice == 4) {
        // The folder: no bytes, the disc read from its files.
        parser.Source_Name = vosk::WideString().Decode_Utf8(disc + "/BDMV");
        parser.Open_Input(0);
        parser.Finalize_Input();
    } else {
        parser.Source_Name = vosk::WideString().Decode_Utf8(path);
        Feed_Parser(parser, plan, !(plan.Flags & Flag_Not_Seekable));
    }
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());
    Clear_Input_Folder(disc);
    return 0;
}
