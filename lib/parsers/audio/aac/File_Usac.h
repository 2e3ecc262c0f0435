// File_Usac: the common base of the AAC and MPEG-H audio parsers. It keeps the state that the MPEG-D USAC syntax
// (ISO/IEC 23003-3) carries from one configuration or frame to the next, the inputs the MP4 container gives about
// the track, the profile and level announced by the container, and a conformance store of its own: findings are
// recorded while a configuration or a frame is read, merged with the frame numbers where they occurred, and
// published at the end as Audio fields named "ConformanceErrors", "ConformanceWarnings" and "ConformanceInfos".
#pragma once

#include "config/Mpeg4_Audio_Profiles.h"
#include "framework/File__Analyze.h"

#include <array>
#include <cstdint>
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

// One USAC configuration as the frames are read with it.
struct Usac_Configuration {
    std::vector<Usac_Element> ElementList;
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

private:
    bool Compliance_Limit_Noted = false;
};

} // namespace orbicle
