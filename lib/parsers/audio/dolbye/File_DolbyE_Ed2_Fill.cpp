// The Dolby ED2 fill: one Audio stream with its presentations (presets) and their targets, its beds and its objects,
// from the object audio metadata and the mini mix-graph of the last payloads read.
#include "parsers/audio/ac3/Ac3_Helpers.h"
#include "parsers/audio/dolbye/DolbyE_Ed2_Values.h"
#include "parsers/audio/dolbye/File_DolbyE.h"

#include <cstdio>
#include <string>
#include <vector>

namespace orbicle {

namespace {

const char* Sound_Category_Name(std::uint8_t category) {
    return category == 1 ? "Dialog" : "";
}

const char* Render_Mode_Name(std::uint8_t mode) {
    static const char* const names[4] = {"Bypassed", "Near", "Far", ""};
    return mode < 4 ? names[mode] : "";
}

std::string Gain_Text(std::uint8_t code) {
    return code == 128 ? "-infinite" : std::to_string(static_cast<std::int8_t>(code));
}

std::string One_Decimal(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(value));
    return text;
}

std::string Join(const std::vector<std::string>& items) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i == 0 ? "" : " + ") + items[i];
    return out;
}

} // namespace

void File_DolbyE::Fill_Ed2() {
    const StreamKind audio = StreamKind::Audio;
    while (Count_Streams(audio) > 1)
        Remove_Stream(audio, Count_Streams(audio) - 1);
    if (Count_Streams(audio) == 0) Create_Stream(audio);
    const auto fill = [&](const std::string& name, const std::string& value, const char* options) {
        Fill_Field_By_Name_String(audio, 0, name.c_str(), value);
        if (options) Set_Field_Options(audio, 0, name.c_str(), options);
    };
    const auto fill_gain = [&](const std::string& name, std::uint8_t code) {
        vosk::WideString value;
        value.Decode_Utf8(Gain_Text(code));
        Fill_Field_By_Name_With_Text(audio, 0, name.c_str(), value, u" dB");
    };
    fill("Format", "Dolby ED2", nullptr);
    const double rate = Frame_Rate();
    if (Ed2_Evo_Frame_Size != 0)
        Fill_Field_By_Name_Float(audio, 0, "BitRate", static_cast<double>(Ed2_Evo_Frame_Size) * 8 * rate, 0);
    std::uint64_t channels = Mgi_Objects.size();
    for (std::size_t j = 0; j < Mgi_Beds.size() && j < Oamd_Beds.size(); ++j)
        channels += Count_Bed_Channels(Oamd_Beds[j]);
    if (channels != 0) Fill_Field_By_Name_UInt64(audio, 0, "Channel(s)", channels);
    Fill_Program_Common(0);

    // The rest only when the object audio metadata and the mix-graph describe the same beds and objects.
    if (Oamd_Beds.size() < Mgi_Beds.size() || Mgi_Substream_Mapping.size() < Mgi_Objects.size() + Mgi_Beds.size())
        return;
    std::size_t p = 0;
    for (std::size_t j = 0; j < Mgi_Beds.size(); ++j) {
        const std::size_t n = Count_Bed_Channels(Oamd_Beds[j]);
        for (std::size_t k = 0; k < n; ++k)
            if (p + k >= Oamd_Objects.size() || Oamd_Objects[p + k].empty()) return;
        p += n;
    }

    if (!Mgi_Presets.empty()) fill("NumberOfPresentations", std::to_string(Mgi_Presets.size()), "N NIY");
    if (!Mgi_Beds.empty()) fill("NumberOfBeds", std::to_string(Mgi_Beds.size()), "N NIY");
    if (!Mgi_Objects.empty()) fill("NumberOfObjects", std::to_string(Mgi_Objects.size()), "N NIY");

    for (std::size_t i = 0; i < Mgi_Presets.size(); ++i) {
        const Mgi_Preset& preset = Mgi_Presets[i];
        const std::string element = "Presentation" + std::to_string(i);
        const std::string description = i < Mgi_Preset_Descriptions.size() ? Mgi_Preset_Descriptions[i] : "";
        fill(element, description.empty() ? "Yes" : description, nullptr);
        if (!description.empty()) fill(element + " Title", description, "N NTY");
        fill(element + " DefaultTargetDeviceConfig", Build_Ed2_Device_Config_Text(preset.default_target_device_config),
             "Y NTY");
        if (!preset.Targets.empty()) fill(element + " NumberOfTargets", std::to_string(preset.Targets.size()), "N NIY");
        for (std::size_t t = 0; t < preset.Targets.size(); ++t) {
            const Ed2_Target& target = preset.Targets[t];
            const std::string target_element = element + " Target" + std::to_string(t);
            const std::string devices = Build_Ed2_Device_Config_Text(target.target_devices_mask);
            fill(target_element, devices.empty() ? "Yes" : devices, nullptr);
            fill(target_element + " TargetDeviceConfig", devices, "N NTY");
            std::vector<std::string> beds, beds_1, objects, objects_1;
            for (std::size_t k = 0; k < target.Md_Indexes.size(); ++k) {
                if (target.Md_Indexes[k] < 0) continue;
                std::uint64_t v = static_cast<std::uint64_t>(target.Md_Indexes[k]);
                const bool is_object = k < Mgi_Objects.size();
                const std::size_t number = is_object ? k : k - Mgi_Objects.size();
                if (!is_object && number >= Mgi_Beds.size()) continue;
                const std::size_t alternatives =
                    is_object ? Mgi_Objects[number].Alternatives.size() : Mgi_Beds[number].size();
                if (v > alternatives) v = 0;
                std::string zero_based = std::to_string(number), one_based = std::to_string(number + 1);
                if (v != 0) {
                    zero_based += "-" + std::to_string(v - 1);
                    one_based += "-" + std::to_string(v);
                }
                (is_object ? objects : beds).push_back(zero_based);
                (is_object ? objects_1 : beds_1).push_back(one_based);
            }
            fill(target_element + " LinkedTo_Bed_Pos", Join(beds), "N NIY");
            fill(target_element + " LinkedTo_Bed_Pos/String", Join(beds_1), "Y NIN");
            fill(target_element + " LinkedTo_Object_Pos", Join(objects), "N NIY");
            fill(target_element + " LinkedTo_Object_Pos/String", Join(objects_1), "Y NIN");
        }
    }

    p = 0;
    for (std::size_t j = 0; j < Mgi_Beds.size(); ++j) {
        const std::string element = "Bed" + std::to_string(j);
        const std::string names = Build_Bed_Channel_Names_Text(Oamd_Beds[j]).Encode_Utf8();
        fill(element, names.empty() ? "Yes" : names, nullptr);
        const std::size_t n = Count_Bed_Channels(Oamd_Beds[j]);
        fill(element + " Channel(s)", std::to_string(n), "Y NTY");
        fill(element + " ChannelLayout", names, "Y NTY");
        if (p < Oamd_Objects.size() && !Oamd_Objects[p].empty()) {
            bool same = true;
            for (std::size_t k = 1; k < n; ++k)
                if (Oamd_Objects[p + k][0].Gain != Oamd_Objects[p][0].Gain) same = false;
            if (same) {
                if (n != 0 && Oamd_Objects[p][0].Gain != 127) fill_gain(element + " Gain", Oamd_Objects[p][0].Gain);
            } else {
                for (std::size_t k = 0; k < n; ++k)
                    if (Oamd_Objects[p + k][0].Gain != 127) fill_gain(element + " Gain", Oamd_Objects[p + k][0].Gain);
            }
            p += n;
        }
        if (!Mgi_Beds[j].empty()) {
            fill(element + " NumberOfAlts", std::to_string(Mgi_Beds[j].size()), "N NIY");
            for (std::size_t a = 0; a < Mgi_Beds[j].size(); ++a) {
                const std::string alt = element + " Alt" + std::to_string(a);
                fill(alt, "Yes", nullptr);
                if (Mgi_Beds[j][a] != 127) fill_gain(alt + " Gain", Mgi_Beds[j][a]);
            }
        }
        const Substream_Entry& entry = Mgi_Substream_Mapping[Mgi_Objects.size() + j];
        fill(element + " SubtstreamIdChannel",
             std::to_string(entry.substream_id) + "-" + std::to_string(entry.channel_index), "Y NTY");
    }

    const auto positions = [](const Ed2_Position_Block& block, std::string& polar, std::string& cartesian) {
        polar.clear();
        cartesian.clear();
        if (block.X == 255) return;
        const std::int32_t x = Get_Ed2_Xy_Position(block.X), y = Get_Ed2_Xy_Position(block.Y);
        const std::int32_t z = Ed2_Z_Position_Value(block.Z_Sign, block.Z);
        std::int32_t azimuth = 0, elevation = 0;
        Ed2_Position_To_Polar(x, y, z, azimuth, elevation);
        polar = Build_Ed2_Position_Label(azimuth, elevation);
        cartesian = "x=" + One_Decimal(static_cast<float>(2 * x - 32768) / 32768) +
                    " y=" + One_Decimal(static_cast<float>(2 * y - 32768) / 32768) +
                    " z=" + One_Decimal(static_cast<float>(z) / 32768);
    };
    for (std::size_t a = 0; a < Mgi_Objects.size(); ++a) {
        const Mgi_Object& object = Mgi_Objects[a];
        const std::string element = "Object" + std::to_string(a);
        const std::string category = Sound_Category_Name(object.sound_category);
        fill(element, category.empty() ? "Yes" : category, nullptr);
        if (!category.empty()) fill(element + " SoundCategory", category, "Y NTY");
        if (p + a < Oamd_Objects.size() && !Oamd_Objects[p + a].empty()) {
            const Ed2_Position_Block& block = Oamd_Objects[p + a][0];
            std::string polar, cartesian;
            positions(block, polar, cartesian);
            if (!polar.empty()) fill(element + " Position_Polar", polar, "Y NTY");
            if (!cartesian.empty()) fill(element + " Position_Cartesian", cartesian, "Y NTY");
            if (block.Gain != 127) fill_gain(element + " Gain", block.Gain);
        }
        if (!object.Alternatives.empty()) {
            fill(element + " NumberOfAlts", std::to_string(object.Alternatives.size()), "N NIY");
            for (std::size_t k = 0; k < object.Alternatives.size(); ++k) {
                const Ed2_Position_Block& block = object.Alternatives[k];
                const std::string alt = element + " Alt" + std::to_string(k);
                std::string polar, cartesian;
                positions(block, polar, cartesian);
                fill(alt, category.empty() ? "Yes" : category, nullptr);
                if (!polar.empty()) fill(alt + " Position_Polar", polar, "Y NTY");
                if (!cartesian.empty()) fill(alt + " Position_Cartesian", cartesian, "Y NTY");
                if (block.Gain != 127) fill_gain(alt + " Gain", block.Gain);
                if (block.Render_Mode != 255) fill(alt + " RenderMode", Render_Mode_Name(block.Render_Mode), "Y NTY");
            }
        }
        const Substream_Entry& entry = Mgi_Substream_Mapping[a];
        fill(element + " SubtstreamIdChannel",
             std::to_string(entry.substream_id) + "-" + std::to_string(entry.channel_index), "Y NTY");
    }
}

} // namespace orbicle
