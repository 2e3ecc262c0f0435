// Transport-stream writer of our own, for the transport-stream tests: PSI sections with their CRC_32, packets with
// pointer_field, adaptation field (PCR, discontinuity_indicator, private data, stuffing), continuity counters and
// scrambling bits, 188/192/204-byte framing, and PES packets with PTS/DTS. It makes what ffmpeg cannot: 204-byte
// streams, short files, truncated tails, split sections, CRC flips, SCTE 35 programs, changing stream types and
// PCR discontinuities.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ts_writer {

// A section with the long-form header (table_id_extension, version, section numbers) and its CRC_32.
std::string Long_Section(std::uint8_t table_id, std::uint16_t extension, std::uint8_t version, const std::string& body,
                         std::uint8_t section_number = 0, std::uint8_t last_section = 0);
// A section with section_syntax_indicator 0 and no CRC_32.
std::string Short_Section(std::uint8_t table_id, const std::string& body);

// PAT body: (program_number, PID) pairs.
std::string Pat_Body(const std::vector<std::pair<std::uint16_t, std::uint16_t>>& programs);
struct Elementary_Stream {
    std::uint8_t Stream_Type = 0x02;
    std::uint16_t Pid = 0x100;
    std::string Descriptors;
};
std::string Pmt_Body(std::uint16_t pcr_pid, const std::vector<Elementary_Stream>& streams,
                     const std::string& program_descriptors = {});
std::string Descriptor(std::uint8_t tag, const std::string& payload);

struct Adaptation {
    bool Discontinuity = false;
    std::uint64_t Pcr = ~std::uint64_t(0); // 27 MHz units; all ones: no PCR
    std::string Private_Data;
    bool Has_Private_Data = false;
};
// The adaptation field bytes, adaptation_field_length first, stuffed to total bytes when total is larger.
std::string Adaptation_Field(const Adaptation& adaptation, std::size_t total = 0);

// A PES packet with its header: PTS (and DTS when not all ones), 90 kHz ticks.
std::string Pes_Packet(std::uint8_t stream_id, const std::string& payload, std::uint64_t pts,
                       std::uint64_t dts = ~std::uint64_t(0));

class Writer {
public:
    explicit Writer(std::size_t prefix = 0, std::size_t suffix = 0) : Prefix(prefix), Suffix(suffix) {}

    // One packet: the adaptation field (complete, length byte first; empty: none) and up to 184 payload bytes; the
    // payload is padded with 0xFF to fill the packet. adaptation_only writes adaptation_field_control 10.
    void Packet(std::uint16_t pid, bool start, const std::string& payload, const std::string& adaptation = {},
                std::uint8_t scrambling = 0, bool adaptation_only = false);
    // The sections (one payload unit, pointer_field 0 first) over as many packets as they need.
    void Sections(std::uint16_t pid, const std::string& sections);
    // A packet that carries only a PCR.
    void Pcr(std::uint16_t pid, std::uint64_t pcr, bool discontinuity = false);
    // A PES packet over as many packets as it needs; the first packet may carry a PCR.
    void Pes(std::uint16_t pid, const std::string& pes, std::uint64_t pcr = ~std::uint64_t(0));
    void Null_Packets(std::size_t count);
    std::size_t Packet_Count() const { return Bytes.size() / (188 + Prefix + Suffix); }

    std::string Bytes;

private:
    std::size_t Prefix;
    std::size_t Suffix;
    std::map<std::uint16_t, std::uint8_t> Counters;
};

// A 188-byte stream with 16 bytes (0x00) after each packet.
std::string To_204(const std::string& stream);

// Program streams. An MPEG-2 pack header (SCR in 90 kHz ticks, mux rate in 50-byte units, stuffing bytes counted
// by pack_stuffing_length); an MPEG-1 pack header; a system header listing the stream ids.
std::string Pack_Header(std::uint64_t scr, std::uint32_t mux_rate, std::uint8_t stuffing = 0);
std::string Pack_Header_Mpeg1(std::uint64_t scr, std::uint32_t mux_rate);
std::string System_Header(std::uint8_t audio_bound, std::uint8_t video_bound, const std::string& stream_ids);
// A PES packet without time stamps (MPEG-2 header), and one with the MPEG-1 header and a PTS.
std::string Pes_Packet_Plain(std::uint8_t stream_id, const std::string& payload);
std::string Pes_Packet_Mpeg1(std::uint8_t stream_id, const std::string& payload, std::uint64_t pts);

} // namespace ts_writer
