// Fuzz target of the USAC syntax: an AudioSpecificConfig (a UsacConfig when its type is 42) then access units,
// handed to the AAC parser as an MP4 track hands them over, one buffer each. Trailer of this target
// (Fuzz_Support.h): Flag_Target_1 gives the parser MP4 sample tables made from the seek value (sync samples 0 and
// bits 0-3; bits 4-7 samples of the duration 2048 >> bits 8-9; a pre-roll run from 0 to bits 12-14; the roll
// distance of bits 16-31) with the presence flags from the seek method (bit 0 sample-to-group box, bit 1 sync
// sample table, bit 2 CMAF, bit 3 first-frame exemption); Flag_Target_2 announces the Extended HE AAC profile;
// Flag_Target_3 announces Baseline USAC. An odd choice gives the arithmetic spectral decoder tables of the
// standard's shapes (tests/support/Usac_Arith_Encoder.h; a choice of 3 modulo 4: models whose escape takes half
// the range), so that spectral data is decoded instead of ending the frame.
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/audio/aac/File_Aac.h"
#include "support/Usac_Arith_Encoder.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::uint8_t Usac_Fuzz_Extended_He_Aac_L2 = 0x49;
constexpr std::uint8_t Usac_Fuzz_Baseline_Usac_L1 = 0x4C;

// The MP4 inputs of one run; they outlive the parser's feeding.
struct Usac_Fuzz_Tables {
    std::vector<std::uint64_t> Stss;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> Stts;
    std::vector<std::int16_t> Rolls;
    std::vector<std::array<std::uint64_t, 3>> Runs;
    bool Stss_Present = false;
    bool Sbgp_Present = false;
    bool Cmaf = false;
    std::int64_t Exemption = 0;
};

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
    Register_Event_Consumer(config);
    config.Set_File_ParseSpeed((plan.Flags & Flag_Quick_Parse) ? 0.4F : 1.0F);

    std::string trace_text;
    orbicle::File_Aac parser;
    parser.Mode = orbicle::File_Aac::Mode_AudioSpecificConfig;
    if (plan.Flags & Flag_Target_2) parser.Set_Audio_Profile_Level(Usac_Fuzz_Extended_He_Aac_L2);
    if (plan.Flags & Flag_Target_3) parser.Set_Audio_Profile_Level(Usac_Fuzz_Baseline_Usac_L1);
    static const usac_arith_encoder::Test_Arith_Tables spread_tables;
    static const usac_arith_encoder::Test_Arith_Tables escape_tables(8192);
    if (plan.Choice & 1) parser.Arith_Tables = (plan.Choice & 2) ? &escape_tables.View : &spread_tables.View;

    Usac_Fuzz_Tables tables;
    if (plan.Flags & Flag_Target_1) {
        const std::uint32_t v = plan.Seek_Value;
        tables.Stss = {0, v & 15};
        tables.Stts = {{(v >> 4) & 15, 2048u >> ((v >> 8) & 3)}};
        tables.Runs = {{0, (v >> 12) & 7, 1}};
        tables.Rolls = {static_cast<std::int16_t>(v >> 16)};
        tables.Sbgp_Present = (plan.Seek_Method & 1) != 0;
        tables.Stss_Present = (plan.Seek_Method & 2) != 0;
        tables.Cmaf = (plan.Seek_Method & 4) != 0;
        tables.Exemption = (plan.Seek_Method & 8) ? 1 : 0;
        parser.Mp4_Stss_SampleNumbers = &tables.Stss;
        parser.Mp4_Stss_Present = &tables.Stss_Present;
        parser.Mp4_Cmaf = &tables.Cmaf;
        parser.Mp4_Stts_Entries = &tables.Stts;
        parser.Mp4_FirstFrame_Exemption = &tables.Exemption;
        parser.Mp4_Sgpd_RollDistances = &tables.Rolls;
        parser.Mp4_Sbgp_Runs = &tables.Runs;
        parser.Mp4_Sbgp_Present = &tables.Sbgp_Present;
    }

    Feed_Sub_Parser_Frames(parser, plan, config, trace_text);
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
