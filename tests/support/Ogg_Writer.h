// Ogg pages and the packets of their codecs (OGM headers, Vorbis headers and comments), and RealMedia chunks with
// their RealAudio and RealVideo headers and metadata trees, for the Ogg and RealMedia tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ogg_writer {

// Little-endian and big-endian numbers appended to a string.
void Put_Le(std::string& out, std::uint64_t value, unsigned bytes);
void Put_Be(std::string& out, std::uint64_t value, unsigned bytes);

// One page holding the packets; with last_open, the last packet continues on the next page (its size must be a
// multiple of 255). The checksum is left at 0.
std::string Page(std::uint32_t serial, std::uint64_t granule, std::uint8_t flags,
                 const std::vector<std::string>& packets, bool last_open = false);

// OGM stream headers (type byte 0x01 and the stream type).
std::string Ogm_Video_Header(const char* fourcc, std::uint64_t time_unit, std::uint32_t width, std::uint32_t height);
std::string Ogm_Audio_Header(const char* fourcc, std::uint16_t channels, std::uint64_t samples_per_unit,
                             std::uint32_t avg_bytes_per_sec);
std::string Ogm_Text_Header();

std::string Vorbis_Identification(std::uint8_t channels, std::uint32_t rate);
// The 80-byte Speex header (version 1) and the 60-byte CELT header; the version texts are cut to 20 bytes.
std::string Speex_Identification(std::uint32_t rate, std::uint32_t channels, std::uint32_t bitrate, std::uint32_t vbr,
                                 const std::string& version = "1.2.1");
std::string Celt_Identification(std::uint32_t rate, std::uint32_t channels, const std::string& version = "0.11.1");
// A comment packet: prefix (0x03 "vorbis", "OpusTags" ...), a vendor and "NAME=value" entries.
std::string Comment_Packet(const std::string& prefix, const std::vector<std::string>& entries);

// ---- RealMedia ----
std::string Rm_Chunk(const char* name, const std::string& payload);
std::string Rm_File_Header();
std::string Rm_Media_Properties(std::uint16_t stream, std::uint32_t avg_bit_rate, std::uint32_t duration,
                                const std::string& mime, const std::string& type_specific);
std::string Ra4_Header(const char* fourcc, std::uint16_t rate, std::uint16_t bits, std::uint16_t channels,
                       std::uint32_t bytes_per_minute);
std::string Ra_Header_Version(std::uint16_t version, const std::string& body);
std::string Rv_Header(const char* fourcc, std::uint16_t width, std::uint16_t height, std::uint16_t fps);
std::string Rm_Content(const std::string& title, const std::string& author);
// A metadata chunk whose property tree is a chain of levels properties; the deepest one holds the text value.
std::string Rm_Metadata_Chain(std::uint32_t levels, const std::vector<std::string>& names, const std::string& value);
std::string Rm_Logical_Fileinfo();

} // namespace ogg_writer
