// Fuzz target of the PCM parser, driven through the framework as a container drives it: the settings a container
// gives (codec text, byte order, sign, bit depth, significant bits, channel count, sampling rate, blocks to fill)
// come from the first Pcm_Settings_Size bytes of the source, the rest is the track's data, fed in the plan's buffers;
// then the input is finalized and every field read back. Trailer bits of this target (Fuzz_Support.h):
// Flag_Target_1 turns demux on with 20-bit data repacked into 16 bits, Flag_Target_2 the same into 24 bits,
// Flag_Target_3 feeds it as an unpacketizing container does (every buffer a packet); Flag_Seek starts the time
// stamps at the seek value in microseconds.
//
// The trailer's choice byte picks the parser: 1 the channel-splitting
// parser over the source as interleaved channels; 2 two channel-grouping instances of one group, fed the source's
// halves in turn, the second destroyed after two rounds when the seek value is odd; any other value the PCM parser.
//
// Settings bytes: 0 codec text (an index into Codec_Texts), 1 byte order (bits 0-1: none, 'B', 'L', another
// letter) and sign (bits 2-3: none, 'S', 'U', 'F'), 2 bit depth, 3 significant bits, 4 channel count, 5..7 sampling
// rate (little-endian), 8 blocks to fill.
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/audio/File_ChannelGrouping.h"
#include "parsers/audio/File_ChannelSplitting.h"
#include "parsers/audio/File_Pcm.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

constexpr std::size_t Pcm_Settings_Size = 9;

// The identifiers containers hand over, and a few that only look like them.
constexpr const char* Codec_Texts[] = {
    "",
    "1",
    "3",
    "00000001-0000-0010-8000-00AA00389B71",
    "00000003-0000-0010-8000-00aa00389b71",
    "0000FFFE-0000-0010-8000-00AA00389B71",
    "sowt",
    "twos",
    "in24",
    "fl64",
    "lpcm",
    "raw ",
    "A_PCM/FLOAT/IEEE",
    "A_PCM/INT/BIG",
    "SMPTE ST 337",
    "45",
    "1C03",
};
constexpr std::size_t Codec_Text_Count = sizeof Codec_Texts / sizeof Codec_Texts[0];

// The splitting parser: channel count, bit depth, byte order and sampling rate from the settings.
void Run_Splitting(const trelvox_fuzz::Fuzz_Plan& plan, const std::uint8_t* settings) {
    orbicle::Analysis_Config config;
    trelvox_fuzz::Register_Event_Consumer(config);
    config.Set_File_ParseSpeed(1.0F);
    std::string trace_text;
    orbicle::File_ChannelSplitting parser;
    parser.Channel_Count = settings[4];
    parser.Bit_Depth = settings[2];
    parser.Endianness_Code = (settings[1] & 1) ? 'B' : 'L';
    parser.Sampling_Rate = static_cast<std::uint16_t>(settings[5] | settings[6] << 8);
    parser.Burst_Aligned = (settings[1] & 4) != 0;
    parser.Attach_Analysis(&config, &trace_text);
    trelvox_fuzz::Feed_Parser(parser, plan, true);
    trelvox_fuzz::Read_All_Fields(parser);
    trelvox_fuzz::Consume(trace_text.data(), trace_text.size());
}

// Two instances of one group fed the two halves of the source in the plan's buffer sizes, one buffer each in turn.
void Run_Grouping(const trelvox_fuzz::Fuzz_Plan& plan, const std::uint8_t* settings) {
    orbicle::Analysis_Config config;
    trelvox_fuzz::Register_Event_Consumer(config);
    config.Set_File_ParseSpeed(1.0F);
    std::string trace_text[2];
    std::unique_ptr<orbicle::File_ChannelGrouping> parsers[2];
    for (std::uint8_t i = 0; i < 2; ++i) {
        parsers[i] = std::make_unique<orbicle::File_ChannelGrouping>();
        parsers[i]->Channel_Index = i;
        parsers[i]->Channel_Count = 2;
        parsers[i]->Bit_Depth = settings[2];
        parsers[i]->Endianness_Code = (settings[1] & 1) ? 'B' : 'L';
        parsers[i]->Sampling_Rate = static_cast<std::uint16_t>(settings[5] | settings[6] << 8);
        parsers[i]->Can_Be_Pcm = (settings[1] & 2) != 0;
        parsers[i]->Attach_Analysis(&config, &trace_text[i]);
    }
    parsers[0]->Open_Input(orbicle::No_Value);
    parsers[1]->Group_Common = parsers[0]->Group_Common;
    parsers[1]->Open_Input(orbicle::No_Value);
    const std::size_t half = plan.Source_Size / 2;
    const std::uint8_t* halves[2] = {plan.Source, plan.Source + half};
    std::size_t fed[2] = {0, 0};
    trelvox_fuzz::Buffer_Cutter cutter(plan);
    const bool destroy_one = (plan.Seek_Value & 1) != 0;
    for (std::size_t round = 0; fed[0] < half || fed[1] < half; ++round) {
        for (std::uint8_t i = 0; i < 2; ++i) {
            if (!parsers[i] || fed[i] >= half) continue;
            const std::size_t size = std::min(cutter.Next(fed[i]), half - fed[i]);
            parsers[i]->Feed_Buffer(halves[i] + fed[i], size);
            fed[i] += size;
        }
        if (destroy_one && round == 1) parsers[1].reset();
        if (!parsers[1]) fed[1] = half;
    }
    for (auto& parser : parsers) {
        if (!parser) continue;
        parser->Finalize_Input();
        trelvox_fuzz::Read_All_Fields(*parser);
    }
    for (const std::string& text : trace_text)
        trelvox_fuzz::Consume(text.data(), text.size());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    trelvox_fuzz::Prepare_Process();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace trelvox_fuzz;
    Fuzz_Plan plan = Read_Plan(data, size);
    if (plan.Source_Size < Pcm_Settings_Size) return 0;
    const std::uint8_t* settings = plan.Source;
    plan.Source += Pcm_Settings_Size;
    plan.Source_Size -= Pcm_Settings_Size;
    const Trace_Scope trace(plan);
    if (plan.Choice == 1) {
        Run_Splitting(plan, settings);
        return 0;
    }
    if (plan.Choice == 2) {
        Run_Grouping(plan, settings);
        return 0;
    }

    orbicle::Analysis_Config config;
    Register_Event_Consumer(config);
    config.Set_File_ParseSpeed((plan.Flags & Flag_Quick_Parse) ? 0.4F : 1.0F);
    if (plan.Flags & Flag_Target_1) config.Set_File_Demux_Pcm_20bitTo16bit(true);
    if (plan.Flags & Flag_Target_2) config.Set_File_Demux_Pcm_20bitTo24bit(true);

    std::string trace_text;
    orbicle::File_Pcm parser;
    parser.Codec_Text.Decode_Utf8(Codec_Texts[settings[0] % Codec_Text_Count]);
    static constexpr char Byte_Orders[] = {0, 'B', 'L', 'X'};
    static constexpr char Signs[] = {0, 'S', 'U', 'F'};
    parser.Endianness_Code = Byte_Orders[settings[1] & 3];
    parser.Sign_Code = Signs[(settings[1] >> 2) & 3];
    parser.Bit_Depth = settings[2];
    parser.Significant_Bits = settings[3];
    parser.Channel_Count = settings[4];
    parser.Sampling_Rate = static_cast<std::uint32_t>(settings[5] | settings[6] << 8 | settings[7] << 16);
    parser.Frames_To_Fill = settings[8];
    if (plan.Flags & (Flag_Target_1 | Flag_Target_2)) parser.Demux_Option = 1;
    if (plan.Flags & Flag_Target_3) {
        parser.Demux_Unpacketize = true;
        parser.Demux_Level_Mask = 2;
        parser.Demux_Option |= 2;
    }
    if (plan.Flags & Flag_Seek) parser.Timing_Current.DTS = static_cast<std::uint64_t>(plan.Seek_Value) * 1000;
    parser.Attach_Analysis(&config, &trace_text);

    Feed_Parser(parser, plan, true);
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
