// Fuzz target of the transport-stream parser, driven through the framework as a file reader drives it (the source
// fed in the plan's buffers, every jump followed, the input finalized, every field read back). The plan's choice
// picks the variant: bits 0-1 the framing (0 188-byte, 1 BDAV 192-byte, 2 204-byte packets), bit 2 the "No
// PAT/PMT" form. Trailer bit Flag_Target_1 turns "file_mpegts_realtime" on (streams dropped by a PMT are removed);
// Flag_Target_2 sets a duplicate output (program 1 and the program on PID 0x1000) into a buffer of the target's.
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/container/mpegsys/File_MpegTs.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// The duplicate output's buffer: a few packets, so that the writer also restarts at its beginning.
std::uint8_t Duplicate_Buffer[16 * 188];

vosk::WideString Duplicate_Value() {
    vosk::WideString value;
    value.Decode_Utf8("memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(Duplicate_Buffer)) + ":" +
                      std::to_string(sizeof Duplicate_Buffer) + ";program_number=1;program_map_PID=4096");
    return value;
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
    if (plan.Flags & Flag_Target_1) config.Set_File_MpegTs_RealTime(true);
    if (plan.Flags & Flag_Target_2) config.Set_File_Duplicate(Duplicate_Value());

    std::string trace_text;
    orbicle::File_MpegTs parser;
    const unsigned framing = plan.Choice & 3;
    parser.Prefix_Size = framing == 1 ? 4 : 0;
    parser.Suffix_Size = framing == 2 ? 16 : 0;
    parser.No_Pat_Pmt = (plan.Choice & 4) != 0;
    parser.Attach_Analysis(&config, &trace_text);

    Feed_Parser(parser, plan, config.Get_File_IsSeekable());
    Read_All_Fields(parser);
    if (plan.Flags & Flag_Target_2) {
        const std::uint64_t written = parser.Get_Duplicate_Output_By_Index(0);
        Consume(Duplicate_Buffer, static_cast<std::size_t>(std::min<std::uint64_t>(written, sizeof Duplicate_Buffer)));
    }
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
