// JUMBF boxes (ISO/IEC 19566-5) as C2PA manifest stores hold them: plain boxes, description boxes and superboxes
// whose content type is an ISO type ("c2pa", "c2ma" ...) or any other UUID, and the JPEG XT APP11 segments that
// carry a box in packets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace jumbf_writer {

inline std::string Be16(std::uint16_t value) {
    return {static_cast<char>(value >> 8), static_cast<char>(value)};
}

inline std::string Be32(std::uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

inline std::string Box(const std::string& type, const std::string& payload) {
    return Be32(static_cast<std::uint32_t>(8 + payload.size())) + type + payload;
}

// The content type UUID of an ISO type: its four characters, then 0011-0010-8000-00AA00389B71.
inline std::string Iso_Uuid(const std::string& type) {
    return type + std::string("\x00\x11\x00\x10\x80\x00\x00\xAA\x00\x38\x9B\x71", 12);
}

// Toggles: 0x02 label, 0x04 ID, 0x08 signature, 0x10 private box (a 'free' box of 4 bytes). Bit 0 is set as real
// stores set it.
inline std::string Description(const std::string& uuid, const std::string& label, std::uint8_t toggles = 0x03,
                               std::uint32_t id = 0, const std::string& tail = {}) {
    std::string payload = uuid + std::string(1, static_cast<char>(toggles));
    if (toggles & 0x02) payload += label + std::string(1, '\0');
    if (toggles & 0x04) payload += Be32(id);
    if (toggles & 0x08) payload += std::string(32, 'S');
    if (toggles & 0x10) payload += Box("free", "abcd");
    return Box("jumd", payload + tail);
}

inline std::string Superbox(const std::string& uuid, const std::string& label, const std::string& children) {
    return Box("jumb", Description(uuid, label) + children);
}

inline std::string Iso_Superbox(const std::string& type, const std::string& label, const std::string& children) {
    return Superbox(Iso_Uuid(type), label, children);
}

// The content type of embedded files (C2PA): not an ISO type.
inline std::string Embedded_File_Uuid() {
    return std::string("\x40\xCB\x0C\x32\xBB\x8A\x48\x9D\xA7\x0B\x2A\xD6\xF4\x7F\x43\x69", 16);
}

// A manifest store of one manifest with an assertion store (a JSON assertion and, when given, a thumbnail in an
// embedded-file superbox), a claim and a claim signature.
inline std::string Manifest_Store(const std::string& thumbnail = {}) {
    std::string assertions =
        Iso_Superbox("json", "stds.schema-org.CreativeWork", Box("json", "{\"author\":\"someone\"}"));
    if (!thumbnail.empty())
        assertions += Superbox(Embedded_File_Uuid(), "c2pa.thumbnail.claim.jpeg",
                               Box("bfdb", std::string(1, '\0') + "image/jpeg") + Box("bidb", thumbnail));
    const std::string manifest = Iso_Superbox("c2as", "c2pa.assertions", assertions) +
                                 Iso_Superbox("c2cl", "c2pa.claim", Box("cbor", std::string("\xA1\x61\x61\x01", 4))) +
                                 Iso_Superbox("c2cs", "c2pa.signature", Box("cbor", std::string("\xD2\x84", 2)));
    return Iso_Superbox("c2pa", "c2pa", Iso_Superbox("c2ma", "urn:uuid:0123", manifest));
}

// The APP11 segments that carry the box in packets of at most packet_size box bytes: "JP", the box instance, the
// packet sequence number from 1, and the box; continuation packets repeat the box's first 8 bytes.
inline std::vector<std::string> App11_Segments(const std::string& box, std::uint16_t instance, std::size_t packet_size,
                                               std::uint32_t first_sequence = 1) {
    std::vector<std::string> segments;
    std::uint32_t sequence = first_sequence;
    for (std::size_t at = 0; at < box.size(); at += packet_size, ++sequence) {
        std::string payload = "JP" + Be16(instance) + Be32(sequence);
        if (at != 0) payload += box.substr(0, 8);
        payload += box.substr(at, packet_size);
        segments.push_back(std::string("\xFF\xEB", 2) + Be16(static_cast<std::uint16_t>(payload.size() + 2)) + payload);
    }
    return segments;
}

} // namespace jumbf_writer
