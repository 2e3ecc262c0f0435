// Audio tags written in memory for the tag parser tests: ID3v2 frames and tags of versions 2.2 to 2.4, Vorbis
// comment blocks, ID3v1 buffers (128 bytes, and 355 with a "TAG+" block), APE items and tags, Lyrics3 blocks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tag_writer {

inline std::string Be32(std::uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

inline std::string Le32(std::uint32_t value) {
    return {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
            static_cast<char>(value >> 24)};
}

// A 28-bit size as four 7-bit groups.
inline std::string Sync_Safe(std::uint32_t value) {
    return {static_cast<char>(value >> 21 & 0x7F), static_cast<char>(value >> 14 & 0x7F),
            static_cast<char>(value >> 7 & 0x7F), static_cast<char>(value & 0x7F)};
}

// One frame: version 2 a three-character ID and a 24-bit size; version 3 a 32-bit size and flags; version 4 a
// sync-safe size and flags. size: the stored size when it is not the payload's.
inline std::string Id3v2_Frame(int version, const std::string& id, const std::string& payload, std::uint16_t flags = 0,
                               std::int64_t size = -1) {
    const auto stored = static_cast<std::uint32_t>(size < 0 ? payload.size() : static_cast<std::uint64_t>(size));
    if (version == 2) return id + Be32(stored).substr(1) + payload;
    return id + (version == 4 ? Sync_Safe(stored) : Be32(stored)) + static_cast<char>(flags >> 8) +
           static_cast<char>(flags & 0xFF) + payload;
}

// A text frame's payload: encoding byte, then the text.
inline std::string Text(const std::string& text, char encoding = 0) {
    return std::string(1, encoding) + text;
}

// The tag: header, the frames, padding zeros.
inline std::string Id3v2_Tag(int version, const std::string& frames, std::uint8_t flags = 0, std::size_t padding = 0) {
    const std::string body = frames + std::string(padding, '\0');
    return std::string("ID3") + static_cast<char>(version) + '\0' + static_cast<char>(flags) +
           Sync_Safe(static_cast<std::uint32_t>(body.size())) + body;
}

// A Vorbis comment block; count: the announced count when it is not the list's.
inline std::string Vorbis_Block(const std::string& vendor, const std::vector<std::string>& comments,
                                std::int64_t count = -1) {
    std::string block = Le32(static_cast<std::uint32_t>(vendor.size())) + vendor;
    block += Le32(static_cast<std::uint32_t>(count < 0 ? comments.size() : static_cast<std::uint64_t>(count)));
    for (const std::string& comment : comments)
        block += Le32(static_cast<std::uint32_t>(comment.size())) + comment;
    return block;
}

inline std::string Fixed(const std::string& text, std::size_t size) {
    std::string field = text.substr(0, size);
    field.resize(size, '\0');
    return field;
}

// An ID3v1 tag; comment: the 30 bytes of the comment field as given (a version 1.1 track in its last two).
inline std::string Id3v1(const std::string& title, const std::string& artist, const std::string& album,
                         const std::string& year, const std::string& comment, std::uint8_t genre) {
    return "TAG" + Fixed(title, 30) + Fixed(artist, 30) + Fixed(album, 30) + Fixed(year, 4) + Fixed(comment, 30) +
           static_cast<char>(genre);
}

// The 227-byte "TAG+" block that precedes an ID3v1 tag.
inline std::string Id3v1_Extended(const std::string& title, const std::string& artist, const std::string& album,
                                  const std::string& genre) {
    return "TAG+" + Fixed(title, 60) + Fixed(artist, 60) + Fixed(album, 60) + '\0' + Fixed(genre, 30) +
           std::string(12, '\0');
}

inline std::string Ape_Item(const std::string& key, const std::string& value, std::uint32_t flags = 0) {
    return Le32(static_cast<std::uint32_t>(value.size())) + Le32(flags) + key + '\0' + value;
}

// An APE tag of version 2000 with its footer, and its header when asked.
inline std::string Ape_Tag(const std::vector<std::string>& items, bool header) {
    std::string body;
    for (const std::string& item : items)
        body += item;
    const auto size = static_cast<std::uint32_t>(body.size() + 32);
    const auto count = static_cast<std::uint32_t>(items.size());
    const auto block = [&](std::uint32_t flags) {
        return "APETAGEX" + Le32(2000) + Le32(size) + Le32(count) + Le32(flags) + std::string(8, '\0');
    };
    return (header ? block(0xE0000000u) : std::string()) + body + block(header ? 0x80000000u : 0);
}

inline std::string Lyrics3v1(const std::string& lyrics) {
    return "LYRICSBEGIN" + lyrics + "LYRICSEND";
}

// A field of a Lyrics3 v2 tag: ID, five-digit size, data; size: the written size when it is not the data's.
inline std::string Lyrics3v2_Field(const std::string& id, const std::string& data, std::int64_t size = -1) {
    std::string digits = std::to_string(size < 0 ? static_cast<std::int64_t>(data.size()) : size);
    digits.insert(0, digits.size() < 5 ? 5 - digits.size() : 0, '0');
    return id + digits.substr(0, 5) + data;
}

inline std::string Lyrics3v2(const std::string& fields) {
    std::string tag = "LYRICSBEGIN" + fields;
    std::string digits = std::to_string(tag.size());
    digits.insert(0, digits.size() < 6 ? 6 - digits.size() : 0, '0');
    return tag + digits + "LYRICS200";
}

} // namespace tag_writer
