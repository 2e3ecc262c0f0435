// Detection of object-based DTS audio (DTS:X, IMAX Enhanced) in the bytes of a frame: marker words that open a
// block closed by its CRC-16 and the bytes 03 34 38 8C 4F 00, and the metadata chunks that the assets of an
// extension substream point to through their descriptors (ETSI TS 102 114 7.5).
#include "parsers/audio/dts/Dts_Object_Detection.h"

#include "parsers/audio/dts/Dts_Helpers.h"
#include "parsers/audio/dts/File_Dts.h"

#include <algorithm>

namespace orbicle {

namespace {

// The marker scan looks at this many bytes of a frame and at this many marker words in them.
constexpr std::uint64_t Marker_Scan_Bytes = 0x10000;
constexpr unsigned Marker_Scan_Words = 16;

// Expected directly behind a block whose CRC closes. A 16-bit CRC reaches 0 by chance about once
// in 65536 tries, so the CRC alone would give false ends in a long scan.
constexpr std::uint8_t Block_End[6] = {0x03, 0x34, 0x38, 0x8C, 0x4F, 0x00};

bool Is_Object_Marker(std::uint32_t w) {
    return w == 0x02000850 || (w >= 0xF14000D0 && w <= 0xF14000D4);
}

} // namespace

// Reads n bits, most significant first, and returns 0 on failure. A failed read clears Ok and
// moves Position to the end, so later reads of one bit or more fail too; parsers can read a run of
// fields and test Ok once afterwards.
std::uint32_t Dts_Bit_Reader::Read_Bits(unsigned n) {
    if (n > 32 || Remaining() < n) {
        Ok = false;
        Position = Length_Bits;
        return 0;
    }
    std::uint32_t value = 0;
    for (unsigned i = 0; i < n; ++i, ++Position)
        value = value << 1 | ((Data[Position / 8] >> (7 - Position % 8)) & 1);
    return value;
}

// Fails in the same lasting way as Read_Bits. Skipping exactly to the end is allowed.
void Dts_Bit_Reader::Skip_Bits(std::uint64_t n) {
    if (Remaining() < n) {
        Ok = false;
        Position = Length_Bits;
        return;
    }
    Position += n;
}

// Looks for the one length at which the CRC from start is 0 and the six end bytes follow.
// block_length covers the block with its CRC but not the end bytes. It may have been written even
// when the result is false, so use it only on success.
bool Find_Crc_Closed_Block(const std::uint8_t* bytes, std::uint64_t length, std::uint64_t start,
                           std::uint64_t& block_length) {
    // The first test keeps the subtraction in the second from wrapping around.
    if (start > length || length - start < 4) return false;
    // One run of the CRC from the block start; each candidate end is tested against the running register.
    std::uint16_t crc = Compute_Crc16_Ccitt(bytes + start, 4);
    unsigned ends = 0;
    for (std::uint64_t x = start + 4; x <= length && length - x >= 6; ++x) {
        if (crc == 0 && std::equal(Block_End, Block_End + 6, bytes + x)) {
            // Two possible ends leave the block length ambiguous, so the search gives up instead
            // of choosing one.
            if (++ends > 1) return false;
            block_length = x - start;
        }
        // The byte is added after the test, so at the top of each pass the register covers exactly
        // the bytes from start up to x.
        crc = Compute_Crc16_Ccitt(bytes + x, 1, crc);
    }
    return ends == 1;
}

// Checks two leading bytes, then takes a four-bit count from the bits behind them, giving 1 to 16.
// count is meaningful only when the result is true, because the failing path can write it as well.
bool Read_Object_Count(const std::uint8_t* bytes, std::uint64_t length, unsigned layout_type, unsigned& count) {
    if (length < 2 || bytes[0] != 0xF1) return false;
    const std::uint8_t a = bytes[1];
    bool accepted = false;
    // The flag bits required in the second byte depend on the layout type: 0x40 passes for type 1,
    // while 0xC0 fails there because 0x80 is set as well.
    switch (layout_type) {
    case 1:
        accepted = (a & 0x40) && !(a & 0x80);
        break;
    case 2:
        accepted = ((a & 0x80) || (a & 0x20)) && !(a & 0x40);
        break;
    case 3:
    case 4:
        accepted = ((a & 0x40) || (a & 0x10)) && !(a & 0x20);
        break;
    default:
        accepted = (a & 0x20) || (a & 0x10);
        break;
    }
    if (!accepted) return false;
    Dts_Bit_Reader r{bytes + 2, (length - 2) * 8};
    const std::uint64_t bits = r.Length_Bits;
    // The count sits behind ten bits that are passed over. Four input bytes leave 16 bits here,
    // just enough for the ten, two single bits and the four-bit value.
    r.Position = bits >= 10 ? 10 : 0;
    // A set flag is followed by one more bit, which moves the rest of the fields along by one.
    if (r.Read_Bits(1)) r.Skip_Bits(1);
    if (r.Read_Bits(1) != 1 || !r.Ok) return false;
    const std::uint32_t value = r.Read_Bits(4);
    if (!r.Ok) {
        count = 1;
        return false;
    }
    count = value + 1;
    return bits >= 10;
}

// Reads a field at an absolute bit position without disturbing a caller's reader. The result is
// false when the field does not fit.
bool Read_Bits_At(const std::uint8_t* bytes, std::uint64_t length, std::uint64_t bit_position, unsigned count,
                  std::uint32_t& value) {
    Dts_Bit_Reader r{bytes, length * 8, bit_position};
    // A start past the end is refused before the reader works out how many bits remain.
    if (bit_position > r.Length_Bits) return false;
    value = r.Read_Bits(count);
    return r.Ok;
}

// Tests whether the 13 bits at this position form a plausible code: two four-bit exponents and a
// five-bit value.
bool Test_Frame_Code_At(const std::uint8_t* bytes, std::uint64_t length, std::uint64_t bit_position) {
    std::uint32_t x = 0, y = 0, z = 0;
    if (!Read_Bits_At(bytes, length, bit_position, 4, x) || !Read_Bits_At(bytes, length, bit_position + 4, 4, y) ||
        !Read_Bits_At(bytes, length, bit_position + 8, 5, z))
        return false;
    // The two powers of two must multiply to 512, so the exponents add up to 9: x = 1 with y = 8
    // passes as 2 * 256. The last field has to lie between 3 and 19.
    return x <= 3 && y <= 9 && (1u << x) * (1u << y) == 512 && z >= 3 && z - 3 <= 16;
}

// Tests whether a metadata packet starts at this byte. The cheap field checks come first and the
// CRC last, since callers try many positions that fail early.
bool Check_Metadata_Packet(const std::uint8_t* bytes, std::uint64_t length, std::uint64_t position) {
    if (position > length || length - position < 5) return false;
    const std::uint8_t* d = bytes + position;
    // The ten-bit length is stored minus one and counts the CRC too. Bytes 0x07 0xCC give (7 * 4 +
    // 3) + 1 = 32, and the middle bits of 0xCC are the required 3.
    const std::uint64_t n = ((std::uint64_t{d[0]} << 2) | (d[1] >> 6)) + 1;
    if (n > length - position || ((d[1] >> 2) & 0x0F) != 0x3) return false;
    // A five-bit value that crosses a byte border: its top bit is the lowest bit of d[2], the
    // other four are the high half of d[3]. It must be 15, 19 or 23 and not below the five-bit
    // field next to it in d[2].
    const unsigned v = ((d[2] & 1u) << 4) | (d[3] >> 4);
    if ((v != 15 && v != 19 && v != 23) || v < ((d[2] >> 1) & 0x1Fu)) return false;
    if ((d[3] & 0x0F) != 0x0C || d[4] >= 16) return false;
    return Compute_Crc16_Ccitt(d, static_cast<std::size_t>(n)) == 0;
}

// Follows a marker to the metadata packet it refers to: past the closed block and its six end
// bytes, through a short unit that holds a distance, to the packet itself. Returns 4 extra
// channels if every step holds, otherwise 0.
unsigned Check_Object_Marker(const std::uint8_t* bytes, std::uint64_t length, std::uint64_t position,
                             std::uint32_t marker) {
    std::uint64_t block = 0;
    if (marker < 0xF14000D0 || marker > 0xF14000D4 || !Find_Crc_Closed_Block(bytes, length, position, block)) return 0;
    const std::uint64_t c = block + 6;
    // position + c is the first byte after the end bytes; it has to exist before its kind is read.
    if (c >= length - position) return 0;
    const std::uint8_t kind = bytes[position + c];
    std::uint64_t u_size = 0;
    if (kind == 0xB2)
        u_size = 7;
    else if (kind >= 0xC2 && kind <= 0xC6)
        u_size = 8;
    else
        return 0;
    if (u_size > length - position - c) return 0;
    const std::uint8_t* u = bytes + position + c;
    // The 13-bit code has no fixed place, and the last start bit to try depends on the marker.
    // Even a start at bit 31 ends at bit 43, inside the shortest unit of 56 bits.
    const unsigned last = marker == 0xF14000D3 ? 31 : marker == 0xF14000D4 ? 26 : 25;
    unsigned e = 0, passes = 0;
    for (unsigned i = 18; i <= last; ++i)
        if (Test_Frame_Code_At(u, u_size, i)) {
            e = i;
            ++passes;
        }
    // The place of the code fixes the width of the distance field, so no match or several matches
    // leave that width unknown.
    if (passes != 1) return 0;
    std::uint32_t f = 0;
    // The field starts at bit 9 and ends five bits before the code: a code at bit 18 gives 4 bits,
    // one at bit 31 gives 17.
    if (!Read_Bits_At(u, u_size, 9, e - 14, f)) return 0;
    // The distance counts units of two bytes, so a value of 100 moves 200 bytes on from the short
    // unit.
    const std::uint64_t q = position + 2 * std::uint64_t{f} + c;
    const bool first = Check_Metadata_Packet(bytes, length, q + 12);
    const bool second = Check_Metadata_Packet(bytes, length, q + 11);
    // The packet may start at either of two neighbouring bytes, but exactly one of them has to
    // check out.
    return first != second ? 4 : 0;
}

// Reads the substream header up to its asset sizes and records where each asset descriptor starts,
// which Parse_Asset_Layout needs. The output is reset first, so fields that the header does not
// carry keep their defaults.
bool Parse_Substream_Layout(const std::uint8_t* frame, std::uint64_t size, Dts_Substream_Layout& layout) {
    layout = Dts_Substream_Layout{};
    Dts_Bit_Reader r{frame, size * 8};
    if (r.Read_Bits(32) != 0x64582025) return false;
    r.Skip_Bits(8);
    const unsigned index = r.Read_Bits(2);
    // One flag selects the wider form of both size fields, and the asset sizes later use the same
    // width as the frame size.
    const bool long_sizes = r.Read_Bits(1) != 0;
    layout.Asset_Size_Bits = long_sizes ? 20 : 16;
    layout.Header_Size = r.Read_Bits(long_sizes ? 12 : 8) + 1;
    layout.Frame_Size = r.Read_Bits(long_sizes ? 20 : 16) + 1;
    // Header and frame sizes are checked before anything relies on them: the header must fit in
    // the frame and the frame in the buffer.
    if (!r.Ok || layout.Frame_Size < layout.Header_Size || layout.Frame_Size > size) return false;
    layout.Static_Fields = r.Read_Bits(1) != 0;
    unsigned presentations = 1;
    if (layout.Static_Fields) {
        r.Skip_Bits(2);
        // The duration is coded in steps of 512, so code 1 gives 1024.
        layout.Frame_Duration = (r.Read_Bits(3) + 1) * 512;
        if (r.Read_Bits(1)) r.Skip_Bits(36);
        presentations = r.Read_Bits(3) + 1;
        layout.Asset_Count = r.Read_Bits(3) + 1;
        // Eight entries match the largest value that a three-bit count plus one can give.
        unsigned masks[8] = {};
        for (unsigned p = 0; p < presentations; ++p)
            masks[p] = r.Read_Bits(index + 1);
        // The masks of all presentations come first and the bytes they announce follow, so the
        // masks are stored before this second pass.
        for (unsigned p = 0; p < presentations; ++p)
            for (unsigned s = 0; s <= index; ++s)
                if ((masks[p] >> s) & 1) r.Skip_Bits(8);
        layout.Mix_Metadata = r.Read_Bits(1) != 0;
        if (layout.Mix_Metadata) {
            r.Skip_Bits(2);
            // The mask width is 4, 8, 12 or 16 bits. Only the channel count of each mix output is
            // kept, because it sets the amount of mix data in the asset descriptors.
            const unsigned bits = (r.Read_Bits(2) + 1) * 4;
            layout.Mix_Out_Configs = r.Read_Bits(2) + 1;
            for (unsigned c = 0; c < layout.Mix_Out_Configs; ++c)
                layout.Mix_Out_Channels[c] = static_cast<unsigned>(Count_Dts_Speaker_Mask_Channels(r.Read_Bits(bits)));
        }
    }
    if (layout.Asset_Count > 8) return false;
    for (unsigned a = 0; a < layout.Asset_Count; ++a)
        layout.Asset_Sizes[a] = r.Read_Bits(layout.Asset_Size_Bits) + 1;
    // The descriptors follow the asset sizes directly. Each begins with its own size in bytes, so
    // the chain can be walked without parsing their content: a stored 39 means 40 bytes and moves
    // the position by 320 bits.
    std::uint64_t position = r.Position;
    for (unsigned a = 0; a < layout.Asset_Count; ++a) {
        layout.Descriptor_Positions[a] = position;
        std::uint32_t descriptor = 0;
        // The size field alone takes nine bits, so a descriptor of one byte cannot be valid.
        if (!Read_Bits_At(frame, size, position, 9, descriptor) || descriptor + 1 < 2) return false;
        position += (descriptor + 1u) * 8u;
    }
    return r.Ok;
}

// Walks one asset descriptor to find the offsets and sizes of the asset's parts. Most fields are
// read only to learn how many bits to pass, since one wrong width would shift each field behind
// it. It needs a layout that Parse_Substream_Layout has filled.
bool Parse_Asset_Layout(const std::uint8_t* frame, std::uint64_t size, const Dts_Substream_Layout& layout,
                        unsigned asset, Dts_Asset_Layout& out) {
    out = Dts_Asset_Layout{};
    if (asset >= layout.Asset_Count) return false;
    const std::uint64_t start = layout.Descriptor_Positions[asset];
    Dts_Bit_Reader r{frame, size * 8, start};
    if (start > r.Length_Bits) return false;
    out.Descriptor_Size = r.Read_Bits(9) + 1;
    if (!r.Ok || out.Descriptor_Size < 2 || out.Descriptor_Size > size - start / 8) return false;
    const std::uint64_t end = start + out.Descriptor_Size * 8u;
    // The reader is cut off at the end of the descriptor, so a field that is too long fails
    // instead of running into the next descriptor.
    r.Length_Bits = std::min<std::uint64_t>(r.Length_Bits, end);
    r.Skip_Bits(3);
    if (layout.Static_Fields) {
        if (r.Read_Bits(1)) r.Skip_Bits(4);
        if (r.Read_Bits(1)) r.Skip_Bits(24);
        // The inner read runs first and gives the text length minus one in bytes: a stored 9 skips
        // 80 bits.
        if (r.Read_Bits(1)) r.Skip_Bits((r.Read_Bits(10) + 1u) * 8u);
        r.Skip_Bits(5 + 4);
        out.Total_Channels = r.Read_Bits(8) + 1;
        out.One_To_One = r.Read_Bits(1) != 0;
        if (out.One_To_One) {
            // This flag and the next are present only above 2 and 6 channels; reading them
            // unconditionally would shift the rest.
            if (out.Total_Channels > 2) out.Embedded_Stereo = r.Read_Bits(1) != 0;
            if (out.Total_Channels > 6) out.Embedded_Six = r.Read_Bits(1) != 0;
            out.Speaker_Mask_Enabled = r.Read_Bits(1) != 0;
            // Without a speaker mask the width stays 0. Read_Bits(0) then returns 0, the channel
            // count is 0 and the inner loop does not run.
            unsigned k = 0;
            if (out.Speaker_Mask_Enabled) {
                k = (r.Read_Bits(2) + 1) * 4;
                out.Speaker_Mask = r.Read_Bits(k);
            }
            const unsigned sets = r.Read_Bits(3);
            for (unsigned s = 0; s < sets && r.Ok; ++s) {
                const int c = Count_Dts_Speaker_Mask_Channels(r.Read_Bits(k));
                const unsigned d = r.Read_Bits(5);
                for (int ch = 0; ch < c && r.Ok; ++ch) {
                    // Each channel has a mask of d + 1 bits, at most 32, and each set bit
                    // announces a five-bit coefficient.
                    const std::uint32_t mask = r.Read_Bits(d + 1);
                    for (unsigned bit = 0; bit <= d; ++bit)
                        if ((mask >> bit) & 1) r.Skip_Bits(5);
                }
            }
        }
    }
    // Dynamic metadata.
    const bool drc = r.Read_Bits(1) != 0;
    if (drc) r.Skip_Bits(8);
    if (r.Read_Bits(1)) r.Skip_Bits(5);
    // The embedded stereo mix carries a control byte of its own, but only when the asset has one
    // too.
    if (drc && out.Embedded_Stereo) r.Skip_Bits(8);
    // The order of the two conditions matters: the flag bit exists only when the substream header
    // announced mix metadata, and the short circuit keeps it unread otherwise.
    if (layout.Mix_Metadata && r.Read_Bits(1)) {
        r.Skip_Bits(7);
        r.Skip_Bits(r.Read_Bits(2) < 3 ? 3 : 8);
        const bool per_channel = r.Read_Bits(1) != 0;
        // Each mix output has either one six-bit value or one per output channel, so six channels
        // take 36 bits.
        for (unsigned c = 0; c < layout.Mix_Out_Configs && r.Ok; ++c)
            r.Skip_Bits(per_channel ? 6u * layout.Mix_Out_Channels[c] : 6u);
        // Mix coefficients are stored for the full channel set first, then for the embedded
        // six-channel and stereo mixes if present; the loop below follows that order.
        std::vector<unsigned> sources{out.Total_Channels};
        if (out.Embedded_Six) sources.push_back(6);
        if (out.Embedded_Stereo) sources.push_back(2);
        for (unsigned c = 0; c < layout.Mix_Out_Configs && r.Ok; ++c) {
            // Read_Bits takes at most 32 bits, which also bounds the shift in the loop below.
            const unsigned width = std::min(layout.Mix_Out_Channels[c], 32u);
            for (const unsigned channels : sources)
                for (unsigned ch = 0; ch < channels && r.Ok; ++ch) {
                    const std::uint32_t mask = r.Read_Bits(width);
                    for (unsigned bit = 0; bit < width; ++bit)
                        if ((mask >> bit) & 1) r.Skip_Bits(6);
                }
        }
    }
    // Decoder navigation data.
    out.Coding_Mode = r.Read_Bits(2);
    // The parts lie one behind the other in the asset, so the running sum gives each its start,
    // and the lossless part starts after the last of them.
    std::uint32_t offset = 0;
    if (out.Coding_Mode == 0) {
        out.Core_Extension_Mask = r.Read_Bits(12);
        static constexpr std::uint32_t Components[5] = {0x010, 0x020, 0x040, 0x080, 0x100};
        for (unsigned k = 0; k < 5; ++k) {
            if (!(out.Core_Extension_Mask & Components[k])) continue;
            const std::uint32_t value = r.Read_Bits(Components[k] == 0x080 ? 12 : 14);
            out.Component_Sizes[k] = (value + 3) & ~3u;
            out.Component_Offsets[k] = offset;
            offset += out.Component_Sizes[k];
            // These two components carry a flag that can add two bits after their size.
            if ((Components[k] == 0x010 || Components[k] == 0x100) && r.Read_Bits(1)) r.Skip_Bits(2);
        }
        if (out.Core_Extension_Mask & 0x200) {
            out.Lossless_Offset = offset;
            out.Lossless_Size = r.Read_Bits(layout.Asset_Size_Bits) + 1;
            // When the flag is set, a five-bit width tells how long the next field is, and a field
            // as wide as an asset size follows it.
            if (r.Read_Bits(1)) {
                r.Skip_Bits(4);
                const unsigned d = r.Read_Bits(5);
                r.Skip_Bits(d + 1u + layout.Asset_Size_Bits);
            }
        }
        if (out.Core_Extension_Mask & 0x400) r.Skip_Bits(16);
        if (out.Core_Extension_Mask & 0x800) r.Skip_Bits(16);
    } else if (out.Coding_Mode == 1) {
        r.Skip_Bits(layout.Asset_Size_Bits);
    } else {
        r.Skip_Bits(14);
    }
    if (out.Coding_Mode == 1 || (out.Coding_Mode == 0 && (out.Core_Extension_Mask & 0x200))) r.Skip_Bits(3);
    // A failure up to here is an error. What follows is optional, so a descriptor that ends at
    // this point is still accepted.
    if (!r.Ok) return false;
    // Extension data chunks.
    if (r.Remaining() >= 2) {
        out.Extra_A = r.Read_Bits(1) != 0;
        out.Extra_B = r.Read_Bits(1) != 0;
        if ((out.Extra_A || out.Extra_B) && r.Remaining() >= layout.Asset_Size_Bits) {
            out.Extra_Offset = r.Read_Bits(layout.Asset_Size_Bits);
            // Up to 16 sizes of one byte each. A stored size leaves out two bytes of its chunk,
            // which Scan_Substream_Objects adds back.
            if (out.Extra_A) {
                const unsigned count = r.Read_Bits(4) + 1;
                for (unsigned k = 0; k < count && r.Ok; ++k)
                    out.Chunk_Sizes_A.push_back(static_cast<std::uint8_t>(r.Read_Bits(8)));
            }
            // The types of this group come first and then the sizes, so equal indexes belong
            // together. Sizes are stored minus one in 15 bits, so the largest is 32768 and fits in
            // 16 bits.
            if (out.Extra_B) {
                const unsigned count = r.Read_Bits(4) + 1;
                for (unsigned k = 0; k < count && r.Ok; ++k)
                    out.Chunk_Types_B.push_back(static_cast<std::uint8_t>(r.Read_Bits(8)));
                for (unsigned k = 0; k < count && r.Ok; ++k)
                    out.Chunk_Sizes_B.push_back(static_cast<std::uint16_t>(r.Read_Bits(15) + 1));
            }
        }
    }
    return r.Ok;
}

// Parses the block at position as a description of speakers added to a bed and returns how many
// channels it adds. It returns 0 as soon as a field is implausible, so it also serves as a test of
// whether the block has this form.
unsigned Count_Extra_Channels(const std::uint8_t* frame, std::uint64_t size, std::uint64_t position,
                              std::uint32_t speaker_mask) {
    if (position >= size) return 0;
    Dts_Bit_Reader r{frame + position, (size - position) * 8};
    const unsigned version = r.Read_Bits(8);
    if (version < 2 || version > 4) return 0;
    r.Skip_Bits(8 + 9);
    if (r.Read_Bits(1)) r.Skip_Bits(1);
    // The mask from the asset descriptor is the default bed; the block may replace it with one of
    // 4 to 32 bits.
    std::uint32_t s = speaker_mask;
    if (r.Read_Bits(1)) {
        r.Skip_Bits(5);
        const unsigned g = r.Read_Bits(3);
        s = r.Read_Bits((g + 1) * 4);
    } else {
        r.Skip_Bits(4);
    }
    if (r.Read_Bits(1)) {
        r.Skip_Bits(6);
        if (r.Read_Bits(1)) r.Skip_Bits(6);
    }
    const unsigned h = r.Read_Bits(3);
    const std::uint32_t t = r.Read_Bits((h + 1) * 4);
    const int c = Count_Dts_Speaker_Mask_Channels(s);
    // Only speakers missing from the bed count as added. With a bed of 0x000F and a mask of 0x202F
    // the pairs 0x0020 and 0x2000 remain, so n is 4 and c is 6.
    const int n = Count_Dts_Speaker_Mask_Channels(t & ~s);
    bool wide = true;
    if (version == 4) {
        r.Skip_Bits(4);
    } else {
        r.Skip_Bits(11);
        const bool e = r.Read_Bits(1) != 0;
        wide = !e;
        if (r.Read_Bits(1)) {
            r.Skip_Bits(6);
            if (e && r.Read_Bits(1)) r.Skip_Bits(6);
        }
    }
    // The second bit is read only if the first is 0; the block is given up when both are 0.
    if (!r.Read_Bits(1) && !r.Read_Bits(1)) return 0;
    if (c < 1 || c > 32 || n < 1 || n > 32) return 0;
    r.Skip_Bits(6);
    const unsigned q = r.Read_Bits(wide ? 3 : 1);
    // The skipped length doubles with each code: 1 skips 6 bits, 2 skips 12 and 3 skips 24.
    if (q != 0) r.Skip_Bits(std::uint64_t{6} << (q - 1));
    // Each added channel has a mask over the bed channels and a six-bit coefficient for each set
    // bit. An empty mask or a coefficient above 61 rejects the block, and so does running out of
    // data, because a failed read returns 0.
    for (int group = 0; group < n && r.Ok; ++group) {
        const std::uint32_t mask = r.Read_Bits(static_cast<unsigned>(c));
        if (mask == 0) return 0;
        for (int bit = 0; bit < c; ++bit)
            if (((mask >> bit) & 1) && r.Read_Bits(6) > 61) return 0;
    }
    return r.Ok ? static_cast<unsigned>(n) : 0;
}

// Goes through the assets of one substream and returns the largest object count found in their
// metadata chunks, 0 if there is none. An asset that does not fit is skipped without ending the
// scan.
unsigned Scan_Substream_Objects(const std::uint8_t* frame, std::uint64_t size, unsigned& extra_channels) {
    extra_channels = 0;
    Dts_Substream_Layout layout;
    if (!Parse_Substream_Layout(frame, size, layout)) return 0;
    unsigned objects = 0;
    std::uint64_t asset_start = layout.Header_Size;
    // The start of the asset data advances in the loop header, before the index does, so each
    // continue below still moves past the current asset.
    for (unsigned a = 0; a < layout.Asset_Count; asset_start += layout.Asset_Sizes[a], ++a) {
        Dts_Asset_Layout asset;
        if (!Parse_Asset_Layout(frame, size, layout, a, asset) || !asset.Extra_A || asset.Chunk_Sizes_A.empty() ||
            !(asset.Coding_Mode == 1 || (asset.Core_Extension_Mask & 0x200)))
            continue;
        const std::uint64_t p = asset_start + asset.Lossless_Offset + asset.Extra_Offset;
        if (p >= size) continue;
        // The block has two bytes of its own besides two per chunk: sizes 10 and 6 give 2 + 12 + 8
        // = 22.
        std::uint64_t t = 2;
        for (const std::uint8_t s : asset.Chunk_Sizes_A)
            t += s + 2u;
        if (t > size - p || Compute_Crc16_Ccitt(frame + p, static_cast<std::size_t>(t)) != 0) {
            // The last chunk's size may be wrong: the block ends where its CRC closes, continuing one register.
            const std::uint64_t base = t - asset.Chunk_Sizes_A.back();
            if (base > size - p) continue;
            std::uint16_t crc = Compute_Crc16_Ccitt(frame + p, static_cast<std::size_t>(base));
            bool found = false;
            // Tries each last size from 0 to 255 and adds one byte to the register per step, so
            // the bytes before it are not run through the CRC again.
            for (unsigned i = 0; i <= 255 && base + i <= size - p; ++i) {
                if (i != 0) crc = Compute_Crc16_Ccitt(frame + p + base + i - 1, 1, crc);
                if (crc == 0) {
                    // The corrected size is stored because the chunk walk below reads the same
                    // list.
                    asset.Chunk_Sizes_A.back() = static_cast<std::uint8_t>(i);
                    t = base + i;
                    found = true;
                    break;
                }
            }
            if (!found) continue;
        }
        std::uint64_t at = p;
        for (const std::uint8_t s : asset.Chunk_Sizes_A) {
            if (at + s + 2 > p + t) break;
            unsigned count = 0;
            if (Read_Object_Count(frame + at, size - at, layout.Asset_Count, count)) objects = std::max(objects, count);
            at += s + 2u;
        }
        // The same block is read a second time from its start as a speaker description; only a
        // result of 4 matters below.
        const unsigned m = Count_Extra_Channels(frame, size, p, asset.Speaker_Mask);
        // The second group of chunks follows right behind the block, so t must already hold its
        // corrected length.
        at = p + t;
        for (std::size_t k = 0; k < asset.Chunk_Types_B.size() && at < size; ++k) {
            // The last chunk may claim more than the buffer holds, so it is cut to what is left.
            const std::uint64_t chunk = std::min<std::uint64_t>(asset.Chunk_Sizes_B[k], size - at);
            if (asset.Chunk_Types_B[k] == 0x45 && m == 4)
                for (std::uint64_t q = at; q < at + chunk; ++q)
                    if (Check_Metadata_Packet(frame, size, q)) {
                        extra_channels = std::max(extra_channels, 4u);
                        break;
                    }
            at += chunk;
        }
    }
    return objects;
}

// Searches a frame for marker words and merges what they show into the parser's object fields.
// Marker_Scan_Words bounds the work, because each marker can start CRC runs over the rest of the
// window.
void File_Dts::Scan_Object_Markers(const std::uint8_t* frame, std::uint64_t size) {
    // Once objects and extra channels are both known, later frames are not searched.
    if ((Presence_Flags & Has_Objects) && Object_Bed_Extra_Channels != 0) return;
    const std::uint64_t window = std::min(size, Marker_Scan_Bytes);
    if (window < 4) return;
    bool detected = false;
    unsigned objects = 0, extra = 0, markers = 0;
    // Markers are looked for at multiples of four bytes only. Since at moves by 4 after at least 4
    // bytes were left, the subtraction cannot wrap.
    for (std::uint64_t at = 0; window - at >= 4 && markers < Marker_Scan_Words; at += 4) {
        const std::uint32_t w = static_cast<std::uint32_t>(frame[at]) << 24 | frame[at + 1] << 16 |
                                frame[at + 2] << 8 | frame[at + 3];
        if (!Is_Object_Marker(w)) continue;
        ++markers;
        const unsigned r = Check_Object_Marker(frame, window, at, w);
        if (r != 0) {
            detected = true;
            extra = std::max(extra, r);
        }
        std::uint64_t block = 0;
        unsigned count = 0;
        // This marker's block can also hold an object count, and the reader is limited to the
        // closed block.
        if (w == 0xF14000D3 && Find_Crc_Closed_Block(frame, window, at, block) &&
            Read_Object_Count(frame + at, block, 1, count)) {
            detected = true;
            objects = std::max(objects, count);
        }
    }
    if (!detected) return;
    Presence_Flags |= Has_Objects;
    // Results only grow from frame to frame, so a frame that shows a marker but no count does not
    // erase an earlier count.
    Dynamic_Object_Count = static_cast<std::uint8_t>(std::max<unsigned>(Dynamic_Object_Count, objects));
    Object_Bed_Extra_Channels = static_cast<std::uint8_t>(std::max<unsigned>(Object_Bed_Extra_Channels, extra));
}

void File_Dts::Scan_Substream_For_Objects(const std::uint8_t* frame, std::uint64_t size) {
    // One scan without a result ends these scans, unless objects are already flagged. If
    // Scan_Object_Markers sets the flag later, they start again.
    if (!(Presence_Flags & Has_Objects) && Object_Scan_Done) return;
    unsigned extra = 0;
    const unsigned objects = Scan_Substream_Objects(frame, size, extra);
    if (objects != 0 || extra != 0) {
        Dynamic_Object_Count = static_cast<std::uint8_t>(std::max<unsigned>(Dynamic_Object_Count, std::min(objects, 255u)));
        Object_Bed_Extra_Channels = static_cast<std::uint8_t>(std::max<unsigned>(Object_Bed_Extra_Channels, extra));
        Presence_Flags |= Has_Objects;
    }
    // Set only while no objects are known, so a stream with objects keeps being scanned and its
    // counts can still rise.
    if (!(Presence_Flags & Has_Objects)) Object_Scan_Done = true;
}

} // namespace orbicle
