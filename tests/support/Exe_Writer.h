// Executable headers written here for the tests of the MZ/PE, ELF and Mach-O parsers: a DOS header with a PE image
// (COFF and optional headers, data directories, section table, section bytes placed at their file offsets), the
// resource tree pieces and version blocks of ".rsrc", an ELF identification and header, a universal Mach-O header.
#pragma once

#include "support/Le_Bytes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace trelvox_test {

inline std::string Le64(std::uint64_t value) {
    return Le32(static_cast<std::uint32_t>(value)) + Le32(static_cast<std::uint32_t>(value >> 32));
}

inline std::string Be32(std::uint32_t value) {
    return std::string{static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
                       static_cast<char>(value)};
}

// Writes bytes at an offset of the image, growing it with zeros.
inline void Put_At(std::string& image, std::size_t offset, const std::string& bytes) {
    if (image.size() < offset + bytes.size()) image.resize(offset + bytes.size(), '\0');
    image.replace(offset, bytes.size(), bytes);
}

struct Pe_Section {
    std::string Name; // up to 8 bytes
    std::uint32_t Virtual_Address = 0;
    std::uint32_t Virtual_Size = 0;
    std::uint32_t File_Offset = 0;
    std::string Bytes; // placed at File_Offset
};

struct Pe_Image {
    std::uint32_t Lfanew = 64;
    std::uint16_t Machine = 0x8664;
    std::uint16_t Characteristics = 0x0022;
    std::uint32_t Time_Stamp = 1049545845;
    std::uint16_t Optional_Size = 240; // written as is: the parser does not measure by it
    std::uint16_t Magic = 0x20B;
    std::uint8_t Linker_Major = 14, Linker_Minor = 0;
    std::uint16_t Subsystem_Major = 6, Subsystem_Minor = 0, Subsystem = 3;
    std::uint16_t Dll_Characteristics = 0x8160;
    std::uint32_t Debug_Address = 0, Debug_Size = 0; // data directory 6
    std::vector<Pe_Section> Sections;

    // The optional header as the parser reads it for the Magic (BaseOfData, ImageBase and the stack and heap
    // sizes by Magic), with 16 data directories.
    std::string Optional_Header() const {
        std::string h = Le16(Magic) + static_cast<char>(Linker_Major) + static_cast<char>(Linker_Minor);
        h += std::string(20, '\0');
        if (Magic == 0x10B) h += Le32(0);
        if (Optional_Size <= 24) return h;
        if (Magic == 0x10B) h += Le32(0x400000);
        if (Magic == 0x20B) h += Le64(0x140000000ULL);
        h += Le32(0x1000) + Le32(0x200) + std::string(8, '\0');
        h += Le16(Subsystem_Major) + Le16(Subsystem_Minor) + std::string(16, '\0');
        h += Le16(Subsystem) + Le16(Dll_Characteristics);
        if (Magic == 0x10B) h += std::string(16, '\0');
        if (Magic == 0x20B) h += std::string(32, '\0');
        h += Le32(0) + Le32(16);
        for (int index = 0; index < 16; ++index)
            h += index == 6 ? Le32(Debug_Address) + Le32(Debug_Size) : std::string(8, '\0');
        return h;
    }

    std::string Build() const {
        std::string image(64, '\0');
        image[0] = 'M';
        image[1] = 'Z';
        Put_At(image, 60, Le32(Lfanew));
        std::string pe = std::string("PE\0\0", 4) + Le16(Machine) + Le16(static_cast<std::uint16_t>(Sections.size())) +
                         Le32(Time_Stamp) + Le32(0) + Le32(0) + Le16(Optional_Size) + Le16(Characteristics);
        if (Optional_Size >= 20) pe += Optional_Header();
        if (Optional_Size > 24)
            for (const Pe_Section& section : Sections) {
                std::string name = section.Name;
                name.resize(8, '\0');
                pe += name + Le32(section.Virtual_Size) + Le32(section.Virtual_Address) +
                      Le32(static_cast<std::uint32_t>(section.Bytes.size())) + Le32(section.File_Offset) +
                      std::string(16, '\0');
            }
        Put_At(image, Lfanew, pe);
        for (const Pe_Section& section : Sections)
            Put_At(image, section.File_Offset, section.Bytes);
        return image;
    }
};

// ".rsrc" pieces, offsets relative to the section.
inline std::string Rsrc_Directory(std::uint16_t named, std::uint16_t ids) {
    return std::string(12, '\0') + Le16(named) + Le16(ids);
}

inline std::string Rsrc_Entry(std::uint32_t name_or_id, std::uint32_t target, bool subdirectory) {
    return Le32(name_or_id) + Le32(subdirectory ? target | 0x80000000U : target);
}

inline std::string Rsrc_Data_Entry(std::uint32_t data_rva, std::uint32_t size) {
    return Le32(data_rva) + Le32(size) + Le32(0) + Le32(0);
}

inline std::string Utf16_Le(const std::u16string& text) {
    std::string out;
    for (const char16_t unit : text)
        out += Le16(static_cast<std::uint16_t>(unit));
    return out;
}

inline void Pad_To_4(std::string& block) {
    block.resize((block.size() + 3) & ~std::size_t(3), '\0');
}

// A version block (it starts 4-aligned): its key, then either a text value or its children, each padded to 4.
inline std::string Version_Block(const std::u16string& key, const std::u16string* value,
                                 const std::vector<std::string>& children, std::uint16_t type = 1) {
    std::string body = Utf16_Le(key) + Le16(0);
    std::string block = Le16(0) + Le16(value ? static_cast<std::uint16_t>(value->size() + 1) : 0) + Le16(type) + body;
    Pad_To_4(block);
    if (value) {
        block += Utf16_Le(*value) + Le16(0);
        Pad_To_4(block);
    }
    for (const std::string& child : children) {
        block += child;
        Pad_To_4(block);
    }
    Put_At(block, 0, Le16(static_cast<std::uint16_t>(block.size())));
    return block;
}

inline std::string Version_String(const std::u16string& key, const std::u16string& value) {
    return Version_Block(key, &value, {});
}

// VS_VERSIONINFO with its fixed information, then the children.
inline std::string Version_Info(const std::vector<std::string>& children) {
    std::string block = Le16(0) + Le16(52) + Le16(0) + Utf16_Le(u"VS_VERSION_INFO") + Le16(0);
    Pad_To_4(block);
    block += Le32(0xFEEF04BD) + std::string(48, '\0');
    for (const std::string& child : children) {
        block += child;
        Pad_To_4(block);
    }
    Put_At(block, 0, Le16(static_cast<std::uint16_t>(block.size())));
    return block;
}

// An ELF identification and header start: class, data (1 LE, 2 BE), identification version, type, machine,
// header version, then zeros up to 64 bytes.
inline std::string Elf_Header(std::uint8_t elf_class, std::uint8_t data, std::uint8_t ident_version, std::uint16_t type,
                              std::uint16_t machine, std::uint32_t version) {
    std::string h = std::string("\x7F"
                                "ELF",
                                4) +
                    static_cast<char>(elf_class) + static_cast<char>(data) + static_cast<char>(ident_version) +
                    std::string(9, '\0');
    if (data == 2)
        h += std::string{static_cast<char>(type >> 8), static_cast<char>(type), static_cast<char>(machine >> 8),
                         static_cast<char>(machine)} +
             Be32(version);
    else
        h += Le16(type) + Le16(machine) + Le32(version);
    h.resize(64, '\0');
    return h;
}

// A thin 64-bit little-endian Mach-O header (32 bytes) and a few bytes after it.
inline std::string MachO_Thin(std::uint32_t cputype, std::uint32_t filetype) {
    return Le32(0xFEEDFACF) + Le32(cputype) + Le32(0) + Le32(filetype) + std::string(16, '\0') + std::string(32, 'x');
}

struct MachO_Entry {
    std::uint32_t Cputype = 0x0100000C;
    std::uint32_t Offset = 0;
    std::uint32_t Size = 0;
    std::uint32_t Align = 12;
};

// A 32-bit universal header with its entries; each entry's bytes come from slices (placed at the entry offset).
inline std::string MachO_Universal(const std::vector<MachO_Entry>& entries, const std::vector<std::string>& slices,
                                   std::size_t size) {
    std::string image = Be32(0xCAFEBABE) + Be32(static_cast<std::uint32_t>(entries.size()));
    for (const MachO_Entry& entry : entries)
        image += Be32(entry.Cputype) + Be32(0) + Be32(entry.Offset) + Be32(entry.Size) + Be32(entry.Align);
    for (std::size_t k = 0; k < slices.size() && k < entries.size(); ++k)
        Put_At(image, entries[k].Offset, slices[k]);
    if (image.size() < size) image.resize(size, '\0');
    return image;
}

} // namespace trelvox_test
