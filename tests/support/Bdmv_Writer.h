// Blu-ray structure files of our own: the common header (type indicator, version, section addresses) around
// sections, and the contents of playlist sections (play items with their stream number tables, sub-paths, marks,
// extension data with sub-path extensions), clip information sections (ProgramInfo, extension data), index sections
// (index objects, the AVCHD index extension) and movie objects.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace trelvox_test {

using Bdmv_Bytes = std::vector<std::uint8_t>;

inline void Bdmv_Put8(Bdmv_Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
}
inline void Bdmv_Put16(Bdmv_Bytes& out, std::uint32_t value) {
    Bdmv_Put8(out, value >> 8);
    Bdmv_Put8(out, value);
}
inline void Bdmv_Put32(Bdmv_Bytes& out, std::uint32_t value) {
    Bdmv_Put16(out, value >> 16);
    Bdmv_Put16(out, value);
}
// Text of a fixed size, cut or padded with zero bytes.
inline void Bdmv_Put_Text(Bdmv_Bytes& out, const std::string& text, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
        out.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
}
inline void Bdmv_Append(Bdmv_Bytes& out, const Bdmv_Bytes& more) {
    out.insert(out.end(), more.begin(), more.end());
}

// A structure file: sections (index, content after the length field) placed after the 40-byte header in the order
// given, their addresses in the header; Addresses overrides the address of an index (0 for an absent section).
struct Bdmv_File {
    std::string Type = "MPLS";
    std::string Version = "0200";
    std::vector<std::pair<int, Bdmv_Bytes>> Sections;
    std::map<int, std::uint32_t> Addresses;
    // A section's declared length differs from its content.
    std::map<int, std::uint32_t> Lengths;

    Bdmv_Bytes Build() const {
        Bdmv_Bytes out;
        Bdmv_Put_Text(out, Type, 4);
        Bdmv_Put_Text(out, Version, 4);
        std::map<int, std::uint32_t> addresses;
        std::uint32_t position = 40;
        for (const auto& [index, content] : Sections) {
            addresses[index] = position;
            position += 4 + static_cast<std::uint32_t>(content.size());
        }
        for (const auto& [index, address] : Addresses)
            addresses[index] = address;
        for (int index = 1; index <= 8; ++index)
            Bdmv_Put32(out, addresses.contains(index) ? addresses[index] : 0);
        for (const auto& [index, content] : Sections) {
            const auto length = Lengths.find(index);
            Bdmv_Put32(out, length != Lengths.end() ? length->second : static_cast<std::uint32_t>(content.size()));
            Bdmv_Append(out, content);
        }
        return out;
    }
};

// One entry of a play item's stream number table: its PID, coding type, coded attributes and language. Entries are
// padded to the 16 bytes the table's reader needs.
struct Bdmv_Stn_Entry {
    std::uint16_t Pid = 0x1011;
    std::uint8_t Coding_Type = 0x1B;
    Bdmv_Bytes Attributes = {0x63};
    std::string Language = "eng";
};

struct Bdmv_Play_Item {
    std::string Clip = "00001";
    std::uint32_t In = 0;
    std::uint32_t Out = 90000;
    std::vector<Bdmv_Stn_Entry> Entries;
    // Declared length of the stream number table (its content size when 0).
    std::uint16_t Stn_Length = 0;
};

struct Bdmv_Sub_Play_Item {
    std::string Clip = "00002";
    std::uint32_t In = 0;
    std::uint32_t Out = 90000;
};

struct Bdmv_Sub_Path {
    std::uint8_t Type = 8;
    std::vector<Bdmv_Sub_Play_Item> Items;
};

inline Bdmv_Bytes Bdmv_Sub_Play_Item_Bytes(const Bdmv_Sub_Play_Item& item) {
    Bdmv_Bytes body;
    Bdmv_Put_Text(body, item.Clip, 5);
    Bdmv_Put_Text(body, "M2TS", 4);
    Bdmv_Put32(body, 0);
    Bdmv_Put8(body, 0);
    Bdmv_Put32(body, item.In);
    Bdmv_Put32(body, item.Out);
    Bdmv_Put16(body, 0);
    Bdmv_Put32(body, 0);
    Bdmv_Bytes out;
    Bdmv_Put16(out, static_cast<std::uint32_t>(body.size()));
    Bdmv_Append(out, body);
    return out;
}

inline Bdmv_Bytes Bdmv_Stn_Bytes(const Bdmv_Play_Item& item) {
    Bdmv_Bytes table;
    Bdmv_Put16(table, 0);
    for (int i = 0; i < 7 + 5; ++i)
        Bdmv_Put8(table, 0);
    for (const Bdmv_Stn_Entry& entry : item.Entries) {
        Bdmv_Put8(table, 9);
        Bdmv_Put8(table, 1);
        Bdmv_Put16(table, entry.Pid);
        Bdmv_Put16(table, 0);
        Bdmv_Put16(table, 0);
        Bdmv_Put16(table, 0);
        Bdmv_Bytes attributes;
        Bdmv_Put8(attributes, entry.Coding_Type);
        Bdmv_Append(attributes, entry.Attributes);
        Bdmv_Put_Text(attributes, entry.Language, 3);
        while (attributes.size() < 5)
            attributes.push_back(0);
        Bdmv_Put8(table, static_cast<std::uint32_t>(attributes.size()));
        Bdmv_Append(table, attributes);
    }
    Bdmv_Bytes out;
    Bdmv_Put16(out, item.Stn_Length ? item.Stn_Length : static_cast<std::uint32_t>(table.size()));
    Bdmv_Append(out, table);
    return out;
}

// The PlayList section's content.
inline Bdmv_Bytes Bdmv_PlayList(const std::vector<Bdmv_Play_Item>& items, const std::vector<Bdmv_Sub_Path>& paths = {},
                                std::uint16_t declared_items = 0xFFFF) {
    Bdmv_Bytes out;
    Bdmv_Put16(out, 0);
    Bdmv_Put16(out, declared_items != 0xFFFF ? declared_items : static_cast<std::uint32_t>(items.size()));
    Bdmv_Put16(out, static_cast<std::uint32_t>(paths.size()));
    for (const Bdmv_Play_Item& item : items) {
        Bdmv_Bytes body;
        Bdmv_Put_Text(body, item.Clip, 5);
        Bdmv_Put_Text(body, "M2TS", 4);
        Bdmv_Put16(body, 0);
        Bdmv_Put8(body, 0);
        Bdmv_Put32(body, item.In);
        Bdmv_Put32(body, item.Out);
        Bdmv_Put32(body, 0);
        Bdmv_Put32(body, 0);
        Bdmv_Put32(body, 0);
        Bdmv_Append(body, Bdmv_Stn_Bytes(item));
        Bdmv_Put16(out, static_cast<std::uint32_t>(body.size()));
        Bdmv_Append(out, body);
    }
    for (const Bdmv_Sub_Path& path : paths) {
        Bdmv_Bytes body;
        Bdmv_Put8(body, 0);
        Bdmv_Put8(body, path.Type);
        Bdmv_Put16(body, 0);
        Bdmv_Put16(body, static_cast<std::uint32_t>(path.Items.size()));
        for (const Bdmv_Sub_Play_Item& item : path.Items)
            Bdmv_Append(body, Bdmv_Sub_Play_Item_Bytes(item));
        Bdmv_Put32(out, static_cast<std::uint32_t>(body.size()));
        Bdmv_Append(out, body);
    }
    return out;
}

struct Bdmv_Mark {
    std::uint8_t Type = 1;
    std::uint16_t Play_Item = 0;
    std::uint32_t Time = 0;
};

// The PlayListMarks section's content.
inline Bdmv_Bytes Bdmv_Marks(const std::vector<Bdmv_Mark>& marks, std::uint16_t declared = 0xFFFF) {
    Bdmv_Bytes out;
    Bdmv_Put16(out, declared != 0xFFFF ? declared : static_cast<std::uint32_t>(marks.size()));
    for (const Bdmv_Mark& mark : marks) {
        Bdmv_Put8(out, 0);
        Bdmv_Put8(out, mark.Type);
        Bdmv_Put16(out, mark.Play_Item);
        Bdmv_Put32(out, mark.Time);
        Bdmv_Put16(out, 0);
        Bdmv_Put32(out, 0);
    }
    return out;
}

// An extension data section's content: the entry table, then the blocks (each at the start its entry gives,
// counted from the section's length field). Clip blocks begin with a length field of their own.
struct Bdmv_Extension_Block {
    std::uint16_t Id1 = 2;
    std::uint16_t Id2 = 2;
    Bdmv_Bytes Content;
};

inline Bdmv_Bytes Bdmv_Extension_Data(const std::vector<Bdmv_Extension_Block>& blocks, bool with_length) {
    Bdmv_Bytes out;
    Bdmv_Put32(out, 0);
    Bdmv_Put8(out, 0);
    Bdmv_Put16(out, 0);
    Bdmv_Put8(out, static_cast<std::uint32_t>(blocks.size()));
    // From the length field: 4 bytes of it, 8 of the head, 12 per entry.
    std::uint32_t start = 4 + 8 + 12 * static_cast<std::uint32_t>(blocks.size());
    Bdmv_Bytes data;
    for (const Bdmv_Extension_Block& block : blocks) {
        Bdmv_Bytes bytes;
        if (with_length) Bdmv_Put32(bytes, static_cast<std::uint32_t>(block.Content.size()));
        Bdmv_Append(bytes, block.Content);
        Bdmv_Put16(out, block.Id1);
        Bdmv_Put16(out, block.Id2);
        Bdmv_Put32(out, start);
        Bdmv_Put32(out, static_cast<std::uint32_t>(bytes.size()));
        start += static_cast<std::uint32_t>(bytes.size());
        Bdmv_Append(data, bytes);
    }
    Bdmv_Append(out, data);
    return out;
}

// A sub-path entries block (extension 2, 2) of sub-paths of type 8.
inline Bdmv_Bytes Bdmv_Sub_Path_Extensions(const std::vector<std::vector<Bdmv_Sub_Play_Item>>& extensions) {
    Bdmv_Bytes body;
    Bdmv_Put16(body, static_cast<std::uint32_t>(extensions.size()));
    for (const auto& items : extensions) {
        Bdmv_Bytes extension;
        Bdmv_Put8(extension, 0);
        Bdmv_Put8(extension, 8);
        Bdmv_Put8(extension, 0);
        Bdmv_Put16(extension, 0);
        Bdmv_Put8(extension, static_cast<std::uint32_t>(items.size()));
        for (const Bdmv_Sub_Play_Item& item : items)
            Bdmv_Append(extension, Bdmv_Sub_Play_Item_Bytes(item));
        Bdmv_Put32(body, static_cast<std::uint32_t>(extension.size()));
        Bdmv_Append(body, extension);
    }
    Bdmv_Bytes out;
    Bdmv_Put32(out, static_cast<std::uint32_t>(body.size()));
    Bdmv_Append(out, body);
    return out;
}

// One stream of a clip's ProgramInfo: PID, coding type and coded attributes.
struct Bdmv_Clip_Stream {
    std::uint16_t Pid = 0x1011;
    std::uint8_t Coding_Type = 0x1B;
    Bdmv_Bytes Attributes = {0x63, 0x30};
};

inline Bdmv_Bytes Bdmv_Program_Info(const std::vector<Bdmv_Clip_Stream>& streams) {
    Bdmv_Bytes out;
    Bdmv_Put8(out, 0);
    Bdmv_Put8(out, 1);
    Bdmv_Put32(out, 0);
    Bdmv_Put16(out, 0x100);
    Bdmv_Put8(out, static_cast<std::uint32_t>(streams.size()));
    Bdmv_Put8(out, 0);
    for (const Bdmv_Clip_Stream& stream : streams) {
        Bdmv_Put16(out, stream.Pid);
        Bdmv_Bytes info;
        Bdmv_Put8(info, stream.Coding_Type);
        Bdmv_Append(info, stream.Attributes);
        Bdmv_Put8(out, static_cast<std::uint32_t>(info.size()));
        Bdmv_Append(out, info);
    }
    return out;
}

// Audio attributes of a clip entry: channel layout and sampling rate codes, then the language.
inline Bdmv_Bytes Bdmv_Clip_Audio(std::uint8_t layout, std::uint8_t rate, const std::string& language) {
    Bdmv_Bytes out = {static_cast<std::uint8_t>(layout << 4 | rate)};
    Bdmv_Put_Text(out, language, 3);
    return out;
}

// A clip information file of one ProgramInfo section.
inline Bdmv_Bytes Bdmv_Clip_File(const std::vector<Bdmv_Clip_Stream>& streams) {
    Bdmv_File file;
    file.Type = "HDMV";
    file.Sections = {{0, Bdmv_Bytes(8, 0)}, {2, Bdmv_Program_Info(streams)}};
    return file.Build();
}

// A playlist file of a PlayList section and, when given, marks.
inline Bdmv_Bytes Bdmv_Playlist_File(const std::vector<Bdmv_Play_Item>& items,
                                     const std::vector<Bdmv_Sub_Path>& paths = {}) {
    Bdmv_File file;
    file.Sections = {{0, Bdmv_Bytes(16, 0)}, {1, Bdmv_PlayList(items, paths)}};
    return file.Build();
}

// A 12-byte index object: object type (1 HDMV, 2 BD-J; title search 0), playback type, reference.
inline Bdmv_Bytes Bdmv_Index_Object(std::uint8_t type, std::uint8_t playback_type, const std::string& reference) {
    Bdmv_Bytes out;
    Bdmv_Put32(out, std::uint32_t(type) << 30);
    Bdmv_Put16(out, std::uint32_t(playback_type) << 14);
    if (type == 2) {
        Bdmv_Put_Text(out, reference, 5);
        Bdmv_Put8(out, 0);
    } else {
        Bdmv_Put16(out, static_cast<std::uint32_t>(std::stoul(reference.empty() ? "0" : reference)));
        Bdmv_Put32(out, 0);
    }
    return out;
}

// An AVCHD index extension block ("IDEX") with a table of playlists and a maker's private data.
inline Bdmv_Bytes Bdmv_Index_Extension(const std::string& name) {
    Bdmv_Bytes out;
    Bdmv_Put_Text(out, "IDEX", 4);
    Bdmv_Put32(out, 0);
    const std::uint32_t head = 40, app_info = 310, additional = 4 + 4;
    Bdmv_Put32(out, head + app_info + additional);     // table of playlists
    Bdmv_Put32(out, head + app_info + additional + 8); // maker's private data
    Bdmv_Put_Text(out, "", 24);
    Bdmv_Put32(out, 306);
    Bdmv_Put_Text(out, "", 2 + 2 + 32 + 2 + 2 + 1 + 7 + 1 + 1);
    Bdmv_Put8(out, static_cast<std::uint32_t>(name.size()));
    Bdmv_Put_Text(out, name, 255);
    Bdmv_Put32(out, 4);
    Bdmv_Put32(out, 0);
    Bdmv_Put32(out, 4); // table of playlists: 4 bytes
    Bdmv_Put32(out, 0);
    Bdmv_Put32(out, 4 + 24 + 1 + 12); // maker's private data
    Bdmv_Put32(out, 0);
    Bdmv_Put_Text(out, "", 24);
    Bdmv_Put8(out, 1);
    Bdmv_Put_Text(out, "", 12);
    return out;
}

} // namespace trelvox_test
