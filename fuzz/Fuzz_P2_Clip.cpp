// Fuzz target of the P2 clip side-file parser and the referenced-files resolver behind it. Each input finds an empty
// card in the process's input folder (CONTENTS with CLIP, VIDEO and AUDIO, Input_Folder), the parser is told that
// the side file is CONTENTS/CLIP/0001AB.XML there, the source is fed in the plan's buffers and finalized, which
// resolves, opens and merges the essences it names, and every field is read back; the files the input wrote are
// removed afterwards, so nothing outside the card is ever opened and the next input finds it empty. Trailer bits of
// this target (Fuzz_Support.h): Flag_Target_1 writes the source itself as the video essence VIDEO/0001AB.MXF and as
// the first audio essence, so that references open and merge; Flag_Target_2 widens the references scope to "Local".
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/package/File_P2_Clip.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

const std::string& Card() {
    return trelvox_fuzz::Input_Folder("trelvox-fuzz-p2-", {"CONTENTS/CLIP", "CONTENTS/VIDEO", "CONTENTS/AUDIO"});
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    trelvox_fuzz::Prepare_Process();
    Card();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace trelvox_fuzz;
    const Fuzz_Plan plan = Read_Plan(data, size);
    const std::string& card = Card();
    if (card.empty()) return 0;
    if (plan.Flags & Flag_Target_1) {
        Write_File(card + "/CONTENTS/VIDEO/0001AB.MXF", plan.Source, plan.Source_Size);
        Write_File(card + "/CONTENTS/AUDIO/0001AB00.MXF", plan.Source, plan.Source_Size);
    }
    const Trace_Scope trace(plan);

    orbicle::Analysis_Config config;
    Register_Event_Consumer(config);
    config.Set_File_ParseSpeed((plan.Flags & Flag_Quick_Parse) ? 0.5F : 1.0F);
    if (plan.Flags & Flag_Target_2) config.Set_File_References_Scope(orbicle::Analysis_Config::References_Scope_Local);
    std::string trace_text;
    orbicle::File_P2_Clip parser;
    parser.Attach_Analysis(&config, &trace_text);
    parser.Source_Name = vosk::WideString().Decode_Utf8(card + "/CONTENTS/CLIP/0001AB.XML");
    Feed_Parser(parser, plan, !(plan.Flags & Flag_Not_Seekable));
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());
    Clear_Input_Folder(card);
    return 0;
}
