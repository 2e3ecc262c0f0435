// The Audio stream of an MPEG-H 3D Audio stream: format, profile, rate, labels, the channel layout, and one block of
// fields per group preset, switch group, group and signal group with their loudness and DRC.
#include "config/Global_Config.h"
#include "parsers/audio/Channel_Configuration.h"
#include "parsers/audio/mpegh/File_Mpegh3da.h"
#include "parsers/audio/mpegh/Mpegh3da_Names.h"
#include "parsers/audio/mpegh/Mpegh3da_Profile_Names.h"

namespace orbicle {

namespace {

vosk::WideString Wide(const std::string& text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

// Puts " + " between items, so {"0", "2"} gives "0 + 2". An empty list gives an empty string,
// which is how a switch group or group without matches ends up with empty LinkedTo fields.
std::string Join(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) {
        if (!text.empty()) text += " + ";
        text += item;
    }
    return text;
}

} // namespace

// Tries three sources in order and stops at the first that applies: a layout index with a known
// channel count, then an explicit speaker count, then the bare layout index. The prefix goes
// straight in front of the field name, so it must bring its own trailing space ("SignalGroup0 ");
// it is empty for the reference layout of the whole stream. The type matters only in the second
// case, where 1 means objects.
void File_Mpegh3da::Fill_Speaker_Config(const std::string& prefix, const Speaker_Config& config, std::uint8_t type) {
    const std::uint8_t layout = config.CICPspeakerLayoutIdx;
    const auto name = [&prefix](const char* field) { return prefix + field; };
    const auto fill = [this](const std::string& field, const std::string& value) {
        Fill_Field_By_Name_String(StreamKind::Audio, 0, field.c_str(), value);
    };
    const auto options = [this](const std::string& field, const char* value) {
        Set_Field_Options(StreamKind::Audio, 0, field.c_str(), value);
    };
    const std::uint8_t channels = Get_Channel_Count_From_Configuration(layout);
    if (channels != 0) {
        const std::string summary = Get_Channel_Summary_From_Configuration(layout, true);
        fill(name("Channel(s)"), Get_Channel_Count_Text_From_Configuration(layout));
        // With the empty prefix just the plain field is written. Prefixed names also get their
        // options and a "/String" companion here, and Populate_Streams later reads that companion
        // back as the signal group's summary.
        if (!prefix.empty()) {
            options(name("Channel(s)"), "N NTY");
            vosk::WideString text = Global_Config::Instance().Translate_Number_With_Unit(
                vosk::Make_WideString_Int64u(channels), u" channel");
            // Adds the summary in brackets only when it says more than the count does: "2.0" is
            // dropped, while "5.1" and "22.2" are added. The size test comes first, so summary[2]
            // is never read from a shorter text.
            if (summary.size() > 3 || (summary.size() == 3 && summary[2] != '0')) text += Wide(" (" + summary + ")");
            Fill_Field_By_Name(StreamKind::Audio, 0, name("Channel(s)/String").c_str(), text);
            options(name("Channel(s)/String"), "Y NTN");
        }
        fill(name("ChannelPositions"), Get_Channel_Positions_From_Table(layout));
        if (!prefix.empty()) options(name("ChannelPositions"), "N YTY");
        fill(name("ChannelPositions/String2"), Get_Channel_Positions2_From_Table(layout));
        if (!prefix.empty()) options(name("ChannelPositions/String2"), "N YTY");
        fill(name("ChannelMode"), summary);
        options(name("ChannelMode"), "N NTY");
        fill(name("ChannelLayout"), Get_Channel_Layout_From_Configuration(layout, true, false));
        return;
    }
    // Reached when the layout index has no known channel count. For object and HOA groups
    // numSpeakers holds the signal count, so these groups are described here even with no speaker
    // list at all.
    if (config.numSpeakers != 0) {
        const vosk::WideString count = vosk::Make_WideString_Int64u(config.numSpeakers);
        const char* field = type == 1 ? "NumberOfObjects" : "Channel(s)";
        Fill_Field_By_Name(StreamKind::Audio, 0, name(field).c_str(), count);
        options(name(field), "N YTY");
        // Populate_Streams queries this exact name for the summary of channel and object groups,
        // so a renamed field here must be renamed there too.
        const std::string companion = name(field) + "/String";
        Fill_Field_By_Name(
            StreamKind::Audio, 0, companion.c_str(),
            Global_Config::Instance().Translate_Number_With_Unit(count, type == 1 ? u" object" : u" channel"));
        options(companion, "Y YTN");
        // The index list wins when it is filled. When both lists are empty this branch still runs:
        // the sizes below compare as 0 == 0 and the list builders receive an empty list.
        if (config.CICPspeakerIdxs.empty()) {
            std::string text;
            std::vector<std::int32_t> indices;
            for (const Speaker_Description& speaker : config.Descriptions) {
                if (!text.empty()) text += ' ';
                if (speaker.CICPspeakerIdx >= 0) {
                    text += Build_Channel_Layout_Text(&speaker.CICPspeakerIdx, 1);
                    indices.push_back(speaker.CICPspeakerIdx);
                    continue;
                }
                // Builds a label from the angles: M at elevation 0, otherwise B or U by direction,
                // then the side and the azimuth padded to three digits. Azimuth 30 with direction
                // 1 at elevation 0 gives "M_L030"; azimuth 110 with direction 0, raised, gives
                // "U_R110". Straight ahead and straight behind have no side, hence "M_000" and
                // "M_180". The size of the elevation does not show in the label.
                text += speaker.Elevation == 0 ? 'M' : speaker.ElevationDirection ? 'B' : 'U';
                text += '_';
                if (speaker.Azimuth != 0 && speaker.Azimuth != 180) text += speaker.AzimuthDirection ? 'L' : 'R';
                std::string azimuth = std::to_string(speaker.Azimuth);
                if (azimuth.size() < 3) azimuth.insert(0, 3 - azimuth.size(), '0');
                text += azimuth;
            }
            // The sizes match only if each speaker came with a CICP index. One speaker given by
            // angles is enough to leave out ChannelMode and to use the mixed text as the layout.
            if (indices.size() == config.Descriptions.size()) {
                fill(name("ChannelMode"), Build_Channel_Summary_Text_From_List(indices));
                fill(name("ChannelLayout"), Build_Channel_Layout_Text_From_List(indices));
            } else {
                fill(name("ChannelLayout"), text);
            }
        } else {
            // Copied to signed values because the list builders are also used with the signed
            // indices of Speaker_Description.
            std::vector<std::int32_t> indices(config.CICPspeakerIdxs.begin(), config.CICPspeakerIdxs.end());
            fill(name("ChannelMode"), Build_Channel_Summary_Text_From_List(indices));
            fill(name("ChannelLayout"), Build_Channel_Layout_Text_From_List(indices));
        }
        return;
    }
    // Last resort: an index without a known channel count is shown as its number. Index 0 with no
    // speakers writes nothing.
    if (layout != 0) fill(name("ChannelLayout"), std::to_string(layout));
}

// Puts the base's CurrentConfig in the state of a parsed configuration whose second loudness set,
// and not the first, has content. Fill_Loudness_Of calls it before Fill_Loudness, as the loudness
// here comes from this class's own stores.
void File_Mpegh3da::Set_Loudness_Bookkeeping() {
    Usac_Configuration& base = CurrentConfig;
    base.Parse_Ok = true;
    base.LoudnessInfoSet_Counts[0] = 0;
    base.LoudnessInfoSet_Counts[1] = 1;
    base.LoudnessInfoSet_HasInfo[0] = false;
    base.LoudnessInfoSet_HasInfo[1] = true;
}

// Fill_DrcSets gets no effects as an argument; they are handed over through
// CurrentConfig.DrcSetEffects. Whatever that map held before is lost, and it is left empty so that
// one address's effects do not linger for the next.
void File_Mpegh3da::Fill_Drc(const std::map<Loudness_Key, std::string>& effects, const char* prefix) {
    CurrentConfig.DrcSetEffects = effects;
    Fill_DrcSets(prefix);
    CurrentConfig.DrcSetEffects.clear();
}

// Lends one address's loudness to the base through CurrentConfig for the length of one
// Fill_Loudness call. Album loudness goes along only on request, which Populate_Streams makes just
// for the stream as a whole.
void File_Mpegh3da::Fill_Loudness_Of(const Mpegh3da_Loudness& loudness, bool album, const char* prefix,
                                     bool skip_checks) {
    Set_Loudness_Bookkeeping();
    CurrentConfig.LoudnessInfos = loudness.Infos;
    if (album) CurrentConfig.LoudnessInfos_Album = loudness.Album;
    Fill_Loudness(prefix, skip_checks);
    // Clearing both maps matters most for the album one: a call with album false does not assign
    // it, so the stream's album values would otherwise still be there when the presets and groups
    // are filled.
    CurrentConfig.LoudnessInfos.clear();
    CurrentConfig.LoudnessInfos_Album.clear();
}

// Fills the same Title field once per language, in the order of the language codes, as "(language)
// text".
void File_Mpegh3da::Fill_Titles(const std::string& name, const std::map<std::string, std::string>& descriptions) {
    Global_Config& config = Global_Config::Instance();
    const std::string field = name + " Title";
    for (const auto& [key, text] : descriptions) {
        const vosk::WideString code = Wide(key);
        // The language names are looked up by two-letter code where one exists. A code without a
        // two-letter form is used as it stands.
        const vosk::WideString& two_letters = config.Get_Iso639_1_From_Iso639_2(code);
        const vosk::WideString language =
            config.Translate_With_Prefix(u"Language_", two_letters.empty() ? code : two_letters);
        vosk::WideString title = u"(";
        title += language;
        title += u") ";
        title += Wide(text);
        Fill_Field_By_Name(StreamKind::Audio, 0, field.c_str(), title);
    }
}

// Creates the stream first, since each later fill and query addresses Audio stream 0. Stream-wide
// fields come next, then the blocks for presets, switch groups, groups and signal groups. Block
// names and links use the position in the vectors, counted from 0, while the DRC and loudness
// stores are searched by the IDs found in the stream.
void File_Mpegh3da::Populate_Streams() {
    const auto fill = [this](const std::string& field, const std::string& value) {
        Fill_Field_By_Name_String(StreamKind::Audio, 0, field.c_str(), value);
    };
    const auto fill_number = [this](const std::string& field, std::uint64_t value) {
        Fill_Field_By_Name_UInt64(StreamKind::Audio, 0, field.c_str(), value);
    };
    const auto options = [this](const std::string& field, const char* value) {
        Set_Field_Options(StreamKind::Audio, 0, field.c_str(), value);
    };
    // Gives a block's main field a value in any case. The map is sorted by language code, so with
    // "deu" and "eng" present the "deu" text is taken; if that first text is empty the answer is
    // "Yes", even when a later one has text.
    const auto first_or_yes = [](const std::map<std::string, std::string>& descriptions) {
        return descriptions.empty() || descriptions.begin()->second.empty() ? std::string("Yes")
                                                                            : descriptions.begin()->second;
    };

    Create_Stream(StreamKind::Audio);
    fill("Format", "MPEG-H 3D Audio");
    std::string profile = Get_Mpegh3da_Profile_Level_Name(mpegh3daProfileLevelIndication);
    for (const std::uint8_t indication : Compatible_Set_Indications)
        profile += ", " + Get_Mpegh3da_Profile_Level_Name(indication);
    fill("Format_Profile", profile);
    fill_number("SamplingRate", usacSamplingFrequency);
    // The ratio and core length are needed only as output arguments. When the index is not
    // recognised, SamplesPerFrame is left out.
    std::uint8_t sbr_ratio = 0;
    std::uint16_t core_length = 0, output_length = 0;
    if (Usac_Frame_Length_Of_Index(coreSbrFrameLengthIndex, sbr_ratio, core_length, output_length))
        fill_number("SamplesPerFrame", output_length);
    // 255 is the initial value and stands for not known, so no Type is filled then.
    if (mae_isMainStream != 255) fill("Type", mae_isMainStream ? "Main" : "Auxiliary");
    options("Type", "N NTY");
    // The set yields the labels without duplicates and in ascending order. They are all filled
    // into one field, which is then read back as a single text to build Label/String; Type must
    // already be filled by then. Label 1 on a main stream gives "1 (Main)".
    for (const std::uint64_t label : Packet_Labels)
        fill_number("Label", label);
    options("Label", "N NTY");
    const std::string label_text = Query_Field_By_Name(StreamKind::Audio, 0, "Label").Encode_Utf8();
    if (!label_text.empty()) {
        const std::string type_text = Query_Field_By_Name(StreamKind::Audio, 0, "Type").Encode_Utf8();
        fill("Label/String", type_text.empty() ? label_text : label_text + " (" + type_text + ")");
    }
    options("Label/String", "Y NTN");
    if (mae_audioSceneInfoID != 0) fill_number("AudioSceneInfoID", mae_audioSceneInfoID);
    Fill_Speaker_Config(std::string(), Reference_Layout, 0);
    const std::pair<const char*, std::size_t> counts[] = {{"GroupPresetCount", Group_Presets.size()},
                                                          {"SwitchGroupCount", Switch_Groups.size()},
                                                          {"GroupCount", Groups.size()},
                                                          {"SignalGroupCount", Signal_Groups.size()}};
    for (const auto& [field, count] : counts)
        if (count != 0) {
            fill_number(field, count);
            options(field, "N NIY");
        }
    // Index 0 holds what applies to the stream as a whole, and the entry with the lowest ID is
    // taken. Index 3 is searched by preset ID, indexes 1 and 2 by group ID.
    if (!Drc_Instructions[0].empty()) Fill_Drc(Drc_Instructions[0].begin()->second, nullptr);
    // Remembered for the blocks below: once the stream has loudness of its own, the presets and
    // groups pass true for skip_checks.
    const bool stream_loudness = !Loudness_Infos[0].empty();
    if (stream_loudness) Fill_Loudness_Of(Loudness_Infos[0].begin()->second, true, nullptr, false);

    for (std::size_t j = 0; j < Group_Presets.size(); ++j) {
        const Group_Preset& preset = Group_Presets[j];
        const std::string name = "GroupPreset" + std::to_string(j);
        fill(name, first_or_yes(preset.Descriptions));
        fill_number(name + " Pos", j);
        options(name + " Pos", "N NIY");
        fill_number(name + " ID", preset.mae_groupPresetID);
        Fill_Titles(name, preset.Descriptions);
        // The bound protects the name table; a kind of 10 or more gets no Kind field. The content
        // kinds and signal group types below are guarded in the same way.
        if (preset.mae_groupPresetKind < 10)
            fill(name + " Kind", Mpegh3da_Preset_Kind_Names[preset.mae_groupPresetKind]);
        const auto drc = Drc_Instructions[3].find(preset.mae_groupPresetID);
        if (drc != Drc_Instructions[3].end()) Fill_Drc(drc->second, name.c_str());
        const auto loudness = Loudness_Infos[3].find(preset.mae_groupPresetID);
        if (loudness != Loudness_Infos[3].end())
            Fill_Loudness_Of(loudness->second, false, name.c_str(), stream_loudness);
    }

    for (std::size_t i = 0; i < Switch_Groups.size(); ++i) {
        const Switch_Group& group = Switch_Groups[i];
        const std::string name = "SwitchGroup" + std::to_string(i);
        fill(name, first_or_yes(group.Descriptions));
        fill_number(name + " Pos", i);
        options(name + " Pos", "N NIY");
        fill_number(name + " ID", group.mae_switchGroupID);
        Fill_Titles(name, group.Descriptions);
        fill(name + " Allow", group.mae_switchGroupAllowOnOff ? "Yes" : "No");
        // The default state is reported only where switching is allowed.
        if (group.mae_switchGroupAllowOnOff) fill(name + " Default", group.mae_switchGroupDefaultOnOff ? "Yes" : "No");
        fill_number(name + " DefaultGroupID", group.mae_switchGroupDefaultGroupID);
        // Members are group IDs, but the links name positions in Groups. With group IDs 7 and 5 at
        // positions 0 and 1, members {5, 7} give "1 + 0", and "2 + 1" in the String field, which
        // counts from 1. An ID that no group has adds nothing.
        std::vector<std::string> positions, numbers;
        for (const std::uint8_t member : group.MemberIDs)
            for (std::size_t k = 0; k < Groups.size(); ++k)
                if (Groups[k].mae_groupID == member) {
                    positions.push_back(std::to_string(k));
                    numbers.push_back(std::to_string(k + 1));
                }
        Fill_Field_By_Name_String(StreamKind::Audio, 0, (name + " LinkedTo_Group_Pos").c_str(), Join(positions), true);
        options(name + " LinkedTo_Group_Pos", "N NTY");
        Fill_Field_By_Name_String(StreamKind::Audio, 0, (name + " LinkedTo_Group_Pos/String").c_str(), Join(numbers),
                                  true);
        options(name + " LinkedTo_Group_Pos/String", "Y NTN");
    }

    for (std::size_t i = 0; i < Groups.size(); ++i) {
        const Group& group = Groups[i];
        const std::string name = "Group" + std::to_string(i);
        fill(name, first_or_yes(group.Descriptions));
        fill_number(name + " Pos", i);
        options(name + " Pos", "N NIY");
        fill_number(name + " ID", group.mae_groupID);
        Fill_Titles(name, group.Descriptions);
        if (!group.Language.empty()) {
            fill(name + " Language", group.Language);
            options(name + " Language", "N NTY");
            Fill_Field_By_Name(StreamKind::Audio, 0, (name + " Language/String").c_str(),
                               Global_Config::Instance().Translate_Language_Code(Wide(group.Language)));
            options(name + " Language/String", "Y NTN");
        }
        if (group.ContentKind < 13) fill(name + " Kind", Mpegh3da_Content_Kind_Names[group.ContentKind]);
        fill(name + " Allow", group.mae_allowOnOff ? "Yes" : "No");
        if (group.mae_allowOnOff) fill(name + " Default", group.mae_defaultOnOff ? "Yes" : "No");
        // Both stores are keyed by group ID, so a group found in both is filled twice under the
        // same name.
        for (std::size_t type = 1; type <= 2; ++type) {
            const auto drc = Drc_Instructions[type].find(group.mae_groupID);
            if (drc != Drc_Instructions[type].end()) Fill_Drc(drc->second, name.c_str());
            const auto loudness = Loudness_Infos[type].find(group.mae_groupID);
            if (loudness != Loudness_Infos[type].end())
                Fill_Loudness_Of(loudness->second, false, name.c_str(), stream_loudness);
        }
        // A member is matched against the number of the first signal of each signal group. The
        // running sum holds the signals before group j: with groups of 6, 2 and 4 signals the
        // starts are 0, 6 and 8, so member 6 links to position 1. Member 3 falls inside the first
        // group and links to nothing.
        std::vector<std::string> positions, numbers;
        for (const std::uint8_t member : group.MemberIDs) {
            std::uint64_t signal = 0;
            for (std::size_t j = 0; j < Signal_Groups.size(); ++j) {
                if (signal == member) {
                    positions.push_back(std::to_string(j));
                    numbers.push_back(std::to_string(j + 1));
                }
                const Speaker_Config& layout = Signal_Groups[j].Layout;
                // The count follows the same preference as Fill_Speaker_Config: the layout's
                // channel count when known, otherwise numSpeakers. If the two differed, the links
                // would no longer agree with the channels shown.
                const std::uint8_t channels = Get_Channel_Count_From_Configuration(layout.CICPspeakerLayoutIdx);
                signal += channels != 0 ? channels : layout.numSpeakers;
            }
        }
        Fill_Field_By_Name_String(StreamKind::Audio, 0, (name + " LinkedTo_SignalGroup_Pos").c_str(), Join(positions),
                                  true);
        options(name + " LinkedTo_SignalGroup_Pos", "N NTY");
        Fill_Field_By_Name_String(StreamKind::Audio, 0, (name + " LinkedTo_SignalGroup_Pos/String").c_str(),
                                  Join(numbers), true);
        options(name + " LinkedTo_SignalGroup_Pos/String", "Y NTN");
    }

    for (std::size_t j = 0; j < Signal_Groups.size(); ++j) {
        const Signal_Group& group = Signal_Groups[j];
        const std::string name = "SignalGroup" + std::to_string(j);
        fill(name, "Yes");
        fill_number(name + " Pos", j);
        options(name + " Pos", "N NIY");
        if (group.signalGroupType < 4) fill(name + " Type", Mpegh3da_Signal_Group_Type_Names[group.signalGroupType]);
        Fill_Speaker_Config(name + ' ', group.Layout, group.signalGroupType);
        // Has to follow Fill_Speaker_Config, because channel and object groups take their summary
        // from the String fields it has just written. Other types use their name, or their number
        // from 4 upward.
        std::string summary;
        if (group.signalGroupType == 0)
            summary = Query_Field_By_Name(StreamKind::Audio, 0, (name + " Channel(s)/String").c_str()).Encode_Utf8();
        else if (group.signalGroupType == 1)
            summary =
                Query_Field_By_Name(StreamKind::Audio, 0, (name + " NumberOfObjects/String").c_str()).Encode_Utf8();
        else if (group.signalGroupType < 4)
            summary = Mpegh3da_Signal_Group_Type_Names[group.signalGroupType];
        else
            summary = std::to_string(group.signalGroupType);
        // Fills the block's main field a second time, now with the summary. If no matching String
        // field was found, the "Yes" from above stays.
        if (!summary.empty()) Fill_Field_By_Name_String(StreamKind::Audio, 0, name.c_str(), summary, true);
    }

    // These flags are held in members because there is no stream to fill before Create_Stream has
    // run.
    if (Pending_Temp_Drc_Coefficients) fill("TEMP_drcCoefficientsUniDrcCount", "0");
    if (Nok_Seen) Fill_Field_By_Name(StreamKind::Audio, 0, "NOK", u"NOK", true);
}

} // namespace orbicle
