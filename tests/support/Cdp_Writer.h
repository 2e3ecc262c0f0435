// Caption distribution packets (SMPTE ST 334-2) for the caption tests: the header, optional time code, cc_data and
// service information sections, padding up to a wanted length, the footer and the checksum byte that makes the
// byte sum 0 modulo 256; a "ccdp" box around a packet and a QuickTime movie of one "c708" track of such boxes.
#pragma once

#include "support/Box_Writer.h"
#include "support/Caption_Payloads.h"

#include <cstdint>
#include <string>
#include <vector>

namespace trelvox_test {

struct Cdp_Service {
    std::string Language = "eng";    // three bytes
    bool Digital = false;            // a DTVCC service (else a line-21 field)
    std::uint8_t Service_Number = 1; // DTVCC caption service number
    std::uint8_t Line21_Field = 0;   // 0 field 1, 1 field 2
    bool Wide_Aspect_Ratio = false;
};

struct Cdp_Packet_Options {
    std::uint8_t Frame_Rate = 4; // cdp_frame_rate: 4 is 30000/1001
    bool Time_Code = false;
    bool Ccdata = true;
    std::vector<Cc_Pair> Pairs;
    int Cc_Count = -1; // the count written; -1: the pairs' count
    std::vector<Cdp_Service> Services;
    std::uint16_t Sequence = 0;
    std::size_t Length = 0; // the packet is padded with 0xFF sections up to this length (0: no padding)
    bool Bad_Checksum = false;
};

inline std::string Cdp_Packet(const Cdp_Packet_Options& options) {
    std::string body;
    if (options.Time_Code) body += std::string("\x71\xC1\x80\x80\x00", 5); // 01:00:00:00
    if (options.Ccdata) {
        const auto count = static_cast<std::uint8_t>(options.Cc_Count < 0 ? options.Pairs.size()
                                                                          : static_cast<std::size_t>(options.Cc_Count));
        body += '\x72';
        body += static_cast<char>(0xE0 | (count & 0x1F));
        for (const Cc_Pair& pair : options.Pairs) {
            body += static_cast<char>(0xF8 | (pair.Valid ? 0x04 : 0x00) | (pair.Cc_Type & 3));
            body += static_cast<char>(pair.Byte_1);
            body += static_cast<char>(pair.Byte_2);
        }
    }
    if (!options.Services.empty()) {
        body += '\x73';
        body += static_cast<char>(0xF0 | (options.Services.size() & 0x0F));
        for (const Cdp_Service& service : options.Services) {
            body += static_cast<char>(0x80 | (service.Service_Number & 0x3F));
            body += service.Language.substr(0, 3);
            if (service.Digital)
                body += static_cast<char>(0xC0 | (service.Service_Number & 0x3F));
            else
                body += static_cast<char>(0x7E | (service.Line21_Field & 1));
            body += static_cast<char>(0x3F | (service.Wide_Aspect_Ratio ? 0x40 : 0x00));
            body += '\xFF';
        }
    }
    const std::size_t fixed = 7 + body.size() + 4;
    if (options.Length > fixed) body += std::string(options.Length - fixed, '\xFF');

    std::string packet;
    packet += '\x96';
    packet += '\x69';
    packet += static_cast<char>(7 + body.size() + 4);
    packet += static_cast<char>((options.Frame_Rate & 0x0F) << 4 | 0x0F);
    packet += static_cast<char>((options.Time_Code ? 0x80 : 0) | (options.Ccdata ? 0x40 : 0) |
                                (options.Services.empty() ? 0 : 0x20) | 0x03);
    packet += static_cast<char>(options.Sequence >> 8);
    packet += static_cast<char>(options.Sequence & 0xFF);
    packet += body;
    packet += '\x74';
    packet += static_cast<char>(options.Sequence >> 8);
    packet += static_cast<char>(options.Sequence & 0xFF);
    std::uint8_t sum = 0;
    for (char c : packet)
        sum = static_cast<std::uint8_t>(sum + static_cast<std::uint8_t>(c));
    packet += static_cast<char>(static_cast<std::uint8_t>(256 - sum) + (options.Bad_Checksum ? 1 : 0));
    return packet;
}

// The QuickTime form of a packet: a box "ccdp" around it.
inline std::string Ccdp_Box(const std::string& packet) {
    return Box("ccdp", packet);
}

// A QuickTime movie (mdat before moov) of one closed-caption track "c708" whose samples are the given bytes,
// 1001/30000 s each.
inline std::string Make_C708_Movie(const std::vector<std::string>& samples) {
    const std::string ftyp = Box("ftyp", std::string("qt  \x00\x00\x02\x00qt  ", 12));
    std::string media;
    for (const std::string& sample : samples)
        media += sample;
    const std::string mdat = Box("mdat", media);
    const auto be32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    const auto be16 = [](std::uint16_t v) { return std::string{static_cast<char>(v >> 8), static_cast<char>(v)}; };
    const std::string matrix =
        be32(0x10000) + be32(0) + be32(0) + be32(0) + be32(0x10000) + be32(0) + be32(0) + be32(0) + be32(0x40000000);
    const auto count = static_cast<std::uint32_t>(samples.size());
    const std::string mvhd =
        Full_Box("mvhd", 0, 0,
                 be32(0) + be32(0) + be32(30000) + be32(1001 * count) + be32(0x10000) + be16(0x100) +
                     std::string(10, '\0') + matrix + std::string(24, '\0') + be32(2));
    const std::string tkhd =
        Full_Box("tkhd", 0, 15,
                 be32(0) + be32(0) + be32(1) + be32(0) + be32(1001 * count) + std::string(8, '\0') + be16(0) + be16(0) +
                     be16(0) + be16(0) + matrix + be32(0) + be32(0));
    const std::string mdhd =
        Full_Box("mdhd", 0, 0, be32(0) + be32(0) + be32(30000) + be32(1001 * count) + be16(0x7FFF) + be16(0));
    const std::string hdlr =
        Full_Box("hdlr", 0, 0, std::string("mhlr") + "clcp" + std::string(12, '\0') + std::string("\x00", 1));
    const std::string entry = Box("c708", std::string(6, '\0') + be16(1));
    const std::string stsd = Full_Box("stsd", 0, 0, be32(1) + entry);
    const std::string stts = Full_Box("stts", 0, 0, be32(1) + be32(count) + be32(1001));
    const std::string stsc = Full_Box("stsc", 0, 0, be32(1) + be32(1) + be32(count) + be32(1));
    std::string sizes;
    for (const std::string& sample : samples)
        sizes += be32(static_cast<std::uint32_t>(sample.size()));
    const std::string stsz = Full_Box("stsz", 0, 0, be32(0) + be32(count) + sizes);
    const std::string stco = Full_Box("stco", 0, 0, be32(1) + be32(static_cast<std::uint32_t>(ftyp.size() + 8)));
    const std::string dinf = Box("dinf", Full_Box("dref", 0, 0, be32(1) + Full_Box("alis", 0, 1, "")));
    const std::string minf = Box("minf", Box("gmhd", "") + dinf + Box("stbl", stsd + stts + stsc + stsz + stco));
    const std::string trak = Box("trak", tkhd + Box("mdia", mdhd + hdlr + minf));
    return ftyp + mdat + Box("moov", mvhd + trak);
}

} // namespace trelvox_test
