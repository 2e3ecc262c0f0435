// The SBR syntax of USAC (ISO/IEC 23003-3: SbrConfig, UsacSbrData and its sbr_data, with harmonic patching, the
// inter-TES shape and the predictive vector coding) and the MPEG Surround 2-1-2 syntax (Mps212Config,
// Mps212Data with the entropy coding of ISO/IEC 23003-1), read to keep the bit position; nothing is decoded.
#include "parsers/audio/aac/File_Usac.h"
#include "parsers/audio/aac/Sbr_Huffman.h"

#include <array>

namespace orbicle {

namespace {

// Values of the 2-bit bs_frame_class. The fourth value, 3, has no constant here and is taken by
// the final else branch of Parse_sbr_grid, where both borders vary.
constexpr std::uint8_t Usac_Sbr_Fixfix = 0;
constexpr std::uint8_t Usac_Sbr_Fixvar = 1;
constexpr std::uint8_t Usac_Sbr_Varfix = 2;

// Width of bs_pointer: the smallest number of bits whose range holds envelopes + 1 values, so 1
// envelope gives 1 bit, 3 give 2 bits and 4 give 3 bits (8 >= 5).
std::uint8_t Usac_Sbr_Pointer_Bits(std::uint8_t envelopes) {
    std::uint8_t bits = 0;
    while ((1U << bits) < static_cast<unsigned>(envelopes) + 1)
        ++bits;
    return bits;
}

// Parameter bands by bsFreqRes, and the strides of a 2-bit stride code (ISO/IEC 23003-1).
constexpr std::uint8_t Usac_Mps_Bands[8] = {0, 28, 20, 14, 10, 7, 5, 4};
// A stride merges neighbouring bands into one coded value. The last entry equals the largest band
// count, so code 3 leaves a single value for the whole range.
constexpr std::uint8_t Usac_Mps_Strides[4] = {1, 2, 5, 28};
// Quantisation levels (fine, coarse) of CLD, ICC and IPD.
constexpr std::uint8_t Usac_Mps_Levels[3][2] = {{31, 15}, {8, 4}, {16, 8}};
// Indexed, like the level table, by the kind argument of Parse_EcData; the names only build the
// trace labels.
constexpr const char* Usac_Mps_Kind_Names[3] = {"CLD", "ICC", "IPD"};

// TSD code-word lengths by number of transient slots (index k - 1), for 32 and 64 slots.
constexpr std::uint8_t Usac_Tsd_Lengths_32[16] = {5, 9, 13, 16, 18, 20, 22, 24, 25, 26, 27, 28, 29, 29, 30, 30};
// A length has to number every way of placing k slots among 64: two slots have C(64, 2) = 2016
// placements, which need 11 bits. Parse_TsdData undoes that numbering.
constexpr std::uint8_t Usac_Tsd_Lengths_64[32] = {6,  11, 16, 20, 23, 27, 30, 33, 35, 38, 40, 42, 44, 46, 48, 49,
                                                  51, 52, 53, 55, 56, 57, 58, 58, 59, 60, 60, 60, 61, 61, 61, 61};

// PCM group size by number of levels (1 for the counts not listed).
std::uint8_t Usac_Pcm_Group_Size(std::uint8_t levels) {
    // Grouping saves bits when the level count is not a power of two: five 3-level values make 243
    // combinations and fit in 8 bits, where separate codes would take 10.
    switch (levels) {
    case 3:
        return 5;
    case 7:
        return 6;
    case 11:
        return 2;
    case 13:
    case 19:
    case 51:
        return 4;
    case 25:
        return 3;
    default:
        return 1;
    }
}

// Binomial coefficients C(n, k) for n, k below 64 (C(63, 31) fits in 64 bits).
struct Usac_Binomials {
    // Entries with k > n keep their initial zero.
    std::array<std::array<std::uint64_t, 64>, 64> Values{};
    Usac_Binomials() {
        // Pascal's triangle, one row from the row before. Row 0 never enters the inner loop, so
        // Values[n - 1] is not reached for n = 0.
        for (std::size_t n = 0; n < 64; ++n) {
            Values[n][0] = 1;
            for (std::size_t k = 1; k <= n; ++k)
                Values[n][k] = Values[n - 1][k - 1] + (k < n ? Values[n - 1][k] : 0);
        }
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// SBR

void File_Usac::Parse_SbrConfig() {
    // The defaults stored here outlive the configuration element: Parse_UsacSbrData copies them
    // into the active header whenever a frame sets sbrUseDfltHeader.
    Usac_Configuration& config = CurrentConfig;
    Push_Element_Named("SbrConfig");
    Read_Bit_Flag(config.harmonicSBR, "harmonicSBR");
    Read_Bit_Flag(config.bs_interTes, "bs_interTes");
    Read_Bit_Flag(config.bs_pvc, "bs_pvc");
    Push_Element_Named("SbrDlftHeader");
    // Both presence flags come before either optional group, so they must be read together and
    // tested afterwards.
    bool extra1 = false, extra2 = false;
    Read_Bits_UInt8(4, config.dflt_start_freq, "dflt_start_freq");
    Read_Bits_UInt8(4, config.dflt_stop_freq, "dflt_stop_freq");
    Read_Bit_Flag(extra1, "dflt_header_extra1");
    Read_Bit_Flag(extra2, "dflt_header_extra2");
    if (extra1) {
        Read_Bits_UInt8(2, config.dflt_freq_scale, "dflt_freq_scale");
        Read_Bits_UInt8(1, config.dflt_alter_scale, "dflt_alter_scale");
        Read_Bits_UInt8(2, config.dflt_noise_bands, "dflt_noise_bands");
    } else {
        // These values stand in for the absent fields and must be written even though no bits are
        // read, or values from an earlier configuration would remain. The explicit frame header
        // falls back to the same three numbers.
        config.dflt_freq_scale = 2;
        config.dflt_alter_scale = 1;
        config.dflt_noise_bands = 2;
    }
    if (extra2) {
        // The limiter, interpolation and smoothing settings change no later field width or count
        // in this parser, so they are skipped without being stored.
        Skip_Bits_UInt8(2, "dflt_limiter_bands");
        Skip_Bits_UInt8(2, "dflt_limiter_gains");
        Skip_Bit_Flag("dflt_interpol_freq");
        Skip_Bit_Flag("dflt_smoothing_mode");
    }
    Pop_Element();
    Pop_Element();
}

// Reads the SBR part of one frame. The header, the PVC mode and Header_Seen live in
// CurrentConfig.Sbr and carry over, so a frame that sends neither info nor header is read with the
// values of an earlier one.
void File_Usac::Parse_UsacSbrData(std::uint8_t element_type, bool usacIndependencyFlag) {
    Usac_Configuration& config = CurrentConfig;
    Usac_Sbr_State& sbr = config.Sbr;
    Sbr_Header& h = sbr.Header;
    Push_Element_Named("UsacSbrData");
    // An independent frame carries no presence flags: both parts are then implied. Otherwise the
    // header flag exists only when the info flag is set, so a header cannot arrive without
    // sbrInfo.
    bool info_present = true, header_present = true;
    if (!usacIndependencyFlag) {
        Push_Element_Named("sbrInfoPresent");
        Read_Bit_Flag(info_present, "sbrInfoPresent");
        header_present = false;
        if (info_present) Read_Bit_Flag(header_present, "sbrHeaderPresent");
        Pop_Element();
    }
    if (info_present) {
        Push_Element_Named("sbrInfo");
        Read_Bits_UInt8(1, h.bs_amp_res, "bs_amp_res");
        Read_Bits_UInt8(4, h.bs_xover_band, "bs_xover_band");
        Skip_Bit_Flag("bs_sbr_preprocessing");
        // Cleared first, because the field is absent when the configuration has no PVC and a stale
        // mode would send the grid and envelope parsing down the wrong branch.
        sbr.bs_pvc_mode = 0;
        if (config.bs_pvc) Read_Bits_UInt8(2, sbr.bs_pvc_mode, "bs_pvc_mode");
        Pop_Element();
    }
    if (header_present) {
        bool use_default = false;
        Read_Bit_Flag(use_default, "sbrUseDfltHeader");
        // The default header costs just this one flag; the fields are copied from what
        // Parse_SbrConfig stored, without the limiter settings.
        if (use_default) {
            h.bs_start_freq = config.dflt_start_freq;
            h.bs_stop_freq = config.dflt_stop_freq;
            h.bs_freq_scale = config.dflt_freq_scale;
            h.bs_alter_scale = config.dflt_alter_scale;
            h.bs_noise_bands = config.dflt_noise_bands;
        } else {
            Push_Element_Named("sbrHeader");
            bool extra1 = false, extra2 = false;
            Read_Bits_UInt8(4, h.bs_start_freq, "bs_start_freq");
            Read_Bits_UInt8(4, h.bs_stop_freq, "bs_stop_freq");
            Read_Bit_Flag(extra1, "bs_header_extra_1");
            Read_Bit_Flag(extra2, "bs_header_extra_2");
            if (extra1) {
                Read_Bits_UInt8(2, h.bs_freq_scale, "bs_freq_scale");
                Read_Bits_UInt8(1, h.bs_alter_scale, "bs_alter_scale");
                Read_Bits_UInt8(2, h.bs_noise_bands, "bs_noise_bands");
            } else {
                h.bs_freq_scale = 2;
                h.bs_alter_scale = 1;
                h.bs_noise_bands = 2;
            }
            if (extra2) {
                Skip_Bits_UInt8(2, "bs_limiter_band");
                Skip_Bits_UInt8(2, "bs_limiter_gain");
                Skip_Bit_Flag("bs_interpol_freq");
                Skip_Bit_Flag("bs_smoothing_mode");
            }
            Pop_Element();
        }
        // Stays set for later frames. Until a header has been seen there are no band limits to
        // work from, so sbr_data is left unread.
        sbr.Header_Seen = true;
    }

    std::uint64_t rate = config.usacSamplingFrequency;
    sbr.Quad_Rate = false;
    // Index 4 is the quad-rate case. The band tables are then based on half the stream clock rate
    // when that is known, for example 24000 for a clock of 48000, and otherwise on
    // usacSamplingFrequency.
    if (config.coreSbrFrameLengthIndex == 4) {
        sbr.Quad_Rate = true;
        if (Stream_Clock_Rate != 0) rate = Stream_Clock_Rate / 2;
    }
    if (sbr.Header_Seen && !Usac_Data_Lost()) {
        // Frame length indexes above 4 are not handled. Clearing Parse_Ok reports that the
        // position after this element is unknown; the open trace element must still be popped.
        if (config.coreSbrFrameLengthIndex > 4) {
            config.Parse_Ok = false;
            Pop_Element();
            return;
        }
        h.sbr_ratio_mode = sbr.Quad_Rate ? 1 : 0;
        // The band counts that drive the invf, envelope, noise and sinusoidal loops are not set
        // anywhere else in these methods, so the tables have to be derived before sbr_data is
        // read. A rate that does not fit in 32 bits is passed as 0 rather than truncated.
        if (!h.Derive_Frequency_Tables(static_cast<std::uint32_t>(rate > UINT32_MAX ? 0 : rate), true)) {
            Add_Compliance_Message("UsacSbrData GeneralCompliance", "Issue detected while computing SBR bands", 0, 0);
            config.Parse_Ok = false;
            Pop_Element();
            return;
        }
        Push_Element_Named("sbr_data");
        // Type 1 is the single channel element; other values take the channel pair syntax.
        if (element_type == 1)
            Parse_sbr_single_channel_element(usacIndependencyFlag);
        else
            Parse_sbr_channel_pair_element(usacIndependencyFlag);
        Pop_Element();
    }
    Pop_Element();
}

// Reads the patching choice for one channel, or for both when coupled; the suffix only labels the
// trace. A set sbrPatchingMode ends the syntax after 1 bit, a clear one makes it 3 bits, or 10
// with a pitch value.
void File_Usac::Parse_sbr_patching(const char* suffix) {
    const std::string s = suffix;
    bool flag = false;
    Read_Bit_Flag(flag, ("sbrPatchingMode" + s).c_str());
    if (!flag) {
        Skip_Bit_Flag(("sbrOversamplingFlag" + s).c_str());
        Read_Bit_Flag(flag, ("sbrPitchInBinsFlag" + s).c_str());
        if (flag) Skip_Bits_UInt8(7, ("sbrPitchInBins" + s).c_str());
    }
}

// One 2-bit mode per noise band. The count is shared by both channels, so an uncoupled pair calls
// this twice and a coupled pair once.
void File_Usac::Parse_sbr_invf() {
    Push_Element_Named("sbr_invf");
    for (std::uint8_t n = 0; n < CurrentConfig.Sbr.Header.num_noise_bands && !Usac_Data_Lost(); ++n)
        Skip_Bits_UInt8(2, "bs_invf_mode[ch][n]");
    Pop_Element();
}

// Reads the predictor indexes that replace the Huffman-coded envelope when bs_pvc_mode is not 0.
// divMode selects between a regular grid (4 and up) and explicit run lengths (below 4).
void File_Usac::Parse_pvc_envelope(bool independency) {
    Push_Element_Named("pvc_envelope");
    std::uint8_t div_mode = 0;
    Read_Bits_UInt8(3, div_mode, "divMode");
    Skip_Bit_Flag("nsMode");
    if (div_mode >= 4) {
        // divMode 4, 5, 6 and 7 give 2, 4, 8 and 16 grid entries.
        const unsigned entries = 1u << (div_mode - 3);
        for (unsigned k = 0; k < entries && !Usac_Data_Lost(); ++k) {
            // An entry without a new index sends only its grid_info bit. In an independent frame
            // the first entry has nothing earlier to repeat, so its index is implied and no flag
            // is read.
            bool grid = true;
            if (k != 0 || !independency) Read_Bit_Flag(grid, "grid_info");
            if (grid) Skip_Bits_UInt8(7, "pvcID[k++]");
        }
    } else {
        bool reuse = false;
        if (!independency) Read_Bit_Flag(reuse, "reuse_pvcID");
        // An independent frame cannot reuse the index of the previous frame, so the reuse bit is
        // absent and the index is mandatory.
        if (independency || !reuse) Skip_Bits_UInt8(7, "pvcID[0]");
        unsigned sum = 0;
        for (std::uint8_t i = 0; i < div_mode && !Usac_Data_Lost(); ++i) {
            // The length field narrows as the running sum grows and fewer slots remain. With
            // divMode 3, a coded 5 makes the sum 6 and the next field is still 4 bits; a coded 3
            // then makes it 10 and the third field is 3 bits.
            const std::uint8_t width = sum < 7 ? 4 : sum <= 10 ? 3 : sum <= 12 ? 2 : 1;
            std::uint8_t length = 0;
            Read_Bits_UInt8(width, length, "length");
            // The coded length is one less than the real one. The sum must be updated before the
            // next pass, since it decides the width read there.
            sum += length + 1u;
            Skip_Bits_UInt8(7, "pvcID[k++]");
        }
    }
    Pop_Element();
}

// The order of the calls is the bitstream order and also a dependency: the grid sets the envelope
// and noise counts, dtdf uses them to read the direction flags, and the envelope and noise parsers
// need both.
void File_Usac::Parse_sbr_single_channel_element(bool independency) {
    Usac_Configuration& config = CurrentConfig;
    if (config.harmonicSBR) Parse_sbr_patching("[0]");
    Parse_sbr_grid(0);
    Parse_sbr_dtdf(0, independency);
    Parse_sbr_invf();
    if (config.Sbr.bs_pvc_mode != 0)
        Parse_pvc_envelope(independency);
    else
        Parse_sbr_envelope(0, false);
    Parse_sbr_noise(0, false);
    bool harmonic = false;
    Read_Bit_Flag(harmonic, "bs_add_harmonic_flag[0]");
    if (harmonic) Parse_sbr_sinusoidal_coding(0, config.Sbr.bs_pvc_mode);
}

// Coupled channels share one grid and one set of inverse filtering modes and send the second
// channel as a balance. Uncoupled channels send everything twice, with the two channels
// interleaved step by step.
void File_Usac::Parse_sbr_channel_pair_element(bool independency) {
    Usac_Configuration& config = CurrentConfig;
    Sbr_Header& h = config.Sbr.Header;
    bool coupling = false;
    Read_Bit_Flag(coupling, "bs_coupling");
    if (coupling) {
        if (config.harmonicSBR) Parse_sbr_patching("[0,1]");
        Parse_sbr_grid(0);
        // The stream holds no grid for channel 1 when coupled. Without this copy its dtdf,
        // envelope and noise loops would run with counts and resolutions left from an earlier
        // frame.
        config.Sbr.bs_frame_class[1] = config.Sbr.bs_frame_class[0];
        h.bs_num_env[1] = h.bs_num_env[0];
        h.bs_num_noise[1] = h.bs_num_noise[0];
        h.amp_res_ch[1] = h.amp_res_ch[0];
        for (std::size_t env = 0; env < 8; ++env)
            h.bs_freq_res[1][env] = h.bs_freq_res[0][env];
        Parse_sbr_dtdf(0, independency);
        Parse_sbr_dtdf(1, independency);
        Parse_sbr_invf();
        // When coupled, envelope and noise of channel 0 come before those of channel 1; the
        // uncoupled branch reads both envelopes first and then both noise parts. Swapping either
        // order loses the bit position.
        Parse_sbr_envelope(0, true);
        Parse_sbr_noise(0, true);
        Parse_sbr_envelope(1, true);
        Parse_sbr_noise(1, true);
    } else {
        if (config.harmonicSBR) {
            Parse_sbr_patching("[0]");
            Parse_sbr_patching("[1]");
        }
        Parse_sbr_grid(0);
        Parse_sbr_grid(1);
        Parse_sbr_dtdf(0, independency);
        Parse_sbr_dtdf(1, independency);
        Parse_sbr_invf();
        Parse_sbr_invf();
        Parse_sbr_envelope(0, false);
        Parse_sbr_envelope(1, false);
        Parse_sbr_noise(0, false);
        Parse_sbr_noise(1, false);
    }
    // The harmonic flags follow the data of both channels, and the bands of channel 0 come
    // directly after its own flag, before the flag of channel 1.
    for (std::uint8_t ch = 0; ch < 2; ++ch) {
        bool harmonic = false;
        Read_Bit_Flag(harmonic, ch == 0 ? "bs_add_harmonic_flag[0]" : "bs_add_harmonic_flag[1]");
        if (harmonic) Parse_sbr_sinusoidal_coding(ch, 0);
    }
}

// Reads how the frame is divided in time and leaves bs_num_env, bs_num_noise, the per-envelope
// resolution and the effective amplitude resolution of the channel for the parsers that follow.
void File_Usac::Parse_sbr_grid(std::uint8_t ch) {
    Usac_Sbr_State& sbr = CurrentConfig.Sbr;
    Sbr_Header& h = sbr.Header;
    Push_Element_Named("sbr_grid");
    // Starts from the sbrInfo value in a per-channel copy, because the single-envelope case below
    // overrides it for this frame without touching the header.
    h.amp_res_ch[ch] = h.bs_amp_res;
    if (sbr.bs_pvc_mode != 0) {
        std::uint8_t position = 0;
        bool var_len = false;
        Read_Bits_UInt8(4, position, "bs_noise_position[ch]");
        Read_Bit_Flag(var_len, "bs_var_len_hf[ch]");
        if (var_len) Skip_Bits_UInt8(2, "bs_var_len_hf[ch]");
        // With PVC the envelope count is not sent: a nonzero noise position splits the frame in
        // two, and zero leaves it whole.
        h.bs_num_env[ch] = position != 0 ? 2 : 1;
    } else {
        std::uint8_t frame_class = 0, tmp = 0;
        Read_Bits_UInt8(2, frame_class, "bs_frame_class[ch]");
        sbr.bs_frame_class[ch] = frame_class;
        if (frame_class == Usac_Sbr_Fixfix) {
            Read_Bits_UInt8(2, tmp, "bs_num_env[ch]");
            // The field is a power of two, so codes 0 to 3 give 1, 2, 4 and 8 envelopes.
            h.bs_num_env[ch] = static_cast<std::uint8_t>(1 << tmp);
            // A single envelope forces the fine 1.5 dB resolution whatever the header says, which
            // changes both the Huffman tables and the start value width in Parse_sbr_envelope.
            if (h.bs_num_env[ch] == 1) h.amp_res_ch[ch] = 0;
            Read_Bits_UInt8(1, h.bs_freq_res[ch][0], "bs_freq_res[ch][0]");
            // One resolution bit serves the whole frame here, so it is spread to the other
            // envelopes to let later code index them uniformly.
            for (std::uint8_t env = 1; env < h.bs_num_env[ch]; ++env)
                h.bs_freq_res[ch][env] = h.bs_freq_res[ch][0];
        } else if (frame_class == Usac_Sbr_Fixvar || frame_class == Usac_Sbr_Varfix) {
            const bool fixvar = frame_class == Usac_Sbr_Fixvar;
            std::uint8_t num_rel = 0;
            Skip_Bits_UInt8(2, fixvar ? "bs_var_bord_1[ch]" : "bs_var_bord_0[ch]");
            Read_Bits_UInt8(2, num_rel, fixvar ? "bs_num_rel_1[ch]" : "bs_num_rel_0[ch]");
            // Each relative border adds one envelope to the first: 3 borders give 4 envelopes and
            // thus a 3-bit pointer.
            h.bs_num_env[ch] = static_cast<std::uint8_t>(num_rel + 1);
            for (std::uint8_t rel = 0; rel < num_rel; ++rel)
                Skip_Bits_UInt8(2, fixvar ? "bs_rel_bord_1[ch][rel]" : "bs_rel_bord_0[ch][rel]");
            Skip_Bits_UInt8(Usac_Sbr_Pointer_Bits(h.bs_num_env[ch]), "bs_pointer[ch]");
            for (std::uint8_t env = 0; env < h.bs_num_env[ch]; ++env) {
                // With a variable end border the resolutions are sent from the last envelope
                // backwards. They are stored in time order, so 4 envelopes fill indexes 3, 2, 1,
                // 0.
                const std::uint8_t at = fixvar ? static_cast<std::uint8_t>(h.bs_num_env[ch] - 1 - env) : env;
                Read_Bits_UInt8(1, h.bs_freq_res[ch][at], "bs_freq_res[ch][env]");
            }
        } else {
            std::uint8_t rel0 = 0, rel1 = 0;
            Skip_Bits_UInt8(2, "bs_var_bord_0[ch]");
            Skip_Bits_UInt8(2, "bs_var_bord_1[ch]");
            Read_Bits_UInt8(2, rel0, "bs_num_rel_0[ch]");
            Read_Bits_UInt8(2, rel1, "bs_num_rel_1[ch]");
            // Borders counted from both ends, up to 3 each, give at most 7 envelopes.
            h.bs_num_env[ch] = static_cast<std::uint8_t>(rel0 + rel1 + 1);
            for (std::uint8_t rel = 0; rel < rel0; ++rel)
                Skip_Bits_UInt8(2, "bs_rel_bord_0[ch][rel]");
            for (std::uint8_t rel = 0; rel < rel1; ++rel)
                Skip_Bits_UInt8(2, "bs_rel_bord_1[ch][rel]");
            Skip_Bits_UInt8(Usac_Sbr_Pointer_Bits(h.bs_num_env[ch]), "bs_pointer[ch]");
            for (std::uint8_t env = 0; env < h.bs_num_env[ch]; ++env)
                Read_Bits_UInt8(1, h.bs_freq_res[ch][env], "bs_freq_res[ch][env]");
        }
    }
    // The noise floor is sent once for an undivided frame and twice otherwise, regardless of how
    // many envelopes there are.
    h.bs_num_noise[ch] = h.bs_num_env[ch] > 1 ? 2 : 1;
    Pop_Element();
}

// Reads the delta direction per envelope and per noise floor: 0 codes along frequency, 1 along
// time. It has to follow the grid of the same channel, which supplies the counts.
void File_Usac::Parse_sbr_dtdf(std::uint8_t ch, bool independency) {
    Usac_Sbr_State& sbr = CurrentConfig.Sbr;
    Sbr_Header& h = sbr.Header;
    Push_Element_Named("sbr_dtdf");
    // PVC frames have no Huffman-coded envelope and so no envelope directions; the noise
    // directions below are still present.
    if (sbr.bs_pvc_mode == 0)
        for (std::uint8_t env = 0; env < h.bs_num_env[ch]; ++env) {
            // Time coding would refer to the previous frame, which an independent frame may not
            // do. The first direction is therefore set to frequency without reading a bit.
            if (env == 0 && independency)
                h.bs_df_env[ch][0] = 0;
            else
                Read_Bits_UInt8(1, h.bs_df_env[ch][env], "bs_df_env[ch][env]");
        }
    for (std::uint8_t noise = 0; noise < h.bs_num_noise[ch]; ++noise) {
        if (noise == 0 && independency)
            h.bs_df_noise[ch][0] = 0;
        else
            Read_Bits_UInt8(1, h.bs_df_noise[ch][noise], "bs_df_noise[ch][noise]");
    }
    Pop_Element();
}

// Walks one Huffman codeword from the root, a bit at a time, and returns its length. A nonnegative
// entry is the index of the next node and a negative one ends the codeword; the decoded value
// itself is not kept.
std::uint16_t File_Usac::Sbr_Tree_Codeword(std::uint8_t table, const char* name) {
    const Sbr_Huffman::Tree& tree = Sbr_Huffman::Get_Tree(static_cast<Sbr_Huffman::Table_Id>(table));
    Push_Element_Named(name);
    std::int32_t node = 0;
    std::uint16_t bits = 0;
    while (node >= 0) {
        bool bit = false;
        Read_Bit_Flag(bit, "bit");
        // Checked before the node is followed, so exhausted data ends the walk instead of feeding
        // it bits that were not there.
        if (Usac_Data_Lost()) break;
        ++bits;
        node = tree.Nodes[static_cast<std::size_t>(node)].Next[bit ? 1 : 0];
        // A negative node also enters this branch, since the cast turns it into a huge number.
        // That is the normal end of a codeword, and the inner test keeps it from being marked as
        // an error. Index 0 is the root, which no valid branch leads back to.
        if (node == 0 || static_cast<std::size_t>(node) >= tree.Size) { // no codeword leads there
            if (node >= 0) Mark_Data_Untrusted("Error");
            break;
        }
    }
    Pop_Element();
    return bits;
}

// Skips the envelope values of one channel. Table and start width depend on the amplitude
// resolution, on whether this is the balance channel of a coupled pair, and on the direction
// flags, so the grid and dtdf must have been read.
void File_Usac::Parse_sbr_envelope(std::uint8_t ch, bool coupled) {
    const Usac_Configuration& config = CurrentConfig;
    const Sbr_Header& h = config.Sbr.Header;
    Push_Element_Named("sbr_envelope");
    const bool balance = coupled && ch == 1;
    const bool fine = h.amp_res_ch[ch] == 0; // 1.5 dB steps
    using namespace Sbr_Huffman;
    const Table_Id time_table =
        balance ? (fine ? T_Env_Bal_1_5dB : T_Env_Bal_3_0dB) : (fine ? T_Env_1_5dB : T_Env_3_0dB);
    const Table_Id frequency_table =
        balance ? (fine ? F_Env_Bal_1_5dB : F_Env_Bal_3_0dB) : (fine ? F_Env_1_5dB : F_Env_3_0dB);
    // Levels start with 7 bits in fine steps or 6 in coarse ones; a balance value takes one bit
    // less in both cases.
    const std::uint8_t start_bits = balance ? (fine ? 6 : 5) : (fine ? 7 : 6);
    for (std::uint8_t env = 0; env < h.bs_num_env[ch] && env < 8 && !Usac_Data_Lost(); ++env) {
        // The resolution bit picks the low (0) or high (1) band count, so envelopes of one frame
        // can differ in length.
        const std::uint8_t bands = h.num_env_bands[h.bs_freq_res[ch][env] ? 1 : 0];
        std::uint8_t band = 0;
        // Along frequency the first band is an absolute value and the rest are deltas, so 10 bands
        // make one start value and 9 codewords. Along time all 10 are codewords.
        if (!h.bs_df_env[ch][env]) {
            Skip_Bits_UInt8(start_bits, balance ? "bs_env_start_value_balance" : "bs_env_start_value_level");
            band = 1;
        }
        const Table_Id table = h.bs_df_env[ch][env] ? time_table : frequency_table;
        for (; band < bands && !Usac_Data_Lost(); ++band)
            Sbr_Tree_Codeword(table, "bs_data_env[ch][env][band]");
        // The inter-TES flag belongs to the envelope just read, so it sits inside the loop and not
        // after it.
        if (config.bs_interTes) {
            bool shape = false;
            Read_Bit_Flag(shape, "bs_temp_shape[ch][env]");
            if (shape) Skip_Bits_UInt8(2, "bs_inter_temp_shape_mode[ch][env]");
        }
    }
    Pop_Element();
}

// Works like the envelope parser, but the noise floor has a single resolution: amp_res_ch plays no
// part and the start value is 5 bits.
void File_Usac::Parse_sbr_noise(std::uint8_t ch, bool coupled) {
    const Sbr_Header& h = CurrentConfig.Sbr.Header;
    Push_Element_Named("sbr_noise");
    const bool balance = coupled && ch == 1;
    using namespace Sbr_Huffman;
    for (std::uint8_t noise = 0; noise < h.bs_num_noise[ch] && noise < 2 && !Usac_Data_Lost(); ++noise) {
        std::uint8_t band = 0;
        Table_Id table = balance ? T_Noise_Bal_3_0dB : T_Noise_3_0dB;
        if (!h.bs_df_noise[ch][noise]) {
            Skip_Bits_UInt8(5, balance ? "bs_noise_start_value_balance" : "bs_noise_start_value_level");
            band = 1;
            // Frequency deltas of the noise floor use the 3 dB envelope codebooks; only the time
            // direction has noise tables of its own.
            table = balance ? F_Env_Bal_3_0dB : F_Env_3_0dB;
        }
        for (; band < h.num_noise_bands && !Usac_Data_Lost(); ++band)
            Sbr_Tree_Codeword(table, "bs_data_noise[ch][noise][band]");
    }
    Pop_Element();
}

// The flags need no channel index because both channels use the same band count.
void File_Usac::Parse_sbr_sinusoidal_coding(std::uint8_t, std::uint8_t pvc_mode) {
    Push_Element_Named("sbr_sinusoidal_coding");
    // One flag per band at high resolution, whatever resolution the envelopes used, skipped as one
    // block.
    Skip_Bits(CurrentConfig.Sbr.Header.num_env_bands[1], "bs_add_harmonic[ch][n]");
    if (pvc_mode != 0) {
        bool flag = false;
        Read_Bit_Flag(flag, "bs_sinusoidal_position_flag");
        if (flag) Skip_Bits_UInt8(5, "bs_sinusoidal_position");
    }
    Pop_Element();
}

// Compares a pre-roll count with what the configuration calls for: 1 without SBR, 2 with SBR and 3
// with harmonic patching. An exact match gives no message.
void File_Usac::Check_PreRoll_Count(const Usac_Configuration& config, std::uint32_t count, const char* name) {
    std::uint8_t ratio = 0;
    std::uint16_t core = 0, output = 0;
    Usac_Frame_Length_Of_Index(config.coreSbrFrameLengthIndex, ratio, core, output);
    const bool sbr = config.coreSbrFrameLengthIndex > 1;
    const std::uint32_t required = !sbr ? 1 : config.harmonicSBR ? 3 : 2;
    if (count == required) return;
    const std::string whole = name;
    // The text starts after the first blank of the name, dropping the leading element name, while
    // the full name is still passed as the location.
    const std::size_t blank = whole.find(' ');
    std::string message =
        (blank == std::string::npos ? whole : whole.substr(blank + 1)) + " is " + std::to_string(count) + " but ";
    // A count of 2 without SBR reads "is 2 but <= 1 is recommended due to no SBR". A count of 5
    // reads "is 5 but <= 3 is required" in any configuration, with no reason added.
    if (count > required) message += "<= ";
    if (count > 3) {
        message += "3 is required";
    } else {
        message += std::to_string(required) + " is recommended";
        if (!sbr)
            message += " due to no SBR";
        else if (!config.harmonicSBR)
            message += " due to SBR without harmonic patching";
        else if (count < required)
            message += " due to SBR with harmonic patching";
    }
    // The last argument separates the two directions: 1 for a count that is too low, 0 for one
    // that is too high.
    Add_Compliance_Message(whole, message, 0, count <= required ? 1 : 0);
}

// ---------------------------------------------------------------------------------------------------------------
// MPEG Surround 2-1-2

void File_Usac::Parse_Mps212Config(std::uint8_t stereoConfigIndex) {
    // What is stored here (band counts, shaping mode, rate and phase flags) decides which fields
    // Parse_Mps212Data finds in each frame, so the configuration must be read first.
    Usac_Configuration& config = CurrentConfig;
    Usac_Mps212_State& mps = config.Mps212;
    Push_Element_Named("Mps212Config");
    std::uint8_t freq_res = 0;
    Read_Bits_UInt8(3, freq_res, "bsFreqRes");
    mps.numBands = Usac_Mps_Bands[freq_res & 7];
    Skip_Bits_UInt8(3, "bsFixedGainDMX");
    Read_Bits_UInt8(2, mps.bsTempShapeConfig, "bsTempShapeConfig");
    Skip_Bits_UInt8(2, "bsDecorrConfig");
    Read_Bit_Flag(mps.bsHighRateMode, "bsHighRatelMode");
    Read_Bit_Flag(mps.bsPhaseCoding, "bsPhaseCoding");
    bool phase_present = false;
    Read_Bit_Flag(phase_present, "bsOttBandsPhasePresent");
    if (phase_present) {
        Read_Bits_UInt8(5, mps.bsOttBandsPhase, "bsOttBandsPhase");
    } else {
        // When the phase band count is not sent it follows from the parameter bands; the default
        // branch covers 20 and 28 bands. A count of 0 lands there too but is rejected just below.
        switch (mps.numBands) {
        case 4:
        case 5:
            mps.bsOttBandsPhase = 2;
            break;
        case 7:
            mps.bsOttBandsPhase = 3;
            break;
        case 10:
            mps.bsOttBandsPhase = 5;
            break;
        case 14:
            mps.bsOttBandsPhase = 7;
            break;
        default:
            mps.bsOttBandsPhase = 10;
            break;
        }
    }
    // Zero bands must stop here: later group counts are computed from numBands - 1, which would
    // wrap around. The message is held back when data ran out, as the zero may then not come from
    // the stream.
    if (mps.numBands == 0) {
        if (!Usac_Data_Lost())
            Add_Compliance_Message("Mps212Config bsFreqRes", "bsFreqRes shall not be encoded with a value of 0", 0, 0);
        config.Parse_Ok = false;
        Pop_Element();
        return;
    }
    if (stereoConfigIndex > 1) {
        std::uint8_t residual = 0;
        Read_Bits_UInt8(5, residual, "bsResidualBands");
        // Phase data has to reach at least as far as the residual: with 7 parameter bands the
        // default is 3, and 5 residual bands raise it to 5.
        if (residual > mps.bsOttBandsPhase) mps.bsOttBandsPhase = residual;
        Skip_Bit_Flag("bSPseudor");
    }
    if (mps.bsTempShapeConfig == 2) Skip_Bit_Flag("bSEnvQuantMode");
    Pop_Element();
}

// Reads one frame of stereo parameters: framing, OTT data, smoothing, then temporal shaping.
// Parse_Ok is tested between the steps because a step that meets unsupported syntax leaves the bit
// position unknown.
void File_Usac::Parse_Mps212Data(bool usacIndependencyFlag) {
    Usac_Configuration& config = CurrentConfig;
    Usac_Mps212_State& mps = config.Mps212;
    // The slot count sets the width of bsParamSlot and the layout of the TSD data. Returning
    // before the first push keeps the trace elements balanced.
    switch (config.coreSbrFrameLengthIndex) {
    case 2:
    case 3:
        mps.numSlots = 32;
        break;
    case 4:
        mps.numSlots = 64;
        break;
    default:
        Add_Compliance_Message("Mps212Data", "Mps212Data support not implemented for this coreSbrFrameLengthIndex", 0,
                               2);
        config.Parse_Ok = false;
        return;
    }
    Push_Element_Named("Mps212Data");
    Push_Element_Named("FramingInfo");
    bool framing_type = false;
    std::uint8_t sets = 0;
    if (mps.bsHighRateMode) {
        Read_Bit_Flag(framing_type, "bsFramingType");
        Read_Bits_UInt8(3, sets, "bsNumParamSets");
    }
    // The field is one less than the count, giving 1 to 8 sets. Without high rate mode nothing is
    // read and there is exactly one.
    mps.numParamSets = static_cast<std::uint8_t>(sets + 1);
    if (framing_type)
        for (std::uint8_t ps = 0; ps < mps.numParamSets; ++ps)
            Skip_Bits_UInt8(mps.numSlots == 64 ? 6 : 5, "bsParamSlot[ps]");
    Pop_Element();
    // An independent USAC frame makes the parameters independent as well; only a dependent frame
    // spends a bit on its own flag.
    bool independency = usacIndependencyFlag;
    if (!independency) Read_Bit_Flag(independency, "bsIndependencyFlag");

    Push_Element_Named("OttData");
    Parse_EcData(0, 0, mps.numBands, independency);
    if (config.Parse_Ok) Parse_EcData(1, 0, mps.numBands, independency);
    // Phase parameters need both the configuration flag and the per-frame bsPhaseMode, and they
    // run over their own band count instead of numBands.
    if (mps.bsPhaseCoding && config.Parse_Ok && !Usac_Data_Lost()) {
        bool phase_mode = false;
        Read_Bit_Flag(phase_mode, "bsPhaseMode");
        if (phase_mode) {
            Skip_Bit_Flag("bsOPDSmoothingMode");
            Parse_EcData(2, 0, mps.bsOttBandsPhase, independency);
        }
    }
    Pop_Element();

    if (mps.bsHighRateMode && config.Parse_Ok && !Usac_Data_Lost()) {
        Push_Element_Named("SmgData");
        for (std::uint8_t ps = 0; ps < mps.numParamSets && !Usac_Data_Lost(); ++ps) {
            std::uint8_t mode = 0;
            Read_Bits_UInt8(2, mode, "bsSmoothMode[ps]");
            if (mode >= 2) Skip_Bits_UInt8(2, "bsSmoothTime[ps]");
            if (mode == 3) {
                std::uint8_t stride = 0;
                Read_Bits_UInt8(2, stride, "bsFreqResStrideSmg[ps]");
                // Division rounded up: 20 bands with stride 2 give 19 / 2 + 1 = 10 groups, one bit
                // each.
                const unsigned groups = (mps.numBands - 1u) / Usac_Mps_Strides[stride] + 1u;
                Skip_Bits(groups, "bsSmgData[ps][pg]");
            }
        }
        Pop_Element();
    }
    // The order of the tests matters, because Parse_TempShapeData reads bits. Its result tells
    // whether TSD data follows, and Parse_Ok is tested again since that call can clear it.
    if (config.Parse_Ok && !Usac_Data_Lost() && Parse_TempShapeData() && config.Parse_Ok) Parse_TsdData();
    Pop_Element();
}

// Works in two passes, as the stream does: first the modes of all parameter sets, then the data
// for those whose mode is 3. Other modes carry no data.
void File_Usac::Parse_EcData(std::uint8_t kind, std::uint8_t start_band, std::uint8_t stop_band, bool independency) {
    Usac_Configuration& config = CurrentConfig;
    const Usac_Mps212_State& mps = config.Mps212;
    const std::string xxx = Usac_Mps_Kind_Names[kind];
    Push_Element_Named("EcData");
    std::uint8_t data_sets = 0;
    for (std::uint8_t ps = 0; ps < mps.numParamSets && ps < 8; ++ps) {
        std::uint8_t mode = 0;
        Read_Bits_UInt8(2, mode, ("bs" + xxx + "dataMode[paramIdx][ps]").c_str());
        if (mode == 3) ++data_sets;
    }
    // The step is at the end of the body, because one EcDataPair covers one or two sets depending
    // on the flag read inside.
    for (std::uint8_t set = 0; set < data_sets && config.Parse_Ok && !Usac_Data_Lost();) {
        bool paired = false, coarse = false;
        std::uint8_t stride = 0;
        Read_Bit_Flag(paired, ("bsDataPair" + xxx + "[paramIdx][setIdx]").c_str());
        Read_Bit_Flag(coarse, ("bsQuantCoarse" + xxx + "[paramIdx][setIdx]").c_str());
        Read_Bits_UInt8(2, stride, ("bsFreqResStride" + xxx + "[paramIdx][setIdx]").c_str());
        const std::uint8_t span = stop_band > start_band ? static_cast<std::uint8_t>(stop_band - start_band) : 1;
        // Division rounded up, as for the smoothing groups: 28 bands with stride 5 give 27 / 5 + 1
        // = 6 values.
        const std::uint8_t data_bands = static_cast<std::uint8_t>((span - 1) / Usac_Mps_Strides[stride] + 1);
        const std::uint8_t levels = Usac_Mps_Levels[kind][coarse ? 1 : 0];
        Push_Element_Named("EcDataPair");
        bool pcm = false;
        Read_Bit_Flag(pcm, ("bsPcmCoding" + xxx + "[paramIdx][setIdx]").c_str());
        if (pcm) {
            Parse_GroupedPcmData(paired, levels, data_bands);
        } else {
            Parse_DiffHuffData(kind, paired, !(independency && set == 0), data_bands);
            if (kind == 2 && !coarse && config.Parse_Ok)
                for (int twice = paired ? 2 : 1; twice > 0 && !Usac_Data_Lost(); --twice) {
                    Push_Element_Named("LsbData");
                    Skip_Bits(data_bands, "bsLsb");
                    Pop_Element();
                }
        }
        Pop_Element();
        set = static_cast<std::uint8_t>(set + (paired ? 2 : 1));
    }
    Pop_Element();
}

// Skips values packed as mixed-radix numbers, so the bit count depends on the group size and not
// just on the number of values. A pair doubles the values and groups run across the boundary
// between its two sets.
void File_Usac::Parse_GroupedPcmData(bool paired, std::uint8_t levels, std::uint8_t data_bands) {
    Push_Element_Named("GroupedPcmData");
    const unsigned values = data_bands * (paired ? 2u : 1u);
    const unsigned group = Usac_Pcm_Group_Size(levels);
    for (unsigned done = 0; done < values && !Usac_Data_Lost();) {
        // The last group may be short and gets its own, smaller width. Seven 3-level values are a
        // group of 5 (243 combinations, 8 bits) and one of 2 (9 combinations, 4 bits).
        const unsigned k = std::min(group, values - done);
        std::uint64_t combinations = 1;
        for (unsigned i = 0; i < k; ++i)
            combinations *= levels;
        std::uint8_t bits = 0;
        while (bits < 64 && (std::uint64_t(1) << bits) < combinations)
            ++bits;
        Skip_Bits(bits, "pcm_data");
        done += k;
    }
    Pop_Element();
}

void File_Usac::Parse_DiffHuffData(std::uint8_t, bool, bool, std::uint8_t) {
    // The CLD, ICC and IPD Huffman codebooks of ISO/IEC 23003-1 are not part of this parser: the frame cannot be
    // walked past Huffman-coded parameters, so it stops here like other syntax that is not supported.
    Push_Element_Named("DiffHuffData");
    if (Trace_Active) Trace_ElementInfo_Add_Text("(Not implemented)");
    // This is what stops the callers: the loop in Parse_EcData ends and Parse_Mps212Data skips its
    // remaining steps, while the trace elements are still closed in order.
    CurrentConfig.Parse_Ok = false;
    Pop_Element();
}

// Returns true only when TSD data follows, which needs shaping mode 3 and its enable bit. Mode 0
// reads nothing, and modes 1 and 2 return false whatever they read.
bool File_Usac::Parse_TempShapeData() {
    Usac_Configuration& config = CurrentConfig;
    const Usac_Mps212_State& mps = config.Mps212;
    Push_Element_Named("TempShapeData");
    bool result = false;
    if (mps.bsTempShapeConfig == 3) {
        Read_Bit_Flag(result, "bsTsdEnable");
    } else if (mps.bsTempShapeConfig == 1 || mps.bsTempShapeConfig == 2) {
        bool enable = false;
        Read_Bit_Flag(enable, "bsTempShapeEnable");
        if (enable) {
            bool channels[2] = {};
            Read_Bit_Flag(channels[0], "bsTempShapeEnableChannel[ch]");
            Read_Bit_Flag(channels[1], "bsTempShapeEnableChannel[ch]");
            // Mode 1 ends with the channel flags. Mode 2 adds envelope data as soon as one channel
            // is enabled, and with both flags clear parsing can go on.
            if (mps.bsTempShapeConfig == 2 && (channels[0] || channels[1])) {
                // The envelope-reshaping codebook of ISO/IEC 23003-3 is not part of this parser (see
                // Parse_DiffHuffData).
                Push_Element_Named("EnvelopeReshapeHuff");
                if (Trace_Active) Trace_ElementInfo_Add_Text("(Not implemented)");
                config.Parse_Ok = false;
                Pop_Element();
            }
        }
    }
    Pop_Element();
    return result;
}

// Recovers the positions of the transient slots from one combined number, then skips the phase
// value that belongs to each of them.
void File_Usac::Parse_TsdData() {
    // Built once, on the first call, and shared by later ones.
    static const Usac_Binomials binomials;
    const std::uint8_t slots = CurrentConfig.Mps212.numSlots;
    if (slots != 32 && slots != 64) return;
    Push_Element_Named("TsdData");
    std::uint8_t count = 0;
    Read_Bits_UInt8(slots == 32 ? 4 : 5, count, "bsTsdNumTrSlots");
    // The count is sent minus one, so there are 1 to 16 transients in 32 slots or 1 to 32 in 64.
    unsigned k = count + 1u;
    const std::uint8_t length = slots == 32 ? Usac_Tsd_Lengths_32[count & 15] : Usac_Tsd_Lengths_64[count & 31];
    std::uint64_t code = 0;
    Read_Bits_UInt64(length, code, "bsTsdCodedPos");
    bool transient[64] = {};
    // From the top slot down, a code of at least C(slot, k) means the slot is transient, and that
    // amount is taken off. With 32 slots, k = 2 and code 495: C(31, 2) = 465 marks slot 31 and
    // leaves 30, then C(30, 1) = 30 marks slot 30.
    for (int slot = slots - 1; slot >= 0 && k > 0; --slot) {
        // Here exactly k slots remain, so they must all be transient. Code 0 with k = 2 marks
        // nothing until slot 1 and then sets slots 0 and 1.
        if (static_cast<unsigned>(slot) < k) {
            for (int s = 0; s <= slot; ++s)
                transient[s] = true;
            break;
        }
        const std::uint64_t c = binomials.Values[static_cast<std::size_t>(slot)][k];
        if (code >= c) {
            transient[slot] = true;
            code -= c;
            --k;
        }
    }
    // The walk above marks exactly count + 1 slots, so this reads three times that many bits.
    for (std::uint8_t slot = 0; slot < slots && !Usac_Data_Lost(); ++slot)
        if (transient[slot]) Skip_Bits_UInt8(3, "bsTsdTrPhaseData");
    Pop_Element();
}

} // namespace orbicle
