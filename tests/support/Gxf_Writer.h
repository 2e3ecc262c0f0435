// GXF writer of the tests: 16-byte packet headers, map packets with material and track tags, media packets with
// their 16-byte preamble, field locator tables, UMF packets with media descriptions and user data, end-of-stream
// packets, and 4096-byte time-code blocks with their validity bits.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace gxf_writer {

std::string U16(std::uint16_t value); // big-endian
std::string U32(std::uint32_t value); // big-endian
std::string U32_Le(std::uint32_t value);

// A packet: the header (leader, type, length of the whole packet, reserved, trailer) and the payload.
std::string Packet(std::uint8_t type, const std::string& payload);
// A packet header with a length of its own choosing (and no payload).
std::string Packet_Header(std::uint8_t type, std::uint32_t length);

std::string Tag(std::uint8_t tag, const std::string& data);
std::string Tag_U32(std::uint8_t tag, std::uint32_t value);
// Tag 77 of a time-code track: fields, second, minute, then invalid, colour frame, drop frame and 5 bits of hour.
std::string Time_Code_Tag(std::uint32_t hours, std::uint32_t minutes, std::uint32_t seconds, std::uint32_t fields,
                          bool drop_frame = false, bool invalid = false);

struct Track {
    std::uint8_t Media_Type = 0; // the byte as written (0x80 set by the muxers)
    std::uint8_t Track_Id = 0;
    std::string Tags; // Tag() results joined
};

std::string Map_Packet(const std::string& material_tags, const std::vector<Track>& tracks);
std::string Media_Packet(std::uint8_t media_type, std::uint8_t track_number, std::uint32_t field_number,
                         const std::string& data);
std::string Flt_Packet(std::uint32_t fields_per_entry, const std::vector<std::uint32_t>& offsets_kib);
std::string Eos_Packet();

// One UMF media description of the type; for the GOP types (4, 7, 9) p and b are the P and B counts.
std::string Umf_Media_Description(std::uint32_t type, std::uint32_t p = 0, std::uint32_t b = 0);
// UMF data: payload and material descriptions, no track description, the media descriptions, then the user data.
std::string Umf_Data(const std::vector<std::string>& media_descriptions, const std::string& user_data = {},
                     std::uint32_t segment_count = 0xFFFFFFFF);
std::string Umf_Packet(const std::string& umf_data);

// A GXF time-code word (little-endian bytes of the SMPTE ST 12 word).
std::string Time_Code_Word(std::uint32_t hours, std::uint32_t minutes, std::uint32_t seconds, std::uint32_t frames,
                           bool drop_frame = false);
// A 4096-byte block: the words at their indexes, the others zero, and their validity bits.
std::string Time_Code_Block(const std::vector<std::pair<std::uint32_t, std::string>>& words);

// DV frames as a GXF file: a map (material fields 0 to 2 x frames - 1, DV track 0 of the media type at the rate
// code, 2 fields per frame, optionally a time-code track 1 at the time code), the FLT and UMF packets as the
// muxers write them, one media packet per frame, and the end of the stream.
std::string Dv_Gxf(const std::vector<std::string>& frames, std::uint8_t media_type = 0x8E, std::uint32_t rate_code = 6,
                   bool time_code_track = true);

} // namespace gxf_writer
