// Fuzz target of the P2 clip side-file parser and the referenced-files resolver behind it. Each input gets an empty
// card of its own in a temporary folder (CONTENTS with CLIP, VIDEO and AUDIO), the parser is told that the side file
// is CONTENTS/CLIP/0001AB.XML there, the source is fed in the plan's buffers and finalized, which resolves, opens
// and merges the essences it names, and every field is read back; the folder is removed afterwards, so nothing
// outside it is ever opened. Trailer bits of this target (Fuzz_Support.h): Flag_Target_1 writes the source itself
// as the video essence VIDEO/0001AB.MXF and as the first audio essence, so that references open and merge;
// Flag_Target_2 widens the references scope to "Local".
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/package/File_P2_Clip.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace {

// The card of one input, removed with what it holds when the input is done.
class Card_Folder {
public:
    Card_Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "trelvox-fuzz-p2-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return;
        Root = pattern;
        std::error_code ignored;
        for (const char* folder : {"/CONTENTS/CLIP", "/CONTENTS/VIDEO", "/CONTENTS/AUDIO"})
            std::filesystem::create_directories(Root + folder, ignored);
    }
    ~Card_Folder() {
        std::error_code ignored;
        if (!Root.empty()) std::filesystem::remove_all(Root, ignored);
    }
    Card_Folder(const Card_Folder&) = delete;
    Card_Folder& operator=(const Card_Folder&) = delete;

    void Write(const std::string& name, const std::uint8_t* data, std::size_t size) const {
        std::ofstream file(Root + name, std::ios::binary | std::ios::trunc);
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
    const Fuzz_Plan plan = Read_Plan(data, size);
    const Card_Folder card;
    if (card.Root.empty()) return 0;
    if (plan.Flags & Flag_Target_1) {
        card.Write("/CONTENTS/VIDEO/0001AB.MXF", plan.Source, plan.Source_Size);
        card.Write("/CONTENTS/AUDIO/0001AB00.MXF", plan.Source, plan.Source_Size);
    }
    const Trace_Scope trace(plan);

    orbicle::Analysis_Config config;
    Register_Event_Consumer(config);
    config.Set_File_ParseSpeed((plan.Flags & Flag_Quick_Parse) ? 0.5F : 1.0F);
    if (plan.Flags & Flag_Target_2) config.Set_File_References_Scope(orbicle::Analysis_Config::References_Scope_Local);
    std::string trace_text;
    orbicle::File_P2_Clip parser;
    parser.Attach_Analysis(&config, &trace_text);
    parser.Source_Name = vosk::WideString().Decode_Utf8(card.Root + "/CONTENTS/CLIP/0001AB.XML");
    Feed_Parser(parser, plan, !(plan.Flags & Flag_Not_Seekable));
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
