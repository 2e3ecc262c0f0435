// Fuzz target of the program-stream parser, driven through the framework as a file reader drives it (the source
// fed in the plan's buffers, every jump followed, the input finalized, every field read back). Trailer bit
// Flag_Target_1 opens the file as a reference of another one (no DVD Menu stream); Flag_Target_2 gives the parser an
// SL configuration, laid out by the plan's choice, for SL-packetized streams (a bare PES stream of stream_id 0xFA).
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/container/mpeg4/File_Mpeg4_Descriptors.h"
#include "parsers/container/mpegsys/File_MpegPs.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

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
    if (plan.Flags & Flag_Target_1) config.Set_File_IsReferenced(true);

    std::string trace_text;
    orbicle::File_MpegPs parser;
    parser.Attach_Analysis(&config, &trace_text);
    if (plan.Flags & Flag_Target_2) {
        auto sl = std::make_unique<orbicle::Mpeg4_SL_Config>();
        const std::uint8_t c = plan.Choice;
        sl->useAccessUnitStartFlag = (c & 0x01) != 0;
        sl->useAccessUnitEndFlag = (c & 0x02) != 0;
        sl->useIdleFlag = (c & 0x04) != 0;
        sl->usePaddingFlag = (c & 0x08) != 0;
        sl->useTimeStampsFlag = (c & 0x10) != 0;
        sl->useRandomAccessPointFlag = (c & 0x20) != 0;
        sl->timeStampLength = (c & 0x40) ? 33 : 32;
        sl->OCRLength = (c & 0x80) ? 33 : 0;
        sl->AU_seqNumLength = 5;
        sl->packetSeqNumLength = 4;
        sl->degradationPriorityLength = 3;
        sl->instantBitrateLength = 7;
        sl->AU_Length = 16;
        parser.Sl_Config = std::move(sl);
    }

    Feed_Parser(parser, plan, config.Get_File_IsSeekable());
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
