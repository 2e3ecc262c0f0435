// Fuzz target of the ARIB caption parser, fed as its carriers feed it: one buffer per PES payload or ancillary
// packet. The choice byte picks the form: 0 PES data packets, 1 PES data packets after a CCIS block (the first
// buffer, read with the CCIS flags on), 2 ARIB STD-B37 packets. In the PES forms the target
// writes the CRC-16 of every whole data group of each buffer, so that random statements, macros, escapes and CSI
// sequences reach the text decoder; Flag_Target_1 leaves the CRCs as they are.
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/text/File_AribStdB24B37.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Walks one PES data packet as the parser does and writes the CRC of each data group that fits.
void Write_Group_Crcs(std::uint8_t* data, std::size_t size) {
    if (size < 3) return;
    std::size_t at = 3 + (data[2] & 0x0F);
    while (at + 5 <= size) {
        const std::size_t group = 7 + (std::size_t(data[at + 3]) << 8 | data[at + 4]);
        if (group > size - at) return;
        const std::uint16_t crc = orbicle::Arib_Crc16(data + at, group - 2);
        data[at + group - 2] = static_cast<std::uint8_t>(crc >> 8);
        data[at + group - 1] = static_cast<std::uint8_t>(crc);
        at += group;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    trelvox_fuzz::Prepare_Process();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace trelvox_fuzz;
    Fuzz_Plan plan = Read_Plan(data, size);
    const Trace_Scope trace(plan);
    const unsigned form = plan.Choice % 3;

    orbicle::Analysis_Config config;
    Configure_Dv_Analysis(config, plan);
    std::string trace_text;
    orbicle::File_AribStdB24B37 parser;
    parser.Ccis_Carrier = form == 1;
    parser.B37_Packet_Mode = form == 2;

    std::vector<std::uint8_t> source(plan.Source, plan.Source + plan.Source_Size);
    const bool fix_crcs = form != 2 && !(plan.Flags & Flag_Target_1);
    if (fix_crcs) {
        // The buffers as the plan cuts them (the first one the CCIS block in form 1).
        Buffer_Cutter cutter(plan);
        std::size_t position = 0;
        for (std::size_t turn = 0; position < source.size(); ++turn) {
            const std::size_t length = std::min(cutter.Next(position), source.size() - position);
            if (length == 0) break;
            if (form != 1 || turn != 0) Write_Group_Crcs(source.data() + position, length);
            position += length;
        }
    }
    plan.Source = source.data();
    Feed_Sub_Parser_Frames(parser, plan, config, trace_text, [&] {
        if (form == 1) parser.Ccis_Header_Pending = true;
    });
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
