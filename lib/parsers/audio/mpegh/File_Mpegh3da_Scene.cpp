// MPEG-H 3D Audio metadata audio elements, ISO/IEC 23008-3 clause 15: groups, switch groups, presets and the data
// sets that describe them.
#include "parsers/audio/mpegh/File_Mpegh3da.h"

#include "parsers/audio/mpegh/Mpegh3da_Names.h"

namespace orbicle {

namespace {

// A 24-bit language code as text: its non-zero bytes, most significant first.
std::string Language_Text(std::uint32_t code) {
    std::string text;
    for (int shift = 16; shift >= 0; shift -= 8) {
        const auto c = static_cast<char>((code >> shift) & 0xFF);
        if (c != 0) text += c;
    }
    return text;
}

} // namespace

void File_Mpegh3da::mae_AudioSceneInfo() {
    Groups.clear();
    Switch_Groups.clear();
    Group_Presets.clear();
    Push_Element_Named("mae_AudioSceneInfo");
    bool main_stream = false;
    Peek_Bit_Flag(main_stream);
    if (Open_If_Set("mae_isMainStream")) {
        if (Open_If_Set("mae_audioSceneInfoIDPresent")) {
            Read_Bits_UInt8(8, mae_audioSceneInfoID, "mae_audioSceneInfoID");
            Pop_Element();
        }
        std::uint8_t groups = 0, switch_groups = 0, presets = 0;
        Read_Bits_UInt8(7, groups, "mae_numGroups");
        mae_GroupDefinition(groups);
        Read_Bits_UInt8(5, switch_groups, "mae_numSwitchGroups");
        mae_SwitchGroupDefinition(switch_groups);
        Read_Bits_UInt8(5, presets, "mae_numGroupPresets");
        mae_GroupPresetDefinition(presets);
        mae_Data(groups, presets);
        Skip_Bits_UInt8(7, "mae_metaDataElementIDmaxAvail");
        Pop_Element();
    } else {
        Skip_Bits_UInt8(7, "mae_bsMetaDataElementIDoffset");
        Skip_Bits_UInt8(7, "mae_metaDataElementIDmaxAvail");
    }
    Pop_Element();
    mae_isMainStream = main_stream ? 1 : 0;
}

void File_Mpegh3da::mae_GroupDefinition(std::uint8_t count) {
    Push_Element_Named("mae_GroupDefinition");
    // A count beyond the bits the data holds declares no group for them: the list ends with the last whole group.
    Groups.resize(count);
    std::size_t whole = 0;
    for (Group& group : Groups) {
        if (Usac_Data_Lost()) break;
        Push_Element_Named("mae_group");
        Read_Bits_UInt8(7, group.mae_groupID, "mae_groupID");
        if (Trace_Active) Trace_ElementInfo_Add_UInt8(group.mae_groupID);
        Read_Bit_Flag(group.mae_allowOnOff, "mae_allowOnOff");
        Read_Bit_Flag(group.mae_defaultOnOff, "mae_defaultOnOff");
        if (Open_If_Set("mae_allowPositionInteractivity")) {
            Skip_Bits_UInt8(7, "mae_interactivityMinAzOffset");
            Skip_Bits_UInt8(7, "mae_interactivityMaxAzOffset");
            Skip_Bits_UInt8(5, "mae_interactivityMinElOffset");
            Skip_Bits_UInt8(5, "mae_interactivityMaxElOffset");
            Skip_Bits_UInt8(4, "mae_interactivityMinDistFactor");
            Skip_Bits_UInt8(4, "mae_interactivityMaxDistFactor");
            Pop_Element();
        }
        if (Open_If_Set("mae_allowGainInteractivity")) {
            Skip_Bits_UInt8(6, "mae_interactivityMinGain");
            Skip_Bits_UInt8(5, "mae_interactivityMaxGain");
            Pop_Element();
        }
        std::uint8_t members = 0;
        Read_Bits_UInt8(7, members, "mae_bsGroupNumMembers");
        group.MemberIDs.assign(members + 1u, 0);
        if (Open_If_Set("mae_hasConjunctMembers")) {
            std::uint8_t start = 0;
            Read_Bits_UInt8(7, start, "mae_startID");
            for (std::uint8_t& id : group.MemberIDs)
                id = start++;
            Pop_Element();
        } else {
            for (std::uint8_t& id : group.MemberIDs)
                Read_Bits_UInt8(7, id, "mae_metaDataElementID");
        }
        Pop_Element();
        if (!Usac_Data_Lost()) ++whole;
    }
    Groups.resize(whole);
    Pop_Element();
}

void File_Mpegh3da::mae_SwitchGroupDefinition(std::uint8_t count) {
    Push_Element_Named("mae_SwitchGroupDefinition");
    Switch_Groups.resize(count);
    std::size_t whole = 0;
    for (Switch_Group& group : Switch_Groups) {
        if (Usac_Data_Lost()) break;
        Push_Element_Named("mae_switchGroup");
        Read_Bits_UInt8(5, group.mae_switchGroupID, "mae_switchGroupID");
        if (Trace_Active) Trace_ElementInfo_Add_UInt8(group.mae_switchGroupID);
        group.mae_switchGroupAllowOnOff = Open_If_Set("mae_switchGroupAllowOnOff");
        group.mae_switchGroupDefaultOnOff = false;
        if (group.mae_switchGroupAllowOnOff) {
            Read_Bit_Flag(group.mae_switchGroupDefaultOnOff, "mae_switchGroupDefaultOnOff");
            Pop_Element();
        }
        std::uint8_t members = 0;
        Read_Bits_UInt8(5, members, "mae_bsSwitchGroupNumMembers");
        group.MemberIDs.assign(members + 1u, 0);
        for (std::uint8_t& id : group.MemberIDs)
            Read_Bits_UInt8(7, id, "mae_switchGroupMemberID");
        Read_Bits_UInt8(7, group.mae_switchGroupDefaultGroupID, "mae_switchGroupDefaultGroupID");
        Pop_Element();
        if (!Usac_Data_Lost()) ++whole;
    }
    Switch_Groups.resize(whole);
    Pop_Element();
}

void File_Mpegh3da::Condition_OnOff(std::uint8_t& on_off) {
    const bool set = Open_If_Set("mae_groupPresetConditionOnOff");
    on_off = set ? 1 : 0;
    if (!set) return;
    Skip_Bit_Flag("mae_groupPresetDisableGainInteractivity");
    if (Open_If_Set("mae_groupPresetGainFlag")) {
        Skip_Bits_UInt8(8, "mae_groupPresetGain");
        Pop_Element();
    }
    Skip_Bit_Flag("mae_groupPresetDisablePositionInteractivity");
    if (Open_If_Set("mae_groupPresetPositionFlag")) {
        Skip_Bits_UInt8(8, "mae_groupPresetAzOffset");
        Skip_Bits_UInt8(6, "mae_groupPresetElOffset");
        Skip_Bits_UInt8(4, "mae_groupPresetDistFactor");
        Pop_Element();
    }
    Pop_Element();
}

void File_Mpegh3da::mae_GroupPresetDefinition(std::uint8_t count) {
    Push_Element_Named("mae_GroupPresetDefinition");
    Group_Presets.resize(count);
    std::size_t whole = 0;
    for (Group_Preset& preset : Group_Presets) {
        if (Usac_Data_Lost()) break;
        Push_Element_Named("mae_groupPreset");
        Read_Bits_UInt8(5, preset.mae_groupPresetID, "mae_groupPresetID");
        if (Trace_Active) Trace_ElementInfo_Add_UInt8(preset.mae_groupPresetID);
        Read_Bits_UInt8(5, preset.mae_groupPresetKind, "mae_groupPresetKind");
        std::uint8_t conditions = 0;
        Read_Bits_UInt8(4, conditions, "mae_bsGroupPresetNumConditions");
        preset.Conditions.assign(conditions + 1u, {0, 0});
        for (auto& condition : preset.Conditions) {
            Push_Element_Named("mae_groupPreset");
            Read_Bits_UInt8(7, condition.first, "mae_groupPresetReferenceID");
            if (Trace_Active) Trace_ElementInfo_Add_UInt8(condition.first);
            Condition_OnOff(condition.second);
            Pop_Element();
        }
        Pop_Element();
        if (!Usac_Data_Lost()) ++whole;
    }
    Group_Presets.resize(whole);
    Pop_Element();
}

void File_Mpegh3da::mae_Data(std::uint8_t groups, std::uint8_t presets) {
    Push_Element_Named("mae_Data");
    std::uint8_t count = 0;
    Read_Bits_UInt8(4, count, "mae_numDataSets");
    for (std::uint8_t i = 0; i < count && !Usac_Data_Lost(); ++i) {
        Push_Element_Named("mae_data");
        std::uint8_t type = 0;
        std::uint16_t length = 0;
        Read_Bits_UInt8(4, type, "mae_dataType");
        Read_Bits_UInt16(16, length, "mae_dataLength");
        const std::uint64_t start = Bit_Reader.Bits_Remaining;
        switch (type) {
        case 0:
        case 1:
        case 5:
            mae_Description(type);
            break;
        case 2:
            mae_ContentData();
            break;
        case 3: {
            Push_Element_Named("mae_CompositePair");
            std::uint8_t pairs = 0;
            Read_Bits_UInt8(7, pairs, "mae_bsNumCompositePairs");
            for (unsigned k = 0; k <= pairs && !Usac_Data_Lost(); ++k) {
                Skip_Bits_UInt8(7, "mae_CompositeElementID0");
                Skip_Bits_UInt8(7, "mae_CompositeElementID1");
            }
            Pop_Element();
            break;
        }
        case 4:
            Push_Element_Named("mae_ProductionScreenSizeData");
            if (Open_If_Set("hasNonStandardScreenSize")) {
                Skip_Bits_UInt16(9, "bsScreenSizeAz");
                Skip_Bits_UInt16(9, "bsScreenSizeTopEl");
                Skip_Bits_UInt16(9, "bsScreenSizeBottomEl");
                Pop_Element();
            }
            Pop_Element();
            break;
        case 6: {
            Push_Element_Named("mae_DrcUserInterfaceInfo");
            std::uint8_t version = 0;
            Read_Bits_UInt8(2, version, "version");
            if (version != 0) {
                if (length * 8u > 2) Skip_Bits(length * 8u - 2, "reserved");
            } else {
                std::uint8_t coded = 0;
                Read_Bits_UInt8(3, coded, "bsNumTargetLoudnessConditions");
                const std::uint32_t k = length < 3 ? 0 : (length * 8u - 5) / 22;
                if (k != coded && Trace_Active) Trace_FieldInfo_Add_Text("Error");
                for (std::uint32_t c = 0; c < k && !Usac_Data_Lost(); ++c) {
                    Skip_Bits_UInt8(6, "bsTargetLoudnessValueUpper");
                    Skip_Bits_UInt16(16, "drcSetEffectAvailable");
                }
            }
            Pop_Element();
            break;
        }
        case 7:
            mae_ProductionScreenSizeDataExtension();
            break;
        case 8:
            mae_GroupPresetDefinitionExtension(presets);
            break;
        case 9:
            mae_LoudnessCompensationData(groups, presets);
            break;
        default:
            Skip_Bits(length * 8u, "reserved");
            break;
        }
        const std::uint64_t remaining = Bit_Reader.Bits_Remaining;
        const std::uint64_t consumed = start > remaining ? start - remaining : 0;
        if (consumed < length * 8u) {
            const std::uint64_t rest = length * 8u - consumed;
            bool unknown = rest >= 8;
            if (!unknown) {
                std::uint8_t bits = 0;
                Peek_Bits_UInt8(static_cast<std::uint8_t>(rest), bits);
                unknown = bits != 0;
            }
            if (unknown) Set_Nok();
            Skip_Bits(rest, unknown ? "(Unknown)" : "Padding");
        }
        Pop_Element();
    }
    Pop_Element();
}

void File_Mpegh3da::mae_ContentData() {
    if (Trace_Active) Trace_ElementInfo_Add_Text("mae_ContentData");
    Push_Element_Named("mae_ContentData");
    std::uint8_t blocks = 0;
    Read_Bits_UInt8(7, blocks, "mae_bsNumContentDataBlocks");
    for (unsigned b = 0; b <= blocks && !Usac_Data_Lost(); ++b) {
        Push_Element_Named("mae_ContentDataGroup");
        std::uint8_t id = 0, kind = 0;
        Read_Bits_UInt8(7, id, "mae_ContentDataGroupID");
        if (Trace_Active) Trace_ElementInfo_Add_UInt8(id);
        Read_Bits_UInt8(4, kind, "mae_contentKind");
        if (kind < 13 && Trace_Active) {
            Trace_FieldInfo_Add_Text(Mpegh3da_Content_Kind_Names[kind]);
            Trace_ElementInfo_Add_Text(Mpegh3da_Content_Kind_Names[kind]);
        }
        std::string language;
        if (Open_If_Set("mae_hasContentLanguage")) {
            std::uint32_t code = 0;
            Read_Bits_UInt32(24, code, "mae_contentLanguage");
            language = Language_Text(code);
            if (Trace_Active) {
                Trace_FieldInfo_Add_String(language);
                Trace_ElementInfo_Add_String(language);
            }
            Pop_Element();
        }
        for (Group& group : Groups)
            if (group.mae_groupID == id) {
                group.Language = language;
                group.ContentKind = kind;
            }
        Pop_Element();
    }
    Pop_Element();
}

void File_Mpegh3da::mae_Description(std::uint8_t type) {
    if (Trace_Active) Trace_ElementInfo_Add_Text("mae_Description");
    Push_Element_Named("mae_Description");
    std::uint8_t blocks = 0;
    Read_Bits_UInt8(7, blocks, "mae_bsNumDescriptionBlocks");
    for (unsigned b = 0; b <= blocks && !Usac_Data_Lost(); ++b) {
        Push_Element_Named("mae_descriptionGroup");
        std::uint8_t id = 0;
        if (type == 0)
            Read_Bits_UInt8(7, id, "mae_descriptionGroupID");
        else if (type == 1)
            Read_Bits_UInt8(5, id, "mae_descriptionSwitchGroupID");
        else
            Read_Bits_UInt8(5, id, "mae_descriptionGroupPresetID");
        if (Trace_Active) Trace_ElementInfo_Add_UInt8(id);
        std::uint8_t languages = 0;
        Read_Bits_UInt8(4, languages, "mae_bsNumDescLanguages");
        for (unsigned l = 0; l <= languages && !Usac_Data_Lost(); ++l) {
            Push_Element_Named("mae_bsDescription");
            std::uint32_t code = 0;
            Read_Bits_UInt32(24, code, "mae_bsDescriptionLanguage");
            const std::string language = Language_Text(code);
            if (Trace_Active) {
                Trace_FieldInfo_Add_String(language);
                Trace_ElementInfo_Add_String(language);
            }
            std::uint8_t length = 0;
            Read_Bits_UInt8(8, length, "mae_bsDescriptionDataLength");
            std::string text;
            for (unsigned k = 0; k <= length && !Usac_Data_Lost(); ++k) {
                std::uint8_t byte = 0;
                Read_Bits_UInt8(8, byte, "mae_descriptionData");
                text += static_cast<char>(byte);
            }
            if (Trace_Active) {
                Trace_FieldInfo_Add_String(text);
                Trace_ElementInfo_Add_String(text);
            }
            if (!Usac_Data_Lost()) {
                if (type == 0) {
                    for (Group& group : Groups)
                        if (group.mae_groupID == id) group.Descriptions[language] = text;
                } else if (type == 1) {
                    for (Switch_Group& group : Switch_Groups)
                        if (group.mae_switchGroupID == id) group.Descriptions[language] = text;
                } else {
                    for (Group_Preset& preset : Group_Presets)
                        if (preset.mae_groupPresetID == id) preset.Descriptions[language] = text;
                }
            }
            Pop_Element();
        }
        Pop_Element();
    }
    Pop_Element();
}

void File_Mpegh3da::mae_GroupPresetDefinitionExtension(std::uint8_t presets) {
    Push_Element_Named("mae_GroupPresetDefinitionExtension");
    for (std::uint8_t i = 0; i < presets && !Usac_Data_Lost(); ++i) {
        if (Open_If_Set("mae_hasSwitchGroupConditions")) {
            if (i < Group_Presets.size())
                for (std::size_t c = 0; c < Group_Presets[i].Conditions.size() && !Usac_Data_Lost(); ++c)
                    Skip_Bit_Flag("mae_isSwitchGroupCondition");
            Pop_Element();
        }
        if (Open_If_Set("mae_hasDownmixIdGroupPresetExtensions")) {
            std::uint8_t extensions = 0;
            Read_Bits_UInt8(5, extensions, "mae_numDownmixIdGroupPresetExtensions");
            for (std::uint8_t e = 0; e < extensions && !Usac_Data_Lost(); ++e) {
                Skip_Bits_UInt8(7, "mae_groupPresetDownmixId");
                std::uint8_t conditions = 0;
                Read_Bits_UInt8(4, conditions, "mae_bsGroupPresetNumConditions");
                for (unsigned c = 0; c <= conditions && !Usac_Data_Lost(); ++c) {
                    if (Open_If_Set("mae_isSwitchGroupCondition")) {
                        Skip_Bits_UInt8(5, "mae_groupPresetSwitchGroupID");
                        Pop_Element();
                    } else {
                        Skip_Bits_UInt8(7, "mae_groupPresetGroupID");
                    }
                    std::uint8_t on_off = 0;
                    Condition_OnOff(on_off);
                }
            }
            Pop_Element();
        }
    }
    Pop_Element();
}

void File_Mpegh3da::mae_LoudnessCompensationData(std::uint8_t groups, std::uint8_t presets) {
    Push_Element_Named("mae_LoudnessCompensationData");
    if (Open_If_Set("mae_loudnessCompGroupLoudnessPresent")) {
        for (std::uint8_t g = 0; g < groups && !Usac_Data_Lost(); ++g)
            Skip_Bits_UInt8(8, "mae_bsLoudnessCompGroupLoudness");
        Pop_Element();
    }
    if (Open_If_Set("mae_loudnessCompDefaultParamsPresent")) {
        for (std::uint8_t g = 0; g < groups && !Usac_Data_Lost(); ++g)
            Skip_Bit_Flag("mae_loudnessCompDefaultIncludeGroup");
        if (Open_If_Set("mae_loudnessCompDefaultMinMaxGainPresent")) {
            Skip_Bits_UInt8(4, "mae_bsLoudnessCompDefaultMinGain");
            Skip_Bits_UInt8(4, "mae_bsLoudnessCompDefaultMaxGain");
            Pop_Element();
        }
        Pop_Element();
    }
    for (std::uint8_t p = 0; p < presets && !Usac_Data_Lost(); ++p)
        if (Open_If_Set("mae_loudnessCompPresetParamsPresent")) {
            for (std::uint8_t g = 0; g < groups && !Usac_Data_Lost(); ++g)
                Skip_Bit_Flag("mae_loudnessCompPresetIncludeGroup");
            if (Open_If_Set("mae_loudnessCompPresetMinMaxGainPresent")) {
                Skip_Bits_UInt8(4, "mae_bsLoudnessCompPresetMinGain");
                Skip_Bits_UInt8(4, "mae_bsLoudnessCompPresetMaxGain");
                Pop_Element();
            }
            Pop_Element();
        }
    Pop_Element();
}

void File_Mpegh3da::mae_ProductionScreenSizeDataExtension() {
    Push_Element_Named("mae_ProductionScreenSizeDataExtension");
    if (Open_If_Set("mae_overwriteProductionScreenSizeData")) {
        Skip_Bits_UInt16(10, "bsScreenSizeLeftAz");
        Skip_Bits_UInt16(10, "bsScreenSizeRightAz");
        Pop_Element();
    }
    std::uint8_t screens = 0;
    Read_Bits_UInt8(5, screens, "mae_NumPresetProductionScreens");
    for (std::uint8_t s = 0; s < screens && !Usac_Data_Lost(); ++s) {
        Skip_Bits_UInt8(5, "mae_productionScreenGroupPresetID");
        if (Open_If_Set("mae_hasNonStandardScreenSize")) {
            if (Open_If_Set("isCenteredInAzimuth")) {
                Skip_Bits_UInt16(9, "bsScreenSizeAz");
                Pop_Element();
            } else {
                Skip_Bits_UInt16(10, "bsScreenSizeLeftAz");
                Skip_Bits_UInt16(10, "bsScreenSizeRightAz");
            }
            Skip_Bits_UInt16(9, "bsScreenSizeTopEl");
            Skip_Bits_UInt16(9, "bsScreenSizeBottomEl");
            Pop_Element();
        }
    }
    Pop_Element();
}

} // namespace orbicle
