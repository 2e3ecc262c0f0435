// Sbr_Header: the settings of one spectral band replication header (ISO/IEC 14496-3 SBR) and the frequency band
// tables they lead to, which decide whether the header can be used and how many bands the SBR data of its element
// carries. The AAC parser keeps one per audio element of a block; the USAC SBR reader derives its 4:1 tables with
// the same function (ratio mode 1).
#pragma once

#include <cstdint>

namespace orbicle {

struct Sbr_Header {
    std::uint8_t amp_res_ch[2] = {};
    std::uint8_t bs_amp_res = 0;
    std::uint8_t bs_start_freq = 0;
    std::uint8_t bs_stop_freq = 0;
    std::uint8_t bs_xover_band = 0;
    std::uint8_t bs_freq_scale = 2;
    std::uint8_t bs_alter_scale = 1;
    std::uint8_t bs_noise_bands = 2;
    std::uint8_t bs_num_env[2] = {};
    std::uint8_t bs_freq_res[2][8] = {};
    std::uint8_t bs_num_noise[2] = {};
    std::uint8_t bs_df_env[2][8] = {};
    std::uint8_t bs_df_noise[2][2] = {};
    std::uint8_t num_noise_bands = 0;   // N_Q
    std::uint8_t num_env_bands[2] = {}; // N_low, N_high
    std::int32_t sbr_ratio_mode = 0;    // 0: AAC (2:1); 1: the 4:1 SBR of USAC

    // The band tables for the SBR sampling rate; usac_variant is handed to the rate-to-index mapping. False: the
    // header describes no usable band layout.
    bool Derive_Frequency_Tables(std::uint32_t sbr_rate, bool usac_variant);

    // What the derivation found besides the band counts (for the trace and the tests).
    std::uint8_t k0 = 0;
    std::uint8_t k2 = 0;
    std::uint8_t kx = 0;
    std::uint8_t master_band_count = 0;
};

// The header fields of parametric stereo that the AAC parser keeps per audio element.
struct Ps_Header {
    bool enable_iid = false;
    bool enable_icc = false;
    bool enable_ext = false;
    std::uint8_t iid_mode = 0;
    std::uint8_t icc_mode = 0;
};

} // namespace orbicle
