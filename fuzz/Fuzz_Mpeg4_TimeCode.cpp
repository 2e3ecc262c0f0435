// Fuzz target of the QuickTime time-code sample parser, driven through the framework as File_Mpeg4 drives it: the
// members the time-code sample entry and the track's headers give come from the first TimeCode_Settings_Size bytes of
// the source, the track's time-to-sample entries from the next Stts_Size bytes, and the rest is the track's samples,
// fed in the plan's buffers (each buffer one or more samples); then the input is finalized and every field read
// back. Trailer bits of this target (Fuzz_Support.h): Flag_Target_1 compares every sample with its predecessor,
// Flag_Target_2 sets the parse speed to 0.5 (the first value of a buffer only), Flag_Target_3 hands the settings
// over as the "File_ForceParser_Config" text a referenced time-code file gets instead; Flag_Seek makes the buffer at
// the seek value the track's last block.
//
// Settings bytes: 0 frames per second, 1 flags (bit 0 drop frame, bit 1 negative times, bit 2 no time-to-sample
// list), 2 frame multiplier, 3 first-frame offset, 4..7 time scale, 8..11 frame duration (big-endian), 12..13 media
// time scale, 14 track duration in seconds, 15 media duration in seconds. Time-to-sample: four entries of a 16-bit
// count and a 16-bit duration.
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/container/mpeg4/File_Mpeg4_TimeCode.h"

#include "Byte_Order.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t TimeCode_Settings_Size = 16;
constexpr std::size_t Stts_Size = 16;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    trelvox_fuzz::Prepare_Process();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace trelvox_fuzz;
    Fuzz_Plan plan = Read_Plan(data, size);
    if (plan.Source_Size < TimeCode_Settings_Size + Stts_Size) return 0;
    const std::uint8_t* settings = plan.Source;
    const std::uint8_t* stts = plan.Source + TimeCode_Settings_Size;
    plan.Source += TimeCode_Settings_Size + Stts_Size;
    plan.Source_Size -= TimeCode_Settings_Size + Stts_Size;
    const Trace_Scope trace(plan);

    orbicle::Analysis_Config config;
    Register_Event_Consumer(config);
    config.Set_File_ParseSpeed((plan.Flags & Flag_Target_2) ? 0.5F : 1.0F);
    if (plan.Flags & Flag_Target_3) {
        const std::string text = "NumberOfFrames;" + std::to_string(settings[0]) + "\nDropFrame;" +
                                 std::to_string(settings[1] & 1) + "\r\nNegativeTimes;" +
                                 std::to_string((settings[1] >> 1) & 1);
        vosk::WideString wide;
        wide.Decode_Utf8(text);
        config.Set_File_ForceParser_Config(wide);
    }

    std::vector<std::pair<std::uint32_t, std::uint32_t>> durations;
    for (std::size_t i = 0; i < Stts_Size; i += 4)
        durations.emplace_back(vosk::Read_UInt16_BE(stts + i), vosk::Read_UInt16_BE(stts + i + 2));

    std::string trace_text;
    orbicle::File_Mpeg4_TimeCode parser;
    if (!(plan.Flags & Flag_Target_3)) {
        parser.Number_Of_Frames = settings[0];
        parser.Drop_Frame = (settings[1] & 1) != 0;
        parser.Negative_Times = (settings[1] & 2) != 0;
    }
    parser.Frame_Multiplier = settings[2];
    parser.First_Frame_Offset = settings[3];
    parser.Time_Scale = vosk::Read_UInt32_BE(settings + 4);
    parser.Frame_Duration = vosk::Read_UInt32_BE(settings + 8);
    parser.Media_Time_Scale = vosk::Read_UInt16_BE(settings + 12);
    parser.Movie_Time_Scale = 1000;
    parser.Tkhd_Duration = settings[14] * 1000ULL;
    parser.Media_Duration = settings[15] * parser.Media_Time_Scale;
    if (settings[3] & 1) parser.Edit_Duration = settings[14];
    if (!(settings[1] & 4)) parser.Sample_Durations = durations;
    parser.Check_All_Samples = (plan.Flags & Flag_Target_1) != 0;
    if (plan.Flags & Flag_Seek) parser.Last_Block_Offset = plan.Seek_Value;
    parser.Attach_Analysis(&config, &trace_text);

    Feed_Parser(parser, plan, true);
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
