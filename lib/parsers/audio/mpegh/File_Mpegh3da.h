// File_Mpegh3da: MPEG-H 3D Audio (ISO/IEC 23008-3) in MHAS packets, or as an MP4 "mhaC" configuration record
// followed by raw access units. It reads the configuration, the audio scene information and the loudness and DRC
// configuration, skips the audio frames, and describes one Audio stream.
#pragma once

#include "parsers/audio/aac/File_Usac.h"

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace orbicle {

// One loudspeaker of a flexible layout (mpegh3daSpeakerDescription).
struct Speaker_Description {
    std::int32_t CICPspeakerIdx = -1; // -1: given by angles
    std::uint16_t Azimuth = 0;        // degrees, without sign
    std::uint8_t AzimuthDirection = 0;
    std::uint16_t Elevation = 0; // degrees, without sign
    std::uint8_t ElevationDirection = 0;
    std::uint8_t isLFE = 0;
};

// One SpeakerConfig3d: a CICP layout index, a list of CICP speaker indices or a list of descriptions.
struct Speaker_Config {
    std::uint32_t numSpeakers = 0; // also the signal count of object and HOA groups
    std::vector<std::uint32_t> CICPspeakerIdxs;
    std::vector<Speaker_Description> Descriptions;
    std::uint8_t CICPspeakerLayoutIdx = 0;
};

struct Signal_Group {
    std::uint8_t signalGroupType = 0; // 0 channels, 1 objects, 2 SAOC, 3 HOA
    std::uint32_t bsNumberOfSignals = 0;
    Speaker_Config Layout;
};

struct Group {
    std::vector<std::uint8_t> MemberIDs;
    std::map<std::string, std::string> Descriptions; // language code -> text
    std::string Language;
    std::uint8_t mae_groupID = 0;
    std::uint8_t ContentKind = 0;
    bool mae_allowOnOff = false;
    bool mae_defaultOnOff = false;
};

struct Switch_Group {
    std::vector<std::uint8_t> MemberIDs;
    std::map<std::string, std::string> Descriptions;
    std::uint8_t mae_switchGroupID = 0;
    std::uint8_t mae_switchGroupDefaultGroupID = 0;
    bool mae_switchGroupAllowOnOff = false;
    bool mae_switchGroupDefaultOnOff = false;
};

struct Group_Preset {
    std::vector<std::pair<std::uint8_t, std::uint8_t>> Conditions; // reference group ID, condition on/off
    std::map<std::string, std::string> Descriptions;
    std::uint8_t mae_groupPresetID = 0;
    std::uint8_t mae_groupPresetKind = 0;
};

// What one loudness address holds: the loudness and the album loudness, by the base's loudness key.
struct Mpegh3da_Loudness {
    std::map<Loudness_Key, Loudness_Texts> Infos;
    std::map<Loudness_Key, Loudness_Texts> Album;
};

class File_Mpegh3da : public File_Usac {
public:
    // Packet labels kept; further labels are traced, not stored.
    static constexpr std::size_t Maximum_Packet_Labels = 256;
    // DRC instructions and loudness informations kept, each store counted over all its addresses: the stores only
    // grow, and a stream of configurations could otherwise fill them with every key of every address.
    static constexpr std::size_t Maximum_Loudness_Drc_Entries = 4096;

    File_Mpegh3da();
    ~File_Mpegh3da() override;

    // Set by the container before the first buffer: that buffer is an MHADecoderConfigurationRecord.
    bool Config_Record_Mode = false;
    // Set once the configuration record is read: every later buffer is one mpegh3daFrame.
    bool Raw_Frame_Mode = false;

    std::vector<std::uint32_t> Element_Types;
    Speaker_Config Reference_Layout;
    std::uint32_t numElements = 0;
    std::array<std::uint16_t, 4> Signal_Counts{};
    std::uint8_t bsNumSignalGroups = 0;
    std::uint8_t mae_isMainStream = 255;
    std::uint8_t mae_audioSceneInfoID = 0;
    std::uint8_t mpegh3daProfileLevelIndication = 0;
    std::vector<std::uint8_t> Compatible_Set_Indications;
    std::uint32_t usacSamplingFrequency = 0;
    std::uint8_t coreSbrFrameLengthIndex = 0;
    std::array<std::map<std::uint8_t, std::map<Loudness_Key, std::string>>, 4> Drc_Instructions;
    std::array<std::map<std::uint8_t, Mpegh3da_Loudness>, 4> Loudness_Infos;
    std::set<std::uint64_t> Packet_Labels;
    std::vector<Switch_Group> Switch_Groups;
    std::vector<Group> Groups;
    std::vector<Group_Preset> Group_Presets;
    std::vector<Signal_Group> Signal_Groups;

protected:
    void Parse_Whole_Buffer() override;
    void Populate_Streams() override;
    void Conclude_Streams() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;

public:
    // Syntax readers, one per element (public for the tests that read one element on its own).
    void mpegh3daConfig();
    void SpeakerConfig3d(Speaker_Config& config);
    void mpegh3daSpeakerDescription(Speaker_Description& description, bool angularPrecision);
    void FrameworkConfig3d();
    void mpegh3daDecoderConfig();
    bool mpegh3daCoreConfig();
    void mpegh3daChannelPairElementConfig(std::uint8_t sbrRatioIndex);
    void mpegh3daExtElementConfig();
    std::uint32_t Count_Screen_Relative_Objects() const;
    void mpegh3daConfigExtension();
    void CompatibleProfileLevelSet();
    void mpegh3daUniDrcConfig();
    void mpegh3daLoudnessInfoSet();
    void mae_AudioSceneInfo();
    void mae_GroupDefinition(std::uint8_t count);
    void mae_SwitchGroupDefinition(std::uint8_t count);
    void mae_GroupPresetDefinition(std::uint8_t count);
    void mae_Data(std::uint8_t groups, std::uint8_t presets);
    void mae_ContentData();
    void mae_Description(std::uint8_t type);
    void mae_GroupPresetDefinitionExtension(std::uint8_t presets);
    void mae_LoudnessCompensationData(std::uint8_t groups, std::uint8_t presets);
    void mae_ProductionScreenSizeDataExtension();
    void mpegh3daFrame();
    void Fill_Speaker_Config(const std::string& prefix, const Speaker_Config& config, std::uint8_t type);

private:
    // The trailing bits of a length-prefixed structure that started with start_bits left: "Padding" when they are
    // fewer than 8 and all zero, else "(Unknown)"; answers true when they were unknown and something was read.
    bool Check_Declared_Length(std::uint64_t start_bits, std::uint64_t length_bytes);
    void Set_Nok();
    void Set_Loudness_Bookkeeping();
    void Fill_Drc(const std::map<Loudness_Key, std::string>& effects, const char* prefix);
    void Fill_Loudness_Of(const Mpegh3da_Loudness& loudness, bool album, const char* prefix, bool skip_checks);
    void Fill_Titles(const std::string& name, const std::map<std::string, std::string>& descriptions);
    // Reads a flag; when it is set, opens an element of its name holding it (the caller closes it).
    bool Open_If_Set(const char* name);
    // The condition on/off block of a group preset condition.
    void Condition_OnOff(std::uint8_t& on_off);
    // Audio fields met before the stream exists, filled with it.
    void Store_Loudness(std::map<Loudness_Key, Loudness_Texts>& target,
                        const std::pair<const Loudness_Key, Loudness_Texts>& entry);
    std::uint64_t Last_Ext_Element_Type = 0; // usacExtElementType of the last extension element configuration
    std::size_t Drc_Entries = 0;
    std::size_t Loudness_Entries = 0;
    bool Nok_Seen = false;
    bool Pending_Temp_Drc_Coefficients = false;
};

} // namespace orbicle
