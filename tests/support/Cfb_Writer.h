// Compound-file writer of our own for the AAF tests: the 512-byte header with the AAF class id, FAT, DIFAT and
// MiniFAT sectors, a directory (a root entry and one entry per stream), the mini stream and regular streams, and
// AAF property sets with "NetworkLocator" values. Faults on request: a header FAT count of any value, directory,
// root mini-stream and DIFAT chains that loop, filler sectors that push the streams far into the file (written
// sparse), bad sector shifts.
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace trelvox_test {

class Cfb_Writer {
public:
    static constexpr std::uint32_t Free = 0xFFFFFFFF;
    static constexpr std::uint32_t End_Of_Chain = 0xFFFFFFFE;
    static constexpr std::uint32_t Fat_Marker = 0xFFFFFFFD;
    static constexpr std::uint32_t Difat_Marker = 0xFFFFFFFC;

    struct Stream {
        std::u16string Name;
        std::string Data;
        std::uint64_t Declared_Size = ~std::uint64_t(0); // all ones: the data's size
    };

    // A property set: a head ("0x204C" and the count), the index of (key, flags, size), then the values.
    static std::string Property_Set(const std::vector<std::pair<std::uint16_t, std::string>>& properties) {
        std::string set;
        Put16(set, 0x204C);
        Put16(set, static_cast<std::uint16_t>(properties.size()));
        for (const auto& [key, value] : properties) {
            Put16(set, key);
            Put16(set, 0);
            Put16(set, static_cast<std::uint16_t>(value.size()));
        }
        for (const auto& property : properties)
            set += property.second;
        return set;
    }
    // A "NetworkLocator" value: the text as UTF-16LE.
    static std::pair<std::uint16_t, std::string> Locator(const std::string& text) {
        std::string value;
        for (const char c : text)
            Put16(value, static_cast<std::uint8_t>(c));
        return {0x4001, value};
    }

    std::uint16_t Sector_Shift = 9;
    std::uint16_t Mini_Sector_Shift = 6;
    std::uint32_t Mini_Cutoff = 4096;
    std::vector<Stream> Streams;
    // Free sectors between the directory and the stream data (the streams then lie far into the file), or after
    // the streams (a large file whose streams are at its start).
    std::uint64_t Filler_Sectors = 0;
    bool Filler_At_End = false;
    // Header "csectFat" in place of the real count (the header lists the real sectors, then free ones).
    std::int64_t Csect_Fat_Override = -1;
    bool Directory_Loop = false;  // the last directory sector chains back to the first
    bool Root_Chain_Loop = false; // the mini stream's last sector chains back to its first
    bool Difat_Loop = false;      // the last DIFAT sector names the first as the next
    bool Directory_First = false; // a stream entry before the root entry
    std::uint64_t Directory_Sectors_Minimum = 1;

    // The file as pieces (offset, bytes); the gaps are zeros (sparse when written to a file).
    std::vector<std::pair<std::uint64_t, std::string>> Pieces() const {
        const std::uint64_t sector = std::uint64_t(1) << Sector_Shift;
        const std::uint64_t mini = std::uint64_t(1) << Mini_Sector_Shift;
        const std::uint64_t per_sector = sector / 4;

        // Mini streams and their mini sectors.
        std::string mini_data;
        std::vector<std::uint32_t> mini_fat;
        std::vector<std::uint32_t> starts(Streams.size(), End_Of_Chain);
        for (std::size_t i = 0; i < Streams.size(); ++i) {
            const Stream& s = Streams[i];
            if (Size_Of(s) >= Mini_Cutoff || s.Data.empty()) continue;
            const std::uint64_t count = (s.Data.size() + mini - 1) / mini;
            starts[i] = static_cast<std::uint32_t>(mini_fat.size());
            for (std::uint64_t k = 0; k < count; ++k)
                mini_fat.push_back(k + 1 < count ? static_cast<std::uint32_t>(mini_fat.size() + 1) : End_Of_Chain);
            std::string padded = s.Data;
            padded.resize(count * mini, '\0');
            mini_data += padded;
        }
        const std::uint64_t minifat_sectors = (mini_fat.size() * 4 + sector - 1) / sector;
        const std::uint64_t entries = Streams.size() + 1;
        const std::uint64_t directory_sectors =
            std::max<std::uint64_t>(Directory_Sectors_Minimum, (entries * 128 + sector - 1) / sector);
        const std::uint64_t ministream_sectors = (mini_data.size() + sector - 1) / sector;
        std::uint64_t regular_sectors = 0;
        for (const Stream& s : Streams)
            if (Size_Of(s) >= Mini_Cutoff) regular_sectors += (s.Data.size() + sector - 1) / sector;
        const std::uint64_t fixed =
            minifat_sectors + directory_sectors + Filler_Sectors + ministream_sectors + regular_sectors;
        std::uint64_t fat_sectors = 1, difat_sectors = 0;
        for (int round = 0; round < 8; ++round) {
            const std::uint64_t total = fixed + fat_sectors + difat_sectors;
            fat_sectors = (total + per_sector - 1) / per_sector;
            difat_sectors = fat_sectors > 109 ? (fat_sectors - 109 + per_sector - 2) / (per_sector - 1) : 0;
        }

        // Sector numbers: FAT, DIFAT, MiniFAT, directory, filler, mini stream, regular streams.
        const std::uint64_t first_difat = fat_sectors;
        const std::uint64_t first_minifat = first_difat + difat_sectors;
        const std::uint64_t first_directory = first_minifat + minifat_sectors;
        const std::uint64_t first_ministream =
            first_directory + directory_sectors + (Filler_At_End ? 0 : Filler_Sectors);
        const std::uint64_t first_regular = first_ministream + ministream_sectors;
        std::vector<std::uint32_t> fat(fat_sectors * per_sector, Free);
        for (std::uint64_t k = 0; k < fat_sectors; ++k)
            fat[k] = Fat_Marker;
        for (std::uint64_t k = 0; k < difat_sectors; ++k)
            fat[first_difat + k] = Difat_Marker;
        const auto chain = [&fat](std::uint64_t first, std::uint64_t count) {
            for (std::uint64_t k = 0; k < count; ++k)
                fat[first + k] = k + 1 < count ? static_cast<std::uint32_t>(first + k + 1) : End_Of_Chain;
        };
        chain(first_minifat, minifat_sectors);
        chain(first_directory, directory_sectors);
        if (Directory_Loop) fat[first_directory + directory_sectors - 1] = static_cast<std::uint32_t>(first_directory);
        chain(first_ministream, ministream_sectors);
        if (Root_Chain_Loop && ministream_sectors)
            fat[first_ministream + ministream_sectors - 1] = static_cast<std::uint32_t>(first_ministream);
        std::uint64_t next_regular = first_regular;
        for (std::size_t i = 0; i < Streams.size(); ++i) {
            const Stream& s = Streams[i];
            if (Size_Of(s) < Mini_Cutoff) continue;
            const std::uint64_t count = (s.Data.size() + sector - 1) / sector;
            if (count == 0) continue;
            starts[i] = static_cast<std::uint32_t>(next_regular);
            chain(next_regular, count);
            next_regular += count;
        }

        std::vector<std::pair<std::uint64_t, std::string>> pieces;
        const auto at = [sector](std::uint64_t n) { return (n + 1) * sector; };

        // Header.
        std::string header;
        header += std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
        header += std::string("\x41\x41\x46\x42\x0D\x00\x4F\x4D\x06\x0E\x2B\x34\x01\x01\x01\xFF", 16);
        Put16(header, 0x3E);
        Put16(header, 3);
        Put16(header, 0xFFFE);
        Put16(header, Sector_Shift);
        Put16(header, Mini_Sector_Shift);
        Put16(header, 0);
        Put32(header, 0);
        Put32(header, Sector_Shift == 12 ? static_cast<std::uint32_t>(directory_sectors) : 0);
        Put32(header, Csect_Fat_Override >= 0 ? static_cast<std::uint32_t>(Csect_Fat_Override)
                                              : static_cast<std::uint32_t>(fat_sectors));
        Put32(header, static_cast<std::uint32_t>(first_directory));
        Put32(header, 0);
        Put32(header, Mini_Cutoff);
        Put32(header, minifat_sectors ? static_cast<std::uint32_t>(first_minifat) : End_Of_Chain);
        Put32(header, static_cast<std::uint32_t>(minifat_sectors));
        Put32(header, difat_sectors ? static_cast<std::uint32_t>(first_difat) : End_Of_Chain);
        Put32(header, static_cast<std::uint32_t>(difat_sectors));
        for (std::uint64_t k = 0; k < 109; ++k)
            Put32(header, k < fat_sectors ? static_cast<std::uint32_t>(k) : Free);
        pieces.emplace_back(0, header);

        // FAT and DIFAT.
        std::string fat_bytes;
        for (const std::uint32_t value : fat)
            Put32(fat_bytes, value);
        pieces.emplace_back(at(0), fat_bytes);
        std::string difat_bytes;
        std::uint64_t listed = 109;
        for (std::uint64_t d = 0; d < difat_sectors; ++d) {
            for (std::uint64_t k = 0; k + 1 < per_sector; ++k, ++listed)
                Put32(difat_bytes, listed < fat_sectors ? static_cast<std::uint32_t>(listed) : Free);
            const bool last = d + 1 == difat_sectors;
            Put32(difat_bytes, !last ? static_cast<std::uint32_t>(first_difat + d + 1)
                                     : (Difat_Loop ? static_cast<std::uint32_t>(first_difat) : End_Of_Chain));
        }
        if (!difat_bytes.empty()) pieces.emplace_back(at(first_difat), difat_bytes);

        // MiniFAT.
        std::string minifat_bytes;
        for (const std::uint32_t value : mini_fat)
            Put32(minifat_bytes, value);
        minifat_bytes.resize(minifat_sectors * sector, '\xFF');
        if (!minifat_bytes.empty()) pieces.emplace_back(at(first_minifat), minifat_bytes);

        // Directory: the root entry, then one entry per stream (or the other way round).
        std::string root =
            Entry(u"Root Entry", 5, ministream_sectors ? static_cast<std::uint32_t>(first_ministream) : End_Of_Chain,
                  mini_data.size());
        std::string streams;
        for (std::size_t i = 0; i < Streams.size(); ++i)
            streams += Entry(Streams[i].Name, 2, starts[i], Size_Of(Streams[i]));
        std::string directory = Directory_First ? streams + root : root + streams;
        directory.resize(directory_sectors * sector, '\0');
        pieces.emplace_back(at(first_directory), directory);

        // A file that ends in free sectors ends with its last sector written.
        if (Filler_At_End && Filler_Sectors)
            pieces.emplace_back(at(first_regular + regular_sectors + Filler_Sectors - 1), std::string(sector, '\0'));
        // The mini stream and the regular streams.
        if (!mini_data.empty()) pieces.emplace_back(at(first_ministream), mini_data);
        for (std::size_t i = 0; i < Streams.size(); ++i)
            if (Size_Of(Streams[i]) >= Mini_Cutoff && !Streams[i].Data.empty()) {
                std::string data = Streams[i].Data;
                data.resize((data.size() + sector - 1) / sector * sector, '\0');
                pieces.emplace_back(at(starts[i]), data);
            }
        return pieces;
    }

    // The file as bytes (for files that are small enough).
    std::string Bytes() const {
        std::string file;
        for (const auto& [offset, bytes] : Pieces()) {
            if (file.size() < offset + bytes.size()) file.resize(offset + bytes.size(), '\0');
            file.replace(offset, bytes.size(), bytes);
        }
        return file;
    }

    // The file on disk, its gaps left as holes.
    void Write(const std::string& path) const {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        for (const auto& [offset, bytes] : Pieces()) {
            file.seekp(static_cast<std::streamoff>(offset));
            file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
    }

private:
    std::uint64_t Size_Of(const Stream& s) const {
        return s.Declared_Size == ~std::uint64_t(0) ? s.Data.size() : s.Declared_Size;
    }

    std::string Entry(const std::u16string& name, std::uint8_t type, std::uint32_t start, std::uint64_t size) const {
        std::string entry;
        for (std::size_t k = 0; k < 32; ++k)
            Put16(entry, k < name.size() ? name[k] : 0);
        Put16(entry, static_cast<std::uint16_t>(2 * (std::min<std::size_t>(name.size(), 31) + 1)));
        entry += static_cast<char>(type);
        entry += '\1';
        Put32(entry, Free);
        Put32(entry, Free);
        Put32(entry, Free);
        entry.append(16, '\0');
        Put32(entry, 0);
        Put64(entry, 0);
        Put64(entry, 0);
        Put32(entry, start);
        if (Sector_Shift > 9) {
            Put64(entry, size);
        } else {
            Put32(entry, static_cast<std::uint32_t>(size));
            Put32(entry, 0);
        }
        return entry;
    }

    static void Put16(std::string& out, std::uint16_t value) {
        out += static_cast<char>(value & 0xFF);
        out += static_cast<char>(value >> 8);
    }
    static void Put32(std::string& out, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    static void Put64(std::string& out, std::uint64_t value) {
        for (int i = 0; i < 8; ++i)
            out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
};

} // namespace trelvox_test
