// Fuzz target of the audio file parsers that read a header and a few chunks: DSF, AMR, AU, AMV, APT-X100, TwinVQ,
// the tracker modules (Impulse Tracker, MOD, Scream Tracker 3, Extended Module) and the MIDI stub, driven through
// the framework as a file reader drives them. Trailer: the choice byte picks the class (choice % 11: 0 DSF, 1 AMR,
// 2 AU, 3 AMV, 4 APT-X100, 5 TwinVQ, 6 Impulse Tracker, 7 MOD, 8 Scream Tracker 3, 9 Extended Module, 10 MIDI);
// Flag_Target_1 gives AMR the codec identifier of an MP4 track ("sawb"; "samr" with Flag_Target_2), which it reads
// instead of the source; Flag_Not_Seekable makes the source one that reads on past the jumps.
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/audio/File_Amr.h"
#include "parsers/audio/File_Aptx100.h"
#include "parsers/audio/File_Au.h"
#include "parsers/audio/File_Dsf.h"
#include "parsers/audio/File_TwinVQ.h"
#include "parsers/audio/tracker/File_ExtendedModule.h"
#include "parsers/audio/tracker/File_ImpulseTracker.h"
#include "parsers/audio/tracker/File_Midi.h"
#include "parsers/audio/tracker/File_Module.h"
#include "parsers/audio/tracker/File_ScreamTracker3.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

std::unique_ptr<orbicle::File__Analyze> Make_Audio_Header_Parser(std::uint8_t choice, std::uint8_t flags) {
    using namespace trelvox_fuzz;
    switch (choice % 11) {
    case 0:
        return std::make_unique<orbicle::File_Dsf>();
    case 1: {
        auto parser = std::make_unique<orbicle::File_Amr>();
        if (flags & Flag_Target_1) parser->Container_CodecId = (flags & Flag_Target_2) ? u"samr" : u"sawb";
        return parser;
    }
    case 2:
        return std::make_unique<orbicle::File_Au>();
    case 3:
        return std::make_unique<orbicle::File_Amv>();
    case 4:
        return std::make_unique<orbicle::File_Aptx100>();
    case 5:
        return std::make_unique<orbicle::File_TwinVQ>();
    case 6:
        return std::make_unique<orbicle::File_ImpulseTracker>();
    case 7:
        return std::make_unique<orbicle::File_Module>();
    case 8:
        return std::make_unique<orbicle::File_ScreamTracker3>();
    case 9:
        return std::make_unique<orbicle::File_ExtendedModule>();
    default:
        return std::make_unique<orbicle::File_Midi>();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    trelvox_fuzz::Prepare_Process();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace trelvox_fuzz;
    const Fuzz_Plan plan = Read_Plan(data, size);
    const Trace_Scope trace(plan);

    orbicle::Analysis_Config config;
    Configure_Dv_Analysis(config, plan);

    std::string trace_text;
    std::unique_ptr<orbicle::File__Analyze> parser = Make_Audio_Header_Parser(plan.Choice, plan.Flags);
    parser->Attach_Analysis(&config, &trace_text);

    Feed_Parser(*parser, plan, config.Get_File_IsSeekable());
    Read_All_Fields(*parser);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
