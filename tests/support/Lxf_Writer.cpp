/*
 * Builds LXF packets in memory as byte strings, so that a test can join them into a file. The
 * integer helpers lay values out little-endian, and the packet builders first assemble their
 * type-specific fields, then pass them to Header, which adds the fixed start, the times and the
 * checksum. Payload blocks are appended after the finished header, so neither its size nor its
 * checksum covers them. Dv_Lxf chains a header packet and video packets into a complete stream; no
 * state is kept between calls.
 */
#include "Lxf_Writer.h"

#include <bit>

namespace lxf_writer {

std::string U16(std::uint16_t value) {
    // The braces make a string of exactly two characters, so zero bytes are kept.
    return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

std::string U32(std::uint32_t value) {
    return U16(static_cast<std::uint16_t>(value & 0xFFFF)) + U16(static_cast<std::uint16_t>(value >> 16));
}

std::string U64(std::uint64_t value) {
    return U32(static_cast<std::uint32_t>(value)) + U32(static_cast<std::uint32_t>(value >> 32));
}

// The type fields must be a multiple of four bytes long, since the checksum loop skips an
// incomplete last word.
std::string Header(std::uint32_t version, std::uint32_t type, std::uint64_t time_stamp, std::uint64_t duration,
                   const std::string& type_fields) {
    std::string body = U32(type) + U32(0);
    body += version == 0 ? U32(static_cast<std::uint32_t>(time_stamp)) + U32(static_cast<std::uint32_t>(duration))
                         : U64(time_stamp) + U64(duration);
    body += type_fields;
    // Counts the checksum and trailing word before they exist, because the size is itself summed:
    // 24 bytes of type fields give 60 in version 0 and 72 in version 1.
    const std::uint32_t size = static_cast<std::uint32_t>(16 + body.size() + 4 + (version == 1 ? 4 : 0));
    std::string header = std::string("LEITCH\0\0", 8) + U32(version) + U32(size) + body;
    std::uint32_t sum = 0;
    for (std::size_t k = 0; k + 4 <= header.size(); k += 4)
        sum += static_cast<std::uint32_t>(static_cast<std::uint8_t>(header[k])) |
               static_cast<std::uint32_t>(static_cast<std::uint8_t>(header[k + 1])) << 8 |
               static_cast<std::uint32_t>(static_cast<std::uint8_t>(header[k + 2])) << 16 |
               static_cast<std::uint32_t>(static_cast<std::uint8_t>(header[k + 3])) << 24;
    // Unsigned wraparound makes the total zero; the zero word appended next leaves it so.
    header += U32(0u - sum);
    if (version == 1) header += U32(0);
    return header;
}

std::string Video_Packet(std::uint32_t version, std::uint64_t time_stamp, std::uint64_t duration,
                         const std::string& picture, const std::string& vbi, const std::string& meta,
                         const Video_Fields& fields) {
    // Fields fill bits 0-3, 4-10, 11-13, 14-21 and 22-23; the defaults give 0x64814, written as 14
    // 48 06 00.
    const std::uint32_t bits = (fields.Format & 15u) | (fields.Gop_N & 127u) << 4 | (fields.Gop_M & 7u) << 11 |
                               static_cast<std::uint32_t>(fields.Bit_Rate) << 14 | (fields.Picture_Type & 3u) << 22;
    std::string type_fields = U32(bits).substr(0, 3) + std::string(1, '\0');
    // Sizes go in the order picture, VBI, metadata, the reverse of the blocks' order after the
    // header.
    type_fields += U32(static_cast<std::uint32_t>(picture.size())) + U32(0) +
                   U32(static_cast<std::uint32_t>(vbi.size())) + U32(0) + U32(static_cast<std::uint32_t>(meta.size()));
    return Header(version, 0, time_stamp, duration, type_fields) + meta + vbi + picture;
}

std::string Audio_Packet(std::uint32_t version, std::uint64_t time_stamp, std::uint64_t duration,
                         std::uint8_t sample_size, const std::vector<std::string>& tracks, std::uint32_t mask) {
    // Two tracks give mask 3; 32 or more are handled apart because shifting a 32-bit value by 32
    // is undefined.
    if (mask == 0) mask = tracks.size() >= 32 ? 0xFFFFFFFFu : (1u << tracks.size()) - 1;
    const std::uint32_t track_size = tracks.empty() ? 0 : static_cast<std::uint32_t>(tracks.front().size());
    std::string type_fields;
    if (version == 0) type_fields += U32(0) + U32(2);
    // The sample size goes in twice, in bits 0-5 and 6-11: 16 gives 0x410.
    type_fields +=
        U32(static_cast<std::uint32_t>(sample_size & 63) | static_cast<std::uint32_t>(sample_size & 63) << 6);
    type_fields += U32(mask) + U32(track_size) + U32(0);
    if (version == 1) type_fields += U32(0) + U32(0);
    std::string packet = Header(version, 1, time_stamp, duration, type_fields);
    for (const std::string& track : tracks)
        packet += track;
    return packet;
}

std::string Disk_Segment(std::uint8_t format) {
    std::string segment(120, '\0');
    segment[40] = static_cast<char>(format & 15);
    return segment;
}

// An empty entry still writes its zero size byte, which keeps later entries in position. An entry
// must stay below 256 bytes to fit the size byte.
std::string Extended_Fields(const std::vector<std::string>& entries) {
    std::string area;
    for (const std::string& entry : entries)
        area += static_cast<char>(entry.size()) + entry;
    return area;
}

std::string Utf16(const std::string& ascii) {
    std::string text;
    for (const char c : ascii)
        text += std::string{c, '\0'};
    return text;
}

std::string Rate_Info(std::uint32_t format_bit) {
    std::string info(16, '\0');
    // Bit 2 sets byte 0 to 4; the bit number must be below 128.
    info[format_bit / 8] = static_cast<char>(1u << (format_bit % 8));
    return info;
}

std::string Header_Packet(std::uint32_t version, const std::string& disk_segment, const std::string& extended) {
    std::string type_fields = U32(extended.empty() ? 0 : 1) + U32(static_cast<std::uint32_t>(disk_segment.size()));
    // The extended size word is present only when the flag before it is 1.
    if (!extended.empty()) type_fields += U32(static_cast<std::uint32_t>(extended.size()));
    type_fields += U32(0) + U32(0) + U32(0);
    return Header(version, 2, 0, 0, type_fields) + disk_segment + extended;
}

std::string Dv_Lxf(const std::vector<std::string>& frames, std::uint32_t version, bool rate_info) {
    std::vector<std::string> entries;
    if (rate_info) {
        // Four empty entries put the rate entry at index 4, making the area 4 + 1 + 16 = 21 bytes.
        entries.assign(5, std::string());
        entries[4] = Rate_Info(2); // 25 frames a second
    }
    std::string file = Header_Packet(version, Disk_Segment(), Extended_Fields(entries));
    // Version 0 with the rate entry counts fields; otherwise 1/720000 s.
    const std::uint64_t duration = version == 0 && rate_info ? 2 : 28800;
    for (std::size_t k = 0; k < frames.size(); ++k)
        file += Video_Packet(version, k * duration, duration, frames[k]);
    return file;
}

} // namespace lxf_writer
