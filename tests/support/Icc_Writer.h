// ICC profiles built for the tests: the 128-byte header (device class 'mntr', PCS 'XYZ ', date 2020-01-02
// 03:04:05), the tag table and the tag data, each tag padded to 4 bytes; size and count fields may be made to lie.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace icc_writer {

inline std::string Be32(std::uint32_t value) {
    return std::string{static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
                       static_cast<char>(value)};
}

inline std::string Be16(std::uint16_t value) {
    return std::string{static_cast<char>(value >> 8), static_cast<char>(value)};
}

struct Tag {
    std::string Signature;
    std::string Data; // type signature, reserved and content
};

struct Profile_Form {
    std::string Colour_Space = "RGB ";
    std::string Model = "none";
    std::uint8_t Major = 4;
    std::uint8_t Minor = 3;
    std::vector<Tag> Tags;
    std::int64_t Size_Field = -1;      // -1: the true size
    std::int64_t Tag_Count_Field = -1; // -1: the true count
};

inline std::string Profile(const Profile_Form& form) {
    std::string table;
    std::string data;
    const std::size_t data_start = 132 + 12 * form.Tags.size();
    for (const Tag& tag : form.Tags) {
        table += tag.Signature + Be32(static_cast<std::uint32_t>(data_start + data.size())) +
                 Be32(static_cast<std::uint32_t>(tag.Data.size()));
        data += tag.Data;
        while (data.size() % 4)
            data += '\0';
    }
    const std::size_t size = data_start + data.size();
    std::string header =
        Be32(form.Size_Field < 0 ? static_cast<std::uint32_t>(size) : static_cast<std::uint32_t>(form.Size_Field));
    header += "lcms";
    header += std::string{static_cast<char>(form.Major), static_cast<char>(form.Minor << 4), 0, 0};
    header += "mntr" + form.Colour_Space + "XYZ ";
    header += Be16(2020) + Be16(1) + Be16(2) + Be16(3) + Be16(4) + Be16(5);
    header += "acsp";
    header += "APPL" + Be32(0) + "none" + form.Model + Be32(0) + Be32(0) + Be32(0);
    header += Be32(0xF6D6) + Be32(0x10000) + Be32(0xD32D);
    header += "none";
    header.resize(128, '\0');
    const std::uint32_t count = form.Tag_Count_Field < 0 ? static_cast<std::uint32_t>(form.Tags.size())
                                                         : static_cast<std::uint32_t>(form.Tag_Count_Field);
    return header + Be32(count) + table + data;
}

} // namespace icc_writer
