// Transport-stream writer of the tests (see Ts_Writer.h).
#include "Ts_Writer.h"

#include "Crc32.h"

#include <algorithm>
#include <stdexcept>

namespace ts_writer {

namespace {

// Appends high byte first whatever the host's byte order. Callers OR fixed or reserved bits into
// the top of value, so a field that shares the word must already fit its own width.
void Put16(std::string& out, std::uint16_t value) {
    out += static_cast<char>(value >> 8);
    out += static_cast<char>(value & 0xFF);
}

// Covers everything in section so far, so it has to run last. Stored high byte first, it makes the
// same CRC over the whole section come out as 0.
void Put_Crc(std::string& section) {
    const std::uint32_t crc = vosk::Crc32_Mpeg2(reinterpret_cast<const std::uint8_t*>(section.data()), section.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        section += static_cast<char>((crc >> shift) & 0xFF);
}

// Spreads 33 bits over five bytes as 3, 15 and 15 bits, each group followed by a marker bit of 1;
// prefix fills the top four bits. With prefix 2, 90000 ticks give 21 00 05 BF 21.
void Put_Timestamp(std::string& out, std::uint8_t prefix, std::uint64_t ticks) {
    out += static_cast<char>(prefix << 4 | ((ticks >> 29) & 0x0E) | 1);
    Put16(out, static_cast<std::uint16_t>(((ticks >> 14) & 0xFFFE) | 1));
    Put16(out, static_cast<std::uint16_t>(((ticks << 1) & 0xFFFE) | 1));
}

} // namespace

std::string Long_Section(std::uint8_t table_id, std::uint16_t extension, std::uint8_t version, const std::string& body,
                         std::uint8_t section_number, std::uint8_t last_section) {
    // section_length counts what follows it: five header bytes, the body and four CRC bytes. The
    // limit of 4093 makes the largest section 4096 bytes, so a body may have up to 4084.
    const std::size_t length = 5 + body.size() + 4;
    if (length > 4093) throw std::length_error("section too long");
    std::string section;
    section += static_cast<char>(table_id);
    Put16(section, static_cast<std::uint16_t>(0xB000 | length));
    Put16(section, extension);
    // The shift binds before the OR: version 3 gives 0xC1 | 6 = 0xC7. The low bit is
    // current_next_indicator, set here, and versions wrap at 32.
    section += static_cast<char>(0xC1 | (version & 0x1F) << 1);
    section += static_cast<char>(section_number);
    section += static_cast<char>(last_section);
    section += body;
    Put_Crc(section);
    return section;
}

std::string Short_Section(std::uint8_t table_id, const std::string& body) {
    std::string section;
    section += static_cast<char>(table_id);
    // The size is ORed in unmasked, so body must stay under 4096 bytes to keep the flag bits above
    // it intact.
    Put16(section, static_cast<std::uint16_t>(0x7000 | body.size()));
    return section + body;
}

std::string Pat_Body(const std::vector<std::pair<std::uint16_t, std::uint16_t>>& programs) {
    std::string body;
    for (const auto& [number, pid] : programs) {
        Put16(body, number);
        // The three top bits are reserved ones above a 13-bit PID: 0x100 is written as E1 00.
        Put16(body, static_cast<std::uint16_t>(0xE000 | pid));
    }
    return body;
}

std::string Pmt_Body(std::uint16_t pcr_pid, const std::vector<Elementary_Stream>& streams,
                     const std::string& program_descriptors) {
    std::string body;
    Put16(body, static_cast<std::uint16_t>(0xE000 | pcr_pid));
    Put16(body, static_cast<std::uint16_t>(0xF000 | program_descriptors.size()));
    body += program_descriptors;
    for (const Elementary_Stream& stream : streams) {
        body += static_cast<char>(stream.Stream_Type);
        Put16(body, static_cast<std::uint16_t>(0xE000 | stream.Pid));
        Put16(body, static_cast<std::uint16_t>(0xF000 | stream.Descriptors.size()));
        body += stream.Descriptors;
    }
    return body;
}

std::string Descriptor(std::uint8_t tag, const std::string& payload) {
    std::string out;
    out += static_cast<char>(tag);
    // The length is a single byte, so payload may have at most 255 bytes.
    out += static_cast<char>(payload.size());
    return out + payload;
}

// Collects the flags and optional parts first and puts the length byte in front at the end, once
// the size is known. total includes that length byte. The flags byte is written even when nothing
// is set.
std::string Adaptation_Field(const Adaptation& adaptation, std::size_t total) {
    std::string field;
    std::uint8_t flags = 0;
    if (adaptation.Discontinuity) flags |= 0x80;
    if (adaptation.Pcr != ~std::uint64_t(0)) flags |= 0x10;
    if (adaptation.Has_Private_Data) flags |= 0x02;
    field += static_cast<char>(flags);
    if (adaptation.Pcr != ~std::uint64_t(0)) {
        // Splits the 27 MHz count into a 33-bit 90 kHz base and a remainder of 0 to 299. A PCR of
        // 27000000 gives base 90000 and extension 0, written as 00 00 AF C8 7E 00.
        const std::uint64_t base = adaptation.Pcr / 300;
        const std::uint64_t extension = adaptation.Pcr % 300;
        field += static_cast<char>(base >> 25);
        field += static_cast<char>(base >> 17);
        field += static_cast<char>(base >> 9);
        field += static_cast<char>(base >> 1);
        field += static_cast<char>((base & 1) << 7 | 0x7E | (extension >> 8));
        field += static_cast<char>(extension & 0xFF);
    }
    // Tested by its own flag, not by the size of the data, so a private data field of length 0 can
    // be written too.
    if (adaptation.Has_Private_Data) {
        field += static_cast<char>(adaptation.Private_Data.size());
        field += adaptation.Private_Data;
    }
    // Comparing before subtracting keeps the unsigned difference from wrapping when total is 0 or
    // small. With only a PCR the field has 7 bytes; total 184 adds 176, and the length byte reads
    // 183.
    if (total > field.size() + 1) field.append(total - field.size() - 1, '\xFF');
    return static_cast<char>(field.size()) + field;
}

std::string Pes_Packet(std::uint8_t stream_id, const std::string& payload, std::uint64_t pts, std::uint64_t dts) {
    std::string header;
    const bool has_dts = dts != ~std::uint64_t(0);
    header += '\x80';
    header += static_cast<char>(has_dts ? 0xC0 : 0x80);
    header += static_cast<char>(has_dts ? 10 : 5);
    // The prefix tells a reader what follows: 2 for a PTS alone, 3 for a PTS with a DTS after it,
    // 1 for the DTS itself.
    Put_Timestamp(header, has_dts ? 3 : 2, pts);
    if (has_dts) Put_Timestamp(header, 1, dts);
    std::string pes("\x00\x00\x01", 3);
    pes += static_cast<char>(stream_id);
    const std::size_t length = header.size() + payload.size();
    // A length that does not fit 16 bits is written as 0, which means unbounded and is allowed for
    // video in a transport stream. With a PTS alone that starts above 65527 payload bytes.
    Put16(pes, static_cast<std::uint16_t>(length > 0xFFFF ? 0 : length));
    return pes + header + payload;
}

void Writer::Packet(std::uint16_t pid, bool start, const std::string& payload, const std::string& adaptation,
                    std::uint8_t scrambling, bool adaptation_only) {
    // Checked before anything is written, so a throw leaves Bytes and the counters unchanged.
    if (adaptation.size() + payload.size() > 184) throw std::length_error("packet too long");
    Bytes.append(Prefix, '\0');
    // Each PID counts on its own; the map creates a new one at 0.
    std::uint8_t& counter = Counters[pid];
    const bool has_payload = !adaptation_only;
    // 1 is payload only, 2 adaptation field only, 3 both.
    const std::uint8_t control = static_cast<std::uint8_t>((adaptation.empty() ? 0 : 2) | (has_payload ? 1 : 0));
    Bytes += '\x47';
    Bytes += static_cast<char>((start ? 0x40 : 0) | (pid >> 8));
    Bytes += static_cast<char>(pid & 0xFF);
    Bytes += static_cast<char>(scrambling << 6 | control << 4 | counter);
    if (has_payload) counter = static_cast<std::uint8_t>((counter + 1) & 0x0F);
    Bytes += adaptation;
    Bytes += payload;
    Bytes.append(184 - adaptation.size() - payload.size(), '\xFF');
    Bytes.append(Suffix, '\0');
}

// Only the first packet has the start flag and the pointer byte. 200 bytes of sections make a unit
// of 201: one packet of 184, then one of 17 padded with 0xFF, which section readers take as
// stuffing.
void Writer::Sections(std::uint16_t pid, const std::string& sections) {
    std::string unit = std::string(1, '\0') + sections;
    bool start = true;
    for (std::size_t at = 0; at < unit.size(); at += 184) {
        Packet(pid, start, unit.substr(at, 184));
        start = false;
    }
}

void Writer::Pcr(std::uint16_t pid, std::uint64_t pcr, bool discontinuity) {
    Adaptation adaptation;
    adaptation.Pcr = pcr;
    adaptation.Discontinuity = discontinuity;
    Packet(pid, false, {}, Adaptation_Field(adaptation, 184), 0, true);
}

void Writer::Pes(std::uint16_t pid, const std::string& pes, std::uint64_t pcr) {
    bool start = true;
    std::size_t at = 0;
    // Tested at the end, so an empty pes still writes one packet.
    do {
        std::string adaptation;
        if (start && pcr != ~std::uint64_t(0)) {
            Adaptation field;
            field.Pcr = pcr;
            adaptation = Adaptation_Field(field);
        }
        // A PCR takes eight bytes of the first packet, leaving 176 for the payload.
        const std::size_t room = 184 - adaptation.size();
        const std::size_t count = std::min(room, pes.size() - at);
        if (count < room)
            adaptation = Adaptation_Field(Adaptation{false, start ? pcr : ~std::uint64_t(0), {}, false},
                                          room - count + adaptation.size());
        Packet(pid, start, pes.substr(at, count), adaptation);
        at += count;
        start = false;
    } while (at < pes.size());
}

void Writer::Null_Packets(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        Packet(0x1FFF, false, {});
}

std::string To_204(const std::string& stream) {
    std::string out;
    // Expects plain 188-byte packets from the first byte on; an incomplete one at the end is
    // dropped. 400 bytes become 408.
    for (std::size_t at = 0; at + 188 <= stream.size(); at += 188)
        out += stream.substr(at, 188) + std::string(16, '\0');
    return out;
}

std::string Pack_Header(std::uint64_t scr, std::uint32_t mux_rate, std::uint8_t stuffing) {
    std::string pack("\x00\x00\x01\xBA", 4);
    // The SCR is cut into 3, 15 and 15 bits with markers between them, under the leading bits 01,
    // and its 27 MHz extension is left at 0. 90000 ticks give 44 00 16 FC 84 01.
    pack += static_cast<char>(0x44 | ((scr >> 27) & 0x38) | ((scr >> 28) & 0x03));
    pack += static_cast<char>((scr >> 20) & 0xFF);
    pack += static_cast<char>(((scr >> 12) & 0xF8) | 0x04 | ((scr >> 13) & 0x03));
    pack += static_cast<char>((scr >> 5) & 0xFF);
    pack += static_cast<char>(((scr << 3) & 0xF8) | 0x04);
    pack += '\x01';
    pack += static_cast<char>((mux_rate >> 14) & 0xFF);
    pack += static_cast<char>((mux_rate >> 6) & 0xFF);
    pack += static_cast<char>(((mux_rate << 2) & 0xFC) | 0x03);
    // The count is masked here and in the append below, so the two agree: a stuffing of 9 writes 1
    // and adds one byte.
    pack += static_cast<char>(0xF8 | (stuffing & 7));
    pack.append(stuffing & 7, '\xFF');
    return pack;
}

std::string Pack_Header_Mpeg1(std::uint64_t scr, std::uint32_t mux_rate) {
    std::string pack("\x00\x00\x01\xBA", 4);
    Put_Timestamp(pack, 2, scr);
    // The 22-bit rate sits between two marker bits, unlike the MPEG-2 form, where both come after
    // it.
    pack += static_cast<char>(0x80 | ((mux_rate >> 15) & 0x7F));
    pack += static_cast<char>((mux_rate >> 7) & 0xFF);
    pack += static_cast<char>(((mux_rate << 1) & 0xFE) | 1);
    return pack;
}

std::string System_Header(std::uint8_t audio_bound, std::uint8_t video_bound, const std::string& stream_ids) {
    std::string body;
    body += '\x80'; // rate_bound with its markers
    body += '\x00';
    body += '\x01';
    body += static_cast<char>(audio_bound << 2);
    body += static_cast<char>(0xE0 | (video_bound & 0x1F));
    body += '\xFF';
    for (const char id : stream_ids) {
        // Three bytes per stream: the id, then a buffer bound with scale 1 and size 0. Two ids
        // make the body 12 bytes long.
        body += id;
        body += '\xE0';
        body += '\x00';
    }
    std::string header("\x00\x00\x01\xBB", 4);
    Put16(header, static_cast<std::uint16_t>(body.size()));
    return header + body;
}

std::string Pes_Packet_Plain(std::uint8_t stream_id, const std::string& payload) {
    std::string pes("\x00\x00\x01", 3);
    pes += static_cast<char>(stream_id);
    // The 3 counts the flag bytes and the zero header length below. Nothing falls back to 0 here,
    // so payload may have at most 65532 bytes.
    Put16(pes, static_cast<std::uint16_t>(payload.size() + 3));
    pes += std::string("\x80\x00\x00", 3);
    return pes + payload;
}

// The time stamp follows the length directly, with no flags or header length before it; its prefix
// alone marks it as a PTS.
std::string Pes_Packet_Mpeg1(std::uint8_t stream_id, const std::string& payload, std::uint64_t pts) {
    std::string header;
    Put_Timestamp(header, 2, pts);
    std::string pes("\x00\x00\x01", 3);
    pes += static_cast<char>(stream_id);
    Put16(pes, static_cast<std::uint16_t>(header.size() + payload.size()));
    return pes + header + payload;
}

} // namespace ts_writer
