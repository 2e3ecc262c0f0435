// Demux frames of the NAL unit video formats: the frame-end search over Annex B bytes, the size fields of
// length-prefixed frames and their Annex B form, the first bits of a slice header.
#include "parsers/video/Nal_Demux.h"

#include <cstring>

namespace orbicle {

namespace {

// The caller must have made sure that three bytes can be read at p.
bool Nal_Demux_Start_Code(const std::uint8_t* p) {
    return p[0] == 0 && p[1] == 0 && p[2] == 1;
}

} // namespace

// unit_bytes counts from 00 00 01, so the four-byte form needs one byte more. The pointer leads
// into the parser's buffer and is valid only as long as that buffer is.
const std::uint8_t* Nal_Header_At_Cursor(const File__Analyze& parser, std::uint64_t unit_bytes) {
    const std::uint8_t* data = parser.Buffer_Data;
    const std::uint64_t length = parser.Buffer_Length, position = parser.Buffer_Cursor;
    if (position >= length) return nullptr;
    if (length - position >= unit_bytes && Nal_Demux_Start_Code(data + position)) return data + position + 3;
    if (length - position >= unit_bytes + 1 && data[position] == 0 && Nal_Demux_Start_Code(data + position + 1))
        return data + position + 4;
    return nullptr;
}

bool Find_Nal_Frame_End(File__Analyze& parser, const Nal_Demux_Syntax& syntax, bool& picture_seen,
                        std::uint64_t& frame_end, bool& random_access) {
    const std::uint8_t* data = parser.Buffer_Data;
    const std::uint64_t length = parser.Buffer_Length, cursor = parser.Buffer_Cursor;
    if (const std::uint8_t* first = Nal_Header_At_Cursor(parser, syntax.Unit_Bytes)) {
        // No_Value with a true result tells the caller that there is no new frame to cut here, as
        // opposed to false, which asks for more data.
        if (syntax.Continues(first)) {
            frame_end = No_Value;
            return true;
        }
        std::uint8_t type = syntax.Type(first);
        if (type == syntax.Delimiter_Type) {
            // After an access unit delimiter, the next unit.
            std::uint64_t next = static_cast<std::uint64_t>(first - data) + 1;
            // Four bytes are required so that the header byte behind the start code is held as
            // well. If no further unit is in the buffer, the delimiter type stands and
            // random_access becomes false unless that is also the random access type.
            while (length - next >= 4 && !Nal_Demux_Start_Code(data + next))
                ++next;
            type = length - next >= 4 ? syntax.Type(data + next + 3) : syntax.Delimiter_Type;
        }
        random_access = type == syntax.Random_Access_Type;
    }

    std::uint64_t position = cursor;
    // An offset beyond the cursor was left by an earlier call that ran out of data, so
    // picture_seen still holds for the bytes already walked. Otherwise a new frame begins and the
    // flag is cleared.
    if (parser.Frame_Check_Offset > static_cast<std::int64_t>(cursor))
        position = static_cast<std::uint64_t>(parser.Frame_Check_Offset);
    else
        picture_seen = false;
    while (length - position >= 6) {
        // Searching for the 01 byte and then looking back at the two bytes before it is quicker
        // than testing every position. With 01 at offset 10, q is 8; if the zeros are missing,
        // position becomes 9 and the next search starts at 11, just past that byte.
        const void* found = std::memchr(data + position + 2, 0x01, length - position - 2);
        if (!found) {
            // The last five bytes are kept for the next call, as a start code may be split between
            // two buffers.
            position = length - 5;
            break;
        }
        const std::uint64_t q = static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(found) - data) - 2;
        if (data[q] != 0 || data[q + 1] != 0) {
            position = q + 1;
            continue;
        }
        // The unit cannot be classified yet, so the next call starts again at its start code.
        if (length - q < syntax.Unit_Bytes) {
            position = q;
            break;
        }
        const Nal_Demux_Role role = syntax.Role(data + q + 3);
        // Tested before Marks_Picture is applied, so a unit with both roles opens the first
        // picture and, when met again, ends the frame in front of it.
        if (picture_seen && role.Ends_After_Picture) {
            // A zero byte before the start code belongs to the next unit's four-byte start code.
            frame_end = q > cursor && data[q - 1] == 0 ? q - 1 : q;
            picture_seen = false;
            return true;
        }
        if (role.Marks_Picture) picture_seen = true;
        position = q + 3;
    }
    // No more data can follow, so the end of the buffer closes the frame even without a next unit.
    if (parser.Blocks_Are_Whole ||
        (parser.Source_Size != No_Value && parser.Source_Offset + length >= parser.Source_Size)) {
        frame_end = length;
        picture_seen = false;
        return true;
    }
    parser.Frame_Check_Offset = static_cast<std::int64_t>(position);
    return false;
}

bool Find_Sized_Frame_End(File__Analyze& parser, const Nal_Demux_Syntax& syntax, std::uint8_t length_size_minus_one,
                          std::uint64_t& frame_end, bool& random_access) {
    const std::uint8_t* data = parser.Buffer_Data;
    const std::uint64_t length = parser.Buffer_Length;
    if (!parser.Blocks_Are_Whole &&
        (parser.Source_Size == No_Value || parser.Source_Offset + length < parser.Source_Size))
        return false;
    frame_end = length;
    // A size field wider than 4 bytes is not read; the block is still the frame, with
    // random_access left as it was.
    if (length_size_minus_one > 3) return true;
    const unsigned width = length_size_minus_one + 1u;
    std::uint64_t at = parser.Buffer_Cursor;
    // At most two units are looked at: the first, and the one after it if the first is a
    // delimiter.
    for (int unit = 0; unit < 2 && length - at > width; ++unit) {
        std::uint64_t size = 0;
        for (unsigned k = 0; k < width; ++k)
            size = size << 8 | data[at + k];
        const std::uint8_t type = syntax.Type(data + at + width);
        if (type != syntax.Delimiter_Type) {
            random_access = type == syntax.Random_Access_Type;
            break;
        }
        if (size > length - at - width) break;
        at += width + size;
    }
    return true;
}

void Send_Nal_Frame(File__Analyze& parser, bool send, bool random_access, bool one_frame_back) {
    if (!send) {
        parser.Drop_Demux_Data();
        return;
    }
    const std::uint64_t saved_pts = parser.Timing_Current.PTS;
    const std::uint64_t saved_number = parser.Frame_Number;
    // The changed time and frame number last only for the flush; both are put back afterwards, so
    // parsing continues with its own values.
    if (!parser.Is_Sub_Parser) parser.Timing_Current.PTS = No_Value;
    if (one_frame_back && parser.Frame_Number != No_Value && parser.Frame_Number != 0) --parser.Frame_Number;
    parser.Flush_Demux_Data(random_access);
    parser.Timing_Current.PTS = saved_pts;
    parser.Frame_Number = saved_number;
}

void Split_Length_Prefixed_Units(const std::uint8_t* data, std::uint64_t begin, std::uint64_t end, unsigned width,
                                 bool rest_rule, std::vector<Nal_Sized_Unit>& units) {
    units.clear();
    std::uint64_t at = begin;
    // A size field with no byte behind it does not make a unit.
    while (end > at && end - at > width) {
        std::uint64_t size = 0;
        for (unsigned k = 0; k < width; ++k)
            size = size << 8 | data[at + k];
        at += width;
        const std::uint64_t left = end - at;
        // A unit cut at the end of the block, or one that takes its rest.
        if (size > left || (rest_rule && (size < 2 || (left - size != 0 && left - size < width)))) size = left;
        units.push_back({at, size});
        at += size;
    }
}

void Append_Annex_B_Units(const std::uint8_t* data, const std::vector<Nal_Sized_Unit>& units,
                          std::vector<std::uint8_t>& out) {
    for (const Nal_Sized_Unit& unit : units) {
        out.insert(out.end(), {0x00, 0x00, 0x01});
        out.insert(out.end(), data + unit.Offset, data + unit.Offset + unit.Size);
    }
}

bool Nal_Header_Bits::Read_Bits(unsigned count, std::uint32_t& value) {
    // On failure neither the position nor value changes. A count of 0 succeeds with value 0, which
    // Read_Ue needs for the one-bit code.
    if (count > 32 || Size * 8 - Position < count) return false;
    value = 0;
    for (unsigned k = 0; k < count; ++k, ++Position)
        value = value << 1 | ((Data[Position / 8] >> (7 - Position % 8)) & 1u);
    return true;
}

bool Nal_Header_Bits::Read_Ue(std::uint32_t& value) {
    unsigned zeros = 0;
    for (;;) {
        std::uint32_t bit = 0;
        if (!Read_Bits(1, bit)) return false;
        if (bit) break;
        // With at most 31 leading zeros the largest result is 2^32 - 2, which still fits 32 bits.
        if (++zeros > 31) return false;
    }
    std::uint32_t rest = 0;
    if (!Read_Bits(zeros, rest)) return false;
    // The bits 00101 have two zeros, then the 1, then a rest of 01: 4 - 1 + 1 = 4.
    value = static_cast<std::uint32_t>((std::uint64_t{1} << zeros) - 1 + rest);
    return true;
}

} // namespace orbicle
