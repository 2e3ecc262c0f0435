// The General and Audio streams of an AC-4 stream: format, rates, I-frame interval, bitstream level and one block
// of fields per presentation.
#include "parsers/audio/ac4/Ac4_Tables.h"
#include "parsers/audio/ac4/File_Ac4.h"

#include <cmath>
#include <string>

namespace orbicle {

namespace {

constexpr StreamKind Ac4_Audio = StreamKind::Audio;

// A stream describing more presentations than this gets the highest bitstream level.
constexpr std::size_t Ac4_Level_Presentation_Limit = 64;

vosk::WideString Ac4_Wide(const std::string& text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

std::string Ac4_Decimal(double value, std::uint8_t decimals) {
    vosk::WideString text;
    text.Format_Float64(value, decimals);
    return text.Encode_Utf8();
}

} // namespace

std::string File_Ac4::IFrame_Interval_Text() const {
    if (IFrame_Intervals.size() == 1) return std::to_string(IFrame_Intervals[0]);
    if (IFrame_Intervals.size() == 2 && IFrame_Intervals[1] == IFrame_Intervals[0] + 1) {
        const double rate = Get_Ac4_Frame_Rate(fs_index, frame_rate_index);
        if (static_cast<double>(IFrame_Intervals[0]) == std::floor(rate)) return Ac4_Decimal(rate, 3);
        return std::to_string(IFrame_Intervals[0]) + '/' + std::to_string(IFrame_Intervals[1]);
    }
    return {};
}

void File_Ac4::Populate_Streams() {
    const std::string interval = IFrame_Interval_Text();
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"AC-4");
    Create_Stream(Ac4_Audio);
    Fill_Field_By_Name(Ac4_Audio, 0, "Format", u"AC-4");
    Fill_Field_By_Name(Ac4_Audio, 0, "Format_Commercial_IfAny", u"Dolby AC-4");
    Fill_Field_By_Name(Ac4_Audio, 0, "Format_Version", Ac4_Wide("Version " + std::to_string(bitstream_version)));
    Fill_Field_By_Name_UInt8(Ac4_Audio, 0, "bitstream_version", bitstream_version, 10, true);
    Set_Field_Options(Ac4_Audio, 0, "bitstream_version", "N NTN");
    Fill_Field_By_Name_UInt32(Ac4_Audio, 0, "SamplingRate", fs_index == 1 ? 48000 : 44100);
    Fill_Field_By_Name_Float(Ac4_Audio, 0, "FrameRate", Get_Ac4_Frame_Rate(fs_index, frame_rate_index), 3);
    if (!interval.empty()) Fill_Field_With_Measure_String(*this, Ac4_Audio, 0, "IFrameInterval", interval, u" frames");

    if (Presentations.empty() && Groups.empty() && Substream_States.empty()) {
        Presentations = Presentations_Dsi;
        Groups = Groups_Dsi;
    }
    if (!Presentations.empty()) Fill_Field_By_Name_UInt64(Ac4_Audio, 0, "NumberOfPresentations", Presentations.size());
    if (!Groups.empty() && bitstream_version > 1)
        Fill_Field_By_Name_UInt64(Ac4_Audio, 0, "NumberOfGroups", Groups.size());
    if (!Substream_States.empty())
        Fill_Field_By_Name_UInt64(Ac4_Audio, 0, "NumberOfSubstreams", Substream_States.size());

    std::int32_t level = 7;
    if (Presentations.size() <= Ac4_Level_Presentation_Limit)
        for (const Ac4_Presentation& p : Presentations)
            if ((p.b_multi_pid == 0 || p.b_multi_pid == 255) && p.mdcompat <= 4)
                level = std::min<std::int32_t>(level, p.mdcompat == 4 ? 4 : 3);
    Fill_Field_By_Name_Int32(Ac4_Audio, 0, "BitstreamLevel", level);

    for (std::size_t n = 0; n < Presentations.size(); ++n)
        Fill_Presentation(Presentations[n], n);
}

void File_Ac4::Fill_Presentation(const Ac4_Presentation& p, std::size_t n) {
    const std::string name = "Presentation" + std::to_string(n);
    const auto field = [&name](const char* suffix) { return name + suffix; };

    // Channel mode.
    std::string channel_mode;
    if (p.Channel_Mode == 1 && p.Immersive_Stereo != 255) {
        channel_mode = "Immersive Stereo";
    } else if (p.Channel_Mode == 255) {
        for (const std::uint64_t index : p.Group_Indices)
            if (index < Groups.size() && Groups[static_cast<std::size_t>(index)].b_channel_coded == 0)
                channel_mode = "Object Audio";
    } else {
        channel_mode = Value_Name(Ac4_Channel_Mode_Names, p.Channel_Mode);
        if (p.Channel_Mode >= 11 && p.Channel_Mode <= 14 && channel_mode.size() >= 5) {
            if (p.b_4_back_channels_present == 0) channel_mode[0] = static_cast<char>(channel_mode[0] - 2);
            if (p.b_centre_present == 0) channel_mode[0] = static_cast<char>(channel_mode[0] - 1);
            if (p.Top_Channel_Pairs != 2)
                channel_mode[4] = static_cast<char>(channel_mode[4] + 2 * (p.Top_Channel_Pairs - 2));
            if (Has_Screen_Channels(p.Channel_Mode)) channel_mode += " (scr)";
        }
    }

    // Roles of the groups.
    std::string content;
    bool dolby_atmos = p.dolby_atmos_indicator != 0;
    for (std::size_t k = 0; k < p.Group_Indices.size(); ++k) {
        const std::uint64_t index = p.Group_Indices[k];
        if (index >= Groups.size()) continue;
        const Ac4_Group& g = Groups[static_cast<std::size_t>(index)];
        const bool has_role = p.presentation_config <= 5 && k <= 2;
        const std::uint8_t role = has_role ? Ac4_Group_Roles[p.presentation_config][k] : 255;
        std::string text;
        bool dialogue = false;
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
            if (role == 8 && (c == 2 || c == 3 || c == 5))
                text = "Associate";
            else
                text = Value_Name(Ac4_Content_Classifier_Names, c);
            dialogue = c == 4;
        }
        if (k == 1 && (p.presentation_config == 1 || p.presentation_config == 4) && dialogue) text += " Enhancement";
        if (!content.empty()) content += " + ";
        content += text;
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
    if (value.find("Associate") != std::string::npos && !p.Group_Indices.empty() &&
        p.Group_Indices.back() < Groups.size()) {
        if (const auto kind =
                Get_Ac4_Content_Kind_Name(Groups[static_cast<std::size_t>(p.Group_Indices.back())].Language))
            value += " (" + *kind + ")";
    }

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
    if (!content.empty() && content != config_text) {
        Fill_Field_By_Name(Ac4_Audio, 0, field(" PresentationConfig_ContentClassifier").c_str(), Ac4_Wide(content));
        Set_Field_Options(Ac4_Audio, 0, field(" PresentationConfig_ContentClassifier").c_str(), "N NTY");
    }
    if (dolby_atmos) Fill_Field_By_Name(Ac4_Audio, 0, field(" DolbyAtmos").c_str(), u"Yes");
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
    if (p.b_multi_pid != 255)
        Fill_Field_By_Name(Ac4_Audio, 0, field(" MultipleStream").c_str(), p.b_multi_pid != 0 ? u"Yes" : u"No");

    // Loudness, DRC and downmix fields come with the presentation substream.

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
    const char* linked = bitstream_version < 2 ? " LinkedTo_Substream_Pos" : " LinkedTo_Group_Pos";
    Fill_Field_By_Name(Ac4_Audio, 0, field(linked).c_str(), Ac4_Wide(positions));
    Set_Field_Options(Ac4_Audio, 0, field(linked).c_str(), "N NIY");
    const std::string linked_text = field(linked) + "/String";
    Fill_Field_By_Name(Ac4_Audio, 0, linked_text.c_str(), Ac4_Wide(positions_text));
    Set_Field_Options(Ac4_Audio, 0, linked_text.c_str(), "Y NIN");
}

} // namespace orbicle
