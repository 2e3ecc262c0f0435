// File_Usac: the common base of the AAC and MPEG-H audio parsers. It keeps the state that the MPEG-D USAC syntax
// (ISO/IEC 23003-3) carries from one configuration or frame to the next, the inputs the MP4 container gives about
// the track, the profile and level announced by the container, and a conformance store of its own: findings are
// recorded while a configuration or a frame is read, merged with the frame numbers where they occurred, and
// published at the end as Audio fields named "ConformanceErrors", "ConformanceWarnings" and "ConformanceInfos".
#pragma once

#include "config/Mpeg4_Audio_Profiles.h"
#include "framework/File__Analyze.h"
#include "parsers/audio/aac/Sbr_Header.h"

#include "WideString.h"

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace orbicle {

// One place where a finding was made: the frame (-1 while recorded, or for a configuration) and, inside an
// AudioPreRoll, the index of the pre-roll access unit (-1 outside).
struct Compliance_Occurrence {
    std::int64_t FrameNumber = -1;
    std::int64_t PreRollFrameIndex = -1;
};

// One finding: where it belongs ("UsacConfig GeneralCompliance"), its text, the profiles it applies to (0: all;
// otherwise the ProfileMask bits of the streams it applies to) and where it was met.
struct Compliance_Message {
    std::string FieldName;
    std::string Message;
    std::uint8_t ProfileMask = 0;
    std::vector<Compliance_Occurrence> Occurrences;
};

// One entry of a configuration's element list: usacElementType in the low 2 bits (0 SCE, 1 CPE, 2 LFE, 3 EXT),
// usacExtElementType above them for an extension element.
struct Usac_Element {
    std::uint32_t Type = 0;
    std::uint32_t usacExtElementDefaultLength = 0; // bytes; 0 when absent
    bool usacExtElementPayloadFrag = false;
};

// The key of a DRC set or of a loudness information: drcSetId, downmixId, eqSetId (0 for DRC sets).
struct Loudness_Key {
    std::uint8_t drcSetId = 0;
    std::uint8_t downmixId = 0;
    std::uint8_t eqSetId = 0;
    bool operator<(const Loudness_Key& other) const {
        if (drcSetId != other.drcSetId) return drcSetId < other.drcSetId;
        if (downmixId != other.downmixId) return downmixId < other.downmixId;
        return eqSetId < other.eqSetId;
    }
};

// The display texts of one loudness information: the peak levels and one text per methodDefinition.
struct Loudness_Texts {
    vosk::WideString SamplePeakLevel;
    vosk::WideString TruePeakLevel;
    std::array<vosk::WideString, 16> Measurements;
};

// The context of the arithmetic spectral decoder for one channel: the previous window's values mapped to the
// current window length, and the values built while the current window is decoded. 1024 values hold N / 4 for
// the largest window length the decoder admits (4096).
struct Usac_Arith_Context {
    static constexpr std::size_t Size = 1024;
    std::uint16_t Previous_N = 0xFFFF; // none decoded yet
    std::array<std::uint8_t, Size> Previous{};
    std::array<std::uint8_t, Size> Current{};
};

// The tables of the arithmetic spectral decoder (ISO/IEC 23003-3 spectral noiseless coding): the context hash
// table (key << 8 | model, sorted by key) with the model of each key range, the cumulative frequencies of the
// 2-tuple symbols per model (16 symbols and the escape) and of the bit-planes.
struct Usac_Arith_Tables {
    static constexpr std::size_t Hash_Size = 742;
    const std::uint32_t* Hash = nullptr;       // Hash_Size entries
    const std::uint8_t* Lookup = nullptr;      // Hash_Size entries, each below 64
    const std::uint16_t (*Cf_M)[17] = nullptr; // 64 models
    const std::uint16_t (*Cf_R)[4] = nullptr;  // 3 bit-plane models
};

// The SBR state of a configuration, shared by its elements and frames: the header and grid values
// (Sbr_Header) and what USAC adds to them.
struct Usac_Sbr_State {
    Sbr_Header Header;
    bool Header_Seen = false;
    bool Quad_Rate = false;
    std::uint8_t bs_pvc_mode = 0;
    std::uint8_t bs_frame_class[2] = {};
};

// The MPEG Surround 2-1-2 configuration values that the frames depend on.
struct Usac_Mps212_State {
    std::uint8_t numBands = 0;
    std::uint8_t bsTempShapeConfig = 0;
    std::uint8_t bsOttBandsPhase = 0;
    std::uint8_t numParamSets = 1;
    std::uint8_t numSlots = 0;
    bool bsHighRateMode = false;
    bool bsPhaseCoding = false;
};

// One USAC configuration as the frames are read with it.
struct Usac_Configuration {
    std::vector<Usac_Element> ElementList;
    std::map<std::uint8_t, std::uint8_t> DownmixTargetChannelCounts; // downmixId -> targetChannelCount
    std::map<Loudness_Key, Loudness_Texts> LoudnessInfos;
    std::map<Loudness_Key, Loudness_Texts> LoudnessInfos_Album;
    std::map<Loudness_Key, std::string> DrcSetEffects;
    std::vector<std::uint8_t> GainSetBandCounts;
    std::uint32_t LoudnessInfoSet_Counts[2] = {}; // V0, V1
    bool LoudnessInfoSet_HasInfo[2] = {};
    std::vector<std::uint64_t> Lfe_Positions; // output channel indices of LFE positions
    std::uint32_t numOutChannels = 0;
    std::uint32_t usacSamplingFrequency = 0; // Hz; 0 when the index is reserved
    std::uint8_t channelConfigurationIndex = 0;
    std::uint8_t usacSamplingFrequencyIndex = 0;
    std::uint8_t coreSbrFrameLengthIndex = 0;
    std::uint8_t BaseChannelCount = 0;
    std::uint8_t stereoConfigIndex = 0;
    std::uint8_t DrcSetEffect_Union = 0;
    bool LoudnessExtension_OutOfData = false;
    bool Parse_Ok = false;
    bool harmonicSBR = false;
    bool bs_interTes = false;
    bool bs_pvc = false;
    bool noiseFilling = false;
    bool common_window = false;
    bool common_tw = false;
    bool tw_mdct = false;
    // SbrConfig's default header.
    std::uint8_t dflt_start_freq = 0;
    std::uint8_t dflt_stop_freq = 0;
    std::uint8_t dflt_freq_scale = 2;
    std::uint8_t dflt_alter_scale = 1;
    std::uint8_t dflt_noise_bands = 2;
    Usac_Sbr_State Sbr;
    Usac_Mps212_State Mps212;
    // The arithmetic decoder's contexts: one pair (one per channel) for each channel element, in the order of the
    // channel elements of ElementList, created when a frame first reaches the element.
    std::vector<std::array<Usac_Arith_Context, 2>> ArithContexts;
};

// What a bounded payload saves on entry and restores on exit (File_Usac::Begin_Bounded_Payload).
struct Bounded_Payload_State {
    const std::uint8_t* Data_End = nullptr; // the byte after the reader's data before the limit
    std::uint64_t Bits_After = 0;           // bits that remain after the payload
    std::uint64_t Odd_Bits = 0;             // Bits_After modulo 8: the end of the payload's last byte
    std::uint64_t Limit_Shift = 0;          // bits taken off the reader's count by the limit
    std::uint64_t Element_Read_Offset = 0;
    bool Untrusted = false;
    bool In_Sync = false; // the framework's synchronisation, which marking data untrusted clears
    std::array<std::vector<Compliance_Message>, 3> Pending;
};

// The sampling frequency of a usacSamplingFrequencyIndex (0 for a reserved index or the escape).
std::uint32_t Usac_Sampling_Frequency_Of_Index(std::uint8_t index);
// The SBR ratio index, core coder frame length and output frame length of a coreSbrFrameLengthIndex; false (and
// zeros) for the reserved indices 5 to 7.
bool Usac_Frame_Length_Of_Index(std::uint8_t index, std::uint8_t& sbr_ratio_index, std::uint16_t& core_length,
                                std::uint16_t& output_length);

// The scale-factor band offsets of ISO/IEC 14496-3 for 1024-line frames, by sampling frequency index 0 to 12, for
// long or short windows: the band count, then count + 1 offsets. Null for an index above 12.
const std::uint16_t* Aac_Swb_Offsets(bool short_window, std::uint8_t index);

class File_Usac : public File__Analyze {
public:
    // Distinct findings kept per level for the whole stream; findings whose texts carry changing values could
    // otherwise grow the store without bound.
    static constexpr std::size_t Compliance_Totals_Limit = 1024;
    // Occurrences listed per finding before the "..." marker.
    static constexpr std::size_t Compliance_Occurrences_Listed = 8;

    // ProfileMask bits.
    static constexpr std::uint8_t Profile_Usac_Unsignalled = 1;
    static constexpr std::uint8_t Profile_Baseline_Usac = 2;
    static constexpr std::uint8_t Profile_Extended_He_Aac = 4;
    static constexpr std::uint8_t Profile_Mpegh3da = 8;

    File_Usac();
    ~File_Usac() override;

    void Start_Input(std::uint64_t source_size) override;

    // The audioProfileLevelIndication of the MP4 InitialObjectDescriptor, given before the first buffer.
    void Set_Audio_Profile_Level(std::uint8_t code);

    // Conformance store.
    void Add_Compliance_Message(const std::string& field_name, const std::string& message, std::uint8_t profile_mask,
                                std::uint8_t level);
    void Discard_Pending_Compliance();
    void Merge_Pending_Compliance(bool configuration_mode);
    void Publish_Compliance();

    // A payload of a declared length (bits, already checked against the remaining bits) read with the bit reader
    // limited to it. End_ answers true when the reader ran out of data inside it; name names the payload in the
    // findings.
    void Begin_Bounded_Payload(Bounded_Payload_State& state, std::uint64_t bits);
    bool End_Bounded_Payload(Bounded_Payload_State& state, const char* name);

    // The configuration against the announced profile and level, and against CMAF.
    void Crosscheck_Profile_Level(const Usac_Configuration& config);

    // Bounds of what a configuration may declare.
    static constexpr std::uint32_t Max_Elements = 1024;
    static constexpr std::uint32_t Max_Output_Channels = 1024;

    // ---- Reading primitives ----
    // escapedValue: nBits1 bits, then nBits2 more when they are all ones, then nBits3 more (0: none) when those
    // are all ones too.
    void Read_Escaped_Value(std::uint32_t& value, std::uint8_t nBits1, std::uint8_t nBits2, std::uint8_t nBits3,
                            const char* name);
    // The same with a 64-bit total (parts wider than 32 bits are read in pieces); a total beyond 64 bits
    // saturates. The 32-bit form saturates at 32 bits.
    void Read_Escaped_Value(std::uint64_t& value, std::uint8_t nBits1, std::uint8_t nBits2, std::uint8_t nBits3,
                            const char* name);
    // One codeword of the scale-factor codebook (ISO/IEC 14496-3), read and discarded.
    void Read_Scale_Factor_Codeword(const char* name);
    // One value of a Huffman tree of int16 pairs: node 0 first; a positive entry is the next node, 0 or a negative
    // one the leaf code returned. pair_count bounds the walk over a damaged tree.
    std::int16_t Read_Huffman_Tree_Value(const std::int16_t (*tree)[2], std::size_t pair_count, const char* name);
    void Parse_fill_bytes(std::uint64_t bits);

    // ---- Configuration ----
    // expected_remaining_bits: the bits that remain in the reader at the configuration's end; all ones: unknown.
    void Parse_UsacConfig(std::uint64_t expected_remaining_bits);
    void Parse_UsacConfigExtension();
    void Parse_UsacDecoderConfig();
    void Parse_UsacSingleChannelElementConfig();
    void Parse_UsacChannelPairElementConfig();
    void Parse_UsacExtElementConfig();

    // ---- SBR and MPEG Surround 2-1-2 ----
    void Parse_SbrConfig();
    void Parse_UsacSbrData(std::uint8_t element_type, bool usacIndependencyFlag);
    void Parse_sbr_single_channel_element(bool independency);
    void Parse_sbr_channel_pair_element(bool independency);
    void Parse_sbr_grid(std::uint8_t ch);
    void Parse_sbr_dtdf(std::uint8_t ch, bool independency);
    void Parse_sbr_invf();
    void Parse_sbr_envelope(std::uint8_t ch, bool coupled);
    void Parse_sbr_noise(std::uint8_t ch, bool coupled);
    void Parse_sbr_sinusoidal_coding(std::uint8_t ch, std::uint8_t pvc_mode);
    void Parse_sbr_patching(const char* suffix);
    void Parse_pvc_envelope(bool independency);
    void Check_PreRoll_Count(const Usac_Configuration& config, std::uint32_t count, const char* name);
    void Parse_Mps212Config(std::uint8_t stereoConfigIndex);
    void Parse_Mps212Data(bool usacIndependencyFlag);
    bool Parse_TempShapeData();
    void Parse_TsdData();

    // ---- DRC and loudness ----
    void Parse_uniDrcConfig();
    void Parse_channelLayout();
    void Parse_downmixInstructions(bool V1);
    void Parse_uniDrcConfigExtension();
    void Parse_drcCoefficientsUniDrc(bool V1);
    void Parse_drcInstructionsBasic();
    void Parse_drcInstructionsUniDrc(bool V1, bool RecordEffects);
    void Parse_loudnessInfoSet(bool V1);
    void Parse_loudnessInfoSetExtension();
    // True when a methodDefinition above 9 stopped the reading of the measurements.
    bool Parse_loudnessInfo(bool Album, bool V1);
    static vosk::WideString Get_Loudness_Method_Value_Text(std::uint8_t methodDefinition, std::uint8_t methodValue);
    static std::string Get_Loudness_Id_Text(const Loudness_Key& key);
    // Prefix: a group label (MPEG-H) or null.
    void Fill_DrcSets(const char* Prefix);
    void Fill_Loudness(const char* Prefix, bool SkipChecks);

    // ---- Frames ----
    // expected_remaining_bits: as for Parse_UsacConfig.
    void Parse_UsacFrame(std::uint64_t expected_remaining_bits);
    void Parse_UsacCoreCoderData(std::uint8_t channels, bool usacIndependencyFlag);
    void Parse_StereoCoreToolInfo(bool& tns_data_present_0, bool& tns_data_present_1, bool core_mode_0,
                                  bool core_mode_1, bool usacIndependencyFlag);
    void Parse_ics_info();
    void Parse_scale_factor_data(std::uint8_t Channel);
    void Parse_tns_data();
    void Parse_tw_data();
    void Parse_cplx_pred_data(std::uint8_t MaxSfbSte, bool IndependencyFlag);
    void Parse_ac_spectral_data(std::uint8_t Channel, bool IndependencyFlag);
    void Parse_arithData(std::uint8_t Channel, std::uint16_t N, std::uint16_t lg, std::uint16_t HalfN, bool ResetFlag);
    void Parse_UsacExtElement(std::uint64_t element_index, bool usacIndependencyFlag);
    void Parse_AudioPreRoll();

    // ---- Configuration state ----
    std::uint8_t Asc_ChannelConfiguration = 0xFF;
    std::uint8_t Asc_SamplingFrequencyIndex = 0xFF;
    std::uint8_t Asc_ExtensionSamplingFrequencyIndex = 0xFF;
    std::uint8_t num_window_groups = 0;
    std::uint8_t num_windows = 0;
    std::uint8_t max_sfb[2] = {};
    std::uint8_t ProfileMask = 0;
    std::array<std::vector<Compliance_Message>, 3> ComplianceTotals;
    std::array<std::vector<Compliance_Message>, 3> PendingCompliance;
    bool Warnings_As_Errors = false;
    Audio_Profile_Level AudioProfileLevel; // profile 0xFF, level 0: none given
    std::set<std::uint8_t> ExtElementTypesSeen;

    // Set by the MP4 container before it feeds the parser; they point into its track record.
    const std::vector<std::uint64_t>* Mp4_Stss_SampleNumbers = nullptr;
    const bool* Mp4_Stss_Present = nullptr;
    const bool* Mp4_Cmaf = nullptr;
    const std::vector<std::pair<std::uint32_t, std::uint32_t>>* Mp4_Stts_Entries = nullptr;
    const std::int64_t* Mp4_FirstFrame_Exemption = nullptr;
    const std::vector<std::int16_t>* Mp4_Sgpd_RollDistances = nullptr;
    const std::vector<std::array<std::uint64_t, 3>>* Mp4_Sbgp_Runs = nullptr;
    const bool* Mp4_Sbgp_Present = nullptr;

    Usac_Configuration SavedConfig;
    Usac_Configuration CurrentConfig;
    // A top-level configuration was read completely into SavedConfig (the USAC checks at publication need one).
    bool SavedConfig_Present = false;
    std::int32_t NumPreRollFrames = -1;
    std::uint8_t PreRoll_Level = 0;
    // The spectral noiseless coding tables the decoder works with. None are built in yet: without them the end of
    // arithmetic-coded spectral data cannot be found and a window that holds coefficients stops the frame (as
    // unsupported syntax does); a window without coefficients is read all the same.
    const Usac_Arith_Tables* Arith_Tables = nullptr;

protected:
    // The data ran out (or the element was damaged) inside the current element.
    bool Usac_Data_Lost() const { return !Is_Element_Usable(); }
    // The arithmetic contexts of the channel element being read (nullptr outside a channel element).
    std::array<Usac_Arith_Context, 2>* Arith_Slots = nullptr;

private:
    bool Compliance_Limit_Noted = false;
    // Where the time-to-sample walk of the last frame stopped: the entry and its first frame.
    std::size_t Stts_Cursor = 0;
    std::uint64_t Stts_Cursor_First = 0;
    std::uint16_t Sbr_Tree_Codeword(std::uint8_t table, const char* name);
    void Parse_EcData(std::uint8_t kind, std::uint8_t start_band, std::uint8_t stop_band, bool independency);
    void Parse_DiffHuffData(std::uint8_t kind, bool paired, bool backward_allowed, std::uint8_t data_bands);
    void Parse_GroupedPcmData(bool paired, std::uint8_t levels, std::uint8_t data_bands);
};

} // namespace orbicle
