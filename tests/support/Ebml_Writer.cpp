/*
 * Builds EBML and Matroska data as byte strings, from single integers up to a whole file of DV
 * frames, and reads such bytes back to list their elements and check their checksums. The builders
 * return their bytes by value and nest from the inside out: children are finished first, then
 * Element measures them and puts identifier and size in front. Arguments that cannot be encoded
 * throw std::invalid_argument through Check. Dv_Matroska combines these pieces and works out the
 * element positions before it joins them. On the reading side, Walk lists a parent before its
 * children, and Crc32_All_Correct relies on that order to find the parent of a checksum.
 */
#include "Ebml_Writer.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <stdexcept>

namespace ebml_writer {

namespace {

// A variable-size integer keeps 7 bits of value per byte, so this is all value bits set: 127 for 1
// byte, 16383 for 2. An ordinary value must stay strictly below it, since all ones is reserved for
// an unknown size.
constexpr std::uint64_t Max_Value(unsigned length) {
    return (std::uint64_t(1) << (7 * length)) - 1; // the open size of that length
}

// Turns a broken precondition into an exception, so a wrong argument stops the caller instead of
// giving malformed bytes that nobody asked for.
void Check(bool condition, const char* what) {
    if (!condition) throw std::invalid_argument(what);
}

// Lets callers switch the leading CRC-32 child on with a flag. A size_length of 0 leaves the width
// of the size field to Vint.
std::string Master(std::uint32_t id, std::string_view children, bool crc32, unsigned size_length = 0) {
    return crc32 ? Master_With_Crc32(id, children, size_length) : Element(id, children, size_length);
}

} // namespace

// ---- Bytes ----

std::string Be(std::uint64_t value, unsigned bytes) {
    Check(bytes >= 1 && bytes <= 8, "Be: 1 to 8 bytes");
    // The test for 8 bytes comes first because shifting a 64-bit value by 64 is undefined. Other
    // widths reject a value with bits above them: 256 fails in 1 byte and gives 01 00 in 2.
    Check(bytes == 8 || value >> (8 * bytes) == 0, "Be: value too large for its bytes");
    std::string out(bytes, '\0');
    // Filled from the last byte backwards, so the lowest 8 bits land at the end and the result is
    // big-endian.
    for (unsigned k = 0; k < bytes; ++k)
        out[bytes - 1 - k] = static_cast<char>(value >> (8 * k));
    return out;
}

// Little-endian, for the RIFF-style structures in CodecPrivate and the stored CRC-32; EBML's own
// numbers go through Be instead.
std::string Le16(std::uint16_t value) {
    return {static_cast<char>(value), static_cast<char>(value >> 8)};
}

std::string Le32(std::uint32_t value) {
    return Le16(static_cast<std::uint16_t>(value)) + Le16(static_cast<std::uint16_t>(value >> 16));
}

// ---- Variable-size integers ----

std::string Vint(std::uint64_t value, unsigned length) {
    // Length 0 asks for the shortest form. The comparison is >= because the all-ones pattern is
    // taken: 126 fits in one byte as FE, but 127 moves on to two bytes, 40 7F.
    if (length == 0) {
        length = 1;
        while (length < 8 && value >= Max_Value(length))
            ++length;
    }
    Check(length >= 1 && length <= 8, "Vint: 1 to 8 bytes");
    // Matters most for a length given by the caller; it also stops a value too large for 8 bytes,
    // where the loop above ends without a fit.
    Check(value < Max_Value(length), "Vint: value too large for its length");
    std::string out = Be(value, length);
    // Sets the length marker, the first 1 bit from the top: 0x80 for 1 byte, 0x40 for 2, 0x01 for
    // 8. The range check has left that bit and those above it clear, so OR is enough.
    out[0] = static_cast<char>(static_cast<std::uint8_t>(out[0]) | (0x80 >> (length - 1)));
    return out;
}

// Writes the reserved all-ones size, FF in 1 byte or 01 followed by seven FF in 8. It repeats the
// marker step because Vint refuses exactly this value.
std::string Open_Size(unsigned length) {
    Check(length >= 1 && length <= 8, "Open_Size: 1 to 8 bytes");
    std::string out = Be(Max_Value(length), length);
    out[0] = static_cast<char>(static_cast<std::uint8_t>(out[0]) | (0x80 >> (length - 1)));
    return out;
}

std::string Vint_Signed(std::int64_t value, unsigned length) {
    // The offset that maps a signed range onto unsigned values: 63 for 1 byte, 8191 for 2. One
    // byte thus holds -63 to 63, stored as 0 to 126, and never reaches the reserved 127.
    auto bias = [](unsigned n) { return static_cast<std::int64_t>((std::uint64_t(1) << (7 * n - 1)) - 1); };
    if (length == 0) {
        length = 1;
        while (length < 8 && (value > bias(length) || value < -bias(length)))
            ++length;
    }
    Check(length >= 1 && length <= 8, "Vint_Signed: 1 to 8 bytes");
    Check(value <= bias(length) && value >= -bias(length), "Vint_Signed: value too large for its length");
    // The length found here is passed on, so Vint cannot choose a shorter one. That matters
    // because the offset depends on the length: -10 in 1 byte becomes 53 and is written as B5, and
    // a reader has to subtract the same 63.
    return Vint(static_cast<std::uint64_t>(value + bias(length)), length);
}

std::string Id(std::uint32_t id) {
    Check(id != 0, "Id: zero");
    // Rounds the significant bits up to whole bytes: 0x1A45DFA3 has 29 bits and so takes 4. Zero
    // is refused first, as it would give 0 bytes and a meaningless shift below.
    const unsigned bytes = (32 - static_cast<unsigned>(std::countl_zero(id)) + 7) / 8;
    const auto first = static_cast<std::uint8_t>(id >> (8 * (bytes - 1)));
    // An identifier already contains its length marker, so it is written as it stands with nothing
    // added. A 4-byte one needs bit 0x10 in its first byte, which 0x1A has; without it a reader
    // would take a different length.
    Check(first & (0x80 >> (bytes - 1)), "Id: the marker does not match the identifier's length");
    return Be(id, bytes);
}

// ---- Elements ----

std::string Element(std::uint32_t id, std::string_view payload, unsigned size_length) {
    return Id(id) + Vint(payload.size(), size_length) + std::string(payload);
}

// The declared size is written without comparing it to the payload, so a caller can produce an
// element whose size is too small or too large on purpose.
std::string Element_With_Size(std::uint32_t id, std::uint64_t declared_size, std::string_view payload,
                              unsigned size_length) {
    return Id(id) + Vint(declared_size, size_length) + std::string(payload);
}

std::string Open_Element(std::uint32_t id, std::string_view payload, unsigned size_length) {
    return Id(id) + Open_Size(size_length) + std::string(payload);
}

std::string Uint(std::uint32_t id, std::uint64_t value, unsigned bytes) {
    // Width 0 picks the fewest bytes, and at least one, so 0 is written as a single zero byte and
    // 300 as 01 2C. A fixed width is for fields whose size must not depend on their value.
    if (bytes == 0) {
        bytes = 1;
        while (bytes < 8 && value >> (8 * bytes))
            ++bytes;
    }
    return Element(id, Be(value, bytes));
}

std::string Sint(std::uint32_t id, std::int64_t value, unsigned bytes) {
    Check(bytes >= 1 && bytes <= 8, "Sint: 1 to 8 bytes");
    const auto raw = static_cast<std::uint64_t>(value);
    // Cuts the two's complement form to the wanted width, since the sign extension of a negative
    // value would make Be throw: -1 in 2 bytes becomes FF FF. Eight bytes skip the mask because a
    // shift by 64 is undefined.
    return Element(id, Be(bytes == 8 ? raw : raw & ((std::uint64_t(1) << (8 * bytes)) - 1), bytes));
}

std::string Float64(std::uint32_t id, double value) {
    // The bit pattern is reinterpreted, not converted, and then written big-endian like the
    // integers.
    return Element(id, Be(std::bit_cast<std::uint64_t>(value), 8));
}

std::string Float32(std::uint32_t id, float value) {
    return Element(id, Be(std::bit_cast<std::uint32_t>(value), 4));
}

std::string Text(std::uint32_t id, std::string_view text) {
    return Element(id, text);
}

// total_size counts the whole element: a 1-byte identifier, the size field and the zero filling.
// The smallest is therefore 2 bytes, with an empty payload.
std::string Void(std::size_t total_size) {
    Check(total_size >= 2, "Void: at least 2 bytes");
    for (unsigned length = 1; length <= 8; ++length) {
        if (total_size < 1 + length) break;
        const std::uint64_t payload = total_size - 1 - length;
        // The chosen length is passed to Element so that the total comes out exact. For 129 bytes
        // a 1-byte size would leave 127, which is reserved, so 2 bytes are used for a payload of
        // 126.
        if (payload < Max_Value(length)) return Element(id::Void, std::string(payload, '\0'), length);
    }
    throw std::invalid_argument("Void: no size length fits");
}

std::string Junk(std::size_t count, char byte) {
    return std::string(count, byte);
}

// ---- CRC-32 ----

std::uint32_t Crc32(std::string_view bytes) {
    // The call with Z_NULL returns zlib's initial value, which is also the result for empty input.
    uLong crc = crc32(0L, Z_NULL, 0);
    std::size_t at = 0;
    while (at < bytes.size()) {
        // zlib takes the length as uInt, which is narrower than size_t on 64-bit systems, so long
        // input is fed in pieces of at most 1 GiB with the running value carried over.
        const auto part = static_cast<uInt>(std::min<std::size_t>(bytes.size() - at, 1U << 30));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data() + at), part);
        at += part;
    }
    return static_cast<std::uint32_t>(crc);
}

std::string Crc32_Element(std::string_view covered, std::optional<unsigned> flip_bit) {
    std::uint32_t value = Crc32(covered);
    // Spoils the checksum by one chosen bit, which gives a well-formed element that is certain not
    // to match its data.
    if (flip_bit) {
        Check(*flip_bit < 32, "Crc32_Element: bit 0 to 31");
        value ^= std::uint32_t(1) << *flip_bit;
    }
    // Stored little-endian, unlike the other numbers in EBML; Crc32_All_Correct puts the bytes
    // together in the same order.
    return Element(id::Crc32, Le32(value));
}

std::string Master_With_Crc32(std::uint32_t id, std::string_view children, unsigned size_length,
                              std::optional<unsigned> flip_bit) {
    // The checksum comes first and covers just the children after it, neither itself nor the
    // parent's identifier and size.
    return Element(id, Crc32_Element(children, flip_bit) + std::string(children), size_length);
}

// ---- Blocks ----

std::string Lacing_Header(Lacing_Kind lacing, const std::vector<std::string>& frames) {
    if (lacing == Lacing_Kind::None) return {};
    Check(!frames.empty() && frames.size() <= 256, "Lacing_Header: 1 to 256 frames");
    // The count is stored less one, which is how 256 frames fit in a byte (FF). An empty list has
    // to be refused above, or the subtraction would wrap.
    std::string out(1, static_cast<char>(frames.size() - 1));
    switch (lacing) {
    case Lacing_Kind::Xiph:
        // The last frame's size is left out, because a reader gets it from what remains of the
        // block. The EBML case below stops one short for the same reason.
        for (std::size_t k = 0; k + 1 < frames.size(); ++k) {
            std::size_t size = frames[k].size();
            // A size is a run of FF bytes closed by one byte below 255: 600 gives FF FF 5A. An
            // exact multiple still needs its closing byte, so 255 gives FF 00.
            for (; size >= 255; size -= 255)
                out += '\xFF';
            out += static_cast<char>(size);
        }
        break;
    case Lacing_Kind::Fixed:
        // Nothing but the count is written for fixed lacing; a reader divides the remaining bytes
        // evenly, which works only if the sizes are equal.
        for (const std::string& frame : frames)
            Check(frame.size() == frames[0].size(), "Lacing_Header: fixed lacing wants frames of one size");
        break;
    case Lacing_Kind::Ebml:
        // The first size is absolute and the later ones are signed differences from the frame
        // before. Sizes 100, 90 and 70 give E4 for 100 and B5 for -10, with the 70 left out.
        for (std::size_t k = 0; k + 1 < frames.size(); ++k)
            out += k == 0 ? Vint(frames[0].size())
                          : Vint_Signed(static_cast<std::int64_t>(frames[k].size()) -
                                        static_cast<std::int64_t>(frames[k - 1].size()));
        break;
    case Lacing_Kind::None:
        break;
    }
    return out;
}

std::string Block_Payload(const Block_Layout& block, bool simple_block) {
    Check(block.Lacing != Lacing_Kind::None || block.Frames.size() == 1, "Block_Payload: one frame without lacing");
    // The lacing kind occupies bits 1 and 2 of the flags, so the numeric values of Lacing_Kind are
    // part of the format.
    std::uint8_t flags = static_cast<std::uint8_t>(static_cast<std::uint8_t>(block.Lacing) << 1);
    // The key frame and discardable bits are defined for a SimpleBlock alone, so for a Block
    // inside a BlockGroup they stay 0 whatever the layout says.
    if (simple_block && block.Key_Frame) flags |= 0x80;
    if (block.Invisible) flags |= 0x08;
    if (simple_block && block.Discardable) flags |= 0x01;
    std::string out = Vint(block.Track, block.Track_Length);
    // The time is signed and relative to the Cluster. The cast to 16 bits keeps a negative time
    // from being sign-extended to 64 bits, which Be would reject: -1 becomes FF FF.
    out += Be(static_cast<std::uint16_t>(block.Timecode), 2);
    out += static_cast<char>(flags);
    out += Lacing_Header(block.Lacing, block.Frames);
    for (const std::string& frame : block.Frames)
        out += frame;
    return out;
}

std::string Simple_Block(const Block_Layout& block, unsigned size_length) {
    return Element(id::SimpleBlock, Block_Payload(block, true), size_length);
}

std::string Block_Group(const Block_Layout& block, std::optional<std::uint64_t> duration) {
    std::string children = Element(id::Block, Block_Payload(block, false));
    if (duration) children += Uint(id::BlockDuration, *duration);
    return Element(id::BlockGroup, children);
}

// ---- Track descriptions ----

std::string Content_Compression(std::uint64_t algo, std::string_view settings) {
    std::string compression = Uint(id::ContentCompAlgo, algo);
    // Empty settings leave the element out altogether instead of writing one of size 0.
    if (!settings.empty()) compression += Element(id::ContentCompSettings, settings);
    const std::string encoding = Uint(id::ContentEncodingOrder, 0) + Uint(id::ContentEncodingScope, 1) +
                                 Uint(id::ContentEncodingType, 0) + Element(id::ContentCompression, compression);
    return Element(id::ContentEncodings, Element(id::ContentEncoding, encoding));
}

// Only the length is checked, not the bytes removed. For a reader to restore the frame, the same
// prefix has to be given as the settings of Content_Compression.
std::string Strip_Header(std::string_view frame, std::size_t prefix_size) {
    Check(prefix_size <= frame.size(), "Strip_Header: prefix longer than the frame");
    return std::string(frame.substr(prefix_size));
}

std::string Block_Addition_Mapping(std::uint64_t value, std::string_view type4, std::string_view extra_data,
                                   std::string_view name) {
    Check(type4.empty() || type4.size() == 4, "Block_Addition_Mapping: a type of four characters");
    std::string children = Uint(id::BlockAddIdValue, value);
    if (!name.empty()) children += Text(id::BlockAddIdName, name);
    // The type is an integer element, and four characters written as raw bytes equal the
    // big-endian number they form: "dvcC" is 64 76 63 43. Without a type, the number 0 is written.
    children += type4.empty() ? Uint(id::BlockAddIdType, 0) : Element(id::BlockAddIdType, type4);
    if (!extra_data.empty()) children += Element(id::BlockAddIdExtraData, extra_data);
    return Element(id::BlockAdditionMapping, children);
}

std::string Bitmap_Info_Header(std::uint32_t width, std::uint32_t height, std::string_view compression4,
                               std::uint16_t bit_count, std::uint32_t size_image, std::string_view extra) {
    Check(compression4.size() == 4, "Bitmap_Info_Header: a code of four bytes");
    // The first field counts the fixed 40 bytes plus whatever follows them, so extra data is
    // included in the header's own size. The Le16(1) is the number of planes.
    std::string out = Le32(static_cast<std::uint32_t>(40 + extra.size())) + Le32(width) + Le32(height) + Le16(1) +
                      Le16(bit_count) + std::string(compression4) + Le32(size_image);
    out += Le32(0) + Le32(0) + Le32(0) + Le32(0); // pixels per metre, colours used and important
    return out + std::string(extra);
}

std::string Wave_Format_Ex(std::uint16_t format_tag, std::uint16_t channels, std::uint32_t sampling_rate,
                           std::uint32_t avg_bytes_per_sec, std::uint16_t block_align, std::uint16_t bits_per_sample,
                           std::string_view extra, std::optional<std::uint16_t> cb_size) {
    // The extension size normally follows from extra; cb_size overrides it, so the declared and
    // the real size can be made to differ.
    return Le16(format_tag) + Le16(channels) + Le32(sampling_rate) + Le32(avg_bytes_per_sec) + Le16(block_align) +
           Le16(bits_per_sample) + Le16(cb_size.value_or(static_cast<std::uint16_t>(extra.size()))) +
           std::string(extra);
}

std::string Wave_Format_Pcm(std::uint16_t channels, std::uint32_t sampling_rate, std::uint16_t bits_per_sample) {
    // Samples are rounded up to whole bytes: 20-bit stereo takes 2 x 3 = 6 bytes per block, and at
    // 48000 Hz that makes 288000 bytes per second.
    const auto align = static_cast<std::uint16_t>(channels * ((bits_per_sample + 7) / 8));
    return Wave_Format_Ex(1, channels, sampling_rate, sampling_rate * align, align, bits_per_sample);
}

std::string Sub_Format_Guid(std::uint16_t tag) {
    // The length 14 is given explicitly because the literal contains zero bytes; built from the
    // bare pointer, the string would end at the first one. With the tag in front it makes the 16
    // bytes of a GUID.
    return Le16(tag) + std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
}

std::string Wave_Format_Extensible(std::uint16_t channels, std::uint32_t sampling_rate, std::uint16_t bits_per_sample,
                                   std::uint32_t channel_mask, std::uint16_t valid_bits,
                                   std::string_view sub_format16) {
    Check(sub_format16.empty() || sub_format16.size() == 16, "Wave_Format_Extensible: a GUID of 16 bytes");
    const auto align = static_cast<std::uint16_t>(channels * ((bits_per_sample + 7) / 8));
    // The extension has 2 + 4 + 16 = 22 bytes. A valid_bits of 0 means that all bits of the
    // container are used, and an empty GUID stands for PCM.
    const std::string extension = Le16(valid_bits ? valid_bits : bits_per_sample) + Le32(channel_mask) +
                                  (sub_format16.empty() ? Sub_Format_Guid(1) : std::string(sub_format16));
    return Wave_Format_Ex(0xFFFE, channels, sampling_rate, sampling_rate * align, align, bits_per_sample, extension);
}

std::string Track_Entry(const Track_Layout& track) {
    std::string children = Uint(id::TrackNumber, track.Number);
    if (track.Uid) children += Uint(id::TrackUid, *track.Uid, 8);
    children += Uint(id::FlagLacing, 0);
    if (!track.Language.empty()) children += Text(id::Language, track.Language);
    children += Uint(id::TrackType, track.Type);
    if (track.Default_Duration) children += Uint(id::DefaultDuration, *track.Default_Duration);
    // CodecPrivate goes either here, before CodecID, or after the audio and video settings, so
    // that readers can be tried with both orders.
    if (track.Codec_Private && track.Codec_Private_First) children += Element(id::CodecPrivate, *track.Codec_Private);
    children += Text(id::CodecId, track.Codec_Id);
    if (track.Width)
        children += Element(id::Video, Uint(id::PixelWidth, track.Width) + Uint(id::PixelHeight, track.Height));
    // A sampling rate of 0 means no Audio element, just as a width of 0 means no Video element; a
    // zero channel count or bit depth drops that one field.
    if (track.Sampling_Rate != 0) {
        std::string audio = Float64(id::SamplingFrequency, track.Sampling_Rate);
        if (track.Channels) audio += Uint(id::Channels, track.Channels);
        if (track.Bit_Depth) audio += Uint(id::BitDepth, track.Bit_Depth);
        children += Element(id::Audio, audio);
    }
    if (track.Codec_Private && !track.Codec_Private_First) children += Element(id::CodecPrivate, *track.Codec_Private);
    return Element(id::TrackEntry, children + track.Extra);
}

// ---- Top-level pieces ----

std::string Ebml_Header(std::string_view doc_type, std::uint64_t version, std::uint64_t read_version,
                        std::uint64_t max_size_length) {
    return Element(id::Ebml, Uint(id::EbmlVersion, 1) + Uint(id::EbmlReadVersion, 1) + Uint(id::EbmlMaxIdLength, 4) +
                                 Uint(id::EbmlMaxSizeLength, max_size_length) + Text(id::DocType, doc_type) +
                                 Uint(id::DocTypeVersion, version) + Uint(id::DocTypeReadVersion, read_version));
}

// Each entry stores the target's identifier as raw bytes, marker included, beside its position
// counted from the start of the Segment's payload.
std::string Seek_Head(const std::vector<std::pair<std::uint32_t, std::uint64_t>>& entries, bool crc32) {
    std::string seeks;
    // Positions in 8 bytes: the SeekHead's size does not depend on where the elements land.
    for (const auto& [element, position] : entries)
        seeks += Element(id::Seek, Element(id::SeekId, Id(element)) + Uint(id::SeekPosition, position, 8));
    return Master(id::SeekHead, seeks, crc32);
}

std::string Info(const Info_Layout& info, bool crc32) {
    std::string children = Uint(id::TimecodeScale, info.Timecode_Scale);
    if (!info.Title.empty()) children += Text(id::Title, info.Title);
    children += Text(id::MuxingApp, info.Muxing_App) + Text(id::WritingApp, info.Writing_App);
    if (info.Date_Utc) children += Date_Utc(*info.Date_Utc);
    if (info.Segment_Uid) children += Segment_Uid(*info.Segment_Uid);
    if (info.Duration) children += Float64(id::Duration, *info.Duration);
    return Master(id::Info, children, crc32);
}

std::string Segment_Uid(std::string_view uid16) {
    // The default has no zero byte, so its conversion from a plain literal keeps the full 16
    // bytes.
    if (uid16.empty())
        return Element(id::SegmentUid, "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F\x10");
    Check(uid16.size() == 16, "Segment_Uid: 16 bytes");
    return Element(id::SegmentUid, uid16);
}

std::string Date_Utc(std::int64_t nanoseconds) {
    return Sint(id::DateUtc, nanoseconds, 8);
}

std::string Segment(std::string_view payload, unsigned size_length) {
    return Element(id::Segment, payload, size_length);
}

// The payload still follows the header although the size says 0, so a reader that trusts the size
// finds an empty Segment with elements after it.
std::string Segment_Of_Size_Zero(std::string_view payload, unsigned size_length) {
    return Element_With_Size(id::Segment, 0, payload, size_length);
}

std::string Cluster(std::uint64_t timecode, std::string_view blocks, bool crc32, unsigned size_length) {
    return Master(id::Cluster, Uint(id::Timecode, timecode) + std::string(blocks), crc32, size_length);
}

std::string Attachment(std::string_view name, std::string_view mime_type, std::string_view data, std::uint64_t uid) {
    return Attachment_Head(name, mime_type, data.size(), uid) + std::string(data);
}

// Ends right where the file data begins, so the caller can supply the data separately. The three
// nested sizes include data_size already and are right only if exactly that many bytes follow.
std::string Attachment_Head(std::string_view name, std::string_view mime_type, std::uint64_t data_size,
                            std::uint64_t uid) {
    const std::string inner = Text(id::FileName, name) + Text(id::FileMimeType, mime_type) + Uint(id::FileUid, uid) +
                              Id(id::FileData) + Vint(data_size);
    const std::string attached = Id(id::AttachedFile) + Vint(inner.size() + data_size) + inner;
    return Id(id::Attachments) + Vint(attached.size() + data_size) + attached;
}

// ---- DV in Matroska ----

std::vector<std::string> Split_Frames(std::string_view raw, std::size_t frame_size) {
    Check(frame_size != 0, "Split_Frames: frame size 0");
    std::vector<std::string> frames;
    // A remainder shorter than a frame is dropped: 250 bytes with frames of 100 give two frames.
    // The subtraction cannot wrap, as each step moves only past a frame that was there. A frame
    // size of 0 would loop forever, hence the check.
    for (std::size_t at = 0; raw.size() - at >= frame_size; at += frame_size)
        frames.emplace_back(raw.substr(at, frame_size));
    return frames;
}

std::string Dv_Matroska(const std::vector<std::string>& frames, const Dv_Matroska_Options& options) {
    const bool crc = options.Crc32;
    const std::uint64_t frame_duration = options.Default_Duration;
    // Rounds nanoseconds to the nearest millisecond, always from the frame index, so rounding
    // errors do not add up. With 33366667 ns, frames 1, 2 and 3 fall at 33, 67 and 100 ms.
    auto frame_time_ms = [&](std::uint64_t index) { return (index * frame_duration + 500000) / 1000000; };

    Info_Layout info = options.Info;
    // A duration set by the caller is kept; otherwise it is the time at which the last frame ends.
    if (!info.Duration) info.Duration = static_cast<double>(frame_time_ms(frames.size()));
    const std::string info_element = Info(info, crc);

    Track_Layout track;
    track.Default_Duration = frame_duration;
    track.Width = options.Width;
    track.Height = options.Height;
    track.Codec_Private =
        Bitmap_Info_Header(options.Width, options.Height, options.Fourcc, 24, options.Width * options.Height * 3);
    track.Extra = options.Extra_Track_Entry;
    const std::string tracks_element = Master(id::Tracks, Track_Entry(track) + options.Extra_Tracks, crc);

    // Clusters, with their offsets from the first Cluster.
    const unsigned per_cluster = std::max(1U, options.Frames_Per_Cluster);
    std::string clusters;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> cue_points; // time, offset from the first Cluster
    // per_cluster is at least 1, so an option of 0 gives one frame per Cluster instead of a loop
    // that never advances.
    for (std::size_t first = 0; first < frames.size(); first += per_cluster) {
        const std::uint64_t cluster_time = frame_time_ms(first);
        std::string blocks;
        for (std::size_t k = first; k < std::min(frames.size(), first + per_cluster); ++k) {
            Block_Layout block;
            // The block stores a signed 16-bit offset from its Cluster, so the frames of one
            // Cluster must start within 32767 ms of the first.
            block.Timecode = static_cast<std::int16_t>(frame_time_ms(k) - cluster_time);
            block.Frames = {frames[k]};
            blocks += Simple_Block(block);
        }
        // Taken before the Cluster is appended, so the offset points at its first byte. The
        // absolute position is added later, once the size of what comes before is known.
        cue_points.emplace_back(cluster_time, clusters.size());
        const std::string cluster_children = Uint(id::Timecode, cluster_time) + blocks;
        if (options.Open_Clusters)
            clusters +=
                Open_Element(id::Cluster, crc ? Crc32_Element(cluster_children) + cluster_children : cluster_children);
        else
            clusters += Cluster(cluster_time, blocks, crc);
        // Added after each Cluster, the last one included; cue offsets stay right because they are
        // read from the string's real length.
        clusters += options.Between_Clusters;
    }
    clusters += options.Extra_Clusters;

    // Positions from the Segment's payload: SeekHead, Void, Info, [Tracks], Clusters, [Cues], [Tracks], extras.
    std::vector<std::uint32_t> listed = {id::Info, id::Tracks};
    if (options.Cues) listed.push_back(id::Cues);
    std::vector<std::pair<std::uint32_t, std::uint64_t>> entries;
    for (std::uint32_t element : listed)
        entries.emplace_back(element, 0);
    // A trial SeekHead with positions of 0 is built just for its size. The final one must have the
    // same entries in number and identifiers, or every position computed from here on would be
    // shifted.
    const std::size_t seek_head_size = Seek_Head(entries, crc).size();
    const std::string void_element = Void(32);
    // Positions count from the start of the Segment's payload, so neither the EBML header,
    // Before_Segment nor the width of the Segment's size field affects them.
    const std::uint64_t info_at = seek_head_size + void_element.size();
    std::uint64_t at = info_at + info_element.size();
    std::uint64_t tracks_at = at;
    if (!options.Tracks_After_Clusters) at += tracks_element.size();
    const std::uint64_t clusters_at = at;
    at += clusters.size();

    std::string cues_element;
    if (options.Cues) {
        std::string points;
        for (const auto& [time, offset] : cue_points)
            points += Element(id::CuePoint,
                              Uint(id::CueTime, time) + Element(id::CueTrackPositions,
                                                                Uint(id::CueTrack, 1) + Uint(id::CueClusterPosition,
                                                                                             clusters_at + offset, 8)));
        cues_element = Master(id::Cues, points, crc);
    }
    const std::uint64_t cues_at = at;
    at += cues_element.size();
    // Tracks move behind the Cues here, and the earlier tracks_at is replaced. Without the option
    // it keeps the place just after Info.
    if (options.Tracks_After_Clusters) tracks_at = at;

    entries = {{id::Info, info_at}, {id::Tracks, tracks_at}};
    if (options.Cues) entries.emplace_back(id::Cues, cues_at);

    // The joining order must mirror the position arithmetic above; a piece added or moved in one
    // place needs the same change in the other. Extra_Segment comes last and shifts nothing.
    std::string payload = Seek_Head(entries, crc) + void_element + info_element;
    if (!options.Tracks_After_Clusters) payload += tracks_element;
    payload += clusters + cues_element;
    if (options.Tracks_After_Clusters) payload += tracks_element;
    payload += options.Extra_Segment;

    std::string file = Ebml_Header(options.Doc_Type) + options.Before_Segment;
    // A zero size takes precedence over an open one when both options are set.
    if (options.Segment_Size_Zero)
        file += Segment_Of_Size_Zero(payload);
    else if (options.Open_Segment)
        file += Open_Element(id::Segment, payload, 8);
    else
        file += Segment(payload);
    return file;
}

// ---- Reading back ----

namespace {

// Decides which payloads Walk_Level descends into. An element missing from this list is reported
// as a leaf and its children are not listed, so a new master element has to be added here.
bool Is_Master(std::uint32_t element) {
    switch (element) {
    case id::Ebml:
    case id::Segment:
    case id::SeekHead:
    case id::Seek:
    case id::Info:
    case id::Tracks:
    case id::TrackEntry:
    case id::Video:
    case id::Audio:
    case id::ContentEncodings:
    case id::ContentEncoding:
    case id::ContentCompression:
    case id::BlockAdditionMapping:
    case id::Cluster:
    case id::BlockGroup:
    case id::Cues:
    case id::CuePoint:
    case id::CueTrackPositions:
    case id::Attachments:
    case id::AttachedFile:
    case id::Chapters:
    case id::EditionEntry:
    case id::ChapterAtom:
    case id::ChapterDisplay:
    case id::Tags:
    case id::Tag:
    case id::Targets:
    case id::SimpleTag:
        return true;
    default:
        return false;
    }
}

// Elements that end an open-size element of a lower level when met inside it.
bool Is_Upper_Level(std::uint32_t element) {
    switch (element) {
    case id::Ebml:
    case id::Segment:
    case id::SeekHead:
    case id::Info:
    case id::Tracks:
    case id::Cluster:
    case id::Cues:
    case id::Attachments:
    case id::Chapters:
    case id::Tags:
        return true;
    default:
        return false;
    }
}

// Reads a variable-size integer at pos (end excluded); 0 bytes when none fits.
unsigned Read_Vint(std::string_view file, std::uint64_t pos, std::uint64_t end, std::uint64_t& value, bool& open,
                   bool keep_marker) {
    if (pos >= end) return 0;
    const auto first = static_cast<std::uint8_t>(file[pos]);
    // A zero first byte would put the marker beyond 8 bytes, which is not supported.
    if (first == 0) return 0;
    const unsigned length = static_cast<unsigned>(std::countl_zero(first)) + 1;
    // Compares with the bytes left instead of adding to pos, so a truncated integer is refused
    // without any overflow.
    if (length > end - pos) return 0;
    // Identifiers keep the marker, to match the constants they are compared with; sizes lose it.
    // For 40 7F the mask is 3F, and the value becomes 127.
    value = keep_marker ? first : first & (0xFF >> length);
    for (unsigned k = 1; k < length; ++k)
        value = value << 8 | static_cast<std::uint8_t>(file[pos + k]);
    open = !keep_marker && value == Max_Value(length);
    return length;
}

std::uint64_t Walk_Level(std::string_view file, std::uint64_t pos, std::uint64_t end, unsigned level, bool inside_open,
                         std::vector<Element_Location>& out) {
    while (pos < end) {
        // A byte below 0x10 cannot begin an identifier of at most four bytes: junk between elements.
        if (static_cast<std::uint8_t>(file[pos]) < 0x10) {
            ++pos;
            continue;
        }
        std::uint64_t element = 0, size = 0;
        bool open = false, unused = false;
        const unsigned id_length = Read_Vint(file, pos, end, element, unused, true);
        if (id_length == 0 || id_length > 4) return pos;
        if (inside_open && level > 0 && Is_Upper_Level(static_cast<std::uint32_t>(element))) return pos;
        const unsigned size_length = Read_Vint(file, pos + id_length, end, size, open, false);
        if (size_length == 0) return pos;
        const std::uint64_t payload = pos + id_length + size_length;
        if (open)
            size = end - payload;
        else if (size > end - payload)
            return pos;
        // An index is kept instead of a reference because the recursive call appends to the same
        // vector and may reallocate it.
        const std::size_t index = out.size();
        out.push_back({pos, static_cast<std::uint32_t>(element), id_length + size_length, size, open, level});
        if (Is_Master(static_cast<std::uint32_t>(element))) {
            const std::uint64_t reached = Walk_Level(file, payload, payload + size, level + 1, open, out);
            if (open) {
                // The size stored at first was only the space available; the walk of the children
                // shows where the element really stops, and the next element is read from there.
                out[index].Size = reached - payload;
                pos = reached;
                continue;
            }
        }
        // A known size is followed regardless of how far the children could be read, so damage
        // inside one element does not disturb its siblings.
        pos = payload + size;
    }
    return pos;
}

} // namespace

std::vector<Element_Location> Walk(std::string_view file) {
    std::vector<Element_Location> out;
    Walk_Level(file, 0, file.size(), 0, false, out);
    return out;
}

// Walks the whole file again on each call; a caller with several identifiers to look up can call
// Walk once and filter the list.
std::vector<Element_Location> Find(std::string_view file, std::uint32_t element) {
    std::vector<Element_Location> found;
    for (const Element_Location& location : Walk(file))
        if (location.Id == element) found.push_back(location);
    return found;
}

bool Crc32_All_Correct(std::string_view file) {
    const std::vector<Element_Location> all = Walk(file);
    for (std::size_t k = 0; k < all.size(); ++k) {
        // A checksum covers its parent's data, so one at the top level has nothing to be compared
        // with and is skipped, as is one whose size is not 4. A file without checksums therefore
        // returns true.
        if (all[k].Id != id::Crc32 || all[k].Size != 4 || all[k].Level == 0) continue;
        std::size_t parent = k;
        // Steps back to the nearest earlier entry one level up, which is the parent because
        // parents are listed before their children.
        while (parent > 0 && all[--parent].Level != all[k].Level - 1) {
        }
        if (all[parent].Level != all[k].Level - 1) return false;
        std::uint32_t stored = 0;
        for (unsigned b = 0; b < 4; ++b)
            stored |= std::uint32_t(static_cast<std::uint8_t>(file[all[k].Payload_Offset() + b])) << (8 * b);
        // Covers the bytes from just after the checksum element to the end of the parent, the same
        // range that Master_With_Crc32 computes over.
        const std::uint64_t begin = all[k].End();
        if (Crc32(file.substr(begin, all[parent].End() - begin)) != stored) return false;
    }
    return true;
}

} // namespace ebml_writer
