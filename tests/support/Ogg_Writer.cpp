/*
 * Builds small Ogg and RealMedia byte streams in memory, with most fields fixed and a few set by
 * the caller. The functions share no state: each returns a std::string used as a byte buffer,
 * which may hold NUL bytes. On the Ogg side, the OGM, Vorbis, Speex, CELT and comment builders
 * make bare packets with little-endian numbers, and Page frames such packets. The RealMedia side
 * is big-endian, and Rm_Chunk puts name and size before a finished payload. Inner parts are
 * therefore built before the parts that hold them.
 */
#include "Ogg_Writer.h"

namespace ogg_writer {

// Appends the low bytes of value, least significant first: 0x1234 in 2 bytes gives 34 12. Higher
// bytes are dropped silently, and bytes must not exceed 8, since a shift by 64 is undefined.
void Put_Le(std::string& out, std::uint64_t value, unsigned bytes) {
    for (unsigned i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void Put_Be(std::string& out, std::uint64_t value, unsigned bytes) {
    // The test comes before the decrement, so the unsigned index ends after handling 0 instead of
    // wrapping round.
    for (unsigned i = bytes; i-- > 0;)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Frames whole packets as one page: the lacing table is gathered beside the body, because it and
// its length byte come first in the output. That length is a single byte, so the packets must need
// no more than 255 lacing values.
std::string Page(std::uint32_t serial, std::uint64_t granule, std::uint8_t flags,
                 const std::vector<std::string>& packets, bool last_open) {
    std::string lacing;
    std::string body;
    for (std::size_t i = 0; i < packets.size(); ++i) {
        std::size_t size = packets[i].size();
        // A packet ends at the first lacing value below 255. 600 bytes give 255, 255, 90, and 510
        // bytes give 255, 255, 0; the final 0 is what closes an exact multiple, and an empty
        // packet is a lone 0.
        while (size >= 255) {
            lacing += static_cast<char>(255);
            size -= 255;
        }
        // Leaving out the closing value marks the last packet as continued on the next page. Its
        // size should then be a multiple of 255, since a remainder would be in the body but not
        // counted in the lacing.
        if (!(last_open && i + 1 == packets.size())) lacing += static_cast<char>(size);
        body += packets[i];
    }
    std::string page = "OggS";
    page += '\0';
    page += static_cast<char>(flags);
    Put_Le(page, granule, 8);
    Put_Le(page, serial, 4);
    Put_Le(page, 0, 4); // sequence
    Put_Le(page, 0, 4); // checksum
    page += static_cast<char>(lacing.size());
    return page + lacing + body;
}

namespace {

// Type must have six readable bytes; the two zero bytes after it fill the type field up to eight.
// A null fourcc is left out altogether, which makes the header four bytes shorter.
std::string Ogm_Common(const char* type, const char* fourcc) {
    std::string out(1, '\x01');
    out.append(type, 6);
    Put_Le(out, 0, 2);
    if (fourcc) out.append(fourcc, 4);
    return out;
}

} // namespace

std::string Ogm_Video_Header(const char* fourcc, std::uint64_t time_unit, std::uint32_t width, std::uint32_t height) {
    std::string out = Ogm_Common("video\0", fourcc);
    Put_Le(out, 56, 4);
    Put_Le(out, time_unit, 8);
    Put_Le(out, 1, 4);
    Put_Le(out, 0, 8);
    Put_Le(out, 0, 4);
    Put_Le(out, 24, 2);
    Put_Le(out, 0, 2);
    Put_Le(out, width, 4);
    Put_Le(out, height, 4);
    return out;
}

// The time unit is constant here, so the sample rate is expressed through samples_per_unit alone.
std::string Ogm_Audio_Header(const char* fourcc, std::uint16_t channels, std::uint64_t samples_per_unit,
                             std::uint32_t avg_bytes_per_sec) {
    std::string out = Ogm_Common("audio\0", fourcc);
    Put_Le(out, 56, 4);
    Put_Le(out, 10000000, 8);
    Put_Le(out, samples_per_unit, 8);
    Put_Le(out, 0, 4);
    Put_Le(out, 0, 4);
    Put_Le(out, 16, 2);
    Put_Le(out, 0, 2);
    Put_Le(out, channels, 2);
    Put_Le(out, 4, 2);
    Put_Le(out, avg_bytes_per_sec, 4);
    return out;
}

std::string Ogm_Text_Header() {
    // The explicit count in append copies these four NULs, where a plain C string append would add
    // nothing.
    std::string out = Ogm_Common("text\0\0", "\0\0\0\0");
    out.append(40, '\0');
    return out;
}

std::string Vorbis_Identification(std::uint8_t channels, std::uint32_t rate) {
    std::string out("\x01vorbis", 7);
    Put_Le(out, 0, 4);
    out += static_cast<char>(channels);
    Put_Le(out, rate, 4);
    out.append(12, '\0'); // bit rates
    out += '\xB8';
    out += '\x01';
    return out;
}

namespace {

// Gives exactly 20 bytes, cutting longer versions and padding shorter ones with NULs, so the
// numbers that follow start at offset 28 in both callers.
std::string Version_Field(const std::string& version) {
    std::string field = version.substr(0, 20);
    field.resize(20, '\0');
    return field;
}

} // namespace

std::string Speex_Identification(std::uint32_t rate, std::uint32_t channels, std::uint32_t bitrate, std::uint32_t vbr,
                                 const std::string& version) {
    std::string out = "Speex   " + Version_Field(version);
    // The second value is the header's own size: 8 + 20 + 13 * 4 = 80. Adding or removing a value
    // means changing it too.
    for (std::uint32_t value : {1U, 80U, rate, 1U, 4U, channels, bitrate, 320U, vbr, 1U, 0U, 0U, 0U})
        Put_Le(out, value, 4);
    return out;
}

std::string Celt_Identification(std::uint32_t rate, std::uint32_t channels, const std::string& version) {
    std::string out = "CELT    " + Version_Field(version);
    // Here too the second value is the total size, 8 + 20 + 8 * 4 = 60.
    for (std::uint32_t value : {0x80000008U, 60U, rate, channels, 256U, 128U, 0U, 0U})
        Put_Le(out, value, 4);
    return out;
}

// The prefix carries whatever the codec puts before the vendor string and may be empty. The
// closing 0x01 byte is written in either case.
std::string Comment_Packet(const std::string& prefix, const std::vector<std::string>& entries) {
    std::string out = prefix;
    const std::string vendor = "test vendor";
    Put_Le(out, vendor.size(), 4);
    out += vendor;
    Put_Le(out, entries.size(), 4);
    for (const std::string& entry : entries) {
        Put_Le(out, entry.size(), 4);
        out += entry;
    }
    out += '\x01';
    return out;
}

// ---- RealMedia ----

std::string Rm_Chunk(const char* name, const std::string& payload) {
    std::string out(name, 4);
    // The size counts the name and the size field itself, hence the 8: a 10-byte payload is
    // announced as 18.
    Put_Be(out, payload.size() + 8, 4);
    return out + payload;
}

std::string Rm_File_Header() {
    std::string payload;
    Put_Be(payload, 0, 2);
    Put_Be(payload, 0, 4);
    Put_Be(payload, 4, 4);
    return Rm_Chunk(".RMF", payload);
}

std::string Rm_Media_Properties(std::uint16_t stream, std::uint32_t avg_bit_rate, std::uint32_t duration,
                                const std::string& mime, const std::string& type_specific) {
    std::string payload;
    Put_Be(payload, 0, 2);
    Put_Be(payload, stream, 2);
    Put_Be(payload, avg_bit_rate * 2, 4);
    Put_Be(payload, avg_bit_rate, 4);
    Put_Be(payload, 1000, 4);
    Put_Be(payload, 500, 4);
    Put_Be(payload, 0, 4);
    Put_Be(payload, 0, 4);
    Put_Be(payload, duration, 4);
    payload += static_cast<char>(6);
    payload += "stream";
    // The length is one byte, so mime must stay within 255 characters.
    payload += static_cast<char>(mime.size());
    payload += mime;
    Put_Be(payload, type_specific.size(), 4);
    payload += type_specific;
    return Rm_Chunk("MDPR", payload);
}

std::string Ra_Header_Version(std::uint16_t version, const std::string& body) {
    std::string out(".ra\xFD", 4);
    Put_Be(out, version, 2);
    return out + body;
}

std::string Ra4_Header(const char* fourcc, std::uint16_t rate, std::uint16_t bits, std::uint16_t channels,
                       std::uint32_t bytes_per_minute) {
    std::string body;
    Put_Be(body, 0, 2);
    body.append(".ra4", 4);
    Put_Be(body, 0, 4);
    Put_Be(body, 4, 2);
    Put_Be(body, 78, 4);
    Put_Be(body, 0, 2);
    Put_Be(body, 0, 4);
    Put_Be(body, 0, 4);
    Put_Be(body, bytes_per_minute, 4);
    Put_Be(body, 0, 4);
    Put_Be(body, 0, 2);
    Put_Be(body, 0, 2);
    Put_Be(body, 0, 2);
    Put_Be(body, 0, 2);
    Put_Be(body, rate, 2);
    Put_Be(body, 0, 2);
    Put_Be(body, bits, 2);
    Put_Be(body, channels, 2);
    body += static_cast<char>(4);
    body += "genr";
    body += static_cast<char>(4);
    body.append(fourcc, 4);
    body.append(3, '\0');
    Put_Be(body, 0, 4);
    return Ra_Header_Version(4, body);
}

std::string Rv_Header(const char* fourcc, std::uint16_t width, std::uint16_t height, std::uint16_t fps) {
    std::string out;
    // The size includes these four bytes; the fields below add up to 34.
    Put_Be(out, 34, 4);
    out += "VIDO";
    out.append(fourcc, 4);
    Put_Be(out, width, 2);
    Put_Be(out, height, 2);
    Put_Be(out, 12, 2);
    Put_Be(out, 0, 4);
    // With the two zero bytes after it, fps forms a 16.16 fixed-point number: 25 is written as 00
    // 19 00 00.
    Put_Be(out, fps, 2);
    Put_Be(out, 0, 2);
    Put_Be(out, 0x10000000, 4);
    Put_Be(out, 0x10003000, 4);
    return out;
}

std::string Rm_Content(const std::string& title, const std::string& author) {
    std::string payload;
    Put_Be(payload, 0, 2);
    for (const std::string* text : {&title, &author}) {
        Put_Be(payload, text->size(), 2);
        payload += *text;
    }
    // Two empty strings, each just a zero length, follow title and author.
    Put_Be(payload, 0, 2);
    Put_Be(payload, 0, 2);
    return Rm_Chunk("CONT", payload);
}

namespace {

std::string Property(const std::string& name, const std::string& value, const std::string& child) {
    std::string out;
    // 32 is the eight 4-byte fields, and a child adds 8 more for its list entry. Name "L1" with a
    // 5-byte value takes 39; a parent "L0" without a value takes 32 + 2 + 8 + 39 = 81.
    const std::uint32_t size =
        static_cast<std::uint32_t>(32 + name.size() + value.size() + (child.empty() ? 0 : 8 + child.size()));
    Put_Be(out, size, 4);
    Put_Be(out, value.empty() ? 0 : 2, 4); // text, or junk
    Put_Be(out, 0, 4);
    Put_Be(out, 0, 4);
    Put_Be(out, 0, 4);
    Put_Be(out, child.empty() ? 0 : 1, 4);
    Put_Be(out, name.size(), 4);
    out += name;
    Put_Be(out, value.size(), 4);
    out += value;
    if (!child.empty()) {
        Put_Be(out, 0, 4); // PropListEntry
        Put_Be(out, 1, 4);
        out += child;
    }
    return out;
}

} // namespace

std::string Rm_Metadata_Chain(std::uint32_t levels, const std::vector<std::string>& names, const std::string& value) {
    std::string tree;
    // Runs from the deepest level outwards, because each parent's size covers its finished child.
    // With levels 3 it visits 2, 1, 0, and only level 2 gets the value. Names are indexed from the
    // root, with "L" and the level number once they run out. Zero levels leave the tree empty.
    for (std::uint32_t level = levels; level-- > 0;) {
        const std::string name = level < names.size() ? names[level] : "L" + std::to_string(level);
        tree = Property(name, level + 1 == levels ? value : std::string(), tree);
    }
    std::string out("RJMD", 4);
    Put_Be(out, 0, 4); // the root's size field is the chunk's
    return out + tree;
}

std::string Rm_Logical_Fileinfo() {
    std::string body;
    Put_Be(body, 20, 4);
    Put_Be(body, 0, 2);
    Put_Be(body, 1, 2);
    Put_Be(body, 0, 2);
    Put_Be(body, 0, 4);
    Put_Be(body, 0, 2);
    Put_Be(body, 0, 2);
    return body;
}

} // namespace ogg_writer
