// Fuzz target of the ancillary data packet parser, fed as a container feeds it: one buffer per frame. Trailer bits
// of this target (Fuzz_Support.h): Flag_Target_1 16-bit words, Flag_Target_2 a checksum word per packet,
// Flag_Target_3 sync words (the must-synchronise flag). The choice byte: bit 0 the SMPTE ST 2038 layout, bit 1
// captions fed at once, bit 2 B-pictures, bits 3-4 the aspect ratio (none, 4:3, 16:9), bit 5 a frame rate of 25,
// bit 6 line 9 (else unknown), bit 7 a zero-length feed (a flush) after every buffer.
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/shared/Stream_Parsers.h"
#include "parsers/text/File_Ancillary.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

class Ancillary_Parent : public orbicle::File__Analyze {};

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
    orbicle::File_Ancillary parser;
    parser.WithTenBit = (plan.Flags & Flag_Target_1) != 0;
    parser.WithChecksum = (plan.Flags & Flag_Target_2) != 0;
    parser.Must_Synchronise = (plan.Flags & Flag_Target_3) != 0;
    parser.PacketLayout = plan.Choice & 1;
    parser.FeedCaptionsDirectly = (plan.Choice & 2) != 0;
    parser.HasBFrames = (plan.Choice & 4) != 0;
    static const double Aspect_Ratios[4] = {0, 4.0 / 3, 16.0 / 9, 0};
    parser.AspectRatio = Aspect_Ratios[(plan.Choice >> 3) & 3];
    parser.FrameRate = (plan.Choice & 0x20) ? 25 : 0;
    const bool flushes = (plan.Choice & 0x80) != 0;

    Ancillary_Parent parent;
    parent.Attach_Analysis(&config, &trace_text);
    parent.Start_Sub_Parser(&parser);
    Buffer_Cutter cutter(plan);
    Progress_Guard guard;
    std::size_t position = 0;
    std::uint64_t dts = 0;
    while (position < plan.Source_Size && !parser.Is_Finished()) {
        guard.Count_Buffer();
        const std::size_t length = cutter.Next(position);
        orbicle::Set_Ancillary_Line(parser, (plan.Choice & 0x40) ? 9 : 0xFFFFFFFF, position % 2 != 0);
        parser.Timing_Pending.DTS = dts;
        parser.Timing_Pending.Duration = 40000000;
        dts += 40000000;
        Feed_Exact_Copy(plan.Source + position, length, [&](const std::uint8_t* bytes, std::size_t count) {
            parent.Feed_Sub_Parser(&parser, bytes, count, false);
        });
        if (flushes) parent.Feed_Sub_Parser(&parser, plan.Source, 0, false);
        position += length;
    }
    parent.Feed_Sub_Parser(&parser, plan.Source, 0, false);
    parser.Run_Finishing();
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
