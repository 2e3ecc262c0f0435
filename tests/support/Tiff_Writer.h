// A small writer of TIFF/Exif blocks for the image-metadata tests: either byte order, directories placed where the
// test says (chains, sub-directory pointers), values in the entry or out of line (after their directory, or at a
// chosen offset, overlapping or inside a directory), and directories without a next-directory offset.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tiff_writer {

struct Entry {
    std::uint16_t Tag = 0;
    std::uint16_t Type = 0;
    std::uint32_t Count = 0;
    std::string Value;                   // in the block's byte order
    std::optional<std::uint32_t> Offset; // out-of-line value at this offset, written by the test (Place)
};

class Block {
public:
    // The byte-order header, with the first directory's offset left at 0 (see First_Directory).
    explicit Block(bool little_endian) : Little(little_endian) {
        Bytes = Little ? std::string("II*\0", 4) : std::string("MM\0*", 4);
        Bytes += U32(0);
    }

    std::string U16(std::uint16_t value) const {
        const char a = static_cast<char>(value & 0xFF), b = static_cast<char>(value >> 8);
        return Little ? std::string{a, b} : std::string{b, a};
    }
    std::string U32(std::uint32_t value) const {
        std::string out;
        for (int k = 0; k < 4; ++k)
            out += static_cast<char>((value >> (8 * (Little ? k : 3 - k))) & 0xFF);
        return out;
    }

    Entry Short(std::uint16_t tag, const std::vector<std::uint16_t>& values) const {
        Entry e{tag, 3, static_cast<std::uint32_t>(values.size()), {}, {}};
        for (const std::uint16_t v : values)
            e.Value += U16(v);
        return e;
    }
    Entry Long(std::uint16_t tag, const std::vector<std::uint32_t>& values, std::uint16_t type = 4) const {
        Entry e{tag, type, static_cast<std::uint32_t>(values.size()), {}, {}};
        for (const std::uint32_t v : values)
            e.Value += U32(v);
        return e;
    }
    Entry Rational(std::uint16_t tag, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& values,
                   std::uint16_t type = 5) const {
        Entry e{tag, type, static_cast<std::uint32_t>(values.size()), {}, {}};
        for (const auto& [n, d] : values)
            e.Value += U32(n) + U32(d);
        return e;
    }
    // ASCII with its terminating zero.
    static Entry Ascii(std::uint16_t tag, const std::string& text) {
        return Entry{tag, 2, static_cast<std::uint32_t>(text.size() + 1), text + std::string(1, '\0'), {}};
    }
    static Entry Bytes_Of(std::uint16_t tag, std::uint16_t type, const std::string& bytes) {
        return Entry{tag, type, static_cast<std::uint32_t>(bytes.size()), bytes, {}};
    }

    // Writes a directory at the end (padded to an even offset) and, after it, the out-of-line values that have no
    // offset of their own. next: the next-directory offset, or none at all. Answers the directory's offset.
    std::uint32_t Directory(const std::vector<Entry>& entries, std::optional<std::uint32_t> next = 0u) {
        if (Bytes.size() % 2) Bytes += '\0';
        const auto start = static_cast<std::uint32_t>(Bytes.size());
        std::uint32_t value_at = start + 2 + 12 * static_cast<std::uint32_t>(entries.size()) + (next ? 4 : 0);
        std::string values;
        Bytes += U16(static_cast<std::uint16_t>(entries.size()));
        for (const Entry& e : entries) {
            Bytes += U16(e.Tag) + U16(e.Type) + U32(e.Count);
            if (e.Offset) {
                Bytes += U32(*e.Offset);
            } else if (e.Value.size() > 4) {
                Bytes += U32(value_at + static_cast<std::uint32_t>(values.size()));
                values += e.Value;
            } else {
                Bytes += e.Value + std::string(4 - e.Value.size(), '\0');
            }
        }
        if (next) {
            Next_Field = static_cast<std::uint32_t>(Bytes.size());
            Bytes += U32(*next);
        }
        Bytes += values;
        return start;
    }

    void First_Directory(std::uint32_t offset) { Patch_U32(4, offset); }
    void Patch_U32(std::uint32_t at, std::uint32_t value) { Place(at, U32(value)); }
    // Writes bytes at an offset, growing the block with zeros as needed.
    void Place(std::uint32_t at, const std::string& bytes) {
        if (Bytes.size() < at + bytes.size()) Bytes.resize(at + bytes.size(), '\0');
        Bytes.replace(at, bytes.size(), bytes);
    }

    bool Little;
    std::string Bytes;
    std::uint32_t Next_Field = 0; // position of the last directory's next-directory offset
};

} // namespace tiff_writer
