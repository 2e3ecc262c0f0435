/*
 * Builds GXF streams in memory as byte strings, from the innermost field outwards. The integer
 * helpers feed tags, tags are joined into track and material sections, and Packet puts a 16-byte
 * header in front of each finished payload. Dv_Gxf chains the pieces into a whole file in the
 * order map, field locator, UMF, media, end of stream. Lengths come from strings already built, so
 * inner parts must be complete before they are wrapped. Packet headers and map fields are
 * big-endian, while the FLT payload and the UMF data are little-endian.
 */
#include "Gxf_Writer.h"

namespace gxf_writer {

std::string U16(std::uint16_t value) {
    return {static_cast<char>(value >> 8), static_cast<char>(value & 0xFF)};
}

std::string U32(std::uint32_t value) {
    return U16(static_cast<std::uint16_t>(value >> 16)) + U16(static_cast<std::uint16_t>(value & 0xFFFF));
}

std::string U32_Le(std::uint32_t value) {
    return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8 & 0xFF),
            static_cast<char>(value >> 16 & 0xFF), static_cast<char>(value >> 24)};
}

std::string Packet_Header(std::uint8_t type, std::uint32_t length) {
    // The explicit length 5 keeps the leading zero bytes, which a plain C string would drop. The
    // sum is 5 + 1 + 4 + 4 + 2 = 16 bytes.
    return std::string("\0\0\0\0\1", 5) + static_cast<char>(type) + U32(length) + U32(0) + "\xE1\xE2";
}

std::string Packet(std::uint8_t type, const std::string& payload) {
    // The length counts the header too, so an empty payload, as in Eos_Packet, gives 16.
    return Packet_Header(type, static_cast<std::uint32_t>(16 + payload.size())) + payload;
}

std::string Tag(std::uint8_t tag, const std::string& data) {
    // The length field is one byte, so data must hold at most 255 bytes.
    return std::string(1, static_cast<char>(tag)) + static_cast<char>(data.size()) + data;
}

std::string Tag_U32(std::uint8_t tag, std::uint32_t value) {
    return Tag(tag, U32(value));
}

std::string Time_Code_Tag(std::uint32_t hours, std::uint32_t minutes, std::uint32_t seconds, std::uint32_t fields,
                          bool drop_frame, bool invalid) {
    std::string data;
    data += static_cast<char>(fields);
    data += static_cast<char>(seconds);
    data += static_cast<char>(minutes);
    // The hour keeps 5 bits under the flags: hour 10 with both flags set gives 0x80 | 0x20 | 0x0A
    // = 0xAA. Bit 0x40 stays 0.
    data += static_cast<char>((invalid ? 0x80 : 0) | (drop_frame ? 0x20 : 0) | (hours & 0x1F));
    data += std::string(4, '\0');
    return Tag(77, data);
}

// Both sections carry a 16-bit byte count, so each must stay below 65536 bytes, as must the tags
// of one track.
std::string Map_Packet(const std::string& material_tags, const std::vector<Track>& tracks) {
    std::string track_section;
    for (const Track& track : tracks)
        track_section += std::string{static_cast<char>(track.Media_Type), static_cast<char>(track.Track_Id)} +
                         U16(static_cast<std::uint16_t>(track.Tags.size())) + track.Tags;
    return Packet(0xBC, std::string("\xE0\xFF", 2) + U16(static_cast<std::uint16_t>(material_tags.size())) +
                            material_tags + U16(static_cast<std::uint16_t>(track_section.size())) + track_section);
}

std::string Media_Packet(std::uint8_t media_type, std::uint8_t track_number, std::uint32_t field_number,
                         const std::string& data) {
    std::string preamble{static_cast<char>(media_type), static_cast<char>(track_number)};
    // The field number is written twice with a zero word between; 2 + 12 + 2 bytes make the
    // 16-byte preamble.
    preamble += U32(field_number) + U32(0) + U32(field_number) + std::string(2, '\0');
    return Packet(0xBF, preamble + data);
}

std::string Flt_Packet(std::uint32_t fields_per_entry, const std::vector<std::uint32_t>& offsets_kib) {
    std::string payload = U32_Le(fields_per_entry) + U32_Le(static_cast<std::uint32_t>(offsets_kib.size()));
    for (const std::uint32_t offset : offsets_kib)
        payload += U32_Le(offset);
    return Packet(0xFC, payload);
}

std::string Eos_Packet() {
    return Packet(0xFB, {});
}

// The description has a fixed size: 126 bytes up to the eight closing words, 32 for those, and 2
// for the length field, which counts itself, so length is 160. The type lies at offset 112, p at
// 144 and b at 148.
std::string Umf_Media_Description(std::uint32_t type, std::uint32_t p, std::uint32_t b) {
    std::string body = std::string("V0", 2) + std::string(2, '\0') + std::string(2, '\0') + U32_Le(0) + U32_Le(0) +
                       U32_Le(0) + U32_Le(0) + std::string(88, '\0') + U32_Le(type) + U32_Le(0) + U32_Le(0) + U32_Le(0);
    for (std::uint32_t k = 0; k < 8; ++k)
        body += U32_Le(k == 4 ? p : k == 5 ? b : 0);
    const auto length = static_cast<std::uint16_t>(body.size() + 2);
    return std::string{static_cast<char>(length & 0xFF), static_cast<char>(length >> 8)} + body;
}

std::string Umf_Data(const std::vector<std::string>& media_descriptions, const std::string& user_data,
                     std::uint32_t segment_count) {
    std::string media;
    for (const std::string& description : media_descriptions)
        media += description;
    // 48 is the size of the twelve words below and 56 that of the zero block after them, so the
    // media descriptions begin at offset 104. With one description and no user data the total is
    // 264.
    const std::uint32_t total = static_cast<std::uint32_t>(48 + 56 + media.size() + user_data.size());
    // 0xFFFFFFFF stands for the real number of descriptions; another value is written as given,
    // even when it disagrees with them.
    const std::uint32_t segments =
        segment_count == 0xFFFFFFFF ? static_cast<std::uint32_t>(media_descriptions.size()) : segment_count;
    std::string data = U32_Le(total) + U32_Le(0x0102) + U32_Le(0) + U32_Le(104) + U32_Le(0) + U32_Le(segments) +
                       U32_Le(104) + U32_Le(static_cast<std::uint32_t>(media.size())) + U32_Le(0) + U32_Le(0) +
                       U32_Le(0) + U32_Le(0);
    data += std::string(44, '\0') + std::string(12, '\0');
    return data + media + user_data;
}

std::string Umf_Packet(const std::string& umf_data) {
    return Packet(0xFD, std::string(1, '\3') + U32(static_cast<std::uint32_t>(umf_data.size())) + umf_data);
}

std::string Time_Code_Word(std::uint32_t hours, std::uint32_t minutes, std::uint32_t seconds, std::uint32_t frames,
                           bool drop_frame) {
    std::string word(8, '\0');
    word[0] = static_cast<char>(frames % 10);
    // The tens digit shares its byte with the drop-frame bit, so frames must stay below 40: frame
    // 29 with drop frame gives 9, then 4 | 2 = 6.
    word[1] = static_cast<char>((drop_frame ? 4 : 0) | frames / 10);
    word[2] = static_cast<char>(seconds % 10);
    word[3] = static_cast<char>(seconds / 10);
    word[4] = static_cast<char>(minutes % 10);
    word[5] = static_cast<char>(minutes / 10);
    word[6] = static_cast<char>(hours % 10);
    word[7] = static_cast<char>(hours / 10);
    return word;
}

// Words fill the first 4032 bytes, so an index must be at most 503, and each word must be exactly
// 8 bytes or the replacement would change the block's size. Index 10 goes to bytes 80 to 87 and
// sets bit 2 of byte 4033. The bit tells a present word of zeros from an absent one.
std::string Time_Code_Block(const std::vector<std::pair<std::uint32_t, std::string>>& words) {
    std::string block(4096, '\0');
    for (const auto& [index, word] : words) {
        block.replace(index * 8, 8, word);
        block[4032 + index / 8] = static_cast<char>(block[4032 + index / 8] | (1 << (index % 8)));
    }
    return block;
}

std::string Dv_Gxf(const std::vector<std::string>& frames, std::uint8_t media_type, std::uint32_t rate_code,
                   bool time_code_track) {
    const auto fields = static_cast<std::uint32_t>(2 * frames.size());
    // The string length 5 includes the closing zero byte of the name. Three frames give 6 fields,
    // numbered 0 to 5; frames must not be empty, or fields - 1 wraps.
    const std::string material = Tag(64, std::string("clip", 5)) + Tag_U32(65, 0) + Tag_U32(66, fields - 1);
    std::vector<Track> tracks;
    tracks.push_back({media_type, 0xC0,
                      Tag(76, std::string("clip.M0", 8)) + Tag_U32(80, rate_code) + Tag_U32(81, 2) + Tag_U32(82, 2)});
    // This track exists only in the map: the media packets below all carry track 0xC0.
    if (time_code_track)
        tracks.push_back({0x88, 0xC1,
                          Tag(76, std::string("clip.T0", 8)) + Time_Code_Tag(10, 0, 0, 0) + Tag_U32(80, rate_code) +
                              Tag_U32(81, 2) + Tag_U32(82, 2)});
    std::string file = Map_Packet(material, tracks);
    file += Flt_Packet(2, {});
    file += Umf_Packet(Umf_Data({Umf_Media_Description(5)}));
    for (std::size_t k = 0; k < frames.size(); ++k)
        file += Media_Packet(media_type, 0xC0, static_cast<std::uint32_t>(2 * k), frames[k]);
    return file + Eos_Packet();
}

} // namespace gxf_writer
