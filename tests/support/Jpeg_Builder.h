// JPEG files of our own: marker segments, inserted after the SOI of an image (ffmpeg's or a built one), and the
// payloads of the application segments the metadata tests need (XMP, Extended XMP chunks, ICC chunks, ISO 21496-1
// gain-map metadata, Photoshop image resources, Adobe, AVI1, JFIF, Exif, the Multi-Picture index).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace jpeg_builder {

inline std::string Be16(std::uint16_t value) {
    return {static_cast<char>(value >> 8), static_cast<char>(value)};
}

inline std::string Be32(std::uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

// A marker segment: FF, the marker, the length (which counts itself), the payload.
inline std::string Segment(std::uint8_t marker, const std::string& payload) {
    return std::string{'\xFF', static_cast<char>(marker)} + Be16(static_cast<std::uint16_t>(payload.size() + 2)) +
           payload;
}

// The image with the segments placed right after its SOI.
inline std::string Insert_After_Soi(const std::string& image, const std::vector<std::string>& segments) {
    std::string out = image.substr(0, 2);
    for (const std::string& segment : segments)
        out += segment;
    return out + image.substr(2);
}

inline std::string Xmp_App1(const std::string& packet) {
    return Segment(0xE1, std::string("http://ns.adobe.com/xap/1.0/", 29) + packet);
}

// One Extended XMP chunk: the GUID (32 characters), the full length and this chunk's offset.
inline std::string Extended_Xmp_App1(const std::string& guid, std::uint32_t full_length, std::uint32_t offset,
                                     const std::string& chunk) {
    return Segment(0xE1, std::string("http://ns.adobe.com/xmp/extension/", 35) + guid + Be32(full_length) +
                             Be32(offset) + chunk);
}

inline std::string Icc_App2(std::uint8_t position, std::uint8_t count, const std::string& chunk) {
    return Segment(0xE2, std::string("ICC_PROFILE", 12) + std::string{static_cast<char>(position)} +
                             std::string{static_cast<char>(count)} + chunk);
}

inline std::string Gain_Map_App2(const std::string& metadata) {
    return Segment(0xE2, std::string("urn:iso:std:iso:ts:21496:-1", 28) + metadata);
}

inline std::string Photoshop_App13(const std::string& resources) {
    return Segment(0xED, std::string("Photoshop 3.0", 14) + resources);
}

// One Photoshop image-resource block with an empty name; odd data get their padding byte.
inline std::string Image_Resource(std::uint16_t id, const std::string& data) {
    std::string block = "8BIM" + Be16(id) + std::string(2, '\0') + Be32(static_cast<std::uint32_t>(data.size())) + data;
    if (data.size() % 2) block += '\0';
    return block;
}

// A thumbnail resource (1036) holding the JPEG bytes.
inline std::string Thumbnail_Resource(const std::string& jpeg, std::uint32_t width, std::uint32_t height) {
    return Image_Resource(1036, Be32(1) + Be32(width) + Be32(height) + Be32(width * 3) + Be32(width * height * 3) +
                                    Be32(static_cast<std::uint32_t>(jpeg.size())) + Be16(24) + Be16(1) + jpeg);
}

inline std::string Adobe_App14(std::uint8_t version, std::uint8_t transform) {
    return Segment(0xEE, std::string("Adobe", 6) + std::string{static_cast<char>(version)} + Be16(0) + Be16(0) +
                             std::string{static_cast<char>(transform)});
}

// The ISO 21496-1 metadata of one channel (or of three equal channels): headrooms 0/1 and 2/1, minimum -1/3, maximum
// 4/1, gamma 1/2, offsets 1/64.
inline std::string Gain_Map_Metadata(bool three_channels = false, std::uint32_t gamma_numerator = 1,
                                     bool version_byte = false) {
    std::string out = version_byte ? std::string(1, '\0') : std::string();
    out += Be16(0) + Be16(0) + std::string{static_cast<char>(three_channels ? 0xC0 : 0x40)};
    out += Be32(0) + Be32(1) + Be32(2) + Be32(1);
    for (int k = 0; k < (three_channels ? 3 : 1); ++k)
        out += Be32(static_cast<std::uint32_t>(-1)) + Be32(3) + Be32(4) + Be32(1) + Be32(gamma_numerator) + Be32(2) +
               Be32(1) + Be32(64) + Be32(1) + Be32(64);
    return out;
}

inline std::string Exif_App1(const std::string& tiff_block) {
    return Segment(0xE1, std::string("Exif\0\0", 6) + tiff_block);
}

// One image of a Multi-Picture index (CIPA DC-007): its data offset counts from the index's TIFF header.
struct Mp_Image {
    std::uint32_t Attribute = 0;
    std::uint32_t Size = 0;
    std::uint32_t Offset = 0;
    std::uint16_t Dependent_1 = 0;
    std::uint16_t Dependent_2 = 0;
};

// The MPF APP2 segment (big-endian): version, number of images and the entries in one directory. number_of_images:
// the value written for NumberOfImages (the entry count when 0).
inline std::string Mpf_App2(const std::vector<Mp_Image>& images, std::uint32_t number_of_images = 0) {
    const auto count = static_cast<std::uint32_t>(images.size());
    std::string tiff = std::string("MM\0*", 4) + Be32(8) + Be16(3);
    tiff += Be16(0xB000) + Be16(7) + Be32(4) + "0100";
    tiff += Be16(0xB001) + Be16(4) + Be32(1) + Be32(number_of_images ? number_of_images : count);
    tiff += Be16(0xB002) + Be16(7) + Be32(16 * count) + Be32(8 + 2 + 36 + 4);
    tiff += Be32(0); // no attribute directory
    for (const Mp_Image& image : images)
        tiff += Be32(image.Attribute) + Be32(image.Size) + Be32(image.Offset) + Be16(image.Dependent_1) +
                Be16(image.Dependent_2);
    return Segment(0xE2, std::string("MPF", 4) + tiff);
}

// Where the index's offsets count from, for an MPF segment placed first after the SOI: SOI, marker and length,
// "MPF" and its NUL.
inline constexpr std::uint32_t Mpf_Base_After_Soi = 2 + 4 + 4;

} // namespace jpeg_builder
