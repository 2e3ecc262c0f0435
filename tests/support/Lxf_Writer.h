// LXF writer of the tests: packets of header version 0 or 1 whose checksum word makes the header's 32-bit
// little-endian words sum to zero, a header packet with its 120-byte disk segment and extended fields, video
// packets (metadata, vertical-blanking and picture blocks) and audio packets with a track mask.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace lxf_writer {

std::string U16(std::uint16_t value);
std::string U32(std::uint32_t value);
std::string U64(std::uint64_t value);

// A whole header of the version: the 16 fixed bytes, type, stream ID, times, the type fields, the checksum (and the
// zero word of version 1). Times are 32-bit in version 0.
std::string Header(std::uint32_t version, std::uint32_t type, std::uint64_t time_stamp, std::uint64_t duration,
                   const std::string& type_fields);

struct Video_Fields {
    std::uint8_t Format = 4; // 4: DV
    std::uint8_t Gop_N = 1;
    std::uint8_t Gop_M = 1;
    std::uint8_t Bit_Rate = 25;
    std::uint8_t Picture_Type = 0; // 0 and 1 I, 2 P, 3 B
};

std::string Video_Packet(std::uint32_t version, std::uint64_t time_stamp, std::uint64_t duration,
                         const std::string& picture, const std::string& vbi = {}, const std::string& meta = {},
                         const Video_Fields& fields = {});
// Tracks: one block each, all of the same size; the mask has one bit per track from bit 0, unless given.
std::string Audio_Packet(std::uint32_t version, std::uint64_t time_stamp, std::uint64_t duration,
                         std::uint8_t sample_size, const std::vector<std::string>& tracks, std::uint32_t mask = 0);
// The 120-byte disk segment (format nibble in byte 40).
std::string Disk_Segment(std::uint8_t format = 4);
// Extended fields: the entries in position order, each written as its size byte and its bytes.
std::string Extended_Fields(const std::vector<std::string>& entries);
std::string Utf16(const std::string& ascii);
// The 16-byte "Video size / rate info" entry with the one format bit set.
std::string Rate_Info(std::uint32_t format_bit);
std::string Header_Packet(std::uint32_t version, const std::string& disk_segment, const std::string& extended);

// DV frames wrapped as an LXF file of the version at 25 frames a second: a header packet, then one video packet
// per frame (version 0 counts in fields when rate_info is set, else in 1/720000 s).
std::string Dv_Lxf(const std::vector<std::string>& frames, std::uint32_t version, bool rate_info = true);

} // namespace lxf_writer
