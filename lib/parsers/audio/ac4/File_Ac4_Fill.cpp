// The General and Audio streams of an AC-4 stream: format, rates, I-frame interval, bitstream level and one block
// of fields per presentation.
#include "parsers/audio/ac4/Ac4_Tables.h"
#include "parsers/audio/ac4/File_Ac4.h"

#include "config/Global_Config.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <string>

namespace orbicle {

namespace {

// Apart from the General "Format" field, the methods below write to stream 0 of this kind, the one
// Populate_Streams creates.
constexpr StreamKind Ac4_Audio = StreamKind::Audio;

// A stream describing more presentations than this gets the highest bitstream level.
constexpr std::size_t Ac4_Level_Presentation_Limit = 64;

vosk::WideString Ac4_Wide(const std::string& text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

// Formats through the wide string class and converts back to UTF-8, so the callers can join the
// number with narrow text such as a unit. Decimals are fixed by the caller: -6 with 2 decimals
// reads "-6.00".
std::string Ac4_Decimal(double value, std::uint8_t decimals) {
    vosk::WideString text;
    text.Format_Float64(value, decimals);
    return text.Encode_Utf8();
}

} // namespace

// Turns the I-frame distances into the text of the IFrameInterval field. One distance gives that
// number. Two consecutive distances give either the frame rate or "a/b". Anything else, including
// no distance at all, gives an empty string, which Populate_Streams takes as "write no field".
std::string File_Ac4::IFrame_Interval_Text() const {
    if (IFrame_Intervals.size() == 1) return std::to_string(IFrame_Intervals[0]);
    // The pair has to be in ascending order to match; 24 followed by 23 falls through to the empty
    // result.
    if (IFrame_Intervals.size() == 2 && IFrame_Intervals[1] == IFrame_Intervals[0] + 1) {
        const double rate = Get_Ac4_Frame_Rate(fs_index, frame_rate_index);
        // A rate with a fraction cannot be met by one whole number of frames, so an I-frame every
        // second alternates between two distances. With distances 23 and 24 at a rate of 23.976,
        // floor gives 23, which matches, and the text is "23.976". With 47 and 48 at the same rate
        // it is "47/48".
        if (static_cast<double>(IFrame_Intervals[0]) == std::floor(rate)) return Ac4_Decimal(rate, 3);
        return std::to_string(IFrame_Intervals[0]) + '/' + std::to_string(IFrame_Intervals[1]);
    }
    return {};
}

// Writes the stream-wide fields first, then one block per presentation, group and substream. The
// block writers read Presentations, Groups and Substream_States directly, so these members must
// hold their final content before the counts, the level and the blocks are worked out.
void File_Ac4::Populate_Streams() {
    const std::string interval = IFrame_Interval_Text();
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"AC-4");
    Create_Stream(Ac4_Audio);
    Fill_Field_By_Name(Ac4_Audio, 0, "Format", u"AC-4");
    Fill_Field_By_Name(Ac4_Audio, 0, "Format_Commercial_IfAny", u"Dolby AC-4");
    Fill_Field_By_Name(Ac4_Audio, 0, "Format_Version", Ac4_Wide("Version " + std::to_string(bitstream_version)));
    Fill_Field_By_Name_UInt8(Ac4_Audio, 0, "bitstream_version", bitstream_version, 10, true);
    Set_Field_Options(Ac4_Audio, 0, "bitstream_version", "N NTN");
    // An fs_index of 1 means 48000 Hz; every other value is reported as 44100 Hz.
    Fill_Field_By_Name_UInt32(Ac4_Audio, 0, "SamplingRate", fs_index == 1 ? 48000 : 44100);
    Fill_Field_By_Name_Float(Ac4_Audio, 0, "FrameRate", Get_Ac4_Frame_Rate(fs_index, frame_rate_index), 3);
    if (!interval.empty()) Fill_Field_With_Measure_String(*this, Ac4_Audio, 0, "IFrameInterval", interval, u" frames");

    // The _Dsi lists step in only when all three lists are empty, so the two sources are never
    // mixed. The members themselves are overwritten because the methods called further down read
    // them. Substream_States has no substitute here, so in this case there is neither a substream
    // count nor a substream block.
    if (Presentations.empty() && Groups.empty() && Substream_States.empty()) {
        Presentations = Presentations_Dsi;
        Groups = Groups_Dsi;
    }
    if (!Presentations.empty()) Fill_Field_By_Name_UInt64(Ac4_Audio, 0, "NumberOfPresentations", Presentations.size());
    // Same version limit as for the Fill_Groups call below: the count appears only when group
    // blocks can follow it.
    if (!Groups.empty() && bitstream_version > 1)
        Fill_Field_By_Name_UInt64(Ac4_Audio, 0, "NumberOfGroups", Groups.size());
    if (!Substream_States.empty())
        Fill_Field_By_Name_UInt64(Ac4_Audio, 0, "NumberOfSubstreams", Substream_States.size());

    // Starts at the highest level and is lowered by each presentation that qualifies: b_multi_pid
    // is 0 or unset (255) and mdcompat is at most 4. An mdcompat of 4 lowers it to 4, and 0 to 3
    // lower it to 3. Presentations with mdcompat 4 and 1 therefore give 3. With no qualifying
    // presentation, or too many presentations, it stays 7.
    std::int32_t level = 7;
    if (Presentations.size() <= Ac4_Level_Presentation_Limit)
        for (const Ac4_Presentation& p : Presentations)
            if ((p.b_multi_pid == 0 || p.b_multi_pid == 255) && p.mdcompat <= 4)
                level = std::min<std::int32_t>(level, p.mdcompat == 4 ? 4 : 3);
    Fill_Field_By_Name_Int32(Ac4_Audio, 0, "BitstreamLevel", level);

    // The position in the list becomes the number in the field names, so the blocks start at
    // "Presentation0".
    for (std::size_t n = 0; n < Presentations.size(); ++n)
        Fill_Presentation(Presentations[n], n);
    if (bitstream_version > 1) Fill_Groups();
    Fill_Substreams();
    if (!Nok_Text.empty()) Fill_Field_By_Name(Ac4_Audio, 0, "NOK", Nok_Wide(), true);
}

// Builds the texts first (channel mode, roles of the groups, one-line summary), then writes them
// as fields whose names start with "Presentation" and n. Groups are looked up through
// p.Group_Indices, so Groups must be complete before the call. In p, a value of 255, or 0xFFFFFFFF
// for the presentation id, stands for "not set" and leaves its field out.
void File_Ac4::Fill_Presentation(const Ac4_Presentation& p, std::size_t n) {
    const std::string name = "Presentation" + std::to_string(n);
    // Returns a temporary string, so a pointer taken from it with c_str() is valid only until the
    // end of the statement that uses it. Do not keep that pointer in a variable.
    const auto field = [&name](const char* suffix) { return name + suffix; };

    // Channel mode.
    std::string channel_mode;
    if (p.Channel_Mode == 1 && p.Immersive_Stereo != 255) {
        channel_mode = "Immersive Stereo";
    } else if (p.Channel_Mode == 255) {
        // With no channel mode, a single group that is not channel coded is enough to call the
        // presentation object audio. If there is none, channel_mode stays empty, and both the
        // summary and the ChannelMode field do without it.
        for (const std::uint64_t index : p.Group_Indices)
            if (index < Groups.size() && Groups[static_cast<std::size_t>(index)].b_channel_coded == 0)
                channel_mode = "Object Audio";
    } else {
        channel_mode = Value_Name(Ac4_Channel_Mode_Names, p.Channel_Mode);
        // The table name of modes 11 to 14 describes the full layout, and its digits are corrected
        // in place for speakers that are absent. Characters 0 and 4 are touched, hence the check
        // for at least five characters. Channel_Mode_Text applies the same rules to substreams, so
        // a change to one belongs in the other too.
        if (p.Channel_Mode >= 11 && p.Channel_Mode <= 14 && channel_mode.size() >= 5) {
            if (p.b_4_back_channels_present == 0) channel_mode[0] = static_cast<char>(channel_mode[0] - 2);
            if (p.b_centre_present == 0) channel_mode[0] = static_cast<char>(channel_mode[0] - 1);
            // Two pairs of top channels are what the table name already counts. One pair takes 2
            // off the last digit, so "7.1.4" becomes "7.1.2", and no pair takes off 4, giving
            // "7.1.0".
            if (p.Top_Channel_Pairs != 2)
                channel_mode[4] = static_cast<char>(channel_mode[4] + 2 * (p.Top_Channel_Pairs - 2));
            if (Has_Screen_Channels(p.Channel_Mode)) channel_mode += " (scr)";
        }
    }

    // Roles of the groups.
    std::string content;
    bool dolby_atmos = p.dolby_atmos_indicator != 0;
    // Collects one text per group, joined with " + ". The place k in the presentation's list, not
    // the group number, selects the role.
    for (std::size_t k = 0; k < p.Group_Indices.size(); ++k) {
        const std::uint64_t index = p.Group_Indices[k];
        // An index beyond Groups is skipped, but k still advances, so the groups after it keep the
        // role that belongs to their place.
        if (index >= Groups.size()) continue;
        const Ac4_Group& g = Groups[static_cast<std::size_t>(index)];
        // Bounds for the role table, which is read for configurations 0 to 5 and the first three
        // places. This also keeps an unset configuration (255) from being used as a row. Outside
        // the bounds the role is 255, meaning none.
        const bool has_role = p.presentation_config <= 5 && k <= 2;
        const std::uint8_t role = has_role ? Ac4_Group_Roles[p.presentation_config][k] : 255;
        std::string text;
        bool dialogue = false;
        // Without a classifier of its own, a group is named after its role in the configuration.
        // No configuration means "Main", and a configuration without a role for this place shows
        // its number instead.
        if (g.content_classifier == 255) {
            if (p.presentation_config == 255)
                text = "Main";
            else if (role == 255)
                text = std::to_string(p.presentation_config);
            else
                text = Value_Name(Ac4_Content_Classifier_Names, role);
            dialogue = role == 4;
        } else {
            const std::uint8_t c = g.content_classifier;
            // The group's own classifier takes priority over the role, except that classifiers 2,
            // 3 and 5 in a place with role 8 are all summed up as "Associate".
            if (role == 8 && (c == 2 || c == 3 || c == 5))
                text = "Associate";
            else
                text = Value_Name(Ac4_Content_Classifier_Names, c);
            dialogue = c == 4;
        }
        // A dialogue group in the second place of configurations 1 and 4 is dialogue enhancement,
        // not plain dialogue. Fill_Groups repeats this rule for the group blocks.
        if (k == 1 && (p.presentation_config == 1 || p.presentation_config == 4) && dialogue) text += " Enhancement";
        if (!content.empty()) content += " + ";
        content += text;
        // From presentation version 2 on, one substream with Immersive_Stereo equal to 1 in any
        // listed group also marks the presentation as Dolby Atmos, whatever the indicator says.
        if (p.presentation_version > 1)
            for (const Ac4_Substream_Info& s : g.Substreams)
                if (s.Immersive_Stereo == 1) dolby_atmos = true;
    }

    // The presentation's value.
    const std::string config_text = p.presentation_config == 255
                                        ? std::string("Main")
                                        : Value_Name(Ac4_Presentation_Config_Names, p.presentation_config);
    std::string value = channel_mode;
    if (!value.empty()) value += ' ';
    value += config_text;
    // The language belongs to the main or dialogue part, so it goes right behind that word and not
    // at the end. With English, a value of "5.1 Main + Associate" becomes "5.1 Main (English) +
    // Associate". The 4 and 8 added below are the lengths of "Main" and "Dialogue". If neither
    // word occurs, the language is appended.
    if (!p.Languages.empty()) {
        const std::string language = " (" + Get_Ac4_Language_Name(p.Languages) + ")";
        std::size_t at = value.find("Main");
        if (at != std::string::npos) {
            at += 4;
        } else if ((at = value.find("Dialogue")) != std::string::npos) {
            at += 8;
        } else {
            at = value.size();
        }
        value.insert(at, language);
    }
    // For an associate part, the last group of the list may carry a content kind in its Language
    // text; if the lookup finds one, it is appended in brackets. The test for an empty list must
    // come before back(), which needs at least one element.
    if (value.find("Associate") != std::string::npos && !p.Group_Indices.empty() &&
        p.Group_Indices.back() < Groups.size()) {
        if (const auto kind =
                Get_Ac4_Content_Kind_Name(Groups[static_cast<std::size_t>(p.Group_Indices.back())].Language))
            value += " (" + *kind + ")";
    }

    // The bare name holds the summary line, and the details below use the same name as their
    // prefix.
    Fill_Field_By_Name(Ac4_Audio, 0, name.c_str(), Ac4_Wide(value));
    Fill_Field_By_Name_UInt64(Ac4_Audio, 0, field(" Pos").c_str(), n);
    Set_Field_Options(Ac4_Audio, 0, field(" Pos").c_str(), "N NIY");
    if (p.Substream_Index != 255) Fill_Field_By_Name_UInt8(Ac4_Audio, 0, field(" Index").c_str(), p.Substream_Index);
    Set_Field_Options(Ac4_Audio, 0, field(" Index").c_str(), "N NIY");
    if (p.presentation_id != 0xFFFFFFFFu)
        Fill_Field_By_Name_UInt32(Ac4_Audio, 0, field(" PresentationID").c_str(), p.presentation_id);
    if (p.mdcompat != 255) Fill_Field_By_Name_UInt8(Ac4_Audio, 0, field(" PresentationLevel").c_str(), p.mdcompat);
    if (!channel_mode.empty()) {
        Fill_Field_By_Name(Ac4_Audio, 0, field(" ChannelMode").c_str(), Ac4_Wide(channel_mode));
        Set_Field_Options(Ac4_Audio, 0, field(" ChannelMode").c_str(), "N NTY");
    }
    if (p.presentation_config != 255) {
        Fill_Field_By_Name(Ac4_Audio, 0, field(" PresentationConfig").c_str(), Ac4_Wide(config_text));
        Set_Field_Options(Ac4_Audio, 0, field(" PresentationConfig").c_str(), "N NTY");
    }
    // Written only when the groups say something different from the configuration name, so the
    // same text does not appear twice.
    if (!content.empty() && content != config_text) {
        Fill_Field_By_Name(Ac4_Audio, 0, field(" PresentationConfig_ContentClassifier").c_str(), Ac4_Wide(content));
        Set_Field_Options(Ac4_Audio, 0, field(" PresentationConfig_ContentClassifier").c_str(), "N NTY");
    }
    if (dolby_atmos) Fill_Field_By_Name(Ac4_Audio, 0, field(" DolbyAtmos").c_str(), u"Yes");
    // dialnorm_bits counts quarter steps downwards from zero: 124 gives -0.25 * 124 = "-31.00".
    if (p.Loudness.dialnorm_bits != 255)
        Fill_Field_By_Name(Ac4_Audio, 0, field(" DialogueNormalization").c_str(),
                           Ac4_Wide(Ac4_Decimal(-0.25 * p.Loudness.dialnorm_bits, 2)));
    if (!p.Languages.empty()) {
        Fill_Field_By_Name(Ac4_Audio, 0, field(" Language").c_str(), Ac4_Wide(p.Languages));
        Set_Field_Options(Ac4_Audio, 0, field(" Language").c_str(), "N NTY");
        Fill_Field_By_Name(Ac4_Audio, 0, field(" Language/String").c_str(),
                           Ac4_Wide(Get_Ac4_Language_Name(p.Languages)));
        Set_Field_Options(Ac4_Audio, 0, field(" Language/String").c_str(), "Y NTN");
    }
    // Three states: 255 writes no field, 0 writes "No", any other value writes "Yes".
    if (p.b_multi_pid != 255)
        Fill_Field_By_Name(Ac4_Audio, 0, field(" MultipleStream").c_str(), p.b_multi_pid != 0 ? u"Yes" : u"No");

    Fill_Presentation_Metadata(p, name);

    // The same links are written twice: counted from 0 for the plain field and from 1 for the
    // "/String" field. Group indices 0 and 2 give "0 + 2" and "1 + 3".
    std::string positions;
    std::string positions_text;
    for (const std::uint64_t index : p.Group_Indices) {
        if (!positions.empty()) {
            positions += " + ";
            positions_text += " + ";
        }
        positions += std::to_string(index);
        positions_text += std::to_string(index + 1);
    }
    // Below version 2 no group blocks are written, so the link field carries the name for
    // substreams instead.
    const char* linked = bitstream_version < 2 ? " LinkedTo_Substream_Pos" : " LinkedTo_Group_Pos";
    Fill_Field_By_Name(Ac4_Audio, 0, field(linked).c_str(), Ac4_Wide(positions));
    Set_Field_Options(Ac4_Audio, 0, field(linked).c_str(), "N NIY");
    const std::string linked_text = field(linked) + "/String";
    Fill_Field_By_Name(Ac4_Audio, 0, linked_text.c_str(), Ac4_Wide(positions_text));
    Set_Field_Options(Ac4_Audio, 0, linked_text.c_str(), "Y NIN");
}

// Writes the loudness, dynamic range, downmix and custom downmix fields below the prefix in name.
// Each part tests first whether it has something to report and then writes a "Yes" field under its
// own heading, with the details after it. Unset codes are 255 for bytes and 0xFFFF for the 16-bit
// loudness values.
void File_Ac4::Fill_Presentation_Metadata(const Ac4_Presentation& p, const std::string& name) {
    // Takes a std::string, unlike its namesake in Fill_Presentation, because some suffixes are put
    // together at run time, such as the one with the decoder mode name.
    const auto field = [&name](const std::string& suffix) { return name + suffix; };
    // Without options the field's options are left as they are.
    const auto fill = [this](const std::string& field_name, const std::string& value, const char* options = nullptr) {
        Fill_Field_By_Name(Ac4_Audio, 0, field_name.c_str(), Ac4_Wide(value));
        if (options) Set_Field_Options(Ac4_Audio, 0, field_name.c_str(), options);
    };
    // Loudness codes are tenths of a unit with an offset of 1024, which lets an unsigned code
    // express negative levels: 784 gives (784 - 1024) / 10 = -24.0.
    const auto level = [](std::uint16_t value) { return (static_cast<double>(value) - 1024) / 10; };

    const Ac4_Loudness_Info& l = p.Loudness;
    // Both 0 and 255 count as having no loudness practice, so the standard and correction fields
    // are left out for either.
    const bool practice = l.loud_prac_type != 0 && l.loud_prac_type != 255;
    if (l.loudspchgat != 0xFFFF || l.loudrelgat != 0xFFFF || l.max_truepk != 0xFFFF || l.lra != 0xFFFF || practice) {
        fill(field(" Loudness"), "Yes");
        if (l.loudspchgat != 0xFFFF) {
            const std::string number = Ac4_Decimal(level(l.loudspchgat), 1);
            fill(field(" Loudness IntegratedLoudness_Speech"), number, "N NFY");
            // The plain field keeps the bare number, while the "/String" field adds the unit and,
            // where there is one, the type of dialogue gating, as in "-24.0 LKFS (type)".
            std::string display = number + " LKFS";
            if (l.loudspchgat_dialgate_prac_type != 0) {
                const std::string type = Value_Name(Ac4_Dialgate_Practice_Names, l.loudspchgat_dialgate_prac_type);
                fill(field(" Loudness IntegratedLoudness_Speech_Type"), type, "N NTY");
                display += " (" + type + ")";
            }
            fill(field(" Loudness IntegratedLoudness_Speech/String"), display, "Y NTN");
        }
        if (l.loudrelgat != 0xFFFF)
            Fill_Field_With_Measure_Float(*this, Ac4_Audio, 0, field(" Loudness IntegratedLoudness_Level").c_str(),
                                          level(l.loudrelgat), u" LKFS", 1);
        if (practice) {
            fill(field(" Loudness AudioLoudnessStandard"), Value_Name(Ac4_Loudness_Practice_Names, l.loud_prac_type));
            fill(field(" Loudness RealtimeLoudnessCorrected"), l.b_loudcorr_type != 0 ? "Yes" : "No");
            // Code 255 reads "No". Code 0 reads "Yes" without a type, since no type field is
            // written for it. The other codes read "Yes" followed by the type in brackets.
            std::string corrected = l.dialgate_prac_type == 255 ? "No" : "Yes";
            fill(field(" Loudness DialogueCorrected"), corrected, "N NTY");
            if (l.dialgate_prac_type != 0 && l.dialgate_prac_type != 255) {
                const std::string type = Value_Name(Ac4_Dialgate_Practice_Names, l.dialgate_prac_type);
                fill(field(" Loudness DialogueCorrected_Type"), type, "N NTY");
                corrected += " (" + type + ")";
            }
            fill(field(" Loudness DialogueCorrected/String"), corrected, "Y NTN");
        }
        if (l.max_truepk != 0xFFFF)
            Fill_Field_With_Measure_Float(*this, Ac4_Audio, 0, field(" Loudness MaxTruePeak").c_str(),
                                          level(l.max_truepk), u" dBTP", 1);
        if (l.max_loudmntry != 0xFFFF)
            Fill_Field_With_Measure_Float(*this, Ac4_Audio, 0, field(" Loudness MaximumMomentaryLoudness").c_str(),
                                          level(l.max_loudmntry), u" LUFS", 1);
        if (l.lra != 0xFFFF) {
            // The range is a width and not a level, so it has no 1024 offset: a code of 75 is 7.5
            // LU.
            const std::string number = Ac4_Decimal(l.lra / 10.0, 1);
            fill(field(" Loudness Loudness_Range"), number, "N NFY");
            const std::string type = Value_Name(Ac4_Lra_Practice_Names, l.lra_prac_type);
            fill(field(" Loudness Loudness_Range_Type"), type, "N NTY");
            fill(field(" Loudness Loudness_Range/String"), number + " LU (" + type + ")", "Y NTN");
        }
    }

    const Ac4_Drc_Info& d = p.Drc;
    if (d.drc_eac3_profile != 255 || !d.Modes.empty()) {
        fill(field(" DynamicRangeControl"), "Yes");
        if (d.drc_eac3_profile != 255)
            fill(field(" DynamicRangeControl Eac3DrcProfile"), Value_Name(Ac4_Drc_Profile_Names, d.drc_eac3_profile));
        for (const Ac4_Drc_Mode& mode : d.Modes) {
            // Each decoder mode gets one text. It is the name of the stream's own profile if the
            // mode uses the default, a profile name or "Custom" if it carries a curve, and "DRC
            // gains" if neither applies.
            std::string value = "DRC gains";
            if (mode.drc_default_profile_flag) {
                value = Value_Name(Ac4_Drc_Profile_Names, d.drc_eac3_profile);
            } else if (mode.Uses_Curve) {
                value = "Custom";
                // A transmitted curve is compared with the six known profile curves, and the row
                // number of the match doubles as the code in the name table. Every value has to
                // match. A row whose name is empty leaves "Custom" in place. Each table row must
                // be at least as long as mode.Curve, because std::equal takes its length from the
                // first range.
                for (std::size_t row = 0; row < 6; ++row)
                    if (std::equal(std::begin(mode.Curve), std::end(mode.Curve), Ac4_Drc_Profile_Curves[row])) {
                        const std::string profile = Value_Name(Ac4_Drc_Profile_Names, row);
                        if (!profile.empty()) value = profile;
                        break;
                    }
            }
            fill(field(" DynamicRangeControl " + Value_Name(Ac4_Drc_Decoder_Mode_Names, mode.drc_decoder_mode_id)),
                 value);
        }
    }

    if (p.loro_centre_mixgain != 255 || p.ltrt_centre_mixgain != 255 || p.lfe_mixgain != 255 ||
        p.preferred_dmx_method != 255) {
        fill(field(" Downmix"), "Yes");
        const auto gain = [&](const char* suffix, std::uint8_t code) {
            Fill_Field_With_Measure_String(*this, Ac4_Audio, 0, field(suffix).c_str(),
                                           Gain_Table_Text(Ac4_Downmix_Gains, code, 1), u" dB");
        };
        // The centre gain decides for the pair: when it is set, the surround gain is written with
        // it. The Lt/Rt pair below works the same way.
        if (p.loro_centre_mixgain != 255) {
            gain(" Downmix LoRoCenterMixGain", p.loro_centre_mixgain);
            gain(" Downmix LoRoSurroundMixGain", p.loro_surround_mixgain);
        }
        if (p.ltrt_centre_mixgain != 255) {
            gain(" Downmix LtRtCenterMixGain", p.ltrt_centre_mixgain);
            gain(" Downmix LtRtSurroundMixGain", p.ltrt_surround_mixgain);
        }
        // The code counts down from +10 dB in steps of 1 dB: 0 gives 10 dB, 10 gives 0 dB and 15
        // gives -5 dB.
        if (p.lfe_mixgain != 255)
            Fill_Field_With_Measure_Int32(*this, Ac4_Audio, 0, field(" Downmix LfeMixGain").c_str(),
                                          10 - static_cast<std::int32_t>(p.lfe_mixgain), u" dB");
        if (p.preferred_dmx_method != 255)
            fill(field(" Downmix PreferredDownmix"), Value_Name(Ac4_Preferred_Downmix_Names, p.preferred_dmx_method));
    }

    if (!p.Cdmx_Configs.empty()) {
        fill(field(" Downmix CustomDownmixTargets"), "Yes");
        for (const Ac4_Cdmx_Config& config : p.Cdmx_Configs) {
            // Configurations 5 to 7 have no layout name: their number names them.
            const std::string target =
                field(" Downmix CustomDownmixTargets ") +
                (config.out_ch_config < 5 ? std::string(Ac4_Cdmx_Target_Names[config.out_ch_config])
                                          : std::to_string(config.out_ch_config)) +
                "ch";
            // The target gets its own "Yes" field, and its name is then the prefix for the gains
            // of its tools. Configuration 6, for instance, yields a target name ending in "6ch".
            fill(target, "Yes");
            // Tools numbered 10 and up are outside the name table and appear under their number.
            for (const Ac4_Cdmx_Tool& tool : config.Tools) {
                const std::string tool_name =
                    tool.Tool < 10 ? std::string(Ac4_Cdmx_Tool_Names[tool.Tool]) : std::to_string(tool.Tool);
                Fill_Field_With_Measure_Float(*this, Ac4_Audio, 0, (target + " " + tool_name).c_str(),
                                              Cdmx_Gain_Db(tool.gain_code), u" dB", 1);
            }
        }
    }
}

// The position of a substream among the audio substreams of the frame.
std::size_t File_Ac4::Substream_Position(std::uint8_t index) const {
    // A known index gets the count of kind 1 entries with smaller keys. An unknown one gets the
    // count of all kind 1 entries, the position just after the last. With kind 1 at keys 0 and 2
    // and another kind at 1, index 2 has position 1 and an unlisted index 5 has position 2.
    const bool known = Substream_Kinds.count(index) != 0;
    std::size_t position = 0;
    for (const auto& [key, kind] : Substream_Kinds)
        if (kind == 1 && (!known || key < index)) ++position;
    return position;
}

// Writes one "Group" block per entry of Groups. The role of a group is not stored in it but
// gathered by searching all presentations for references to it. The substream links use
// Substream_Position, the same numbering that Fill_Substreams uses for its block names, so the two
// have to stay in step.
void File_Ac4::Fill_Groups() {
    for (std::size_t g = 0; g < Groups.size(); ++g) {
        const Ac4_Group& group = Groups[g];
        const std::string name = "Group" + std::to_string(g);
        const auto field = [&name](const char* suffix) { return name + suffix; };
        // A set, because several presentations can use the same group: equal roles collapse into
        // one, and the rest come out in alphabetical order. A group that is main in two
        // presentations and associate in a third reads "Associate / Main".
        std::set<std::string> roles;
        for (const Ac4_Presentation& p : Presentations)
            for (std::size_t m = 0; m < p.Group_Indices.size(); ++m) {
                if (p.Group_Indices[m] != g) continue;
                std::string role;
                // Same bounds as in Fill_Presentation. Here the role comes from the configuration
                // alone, and the group's own classifier is not consulted while a presentation
                // refers to it.
                const std::uint8_t table_role =
                    p.presentation_config <= 5 && m <= 2 ? Ac4_Group_Roles[p.presentation_config][m] : 255;
                if (p.presentation_config == 255) {
                    role = "Main";
                } else if (m > 2 || p.presentation_config > 5 || table_role == 255) {
                    role = std::to_string(p.presentation_config);
                } else {
                    role = Value_Name(Ac4_Content_Classifier_Names, table_role);
                    if (table_role == 4 && (p.presentation_config == 1 || p.presentation_config == 4) && m == 1)
                        role += " Enhancement";
                }
                roles.insert(role);
            }
        // No presentation refers to this group, so its own classifier names it, or "?" if it has
        // none.
        if (roles.empty())
            roles.insert(group.content_classifier == 255
                             ? std::string("?")
                             : Value_Name(Ac4_Content_Classifier_Names, group.content_classifier));
        std::string value;
        for (const std::string& role : roles) {
            if (!value.empty()) value += " / ";
            value += role;
        }
        // Language can hold a content kind in place of a language. In that case the kind is shown
        // in the brackets, and the Language fields further down are left out.
        const std::optional<std::string> kind =
            group.Language.empty() ? std::nullopt : Get_Ac4_Content_Kind_Name(group.Language);
        if (!group.Language.empty()) value += " (" + (kind ? *kind : Get_Ac4_Language_Name(group.Language)) + ")";

        // bed_sum adds up the bed channels substream by substream, while bed_mask merges them so
        // that a channel found in two substreams counts once. The sum is needed for the number of
        // dynamic objects, the mask for the reported bed layout.
        std::uint64_t objects = 0;
        std::uint64_t bed_sum = 0;
        std::uint32_t bed_mask = 0;
        std::string positions;
        std::string positions_text;
        for (const Ac4_Substream_Info& s : group.Substreams) {
            if (!group.b_channel_coded && !s.b_ajoc && s.n_objects_code != 255) {
                const std::uint8_t count = Object_Count(s.n_objects_code, s.b_lfe);
                // A count of 255 means the number of objects is not known, and it must not enter
                // the total. The bed of such a substream is still added below.
                if (count != 255) objects += count;
                if (s.Bed_Channel_Mask != 0xFFFFFFFFu) {
                    bed_sum += Count_Channels(s.Bed_Channel_Mask);
                    bed_mask |= s.Bed_Channel_Mask;
                }
            }
            // Substreams missing from Substream_Kinds are left out of the links, because
            // Substream_Position would give them the position after the last one.
            if (s.Substream_Index != 255 && Substream_Kinds.count(s.Substream_Index) != 0) {
                const std::size_t position = Substream_Position(s.Substream_Index);
                if (!positions.empty()) {
                    positions += " + ";
                    positions_text += " + ";
                }
                positions += std::to_string(position);
                positions_text += std::to_string(position + 1);
            }
        }

        Fill_Field_By_Name(Ac4_Audio, 0, name.c_str(), Ac4_Wide(value));
        Fill_Field_By_Name_UInt64(Ac4_Audio, 0, field(" Pos").c_str(), g);
        Set_Field_Options(Ac4_Audio, 0, field(" Pos").c_str(), "N NIY");
        if (group.content_classifier != 255)
            Fill_Field_By_Name(Ac4_Audio, 0, field(" Classifier").c_str(),
                               Ac4_Wide(Value_Name(Ac4_Content_Classifier_Names, group.content_classifier)));
        if (!group.Language.empty() && !kind) {
            Fill_Field_By_Name(Ac4_Audio, 0, field(" Language").c_str(), Ac4_Wide(group.Language));
            Set_Field_Options(Ac4_Audio, 0, field(" Language").c_str(), "N NTY");
            Fill_Field_By_Name(Ac4_Audio, 0, field(" Language/String").c_str(),
                               Ac4_Wide(Get_Ac4_Language_Name(group.Language)));
            Set_Field_Options(Ac4_Audio, 0, field(" Language/String").c_str(), "Y NTN");
        }
        Fill_Field_By_Name(Ac4_Audio, 0, field(" ChannelCoded").c_str(), group.b_channel_coded ? u"Yes" : u"No");
        // The first substream with a value speaks for the whole group.
        for (const Ac4_Substream_Info& s : group.Substreams)
            if (s.Immersive_Stereo != 255) {
                Fill_Field_By_Name(Ac4_Audio, 0, field(" ImmersiveStereo").c_str(),
                                   Ac4_Wide(Value_Name(Ac4_Immersive_Stereo_Names, s.Immersive_Stereo)));
                break;
            }
        Fill_Field_By_Name_UInt64(Ac4_Audio, 0, field(" NumberOfSubstreams").c_str(), group.Substreams.size());
        if (bed_mask != 0) {
            const std::uint8_t channels = Count_Channels(bed_mask);
            Fill_Field_By_Name_UInt8(Ac4_Audio, 0, field(" BedChannelCount").c_str(), channels);
            Set_Field_Options(Ac4_Audio, 0, field(" BedChannelCount").c_str(), "N NIY");
            Fill_Field_By_Name(Ac4_Audio, 0, field(" BedChannelCount/String").c_str(),
                               Global_Config::Instance().Translate_Number_With_Unit(
                                   vosk::WideString().Format_Int32u(channels), u" channel"));
            Set_Field_Options(Ac4_Audio, 0, field(" BedChannelCount/String").c_str(), "Y NIN");
            Fill_Field_By_Name(Ac4_Audio, 0, field(" BedChannelConfiguration").c_str(),
                               Build_Ac4_Channel_Positions_Text(bed_mask, Groups.size()));
            Fill_Field_By_Name(Ac4_Audio, 0, field(" ChannelMode").c_str(),
                               Ac4_Wide(Build_Ac4_Channel_Mode_Text(bed_mask)));
        }
        if (objects != 0) {
            Fill_Field_By_Name_UInt64(Ac4_Audio, 0, field(" NumberOfObjects").c_str(), objects);
            // Objects not taken up by beds are dynamic: 12 objects with a 10-channel bed leave 2.
            // The comparison protects the unsigned subtraction from wrapping round, since bed_sum
            // can be the larger one when a substream's object count is unknown.
            if (objects >= bed_sum)
                Fill_Field_By_Name_UInt64(Ac4_Audio, 0, field(" NumberOfDynamicObjects").c_str(), objects - bed_sum);
        }
        Fill_Field_By_Name(Ac4_Audio, 0, field(" LinkedTo_Substream_Pos").c_str(), Ac4_Wide(positions));
        Set_Field_Options(Ac4_Audio, 0, field(" LinkedTo_Substream_Pos").c_str(), "N NIY");
        Fill_Field_By_Name(Ac4_Audio, 0, field(" LinkedTo_Substream_Pos/String").c_str(), Ac4_Wide(positions_text));
        Set_Field_Options(Ac4_Audio, 0, field(" LinkedTo_Substream_Pos/String").c_str(), "Y NIN");
    }
}

// Names the layout of a channel-coded substream. Modes 11 to 14 get the same digit corrections as
// in Fill_Presentation: "7.1.4" without back channels and with one top pair becomes "5.1.2", and
// without a centre as well "4.1.2". Other modes, and names shorter than five characters, are
// returned as the table gives them.
std::string File_Ac4::Channel_Mode_Text(std::uint8_t channel_mode, std::uint8_t b_4_back_channels_present,
                                        std::uint8_t b_centre_present, std::uint8_t top_channel_pairs) {
    std::string text = Value_Name(Ac4_Channel_Mode_Names, channel_mode);
    if (channel_mode >= 11 && channel_mode <= 14 && text.size() >= 5) {
        if (b_4_back_channels_present == 0) text[0] = static_cast<char>(text[0] - 2);
        if (b_centre_present == 0) text[0] = static_cast<char>(text[0] - 1);
        if (top_channel_pairs != 2) text[4] = static_cast<char>(text[4] + 2 * (top_channel_pairs - 2));
        if (Has_Screen_Channels(channel_mode)) text += " (scr)";
    }
    return text;
}

// Writes one block per entry of Substream_States. The state supplies loudness, preprocessing and
// dialogue data, but the format is described in the groups. These are therefore searched twice for
// each substream: first to collect the mode texts that the block's main value needs, then to write
// the layout and object fields.
void File_Ac4::Fill_Substreams() {
    for (const auto& [index, state] : Substream_States) {
        std::string mode_text;
        std::string stereo_text;
        // Several groups can refer to one substream. Empty texts are dropped, and so is a text
        // equal to everything collected so far: "5.1" met twice stays "5.1", while "5.1" and then
        // "2.0" gives "5.1 + 2.0".
        const auto join = [](std::string& all, const std::string& text) {
            if (text.empty() || text == all) return;
            if (!all.empty()) all += " + ";
            all += text;
        };
        for (const Ac4_Group& group : Groups)
            for (const Ac4_Substream_Info& d : group.Substreams) {
                if (d.Substream_Index != index) continue;
                std::string text;
                if (group.b_channel_coded) {
                    text = Channel_Mode_Text(d.channel_mode, d.b_4_back_channels_present, d.b_centre_present,
                                             d.Top_Channel_Pairs);
                    if (d.Immersive_Stereo != 255)
                        join(stereo_text, Value_Name(Ac4_Immersive_Stereo_Names, d.Immersive_Stereo));
                } else if (d.b_ajoc) {
                    // The full-band counts leave out the LFE, so the same digit follows both of
                    // them. 11 upmix and 5 downmix signals with an LFE and a static downmix read
                    // "A-JOC 11.1 (5.1 channel core)".
                    const std::string lfe = d.b_lfe ? "1" : "0";
                    text = "A-JOC " + std::to_string(d.n_fullband_upmix_signals) + "." + lfe + " (" +
                           std::to_string(d.n_fullband_dmx_signals) + "." + lfe + " " +
                           (d.b_static_dmx ? "channel" : "object") + " core)";
                } else if (d.n_objects_code != 255) {
                    const std::uint8_t count = Object_Count(d.n_objects_code, d.b_lfe);
                    // With no known count for this combination, the raw codes are shown instead of
                    // a number.
                    if (count == 255)
                        text = "n_objects_code=" + std::to_string(d.n_objects_code) + " b_lfe=" + (d.b_lfe ? "1" : "0");
                    else
                        text = std::to_string(count - d.b_lfe) + (d.b_lfe ? ".1" : "") + " objects";
                }
                join(mode_text, text);
            }
        // The block is numbered by position among the audio substreams, matching the links written
        // by Fill_Groups. The raw index is kept in the " Index" field.
        const std::size_t position = Substream_Position(index);
        const std::string name = "Substream" + std::to_string(position);
        const auto field = [&name](const char* suffix) { return name + suffix; };
        // A substream that no group describes still gets its block, with "?" as its value and no
        // ChannelMode field.
        Fill_Field_By_Name(Ac4_Audio, 0, name.c_str(), Ac4_Wide(mode_text.empty() ? "?" : mode_text));
        Fill_Field_By_Name_UInt64(Ac4_Audio, 0, field(" Pos").c_str(), position);
        Set_Field_Options(Ac4_Audio, 0, field(" Pos").c_str(), "N NIY");
        Fill_Field_By_Name_UInt8(Ac4_Audio, 0, field(" Index").c_str(), index);
        Set_Field_Options(Ac4_Audio, 0, field(" Index").c_str(), "N NIY");
        if (!mode_text.empty()) Fill_Field_By_Name(Ac4_Audio, 0, field(" ChannelMode").c_str(), Ac4_Wide(mode_text));
        if (!stereo_text.empty())
            Fill_Field_By_Name(Ac4_Audio, 0, field(" ImmersiveStereo").c_str(), Ac4_Wide(stereo_text));

        // The fields in this loop are written through Fill_Field_By_Name_If_Changed because more
        // than one group can lead to the same field of the same substream.
        for (const Ac4_Group& group : Groups)
            for (const Ac4_Substream_Info& d : group.Substreams) {
                if (d.Substream_Index != index) continue;
                if (group.b_channel_coded) {
                    std::uint32_t mask = Get_Ac4_Channel_Mode_Mask(d.channel_mode);
                    // The mode's mask covers the full layout, so the bits of absent speakers are
                    // cleared: 0xC0 for the back pair and 0x4 for the centre. For the top
                    // channels, code 0 clears both pairs, 1 keeps 0x300, 2 keeps 0x3000 and 3
                    // keeps both.
                    if (d.channel_mode >= 11 && d.channel_mode <= 14) {
                        if (d.b_4_back_channels_present == 0) mask &= ~std::uint32_t{0xC0};
                        if (d.b_centre_present == 0) mask &= ~std::uint32_t{0x4};
                        if (d.top_channels_present < 2) mask &= ~std::uint32_t{0x3000};
                        if (d.top_channels_present == 0 || d.top_channels_present == 2) mask &= ~std::uint32_t{0x300};
                    }
                    Fill_Field_By_Name_If_Changed(Ac4_Audio, 0, field(" ChannelLayout").c_str(),
                                                  Build_Ac4_Channel_Positions_Text(mask, Groups.size()));
                    continue;
                }
                // Neither A-JOC nor an object count: there is nothing to report about objects or
                // beds.
                if (!d.b_ajoc && d.n_objects_code == 255) continue;
                const std::uint8_t count = Object_Count(d.n_objects_code, d.b_lfe);
                if (!d.b_ajoc && count != 255)
                    Fill_Field_By_Name_If_Changed(Ac4_Audio, 0, field(" NumberOfObjects").c_str(),
                                                  vosk::WideString().Format_Int32u(count));
                if (d.Bed_Channel_Mask != 0xFFFFFFFFu) {
                    const std::uint8_t n = Count_Channels(d.Bed_Channel_Mask);
                    // Written only if at least one object remains outside the bed, so a substream
                    // consisting entirely of its bed gets no field. A-JOC substreams skip this and
                    // report just their bed.
                    if (!d.b_ajoc && count != 255 && n < count)
                        Fill_Field_By_Name_If_Changed(Ac4_Audio, 0, field(" NumberOfDynamicObjects").c_str(),
                                                      vosk::WideString().Format_Int32u(count - n));
                    Fill_Field_By_Name_If_Changed(Ac4_Audio, 0, field(" BedChannelCount").c_str(),
                                                  vosk::WideString().Format_Int32u(n));
                    Set_Field_Options(Ac4_Audio, 0, field(" BedChannelCount").c_str(), "N NIY");
                    Fill_Field_By_Name_If_Changed(Ac4_Audio, 0, field(" BedChannelCount/String").c_str(),
                                                  Global_Config::Instance().Translate_Number_With_Unit(
                                                      vosk::WideString().Format_Int32u(n), u" channel"));
                    Set_Field_Options(Ac4_Audio, 0, field(" BedChannelCount/String").c_str(), "Y NIN");
                    Fill_Field_By_Name_If_Changed(Ac4_Audio, 0, field(" BedChannelConfiguration").c_str(),
                                                  Build_Ac4_Channel_Positions_Text(d.Bed_Channel_Mask, Groups.size()));
                }
            }

        if (state.Loudness.dialnorm_bits != 255)
            Fill_Field_By_Name(Ac4_Audio, 0, field(" dialnorm").c_str(),
                               Ac4_Wide(Ac4_Decimal(-0.25 * state.Loudness.dialnorm_bits, 2)));

        const Ac4_Dmx_Info& dmx = state.Dmx;
        // A 2-channel downmix type of 0 together with phase information of 0 carries no news and
        // is treated like an unset one. If either is nonzero, both fields are written.
        const bool two = dmx.pre_dmixtyp_2ch != 255 && !(dmx.pre_dmixtyp_2ch == 0 && dmx.phase90_info_2ch == 0);
        const bool five = dmx.pre_dmixtyp_5ch != 255;
        // The same idea for multichannel: the phase code must be set, and at least one of the
        // three values must be other than zero.
        const bool multi =
            dmx.phase90_info_mc != 255 &&
            (dmx.phase90_info_mc != 0 || dmx.b_surround_attenuation_known || dmx.b_lfe_attenuation_known);
        if (two || five || multi) {
            Fill_Field_By_Name(Ac4_Audio, 0, field(" Preprocessing").c_str(), u"Yes");
            if (two) {
                Fill_Field_By_Name(Ac4_Audio, 0, field(" Preprocessing PreviousMixType2ch").c_str(),
                                   Ac4_Wide(Value_Name(Ac4_Pre_Dmixtyp_2ch_Names, dmx.pre_dmixtyp_2ch)));
                Fill_Field_By_Name(Ac4_Audio, 0, field(" Preprocessing Phase90FilterInfo2ch").c_str(),
                                   Ac4_Wide(Value_Name(Ac4_Phase90_Info_2ch_Names, dmx.phase90_info_2ch)));
            }
            if (five)
                Fill_Field_By_Name(Ac4_Audio, 0, field(" Preprocessing PreviousDownmixType5ch").c_str(),
                                   Ac4_Wide(Value_Name(Ac4_Pre_Dmixtyp_5ch_Names, dmx.pre_dmixtyp_5ch)));
            if (multi) {
                Fill_Field_By_Name(Ac4_Audio, 0, field(" Preprocessing Phase90FilterInfo").c_str(),
                                   Ac4_Wide(Value_Name(Ac4_Phase90_Info_Mc_Names, dmx.phase90_info_mc)));
                Fill_Field_By_Name(Ac4_Audio, 0, field(" Preprocessing SurroundAttenuationKnown").c_str(),
                                   dmx.b_surround_attenuation_known ? u"Yes" : u"No");
                Fill_Field_By_Name(Ac4_Audio, 0, field(" Preprocessing LfeAttenuationKnown").c_str(),
                                   dmx.b_lfe_attenuation_known ? u"Yes" : u"No");
            }
        }

        // For both, 255 means there is nothing to write.
        std::uint8_t gain = 255;
        std::uint8_t channels = 255;
        bool dialogue = false;
        // Dialogue data of the substream itself comes first, and the enhancement data is used only
        // without it. The first source has no channel configuration, so that field appears only
        // with the second.
        if (state.b_dialog) {
            dialogue = true;
            gain = state.dialog_max_gain;
        } else if (state.b_de_data_present) {
            dialogue = true;
            gain = state.de_max_gain;
            channels = state.de_channel_config;
        }
        if (dialogue) {
            Fill_Field_By_Name(Ac4_Audio, 0, field(" DialogueEnhancement").c_str(), u"Yes");
            Fill_Field_By_Name(Ac4_Audio, 0, field(" DialogueEnhancement Enabled").c_str(), u"Yes");
            // The code counts steps of 3 dB starting at 3: 0 gives 3 dB, 1 gives 6 dB and 3 gives
            // 12 dB.
            if (gain != 255)
                Fill_Field_With_Measure_Int32(*this, Ac4_Audio, 0, field(" DialogueEnhancement MaxGain").c_str(),
                                              (gain + 1) * 3, u" dB");
            if (channels != 255)
                Fill_Field_By_Name(Ac4_Audio, 0, field(" DialogueEnhancement ChannelConfiguration").c_str(),
                                   Ac4_Wide(Value_Name(Ac4_De_Channel_Config_Names, channels)));
        }
    }
}

} // namespace orbicle
