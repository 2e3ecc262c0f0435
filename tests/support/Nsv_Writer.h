// Writer of small NSV files for the tests: the "NSVf" file header with metadata and a table of contents, "NSVs"
// and EF BE frames, and the StarDiva time-line block that a 614400-byte file header carries in its second half.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace trelvox_test {

inline std::string Nsv_Le(std::uint64_t value, int bytes) {
    std::string out;
    for (int k = 0; k < bytes; ++k)
        out += static_cast<char>((value >> (8 * k)) & 0xFF);
    return out;
}

inline std::string Nsv_Be(std::uint64_t value, int bytes) {
    std::string out;
    for (int k = bytes - 1; k >= 0; --k)
        out += static_cast<char>((value >> (8 * k)) & 0xFF);
    return out;
}

struct Nsv_Header {
    std::string Metadata;
    std::vector<std::uint32_t> Toc;
    std::uint32_t Toc_Alloc = 0;   // 0: the entries in use
    std::uint32_t Header_Size = 0; // 0: what the header holds
    std::uint32_t File_Size = 0;   // 0: the header size plus Body_Size
    std::uint32_t Body_Size = 0;   // the bytes that follow the header
    std::uint32_t Duration_Ms = 0;
    std::string Tail; // bytes after the table of contents, inside the header
};

inline std::string Nsv_File_Header(const Nsv_Header& h) {
    const std::uint32_t toc_alloc = h.Toc_Alloc ? h.Toc_Alloc : static_cast<std::uint32_t>(h.Toc.size());
    std::string body = h.Metadata;
    for (const std::uint32_t offset : h.Toc)
        body += Nsv_Le(offset, 4);
    body += std::string(4 * (toc_alloc - h.Toc.size()), '\0');
    body += h.Tail;
    const std::uint32_t header_size = h.Header_Size ? h.Header_Size : static_cast<std::uint32_t>(28 + body.size());
    // A header larger than 16 MiB is left short: the tests hold only its start.
    if (body.size() + 28 < header_size && header_size <= 0x1000000) body.resize(header_size - 28, '\0');
    const std::uint32_t file_size = h.File_Size ? h.File_Size : header_size + h.Body_Size;
    return "NSVf" + Nsv_Le(header_size, 4) + Nsv_Le(file_size, 4) + Nsv_Le(h.Duration_Ms, 4) +
           Nsv_Le(h.Metadata.size(), 4) + Nsv_Le(toc_alloc, 4) + Nsv_Le(h.Toc.size(), 4) + body;
}

struct Nsv_Aux {
    std::string Type; // four characters
    std::string Data;
    std::uint16_t Declared = 0xFFFF; // 0xFFFF: the data's size
};

// The length word, the audio length, the auxiliary chunk headers and their data, the video block and the audio
// block.
inline std::string Nsv_Frame_Body(const std::string& video, const std::string& audio,
                                  const std::vector<Nsv_Aux>& aux = {}, std::uint32_t declared_aux_plus_video = 0) {
    std::string chunks;
    for (const Nsv_Aux& chunk : aux)
        chunks += Nsv_Le(chunk.Declared == 0xFFFF ? chunk.Data.size() : chunk.Declared, 2) + chunk.Type;
    for (const Nsv_Aux& chunk : aux)
        chunks += chunk.Data;
    const std::uint32_t length =
        declared_aux_plus_video ? declared_aux_plus_video : static_cast<std::uint32_t>(chunks.size() + video.size());
    return Nsv_Le(length << 4 | static_cast<std::uint32_t>(aux.size()), 3) + Nsv_Le(audio.size(), 2) + chunks + video +
           audio;
}

inline std::string Nsv_Sync_Frame(const char* vidfmt, const char* audfmt, std::uint16_t width, std::uint16_t height,
                                  std::uint8_t framerate_idx, std::uint16_t syncoffs, const std::string& video,
                                  const std::string& audio) {
    return std::string("NSVs") + vidfmt + audfmt + Nsv_Le(width, 2) + Nsv_Le(height, 2) +
           static_cast<char>(framerate_idx) + Nsv_Le(syncoffs, 2) + Nsv_Frame_Body(video, audio);
}

inline std::string Nsv_NoSync_Frame(const std::string& video, const std::string& audio) {
    return "\xEF\xBE" + Nsv_Frame_Body(video, audio);
}

// One line of a StarDiva time line: its time text, offset in milliseconds, kind (1, 2, 12 agenda; 13 sequence
// mark; 3 speaker) and text.
struct Star_Diva_Line {
    std::string Time;
    std::int32_t Offset = 0;
    std::uint8_t Kind = 1;
    std::string Text;
};

struct Star_Diva_Block {
    std::vector<Star_Diva_Line> Lines;
    int Offset_Width = 4; // 2 or 4 bytes
    bool Compact = false; // no offsets, 53-byte stats with 0x91 0xB1
    std::uint32_t Signature = 0x4A4C1A00;
    std::string Meeting, Commission, Room, Begin, End, File_Name;
};

inline std::string Nsv_Nibbles(const std::vector<std::uint8_t>& values) {
    std::string out;
    for (std::size_t k = 0; k < values.size(); k += 2)
        out += static_cast<char>(values[k] | (k + 1 < values.size() ? values[k + 1] << 4 : 0));
    return out;
}

// The 307200-byte block. Speaker lines get a column of one byte per line before their texts.
inline std::string Star_Diva(const Star_Diva_Block& b) {
    std::string out = Nsv_Be(b.Signature, 4) + std::string(4, '\0');
    std::vector<std::uint8_t> nines, kinds;
    for (const Star_Diva_Line& line : b.Lines) {
        out += line.Time + '\0';
        nines.push_back(9);
        kinds.push_back(line.Kind);
    }
    out += Nsv_Nibbles(nines);
    if (b.Compact) out += std::string(5, '\0');
    if (!b.Compact)
        for (const Star_Diva_Line& line : b.Lines)
            out += Nsv_Le(static_cast<std::uint32_t>(line.Offset), b.Offset_Width);
    out += Nsv_Nibbles(kinds);
    if (b.Compact) out += std::string(5, '\0');
    bool speakers = false;
    for (const Star_Diva_Line& line : b.Lines) {
        if (line.Kind == 3)
            speakers = true;
        else
            out += line.Text + '\0';
    }
    if (speakers) {
        out += std::string(b.Lines.size(), '\x01');
        for (const Star_Diva_Line& line : b.Lines)
            if (line.Kind == 3) out += line.Text + '\0';
    }
    const std::uint32_t stats = static_cast<std::uint32_t>(out.size());
    const bool long_stats = !b.Compact && b.Offset_Width == 4;
    out += "\x80\xB0";
    out += "metadata[time:S,offset:I,typ:I,data:S,speaker:S]";
    out += b.Compact ? std::string("\x81\x91\xB1", 3) : std::string("\x81\x00\x00", 3);
    if (long_stats) out += '\0';
    const std::uint32_t footer = static_cast<std::uint32_t>(out.size());
    out += Nsv_Be(0x80000000u, 4) + Nsv_Be(footer, 4) + Nsv_Be(0x80000000u | (footer - stats), 4) + Nsv_Be(stats, 4);
    out.replace(4, 4, Nsv_Be(out.size(), 4));
    out.resize(306176, '\0');
    const auto field = [&out](const std::string& text, std::size_t size) {
        std::string f = text.substr(0, size);
        f.resize(size, '\0');
        out += f;
    };
    field(b.Meeting, 81);
    field(b.Commission, 81);
    field(b.Room, 81);
    out += std::string(12, '\0');
    field(b.Begin, 19);
    out += std::string(6, '\0');
    field(b.End, 19);
    out += std::string(5, '\0');
    out += std::string(16, '\0');
    field(b.File_Name, 256);
    out.resize(307200, '\0');
    return out;
}

// A 614400-byte file header whose second half is the block.
inline std::string Nsv_Star_Diva_Header(const std::string& block, std::uint32_t body_size) {
    Nsv_Header h;
    h.Header_Size = 614400;
    h.Body_Size = body_size;
    std::string header = Nsv_File_Header(h);
    header.replace(307200, block.size(), block);
    return header;
}

} // namespace trelvox_test
