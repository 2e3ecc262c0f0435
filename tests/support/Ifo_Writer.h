// DVD-Video information files of our own: the header sector of a video manager or title set (version, last sector,
// sector pointers, attribute records) and a title program chain table of program chains with their programs and
// cells, each table starting on the sector its pointer names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace trelvox_test {

using Ifo_Bytes = std::vector<std::uint8_t>;

inline void Ifo_Put16(Ifo_Bytes& out, std::size_t at, std::uint32_t value) {
    out[at] = static_cast<std::uint8_t>(value >> 8);
    out[at + 1] = static_cast<std::uint8_t>(value);
}
inline void Ifo_Put32(Ifo_Bytes& out, std::size_t at, std::uint32_t value) {
    Ifo_Put16(out, at, value >> 16);
    Ifo_Put16(out, at + 2, value);
}

// A playback time in BCD: hours, minutes, seconds, frames, rate code (1: 25, 3: 30 frames per second).
struct Ifo_Time {
    std::uint32_t Hours = 0, Minutes = 0, Seconds = 0, Frames = 0, Rate_Code = 1;
    std::uint32_t Bytes() const {
        const auto bcd = [](std::uint32_t v) { return ((v / 10) << 4) | (v % 10); };
        return bcd(Hours) << 24 | bcd(Minutes) << 16 | bcd(Seconds) << 8 | Rate_Code << 6 | bcd(Frames);
    }
};

// 8-byte audio record: coding mode (0 AC-3, 2/3 MPEG, 4 PCM, 6 DTS), resolution, sampling code, channels - 1,
// language, application mode.
struct Ifo_Audio {
    std::uint8_t Coding = 0;
    std::uint8_t Resolution = 0;
    std::uint8_t Sampling = 0;
    std::uint8_t Channels = 1;
    std::string Language = "en";
    std::uint8_t Application = 0;
    std::uint8_t Extension = 0;
    std::uint8_t Application_Byte = 0;
    void Write(Ifo_Bytes& out, std::size_t at) const {
        out[at] = static_cast<std::uint8_t>(Coding << 5 | 1 << 2 | Application);
        out[at + 1] = static_cast<std::uint8_t>(Resolution << 6 | Sampling << 4 | Channels);
        for (std::size_t i = 0; i < 3; ++i)
            out[at + 2 + i] = i < Language.size() ? static_cast<std::uint8_t>(Language[i]) : 0;
        out[at + 5] = Extension;
        out[at + 7] = Application_Byte;
    }
};

// 6-byte sub-picture record.
struct Ifo_Subpicture {
    std::string Language = "fr";
    void Write(Ifo_Bytes& out, std::size_t at) const {
        out[at] = 1; // 2-bit RLE, language type 1
        for (std::size_t i = 0; i < 3; ++i)
            out[at + 2 + i] = i < Language.size() ? static_cast<std::uint8_t>(Language[i]) : 0;
        out[at + 5] = 1;
    }
};

struct Ifo_Cell {
    Ifo_Time Time;
    std::uint32_t First_Sector = 0;
    std::uint32_t Last_Sector = 100;
};

// A program chain: its playback time, the entry cells of its programs, its cells, the audio and sub-picture
// controls (stream number, or -1 when not available).
struct Ifo_Chain {
    Ifo_Time Time;
    std::vector<std::uint8_t> Programs = {1};
    std::vector<Ifo_Cell> Cells;
    std::vector<int> Audio = {0};
    std::vector<int> Subpictures_Wide;
    // An offset of the command table that lies beyond the table (0: no command table).
    std::uint16_t Commands = 0;

    Ifo_Bytes Build() const {
        const std::size_t programs_at = 236, cells_at = programs_at + (Programs.size() + 1) / 2 * 2,
                          positions_at = cells_at + 24 * Cells.size();
        Ifo_Bytes out(positions_at + 4 * Cells.size(), 0);
        out[2] = static_cast<std::uint8_t>(Programs.size());
        out[3] = static_cast<std::uint8_t>(Cells.size());
        Ifo_Put32(out, 4, Time.Bytes());
        for (std::size_t i = 0; i < Audio.size() && i < 8; ++i)
            if (Audio[i] >= 0) out[12 + 2 * i] = static_cast<std::uint8_t>(0x80 | Audio[i]);
        for (std::size_t i = 0; i < Subpictures_Wide.size() && i < 32; ++i)
            if (Subpictures_Wide[i] >= 0) {
                out[28 + 4 * i] = 0x80;
                out[28 + 4 * i + 1] = static_cast<std::uint8_t>(Subpictures_Wide[i]);
            }
        Ifo_Put16(out, 228, Commands);
        Ifo_Put16(out, 230, static_cast<std::uint32_t>(programs_at));
        Ifo_Put16(out, 232, static_cast<std::uint32_t>(cells_at));
        Ifo_Put16(out, 234, static_cast<std::uint32_t>(positions_at));
        for (std::size_t i = 0; i < Programs.size(); ++i)
            out[programs_at + i] = Programs[i];
        for (std::size_t i = 0; i < Cells.size(); ++i) {
            const std::size_t at = cells_at + 24 * i;
            Ifo_Put32(out, at + 4, Cells[i].Time.Bytes());
            Ifo_Put32(out, at + 8, Cells[i].First_Sector);
            Ifo_Put32(out, at + 20, Cells[i].Last_Sector);
            out[positions_at + 4 * i + 1] = 1;
            out[positions_at + 4 * i + 3] = static_cast<std::uint8_t>(i + 1);
        }
        return out;
    }
};

// An information file: "-VTS" (title set) or "-VMG" (video manager), its header records and, for a title set, a
// title program chain table in sector 1.
struct Ifo_File {
    bool Manager = false;
    std::uint16_t Version = 0x0011;
    // Video record (2 bytes): MPEG-2 PAL 4:3 720x576 by default.
    std::uint16_t Video = 0x5000;
    std::vector<Ifo_Audio> Audio = {Ifo_Audio()};
    std::vector<Ifo_Subpicture> Subpictures;
    std::vector<Ifo_Chain> Chains;
    // The last sector of the information part (all ones: unknown); by default the file's last sector.
    std::uint32_t Last_Sector = 0xFFFFFFFE;
    // The sector pointers: by default the chain table's sector 1 (title set) and nothing else.
    std::vector<std::uint32_t> Pointers;
    // Search pointers in front of the chains.
    std::uint32_t Search_Pointers = 1;

    Ifo_Bytes Build() const {
        Ifo_Bytes out(2048, 0);
        const std::string id = Manager ? "DVDVIDEO-VMG" : "DVDVIDEO-VTS";
        for (std::size_t i = 0; i < id.size(); ++i)
            out[i] = static_cast<std::uint8_t>(id[i]);
        Ifo_Put16(out, 32, Version);
        const std::size_t attributes = Manager ? 256 : 512;
        Ifo_Put16(out, attributes, Video);
        Ifo_Put16(out, attributes + 2, static_cast<std::uint32_t>(Audio.size()));
        for (std::size_t i = 0; i < Audio.size() && i < 8; ++i)
            Audio[i].Write(out, attributes + 4 + 8 * i);
        Ifo_Put16(out, attributes + 84, static_cast<std::uint32_t>(Subpictures.size()));
        for (std::size_t i = 0; i < Subpictures.size() && i < 32; ++i)
            Subpictures[i].Write(out, attributes + 86 + 6 * i);

        if (!Manager && !Chains.empty()) {
            Ifo_Bytes table(8 + 8 * Search_Pointers, 0);
            Ifo_Put16(table, 0, static_cast<std::uint32_t>(Chains.size()));
            Ifo_Put32(table, 12, static_cast<std::uint32_t>(table.size()));
            for (const Ifo_Chain& chain : Chains) {
                const Ifo_Bytes bytes = chain.Build();
                table.insert(table.end(), bytes.begin(), bytes.end());
            }
            Ifo_Put32(table, 4, static_cast<std::uint32_t>(table.size() - 1));
            table.resize((table.size() + 2047) / 2048 * 2048, 0);
            out.insert(out.end(), table.begin(), table.end());
        }
        const std::vector<std::uint32_t> pointers =
            !Pointers.empty() ? Pointers : std::vector<std::uint32_t>{0, Chains.empty() ? 0u : 1u};
        for (std::size_t i = 0; i < pointers.size(); ++i)
            Ifo_Put32(out, (Manager ? 196 : 200) + 4 * i, pointers[i]);
        Ifo_Put32(out, 28, Last_Sector == 0xFFFFFFFE ? static_cast<std::uint32_t>(out.size() / 2048 - 1) : Last_Sector);
        return out;
    }
};

} // namespace trelvox_test
