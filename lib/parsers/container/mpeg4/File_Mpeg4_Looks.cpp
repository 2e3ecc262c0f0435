// Raw values of keyed QuickTime metadata that cameras and grading tools write: an ASC colour decision list, a
// camera recorder's 3D look, look name and video look parameters, and its audio channel configuration. Each fills
// General fields named after the key, a dot and the parameter.
#include "parsers/shared/Camera_Look_Names.h"
#include "parsers/container/mpeg4/File_Mpeg4.h"

#include "Byte_Order.h"

#include <array>
#include <cstring>
#include <string>

namespace orbicle {

namespace {

// The order is that of the floats in the payload, and the length of this list sets how many are
// read.
constexpr const char* Cdl_Names[] = {"CdlSaturation", "CdlSlope_R",  "CdlSlope_G", "CdlSlope_B", "CdlOffset_R",
                                     "CdlOffset_G",   "CdlOffset_B", "CdlPower_R", "CdlPower_G", "CdlPower_B"};

// Indexed by the input code less 1: code 1 is A MIC 1 and code 13 is Bluetooth.
constexpr const char* Audio_Inputs[] = {"A MIC 1", "A MIC 2", "A LINE 1", "A LINE 2", "B MIC",   "B LINE",   "B AES 1",
                                        "B AES 2", "C MIC",   "C LINE",   "C AES 1",  "C AES 2", "Bluetooth"};
// Indexed by the mode byte itself, so 0 is FIX and 3 is AUTO.
constexpr const char* Level_Modes[] = {"FIX", "MAN", "MAN+L", "AUTO"};

// 4 bytes of version and ten 4-byte floats.
constexpr std::uint64_t Cdl_Size = 44;
// 24 bytes up to the normalization offset, then two 16-bit values for the mesh points and the name
// size.
constexpr std::uint64_t Look_Minimum = 28;
// Two 32-bit values and the 16-bit name size.
constexpr std::uint64_t Look_Information_Minimum = 10;
// 4 leading bytes and five channels of 24 bytes: 8 bytes of settings and 16 reserved ones.
constexpr std::uint64_t Audio_Configuration_Size = 124;
constexpr int Audio_Channels = 5;

} // namespace

// Chooses the layout by the key. Each layout tests its size before reading and fills fields only
// while the element is still usable; data of an unknown key or an unfitting size are skipped
// whole.
void File_Mpeg4::Parse_Look_Metadata(const std::string& key) {
    const std::uint64_t left = Getter_Bytes_Left();
    // Returns a temporary string, which lives until the end of the call that takes its c_str().
    const auto field = [&key](const char* name) { return key + '.' + name; };

    if (key == "com.apple.proapps.color.asc-cdl") {
        if (left != Cdl_Size) {
            Skip_Box_Rest("Data");
            return;
        }
        Push_Element_Named("ASC CDL");
        Skip_UInt32_BE("Version");
        std::array<float, std::size(Cdl_Names)> values{};
        for (std::size_t i = 0; i < values.size(); ++i)
            Read_Float32_BE(values[i], Cdl_Names[i]);
        // Tested once after the ten reads, so a failed read leaves no partial list behind.
        if (Is_Element_Usable())
            for (std::size_t i = 0; i < values.size(); ++i)
                Fill_Field_By_Name_Float32(StreamKind::General, 0, field(Cdl_Names[i]).c_str(), values[i], 6, true);
        Pop_Element();
        return;
    }

    if (key == "com.arri.camera.look.lut3d" || key == "com.arri.camera.look.lut3d_with_cdl") {
        // The size test comes first, so that bytes 4 to 7 exist when the signature is compared.
        if (left < Look_Minimum || std::memcmp(Getter_Position() + 4, "ALOK", 4) != 0) {
            Skip_Box_Rest("Data");
            return;
        }
        Push_Element_Named("ARRI Look");
        // The Size value counts from this offset, not from the start of the element.
        const std::uint64_t look = Element_Read_Offset;
        std::uint32_t size = 0, scaling = 0;
        float gain = 0, offset = 0;
        std::uint16_t mesh_points = 0, name_size = 0;
        vosk::WideString color_space;
        Read_UInt32_BE(size, "Size");
        Skip_CharCode4("Signature");
        Skip_UInt16_BE("Version");
        Skip_UInt16_BE("Unknown");
        Read_UInt32_BE(scaling, "Scaling factor");
        Read_Float32_BE(gain, "Normalization gain");
        Read_Float32_BE(offset, "Normalization offset");
        // The size must reach past the fixed part and stay within the element: with 60 bytes from
        // the look's start, 60 is accepted and 61 is not. If it fails, the mesh points stay 0 and
        // the color space empty, and neither is filled.
        const bool whole = size > 31 && size <= Element_Data_Size - look;
        if (whole) {
            Read_UInt16_BE(mesh_points, "Mesh points");
            Read_UInt16_BE(name_size, "Target color space size");
            // The first comparison keeps the subtraction from wrapping. 28 bytes are read by now,
            // so a size of 40 leaves room for a name of up to 12 bytes.
            if (look + size >= Element_Read_Offset && look + size - Element_Read_Offset >= name_size)
                Read_Text_UTF8(name_size, color_space, "Target color space");
            if (Element_Read_Offset < look + size) Skip_Bytes(look + size - Element_Read_Offset, "Unknown");
        }
        // Taken before the rest is skipped and the element closed, so that it tells about the
        // look's own reads.
        const bool usable = Is_Element_Usable();
        Skip_Box_Rest("Data");
        Pop_Element();
        if (!usable) return;
        if (mesh_points)
            Fill_Field_By_Name_UInt16(StreamKind::General, 0, field("MeshPoints").c_str(), mesh_points, 10, true);
        Fill_Field_By_Name_UInt32(StreamKind::General, 0, field("ScalingFactor").c_str(), scaling, 10, true);
        Fill_Field_By_Name_Float32(StreamKind::General, 0, field("Normalization_Gain").c_str(), gain, 8, true);
        Fill_Field_By_Name_Float32(StreamKind::General, 0, field("Normalization_Offset").c_str(), offset, 8, true);
        if (!color_space.empty())
            Fill_Field_By_Name(StreamKind::General, 0, field("TargetColorSpace").c_str(), color_space, true);
        return;
    }

    if (key == "com.arri.camera.look.information") {
        if (left < Look_Information_Minimum) {
            Skip_Box_Rest("Data");
            return;
        }
        Push_Element_Named("ARRI Look information");
        Skip_UInt32_BE("Size");
        Skip_UInt32_BE("Version");
        std::uint16_t declared = 0;
        Read_UInt16_BE(declared, "Name size");
        // The declared length is cut to what is left: 64 declared with 32 bytes left reads 32.
        const std::uint64_t length = std::min<std::uint64_t>(declared, Getter_Bytes_Left());
        std::string name;
        Read_Bytes_AsString(length, name, "Name");
        Skip_Box_Rest("Padding");
        const bool usable = Is_Element_Usable();
        Pop_Element();
        if (!usable) return;
        // The name is padded with zeros.
        name.resize(std::strlen(name.c_str()));
        // The field is named after the key alone, without a dot and parameter. A name made of
        // zeros only is empty by now and is not filled.
        if (!name.empty()) Fill_Field_By_Name_String(StreamKind::General, 0, key.c_str(), name, true);
        return;
    }

    if (key == "com.arri.camera.look.video_param" || key == "com.arri.camera.look.video_param_with_target_colorspace") {
        const bool with_target = key == "com.arri.camera.look.video_param_with_target_colorspace";
        // Both loops below stop at this count, so in the short form the remaining slots of the
        // array are neither read nor filled.
        const std::size_t count = with_target ? 19 : 10;
        // 84 is 4 bytes of size, 4 of version and flags and 19 floats; 44 is the same without the
        // size and with 10 floats.
        if (left < (with_target ? 84U : 44U)) {
            Skip_Box_Rest("Data");
            return;
        }
        Push_Element_Named("ARRI Video look parameters");
        if (with_target) Skip_UInt32_BE("Size");
        Skip_UInt16_BE("Version");
        Skip_UInt16_BE("Flags");
        std::array<float, std::size(Camera_Video_Look_Names)> values{};
        for (std::size_t i = 0; i < count; ++i)
            Read_Float32_BE(values[i], Camera_Video_Look_Names[i]);
        if (with_target) {
            // The minimum of 84 bytes does not cover the name size, so each part of the name is
            // tested against the bytes left.
            if (Getter_Bytes_Left() >= 2) {
                std::uint16_t name_size = 0;
                Read_UInt16_BE(name_size, "Target color space size");
                if (Getter_Bytes_Left() >= name_size) Skip_Text_UTF8(name_size, "Target color space");
            }
            Skip_Box_Rest("Padding");
        }
        const bool usable = Is_Element_Usable();
        Pop_Element();
        if (!usable) return;
        for (std::size_t i = 0; i < count; ++i)
            Fill_Field_By_Name_Float32(StreamKind::General, 0, field(Camera_Video_Look_Names[i]).c_str(), values[i], 3,
                                       true);
        return;
    }

    if (key == "com.arri.camera.audio.Configuration") {
        if (left != Audio_Configuration_Size) {
            Skip_Box_Rest("Data");
            return;
        }
        Push_Element_Named("ARRI Audio configuration");
        std::uint8_t enabled = 0;
        Skip_UInt16_BE("Version");
        Read_UInt8(enabled, "Enabled");
        Skip_UInt8("Reserved");
        // Filled before the channels are read, so the value stays even if a later channel fails.
        if (Is_Element_Usable())
            Fill_Field_By_Name(StreamKind::General, 0, field("Enabled").c_str(), enabled ? u"Yes" : u"No", true);
        for (int n = 1; n <= Audio_Channels; ++n) {
            Push_Element_Named("Channel");
            Trace_ElementInfo_Add_UInt8(static_cast<std::uint8_t>(n));
            std::uint8_t input = 0, mode = 0;
            std::uint16_t gain = 0, highpass = 0, mute = 0;
            Read_UInt8(input, "Input");
            // The trace text needs its own range test, because an unknown code is still read and
            // traced as a number.
            if (input >= 1 && input <= std::size(Audio_Inputs)) Trace_FieldInfo_Add_Text(Audio_Inputs[input - 1]);
            Read_UInt8(mode, "Level mode");
            if (mode < std::size(Level_Modes)) Trace_FieldInfo_Add_Text(Level_Modes[mode]);
            Read_UInt16_BE(gain, "Gain");
            // The 16 bits are read as unsigned and taken as signed here: 0xFFFD is shown as -3 dB.
            Trace_FieldInfo_Add_String(std::to_string(static_cast<std::int16_t>(gain)) + " dB");
            Read_UInt16_BE(highpass, "Highpass filter");
            if (highpass == 0) Trace_FieldInfo_Add_Text("Off");
            Read_UInt16_BE(mute, "Mute");
            Skip_Bytes(16, "Reserved");
            const bool usable = Is_Element_Usable();
            Pop_Element();
            // An input code of 0 or above 13 fills nothing for this channel. Its 24 bytes are
            // consumed by now, so the next channel still starts at the right place.
            if (!usable || input == 0 || input > std::size(Audio_Inputs)) continue;
            // Channel 2 gives the key followed by .Channel2_ and then the name of the setting,
            // such as Gain.
            const std::string prefix = key + ".Channel" + std::to_string(n) + '_';
            const auto put = [this, &prefix](const char* name, const char* text) {
                Fill_Field_By_Name_String(StreamKind::General, 0, (prefix + name).c_str(), text, true);
            };
            put("Input", Audio_Inputs[input - 1]);
            if (mode < std::size(Level_Modes)) put("LevelMode", Level_Modes[mode]);
            put("Gain", std::to_string(static_cast<std::int16_t>(gain)).c_str());
            // 0 means that the filter is off, and an unmuted channel is the normal case, so
            // neither gets a field.
            if (highpass) put("HighpassFilter", std::to_string(highpass).c_str());
            if (mute) put("Mute", "Yes");
        }
        Pop_Element();
        return;
    }
    Skip_Box_Rest("Data");
}

} // namespace orbicle
