// Disc images of our own, built in memory: an ISO 9660 primary volume descriptor with chosen identifiers, dates,
// zone offset and block size, a terminator, and a directory tree whose files hold given bytes (fixtures), placed
// one after the other or at chosen sectors (the faulty forms: extents inside the descriptors, directories that list
// themselves, identifiers longer than their block); and ISO 13346 images: the recognition descriptor with one
// descriptor at byte 65,536, or with the anchor at sector 256 and the volume descriptor sequence it points to.
#pragma once

#include "support/Le_Bytes.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace trelvox_test {

struct Iso_Volume {
    std::string Title = "TAPE12";
    std::string Publisher = "P";
    std::string Application = "APP";
    std::string Copyright = "COPY.TXT";
    std::string Created = "2003040512304567"; // year, month, day, hour, minute, second, hundredths
    std::int8_t Zone = 34;                    // quarter hours from UTC
    std::uint16_t Block_Size = 2048;          // as written in the descriptor; the image itself uses 2048
};

struct Iso_Entry {
    std::string Name; // as recorded, ";1" included for files
    std::string Bytes;
    bool Directory = false;
    std::vector<Iso_Entry> Children;
    std::uint32_t Location = 0xFFFFFFFF;          // all ones: the writer places it
    std::uint32_t Length = 0xFFFFFFFF;            // all ones: the size of the bytes (files) or one block (directories)
    std::uint32_t Identifier_Length = 0xFFFFFFFF; // all ones: the name's length
};

inline Iso_Entry Iso_File(const std::string& name, const std::string& bytes) {
    Iso_Entry entry;
    entry.Name = name;
    entry.Bytes = bytes;
    return entry;
}

inline Iso_Entry Iso_Folder(const std::string& name, std::vector<Iso_Entry> children) {
    Iso_Entry entry;
    entry.Name = name;
    entry.Directory = true;
    entry.Children = std::move(children);
    return entry;
}

class Iso_Writer {
public:
    static constexpr std::uint32_t Sector = 2048;

    static void Both32(std::string& out, std::uint32_t value) {
        for (int k = 0; k < 4; ++k)
            out += static_cast<char>(value >> (8 * k));
        for (int k = 3; k >= 0; --k)
            out += static_cast<char>(value >> (8 * k));
    }
    static void Both16(std::string& out, std::uint16_t value) {
        out += static_cast<char>(value);
        out += static_cast<char>(value >> 8);
        out += static_cast<char>(value >> 8);
        out += static_cast<char>(value);
    }
    static std::string Padded(const std::string& text, std::size_t size) {
        std::string out = text.substr(0, size);
        out.resize(size, ' ');
        return out;
    }

    // One directory record; the identifier's length byte may lie (identifier_length).
    static std::string Record(std::uint32_t location, std::uint32_t length, bool directory, const std::string& id,
                              std::uint32_t identifier_length = 0xFFFFFFFF) {
        const std::uint8_t id_length =
            static_cast<std::uint8_t>(identifier_length == 0xFFFFFFFF ? id.size() : identifier_length);
        std::string out;
        out += '\0'; // length, set below
        out += '\0';
        Both32(out, location);
        Both32(out, length);
        out += std::string("\x7E\x0C\x0F\x17\x35\x14\x00", 7); // 2026-12-15 23:53:20 UTC
        out += static_cast<char>(directory ? 2 : 0);
        out += std::string(2, '\0');
        Both16(out, 1);
        out += static_cast<char>(id_length);
        out += id;
        if (out.size() % 2) out += '\0';
        out[0] = static_cast<char>(std::min<std::size_t>(out.size(), 255));
        return out;
    }

    static std::string Date(const std::string& digits, std::int8_t zone) {
        std::string out = digits.substr(0, 16);
        out.resize(16, '0');
        out += static_cast<char>(zone);
        return out;
    }

    static std::string Primary(const Iso_Volume& volume, std::uint32_t sectors, std::uint32_t root) {
        std::string d("\x01"
                      "CD001\x01\x00",
                      8);
        d += Padded("LINUX", 32);
        d += Padded(volume.Title, 32);
        d += std::string(8, '\0');
        Both32(d, sectors);
        d += std::string(32, '\0');
        Both16(d, 1);
        Both16(d, 1);
        Both16(d, volume.Block_Size);
        Both32(d, 10);
        d += std::string(16, '\0');
        d += Record(root, Sector, true, std::string(1, '\0'));
        d += Padded("", 128);
        d += Padded(volume.Publisher, 128);
        d += Padded("", 128);
        d += Padded(volume.Application, 128);
        d += Padded(volume.Copyright, 37);
        d += Padded("", 37);
        d += Padded("", 37);
        d += Date(volume.Created, volume.Zone);
        d += Date(volume.Created, volume.Zone);
        d += std::string(16, '0') + '\0';
        d += std::string(16, '0') + '\0';
        d += '\x01';
        d.resize(Sector, '\0');
        return d;
    }

    // The image: descriptors at sectors 16 and 17, the root directory at 18, further directories and files after.
    static std::string Image(const Iso_Volume& volume, const std::vector<Iso_Entry>& root) {
        Iso_Writer writer;
        writer.Next = 19;
        Iso_Entry top = Iso_Folder("", root);
        top.Location = 18;
        writer.Place(top);
        std::string image(static_cast<std::size_t>(writer.Next) * Sector, '\0');
        writer.Write(image, top, 18);
        const std::string primary = Primary(volume, writer.Next, 18);
        image.replace(16 * Sector, Sector, primary);
        image.replace(17 * Sector, 8,
                      std::string("\xFF"
                                  "CD001\x01\x00",
                                  8));
        return image;
    }

    // An ISO 13346 d-string of size bytes (ECMA-167 1/7.2.12): the compression ID (8, or 16 for two bytes a
    // character, most significant first), the characters, and the count of bytes used in the last byte.
    static std::string Dstring(const std::u16string& text, std::size_t size, std::uint8_t id = 8) {
        std::string bytes(size, '\0');
        if (text.empty()) return bytes;
        bytes[0] = static_cast<char>(id);
        std::size_t at = 1;
        for (const char16_t c : text) {
            if (id == 16) bytes[at++] = static_cast<char>(c >> 8);
            bytes[at++] = static_cast<char>(c);
        }
        bytes[size - 1] = static_cast<char>(at);
        return bytes;
    }

    // A descriptor tag (ECMA-167 3/7.2): identifier, version 2, and the sector it is written at.
    static std::string Udf_Tag(std::uint16_t identifier, std::uint32_t location) {
        return Le16(identifier) + Le16(2) + std::string(8, '\0') + Le32(location);
    }

    // An ISO 13346 image: the beginning-extended-area descriptor at 32,768 and a descriptor tag at 65,536; tag 1 is
    // a primary volume descriptor with the title.
    static std::string Udf_Image(std::uint16_t tag, const std::string& title) {
        std::string image(65536 + Sector, '\0');
        Udf_Recognition(image);
        image.replace(65536, 16, Udf_Tag(tag, 32));
        image.replace(65536 + 24, 32, Dstring(std::u16string(title.begin(), title.end()), 32));
        return image;
    }

    // An ISO 13346 image laid out as mkudffs writes one: the anchor at sector 256 points to a volume descriptor
    // sequence of 16 blocks at sector 96, which holds a primary volume descriptor (volume identifier vid), a logical
    // volume descriptor (identifier lvid, compression ID lvid_id; none when lvid_id is 0) and a terminating
    // descriptor.
    static std::string Udf_Anchored_Image(const std::u16string& vid, const std::u16string& lvid,
                                          std::uint8_t lvid_id = 8, std::uint32_t sequence = 96) {
        std::string image(258 * Sector, '\0');
        Udf_Recognition(image);
        std::string anchor = Udf_Tag(2, 256) + Le32(16 * Sector) + Le32(sequence) + Le32(16 * Sector) + Le32(112);
        image.replace(256 * Sector, anchor.size(), anchor);
        std::uint32_t at = sequence;
        const auto put = [&](const std::string& descriptor) {
            if (std::size_t(at) * Sector + descriptor.size() <= image.size())
                image.replace(std::size_t(at) * Sector, descriptor.size(), descriptor);
            ++at;
        };
        put(Udf_Tag(1, at) + Le32(1) + Le32(0) + Dstring(vid, 32));
        if (lvid_id != 0) put(Udf_Tag(6, at) + Le32(2) + std::string(64, '\0') + Dstring(lvid, 128, lvid_id));
        put(Udf_Tag(8, at));
        return image;
    }

private:
    static void Udf_Recognition(std::string& image) {
        image.replace(32768, 8,
                      std::string("\x00"
                                  "BEA01\x01\x00",
                                  8));
    }

    void Place(Iso_Entry& directory) {
        for (Iso_Entry& child : directory.Children)
            if (child.Directory && child.Location == 0xFFFFFFFF) child.Location = Next++;
        for (Iso_Entry& child : directory.Children)
            if (child.Directory && !child.Children.empty()) Place(child);
        for (Iso_Entry& child : directory.Children)
            if (!child.Directory && child.Location == 0xFFFFFFFF) {
                child.Location = Next;
                Next += static_cast<std::uint32_t>((child.Bytes.size() + Sector - 1) / Sector);
                if (child.Bytes.empty()) ++Next;
            }
    }

    void Write(std::string& image, const Iso_Entry& directory, std::uint32_t parent) {
        std::string block = Record(directory.Location, Sector, true, std::string(1, '\0'));
        block += Record(parent, Sector, true, std::string(1, '\1'));
        for (const Iso_Entry& child : directory.Children) {
            const std::uint32_t length =
                child.Length != 0xFFFFFFFF
                    ? child.Length
                    : (child.Directory ? Sector : static_cast<std::uint32_t>(child.Bytes.size()));
            block += Record(child.Location, length, child.Directory, child.Name, child.Identifier_Length);
        }
        block.resize(Sector, '\0');
        const std::size_t at = static_cast<std::size_t>(directory.Location) * Sector;
        if (at + Sector <= image.size()) image.replace(at, Sector, block);
        for (const Iso_Entry& child : directory.Children) {
            if (child.Directory) {
                if (!child.Children.empty() || child.Location > 18) Write(image, child, directory.Location);
                continue;
            }
            const std::size_t file_at = static_cast<std::size_t>(child.Location) * Sector;
            if (file_at >= 18 * Sector && file_at + child.Bytes.size() <= image.size())
                image.replace(file_at, child.Bytes.size(), child.Bytes);
        }
    }

    std::uint32_t Next = 19;
};

} // namespace trelvox_test
