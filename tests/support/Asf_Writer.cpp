/*
 * Builds ASF byte strings from the bottom up. The little-endian helpers, Utf16 and Guid give the
 * raw fields, each object builder joins them into a payload, and Object puts the GUID and size in
 * front. Header, Header_Extension, Metadata and Data take children that are already serialized, so
 * inner parts must be built first. Packet is the one builder that goes back to patch a field,
 * since its padding length depends on the payloads. Nothing is shared between calls; every
 * function returns a new string.
 */
#include "Asf_Writer.h"

namespace asf_writer {

namespace {

// Header and Data differ only in their first byte, 0x30 against 0x36, so the comparison in Guid
// must use the full value.
constexpr std::uint64_t Code_Header = 0x3026B2758E66CF11;
constexpr std::uint64_t Code_Data = 0x3626B2758E66CF11;
constexpr std::uint64_t Code_File_Properties = 0xA1DCAB8C47A9CF11;
constexpr std::uint64_t Code_Stream_Properties = 0x9107DCB7B7A9CF11;
constexpr std::uint64_t Code_Header_Extension = 0xB503BF5F2EA9CF11;
constexpr std::uint64_t Code_Extended_Stream_Properties = 0xCBA5E61472C63243;
constexpr std::uint64_t Code_Extended_Content_Description = 0x40A4D0D207E3D211;
constexpr std::uint64_t Code_Metadata = 0xEACBF8C5AF5B7748;
constexpr std::uint64_t Type_Audio = 0x409E69F84D5BCF11;
constexpr std::uint64_t Type_Video = 0xC0EF19BC4D5BCF11;

// Wraps the type-specific bytes from Audio_Stream or Video_Stream. The zero GUID code, the second
// length and the reserved field stand for no error correction data. The fixed part is 54 bytes, so
// the object takes 78 bytes plus specific.
std::string Stream_Properties(std::uint16_t number, std::uint64_t type, const std::string& specific) {
    return Object(Code_Stream_Properties, Guid(type) + Guid(0) + Le64(0) +
                                              Le32(static_cast<std::uint32_t>(specific.size())) + Le32(0) +
                                              Le16(number) + Le32(0) + specific);
}

} // namespace

std::string Le16(std::uint16_t value) {
    // Low byte first: 0x1234 becomes 34 12. Le32 and Le64 are built on this, so the byte order of
    // every integer field is decided here.
    return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

std::string Le32(std::uint32_t value) {
    return Le16(static_cast<std::uint16_t>(value)) + Le16(static_cast<std::uint16_t>(value >> 16));
}

std::string Le64(std::uint64_t value) {
    return Le32(static_cast<std::uint32_t>(value)) + Le32(static_cast<std::uint32_t>(value >> 32));
}

// Follows each char with a zero byte, which is right for ASCII only. "ab" with its terminator
// takes 6 bytes.
std::string Utf16(const std::string& text, bool terminated) {
    std::string out;
    for (const char c : text) {
        out += c;
        out += '\0';
    }
    if (terminated) out += std::string(2, '\0');
    return out;
}

std::string Guid(std::uint64_t first8) {
    std::string out;
    for (int k = 7; k >= 0; --k)
        out += static_cast<char>((first8 >> (k * 8)) & 0xFF);
    // Only Data gets its real second half. All other codes end in eight 0x11 bytes, so Guid(0) is
    // not an all-zero GUID, and a reader must recognise those objects by their first 8 bytes.
    if (first8 == Code_Data)
        out += std::string("\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 8);
    else
        out += std::string(8, '\x11');
    return out;
}

std::string Object(std::uint64_t first8, const std::string& payload, std::uint64_t size_field) {
    // The size counts the 24 bytes of GUID and size field too: a 10-byte payload gives 34. An
    // override changes only the number written, never the payload, and a size of 0 can't be
    // requested.
    return Guid(first8) + Le64(size_field != 0 ? size_field : payload.size() + 24) + payload;
}

std::string Header(const std::vector<std::string>& children) {
    std::string payload = Le32(static_cast<std::uint32_t>(children.size())) + std::string("\x01\x02", 2);
    for (const std::string& child : children)
        payload += child;
    return Object(Code_Header, payload);
}

std::string Header_Extension(const std::vector<std::string>& children) {
    std::string body;
    for (const std::string& child : children)
        body += child;
    // The inner size counts the children alone, while the object's own size also covers the 46
    // bytes before them.
    return Object(Code_Header_Extension, Guid(0) + Le16(6) + Le32(static_cast<std::uint32_t>(body.size())) + body);
}

std::string File_Properties(std::uint64_t play_duration, std::uint64_t preroll, std::uint32_t packet_size,
                            std::uint32_t maximum_bitrate) {
    // Play and send duration get the same value, and so do minimum and maximum packet size, as
    // packets have one fixed size. That size must match the packet_size given to Packet.
    return Object(Code_File_Properties, Guid(0) + Le64(0) + Le64(0) + Le64(0) + Le64(play_duration) +
                                            Le64(play_duration) + Le64(preroll) + Le32(2) + Le32(packet_size) +
                                            Le32(packet_size) + Le32(maximum_bitrate));
}

std::string Audio_Stream(std::uint16_t number, std::uint16_t codec, const std::string& specific) {
    return Stream_Properties(number, Type_Audio,
                             Le16(codec) + Le16(2) + Le32(44100) + Le32(16000) + Le16(4096) + Le16(16) +
                                 Le16(static_cast<std::uint16_t>(specific.size())) + specific);
}

std::string Video_Stream(std::uint16_t number, std::uint32_t width, std::uint32_t height, const char* fourcc,
                         const std::string& extra) {
    // 40 is the size of a BITMAPINFOHEADER, and extra follows it. The value is written twice, as
    // the 16-bit length before the structure and as its first 32-bit field. fourcc must point to
    // at least 4 readable bytes.
    const auto format_size = static_cast<std::uint16_t>(40 + extra.size());
    return Stream_Properties(number, Type_Video,
                             Le32(width) + Le32(height) + std::string(1, '\x02') + Le16(format_size) +
                                 Le32(format_size) + Le32(width) + Le32(height) + Le16(1) + Le16(24) +
                                 std::string(fourcc, 4) + Le32(0) + Le32(0) + Le32(0) + Le32(0) + Le32(0) + extra);
}

std::string Extended_Stream_Properties(std::uint16_t number, std::uint16_t language_index,
                                       std::uint64_t average_time_per_frame, const std::vector<Extension>& extensions,
                                       const std::string& embedded) {
    std::string payload = Le64(0) + Le64(0) + Le32(500000);
    for (int k = 0; k < 6; ++k)
        payload += Le32(0);
    payload += Le32(0) + Le16(number) + Le16(language_index) + Le64(average_time_per_frame) + Le16(0) +
               Le16(static_cast<std::uint16_t>(extensions.size()));
    // Each entry takes 22 bytes; its last field is the length of extension system info, of which
    // there is none.
    for (const Extension& extension : extensions)
        payload += Guid(extension.First8) + Le16(extension.Data_Size) + Le32(0);
    // embedded comes after the extension list and is counted in the object's size, which is where
    // a nested stream properties object belongs.
    return Object(Code_Extended_Stream_Properties, payload + embedded);
}

// The value is converted before its length is taken, so the length field counts encoded bytes.
// Type 3 with "300" stores 2C 01 00 00 and length 4; std::stoul throws if the text has no number.
std::string Descriptor(const std::string& name, std::uint16_t type, const std::string& value) {
    std::string bytes = value;
    if (type == 0) bytes = Utf16(value, true);
    if (type == 3) bytes = Le32(static_cast<std::uint32_t>(std::stoul(value)));
    const std::string encoded_name = Utf16(name, true);
    return Le16(static_cast<std::uint16_t>(encoded_name.size())) + encoded_name + Le16(type) +
           Le16(static_cast<std::uint16_t>(bytes.size())) + bytes;
}

std::string Extended_Content_Description(const std::vector<std::string>& descriptors) {
    std::string payload = Le16(static_cast<std::uint16_t>(descriptors.size()));
    for (const std::string& descriptor : descriptors)
        payload += descriptor;
    return Object(Code_Extended_Content_Description, payload);
}

std::string Metadata_Record(std::uint16_t stream, const std::string& name, const std::string& text) {
    const std::string encoded_name = Utf16(name, true);
    const std::string data = Utf16(text, true);
    // Both lengths come before both strings here, unlike in Descriptor, and the data length has 32
    // bits. The second zero is the data type, Unicode text.
    return Le16(0) + Le16(stream) + Le16(static_cast<std::uint16_t>(encoded_name.size())) + Le16(0) +
           Le32(static_cast<std::uint32_t>(data.size())) + encoded_name + data;
}

std::string Metadata(const std::vector<std::string>& records) {
    std::string payload = Le16(static_cast<std::uint16_t>(records.size()));
    for (const std::string& record : records)
        payload += record;
    return Object(Code_Metadata, payload);
}

// Property_Flags and Payload_Length_Type change only the declared widths. The fields below keep
// their sizes: stream and object number 1 byte, offset 4, replicated length 1, payload length 2.
std::string Packet(const Packet_Layout& layout, std::uint32_t packet_size) {
    const bool multiple = layout.Multiple || layout.Payloads.size() > 1;
    std::string out = layout.Error_Correction ? std::string("\x82\x00\x00", 3) : std::string();
    out += static_cast<char>((multiple ? 1 : 0) | 0x10); // padding length: a uint16
    out += static_cast<char>(layout.Property_Flags);
    // The padding length is unknown until the payloads are written, so its position is kept and
    // two zero bytes hold the place.
    const std::size_t padding_at = out.size();
    out += Le16(0) + Le32(0) + Le16(0);
    // Payload count in the low 6 bits, length type in the top 2: two payloads with type 2 give
    // 0x82.
    if (multiple) out += static_cast<char>(layout.Payloads.size() | (layout.Payload_Length_Type << 6));
    for (const Payload_Layout& payload : layout.Payloads) {
        out += static_cast<char>(payload.Stream);
        out += static_cast<char>(payload.Object_Number);
        out += Le32(payload.Offset);
        out += static_cast<char>(payload.Replicated.size());
        out += payload.Replicated;
        if (multiple) out += Le16(static_cast<std::uint16_t>(payload.Data.size()));
        out += payload.Data;
    }
    // Must be computed before the resize: 60 bytes written for a packet of 100 give padding 40. An
    // explicit Padding is written as given, whatever the real fill is.
    const std::uint32_t padding = layout.Padding != Packet_Layout::No_Padding ? layout.Padding
                                  : out.size() < packet_size ? static_cast<std::uint32_t>(packet_size - out.size())
                                                             : 0;
    out.replace(padding_at, 2, Le16(static_cast<std::uint16_t>(padding)));
    // Content beyond packet_size is not cut, so such a packet comes out longer than asked.
    if (out.size() < packet_size) out.resize(packet_size, '\0');
    return out;
}

std::string Data(const std::vector<std::string>& packets, std::uint64_t size_field) {
    // 26 bytes of fields follow the object header, so the first packet starts at offset 50 of the
    // object.
    std::string payload = Guid(0) + Le64(packets.size()) + std::string("\x01\x01", 2);
    for (const std::string& packet : packets)
        payload += packet;
    return Object(Code_Data, payload, size_field);
}

std::string Replicated(std::uint32_t object_size, std::uint32_t presentation_time) {
    return Le32(object_size) + Le32(presentation_time);
}

} // namespace asf_writer
