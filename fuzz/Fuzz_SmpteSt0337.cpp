// Fuzz target of the SMPTE ST 337 burst parser, driven through the framework as a container or the registry
// drives it: the settings a creator gives (container bits, byte order, alignment of the bursts) come from the
// first byte of the source, the rest is the stream, fed in the plan's buffers; then the input is finalized and every
// field read back. Trailer bits of this target (Fuzz_Support.h): Flag_Target_1 makes it a sub-parser, as the
// channel-pair parsers make it (burst spacing checks, sub-parser burst periods).
//
// Settings byte: bits 0-2 container bits (an index into Container_Bits: found by the search, 16, 20, 24, 32),
// bits 3-4 byte order (none, 'B', 'L', another letter), bit 5 sync words only on whole word pairs.
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/audio/smpte337/File_SmpteSt0337.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

constexpr std::size_t Burst_Settings_Size = 1;
// 12: no layout has it, the search then finds nothing.
constexpr std::uint8_t Container_Bits[] = {0, 16, 20, 24, 32, 0, 12, 0};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    trelvox_fuzz::Prepare_Process();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace trelvox_fuzz;
    Fuzz_Plan plan = Read_Plan(data, size);
    if (plan.Source_Size < Burst_Settings_Size) return 0;
    const std::uint8_t settings = plan.Source[0];
    plan.Source += Burst_Settings_Size;
    plan.Source_Size -= Burst_Settings_Size;
    const Trace_Scope trace(plan);

    orbicle::Analysis_Config config;
    Register_Event_Consumer(config);
    config.Set_File_ParseSpeed((plan.Flags & Flag_Quick_Parse) ? 0.4F : 1.0F);

    std::string trace_text;
    orbicle::File_SmpteSt0337 parser;
    static constexpr char Byte_Orders[] = {0, 'B', 'L', 'X'};
    parser.Container_Bits = Container_Bits[settings & 7];
    parser.Endianness_Code = Byte_Orders[(settings >> 3) & 3];
    parser.Burst_Aligned = (settings & 0x20) != 0;
    if (plan.Flags & Flag_Target_1) parser.Is_Sub_Parser = true;
    parser.Attach_Analysis(&config, &trace_text);

    Feed_Parser(parser, plan, true);
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
